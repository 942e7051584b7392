/*
 * Option passes over a binding container that change how bindings present their values.
 * ApplyOptions sets the separator mode on every binding, and sets the format or day switch for the
 * types they concern. The pressure passes reach pressure bindings of the filtered groups through
 * ForEachPressure. The group passes switch averaging on or off, or empty its samples, for one
 * group.
 */
#include "ExchangeOptions.h"

#include "ExchangeKinds.h"

#include "platform/Exceptions.h"

void ApplyOptions(ExchangeInfoContainer& container, const DisplayOptions& options, char systemSeparator)
{
    // Group -1 takes every group, so every binding gets the separator mode even when neither type
    // check below matches it.
    container.ForEach(-1, [&](ExchangeInfo& binding) {
        binding.SetSeparatorMode(options.CommaSeparator, systemSeparator);
        if (binding.GetType() == ExchangeTypeCode::Exact)
            binding.SetFormat(options.AccuracyCounters ? "%016.6f" : "%013.3f");
        // The cast and the type code must agree: a TotalTimeExchangeInfo that reports another type
        // is left alone, and so is a type 9 binding of another class.
        if (auto* duration = dynamic_cast<TotalTimeExchangeInfo*>(&binding);
            duration != nullptr && binding.GetType() == ExchangeTypeCode::TotalTime)
            duration->SetDaysSwitch(options.TimeFormat != 0);
    });
}

namespace {

// Calls action on every pressure binding of the groups the filter takes.
template <typename Action>
void ForEachPressure(const ExchangeInfoContainer& container, const BindingGroupFilter& which, Action action)
{
    for (const ExchangeInfoStruct& entry : container.Entries()) {
        // Entries without a binding are skipped. An empty std::function converts to false, so no
        // filter takes every group.
        if (entry.Binding == nullptr || (which && !which(entry.BindingGroup)))
            continue;
        // As in ApplyOptions, both the class and type code 13 are required before the action runs.
        if (auto* pressure = dynamic_cast<PressureExchangeInfo*>(entry.Binding.get());
            pressure != nullptr && pressure->GetType() == ExchangeTypeCode::Pressure)
            action(*pressure);
    }
}

} // namespace

void SetPressureUnits(ExchangeInfoContainer& container, uint8_t unit, const BindingGroupFilter& which)
{
    ForEachPressure(container, which, [unit](PressureExchangeInfo& pressure) { pressure.SetUnitSwitch(unit != 0); });
}

void ShowPressuresAgain(ExchangeInfoContainer& container, const std::function<void(const std::string&)>& onError,
                        const BindingGroupFilter& which)
{
    ForEachPressure(container, which, [&onError](PressureExchangeInfo& pressure) {
        // The averaging is reset before Show, so the value shown again starts a new sample set.
        pressure.ResetAveraging();
        // A failure is caught per binding, so the remaining pressures are still shown. Without
        // onError the message is dropped.
        try {
            pressure.Show();
        } catch (const platform::Exception& failure) {
            if (onError)
                onError(failure.Message());
        }
    });
}

void ExpressPressuresInUnit(ExchangeInfoContainer& container, uint8_t unit, const BindingGroupFilter& which)
{
    ForEachPressure(container, which, [unit](PressureExchangeInfo& pressure) { pressure.ExpressInUnit(unit != 0); });
}

void EnableGroupAveraging(ExchangeInfoContainer& container, int32_t group, bool on)
{
    // The group goes to ForEach unchanged, so a negative group reaches every binding.
    container.ForEach(group, [on](ExchangeInfo& binding) { binding.EnableAveraging(on); });
}

void ResetGroupAveraging(ExchangeInfoContainer& container, int32_t group)
{
    container.ForEach(group, [](ExchangeInfo& binding) { binding.ResetAveraging(); });
}
