#pragma once

// What the process writes on its standard error (file descriptor 2, whoever writes it: a C
// library's fprintf as much as Qt) while the object lives, kept in a temporary file instead.

#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

class CapturedStderr {
public:
    CapturedStderr()
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::tmpfile();
        if (file_ != nullptr)
            ::dup2(::fileno(file_), 2);
    }
    ~CapturedStderr()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
        if (file_ != nullptr)
            std::fclose(file_);
    }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // Everything written so far.
    std::string Text() const
    {
        std::fflush(stderr);
        std::string text;
        if (file_ == nullptr)
            return "(standard error could not be captured)";
        std::rewind(file_);
        char chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
            text.append(chunk, n);
        std::fseek(file_, 0, SEEK_END);
        return text;
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

} // namespace testsupport
