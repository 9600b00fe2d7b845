/*
 * Draws the edited program's zones as rectangles, keys across and velocities upwards, and finds
 * the zone at a key and velocity. setViewArea turns position and zoom into the scale, first key,
 * velocity base and row height that the geometry methods and drawing passes read. Geometry is
 * relative to the view; the passes add the view's origin when they draw. draw layers background,
 * grid, fills, overlaps, frames with names, labels and the rubber band, walking child programs
 * recursively. The macro page's copy runs the same code in overview mode and marks itself dirty
 * when the editor reports a change.
 */
#include "sampler/editor/KeyZonesView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/URubberBand.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace keyzonesview {

constexpr CColor kMutedFill{127, 127, 127, 255};
constexpr CColor kUnloadedFill{60, 60, 60, 255};
// Ordered from the highest velocities down, the reverse of the overlap bands, because drawFills
// walks a rectangle from its top and splits it at kBandVelocities.
constexpr CColor kZoneBands[4] = {{41, 113, 209, 230}, {28, 83, 156, 230}, {14, 41, 77, 230}, {7, 19, 35, 230}};
constexpr CColor kPlainZoneFill{28, 83, 156, 230};
// Overlap bands from the lowest velocities up.
constexpr CColor kOverlapBands[4] = {{0, 4, 15, 230}, {0, 21, 37, 230}, {8, 63, 86, 230}, {21, 89, 129, 230}};
constexpr CColor kPlainOverlapFill{8, 63, 86, 230};
constexpr CColor kKeyLimitCross{180, 180, 180, 255};
constexpr CColor kVelocityLimitCross{235, 235, 235, 255};
constexpr CColor kFolderEdge{84, 152, 191, 255};
constexpr CColor kProgramPlainEdge{222, 222, 222, 255};
constexpr CColor kProgramBevel{200, 200, 200, 255};
constexpr CColor kEditZoneFrame{9, 255, 187, 255};
constexpr CColor kSelectedFrame{255, 156, 19, 255};
constexpr CColor kGridGrey{110, 110, 110, 255};
constexpr CColor kLabelText{212, 233, 236, 255};
constexpr int32_t kBandVelocities[3] = {96, 64, 32};
// Where the keys of an octave start in the lane bitmaps (piano layout, units).
constexpr int32_t kPedalDownRule = 3;

CColor gridColor(int32_t n)
{
    if (n > 96)
        return {115, 195, 231, 255};
    if (n > 64)
        return {95, 175, 211, 255};
    if (n <= 32)
        return {55, 135, 171, 255};
    return {75, 155, 191, 255};
}

// A muted child program is left out of drawing and hit tests together with its subtree, whereas a
// muted zone is still drawn, in grey.
bool hidden(const VstSamplerPatch* patch) { return patch->isMuted(); }

// Bit 0 alone decides; the other bits of mute don't matter here.
bool muted(const VstSample* zone) { return (zone->mute & 1) != 0; }

CRect offsetBy(CRect r, int32_t dx, int32_t dy)
{
    r.offset(dx, dy);
    return r;
}

bool linesUp(const CRect& a, const CRect& b)
{
    // Same sides with touching or overlapping heights, or the same turned sideways: the bounding
    // box then covers exactly the two. (0,0,10,5) and (0,5,10,9) join to (0,0,10,9).
    if (a.left == b.left && a.right == b.right && a.top <= b.bottom && b.top <= a.bottom)
        return true;
    return a.top == b.top && a.bottom == b.bottom && a.left <= b.right && b.left <= a.right;
}

bool containsRect(const CRect& outer, const CRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

CRect unite(const CRect& a, const CRect& b)
{
    // The bounding box takes in foreign area unless one rectangle contains the other or they line
    // up, so callers test for that first.
    return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

void addFill(std::vector<CRect>& list, const CRect& r)
{
    // Stops at the first match, so a rectangle that has just grown may now line up with a later
    // one; mergeFills picks up such pairs.
    for (CRect& kept : list) {
        if (containsRect(kept, r))
            return;
        if (linesUp(kept, r)) {
            kept = unite(kept, r);
            return;
        }
    }
    list.push_back(r);
}

void mergeFills(std::vector<CRect>& list)
{
    // Starting one above the size forces a first pass. Passes repeat while they shrink the list,
    // because a merged rectangle can line up with one that was passed over earlier.
    for (std::size_t before = list.size() + 1; list.size() < before;) {
        before = list.size();
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = i + 1; j < list.size();) {
                if (containsRect(list[i], list[j]) || linesUp(list[i], list[j])) {
                    list[i] = unite(list[i], list[j]);
                    // j stays where it is, since the erase moves the next rectangle into its
                    // place.
                    list.erase(list.begin() + std::ptrdiff_t(j));
                } else {
                    ++j;
                }
            }
    }
}

// Bytes of the UTF-8 character that starts at the text; a stray byte counts alone.
std::size_t characterLength(const std::string& text, std::size_t at)
{
    // The high bits of the lead byte give the length: 0xC3 0xA9 counts 2, but 0xC3 at the end of
    // the text or before a plain letter counts 1.
    const auto lead = uint8_t(text[at]);
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (at + n > text.size())
        n = 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((uint8_t(text[at + i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

} // namespace keyzonesview

using namespace keyzonesview;

// ---- construction and the view area ---------------------------------------------------------

KeyZonesView::KeyZonesView(const CRect& size, CControlListener* l, VstSampler* s, bool overviewMode)
    : CEditor(size, l, s), sampler(s), overview(overviewMode)
{
    // The right button opens the zone's or the program's menu: the view takes it itself.
    setFlag(8, true);
    scale = 1.0;
    position = 0.5;
    zoom = 0.5;
    firstKey = 36;
    scrollRightX = width() + 1;
    scrollBottomY = height() + 1;
    CViewArea area;
    area.x = 0.25;
    area.y = 1.0;
    area.zoomX = 0.5;
    area.zoomY = 1.0;
    // Gives scale 0.5 and firstKey 32 (0.25 * 128), replacing the values set above. The lane
    // bitmaps are loaded later, in attachedTo.
    setViewArea(area);
    lastVisibleKey = std::min(127, keyAtZoneX(width()));
}

KeyZonesView::~KeyZonesView()
{
    // The page's controller forgets the view (and keeps its pattern fill) now, while it can still read it.
    changed(kDestroyed);
    if (band)
        band->release();
    for (CBitmap*& b : lanes)
        if (b) {
            b->release();
            b = nullptr;
        }
}

VstSamplerPatch* KeyZonesView::currentProgram() const
{
    // Null without a sampler or an edited patch; draw then leaves out the zone passes.
    VstSamplerPatch* edited = sampler ? sampler->getEditPatch() : nullptr;
    return edited ? edited->getProgramPatch() : nullptr;
}

void KeyZonesView::setViewArea(const CViewArea& area)
{
    // Kept to tell at the end whether the visible geometry has changed.
    const int32_t oldLast = lastVisibleKey, oldFirst = firstKey, oldBase = velocityBase;
    const double oldScale = scale, oldRows = pixelsPerVelocity;
    // Overview mode takes the zoom itself as the scale; otherwise it snaps to 0.25, 0.5 or 1, the
    // steps by which a lane bitmap is picked.
    KeyPitch::setArea(area, !overview);
    velocityOffset = area.y;
    velocityZoom = area.zoomY;
    lastVisibleKey = std::min(127, keyAtZoneX(width()));
    background = lanes[scale <= 0.25 ? 0 : scale <= 0.5 ? 1 : 2];
    // In overview mode zoom 1 fits 128 velocities into the height (0.0078125 is 1/128) and a
    // smaller zoom flattens the rows. The normal view runs the other way: zoom 0 gives 25 pixels a
    // velocity, zoom 1 gives 2.95.
    pixelsPerVelocity = overview ? height() * 0.0078125 * velocityZoom : (1.0 - velocityZoom * 0.882) * 25.0;
    // An empty overview or a zoom of 0 still has rows: at most every velocity in one pixel.
    if (!(pixelsPerVelocity >= 1.0 / 128))
        pixelsPerVelocity = 1.0 / 128;
    // The negated test above replaces a NaN as well, so this can't divide by zero.
    velocitiesPerPixel = 1.0 / pixelsPerVelocity;
    const double offset = std::isfinite(velocityOffset) ? std::clamp(velocityOffset, -1.0, 2.0) : 1.0;
    // An offset of 1.0 puts velocity 0 at the bottom edge and 0.1 gives 127, before the limit
    // below applies.
    velocityBase = 127 - int32_t((offset - 0.1) / 0.9 * 127 + 0.5);
    // Keeps the rows filling the view: 100 pixels at 2.95 each hold 33 whole velocities, so the
    // base stops at 95. A view with room for 128 pins it to 0.
    const int32_t limit = std::max(0, 128 - int32_t(height() * velocitiesPerPixel));
    velocityBase = std::max(0, std::min(velocityBase, limit));
    // A new scale is drawn at once (and so hit-tested as it shows): the
    // area is painted now, not left to a later scroll or click.
    const bool moved = lastVisibleKey != oldLast || firstKey != oldFirst || velocityBase != oldBase ||
                       scale != oldScale || pixelsPerVelocity != oldRows;
    // No repaint is requested while scrolling is set, or when the new area maps to the same keys,
    // rows and scale.
    if (!scrolling && moved) {
        invalidate();
        setDirty(true);
    }
}

void KeyZonesView::getViewArea(CViewArea& area)
{
    // Hands back the values as they were set, before snapping and clamping, so passing them to
    // setViewArea again restores the same area.
    area.x = position;
    area.y = velocityOffset;
    area.zoomX = zoom;
    area.zoomY = velocityZoom;
}

void KeyZonesView::setPatternFill(bool on)
{
    patternFill = on;
    setDirty(true);
}

void KeyZonesView::setViewSize(const CRect& rect)
{
    CEditor::setViewSize(rect);
    KeyPitch::refresh();
}

bool KeyZonesView::attachedTo(CView*)
{
    for (int32_t i = 0; i < 3; ++i)
        if (!lanes[i])
            lanes[i] = CBitmap::createFromNumber(kLaneBitmaps[i]);
    // setViewArea may have run before the lanes were loaded, as it does in the constructor, so the
    // choice is repeated here.
    background = lanes[scale <= 0.25 ? 0 : scale <= 0.5 ? 1 : 2];
    return true;
}

bool KeyZonesView::removedFrom(CView*)
{
    for (CBitmap*& b : lanes)
        if (b) {
            b->release();
            b = nullptr;
        }
    // This pointed at one of the bitmaps just released; null also makes draw return at once until
    // the view is attached again.
    background = nullptr;
    if (undoTaken) {
        // Only the copy this view took: a newer one belongs to a later command's Undo.
        VstSamplerClipboard* clipboard = sampler ? sampler->getClipboard() : nullptr;
        if (clipboard && clipboard->getUndoGeneration() == undoGeneration)
            clipboard->takeUndoSnapshot(nullptr);
        undoTaken = false;
        undoGeneration = 0;
    }
    return true;
}

// ---- geometry ---------------------------------------------------------------------------------

int32_t KeyZonesView::yOfVelocity(int32_t velocity) const
{
    // Relative to the view's top, with the lower edge of velocityBase at height(). With height
    // 200, base 0 and 2.95 pixels a velocity, velocity 10 lies at 170.
    return int32_t(height() - (velocity - velocityBase) * pixelsPerVelocity);
}

int32_t KeyZonesView::velocityAtY(int32_t y) const
{
    // The inverse of yOfVelocity, not clamped: with the same numbers y 170 gives 10, while a point
    // outside the rows can fall outside 0..127.
    return int32_t((height() - y) * velocitiesPerPixel + velocityBase);
}

CRect KeyZonesView::zoneRect(const VstSample* zone)
{
    // High ends are inclusive, so the right and top edges come from the next key and velocity, and
    // neighbouring zones share an edge. With scale 0.5 and firstKey 36, keys 36 to 37 span x 0 to
    // 24. The result is neither clipped nor moved to the view's origin.
    return CRect(int32_t(getZoneX(zone->keyLow)), yOfVelocity(zone->velocityHigh + 1), int32_t(getZoneX(zone->keyHigh + 1)),
                 yOfVelocity(zone->velocityLow));
}

bool KeyZonesView::zoneVisible(const VstSample* zone) const
{
    // The key before firstKey counts too, because its strip can reach into the view: with firstKey
    // 38 the left edge is at unit 40 of the octave, but key 37 extends to 48. Zones above the
    // view's top are not sorted out here.
    return zone->keyHigh >= firstKey - 1 && lastVisibleKey >= zone->keyLow && zone->velocityHigh >= velocityBase;
}

VstSample* KeyZonesView::findSampleAt(VstSamplerPatch* patch, int32_t key, int32_t velocity, VstSamplerPatch*& holder)
{
    if (!patch)
        return nullptr;
    // The patch's own zones win over its children, and lower indexes over higher ones;
    // drawDecorations visits them in the opposite order, so the zone found is framed later. holder
    // is written on a hit and otherwise left as it was.
    for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
        VstSample* zone = patch->getSample(i);
        if (zone && key >= zone->keyLow && key <= zone->keyHigh && velocity >= zone->velocityLow &&
            velocity <= zone->velocityHigh) {
            holder = patch;
            return zone;
        }
    }
    for (int32_t i = 0; i < patch->getChildCount(); ++i) {
        VstSamplerPatch* child = patch->getChild(i);
        if (child && !hidden(child))
            if (VstSample* found = findSampleAt(child, key, velocity, holder))
                return found;
    }
    return nullptr;
}

// ---- drawing ----------------------------------------------------------------------------------

void KeyZonesView::draw(CDrawContext* context)
{
    // Without a lane bitmap the view keeps its dirty mark, which is cleared at the end. Overview
    // mode needs the bitmap too, although it fills its background plainly.
    if (!background || !context)
        return;
    drawBackground(context);
    // This style is for the grid; it has to go back to 0 before zones are framed.
    context->setLineStyle(overview ? 1 : 0);
    drawGrid(context);
    context->setLineStyle(0);
    context->setFont(11);
    if (VstSamplerPatch* program = currentProgram()) {
        drawFills(context, program);
        folderDepth = 0;
        drawOverlaps(context, program);
        // Overlap ranges and zone ranges go into the same set, so it is emptied between the
        // passes; otherwise a leftover overlap could suppress the frame of a zone with an equal
        // range.
        facets.clear();
        folderDepth = 0;
        drawDecorations(context, program);
        facets.clear();
    }
    if (!overview)
        drawLabels(context);
    if (band) {
        UDrawPort port(this);
        URect shown;
        band->getRect(shown);
        band->drawOn(&port, shown);
    }
    setDirty(false);
}

void KeyZonesView::drawBackground(CDrawContext* context)
{
    const URect& r = getSize();
    if (overview) {
        context->setFillColor(kBlackCColor);
        context->fillRect(CRect(r));
        return;
    }
    const int32_t tile = background->getWidth();
    // A width of 0 would keep the tiling loop below from advancing.
    if (tile <= 0)
        return;
    int32_t x = 0;
    if (noteOf(firstKey) != 0) {
        // A first key inside an octave starts partway into a tile. With firstKey 38, scale 0.5 and
        // a 140-pixel tile, 20 pixels are cut off and the next tile starts at 120.
        const auto cut = std::min(tile, int32_t(kPianoLeft[noteOf(firstKey)] * scale));
        const UPoint from(cut, 0);
        background->draw(context, CRect(r.left, r.top, r.left + std::min(tile - cut, width()), r.bottom), &from);
        x = tile - cut;
    }
    for (; x < width(); x += tile)
        background->draw(context, CRect(r.left + x, r.top, r.left + std::min(x + tile, width()), r.bottom));
}

void KeyZonesView::walkVelocityRows(const std::function<void(int32_t, int32_t)>& row, int32_t lastFine) const
{
    // Below 6 pixels a row every 8 velocities from the bottom line, else every velocity's upper edge.
    if (pixelsPerVelocity < 6) {
        // This branch ignores lastFine. It ends after the first row above 120, which can be 128,
        // so callers have to cope with that value.
        int32_t v = velocityBase;
        for (double y = height() - 1; y >= 0; y -= 8 * pixelsPerVelocity, v += 8) {
            row(int32_t(y), v);
            if (v > 120)
                break;
        }
        return;
    }
    // k starts at 1 because a row's line is the upper edge of the velocity below it; the walk ends
    // at the view's top or after lastFine.
    for (int32_t k = 1;; ++k) {
        const double y = height() - 1 - k * pixelsPerVelocity;
        if (!(y > 0))
            break;
        const int32_t v = velocityBase + k;
        row(int32_t(y), v);
        if (v >= lastFine)
            break;
    }
}

void KeyZonesView::drawGrid(CDrawContext* context)
{
    const URect& r = getSize();
    const bool coarse = pixelsPerVelocity < 6;
    // A line's colour is that of the velocity below it.
    walkVelocityRows(
        [&](int32_t y, int32_t v) {
            const int32_t n = v - 1;
            context->setFrameColor(coarse || v % 8 == 0 ? gridColor(n) : kGridGrey);
            context->moveTo(UPoint(r.left, r.top + y));
            context->lineTo(UPoint(r.left + width(), r.top + y));
        },
        128);
}

void KeyZonesView::drawLabels(CDrawContext* context)
{
    const URect& r = getSize();
    const bool coarse = pixelsPerVelocity < 6;
    context->setFontColor(kLabelText);
    walkVelocityRows(
        [&](int32_t y, int32_t v) {
            context->setFrameColor(!coarse && v % 8 == 0 ? kRedCColor : kBlackCColor);
            context->moveTo(UPoint(r.left + width() - 20, r.top + y));
            context->lineTo(UPoint(r.left + width(), r.top + y));
            if (v < 128 && (coarse || pixelsPerVelocity >= 25 || v % 8 == 0)) {
                char text[16];
                std::snprintf(text, sizeof text, "%3d", v);
                context->drawString(text, CRect(r.left + width() - 20, r.top + y - 13, r.left + width(), r.top + y + 7),
                                    false, 0);
            }
        },
        127);
}

void KeyZonesView::collectFills(VstSamplerPatch* patch, std::vector<CRect> lists[3])
{
    for (int32_t i = patch->getChildCount() - 1; i >= 0; --i)
        if (VstSamplerPatch* child = patch->getChild(i); child && !hidden(child))
            collectFills(child, lists);
    const CRect view(0, 0, width(), height());
    for (int32_t i = patch->getSampleCount() - 1; i >= 0; --i) {
        VstSample* zone = patch->getSample(i);
        if (!zone)
            continue;
        CRect r = zoneRect(zone);
        // The extra pixel makes neighbouring fills overlap at their shared edge. Clipping comes
        // after it and helps the merging: zones that leave the view at different heights end on
        // the same edge.
        r.right += 1;
        r.bottom += 1;
        r = CRect(std::max(r.left, view.left), std::max(r.top, view.top), std::min(r.right, view.right),
                  std::min(r.bottom, view.bottom));
        if (r.left >= r.right || r.top >= r.bottom)
            continue;
        // List 0 takes muted zones whether loaded or not, list 1 loaded ones and list 2 those not
        // loaded.
        addFill(lists[muted(zone) ? 0 : zone->loaded ? 1 : 2], r);
    }
}

void KeyZonesView::drawFills(CDrawContext* context, VstSamplerPatch* program)
{
    std::vector<CRect> lists[3];
    collectFills(program, lists);
    const URect& v = getSize();
    for (auto& list : lists)
        mergeFills(list);
    // Muted and unloaded fills come first, so loaded zones cover them where they overlap.
    context->setFillColor(kMutedFill);
    for (const CRect& r : lists[0])
        context->fillRect(offsetBy(r, v.left, v.top));
    context->setFillColor(kUnloadedFill);
    for (const CRect& r : lists[2])
        context->fillRect(offsetBy(r, v.left, v.top));
    for (const CRect& r : lists[1]) {
        if (!patternFill) {
            context->setFillColor(kPlainZoneFill);
            context->fillRect(offsetBy(r, v.left, v.top));
            continue;
        }
        // With height 400, base 0 and 2.95 pixels a velocity the splits lie at y 116, 211 and 305.
        // A fill from 150 to 300 skips the first band, takes the second down to 211 and the third
        // down to 300.
        int32_t top = r.top;
        for (int32_t band = 0; band < 4 && top < r.bottom; ++band) {
            const int32_t bottom = band < 3 ? std::min(r.bottom, yOfVelocity(kBandVelocities[band])) : r.bottom;
            if (bottom > top) {
                context->setFillColor(kZoneBands[band]);
                context->fillRect(offsetBy(CRect(r.left, top, r.right, bottom), v.left, v.top));
                top = bottom;
            }
        }
    }
}

void KeyZonesView::drawOverlaps(CDrawContext* context, VstSamplerPatch* patch)
{
    for (int32_t i = patch->getChildCount() - 1; i >= 0; --i)
        if (VstSamplerPatch* child = patch->getChild(i); child && !hidden(child))
            drawOverlaps(context, child);
    const int32_t count = patch->getSampleCount();
    // The pair test below grows with the square of the count, so crowded patches skip it; their
    // children were handled above, by their own counts.
    if (count > kManyZones)
        return;
    for (int32_t i = count - 1; i >= 0; --i) {
        VstSample* p = patch->getSample(i);
        if (!p || p->keyHigh < firstKey - 1 || lastVisibleKey < p->keyLow)
            continue;
        // Starting below i forms a pair once. Pairs stay within one patch; zones of different
        // patches are not compared.
        for (int32_t j = i - 1; j >= 0; --j)
            if (VstSample* q = patch->getSample(j); q && p->overlaps(q))
                drawOverlap(context, p, q);
    }
}

void KeyZonesView::drawOverlap(CDrawContext* context, VstSample* p, VstSample* q)
{
    const int32_t keyLow = std::max(p->keyLow, q->keyLow), keyHigh = std::min(p->keyHigh, q->keyHigh);
    const int32_t velocityLow = std::max(p->velocityLow, q->velocityLow);
    const int32_t velocityHigh = std::min(p->velocityHigh, q->velocityHigh);
    if (keyHigh < firstKey - 1 || keyLow > lastVisibleKey || velocityHigh < velocityBase)
        return;
    // The set spans the whole tree during this pass, and a range it turns down is not painted.
    if (!facets.add(OverlapSampleFacet(keyLow, keyHigh, velocityLow, velocityHigh, true)))
        return;
    const URect& v = getSize();
    const CRect r(int32_t(getZoneX(keyLow)), yOfVelocity(velocityHigh + 1), int32_t(getZoneX(keyHigh + 1)),
                  yOfVelocity(velocityLow));
    const bool anyMuted = muted(p) || muted(q);
    auto shade = [anyMuted](CColor c) {
        // An overlap with a muted zone gets more red: 8 becomes 14 and 21 becomes 36, while 0
        // stays 0.
        if (anyMuted)
            c.red = uint8_t(int32_t(c.red * 1.75) % 256);
        return c;
    };
    if (patternFill) {
        static constexpr int32_t kBandFloor[4] = {0, 32, 64, 96};
        for (int32_t band = 0; band < 4; ++band) {
            const int32_t top = band < 3 ? std::max(r.top, yOfVelocity(kBandFloor[band + 1])) : r.top;
            // The added pixel lets a band reach into the one beneath it, so rounding leaves no gap
            // between them.
            const int32_t bottom = std::min(r.bottom, yOfVelocity(kBandFloor[band]) + 1);
            if (bottom <= top)
                continue;
            context->setFillColor(shade(kOverlapBands[band]));
            context->fillRect(offsetBy(CRect(r.left, top, r.right, bottom), v.left, v.top));
        }
    } else {
        context->setFillColor(shade(kPlainOverlapFill));
        context->fillRect(offsetBy(r, v.left, v.top));
    }
    const CRect inner = offsetBy(CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), v.left, v.top);
    auto keyLimit = [](const VstSample* z) {
        return z->keyFadeLow < z->keyFadeHigh && z->triggerCondition[0] != kPedalDownRule;
    };
    auto velocityLimit = [](const VstSample* z) { return z->velocityFadeLow < z->velocityFadeHigh; };
    const bool keys = keyLimit(p) || keyLimit(q);
    if (!keys && !velocityLimit(p) && !velocityLimit(q))
        return;
    // A cross marks an overlap where either zone has a fade range with its low end below its high
    // end; a key range counts if the first trigger condition isn't 3. When both kinds are present,
    // the key colour is used.
    context->setFrameColor(keys ? kKeyLimitCross : kVelocityLimitCross);
    if (UDrawDevice* port = context->getPort())
        port->getPen().antialias = true;
    context->moveTo(UPoint(inner.left, inner.top));
    context->lineTo(UPoint(inner.right, inner.bottom));
    context->moveTo(UPoint(inner.left, inner.bottom));
    context->lineTo(UPoint(inner.right, inner.top));
    // The pen belongs to the port and outlives this call, so antialiasing is switched off again
    // for the straight lines that follow.
    if (UDrawDevice* port = context->getPort())
        port->getPen().antialias = false;
}

void KeyZonesView::drawDecorations(CDrawContext* context, VstSamplerPatch* patch)
{
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        if (VstSamplerPatch* child = patch->getChild(i); child && !hidden(child)) {
            // A depth above 0 gives zones of child programs their own frame colours in decorate.
            // This patch's zones follow after the loop, so their frames lie on top.
            ++folderDepth;
            drawDecorations(context, child);
            --folderDepth;
        }
    const bool many = patch->getSampleCount() > kManyZones;
    for (int32_t i = patch->getSampleCount() - 1; i >= 0; --i) {
        VstSample* zone = patch->getSample(i);
        if (!zone || !zoneVisible(zone))
            continue;
        // Selection goes into the facet along with the range, so that a selected and an unselected
        // zone over the same keys and velocities can be told apart.
        if (!facets.add(OverlapSampleFacet(zone->keyLow, zone->keyHigh, zone->velocityLow, zone->velocityHigh,
                                           zone->isSelected())))
            continue;
        decorate(context, patch, zone, many);
    }
}

void KeyZonesView::decorate(CDrawContext* context, VstSamplerPatch*, VstSample* zone, bool many)
{
    const URect& v = getSize();
    const CRect r = zoneRect(zone);
    // The name goes first, so that frames and handles are painted over it; smaller zones go
    // without one.
    if (r.getWidth() > 15 && r.getHeight() > 10)
        drawName(context, zone, r);
    const CRect f = offsetBy(CRect(r.left + 1, r.top + 1, r.right, r.bottom), v.left, v.top);
    const bool inFolder = folderDepth > 0;
    // Tiny zones and crowded patches get one plain rectangle in place of the light and dark
    // strokes.
    if (f.getWidth() < 6 || f.getHeight() < 6 || many) {
        context->setFrameColor(inFolder ? kFolderEdge : kProgramPlainEdge);
        context->drawRect(f);
    } else {
        context->setFrameColor(inFolder ? kFolderEdge : kProgramBevel);
        context->moveTo(UPoint(f.left, f.bottom - 1));
        context->lineTo(UPoint(f.left, f.top));
        context->lineTo(UPoint(f.right - 1, f.top));
        context->setFrameColor(kBlackCColor);
        context->lineTo(UPoint(f.right - 1, f.bottom - 1));
        context->lineTo(UPoint(f.left - 2, f.bottom - 1));
    }
    // This frame sits one pixel inside the edge, so the selection frame, drawn on the edge itself,
    // doesn't cover it.
    if (sampler && sampler->getEditSample() == zone) {
        context->setFrameColor(kEditZoneFrame);
        context->drawRect(CRect(f.left + 1, f.top + 1, f.right - 1, f.bottom - 1));
    }
    if (!zone->isSelected() || overview)
        return;
    context->setFrameColor(inFolder ? kMagentaCColor : kSelectedFrame);
    context->drawRect(f);
    const CRect g(f.left - 1, f.top - 1, f.right + 1, f.bottom + 1);
    const int32_t d = scale <= 0.25 ? 3 : scale <= 0.5 ? 6 : 7;
    context->setFillColor(kSelectedFrame);
    // A zone narrower than the handle gets strips across its own width, since square handles would
    // stick out at the side.
    if (g.getWidth() < d) {
        context->fillRect(CRect(g.left, g.bottom - d, g.right, g.bottom));
        context->fillRect(CRect(g.left, g.top, g.right, g.top + d));
        return;
    }
    context->fillRect(CRect(g.right - d, g.bottom - d, g.right, g.bottom));
    // In a crowded patch the lower right handle has to do.
    if (!many)
        context->fillRect(CRect(g.left, g.top, g.left + d, g.top + d));
}

void KeyZonesView::drawName(CDrawContext* context, VstSample* zone, const CRect& r)
{
    char buffer[128] = {};
    zone->getName(buffer);
    const std::string name(buffer);
    if (name.empty())
        return;
    const URect& v = getSize();
    const CColor back = patternFill ? CColor{115, 195, 236, 220} : CColor{28, 83, 156, 230};
    context->setFontColor(patternFill ? kBlackCColor : CColor{180, 180, 180, 255});
    // The font has to be set before the name is measured, since the width depends on it. Both ways
    // out below go back to font 11, which draw selected for the pass.
    if (overview)
        context->setFont(12);
    // Up to 3 pixels of overhang are accepted: a name 33 pixels wide still goes across a zone of
    // 30.
    if (context->getStringWidth(name.c_str()) - 4 < r.getWidth()) {
        context->setFillColor(back);
        context->drawString(name.c_str(), offsetBy(r, v.left + 1, v.top), true, 0);
        context->setFont(11);
        return;
    }
    // Written down the zone, one whole character per cell.
    std::vector<std::string> cells;
    // A cell is 9 pixels high, so a zone 50 high takes 5 characters and the rest of the name is
    // dropped.
    const int32_t fit = r.getHeight() / 9;
    for (std::size_t at = 0; at < name.size() && int32_t(cells.size()) < fit;) {
        const std::size_t n = characterLength(name, at);
        std::string cell = name.substr(at, n);
        if (cell == "(" || cell == ")" || cell == "-" || cell == "_")
            cell = " ";
        cells.push_back(cell);
        at += n;
    }
    if (!cells.empty()) {
        const int32_t columnHeight = int32_t(cells.size()) * 9;
        // Centres the 10-pixel column: in a zone 24 wide and 50 high, 5 cells start 7 pixels in
        // and 2 down.
        const int32_t left = v.left + r.left + (r.getWidth() - 10) / 2;
        const int32_t top = v.top + r.top + (r.getHeight() - columnHeight) / 2;
        if (patternFill) {
            context->setFillColor(back);
            context->fillRect(CRect(left, top, left + 10, top + columnHeight));
        }
        for (std::size_t i = 0; i < cells.size(); ++i)
            context->drawString(cells[i].c_str(), CRect(left, top + int32_t(i) * 9, left + 10, top + int32_t(i + 1) * 9),
                                false, 0);
    }
    context->setFont(11);
}

// ---- the macro page's copy ----------------------------------------------------------------------

KeyZonesMacroView::KeyZonesMacroView(const CRect& size, TesselEditor* e)
    : KeyZonesView(size, nullptr, e ? e->getSampler() : nullptr, true), macroEditor(e)
{
    setEditor(e);
    // From here on the editor can call update on this view, so the destructor has to take it out
    // again, and the editor has to outlive the view. A null editor leaves the view without a
    // sampler and so without zones.
    if (macroEditor)
        macroEditor->addDependent(this);
}

KeyZonesMacroView::~KeyZonesMacroView()
{
    if (macroEditor)
        macroEditor->removeDependent(this);
}

void KeyZonesMacroView::update(CmObject* sender, int32_t code)
{
    // Marking the view dirty leaves the repaint to the next idle step, so several changes in a row
    // cost one paint. The base class gets the message whatever its code.
    if (code == kVsEditZoneChanged || code == kVsProgramChanged)
        setDirty(true);
    KeyZonesView::update(sender, code);
}
