#pragma once
// The bound of a GUI test's waits (tests/platform/StateDeadline.h), and
// testsupport::pumpUntil with it.

#include <chrono>
#include <functional>

#include "tests/platform/StateDeadline.h"
#include "tests/support/XTestInput.h"

namespace statedeadline {

inline bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& pump,
                      std::chrono::milliseconds limit = kLimit)
{
    return testsupport::pumpUntil(done, pump, limit);
}

} // namespace statedeadline
