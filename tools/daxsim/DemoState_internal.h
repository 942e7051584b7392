#pragma once

// What the two halves of the demo instrument share: the plant of each model, the moments of its
// story, the abnormal situations it lived through and the history of counts it recorded. The
// registers (DemoState.cpp) and the archives and journals (DemoState_history.cpp) are written
// from these alone, so that the current values, the settings, the records and the journals tell
// one story.

#include "Instrument.h"

#include "device/Daxcore.h"
#include "device/Records.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace daxsim::demo {

// The instrument's clock when the demo starts (holding registers 40001..40006): 14 June 2024,
// 10:25. The archives end with the hour 09:00 to 10:00, the day before and the month before.
constexpr std::chrono::sys_days kToday = std::chrono::year{2024} / std::chrono::June / 14;
constexpr std::chrono::sys_seconds kClock{kToday + std::chrono::hours{10} + std::chrono::minutes{25}};
constexpr std::chrono::sys_seconds kThisHour{kToday + std::chrono::hours{10}};
// Work began on 15 March 2024 at 09:30 (input registers 30001..30006).
constexpr std::chrono::sys_days kStartDay = std::chrono::year{2024} / std::chrono::March / 15;
constexpr std::chrono::sys_seconds kStartOfWork{kStartDay + std::chrono::hours{9} + std::chrono::minutes{30}};
// The day without power: no hour is counted in it and its day record is a skipped (all-zero)
// record.
constexpr std::chrono::sys_days kDayWithoutPower = std::chrono::year{2024} / std::chrono::April / 15;
constexpr uint32_t kMinutesWithoutPower = 1440;
// The hour archive holds every hour from here to the clock.
constexpr std::chrono::sys_days kFirstHourDay = std::chrono::year{2024} / std::chrono::May / 1;
// The hour record whose check word does not match.
constexpr std::chrono::sys_seconds kBadHour{std::chrono::sys_days{std::chrono::year{2024} / std::chrono::May / 20} +
                                            std::chrono::hours{13}};
// The operator switched the season to summer on 30 April at 16:00 (the season is changed by
// hand, see 40190), so the "Летний период" mode flag stands from then on.
constexpr std::chrono::sys_seconds kSummerSwitch{std::chrono::sys_days{std::chrono::year{2024} / std::chrono::April / 30} +
                                                 std::chrono::hours{16}};

// The cold water's temperature, given to the instrument from outside ("Дистанционное", 40188),
// all year.
constexpr double kColdTemperature = 8.50; // °C
// The operator switched the cold-water channel on (with its pressure) ten minutes after the
// start of work: it counts from then on.
constexpr std::chrono::sys_seconds kColdWaterOn{kStartDay + std::chrono::hours{9} + std::chrono::minutes{40}};

// How both heat systems react to abnormal situations: the list positions of the channel
// reactions (40097..40105, 50 higher for heat system 2) and of the heat-system reactions
// (40109..40117). Only the temperature converter's failure stops a heat system ("Останов ТС");
// every other situation is shown and counted ("Индикация НС"), and the pressure converter's
// failure and dP < dP_min are not tested.
constexpr std::array<uint16_t, 9> kChannelReactions = {0, 0, 0, 1, 1, 1, 0, 1, 0};
constexpr std::array<uint16_t, 9> kHeatSystemReactions = {1, 0, 1, 1, 0, 1, 1, 1, 1};
// The pipes of heat system 1's free configuration: one supply, one return, no make-up.
constexpr std::array<uint16_t, 3> kFreePipes = {1, 1, 0};

// The plant a demo instrument meters. A Dax-01 (three flow channels, two thermometers, three
// pressure sensors, one heat system): a heating circuit on the free configuration, its supply
// on channel 1 and its return on channel 2 (Q1 = M1·h1 - M2·h2), and cold water with its
// pressure on channel 3. A Dax-02 (six, five, six, two): the same heating circuit, heat system 2
// a heating circuit on channels 3 (supply) and 4 (return) with hot water drawn on channel 5
// (scheme "2.5", Q2 = M3(h3-h4) + M5(h4-hх)), and cold water with its pressure on channel 6.
// Q3 = Q1 + Q2 on both. Enthalpies are taken as the temperature in kcal/kg, so a heat flow is
// Gm (t/h) x temperature (°C) / 1000 in Gcal/h. A channel the model does not have (or the plant
// does not use) has a zero flow, temperature or pressure.
struct DemoPlant {
    Model DeviceModel;
    std::array<uint8_t, 2> Schemes;         // the scheme codes of heat systems 1 and 2 (0: not used)
    size_t ColdChannel;                     // the flow channel (1..6) of the cold-water system
    std::array<double, 6> MeanFlows;        // m³/h
    std::array<double, 5> Densities;        // t/m³ of the channels whose mass is counted, 0 for none
    std::array<double, 5> MeanTemperatures; // °C
    std::array<double, 6> Pressures;        // MPa
    std::array<double, 6> PulseWeights;     // m³ per pulse (40222..)

    bool SecondHeatSystem() const { return Schemes[1] != 0; } // heat system 2 in use (scheme "2.5")
    bool FlowInUse(size_t index) const { return MeanFlows[index] > 0; }
    bool ThermometerInUse(size_t index) const { return MeanTemperatures[index] > 0; }
    bool PressureInUse(size_t index) const { return Pressures[index] > 0; }
    double ColdPressure() const { return Pressures[ColdChannel - 1]; }
};

const DemoPlant& PlantOf(Model model);
// The model an instrument state identifies itself as.
Model ModelOf(const InstrumentState& state);

// The configuration of heat system `system` (1 or 2) as the registers hold it.
HeatSystemConfig ConfigOf(const DemoPlant& plant, size_t system);

// The plant at one moment: flows and temperatures, and the heat flows they make. Heat system
// 2's hot water is Wгвс = Gm5(h5-hх) and its heating the rest, Wо = W2 - Wгвс.
struct PlantMoment {
    std::array<double, 6> Gv{};
    std::array<double, 5> Gm{};
    std::array<double, 5> t{};
    double W1 = 0, W2 = 0, W2gvs = 0;
    double W2o() const { return W2 - W2gvs; }
    double W3() const { return W1 + W2; }
};

// The plant's means: what the counters grow by, hour after hour.
PlantMoment MeanPlant(const DemoPlant& plant);
// The plant `seconds` after the demo started: flows within 1 % and temperatures within 0.15 °C
// of their means, each on a period of its own, moving with the seconds alone (at second 0 the
// plant stands at its means).
PlantMoment PlantAt(const DemoPlant& plant, uint32_t seconds);

inline int16_t Hundredths(double value)
{
    return static_cast<int16_t>(std::lround(value * 100.0));
}

inline int16_t TenThousandths(double value)
{
    return static_cast<int16_t>(std::lround(value * 10000.0));
}

// A moment as the records keep it: year from 2000, month, day, hour, minute, second.
std::array<uint8_t, 6> Stamp(std::chrono::sys_seconds moment);

// The abnormal-situation words of an interval, as its archive record carries them.
struct PeriodFlags {
    std::array<uint8_t, 6> Channels{};
    uint16_t Hardware = 0;
    uint16_t Mode = 0;
    uint16_t HeatSystem1 = 0;
    uint16_t HeatSystem2 = 0;
};

// The flags of the situations that stood at some moment of [from, to).
PeriodFlags FlagsDuring(Model model, std::chrono::sys_seconds from, std::chrono::sys_seconds to);
// The flags standing at a moment.
PeriodFlags FlagsAt(Model model, std::chrono::sys_seconds moment);

// What a minute of work counts, by the situations standing at its start: for each heat system
// the minute counts (bit k for dax_namespace::HeatTime k: counting or stopped, in normal work,
// and the abnormal-situation times it belongs to), which thermometers measure and which
// cold-water channels are switched on (bit n for channel n + 1).
struct MinuteKinds {
    std::array<uint8_t, 2> HeatTimes{};
    uint8_t Thermometers = 0;
    uint8_t ColdWater = 0;
    bool Counts(size_t system, dax_namespace::HeatTime time) const
    {
        return (HeatTimes[system - 1] >> static_cast<int>(time) & 1) != 0;
    }
};
MinuteKinds KindsAt(Model model, std::chrono::sys_seconds moment);

// The demo's archives from the start of work to the clock. Every hour of work is counted once;
// a day record is the sum of its hours, a month record the sum of its days, and a total record
// the running sum of the day records; counters are multiples of 1/1024 and stay below 2^14, so
// that every one of these sums is exact in single precision.
struct History {
    std::vector<dax_namespace::ArchiveStruct> Hours; // from kFirstHourDay on, the bad hour included
    std::vector<dax_namespace::ArchiveStruct> Days, Months;
    std::vector<dax_namespace::TotalArchiveStruct> TotalDays, TotalMonths;
    // The running totals at kThisHour: the last total day and the hours of the clock's day.
    dax_namespace::TotalArchiveStruct Counted;
};

// Built once per model.
const History& HistoryOf(Model model);

// The archive rings and the two journals of the model's demo.
void WriteArchives(InstrumentState& state, Model model);
void WriteJournals(InstrumentState& state, Model model);

} // namespace daxsim::demo
