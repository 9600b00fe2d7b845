// A second Kestrel started on the display of a running one: it says on the
// terminal that Kestrel runs already, ends with success (make run reports no
// error), and the running Kestrel's window comes to the front, above a
// window that covered it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "KestrelRealInput.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"

namespace kestrelsecondstarttest {

class KestrelSecondStart : public e2e::KestrelRealInput
{
};

TEST_F(KestrelSecondStart, RealInputASecondStartSaysSoAndBringsTheRunningKestrelToTheFront)
{
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = startShown(log);
    ASSERT_NE(pid, 0);
    Display* d = input.display();
    const Window kestrel = e2e::largestTopLevel(d);
    ASSERT_NE(kestrel, 0u);

    // A window of another program over the whole screen, stacked above Kestrel's.
    const Window cover = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, unsigned(DisplayWidth(d, DefaultScreen(d))),
                                             unsigned(DisplayHeight(d, DefaultScreen(d))), 0, 0, 0x336699);
    XMapRaised(d, cover);
    XSync(d, False);
    Window coverTop = 0;
    for (int i = 0; i < 500 && !coverTop; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, cover, &a) && a.map_state == IsViewable)
            coverTop = wmtest::frameOf(d, cover);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(coverTop, 0u);
    ASSERT_TRUE(e2e::awaitStackedAbove(d, coverTop, kestrel));

    // The second start: it says so, on its terminal, and ends.
    const std::string second = dir + "/second.log";
    const pid_t other = e2e::spawnLogged(KESTREL_PROGRAM, second);
    ASSERT_NE(other, 0);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(e2e::readText(second).find("Kestrel is already running: its window comes to the front."),
              std::string::npos)
        << e2e::readText(second);

    EXPECT_TRUE(e2e::awaitStackedAbove(d, kestrel, coverTop)) << "the running Kestrel stays behind\n" << e2e::readText(log);
    XDestroyWindow(d, cover);
    XSync(d, False);
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestrelsecondstarttest
