// The demo instrument of each model tells one story, checked as a user gets it: dax-sim --demo
// saves its state with --save-data, and the configurator's own loader reads the file. The hours add
// up to the days, the days to the months, the totals run on by the days and the counters by the
// hours; the settings use only what the model has; and the operator journal's last change of each
// parameter is what its register holds.

#include "Subprocess.h"

#include "device/Daxcore.h"
#include "device/Daxhelper.h"
#include "device/Records.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using dax_namespace::ArchiveStruct;
using dax_namespace::HeatEnergy;
using dax_namespace::HeatTime;
using dax_namespace::JournalStruct;
using dax_namespace::TotalArchiveStruct;
using testsupport::Subprocess;

const std::string kSim = DAXSIM_PATH;
// Waits for a program's lines; a line that comes returns at once.
constexpr std::chrono::seconds kLineWait{60};

// What a model has: flow channels, thermometers, pressure sensors, heat systems.
struct ModelCase {
    const char* Name;
    int32_t ModelIndex;
    size_t Flows, Thermometers, Pressures, HeatSystems;
};
void PrintTo(const ModelCase& model, std::ostream* out)
{
    *out << model.Name;
}

const ModelCase kModels[] = {
    {"DAX-01", 0, 3, 2, 3, 1},
    {"DAX-02", 1, 6, 5, 6, 2},
};

// The demo of one model, saved by dax-sim when it stops and loaded as the configurator loads it.
void LoadSavedDemo(DaxHelper& helper, const std::string& model)
{
    const char* home = std::getenv("DAXCONFIG_HOME");
    const std::string file = std::string(home ? home : "/tmp") + "/demo-" + model + ".daxdat";
    Subprocess sim({kSim, "--demo", "--model", model, "--tcp", "127.0.0.1:0", "--save-data", file});
    EXPECT_TRUE(sim.Started());
    const std::string banner = sim.ReadLine(kLineWait);
    EXPECT_EQ(banner.rfind("dax-sim: " + model + " at address 1 on tcp ", 0), 0u) << banner;
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(sim.ReadLine(kLineWait), "dax-sim: state saved to " + file);
    helper.LoadDataFile(file);
}

// The counters of a period record (and their totals): f32 counters and minute counts, by name.
struct Counter {
    std::string Name;
    size_t PeriodOffset;
    size_t TotalOffset;
    bool Minutes;
};

std::vector<Counter> Counters()
{
    std::vector<Counter> counters;
    for (size_t c = 1; c <= 6; ++c)
        counters.push_back(
            {"V" + std::to_string(c), ArchiveStruct::VolumeOffset(c), TotalArchiveStruct::VolumeOffset(c), false});
    for (size_t c = 1; c <= 5; ++c)
        counters.push_back(
            {"M" + std::to_string(c), ArchiveStruct::MassOffset(c), TotalArchiveStruct::MassOffset(c), false});
    counters.push_back({"Q3", ArchiveStruct::kQ3, TotalArchiveStruct::kQ3, false});
    for (size_t system = 1; system <= 2; ++system) {
        const std::string ts = "TS" + std::to_string(system) + ".";
        for (int e = 0; e < 9; ++e) {
            const auto energy = static_cast<HeatEnergy>(e);
            counters.push_back({ts + "Q" + std::to_string(e), ArchiveStruct::HeatEnergyOffset(system, energy),
                TotalArchiveStruct::HeatEnergyOffset(system, energy), false});
        }
        for (int t = 0; t < 8; ++t) {
            const auto time = static_cast<HeatTime>(t);
            counters.push_back({ts + "T" + std::to_string(t), ArchiveStruct::HeatTimeOffset(system, time),
                TotalArchiveStruct::HeatTimeOffset(system, time), true});
        }
    }
    counters.push_back({"workTime", ArchiveStruct::kWorkTime, TotalArchiveStruct::kWorkTime, true});
    counters.push_back({"offPowerTime", ArchiveStruct::kOffPowerTime, TotalArchiveStruct::kOffPowerTime, true});
    for (size_t c = 1; c <= 6; ++c)
        counters.push_back({"Tcws" + std::to_string(c), ArchiveStruct::ColdWaterTimeOffset(c),
            TotalArchiveStruct::ColdWaterTimeOffset(c), true});
    for (size_t e = 1; e <= 8; ++e)
        counters.push_back({"event" + std::to_string(e), ArchiveStruct::EventTimeOffset(e),
            TotalArchiveStruct::EventTimeOffset(e), true});
    return counters;
}

double PeriodValue(const ArchiveStruct& r, const Counter& c)
{
    return c.Minutes ? r.ReadU16(c.PeriodOffset) : r.ReadF32(c.PeriodOffset);
}

double TotalValue(const TotalArchiveStruct& r, const Counter& c)
{
    return c.Minutes ? r.ReadU32(c.TotalOffset) : r.ReadF32(c.TotalOffset);
}

// The archives show counters with three decimals.
constexpr double kShownRounding = 0.0005;

// Sums of period records, counter by counter.
class Sums {
public:
    void Add(const ArchiveStruct& r)
    {
        for (const Counter& c : Counters())
            sums_[c.Name] += PeriodValue(r, c);
    }
    void AddDifference(const TotalArchiveStruct& later, const TotalArchiveStruct* earlier)
    {
        for (const Counter& c : Counters())
            sums_[c.Name] += TotalValue(later, c) - (earlier ? TotalValue(*earlier, c) : 0.0);
    }
    double operator[](const std::string& name) const
    {
        const auto found = sums_.find(name);
        return found == sums_.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> sums_;
};

void ExpectSameCounts(const Sums& expected, const Sums& actual, const std::string& what)
{
    for (const Counter& c : Counters()) {
        if (c.Minutes) {
            EXPECT_EQ(actual[c.Name], expected[c.Name]) << what << ", " << c.Name;
        } else
            EXPECT_NEAR(actual[c.Name], expected[c.Name], kShownRounding) << what << ", " << c.Name;
    }
}

int DateKey(const ArchiveStruct& r)
{
    return r.Year() * 10000 + r.Month() * 100 + r.Day();
}

int DateKey(const TotalArchiveStruct& r)
{
    return r.Year() * 10000 + r.Month() * 100 + r.Day();
}

uint16_t Register(std::span<const uint8_t> image, uint16_t number, uint16_t first)
{
    const size_t at = 2 * static_cast<size_t>(number - first);
    if (at + 1 >= image.size())
        throw std::out_of_range("register " + std::to_string(number));
    return static_cast<uint16_t>(image[at] << 8 | image[at + 1]);
}

class DemoStory : public testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override { LoadSavedDemo(helper, GetParam().Name); }

    uint16_t Input(uint16_t number) const { return Register(helper.InputRegisterImage, number, 30001); }
    uint16_t Holding(uint16_t number) const { return Register(helper.HoldingRegisterImage, number, 40001); }
    uint32_t Input32(uint16_t number) const
    {
        return static_cast<uint32_t>(Input(number)) << 16 | Input(static_cast<uint16_t>(number + 1));
    }
    // An exact counter: the signed 32-bit integer part, then the fraction as a single.
    double Exact(uint16_t number) const
    {
        return static_cast<int32_t>(Input32(number)) + std::bit_cast<float>(Input32(static_cast<uint16_t>(number + 2)));
    }

    DaxHelper helper;
};

TEST_P(DemoStory, IsTheModelItSaysItIs)
{
    EXPECT_EQ(helper.Model(), GetParam().ModelIndex);
    EXPECT_TRUE(helper.Identified());
    EXPECT_FALSE(helper.HourArchive.empty());
    EXPECT_FALSE(helper.DayArchive.empty());
    EXPECT_FALSE(helper.MonthArchive.empty());
}

TEST_P(DemoStory, HoursAddUpToTheirDays)
{
    std::map<int, Sums> hoursByDay;
    std::map<int, int> hourCount;
    for (const ArchiveStruct& hour : helper.HourArchive) {
        hoursByDay[DateKey(hour)].Add(hour);
        ++hourCount[DateKey(hour)];
    }
    size_t days = 0;
    for (const ArchiveStruct& day : helper.DayArchive) {
        if (day.IsSkipped() || hourCount[DateKey(day)] != 24)
            continue; // a day the hour archive no longer holds whole
        Sums sums;
        sums.Add(day);
        ExpectSameCounts(hoursByDay[DateKey(day)], sums, "day " + std::to_string(DateKey(day)));
        ++days;
    }
    EXPECT_EQ(days, 44u) << "1 May to 13 June";
}

TEST_P(DemoStory, DaysAddUpToTheirMonths)
{
    ASSERT_EQ(helper.MonthArchive.size(), 3u);
    for (const ArchiveStruct& month : helper.MonthArchive) {
        Sums days;
        int count = 0;
        for (const ArchiveStruct& day : helper.DayArchive)
            if (!day.IsSkipped() && day.Year() == month.Year() && day.Month() == month.Month()) {
                days.Add(day);
                ++count;
            }
        EXPECT_GE(count, 17) << "March from the 15th";
        Sums sums;
        sums.Add(month);
        ExpectSameCounts(days, sums, "month " + std::to_string(DateKey(month)));
    }
}

// A total day record holds the running totals at its day's end: it runs on from the one before by
// what its day record counted (by the time without power on the skipped day); a total month record
// is the total of its month's last day.
TEST_P(DemoStory, TotalsRunOnByTheDays)
{
    ASSERT_EQ(helper.TotalDayArchive.size(), helper.DayArchive.size());
    const TotalArchiveStruct* previous = nullptr;
    for (size_t i = 0; i < helper.TotalDayArchive.size(); ++i) {
        const TotalArchiveStruct& total = helper.TotalDayArchive[i];
        const ArchiveStruct& day = helper.DayArchive[i];
        Sums difference;
        difference.AddDifference(total, previous);
        Sums counted;
        if (day.IsSkipped()) {
            EXPECT_EQ(difference["offPowerTime"], 1440) << "the day without power";
            EXPECT_EQ(difference["workTime"], 0);
        } else {
            EXPECT_EQ(DateKey(total), DateKey(day));
            counted.Add(day);
            ExpectSameCounts(counted, difference, "total " + std::to_string(DateKey(total)));
        }
        previous = &total;
    }
    for (const TotalArchiveStruct& month : helper.TotalMonthArchive) {
        const TotalArchiveStruct* last = nullptr;
        for (const TotalArchiveStruct& day : helper.TotalDayArchive)
            if (day.Year() == month.Year() && day.Month() == month.Month())
                last = &day;
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(month.bytes.begin() + 3, month.bytes.end() - 2),
            std::vector<uint8_t>(last->bytes.begin() + 3, last->bytes.end() - 2))
            << DateKey(month);
    }
}

// The counters run on from the last total day by the hours of the clock's day, and by less than one
// more hour (the clock stands at 10:25).
TEST_P(DemoStory, CountersRunOnFromTheTotalsByTheHours)
{
    ASSERT_FALSE(helper.TotalDayArchive.empty());
    Sums counted;
    counted.AddDifference(helper.TotalDayArchive.back(), nullptr);
    const ArchiveStruct* lastHour = nullptr;
    for (const ArchiveStruct& hour : helper.HourArchive)
        if (hour.Year() == 24 && hour.Month() == 6 && hour.Day() == 14) {
            counted.Add(hour);
            lastHour = &hour;
        }
    ASSERT_NE(lastHour, nullptr);
    const struct {
        const char* Name;
        uint16_t Register;
        size_t Offset;
    } counters[] = {
        {"V1", 30059, ArchiveStruct::VolumeOffset(1)},
        {"V2", 30063, ArchiveStruct::VolumeOffset(2)},
        {"V3", 30067, ArchiveStruct::VolumeOffset(3)},
        {"V4", 30071, ArchiveStruct::VolumeOffset(4)},
        {"V5", 30075, ArchiveStruct::VolumeOffset(5)},
        {"V6", 30079, ArchiveStruct::VolumeOffset(6)},
        {"M1", 30083, ArchiveStruct::MassOffset(1)},
        {"M2", 30087, ArchiveStruct::MassOffset(2)},
        {"M3", 30091, ArchiveStruct::MassOffset(3)},
        {"M4", 30095, ArchiveStruct::MassOffset(4)},
        {"M5", 30099, ArchiveStruct::MassOffset(5)},
        {"Q3", 30103, ArchiveStruct::kQ3},
        {"TS1.Q0", 30217, ArchiveStruct::HeatEnergyOffset(1, HeatEnergy::Q)},
        {"TS2.Q0", 30300, ArchiveStruct::HeatEnergyOffset(2, HeatEnergy::Q)},
    };
    for (const auto& c : counters) {
        const double since = Exact(c.Register) - counted[c.Name];
        const double hour = lastHour->ReadF32(c.Offset);
        EXPECT_GE(since, -kShownRounding) << c.Name;
        EXPECT_LE(since, hour + kShownRounding) << c.Name;
        if (hour > 0) {
            EXPECT_GT(since, 0.0) << c.Name;
        }
    }
    EXPECT_EQ(Input32(30160), counted["workTime"] + 25) << "working time at 10:25";
}

// The settings and the values use the channels and heat systems the model has, and nothing else:
// the settings report of a Dax-01 shows three flow channels, two thermometers, three pressure
// sensors, three cold-water channels and one heat system.
TEST_P(DemoStory, UsesOnlyWhatTheModelHas)
{
    const ModelCase& model = GetParam();
    constexpr uint16_t kOff = 4; // "Отключен"
    for (uint16_t n = 1; n <= 6; ++n) {
        const bool has = n <= model.Flows;
        if (!has) {
            EXPECT_EQ(Input(static_cast<uint16_t>(30419 + n - 1)), kOff) << "flow channel " << n;
            EXPECT_EQ(Exact(static_cast<uint16_t>(30059 + 4 * (n - 1))), 0.0) << "V" << n;
        }
        if (Holding(static_cast<uint16_t>(40203 + n - 1)) != 0) {
            EXPECT_TRUE(has) << "cold water on channel " << n;
        }
        if (n > model.Pressures) {
            EXPECT_EQ(Input(static_cast<uint16_t>(30468 + n - 1)), kOff) << "pressure sensor " << n;
        }
    }
    for (uint16_t n = 1; n <= 5; ++n)
        if (n > model.Thermometers) {
            EXPECT_EQ(Input(static_cast<uint16_t>(30445 + n - 1)), kOff) << "thermometer " << n;
        }
    int coldChannels = 0;
    for (uint16_t n = 1; n <= 6; ++n)
        coldChannels += Holding(static_cast<uint16_t>(40203 + n - 1)) != 0 ? 1 : 0;
    EXPECT_EQ(coldChannels, 1);

    for (uint8_t system = 0; system < 2; ++system) {
        const HeatSystemConfig config =
            DecodeHeatSystemConfig(helper.InputRegisterImage, helper.HoldingRegisterImage, system);
        if (system >= model.HeatSystems) {
            EXPECT_EQ(config.SchemeIndex, 0) << "heat system " << system + 1 << " not used";
            continue;
        }
        EXPECT_NE(config.SchemeIndex, 0) << "heat system " << system + 1;
        for (uint8_t k = 0; k < 5; ++k) {
            if (k >= model.Flows) {
                EXPECT_FALSE(IsSchemeParamUsed(static_cast<uint8_t>(26 + k), config)) << "V" << k + 1;
            }
            if (k >= model.Thermometers) {
                EXPECT_FALSE(IsSchemeParamUsed(static_cast<uint8_t>(40 + k), config)) << "t" << k + 1;
            }
            if (k >= model.Pressures) {
                EXPECT_FALSE(IsSchemeParamUsed(static_cast<uint8_t>(50 + k), config)) << "P" << k + 1;
            }
        }
        for (uint8_t channel : {config.AirChannel, config.ControlChannel}) {
            EXPECT_TRUE(channel < model.Thermometers || channel == 5) << "heat system " << system + 1;
        }
    }

    // Nothing is counted on what the model does not have.
    const auto absent = [&](const Counter& c) {
        const char kind = c.Name[0];
        const size_t number = c.Name.size() == 2 && std::isdigit(static_cast<unsigned char>(c.Name[1]))
            ? static_cast<size_t>(c.Name[1] - '0')
            : 0;
        if ((kind == 'V' || kind == 'M') && number > model.Flows)
            return true;
        if (c.Name.rfind("Tcws", 0) == 0 && static_cast<size_t>(c.Name[4] - '0') > model.Flows)
            return true;
        return c.Name.rfind("TS2.", 0) == 0 && model.HeatSystems < 2;
    };
    for (const ArchiveStruct& r : helper.DayArchive)
        for (const Counter& c : Counters())
            if (absent(c)) {
                EXPECT_EQ(PeriodValue(r, c), 0.0) << c.Name << " on " << DateKey(r);
            }
    if (model.HeatSystems < 2)
        for (const ArchiveStruct& r : helper.HourArchive) {
            EXPECT_EQ(r.HeatSystemFlags(2), 0) << DateKey(r);
        }
}

// The operator journal's last change of each parameter is what the instrument holds now. The
// parameters' registers, and the part of the journal's value that each holds.
TEST_P(DemoStory, TheOperatorJournalEndsWithTheSettingsHeld)
{
    enum class Held { FirstByte, FirstWord, Float };
    struct Parameter {
        uint16_t Register;
        Held Value;
    };
    const std::map<uint16_t, Parameter> parameters = {
        {3, {40189, Held::FirstByte}},   // Текущий период
        {64, {40019, Held::FirstByte}},  // Разрешить использование пароля
        {67, {40301, Held::FirstWord}},  // Усреднение фильтра расхода
        {73, {40345, Held::FirstByte}},  // Режим выхода
        {129, {40080, Held::FirstByte}}, // ТС1.Канал tвозд
        {132, {40083, Held::FirstWord}}, // ТС1.dt_min
        {133, {40084, Held::FirstWord}}, // ТС1.dP_min
        {135, {40087, Held::Float}},     // ТС1.Кпр
        {268, {40203, Held::FirstByte}}, // Канал ХВС 1 .. 6
        {269, {40204, Held::FirstByte}},
        {270, {40205, Held::FirstByte}},
        {271, {40206, Held::FirstByte}},
        {272, {40207, Held::FirstByte}},
        {273, {40208, Held::FirstByte}},
    };
    std::map<uint16_t, const JournalStruct*> last;
    for (const JournalStruct& entry : helper.OperatorJournal)
        last[entry.EventCode()] = &entry;
    ASSERT_GE(last.size(), 7u);
    for (const auto& [id, entry] : last) {
        SCOPED_TRACE("parameter " + std::to_string(id));
        const auto found = parameters.find(id);
        ASSERT_NE(found, parameters.end()) << "a parameter the demo's journal changes, unknown here";
        const uint16_t reg = found->second.Register;
        const uint32_t logged = entry->NewValue();
        switch (found->second.Value) {
        case Held::FirstByte:
            EXPECT_EQ(Holding(reg) & 0xFF, logged & 0xFF);
            break;
        case Held::FirstWord:
            EXPECT_EQ(Holding(reg), logged & 0xFFFF);
            break;
        case Held::Float:
            EXPECT_EQ(static_cast<uint32_t>(Holding(reg)) << 16 | Holding(static_cast<uint16_t>(reg + 1)), logged);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, DemoStory, testing::ValuesIn(kModels),
    [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.Name).replace(3, 1, ""); });

} // namespace
