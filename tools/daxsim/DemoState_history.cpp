// The demo instrument's story: the abnormal situations it lived through, the hours it counted
// (summed into days, months and running totals) and the settings its operator changed.

#include "DemoState_internal.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <utility>

namespace daxsim::demo {

using dax_namespace::ArchiveStruct;
using dax_namespace::HeatEnergy;
using dax_namespace::HeatTime;
using dax_namespace::JournalStruct;
using dax_namespace::TotalArchiveStruct;

namespace {

// An abnormal situation: the journal logs its set and clear, and every archive record carries
// its flag when it stood at some moment of the record's interval. The group is the journal's
// code (0..4 channels 1..5, 6 and 7 the heat systems, 8 hardware, 9 the operating-mode flags).
// A situation without a clear still stands at the clock: the current flags show it.
struct Situation {
    std::chrono::sys_seconds Set;
    std::optional<std::chrono::sys_seconds> Clear;
    uint16_t Group;
    uint16_t Flag;
};

constexpr uint16_t kHeatSystem2Group = 7;

const std::vector<Situation>& AllSituations()
{
    using namespace std::chrono;
    const auto at = [](sys_days day, int hour, int minute, int second = 0) {
        return sys_seconds{day} + hours{hour} + minutes{minute} + seconds{second};
    };
    const auto closed = [&at](sys_days day, int setHour, int setMinute, int clearHour, int clearMinute, uint16_t group,
                              uint16_t flag) {
        return Situation{at(day, setHour, setMinute), at(day, clearHour, clearMinute), group, flag};
    };
    static const std::vector<Situation> situations = [&] {
        const sys_days may3 = year{2024} / May / 3;
        const sys_days may18 = year{2024} / May / 18;
        return std::vector<Situation>{
            closed(year{2024} / April / 2, 8, 15, 11, 40, 6, 0x0008),   // heat system 1: dt < dt_min
            closed(year{2024} / April / 16, 0, 0, 0, 1, 8, 0x1000),     // power back after the day without it
            {kSummerSwitch, std::nullopt, 9, 0x1000},                   // summer values, still in force
            closed(year{2024} / April / 30, 23, 50, 23, 55, 9, 0x0800), // a clock correction
            // A restart: the power reset and the watchdog reset it caused.
            {at(may3, 4, 11, 40), at(may3, 4, 12, 10), 8, 0x1000},
            {at(may3, 4, 12, 0), at(may3, 4, 13, 0), 8, 0x0800},
            closed(year{2024} / May / 7, 6, 0, 6, 1, 9, 0x0800),        // a clock correction
            closed(year{2024} / May / 12, 10, 5, 13, 20, 0, 0x04),      // channel 1: flow below cut-off
            closed(may18, 14, 30, 17, 45, 6, 0x0008),                   // heat system 1: dt < dt_min
            closed(may18, 15, 0, 15, 20, 6, 0x0004),                    // heat system 1: dt < 0 within it
            closed(year{2024} / May / 20, 9, 10, 12, 0, 1, 0x20),       // channel 2: thermometer fault; stops heat system 1
            closed(year{2024} / May / 25, 2, 0, 5, 30, kHeatSystem2Group, 0x1000), // heat system 2: no power
            // Channel 3: a flow converter fault (the cold water's on a Dax-01, heat system 2's
            // supply on a Dax-02).
            closed(year{2024} / June / 5, 16, 0, 16, 20, 2, 0x01),
            // The battery ran low this morning; it still is (signal 1 and event 1 follow it).
            {at(year{2024} / June / 14, 8, 20), std::nullopt, 8, 0x2000},
        };
    }();
    return situations;
}

// The flag bits the counters follow: of a measuring channel, and of a heat system.
namespace flag {
constexpr uint16_t FlowFailure = 0x01;
constexpr uint16_t BelowCutOff = 0x04;
constexpr uint16_t BelowMinimum = 0x08;
constexpr uint16_t AboveMaximum = 0x10;
constexpr uint16_t ThermometerFailure = 0x20;
constexpr uint16_t PressureFailure = 0x80;
constexpr uint16_t DtBelowMinimum = 0x0008;
constexpr uint16_t NoPower = 0x1000;
constexpr uint16_t Stopped = 0x4000; // "Останов ТС": the heat system counts no energy
} // namespace flag

constexpr std::string_view kStopReaction = "Останов ТС";

bool HeatSystemInUse(const DemoPlant& plant, size_t system)
{
    return plant.Schemes[system - 1] != 0;
}

// The measuring channels (bit n for channel n + 1) whose abnormal situations are heat system
// `system`'s, by its scheme.
uint8_t ChannelsOf(const DemoPlant& plant, size_t system)
{
    const HeatSystemConfig config = ConfigOf(plant, system);
    uint8_t channels = 0;
    for (uint8_t n = 0; n < 5; ++n)
        if (IsSchemeParamUsed(static_cast<uint8_t>(SchemeParam::ChannelNS1 + n), config))
            channels = static_cast<uint8_t>(channels | 1u << n);
    return channels;
}

// Whether a situation stops heat system `system`: a flag of the heat system or of one of its
// channels whose reaction setting (the operator journal's parameter of it, 144.. for heat
// system 1 and 208.. for heat system 2) holds "Останов ТС".
bool StopsHeatSystem(const DemoPlant& plant, const Situation& s, size_t system)
{
    // The reaction setting of each flag, by its place among the nine channel reactions and the
    // nine heat-system reactions; -1 for flags no reaction answers.
    constexpr std::array<int, 8> kChannelReaction = {0, 2, 3, 4, 5, 6, 7, 8};
    constexpr std::array<int, 15> kHeatSystemReaction = {0, 1, 2, 3, 5, 6, 7, 8, -1, -1, -1, -1, 4, -1, -1};
    const auto bit = static_cast<size_t>(std::countr_zero(s.Flag));
    const int first = system == 1 ? 144 : 208;
    int id = -1;
    uint16_t position = 0;
    if (s.Group <= 4 && (ChannelsOf(plant, system) >> s.Group & 1) != 0 && bit < kChannelReaction.size()) {
        id = first + kChannelReaction[bit];
        position = kChannelReactions[static_cast<size_t>(kChannelReaction[bit])];
    } else if (s.Group == 5 + system && bit < kHeatSystemReaction.size() && kHeatSystemReaction[bit] >= 0) {
        id = first + 12 + kHeatSystemReaction[bit];
        position = kHeatSystemReactions[static_cast<size_t>(kHeatSystemReaction[bit])];
    }
    if (id < 0)
        return false;
    const OperatorParameter* reaction = FindOperatorParameter(static_cast<uint16_t>(id));
    return reaction != nullptr && position < reaction->List.size() && reaction->List[position] == kStopReaction;
}

// The situations of the model's demo (a Dax-01 has no heat system 2), and the stops of each
// heat system they caused: "Останов ТС" stands while any situation whose reaction stops the
// heat system does, set and cleared with them.
std::vector<Situation> MakeSituations(Model model)
{
    const DemoPlant& plant = PlantOf(model);
    std::vector<Situation> situations;
    for (const Situation& s : AllSituations())
        if (s.Group != kHeatSystem2Group || plant.SecondHeatSystem())
            situations.push_back(s);
    const size_t causes = situations.size();
    for (size_t system = 1; system <= 2; ++system) {
        if (!HeatSystemInUse(plant, system))
            continue;
        std::vector<Situation> stops;
        for (size_t i = 0; i < causes; ++i)
            if (StopsHeatSystem(plant, situations[i], system))
                stops.push_back(situations[i]);
        std::sort(stops.begin(), stops.end(), [](const Situation& a, const Situation& b) { return a.Set < b.Set; });
        std::vector<Situation> merged;
        for (const Situation& s : stops) {
            if (!merged.empty() && (!merged.back().Clear || *merged.back().Clear >= s.Set)) {
                if (merged.back().Clear && (!s.Clear || *s.Clear > *merged.back().Clear))
                    merged.back().Clear = s.Clear;
                continue;
            }
            merged.push_back({s.Set, s.Clear, static_cast<uint16_t>(5 + system), flag::Stopped});
        }
        situations.insert(situations.end(), merged.begin(), merged.end());
    }
    return situations;
}

const std::vector<Situation>& Situations(Model model)
{
    static const std::vector<Situation> dax01 = MakeSituations(Model::Dax01);
    static const std::vector<Situation> dax02 = MakeSituations(Model::Dax02);
    return model == Model::Dax01 ? dax01 : dax02;
}

void AddFlag(PeriodFlags& flags, const Situation& s)
{
    if (s.Group <= 4)
        flags.Channels[s.Group] = static_cast<uint8_t>(flags.Channels[s.Group] | s.Flag);
    else if (s.Group == 6)
        flags.HeatSystem1 |= s.Flag;
    else if (s.Group == kHeatSystem2Group)
        flags.HeatSystem2 |= s.Flag;
    else if (s.Group == 8)
        flags.Hardware |= s.Flag;
    else if (s.Group == 9)
        flags.Mode |= s.Flag;
}

// The date bytes (and, for the hour archive, the hour) of an archive record.
template <typename Record>
void PutDate(Record& record, std::chrono::sys_seconds moment, size_t dateBytes)
{
    const auto stamp = Stamp(moment);
    std::copy_n(stamp.begin(), dateBytes, record.bytes.begin());
}

void PutFlags(ArchiveStruct& r, const PeriodFlags& flags)
{
    for (size_t c = 1; c <= 6; ++c)
        r.WriteU8(ArchiveStruct::ChannelFlagsOffset(c), flags.Channels[c - 1]);
    r.WriteU16(ArchiveStruct::kHardwareFlags, flags.Hardware);
    r.WriteU16(ArchiveStruct::kModeFlags, flags.Mode);
    r.WriteU16(ArchiveStruct::HeatSystemFlagsOffset(1), flags.HeatSystem1);
    r.WriteU16(ArchiveStruct::HeatSystemFlagsOffset(2), flags.HeatSystem2);
}

// A counter as the demo's records keep it: a multiple of 1/1024, so that the sums of the
// archives (below 2^14 each) are exact in single precision.
float Counted(double value)
{
    return static_cast<float>(std::round(value * 1024.0) / 1024.0);
}

// Offsets of a period record's fields: from `first` below `end`, `step` bytes apart, then `count`
// more of each heat system's block from its offset `block`.
std::vector<size_t> FieldOffsets(size_t first, size_t end, size_t step, size_t block, size_t count)
{
    std::vector<size_t> offsets;
    for (size_t offset = first; offset < end; offset += step)
        offsets.push_back(offset);
    for (size_t system = 1; system <= 2; ++system)
        for (size_t i = 0; i < count; ++i)
            offsets.push_back(ArchiveStruct::HeatSystemOffset(system) + block + step * i);
    return offsets;
}

// The counters (f32: volumes, masses, Q3, the heat energies of both blocks), the minute counts
// (u16: the instrument's and both blocks') and the temperatures and pressures (i16, means over
// the minutes of work) of a period record.
std::vector<size_t> CounterOffsets()
{
    return FieldOffsets(ArchiveStruct::kVolume, ArchiveStruct::kTemperature, 4, ArchiveStruct::kBlockEnergy, 9);
}

std::vector<size_t> MinuteOffsets()
{
    return FieldOffsets(ArchiveStruct::kWorkTime, ArchiveStruct::kChannelFlags, 2, ArchiveStruct::kBlockTime, 8);
}

std::vector<size_t> MeanOffsets()
{
    return FieldOffsets(ArchiveStruct::kTemperature, ArchiveStruct::kWorkTime, 2, 0, 0);
}

// A period record with the minutes behind each of its means (MeanOffsets order): how long each
// temperature and pressure was measured.
struct MeasuredRecord {
    ArchiveStruct Record;
    std::vector<double> Minutes = std::vector<double>(MeanOffsets().size());
};

// A longer period made of shorter ones: counters and minutes summed, temperatures and pressures
// averaged over the minutes each was measured (none measured: 0).
class PeriodSum {
public:
    void Add(const MeasuredRecord& part)
    {
        for (size_t offset : CounterOffsets())
            sum_.WriteF32(offset, sum_.ReadF32(offset) + part.Record.ReadF32(offset));
        for (size_t offset : MinuteOffsets())
            sum_.WriteU16(offset, static_cast<uint16_t>(sum_.ReadU16(offset) + part.Record.ReadU16(offset)));
        const std::vector<size_t> means = MeanOffsets();
        for (size_t i = 0; i < means.size(); ++i) {
            weighted_.at(i) += part.Record.ReadI16(means[i]) * part.Minutes.at(i);
            minutes_.at(i) += part.Minutes.at(i);
        }
        ++parts_;
    }
    bool Empty() const { return parts_ == 0; }

    // The record of the period from `start` (dated with `dateBytes` of it) with the flags of
    // [start, end).
    MeasuredRecord Record(Model model, std::chrono::sys_seconds start, std::chrono::sys_seconds end) const
    {
        MeasuredRecord r{sum_, minutes_};
        const std::vector<size_t> means = MeanOffsets();
        for (size_t i = 0; i < means.size(); ++i) {
            const long mean = minutes_.at(i) > 0 ? std::lround(weighted_.at(i) / minutes_.at(i)) : 0;
            r.Record.WriteI16(means[i], static_cast<int16_t>(mean));
        }
        PutDate(r.Record, start, 3);
        PutFlags(r.Record, FlagsDuring(model, start, end));
        r.Record.StoreCheckWord();
        return r;
    }

private:
    ArchiveStruct sum_;
    std::vector<double> weighted_ = std::vector<double>(MeanOffsets().size()); // temperature or pressure x minutes
    std::vector<double> minutes_ = std::vector<double>(MeanOffsets().size());
    size_t parts_ = 0;
};

// The weather of the demo's days, a week that repeats: each day's flows in percent of the means
// and its temperatures in hundredths of a degree off them.
constexpr int kDayFlowPercent[7] = {0, 3, -2, 4, -3, 1, -1};
constexpr int kDayTemperature[7] = {0, -20, 15, -10, 25, -5, 10};

// What the minutes of one hour counted: of work (power on, from the start of work), of each
// heat system's times, of each time while its heat system counted energy, of each thermometer
// measuring and each cold-water channel switched on.
struct HourMinutes {
    uint16_t Work = 0;
    std::array<std::array<uint16_t, 8>, 2> Times{};
    std::array<std::array<uint16_t, 8>, 2> Counting{};
    std::array<uint16_t, 5> Thermometers{};
    std::array<uint16_t, 6> ColdWater{};
};

// The minutes of work of [from, to), each as the situations standing at its start make it.
HourMinutes MinutesOf(Model model, std::chrono::sys_seconds from, std::chrono::sys_seconds to)
{
    HourMinutes h;
    for (std::chrono::sys_seconds minute = from; minute < to; minute += std::chrono::minutes{1}) {
        const MinuteKinds kinds = KindsAt(model, minute);
        ++h.Work;
        for (size_t system = 1; system <= 2; ++system) {
            const bool counting = kinds.Counts(system, HeatTime::Work);
            for (size_t t = 0; t < 8; ++t)
                if (kinds.Counts(system, static_cast<HeatTime>(t))) {
                    ++h.Times[system - 1][t];
                    h.Counting[system - 1][t] = static_cast<uint16_t>(h.Counting[system - 1][t] + (counting ? 1 : 0));
                }
        }
        for (size_t n = 0; n < 5; ++n)
            h.Thermometers[n] = static_cast<uint16_t>(h.Thermometers[n] + (kinds.Thermometers >> n & 1));
        for (size_t n = 0; n < 6; ++n)
            h.ColdWater[n] = static_cast<uint16_t>(h.ColdWater[n] + (kinds.ColdWater >> n & 1));
    }
    return h;
}

// The hour of work of `minutes` at the plant's means, varied by the day `day` (days since the
// start of work) and the hour `wobble` (-2..2 % steps that average out), temperatures and
// pressures as the records keep them (0.01 °C, 0.0001 MPa). Masses and volumes count every
// minute of work (a cold-water channel only while it is switched on); a temperature is the one
// its thermometer measured, none when it measured nothing. The heat energies come from the
// record's own masses and temperatures by each heat system's formula (enthalpy taken as the
// temperature, kcal/kg), for the minutes it counted energy; each abnormal-situation energy is
// that of the minutes its situation stood while the heat system counted.
MeasuredRecord HourOfWork(const DemoPlant& plant, const HourMinutes& minutes, int day, int wobble)
{
    MeasuredRecord m;
    ArchiveStruct& r = m.Record;
    const PlantMoment mean = MeanPlant(plant);
    const double perMinute =
        (1.0 + 0.01 * kDayFlowPercent[day % 7]) * (1.0 + 0.02 * static_cast<double>(wobble % 5 - 2)) / 60.0;
    const auto minutesOfChannel = [&](size_t c) {
        return c == plant.ColdChannel ? minutes.ColdWater[c - 1] : minutes.Work;
    };
    for (size_t c = 1; c <= 6; ++c)
        r.WriteF32(ArchiveStruct::VolumeOffset(c), Counted(mean.Gv[c - 1] * perMinute * minutesOfChannel(c)));
    for (size_t c = 1; c <= 5; ++c)
        r.WriteF32(ArchiveStruct::MassOffset(c), Counted(mean.Gm[c - 1] * perMinute * minutes.Work));

    // The means and the minutes behind them, in MeanOffsets order: t1..t5, tхв, P1..P6, Pхв.
    size_t field = 0;
    for (size_t c = 1; c <= 5; ++c, ++field) {
        const uint16_t measured = plant.ThermometerInUse(c - 1) ? minutes.Thermometers[c - 1] : 0;
        m.Minutes[field] = measured;
        if (measured > 0)
            r.WriteI16(ArchiveStruct::TemperatureOffset(c),
                       static_cast<int16_t>(Hundredths(plant.MeanTemperatures[c - 1]) + kDayTemperature[day % 7] -
                                            15 * (wobble % 4)));
    }
    r.WriteI16(ArchiveStruct::kColdTemperature, Hundredths(kColdTemperature));
    m.Minutes[field++] = minutes.Work;
    for (size_t c = 1; c <= 6; ++c, ++field) {
        const uint16_t measured = plant.PressureInUse(c - 1) ? minutesOfChannel(c) : 0;
        m.Minutes[field] = measured;
        if (measured > 0)
            r.WriteI16(ArchiveStruct::PressureOffset(c), TenThousandths(plant.Pressures[c - 1]));
    }
    r.WriteI16(ArchiveStruct::kColdPressure, TenThousandths(plant.ColdPressure()));
    m.Minutes[field++] = minutes.Work;

    r.WriteU16(ArchiveStruct::kWorkTime, minutes.Work);
    r.WriteU16(ArchiveStruct::ColdWaterTimeOffset(plant.ColdChannel), minutes.ColdWater[plant.ColdChannel - 1]);

    const auto M = [&r](size_t c) { return static_cast<double>(r.Mass(c)); };
    const auto t = [&r](size_t c) { return r.Temperature(c) / 100.0; };
    const double tCold = r.ColdTemperature() / 100.0;
    // The heat of the whole hour by the formulas: heat system 1 Q = M1·h1-M2·h2; heat system 2
    // Q = M3(h3-h4)+M5(h4-hх) with its hot water Qгвс = M5(h5-hх).
    const std::array<double, 2> heat = {(M(1) * t(1) - M(2) * t(2)) / 1000.0,
                                        (M(3) * (t(3) - t(4)) + M(5) * (t(4) - tCold)) / 1000.0};
    const std::array<double, 2> hotWater = {0.0, M(5) * (t(5) - tCold) / 1000.0};
    float q3 = 0;
    for (size_t system = 1; system <= 2; ++system) {
        if (!HeatSystemInUse(plant, system))
            continue;
        const auto& times = minutes.Times[system - 1];
        const auto& counting = minutes.Counting[system - 1];
        const auto share = [&](uint16_t of) { return static_cast<double>(of) / minutes.Work; };
        const double counted = share(times[static_cast<size_t>(HeatTime::Work)]);
        const float q = Counted(heat[system - 1] * counted);
        r.WriteF32(ArchiveStruct::HeatEnergyOffset(system, HeatEnergy::Q), q);
        if (system == 2) {
            const float gvs = Counted(hotWater[system - 1] * counted);
            r.WriteF32(ArchiveStruct::HeatEnergyOffset(system, HeatEnergy::Qo), q - gvs);
            r.WriteF32(ArchiveStruct::HeatEnergyOffset(system, HeatEnergy::Qgvs), gvs);
        }
        for (auto k = static_cast<size_t>(HeatTime::Staff); k < 8; ++k)
            r.WriteF32(ArchiveStruct::HeatEnergyOffset(system, static_cast<HeatEnergy>(k + 1)),
                       Counted(heat[system - 1] * share(counting[k])));
        for (size_t k = 0; k < 8; ++k)
            r.WriteU16(ArchiveStruct::HeatTimeOffset(system, static_cast<HeatTime>(k)), times[k]);
        q3 += q;
    }
    r.WriteF32(ArchiveStruct::kQ3, q3);
    return m;
}

// Adds the counters of a period record to running totals: volumes, masses, Q3 and the heat
// energies as floats, each minute count into its 32-bit total.
void AddToTotals(TotalArchiveStruct& t, const ArchiveStruct& r)
{
    for (size_t offset = ArchiveStruct::kVolume; offset < ArchiveStruct::kTemperature; offset += 4)
        t.WriteF32(offset, t.ReadF32(offset) + r.ReadF32(offset));
    for (size_t i = 0; i < 16; ++i)
        t.WriteU32(TotalArchiveStruct::kWorkTime + 4 * i,
                   t.ReadU32(TotalArchiveStruct::kWorkTime + 4 * i) + r.ReadU16(ArchiveStruct::kWorkTime + 2 * i));
    for (size_t system = 1; system <= 2; ++system) {
        for (size_t i = 0; i < 9; ++i) {
            const size_t to = TotalArchiveStruct::HeatSystemOffset(system) + 4 * i;
            t.WriteF32(to, t.ReadF32(to) + r.ReadF32(ArchiveStruct::HeatSystemOffset(system) + 4 * i));
        }
        for (size_t i = 0; i < 8; ++i) {
            const size_t to = TotalArchiveStruct::HeatSystemOffset(system) + TotalArchiveStruct::kBlockTime + 4 * i;
            t.WriteU32(to, t.ReadU32(to) +
                               r.ReadU16(ArchiveStruct::HeatSystemOffset(system) + ArchiveStruct::kBlockTime + 2 * i));
        }
    }
}

History MakeHistory(Model model)
{
    using namespace std::chrono;
    const DemoPlant& plant = PlantOf(model);
    History h;
    TotalArchiveStruct totals;
    PeriodSum month;
    sys_days monthStart{year_month_day{kStartDay}.year() / year_month_day{kStartDay}.month() / 1};
    int index = 0; // hours of work so far: the wobble of each
    int dayIndex = 0;
    for (sys_days day = kStartDay; day < kToday + days{1}; day += days{1}, ++dayIndex) {
        // The hours of the day, from the start of work and up to the clock; none on the day
        // without power. Each is dated by the hour it begins.
        PeriodSum daySum;
        if (day != kDayWithoutPower) {
            for (sys_seconds hour{day}; hour < sys_seconds{day + days{1}} && hour < kThisHour; hour += hours{1}) {
                if (hour + hours{1} <= kStartOfWork)
                    continue;
                MeasuredRecord r =
                    HourOfWork(plant, MinutesOf(model, std::max(hour, kStartOfWork), hour + hours{1}), dayIndex, index++);
                PutDate(r.Record, hour, 4);
                PutFlags(r.Record, FlagsDuring(model, hour, hour + hours{1}));
                r.Record.StoreCheckWord();
                daySum.Add(r);
                if (day >= kFirstHourDay) {
                    if (hour == kBadHour)
                        r.Record.bytes[dax_namespace::kArchiveCheckWordOffset] ^= 0xFF;
                    h.Hours.push_back(r.Record);
                }
            }
        }
        if (day == kToday) {
            // The clock's day has no records yet: what it counted so far is in the counters.
            h.Counted = totals;
            if (!daySum.Empty())
                AddToTotals(h.Counted, daySum.Record(model, sys_seconds{day}, kThisHour).Record);
            break;
        }
        ArchiveStruct r; // the day without power: a skipped record
        if (day == kDayWithoutPower) {
            totals.WriteU32(TotalArchiveStruct::kOffPowerTime,
                            totals.ReadU32(TotalArchiveStruct::kOffPowerTime) + kMinutesWithoutPower);
        } else {
            const MeasuredRecord dayRecord = daySum.Record(model, sys_seconds{day}, sys_seconds{day + days{1}});
            r = dayRecord.Record;
            AddToTotals(totals, r);
            month.Add(dayRecord);
        }
        h.Days.push_back(r);
        TotalArchiveStruct total = totals;
        PutDate(total, sys_seconds{day}, 3);
        total.StoreCheckWord();
        h.TotalDays.push_back(total);
        // The last day of a month closes its month record and its total month record.
        if (year_month_day{day + days{1}}.month() != year_month_day{day}.month()) {
            const sys_days next = day + days{1};
            h.Months.push_back(month.Record(model, sys_seconds{monthStart}, sys_seconds{next}).Record);
            TotalArchiveStruct totalMonth = totals;
            PutDate(totalMonth, sys_seconds{monthStart}, 3);
            totalMonth.StoreCheckWord();
            h.TotalMonths.push_back(totalMonth);
            month = PeriodSum{};
            monthStart = next;
        }
    }
    return h;
}

// The positions of a ring from its oldest record to its newest.
std::vector<uint16_t> ReadingOrder(const RecordRing& ring)
{
    std::vector<uint16_t> positions;
    for (uint16_t p = ring.First; p != ring.Next; p = p == ring.Highest ? 0 : static_cast<uint16_t>(p + 1))
        positions.push_back(p);
    return positions;
}

// A ring of `highest` + 1 empty slots holding `count` records from position `first` on.
RecordRing HistoryRing(uint8_t type, uint16_t highest, uint16_t first, size_t count)
{
    RecordRing ring;
    ring.Highest = highest;
    ring.First = first;
    ring.Next = static_cast<uint16_t>((first + count) % (size_t{highest} + 1));
    ring.Slots.assign(size_t{highest} + 1, std::vector<uint8_t>(RecordSize(type), 0xFF));
    return ring;
}

// Stores the records into the ring in reading order.
template <typename Record>
void FillRing(RecordRing& ring, const std::vector<Record>& records)
{
    const auto positions = ReadingOrder(ring);
    for (size_t i = 0; i < positions.size() && i < records.size(); ++i)
        ring.Slots[positions[i]] = std::vector<uint8_t>(records[i].bytes.begin(), records[i].bytes.end());
}

// A journal stamp: the date and time of day.
JournalStruct Entry(std::chrono::sys_seconds moment)
{
    JournalStruct r;
    const auto stamp = Stamp(moment);
    std::copy(stamp.begin(), stamp.end(), r.bytes.begin());
    return r;
}

} // namespace

std::array<uint8_t, 6> Stamp(std::chrono::sys_seconds moment)
{
    using namespace std::chrono;
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss time{moment - day};
    return {static_cast<uint8_t>(static_cast<int>(date.year()) - 2000), static_cast<uint8_t>(unsigned{date.month()}),
            static_cast<uint8_t>(unsigned{date.day()}), static_cast<uint8_t>(time.hours().count()),
            static_cast<uint8_t>(time.minutes().count()), static_cast<uint8_t>(time.seconds().count())};
}

PeriodFlags FlagsDuring(Model model, std::chrono::sys_seconds from, std::chrono::sys_seconds to)
{
    PeriodFlags flags;
    for (const Situation& s : Situations(model))
        if (s.Set < to && (!s.Clear || *s.Clear > from))
            AddFlag(flags, s);
    return flags;
}

PeriodFlags FlagsAt(Model model, std::chrono::sys_seconds moment)
{
    PeriodFlags flags;
    for (const Situation& s : Situations(model))
        if (s.Set <= moment && (!s.Clear || *s.Clear > moment))
            AddFlag(flags, s);
    return flags;
}

MinuteKinds KindsAt(Model model, std::chrono::sys_seconds moment)
{
    const DemoPlant& plant = PlantOf(model);
    static const std::array<uint8_t, 2> dax01Channels = {ChannelsOf(PlantOf(Model::Dax01), 1),
                                                         ChannelsOf(PlantOf(Model::Dax01), 2)};
    static const std::array<uint8_t, 2> dax02Channels = {ChannelsOf(PlantOf(Model::Dax02), 1),
                                                         ChannelsOf(PlantOf(Model::Dax02), 2)};
    const std::array<uint8_t, 2>& channelsOf = model == Model::Dax01 ? dax01Channels : dax02Channels;
    const PeriodFlags flags = FlagsAt(model, moment);
    MinuteKinds kinds;
    for (size_t system = 1; system <= 2; ++system) {
        if (!HeatSystemInUse(plant, system))
            continue;
        uint16_t channels = 0; // the flags of its channels
        for (size_t n = 0; n < 5; ++n)
            if ((channelsOf[system - 1] >> n & 1) != 0)
                channels |= flags.Channels[n];
        const uint16_t own = system == 1 ? flags.HeatSystem1 : flags.HeatSystem2;
        const bool stopped = (own & flag::Stopped) != 0;
        const auto counts = [&](HeatTime time, bool yes) {
            if (yes)
                kinds.HeatTimes[system - 1] =
                    static_cast<uint8_t>(kinds.HeatTimes[system - 1] | 1u << static_cast<int>(time));
        };
        counts(HeatTime::Work, !stopped);
        counts(HeatTime::Stop, stopped);
        counts(HeatTime::Staff, own == 0 && channels == 0); // normal work: no situation of its own or its channels
        counts(HeatTime::Pow, (own & flag::NoPower) != 0);
        counts(HeatTime::F, (channels & (flag::FlowFailure | flag::ThermometerFailure | flag::PressureFailure)) != 0);
        counts(HeatTime::Dt, (own & flag::DtBelowMinimum) != 0);
        counts(HeatTime::Max, (channels & flag::AboveMaximum) != 0);
        counts(HeatTime::Min, (channels & (flag::BelowCutOff | flag::BelowMinimum)) != 0);
    }
    for (size_t n = 0; n < 5; ++n)
        if (plant.ThermometerInUse(n) && (flags.Channels[n] & flag::ThermometerFailure) == 0)
            kinds.Thermometers = static_cast<uint8_t>(kinds.Thermometers | 1u << n);
    if (moment >= kColdWaterOn)
        kinds.ColdWater = static_cast<uint8_t>(1u << (plant.ColdChannel - 1));
    return kinds;
}

const History& HistoryOf(Model model)
{
    static const History dax01 = MakeHistory(Model::Dax01);
    static const History dax02 = MakeHistory(Model::Dax02);
    return model == Model::Dax01 ? dax01 : dax02;
}

void WriteArchives(InstrumentState& state, Model model)
{
    const History& history = HistoryOf(model);
    // Rings as large as an instrument's; the hour ring has wrapped.
    state.Rings[0] = HistoryRing(0, 1199, 1000, history.Hours.size());
    state.Rings[1] = HistoryRing(1, 127, 0, history.Days.size());
    state.Rings[2] = HistoryRing(2, 23, 0, history.Months.size());
    state.Rings[3] = HistoryRing(3, 127, 0, history.TotalDays.size());
    state.Rings[4] = HistoryRing(4, 23, 0, history.TotalMonths.size());
    FillRing(state.Rings[0], history.Hours);
    FillRing(state.Rings[1], history.Days);
    FillRing(state.Rings[2], history.Months);
    FillRing(state.Rings[3], history.TotalDays);
    FillRing(state.Rings[4], history.TotalMonths);
}

void WriteJournals(InstrumentState& state, Model model)
{
    using namespace std::chrono;
    // Each situation's set and, when it was cleared, its clear, one flag per entry, in the
    // order they happened.
    std::vector<std::pair<sys_seconds, JournalStruct>> logged;
    for (const Situation& s : Situations(model)) {
        for (const bool set : {true, false}) {
            if (!set && !s.Clear)
                continue;
            const sys_seconds moment = set ? s.Set : *s.Clear;
            JournalStruct r = Entry(moment);
            r.WriteU16(JournalStruct::kCode, s.Group);
            r.WriteU32(JournalStruct::kOldValue, set ? 0 : s.Flag);
            r.WriteU32(JournalStruct::kNewValue, set ? s.Flag : 0);
            logged.emplace_back(moment, r);
        }
    }
    std::stable_sort(logged.begin(), logged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<JournalStruct> notStaff;
    for (const auto& entry : logged)
        notStaff.push_back(entry.second);

    // Settings changed by the operator: when, parameter id, value type, old and new value. The
    // registers hold each parameter's last new value.
    const DemoPlant& plant = PlantOf(model);
    const auto at = [](sys_days day, int hour, int minute) { return sys_seconds{day} + hours{hour} + minutes{minute}; };
    struct Change {
        sys_seconds Moment;
        uint16_t Id;
        uint8_t Type;
        uint32_t Old, New;
    };
    std::vector<Change> changes = {
        {at(year{2024} / March / 15, 9, 35), 64, 1, 0, 1}, // password in use (40019)
        // The cold-water channel switched on, with its pressure (40203 + channel - 1).
        {kColdWaterOn, static_cast<uint16_t>(267 + plant.ColdChannel), 2, 0, 2},
        {at(year{2024} / April / 2, 14, 20), 67, 4, 1, 2},  // flow filter averaging (40301)
        {at(year{2024} / April / 30, 16, 0), 3, 2, 0, 1},   // season: summer (40189, kSummerSwitch)
    };
    if (plant.SecondHeatSystem()) {
        // ТС1.Канал tвозд: t5 measures heat system 2's hot water, not the air (40080).
        changes.push_back({at(year{2024} / May / 6, 10, 30), 129, 2, 4, 5});
    }
    const std::vector<Change> later = {
        {at(year{2024} / May / 6, 10, 31), 132, 11, 300, 200},   // ТС1.dt_min, 0.01 °C (40083)
        {at(year{2024} / May / 15, 14, 0), 133, 12, 200, 150},   // ТС1.dP_min, 0.0001 MPa (40084)
        {at(year{2024} / May / 21, 9, 45), 135, 8, std::bit_cast<uint32_t>(1.02f), std::bit_cast<uint32_t>(1.03f)}, // ТС1.Кпр (40087)
        {at(year{2024} / June / 3, 11, 0), 73, 2, 0, 1},         // output mode: the signal mask (40345)
    };
    changes.insert(changes.end(), later.begin(), later.end());
    std::vector<JournalStruct> operations;
    for (const Change& c : changes) {
        JournalStruct r = Entry(c.Moment);
        r.WriteU16(JournalStruct::kCode, static_cast<uint16_t>(c.Type << 12 | c.Id));
        r.WriteU32(JournalStruct::kOldValue, c.Old);
        r.WriteU32(JournalStruct::kNewValue, c.New);
        operations.push_back(r);
    }
    state.Rings[5] = HistoryRing(5, 511, 0, notStaff.size());
    state.Rings[6] = HistoryRing(6, 255, 0, operations.size());
    FillRing(state.Rings[5], notStaff);
    FillRing(state.Rings[6], operations);
}

} // namespace daxsim::demo
