#pragma once
// The value elements of a skin's scheme and views: "font", "color" and "size".
// A "font" element stands for a font value; views find theirs through the
// nearest enclosing "font" element.

#include <cstdint>

#include "framework/gui/draw/UColor.h"
#include "framework/gui/skin/UIElement.h"

class UFont;
class UIViewElement;

// "color": a named colour of the scheme.
class UIColorElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIColorElement; }
    int32_t getTag() const override { return UITag::kColor; }

    const UColor& getColor() const { return color; }
    void setColor(const UColor& c) { color = c; }

protected:
    UColor color;
};

// "size": a named metric of the scheme.
class UISizeElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UISizeElement; }
    int32_t getTag() const override { return UITag::kSize; }

    int32_t getValue() const { return value; }
    void setValue(int32_t v) { value = v; }

protected:
    int32_t value = 0;
};

// "font": a font of the scheme or of the views inside it.
class UIFontElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool isValid() override { return !face.isEmpty() || !name.isEmpty(); }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIFontElement; }
    int32_t getTag() const override { return UITag::kFont; }

    // The first installed face of the list, else the first stock family, else
    // the current scheme's font of the element's name; false (out unchanged)
    // when none is found.
    bool getFont(UFont& out) const;
    // Fills the element from a font: face, size, style, text mode and colour.
    void setFont(const UFont& font);

    const FString& getFace() const { return face; }
    int32_t getSize() const { return size; }
    uint16_t getStyle() const { return style; }
    int32_t getMode() const { return mode; }
    const UColor& getColor() const { return color; }

protected:
    FString face;
    int32_t size = 12;
    uint16_t style = 0;
    int32_t mode = 0;
    UColor color;
};

// The font of the "font" element that encloses a view element; false when
// there is none or it makes no font.
bool getEnclosingFont(const UIViewElement& element, UFont& font);

// The colour record of the binary forms: three 16-bit channels.
bool writeColorChannels(FStream& stream, const UColor& colour);
bool readColorChannels(FStream& stream, UColor& colour);

class UBitmapFont;

// Per-character widths such as 'i=3,l=0.5;': each item is a key character,
// "=" and a number ended by "," or ";". A number with "." not above 1 is a
// fraction of the font's cell width, any other a width in pixels.
void parseCharWidths(const char* text, UBitmapFont& bitmapFont);
// An inline font such as 'face:Arial|size:11|style:bold', read as a "font"
// element's attributes; the standard family at size 12 when they name no
// font; null (no font) for a text without pieces. The caller owns the font.
UFont* parseInlineFont(const char* text);
