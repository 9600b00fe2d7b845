#pragma once
// Text displays that draw their value text with a skin bitmap font instead of
// a system font, over their own background, shortening long texts in the
// middle; and the rotating one, which renders that text into a 32-bit picture
// turned by a quarter, half or three quarters of a turn (vertical labels).

#include "framework/gui/controls/UTextDisplay.h"

class UBitmapFont;
class UDIBitmap;

class UBitmapTextDisplay : public UTextDisplay
{
    CM_DECLARE_REGISTERED_CLASS(UBitmapTextDisplay, UTextDisplay)

public:
    // The margin of the text in its rectangle.
    static constexpr int32_t kTextMargin = 4;

    // Without a font.
    UBitmapTextDisplay() = default;
    // Without a value the display's own value shows the name; the display
    // takes a reference on the font.
    UBitmapTextDisplay(const URect& size, int32_t style, UValue* value, UBitmapFont* font, const FString& name,
                       int32_t textWidth);
    UBitmapTextDisplay(const UBitmapTextDisplay& other);
    ~UBitmapTextDisplay() override;

    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    // Fits the display text (without units) and the font's height, keeping the top left.
    void autoSize(int32_t hMargin, int32_t vMargin) override;
    // The whole view: no frame, label or text width applies.
    void updateClientRect() override;

    // ---- Added operations, in this order ----
    virtual void drawBitmapText(UDrawDevice& port, const URect& r);
    // Shortens a text wider than the rectangle in the middle with "..."; texts
    // of fewer than 8 characters stay whole. Characters are never cut apart.
    virtual void abbreviate(FString& text, const URect& r);
    virtual void setBitmapFont(UBitmapFont* font);

    UBitmapFont* getBitmapFont() const { return bitmapFont; }

protected:
    UBitmapFont* bitmapFont = nullptr;
};

class UBitmapRotateTextDisplay : public UBitmapTextDisplay
{
    CM_DECLARE_REGISTERED_CLASS(UBitmapRotateTextDisplay, UBitmapTextDisplay)

public:
    // Style bits of the turn; the first set one in this order counts.
    enum RotateStyle : int32_t
    {
        kRotate90 = 0x8000,   // anticlockwise, reads upwards
        kRotate180 = 0x10000, // upside down
        kRotate270 = 0x20000, // clockwise, reads downwards
        kRotate360 = 0x40000, // unturned
        kOpaqueAlpha = 0x80000, // the pictures are drawn blended with the constant alpha 255
    };

    UBitmapRotateTextDisplay() = default;
    UBitmapRotateTextDisplay(const URect& size, int32_t style, UValue* value, UBitmapFont* font, const FString& name,
                             int32_t textWidth);
    // Shares the picture.
    UBitmapRotateTextDisplay(const UBitmapRotateTextDisplay& other);
    ~UBitmapRotateTextDisplay() override;

    // A change of the own value renders the picture again.
    void update(CmObject* sender, int32_t code) override;
    bool draw(const URect& update) override;
    // The picture is made once, at the first attachment, of the view's size then.
    bool attached(UView* parent) override;

    // Null before the first attachment.
    UDIBitmap* getPicture() const { return picture; }

private:
    int16_t blendAlpha() const { return (style & kOpaqueAlpha) ? 255 : -1; }
    void renderPicture();

    UDIBitmap* picture = nullptr;
};
