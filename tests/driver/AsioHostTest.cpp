// An ASIO host meets the built driver module as any host would: registered
// with the tool, found in the registry, created through COM, run on the
// virtual output with the stepped clock.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "driver/ComServer.h"
#include "platform/Com.h"
#include "platform/Registry.h"
#include "platform/asio/Asio.h"
#include "platform/audio/AudioClock.h"
#include "platform/audio/AudioDevice.h"
#include "platform/gui/DialogBox.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/RegistryDump.h"
#include "tests/support/XTestInput.h"

using namespace asio;

namespace {

// The stepped clock lives in a file, so this process and the driver module
// (which has its own copy of the platform layer) share one time.
const std::string clockFile = [] {
    // An empty TMPDIR counts as unset, so the path doesn't end up in the root folder.
    const char* base = std::getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/pellow-clock-" + std::to_string(getpid());
    // A file left by an earlier process that had the same pid would bring its old time along, so
    // it goes before the clock is named.
    unlink(path.c_str());
    // Set while the file's statics are built, before a test body runs, so the driver module loaded
    // later and the programs started later find it in their environment.
    setenv("QUILLMARK_AUDIO_CLOCK", ("stepped:" + path).c_str(), 1);
    return path;
}();

// The rate that turns clock times into frames in run() and sets the switch counts in both run()
// and record().
constexpr double kRate = 44100.0;
// Well inside the 16-bit range, so rounding the sine to a sample cannot overflow.
constexpr double kAmplitude = 12000.0;

// The tone for the left channel, as a function of the host frame alone, so analyse() can compute
// what a frame must hold. At 441 Hz and 44100 frames a second one period is exactly 100 frames:
// frame 0 gives 0, frame 25 gives 12000, frame 75 gives -12000. Frames must not be negative, since
// the remainder becomes an index.
std::int16_t sine(std::int64_t frame)
{
    // One second is a whole number of periods (441), so the table joins up without a step when the
    // frame count wraps at 44100. It is built once, at the first call.
    static const std::vector<std::int16_t> table = [] {
        std::vector<std::int16_t> t(44100);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = std::int16_t(std::lround(kAmplitude * std::sin(2.0 * M_PI * 441.0 * double(i) / kRate)));
        return t;
    }();
    return table[std::size_t(frame % 44100)];
}

// The frame number for the right channel, running from 1 to 32767 and starting again: frame 0
// gives 1, frame 32766 gives 32767, frame 32767 gives 1. It is never 0 for a host frame, which is
// how analyse() tells host audio from silence even where the sine crosses zero.
std::int16_t counter(std::int64_t frame)
{
    return std::int16_t(1 + frame % 32767);
}

// Answers a marker text instead of failing, so a comparison that goes wrong shows whether the key
// or the value was absent.
std::string readString(platform::RegistryRoot root, const std::string& key, const char* value)
{
    platform::RegistryKey handle;
    if (platform::Registry::openKey(root, key, platform::kKeyRead, handle) != platform::kRegSuccess)
        return "<no key>";
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (platform::Registry::queryValue(handle, value, type, data) != platform::kRegSuccess)
        return "<no value>";
    // The bytes may or may not include a terminating zero; the text is cut at the first one, and
    // kept whole when there is none.
    std::string text(data.begin(), data.end());
    return text.substr(0, text.find('\0'));
}

// Opens for reading and creates nothing. An open that fails for another reason also counts as
// absent.
bool keyExists(platform::RegistryRoot root, const std::string& key)
{
    platform::RegistryKey handle;
    return platform::Registry::openKey(root, key, platform::kKeyRead, handle) == platform::kRegSuccess;
}

const std::string kClassKey = "CLSID\\" + platform::guidToString(kDriverClassId);
// Used below two roots: the registration tests look for it in LocalMachine and CurrentUser, and
// the tests that change driver settings write to the CurrentUser one before init().
const std::string kAsioKey = "SOFTWARE\\ASIO\\ASIO Ombrel";

// ---- The host ----

struct Host
{
    // What the callbacks need and what they record. Callback and test may be on different threads,
    // so the fields read during a run are atomic; the plain ones are filled in before start() or
    // read after stop().
    IASIO* driver = nullptr;
    std::int32_t frames = 0;
    std::vector<ASIOBufferInfo> infos;
    // Finished switches. During a callback it is therefore the zero-based number of the switch
    // being handled.
    std::atomic<std::int64_t> switches{0};
    // The next host frame to hand over; it grows by one block per switch and decides the contents
    // of sine() and counter().
    std::int64_t hostFrame = 0;
    std::atomic<int> resyncs{0};
    std::atomic<int> resets{0};
    std::atomic<int> latencyChanges{0};
    // Zero-based number of the switch that stalls; -1 matches none.
    std::int64_t stallAtSwitch = -1;
    // Counted from one, unlike stallAtSwitch: 10 stops from within the tenth switch. -1 matches
    // none.
    std::int64_t stopAtSwitch = -1;
    // Starts at a value other than ASE_OK, so a run whose callback never got to stop() fails the
    // check in run().
    std::atomic<ASIOError> stopResult{1};
    std::uint64_t stallNs = 0;
    std::uint64_t startNs = 0;
    // Time of each switch and the host frame it handed over.
    std::vector<std::pair<std::uint64_t, std::int64_t>> switchTimes;
    // Latches: once a non-zero input sample was seen it stays true, and the scan of later blocks
    // ends at once.
    bool inputsNonSilent = false;
};

// ASIO callbacks carry no user pointer, so they reach their Host through this one. It must be set
// before the driver can call back and stay valid until it no longer does, which allows one running
// host at a time.
Host* host = nullptr;

// One switch of the host: looks at the inputs, fills the outputs of the given buffer half, then
// moves the host on. The order at the end matters: the time is noted before a stall moves the
// clock, a stop comes after the block is complete, and the switch is counted last.
void bufferSwitch(std::int32_t index, ASIOBool)
{
    Host& h = *host;
    const std::int64_t n = h.switches.load();
    for (const ASIOBufferInfo& info : h.infos) {
        // Samples are taken as 16-bit integers, the type that the driver is expected to report as
        // ASIOSTInt16LSB in the channel info test.
        auto* buffer = static_cast<std::int16_t*>(info.buffers[index]);
        if (info.isInput) {
            for (std::int32_t f = 0; f < h.frames && !h.inputsNonSilent; ++f)
                h.inputsNonSilent = buffer[f] != 0;
            continue;
        }
        // Channel 0 gets the tone and other output channels the counter, so a stereo file carries
        // both marks for the same host frame.
        for (std::int32_t f = 0; f < h.frames; ++f)
            buffer[f] = info.channelNum == 0 ? sine(h.hostFrame + f) : counter(h.hostFrame + f);
    }
    // Bounded, so a long run does not grow it without end. A minute in blocks of 256 makes 10335
    // switches, of which the first 4096 are timed.
    if (h.switchTimes.size() < 4096)
        h.switchTimes.emplace_back(platform::audio::Clock::instance().nowNs(), h.hostFrame);
    h.hostFrame += h.frames;
    // The stall moves the shared stepped clock instead of sleeping, so the device sees time pass
    // that this callback used up.
    if (n == h.stallAtSwitch)
        platform::audio::Clock::instance().advanceNs(h.stallNs); // a host that took too long
    if (n + 1 == h.stopAtSwitch)
        h.stopResult.store(h.driver->stop()); // a host that stops from its own callback
    // Stored last because the waiting loops watch this count: once they see the target, the block,
    // the frame count and the result of a stop are in place.
    h.switches.store(n + 1);
}

// Counts the driver's notices so the tests can compare them with exact numbers, and answers 1 for
// those it handles. A selector outside the three gets 0, the ASIO answer for not supported.
std::int32_t asioMessage(std::int32_t selector, std::int32_t value, void*, double*)
{
    switch (selector) {
    case kAsioSelectorSupported:
        return value == kAsioResyncRequest || value == kAsioLatenciesChanged || value == kAsioResetRequest;
    case kAsioResyncRequest:
        ++host->resyncs;
        return 1;
    case kAsioResetRequest:
        ++host->resets;
        return 1;
    case kAsioLatenciesChanged:
        ++host->latencyChanges;
        return 1;
    default:
        return 0;
    }
}

void sampleRateDidChange(ASIOSampleRate) {}

// The last entry, the switch with time info, is null; that fits asioMessage(), which answers 0
// when asked whether time info is supported.
ASIOCallbacks callbacks{bufferSwitch, sampleRateDidChange, asioMessage, nullptr};

// Registers the module and creates a driver before a test, then releases and unregisters. The
// temporary home is a member, so it exists before SetUp() runs the tool. A test that releases the
// driver itself must set the pointer to null or to a new instance, or TearDown() releases it
// twice.
class AsioHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because creation by class id finds the module through the registry entries
        // the tool writes.
        ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
        // The class id serves as interface id too, as is the custom with ASIO drivers, which have
        // no common interface id.
        ASSERT_EQ(platform::createInstance(kDriverClassId, nullptr, kDriverClassId, reinterpret_cast<void**>(&driver)),
                  platform::kSOk);
        ASSERT_NE(driver, nullptr);
    }
    void TearDown() override
    {
        // Null when SetUp() failed early or when the test gave the driver back itself.
        if (driver)
            driver->release();
        testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    IASIO* driver = nullptr;
};

// A stretch of the output in which host frames follow one another without a break: where it starts
// in the file, which host frame that is, and how many frames it lasts.
struct Segment
{
    std::int64_t firstWavFrame;
    std::int64_t firstHostFrame;
    std::int64_t length;
};

// Splits the output into runs of host audio. Inside a run every frame must
// follow its predecessor (no gap, no repeat); a run after a gap must go on
// with later host frames than the run before it.
std::vector<Segment> analyse(const std::vector<std::int16_t>& samples)
{
    std::vector<Segment> segments;
    std::int64_t expectFrame = -1;
    // Samples are interleaved in pairs, left then right, so half their number is the number of
    // frames.
    for (std::size_t f = 0; f < samples.size() / 2; ++f) {
        const std::int16_t left = samples[2 * f];
        const std::int16_t right = samples[2 * f + 1];
        // Both channels must be zero to count as silence. The left one alone is zero at host
        // frames 0, 50, 100 and so on. Silence ends the current run; the next frame with sound
        // opens another.
        if (right == 0 && left == 0) {
            expectFrame = -1;
            continue;
        }
        if (expectFrame < 0) {
            // For the first run the counter is taken as being in its first cycle: a right sample
            // of 513 means host frame 512. A first run starting at host frame 32767 or later would
            // be placed a cycle too early.
            std::int64_t frame = right - 1;
            if (!segments.empty()) {
                const Segment& last = segments.back();
                const std::int64_t lastFrame = last.firstHostFrame + last.length - 1;
                // The counter tells the frame only modulo 32767, so this picks the nearest frame
                // after the last one heard that fits. With lastFrame 51199 (remainder 18432) and a
                // right sample of 20481, it gives 51199 + 1 + 2047 = 53247, whose remainder is
                // 20480. Adding 32767 - 1 keeps the dividend from going negative when the counter
                // has wrapped: lastFrame 32700 and a sample of 101 give 32867.
                frame = lastFrame + 1 + ((right - 1 - lastFrame % 32767) + 32767 - 1) % 32767;
            }
            // Pushed with length 0, because the same frame goes on to the check below and is
            // counted there.
            segments.push_back({std::int64_t(f), frame, 0});
            expectFrame = frame;
        }
        // The result above is always later than the last frame, so stale audio is caught here
        // instead: read as one counter cycle later, it is 32767 frames off, which shifts the
        // 100-frame sine by 67 frames and makes the left sample disagree.
        if (right != counter(expectFrame) || left != sine(expectFrame)) {
            ADD_FAILURE() << "output frame " << f << " holds " << left << ", " << right << " for host frame "
                          << expectFrame;
            // One failure is enough: after a mismatch the expected frame means nothing, and going
            // on would report the rest of the file too.
            return segments;
        }
        ++segments.back().length;
        ++expectFrame;
    }
    return segments;
}

} // namespace

// Uses its own temporary home instead of the fixture, since it checks the entries after one
// registration, a second one and the removal.
TEST(PellowRegistration, RoundTripThroughTheTool)
{
    testsupport::TempHome home;
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    // The module's own path, in its own case.
    EXPECT_EQ(readString(platform::RegistryRoot::ClassesRoot, kClassKey + "\\InprocServer32", ""), PELLOW_MODULE);
    EXPECT_EQ(readString(platform::RegistryRoot::ClassesRoot, kClassKey + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(readString(platform::RegistryRoot::ClassesRoot, kClassKey, ""), "ASIO Ombrel Driver");
    EXPECT_EQ(readString(platform::RegistryRoot::LocalMachine, kAsioKey, "CLSID"),
              platform::guidToString(kDriverClassId));
    EXPECT_EQ(readString(platform::RegistryRoot::LocalMachine, kAsioKey, "Description"), "ASIO Ombrel Driver");
    EXPECT_EQ(readString(platform::RegistryRoot::CurrentUser, kAsioKey, "CLSID"),
              platform::guidToString(kDriverClassId));

    // A second registration leaves one of each; a former entry goes.
    platform::RegistryKey former;
    ASSERT_EQ(platform::Registry::createKey(platform::RegistryRoot::LocalMachine, "SOFTWARE\\ASIO\\Ombrel",
                                            platform::kKeyAllAccess, former),
              platform::kRegSuccess);
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    EXPECT_FALSE(keyExists(platform::RegistryRoot::LocalMachine, "SOFTWARE\\ASIO\\Ombrel"));
    platform::RegistryKey asio;
    ASSERT_EQ(platform::Registry::openKey(platform::RegistryRoot::LocalMachine, "SOFTWARE\\ASIO",
                                          platform::kKeyRead, asio),
              platform::kRegSuccess);
    platform::RegistryKeyInfo info;
    ASSERT_EQ(platform::Registry::queryInfo(asio, info), platform::kRegSuccess);
    // One key is left below the ASIO key: a duplicate from the second registration or a surviving
    // former entry would make it two.
    EXPECT_EQ(info.subKeys, 1u);

    // A class key naming another file is replaced.
    platform::RegistryKey server;
    ASSERT_EQ(platform::Registry::openKey(platform::RegistryRoot::ClassesRoot, kClassKey + "\\InprocServer32",
                                          platform::kKeyAllAccess, server),
              platform::kRegSuccess);
    const std::string elsewhere = "/elsewhere/Pellow.so";
    // The length leaves out the terminating zero; the tool has to replace the value all the same.
    platform::Registry::setValue(server, "", platform::kRegSz, elsewhere.data(), std::uint32_t(elsewhere.size()));
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    EXPECT_EQ(readString(platform::RegistryRoot::ClassesRoot, kClassKey + "\\InprocServer32", ""), PELLOW_MODULE);

    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE}), 0);
    EXPECT_FALSE(keyExists(platform::RegistryRoot::ClassesRoot, kClassKey));
    EXPECT_FALSE(keyExists(platform::RegistryRoot::LocalMachine, kAsioKey));
    EXPECT_FALSE(keyExists(platform::RegistryRoot::CurrentUser, kAsioKey));
    void* object = nullptr;
    // With the class key gone, creation by class id has nothing to go by and must say the class is
    // not registered.
    EXPECT_EQ(platform::createInstance(kDriverClassId, nullptr, kDriverClassId, &object), platform::kRegDbEClassNotReg);
}

TEST(PellowRegistration, FailedRegistrationAnswersFailure)
{
    testsupport::TempHome home;
    // A registry that cannot be written: the home is a file, not a folder.
    const std::string blocked = home.path() + "/blocked";
    FILE* f = std::fopen(blocked.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    // The tool is a separate program and takes the home from the environment it inherits, so
    // changing the variable here is enough to redirect it.
    setenv("QUILLMARK_HOME", blocked.c_str(), 1);
    EXPECT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 1);
    // Put back before the temporary home goes out of scope, so nothing later works with the
    // blocked path.
    setenv("QUILLMARK_HOME", home.path().c_str(), 1);
}

// Talks to the module's COM exports directly and follows its unload answer through three holders:
// the living driver, the server lock and the factory.
TEST_F(AsioHostTest, ComServerAnswers)
{
    // Loading a library that is already in the process yields the same copy, so the exports see
    // the object count of the fixture's driver.
    void* module = dlopen(PELLOW_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module);
    auto getClassObject = reinterpret_cast<platform::DllGetClassObjectFunction>(dlsym(module, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<platform::DllCanUnloadNowFunction>(dlsym(module, "DllCanUnloadNow"));
    ASSERT_TRUE(getClassObject && canUnload);
    void* object = nullptr;
    EXPECT_EQ(getClassObject(platform::kIIDIUnknown, platform::kIIDIClassFactory, &object),
              platform::kClassEClassNotAvailable);
    // The class is known here but the interface asked of its factory is not, a different failure
    // from the unknown class above.
    EXPECT_EQ(getClassObject(kDriverClassId, kDriverClassId, &object), platform::kENoInterface);
    platform::IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(kDriverClassId, platform::kIIDIClassFactory, reinterpret_cast<void**>(&factory)),
              platform::kSOk);
    // Any non-null outer object asks for aggregation, which the factory must refuse; the factory
    // merely serves as a pointer at hand.
    platform::IUnknown* outer = reinterpret_cast<platform::IUnknown*>(factory);
    EXPECT_EQ(factory->createInstance(outer, kDriverClassId, &object), platform::kENoInterface);
    EXPECT_EQ(canUnload(), platform::kSFalse); // the fixture's driver lives
    factory->lockServer(1);
    driver->release();
    // Cleared so that TearDown() does not release it again.
    driver = nullptr;
    EXPECT_EQ(canUnload(), platform::kSFalse); // locked
    factory->lockServer(0);
    factory->release();
    // Asked once driver, lock and factory are gone; unloading is right only after this answer,
    // since the function pointers die with the module.
    EXPECT_EQ(canUnload(), platform::kSOk);
    dlclose(module);
}

// Channels and buffer sizes depend on init() and are refused before it, while the clock source and
// the driver's name are answered without it.
TEST_F(AsioHostTest, CallsBeforeInitAndErrorMessage)
{
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(driver->getChannels(&a, &b), ASE_NotPresent);
    EXPECT_EQ(driver->getBufferSize(&a, &b, &c, &d), ASE_NotPresent);
    ASIOClockSource clock{};
    std::int32_t count = 0;
    EXPECT_EQ(driver->getClockSources(&clock, &count), ASE_OK);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(clock.name, "Internal");
    EXPECT_EQ(driver->setClockSource(1), ASE_InvalidParameter);
    char name[64] = {};
    driver->getDriverName(name);
    EXPECT_STREQ(name, "ASIO Ombrel Driver");
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    char message[124] = {};
    driver->getErrorMessage(message);
    // The text for a driver on which nothing has failed yet; the failed start further down expects
    // another one.
    EXPECT_STREQ(message, "ASIO Ombrel Driver:\nUndefined Error !\nErrorcode: 000-0-0000");
    EXPECT_EQ(driver->getChannels(&a, &b), ASE_OK);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    ASIOChannelInfo info{};
    // Channel numbers count from 0 and names from 1: channel 1 is called "- 2", and channel 2 is
    // already out of range with two outputs.
    info.channel = 1;
    info.isInput = ASIOFalse;
    EXPECT_EQ(driver->getChannelInfo(&info), ASE_OK);
    EXPECT_STREQ(info.name, "Virtual Output - 2");
    EXPECT_EQ(info.type, ASIOSTInt16LSB);
    info.channel = 2;
    EXPECT_EQ(driver->getChannelInfo(&info), ASE_InvalidParameter);
    EXPECT_EQ(driver->canSampleRate(48000.0), ASE_OK);
    EXPECT_EQ(driver->canSampleRate(12345.0), ASE_NoClock);
}

// Walks through the order the driver enforces: create, then start, and dispose once. A refused
// createBuffers() must leave no buffers behind, which the refused start() and the later successful
// creation confirm.
TEST_F(AsioHostTest, BuffersAreRefusedForChannelsThatDoNotExist)
{
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    // The second entry names a channel that does not exist. Calls with a count of 1 leave it out,
    // so they test the size and the null pointer by themselves.
    ASIOBufferInfo infos[2] = {{ASIOFalse, 0, {}}, {ASIOFalse, 7, {}}};
    EXPECT_EQ(driver->createBuffers(infos, 2, 512, &callbacks), ASE_InvalidParameter);
    EXPECT_EQ(driver->createBuffers(infos, 1, 0, &callbacks), ASE_InvalidParameter);
    EXPECT_EQ(driver->createBuffers(nullptr, 1, 512, &callbacks), ASE_InvalidParameter);
    EXPECT_EQ(driver->start(), ASE_InvalidMode); // no buffers
    EXPECT_EQ(driver->createBuffers(infos, 1, 512, &callbacks), ASE_OK);
    EXPECT_NE(infos[0].buffers[0], nullptr);
    EXPECT_NE(infos[0].buffers[1], nullptr);
    // A second set is refused while the first exists; the host has to dispose of the buffers
    // before asking again.
    EXPECT_EQ(driver->createBuffers(infos, 1, 512, &callbacks), ASE_InvalidMode);
    EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
    EXPECT_EQ(driver->disposeBuffers(), ASE_InvalidMode);
}

namespace {

struct RunResult
{
    std::vector<Segment> segments;
    std::int64_t hostFrames = 0;
    int resyncs = 0;
    int resets = 0;
    int latencyChanges = 0;
    std::int32_t inputLatency = 0;
    std::int32_t outputLatency = 0;
    std::vector<std::int64_t> measuredLatencies;
    bool inputsNonSilent = false;
};

// Streams for about `seconds` of the stepped clock with two inputs and two outputs, then reads the
// WAV back and splits it with analyse(). A run without a stall is stopped from its own callback, a
// run with one from this thread, so both ways of stopping are covered.
RunResult run(IASIO* driver, const std::string& wavPath, std::int32_t frames, double seconds,
              std::int64_t stallAtSwitch = -1)
{
    RunResult result;
    Host h;
    // Must be in place before createBuffers(), which hands the driver the callbacks that use it.
    host = &h;
    h.driver = driver;
    h.frames = frames;
    h.stallAtSwitch = stallAtSwitch;
    // With 512 frames this is 1792 frames, about 40.6 ms.
    h.stallNs = std::uint64_t(3.5 * frames / kRate * 1e9); // past two buffers
    h.infos = {{ASIOTrue, 0, {}}, {ASIOTrue, 1, {}}, {ASIOFalse, 0, {}}, {ASIOFalse, 1, {}}};
    setenv("QUILLMARK_AUDIO_OUT", wavPath.c_str(), 1);
    EXPECT_EQ(driver->createBuffers(h.infos.data(), std::int32_t(h.infos.size()), frames, &callbacks), ASE_OK);
    EXPECT_EQ(driver->getLatencies(&result.inputLatency, &result.outputLatency), ASE_OK);
    // Whole blocks, rounded down: 60 seconds in blocks of 256 give 10335 switches, or 2645760
    // frames.
    const std::int64_t target = std::int64_t(seconds * kRate / frames);
    if (stallAtSwitch < 0)
        h.stopAtSwitch = target;
    // Read just before start(), because the file begins there and the latency calculation below
    // measures from this moment.
    h.startNs = platform::audio::Clock::instance().nowNs();
    EXPECT_EQ(driver->start(), ASE_OK);
    // Measured on the real clock, not the stepped one, so a stream that makes no progress ends in
    // failed checks instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (h.switches.load() < target && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (h.stopAtSwitch < 0) {
        EXPECT_EQ(driver->stop(), ASE_OK);
    } else {
        EXPECT_EQ(h.stopResult.load(), ASE_OK);
        // Refused because the callback's stop already took effect. If the deadline ended the wait
        // instead, this call is the one that stops the stream.
        EXPECT_EQ(driver->stop(), ASE_InvalidMode); // already stopped
    }
    EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
    unsetenv("QUILLMARK_AUDIO_OUT");
    platform::audio::Format format;
    std::vector<std::int16_t> samples;
    EXPECT_TRUE(platform::audio::readWav16(wavPath, format, samples));
    result.segments = analyse(samples);
    result.hostFrames = h.hostFrame;
    result.resyncs = h.resyncs;
    result.resets = h.resets;
    result.latencyChanges = h.latencyChanges;
    result.inputsNonSilent = h.inputsNonSilent;
    // Output latency as heard: where a switch's first frame lands in the
    // file, against when the switch happened (the file starts at start()).
    if (!result.segments.empty()) {
        const Segment& s = result.segments.front();
        // Switches whose block is not in the first run are left out, as their place in the file
        // cannot be computed from it; so is the block at host frame 0.
        for (const auto& [ns, hostFrame] : h.switchTimes) {
            if (hostFrame < s.firstHostFrame || hostFrame >= s.firstHostFrame + s.length || hostFrame == 0)
                continue;
            // An example with a run that puts host frame 0 at file frame 512: a switch 23.22 ms
            // after the start (1024 frames) that hands over host frame 1024 has its sound at file
            // frame 1536, so its latency is 512 frames.
            const std::int64_t wavFrame = s.firstWavFrame + (hostFrame - s.firstHostFrame);
            const double switchFrame = double(ns - h.startNs) * kRate / 1e9;
            result.measuredLatencies.push_back(wavFrame - std::int64_t(std::llround(switchFrame)));
        }
    }
    // The Host is a local of this function, so the pointer must not outlive it; the stream is
    // stopped and its buffers are gone by now.
    host = nullptr;
    return result;
}

} // namespace

// The parameter is the block size in frames that the host asks for.
class AsioHostRun : public AsioHostTest, public ::testing::WithParamInterface<std::int32_t>
{
};

TEST_P(AsioHostRun, MinuteOfSineArrivesWholeWithoutXruns)
{
    const std::int32_t frames = GetParam();
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    // Sixty seconds of stepped time; how long the test itself takes depends on how fast the clock
    // is stepped.
    const RunResult r = run(driver, dir.path() + "/out.wav", frames, 60.0);
    // One run of host audio from the first frame, holding every frame up to
    // the last the device played.
    ASSERT_EQ(r.segments.size(), 1u);
    EXPECT_EQ(r.segments[0].firstHostFrame, 0);
    // Up to four blocks may be missing at the end, since blocks handed over shortly before the
    // stop need not be played. For 256 frames the bound is 2646000 - 1024 = 2644976, against
    // 2645760 handed over.
    EXPECT_GE(r.segments[0].length, std::int64_t(60 * kRate) - 4 * frames);
    EXPECT_LE(r.segments[0].length, r.hostFrames);
    EXPECT_LE(r.hostFrames, std::int64_t(60 * kRate) + frames); // stopped from the callback, at once
    EXPECT_EQ(r.resyncs, 0);
    EXPECT_EQ(r.resets, 0);
    // Inputs were running beside the outputs (full duplex): the tone came in.
    EXPECT_TRUE(r.inputsNonSilent);
    EXPECT_EQ(r.latencyChanges, 1);
    // What the driver reports: the device's buffer setting plus its extra latency (0).
    EXPECT_EQ(r.outputLatency, 2048);
    // Both latencies are expected to be the same for the three block sizes tested: they follow the
    // stored setting, not the size passed to createBuffers().
    EXPECT_EQ(r.inputLatency, 7 * 2048);
    ASSERT_FALSE(r.measuredLatencies.empty());
    // As heard: a buffer filled at one switch goes out at the next, written
    // one block ahead of the device's write cursor.
    for (std::int64_t latency : r.measuredLatencies) {
        // With blocks of 512 frames the latency must lie between 512 and 1536 frames.
        EXPECT_GE(latency, frames);
        EXPECT_LE(latency, 3 * frames);
    }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, AsioHostRun, ::testing::Values(256, 512, 1024));

// The stored buffer sizes of every port the driver keeps settings for, each
// set to `size` first when one is given.
std::vector<std::uint32_t> storedBufferSizes(const std::string& path, std::uint32_t size = 0, int depth = 0)
{
    // Walks the tree below `path` depth first and gathers the sizes on the way. A key that cannot
    // be opened adds nothing. A size of 0 means read only, so 0 itself cannot be stored this way.
    std::vector<std::uint32_t> sizes;
    platform::RegistryKey key;
    if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, path, platform::kKeyAllAccess, key) !=
        platform::kRegSuccess)
        return sizes;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    // The length is checked and the type is not; a value that isn't four bytes long is skipped and
    // left as it is.
    if (platform::Registry::queryValue(key, "Buffersize [Sample]", type, data) == platform::kRegSuccess &&
        data.size() == 4) {
        if (size)
            platform::Registry::setValue(key, "Buffersize [Sample]", platform::kRegDword, &size, 4);
        std::uint32_t stored = 0;
        std::memcpy(&stored, data.data(), 4);
        // `data` still holds the value read before the write, so after setting, the new size is
        // reported.
        sizes.push_back(size ? size : stored);
    }
    std::string name;
    // The depth limit lets the walk reach four levels below the starting key. Writing values adds
    // or removes no subkeys, so the indices stay valid during the walk.
    for (std::uint32_t i = 0; depth < 4 && platform::Registry::enumKey(key, i, name) == platform::kRegSuccess; ++i)
        for (std::uint32_t s : storedBufferSizes(path + "\\" + name, size, depth + 1))
            sizes.push_back(s);
    return sizes;
}

class AsioHostBufferSize : public AsioHostTest, public ::testing::WithParamInterface<std::int32_t>
{
};

// Shows that the stored setting reaches the host in two ways: as the preferred block size and as
// the reported output latency.
TEST_P(AsioHostBufferSize, TheStoredSizeIsTheHostsBlockAndTheLatency)
{
    const std::int32_t size = GetParam();
    // A first run writes the ports' settings; the user then sets the size.
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    // The running instance goes before the settings change, so the size is taken up by a new one
    // at its init().
    driver->release();
    driver = nullptr;
    // An empty list would mean no port had settings yet; nothing would have been changed, and the
    // loop at the end would check nothing.
    ASSERT_FALSE(storedBufferSizes("SOFTWARE\\ASIO", std::uint32_t(size)).empty());
    ASSERT_EQ(platform::createInstance(kDriverClassId, nullptr, kDriverClassId, reinterpret_cast<void**>(&driver)),
              platform::kSOk);
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    std::int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    ASSERT_EQ(driver->getBufferSize(&minimum, &maximum, &preferred, &granularity), ASE_OK);
    EXPECT_EQ(preferred, size);
    EXPECT_LE(minimum, size);
    const RunResult r = run(driver, dir.path() + "/out.wav", preferred, 2.0);
    ASSERT_EQ(r.segments.size(), 1u);
    EXPECT_EQ(r.resyncs, 0);
    EXPECT_EQ(r.outputLatency, size);
    // As heard: the blocks as above, plus the virtual device's own lead of 4 ms
    // between its play and write cursors, which small blocks make count.
    constexpr std::int64_t kDeviceLead = 44100 / 250;
    ASSERT_FALSE(r.measuredLatencies.empty());
    for (std::int64_t latency : r.measuredLatencies) {
        EXPECT_GE(latency, size);
        // The lead is 176 frames after integer division. For a block of 64 the bound is 3 * 64 +
        // 176 = 368, so the lead is nearly half of it; for 512 it is 1712.
        EXPECT_LE(latency, 3 * size + kDeviceLead);
    }
    // Kept as the user set it.
    for (std::uint32_t stored : storedBufferSizes("SOFTWARE\\ASIO"))
        EXPECT_EQ(stored, std::uint32_t(size));
}

INSTANTIATE_TEST_SUITE_P(SmallSizes, AsioHostBufferSize, ::testing::Values(64, 128, 256, 512));

namespace {

// Plays the sine into the virtual output for about `seconds`, as a host does
// between a driver's creation and its release; what the WAV then holds.
std::vector<std::int16_t> record(IASIO* driver, const std::string& wavPath, std::int32_t frames, double seconds,
                                 platform::audio::Format& format)
{
    // The stall and stop numbers keep their -1, so the callback does neither and the stream is
    // stopped from this thread. The host may therefore hand over a few more blocks than the
    // target.
    Host h;
    host = &h;
    h.driver = driver;
    h.frames = frames;
    h.infos = {{ASIOFalse, 0, {}}, {ASIOFalse, 1, {}}};
    setenv("QUILLMARK_AUDIO_OUT", wavPath.c_str(), 1);
    EXPECT_EQ(driver->createBuffers(h.infos.data(), std::int32_t(h.infos.size()), frames, &callbacks), ASE_OK);
    // Reckoned with kRate whatever rate the driver runs at: one second in blocks of 512 is 86
    // switches, or 44032 frames, at 48000 Hz as well.
    const std::int64_t target = std::int64_t(seconds * kRate / frames);
    EXPECT_EQ(driver->start(), ASE_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (h.switches.load() < target && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(driver->stop(), ASE_OK);
    EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
    unsetenv("QUILLMARK_AUDIO_OUT");
    host = nullptr;
    std::vector<std::int16_t> samples;
    EXPECT_TRUE(platform::audio::readWav16(wavPath, format, samples));
    return samples;
}

} // namespace

// A host restarts the driver for a new buffer size by releasing it and
// creating it again: the take recorded so far stays in the file, which goes
// on; in another sample rate it cannot go on, and is kept beside the new one.
TEST_F(AsioHostTest, ARestartGoesOnInTheTakeAndAnotherRateKeepsItBeside)
{
    const std::string wav = dir.path() + "/out.wav", aside = dir.path() + "/out-take-1.wav";
    platform::audio::Format format;
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    const std::vector<std::int16_t> first = record(driver, wav, 512, 1.0, format);
    // The size counts samples of both channels, so this asks for more than half a second; 86
    // blocks of 512 frames make 88064 samples handed over.
    ASSERT_GT(first.size(), 44100u);

    const auto restart = [&] {
        driver->release();
        driver = nullptr;
        ASSERT_EQ(platform::createInstance(kDriverClassId, nullptr, kDriverClassId, reinterpret_cast<void**>(&driver)),
                  platform::kSOk);
        ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    };
    restart();
    testing::internal::CaptureStderr();
    // A different block size on purpose, the usual reason for such a restart. Standard error is
    // captured around this call alone, so the message looked for below comes from this recording.
    const std::vector<std::int16_t> both = record(driver, wav, 1024, 1.0, format);
    std::string told = testing::internal::GetCapturedStderr();
    ASSERT_GT(both.size(), first.size() + 44100u);
    // The comparison reads as many samples from the second take as the first holds; the size check
    // above has to come before it.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin())) << "the first take was written over";
    EXPECT_NE(told.find("recording goes on in \"" + wav + "\""), std::string::npos) << told;
    EXPECT_FALSE(std::filesystem::exists(aside));

    restart();
    // The new rate is set after init() and before record() makes the buffers, so the whole second
    // stream runs at it.
    ASSERT_EQ(driver->setSampleRate(48000.0), ASE_OK);
    testing::internal::CaptureStderr();
    const std::vector<std::int16_t> fresh = record(driver, wav, 512, 1.0, format);
    told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(format.rate, 48000u);
    EXPECT_GT(fresh.size(), 48000u);
    EXPECT_NE(told.find("the take so far is kept in \"" + aside + "\""), std::string::npos) << told;
    platform::audio::Format keptFormat;
    std::vector<std::int16_t> kept;
    ASSERT_TRUE(platform::audio::readWav16(aside, keptFormat, kept));
    EXPECT_EQ(keptFormat.rate, 44100u);
    // Compared with `both` and not with `first`: the kept file holds the two takes recorded into
    // it before the rate changed.
    EXPECT_TRUE(kept == both) << "the kept take differs from what was recorded";
}

// The stall comes at switch 100, which hands over host frame 51200, and lasts three and a half
// blocks, or 1792 frames. The driver must ask for one resync and leave one stretch of silence
// between two runs.
TEST_F(AsioHostTest, StalledHostShowsAsOneGap)
{
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    const RunResult r = run(driver, dir.path() + "/out.wav", 512, 5.0, 100);
    EXPECT_EQ(r.resyncs, 1);
    // Lists the runs when their number is wrong, before the check below ends the test; with two
    // runs the loop has nothing to go through.
    for (const Segment& s : r.segments.size() == 2 ? std::vector<Segment>{} : r.segments)
        std::printf("segment: output frame %lld, host frame %lld, %lld frames\n", (long long)s.firstWavFrame,
                    (long long)s.firstHostFrame, (long long)s.length);
    ASSERT_EQ(r.segments.size(), 2u);
    const Segment& before = r.segments[0];
    const Segment& after = r.segments[1];
    EXPECT_EQ(before.firstHostFrame, 0);
    // Later host audio after the gap: nothing stale is heard again.
    EXPECT_GT(after.firstHostFrame, before.firstHostFrame + before.length - 1);
}

TEST_F(AsioHostTest, WithoutCaptureDevicesInputBuffersAreSilenceForEveryChannelAsked)
{
    // "Emulmode" bit 2: no capture devices are looked for.
    platform::RegistryKey settings;
    ASSERT_EQ(platform::Registry::createKey(platform::RegistryRoot::CurrentUser, kAsioKey, platform::kKeyAllAccess,
                                            settings),
              platform::kRegSuccess);
    const std::uint8_t emulmode = 0x6;
    // Written before init(), so it is in the registry when the driver sets itself up.
    platform::Registry::setValue(settings, "Emulmode", platform::kRegBinary, &emulmode, 1);
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    std::int32_t inputs = 0, outputs = 0;
    ASSERT_EQ(driver->getChannels(&inputs, &outputs), ASE_OK);
    EXPECT_EQ(inputs, 2);
    ASIOChannelInfo info{};
    info.isInput = ASIOTrue;
    info.channel = 1;
    ASSERT_EQ(driver->getChannelInfo(&info), ASE_OK);
    EXPECT_STREQ(info.name, "Channel - 2");
    // More input entries than the two channels: each gets silence of its own.
    ASIOBufferInfo infos[5] = {{ASIOTrue, 0, {}}, {ASIOTrue, 1, {}}, {ASIOTrue, 1, {}}, {ASIOTrue, 0, {}},
                               {ASIOFalse, 0, {}}};
    // Channels 0 and 1 are asked for twice, so four input entries share two channels.
    ASSERT_EQ(driver->createBuffers(infos, 5, 512, &callbacks), ASE_OK);
    std::set<void*> distinct;
    for (int i = 0; i < 4; ++i)
        for (void* buffer : infos[i].buffers) {
            ASSERT_NE(buffer, nullptr);
            distinct.insert(buffer);
            const auto* samples = static_cast<const std::int16_t*>(buffer);
            // Looked at without starting the stream: the buffers must hold silence from their
            // creation on.
            for (int f = 0; f < 512; ++f)
                ASSERT_EQ(samples[f], 0);
        }
    // Four input entries with two halves make eight pointers; fewer distinct ones would mean that
    // entries share memory.
    EXPECT_EQ(distinct.size(), 8u);
    EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
}

TEST_F(AsioHostTest, FailedStartIsReportedAndLeavesTheStreamStopped)
{
    // A stored rate no device takes: every port fails to make its ring.
    platform::RegistryKey settings;
    ASSERT_EQ(platform::Registry::createKey(platform::RegistryRoot::CurrentUser, kAsioKey, platform::kKeyAllAccess,
                                            settings),
              platform::kRegSuccess);
    const std::uint32_t rate = 200000;
    platform::Registry::setValue(settings, "SampleRate", platform::kRegDword, &rate, 4);
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    ASIOBufferInfo infos[2] = {{ASIOFalse, 0, {}}, {ASIOFalse, 1, {}}};
    // Creating the buffers still succeeds with this rate; the failure shows at start().
    ASSERT_EQ(driver->createBuffers(infos, 2, 512, &callbacks), ASE_OK);
    EXPECT_EQ(driver->start(), ASE_NotPresent);
    EXPECT_EQ(driver->stop(), ASE_InvalidMode); // not running
    char message[124] = {};
    driver->getErrorMessage(message);
    EXPECT_STREQ(message, "ASIO Ombrel Driver:\nThere is currently no info available.\nErrorcode: FE2-6-020B");
    EXPECT_EQ(driver->start(), ASE_NotPresent); // tried again, not refused as running
    // The failed starts leave the buffers in place, so they are disposed of as usual.
    EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
}

// ---- The driver's dialogs, driven through X as a person would ----

namespace {

// Steps that the driver's pump runs while its dialog waits: each when its
// condition holds, at least a few pump calls after the one before.
struct DialogScript
{
    testsupport::XTestInput input;
    // A step answers true when it is done; false means its condition does not hold yet, and it is
    // tried again at the next pump call.
    std::vector<std::function<bool()>> steps;
    std::size_t next = 0;
    int calls = 0, lastStepCall = 0;
    static void pump(void* context)
    {
        auto& s = *static_cast<DialogScript*>(context);
        ++s.calls;
        // The count of eight starts at 0, so the first step waits too. The pause gives the dialog
        // time to handle the input of the step before.
        if (s.next >= s.steps.size() || s.calls - s.lastStepCall < 8)
            return;
        if (s.steps[s.next]()) {
            // Done before the step counts as finished, so its input has gone out to the X server
            // when the pause begins.
            s.input.sync();
            ++s.next;
            s.lastStepCall = s.calls;
        }
        // A dialog that never shows must not hang the test.
        if (s.calls > 2000)
            std::abort();
    }
    // The record points back at this script, so the script must stay where it is for as long as
    // the driver may call the pump.
    AsioHostWindow record()
    {
        AsioHostWindow r;
        r.pump = &DialogScript::pump;
        r.context = this;
        return r;
    }
};

// The viewable top-level X window whose name starts with the text; 0 when none.
Window windowNamed(Display* d, const std::string& prefix)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        // The name is fetched just for viewable windows; for the others it stays null and there is
        // nothing to free.
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && XFetchName(d, children[i], &name) &&
            name && std::string(name).rfind(prefix, 0) == 0)
            found = children[i];
        if (name)
            XFree(name);
    }
    // Xlib allocates both the list of children and each fetched name, and the caller has to free
    // them.
    if (children)
        XFree(children);
    return found;
}

// A control's rectangle on the root window, from the dialog's own template.
platform::IRect controlOnScreen(testsupport::XTestInput& input, Window dialog, std::uint32_t dialogId,
                                std::uint32_t control)
{
    platform::DialogTemplate t;
    EXPECT_TRUE(platform::loadDialogTemplate(nullptr, dialogId, platform::kDialogDefaultLanguage, t));
    // The template gives positions inside the dialog in dialog units. They become pixels first and
    // are then moved by the dialog's origin on the root window, because the pointer is steered in
    // root coordinates.
    const auto [x, y] = input.rootOrigin(dialog);
    for (const platform::DialogItem& item : t.items)
        if (item.id == control) {
            platform::IRect r = platform::dialogUnitsToPixels(t, item.x, item.y, item.cx, item.cy);
            return {r.left + x, r.top + y, r.right + x, r.bottom + y};
        }
    ADD_FAILURE() << "no control " << control;
    // An empty rectangle lets the script go on; the failure has been noted already.
    return {};
}

class PellowDialogs : public AsioHostTest
{
protected:
    void SetUp() override
    {
        // Cleared before the base class creates the driver, since these tests need the dialogs to
        // appear.
        unsetenv("QUILLMARK_NONINTERACTIVE");
        AsioHostTest::SetUp();
        host = &h;
        h.driver = driver;
    }
    void TearDown() override
    {
        // The driver is released while `host` still points at a living Host, in case it calls back
        // on the way; the pointer is cleared afterwards.
        AsioHostTest::TearDown();
        // Put back for the tests that follow in the same process.
        setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
        host = nullptr;
    }
    Host h;
    DialogScript script;
};

constexpr std::uint32_t kSetupDialog = 121, kPlaybackList = 1101, kBufferHeader = 1027;

TEST_F(PellowDialogs, OkWithANewBufferSizeAsksForAResetAndTheNextInitOffersIt)
{
    ASSERT_TRUE(script.input.ok());
    AsioHostWindow record = script.record();
    ASSERT_EQ(driver->init(&record), ASIOTrue);
    ASIOBufferInfo infos[2] = {{ASIOFalse, 0, {}}, {ASIOFalse, 1, {}}};
    ASSERT_EQ(driver->createBuffers(infos, 2, 1024, &callbacks), ASE_OK);
    Display* d = script.input.display();
    Window dialog = 0;
    ASIOError second = ASE_OK;
    // The steps capture locals of this test by reference. That holds because controlPanel() runs
    // them from its pump and returns only when the dialog has closed.
    script.steps = {
        [&] { return (dialog = windowNamed(d, "ASIO Ombrel Setup")) != 0; },
        [&] {
            // A second control panel while this one is open.
            second = driver->controlPanel();
            const platform::IRect header = controlOnScreen(script.input, dialog, kSetupDialog, kBufferHeader);
            const platform::IRect list = controlOnScreen(script.input, dialog, kSetupDialog, kPlaybackList);
            // The column's header gives the horizontal position and the list's top the vertical
            // one; 8 pixels down lies in the first row. The double click opens the cell for
            // typing.
            script.input.moveTo((header.left + header.right) / 2, list.top + 8);
            script.input.doubleClick();
            return true;
        },
        [&] { return script.input.typeText("768"); },
        [&] {
            script.input.tapKey(XK_Return);
            return true;
        },
        [&] {
            const platform::IRect ok = controlOnScreen(script.input, dialog, kSetupDialog, 1);
            script.input.moveTo((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
            script.input.click();
            return true;
        },
    };
    EXPECT_EQ(driver->controlPanel(), ASE_OK);
    // Shows that the dialog was closed by the script's last click and not before its steps were
    // through.
    EXPECT_EQ(script.next, script.steps.size());
    EXPECT_EQ(second, ASE_InvalidMode);
    EXPECT_EQ(h.resets.load(), 1);
    // From here on the test does what a host does on a reset request: dispose, release, create and
    // initialise again.
    EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
    driver->release();
    driver = nullptr;
    ASSERT_EQ(platform::createInstance(kDriverClassId, nullptr, kDriverClassId, reinterpret_cast<void**>(&driver)),
              platform::kSOk);
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    std::int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    ASSERT_EQ(driver->getBufferSize(&minimum, &maximum, &preferred, &granularity), ASE_OK);
    // The size typed into the dialog, not the 1024 the old buffers had, so it must have gone
    // through the stored settings.
    EXPECT_EQ(preferred, 768);
}

TEST_F(PellowDialogs, ClearingTheBoxOfTheNoInputMessageSetsItsAlertBit)
{
    ASSERT_TRUE(script.input.ok());
    platform::RegistryKey settings;
    ASSERT_EQ(platform::Registry::createKey(platform::RegistryRoot::CurrentUser, kAsioKey, platform::kKeyAllAccess,
                                            settings),
              platform::kRegSuccess);
    const std::uint8_t emulmode = 0x6; // no capture devices
    platform::Registry::setValue(settings, "Emulmode", platform::kRegBinary, &emulmode, 1);
    Display* d = script.input.display();
    Window dialog = 0;
    auto clickControl = [&](std::uint32_t id) {
        // Near the left edge, where the box itself is drawn, and halfway down the control. The
        // same spot also hits the button used in the last step.
        const platform::IRect r = controlOnScreen(script.input, dialog, 127, id);
        script.input.moveTo(r.left + 5, (r.top + r.bottom) / 2);
        script.input.click();
        return true;
    };
    script.steps = {[&] { return (dialog = windowNamed(d, "ASIO Ombrel Driver")) != 0; },
                    [&] { return clickControl(1061); }, [&] { return clickControl(1); }};
    AsioHostWindow record = script.record();
    // Here the message appears during init(), which runs the steps from its own pump and still
    // succeeds after the message is dismissed.
    ASSERT_EQ(driver->init(&record), ASIOTrue);
    EXPECT_EQ(script.next, script.steps.size());
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    ASSERT_EQ(platform::Registry::queryValue(settings, "Alert", type, data), platform::kRegSuccess);
    ASSERT_EQ(data.size(), 4u);
    // The value has four bytes with the lowest first, so data[0] holds the bits 0 to 7 and 0x8 is
    // bit 3. The other bits are left open.
    EXPECT_TRUE(data[0] & 0x8);
}

TEST_F(AsioHostTest, WithoutADisplayTheControlPanelReturnsAtOnceAndChangesNothing)
{
    ASSERT_EQ(driver->init(nullptr), ASIOTrue);
    Host h;
    host = &h;
    ASIOBufferInfo infos[2] = {{ASIOFalse, 0, {}}, {ASIOFalse, 1, {}}};
    ASSERT_EQ(driver->createBuffers(infos, 2, 1024, &callbacks), ASE_OK);
    // Taken after init() and createBuffers(), so settings written by those do not count as changes
    // made by the control panel.
    const std::string before = testsupport::dumpRegistryTree("SOFTWARE\\ASIO");
    testing::internal::CaptureStderr();
    EXPECT_EQ(driver->controlPanel(), ASE_OK);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::dumpRegistryTree("SOFTWARE\\ASIO"), before);
    EXPECT_EQ(h.resets.load(), 0);
    // The buffers go before the pointer is cleared, so no callback can find it null.
    EXPECT_EQ(driver->disposeBuffers(), ASE_OK);
    host = nullptr;
}

} // namespace
