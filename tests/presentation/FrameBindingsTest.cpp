// The device frame's bindings built by BuildFrameBindings over fake controls: what each binding
// reaches, how the cases the instrument's documentation singles out show and store, and a
// show-store round trip over random setup images.

#include "presentation/ExchangeKinds.h"
#include "presentation/FakeControl.h"
#include "presentation/FrameBindings.h"
#include "presentation/LcdCalibrationWord.h"

#include "FakeFrame.h"
#include "FrameStoreChanges.h"
#include "UnderLocale.h"

#include "device/Daxhelper.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::ComponentName;
using testsupport::FakeFrame;

// ---------------------------------------------------------------------------------------
// What is created

TEST(FrameBindingsBuild, CreatesEveryBindingAsDescribed)
{
    // `FakeFrame` builds all bindings. Entries line up index by index with the descriptions, which
    // the loop relies on.
    FakeFrame frame;
    const auto& entries = frame.container.Entries();
    const auto& descriptions = FrameBindingDescriptions();
    ASSERT_EQ(entries.size(), static_cast<size_t>(kFrameBindingCount));

    // `counts.at` throws on a group number outside the table.
    std::array<int, kBindingGroupCount> counts{};
    for (size_t i = 0; i < entries.size(); ++i) {
        const BindingDescription& d = descriptions[i];
        const ExchangeInfo& binding = *entries[i].Binding;
        SCOPED_TRACE(d.ControlPath);
        ++counts.at(entries[i].BindingGroup);
        EXPECT_EQ(entries[i].BindingGroup, d.Group);
        EXPECT_EQ(binding.GetType(), BindingTypeCode(d.Kind));
        EXPECT_EQ(binding.Name(), d.Name);
        EXPECT_EQ(binding.Range().has_value(), d.Range.has_value());
        if (d.Range && binding.Range()) {
            EXPECT_EQ(binding.Range()->Min, (*d.Range)[0]);
            EXPECT_EQ(binding.Range()->Max, (*d.Range)[1]);
        }
        // The delegate is bound to no single control; the loop skips the per-control checks for
        // it.
        if (d.Kind == BindingKind::Delegate) {
            EXPECT_EQ(binding.Control(), nullptr);
            continue;
        }
        ASSERT_NE(binding.Control(), nullptr);
        EXPECT_EQ(binding.Control(), &frame.Control(d.ControlPath));
        EXPECT_EQ(binding.Control()->ComponentName(), ComponentName(d.ControlPath));
        // The exact counters start with three decimals, durations without days, pressures
        // in MPa.
        if (d.Kind == BindingKind::Exact) {
            EXPECT_EQ(binding.Format(), "%013.3f");
        }
        if (d.Kind == BindingKind::Time) {
            EXPECT_FALSE(dynamic_cast<const TotalTimeExchangeInfo&>(binding).DaysSwitch());
        }
        if (d.Kind == BindingKind::Press) {
            EXPECT_FALSE(dynamic_cast<const PressureExchangeInfo&>(binding).UnitSwitch());
        }
        if (d.Kind == BindingKind::Text) {
            EXPECT_EQ(dynamic_cast<const StringExchangeInfo&>(binding).Length(), d.TextLength);
            EXPECT_EQ(dynamic_cast<const StringExchangeInfo&>(binding).PairSwap(), d.Swap);
        }
    }
    const std::array<int, kBindingGroupCount> expected = {72, 63, 63, 46, 11, 8, 18, 18, 14, 11, 54,
                                                          3,  32, 17, 5,  2,  1, 5,  4,  3,  9,  6,
                                                          4,  4,  1,  3,  4,  18, 24, 28, 52, 16, 8};
    EXPECT_EQ(counts, expected);
}

// A frame whose lookup knows only some controls, each of one class.
struct ResolveCase {
    const char* name;
    const char* missingPath;        // the lookup has no control here
    ControlClass everyClass;        // the class of every control the lookup gives
    const char* message;
};

void PrintTo(const ResolveCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameBindingsResolve : public testing::TestWithParam<ResolveCase> {};

TEST_P(FrameBindingsResolve, StopsWithThePath)
{
    const ResolveCase& c = GetParam();
    std::map<std::string, std::unique_ptr<FakeControl>> made;
    // The resolver keeps one `FakeControl` per path, so a path asked for twice gets the same
    // control. With `everyClass` set to Other, each control takes the class the build asks for.
    const FrameControlResolver resolver([&](const std::string& path, ControlClass expected) -> ControlPort* {
        if (path == c.missingPath)
            return nullptr;
        const ControlClass cls = c.everyClass == ControlClass::Other ? expected : c.everyClass;
        auto& slot = made[path];
        if (!slot)
            slot = std::make_unique<FakeControl>(cls, ComponentName(path));
        return slot.get();
    });
    DaxHelper helper;
    FrameOwnFields own;
    ExchangeInfoContainer container;
    try {
        // The build must throw at its first unresolved or wrongly classed control. In
        // "EverythingACombo", FreqImpulse1 is the first edit requested, and in "EverythingAnEdit",
        // V_Status1 is the first combo.
        BuildFrameBindings(MakeFrameBindingFields(helper, own), resolver, container);
        FAIL() << "no failure";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.Message(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameBindingsResolve,
    testing::Values(
        ResolveCase{"MissingTimer", "DaxSignalD/TimerOn", ControlClass::Other,
                    "Не найден элемент управления \"DaxSignalD/TimerOn\""},
        ResolveCase{"MissingFirst", "FreqImpulse1", ControlClass::Other,
                    "Не найден элемент управления \"FreqImpulse1\""},
        ResolveCase{"MissingDelegateControl", "TempCoeff", ControlClass::Other,
                    "Не найден элемент управления \"TempCoeff\""},
        ResolveCase{"EverythingAnEdit", "", ControlClass::TEdit,
                    "Элемент управления \"V_Status1\" класса TEdit, а нужен класс TComboBox"},
        ResolveCase{"EverythingACombo", "", ControlClass::TComboBox,
                    "Элемент управления \"FreqImpulse1\" класса TComboBox, а нужен класс TEdit"}));

// A text for each kind whose stored value has no zero register.
std::string TextWithoutZeroRegisters(const BindingDescription& d)
{
    // Each value is chosen so every 16-bit half of it is non-zero. 65537 is 0x00010001, -1 is
    // 0xFFFFFFFF, and the four IP bytes fill two registers. A text of 'A's fills every byte.
    switch (d.Kind) {
    case BindingKind::Float:
    case BindingKind::Exact: return "-1.1";
    case BindingKind::U32: return "65537";
    case BindingKind::I32: return "-1";
    case BindingKind::Res: return "65.537";
    case BindingKind::Ip: return "1.2.3.4";
    case BindingKind::Text: return std::string(d.TextLength, 'A');
    default: return "1";
    }
}

// Every binding stores into exactly the registers the map gives it: a value with no zero
// register makes each of them non-zero and leaves every other register of both images alone.
// The pages build and fill one control for each entry of `FrameControlSpecs()`: each control is
// named once, in the order the descriptions first bind it (the calibration controls where the
// delegate stands), with the class and the list of that first binding. The reference walks the
// descriptions and looks each path up among those taken so far.
TEST(FrameBindingsBuild, EachControlIsSpecifiedOnceInTheOrderItIsFirstBound)
{
    struct Expected {
        std::string Path;
        ControlClass Class;
        const char* ListName;
        size_t ListSize;
    };
    std::vector<Expected> expected;
    size_t bound = 0; // controls bound, the repeated ones each time
    // Counts every bind but records only a path's first appearance, with the class and list of
    // that binding.
    const auto take = [&expected, &bound](const std::string& path, ControlClass cls, const ValueList& list) {
        ++bound;
        for (const Expected& e : expected)
            if (e.Path == path)
                return;
        expected.push_back({path, cls, list.Name, list.items().size()});
    };
    for (const BindingDescription& d : FrameBindingDescriptions()) {
        // The delegate stands for its calibration controls, taken in place and in their own order.
        if (d.Kind == BindingKind::Delegate) {
            for (const LcdCalibrationControl& c : kLcdCalibrationControls)
                take(c.Path, c.Class, c.Items);
            continue;
        }
        take(d.ControlPath, d.Class, d.List);
    }
    // Some control, the password edit, must repeat. Otherwise the de-duplication above would go
    // untested.
    ASSERT_LT(expected.size(), bound) << "no control is bound twice: the row would not see a repeat";

    const std::vector<FrameControlSpec> specs = FrameControlSpecs();
    ASSERT_EQ(specs.size(), expected.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        SCOPED_TRACE(expected[i].Path);
        EXPECT_EQ(specs[i].Path, expected[i].Path);
        EXPECT_EQ(specs[i].Class, expected[i].Class);
        EXPECT_EQ(specs[i].List.Name, expected[i].ListName);
        EXPECT_EQ(specs[i].List.items().size(), expected[i].ListSize);
    }
}

TEST(FrameBindingsBuild, EachBindingStoresIntoExactlyItsRegisters)
{
    FakeFrame frame;
    const auto& entries = frame.container.Entries();
    const auto& descriptions = FrameBindingDescriptions();
    for (size_t i = 0; i < entries.size(); ++i) {
        const BindingDescription& d = descriptions[i];
        // Only bindings stored into the two register images take part. Both images are zeroed
        // before each binding, so any non-zero register afterwards was written by it.
        if (d.Space != FieldSpace::InputRegister && d.Space != FieldSpace::HoldingRegister)
            continue;
        SCOPED_TRACE(d.ControlPath);
        frame.helper.InputRegisterImage.fill(0);
        frame.helper.HoldingRegisterImage.fill(0);
        if (d.Kind == BindingKind::Delegate) {
            // The delegate's word takes non-zero parts from three calibration controls set to 1.
            frame.Control("LcdContrast").SetValue(1);
            frame.Control("MultCoeff").SetValue(1);
            frame.Control("TempCoeff").SetValue(1);
        } else {
            FakeControl& control = frame.Control(d.ControlPath);
            switch (d.Class) {
            case ControlClass::TEdit: control.SetText(TextWithoutZeroRegisters(d)); break;
            case ControlClass::TComboBox:
                // A float offered in a combo is set by text; other combos by index 1.
                if (d.Kind == BindingKind::Float)
                    control.SetText(TextWithoutZeroRegisters(d));
                else
                    control.SetValue(1);
                break;
            case ControlClass::TDateTimePicker:
                control.SetDate({2001, 2, 3});
                control.SetTime({4, 5, 6});
                break;
            // The remaining classes take 0x00010001, so both halves of a 32-bit value are
            // non-zero.
            default: control.SetValue(0x00010001); break;
            }
        }
        entries[i].Binding->Store();

        std::vector<uint16_t> changed;
        // Registers are collected in ascending order, input image first. `CoveredRegisters` must
        // list them the same way for the vectors to match.
        for (int reg = 30001; reg <= 30481; ++reg)
            if (frame.GetRegister(reg) != 0)
                changed.push_back(static_cast<uint16_t>(reg));
        for (int reg = 40001; reg <= 40596; ++reg)
            if (frame.GetRegister(reg) != 0)
                changed.push_back(static_cast<uint16_t>(reg));
        // Durations are read only.
        if (d.Kind == BindingKind::Time)
            EXPECT_TRUE(changed.empty());
        else
            EXPECT_EQ(changed, CoveredRegisters(d));
    }
}

TEST(FrameBindingsBuild, IdentificationIsTheFramesOwnCopy)
{
    FakeFrame frame;
    // Filling the frame's own copy with 'X' shows that the store writes "9.9" and its terminating
    // zero over the copy. The helper's text stays as it was.
    frame.own.FirmwareVersionText.fill('X');
    const std::string before = frame.helper.FirmwareVersionText();
    frame.Control("VersionFirmware").SetText("9.9");
    frame.Binding("VersionFirmware").Store();
    EXPECT_EQ(frame.helper.FirmwareVersionText(), before);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.own.FirmwareVersionText.data()), 4),
              std::string("9.9\0", 4));

    // A fresh helper is not identified: the copies are empty texts.
    frame.own.FillIdentification(frame.helper);
    frame.ShowGroup(20);
    EXPECT_EQ(frame.Control("Model").Text(), frame.helper.ModelText());
}

TEST(FrameBindingsBuild, AirChannelWordFollowsTheConfiguredChannel)
{
    FakeFrame frame;
    // 0x0929 = 2345 hundredths of a degree, shown as "23.45".
    frame.SetRegister(30133, 0x0929); // t3: 23.45 °C
    frame.SetRegister(40080, 2);      // heat system 1: air channel t3
    frame.SetRegister(40130, 5);      // heat system 2: none
    // The air channel words must be filled before the two groups are shown.
    frame.own.FillAirChannelWord(frame.helper, 0);
    frame.own.FillAirChannelWord(frame.helper, 1);
    frame.ShowGroup(1);
    frame.ShowGroup(2);
    EXPECT_EQ(frame.Control("TS1_Current/tair1Current").Text(), "23.45");
    // With no air channel configured the air temperature shows 0.
    EXPECT_EQ(frame.Control("TS2_Current/tair2Current").Text(), "0.00");
}

// ---------------------------------------------------------------------------------------
// The cases the documentation singles out

TEST(FrameBindingsEdgeCases, CurrentValues)
{
    FakeFrame frame;
    // The mass of channel 1 is the same register for both heat systems.
    frame.SetExact(30083, 12, 0.25f);
    frame.SetExact(30217, 12, 0.25f);
    // The two status values 1 and 0 give a red "К/з линии" and a black "Нет ошибок".
    frame.SetRegister(30419, 1);
    frame.SetRegister(30420, 0);
    frame.SetRegister(30267, 0x1001);
    // The pair 0x0000, 0x007B gives 123, shown with five digits as "00123".
    frame.SetRegister(40037, 0x0000);
    frame.SetRegister(40038, 0x007B);
    // `ShowGroup` returns the show errors; empty means every binding showed.
    EXPECT_TRUE(frame.ShowGroup(1).empty());
    EXPECT_TRUE(frame.ShowGroup(2).empty());
    EXPECT_TRUE(frame.ShowGroup(0).empty());
    EXPECT_TRUE(frame.ShowGroup(20).empty());

    EXPECT_EQ(frame.Control("TS1_Current/M1Current").Text(), "000000012.250");
    EXPECT_EQ(frame.Control("TS2_Current/M1Current").Text(), "000000012.250");
    EXPECT_EQ(frame.Control("TS1_Current/Q1Current").Text(), "000000012.250");

    EXPECT_EQ(frame.Control("V_Status1").Text(), "К/з линии");
    EXPECT_EQ(frame.Control("V_Status1").TextColor(), kControlTextRed);
    EXPECT_EQ(frame.Control("V_Status2").Text(), "Нет ошибок");
    EXPECT_EQ(frame.Control("V_Status2").TextColor(), kControlTextBlack);

    // Bits 0 and 12: "Q1 < 0" and "Отсутствие питания".
    EXPECT_EQ(frame.Control("TS1_Current/NSTS1Current").Value(), 0x1001);
    EXPECT_EQ(frame.Control("TS1_Current/NSTS1Current").Items()[0], "Q1 < 0");
    EXPECT_EQ(frame.Control("TS1_Current/NSTS1Current").Items()[12], "Отсутствие питания");

    EXPECT_EQ(frame.Control("SerialNumInfo").Text(), "00123");
}

TEST(FrameBindingsEdgeCases, LcdCalibrationWord)
{
    FakeFrame frame;
    ExchangeInfo& lcd = frame.Binding("");
    // 0x0E85 = 5 + 0x80 + (2 << 8) + (3 << 10). This matches contrast 5, PRS mode 1, multiplier 2
    // and temperature coefficient 3.
    frame.SetRegister(40078, 0x0E85);
    lcd.Show();
    EXPECT_EQ(frame.Control("LcdContrast").Value(), 5);
    EXPECT_EQ(frame.Control("PRSMode").Value(), 1);
    EXPECT_EQ(frame.Control("MultCoeff").Value(), 2);
    EXPECT_EQ(frame.Control("MultCoeff").Text(), "MULT4");
    EXPECT_EQ(frame.Control("TempCoeff").Value(), 3);
    EXPECT_EQ(frame.Control("TempCoeff").Text(), "TC3");
    // The register is zeroed first, so the store must rebuild 0x0E85 from the controls alone.
    frame.SetRegister(40078, 0);
    EXPECT_EQ(frame.ValidateMessage(16), "");
    frame.container.Store(16);
    EXPECT_EQ(frame.GetRegister(40078), 0x0E85);

    // The unused bits 13-15 are ignored when shown and stored as 0.
    frame.SetRegister(40078, 0xE000);
    lcd.Show();
    EXPECT_EQ(frame.Control("LcdContrast").Value(), 0);
    EXPECT_EQ(frame.Control("PRSMode").Value(), 0);
    EXPECT_EQ(frame.Control("MultCoeff").Value(), 0);
    EXPECT_EQ(frame.Control("TempCoeff").Value(), 0);
    frame.container.Store(16);
    EXPECT_EQ(frame.GetRegister(40078), 0x0000);

    // Without a temperature coefficient the word is refused and nothing is stored.
    frame.SetRegister(40078, 0x1234);
    // -1 is a combo with no choice; either coefficient left open refuses the word.
    frame.Control("TempCoeff").SetValue(-1);
    EXPECT_EQ(frame.ValidateMessage(16), "Параметры калибровки ЖКИ не установлены");
    EXPECT_EQ(frame.GetRegister(40078), 0x1234);
    frame.Control("TempCoeff").SetValue(1);
    frame.Control("MultCoeff").SetValue(-1);
    EXPECT_EQ(frame.ValidateMessage(16), "Параметры калибровки ЖКИ не установлены");
}

struct ValidateCase {
    const char* path;
    const char* text;
    const char* message; // empty: valid
};

void PrintTo(const ValidateCase& c, std::ostream* os)
{
    *os << c.path << " \"" << c.text << "\"";
}

class FrameBindingsValidate : public testing::TestWithParam<ValidateCase> {};

TEST_P(FrameBindingsValidate, NamesTheParameter)
{
    // A valid text throws nothing and leaves `message` empty, matching an empty `message` in the
    // case.
    const ValidateCase& c = GetParam();
    FakeFrame frame;
    frame.Control(c.path).SetText(c.text);
    std::string message;
    try {
        frame.Binding(c.path).Validate();
    } catch (const platform::Exception& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameBindingsValidate,
    testing::Values(
        ValidateCase{"ConfigurationTS1/W_Contract", "99999", ""},
        ValidateCase{"ConfigurationTS1/W_Contract", "100000",
                     "Значение параметра \"W_дог\" выходит за диапазон 0...99999"},
        ValidateCase{"ConfigurationTS2/W_Contract", "100000",
                     "Значение параметра \"W_дог\" выходит за диапазон 0...99999"},
        ValidateCase{"ConfigurationTS1/Kpr", "1.1", ""},
        ValidateCase{"ConfigurationTS1/Kpr", "1,1", ""},
        ValidateCase{"ConfigurationTS1/Kpr", "1.2", "Значение параметра \"Кпр\" выходит за диапазон 0...1.1"},
        ValidateCase{"t1_contract", "", "Значение введено параметра \"t_дог1\""},
        ValidateCase{"t_max1", "-50", ""},
        ValidateCase{"t1_contract", "-50", "Значение параметра \"t_дог1\" выходит за диапазон 0...180"},
        ValidateCase{"t_min5", "180.01", "Значение параметра \"t_min5\" выходит за диапазон -50...180"},
        ValidateCase{"MonthArchiveDayCreate", "0", "Значение параметра \"Дата отчета\" выходит за диапазон 1...31"},
        ValidateCase{"ExpenseFilterValue", "5", "Значение параметра \"Усреднение фильтра\" выходит за диапазон 1...4"},
        ValidateCase{"ResetFilterAttitude", "1.04",
                     "Значение параметра \"Коэффициент сброса фильтра\" выходит за диапазон 1.05...100"},
        ValidateCase{"GprsApnString", "internet.provider.ru12", ""},
        ValidateCase{"GprsApnString", "internet.provider.ru123", "Длина значения параметра \"APN\" больше 22 символов"},
        ValidateCase{"Password", "12345678", ""},
        ValidateCase{"Password", "123456789", "Длина значения параметра \"Пароль\" больше 8 символов"}));

// Values without a range of their own are still held to what their register can take.
TEST(FrameBindingsEdgeCases, UnrangedValuesAreHeldToTheirRegisters)
{
    FakeFrame frame;
    const struct {
        const char* path;
        const char* text;
        const char* name;
    } cases[] = {
        {"Du1", "70000", "Du V1"},
        {"AP_1", "70000", "AP_1"},
        {"BP_6", "40000", "BP_6"},
        {"DinDelay", "65536", "Задержка входа IN"},
        {"OutBatteryTimeout", "70000", "Таймаут автономного режима"},
        {"ConfigurationTS1/dP_min", "3.3", "dP_min"},
        {"ColdWaterPWinter", "3.3", "Pхв_дог зимнее"},
        {"P1_contract", "3.3", "P1_дог"},
    };
    // The check is a prefix match: `rfind` at position 0 returns 0 only when the message starts
    // with the expected text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        frame.Control(c.path).SetText(c.text);
        try {
            frame.Binding(c.path).Validate();
            ADD_FAILURE() << "accepted";
        } catch (const platform::Exception& e) {
            // 70000 and 65536 exceed 65535, 40000 exceeds the signed 32767 of `BP_6`, and 3.3
            // exceeds the 3.2767 that 32767 stands for at four decimals.
            EXPECT_EQ(e.Message().rfind(std::string("Значение параметра \"") + c.name + "\" выходит за диапазон", 0), 0u)
                << e.Message();
        }
    }
    // Their largest values pass.
    for (const char* path : {"Du1", "AP_1", "DinDelay", "OutBatteryTimeout"}) {
        frame.Control(path).SetText("65535");
        EXPECT_NO_THROW(frame.Binding(path).Validate()) << path;
    }
    // 3.2767 is 32767 at four decimals, the largest value this pressure passes.
    frame.Control("P1_contract").SetText("3.2767");
    EXPECT_NO_THROW(frame.Binding("P1_contract").Validate());
}

// A port's network address is one Modbus RTU answers at: whatever the control took, 0 (the
// broadcast) and 248 on (reserved) are refused, and nothing is stored from them.
TEST(FrameBindingsEdgeCases, APortsNetworkAddressIsOneTheProtocolAnswersAt)
{
    FakeFrame frame;
    const struct {
        const char* path;
        int register_;
        const char* name;
    } ports[] = {{"NetAddress_0", 40366, "Сетевой адрес порта 1"}, {"NetAddress_1", 40370, "Сетевой адрес порта 2"}};
    for (const auto& port : ports) {
        SCOPED_TRACE(port.path);
        // Values both inside and outside the byte range are tried; each gives the same range
        // message.
        for (const int address : {0, 248, 255, 300}) {
            frame.Control(port.path).SetValue(address);
            std::string message;
            try {
                frame.Binding(port.path).Validate();
            } catch (const platform::Exception& e) {
                message = e.Message();
            }
            EXPECT_EQ(message, std::string("Значение параметра \"") + port.name + "\" выходит за диапазон 1...247")
                << address;
        }
        for (const int address : {1, 247}) {
            frame.Control(port.path).SetValue(address);
            EXPECT_NO_THROW(frame.Binding(port.path).Validate()) << address;
            // A valid address is stored as the register value itself.
            frame.Binding(port.path).Store();
            EXPECT_EQ(frame.GetRegister(port.register_), address);
        }
    }
}

TEST(FrameBindingsEdgeCases, PasswordGoesIntoBothRanges)
{
    FakeFrame frame;
    // 0xFFFF in every password register shows that the store overwrites all eight bytes, padding
    // with zeros.
    for (int reg = 40011; reg <= 40018; ++reg)
        frame.SetRegister(reg, 0xFFFF);
    frame.Control("Password").SetText("abc");
    EXPECT_EQ(frame.ValidateMessage(18), "");
    frame.container.Store(18);
    // Pairs are swapped: "ab" goes in as 'b','a' and "c" as 0,'c'. Both ranges get the same bytes.
    const uint8_t expected[8] = {'b', 'a', 0, 'c', 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(frame.Register(40011), expected, 8), 0);
    EXPECT_EQ(std::memcmp(frame.Register(40015), expected, 8), 0);

    // Shown from both ranges, the edit ends with the second.
    for (int reg = 40011; reg <= 40018; ++reg)
        frame.SetRegister(reg, 0);
    // 0x7A79 is 'z','y', swapped back to "yz". Both bindings of group 18 show in order, so the
    // second range's text stays in the edit.
    frame.SetRegister(40011, 0x6261); // "ab" swapped
    frame.SetRegister(40015, 0x7A79); // "yz" swapped
    frame.ShowGroup(18);
    EXPECT_EQ(frame.Control("Password").Text(), "yz");
}

TEST(FrameBindingsEdgeCases, Dates)
{
    FakeFrame frame;
    // 0x5A5A in every holding register makes any stray write visible in the comparison below.
    for (int reg = 40001; reg <= 40596; ++reg)
        frame.SetRegister(reg, 0x5A5A);
    frame.SetRegister(40192, 1);
    frame.SetRegister(40191, 6);
    frame.Binding("SummerPeriodStart").Show();
    // Only day and month are stored, so the date shows with the year 2000.
    EXPECT_EQ(frame.Control("SummerPeriodStart").Date(), (ControlDate{2000, 6, 1}));

    const auto before = frame.helper.HoldingRegisterImage;
    frame.Control("SummerPeriodStart").SetDate({2000, 4, 15});
    frame.Binding("SummerPeriodStart").Store();
    for (int reg = 40001; reg <= 40596; ++reg) {
        // Rebuilds each register high byte first from the copy taken before the store. Only 40192
        // (day 15) and 40191 (month 4) may differ.
        const uint16_t old = static_cast<uint16_t>(before[2 * (reg - 40001)] << 8 | before[2 * (reg - 40001) + 1]);
        const uint16_t expected = reg == 40192 ? 15 : reg == 40191 ? 4 : old;
        EXPECT_EQ(frame.GetRegister(reg), expected) << reg;
    }

    // The instrument's clock: day, month, year - 2000; hours, minutes, seconds.
    frame.SetRegister(40001, 24);
    frame.SetRegister(40002, 2);
    frame.SetRegister(40003, 29);
    frame.SetRegister(40004, 23);
    frame.SetRegister(40005, 59);
    frame.SetRegister(40006, 58);
    EXPECT_TRUE(frame.ShowGroup(17).empty());
    EXPECT_EQ(frame.Control("CurrentDatePicker").Date(), (ControlDate{2024, 2, 29}));
    EXPECT_EQ(frame.Control("CurrentTimePicker").Time(), (ControlTime{23, 59, 58}));
}

TEST(FrameBindingsEdgeCases, Interfaces)
{
    FakeFrame frame;
    frame.SetRegister(40367, 1);
    frame.SetRegister(40371, 1);
    frame.ShowGroup(22);
    frame.ShowGroup(23);
    // Value 1 names a different mode on each port, so each port has its own list.
    EXPECT_EQ(frame.Control("UartMode_0").Text(), "Модем");
    EXPECT_EQ(frame.Control("UartMode_1").Text(), "Dax-Ethernet");

    // An APN of 22 characters is stored whole.
    frame.Control("GprsApnString").SetText("internet.provider.ru12");
    EXPECT_NO_THROW(frame.Binding("GprsApnString").Validate());
    frame.Binding("GprsApnString").Store();
    // Each register holds two characters, the first in the low byte. The 22 characters fill 40407
    // to 40417, and the last register holds "12".
    EXPECT_EQ(frame.GetRegister(40407), ('n' << 8) | 'i');
    EXPECT_EQ(frame.GetRegister(40417), ('2' << 8) | '1');
}

TEST(FrameBindingsEdgeCases, SignalsAndEvents)
{
    FakeFrame frame;
    frame.SetFloat(40491, 1.5f);
    frame.SetFloat(40499, -2.25f);
    // A timer register holds minutes: 90 shows as 1:30:00, and 23:59 stores as 23 * 60 + 59 =
    // 1439.
    frame.SetRegister(40531, 90);
    frame.SetRegister(40529, 0x0000);
    // The days span two registers; 0x41 sets bits 0 and 6.
    frame.SetRegister(40530, 0x0041);
    EXPECT_TRUE(frame.ShowGroup(29).empty());
    EXPECT_TRUE(frame.ShowGroup(30).empty());
    EXPECT_EQ(frame.Control("DaxSignal9/ConditionKoef1").Text(), "1.5");
    EXPECT_EQ(frame.Control("DaxSignalA/ConditionKoef1").Text(), "-2.25");
    EXPECT_EQ(frame.Control("DaxSignalD/TimerOn").Time(), (ControlTime{1, 30, 0}));
    EXPECT_EQ(frame.Control("DaxSignalD/TimerDays").Value(), 0x41); // Sunday and Saturday

    frame.Control("DaxSignalD/TimerOn").SetTime({23, 59, 0});
    frame.Binding("DaxSignalD/TimerOn").Store();
    EXPECT_EQ(frame.GetRegister(40531), 1439);

    frame.Control("DaxEvent8/Mask").SetValue(0x8001);
    frame.Binding("DaxEvent8/Mask").Store();
    // The mask writes only its own register; 40594 stays 0.
    EXPECT_EQ(frame.GetRegister(40596), 0x8001);
    EXPECT_EQ(frame.GetRegister(40594), 0);

    // A comparison condition without a choice names the signal's condition.
    EXPECT_TRUE(frame.ShowGroup(29).empty());
    // -1 leaves the comparison condition unchosen.
    frame.Control("DaxSignal9/ParamCondition").SetValue(-1);
    EXPECT_EQ(frame.ValidateMessage(29), "Значение параметра \"Условие сигнала 9\" не выбрано");
}

// Signals 9 to C offer two signal types: a register holding the third fails to show, leaves
// the choice open, and keeps the page from being written until the user chooses.
TEST(FrameBindingsEdgeCases, MaskSignalWithTimerTypeIsNotWrittenBack)
{
    FakeFrame frame;
    // 2 is outside the two types signal 9 offers. The show reports it and leaves the combo at -1.
    // Validation refuses it, and a store keeps the register's 2.
    frame.SetRegister(40485, 2);
    const std::vector<std::string> errors = frame.ShowGroup(29);
    EXPECT_EQ(errors, std::vector<std::string>{"Некорректное значение параметра \"Тип сигнала 9\""});
    EXPECT_EQ(frame.Control("DaxSignal9/SignalType").Value(), -1);
    EXPECT_EQ(frame.ValidateMessage(29), "Значение параметра \"Тип сигнала 9\" не выбрано");
    frame.Binding("DaxSignal9/SignalType").Store();
    EXPECT_EQ(frame.GetRegister(40485), 2);
    // Signals D to G offer the timer.
    frame.SetRegister(40517, 2);
    EXPECT_TRUE(frame.ShowGroup(30).empty());
    EXPECT_EQ(frame.Control("DaxSignalD/SignalType").Text(), "Таймер");
}

// ---------------------------------------------------------------------------------------
// Round trip over random setup images

bool IsHoldingGroup(int group)
{
    // Groups 0 to 3, 19 and 20 are left out of the round trip.
    return (group >= 4 && group <= 18) || group >= 21;
}

// The texts (or values, for controls without text) of the holding-register groups.
std::vector<std::string> ShownStates(FakeFrame& frame)
{
    // One string per description of a holding group. The delegate's string joins its calibration
    // values, and a date or time is added when the control has one.
    std::vector<std::string> states;
    for (const BindingDescription& d : FrameBindingDescriptions()) {
        if (!IsHoldingGroup(d.Group))
            continue;
        if (d.Kind == BindingKind::Delegate) {
            std::string state;
            for (const LcdCalibrationControl& c : kLcdCalibrationControls)
                state += std::to_string(frame.Control(c.Path).Value()) + " ";
            states.push_back(state);
            continue;
        }
        FakeControl& control = frame.Control(d.ControlPath);
        std::string state = control.Text() + "|" + std::to_string(control.Value());
        if (const auto date = control.Date())
            state += "|" + std::to_string(date->Year) + "-" + std::to_string(date->Month) + "-" + std::to_string(date->Day);
        if (const auto time = control.Time())
            state += "|" + std::to_string(time->Hour) + ":" + std::to_string(time->Minute) + ":" + std::to_string(time->Second);
        states.push_back(state);
    }
    return states;
}

// Shows every holding-register group, then stores each binding that validates, one by one
// (as the page does, but without stopping at the first invalid one). Returns which validated.
std::vector<bool> ShowAndStore(FakeFrame& frame)
{
    for (int group = 0; group < kBindingGroupCount; ++group)
        if (IsHoldingGroup(group))
            frame.ShowGroup(group);
    // Every binding is validated before any store, so no store can change which ones validate.
    // `valid` follows the same filter and order as `ShownStates`.
    std::vector<bool> valid;
    const auto& entries = frame.container.Entries();
    for (const auto& entry : entries) {
        if (!IsHoldingGroup(entry.BindingGroup))
            continue;
        bool ok = true;
        try {
            entry.Binding->Validate();
        } catch (const platform::Exception&) {
            ok = false;
        }
        valid.push_back(ok);
    }
    size_t i = 0;
    for (const auto& entry : entries)
        if (IsHoldingGroup(entry.BindingGroup) && valid[i++])
            entry.Binding->Store();
    return valid;
}

// The texts go through the number formats and back, so the round trip runs under the C
// locale and under one whose decimal separator is a comma.
class FrameBindingsRoundTrip : public testsupport::UnderLocale {};

TEST_P(FrameBindingsRoundTrip, ShowStoreShowOverRandomSetupImages)
{
    // A fixed seed makes the random images the same on every run.
    std::mt19937 random(20240611);
    int validated = 0;
    std::set<size_t> changeEntriesSeen; // entries of kFirstStoreChanges that did change
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        FakeFrame frame;
        for (uint8_t& byte : frame.helper.HoldingRegisterImage)
            byte = static_cast<uint8_t>(random());
        // Two rounds in three with small values, so that lists, dates and times show too; in
        // one of them the high bytes stay random.
        if (round % 3 != 0)
            for (int reg = 40001; reg <= 40596; ++reg) {
                const uint16_t high = round % 3 == 2 ? static_cast<uint16_t>(random() & 0xFF00) : 0;
                frame.SetRegister(reg, static_cast<uint16_t>(high | (random() % 13 + (reg % 7 == 0 ? 1 : 0))));
            }
        const auto original = frame.helper.HoldingRegisterImage;

        const std::vector<bool> valid = ShowAndStore(frame);
        const std::vector<std::string> firstTexts = ShownStates(frame);
        const auto afterFirst = frame.helper.HoldingRegisterImage;
        for (int reg = 40001; reg <= 40596; ++reg) {
            const size_t at = 2 * static_cast<size_t>(reg - 40001);
            const uint16_t before = static_cast<uint16_t>(original[at] << 8 | original[at + 1]);
            const uint16_t after = static_cast<uint16_t>(afterFirst[at] << 8 | afterFirst[at + 1]);
            // The first store may change only the bits `FirstStoreChangeMask` allows for that
            // register. Every range that did change is noted for the check at the end.
            EXPECT_EQ((before ^ after) & ~FirstStoreChangeMask(static_cast<uint16_t>(reg)), 0)
                << "HR " << reg << ": " << before << " became " << after;
            for (size_t e = 0; e < std::size(kFirstStoreChanges); ++e)
                if (before != after && reg >= kFirstStoreChanges[e].FirstRegister &&
                    reg <= kFirstStoreChanges[e].LastRegister)
                    changeEntriesSeen.insert(e);
        }

        // A second show and store must be a fixed point: the image stays the same, and each
        // binding valid the first time validates again and shows the same state.
        const std::vector<bool> validAgain = ShowAndStore(frame);
        const std::vector<std::string> secondTexts = ShownStates(frame);
        EXPECT_TRUE(frame.helper.HoldingRegisterImage == afterFirst) << "a second show and store changed the image";
        ASSERT_EQ(firstTexts.size(), secondTexts.size());
        for (size_t i = 0; i < firstTexts.size(); ++i) {
            if (!valid[i])
                continue;
            ++validated;
            EXPECT_TRUE(validAgain[i]) << i;
            EXPECT_EQ(firstTexts[i], secondTexts[i]) << i;
        }
    }
    // Most bindings validate in most rounds, and every expected change does happen.
    EXPECT_GT(validated, kRounds * 150);
    for (size_t e = 0; e < std::size(kFirstStoreChanges); ++e)
        EXPECT_TRUE(changeEntriesSeen.contains(e)) << "HR " << kFirstStoreChanges[e].FirstRegister << " never changed";
}

// Runs the round trip under the C locale and under a locale whose decimal separator is a comma.
DAX_INSTANTIATE_UNDER_LOCALES(FrameBindingsRoundTrip);

} // namespace
