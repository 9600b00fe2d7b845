// Driving an FX directly in blocks, as its adapter does.
#pragma once

#include "sampler/effects/FX.h"
#include "tests/sampler/effects/FxSignalTestSupport.h"

#include <cmath>
#include <functional>
#include <vector>

using FxRun = fxtest::Stereo;

// Feeds `frames` samples of input(i) into both channels in blocks of 64.
inline FxRun runFx(FX& fx, int32_t frames, const std::function<float(int32_t)>& input, int32_t block = 64)
{
    FxRun out{size_t(frames)};
    for (int32_t i = 0; i < frames; ++i)
        out.left[size_t(i)] = out.right[size_t(i)] = input(i);
    fxtest::run(fx, out, block);
    return out;
}

inline std::function<float(int32_t)> impulseAt0()
{
    return [](int32_t i) { return i == 0 ? 1.0f : 0.0f; };
}

// Index of the first sample whose magnitude exceeds the threshold, or -1.
inline int32_t firstAbove(const std::vector<float>& x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return int32_t(i);
    return -1;
}
