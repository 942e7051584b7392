// The binding kinds: what each shows for given field bytes, what it stores for a typed text,
// what it accepts, and that a value survives show → store → show.
#include "Failures.h"
#include "UnderLocale.h"

#include "presentation/ExchangeKinds.h"
#include "presentation/FakeControl.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

using testsupport::FailureText;

namespace {

using Bytes = std::vector<uint8_t>;

// "FF38" → {0xFF, 0x38}; blanks are ignored.
Bytes Hex(const char* text)
{
    // Collects the hex digits first so that blanks may sit anywhere, even inside a byte. For
    // example, "0001 86A0" becomes "000186A0" and then {0x00, 0x01, 0x86, 0xA0}.
    Bytes out;
    std::string digits;
    for (const char* p = text; *p; ++p)
        if (*p != ' ')
            digits += *p;
    // The loop needs two digits per step, so an odd trailing digit is dropped: "ABC" yields only
    // {0xAB}.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Overwrites the bytes in place, so that spans into them stay valid.
void Put(Bytes& field, const char* hex)
{
    const Bytes bytes = Hex(hex);
    // When the sizes differ, the fatal assertion returns from Put alone, and the calling test
    // carries on with the field unchanged.
    ASSERT_EQ(bytes.size(), field.size());
    std::copy(bytes.begin(), bytes.end(), field.begin());
}

// Renders bytes as upper-case hex with no blanks. Comparing HexOf(field) with HexOf(Hex("..."))
// therefore ignores how the expected literal was spaced.
std::string HexOf(const Bytes& bytes)
{
    std::string out;
    // Two hex digits plus the terminating zero fit in four chars.
    char buffer[4];
    for (const uint8_t b : bytes) {
        // %02X pads with a zero and uses capitals, so 0x0A becomes "0A" and never "a".
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        out += buffer;
    }
    return out;
}

Bytes FloatBytes(float value)
{
    // The single-precision bits are written most significant byte first. For example, 12.5f has
    // bits 0x41480000 and gives {0x41, 0x48, 0x00, 0x00}, the same order the show and store cases
    // use for float fields.
    const auto bits = std::bit_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits)};
}

using Make = std::function<std::unique_ptr<ExchangeInfo>(std::span<uint8_t> field, ControlPort* control)>;

// Each call of the returned factory builds a new binding of Kind, passing the captured copy of the
// format as the third constructor argument.
template <typename Kind>
Make WithFormat(std::string format)
{
    return [format](std::span<uint8_t> field, ControlPort* control) {
        return std::make_unique<Kind>(field, control, format);
    };
}

template <typename Kind>
Make Plain()
{
    // For kinds whose constructor takes only the field and the control.
    return [](std::span<uint8_t> field, ControlPort* control) { return std::make_unique<Kind>(field, control); };
}

Make Pressure(bool kgf)
{
    // The unit switch is set right after construction and before any Show.
    // PressureFormatFollowsTheUnitAtEveryShow shows that the format only follows the switch at the
    // next Show.
    return [kgf](std::span<uint8_t> field, ControlPort* control) {
        auto binding = std::make_unique<PressureExchangeInfo>(field, control);
        binding->SetUnitSwitch(kgf);
        return binding;
    };
}

Make Text(int32_t length, bool swap)
{
    // The string cases show length as the field's byte count and swap as exchanging the two bytes
    // of each pair: "42 41 44 43" reads "ABCD".
    return [length, swap](std::span<uint8_t> field, ControlPort* control) {
        return std::make_unique<StringExchangeInfo>(field, control, length, swap);
    };
}

Make Duration(bool days)
{
    // The flag picks how 1500 minutes are shown: "25:00" when false, "1-сут 01:00" when true.
    return [days](std::span<uint8_t> field, ControlPort* control) {
        return std::make_unique<TotalTimeExchangeInfo>(field, control, days);
    };
}

Make Separated(Make make, int32_t mode)
{
    // Wraps another factory and sets the separator mode on what it builds. Mode 1 is the one every
    // case showing a comma uses, and '.' is passed as given.
    return [make, mode](std::span<uint8_t> field, ControlPort* control) {
        auto binding = make(field, control);
        binding->SetSeparatorMode(mode, '.');
        return binding;
    };
}

// A binding over its own field and an edit named "Edit1", with the name "Par".
struct Bound {
    // Members are built in declaration order, field and control before binding, so make receives a
    // span over the stored bytes and a pointer to the stored control. Declaring binding earlier
    // would bind it to members not yet built.
    Bound(const Make& make, Bytes bytes, ControlClass controlClass = ControlClass::TEdit,
          std::vector<std::string> items = {})
        : field(std::move(bytes)), control(controlClass, "Edit1", std::move(items)), binding(make(field, &control))
    {
        // "Par" is the name the expected messages quote. Bindings left without a name quote the
        // control's name instead, as the picker tests show.
        SetBindingName(binding.get(), "Par");
    }

    // The binding's span points into this vector's storage, so tests read and write the field
    // through it directly.
    Bytes field;
    FakeControl control;
    // Held through the base type; tests cast it when they need a kind-specific call such as
    // SetUnitSwitch.
    std::unique_ptr<ExchangeInfo> binding;
};

// ---------------------------------------------------------------------------------------
// Show

struct ShowCase {
    const char* name;
    Make make;
    // Hex of the field bytes, in the form Hex accepts.
    const char* field;
    // The exact text the control must hold after Show, separator and padding included.
    const char* text;
};

class ExchangeKindsShow : public testsupport::UnderLocale {};

TEST_P(ExchangeKindsShow, FieldBytesToText)
{
    // Worked numbers: FF38 is −200 hundredths, shown as "-2.00"; 0x3039 is 12345, giving 1.2345
    // MPa or 12.345 kgf/cm²; 0x000186A0 is 100000 thousandths, giving "100.000"; exact joins the
    // integer 0x4D2 = 1234 with the float 0.5; and "FFFF" shows pressure as −1, giving "-0.0001".
    const ShowCase cases[] = {
        {"temperature", Plain<TemperatureExchangeInfo>(), "FF38", "-2.00"},
        {"temperature, comma", Separated(Plain<TemperatureExchangeInfo>(), 1), "00FA", "2,50"},
        {"pressure in MPa", Pressure(false), "3039", "1.2345"},
        {"pressure in kgf/cm²", Pressure(true), "3039", "12.345"},
        {"negative pressure", Pressure(false), "FFFF", "-0.0001"},
        {"resistance", Plain<ResistanceExchangeInfo>(), "0001 86A0", "100.000"},
        {"current", Plain<CurrentExchangeInfo>(), "05DC", "1.500"},
        {"float %f 12.5", WithFormat<FloatExchangeInfo>("%f"), "41480000", "12.5"},
        {"float %f 3", WithFormat<FloatExchangeInfo>("%f"), "40400000", "3"},
        {"float %.2f 3", WithFormat<FloatExchangeInfo>("%.2f"), "40400000", "3.00"},
        {"float %f 2.5", WithFormat<FloatExchangeInfo>("%f"), "40200000", "2.5"},
        {"float %g", WithFormat<FloatExchangeInfo>("%g"), "501502F9", "1e+10"},
        {"float %f, comma", Separated(WithFormat<FloatExchangeInfo>("%f"), 1), "41480000", "12,5"},
        {"exact", WithFormat<ExactExchangeInfo>("%013.3f"), "000004D2 3F000000", "000001234.500"},
        {"exact, six decimals", WithFormat<ExactExchangeInfo>("%016.6f"), "0000000C 3E800000", "000000012.250000"},
        {"exact, negative", WithFormat<ExactExchangeInfo>("%013.3f"), "FFFFFFFF BE800000", "-00000001.250"},
        {"string, pair swap", Text(4, true), "42 41 44 43", "ABCD"},
        {"string, zero-terminated", Text(6, false), "41 42 00 43 44 45", "AB"},
        {"string, all four bytes", Text(4, false), "41 42 43 44", "ABCD"},
        {"string, Windows-1251", Text(4, false), "CF F0 00 00", "Пр"},
        {"byte: the low byte only", WithFormat<BYTEExchangeInfo>("%u"), "012C", "44"},
        {"word", WithFormat<WordExchangeInfo>("%u"), "FFFF", "65535"},
        {"word, hex", WithFormat<WordExchangeInfo>("%04X"), "BEEF", "BEEF"},
        {"short", WithFormat<ShortExchangeInfo>("%d"), "FFFE", "-2"},
        {"dword %lu", WithFormat<DWordExchangeInfo>("%lu"), "FFFFFFFF", "4294967295"},
        {"dword %05u", WithFormat<DWordExchangeInfo>("%05u"), "0000007B", "00123"},
        {"long %ld", WithFormat<LongExchangeInfo>("%ld"), "FFFFFFFE", "-2"},
        {"duration in hours", Duration(false), "000005DC", "25:00"},
        {"duration in days", Duration(true), "000005DC", "1-сут 01:00"},
        {"ip address", Plain<IpAddrExchangeInfo>(), "0A 01 A8 C0", "192.168.1.10"},
    };
    // Each case gets its own Bound, so no control text or field byte carries over from one case to
    // the next.
    for (const ShowCase& c : cases) {
        Bound b(c.make, Hex(c.field));
        // FailureText yields the reported failure, empty when there is none, so Show must succeed
        // for every listed field.
        EXPECT_EQ(FailureText([&] { b.binding->Show(); }), "") << c.name;
        // More traces: the IP bytes are read last to first; BYTE of 0x012C shows only the low byte
        // 0x2C = 44; 0x5DC = 1500 minutes shows as 25:00; and "%f" drops trailing zeros, so 3.0f
        // shows "3".
        EXPECT_EQ(b.control.Text(), c.text) << c.name;
    }
}

TEST_P(ExchangeKindsShow, PulseWeightsKeepEveryDigit)
{
    // The shortest fixed text that reads back to the same float.
    const std::pair<float, const char*> cases[] = {
        {0.0000125f, "0.0000125"}, {0.00001f, "0.00001"}, {0.0005f, "0.0005"}, {4e-7f, "0.0000004"},
        {12.5f, "12.5"},           {3.0f, "3"},           {-0.75f, "-0.75"},   {100.0f, "100"},
    };
    // Each value goes through Show, Validate and Store, with the field zeroed in between. Store
    // must then rebuild all four bytes from the shown text alone, which proves the text holds
    // every digit the float needs.
    for (const auto& [value, text] : cases) {
        Bound b(WithFormat<FloatExchangeInfo>("%f"), FloatBytes(value));
        b.binding->Show();
        EXPECT_EQ(b.control.Text(), text) << value;
        b.binding->Validate();
        // Zeroing the bytes keeps the old value from passing unseen if Store wrote nothing.
        b.field.assign(4, 0);
        b.binding->Store();
        EXPECT_EQ(b.field, FloatBytes(value)) << text << " reads back to the same float";
    }
}

TEST_P(ExchangeKindsShow, PressureFormatFollowsTheUnitAtEveryShow)
{
    Bound b(Pressure(false), Hex("3039"));
    b.binding->Show();
    // The MPa unit gives four decimals, matching 1.2345 for 12345.
    EXPECT_EQ(b.binding->Format(), "%.4f");
    static_cast<PressureExchangeInfo&>(*b.binding).SetUnitSwitch(true);
    // Switching the unit alone leaves the format as it was.
    EXPECT_EQ(b.binding->Format(), "%.4f") << "changes with the next show";
    b.binding->Show();
    // After the next Show the kgf/cm² unit gives three decimals, and the same 12345 reads 12.345.
    EXPECT_EQ(b.binding->Format(), "%.3f");
    EXPECT_EQ(b.control.Text(), "12.345");
}

// Instantiates the parameterised suite through the project's macro, so each TEST_P above runs once
// for every locale parameter the macro supplies.
DAX_INSTANTIATE_UNDER_LOCALES(ExchangeKindsShow);

TEST(ExchangeKindsChoices, SchemeCodes)
{
    // Twenty-nine items, so index 28, used below, exists in the list.
    const std::vector<std::string> schemes(29, "scheme");
    Bound known(Plain<DaxSchemeComboBoxExchangeInfo>(), Hex("0023"), ControlClass::TComboBox, schemes);
    known.binding->Show();
    // The field 0x0023 selects index 7, not 0x23, so the binding maps the code to its position in
    // the scheme list.
    EXPECT_EQ(known.control.Value(), 7) << "0x23 is the eighth scheme code";

    Bound unknown(Plain<DaxSchemeComboBoxExchangeInfo>(), Hex("0123"), ControlClass::TComboBox, schemes);
    // A selection made before Show shows that a failed Show clears it to −1 rather than keeping 3.
    unknown.control.SetValue(3);
    // 0x0123 is no known scheme code, so Show reports it, and the control ends with no selection.
    EXPECT_EQ(FailureText([&] { unknown.binding->Show(); }), "Неизвестный номер схемы 2.3");
    EXPECT_EQ(unknown.control.Value(), -1);
    // With no selection Store leaves the field as it was.
    unknown.binding->Store();
    EXPECT_EQ(unknown.field, Hex("0123")) << "no selection stores nothing";
    EXPECT_EQ(FailureText([&] { unknown.binding->Validate(); }), "Значение параметра \"Par\" не выбрано");

    // Index 28 maps back to code 0x0064, so Store writes the scheme code, not the index.
    unknown.control.SetValue(28);
    unknown.binding->Store();
    EXPECT_EQ(unknown.field, Hex("0064"));
    // The same type code that ComboBoxExchangeInfo reports in TypeCodes.
    EXPECT_EQ(unknown.binding->GetType(), 16);
}

TEST(ExchangeKindsChoices, StatusColours)
{
    const std::vector<std::string> names = {"Нет ошибок", "К/з линии", "Обрыв линии"};
    Bound ok(Plain<ChanelStatusComboBoxExchangeInfo>(), Hex("0000"), ControlClass::TComboBox, names);
    // Red is set first so the check below proves Show resets a zero status to black, not just
    // leaves the colour alone.
    ok.control.SetTextColor(kControlTextRed);
    ok.binding->Show();
    EXPECT_EQ(ok.control.Text(), "Нет ошибок");
    EXPECT_EQ(ok.control.TextColor(), kControlTextBlack);

    Bound shorted(Plain<ChanelStatusComboBoxExchangeInfo>(), Hex("0001"), ControlClass::TComboBox, names);
    // Any non-zero status here shows its item in red.
    shorted.binding->Show();
    EXPECT_EQ(shorted.control.Text(), "К/з линии");
    EXPECT_EQ(shorted.control.TextColor(), kControlTextRed);
}

TEST(ExchangeKindsChoices, ComboBeyondItsListIsLeftUnknownAndNotStored)
{
    // The field value 2 is past the last index of a two-item list.
    Bound b(Plain<ComboBoxExchangeInfo>(), Hex("0002"), ControlClass::TComboBox, {"Вкл", "Выкл"});
    // A prior selection, which the failed Show must clear into the unknown state.
    b.control.SetValue(1);
    EXPECT_EQ(FailureText([&] { b.binding->Show(); }), "Некорректное значение параметра \"Par\"");
    EXPECT_TRUE(b.control.IsUnknown());
    b.binding->Store();
    // Store with the control unknown writes nothing, so 0002 stays.
    EXPECT_EQ(b.field, Hex("0002"));
    EXPECT_EQ(FailureText([&] { b.binding->Validate(); }), "Значение параметра \"Par\" не выбрано");

    b.control.SetValue(1); // the user chooses
    // Once an item is chosen, Validate no longer complains about a missing selection.
    EXPECT_EQ(FailureText([&] { b.binding->Validate(); }), "");
    b.binding->Store();
    EXPECT_EQ(b.field, Hex("0001"));
}

TEST(ExchangeKindsChoices, ControlValues)
{
    // shown is the integer Show puts in the spin control, typed is what the user then sets, and
    // stored is the field hex after Store.
    struct Case {
        ValueKind kind;
        const char* field;
        int32_t shown;
        int32_t typed;
        const char* stored;
    };
    // Traces: SignedByte of 0x12FE shows −2 from the low byte 0xFE alone, yet storing 300 writes
    // the whole word 0x012C and storing −2 writes 0xFFFE. UnsignedWord 0xFFFE shows 65534, and
    // Long writes 0x12345678 most significant byte first.
    const Case cases[] = {
        {ValueKind::SignedByte, "12FE", -2, -2, "FFFE"},
        {ValueKind::SignedByte, "0005", 5, 300, "012C"},
        {ValueKind::UnsignedWord, "FFFE", 65534, 0x41, "0041"},
        {ValueKind::SignedWord, "FFFE", -2, -3, "FFFD"},
        {ValueKind::Long, "FFFFFFFE", -2, 0x12345678, "12345678"},
    };
    for (const Case& c : cases) {
        // Names the failing case by its kind's number, since the cases carry no name.
        SCOPED_TRACE(static_cast<int>(c.kind));
        FakeControl spin(ControlClass::TCSpinEdit, "Spin");
        Bytes field = Hex(c.field);
        // Built over a local field and control, without Bound, so no binding name is set.
        ValueExchangeInfo binding(c.kind, field, &spin);
        EXPECT_EQ(binding.GetValueKind(), static_cast<int32_t>(c.kind));
        binding.Show();
        EXPECT_EQ(spin.Value(), c.shown);
        spin.SetValue(c.typed);
        EXPECT_NO_THROW(binding.Validate()) << "the control holds an integer: nothing to check";
        binding.Store();
        // HexOf keeps the comparison readable when a case fails.
        EXPECT_EQ(HexOf(field), c.stored);
    }
}

TEST(ExchangeKindsChoices, MinutesBeyondADayLeaveThePickerUnknown)
{
    FakeControl picker(ControlClass::TDateTimePicker, "TimerOn");
    // 0x005A is 90 minutes, which the picker shows as 1:30.
    Bytes field = Hex("005A");
    ValueExchangeInfo binding(ValueKind::UnsignedWord, field, &picker);
    binding.Show();
    EXPECT_EQ(picker.Time(), (ControlTime{1, 30, 0}));
    // 1440 minutes is a whole day, past the last time a day picker holds, 23:59.
    Put(field, "05A0"); // 1440
    EXPECT_EQ(FailureText([&] { binding.Show(); }), "Некорректное значение параметра \"TimerOn\"");
    EXPECT_TRUE(picker.IsUnknown());
    binding.Store();
    EXPECT_EQ(field, Hex("05A0")) << "an unknown picker stores nothing";
    // 1439 minutes is 23:59, stored as 0x059F.
    picker.SetValue(1439);
    binding.Store();
    EXPECT_EQ(field, Hex("059F"));
}

TEST(ExchangeKindsChoices, Dates)
{
    // Day 29, month 2 and year 24; the year is shown as 2024, so the field counts years from 2000.
    Bytes day = Hex("001D"), month = Hex("0002"), year = Hex("0018");
    FakeControl picker(ControlClass::TDateTimePicker, "InitDatePicker");
    DateExchangeInfo binding(day, month, year, &picker);
    binding.Show();
    EXPECT_EQ(picker.Date(), (ControlDate{2024, 2, 29}));

    Put(day, "001F"); // 31 February
    // With no binding name set, the message quotes the control's name.
    EXPECT_EQ(FailureText([&] { binding.Show(); }), "Некорректное значение \"InitDatePicker\"");
    EXPECT_TRUE(picker.IsUnknown());
    binding.Store();
    // The unknown picker leaves all three fields as they were.
    EXPECT_EQ(day, Hex("001F"));
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), "Некорректное значение \"InitDatePicker\"");

    // 24 December 2031 stores day 0x18, month 0x0C and year 0x1F = 31.
    picker.SetDate({2031, 12, 24});
    EXPECT_NO_THROW(binding.Validate());
    binding.Store();
    EXPECT_EQ(HexOf(day) + HexOf(month) + HexOf(year), "0018000C001F");
    EXPECT_EQ(binding.GetType(), 19);
}

TEST(ExchangeKindsChoices, DatesWithoutAYear)
{
    Bytes day = Hex("000F"), month = Hex("0004");
    FakeControl picker(ControlClass::TDateTimePicker, "SummerStart");
    // With an empty year span the date is shown in 2000, a leap year, so 29 February is accepted
    // and stored.
    DateExchangeInfo binding(day, month, {}, &picker);
    binding.Show();
    EXPECT_EQ(picker.Date(), (ControlDate{2000, 4, 15}));
    picker.SetDate({2000, 2, 29});
    binding.Store();
    EXPECT_EQ(HexOf(day) + HexOf(month), "001D0002");
}

// A calendar that holds years before 2000, as some could.
class OldCalendar : public FakeControl {
public:
    // A picker whose Date always returns 31 December 1999, whatever is set on it.
    OldCalendar() : FakeControl(ControlClass::TDateTimePicker, "Calendar") {}
    // Overrides the date query so the binding sees a year below 2000.
    std::optional<ControlDate> Date() const override { return ControlDate{1999, 12, 31}; }
};

TEST(ExchangeKindsChoices, DateYearsBefore2000AreRefused)
{
    Bytes day = Hex("0001"), month = Hex("0001"), year = Hex("0000");
    OldCalendar calendar;
    DateExchangeInfo binding(day, month, year, &calendar);
    // The range message gives 2000...9999 for the year.
    EXPECT_EQ(FailureText([&] { binding.Validate(); }),
              "Значение параметра \"Calendar\" выходит за диапазон 2000...9999");
    binding.Store();
    // Storing 1999 as an offset from 2000 would give −1, written as 0xFFFF; the field stays 0000
    // instead.
    EXPECT_EQ(year, Hex("0000")) << "the year is never wrapped";
}

TEST(ExchangeKindsChoices, Times)
{
    // 0x0C, 0x22 and 0x38 are 12, 34 and 56, shown as 12:34:56.
    Bytes hours = Hex("000C"), minutes = Hex("0022"), seconds = Hex("0038");
    FakeControl picker(ControlClass::TDateTimePicker, "InitTimePicker");
    TimeExchangeInfo binding(hours, minutes, seconds, &picker);
    binding.Show();
    EXPECT_EQ(picker.Time(), (ControlTime{12, 34, 56}));

    // 0x19 is 25 hours, which no picker time can hold.
    Put(hours, "0019");
    EXPECT_EQ(FailureText([&] { binding.Show(); }), "Некорректное значение \"InitTimePicker\"");
    EXPECT_TRUE(picker.IsUnknown());
    binding.Store();
    EXPECT_EQ(hours, Hex("0019"));
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), "Некорректное значение \"InitTimePicker\"");

    // 23:59:01 stores hours 0x17, minutes 0x3B and seconds 0x01.
    picker.SetTime({23, 59, 1});
    binding.Validate();
    binding.Store();
    EXPECT_EQ(HexOf(hours) + HexOf(minutes) + HexOf(seconds), "0017003B0001");

    Bytes onlyHours = Hex("0003");
    // With only an hours span bound, minutes and seconds show as zero.
    TimeExchangeInfo partial(onlyHours, {}, {}, &picker);
    partial.Show();
    EXPECT_EQ(picker.Time(), (ControlTime{3, 0, 0}));
}

TEST(ExchangeKindsChoices, Delegates)
{
    std::string calls;
    // Show and Store call their delegate, while Validate's delegate throws so that its message can
    // be checked.
    DelegateExchangeInfo binding([&] { calls += "show "; }, [&] { calls += "store "; },
                                 [&] { throw platform::Exception("Параметры калибровки ЖКИ не установлены"); });
    binding.Show();
    binding.Store();
    EXPECT_EQ(calls, "show store ");
    // The exception's text comes through Validate unchanged.
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), "Параметры калибровки ЖКИ не установлены");
    // Empty delegates make each call do nothing rather than fail.
    DelegateExchangeInfo empty({}, {}, {});
    EXPECT_NO_THROW(empty.Show());
    EXPECT_NO_THROW(empty.Store());
    EXPECT_NO_THROW(empty.Validate());
    EXPECT_EQ(empty.GetType(), 21);
}

TEST(ExchangeKindsChoices, FieldsOfTheWrongSizeAreRefused)
{
    Bytes three(3);
    FakeControl edit(ControlClass::TEdit, "Edit1");
    // Constructors check the field size up front, and the message gives both the actual and the
    // expected byte count.
    EXPECT_EQ(FailureText([&] { FloatExchangeInfo(three, &edit, "%f"); }), "Поле параметра \"Edit1\": 3 байт вместо 4");
    EXPECT_NE(FailureText([&] { TemperatureExchangeInfo(three, &edit); }), "");
    EXPECT_NE(FailureText([&] { StringExchangeInfo(three, &edit, 4, false); }), "");
    // Long needs four bytes, so a two-byte prefix is refused.
    EXPECT_NE(FailureText([&] { ValueExchangeInfo(ValueKind::Long, std::span<uint8_t>(three).first(2), &edit); }), "");
    // The date's day span must be two bytes; three are refused.
    EXPECT_NE(FailureText([&] { DateExchangeInfo(three, {}, {}, &edit); }), "");
}

TEST(ExchangeKindsChoices, TypeCodes)
{
    // One eight-byte buffer serves every binding through spans over its first two or four bytes.
    // Exact takes all eight, and a null control is enough for GetType and Format.
    Bytes f(8);
    std::span<uint8_t> two = std::span<uint8_t>(f).first(2), four = std::span<uint8_t>(f).first(4);
    EXPECT_EQ(ExchangeInfo().GetType(), 0);
    EXPECT_EQ(FloatExchangeInfo(four, nullptr, "%f").GetType(), 1);
    EXPECT_EQ(StringExchangeInfo(four, nullptr, 4, false).GetType(), 2);
    EXPECT_EQ(BYTEExchangeInfo(two, nullptr, "%u").GetType(), 3);
    EXPECT_EQ(WordExchangeInfo(two, nullptr, "%u").GetType(), 5);
    EXPECT_EQ(ShortExchangeInfo(two, nullptr, "%d").GetType(), 6);
    EXPECT_EQ(DWordExchangeInfo(four, nullptr, "%u").GetType(), 7);
    EXPECT_EQ(LongExchangeInfo(four, nullptr, "%d").GetType(), 8);
    EXPECT_EQ(TotalTimeExchangeInfo(four, nullptr, false).GetType(), 9);
    EXPECT_EQ(ExactExchangeInfo(f, nullptr, "%013.3f").GetType(), 10);
    EXPECT_EQ(IpAddrExchangeInfo(four, nullptr).GetType(), 11);
    EXPECT_EQ(TemperatureExchangeInfo(two, nullptr).GetType(), 12);
    EXPECT_EQ(PressureExchangeInfo(two, nullptr).GetType(), 13);
    EXPECT_EQ(ResistanceExchangeInfo(four, nullptr).GetType(), 14);
    EXPECT_EQ(CurrentExchangeInfo(two, nullptr).GetType(), 15);
    EXPECT_EQ(ComboBoxExchangeInfo(two, nullptr).GetType(), 16);
    EXPECT_EQ(ChanelStatusComboBoxExchangeInfo(two, nullptr).GetType(), 17);
    EXPECT_EQ(ValueExchangeInfo(ValueKind::SignedByte, two, nullptr).GetType(), 18);
    EXPECT_EQ(TimeExchangeInfo({}, {}, {}, nullptr).GetType(), 20);
    // The default formats: two decimals for hundredths of a degree, three for thousandths.
    EXPECT_EQ(TemperatureExchangeInfo(two, nullptr).Format(), "%.2f");
    EXPECT_EQ(ResistanceExchangeInfo(four, nullptr).Format(), "%.3f");
    EXPECT_EQ(CurrentExchangeInfo(two, nullptr).Format(), "%.3f");
}

// ---------------------------------------------------------------------------------------
// Store

struct StoreCase {
    const char* name;
    Make make;
    // Field hex before Store; non-zero fillers such as 1111 1111 show when nothing is written.
    const char* before;
    // The text put in the control before Store.
    const char* text;
    // Field hex expected after Store.
    const char* after;
};

class ExchangeKindsStore : public testsupport::UnderLocale {};

// Store runs here without Validate, so the cases also record what Store does with text Validate
// refuses: 300 into a byte keeps the low byte 0x2C and clears the high byte, 70000 into a word
// keeps 70000 − 65536 = 0x1170, and 3.3 MPa gives 33000 = 0x80E8.
TEST_P(ExchangeKindsStore, TextToFieldBytes)
{
    // Traces: −2.005 times 100 is −200.5, rounded away from zero to −201 = FF37. 0.0004 is 0.4
    // thousandths, stored as 0 over the filler bytes. Exact −1.25 stores integer −1 and float
    // −0.25. The pair-swapped "AB" is padded with zeros to 4241 0000.
    const StoreCase cases[] = {
        {"temperature rounds half away from zero", Plain<TemperatureExchangeInfo>(), "0000", "-2.005", "FF37"},
        {"temperature with a comma", Plain<TemperatureExchangeInfo>(), "0000", "2,5", "00FA"},
        {"resistance", Plain<ResistanceExchangeInfo>(), "0000 0000", "100.000", "0001 86A0"},
        {"resistance below a thousandth", Plain<ResistanceExchangeInfo>(), "1111 1111", "0.0004", "0000 0000"},
        {"current", Plain<CurrentExchangeInfo>(), "0000", "1.5", "05DC"},
        {"pressure in MPa", Pressure(false), "0000", "1.2345", "3039"},
        {"pressure in kgf/cm²", Pressure(true), "0000", "12,345", "3039"},
        {"exact", WithFormat<ExactExchangeInfo>("%013.3f"), "0000 0000 0000 0000", "-1.25", "FFFF FFFF BE80 0000"},
        {"exact, large", WithFormat<ExactExchangeInfo>("%013.3f"), "0000 0000 0000 0000", "2147483647.5",
         "7FFF FFFF 3F00 0000"},
        {"string, pair swap", Text(4, true), "1111 1111", "AB", "4241 0000"},
        {"string, Windows-1251", Text(4, false), "1111 1111", "Пр", "CFF0 0000"},
        {"string, full length", Text(4, false), "1111 1111", "ABCD", "4142 4344"},
        {"string too long is not stored", Text(4, false), "1111 1111", "ABCDE", "1111 1111"},
        {"string the code page lacks is not stored", Text(4, false), "1111 1111", "日", "1111 1111"},
        {"float", WithFormat<FloatExchangeInfo>("%g"), "0000 0000", "1,5", "3FC0 0000"},
        {"float: the largest as its shortest text", WithFormat<FloatExchangeInfo>("%g"), "0000 0000", "-3.4028235e+38",
         "FF7F FFFF"},
        {"float left as shown keeps its digits", WithFormat<FloatExchangeInfo>("%g"), "4996 B438", "1.23457e+06",
         "4996 B438"},
        {"float typed anew", WithFormat<FloatExchangeInfo>("%g"), "4996 B438", "1.23458e+06", "4996 B4A0"},
        {"float left as shown with five decimals", WithFormat<FloatExchangeInfo>("%.5f"), "3DFC D680", "0.12346",
         "3DFC D680"},
        {"float typed anew with five decimals", WithFormat<FloatExchangeInfo>("%.5f"), "3DFC D680", "0.123460",
         "3DFC D899"},
        {"byte keeps the low byte", WithFormat<BYTEExchangeInfo>("%u"), "FFFF", "300", "002C"},
        {"byte drops a fraction", WithFormat<BYTEExchangeInfo>("%u"), "FFFF", "7,9", "0007"},
        {"word keeps the low bits", WithFormat<WordExchangeInfo>("%u"), "0000", "70000", "1170"},
        {"word of -1", WithFormat<WordExchangeInfo>("%u"), "0000", "-1", "FFFF"},
        {"short", WithFormat<ShortExchangeInfo>("%d"), "0000", "-2", "FFFE"},
        {"dword", WithFormat<DWordExchangeInfo>("%lu"), "0000 0000", "4294967295", "FFFF FFFF"},
        {"long", WithFormat<LongExchangeInfo>("%ld"), "0000 0000", "-2", "FFFF FFFE"},
        {"pressure beyond its register keeps the low bits", Pressure(false), "0000", "3.3", "80E8"},
        {"duration is read only", Duration(false), "0000 05DC", "99:00", "0000 05DC"},
        {"ip address", Plain<IpAddrExchangeInfo>(), "0000 0000", "192.168.1.10", "0A01 A8C0"},
        {"ip host name writes nothing", Plain<IpAddrExchangeInfo>(), "0000 0000", "localhost", "0000 0000"},
        {"exact beyond 32 bits writes nothing", WithFormat<ExactExchangeInfo>("%013.3f"), "0000 0001 0000 0000",
         "1e12", "0000 0001 0000 0000"},
    };
    // Every case starts from its own field and control.
    for (const StoreCase& c : cases) {
        Bound b(c.make, Hex(c.before));
        b.control.SetText(c.text);
        b.binding->Store();
        // Both sides go through HexOf so that the blanks in the expected literal do not matter.
        EXPECT_EQ(HexOf(b.field), HexOf(Hex(c.after))) << c.name;
    }
}

// A float shown with a comma and left alone keeps its digits, also once the options have
// chosen the point since (the text is not shown again until the next read).
TEST_P(ExchangeKindsStore, AFloatLeftAsShownKeepsItsDigitsWithEitherSeparator)
{
    // Shown with %g, this float's text keeps only six significant digits, fewer than it needs.
    Bound b(WithFormat<FloatExchangeInfo>("%g"), Hex("3F9E 0651")); // 1.2345678
    b.binding->SetSeparatorMode(1);
    b.binding->Show();
    // Mode 1 shows a comma.
    EXPECT_EQ(b.control.Text(), "1,23457");
    b.binding->Store();
    // The text still equals what Show wrote, so Store keeps the bytes rather than parsing
    // "1,23457".
    EXPECT_EQ(HexOf(b.field), HexOf(Hex("3F9E 0651")));
    b.binding->SetSeparatorMode(2);
    // After the mode changes to 2 with no new Show, the unchanged text still keeps the exact
    // bytes.
    b.binding->Store();
    EXPECT_EQ(HexOf(b.field), HexOf(Hex("3F9E 0651")));
    b.control.SetText("1,23458");
    b.binding->Store();
    // A changed text is parsed, even with a comma under mode 2, and stores 0x3F9E06B8.
    EXPECT_EQ(HexOf(b.field), HexOf(Hex("3F9E 06B8")));
}

DAX_INSTANTIATE_UNDER_LOCALES(ExchangeKindsStore);

// ---------------------------------------------------------------------------------------
// Validation: only whole numbers, only what the field can hold

struct ValidateCase {
    const char* name;
    Make make;
    size_t size; // of the field
    const char* text;
    // The shorthands "empty" and "ip" are accepted too; Expected lists them all.
    const char* message; // "" valid; "range A...B" for the range message with that interval; "incorrect"
};

// Expands a shorthand into the full message with "Par" as the name. For example, "range 0...255"
// gives the range message ending in 0...255.
std::string Expected(const char* message)
{
    const std::string m = message;
    if (m.empty())
        return m;
    if (m == "incorrect")
        return "Некорректное значение параметра \"Par\"";
    if (m == "empty")
        return "Значение введено параметра \"Par\"";
    if (m == "ip")
        return "Введен некорректный IP адрес параметра \"Par\"";
    if (m.rfind("range ", 0) == 0)
        return "Значение параметра \"Par\" выходит за диапазон " + m.substr(6);
    // Any other text is taken as the full message itself, as with the string length message.
    return m;
}

class ExchangeKindsValidate : public testsupport::UnderLocale {};

TEST_P(ExchangeKindsValidate, TextsEachKindAccepts)
{
    const auto byte = WithFormat<BYTEExchangeInfo>("%u");
    const auto word = WithFormat<WordExchangeInfo>("%u");
    const auto shortKind = WithFormat<ShortExchangeInfo>("%d");
    const auto dword = WithFormat<DWordExchangeInfo>("%lu");
    const auto longKind = WithFormat<LongExchangeInfo>("%ld");
    const auto floatKind = WithFormat<FloatExchangeInfo>("%g");
    const auto exact = WithFormat<ExactExchangeInfo>("%013.3f");
    const auto temperature = Plain<TemperatureExchangeInfo>();
    const auto resistance = Plain<ResistanceExchangeInfo>();
    const auto current = Plain<CurrentExchangeInfo>();
    // Traces: "7,0" passes as the whole number 7, while "1,5" and "1e2" are refused. −327.685 as a
    // single-precision float is −327.684997, which rounds to −32768 hundredths and fits.
    // "3.4028236e+38" rounds past the largest float. Exact checks only the integer part, so
    // 2147483647.9 passes. −0.0004 of resistance rounds to 0. Five Cyrillic letters are five
    // Windows-1251 bytes, one more than the four allowed.
    const ValidateCase cases[] = {
        {"byte", byte, 2, "255", ""},
        {"byte: a fraction is not dropped unseen", byte, 2, "1,5", "incorrect"},
        {"byte: a zero fraction is the whole number", byte, 2, "7,0", ""},
        {"byte", byte, 2, "256", "range 0...255"},
        {"byte", byte, 2, "300", "range 0...255"},
        {"byte", byte, 2, "-1", "range 0...255"},
        {"byte: no exponent for integers", byte, 2, "1e2", "incorrect"},
        {"byte", byte, 2, "", "empty"},
        {"byte", byte, 2, "abc", "incorrect"},
        {"word", word, 2, "65535", ""},
        {"word", word, 2, "65535.9", "incorrect"},
        {"word: not 0 either", word, 2, "-0.5", "incorrect"},
        {"word: Du of 70000", word, 2, "70000", "range 0...65535"},
        {"word", word, 2, "-1", "range 0...65535"},
        {"word", word, 2, "12x", "incorrect"},
        {"short", shortKind, 2, "-32768", ""},
        {"short", shortKind, 2, "32767", ""},
        {"short", shortKind, 2, "-1.5", "incorrect"},
        {"short", shortKind, 2, "32768", "range -32768...32767"},
        {"short", shortKind, 2, "-32769", "range -32768...32767"},
        {"dword", dword, 4, "4294967295", ""},
        {"dword", dword, 4, "123.4", "incorrect"},
        {"dword", dword, 4, "4294967296", "range 0...4294967295"},
        {"dword", dword, 4, "-1", "range 0...4294967295"},
        {"long", longKind, 4, "-2147483648", ""},
        {"long", longKind, 4, "2147483647", ""},
        {"long", longKind, 4, "-2.000", ""},
        {"long", longKind, 4, "2147483646.5", "incorrect"},
        {"long", longKind, 4, "2147483648", "range -2147483648...2147483647"},
        {"float", floatKind, 4, "-1.5e+38", ""},
        {"float: the limit the range message gives", floatKind, 4, "3.4028235e+38", ""},
        {"float: the limit the range message gives", floatKind, 4, "-3,4028235e+38", ""},
        {"float: rounds past the largest float", floatKind, 4, "3.4028236e+38", "range -3.4028235e+38...3.4028235e+38"},
        {"float", floatKind, 4, "1e39", "range -3.4028235e+38...3.4028235e+38"},
        {"float", floatKind, 4, "1e999", "range -3.4028235e+38...3.4028235e+38"},
        {"float", floatKind, 4, "0,0000125", ""},
        {"float", floatKind, 4, "nan", "incorrect"},
        {"float", floatKind, 4, "", "empty"},
        {"exact", exact, 8, "2147483647.9", ""},
        {"exact", exact, 8, "-2147483648.9", ""},
        {"exact", exact, 8, "2147483648", "range -2147483648...2147483647"},
        {"exact", exact, 8, "-2147483649", "range -2147483648...2147483647"},
        {"temperature", temperature, 2, "327.67", ""},
        {"temperature", temperature, 2, "-327.68", ""},
        {"temperature", temperature, 2, "327.68", "range -327.68...327.67"},
        {"temperature", temperature, 2, "-327.69", "range -327.68...327.67"},
        {"temperature: -327.685 is -327.684997 in single precision", temperature, 2, "-327.685", ""},
        {"temperature", temperature, 2, "1e10", "range -327.68...327.67"},
        {"pressure in MPa", Pressure(false), 2, "3.2767", ""},
        {"pressure in MPa: P_дог of 3.3", Pressure(false), 2, "3.3", "range -3.2768...3.2767"},
        {"pressure in kgf/cm²", Pressure(true), 2, "32.767", ""},
        {"pressure in kgf/cm²", Pressure(true), 2, "33", "range -32.768...32.767"},
        {"current", current, 2, "65.535", ""},
        {"current", current, 2, "65.536", "range 0...65.535"},
        {"current", current, 2, "-0.001", "range 0...65.535"},
        {"resistance", resistance, 4, "2000000", ""},
        {"resistance", resistance, 4, "2200000", "range 0...2147483.647"},
        {"resistance", resistance, 4, "-0.001", "range 0...2147483.647"},
        {"resistance: below a thousandth is 0", resistance, 4, "-0.0004", ""},
        {"string", Text(4, false), 4, "", ""},
        {"string", Text(4, false), 4, "ПРИВ", ""},
        {"string counts Windows-1251 bytes", Text(4, false), 4, "ПРИВЕ",
         "Длина значения параметра \"Par\" больше 4 символов"},
        {"string", Text(4, false), 4, "日", "incorrect"},
        {"ip", Plain<IpAddrExchangeInfo>(), 4, "192.168.1.10", ""},
        {"ip", Plain<IpAddrExchangeInfo>(), 4, "0.0.0.0", ""},
        {"ip", Plain<IpAddrExchangeInfo>(), 4, "", "ip"},
        {"ip", Plain<IpAddrExchangeInfo>(), 4, "localhost", "ip"},
        {"ip", Plain<IpAddrExchangeInfo>(), 4, "1.2.3", "ip"},
        {"ip", Plain<IpAddrExchangeInfo>(), 4, "256.1.1.1", "ip"},
        {"ip", Plain<IpAddrExchangeInfo>(), 4, "1.2.3.4 ", "ip"},
        {"ip", Plain<IpAddrExchangeInfo>(), 4, "0x7f.1.1.1", "ip"},
        {"duration: the base rule", Duration(true), 4, "1-сут 01:00", ""},
        {"duration: the base rule", Duration(true), 4, "", "empty"},
    };
    for (const ValidateCase& c : cases) {
        // Each field is zero-filled and of the listed size; Validate reads only the control text.
        Bound b(c.make, Bytes(c.size));
        b.control.SetText(c.text);
        // On failure the case name and the quoted text are printed together.
        EXPECT_EQ(FailureText([&] { b.binding->Validate(); }), Expected(c.message)) << c.name << ": \"" << c.text << '"';
    }
}

TEST_P(ExchangeKindsValidate, TheBindingRangeComesFirst)
{
    Bound b(WithFormat<WordExchangeInfo>("%u"), Bytes(2));
    // Gives the binding the name "Du1" and a range of 0...99999, wider than the word itself.
    SetBindingNameRange(b.binding.get(), "Du1", {0, 99999});
    b.control.SetText("70000");
    // 70000 is within 0...99999 but not 0...65535, so the word's own range is reported.
    EXPECT_EQ(FailureText([&] { b.binding->Validate(); }), "Значение параметра \"Du1\" выходит за диапазон 0...65535");
    b.control.SetText("100000");
    // 100000 falls outside both ranges, and the binding's range 0...99999 is the one reported.
    EXPECT_EQ(FailureText([&] { b.binding->Validate(); }), "Значение параметра \"Du1\" выходит за диапазон 0...99999");
    b.control.SetText("abc");
    // A non-number is reported as incorrect under the new name.
    EXPECT_EQ(FailureText([&] { b.binding->Validate(); }), "Некорректное значение параметра \"Du1\"");
}

DAX_INSTANTIATE_UNDER_LOCALES(ExchangeKindsValidate);

// ---------------------------------------------------------------------------------------
// Show → store → show

struct RoundTripKind {
    const char* name;
    Make make;
    // Field size in bytes, filled with random bytes in each round.
    size_t size;
    // TComboBox makes the round build a list-backed control with the items below.
    ControlClass control = ControlClass::TEdit;
};

class ExchangeKindsRoundTrip : public testsupport::UnderLocale {};

TEST_P(ExchangeKindsRoundTrip, EveryValidTextComesBack)
{
    const std::vector<std::string> items = {"a", "b", "c", "d", "e"};
    const RoundTripKind kinds[] = {
        {"float %f", WithFormat<FloatExchangeInfo>("%f"), 4},
        {"float %g", WithFormat<FloatExchangeInfo>("%g"), 4},
        {"float %.5f", WithFormat<FloatExchangeInfo>("%.5f"), 4},
        {"float %.2f, comma", Separated(WithFormat<FloatExchangeInfo>("%.2f"), 1), 4},
        {"byte", WithFormat<BYTEExchangeInfo>("%u"), 2},
        {"word", WithFormat<WordExchangeInfo>("%u"), 2},
        {"short", WithFormat<ShortExchangeInfo>("%d"), 2},
        {"dword", WithFormat<DWordExchangeInfo>("%lu"), 4},
        {"dword %05u", WithFormat<DWordExchangeInfo>("%05u"), 4},
        {"long", WithFormat<LongExchangeInfo>("%ld"), 4},
        {"exact", WithFormat<ExactExchangeInfo>("%013.3f"), 8},
        {"exact, six decimals, comma", Separated(WithFormat<ExactExchangeInfo>("%016.6f"), 1), 8},
        {"temperature", Plain<TemperatureExchangeInfo>(), 2},
        {"pressure in MPa", Pressure(false), 2},
        {"pressure in kgf/cm², comma", Separated(Pressure(true), 1), 2},
        {"resistance", Plain<ResistanceExchangeInfo>(), 4},
        {"current", Plain<CurrentExchangeInfo>(), 2},
        {"ip", Plain<IpAddrExchangeInfo>(), 4},
        {"string", Text(8, false), 8},
        {"string, pair swap", Text(16, true), 16},
        {"combo", Plain<ComboBoxExchangeInfo>(), 2, ControlClass::TComboBox},
    };
    // A fixed seed makes every run draw the same fields, so a failure can be repeated.
    std::mt19937 random(20240229);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const RoundTripKind& kind : kinds) {
        int valid = 0;
        // 1500 random fields per kind; only those that both Show and Validate accept are checked.
        for (int round = 0; round < 1500; ++round) {
            Bytes field(kind.size);
            for (uint8_t& b : field)
                b = static_cast<uint8_t>(byte(random));
            if (kind.control == ControlClass::TComboBox)
                field[0] = 0, field[1] = static_cast<uint8_t>(field[1] % 8);
            Bound b(kind.make, field, kind.control, items);
            if (!FailureText([&] { b.binding->Show(); }).empty())
                continue;
            const std::string first = b.control.Text();
            const int32_t firstValue = b.control.Value();
            if (!FailureText([&] { b.binding->Validate(); }).empty())
                continue;
            ++valid;
            b.binding->Store();
            // Clearing the text and marking the control unknown makes the second Show write
            // everything afresh, so stale text cannot pass for a round trip.
            b.control.SetText("");
            b.control.SetUnknown();
            b.binding->Show();
            // ASSERT stops the test at the first mismatch, printing the kind and the field before
            // and after Store.
            ASSERT_EQ(b.control.Text(), first) << kind.name << " field " << HexOf(field) << " → " << HexOf(b.field);
            ASSERT_EQ(b.control.Value(), firstValue) << kind.name;
        }
        // Fewer than 100 valid rounds out of 1500 would say too little about the kind.
        EXPECT_GT(valid, 100) << kind.name << ": too few valid texts to say anything";
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(ExchangeKindsRoundTrip);

} // namespace
