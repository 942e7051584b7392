/*
 * The base channel does nothing on its own: opening and closing are no-ops, it reports itself
 * closed, and a transaction moves no bytes. The log callback and the notifier are shared pointers
 * guarded by one mutex. Log and Notify copy the pointer under the lock and make the call after
 * releasing it, so a callback runs without the mutex held. Exchanges are logged through
 * ExchangeLogLine, timed by a clock that can be swapped.
 */
#include "ChanelHelper.h"

#include "Sysutil.h"

#include "platform/HexDigits.h"

void TChanelHelperBase::Open(TInteractContainer*) {}

void TChanelHelperBase::Close(TInteractContainer*) {}

bool TChanelHelperBase::IsOpen()
{
    return false;
}

void TChanelHelperBase::SetTimeouts(int32_t, int32_t, TInteractContainer*) {}

int32_t TChanelHelperBase::Transact(std::span<const uint8_t>, std::span<uint8_t>, TInteractContainer*)
{
    return 0;
}

void TChanelHelperBase::SetLogCallback(LogCallback callback)
{
    // The callback is wrapped before the lock is taken, so the allocation happens outside it. An
    // empty callback is stored as null, and Log then skips it.
    auto shared = callback ? std::make_shared<const LogCallback>(std::move(callback)) : nullptr;
    std::lock_guard lock(callbackMutex_);
    logCallback_ = std::move(shared);
}

void TChanelHelperBase::SetNotifier(Notifier notifier)
{
    auto shared = notifier ? std::make_shared<const Notifier>(std::move(notifier)) : nullptr;
    std::lock_guard lock(callbackMutex_);
    notifier_ = std::move(shared);
}

void TChanelHelperBase::SetClock(const platform::Clock* clock)
{
    // A null clock falls back to the system clock, so a call here never leaves clock_ null.
    clock_.store(clock ? clock : &platform::Clock::System());
}

void TChanelHelperBase::Log(const std::string& text, TInteractContainer* target) const
{
    std::shared_ptr<const LogCallback> callback;
    {
        std::lock_guard lock(callbackMutex_);
        // A callback replaced while this one runs is kept alive by the local copy until the call
        // returns.
        callback = logCallback_;
    }
    if (callback)
        (*callback)(text, target);
}

void TChanelHelperBase::LogExchange(std::span<const uint8_t> bytes, std::string_view endpoint,
                                    ExchangeDirection direction, TInteractContainer* target) const
{
    // When logging is off, no time is read and no line is formatted.
    if (!LogEnabled())
        return;
    Log(ExchangeLogLine(clock_.load()->UtcNow(), bytes, endpoint, direction), target);
}

void TChanelHelperBase::Notify(int bits) const
{
    std::shared_ptr<const Notifier> notifier;
    {
        std::lock_guard lock(callbackMutex_);
        notifier = notifier_;
    }
    if (notifier)
        (*notifier)(bits);
}

std::string TChanelHelperBase::ExchangeLogLine(std::chrono::system_clock::time_point utc,
                                               std::span<const uint8_t> bytes, std::string_view endpoint,
                                               ExchangeDirection direction)
{
    const platform::TimeOfDay time = platform::UtcTimeOfDay(utc);
    std::string line = FormatText("%02d:%02d:%02d:%03d ", time.hours, time.minutes, time.seconds, time.milliseconds);
    line += '[';
    line += endpoint;
    line += ']';
    line += direction == ExchangeDirection::Request ? " << " : " >> ";
    // Each byte goes out as hex followed by a blank, so the line ends with a blank after its last
    // byte.
    for (const uint8_t b : bytes) {
        platform::PutHexByte(b, std::back_inserter(line));
        line += ' ';
    }
    return line;
}
