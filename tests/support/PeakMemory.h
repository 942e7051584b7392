#pragma once

// The process's resident memory at its peak (VmHWM of /proc/self/status), its growth and the
// peak's reset: for checks that an operation stays within a memory bound, and for the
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

// Makes the peak start again from what is resident now; false where the system does not
// allow it. Growth is measured from the peak read just after (PeakGrowth).
inline bool ResetPeakResident()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

// How far the peak now stands above `before` (the peak read just after ResetPeakResident); 0
// where it stands below it: once memory has been given back, the system may count the peak a
// few pages under what it counted at the reset.
inline uint64_t PeakGrowth(uint64_t before)
{
    const uint64_t peak = PeakResidentBytes();
    return peak > before ? peak - before : 0;
}

} // namespace testsupport
