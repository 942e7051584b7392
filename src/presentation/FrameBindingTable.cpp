/*
 * Expands the hand-written frame rows into one BindingDescription per binding, and answers queries
 * and builds dump text over the result. FrameBindingDescriptions runs the Expander once and keeps
 * its list in a function-local static. The group counts, the setting-group table, the covered
 * registers and the dump helpers all read that list. The Expander walks group specs, blocks and
 * rows and numbers bindings within each group. It replaces member and instance labels in control
 * paths and names, and shifts registers per group instance. It also checks that each field lies
 * inside its register image, and any table fault throws platform::Exception naming the control.
 */
#include "FrameBindingTable.h"

#include "FrameBindingTable_rows.h"
#include "Texts.h"

#include "comm/Sysutil.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <charconv>

namespace {

using frame_rows::BindingRow;
using frame_rows::GroupSpec;
using frame_rows::RowBlock;

// These are the last registers of the input and setup images; the first ones come from the header.
// InsideImage checks a field's last covered register against them.
constexpr uint16_t kLastInput = 30481;
constexpr uint16_t kLastHolding = 40596;

// Registers one field of the kind covers.
uint8_t KindRegisterCount(BindingKind kind, uint8_t textLength)
{
    // The 32-bit kinds and the IP address take two registers and Exact takes four. Text takes one
    // register per two bytes, so 16 bytes cover 8 registers. An odd length would drop a byte, and
    // Emit rejects it. Every other kind covers one register.
    switch (kind) {
    case BindingKind::Float:
    case BindingKind::U32:
    case BindingKind::I32:
    case BindingKind::Time:
    case BindingKind::Res:
    case BindingKind::Val4:
    case BindingKind::Ip: return 2;
    case BindingKind::Exact: return 4;
    case BindingKind::Text: return static_cast<uint8_t>(textLength / 2);
    default: return 1;
    }
}

// The format a binding of the kind has when it is created: the row's own, or the kind's
// fixed one (the exact counters start with three decimals until the display options apply).
std::string CreationFormat(const BindingRow& row)
{
    // Exact, Temp, Res and Curr ignore the row's format. ApplyOptions later replaces the Exact
    // format with "%016.6f" or "%013.3f" according to AccuracyCounters.
    switch (row.Kind) {
    case BindingKind::Exact: return "%013.3f";
    case BindingKind::Temp: return "%.2f";
    case BindingKind::Res:
    case BindingKind::Curr: return "%.3f";
    default: return row.Format.Format;
    }
}

// A fault of the rows themselves; the table tests keep it from ever reaching a user.
[[noreturn]] void TableFault(const std::string& what, const std::string& control)
{
    // Thrown while the table is expanded, so the first faulty row aborts FrameBindingDescriptions.
    // The message fills kBindingTableFaultFormat with the fault text and the control.
    throw platform::Exception(FormatText(presentation::kBindingTableFaultFormat, what.c_str(), control.c_str()));
}

std::string Substitute(const char* pattern, char member, char instance, const char* control)
{
    // A label stands for one character: the result is the pattern with its labels replaced in
    // place. The control names the fault only, so it is not copied for every name.
    std::string result(pattern);
    // For example, pattern "Chan#@" with member 'B' and instance '2' gives "ChanB2". A label whose
    // value is '\0' means the row uses a label this group or row has no value for, and that is a
    // table fault.
    for (char& c : result) {
        if (c == '#' || c == '@') {
            const char label = c == '#' ? member : instance;
            if (label == '\0')
                TableFault(std::string("метка \"") + c + "\" без значения", control);
            c = label;
        }
    }
    return result;
}

// Spaces other than the two register images have no bounds and always pass. For example, an Exact
// field at 30217 covers 30217..30220 and passes, because 30220 ≤ 30481.
bool InsideImage(FieldSpace space, uint32_t first, uint32_t count)
{
    const uint32_t last = first + count - 1;
    switch (space) {
    case FieldSpace::InputRegister: return first >= kFirstInputRegister && last <= kLastInput;
    case FieldSpace::HoldingRegister: return first >= kFirstHoldingRegister && last <= kLastHolding;
    default: return true;
    }
}

// Builds the descriptions in creation order. index_ restarts at 0 for each group, so Index is a
// binding's position within its group. Run moves result_ out, so each instance yields its list
// once.
class Expander {
public:
    std::vector<BindingDescription> Run()
    {
        // One description a member of each row: counted first, so that the list is not moved
        // as it grows.
        size_t members = 0;
        for (const GroupSpec& group : frame_rows::FrameGroupSpecs())
            for (const RowBlock& block : group.Blocks)
                for (const BindingRow& row : block.Rows)
                    members += row.Field.Members;
        result_.reserve(members);
        for (const GroupSpec& group : frame_rows::FrameGroupSpecs()) {
            index_ = 0;
            for (const RowBlock& block : group.Blocks) {
                // A channel block interleaves its rows per channel, while other blocks emit every
                // member of a row before the next row. With rows A and B of two members each, a
                // channel block gives A0 B0 A1 B1 and a plain block gives A0 A1 B0 B1.
                if (block.ChannelBlock)
                    ExpandChannelBlock(group, block);
                else
                    for (const BindingRow& row : block.Rows)
                        for (uint8_t member = 0; member < row.Field.Members; ++member)
                            Emit(group, row, member);
            }
        }
        return std::move(result_);
    }

private:
    void ExpandChannelBlock(const GroupSpec& group, const RowBlock& block)
    {
        // Every row of a channel block must have as many members as the first row; an empty block
        // emits nothing.
        const uint8_t channels = block.Rows.empty() ? 0 : block.Rows.front().Field.Members;
        for (const BindingRow& row : block.Rows)
            if (row.Field.Members != channels)
                TableFault("разное число каналов в блоке", row.Control);
        for (uint8_t member = 0; member < channels; ++member)
            for (const BindingRow& row : block.Rows)
                Emit(group, row, member);
    }

    void Emit(const GroupSpec& group, const BindingRow& row, uint8_t member)
    {
        const frame_rows::FieldRef& field = row.Field;
        const bool family = field.Members > 1;
        // A family, meaning more than one member, must carry '#' in its control path, and a single
        // field must not. This gives each member its own control name.
        if (family != (std::string_view(row.Control).find('#') != std::string_view::npos))
            TableFault("метка члена семейства не соответствует размеру семейства", row.Control);
        // Labels holds one character per member, so member 2 needs at least three labels.
        if (member >= std::string_view(field.Labels).size())
            TableFault("не хватает меток членов семейства", row.Control);

        // Instance 1 is the group's second copy; it takes List2 and Name2 when the row has them.
        const bool second = group.Instance == 1;
        // Shared fields keep the same registers in every instance, while others shift by the
        // group's RegisterOffset. For example, Register 40100, Step 2, member 3 and offset 50 give
        // 40100 + 6 + 50 = 40156.
        const uint16_t offset = field.Shared ? 0 : group.RegisterOffset;
        const char memberLabel = family ? field.Labels[member] : '\0';

        BindingDescription d;
        d.Group = group.Group;
        d.Index = index_++;
        d.Kind = row.Kind;
        d.Space = field.Space;
        d.Class = row.Class;
        d.TextLength = row.Format.TextLength;
        d.Swap = row.Format.Swap;
        d.RegisterCount = KindRegisterCount(row.Kind, row.Format.TextLength);
        switch (field.Space) {
        case FieldSpace::InputRegister:
        case FieldSpace::HoldingRegister:
            d.Register = static_cast<uint16_t>(field.Register + member * field.Step + offset);
            // Register2 and Register3 are offset but not stepped by member, and 0 stays 0 to mean
            // no register.
            d.Register2 = field.Register2 != 0 ? static_cast<uint16_t>(field.Register2 + offset) : 0;
            d.Register3 = field.Register3 != 0 ? static_cast<uint16_t>(field.Register3 + offset) : 0;
            break;
        case FieldSpace::FrameWord:
            // Frame words are chosen by instance, not by offset: a word that is not shared adds
            // the group's Instance to its number.
            d.Register = static_cast<uint16_t>(field.Register + (field.Shared ? 0 : group.Instance));
            break;
        case FieldSpace::Identification: d.Register = field.Register; break;
        }
        // The raw row control is passed as the fault context, so a label fault names the
        // unsubstituted pattern.
        d.ControlPath = Substitute(row.Control, memberLabel, group.ControlLabel, row.Control);
        d.Format = CreationFormat(row);
        d.List = second && !row.Format.List2.empty() ? row.Format.List2 : row.Format.List;
        // When the row gives no name, Name stays empty.
        const char* name = second && row.Name.Name2 != nullptr ? row.Name.Name2 : row.Name.Name;
        if (name != nullptr)
            d.Name = Substitute(name, memberLabel, group.NameLabel, row.Control);
        if (row.Name.HasRange)
            d.Range = std::array<double, 2>{row.Name.Min, row.Name.Max};

        // This runs after substitution, so a fault names the concrete control path. The extra date
        // or clock registers are checked as single registers.
        bool inside = InsideImage(d.Space, d.Register, d.RegisterCount);
        for (uint16_t reg : {d.Register2, d.Register3})
            inside = inside && (reg == 0 || InsideImage(d.Space, reg, 1));
        if (!inside)
            TableFault("поле вне образа регистров", d.ControlPath);
        // Text must have a nonzero even length, because KindRegisterCount halves it into
        // registers.
        if (row.Kind == BindingKind::Text && (d.TextLength == 0 || d.TextLength % 2 != 0))
            TableFault("длина текста должна быть четной", d.ControlPath);
        result_.push_back(std::move(d));
    }

    std::vector<BindingDescription> result_;
    uint16_t index_ = 0;
};

std::string NumberText(double value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// For example, 40085 with count 2 gives "40085-40086", and a count of 0 or 1 gives the first
// register alone.
std::string RegisterSpan(uint16_t first, uint8_t count)
{
    std::string text = std::to_string(first);
    if (count > 1)
        text += "-" + std::to_string(first + count - 1);
    return text;
}

} // namespace

const std::vector<BindingDescription>& FrameBindingDescriptions()
{
    // Built on the first call and kept for the rest of the program. C++ makes this initialization
    // thread-safe, and if Run throws, the next call tries again.
    static const std::vector<BindingDescription> descriptions = Expander().Run();
    return descriptions;
}

std::array<int, kBindingGroupCount> FrameBindingGroupCounts()
{
    std::array<int, kBindingGroupCount> counts{};
    for (const BindingDescription& d : FrameBindingDescriptions())
        ++counts.at(d.Group);
    return counts;
}

bool IsSettingGroup(int32_t group)
{
    // A group counts as a setting group only if none of its descriptions lies outside the holding
    // registers, so a group with no descriptions stays true. The table is built once.
    static const std::array<bool, kBindingGroupCount> settings = [] {
        std::array<bool, kBindingGroupCount> table{};
        table.fill(true);
        for (const BindingDescription& d : FrameBindingDescriptions())
            if (d.Space != FieldSpace::HoldingRegister)
                table.at(d.Group) = false;
        return table;
    }();
    // A negative group or a group past the last is never a setting group.
    return group >= 0 && group < kBindingGroupCount && settings[static_cast<size_t>(group)];
}

std::string_view BindingKindTag(BindingKind kind)
{
    switch (kind) {
    case BindingKind::Float: return "float";
    case BindingKind::U32: return "u32";
    case BindingKind::I32: return "i32";
    case BindingKind::U16: return "u16";
    case BindingKind::I16: return "i16";
    case BindingKind::Byte: return "byte";
    case BindingKind::Exact: return "exact";
    case BindingKind::Time: return "time";
    case BindingKind::Temp: return "temp";
    case BindingKind::Press: return "press";
    case BindingKind::Res: return "res";
    case BindingKind::Curr: return "curr";
    case BindingKind::Combo: return "combo";
    case BindingKind::Status: return "status";
    case BindingKind::Scheme: return "scheme";
    case BindingKind::Val1: return "val1";
    case BindingKind::Val2: return "val2";
    case BindingKind::Val3: return "val3";
    case BindingKind::Val4: return "val4";
    case BindingKind::Text: return "text";
    case BindingKind::Ip: return "ip";
    case BindingKind::Date: return "date";
    case BindingKind::Clock: return "clock";
    case BindingKind::Delegate: return "delegate";
    }
    // This is reached only for a value outside the enumerators, because each enumerator returns
    // above.
    return "?";
}

int BindingTypeCode(BindingKind kind)
{
    // Combo and Scheme share code 16, and Val1 to Val4 share 18. No kind gets code 4, and 0 means
    // a value outside the enumeration.
    switch (kind) {
    case BindingKind::Float: return 1;
    case BindingKind::Text: return 2;
    case BindingKind::Byte: return 3;
    case BindingKind::U16: return 5;
    case BindingKind::I16: return 6;
    case BindingKind::U32: return 7;
    case BindingKind::I32: return 8;
    case BindingKind::Time: return 9;
    case BindingKind::Exact: return 10;
    case BindingKind::Ip: return 11;
    case BindingKind::Temp: return 12;
    case BindingKind::Press: return 13;
    case BindingKind::Res: return 14;
    case BindingKind::Curr: return 15;
    case BindingKind::Combo:
    case BindingKind::Scheme: return 16;
    case BindingKind::Status: return 17;
    case BindingKind::Val1:
    case BindingKind::Val2:
    case BindingKind::Val3:
    case BindingKind::Val4: return 18;
    case BindingKind::Date: return 19;
    case BindingKind::Clock: return 20;
    case BindingKind::Delegate: return 21;
    }
    return 0;
}

std::string_view IdentificationFieldName(uint16_t field)
{
    switch (field) {
    case static_cast<uint16_t>(IdentificationField::FirmwareVersionText): return "FirmwareVersionText";
    case static_cast<uint16_t>(IdentificationField::ModelText): return "ModelText";
    case static_cast<uint16_t>(IdentificationField::ModificationText): return "ModificationText";
    // Field numbers without a name print as "?".
    default: return "?";
    }
}

std::vector<uint16_t> CoveredRegisters(const BindingDescription& d)
{
    // Identification fields and frame words return an empty list. For example, a date at 30003
    // with month 30002, year 30001 and count 1 gives {30001, 30002, 30003} after the sort.
    std::vector<uint16_t> registers;
    if (d.Space != FieldSpace::InputRegister && d.Space != FieldSpace::HoldingRegister)
        return registers;
    for (uint8_t i = 0; i < d.RegisterCount; ++i)
        registers.push_back(static_cast<uint16_t>(d.Register + i));
    for (uint16_t reg : {d.Register2, d.Register3})
        if (reg != 0)
            registers.push_back(reg);
    std::sort(registers.begin(), registers.end());
    return registers;
}

std::string BindingFieldText(const BindingDescription& d)
{
    if (d.Space == FieldSpace::Identification)
        return std::string(IdentificationFieldName(d.Register));
    if (d.Space == FieldSpace::FrameWord)
        return d.Register == kAirChannelWordTS1 ? "AirChannelWordTS1" : "AirChannelWordTS2";

    std::string text = d.Space == FieldSpace::InputRegister ? "IR " : "HR ";
    // Date and clock fields list each register under its own label instead of a span, because
    // their registers need not be adjacent or ascending.
    if (d.Kind == BindingKind::Date || d.Kind == BindingKind::Clock) {
        const bool date = d.Kind == BindingKind::Date;
        text += (date ? "day " : "hours ") + std::to_string(d.Register);
        if (d.Register2 != 0)
            text += (date ? " month " : " minutes ") + std::to_string(d.Register2);
        if (d.Register3 != 0)
            text += (date ? " year " : " seconds ") + std::to_string(d.Register3);
        return text;
    }
    text += RegisterSpan(d.Register, d.RegisterCount);
    if (d.Kind == BindingKind::Delegate)
        text += " delegate";
    return text;
}

std::string BindingDumpLine(const BindingDescription& d)
{
    // The columns stay fixed: an empty list, a missing range or an empty name still leaves its
    // tab, and a missing name prints a dash.
    std::string line = std::to_string(d.Group) + '\t' + std::to_string(d.Index) + '\t';
    line += BindingKindTag(d.Kind);
    if (d.Kind == BindingKind::Text) {
        line += ' ' + std::to_string(d.TextLength);
        if (d.Swap)
            line += " swap";
    }
    line += '\t' + std::to_string(BindingTypeCode(d.Kind)) + '\t' + BindingFieldText(d) + '\t' + d.Format + '\t';
    if (!d.List.empty())
        line += std::string(d.List.Name) + " (" + std::to_string(d.List.Count) + ")";
    line += '\t';
    if (d.Range)
        line += NumberText((*d.Range)[0]) + "…" + NumberText((*d.Range)[1]);
    line += '\t' + d.ControlPath;
    // The class appears only with a control path, so the delegate, whose path is empty, shows
    // none.
    if (!d.ControlPath.empty())
        line += std::string(" (") + ControlClassName(d.Class) + ")";
    line += '\t';
    line += d.Name.empty() ? "–" : "\"" + d.Name + "\"";
    return line;
}
