#pragma once
// The sample information panel beside the browser: name, channels, sample
// size and rate, size in kilobytes, length, pitch, tune and the loop, filled
// from what the focused sample node reports. The skin shows the values.

#include "framework/gui/value/UValueContainer.h"

class CmObject;
struct SampleInfo;

class SampleInfoController : public UValueContainer
{
public:
    // Positions, which are also the values' tags.
    enum Tags : int32_t
    {
        kName,
        kState,
        kHasLoop,
        kChannels,
        kSampleSize,
        kSampleRate,
        kSize,
        kLength,
        kPitch,
        kTune,
        kLoopStart,
        kLoopEnd,
        kLoopTitle,
    };
    // What "state" shows.
    enum State : int32_t
    {
        kNoSelection,
        kNoSampleInfo,
        kSampleInfoShown,
    };

    // The owner (the import page) is not referenced.
    explicit SampleInfoController(CmObject* owner);

    // Null info or name: no selection; info without channels: a selection
    // that is not a sample.
    // `why`: for a file that cannot be read, what stands in its way, when known.
    void setSampleInfo(const SampleInfo* info, const char* name, const char* why = nullptr);
    CmObject* getOwner() const { return owner; }

private:
    CmObject* owner;
};
