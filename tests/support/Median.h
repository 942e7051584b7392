#pragma once

// The median of the benchmarks' runs: the middle value, or the mean of the middle two of an even
// number of runs; 0 of none.

#include <algorithm>
#include <vector>

namespace testsupport {

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace testsupport
