#pragma once
// Device contexts over 32-bit pixel buffers, with GDI's pixel rules: lines
// leave out their end pixel, rectangles their right and bottom edges; fills
// take the pixels whose centres lie inside; raster operations combine the
// colour bits. Antialiased paths and text go through cairo and Pango.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/Bitmap.h"
#include "platform/draw/Region.h"

namespace platform {

enum class PenStyle { Solid = 0, Dot = 2, Null = 5 };

struct Pen
{
    PenStyle style = PenStyle::Solid;
    int32_t width = 1;
    ColorRef color = 0;
    // Wide pens end in half a circle unless they are flat-capped (geometric pens).
    bool flatCap = false;
    bool operator==(const Pen&) const = default;
};

enum class BrushStyle { Solid, Null, Pattern };

struct Brush
{
    BrushStyle style = BrushStyle::Solid;
    ColorRef color = 0xFFFFFF;
    const Bitmap* pattern = nullptr; // tiled from the device origin; not owned
    bool operator==(const Brush&) const = default;
};

// Binary raster operations of lines and shapes (the Win32 numbering 1..16).
enum class Rop2 : int32_t {
    Black = 1, NotMergePen, MaskNotPen, NotCopyPen, MaskPenNot, Not, XorPen, NotMaskPen,
    MaskPen, NotXorPen, Nop, MergeNotPen, CopyPen, MergePenNot, MergePen, White
};

// Ternary raster operations of blits (the Win32 codes).
namespace rop {
inline constexpr uint32_t kSrcCopy = 0x00CC0020;
inline constexpr uint32_t kSrcPaint = 0x00EE0086;
inline constexpr uint32_t kSrcAnd = 0x008800C6;
inline constexpr uint32_t kSrcInvert = 0x00660046;
inline constexpr uint32_t kSrcErase = 0x00440328;
inline constexpr uint32_t kNotSrcCopy = 0x00330008;
inline constexpr uint32_t kNotSrcErase = 0x001100A6;
inline constexpr uint32_t kMergeCopy = 0x00C000CA;
inline constexpr uint32_t kMergePaint = 0x00BB0226;
inline constexpr uint32_t kPatCopy = 0x00F00021;
inline constexpr uint32_t kPatPaint = 0x00FB0A09;
inline constexpr uint32_t kPatInvert = 0x005A0049;
inline constexpr uint32_t kDstInvert = 0x00550009;
inline constexpr uint32_t kBlackness = 0x00000042;
inline constexpr uint32_t kWhiteness = 0x00FF0062;
inline constexpr uint32_t kSrcXnorDst = 0x00990066;
inline constexpr uint32_t kMaskedPatternOnSource = 0x00E20746; // DSPDxax: pattern where the source is 1
// The colour bits of one ternary operation (the operation's index byte).
uint32_t applyRop3(uint8_t code, uint32_t pattern, uint32_t source, uint32_t destination);
} // namespace rop

enum class BackgroundMode { Transparent = 1, Opaque = 2 };
enum class StretchMode { BlackOnWhite = 1, WhiteOnBlack = 2, ColorOnColor = 3, Halftone = 4 };

// Text alignment flags (the Win32 values).
inline constexpr int32_t kTextAlignLeft = 0, kTextAlignRight = 2, kTextAlignCenter = 6;
inline constexpr int32_t kTextAlignTop = 0, kTextAlignBottom = 8, kTextAlignBaseline = 24;

struct FontSpec
{
    std::string face;     // a Windows face name or any installed family
    int32_t height = -12; // negative: em size in pixels; positive: cell height
    int32_t weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    bool antialias = true;
    bool operator==(const FontSpec&) const = default;
};

struct TextMetrics
{
    int32_t height = 0, ascent = 0, descent = 0, externalLeading = 0, averageWidth = 0;
};

// A logical palette: the colours that palette-index colours name.
struct Palette
{
    std::vector<ColorRef> entries;
    // The entry nearest to the colour (sum of channel differences); -1 when empty.
    int32_t nearestIndex(ColorRef color) const;
};

class TextLayout; // Pango state of a device, made on the first text operation

class DeviceContext
{
public:
    explicit DeviceContext(Bitmap* target = nullptr);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    void setTarget(Bitmap* bitmap);
    Bitmap* getTarget() const { return target; }

    // Device origin: added to every coordinate the drawing operations take.
    void setOrigin(IPoint origin) { this->origin = origin; }
    IPoint getOrigin() const { return origin; }

    // Clip region in target pixels (no origin applied); null removes it. It is
    // always cut to the system clip.
    void setClip(const Region* region);
    const Region* getClip() const { return hasClip ? &clip : nullptr; }
    // The part of the target the device may ever reach (a window's visible
    // area, or that area within the update of a paint); null: the whole target.
    void setSystemClip(const Region* region);
    // Bounds of everything the drawing since the device was made (or since
    // the last reset) may have changed, in target pixels: what must be shown.
    IRect touchedBounds() const { return touched; }
    void resetTouched() { touched = {}, touchNoted = false; }

    void setPen(const Pen& pen) { this->pen = pen; }
    const Pen& getPen() const { return pen; }
    void setBrush(const Brush& brush) { this->brush = brush; }
    const Brush& getBrush() const { return brush; }
    void setRop2(Rop2 mode) { rop2 = mode; }
    Rop2 getRop2() const { return rop2; }
    void setBackgroundMode(BackgroundMode mode) { bkMode = mode; }
    BackgroundMode getBackgroundMode() const { return bkMode; }
    void setBackgroundColor(ColorRef color) { bkColor = color; }
    ColorRef getBackgroundColor() const { return bkColor; }
    void setTextColor(ColorRef color) { textColor = color; }
    ColorRef getTextColor() const { return textColor; }
    void setTextAlign(int32_t flags) { textAlign = flags; }
    int32_t getTextAlign() const { return textAlign; }
    void setFillMode(FillMode mode) { fillMode = mode; }
    void setStretchMode(StretchMode mode) { stretchMode = mode; }
    void setFont(const FontSpec& font);
    const FontSpec& getFont() const { return font; }
    // The palette through which palette-index colours resolve; not owned.
    void setPalette(const Palette* palette) { this->palette = palette; }
    const Palette* getPalette() const { return palette; }

    // The pixel a colour gives on this device (palette and display depth applied).
    Pixel resolve(ColorRef color) const;

    // Lines and shapes. Each answers false when there is nothing to draw on
    // or an argument is invalid.
    bool moveTo(int32_t x, int32_t y);
    IPoint getPosition() const { return position; }
    bool lineTo(int32_t x, int32_t y);
    bool polyline(const IPoint* points, int32_t count);
    bool polyPolyline(const IPoint* points, const int32_t* counts, int32_t polylineCount);
    bool polygon(const IPoint* points, int32_t count);
    bool polyPolygon(const IPoint* points, const int32_t* counts, int32_t polygonCount);
    bool rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool roundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth, int32_t cornerHeight);
    bool ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The closed outline of the ellipse in the box, with the pen only.
    bool ellipseOutline(int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool fillRect(const IRect& rect, const Brush& brush);
    bool fillRegion(const Region& region, const Brush& brush);
    bool invertRegion(const Region& region);
    bool setPixel(int32_t x, int32_t y, ColorRef color);
    // The colour at the point; kInvalidColor outside the target or the clip.
    static constexpr ColorRef kInvalidColor = 0xFFFFFFFF;
    ColorRef getPixel(int32_t x, int32_t y) const;

    // Antialiased stroke and fill of a polygon path through cairo.
    bool strokePathAntialiased(const IPoint* points, int32_t count, bool closed);
    bool fillPathAntialiased(const IPoint* points, int32_t count);

    // Blits. A monochrome source turns its black bits into the text colour and
    // its white bits into the background colour of this device; a colour
    // source blitted onto a monochrome target gives white where it equals the
    // source device's background colour.
    bool patBlt(const IRect& rect, uint32_t rop);
    bool bitBlt(const IRect& destination, const DeviceContext& source, IPoint sourcePoint, uint32_t rop);
    bool stretchBlt(const IRect& destination, const DeviceContext& source, const IRect& sourceRect, uint32_t rop);
    bool transparentBlt(const IRect& destination, const DeviceContext& source, const IRect& sourceRect, ColorRef key);
    // Premultiplied blend; without per-pixel alpha the source counts as opaque.
    bool alphaBlend(const IRect& destination, const DeviceContext& source, const IRect& sourceRect,
                    uint8_t constantAlpha, bool perPixelAlpha);
    // Moves the pixels of scroll ∩ clip by the delta; the uncovered part goes to `uncovered`.
    bool scroll(int32_t dx, int32_t dy, const IRect& scrollRect, const IRect& clipRect, Region* uncovered);

    // Text (UTF-8), positioned by the text alignment flags.
    bool textOut(int32_t x, int32_t y, const char* text, int32_t length);
    // Width and height (ascent + descent) of the text; false when no font can be made.
    bool measureText(const char* text, int32_t length, int32_t& width, int32_t& height);
    // The x of each character's leading edge as textOut at x 0 draws the text
    // (one entry per UTF-8 character, then the end of the last one), so a
    // caret or a selection lines up with the drawn glyphs.
    bool measureCharacterEdges(const char* text, int32_t length, std::vector<int32_t>& edges);
    bool getTextMetrics(TextMetrics& metrics);

private:
    friend class TextLayout;
    void plot(int32_t x, int32_t y, Pixel color);
    void span(int32_t y, int32_t x0, int32_t x1, Pixel color);
    void fillSpans(int32_t top, const std::vector<std::vector<int32_t>>& rows, const Brush& brush);
    void penSpans(int32_t top, const std::vector<std::vector<int32_t>>& rows);
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    bool boxShape(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cw, int32_t ch, bool ellipse, bool fillIt);
    void dottedOutline(int32_t top, const std::vector<std::vector<int32_t>>& outline, int32_t l, int32_t t, int32_t r,
                       int32_t b);
    void thinLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void wideLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void roundCap(int32_t x, int32_t y);
    Pixel brushPixel(const Brush& brush, int32_t x, int32_t y) const;
    Pixel sourcePixel(const DeviceContext& source, int32_t x, int32_t y) const;
    void unstretchedBlt(const IRect& destination, const DeviceContext& source, IPoint sourcePoint, uint8_t op);
    bool clipped(int32_t x, int32_t y) const;
    IRect visibleBounds() const;
    void noteDrawing();

    Bitmap* target = nullptr;
    IPoint origin;
    IPoint position;
    Region clip; // the effective clip: the one set, cut to the system clip
    bool hasClip = false;
    Region userClip;
    bool hasUserClip = false;
    Region systemClip;
    bool hasSystemClip = false;
    IRect touched;
    bool touchNoted = false; // the current clip's bounds are in `touched`
    Pen pen;
    Brush brush;
    Rop2 rop2 = Rop2::CopyPen;
    BackgroundMode bkMode = BackgroundMode::Opaque;
    ColorRef bkColor = 0xFFFFFF;
    ColorRef textColor = 0;
    int32_t textAlign = 0;
    FillMode fillMode = FillMode::Alternate;
    StretchMode stretchMode = StretchMode::BlackOnWhite;
    FontSpec font;
    const Palette* palette = nullptr;
    int32_t styleCounter = 0; // position in the dot pattern along a polyline
    std::unique_ptr<TextLayout> text;
};

// The display the drawing ends up on. True colour by default; tests may
// simulate an 8-bit palette display so that the palette paths run.
struct DisplayInfo
{
    int32_t bitsPerPixel = 32;
    bool hasPalette = false;
};
DisplayInfo getDisplayInfo();
// 8 simulates a palette display; 0 (or 32) returns to true colour.
void simulateDisplayDepth(int32_t bitsPerPixel);
// The 256 entries of the display's system palette: the 20 static colours at
// 0..9 and 246..255, black in between.
const std::array<ColorRef, 256>& systemPaletteEntries();

} // namespace platform
