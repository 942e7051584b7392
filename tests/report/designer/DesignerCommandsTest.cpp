// The designer window's commands as a user runs them from the menus: files (save, save as,
// open, recent files), new reports and pages, undo and redo, the clipboard, the selection
// commands, child bands, the context menu and find and replace. Dialogs and questions are
// answered by the scripted user-interface service.

#include "report/designer/DesignerInput.h"
#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpDesgn.h"
#include "report/designer/rpDesgnCtrls.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpDock.h"
#include "report/designer/rpDsgnIntfEditors.h"

#include "ReportFakes.h"
#include "SaveScreenshot.h"

#include "report/core/DateValues.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/rpRes.h"
#include "report/script/ScriptedUi.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWidget>

#include "report/designer/rpDsgnRegister.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cmath>

namespace {

// Drives the designer window as a user would: each test builds a report in `report`, opens a
// TrpDesignerForm over it with Open, fires menu commands through Trigger or direct form calls, and
// then checks the report, the form's modified flag, its undo buffer and its recent files. Dialogs
// and questions are answered by a ScriptedUi that Answers installs in ReportServices, replacing
// the previous one. PromptTexts reads back the prompts that service recorded. The members are
// built in declaration order, so `runtime` initialises the designer runtime before `report` is
// constructed. TearDown unregisters the service before the fixture's members are destroyed.
class DesignerCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesignerRuntime::init();
        DesignerRuntime::SetFormats(FormatSettings::C());
        // An ASSERT in SetUp stops the test before its body runs, so no test works without its
        // temporary folder.
        ASSERT_TRUE(folder.isValid());
        // The designer's ini file lives in the per-test temporary folder, so stored settings such
        // as the recent files start empty in every test and vanish with the folder.
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
        // Every test starts with a scripted service that holds no answers, even one that never
        // calls Answers itself.
        Answers({});
    }
    // Clears the global service pointer while `ui` still exists, before the fixture's members are
    // destroyed.
    void TearDown() override { ReportServices::SetUi(nullptr); }

    // A new scripted service with these answers, one per prompt in order.
    ScriptedUi& Answers(const QStringList& answers)
    {
        // Resetting the unique_ptr destroys the previous service, so its recorded prompts and
        // leftover answers are gone; PromptTexts and AnswersLeft see only the new one.
        ui = std::make_unique<ScriptedUi>(answers);
        // The form reaches dialogs only through ReportServices, so the new service must be
        // registered there as well as owned here.
        ReportServices::SetUi(ui.get());
        return *ui;
    }

    std::unique_ptr<TrpDesignerForm> Open(bool preview = false)
    {
        // `preview` picks the preview-designer mode of the form; the report is passed by address
        // and must outlive the returned form.
        auto form = std::make_unique<TrpDesignerForm>(&report, preview);
        // The report is pointed at its designer before Start, so anything Start does through the
        // report can already reach the form.
        report.SetDesigner(form.get());
        form->Start();
        // A fixed size and a shown window give the workspace and the dock sites real geometry;
        // processEvents then lets the pending layout and show events run before the test acts.
        form->resize(1000, 700);
        form->show();
        QApplication::processEvents();
        return form;
    }

    // Page1 with a header band holding memos.
    TrpBand* AddBandWithMemos(const QStringList& texts)
    {
        // Only the first call builds the pages, so the layout is always Pages(0) = "Data" and
        // Pages(1) = "Page1"; later calls add another band to the same Page1.
        if (report.PagesCount() == 0) {
            new TrpDataPage(&report);
            report.Pages(0)->SetName(QStringLiteral("Data"));
            auto* page = new TrpReportPage(&report);
            page->SetName(QStringLiteral("Page1"));
            page->SetDefaults();
        }
        auto* page = report.Pages(1);
        auto* band = new TrpHeader(page);
        band->CreateUniqueName();
        // Each new band sits 200 below the last, counting every object already on the page: the
        // first band gets top 20, the second 220, each 150 high with a 50 gap.
        band->SetBounds(0, 20 + 200.0 * static_cast<double>(page->Objects().size()), 700, 150);
        double left = 0;
        for (const QString& text : texts) {
            auto* memo = new TrpMemoView(band);
            // CreateUniqueName numbers the memos report-wide, which is why the tests below find
            // them as Memo1, Memo2 and so on in creation order.
            memo->CreateUniqueName();
            // Memos are 90 wide at left 0, 100, 200 and so on, 10 below the band's top, so they
            // never overlap.
            memo->SetBounds(left, 10, 90, 20);
            memo->SetText(text);
            left += 100;
        }
        return band;
    }

    static void Trigger(TrpDesignerForm& form, const char* action)
    {
        QAction* command = form.Action(QString::fromLatin1(action));
        // An ASSERT inside this helper leaves only the helper, not the test, but it still records
        // the failure with the command's name.
        ASSERT_NE(command, nullptr) << action;
        // Triggering a disabled QAction does nothing in Qt, so a disabled command is reported as a
        // failure instead of passing silently.
        ASSERT_TRUE(command->isEnabled()) << action;
        command->trigger();
    }

    static void Select(TrpDesignerForm& form, std::initializer_list<TrpComponent*> objects)
    {
        // The selection list is replaced directly instead of by clicks, which keeps tests
        // independent of where objects are drawn.
        form.SelectedObjects().clear();
        for (TrpComponent* object : objects)
            form.SelectedObjects().emplace_back(object);
        // The workspace and the form are then told, in that order, so both refresh from the new
        // list as they would after a user's click.
        form.Workspace()->AfterSelectionChange();
        form.SelectionChanged(nullptr);
    }

    std::vector<QString> PromptTexts(const QString& kind) const
    {
        // Collects the recorded prompts of one kind in the order asked, such as every "MessageDlg"
        // box; only prompts of the current service are seen.
        std::vector<QString> texts;
        for (const ScriptedUi::Prompt& prompt : ui->Prompts)
            if (prompt.Kind == kind)
                texts.push_back(prompt.Text);
        return texts;
    }

    int MemoCount() const
    {
        int count = 0;
        // Counts memos on all pages through AllObjects, so pastes, cuts and undos show up as a
        // change in this number.
        for (TrpComponent* object : report.AllObjects())
            count += dynamic_cast<TrpMemoView*>(object) != nullptr;
        return count;
    }

    // Declared before `report`, so the runtime is initialised before TrpReport's constructor runs;
    // SetUp calls init again afterwards.
    struct RuntimeFirst {
        RuntimeFirst() { DesignerRuntime::init(); }
    } runtime;
    // The temporary directory and everything written into it is removed when the fixture is
    // destroyed.
    QTemporaryDir folder;
    std::unique_ptr<ScriptedUi> ui;
    // Declared last, so it is destroyed first, before the scripted service and the folder.
    TrpReport report;
};

// --- files ---

TEST_F(DesignerCommands, SaveAsStoresAPlainReportAndAddsItToTheRecentFiles)
{
    // Pins the report clock, so the save stamps LastChange with exactly this value, checked below.
    reporttest::FixedReportClock clock(46001.25);
    AddBandWithMemos({QStringLiteral("one")});
    // Compression is switched on, yet the file checked below starts with plain XML: Save As writes
    // it uncompressed.
    report.ReportOptions().Compressed = true;
    auto form = Open();
    // Marks the report changed, so the save has a modified flag to clear.
    form->ObjectModified(nullptr);
    const QString path = folder.filePath(QStringLiteral("saved.zi3"));
    // The answer "ok <path>" accepts the save dialog with that file name.
    Answers({QStringLiteral("ok ") + path});
    Trigger(*form, "SaveAsCmd");
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(report.FileName(), path);
    EXPECT_TRUE(form->RecentFiles().contains(path));
    EXPECT_DOUBLE_EQ(report.ReportOptions().LastChange, 46001.25);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("<?xml")) << "stored uncompressed";
    TrpReport loaded;
    loaded.LoadFromFile(path);
    EXPECT_NE(loaded.FindObject(u"Memo1"), nullptr);
    // Nothing left over: Save As asked exactly the one prompt that was answered.
    EXPECT_EQ(ui->AnswersLeft(), 0);
}

TEST_F(DesignerCommands, CancelledSaveDialogLeavesModified)
{
    AddBandWithMemos({QStringLiteral("one")});
    auto form = Open();
    form->ObjectModified(nullptr);
    // "cancel" closes the save dialog without a name; nothing is written and no recent entry is
    // added.
    Answers({QStringLiteral("cancel")});
    Trigger(*form, "SaveAsCmd");
    EXPECT_TRUE(form->Modified());
    EXPECT_TRUE(form->RecentFiles().isEmpty());
}

TEST_F(DesignerCommands, SaveHandlerReturningFalseStillReportsSuccess)
{
    // A designer component whose OnSaveReport takes over saving from the form; it lives until the
    // end of the test, past the form's use.
    TrpDesigner component;
    int calls = 0;
    component.OnSaveReport = [&](TrpReport&, bool saveAs) {
        ++calls;
        EXPECT_FALSE(saveAs);
        // The handler reports failure, yet SaveFile below still returns true while the report
        // stays modified and nothing is written to disk.
        return false;
    };
    AddBandWithMemos({QStringLiteral("one")});
    report.SetFileName(folder.filePath(QStringLiteral("named.zi3")));
    auto form = Open();
    form->ObjectModified(nullptr);
    const QStringList recent = form->RecentFiles();
    // SaveFile(false, ...) is a plain save, which is why the handler sees saveAs as false.
    EXPECT_TRUE(form->SaveFile(false, true));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->RecentFiles(), recent);
    EXPECT_FALSE(QFile::exists(report.FileName()));
}

TEST_F(DesignerCommands, SaveKeepsViewsOutsideBandsAndTheyLoadBack)
{
    AddBandWithMemos({QStringLiteral("one")});
    // A memo placed straight on the page rather than in a band, far below the band at top 900.
    auto* loose = new TrpMemoView(report.Pages(1));
    loose->SetName(QStringLiteral("LooseMemo"));
    loose->SetBounds(40, 900, 120, 20);
    auto form = Open();
    const QString path = folder.filePath(QStringLiteral("loose.zi3"));
    report.SetFileName(path);
    form->ObjectModified(nullptr);
    EXPECT_TRUE(form->SaveFile(false, true));
    EXPECT_FALSE(form->Modified());
    // The save showed no message box about the loose memo.
    EXPECT_TRUE(PromptTexts(QStringLiteral("MessageDlg")).empty());

    TrpReport reread;
    // Silent mode, so problems while loading land in Errors(), which must be empty, rather than in
    // boxes.
    reread.EngineOptions().NewSilentMode = simSilent;
    reread.LoadFromFile(path);
    EXPECT_TRUE(reread.Errors().isEmpty()) << reread.Errors().join(u'|').toStdString();
    TrpComponent* found = reread.FindObject(QStringLiteral("LooseMemo"));
    ASSERT_NE(found, nullptr);
    // The loose memo comes back with the page, not a band, as its parent.
    EXPECT_EQ(found->Parent()->Name(), report.Pages(1)->Name());
}

TEST_F(DesignerCommands, OpenOfABrokenFileShowsTheErrorAndLeavesAnEmptyReport)
{
    const QString broken = folder.filePath(QStringLiteral("broken.zi3"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The XML breaks off inside an element, so loading it must fail.
    file.write("<?xml version=\"1.0\"?><TrpReport><TrpReportPage Name=\"P\"><TrpMemoView");
    file.close();
    AddBandWithMemos({QStringLiteral("one")});
    auto form = Open();
    // Silent mode is on before the open; the failed load must leave it on again afterwards.
    report.EngineOptions().SetSilentMode(true);
    // Any number of boxes: the report's own errors, then the designer's.
    QStringList answers;
    // More OK answers than boxes are needed, since the number of error boxes may vary; leftovers
    // are not checked.
    for (int i = 0; i < 4; ++i)
        answers << QStringLiteral("mrOk");
    Answers(QStringList{QStringLiteral("ok ") + broken} + answers);
    Trigger(*form, "OpenCmd");
    const auto boxes = PromptTexts(QStringLiteral("MessageDlg"));
    // The designer's own box appears among the boxes, with this exact text.
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), QStringLiteral("Не удалось открыть файл")), boxes.end());
    // After the failure the report is reset to a fresh "Data" plus an empty "Page1", not left
    // half-loaded, and counts as unchanged.
    ASSERT_EQ(report.PagesCount(), 2);
    EXPECT_EQ(report.Pages(0)->Name(), QStringLiteral("Data"));
    EXPECT_EQ(report.Pages(1)->Name(), QStringLiteral("Page1"));
    EXPECT_TRUE(report.Pages(1)->Objects().empty());
    EXPECT_TRUE(report.EngineOptions().SilentMode()) << "silent mode comes back";
    EXPECT_FALSE(form->Modified());
}

TEST_F(DesignerCommands, CancelAtTheSaveQuestionOfOpenChangesNothing)
{
    const QString other = folder.filePath(QStringLiteral("other.zi3"));
    {
        TrpReport saved;
        new TrpDataPage(&saved);
        saved.Pages(0)->SetName(QStringLiteral("Data"));
        auto* page = new TrpReportPage(&saved);
        page->SetName(QStringLiteral("OtherPage"));
        saved.SaveToFile(other);
    }
    AddBandWithMemos({QStringLiteral("one")});
    auto form = Open();
    auto* memo = static_cast<TrpMemoView*>(report.FindObject(u"Memo1"));
    memo->SetText(QStringLiteral("changed"));
    form->ObjectModified(nullptr);
    // The undo count before the attempts; a cancelled open must not add or drop any undo step.
    const int undo = form->UndoBuffer()->UndoCount();
    // Two routes to the same question: the Open command (file dialog, then the save question) and
    // LoadFile with its second argument true, which asks only the save question.
    for (const bool fromRecent : {false, true}) {
        Answers(fromRecent ? QStringList{QStringLiteral("mrCancel")}
                           : QStringList{QStringLiteral("ok ") + other, QStringLiteral("mrCancel")});
        if (fromRecent)
            form->LoadFile(other, true);
        else
            Trigger(*form, "OpenCmd");
        EXPECT_EQ(ui->AnswersLeft(), 0);
        EXPECT_TRUE(form->Modified());
        EXPECT_EQ(form->UndoBuffer()->UndoCount(), undo);
        // The same memo object is still in the report, so the cancelled open built nothing new.
        EXPECT_EQ(report.FindObject(u"Memo1"), memo);
        EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("changed"));
        EXPECT_EQ(report.FindObject(u"OtherPage"), nullptr);
    }
    // No at the question loads the other report and forgets the change.
    Answers({QStringLiteral("mrNo")});
    // After "mrNo" the other report replaces the changed one without saving it, and its file joins
    // the recent files.
    form->LoadFile(other, true);
    EXPECT_NE(report.FindObject(u"OtherPage"), nullptr);
    EXPECT_FALSE(form->Modified());
    EXPECT_TRUE(form->RecentFiles().contains(other));
}

TEST_F(DesignerCommands, LoadHandlersOfTheComponentTakeOver)
{
    // With load handlers set on the component, the form hands both recent-file loads and the Open
    // command to them.
    TrpDesigner component;
    QString asked;
    component.OnLoadRecentReport = [&](TrpReport&, const QString& name) {
        asked = name;
        return true;
    };
    int loads = 0;
    component.OnLoadReport = [&](TrpReport&) {
        ++loads;
        return false;
    };
    auto form = Open();
    // The handler receives the name unchanged; the file does not exist and is never touched by the
    // form.
    form->LoadFile(QStringLiteral("/some/where.zi3"), true);
    EXPECT_EQ(asked, QStringLiteral("/some/where.zi3"));
    Trigger(*form, "OpenCmd");
    EXPECT_EQ(loads, 1);
    // No open dialog was shown, because OnLoadReport answered instead of the form.
    EXPECT_TRUE(ui->Prompts.empty()) << "no open dialog with a handler";
}

// --- new report and pages ---

TEST_F(DesignerCommands, NewReportLaysOutTheBandsByUnits)
{
    const struct {
        TrpDesignerUnits units;
        double bandHeight;
    } cases[] = {{duCM, 22.68}, {duInches, 28.8}, {duPixels, 20}};
    for (const auto& row : cases) {
        // Each round adds a header band with a memo, so there is an old report for NewReportCmd to
        // replace.
        AddBandWithMemos({QStringLiteral("old")});
        auto form = Open();
        form->SetUnits(row.units);
        form->SetOldUnits(row.units);
        // The positions as made (the compacting layout of fixed bands would move them).
        form->Workspace()->SetFreeBandsPlacement(true);
        // h0 is the height of the header strip the workspace draws above each band.
        const double h0 = form->Workspace()->BandHeader();
        Trigger(*form, "NewReportCmd");
        SCOPED_TRACE(row.units);
        ASSERT_EQ(report.PagesCount(), 2);
        EXPECT_EQ(report.Pages(0)->Name(), QStringLiteral("Data"));
        auto* page = dynamic_cast<TrpReportPage*>(report.Pages(1));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Name(), QStringLiteral("Page1"));
        auto* title = report.FindObject(u"ReportTitle1");
        auto* master = report.FindObject(u"MasterData1");
        auto* footer = report.FindObject(u"PageFooter1");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(master, nullptr);
        ASSERT_NE(footer, nullptr);
        EXPECT_NEAR(title->Height(), row.bandHeight, 1e-9);
        EXPECT_NEAR(master->Height(), row.bandHeight, 1e-9);
        // MasterData1 sits below two bands each with its header strip, so its top is 2·h0 +
        // 2·height; in pixels that is 2·h0 + 40.
        EXPECT_NEAR(master->Top(), 2 * h0 + 2 * row.bandHeight, 1e-6);
        auto* memo = dynamic_cast<TrpMemoView*>(report.FindObject(u"Memo1"));
        ASSERT_NE(memo, nullptr);
        // The new report's only memo, Memo1, is the page number in the page footer, aligned right.
        EXPECT_EQ(memo->Parent(), footer);
        EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("[Page#]"));
        EXPECT_EQ(memo->HAlign, haRight);
        EXPECT_NEAR(memo->Left(), (page->PaperWidth() - page->LeftMargin - page->RightMargin - 20) * 3.77953, 1e-6);
        EXPECT_NEAR(memo->Width(), 75.5906, 1e-3);
        EXPECT_NEAR(memo->Height(), 18.8977, 1e-3);
        EXPECT_EQ(report.FindObject(u"Header1"), nullptr) << "the old report went";
        EXPECT_TRUE(report.FileName().isEmpty());
        EXPECT_FALSE(form->Modified());
        // Closed before the next round opens another form over the same report.
        form->CloseNow();
    }
}

TEST_F(DesignerCommands, NewReportCancelledAtTheQuestionKeepsTheReport)
{
    AddBandWithMemos({QStringLiteral("keep")});
    auto form = Open();
    form->ObjectModified(nullptr);
    // "mrCancel" at the save question stops the new report; the changed report and its modified
    // flag stay.
    Answers({QStringLiteral("mrCancel")});
    Trigger(*form, "NewReportCmd");
    EXPECT_NE(report.FindObject(u"Memo1"), nullptr);
    EXPECT_EQ(report.FindObject(u"MasterData1"), nullptr);
    EXPECT_TRUE(form->Modified());
}

TEST_F(DesignerCommands, NewPageAndNewDialog)
{
    AddBandWithMemos({});
    auto form = Open();
    // A new report page is appended after Data and Page1 and becomes the current page.
    Trigger(*form, "NewPageCmd");
    ASSERT_EQ(report.PagesCount(), 3);
    EXPECT_NE(dynamic_cast<TrpReportPage*>(report.Pages(2)), nullptr);
    EXPECT_EQ(form->Page(), report.Pages(2));
    EXPECT_TRUE(form->Modified());
    Trigger(*form, "NewDialogCmd");
    ASSERT_EQ(report.PagesCount(), 4);
    auto* dialog = dynamic_cast<TrpDialogPage*>(report.Pages(3));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(form->Page(), dialog);
    // A new dialog page gets these fixed bounds and a name different from the report page before
    // it.
    EXPECT_EQ(QRectF(dialog->Left(), dialog->Top(), dialog->Width(), dialog->Height()),
              QRectF(265, 150, 300, 200));
    EXPECT_NE(report.Pages(2)->Name(), report.Pages(3)->Name());

    // A dot-matrix report gets dot-matrix pages.
    report.DotMatrixReport = true;
    form->SetPage(report.Pages(1));
    Trigger(*form, "NewPageCmd");
    EXPECT_NE(dynamic_cast<TrpDMPPage*>(report.Pages(report.PagesCount() - 1)), nullptr);
}

TEST_F(DesignerCommands, DeletePageFreesItsSubreport)
{
    TrpBand* band = AddBandWithMemos({});
    auto* second = new TrpReportPage(&report);
    second->SetName(QStringLiteral("Page2"));
    auto* subreport = new TrpSubreport(band);
    subreport->SetName(QStringLiteral("Subreport1"));
    // The subreport on Page1's band points at Page2, so deleting Page2 must take the subreport
    // with it.
    subreport->SetPage(second);
    auto form = Open();
    form->SetPage(second);
    Trigger(*form, "DeletePageCmd");
    EXPECT_EQ(report.PagesCount(), 2);
    EXPECT_EQ(report.FindObject(u"Subreport1"), nullptr);
    EXPECT_EQ(report.FindObject(u"Page2"), nullptr);
    // The designer falls back to Page1 after its current page was deleted.
    EXPECT_EQ(form->Page(), report.Pages(1));
    EXPECT_TRUE(form->Modified());
}

// --- undo and redo ---

TEST_F(DesignerCommands, UndoAndRedoOverThreeChanges)
{
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview designer" : "report designer");
        // Each round has its own report sharing the fixture's ini file, so one form per mode
        // starts from an identical report.
        TrpReport own;
        own.IniFile = report.IniFile;
        new TrpDataPage(&own);
        auto* page = new TrpReportPage(&own);
        page->SetName(QStringLiteral("Page1"));
        auto* band = new TrpHeader(page);
        band->SetName(QStringLiteral("Header1"));
        band->SetBounds(0, 20, 700, 100);
        auto* memo = new TrpMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetText(QStringLiteral("0"));
        auto form = std::make_unique<TrpDesignerForm>(&own, preview);
        own.SetDesigner(form.get());
        form->Start();
        form->SetPage(page);
        const auto text = [&] {
            // Memo1 is looked up anew on each call, so the check does not depend on `memo` still
            // being the object after an undo.
            auto* current = dynamic_cast<TrpMemoView*>(form->Page()->FindObject(u"Memo1"));
            return current != nullptr ? current->Text().trimmed() : QStringLiteral("<none>");
        };
        for (const char* value : {"1", "2", "3"}) {
            static_cast<TrpMemoView*>(form->Page()->FindObject(u"Memo1"))->SetText(QString::fromLatin1(value));
            // Each ObjectModified records one undo step: three texts give three steps, undone back
            // to "2", "1" and then the original "0".
            form->ObjectModified(nullptr);
        }
        for (const char* expected : {"2", "1", "0"}) {
            Trigger(*form, "UndoCmd");
            EXPECT_EQ(text(), QString::fromLatin1(expected));
            ASSERT_NE(form->Page(), nullptr);
        }
        // Three undos empty the undo list, so the command turns disabled.
        EXPECT_FALSE(form->Action(QStringLiteral("UndoCmd"))->isEnabled());
        for (const char* expected : {"1", "2", "3"}) {
            Trigger(*form, "RedoCmd");
            EXPECT_EQ(text(), QString::fromLatin1(expected));
        }
        EXPECT_FALSE(form->Action(QStringLiteral("RedoCmd"))->isEnabled());
        // The report stays modified after redoing everything back to "3".
        EXPECT_TRUE(form->Modified());
        // A new change after undo drops what could be redone.
        Trigger(*form, "UndoCmd");
        form->ObjectModified(nullptr);
        EXPECT_FALSE(form->Action(QStringLiteral("RedoCmd"))->isEnabled());
        form->CloseNow();
    }
}

// --- clipboard ---

TEST_F(DesignerCommands, CopyPasteFollowsTheMouseAndTakesAFreeName)
{
    TrpBand* band = AddBandWithMemos({QStringLiteral("a"), QStringLiteral("b")});
    auto form = Open();
    form->SetPage(report.Pages(1));
    auto* second = report.FindObject(u"Memo2");
    Select(*form, {second});
    // Copying enables Paste, which is checked before it is triggered.
    Trigger(*form, "CopyCmd");
    ASSERT_TRUE(form->Action(QStringLiteral("PasteCmd"))->isEnabled());
    Trigger(*form, "PasteCmd");
    // The pasted copy first follows the mouse; the click below places it inside the band.
    EXPECT_TRUE(form->Workspace()->SimulatingMove());
    DesignerInput input(*form->Workspace());
    input.Click(QPointF(band->Left() + 400, band->Top() + 40));
    EXPECT_FALSE(form->Workspace()->SimulatingMove());
    EXPECT_EQ(MemoCount(), 3);
    auto* copy = dynamic_cast<TrpMemoView*>(report.FindObject(u"Memo3"));
    // Memo2 is taken, so the copy takes the next free name.
    ASSERT_NE(copy, nullptr) << "Memo2 is taken, so the copy takes the next free name";
    EXPECT_EQ(copy->Text().trimmed(), QStringLiteral("b"));
    EXPECT_EQ(copy->Parent(), band);
    EXPECT_TRUE(form->Modified());

    // Cut takes the selection away and leaves it on the clipboard.
    Select(*form, {copy});
    // Cutting the placed copy brings the memo count back to 2 and leaves Paste enabled.
    Trigger(*form, "CutCmd");
    EXPECT_EQ(MemoCount(), 2);
    EXPECT_TRUE(form->Action(QStringLiteral("PasteCmd"))->isEnabled());
}

// Undo while pasted objects still followed the mouse took back the author's change before the
// paste as well (the paste was no change yet), and left the workspace moving objects that were
// gone; Redo dropped the paste. The paste is now placed where it is, as a change of its own:
// Undo takes back that alone, and Redo brings it back there.
TEST_F(DesignerCommands, UndoWhilePastedObjectsFollowTheMouseTakesBackThePasteAlone)
{
    TrpBand* band = AddBandWithMemos({QStringLiteral("a"), QStringLiteral("b")});
    auto form = Open();
    form->SetPage(report.Pages(1));
    DesignerInput input(*form->Workspace());
    const auto left = [&](const char16_t* name) {
        TrpComponent* object = report.FindObject(name);
        return object != nullptr ? object->Left() : -1.0;
    };
    // The author's own change: Memo1 dragged to the right.
    const QPointF memo1(band->Left() + 45, band->Top() + 20);
    // The drag moves Memo1 200 to the right of its start at 0, so a left above 100 proves the move
    // happened.
    input.Drag(memo1, memo1 + QPointF(200, 0));
    const double moved = left(u"Memo1");
    ASSERT_GT(moved, 100);
    // Both rounds: after the pasted memo has moved with the mouse, and with the mouse not moved
    // since Paste.
    for (const bool mouseMoved : {true, false}) {
        SCOPED_TRACE(mouseMoved ? "the pasted memo followed the mouse" : "the mouse stayed");
        Select(*form, {report.FindObject(u"Memo2")});
        Trigger(*form, "CopyCmd");
        Trigger(*form, "PasteCmd");
        ASSERT_TRUE(form->Workspace()->SimulatingMove());
        ASSERT_EQ(MemoCount(), 3);
        if (mouseMoved)
            input.Move(QPointF(band->Left() + 500, band->Top() + 60));
        // The position where the paste is when Undo is pressed; Redo must bring it back to exactly
        // this place.
        const QPointF pastedAt(left(u"Memo3"), report.FindObject(u"Memo3")->AbsTop());
        Trigger(*form, "UndoCmd");
        EXPECT_FALSE(form->Workspace()->SimulatingMove());
        EXPECT_EQ(MemoCount(), 2) << "the paste is taken back";
        EXPECT_EQ(left(u"Memo1"), moved) << "the change before the paste stays";
        // Moving the mouse after Undo must not drag anything any more, Memo1 included.
        input.Move(QPointF(band->Left() + 300, band->Top() + 80));
        EXPECT_EQ(left(u"Memo1"), moved);
        Trigger(*form, "RedoCmd");
        ASSERT_EQ(MemoCount(), 3);
        EXPECT_EQ(QPointF(left(u"Memo3"), report.FindObject(u"Memo3")->AbsTop()), pastedAt);
        Trigger(*form, "UndoCmd");
        EXPECT_EQ(MemoCount(), 2);
        // Header1 is looked up again after the undo, so the next round does not use a stale band
        // pointer.
        band = dynamic_cast<TrpBand*>(report.FindObject(u"Header1"));
        ASSERT_NE(band, nullptr);
    }
    // Redo while a paste follows the mouse: the paste is the newest change and stays.
    Select(*form, {report.FindObject(u"Memo2")});
    Trigger(*form, "CopyCmd");
    Trigger(*form, "PasteCmd");
    input.Move(QPointF(band->Left() + 400, band->Top() + 30));
    const QPointF pastedAt(left(u"Memo3"), report.FindObject(u"Memo3")->AbsTop());
    // Redo here places the following paste as the newest change, so nothing is left to redo.
    Trigger(*form, "RedoCmd");
    EXPECT_FALSE(form->Workspace()->SimulatingMove());
    ASSERT_EQ(MemoCount(), 3);
    EXPECT_EQ(QPointF(left(u"Memo3"), report.FindObject(u"Memo3")->AbsTop()), pastedAt);
    EXPECT_FALSE(form->Action(QStringLiteral("RedoCmd"))->isEnabled());
    Trigger(*form, "UndoCmd");
    EXPECT_EQ(MemoCount(), 2);
    EXPECT_EQ(left(u"Memo1"), moved);
    form->CloseNow();
}

// Delete while pasted objects followed the mouse deleted them but left the workspace moving
// the empty selection: the status bar showed coordinates of hundreds of millions until the next
// click. Delete now drops the paste first, as Escape does.
TEST_F(DesignerCommands, DeleteWhilePastedObjectsFollowTheMouseEndsTheMove)
{
    TrpBand* band = AddBandWithMemos({QStringLiteral("a"), QStringLiteral("b")});
    auto form = Open();
    form->SetPage(report.Pages(1));
    DesignerInput input(*form->Workspace());
    // Escape and Delete must both end the paste with the pasted memo gone.
    for (const int key : {Qt::Key_Escape, Qt::Key_Delete}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Delete");
        Select(*form, {report.FindObject(u"Memo2")});
        Trigger(*form, "CopyCmd");
        Trigger(*form, "PasteCmd");
        input.Move(QPointF(band->Left() + 500, band->Top() + 60));
        ASSERT_EQ(MemoCount(), 3);
        // The key goes to the workspace while the pasted copy still follows the mouse.
        input.Key(key);
        EXPECT_FALSE(form->Workspace()->SimulatingMove());
        EXPECT_EQ(MemoCount(), 2);
        input.Move(QPointF(band->Left() + 300, band->Top() + 80));
        // Every coordinate shown lies on the sheet (centimetres).
        const QString shown = form->StatusText(1);
        // The coordinates are split on semicolons and spaces; a part that is not a number reads as
        // 0 and passes, so only wild values fail.
        for (const QString& part : shown.split(QRegularExpression(QStringLiteral("[; ]+")), Qt::SkipEmptyParts))
            EXPECT_LT(std::fabs(part.toDouble()), 100) << shown.toStdString();
        band = dynamic_cast<TrpBand*>(report.FindObject(u"Header1"));
        ASSERT_NE(band, nullptr);
    }
    form->CloseNow();
}

// --- selection commands ---

TEST_F(DesignerCommands, SelectAllWithOneObjectOnABandSelectsThatBandsObjects)
{
    TrpBand* first = AddBandWithMemos({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    TrpBand* second = AddBandWithMemos({QStringLiteral("d")});
    auto form = Open();
    form->SetPage(report.Pages(1));
    // One memo selected on a band: Select All takes that band's three memos, not the whole page.
    Select(*form, {first->Objects()[1]});
    Trigger(*form, "SelectAllCmd");
    ASSERT_EQ(form->SelectedObjects().size(), 3u);
    for (TrpComponent* object : first->Objects())
        EXPECT_NE(std::find(form->SelectedObjects().begin(), form->SelectedObjects().end(), object),
                  form->SelectedObjects().end());
    // The band itself selected: its objects.
    Select(*form, {second});
    Trigger(*form, "SelectAllCmd");
    // The band itself selected: its single memo.
    ASSERT_EQ(form->SelectedObjects().size(), 1u);
    EXPECT_EQ(form->SelectedObjects().front(), second->Objects()[0]);
    // Two objects: the page's bands.
    Select(*form, {first->Objects()[0], second->Objects()[0]});
    Trigger(*form, "SelectAllCmd");
    // Objects on two different bands: the page's two bands, the first band first.
    EXPECT_EQ(form->SelectedObjects().size(), 2u);
    EXPECT_EQ(form->SelectedObjects().front(), first);
}

TEST_F(DesignerCommands, BringToFrontAndSendToBackSkipFixedObjects)
{
    TrpBand* band = AddBandWithMemos({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    auto* a = band->Objects()[0];
    auto* b = band->Objects()[1];
    auto* c = band->Objects()[2];
    // Memo b may not move, so the order commands must leave it out.
    b->SetRestrictions(1u << rfDontMove);
    auto form = Open();
    form->SetPage(report.Pages(1));
    Select(*form, {a, b});
    Trigger(*form, "BringToFrontCmd");
    // From a, b, c: only a goes to the end, giving b, c, a.
    EXPECT_EQ(band->Objects(), (std::vector<TrpComponent*>{b, c, a}));
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->SelectedObjects().size(), 2u) << "the selection stays";
    Select(*form, {a, b});
    Trigger(*form, "SendToBackCmd");
    // Sending a and b to the back moves only a to the front, which restores a, b, c.
    EXPECT_EQ(band->Objects(), (std::vector<TrpComponent*>{a, b, c}));
}

TEST_F(DesignerCommands, GroupThenUngroup)
{
    TrpBand* band = AddBandWithMemos({QStringLiteral("a"), QStringLiteral("b")});
    auto form = Open();
    form->SetPage(report.Pages(1));
    Select(*form, {band->Objects()[0], band->Objects()[1]});
    Trigger(*form, "GroupCmd");
    // Grouping gives both memos the same positive GroupIndex; ungrouping the same selection sets
    // it back to 0.
    EXPECT_GT(band->Objects()[0]->GroupIndex(), 0);
    EXPECT_EQ(band->Objects()[0]->GroupIndex(), band->Objects()[1]->GroupIndex());
    EXPECT_TRUE(form->Modified());
    Trigger(*form, "UngroupCmd");
    EXPECT_EQ(band->Objects()[0]->GroupIndex(), 0);
}

TEST_F(DesignerCommands, AddChildBandKeepsTheChain)
{
    TrpBand* band = AddBandWithMemos({QStringLiteral("a")});
    auto* oldChild = new TrpChild(report.Pages(1));
    oldChild->SetName(QStringLiteral("Child1"));
    oldChild->SetBounds(0, 400, 700, 30);
    // An existing chain Header1 → Child1, into which the new child must be inserted.
    band->SetChild(oldChild);
    auto form = Open();
    form->SetPage(report.Pages(1));
    Select(*form, {band});
    auto* popup = form->findChild<QMenu*>(QStringLiteral("PagePopup"));
    ASSERT_NE(popup, nullptr);
    // Emitting aboutToShow is what lets the menu decide which items are visible for the current
    // selection.
    emit popup->aboutToShow();
    QAction* addChild = form->findChild<QAction*>(QStringLiteral("AddChildMI"));
    ASSERT_NE(addChild, nullptr);
    EXPECT_TRUE(addChild->isVisible());
    addChild->trigger();
    TrpChild* inserted = band->Child();
    ASSERT_NE(inserted, nullptr);
    EXPECT_NE(inserted, oldChild);
    // The new child goes between the band and Child1, so Header1 → new child → Child1, on the same
    // page.
    EXPECT_EQ(inserted->Child(), oldChild);
    EXPECT_EQ(inserted->Parent(), report.Pages(1));
    EXPECT_TRUE(form->Modified());

    // Not offered for a memo.
    Select(*form, {band->Objects()[0]});
    emit popup->aboutToShow();
    // The same item is hidden once the selection is a memo.
    EXPECT_FALSE(addChild->isVisible());
}

// A component editor with two switch items, one ticked.
class SwitchesEditor : public TrpComponentEditor {
public:
    using TrpComponentEditor::TrpComponentEditor;
    bool HasEditor() const override { return true; }
    void GetMenuItems() override
    {
        // Tag 7 starts ticked and tag 8 unticked; the test expects each to run with the opposite
        // state.
        AppendMenuItem(QStringLiteral("Stretch"), 7, true);
        AppendMenuItem(QStringLiteral("Shift"), 8, false);
    }
    bool Execute(int tag, bool checked) override
    {
        // Records each call as (tag, checked) in the shared static list, which the test clears
        // before triggering.
        Calls.push_back({tag, checked});
        return true;
    }
    // Static and inline, so the editor instances the menu creates write to one list the test can
    // read.
    static inline std::vector<std::pair<int, bool>> Calls;
};

TEST_F(DesignerCommands, ContextMenuCopiesTheEditorsItemsAndRunsThemInverted)
{
    // The standard editors step aside while the test's own editor stands for the class.
    DesignerRuntime::UnregisterStandardEditors();
    // Restores the standard editors when the test ends, including when an ASSERT leaves it early.
    struct Restore {
        ~Restore() { DesignerRuntime::RegisterStandardEditors(); }
    } restore;
    RegisterComponentEditorClass(QStringLiteral("TestSwitchesEditor"),
                                 [](TrpComponent* c, TrpCustomDesigner* d, QMenu* m) {
                                     return std::make_unique<SwitchesEditor>(c, d, m);
                                 });
    // The test editor now stands for TrpHeader, the class of the band selected below.
    GetComponentEditorRegistry().Register(&TrpHeader::Class(), QStringLiteral("TestSwitchesEditor"));
    TrpBand* band = AddBandWithMemos({QStringLiteral("a")});
    auto form = Open();
    form->SetPage(report.Pages(1));
    Select(*form, {band});
    auto* popup = form->findChild<QMenu*>(QStringLiteral("PagePopup"));
    // The menu is opened twice, so items copied in the first opening must not stay alongside the
    // second copy.
    for (int opening = 0; opening < 2; ++opening)
        emit popup->aboutToShow();
    QStringList captions;
    QAction* stretch = nullptr;
    QAction* shift = nullptr;
    QAction* edit = nullptr;
    for (QAction* item : popup->actions()) {
        if (item->text() == QLatin1String("Stretch"))
            stretch = item;
        if (item->text() == QLatin1String("Shift"))
            shift = item;
        if (item->objectName() == QLatin1String("EditMI1"))
            edit = item;
        captions << item->text();
    }
    // "Stretch" appears once, so the previous opening's items were removed before new ones were
    // added.
    EXPECT_EQ(captions.count(QStringLiteral("Stretch")), 1) << "the items of the previous opening went";
    ASSERT_NE(stretch, nullptr);
    ASSERT_NE(shift, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(stretch->isChecked());
    EXPECT_FALSE(shift->isChecked());
    EXPECT_TRUE(edit->isEnabled());
    // The edit item is enabled and bold, since the editor reports HasEditor.
    EXPECT_TRUE(edit->font().bold());
    popup->popup(QPoint(100, 100));
    QApplication::processEvents();
    SaveScreenshot(*popup, QStringLiteral("designer-context-menu"));
    popup->hide();
    SwitchesEditor::Calls.clear();
    stretch->trigger();
    shift->trigger();
    // Stretch was ticked and runs with false; Shift was unticked and runs with true.
    EXPECT_EQ(SwitchesEditor::Calls, (std::vector<std::pair<int, bool>>{{7, false}, {8, true}}));
    EXPECT_TRUE(form->Modified());
    // The test editor's class is removed from the registry, so later tests do not see it.
    GetComponentEditorRegistry().UnRegister(u"TestSwitchesEditor");
}

// --- find and replace ---

TEST_F(DesignerCommands, ReplaceAllChangesEveryMatchingMemoOnceEach)
{
    AddBandWithMemos({QStringLiteral("alpha beta"), QStringLiteral("gamma"), QStringLiteral("Beta and beta")});
    auto form = Open();
    form->SetPage(report.Pages(1));
    const int undoBefore = form->UndoBuffer()->UndoCount();
    // "mrAll" at the first question replaces every remaining match without asking again.
    Answers({QStringLiteral("mrAll")});
    ui->OnModal = [](QObject& object, const QString&) {
        auto& dialog = dynamic_cast<QDialog&>(object);
        // The modal handler fills the dialog as a user would, then returns OK.
        dialog.findChild<QLineEdit*>(QStringLiteral("TextE"))->setText(QStringLiteral("beta"));
        dialog.findChild<QLineEdit*>(QStringLiteral("ReplaceE"))->setText(QStringLiteral("X"));
        EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("ReplacePanel"))->isVisibleTo(&dialog));
        // The search-from-top box is disabled on a report page.
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("TopCB"))->isEnabled());
        return static_cast<int>(mrOk);
    };
    Trigger(*form, "ReplaceCmd");
    EXPECT_EQ(static_cast<TrpMemoView*>(report.FindObject(u"Memo1"))->Text().trimmed(), QStringLiteral("alpha X"));
    EXPECT_EQ(static_cast<TrpMemoView*>(report.FindObject(u"Memo2"))->Text().trimmed(), QStringLiteral("gamma"));
    // Matching ignores case: "Beta and beta" becomes "X and X".
    EXPECT_EQ(static_cast<TrpMemoView*>(report.FindObject(u"Memo3"))->Text().trimmed(), QStringLiteral("X and X"));
    // Memo1 and Memo3 match, so two undo steps even though Memo3 has two matches; Memo2 stays
    // untouched.
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), undoBefore + 2) << "one change per matching memo";
    const auto questions = PromptTexts(QStringLiteral("MessageDlg"));
    ASSERT_EQ(questions.size(), 1u) << "All asks no more";
    EXPECT_EQ(questions[0], QStringLiteral("Заменить 'beta'?"));
}

TEST_F(DesignerCommands, FindSelectsTheMatchesInTurnAndTellsWhenThereIsNone)
{
    AddBandWithMemos({QStringLiteral("one x"), QStringLiteral("two"), QStringLiteral("X three")});
    auto form = Open();
    form->SetPage(report.Pages(1));
    Answers({});
    ui->OnModal = [](QObject& object, const QString&) {
        auto& dialog = dynamic_cast<QDialog&>(object);
        EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("ReplacePanel"))->isVisibleTo(&dialog));
        dialog.findChild<QLineEdit*>(QStringLiteral("TextE"))->setText(QStringLiteral("x"));
        return static_cast<int>(mrOk);
    };
    Trigger(*form, "FindCmd");
    // Find selects the first memo containing "x", which is Memo1.
    ASSERT_EQ(form->SelectedObjects().size(), 1u);
    EXPECT_EQ(form->SelectedObjects().front(), report.FindObject(u"Memo1"));
    Trigger(*form, "FindNextCmd");
    EXPECT_EQ(form->SelectedObjects().front(), report.FindObject(u"Memo3")) << "case-insensitive by default";
    // A box is expected now: there is no match after Memo3, and "mrOk" closes it.
    Answers({QStringLiteral("mrOk")});
    Trigger(*form, "FindNextCmd");
    EXPECT_EQ(PromptTexts(QStringLiteral("MessageDlg")), std::vector<QString>{QStringLiteral("Текст 'x' не найден")});
    // Finding and selecting changed nothing in the report.
    EXPECT_FALSE(form->Modified());
}

TEST_F(DesignerCommands, ReplaceOnTheScriptPage)
{
    report.SetScriptText({QStringLiteral("begin"), QStringLiteral("  a := 1;"), QStringLiteral("end.")});
    auto form = Open();
    // Tab 0 is the script page; with it shown the form has no current page.
    form->SetTabIndex(0);
    ASSERT_EQ(form->Page(), nullptr);
    Answers({QStringLiteral("mrYes")});
    ui->OnModal = [](QObject& object, const QString&) {
        auto& dialog = dynamic_cast<QDialog&>(object);
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("TopCB"))->isEnabled());
        dialog.findChild<QCheckBox*>(QStringLiteral("TopCB"))->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("TextE"))->setText(QStringLiteral("a :="));
        dialog.findChild<QLineEdit*>(QStringLiteral("ReplaceE"))->setText(QStringLiteral("b :="));
        return static_cast<int>(mrOk);
    };
    Trigger(*form, "ReplaceCmd");
    EXPECT_EQ(form->Code().value(1), QStringLiteral("  b := 1;"));
    EXPECT_TRUE(form->Modified());
}

// Replace All on the script page goes on after each replacement: a replacement that holds the
// search text is not searched again (which never ended), and one shorter than the search text
// skips no match. A match after a letter whose capital is two letters (ß) is replaced where
// it stands, not one place further on.
TEST_F(DesignerCommands, ReplaceAllOnTheScriptPageReplacesEachMatchOnce)
{
    const struct {
        const char* search;
        const char* replacement;
        const char* line;
        const char* replaced;
    } cases[] = {
        {"x", "xx", "  x := x + 1;", "  xx := xx + 1;"},
        {"ab", "", "  abab := ab;", "   := ;"},
        {"Итог", "ИтогИтог", "  Итог := итог;", "  ИтогИтог := ИтогИтог;"},
        {"x", "y", "  s := 'Straße'; x := 1;", "  s := 'Straße'; y := 1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        report.SetScriptText({QStringLiteral("begin"), QString::fromUtf8(c.line), QStringLiteral("end.")});
        auto form = Open();
        form->SetTabIndex(0);
        ASSERT_EQ(form->Page(), nullptr);
        // "mrAll" answers the single question; no further question may follow.
        Answers({QStringLiteral("mrAll")});
        ui->OnModal = [&c](QObject& object, const QString&) {
            auto& dialog = dynamic_cast<QDialog&>(object);
            dialog.findChild<QCheckBox*>(QStringLiteral("TopCB"))->setChecked(true);
            dialog.findChild<QLineEdit*>(QStringLiteral("TextE"))->setText(QString::fromUtf8(c.search));
            dialog.findChild<QLineEdit*>(QStringLiteral("ReplaceE"))->setText(QString::fromUtf8(c.replacement));
            return static_cast<int>(mrOk);
        };
        Trigger(*form, "ReplaceCmd");
        EXPECT_EQ(form->Code(), (QStringList{QStringLiteral("begin"), QString::fromUtf8(c.replaced),
                                             QStringLiteral("end.")}));
        // Exactly one box, since All asks no more.
        EXPECT_EQ(PromptTexts(QStringLiteral("MessageDlg")).size(), 1u) << "All asks no more";
        form->CloseNow();
    }
}

// --- help and view ---

TEST_F(DesignerCommands, HelpContentsFollowsWhatIsShown)
{
    AddBandWithMemos({QStringLiteral("a")});
    auto* dialog = new TrpDialogPage(&report);
    dialog->SetName(QStringLiteral("Dialog1"));
    auto form = Open();
    // Triggers help and returns the text of the last prompt, which is the topic the form asked
    // for; empty if nothing was asked.
    const auto topicAsked = [&] {
        Trigger(*form, "HelpContentsCmd");
        return ui->Prompts.empty() ? QString() : ui->Prompts.back().Text;
    };
    form->SetPage(report.Pages(1));
    const QString designer = topicAsked();
    // Tab 0 shows the script, so the script editor's topic is expected.
    form->SetTabIndex(0);
    const QString script = topicAsked();
    form->SetPage(dialog);
    const QString dialogPage = topicAsked();
    EXPECT_EQ(designer, TrpResources::HelpTopic(u"TrpDesignerForm"));
    EXPECT_EQ(script, TrpResources::HelpTopic(u"TrpSyntaxMemo"));
    EXPECT_EQ(dialogPage, TrpResources::HelpTopic(u"TrpDialogPage"));
    EXPECT_NE(designer, script);
    EXPECT_NE(designer, dialogPage);
}

TEST_F(DesignerCommands, ADockedToolWindowComesBackAtItsWidth)
{
    auto form = Open();
    QAction* inspector = form->Action(QStringLiteral("InspectorTBCmd"));
    TrpDockSite* site = form->DockSite(QStringLiteral("LeftDockSite2"));
    ASSERT_NE(site, nullptr);
    // The dock site is set to 230 wide, and the width it really takes is read back after the
    // events run.
    site->SetSize(230);
    QApplication::processEvents();
    const int width = site->Size();
    ASSERT_GT(width, 0);
    inspector->trigger();
    EXPECT_FALSE(inspector->isChecked());
    // Hiding the inspector keeps the site's width in SavedSize.
    EXPECT_EQ(site->SavedSize(), width);
    site->SetSavedSize(260);
    inspector->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(inspector->isChecked());
    // Showing it again restores the saved width, here 260, within 2 pixels.
    EXPECT_NEAR(site->Size(), 260, 2);
}

// A tool window closed with its close box comes back through the View menu at the width it
// had, whether it was alone in its site or beside another window.
TEST_F(DesignerCommands, AToolWindowClosedByItsCloseBoxComesBackAtItsWidth)
{
    auto form = Open();
    // A larger window, so both docks have room to be over 150 wide.
    form->resize(1200, 800);
    QApplication::processEvents();
    // The data tree is alone in its site; the inspector shares its site with another window.
    for (const auto& [command, dockName, siteName] :
         {std::tuple{"DataTreeTBCmd", "DataTreeDock", "RightDockSite"},
          std::tuple{"InspectorTBCmd", "InspectorDock", "LeftDockSite2"}}) {
        SCOPED_TRACE(command);
        TrpDockSite* site = form->DockSite(QString::fromLatin1(siteName));
        QDockWidget* dock = form->Dock(QString::fromLatin1(dockName));
        ASSERT_NE(site, nullptr);
        ASSERT_NE(dock, nullptr);
        site->SetSize(230);
        QApplication::processEvents();
        const int width = dock->width();
        ASSERT_GT(width, 150);
        // Closing with the close box unchecks the View command; triggering it brings the dock back
        // at its old width.
        dock->close();
        QApplication::processEvents();
        QAction* action = form->Action(QString::fromLatin1(command));
        EXPECT_FALSE(action->isChecked());
        action->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(dock->isVisible());
        EXPECT_NEAR(dock->width(), width, 2);
    }
}

// --- report dialogs, guides, recent files ---

TEST_F(DesignerCommands, ReportDialogsSetModifiedOnlyOnOk)
{
    for (const char* command : {"ReportDataCmd", "VariablesCmd", "ReportStylesCmd"}) {
        // Each dialog runs once cancelled and once accepted, each time with a fresh form.
        for (const int answer : {static_cast<int>(mrCancel), static_cast<int>(mrOk)}) {
            SCOPED_TRACE(std::string(command) + (answer == mrOk ? " OK" : " Cancel"));
            AddBandWithMemos({});
            auto form = Open();
            Answers({});
            QString shown;
            ui->OnModal = [&](QObject& dialog, const QString&) {
                shown = dialog.objectName();
                // The modal handler records which dialog was shown and answers with the round's
                // result.
                return answer;
            };
            Trigger(*form, command);
            EXPECT_FALSE(shown.isEmpty());
            // Only OK marks the report modified.
            EXPECT_EQ(form->Modified(), answer == mrOk);
            form->CloseNow();
        }
    }
}

TEST_F(DesignerCommands, DeleteGuidesClearsThePagesGuides)
{
    AddBandWithMemos({});
    auto* page = static_cast<TrpReportPage*>(report.Pages(1));
    // Guides are kept as lists of strings, two horizontal and one vertical here.
    page->SetHGuides({QStringLiteral("10"), QStringLiteral("20")});
    page->SetVGuides({QStringLiteral("30")});
    auto form = Open();
    form->SetPage(page);
    Trigger(*form, "DeleteGuidesCmd");
    EXPECT_TRUE(page->HGuides().isEmpty());
    EXPECT_TRUE(page->VGuides().isEmpty());
    EXPECT_TRUE(form->Modified());
}

TEST_F(DesignerCommands, ARecentFileItemOpensItsFile)
{
    AddBandWithMemos({QStringLiteral("first")});
    const QString path = folder.filePath(QStringLiteral("recent.zi3"));
    auto form = Open();
    Answers({QStringLiteral("ok ") + path});
    Trigger(*form, "SaveAsCmd");
    // A new report clears Header1, so it can only come back from the file.
    Trigger(*form, "NewReportCmd");
    EXPECT_EQ(report.FindObject(u"Header1"), nullptr);
    QAction* recent = nullptr;
    for (QAction* item : form->findChild<QMenu*>(QStringLiteral("FileMenu"))->actions())
        if (item->property("tag").toInt() == 100 && item->text() == path)
            recent = item;
    ASSERT_NE(recent, nullptr);
    ASSERT_TRUE(recent->isEnabled());
    recent->trigger();
    EXPECT_NE(report.FindObject(u"Header1"), nullptr);
    EXPECT_EQ(report.FileName(), path);
    // Opening through the recent item loads the saved Header1, takes that path as the file name,
    // and leaves the report unmodified.
    EXPECT_FALSE(form->Modified());
}

} // namespace
