#pragma once
// The X server a GUI test's launcher (tests/support/own-x-server) started
// for it, named in TESSEL_TEST_X_SERVER: a test that loses its display says
// whether that server is still there.

#include <X11/Xlib.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace testsupport {

// The server's process; 0 outside that launcher.
inline pid_t ownXServer()
{
    const char* text = std::getenv("TESSEL_TEST_X_SERVER");
    const int pid = text ? std::atoi(text) : 0;
    return pid > 0 ? pid_t(pid) : 0;
}

inline bool ownXServerEnded()
{
    const pid_t server = ownXServer();
    return server && ::kill(server, 0) != 0 && errno == ESRCH;
}

// What to add to a message about the display.
inline std::string ownXServerState()
{
    const pid_t server = ownXServer();
    if (!server)
        return " (not on a server of the test's own)";
    return " (its server, process " + std::to_string(server) + (ownXServerEnded() ? ", has ended)" : ", runs)");
}

// A connection to the display. One that the test's own server, still
// running, refused (seen once under load, its cause not known) is tried
// again a few times; null when there is none.
inline Display* openOwnDisplay()
{
    Display* d = XOpenDisplay(nullptr);
    for (int attempt = 0; !d && attempt < 20 && ownXServer() && !ownXServerEnded(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        d = XOpenDisplay(nullptr);
    }
    return d;
}

} // namespace testsupport
