// The designer's data side as a report author works it, after the program's own start-up: the
// functions of the data tree, fields dragged from the data trees of the expression and variables
// editors into their expressions, and those editors opening as large as they were left, their
// panes as they were.
#include "DesignerWindowFixture.h"

#include "report/desktop/ReportDesktop.h"
#include "report/designer/rpDataTree.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpDsgnIntfEditors.h"
#include "report/designer/rpExprEditor.h"
#include "report/designer/rpMemoEditor.h"
#include "report/designer/rpVarEditor.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpVariables.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

class DataSideFlows : public DesignerWindowFixture {
protected:
    // The program's own start-up, as every program with report windows makes it.
    static void SetUpTestSuite() { ReportDesktop::start(); }

    void SetUp() override
    {
        DesignerWindowFixture::SetUp();
        orders.SetUserName(QStringLiteral("Orders"));
        orders.SetFields({QStringLiteral("Total"), QStringLiteral("Сумма")});
        report.DataSets().Add(&orders);
        Open(QSize(1000, 700));
    }

    void TearDown() override
    {
        DesignerWindowFixture::TearDown();
        report.DataSets().Clear();
    }

    void Trigger(const char* action)
    {
        QAction* command = form->Action(QString::fromLatin1(action));
        ASSERT_NE(command, nullptr) << action;
        command->trigger();
        QApplication::processEvents();
    }

    // The memo's editor, as a double click in the workspace opens it.
    void EditMemo()
    {
        auto editor = GetComponentEditor(memo, form.get(), nullptr);
        ASSERT_NE(editor, nullptr);
        editor->Edit();
        QApplication::processEvents();
    }

    // Chooses the leaf `text` on tab `tab` of a data tree, as a click on it does.
    static QTreeWidget* Choose(TrpDataTreeForm& tree, int tab, const QString& text)
    {
        tree.ShowTab(tab);
        QTreeWidget* view = tab == 0 ? tree.DataTree : tree.VariablesTree;
        const QList<QTreeWidgetItem*> found = view->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_FALSE(found.isEmpty()) << text.toStdString();
        if (!found.isEmpty())
            view->setCurrentItem(found.first());
        return view;
    }

    TrpUserDataSet orders;
};

// The window's functions tab lists every function once, in a category with a name: the report's
// own functions came a second time in a category without one.
TEST_F(DataSideFlows, FunctionsAreListedOnceEachInANamedCategory)
{
    TrpDataTreeForm* tree = form->DataTree();
    tree->ShowTab(2);
    QTreeWidgetItem* root = tree->FunctionsTree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    QStringList functions;
    QString otherGetSet;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* category = root->child(i);
        EXPECT_FALSE(category->text(0).isEmpty()) << "category " << i;
        for (int j = 0; j < category->childCount(); ++j) {
            const QString function = category->child(j)->text(0);
            functions << function;
            if (function.startsWith(QLatin1String("Get(")) || function.startsWith(QLatin1String("Set(")))
                otherGetSet += category->text(0) + u' ';
        }
    }
    EXPECT_GT(functions.size(), 50);
    EXPECT_EQ(functions.removeDuplicates(), 0);
    EXPECT_EQ(otherGetSet, QStringLiteral("Прочие Прочие "));
}

// A field dragged from the expression editor's data tree onto its expression box goes in as its
// expression text; the memo editor then puts it between the memo's delimiters. A drag from
// another window's tree is not taken.
TEST_F(DataSideFlows, AFieldDraggedInTheExpressionEditorGoesIntoTheExpression)
{
    bool dropped = false;
    modal.Then<TrpMemoEditorForm>([](TrpMemoEditorForm& editor) {
        editor.Editor()->clear();
        editor.ExprB->click();
        editor.OkB->click();
    });
    modal.Then<TrpExprEditorForm>([&](TrpExprEditorForm& editor) {
        QTreeWidget* view = Choose(*editor.DataTree(), 0, QStringLiteral("Сумма"));
        EXPECT_FALSE(editor.DragOverFrom(form->DataTree()->DataTree));
        EXPECT_TRUE(editor.DragOverFrom(view));
        dropped = editor.DropFrom(view);
        EXPECT_EQ(editor.ExprMemo->toPlainText(), QStringLiteral("<Orders.\"Сумма\">"));
        editor.OkB->click();
    });
    EditMemo();
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(memo->Text().startsWith(QStringLiteral("[Orders.\"Сумма\"]"))) << memo->Text().toStdString();
}

// In the variables editor a field and a system variable dragged from its data tree go into the
// new variable's expression, which the report keeps after OK.
TEST_F(DataSideFlows, FieldsDraggedInTheVariablesEditorMakeTheVariablesExpression)
{
    modal.Then<TrpVarEditorForm>([&](TrpVarEditorForm& editor) {
        editor.NewCategoryB->click();
        editor.NewVarB->click();
        QTreeWidget* fields = Choose(*editor.DataTree(), 0, QStringLiteral("Total"));
        EXPECT_TRUE(editor.DropFrom(fields));
        editor.ExprMemo->textCursor().insertText(QStringLiteral(" / "));
        QTreeWidget* variables = Choose(*editor.DataTree(), 1, QStringLiteral("TotalPages#"));
        EXPECT_TRUE(editor.DragOverFrom(variables));
        EXPECT_TRUE(editor.DropFrom(variables));
        editor.OkB->click();
    });
    Trigger("VariablesCmd");
    EXPECT_EQ(report.Variables().GetValue(QStringLiteral("New Variable1")).ToString(),
              QStringLiteral("<Orders.\"Total\"> / <TotalPages#>"));
}

// Ctrl+Enter closes the variables editor with OK wherever the focus stands, the expression being
// typed included; it did nothing.
TEST_F(DataSideFlows, CtrlEnterIsOkInTheVariablesEditor)
{
    int opening = 0;
    for (const char* focus : {"VarTree", "ExprMemo", "DataTree"}) {
        ++opening;
        modal.Then<TrpVarEditorForm>([focus, opening](TrpVarEditorForm& editor) {
            editor.show();
            QApplication::processEvents();
            editor.NewVarB->click();
            if (editor.Root()->childCount() == 0) {
                editor.NewCategoryB->click();
                editor.NewVarB->click();
            }
            editor.ExprMemo->setPlainText(QString::number(opening));
            QWidget* target = focus == QLatin1String("DataTree") ? editor.DataTree()->DataTree
                                                                  : editor.findChild<QWidget*>(QLatin1String(focus));
            ASSERT_NE(target, nullptr) << focus;
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
            QApplication::processEvents();
            EXPECT_EQ(editor.result(), QDialog::Accepted) << focus;
            if (editor.result() != QDialog::Accepted)
                editor.reject();
        });
        Trigger("VariablesCmd");
        const Variant value = report.Variables().GetValue(QStringLiteral("New Variable%1").arg(opening));
        EXPECT_EQ(value.IsNull() ? QStringLiteral("(none)") : value.ToString(), QString::number(opening)) << focus;
    }
}

// The editor dialogs a person sizes open at that size the next time: the report's settings keep
// their placement.
TEST_F(DataSideFlows, EditorDialogsOpenAsLargeAsTheyWereLeft)
{
    struct Road {
        const char* dialog;
        std::function<void()> open;
        QSize size;
    };
    const Road roads[] = {
        {"TrpVarEditorForm", [this] { Trigger("VariablesCmd"); }, QSize(900, 640)},
        {"TrpMemoEditorForm", [this] { EditMemo(); }, QSize(520, 480)},
    };
    for (const Road& road : roads) {
        // Shown as the modal run shows it, sized by the person, closed with OK.
        modal.Steps.push_back([&road](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            dialog.resize(road.size);
            QApplication::processEvents();
            dialog.accept();
        });
        road.open();
        QSize seen;
        modal.Steps.push_back([&seen, &road](QDialog& dialog) {
            // Not shown before its modal run, which would then not be modal.
            EXPECT_FALSE(dialog.isVisible()) << road.dialog;
            dialog.show();
            QApplication::processEvents();
            seen = dialog.size();
            dialog.reject();
        });
        road.open();
        EXPECT_EQ(seen, road.size) << road.dialog;
    }
    EXPECT_EQ(modal.Shown, (QStringList{"TrpVarEditorForm", "TrpVarEditorForm", "TrpMemoEditorForm", "TrpMemoEditorForm"}));
}

// The variables editor's data tree and expression box keep their sizes from one opening to the
// next, whether the window's size changes or not.
TEST_F(DataSideFlows, VariablesEditorKeepsItsPanesAsTheyWereLeft)
{
    std::vector<std::pair<int, int>> seen; // the data tree's width, the expression box's height
    for (const QSize size : {QSize(640, 420), QSize(900, 640), QSize(900, 640), QSize(700, 500)}) {
        modal.Then<TrpVarEditorForm>([&seen, size](TrpVarEditorForm& editor) {
            editor.show();
            QApplication::processEvents();
            editor.resize(size);
            QApplication::processEvents();
            seen.emplace_back(editor.Panel->width(), editor.ExprPanel->height());
            editor.reject();
        });
        Trigger("VariablesCmd");
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.front().first, 400); // as designed
    const std::vector<std::pair<int, int>> kept(4, seen.front());
    EXPECT_EQ(seen, kept);
}

// A band and its memo copied and pasted stay bound to the report's data set: the pasted copies
// read their data set's name while they belonged to no report yet, found nothing, and showed
// "(Не определен)" in the inspector; a preview then printed the pasted band without its rows.
TEST_F(DataSideFlows, PastedObjectsKeepTheirDataSet)
{
    auto* dataBand = dynamic_cast<TrpDataBand*>(band);
    ASSERT_NE(dataBand, nullptr);
    dataBand->SetDataSet(&orders);
    memo->SetDataSet(&orders);
    memo->DataField = QStringLiteral("Total");
    Select(band);
    Trigger("CopyCmd");
    Trigger("PasteCmd");
    ASSERT_EQ(form->SelectedObjects().size(), 1u);
    auto* pastedBand = dynamic_cast<TrpDataBand*>(form->SelectedObjects().front().data());
    ASSERT_NE(pastedBand, nullptr);
    ASSERT_NE(pastedBand, dataBand);
    EXPECT_EQ(pastedBand->DataSet(), &orders);
    ASSERT_EQ(pastedBand->Objects().size(), 1u);
    auto* pastedMemo = dynamic_cast<TrpMemoView*>(pastedBand->Objects().front());
    ASSERT_NE(pastedMemo, nullptr);
    EXPECT_EQ(pastedMemo->DataSet(), &orders);
    EXPECT_EQ(pastedMemo->DataField, QStringLiteral("Total"));
}

// The data tree of the designer window shows its check boxes: whether a dropped field brings
// its memo, its caption or both, and whether data sets and fields are sorted. They were made
// but never shown, so a field dropped always came without a caption.
TEST_F(DataSideFlows, TheDataTreeShowsItsInsertAndSortBoxes)
{
    TrpDataTreeForm* tree = form->DataTree();
    ASSERT_NE(tree, nullptr);
    tree->ShowTab(0);
    QApplication::processEvents();
    ASSERT_TRUE(tree->isVisible());
    for (const auto& [box, text] : {std::pair{tree->InsFieldCB, "Вставлять поле"},
                                    {tree->InsCaptionCB, "Вставлять заголовок"}, {tree->SortCB, "Сортировать"}}) {
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible()) << text;
        EXPECT_EQ(box->text(), QString::fromUtf8(text));
    }
    EXPECT_TRUE(tree->InsFieldCB->isChecked());
    EXPECT_FALSE(tree->InsCaptionCB->isChecked());
}

} // namespace
