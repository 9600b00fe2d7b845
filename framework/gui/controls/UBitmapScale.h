#pragma once
// A bar or meter: a lit bitmap revealed from one end in whole segments over a
// background bitmap, with an optional held maximum shown as one lit segment.
// With "manipulate" the mouse drags the value.

#include "framework/gui/window/UControl.h"

class UBitmap;

class UBitmapScale : public UControl
{
    CM_DECLARE_CLASS(UBitmapScale, UControl)

public:
    enum Style : int32_t
    {
        kVertical = 0x1,   // "vertical": grows upwards from the bottom
        kManipulate = 0x2, // "manipulate"
    };

    UBitmapScale(const URect& size, UValue* value, int32_t style, UBitmap* scale, UBitmap* background,
                 const UPoint& offset);
    UBitmapScale(const URect& size, UValue* value, UValue* second, int32_t style, UBitmap* scale,
                 UBitmap* background, const UPoint& offset);
    // A copy holds its own references on the bitmaps and follows the second value too.
    UBitmapScale(const UBitmapScale& other);
    ~UBitmapScale() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool isValueEditor() override { return style & kManipulate; }
    virtual float getNormalizedValue();
    virtual float getNormalizedMaximum();

    bool isVertical() const { return style & kVertical; }
    // Sizes below 1 count as 1: a segment is at least a pixel.
    void setSegmentSize(int32_t size) { segmentSize = size; }
    int32_t getSegmentSize() const { return segmentSize; }
    UValue* getSecondValue() const { return second; }

private:
    int32_t segment() const { return segmentSize < 1 ? 1 : segmentSize; }

    int32_t segmentSize = 1;
    UValue* second = nullptr;
    UBitmap* scale = nullptr;
    UBitmap* background = nullptr;
    UPoint offset;
    int32_t style = 0;
};
