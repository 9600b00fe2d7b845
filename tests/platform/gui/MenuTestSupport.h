#pragma once
// Driving tracked menus in test mode: input injected from steps that run one
// per timer tick while the menu loop runs, each seeing what the last one left.

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/MessagePump.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TimerSteps.h"

namespace menutest {

using namespace platform;

struct MenuSteps;
inline std::vector<std::function<void()>>& steps = testsupport::TimerSteps<MenuSteps>::steps;
inline size_t& nextStep = testsupport::TimerSteps<MenuSteps>::next;
inline constexpr TimerProc runStep = &testsupport::TimerSteps<MenuSteps>::run;

using guitest::pump;

inline IPoint centre(const IRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

inline void click(IPoint p, int32_t button = 1)
{
    injectMouseMove(p);
    injectButton(button, true, p);
    injectButton(button, false, p);
}

inline void key(int32_t vk)
{
    injectKey(vk, true);
    injectKey(vk, false);
}

} // namespace menutest
