#pragma once

// The time limit of the rptool commands that run a report (--time-limit SECONDS): a report
// whose script loops or whose run never ends is stopped as the preview's Cancel stops it, and
// the command ends with an error instead of running until it is killed.

#include "CommandLine.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TrpReport;

// Unless told otherwise a run may take ten minutes: far more than any real report needs.
inline constexpr int kDefaultRunTimeLimitSeconds = 600;
inline constexpr int kMaxRunTimeLimitSeconds = 7 * 24 * 3600;

// "--time-limit SECONDS", 1 to a week, into seconds.
daxcli::Option TimeLimitOption(int32_t& seconds);

// Watches one report run from Start until Stop (or destruction): when the limit passes first,
// the run is asked to stop, from a thread of its own.
class RunTimeLimit {
public:
    RunTimeLimit(TrpReport& report, int seconds);
    ~RunTimeLimit();
    RunTimeLimit(const RunTimeLimit&) = delete;
    RunTimeLimit& operator=(const RunTimeLimit&) = delete;

    void Start();
    // After Stop the run is no longer asked to stop; Reached tells whether it was.
    void Stop();
    bool Reached() const;
    // The error the command prints when the limit was reached.
    QString Message() const;

private:
    TrpReport& report_;
    const int seconds_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false; // guarded by mutex_
    bool reached_ = false;  // guarded by mutex_
    std::thread thread_;
};
