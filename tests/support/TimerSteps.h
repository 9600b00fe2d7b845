#pragma once
// Steps that run one per timer tick while a modal loop runs (a dialog, a
// tracked menu), each injecting input against what the last one left on the
// screen. Each Tag keeps a list of its own.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gui/Window.h"

namespace testsupport {

template <typename Tag>
struct TimerSteps
{
    static inline std::vector<std::function<void()>> steps;
    static inline size_t next = 0;

    // The timer procedure: the next step, or the timer's end after the last.
    static void run(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
    {
        if (next >= steps.size()) {
            platform::killTimer(nullptr, id);
            return;
        }
        steps[next++]();
    }
};

} // namespace testsupport
