/*
 * Covers rectangles with copies of a bitmap by stepping through the target and cutting the last
 * piece together with its source, so that it is not squeezed. The two-dimensional tilers are built
 * on the one-dimensional ones: tileBitmap makes rows, tileBitmapPart makes columns. The frame
 * functions measure the bitmap once in a Frame, then draw the top, the middle rows and the bottom
 * from it. Nothing is kept between calls, and a null bitmap draws nothing.
 */
#include "framework/gui/draw/UBitmapTiling.h"

#include <algorithm>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UPhysicalDrawDevice.h"

void tileBitmapHorizontally(UDrawDevice* port, UBitmap* bitmap, const URect& area, const URect& update)
{
    if (!port || !bitmap)
        return;
    int32_t w = bitmap->getWidth();
    // A width of zero would keep the loop below from ever advancing.
    if (w <= 0)
        return;
    int32_t x = area.left;
    // Whole copies first: with width 30 and an area from 0 to 100 they start at 0, 30 and 60, and
    // the piece after the loop fills 90 to 100. The update test includes the borders, so a copy
    // that merely touches the range is drawn as well.
    for (; x <= area.right - w; x += w)
        if (x <= update.right && update.left <= x + w)
            port->drawBitmapAt(bitmap, UPoint(x, area.top), UBitmap::kModePlainCopy);
    if (x < area.right && x <= update.right)
        port->drawBitmap(bitmap, URect(0, 0, area.right - x, area.bottom - area.top),
                         URect(x, area.top, area.right, area.bottom), UBitmap::kModePlainCopy);
}

// The same steps as tileBitmapHorizontally with the axes exchanged: whole copies downwards, then a
// rest whose source is as high as the space left.
void tileBitmapVertically(UDrawDevice* port, UBitmap* bitmap, const URect& area, const URect& update)
{
    if (!port || !bitmap)
        return;
    int32_t h = bitmap->getHeight();
    if (h <= 0)
        return;
    int32_t y = area.top;
    for (; y <= area.bottom - h; y += h)
        if (y <= update.bottom && update.top <= y + h)
            port->drawBitmapAt(bitmap, UPoint(area.left, y), UBitmap::kModePlainCopy);
    if (y < area.bottom && y <= update.bottom)
        port->drawBitmap(bitmap, URect(0, 0, area.right - area.left, area.bottom - y),
                         URect(area.left, y, area.right, area.bottom), UBitmap::kModePlainCopy);
}

void tileBitmap(UDrawDevice* port, UBitmap* bitmap, const URect& area, const URect& update)
{
    if (!port || !bitmap)
        return;
    int32_t h = bitmap->getHeight();
    if (h <= 0)
        return;
    int32_t y = area.top;
    // Each row is skipped or drawn by its vertical position here, and tileBitmapHorizontally then
    // tests the copies within it against the same update range.
    for (; y <= area.bottom - h; y += h)
        if (y <= update.bottom && update.top <= y + h)
            tileBitmapHorizontally(port, bitmap, URect(area.left, y, area.right, y + h), update);
    if (y < area.bottom && y <= update.bottom)
        tileBitmapHorizontally(port, bitmap, URect(area.left, y, area.right, area.bottom), update);
}

void drawBitmapFitted(UDrawDevice* port, UBitmap* bitmap, const URect& rect, bool alwaysScale)
{
    if (!port || !bitmap)
        return;
    URect b = bitmap->getBounds();
    int32_t bw = b.getWidth(), bh = b.getHeight(), rw = rect.getWidth(), rh = rect.getHeight();
    // A bitmap that fits is drawn unscaled and in transparent mode, while the scaled path below
    // uses plain copy.
    if (!alwaysScale && bw <= rw && bh <= rh) {
        b.centerIn(rect);
        port->drawBitmapAt(bitmap, UPoint(b.left, b.top), UBitmap::kModeTransparent);
        return;
    }
    // Must come before the divisions by bw and bh.
    if (bw <= 0 || bh <= 0)
        return;
    URect destination;
    // Tries the full width first. A bitmap of 200 by 100 in a rectangle of 100 by 100 becomes 50
    // high and moves down by 25; one of 100 by 200 would be 200 high, so it takes the full height,
    // becomes 50 wide and moves right by 25. The 64-bit product keeps large sizes from
    // overflowing.
    int32_t scaledHeight = int32_t(int64_t(rw) * bh / bw);
    if (scaledHeight > rh) {
        int32_t scaledWidth = int32_t(int64_t(rh) * bw / bh);
        destination = URect(rect.left, rect.top, rect.left + scaledWidth, rect.bottom);
        destination.offset((rw - scaledWidth) / 2, 0);
    } else {
        destination = URect(rect.left, rect.top, rect.right, rect.top + scaledHeight);
        destination.offset(0, (rh - scaledHeight) / 2);
    }
    port->drawBitmap(bitmap, URect(0, 0, bw, bh), destination, UBitmap::kModePlainCopy);
}

namespace {

// The phase of a repeated part: an offset taken modulo the part's extent. A
// negative offset is the same phase counted from the other side, so the
// first piece never reaches outside the part.
int32_t phaseOf(int32_t offset, int32_t extent)
{
    // The remainder takes the sign of the offset: -3 with extent 10 leaves -3, which becomes 7.
    // The extent must be above zero, which the callers check first.
    int32_t r = offset % extent;
    return r < 0 ? r + extent : r;
}

void drawPiece(UPhysicalDrawDevice& device, UBitmap* bitmap, const URect& source, const URect& piece, int16_t mode)
{
    // The tilers below count on this: their closing piece comes out empty when the area ends
    // exactly at a piece boundary.
    if (source.getWidth() > 0 && source.getHeight() > 0 && piece.getWidth() > 0 && piece.getHeight() > 0)
        bitmap->draw(device, source, piece, mode);
}

} // namespace

// Draws a shortened first piece when there is a phase, then whole pieces, then a cut one. With a
// part 30 wide, offset 10 and an area from 0 to 100, the pieces cover 0 to 20, 20 to 50, 50 to 80
// and 80 to 100. Without fullHeight the pieces keep the part's height and are not cut to the
// area's.
void tileBitmapPartHorizontally(UPhysicalDrawDevice& device, UBitmap* bitmap, const URect& part, const URect& area,
                                int32_t offset, int16_t mode, bool fullHeight)
{
    int32_t sw = part.getWidth();
    if (!bitmap || sw <= 0)
        return;
    URect source = part;
    URect piece(area.left, area.top, area.left + sw, fullHeight ? area.bottom : area.top + part.getHeight());
    if (int32_t r = offset ? phaseOf(offset, sw) : 0) {
        source.left += r;
        piece.right -= r;
        if (piece.right > area.right) {
            // The area is narrower than the shortened piece.
            source.right -= piece.right - area.right;
            piece.right = area.right;
        }
        drawPiece(device, bitmap, source, piece, mode);
        source = part;
        // Back to the full part, starting where the shortened piece ended, so the pattern
        // continues without a gap.
        piece = URect(piece.right, piece.top, piece.right + sw, piece.bottom);
    }
    for (; piece.right <= area.right; piece.offset(sw, 0))
        drawPiece(device, bitmap, source, piece, mode);
    if (piece.left <= area.right) {
        // The piece reaches past the area here, so the difference is negative and the source
        // shrinks by the same amount as the piece: a piece from 80 to 110 in an area ending at 100
        // loses 10 pixels in both.
        source.right += area.right - piece.right;
        piece.right = area.right;
        drawPiece(device, bitmap, source, piece, mode);
    }
}

// Mirrors tileBitmapPartHorizontally along the other axis. tileBitmapPart calls it once per column
// without fullWidth, so the width drawn is that of the part passed in, not that of the area.
void tileBitmapPartVertically(UPhysicalDrawDevice& device, UBitmap* bitmap, const URect& part, const URect& area,
                              int32_t offset, int16_t mode, bool fullWidth)
{
    int32_t sh = part.getHeight();
    if (!bitmap || sh <= 0)
        return;
    URect source = part;
    URect piece(area.left, area.top, fullWidth ? area.right : area.left + part.getWidth(), area.top + sh);
    if (int32_t r = offset ? phaseOf(offset, sh) : 0) {
        source.top += r;
        piece.bottom -= r;
        if (piece.bottom > area.bottom) {
            source.bottom -= piece.bottom - area.bottom;
            piece.bottom = area.bottom;
        }
        drawPiece(device, bitmap, source, piece, mode);
        source = part;
        piece = URect(piece.left, piece.bottom, piece.right, piece.bottom + sh);
    }
    for (; piece.bottom <= area.bottom; piece.offset(0, sh))
        drawPiece(device, bitmap, source, piece, mode);
    if (piece.top <= area.bottom) {
        source.bottom += area.bottom - piece.bottom;
        piece.bottom = area.bottom;
        drawPiece(device, bitmap, source, piece, mode);
    }
}

// Splits the area into columns and lets tileBitmapPartVertically fill each one. All columns get
// the same yOffset, so their rows line up.
void tileBitmapPart(UPhysicalDrawDevice& device, UBitmap* bitmap, const URect& part, const URect& area,
                    int32_t xOffset, int32_t yOffset, int16_t mode)
{
    int32_t sw = part.getWidth();
    if (!bitmap || sw <= 0 || part.getHeight() <= 0)
        return;
    URect source = part;
    URect column(area.left, area.top, area.left + sw, area.bottom);
    if (int32_t r = xOffset ? phaseOf(xOffset, sw) : 0) {
        source.left += r;
        column.right -= r;
        if (column.right > area.right) {
            // Narrowing the source is what narrows the column, as the vertical tiler takes its
            // width from the part.
            source.right -= column.right - area.right;
            column.right = area.right;
        }
        tileBitmapPartVertically(device, bitmap, source, column, yOffset, mode, false);
        source = part;
        column = URect(column.right, column.top, column.right + sw, column.bottom);
    }
    for (; column.right <= area.right; column.offset(sw, 0))
        tileBitmapPartVertically(device, bitmap, source, column, yOffset, mode, false);
    if (column.left < area.right) {
        // Cuts the last column on the right: with a part 30 wide and an area from 0 to 100, the
        // column from 90 to 120 keeps only the first 10 pixels of the source.
        source.right += area.right - column.right;
        column.right = area.right;
        tileBitmapPartVertically(device, bitmap, source, column, yOffset, mode, false);
    }
}

namespace {

// Pieces of one source strip from x to the cut, each as wide as the strip,
// the last one cut together with its source.
void drawEdge(UDrawDevice* port, UBitmap* bitmap, const URect& strip, int32_t x, int32_t cut, int32_t y)
{
    int32_t cw = strip.getWidth(), h = strip.getHeight();
    // Margins that use up the bitmap leave no strip to repeat; a step of zero or less would never
    // reach the cut.
    if (cw <= 0)
        return;
    for (; x < cut; x += cw) {
        // A strip 20 wide from 10 to 55 gives pieces of 20, 20 and 5.
        int32_t w = std::min(cw, cut - x);
        port->drawBitmap(bitmap, URect(strip.left, strip.top, strip.left + w, strip.bottom), URect(x, y, x + w, y + h),
                         UBitmap::kModeTransparent);
    }
}

void drawPieceAt(UDrawDevice* port, UBitmap* bitmap, const URect& source, int32_t x, int32_t y)
{
    port->drawBitmap(bitmap, source, URect(x, y, x + source.getWidth(), y + source.getHeight()),
                     UBitmap::kModeTransparent);
}

// The bitmap's size, its four margins, and what they leave in the middle: a bitmap 30 wide with
// margins of 8 on both sides has cw 14. cw and ch can be zero or negative; drawEdge and forEachRow
// then draw nothing. They are declared last because members are initialised in order of
// declaration and these two are computed from the others.
struct Frame
{
    int32_t w, h, ml, mt, mr, mb, cw, ch;
    Frame(UBitmap* bitmap, const URect& m)
        : w(bitmap->getWidth()), h(bitmap->getHeight()), ml(m.left), mt(m.top), mr(m.right), mb(m.bottom),
          cw(w - ml - mr), ch(h - mt - mb)
    {
    }
};

// The corners and edges along the top and the bottom.
void drawTopAndBottom(UDrawDevice* port, const URect& a, UBitmap* bitmap, const Frame& f, bool top)
{
    int32_t y = top ? a.top : a.bottom - f.mb;
    // The source rows are the first mt of the bitmap for the top and the last mb for the bottom.
    int32_t sy = top ? 0 : f.h - f.mb, sh = top ? f.mt : f.mb;
    drawPieceAt(port, bitmap, URect(0, sy, f.ml, sy + sh), a.left, y);
    // The repeated edge ends where the right corner begins, so the transparent corner is not laid
    // over edge pixels.
    drawEdge(port, bitmap, URect(f.ml, sy, f.ml + f.cw, sy + sh), a.left + f.ml, a.right - f.mr, y);
    drawPieceAt(port, bitmap, URect(f.w - f.mr, sy, f.w, sy + sh), a.right - f.mr, y);
}

// Calls the row function for every middle row: its top and its height.
template <class RowFunction>
void forEachRow(const URect& a, const Frame& f, RowFunction row)
{
    // Without a middle the step would not be positive and the loop would not end properly.
    if (f.ch <= 0)
        return;
    for (int32_t u = 0;; u += f.ch) {
        int32_t y = a.top + f.mt + u;
        // The last row is cut at the bottom margin. For an area from 0 to 100, margins of 10 and
        // ch 30, the rows start at 10, 40 and 70 and are 30, 30 and 20 high. An area too low for
        // its margins gets no rows.
        int32_t bottom = std::min(y + f.ch, a.bottom - f.mb);
        if (bottom <= y)
            break;
        row(y, bottom - y);
    }
}

} // namespace

void drawTiledMarginBitmap(UDrawDevice* port, const URect& area, UBitmap* bitmap, const URect& margins)
{
    if (!port || !bitmap)
        return;
    Frame f(bitmap, margins);
    drawTopAndBottom(port, area, bitmap, f, true);
    // Cutting each source to rowHeight keeps the last row unscaled. The middle piece is repeated
    // across by drawEdge, just like the edges.
    forEachRow(area, f, [&](int32_t y, int32_t rowHeight) {
        drawPieceAt(port, bitmap, URect(0, f.mt, f.ml, f.mt + rowHeight), area.left, y);
        drawEdge(port, bitmap, URect(f.ml, f.mt, f.ml + f.cw, f.mt + rowHeight), area.left + f.ml,
                 area.right - f.mr, y);
        drawPieceAt(port, bitmap, URect(f.w - f.mr, f.mt, f.w, f.mt + rowHeight), area.right - f.mr, y);
    });
    drawTopAndBottom(port, area, bitmap, f, false);
}

void drawTiledBorderBitmap(UDrawDevice* port, const URect& area, UBitmap* bitmap, const URect& margins)
{
    if (!port || !bitmap)
        return;
    Frame f(bitmap, margins);
    drawTopAndBottom(port, area, bitmap, f, true);
    // The left side is drawn for all rows before the right side, and nothing is drawn between
    // them.
    forEachRow(area, f, [&](int32_t y, int32_t rowHeight) {
        drawPieceAt(port, bitmap, URect(0, f.mt, f.ml, f.mt + rowHeight), area.left, y);
    });
    forEachRow(area, f, [&](int32_t y, int32_t rowHeight) {
        drawPieceAt(port, bitmap, URect(f.w - f.mr, f.mt, f.w, f.mt + rowHeight), area.right - f.mr, y);
    });
    drawTopAndBottom(port, area, bitmap, f, false);
}

// Only the left and right margins are read. The height is the bitmap's own, so the area's bottom
// has no effect.
void drawThreePartBitmap(UDrawDevice* port, const URect& area, UBitmap* bitmap, const URect& margins)
{
    if (!port || !bitmap)
        return;
    int32_t w = bitmap->getWidth(), h = bitmap->getHeight(), ml = margins.left, mr = margins.right;
    drawPieceAt(port, bitmap, URect(0, 0, ml, h), area.left, area.top);
    drawEdge(port, bitmap, URect(ml, 0, w - mr, h), area.left + ml, area.right - mr, area.top);
    drawPieceAt(port, bitmap, URect(w - mr, 0, w, h), area.right - mr, area.top);
}

void drawBitmapPartAt(UPhysicalDrawDevice& device, UBitmap* bitmap, const URect& part, const URect& clip, int32_t x,
                      int32_t y, int16_t mode)
{
    URect source = part;
    // The clip is in the bitmap's coordinates, like the part. What remains is drawn from x, y
    // without a shift: a part from 0 to 20 clipped to start at 5 puts its column 5 at x and is 15
    // wide.
    if (!bitmap || !source.intersect(clip))
        return;
    bitmap->draw(device, source, URect(x, y, x + source.getWidth(), y + source.getHeight()), mode);
}
