#pragma once
// Scale tests: the work for n and for 10 n, timed. Work that grows in
// proportion takes about ten times as long for the larger size; quadratic
// work takes a hundred times as long.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>

namespace scaletest {

inline double secondsOf(const std::function<void()>& work)
{
    const auto began = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The larger run must take less than 30 times the smaller one (whose time
// has a floor, so timer noise on a quick run cannot fail the test) and less
// than the cap.
inline void expectProportional(const std::function<void(int32_t)>& work, int32_t n, double capSeconds)
{
    const double small = secondsOf([&] { work(n); });
    const double large = secondsOf([&] { work(n * 10); });
    EXPECT_LT(large, 30 * std::max(small, 0.05)) << small << " s for " << n << ", " << large << " s for " << n * 10;
    EXPECT_LT(large, capSeconds) << n * 10;
}

} // namespace scaletest
