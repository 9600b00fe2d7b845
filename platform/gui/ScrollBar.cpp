/*
 * Runs a scroll bar window from one message procedure and keeps the state of each bar in a map
 * keyed by window handle, from WM_NCCREATE until WM_NCDESTROY. Layout is not stored: painting, hit
 * testing and dragging compute it anew from the client rectangle and the scroll range, so they
 * agree on where the parts lie. Mouse, timer and key input become requests sent to the parent,
 * which moves the thumb by setting the position. The parent may call back into the procedure or
 * destroy the bar during such a request, so state is updated before the request goes out.
 */
#include "platform/gui/ScrollBar.h"

#include <algorithm>
#include <unordered_map>

#include "platform/gui/Keys.h"
#include "platform/gui/SystemMetrics.h"

namespace platform {
// Named, not anonymous: the folder's files are compiled in batches.
namespace scrollbar_detail {

// None stands both for "nothing held" and for a point that hits no part, such as a track without a
// thumb.
enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// A reference to a BarState survives other bars coming and going, since unordered_map does not
// move its elements; only erasing this bar's own entry ends it.
struct BarState
{
    // The setters keep pos between min and lastPos; trackPos counts only while dragging is true.
    ScrollInfo info;
    Part held = Part::None;   // what the left button went down on
    bool over = false;        // the mouse is still over the held part
    // With the thumb starting at 40 and the press at 46 this is 6, so the thumb does not jump to
    // the mouse on the first move.
    int32_t grabOffset = 0;   // mouse to thumb start while dragging
    bool dragging = false;
    bool arrowsDisabled = false; // SBM_ENABLE_ARROWS or nothing to scroll with SIF_DISABLENOSCROLL
    int32_t keyHeld = 0;         // the virtual key whose requests run
};

// Indexing the map with an unknown handle would add an entry, so the procedure tests count()
// before any case runs.
std::unordered_map<WindowHandle, BarState>& bars()
{
    static std::unordered_map<WindowHandle, BarState> map;
    return map;
}

constexpr uintptr_t kRepeatTimer = 0x5B01;
// Pixels along the bar; also the fixed thumb length of a bar with no page.
constexpr int32_t kMinThumb = 8;

bool vertical(WindowHandle w) { return (getStyle(w) & SBS_VERT) != 0; }

// Distances run along the bar's axis in client pixels, except thickness, which lies across it. End
// values are exclusive.
struct Geometry
{
    int32_t length = 0, thickness = 0, arrow = 0, trackStart = 0, trackEnd = 0;
    int32_t thumbStart = 0, thumbLength = 0; // thumbLength 0: no thumb
};

// Positions the thumb can take: min to max - page + 1.
int32_t lastPos(const ScrollInfo& i) { return std::max(i.min, i.max - std::max<int32_t>(int32_t(i.page), 1) + 1); }

Geometry geometryOf(WindowHandle w, int32_t pos)
{
    const IRect r = getClientRect(w);
    const ScrollInfo& i = bars()[w].info;
    Geometry g;
    g.length = vertical(w) ? r.bottom : r.right;
    g.thickness = vertical(w) ? r.right : r.bottom;
    // Arrow buttons are square until the bar gets too short, then share its length: length 20 and
    // thickness 16 give two buttons of 10 and no track.
    g.arrow = std::min(g.thickness, g.length / 2);
    g.trackStart = g.arrow;
    g.trackEnd = g.length - g.arrow;
    const int32_t track = g.trackEnd - g.trackStart;
    // Both ends count, so 0 to 100 spans 101 positions. The sum is done in 64 bits because a wide
    // int32_t range would overflow.
    const int64_t span = int64_t(i.max) - i.min + 1;
    if (span <= 0 || int64_t(i.page) >= span || track <= 0)
        return g; // nothing to scroll: no thumb
    // The thumb takes the page's share of the track: a track of 168 with page 10 in 0 to 100 gives
    // 168 * 10 / 101 = 16.
    int32_t len = i.page ? int32_t(int64_t(track) * i.page / span) : kMinThumb;
    len = std::max(len, std::min(kMinThumb, track));
    // Only a bar with no page can get here, when its track is shorter than kMinThumb.
    if (len > track)
        return g;
    const int32_t range = lastPos(i) - i.min;
    // lastPos never falls below min, which std::clamp needs of its bounds.
    const int32_t clamped = std::clamp(pos, i.min, lastPos(i));
    g.thumbLength = len;
    // Spreads min to lastPos over the room the thumb leaves. With the track at 16 to 184, a thumb
    // of 16 and page 10 in 0 to 100, lastPos is 91: position 45 starts at 16 + 152 * 45 / 91 = 91,
    // and position 91 at 168, flush with the track's end.
    g.thumbStart = g.trackStart + (range > 0 ? int32_t(int64_t(track - len) * (clamped - i.min) / range) : 0);
    return g;
}

// Tests the arrow buttons before the thumb, so the later comparisons can take the point to be on
// the track.
Part partAt(WindowHandle w, IPoint p)
{
    const Geometry g = geometryOf(w, bars()[w].info.pos);
    const int32_t at = vertical(w) ? p.y : p.x;
    if (!inside(getClientRect(w), p))
        return Part::None;
    if (at < g.trackStart)
        return Part::LineUp;
    if (at >= g.trackEnd)
        return Part::LineDown;
    if (!g.thumbLength)
        return Part::None;
    if (at < g.thumbStart)
        return Part::PageUp;
    if (at >= g.thumbStart + g.thumbLength)
        return Part::PageDown;
    return Part::Thumb;
}

// Sent, not posted: the owner has handled the request by the time this returns. The high word
// holds only the low 16 bits of pos, so 70000 arrives as 4464; during a drag the owner can read
// the full value with SBM_GETSCROLLINFO and SIF_TRACKPOS.
void notify(WindowHandle w, int32_t request, int32_t pos = 0)
{
    if (WindowHandle parent = getParent(w))
        sendMessage(parent, vertical(w) ? WM_VSCROLL : WM_HSCROLL, WParam(uint32_t(request & 0xFFFF) | uint32_t(pos) << 16),
                    LParam(w));
}

void requestFor(WindowHandle w, Part part)
{
    switch (part) {
    case Part::LineUp: notify(w, SB_LINEUP); break;
    case Part::LineDown: notify(w, SB_LINEDOWN); break;
    case Part::PageUp: notify(w, SB_PAGEUP); break;
    case Part::PageDown: notify(w, SB_PAGEDOWN); break;
    default: break;
    }
}

// Turns a span along the axis into a rectangle across the full thickness, so painting code need
// not care about the direction.
IRect partRect(WindowHandle w, int32_t from, int32_t to)
{
    const IRect r = getClientRect(w);
    return vertical(w) ? IRect{0, from, r.right, to} : IRect{from, 0, to, r.bottom};
}

void fill(DeviceContext& dc, const IRect& r, int32_t colour) { dc.fillRect(r, Brush{BrushStyle::Solid, getSysColor(colour)}); }

// Fills the face, then lays one-pixel edges over it: a single flat shadow line when pressed, two
// nested light and dark lines otherwise.
void raised(DeviceContext& dc, const IRect& r, bool pressed)
{
    fill(dc, r, COLOR_BTNFACE);
    if (r.right - r.left < 2 || r.bottom - r.top < 2)
        return;
    if (pressed) {
        fill(dc, {r.left, r.top, r.right, r.top + 1}, COLOR_BTNSHADOW);
        fill(dc, {r.left, r.top, r.left + 1, r.bottom}, COLOR_BTNSHADOW);
        fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, COLOR_BTNSHADOW);
        fill(dc, {r.right - 1, r.top, r.right, r.bottom}, COLOR_BTNSHADOW);
        return;
    }
    // The light lines stop short of the far corners, which belong to the dark lines drawn below.
    fill(dc, {r.left, r.top, r.right - 1, r.top + 1}, COLOR_3DLIGHT);
    fill(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, COLOR_3DLIGHT);
    fill(dc, {r.left + 1, r.top + 1, r.right - 2, r.top + 2}, COLOR_BTNHIGHLIGHT);
    fill(dc, {r.left + 1, r.top + 1, r.left + 2, r.bottom - 2}, COLOR_BTNHIGHLIGHT);
    fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, COLOR_3DDKSHADOW);
    fill(dc, {r.right - 1, r.top, r.right, r.bottom}, COLOR_3DDKSHADOW);
    fill(dc, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, COLOR_BTNSHADOW);
    fill(dc, {r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNSHADOW);
}

// A solid arrow triangle centred in the button, pointing away from the track.
void arrow(DeviceContext& dc, const IRect& r, bool isVertical, bool towardsStart, bool pressed, bool enabled)
{
    const int32_t size = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
    int32_t cx = (r.left + r.right) / 2 + (pressed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    const ColorRef c = getSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // A 16-pixel button gives size 4: rows 1, 3, 5 and 7 pixels wide, at offsets -2 to 1 from the
    // centre when pointing to the start, and 2 down to -1 when pointing to the end.
    for (int32_t k = 0; k < size; ++k) {
        // Row k of the triangle, from its tip.
        const int32_t tip = towardsStart ? -size / 2 : size / 2;
        const int32_t along = towardsStart ? tip + k : tip - k;
        if (isVertical)
            dc.fillRect({cx - k, cy + along, cx + k + 1, cy + along + 1}, Brush{BrushStyle::Solid, c});
        else
            dc.fillRect({cx + along, cy - k, cx + along + 1, cy + k + 1}, Brush{BrushStyle::Solid, c});
    }
}

void paint(WindowHandle w)
{
    PaintStruct ps;
    DeviceContext* dc = beginPaint(w, ps);
    if (!dc)
        return;
    BarState& s = bars()[w];
    const bool isVertical = vertical(w);
    // A drag shows trackPos, so the thumb follows the mouse even if the owner has not set the
    // position. Once the drag ends pos counts again, and the thumb goes back unless the owner took
    // the new place.
    const Geometry g = geometryOf(w, s.dragging ? s.info.trackPos : s.info.pos);
    const bool enabled = isEnabled(w) && g.thumbLength > 0 && !s.arrowsDisabled;
    raised(*dc, partRect(w, 0, g.arrow), s.held == Part::LineUp && s.over);
    arrow(*dc, partRect(w, 0, g.arrow), isVertical, true, s.held == Part::LineUp && s.over, enabled);
    raised(*dc, partRect(w, g.trackEnd, g.length), s.held == Part::LineDown && s.over);
    arrow(*dc, partRect(w, g.trackEnd, g.length), isVertical, false, s.held == Part::LineDown && s.over, enabled);
    if (g.trackEnd > g.trackStart) {
        // The track in the classic half-tone of face and highlight.
        const IRect track = partRect(w, g.trackStart, g.trackEnd);
        const ColorRef a = getSysColor(COLOR_BTNHIGHLIGHT), b = getSysColor(COLOR_BTNFACE);
        for (int32_t y = track.top; y < track.bottom; ++y)
            for (int32_t x = track.left; x < track.right; ++x)
                dc->setPixel(x, y, ((x + y) & 1) ? a : b);
        // These two values mean something only for a held page part, which the condition below
        // checks.
        const int32_t pressedFrom = s.held == Part::PageUp ? g.trackStart : g.thumbStart + g.thumbLength;
        const int32_t pressedTo = s.held == Part::PageUp ? g.thumbStart : g.trackEnd;
        if ((s.held == Part::PageUp || s.held == Part::PageDown) && s.over && g.thumbLength)
            fill(*dc, partRect(w, pressedFrom, pressedTo), COLOR_3DDKSHADOW);
        // Drawn after the track because it lies on top of it; a disabled bar shows the bare track.
        if (g.thumbLength && enabled)
            raised(*dc, partRect(w, g.thumbStart, g.thumbStart + g.thumbLength), false);
    }
    endPaint(w, ps);
}

// Paints at once instead of waiting for a later WM_PAINT, so the pressed look is visible before
// the owner's handler runs.
void redraw(WindowHandle w)
{
    invalidateRect(w, nullptr, false);
    updateWindow(w);
}

int32_t mouseAlong(WindowHandle w, LParam lParam) { return vertical(w) ? hiWord(lParam) : loWord(lParam); }

// The position of a thumb whose start is dragged to `start`.
int32_t posForThumbStart(WindowHandle w, int32_t start)
{
    const ScrollInfo& i = bars()[w].info;
    // Only the track and the thumb length are used from this, and neither depends on the position.
    const Geometry g = geometryOf(w, i.pos);
    const int32_t room = g.trackEnd - g.trackStart - g.thumbLength;
    // A thumb as long as the track has nowhere to go, and the division below would be by zero.
    if (room <= 0)
        return i.min;
    const int32_t range = lastPos(i) - i.min;
    const int32_t offset = std::clamp(start - g.trackStart, 0, room);
    // Adding half the room rounds to the nearest position, undoing the rounding down in
    // geometryOf: with range 91 and room 152, offset 75 gives (6825 + 76) / 152 = 45.
    return i.min + int32_t((int64_t(offset) * range + room / 2) / room);
}

// Ends a press or drag once, however many paths lead here: the first call clears held, and a
// nested or later one returns early. The timer is stopped before the owner is told, so no repeat
// follows SB_ENDSCROLL.
void endHold(WindowHandle w, bool tell)
{
    // The owner may have destroyed the bar when it heard of the last move.
    auto it = bars().find(w);
    if (it == bars().end())
        return;
    BarState& s = it->second;
    if (s.held == Part::None)
        return;
    const Part held = s.held;
    const bool dragged = s.dragging;
    s.held = Part::None;
    s.dragging = false;
    killTimer(w, kRepeatTimer);
    if (tell) {
        if (dragged)
            notify(w, SB_THUMBPOSITION, s.info.trackPos);
        if (held != Part::None)
            notify(w, SB_ENDSCROLL);
    }
    // The owner may also have destroyed the bar while handling the notifications above.
    if (isWindow(w))
        redraw(w);
}

} // namespace scrollbar_detail

LResult detail::scrollBarProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    using namespace scrollbar_detail;
    // Keeps bars()[w] in the cases below from creating an entry for a window before its
    // WM_NCCREATE or after its WM_NCDESTROY.
    if (message != WM_NCCREATE && !bars().count(w))
        return defWindowProc(w, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
        bars()[w] = BarState{};
        // A new bar runs from 0 to 100 with no page, so it has a thumb before its owner sets
        // anything.
        bars()[w].info.max = 100;
        break;
    case WM_NCDESTROY:
        bars().erase(w);
        break;
    case WM_PAINT:
        paint(w);
        return 0;
    // Claims the background as erased, since paint covers the whole client area and erasing first
    // would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        invalidateRect(w, nullptr, false);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as a double click; it has to count as a press
    // too.
    case WM_LBUTTONDBLCLK: {
        if (!isEnabled(w) || bars()[w].arrowsDisabled)
            return 0;
        BarState& s = bars()[w];
        const Part part = partAt(w, {loWord(lParam), hiWord(lParam)});
        if (part == Part::None)
            return 0;
        s.held = part;
        s.over = true;
        setCapture(w);
        if (part == Part::Thumb) {
            s.dragging = true;
            // A press released without a move then reports the unchanged position.
            s.info.trackPos = s.info.pos;
            s.grabOffset = mouseAlong(w, lParam) - geometryOf(w, s.info.pos).thumbStart;
            redraw(w);
            return 0;
        }
        redraw(w);
        requestFor(w, part);
        // The owner may have destroyed the bar or ended the hold while handling the first request.
        // isWindow comes first because indexing the map for a dead bar would add an entry.
        if (isWindow(w) && bars()[w].held == part)
            setTimer(w, kRepeatTimer, kScrollRepeatFirstMs);
        return 0;
    }
    case WM_MOUSEMOVE: {
        BarState& s = bars()[w];
        if (s.held == Part::None || getCapture() != w)
            return 0;
        if (s.dragging) {
            const int32_t pos = posForThumbStart(w, mouseAlong(w, lParam) - s.grabOffset);
            // Moves of a few pixels can map to the same position; the owner hears only of changes.
            if (pos != s.info.trackPos) {
                s.info.trackPos = pos;
                redraw(w);
                notify(w, SB_THUMBTRACK, pos);
            }
            return 0;
        }
        const bool over = partAt(w, {loWord(lParam), hiWord(lParam)}) == s.held;
        if (over != s.over) {
            s.over = over;
            redraw(w);
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRepeatTimer) {
            BarState& s = bars()[w];
            // A timer message can still arrive after the hold has ended.
            if (s.held == Part::None || s.dragging) {
                killTimer(w, kRepeatTimer);
                return 0;
            }
            // Setting the same timer again replaces the longer first delay with the short one. It
            // is done before the request, so that a hold ended by the owner's handler also stops
            // this timer.
            setTimer(w, kRepeatTimer, kScrollRepeatMs);
            // A page press stops once the thumb reaches the mouse.
            const IPoint at = screenToClient(w, getCursorPos());
            s.over = partAt(w, at) == s.held;
            if (s.over)
                requestFor(w, s.held);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        // Releasing the capture can bring WM_CAPTURECHANGED, which ends the hold itself; the
        // endHold call here then finds nothing left to do.
        if (bars()[w].held != Part::None) {
            if (getCapture() == w)
                releaseCapture();
            endHold(w, true);
        }
        return 0;
    // Losing the capture to another window ends the scroll just as releasing the button does.
    case WM_CAPTURECHANGED:
        endHold(w, true);
        return 0;
    case WM_ENABLE:
        invalidateRect(w, nullptr, false);
        return 0;
    case WM_KEYDOWN: {
        BarState& s = bars()[w];
        if (!isEnabled(w) || s.arrowsDisabled)
            return 0;
        int32_t request = -1;
        switch (int32_t(wParam)) {
        case VK_UP:
        case VK_LEFT: request = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: request = SB_LINEDOWN; break;
        case VK_PRIOR: request = SB_PAGEUP; break;
        case VK_NEXT: request = SB_PAGEDOWN; break;
        case VK_HOME: request = SB_TOP; break;
        case VK_END: request = SB_BOTTOM; break;
        default: return defWindowProc(w, message, wParam, lParam);
        }
        // Recorded before the owner is told, as the bar may be gone afterwards. A repeating key
        // sends a request for each WM_KEYDOWN, but SB_ENDSCROLL comes only with its release.
        s.keyHeld = int32_t(wParam);
        notify(w, request);
        return 0;
    }
    case WM_KEYUP: {
        BarState& s = bars()[w];
        // A key pressed elsewhere and released here must not produce an SB_ENDSCROLL.
        if (s.keyHeld == 0 || s.keyHeld != int32_t(wParam))
            return defWindowProc(w, message, wParam, lParam);
        s.keyHeld = 0;
        notify(w, SB_ENDSCROLL);
        return 0;
    }
    case SBM_ENABLE_ARROWS: {
        BarState& s = bars()[w];
        // Both bits are needed to disable; a value with just one of them counts as enabling.
        const bool disable = (wParam & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH;
        if (disable == s.arrowsDisabled)
            return 0;
        s.arrowsDisabled = disable;
        // Disabling during a press ends it properly, so the owner still gets its SB_ENDSCROLL.
        if (disable && s.held != Part::None) {
            if (getCapture() == w)
                releaseCapture();
            endHold(w, true);
        }
        if (isWindow(w))
            invalidateRect(w, nullptr, false);
        return 1;
    }
    case SBM_SETPOS: {
        BarState& s = bars()[w];
        const int32_t old = s.info.pos;
        // With 0 to 100 and page 10, asking for 95 gives 91, the last position that still shows a
        // full page.
        s.info.pos = std::clamp(int32_t(wParam), s.info.min, lastPos(s.info));
        if (lParam && old != s.info.pos)
            invalidateRect(w, nullptr, false);
        return old;
    }
    case SBM_GETPOS:
        return bars()[w].info.pos;
    case SBM_SETRANGE: {
        BarState& s = bars()[w];
        s.info.min = int32_t(wParam);
        s.info.max = int32_t(lParam);
        // A narrower range can leave the old position outside it.
        s.info.pos = std::clamp(s.info.pos, s.info.min, lastPos(s.info));
        invalidateRect(w, nullptr, false);
        return s.info.pos;
    }
    case SBM_GETRANGE:
        if (auto* min = reinterpret_cast<int32_t*>(wParam))
            *min = bars()[w].info.min;
        if (auto* max = reinterpret_cast<int32_t*>(lParam))
            *max = bars()[w].info.max;
        return 0;
    case SBM_SETSCROLLINFO: {
        BarState& s = bars()[w];
        const auto* in = reinterpret_cast<const ScrollInfo*>(lParam);
        if (!in)
            return s.info.pos;
        const ScrollInfo before = s.info;
        // Range, page and position are applied in this order because each is limited by the ones
        // before it.
        if (in->mask & SIF_RANGE) {
            s.info.min = in->min;
            s.info.max = std::max(in->min, in->max);
        }
        // At most the whole span: page 500 in 0 to 100 becomes 101, which leaves min as the only
        // position.
        if (in->mask & SIF_PAGE)
            s.info.page = std::min<uint32_t>(in->page, uint32_t(int64_t(s.info.max) - s.info.min + 1));
        if (in->mask & SIF_POS)
            s.info.pos = in->pos;
        s.info.pos = std::clamp(s.info.pos, s.info.min, lastPos(s.info));
        bool disabledChanged = false;
        if (in->mask & SIF_DISABLENOSCROLL) {
            // Nothing to scroll: every position shows the whole range.
            const bool nothing = int64_t(s.info.max) - s.info.min + 1 <= int64_t(std::max<uint32_t>(s.info.page, 1)) ||
                                 s.info.max <= s.info.min;
            disabledChanged = nothing != s.arrowsDisabled;
            s.arrowsDisabled = nothing;
        }
        // Owners may send the same values often; only a real change costs a repaint.
        if (wParam && (disabledChanged || before.min != s.info.min || before.max != s.info.max || before.page != s.info.page ||
                       before.pos != s.info.pos))
            invalidateRect(w, nullptr, false);
        return s.info.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<ScrollInfo*>(lParam);
        if (!out)
            return 0;
        const ScrollInfo& i = bars()[w].info;
        if (out->mask & SIF_RANGE)
            out->min = i.min, out->max = i.max;
        if (out->mask & SIF_PAGE)
            out->page = i.page;
        if (out->mask & SIF_POS)
            out->pos = i.pos;
        // Outside a drag the settled position stands in, as trackPos may be left from an earlier
        // one.
        if (out->mask & SIF_TRACKPOS)
            out->trackPos = bars()[w].dragging ? i.trackPos : i.pos;
        return 1;
    }
    case WM_DESTROY:
        // The capture is given up while the bar's entry still exists; WM_NCDESTROY erases it
        // later.
        if (bars()[w].held != Part::None && getCapture() == w)
            releaseCapture();
        break;
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

} // namespace platform
