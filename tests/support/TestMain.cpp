#include <gtest/gtest.h>

#include "tests/support/OwnXServer.h"
#include "tests/support/ScratchRoot.h"
#include "tests/support/TempHome.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A test that shows windows runs on the X server its launcher started: a
// run whose server went away fails and says so after the test it went in,
// rather than reading as a fault of what the tests test.
class XServerWatch : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo& test) override
    {
        if (lost || !testsupport::ownXServerEnded())
            return;
        lost = true;
        std::fprintf(stderr, "%s.%s: the X server of this test (process %d, DISPLAY %s) has ended\n",
                     test.test_suite_name(), test.name(), int(testsupport::ownXServer()),
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset");
    }

    bool lost = false;
};

// A test that hangs shows where: past the limit the test's name and every
// thread's stack go to stderr (through gdb), then the binary aborts, before
// ctest's own limit would end it without a word. One test never runs this
// long on two busy cores.
class HangWatch : public testing::EmptyTestEventListener
{
public:
    static constexpr int kLimitSeconds = 200;

    HangWatch() { std::thread([s = state] { watch(*s); }).detach(); }

    void OnTestStart(const testing::TestInfo& test) override
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->name = std::string(test.test_suite_name()) + "." + test.name();
        state->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
        state->running = true;
        state->changed.notify_all();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->running = false;
        state->changed.notify_all();
    }

private:
    // Never destroyed: the watching thread waits on it while the process exits.
    struct State
    {
        std::mutex lock;
        std::condition_variable changed;
        std::string name;
        std::chrono::steady_clock::time_point deadline;
        bool running = false;
    };
    State* state = new State;

    static void watch(State& s)
    {
        std::unique_lock<std::mutex> hold(s.lock);
        for (;;) {
            if (!s.running) {
                s.changed.wait(hold);
                continue;
            }
            const auto until = s.deadline;
            if (s.changed.wait_until(hold, until) != std::cv_status::timeout || !s.running || s.deadline != until)
                continue;
            std::fprintf(stderr, "%s: still running after %d s; the threads' stacks:\n", s.name.c_str(),
                         kLimitSeconds);
            std::fflush(stderr);
            // Where only a parent may trace its children (Yama), the gdb we start may trace us.
            ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
            const std::string command =
                "gdb -p " + std::to_string(getpid()) + " -batch -nx -ex 'thread apply all bt 40' 1>&2 2>/dev/null";
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "(gdb could not show them)\n");
            // abort runs no exit handlers.
            testsupport::removeScratchRoot();
            std::abort();
        }
    }
};

} // namespace

// Every test binary runs with its own QUILLMARK_HOME, so nothing touches the
// developer's real settings or registry, and with a scratch root of its own
// that takes every temporary folder and goes when the process ends.
int main(int argc, char** argv)
{
    testsupport::makeScratchRoot();
    testing::InitGoogleTest(&argc, argv);
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    XServerWatch* watch = nullptr;
    if (testsupport::ownXServer()) {
        watch = new XServerWatch; // the listeners own it
        testing::UnitTest::GetInstance()->listeners().Append(watch);
    }
    testing::UnitTest::GetInstance()->listeners().Append(new HangWatch); // the listeners own it
    testsupport::TempHome home;
    const int result = RUN_ALL_TESTS();
    return watch && watch->lost ? 1 : result; // the exit handler removes the scratch root
}
