#include "framework/gui/controls/USizeHandle.h"

#include "framework/gui/controls/UWindowTracker.h"
#include "framework/gui/window/UController.h"

namespace {

IWindowTracker* tracker()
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
    if (tracker())
        UWindowTracker::setCursorForZones(this, horizontal, vertical);
    return true;
}

bool USizeHandle::onMouseDown(const UPoint&)
{
    if (IWindowTracker* t = tracker())
        t->trackResize(getWindow(), horizontal, vertical);
    return true;
}
