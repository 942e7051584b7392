// The main window on Qt's offscreen platform: first start, settings, lights, console,
// commands and the 100 ms process pass.
#include "app/MainFrame.h"

#include "AppTestSupport.h"
#include "FakePrompts.h"
#include "LambdaAlgorithm.h"
#include "UiScope.h"
#include "app/About.h"
#include "app/DaxFrame.h"
#include "app/DaxReadAllFrame.h"
#include "app/DaxWriteAllFrame.h"
#include "app/OptionsFrame.h"
#include "app/DaxPageTable.h"
#include "DataFile.h"
#include "DemoState.h"
#include "app/DeviceReportFeature.h"
#include "app/DeviceReportState.h"
#include "devreport/ui/DaxReportSetupFrame.h"
#include "app/ReportFeature.h"
#include "report/model/rpDsgnIntf.h"
#include "platform/RegistryStore.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "report/core/Services.h"
#include "report/script/ScriptedUi.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QScopeGuard>

#include <thread>

namespace {

using apptest::Child;
using apptest::Console;
using apptest::ConsoleLines;
using apptest::LightOf;
using apptest::OpenPage;
using apptest::PageNode;
using testsupport::FakePrompts;
using testsupport::LambdaAlgorithm;

bool OnTop(const QWidget& window)
{
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void StopTimer(const TMainForm& form, const char* name)
{
    Child<QTimer>(form, name)->stop();
}

TEST(MainWindow, OpensAsTheOnlyTopLevelWindowWithTheProgramTitle)
{
    TMainForm form;
    form.show();
    QApplication::processEvents();

    QList<QWidget*> named;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("MainForm"))
            named.push_back(widget);
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named.front(), &form);
    EXPECT_EQ(form.windowTitle().toStdString(), "Dax Конфигуратор");
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_TRUE(form.windowHandle()->isExposed());
    // At least the designed size on a screen that has room for it.
    EXPECT_GE(form.width(), TMainForm::kClientWidth);
    EXPECT_GE(form.height() - form.menuBar()->height(), TMainForm::kClientHeight);
    EXPECT_EQ(Child<QPlainTextEdit>(form, "ConsoleMemo")->height(), TMainForm::kConsoleHeight);
    // Tahoma 8 pt, or where it is missing the face nearest its widths, not the wider default.
    const QFontInfo font(form.font());
    EXPECT_TRUE(font.family() == QStringLiteral("Tahoma") || font.family() == QStringLiteral("Liberation Sans"))
        << font.family().toStdString();
    EXPECT_EQ(font.pointSize(), 8);
}

TEST(MainWindow, FirstStartWithEmptySettings)
{
    TMainForm form;
    EXPECT_TRUE(Child<QAction>(form, "AutoRequestAction")->isChecked());
    EXPECT_EQ(form.AutoRequestImageIndex(), 4);
    EXPECT_TRUE(Console(form).isEmpty());
    EXPECT_EQ(LightOf(form, "TxPanel"), QColor(0x80, 0x80, 0x00));
    EXPECT_EQ(LightOf(form, "RxPanel"), QColor(0x80, 0x80, 0x00));
    EXPECT_EQ(Child<QPushButton>(form, "OpenPort")->text().toStdString(), "Открыть");
    ASSERT_NE(form.Frame(), nullptr);
    EXPECT_EQ(form.Frame()->CurrentPageId(), 4);
    EXPECT_TRUE(form.Frame()->AutoRequestFlag());
    ASSERT_NE(form.Chanel(), nullptr);
    EXPECT_EQ(form.Chanel()->Kind(), ChanelKind::ComPort);
    EXPECT_EQ(form.Frame()->Channel(), form.Chanel());
    EXPECT_EQ(form.Frame()->Helper().GetChannel(), form.Chanel());
    EXPECT_FALSE(form.Chanel()->LogEnabled());
    EXPECT_EQ(form.Frame()->Pool(), &form.Pool());
    EXPECT_EQ(form.Frame()->Options(), &form.Options());
    const auto* console = Child<QPlainTextEdit>(form, "ConsoleMemo");
    EXPECT_TRUE(console->isReadOnly());
    EXPECT_TRUE(console->font().fixedPitch());
    EXPECT_EQ(console->font().pointSize(), 8);
    // Courier New, or where it is missing the face of its widths, as drawn.
    const QFontInfo consoleFace(console->font());
    EXPECT_TRUE(consoleFace.family() == QStringLiteral("Courier New") ||
                consoleFace.family() == QStringLiteral("Liberation Mono"))
        << consoleFace.family().toStdString();
    EXPECT_TRUE(consoleFace.fixedPitch());
    for (const char* timer : {"RxTxTimer", "InteractTimer", "PollTimer"})
        EXPECT_TRUE(Child<QTimer>(form, timer)->isActive()) << timer;
    EXPECT_EQ(Child<QTimer>(form, "RxTxTimer")->interval(), 10);
    EXPECT_EQ(Child<QTimer>(form, "RxTxTimer")->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(Child<QTimer>(form, "InteractTimer")->interval(), 100);
    EXPECT_EQ(Child<QTimer>(form, "PollTimer")->interval(), 3000);
    EXPECT_EQ(Child<QLabel>(form, "TxPanel")->size(), QSize(32, 32));
    EXPECT_EQ(Child<QLabel>(form, "RxPanel")->size(), QSize(32, 32));
}

struct ActionRow {
    const char* name;
    const char* caption;
    const char* toolTip;
    const char* statusTip;
    const char* shortcut;
    bool enabled;
    bool checkable;
};

TEST(MainWindow, ActionsWithTheirTextsHintsShortcutsAndState)
{
    const ActionRow rows[] = {
        {"FileOpen", "&Открыть...", "Открыть файл данных", "Открыть файл данных", "Ctrl+O", true, false},
        {"FileSaveAs", "Сохранить Как...", "Сохранить как..", "Сохранить данные в файл с новым именем", "Ctrl+S",
         true, false},
        {"AutoRequestAction", "Автозапрос", "Автозапрос параметров", "Автозапрос параметров", "", true, true},
        {"ReadDataAction", "Считать параметры", "Считать параметры", "Считать параметры", "", true, false},
        {"WriteDataAction", "Записать параметры", "Записать параметры", "Записать параметры", "", true, false},
        {"ChanelLogAction", "Лог обмена данных", "", "", "", true, true},
        {"OptionAction", "Опции", "", "", "", true, false},
        {"ReportAction", "Отчет", "Сформировать отчет", "Сформировать отчет", "Ctrl+R", false, false},
        {"HelpAction", "Справка", "", "", "", true, false}, // without a help folder, it says where it is looked for
        {"AboutAction", "О программе", "", "", "", true, false},
        {"OnTopAction", "Поверх всех окон", "", "", "", true, true},
        {"SaveConfigurationAction", "Сохранить конфигурацию", "Сохранить конфигурацию",
         "Сохранить файл конфигурации для последующей записи в вычислитель", "Ctrl+G", true, false},
    };
    TMainForm form;
    for (const ActionRow& row : rows) {
        auto* action = Child<QAction>(form, row.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text().toStdString(), row.caption) << row.name;
        if (*row.toolTip) {
            EXPECT_EQ(action->toolTip().toStdString(), row.toolTip) << row.name;
        }
        EXPECT_EQ(action->statusTip().toStdString(), row.statusTip) << row.name;
        EXPECT_EQ(action->shortcut().toString().toStdString(), row.shortcut) << row.name;
        EXPECT_EQ(action->isEnabled(), row.enabled) << row.name;
        EXPECT_EQ(action->isCheckable(), row.checkable) << row.name;
    }

    const std::vector<std::pair<const char*, std::vector<const char*>>> menus = {
        {"Файл", {"FileOpen", "FileSaveAs", "ReportAction", "SaveConfigurationAction"}},
        {"Настройки", {"OptionAction", "ChanelLogAction", "OnTopAction"}},
        {"Помощь", {"HelpAction", "AboutAction"}},
    };
    const QList<QAction*> menuActions = form.menuBar()->actions();
    ASSERT_EQ(menuActions.size(), static_cast<qsizetype>(menus.size()));
    for (size_t i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(menuActions[static_cast<qsizetype>(i)]->text().toStdString(), menus[i].first);
        const QList<QAction*> items = menuActions[static_cast<qsizetype>(i)]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(menus[i].second.size())) << menus[i].first;
        for (size_t j = 0; j < menus[i].second.size(); ++j)
            EXPECT_EQ(items[static_cast<qsizetype>(j)]->objectName().toStdString(), menus[i].second[j]);
    }
    EXPECT_EQ(Child<QPushButton>(form, "ChanelParams")->text().toStdString(), "Канал связи");
}

struct AutoRequestCase {
    const char* name;
    std::function<void(platform::RegistryStore&)> store;
    bool on;
};

TEST(MainWindow, AutoRequestFromTheSettingsAndWrittenAtClose)
{
    const char* key = TMainForm::kRegistryKey;
    const char* value = TMainForm::kAutoRequestValue;
    const AutoRequestCase cases[] = {
        {"missing", [](platform::RegistryStore&) {}, true},
        {"a string", [&](platform::RegistryStore& s) { s.WriteString(key, value, "abc"); }, true},
        {"0", [&](platform::RegistryStore& s) { s.WriteInteger(key, value, 0); }, false},
        {"1", [&](platform::RegistryStore& s) { s.WriteInteger(key, value, 1); }, true},
        {"5", [&](platform::RegistryStore& s) { s.WriteInteger(key, value, 5); }, true},
    };
    for (const auto& c : cases) {
        auto store = platform::RegistryStore::CurrentUser();
        store.DeleteValue(key, value);
        c.store(store);
        TMainForm form;
        EXPECT_EQ(Child<QAction>(form, "AutoRequestAction")->isChecked(), c.on) << c.name;
        EXPECT_EQ(form.AutoRequestImageIndex(), c.on ? 4 : 3) << c.name;
        EXPECT_EQ(form.Frame()->AutoRequestFlag(), c.on) << c.name;

        // The switch turned once, then the window closed: the opposite state is written.
        Child<QAction>(form, "AutoRequestAction")->trigger();
        EXPECT_EQ(form.AutoRequestImageIndex(), c.on ? 3 : 4) << c.name;
        EXPECT_EQ(form.Frame()->AutoRequestFlag(), !c.on) << c.name;
        form.show();
        EXPECT_TRUE(form.close()) << c.name;
        EXPECT_EQ(store.ReadInteger(key, value, -1), c.on ? 0 : 1) << c.name;
        EXPECT_EQ(form.ChanelDialog(), nullptr) << c.name;
        EXPECT_EQ(form.Chanel(), nullptr) << c.name;
    }
}

// Lights on ticks driven by hand: TX raised before tick 0, RX before tick 3.
TEST(MainWindow, LightsStayLitFiveTicksAfterTheirNotice)
{
    TMainForm form;
    StopTimer(form, "RxTxTimer");
    const QColor idle(0x80, 0x80, 0x00);
    const QColor lit(0xff, 0xff, 0x00);
    for (int tick = 0; tick <= 9; ++tick) {
        if (tick == 0)
            form.WMUserTxRx(kNotifyTransmit);
        if (tick == 3)
            form.WMUserTxRx(kNotifyReceive);
        form.RxTxTimerTimer();
        EXPECT_EQ(LightOf(form, "TxPanel"), tick < 5 ? lit : idle) << "tick " << tick;
        EXPECT_EQ(LightOf(form, "RxPanel"), tick >= 3 && tick < 8 ? lit : idle) << "tick " << tick;
    }
    // Both bits in one notice, raised from another thread.
    std::thread([&form] { form.WMUserTxRx(kNotifyTransmit | kNotifyReceive); }).join();
    form.RxTxTimerTimer();
    EXPECT_EQ(LightOf(form, "TxPanel"), lit);
    EXPECT_EQ(LightOf(form, "RxPanel"), lit);
}

TEST(MainWindow, ConsoleTakesLinesClearsOnDoubleClickAndZoomsWithTheKeypad)
{
    TMainForm form;
    form.Log("строка 1", nullptr);
    std::thread([&form] { form.Log("с другого потока", nullptr); }).join();
    EXPECT_EQ(ConsoleLines(form), QStringList{QStringLiteral("строка 1")});
    QApplication::processEvents();
    EXPECT_EQ(ConsoleLines(form), (QStringList{QStringLiteral("строка 1"), QStringLiteral("с другого потока")}));

    // With a log target the text joins that process's messages instead.
    TInteractContainer target(std::make_unique<TInteract>());
    form.Log("в очередь", &target);
    {
        TInteractLock state(target);
        EXPECT_EQ(state->PopMessage(), "в очередь");
    }
    EXPECT_EQ(ConsoleLines(form).size(), 2);

    form.Log("Ошибка.\r\nВторая строка", nullptr);
    EXPECT_EQ(ConsoleLines(form).size(), 4);

    auto* console = Child<QPlainTextEdit>(form, "ConsoleMemo");
    form.show();
    QTest::mouseDClick(console->viewport(), Qt::LeftButton);
    EXPECT_TRUE(Console(form).isEmpty());

    const int size = console->font().pointSize();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(console, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(console->font().pointSize(), size + 3);
    QTest::keyClick(console, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(console->font().pointSize(), size + 2);
    QTest::keyClick(console, Qt::Key_Plus);
    QTest::keyClick(console, Qt::Key_A);
    EXPECT_EQ(console->font().pointSize(), size + 2);
}

TEST(MainWindow, StayOnTopFollowsItsSwitchAndComesBackAfterTheOptions)
{
    FakePrompts prompts;
    TMainForm form;
    form.SetPrompts(&prompts);
    form.show();
    auto* onTop = Child<QAction>(form, "OnTopAction");
    onTop->trigger();
    EXPECT_TRUE(OnTop(form));
    EXPECT_TRUE(form.isVisible());

    bool droppedDuringDialog = false;
    prompts.OnModal = [&](QDialog& dialog) {
        droppedDuringDialog = !OnTop(form);
        dialog.reject();
        return dialog.result();
    };
    Child<QAction>(form, "OptionAction")->trigger();
    EXPECT_EQ(prompts.modalRuns, 1);
    EXPECT_TRUE(droppedDuringDialog);
    EXPECT_TRUE(OnTop(form));
    EXPECT_TRUE(form.isVisible());

    onTop->trigger();
    EXPECT_FALSE(OnTop(form));
    EXPECT_TRUE(form.isVisible());
}

TEST(MainWindow, OptionsOkStoresAndCancelLeavesThem)
{
    FakePrompts prompts;
    TMainForm form;
    form.SetPrompts(&prompts);
    prompts.OnModal = [](QDialog& dialog) {
        dialog.show();
        Child<QComboBox>(dialog, "CommaSeparator")->setCurrentIndex(2);
        Child<QPushButton>(dialog, "OkBitBtn")->click();
        return dialog.result();
    };
    Child<QAction>(form, "OptionAction")->trigger();
    EXPECT_EQ(form.Options().CommaSeparator, 2);
    EXPECT_EQ(platform::RegistryStore::CurrentUser().ReadInteger(DisplayOptions::kRegistryKey, "CommaSeparator", -1),
              2);

    prompts.OnModal = [](QDialog& dialog) {
        dialog.show();
        Child<QComboBox>(dialog, "CommaSeparator")->setCurrentIndex(1);
        Child<QPushButton>(dialog, "CancelBitBtn")->click();
        return dialog.result();
    };
    Child<QAction>(form, "OptionAction")->trigger();
    EXPECT_EQ(form.Options().CommaSeparator, 2);
}

// The options, read-all and write-all dialogs come with their commands: the options stored
// before the start show the first time the dialog opens, and each choice dialog is one for
// the window's life, offering again what was chosen in it.
TEST(MainWindow, DialogsMadeByTheirCommandsShowWhatWasStoredAndChosen)
{
    DisplayOptions stored;
    stored.AccuracyCounters = true;
    stored.ShowNotStaffQT = true;
    stored.CommaSeparator = 2;
    stored.TimeFormat = 1;
    stored.BitsFormat = 1;
    {
        auto store = platform::RegistryStore::CurrentUser();
        stored.Save(store);
    }
    FakePrompts prompts;
    TMainForm form;
    form.SetPrompts(&prompts);
    EXPECT_EQ(form.findChild<TOptionsForm*>(), nullptr);
    EXPECT_EQ(form.findChild<TDaxReadAllForm*>(), nullptr);
    EXPECT_EQ(form.findChild<TDaxWriteAllForm*>(), nullptr);

    DisplayOptions shown;
    prompts.OnModal = [&shown](QDialog& dialog) {
        dialog.show();
        shown.AccuracyCounters = Child<QCheckBox>(dialog, "AccuracyCounters")->isChecked();
        shown.ShowNotStaffQT = Child<QCheckBox>(dialog, "ShowNotStaffQT")->isChecked();
        shown.CommaSeparator = Child<QComboBox>(dialog, "CommaSeparator")->currentIndex();
        shown.TimeFormat = Child<QComboBox>(dialog, "TimeFormat")->currentIndex();
        shown.BitsFormat = Child<QComboBox>(dialog, "BitsFormat")->currentIndex();
        Child<QComboBox>(dialog, "TimeFormat")->setCurrentIndex(0);
        Child<QPushButton>(dialog, "OkBitBtn")->click();
        return dialog.result();
    };
    Child<QAction>(form, "OptionAction")->trigger();
    ASSERT_EQ(prompts.modalRuns, 1);
    EXPECT_NE(dynamic_cast<TOptionsForm*>(prompts.modalDialogs.back()), nullptr);
    EXPECT_EQ(shown.AccuracyCounters, true);
    EXPECT_EQ(shown.ShowNotStaffQT, true);
    EXPECT_EQ(shown.CommaSeparator, 2);
    EXPECT_EQ(shown.TimeFormat, 1);
    EXPECT_EQ(shown.BitsFormat, 1);
    EXPECT_EQ(form.Options().TimeFormat, 0);
    // The same dialog again shows the options as set through it.
    Child<QAction>(form, "OptionAction")->trigger();
    ASSERT_EQ(prompts.modalRuns, 2);
    EXPECT_EQ(prompts.modalDialogs[0], prompts.modalDialogs[1]);
    EXPECT_EQ(shown.TimeFormat, 0);
    EXPECT_EQ(shown.CommaSeparator, 2);

    struct Case {
        const char* command;
        const char* dialog;
    };
    for (const Case c : {Case{"ReadDataAction", "DaxReadAllForm"}, Case{"WriteDataAction", "DaxWriteAllForm"}}) {
        // The first run leaves the first item out and is cancelled; the second finds it so.
        Qt::CheckState firstItem = Qt::Checked;
        prompts.OnModal = [&firstItem](QDialog& dialog) {
            dialog.show();
            QTableWidgetItem* item = Child<QTableWidget>(dialog, "DataListView")->item(0, 0);
            firstItem = item->checkState();
            item->setCheckState(Qt::Unchecked);
            dialog.reject();
            return dialog.result();
        };
        const int runs = prompts.modalRuns;
        Child<QAction>(form, c.command)->trigger();
        ASSERT_EQ(prompts.modalRuns, runs + 1) << c.command;
        EXPECT_EQ(prompts.modalDialogs.back()->objectName().toStdString(), c.dialog);
        EXPECT_EQ(firstItem, Qt::Checked) << c.command;
        Child<QAction>(form, c.command)->trigger();
        ASSERT_EQ(prompts.modalRuns, runs + 2) << c.command;
        EXPECT_EQ(prompts.modalDialogs[runs], prompts.modalDialogs[runs + 1]) << c.command;
        EXPECT_EQ(firstItem, Qt::Unchecked) << c.command;
    }
    EXPECT_EQ(prompts.modalDialogs[2], form.ReadAllForm());
    EXPECT_EQ(prompts.modalDialogs[4], form.WriteAllForm());
}

// Tab goes through the window as it stands, top to bottom: the channel buttons, the page tree,
// the shown page's controls, and the console last, also for a page first built when chosen.
TEST(MainWindow, TabGoesFromTheChannelButtonsThroughThePagesToTheConsole)
{
    TMainForm form;
    form.show();
    auto* tree = Child<QTreeWidget>(form, "SelectTree");
    for (QTreeWidgetItem* page : {tree->topLevelItem(0), tree->topLevelItem(2)}) {
        tree->setCurrentItem(page);
        QApplication::processEvents();
        const std::vector<QWidget*> order = apptest::TabStops(Child<QPushButton>(form, "ChanelParams"));
        const std::string pageName = page->text(0).toStdString();
        ASSERT_GE(order.size(), 5u) << pageName;
        EXPECT_EQ(order[1]->objectName().toStdString(), "OpenPort") << pageName;
        EXPECT_EQ(order[2], tree) << pageName << ": " << order[2]->objectName().toStdString();
        EXPECT_EQ(order.back()->objectName().toStdString(), "ConsoleMemo") << pageName;
    }
}

// Each choice dialog is sized for its items: the whole list shows without a scroll bar, so
// every item can be checked and dragged where the user sees it.
TEST(MainWindow, ChoiceDialogsShowEveryItemWithoutScrolling)
{
    FakePrompts prompts;
    TMainForm form;
    form.SetPrompts(&prompts);
    for (const char* command : {"ReadDataAction", "WriteDataAction"}) {
        int rows = 0;
        prompts.OnModal = [&rows, command](QDialog& dialog) {
            dialog.show();
            QTableWidget* list = Child<QTableWidget>(dialog, "DataListView");
            rows = list->rowCount();
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << command;
            for (int row = 0; row < list->rowCount(); ++row)
                EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(row, 0))))
                    << command << " row " << row << " " << list->item(row, 0)->text().toStdString();
            dialog.reject();
            return dialog.result();
        };
        Child<QAction>(form, command)->trigger();
        EXPECT_GE(rows, 7) << command;
    }
}

class FakeReport : public ReportFeature {
public:
    explicit FakeReport(const QWidget& window) : window_(window) {}
    void BuildAndShowReport(TDax_Frame& frame) override
    {
        frames.push_back(&frame);
        onTopWhileShown = OnTop(window_);
    }
    std::vector<TDax_Frame*> frames;
    bool onTopWhileShown = true;

private:
    const QWidget& window_;
};

TEST(MainWindow, ReportIsDisabledWithoutAFeatureAndAFeatureGetsTheFrame)
{
    TMainForm form;
    form.show();
    auto* report = Child<QAction>(form, "ReportAction");
    EXPECT_FALSE(report->isEnabled());
    form.ReportActionExecute();

    FakeReport feature(form);
    form.SetReportFeature(&feature);
    EXPECT_TRUE(report->isEnabled());
    Child<QAction>(form, "OnTopAction")->trigger();
    report->trigger();
    ASSERT_EQ(feature.frames.size(), 1u);
    EXPECT_EQ(feature.frames.front(), form.Frame());
    EXPECT_FALSE(feature.onTopWhileShown);
    EXPECT_TRUE(OnTop(form));
    form.SetReportFeature(nullptr);
    EXPECT_FALSE(report->isEnabled());
}

bool FilterListed(const QObject* filter)
{
    TrpExportFilterCollection& filters = GetExportFilterRegistry();
    for (int i = 0; i < filters.Count(); ++i)
        if (filters.Items(i) == filter)
            return true;
    return false;
}

// The frame's report state comes with the first report the user asks for, not with the window:
// then the four templates are loaded and the PDF, HTML, RTF and spreadsheet exports listed
// among the export filters while the frame lives. The settings dialog is made then too, owned
// by the window, and a second report finds the same state and the same dialog.
TEST(MainWindow, TheFirstReportGivesTheFrameItsReportStateWithTheTemplatesAndTheExports)
{
    const QObject* pdf = nullptr;
    const QObject* html = nullptr;
    const QObject* xlsx = nullptr;
    const QObject* rtf = nullptr;
    {
        DeviceReportFeature feature;
        TMainForm form;
        form.SetReportFeature(&feature);
        EXPECT_EQ(form.Frame()->ReportState(), nullptr);
        EXPECT_EQ(ReportSetupForm, nullptr);

        std::vector<QObject*> dialogs;
        DeviceReportState* state = nullptr;
        {
            UiScope user;
            user.ui.OnModal = [&](QObject& window, const QString&) {
                dialogs.push_back(&window);
                return int(mrCancel);
            };
            Child<QAction>(form, "ReportAction")->trigger();
            state = dynamic_cast<DeviceReportState*>(form.Frame()->ReportState());
            ASSERT_NE(state, nullptr);
            Child<QAction>(form, "ReportAction")->trigger();
        }
        EXPECT_EQ(form.Frame()->ReportState(), state);
        ASSERT_EQ(dialogs.size(), 2u);
        EXPECT_NE(dynamic_cast<TReportSetupForm*>(dialogs.front()), nullptr);
        EXPECT_EQ(dialogs.back(), dialogs.front());
        EXPECT_EQ(ReportSetupForm, dialogs.front());
        EXPECT_EQ(ReportSetupForm->parent(), &form);

        EXPECT_NE(state->rpReport().FindObject(u"HourArchiveGroupHeader"), nullptr);
        EXPECT_NE(state->rpInfoReport().FindObject(u"ReportData"), nullptr);
        EXPECT_EQ(state->rpSetupReport_01().PagesCount(), 2);
        EXPECT_EQ(state->rpSetupReport_02().PagesCount(), 3);
        EXPECT_EQ(state->rpPDFExport1.Author, QStringLiteral("RedaVedera"));
        pdf = &state->rpPDFExport1;
        EXPECT_TRUE(FilterListed(pdf));
        html = &state->rpHTMLExport1;
        EXPECT_TRUE(FilterListed(html));
        EXPECT_TRUE(state->rpHTMLExport1.FixedWidth);
        EXPECT_EQ(state->rpHTMLExport1.PictureType, gpPNG);
        xlsx = &state->rpXLSExport1;
        EXPECT_TRUE(FilterListed(xlsx));
        EXPECT_TRUE(state->rpXLSExport1.FastExport);
        rtf = &state->rpRTFExport1;
        EXPECT_TRUE(FilterListed(rtf));
        EXPECT_EQ(state->rpRTFExport1.Creator, QStringLiteral("RedaVedera"));
        EXPECT_EQ(state->rpRTFExport1.HeaderFooterMode, hfText);
        form.SetReportFeature(nullptr);
    }
    EXPECT_FALSE(FilterListed(pdf));
    EXPECT_FALSE(FilterListed(html));
    EXPECT_FALSE(FilterListed(xlsx));
    EXPECT_FALSE(FilterListed(rtf));
    EXPECT_EQ(ReportSetupForm, nullptr);
}

// The real report feature over the demo's data with a template that lost a band it needs (the
// user had asked for a report once and cancelled it): the builder's error reaches the error
// box, no preview comes, and stay-on-top comes back.
TEST(MainWindow, AReportBuilderFailureIsShownInTheErrorBoxAndStayOnTopComesBack)
{
    FakePrompts prompts;
    DeviceReportFeature feature;
    TMainForm form;
    form.SetPrompts(&prompts);
    form.SetReportFeature(&feature);
    form.show();
    daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax02), 1);
    form.Frame()->LoadDataFile(daxsim::DataFileBytesOfInstrument(instrument));

    UiScope user;
    ScriptedUi& ui = user.ui;
    ui.OnModal = [](QObject&, const QString&) { return int(mrCancel); };
    Child<QAction>(form, "ReportAction")->trigger();
    auto* state = dynamic_cast<DeviceReportState*>(form.Frame()->ReportState());
    ASSERT_NE(state, nullptr);
    delete state->rpReport().FindObject(u"HourArchiveGroupHeader");

    std::vector<QString> modals;
    bool onTopWhileShown = true;
    ui.OnModal = [&](QObject& window, const QString& caption) {
        modals.push_back(caption);
        onTopWhileShown = OnTop(form);
        auto* dialog = dynamic_cast<TReportSetupForm*>(&window);
        if (dialog == nullptr)
            return int(mrCancel);
        dialog->Settings.ReportType = 0;
        dialog->Settings.BeginPeriod = EncodeDate(2024, 5, 1);
        dialog->Settings.EndPeriod = EncodeDate(2024, 5, 31);
        return int(mrOk);
    };
    Child<QAction>(form, "OnTopAction")->trigger();
    ASSERT_TRUE(OnTop(form));
    Child<QAction>(form, "ReportAction")->trigger();

    ASSERT_EQ(modals.size(), 1u) << "the settings dialog only, no preview";
    EXPECT_FALSE(onTopWhileShown);
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_TRUE(prompts.errors.front().contains(QStringLiteral("HourArchiveGroupHeader")))
        << prompts.errors.front().toStdString();
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_TRUE(OnTop(form));
    EXPECT_TRUE(form.isVisible());
    form.SetReportFeature(nullptr);
}

class FakeHelp : public HelpViewer {
public:
    explicit FakeHelp(std::vector<QString>* shown) : shown_(shown) {}
    bool ShowTopic(const QString& path) override
    {
        shown_->push_back(path);
        return true;
    }

private:
    std::vector<QString>* shown_;
};

// "Справка" opens the contents, F1 the topic of the page shown where it has one (page 4 only);
// without a help folder both say where help is looked for, in the help box every window of
// every program shows ("Справка"), and "Справка" is not greyed. (It was greyed and F1 did
// nothing, while the report windows said where help is looked for.)
TEST(MainWindow, HelpShowsTheIntroductionAndF1ThePageTopicOrSaysWhereHelpIsLookedFor)
{
    const QString folders = QStringLiteral("Справка не найдена: её страницы ищутся в папке «%1» или «%2»")
                                .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/help")),
                                     QDir::toNativeSeparators(QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                                              QStringLiteral("/../share/daxconfig/help"))));
    const struct Case {
        const char* name;
        bool helpFolder;
        int page;           // shown when asked
        const char* asking; // "Справка" or "F1"
        const char* shown;  // the topic opened, or none
        QString said;       // the help box's text, or none
    } cases[] = {
        {"Справка", true, 4, "Справка", "DaxConfigurator.chm::/introduction.htm", QString()},
        {"F1 on the current values", true, 4, "F1", "DaxConfigurator.chm::/dax_current_params.htm", QString()},
        {"F1 on a page without a topic", true, 0, "F1", "", QString()},
        {"Справка without a help folder", false, 4, "Справка", "", folders},
        {"F1 without a help folder", false, 4, "F1", "", folders},
        {"F1 on a page without a topic, without a help folder", false, 0, "F1", "", folders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScope user(QStringList{QStringLiteral("mrOk")});
        TMainForm form;
        std::vector<QString> shown;
        if (c.helpFolder)
            form.SetHelpViewer(std::make_unique<FakeHelp>(&shown));
        else
            form.SetHelpViewer(nullptr);
        auto* help = Child<QAction>(form, "HelpAction");
        EXPECT_TRUE(help->isEnabled());
        auto* tree = Child<QTreeWidget>(form, "SelectTree");
        form.Frame()->SetAutoRequestFlag(false);
        if (c.page == 0)
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        ASSERT_EQ(form.Frame()->CurrentPageId(), c.page);
        if (std::string(c.asking) == "F1")
            QTest::keyClick(tree, Qt::Key_F1);
        else
            help->trigger();
        EXPECT_EQ((shown.empty() ? QString() : shown.front()).toStdString(), c.shown);
        EXPECT_LE(shown.size(), 1u);
        QStringList said;
        for (const ScriptedUi::Prompt& prompt : user.ui.Prompts)
            said << prompt.Kind + u'|' + prompt.Caption + u'|' + prompt.Text;
        EXPECT_EQ(said.join(u'\n').toStdString(),
                  c.said.isEmpty() ? std::string() : (QStringLiteral("MessageDlg|Справка|") + c.said).toStdString());
    }
}

TEST(MainWindow, AboutRunsTheAboutBoxWithoutStayOnTop)
{
    FakePrompts prompts;
    TMainForm form;
    form.SetPrompts(&prompts);
    form.show();
    Child<QAction>(form, "AboutAction")->trigger();
    EXPECT_EQ(prompts.modalRuns, 0);

    form.SetAboutInfo({QStringLiteral("d"), QStringLiteral("1.2.3"), QStringLiteral("https://example.org/")});
    EXPECT_EQ(form.findChild<TAboutBox*>(), nullptr) << "made when first opened";
    Child<QAction>(form, "OnTopAction")->trigger();
    bool onTopWhileShown = true;
    QString version;
    prompts.OnModal = [&](QDialog& dialog) {
        onTopWhileShown = OnTop(form);
        version = Child<QLabel>(dialog, "Version")->text();
        dialog.accept();
        return dialog.result();
    };
    Child<QAction>(form, "AboutAction")->trigger();
    ASSERT_EQ(prompts.modalRuns, 1);
    auto* about = dynamic_cast<TAboutBox*>(prompts.modalDialogs.front());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->parent(), &form);
    EXPECT_EQ(version, QStringLiteral("1.2.3"));
    EXPECT_FALSE(onTopWhileShown);
    EXPECT_TRUE(OnTop(form));
    // The same box the next time.
    Child<QAction>(form, "AboutAction")->trigger();
    ASSERT_EQ(prompts.modalRuns, 2);
    EXPECT_EQ(prompts.modalDialogs.back(), about);
}

// A double click on the about box's panel opens the maker's address in the browser, also when
// the build gave it as it is usually written, without "http://".
TEST(MainWindow, TheAboutBoxOpensTheMakersAddressAsAWebAddress)
{
    struct Case {
        const char* link;
        const char* opened;
    };
    const Case cases[] = {
        {"https://example.org/dax", "https://example.org/dax"},
        {"www.example.org", "http://www.example.org"},
        {"example.org/dax/", "http://example.org/dax/"},
    };
    for (const Case& c : cases) {
        FakePrompts prompts;
        TMainForm form;
        form.SetPrompts(&prompts);
        form.SetAboutInfo({QStringLiteral("d"), QStringLiteral("1.2.3"), QString::fromUtf8(c.link)});
        std::vector<QUrl> opened;
        prompts.OnModal = [&opened](QDialog& dialog) {
            auto* about = dynamic_cast<TAboutBox*>(&dialog);
            EXPECT_NE(about, nullptr);
            if (about)
                about->SetUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
            dialog.show();
            QTest::mouseDClick(Child<QWidget>(dialog, "Panel1"), Qt::LeftButton);
            dialog.accept();
            return dialog.result();
        };
        Child<QAction>(form, "AboutAction")->trigger();
        ASSERT_EQ(opened.size(), 1u) << c.link;
        EXPECT_EQ(opened.front().toString().toStdString(), c.opened);
    }
}

// A handler that throws reaches the error box; the window goes on.
TEST(MainWindow, AHandlerFailureIsShownInTheErrorBox)
{
    FakePrompts prompts;
    TMainForm form;
    form.SetPrompts(&prompts);
    prompts.OnModal = [](QDialog&) -> int { throw platform::Exception("Диалог сломан"); };
    Child<QAction>(form, "OptionAction")->trigger();
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_EQ(prompts.errors.front().toStdString(), "Диалог сломан");
}

// The 100 ms pass with its timer stopped, each pass run by hand once the workers are done.
class ProcessPass : public testing::Test {
protected:
    void SetUp() override { StopTimer(form, "InteractTimer"); }

    ProcessDesctiptionStruct* Start(std::function<void(ProcessAlgorithm&)> body, int32_t id, std::string final)
    {
        auto* entry = form.Pool().Start(std::make_unique<LambdaAlgorithm>(std::move(body)), 0, id, std::move(final));
        EXPECT_NE(entry, nullptr);
        return entry;
    }

    void WaitForWorkers(std::initializer_list<ProcessDesctiptionStruct*> entries)
    {
        for (auto* entry : entries)
            ASSERT_TRUE(apptest::WaitFor([entry] { return testsupport::WorkerDone(*entry); }));
    }

    TMainForm form;
};

TEST_F(ProcessPass, MessagesThenTheFinalMessageInOnePass)
{
    auto* entry = Start(
        [](ProcessAlgorithm& algorithm) {
            for (const char* text : {"первое", "второе", "третье"})
                testsupport::QueueMessage(algorithm, text);
        },
        -1, "Конфигурация ТС1 установлена");
    int done = 0;
    entry->OnDone = [&](int32_t id) {
        EXPECT_EQ(id, -1);
        ++done;
    };
    WaitForWorkers({entry});
    form.InteractTimerTimer();
    EXPECT_EQ(ConsoleLines(form), (QStringList{QStringLiteral("первое"), QStringLiteral("второе"),
                                               QStringLiteral("третье"), QStringLiteral("Конфигурация ТС1 установлена")}));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(form.Pool().Count(), 0);
}

TEST_F(ProcessPass, AFailedProcessGetsItsErrorHandlerAndNoFinalMessage)
{
    auto* entry = Start([](ProcessAlgorithm&) { throw platform::Exception("Прибор не отвечает"); }, 12, "не печатается");
    int32_t code = 0;
    int done = 0;
    entry->OnError = [&](int32_t id, int32_t error) {
        EXPECT_EQ(id, 12);
        code = error;
    };
    entry->OnDone = [&](int32_t) { ++done; };
    WaitForWorkers({entry});
    form.InteractTimerTimer();
    EXPECT_EQ(code, 3);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ConsoleLines(form), QStringList{QStringLiteral("Прибор не отвечает")});
}

TEST_F(ProcessPass, AThrowingHandlerIsPrintedItsEntryRemovedAndTheNextHandled)
{
    auto* first = Start([](ProcessAlgorithm&) {}, 1, "");
    auto* second = Start([](ProcessAlgorithm&) {}, 2, "второй готов");
    int calls = 0;
    first->OnDone = [&](int32_t) {
        ++calls;
        throw platform::Exception("Обработчик сломан");
    };
    WaitForWorkers({first, second});
    form.InteractTimerTimer();
    EXPECT_EQ(ConsoleLines(form), (QStringList{QStringLiteral("Обработчик сломан"), QStringLiteral("второй готов")}));
    EXPECT_EQ(form.Pool().Count(), 0);
    form.InteractTimerTimer();
    EXPECT_EQ(calls, 1);
}

// The first size shows the widest and the tallest page of fields whole, without scrolling,
// on a screen that has room for them: each page as the user first opens it, before anything
// was read, and again with an instrument's values, although the first size was taken before
// most pages were built.
TEST(MainWindow, TheFirstSizeShowsEveryPageWhole)
{
    TMainForm form;
    Child<QAction>(form, "AutoRequestAction")->setChecked(false);
    form.show();
    const QSize first = form.size();
    ASSERT_TRUE(QRect(QPoint(), form.screen()->availableGeometry().size()).contains(QRect(QPoint(), first)));
    for (const bool loaded : {false, true}) {
        if (loaded) {
            daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
            form.Frame()->LoadDataFile(daxsim::DataFileBytesOfInstrument(instrument));
        }
        for (const DaxPage& page : DaxPages()) {
            OpenPage(form, page.Id);
            const auto* scroll = form.Frame()->Page(page.Id)->findChild<QScrollArea*>();
            if (scroll == nullptr)
                continue;
            QApplication::processEvents();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
                << "page " << page.Id << " \"" << page.Caption << "\", loaded " << loaded;
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
                << "page " << page.Id << " \"" << page.Caption << "\", loaded " << loaded;
        }
    }
    EXPECT_EQ(form.size(), first);
}

// On a machine whose fonts run wider than those the pages were laid out with, the first size
// still shows the widest page whole: the measuring channels with every column of their three
// tables, the pressure channels' states the last; and every other page too.
TEST(MainWindow, TheFirstSizeShowsTheMeasuringChannelsWholeInWiderFonts)
{
    const QFont font = QApplication::font();
    QFont wider = font;
    wider.setLetterSpacing(QFont::PercentageSpacing, 112);
    QApplication::setFont(wider);
    const auto restore = qScopeGuard([&font] { QApplication::setFont(font); });

    TMainForm form;
    Child<QAction>(form, "AutoRequestAction")->setChecked(false);
    form.show();
    ASSERT_TRUE(QRect(QPoint(), form.screen()->availableGeometry().size()).contains(QRect(QPoint(), form.size())));
    OpenPage(form, 17);
    QApplication::processEvents();
    const auto* scroll = form.Frame()->Page(17)->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    for (const char* state : {"V_Status1", "t_Status1", "P_Status1", "P_Status6"}) {
        const auto* cell = Child<QWidget>(*form.Frame(), state);
        ASSERT_NE(cell, nullptr);
        const QRect place(cell->mapTo(scroll->viewport(), QPoint()), cell->size());
        EXPECT_LE(place.right(), scroll->viewport()->rect().right()) << state;
        EXPECT_GE(cell->width(), cell->sizeHint().width()) << state;
    }
    for (const DaxPage& page : DaxPages()) {
        OpenPage(form, page.Id);
        if (const auto* pageScroll = form.Frame()->Page(page.Id)->findChild<QScrollArea*>()) {
            QApplication::processEvents();
            EXPECT_FALSE(pageScroll->horizontalScrollBar()->isVisible()) << "page " << page.Id;
        }
    }
}

// Every list of the device pages, with the demo instrument's values shown (its red states
// too), is as wide and as high as Qt's own sizing to the contents makes a list of the same
// items, font and style, and none has built its drop-down before it drops down but those Qt
// builds for itself.
TEST(MainWindow, ListsAreSizedToTheirItemsWithoutBuildingTheirDropDowns)
{
    TMainForm form;
    Child<QAction>(form, "AutoRequestAction")->setChecked(false);
    form.show();
    daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
    form.Frame()->LoadDataFile(daxsim::DataFileBytesOfInstrument(instrument));
    int lists = 0;
    int coloured = 0;
    for (const DaxPage& page : DaxPages()) {
        OpenPage(form, page.Id);
        for (QComboBox* list : form.Frame()->Page(page.Id)->findChildren<QComboBox*>()) {
            if (list->sizeAdjustPolicy() != QComboBox::AdjustToContentsOnFirstShow || list->inherits("TBitEditComboBox"))
                continue;
            ++lists;
            coloured += list->styleSheet().isEmpty() ? 0 : 1;
            // Qt itself builds it for a list typed into and for a coloured one (its style sheet).
            if (!list->isEditable() && list->styleSheet().isEmpty()) {
                EXPECT_EQ(list->findChild<QAbstractItemView*>(), nullptr) << list->objectName().toStdString();
            }
            QComboBox reference(list->parentWidget());
            reference.setFont(list->font());
            reference.setStyleSheet(list->styleSheet());
            reference.setEditable(list->isEditable());
            for (int i = 0; i < list->count(); ++i)
                reference.addItem(list->itemIcon(i), list->itemText(i));
            reference.setSizeAdjustPolicy(QComboBox::AdjustToContents);
            EXPECT_EQ(list->sizeHint(), reference.sizeHint()) << list->objectName().toStdString();
            EXPECT_EQ(list->minimumSizeHint(), reference.minimumSizeHint()) << list->objectName().toStdString();
        }
    }
    EXPECT_GT(lists, 100);
    EXPECT_GT(coloured, 0);
}

// The program's start-up builds the page it shows and the ones its first size is taken from;
// every other page waits until it is first needed.
TEST(MainWindow, StartUpBuildsOnlyTheShownPageAndTheLargest)
{
    TMainForm form;
    std::vector<int32_t> built;
    for (const DaxPage& page : DaxPages())
        if (form.Frame()->PageBuilt(page.Id))
            built.push_back(page.Id);
    EXPECT_EQ(built, (std::vector<int32_t>{0, 4, 17}));
    EXPECT_EQ(form.Frame()->CurrentPageId(), 4);
}

// Nothing of the first window uses the bindings: they are made when first asked for, and then
// carry the display options the window started with, as if made at the start.
TEST(MainWindow, StartUpMakesTheBindingsWhenFirstUsedWithTheStoredOptions)
{
    struct Case {
        bool accuracyCounters;
        const char* counterFormat;
    };
    for (const Case& row : {Case{true, "%016.6f"}, Case{false, "%013.3f"}}) {
        DisplayOptions stored;
        stored.AccuracyCounters = row.accuracyCounters;
        {
            auto store = platform::RegistryStore::CurrentUser();
            stored.Save(store);
        }
        TMainForm form;
        EXPECT_FALSE(form.Frame()->BindingsMade()) << row.counterFormat;
        size_t counters = 0;
        form.Frame()->Bindings().ForEach(-1, [&](ExchangeInfo& binding) {
            if (binding.GetType() == ExchangeTypeCode::Exact) {
                ++counters;
                EXPECT_EQ(binding.Format(), row.counterFormat) << binding.GetName();
            }
        });
        EXPECT_TRUE(form.Frame()->BindingsMade());
        EXPECT_GT(counters, 0u) << row.counterFormat;
    }
}

// Within the screen's available area, less room for the window's frame and title.
TEST(MainWindow, TheFirstSizeStaysWithinTheScreen)
{
    struct Case {
        QSize wanted;
        QRect available;
        QSize first;
    };
    const QSize decorations(TMainForm::kDecorationWidth, TMainForm::kDecorationHeight);
    const Case cases[] = {
        {{1200, 900}, {0, 0, 1920, 1080}, {1200, 900}},
        {{1200, 900}, {0, 0, 1024, 768}, QSize(1024, 768) - decorations},
        {{1200, 700}, {100, 30, 1280, 800}, {1200, 700}},
        {{1300, 700}, {0, 0, 1280, 1024}, {1280 - TMainForm::kDecorationWidth, 700}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMainForm::FirstSize(c.wanted, c.available), c.first) << c.wanted.width() << "x" << c.wanted.height();
}

// The window with its frame and title is centred on the available area, and a window the
// screen bounds ends within it (the console's lower edge too); the window opens there.
TEST(MainWindow, TheFirstPlaceKeepsTheWholeWindowOnTheScreen)
{
    const QSize decorations(TMainForm::kDecorationWidth, TMainForm::kDecorationHeight);
    const QSize wanted(1074, 907);
    struct Case {
        QRect available;
        QPoint place; // of the window's frame
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {415, 62}},
        {{0, 0, 1366, 768}, {138, 0}},   // a laptop: the window fills the height
        {{0, 0, 1024, 768}, {0, 0}},
        {{0, 24, 1280, 776}, {95, 24}},  // below a panel at the top
        {{1920, 0, 1366, 768}, {2058, 0}}, // a second screen on the right
    };
    for (const Case& c : cases) {
        const QSize first = TMainForm::FirstSize(wanted, c.available);
        const QPoint place = TMainForm::FirstPosition(first, c.available);
        EXPECT_EQ(place, c.place) << c.available.width() << "x" << c.available.height();
        EXPECT_TRUE(c.available.contains(QRect(place, first + decorations)))
            << c.available.width() << "x" << c.available.height();
    }
    // Larger than the screen (its least size): the title bar stays on it.
    EXPECT_EQ(TMainForm::FirstPosition({900, 700}, {0, 30, 640, 480}), QPoint(0, 30));

    TMainForm form;
    const QRect available = form.screen()->availableGeometry();
    EXPECT_EQ(form.pos(), TMainForm::FirstPosition(form.size(), available));
}

// At the window's standard size, with the demo instrument's values shown, every page of
// fields fits the room beside the page tree, under either pressure unit (the captions of
// kgf/cm² are the wider): nothing is cut behind a horizontal scroll bar.
TEST(MainWindow, EveryPageOfFieldsFitsTheWindowsWidth)
{
    TMainForm form;
    Child<QAction>(form, "AutoRequestAction")->setChecked(false);
    form.show();
    daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
    form.Frame()->LoadDataFile(daxsim::DataFileBytesOfInstrument(instrument));
    auto* tree = Child<QTreeWidget>(form, "SelectTree");
    for (const uint8_t pressureUnit : {0, 1}) {
        form.Frame()->ApplyPressureUnitCaptions(0, pressureUnit);
        for (const DaxPage& page : DaxPages()) {
            QTreeWidgetItem* node = PageNode(form, page.Id);
            ASSERT_NE(node, nullptr) << page.Id;
            tree->setCurrentItem(node);
            const auto* scroll = form.Frame()->Page(page.Id)->findChild<QScrollArea*>();
            if (scroll == nullptr)
                continue; // archives and journals: their tables scroll by design
            QApplication::processEvents();
            EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width())
                << "page " << page.Id << " \"" << page.Caption << "\", pressure unit " << int{pressureUnit};
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "page " << page.Id;
        }
    }
}

} // namespace
