#pragma once
// An outline made of several regions, each stuck to window edges: the window's
// rectangle less the transparent part of every area, laid out anew whenever
// the window's size changes.

#include "framework/gui/controls/URegionShape.h"
#include "framework/gui/window/UView.h"

// One area of a composite outline: its region's bounding box, following the
// container's edges by its attachment.
class UShapeAreaView : public UView
{
    CM_DECLARE_CLASS(UShapeAreaView, UView)

public:
    // Takes over the caller's reference to the shape.
    explicit UShapeAreaView(URegionShape* shape);
    UShapeAreaView(const UShapeAreaView& other);
    ~UShapeAreaView() override;

    URegionShape* getShape() const { return shape; }

private:
    URegionShape* shape = nullptr;
};

class UCompositeShape final : public IWindowShape
{
public:
    UCompositeShape();

    tresult queryInterface(const FUID& iid, void** object) override { return queryWindowShape(this, iid, object); }
    uint32_t addRef() override { return ++refCount; }
    uint32_t release() override;

    // Takes over the caller's reference to the shape; 0x400 sticks the area to
    // the right edge, 0x800 to the bottom; the offset (may be null) moves it after.
    void addArea(URegionShape* shape, uint32_t attachment, const UPoint* offset);

    void applyTo(UWindow* window) override;
    void windowResized(UWindow* window) override { applyTo(window); }

    // The outline for a window of that outer size.
    platform::Region outlineFor(int32_t width, int32_t height);
    UView* getContainer() const { return container; }

private:
    ~UCompositeShape();

    uint32_t refCount = 1;
    UView* container;
};
