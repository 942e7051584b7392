#pragma once

#include <csignal>

#include <sys/resource.h>

namespace testsupport {

// A limit on the size of every file this process writes, for the scope's life, with the signal
// a write past it raises ignored: the system then refuses the write with EFBIG (a partial write
// up to the limit first), as a full disk refuses it with ENOSPC. Both come back on every way out.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Ok() const { return ok_; }

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace testsupport
