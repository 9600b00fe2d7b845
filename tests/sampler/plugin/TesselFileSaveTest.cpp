// Program and bank files are written whole or not at all, a failed save says
// why and keeps the old file, and a file whose sizes lie is refused.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/persistence/FAlertHook.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"
#include "PluginTestSupport.h"

namespace tesselfilesavetest {

namespace {

using plugintest::bigEndian32;
using plugintest::quietHost;

// Reads the raw bytes. A file that cannot be opened gives an empty vector, not an error, so
// callers notice it only through a comparison or a size.
std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
// function returns and the file can be loaded at once.
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Gives bare names in the unspecified order of the directory iterator, so a comparison with a list
// holds reliably only for one entry at most.
std::vector<std::string> entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Kept at namespace scope because recordAlert is a free function with no object to store into.
std::string lastAlert;

// Takes a null message as empty text, and clears dontAskAgain so that no later alert is suppressed
// on its account.
int32_t recordAlert(const char* message, const char*, const char*, const char*, bool* dontAskAgain)
{
    lastAlert = message ? message : "";
    if (dontAskAgain)
        *dontAskAgain = false;
    return 1;
}

// Alerts are recorded instead of written out while it lives.
class AlertRecorder
{
public:
    // The handler in place before is remembered first and put back by the destructor, so recorders
    // nest and a test that leaves early still restores it. Clearing the text keeps an earlier
    // alert from satisfying a check.
    AlertRecorder() : previous(getQuestionAlertFunction())
    {
        lastAlert.clear();
        setQuestionAlertFunction(recordAlert);
    }
    ~AlertRecorder() { setQuestionAlertFunction(previous); }

private:
    FQuestionAlertFunction previous;
};

enum class Kind { Program, Bank };

// Also supplies the suffix of the parameterized test names, which the kill test uses to build its
// child's filter; the two must stay the same.
const char* nameOf(Kind kind)
{
    return kind == Kind::Bank ? "bank" : "program";
}

// Bank files show the gain, program files the program's name.
void setState(VstSamplerEdit& sampler, Kind kind, int32_t state)
{
    if (kind == Kind::Bank)
        sampler.setParameter(0, state == 0 ? 0.25f : 0.75f);
    else
        sampler.getProgramPatch(0)->setName(state == 0 ? "First" : "Second, with a longer name");
}

bool save(VstSamplerEdit& sampler, Kind kind, const std::filesystem::path& path)
{
    return kind == Kind::Bank ? sampler.saveBankFile(path.c_str()) : sampler.saveProgramFile(path.c_str(), 0);
}

// The state a file loads as, -1 when it is refused.
int32_t loadedState(VstSamplerEdit& sampler, Kind kind, const std::filesystem::path& path)
{
    if (kind == Kind::Bank) {
        // The gain is first moved to 0.5, which is neither state, so a load that reports success
        // but changes nothing returns 2 and not the state set before.
        sampler.setParameter(0, 0.5f);
        if (!sampler.loadBankFile(path.c_str()))
            return -1;
        const float gain = sampler.getParameter(0);
        return std::fabs(gain - 0.25f) < 1e-6f ? 0 : std::fabs(gain - 0.75f) < 1e-6f ? 1 : 2;
    }
    // Program files are saved from program 0 and loaded into program 1, whose name is first set to
    // one that matches neither state.
    sampler.getProgramPatch(1)->setName("None");
    if (!sampler.loadProgramFile(path.c_str(), 1))
        return -1;
    const std::string& name = sampler.getProgramPatch(1)->getName();
    return name == "First" ? 0 : name == "Second, with a longer name" ? 1 : 2;
}

// Pairs effOpen with effClose around a sampler's life. The member is constructed before the
// constructor's body runs and destroyed after the destructor's body, so both calls reach a live
// object.
struct OpenedSampler
{
    OpenedSampler() { sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0); }
    ~OpenedSampler() { sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0); }
    VstSamplerEdit sampler{quietHost};
};

using testsupport::readOnlyFolder;

class TesselFileSaveTest : public ::testing::TestWithParam<Kind>
{
protected:
    // Only builds the path; SetUp creates the folder. Saves get a folder of their own, so the wave
    // files written directly under home do not show up in its listing.
    std::filesystem::path file(const char* name) { return std::filesystem::path(home.path()) / "files" / name; }

    void SetUp() override { std::filesystem::create_directories(std::filesystem::path(home.path()) / "files"); }

    // Declared before the sampler, so the temporary home exists when the sampler opens and is
    // removed only after it has closed.
    testsupport::TempHome home;
    OpenedSampler opened;
    VstSamplerEdit& sampler = opened.sampler;
};

} // namespace

// The save fails, says so with the file's name and the reason, and the file
// on disk is the old one byte for byte, still loading whole.
TEST_P(TesselFileSaveTest, AFailedSaveSaysWhyAndKeepsTheOldFile)
{
    const Kind kind = GetParam();
    const std::filesystem::path path = file(kind == Kind::Bank ? "keep.fxb" : "keep.fxp");
    setState(sampler, kind, 0);
    ASSERT_TRUE(save(sampler, kind, path));
    const std::vector<uint8_t> old = readFile(path);
    setState(sampler, kind, 1);

    struct Case
    {
        const char* name;
        // Runs the given body while writes are hindered and returns the errno value the alert must
        // describe, or 0 when the hindrance could not be set up.
        std::function<int(const std::function<void()>&)> failing;
    } cases[] = {
        {"full", [](const std::function<void()>& body) {
             // On Linux a write past the process's file size limit fails with EFBIG, hence the
             // value returned below.
             testsupport::FileSizeLimit limit(64);
             body();
             return EFBIG;
         }},
        {"read-only", [&](const std::function<void()>& body) { return readOnlyFolder(path.parent_path(), body); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertRecorder alerts;
        // Starts as true, so the check below passes only if the body really ran and the save
        // returned false.
        bool saved = true;
        const int error = c.failing([&] { saved = save(sampler, kind, path); });
        if (error == 0) {
            // Root without the right to mount: nothing here can refuse a write.
            std::printf("not tested: the folder cannot be made read-only here\n");
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_NE(lastAlert.find(path.string()), std::string::npos) << lastAlert;
        // strerrordesc_np gives the untranslated description of the error number, so the alert
        // must carry the English text.
        EXPECT_NE(lastAlert.find(strerrordesc_np(error)), std::string::npos) << lastAlert;
        EXPECT_EQ(lastAlert.find("not enough memory"), std::string::npos) << lastAlert;
        EXPECT_EQ(readFile(path), old);
        // The saved file must be the folder's only entry, which also shows that no partial or
        // temporary file stayed behind.
        EXPECT_EQ(entries(path.parent_path()), std::vector<std::string>{path.filename().string()});
        EXPECT_EQ(loadedState(sampler, kind, path), 0);
    }
}

// The sizes a file declares are checked against each other and against what
// it holds; bytes behind the declared end, as saves written in place left
// them, are not read.
TEST_P(TesselFileSaveTest, AFileWhoseSizesLieIsRefused)
{
    const Kind kind = GetParam();
    const std::filesystem::path path = file(kind == Kind::Bank ? "sizes.fxb" : "sizes.fxp");
    // In both formats 28 bytes of fields come first. A bank then has 128 more bytes before its
    // chunk size (28 + 128 = 156), a program its 28-byte name (28 + 28 = 56).
    const size_t chunkSizeAt = kind == Kind::Bank ? 156 : 56;
    setState(sampler, kind, 0);
    ASSERT_TRUE(save(sampler, kind, path));
    const std::vector<uint8_t> original = readFile(path);
    // The byte size at offset 4 counts what follows the first 8 bytes, the chunk size what follows
    // its own field. A program file of 1060 bytes would declare 1052 and 1000.
    ASSERT_EQ(bigEndian32(&original[4]), original.size() - 8);
    ASSERT_EQ(bigEndian32(&original[chunkSizeAt]), original.size() - chunkSizeAt - 4);

    // Shifts the two declared sizes and leaves the file's length alone. With (1, 1) they still
    // agree with each other but reach one byte past the end; with (1, 0) they contradict each
    // other.
    auto sizes = [&](int64_t byteDelta, int64_t chunkDelta) {
        std::vector<uint8_t> bytes = original;
        plugintest::putBigEndian32(bytes, 4, uint32_t(int64_t(bigEndian32(&bytes[4])) + byteDelta));
        plugintest::putBigEndian32(bytes, chunkSizeAt, uint32_t(int64_t(bigEndian32(&bytes[chunkSizeAt])) + chunkDelta));
        return bytes;
    };
    // The sizes stay as saved, so they now promise one byte more than the file holds.
    std::vector<uint8_t> cut(original.begin(), original.end() - 1);
    std::vector<uint8_t> unfinished = original;
    // What a save cut short in place leaves: the sizes not yet filled in.
    plugintest::putBigEndian32(unfinished, 4, 0);
    plugintest::putBigEndian32(unfinished, chunkSizeAt, 0);
    std::vector<uint8_t> tail = original;
    tail.insert(tail.end(), 3000, 0x5A);
    std::vector<uint8_t> negative = original;
    // As a signed 32-bit number this is -16; a reader that took it as signed and checked only an
    // upper bound would let it through.
    plugintest::putBigEndian32(negative, chunkSizeAt, 0xFFFFFFF0u);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"as saved", original, true},
        {"an old tail behind the declared end", tail, true},
        {"cut by one byte", cut, false},
        {"sizes not filled in", unfinished, false},
        {"byte size one more", sizes(1, 0), false},
        {"byte size one less", sizes(-1, 0), false},
        {"chunk size one less", sizes(0, -1), false},
        {"both sizes one more than the file", sizes(1, 1), false},
        {"negative chunk size", negative, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.bytes);
        // An accepted file must load as state 0, not merely load; a refused one gives -1.
        EXPECT_EQ(loadedState(sampler, kind, path), c.accepted ? 0 : -1);
    }
}

// A smaller save leaves nothing of the larger file before it.
TEST_P(TesselFileSaveTest, ASmallerSaveReplacesTheWholeFile)
{
    const Kind kind = GetParam();
    const std::filesystem::path path = file(kind == Kind::Bank ? "shrink.fxb" : "shrink.fxp");
    const auto wave = std::filesystem::path(home.path()) / "tone.wav";
    plugintest::writeWave(wave, 2000);
    const std::vector<uint8_t> zones = plugintest::plainZoneChunk(wave, kind == Kind::Bank, [&](VstSamplerEdit& maker,
                                                                                              VstSamplerPatch& patch,
                                                                                              VstSample& first) {
        // Adds 39 zones on keys 1 to 39, all playing the first zone's wave, to make the chunk
        // clearly larger than that of a sampler without zones.
        for (int32_t i = 1; i < 40; ++i) {
            VstSample* zone = maker.getSamplesPool()->newSample(&patch);
            zone->setPath(first.getPath());
            zone->setKeyRange(i, i);
            // Inside a lambda a failed ASSERT leaves only the lambda, so the test itself would go
            // on.
            ASSERT_TRUE(patch.addSample(zone));
        }
    });
    // The dispatcher takes a mutable pointer, so it gets a copy of the const chunk.
    std::vector<uint8_t> chunk = zones;
    // Index 1 marks a program chunk and 0 a bank chunk, and must match the kind plainZoneChunk was
    // asked for.
    ASSERT_EQ(sampler.dispatcher(vst::effSetChunk, kind == Kind::Program ? 1 : 0, intptr_t(chunk.size()), chunk.data(), 0),
              1);
    ASSERT_TRUE(save(sampler, kind, path));
    const size_t larger = readFile(path).size();

    OpenedSampler fresh;
    setState(fresh.sampler, kind, 0);
    ASSERT_TRUE(save(fresh.sampler, kind, path));
    const std::vector<uint8_t> bytes = readFile(path);
    EXPECT_LT(bytes.size(), larger);
    // Loading alone would not reveal leftovers, since bytes behind the declared end are accepted;
    // the declared size has to match the file's length.
    EXPECT_EQ(bigEndian32(&bytes[4]), bytes.size() - 8);
    EXPECT_EQ(loadedState(sampler, kind, path), 0);
}

// Killed at any point of its saves, a process leaves the old or the new
// file, and either loads whole.
TEST_P(TesselFileSaveTest, AKilledSaveLeavesTheOldOrTheNewFile)
{
    const Kind kind = GetParam();
    const std::filesystem::path path = file(kind == Kind::Bank ? "killed.fxb" : "killed.fxp");
    std::vector<uint8_t> states[2];
    // State 0 is saved last, so the file on disk is already a valid one before the first child
    // starts. The byte comparison below relies on the same state giving the same bytes in another
    // process.
    for (int32_t state = 1; state >= 0; --state) {
        setState(sampler, kind, state);
        ASSERT_TRUE(save(sampler, kind, path));
        states[state] = readFile(path);
    }
    // The seed is random but appears in failure messages, so a failing series of delays can be
    // repeated.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 20000);

    // The child is this test program started afresh (the threads of this
    // process do not survive a fork), running only the saving loop below.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    // For programs this gives Files/TesselFileSaveTest.DISABLED_SavesUntilKilled/program, as the
    // current suite's name already contains the instantiation prefix.
    const std::string filter = std::string("--gtest_filter=") +
                               ::testing::UnitTest::GetInstance()->current_test_suite()->name() +
                               ".DISABLED_SavesUntilKilled/" + nameOf(kind);
    std::vector<std::string> environment = {"TESSEL_SAVE_LOOP_FILE=" + path.string()};
    // Inherited GTEST_ variables, such as those for sharding or filtering, could keep the child
    // from running its one test. An old loop file entry is dropped so that the one above is the
    // only one.
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "GTEST_", 6) != 0 && std::strncmp(*entry, "TESSEL_SAVE_LOOP_FILE=", 22) != 0)
            environment.emplace_back(*entry);
    // Holds pointers into the environment strings, so it is filled only once that vector has
    // stopped growing. It is also built before the fork, because the child of a threaded process
    // should do no more than simple system calls before execve.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const char* argv[] = {program.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};

    for (int32_t round = 0; round < 5; ++round) {
        // The child writes one byte here after its first finished save.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Descriptor 3 is where the saving loop reports, and a descriptor made by dup2 stays
            // open across execve. When the pipe's write end already is 3, no copy is needed.
            if (ready[1] != 3 && ::dup2(ready[1], 3) != 3)
                ::_exit(126);
            ::execve(program.c_str(), const_cast<char* const*>(argv), envp.data());
            ::_exit(127);
        }
        ::close(ready[1]);
        char saved = 0;
        // Blocks until the first save is finished. If the child dies earlier, the read returns 0,
        // but only because the parent has closed its own copy of the write end; otherwise it would
        // wait forever.
        const bool started = ::read(ready[0], &saved, 1) == 1;
        // The delay of 0 to 20 ms runs from the first finished save, so the kill falls among the
        // later saves and not in the child's startup.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        // Waiting for the child's end ensures that it writes nothing more while the file is
        // examined, and leaves no zombie.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        // Checked only after the child is killed and reaped, so an early return leaves no process
        // or descriptor behind.
        ASSERT_TRUE(started) << "the saving child did not start";
        const std::vector<uint8_t> left = readFile(path);
        EXPECT_TRUE(left == states[0] || left == states[1]) << "round " << round << ": " << left.size() << " bytes";
        // Of the possible results, -1 means refused and 2 an unknown state; the two bounds let
        // only 0 and 1 pass.
        EXPECT_GE(loadedState(sampler, kind, path), 0) << "round " << round;
        EXPECT_LE(loadedState(sampler, kind, path), 1) << "round " << round;
    }
}

// The child of the test above: saves the two states in turn and reports the
// first finished save on descriptor 3. Run only by that test.
TEST_P(TesselFileSaveTest, DISABLED_SavesUntilKilled)
{
    const char* path = std::getenv("TESSEL_SAVE_LOOP_FILE");
    // Without the variable the loop would have no target, and it never ends by itself, so a plain
    // run with disabled tests enabled skips it.
    if (!path)
        GTEST_SKIP() << "run by AKilledSaveLeavesTheOldOrTheNewFile";
    const Kind kind = GetParam();
    // Ends only by the parent's kill or by _exit. Alternating the state makes successive saves
    // differ, so a mixture of two would be seen.
    for (int32_t n = 0;; ++n) {
        setState(sampler, kind, n % 2);
        if (!save(sampler, kind, path))
            ::_exit(2);
        // Only the first save is reported, because the parent reads a single byte per child.
        if (n == 0 && ::write(3, "s", 1) != 1)
            ::_exit(3);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TesselFileSaveTest, ::testing::Values(Kind::Program, Kind::Bank),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(nameOf(info.param)); });

// A WAVE file's rate outside 1 Hz to 1 MHz is refused where the file is read:
// a chunk naming such a file loads, and its zone plays nothing.
TEST(TesselWaveRate, ARateOutsideTheRangeIsRefused)
{
    testsupport::TempHome home;
    struct Case
    {
        uint32_t rate;
        // Whether the rate is accepted; 1000000 is the upper bound itself and must still play.
        bool plays;
    } cases[] = {{44100, true}, {1000000, true}, {400000000, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const auto wave = std::filesystem::path(home.path()) / ("rate-" + std::to_string(c.rate) + ".wav");
        std::string bytes = plugintest::sineWave(20000);
        for (int i = 0; i < 4; ++i) {
            // Bytes 24 to 27 of the WAVE header hold the sample rate, lowest byte first: 44100 is
            // 0xAC44 and is stored as 44 AC 00 00.
            bytes[24 + i] = char(c.rate >> (8 * i));
            // The byte rate is twice the sample rate, as a frame takes 2 bytes: 88200 for 44100.
            // Only the low 32 bits are stored, so 0xFFFFFFFF gives FE FF FF FF.
            bytes[28 + i] = char((uint64_t(c.rate) * 2) >> (8 * i));
        }
        plugintest::writeBytes(wave, bytes);
        std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
        VstTestHost host;
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, 512);
        // Must return 1 for the refused rates as well: a bad wave silences its zone but does not
        // reject the program.
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()), 1);
        float peak = 0.0f;
        // The sample reaches memory shortly after the program loads.
        for (int32_t tries = 0; tries < (c.plays ? 40 : 4) && peak == 0.0f; ++tries) {
            host.sendMidi({{0, 0x90, 60, 127}});
            for (int32_t block = 0; block < 4; ++block) {
                host.render(512);
                // A sample that is not finite makes the peak infinite, because std::max would pass
                // over a NaN. The infinity then stays through later samples and ends the tries.
                for (const std::vector<float>& channel : host.outputs())
                    for (const float v : channel)
                        peak = std::isfinite(v) ? std::max(peak, std::fabs(v)) : std::numeric_limits<float>::infinity();
            }
            // Ends the note and renders a block, so that the next try begins with a new note.
            host.sendMidi({{0, 0x80, 60, 0}});
            host.render(512);
            // Waits only while nothing has sounded: up to 40 * 50 ms = 2 s for a rate that plays,
            // and 4 * 50 ms = 200 ms before a refused one counts as silent.
            if (peak == 0.0f)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_EQ(peak > 0.0f, c.plays);
    }
}

} // namespace tesselfilesavetest
