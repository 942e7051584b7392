// The report settings dialog offscreen: its controls, what each report kind shows, the period
// in the pickers, and what OK, Cancel and a failing save leave in the record and the registry.

#include "DataFile.h"
#include "DemoState.h"
#include "ReadOnlyFolder.h"
#include "RecordBuilders.h"
#include "ReportFakes.h"

#include "device/Daxhelper.h"
#include "devreport/ui/DaxReportSetupFrame.h"
#include "platform/DateTime.h"
#include "platform/RegistryStore.h"
#include "report/core/DateValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using testsupport::Archive;
using testsupport::Journal;
using testsupport::Total;

// The fixture's clock reads a moment later on this same day; the dialog takes today's date from
// that clock.
const double kToday = EncodeDate(2024, 6, 14);
// The registry key the dialog loads its choices from and saves them to; SetUp deletes it, so each
// test starts from the load's fallbacks.
const char* const kKey = "\\Software\\Morvel\\DaxConfig\\ReportSetup";

QDate Day(int month, int day) { return QDate(2024, month, day); }

// A picker's date with its limits, compared as one value so a failure shows all three through
// operator<<.
struct Picker {
    QDate Date;
    QDate Minimum;
    QDate Maximum;
    bool operator==(const Picker&) const = default;
};

Picker StateOf(const QDateEdit* picker) { return {picker->date(), picker->minimumDate(), picker->maximumDate()}; }

// Prints a picker as, for example, 2024-03-02 in 2024-03-02..2024-03-31.
std::ostream& operator<<(std::ostream& os, const Picker& p)
{
    return os << p.Date.toString(Qt::ISODate).toStdString() << " in " << p.Minimum.toString(Qt::ISODate).toStdString()
              << ".." << p.Maximum.toString(Qt::ISODate).toStdString();
}

// March's day and total records 1 to 31, an abnormal-situation journal of 5 to 9 March.
void PutMarch(DaxHelper& helper, bool totals)
{
    for (uint8_t day = 1; day <= 31; ++day) {
        helper.DayArchive.push_back(Archive({24, 3, day}));
        // Passing false leaves the total archive empty, the case in which the dialog must untick
        // the totals box.
        if (totals)
            helper.TotalDayArchive.push_back(Total({24, 3, day}));
    }
    // The journal's first and last days, 5 and 9 March, are the period of report kind 1.
    helper.NotStaffJournal = {Journal({24, 3, 5, 8, 0, 0}, 8, 0, 1), Journal({24, 3, 9, 8, 0, 0}, 8, 1, 0)};
}

class ReportSetupForm : public testing::Test {
protected:
    void SetUp() override
    {
        store_.DeleteKey(kKey);
    }

    // Store for the current user, through which tests write choices before a dialog loads them and
    // read back what OK saved.
    platform::RegistryStore store_ = platform::RegistryStore::CurrentUser();
    // The dialog's clock, fixed to the test's today so the no-data period is predictable.
    reporttest::FixedReportClock clock_{kToday + 0.4};
    // Collects the messages the dialog shows; OK with a working save must leave it empty, and a
    // failing save adds exactly one.
    reporttest::RecordingReportUi ui_;
};

// One control of the dialog as the user sees it.
struct ControlCase {
    const char* Name;
    const char* Kind;
    const char* Parent;
    QRect Geometry;
    QStringList Captions; // caption, hint or the items of a list
};

// Each control by object name, with its class, its parent's object name (empty for the dialog
// itself), its parent-relative geometry and its captions; empty captions, as on the pickers and
// line edits, are not checked.
const ControlCase kControls[] = {
    {"GroupBox3", "QGroupBox", "", {8, 8, 321, 86}, {"Тип  отчета"}},
    {"ReportType", "QComboBox", "GroupBox3", {16, 23, 289, 21},
     {"Архив за выбранный интервал", "Журнал НС", "Журнал оператора", "Настроечные параметры"}},
    {"ReportData", "QComboBox", "GroupBox3", {16, 51, 289, 21},
     {"ТС1 (Система теплоснабжения 1)", "ТС2 (Система теплоснабжения 2)", "ХВС (Система холодного водоснабжения)",
      "Общие параметры"}},
    {"IntervalGroupBox", "QGroupBox", "", {8, 94, 321, 61}, {"Интервал"}},
    {"Label1", "QLabel", "IntervalGroupBox", {16, 28, 7, 13}, {"С"}},
    {"BeginPeriod", "QDateEdit", "IntervalGroupBox", {33, 24, 100, 21}, {}},
    {"Label2", "QLabel", "IntervalGroupBox", {141, 28, 12, 13}, {"по"}},
    {"EndPeriod", "QDateEdit", "IntervalGroupBox", {159, 24, 100, 21}, {}},
    {"BitBtn1", "QPushButton", "IntervalGroupBox", {272, 20, 30, 29}, {"Весь период"}},
    {"DataGroupBox", "QGroupBox", "", {8, 156, 321, 149}, {"Данные в отчете"}},
    {"ChanelMShow", "QCheckBox", "DataGroupBox", {16, 23, 114, 17}, {"Каналы массы M"}},
    {"ChanelVShow", "QCheckBox", "DataGroupBox", {16, 46, 114, 17}, {"Каналы объема V"}},
    {"ChanelPShow", "QCheckBox", "DataGroupBox", {16, 69, 130, 17}, {"Каналы давления P"}},
    {"TotalValuesShow", "QCheckBox", "DataGroupBox", {159, 23, 130, 17}, {"Итоговые значения"}},
    {"HourArchiveShow", "QCheckBox", "DataGroupBox", {159, 46, 117, 17}, {"Часовые значения"}},
    {"NotStaffInfoShow", "QCheckBox", "DataGroupBox", {159, 69, 97, 17}, {"Коды НС"}},
    {"Label11", "QLabel", "DataGroupBox", {79, 95, 67, 13}, {"Потребитель"}},
    {"Consumer", "QLineEdit", "DataGroupBox", {159, 92, 145, 21}, {}},
    {"Label10", "QLabel", "DataGroupBox", {89, 120, 57, 13}, {"Поставщик"}},
    {"Supplier", "QLineEdit", "DataGroupBox", {159, 117, 145, 21}, {}},
    {"SystemGroupBox", "QGroupBox", "", {8, 306, 321, 48}, {"Системные НС"}},
    {"HardwareNSShow", "QCheckBox", "SystemGroupBox", {16, 20, 130, 17}, {"Аппаратные НС"}},
    {"ModeFlagsShow", "QCheckBox", "SystemGroupBox", {159, 20, 130, 17}, {"Флаги режимов"}},
    {"PageGroupBox", "QGroupBox", "", {8, 355, 321, 77}, {"Параметры страницы"}},
    {"Label8", "QLabel", "PageGroupBox", {52, 21, 94, 13}, {"Ориентация листа"}},
    {"PrinterOrientation", "QComboBox", "PageGroupBox", {159, 18, 145, 21}, {"Портретная", "Альбомная"}},
    {"PrintOnPreviousPage", "QCheckBox", "PageGroupBox", {16, 47, 286, 17}, {"Продолжать отчет на предыдущей странице"}},
    {"OkButton", "QPushButton", "", {64, 441, 130, 34}, {"OK"}},
    {"BitBtn2", "QPushButton", "", {200, 441, 130, 34}, {"Отмена"}},
};

// Reads the caption by widget class; a push button without text yields its tool tip, which is how
// the icon-only whole-period button is matched.
QStringList CaptionsOf(QWidget* widget)
{
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return {box->title()};
    if (auto* label = qobject_cast<QLabel*>(widget))
        return {label->text()};
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return {button->text().isEmpty() ? button->toolTip() : button->text()};
    if (auto* check = qobject_cast<QCheckBox*>(widget))
        return {check->text()};
    return {};
}

TEST_F(ReportSetupForm, EveryControlOfTheDialogOnceWithItsKindPlaceAndCaption)
{
    TReportSetupForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Параметры отчета"));
    EXPECT_EQ(form.size(), QSize(341, 489));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.font().pointSize(), 8);
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.Name);
        const auto found = form.findChildren<QWidget*>(QString::fromLatin1(c.Name));
        // Exactly one widget per name, so a renamed or duplicated control fails here.
        ASSERT_EQ(found.size(), 1);
        QWidget* widget = found.front();
        EXPECT_STREQ(widget->metaObject()->className(), c.Kind);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.Parent));
        const auto* label = qobject_cast<QLabel*>(widget);
        if (label && (label->alignment() & Qt::AlignRight)) {
            // A right-aligned caption may grow to the left; its right edge stays.
            EXPECT_EQ(widget->geometry().right(), c.Geometry.right());
            EXPECT_EQ(widget->geometry().top(), c.Geometry.top());
            EXPECT_EQ(widget->geometry().height(), c.Geometry.height());
            EXPECT_GE(widget->geometry().width(), c.Geometry.width());
        } else {
            EXPECT_EQ(widget->geometry(), c.Geometry);
        }
        if (!c.Captions.isEmpty()) {
            EXPECT_EQ(CaptionsOf(widget), c.Captions);
        }
    }
    EXPECT_EQ(form.BitBtn1->toolTip(), QStringLiteral("Весь период"));
    EXPECT_FALSE(form.BitBtn1->icon().isNull());
    // These three labels are the right-aligned ones, so the relaxed geometry check above applies
    // to them.
    for (const char* name : {"Label8", "Label10", "Label11"})
        EXPECT_TRUE(form.findChild<QLabel*>(QString::fromLatin1(name))->alignment() & Qt::AlignRight) << name;
    EXPECT_FALSE(form.ReportType->isEditable());
    EXPECT_TRUE(form.BeginPeriod->calendarPopup());
}

// Walks the focus chain once around from ReportType, keeping named widgets that take Tab focus and
// skipping Qt's internal qt_ children; OK and Cancel come before the page and system boxes in the
// expected order.
TEST_F(ReportSetupForm, TheTabOrder)
{
    TReportSetupForm form;
    QStringList order;
    QWidget* widget = form.ReportType;
    do {
        if (widget->focusPolicy() & Qt::TabFocus && !widget->objectName().isEmpty() &&
            !widget->objectName().startsWith(QLatin1String("qt_")))
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != form.ReportType);
    EXPECT_EQ(order, (QStringList{"ReportType", "ReportData", "BeginPeriod", "EndPeriod", "BitBtn1", "ChanelMShow",
                                  "ChanelVShow", "ChanelPShow", "TotalValuesShow", "HourArchiveShow",
                                  "NotStaffInfoShow", "Consumer", "Supplier", "OkButton", "BitBtn2",
                                  "PrinterOrientation", "PrintOnPreviousPage", "HardwareNSShow", "ModeFlagsShow"}));
}

// Without show and without a source the pickers keep the dialog's initial date.
TEST_F(ReportSetupForm, BothPickersStartOnTheSecondOfDecember2016)
{
    TReportSetupForm form;
    EXPECT_EQ(form.BeginPeriod->date(), QDate(2016, 12, 2));
    EXPECT_EQ(form.EndPeriod->date(), QDate(2016, 12, 2));
}

// Only two values are stored; HardwareNSShow and PrinterOrientation come from the load's
// fallbacks.
TEST_F(ReportSetupForm, TheConstructorTakesTheStoredChoices)
{
    store_.CreateKey(kKey);
    store_.WriteInteger(kKey, "ReportData", 2);
    store_.WriteString(kKey, "Consumer", "ООО Тепло");
    TReportSetupForm form;
    EXPECT_EQ(form.Settings.ReportData, 2);
    EXPECT_EQ(form.Settings.Consumer, QStringLiteral("ООО Тепло"));
    EXPECT_TRUE(form.Settings.HardwareNSShow); // the load's fallback
    EXPECT_EQ(form.Settings.PrinterOrientation, 1);
}

struct KindCase {
    int32_t StoredKind;
    int SelectedIndex;
    bool ReportData, Interval, Data, System, Page;
};

TEST_F(ReportSetupForm, EachReportKindShowsItsControls)
{
    // Kind 7 matches no item, so the combo selects nothing (index -1) and only the kind box stays
    // visible.
    const KindCase cases[] = {
        {0, 0, true, true, true, true, true},      {1, 1, true, true, false, true, false},
        {2, 2, false, true, false, false, false},  {3, 3, false, false, false, false, false},
        {7, -1, false, false, false, false, false},
    };
    DaxHelper helper;
    PutMarch(helper, true);
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.StoredKind);
        // Written before the dialog is built, because the constructor loads the key.
        store_.WriteInteger(kKey, "ReportType", c.StoredKind);
        TReportSetupForm form;
        form.ArchiveSource = &helper;
        form.show();
        EXPECT_EQ(form.ReportType->currentIndex(), c.SelectedIndex);
        EXPECT_TRUE(form.GroupBox3->isVisible());
        EXPECT_TRUE(form.ReportType->isVisible());
        EXPECT_EQ(form.ReportData->isVisible(), c.ReportData);
        EXPECT_EQ(form.IntervalGroupBox->isVisible(), c.Interval);
        EXPECT_EQ(form.DataGroupBox->isVisible(), c.Data);
        EXPECT_EQ(form.SystemGroupBox->isVisible(), c.System);
        EXPECT_EQ(form.PageGroupBox->isVisible(), c.Page);
        // Hidden boxes leave their place empty: nothing moves.
        EXPECT_EQ(form.PageGroupBox->geometry(), QRect(8, 355, 321, 77));
        EXPECT_EQ(form.OkButton->geometry(), QRect(64, 441, 130, 34));
        // Kinds 3 and 7 hide the interval, so the pickers are never set from the archive.
        if (c.StoredKind >= 3) {
            EXPECT_EQ(StateOf(form.BeginPeriod).Date, QDate(2016, 12, 2)); // pickers untouched
        }
        form.OkButton->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // A kind that selects nothing is stored as 0.
        EXPECT_EQ(store_.ReadInteger(kKey, "ReportType", -1), c.SelectedIndex < 0 ? 0 : c.SelectedIndex);
    }
}

// The totals begin on 1 March, so with totals ticked the period starts on 2 March; unticking moves
// PeriodMin back to 1 March while the begin picker's date, still inside, is kept.
TEST_F(ReportSetupForm, TheArchivePeriodWithTotalsStartsADayLater)
{
    DaxHelper helper;
    PutMarch(helper, true);
    TReportSetupForm form;
    form.ArchiveSource = &helper;
    form.show();
    EXPECT_TRUE(form.TotalValuesShow->isChecked());
    EXPECT_EQ(StateOf(form.BeginPeriod), (Picker{Day(3, 2), Day(3, 2), Day(3, 31)}));
    EXPECT_EQ(StateOf(form.EndPeriod), (Picker{Day(3, 31), Day(3, 2), Day(3, 31)}));
    EXPECT_EQ(form.PeriodMin, EncodeDate(2024, 3, 2));
    EXPECT_EQ(form.PeriodMax, EncodeDate(2024, 3, 31));
    // Unticking the totals is a change of the period: the pickers stay within it.
    form.TotalValuesShow->click();
    EXPECT_EQ(form.PeriodMin, EncodeDate(2024, 3, 1));
    EXPECT_EQ(StateOf(form.BeginPeriod).Date, Day(3, 2));
}

TEST_F(ReportSetupForm, WithoutTotalRecordsActivationUnticksTheTotalsAndOkStoresZero)
{
    DaxHelper helper;
    PutMarch(helper, false);
    TReportSetupForm form;
    form.ArchiveSource = &helper;
    // Connected after construction but before show, so it records what showing the dialog does to
    // the box.
    QSignalSpy toggled(form.TotalValuesShow, &QCheckBox::toggled);
    form.show();
    // Filling the box from the record ticks it, and the ReportChange that the tick runs unticks
    // it: the spy, connected after the dialog, hears the untick first, inside the tick's signal.
    ASSERT_EQ(toggled.size(), 2);
    EXPECT_FALSE(toggled.at(0).at(0).toBool());
    EXPECT_TRUE(toggled.at(1).at(0).toBool());
    EXPECT_FALSE(form.TotalValuesShow->isChecked());
    // With no totals the period starts on the day archive's first day, 1 March.
    EXPECT_EQ(StateOf(form.BeginPeriod), (Picker{Day(3, 1), Day(3, 1), Day(3, 31)}));
    form.OkButton->click();
    EXPECT_FALSE(form.Settings.TotalValuesShow);
    EXPECT_EQ(store_.ReadInteger(kKey, "TotalValuesShow", -1), 0);
}

// After the user narrows the begin picker's limits and both dates, the whole-period button
// restores the dates and limits to PeriodMin..PeriodMax.
TEST_F(ReportSetupForm, TheWholePeriodButtonSetsBothPickersAndTheirLimits)
{
    DaxHelper helper;
    PutMarch(helper, true);
    TReportSetupForm form;
    form.ArchiveSource = &helper;
    form.show();
    // The user narrows the period by hand.
    form.BeginPeriod->setDateRange(Day(3, 5), Day(3, 20));
    form.BeginPeriod->setDate(Day(3, 10));
    form.EndPeriod->setDate(Day(3, 15));
    form.BitBtn1->click();
    EXPECT_EQ(StateOf(form.BeginPeriod), (Picker{Day(3, 2), Day(3, 2), Day(3, 31)}));
    EXPECT_EQ(StateOf(form.EndPeriod), (Picker{Day(3, 31), Day(3, 2), Day(3, 31)}));
}

// Changing the kind moves a picker only when its date leaves the new period: 7 March lies in both
// the archive period and the journal's 5 to 9 March, so the begin picker keeps its hand-set date
// and limits, while the end date of 31 March does not and is reset to 9 March within 5..9.
TEST_F(ReportSetupForm, ABeginDateInsideBothPeriodsKeepsItsDateAndLimitsAcrossASwitch)
{
    DaxHelper helper;
    PutMarch(helper, true);
    TReportSetupForm form;
    form.ArchiveSource = &helper;
    form.show();
    form.BeginPeriod->setDateRange(Day(3, 1), Day(3, 25));
    form.BeginPeriod->setDate(Day(3, 7));
    const Picker before = StateOf(form.BeginPeriod);
    // The journal of 5 to 9 March holds 7 March too; the end date (31 March) does not.
    form.ReportType->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
    emit form.ReportType->activated(1);
    EXPECT_EQ(form.PeriodMin, EncodeDate(2024, 3, 5));
    EXPECT_EQ(StateOf(form.BeginPeriod), before);
    EXPECT_EQ(StateOf(form.EndPeriod), (Picker{Day(3, 9), Day(3, 5), Day(3, 9)}));
    form.ReportType->setCurrentIndex(0);
    emit form.ReportType->activated(0);
    EXPECT_EQ(StateOf(form.BeginPeriod), before);
    // Back on kind 0, 9 March lies inside 2 to 31 March, so the end picker keeps its date and even
    // its journal limits.
    EXPECT_EQ(StateOf(form.EndPeriod), (Picker{Day(3, 9), Day(3, 5), Day(3, 9)}));
}

// Sets every control and clicks OK, then checks the dialog's record and a fresh load of the
// registry.
TEST_F(ReportSetupForm, OkCopiesEveryControlIntoTheRecordAndTheRegistry)
{
    DaxHelper helper;
    PutMarch(helper, true);
    TReportSetupForm form;
    form.ArchiveSource = &helper;
    form.show();
    form.ReportData->setCurrentIndex(2);
    form.HourArchiveShow->setChecked(true); // no hour records: unticked again
    form.NotStaffInfoShow->setChecked(false);
    form.ChanelVShow->setChecked(false);
    form.HardwareNSShow->setChecked(true);
    // A character outside the Basic Multilingual Plane checks that the text survives the registry
    // round trip unchanged.
    form.Consumer->setText(QStringLiteral("Потребитель Ω 😀"));
    form.Supplier->setText(QStringLiteral("ТЭЦ-2"));
    form.PrinterOrientation->setCurrentIndex(0);
    form.PrintOnPreviousPage->setChecked(false);
    form.BeginPeriod->setDate(Day(3, 10));
    form.EndPeriod->setDate(Day(3, 20));
    form.OkButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const ReportSetupStruct& s = form.Settings;
    EXPECT_EQ(s.BeginPeriod, EncodeDate(2024, 3, 10));
    EXPECT_EQ(s.EndPeriod, EncodeDate(2024, 3, 20));
    EXPECT_EQ(s.ReportType, 0);
    EXPECT_EQ(s.ReportData, 2);
    EXPECT_TRUE(s.TotalValuesShow);
    EXPECT_FALSE(s.HourArchiveShow);
    EXPECT_FALSE(s.NotStaffInfoShow);
    EXPECT_TRUE(s.ChanelMShow);
    EXPECT_FALSE(s.ChanelVShow);
    EXPECT_TRUE(s.ChanelPShow);
    EXPECT_TRUE(s.HardwareNSShow);
    EXPECT_TRUE(s.ModeFlagsShow);
    EXPECT_EQ(s.Consumer, QStringLiteral("Потребитель Ω 😀"));
    EXPECT_EQ(s.Supplier, QStringLiteral("ТЭЦ-2"));
    EXPECT_EQ(s.PrinterOrientation, 0);
    EXPECT_FALSE(s.PrintOnPreviousPage);
    EXPECT_TRUE(ui_.Messages.isEmpty());

    ReportSetupStruct stored = DefaultReportSetup();
    LoadReportSetup(stored);
    EXPECT_EQ(stored.ReportData, 2);
    EXPECT_FALSE(stored.NotStaffInfoShow);
    EXPECT_FALSE(stored.ChanelVShow);
    EXPECT_EQ(stored.Consumer, s.Consumer);
    EXPECT_EQ(stored.Supplier, s.Supplier);
    EXPECT_FALSE(stored.PrintOnPreviousPage);
    // Orientation and the period land in the record but are not written under the key.
    EXPECT_FALSE(store_.ValueExists(kKey, "PrinterOrientation"));
    EXPECT_FALSE(store_.ValueExists(kKey, "BeginPeriod"));
}

// Cancel leaves the record and the registry as they were; showing again refills the boxes and
// texts from the record, but the pickers keep the dates typed before the cancel.
TEST_F(ReportSetupForm, CancelLeavesTheRecordButThePickersKeepTheirDates)
{
    DaxHelper helper;
    PutMarch(helper, true);
    TReportSetupForm form;
    form.ArchiveSource = &helper;
    form.show();
    const ReportSetupStruct before = form.Settings;
    form.ChanelMShow->setChecked(false);
    form.TotalValuesShow->setChecked(false);
    form.ModeFlagsShow->setChecked(false);
    form.Consumer->setText(QStringLiteral("другой"));
    form.BeginPeriod->setDate(Day(3, 12));
    form.EndPeriod->setDate(Day(3, 14));
    form.BitBtn2->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Settings.ChanelMShow, before.ChanelMShow);
    EXPECT_FALSE(store_.ValueExists(kKey, "ChanelMShow"));

    form.show();
    EXPECT_TRUE(form.ChanelMShow->isChecked());
    EXPECT_TRUE(form.TotalValuesShow->isChecked());
    EXPECT_TRUE(form.ModeFlagsShow->isChecked());
    EXPECT_TRUE(form.Consumer->text().isEmpty());
    EXPECT_EQ(form.BeginPeriod->date(), Day(3, 12));
    EXPECT_EQ(form.EndPeriod->date(), Day(3, 14));
    // The close box is Cancel too.
    form.close();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// A source with no records gives a one-day period of today and unticks the totals box.
TEST_F(ReportSetupForm, WithoutDataThePeriodIsToday)
{
    DaxHelper helper;
    TReportSetupForm form;
    form.ArchiveSource = &helper;
    form.show();
    const QDate today = DateValueToQDate(kToday);
    EXPECT_EQ(StateOf(form.BeginPeriod), (Picker{today, today, today}));
    EXPECT_EQ(StateOf(form.EndPeriod), (Picker{today, today, today}));
    EXPECT_FALSE(form.TotalValuesShow->isChecked());
}

// Points the settings home at a subfolder, builds the dialog while it is writable, then makes it
// read-only before OK; the environment variable is restored on skip and at the end.
TEST_F(ReportSetupForm, AFailedSaveIsShownAndTheDialogStillClosesWithOk)
{
    const std::filesystem::path home = std::filesystem::path(std::getenv("DAXCONFIG_HOME")) / "unwritable";
    std::filesystem::create_directories(home);
    const QByteArray oldHome = qgetenv("DAXCONFIG_HOME");
    qputenv("DAXCONFIG_HOME", QByteArray::fromStdString(home.string()));
    {
        TReportSetupForm form; // creates the key while it can
        DaxHelper helper;
        PutMarch(helper, true);
        form.ArchiveSource = &helper;
        form.show();
        ReadOnlyFolder readOnly(home);
        if (!readOnly.Ok()) {
            qputenv("DAXCONFIG_HOME", oldHome);
            GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
        }
        // The record still takes the new choice although the save fails.
        form.ReportData->setCurrentIndex(1);
        form.OkButton->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.Settings.ReportData, 1);
        EXPECT_EQ(ui_.Messages,
                  QStringList{QStringLiteral(
                      ": Не удалось сохранить параметр отчета \"ReportType\": файл настроек недоступен для записи")});
    }
    qputenv("DAXCONFIG_HOME", oldHome);
}

// The demo instrument's history, as a data file of it loads.
void LoadDemo(DaxHelper& helper)
{
    // Builds a simulated instrument from the demo state and loads its data file bytes into the
    // helper, as opening such a file would.
    daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
    helper.LoadDataFileBytes(daxsim::DataFileBytesOfInstrument(instrument));
}

// Over the demo history, ticking hours narrows the period to the hour archive's 1 May to 13 June,
// and the journal kind takes the journal's own 2 April to 14 June.
TEST_F(ReportSetupForm, OverTheDemoHistory)
{
    DaxHelper helper;
    LoadDemo(helper);
    TReportSetupForm form;
    form.ArchiveSource = &helper;
    form.show();
    // The first total day, 15 March, moves the start a day on.
    EXPECT_EQ(StateOf(form.BeginPeriod), (Picker{Day(3, 16), Day(3, 16), Day(6, 13)}));
    EXPECT_EQ(StateOf(form.EndPeriod), (Picker{Day(6, 13), Day(3, 16), Day(6, 13)}));
    form.HourArchiveShow->click();
    EXPECT_EQ(form.PeriodMin, EncodeDate(2024, 5, 1));
    EXPECT_EQ(form.PeriodMax, EncodeDate(2024, 6, 13));
    EXPECT_EQ(StateOf(form.BeginPeriod), (Picker{Day(5, 1), Day(5, 1), Day(6, 13)}));
    form.ReportType->setCurrentIndex(1);
    emit form.ReportType->activated(1);
    EXPECT_EQ(form.PeriodMin, EncodeDate(2024, 4, 2));
    EXPECT_EQ(form.PeriodMax, EncodeDate(2024, 6, 14));
}

// A date typed whole over a picker is taken when it is a real date within the period, whatever
// the picker showed (Qt's own editing refused the 31st over a June date), typed from a whole
// selection or from the first part, with or without separators; a date that is none, or lies
// outside the period, leaves the picker as it was. Over the demo history: 16 March to 13 June.
TEST_F(ReportSetupForm, ADateTypedWholeOverAPickerIsTaken)
{
    DaxHelper helper;
    LoadDemo(helper);
    TReportSetupForm form;
    form.ArchiveSource = &helper;
    form.show();
    ASSERT_EQ(form.EndPeriod->date(), Day(6, 13));
    struct Case {
        const char* typed;
        bool selectAll;   // over a whole selection, else from the first part (as Tab leaves it)
        QDate expected;
    };
    // From the first part only the day section is replaced: 05 keeps June 2024 as shown, 0105 sets
    // day 1 and month 5, and 15 June falls past 13 June and is refused.
    const Case cases[] = {
        {"31052024", true, Day(5, 31)},
        {"31.05.2024", true, Day(5, 31)},
        {"1.5.2024", true, Day(5, 1)},
        {"31052024", false, Day(5, 31)},
        {"05", false, Day(6, 5)},        // the day alone, the rest as shown
        {"15", false, Day(6, 13)},       // 15 June lies after the period
        {"0105", false, Day(5, 1)},
        {"31062024", true, Day(6, 13)},  // no such day
        {"01012025", true, Day(6, 13)},  // after the period
        {"10032024", true, Day(6, 13)},  // before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from 13 June, the period's end, so a refused entry shows as 13 June.
        form.EndPeriod->setDate(Day(6, 13));
        form.EndPeriod->setFocus();
        auto* edit = form.EndPeriod->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        if (c.selectAll)
            edit->selectAll();
        else
            edit->setSelection(0, 2);
        // Tab ends the entry, which is when the typed text is judged.
        QTest::keyClicks(form.EndPeriod, QString::fromLatin1(c.typed));
        QTest::keyClick(form.EndPeriod, Qt::Key_Tab);
        EXPECT_EQ(form.EndPeriod->date(), c.expected);
        // The shown text must match the date in dd.MM.yyyy form, so a refused entry leaves no
        // stray text.
        EXPECT_EQ(edit->text(), form.EndPeriod->date().toString(QStringLiteral("dd.MM.yyyy")));
    }
    // OK takes the typed date.
    form.EndPeriod->setFocus();
    form.EndPeriod->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(form.EndPeriod, QStringLiteral("31052024"));
    form.OkButton->click();
    EXPECT_EQ(form.Settings.EndPeriod, EncodeDate(2024, 5, 31));
}

} // namespace
