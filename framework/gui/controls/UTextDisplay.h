#pragma once
// The field that shows the text of its value: a background, an optional
// frame, the text with an optional units text behind it and, for a named
// display, the name as a label beside the field. Every text-like control
// (edit fields, value boxes, option menus, bitmap text displays) derives from
// it and relies on its style bits and the order of its operations. A text
// display never draws at once on a change: it invalidates and the window
// repaints.

#include "framework/core/FString.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UControl.h"

class UDrawDevice;

class UTextDisplay : public UControl
{
    CM_DECLARE_REGISTERED_CLASS(UTextDisplay, UControl)

public:
    // Style bits. Those marked for subclasses do nothing here.
    enum Style : int32_t
    {
        kFramed = 0x1,
        kNoLabelLayout = 0x2,
        kLabelLeft = 0x4,
        kHideDisabledText = 0x8,
        kLabelFitsName = 0x10,
        kLedLook = 0x20,
        kOwnFontDataColor = 0x40,
        kAbbreviate = 0x80,
        kKeepFocus = 0x100,      // edit fields
        kFlatLook = 0x200,
        kDefaultColor = 0x400,
        kNotFocusable = 0x800,   // edit fields
        kTextTooltip = 0x1000,
        kInvisible = 0x2000,
        kAcceptTextDrop = 0x4000,
        kLiveUpdate = 0x8000,    // edit fields; value boxes
        kReportUnchanged = 0x10000, // edit fields; value boxes
        kCloseWindow = 0x20000,  // edit fields; value boxes
    };
    // Bits of ownFlags.
    static constexpr uint8_t kOwnBrush = 0x1, kOwnFont = 0x2;
    // Scheme entries.
    static constexpr int32_t kBrushDataField = 12, kBrushDataFieldLed = 38;
    static constexpr int32_t kColorDataFore = 13, kColorDataForeInactive = 14, kColorLabel = 20,
                             kColorLabelInactive = 21;
    static constexpr int32_t kFontLabel = 1, kFontSmallLabel = 2, kFontSmallData = 5;
    static constexpr int32_t kMetricDataFieldBorder = 5;
    // The drop cursor shown over a display that takes text.
    static constexpr int32_t kDropCursor = 11;

    UTextDisplay();
    // Without a value the display makes its own empty string value.
    UTextDisplay(const URect& size, int32_t style, UValue* value, const FString& name, int32_t textWidth);
    UTextDisplay(const UTextDisplay& other);
    ~UTextDisplay() override;

    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawFrame(const URect& update) override;
    bool drawRect(const URect& r) override;
    const UBrush& getBackground() override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    void setEnabled(bool enable) override;
    void showFocus(bool show) override;
    bool onDragEnter(const UPoint& p, UDragPack* pack) override;
    bool onDragLeave(const UPoint& p, UDragPack* pack) override;
    bool onDragOver(const UPoint& p, UDragPack* pack) override;
    int32_t onDrop(const UPoint& p, UDragPack* pack) override;
    void setName(const FString& text) override;
    bool setSize(const URect& r, bool invalidate) override;
    bool resizeSubViews(const URect& oldClient) override;
    void autoSize(int32_t hMargin, int32_t vMargin) override;
    void updateClientRect() override;
    // A plain display is not a value control when the control under the
    // mouse is looked up for its value; edit fields and value boxes are.
    bool isValueEditor() override { return false; }

    // ---- Added operations, in this order ----
    // Own font (opaque text mode); with kOwnFontDataColor it takes "datafieldfore".
    virtual void setFont(const UFont& font);
    // Low four bits 1 left, 2 right, else centred; 0x10 top, 0x20 bottom, else centred.
    virtual void setTextAlignment(int32_t code);
    virtual void setBrush(const UBrush& brush);
    virtual void setStyle(int32_t style);
    virtual int32_t getStyle();
    // At most the control's width.
    virtual void setTextWidth(int32_t width);
    virtual void getDisplayText(FString& out);
    // Sets the enabled value from the text; false with a disabled value.
    virtual bool setText(const char* text);
    virtual void setUnits(const char* text);
    // One shared font, valid until the next call by any display.
    virtual UFont& getTextFont();
    virtual void drawText(UDrawDevice& port, const URect& r);

    // ---- Helpers ----
    const UBrush& getBrush();
    void selectBrush(UDrawDevice& port);
    void selectTextFont(UDrawDevice& port);
    int32_t getTextMargin() const;
    void drawLabel(UDrawDevice& port, const URect& frame);
    static const UColor& getDefaultValueColor();
    static const UColor& getLedGadgetColor();

    // Masked drawing (the password field): while set, getDisplayText of a
    // masking subclass hides the text.
    void setMasking(bool state) { masking = state; }
    bool isMasking() const { return masking; }

    int32_t getTextAlignment() const { return alignment; }
    int32_t getTextWidth() const { return textWidth; }
    const FString& getUnits() const { return units; }
    uint8_t getOwnFlags() const { return ownFlags; }
    const UFont& getOwnFont() const { return font; }
    const UBrush& getOwnBrush() const { return brush; }

protected:
    void applyScheme();
    UScheme* scheme();
    bool isLedLook() const { return (style & kLedLook) != 0; }
    int32_t labelFontIndex() const { return isLedLook() ? kFontSmallLabel : kFontLabel; }
    int32_t dataFieldBorder();
    int32_t nameWidth(int32_t fontIndex);
    // The focus mark around the name beside the box (frame coordinates): the
    // old mark erased, the new one drawn when shown.
    void drawFocusMark(const URect& box, bool show);
    // The LED look's one-pixel frame in the text colour: lines through the
    // corners, so the right and bottom ones lie just outside the rectangle.
    void drawLedFrame(UDrawDevice& port, const URect& r);

    UFont font;
    UBrush brush;
    uint8_t alignment = 0;
    uint8_t ownFlags = 0;
    int32_t style = 0;
    int32_t textWidth = 0;
    FString units;
    bool masking = false;
};
