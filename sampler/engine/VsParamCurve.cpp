/*
 * Rescales x between the curve's first two positions, clamps it to 0..1 and bends it by `curveIn`,
 * with 0 leaving it straight.
 */
#include "sampler/engine/VsParamCurve.h"

#include <cmath>

float evaluateFadeIn(const XFadeEnvelope& curve, float x)
{
    const float a = float(curve.y[0]) / 65535.0f;
    const float h = float(curve.y[1]) / 65535.0f;
    float b;
    if (h == a) {
        // No width to divide by: the curve jumps at its position.
        b = x >= a ? 1.0f : 0.0f;
    } else {
        b = (x - a) / (h - a);
        if (b > 1.0f)
            b = 1.0f;
        // The negated test also turns a NaN into 0.
        if (!(b >= 0.0f))
            b = 0.0f;
    }
    const float c = curve.curveIn;
    if (c > 0.0f)
        return std::pow(b, 1.0f / (4.0f * c + 1.0f));
    return 1.0f - std::pow(1.0f - b, 1.0f / (1.0f - 4.0f * c));
}
