#pragma once

// The process's resident memory now and at its peak (VmRSS and VmHWM of /proc/self/status) and
// the peak's reset: for checks that an operation stays within a memory bound, and for the
// benchmarks' reports.

#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>

namespace testsupport {

// A size in kilobytes of /proc/self/status ("VmHWM:", "VmRSS:"), in bytes; 0 where the system
// does not tell.
inline uint64_t StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) {
            uint64_t kilobytes = 0;
            const size_t digits = line.find_first_of("0123456789");
            if (digits != std::string::npos)
                std::from_chars(line.c_str() + digits, line.c_str() + line.size(), kilobytes);
            return kilobytes * 1024;
        }
    }
    return 0;
}

// The peak resident set size in bytes since the process started or the peak was last reset;
// 0 where the system does not tell.
inline uint64_t PeakResidentBytes()
{
    return StatusBytes("VmHWM:");
}

// The resident set size in bytes now; 0 where the system does not tell.
inline uint64_t ResidentBytes()
{
    return StatusBytes("VmRSS:");
}

// Makes the peak start again from what is resident now; false where the system does not
// allow it. Growth is measured from the peak read just after: the system keeps the resident
// size and its peak apart, and the resident size read before may stand a few pages above it.
inline bool ResetPeakResident()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

} // namespace testsupport
