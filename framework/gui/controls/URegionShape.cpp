/*
 * Holds one reference-counted region and hands it to a window as its outline. The region comes
 * from a rectangle, from a bitmap with a key colour or from combining shapes, and the present flag
 * decides whether applyTo passes the region or null.
 */
#include "framework/gui/controls/URegionShape.h"

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

tresult queryWindowShape(IWindowShape* shape, const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == IWindowShape::kIID || iid == kFUnknownIID) {
        shape->addRef();
        *object = shape;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

void applyWindowRegion(UWindow* window, const platform::Region* region)
{
    // A window without a native handle is passed over and nothing is remembered, so the outline
    // has to be applied again once the handle exists.
    if (!window || !window->getHandle())
        return;
    platform::setWindowRegion(window->getHandle(), region, true);
}

URegionShape::URegionShape() { incrementObjectCount(); }

URegionShape::URegionShape(const URect& rect) : present(true), region(platform::IRect{rect.left, rect.top, rect.right, rect.bottom})
{
    incrementObjectCount();
}

URegionShape::URegionShape(UBitmap* bitmap, const UColor& key) : present(true)
{
    incrementObjectCount();
    platform::Bitmap* pixels = bitmap ? bitmap->getNativeBitmap() : nullptr;
    if (!pixels)
        return;
    // The mask drops the top byte, so only the 24 colour bits take part in the match.
    region = platform::Region::fromBitmap(*pixels, platform::pixelFromRgb(key.getColorRef() & 0xFFFFFF));
}

URegionShape::~URegionShape() { decrementObjectCount(); }

uint32_t URegionShape::release()
{
    // The count starts at 1 for the creator. The result is kept in a local because the member is
    // gone after the delete.
    const uint32_t left = --refCount;
    if (left == 0)
        delete this;
    return left;
}

void URegionShape::combine(const URegionShape& other, int32_t operation)
{
    using Op = platform::Region::Op;
    switch (operation) {
    case kUnion: region = platform::Region::combine(region, other.region, Op::Or); break;
    case kIntersection: region = platform::Region::combine(region, other.region, Op::And); break;
    case kExclusiveOr: region = platform::Region::combine(region, other.region, Op::Xor); break;
    case kDifference: region = platform::Region::combine(region, other.region, Op::Diff); break;
    default: return;
    }
    // A shape that began without a region has one from here on; an unknown operation returns
    // earlier and leaves the flag alone.
    present = true;
}

void URegionShape::applyTo(UWindow* window)
{
    // The window keeps a copy of its own.
    applyWindowRegion(window, present ? &region : nullptr);
}
