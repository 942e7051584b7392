// The binding base: validation, names, control access and the container's passes.
#include "Failures.h"
#include "UnderLocale.h"

#include "presentation/ExchangeInfoContainer.h"
#include "presentation/FakeControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using testsupport::FailureText;

namespace {

// ---------------------------------------------------------------------------------------
// Base validation

struct ValidationCase {
    const char* text;
    std::optional<ExchangeRange> range;
    const char* message; // empty: valid
};

void PrintTo(const ValidationCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
    if (c.range)
        *out << " in " << c.range->Min << "..." << c.range->Max;
}

class ExchangeInfoValidation : public testing::TestWithParam<ValidationCase> {};

TEST_P(ExchangeInfoValidation, TextAndRange)
{
    const ValidationCase& c = GetParam();
    FakeControl edit(ControlClass::TEdit, "WContract");
    // The binding is attached to the control before its name and range are set, and the text is
    // typed last, so Validate reads the final text.
    ExchangeInfo binding(&edit);
    if (c.range)
        SetBindingNameRange(&binding, "W_дог", *c.range);
    else
        SetBindingName(&binding, "W_дог");
    edit.SetText(c.text);
    // FailureText turns what Validate throws into its message, and the case's message is empty
    // when no failure is expected.
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), c.message);
}

// Contract numbers run from 0 to 99999 inclusive, so 99999 passes and 99999.5 does not.
constexpr ExchangeRange kContract{0, 99999};
constexpr char kEmpty[] = "Значение введено параметра \"W_дог\"";
constexpr char kOutOfRange[] = "Значение параметра \"W_дог\" выходит за диапазон 0...99999";
constexpr char kIncorrect[] = "Некорректное значение параметра \"W_дог\"";

// Empty text fails with or without a range; with a range, a comma or point separator, a sign, an
// exponent and a leading or trailing point are accepted, while 1e5 reads as 100000 and falls out
// of range; surrounding spaces, hex, inf, nan, a bare exponent and a second separator all read as
// incorrect.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeInfoValidation,
    testing::Values(ValidationCase{"", std::nullopt, kEmpty}, ValidationCase{"", kContract, kEmpty},
                    // Without a range the base takes any text (the kinds that read numbers check more).
                    ValidationCase{"abc", std::nullopt, ""},
                    ValidationCase{"99999", kContract, ""}, ValidationCase{"0", kContract, ""},
                    ValidationCase{"1,5", kContract, ""}, ValidationCase{"1.5", kContract, ""},
                    ValidationCase{"+7", kContract, ""}, ValidationCase{"9.9999e4", kContract, ""},
                    ValidationCase{"1E-3", kContract, ""}, ValidationCase{".5", kContract, ""},
                    ValidationCase{"5.", kContract, ""},
                    ValidationCase{"99999.5", kContract, kOutOfRange}, ValidationCase{"-1", kContract, kOutOfRange},
                    ValidationCase{"1e5", kContract, kOutOfRange},
                    ValidationCase{"abc", kContract, kIncorrect}, ValidationCase{"12x", kContract, kIncorrect},
                    ValidationCase{"1,5,0", kContract, kIncorrect}, ValidationCase{"1.5e", kContract, kIncorrect},
                    ValidationCase{".", kContract, kIncorrect}, ValidationCase{"-", kContract, kIncorrect},
                    ValidationCase{" 5", kContract, kIncorrect}, ValidationCase{"5 ", kContract, kIncorrect},
                    ValidationCase{"0x10", kContract, kIncorrect}, ValidationCase{"inf", kContract, kIncorrect},
                    ValidationCase{"nan", kContract, kIncorrect}, ValidationCase{"1e", kContract, kIncorrect}));

// With no name set, GetName falls back to the control's component name, and failure messages use
// that until a name is set.
TEST(ExchangeInfo, AnEmptyNameReportsTheComponentName)
{
    FakeControl edit(ControlClass::TEdit, "Kpr_Edit");
    ExchangeInfo binding(&edit);
    // A range can be set alone, without a name; an empty field still fails as empty before the
    // range is checked.
    binding.SetRange({1, 1.1});
    EXPECT_EQ(binding.GetName(), "Kpr_Edit");
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), "Значение введено параметра \"Kpr_Edit\"");
    edit.SetText("1.2");
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), "Значение параметра \"Kpr_Edit\" выходит за диапазон 1...1.1");
    SetBindingName(&binding, "Кпр");
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), "Значение параметра \"Кпр\" выходит за диапазон 1...1.1");

    // A default-constructed binding has no control, so there is no component name to fall back to.
    ExchangeInfo noControl;
    EXPECT_EQ(noControl.GetName(), "");
}

// The limits of a range message read as the field shows numbers: every digit of a whole limit,
// the fewest digits that give back any other, the binding's decimal separator, whatever the
// C library's locale.
class RangeLimits : public testsupport::UnderLocale {};

// The table checks NumberLimitText directly, then the same formatting is checked through a range
// failure from Validate.
TEST_P(RangeLimits, AreNumbersAsTheFieldShowsThem)
{
    const struct {
        double value;
        char separator;
        const char* text;
    } cases[] = {
        {0, ',', "0"},
        {1.1, ',', "1,1"},
        {1.1, '.', "1.1"},
        {1.05, ',', "1,05"},
        {-50, ',', "-50"},
        {65535, ',', "65535"},
        {-2147483648.0, ',', "-2147483648"},
        {2147483647.0, ',', "2147483647"},
        {4294967295.0, ',', "4294967295"},
        {-3.2768, ',', "-3,2768"},
        {32767 / 1000.0, ',', "32,767"},
        {-327.68, '.', "-327.68"},
        {2147483647 / 1000.0, ',', "2147483,647"},
        // The largest single-precision value, as the float it is.
        {3.4028234663852886e38, ',', "3,4028235e+38"},
        {-3.4028234663852886e38, '.', "-3.4028235e+38"},
    };
    // Each failing case prints its double, since the expected text alone does not show which value
    // was formatted.
    for (const auto& c : cases)
        EXPECT_EQ(NumberLimitText(c.value, c.separator), c.text) << c.value;

    FakeControl edit(ControlClass::TEdit, "Kpr");
    ExchangeInfo binding(&edit);
    SetBindingNameRange(&binding, "Кпр", {0, 1.1});
    edit.SetText("1,2");
    // Mode 1 shows the limit with a comma, and the typed text "1,2" reads as 1.2, which is above
    // 1.1.
    binding.SetSeparatorMode(1);
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), "Значение параметра \"Кпр\" выходит за диапазон 0...1,1");
    // Mode 0 takes the separator passed as the system one, here a comma.
    binding.SetSeparatorMode(0, ',');
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), "Значение параметра \"Кпр\" выходит за диапазон 0...1,1");
    // Mode 2 shows a point even though the system separator passed is a comma.
    binding.SetSeparatorMode(2, ',');
    EXPECT_EQ(FailureText([&] { binding.Validate(); }), "Значение параметра \"Кпр\" выходит за диапазон 0...1.1");
}

// The suite runs once under each locale that UnderLocale provides, so the expected texts must not
// depend on the C library's locale.
DAX_INSTANTIATE_UNDER_LOCALES(RangeLimits);

TEST(ExchangeInfo, ComboValueBeyondItsItemsFailsAndLeavesItUnknown)
{
    // The combo has three items, so the valid values are 0 to 2.
    FakeControl combo(ControlClass::TComboBox, "SensorType", {"Pt100", "Pt500", "100П"});
    ExchangeInfo binding(&combo);
    ASSERT_NO_THROW(binding.SetControlValue(2));
    EXPECT_EQ(combo.Value(), 2);
    // Value 3 is one past the last item, so the call throws and the combo is left at -1, which the
    // binding reports as unknown.
    EXPECT_EQ(FailureText([&] { binding.SetControlValue(3); }), "Некорректное значение параметра \"SensorType\"");
    EXPECT_EQ(combo.Value(), -1);
    EXPECT_TRUE(binding.IsControlUnknown());

    // Clearing to -1 is expected to change the value once, even though the combo already shows -1
    // after the failed set.
    const int before = combo.ChangeCount();
    binding.SetControlValue(-1);
    EXPECT_EQ(combo.Value(), -1);
    EXPECT_EQ(combo.ChangeCount(), before + 1) << "clearing runs the change handler once";
}

// Without a control, reads return neutral values and writes do nothing; visibility reads true, so
// the container's passes still reach such a binding.
TEST(ExchangeInfo, ControlAccessWithoutAControl)
{
    ExchangeInfo binding;
    EXPECT_EQ(binding.GetControlText(), "");
    EXPECT_EQ(binding.GetControlValue(), 0);
    EXPECT_TRUE(binding.IsControlVisible());
    EXPECT_FALSE(binding.IsControlUnknown());
    EXPECT_NO_THROW(binding.SetControlText("1", true));
    EXPECT_NO_THROW(binding.SetControlValue(5));
    EXPECT_NO_THROW(binding.FocusControl());
}

// SetControlText's second argument switches every separator to the one the mode gives: in
// "1.5;2,5" both the point and the comma are replaced.
TEST(ExchangeInfo, SeparatorModes)
{
    struct Case {
        int32_t mode;
        char system;
        const char* shown;
    };
    // Mode 1 gives a comma and mode 2 a point whatever the system separator; mode 0 follows the
    // system separator; mode 7 with a comma system separator shows commas.
    const Case cases[] = {
        {1, '.', "1,5;2,5"}, {2, ',', "1.5;2.5"}, {0, ',', "1,5;2,5"}, {0, '.', "1.5;2.5"}, {7, ',', "1,5;2,5"},
    };
    for (const Case& c : cases) {
        FakeControl edit(ControlClass::TEdit, "Edit");
        ExchangeInfo binding(&edit);
        binding.SetSeparatorMode(c.mode, c.system);
        binding.SetControlText("1.5;2,5", true);
        EXPECT_EQ(edit.Text(), c.shown) << c.mode << " " << c.system;
        binding.SetControlText("1.5;2,5", false);
        EXPECT_EQ(edit.Text(), "1.5;2,5") << "without the switch the text stays";
    }
}

// Swap16 and Swap32 reverse the byte order in place.
TEST(ExchangeInfo, ByteSwaps)
{
    uint16_t word = 0x1234;
    ExchangeInfo::Swap16(word);
    EXPECT_EQ(word, 0x3412);
    uint32_t dword = 0x12345678;
    ExchangeInfo::Swap32(dword);
    EXPECT_EQ(dword, 0x78563412u);
}

TEST(ExchangeInfo, IntegerFormatsReadTheValueAs32Bit)
{
    // The int is read as a 32-bit value, so -1 under %lu prints as 4294967295.
    EXPECT_EQ(FormatBindingInt("%lu", -1), "4294967295");
    EXPECT_EQ(FormatBindingInt("%ld", -5), "-5");
    EXPECT_EQ(FormatBindingInt("%05lu", 123), "00123");
    EXPECT_EQ(FormatBindingInt("%04X", 0xBEEF), "BEEF");
    EXPECT_EQ(FormatBindingInt("%d %%", 7), "7 %");
    // A %s conversion is expected to produce empty text rather than read the int as a string.
    EXPECT_EQ(FormatBindingInt("%s", 1), "");
    EXPECT_EQ(FormatBindingInt("%lld", 1), "1");
}

// ---------------------------------------------------------------------------------------
// Passes

// A binding that records the passes reaching it and fails on demand.
class RecordingBinding : public ExchangeInfo {
public:
    using ExchangeInfo::ExchangeInfo;

    // Each hook counts its call before any throw, so a failing binding still shows up as reached.
    void Show() override
    {
        ++shows;
        if (showFailure)
            throw platform::Exception(*showFailure);
        if (showCrash)
            throw std::runtime_error("crash");
    }
    void Store() override
    {
        ++stores;
        if (storeFailure)
            throw platform::Exception(*storeFailure);
    }
    // Counting wraps the base check, so the real empty and range rules still apply.
    void Validate() override
    {
        ++validations;
        ExchangeInfo::Validate();
    }

    int shows = 0;
    int stores = 0;
    int validations = 0;
    // The failure members throw platform::Exception with the given message; showCrash throws a
    // different exception type, to test how the container tells them apart.
    std::optional<std::string> showFailure;
    std::optional<std::string> storeFailure;
    bool showCrash = false;
};

class ExchangeInfoPasses : public testing::Test {
protected:
    // Each call makes a fake edit named Edit followed by its index, gives it the text, and adds a
    // recording binding for it to the group, returning that binding.
    RecordingBinding* Add(int32_t group, const std::string& text = "1")
    {
        controls_.push_back(std::make_unique<FakeControl>(ControlClass::TEdit, "Edit" + std::to_string(controls_.size())));
        controls_.back()->SetText(text);
        return container_.Add(group, std::make_unique<RecordingBinding>(controls_.back().get()));
    }
    // The cast holds only for bindings made by Add, whose controls are all FakeControl.
    FakeControl& ControlOf(const RecordingBinding* binding) { return *static_cast<FakeControl*>(binding->Control()); }

    ExchangeInfoContainer container_;
    std::vector<std::unique_ptr<FakeControl>> controls_;
};

// Add hands back the pointer it took ownership of, so the binding can be named and ranged after it
// has been added.
TEST_F(ExchangeInfoPasses, AddReturnsTheBindingForItsSetUp)
{
    FakeControl edit(ControlClass::TEdit, "Edit");
    auto owned = std::make_unique<ExchangeInfo>(&edit);
    ExchangeInfo* expected = owned.get();
    // Ownership moves into the container, and only the raw pointer remains usable here.
    ExchangeInfo* added = container_.Add(3, std::move(owned));
    EXPECT_EQ(added, expected);
    SetBindingNameRange(added, "Du1", {0, 65535});
    ASSERT_EQ(container_.Count(), 1u);
    EXPECT_EQ(container_.Entries()[0].BindingGroup, 3);
    EXPECT_EQ(container_.Entries()[0].Binding->GetName(), "Du1");
    EXPECT_EQ(container_.Entries()[0].Binding->Range()->Max, 65535);
}

// The first binding passes and is validated; the second fails, gets the focus, and ends the pass,
// so the third is never validated or focused.
TEST_F(ExchangeInfoPasses, ValidateStopsAtTheFirstFailureAndFocusesOnlyIt)
{
    RecordingBinding* good = Add(2);
    RecordingBinding* first = Add(2, "");
    RecordingBinding* second = Add(2, "");
    SetBindingName(first, "t_дог1");
    EXPECT_EQ(FailureText([&] { container_.Validate(2); }), "Значение введено параметра \"t_дог1\"");
    EXPECT_EQ(good->validations, 1);
    EXPECT_EQ(second->validations, 0);
    EXPECT_FALSE(ControlOf(good).HasFocus());
    EXPECT_TRUE(ControlOf(first).HasFocus());
    EXPECT_FALSE(ControlOf(second).HasFocus());
}

// The hidden binding's empty text would fail validation, so the pass succeeding shows that hidden
// controls are skipped by Validate and Store while Show still reaches them.
TEST_F(ExchangeInfoPasses, HiddenControlsAreShownButNeitherValidatedNorStored)
{
    RecordingBinding* shown = Add(1);
    RecordingBinding* hidden = Add(1, "");
    ControlOf(hidden).SetVisible(false);
    container_.Show(1);
    EXPECT_NO_THROW(container_.Validate(1));
    container_.Store(1);
    EXPECT_EQ(hidden->shows, 1);
    EXPECT_EQ(hidden->validations, 0);
    EXPECT_EQ(hidden->stores, 0);
    EXPECT_EQ(shown->validations, 1);
    EXPECT_EQ(shown->stores, 1);
}

// Show catches platform exceptions, hands each message to the callback in entry order, and goes on
// to the next binding.
TEST_F(ExchangeInfoPasses, ShowReportsEveryFailureAndShowsTheRest)
{
    RecordingBinding* a = Add(0);
    RecordingBinding* b = Add(0);
    RecordingBinding* c = Add(0);
    RecordingBinding* d = Add(0);
    b->showFailure = "Неизвестный номер схемы 2.3";
    d->showFailure = "Некорректное значение параметра \"Status\"";
    std::vector<std::string> messages;
    container_.Show(0, [&](const std::string& message) { messages.push_back(message); });
    EXPECT_EQ(messages, (std::vector<std::string>{"Неизвестный номер схемы 2.3", "Некорректное значение параметра \"Status\""}));
    for (const RecordingBinding* binding : {a, b, c, d})
        EXPECT_EQ(binding->shows, 1);

    // Without a callback the failures are dropped.
    EXPECT_NO_THROW(container_.Show(0));
    // The second pass reaches c again, so the dropped failures did not stop it.
    EXPECT_EQ(c->shows, 2);
}

// An exception that is not a platform one leaves the pass at once, and bindings after it are not
// shown.
TEST_F(ExchangeInfoPasses, OtherExceptionsEndTheShowPass)
{
    RecordingBinding* a = Add(0);
    a->showCrash = true;
    RecordingBinding* b = Add(0);
    EXPECT_THROW(container_.Show(0, [](const std::string&) {}), std::runtime_error);
    EXPECT_EQ(b->shows, 0);
}

// Store lets the first failure out and stores no binding after it.
TEST_F(ExchangeInfoPasses, StoreCatchesNothing)
{
    RecordingBinding* a = Add(5);
    a->storeFailure = "callback failed";
    RecordingBinding* b = Add(5);
    EXPECT_EQ(FailureText([&] { container_.Store(5); }), "callback failed");
    EXPECT_EQ(b->stores, 0);
}

// A non-negative group selects only its own entries; both -1 and -5 select every entry.
TEST_F(ExchangeInfoPasses, GroupsAndEveryEntry)
{
    RecordingBinding* g0 = Add(0);
    RecordingBinding* g7 = Add(7);
    RecordingBinding* g32 = Add(32);
    // An entry without a binding is added to group 7 and has to be skipped by each pass.
    container_.Add(7, std::unique_ptr<ExchangeInfo>()); // an absent binding is skipped
    container_.Show(7);
    EXPECT_EQ(g0->shows + g7->shows + g32->shows, 1);
    EXPECT_EQ(g7->shows, 1);

    container_.Show(-1);
    container_.Validate(-1);
    container_.Store(-5);
    for (const RecordingBinding* binding : {g0, g7, g32}) {
        EXPECT_GE(binding->shows, 1);
        EXPECT_EQ(binding->validations, 1);
        EXPECT_EQ(binding->stores, 1);
    }
    // Group 31 holds nothing, so showing it must not touch the binding in group 32.
    container_.Show(31);
    EXPECT_EQ(g32->shows, 1) << "group 31 has no entry";
}

} // namespace
