// What Kestrel says when its take cannot be recorded as asked: a full disk,
// an output path in no folder or naming one, the folder removed meanwhile.
// Each is told with the path at fault, and what was recorded stays readable.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "KestrelRealInput.h"
#include "platform/draw/ImageCodecs.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "platform/audio/AudioDevice.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace kestreltakefaults {

// A 1-MB disk mounted at `folder`, seen by this thread and the programs it
// starts (a mount namespace of their own), gone with the object.
class SmallDisk
{
public:
    explicit SmallDisk(const std::string& folder) : folder(folder)
    {
        std::filesystem::create_directories(folder);
        before = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (before < 0 || ::unshare(CLONE_NEWNS) != 0)
            return;
        unshared = true;
        mounted = ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                  && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(folder.c_str(), MNT_DETACH);
        if (unshared)
            (void)!::setns(before, CLONE_NEWNS);
        if (before >= 0)
            ::close(before);
    }
    bool ok() const { return mounted; }

private:
    std::string folder;
    int before = -1;
    bool unshared = false;
    bool mounted = false;
};

// Whether the WAV's header tells exactly the samples the file holds.
::testing::AssertionResult headerCoversFile(const std::string& wav)
{
    platform::audio::Format format;
    std::vector<int16_t> samples;
    if (!platform::audio::readWav16(wav, format, samples))
        return ::testing::AssertionFailure() << wav << " does not read as a WAV file";
    struct stat st{};
    if (::stat(wav.c_str(), &st) != 0 || size_t(st.st_size) != 44 + samples.size() * 2)
        return ::testing::AssertionFailure() << "the header tells " << samples.size() * 2 << " bytes of "
                                             << st.st_size - 44;
    return ::testing::AssertionSuccess();
}

class KestrelTakeFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* shown = std::getenv("DISPLAY"))
            display = shown;
        unsetenv("DISPLAY");
        ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
        std::ofstream(dir + "/hook") << "sleep 300\n";
    }
    void TearDown() override
    {
        testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
        unsetenv("QUILLMARK_AUDIO_OUT");
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
    }

    // Kestrel headless, recording into `wav`, ended with the test.
    pid_t start(const std::string& wav)
    {
        setenv("QUILLMARK_AUDIO_OUT", wav.c_str(), 1);
        setenv("KESTREL_TEST_HOOK", (dir + "/hook").c_str(), 1);
        const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
        unsetenv("KESTREL_TEST_HOOK");
        if (pid)
            ends = std::make_unique<e2e::EndsWithTest>(pid);
        return pid;
    }

    testsupport::TempHome home;
    const std::string dir = home.path();
    const std::string log = dir + "/kestrel.log";
    std::string display;
    std::unique_ptr<e2e::EndsWithTest> ends;
};

TEST_F(KestrelTakeFaults, AFullDiskIsToldAtOnceAndTheFileStaysWhole)
{
    SmallDisk disk(dir + "/disk");
    ASSERT_TRUE(disk.ok()) << "a tmpfs needs root";
    const std::string wav = dir + "/disk/take.wav";
    const pid_t pid = start(wav);
    ASSERT_NE(pid, 0);
    // 1 MB holds about six seconds.
    const std::string told = e2e::awaitLog(pid, log, "Virtual output: writing \"" + wav + "\" failed (No space left "
                                                     "on device): recording stopped; the file holds ",
                                           std::chrono::seconds(90));
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(headerCoversFile(wav));
    platform::audio::Format format;
    std::vector<int16_t> samples;
    ASSERT_TRUE(platform::audio::readWav16(wav, format, samples));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s.", double(samples.size() / 2) / format.rate);
    EXPECT_EQ(told.substr(0, told.find('\n')), seconds) << "the message tells what the file holds";
    EXPECT_GT(samples.size() / 2, size_t(format.rate) * 4);
    // Told once, and Kestrel runs on until it is asked to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(e2e::countOf(e2e::readText(log), "failed (No space left on device)"), 1u) << e2e::readText(log);
    EXPECT_TRUE(e2e::terminate(pid)) << e2e::readText(log);
    EXPECT_TRUE(headerCoversFile(wav));
}

TEST_F(KestrelTakeFaults, AnOutputPathInNoFolderOrNamingOneIsNamed)
{
    struct Case
    {
        std::string path, told;
    };
    const Case cases[] = {
        {dir + "/none/take.wav", "cannot record into \"" + dir + "/none/take.wav\": the folder \"" + dir +
                                     "/none\" does not exist."},
        {dir, "cannot record into \"" + dir + "\": \"" + dir + "\" is a folder, not a file to record into."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const pid_t pid = start(c.path);
        ASSERT_NE(pid, 0);
        EXPECT_FALSE(e2e::awaitLog(pid, log, "Virtual output: " + c.told, std::chrono::seconds(90)).empty());
        EXPECT_TRUE(e2e::terminate(pid)) << e2e::readText(log);
        ends.reset();
        EXPECT_EQ(e2e::readText(log).find("full duplex"), std::string::npos) << e2e::readText(log);
    }
}

TEST_F(KestrelTakeFaults, AFolderRemovedWhileRecordingIsTold)
{
    const std::string folder = dir + "/takes";
    std::filesystem::create_directories(folder);
    const std::string wav = folder + "/take.wav";
    const pid_t pid = start(wav);
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(e2e::awaitRecorded(pid, wav, 1.5));
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(e2e::awaitLog(pid, log, "Virtual output: \"" + wav + "\" was removed while recording (with its "
                                                                       "folder \"" + folder + "\"): the ",
                               std::chrono::seconds(30))
                     .empty());
    EXPECT_TRUE(e2e::terminate(pid)) << e2e::readText(log);
}

// With a display the fault is told in Pellow's window too.
class KestrelTakeFaultsShown : public e2e::KestrelRealInput
{
protected:
    // Its text names a temporary folder: kept for a look, not compared.
    void keepForALook(Window shown, const std::string& name)
    {
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/" + name,
                                   e2e::grab(input.display(), e2e::clientOf(input.display(), shown)), false);
    }

    // Kestrel shown, recording half a second into "take.wav" in a folder of
    // its own; 0 when it did not come up.
    pid_t startRecording()
    {
        std::filesystem::create_directories(takes);
        setenv("QUILLMARK_AUDIO_OUT", take.c_str(), 1);
        const pid_t pid = startShown(log);
        return pid && e2e::awaitRecorded(pid, take, 0.5) ? pid : 0;
    }

    // The driver's alert, another program's window, takes Return once X
    // gives it the keys; false when it never has them or stays.
    bool answerDriverAlert(Window told)
    {
        e2e::pointInto(input, told, 10);
        if (!e2e::awaitState([&] { return testsupport::hasFocusOnX(input.display(), told); }))
            return false;
        input.tapKey(XK_Return);
        input.sync();
        return e2e::awaitGone(input.display(), told);
    }

    // In the test's home, which the base's SetUp names.
    void SetUp() override
    {
        KestrelRealInput::SetUp();
        takes = dir + "/takes";
        take = takes + "/take.wav";
        log = dir + "/kestrel.log";
    }

    std::string takes;
    std::string take;
    std::string log;
};

TEST_F(KestrelTakeFaultsShown, RealInputAFullDiskIsToldInAWindow)
{
    SmallDisk disk(dir + "/disk");
    ASSERT_TRUE(disk.ok()) << "a tmpfs needs root";
    const std::string wav = dir + "/disk/take.wav";
    setenv("QUILLMARK_AUDIO_OUT", wav.c_str(), 1);
    const pid_t pid = startShown(log);
    ASSERT_NE(pid, 0) << e2e::readText(log);
    Display* d = input.display();
    const std::set<Window> before = e2e::shownTopLevels(d);
    ASSERT_FALSE(e2e::awaitLog(pid, log, "Virtual output: writing \"" + wav + "\" failed", std::chrono::seconds(90))
                     .empty());
    const Window told = e2e::awaitTitled(d, "ASIO Ombrel Driver");
    ASSERT_NE(told, 0u) << "no window told it\n" << e2e::readText(log);
    EXPECT_EQ(before.count(told), 0u);
    keepForALook(told, "full-disk.png");
    EXPECT_TRUE(headerCoversFile(wav));
    EXPECT_TRUE(answerDriverAlert(told));
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

TEST_F(KestrelTakeFaultsShown, RealInputAnOutputPathInNoFolderIsToldInAWindow)
{
    const std::string wav = dir + "/none/take.wav";
    setenv("QUILLMARK_AUDIO_OUT", wav.c_str(), 1);
    ASSERT_TRUE(e2e::skipFirstStart());
    const pid_t pid = start(log);
    ASSERT_NE(pid, 0);
    ends = std::make_unique<e2e::EndsWithTest>(pid);
    Display* d = input.display();
    const Window told = e2e::awaitTitled(d, "ASIO Ombrel Driver", std::chrono::seconds(60));
    ASSERT_NE(told, 0u) << "no window told it\n" << e2e::readText(log);
    EXPECT_NE(e2e::readText(log).find("Virtual output: cannot record into \"" + wav + "\": the folder \"" + dir +
                                      "/none\" does not exist."),
              std::string::npos)
        << e2e::readText(log);
    keepForALook(told, "no-folder.png");
    EXPECT_TRUE(answerDriverAlert(told));
    // Kestrel goes on without recording, and ends as asked.
    EXPECT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(60)).empty());
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

// The take's folder removed while Ctrl+Q's question is open: Pellow tells it
// at once, above the question, which still answers afterwards.
TEST_F(KestrelTakeFaultsShown, RealInputADriverAlertShowsAboveTheQuitQuestion)
{
    const pid_t pid = startRecording();
    ASSERT_NE(pid, 0) << e2e::readText(log);
    Display* d = input.display();
    const Window program = e2e::clientOf(d, e2e::largestTopLevel(d));
    ASSERT_TRUE(e2e::awaitManaged(d, program));

    e2e::pointInto(input, program, 100);
    const Window question = askToQuit();
    ASSERT_NE(question, 0u) << "Ctrl+Q asked nothing\n" << e2e::readText(log);

    std::filesystem::remove_all(takes);
    ASSERT_FALSE(e2e::awaitLog(pid, log, "was removed while recording", std::chrono::seconds(30)).empty());
    // The terminal tells it within a second of audio; the window follows as soon.
    const Window told = e2e::awaitTitled(d, "ASIO Ombrel Driver", std::chrono::seconds(5));
    ASSERT_NE(told, 0u) << "the driver's alert waited behind the question\n" << e2e::readText(log);
    EXPECT_TRUE(e2e::awaitStackedAbove(d, told, question)) << "the alert is below the question";
    keepForALook(told, "removed-over-question.png");
    EXPECT_TRUE(answerDriverAlert(told));

    // The question is still there and answers: Escape cancels, Kestrel goes on.
    EXPECT_TRUE(escapeCloses(question, program)) << "Escape left the quit question open";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "Escape quit\n" << e2e::readText(log);
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

// SIGTERM while the driver's alert is open: the alert closes as its close
// box would, and Kestrel ends as at other times.
TEST_F(KestrelTakeFaultsShown, RealInputASignalEndsKestrelWhileTheDriversAlertIsOpen)
{
    const pid_t pid = startRecording();
    ASSERT_NE(pid, 0) << e2e::readText(log);
    std::filesystem::remove_all(takes);
    const Window told = e2e::awaitTitled(input.display(), "ASIO Ombrel Driver", std::chrono::seconds(30));
    ASSERT_NE(told, 0u) << "no window told it\n" << e2e::readText(log);
    kill(pid, SIGTERM);
    EXPECT_TRUE(e2e::awaitExit(pid, std::chrono::seconds(20))) << "Kestrel did not end cleanly\n" << e2e::readText(log);
}

// Once the driver's alert is answered, a click on the editor gives it the
// keys again, Kestrel's own commands among them: Ctrl+F1 and Ctrl+Q.
TEST_F(KestrelTakeFaultsShown, RealInputCtrlF1AndCtrlQWorkAfterADriverAlert)
{
    const pid_t pid = startRecording();
    ASSERT_NE(pid, 0) << e2e::readText(log);
    Display* d = input.display();
    const Window editor = Window(std::strtoul(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(5)).c_str(),
                                              nullptr, 10));
    ASSERT_NE(editor, 0u) << e2e::readText(log);
    std::filesystem::remove_all(takes);
    const Window told = e2e::awaitTitled(d, "ASIO Ombrel Driver", std::chrono::seconds(30));
    ASSERT_NE(told, 0u) << "no window told it\n" << e2e::readText(log);
    ASSERT_TRUE(answerDriverAlert(told));

    const auto clickEditor = [&] {
        // The Key Zones page's button: a click that changes nothing else.
        const auto [x, y] = input.rootOrigin(editor);
        input.moveTo(x + 108, y + 12);
        input.click();
        input.sync();
        e2e::awaitKeysGoTo(d, editor);
    };
    clickEditor();
    input.tapKey(XK_F1, ControlMask);
    input.sync();
    const Window preferences = e2e::awaitTitled(d, "Preferences");
    ASSERT_NE(preferences, 0u) << "Ctrl+F1 opened no Preferences\n" << e2e::readText(log);
    e2e::awaitManaged(d, preferences);
    EXPECT_TRUE(escapeCloses(preferences, editor)) << "Escape left the Preferences open";

    clickEditor();
    const Window question = askToQuit();
    ASSERT_NE(question, 0u) << "Ctrl+Q asked nothing\n" << e2e::readText(log);
    EXPECT_TRUE(escapeCloses(question, editor)) << "Escape left the quit question open";
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestreltakefaults
