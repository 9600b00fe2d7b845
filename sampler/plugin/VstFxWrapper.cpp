#include "sampler/plugin/VstFxWrapper.h"

#include "platform/Text.h"
#include "sampler/plugin/AudioEffect.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Effect texts are caller buffers of at least this many bytes.
constexpr std::size_t kTextSize = 100;
// The label takes at most this many bytes, terminator included.
constexpr std::size_t kLabelSize = 32;
// Room for what an object may write into a label, which VST leaves unbounded in practice.
constexpr std::size_t kScratchSize = 256;

// The channel count of an arrangement type our declarations name; a pair otherwise.
int32_t channelsOf(int32_t type)
{
    switch (type) {
    case vst::kSpeakerArrMono: return 1;
    case vst::kSpeakerArrStereo: return 2;
    case vst::kSpeakerArr51: return 6;
    default: return 2;
    }
}

void fillArrangement(vst::VstSpeakerArrangement& arrangement, int32_t type)
{
    std::memset(&arrangement, 0, sizeof arrangement);
    arrangement.type = type;
    arrangement.numChannels = channelsOf(type);
}

} // namespace

VstFxWrapper::VstFxWrapper(AudioEffectX* wrapped) : effect(wrapped) {}

VstFxWrapper::~VstFxWrapper()
{
    delete effect;
}

int32_t VstFxWrapper::getNumParameters()
{
    return effect ? effect->getAeffect()->numParams : 0;
}

float VstFxWrapper::getParameter(int32_t index)
{
    return effect ? effect->getParameter(index) : 0.0f;
}

void VstFxWrapper::setParameter(int32_t index, float value)
{
    if (effect)
        effect->setParameter(index, value);
}

void VstFxWrapper::getParameterName(int32_t index, char* text)
{
    if (effect)
        effect->getParameterName(index, text);
}

void VstFxWrapper::getParameterDisplay(int32_t index, char* text)
{
    if (!effect)
        return;
    effect->getParameterDisplay(index, text);
    char scratch[kScratchSize] = {};
    effect->getParameterLabel(index, scratch);
    scratch[kScratchSize - 1] = 0;
    char label[kLabelSize];
    platform::copyUtf8Field(label, kLabelSize, scratch);
    // Appended without a separator; the whole stays inside the caller's buffer.
    const std::size_t used = strnlen(text, kTextSize - 1);
    text[used] = 0;
    platform::copyUtf8Field(text + used, kTextSize - used, label);
}

bool VstFxWrapper::setParameterFromText(int32_t index, const char* text)
{
    if (!effect || !text)
        return false;
    // The object takes a writable text; it gets a copy, not the caller's.
    std::string copy(text);
    return effect->string2parameter(index, copy.data());
}

void VstFxWrapper::setSampleRate(float rate, int32_t size)
{
    VsEffect::setSampleRate(rate, size);
    if (!effect)
        return;
    effect->suspend();
    effect->setBlockSize(size);
    effect->setSampleRate(rate);
    effect->resume();
}

void VstFxWrapper::process(float** buffers, int32_t frames, double, double)
{
    if (effect)
        effect->processReplacing(buffers, buffers, frames);
}

bool VstFxWrapper::setSpeakerArrangement(int32_t inputType, int32_t outputType)
{
    if (!effect)
        return false;
    vst::VstSpeakerArrangement input, output;
    fillArrangement(input, inputType);
    fillArrangement(output, outputType);
    effect->suspend();
    const bool answer = effect->setSpeakerArrangement(&input, &output);
    effect->resume();
    return answer;
}
