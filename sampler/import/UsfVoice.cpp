/*
 * Holds up to two reference-counted samples and answers for them as one voice. A query for the
 * start, end, loop, root key or tuning looks at the voice's own override first and falls back to a
 * held sample when that field still has its "unset" value. The slots are filled from the front, so
 * the code relies on samples[0] to samples[count - 1] being non-null. Every path that adds a
 * sample takes one reference on it, and clear() or removeSample() gives it back. Names for the
 * written sample files are built here too, from the samples' names and the channel asked for.
 */
#include "sampler/import/UsfVoice.h"

#include <cstring>
#include <string>

#include "sampler/import/UsfSamp.h"

UsfVoice::~UsfVoice()
{
    clear();
}

void UsfVoice::clear()
{
    // Another voice may hold the same sample, so it is deleted only when this was the last
    // reference and no parent has it. The unset values below must match the field initialisers in
    // the header, since the getters test for them.
    for (int32_t i = 0; i < count; ++i) {
        UsfSamp* s = samples[i];
        samples[i] = nullptr;
        if (s && --s->voiceRefs <= 0 && !s->getParent())
            delete s;
    }
    samples[0] = samples[1] = nullptr;
    count = 0;
    rootKey = -1;
    sampleStart = -1;
    sampleEnd = 0;
    loopStart = loopEnd = -1;
    loopFade = 0;
    loopMode = 0;
    tune = kNoTune;
    loopFadeSetting = 0;
}

UsfSamp* UsfVoice::newSample()
{
    if (count >= 2)
        return nullptr;
    auto* sample = new UsfSamp();
    // The voice's own reference: without a parent, the sample dies when the last voice holding it
    // is cleared.
    sample->voiceRefs = 1;
    samples[count++] = sample;
    return sample;
}

int32_t UsfVoice::addSample(UsfSamp* sample)
{
    const int32_t before = count;
    if (sample && count < 2) {
        ++sample->voiceRefs;
        samples[count++] = sample;
    }
    return before;
}

void UsfVoice::removeSample(int32_t position)
{
    if (position < 0 || position >= count)
        return;
    // The reference is dropped without a delete even at zero, so the caller must still hold the
    // pointer to free or reuse the sample.
    --samples[position]->voiceRefs;
    for (int32_t i = position; i + 1 < count; ++i)
        samples[i] = samples[i + 1];
    samples[--count] = nullptr;
}

UsfSamp* UsfVoice::getSample(int32_t position) const
{
    return position >= 0 && position < count ? samples[position] : nullptr;
}

int32_t UsfVoice::getChannelCount() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        n += samples[i]->channels;
    return n;
}

bool UsfVoice::isPlayableStereo() const
{
    if (getChannelCount() == 1)
        return false;
    // One sample that is not mono carries its channels interleaved, so there is nothing to match.
    if (count == 1)
        return true;
    if (count != 2)
        return false;
    const UsfSamp& a = *samples[0];
    const UsfSamp& b = *samples[1];
    // Two samples can run as one stereo zone only if they stay in step, frame for frame; the loop
    // points count only when the shared loop mode is 1 or more.
    if (a.length != b.length || a.sampleStart != b.sampleStart || a.sampleEnd != b.sampleEnd ||
        a.sampleRate != b.sampleRate || a.loopMode != b.loopMode)
        return false;
    return a.loopMode < 1 || (a.loopStart == b.loopStart && a.loopEnd == b.loopEnd);
}

int32_t UsfVoice::getRootKey() const
{
    if (rootKey >= 0)
        return rootKey;
    return count ? samples[0]->rootKey : 0;
}

int32_t UsfVoice::getTune() const
{
    // Any value from kNoTune up counts as unset; negative cents are valid overrides.
    if (tune < kNoTune)
        return tune;
    return count ? samples[0]->fineTune - samples[0]->tuneOffset : 0;
}

bool UsfVoice::channelOutOfRange(int32_t channel) const
{
    const int32_t channels = getChannelCount();
    // A negative channel, meaning the whole voice, is never out of range. Neither is any channel
    // of a voice without channels, whose null first sample then leads to 0.
    return channels > 0 && channel >= channels;
}

const UsfSamp* UsfVoice::channelSample(int32_t channel) const
{
    // Channel 1 has its own sample only in a pair; an interleaved sample serves both channels, and
    // -1 reads the first.
    if (count == 2 && channel == 1)
        return samples[1];
    return samples[0];
}

// A voice without samples has no per-channel values: it answers 0.
#define USF_CHANNEL_VALUE(field)                   \
    if (channelOutOfRange(channel))                \
        return 0;                                  \
    const UsfSamp* s = channelSample(channel);     \
    return s ? s->field : 0;

uint32_t UsfVoice::getSampleStart(int32_t channel) const
{
    // Frame 0 is a valid override here, which is why unset is -1.
    if (sampleStart >= 0)
        return uint32_t(sampleStart);
    USF_CHANNEL_VALUE(sampleStart)
}

uint32_t UsfVoice::getSampleEnd(int32_t channel) const
{
    // Here 0 means unset, so an override cannot place the end at frame 0.
    if (sampleEnd != 0)
        return sampleEnd;
    USF_CHANNEL_VALUE(sampleEnd)
}

uint32_t UsfVoice::getLoopStart(int32_t channel) const
{
    if (loopStart >= 0)
        return uint32_t(loopStart);
    USF_CHANNEL_VALUE(loopStart)
}

uint32_t UsfVoice::getLoopEnd(int32_t channel) const
{
    if (loopEnd >= 0)
        return uint32_t(loopEnd);
    USF_CHANNEL_VALUE(loopEnd)
}

uint32_t UsfVoice::getLoopFade(int32_t channel) const
{
    if (loopFade != 0)
        return loopFade;
    USF_CHANNEL_VALUE(loopFade)
}

int32_t UsfVoice::getLoopMode(int32_t channel) const
{
    // An override of 0 reads as unset, so it leaves a sample's own loop mode in force.
    if (loopMode != 0)
        return loopMode;
    USF_CHANNEL_VALUE(loopMode)
}

#undef USF_CHANNEL_VALUE

uint32_t UsfVoice::getLength(int32_t channel) const
{
    if (channel < 0) {
        uint32_t longest = 0;
        for (int32_t i = 0; i < count; ++i)
            longest = samples[i]->length > longest ? samples[i]->length : longest;
        return longest;
    }
    if (channel >= count)
        return 0;
    return samples[channel]->length;
}

uint32_t UsfVoice::getSampleRate() const
{
    return count ? samples[0]->sampleRate : 0;
}

int32_t UsfVoice::getBitsPerSample() const
{
    return count ? samples[0]->bitsPerSample : 0;
}

bool UsfVoice::isExternalFile() const
{
    return count && samples[0]->isExternalFile();
}

void UsfVoice::copyFrom(const UsfVoice& other)
{
    rootKey = other.rootKey;
    sampleStart = other.sampleStart;
    sampleEnd = other.sampleEnd;
    loopStart = other.loopStart;
    loopEnd = other.loopEnd;
    loopFade = other.loopFade;
    loopMode = other.loopMode;
    tune = other.tune;
    loopFadeSetting = other.loopFadeSetting;
    // Nothing is cleared first: the samples join those already held until there are two. Each
    // gains a reference, so either voice may be cleared before the other.
    for (int32_t i = 0; i < other.count; ++i)
        addSample(other.samples[i]);
}

namespace {

// Two base-36 digits of a running number, so cut names stay apart.
void putIndexDigits(char* at, int32_t index)
{
    // 1296 is 36 * 36, so the digits repeat from there on. Index 47 gives 1 and 11, written as
    // "1B".
    const int32_t i = index % 1296;
    const int32_t digits[2] = {(i - i % 36) / 36, i % 36};
    for (int k = 0; k < 2; ++k) {
        const int32_t d = digits[k];
        at[k] = char(d <= 9 ? 48 + d : 55 + d);
    }
}

std::string withoutLeftMark(std::string name)
{
    if (!name.empty() && name.back() == 'L') {
        name.pop_back();
        if (!name.empty() && name.back() == '-')
            name.pop_back();
    } else if (name.size() >= 3 && name.compare(name.size() - 3, 3, "(L)") == 0) {
        name.resize(name.size() - 3);
    }
    // "Piano (L)" leaves "Piano " after the cut, and this trims it to "Piano"; one character is
    // always kept.
    while (name.size() > 1 && name.back() == ' ')
        name.pop_back();
    return name;
}

} // namespace

int32_t UsfVoice::makeSampleName(int32_t channel, char* buffer, int32_t size) const
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    const int32_t channels = getChannelCount();
    // With no samples this turns away channel 0 and up, so only a negative channel reaches the
    // "dummy" name.
    if (channel >= channels)
        return 0;
    if (count == 0) {
        if (size < 6)
            return 0;
        std::strcpy(buffer, "dummy");
        return 5;
    }
    auto nameOf = [](const UsfSamp* s) { return std::string(s->getName() ? s->getName() : ""); };
    std::string name;
    bool suffix = false;
    if (channel < 0) {
        name = count == 2 ? withoutLeftMark(nameOf(samples[0])) : nameOf(samples[0]);
    } else if (channels == 1) {
        name = nameOf(samples[0]);
    } else if (count == 1) {
        name = nameOf(samples[0]);
        suffix = true;
    } else {
        name = nameOf(samples[channel == 1 ? 1 : 0]);
    }
    // The name becomes a file name inside the samples folder: no separator
    // and no "." or ".." part may lead it out of there.
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    if (!name.empty() && name.find_first_not_of('.') == std::string::npos)
        name.assign(name.size(), '_');
    // Room is kept for the terminator and a "-L" or "-R", so cutting a long name never costs the
    // channel mark. Below two characters the index digits would not fit.
    int32_t room = size - 1 - (suffix ? 2 : 0);
    if (room < 2)
        return 0;
    int32_t length = int32_t(name.size());
    if (length > room) {
        std::memcpy(buffer, name.data(), size_t(room));
        // The digits replace the last two characters kept. With size 12, a suffix and index 47,
        // room is 9: "GrandPiano" is cut to "GrandPian", becomes "GrandPi1B" and ends as
        // "GrandPi1B-L", 11 characters plus the terminator.
        putIndexDigits(buffer + room - 2, samples[0]->index);
        length = room;
    } else {
        std::memcpy(buffer, name.data(), name.size());
    }
    if (suffix) {
        buffer[length++] = '-';
        buffer[length++] = channel == 0 ? 'L' : 'R';
    }
    buffer[length] = 0;
    return length;
}
