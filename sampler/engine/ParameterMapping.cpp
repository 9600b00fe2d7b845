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
    const float range = float(int64_t(hi) - lo);
    const float product = range * x;
    double steps = std::floor(double(product) + 0.99999);
    // A step written as 6-decimal text reads back a hair above it; taking the
    // next step up then would move a key by one at every save and reload.
    const double below = std::floor(double(product));
    const double above = double(product) - below;
    if (above > 0.0 && above < 0.5 && above <= double(range) * double(kHostTextSlack))
        steps = below;
    const double result = double(lo) + steps;
    // Far negative values stay representable.
    return result < -2147483648.0 ? INT32_MIN : int32_t(result);
}
