#pragma once
// Measures on rendered audio shared by the sampler's tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// Zero crossings upward of a signal: the mean period in frames, 0 with fewer than two.
inline double measurePeriod(const std::vector<float>& signal)
{
    int32_t first = -1, last = -1, count = 0;
    for (size_t i = 1; i < signal.size(); ++i) {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
            if (first < 0)
                first = int32_t(i);
            last = int32_t(i);
            ++count;
        }
    }
    return count > 1 ? double(last - first) / (count - 1) : 0.0;
}

} // namespace testsupport
