/*
 * Translates a SampleInfo into the values of the panel. The constructor creates the values in the
 * order of the tags, and setSampleInfo then fills them for one of three states: no selection, an
 * unreadable file or a shown sample. The state is written last, together with enabling or
 * disabling the detail values, and every branch writes all values so that nothing stale remains.
 */
#include "sampler/browser/SampleInfoController.h"

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UValue.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/files/PitchTable.h"

#include <algorithm>
#include <cstdio>

SampleInfoController::SampleInfoController(CmObject* o) : owner(o)
{
    constexpr int32_t kMaxInt = 0x7fffffff;
    // The order of these calls has to match the Tags enum, since a tag is also a position. A new
    // value needs its place in both.
    addStringValue(nullptr, kName, "name");
    // The range 0 to 2 covers the State enum and must grow with it.
    addIntValue(nullptr, kState, "state", 0, 2);
    addValue(nullptr, kHasLoop, "hasLoop");
    addStringValue(nullptr, kChannels, "channels");
    addIntValue(nullptr, kSampleSize, "sampleSize", 0, kMaxInt);
    addIntValue(nullptr, kSampleRate, "sampleRate", 0, kMaxInt);
    addIntValue(nullptr, kSize, "size", 0, kMaxInt);
    if (auto* length = cmCast<UFloatValue>(addFloatRangeValue(nullptr, kLength, "length", 0.0f, 3.4028235e38f)))
        length->setPrecision(2);
    addStringValue(nullptr, kPitch, "pitch");
    addStringValue(nullptr, kTune, "tune");
    addIntValue(nullptr, kLoopStart, "loopStart", 0, kMaxInt);
    addIntValue(nullptr, kLoopEnd, "loopEnd", 0, kMaxInt);
    addStringValue(nullptr, kLoopTitle, "loopTitle");
}

void SampleInfoController::setSampleInfo(const SampleInfo* info, const char* name, const char* why)
{
    int32_t state = kNoSelection;
    // Nothing of the last sample may stay under another name, or under none.
    const auto clear = [this](const char* pitch) {
        // The pitch text is a parameter because the unreadable state uses that value for its
        // message.
        setStringValueOf(kChannels, "");
        for (const int32_t tag : {kSampleSize, kSampleRate, kSize, kLoopStart, kLoopEnd, kHasLoop})
            setIntValueOf(tag, 0);
        setFloatValueOf(kLength, 0.0f);
        setStringValueOf(kPitch, pitch);
        setStringValueOf(kTune, "");
        setStringValueOf(kLoopTitle, "");
    };
    if (!info || !name) {
        setStringValueOf(kName, "No Selection");
        clear("");
    } else if (info->channels == 0) {
        state = kNoSampleInfo;
        setStringValueOf(kName, name);
        clear(translateText("The file cannot be read."));
        // With no sample to describe, the tune value carries the reason, or stays empty if none is
        // known.
        setStringValueOf(kTune, why ? why : "");
    } else {
        state = kSampleInfoShown;
        setStringValueOf(kName, name);
        char text[64];
        // The selector wins over the channel count: a two-channel sample with selector 1 reads
        // "Left Ch.", not "Stereo".
        if (info->channelSelector == 1)
            std::snprintf(text, sizeof text, "Left Ch.");
        else if (info->channelSelector == 2)
            std::snprintf(text, sizeof text, "Right Ch.");
        else if (info->channels == 2)
            std::snprintf(text, sizeof text, "Stereo");
        else if (info->channels == 1)
            std::snprintf(text, sizeof text, "Mono");
        else
            std::snprintf(text, sizeof text, "%d Channels", int(info->channels));
        setStringValueOf(kChannels, text);
        setIntValueOf(kSampleSize, info->bitsPerSample);
        setIntValueOf(kSampleRate, int32_t(info->sampleRate));
        // 64-bit: hours of 32-bit stereo pass 2^32 bits. A sample whose end
        // lies before its start has no frames.
        const int64_t frames = std::max<int64_t>(0, int64_t(info->sampleEnd) - info->sampleStart + 1);
        // Shifting by 13 divides by 8 bits and by 1024 bytes. Frames 0 to 44099 are 44100 frames;
        // at 16 bits and 2 channels that is 1,411,200 bits, shown as 172. The end frame counts as
        // part of the sample, hence the + 1 above.
        const int64_t kilobytes = (frames * info->bitsPerSample * info->channels) >> 13;
        setIntValueOf(kSize, int32_t(std::min<int64_t>(kilobytes, 0x7fffffff)));
        // A rate of 0 gives a length of 0 instead of a division by zero.
        setFloatValueOf(kLength, info->sampleRate != 0.0f ? float(double(frames) / info->sampleRate) : 0.0f);
        char note[16] = {};
        getNoteName(info->rootKey, note);
        if (info->hasRootKey)
            std::snprintf(text, sizeof text, "Pitch: %s (%d)", note, int(info->rootKey));
        else
            std::snprintf(text, sizeof text, "%s", translateText("Pitch: the key dropped on"));
        setStringValueOf(kPitch, text);
        // The fine tune is signed (-5 is -0.05), and the text never follows the host's locale.
        FString number, tune("Tune: ");
        formatFloatText(number, double(info->fineTune) / 100.0, 2);
        setStringValueOf(kTune, tune.appendString(number).text());
        const bool loops = info->loopOn == 1;
        setIntValueOf(kHasLoop, loops ? 1 : 0);
        // Loop points are shown relative to the sample start, the end as one past the last frame.
        // With the sample starting at 100, a loop from 1000 to 4999 shows as 900 and 4900, whose
        // difference is its 4000 frames.
        setIntValueOf(kLoopStart, loops ? info->loopStart - info->sampleStart : 0);
        setIntValueOf(kLoopEnd, loops ? info->loopEnd - info->sampleStart + 1 : 0);
        setStringValueOf(kLoopTitle, loops ? "----Loop Info----" : "----No Loop----");
    }
    setIntValueOf(kState, state);
    // Relies on the enum order: the name and state come before kHasLoop and so are never disabled
    // here.
    for (int32_t tag = kHasLoop; tag <= kLoopTitle; ++tag)
        setValueEnabled(tag, state == kSampleInfoShown);
}
