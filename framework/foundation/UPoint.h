#pragma once
// A point of a screen or a character grid: two signed 32-bit coordinates.

#include <cstdint>

struct UPoint
{
    int32_t x = 0;
    int32_t y = 0;

    constexpr UPoint() = default;
    constexpr UPoint(int32_t x, int32_t y) : x(x), y(y) {}
    constexpr bool operator==(const UPoint&) const = default;
};
