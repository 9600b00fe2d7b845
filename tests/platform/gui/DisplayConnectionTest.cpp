// The X connection and its users: the shares that keep it open, its close
// when the last is given back, the next window opening it again, and a close
// after the host's window went first. Each case runs in a process of its own,
// so that no earlier test's connection or X error handler is in the way.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/gui/DialogBox.h"
#include "platform/gui/Window.h"

namespace displayconnectiontest {

using namespace platform;

#define CHILD_CHECK(condition)                                                                                         \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__);                               \
            std::_Exit(1);                                                                                             \
        }                                                                                                              \
    } while (0)

// The sockets the process holds (its X connections among them).
int32_t openSockets()
{
    int32_t count = 0;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        count += std::filesystem::read_symlink(fd.path(), unreadable).string().rfind("socket:", 0) == 0;
    }
    return count;
}

class DisplayConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (xvfb-run)";
    }
};

TEST_F(DisplayConnection, TheLastShareGivenBackClosesItOnceNoWindowShowsAndTheNextWindowOpensIt)
{
    EXPECT_EXIT(
        {
            registerClass({"Shared", defWindowProc, 0, makeColorRef(200, 200, 200)});
            const int32_t none = openSockets();
            holdDisplay();
            holdDisplay();
            WindowHandle window = createWindow("Shared", "shared", WS_VISIBLE | WS_CAPTION, 0, {20, 20, 220, 120},
                                               nullptr);
            CHILD_CHECK(window && nativeWindow(window) != 0);
            CHILD_CHECK(openSockets() == none + 1);
            // One share is left.
            releaseDisplay();
            destroyWindow(window);
            CHILD_CHECK(openSockets() == none + 1);
            releaseDisplay();
            CHILD_CHECK(openSockets() == none);

            // A window on the screen keeps it open past the last share.
            holdDisplay();
            window = createWindow("Shared", "shared", WS_VISIBLE | WS_CAPTION, 0, {20, 20, 220, 120}, nullptr);
            CHILD_CHECK(window && nativeWindow(window) != 0);
            releaseDisplay();
            CHILD_CHECK(openSockets() == none + 1);
            destroyWindow(window);
            closeDisplayConnection();
            CHILD_CHECK(openSockets() == none);

            // The next window opens it again, and X has the window.
            window = createWindow("Shared", "again", WS_VISIBLE | WS_CAPTION, 0, {20, 20, 220, 120}, nullptr);
            CHILD_CHECK(window && nativeWindow(window) != 0);
            pumpPending();
            CHILD_CHECK(openSockets() == none + 1);
            Display* other = XOpenDisplay(nullptr);
            CHILD_CHECK(other != nullptr);
            XWindowAttributes attributes{};
            CHILD_CHECK(XGetWindowAttributes(other, Window(nativeWindow(window)), &attributes) != 0);
            XCloseDisplay(other);
            destroyWindow(window);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The host's own connection and the errors its handler hears of others'.
Display* hostDisplay = nullptr;
int foreignErrors = 0;

int countForeignErrors(Display* display, XErrorEvent*)
{
    if (display != hostDisplay)
        ++foreignErrors;
    return 0;
}

// The host destroys its window, and our root inside it, before our destroy
// of the root reaches the server; the connection closes next. The error of
// our destroy is ours: the host's handler, installed first as a host's is,
// hears nothing of it (Xlib's default handler would end the process).
TEST_F(DisplayConnection, ClosedAfterTheHostsWindowWentItLeavesNoErrorToTheHostsHandler)
{
    EXPECT_EXIT(
        {
            hostDisplay = XOpenDisplay(nullptr);
            CHILD_CHECK(hostDisplay != nullptr);
            XSetErrorHandler(&countForeignErrors);
            const Window host =
                XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 0, 0, 300, 200, 0, 0, 0x808080);
            XMapWindow(hostDisplay, host);
            XSync(hostDisplay, False);
            registerClass({"Hosted", defWindowProc, 0, makeColorRef(200, 200, 200)});
            WindowHandle root = createHostedWindow("Hosted", uintptr_t(host), {0, 0, 300, 200});
            CHILD_CHECK(root != nullptr);
            pumpPending();
            XDestroyWindow(hostDisplay, host);
            XSync(hostDisplay, False);
            destroyWindow(root);
            closeDisplayConnection();
            XSync(hostDisplay, False);
            CHILD_CHECK(foreignErrors == 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace displayconnectiontest
