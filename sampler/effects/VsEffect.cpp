/*
 * Supplies the defaults of an effect without parameters that leaves the sound as it is, and the
 * switching logic subclasses can build on.
 */
#include "sampler/effects/VsEffect.h"

#include "sampler/effects/FX.h"

VsEffect::VsEffect() = default;

VsEffect::~VsEffect() = default;

int32_t VsEffect::getNumParameters()
{
    return 0;
}

float VsEffect::getParameter(int32_t)
{
    return 0.0f;
}

void VsEffect::setParameter(int32_t, float) {}

void VsEffect::getParameterName(int32_t index, char* text)
{
    if (index >= 0 && index < getNumParameters())
        fxPrint(text, "Parameter %d", index + 1);
}

void VsEffect::getParameterDisplay(int32_t index, char* text)
{
    // Shown as a whole percentage: 0.5 prints "50".
    if (index >= 0 && index < getNumParameters())
        fxPrint(text, "%.0f", double(getParameter(index) * 100.0f));
}

bool VsEffect::setParameterFromText(int32_t, const char*)
{
    return false;
}

void VsEffect::setSampleRate(float rate, int32_t size)
{
    sampleRate = rate;
    blockSize = size;
}

void VsEffect::process(float**, int32_t, double, double) {}

void VsEffect::setActive(bool on)
{
    if (on == isActive())
        return;
    // Set up before the flag is stored with release order, so a thread whose isActive() reads true
    // also sees what setSampleRate wrote.
    if (on)
        setSampleRate(sampleRate, blockSize);
    active.store(on, std::memory_order_release);
}

bool VsEffect::setSpeakerArrangement(int32_t, int32_t)
{
    return false;
}
