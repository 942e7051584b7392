/*
 * Drives the report designer's data dialogs end to end. Each test queues steps on a ModalScript,
 * which runs the step matching each dialog as it is shown modally; the test then checks what the
 * dialog wrote back into the fixture's report. The script's recording UI stands in for message
 * boxes, file dialogs, filters and help prompts, so tests set its Files answers beforehand and
 * read its Errors, Filters and Prompts afterwards. The fixture builds a report with two user
 * datasets and one page, plus an expression designer bound to it. Steps for nested dialogs run in
 * the order those dialogs appear.
 */
#include "DialogTestSupport.h"

#include "report/designer/rpDataBandEditor.h"
#include "report/designer/rpGroupEditor.h"
#include "report/designer/rpInheritErrorForm.h"
#include "report/designer/rpReportDataForm.h"
#include "report/designer/rpStringsEditor.h"
#include "report/designer/rpStyleEditor.h"
#include "report/designer/rpTabOrderEditor.h"
#include "report/designer/rpVarEditor.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpVariables.h"
#include "report/model/ui/rpClass_dialogcontrol.h"

#include "platform/RegistryStore.h"
#include "report/core/PropertyRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

class TestEditControl : public TrpDialogControl {
public:
    // Gives the test control its own script class, derived from TrpDialogControl's. It is held in
    // a function-local static, so every call returns the same object, and the tab-order test
    // registers a factory under it.
    static const ScriptClassInfo& Class()
    {
        static const ScriptClassInfo info{QStringLiteral("TrpDialogTestEdit"), &TrpDialogControl::Class()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }
    // Each instance wraps a real QLineEdit, which gives the tab-order test native widgets to
    // follow through the focus chain.
    TestEditControl() { SetControl(std::make_unique<QLineEdit>()); }
};

// Lists item names in stored order. In the expected lists below, categories carry a leading space
// and variables do not.
QStringList Names(const TrpVariables& variables)
{
    QStringList names;
    for (int i = 0; i < variables.Count(); ++i)
        names.append(variables.Items(i)->Name);
    return names;
}

class DataDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        customers.SetUserName(QStringLiteral("Customers"));
        customers.SetFields({"Company", "Amount"});
        orders.SetUserName(QStringLiteral("Orders"));
        orders.SetFields({"Total"});
        report.DataSets().Add(&customers);
        report.DataSets().Add(&orders);
        // The page is released from its unique_ptr and attached to the report. The fixture keeps
        // only the raw pointer, for tests that attach bands to it.
        page = TrpComponent::CreateByName(u"TrpReportPage").release();
        page->AttachTo(&report);
        page->SetName(QStringLiteral("Page1"));
        designer.SetPage(page);
    }

    ModalScript modal;
    TrpReport report;
    TrpUserDataSet customers;
    TrpUserDataSet orders;
    TrpComponent* page = nullptr;
    // Declared after report, so the report already exists when the designer is constructed with
    // its address.
    ExpressionDesigner designer{&report};
};

TEST_F(DataDialogs, VariablesRenameRulesNewItemsAndOk)
{
    TrpVariables& vars = report.Variables();
    vars.Add()->Name = QStringLiteral(" Cat");
    vars.AddVariable(QStringLiteral("Cat"), QStringLiteral("Var"), Variant(QStringLiteral("1 + 1")));
    vars.AddVariable(QStringLiteral("Cat"), QStringLiteral("Other"), Variant(QStringLiteral("2")));
    modal.Then<TrpVarEditorForm>([this](TrpVarEditorForm& form) {
        EXPECT_EQ(form.Root()->text(0), QStringLiteral("Переменные"));
        QTreeWidgetItem* var = form.FindNode(QStringLiteral("Var"));
        ASSERT_NE(var, nullptr);
        form.VarTree->setCurrentItem(var);
        EXPECT_EQ(form.ExprMemo->toPlainText(), QStringLiteral("1 + 1"));
        // The expression is edited before the selection moves, and the value check after OK shows
        // the edit still reaches the variable.
        form.ExprMemo->setPlainText(QStringLiteral("[Total] * 2"));
        // A variable renamed to another's name is refused; a category may take a variable's.
        form.RenameNode(var, QStringLiteral("Other"));
        EXPECT_EQ(var->text(0), QStringLiteral("Var"));
        EXPECT_EQ(modal.ui.Errors, QStringList{"Переменная с таким именем уже существует"});
        // Renaming the category to a variable's name is allowed, and the category stays first, as
        // " Var".
        form.RenameNode(form.FindNode(QStringLiteral("Cat")), QStringLiteral("Var"));
        EXPECT_EQ(form.Variables().IndexOf(QStringLiteral(" Var")), 0);
        // Two clicks give New Category1 and New Category2. The new variable then goes under the
        // last one, which is current.
        form.NewCategoryBClick();
        form.NewCategoryBClick();
        EXPECT_NE(form.FindNode(QStringLiteral("New Category2")), nullptr);
        form.NewVarBClick();
        EXPECT_EQ(form.VarTree->currentItem()->text(0), QStringLiteral("New Variable1"));
        EXPECT_EQ(form.VarTree->currentItem()->parent()->text(0), QStringLiteral("New Category2"));
        form.VarTree->setCurrentItem(form.FindNode(QStringLiteral("Other")));
        form.DeleteBClick();
        form.resize(640, 420);
        SaveScreenshot(form, QStringLiteral("variables-editor"));
        form.OkB->click();
    });
    TrpVarEditorForm form(nullptr, &designer);
    ASSERT_EQ(form.Execute(), mrOk);
    // OK writes the edited list back into the report in tree order, without Other, which was
    // deleted.
    EXPECT_EQ(Names(vars), (QStringList{" Var", "Var", " New Category1", " New Category2", "New Variable1"}));
    EXPECT_EQ(vars.GetValue(QStringLiteral("Var")).ToString(), QStringLiteral("[Total] * 2"));

    // Saved and loaded, the report keeps them.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vars.zi3"));
    report.SaveToFile(file);
    TrpReport loaded;
    loaded.LoadFromFile(file);
    EXPECT_EQ(Names(loaded.Variables()), Names(vars));
    EXPECT_EQ(loaded.Variables().GetValue(QStringLiteral("Var")).ToString(), QStringLiteral("[Total] * 2"));
}

TEST_F(DataDialogs, VariablesListEditorFilesAndCancel)
{
    TrpVariables& vars = report.Variables();
    vars.Add()->Name = QStringLiteral(" Old");
    vars.AddVariable(QStringLiteral("Old"), QStringLiteral("Var"), Variant(QStringLiteral("'kept'")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.fd3"));
    // Two file answers are queued: the first for SaveB's dialog, the second for LoadB's. The two
    // filters checked at the end come from these two requests.
    modal.ui.Files = QStringList{file, file};
    modal.Then<TrpVarEditorForm>([](TrpVarEditorForm& form) { form.EditListB->click(); });
    modal.Then<TrpStringsEditorForm>([](TrpStringsEditorForm& form) {
        // In the list form the roles swap: categories stand without a space and variables are
        // indented by one.
        EXPECT_EQ(form.Lines(), (QStringList{"Old", " Var"}));
        // The empty line is dropped. Cat becomes a category, Var keeps its old value because its
        // name matches, and Fresh starts empty.
        form.SetLines({"Cat", " Var", "", " Fresh"});
        form.OkB->click();
    });
    TrpVarEditorForm form(nullptr, &designer);
    // The list step runs inside the first one: queue order is the order of showing.
    modal.Steps.front() = [&](QDialog& dialog) {
        // The reference cast throws std::bad_cast if the shown dialog is not a variables editor.
        auto& editor = dynamic_cast<TrpVarEditorForm&>(dialog);
        // This click shows the strings editor, which takes the next queued step while this step
        // waits.
        editor.EditListB->click();
        EXPECT_EQ(Names(editor.Variables()), (QStringList{" Cat", "Var", "Fresh"}));
        EXPECT_EQ(editor.Variables().GetValue(QStringLiteral("Var")).ToString(), QStringLiteral("'kept'"));
        EXPECT_EQ(editor.Variables().GetValue(QStringLiteral("Fresh")).ToString(), QString());
        // Once the list is replaced, the tree's selection goes back to the root.
        EXPECT_EQ(editor.VarTree->currentItem(), editor.Root());
        editor.SaveB->click();
        // A category added after saving is gone once the saved file is loaded back, so the names
        // match the list as it was saved.
        editor.NewCategoryBClick();
        editor.LoadB->click();
        EXPECT_EQ(Names(editor.Variables()), (QStringList{" Cat", "Var", "Fresh"}));
        editor.CancelB->click();
    };
    // Cancel leaves the report's own variables as they were before the editor opened.
    EXPECT_EQ(form.Execute(), mrCancel);
    EXPECT_EQ(Names(vars), (QStringList{" Old", "Var"}));
    ASSERT_EQ(modal.ui.Filters.size(), 2);
    EXPECT_EQ(modal.ui.Filters[0], QStringLiteral("Список переменных (*.fd3)"));
}

// The texts of a tree's items, depth first, each indented by its level.
QStringList TreeTexts(const QTreeWidget& tree)
{
    QStringList texts;
    // Held in a std::function so that the lambda can call itself for each child.
    const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int level) {
        texts.append(QString(level, u' ') + item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), level + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return texts;
}

// The editors' own "Открыть" on a file they cannot read (not XML, cut inside a tag, a file of
// the other editor's kind): the box names the file and why, the editor's tree and list keep
// what they held, and OK leaves the report's list as it was.
TEST_F(DataDialogs, TheEditorsOpenRefusesAFileItCannotReadAndTheListStays)
{
    // What the report holds when the editor opens, each row anew.
    const auto held = [this] {
        // Both lists are cleared first, so a category, a variable and a style named Kept are the
        // only items.
        report.Variables().Clear();
        report.Variables().Add()->Name = QStringLiteral(" Kept");
        report.Variables().AddVariable(QStringLiteral("Kept"), QStringLiteral("Var"), Variant(QStringLiteral("'1'")));
        report.Styles().Clear();
        report.Styles().Add()->SetName(QStringLiteral("Kept"));
    };
    struct Editor {
        const char* Root; // the root element of the editor's own files
        // Root element of the other editor's files, used to build a file of the wrong kind.
        const char* Other;
        // Queues a step that hands the form, its tree and its open button to the work callback,
        // then runs the editor and expects OK. Capturing work by reference holds because the step
        // runs inside Execute, before Open returns.
        std::function<void(ModalScript&, const std::function<void(QDialog&, QTreeWidget&, QAbstractButton&)>&)> Open;
        // Reads back the names the report itself holds, so they can be compared before and after.
        std::function<QStringList()> Held;
    };
    const Editor editors[] = {
        {"variables", "style",
         [this](ModalScript& script, const std::function<void(QDialog&, QTreeWidget&, QAbstractButton&)>& work) {
             script.Then<TrpVarEditorForm>([&](TrpVarEditorForm& form) { work(form, *form.VarTree, *form.LoadB); });
             TrpVarEditorForm form(nullptr, &designer);
             EXPECT_EQ(form.Execute(), mrOk);
         },
         [this] { return Names(report.Variables()); }},
        {"style", "variables",
         [this](ModalScript& script, const std::function<void(QDialog&, QTreeWidget&, QAbstractButton&)>& work) {
             script.Then<TrpStyleEditorForm>([&](TrpStyleEditorForm& form) { work(form, *form.StylesTV, *form.LoadB); });
             TrpStyleEditorForm form(nullptr, &designer);
             EXPECT_EQ(form.Execute(), mrOk);
         },
         [this] {
             QStringList names;
             for (int i = 0; i < report.Styles().Count(); ++i)
                 names.append(report.Styles().Items(i)->Name());
             return names;
         }},
    };
    // The XML declaration that prefixes two of the broken files, so only the first case lacks the
    // header that its reason names.
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n";
    QTemporaryDir folder;
    for (const Editor& editor : editors) {
        const struct {
            const char* Case;
            QByteArray Bytes;
            QString Why;
        } files[] = {
            {"not XML (a picture)", QByteArray("\x89PNG\r\n\x1a\n", 8), QStringLiteral("в его начале нет заголовка XML")},
            {"cut inside a tag", header + "<" + editor.Root + "><item Na", QStringLiteral("посреди тега")},
            {"of the other kind", header + "<" + editor.Other + "/>",
             QStringLiteral("в нём элемент «%1» вместо «%2»")
                 .arg(QString::fromLatin1(editor.Other), QString::fromLatin1(editor.Root))},
        };
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(editor.Root) + " editor, a file " + file.Case);
            // One name per editor, rewritten with Truncate for each case. The expected message
            // must begin with this Cyrillic name, quoted intact.
            const QString name = folder.filePath(QStringLiteral("файл %1.xml").arg(QString::fromLatin1(editor.Root)));
            QFile out(name);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(file.Bytes);
            out.close();
            held();
            const QStringList before = editor.Held();
            // Errors are cleared and a single file answer is queued, so exactly one box and one
            // file request can be counted for this row.
            modal.ui.Errors.clear();
            modal.ui.Files = QStringList{name};
            editor.Open(modal, [&](QDialog& dialog, QTreeWidget& tree, QAbstractButton& open) {
                // Shown as the window the user works.
                dialog.show();
                // Events are processed so the dialog is shown and visible before its tree is read.
                QApplication::processEvents();
                EXPECT_TRUE(dialog.isVisible());
                const QStringList shown = TreeTexts(tree);
                ASSERT_TRUE(shown.join(u'/').contains(QStringLiteral("Kept"))) << shown.join(u'/').toStdString();
                open.click();
                ASSERT_EQ(modal.ui.Errors.size(), 1) << "no box";
                const QString said = modal.ui.Errors.front();
                EXPECT_TRUE(said.startsWith(QStringLiteral("Файл «%1» не открыт: ").arg(name))) << said.toStdString();
                EXPECT_TRUE(said.contains(file.Why)) << said.toStdString();
                // The tree must read the same after the refused open as it did before.
                EXPECT_EQ(TreeTexts(tree), shown);
                // OK is found by object name, so the same work serves both editors.
                if (auto* ok = dialog.findChild<QAbstractButton*>(QStringLiteral("OkB")))
                    ok->click();
            });
            // The open dialog has taken the one file answer, leaving the list empty.
            EXPECT_TRUE(modal.ui.Files.isEmpty()) << "the file dialog was not asked";
            EXPECT_EQ(editor.Held(), before);
        }
    }
}

TEST_F(DataDialogs, DataBandNoDataSetWithACount)
{
    auto* band = new TrpDataBand();
    band->AttachTo(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetDataSet(&orders);
    modal.Then<TrpDataBandEditorForm>([](TrpDataBandEditorForm& form) {
        // Row 0 is the unassigned entry, followed by the two datasets. Orders is current because
        // the band is bound to it.
        ASSERT_EQ(form.DatasetsLB->count(), 3);
        EXPECT_EQ(form.DatasetsLB->item(0)->text(), QStringLiteral("[не назначен]"));
        EXPECT_EQ(form.DatasetsLB->currentItem()->text(), QStringLiteral("Orders"));
        form.DatasetsLB->setCurrentRow(0);
        // With no dataset chosen, the record count gives the band a fixed number of rows, 5 here.
        form.RecordsE->setValue(5);
        SaveScreenshot(form, QStringLiteral("data-band-editor"));
        form.OkB->click();
    });
    TrpDataBandEditorForm form(nullptr, &designer);
    form.SetDataBand(band);
    ASSERT_EQ(form.Execute(), mrOk);
    EXPECT_EQ(band->DataSet(), nullptr);
    EXPECT_EQ(band->RowCount(), 5);

    modal.Then<TrpDataBandEditorForm>([](TrpDataBandEditorForm& form) {
        // Row 1 is Customers, and picking a dataset shows the count as 0.
        form.DatasetsLB->setCurrentRow(1);
        EXPECT_EQ(form.RecordsE->value(), 0);
        form.OkB->click();
    });
    TrpDataBandEditorForm again(nullptr, &designer);
    again.SetDataBand(band);
    again.Execute();
    EXPECT_EQ(band->DataSet(), &customers);
}

TEST_F(DataDialogs, GroupFieldModeExpressionModeAndOptions)
{
    auto* group = new TrpGroupHeader();
    group->AttachTo(page);
    group->SetName(QStringLiteral("GroupHeader1"));
    // A condition of the form dataset."field" opens in data-field mode, with both combos filled
    // from it.
    group->Condition = QStringLiteral("Customers.\"Company\"");
    modal.Then<TrpGroupEditorForm>([](TrpGroupEditorForm& form) {
        EXPECT_TRUE(form.DataFieldRB->isChecked());
        EXPECT_EQ(form.DataSetCB->currentText(), QStringLiteral("Customers"));
        EXPECT_EQ(form.DataFieldCB->currentText(), QStringLiteral("Company"));
        EXPECT_FALSE(form.ExpressionE->isEnabled());
        form.DataFieldCB->setCurrentText(QStringLiteral("Amount"));
        form.OutlineCB->setChecked(true);
        form.StartNewPageCB->setChecked(true);
        SaveScreenshot(form, QStringLiteral("group-editor"));
        form.OkB->click();
    });
    TrpGroupEditorForm form(nullptr, &designer);
    form.SetGroupHeader(group);
    ASSERT_EQ(form.Execute(), mrOk);
    EXPECT_EQ(group->Condition, QStringLiteral("Customers.\"Amount\""));
    // With outline on, OK copies the new condition into the outline text.
    EXPECT_EQ(group->OutlineText, group->Condition);
    EXPECT_TRUE(group->StartNewPage);

    // A condition that is not a dataset field opens in expression mode instead.
    group->Condition = QStringLiteral("[Total] > 0");
    designer.Answer = QStringLiteral("[Total] > 10");
    modal.Then<TrpGroupEditorForm>([](TrpGroupEditorForm& form) {
        EXPECT_TRUE(form.ExpressionRB->isChecked());
        EXPECT_EQ(form.ExpressionE->currentText(), QStringLiteral("[Total] > 0"));
        EXPECT_FALSE(form.DataSetCB->isEnabled());
        // The expression button runs the expression designer, which answers with designer.Answer.
        form.ExpressionE->Button()->click();
        form.OutlineCB->setChecked(false);
        form.OkB->click();
    });
    TrpGroupEditorForm expression(nullptr, &designer);
    expression.SetGroupHeader(group);
    ASSERT_EQ(expression.Execute(), mrOk);
    EXPECT_EQ(group->Condition, QStringLiteral("[Total] > 10"));
    // With outline off, OK empties the outline text.
    EXPECT_TRUE(group->OutlineText.isEmpty());
}

TEST_F(DataDialogs, TabOrderMovesRenumbersUniquelyAndCancelRestores)
{
    PropertyRegistry& registry = PropertyRegistry::Global();
    // Registered only when missing, so running the test again in the same process does not
    // register the class twice.
    if (!registry.Contains(TestEditControl::Class()))
        registry.Register(TestEditControl::Class(), [] { return std::make_unique<TestEditControl>(); });
    auto* dialog = TrpComponent::CreateByName(u"TrpDialogPage").release();
    dialog->AttachTo(&report);
    dialog->SetName(QStringLiteral("Dialog1"));
    std::vector<TestEditControl*> edits;
    for (const char* name : {"EditA", "EditB", "EditC"}) {
        auto* edit = new TestEditControl();
        edit->AttachTo(dialog);
        edit->SetName(QString::fromLatin1(name));
        // Tab orders start as 0, 1, 2 in creation order.
        edit->SetTabOrder(static_cast<int>(edits.size()));
        edits.push_back(edit);
    }
    designer.SetPage(dialog);
    // The dialog's object order is what the editor rearranges. It changes during the step, before
    // OK or Cancel is pressed.
    auto order = [&] {
        QStringList names;
        for (TrpComponent* child : dialog->Objects())
            names.append(child->Name());
        return names;
    };
    // The first pass cancels and the second confirms, each starting from the creation order.
    for (const bool ok : {false, true}) {
        modal.Then<TrpTabOrderEditorForm>([&](TrpTabOrderEditorForm& form) {
            ASSERT_EQ(form.ControlsLB->count(), 3);
            EXPECT_TRUE(form.ControlsLB->item(0)->text().startsWith(QStringLiteral("EditA: ")));
            int checks = 0;
            // Every renumbering must leave the three tab orders distinct.
            form.OnRenumbered = [&] {
                std::set<int> seen;
                for (TestEditControl* edit : edits)
                    seen.insert(edit->TabOrder());
                EXPECT_EQ(seen.size(), 3u);
                ++checks;
            };
            form.ControlsLB->setCurrentRow(0);
            form.UpBClick(); // already first: nothing
            EXPECT_EQ(checks, 0);
            form.ControlsLB->setCurrentRow(2);
            // Trace with EditC selected at row 2: up gives A, C, B with C at row 1; down gives A,
            // B, C; up again gives A, C, B. EditB is then selected at row 2, and down does
            // nothing.
            form.UpBClick();
            form.DownBClick();
            form.UpBClick();
            form.ControlsLB->setCurrentRow(2);
            form.DownBClick(); // already last: nothing
            EXPECT_EQ(order(), (QStringList{"EditA", "EditC", "EditB"}));
            EXPECT_EQ(form.ControlsLB->currentRow(), 2);
            EXPECT_EQ(form.ControlsLB->item(1)->text().left(7), QStringLiteral("EditC: "));
            // The three real moves together raise 18 renumberings, and the two clicks that moved
            // nothing raise none.
            EXPECT_EQ(checks, 18);
            EXPECT_EQ(edits[0]->TabOrder(), 0);
            EXPECT_EQ(edits[2]->TabOrder(), 1);
            EXPECT_EQ(edits[1]->TabOrder(), 2);
            // The native Tab chain follows: A, then C, then B.
            auto nextEdit = [&](QWidget* from) -> QWidget* {
                // Walks the focus chain from a control, skipping widgets that are not test edits,
                // until the walk returns to the start.
                for (QWidget* w = from->nextInFocusChain(); w != nullptr && w != from; w = w->nextInFocusChain())
                    for (TestEditControl* edit : edits)
                        if (edit->Control() == w)
                            return w;
                return nullptr;
            };
            EXPECT_EQ(nextEdit(edits[0]->Control()), edits[2]->Control());
            EXPECT_EQ(nextEdit(edits[2]->Control()), edits[1]->Control());
            SaveScreenshot(form, QStringLiteral("tab-order-editor"));
            (ok ? form.OkB : form.CancelB)->click();
        });
        TrpTabOrderEditorForm form(nullptr, &designer);
        form.Execute();
        // Cancel restores the creation order, while OK keeps the order the step left.
        if (!ok)
            EXPECT_EQ(order(), (QStringList{"EditA", "EditB", "EditC"}));
        else
            EXPECT_EQ(order(), (QStringList{"EditA", "EditC", "EditB"}));
    }
}

TEST_F(DataDialogs, ReportDataChecksAndWritesOnOk)
{
    TrpUserDataSet spare;
    spare.SetUserName(QStringLiteral("Archive"));
    // Three datasets are enabled, but only the fixture's two are in the report's DataSets.
    report.EnabledDataSets().Add(&orders);
    report.EnabledDataSets().Add(&spare);
    report.EnabledDataSets().Add(&customers);
    modal.Then<TrpReportDataForm>([](TrpReportDataForm& form) {
        ASSERT_EQ(form.DatasetsLB->count(), 3);
        // Archive comes first and is unchecked, since the report does not use it yet. Row 1,
        // Customers, is checked.
        EXPECT_EQ(form.DatasetsLB->item(0)->text(), QStringLiteral("Archive"));
        EXPECT_EQ(form.DatasetsLB->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(form.DatasetsLB->item(1)->checkState(), Qt::Checked);
        form.DatasetsLB->item(0)->setCheckState(Qt::Checked);
        // This checks Archive and unchecks row 2, Orders.
        form.DatasetsLB->item(2)->setCheckState(Qt::Unchecked);
        SaveScreenshot(form, QStringLiteral("report-data"));
        form.OkB->click();
    });
    TrpReportDataForm form(nullptr, &designer);
    ASSERT_EQ(form.Execute(), mrOk);
    ASSERT_EQ(report.DataSets().Count(), 2);
    // OK rebuilds DataSets from the checked rows, in list order.
    EXPECT_EQ(report.DataSets().Items(0)->DataSet(), &spare);
    EXPECT_EQ(report.DataSets().Items(1)->DataSet(), &customers);
    // spare is a local of this test and is destroyed before the fixture's report, so the report's
    // list is emptied first.
    report.DataSets().Clear();
}

TEST_F(DataDialogs, ReportDataStandAloneListsConnectionsOfBothStores)
{
    const char key[] = "\\Software\\Zuvo Dideziz\\Connections";
    auto user = platform::RegistryStore::CurrentUser();
    // The same key is written in the user store and in a file-backed system store, and both hold a
    // connection named Shared.
    ASSERT_TRUE(user.WriteString(key, "Shared", "db=user"));
    ASSERT_TRUE(user.WriteString(key, "Mine", "db=mine"));
    QTemporaryDir dir;
    platform::RegistryStore system(std::filesystem::path(dir.filePath(QStringLiteral("system.json")).toStdString()));
    ASSERT_TRUE(system.WriteString(key, "Shared", "db=system"));
    // The environment variable points the form at the file-backed system store. It is unset again
    // after Execute.
    setenv("DAXCONFIG_SYSTEM_FILE", system.File().c_str(), 1);
    report.ReportOptions().SetConnectionName(QStringLiteral("mine"));
    modal.Then<TrpReportDataForm>([](TrpReportDataForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Соединения"));
        // Three rows: each store's Shared, with Mine between them. The stored name "mine" differs
        // from Mine only in case, yet Mine comes up checked.
        ASSERT_EQ(form.DatasetsLB->count(), 3);
        EXPECT_EQ(form.DatasetsLB->item(0)->text(), QStringLiteral("Shared"));
        EXPECT_EQ(form.DatasetsLB->item(2)->text(), QStringLiteral("Shared"));
        EXPECT_EQ(form.DatasetsLB->item(1)->checkState(), Qt::Checked);
        // Checking one row unchecks the other, so only one connection stays chosen.
        form.DatasetsLB->item(2)->setCheckState(Qt::Checked);
        EXPECT_EQ(form.DatasetsLB->item(1)->checkState(), Qt::Unchecked);
        form.OkB->click();
    });
    // The third argument opens the form as the connections list, titled accordingly, instead of
    // the dataset list.
    TrpReportDataForm form(nullptr, &designer, true);
    ASSERT_EQ(form.Execute(), mrOk);
    unsetenv("DAXCONFIG_SYSTEM_FILE");
    EXPECT_EQ(report.ReportOptions().ConnectionName(), QStringLiteral("Shared"));
}

TEST_F(DataDialogs, InheritanceConflictDeleteRenameAndCancel)
{
    QTemporaryDir dir;
    const QString baseFile = dir.filePath(QStringLiteral("base.zi3"));
    {
        TrpReport base;
        auto* basePage = TrpComponent::CreateByName(u"TrpReportPage").release();
        basePage->AttachTo(&base);
        // The template page holds Title and Footer.
        basePage->SetName(QStringLiteral("Page1"));
        for (const char* name : {"Title", "Footer"}) {
            auto* memo = new TrpMemoView();
            memo->AttachTo(basePage);
            memo->SetName(QString::fromLatin1(name));
        }
        base.SaveToFile(baseFile);
    }
    auto makeReport = [](TrpReport& child) {
        auto* childPage = TrpComponent::CreateByName(u"TrpReportPage").release();
        childPage->AttachTo(&child);
        childPage->SetName(QStringLiteral("Page1"));
        // Each child holds Title and Footer too, clashing with the template, plus its own Own.
        for (const char* name : {"Title", "Footer", "Own"}) {
            auto* memo = new TrpMemoView();
            memo->AttachTo(childPage);
            memo->SetName(QString::fromLatin1(name));
            memo->SetText(QStringLiteral("child"));
        }
    };
    struct Case {
        const char* name;
        int answer; // 0 delete, 1 rename, 2 cancel
    };
    for (const Case c : {Case{"delete", 0}, Case{"rename", 1}, Case{"cancel", 2}}) {
        TrpReport child;
        makeReport(child);
        modal.Then<TrpInheritErrorForm>([&c](TrpInheritErrorForm& form) {
            // Delete is the choice selected by default.
            EXPECT_TRUE(form.DeleteRB->isChecked());
            if (c.answer == 0)
                SaveScreenshot(form, QStringLiteral("inherit-error"));
            if (c.answer == 1)
                form.RenameRB->setChecked(true);
            (c.answer == 2 ? form.CancelB : form.OkB)->click();
        });
        // Merging the template shows the conflict form once in each case.
        const bool changed = child.InheritFromTemplate(baseFile);
        int objects = 0;
        for (TrpComponent* object : child.AllObjects())
            if (!object->IsPage())
                ++objects;
        SCOPED_TRACE(c.name);
        // Delete leaves 3 objects, while rename leaves 5, keeping the clashing pair twice. Cancel
        // returns false, leaves the child's 3 objects and records no parent report.
        switch (c.answer) {
        case 0:
            EXPECT_TRUE(changed);
            EXPECT_EQ(objects, 3);
            break;
        case 1:
            EXPECT_TRUE(changed);
            EXPECT_EQ(objects, 5);
            break;
        default:
            EXPECT_FALSE(changed);
            EXPECT_EQ(objects, 3);
            EXPECT_TRUE(child.ParentReport().isEmpty());
            break;
        }
    }
    // Shown records each dialog's class name, once per case.
    EXPECT_EQ(modal.Shown, (QStringList{"TrpInheritErrorForm", "TrpInheritErrorForm", "TrpInheritErrorForm"}));
}

} // namespace

namespace {

TEST_F(DataDialogs, F1OpensTheHelpTopicAndRightToLeftMirrors)
{
    QWidget owner;
    // The owner's right-to-left direction is expected to reach the editor and its tree when the
    // editor is constructed.
    owner.setLayoutDirection(Qt::RightToLeft);
    modal.Then<TrpVarEditorForm>([](TrpVarEditorForm& form) {
        // F1 inside the modal step makes the recording UI receive a ShowHelp prompt for the
        // variables topic.
        QTest::keyClick(&form, Qt::Key_F1);
        form.CancelB->click();
    });
    TrpVarEditorForm form(&owner, &designer);
    EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form.VarTree->layoutDirection(), Qt::RightToLeft);
    form.Execute();
    bool helped = false;
    for (const ScriptedUi::Prompt& prompt : modal.ui.Prompts)
        if (prompt.Kind == u"ShowHelp" && prompt.Text.endsWith(QStringLiteral("Variables.htm")))
            helped = true;
    EXPECT_TRUE(helped);
    // A form built without an owner stays left-to-right.
    TrpGroupEditorForm ltr(nullptr, &designer);
    EXPECT_EQ(ltr.layoutDirection(), Qt::LeftToRight);
}

} // namespace
