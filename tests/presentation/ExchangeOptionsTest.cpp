// The device frame's option passes over the bindings.
#include "presentation/ExchangeKinds.h"
#include "presentation/ExchangeOptions.h"
#include "presentation/FakeControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ExchangeInfoOptions : public testing::Test {
protected:
    // Adds the five bindings in a fixed order, so `fields_[0]` to `fields_[4]` are the exact,
    // duration, pressure, temperature and word images (8, 4, 2, 2 and 2 zeroed bytes). The tests
    // reach the raw bytes by these indices. `Add` takes the group number first: exact and duration
    // go in group 1, pressure and temperature in group 0, and the word in group 3.
    ExchangeInfoOptions()
    {
        exact_ = container_.Add(1, std::make_unique<ExactExchangeInfo>(Field(8), &exactEdit_, "%013.3f"));
        duration_ = container_.Add(1, std::make_unique<TotalTimeExchangeInfo>(Field(4), &durationEdit_, false));
        pressure_ = container_.Add(0, std::make_unique<PressureExchangeInfo>(Field(2), &pressureEdit_));
        temperature_ = container_.Add(0, std::make_unique<TemperatureExchangeInfo>(Field(2), &temperatureEdit_));
        word_ = container_.Add(3, std::make_unique<WordExchangeInfo>(Field(2), &wordEdit_, "%u"));
    }

    // Each field is its own heap vector, so the span handed to a binding stays valid when
    // `fields_` grows and moves its `unique_ptr`s.
    std::span<uint8_t> Field(size_t size)
    {
        fields_.push_back(std::make_unique<std::vector<uint8_t>>(size));
        return *fields_.back();
    }

    // Members are destroyed in reverse order, so `container_` and its bindings go before the
    // controls and fields they point at.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> fields_;
    FakeControl exactEdit_{ControlClass::TEdit, "V1Current"};
    FakeControl durationEdit_{ControlClass::TEdit, "CWSTime1"};
    FakeControl pressureEdit_{ControlClass::TEdit, "P1Current"};
    FakeControl temperatureEdit_{ControlClass::TEdit, "t1Current"};
    FakeControl wordEdit_{ControlClass::TEdit, "Du1"};
    ExchangeInfoContainer container_;
    // Raw pointers returned by `Add`; the container owns the objects.
    ExactExchangeInfo* exact_;
    TotalTimeExchangeInfo* duration_;
    PressureExchangeInfo* pressure_;
    TemperatureExchangeInfo* temperature_;
    WordExchangeInfo* word_;
};

TEST_F(ExchangeInfoOptions, ApplyOptionsSetsSeparatorsCounterFormatAndDays)
{
    DisplayOptions options;
    // AccuracyCounters widens only the exact counters from `%013.3f` to `%016.6f`. CommaSeparator
    // 1 forces ',' and TimeFormat 1 switches days on. The '.' passed to `ApplyOptions` is the
    // system separator, which separator mode 1 ignores.
    options.AccuracyCounters = true;
    options.CommaSeparator = 1;
    options.TimeFormat = 1;
    ApplyOptions(container_, options, '.');
    EXPECT_EQ(exact_->Format(), "%016.6f");
    EXPECT_TRUE(duration_->DaysSwitch());
    for (const auto& entry : container_.Entries())
        EXPECT_EQ(entry.Binding->Separator(), ',');
    // -1 shows every group. The exact counter over zero bytes gives 16 characters with six
    // decimals: "000000000,000000".
    container_.Show(-1);
    EXPECT_EQ(exactEdit_.Text(), "000000000,000000");
    EXPECT_EQ(durationEdit_.Text(), "0-сут 00:00");
    EXPECT_EQ(temperatureEdit_.Text(), "0,00");
    EXPECT_EQ(temperature_->Format(), "%.2f") << "only counters change their format";

    // Defaults put everything back: three decimals, no days, and separator mode 0, which takes the
    // ',' passed in. Mode 2 then forces '.'.
    options = DisplayOptions{};
    ApplyOptions(container_, options, ',');
    EXPECT_EQ(exact_->Format(), "%013.3f");
    EXPECT_FALSE(duration_->DaysSwitch());
    EXPECT_EQ(word_->SeparatorMode(), 0);
    EXPECT_EQ(word_->Separator(), ',') << "mode 0 takes the system's separator from the caller";
    options.CommaSeparator = 2;
    ApplyOptions(container_, options, ',');
    EXPECT_EQ(word_->Separator(), '.');
}

TEST_F(ExchangeInfoOptions, PressureUnits)
{
    SetPressureUnits(container_, 1);
    EXPECT_TRUE(pressure_->UnitSwitch());
    SetPressureUnits(container_, 0);
    EXPECT_FALSE(pressure_->UnitSwitch());
    // 0x80 turns the switch on as 1 does.
    SetPressureUnits(container_, 0x80);
    EXPECT_TRUE(pressure_->UnitSwitch());
}

// A unit changed before a write: what the field shows is said in the new unit as the register
// value it stands for, typed or not; the image stays; what is no number stays for the
// validation to refuse. Only the groups asked for change.
TEST_F(ExchangeInfoOptions, PressuresExpressedInAnotherUnit)
{
    const auto setting = [](int32_t group) { return group == 0; };
    ApplyOptions(container_, DisplayOptions{}, ',');
    // The shown texts trace a scale. In unit 0 the register is shown divided by 10000 with four
    // decimals; in unit 1 it is divided by 1000 with three. So "0,6" stands for 6000 and reads
    // "6,000" in unit 1.
    pressureEdit_.SetText("0,6");
    ExpressPressuresInUnit(container_, 1, setting);
    EXPECT_TRUE(pressure_->UnitSwitch());
    EXPECT_EQ(pressure_->Format(), "%.3f");
    EXPECT_EQ(pressureEdit_.Text(), "6,000");
    EXPECT_EQ((*fields_[2]), (std::vector<uint8_t>{0, 0})) << "nothing stored";
    pressure_->Store();
    // The register is stored high byte first: 6000 = 0x1770.
    EXPECT_EQ((*fields_[2]), (std::vector<uint8_t>{0x17, 0x70})) << "6000";
    ExpressPressuresInUnit(container_, 1, setting);
    EXPECT_EQ(pressureEdit_.Text(), "6,000") << "the same unit changes nothing";
    // "-1.5" is typed in unit 1, so it stands for -1500, which unit 0 shows as "-0,1500".
    pressureEdit_.SetText("-1.5");
    ExpressPressuresInUnit(container_, 0, setting);
    EXPECT_EQ(pressureEdit_.Text(), "-0,1500");
    pressureEdit_.SetText("abc");
    ExpressPressuresInUnit(container_, 1, setting);
    EXPECT_EQ(pressureEdit_.Text(), "abc");
    EXPECT_TRUE(pressure_->UnitSwitch());
    // A predicate refusing every group leaves the unit switch as it was.
    ExpressPressuresInUnit(container_, 0, [](int32_t) { return false; });
    EXPECT_TRUE(pressure_->UnitSwitch()) << "not a group asked for";
}

TEST_F(ExchangeInfoOptions, AveragingOfOneGroup)
{
    // Enabling averaging reaches every binding of group 0 and none of group 3.
    EnableGroupAveraging(container_, 0, true);
    EXPECT_TRUE(pressure_->AveragingEnabled());
    EXPECT_TRUE(temperature_->AveragingEnabled());
    EXPECT_FALSE(word_->AveragingEnabled());
    (*fields_[3])[1] = 100; // 1.00 degree: a zero would restart every time
    // Each show adds one sample to the vault.
    container_.Show(0);
    container_.Show(0);
    EXPECT_EQ(temperature_->Vault().Count(), 2u);
    ResetGroupAveraging(container_, 3);
    EXPECT_EQ(temperature_->Vault().Count(), 2u);
    ResetGroupAveraging(container_, 0);
    EXPECT_EQ(temperature_->Vault().Count(), 0u);
    // -1 enables averaging in every group. Disabling it again also clears the control's hint.
    EnableGroupAveraging(container_, -1, true);
    EXPECT_TRUE(word_->AveragingEnabled());
    EnableGroupAveraging(container_, 0, false);
    EXPECT_FALSE(temperature_->AveragingEnabled());
    EXPECT_EQ(temperatureEdit_.Hint(), "");
}

} // namespace
