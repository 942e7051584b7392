#include "DemoState.h"
#include "DemoState_internal.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace daxsim {

using namespace demo;

namespace {

// Writes typed values into the registers of a state, as the instrument keeps them: 16-bit
// registers high byte first, 32-bit values high word first.
class RegisterWriter {
public:
    explicit RegisterWriter(InstrumentState& state) : state_(state) {}

    void Word(uint16_t reg, uint16_t value) { state_.SetRegister(reg, value); }
    void Signed(uint16_t reg, int16_t value) { Word(reg, static_cast<uint16_t>(value)); }
    // One register each from `first`.
    void Words(uint16_t first, std::initializer_list<uint16_t> values)
    {
        for (uint16_t value : values)
            Word(first++, value);
    }
    void SignedWords(uint16_t first, std::initializer_list<int16_t> values)
    {
        for (int16_t value : values)
            Signed(first++, value);
    }
    void U32(uint16_t reg, uint32_t value)
    {
        Word(reg, static_cast<uint16_t>(value >> 16));
        Word(static_cast<uint16_t>(reg + 1), static_cast<uint16_t>(value));
    }
    void I32(uint16_t reg, int32_t value) { U32(reg, static_cast<uint32_t>(value)); }
    void Float(uint16_t reg, float value) { U32(reg, std::bit_cast<uint32_t>(value)); }
    // Values `step` registers apart from `first`.
    void Floats(uint16_t first, uint16_t step, std::initializer_list<float> values)
    {
        for (float value : values) {
            Float(first, value);
            first = static_cast<uint16_t>(first + step);
        }
    }
    void U32s(uint16_t first, uint16_t step, std::initializer_list<uint32_t> values)
    {
        for (uint32_t value : values) {
            U32(first, value);
            first = static_cast<uint16_t>(first + step);
        }
    }
    // An exact counter: the signed 32-bit integer part, then the fraction as a single.
    void Exact(uint16_t reg, double value)
    {
        const double integer = std::trunc(value);
        I32(reg, static_cast<int32_t>(integer));
        Float(static_cast<uint16_t>(reg + 2), static_cast<float>(value - integer));
    }
    void Exacts(uint16_t first, std::initializer_list<double> values)
    {
        for (double value : values) {
            Exact(first, value);
            first = static_cast<uint16_t>(first + 4);
        }
    }
    // A Windows-1251 text of `bytes` bytes, zero-padded; with pairSwap its bytes are stored
    // swapped in pairs, as the instrument keeps its names and numbers.
    void Text(uint16_t first, size_t bytes, std::string_view utf8, bool pairSwap)
    {
        std::string text = platform::Utf8ToCp1251(utf8);
        text.resize(bytes, '\0');
        if (pairSwap)
            for (size_t i = 0; i + 1 < text.size(); i += 2)
                std::swap(text[i], text[i + 1]);
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            Word(static_cast<uint16_t>(first + i / 2),
                 static_cast<uint16_t>(static_cast<uint8_t>(text[i]) << 8 | static_cast<uint8_t>(text[i + 1])));
    }
    // An IPv4 address as the instrument keeps it: the fourth octet first.
    void Ip(uint16_t reg, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
    {
        Word(reg, static_cast<uint16_t>(d << 8 | c));
        Word(static_cast<uint16_t>(reg + 1), static_cast<uint16_t>(b << 8 | a));
    }

private:
    InstrumentState& state_;
};

} // namespace

namespace demo {

const DemoPlant& PlantOf(Model model)
{
    static const DemoPlant dax01{
        Model::Dax01,
        {0x59, 0x00},
        3,
        {4.25, 4.20, 1.50, 0, 0, 0},
        {0.9640, 0.9826, 0, 0, 0},
        {92.50, 61.20, 0, 0, 0},
        {0.60, 0.40, 0.25, 0, 0, 0},
        {0.01, 0.01, 0.01, 0, 0, 0},
    };
    static const DemoPlant dax02{
        Model::Dax02,
        {0x59, 0x25},
        6,
        {4.25, 4.20, 2.10, 2.05, 0.40, 1.50},
        {0.9640, 0.9826, 0.9653, 0.9838, 0.9857},
        {92.50, 61.20, 90.00, 58.30, 55.20},
        {0.60, 0.40, 0.55, 0.35, 0.30, 0.25},
        {0.01, 0.01, 0.001, 0.001, 0.001, 0.01},
    };
    return model == Model::Dax01 ? dax01 : dax02;
}

Model ModelOf(const InstrumentState& state)
{
    return std::string_view(reinterpret_cast<const char*>(state.ModelText.data()), state.ModelText.size()) == "DAX-01"
               ? Model::Dax01
               : Model::Dax02;
}

HeatSystemConfig ConfigOf(const DemoPlant& plant, size_t system)
{
    HeatSystemConfig config;
    config.System = static_cast<uint8_t>(system - 1);
    config.SchemeIndex = SchemeCodeToIndex(plant.Schemes[system - 1]);
    if (system == 1) {
        config.DirectPipes = static_cast<uint8_t>(kFreePipes[0]);
        config.ReversePipes = static_cast<uint8_t>(kFreePipes[1]);
        config.MakeUpPipes = static_cast<uint8_t>(kFreePipes[2]);
    }
    return config;
}

namespace {

PlantMoment Plant(const DemoPlant& plant, const std::array<double, 6>& flows, const std::array<double, 5>& temperatures)
{
    PlantMoment p;
    p.Gv = flows;
    p.t = temperatures;
    for (size_t n = 0; n < 5; ++n)
        p.Gm[n] = p.Gv[n] * plant.Densities[n];
    p.W1 = (p.Gm[0] * p.t[0] - p.Gm[1] * p.t[1]) / 1000.0;
    if (plant.SecondHeatSystem()) {
        p.W2 = (p.Gm[2] * (p.t[2] - p.t[3]) + p.Gm[4] * (p.t[3] - kColdTemperature)) / 1000.0;
        p.W2gvs = p.Gm[4] * (p.t[4] - kColdTemperature) / 1000.0;
    }
    return p;
}

} // namespace

PlantMoment MeanPlant(const DemoPlant& plant)
{
    return Plant(plant, plant.MeanFlows, plant.MeanTemperatures);
}

PlantMoment PlantAt(const DemoPlant& plant, uint32_t seconds)
{
    constexpr double kTurn = 6.283185307179586;
    std::array<double, 6> flows = plant.MeanFlows;
    std::array<double, 5> temperatures = plant.MeanTemperatures;
    for (size_t n = 0; n < flows.size(); ++n)
        flows[n] *= 1.0 + 0.01 * std::sin(kTurn * seconds / (90.0 + 10.0 * n));
    for (size_t n = 0; n < temperatures.size(); ++n)
        if (plant.ThermometerInUse(n))
            temperatures[n] += 0.15 * std::sin(kTurn * seconds / (240.0 + 30.0 * n));
    return Plant(plant, flows, temperatures);
}

} // namespace demo

namespace {

using dax_namespace::HeatEnergy;
using dax_namespace::HeatTime;

// The counters `seconds` after the demo started: what the archives counted up to the last hour,
// and since then the plant's means, into what the minutes at the clock count.
struct Counters {
    std::array<double, 6> V{};
    std::array<double, 5> M{};
    std::array<std::array<double, 9>, 2> Energies{}; // per heat system, in HeatEnergy order
    std::array<std::array<uint32_t, 8>, 2> Times{};  // per heat system, in HeatTime order
    uint32_t MinutesOn = 0;     // working time
    uint32_t ColdMinutesOn = 0; // working time of the cold-water channel
    double Q(size_t system) const { return Energies[system - 1][static_cast<size_t>(HeatEnergy::Q)]; }
};

Counters CountersAt(Model model, uint32_t seconds)
{
    const DemoPlant& plant = PlantOf(model);
    const dax_namespace::TotalArchiveStruct& counted = HistoryOf(model).Counted;
    const PlantMoment mean = MeanPlant(plant);
    const MinuteKinds kinds = KindsAt(model, kClock);
    const double since = std::chrono::duration<double, std::ratio<3600>>(kClock - kThisHour).count() + seconds / 3600.0;
    const uint32_t minutesSince =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::minutes>(kClock - kThisHour).count()) +
        seconds / 60;
    Counters c;
    for (size_t n = 0; n < 6; ++n)
        c.V[n] = counted.Volume(n + 1) + mean.Gv[n] * since;
    for (size_t n = 0; n < 5; ++n)
        c.M[n] = counted.Mass(n + 1) + mean.Gm[n] * since;
    for (size_t system = 1; system <= 2; ++system) {
        auto& energies = c.Energies[system - 1];
        auto& times = c.Times[system - 1];
        for (size_t e = 0; e < energies.size(); ++e)
            energies[e] = counted.HeatSystemEnergy(system, static_cast<HeatEnergy>(e));
        for (size_t t = 0; t < times.size(); ++t)
            times[t] = counted.HeatSystemTime(system, static_cast<HeatTime>(t)) +
                       (kinds.Counts(system, static_cast<HeatTime>(t)) ? minutesSince : 0);
        if (!kinds.Counts(system, HeatTime::Work))
            continue;
        const double W = system == 1 ? mean.W1 : mean.W2;
        const double Wgvs = system == 1 ? 0.0 : mean.W2gvs;
        energies[static_cast<size_t>(HeatEnergy::Q)] += W * since;
        energies[static_cast<size_t>(HeatEnergy::Qo)] += (W - Wgvs) * since;
        energies[static_cast<size_t>(HeatEnergy::Qgvs)] += Wgvs * since;
        // The energy of each time that counts (normal work, the abnormal situations): its
        // energy follows the time in both orders.
        for (auto t = static_cast<size_t>(HeatTime::Staff); t < times.size(); ++t)
            if (kinds.Counts(system, static_cast<HeatTime>(t)))
                energies[t + 1] += W * since;
    }
    c.MinutesOn = counted.WorkTime() + minutesSince;
    c.ColdMinutesOn = counted.ColdWaterTime(plant.ColdChannel) +
                      ((kinds.ColdWater >> (plant.ColdChannel - 1) & 1) != 0 ? minutesSince : 0);
    return c;
}

// A channel's diagnostic code: "Нет ошибок" in use, "Отключен" where the model has no such
// channel or the plant does not use it.
uint16_t ChannelStatus(bool inUse)
{
    return inUse ? 0 : 4;
}

// Current values: measuring channels, heat systems, cold water, start of work, identification,
// `seconds` after the demo started.
void WriteCurrentValues(RegisterWriter& w, Model model, uint32_t seconds)
{
    const DemoPlant& plant = PlantOf(model);
    const PlantMoment now = PlantAt(plant, seconds);
    const Counters c = CountersAt(model, seconds);
    const uint32_t minutesOn = c.MinutesOn;

    // Start of work after the last archive clearing, 2024-03-15 09:30:00; no clearing running.
    w.Words(30001, {24, 3, 15, 9, 30, 0, 0});
    // Operating mode "РАБОТА" and the four check sums.
    w.Words(30008, {0, 0x5A3C, 0x1F07, 0xC2E1, 0x7B90});

    // The six channels shared by both heat systems and the cold-water page.
    for (uint16_t n = 0; n < 6; ++n)
        w.Exact(static_cast<uint16_t>(30059 + 4 * n), c.V[n]);                   // V1..V6, m³
    for (uint16_t n = 0; n < 5; ++n)
        w.Exact(static_cast<uint16_t>(30083 + 4 * n), c.M[n]);                   // M1..M5, t
    w.Exact(30103, c.Q(1) + c.Q(2));                                              // Q3 = Q1 + Q2
    for (uint16_t n = 0; n < 6; ++n)
        w.Float(static_cast<uint16_t>(30107 + 2 * n), static_cast<float>(now.Gv[n])); // Gv1..Gv6, m³/h
    for (uint16_t n = 0; n < 5; ++n)
        w.Float(static_cast<uint16_t>(30119 + 2 * n), static_cast<float>(now.Gm[n])); // Gm1..Gm5, t/h
    w.Float(30129, static_cast<float>(now.W3()));                                 // W3
    for (uint16_t n = 0; n < 5; ++n)
        w.Signed(static_cast<uint16_t>(30131 + n), Hundredths(now.t[n]));          // t1..t5, 0.01 °C
    w.Signed(30136, Hundredths(kColdTemperature));                                // cold water
    for (uint16_t n = 0; n < 6; ++n)
        w.Signed(static_cast<uint16_t>(30137 + n), TenThousandths(plant.Pressures[n])); // P1..P6, 0.0001 MPa
    w.Signed(30143, TenThousandths(plant.ColdPressure()));                        // cold water
    w.U32(30160, minutesOn);                                                      // working time, minutes
    w.U32(30162, kMinutesWithoutPower);                                           // without power
    for (uint16_t n = 0; n < 6; ++n)                                              // cold-water channel times
        w.U32(static_cast<uint16_t>(30164 + 2 * n), n + 1u == plant.ColdChannel ? c.ColdMinutesOn : 0);
    w.U32s(30176, 2, {125, 0, 0, 0, 0, 0, 0, 0});                                 // event times
    // The flags standing at the clock: the low battery and the summer values.
    const PeriodFlags flags = FlagsAt(model, kClock + std::chrono::seconds{seconds});
    for (uint16_t n = 0; n < 6; ++n)
        w.Word(static_cast<uint16_t>(30192 + n), flags.Channels[n]);               // channel flags
    // Hardware: a low battery (signal 1 reacts to any hardware flag, event 1 to signal 1); the
    // timer of signal D runs on working days from 08:00 to 17:00, signal E while Gv1 lies
    // between 1 and 40 m³/h.
    w.Words(30198, {flags.Hardware, flags.Mode, 0x0001, 0x3001});

    // Heat system 1 (its block starts at 30217) and heat system 2 (83 registers higher): the
    // energies and times counted, with the abnormal-situation counters; heat system 1 has no
    // hot-water part (its heating is all its heat). Heat system 2 of a Dax-01 counts nothing.
    struct HeatSystemValues {
        double dM, W, Wo, Wgvs, dGm, dt, dP;
    };
    const HeatSystemValues systems[] = {
        {c.M[0] - c.M[1], now.W1, now.W1, 0, now.Gm[0] - now.Gm[1], now.t[0] - now.t[1],
         plant.Pressures[0] - plant.Pressures[1]},
        plant.SecondHeatSystem()
            ? HeatSystemValues{c.M[2] - c.M[3], now.W2, now.W2o(), now.W2gvs, now.Gm[2] - now.Gm[3],
                               now.t[2] - now.t[3], plant.Pressures[2] - plant.Pressures[3]}
            : HeatSystemValues{},
    };
    for (uint16_t h = 0; h < 2; ++h) {
        const HeatSystemValues& s = systems[h];
        const auto& e = c.Energies[h];
        const auto& t = c.Times[h];
        const auto at = [h](uint16_t reg) { return static_cast<uint16_t>(reg + 83 * h); };
        w.Exacts(at(30217), {e[0], h == 0 ? e[0] : e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], s.dM});
        w.Floats(at(30257), 2,
                 {static_cast<float>(s.W), static_cast<float>(s.Wo), static_cast<float>(s.Wgvs),
                  static_cast<float>(s.dGm)});
        w.SignedWords(at(30265), {Hundredths(s.dt), TenThousandths(s.dP)});
        w.Word(at(30267), h == 0 ? flags.HeatSystem1 : flags.HeatSystem2);  // flags of the heat system
        w.U32s(at(30268), 2, {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]});
    }

    // Measuring channels: pulses, flows, thermometers, pressure sensors, diagnostics. Every
    // channel the plant uses reads "Нет ошибок", every other one "Отключен".
    for (uint16_t n = 0; n < 6; ++n) {
        if (!plant.FlowInUse(n))
            continue;
        const double weight = plant.PulseWeights[n];
        w.Float(static_cast<uint16_t>(30383 + 2 * n), static_cast<float>(now.Gv[n] / weight / 3600.0)); // Hz
        w.U32(static_cast<uint16_t>(30395 + 2 * n), static_cast<uint32_t>(c.V[n] / weight));           // pulses
        w.Float(static_cast<uint16_t>(30407 + 2 * n), static_cast<float>(now.Gv[n]));                    // m³/h
    }
    for (uint16_t n = 0; n < 6; ++n)
        w.Word(static_cast<uint16_t>(30419 + n), ChannelStatus(plant.FlowInUse(n)));
    for (uint16_t n = 0; n < 5; ++n) {
        if (!plant.ThermometerInUse(n))
            continue;
        // Pt100 thermometers (W100 = 1.391): the resistance in 0.001 Ω and its ADC code.
        const double ohms = 100.0 * (1.0 + 0.00391 * now.t[n]);
        w.Word(static_cast<uint16_t>(30425 + n), static_cast<uint16_t>(std::lround(229.6 * ohms)));
        w.U32(static_cast<uint16_t>(30430 + 2 * n), static_cast<uint32_t>(std::lround(ohms * 1000.0)));
        w.Signed(static_cast<uint16_t>(30440 + n), Hundredths(now.t[n]));
    }
    for (uint16_t n = 0; n < 5; ++n)
        w.Word(static_cast<uint16_t>(30445 + n), ChannelStatus(plant.ThermometerInUse(n)));
    for (uint16_t n = 0; n < 6; ++n) {
        if (!plant.PressureInUse(n))
            continue;
        // 4-20 mA sensors of 0 to 1.6 MPa: the current in 0.001 mA and its ADC code.
        const double milliamps = 4.0 + 10.0 * plant.Pressures[n];
        w.Word(static_cast<uint16_t>(30450 + n), static_cast<uint16_t>(std::lround(2600.0 * milliamps - 1200.0)));
        w.Word(static_cast<uint16_t>(30456 + n), static_cast<uint16_t>(std::lround(milliamps * 1000.0)));
        w.Signed(static_cast<uint16_t>(30462 + n), TenThousandths(plant.Pressures[n]));
    }
    for (uint16_t n = 0; n < 6; ++n)
        w.Word(static_cast<uint16_t>(30468 + n), ChannelStatus(plant.PressureInUse(n)));
    // ADC cycle counted up with the seconds; ADC temperature code 13000 (13.38 °C); processor
    // temperature code 13760 with reference 1000 (35.00 °C); ADC and processor voltage codes
    // (3.3 V each).
    w.Words(30474, {static_cast<uint16_t>(1234 + seconds), 13000, 13760, 1000, 30807, 21627});
}

// Clock, access, calibration and the configuration of the heat systems. The operator journal
// (DemoState_history.cpp) ends with the values these registers hold.
void WriteSettings(RegisterWriter& w, const DemoPlant& plant)
{
    w.Words(40001, {24, 6, 14, 10, 25, 0});          // 2024-06-14 10:25:00
    w.Words(40007, {2, 5, 0, 0});                    // correction +2 s/day, 5 min allowed, no auto change; no clearing
    w.Text(40011, 8, "1234", true);                  // password, and the same again
    w.Text(40015, 8, "1234", true);
    w.Words(40019, {1, 0});                          // password used, settings not locked

    w.U32(40037, 12345);                             // serial number
    w.U32(40039, 1000123);                           // AT_100
    w.I32(40041, -1520);                             // BT_100
    w.U32(40043, 999870);                            // AT_500
    w.I32(40045, 830);                               // BT_500
    for (uint16_t k = 0; k < 6; ++k) {               // AP_k, BP_k
        w.Word(static_cast<uint16_t>(40047 + 2 * k), static_cast<uint16_t>(16384 + 37 * k));
        w.Signed(static_cast<uint16_t>(40048 + 2 * k), static_cast<int16_t>(-12 + 5 * k));
    }
    w.Words(40070, {0x0001, 1000});                  // 100 Ω sensors; ADC_HS_A
    w.SignedWords(40072, {-3, 12, -5});              // ADC_HS_B, thermal corrections
    w.Word(40078, 40 | 1u << 8 | 3u << 10);          // LCD: contrast 40, MULT3, TC3

    // Heat system 1: free configuration "5.9" with one supply pipe and one return; no air or
    // control channel; masses and volumes go on counting while it is stopped.
    w.Words(40079, {plant.Schemes[0], 5, 5, 0});
    w.Signed(40083, 200);                            // dt_min 2.00
    w.Signed(40084, 150);                            // dP_min 0.0150 MPa
    w.Float(40085, 2.5f);                            // W_дог
    w.Float(40087, 1.03f);                           // Кпр
    const auto reactions = [&w](uint16_t first, const std::array<uint16_t, 9>& positions) {
        for (uint16_t k = 0; k < positions.size(); ++k)
            w.Word(static_cast<uint16_t>(first + k), positions[k]);
    };
    reactions(40097, kChannelReactions);
    reactions(40109, kHeatSystemReactions);
    w.Words(40126, {kFreePipes[0], kFreePipes[1], kFreePipes[2]}); // supply, return, make-up pipes

    // Heat system 2: scheme "2.5" (with hot water), no air or control channel; not used on a
    // Dax-01.
    if (!plant.SecondHeatSystem()) {
        w.Words(40129, {plant.Schemes[1], 5, 5, 0});
        return;
    }
    w.Words(40129, {plant.Schemes[1], 5, 5, 1});
    w.Signed(40133, 200);
    w.Signed(40134, 300);
    w.Float(40135, 1.2f);
    w.Float(40137, 1.02f);
    reactions(40147, kChannelReactions);
    reactions(40159, kHeatSystemReactions);
}

// The settings of one flow channel: the meter's nominal diameter, its pulse weight (m³), the
// contract, maximum, minimum and cut-off flows (m³/h).
struct FlowChannelSettings {
    uint16_t Du;
    float Weight, Contract, Max, Min, CutOff;
};

// Common settings, cold water, flow, temperature and pressure channels, inputs and output. A
// channel the plant does not use keeps zeros.
void WriteChannels(RegisterWriter& w, const DemoPlant& plant)
{
    // Q3 = Q1 + Q2, Gcal, MPa, month record on the 1st, the cold water's temperature given
    // from outside (8.50 °C); the contract values stand by.
    w.Words(40179, {2, 0, 0, 1, 1});
    w.SignedWords(40184, {500, 1500, 1000, 1000, Hundredths(kColdTemperature)});
    w.Words(40189, {1, 2, 4, 15, 10, 15});           // summer, changed by hand (on 30 April); 15 April, 15 October

    // The cold water with its pressure, and its reactions.
    w.Word(static_cast<uint16_t>(40203 + plant.ColdChannel - 1), 2);
    w.Words(40209, {0, 0, 1, 1, 1});

    // The heating circuits' channels and the cold water's.
    const FlowChannelSettings supply{50, 0.01f, 4.5f, 36.0f, 0.36f, 0.12f};
    const FlowChannelSettings heating{32, 0.001f, 0.75f, 10.0f, 0.1f, 0.04f};
    const FlowChannelSettings hotWater{25, 0.001f, 0.125f, 5.0f, 0.05f, 0.02f};
    const FlowChannelSettings cold{40, 0.01f, 1.5f, 20.0f, 0.2f, 0.08f};
    std::array<FlowChannelSettings, 6> flows{};
    flows[0] = flows[1] = supply;
    if (plant.SecondHeatSystem()) {
        flows[2] = flows[3] = heating;
        flows[4] = hotWater;
    }
    flows[plant.ColdChannel - 1] = cold;
    for (uint16_t n = 0; n < 6; ++n) {
        const FlowChannelSettings& f = flows[n];
        w.Word(static_cast<uint16_t>(40216 + n), f.Du);                     // nominal diameters
        w.Float(static_cast<uint16_t>(40222 + 2 * n), f.Weight);            // pulse weights
        w.Float(static_cast<uint16_t>(40234 + 2 * n), f.Contract);          // contract flows
        w.Float(static_cast<uint16_t>(40246 + 2 * n), f.Max);               // maximum flows
        w.Float(static_cast<uint16_t>(40258 + 2 * n), f.Min);               // minimum flows
        w.Float(static_cast<uint16_t>(40270 + 2 * n), f.CutOff);            // cut-off flows
        w.Word(static_cast<uint16_t>(40288 + n), plant.FlowInUse(n) ? 1 : 0); // converter line test
    }
    // Input modes (40282) and empty-pipe tests (40294): the first of each list.
    w.Words(40300, {0x0003, 2});                     // filter on V1 and V2, averaging 2
    w.Float(40302, 1.5f);                            // filter reset coefficient

    // Thermometers: Pt100 (100П for heat system 2's hot water), the contract temperatures of
    // supply and return, up to 150 °C.
    const int16_t contract[5] = {7000, 4000, 7000, 4000, 500};
    for (uint16_t n = 0; n < 5; ++n) {
        if (!plant.ThermometerInUse(n))
            continue;
        w.Word(static_cast<uint16_t>(40304 + n), n == 4 ? 1 : 0);          // sensor curves
        w.Signed(static_cast<uint16_t>(40309 + n), contract[n]);           // t_дог
        w.Signed(static_cast<uint16_t>(40314 + n), 15000);                 // t_max; t_min 0
    }
    // Pressure sensors of 1.0 MPa (0.6 MPa for the cold water's), the contract pressures the
    // plant runs at.
    for (uint16_t n = 0; n < 6; ++n) {
        if (!plant.PressureInUse(n))
            continue;
        w.Word(static_cast<uint16_t>(40324 + n), n + 1u == plant.ColdChannel ? 0 : 1);
        w.Signed(static_cast<uint16_t>(40330 + n), TenThousandths(plant.Pressures[n]));
    }

    // Input IN: dry contact, not inverted, 100 ms; inputs UV not inverted.
    w.Words(40336, {0, 0, 100, 0});
    // Output OUT: register off, signal mask mode, 60 s on battery, signal 1.
    w.Words(40344, {0, 1, 60, 0x0001});
}

// Display, ports, object name, SMS, calls, GPRS, signals and events.
void WriteInterfaces(RegisterWriter& w, const DemoPlant& plant)
{
    w.Words(40356, {30, 0, 300, 0, 120, 1});         // backlight, LCD, screen saver, counters
    w.Words(40365, {4, 1, 0, 0});                    // port 1: 19200, address 1, RS-232
    w.Words(40369, {4, 1, 0, 0});                    // port 2: 19200, address 1, RS-232/RS-485
    w.Text(40377, 16, "Котельная 3", true);
    w.Text(40385, 16, "+79001234567", true);
    w.Words(40393, {60, 0x0001});                    // SMS every hour on signal 1
    w.Words(40399, {1, 1, 2, 0});                    // answer always, GPRS on call, after 2 rings

    w.Text(40407, 22, "internet.mts.ru", true);
    w.Text(40418, 10, "*99#", true);
    w.Text(40423, 8, "mts", true);
    w.Text(40427, 8, "mts", true);
    w.Words(40431, {2, 1, 0});                       // TCP client, server only, GPRS wrapper
    w.Ip(40438, 192, 168, 1, 10);
    w.Ip(40440, 10, 0, 0, 1);
    w.Ip(40442, 10, 0, 0, 2);
    w.Ip(40444, 0, 0, 0, 0);
    w.Words(40446, {5100, 4001, 30, 3});             // ports, UDP interval and attempts
    w.Words(40454, {1, 60, 0});                      // poll always, every 60 s

    // Mask signals 1 to 4: any hardware flag, heat system 1 "Q1 < 0", heat system 2 "Q2 < 0"
    // (on a Dax-01 any flag of its cold-water channel 3), any flag of channel 1; 5 to 8 off.
    const uint16_t masks[4][3] = {{1, 0, 0x3FFF},
                                  {1, 8, 0x0001},
                                  {1, static_cast<uint16_t>(plant.SecondHeatSystem() ? 9 : 4),
                                   static_cast<uint16_t>(plant.SecondHeatSystem() ? 0x0001 : 0x00FF)},
                                  {1, 2, 0x00FF}};
    for (uint16_t k = 0; k < 4; ++k)
        w.Words(static_cast<uint16_t>(40461 + 3 * k), {masks[k][0], masks[k][1], masks[k][2]});
    // Signal 9: comparison t1 > 95.
    w.Words(40485, {1, 0, 0, 0, 1, 20});
    w.Float(40491, 95.0f);
    // Signal D: a timer on working days (Monday to Friday) from 08:00 to 17:00.
    w.Words(40517, {2, 0, 0, 0, 0, 0, 0});
    w.Words(40528, {1});
    w.U32(40529, 0x3E);
    w.Words(40531, {480, 1020});
    // Signal E: comparison Gv1 between 1 and 40.
    w.Words(40533, {1, 0, 0, 0, 5, 14, 0});
    w.Float(40540, 1.0f);
    w.Float(40542, 40.0f);
    // Event 1 on signal 1.
    w.Words(40581, {1, 0x0001});
}


// The demo's clock (holding registers 40001..40006: year from 2000, month, day, hour, minute,
// second) one second later; a clock that is no date is left as it is.
void AdvanceClock(InstrumentState& state)
{
    using namespace std::chrono;
    const year_month_day date{year{2000 + state.Register(40001)}, month{state.Register(40002)},
                              day{state.Register(40003)}};
    const unsigned hour = state.Register(40004), minute = state.Register(40005), second = state.Register(40006);
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return;
    const sys_seconds next = sys_days{date} + hours{hour} + minutes{minute} + seconds{second} + seconds{1};
    const auto stamp = Stamp(next);
    RegisterWriter w(state);
    for (uint16_t i = 0; i < 6; ++i)
        w.Word(static_cast<uint16_t>(40001 + i), stamp[i]);
}

} // namespace

void WriteDemoCurrentValues(InstrumentState& state, uint32_t seconds)
{
    RegisterWriter writer(state);
    WriteCurrentValues(writer, ModelOf(state), seconds);
}

void DemoMotion::operator()(InstrumentState& state)
{
    ++seconds_;
    AdvanceClock(state);
    WriteDemoCurrentValues(state, seconds_);
}

InstrumentState DemoState(Model model)
{
    InstrumentState state = FixtureState(model);
    std::fill(state.InputImage.begin(), state.InputImage.end(), uint8_t{0});
    std::fill(state.HoldingImage.begin(), state.HoldingImage.end(), uint8_t{0});
    const DemoPlant& plant = PlantOf(model);
    RegisterWriter writer(state);
    WriteCurrentValues(writer, model, 0);
    WriteSettings(writer, plant);
    WriteChannels(writer, plant);
    WriteInterfaces(writer, plant);
    WriteArchives(state, model);
    WriteJournals(state, model);
    state.StoreRingPointers();
    return state;
}

} // namespace daxsim
