#pragma once
// The frame view of an edit unit: its viewers lie inside it, and a click or
// a context menu in it makes the unit the active one.

#include "framework/gui/window/UView.h"

class GEditController;
class GEditUnitController;

class GEditFrame : public UView
{
    CM_DECLARE_CLASS(GEditFrame, UView)

public:
    GEditFrame() = default;
    // The unit takes the frame as its view.
    GEditFrame(const URect& size, GEditUnitController* unit);
    // Refers to the same unit.
    GEditFrame(const GEditFrame& other) = default;
    GEditFrame& operator=(const GEditFrame&) = delete;

    int32_t notify(FMessage& message) override;
    bool onMouseDown(const UPoint& p) override;

    GEditUnitController* getEditUnit() const { return unit; }
    GEditController* getEditController() const;

private:
    GEditUnitController* unit = nullptr;
};
