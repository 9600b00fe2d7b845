// Quitting Kestrel by a signal, as Ctrl+C in a terminal or a desktop's log-out
// does: the signal asks the question a window close asks, the answer comes
// from the keyboard or the pointer through the X server, a second signal
// quits without asking, and every way out ends with a whole WAV file.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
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

    // Kestrel up and playing, its windows shown.
    void start()
    {
        setenv("KESTREL_TEST_HOOK", hook.c_str(), 1);
        pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
        unsetenv("KESTREL_TEST_HOOK");
        ASSERT_NE(pid, 0);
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
    kill(pid, SIGTERM);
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
    kill(pid, SIGTERM);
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

TEST_F(KestrelQuit, WithoutQuestionsASignalQuitsAtOnce)
{
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    start();
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(30), status)) << e2e::readText(log);
    EXPECT_NE(e2e::readText(log).find("Question: Do you want to quit"), std::string::npos);
    expectCleanEndAndWholeWav(status);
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

} // namespace
