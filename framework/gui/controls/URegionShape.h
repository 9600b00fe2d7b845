#pragma once
// Window outlines. A window calls its shape when it gets it and after every
// change of its size; the region shape is one fixed region, the composite
// shape (UCompositeShape.h) lays out several against the window's edges.

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/IWindowShape.h"
#include "platform/draw/Region.h"

class UBitmap;
class UColor;

// Answers the shape itself for its own id and FUnknown's.
tresult queryWindowShape(IWindowShape* shape, const FUID& iid, void** object);

class URegionShape final : public IWindowShape
{
public:
    enum Combine
    {
        kUnion = 0,
        kIntersection = 1,
        kExclusiveOr = 2,
        kDifference = 3,
    };

    // No region: applying it takes any outline away.
    URegionShape();
    explicit URegionShape(const URect& rect);
    // The bitmap's rectangle less every pixel of the key colour.
    URegionShape(UBitmap* bitmap, const UColor& key);

    tresult queryInterface(const FUID& iid, void** object) override { return queryWindowShape(this, iid, object); }
    uint32_t addRef() override { return ++refCount; }
    uint32_t release() override;

    void applyTo(UWindow* window) override;
    void windowResized(UWindow*) override {}

    bool hasRegion() const { return present; }
    const platform::Region& getRegion() const { return region; }
    // Other operation numbers change nothing.
    void combine(const URegionShape& other, int32_t operation);
    void offset(int32_t dx, int32_t dy) { region.offset(dx, dy); }
    bool contains(const UPoint& p) const { return present && region.contains(p.x, p.y); }

private:
    ~URegionShape();

    uint32_t refCount = 1;
    bool present = false;
    platform::Region region;
};

// Gives the window's native handle the region as its outline (none: no outline).
void applyWindowRegion(UWindow* window, const platform::Region* region);
