#pragma once
// The two conversions between a host's normalised value (0 to 1) and an
// integer setting with a range. Converting an integer of the range to a
// normalised value and back gives the same integer, also when the value went
// through a host's 6-decimal text on the way.

#include <cstdint>

// 0 below lo, 1 from hi on, else (v - lo) / (hi - lo).
float intToNormalized(int32_t v, int32_t lo, int32_t hi);
// What a host's 6-decimal text of a normalised value keeps, with the float
// it is read back into: values this close are the same value to the host.
inline constexpr float kHostTextSlack = 1e-6f;

// hi from 1 on; else lo + floor((hi - lo) * x + 0.99999): any value above 0
// reaches at least lo + 1. A value no more than kHostTextSlack above a step
// is that step. Values below 0 are not clamped.
int32_t normalizedToInt(float x, int32_t lo, int32_t hi);
