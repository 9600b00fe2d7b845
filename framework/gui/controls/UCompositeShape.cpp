#include "framework/gui/controls/UCompositeShape.h"

#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace {
URect boundsOf(const URegionShape* shape)
{
    const platform::IRect b = shape && shape->hasRegion() ? shape->getRegion().bounds() : platform::IRect{0, 0, 0, 0};
    return URect(b.left, b.top, b.right, b.bottom);
}
} // namespace

UShapeAreaView::UShapeAreaView(URegionShape* shape) : UView(boundsOf(shape), FString()), shape(shape) {}

UShapeAreaView::UShapeAreaView(const UShapeAreaView& other) : UView(other), shape(other.shape)
{
    if (shape)
        shape->addRef();
}

UShapeAreaView::~UShapeAreaView()
{
    if (shape)
        shape->release();
    shape = nullptr;
}

UCompositeShape::UCompositeShape() : container(new UView(URect(0, 0, 100, 100), FString()))
{
    incrementObjectCount();
}

UCompositeShape::~UCompositeShape()
{
    container->release();
    decrementObjectCount();
}

uint32_t UCompositeShape::release()
{
    const uint32_t left = --refCount;
    if (left == 0)
        delete this;
    return left;
}

void UCompositeShape::addArea(URegionShape* shape, uint32_t attachment, const UPoint* offset)
{
    auto* area = new UShapeAreaView(shape);
    container->addView(area);
    URect r = area->getSize();
    if (attachment & UView::kAttachRight)
        r.offset(container->getWidth() - r.right, 0);
    if (attachment & UView::kAttachBottom)
        r.offset(0, container->getHeight() - r.bottom);
    if (offset)
        r.offset(offset->x, offset->y);
    area->setSize(r, false);
    area->setAttachment(attachment);
}

platform::Region UCompositeShape::outlineFor(int32_t width, int32_t height)
{
    // The areas follow the container's edges as it takes the window's size.
    container->setSize(URect(0, 0, width, height), false);
    platform::Region outline(platform::IRect{0, 0, width, height});
    for (UView* v : container->getSubViews()) {
        auto* area = static_cast<UShapeAreaView*>(v);
        URegionShape* shape = area->getShape();
        const URect& at = area->getSize();
        platform::Region region = shape && shape->hasRegion() ? shape->getRegion() : platform::Region();
        // The region counted from its own box, like the box it is cut from.
        const platform::IRect b = region.bounds();
        region.offset(-b.left, -b.top);
        platform::Region transparent(platform::IRect{0, 0, at.getWidth(), at.getHeight()});
        transparent.exclusiveOr(region);
        transparent.offset(at.left, at.top);
        outline.subtract(transparent);
    }
    return outline;
}

void UCompositeShape::applyTo(UWindow* window)
{
    if (!window || !window->getHandle())
        return;
    const platform::IRect outer = platform::getWindowRect(window->getHandle());
    const platform::Region outline = outlineFor(outer.right - outer.left, outer.bottom - outer.top);
    applyWindowRegion(window, &outline);
}
