/*
 * Tests of the report designer's main window, each opening a fresh window on a report whose
 * settings live in a temporary file of the test's own, so no run sees another's stored layout. The
 * DesignerWindow fixture builds the window in a fixed order: the report learns its designer before
 * Start runs. The tests then drive the window through its public commands, tab switches, selection
 * and status-bar handlers, and check the captions, enabling, scale, units, recent files and
 * settings. Several tests swap a process-wide service or text table and put the old one back
 * before they end, so later tests see the usual setup.
 */
#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpAbout.h"
#include "report/designer/rpDesgn.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpDock.h"
#include "report/designer/rpInsp.h"
#include "report/designer/rpWatchForm.h"

#include "ReportFakes.h"
#include "SaveScreenshot.h"

#include "platform/RegistryStore.h"
#include "report/core/DateValues.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class DesignerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The runtime is started before any window exists, since windows read its formats and
        // texts as they are built.
        DesignerRuntime::init();
        // The C formats fix the decimal point, so coordinates read as "2.00" and not with a
        // locale's comma.
        FormatSettings formats = FormatSettings::C();
        DesignerRuntime::SetFormats(formats);
        // Without a valid temporary folder the settings would have nowhere to go, so the test
        // stops here instead of writing elsewhere.
        ASSERT_TRUE(folder.isValid());
        // Settings in a file of the test's own, not the registry store.
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
    }

    // The preview flag picks the designer kind. The report is told of its designer before Start,
    // so code that Start runs can already reach the window through the report.
    std::unique_ptr<TrpDesignerForm> Open(bool preview = false)
    {
        auto form = std::make_unique<TrpDesignerForm>(&report, preview);
        report.SetDesigner(form.get());
        form->Start();
        return form;
    }

    // The page is built with the report as its parent, so it is added after the pages already
    // there, and the caller keeps only a plain pointer.
    TrpReportPage* AddPage(const QString& name)
    {
        auto* page = new TrpReportPage(&report);
        page->SetName(name);
        page->SetDefaults();
        return page;
    }

    // Each fixture gets its own folder, so settings written by one test never reach the next.
    QTemporaryDir folder;
    // Stands in for message boxes: it records each message shown and answers with whatever Answer
    // holds.
    reporttest::RecordingReportUi ui;
    TrpReport report;
};

// Checks that the window builds its menus, commands, tool bars, docks, dock sites and named panels
// under fixed object names, which the other tests rely on to find them.
TEST_F(DesignerWindow, StructureByObjectNames)
{
    auto form = Open();
    for (const char* name : {"FileMenu", "EditMenu", "ReportMenu", "ViewMenu", "HelpMenu", "PagePopup", "TabPopup",
                             "BandsPopup", "ObjectsPopup", "RotationPopup", "DMPPopup"})
        EXPECT_NE(form->findChild<QMenu*>(QString::fromLatin1(name)), nullptr) << name;
    // Each row pairs a command's object name with the shortcut text it must carry. An empty text
    // means the command has no shortcut at all.
    const struct {
        const char* action;
        const char* shortcut;
    } shortcuts[] = {{"OpenCmd", "Ctrl+O"},   {"SaveCmd", "Ctrl+S"},  {"PreviewCmd", "Ctrl+P"},
                     {"ExitCmd", "Alt+X"},    {"UndoCmd", "Ctrl+Z"},  {"CutCmd", "Ctrl+X"},
                     {"CopyCmd", "Ctrl+C"},   {"PasteCmd", "Ctrl+V"}, {"SelectAllCmd", "Ctrl+A"},
                     {"FindCmd", "Ctrl+F"},   {"ReplaceCmd", "Ctrl+R"}, {"FindNextCmd", "F3"},
                     {"HelpContentsCmd", "F1"}, {"InspectorTBCmd", "F11"}, {"RedoCmd", ""}};
    for (const auto& row : shortcuts) {
        QAction* action = form->Action(QString::fromLatin1(row.action));
        ASSERT_NE(action, nullptr) << row.action;
        EXPECT_EQ(action->shortcut().toString(), QString::fromLatin1(row.shortcut)) << row.action;
    }
    // Tool bars are looked up among the window's children, while docks and dock sites go through
    // the window's own Dock and DockSite lookups.
    for (const char* name : {"StandardTB", "TextTB", "FrameTB", "AlignTB", "ExtraToolsTB", "ObjectsTB1", "CodeTB"})
        EXPECT_NE(form->findChild<QToolBar*>(QString::fromLatin1(name)), nullptr) << name;
    for (const char* name : {"InspectorDock", "DataTreeDock", "ReportTreeDock", "WatchDock"})
        EXPECT_NE(form->Dock(QString::fromLatin1(name)), nullptr) << name;
    for (const char* name : {"LeftDockSite1", "LeftDockSite2", "RightDockSite", "CodeDockSite"})
        EXPECT_NE(form->DockSite(QString::fromLatin1(name)), nullptr) << name;
    for (const char* name : {"StatusBarPanel0", "StatusBarPanel1", "StatusBarPanel2", "TopRuler", "LeftRuler",
                             "ScrollBox", "CodePanel", "BackPanel", "TabPanel", "FTabs"})
        EXPECT_NE(form->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // Commands with their handlers are enabled as the state allows.
    EXPECT_TRUE(form->Action(QStringLiteral("OpenCmd"))->isEnabled());
    // About has a handler and needs no report state, so it is enabled even on an empty report.
    EXPECT_TRUE(form->Action(QStringLiteral("AboutCmd"))->isEnabled());
    // Localised captions.
    EXPECT_EQ(form->findChild<QMenu*>(QStringLiteral("FileMenu"))->title(), QStringLiteral("&Файл"));
    // The menus and commands come up with the designer's built-in Russian texts, not the object
    // names.
    EXPECT_EQ(form->Action(QStringLiteral("ExitCmd"))->text(), QStringLiteral("Выход"));
    // The title joins the program's name with the default file name, since the report has never
    // been saved.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("RedaVedera - Untitled.zi3"));
}

// Checks that tool buttons take their hints from their own texts, not from the captions of the
// commands they run.
TEST_F(DesignerWindow, ButtonsThatRunCommandsShowTheirOwnHints)
{
    auto form = Open();
    form->show();
    QApplication::processEvents();
    // The buttons of the standard tool bar share their commands with the menus, whose captions
    // differ from the hints ("Новый..." in the File menu, "Новый отчет" over the button).
    const struct {
        const char* button;
        const char* hint;
    } hints[] = {{"NewB", "Новый отчет"},        {"OpenB", "Открыть отчет"},
                 {"SaveB", "Сохранить отчет"},   {"PreviewB", "Предварительный просмотр"},
                 {"NewPageB", "Новая страница"}, {"PageSettingsB", "Настройки страницы"},
                 {"CutB", "Вырезать"},           {"UndoB", "Отменить"},
                 {"GroupB", "Сгруппировать"},    {"ShowGridB", "Показывать сетку"}};
    // Buttons are reached through Control by object name; the cast fails for a control that is not
    // a tool button, and the ASSERT stops the row there.
    for (const auto& row : hints) {
        auto* button = qobject_cast<QToolButton*>(form->Control(QString::fromLatin1(row.button)));
        ASSERT_NE(button, nullptr) << row.button;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(row.hint)) << row.button;
    }
    EXPECT_EQ(form->Action(QStringLiteral("NewItemCmd"))->text(), QStringLiteral("Новый..."));
    // A caption set again (a language chosen from the View menu) leaves the hint alone.
    form->Localize();
    EXPECT_EQ(form->Control(QStringLiteral("OpenB"))->toolTip(), QStringLiteral("Открыть отчет"));
}

// An empty report opens on three tabs: code, data and one report page named Page1. The page tab is
// the current one and nothing is marked modified yet.
TEST_F(DesignerWindow, EmptyReportOpensWithCodeDataAndPage1)
{
    auto form = Open();
    // Tab i for i of at least 1 shows the report's page i - 1. Tab 0 is the script, with no page
    // behind it.
    ASSERT_EQ(form->Tabs()->count(), 3);
    EXPECT_EQ(form->Tabs()->tabText(0), QStringLiteral("Код"));
    EXPECT_EQ(form->Tabs()->tabText(1), QStringLiteral("Данные"));
    EXPECT_EQ(form->Tabs()->tabText(2), QStringLiteral("Page1"));
    ASSERT_NE(form->Page(), nullptr);
    EXPECT_EQ(form->Page()->Name(), QStringLiteral("Page1"));
    EXPECT_EQ(form->Tabs()->currentIndex(), 2);
    EXPECT_FALSE(form->Modified());
    SaveScreenshot(*form, QStringLiteral("designer-report-page"));
}

// Restrictions move the tab the window lands on. With the script locked, asking for tab 0 falls
// through to tab 1 (data, page 0). With internal datasets also locked, it goes on to tab 2 (the
// first report page, page 1).
TEST_F(DesignerWindow, ScriptTabRestrictions)
{
    const struct {
        TrpDesignerRestrictions restrictions;
        int expectedTab;
    } cases[] = {{0, 0},
                 {RestrictionBit(drDontEditReportScript), 1},
                 {RestrictionBit(drDontEditReportScript) | RestrictionBit(drDontEditInternalDatasets), 2}};
    for (const auto& row : cases) {
        // Each case gets a report of its own, reusing the fixture's settings file so no row picks
        // up stored settings from elsewhere.
        TrpReport own;
        own.IniFile = report.IniFile;
        // The TrpDesigner built last is the one the window consults, as the later tests on
        // CurrentDesignerComponent show; its restrictions reach the form that way.
        TrpDesigner component;
        component.Restrictions = row.restrictions;
        TrpDesignerForm form(&own, false);
        own.SetDesigner(&form);
        form.Start();
        // Going to tab 1 first makes the move to tab 0 a real change of tab, so the restriction
        // check runs on it.
        form.SetTabIndex(1);
        form.SetTabIndex(0);
        EXPECT_EQ(form.Tabs()->currentIndex(), row.expectedTab == 1 ? 1 : row.expectedTab);
        // On the script tab no page is current. Otherwise the page must match the tab, as page
        // index = tab - 1.
        if (row.expectedTab == 0)
            EXPECT_EQ(form.Page(), nullptr);
        else
            EXPECT_EQ(form.Page(), own.Pages(row.expectedTab - 1));
        form.CloseNow();
    }
}

// Screenshots of the script and data tabs. The data tab always uses pixels, whatever units were
// chosen.
TEST_F(DesignerWindow, ScriptPageScreenshot)
{
    auto form = Open();
    form->SetTabIndex(0);
    EXPECT_EQ(form->Page(), nullptr);
    SaveScreenshot(*form, QStringLiteral("designer-script-page"));
    form->SetTabIndex(1);
    EXPECT_EQ(form->Units(), duPixels);
    SaveScreenshot(*form, QStringLiteral("designer-data-page"));
}

// Dropping the fourth tab (Page2) onto another tab moves the page only when the target is a page
// tab. The code and data tabs at 0 and 1 refuse the drop and leave the report unmodified.
TEST_F(DesignerWindow, TabDropsMovePagesFromTheThirdTabOn)
{
    const struct {
        int target;
        bool moves;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const auto& row : cases) {
        TrpReport own;
        own.IniFile = report.IniFile;
        TrpDesignerForm form(&own, false);
        own.SetDesigner(&form);
        form.Start();
        auto* second = new TrpReportPage(&own);
        second->SetName(QStringLiteral("Page2"));
        // The tabs are rebuilt after Page2 is added, and Modified is cleared so any change seen
        // after TabDrop comes from the drop alone.
        form.ReloadPages(-2);
        form.SetModified(false);
        form.TabDrop(3, row.target);
        if (row.moves) {
            // A drop on tab 2 puts Page2 before Page1: it becomes page 1 and takes tab 2.
            EXPECT_EQ(own.Pages(1), second);
            EXPECT_EQ(form.Tabs()->tabText(2), QStringLiteral("Page2"));
            EXPECT_TRUE(form.Modified());
        } else {
            EXPECT_EQ(own.Pages(2), second);
            EXPECT_FALSE(form.Modified());
        }
        form.CloseNow();
    }
}

// Closing a modified window asks whether to save. Cancel aborts the close and keeps the window and
// its modified flag; No lets the close go ahead without saving.
TEST_F(DesignerWindow, CancelAtTheCloseQuestionKeepsWindowAndModified)
{
    auto form = Open();
    form->show();
    form->SetModified(true);
    ui.Answer = mrCancel;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Modified());
    ASSERT_FALSE(ui.Messages.isEmpty());
    // The message recorded is the caption and the question joined with a colon, naming the default
    // file.
    EXPECT_EQ(ui.Messages.last(), QStringLiteral("Подтверждение: Сохранить изменения в Untitled.zi3?"));
    ui.Answer = mrNo;
    EXPECT_TRUE(form->close());
    // After No, the report itself is left unmodified, so the unsaved changes are dropped, not
    // carried back.
    EXPECT_FALSE(report.Modified());
}

// A preview designer makes a temporary TrpDesigner of its own while it lives, and the one before
// it becomes current again when the window closes.
TEST_F(DesignerWindow, PreviewDesignerRestrictionsAndItsTemporaryComponent)
{
    TrpDesigner old;
    // The older component forbids saving; the temporary one must carry that bit on top of its own
    // fixed set.
    old.Restrictions = RestrictionBit(drDontSaveReport);
    // A QPointer goes null when its object is destroyed, which lets the test see that the
    // temporary component died with the window.
    QPointer<TrpDesigner> temporary;
    {
        auto form = Open(true);
        temporary = form->TemporaryComponent();
        ASSERT_NE(temporary, nullptr);
        EXPECT_EQ(CurrentDesignerComponent(), temporary.data());
        // The preview's fixed restriction bits are joined with the older component's, so a ban
        // from before the preview still holds.
        EXPECT_EQ(temporary->Restrictions, 950u | RestrictionBit(drDontSaveReport));
        // Under those restrictions the preview window disables the band object button.
        EXPECT_FALSE(form->Control(QStringLiteral("ObjectBandB"))->isEnabled());
        form->CloseNow();
    }
    EXPECT_EQ(temporary, nullptr);
    EXPECT_EQ(CurrentDesignerComponent(), &old);
}

// Destroying a component that is not current leaves the current one in place, so the current
// component is not simply cleared on any destruction.
TEST_F(DesignerWindow, DestroyingAnOlderComponentKeepsTheCurrentOne)
{
    auto* first = new TrpDesigner;
    TrpDesigner second;
    delete first;
    EXPECT_EQ(CurrentDesignerComponent(), &second);
}

// Maps key presses to command names by page kind and by whether the key came from the inspector.
// An empty name means the window does not handle the key there.
TEST_F(DesignerWindow, KeyboardMap)
{
    auto form = Open();
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool scriptPage;
        bool fromInspector;
        const char* command;
    } cases[] = {
        {Qt::Key_F11, Qt::NoModifier, false, true, "ToggleInspector"},
        {Qt::Key_F11, Qt::NoModifier, false, false, ""},
        {Qt::Key_Insert, Qt::ShiftModifier, false, false, "PasteCmd"},
        {Qt::Key_Insert, Qt::ControlModifier, false, false, "CopyCmd"},
        {Qt::Key_Delete, Qt::ShiftModifier, false, false, "CutCmd"},
        {Qt::Key_Insert, Qt::ShiftModifier, true, false, ""},
        {Qt::Key_E, Qt::ControlModifier, false, false, "ShowScript"},
        {Qt::Key_F4, Qt::NoModifier, true, false, "RunToCursor"},
        {Qt::Key_F4, Qt::NoModifier, false, false, ""},
        {Qt::Key_F5, Qt::NoModifier, true, false, "Breakpoint"},
        {Qt::Key_F2, Qt::ControlModifier, false, false, "StopScript"},
        {Qt::Key_F7, Qt::ControlModifier, true, false, "Evaluate"},
        {Qt::Key_F9, Qt::NoModifier, false, false, "RunScript"},
        {Qt::Key_F7, Qt::NoModifier, true, false, "StepScript"},
        {Qt::Key_F8, Qt::NoModifier, true, false, "StepScript"},
    };
    for (const auto& row : cases) {
        // Tab 0 is the script and tab 2 the first report page, so each row runs on the page kind
        // it names.
        form->SetTabIndex(row.scriptPage ? 0 : 2);
        EXPECT_EQ(form->KeyCommand(row.key, row.modifiers, row.fromInspector), QString::fromLatin1(row.command))
            << row.key << " " << row.command;
    }
    form->SetTabIndex(2);
    // A real Ctrl+E event goes through FormKeyDown. The window reports it handled and switches to
    // the script tab, so no page is current.
    QKeyEvent ctrlE(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(form->FormKeyDown(&ctrlE));
    EXPECT_EQ(form->Page(), nullptr);
}

// Units are kept per page kind: the data and dialog tabs use pixels, while report pages return to
// the chosen units. Each page keeps its own scroll position across tab changes.
TEST_F(DesignerWindow, UnitsPerPageKindAndPagePositions)
{
    AddPage(QStringLiteral("Page1"));
    // The dialog page is added after the second report page, so its tab comes fourth, at index 3.
    auto* dialog = new TrpDialogPage(&report);
    dialog->SetName(QStringLiteral("Dialog1"));
    auto form = Open();
    form->resize(800, 600);
    form->show();
    // Units and OldUnits are both set, so the inches survive the trip through pixel pages and come
    // back on report pages.
    form->SetUnits(duInches);
    form->SetOldUnits(duInches);
    form->SetTabIndex(1);
    EXPECT_EQ(form->Units(), duPixels);
    const int dialogTab = 3;
    ASSERT_EQ(form->Tabs()->tabText(dialogTab), QStringLiteral("Dialog1"));
    form->SetTabIndex(2);
    EXPECT_EQ(form->Units(), duInches);
    // The report page is scrolled 40 pixels down before leaving it, to check that the position is
    // kept.
    form->ScrollBox()->verticalScrollBar()->setValue(40);
    form->SetTabIndex(dialogTab);
    EXPECT_EQ(form->Units(), duPixels);
    EXPECT_EQ(form->Page(), dialog);
    // Without a window service the designer's own panel hosts the workspace.
    EXPECT_TRUE(form->DialogHost()->isAncestorOf(form->Workspace()));
    SaveScreenshot(*form, QStringLiteral("designer-dialog-page"));
    // The report page on tab 2 stored its position as "x:y", here 0 across and 40 down.
    EXPECT_EQ(form->PagePositions()[2], QStringLiteral("0:40"));
    form->SetTabIndex(2);
    EXPECT_EQ(form->Units(), duInches);
    // Coming back to the report page restores both its units and the scroll of 40.
    EXPECT_EQ(form->ScrollBox()->verticalScrollBar()->value(), 40);
}

// A dialog window with a widget of its own, as the program's dialog pages have.
class WidgetDialogWindow : public reporttest::FakeDialogWindow {
public:
    // Hands the widget to the designer as the dialog's window, so the workspace can be placed
    // inside it.
    QObject* NativeWindow() const override { return widget.get(); }
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
};

// With a dialog window service in place, the workspace moves into the dialog's own window.
// Resizing that window updates the page and marks the report modified, but only while the designer
// holds it.
TEST_F(DesignerWindow, DialogPageHostsTheWorkspaceInItsWindow)
{
    // The process-wide factory is saved so it can be put back at the end, keeping later tests on
    // the default.
    auto previous = MutableModelServices().CreateDialogWindow;
    WidgetDialogWindow* window = nullptr;
    // The test factory keeps a plain pointer to the window it makes, so the test can drive its
    // handlers and bounds directly.
    MutableModelServices().CreateDialogWindow = [&](TrpDialogPage&) {
        auto made = std::make_unique<WidgetDialogWindow>();
        window = made.get();
        return std::unique_ptr<ITrpDialogWindow>(std::move(made));
    };
    AddPage(QStringLiteral("Page1"));
    auto* dialog = new TrpDialogPage(&report);
    dialog->SetName(QStringLiteral("Dialog1"));
    // The window already exists once the dialog page is built, before any designer is opened.
    ASSERT_NE(window, nullptr);
    {
        auto form = Open();
        form->SetTabIndex(3);
        ASSERT_EQ(form->Page(), dialog);
        EXPECT_TRUE(window->widget->isAncestorOf(form->Workspace()));
        ASSERT_TRUE(window->Handlers.BoundsChanged);
        form->SetModified(false);
        // The new bounds are set first and the handler then raised, as a real window would on
        // resize; the page takes 40 as Left and 320 as Width.
        window->BoundsRect = QRect(40, 50, 320, 240);
        window->Handlers.BoundsChanged();
        EXPECT_EQ(dialog->Left(), 40);
        EXPECT_EQ(dialog->Width(), 320);
        EXPECT_TRUE(form->Modified());
        // Leaving the page gives the window back to the page, which connects its own handlers.
        form->SetTabIndex(2);
        EXPECT_FALSE(window->widget->isAncestorOf(form->Workspace()));
        EXPECT_TRUE(window->Handlers.Show);
        form->SetModified(false);
        // The page's handler may be empty; if there is one, it must not mark the designer
        // modified.
        if (window->Handlers.BoundsChanged)
            window->Handlers.BoundsChanged();
        EXPECT_FALSE(form->Modified());
        form->CloseNow();
    }
    // The old factory goes back after the window is gone, so the window does not outlive the swap.
    MutableModelServices().CreateDialogWindow = previous;
}

// Checks which commands are allowed and which format buttons are enabled, for each page and for
// each selection.
TEST_F(DesignerWindow, EnablingTable)
{
    AddPage(QStringLiteral("Page1"));
    AddPage(QStringLiteral("Page2"));
    auto form = Open();
    // Pages(1) is the first report page, and the objects built on it need ReloadPages(1) before
    // the window shows them.
    auto* page = static_cast<TrpReportPage*>(report.Pages(1));
    auto* band = new TrpMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    auto* memo = new TrpMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    auto* line = new TrpLineView(band);
    line->SetName(QStringLiteral("Line1"));
    form->ReloadPages(1);
    // enabled reads a control's enabled state, while allowed reads the commands' "allowed"
    // property, which the window sets on each of them.
    const auto enabled = [&](const char* name) { return form->Control(QString::fromLatin1(name))->isEnabled(); };

    const auto allowed = [&](const char* name) {
        return form->Action(QString::fromLatin1(name))->property("allowed").toBool();
    };
    // Three pages (data, two report pages) and a report page shown.
    EXPECT_TRUE(allowed("DeletePageCmd"));
    form->SetTabIndex(1);
    EXPECT_FALSE(allowed("DeletePageCmd"));
    form->SetTabIndex(2);
    // One snapshot (the opening) is nothing to undo; a change makes two.
    EXPECT_FALSE(allowed("UndoCmd"));
    form->SetModified(true);
    EXPECT_TRUE(allowed("UndoCmd"));
    EXPECT_TRUE(allowed("SaveCmd"));
    form->ReloadPages(1);
    auto& selection = form->SelectedObjects();
    selection.clear();
    selection.emplace_back(line);
    // UpdateControls must run after each change to the selection; the list is edited directly and
    // the buttons do not follow on their own.
    form->UpdateControls();
    // A line alone has no text, so the text alignment buttons are off.
    EXPECT_FALSE(enabled("TextAlignLeftB"));
    // Once a memo joins the line, the alignment buttons come on, so a mixed selection is enough to
    // enable them.
    selection.emplace_back(memo);
    form->UpdateControls();
    for (const char* name : {"TextAlignLeftB", "TextAlignCenterB", "TextAlignRightB", "TextAlignBlockB",
                             "TextAlignTopB", "TextAlignMiddleB", "TextAlignBottomB"})
        EXPECT_TRUE(enabled(name)) << name;
    selection.clear();
    selection.emplace_back(memo);
    form->UpdateControls();
    EXPECT_TRUE(enabled("FrameTopB"));
    EXPECT_TRUE(enabled("FillColorB"));
    selection.clear();
    selection.emplace_back(line);
    form->UpdateControls();
    // Frame side buttons follow the memo and not the line, while frame colour stays on for the
    // line.
    EXPECT_FALSE(enabled("FrameTopB"));
    EXPECT_TRUE(enabled("FrameColorB"));
}

// Delete Page is not allowed while the report has only one report page; adding a second and
// reloading allows it.
TEST_F(DesignerWindow, DeletePageNeedsASecondReportPage)
{
    auto form = Open();
    EXPECT_FALSE(form->Action(QStringLiteral("DeletePageCmd"))->property("allowed").toBool());
    AddPage(QStringLiteral("Page2"));
    form->ReloadPages(1);
    EXPECT_TRUE(form->Action(QStringLiteral("DeletePageCmd"))->property("allowed").toBool());
}

// The status panel names the selected object, followed by its dataset and field when bound, or
// else its text cut to 128 characters.
TEST_F(DesignerWindow, StatusPanelShowsTheSelectedObject)
{
    TrpUserDataSet orders;
    orders.SetUserName(QStringLiteral("Orders"));
    // The dataset belongs to the test and is cleared from the report at the end, so the report
    // keeps no pointer to it once the test's stack is gone.
    report.DataSets().Add(&orders);
    auto form = Open();
    auto* page = static_cast<TrpReportPage*>(report.Pages(1));
    auto* band = new TrpMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    auto* bound = new TrpMemoView(band);
    bound->SetName(QStringLiteral("Memo1"));
    bound->SetDataSet(&orders);
    bound->DataField = QStringLiteral("Name");
    auto* plain = new TrpMemoView(band);
    plain->SetName(QStringLiteral("Memo2"));
    // 200 characters go in; the status shows only the first 128 of them after the object's name.
    plain->Memo().SetText(QString(200, u'x'));
    form->ReloadPages(1);
    auto& selection = form->SelectedObjects();
    selection.clear();
    selection.emplace_back(bound);
    form->UpdateControls();
    // A bound memo shows as name, dataset user name and the quoted field.
    EXPECT_EQ(form->StatusText(2), QStringLiteral("Memo1: Orders.\"Name\""));
    selection.clear();
    selection.emplace_back(plain);
    form->UpdateControls();
    EXPECT_EQ(form->StatusText(2), QStringLiteral("Memo2: ") + QString(128, u'x'));
    // Removes the stack dataset from the report before both are destroyed.
    report.DataSets().Clear();
}

// SetScale clamps 25 down to 20 and turns 0 into 1. The wheel moves the scale in steps of 0.05 but
// not below 0.3: 0.35 goes to 0.3 and stays there, and two steps up make 0.4.
TEST_F(DesignerWindow, ScaleLimitsAndTheWheel)
{
    auto form = Open();
    form->SetScale(25);
    EXPECT_EQ(form->Scale(), 20);
    form->SetScale(0);
    EXPECT_EQ(form->Scale(), 1);
    form->SetScale(0.35);
    form->ScaleByWheel(-1);
    EXPECT_DOUBLE_EQ(form->Scale(), 0.3);
    form->ScaleByWheel(-1);
    EXPECT_DOUBLE_EQ(form->Scale(), 0.3);
    form->ScaleByWheel(2);
    EXPECT_NEAR(form->Scale(), 0.4, 1e-9);
    auto* box = static_cast<QComboBox*>(form->Control(QStringLiteral("ScaleCB")));
    // The scale box follows the wheel, showing 0.4 as "40%".
    EXPECT_EQ(box->currentText(), QStringLiteral("40%"));
}

// Checks the scale box's fit choices: item 6 fits the page width and item 7 the whole page, and
// typed text is taken as a percentage.
TEST_F(DesignerWindow, PageWidthAndWholePageScales)
{
    auto form = Open();
    form->setWindowState(Qt::WindowNoState);
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
    auto* box = static_cast<QComboBox*>(form->Control(QStringLiteral("ScaleCB")));
    const QWidget* view = form->ScrollBox()->viewport();
    auto* page = static_cast<TrpReportPage*>(form->Page());
    // Paper sizes are in millimetres; at 96 pixels to 25.4 mm, a 210 mm page is about 793.7 pixels
    // wide.
    const double pageWidth = page->PaperWidth() * 96 / 25.4;
    const double pageHeight = page->PaperHeight() * 96 / 25.4;
    box->setCurrentIndex(6);
    form->ScaleCBClick();
    // Page width leaves a 40 pixel margin and rounds to whole percent. For a 960 pixel viewport
    // and a 793.7 pixel page: 920 / 793.7 = 1.159, which gives 116, so the scale is 1.16.
    EXPECT_DOUBLE_EQ(form->Scale(), std::nearbyint((view->width() - 40) / pageWidth * 100) / 100);
    box->setCurrentIndex(7);
    form->ScaleCBClick();
    // The whole-page fit leaves 20 pixels and uses the page size rounded to whole pixels, taking
    // the smaller of the width and height percentages.
    const double byWidth = std::nearbyint((view->width() - 20) / std::nearbyint(pageWidth) * 100);
    const double byHeight = std::nearbyint((view->height() - 20) / std::nearbyint(pageHeight) * 100);
    EXPECT_DOUBLE_EQ(form->Scale(), std::min(byWidth, byHeight) / 100);
    // A comma decimal and a space before the percent sign are accepted: "75,5 %" gives 0.755.
    box->setEditText(QStringLiteral("75,5 %"));
    form->ScaleCBClick();
    EXPECT_DOUBLE_EQ(form->Scale(), 0.755);
}

// Only eight recent files are kept. The ninth drops the oldest, so the list starts at r2 while the
// menu shows the newest, r9, first.
TEST_F(DesignerWindow, TheNinthRecentFilePushesTheOldestOut)
{
    auto form = Open();
    for (int i = 1; i <= 9; ++i)
        form->UpdateRecentFiles(QStringLiteral("/reports/r%1.zi3").arg(i));
    ASSERT_EQ(form->RecentFiles().size(), 8);
    EXPECT_EQ(form->RecentFiles().first(), QStringLiteral("/reports/r2.zi3"));
    QStringList items;
    for (QAction* item : form->findChild<QMenu*>(QStringLiteral("FileMenu"))->actions()) {
        // Recent file items in the File menu carry a tag property of 100, which tells them apart
        // from the menu's other commands.
        if (item->property("tag").toInt() == 100)
            items << item->text();
    }
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items.first(), QStringLiteral("/reports/r9.zi3"));
}

// A click in status panel 0 followed by a double-click moves to the next units, and OldUnits
// follows. From the start the cycle runs inches, pixels, centimetres; a click in panel 1 before
// the double-click changes nothing.
TEST_F(DesignerWindow, UnitsCycleByAClickInPanel0AndADoubleClick)
{
    auto form = Open();
    const TrpDesignerUnits expected[] = {duInches, duPixels, duCM};
    for (TrpDesignerUnits units : expected) {
        form->StatusBarMouseDown(0);
        form->StatusBarDblClick();
        EXPECT_EQ(form->Units(), units);
        EXPECT_EQ(form->OldUnits(), units);
    }
    EXPECT_EQ(form->StatusText(0), QStringLiteral("Сантиметры"));
    form->StatusBarMouseDown(1);
    form->StatusBarDblClick();
    EXPECT_EQ(form->Units(), duCM);
}

TEST_F(DesignerWindow, CharacterCoordinatesAreWholeNumbers)
{
    // No object is selected, so the notified rectangle is taken as an object other than the page,
    // and both position and size are shown.
    auto form = Open();
    // An object other than the page is under work: position and size are shown.
    form->SelectedObjects().clear();
    form->SetUnits(duChars);
    // In character units the test expects whole numbers shown with two decimals.
    form->NotifyPosition(QRectF(20, 40, 50, 30));
    EXPECT_EQ(form->Coord(1), QStringLiteral("2.00; 2.00"));
    EXPECT_EQ(form->Coord(2), QStringLiteral("5.00; 2.00"));
    form->SetUnits(duCM);
    // At 96 pixels to the inch, 37.7953 pixels make 1 cm, 75.5906 make 2 cm and 18.89765 make 0.5
    // cm, which gives the texts checked below.
    form->NotifyPosition(QRectF(37.7953, 0, 75.5906, 18.89765));
    EXPECT_EQ(form->Coord(1), QStringLiteral("1.00; 0.00"));
    EXPECT_EQ(form->Coord(2), QStringLiteral("2.00; 0.50"));
}

// With no stored settings the window opens maximised, with each dock on its default site, the
// align and extra tool bars hidden, and edit-after-insert on.
TEST_F(DesignerWindow, FirstRunLayout)
{
    auto form = Open();
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(form->isMaximized() || form->windowState().testFlag(Qt::WindowMaximized));
    // Names the site a dock sits on, or an empty name when it is on none.
    const auto dockedIn = [&](const char* dock) {
        TrpDockSite* site = HostDockSite(*form->Dock(QString::fromLatin1(dock)), *form);
        return site != nullptr ? site->objectName() : QString();
    };
    EXPECT_EQ(dockedIn("InspectorDock"), QStringLiteral("LeftDockSite2"));
    EXPECT_EQ(dockedIn("ReportTreeDock"), QStringLiteral("LeftDockSite2"));
    EXPECT_EQ(dockedIn("DataTreeDock"), QStringLiteral("RightDockSite"));
    EXPECT_EQ(dockedIn("WatchDock"), QStringLiteral("CodeDockSite"));
    EXPECT_TRUE(form->ToolBar(QStringLiteral("AlignTB"))->isHidden());
    EXPECT_TRUE(form->ToolBar(QStringLiteral("ExtraToolsTB"))->isHidden());
    EXPECT_FALSE(form->ToolBar(QStringLiteral("StandardTB"))->isHidden());
    EXPECT_TRUE(form->EditAfterInsert());
    SaveScreenshot(*form, QStringLiteral("designer-first-run"));
}

// Settings written when the first window closes are read back by the next one from the same file.
TEST_F(DesignerWindow, SettingsRoundTrip)
{
    // A comma in the path checks that stored recent files are not split on commas.
    const QString recent = QStringLiteral("/reports/with, comma.zi3");
    {
        auto form = Open();
        form->SetScale(1.5);
        form->SetGridSize1(0.25);
        form->SetUnits(duInches);
        form->SetOldUnits(duInches);
        form->MemoFontName = QStringLiteral("Times New Roman");
        form->MemoFontSize = 14;
        form->SetToolsColor(0x00FF00);
        form->UpdateRecentFiles(recent);
        // Watches are given as CRLF-separated lines; the trailing line end adds no empty watch, so
        // two come back.
        form->WatchList()->SetWatchesText(QStringLiteral("1 + 1\r\nReport.Name\r\n"));
        form->ToolBar(QStringLiteral("AlignTB"))->show();
        form->CloseNow();
    }
    auto form = Open();
    EXPECT_DOUBLE_EQ(form->Scale(), 1.5);
    EXPECT_DOUBLE_EQ(form->GridSize1(), 0.25);
    EXPECT_EQ(form->OldUnits(), duInches);
    EXPECT_EQ(form->MemoFontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(form->MemoFontSize, 14);
    EXPECT_EQ(form->ToolsColor(), 0x00FF00);
    EXPECT_EQ(form->RecentFiles(), QStringList{recent});
    ASSERT_EQ(form->WatchList()->Watches().size(), 2);
    EXPECT_EQ(form->WatchList()->Watches()[1].expression, QStringLiteral("Report.Name"));
    EXPECT_FALSE(form->ToolBar(QStringLiteral("AlignTB"))->isHidden());
    // Taken from the first run's defaults and stored since.
    EXPECT_TRUE(form->EditAfterInsert());
}

// Watches holding backslashes come back unchanged after a save and a reload. A list stored with
// literal "\n" separators is still split into its watches.
TEST_F(DesignerWindow, WatchesWithBackslashesComeBackAsWritten)
{
    // Escapes of the brace languages' strings and Windows paths keep their backslashes; the
    // watches stored by earlier versions (line ends written as "\n") still read.
    const QStringList watches = {QStringLiteral("\"a\\nb\" + s"), QStringLiteral("'C:\\new\\table.db'"),
                                 QStringLiteral("s + '\\\\'"), QStringLiteral("Pos('\\', s)"), QStringLiteral("\\n")};
    {
        auto form = Open();
        for (const QString& watch : watches)
            form->WatchList()->AddWatch(watch);
        form->CloseNow();
    }
    {
        auto form = Open();
        QStringList read;
        for (const TrpWatch& watch : form->WatchList()->Watches())
            read << watch.expression;
        EXPECT_EQ(read, watches);
        form->CloseNow();
    }
    {
        // The store is in its own block, so it goes out of scope before the window opens and reads
        // the file.
        auto store = CreateMemIniFile(report.IniFile);
        store->WriteString(QStringLiteral("Form4.TrpDesignerForm"), QStringLiteral("WatchList"),
                           QStringLiteral("1 + 1\\nReport.Name\\n"));
    }
    auto form = Open();
    ASSERT_EQ(form->WatchList()->Watches().size(), 2);
    EXPECT_EQ(form->WatchList()->Watches()[0].expression, QStringLiteral("1 + 1"));
    EXPECT_EQ(form->WatchList()->Watches()[1].expression, QStringLiteral("Report.Name"));
}

// Damaged stored values give way to defaults: a grid of 0 reads as 0.1, while the valid scale of 2
// is kept. A stored workspace colour of 0 makes the next window open with default settings.
TEST_F(DesignerWindow, DamagedSettingsFallBackToTheDefaults)
{
    {
        auto store = CreateMemIniFile(report.IniFile);
        store->WriteFloat(QStringLiteral("Form4.TrpDesignerForm"), QStringLiteral("Scale"), 2);
        store->WriteFloat(QStringLiteral("Form4.TrpDesignerForm"), QStringLiteral("Grid1"), 0);
        store->WriteInteger(QStringLiteral("Form4.TrpDesignerForm"), QStringLiteral("WorkspaceColor"), clWhite);
    }
    {
        auto form = Open();
        // The stored grid of 0 is rejected and the default 0.1 used; the scale of 2 from the same
        // section is taken as it is.
        EXPECT_DOUBLE_EQ(form->GridSize1(), 0.1);
        EXPECT_DOUBLE_EQ(form->Scale(), 2);
        form->SetWorkspaceColor(0);
        // A colour of 0 counts as damaged: nothing is stored.
        form->SetScale(3);
        form->CloseNow();
    }
    {
        auto store = CreateMemIniFile(report.IniFile);
        // Writing 0 as the workspace colour marks the section damaged, so the next window shows
        // scale 1 and the first-run default for edit-after-insert.
        store->WriteInteger(QStringLiteral("Form4.TrpDesignerForm"), QStringLiteral("WorkspaceColor"), 0);
    }
    auto form = Open();
    EXPECT_DOUBLE_EQ(form->Scale(), 1);
    EXPECT_TRUE(form->EditAfterInsert());
}

// Language files found by ScanLanguages fill the Language menu, and choosing one rewrites the
// captions. The choice is stored in the registry only when the program's Resources key already
// exists.
TEST_F(DesignerWindow, LanguageFilesRewriteTheCaptions)
{
    QTemporaryDir languages;
    // Writes a language file that gives text 2428 (Exit) and text 2378 (the File menu title).
    const auto write = [&](const QString& name, const QString& exitText) {
        QFile file(languages.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("<?xml version=\"1.1\" encoding=\"utf-8\"?><Resources CodePage=\"1252\">"
                                   "<StrRes Name=\"2428\" Text=\"") +
                    exitText + QStringLiteral("\"/><StrRes Name=\"2378\" Text=\"&amp;File\"/></Resources>"))
                       .toUtf8());
    };
    write(QStringLiteral("english.zrc"), QStringLiteral("Exit"));
    {
        // A third language naming every numbered text "T" and its number.
        QString entries;
        // Each number from 2300 to 2478 gets "T" followed by its number, so every caption shows
        // which text number it uses.
        for (int number = 2300; number <= 2478; ++number)
            entries += QStringLiteral("<StrRes Name=\"%1\" Text=\"T%1\"/>").arg(number);
        QFile file(languages.filePath(QStringLiteral("test.zrc")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("<?xml version=\"1.1\" encoding=\"utf-8\"?><Resources CodePage=\"1252\">") +
                    entries + QStringLiteral("</Resources>"))
                       .toUtf8());
    }
    write(QStringLiteral("german.zrc"), QStringLiteral("Beenden"));
    TrpResources& resources = GetResourcesInstance();
    resources.ScanLanguages(languages.path());
    auto form = Open();
    auto* menu = form->findChild<QMenu*>(QStringLiteral("LanguageMI"));
    ASSERT_NE(menu, nullptr);
    // The three files appear as three menu items, with English first. The test file, being third,
    // is item 2.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("English"));
    form->LangSelectClick(menu->actions()[2]);
    const char* const commands[] = {"UndoCmd", "RedoCmd", "CutCmd", "CopyCmd", "PasteCmd", "GroupCmd", "UngroupCmd",
                                    "DeleteCmd", "DeletePageCmd", "SelectAllCmd", "EditCmd", "BringToFrontCmd",
                                    "SendToBackCmd", "NewItemCmd", "NewReportCmd", "NewPageCmd", "NewDialogCmd",
                                    "OpenCmd", "SaveCmd", "SaveAsCmd", "VariablesCmd", "PageSettingsCmd",
                                    "PreviewCmd", "ExitCmd"};
    // The 24 commands take texts 2405 to 2428 in this order, so ExitCmd, the 24th, shows T2428:
    // the same number the other files give as "Exit" or "Beenden".
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(form->Action(QString::fromLatin1(commands[i]))->text(), QStringLiteral("T%1").arg(2405 + i));
    EXPECT_EQ(form->findChild<QMenu*>(QStringLiteral("EditMenu"))->title(), QStringLiteral("T2379"));
    EXPECT_EQ(form->ToolBar(QStringLiteral("TextTB"))->windowTitle(), QStringLiteral("T2320"));
    EXPECT_EQ(form->Control(QStringLiteral("BoldB"))->toolTip(), QStringLiteral("T2324"));
    EXPECT_EQ(static_cast<QLabel*>(form->Control(QStringLiteral("LangL")))->text(), QStringLiteral("T2306"));
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("AddChildMI"))->text(), QStringLiteral("T2478"));
    EXPECT_EQ(menu->title(), QStringLiteral("T2475"));
    // Without the Resources key the choice is not remembered.
    form->LangSelectClick(menu->actions()[1]);
    EXPECT_EQ(form->Action(QStringLiteral("ExitCmd"))->text(), QStringLiteral("Beenden"));
    EXPECT_EQ(form->findChild<QMenu*>(QStringLiteral("FileMenu"))->title(), QStringLiteral("&File"));
    platform::RegistryStore registry = platform::RegistryStore::CurrentUser();
    EXPECT_FALSE(registry.KeyExists("\\Software\\Zuvo Dideziz\\Resources"));
    // Once the key exists, choosing English stores "English" under Language.
    registry.WriteString("\\Software\\Zuvo Dideziz\\Resources", "Other", "1");
    form->LangSelectClick(menu->actions()[0]);
    EXPECT_EQ(form->Action(QStringLiteral("ExitCmd"))->text(), QStringLiteral("Exit"));
    EXPECT_EQ(platform::RegistryStore::CurrentUser().ReadString("\\Software\\Zuvo Dideziz\\Resources", "Language", ""),
              "English");
    // The designer's own texts again for the other tests.
    resources.ScanLanguages(QString());
    DesignerRuntime::shutdown();
    QFile block(QStringLiteral(":/report/designer/rpDsgnRes.xml"));
    ASSERT_TRUE(block.open(QIODevice::ReadOnly));
    resources.AddXML(block.readAll());
}

// A dock site collapses to size 0 while keeping its open size, and opens back to it. It accepts
// docks by the window that owns them.
TEST_F(DesignerWindow, DockSitesCollapseAndAcceptByOwnerName)
{
    auto form = Open();
    form->resize(1000, 700);
    form->setWindowState(Qt::WindowNoState);
    form->show();
    QApplication::processEvents();
    TrpDockSite* site = form->DockSite(QStringLiteral("LeftDockSite2"));
    // The size is set and events run, so the site has laid itself out before the open size is
    // read.
    site->SetSize(160);
    QApplication::processEvents();
    const int open = site->Size();
    EXPECT_GT(open, 0);
    site->ToggleCollapsed();
    EXPECT_EQ(site->Size(), 0);
    EXPECT_EQ(site->SavedSize(), open);
    site->ToggleCollapsed();
    QApplication::processEvents();
    EXPECT_EQ(site->Size(), open);

    QMainWindow other;
    other.setObjectName(QStringLiteral("OtherWindow"));
    other.setProperty("designerWindow", true);
    auto* stranger = new QDockWidget(&other);
    // A dock of another window is refused by this window's site, even though that window is also
    // marked as a designer window.
    EXPECT_FALSE(site->AcceptsDock(*stranger));
    // A site whose owner is the other window accepts that window's dock.
    TrpDockSite free(&other, QStringLiteral("FreeSite"), &other, Qt::LeftDockWidgetArea);
    EXPECT_TRUE(free.AcceptsDock(*stranger));
    EXPECT_TRUE(site->AcceptsDock(*form->Dock(QStringLiteral("DataTreeDock"))));
}

// Restoring from a settings file with no sections leaves things as they are: the hidden tool bar
// is shown again in the top area, and the dock site's saved size is 100.
TEST_F(DesignerWindow, MissingPlacementSectionsKeepWhatIsThere)
{
    auto form = Open();
    auto store = CreateTextIniFile(QString());
    QToolBar* bar = form->ToolBar(QStringLiteral("FrameTB"));
    bar->hide();
    RestoreToolbarPlacement(*store, *bar, *form);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(form->toolBarArea(bar), Qt::TopToolBarArea);
    TrpDockSite* site = form->DockSite(QStringLiteral("LeftDockSite1"));
    RestoreDockSitePlacement(*store, *site);
    EXPECT_EQ(site->SavedSize(), 100);
}

TEST_F(DesignerWindow, AboutBoxClosesWithEscAndOkAndShowsTheClockYear)
{
    // The clock is fixed so the year in the about box is known ahead of time.
    reporttest::FixedReportClock clock(QDateToDateValue(QDate(2031, 5, 4)));
    // The box is closed once by Escape (rejected) and once by its button (accepted); a new box is
    // built for each.
    for (bool escape : {true, false}) {
        TrpAboutForm about;
        about.show();
        // Frameless, it stands in the middle of the screen's free area, not where a manager puts it.
        const QRect area = about.screen()->availableGeometry();
        // The box is frameless, so its frame centre is compared with the centre of the screen's
        // free area, allowing two pixels.
        EXPECT_LE((about.frameGeometry().center() - area.center()).manhattanLength(), 2) << about.frameGeometry().x();
        EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("Label3"))->text().contains(QStringLiteral("2031")));
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("RedaVedera"));
        EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("Label5"))->isHidden());
        if (escape)
            QTest::keyClick(&about, Qt::Key_Escape);
        else
            QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), escape ? QDialog::Rejected : QDialog::Accepted);
        if (!escape)
            SaveScreenshot(about, QStringLiteral("designer-about"));
    }
}

// The built-in texts hold no vendor address, so no invitation stands without one; a language
// file that gives an address brings its invitation and link.
TEST_F(DesignerWindow, AboutBoxShowsAnInvitationOnlyWithItsAddress)
{
    // Each of these text numbers has a text of its own, not just its number.
    TrpResources& texts = GetResourcesInstance();
    for (int id : {2602, 2603, 2604, 2605, 2606, 2607})
        EXPECT_NE(texts.GetResourceTextById(id), QString::number(id)) << id;
    {
        TrpAboutForm about;
        about.show();
        for (const char* name : {"Label4", "Label5", "Label6", "Label7", "Label8", "Label9"})
            EXPECT_TRUE(about.findChild<QLabel*>(QLatin1String(name))->isHidden()) << name;
    }
    const QString saved = texts.GetResourceTextById(2605);
    // Giving text 2605 an address shows Label6, with text 2604, and Label7, while Label4 stays
    // hidden.
    texts.Add(QStringLiteral("2605"), QStringLiteral("sales@example.org"));
    {
        TrpAboutForm about;
        about.show();
        EXPECT_FALSE(about.findChild<QLabel*>(QStringLiteral("Label6"))->isHidden());
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Label6"))->text(), texts.GetResourceTextById(2604));
        EXPECT_FALSE(about.findChild<QLabel*>(QStringLiteral("Label7"))->isHidden());
        EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("Label4"))->isHidden());
    }
    // Puts the saved text back so later about boxes have no address again.
    texts.Add(QStringLiteral("2605"), saved);
}

// Reports reach the window through the model's designer factory, and asking for a preview designer
// gives a window flagged as one.
TEST_F(DesignerWindow, ReportsOpenTheWindowThroughTheFactory)
{
    ASSERT_TRUE(ModelServices().CreateDesigner);
    std::unique_ptr<TrpCustomDesigner> designer = ModelServices().CreateDesigner(report, true);
    auto* form = dynamic_cast<TrpDesignerForm*>(designer.get());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsPreviewDesigner());
    // The preview's road shows it modally without starting it first: showing starts it.
    form->ShowModal();
    EXPECT_TRUE(form->Started());
}

// In a preview designer, Yes to the close question keeps the changes on the report and No drops
// them. In both cases the window closes.
TEST_F(DesignerWindow, PreviewDesignerYesKeepsNoDropsTheChanges)
{
    for (int answer : {mrYes, mrNo}) {
        TrpReport own;
        own.IniFile = report.IniFile;
        auto* page = new TrpReportPage(&own);
        page->SetName(QStringLiteral("Page1"));
        TrpDesignerForm form(&own, true);
        own.SetDesigner(&form);
        form.Start();
        form.show();
        form.SetModified(true);
        ui.Answer = answer;
        EXPECT_TRUE(form.close());
        EXPECT_EQ(own.Modified(), answer == mrYes);
    }
}

} // namespace
