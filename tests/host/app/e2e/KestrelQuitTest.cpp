// Quitting Kestrel by a signal: Ctrl+C in a terminal (SIGINT) asks the
// question a window close asks, the answer comes from the keyboard or the
// pointer through the X server, and a second Ctrl+C quits without asking; a
// session's end or a shutdown (SIGTERM, sent once before a kill) quits at
// once. Every way out ends with a whole WAV file and the settings saved.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "PlainZoneChunk.h"
#include "tests/host/VstTestHost.h"
#include "platform/Registry.h"
#include "platform/audio/AudioDevice.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace {

using e2e::shownTopLevels;

bool hasEnded(pid_t pid, int& status)
{
    return waitpid(pid, &status, WNOHANG) == pid;
}

bool endsWithin(pid_t pid, std::chrono::milliseconds limit, int& status)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (hasEnded(pid, status))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The buttons of a question as a person finds them: in the row nearest the
// window's foot that shows anything but the window's ground (the colour its
// foot shows most), the runs of their frames' lower edges, left to right,
// with the frames' top row.
struct ButtonEdge
{
    int left, right, top, bottom;
};

std::vector<ButtonEdge> buttonsOf(const platform::Bitmap& shown)
{
    std::vector<ButtonEdge> buttons;
    if (shown.width() < 2 || shown.height() < 2)
        return buttons;
    std::map<uint32_t, int> foot;
    for (int x = 0; x < shown.width(); ++x)
        ++foot[shown.at(x, shown.height() - 1) & 0xFFFFFF];
    const uint32_t ground =
        std::max_element(foot.begin(), foot.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const auto isGround = [&](int x, int y) { return (shown.at(x, y) & 0xFFFFFF) == ground; };
    for (int y = shown.height() - 1; y > 0 && buttons.empty(); --y)
        for (int x = 0; x < shown.width(); ++x) {
            if (isGround(x, y))
                continue;
            ButtonEdge b{x, x, y, y};
            while (b.right + 1 < shown.width() && !isGround(b.right + 1, y))
                ++b.right;
            while (b.top > 0 && !isGround(x, b.top - 1))
                --b.top;
            buttons.push_back(b);
            x = b.right;
        }
    return buttons;
}

class KestrelQuit : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under an X server";
        setenv("QUILLMARK_AUDIO_OUT", wav.c_str(), 1);
        // Questions go to the screen, as for a user at the desktop.
        setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
        ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
        std::ofstream(hook) << "sleep 300\n";
    }

    void TearDown() override
    {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
        unsetenv("QUILLMARK_AUDIO_OUT");
        setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    }

    // Kestrel started with the test's hook, its standard error in the log.
    void spawn()
    {
        setenv("KESTREL_TEST_HOOK", hook.c_str(), 1);
        pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
        unsetenv("KESTREL_TEST_HOOK");
        ASSERT_NE(pid, 0);
    }

    // Kestrel up and playing, its windows shown.
    void start()
    {
        spawn();
        ASSERT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(120)).empty());
        ASSERT_TRUE(e2e::awaitManaged(input.display(), e2e::clientOf(input.display(), e2e::largestTopLevel(input.display()))));
        // More than half a second of audio in the file, for the checks of its end.
        ASSERT_TRUE(e2e::awaitRecorded(pid, wav, 0.6));
        before = shownTopLevels(input.display());
    }

    // Waits for the question's window and answers it with a key.
    bool answer(KeySym key)
    {
        Window question = e2e::awaitNewWindow(input.display(), before);
        if (!question)
            return false;
        // Without a window manager the keyboard follows the pointer.
        XWindowAttributes a{};
        XGetWindowAttributes(input.display(), question, &a);
        const auto [x, y] = input.rootOrigin(question);
        input.moveTo(x + a.width / 2, y + 4);
        input.sync();
        e2e::awaitKeysGoTo(input.display(), e2e::clientOf(input.display(), question));
        input.tapKey(key);
        input.sync();
        lastQuestion = question;
        return true;
    }

    // Return typed into a message, the pointer on its top; whether it went.
    bool answerWithReturn(Window message)
    {
        const auto [x, y] = input.rootOrigin(message);
        input.moveTo(x + 10, y + 4);
        input.sync();
        e2e::awaitKeysGoTo(input.display(), message);
        input.tapKey(XK_Return);
        input.sync();
        return e2e::awaitGone(input.display(), message);
    }

    // A clean end, with the WAV's header telling exactly what it holds.
    void expectCleanEndAndWholeWav(int status)
    {
        ended = true;
        const std::string text = e2e::readText(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << text;
        struct stat st{};
        ASSERT_EQ(stat(wav.c_str(), &st), 0);
        platform::audio::Format format;
        std::vector<int16_t> samples;
        ASSERT_TRUE(platform::audio::readWav16(wav, format, samples)) << text;
        EXPECT_EQ(44 + samples.size() * 2, size_t(st.st_size)) << "the header's sizes must cover the whole file";
        EXPECT_GT(samples.size(), size_t(format.rate)) << "at least half a second of audio";
    }

    // The message answered, Kestrel plays on, and SIGTERM ends it cleanly.
    void answerThenEndBySigterm(Window message)
    {
        EXPECT_TRUE(answerWithReturn(message));
        ASSERT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(60)).empty());
        ASSERT_TRUE(e2e::awaitRecorded(pid, wav, 0.6));
        kill(pid, SIGTERM);
        int status = 0;
        ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << e2e::readText(log);
        expectCleanEndAndWholeWav(status);
    }

    testsupport::TempHome home;
    testsupport::XTestInput input;
    const std::string wav = home.path() + "/out.wav";
    const std::string hook = home.path() + "/hook";
    const std::string log = home.path() + "/kestrel.log";
    std::set<Window> before;
    Window lastQuestion = 0;
    pid_t pid = 0;
    bool ended = false;
};

TEST_F(KestrelQuit, ASignalAsksTheQuestionAndTheAnswerDecides)
{
    ASSERT_TRUE(input.ok());
    start();
    // Cancel keeps it playing.
    kill(pid, SIGINT);
    ASSERT_TRUE(answer(XK_Escape)) << "no question shown\n" << e2e::readText(log);
    EXPECT_TRUE(e2e::awaitGone(input.display(), lastQuestion)) << "Escape left the question open";
    int status = 0;
    EXPECT_FALSE(endsWithin(pid, std::chrono::milliseconds(1500), status)) << e2e::readText(log);
    // Ctrl+C, well after the first signal, asks again; Quit ends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    before = shownTopLevels(input.display());
    kill(pid, SIGINT);
    ASSERT_TRUE(answer(XK_Return)) << "no question shown\n" << e2e::readText(log);
    ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << e2e::readText(log);
    expectCleanEndAndWholeWav(status);
}

// "Quit" clicked with the pointer, not the keyboard's default answer.
TEST_F(KestrelQuit, AClickOnTheQuestionsQuitButtonQuits)
{
    ASSERT_TRUE(input.ok());
    start();
    Display* d = input.display();
    kill(pid, SIGINT);
    const Window question = e2e::awaitNewWindow(d, before);
    ASSERT_NE(question, 0u) << "no question shown\n" << e2e::readText(log);
    const Window client = e2e::clientOf(d, question);
    ASSERT_TRUE(e2e::awaitManaged(d, client));
    // Above every window shown before it (the Preferences of the first start
    // are kept on top).
    for (Window w : before)
        EXPECT_TRUE(e2e::awaitStackedAbove(d, question, w)) << "the question is below " << e2e::windowName(d, e2e::clientOf(d, w));
    // Drawn: its two buttons, "Quit" left of "Cancel", each a frame of some size.
    std::vector<ButtonEdge> buttons;
    const bool drawn = e2e::awaitState([&] {
        buttons = buttonsOf(e2e::grab(d, client));
        return buttons.size() == 2 && buttons[0].right - buttons[0].left > 30 && buttons[0].bottom - buttons[0].top > 10;
    });
    if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/quit-question.png", e2e::grab(d, client), false);
    ASSERT_TRUE(drawn) << buttons.size() << " buttons found";
    const auto [x, y] = input.rootOrigin(client);
    input.moveTo(x + (buttons[0].left + buttons[0].right) / 2, y + (buttons[0].top + buttons[0].bottom) / 2);
    input.sync();
    input.click();
    input.sync();
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << "the click on Quit was ignored\n"
                                                                  << e2e::readText(log);
    expectCleanEndAndWholeWav(status);
}

TEST_F(KestrelQuit, ASecondSignalQuitsWithoutAnAnswer)
{
    ASSERT_TRUE(input.ok());
    start();
    kill(pid, SIGINT);
    // Once the first is taken (its question shows): two signals sent at once would be one.
    ASSERT_NE(e2e::awaitNewWindow(input.display(), before), 0u) << "no question shown\n" << e2e::readText(log);
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << e2e::readText(log);
    expectCleanEndAndWholeWav(status);
}

// Without questions on the screen Ctrl+C's is answered on the terminal;
// SIGTERM asks nothing at all.
TEST_F(KestrelQuit, WithoutQuestionsASignalQuitsAtOnce)
{
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        ended = false;
        start();
        kill(pid, signal);
        int status = 0;
        ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << e2e::readText(log);
        EXPECT_EQ(e2e::countOf(e2e::readText(log), "Question: Do you want to quit"), signal == SIGINT ? 1u : 0u)
            << e2e::readText(log);
        expectCleanEndAndWholeWav(status);
    }
}

// SIGTERM with the window shown: no question, the driver stopped (the WAV
// whole) and the settings written, as a session's end needs before its kill.
TEST_F(KestrelQuit, SigtermQuitsAtOnceWithAWindowAndSavesTheSettings)
{
    ASSERT_TRUE(input.ok());
    start();
    // The settings file, gone if written already, is written at the end
    // with what this start set (its first start is done).
    const std::string settings = home.path() + "/Kestrel Standalone/Defaults.xml";
    std::filesystem::remove(settings);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << "SIGTERM asked first\n" << e2e::readText(log);
    EXPECT_NE(e2e::readText(settings).find("name=\"First Start\" value=\"1\""), std::string::npos) << settings;
    expectCleanEndAndWholeWav(status);
}

// With no driver registered the start-up fails with a message over the
// editor's window, which also goes on the terminal with the command that
// registers the driver; Ctrl+C and SIGTERM end Kestrel while it shows.
TEST_F(KestrelQuit, WithNoDriverASignalEndsTheFailureMessage)
{
    ASSERT_TRUE(input.ok());
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE}), 0);
    ASSERT_TRUE(e2e::skipFirstStart());
    const std::string dist = std::filesystem::path(KESTREL_PROGRAM).parent_path().string();
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        ended = false;
        pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
        ASSERT_NE(pid, 0);
        const std::string said = e2e::awaitLog(pid, log, "Kestrel: Audio Engine could not be started !\n",
                                               std::chrono::seconds(120));
        EXPECT_EQ(said.substr(0, said.find('\n', said.find("with:\n") + 6) + 1),
                  "No audio driver is registered. Register Pellow, the driver beside Kestrel, with:\n" + dist +
                      "/regserver " + dist + "/Pellow.so\n");
        // The message, in a window of Kestrel's name beside the editor's.
        const Window message = e2e::awaitTitled(input.display(), "Kestrel Standalone", std::chrono::seconds(60));
        ASSERT_NE(message, 0u) << e2e::readText(log);
        kill(pid, signal);
        int status = 0;
        ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << "the signal was ignored\n" << e2e::readText(log);
        ended = true;
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_TRUE(e2e::awaitGone(input.display(), message));
    }
}

// A settings registry found damaged and started anew: Kestrel tells what
// was lost in a window, once.
TEST_F(KestrelQuit, ADamagedRegistryIsToldInAWindowOnce)
{
    ASSERT_TRUE(input.ok());
    for (const char* end : {"-wal", "-shm"})
        std::filesystem::remove(home.path() + "/registry.db" + end);
    std::ofstream(home.path() + "/registry.db", std::ios::binary) << std::string(6000, '\x5a');
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    ASSERT_TRUE(std::filesystem::exists(home.path() + "/registry.db.damaged"));
    ASSERT_TRUE(e2e::skipFirstStart());
    spawn();
    Display* d = input.display();
    // Told once the editor shows and plays, before the program's own steps.
    const Window message = e2e::awaitTitled(d, "Kestrel Standalone", std::chrono::seconds(120));
    ASSERT_NE(message, 0u) << "nothing told\n" << e2e::readText(log);
    if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/registry-reset.png", e2e::grab(d, DefaultRootWindow(d)), false);
    EXPECT_EQ(e2e::readText(log).find("was damaged and a new one was started"), std::string::npos)
        << "with a window, the message is not on the terminal";
    ASSERT_NO_FATAL_FAILURE(answerThenEndBySigterm(message));

    // The next start, headless, where it would be told on the terminal
    // before the editor's line: it is not told again.
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    ended = false;
    start();
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << e2e::readText(log);
    EXPECT_EQ(e2e::readText(log).find("was damaged"), std::string::npos) << e2e::readText(log);
    expectCleanEndAndWholeWav(status);
}

// A settings registry Kestrel itself finds damaged at the start has lost the
// driver's registration: the window tells the damage first, then the missing
// driver, each answered by Return; the second answer ends Kestrel.
TEST_F(KestrelQuit, ADamagedRegistryFoundAtTheStartIsToldBeforeTheMissingDriver)
{
    ASSERT_TRUE(input.ok());
    platform::Registry::closeConnection();
    for (const char* end : {"-wal", "-shm"})
        std::filesystem::remove(home.path() + "/registry.db" + end);
    std::ofstream(home.path() + "/registry.db", std::ios::binary) << std::string(6000, '\x5a');
    spawn();
    Display* d = input.display();
    Window last = 0;
    for (int message = 0; message < 2; ++message) {
        Window window = 0;
        ASSERT_TRUE(e2e::awaitState([&] {
            window = e2e::findTitled(d, "Kestrel Standalone");
            return window != 0 && window != last;
        }, std::chrono::seconds(120))) << "message " << message << " not shown\n" << e2e::readText(log);
        last = window;
        if (message == 0)
            EXPECT_TRUE(std::filesystem::exists(home.path() + "/registry.db.damaged")) << "told before it was moved";
        if (message == 1)
            EXPECT_NE(e2e::readText(log).find("No audio driver is registered"), std::string::npos) << e2e::readText(log);
        ASSERT_TRUE(answerWithReturn(window));
    }
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << "the failure was answered\n" << e2e::readText(log);
    ended = true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// The close button of Kestrel's window (what a window manager sends for it)
// and Ctrl+C ask the same question, naming the program as its Quit command does.
TEST_F(KestrelQuit, TheCloseButtonAndASignalNameTheProgramAlike)
{
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    ASSERT_TRUE(input.ok());
    for (const bool byCloseButton : {true, false}) {
        ended = false;
        start();
        if (byCloseButton) {
            Display* d = input.display();
            wmtest::askToClose(d, e2e::clientOf(d, e2e::largestTopLevel(d)));
        } else {
            kill(pid, SIGINT);
        }
        int status = 0;
        ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << e2e::readText(log);
        const std::string text = e2e::readText(log);
        EXPECT_EQ(e2e::countOf(text, "Do you want to quit"), 1u) << text;
        EXPECT_NE(text.find("Question: Do you want to quit Kestrel Standalone?"), std::string::npos)
            << (byCloseButton ? "close button\n" : "signal\n") << text;
        expectCleanEndAndWholeWav(status);
    }
}

// "Load Program..." and "Load Bank..." in the File menu, below "Save as Default Bank".
constexpr int kLoadProgramRow = 60, kLoadBankRow = 120;

// A signal ends Kestrel as at other times whatever modal dialog is open:
// its own Load Bank file dialog, the plug-in's alert about a program's
// missing audio file, or the folder dialog its "Manually" opens. SIGINT
// asks first, and Return on the question quits.
TEST_F(KestrelQuit, ASignalEndsKestrelWhateverModalDialogIsOpen)
{
    ASSERT_TRUE(input.ok());
    enum class Open { LoadBankDialog, MissingFileAlert, SearchFolderDialog };
    struct Case
    {
        const char* name;
        Open open;
        int signal;
    };
    const Case cases[] = {
        {"Load Bank file dialog, SIGTERM", Open::LoadBankDialog, SIGTERM},
        {"missing audio file alert, SIGHUP", Open::MissingFileAlert, SIGHUP},
        {"Search folder dialog, SIGINT", Open::SearchFolderDialog, SIGINT},
    };
    // A program whose one zone's audio file is gone.
    const auto wave = std::filesystem::path(home.path()) / "gone.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    const std::string programFile = home.path() + "/gone.fxp";
    {
        VstTestHost reference;
        ASSERT_TRUE(reference.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
        e2e::writeProgramFile(programFile, plugintest::plainZoneChunk(wave, false), *reference.effect());
    }
    std::filesystem::remove(wave);
    ASSERT_TRUE(e2e::skipFirstStart());
    Display* d = input.display();
    const std::string settings = home.path() + "/Kestrel Standalone/Defaults.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ended = false;
        Window dialog = 0;
        if (c.open == Open::LoadBankDialog) {
            start();
            const std::set<Window> withMenu = e2e::chooseFromFileMenu(input, kLoadBankRow);
            ASSERT_FALSE(withMenu.empty()) << e2e::readText(log);
            dialog = e2e::awaitNewWindow(d, withMenu);
            ASSERT_NE(dialog, 0u) << "no file dialog\n" << e2e::readText(log);
            // The file selector, not a message: its list and name rows.
            XWindowAttributes a{};
            XGetWindowAttributes(d, e2e::clientOf(d, dialog), &a);
            EXPECT_GT(a.width, 400);
            EXPECT_GT(a.height, 250);
        } else {
            // File > Load Program..., its path typed into the name field.
            start();
            const std::set<Window> withMenu = e2e::chooseFromFileMenu(input, kLoadProgramRow);
            ASSERT_FALSE(withMenu.empty()) << e2e::readText(log);
            const Window selector = e2e::awaitNewWindow(d, withMenu);
            ASSERT_NE(selector, 0u) << "no file dialog\n" << e2e::readText(log);
            e2e::awaitManaged(d, e2e::clientOf(d, selector));
            const auto [sx, sy] = input.rootOrigin(e2e::clientOf(d, selector));
            input.moveTo(sx + 250, sy + 239);
            input.click();
            input.sync();
            ASSERT_TRUE(input.typeText(programFile));
            input.tapKey(XK_Return);
            input.sync();
            ASSERT_TRUE(e2e::awaitGone(d, selector));
            dialog = e2e::awaitNewWindow(d, before);
            ASSERT_NE(dialog, 0u) << "no alert\n" << e2e::readText(log);
            if (c.open == Open::SearchFolderDialog) {
                // A click on "Manually", the middle one of the alert's buttons, once it is drawn.
                const std::set<Window> withAlert = shownTopLevels(d);
                const Window client = e2e::clientOf(d, dialog);
                ASSERT_TRUE(e2e::awaitManaged(d, client));
                std::vector<ButtonEdge> buttons;
                ASSERT_TRUE(e2e::awaitState([&] {
                    buttons = buttonsOf(e2e::grab(d, client));
                    return buttons.size() == 3 && buttons[1].right - buttons[1].left > 30;
                })) << buttons.size() << " buttons found";
                const auto [x, y] = input.rootOrigin(client);
                input.moveTo(x + (buttons[1].left + buttons[1].right) / 2, y + (buttons[1].top + buttons[1].bottom) / 2);
                input.sync();
                input.click();
                input.sync();
                dialog = e2e::awaitNewWindow(d, withAlert);
                ASSERT_NE(dialog, 0u) << "no folder dialog\n" << e2e::readText(log);
            }
        }
        std::filesystem::remove(settings);
        before = shownTopLevels(d);
        kill(pid, c.signal);
        if (c.signal == SIGINT) {
            ASSERT_TRUE(answer(XK_Return)) << "no question\n" << e2e::readText(log);
        }
        int status = 0;
        ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << "still running\n" << e2e::readText(log);
        expectCleanEndAndWholeWav(status);
        EXPECT_TRUE(std::filesystem::exists(settings)) << "no setting saved";
    }
}

// Settings in a folder that cannot be written to: Kestrel plays with what it
// reads, and a window, not only the terminal, says nothing will be saved. A
// signal still ends it: what fails to be saved then is told on the terminal.
TEST_F(KestrelQuit, AReadOnlySettingsFolderIsToldInAWindow)
{
    ASSERT_TRUE(input.ok());
    const std::string settings = home.path() + "/settings";
    std::filesystem::create_directories(settings);
    platform::Registry::closeConnection();
    setenv("QUILLMARK_HOME", settings.c_str(), 1);
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    ASSERT_TRUE(e2e::skipFirstStart());
    platform::Registry::closeConnection();
    std::filesystem::permissions(settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root writes whatever a folder's mode says: Kestrel starts from a thread
    // whose programs lose the capabilities that override it.
    int error = 0;
    std::thread([&] {
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0 && ::geteuid() == 0)
                return;
        error = EACCES;
        spawn();
        Display* d = input.display();
        const Window message = e2e::awaitTitled(d, "Kestrel Standalone", std::chrono::seconds(120));
        ASSERT_NE(message, 0u) << "nothing told in a window\n" << e2e::readText(log);
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/read-only-settings.png", e2e::grab(d, message), false);
        EXPECT_NE(e2e::readText(log).find("settings are read but will not be saved"), std::string::npos)
            << e2e::readText(log);
        ASSERT_NO_FATAL_FAILURE(answerThenEndBySigterm(message));
        // What could not be saved as it ended is on the terminal; nothing went beside the program.
        EXPECT_NE(e2e::readText(log).find("The file could not be saved."), std::string::npos) << e2e::readText(log);
        const std::filesystem::path program = std::filesystem::path(KESTREL_PROGRAM).parent_path();
        for (const char* name : {"Defaults.xml", "Key Commands.xml", "favorites.xml", "Compiled Skins"})
            EXPECT_FALSE(std::filesystem::exists(program / name)) << name;
    }).join();
    std::filesystem::permissions(settings, std::filesystem::perms::owner_all);
    platform::Registry::closeConnection();
    setenv("QUILLMARK_HOME", home.path().c_str(), 1);
    ASSERT_NE(error, 0) << "the folder could not be made read-only";
}

} // namespace
