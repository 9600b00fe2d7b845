/*
 * Builds the info text for a zone, marks the keys that its controller conditions cover, and adds
 * up the size of sample data. The text is built in a string first; the version for a fixed buffer
 * calls that one and appends what fits. Text and key marks are added to what the caller passes in,
 * so the caller has to start with an empty text and a cleared key table. The size of one zone
 * serves both the text and the total for a program, which counts a shared audio file once.
 */
#include "sampler/plugin/ZoneInfo.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/Text.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/PitchTable.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// UTF-8 continuation bytes have 10 as their top bits: in the pair C3 A9, A9 is one and C3 is not.
bool isContinuation(char c)
{
    return (uint8_t(c) & 0xC0) == 0x80;
}

std::string noteName(int32_t key)
{
    char buffer[16];
    getNoteName(key, buffer);
    return buffer;
}

// The first condition on the controller, when a play-if range entry uses it.
void markKeys(const VstSampleParameters& zone, uint8_t keys[128], uint8_t controller)
{
    int32_t i = 0;
    while (i < 3 && zone.triggerController[i] != controller)
        ++i;
    if (i == 3)
        return;
    // Entries 5, 6 and 7 stand for the three controller conditions, so a controller found at index
    // 1 needs an entry of 6. Without such an entry the range has no effect and no key is marked.
    int32_t j = 0;
    while (j < 4 && zone.triggerCondition[j] != i + 5)
        ++j;
    if (j == 4)
        return;
    const int32_t lo = normalizedToInt(zone.triggerLow[i], 0, 127);
    const int32_t hi = normalizedToInt(zone.triggerHigh[i], 0, 127);
    // Keys are set and never cleared, so calls for several zones add up. A low end above the high
    // end marks nothing.
    for (int32_t k = lo < 0 ? 0 : lo; k <= hi && k < 128; ++k)
        keys[k] = 1;
}

} // namespace


// Each line after the first brings its own line break in front, so the text ends without one.
void getZoneInfoText(VstSample& zone, std::string& text, bool withRootKey, bool withFileInfo)
{
    if (zone.keyLow == zone.keyHigh)
        text += platform::formatText("-TKey %s  (%d)", noteName(zone.keyLow).c_str(), int(zone.keyLow));
    else
        text += platform::formatText("-TLow Key %s  (%d) - High Key %s  (%d)", noteName(zone.keyLow).c_str(),
                                     int(zone.keyLow), noteName(zone.keyHigh).c_str(), int(zone.keyHigh));
    if (zone.velocityLow == zone.velocityHigh)
        text += platform::formatText("\n-TVelocity %d", int(zone.velocityLow));
    else
        text += platform::formatText("\n-TLow Velocity %d - High Velocity %d", int(zone.velocityLow),
                                     int(zone.velocityHigh));
    if (withRootKey)
        text += platform::formatText("\n-TRoot Key %s  (%d)", noteName(zone.rootKey).c_str(), int(zone.rootKey));
    if (!withFileInfo)
        return;
    if (AudioFile* file = zone.getAudioFile()) {
        const int32_t format = file->getFormatValue();
        const char* kind = format == 0 || format == 1 ? "Aiff File" : format == 2 ? "Wave File" : format == 3 ? "Rex File" : "File";
        const int64_t frames = file->getFrameCount();
        char size[64];
        formatByteSize(size, getZoneSampleBytes(zone));
        const double rate = file->getSampleRate();
        // A rate of zero shows 0.00 seconds instead of dividing by it.
        text += platform::formatText("\n-T%s - %.2f sec - %s", kind, rate > 0.0 ? double(frames) / rate : 0.0, size);
        const int32_t channels = file->getChannelCount();
        const std::string channelWord = channels == 1   ? std::string("Mono")
                                        : channels == 2 ? std::string("Stereo")
                                                        : platform::formatText("%d Channels", int(channels));
        const int32_t bits = file->getBitsPerSample();
        text += platform::formatText("\n-T%s - %d Hz - %d bits", channelWord.c_str(), int(rate), int(bits));
        if (bits == 32)
            text += file->getFormatValue3() == 2 ? " Float" : " Int";
    }
    if (const VstPath* path = zone.getPath()) {
        char pathText[VstPath::kTextSize * 2] = {};
        getVstFileSystem()->getPathText(pathText, *path);
        const std::size_t length = std::strlen(pathText);
        if (length <= 128) {
            text += "\n-T";
            text += pathText;
        } else {
            // Never cut inside a character.
            std::size_t head = 64;
            // pathText[head] is the first byte left out. While it continues a character, the cut
            // moves back to where that character starts.
            while (head > 0 && isContinuation(pathText[head]))
                --head;
            // A path of 200 bytes keeps bytes 0 to 63 and 136 to 199. The tail moves forward over
            // continuation bytes, so the result never exceeds 64 + 3 + 64 bytes.
            std::size_t tail = length - 64;
            while (tail < length && isContinuation(pathText[tail]))
                ++tail;
            text += "\n-T";
            text.append(pathText, head);
            text += "...";
            text.append(pathText + tail);
        }
    }
}

// Appends to the text already in the buffer; capacity is the size of the whole buffer, terminator
// included. Text that doesn't fit is cut and the result is still true; only a null buffer gives
// false.
bool getZoneInfoText(VstSample& zone, char* text, std::size_t capacity, bool withRootKey, bool withFileInfo)
{
    if (!text)
        return false;
    if (capacity == 0)
        return true;
    std::string lines;
    getZoneInfoText(zone, lines, withRootKey, withFileInfo);
    // The search for the end stays inside the buffer. With a capacity of 100 and 30 bytes in use,
    // 69 remain for new text.
    const std::size_t used = strnlen(text, capacity - 1);
    std::size_t room = capacity - 1 - used;
    std::size_t n = lines.size() < room ? lines.size() : room;
    // Steps back only when something is cut off, which also keeps lines[n] in range.
    while (n > 0 && n < lines.size() && isContinuation(lines[n]))
        --n;
    std::memcpy(text + used, lines.data(), n);
    text[used + n] = 0;
    return true;
}

void markKeySwitchKeys(const VstSampleParameters& zone, uint8_t keys[128])
{
    markKeys(zone, keys, 122);
}

void markKeyboardRangeKeys(const VstSampleParameters& zone, uint8_t keys[128])
{
    markKeys(zone, keys, 121);
}

uint64_t getZoneSampleBytes(VstSample& zone)
{
    AudioFile* file = zone.getAudioFile();
    if (!file)
        return 0;
    const int64_t frames = file->getFrameCount();
    // Negative values become zero before the conversion, as they would turn into huge unsigned
    // numbers.
    return uint64_t(std::max<int32_t>(file->getFrameSize(), 0)) * uint64_t(frames > 0 ? frames : 0);
}

namespace {

constexpr int32_t kMaxProgramDepth = 64;

void addProgramSampleBytes(const VstSamplerPatch* patch, std::unordered_set<const void*>& files, uint64_t& bytes,
                           int32_t depth)
{
    if (!patch || depth > kMaxProgramDepth)
        return;
    // insert reports whether the file is new, so zones that share an audio file add its bytes once
    // across the whole tree.
    for (int32_t z = 0; z < patch->getSampleCount(); ++z)
        if (VstSample* zone = patch->getSample(z))
            if (AudioFile* file = zone->getAudioFile(); file && files.insert(file).second)
                bytes += getZoneSampleBytes(*zone);
    for (int32_t c = 0; c < patch->getChildCount(); ++c)
        addProgramSampleBytes(patch->getChild(c), files, bytes, depth + 1);
}

} // namespace

// The set of files lives for one call, and a null program gives 0. Folders nested deeper than
// kMaxProgramDepth aren't counted.
uint64_t getProgramSampleBytes(const VstSamplerPatch* program)
{
    std::unordered_set<const void*> files;
    uint64_t bytes = 0;
    addProgramSampleBytes(program, files, bytes, 0);
    return bytes;
}
