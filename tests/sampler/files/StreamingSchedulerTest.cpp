#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "sampler/files/IKeyImpl.h"
#include "sampler/files/JobSchedulerImp.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/StreamingScheduler.h"
#include "tests/sampler/files/StreamingTestSupport.h"
#include "tests/support/TempHome.h"

using synthcommon::IJob;
using synthcommon::IKey;
using synthcommon::Scheduler::JobSchedulerImp;
using synthcommon::Scheduler::Priority;

namespace {

struct Log
{
    std::mutex lock;
    std::vector<int32_t> ran;
    void add(int32_t id)
    {
        std::lock_guard<std::mutex> guard(lock);
        ran.push_back(id);
    }
    std::vector<int32_t> get()
    {
        std::lock_guard<std::mutex> guard(lock);
        return ran;
    }
};

class TestJob final : public FUnknownImplementation<IJob>
{
public:
    TestJob(Log& log, int32_t id, int32_t keyPage, int32_t sleepMs = 0)
        : log(log), id(id), keyPage(keyPage), sleepMs(sleepMs)
    {
    }
    void execute(uint32_t) override
    {
        if (sleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        log.add(id + 1000 * merged);
    }
    void merge(IJob*) override { ++merged; }
    IJob* retain() override
    {
        addRef();
        return this;
    }
    IKey* getKey() override { return JobKey::make({7, keyPage, 0}); }

private:
    Log& log;
    int32_t id;
    int32_t keyPage;
    int32_t sleepMs;
    int32_t merged = 0;
};

void add(JobSchedulerImp* scheduler, Log& log, int32_t id, int32_t key, Priority priority)
{
    auto* job = new TestJob(log, id, key);
    scheduler->addJob(job, priority);
    job->release();
}

} // namespace

TEST(JobScheduler, OrderMergeAndCounts)
{
    Log log;
    auto* scheduler = new JobSchedulerImp;
    add(scheduler, log, 1, 1, {1, 100});
    add(scheduler, log, 2, 2, {0, 5});
    add(scheduler, log, 3, 3, {0, 9});
    add(scheduler, log, 4, 4, {0, 9}); // equal position: added last runs first
    add(scheduler, log, 5, 2, {0, 5}); // equal key: merged into job 2
    add(scheduler, log, 6, 6, {7, 1}); // a word no executer of volume 0 covers
    EXPECT_EQ(scheduler->getQueuedJobCount(), 5);
    EXPECT_EQ(scheduler->countQueued(0), 3u);
    EXPECT_EQ(scheduler->countQueued(0), 0u); // nothing added or fetched since
    EXPECT_EQ(scheduler->countQueued(1), 1u);

    scheduler->start();
    ASSERT_TRUE(streamingtest::waitUntil([&] { return log.get().size() == 4; }));
    EXPECT_EQ(log.get(), (std::vector<int32_t>{4, 3, 1002, 1}));
    // Stop leaves at once the job that nothing would ever run.
    scheduler->stop();
    EXPECT_EQ(scheduler->getExecuterCount(), 0);
    EXPECT_EQ(scheduler->getQueuedJobCount(), 1);
    scheduler->release();
}

TEST(JobScheduler, ReprioritizedOnASecondAdd)
{
    Log log;
    auto* scheduler = new JobSchedulerImp;
    add(scheduler, log, 1, 1, {2, 0});
    add(scheduler, log, 2, 2, {1, 0});
    add(scheduler, log, 3, 1, {0, 0}); // moves job 1 to level 0
    scheduler->start();
    ASSERT_TRUE(streamingtest::waitUntil([&] { return log.get().size() == 2; }));
    EXPECT_EQ(log.get(), (std::vector<int32_t>{1001, 2}));
    scheduler->stop();
    scheduler->release();
}

TEST(JobScheduler, StopDrainsAndStartsNest)
{
    Log log;
    auto* scheduler = new JobSchedulerImp;
    scheduler->start();
    scheduler->start();
    for (int32_t i = 0; i < 20; ++i) {
        auto* job = new TestJob(log, i, i, 2);
        scheduler->addJob(job, {0, 0});
        job->release();
    }
    scheduler->stop(); // the first of two: executers keep running
    EXPECT_EQ(scheduler->getExecuterCount(), 1);
    scheduler->stop(); // returns once every job ran
    EXPECT_EQ(log.get().size(), 20u);
    EXPECT_EQ(scheduler->getExecuterCount(), 0);
    scheduler->release();
}

TEST(JobScheduler, PausedJobsRunAfterResume)
{
    Log log;
    auto* scheduler = new JobSchedulerImp;
    scheduler->start();
    pauseJobExecution();
    add(scheduler, log, 1, 1, {0, 0});
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(log.get().empty());
    // A load may end on another thread than it began.
    std::thread([] { resumeJobExecution(); }).join();
    EXPECT_TRUE(streamingtest::waitUntil([&] { return log.get().size() == 1; }));
    scheduler->stop();
    scheduler->release();
}

TEST(JobScheduler, StopWhilePausedDoesNotHang)
{
    Log log;
    auto* scheduler = new JobSchedulerImp;
    scheduler->start();
    pauseJobExecution();
    add(scheduler, log, 1, 1, {0, 0});
    const auto begin = std::chrono::steady_clock::now();
    scheduler->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    resumeJobExecution();
    EXPECT_EQ(scheduler->getQueuedJobCount(), 1); // kept for the next start
    scheduler->start();
    EXPECT_TRUE(streamingtest::waitUntil([&] { return log.get().size() == 1; }));
    scheduler->release(); // the last release stops it
}

// ---------------------------------------------------------------------------
// Request ring and the streaming thread

class StreamingRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.path() + "/ring.wav";
        ASSERT_TRUE(streamingtest::writeWave(path, 44100 * 10));
        zone.end = 44100 * 10 - 1;
        file = SampleAudioFileNewDs::Manager::instance().openFile(VstPath(path.c_str()), &zone);
        ASSERT_NE(file, nullptr);
        zone.file = file;
    }
    void TearDown() override
    {
        if (file) {
            file->unpinAllPages();
            SampleAudioFileNewDs::Manager::instance().releaseFile(file);
        }
    }

    testsupport::TempDir dir;
    std::string path;
    streamingtest::TestZone zone;
    SampleAudioFileNewDs* file = nullptr;
};

TEST_F(StreamingRequests, RingHoldsCapacityLessEight)
{
    RequestRing ring;
    StreamRequest request;
    request.file = file;
    for (uint32_t i = 0; i < RequestRing::kCapacity - RequestRing::kReserve; ++i)
        ASSERT_TRUE(ring.push(request)) << i;
    EXPECT_FALSE(ring.push(request));
    StreamRequest taken = ring.pop();
    ASSERT_EQ(taken.file, file);
    taken.file->release();
    EXPECT_TRUE(ring.push(request));
    // Wrapping around keeps the order of reservations.
    for (uint32_t round = 0; round < 3 * RequestRing::kCapacity; ++round) {
        request.firstPage = round;
        if (!ring.push(request)) {
            StreamRequest out = ring.pop();
            out.file->release();
            --round;
        }
    }
}

namespace heldpush {

// A push of one chosen thread is held at one step until the test lets it go.
struct Hold
{
    std::atomic<std::thread::id> thread{};
    std::atomic<int32_t> step{-1};
    std::atomic<bool> reached{false};
    std::atomic<bool> go{false};
};
Hold holds[2];

void hook(RequestRing::PushStep step)
{
    for (Hold& hold : holds) {
        if (hold.thread.load() != std::this_thread::get_id() || hold.step.load() != step || hold.reached.load())
            continue;
        hold.reached.store(true);
        streamingtest::waitUntil([&] { return hold.go.load(); });
    }
}

} // namespace heldpush

// One push held after reading the ring's position while the ring comes round
// to its slot again, and another held after taking its slot while the push
// behind it finishes: each request is still taken once, in full.
TEST_F(StreamingRequests, PushesHeldWhileTheRingWrapsEachArriveOnce)
{
    auto references = [this] {
        const uint32_t count = file->addRef();
        file->release();
        return count - 1;
    };
    const uint32_t own = references();
    std::vector<uint32_t> taken;
    {
        RequestRing ring;
        for (heldpush::Hold& hold : heldpush::holds) {
            hold.reached = false;
            hold.go = false;
        }
        RequestRing::setPushHook(heldpush::hook);
        auto pushFrom = [&](int32_t hold, RequestRing::PushStep step, uint32_t id) {
            return std::thread([&ring, this, hold, step, id] {
                heldpush::holds[hold].step = step;
                heldpush::holds[hold].thread = std::this_thread::get_id();
                StreamRequest request;
                request.file = file;
                request.firstPage = id;
                EXPECT_TRUE(ring.push(request));
            });
        };
        auto takeAll = [&] {
            for (StreamRequest out = ring.pop(); out.file || ring.getQueued() > 0; out = ring.pop()) {
                if (!out.file)
                    return; // the oldest push has not finished
                taken.push_back(out.firstPage);
                out.file->release();
            }
        };
        std::thread stale = pushFrom(0, RequestRing::kPushLooked, 0);
        ASSERT_TRUE(streamingtest::waitUntil([] { return heldpush::holds[0].reached.load(); }));
        StreamRequest request;
        request.file = file;
        uint32_t id = 1;
        for (; id < RequestRing::kCapacity - 1; ++id) {
            request.firstPage = id;
            ASSERT_TRUE(ring.push(request));
            takeAll();
        }
        std::thread unfilled = pushFrom(1, RequestRing::kPushTookSlot, id++);
        ASSERT_TRUE(streamingtest::waitUntil([] { return heldpush::holds[1].reached.load(); }));
        request.firstPage = id++;
        ASSERT_TRUE(ring.push(request));
        heldpush::holds[0].go = true;
        stale.join();
        takeAll();
        heldpush::holds[1].go = true;
        unfilled.join();
        RequestRing::setPushHook(nullptr);
        takeAll();
        EXPECT_EQ(ring.getQueued(), 0u);
        std::sort(taken.begin(), taken.end());
        std::vector<uint32_t> all(id);
        for (uint32_t i = 0; i < id; ++i)
            all[i] = i;
        EXPECT_EQ(taken, all);
    }
    EXPECT_EQ(references(), own);
}

// The look-aheads of many voices are read by how soon each page is played,
// not voice after voice: the next page of both requests comes before the
// second page of either, wherever the pages lie in their files.
TEST_F(StreamingRequests, LookAheadsAreReadNearestPageFirstAcrossVoices)
{
    SampleAudioFileNewDs::StreamingScheduler scheduler; // thread not started: nothing runs
    StreamRequest near;
    near.file = file;
    near.firstPage = 100;
    near.endPage = 103;
    near.priorityPosition = 0xFFFFFFFEu;
    near.nearestFirst = true;
    StreamRequest reverse = near;
    reverse.firstPage = 12; // backward: pages 11, 10, 9 from the nearest
    reverse.endPage = 9;
    scheduler.dispatch(near);
    scheduler.dispatch(reverse);
    std::vector<int32_t> distances;
    std::vector<int32_t> counts;
    JobSchedulerImp* jobs = scheduler.getJobScheduler();
    while (IJob* job = jobs->fetchNextJob(0, 3)) {
        auto* streamingJob = static_cast<SampleAudioFileNewDs::Job*>(job);
        const int32_t page = streamingJob->getFirstPage();
        distances.push_back(page >= 100 ? page - 100 : 11 - page);
        counts.push_back(streamingJob->getPageCount());
        job->release();
    }
    EXPECT_EQ(distances, (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(counts, std::vector<int32_t>(6, 1));
}

TEST_F(StreamingRequests, RequestsBecomeJobsOfAtMost32Pages)
{
    SampleAudioFileNewDs::StreamingScheduler scheduler; // thread not started: nothing runs
    StreamRequest forward;
    forward.file = file;
    forward.firstPage = 10;
    forward.endPage = 80;
    forward.priorityPosition = 0xFFFFFFFFu - 10;
    forward.mode = SampleAudioFileNewDs::kModePrefetch;
    scheduler.dispatch(forward);
    JobSchedulerImp* jobs = scheduler.getJobScheduler();
    std::vector<std::pair<int32_t, int32_t>> order;
    while (IJob* job = jobs->fetchNextJob(0, 3)) {
        auto* streamingJob = static_cast<SampleAudioFileNewDs::Job*>(job);
        order.emplace_back(streamingJob->getFirstPage(), streamingJob->getPageCount());
        job->release();
    }
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{10, 32}, {42, 32}, {74, 6}}));

    StreamRequest backward = forward;
    backward.firstPage = 80;
    backward.endPage = 10;
    backward.priorityPosition = 0xFFFFFFAFu;
    scheduler.dispatch(backward);
    order.clear();
    while (IJob* job = jobs->fetchNextJob(0, 3)) {
        auto* streamingJob = static_cast<SampleAudioFileNewDs::Job*>(job);
        order.emplace_back(streamingJob->getFirstPage(), streamingJob->getPageCount());
        job->release();
    }
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{74, 6}, {42, 32}, {10, 32}}));

    // Unpins of one page merge (their pin changes add up); pins stay apart.
    StreamRequest unpin = forward;
    unpin.firstPage = 3;
    unpin.endPage = 4;
    unpin.mode = SampleAudioFileNewDs::kModeUnpin;
    for (int i = 0; i < 3; ++i)
        scheduler.dispatch(unpin);
    StreamRequest pinRequest = unpin;
    pinRequest.mode = SampleAudioFileNewDs::kModePin;
    scheduler.dispatch(pinRequest);
    scheduler.dispatch(pinRequest);
    EXPECT_EQ(jobs->getQueuedJobCount(), 3);
    std::vector<int32_t> deltas;
    while (IJob* job = jobs->fetchNextJob(0, 3)) {
        deltas.push_back(static_cast<SampleAudioFileNewDs::Job*>(job)->getPinDelta());
        job->release();
    }
    std::sort(deltas.begin(), deltas.end());
    EXPECT_EQ(deltas, (std::vector<int32_t>{-3, 1, 1}));

    // Volume 2 and class 1 make the class word 0x00020001.
    file->setVolumeIndex(2);
    StreamRequest classOne = forward;
    classOne.priorityClass = 1;
    classOne.endPage = 11;
    scheduler.dispatch(classOne);
    EXPECT_EQ(jobs->fetchNextJob(0, 0x00020001), nullptr);
    IJob* job = jobs->fetchNextJob(0x00020001, 0x00020002);
    ASSERT_NE(job, nullptr);
    job->release();
    file->setVolumeIndex(0);

    // Stopped: posts are accepted and dropped.
    scheduler.stop();
    EXPECT_TRUE(scheduler.post(0, file, 0, 1, SampleAudioFileNewDs::kModePrefetch));
    EXPECT_EQ(scheduler.getRing().getQueued(), 0u);
}

// A voice drops its file on the audio thread through postRelease: with the
// ring full the reference must still go to the streaming thread, so the
// voice's own release is never the file's last one.
TEST_F(StreamingRequests, AReleaseHandedOverToAFullRingIsStillTakenOver)
{
    auto references = [this] {
        const uint32_t count = file->addRef();
        file->release();
        return count - 1;
    };
    const uint32_t own = references();
    {
        SampleAudioFileNewDs::StreamingScheduler scheduler; // thread not started: the ring fills
        for (uint32_t i = 0; i < RequestRing::kCapacity - RequestRing::kReserve; ++i)
            ASSERT_TRUE(scheduler.postRelease(file));
        const uint32_t inRing = references();
        EXPECT_EQ(inRing, own + RequestRing::kCapacity - RequestRing::kReserve);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(scheduler.postRelease(file));
        EXPECT_EQ(references(), inRing + 3) << "the scheduler holds them";
    }
    EXPECT_EQ(references(), own) << "the scheduler's end drops what it held";

    // The running thread drops them.
    SampleAudioFileNewDs::StreamingScheduler scheduler;
    for (uint32_t i = 0; i < RequestRing::kCapacity; ++i)
        scheduler.postRelease(file);
    scheduler.start();
    EXPECT_TRUE(streamingtest::waitUntil([&] { return references() == own; }));
    EXPECT_TRUE(scheduler.stop());
}

namespace {

std::atomic<bool> gUnblock{false};

// A streaming thread that is stuck for a while and then still takes from its ring.
class StuckScheduler : public SampleAudioFileNewDs::StreamingScheduler
{
public:
    uint32_t run() override
    {
        while (!gUnblock.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        getRing().pop();
        return 0;
    }
};

} // namespace

// g++ and clang tell a ThreadSanitizer build apart in ways of their own.
#if defined(__SANITIZE_THREAD__)
#define STREAMING_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define STREAMING_TEST_UNDER_TSAN 1
#endif
#endif

TEST(StreamingScheduler, DestroyingAfterATimedOutStopWaitsForTheThread)
{
#if defined(STREAMING_TEST_UNDER_TSAN)
    // The destructor of an object whose thread outlived its stop writes the
    // vtable pointer the thread read when it started, unordered by design.
    GTEST_SKIP() << "a thread left running is outside what ThreadSanitizer can order";
#endif
    auto* scheduler = new StuckScheduler;
    scheduler->start();
    EXPECT_FALSE(scheduler->stop(20));
    // Stuck past the destructor's own stop as well.
    std::thread unblock([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(StuckScheduler::kStopWaitMs + 200));
        gUnblock.store(true);
    });
    delete scheduler; // the ring stays until the thread has left it
    unblock.join();
    // Time for a thread still running to reach the ring.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
