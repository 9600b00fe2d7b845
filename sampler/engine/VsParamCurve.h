#pragma once
// Evaluating crossfade curves for the curve views and the user parameters,
// and the user-parameter entry that owns its response curve.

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

    // The fade-in level at x as 0..1.
    float getValue(float x) const { return float(apply(true, x)) / 65535.0f; }
};

// One entry of a program's user parameter set.
struct VsUserParamEntry
{
    int32_t id = -1;
    uint8_t flagA = 1;
    uint8_t flagB = 1;
    char name[129] = {};
    char text[129] = {};
    VsParamCurve* curve = nullptr; // owned
    int64_t value = 0;

    VsUserParamEntry() = default;
    VsUserParamEntry(const VsUserParamEntry&) = delete;
    VsUserParamEntry& operator=(const VsUserParamEntry&) = delete;
    ~VsUserParamEntry() { delete curve; }
};
