#pragma once
// Shows one frame of a film strip: one frame per value step, stacked
// vertically; the frame of the current value is drawn.

#include "framework/gui/window/UControl.h"

class UBitmap;

class UBitmapDisplay : public UControl
{
    CM_DECLARE_CLASS(UBitmapDisplay, UControl)

public:
    enum Style : int32_t
    {
        kInactiveDimmed = 0x1, // "inactive-dimmed"
        kInactiveNoDraw = 0x2, // "inactive-nodraw"
    };

    UBitmapDisplay(const URect& size, UValue* value, UBitmap* bitmap, int32_t style);
    // A copy holds its own reference on the bitmap.
    UBitmapDisplay(const UBitmapDisplay& other);
    ~UBitmapDisplay() override;

    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool isValueEditor() override { return false; }

    UBitmap* getBitmap() const { return bitmap; }
    int32_t getStyle() const { return style; }

private:
    UBitmap* bitmap = nullptr;
    int32_t style = 0;
};
