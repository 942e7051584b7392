/*
 * Runs the three passes over one binding group through ForEach, in the order the bindings were
 * added. Show reports each platform failure's message and goes on. Store writes only the bindings
 * whose control is visible. Validate stops at the first failure, after focusing that control.
 */
#include "ExchangeInfoContainer.h"

#include "platform/Exceptions.h"

ExchangeInfo* ExchangeInfoContainer::Add(int32_t group, std::unique_ptr<ExchangeInfo> binding)
{
    ExchangeInfo* added = binding.get();
    entries_.push_back({group, std::move(binding)});
    return added;
}

void ExchangeInfoContainer::Show(int32_t group, const ErrorCallback& onError)
{
    ForEach(group, [&](ExchangeInfo& binding) {
        try {
            binding.Show();
        } catch (const platform::Exception& failure) {
            if (onError)
                onError(failure.Message());
        }
    });
}

void ExchangeInfoContainer::Store(int32_t group)
{
    ForEach(group, [](ExchangeInfo& binding) {
        if (binding.IsControlVisible())
            binding.Store();
    });
}

void ExchangeInfoContainer::Validate(int32_t group, const std::function<void(const ExchangeInfo&)>& beforeFocus)
{
    ForEach(group, [&beforeFocus](ExchangeInfo& binding) {
        if (!binding.IsControlVisible())
            return;
        try {
            binding.Validate();
        } catch (const platform::Exception&) {
            if (beforeFocus)
                beforeFocus(binding);
            binding.FocusControl();
            // Rethrowing hands the caller the same exception, and the bindings after this one in
            // the group are not validated.
            throw;
        }
    });
}
