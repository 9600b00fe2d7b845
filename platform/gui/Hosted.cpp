// Hosted mode: a root window inside a foreign X window, pumped from the host's idle calls.
#include "platform/gui/WindowSystem.h"

namespace platform {
using namespace detail;

WindowHandle createHostedWindow(const std::string& className, uintptr_t foreignParent, const IRect& rect,
                                void* createParam)
{
    if (!foreignParent || !xb::connect())
        return nullptr;
    return makeWindow(className, std::string(), WS_CLIPCHILDREN, 0, rect, nullptr, foreignParent,
                      createParam);
}

void pumpPending()
{
    Message m;
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            postQuitMessage(int32_t(m.wParam)); // the host's loop, not ours, ends the program
            break;
        }
        translateMessage(m);
        dispatchMessage(m);
    }
}

} // namespace platform
