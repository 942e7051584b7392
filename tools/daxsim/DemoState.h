#pragma once

#include "Instrument.h"

namespace daxsim {

// A plausible instrument of either model to try the device pages and reports against: the
// fixture's identification, and a history from the start of work (15 March 2024, 09:30) to its
// clock (14 June 2024, 10:25). A Dax-01 meters one heat system on the free configuration (one
// supply pipe on channel 1, one return on channel 2) and cold water with its pressure on
// channel 3; heat system 2 is not used, and the channels it does not have (V4..V6, t3..t5,
// P4..P6) read "Отключен" and count nothing. A Dax-02 meters the same heat system 1, heat
// system 2 on scheme "2.5" with its hot-water part (channels 3 to 5) and cold water on
// channel 6. Every hour of work is counted once: the hour archive holds every hour from 1 May
// 00:00 to 14 June 09:00 (the hour of 20 May 13:00 with a wrong check word), each day record
// (15 March, from 09:30, to 13 June; 15 April, a day without power, an all-zero skipped record)
// is the sum of its hours, each month record (March to May) the sum of its days, the total day
// and total month records the running sums, and the current counters what was counted up to
// the last hour plus the plant's means since; counters are multiples of 1/1024, so that every
// one of these sums is exact. Abnormal situations in every group the model has, at known moments of
// April to June (channels 1 to 3, heat system 1 with dt < dt_min and a while of dt < 0 within it,
// heat system 2 on a Dax-02, the summer values since the operator's switch on 30 April and a low
// battery on the clock's morning, both still standing): the journal logs each set and clear, every
// record carries the flags that stood during its interval, the current flags those standing at the
// clock. The situations drive the counts as the reaction settings say: one that stops a heat system
// ("Останов ТС") leaves its minutes counted as stopped, without energy; each abnormal-situation
// time counts its situations' minutes; a failed thermometer shows only what it measured. The
// cold-water channel counts from the operator's switching it on, and each
// hour's heat energies are those of its own masses and temperatures by its heat system's formula.
// The operator journal's last change of each parameter is what its register holds. The
// registers read like a working heat meter: every register a page binds holds a value its page
// accepts, current values that agree with the settings and formulas (W3 = W1 + W2, masses from
// volumes, every channel in use reading "Нет ошибок"), a valid clock date, energies in Gcal and
// pressures in MPa, values inside every range the pages check, list choices inside their lists,
// and a mix of signal types (mask, comparison, timer). Registers no page binds are 0, apart from
// the ring pointers. FixtureState stays for the protocol tests, whose registers each hold a
// distinct pattern.
InstrumentState DemoState(Model model);
// The hour record whose check word does not match: its index in reading order (20 May 13:00).
constexpr size_t kDemoBadHourIndex = 19 * 24 + 13;

// The demo's current values `seconds` after it started (for the model the state identifies
// itself as): the counters grown by the plant's flows and heat, flows and temperatures moving a
// little around their means, from the seconds alone (the same requests always get the same
// answers). DemoState holds those of second 0.
void WriteDemoCurrentValues(InstrumentState& state, uint32_t seconds);

// What dax-sim --demo does before each read of current values (Instrument::SetBeforeCurrentRead):
// a second passes on the demo's clock and the current values are those of the next second.
class DemoMotion {
public:
    void operator()(InstrumentState& state);

private:
    uint32_t seconds_ = 0; // read requests of current values so far
};

} // namespace daxsim
