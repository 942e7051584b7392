#pragma once

// State put back on every way out of a scope: the report libraries change their own state
// (flags, positions, the band being printed) around calls that may raise (scripts, expressions,
// a band that never fits), and whoever catches the failure must find that state as it was.
// One guard serves every such place, so that the normal end and the failure cannot restore
// different things.
//
//     const auto reloading = SetForScope(Reloading, true);   // a value for the scope
//     const auto savedY = KeepForScope(CurY);                // the value the scope began with
//     const ScopeGuard unlock([&] { Unlock(); });            // anything else
//
// What a guard runs must not raise: it runs while a failure is on its way out.

#include <utility>

template <class Restore>
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(Restore restore) : restore_(std::move(restore)) {}
    ~ScopeGuard()
    {
        if (active_)
            restore_();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    // The scope's end leaves the state as the scope made it.
    void Dismiss() { active_ = false; }

private:
    Restore restore_;
    bool active_ = true;
};

// `variable` holds `value` for the scope and its previous value again afterwards.
template <class T, class U>
[[nodiscard]] auto SetForScope(T& variable, U&& value)
{
    T previous = std::exchange(variable, std::forward<U>(value));
    return ScopeGuard([&variable, previous = std::move(previous)]() mutable { variable = std::move(previous); });
}

// `variable` gets the value it has now back when the scope ends, whatever the scope set.
template <class T>
[[nodiscard]] auto KeepForScope(T& variable)
{
    return ScopeGuard([&variable, saved = variable]() mutable { variable = std::move(saved); });
}
