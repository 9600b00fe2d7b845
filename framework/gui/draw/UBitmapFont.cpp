/*
 * Turns UTF-8 text into glyph pictures cut from one bitmap. The constructors and create reduce a
 * character set to a list of Windows-1252 bytes, from which build records the grid cell of each
 * byte and the cell size. drawString then picks one route for the whole text, either
 * drawFallbackString or drawBitmapString, which places the text by getStringWidth and hands it to
 * drawGlyphs. Measuring and drawing walk the text through the same forEachGlyphByte and share
 * scaledAdvance, which setSize changes. Multi-line text passes through a UBitmapFontTextBlock,
 * whose lines come back to drawString.
 */
#include "framework/gui/draw/UBitmapFont.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UDrawDevice.h"
#include "platform/Text.h"

namespace {

// The upper half of the "extended" set: the Macintosh Roman order, each
// character as the Windows-1252 byte of the same or a similar one ("?" where
// there is none).
constexpr uint8_t kExtendedUpper[121] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x3F, 0xB0, 0xA2, 0xA3, 0xA7, 0xA5, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x96, 0xC6, 0xD8,
    0xB0, 0xB1, 0x3F, 0x3F, 0xA5, 0xB5, 0xB6, 0xB7, 0xB8, 0x3F, 0xBA, 0xAA, 0xBA, 0x3F, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xC3, 0xC4, 0xC5, 0xC6, 0xAB, 0xBB, 0xC9, 0xC0, 0xC3, 0xD5, 0xCE, 0x2D, 0xCF,
    0x2D, 0x22, 0x27, 0xF7, 0x3F, 0xFF, 0xD9, 0xDA, 0xA4, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xB7, 0xE2,
    0xE3, 0xE4, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCB, 0xCC, 0xD3, 0xD4, 0x3F, 0xD2, 0xDA,
    0xDB, 0xD9, 0xF5, 0xF6, 0xF7, 0xAF, 0xF9, 0xFA, 0xFB,
};

// The Windows-1252 byte of a character, or -1.
int16_t glyphByteOf(char32_t c)
{
    // Between 0x80 and 0x9F the Windows-1252 bytes differ from the code points, so only the ranges
    // around that gap map straight to a byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int16_t(c);
    // Built on the first call that gets this far, then reused. Entry i belongs to byte 0x80 + i:
    // the euro sign, U+20AC, is entry 0 and gives 0x80.
    static const std::vector<char32_t> high = [] {
        std::vector<char32_t> table;
        for (int b = 0x80; b < 0xA0; ++b) {
            // A lone byte is no UTF-8: it reads as its Windows-1252 character.
            char one = char(b);
            std::size_t pos = 0;
            table.push_back(platform::decodeUtf8(std::string_view(&one, 1), pos));
        }
        return table;
    }();
    for (std::size_t i = 0; i < high.size(); ++i)
        if (high[i] == c)
            return int16_t(0x80 + i);
    return -1;
}

// Calls the function with the glyph byte (or -1) of each character.
template <class Function>
void forEachGlyphByte(const char* text, Function f)
{
    if (!text)
        return;
    std::string_view s(text);
    // The loop has no step of its own: it relies on decodeUtf8 moving pos past the character just
    // read.
    for (std::size_t pos = 0; pos < s.size();)
        f(glyphByteOf(platform::decodeUtf8(s, pos)));
}

} // namespace

UBitmapFont::UBitmapFont() { std::fill(std::begin(glyphIndex), std::end(glyphIndex), int16_t(-1)); }

UBitmapFont::UBitmapFont(UBitmap* b, const char* charset, int16_t n, int16_t width)
{
    std::vector<int16_t> set;
    // A character without a byte stays in the list as -1, so the ones after it keep their cells:
    // if the second has none, the third still gets cell 2.
    forEachGlyphByte(charset, [&](int16_t byte) { set.push_back(byte); });
    build(b, set.data(), int32_t(set.size()), n, width);
}

UBitmapFont::UBitmapFont(UBitmap* b, int16_t n)
{
    int16_t set[95];
    for (int i = 0; i < 95; ++i)
        set[i] = int16_t(0x20 + i);
    build(b, set, 95, n, -1);
}

UBitmapFont::UBitmapFont(UBitmap* b, const int16_t* set, int32_t length, int16_t n, int16_t width)
{
    build(b, set, length, n, width);
}

// Meant for constructors only: it takes a reference to the bitmap, which the destructor gives
// back, and does not release an earlier one.
void UBitmapFont::build(UBitmap* b, const int16_t* set, int32_t length, int16_t n, int16_t width)
{
    bitmap = b;
    if (bitmap)
        bitmap->addRef();
    columns = n;
    std::fill(std::begin(glyphIndex), std::end(glyphIndex), int16_t(-1));
    // The position in the set is the cell number, counted along the rows. If a byte occurs twice,
    // the later cell wins.
    for (int32_t i = 0; i < length; ++i)
        if (set[i] >= 0)
            glyphIndex[set[i]] = int16_t(i);
    // No columns or an empty set leave the cells empty: such a font draws nothing.
    int32_t rows = columns > 0 ? int32_t(std::ceil(float(length) / float(columns))) : 0;
    if (bitmap && columns > 0) {
        // For 95 glyphs in 16 columns there are 6 rows, so a bitmap of 160 by 96 gives cells of 10
        // by 16. Pixels left over by the divisions belong to no cell.
        cellWidth = bitmap->getWidth() / columns;
        cellHeight = rows ? bitmap->getHeight() / rows : 0;
    }
    // Widths are kept in unscaled bitmap pixels, so setSize need not touch them.
    std::fill(std::begin(widths), std::end(widths), int16_t(width >= 1 ? width : cellWidth));
    size = cellHeight;
    scaledAdvance = cellHeight ? int32_t(float(cellHeight * cellWidth) / float(cellHeight)) : 0;
}

// The copy shares the bitmap under a reference of its own but gets its own fallback font, so
// replacing the fallback of one font leaves the other alone.
UBitmapFont::UBitmapFont(const UBitmapFont& other)
    : CmObject(), cellWidth(other.cellWidth), cellHeight(other.cellHeight), scaledAdvance(other.scaledAdvance),
      size(other.size), bitmap(other.bitmap), columns(other.columns),
      fallbackFont(other.fallbackFont ? new UFont(*other.fallbackFont) : nullptr)
{
    if (bitmap)
        bitmap->addRef();
    std::memcpy(glyphIndex, other.glyphIndex, sizeof glyphIndex);
    std::memcpy(widths, other.widths, sizeof widths);
}

UBitmapFont::~UBitmapFont()
{
    if (bitmap)
        bitmap->release();
    if (fallbackFont)
        fallbackFont->release();
}

// The caller owns the new font. A null name matches no known set and yields an empty list, hence a
// font that draws nothing; "extended" has 95 + 121 = 216 cells, which take 14 rows in 16 columns.
UBitmapFont* UBitmapFont::create(UBitmap* b, const char* setName, int32_t n, int32_t width)
{
    std::string_view name(setName ? setName : "");
    std::vector<int16_t> set;
    if (name == "standard" || name == "extended") {
        for (int c = 0x20; c <= 0x7E; ++c)
            set.push_back(int16_t(c));
        if (name == "extended")
            set.insert(set.end(), std::begin(kExtendedUpper), std::end(kExtendedUpper));
    } else {
        forEachGlyphByte(name == "capitals" ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ" : setName,
                         [&](int16_t byte) { set.push_back(byte); });
    }
    return new UBitmapFont(b, set.data(), int32_t(set.size()), int16_t(n), int16_t(width));
}

int32_t UBitmapFont::setSize(int32_t newSize)
{
    size = newSize;
    // Scales the cell width by the ratio of heights and drops the fraction: a cell of 10 by 16 at
    // size 24 advances 15, at size 20 it advances 12.
    scaledAdvance = cellHeight ? int32_t(float(cellWidth * newSize) / float(cellHeight)) : 0;
    return scaledAdvance;
}

void UBitmapFont::setFallbackFont(const UFont& font)
{
    // Copied before the old font is released, so the argument may be the very font that
    // getFallbackFont returned.
    UFont* copy = new UFont(font);
    if (fallbackFont)
        fallbackFont->release();
    fallbackFont = copy;
}

bool UBitmapFont::hasDoubleByteCharacter(const char* text)
{
    bool found = false;
    forEachGlyphByte(text, [&](int16_t byte) { found = found || byte < 0; });
    return found;
}

int32_t UBitmapFont::getStringWidth(const char* text)
{
    // Also keeps the division by cellWidth below from dividing by zero.
    if (!hasCells())
        return 0;
    // A character without a byte takes the room of a full cell, as drawn.
    int64_t sum = 0;
    forEachGlyphByte(text, [&](int16_t byte) { sum += byte >= 0 ? widths[byte] : cellWidth; });
    // Scaled once over the whole sum, while drawGlyphs rounds down per glyph. Three glyphs 5 wide,
    // with cells of 10 and an advance of 15, measure 22 but are drawn over 21 pixels.
    return int32_t(sum * scaledAdvance / cellWidth);
}

void UBitmapFont::drawString(const char* text, UDrawDevice* port, const URect& rect, int32_t flags, int32_t margin,
                             int16_t mode)
{
    // One character without a byte sends the whole text to the fallback font, so the two fonts do
    // not mix within a call.
    if (fallbackFont && text && *text && hasDoubleByteCharacter(text))
        drawFallbackString(text, port, rect, flags, margin, mode);
    else
        drawBitmapString(text, port, rect, flags, margin, mode);
}

void UBitmapFont::drawBitmapString(const char* text, UDrawDevice* port, const URect& rect, int32_t flags,
                                   int32_t margin, int16_t mode)
{
    if (!port || !text)
        return;
    if (flags & kMultiLine) {
        // The lines break and space by the system font; the glyphs come from this font.
        UBitmapFontTextBlock block(text, rect, UFont(0, 12, 0, 0, 1.0f), this);
        // The block borrows this font and lives only for this call. The mode is not passed on, as
        // drawLine draws in plain copy.
        block.draw(*port, int16_t(flags));
        return;
    }
    int32_t w = getStringWidth(text);
    int32_t x, y;
    // Neither or both of the left and right flags centre the text, and the margin then plays no
    // part: 40 pixels of text in a rectangle from 0 to 100 start at 30.
    switch (flags & 0x0F) {
    case kAlignLeft: x = rect.left + margin; break;
    case kAlignRight: x = rect.right - w - margin; break;
    default: x = (rect.right - rect.left - w) / 2 + rect.left; break;
    }
    switch (flags & 0xF0) {
    case kAlignTop: y = rect.top; break;
    case kAlignBottom: y = rect.bottom - size; break;
    default: y = (rect.bottom - rect.top - size) / 2 + rect.top; break;
    }
    drawGlyphs(text, port, UPoint(x, y), mode);
}

void UBitmapFont::drawGlyphs(const char* text, UDrawDevice* port, const UPoint& topLeft, int16_t mode)
{
    if (!port || !hasCells())
        return;
    URect destination(topLeft.x, topLeft.y, topLeft.x, topLeft.y + size);
    URect clip;
    port->getClipRect(clip);
    forEachGlyphByte(text, [&](int16_t byte) {
        int16_t index = byte >= 0 ? glyphIndex[byte] : int16_t(-1);
        // Covers both a character without a byte and a byte outside the set: either leaves a gap
        // one full cell wide.
        if (index < 0) {
            destination.offset(scaledAdvance, 0);
            return;
        }
        int32_t w = widths[byte];
        // The glyph's share of the full advance: width 7 in a cell of 10 with advance 20 becomes
        // 14.
        int32_t dw = int32_t(int64_t(scaledAdvance) * w / cellWidth);
        // Cell 35 in 16 columns is row 2, column 3; with cells of 10 by 16 its source starts at
        // 30, 32.
        int32_t row = index / columns, column = index % columns;
        URect source(column * cellWidth, row * cellHeight, column * cellWidth + w, row * cellHeight + cellHeight);
        destination.right = destination.left + dw;
        // Only the drawing is skipped outside the clip; the position still moves on, so later
        // glyphs land in place.
        if (destination.intersects(clip))
            port->drawBitmap(bitmap, source, destination, mode);
        destination.offset(dw, 0);
        destination.right = destination.left;
    });
}

void UBitmapFont::drawFallbackString(const char* text, UDrawDevice* port, const URect& rect, int32_t flags,
                                     int32_t margin, int16_t)
{
    if (!port || !fallbackFont)
        return;
    // The port's font is replaced and not put back here. Multi-line text is laid out left and top
    // whatever the flags say.
    port->setFont(*fallbackFont);
    if (flags & kMultiLine)
        UTextLayout::drawTextInRect(*port, text, rect, *fallbackFont, kAlignLeft | kAlignTop);
    else
        port->drawStringAligned(text, rect, flags, margin);
}

void UBitmapFontTextBlock::drawLine(UDrawDevice& port, const char* text, const URect& r, int32_t alignment,
                                    int32_t margin)
{
    if (bitmapFont)
        bitmapFont->drawString(text, &port, r, alignment, margin, UBitmap::kModePlainCopy);
}
