#pragma once
// The linear control: a handle moved along a horizontal or vertical track.
// The mouse drags it in one of four ways (the process-wide slider mode or the
// slider's own style), Shift moves it finely, the value's default is a
// detent, and keys and the wheel step the value. Every drag is one edit.

#include "framework/gui/window/UControl.h"

class UDrawPort;

class USlider : public UControl
{
    CM_DECLARE_CLASS(USlider, UControl)

public:
    enum Style : int32_t
    {
        kVertical = 0x1,                 // "vertical"
        kVerticalSmall = 0x2,            // "vertical-small"
        kVerticalSmallReversed = 0x4,    // "vertical-small-reversed"
        kHorizontal = 0x8,               // "horizontal"
        kHorizontalSmall = 0x10,         // "horizontal-small"
        kHorizontalSmallReversed = 0x20, // "horizontal-small-reversed"
        kNoReverse = 0x40,               // "no-reverse"
        kJump = 0x80,                    // "jump"
        kTouch = 0x100,                  // "touch"
        kRamp = 0x200,                   // "ramp"
        kBorder = 0x400,                 // "border"
        kPopup = 0x800,                  // "popup"
        kVolume = 0x1000,                // "volume"
        kMouseTransparent = 0x2000,      // "mousetransparent"
        kLightStripLinear = 0x8000,      // "lightstriplinear"
        kLightStripLinearMax = 0x10000,  // "lightstriplinearmax"
        kLightStripBilinear = 0x20000,   // "lightstripbilinear"
        kScale = 0x40000,                // "scale"
        kTiled = 0x80000,                // "tiled"
        kSegments = 0x100000,            // "segments"
        kShowValue = 0x200000,           // "showvalue"
        kSplit = 0x400000,               // "split"
        kSplitCentered = 0x800000,       // "split-centered"
        kSplitReversed = 0x1000000,      // "split-reversed"
    };

    // The process-wide slider modes.
    enum Mode : int32_t { kModeJump = 0, kModeTouch = 1, kModeRamp = 2, kModeRelative = 3 };

    // The keywords of a slider's "style" attribute and their bits, ending with a null keyword.
    struct StyleKeyword
    {
        const char* keyword;
        int32_t bits;
    };
    static const StyleKeyword kStyleKeywords[];

    // Pixels kept at each end of the track for the step arrows.
    static constexpr int32_t kStepZone = 12;

    USlider();
    // A new integer value of that range, set to `initial`.
    USlider(const URect& size, int32_t style, int32_t initial, int32_t minimum, int32_t maximum);
    // The same with a default value (the drag's detent).
    USlider(const URect& size, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
            int32_t defaultValue);
    // Bound to the value (a null value gets the control's default value).
    USlider(const URect& size, int32_t style, UValue* value);
    USlider(const USlider& other);

    // A horizontal wheel turns a horizontal slider like the vertical one.
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawFrame(const URect& update) override;
    // Redraws only what the handle left and where it went.
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;
    void showFocus(bool) override {}
    void updateClientRect() override;
    bool attached(UView* parent) override;

    virtual int32_t getThickness() { return thickness; }
    virtual void setThickness(int32_t t) { thickness = t; }
    virtual void drawBackground(UDrawPort& port, const URect& r, bool force);
    virtual void drawHandle(UDrawPort& port, const URect& handle, bool force);
    // The handle's rectangle for the normalised value and (when asked) the
    // track's length; answers the rectangle's far edge along the track.
    virtual int32_t getHandleRect(URect& out, float v, int32_t* trackLength);

    int32_t getStyle() const { return style; }
    bool isVertical() const { return (style & 0x7) != 0; }
    bool isHorizontal() const { return !isVertical(); }
    bool hasStepZones() const
    {
        return (style & kRamp) && (style & (kVerticalSmall | kVerticalSmallReversed | kHorizontalSmall));
    }
    // The minimum lies at the top (vertical) or at the right (horizontal).
    bool isReversed() const;
    float getLastDrawnValue() const { return lastDrawn; }

    // The process-wide slider mode, read at each press; a mode outside
    // 0..3 is refused (false) and the current one kept.
    static int32_t getSliderMode();
    static bool setSliderMode(int32_t mode);

protected:
    int32_t style = 0;
    int32_t thickness = 16;
    float lastDrawn = 0.0f; // -1 while the value is disabled

private:
    void initGeometry();
    // The drag runs the other way round (reversed styles or a reversed value).
    bool isDragReversed() const;
    float normalized() const;
    bool ramp(const UPoint& press, URect handle, int32_t grab, bool vertical);
    void drag(UPoint press, const UPoint& shift, bool pressOnHandle, int32_t grab, int32_t trackLength);
};
