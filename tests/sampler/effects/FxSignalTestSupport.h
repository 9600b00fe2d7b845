// Signals and measurements for the tests of the tone, dynamics, distortion
// and modulation effects.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FXWrapper.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fxtest {

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo(size_t n = 0) : left(n, 0.0f), right(n, 0.0f) {}
    size_t size() const { return left.size(); }
};

inline std::vector<float> sine(float frequency, float amplitude, float rate, size_t n)
{
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = amplitude * float(std::sin(2.0 * M_PI * double(frequency) * double(i) / double(rate)));
    return s;
}

// Runs the effect over the whole signal in blocks of `block` frames.
inline void run(FX& fx, Stereo& s, int32_t block = 256)
{
    for (size_t pos = 0; pos < s.size(); pos += size_t(block)) {
        const int32_t n = int32_t(std::min<size_t>(size_t(block), s.size() - pos));
        float* buffers[2] = {s.left.data() + pos, s.right.data() + pos};
        fx.process(buffers, n, 0.0);
    }
}

// The same through the adapter the slots hold (which owns the FX): its input
// guard and float mode are part of the path.
inline void runWrapped(FXWrapper& effect, Stereo& s, int32_t block = 256)
{
    for (size_t pos = 0; pos < s.size(); pos += size_t(block)) {
        const int32_t n = int32_t(std::min<size_t>(size_t(block), s.size() - pos));
        float* buffers[2] = {s.left.data() + pos, s.right.data() + pos};
        effect.process(buffers, n, 120.0, 0.0);
    }
}

// An adapter over a new FX, given back when it goes out of scope.
struct Wrapped
{
    explicit Wrapped(std::unique_ptr<FX> fx, float rate) : effect(new FXWrapper(fx.release()))
    {
        effect->setSampleRate(rate, 256);
        effect->setActive(true);
    }
    ~Wrapped() { effect->release(); }
    Wrapped(const Wrapped&) = delete;
    Wrapped& operator=(const Wrapped&) = delete;
    FX& fx() { return *effect->getFX(); }
    FXWrapper* effect;
};

inline double rms(const std::vector<float>& s, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * double(s[i]);
    return std::sqrt(sum / double(to - from));
}

inline double peak(const std::vector<float>& s, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, double(std::fabs(s[i])));
    return p;
}

inline double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// The gain in dB of an effect (on both channels, same input) for a sine,
// measured over the second half of `seconds`.
inline double sineGainDb(FX& fx, float frequency, float amplitude, float rate, double seconds = 0.5)
{
    const size_t n = size_t(seconds * rate);
    Stereo s(n);
    s.left = sine(frequency, amplitude, rate, n);
    s.right = s.left;
    const std::vector<float> in = s.left;
    run(fx, s);
    return dB(rms(s.left, n / 2, n) / rms(in, n / 2, n));
}

struct EffectCase
{
    const char* className;
    std::function<std::unique_ptr<FX>()> make;
};

// Every effect class of the tone, dynamics, distortion and modulation group,
// with Mix or its stand-in at the default.
std::vector<EffectCase> allEffects();

inline std::string parameterName(FX& fx, int32_t index)
{
    char text[100] = {};
    fx.getParameterName(index, text);
    return text;
}

inline std::string parameterDisplay(FX& fx, int32_t index)
{
    char text[100] = {};
    fx.getParameterDisplay(index, text);
    return text;
}

} // namespace fxtest
