/*
 * Stops a report run that outlasts a number of seconds. Start launches a thread that waits on
 * wake_ until the limit passes or Stop sets stopping_; only when the limit passes first does it
 * set reached_ and call RequestStop on the report. Stop joins that thread, and the destructor
 * calls Stop.
 */
#include "RunTimeLimit.h"

#include "report/model/rpClass_report.h"

namespace {

// Printed with the limit in seconds when a run was stopped by it.
constexpr char kTimeLimitReachedFormat[] = "Построение отчёта остановлено: оно заняло больше %1 с (--time-limit)";

} // namespace

daxcli::Option TimeLimitOption(int32_t& seconds)
{
    return daxcli::Number("--time-limit", 1, kMaxRunTimeLimitSeconds, seconds);
}

RunTimeLimit::RunTimeLimit(TrpReport& report, int seconds) : report_(report), seconds_(seconds) {}

RunTimeLimit::~RunTimeLimit()
{
    Stop();
}

void RunTimeLimit::Start()
{
    // While a watcher thread is still joinable a second Start does nothing; after Stop has joined
    // it, Start can run again with stopping_ reset.
    if (thread_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is checked before waiting, so a Stop that came before the wait began still
        // ends it at once.
        if (wake_.wait_for(lock, std::chrono::seconds(seconds_), [this] { return stopping_; }))
            return;
        reached_ = true;
        report_.RequestStop();
    });
}

void RunTimeLimit::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool RunTimeLimit::Reached() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return reached_;
}

QString RunTimeLimit::Message() const
{
    return QString::fromUtf8(kTimeLimitReachedFormat).arg(seconds_);
}
