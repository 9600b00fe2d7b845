// Streamed zones through the built Tessel.so: many voices at a short
// preload with warm files, offline renders, and the descriptor limit.
//
// Each scenario runs in a child process of its own (this program again, one
// test picked): the module keeps its streaming manager and its settings for
// the life of the process, and the descriptor test lowers the process's
// limit.

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/engine/Voicer.h"
#include "sampler/files/SampleAudioFileNewDs.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/Descriptors.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"
#include "PluginTestSupport.h"

extern char** environ;

// A disk made slow on purpose: the reads of streamed pages (pread) of
// files in one folder wait first. The module's pread binds to this one (the
// program exports it).
namespace tesselstreamingtest::slowdisk {

std::atomic<int32_t> delayMs{0};
std::string folder;
// A disk that answers nothing until it is opened again: what comes late is
// then a state of the test, not a time.
std::mutex gate;
std::condition_variable opened;
bool closed = false;

void close()
{
    std::lock_guard<std::mutex> hold(gate);
    closed = true;
}

void open()
{
    {
        std::lock_guard<std::mutex> hold(gate);
        closed = false;
    }
    opened.notify_all();
}

void wait(int descriptor)
{
    const int32_t ms = delayMs.load();
    bool isClosed = false;
    {
        std::lock_guard<std::mutex> hold(gate);
        isClosed = closed;
    }
    if (ms <= 0 && !isClosed)
        return;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0 || size_t(n) < folder.size() || std::string(target, folder.size()) != folder)
        return;
    std::unique_lock<std::mutex> hold(gate);
    opened.wait(hold, [] { return !closed; });
    hold.unlock();
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

using Pread = ssize_t (*)(int, void*, size_t, off_t);

Pread next(const char* name)
{
    return reinterpret_cast<Pread>(dlsym(RTLD_NEXT, name));
}

} // namespace tesselstreamingtest::slowdisk

namespace slowdisk = tesselstreamingtest::slowdisk;

extern "C" ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset)
{
    static const slowdisk::Pread real = slowdisk::next("pread");
    slowdisk::wait(descriptor);
    return real(descriptor, buffer, count, offset);
}

extern "C" ssize_t pread64(int descriptor, void* buffer, size_t count, off_t offset)
{
    static const slowdisk::Pread real = slowdisk::next("pread64");
    slowdisk::wait(descriptor);
    return real(descriptor, buffer, count, offset);
}

namespace tesselstreamingtest {

namespace {

using namespace plugintest;

constexpr const char* kChildVariable = "TESSEL_STREAMING_CHILD";
// The host's rate and the files': each test child may set its own.
int32_t hostRate = 44100;
constexpr int32_t kBlock = 512;
// Frames past a block that a voice's interpolation may read.
constexpr int32_t kReadMargin = 64;

bool inChild()
{
    const char* value = std::getenv(kChildVariable);
    return value && *value;
}

// Runs one test of this program in a child process; its exit status.
int runChild(const std::string& test)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=" + test;
    std::vector<std::string> env;
    // The child runs its one test whatever shard of ctest this one is.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0)
            env.emplace_back(*e);
    env.push_back(std::string(kChildVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#define STREAMING_CHILD_TEST(name)                                                                                 \
    TEST(TesselStreaming, name)                                                                                    \
    {                                                                                                              \
        if (inChild())                                                                                             \
            GTEST_SKIP();                                                                                          \
        EXPECT_EQ(runChild("TesselStreamingChild." #name), 0);                                                     \
    }                                                                                                              \
    TEST(TesselStreamingChild, name)

// The sample of file `file` at a frame: distinct for every file, about a
// third of full scale.
int16_t waveSample(int32_t file, int32_t frame)
{
    return int16_t((int64_t(frame) * (7 + file % 29) + int64_t(file) * 977) % 20011 - 10005);
}

struct Layout
{
    int32_t files = 0;
    int32_t firstFile = 0; // the files of this layout are firstFile, firstFile + 1, ...
    int32_t zonesPerProgram = 0;
    int32_t frames = 0;
    // Files per eight zones: zone z of program p plays file (z / 8 + p) mod
    // files when set, else file z mod files.
    bool spread = false;
};

// A mono 16-bit WAV of the file index.
std::filesystem::path writeWave(const std::filesystem::path& folder, int32_t file, int32_t frames)
{
    std::filesystem::create_directories(folder);
    const auto path = folder / ("wave" + std::to_string(file) + ".wav");
    // The header of a short file, then the samples written at once.
    std::string bytes = waveBytes(1, hostRate, [](int32_t) { return int16_t(0); });
    bytes.resize(bytes.size() - 2);
    const uint32_t dataBytes = uint32_t(frames) * 2;
    for (int i = 0; i < 4; ++i) {
        bytes[4 + size_t(i)] = char((36 + dataBytes) >> (8 * i));
        bytes[40 + size_t(i)] = char(dataBytes >> (8 * i));
    }
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        samples[size_t(i)] = waveSample(file, i);
    bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    writeBytes(path, bytes);
    return path;
}

int32_t fileOf(const Layout& layout, int32_t program, int32_t zone)
{
    const int32_t index = layout.spread ? zone / 8 + program : zone;
    return layout.firstFile + index % layout.files;
}

// The bank carries the preload time its sampler had.
class ChunkMaker : public VstSamplerEdit
{
public:
    ChunkMaker() : VstSamplerEdit(quietHost) {}
    void setPreload(double seconds) { preloadSeconds = seconds; }
};

// Program 0 of a sampler made in this process: zone z on key z mod 128
// (its root key, so it plays at the file's own rate), plain, in one of the
// sixteen voice groups of up to 128 voices each. A bank (index 0) or the
// program alone (index 1).
std::vector<uint8_t> makeChunk(const Layout& layout, const std::filesystem::path& folder, double preload, bool bank,
                               int32_t program = 0)
{
    ChunkMaker maker;
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* patch = maker.getProgramPatch(0);
    for (int32_t g = 0; g < VstSamplerPatch::kVoiceGroups; ++g)
        patch->setVoiceLimit(g, 128);
    for (int32_t z = 0; z < layout.zonesPerProgram; ++z) {
        const auto path = folder / ("wave" + std::to_string(fileOf(layout, program, z)) + ".wav");
        VstSample* zone = newPlainZone(maker, patch, path, z % 128, z % 128, z % 128);
        zone->keyVoiceLimit = 64;
        zone->voiceGroup = z % VstSamplerPatch::kVoiceGroups;
        EXPECT_TRUE(patch->addSample(zone));
    }
    maker.setPreload(preload);
    return takeChunk(maker, bank);
}

// The left output of `key` played in program `program` of the layout, from
// the files themselves: each voice at its root key and at half the level
// for the centre pan.
double expectedLeft(const Layout& layout, int32_t program, int32_t key, int32_t frame)
{
    double sum = 0.0;
    for (int32_t z = key; z < layout.zonesPerProgram; z += 128)
        sum += 0.5 * waveSample(fileOf(layout, program, z), frame) / 32768.0;
    return sum;
}

// A loaded Tessel.so on its own test host.
struct Instance
{
    VstTestHost host;
    std::vector<float> left;

    VstSampler* sampler() const { return static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect())); }
    int32_t activeVoices() const { return sampler()->getVoicer()->getActiveCount(); }

    void open(const std::vector<uint8_t>& bank)
    {
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(hostRate), kBlock);
        std::vector<uint8_t> chunk = bank;
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(chunk.size()), chunk.data()), 1);
    }

    // Notes on the keys of a channel, in event lists of a host's size.
    void strike(int32_t channel, const std::vector<int32_t>& keys)
    {
        std::vector<VstTestHost::Midi> notes;
        for (int32_t k : keys)
            notes.push_back({0, uint8_t(0x90 | channel), uint8_t(k), 100});
        for (size_t at = 0; at < notes.size(); at += 200)
            host.sendMidi(std::vector<VstTestHost::Midi>(notes.begin() + ptrdiff_t(at),
                                                        notes.begin() + ptrdiff_t(std::min(notes.size(), at + 200))));
    }

    void render()
    {
        host.render(kBlock);
        left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
    }
};

// The streamed files that notes on the keys play in a program of the instance.
std::vector<SampleAudioFileNewDs*> playedFiles(const Instance& instance, int32_t program,
                                               const std::vector<int32_t>& keys)
{
    std::vector<SampleAudioFileNewDs*> files;
    VstSamplerPatch* patch = instance.sampler()->getProgramPatch(program);
    for (int32_t z = 0; patch && z < patch->getSampleCount(); ++z) {
        VstSample* zone = patch->getSample(z);
        if (std::any_of(keys.begin(), keys.end(), [&](int32_t k) { return zone->keyLow <= k && k <= zone->keyHigh; }))
            if (SampleAudioFileNewDs* file = zone->getAudioFile())
                files.push_back(file);
    }
    return files;
}

// Whether the frames [from, to) of the file are in the page cache, where a
// voice reads them as it renders.
bool framesCached(SampleAudioFileNewDs* file, int64_t from, int64_t to)
{
    synthcommon::Cache::ICache* cache = file->getCache();
    const int32_t perPage = file->getFramesPerPage();
    if (!cache || perPage <= 0)
        return false;
    to = std::min<int64_t>(to, file->getFrames());
    for (int64_t page = from / perPage; page * perPage < to; ++page)
        if (!file->isPageCached(*cache, int32_t(page)))
            return false;
    return true;
}

// Waits for a state of the streaming thread. Only a page that no voice ever
// asked for stays away; the bound is far beyond what any load delays a read.
template <class State>
::testing::AssertionResult awaitStreaming(State state, const char* what)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!state()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return ::testing::AssertionFailure() << what << " never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionSuccess();
}

// The heads of the files (the preload) are read by the streaming thread after the load.
::testing::AssertionResult awaitHeads(const std::vector<SampleAudioFileNewDs*>& files)
{
    return awaitStreaming(
        [&] { return std::all_of(files.begin(), files.end(), [](auto* f) { return f->arePinnedPagesCached(); }); },
        "the preloaded heads");
}

// Renders `blocks` blocks of every instance, each once the frames its notes
// play in it have come from the disk, as fast as that allows: how fast the
// streaming thread reads is the machine's, what the voices ask for in time
// is the sampler's. Every note started at frame 0 of its file.
void renderWhenStreamed(const std::vector<Instance*>& instances,
                        const std::vector<std::vector<SampleAudioFileNewDs*>>& files, int32_t blocks)
{
    for (int32_t b = 0; b < blocks; ++b) {
        const int64_t from = int64_t(b) * kBlock;
        for (size_t i = 0; i < instances.size(); ++i) {
            ASSERT_TRUE(awaitStreaming(
                [&] {
                    return std::all_of(files[i].begin(), files[i].end(),
                                       [&](auto* f) { return framesCached(f, from, from + kBlock + kReadMargin); });
                },
                ("the frames of block " + std::to_string(b)).c_str()));
            instances[i]->render();
        }
    }
}

// Frames of a render that differ from what the notes sound from memory.
template <class Expected>
int32_t framesOff(const std::vector<float>& left, int32_t voices, Expected expected, int32_t* first)
{
    int32_t off = 0;
    *first = -1;
    const double tolerance = 1e-6 * voices + 1e-5;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::fabs(left[i] - expected(int32_t(i))) > tolerance) {
            if (*first < 0)
                *first = int32_t(i);
            ++off;
        }
    }
    return off;
}

// `instances` samplers of 256 voices each, every voice on a file of its
// own, at a preload of 0.1 s with the files in the system's cache: the
// voices ask for their pages in time for the streaming thread to read them.
void playsWhole(int32_t instanceCount, int32_t seconds)
{
    testsupport::TempHome home;
    const auto folder = std::filesystem::path(home.path()) / "waves";
    std::vector<Layout> layouts;
    std::vector<std::unique_ptr<Instance>> instances;
    for (int32_t i = 0; i < instanceCount; ++i) {
        Layout layout;
        layout.files = 256;
        layout.firstFile = 256 * i;
        layout.zonesPerProgram = 256;
        layout.frames = (seconds + 1) * hostRate;
        for (int32_t f = 0; f < layout.files; ++f)
            writeWave(folder, layout.firstFile + f, layout.frames);
        layouts.push_back(layout);
        instances.push_back(std::make_unique<Instance>());
        ASSERT_NO_FATAL_FAILURE(instances.back()->open(makeChunk(layout, folder, 0.1, true)));
    }
    std::vector<int32_t> keys(128);
    for (int32_t k = 0; k < 128; ++k)
        keys[size_t(k)] = k;
    std::vector<std::vector<SampleAudioFileNewDs*>> files;
    std::vector<Instance*> rendered;
    for (auto& instance : instances) {
        rendered.push_back(instance.get());
        files.push_back(playedFiles(*instance, 0, keys));
        ASSERT_EQ(files.back().size(), 256u);
        ASSERT_TRUE(awaitHeads(files.back()));
    }
    for (auto& instance : instances)
        instance->strike(0, keys);
    ASSERT_NO_FATAL_FAILURE(renderWhenStreamed(rendered, files, seconds * hostRate / kBlock));
    for (int32_t i = 0; i < instanceCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(instances[size_t(i)]->activeVoices(), 256);
        const Layout& layout = layouts[size_t(i)];
        int32_t first = -1;
        EXPECT_EQ(framesOff(instances[size_t(i)]->left, 256,
                            [&](int32_t frame) {
                                double sum = 0.0;
                                for (int32_t k = 0; k < 128; ++k)
                                    sum += expectedLeft(layout, 0, k, frame);
                                return sum;
                            },
                            &first),
                  0)
            << "first at frame " << first;
    }
}

} // namespace

// Hosts run at 48 and 96 kHz as well: there a preload of 0.1 s and every
// block ask for more frames, with files at the host's rate.
STREAMING_CHILD_TEST(ManyVoicesPlayWholeAtTheRatesHostsRun)
{
    if (!inChild())
        GTEST_SKIP();
    for (const int32_t rate : {48000, 96000}) {
        SCOPED_TRACE(rate);
        hostRate = rate;
        playsWhole(1, 1);
    }
}

// 256 and 512 streamed voices (two samplers of 256; a sampler sounds half
// its voices, keeping the rest for fades) at a preload of 0.1 s, in the
// default page cache of 100 MB: every voice sounds whole, as it would from
// memory.
STREAMING_CHILD_TEST(ManyVoicesAtAShortPreloadPlayWhole)
{
    if (!inChild())
        GTEST_SKIP();
    playsWhole(1, 2);
}

STREAMING_CHILD_TEST(FiveHundredTwelveVoicesPlayWhole)
{
    if (!inChild())
        GTEST_SKIP();
    playsWhole(2, 2);
}


namespace {

// One voice per file of the layout, program 0, channel 0; keys 0 up.
std::vector<int32_t> firstKeys(int32_t count)
{
    std::vector<int32_t> keys;
    for (int32_t k = 0; k < count; ++k)
        keys.push_back(k);
    return keys;
}

// One 6-s file in the folder, at a preload of 0.1 s, its head read; then the
// disk is closed (it answers nothing until slowdisk::open) and key 0 struck.
void strikeOverAClosedDisk(const std::filesystem::path& folder, Layout& layout, Instance& instance,
                           std::vector<SampleAudioFileNewDs*>& files)
{
    layout.files = 1;
    layout.zonesPerProgram = 1;
    layout.frames = 6 * hostRate;
    writeWave(folder, 0, layout.frames);
    ASSERT_NO_FATAL_FAILURE(instance.open(makeChunk(layout, folder, 0.1, true)));
    files = playedFiles(instance, 0, {0});
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(awaitHeads(files));
    slowdisk::folder = folder.string();
    slowdisk::close();
    instance.strike(0, {0});
}

} // namespace

// A voice whose disk is too slow underruns: the frames that came late are
// silence, the rest is the file, and once the disk keeps up again the note
// plays on whole.
STREAMING_CHILD_TEST(ASlowDiskSilencesOnlyTheLateFramesAndTheNotePlaysOn)
{
    if (!inChild())
        GTEST_SKIP();
    testsupport::TempHome home;
    Layout layout;
    Instance instance;
    std::vector<SampleAudioFileNewDs*> files;
    // The disk answers nothing for 2.5 s of the note: what was read ahead at
    // the load (about 1.5 s) plays, then the voice is late.
    ASSERT_NO_FATAL_FAILURE(strikeOverAClosedDisk(std::filesystem::path(home.path()) / "slow", layout, instance, files));
    // At a real-time host's pace: one that renders faster waits for its pages.
    const int32_t closedBlocks = 5 * hostRate / 2 / kBlock;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t b = 0; b < closedBlocks; ++b) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(b) * kBlock * 1000000 / hostRate));
        instance.render();
    }
    slowdisk::open();
    // The voice asks again at every block it misses, so blocks go on
    // rendering until its frames have come; from the first block that finds
    // them, every block waits for its frames and the note must be whole.
    int64_t wholeFrom = -1;
    for (int32_t b = closedBlocks; b < 4 * hostRate / kBlock; ++b) {
        const int64_t from = int64_t(b) * kBlock;
        auto streamed = [&] { return framesCached(files[0], from, from + kBlock + kReadMargin); };
        if (wholeFrom < 0) {
            for (int32_t polls = 0; polls < 200 && !streamed(); ++polls)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (streamed())
                wholeFrom = from;
        } else {
            ASSERT_TRUE(awaitStreaming(streamed, "the frames of a block after the disk answered"));
        }
        instance.render();
    }
    ASSERT_GE(wholeFrom, 0) << "no frame came after the disk answered again";
    EXPECT_EQ(instance.activeVoices(), 1) << "the note ended";
    int32_t silent = 0;
    int32_t wrong = 0;
    int32_t lastWrong = -1;
    for (size_t i = 0; i < instance.left.size(); ++i) {
        const double expected = expectedLeft(layout, 0, 0, int32_t(i));
        // The file's smallest step is 1.5e-5; what a cut leaves in the
        // voice's filter is far below it.
        if (std::fabs(instance.left[i]) <= 1e-6 && std::fabs(expected) > 1e-5) {
            ++silent;
            lastWrong = int32_t(i);
        } else if (std::fabs(instance.left[i] - expected) > 1e-5) {
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "frames neither the file nor silence";
    EXPECT_GT(silent, hostRate / 4) << "the slow disk made no voice late";
    // The voice's interpolation takes two frames from before the gap.
    EXPECT_LT(lastWrong, wholeFrom + 2) << "silence after the frames had come";
}

// Two long streamed notes over a slow disk, rendered as fast as the host
// asks at a process level, equal what plays in real time when nothing is late.
void rendersWholeAsFastAsAsked(int32_t processLevel, double preload)
{
    testsupport::TempHome home;
    const auto folder = std::filesystem::path(home.path()) / "unpaced";
    Layout layout;
    layout.files = 2;
    layout.zonesPerProgram = 2;
    layout.frames = 31 * hostRate;
    for (int32_t f = 0; f < layout.files; ++f)
        writeWave(folder, f, layout.frames);
    Instance instance;
    instance.host.processLevel = processLevel;
    ASSERT_NO_FATAL_FAILURE(instance.open(makeChunk(layout, folder, preload, true)));
    ASSERT_TRUE(awaitHeads(playedFiles(instance, 0, firstKeys(2))));
    slowdisk::folder = folder.string();
    slowdisk::delayMs = 3;
    instance.strike(0, firstKeys(2));
    for (int32_t b = 0; b < 30 * hostRate / kBlock; ++b)
        instance.render();
    slowdisk::delayMs = 0;
    EXPECT_EQ(instance.activeVoices(), 2);
    int32_t first = -1;
    EXPECT_EQ(framesOff(instance.left, 2,
                        [&](int32_t frame) { return expectedLeft(layout, 0, 0, frame) + expectedLeft(layout, 0, 1, frame); },
                        &first),
              0)
        << "first at frame " << first;
}

// Rendering offline (process level 4, as an export), at a short preload.
STREAMING_CHILD_TEST(AnOfflineRenderWaitsForItsPages)
{
    if (!inChild())
        GTEST_SKIP();
    rendersWholeAsFastAsAsked(4, 0.1);
}

// A host that renders faster than real time but answers process level 0
// (not offline): the sampler waits all the same, from within the preload.
STREAMING_CHILD_TEST(AFasterThanRealTimeRenderAtLevel0WaitsForItsPages)
{
    if (!inChild())
        GTEST_SKIP();
    rendersWholeAsFastAsAsked(0, 0.5);
}

// A real-time host that renders ahead in bursts, nine blocks at once and
// then a quarter of a second whenever its buffer runs low, over a disk that
// answers nothing: no render call waits for it (a wait would last 0.5 s).
STREAMING_CHILD_TEST(ARealTimeHostRenderingAheadInBurstsNeverWaitsForTheDisk)
{
    if (!inChild())
        GTEST_SKIP();
    testsupport::TempHome home;
    Layout layout;
    Instance instance;
    std::vector<SampleAudioFileNewDs*> files;
    ASSERT_NO_FATAL_FAILURE(
        strikeOverAClosedDisk(std::filesystem::path(home.path()) / "bursts", layout, instance, files));
    using Clock = std::chrono::steady_clock;
    const double blockSeconds = double(kBlock) / hostRate;
    double longest = 0.0;
    auto timedRender = [&] {
        const auto before = Clock::now();
        instance.render();
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - before).count());
    };
    for (int32_t b = 0; b < 9; ++b)
        timedRender();
    const auto start = Clock::now();
    double rendered = 9 * blockSeconds;
    // Bounded in wall time too: a render that waits may wait long.
    while (rendered < 3.0 && Clock::now() - start < std::chrono::seconds(6)) {
        const double played = std::chrono::duration<double>(Clock::now() - start).count();
        const double buffered = rendered - played;
        if (rendered < 1.0 + 9 * blockSeconds) {
            // Real time after the first burst.
            if (buffered < 9 * blockSeconds)
                timedRender(), rendered += blockSeconds;
        } else if (buffered < 2 * blockSeconds) {
            while (rendered - played < 0.25)
                timedRender(), rendered += blockSeconds;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    slowdisk::open();
    EXPECT_LT(longest, 0.25) << "a render call waited for the disk";
    EXPECT_EQ(instance.activeVoices(), 1);
}

// Under a limit of 1024 descriptors, 16 channels each play a program of
// 2,048 zones over 256 files (the same program in every slot, so programs
// share their files too); every note sounds, and the process holds no more
// descriptors for them than the files it reads.
STREAMING_CHILD_TEST(ThousandsOfZonesPlayUnderADescriptorLimitOf1024)
{
    if (!inChild())
        GTEST_SKIP();
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    testsupport::TempHome home;
    const auto folder = std::filesystem::path(home.path()) / "zones";
    Layout layout;
    layout.files = 256;
    layout.zonesPerProgram = VstSamplerPatch::kMaxZones;
    layout.frames = hostRate;
    layout.spread = true;
    for (int32_t f = 0; f < layout.files; ++f)
        writeWave(folder, f, layout.frames);
    const int32_t before = testsupport::openDescriptorCountUnder(folder.string());
    Instance instance;
    ASSERT_NO_FATAL_FAILURE(instance.open(makeChunk(layout, folder, 0.1, true, 0)));
    // A program chunk goes to the program channel 1 plays: a program change
    // there picks each of the others in turn, as a host's user would.
    auto select = [&](int32_t program) {
        instance.host.sendMidi({{0, 0xC0, uint8_t(program), 0}});
        instance.host.render(kBlock);
        instance.host.dispatch(vst::effIdle);
    };
    std::vector<uint8_t> program = makeChunk(layout, folder, 0.1, false);
    for (int32_t p = 1; p < 16; ++p) {
        select(p);
        ASSERT_EQ(instance.host.dispatch(vst::effSetChunk, 1, intptr_t(program.size()), program.data()), 1) << p;
    }
    select(0);
    // Channel c plays its own program, key 3c: 16 zones on 16 files each.
    std::vector<SampleAudioFileNewDs*> played;
    for (int32_t c = 0; c < 16; ++c) {
        const std::vector<SampleAudioFileNewDs*> files = playedFiles(instance, c, {3 * c});
        played.insert(played.end(), files.begin(), files.end());
    }
    ASSERT_EQ(played.size(), 256u);
    ASSERT_TRUE(awaitHeads(played));
    for (int32_t c = 0; c < 16; ++c)
        instance.strike(c, {3 * c});
    ASSERT_NO_FATAL_FAILURE(renderWhenStreamed({&instance}, {played}, hostRate / 2 / kBlock));
    EXPECT_EQ(instance.activeVoices(), 16 * 16);
    EXPECT_LE(testsupport::openDescriptorCountUnder(folder.string()) - before, layout.files);
    int32_t first = -1;
    EXPECT_EQ(framesOff(instance.left, 256,
                        [&](int32_t frame) {
                            double sum = 0.0;
                            for (int32_t c = 0; c < 16; ++c)
                                sum += expectedLeft(layout, 0, 3 * c, frame);
                            return sum;
                        },
                        &first),
              0)
        << "first at frame " << first;
}

} // namespace tesselstreamingtest
