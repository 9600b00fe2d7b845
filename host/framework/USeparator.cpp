#include "host/framework/USeparator.h"

#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

USeparator::USeparator(const URect& size) : UView(size, FString()) {}

USeparator::~USeparator() = default;

bool USeparator::drawFrame(const URect&)
{
    UDrawPort port(this);
    const URect whole(0, 0, getWidth(), getHeight());
    draw(whole);
    if (UScheme* scheme = getScheme())
        scheme->drawDivider(port, whole);
    return true;
}

bool USeparator::setSize(const URect& r, bool invalidateAfter)
{
    if (!UView::setSize(r, invalidateAfter))
        return false;
    if (invalidateAfter)
        invalidate();
    return true;
}
