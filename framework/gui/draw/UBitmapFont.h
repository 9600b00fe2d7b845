#pragma once
// A font painted by a designer: one bitmap holds the glyphs of a character set
// in a grid of equal cells. Texts are UTF-8; each character is drawn by the
// glyph of its Windows-1252 byte. A text with a character that has no such
// byte is drawn with the fallback system font when the font has one.

#include <cstdint>

#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/draw/UTextLayout.h"

class UBitmap;
class UDrawDevice;

class UBitmapFont : public CmObject
{
    CM_DECLARE_CLASS(UBitmapFont, CmObject)
public:
    // Alignment flags, as the draw port's.
    static constexpr int32_t kAlignLeft = 0x01;
    static constexpr int32_t kAlignRight = 0x02;
    static constexpr int32_t kAlignTop = 0x10;
    static constexpr int32_t kAlignBottom = 0x20;
    static constexpr int32_t kMultiLine = 0x40;

    // Without bitmap: zero sizes, no glyphs.
    UBitmapFont();
    // The character set is the list of its characters; a width below 1 means
    // full cells.
    UBitmapFont(UBitmap* bitmap, const char* charset, int16_t columns, int16_t width);
    // The "standard" set, full cells.
    UBitmapFont(UBitmap* bitmap, int16_t columns);
    UBitmapFont(const UBitmapFont& other);
    ~UBitmapFont() override;

    // The set by name: "standard" (0x20 to 0x7E), "extended" (those and the
    // upper half in the Macintosh Roman order), "capitals", or the text itself.
    static UBitmapFont* create(UBitmap* bitmap, const char* setName, int32_t columns, int32_t width);

    virtual int32_t getStringWidth(const char* text);
    virtual int32_t getHeight() { return size; }
    virtual void drawString(const char* text, UDrawDevice* port, const URect& rect, int32_t flags, int32_t margin,
                            int16_t mode);
    virtual void drawBitmapString(const char* text, UDrawDevice* port, const URect& rect, int32_t flags,
                                  int32_t margin, int16_t mode);
    virtual void drawGlyphs(const char* text, UDrawDevice* port, const UPoint& topLeft, int16_t mode);
    virtual void drawFallbackString(const char* text, UDrawDevice* port, const URect& rect, int32_t flags,
                                    int32_t margin, int16_t mode);

    // Sets the display height; answers the width of a full cell at that height.
    int32_t setSize(int32_t newSize);
    void setGlyphWidth(uint8_t byte, int32_t width) { widths[byte] = int16_t(width); }
    void setGlyphWidthFactor(uint8_t byte, float factor) { widths[byte] = int16_t(int32_t(float(cellWidth) * factor)); }
    void setFallbackFont(const UFont& font);
    UFont* getFallbackFont() const { return fallbackFont; }

    // A character that no glyph byte stands for.
    static bool hasDoubleByteCharacter(const char* text);

    int32_t getCellWidth() const { return cellWidth; }
    int32_t getCellHeight() const { return cellHeight; }
    int32_t getScaledAdvance() const { return scaledAdvance; }
    int16_t getColumns() const { return columns; }
    int16_t getGlyphIndex(uint8_t byte) const { return glyphIndex[byte]; }
    int16_t getGlyphWidth(uint8_t byte) const { return widths[byte]; }
    UBitmap* getBitmap() const { return bitmap; }

private:
    // The set as glyph bytes in order; -1 holds the place of a character
    // that has no byte.
    UBitmapFont(UBitmap* bitmap, const int16_t* set, int32_t length, int16_t columns, int16_t width);
    void build(UBitmap* bitmap, const int16_t* set, int32_t length, int16_t columns, int16_t width);

    // Cells of some size in some columns: anything else draws nothing.
    bool hasCells() const { return bitmap && columns > 0 && cellWidth > 0 && cellHeight > 0; }

    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t scaledAdvance = 0;
    int32_t size = 0;
    UBitmap* bitmap = nullptr;
    int16_t columns = 0;
    int16_t glyphIndex[256];
    int16_t widths[256] = {};
    UFont* fallbackFont = nullptr;
};

// A text laid out in lines by the system font of the layout (line breaks and
// line height), each line then drawn with the bitmap font as a plain copy.
// The bitmap font is borrowed: its owner keeps it alive while the block lives.
class UBitmapFontTextBlock : public UTextLayout
{
public:
    UBitmapFontTextBlock(const char* text, const URect& rect, const UFont& layoutFont, UBitmapFont* bitmapFont)
        : UTextLayout(text, rect, layoutFont), bitmapFont(bitmapFont)
    {
    }
    void drawLine(UDrawDevice& port, const char* text, const URect& r, int32_t alignment, int32_t margin) override;

private:
    UBitmapFont* bitmapFont;
};
