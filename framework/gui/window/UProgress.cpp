#include "framework/gui/window/UProgress.h"

#include "framework/core/FDependencies.h"
#include "framework/gui/window/UController.h"
#include "platform/GuiLock.h"
#include "platform/gui/Window.h"

namespace {

// Shared by every caller, so nested and successive operations keep one rhythm.
uint32_t lastDispatch = 0;
uint32_t lastRefresh = 0;

bool mouseButtonWaiting()
{
    platform::Message m;
    return platform::peekMessage(m, nullptr, platform::WM_LBUTTONDOWN, platform::WM_MBUTTONDBLCLK,
                                 platform::PM_NOREMOVE);
}

} // namespace

void UProgress::yield()
{
    // Work of our own idle thread holds the lock the host's calls wait for:
    // they go in between its steps, as beside a loop that waits for input.
    const bool standIn = platform::isGuiStandIn();
    if (standIn)
        platform::letGuiWaitersIn();
    const uint32_t now = platform::tickCount();
    UController* controller = UController::getInstance();
    const bool wasBusy = controller ? controller->setInProgress(true) : false;
    // Unsigned: the first call after start and a wrapped tick count dispatch at once.
    if (now - lastDispatch > kDispatchInterval || mouseButtonWaiting()) {
        // Only a message that is already there: the work must not wait for input.
        // With none, the loop's delivery after a message still runs, or steps
        // slower than the interval would never show their changes.
        if (controller)
            controller->processPendingMessage();
        lastDispatch = platform::tickCount();
    } else if (int32_t(now - lastRefresh) > kRefreshInterval || int32_t(now - lastRefresh) < 0) {
        if (FDependencies* dependencies = FDependencies::getInstance())
            dependencies->flushDeferred();
        if (controller)
            controller->yield();
        // Inside a host the work holds the host's GUI thread: its idle runs
        // here, as in a modal loop that waits, so the host stays responsive.
        // Our own thread's work leaves the host's thread free: its idle is not ours to call.
        if (controller && controller->getMode() == UController::kHostedMode && !standIn)
            platform::runWaitHook();
        lastRefresh = platform::tickCount();
    }
    if (controller)
        controller->setInProgress(wasBusy);
}

void UProgress::resetStamps()
{
    lastDispatch = 0;
    lastRefresh = 0;
}
