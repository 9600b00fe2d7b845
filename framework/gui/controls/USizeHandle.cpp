#include "framework/gui/controls/USizeHandle.h"

#include "framework/gui/controls/UWindowTracker.h"
#include "framework/gui/window/UController.h"

namespace {

IWindowTracker* processTracker()
{
    UController* c = UController::getInstance();
    return c ? c->getWindowTracker() : nullptr;
}

} // namespace

USizeHandle::USizeHandle(const URect& size, int32_t h, int32_t v) : UView(size, FString()), horizontal(h), vertical(v)
{
}

bool USizeHandle::onMouseEnter(const UPoint&)
{
    if (processTracker())
        UWindowTracker::setCursorForZones(this, horizontal, vertical);
    return true;
}

bool USizeHandle::onMouseDown(const UPoint&)
{
    if (IWindowTracker* t = processTracker())
        t->trackResize(getWindow(), horizontal, vertical);
    return true;
}
