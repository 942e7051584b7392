/*
 * Builds the ordered list of archive table columns for one part of the device's archive and one
 * archive kind. Constant row tables describe every possible column: its field offsets in a record,
 * caption, width and the condition for showing it. BuildArchiveColumns settles a Context from the
 * decoded inputs and the caller's switches. It then has AddRows or AddColdWaterRows walk the
 * matching table, filter rows through IsShown and turn each one kept into an item through
 * MakeColumn or MakeDifferenceColumn. MakeSchemaInputs gathers the configuration, scheme
 * descriptor, unit bytes and options the Context refers to, so it comes first and its result must
 * stay alive while columns are built.
 */
#include "ArchiveSchemas.h"

#include "device/Daxhelper.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Holding registers in the setup image whose low bytes ReadUnitBytes takes as the energy and
// pressure unit choices.
constexpr uint32_t kHeatUnitRegister = 40180;
constexpr uint32_t kPressureUnitRegister = 40181;

// printf format of every Float column, single-field and difference alike: three decimals.
constexpr const char* kFloatFormat = "%.3f";
// Air-channel numbers from this value up mean there is no air channel, so the air temperature row
// is hidden.
constexpr uint8_t kNoAirChannel = 5;
// AddColdWaterRows walks channels 1 to this count, each with its own setup byte.
constexpr size_t kColdWaterChannels = 6;

// Picks which item class MakeColumn or MakeDifferenceColumn builds for a row, and so how its bytes
// are read and printed.
enum class Column : uint8_t { Float, Temperature, Pressure, TimePeriod, TimeTotal, BitFlags };

// How a caption is completed.
enum class CaptionRule : uint8_t {
    // The caption of the current heat system, as written.
    Plain,
    EnergyUnit,   // the caption followed by "(ГДж)" or "(Гкал)"
    PressureUnit, // the caption followed by "(кгс/см²)" or "(МПа)"
    FlagStyle,    // Captions[0] with a list of set flags, Captions[1] with a full mask
};

// When a row is shown. The difference conditions also choose the pair of fields: the first
// when the first flag bit is set, otherwise the second when its bit is set; both set gives
// the first only.
enum class Shown : uint8_t {
    Always,
    Formula,               // the scheme computes heat energy
    FormulaHotWater,       // ... and has a hot-water part (flag bit 18)
    FormulaNotStaff,       // ... and ShowNotStaffQT
    NotStaff,              // ShowNotStaffQT
    Param,                 // the scheme uses Param
    MassParam,             // mass switch and Param
    VolumeParam,           // volume switch and Param
    PressureParam,         // pressure switch and Param
    MassDifference,        // mass switch; bit 9 (M1 - M2) else bit 11 (M3 - M4)
    VolumeDifference,      // volume switch; bit 10 (V1 - V2) else bit 12 (V3 - V4)
    TemperatureDifference, // bit 16 (t1 - t2) else bit 17 (t3 - t4)
    PressureDifference,    // pressure switch; bit 16 (P1 - P2) else bit 17 (P3 - P4)
    AirChannel,            // an air channel a below 5; the field lies 2a bytes after Fields
    // The caller's hardware and mode-flag switches; the heat-system and cold-water tables hide
    // these flag columns when a switch is off, while the general tables show them always.
    HardwareSwitch,
    ModeFlagsSwitch,
    GeneralSetting,        // the general setting byte is not 0
};

// One possible column of a heat-system or general table. c.System picks the entry of every
// two-element array, so a row that is the same for both systems holds each value twice.
struct SchemaRow {
    std::array<const char*, 2> Names; // heat system 1, heat system 2
    Column Kind;
    // The field's offset per heat system; in a difference row, the minuend per choice.
    std::array<uint16_t, 2> Fields;
    std::array<uint16_t, 2> Subtrahends; // difference rows: the subtrahend per choice
    std::array<const char*, 2> Captions; // per heat system (FlagStyle: list, mask)
    // How CaptionOf completes Captions.
    CaptionRule Rule;
    // Column width handed to the item constructor; a flag item in mask form and a time item with
    // days text adjust it themselves.
    int16_t Width;
    Shown When;
    uint8_t Param = 0; // SchemeParam id of the Param conditions
    uint8_t Bits = 0;  // flag columns: the defined bits
};

// A row with a separate name, field and caption per heat system, e.g. Q1_period at 130 for system
// 1 and Q2_period at 192 for system 2; Param and Bits stay 0.
constexpr SchemaRow PerSystem(const char* name1, const char* name2, Column kind, uint16_t field1, uint16_t field2,
                              const char* caption1, const char* caption2, CaptionRule rule, int16_t width, Shown when)
{
    return {{name1, name2}, kind, {field1, field2}, {0, 0}, {caption1, caption2}, rule, width, when};
}

// A row that is identical for both heat systems: name, field and caption are stored twice, so
// indexing by c.System yields the same values.
constexpr SchemaRow Shared(const char* name, Column kind, uint16_t field, const char* caption, CaptionRule rule,
                           int16_t width, Shown when, uint8_t param = 0)
{
    return {{name, name}, kind, {field, field}, {0, 0}, {caption, caption}, rule, width, when, param};
}

// A difference row: choice 0 reads minuend1 − subtrahend1 and choice 1 reads minuend2 −
// subtrahend2, e.g. dM reads 28 − 32 when bit 9 is set, otherwise 36 − 40.
constexpr SchemaRow Difference(const char* name, Column kind, uint16_t minuend1, uint16_t subtrahend1,
                               uint16_t minuend2, uint16_t subtrahend2, const char* caption, CaptionRule rule,
                               int16_t width, Shown when)
{
    return {{name, name}, kind, {minuend1, minuend2}, {subtrahend1, subtrahend2}, {caption, caption}, rule, width,
            when};
}

// A bit-flag row with a fixed width of 75 and the count of defined bits that is passed on to the
// item.
constexpr SchemaRow Flags(const char* name1, const char* name2, uint16_t field1, uint16_t field2, uint8_t bits,
                          const char* caption1, const char* caption2, CaptionRule rule, Shown when, uint8_t param = 0)
{
    return {{name1, name2}, Column::BitFlags, {field1, field2}, {0, 0}, {caption1, caption2}, rule, 75, when,
            param, bits};
}

// Caption pairs for FlagStyle rows: the short list caption is shown when flags are listed, the
// long one when a full mask is shown.
constexpr const char* kHardwareList = "Апп.НС";
constexpr const char* kHardwareMask = "Аппаратные НС";
constexpr const char* kModeList = "Фл.реж.";
constexpr const char* kModeMask = "Флаги реж.раб.";
constexpr const char* kEventList = "Фл.соб.";
constexpr const char* kEventMask = "Флаги событий";

using enum Column;
using enum CaptionRule;
using enum Shown;

// Columns of per-period heat-system records in display order, with offsets as byte positions in
// one record. Energy and time rows differ per system, while mass, volume, temperature and pressure
// rows are shared. The tair row starts at 52 and is moved by the air channel, so channel 2 reads
// 56.
constexpr SchemaRow kHeatSystemPeriodRows[] = {
    PerSystem("Q1_period", "Q2_period", Float, 130, 192, "Q1", "Q2", EnergyUnit, 85, Formula),
    PerSystem("Q1o_period", "Q2o_period", Float, 134, 196, "Q1o", "Q2o", EnergyUnit, 85, FormulaHotWater),
    PerSystem("Q1gvs_period", "Q2gvs_period", Float, 138, 200, "Q1гвс", "Q2гвс", EnergyUnit, 90, FormulaHotWater),
    PerSystem("Q1work_period", "Q2work_period", Float, 142, 204, "Qиз", "Qиз", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1pow_period", "Q2pow_period", Float, 146, 208, "Qпит", "Qпит", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1f_period", "Q2f_period", Float, 150, 212, "Qф", "Qф", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1dt_period", "Q2dt_period", Float, 154, 216, "Qdt", "Qdt", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1max_period", "Q2max_period", Float, 158, 220, "Qmax", "Qmax", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1min_period", "Q2min_period", Float, 162, 224, "Qmin", "Qmin", EnergyUnit, 85, FormulaNotStaff),
    Shared("M1_period", Float, 28, "M1(т)", Plain, 85, MassParam, 12),
    Shared("M2_period", Float, 32, "M2(т)", Plain, 85, MassParam, 13),
    Shared("M3_period", Float, 36, "M3(т)", Plain, 85, MassParam, 14),
    Shared("M4_period", Float, 40, "M4(т)", Plain, 85, MassParam, 15),
    Shared("M5_period", Float, 44, "M5(т)", Plain, 85, MassParam, 16),
    Difference("dM_period", Float, 28, 32, 36, 40, "dM(т)", Plain, 85, MassDifference),
    Shared("V1_period", Float, 4, "V1(м³)", Plain, 85, VolumeParam, 26),
    Shared("V2_period", Float, 8, "V2(м³)", Plain, 85, VolumeParam, 27),
    Shared("V3_period", Float, 12, "V3(м³)", Plain, 85, VolumeParam, 28),
    Shared("V4_period", Float, 16, "V4(м³)", Plain, 85, VolumeParam, 29),
    Shared("V5_period", Float, 20, "V5(м³)", Plain, 85, VolumeParam, 30),
    Difference("dV_period", Float, 4, 8, 12, 16, "dV(м³)", Plain, 85, VolumeDifference),
    Shared("t1", Temperature, 52, "t1(°C)", Plain, 60, Param, 40),
    Shared("t2", Temperature, 54, "t2(°C)", Plain, 60, Param, 41),
    Shared("t3", Temperature, 56, "t3(°C)", Plain, 60, Param, 42),
    Shared("t4", Temperature, 58, "t4(°C)", Plain, 60, Param, 43),
    Shared("t5", Temperature, 60, "t5(°C)", Plain, 60, Param, 44),
    Difference("dt", Temperature, 52, 54, 56, 58, "dt(°C)", Plain, 60, TemperatureDifference),
    Shared("P1", Pressure, 64, "P1", PressureUnit, 70, PressureParam, 50),
    Shared("P2", Pressure, 66, "P2", PressureUnit, 70, PressureParam, 51),
    Shared("P3", Pressure, 68, "P3", PressureUnit, 70, PressureParam, 52),
    Shared("P4", Pressure, 70, "P4", PressureUnit, 70, PressureParam, 53),
    Shared("P5", Pressure, 72, "P5", PressureUnit, 70, PressureParam, 54),
    Difference("dP", Pressure, 64, 66, 68, 70, "dP", PressureUnit, 70, PressureDifference),
    Shared("tcold", Temperature, 62, "tхв(°C)", Plain, 65, Param, 47),
    Shared("Pcold", Pressure, 76, "Pхв", PressureUnit, 75, PressureParam, 57),
    Shared("tair", Temperature, 52, "tвозд(°C)", Plain, 75, AirChannel),
    PerSystem("TS1work_period", "TS2work_period", TimePeriod, 166, 228, "Тсч", "Тсч", Plain, 75, Always),
    PerSystem("TS1stop_period", "TS2stop_period", TimePeriod, 168, 230, "Тос", "Тос", Plain, 75, Always),
    PerSystem("TS1staff_period", "TS12staff_period", TimePeriod, 170, 232, "Траб", "Траб", Plain, 75, NotStaff),
    PerSystem("TS1pow_period", "TS2pow_period", TimePeriod, 172, 234, "Тпит", "Тпит", Plain, 75, NotStaff),
    PerSystem("TS1f_period", "TS2f_period", TimePeriod, 174, 236, "Тф", "Тф", Plain, 75, NotStaff),
    PerSystem("TS1dt_period", "TS2dt_period", TimePeriod, 176, 238, "Tdt", "Tdt", Plain, 75, NotStaff),
    PerSystem("TS1max_period", "TS2max_period", TimePeriod, 178, 240, "Tmax", "Tmax", Plain, 75, NotStaff),
    PerSystem("TS1min_period", "TS2min_period", TimePeriod, 180, 242, "Tmin", "Tmin", Plain, 75, NotStaff),
    Flags("chanelNS1", "chanelNS1", 110, 110, 8, "Кан.НС1", "Кан.НС1", Plain, Param, 62),
    Flags("chanelNS2", "chanelNS2", 111, 111, 8, "Кан.НС2", "Кан.НС2", Plain, Param, 63),
    Flags("chanelNS3", "chanelNS3", 112, 112, 8, "Кан.НС3", "Кан.НС3", Plain, Param, 64),
    Flags("chanelNS4", "chanelNS4", 113, 113, 8, "Кан.НС4", "Кан.НС4", Plain, Param, 65),
    Flags("chanelNS5", "chanelNS5", 114, 114, 8, "Кан.НС5", "Кан.НС5", Plain, Param, 66),
    Flags("NS_TS1", "NS_TS2", 182, 244, 15, "НС ТС1", "НС ТС2", Plain, Always),
    Flags("hardwareNotStaff", "hardwareNotStaff", 116, 116, 14, kHardwareList, kHardwareMask, FlagStyle,
          HardwareSwitch),
    Flags("modeFlags", "modeFlags", 118, 118, 14, kModeList, kModeMask, FlagStyle, ModeFlagsSwitch),
};

// The same kind of columns for total records. Here energy and time fields sit at other offsets (Q1
// at 118 instead of 130), and time fields are four-byte totals. No temperature, pressure or flag
// rows appear.
constexpr SchemaRow kHeatSystemTotalRows[] = {
    PerSystem("Q1_total", "Q2_total", Float, 118, 186, "Q1", "Q2", EnergyUnit, 85, Formula),
    PerSystem("Q1o_total", "Q2o_total", Float, 122, 190, "Q1o", "Q2o", EnergyUnit, 85, FormulaHotWater),
    PerSystem("Q1gvs_total", "Q2gvs_total", Float, 126, 194, "Q1гвс", "Q2гвс", EnergyUnit, 90, FormulaHotWater),
    PerSystem("Q1work_total", "Q2work_total", Float, 130, 198, "Qиз", "Qиз", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1pow_total", "Q2pow_total", Float, 134, 202, "Qпит", "Qпит", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1f_total", "Q2f_total", Float, 138, 206, "Qф", "Qф", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1dt_total", "Q2dt_total", Float, 142, 210, "Qdt", "Qdt", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1max_total", "Q2max_total", Float, 146, 214, "Qmax", "Qmax", EnergyUnit, 85, FormulaNotStaff),
    PerSystem("Q1min_total", "Q2min_total", Float, 150, 218, "Qmin", "Qmin", EnergyUnit, 85, FormulaNotStaff),
    Shared("M1_total", Float, 28, "M1(т)", Plain, 85, MassParam, 12),
    Shared("M2_total", Float, 32, "M2(т)", Plain, 85, MassParam, 13),
    Shared("M3_total", Float, 36, "M3(т)", Plain, 85, MassParam, 14),
    Shared("M4_total", Float, 40, "M4(т)", Plain, 85, MassParam, 15),
    Shared("M5_total", Float, 44, "M5(т)", Plain, 85, MassParam, 16),
    Difference("dM_total", Float, 28, 32, 36, 40, "dM(т)", Plain, 85, MassDifference),
    Shared("V1_total", Float, 4, "V1(м³)", Plain, 85, VolumeParam, 26),
    Shared("V21_total", Float, 8, "V2(м³)", Plain, 85, VolumeParam, 27),
    Shared("V3_total", Float, 12, "V3(м³)", Plain, 85, VolumeParam, 28),
    Shared("V4_total", Float, 16, "V4(м³)", Plain, 85, VolumeParam, 29),
    Shared("V5_total", Float, 20, "V5(м³)", Plain, 85, VolumeParam, 30),
    Difference("dV_total", Float, 4, 8, 12, 16, "dV(м³)", Plain, 85, VolumeDifference),
    PerSystem("TS1work_total", "TS2work_total", TimeTotal, 154, 222, "Тсч", "Тсч", Plain, 100, Always),
    PerSystem("TS1stop_total", "TS2stop_total", TimeTotal, 158, 226, "Тос", "Тос", Plain, 100, Always),
    PerSystem("TS1staff_total", "TS2staff_total", TimeTotal, 162, 230, "Траб", "Траб", Plain, 75, NotStaff),
    PerSystem("TS1pow_total", "TS2pow_total", TimeTotal, 166, 234, "Тпит", "Тпит", Plain, 75, NotStaff),
    PerSystem("TS1f_total", "TS2f_total", TimeTotal, 170, 238, "Тф", "Тф", Plain, 75, NotStaff),
    PerSystem("TS1dt_total", "TS2dt_total", TimeTotal, 174, 242, "Tdt", "Tdt", Plain, 75, NotStaff),
    PerSystem("TS1max_total", "TS2max_total", TimeTotal, 178, 246, "Tmax", "Tmax", Plain, 75, NotStaff),
    PerSystem("TS1min_total", "TS2min_total", TimeTotal, 182, 250, "Tmin", "Tmin", Plain, 75, NotStaff),
};

// General-part columns of period records. All of them are always shown apart from Q3, which needs
// the general setting. The flag rows here ignore the hardware and mode switches.
constexpr SchemaRow kGeneralPeriodRows[] = {
    Shared("Q3_period", Float, 48, "Q3", EnergyUnit, 85, GeneralSetting),
    Shared("workTime_period", TimePeriod, 78, "Твкл", Plain, 75, Always),
    Shared("offPowerTime_period", TimePeriod, 80, "Твыкл", Plain, 75, Always),
    Flags("hardwareNotStaff", "hardwareNotStaff", 116, 116, 14, kHardwareList, kHardwareMask, FlagStyle, Always),
    Flags("modeFlags", "modeFlags", 118, 118, 14, kModeList, kModeMask, FlagStyle, Always),
    Flags("eventFlags", "eventFlags", 120, 120, 8, kEventList, kEventMask, FlagStyle, Always),
    Shared("event1_period", TimePeriod, 94, "Тсоб.1", Plain, 75, Always),
    Shared("event2_period", TimePeriod, 96, "Тсоб.2", Plain, 75, Always),
    Shared("event3_period", TimePeriod, 98, "Тсоб.3", Plain, 75, Always),
    Shared("event4_period", TimePeriod, 100, "Тсоб.4", Plain, 75, Always),
    Shared("event5_period", TimePeriod, 102, "Тсоб.5", Plain, 75, Always),
    Shared("event6_period", TimePeriod, 104, "Тсоб.6", Plain, 75, Always),
    Shared("event7_period", TimePeriod, 106, "Тсоб.7", Plain, 75, Always),
    Shared("event8_period", TimePeriod, 108, "Тсоб.8", Plain, 75, Always),
};

// General-part columns of total records; as in the period table, only Q3 depends on the general
// setting.
constexpr SchemaRow kGeneralTotalRows[] = {
    Shared("Q3_total", Float, 48, "Q3", EnergyUnit, 85, GeneralSetting),
    Shared("workTime_total", TimeTotal, 52, "Твкл", Plain, 100, Always),
    Shared("offPowerTime_total", TimeTotal, 56, "Твыкл", Plain, 100, Always),
    Shared("event1_total", TimeTotal, 84, "Тсоб.1", Plain, 75, Always),
    Shared("event2_total", TimeTotal, 88, "Тсоб.2", Plain, 75, Always),
    Shared("event3_total", TimeTotal, 92, "Тсоб.3", Plain, 75, Always),
    Shared("event4_total", TimeTotal, 96, "Тсоб.4", Plain, 75, Always),
    Shared("event5_total", TimeTotal, 100, "Тсоб.5", Plain, 75, Always),
    Shared("event6_total", TimeTotal, 104, "Тсоб.6", Plain, 75, Always),
    Shared("event7_total", TimeTotal, 108, "Тсоб.7", Plain, 75, Always),
    Shared("event8_total", TimeTotal, 112, "Тсоб.8", Plain, 75, Always),
};

// One column of a cold-water channel i (1..6): names and captions take i for "%d", the field
// lies at First + Step × (i − 1).
struct ColdWaterRow {
    const char* Name;
    Column Kind;
    // Field offset of channel 1.
    uint16_t First;
    // Bytes between successive channels' fields, e.g. 4 for a four-byte float volume and 2 for a
    // two-byte pressure.
    uint16_t Step;
    // Caption pattern whose %d receives the channel number before Rule completes it.
    const char* Caption;
    CaptionRule Rule;
    int16_t Width;
    bool NeedsPressure; // shown only for a channel with pressure (setup byte 2)
    // Defined bits for a BitFlags row, 0 for other kinds.
    uint8_t Bits = 0;
};

// Values of a channel's setup byte: 0 leaves the channel out entirely, 2 adds its pressure column,
// and any other value shows the channel without pressure.
constexpr uint8_t kColdWaterOff = 0;
constexpr uint8_t kColdWaterWithPressure = 2;

// Per-channel columns of period records, repeated in this order for each channel that is switched
// on. For example, channel 3 gives V3_period at 12, P3 at 68 (only with setup byte 2),
// Tcws3_period at 86 and chanelNS3 at 112.
constexpr ColdWaterRow kColdWaterPeriodRows[] = {
    {"V%d_period", Float, 4, 4, "V%d (м³)", Plain, 85, false},
    {"P%d", Pressure, 64, 2, "P%d", PressureUnit, 70, true},
    {"Tcws%d_period", TimePeriod, 82, 2, "Тхвс%d", Plain, 75, false},
    {"chanelNS%d", BitFlags, 110, 1, "Кан.НС%d", Plain, 75, false, 8},
};

// Per-channel columns of total records: channel 3 gives V3_total at 12 and Tcws3_total at 60 + 4 ×
// 2 = 68.
constexpr ColdWaterRow kColdWaterTotalRows[] = {
    {"V%d_total", Float, 4, 4, "V%d (м³)", Plain, 85, false},
    {"Tcws%d_total", TimeTotal, 60, 4, "Тхвс%d", Plain, 100, false},
};

// The cold-water period tables end with these two, each behind its own switch.
constexpr SchemaRow kColdWaterStatusRows[] = {
    Flags("hardwareNotStaff", "hardwareNotStaff", 116, 116, 14, kHardwareList, kHardwareMask, FlagStyle,
          HardwareSwitch),
    Flags("modeFlags", "modeFlags", 118, 118, 14, kModeList, kModeMask, FlagStyle, ModeFlagsSwitch),
};

// The caller's on/off choices for groups of rows: masses, volumes, pressures and the two flag
// columns.
struct Switches {
    bool Mass;
    bool Volume;
    bool Pressure;
    bool Hardware;
    bool ModeFlags;
};

// What the rules need, settled once per layout.
struct Context {
    // A reference, not a copy: a Context must not outlive the inputs given to BuildArchiveColumns.
    const SchemaInputs& In;
    Switches Show;
    size_t System;    // 0 heat system 1, 1 heat system 2: the column of the per-system rows
    bool DaysSwitch;  // time columns of month and total tables in days, hours and minutes
    bool ListSwitch;  // flag columns as lists of set flags with short captions
    bool KgfUnit;     // pressures in kgf/cm2 (thousandths) instead of MPa (ten-thousandths)
};

// True when any bit of flag is set in the scheme descriptor's flags.
bool FlagSet(const Context& c, uint32_t flag)
{
    return (c.In.Descriptor.Flags & flag) != 0;
}

// Whether the configuration uses the scheme parameter with this id, as IsSchemeParamUsed decides.
bool ParamUsed(const Context& c, uint8_t param)
{
    return IsSchemeParamUsed(param, c.In.Config);
}

// Which pair of fields a difference row reads: 0 or 1, or -1 when it is not shown.
int DifferenceChoice(const Context& c, bool switchOn, uint32_t first, uint32_t second)
{
    // A switched-off group hides the difference whatever the flags say. When both flags are set
    // the first pair wins, because it is checked first.
    if (!switchOn)
        return -1;
    if (FlagSet(c, first))
        return 0;
    if (FlagSet(c, second))
        return 1;
    return -1;
}

// Maps each difference condition to its switch and flag pair. Temperature differences have no
// switch, so only the flags decide, and any other condition gives -1.
int DifferenceChoice(const Context& c, Shown when)
{
    switch (when) {
    case MassDifference:
        return DifferenceChoice(c, c.Show.Mass, SchemeFlag::MassDifference12, SchemeFlag::MassDifference34);
    case VolumeDifference:
        return DifferenceChoice(c, c.Show.Volume, SchemeFlag::VolumeDifference12, SchemeFlag::VolumeDifference34);
    case TemperatureDifference:
        return DifferenceChoice(c, true, SchemeFlag::Differences12, SchemeFlag::Differences34);
    case PressureDifference:
        return DifferenceChoice(c, c.Show.Pressure, SchemeFlag::Differences12, SchemeFlag::Differences34);
    default:
        return -1;
    }
}

// Conditions whose rows read two fields and subtract one from the other.
bool IsDifference(Shown when)
{
    return when == MassDifference || when == VolumeDifference || when == TemperatureDifference ||
           when == PressureDifference;
}

// Decides from the row's When whether the column appears for this configuration; the Param cases
// also need the row's own Param id to be used, e.g. M1_period needs the mass switch and param 12.
bool IsShown(const Context& c, const SchemaRow& row)
{
    // A Formula of 0 hides every row whose condition starts with Formula.
    const bool formula = c.In.Descriptor.Formula != 0;
    switch (row.When) {
    case Always:
        return true;
    case Formula:
        return formula;
    case FormulaHotWater:
        return formula && FlagSet(c, SchemeFlag::HotWater);
    case FormulaNotStaff:
        return formula && c.In.Options.ShowNotStaffQT;
    case NotStaff:
        return c.In.Options.ShowNotStaffQT;
    case Param:
        return ParamUsed(c, row.Param);
    case MassParam:
        return c.Show.Mass && ParamUsed(c, row.Param);
    case VolumeParam:
        return c.Show.Volume && ParamUsed(c, row.Param);
    case PressureParam:
        return c.Show.Pressure && ParamUsed(c, row.Param);
    case MassDifference:
    case VolumeDifference:
    case TemperatureDifference:
    case PressureDifference:
        return DifferenceChoice(c, row.When) >= 0;
    case AirChannel:
        return c.In.Config.AirChannel < kNoAirChannel;
    case HardwareSwitch:
        return c.Show.Hardware;
    case ModeFlagsSwitch:
        return c.Show.ModeFlags;
    case GeneralSetting:
        return c.In.Config.GeneralSetting != 0;
    }
    // Reached only for a When outside the enum, and such a row is hidden.
    return false;
}

// Builds the header text: with Units.Heat 0, Q1 becomes "Q1(Гкал)", and with the kgf unit, P1
// becomes "P1(кгс/см²)".
std::string CaptionOf(const Context& c, CaptionRule rule, const std::array<const char*, 2>& captions)
{
    switch (rule) {
    case EnergyUnit:
        return std::string(captions[c.System]) + (c.In.Units.Heat != 0 ? "(ГДж)" : "(Гкал)");
    case PressureUnit:
        return std::string(captions[c.System]) + (c.KgfUnit ? "(кгс/см²)" : "(МПа)");
    case FlagStyle:
        // FlagStyle uses the array index for list versus mask rather than for the heat system.
        return c.ListSwitch ? captions[0] : captions[1];
    case Plain:
        break;
    }
    return captions[c.System];
}

// Builds the single-field item for a row kind, with field as the byte offset in the record, and
// hands on the unit, days and list switches from the Context.
std::unique_ptr<ArchiveTableExchangeItem> MakeColumn(const Context& c, Column kind, std::string name, int32_t field,
                                                     std::string caption, int32_t width, uint8_t bits)
{
    switch (kind) {
    case Float:
        return std::make_unique<FloatArchiveItem>(std::move(name), field, std::move(caption), kFloatFormat, width);
    case Temperature:
        return std::make_unique<TemperatureArchiveItem>(std::move(name), field, std::move(caption), width);
    case Pressure:
        return std::make_unique<PressureArchiveItem>(std::move(name), field, std::move(caption), c.KgfUnit, width);
    case TimePeriod:
        return std::make_unique<TimePeriodArchiveItem>(std::move(name), field, std::move(caption), c.DaysSwitch,
                                                       width);
    case TimeTotal:
        return std::make_unique<TimeTotalArchiveItem>(std::move(name), field, std::move(caption), c.DaysSwitch,
                                                      width);
    case BitFlags:
        return std::make_unique<BitFlagsArchiveItem>(std::move(name), field, std::move(caption), bits, c.ListSwitch,
                                                     width);
    }
    // Reached only for a Column outside the enum.
    return nullptr;
}

// Builds a two-field item whose cell shows the field at minuend minus the field at subtrahend.
// Only Float, Temperature and Pressure support this, and those are the only kinds the difference
// rows in the tables use.
std::unique_ptr<ArchiveTableExchangeItem> MakeDifferenceColumn(const Context& c, Column kind, std::string name,
                                                               int32_t minuend, int32_t subtrahend,
                                                               std::string caption, int32_t width)
{
    switch (kind) {
    case Float:
        return std::make_unique<FloatArchiveItem>(std::move(name), minuend, subtrahend, std::move(caption),
                                                  kFloatFormat, width);
    case Temperature:
        return std::make_unique<TemperatureArchiveItem>(std::move(name), minuend, subtrahend, std::move(caption),
                                                        width);
    case Pressure:
        return std::make_unique<PressureArchiveItem>(std::move(name), minuend, subtrahend, std::move(caption),
                                                     c.KgfUnit, width);
    default:
        return nullptr;
    }
}

// Adds the shown rows of one table to the container in table order.
void AddRows(const Context& c, std::span<const SchemaRow> rows, ArchiveTableExchangeContainer& container)
{
    for (const SchemaRow& row : rows) {
        if (!IsShown(c, row))
            continue;
        std::string caption = CaptionOf(c, row.Rule, row.Captions);
        const char* name = row.Names[c.System];
        // IsShown has already required a choice of 0 or 1 for a difference row, so the index below
        // stays inside Fields and Subtrahends.
        if (IsDifference(row.When)) {
            const int choice = DifferenceChoice(c, row.When);
            container.Add(MakeDifferenceColumn(c, row.Kind, name, row.Fields[choice], row.Subtrahends[choice],
                                               std::move(caption), row.Width));
            continue;
        }
        // Shared rows hold the same field twice, so this picks a system-specific field only for
        // per-system rows.
        int32_t field = row.Fields[c.System];
        // The air temperature follows the chosen channel: channel 3 moves 52 to 58.
        if (row.When == AirChannel)
            field += 2 * c.In.Config.AirChannel;
        container.Add(MakeColumn(c, row.Kind, name, field, std::move(caption), row.Width, row.Bits));
    }
}

// The pattern with its "%d" replaced by the channel number.
std::string WithChannel(std::string_view pattern, const std::string& number)
{
    // Only the first "%d" is replaced; a pattern without one comes back unchanged.
    std::string out(pattern);
    const size_t at = out.find("%d");
    if (at != std::string::npos)
        out.replace(at, 2, number);
    return out;
}

// Adds every row of the table for each channel from 1 to 6 whose setup byte is not 0, so columns
// come grouped by channel.
void AddColdWaterRows(const Context& c, std::span<const ColdWaterRow> rows, ArchiveTableExchangeContainer& container)
{
    for (size_t i = 1; i <= kColdWaterChannels; ++i) {
        const uint8_t setup = c.In.Config.ColdWaterSetup[i - 1];
        if (setup == kColdWaterOff)
            continue;
        const int channel = static_cast<int>(i);
        for (const ColdWaterRow& row : rows) {
            // The pressure column appears only for a channel set up with pressure.
            if (row.NeedsPressure && setup != kColdWaterWithPressure)
                continue;
            const std::string number = std::to_string(channel);
            const std::string name = WithChannel(row.Name, number);
            const std::string plain = WithChannel(row.Caption, number);
            // The channel caption fills both slots, so CaptionOf's choice by heat system makes no
            // difference; plain lives until CaptionOf has copied it into the returned string.
            std::string caption = CaptionOf(c, row.Rule, {plain.c_str(), plain.c_str()});
            // For example, the Tcws period row for channel 4 reads at 82 + 2 × 3 = 88.
            const int32_t field = row.First + row.Step * (channel - 1);
            container.Add(MakeColumn(c, row.Kind, name, field, std::move(caption), row.Width, row.Bits));
        }
    }
}

} // namespace

// Reads the low bytes of the heat-unit and pressure-unit registers from the setup image. A nonzero
// byte selects GJ energy captions in CaptionOf and kgf/cm² pressures in BuildArchiveColumns.
UnitBytes ReadUnitBytes(SetupImageBytes setupImage)
{
    return {dax_namespace::HoldingRegisterLowByte(setupImage, kHeatUnitRegister),
            dax_namespace::HoldingRegisterLowByte(setupImage, kPressureUnitRegister)};
}

// Collects what column building needs: the configuration of heat system 2 when part is HeatSystem2
// (system 1 for every other part), the descriptor derived from it, the unit bytes and the display
// options.
SchemaInputs MakeSchemaInputs(CurrentImageBytes currentImage, SetupImageBytes setupImage,
                              uint32_t part, const DisplayOptions& options, char systemDecimalSeparator)
{
    SchemaInputs inputs;
    inputs.Config = DecodeHeatSystemConfig(currentImage, setupImage, part == ArchivePart::HeatSystem2 ? 1 : 0);
    // Derived from Config, so it must follow the decode.
    inputs.Descriptor = GetSchemeDescriptor(inputs.Config);
    inputs.Units = ReadUnitBytes(setupImage);
    inputs.Options = options;
    inputs.SystemDecimalSeparator = systemDecimalSeparator;
    return inputs;
}

// Rebuilds the container's columns for one archive kind and part: the date first, the hour for
// hour archives, then the part's table, and finally the decimal separator for every column.
void BuildArchiveColumns(const SchemaInputs& inputs, ArchiveTableExchangeContainer& container, int32_t kind,
                         uint32_t part, bool massSwitch, bool volumeSwitch, bool pressureSwitch, bool hardwareSwitch,
                         bool modeFlagsSwitch)
{
    // Clearing first lets the same container be rebuilt for another kind or part without leftover
    // columns.
    container.Clear();
    // Every table starts with the date column, 75 wide.
    container.Add(std::make_unique<DateArchiveItem>("Date", "Дата", 75));
    if (kind == ArchiveKind::Hour)
        container.Add(std::make_unique<TimeArchiveItem>("Time", "Час", 45));
    // An unknown kind reads records of no known layout: the date is all it can show.
    if (kind < 0 || kind >= ArchiveKind::Count)
        part = ArchivePart::Count;

    // Total-day and total-month archives use the total tables, whose offsets differ from the
    // period ones.
    const bool total = kind == ArchiveKind::TotalDay || kind == ArchiveKind::TotalMonth;
    // The display options' low bytes decide, as they do for the operator journal.
    const Context c{inputs,
                    {massSwitch, volumeSwitch, pressureSwitch, hardwareSwitch, modeFlagsSwitch},
                    part == ArchivePart::HeatSystem2 ? size_t{1} : size_t{0},
                    kind >= ArchiveKind::Month && static_cast<uint8_t>(inputs.Options.TimeFormat) != 0,
                    static_cast<uint8_t>(inputs.Options.BitsFormat) != 0,
                    inputs.Units.Pressure != 0};

    // Each part takes its own table; an unknown part, including the Count set above, keeps only
    // the columns already added.
    switch (part) {
    case ArchivePart::HeatSystem1:
    case ArchivePart::HeatSystem2:
        // Scheme index 0 shows no heat-system columns beyond the date and hour.
        if (inputs.Config.SchemeIndex == 0)
            break;
        if (total)
            AddRows(c, kHeatSystemTotalRows, container);
        else
            AddRows(c, kHeatSystemPeriodRows, container);
        break;
    case ArchivePart::ColdWater:
        if (total) {
            AddColdWaterRows(c, kColdWaterTotalRows, container);
        } else {
            AddColdWaterRows(c, kColdWaterPeriodRows, container);
            // Status flag rows come after all channel groups, and only in period tables.
            AddRows(c, kColdWaterStatusRows, container);
        }
        break;
    case ArchivePart::General:
        if (total)
            AddRows(c, kGeneralTotalRows, container);
        else
            AddRows(c, kGeneralPeriodRows, container);
        break;
    default:
        break;
    }

    // Runs after all columns exist, so every one of them, date and hour included, gets the
    // separator mode. Total tables also reset columns reporting type 2 to kDefaultColumnWidth.
    for (size_t i = 0; i < container.Count(); ++i) {
        ArchiveTableExchangeItem* column = container.Item(i);
        column->SetSeparatorMode(inputs.Options.CommaSeparator, inputs.SystemDecimalSeparator);
        if (total && column->GetType() == 2)
            column->SetWidth(kDefaultColumnWidth);
    }
}
