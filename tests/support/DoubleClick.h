#pragma once
// A double click as the queue meets it: two clicks on one point, the second
// press a moment after the first on the test clock. Each press is judged as
// it is handled, so nothing has to come while the first one waits.

#include <cstdint>

#include "platform/gui/Window.h"

namespace testsupport {

inline void injectDoubleClick(platform::IPoint at, uint32_t gapMs = 20)
{
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
    platform::advanceClock(gapMs);
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
}

} // namespace testsupport
