#include "sampler/effects/FXWrapper.h"

#include "sampler/effects/FxDsp.h"
#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FXWrapper::FXWrapper(FX* effect) : fx(effect)
{
    if (!fx)
        return;
    for (int32_t i = 0; i < FX::kNumParams; ++i) {
        char text[100] = {};
        fx->getParameterName(i, text);
        if (text[0] != 0)
            paramMap[paramCount++] = uint8_t(i);
    }
}

FXWrapper::~FXWrapper()
{
    delete fx;
}

int32_t FXWrapper::getNumParameters()
{
    return paramCount;
}

float FXWrapper::getParameter(int32_t index)
{
    const int32_t i = mapIndex(index);
    return i >= 0 ? fx->value(i) : 0.0f;
}

void FXWrapper::setParameter(int32_t index, float value)
{
    const int32_t i = mapIndex(index);
    if (i < 0)
        return;
    if (!(value >= 0.0f)) // also NaN
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    fx->paramValues[i].store(value, std::memory_order_relaxed);
    pending.fetch_or(1u << i, std::memory_order_release);
}

void FXWrapper::getParameterName(int32_t index, char* text)
{
    const int32_t i = mapIndex(index);
    if (i >= 0)
        fx->getParameterName(i, text);
}

void FXWrapper::getParameterDisplay(int32_t index, char* text)
{
    const int32_t i = mapIndex(index);
    if (i >= 0)
        fx->getParameterDisplay(i, text);
}

void FXWrapper::setSampleRate(float rate, int32_t size)
{
    // A host that reports no usable rate keeps the last one (buffer lengths
    // are products of the rate and must stay within int32).
    if (!(rate > 0.0f && rate <= 1.0e6f))
        return;
    invSampleRate = 1.0f / rate;
    VsEffect::setSampleRate(rate, size);
    if (!fx)
        return;
    pending.store(0, std::memory_order_relaxed); // the FX applies every value itself
    fx->setSampleRate(rate);
    fx->setTempo(float(tempo), float(tempo / (double(rate) * 60.0)));
}

void FXWrapper::applyPending()
{
    // Most blocks find nothing to do: a plain load first spares the locked exchange.
    if (pending.load(std::memory_order_relaxed) == 0)
        return;
    uint32_t bits = pending.exchange(0, std::memory_order_acquire);
    while (bits) {
        const int32_t i = __builtin_ctz(bits);
        bits &= bits - 1;
        fx->setParameter(i, fx->value(i));
    }
}

void FXWrapper::process(float** buffers, int32_t frames, double hostTempo, double songPosition)
{
    if (!fx || !buffers || !buffers[0] || !buffers[1] || frames <= 0)
        return;
    FxDenormalScope denormals;
    // NaN and infinities from the host never reach a filter's state.
    const bool avx2 = fxUseAvx2();
    if (!fx->guardsInput) {
        fxGuardInput(buffers[0], frames, avx2);
        if (buffers[1] != buffers[0])
            fxGuardInput(buffers[1], frames, avx2);
    }
    applyPending();
    // A host without a tempo (0) keeps the last one: a synced delay needs a finite beat.
    if (hostTempo != tempo && hostTempo > 0.0 && std::isfinite(hostTempo)) {
        fx->setTempo(float(hostTempo), float(hostTempo / (double(sampleRate) * 60.0)));
        tempo = hostTempo;
    }
    fx->process(buffers, frames, songPosition);
}
