#pragma once
// Keeps the GUI alive inside long operations that run on the GUI thread:
// input at most every 250 ms (a waiting click at once), paint and timers at
// most every 30 ms in between.

#include <cstdint>

class UProgress
{
public:
    static constexpr uint32_t kDispatchInterval = 250;
    static constexpr int32_t kRefreshInterval = 30;

    // GUI thread only; does at most one of the two steps per call.
    static void yield();
    // Both stamps back to 0, as at start: for a clock that starts again at 0
    // (the test mode's virtual clock), so the first yield behaves as in a new process.
    static void resetStamps();
};
