#include "framework/gui/controls/UScrollBar.h"

#include <algorithm>
#include <cmath>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UToolTipCollection.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/SizeGrip.h"

namespace uscrollbar_detail {

constexpr uint32_t kGestureFlag = 0x100000; // a native bar's gesture is running
constexpr uint32_t kFirstRepeatMs = 500, kRepeatMs = 20;

UScheme* barScheme() { return UScheme::getCurrent() ? UScheme::getCurrent() : UScheme::getDefault(); }

URect nativeBarRect(const URect& r, int32_t orientation)
{
    UScheme* s = barScheme();
    const int32_t width = s ? s->getMetric(UScheme::findMetricIndex("scrollbarwidth")) : 0;
    URect out = r;
    if (orientation == 1)
        out.right = out.left + width;
    else
        out.bottom = out.top + width;
    return out;
}

// The procedure of the scroll-bar class, shared by every native bar; the bars
// hand their mouse messages to the window's tooltip first.
platform::WindowProc previousBarProc = nullptr;

platform::LResult barProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                          platform::LParam lParam)
{
    UToolTipCollection::relayFromControl(hwnd, message, wParam, lParam);
    return platform::callWindowProc(previousBarProc, hwnd, message, wParam, lParam);
}

// A fresh value with one reference for the caller, or null to take the one given.
UValue* freshValueUnless(UValue* v) { return v ? nullptr : new UScrollValue; }

UScrollValue* asScrollValue(UValue* v) { return UScrollValue::cast(v); }

int32_t visibleSizeOf(UValue* v)
{
    UScrollValue* s = asScrollValue(v);
    // -1 before the scroll view set it: a bar still shows one unit.
    return s ? std::max(s->getVisibleSize(), 1) : 1;
}

void tellWindow(UView* view, const char* name)
{
    if (UWindow* w = view->getWindow()) {
        FMessage m(name);
        w->notify(m);
    }
}

// The wheel of both bars: notches in "Distance", `step` of the normalised
// position per notch for ranges above 149, else one step of the value.
int32_t wheelValue(UValue* value, FMessage& message, bool vertical, float step)
{
    if (!value->isEnabled() || value->getKind() == UValue::kKindPlain)
        return 1;
    int64_t d = message.getIntAttribute("Distance");
    if (value->getKind() == UValue::kKindReversed)
        d = -d;
    if (vertical)
        d = -d;
    if (int64_t(value->getMax()) - value->getMin() > 149) {
        const float x = std::clamp(value->getNormalized() + float(d) * step, 0.0f, 1.0f);
        value->setNormalized(x);
        value->getIValue2()->setValue(value->getValue());
    } else if (d < 0) {
        value->decrement();
    } else if (d > 0) {
        value->increment();
    }
    return 1;
}

} // namespace uscrollbar_detail


// ---- UScrollBar ----

UScrollBar::UScrollBar(const URect& r, int32_t o, UValue* v)
    : UDialogControl(uscrollbar_detail::nativeBarRect(r, o), FString(), v ? v : uscrollbar_detail::freshValueUnless(v)), orientation(int16_t(o))
{
    if (!v)
        value->release(); // ours alone now
}

UScrollBar::UScrollBar(const UScrollBar& other) : UDialogControl(other), orientation(other.orientation)
{
    nativeWindow = nullptr; // its own native bar comes when it is attached
}

UScrollBar::~UScrollBar()
{
    if (nativeWindow) {
        platform::WindowHandle h = nativeWindow;
        nativeWindow = nullptr;
        platform::setUserData(h, nullptr);
        platform::destroyWindow(h);
    }
}

bool UScrollBar::attached(UView* parent)
{
    UWindow* window = getWindow();
    if (!nativeWindow && window && window->getHandle()) {
        UPoint origin;
        localToWindow(origin);
        const uint32_t style =
            platform::WS_CHILD | platform::WS_VISIBLE | (orientation == 1 ? platform::SBS_VERT : platform::SBS_HORZ);
        nativeWindow =
            platform::createWindow(platform::kScrollBarClass, "", style, 0,
                                   {origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight()},
                                   window->getHandle(), nullptr);
        if (nativeWindow) {
            platform::setUserData(nativeWindow, this);
            if (platform::WindowProc previous = platform::setWindowProc(nativeWindow, &uscrollbar_detail::barProc);
                previous != &uscrollbar_detail::barProc)
                uscrollbar_detail::previousBarProc = previous;
            update(value, kChanged);
        }
    }
    return UDialogControl::attached(parent);
}

bool UScrollBar::removed(UView* parent)
{
    if (nativeWindow) {
        platform::WindowHandle h = nativeWindow;
        nativeWindow = nullptr;
        platform::setUserData(h, nullptr);
        platform::destroyWindow(h);
    }
    return UDialogControl::removed(parent);
}

bool UScrollBar::resizeSubViews(const URect& oldClient)
{
    return nativeWindow ? UDialogControl::resizeSubViews(oldClient) : true;
}

void UScrollBar::update(CmObject* sender, int32_t code)
{
    if (code == kDestroyed) {
        UDialogControl::update(sender, code);
        return;
    }
    if (!nativeWindow || sender != value)
        return;
    platform::ScrollInfo info;
    info.mask = platform::SIF_RANGE | platform::SIF_PAGE | platform::SIF_POS | platform::SIF_DISABLENOSCROLL;
    const int32_t page = uscrollbar_detail::visibleSizeOf(value);
    info.min = value->getMin();
    info.page = uint32_t(page);
    info.max = int32_t(std::clamp<int64_t>(int64_t(page) + value->getMax() - 1, INT32_MIN, INT32_MAX));
    info.pos = value->getValue();
    platform::sendMessage(nativeWindow, platform::SBM_SETSCROLLINFO, 1, platform::LParam(&info));
    const bool scrolls = int64_t(value->getMax()) - value->getMin() > 0;
    if (scrolls)
        platform::enableWindow(nativeWindow, true);
    platform::sendMessage(nativeWindow, platform::SBM_ENABLE_ARROWS,
                          scrolls ? platform::ESB_ENABLE_BOTH : platform::ESB_DISABLE_BOTH, 0);
    platform::invalidateRect(nativeWindow, nullptr, false);
    platform::updateWindow(nativeWindow);
}

void UScrollBar::handleScroll(int32_t code, int32_t trackPosition)
{
    UWindow* w = getWindow();
    if (!w)
        return;
    if (!(flags & uscrollbar_detail::kGestureFlag)) {
        activateBaseView();
        uscrollbar_detail::tellWindow(this, orientation == 1 ? "VerticalScroll" : "HorizontalScroll");
        setFlag(uscrollbar_detail::kGestureFlag, true);
    }
    UScrollValue* s = uscrollbar_detail::asScrollValue(value);
    const int32_t line = s ? s->getLineStep() : 1, page = s ? s->getPageStep() : 5;
    const int64_t current = value->getValue();
    int64_t next = current;
    switch (code) {
    case platform::SB_LINEUP: next = current - line; break;
    case platform::SB_LINEDOWN: next = current + line; break;
    case platform::SB_PAGEUP: next = current - page; break;
    case platform::SB_PAGEDOWN: next = current + page; break;
    case platform::SB_THUMBPOSITION:
    case platform::SB_THUMBTRACK: next = trackPosition; break;
    case platform::SB_TOP: next = value->getMin(); break;
    case platform::SB_BOTTOM: next = value->getMax(); break;
    case platform::SB_ENDSCROLL:
        setFlag(uscrollbar_detail::kGestureFlag, false);
        uscrollbar_detail::tellWindow(this, "ScrollDone");
        return;
    default: break;
    }
    next = std::clamp<int64_t>(next, value->getMin(), std::max(value->getMin(), value->getMax()));
    if (next != current)
        value->getIValue2()->setValue(int32_t(next));
}

int32_t UScrollBar::notify(FMessage& message)
{
    if (!message.isNamed("Wheel"))
        return UDialogControl::notify(message);
    const int64_t axis = message.hasAttribute("Axis") ? message.getIntAttribute("Axis") : 1;
    if ((orientation == 0 && axis == 1) || (orientation == 1 && axis == 2))
        return 0;
    return uscrollbar_detail::wheelValue(value, message, orientation == 1, 0.01f);
}

// ---- UBitmapScrollBar ----

UBitmapScrollBar::UBitmapScrollBar(const URect& r, UBitmapCollection* c, int32_t s, UValue* v, bool stretch,
                                   int32_t minimumMiddle, int32_t mode)
    : UControl(r, FString(), v ? v : uscrollbar_detail::freshValueUnless(v)), tile(!stretch), vertical_(s & kVertical),
      minimumThumbMiddle(minimumMiddle), drawMode(mode), collection(c), style(s)
{
    if (!v)
        value->release();
    if (collection) {
        collection->addRef();
        if (collection->count() > 12)
            style |= kEndCaps;
    }
    URect bar = size;
    if (vertical_) {
        UBitmap* up = bitmap(0);
        thickness = int16_t(up ? up->getWidth() : size.getWidth());
        arrowLength = int16_t((style & kNoArrows) || !up ? 0 : up->getHeight() / 2);
        if (bar.getWidth() > thickness)
            bar.right = bar.left + thickness;
    } else {
        UBitmap* left = bitmap(6);
        thickness = int16_t(left ? left->getHeight() : size.getHeight());
        arrowLength = int16_t((style & kNoArrows) || !left ? 0 : left->getWidth() / 2);
        if (bar.getHeight() > thickness)
            bar.bottom = bar.top + thickness;
    }
    size = bar;
    updateClientRect();
    const int32_t length = vertical_ ? size.getHeight() : size.getWidth();
    trackLength = length - 2 * arrowLength;
    if (trackLength == 0)
        trackLength = 1;
    lineStep = std::max<int32_t>(1, int32_t((int64_t(value->getMax()) - value->getMin()) / trackLength));
    pageStep = 5 * lineStep;
}

UBitmapScrollBar::UBitmapScrollBar(const UBitmapScrollBar& other)
    : UControl(other), tile(other.tile), noThumb(other.noThumb), arrowsOnly(other.arrowsOnly),
      vertical_(other.vertical_), trackLength(other.trackLength), minimumThumbMiddle(other.minimumThumbMiddle),
      drawMode(other.drawMode), collection(other.collection), range(other.range), lineStep(other.lineStep),
      pageStep(other.pageStep), thumbLength(other.thumbLength), thumbStart(other.thumbStart),
      arrowLength(other.arrowLength), thickness(other.thickness), style(other.style)
{
    if (collection)
        collection->addRef();
}

UBitmapScrollBar::~UBitmapScrollBar()
{
    if (collection)
        collection->release();
}

UBitmap* UBitmapScrollBar::bitmap(int32_t i)
{
    // A skin may give fewer bitmaps than the bar indexes: those are not drawn.
    if (!collection || i < 0 || i >= collection->count())
        return nullptr;
    return collection->at(i);
}

int32_t UBitmapScrollBar::lengthAlong(UBitmap* b) const
{
    if (!b)
        return 0;
    return vertical_ ? b->getHeight() : b->getWidth();
}

URect UBitmapScrollBar::along(int32_t from, int32_t to) const
{
    return vertical_ ? URect(0, from, getWidth(), to) : URect(from, 0, to, getHeight());
}

int32_t UBitmapScrollBar::getRange() { return int32_t(int64_t(value->getMax()) - value->getMin()); }

void UBitmapScrollBar::updateClientRect()
{
    UBitmap* track = bitmap(index(2, 8));
    if (vertical_)
        client = URect(0, 0, track ? track->getWidth() : size.getWidth(), size.getHeight());
    else
        client = URect(0, 0, size.getWidth(), track ? track->getHeight() : size.getHeight());
}

void UBitmapScrollBar::computeThumb()
{
    range = getRange();
    const int32_t visible = uscrollbar_detail::visibleSizeOf(value);
    const int32_t length = barLength();
    const int32_t t = length - 2 * arrowLength;
    int32_t thumb = range == 0 ? t : int32_t(double(visible) * t / (double(range) + visible));
    const int32_t caps = lengthAlong(bitmap(index(4, 10))) + lengthAlong(bitmap(index(5, 11)));
    thumb = std::max(thumb, caps + minimumThumbMiddle);
    if (t - thumb < 1 || range < 1) {
        noThumb = true;
        thumbLength = t + (t & 1);
        thumbStart = 0;
        return;
    }
    noThumb = false;
    thumbLength = thumb;
    thumbStart = int32_t((double(value->getValue()) - value->getMin()) * (t - thumb) / range + arrowLength + 0.5);
}

void UBitmapScrollBar::getThumb(int32_t& start, int32_t& length)
{
    computeThumb();
    start = noThumb ? 0 : thumbStart;
    length = noThumb ? barLength() : thumbLength;
}

void UBitmapScrollBar::fillPart(UDrawPort& port, UBitmap* b, int32_t from, int32_t to)
{
    if (!b || to <= from)
        return;
    const URect whole = b->getBounds();
    if (whole.isEmpty())
        return;
    if (!tile) {
        port.drawBitmap(b, whole, along(from, to), int16_t(drawMode));
        return;
    }
    const int32_t step = lengthAlong(b);
    for (int32_t at = from; at < to; at += step) {
        const int32_t n = std::min(step, to - at);
        const URect source = vertical_ ? URect(0, 0, whole.getWidth(), n) : URect(0, 0, n, whole.getHeight());
        port.drawBitmap(b, source, along(at, at + n), int16_t(drawMode));
    }
}

void UBitmapScrollBar::drawTrack(UDrawPort& port, int32_t from, int32_t to)
{
    int32_t start = arrowLength, end = barLength() - arrowLength + 1;
    UBitmap* first = (style & kEndCaps) ? bitmap(index(12, 14)) : nullptr;
    UBitmap* second = (style & kEndCaps) ? bitmap(index(13, 15)) : nullptr;
    const int32_t trackStart = start;
    if (style & kEndCaps) {
        const int32_t cap = lengthAlong(first);
        start += cap;
        end -= cap;
    }
    fillPart(port, bitmap(index(2, 8)), std::max(from, start), std::min(to, end));
    // The caps over the track's ends, the second from one pixel before the shortened end.
    if (from <= trackStart)
        fillPart(port, first, trackStart, start);
    if (to >= end)
        fillPart(port, second, end - 1, end - 1 + lengthAlong(second));
}

void UBitmapScrollBar::drawArrow(UDrawPort& port, int32_t which, const URect& r)
{
    UBitmap* b = bitmap(which == kFirstArrow ? index(0, 6) : index(1, 7));
    if (!b || r.isEmpty())
        return;
    URect source = b->getBounds();
    const bool down = pressed == which;
    if (vertical_) {
        const int32_t half = source.getHeight() / 2;
        source = down ? URect(0, half, source.getWidth(), 2 * half) : URect(0, 0, source.getWidth(), half);
    } else {
        const int32_t half = source.getWidth() / 2;
        source = down ? URect(half, 0, 2 * half, source.getHeight()) : URect(0, 0, half, source.getHeight());
    }
    URect clip;
    port.getClipRect(clip);
    URect inside = r;
    inside.intersect(clip);
    port.setClipRect(inside);
    port.drawBitmap(b, source, r, int16_t(drawMode));
    port.setClipRect(clip);
}

bool UBitmapScrollBar::draw(const URect&)
{
    UDrawPort port(this);
    const int32_t length = barLength();
    int32_t l = arrowLength;
    const int32_t t = length - 2 * l;
    if (t > 0) {
        arrowsOnly = false;
        if (value->isEnabled()) {
            computeThumb();
            if (noThumb || (style & kWholeTrack))
                drawTrack(port, 0, length + 1);
            else {
                drawTrack(port, 0, thumbStart);
                drawTrack(port, thumbStart + thumbLength, length + 1);
            }
            if (!noThumb) {
                const int32_t end = thumbStart + thumbLength;
                UBitmap* first = bitmap(index(4, 10));
                UBitmap* second = bitmap(index(5, 11));
                const int32_t a = lengthAlong(first), b = lengthAlong(second);
                fillPart(port, first, thumbStart, thumbStart + a);
                fillPart(port, bitmap(index(3, 9)), thumbStart + a, end - b);
                fillPart(port, second, end - b, end);
            }
        } else {
            drawTrack(port, 0, length + 1);
        }
    } else {
        arrowsOnly = true;
        l = (length + 1) / 2;
    }
    drawArrow(port, kFirstArrow, along(0, std::min(l, length)));
    drawArrow(port, kSecondArrow, along(std::max(length - l, 0), length));
    return true;
}

bool UBitmapScrollBar::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    if (isOffscreenDrawn())
        return invalidateRect(r);
    UWindow* w = getWindow();
    UBitmap* track = bitmap(index(2, 8));
    invalidateRect(r);
    if (!w || !w->getHandle())
        return true;
    if (track && track->hasTransparentColor())
        w->redrawInvalid(true);
    else
        platform::updateWindow(w->getHandle());
    return true;
}

bool UBitmapScrollBar::resizeSubViews(const URect& oldClient)
{
    invalidate();
    return UControl::resizeSubViews(oldClient);
}

void UBitmapScrollBar::update(CmObject* sender, int32_t code)
{
    if (sender == value)
        if (UScrollValue* s = uscrollbar_detail::asScrollValue(value)) {
            lineStep = std::max(s->getLineStep(), 1);
            pageStep = std::max(s->getPageStep(), 1);
        }
    UControl::update(sender, code);
}

void UBitmapScrollBar::setPosition(int32_t position)
{
    position = std::clamp(position, value->getMin(), std::max(value->getMin(), value->getMax()));
    if (position != value->getValue()) {
        value->getIValue2()->setValue(position);
        computeThumb();
    }
}

bool UBitmapScrollBar::onMouseDown(const UPoint& p)
{
    const int32_t length = barLength();
    const int16_t savedArrow = arrowLength;
    if (arrowsOnly)
        arrowLength = int16_t((length + 1) / 2);
    computeThumb();
    if (!value->isEnabled()) {
        arrowLength = savedArrow;
        return true;
    }
    UController* controller = UController::getInstance();
    const auto mouseAlong = [this](const UPoint& m) { return vertical_ ? m.y : m.x; };
    const int32_t at = mouseAlong(p);
    const int32_t start = noThumb ? 0 : thumbStart;
    const int32_t end = noThumb ? length : thumbStart + thumbLength;
    bool dragging = false;
    int32_t offset = 0, delta = 0;
    if (at >= start && at < end) {
        dragging = true;
        offset = at - start;
        pressed = kThumb;
    } else if (at < arrowLength) {
        pressed = kFirstArrow;
        delta = -lineStep;
    } else if (at >= length - arrowLength) {
        pressed = kSecondArrow;
        delta = lineStep;
    } else if (at < start) {
        pressed = kTrackBefore;
        delta = -pageStep;
    } else {
        pressed = kTrackAfter;
        delta = pageStep;
    }
    uscrollbar_detail::tellWindow(this, vertical_ ? "VerticalScroll" : "HorizontalScroll");
    const bool wasTracking = controller ? controller->suspendMouseOver(true) : false;
    const auto buttonsHeld = [controller] { return controller && controller->getMouseButtons() != 0; };
    const auto step = [controller] {
        if (controller)
            controller->yield();
    };
    const auto sign = [](int32_t x) { return (x > 0) - (x < 0); };
    int32_t mouse = at;
    bool first = true;
    do {
        const uint32_t passStart = platform::tickCount();
        const int32_t t = length - 2 * arrowLength;
        int64_t next;
        if (dragging) {
            if (noThumb)
                next = int64_t(value->getMin() + range / 2.0 + 0.5);
            else
                next = int64_t(value->getMin() + double(mouse - offset - arrowLength) * range / (t - thumbLength) + 0.5);
        } else {
            next = int64_t(value->getValue()) + delta;
        }
        const int32_t leadingBefore = pressed == kTrackBefore ? thumbStart : thumbStart + thumbLength;
        setPosition(int32_t(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
        const int32_t mouseBefore = mouse;
        step();
        UPoint m;
        getMousePosition(m);
        mouse = mouseAlong(m);
        if (!dragging) {
            if ((pressed == kTrackBefore || pressed == kTrackAfter) && !noThumb) {
                const int32_t leadingAfter = pressed == kTrackBefore ? thumbStart : thumbStart + thumbLength;
                // The thumb reached the mouse: from here the thumb follows it.
                if (sign(mouseBefore - leadingBefore) != sign(mouse - leadingAfter)) {
                    dragging = true;
                    offset = mouse - thumbStart;
                    pressed = kThumb;
                }
            }
            drawNow();
            if (!dragging) {
                const uint32_t wait = first ? uscrollbar_detail::kFirstRepeatMs : uscrollbar_detail::kRepeatMs;
                while (buttonsHeld() && platform::tickCount() - passStart < wait)
                    step();
            }
        } else {
            drawNow();
        }
        first = false;
    } while (buttonsHeld());
    if (controller)
        controller->suspendMouseOver(wasTracking);
    pressed = kNone;
    arrowLength = savedArrow;
    drawNow();
    uscrollbar_detail::tellWindow(this, "ScrollDone");
    return true;
}

int32_t UBitmapScrollBar::notify(FMessage& message)
{
    if (!message.isNamed("Wheel"))
        return UControl::notify(message);
    UController* controller = UController::getInstance();
    const bool shift = controller && (controller->getModifiers() & 1);
    return uscrollbar_detail::wheelValue(value, message, vertical_, shift ? 0.002f : 0.01f);
}
