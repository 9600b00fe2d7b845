#include "sampler/engine/ParameterMapping.h"

#include <cmath>

float intToNormalized(int32_t v, int32_t lo, int32_t hi)
{
    if (v < lo)
        return 0.0f;
    if (v >= hi)
        return 1.0f;
    return float(double(int64_t(v) - lo) / double(int64_t(hi) - lo));
}

int32_t normalizedToInt(float x, int32_t lo, int32_t hi)
{
    if (x >= 1.0f)
        return hi;
    if (x != x)
        return lo;
    // The product in single precision, the rounding up in double, as stored values expect.
    const float product = float(int64_t(hi) - lo) * x;
    const double result = double(lo) + std::floor(double(product) + 0.99999);
    // Far negative values stay representable.
    return result < -2147483648.0 ? INT32_MIN : int32_t(result);
}
