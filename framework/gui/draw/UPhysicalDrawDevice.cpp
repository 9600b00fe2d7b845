/*
 * Draws lines, shapes, text, bitmaps and paths by bringing the device's own pen, brush, font and
 * clip into the context and then calling it. The select methods compare the wanted values with
 * state, which records what the context was last given, and make calls for the differences. They
 * end in applyClip, whose false result for an empty clip lets a drawing method stop early. Code
 * that changes the context's pen or brush directly has to put the old one back, or state no longer
 * describes the context.
 */
#include "framework/gui/draw/UPhysicalDrawDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UScreen.h"

using platform::IPoint;
using platform::IRect;

bool UPhysicalDrawDevice::ellipseOutlineWithPen = false;

namespace {

// Coordinates lie flat as x, y, x, y: point 2 comes from c[4] and c[5].
std::vector<IPoint> pointsOf(const UPolygon& polygon)
{
    std::vector<IPoint> pts(size_t(polygon.countPoints()));
    const int32_t* c = polygon.getCoordinates();
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = {c[2 * i], c[2 * i + 1]};
    return pts;
}

} // namespace

// dc and owner are copied as pointers, so both devices draw into the same context. The brush takes
// its own reference to the pattern bitmap.
UPhysicalDrawDevice::UPhysicalDrawDevice(const UPhysicalDrawDevice& other)
    : UDrawDevice(), dc(other.dc), owner(other.owner), position(other.position), clip(other.clip),
      brush(other.brush), pen(other.pen), font(other.font)
{
    // A copy starts with its own bookkeeping, so that it sets everything again.
}

void UPhysicalDrawDevice::selectPaletteOnce()
{
    if (state.paletteSelected || !dc)
        return;
    UColorSpace* space = UColorSpace::getInstance();
    // The cast makes a negative colour count huge, so it fails the test: -1 becomes 4294967295.
    if (space && uint32_t(space->getColorCount()) <= 256 && space->getPalette())
        dc->setPalette(&space->getPalette()->getPlatformPalette());
    // Set even when no palette was needed, so the colour space is not asked again until
    // resetState.
    state.paletteSelected = true;
}

bool UPhysicalDrawDevice::selectPalette()
{
    selectPaletteOnce();
    return applyClip();
}

bool UPhysicalDrawDevice::applyClip()
{
    if (!dc)
        return false;
    if (clip != lastClip) {
        IPoint o = dc->getOrigin();
        // The region needs the context's origin added: clip (0, 0, 50, 40) with origin (100, 20)
        // gives (100, 20, 150, 60).
        platform::Region region(IRect{clip.left + o.x, clip.top + o.y, clip.right + o.x, clip.bottom + o.y});
        dc->setClip(&region);
        lastClip = clip;
    }
    return !lastClip.isEmpty();
}

// Needs a dc; selectPen and selectFont test it before they call this.
void UPhysicalDrawDevice::setBackgroundMode()
{
    int16_t mode = font.getTextMode() == 1 ? int16_t(platform::BackgroundMode::Opaque)
                                           : int16_t(platform::BackgroundMode::Transparent);
    if (state.bkMode != mode) {
        dc->setBackgroundMode(platform::BackgroundMode(mode));
        state.bkMode = mode;
    }
}

bool UPhysicalDrawDevice::selectPen()
{
    if (!dc)
        return false;
    int32_t color = int32_t(pen.color.getColorRef());
    int16_t style = pen.dotted ? 2 : 0;
    // A new pen is made when colour, width or style differ. The mode is not part of the platform
    // pen and is compared on its own below.
    if (color != state.penColor || pen.width != state.penWidth || style != state.penStyle) {
        platform::Pen p;
        p.style = pen.dotted ? platform::PenStyle::Dot : platform::PenStyle::Solid;
        p.width = pen.width;
        p.color = uint32_t(color);
        // Solid pens from width 3 are geometric with flat ends.
        p.flatCap = !pen.dotted && pen.width >= 3;
        dc->setPen(p);
        ++createdObjects;
        state.penColor = color;
        state.penWidth = pen.width;
        state.penStyle = style;
    }
    setBackgroundMode();
    int16_t rop = pen.mode == UPen::kModeMerge    ? int16_t(platform::Rop2::MergePen)
                  : pen.mode == UPen::kModeNotXor ? int16_t(platform::Rop2::NotXorPen)
                                                  : int16_t(platform::Rop2::CopyPen);
    if (rop != state.rop) {
        dc->setRop2(platform::Rop2(rop));
        state.rop = rop;
    }
    selectPaletteOnce();
    return applyClip();
}

bool UPhysicalDrawDevice::selectFillBrush()
{
    if (!dc)
        return false;
    int32_t color = int32_t(brush.color.getColorRef());
    // brushCreated forces the first brush even if its colour equals the start value -1.
    if (color != state.brushColor || !state.brushCreated) {
        dc->setBrush({platform::BrushStyle::Solid, uint32_t(color)});
        ++createdObjects;
        state.brushColor = color;
        state.brushCreated = true;
    }
    selectPaletteOnce();
    return applyClip();
}

bool UPhysicalDrawDevice::selectBrush()
{
    if (!dc)
        return false;
    int32_t color = int32_t(brush.color.getColorRef());
    if (color != state.brushColor || !state.brushCreated) {
        dc->setBrush({platform::BrushStyle::Solid, uint32_t(color)});
        ++createdObjects;
        state.brushColor = color;
        state.brushCreated = true;
    }
    // Taken again even when the colour is unchanged, since the bitmap can change on its own. The
    // pointer is borrowed from the brush's bitmap.
    state.pattern = brush.getPatternBitmap() ? brush.getPatternBitmap()->getNativeBitmap() : nullptr;
    selectPaletteOnce();
    return applyClip();
}

bool UPhysicalDrawDevice::selectFont()
{
    if (!dc)
        return false;
    int32_t textColor = int32_t(font.getColor().getColorRef());
    if (textColor != state.textColor) {
        dc->setTextColor(uint32_t(textColor));
        state.textColor = textColor;
    }
    // Text mode 1 is opaque: the background behind the characters takes the brush's colour.
    if (font.getTextMode() == 1) {
        int32_t bk = int32_t(brush.color.getColorRef());
        if (bk != state.bkColor) {
            dc->setBackgroundColor(uint32_t(bk));
            state.bkColor = bk;
        }
    }
    setBackgroundMode();
    // A font without a face still carries its size and style (the scheme's
    // fonts name none): it takes the system's default face, as an empty face
    // name does for a native font, instead of leaving the previous font.
    const char* face = font.getFaceName() ? font.getFaceName() : "";
    // The record starts with an empty face name, so for a font without a face it is the -1 in the
    // other fields that brings about the first setFont.
    if (std::strcmp(face, state.fontFace.text() ? state.fontFace.text() : "") != 0 ||
        font.familyWord != state.fontFamily || font.getSize() != state.fontSize ||
        font.getStyle() != state.fontStyle) {
        dc->setFont(font.createNativeFont());
        ++createdObjects;
        state.fontFace.assign(face);
        state.fontFamily = font.familyWord;
        state.fontSize = font.getSize();
        state.fontStyle = font.getStyle();
    }
    if (state.textAlign != platform::kTextAlignBottom) {
        dc->setTextAlign(platform::kTextAlignBottom);
        state.textAlign = platform::kTextAlignBottom;
    }
    selectPaletteOnce();
    return applyClip();
}

void UPhysicalDrawDevice::resetState()
{
    // Assigning a brush without a bitmap also releases the old pattern.
    brush = UBrush(1);
    brush.patternNumber = 0;
    pen = UPen(0);
    font.familyWord = 0;
    clip = URect(-30000, -30000, 30000, 30000);
    // Both records go back to their start values, so the next selects send pen, brush, font and
    // clip again. position and createdObjects carry on unchanged.
    state = GdiState();
    lastClip = URect(-299999, -299999, 299999, 299999);
}

// One limit serves x and y alike. Clip (20, 50, 200, 120) gives 15 here and 210 from getHighLimit.
int32_t UPhysicalDrawDevice::getLowLimit()
{
    return std::min(clip.left, clip.top) - 5;
}

int32_t UPhysicalDrawDevice::getHighLimit()
{
    return std::max(clip.right, clip.bottom) + 10;
}

void UPhysicalDrawDevice::lineTo(const UPoint& p)
{
    UPoint from = position;
    // The position moves even if nothing gets drawn, so a chain of lines goes on from the right
    // point.
    position = p;
    if (!selectPen())
        return;
    int32_t low = getLowLimit(), high = getHighLimit();
    int32_t x0 = from.x, y0 = from.y, x1 = p.x, y1 = p.y;
    // Dotted lines are set pixel by pixel in steps of 2, without the context's pen.
    if (pen.dotted) {
        uint32_t color = pen.color.getColorRef();
        if (x0 > x1)
            std::swap(x0, x1);
        if (y0 > y1)
            std::swap(y0, y1);
        if (x0 == x1 || y0 == y1) {
            bool vertical = x0 == x1;
            int32_t fixed = vertical ? x0 : y0;
            int32_t a = vertical ? y0 : x0, b = vertical ? y1 : x1;
            if (!(fixed >= 0 && fixed <= high && a <= high && b >= 0))
                return;
            // Skips the part before 0 but keeps odd or even, so the dots do not shift: -7 goes on
            // at -1, 1, 3 and -6 at 0, 2, 4.
            if (a < 0)
                a = (a % 2 == 0) ? 0 : -1;
            b = std::min(b, high);
            for (int32_t v = a; v <= b; v += 2)
                vertical ? (void)dc->setPixel(fixed, v, color) : (void)dc->setPixel(v, fixed, color);
            return;
        }
        FTypes::Point a(x0, y0), b(x1, y1);
        if (!FTypes::Rect(0, 0, high, high).clipLine(a, b))
            return;
        double m = double(b.y - a.y) / double(b.x - a.x);
        double o = a.y - a.x * m;
        // Stepping along the longer axis keeps the dots close: (0, 0) to (4, 8) has m = 2 and
        // gives y 0, 2, 4, 6, 8 with x 0, 1, 2, 3, 4.
        if (m > 1.0) {
            for (int32_t y = a.y; y <= b.y; y += 2)
                dc->setPixel(int32_t((y - o) / m), y, color);
        } else {
            for (int32_t x = a.x; x <= b.x; x += 2)
                dc->setPixel(x, int32_t(x * m + o), color);
        }
        return;
    }
    // Upright lines are cut to the limits by hand: with limits -5 and 110, y from -50 to 300
    // becomes -5 to 110. A line wholly past one limit is dropped.
    if (x0 == x1) {
        if (x0 < low || x0 > high)
            return;
        if (y0 < low) {
            if (y1 < low)
                return;
            y0 = low;
        } else if (y0 > high) {
            if (y1 > high)
                return;
            y0 = high;
        }
        y1 = std::clamp(y1, low, high);
        // Sorted before the extra pixel is added, so that it goes on the far end.
        if (y0 > y1)
            std::swap(y0, y1);
        if (pen.width <= 1)
            ++y1; // both end pixels
        dc->moveTo(x0, y0);
        dc->lineTo(x1, y1);
        return;
    }
    if (y0 == y1) {
        if (y0 < low || y0 > high)
            return;
        if (x0 < low) {
            if (x1 < low)
                return;
            x0 = low;
        } else if (x0 > high) {
            if (x1 > high)
                return;
            x0 = high;
        }
        x1 = std::clamp(x1, low, high);
        if (x0 > x1)
            std::swap(x0, x1);
        // As for upright lines: 5 to 2 is sorted to 2 and 5 and then ends at 6, which colours
        // pixels 2 to 5.
        if (pen.width <= 1)
            ++x1;
        dc->moveTo(x0, y0);
        dc->lineTo(x1, y1);
        return;
    }
    FTypes::Point a(x0, y0), b(x1, y1);
    if (!FTypes::Rect(0, 0, high, high).clipLine(a, b))
        return;
    // Diagonals go to the context from left to right, whichever way they were asked for.
    if (a.x > b.x)
        std::swap(a, b);
    dc->moveTo(a.x, a.y);
    dc->lineTo(b.x, b.y);
}

void UPhysicalDrawDevice::drawLines(int32_t* c, int32_t count)
{
    if (!c || count < 4 || !selectPen())
        return;
    // count is in numbers, four to a segment: 10 gives two segments and ignores the last two
    // numbers.
    int32_t segments = count / 4;
    // Up to 1024 points, which is 512 segments, go out in one call; longer input is drawn segment
    // by segment.
    if (count / 2 <= 1024) {
        std::vector<IPoint> pts(size_t(segments) * 2);
        std::vector<int32_t> counts(size_t(segments), 2);
        for (int32_t i = 0; i < segments * 2; ++i)
            pts[size_t(i)] = {c[2 * i], c[2 * i + 1]};
        dc->polyPolyline(pts.data(), counts.data(), segments);
    } else {
        for (int32_t i = 0; i < segments; ++i) {
            dc->moveTo(c[4 * i], c[4 * i + 1]);
            dc->lineTo(c[4 * i + 2], c[4 * i + 3]);
        }
    }
}

void UPhysicalDrawDevice::eraseRect(const URect& r)
{
    // Selected for the clip and palette; the fill itself is white whatever the brush.
    if (!selectFillBrush())
        return;
    dc->fillRect(FTypes::toNative(r), {platform::BrushStyle::Solid, 0xFFFFFF});
}

void UPhysicalDrawDevice::frameRect(const URect& r)
{
    if (r.isEmpty() || !selectPen())
        return;
    // The right and bottom edges lie just outside the frame: (0, 0, 10, 5) has its far corner
    // drawn at (9, 4).
    int32_t left = std::max(r.left, getLowLimit()), right = std::min(r.right, getHighLimit());
    dc->moveTo(left, r.top);
    dc->lineTo(right - 1, r.top);
    dc->lineTo(right - 1, r.bottom - 1);
    dc->lineTo(left, r.bottom - 1);
    dc->lineTo(left, r.top);
}

void UPhysicalDrawDevice::fillRect(const URect& r)
{
    if (r.isEmpty() || !selectBrush())
        return;
    // Tiling starts at the corner of r, so a width of 20 with an 8 pixel tile copies at offsets 0,
    // 8 and 16. An empty bitmap takes the plain fill below, since a step of 0 would not end the
    // loops.
    if (state.pattern && !state.pattern->empty()) {
        platform::DeviceContext source(state.pattern);
        int32_t w = state.pattern->width(), h = state.pattern->height();
        for (int32_t x = r.left; x < r.right; x += w)
            for (int32_t y = r.top; y < r.bottom; y += h)
                dc->bitBlt({x, y, x + w, y + h}, source, {0, 0}, platform::rop::kSrcCopy);
        return;
    }
    URect area = r;
    // selectBrush has just brought lastClip up to date with clip.
    area.intersect(lastClip);
    dc->fillRect(FTypes::toNative(area), dc->getBrush());
}

void UPhysicalDrawDevice::fillRoundRect(const URect& r, int32_t corner)
{
    if (r.isEmpty() || !selectBrush())
        return;
    dc->roundRect(r.left, r.top, r.right, r.bottom, corner, corner);
}

void UPhysicalDrawDevice::invertRect(const URect& r)
{
    // Inverting needs neither pen nor brush, so just the clip is applied.
    if (r.isEmpty() || !applyClip())
        return;
    dc->patBlt(FTypes::toNative(r), platform::rop::kDstInvert);
}

void UPhysicalDrawDevice::frameEllipse(const URect& r)
{
    if (!selectPen())
        return;
    dc->ellipseOutline(r.left, r.top, r.right, r.bottom);
}

void UPhysicalDrawDevice::fillEllipse(const URect& r)
{
    if (!selectBrush())
        return;
    // The context outlines the ellipse with its pen. Unless the flag asks for the current pen, a
    // solid one-pixel pen in the brush's colour makes that edge blend in with the fill.
    UPen saved = pen;
    if (!ellipseOutlineWithPen)
        pen = UPen(brush.color);
    if (selectPen())
        dc->ellipse(r.left, r.top, r.right, r.bottom);
    // The context may still hold the temporary pen, but state records it, so the next selectPen
    // replaces it where it differs.
    pen = saved;
}

void UPhysicalDrawDevice::framePolygon(const UPolygon& polygon)
{
    if (!selectPen() || polygon.countPoints() < 2)
        return;
    // The null brush leaves the inside unfilled. It goes in without state knowing, so the saved
    // brush must come back, or selectBrush would skip a change that is needed.
    platform::Brush saved = dc->getBrush();
    dc->setBrush({platform::BrushStyle::Null});
    std::vector<IPoint> pts = pointsOf(polygon);
    dc->polygon(pts.data(), int32_t(pts.size()));
    dc->setBrush(saved);
}

void UPhysicalDrawDevice::fillPolygon(const UPolygon& polygon)
{
    if (!selectBrush() || polygon.countPoints() < 2)
        return;
    // The same for the pen: no outline is drawn, and the old pen returns so that state still
    // holds.
    platform::Pen saved = dc->getPen();
    dc->setPen({platform::PenStyle::Null});
    std::vector<IPoint> pts = pointsOf(polygon);
    dc->polygon(pts.data(), int32_t(pts.size()));
    dc->setPen(saved);
}

void UPhysicalDrawDevice::drawPolyline(const UPolygon& polygon)
{
    // Unlike framePolygon, this draws no closing edge from the last point to the first.
    if (!selectPen() || polygon.countPoints() < 2)
        return;
    std::vector<IPoint> pts = pointsOf(polygon);
    dc->polyline(pts.data(), int32_t(pts.size()));
}

// Gives a plain solid pen; alpha and antialias stay as they are.
void UPhysicalDrawDevice::setPenColor(int32_t standardIndex)
{
    pen.color.setStandard(standardIndex);
    pen.mode = 0;
    pen.dotted = 0;
    pen.width = 1;
}

void UPhysicalDrawDevice::setBrushColor(int32_t standardIndex)
{
    brush.color.setStandard(standardIndex);
    brush.mode = 0;
    brush.patternNumber = 1;
    // Without this, fillRect would go on tiling the old bitmap instead of using the colour.
    brush.setPatternBitmap(nullptr);
}

// p.y is the baseline of the text, which is what drawStringAligned works out.
void UPhysicalDrawDevice::drawString(const char* text, const UPoint& p)
{
    if (!text || !selectFont())
        return;
    dc->setTextAlign(platform::kTextAlignBaseline);
    // Text that starts outside the 16-bit range is dropped, for example at x = 40000.
    if (p.x < -32768 || p.x > 32767)
        return;
    dc->textOut(p.x, p.y, text, int32_t(std::strlen(text)));
}

// The low four bits of flags choose the horizontal place and the next four the vertical one;
// values without a case centre the text. Flags 0x12 mean right and top. The margin counts for left
// and right, not for centred text.
void UPhysicalDrawDevice::drawStringAligned(const char* text, const URect& r, int32_t flags, int32_t margin)
{
    if (!text)
        return;
    UFontMetrics m;
    getFontMetrics(m);
    int32_t w = getStringWidth(text);
    int32_t x, y;
    switch (flags & 0x0F) {
    case 1: x = r.left + margin; break;
    // With a right edge of 100, width 30 and margin 2, x is 67; centred between 0 and 100 it would
    // be 35.
    case 2: x = r.right - w - margin - 1; break;
    default: x = r.left + (r.right - r.left - w) / 2; break;
    }
    switch (flags & 0xF0) {
    case 0x10: y = r.top + m.ascent - m.descent; break;
    case 0x20: y = r.bottom; break;
    // Centres ascent plus descent, then goes down to the baseline: height 20, ascent 12 and
    // descent 4 give 2 + 12 = 14 below the top.
    default: y = r.top + (r.bottom - r.top - m.descent - m.ascent) / 2 + m.ascent; break;
    }
    drawString(text, UPoint(x, y));
}

void UPhysicalDrawDevice::drawChar(char c, const UPoint& p)
{
    char text[2] = {c, 0};
    drawString(text, p);
}

int32_t UPhysicalDrawDevice::getStringWidth(const char* text)
{
    if (!text)
        return 0;
    // The result is ignored on purpose: an empty clip gives false, yet the font is in place and
    // can be measured.
    selectFont();
    int32_t w = 0, h = 0;
    if (!dc || !dc->measureText(text, int32_t(std::strlen(text)), w, h))
        return 0;
    return w;
}

void UPhysicalDrawDevice::getFontMetrics(UFontMetrics& m)
{
    // Cleared first, so a missing dc or a failed query leaves default values instead of the
    // caller's old ones.
    m = UFontMetrics();
    selectFont();
    platform::TextMetrics t;
    if (dc && dc->getTextMetrics(t))
        m = {t.height, t.ascent, t.descent, t.externalLeading};
}

void UPhysicalDrawDevice::getStringBounds(const char* text, URect& bounds)
{
    UFontMetrics m;
    getFontMetrics(m);
    // The height is the font's, not that of the characters used; null text gives width 0 with the
    // full height.
    bounds = URect(0, 0, getStringWidth(text), m.height);
}

void UPhysicalDrawDevice::drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode)
{
    // selectPalette also applies the clip, and returns false without a dc.
    if (!selectPalette() || !bitmap)
        return;
    bitmap->draw(*this, source, destination, mode);
}

void UPhysicalDrawDevice::drawBitmapAt(UBitmap* bitmap, const UPoint& p, int16_t mode)
{
    if (!bitmap)
        return;
    // Source and destination both take the bitmap's own size, so it is not scaled.
    URect source(0, 0, bitmap->getWidth(), bitmap->getHeight());
    URect destination(p, bitmap->getWidth(), bitmap->getHeight());
    drawBitmap(bitmap, source, destination, mode);
}

void UPhysicalDrawDevice::drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination,
                                            uint8_t alpha, int16_t mode)
{
    if (bitmap && dc)
        bitmap->drawBlended(*this, source, destination, alpha, mode);
}

void UPhysicalDrawDevice::scrollRect(const URect& r, const UPoint& delta)
{
    if (!dc)
        return;
    platform::Region uncovered;
    // The uncovered area is requested just when there is an owner to redraw it.
    dc->scroll(delta.x, delta.y, FTypes::toNative(r), FTypes::toNative(r), owner ? &uncovered : nullptr);
    if (owner && !uncovered.empty())
        owner->invalidateAndRedraw(uncovered);
}

namespace {

std::vector<IPoint> tracePath(const UPath& path)
{
    std::vector<IPoint> pts = pointsOf(path.points);
    // Zoom comes before the origin, so the origin is not scaled: (3, 4) with zoom 2 and origin
    // (10, 20) gives (16, 28).
    for (IPoint& p : pts)
        p = {p.x * path.zoomX + path.originX, p.y * path.zoomY + path.originY};
    return pts;
}

} // namespace

void UPhysicalDrawDevice::strokePath(UPath* path, bool)
{
    selectPen();
    if (!path || !dc)
        return;
    std::vector<IPoint> pts = tracePath(*path);
    dc->strokePathAntialiased(pts.data(), int32_t(pts.size()), path->closed);
}

void UPhysicalDrawDevice::fillPath(UPath* path, bool)
{
    selectBrush();
    if (!path || !dc)
        return;
    std::vector<IPoint> pts = tracePath(*path);
    dc->fillPathAntialiased(pts.data(), int32_t(pts.size()));
}

void UPhysicalDrawDevice::clipPath(UPath* path, bool)
{
    if (!path || !dc)
        return;
    std::vector<IPoint> pts = tracePath(*path);
    // As in applyClip, the region needs the origin added.
    IPoint o = dc->getOrigin();
    for (IPoint& p : pts)
        p = {p.x + o.x, p.y + o.y};
    platform::Region region = platform::Region::fromPolygon(pts.data(), int32_t(pts.size()), platform::FillMode::Alternate);
    // clip and lastClip stay as they are, so if the clip was already applied, this region lasts
    // until the two differ again.
    dc->setClip(&region);
}

void UPhysicalDrawDevice::setClipRect(const URect& r)
{
    clip = r;
    // A reversed rectangle becomes empty instead of being swapped: (10, 0, 5, 8) turns into (5, 0,
    // 5, 8). The context sees the new clip at the next select.
    if (clip.right < clip.left)
        clip.left = clip.right;
    if (clip.bottom < clip.top)
        clip.top = clip.bottom;
}
