#pragma once
// Driving the common dialogs in test mode: steps run one per timer tick while
// a dialog's loop runs (nested dialogs included), each injecting input
// against what the last one left on the screen.

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/support/TimerSteps.h"

namespace dialogtest {

using namespace platform;

struct DialogSteps;
inline std::vector<std::function<void()>>& steps = testsupport::TimerSteps<DialogSteps>::steps;
inline size_t& nextStep = testsupport::TimerSteps<DialogSteps>::next;
inline constexpr TimerProc runStep = &testsupport::TimerSteps<DialogSteps>::run;

// The steps run once the next dialog is up.
inline void drive(std::vector<std::function<void()>> s)
{
    steps = std::move(s);
    nextStep = 0;
    setTimer(nullptr, 0, 10, runStep);
}

inline IPoint centre(const IRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

inline void clickAt(IPoint p, bool ctrl = false, bool twice = false)
{
    if (ctrl)
        injectKey(VK_CONTROL, true);
    injectMouseMove(p);
    injectButton(1, true, p);
    injectButton(1, false, p);
    if (twice) {
        injectButton(1, true, p);
        injectButton(1, false, p);
    }
    if (ctrl)
        injectKey(VK_CONTROL, false);
}

inline void clickWindow(WindowHandle w) { clickAt(centre(getWindowRect(w))); }

inline void clickControl(uint32_t id) { clickWindow(fileDialogControl(currentCommonDialog(), id)); }

// A row of the dialog's list, scrolled into view first.
inline void clickRow(int32_t row, bool ctrl = false, bool twice = false)
{
    WindowHandle dialog = currentCommonDialog();
    const IRect r = commonDialogListRowRect(dialog, row);
    WindowHandle list = fileDialogControl(dialog, kFileList);
    clickAt(clientToScreen(list, centre(r)), ctrl, twice);
}

inline int32_t rowOf(const std::string& name)
{
    const std::vector<std::string> rows = commonDialogListRows(currentCommonDialog());
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == name)
            return int32_t(i);
    return -1;
}

inline void key(int32_t vk)
{
    injectKey(vk, true);
    injectKey(vk, false);
}

// Letters, digits, space and . - / _ on the US layout.
inline void type(const std::string& text)
{
    for (char c : text) {
        int32_t vk = 0;
        bool shift = false;
        if (std::isalpha(uint8_t(c))) {
            vk = std::toupper(uint8_t(c));
            shift = std::isupper(uint8_t(c));
        } else if (std::isdigit(uint8_t(c)) || c == ' ') {
            vk = c;
        } else if (c == '.') {
            vk = VK_OEM_PERIOD;
        } else if (c == '-' || c == '_') {
            vk = VK_OEM_MINUS;
            shift = c == '_';
        } else if (c == '/') {
            vk = VK_OEM_2;
        }
        if (shift)
            injectKey(VK_SHIFT, true);
        key(vk);
        if (shift)
            injectKey(VK_SHIFT, false);
    }
}

} // namespace dialogtest
