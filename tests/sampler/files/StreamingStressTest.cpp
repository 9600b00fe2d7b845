// Concurrency of disk streaming: readers on "audio" threads against writers,
// executers started and stopped under load, caches and loops replaced while
// streams read. Meant for the ThreadSanitizer build as well; every wait is
// bounded, so a hang fails instead of blocking the run.

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <random>

#include "sampler/files/CacheRS.h"
#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/IKeyImpl.h"
#include "sampler/files/JobSchedulerImp.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/SampleAudioStream.h"
#include "sampler/files/StreamingScheduler.h"
#include "tests/sampler/files/StreamingTestSupport.h"
#include "tests/support/TempHome.h"

using synthcommon::IData;
using synthcommon::IJob;
using synthcommon::IKey;
using synthcommon::Scheduler::JobSchedulerImp;

namespace {

// Runs the body on its own thread; one that does not finish in time ends the
// process with a message rather than hanging the test run.
void bounded(const char* what, int32_t seconds, const std::function<void()>& body)
{
    // The future of std::async waits in its destructor for the thread to end, so leaving this
    // function by a return or an exception would hang on a stuck body. That is why the timeout
    // ends the process with _Exit, which runs no destructors and no exit handlers.
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not finish within %d s\n", what, seconds);
        std::fflush(stderr);
        std::_Exit(3);
    }
    done.get();
}

// A page's data: its own page number, so a reader that got another entry's
// data (an entry reused under it) sees the difference.
class PageValue final : public FUnknownImplementation<IData>
{
public:
    explicit PageValue(int32_t v) : value(v) {}
    IData* retain() override
    {
        addRef();
        return this;
    }
    bool fill(IData* source) override
    {
        // The source is taken for a PageValue unchecked, so a cache in these tests must hold no
        // other kind of data.
        value = static_cast<PageValue*>(source)->value;
        return true;
    }
    int32_t value;
};

class SleepyJob final : public FUnknownImplementation<IJob>
{
public:
    // The counter is held by reference and written when the job runs, so it must outlive the job,
    // even one that finishes after the scheduler was released.
    SleepyJob(std::atomic<int32_t>& ran, int32_t key, int32_t sleepMs) : ran(ran), key(key), sleepMs(sleepMs) {}
    void execute(uint32_t) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        ran.fetch_add(1);
    }
    void merge(IJob*) override {}
    IJob* retain() override
    {
        addRef();
        return this;
    }
    IKey* getKey() override { return JobKey::make({99, key, 0}); }

private:
    std::atomic<int32_t>& ran;
    int32_t key;
    int32_t sleepMs;
};

} // namespace

TEST(StreamingStress, CacheReadersNeverSeeAReusedEntry)
{
    bounded("cache stress", 120, [] {
        auto* cache = new CacheRS(8, 4);
        std::atomic<bool> stop{false};
        std::atomic<int64_t> hits{0};
        std::atomic<int64_t> wrong{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; ++r) {
            readers.emplace_back([&, r] {
                std::minstd_rand random(r + 1);
                while (!stop.load()) {
                    const int32_t page = static_cast<int32_t>(random() % 48);
                    PageKey key({1, page}); // on the stack, as the audio thread does
                    // Starts at -1, which is no page (they run from 0 to 47), so a read that
                    // reports a hit without filling the value counts as wrong.
                    PageValue out(-1);
                    if (cache->read(&key, &out)) {
                        hits.fetch_add(1);
                        if (out.value != page)
                            wrong.fetch_add(1);
                    }
                }
            });
        }
        // A voice holds its page over many blocks, outside any read section.
        readers.emplace_back([&] {
            std::minstd_rand random(9);
            while (!stop.load()) {
                const int32_t page = static_cast<int32_t>(random() % 48);
                PageKey key({1, page});
                CacheRS::ReaderPin pin;
                if (!cache->pinReader(&key, pin))
                    continue;
                hits.fetch_add(1);
                // The value is read again through the pinned pointer 64 times, with a yield
                // between, to give the writer time to replace, remove or resize around it. An
                // entry reused while pinned would show another page's number.
                for (int32_t block = 0; block < 64; ++block) {
                    if (static_cast<PageValue*>(pin.data)->value != page)
                        wrong.fetch_add(1);
                    std::this_thread::yield();
                }
                cache->unpinReader(pin);
            }
        });
        std::thread writer([&] {
            std::minstd_rand random(77);
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            while (std::chrono::steady_clock::now() < end) {
                const int32_t page = static_cast<int32_t>(random() % 48);
                IKey* key = PageKey::make({1, page});
                // Of six draws three insert, one clears the pin, one sets it, and the last splits
                // again: one time in eight it resizes to between 4 and 15, otherwise it removes.
                // With 48 pages in play, the entries keep changing under the readers.
                switch (random() % 6) {
                case 0:
                case 1:
                case 2: {
                    auto* data = new PageValue(page);
                    cache->insert(key, data, true);
                    data->release();
                    break;
                }
                case 3:
                    cache->setPin(key, false);
                    break;
                case 4:
                    cache->setPin(key, true);
                    break;
                default:
                    if (random() % 8 == 0)
                        cache->resize(4 + static_cast<uint32_t>(random() % 12));
                    else
                        cache->remove(key);
                    break;
                }
                key->release();
            }
        });
        // The writer sets the length of the test. The readers are stopped only after it has ended,
        // so they read through the whole 1500 ms of changes, and the cache is released only when
        // no thread can touch it any more.
        writer.join();
        stop.store(true);
        for (auto& reader : readers)
            reader.join();
        EXPECT_EQ(wrong.load(), 0);
        // Without a single hit the check for wrong values would pass and prove nothing.
        EXPECT_GT(hits.load(), 0);
        cache->release();
    });
}

TEST(StreamingStress, ExecutersStartAndStopUnderLoad)
{
    bounded("start and stop", 120, [] {
        std::atomic<int32_t> ran{0};
        int32_t added = 0;
        for (int round = 0; round < 40; ++round) {
            auto* scheduler = new JobSchedulerImp;
            scheduler->start();
            // Rounds divisible by 3 give volume 1 an executer and odd rounds call stop before the
            // release, so 40 rounds cover all four combinations of the two. 14 rounds count 20
            // jobs and 26 count 10, which makes 540 in the end.
            if (round % 3 == 0)
                scheduler->addExecuter(1);
            std::thread adder([&, scheduler] {
                for (int i = 0; i < 20; ++i) {
                    auto* job = new SleepyJob(ran, round * 100 + i, i % 3);
                    // Odd jobs get priority 0. Even ones set bit 16 and carry i % 3 below it: job
                    // 4 gets 0x10001. The conditional binds weaker than the |, so that part
                    // belongs to the even case only.
                    scheduler->addJob(job, {static_cast<uint32_t>(i % 2 ? 0 : 0x10000 | (i % 3)), 0});
                    job->release();
                }
            });
            adder.join();
            // Jobs of volume 1 run only in the rounds that gave it an executer.
            added += round % 3 == 0 ? 20 : 10;
            if (round % 2)
                scheduler->stop(); // drains first
            scheduler->release();  // the last release stops too
        }
        // Every job that had an executer ran before its stop returned.
        EXPECT_EQ(ran.load(), added);
    });
}

TEST(StreamingStress, AnExecuterOutlivesAStopThatGaveUpOnIt)
{
    bounded("abandoned executer", 60, [] {
        std::atomic<int32_t> ran{0};
        auto* scheduler = new JobSchedulerImp;
        scheduler->setStopWaits(20, 50);
        scheduler->start();
        for (int i = 0; i < 3; ++i) {
            auto* job = new SleepyJob(ran, i, 150);
            scheduler->addJob(job, {0, 0});
            job->release();
        }
        // Time for the thread to take up its first job; a release that came sooner could find
        // nothing running, and the wait below would then have no job to see.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        scheduler->release(); // gives up waiting; the thread still runs its job
        // The thread finishes its job with its executer and the queue intact,
        // then ends on its own.
        EXPECT_TRUE(streamingtest::waitUntil([&] { return ran.load() >= 1; }, 5000));
        // The counter lives in this body and a job writes to it, so the body stays 300 ms longer,
        // twice the 150 ms of a job, before it lets the counter go.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
}

TEST(StreamingStress, StreamingThreadStartsAndStopsWhilePosting)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/posting.wav";
    ASSERT_TRUE(streamingtest::writeWave(path, 44100 * 3));
    streamingtest::TestZone zone;
    zone.end = 44100 * 3 - 1;
    SampleAudioFileNewDs* file = SampleAudioFileNewDs::Manager::instance().openFile(VstPath(path.c_str()), &zone);
    ASSERT_NE(file, nullptr);
    bounded("streaming thread", 120, [&] {
        auto* scheduler = new SampleAudioFileNewDs::StreamingScheduler;
        std::atomic<bool> stop{false};
        std::thread poster([&] {
            int32_t page = 0;
            while (!stop.load()) {
                // The two page arguments run from 0 and 2 up to 29 and 31 and begin again. Posting
                // goes on whether the thread runs or not, so requests can also arrive between a
                // stop and the next start.
                scheduler->post(SampleAudioFileNewDs::makePriority(0, 0), file, page % 30, page % 30 + 2,
                                SampleAudioFileNewDs::kModePrefetch);
                ++page;
                std::this_thread::yield();
            }
        });
        for (int round = 0; round < 30; ++round) {
            scheduler->start();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            EXPECT_TRUE(scheduler->stop());
        }
        // The poster uses the scheduler and the file by raw pointer, so it has to end before
        // either goes.
        stop.store(true);
        poster.join();
        delete scheduler;
    });
    file->unpinAllPages();
    SampleAudioFileNewDs::Manager::instance().releaseFile(file);
}

TEST(StreamingStress, StreamsReadWhileCachesAndLoopsAreReplaced)
{
    using Manager = SampleAudioFileNewDs::Manager;
    testsupport::TempDir dir;
    constexpr int kFiles = 8;
    constexpr int64_t kFrames = 44100 * 4;
    // Sized once and never grown, because openFile and the streams are given pointers to its
    // elements.
    std::vector<streamingtest::TestZone> zones(kFiles);
    std::vector<SampleAudioFileNewDs*> files;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = dir.path() + "/voice" + std::to_string(i) + ".wav";
        ASSERT_TRUE(streamingtest::writeWave(path, kFrames));
        zones[i].end = kFrames - 1;
        files.push_back(Manager::instance().openFile(VstPath(path.c_str()), &zones[i]));
        ASSERT_NE(files.back(), nullptr);
        zones[i].file = files.back();
        files.back()->updateLayout(true, true);
    }
    bounded("streams against replacements", 120, [&] {
        std::atomic<bool> stop{false};
        std::atomic<int64_t> wrong{0};
        std::atomic<int64_t> blocks{0};
        std::thread audio([&] {
            std::vector<SampleAudioStream::ISampleAudioStream*> streams;
            for (int i = 0; i < kFiles * 4; ++i)
                streams.push_back(SampleAudioStream::createSampleAudioStream());
            std::vector<int32_t> positions(streams.size(), 0);
            std::vector<float> out(64 * 2);
            for (size_t i = 0; i < streams.size(); ++i)
                streams[i]->open(&zones[i % kFiles]);
            while (!stop.load()) {
                for (size_t i = 0; i < streams.size(); ++i) {
                    if (streams[i]->hasFailed() || positions[i] > 40000) {
                        streams[i]->close();
                        streams[i]->open(&zones[i % kFiles]);
                        positions[i] = 0;
                    }
                    // A block that is not ready is no error; the position moves on regardless.
                    // Blocks are compared while they end before frame 1000: the one at 896 ends at
                    // 960 and is checked, the one at 960 ends at 1024 and is not.
                    if (streams[i]->read(out.data(), positions[i], 64)) {
                        blocks.fetch_add(1);
                        // Before any loop point the frames are the file's own.
                        if (positions[i] + 64 < 1000 && out[2] != streamingtest::floatAt(positions[i] + 1, 0))
                            wrong.fetch_add(1);
                    }
                    positions[i] += 64;
                }
            }
            for (auto* stream : streams)
                stream->release();
        });
        // The GUI thread: loops change under the voices, and the cache is
        // rebuilt twice (a page-size change).
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        int round = 0;
        while (std::chrono::steady_clock::now() < end) {
            // The first value stays between 1000 and 1006, never below the 1000 up to which the
            // audio thread compares; a lower one would make right data count as wrong.
            SampleLoopRecord record{1000.0 + round % 7, 3000.0, 0.0, 100 + round % 50, 1 + round % 2};
            files[round % kFiles]->setLoop(&record, 0);
            if (round == 40 || round == 120)
                Manager::instance().setPageSizeIndex(0);
            ++round;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stop.store(true);
        audio.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_GT(blocks.load(), 0);
    });
    for (SampleAudioFileNewDs*& file : files) {
        file->unpinAllPages();
        Manager::instance().releaseFile(file);
    }
}

// Voices of several instances drop files while the ring is full: every
// reference reaches the streaming thread, through the ring or the list beside it.
TEST(StreamingStress, ReleasesPostedPastAFullRingAllArrive)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/released.wav";
    ASSERT_TRUE(streamingtest::writeWave(path, 44100));
    streamingtest::TestZone zone;
    zone.end = 44100 - 1;
    SampleAudioFileNewDs* file = SampleAudioFileNewDs::Manager::instance().openFile(VstPath(path.c_str()), &zone);
    ASSERT_NE(file, nullptr);
    // Reads the count by taking a reference and giving it back: with one holder addRef returns 2
    // and the result is 1.
    auto references = [file] {
        const uint32_t count = file->addRef();
        file->release();
        return count - 1;
    };
    const uint32_t own = references();
    bounded("deferred releases", 120, [&] {
        SampleAudioFileNewDs::StreamingScheduler scheduler;
        // No thread runs yet, so these posts fill the ring and nothing empties it; the voices can
        // then meet it full. The test adds no reference of its own before a post, so each post
        // must take the one that its release gives back, or the count could not return to own.
        for (uint32_t i = 0; i < RequestRing::kCapacity; ++i)
            scheduler.postRelease(file);
        std::atomic<bool> go{false};
        std::vector<std::thread> voices;
        for (int v = 0; v < 4; ++v)
            voices.emplace_back([&] {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 20000; ++i)
                    EXPECT_TRUE(scheduler.postRelease(file));
            });
        go.store(true);
        scheduler.start();
        for (auto& voice : voices)
            voice.join();
        // All posts are done, so the count can only fall from here; it equals own once each posted
        // reference has been released. Stopping comes after, as the thread has to run for that.
        EXPECT_TRUE(streamingtest::waitUntil([&] { return references() == own; }, 60000));
        EXPECT_TRUE(scheduler.stop());
    });
    SampleAudioFileNewDs::Manager::instance().releaseFile(file);
}
