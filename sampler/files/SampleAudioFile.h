#pragma once
// The audio file as zones and the disk-streaming machinery see it: pages of
// sample data served through the data-provider interface, a pinned head, and
// the zone's two loops. The streaming audio file is its only concrete kind.

#include <cstdint>

#include "sampler/files/AudioFile.h"

namespace synthcommon {
class IKey;
class IData;
class IJob;
namespace Cache {
class ICache;
}

namespace audiofilesupport {

// Page data of one audio file for the page cache and the job scheduler.
// Priorities are the pair (class word, position word) packed with the class
// word in the high 32 bits, so a larger value ranks higher.
class IAudioFileDataProvider
{
public:
    virtual IKey* makePageKey(int32_t page) = 0;
    virtual IData* newSourceData() = 0;
    virtual IData* newDestData(float* buffer, int32_t sizeInFloats, int32_t pageOffset) = 0;
    virtual int32_t getPageSize() = 0;
    virtual int32_t getPageCount() = 0;
    virtual int32_t getFramesPerPage() = 0;
    virtual IJob* newJob(int32_t firstPage, int32_t mode, int32_t pageCount) = 0;
    virtual bool requestPage(uint64_t priority, int32_t page, int32_t mode) = 0;
    virtual int32_t readPage(int32_t page, float* buffer, int32_t sizeInFloats, int32_t pageOffset) = 0;
    virtual int32_t readPageInto(int32_t page, IData* destination) = 0;
    virtual void updatePreload(bool onlyIfLookAheadChanged) = 0;
    virtual ~IAudioFileDataProvider() = default;
};

} // namespace audiofilesupport
} // namespace synthcommon

// A zone's loop as the zone keeps it (one of its four loop records).
struct SampleLoopRecord
{
    double start = 0.0; // frame
    double end = 0.0;   // frame
    double tuning = 0.0;
    int32_t crossfadeLength = 0; // frames
    int32_t mode = 0;            // 1 until release, 2 once, 4 reverse (sustain loop)
};

class SampleAudioFile : public AudioFile, public synthcommon::audiofilesupport::IAudioFileDataProvider
{
public:
    SampleAudioFile(const VstPath& path, int32_t mode) : AudioFile(path, mode) {}
    SampleAudioFile(const VstPath& path, int32_t mode, const AudioFile& sameFile) : AudioFile(path, mode, sameFile) {}

    virtual synthcommon::Cache::ICache* getCache() = 0;
    virtual void updateLayout(bool wholeRange, bool force) = 0;
    // Index 0 the sustain loop, 1 the release loop; null clears it.
    virtual bool setLoop(const SampleLoopRecord* record, int32_t index) = 0;
    virtual void reservedOperation1() = 0;
    virtual void reservedOperation2() = 0;
    virtual void openStreaming() {}
    virtual void closeStreaming() {}
};
