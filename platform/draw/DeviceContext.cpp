/*
 * Draws lines, shapes, fills, block transfers and text into a Bitmap held by pointer. Drawing
 * calls note the area they may reach, add the origin to logical coordinates and turn figures into
 * rows of half-open [start, end) intervals. Those rows go through fillSpans and penSpans to span
 * or plot, which apply the clip and the rop2 mode. Block transfers instead read a second context
 * and write the target's pixels themselves. The effective clip is rebuilt whenever the user or
 * system clip is set, and text and antialiased paths go to a TextLayout made on first need.
 */
#include "platform/draw/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/draw/TextLayout.h"

namespace platform {

namespace {

constexpr Pixel kOpaque = 0xFF000000u;
constexpr Pixel kWhite = 0xFFFFFFFFu;
constexpr Pixel kBlack = 0xFF000000u;

Pixel rop2Pixel(Rop2 mode, Pixel p, Pixel d)
{
    switch (mode) {
    case Rop2::CopyPen: return p | kOpaque;
    case Rop2::MergePen: return (p | d) | kOpaque;
    case Rop2::NotXorPen: return (~(p ^ d) & 0xFFFFFF) | kOpaque;
    default: break;
    }
    // The code less one is the truth table over (pen, destination).
    uint32_t t = uint32_t(mode) - 1, r = 0;
    // A code of 7, for example, gives t = 6, which selects the second and third terms: ~p & d | p
    // & ~d, the exclusive or of pen and destination.
    if (t & 1)
        r |= ~p & ~d;
    if (t & 2)
        r |= ~p & d;
    if (t & 4)
        r |= p & ~d;
    if (t & 8)
        r |= p & d;
    // The complemented terms also change the alpha byte, so it is dropped and set to opaque.
    return (r & 0xFFFFFF) | kOpaque;
}

int64_t floorDiv(int64_t n, int64_t d) // d > 0
{
    // C++ division truncates towards zero, so negative numerators are rounded by hand:
    // floorDiv(-7, 2) is -((7 + 1) / 2) = -4, where plain division would give -3.
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}
int64_t ceilDiv(int64_t n, int64_t d)
{
    return -floorDiv(-n, d);
}

// The pixels of the ellipse inscribed in a box whose centres lie inside it,
// one interval per row.
void ellipseRows(int32_t l, int32_t t, int32_t r, int32_t b, std::vector<std::vector<int32_t>>& rows)
{
    rows.clear();
    int64_t w = int64_t(r) - l, h = int64_t(b) - t;
    if (w <= 0 || h <= 0)
        return;
    rows.resize(size_t(h));
    auto inside = [&](int64_t x, int64_t y) {
        // Coordinates are doubled and measured from the box's centre, which keeps pixel centres
        // and box centre integral for odd and even sizes alike; in a box 4 wide X runs through -3,
        // -1, 1, 3. The test is X²/w² + Y²/h² <= 1 multiplied out, so no rounding enters.
        int64_t X = 2 * x + 1 - 2 * l - w, Y = 2 * y + 1 - 2 * t - h;
        return X * X * h * h + Y * Y * w * w <= w * w * h * h;
    };
    for (int64_t y = t; y < b; ++y) {
        // Going right from the left edge to the middle column, a row changes from outside to
        // inside at most once, which is what the binary search relies on. If even the middle pixel
        // is outside, the row stays empty.
        int64_t lo = l, hi = l + (w - 1) / 2; // the leftmost inside pixel lies in [lo, hi]
        if (!inside(hi, y))
            continue;
        while (lo < hi) {
            int64_t mid = lo + (hi - lo) / 2;
            if (inside(mid, y))
                hi = mid;
            else
                lo = mid + 1;
        }
        // The right end mirrors the left. In a 4 by 4 box at 0 the first row finds lo = 1 and
        // stores {1, 3}, that is pixels 1 and 2.
        rows[size_t(y - t)] = {int32_t(lo), int32_t(int64_t(l) + r - lo)};
    }
}

void roundRectRows(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cw, int32_t ch,
                   std::vector<std::vector<int32_t>>& rows)
{
    rows.clear();
    int32_t w = r - l, h = b - t;
    if (w <= 0 || h <= 0)
        return;
    // Corners larger than the box shrink to its size, so a corner as wide and high as the box
    // turns the shape into the full ellipse.
    cw = std::clamp(cw, 0, w);
    ch = std::clamp(ch, 0, h);
    std::vector<std::vector<int32_t>> top, bottom;
    // Just the left-hand corner ellipses are computed; the right side is mirrored from them when
    // the row is stored.
    ellipseRows(l, t, l + cw, t + ch, top);
    ellipseRows(l, b - ch, l + cw, b, bottom);
    rows.resize(size_t(h));
    for (int32_t y = t; y < b; ++y) {
        int32_t xa = l;
        // Doubled pixel centres are compared with the doubled middle of the corner, so the top
        // ellipse gives its upper half and the bottom one its lower half. With t = 0 and ch = 5
        // rows 0 and 1 curve at the top and row 2 is already straight. A zero corner leaves the
        // ellipse lists empty and the sides straight.
        if (2 * y + 1 < 2 * t + ch && !top.empty() && !top[size_t(y - t)].empty())
            xa = top[size_t(y - t)][0];
        else if (2 * y + 1 > 2 * b - ch && !bottom.empty() && !bottom[size_t(y - (b - ch))].empty())
            xa = bottom[size_t(y - (b - ch))][0];
        rows[size_t(y - t)] = {xa, r - (xa - l)};
    }
}

// The pixels of a filled shape that touch the outside on one of their four sides.
void outlineRows(const std::vector<std::vector<int32_t>>& rows, std::vector<std::vector<int32_t>>& out)
{
    out.assign(rows.size(), {});
    static const std::vector<int32_t> none;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<int32_t>& cur = rows[i];
        if (cur.empty())
            continue;
        const std::vector<int32_t>& up = i > 0 ? rows[i - 1] : none;
        const std::vector<int32_t>& down = i + 1 < rows.size() ? rows[i + 1] : none;
        int32_t a = cur[0], b = cur[1];
        // Covered above and below: the intersection of the neighbouring intervals.
        int32_t ia = std::max({a + 1, up.empty() ? b : up[0], down.empty() ? b : down[0]});
        // A missing neighbour makes ib fall to a, so the first and last rows become outline in
        // full. For three rows of {0, 5} the middle one gets ia = 1 and ib = 4 and is stored as
        // {0, 1, 4, 5}, pixels 0 and 4.
        int32_t ib = std::min({b - 1, up.empty() ? a : up[1], down.empty() ? a : down[1]});
        if (ia < ib)
            out[i] = {a, ia, ib, b};
        else
            out[i] = {a, b};
    }
}

Region rowsRegion(int32_t top, const std::vector<std::vector<int32_t>>& rows)
{
    return Region::fromSpans(top, rows);
}

// Pixels whose centres lie inside a polygon given in real coordinates (non-zero rule).
Region realPolygonRegion(const std::vector<std::pair<double, double>>& pts)
{
    double minY = 1e18, maxY = -1e18;
    for (auto& p : pts) {
        minY = std::min(minY, p.second);
        maxY = std::max(maxY, p.second);
    }
    // Fewer than three points or no height encloses nothing, and returning here also keeps the
    // huge starting values of minY and maxY out of the conversions below.
    if (pts.size() < 3 || !(maxY > minY))
        return {};
    int32_t y0 = int32_t(std::floor(minY - 0.5)), y1 = int32_t(std::ceil(maxY - 0.5)) + 1;
    std::vector<std::vector<int32_t>> rows(size_t(std::max(0, y1 - y0)));
    std::vector<std::pair<double, int>> xs;
    for (int32_t y = y0; y < y1; ++y) {
        double yc = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            auto a = pts[i], b = pts[(i + 1) % pts.size()];
            if (a.second == b.second)
                continue;
            // The direction is recorded before the swap, because afterwards the edge runs
            // downwards whichever way it was given and the winding would be lost.
            int dir = a.second < b.second ? 1 : -1;
            if (dir < 0)
                std::swap(a, b);
            // The lower end counts and the upper does not, so a vertex shared by two edges is not
            // counted twice. An edge from 1.5 to 3.5 crosses the centres 1.5 and 2.5 but not 3.5.
            // This also keeps the divisor below above zero.
            if (!(a.second <= yc && yc < b.second))
                continue;
            double x = a.first + (yc - a.second) * (b.first - a.first) / (b.second - a.second);
            xs.push_back({x, dir});
        }
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        double start = 0;
        std::vector<int32_t>& out = rows[size_t(y - y0)];
        for (auto& [x, dir] : xs) {
            // A filled stretch starts where the winding number leaves zero and ends where it
            // returns, so crossings inside an overlap are passed over.
            int before = wind;
            wind += dir;
            if (before == 0 && wind != 0)
                start = x;
            else if (before != 0 && wind == 0) {
                // A pixel belongs when its centre lies in [start, x). From 1.2 to 3.7 this gives
                // xa = 1 and xb = 4, pixels 1 to 3, with centres 1.5, 2.5 and 3.5.
                int32_t xa = int32_t(std::ceil(start - 0.5)), xb = int32_t(std::ceil(x - 0.5));
                if (xb > xa) {
                    // Stretches that touch after rounding are merged, which keeps the row's values
                    // strictly increasing.
                    if (!out.empty() && out.back() >= xa)
                        out.back() = std::max(out.back(), xb);
                    else {
                        out.push_back(xa);
                        out.push_back(xb);
                    }
                }
            }
        }
    }
    return Region::fromSpans(y0, rows);
}

struct DisplayState
{
    // Holds 32 or 8 and nothing else, since simulateDisplayDepth turns other depths into 32.
    int32_t bits = 32;
} displayState;

} // namespace

namespace rop {
uint32_t applyRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d)
{
    // These cases give what the loop below would give, without its eight steps. 0xCC has bits 2,
    // 3, 6 and 7 set, exactly the indexes with the source bit, so it is the source itself. All 32
    // bits take part, alpha included, and the callers here restore an opaque alpha.
    switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x5A: return p ^ d;
    case 0x99: return ~(s ^ d);
    case 0x00: return 0;
    case 0xFF: return ~0u;
    default: break;
    }
    // The index byte is the truth table over (pattern, source, destination).
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (code >> i & 1)
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}
} // namespace rop

int32_t Palette::nearestIndex(ColorRef color) const
{
    // The distance is at most 3 * 255 = 765, so the first entry replaces the starting value, and
    // the result is -1 just for an empty palette. The strict comparison below keeps the lowest
    // index among equals.
    int32_t best = -1, bestDistance = 1 << 30;
    for (size_t i = 0; i < entries.size(); ++i) {
        ColorRef e = entries[i];
        int32_t d = std::abs(int32_t(e & 0xFF) - int32_t(color & 0xFF)) +
                    std::abs(int32_t(e >> 8 & 0xFF) - int32_t(color >> 8 & 0xFF)) +
                    std::abs(int32_t(e >> 16 & 0xFF) - int32_t(color >> 16 & 0xFF));
        if (d < bestDistance) {
            bestDistance = d;
            best = int32_t(i);
        }
    }
    return best;
}

DisplayInfo getDisplayInfo()
{
    return {displayState.bits, displayState.bits <= 8};
}

void simulateDisplayDepth(int32_t bits)
{
    displayState.bits = bits == 8 ? 8 : 32;
}

const std::array<ColorRef, 256>& systemPaletteEntries()
{
    static const std::array<ColorRef, 256> entries = [] {
        std::array<ColorRef, 256> e{};
        const ColorRef low[10] = {makeColorRef(0, 0, 0),       makeColorRef(128, 0, 0),     makeColorRef(0, 128, 0),
                                  makeColorRef(128, 128, 0),   makeColorRef(0, 0, 128),     makeColorRef(128, 0, 128),
                                  makeColorRef(0, 128, 128),   makeColorRef(192, 192, 192), makeColorRef(192, 220, 192),
                                  makeColorRef(166, 202, 240)};
        const ColorRef high[10] = {makeColorRef(255, 251, 240), makeColorRef(160, 160, 164), makeColorRef(128, 128, 128),
                                   makeColorRef(255, 0, 0),     makeColorRef(0, 255, 0),     makeColorRef(255, 255, 0),
                                   makeColorRef(0, 0, 255),     makeColorRef(255, 0, 255),   makeColorRef(0, 255, 255),
                                   makeColorRef(255, 255, 255)};
        // Fills indexes 0 to 9 and 246 to 255. The 236 entries between keep the zero they were
        // initialised with.
        for (int i = 0; i < 10; ++i) {
            e[size_t(i)] = low[i];
            e[size_t(246 + i)] = high[i];
        }
        return e;
    }();
    return entries;
}

DeviceContext::DeviceContext(Bitmap* target) : target(target) {}
DeviceContext::~DeviceContext() = default;

void DeviceContext::setTarget(Bitmap* bitmap)
{
    target = bitmap;
    // The visible bounds depend on the target, so the next drawing call has to note them again.
    // The area already gathered in touched is kept.
    touchNoted = false;
    if (text)
        text->targetChanged();
}

void DeviceContext::setClip(const Region* region)
{
    // Null means no user clip, whereas an empty region is a clip that lets nothing through; the
    // flag keeps the two apart.
    hasUserClip = region != nullptr;
    userClip = region ? *region : Region();
    // With both clips set the effective one is their intersection. With neither, clip holds an
    // empty region that must not be consulted, so code using clip tests hasClip first.
    hasClip = hasUserClip || hasSystemClip;
    if (hasUserClip && hasSystemClip)
        clip = Region::combine(userClip, systemClip, Region::Op::And);
    else
        clip = hasUserClip ? userClip : systemClip;
    touchNoted = false;
}

void DeviceContext::setSystemClip(const Region* region)
{
    hasSystemClip = region != nullptr;
    systemClip = region ? *region : Region();
    // Rebuilds the effective clip through setClip. The pointer passed is userClip's own address,
    // so the region is assigned to itself there.
    setClip(hasUserClip ? &userClip : nullptr);
}

// Drawing operations note the area they may reach; bounds of the clip are
// coarse but cheap, and a window shows no more than was drawn into.
void DeviceContext::noteDrawing()
{
    // The body runs once per target and clip setting, so calls that pass through several noting
    // methods, such as bitBlt into stretchBlt, pay for it once.
    if (touchNoted || !target)
        return;
    // Set before the bounds are tested, so an empty visible area is not worked out again for each
    // call either.
    touchNoted = true;
    IRect v = visibleBounds();
    if (v.empty())
        return;
    // An empty touched is replaced, not joined, or its zero corner would be drawn into the box.
    // Otherwise it grows to the rectangle around both.
    if (touched.empty())
        touched = v;
    else
        touched = {std::min(touched.left, v.left), std::min(touched.top, v.top), std::max(touched.right, v.right),
                   std::max(touched.bottom, v.bottom)};
}

void DeviceContext::setFont(const FontSpec& spec)
{
    font = spec;
}

Pixel DeviceContext::resolve(ColorRef color) const
{
    // An explicit palette index takes its low 16 bits as the entry number, and gives black without
    // a palette or beyond its end. A colour with the relative flag skips this and is matched by
    // its RGB value below.
    if (color & kPaletteIndexFlag && !(color & kPaletteRelativeFlag)) {
        uint32_t index = color & 0xFFFF;
        if (palette && index < palette->entries.size())
            return pixelFromRgb(palette->entries[index]);
        return kBlack;
    }
    ColorRef rgb = color & 0xFFFFFF;
    // A palette display shows only the colours of the realised palette.
    if (getDisplayInfo().hasPalette && palette && !palette->entries.empty())
        return pixelFromRgb(palette->entries[size_t(palette->nearestIndex(rgb))]);
    return pixelFromRgb(rgb);
}

IRect DeviceContext::visibleBounds() const
{
    if (!target)
        return {};
    IRect r = target->bounds();
    if (hasClip) {
        IRect c = clip.bounds();
        // When clip and target do not meet, left can exceed right, so the result needs an empty()
        // test before use.
        r = {std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right), std::min(r.bottom, c.bottom)};
    }
    return r;
}

bool DeviceContext::clipped(int32_t x, int32_t y) const
{
    // A missing target counts as clipped, so plot and the pixel loops can rely on this one test
    // before they touch the bitmap.
    if (!target || x < 0 || y < 0 || x >= target->width() || y >= target->height())
        return true;
    return hasClip && !clip.contains(x, y);
}

void DeviceContext::plot(int32_t x, int32_t y, Pixel color)
{
    if (clipped(x, y))
        return;
    Pixel& d = target->at(x, y);
    d = rop2Pixel(rop2, color, d);
}

// Takes target coordinates, with the origin already added, and paints [x0, x1). An end before its
// start paints nothing.
void DeviceContext::span(int32_t y, int32_t x0, int32_t x1, Pixel color)
{
    if (!target || y < 0 || y >= target->height())
        return;
    // Both ends are limited to the bitmap before the row pointer is used, since paint writes
    // without a check of its own.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, target->width());
    if (x0 >= x1)
        return;
    Pixel* row = target->row(y);
    auto paint = [&](int32_t a, int32_t b) {
        // Copying does not depend on the old pixels, so the row can be filled in one go with the
        // value rop2Pixel would give.
        if (rop2 == Rop2::CopyPen)
            std::fill(row + a, row + b, color | kOpaque);
        else
            for (int32_t x = a; x < b; ++x)
                row[x] = rop2Pixel(rop2, color, row[x]);
    };
    if (!hasClip) {
        paint(x0, x1);
        return;
    }
    // The clip's row is a list of start and end pairs, and the lookup gives null where the clip
    // has nothing on that row.
    const std::vector<int32_t>* xs = clip.intervalsAt(y);
    if (!xs)
        return;
    for (size_t i = 0; i + 1 < xs->size(); i += 2) {
        int32_t a = std::max(x0, (*xs)[i]), b = std::min(x1, (*xs)[i + 1]);
        if (a < b)
            paint(a, b);
    }
}

Pixel DeviceContext::brushPixel(const Brush& b, int32_t x, int32_t y) const
{
    if (b.style == BrushStyle::Pattern && b.pattern && !b.pattern->empty()) {
        int32_t pw = b.pattern->width(), ph = b.pattern->height();
        // The second modulo makes negative coordinates wrap as well: for x = -3 and a width of 8
        // the steps give -3, 5, 5. The caller passes coordinates relative to the origin, so the
        // pattern moves with it.
        Pixel p = b.pattern->at(int32_t(((x % pw) + pw) % pw), int32_t(((y % ph) + ph) % ph));
        // A monochrome pattern carries no colours of its own: black pixels take the text colour
        // and the others the background colour.
        if (b.pattern->isMonochrome())
            return (p & 0xFFFFFF) ? resolve(bkColor) : resolve(textColor);
        return p;
    }
    return resolve(b.color);
}

void DeviceContext::fillSpans(int32_t top, const std::vector<std::vector<int32_t>>& rows, const Brush& b)
{
    if (b.style == BrushStyle::Null)
        return;
    // The same test as in brushPixel, so a Pattern brush without a usable bitmap counts as plain
    // and is filled with its colour.
    bool plain = !(b.style == BrushStyle::Pattern && b.pattern && !b.pattern->empty());
    Pixel c = resolve(b.color);
    for (size_t i = 0; i < rows.size(); ++i) {
        int32_t y = top + int32_t(i);
        for (size_t k = 0; k + 1 < rows[i].size(); k += 2) {
            // One colour can go out as whole intervals. A pattern is looked up pixel by pixel, and
            // since rows hold target coordinates, the origin is taken off again for the lookup.
            if (plain)
                span(y, rows[i][k], rows[i][k + 1], c);
            else
                for (int32_t x = rows[i][k]; x < rows[i][k + 1]; ++x)
                    plot(x, y, brushPixel(b, x - origin.x, y - origin.y));
        }
    }
}

void DeviceContext::penSpans(int32_t top, const std::vector<std::vector<int32_t>>& rows)
{
    Pixel c = resolve(pen.color);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t k = 0; k + 1 < rows[i].size(); k += 2)
            span(top + int32_t(i), rows[i][k], rows[i][k + 1], c);
}

bool DeviceContext::moveTo(int32_t x, int32_t y)
{
    position = {x, y};
    // Starts the dot pattern afresh. lineTo leaves the counter alone, so dots run on across
    // consecutive lineTo calls.
    styleCounter = 0;
    return true;
}

void DeviceContext::thinLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    Pixel c = resolve(pen.color), bk = resolve(bkColor);
    int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    // The loop takes n steps and leaves out the end point, so joined segments do not draw their
    // shared pixel twice, which would show in modes that mix with the destination. A line of zero
    // length draws nothing.
    int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    for (int64_t i = 0; i < n; ++i) {
        int64_t x, y;
        // The minor coordinate rounds to the nearest pixel, halves downwards.
        if (xMajor) {
            // One pixel is drawn per step of the longer axis. From (0, 0) to (4, 2) the rows come
            // out as 0, 0, 1, 1, with the exact 0.5 and 1.5 rounded to 0 and 1.
            x = x0 + (dx > 0 ? i : -i);
            y = y0 + ceilDiv(2 * i * dy - n, 2 * n);
        } else {
            y = y0 + (dy > 0 ? i : -i);
            x = x0 + ceilDiv(2 * i * dx - n, 2 * n);
        }
        // The cosmetic dot style: three pixels on, three off, along the polyline.
        bool on = pen.style != PenStyle::Dot || (styleCounter / 3) % 2 == 0;
        // Counted before clipping is considered, so hidden pixels use up the pattern too and the
        // dots do not shift with the clip.
        ++styleCounter;
        if (on)
            plot(int32_t(x), int32_t(y), c);
        else if (bkMode == BackgroundMode::Opaque)
            plot(int32_t(x), int32_t(y), bk);
    }
}

namespace {

// The pixels of a wide pen along a polyline: segments as quads of the pen's
// width around the line through the pixel centres, round joins between them,
// and round or flat caps.
Region widePath(const IPoint* pts, int32_t count, bool closed, int32_t width, bool flatCap)
{
    // Everything is united into one region before painting, so a pixel shared by segments and
    // joins is painted once, whatever the raster mode.
    Region result;
    double half = width / 2.0;
    auto disc = [&](IPoint p) {
        std::vector<std::vector<int32_t>> rows;
        // One more than the integer radius, so no pixel of the disc is cut off; rows beyond its
        // edge simply stay empty.
        int32_t r = width / 2 + 1;
        rows.resize(size_t(2 * r + 1));
        for (int32_t dy = -r; dy <= r; ++dy) {
            int32_t best = -1;
            // Finds the furthest column inside the circle, comparing in units of half a pixel to
            // stay in integers. For width 3 the limit is 9, so the rows -1, 0 and 1 all reach dx =
            // 1 and the disc is a 3 by 3 block.
            for (int32_t dx = 0; dx <= r; ++dx)
                if (4 * (dx * dx + dy * dy) <= width * width)
                    best = dx;
            if (best >= 0)
                rows[size_t(dy + r)] = {p.x - best, p.x + best + 1};
        }
        result.unite(Region::fromSpans(p.y - r, rows));
    };
    // A closed path has one segment more, from the last point back to the first, which the modulo
    // below provides.
    int32_t segments = closed ? count : count - 1;
    for (int32_t i = 0; i < segments; ++i) {
        IPoint a = pts[i], b = pts[(i + 1) % count];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
        // Equal points have no direction and would divide by zero. Their discs further down may
        // still mark the spot.
        if (len == 0)
            continue;
        // The line's normal scaled to half the pen width; adding and subtracting it at both ends
        // gives the four corners of the segment.
        double nx = -dy / len * half, ny = dx / len * half;
        double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
        result.unite(realPolygonRegion({{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}}));
    }
    for (int32_t i = 0; i < count; ++i) {
        // Inner points get a disc whatever the cap style, as it fills the gap on the outside of a
        // bend. Only the ends of an open path follow flatCap.
        bool end = !closed && (i == 0 || i == count - 1);
        if (!end || !flatCap)
            disc(pts[i]);
    }
    return result;
}

} // namespace

void DeviceContext::wideLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    IPoint pts[2] = {{x0, y0}, {x1, y1}};
    Region r = widePath(pts, 2, false, pen.width, pen.flatCap);
    Pixel c = resolve(pen.color);
    for (const Region::Band& b : r.getBands())
        for (int32_t y = b.top; y < b.bottom; ++y)
            for (size_t k = 0; k + 1 < b.xs.size(); k += 2)
                span(y, b.xs[k], b.xs[k + 1], c);
}

void DeviceContext::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (pen.style == PenStyle::Null)
        return;
    // The wide form serves solid pens alone; a Dot pen is drawn one pixel wide here whatever its
    // width.
    if (pen.width > 1 && pen.style == PenStyle::Solid)
        wideLine(x0, y0, x1, y1);
    else
        thinLine(x0, y0, x1, y1);
}

bool DeviceContext::lineTo(int32_t x, int32_t y)
{
    noteDrawing();
    if (!target)
        return false;
    line(position.x + origin.x, position.y + origin.y, x + origin.x, y + origin.y);
    // Stored without the origin, so a later change of origin also moves where the next line
    // starts. Without a target the position stays unchanged.
    position = {x, y};
    return true;
}

bool DeviceContext::polyline(const IPoint* points, int32_t count)
{
    noteDrawing();
    return polyPolyline(points, &count, 1);
}

bool DeviceContext::polyPolyline(const IPoint* points, const int32_t* counts, int32_t polylineCount)
{
    noteDrawing();
    if (!target || !points || !counts || polylineCount < 0)
        return false;
    const IPoint* p = points;
    for (int32_t k = 0; k < polylineCount; ++k) {
        int32_t n = counts[k];
        // Counts are checked as the loop goes, so polylines before a short one have been drawn
        // when this returns false. polyPolygon checks all its counts first.
        if (n < 2)
            return false;
        // Works on a copy, so the origin can be added without changing the caller's points.
        std::vector<IPoint> pts(p, p + n);
        for (IPoint& q : pts)
            q = {q.x + origin.x, q.y + origin.y};
        if (pen.width > 1 && pen.style == PenStyle::Solid) {
            Region r = widePath(pts.data(), n, false, pen.width, pen.flatCap);
            Pixel c = resolve(pen.color);
            for (const Region::Band& b : r.getBands())
                for (int32_t y = b.top; y < b.bottom; ++y)
                    for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
                        span(y, b.xs[i], b.xs[i + 1], c);
        } else if (pen.style != PenStyle::Null) {
            // The dots restart for each polyline but run on across its corners.
            styleCounter = 0;
            for (int32_t i = 0; i + 1 < n; ++i)
                thinLine(pts[size_t(i)].x, pts[size_t(i)].y, pts[size_t(i) + 1].x, pts[size_t(i) + 1].y);
        }
        p += n;
    }
    return true;
}

bool DeviceContext::polygon(const IPoint* points, int32_t count)
{
    noteDrawing();
    return polyPolygon(points, &count, 1);
}

bool DeviceContext::polyPolygon(const IPoint* points, const int32_t* counts, int32_t polygonCount)
{
    noteDrawing();
    if (!target || !points || !counts || polygonCount <= 0)
        return false;
    int32_t total = 0;
    for (int32_t k = 0; k < polygonCount; ++k) {
        if (counts[k] < 2)
            return false;
        // The polygons' points lie one after another in a single array, so the sum of the counts
        // is how many must be copied.
        total += counts[k];
    }
    std::vector<IPoint> pts(points, points + total);
    for (IPoint& q : pts)
        q = {q.x + origin.x, q.y + origin.y};
    int32_t top = 0;
    std::vector<std::vector<int32_t>> rows;
    // All polygons go into one call, so fillMode is applied to them together. The call also sets
    // top, the row that rows[0] stands for.
    polygonSpans(pts.data(), counts, polygonCount, fillMode, top, rows);
    // The brush comes first and the pen is drawn over it, so the outline stays visible where the
    // two meet.
    fillSpans(top, rows, brush);
    if (pen.style == PenStyle::Null)
        return true;
    const IPoint* p = pts.data();
    for (int32_t k = 0; k < polygonCount; ++k) {
        int32_t n = counts[k];
        if (pen.width > 1 && pen.style == PenStyle::Solid) {
            Region r = widePath(p, n, true, pen.width, pen.flatCap);
            Pixel c = resolve(pen.color);
            for (const Region::Band& b : r.getBands())
                for (int32_t y = b.top; y < b.bottom; ++y)
                    for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
                        span(y, b.xs[i], b.xs[i + 1], c);
        } else {
            styleCounter = 0;
            // The modulo closes the polygon. As thinLine omits its end point, each corner is left
            // to the edge that starts there.
            for (int32_t i = 0; i < n; ++i)
                thinLine(p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y);
        }
        p += n;
    }
    return true;
}

namespace {

using Rows = std::vector<std::vector<int32_t>>;

} // namespace

// Shapes in a box: with a pen, the box holds the whole shape and the pen
// draws its outline; without one, the interior alone is the shape of the box
// less its right column and bottom row (GDI's rule for null pens).
bool DeviceContext::boxShape(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cw, int32_t ch, bool ellipse,
                             bool fillIt)
{
    if (!target)
        return false;
    // Corners may come in either order; they are sorted before the origin is added, and from then
    // on everything is in target coordinates.
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    l += origin.x, r += origin.x, t += origin.y, b += origin.y;
    auto shape = [&](int32_t L, int32_t T, int32_t R, int32_t B, Rows& rows) {
        if (ellipse)
            ellipseRows(L, T, R, B, rows);
        else
            roundRectRows(L, T, R, B, cw, ch, rows);
    };
    Rows rows;
    if (pen.style == PenStyle::Null) {
        if (fillIt) {
            shape(l, t, r - 1, b - 1, rows);
            fillSpans(t, rows, brush);
        }
        return true;
    }
    if (pen.width <= 1) {
        shape(l, t, r, b, rows);
        Rows outline;
        outlineRows(rows, outline);
        if (fillIt) {
            // The outline is taken out of the interior, so that each pixel gets either brush or
            // pen. Drawing the pen over the brush would change the result in modes that read the
            // destination.
            Region inner = Region::combine(rowsRegion(t, rows), rowsRegion(t, outline), Region::Op::Diff);
            // Sized like the shape and indexed from t; the interior's bands lie within the shape,
            // so the indexes stay in range. Rows without interior remain empty.
            Rows innerRows(rows.size());
            for (const Region::Band& band : inner.getBands())
                for (int32_t y = band.top; y < band.bottom; ++y)
                    innerRows[size_t(y - t)] = band.xs;
            fillSpans(t, innerRows, brush);
        }
        if (pen.style == PenStyle::Dot)
            dottedOutline(t, outline, l, t, r, b);
        else
            penSpans(t, outline);
        return true;
    }
    // Splits the pen width around the edge of the box, the larger half inside when it is odd. A
    // width of 5 gives in = 2 and out = 3.
    int32_t in = pen.width / 2, out = pen.width - pen.width / 2;
    Rows outer, inner;
    shape(l - in, t - in, r + in, b + in, outer);
    // May come out empty when the box is smaller than the pen; then nothing is filled and the ring
    // is the whole outer shape.
    shape(l + out, t + out, r - out, b - out, inner);
    if (fillIt)
        fillSpans(t + out, inner, brush);
    // The ring is what the outer shape has beyond the filled inner one, so brush and pen again do
    // not overlap.
    Region ring = Region::combine(rowsRegion(t - in, outer), rowsRegion(t + out, inner), Region::Op::Diff);
    IRect bb = ring.bounds();
    // Rows are counted from the ring's own top, and the maximum guards against a negative size.
    Rows ringRows(size_t(std::max(0, bb.bottom - bb.top)));
    for (const Region::Band& band : ring.getBands())
        for (int32_t y = band.top; y < band.bottom; ++y)
            ringRows[size_t(y - bb.top)] = band.xs;
    penSpans(bb.top, ringRows);
    return true;
}

void DeviceContext::dottedOutline(int32_t top, const std::vector<std::vector<int32_t>>& outline, int32_t l, int32_t t,
                                  int32_t r, int32_t b)
{
    // The outline's pixels in the order a pen goes round it: counterclockwise
    // from the top-left direction, three drawn and three skipped.
    struct Dot
    {
        // Measured from the direction of the box's top-left corner and brought into [0, 2π), so
        // that sorting puts the pixels in the order the pen passes them.
        double angle;
        int32_t x, y;
    };
    std::vector<Dot> dots;
    double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    // Uses the corner itself, not a pixel centre, as the zero direction. The aspect of the box is
    // thereby taken into account.
    const double start = std::atan2(t - cy, l - cx);
    for (size_t i = 0; i < outline.size(); ++i)
        for (size_t k = 0; k + 1 < outline[i].size(); k += 2)
            for (int32_t x = outline[i][k]; x < outline[i][k + 1]; ++x) {
                int32_t y = top + int32_t(i);
                // Screen y grows downwards: counterclockwise on screen is a falling angle.
                double a = start - std::atan2(y + 0.5 - cy, x + 0.5 - cx);
                while (a < 0)
                    a += 2 * M_PI;
                while (a >= 2 * M_PI)
                    a -= 2 * M_PI;
                dots.push_back({a, x, y});
            }
    // The rows list pixels from top to bottom, which alternates between the left and right sides;
    // sorting by angle turns that into one walk round the shape.
    std::sort(dots.begin(), dots.end(), [](const Dot& p, const Dot& q) { return p.angle < q.angle; });
    Pixel c = resolve(pen.color), bk = resolve(bkColor);
    for (size_t i = 0; i < dots.size(); ++i) {
        // The pattern counts positions in the sorted list, not degrees: 0 to 2 are drawn, 3 to 5
        // are gaps, and so on. Gaps are painted in the background colour only in Opaque mode.
        if ((i / 3) % 2 == 0)
            plot(dots[i].x, dots[i].y, c);
        else if (bkMode == BackgroundMode::Opaque)
            plot(dots[i].x, dots[i].y, bk);
    }
}

bool DeviceContext::ellipse(int32_t l, int32_t t, int32_t r, int32_t b)
{
    noteDrawing();
    return boxShape(l, t, r, b, 0, 0, true, true);
}

bool DeviceContext::ellipseOutline(int32_t l, int32_t t, int32_t r, int32_t b)
{
    noteDrawing();
    return boxShape(l, t, r, b, 0, 0, true, false);
}

bool DeviceContext::roundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cw, int32_t ch)
{
    noteDrawing();
    return boxShape(l, t, r, b, cw, ch, false, true);
}

bool DeviceContext::rectangle(int32_t l, int32_t t, int32_t r, int32_t b)
{
    noteDrawing();
    if (!target)
        return false;
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // These pens take a path of their own; a thin solid pen goes on to the code after this block.
    if (pen.style == PenStyle::Null || pen.width > 1 || pen.style == PenStyle::Dot) {
        // Interior: the box less its right column and bottom row without a pen.
        int32_t shrink = pen.style == PenStyle::Null ? 1 : 0;
        // The maximum turns a box without height into zero rows; a box without width leaves its
        // rows empty.
        Rows rows(size_t(std::max(0, b - shrink - t)));
        for (auto& row : rows)
            if (r - shrink > l)
                row = {l + origin.x, r - shrink + origin.x};
        // For a wide or dotted pen the brush covers the whole box first, and the pen is then drawn
        // over its edge.
        fillSpans(t + origin.y, rows, brush);
        if (pen.style == PenStyle::Null)
            return true;
        // The box excludes its right and bottom ends, so the last pixels of the outline lie at r -
        // 1 and b - 1.
        IPoint pts[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
        if (pen.width > 1 && pen.style == PenStyle::Solid) {
            // A wide pen is centred on the outline (flat caps, mitred corners).
            int32_t in = pen.width / 2, out = pen.width - in;
            Region outer(IRect{l - in + origin.x, t - in + origin.y, r + in + origin.x, b + in + origin.y});
            Region inner(IRect{l + out + origin.x, t + out + origin.y, r - out + origin.x, b - out + origin.y});
            Region ring = Region::combine(outer, inner, Region::Op::Diff);
            Pixel c = resolve(pen.color);
            for (const Region::Band& band : ring.getBands())
                for (int32_t y = band.top; y < band.bottom; ++y)
                    for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
                        span(y, band.xs[i], band.xs[i + 1], c);
            return true;
        }
        // The dots start at the top-left corner and run clockwise on screen without a break at the
        // corners.
        styleCounter = 0;
        for (int i = 0; i < 4; ++i)
            thinLine(pts[i].x + origin.x, pts[i].y + origin.y, pts[(i + 1) % 4].x + origin.x,
                     pts[(i + 1) % 4].y + origin.y);
        return true;
    }
    Rows rows(size_t(std::max(0, b - t)));
    for (auto& row : rows)
        if (r > l)
            row = {l + origin.x, r + origin.x};
    Rows outline;
    // As in boxShape, interior and outline are kept apart, so that no pixel is painted by both
    // brush and pen.
    outlineRows(rows, outline);
    Region inner = Region::combine(rowsRegion(t + origin.y, rows), rowsRegion(t + origin.y, outline), Region::Op::Diff);
    for (const Region::Band& band : inner.getBands()) {
        // A band is a run of rows with the same intervals, so one list repeated for its height is
        // enough.
        Rows one(size_t(band.bottom - band.top), band.xs);
        fillSpans(band.top, one, brush);
    }
    penSpans(t + origin.y, outline);
    return true;
}

bool DeviceContext::fillRect(const IRect& rect, const Brush& b)
{
    noteDrawing();
    if (!target)
        return false;
    if (rect.empty())
        return true;
    // The drawing helpers read rop2 from the context, so it is changed for the call and put back
    // before returning.
    Rop2 saved = rop2;
    rop2 = Rop2::CopyPen; // FillRect copies the brush whatever the line mode is
    if (b.style == BrushStyle::Solid) {
        Pixel c = resolve(b.color);
        // Limited to the bitmap because the quick path below writes straight to its rows, with no
        // further check.
        int32_t top = std::max(rect.top + origin.y, 0), bottom = std::min(rect.bottom + origin.y, target->height());
        int32_t left = std::max(rect.left + origin.x, 0), right = std::min(rect.right + origin.x, target->width());
        // The direct fill ignores the clip, so it is taken just when there is none. Otherwise span
        // handles clip and sides row by row.
        if (!hasClip && top < bottom && left < right) {
            // One row filled, the others copied from it (the C library's copy is the fastest store loop here).
            std::fill(target->row(top) + left, target->row(top) + right, c | kOpaque);
            for (int32_t y = top + 1; y < bottom; ++y)
                std::memcpy(target->row(y) + left, target->row(top) + left, size_t(right - left) * 4);
        } else {
            for (int32_t y = top; y < bottom; ++y)
                span(y, rect.left + origin.x, rect.right + origin.x, c);
        }
    } else {
        // Pattern brushes need a look-up per pixel and a Null brush paints nothing; fillSpans
        // covers both. Rows outside the bitmap are rejected further down, in plot or span.
        Rows rows(size_t(rect.bottom - rect.top), {rect.left + origin.x, rect.right + origin.x});
        fillSpans(rect.top + origin.y, rows, b);
    }
    rop2 = saved;
    return true;
}

bool DeviceContext::fillRegion(const Region& region, const Brush& b)
{
    noteDrawing();
    if (!target)
        return false;
    Rop2 saved = rop2;
    rop2 = Rop2::CopyPen;
    // The region is taken in target coordinates: no origin is added, unlike fillRect. A pattern is
    // still aligned to the origin by fillSpans.
    for (const Region::Band& band : region.getBands()) {
        Rows one(size_t(band.bottom - band.top), band.xs);
        fillSpans(band.top, one, b);
    }
    rop2 = saved;
    return true;
}

bool DeviceContext::invertRegion(const Region& region)
{
    noteDrawing();
    if (!target)
        return false;
    Rop2 saved = rop2;
    // This mode complements the destination and does not use the pen, so the colour 0 given to
    // span has no effect. Inverting the same region twice restores the colours.
    rop2 = Rop2::Not;
    for (const Region::Band& band : region.getBands())
        for (int32_t y = band.top; y < band.bottom; ++y)
            for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
                span(y, band.xs[i], band.xs[i + 1], 0);
    rop2 = saved;
    return true;
}

bool DeviceContext::setPixel(int32_t x, int32_t y, ColorRef color)
{
    noteDrawing();
    if (!target)
        return false;
    x += origin.x, y += origin.y;
    if (clipped(x, y))
        return false;
    // Written directly, so the raster mode set for lines does not apply to single pixels.
    target->at(x, y) = resolve(color);
    return true;
}

ColorRef DeviceContext::getPixel(int32_t x, int32_t y) const
{
    x += origin.x, y += origin.y;
    // A pixel outside the clip cannot be read either; it gives the same invalid colour as one
    // outside the bitmap.
    if (clipped(x, y))
        return kInvalidColor;
    return rgbFromPixel(target->at(x, y));
}

// Converts between monochrome and colour bitmaps. Both targets must be set and x, y must lie
// within the source; stretchBlt tests this before it calls.
Pixel DeviceContext::sourcePixel(const DeviceContext& source, int32_t x, int32_t y) const
{
    Pixel s = source.target->at(x, y);
    // From monochrome to colour, black becomes this context's text colour and the rest its
    // background colour.
    if (source.target->isMonochrome() && !target->isMonochrome())
        return (s & 0xFFFFFF) ? resolve(bkColor) : resolve(textColor);
    // From colour to monochrome the source context's background colour decides: pixels equal to it
    // turn white, the others black. Alpha is left out of the comparison.
    if (!source.target->isMonochrome() && target->isMonochrome())
        return (s & 0xFFFFFF) == (source.resolve(source.bkColor) & 0xFFFFFF) ? kWhite : kBlack;
    return s;
}

bool DeviceContext::patBlt(const IRect& rect, uint32_t code)
{
    noteDrawing();
    if (!target)
        return false;
    // The operation sits in bits 16 to 23 of the code: 0x00F00021 gives 0xF0, which is the pattern
    // alone.
    uint8_t op = uint8_t(code >> 16);
    IRect r{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, target->height()); ++y)
        for (int32_t x = std::max(r.left, 0); x < std::min(r.right, target->width()); ++x) {
            if (hasClip && !clip.contains(x, y))
                continue;
            Pixel& d = target->at(x, y);
            // There is no source bitmap, so its operand is 0. The brush is looked up relative to
            // the origin, and the result is made opaque.
            d = (rop::applyRop3(op, brushPixel(brush, x - origin.x, y - origin.y), 0, d) & 0xFFFFFF) | kOpaque;
        }
    return true;
}

bool DeviceContext::bitBlt(const IRect& dst, const DeviceContext& source, IPoint sp, uint32_t code)
{
    noteDrawing();
    // The source takes the destination's extents unchanged, sign included, so nothing is scaled or
    // mirrored.
    IRect src{sp.x, sp.y, sp.x + (dst.right - dst.left), sp.y + (dst.bottom - dst.top)};
    return stretchBlt(dst, source, src, code);
}

bool DeviceContext::stretchBlt(const IRect& dst, const DeviceContext& source, const IRect& srcRect, uint32_t code)
{
    noteDrawing();
    if (!target || !source.target)
        return false;
    int32_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    int32_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    // A rectangle without extent is a success that draws nothing, and the divisions below depend
    // on these values not being zero.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
        return true;
    uint8_t op = uint8_t(code >> 16);
    bool copy = op == 0xCC;
    // Equal positive sizes need no scaling, and bitmaps that are both monochrome or both colour
    // need no conversion, so whole runs can be handled at once.
    if (dw == sw && dh == sh && dw > 0 && dh > 0 && source.target->isMonochrome() == target->isMonochrome()) {
        unstretchedBlt(dst, source, {srcRect.left, srcRect.top}, op);
        return true;
    }
    // Negative extents mirror; each destination pixel takes the source pixels
    // [i * sw / dw, (i + 1) * sw / dw) of its axis.
    int32_t adw = std::abs(dw), adh = std::abs(dh), asw = std::abs(sw), ash = std::abs(sh);
    // The image is mirrored only when one of the two extents is negative; two negative ones cancel
    // out.
    bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
    // The lesser edge becomes the start, so the loops can run upwards; mirroring is done by
    // reversing the index instead. The source below uses its own context's origin.
    int32_t dl = std::min(dst.left, dst.right) + origin.x, dt = std::min(dst.top, dst.bottom) + origin.y;
    int32_t sl = std::min(srcRect.left, srcRect.right) + source.origin.x;
    int32_t st = std::min(srcRect.top, srcRect.bottom) + source.origin.y;
    const Bitmap& s = *source.target;
    auto inSource = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < s.width() && y < s.height(); };
    for (int32_t j = 0; j < adh; ++j) {
        int32_t y = dt + j;
        if (y < 0 || y >= target->height())
            continue;
        int32_t jj = flipY ? adh - 1 - j : j;
        // Shrinking 5 rows to 2 gives the ranges 0 to 2 and 2 to 5, so no source row is skipped or
        // used twice. The product is formed in 64 bits so that large sizes do not overflow.
        int32_t sy0 = st + int32_t(int64_t(jj) * ash / adh), sy1 = st + int32_t(int64_t(jj + 1) * ash / adh);
        // When enlarging, the range can be empty: 2 rows onto 5 give 0 to 0 for the first. It is
        // then widened to the one row it starts at.
        if (sy1 <= sy0)
            sy1 = sy0 + 1;
        for (int32_t i = 0; i < adw; ++i) {
            int32_t x = dl + i;
            if (x < 0 || x >= target->width() || (hasClip && !clip.contains(x, y)))
                continue;
            int32_t ii = flipX ? adw - 1 - i : i;
            int32_t sx0 = sl + int32_t(int64_t(ii) * asw / adw), sx1 = sl + int32_t(int64_t(ii + 1) * asw / adw);
            if (sx1 <= sx0)
                sx1 = sx0 + 1;
            Pixel sp = 0;
            bool any = false;
            // ColorOnColor keeps the first pixel of the block and drops the rest. A block of a
            // single pixel takes this way in the other modes too, as there is nothing to combine.
            if (stretchMode == StretchMode::ColorOnColor || (sx1 - sx0 == 1 && sy1 - sy0 == 1)) {
                if (inSource(sx0, sy0)) {
                    sp = sourcePixel(source, sx0, sy0);
                    any = true;
                }
            } else if (stretchMode == StretchMode::Halftone) {
                // Averages the four channels separately. Pixels outside the source are neither
                // added nor counted, so they do not darken the edges.
                uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
                for (int32_t yy = sy0; yy < sy1; ++yy)
                    for (int32_t xx = sx0; xx < sx1; ++xx)
                        if (inSource(xx, yy)) {
                            Pixel p = sourcePixel(source, xx, yy);
                            for (int c = 0; c < 4; ++c)
                                sum[c] += p >> (8 * c) & 0xFF;
                            ++n;
                        }
                if (n) {
                    // Adding n / 2 before dividing rounds to the nearest value: a sum of 7 over 4
                    // pixels gives (7 + 2) / 4 = 2.
                    for (int c = 0; c < 4; ++c)
                        sp |= ((sum[c] + n / 2) / n) << (8 * c);
                    any = true;
                }
            } else {
                // Black on white keeps black pixels (AND), white on black keeps white ones (OR).
                sp = stretchMode == StretchMode::BlackOnWhite ? 0xFFFFFFFFu : 0;
                for (int32_t yy = sy0; yy < sy1; ++yy)
                    for (int32_t xx = sx0; xx < sx1; ++xx)
                        if (inSource(xx, yy)) {
                            Pixel p = sourcePixel(source, xx, yy);
                            sp = stretchMode == StretchMode::BlackOnWhite ? (sp & p) : (sp | p);
                            any = true;
                        }
            }
            // No source pixel fell inside the bitmap, so the destination keeps its old value
            // instead of being painted with the starting one.
            if (!any)
                continue;
            Pixel& d = target->at(x, y);
            // A plain copy carries the alpha byte over as well, while the other operations set it
            // to opaque.
            if (copy)
                d = sp;
            else
                d = (rop::applyRop3(op, brushPixel(brush, x - origin.x, y - origin.y), sp, d) & 0xFFFFFF) | kOpaque;
        }
    }
    return true;
}

void DeviceContext::unstretchedBlt(const IRect& dst, const DeviceContext& source, IPoint sp, uint8_t op)
{
    const Bitmap& s = *source.target;
    int32_t dx = dst.left + origin.x, dy = dst.top + origin.y;
    int32_t sx = sp.x + source.origin.x, sy = sp.y + source.origin.y;
    int32_t w = dst.right - dst.left, h = dst.bottom - dst.top;
    // Both rectangles limited to their bitmaps, keeping them aligned.
    int32_t shiftX = std::max({0, -dx, -sx}), shiftY = std::max({0, -dy, -sy});
    // The shift is the larger of the amounts by which either start lies before 0, and both move by
    // it. With dx = -3 and sx = 2 it is 3, giving dx = 0, sx = 5 and a width less by 3.
    dx += shiftX, sx += shiftX, w -= shiftX;
    dy += shiftY, sy += shiftY, h -= shiftY;
    w = std::min({w, target->width() - dx, s.width() - sx});
    h = std::min({h, target->height() - dy, s.height() - sy});
    if (w <= 0 || h <= 0)
        return;
    // Whole rows of equally wide bitmaps lie in one block: one copy.
    if (op == 0xCC && !hasClip && dx == 0 && sx == 0 && w == target->width() && w == s.width()) {
        // Source and target may be the same bitmap, so the block move has to allow for overlap.
        std::memmove(target->row(dy), s.row(sy), size_t(w) * size_t(h) * 4);
        return;
    }
    // Within one bitmap the source is read before it is written over, as
    // when it was copied first: rows from the far end when moving down,
    // pixels from the right when moving right.
    const bool same = &s == target;
    // If the rows were taken from the top when moving down, the first ones written would overwrite
    // source rows still to be read.
    const bool upwards = same && dy > sy;
    // The order within a row matters only when both rectangles are on the same rows; otherwise the
    // order of the rows already settles it.
    const bool leftwards = same && dy == sy && dx > sx;
    for (int32_t k = 0; k < h; ++k) {
        const int32_t j = upwards ? h - 1 - k : k;
        int32_t y = dy + j;
        Pixel* d = target->row(y);
        // Offset so that one index serves both sides: src[x] is the source pixel that belongs at
        // d[x]. It is meaningful only for x from dx up to dx + w.
        const Pixel* src = s.row(sy + j) + (sx - dx);
        auto run = [&](int32_t a, int32_t b) {
            if (op == 0xCC) {
                // A move within a row copes with overlap by itself, so a copy needs no
                // right-to-left loop.
                std::memmove(d + a, src + a, size_t(b - a) * 4);
                return;
            }
            for (int32_t i = a; i < b; ++i) {
                // Runs backwards through the same interval: for a = 2 and b = 5 it visits 4, 3, 2.
                const int32_t x = leftwards ? a + b - 1 - i : i;
                d[x] = (rop::applyRop3(op, brushPixel(brush, x - origin.x, y - origin.y), src[x], d[x]) & 0xFFFFFF) |
                       kOpaque;
            }
        };
        if (!hasClip) {
            run(dx, dx + w);
            continue;
        }
        const std::vector<int32_t>* xs = clip.intervalsAt(y);
        if (!xs)
            continue;
        if (leftwards) {
            // The clip's intervals are also taken from the right, because one on the left may hold
            // source pixels that one further right still has to read. The size is rounded down to
            // whole pairs.
            for (size_t i = xs->size() & ~size_t(1); i >= 2; i -= 2) {
                int32_t a = std::max(dx, (*xs)[i - 2]), b = std::min(dx + w, (*xs)[i - 1]);
                if (a < b)
                    run(a, b);
            }
            continue;
        }
        for (size_t i = 0; i + 1 < xs->size(); i += 2) {
            int32_t a = std::max(dx, (*xs)[i]), b = std::min(dx + w, (*xs)[i + 1]);
            if (a < b)
                run(a, b);
        }
    }
}

bool DeviceContext::transparentBlt(const IRect& dst, const DeviceContext& source, const IRect& srcRect, ColorRef key)
{
    noteDrawing();
    if (!target || !source.target)
        return false;
    int32_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    int32_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    // Unlike stretchBlt, this call does no mirroring, and sizes that are zero or negative count as
    // failure.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    // The key is brought into the pixel's byte order and loses its alpha, so source pixels match
    // on colour alone.
    Pixel k = pixelFromRgb(key & 0xFFFFFF) & 0xFFFFFF;
    for (int32_t j = 0; j < dh; ++j)
        for (int32_t i = 0; i < dw; ++i) {
            int32_t x = dst.left + i + origin.x, y = dst.top + j + origin.y;
            // Takes a single source pixel per destination pixel, without averaging, which could
            // blur the key colour: 3 columns onto 6 read 0, 0, 1, 1, 2, 2.
            int32_t sx = srcRect.left + int32_t(int64_t(i) * sw / dw) + source.origin.x;
            int32_t sy = srcRect.top + int32_t(int64_t(j) * sh / dh) + source.origin.y;
            if (clipped(x, y) || sx < 0 || sy < 0 || sx >= source.target->width() || sy >= source.target->height())
                continue;
            Pixel p = source.target->at(sx, sy);
            if ((p & 0xFFFFFF) != k)
                target->at(x, y) = p | kOpaque;
        }
    return true;
}

bool DeviceContext::alphaBlend(const IRect& dst, const DeviceContext& source, const IRect& srcRect, uint8_t ca,
                               bool perPixel)
{
    noteDrawing();
    if (!target || !source.target)
        return false;
    int32_t dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    int32_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    // Multiplies two values from 0 to 255 as fractions of 255, rounded to the nearest. 255 leaves
    // the other unchanged, and 128 by 128 gives 64.
    auto mul = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
    for (int32_t j = 0; j < dh; ++j)
        for (int32_t i = 0; i < dw; ++i) {
            int32_t x = dst.left + i + origin.x, y = dst.top + j + origin.y;
            int32_t sx = srcRect.left + int32_t(int64_t(i) * sw / dw) + source.origin.x;
            int32_t sy = srcRect.top + int32_t(int64_t(j) * sh / dh) + source.origin.y;
            if (clipped(x, y) || sx < 0 || sy < 0 || sx >= source.target->width() || sy >= source.target->height())
                continue;
            Pixel s = source.target->at(sx, sy);
            Pixel& d = target->at(x, y);
            // The pixel's opacity is its own alpha times the constant one; without perPixel the
            // source counts as fully opaque before ca is applied.
            uint32_t sa = mul(perPixel ? s >> 24 : 255, ca);
            Pixel out = 0;
            for (int c = 0; c < 4; ++c) {
                uint32_t sc = c == 3 ? (perPixel ? s >> 24 : 255) : (s >> (8 * c) & 0xFF);
                // The source colour is scaled by ca but not by its own alpha, so with perPixel it
                // must come premultiplied. Without it, ca = 128 and a channel of 200 over 100 give
                // 100 + 50 = 150.
                uint32_t v = mul(sc, ca) + mul(d >> (8 * c) & 0xFF, 255 - sa);
                // A colour larger than its alpha could push the sum past 255 and carry into the
                // next channel, hence the limit.
                out |= std::min(v, 255u) << (8 * c);
            }
            d = out;
        }
    return true;
}

bool DeviceContext::scroll(int32_t dx, int32_t dy, const IRect& scrollRect, const IRect& clipRect, Region* uncovered)
{
    noteDrawing();
    if (!target)
        return false;
    auto inter = [](IRect a, IRect b) {
        return IRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    };
    // Everything stays in logical coordinates, so the bitmap's bounds are shifted back by the
    // origin. The context's own clip is not consulted here.
    IRect area = inter(inter(scrollRect, clipRect), IRect{-origin.x, -origin.y, target->width() - origin.x,
                                                          target->height() - origin.y});
    // Cleared before the early returns below, so the caller does not see an old region.
    if (uncovered)
        *uncovered = Region();
    if (area.empty())
        return true;
    // Destination pixels that stay inside the area. Moving one back by dx, dy lands in the area
    // again, so the reads from the copy are in range.
    IRect moved = inter(IRect{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy}, area);
    // The whole area is copied first, so overlap and the direction of the move need no attention.
    Bitmap copy(area.right - area.left, area.bottom - area.top);
    if (copy.empty())
        return false;
    for (int32_t y = area.top; y < area.bottom; ++y)
        std::memcpy(copy.row(y - area.top), target->row(y + origin.y) + area.left + origin.x, size_t(copy.width()) * 4);
    for (int32_t y = moved.top; y < moved.bottom; ++y)
        for (int32_t x = moved.left; x < moved.right; ++x)
            target->at(x + origin.x, y + origin.y) = copy.at(x - dx - area.left, y - dy - area.top);
    // Reports the part of the area that received no moved pixels, in logical coordinates.
    // Scrolling rows 0 to 100 down by 10 uncovers rows 0 to 10, which still hold their old
    // contents.
    if (uncovered)
        *uncovered = Region::combine(Region(area), Region(moved), Region::Op::Diff);
    return true;
}

bool DeviceContext::strokePathAntialiased(const IPoint* points, int32_t count, bool closed)
{
    noteDrawing();
    if (!target || !points || count < 2)
        return false;
    // The layout is bound to this context and kept for later calls; setTarget informs it when the
    // bitmap changes.
    if (!text)
        text = std::make_unique<TextLayout>(*this);
    // The points are handed over as given, with no origin added here, unlike textOut. The last
    // argument tells a stroke from the fill below.
    return text->path(points, count, closed, false);
}

bool DeviceContext::fillPathAntialiased(const IPoint* points, int32_t count)
{
    noteDrawing();
    // A filled area needs at least three points, where a stroke makes do with two.
    if (!target || !points || count < 3)
        return false;
    if (!text)
        text = std::make_unique<TextLayout>(*this);
    return text->path(points, count, true, true);
}

bool DeviceContext::textOut(int32_t x, int32_t y, const char* s, int32_t length)
{
    noteDrawing();
    if (!target || !s || length < 0)
        return false;
    if (!text)
        text = std::make_unique<TextLayout>(*this);
    return text->draw(x + origin.x, y + origin.y, s, length);
}

bool DeviceContext::measureText(const char* s, int32_t length, int32_t& width, int32_t& height)
{
    // Set before the arguments are checked, so a rejected call leaves zeros. Measuring needs no
    // target and notes no drawn area.
    width = height = 0;
    if (!s || length < 0)
        return false;
    if (!text)
        text = std::make_unique<TextLayout>(*this);
    return text->measure(s, length, width, height);
}

bool DeviceContext::measureCharacterEdges(const char* s, int32_t length, std::vector<int32_t>& edges)
{
    // Emptied first, so edges from an earlier call do not survive a failure.
    edges.clear();
    if (!s || length < 0)
        return false;
    if (!text)
        text = std::make_unique<TextLayout>(*this);
    return text->characterEdges(s, length, edges);
}

bool DeviceContext::getTextMetrics(TextMetrics& metrics)
{
    // Metrics can be asked for before any text was drawn, so the layout may have to be made here
    // too.
    if (!text)
        text = std::make_unique<TextLayout>(*this);
    return text->metrics(metrics);
}

} // namespace platform
