#pragma once
// A voice's reader of its zone's streaming file: it turns the running play
// position into interleaved float frames converted straight from the page
// it holds in the page cache (looked up only when the play position
// crosses into the next page), asks for the pages ahead before the voice reaches
// them, plays the sustain and release loops with their crossfades, plays
// reverse zones backwards, fades the last 64 frames before the zone end, and
// reports a page that is not cached as an overload instead of waiting: the
// frames it lacks are silence, the page is asked for again and the note
// plays on when it arrives. It runs on the audio thread: no lock, no wait,
// no allocation after it is made (offline rendering alone waits for pages).

#include <atomic>
#include <cstdint>

#include "sampler/files/SampleAudioFileNewDs.h"

// What a stream reads from: the zone (the engine implements it).
class ISampleAudioStreamSource
{
public:
    virtual SampleAudioFileNewDs* getAudioFile() = 0;
    // Floats per output frame.
    virtual int32_t getChannelCount() = 0;
    // True while the host renders offline: a page that is late is waited
    // for instead of played as silence.
    virtual bool waitsForData() { return false; }

protected:
    ~ISampleAudioStreamSource() = default;
};

namespace SampleAudioStream {

class ISampleAudioStream : public FUnknown
{
public:
    static constexpr FUID iid{0x6B1D0A71, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D51};

    virtual bool open(ISampleAudioStreamSource* source) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // Fills frames x channels floats from the play position.
    virtual bool read(float* output, int32_t position, int32_t frames) = 0;
    // As read, for a reader that takes 16-bit frames as the page holds them:
    // when the frames are a plain copy of the file's 16-bit frames (no loop,
    // fade, reverse play, gap or failure) and the `before` frames ahead of
    // them are those the previous read ended with, returns frames
    // position - before .. position + frames - 1, interleaved, in the page
    // itself or, across a page edge, in `seam` (room for before + frames
    // frames) with `kept` (the reader's copy of those before frames, null
    // without one) in front. Otherwise the frames are floats in `output` as
    // read gives them and null is returned.
    virtual const int16_t* readInPageFormat(float* output, int16_t* seam, int32_t position, int32_t frames,
                                            int32_t before, const int16_t* kept)
    {
        read(output, position, frames);
        return nullptr;
    }
    virtual void releaseNote() = 0;
    virtual bool hasFailed() = 0;
    virtual double getLoopTuning() = 0;
    virtual bool isBound() = 0;
    virtual int32_t getReserved() = 0;
    virtual ~ISampleAudioStream() = default;
};

class SampleAudioStreamBase : public ISampleAudioStream
{
public:
    // Only the stream interface's own id answers.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t release() override;

protected:
    std::atomic<uint32_t> refCount{1};
};

class SampleAudioStreamNewDs : public SampleAudioStreamBase
{
public:
    static constexpr int32_t kFadeFrames = 64;
    // Flags.
    static constexpr uint32_t kLooping = 0x1;
    static constexpr uint32_t kInCrossfade = 0x2;
    static constexpr uint32_t kReleased = 0x4;
    static constexpr uint32_t kFailed = 0x8;

    SampleAudioStreamNewDs();
    ~SampleAudioStreamNewDs() override;

    bool open(ISampleAudioStreamSource* source) override;
    void close() override;
    bool isOpen() override { return source != nullptr; }
    bool read(float* output, int32_t position, int32_t frames) override;
    const int16_t* readInPageFormat(float* output, int16_t* seam, int32_t position, int32_t frames, int32_t before,
                                    const int16_t* kept) override;
    void releaseNote() override { flags |= kReleased; }
    bool hasFailed() override { return (flags & kFailed) != 0; }
    double getLoopTuning() override { return loopTuning; }
    bool isBound() override { return source != nullptr; }
    int32_t getReserved() override { return 0; }

    // Frames from a sample position (forward: q, q + 1, ...; reverse file:
    // q, q - 1, ...); the frames copied.
    virtual int32_t readFrames(float* output, int32_t position, int32_t frames);

    uint32_t getFlags() const { return flags; }
    int32_t getLoopOffset() const { return loopOffset; }
    int32_t getPassCount() const { return passCount; }
    int32_t getActiveLoop() const { return activeLoop; }
    int32_t getNextRequestPage() const { return nextRequestPage; }
    // The page the stream holds in the cache, -1 for none.
    int32_t getHeldPage() const { return held.page; }

private:
    // The page being played, held in the cache across reads.
    struct HeldPage
    {
        CacheRS* cache = nullptr; // the cache the pin is on
        CacheRS::ReaderPin pin;
        const uint8_t* bytes = nullptr;
        int32_t page = -1;
        int32_t frames = 0; // frames the page holds
    };

    // Where the requests of all voices stand in the queue: every voice's
    // look-ahead starts at one position (nearest page first, so a page's
    // place follows how soon a voice plays it, not where it lies in its
    // file), and a page a voice already lacks comes before all of them.
    static constexpr uint32_t kMissPosition = 0xFFFFFFFFu;
    static constexpr uint32_t kLookAheadPosition = 0xFFFFFFFEu;
    // Reads of a page that stays missing before it is asked for again.
    static constexpr int32_t kMissRetryReads = 32;
    // The longest an offline read waits for one page.
    static constexpr int32_t kOfflineWaitMs = 10000;

    bool holds(int32_t frame) const
    {
        const int32_t offset = frame - held.page * framesPerPage;
        return held.page >= 0 && offset >= 0 && offset < held.frames && offset < framesPerPage;
    }
    // Holds the page of the frame; false when it is not cached.
    bool holdPage(int32_t page);
    void letGoPage();
    void requestAhead(int32_t page);
    // Asks, most urgently, for the pages from the missing one on.
    void requestMissing(int32_t page);
    // Offline only: waits (bounded) until the stream holds the frame.
    bool awaitPage(int32_t position);
    // A frame whose page is not held: asked for, waited for when offline,
    // else reported; true when the frame arrived.
    bool missFrame(int32_t position);
    static void fadeOut(float* output, int32_t channels, int32_t frames, int32_t steps);
    // A plain read at a sample position; the rest of the block is silenced
    // when frames are missing.
    bool plainRead(float* output, int32_t position, int32_t frames);
    // What a read starts with: a page of a replaced cache, or of another page
    // size, is let go.
    void checkHeldPage();
    // A stretch of 16-bit frames of the held page for a read in the page's
    // format; and the first stretch copied out before its page is let go.
    void takeRaw(const uint8_t* at, int32_t frames);
    void keepRawFirst();
    bool fail(float* output, int32_t frames);
    void dropFile();

    ISampleAudioStreamSource* source = nullptr;
    SampleAudioFileNewDs* file = nullptr;
    HeldPage held;
    int32_t channels = 1;
    int32_t framesPerPage = 1;
    double loopTuning = 0.0;
    int32_t loopOffset = 0;
    int32_t passCount = 0;
    int32_t activeLoop = 0;
    int32_t readEnd = 0;
    uint32_t flags = 0;
    int32_t nextRequestPage = 0;
    bool missed = false; // the last readFrames stopped at a page that was not cached
    int32_t missPage = -1; // the page last asked for by a miss
    int32_t missRetry = 0;
    bool missPosted = false;
    int32_t currentPage = -1; // the page last played from
    bool waitGaveUp = false;  // an offline wait for a page timed out
    // The read section (CacheReadEpoch) a read holds; a wait for the disk
    // leaves it while it sleeps.
    uint32_t sectionTicket = 0;
    struct ReadSection;
    // The file position after the last read when it was a plain forward
    // read that got all its frames, else -1.
    int32_t plainStart = 0;
    int32_t plainEnd = -1;
    int32_t lastGot = 0; // frames the last plain read got
    // While a read takes 16-bit frames as they are: where they go, and the
    // frames of its first page stretch, still in that page.
    int16_t* rawOutput = nullptr;
    const uint8_t* rawFirst = nullptr;
    int32_t rawFirstFrames = 0;
    int32_t rawCopied = 0;
};

// A new stream; null when it cannot be made.
ISampleAudioStream* createSampleAudioStream();

} // namespace SampleAudioStream
