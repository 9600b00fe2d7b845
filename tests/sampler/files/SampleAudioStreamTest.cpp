#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/IntFloatConverter.h"
#include "sampler/files/JobSchedulerImp.h"
#include "sampler/files/ResourceOverloadHandler.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/SampleAudioLoop.h"
#include "sampler/files/SampleAudioStream.h"
#include "sampler/files/StreamingFileHandles.h"
#include "sampler/files/StreamingScheduler.h"
#include "tests/sampler/files/StreamingTestSupport.h"
#include "tests/support/Descriptors.h"
#include "tests/support/TempHome.h"

using Manager = SampleAudioFileNewDs::Manager;
using SampleAudioStream::ISampleAudioStream;
using streamingtest::floatAt;

namespace {

bool pageCached(SampleAudioFileNewDs* file, int32_t page)
{
    CacheReadEpoch::Section section;
    synthcommon::Cache::ICache* cache = Manager::instance().getCache();
    PageKey key({file->getFileId(), page});
    return cache && cache->contains(&key);
}

bool waitCached(SampleAudioFileNewDs* file, int32_t first, int32_t last)
{
    return streamingtest::waitUntil([&] {
        for (int32_t page = first; page <= last; ++page)
            if (!pageCached(file, page))
                return false;
        return true;
    });
}

class Streaming : public ::testing::Test
{
protected:
    SampleAudioFileNewDs* open(const char* name, int64_t frames, int32_t channels = 2)
    {
        const std::string path = dir.path() + "/" + name;
        EXPECT_TRUE(streamingtest::writeWave(path, frames, channels));
        zone.end = static_cast<double>(frames - 1);
        file = Manager::instance().openFile(VstPath(path.c_str()), &zone);
        zone.file = file;
        return file;
    }
    void TearDown() override
    {
        if (stream)
            stream->release();
        if (file) {
            file->unpinAllPages();
            Manager::instance().releaseFile(file);
        }
    }
    ISampleAudioStream* makeStream()
    {
        stream = SampleAudioStream::createSampleAudioStream();
        EXPECT_TRUE(stream && stream->open(&zone));
        return stream;
    }

    testsupport::TempDir dir;
    streamingtest::TestZone zone;
    SampleAudioFileNewDs* file = nullptr;
    ISampleAudioStream* stream = nullptr;
};

} // namespace

// A file of one page is read as it opens, through the descriptor its header
// was read with: its zone's pin finds the page there. A longer file's pages
// wait for the pins.
TEST_F(Streaming, AShortFilesOnePageIsReadAsItOpens)
{
    const struct
    {
        const char* name;
        int64_t frames;
        bool readAtOnce;
    } cases[] = {{"short.wav", 3000, true}, {"empty.wav", 0, true}, {"two.wav", 4096, false}};
    for (const auto& each : cases) {
        ASSERT_NE(open(each.name, each.frames), nullptr) << each.name;
        EXPECT_EQ(file->getPageCount() == 1, each.readAtOnce) << each.name;
        EXPECT_EQ(pageCached(file, 0), each.readAtOnce) << each.name;
        if (each.frames > 0 && each.readAtOnce) {
            std::vector<float> frames(4096 * 2, -9.0f);
            ASSERT_GT(file->readPage(0, frames.data(), int32_t(frames.size()), 0), 0) << each.name;
            for (int64_t i = 0; i < each.frames * 2; ++i)
                ASSERT_EQ(frames[size_t(i)], floatAt(i / 2, int32_t(i % 2))) << each.name << " " << i;
        }
        file->updateLayout(false, true);
        EXPECT_TRUE(waitCached(file, 0, 0)) << each.name;
        file->unpinAllPages();
        Manager::instance().releaseFile(file);
    }
}

TEST_F(Streaming, LayoutAndPinnedHead)
{
    ASSERT_NE(open("layout.wav", 8192), nullptr);
    EXPECT_EQ(file->getFramesPerPage(), 4096);
    EXPECT_EQ(file->getPageCount(), 3); // one page more than whole pages
    Manager::instance().releaseFile(file);

    ASSERT_NE(open("head.wav", 44100 * 30), nullptr);
    file->updateLayout(false, true);
    // 0.7 s at the sample's own pitch: T = (int)(30870 / 4097 + 1) = 8 pages.
    for (int32_t page = 0; page < 12; ++page)
        EXPECT_EQ(file->isPagePinned(page), page < 8) << page;
    EXPECT_TRUE(waitCached(file, 0, 7));
    // Two octaves above the root: pitch bound 4, look-ahead 44 pages.
    zone.highKey = 84;
    file->updatePreload(true);
    EXPECT_EQ(file->getLookAheadPages(), 44);
    // Moving the start on unpins the pages before the new start page.
    zone.start = 4096 * 3;
    file->updateLayout(false, false);
    EXPECT_FALSE(file->isPagePinned(2));
    EXPECT_TRUE(file->isPagePinned(3));
    EXPECT_TRUE(file->isPagePinned(10));
}

TEST_F(Streaming, LongFileStreamsFrameForFrame)
{
    const int64_t frames = 44100 * 20;
    ASSERT_NE(open("long.wav", frames), nullptr);
    file->updateLayout(false, true);
    ASSERT_TRUE(waitCached(file, 0, 7));
    makeStream();
    constexpr int32_t kBlock = 64;
    std::vector<float> out(kBlock * 2);
    const int32_t F = file->getFramesPerPage();
    const int32_t last = static_cast<int32_t>(frames - 1) - 66 - kBlock;
    int32_t mismatches = 0;
    for (int32_t position = 0; position < last; position += kBlock) {
        // The voice's own look-ahead must have asked for the pages by now.
        ASSERT_TRUE(waitCached(file, position / F, (position + kBlock) / F)) << position;
        ASSERT_TRUE(stream->read(out.data(), position, kBlock)) << position;
        for (int32_t i = 0; i < kBlock; ++i)
            for (int32_t c = 0; c < 2; ++c)
                mismatches += out[i * 2 + c] != floatAt(position + i, c);
        ASSERT_EQ(mismatches, 0) << position;
    }
}

// A stream converts the frames of the page it holds straight into the
// voice's buffer: every frame of every layout, forward, backward and round
// a loop that spans a page edge, in blocks that end inside pages and cross
// their edges, is the file's own sample as the converter makes it.
TEST_F(Streaming, EveryLayoutReadsItsFramesAcrossPageEdges)
{
    struct Case
    {
        int32_t channels;
        bool reverse;
        bool loop;
    };
    const int64_t frames = 4096 * 3 + 500;
    constexpr int32_t kBlock = 61;
    int32_t made = 0;
    for (const Case c : {Case{1, false, false}, Case{2, false, false}, Case{3, false, false}, Case{1, true, false},
                         Case{2, true, false}, Case{3, true, false}, Case{2, false, true}, Case{3, false, true}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels" + (c.reverse ? ", reverse" : "") +
                     (c.loop ? ", looped" : ""));
        const std::string name = "layout" + std::to_string(made++) + ".wav";
        ASSERT_NE(open(name.c_str(), frames, c.channels), nullptr);
        zone.start = 100;
        zone.end = static_cast<double>(frames - 200);
        if (c.reverse) {
            SampleLoopRecord reverse{0, 0, 0, 0, 4};
            ASSERT_TRUE(file->setLoop(&reverse, 0));
        } else if (c.loop) {
            SampleLoopRecord sustain{5000, 9000, 0, 0, 1};
            ASSERT_TRUE(file->setLoop(&sustain, 0));
        }
        file->updateLayout(false, true);
        ASSERT_EQ(file->isReverse(), c.reverse);
        ASSERT_TRUE(waitCached(file, 0, file->getPageCount() - 1));
        makeStream();
        const int32_t start = file->getZoneStart();
        const int32_t end = file->getZoneEnd();
        // A loop plays three times round; the jump takes the loop's length off.
        const int32_t jump = c.loop ? file->getLoop(0)->getJumpPoint() : end;
        const int32_t length = c.loop ? file->getLoop(0)->getLength() : 0;
        const int32_t last = c.loop ? jump + 3 * length : end - start - 66;
        auto frameOf = [&](int32_t played) {
            if (c.reverse)
                return end + start - played - 1;
            while (c.loop && played >= jump)
                played -= length;
            return played;
        };
        std::vector<float> out(static_cast<size_t>(kBlock * c.channels));
        int32_t mismatches = 0;
        int32_t position = c.reverse ? 0 : start;
        for (; position + kBlock < last; position += kBlock) {
            ASSERT_TRUE(stream->read(out.data(), position, kBlock)) << position;
            for (int32_t i = 0; i < kBlock; ++i)
                for (int32_t ch = 0; ch < c.channels; ++ch)
                    mismatches += out[static_cast<size_t>(i * c.channels + ch)] != floatAt(frameOf(position + i), ch);
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(position, c.loop ? jump + 2 * length : 3 * 4096 - 200); // through every page
        if (c.loop)
            EXPECT_EQ(dynamic_cast<SampleAudioStream::SampleAudioStreamNewDs*>(stream)->getPassCount(), 3);
        stream->release();
        stream = nullptr;
        file->unpinAllPages();
        Manager::instance().releaseFile(file);
        file = nullptr;
    }
}

// A voice that interpolates 16-bit frames where they lie takes its window
// from the page, or from its seam where the window spans a page edge, and
// floats where the read is not a plain copy (loops, the end fade): window
// for window, the frames are those of a float reader (the converter's
// floats, the kept frames moved along) on every layout and kept count.
TEST_F(Streaming, APageFormatReadGivesTheWindowsOfAFloatRead)
{
    struct Case
    {
        int32_t channels;
        int32_t kept;
        bool loop;
    };
    const int64_t frames = 4096 * 3 + 500;
    constexpr int32_t kAdvance = 128;
    int32_t made = 0;
    for (const Case c : {Case{1, 1, false}, Case{2, 1, false}, Case{1, 2, false}, Case{2, 2, false}, Case{1, 3, false},
                         Case{2, 3, false}, Case{2, 2, true}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.kept) + " kept" +
                     (c.loop ? ", looped" : ""));
        const std::string name = "format" + std::to_string(made++) + ".wav";
        ASSERT_NE(open(name.c_str(), frames, c.channels), nullptr);
        // The refill at 8193 finds its kept frames across the page edge at 8192.
        zone.start = 513 - c.kept;
        zone.end = static_cast<double>(frames - 200);
        if (c.loop) {
            SampleLoopRecord sustain{5000, 9000, 0, 0, 1};
            ASSERT_TRUE(file->setLoop(&sustain, 0));
        }
        file->updateLayout(false, true);
        ASSERT_TRUE(waitCached(file, 0, file->getPageCount() - 1));
        ISampleAudioStream* floats = makeStream();
        ISampleAudioStream* pages = SampleAudioStream::createSampleAudioStream();
        ASSERT_TRUE(pages && pages->open(&zone));
        const int32_t k = c.channels;
        const size_t window = static_cast<size_t>((c.kept + kAdvance) * k);
        std::vector<float> a(window), b(window), viewed(window);
        std::vector<int16_t> seam(static_cast<size_t>((3 + kAdvance + 3) * 2));
        int32_t inPage = 0, inSeam = 0, asFloats = 0, mismatches = 0;
        auto compare = [&](const int16_t* view) {
            if (view) {
                const bool seamed = view == seam.data();
                inSeam += seamed;
                inPage += !seamed;
                for (size_t j = 0; j < window; ++j)
                    viewed[j] = float(view[j]) * kScale16;
            } else {
                ++asFloats;
                viewed = b;
            }
            for (size_t j = 0; j < window; ++j)
                mismatches += viewed[j] != a[j];
        };
        const int32_t start = file->getZoneStart();
        const int32_t end = file->getZoneEnd();
        floats->read(a.data(), start, c.kept + kAdvance);
        const int16_t* view = pages->readInPageFormat(b.data(), seam.data(), start, c.kept + kAdvance, 0, nullptr);
        compare(view);
        const int32_t last = c.loop ? 9000 + 3 * 4000 : end - 1;
        for (int32_t frame = start + c.kept + kAdvance; frame < last; frame += kAdvance) {
            const size_t keep = static_cast<size_t>(c.kept * k);
            const size_t shift = static_cast<size_t>(kAdvance * k);
            std::memmove(a.data(), a.data() + shift, sizeof(float) * keep);
            floats->read(a.data() + keep, frame, kAdvance);
            int16_t kept[6];
            const int16_t* keptFrames = nullptr;
            if (view) {
                std::memcpy(kept, view + shift, sizeof(int16_t) * keep);
                keptFrames = kept;
            } else {
                std::memmove(b.data(), b.data() + shift, sizeof(float) * keep);
            }
            view = pages->readInPageFormat(b.data() + keep, seam.data(), frame, kAdvance, c.kept, keptFrames);
            if (!view && keptFrames) {
                for (size_t j = 0; j < keep; ++j)
                    b[j] = float(kept[j]) * kScale16;
            }
            compare(view);
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(asFloats, 0); // the end fade or the loop
        if (c.loop) {
            EXPECT_EQ(inPage + inSeam, 0);
        } else {
            EXPECT_GT(inPage, 80);
            EXPECT_GE(inSeam, 1); // a window across each page edge
        }
        pages->release();
        stream->release();
        stream = nullptr;
        file->unpinAllPages();
        Manager::instance().releaseFile(file);
        file = nullptr;
    }
}

TEST_F(Streaming, EndFadeAndFailure)
{
    const int64_t frames = 20000;
    ASSERT_NE(open("fade.wav", frames), nullptr);
    zone.end = 10000;
    file->updateLayout(true, true);
    ASSERT_TRUE(waitCached(file, 0, 3));
    makeStream();
    const int32_t Z = 10000;
    std::vector<float> out(128 * 2, 9.0f);
    ASSERT_TRUE(stream->read(out.data(), Z - 130, 100));
    for (int32_t i = 0; i < 100; ++i) {
        const float gain = i < 66 ? 1.0f : (64 - (i - 66)) / 64.0f;
        ASSERT_EQ(out[i * 2], floatAt(Z - 130 + i, 0) * gain) << i;
    }
    ASSERT_TRUE(stream->read(out.data(), Z - 30, 100));
    for (int32_t i = 0; i < 100; ++i) {
        const float expected = i < 30 ? floatAt(Z - 30 + i, 1) * ((30 - i) / 64.0f) : 0.0f;
        ASSERT_EQ(out[i * 2 + 1], expected) << i;
    }
    std::fill(out.begin(), out.end(), 9.0f);
    EXPECT_FALSE(stream->read(out.data(), Z + 70, 100));
    EXPECT_TRUE(stream->hasFailed());
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[199], 0.0f);

    // 100 frames before the end, 128 asked: 36 plain, 64 faded, 28 silent.
    stream->open(&zone);
    ASSERT_TRUE(stream->read(out.data(), Z - 100, 128));
    EXPECT_EQ(out[35 * 2], floatAt(Z - 65, 0));
    EXPECT_EQ(out[36 * 2], floatAt(Z - 64, 0));
    EXPECT_EQ(out[99 * 2], floatAt(Z - 1, 0) / 64.0f);
    EXPECT_EQ(out[100 * 2], 0.0f);
}

TEST(LoopCrossfade, EffectiveLengthsAndFlags)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/loop.wav";
    ASSERT_TRUE(streamingtest::writeWave(path, 200000));
    struct Case
    {
        double start, end;
        int32_t crossfade, mode, index;
        int32_t length;
        bool active, reverse, once, matches;
    };
    const Case cases[] = {
        {1000, 2000, 200, 1, 0, 200, true, false, false, true},
        {50, 2000, 200, 1, 0, 100, true, false, false, false}, // may not begin before frame 0
        {60000, 150000, 60000, 1, 0, 49152, true, false, false, false},
        {1000, 1100, 500, 2, 0, 100, true, false, true, false}, // at most the loop length
        {0, 2000, 200, 1, 0, 0, true, false, false, false},     // starts at 0: no crossfade
        {1000, 2000, 200, 4, 0, 0, false, true, false, false},  // sustain mode 4: reverse
        {1000, 2000, 200, 4, 1, 0, false, false, false, false}, // not as release loop
        {2000, 1000, 0, 1, 0, 0, false, false, false, false},   // end not after start
    };
    for (const Case& c : cases) {
        SampleLoopRecord record{c.start, c.end, 0.25, c.crossfade, c.mode};
        auto* loop = new SampleAudioLoop;
        loop->setup(c.index, &record, VstPath(path.c_str()));
        EXPECT_EQ(loop->getCrossfadeLength(), c.length) << c.start << " " << c.crossfade;
        EXPECT_EQ(loop->isActive(), c.active) << c.start;
        EXPECT_EQ(loop->isReverse(), c.reverse) << c.mode;
        EXPECT_EQ(loop->isOnce(), c.once) << c.mode;
        // A record shortened by the clamps does not match its loop, so it is rebuilt.
        EXPECT_EQ(loop->matches(record), c.matches) << c.start;
        loop->release();
    }

    SampleLoopRecord record{1000, 2000, 0.0, 200, 1};
    auto* loop = new SampleAudioLoop;
    ASSERT_TRUE(loop->setup(0, &record, VstPath(path.c_str())));
    EXPECT_EQ(loop->getCrossfadeSourceStart(), 900);
    EXPECT_EQ(loop->getCrossfadeStart(), 1900);
    EXPECT_EQ(loop->getJumpPoint(), 2100);
    EXPECT_EQ(loop->getLength(), 1000);
    const float* x = loop->getCrossfadeBuffer();
    for (int32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(x[0 * 2 + c], floatAt(1900, c));
        EXPECT_NEAR(x[100 * 2 + c], 0.5 * floatAt(2000, c) + 0.5 * floatAt(1000, c), 1e-6);
        EXPECT_NEAR(x[199 * 2 + c], floatAt(2099, c) / 200.0 + floatAt(1099, c) * 199.0 / 200.0, 1e-6);
    }
    loop->release();
    VstPath missing((dir.path() + "/none.wav").c_str());
    loop = new SampleAudioLoop;
    EXPECT_FALSE(loop->setup(0, &record, missing)); // no file for the crossfade: inactive
    EXPECT_FALSE(loop->isActive());
    loop->release();
}

TEST_F(Streaming, LoopsPlayThroughTheCrossfadeAndRelease)
{
    ASSERT_NE(open("loops.wav", 40000), nullptr);
    zone.end = 30000;
    file->updateLayout(true, true);
    SampleLoopRecord sustain{1000, 2000, 0.5, 200, 1};
    ASSERT_TRUE(file->setLoop(&sustain, 0));
    ASSERT_TRUE(waitCached(file, 0, 7));
    makeStream();

    // Expected frames by hand: plain up to 1899, the crossfade 1900..2099,
    // then back to 1100 (the jump point less the loop length).
    auto expected = [&](int32_t played, int32_t channel) -> float {
        int32_t e = played;
        while (e >= 2100)
            e -= 1000;
        if (e < 1900)
            return floatAt(e, channel);
        const int32_t i = e - 1900;
        const double out = 1.0 - i * (1.0 / 200);
        const double in = i * (1.0 / 200);
        return static_cast<float>(floatAt(1900 + i, channel) * out + floatAt(900 + i, channel) * in);
    };
    std::vector<float> out(64 * 2);
    int32_t position = 0;
    for (; position < 5000; position += 64) {
        ASSERT_TRUE(stream->read(out.data(), position, 64)) << position;
        for (int32_t i = 0; i < 64; ++i)
            ASSERT_NEAR(out[i * 2 + 1], expected(position + i, 1), 1e-6) << position + i;
    }
    EXPECT_EQ(stream->getLoopTuning(), 0.5);
    // Released: the loop plays on to its end (frame 1999), then the sample
    // goes on past it, with no release loop.
    stream->releaseNote();
    std::vector<float> all;
    for (int32_t i = 0; i < 40; ++i, position += 64) {
        ASSERT_TRUE(stream->read(out.data(), position, 64));
        all.insert(all.end(), out.begin(), out.end());
    }
    // Every frame is distinct: find sample frame 1999 played plainly; what
    // follows is 2000, not a jump back.
    int32_t at1999 = -1;
    for (size_t i = 0; i + 101 < all.size() / 2; ++i) {
        if (all[i * 2] == floatAt(1999, 0)) {
            at1999 = static_cast<int32_t>(i);
            break;
        }
    }
    ASSERT_GE(at1999, 0);
    EXPECT_EQ(all[(at1999 + 1) * 2], floatAt(2000, 0));
    EXPECT_EQ(all[(at1999 + 101) * 2], floatAt(2100, 0));
}

TEST_F(Streaming, ReverseZonePlaysBackwards)
{
    ASSERT_NE(open("reverse.wav", 30000), nullptr);
    zone.start = 100;
    zone.end = 20000;
    zone.fixedPitch = true;
    SampleLoopRecord reverse{0, 0, 0, 0, 4};
    ASSERT_TRUE(file->setLoop(&reverse, 0));
    file->updateLayout(false, true);
    EXPECT_TRUE(file->isReverse());
    ASSERT_TRUE(waitCached(file, 0, file->getPageCount() - 1));
    makeStream();
    std::vector<float> out(64 * 2);
    for (int32_t position = 0; position < 1000; position += 64) {
        ASSERT_TRUE(stream->read(out.data(), position, 64)) << position;
        for (int32_t i = 0; i < 64; ++i)
            ASSERT_EQ(out[i * 2], floatAt(20000 + 100 - (position + i) - 1, 0)) << position + i;
    }
}

TEST_F(Streaming, MissingPageIsSilenceAndTheNotePlaysOnWhenItArrives)
{
    ASSERT_NE(open("miss.wav", 44100 * 5), nullptr);
    file->updateLayout(false, true);
    ASSERT_TRUE(waitCached(file, 0, 7));
    makeStream();
    Manager::instance().takeOverload();
    std::vector<float> out(8192 * 2);
    // A load job of the layout still queued or running could bring page 1
    // back before the read: none runs until the read is done.
    pauseJobExecution();
    {
        CacheReadEpoch::Section section;
        PageKey key({file->getFileId(), 1});
        EXPECT_TRUE(Manager::instance().getCache()->remove(&key));
    }
    // Pinned page 1 is gone: the frames from 4096 on are silence, and the
    // stream has not ended.
    std::fill(out.begin(), out.end(), 9.0f);
    EXPECT_FALSE(stream->read(out.data(), 0, 6000));
    EXPECT_FALSE(stream->hasFailed());
    EXPECT_EQ(out[4095 * 2], floatAt(4095, 0));
    EXPECT_EQ(out[4096 * 2], 0.0f);
    EXPECT_EQ(out[5999 * 2 + 1], 0.0f);
    EXPECT_EQ(Manager::instance().takeOverload(), 1);
    EXPECT_EQ(Manager::instance().takeOverload(), 0);
    // The miss asked for the page again: it comes back and the note goes on.
    resumeJobExecution();
    ASSERT_TRUE(waitCached(file, 1, 1));
    ASSERT_TRUE(stream->read(out.data(), 6000, 2000));
    for (int32_t i = 0; i < 2000; ++i)
        ASSERT_EQ(out[i * 2 + 1], floatAt(6000 + i, 1)) << i;

    // While a program loads, misses are not reported.
    Manager::InstanceLock* token = Manager::instance().acquireInstanceLock();
    EXPECT_FALSE(Manager::instance().signalPageMiss(1));
    Manager::instance().getQueueLoad(nullptr, nullptr, 0);
    EXPECT_FALSE(Manager::instance().signalPageMiss(1)); // less than 2 s
    Manager::instance().releaseInstanceLock(token);
    Manager::instance().setLoadStartForTest(0.0);
    // The load ends once fewer than 10 jobs wait: the jobs the lock held back
    // may take the streaming thread a while on a busy machine.
    EXPECT_TRUE(streamingtest::waitUntil([] { return Manager::instance().getQueueLoad(nullptr, nullptr, 0) < 10; }));
    EXPECT_TRUE(Manager::instance().signalPageMiss(1));
    Manager::instance().takeOverload();
}

namespace {

// A disk that is slow for one file from a page on: reads there wait until
// the test lets them go, or for a fixed delay.
struct SlowDisk
{
    static inline std::atomic<int32_t> fileId{-1};
    static inline std::atomic<int32_t> fromPage{0};
    static inline std::atomic<bool> held{false};
    static inline std::atomic<int32_t> delayMs{0};

    static void hook(int32_t id, int32_t page)
    {
        if (id != fileId.load() || page < fromPage.load())
            return;
        while (held.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (delayMs.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
    }
    SlowDisk(int32_t id, int32_t page, bool hold, int32_t delay)
    {
        fileId = id;
        fromPage = page;
        held = hold;
        delayMs = delay;
        SampleAudioFileNewDs::setPageReadHook(&SlowDisk::hook);
    }
    ~SlowDisk()
    {
        held = false;
        SampleAudioFileNewDs::setPageReadHook(nullptr);
        fileId = -1;
    }
};

} // namespace

TEST_F(Streaming, SlowDiskSilencesOnlyTheMissingFramesAndPlaysOn)
{
    ASSERT_NE(open("slow.wav", 44100 * 5), nullptr);
    SlowDisk disk(file->getFileId(), 12, true, 0);
    file->updateLayout(false, true);
    makeStream(); // asks for the pages ahead of the head: 1 to 22
    ASSERT_TRUE(waitCached(file, 0, 11));
    constexpr int32_t kBlock = 64;
    std::vector<float> out(kBlock * 2);
    const int32_t F = file->getFramesPerPage();
    int32_t position = 0;
    for (; position < 15 * F; position += kBlock) {
        const bool complete = stream->read(out.data(), position, kBlock);
        ASSERT_FALSE(stream->hasFailed()) << position;
        const bool late = position >= 12 * F;
        EXPECT_EQ(complete, !late) << position;
        for (int32_t i = 0; i < kBlock * 2; ++i)
            ASSERT_EQ(out[i], late ? 0.0f : floatAt(position + i / 2, i % 2)) << position + i / 2;
    }
    // The disk catches up: the note goes on from where it is now.
    disk.held = false;
    ASSERT_TRUE(waitCached(file, 15, 16));
    for (; position < 17 * F; position += kBlock) {
        ASSERT_TRUE(stream->read(out.data(), position, kBlock)) << position;
        for (int32_t i = 0; i < kBlock * 2; ++i)
            ASSERT_EQ(out[i], floatAt(position + i / 2, i % 2)) << position + i / 2;
    }
}

TEST_F(Streaming, OfflineReadWaitsForTheDisk)
{
    ASSERT_NE(open("offline.wav", 44100 * 5), nullptr);
    SlowDisk disk(file->getFileId(), 3, false, 20);
    zone.offline = true;
    file->updateLayout(false, true);
    makeStream();
    constexpr int32_t kBlock = 512;
    std::vector<float> out(kBlock * 2);
    for (int32_t position = 0; position < 44100 * 4; position += kBlock) {
        ASSERT_TRUE(stream->read(out.data(), position, kBlock)) << position;
        for (int32_t i = 0; i < kBlock * 2; ++i)
            ASSERT_EQ(out[i], floatAt(position + i / 2, i % 2)) << position + i / 2;
    }
    EXPECT_FALSE(stream->hasFailed());
}

// While an offline read waits for a page the disk holds back, the cache's
// reclamation (which a job may wait on before it inserts that page) gets
// through: the waiting read holds no read section.
TEST_F(Streaming, AnOfflineWaitForAPageLeavesTheReadSection)
{
    ASSERT_NE(open("waiting.wav", 44100 * 5), nullptr);
    SlowDisk disk(file->getFileId(), 2, true, 0);
    zone.offline = true;
    file->updateLayout(false, true);
    makeStream();
    ASSERT_TRUE(waitCached(file, 0, 1));
    const int32_t F = file->getFramesPerPage();
    constexpr int32_t kBlock = 512;
    std::vector<float> out(kBlock * 2);
    std::atomic<bool> read{false};
    std::thread audio([&] { read = stream->read(out.data(), 2 * F, kBlock); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(read.load()) << "the page came before the disk let it";
    EXPECT_TRUE(CacheReadEpoch::synchronize(1000)) << "a section stayed open through the wait";
    disk.held = false;
    audio.join();
    EXPECT_TRUE(read.load());
    for (int32_t i = 0; i < kBlock * 2; ++i)
        ASSERT_EQ(out[i], floatAt(2 * F + i / 2, i % 2)) << i;
}

namespace {
uint64_t noMemory()
{
    return 0;
}
uint64_t plentyOfMemory()
{
    return uint64_t{1} << 40;
}
} // namespace

TEST_F(Streaming, MemoryShortageIsReportedAndPasses)
{
    Manager& manager = Manager::instance();
    clearResourceOverloadBits(synthcommon::kOverloadMemory);
    setMemoryProbe(noMemory);
    ASSERT_NE(open("short.wav", 44100 * 3), nullptr);
    file->updateLayout(false, true);
    // The head is read as empty pages: present in the cache, but holding nothing.
    ASSERT_TRUE(waitCached(file, 0, 7));
    EXPECT_NE(getResourceOverloadBits() & synthcommon::kOverloadMemory, 0);
    makeStream();
    std::vector<float> out(64 * 2);
    EXPECT_FALSE(stream->read(out.data(), 0, 64));
    stream->release();
    stream = nullptr;
    file->unpinAllPages();
    manager.releaseFile(file);

    // Memory is back: the state clears and later loads read their pages.
    setMemoryProbe(plentyOfMemory);
    ASSERT_NE(open("after.wav", 44100 * 3), nullptr);
    file->updateLayout(false, true);
    ASSERT_TRUE(waitCached(file, 0, 7));
    EXPECT_EQ(getResourceOverloadBits() & synthcommon::kOverloadMemory, 0);
    makeStream();
    ASSERT_TRUE(stream->read(out.data(), 0, 64));
    EXPECT_EQ(out[2], floatAt(1, 0));
    setMemoryProbe(nullptr);

    // The reserve answers one failed allocation; it is made again once
    // memory is back, so the next shortage is recoverable too.
    EXPECT_TRUE(manager.handleOverload(synthcommon::kOverloadMemory) || !manager.holdsReserve());
    EXPECT_FALSE(manager.handleOverload(synthcommon::kOverloadMemory));
    setMemoryProbe(noMemory);
    EXPECT_FALSE(isMemoryAvailable(16384));
    raiseResourceOverload(nullptr, synthcommon::kOverloadMemory);
    setMemoryProbe(plentyOfMemory);
    EXPECT_TRUE(isMemoryAvailable(16384));
    EXPECT_TRUE(manager.holdsReserve());
    EXPECT_TRUE(manager.handleOverload(synthcommon::kOverloadMemory));
    setMemoryProbe(nullptr);
    manager.handleOverload(0);
}

// A folder's disk is looked up once; files of folders on other disks (a
// RAM disk beside the test folder) still get volumes of their own.
TEST_F(Streaming, FilesOfAFolderShareItsVolume)
{
    struct stat shm;
    if (stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode))
        GTEST_SKIP() << "no /dev/shm";
    struct stat here;
    ASSERT_EQ(stat(dir.path().c_str(), &here), 0);
    if (here.st_dev == shm.st_dev)
        GTEST_SKIP() << "the test folder is on /dev/shm";
    char pattern[] = "/dev/shm/volumes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string ram = pattern;
    struct Case
    {
        std::string path;
        bool onRam;
    };
    const Case cases[] = {{dir.path() + "/a.wav", false}, {ram + "/a.wav", true}, {dir.path() + "/b.wav", false},
                          {ram + "/b.wav", true},        {dir.path() + "/a.wav", false}};
    for (const Case& c : cases)
        ASSERT_TRUE(streamingtest::writeWave(c.path, 100));
    Manager& manager = Manager::instance();
    const int32_t disk = manager.getVolumeIndex(VstPath(cases[0].path.c_str()));
    const int32_t ramDisk = manager.getVolumeIndex(VstPath(cases[1].path.c_str()));
    EXPECT_NE(disk, ramDisk);
    for (const Case& c : cases)
        EXPECT_EQ(manager.getVolumeIndex(VstPath(c.path.c_str())), c.onRam ? ramDisk : disk) << c.path;
    for (const char* name : {"/a.wav", "/b.wav"})
        std::remove((ram + name).c_str());
    rmdir(ram.c_str());
}

TEST_F(Streaming, SamePathSharesAnIdUntilReleased)
{
    ASSERT_NE(open("shared.wav", 10000), nullptr);
    const std::string path = dir.path() + "/shared.wav";
    SampleAudioFileNewDs* second = Manager::instance().openFile(VstPath(path.c_str()), &zone);
    ASSERT_NE(second, nullptr);
    const int32_t id = file->getFileId();
    EXPECT_EQ(second->getFileId(), id);
    EXPECT_EQ(Manager::instance().getUseCount(id), 2);
    Manager::instance().releaseFile(second);
    Manager::instance().releaseFile(file);
    EXPECT_EQ(Manager::instance().getUseCount(id), 0);
    file = Manager::instance().openFile(VstPath(path.c_str()), &zone);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->getFileId(), id);
}

// Zones of one file take the header the first one read; a file rewritten
// while they hold it is read anew.
TEST_F(Streaming, ZonesOfOneFileShareItsHeaderWhileItIsUnchanged)
{
    ASSERT_NE(open("header.wav", 10000), nullptr);
    const std::string path = dir.path() + "/header.wav";
    struct Case
    {
        int64_t rewrittenFrames; // 0: the file stays as it is
        int32_t channels;
    };
    for (const Case c : {Case{0, 2}, Case{3000, 1}}) {
        if (c.rewrittenFrames)
            ASSERT_TRUE(streamingtest::writeWave(path, c.rewrittenFrames, c.channels));
        streamingtest::TestZone other;
        SampleAudioFileNewDs* second = Manager::instance().openFile(VstPath(path.c_str()), &other);
        ASSERT_NE(second, nullptr);
        other.file = second;
        EXPECT_EQ(second->getFileId(), file->getFileId());
        EXPECT_EQ(second->getFrames(), c.rewrittenFrames ? c.rewrittenFrames : 10000);
        EXPECT_EQ(second->getChannels(), c.channels);
        EXPECT_EQ(second->getDataOffset(), file->getDataOffset());
        EXPECT_EQ(second->getFormatValue(), AudioFile::kTypeWave);
        EXPECT_TRUE(second->isOpen());
        if (!c.rewrittenFrames) {
            // The pages a zone pins are read through the adopted header.
            second->updateLayout(false, true);
            ASSERT_TRUE(waitCached(second, 0, 0));
            float frames[4] = {};
            ASSERT_GT(second->readPage(0, frames, 4, 0), 0);
            EXPECT_EQ(frames[3], floatAt(1, 1));
        }
        second->unpinAllPages();
        Manager::instance().releaseFile(second);
    }
}

// Zones that name the same few files read them through one descriptor per
// file, opened when a page is read; past the kept limit the least recently
// read ones are closed and opened again on demand.
TEST_F(Streaming, ZonesShareOneDescriptorPerFileOpenedOnDemand)
{
    constexpr int32_t kFiles = 4;
    constexpr int32_t kZonesPerFile = 50;
    std::vector<std::string> paths;
    for (int32_t f = 0; f < kFiles; ++f) {
        paths.push_back(dir.path() + "/many" + std::to_string(f) + ".wav");
        ASSERT_TRUE(streamingtest::writeWave(paths.back(), 44100 * 2));
    }
    StreamingFileHandles& handles = StreamingFileHandles::instance();
    const int32_t before = testsupport::openDescriptorCountUnder(dir.path());
    const int32_t handlesBefore = handles.getOpenCount(); // files of the tests before, kept
    std::vector<std::unique_ptr<streamingtest::TestZone>> zones;
    std::vector<SampleAudioFileNewDs*> files;
    for (int32_t z = 0; z < kFiles * kZonesPerFile; ++z) {
        zones.push_back(std::make_unique<streamingtest::TestZone>());
        zones.back()->end = 44100 * 2 - 1;
        files.push_back(Manager::instance().openFile(VstPath(paths[size_t(z % kFiles)].c_str()), zones.back().get()));
        ASSERT_NE(files.back(), nullptr);
        zones.back()->file = files.back();
        files.back()->updateLayout(false, true);
    }
    for (SampleAudioFileNewDs* opened : files)
        ASSERT_TRUE(waitCached(opened, 0, 7));
    EXPECT_LE(testsupport::openDescriptorCountUnder(dir.path()) - before, kFiles);
    EXPECT_LE(handles.getOpenCount() - handlesBefore, kFiles);

    // One descriptor kept: every file still streams, reopened as it is read.
    // A read the streaming thread has under way keeps its descriptor until it
    // ends, so the count comes down once the reads in flight are done; on a
    // loaded machine the read-ahead of 200 zones can take seconds to drain.
    const auto settlesAtOne = [&handles] {
        streamingtest::waitUntil([&handles] { return handles.getOpenCount() <= 1; });
        return handles.getOpenCount();
    };
    handles.setKeptLimit(1);
    EXPECT_LE(settlesAtOne(), 1);
    for (int32_t f = 0; f < kFiles; ++f) {
        zone = *zones[size_t(f)];
        zone.file = files[size_t(f)];
        ISampleAudioStream* reader = SampleAudioStream::createSampleAudioStream();
        ASSERT_TRUE(reader->open(&zone));
        std::vector<float> out(512 * 2);
        for (int32_t position = 0; position < 44100; position += 512) {
            ASSERT_TRUE(waitCached(zone.file, position / 4096, (position + 512) / 4096));
            ASSERT_TRUE(reader->read(out.data(), position, 512)) << position;
            ASSERT_EQ(out[1], floatAt(position, 1)) << position;
        }
        reader->release();
        EXPECT_LE(settlesAtOne(), 1);
    }
    handles.setKeptLimit(StreamingFileHandles::kDefaultKept);
    zone = streamingtest::TestZone();
    for (SampleAudioFileNewDs*& opened : files) {
        opened->unpinAllPages();
        Manager::instance().releaseFile(opened);
    }
    // The last zone of a path gives its descriptor back.
    EXPECT_TRUE(streamingtest::waitUntil([&] { return handles.getOpenCount() == 0; }));
}

// A look-ahead that meets a queued unpin of its first page is merged into
// it and still reads all its pages (a voice would starve on the rest).
TEST_F(Streaming, ARequestMergedIntoAQueuedUnpinReadsAllItsPages)
{
    ASSERT_NE(open("merge.wav", 44100 * 5), nullptr);
    pauseJobExecution();
    ASSERT_TRUE(file->requestPage(SampleAudioFileNewDs::makePriority(1, 0), 30, SampleAudioFileNewDs::kModeUnpin));
    ASSERT_TRUE(file->requestPages(SampleAudioFileNewDs::makePriority(0, 5), 30, 40, SampleAudioFileNewDs::kModePrefetch));
    SampleAudioFileNewDs::StreamingScheduler* scheduler = Manager::instance().getScheduler();
    ASSERT_TRUE(streamingtest::waitUntil([&] { return scheduler->getRing().getQueued() == 0; }));
    EXPECT_TRUE(streamingtest::waitUntil([&] { return scheduler->getJobScheduler()->getQueuedJobCount() == 1; }));
    resumeJobExecution();
    EXPECT_TRUE(waitCached(file, 30, 39));
}

// A zone released while the pins of its head are still queued leaves no page
// pinned, on the central keys and off them (where a pin and an unpin of one
// page share a class): an unpin carried out first would find no page, and the
// pin would then hold it for as long as the process lives.
TEST_F(Streaming, AZoneReleasedBeforeItsPinsRunLeavesNoPagePinned)
{
    for (const int32_t key : {48, 100}) {
        SCOPED_TRACE(key);
        zone.lowKey = zone.highKey = zone.rootKey = key;
        ASSERT_NE(open(key == 48 ? "central.wav" : "high.wav", 44100 * 5), nullptr);
        synthcommon::Cache::ICache* cache = Manager::instance().getCache();
        SampleAudioFileNewDs::StreamingScheduler* scheduler = Manager::instance().getScheduler();
        ASSERT_TRUE(cache && scheduler);
        const uint32_t pinnedBefore = cache->getPinnedCount();
        pauseJobExecution();
        file->updateLayout(false, true);
        ASSERT_TRUE(file->isPagePinned(0));
        file->unpinAllPages();
        ASSERT_TRUE(streamingtest::waitUntil([&] { return scheduler->getRing().getQueued() == 0; }));
        resumeJobExecution();
        EXPECT_TRUE(waitCached(file, 0, 0));
        EXPECT_TRUE(streamingtest::waitUntil([&] { return scheduler->getJobScheduler()->getQueuedJobCount() == 0; }));
        EXPECT_TRUE(streamingtest::waitUntil([&] { return cache->getPinnedCount() == pinnedBefore; }))
            << cache->getPinnedCount() << " pinned, " << pinnedBefore << " before";
        Manager::instance().releaseFile(file);
    }
}

// A descriptor handed over by a load is the one its id's pages are read
// through (the path is gone, so nothing could be opened anew); a second one
// for the same id is closed at once.
TEST(StreamingFileHandlesTest, AnAdoptedDescriptorServesItsIdsReads)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/adopted.wav";
    ASSERT_TRUE(streamingtest::writeWave(path, 1000));
    const int first = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int second = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    struct stat file;
    ASSERT_EQ(0, ::fstat(first, &file));
    // Still open on the file (the number may be taken again once closed).
    const auto onTheFile = [&file](int descriptor) {
        struct stat now;
        return ::fstat(descriptor, &now) == 0 && now.st_ino == file.st_ino && now.st_dev == file.st_dev;
    };
    ASSERT_EQ(0, ::unlink(path.c_str()));
    constexpr int32_t kId = 0x7ADE0001;
    StreamingFileHandles& handles = StreamingFileHandles::instance();
    handles.adopt(kId, first);
    handles.adopt(kId, second);
    EXPECT_FALSE(onTheFile(second)) << "the second descriptor of the id is closed";
    char riff[4] = {};
    EXPECT_EQ(4, handles.read(kId, path, riff, 4, 0));
    EXPECT_EQ(0, std::memcmp(riff, "RIFF", 4));
    handles.forget(kId);
    EXPECT_FALSE(onTheFile(first)) << "a forgotten id's descriptor is closed";
}

// A page read still queued when its file was released opens the file for
// that read only: the descriptor is not kept for an id never streamed again.
TEST(StreamingFileHandlesTest, AReadAfterItsFileWasForgottenKeepsNoDescriptor)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/late.wav";
    ASSERT_TRUE(streamingtest::writeWave(path, 1000));
    constexpr int32_t kId = 0x7ADE0002;
    StreamingFileHandles& handles = StreamingFileHandles::instance();
    const int32_t before = handles.getOpenCount();
    char riff[4] = {};
    EXPECT_EQ(4, handles.read(kId, path, riff, 4, 0));
    EXPECT_EQ(handles.getOpenCount(), before + 1) << "a live id's descriptor is kept";
    handles.forget(kId);
    EXPECT_EQ(handles.getOpenCount(), before);
    EXPECT_EQ(4, handles.read(kId, path, riff, 4, 0));
    EXPECT_EQ(0, std::memcmp(riff, "RIFF", 4));
    EXPECT_EQ(handles.getOpenCount(), before) << "the late read left its descriptor open";
}
