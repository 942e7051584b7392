// The period selection over the demo instrument's history, as a user would report on May 2024.

#include "DataFile.h"
#include "DemoState.h"
#include "ReportFakes.h"

#include "devreport/DaxReportSetupFrame.h"
#include "device/Daxhelper.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace {

using dax_namespace::ArchiveStruct;
using dax_namespace::HeatEnergy;
using dax_namespace::HeatTime;
using dax_namespace::TotalArchiveStruct;

// A Dax-02: both heat systems count.
TEST(DemoHistory, MaysPeriodRowIsTheSumOfMaysDays)
{
    DaxHelper helper;
    daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax02), 1);
    helper.LoadDataFileBytes(daxsim::DataFileBytesOfInstrument(instrument));
    reporttest::RecordingReportUi ui;
    TReportData data;
    ReportSetupStruct setup;
    // The period runs from the first to the last of May, and both ends are included, so 31 day
    // records are expected. With hours switched on as well, 31 × 24 = 744 hour records are
    // expected.
    setup.BeginPeriod = EncodeDate(2024, 5, 1);
    setup.EndPeriod = EncodeDate(2024, 5, 31);
    setup.TotalValuesShow = true;
    setup.HourArchiveShow = true;
    // The ui object is never handed over here. Its Messages list is checked after the selection to
    // show that selecting May raised no message.
    ASSERT_TRUE(SelectReportPeriodData(data, helper, setup));
    EXPECT_TRUE(ui.Messages.isEmpty());
    ASSERT_EQ(data.DayRecords.size(), 31u);
    EXPECT_EQ(data.HourRecords.size(), 31u * 24);
    // Three total rows come back. Row 2 is the one this test checks against the day records.
    ASSERT_EQ(data.TotalRows.size(), 3u);

    // The sums of May's day records, counter by counter, through the record readers.
    TotalArchiveStruct sums;
    for (const ArchiveStruct& day : data.DayRecords) {
        // Volumes and cold-water times are numbered 1 to 6, and masses 1 to 5. Offsets use the
        // same 1-based numbers as the readers.
        for (size_t c = 1; c <= 6; ++c) {
            sums.WriteF32(TotalArchiveStruct::VolumeOffset(c), sums.Volume(c) + day.Volume(c));
            sums.WriteU32(TotalArchiveStruct::ColdWaterTimeOffset(c), sums.ColdWaterTime(c) + day.ColdWaterTime(c));
        }
        for (size_t c = 1; c <= 5; ++c)
            sums.WriteF32(TotalArchiveStruct::MassOffset(c), sums.Mass(c) + day.Mass(c));
        sums.WriteF32(TotalArchiveStruct::kQ3, sums.Q3() + day.Q3());
        sums.WriteU32(TotalArchiveStruct::kWorkTime, sums.WorkTime() + day.WorkTime());
        sums.WriteU32(TotalArchiveStruct::kOffPowerTime, sums.OffPowerTime() + day.OffPowerTime());
        // Both heat systems are summed, because on a Dax-02 each of them keeps its own energies
        // and work time.
        for (size_t system = 1; system <= 2; ++system) {
            for (HeatEnergy e : {HeatEnergy::Q, HeatEnergy::Qo, HeatEnergy::Qgvs})
                sums.WriteF32(TotalArchiveStruct::HeatEnergyOffset(system, e),
                              sums.HeatSystemEnergy(system, e) + day.HeatSystemEnergy(system, e));
            sums.WriteU32(TotalArchiveStruct::HeatTimeOffset(system, HeatTime::Work),
                          sums.HeatSystemTime(system, HeatTime::Work) + day.HeatSystemTime(system, HeatTime::Work));
        }
    }
    // EXPECT_EQ compares the floats exactly. The period row passes only if it holds the same float
    // results as adding each day's values in record order.
    const TotalArchiveStruct& period = data.TotalRows[2];
    for (size_t c = 1; c <= 6; ++c) {
        EXPECT_EQ(period.Volume(c), sums.Volume(c)) << "V" << c;
        EXPECT_EQ(period.ColdWaterTime(c), sums.ColdWaterTime(c)) << c;
    }
    for (size_t c = 1; c <= 5; ++c)
        EXPECT_EQ(period.Mass(c), sums.Mass(c)) << "M" << c;
    EXPECT_EQ(period.Q3(), sums.Q3());
    // 1440 counts one full day, as the off-power test below also shows. So 31 × 1440 = 44640 means
    // the instrument worked through every day of May.
    EXPECT_EQ(period.WorkTime(), 31u * 1440);
    EXPECT_EQ(period.WorkTime(), sums.WorkTime());
    for (size_t system = 1; system <= 2; ++system) {
        for (HeatEnergy e : {HeatEnergy::Q, HeatEnergy::Qo, HeatEnergy::Qgvs})
            EXPECT_EQ(period.HeatSystemEnergy(system, e), sums.HeatSystemEnergy(system, e)) << system;
        EXPECT_EQ(period.HeatSystemTime(system, HeatTime::Work), sums.HeatSystemTime(system, HeatTime::Work));
    }
    // This keeps the equality checks from passing on an empty history where everything is zero.
    EXPECT_GT(period.Volume(1), 3000.0f);

    // May's abnormal situations: every group has some.
    EXPECT_EQ(data.HardwareNotStaff, 0x1800);
    // These are the exact masks the selection gathers over the period for each group. Any change
    // to the demo history or to how the masks are combined will change them.
    EXPECT_EQ(data.ModeFlags, 0x1800);
    EXPECT_EQ(data.ChanelNotStaff[0], 0x04);
    EXPECT_EQ(data.ChanelNotStaff[1], 0x20);
    EXPECT_EQ(data.HeatSystem1NotStaff, 0x400C) << "with the stop channel 2's failed thermometer caused";
    EXPECT_EQ(data.HeatSystem2NotStaff, 0x1000);
    // The hour of 20 May 13:00 is selected, and marked.
    EXPECT_TRUE(data.IsBadRecord(ReportDataSetTag::Hour, 19 * 24 + 13));
    EXPECT_FALSE(data.IsBadRecord(ReportDataSetTag::Hour, 19 * 24 + 12));
}

// This test uses the Dax-01 demo history.
TEST(DemoHistory, TheDayWithoutPowerIsSkipped)
{
    DaxHelper helper;
    daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
    helper.LoadDataFileBytes(daxsim::DataFileBytesOfInstrument(instrument));
    reporttest::RecordingReportUi ui;
    TReportData data;
    ReportSetupStruct setup;
    setup.BeginPeriod = EncodeDate(2024, 4, 1);
    setup.EndPeriod = EncodeDate(2024, 4, 30);
    setup.TotalValuesShow = true;
    ASSERT_TRUE(SelectReportPeriodData(data, helper, setup));
    // April has 30 days but only 29 records are selected. The day without power gets no day
    // record.
    EXPECT_EQ(data.DayRecords.size(), 29u);
    // The skipped day still counts in the period totals: one day without power adds 1440 off-power
    // units.
    EXPECT_EQ(data.TotalRows[2].OffPowerTime(), 1440u);
}

// The period the report settings offer over the demo history, per report kind.
TEST(DemoHistory, ThePeriodEachReportKindOffers)
{
    DaxHelper helper;
    daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
    helper.LoadDataFileBytes(daxsim::DataFileBytesOfInstrument(instrument));
    // A fixed today keeps the scanned range independent of the clock.
    const double today = EncodeDate(2026, 1, 1);
    struct Case {
        int32_t Kind;
        bool Totals;
        bool Hours;
        double First;
        double Last;
    };
    // Kind 0 is the archive report, which starts from 15 March with no options on. Asking for
    // totals moves the start one day on. Asking for hours moves it to the first of May.
    const Case cases[] = {
        // The first total day, 15 March, moves the start a day on.
        {0, true, false, EncodeDate(2024, 3, 16), EncodeDate(2024, 6, 13)},
        {0, false, false, EncodeDate(2024, 3, 15), EncodeDate(2024, 6, 13)},
        {0, true, true, EncodeDate(2024, 5, 1), EncodeDate(2024, 6, 13)},
        // The abnormal-situation journal: from 2 April to the low battery of the clock's morning.
        {1, true, false, EncodeDate(2024, 4, 2), EncodeDate(2024, 6, 14)},
    };
    for (const Case& c : cases) {
        ReportPeriodRules rules;
        rules.ScanArchiveDateRange(c.Kind, &helper, today);
        // These are copies because ApplyBounds takes the flags by reference and may change them.
        // The checks below expect every case to keep its flags.
        bool totals = c.Totals;
        bool hours = c.Hours;
        ASSERT_TRUE(rules.ApplyBounds(c.Kind, &helper, totals, hours));
        EXPECT_EQ(rules.PeriodMin, c.First) << c.Kind << c.Totals << c.Hours;
        EXPECT_EQ(rules.PeriodMax, c.Last) << c.Kind << c.Totals << c.Hours;
        EXPECT_EQ(totals, c.Totals);
        EXPECT_EQ(hours, c.Hours);
    }
}

} // namespace
