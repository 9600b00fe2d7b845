#pragma once
// Resizes its first sub-view by two values, from one edge, the other or the
// centre outwards, like the bar of a level meter.

#include "framework/gui/window/UControl.h"

class UStretchView : public UControl
{
    CM_DECLARE_CLASS(UStretchView, UControl)

public:
    enum Style : int32_t
    {
        kInvertX = 0x1,       // "invert-xvalue"
        kInvertY = 0x2,       // "invert-yvalue"
        kStretchLeft = 0x10,  // "stretch-left"
        kStretchTop = 0x20,   // "stretch-top"
        kStretchRight = 0x40, // "stretch-right"
        kStretchBottom = 0x80, // "stretch-bottom"
        kStretchAll = 0xF0,   // "stretch-all"
    };

    UStretchView(const URect& size = URect(), UValue* horizontal = nullptr, UValue* vertical = nullptr,
                 int32_t style = 0, float horizontalMinimum = 0, float verticalMinimum = 0);
    UStretchView(const UStretchView& other);
    ~UStretchView() override;

    void update(CmObject* sender, int32_t code) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    void layout();
    int32_t getStyle() const { return style; }

private:
    UValue* horizontal = nullptr;
    UValue* vertical = nullptr;
    float horizontalMinimum = 0;
    float verticalMinimum = 0;
    int32_t style = 0;
};
