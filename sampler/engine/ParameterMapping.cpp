#include "sampler/engine/ParameterMapping.h"

#include <cmath>

float intToNormalized(int32_t v, int32_t lo, int32_t hi)
{
    if (v < lo)
        return 0.0f;
    if (v >= hi)
        return 1.0f;
    return float(double(v - lo) / double(hi - lo));
}

int32_t normalizedToInt(float x, int32_t lo, int32_t hi)
{
    if (x >= 1.0f)
        return hi;
    // The product in single precision, the rounding up in double, as stored values expect.
    const float product = float(hi - lo) * x;
    return lo + int32_t(std::floor(double(product) + 0.99999));
}
