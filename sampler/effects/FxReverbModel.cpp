#include "sampler/effects/FxReverbModel.h"

#include "sampler/effects/FxDsp.h"

#include <cstring>

namespace {

constexpr float kFixedGain = 0.015f;
constexpr float kScaleWet = 3.0f;
constexpr float kScaleDry = 2.0f;
constexpr float kScaleDamp = 0.4f;
constexpr float kScaleRoom = 0.28f;
constexpr float kOffsetRoom = 0.7f;
constexpr float kAllPassFeedback = 0.5f;

} // namespace

const int32_t FxReverbModel::kCombLengths[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int32_t FxReverbModel::kAllPassLengths[kAllPasses] = {556, 441, 341, 225};

void FxReverbLine::setBuffer(float* data, int32_t length)
{
    buffer = length > 0 ? data : nullptr;
    size = buffer ? length : 0;
    index = 0;
}

void FxReverbLine::mute()
{
    if (buffer)
        std::memset(buffer, 0, size_t(size) * sizeof(float));
}

float FxComb::process(float input)
{
    if (!buffer)
        return 0.0f;
    const float out = fxFlush(buffer[index]);
    store = fxFlush(out * damp2 + store * damp1);
    buffer[index] = input + store * feedback;
    next();
    return out;
}

float FxAllPass::process(float input)
{
    if (!buffer)
        return -input;
    const float b = fxFlush(buffer[index]);
    buffer[index] = input + b * feedback;
    next();
    return b - input;
}

FxReverbModel::FxReverbModel()
{
    float* p = storage;
    for (int32_t k = 0; k < kCombs; ++k) {
        combLeft[k].clear();
        combLeft[k].setBuffer(p, kCombLengths[k]);
        p += kCombLengths[k];
        combRight[k].clear();
        combRight[k].setBuffer(p, kCombLengths[k] + kStereoSpread);
        p += kCombLengths[k] + kStereoSpread;
    }
    for (int32_t k = 0; k < kAllPasses; ++k) {
        allPassLeft[k].clear();
        allPassLeft[k].setBuffer(p, kAllPassLengths[k]);
        allPassLeft[k].setFeedback(kAllPassFeedback);
        p += kAllPassLengths[k];
        allPassRight[k].clear();
        allPassRight[k].setBuffer(p, kAllPassLengths[k] + kStereoSpread);
        allPassRight[k].setFeedback(kAllPassFeedback);
        p += kAllPassLengths[k] + kStereoSpread;
    }
    // Stored: wet 1, room size 0.84, damp 0.2, dry 0, width 1, mode 0.
    setWet(1.0f / kScaleWet);
    setRoomSize(0.5f);
    setDamp(0.5f);
    setDry(0.0f);
    setWidth(1.0f);
    setMode(0.0f);
    mute();
}

void FxReverbModel::mute()
{
    if (mode >= 0.5f)
        return;
    for (int32_t k = 0; k < kCombs; ++k) {
        combLeft[k].mute();
        combRight[k].mute();
    }
    for (int32_t k = 0; k < kAllPasses; ++k) {
        allPassLeft[k].mute();
        allPassRight[k].mute();
    }
}

void FxReverbModel::update()
{
    wet1 = wet * (width / 2.0f + 0.5f);
    wet2 = wet * ((1.0f - width) / 2.0f);
    if (mode >= 0.5f) {
        roomSize1 = 1.0f;
        damp1 = 0.0f;
        gain = 0.0f;
    } else {
        roomSize1 = roomSize;
        damp1 = damp;
        gain = kFixedGain;
    }
    for (int32_t k = 0; k < kCombs; ++k) {
        combLeft[k].setFeedback(roomSize1);
        combRight[k].setFeedback(roomSize1);
        combLeft[k].setDamp(damp1);
        combRight[k].setDamp(damp1);
    }
}

void FxReverbModel::setRoomSize(float x)
{
    roomSize = x * kScaleRoom + kOffsetRoom;
    update();
}

float FxReverbModel::getRoomSize() const
{
    return (roomSize - kOffsetRoom) / kScaleRoom;
}

void FxReverbModel::setDamp(float x)
{
    damp = x * kScaleDamp;
    update();
}

float FxReverbModel::getDamp() const
{
    return damp / kScaleDamp;
}

void FxReverbModel::setWet(float x)
{
    wet = x * kScaleWet;
    update();
}

float FxReverbModel::getWet() const
{
    return wet / kScaleWet;
}

void FxReverbModel::setDry(float x)
{
    dry = x * kScaleDry;
}

float FxReverbModel::getDry() const
{
    return dry * 0.5f;
}

void FxReverbModel::setWidth(float x)
{
    width = x;
    update();
}

float FxReverbModel::getWidth() const
{
    return width;
}

void FxReverbModel::setMode(float x)
{
    mode = x;
    update();
}

float FxReverbModel::getMode() const
{
    return mode >= 0.5f ? 1.0f : 0.0f;
}

float FxReverbModel::getParameter(int32_t index) const
{
    switch (index) {
    case 0: return getRoomSize();
    case 1: return getDamp();
    case 2: return getWidth();
    case 3: return getMode();
    case 4: return getWet();
    default: return 0.0f;
    }
}

template <bool Mix>
void FxReverbModel::run(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t frames,
                        int32_t stride)
{
    for (int32_t i = 0; i < frames; ++i) {
        const float input = (*inLeft + *inRight) * gain;
        float outL = 0.0f, outR = 0.0f;
        for (int32_t k = 0; k < kCombs; ++k) {
            outL += combLeft[k].process(input);
            outR += combRight[k].process(input);
        }
        for (int32_t k = 0; k < kAllPasses; ++k) {
            outL = allPassLeft[k].process(outL);
            outR = allPassRight[k].process(outR);
        }
        const float left = outL * wet1 + outR * wet2 + *inLeft * dry;
        const float right = outR * wet1 + outL * wet2 + *inRight * dry;
        if (Mix) {
            *outLeft += left;
            *outRight += right;
        } else {
            *outLeft = left;
            *outRight = right;
        }
        inLeft += stride;
        inRight += stride;
        outLeft += stride;
        outRight += stride;
    }
}

void FxReverbModel::processReplace(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   int32_t frames, int32_t stride)
{
    run<false>(inLeft, inRight, outLeft, outRight, frames, stride);
}

void FxReverbModel::processMix(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                               int32_t frames, int32_t stride)
{
    run<true>(inLeft, inRight, outLeft, outRight, frames, stride);
}
