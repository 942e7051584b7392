// The device frame's pages on real widgets: every control the bindings, the report code, the
// write commands and the tables name exists once with the widget kind expected of it, the 627
// bindings resolve over the widgets, the demo instrument shows without a complaint and its
// settings go back into the setup image unchanged, the item lists hold what the instrument's
// values mean, and the page tree builder leaves the frame as the user first sees it.

#include "app/DaxFormTable.h"
#include "app/DaxFrame.h"
#include "app/DaxFramePages.h"
#include "app/DaxPageTable.h"

#include "AppTestSupport.h"
#include "DataFile.h"
#include "DemoState.h"
#include "FrameStoreChanges.h"
#include "UnderLocale.h"

#include "controls/BitEditComboBox.h"
#include "device/Daxcore.h"
#include "controls/GoodTable.h"
#include "presentation/FrameBindingTable.h"
#include "presentation/FrameBindings.h"
#include "presentation/FrameValueLists.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QWheelEvent>
#include <QAbstractItemView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The widget kinds the tests expect.
enum class Kind { Edit, Combo, BitEdit, Check, Spin, Progress, Date, Time, Label, Button, Grid, Tabs, Box, Panel };

// Turns a kind into the words used in failure messages, for example Kind::Grid reads "table". The
// trailing "?" is reached only by a value outside the enumerators.
const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Edit: return "line edit";
    case Kind::Combo: return "combo box";
    case Kind::BitEdit: return "bit-mask editor";
    case Kind::Check: return "check box";
    case Kind::Spin: return "spin box";
    case Kind::Progress: return "progress bar";
    case Kind::Date: return "date edit";
    case Kind::Time: return "time edit";
    case Kind::Label: return "label";
    case Kind::Button: return "push button";
    case Kind::Grid: return "table";
    case Kind::Tabs: return "tab widget";
    case Kind::Box: return "group box";
    case Kind::Panel: return "widget";
    }
    return "?";
}

// Decides by qobject_cast whether a widget is of the expected class, so a subclass also passes.
// Panel asks for nothing but a widget, which lets a row check that a name exists without tying it
// to a class.
bool IsKind(const QWidget* widget, Kind kind)
{
    switch (kind) {
    case Kind::Edit: return qobject_cast<const QLineEdit*>(widget) != nullptr;
    case Kind::Combo: return qobject_cast<const QComboBox*>(widget) != nullptr;
    case Kind::BitEdit: return qobject_cast<const TBitEditComboBox*>(widget) != nullptr;
    case Kind::Check: return qobject_cast<const QCheckBox*>(widget) != nullptr;
    case Kind::Spin: return qobject_cast<const QSpinBox*>(widget) != nullptr;
    case Kind::Progress: return qobject_cast<const QProgressBar*>(widget) != nullptr;
    case Kind::Date: return qobject_cast<const QDateEdit*>(widget) != nullptr;
    case Kind::Time: return qobject_cast<const QTimeEdit*>(widget) != nullptr;
    case Kind::Label: return qobject_cast<const QLabel*>(widget) != nullptr;
    case Kind::Button: return qobject_cast<const QPushButton*>(widget) != nullptr;
    case Kind::Grid: return qobject_cast<const TGoodTable*>(widget) != nullptr;
    case Kind::Tabs: return qobject_cast<const QTabWidget*>(widget) != nullptr;
    case Kind::Box: return qobject_cast<const QGroupBox*>(widget) != nullptr;
    case Kind::Panel: return widget != nullptr;
    }
    return false;
}

// A name with "#" for 1..count, or the name itself for count 0.
struct NameRow {
    // A scope such as "MaskSignal1,MaskSignal8" makes CheckNames look the name up under each of
    // those frames in turn.
    std::string Scope; // sub-frame instances separated by ','; empty: the frame
    // Holds the single '#' that Expand replaces whenever Count is above zero.
    std::string Name;
    Kind Expected;
    // Zero means Name is used as written. N means N numbered names starting at First.
    int Count = 0;
    // Most rows number from 1. Rows that give 0 here, such as UartSpeed_#, expand to UartSpeed_0
    // and UartSpeed_1.
    int First = 1;
};

// Cuts a scope list at each comma and keeps empty parts. "TS1_Current,TS2_Current" yields the two
// frame names, and "" yields one empty part, which CheckNames reads as the frame itself.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The "<=" lets a start just past the last character produce one more, empty, part, so "a,"
    // gives "a" and "".
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        // With no comma left, npos as the length takes the rest of the text.
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

// Lists the object names a row stands for. {"ReadPageParams#", Button, 11, 11} runs n from 11
// while n < 22 and gives ReadPageParams11 to ReadPageParams21.
std::vector<std::string> Expand(const NameRow& row)
{
    if (row.Count == 0)
        return {row.Name};
    std::vector<std::string> names;
    for (int n = row.First; n < row.First + row.Count; ++n) {
        std::string name = row.Name;
        // Only the first '#' is replaced, one character wide, by the decimal number.
        name.replace(name.find('#'), 1, std::to_string(n));
        names.push_back(name);
    }
    return names;
}

// Each scope constant names the sub-frame instances that share a set of object names. A row using
// kTS is checked once under TS1_Current and once under TS2_Current.
const std::string kTS = "TS1_Current,TS2_Current";
const std::string kNS = "TS1_NS_Current,TS2_NS_Current";
const std::string kSetup = "ConfigurationTS1,ConfigurationTS2";
const std::string kReaction = "ReactionTS1,ReactionTS2";
// A single instance, so rows with this scope are checked once.
const std::string kGeneral = "GeneralCWS_Current";

// Controls the report code reads by name.
const NameRow kReportNames[] = {
    {"", "Model", Kind::Edit},
    {"", "SerialNumInfo", Kind::Edit},
    {"", "FormulaQ3", Kind::Combo},
    {"", "UnitOfMeasureHeat", Kind::Combo},
    {"", "UnitOfMeasurePressure", Kind::Combo},
    {"", "MonthArchiveDayCreate", Kind::Edit},
    {"", "ColdWaterValueType", Kind::Combo},
    {"", "ColdWaterTWinter", Kind::Edit},
    {"", "ColdWaterTSummer", Kind::Edit},
    {"", "ColdWaterPWinter", Kind::Edit},
    {"", "ColdWaterPSummer", Kind::Edit},
    {"", "CurrentPeriod", Kind::Combo},
    {"", "EventChangeCondition", Kind::Combo},
    {"", "SummerPeriodStart", Kind::Date},
    {"", "WinterPeriodStart", Kind::Date},
    {"", "CWS#", Kind::Combo, 6},
    {"", "CWSExpenseMeasureFailReaction", Kind::Combo},
    {"", "CWSEmptyPipeReaction", Kind::Combo},
    {"", "CWSGLessGotsReaction", Kind::Combo},
    {"", "CWSGLessGminReaction", Kind::Combo},
    {"", "CWSGMoreGmaxReaction", Kind::Combo},
    {"", "ImpulseWeight#", Kind::Combo, 6},
    {"", "G#_contract", Kind::Edit, 6},
    {"", "G#_max", Kind::Edit, 6},
    {"", "G#_min", Kind::Edit, 6},
    {"", "G#_ots", Kind::Edit, 6},
    {"", "ChanelMode#", Kind::Combo, 6},
    {"", "CtrlModeV#", Kind::Combo, 6},
    {"", "EmptyPipeSygnal#", Kind::Combo, 6},
    {"", "Du#", Kind::Edit, 6},
    {"", "NSH_TSP#", Kind::Combo, 5},
    {"", "t#_contract", Kind::Edit, 5},
    {"", "t_max#", Kind::Edit, 5},
    {"", "t_min#", Kind::Edit, 5},
    {"", "P#_max", Kind::Combo, 6},
    {"", "P#_contract", Kind::Edit, 6},
    {kSetup, "SchemeComboBox", Kind::Combo},
    {kSetup, "QFormula", Kind::Edit},
    {kSetup, "W_Contract", Kind::Edit},
    {kSetup, "Kpr", Kind::Edit},
    {kSetup, "dt_Min", Kind::Edit},
    {kSetup, "dP_min", Kind::Edit},
    {kSetup, "TairChanel", Kind::Combo},
    {kSetup, "TctrlChanel", Kind::Combo},
    {kSetup, "StopModeTS", Kind::Combo},
    {kReaction, "ExpenseMeasureFailReaction", Kind::Combo},
    {kReaction, "ExpenseCtrlFailReaction", Kind::Combo},
    {kReaction, "EmptyPipeReaction", Kind::Combo},
    {kReaction, "GLessGotsReaction", Kind::Combo},
    {kReaction, "GLessGminReaction", Kind::Combo},
    {kReaction, "GMoreGmaxReaction", Kind::Combo},
    {kReaction, "TemperatureFailReaction", Kind::Combo},
    {kReaction, "TemperatureLessMinMoreMaxReaction", Kind::Combo},
    {kReaction, "PressureFaliReaction", Kind::Combo},
    {kReaction, "Q_LessZeroReaction", Kind::Combo},
    {kReaction, "dP_LessDPminReaction", Kind::Combo},
    {kReaction, "dt_LessZeroReaction", Kind::Combo},
    {kReaction, "dt_LessDtminReaction", Kind::Combo},
    {kReaction, "OffPowerReaction", Kind::Combo},
    {kReaction, "Go_More_Gp_Less_GpK_Reaction", Kind::Combo},
    {kReaction, "Go_More_GpK_Reaction", Kind::Combo},
    {kReaction, "Gp_More_Go_Less_GoK_Reaction", Kind::Combo},
    {kReaction, "Gp_More_GoK_Reaction", Kind::Combo},
};

// The frame's item lists, its read and write commands, its tables, its computed fields, its
// unit captions and the sub-frames' own controls.
const NameRow kPageNames[] = {
    // Lists of the page tree builder.
    {"", "V_Status#", Kind::Combo, 6},
    {"", "t_Status#", Kind::Combo, 5},
    {"", "P_Status#", Kind::Combo, 6},
    {"", "ExpenseFilterEnable", Kind::BitEdit},
    {"", "T_MeasureCurrent", Kind::BitEdit},
    {"", "ScreenSaverType", Kind::Combo},
    {"", "NotStaffCounterDisplay", Kind::Combo},
    {"", "UartSpeed_#", Kind::Combo, 2, 0},
    {"", "UartMode_#", Kind::Combo, 2, 0},
    {"", "SmsSendMask", Kind::BitEdit},
    {"", "AnswerSignalMask", Kind::BitEdit},
    {"", "AnswerMode", Kind::Combo},
    {"", "IncomingRingAction", Kind::Combo},
    {"", "GprsWorkMode", Kind::Combo},
    {"", "GprsIncomingConnectionMode", Kind::Combo},
    {"", "GprsDataFormatMode", Kind::Combo},
    {"", "GprsPollMode", Kind::Combo},
    {"", "GprsPollSignalMask", Kind::BitEdit},
    {"", "DinMode", Kind::Combo},
    {"", "OutMode", Kind::Combo},
    {"", "CWSlReactionLabel_#", Kind::Label, 5, 0},
    // Write and read commands.
    {"", "WritePageParams", Kind::Button},
    {"", "BitBtn23", Kind::Button},
    {"", "BitBtn5", Kind::Button},
    {"", "BitBtn6", Kind::Button},
    {"", "BitBtn8", Kind::Button},
    {"", "BitBtn10", Kind::Button},
    {"", "BitBtn18", Kind::Button},
    {"", "ClearCounters", Kind::Button},
    {"", "SetImpulseParamButton", Kind::Button},
    {"", "SetFilterParamButton", Kind::Button},
    {"", "SetCalibration", Kind::Button},
    {"", "SetSystemCalibration", Kind::Button},
    {"", "ResetButton", Kind::Button},
    {"", "SetTime", Kind::Button},
    {"", "SetCurrentTime", Kind::Button},
    {"", "CorrectionTime", Kind::Button},
    {"", "SetAccess", Kind::Button},
    {"", "EnterPassword", Kind::Button},
    {"", "ResetArchive", Kind::Button},
    {"", "SetLcd", Kind::Button},
    {"", "SetPort1", Kind::Button},
    {"", "SetPort2", Kind::Button},
    {"", "SetObjectName", Kind::Button},
    {"", "SetSms", Kind::Button},
    {"", "SetIncomingRing", Kind::Button},
    {"", "SetInternet", Kind::Button},
    {"", "SetSignal_#", Kind::Button, 3, 0},
    {"", "ClearSignal_#", Kind::Button, 3, 0},
    {"", "SetEvents", Kind::Button},
    {"", "ClearEvents", Kind::Button},
    {"", "WriteInOut", Kind::Button},
    {"", "SetOutRegister", Kind::Button},
    {"", "ReadPageParams#", Kind::Button, 5, 0},
    {"", "ReadPageParams#", Kind::Button, 11, 11},
    {"", "ReadPageParams#", Kind::Button, 7, 23},
    // Tables.
    {"", "NotStaffArchive", Kind::Grid},
    {"", "JournalArchive", Kind::Grid},
    {"", "GeneralArchivePageControl", Kind::Tabs},
    {"", "TS1ArchivePageControl", Kind::Tabs},
    {"", "TS2ArchivePageControl", Kind::Tabs},
    {"", "CWSArchivePageControl", Kind::Tabs},
    {"", "GeneralArchivePanel", Kind::Panel},
    {"", "TS1ArchivePanel", Kind::Panel},
    {"", "TS2ArchivePanel", Kind::Panel},
    {"", "CWSArchivePanel", Kind::Panel},
    {"", "NotStaffArchivePanel", Kind::Panel},
    {"", "JournalArchivePanel", Kind::Panel},
    // Measuring channels: the computed fields and the averaging switches.
    {"", "AdcTemperature", Kind::Edit},
    {"", "CpuTemperature", Kind::Edit},
    {"", "AdcVoltage", Kind::Edit},
    {"", "CpuVoltage", Kind::Edit},
    {"", "AdcCycleCounter", Kind::Edit},
    {"", "AveragingEnable", Kind::Check},
    {"", "AveragingReset", Kind::Button},
    // The hidden group boxes.
    {"", "LcdGroupBox", Kind::Box},
    {"", "ServiceParamGroupBox", Kind::Box},
    {"", "ServiceModeGroupBox", Kind::Box},
    {"", "CalibrationGroupBox", Kind::Box},
    // Unit captions.
    {"", "ColdWaterPWinterLabel", Kind::Label},
    {"", "ColdWaterPSummerLabel", Kind::Label},
    {"", "PressureChanelLabel", Kind::Label},
    {"", "PcontractLabel", Kind::Label},
    {kTS, "Q#CurrentLabel", Kind::Label, 2},
    {kTS, "Q#oCurrentLabel", Kind::Label, 2},
    {kTS, "Q#gvsCurrentLabel", Kind::Label, 2},
    {kTS, "W#CurrentLabel", Kind::Label, 2},
    {kTS, "W#oCurrentLabel", Kind::Label, 2},
    {kTS, "W#gvsCurrentLabel", Kind::Label, 2},
    {kTS, "dP#CurrentLabel", Kind::Label, 2},
    {kTS, "PColdWaterCurrentLabel", Kind::Label},
    {kTS, "P#CurrentLabel", Kind::Label, 5},
    {kNS, "QizCurrentLabel", Kind::Label},
    {kNS, "QpowCurrentLabel", Kind::Label},
    {kNS, "QfCurrentLabel", Kind::Label},
    {kNS, "QdtCurrentLabel", Kind::Label},
    {kNS, "QmaxCurrentLabel", Kind::Label},
    {kNS, "QminCurrentLabel", Kind::Label},
    {kGeneral, "Q3CurrentLabel", Kind::Label},
    {kGeneral, "W3CurrentLabel", Kind::Label},
    {kGeneral, "P#CurrentLabel", Kind::Label, 6},
    {kSetup, "W_ContractLabel", Kind::Label},
    {kSetup, "dP_minLabel", Kind::Label},
    // The sub-frames' own boxes and controls.
    {kTS, "TSGroupBox", Kind::Box},
    {kTS, "QW#GroupBox", Kind::Box, 2},
    {kTS, "TS#Params", Kind::Box, 2},
    {kTS, "TS#TimeGroupBox", Kind::Box, 2},
    {kTS, "Air#GroupBox", Kind::Box, 2},
    {kTS, "GroupBoxCW", Kind::Box},
    {kTS, "GroupBoxChanel#", Kind::Box, 5},
    {kTS, "TSOffGroupBox", Kind::Box},
    {kTS, "dM#CurrentLabel", Kind::Label, 2},
    {kTS, "dGm#CurrentLabel", Kind::Label, 2},
    {kNS, "TSGroupBox", Kind::Box},
    {kNS, "QGroupBox", Kind::Box},
    {kNS, "TimeGroupBox", Kind::Box},
    {kNS, "TSOffGroupBox", Kind::Box},
    {kGeneral, "GeneralGroupBox", Kind::Box},
    {kGeneral, "GroupBoxChanel#", Kind::Box, 6},
    {kSetup, "SetupTSGroupBox", Kind::Box},
    {kSetup, "Label1", Kind::Label},
    {kSetup, "Label2", Kind::Label},
    {kSetup, "QgvsFormula", Kind::Edit},
    {kSetup, "ConfigurationGroupBox", Kind::Box},
    {kSetup, "ShemePaintBox", Kind::Panel},
    {kSetup, "dt_MinLabel", Kind::Label},
    {kSetup, "KprLabel", Kind::Label},
    {kSetup, "TairChanelLabel", Kind::Label},
    {kSetup, "TctrlChanelLabel", Kind::Label},
    {kSetup, "StopModeTSLabel", Kind::Label},
    {kReaction, "ChanelReactionGroupBox", Kind::Box},
    {kReaction, "TSReactionGroupBox", Kind::Box},
    {kReaction, "ChanelReactionLabel_#", Kind::Label, 9, 0},
    {kReaction, "TSReactionLabel_#", Kind::Label, 9, 0},
    {"MaskSignal1,MaskSignal8", "MaskParamLabel", Kind::Label},
    {"MaskSignal1,MaskSignal8", "MaskConditionLabel", Kind::Label},
    {"MaskSignal1,MaskSignal8", "MaskLabel", Kind::Label},
    {"DaxSignal9,DaxSignalC", "SignalTypeLabel", Kind::Label},
    {"DaxSignal9,DaxSignalC", "ParamLabel", Kind::Label},
    {"DaxSignal9,DaxSignalC", "MaskConditionLabel", Kind::Label},
    {"DaxSignal9,DaxSignalC", "MaskKoefLabel", Kind::Label},
    {"DaxSignalD,DaxSignalG", "SignalTypeLabel", Kind::Label},
    {"DaxSignalD,DaxSignalG", "ParamLabel", Kind::Label},
    {"DaxSignalD,DaxSignalG", "MaskParamLabel", Kind::Label},
    {"DaxSignalD,DaxSignalG", "MaskConditionLabel", Kind::Label},
    {"DaxSignalD,DaxSignalG", "KoefLabel#", Kind::Label, 2},
    {"DaxEvent1,DaxEvent8", "MaskConditionLabel", Kind::Label},
    {"DaxEvent1,DaxEvent8", "MaskLabel", Kind::Label},
};

// The kind of widget a binding's control class asks for.
Kind KindOfClass(const FrameControlSpec& spec)
{
    // A date-time picker maps to Panel because the same class stands for both a date edit and a
    // time edit. EveryBoundControlExistsOnceWithItsBindingsKind accepts either one for that class
    // instead of calling here.
    switch (spec.Class) {
    case ControlClass::TEdit: return Kind::Edit;
    case ControlClass::TComboBox: return Kind::Combo;
    case ControlClass::TBitEditComboBox: return Kind::BitEdit;
    case ControlClass::TCheckBox: return Kind::Check;
    case ControlClass::TCSpinEdit: return Kind::Spin;
    case ControlClass::TProgressBar: return Kind::Progress;
    case ControlClass::TDateTimePicker: return Kind::Panel;
    case ControlClass::Other: return Kind::Panel;
    }
    return Kind::Panel;
}

// Each test gets a fresh frame, so widgets and images never leak from one test to the next.
class DevicePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The frame is built before the page tree, which lives in it.
        frame = std::make_unique<TDax_Frame>();
        // Only the page shown at start is built here, as
        // AfterTheBuildPageFourIsShownAndTheServiceControlsStayHidden checks. Tests that look at
        // other pages first open them all.
        frame->BuildPageTree();
    }

    // The widget at a path, exactly once in its scope; none (with a failure) otherwise.
    QWidget* FindOnce(const std::string& path)
    {
        // Only the first slash splits the path, so "TS1_Current/Q1Current" means the widget
        // Q1Current somewhere under the one widget named TS1_Current.
        const size_t slash = path.find('/');
        QWidget* scope = frame.get();
        std::string name = path;
        if (slash != std::string::npos) {
            // findChildren searches the whole subtree, not just direct children. A duplicated
            // frame name therefore fails here rather than picking one of them at random.
            const QList<QWidget*> frames = frame->findChildren<QWidget*>(QString::fromStdString(path.substr(0, slash)));
            EXPECT_EQ(frames.size(), 1) << path;
            // Returning null stops callers from using a widget picked from an ambiguous or empty
            // match. The EXPECT above has already recorded the failure.
            if (frames.size() != 1)
                return nullptr;
            scope = frames.front();
            name = path.substr(slash + 1);
        }
        // The name is searched at any depth inside the scope, so two copies anywhere in one
        // sub-frame count as a failure. The same name in two different sub-frames does not.
        const QList<QWidget*> found = scope->findChildren<QWidget*>(QString::fromStdString(name));
        EXPECT_EQ(found.size(), 1) << path;
        // A caller gets a widget only when exactly one matched. Otherwise it gets null, with the
        // failure already recorded.
        return found.size() == 1 ? found.front() : nullptr;
    }

    // Checks every path a row stands for: each scope crossed with each expanded name. A row with
    // two scopes and Count 2 checks four widgets.
    void CheckNames(std::span<const NameRow> rows)
    {
        for (const NameRow& row : rows)
            for (const std::string& scope : Split(row.Scope))
                for (const std::string& name : Expand(row)) {
                    // An empty scope addresses the frame directly, so no slash is added and
                    // FindOnce searches the whole frame.
                    const std::string path = scope.empty() ? name : scope + "/" + name;
                    const QWidget* widget = FindOnce(path);
                    // A missing widget fails both in FindOnce and here. The second message names
                    // the kind that was expected.
                    EXPECT_TRUE(widget != nullptr && IsKind(widget, row.Expected))
                        << path << " is not a " << KindName(row.Expected);
                }
    }

    std::unique_ptr<TDax_Frame> frame;
};

TEST_F(DevicePagesTest, TheReportCodesControlsExistOnceWithTheirKinds)
{
    // Pages are built only when first opened, so without this call controls on unopened pages
    // would be reported missing.
    apptest::OpenEveryPage(*frame);
    CheckNames(kReportNames);
}

TEST_F(DevicePagesTest, ThePagesControlsExistOnceWithTheirKinds)
{
    apptest::OpenEveryPage(*frame);
    CheckNames(kPageNames);
}

// A control's page is known from the pages' tables without building them: every name a page
// gives a widget outside its sub-frames (whose own names are reached through them) is listed
// for that page, and no page lists a name it does not give.
TEST_F(DevicePagesTest, EveryNameOfAPageIsListedForItsPage)
{
    apptest::OpenEveryPage(*frame);
    std::set<QString> given;
    // Walks each page in the pages' table and compares what was built against what PageOfControl
    // claims for every named widget.
    for (const DaxPage& entry : DaxPages()) {
        QWidget* page = frame->Page(entry.Id);
        ASSERT_NE(page, nullptr) << entry.Id;
        // Breadth-first walk over the page's descendants, starting from its direct children so
        // that the page itself is not checked.
        std::deque<QObject*> pending(page->children().begin(), page->children().end());
        while (!pending.empty()) {
            // Children that are not widgets, such as layouts or actions, come through as null here
            // and are skipped.
            auto* widget = qobject_cast<QWidget*>(pending.front());
            pending.pop_front();
            // The scroll buttons of the archive pages' tab bars are Qt's own.
            if (widget == nullptr || qobject_cast<QTabBar*>(widget->parentWidget()) != nullptr)
                continue;
            // Unnamed widgets and Qt's internal "qt_" ones are not part of any page's list and
            // stay unchecked.
            const QString name = widget->objectName();
            if (!name.isEmpty() && !name.startsWith(QStringLiteral("qt_"))) {
                EXPECT_EQ(devicepages::PageOfControl(name), entry.Id) << name.toStdString();
                given.insert(name);
            }
            // A sub-frame's own name is checked above, but its inside is not walked: names inside
            // it are reached through the sub-frame's scope.
            if (QString::fromUtf8(widget->metaObject()->className()).startsWith(QStringLiteral("TDax")))
                continue;
            // Plain containers are descended into, so controls inside group boxes and panels are
            // checked too.
            pending.insert(pending.end(), widget->children().begin(), widget->children().end());
        }
    }
    // Names outside every page, such as the tree and the page number that never exists, must give
    // -1.
    EXPECT_EQ(devicepages::PageOfControl(QStringLiteral("SelectTree")), -1);
    EXPECT_EQ(devicepages::PageOfControl(QStringLiteral("Page22")), -1);
    // The set holds distinct names, so a name checked on two pages counts once. The bound keeps
    // the walk from passing while visiting almost nothing.
    EXPECT_GT(given.size(), 600u);
}

TEST_F(DevicePagesTest, TheArchivePagesHoldTheirGridsOnFiveSubTabs)
{
    apptest::OpenEveryPage(*frame);
    // Each part is combined with each kind to give a table name, for example "TS2" and
    // "MonthArchive" give TS2MonthArchive. The tab order must follow kinds and captions index by
    // index.
    const char* const parts[] = {"General", "TS1", "TS2", "CWS"};
    const char* const kinds[] = {"HourArchive", "DayArchive", "MonthArchive", "TotalDayArchive", "TotalMonthArchive"};
    const char* const captions[] = {"Часовой", "Суточный", "Месячный", "Итоговый суточный", "Итоговый месячный"};
    for (const char* part : parts) {
        const auto* tabs = qobject_cast<const QTabWidget*>(FindOnce(std::string(part) + "ArchivePageControl"));
        ASSERT_NE(tabs, nullptr) << part;
        // The count is asserted before the loop so that tabText and widget are never read beyond
        // the last tab.
        ASSERT_EQ(tabs->count(), 5) << part;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(tabs->tabText(i).toStdString(), captions[i]);
            const auto* grid = qobject_cast<const TGoodTable*>(FindOnce(std::string(part) + kinds[i]));
            ASSERT_NE(grid, nullptr) << part << kinds[i];
            // A table may be the tab's page itself or sit somewhere inside it.
            EXPECT_TRUE(tabs->widget(i)->isAncestorOf(grid) || tabs->widget(i) == grid);
            // A freshly built table reports -1 for both Col() and Row().
            EXPECT_EQ(grid->Col(), -1);
            EXPECT_EQ(grid->Row(), -1);
            // Masking with TabFocus passes for both TabFocus and StrongFocus.
            EXPECT_EQ(grid->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
            // Either a fixed-pitch font or a TypeWriter style hint is accepted.
            EXPECT_TRUE(grid->font().fixedPitch() || grid->font().styleHint() == QFont::TypeWriter);
        }
    }
}

TEST_F(DevicePagesTest, EveryBoundControlExistsOnceWithItsBindingsKind)
{
    apptest::OpenEveryPage(*frame);
    // Every binding's control path must find exactly one widget whose class matches the binding's
    // control class.
    for (const FrameControlSpec& spec : FrameControlSpecs()) {
        const QWidget* widget = FindOnce(spec.Path);
        // A missing or ambiguous widget has already failed in FindOnce. Skipping it avoids
        // dereferencing null.
        if (widget == nullptr)
            continue;
        if (spec.Class == ControlClass::TDateTimePicker)
            EXPECT_TRUE(IsKind(widget, Kind::Date) || IsKind(widget, Kind::Time)) << spec.Path;
        else
            EXPECT_TRUE(IsKind(widget, KindOfClass(spec))) << spec.Path;
    }
}

// Each control path of the binding table finds the first binding listed with it, through the
// scope that names its frame, also when an earlier prefix of the scope names no frame; a name
// no binding has finds none.
TEST(PageControlBindings, EachPathFindsTheFirstBindingListedWithIt)
{
    // The map keeps what a straight scan of the table finds first. try_emplace does not overwrite,
    // so later bindings with the same path are ignored.
    std::map<std::string, const BindingDescription*> first; // by a plain walk of the table
    for (const BindingDescription& d : FrameBindingDescriptions())
        if (d.Kind != BindingKind::Delegate && !d.ControlPath.empty())
            first.try_emplace(d.ControlPath, &d);
    // A lower bound on distinct paths, so that an empty or cut-down table cannot pass the loop by
    // having nothing to check.
    ASSERT_GT(first.size(), 300u);
    for (const auto& [path, binding] : first) {
        const size_t slash = path.rfind('/');
        // The prefix keeps its trailing slash, and a path without a slash gives an empty prefix.
        // "ReactionTS1/EmptyPipeReaction" splits into "ReactionTS1/" and "EmptyPipeReaction".
        const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const std::string name = path.substr(prefix.size());
        EXPECT_EQ(daxform::FindBinding({prefix}, name), binding) << path;
        // A scope list whose first entry names no frame must fall through to the next entry and
        // still return the same binding.
        EXPECT_EQ(daxform::FindBinding({"NoSuchFrame/", prefix}, name), binding) << path;
        // Adding a trailing character must find nothing, so FindBinding cannot match by prefix.
        EXPECT_EQ(daxform::FindBinding({prefix}, name + "_"), nullptr) << path;
    }
}

} // namespace

namespace {

// Selects the binding groups the round-trip test shows and stores: 4 through 18 and everything
// from 21 on. Groups 0 to 3, 19 and 20 return false.
bool IsHoldingGroup(int group)
{
    return (group >= 4 && group <= 18) || group >= 21;
}

// A frame after its page tree was built, with the demo instrument (a Dax-01) in its images and
// every binding group shown, as a completed read of everything leaves it.
class DemoFrameTest : public DevicePagesTest {
protected:
    // Virtual so that a subclass can pick the demo model. It is called from SetUp, after
    // construction, so the override is the one that runs.
    virtual daxsim::Model DemoModel() const { return daxsim::Model::Dax01; }

    void SetUp() override
    {
        // The page tree has to exist before images are loaded and shown, because Show writes into
        // its widgets.
        DevicePagesTest::SetUp();
        daxsim::Instrument instrument(daxsim::DemoState(DemoModel()), 1);
        demo = instrument.State();
        // Loads the demo instrument's data file into the helper's images. The bindings show from
        // there.
        frame->Helper().LoadDataFileBytes(daxsim::DataFileBytesOfInstrument(instrument));
        frame->CopyIdentification();
        // The lock lasts until SetUp returns, covering both the air-channel words and the Show
        // below.
        DaxHelperLocker lock(&frame->Helper());
        frame->OwnFields().FillAirChannelWord(frame->Helper(), 0);
        frame->OwnFields().FillAirChannelWord(frame->Helper(), 1);
        // Group -1 shows every group. Complaints are collected rather than failing at once, so
        // each test can assert that errors is empty.
        frame->Bindings().Show(-1, [this](const std::string& message) { errors.push_back(message); });
    }

    template <typename Widget>
    Widget* Control(const std::string& path)
    {
        // Null when the path is missing, ambiguous, or of another class. qobject_cast returns null
        // for the wrong class.
        return qobject_cast<Widget*>(FindOnce(path));
    }

    struct Shown {
        const char* Path;
        const char* Text;
    };
    // Each control shows its text (an edit's or a list's current one).
    void ExpectShown(std::initializer_list<Shown> texts)
    {
        for (const Shown& shown : texts) {
            const QWidget* widget = FindOnce(shown.Path);
            ASSERT_NE(widget, nullptr) << shown.Path;
            QString text;
            // Only line edits and combo boxes give text. Any other widget compares as an empty
            // string, so a row that names one fails unless it expects "".
            if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
                text = edit->text();
            else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
                text = combo->currentText();
            EXPECT_EQ(text.toStdString(), shown.Text) << shown.Path;
        }
    }

    daxsim::InstrumentState demo;
    std::vector<std::string> errors;
};

// The same with the demo's Dax-02, both heat systems and six channels in use.
class DemoFrameDax02Test : public DemoFrameTest {
protected:
    daxsim::Model DemoModel() const override { return daxsim::Model::Dax02; }
};

TEST_F(DevicePagesTest, EveryBindingResolvesOverTheWidgets)
{
    EXPECT_EQ(static_cast<int>(frame->Bindings().Count()), kFrameBindingCount);
    std::array<int, kBindingGroupCount> counts{};
    for (const ExchangeInfoStruct& entry : frame->Bindings().Entries())
        ++counts.at(static_cast<size_t>(entry.BindingGroup));
    EXPECT_EQ(counts, FrameBindingGroupCounts());
}

TEST_F(DemoFrameTest, TheDemoInstrumentShowsWithoutComplaint)
{
    // Every binding group showed its value without a single complaint.
    EXPECT_EQ(errors, std::vector<std::string>{});

    // A Dax-01: heat system 2 not used, channels 4 to 6 off, cold water on channel 3.
    ExpectShown({
        {"ConfigurationTS1/SchemeComboBox", "5.9"},
        {"ConfigurationTS2/SchemeComboBox", "Не использ."},
        {"UnitOfMeasureHeat", "Гкал"},
        {"UnitOfMeasurePressure", "МПа"},
        {"ReactionTS2/Go_More_Gp_Less_GpK_Reaction", "Нет теста"},
        {"UartSpeed_0", "19200"},
        {"TS1_Current/Q1Current", "000000273.554"},
        {"TS2_Current/Q2gvsCurrent", "000000000.000"},
        {"TS2_Current/t5Current", "0.00"},
        {"GeneralCWS_Current/WorkTime", "2160:55"},
        {"SerialNumInfo", "12345"},
        {"Model", "Dax-01"},
        {"V_Status6", "Отключен"},
        {"V_Status3", "Нет ошибок"},
        {"V_Status1", "Нет ошибок"},
        {"CWS3", "Контроль V,P"},
        {"ObjectIdent", "Котельная 3"},
        {"ServerIpAddress", "192.168.1.10"},
        {"ImpulseWeight3", "0.01"},
    });

    // The comparisons below dereference the widget at once, so a missing control stops the test
    // here.
    EXPECT_EQ(Control<QDateEdit>("CurrentDatePicker")->date(), QDate(2024, 6, 14));
    EXPECT_EQ(Control<QTimeEdit>("CurrentTimePicker")->time(), QTime(10, 25, 0));
    EXPECT_EQ(Control<QDateEdit>("SummerPeriodStart")->date(), QDate(2000, 4, 15));
    EXPECT_EQ(Control<QTimeEdit>("DaxSignalD/TimerOn")->time(), QTime(8, 0));
    // Compares the whole bit mask, not single bits, so any extra flag set fails the check.
    EXPECT_EQ(Control<TBitEditComboBox>("GeneralCWS_Current/SignalFlagsCurrent")->BitFlags(), 0x3001u);

    // A status other than "no errors" is written in red, the others in black.
    EXPECT_TRUE(Control<QComboBox>("V_Status6")->styleSheet().contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive));
    EXPECT_FALSE(Control<QComboBox>("V_Status2")->styleSheet().contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive));
    {
        // The lock is scoped so that it is released before the styles are read back.
        DaxHelperLocker lock(&frame->Helper());
        // Input register 30001 starts at byte 0, two bytes per register, high byte first. 30420
        // therefore starts at 2 * 419 = 838, and +1 is its low byte, 839.
        frame->Helper().InputRegisterImage[2 * (30420 - 30001) + 1] = 1; // V2 "К/з линии"
        // Only group 0 is shown again. The red check that follows needs V_Status2 to be bound in
        // that group.
        frame->Bindings().Show(0, [this](const std::string& message) { errors.push_back(message); });
    }
    EXPECT_TRUE(Control<QComboBox>("V_Status2")->styleSheet().contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive));
    // V_Status1 must keep its black style after the reshow, so only the channel whose value
    // changed turns red.
    EXPECT_FALSE(Control<QComboBox>("V_Status1")->styleSheet().contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive));
}

TEST_F(DemoFrameDax02Test, TheDemoInstrumentShowsWithoutComplaint)
{
    // The Dax-02 demo must show all its groups with no complaint, just as the Dax-01 one does.
    EXPECT_EQ(errors, std::vector<std::string>{});
    ExpectShown({
        {"ConfigurationTS1/SchemeComboBox", "5.9"},
        {"ConfigurationTS2/SchemeComboBox", "2.5"},
        {"ReactionTS2/Go_More_Gp_Less_GpK_Reaction", "Индикация НС"},
        {"TS1_Current/Q1Current", "000000273.554"},
        {"TS2_Current/Q2gvsCurrent", "000000039.718"},
        {"TS2_Current/t5Current", "55.20"},
        {"GeneralCWS_Current/WorkTime", "2160:55"},
        {"Model", "Dax-02"},
        {"V_Status6", "Нет ошибок"},
        {"V_Status3", "Нет ошибок"},
        {"CWS6", "Контроль V,P"},
        {"ImpulseWeight3", "0.001"},
    });
}

// The lists that show what the instrument reports (the channels' states on "Каналы измерения",
// the operating mode on "Настройки") cannot be changed by the user: not from the list, not by
// keys, not by the wheel.
TEST_F(DemoFrameTest, StatusListsCannotBeChanged)
{
    // Collects the status lists of all channels (six flow, six pressure and five temperature)
    // along with the operating mode.
    std::vector<std::string> paths = {"WorkMode"};
    for (int n = 1; n <= 6; ++n) {
        paths.push_back("V_Status" + std::to_string(n));
        paths.push_back("P_Status" + std::to_string(n));
    }
    for (int n = 1; n <= 5; ++n)
        paths.push_back("t_Status" + std::to_string(n));
    // The frame is shown so that the popup and the focus rules act as they would on screen.
    frame->resize(1200, 800);
    frame->show();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto* combo = Control<QComboBox>(path);
        ASSERT_NE(combo, nullptr);
        const int shown = combo->currentIndex();
        // Having at least two items means a list that accepted input could really move, so an
        // unchanged index proves something.
        ASSERT_GE(combo->count(), 2);
        combo->showPopup();
        // showPopup is called directly. The list view must stay invisible afterwards.
        EXPECT_FALSE(combo->view()->isVisible());
        for (const auto key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown})
            QTest::keyClick(combo, key);
        // An angle delta of (0, -120) is one notch of the wheel toward the next item. The event
        // goes straight to the combo box, bypassing focus.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        // The index must match what was shown before any key or wheel event.
        EXPECT_EQ(combo->currentIndex(), shown);
        EXPECT_EQ(combo->focusPolicy(), Qt::NoFocus);
    }
    // A list of a setting stays a list the user chooses from.
    auto* setting = Control<QComboBox>("UnitOfMeasurePressure");
    ASSERT_NE(setting, nullptr);
    const int before = setting->currentIndex();
    setting->setFocus();
    // Moving down from index 0 and up from any other index always stays within range, so an
    // unchanged index can only mean the list refused the key.
    QTest::keyClick(setting, before == 0 ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_NE(setting->currentIndex(), before);
}

// The demo instrument agrees with itself: on "Каналы измерения" a channel reads "Отключен"
// exactly when no setting uses it (neither heat system's scheme, its air or control channel,
// nor the cold-water channels).
TEST(DemoInstrument, EachChannelsStateAgreesWithItsSettings)
{
    // Builds its own frame, without the fixture, and loads through LoadDataFile rather than
    // through the helper.
    TDax_Frame frame;
    frame.BuildPageTree();
    daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
    frame.LoadDataFile(daxsim::DataFileBytesOfInstrument(instrument));
    std::array<HeatSystemConfig, 2> systems;
    {
        DaxHelperLocker lock(&frame.Helper());
        // Decodes both heat systems' setups from the images while the helper is locked.
        for (uint8_t h = 0; h < 2; ++h)
            systems[h] = DecodeHeatSystemConfig(frame.Helper().InputRegisterImage, frame.Helper().HoldingRegisterImage, h);
    }
    const auto schemeUses = [&](uint8_t param) {
        return IsSchemeParamUsed(param, systems[0]) || IsSchemeParamUsed(param, systems[1]);
    };
    // Only system 0's cold-water setup is read. Zero means unused, at least 1 uses the flow
    // channel, and at least 2 uses pressure as well.
    const auto coldWater = [&](int n) { return n >= 1 && n <= 6 ? systems[0].ColdWaterSetup[n - 1] : uint8_t{0}; };
    const auto stateOf = [&](const std::string& name) {
        // A missing list is reported and gives "", which never equals "Отключен", so that channel
        // then reads as used.
        const auto* combo = frame.findChild<QComboBox*>(QString::fromStdString(name));
        EXPECT_NE(combo, nullptr) << name;
        return combo ? combo->currentText().toStdString() : std::string();
    };
    int used = 0;
    for (int n = 1; n <= 6; ++n) {
        // The schemes reach flow channels 1 to 5 only, so channel 6 counts as used only through
        // the cold-water setup.
        const bool flow = (n <= 5 && (schemeUses(static_cast<uint8_t>(SchemeParam::V1 + n - 1)) ||
                                      schemeUses(static_cast<uint8_t>(SchemeParam::M1 + n - 1)))) ||
                          coldWater(n) >= 1;
        EXPECT_EQ(stateOf("V_Status" + std::to_string(n)) == "Отключен", !flow) << "flow channel " << n;
        const bool pressure = (n <= 5 && schemeUses(static_cast<uint8_t>(SchemeParam::P1 + n - 1))) || coldWater(n) >= 2;
        EXPECT_EQ(stateOf("P_Status" + std::to_string(n)) == "Отключен", !pressure) << "pressure channel " << n;
        used += flow + pressure;
    }
    for (int n = 1; n <= 5; ++n) {
        // Air and control channels are stored from 0, hence the comparison with n - 1. Channel 1
        // matches a stored 0.
        const bool temperature = schemeUses(static_cast<uint8_t>(SchemeParam::T1 + n - 1)) ||
                                 systems[0].AirChannel == n - 1 || systems[1].AirChannel == n - 1 ||
                                 systems[0].ControlChannel == n - 1 || systems[1].ControlChannel == n - 1;
        EXPECT_EQ(stateOf("t_Status" + std::to_string(n)) == "Отключен", !temperature) << "temperature channel " << n;
        used += temperature;
    }
    // At least one channel must be in use. Otherwise a frame showing every channel as off would
    // agree trivially.
    EXPECT_GT(used, 0);
}

// Shows and stores every setting on the real widgets: the setup image comes back as the
// instrument holds it, apart from the places where a store is known to normalise a value.
class DemoRoundTrip : public testsupport::UnderLocale {};

TEST_P(DemoRoundTrip, SettingsGoBackIntoTheSetupImageUnchanged)
{
    // Uses the Dax-02 demo so that both heat systems and all six channels hold settings to
    // round-trip.
    TDax_Frame frame;
    frame.BuildPageTree();
    daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax02), 1);
    frame.Helper().LoadDataFileBytes(daxsim::DataFileBytesOfInstrument(instrument));
    // Keeps the instrument's own registers to compare against after storing.
    const daxsim::InstrumentState demo = instrument.State();
    // The lock stays held through storing and through reading the image back.
    DaxHelperLocker lock(&frame.Helper());
    for (int group = 0; group < kBindingGroupCount; ++group) {
        if (!IsHoldingGroup(group))
            continue;
        std::vector<std::string> errors;
        // Show, Validate and Store run in that order for each group, so every group is stored from
        // values its own show just put on the widgets.
        frame.Bindings().Show(group, [&errors](const std::string& message) { errors.push_back(message); });
        EXPECT_EQ(errors, std::vector<std::string>{}) << "group " << group;
        EXPECT_NO_THROW(frame.Bindings().Validate(group)) << "group " << group;
        frame.Bindings().Store(group);
    }
    const auto& image = frame.Helper().HoldingRegisterImage;
    // Register 40001 sits at byte 0 and each register takes two bytes, high byte first. 40003 is
    // read from bytes 4 and 5.
    for (uint16_t reg = 40001; reg <= 40596; ++reg) {
        const size_t at = 2 * static_cast<size_t>(reg - 40001);
        const auto stored = static_cast<uint16_t>(image[at] << 8 | image[at + 1]);
        // XOR marks the bits that changed. Bits in FirstStoreChangeMask may change on a store, and
        // any other changed bit fails, with both values shown.
        EXPECT_EQ((stored ^ demo.Register(reg)) & ~FirstStoreChangeMask(reg), 0)
            << "HR " << reg << ": " << demo.Register(reg) << " became " << stored;
    }
}

// Runs the round trip once under each locale the macro provides, so number formatting on the
// widgets cannot change a stored value.
DAX_INSTANTIATE_UNDER_LOCALES(DemoRoundTrip);

TEST_F(DevicePagesTest, EveryListHoldsTheItemsItsValuesMean)
{
    apptest::OpenEveryPage(*frame);
    // Every binding that has a value list must find exactly those items, in order, on its widget.
    for (const FrameControlSpec& spec : FrameControlSpecs()) {
        if (spec.List.empty())
            continue;
        const QWidget* widget = FindOnce(spec.Path);
        ASSERT_NE(widget, nullptr) << spec.Path;
        std::vector<std::string> expected(spec.List.Items, spec.List.Items + spec.List.Count);
        // This list is expected to hold only the first three of its table items. ListsTable checks
        // the same count.
        if (spec.Path == "IncomingRingAction")
            expected.resize(3);
        std::vector<std::string> items;
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                items.push_back(combo->itemText(i).toStdString());
            // Nothing has been shown in this fixture, so a list must start without a current item.
            EXPECT_EQ(combo->currentIndex(), -1) << spec.Path;
        } else if (const auto* bits = qobject_cast<const TBitEditComboBox*>(widget)) {
            for (const QString& item : bits->Items())
                items.push_back(item.toStdString());
        }
        // A widget that is neither kind yields no items, and fails unless the expected list is
        // empty too.
        EXPECT_EQ(items, expected) << spec.Path;
    }
}

TEST_F(DevicePagesTest, ListsTable)
{
    apptest::OpenEveryPage(*frame);
    const auto combo = [this](const std::string& path) { return qobject_cast<QComboBox*>(FindOnce(path)); };
    // Index 4 is the fifth speed in the list.
    EXPECT_EQ(combo("UartSpeed_0")->itemText(4).toStdString(), "19200");
    EXPECT_EQ(combo("IncomingRingAction")->count(), 3);
    for (int n = 1; n <= 6; ++n) {
        const QComboBox* weight = combo("ImpulseWeight" + std::to_string(n));
        // All 19 weights are visible without scrolling, and the list is editable.
        EXPECT_EQ(weight->count(), 19);
        EXPECT_EQ(weight->maxVisibleItems(), 19);
        EXPECT_TRUE(weight->isEditable());
    }
    for (const char* scheme : {"ConfigurationTS1/SchemeComboBox", "ConfigurationTS2/SchemeComboBox"}) {
        // Both scheme lists hold 29 items, all visible at once.
        EXPECT_EQ(combo(scheme)->count(), 29);
        EXPECT_EQ(combo(scheme)->maxVisibleItems(), 29);
    }
    for (const char* path : {"TS1_Current/NSTS2Current", "TS2_Current/NSTS2Current"}) {
        const auto* flags = qobject_cast<TBitEditComboBox*>(FindOnce(path));
        ASSERT_NE(flags, nullptr);
        // Index 4 of the flags lists is written in TS2's channel numbers on both sub-frames.
        EXPECT_EQ(flags->ItemCount(), 15);
        EXPECT_EQ(flags->Items()[4].toStdString(), "G3*Кпр >= G4 > G3");
    }
    for (const char* signal : {"DaxSignalD", "DaxSignalG"}) {
        EXPECT_EQ(combo(std::string(signal) + "/ConditionParam1")->count(), 31);
        EXPECT_EQ(combo(std::string(signal) + "/ConditionParam1")->maxVisibleItems(), 31);
        EXPECT_EQ(combo(std::string(signal) + "/ParamCondition")->count(), 10);
    }
    EXPECT_EQ(combo("DaxSignal9/ParamCondition")->count(), 3);
    EXPECT_EQ(combo("DaxSignal9/SignalType")->count(), 2);
    EXPECT_EQ(combo("MaskSignal1/MaskParam")->maxVisibleItems(), 12);

    // Dereferences the cast directly, so a missing label or one of another class stops the test.
    const auto label = [this](const std::string& path) { return qobject_cast<QLabel*>(FindOnce(path))->text().toStdString(); };
    // The same reaction lists name TS1's channels M1 and M2 on ReactionTS1 and M3 and M4 on
    // ReactionTS2.
    EXPECT_EQ(combo("ReactionTS1/Go_More_Gp_Less_GpK_Reaction")->itemText(3).toStdString(), "M1 = M2");
    EXPECT_EQ(combo("ReactionTS2/Go_More_Gp_Less_GpK_Reaction")->itemText(3).toStdString(), "M3 = M4");
    EXPECT_EQ(combo("ReactionTS2/Gp_More_Go_Less_GoK_Reaction")->itemText(2).toStdString(), "M3=M4=(M3+M4)/2");
    EXPECT_EQ(label("ReactionTS1/TSReactionLabel_5"), "G1*Кпр >= G2 > G1");
    EXPECT_EQ(label("ReactionTS2/TSReactionLabel_5"), "G3*Кпр >= G4 > G3");
    EXPECT_EQ(label("ReactionTS2/TSReactionLabel_0"), "Q2 < 0");
    EXPECT_EQ(label("ReactionTS2/ChanelReactionLabel_0"), "Отказ основного ПР");
    EXPECT_EQ(qobject_cast<QGroupBox*>(FindOnce("ReactionTS2/TSReactionGroupBox"))->title().toStdString(),
              "Реакции на НС системы ТС2");
    EXPECT_EQ(label("CWSlReactionLabel_3"), "G_отс < Gv < G_min");

    // Captions of the heat systems on the current values.
    EXPECT_EQ(qobject_cast<QGroupBox*>(FindOnce("TS2_Current/TSGroupBox"))->title().toStdString(),
              "Система теплоснабжения 2");
    EXPECT_EQ(qobject_cast<QGroupBox*>(FindOnce("TS1_NS_Current/TSGroupBox"))->title().toStdString(),
              "Система теплоснабжения 1 (Счетчики НС)");
    EXPECT_EQ(qobject_cast<QGroupBox*>(FindOnce("ConfigurationTS2/SetupTSGroupBox"))->title().toStdString(),
              "Конфигурация системы теплоснабжения 2");
}

// The alternative controls of the signal editors share a grid cell with the controls they
// replace.
TEST_F(DevicePagesTest, SignalEditorsStackTheirAlternativeControls)
{
    apptest::OpenEveryPage(*frame);
    struct Stack {
        const char* Frame;
        const char* Control;
        const char* Partner;
    };
    const Stack stacks[] = {
        {"DaxSignal9", "ConditionParam1", "MaskParam"},     {"DaxSignal9", "ConditionKoef1", "Mask"},
        {"DaxSignal9", "ParamCondition", "MaskCondition"},  {"DaxSignalD", "ParamCondition", "MaskCondition"},
        {"DaxSignalD", "TimerMode", "MaskCondition"},       {"DaxSignalD", "ConditionParam1", "MaskParam"},
        {"DaxSignalD", "TimerDays", "MaskParam"},           {"DaxSignalD", "ConditionParam2", "Mask"},
        {"DaxSignalD", "TimerOn", "ConditionKoef1"},        {"DaxSignalD", "TimerOff", "ConditionKoef2"},
    };
    for (const Stack& stack : stacks) {
        // Each pair must occupy one cell of the same grid: the same row and column, spans aside.
        QWidget* control = FindOnce(std::string(stack.Frame) + "/" + stack.Control);
        QWidget* partner = FindOnce(std::string(stack.Frame) + "/" + stack.Partner);
        ASSERT_TRUE(control != nullptr && partner != nullptr);
        // The grid is taken from the partner's parent, so the control has to be laid out in that
        // same grid.
        auto* grid = qobject_cast<QGridLayout*>(partner->parentWidget()->layout());
        ASSERT_NE(grid, nullptr);
        int row[2], column[2], rowSpan = 0, columnSpan = 0;
        // The span out-parameters are shared and overwritten. Only rows and columns are compared.
        grid->getItemPosition(grid->indexOf(control), &row[0], &column[0], &rowSpan, &columnSpan);
        grid->getItemPosition(grid->indexOf(partner), &row[1], &column[1], &rowSpan, &columnSpan);
        EXPECT_EQ(row[0], row[1]) << stack.Frame << "/" << stack.Control;
        EXPECT_EQ(column[0], column[1]) << stack.Frame << "/" << stack.Control;
    }
}

TEST_F(DevicePagesTest, AfterTheBuildPageFourIsShownAndTheServiceControlsStayHidden)
{
    // Right after the build, page 4 is current, both in the frame and in its stacked widget.
    EXPECT_EQ(frame->CurrentPageId(), 4);
    ASSERT_NE(frame->Page(4), nullptr);
    EXPECT_EQ(frame->findChild<QStackedWidget*>(QStringLiteral("PageControl"))->currentWidget(), frame->Page(4));
    const auto* tree = frame->findChild<QTreeWidget*>(QStringLiteral("SelectTree"));
    ASSERT_NE(tree, nullptr);
    // Top-level tree nodes are found by caption. "Архивы" starts collapsed, and the two nodes
    // named here start expanded.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = tree->topLevelItem(i);
        if (node->text(0) == QStringLiteral("Архивы")) {
            EXPECT_FALSE(node->isExpanded());
        }
        if (node->text(0) == QStringLiteral("Текущие параметры") || node->text(0) == QStringLiteral("Настройки")) {
            EXPECT_TRUE(node->isExpanded());
        }
    }

    // Only the page shown is built; each of the others when it is first opened.
    for (int id = 0; id < 30; ++id)
        EXPECT_EQ(frame->PageBuilt(id), id == 4) << id;
    apptest::OpenEveryPage(*frame);
    // Opening every page must leave page 4 current again.
    EXPECT_EQ(frame->CurrentPageId(), 4);
    // Page 22 is never built, under its id or under its object name, so 29 of the 30 ids get
    // built.
    EXPECT_EQ(frame->Page(22), nullptr);
    EXPECT_EQ(frame->findChild<QWidget*>(QStringLiteral("Page22")), nullptr);
    int built = 0;
    for (int id = 0; id < 30; ++id)
        built += frame->PageBuilt(id) ? 1 : 0;
    EXPECT_EQ(built, 29);

    // isHidden reports each widget's own hidden flag, so these checks hold whether or not an
    // ancestor is hidden.
    for (const char* name : {"LcdGroupBox", "ServiceParamGroupBox", "ServiceModeGroupBox", "AveragingEnable",
                             "AveragingReset"})
        EXPECT_TRUE(FindOnce(name)->isHidden()) << name;
    // The values of the service modes and of the LCD calibration stay bound all the same.
    EXPECT_FALSE(FindOnce("DemoMode")->isHidden());
    EXPECT_FALSE(FindOnce("LcdContrast")->isHidden());
    EXPECT_EQ(qobject_cast<QSpinBox*>(FindOnce("LcdContrast"))->maximum(), 127);
    EXPECT_EQ(qobject_cast<QSpinBox*>(FindOnce("ConfigurationTS1/DirectPipe"))->minimum(), 1);
    EXPECT_TRUE(FindOnce("ConfigurationTS1/ConfigurationGroupBox")->isHidden());
    EXPECT_TRUE(FindOnce("ConfigurationTS1/QgvsFormula")->isHidden());
    const QWidget* paintBox = FindOnce("ConfigurationTS1/ShemePaintBox");
    // The scheme drawing area must keep its fixed size of 478 by 257.
    EXPECT_EQ(paintBox->size(), QSize(478, 257));
}

// Frames with their bindings come and go: each one shows the instrument it was given over all
// its bindings, and none leaves a widget behind.
TEST(DevicePagesLifetime, FramesComeAndGoWithTheirBindings)
{
    // Counts every widget alive before the rounds. After three frames have been made and
    // destroyed, the count must be the same again.
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    for (int round = 0; round < 3; ++round) {
        // Each round's frame is destroyed when its loop body ends, taking all its page widgets
        // with it.
        auto frame = std::make_unique<TDax_Frame>();
        frame->BuildPageTree();
        daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
        frame->Helper().LoadDataFileBytes(daxsim::DataFileBytesOfInstrument(instrument));
        frame->CopyIdentification();
        {
            DaxHelperLocker lock(&frame->Helper());
            // Shows every group without an error callback. The locker goes out of scope before the
            // fields are read.
            frame->Bindings().Show(-1);
        }
        EXPECT_EQ(static_cast<int>(frame->Bindings().Count()), kFrameBindingCount) << round;
        const auto* serial = frame->findChild<QLineEdit*>(QStringLiteral("SerialNumInfo"));
        ASSERT_NE(serial, nullptr);
        // Every round must show the serial and the model of its own instrument.
        EXPECT_EQ(serial->text(), QStringLiteral("12345")) << round;
        const auto* model = frame->findChild<QLineEdit*>(QStringLiteral("Model"));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->text(), QStringLiteral("Dax-01")) << round;
    }
    // Any widget left over from a round changes this count.
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
}

} // namespace
