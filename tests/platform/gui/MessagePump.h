#pragma once
// Handles what is queued for this thread, as an application's message loop would.

#include "platform/gui/Window.h"

namespace guitest {

inline void pump()
{
    platform::Message m;
    while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_REMOVE)) {
        platform::translateMessage(m);
        platform::dispatchMessage(m);
    }
}

} // namespace guitest
