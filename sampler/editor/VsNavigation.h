#pragma once
// The scroll positions and zoom levels of a zoomable editor view, as values
// the skin binds to scroll bars and zoom buttons: "nX", "nY" (scroll values),
// "xZ", "yZ" (zooms 0 to 100) and the four zoom buttons. A listener hears of
// every change of a position or a zoom.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/gui/value/UValueContainer.h"

class UScrollValue;

class VsNavigation : public CmObject, public UValueContainer
{
    CM_DECLARE_CLASS(VsNavigation, CmObject)
public:
    enum Tag : int32_t
    {
        kScrollXTag = 100,
        kScrollYTag = 101,
        kZoomXTag = 102,
        kZoomYTag = 103,
        kZoomInXTag = 104,
        kZoomOutXTag = 105,
        kZoomInYTag = 106,
        kZoomOutYTag = 107,
    };
    // Scroll positions and zooms, each 0 to 1.
    struct ViewArea
    {
        double x = 0.0, y = 0.0, zoomX = 0.0, zoomY = 0.0;
    };
    static constexpr int32_t kDefaultRange = 500;

    VsNavigation();
    // Shares the values (one more reference each); copies the fields and the listener.
    VsNavigation(const VsNavigation& other);
    ~VsNavigation() override;

    // The visible fraction of an axis (limited to 0 to 1): the scroll value's
    // maximum, page size and steps follow it.
    void setVisibleX(double visible);
    void setVisibleY(double visible);
    // The scroll values' resolution; each axis keeps its visible fraction.
    void setRange(int32_t newRange);
    int32_t getRange() const { return range; }
    void getViewArea(ViewArea& area);
    // Components that are no number leave their value as it is; the others
    // are limited to the values' ranges. With `tell` the listener hears of it.
    void setViewArea(const ViewArea& area, bool tell);
    int32_t zoomLevelX();
    int32_t zoomLevelY();

    void setListener(CmObject* object) { listener = object; }
    // A page's controller lets go of the navigation (one reference): when it
    // is the listener (a clone shares the navigation but never listens), it
    // also stops watching its view.
    void releaseFrom(CmObject* owner, CmObject* watchedView);
    CmObject* getListener() const { return listener; }
    void setScale(double x, double y) { scaleX = x, scaleY = y; }
    void setOffset(double x, double y) { offsetX = x, offsetY = y; }
    double getScaleX() const { return scaleX; }
    // What one press of a vertical zoom button adds to or takes from "yZ" (normalised).
    void setZoomStepY(double step) { stepY = step; }
    UScrollValue* scrollValue(int32_t tag);

    void update(CmObject* sender, int32_t code) override;

    // IController
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }

private:
    void setVisible(int32_t tag, double visible);
    void positionsChanged();

    double scaleX = 1.0, scaleY = 1.0;
    double offsetX = 0.0, offsetY = 0.0;
    double stepX = 0.5, stepY = 0.5;
    CmObject* listener = nullptr; // not counted
    int32_t range = kDefaultRange;
};
