#pragma once
// Evaluating crossfade curves for the curve views and the user parameters,
// and the response curve of a user parameter.

#include <cstdint>

#include "sampler/files/XFadeEnvelope.h"

// The fade-in shape at x (0..1) between the positions of points 0 and 1,
// whose 16-bit values are read as positions / 65535. A curve whose two
// positions coincide is a step at that position.
float evaluateFadeIn(const XFadeEnvelope& curve, float x);

// The response curve of a user parameter: a two-point crossfade curve.
class VsParamCurve : public XFadeEnvelope
{
public:
    VsParamCurve() : XFadeEnvelope(2) {}
    ~VsParamCurve() override = default;

    // The fade-in level at x (0..1) as 0..1.
    float getValue(float x) const { return float(apply(true, x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x)) / 65535.0f; }
    // The x at which the curve gives the value (0..1).
    float getInverse(float value) const { return evaluateFadeIn(*this, value); }
};
