// The demo instrument of each model tells one story, checked as a user gets it: dax-sim --demo
// saves its state with --save-data, and the configurator's own loader reads the file. The hours add
// up to the days, the days to the months, the totals run on by the days and the counters by the
// hours; the settings use only what the model has; the operator journal's last change of each
// parameter is what its register holds. The archives agree with the journals as the configurator
// decodes them: hours in which a reaction stopped a heat system count time stopped and no energy,
// each heat system's abnormal-situation times are its situations' periods, a channel counts only
// while the operator journal has it switched on, and the heat energies are those of the masses
// and temperatures the records show.

#include "Subprocess.h"

#include "device/Daxcore.h"
#include "device/Daxhelper.h"
#include "device/Records.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using dax_namespace::ArchiveStruct;
using dax_namespace::HeatEnergy;
using dax_namespace::HeatTime;
using dax_namespace::JournalStruct;
using dax_namespace::TotalArchiveStruct;
using testsupport::kLineWait;
using testsupport::Subprocess;

const std::string kSim = DAXSIM_PATH;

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

// ---------------------------------------------------------------------------------------------
// The archives against the journals. Moments are counted in whole minutes of the platform's
// date-time (the instrument counts its times in minutes).

int64_t MinuteOf(DateTimeValue value)
{
    return std::llround(value * 24 * 60);
}

// Periods of time, [from, to) in minutes, merged where they overlap or meet.
class Spans {
public:
    void Add(int64_t from, int64_t to)
    {
        spans_.emplace_back(from, to);
        std::sort(spans_.begin(), spans_.end());
        std::vector<std::pair<int64_t, int64_t>> merged;
        for (const auto& span : spans_)
            if (!merged.empty() && span.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, span.second);
            else
                merged.push_back(span);
        spans_ = std::move(merged);
    }
    void Add(const Spans& other)
    {
        for (const auto& [from, to] : other.spans_)
            Add(from, to);
    }
    bool Empty() const { return spans_.empty(); }
    // Minutes of [from, to) the spans cover.
    int64_t Within(int64_t from, int64_t to) const
    {
        int64_t minutes = 0;
        for (const auto& span : spans_)
            minutes += std::max<int64_t>(0, std::min(to, span.second) - std::max(from, span.first));
        return minutes;
    }

private:
    std::vector<std::pair<int64_t, int64_t>> spans_;
};

// One abnormal situation of the decoded journal: its flag group ("Кан.НС2", "НС ТС1"), the
// flag's name and when it stood (to the clock when it still stands).
struct Situation {
    std::string Source, Name;
    int64_t From, To;
};

// A record's period: [from, to) in minutes.
struct Window {
    int64_t From, To;
};

Window HourWindow(const ArchiveStruct& r)
{
    const int64_t from = MinuteOf(r.Date()) + 60 * r.Hour();
    return {from, from + 60};
}

Window DayWindow(const ArchiveStruct& r)
{
    const int64_t from = MinuteOf(r.Date());
    return {from, from + 24 * 60};
}

Window MonthWindow(const ArchiveStruct& r)
{
    const int year = 2000 + r.Year();
    const int month = r.Month();
    return {MinuteOf(EncodeDate(year, month, 1)),
            MinuteOf(month == 12 ? EncodeDate(year + 1, 1, 1) : EncodeDate(year, month + 1, 1))};
}

// The heat systems in use (1, 2) with their configurations.
struct HeatSystem {
    size_t Number;
    HeatSystemConfig Config;
};

class DemoStoryAgainstJournals : public DemoStory {
protected:
    void SetUp() override
    {
        DemoStory::SetUp();
        clock_ = MinuteOf(EncodeDate(2000 + Holding(40001), Holding(40002), Holding(40003)) +
                          EncodeTime(Holding(40004), Holding(40005), Holding(40006), 0));
        startOfWork_ = MinuteOf(EncodeDate(2000 + Input(30001), Input(30002), Input(30003)) +
                                EncodeTime(Input(30004), Input(30005), Input(30006), 0));
        for (uint8_t system = 0; system < 2; ++system) {
            const HeatSystemConfig config =
                DecodeHeatSystemConfig(helper.InputRegisterImage, helper.HoldingRegisterImage, system);
            if (config.SchemeIndex != 0)
                heatSystems_.push_back({system + 1u, config});
        }
        // Each flag's set opens a situation and its clear closes it, as the configurator decodes them.
        std::map<std::pair<std::string, std::string>, size_t> standing;
        for (const JournalStruct& record : helper.NotStaffJournal) {
            std::vector<dax_namespace::NotStaffDecodedStruct> rows;
            ASSERT_TRUE(DecodeNotStaffJournalRecord(rows, record));
            for (const auto& row : rows) {
                const size_t blank = row.Item.find("] ");
                ASSERT_NE(blank, std::string::npos) << row.Item;
                const auto key = std::pair{row.Source, row.Item};
                if (row.State == dax_namespace::kFlagSetText) {
                    ASSERT_FALSE(standing.contains(key)) << row.Source << " " << row.Item << " set twice";
                    standing[key] = situations_.size();
                    situations_.push_back({row.Source, row.Item.substr(blank + 2), MinuteOf(row.Time), clock_});
                } else {
                    const auto open = standing.find(key);
                    ASSERT_NE(open, standing.end()) << row.Source << " " << row.Item << " cleared, never set";
                    situations_[open->second].To = MinuteOf(row.Time);
                    standing.erase(open);
                }
            }
        }
    }

    // The flag group texts of a heat system's own situations and of its channels' (by its scheme).
    static std::string OwnSource(const HeatSystem& system) { return NotStaffGroups[5 + system.Number].Source; }
    static std::vector<std::string> ChannelSources(const HeatSystem& system)
    {
        std::vector<std::string> sources;
        for (uint8_t n = 0; n < 5; ++n)
            if (IsSchemeParamUsed(static_cast<uint8_t>(SchemeParam::ChannelNS1 + n), system.Config)) {
                char text[32];
                std::snprintf(text, sizeof text, NotStaffGroups[n].Source, n + 1);
                sources.emplace_back(text);
            }
        return sources;
    }
    bool IsChannelOf(const HeatSystem& system, const Situation& s) const
    {
        const auto sources = ChannelSources(system);
        return std::find(sources.begin(), sources.end(), s.Source) != sources.end();
    }
    // The periods of the heat system's situations that `which` picks.
    Spans SpansOf(const HeatSystem& system, const std::function<bool(const Situation&)>& which) const
    {
        Spans spans;
        for (const Situation& s : situations_)
            if ((s.Source == OwnSource(system) || IsChannelOf(system, s)) && which(s))
                spans.Add(s.From, s.To);
        return spans;
    }

    // The reaction setting that answers a situation of the heat system (found by its name among
    // the operator journal's parameters), as the list text it holds; empty for a flag without one.
    std::string ReactionTo(const HeatSystem& system, const Situation& s) const
    {
        // Two channel flags answer to reactions named otherwise.
        static const std::map<std::string, std::string> kReactionNames = {
            {ChannelFlagNames[0], "Отказ основного ПР"},
            {ChannelFlagNames[3], "G_отс < Gv < G_min"},
        };
        const auto renamed = kReactionNames.find(s.Name);
        const std::string name = std::string(system.Number == 1 ? "ТС1." : "ТС2.") +
                                 (IsChannelOf(system, s) && renamed != kReactionNames.end() ? renamed->second : s.Name);
        // The reactions of heat system 1 are parameters 144.. at 40097.., those of heat system 2
        // parameters 208.. at 40147...
        const uint16_t firstId = system.Number == 1 ? 144 : 208;
        for (const OperatorParameter& parameter : OperatorParameters) {
            if (parameter.Id < firstId || parameter.Id > firstId + 20 || parameter.Name != name)
                continue;
            const auto reg = static_cast<uint16_t>(40097 + 50 * (system.Number - 1) + parameter.Id - firstId);
            const uint16_t position = Holding(reg) & 0xFF;
            return position < parameter.List.size() ? parameter.List[position] : "";
        }
        return "";
    }

    int64_t clock_ = 0;
    int64_t startOfWork_ = 0;
    std::vector<HeatSystem> heatSystems_;
    std::vector<Situation> situations_;
};

// Every situation the demo raises is one the configurator names, so that its journal and its
// archives never show a bare code; and each flag of a heat system or of its channels that has a
// reaction setting is one the instrument tests ("Нет теста" would not raise it).
TEST_P(DemoStoryAgainstJournals, RaisesOnlySituationsTheConfiguratorNames)
{
    ASSERT_FALSE(situations_.empty());
    for (const Situation& s : situations_) {
        EXPECT_FALSE(s.Name.empty()) << s.Source << " from minute " << s.From;
        for (const HeatSystem& system : heatSystems_) {
            if (s.Source == OwnSource(system) || IsChannelOf(system, s)) {
                EXPECT_NE(ReactionTo(system, s), "Нет теста") << s.Source << " " << s.Name;
            }
        }
    }
}

constexpr std::string_view kStopReaction = "Останов ТС";

// Every situation whose reaction stops a heat system ("Останов ТС") stops its counting: each hour
// and day counts as stopped ("Тос") the minutes those situations stood, an hour stopped through
// counts no energy, and the current "Тос" is their whole length.
TEST_P(DemoStoryAgainstJournals, HoursStoppedByAReactionCountTimeStoppedAndNoEnergy)
{
    ASSERT_FALSE(heatSystems_.empty());
    for (const HeatSystem& system : heatSystems_) {
        SCOPED_TRACE("heat system " + std::to_string(system.Number));
        const Spans stops =
            SpansOf(system, [&](const Situation& s) { return ReactionTo(system, s) == kStopReaction; });
        if (system.Number == 1) {
            EXPECT_FALSE(stops.Empty()) << "the story stops heat system 1";
        }
        size_t stoppedHours = 0;
        for (const ArchiveStruct& hour : helper.HourArchive) {
            const Window w = HourWindow(hour);
            const auto stopped = stops.Within(w.From, w.To);
            const std::string at = std::to_string(DateKey(hour)) + " " + std::to_string(hour.Hour()) + ":00";
            EXPECT_EQ(hour.HeatSystemTime(system.Number, HeatTime::Stop), stopped) << at;
            EXPECT_EQ(hour.HeatSystemTime(system.Number, HeatTime::Work) + stopped, hour.WorkTime()) << at;
            if (stopped == hour.WorkTime()) {
                ++stoppedHours;
                for (const HeatEnergy energy : {HeatEnergy::Q, HeatEnergy::Qo, HeatEnergy::Qgvs}) {
                    EXPECT_EQ(hour.HeatSystemEnergy(system.Number, energy), 0.0f) << at;
                }
            }
        }
        if (system.Number == 1) {
            EXPECT_GT(stoppedHours, 0u);
        }
        for (const ArchiveStruct& day : helper.DayArchive) {
            if (day.IsSkipped())
                continue;
            const Window w = DayWindow(day);
            EXPECT_EQ(day.HeatSystemTime(system.Number, HeatTime::Stop), stops.Within(w.From, w.To)) << DateKey(day);
        }
        EXPECT_EQ(Input32(static_cast<uint16_t>(30270 + 83 * (system.Number - 1))), stops.Within(startOfWork_, clock_));
    }
}

// Each abnormal-situation time of a heat system counts the minutes its situations stood, by the
// instrument's definitions: "Тос" its own "Останов ТС", "Тэп" its own "Отсутствие питания", "Тф"
// a failure of a flow, temperature or pressure converter of its channels, "Tdt" its own
// "dt < dt_min", "Tmax" a flow of its channels above G_max, "Tmin" below G_min (below the cut-off
// included); "Траб", normal work, the minutes of work without any of its or its channels'
// situations. In every hour and day record and in the current counters ("Счетчики НС").
TEST_P(DemoStoryAgainstJournals, AbnormalSituationTimesAreTheJournalsPeriods)
{
    struct Rule {
        HeatTime Time;
        const char* Caption;
        std::vector<size_t> OwnBits, ChannelBits;
    };
    const Rule rules[] = {
        {HeatTime::Stop, "Тос", {14}, {}},
        {HeatTime::Pow, "Тэп", {12}, {}},
        {HeatTime::F, "Тф", {}, {0, 5, 7}},
        {HeatTime::Dt, "Tdt", {3}, {}},
        {HeatTime::Max, "Tmax", {}, {4}},
        {HeatTime::Min, "Tmin", {}, {2, 3}},
    };
    for (const HeatSystem& system : heatSystems_) {
        SCOPED_TRACE("heat system " + std::to_string(system.Number));
        const auto& ownNames = system.Number == 1 ? HeatSystem1FlagNames : HeatSystem2FlagNames;
        const uint16_t first = static_cast<uint16_t>(30268 + 83 * (system.Number - 1));
        Spans all = SpansOf(system, [](const Situation&) { return true; });
        for (const Rule& rule : rules) {
            SCOPED_TRACE(rule.Caption);
            const Spans spans = SpansOf(system, [&](const Situation& s) {
                const bool own = s.Source == OwnSource(system);
                for (size_t bit : own ? rule.OwnBits : rule.ChannelBits)
                    if (s.Name == (own ? ownNames[bit] : ChannelFlagNames[bit]))
                        return true;
                return false;
            });
            if (system.Number == 1 && (rule.Time == HeatTime::Stop || rule.Time == HeatTime::F ||
                                       rule.Time == HeatTime::Dt || rule.Time == HeatTime::Min)) {
                EXPECT_FALSE(spans.Empty()) << "the story has them";
            }
            for (const ArchiveStruct& hour : helper.HourArchive) {
                const Window w = HourWindow(hour);
                EXPECT_EQ(hour.HeatSystemTime(system.Number, rule.Time), spans.Within(w.From, w.To))
                    << DateKey(hour) << " " << int{hour.Hour()} << ":00";
            }
            for (const ArchiveStruct& day : helper.DayArchive) {
                if (day.IsSkipped())
                    continue;
                const Window w = DayWindow(day);
                EXPECT_EQ(day.HeatSystemTime(system.Number, rule.Time), spans.Within(w.From, w.To)) << DateKey(day);
            }
            EXPECT_EQ(Input32(static_cast<uint16_t>(first + 2 * static_cast<int>(rule.Time))),
                      spans.Within(startOfWork_, clock_))
                << "current";
        }
        for (const ArchiveStruct& day : helper.DayArchive) {
            if (day.IsSkipped())
                continue;
            const Window w = DayWindow(day);
            EXPECT_EQ(day.HeatSystemTime(system.Number, HeatTime::Staff), day.WorkTime() - all.Within(w.From, w.To))
                << "Траб " << DateKey(day);
        }
        EXPECT_EQ(Input32(static_cast<uint16_t>(first + 4)), Input32(30160) - all.Within(startOfWork_, clock_))
            << "current Траб";
    }
}

// A cold-water channel counts only while the operator journal has it switched on: no volume, time
// or pressure of it in a record before, and no more minutes than it was on in any record, total
// or current counter.
TEST_P(DemoStoryAgainstJournals, AChannelCountsFromWhenItIsSwitchedOn)
{
    const uint8_t heatUnit = Holding(40180) & 0xFF, pressureUnit = Holding(40181) & 0xFF;
    size_t switchedOn = 0;
    for (size_t channel = 1; channel <= 6; ++channel) {
        SCOPED_TRACE("Канал ХВС " + std::to_string(channel));
        // A channel a heat system meters counts for it whatever the cold-water setting.
        bool metered = false;
        for (const HeatSystem& system : heatSystems_)
            metered = metered || (channel <= 5 && IsSchemeParamUsed(static_cast<uint8_t>(SchemeParam::V1 + channel - 1),
                                                                    system.Config));
        // The channel's setting changes, in order: when, and whether it is on after.
        std::vector<std::pair<int64_t, bool>> changes;
        bool onAtStart = false;
        for (const JournalStruct& record : helper.OperatorJournal) {
            dax_namespace::JournalDecodeStruct decoded;
            ASSERT_TRUE(DecodeOperatorJournalRecord(decoded, record, heatUnit, pressureUnit, 0));
            if (decoded.Parameter != "Канал ХВС " + std::to_string(channel))
                continue;
            if (changes.empty())
                onAtStart = decoded.OldText != ColdChannelModeNames[0];
            changes.emplace_back(MinuteOf(decoded.Time), decoded.NewText != ColdChannelModeNames[0]);
        }
        if (changes.empty() || metered)
            continue;
        Spans off;
        int64_t since = startOfWork_;
        bool on = onAtStart;
        for (const auto& [moment, onAfter] : changes) {
            if (!on)
                off.Add(since, moment);
            since = moment;
            on = onAfter;
            switchedOn += onAfter ? 1 : 0;
        }
        if (!on)
            off.Add(since, clock_);
        const auto onWithin = [&](Window w) {
            w.From = std::max(w.From, startOfWork_);
            return std::max<int64_t>(0, w.To - w.From) - off.Within(w.From, w.To);
        };
        const auto check = [&](const ArchiveStruct& r, Window (*window)(const ArchiveStruct&), const std::string& what) {
            if (r.IsSkipped())
                return;
            const int64_t minutes = onWithin(window(r));
            EXPECT_LE(r.ColdWaterTime(channel), minutes) << what << " " << DateKey(r);
            if (minutes == 0) {
                EXPECT_EQ(r.Volume(channel), 0.0f) << what << " " << DateKey(r);
                EXPECT_EQ(r.Pressure(channel), 0) << what << " " << DateKey(r);
            }
        };
        for (const ArchiveStruct& r : helper.HourArchive)
            check(r, HourWindow, "hour " + std::to_string(r.Hour()));
        for (const ArchiveStruct& r : helper.DayArchive)
            check(r, DayWindow, "day");
        for (const ArchiveStruct& r : helper.MonthArchive)
            check(r, MonthWindow, "month");
        for (const TotalArchiveStruct& r : helper.TotalDayArchive)
            if (!r.IsSkipped()) {
                EXPECT_LE(r.ColdWaterTime(channel),
                          onWithin({startOfWork_, MinuteOf(EncodeDate(2000 + r.Year(), r.Month(), r.Day())) + 24 * 60}))
                    << "total " << DateKey(r);
            }
        EXPECT_LE(Input32(static_cast<uint16_t>(30164 + 2 * (channel - 1))), onWithin({startOfWork_, clock_}))
            << "current";
    }
    EXPECT_GT(switchedOn, 0u) << "the story switches a cold-water channel on";
}

// The heat energies of each hour are those of the masses and temperatures it shows, by its heat
// system's formula (with the enthalpy taken as the temperature in kcal/kg, energies in Gcal) for
// the minutes it counted: the cold water's temperature the one shown (the one the settings choose:
// "Дистанционное" or the season's contract value), the hot water Qгвс = M5(h5-hх) and the heating
// Qо = Q - Qгвс where the scheme has a hot-water part, Q3 by its setting.
TEST_P(DemoStoryAgainstJournals, EnergiesAreThoseOfTheValuesShown)
{
    ASSERT_EQ(std::string(HeatUnitNames.at(Holding(40180) & 0xFF)), "Гкал");
    const std::string coldSource = ColdTempSourceNames.at(Holding(40183) & 0xFF);
    // A heat system's heat from the record's masses (t) and temperatures (°C): Gcal.
    using Heat = std::function<double(const ArchiveStruct&)>;
    const auto M = [](const ArchiveStruct& r, size_t c) { return static_cast<double>(r.Mass(c)); };
    const auto h = [](const ArchiveStruct& r, size_t c) { return r.Temperature(c) / 100.0; };
    const auto hCold = [](const ArchiveStruct& r) { return r.ColdTemperature() / 100.0; };
    const std::map<std::string, Heat> formulas = {
        {"Q = M3(h3-h4)+M5(h4-hх)",
         [&](const ArchiveStruct& r) { return M(r, 3) * (h(r, 3) - h(r, 4)) + M(r, 5) * (h(r, 4) - hCold(r)); }},
    };
    const auto heatOf = [&](const HeatSystem& system) -> Heat {
        const SchemeDescriptor descriptor = GetSchemeDescriptor(system.Config);
        if (descriptor.Formula == kFreeSchemeFormula) {
            // The free configuration: pipe 1 supplies, the others supply, return or make up.
            const uint16_t pipes = FreeSchemeFlags(system.Config);
            return [=](const ArchiveStruct& r) {
                double heat = M(r, 1) * h(r, 1);
                for (size_t pipe = 2; pipe <= static_cast<size_t>(pipes >> 8); ++pipe) {
                    const int kind = pipes >> (2 * (pipe - 2)) & 3;
                    heat += kind == 2 ? M(r, pipe) * h(r, pipe) : -M(r, pipe) * (kind == 1 ? hCold(r) : h(r, pipe));
                }
                return heat;
            };
        }
        const auto found = formulas.find(SchemeFormulaText(descriptor.Formula));
        if (found == formulas.end()) {
            ADD_FAILURE() << "a formula the demo uses, unknown here: " << SchemeFormulaText(descriptor.Formula);
            return [](const ArchiveStruct&) { return 0.0; };
        }
        return found->second;
    };
    const std::string q3Formula = Q3FormulaNames.at(Holding(40179) & 0xFF);
    for (const ArchiveStruct& hour : helper.HourArchive) {
        const std::string at = std::to_string(DateKey(hour)) + " " + std::to_string(hour.Hour()) + ":00";
        constexpr uint16_t kSummer = 0x1000; // "Летний период"
        const auto shownCold = static_cast<int16_t>(
            coldSource == "Дистанционное" ? Holding(40188) : Holding((hour.ModeFlags() & kSummer) != 0 ? 40185 : 40184));
        EXPECT_EQ(hour.ColdTemperature(), shownCold) << at;
        ASSERT_GT(hour.WorkTime(), 0) << at;
        for (const HeatSystem& system : heatSystems_) {
            const double share = static_cast<double>(hour.HeatSystemTime(system.Number, HeatTime::Work)) / hour.WorkTime();
            const double Q = hour.HeatSystemEnergy(system.Number, HeatEnergy::Q);
            EXPECT_NEAR(Q, heatOf(system)(hour) / 1000.0 * share, kShownRounding) << at << ", Q" << system.Number;
            if ((GetSchemeDescriptor(system.Config).Flags & SchemeFlag::HotWater) == 0)
                continue;
            const double gvs = hour.HeatSystemEnergy(system.Number, HeatEnergy::Qgvs);
            EXPECT_NEAR(gvs, M(hour, 5) * (h(hour, 5) - hCold(hour)) / 1000.0 * share, kShownRounding)
                << at << ", Qгвс" << system.Number;
            EXPECT_NEAR(hour.HeatSystemEnergy(system.Number, HeatEnergy::Qo), Q - gvs, 1e-6)
                << at << ", Qо" << system.Number;
        }
        const double q1 = hour.HeatSystemEnergy(1, HeatEnergy::Q), q2 = hour.HeatSystemEnergy(2, HeatEnergy::Q);
        const double q3 = q3Formula == "Q3 = Q1 + Q2" ? q1 + q2 : q3Formula == "Q3 = Q1 - Q2" ? q1 - q2 : 0.0;
        EXPECT_NEAR(hour.Q3(), q3, 1e-6) << at << ", " << q3Formula;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, DemoStoryAgainstJournals, testing::ValuesIn(kModels),
    [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.Name).replace(3, 1, ""); });

INSTANTIATE_TEST_SUITE_P(Models, DemoStory, testing::ValuesIn(kModels),
    [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.Name).replace(3, 1, ""); });

} // namespace
