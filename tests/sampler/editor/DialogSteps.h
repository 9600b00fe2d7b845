#pragma once
// Drives a modal dialog while its loop runs: steps from a timer, each waits
// for its condition and then acts (a person's click or key through XTest).
// A step that never comes true closes the front modal window, so no run
// waits for ever.

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "framework/gui/controls/UDialogController.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/support/XTestInput.h"

namespace editortest {

struct DialogSteps
{
    using Clock = std::chrono::steady_clock;
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    static inline std::vector<Step> steps;
    static inline size_t next = 0;
    static inline Clock::time_point deadline;
    static inline bool timedOut = false;
    static inline uintptr_t timer = 0;
    // Only bounds a failure: a loaded machine may take seconds to show a dialog.
    static constexpr std::chrono::seconds kStepLimit{20};

    static void run(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
    {
        if (next >= steps.size()) {
            // The last step acted: the dialog it should have closed gets the
            // same time to go before it is closed for it.
            UWindow* open = frontModalWindow();
            if (!open || timedOut) {
                platform::killTimer(nullptr, id);
                timer = 0;
            } else if (Clock::now() > deadline) {
                timedOut = true;
                if (auto* dialog = cmCast<UModalDialog>(open))
                    dialog->closeWindow();
            }
            return;
        }
        if (steps[next].ready()) {
            steps[next++].act();
            deadline = Clock::now() + kStepLimit;
        } else if (Clock::now() > deadline) {
            timedOut = true;
            next = steps.size();
            if (auto* dialog = cmCast<UModalDialog>(frontModalWindow()))
                dialog->closeWindow();
        }
    }
    static void start(std::vector<Step> s)
    {
        steps = std::move(s);
        next = 0;
        timedOut = false;
        deadline = Clock::now() + kStepLimit;
        if (timer)
            platform::killTimer(nullptr, timer);
        timer = platform::setTimer(nullptr, 0, 20, &run);
    }
    static UWindow* frontModalWindow()
    {
        UController* c = UController::getInstance();
        return c && c->getDesktop() ? c->getDesktop()->getModalWindow() : nullptr;
    }
};

// Depth first: the control below the view bound to the value, or null.
inline UView* findBoundControl(UView* view, UValue* value)
{
    for (UView* sub : view->getSubViews()) {
        if (auto* control = cmCast<UControl>(sub); control && control->getValue() == value)
            return sub;
        if (UView* found = findBoundControl(sub, value))
            return found;
    }
    return nullptr;
}

// The dialog up on X and, under a window manager, framed and placed where we put it.
inline bool dialogShownOnX(testsupport::XTestInput& x, UModalDialog* dialog)
{
    if (!dialog || !dialog->getHandle())
        return false;
    const Window w = Window(platform::nativeWindow(dialog->getHandle()));
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(x.display(), w, &a) || a.map_state != IsViewable)
        return false;
    if (!testsupport::windowManagerName().empty() &&
        (wmtest::frameOf(x.display(), w) == w || wmtest::property(x.display(), w, "_NET_FRAME_EXTENTS").empty()))
        return false;
    const platform::IPoint ours = platform::clientToScreen(dialog->getHandle(), {0, 0});
    return x.rootOrigin(w) == std::pair<int, int>{ours.x, ours.y};
}

inline bool dialogShownOnX(testsupport::XTestInput& x, UDialogController& c) { return dialogShownOnX(x, c.getDialog()); }

// The pointer into the dialog: without a window manager the keyboard
// follows it, so a person points at the dialog before typing.
inline void pointInto(testsupport::XTestInput& x, UModalDialog* dialog)
{
    ASSERT_TRUE(dialog);
    const auto [left, top] = x.rootOrigin(Window(platform::nativeWindow(dialog->getHandle())));
    x.moveTo(left + dialog->getWidth() / 2, top + 4);
    x.sync();
}

// A click at the middle of the dialog's control.
inline void clickDialogView(testsupport::XTestInput& x, UModalDialog* dialog, UView* control)
{
    ASSERT_TRUE(dialog && control);
    UPoint p(control->getWidth() / 2, control->getHeight() / 2);
    control->localToWindow(p);
    const Window w = Window(platform::nativeWindow(dialog->getHandle()));
    const auto [left, top] = x.rootOrigin(w);
    x.waitPointerFree();
    x.moveTo(left + p.x, top + p.y);
    x.click();
    x.sync();
}

// The same at the control bound to the value.
inline void clickDialogValue(testsupport::XTestInput& x, UDialogController& c, const char* name)
{
    UView* control = findBoundControl(c.getDialog(), c.getParameter(name));
    ASSERT_TRUE(control) << name;
    clickDialogView(x, c.getDialog(), control);
}

} // namespace editortest
