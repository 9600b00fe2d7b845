/*
 * Places a bar between two panes and moves it by lengthening one side and shortening the other.
 * Dragging, the double-click reset, restored attributes and the correction after a resize all end
 * in moveBy(), which checks no limits itself; getLimits() supplies them for the drag and the
 * restore. With kMultiple, a stacked bar takes the separators above it along, so the panes between
 * them shift and the topmost pane gives or takes the room. The kDragging bit is set during a drag
 * and holds back the resize correction and the cursor reset.
 */
#include "framework/gui/controls/USeparatorView.h"

#include <algorithm>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/USprite.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace separator_detail {

constexpr uint32_t kViewFlagKeep = 0x1000;
constexpr int32_t kCursorSideBySide = 8, kCursorStacked = 9;
constexpr int32_t kBitmapDrawMode = 4;
constexpr const char* kPositionAttribute = "Position";
constexpr int32_t kDragImageColor = 9; // grey 120

// The drag image: the bar's rectangle in plain grey.
void drawDragImage(UDrawPort& port, USprite& sprite)
{
    port.setBrushColor(kDragImageColor);
    port.fillRect(sprite.getRect());
}

// Keeps the separators above from moving theirs again.
bool movingAbove = false;

} // namespace separator_detail

USeparatorView::USeparatorView(UView* firstView, UView* secondView, int32_t s, UBitmap* b)
    : UView(URect(), FString()), style(s), bitmap(b)
{
    if (bitmap)
        bitmap->addRef();
    setFlag(separator_detail::kViewFlagKeep, true);
    if (style & kResetDoubleClick)
        setTooltip(FString(translateText("Reset Position with a Double Click")));
    setFlag(kRelayout, true);
    // Without both panes the side lists stay empty: getLimits() then returns the current position
    // twice and resizeSubViews() corrects nothing.
    if (!firstView || !secondView)
        return;
    firstSide.push_back(firstView);
    secondSide.push_back(secondView);

    URect f = firstView->getSize(), sv = secondView->getSize();
    // With a maximum style, the field of the opposite side holds the pane's present length as its
    // limit. A first pane 200 long gives minBottomRight 200, and getLimits() then sets upper to
    // lower + 200. The two setters refuse to overwrite a field used this way.
    if (style & kTopLeftMax)
        minBottomRight = lengthOf(f);
    else if (style & kBottomRightMax)
        minTopLeft = lengthOf(sv);

    const bool stacked = isStacked();
    // The pane on the attached side and the bar get every edge except the one facing the other
    // pane: no bottom edge when stacked, no right edge when side by side. The other pane receives
    // the full mask at the end.
    if (!(style & kAttachTopLeft)) {
        const uint32_t bits = stacked ? (kAttachLeft | kAttachTop | kAttachRight) : (kAttachLeft | kAttachTop | kAttachBottom);
        firstView->setAttachment(bits);
        setAttachment(bits);
    } else {
        const uint32_t bits =
            stacked ? (kAttachLeft | kAttachRight | kAttachBottom) : (kAttachTop | kAttachRight | kAttachBottom);
        secondView->setAttachment(bits);
        setAttachment(bits);
    }

    const int32_t thickness = (style & kSimple) ? 3 : 5, half = thickness / 2;
    // Negative when the panes overlap.
    int32_t gap = startOf(sv) - endOf(f);
    const int32_t bitmapLength = bitmap ? (stacked ? bitmap->getHeight() : bitmap->getWidth()) : 0;
    // The gap is made exactly as long as the bitmap. The keep styles leave one pane alone;
    // otherwise both share the difference: bitmap 9 and gap 4 give d = 5, so the first pane ends 2
    // earlier and the second starts 3 later.
    if (bitmap && bitmapLength != gap) {
        const int32_t d = bitmapLength - gap;
        if (style & kKeepTopLeft)
            setStart(sv, startOf(sv) + d);
        else if (style & kKeepBottomRight)
            setEnd(f, endOf(f) - d);
        else {
            setEnd(f, endOf(f) - d / 2);
            setStart(sv, startOf(sv) + d - d / 2);
        }
    } else {
        // An overlap is removed first, so that the widening below starts from a gap of 0. With gap
        // -6 and no keep style, each pane draws back by 3.
        if (gap < 0) {
            if (style & kKeepTopLeft)
                setStart(sv, startOf(sv) - gap);
            else if (style & kKeepBottomRight)
                setEnd(f, endOf(f) + gap);
            else {
                setEnd(f, endOf(f) + gap / 2);
                setStart(sv, startOf(sv) - gap / 2);
            }
            gap = 0;
        }
        if (gap < thickness) {
            if (style & kKeepTopLeft)
                setStart(sv, startOf(sv) + thickness);
            else if (style & kKeepBottomRight)
                setEnd(f, endOf(f) - thickness);
            else {
                const int32_t m = startOf(sv) - gap / 2;
                setEnd(f, m - half);
                setStart(sv, m + half);
            }
        }
    }
    // Along the axis the bar fills what is left between the panes; across it, it covers only the
    // stretch both panes share.
    URect own = stacked ? URect(std::max(f.left, sv.left), f.bottom, std::min(f.right, sv.right), sv.top)
                        : URect(f.right, std::max(f.top, sv.top), sv.left, std::min(f.bottom, sv.bottom));
    if (!(style & kKeepTopLeft))
        firstView->setSize(f, true);
    if (!(style & kKeepBottomRight))
        secondView->setSize(sv, true);
    setSize(own, false);
    (style & kAttachTopLeft ? firstView : secondView)->setAttachment(kAttachMask);
}

// The copy refers to the same panes as the original and takes its own reference to the bitmap,
// which the destructor gives back.
USeparatorView::USeparatorView(const USeparatorView& other)
    : UView(other), firstSide(other.firstSide), secondSide(other.secondSide), style(other.style),
      minTopLeft(other.minTopLeft), minBottomRight(other.minBottomRight), resetPosition(other.resetPosition),
      bitmap(other.bitmap)
{
    if (bitmap)
        bitmap->addRef();
}

USeparatorView::~USeparatorView()
{
    if (bitmap)
        bitmap->release();
}

int32_t USeparatorView::getPosition() const { return startOf(size); }

void USeparatorView::setMinTopLeft(int32_t length)
{
    if (!(style & kBottomRightMax))
        minTopLeft = length;
}

void USeparatorView::setMinBottomRight(int32_t length)
{
    if (!(style & kTopLeftMax))
        minBottomRight = length;
}

// Siblings that are stacked and start higher than this bar, topmost first. getLimits() and
// resizeSubViews() rely on that order when they take front() as the topmost.
std::vector<USeparatorView*> USeparatorView::separatorsAbove()
{
    std::vector<USeparatorView*> out;
    if (!parent || !isStacked())
        return out;
    for (UView* v : parent->getSubViews())
        if (v != this && v->isTypeOf("USeparatorView")) {
            auto* s = static_cast<USeparatorView*>(v);
            if (s->isStacked() && s->getSize().top < size.top)
                out.push_back(s);
        }
    std::stable_sort(out.begin(), out.end(),
                     [](USeparatorView* a, USeparatorView* b) { return a->getSize().top < b->getSize().top; });
    return out;
}

void USeparatorView::moveAbove(int32_t delta)
{
    // The separators moved below may have kMultiple too; without this flag each would push those
    // above it again and they would move several times over. The flag is shared by all separators.
    if (separator_detail::movingAbove)
        return;
    std::vector<USeparatorView*> above = separatorsAbove();
    // Each bar moves into room already made: going up, the topmost leads; going down, the nearest
    // does. moveBy() fits in by calling this before its own panes move up and after they move
    // down.
    if (delta > 0)
        std::reverse(above.begin(), above.end()); // the nearest first, upwards
    separator_detail::movingAbove = true;
    for (USeparatorView* s : above)
        s->moveBy(delta, true);
    separator_detail::movingAbove = false;
}

void USeparatorView::moveBy(int32_t delta, bool redraw)
{
    if (delta == 0)
        return;
    UWindow* w = getWindow();
    // Only the call that finds the flag off turns it off again and redraws, so nested calls from
    // moveAbove() leave that to the outermost one. Without a window the value true skips that
    // part.
    const bool was = w ? w->isOffscreenDrawn() : true;
    if (w)
        w->setOffscreenDrawn(true);
    if ((style & kMultiple) && delta < 0)
        moveAbove(delta);
    for (UView* v : firstSide) {
        URect r = v->getSize();
        setEnd(r, endOf(r) + delta);
        v->setSize(r, redraw);
    }
    for (UView* v : secondSide) {
        URect r = v->getSize();
        setStart(r, startOf(r) + delta);
        v->setSize(r, redraw);
    }
    if ((style & kMultiple) && delta > 0)
        moveAbove(delta);
    URect own = size;
    own.offset(isStacked() ? 0 : delta, isStacked() ? delta : 0);
    if (parent)
        parent->resizeChild(this, own, redraw);
    else
        setSize(own, false);
    if (w && !was) {
        // Deferred changes are delivered while the flag is still set, so that the one redraw after
        // it shows their result.
        if (FDependencies* d = FDependencies::getInstance())
            d->flushDeferred();
        w->setOffscreenDrawn(false);
        w->redraw(true);
    }
}

void USeparatorView::getLimits(int32_t& lower, int32_t& upper)
{
    lower = upper = getPosition();
    if (firstSide.empty() || secondSide.empty())
        return;
    const URect f = firstSide.front()->getSize(), sv = secondSide.front()->getSize();
    lower = startOf(f) + minTopLeft;
    if ((style & kMultiple) && isStacked()) {
        std::vector<USeparatorView*> above = separatorsAbove();
        if (!above.empty() && !above.front()->firstSide.empty()) {
            // Moving up pushes the bars above along, so what counts is the room in the topmost
            // pane, not in the pane next to this bar. If the topmost is 80 long with minimum 30
            // and this bar's first pane ends at 200, lower is 200 - 50 = 150.
            USeparatorView* top = above.front();
            const int32_t room = top->lengthOf(top->firstSide.front()->getSize()) - top->minTopLeft;
            lower = endOf(f) - room;
        }
    }
    upper = endOf(sv) - minBottomRight;
    if (style & kTopLeftMax)
        upper = lower + minBottomRight;
    else if (style & kBottomRightMax)
        lower = upper - minTopLeft;
}

bool USeparatorView::storeAttributes(FAttributes& attributes)
{
    attributes.setInt(separator_detail::kPositionAttribute, getPosition());
    return true;
}

bool USeparatorView::restoreAttributes(FAttributes& attributes)
{
    int32_t position = 0;
    if (!attributes.getInt32(separator_detail::kPositionAttribute, position) || position == getPosition())
        return true;
    // A stored layout may come from other sizes: only a position the user
    // could drag to is taken.
    int32_t lower = 0, upper = 0;
    getLimits(lower, upper);
    // The limits can cross when the panes are too small, and then nothing is restored. A position
    // outside them is ignored, not clamped: with limits 50 to 300, a stored 320 leaves the bar
    // where it is.
    if (lower <= upper && position >= lower && position <= upper)
        moveBy(position - getPosition(), true);
    return true;
}

bool USeparatorView::draw(const URect&)
{
    if (style & kSimple)
        return true;
    UDrawPort port(this);
    const URect whole(0, 0, getWidth(), getHeight());
    if (bitmap) {
        const URect source = bitmap->getBounds();
        // An empty bitmap would make the tile step 0 and the loop below would never advance.
        if (source.isEmpty())
            return true;
        if (!(style & kTiled)) {
            port.drawBitmap(bitmap, source, whole, separator_detail::kBitmapDrawMode);
            return true;
        }
        // Along the bar, the last tile cut.
        const bool stacked = isStacked();
        const int32_t step = stacked ? source.getWidth() : source.getHeight();
        const int32_t length = stacked ? whole.getWidth() : whole.getHeight();
        // Length 70 and step 30 give tiles at 0, 30 and 60, the last one 10 long.
        for (int32_t at = 0; at < length; at += step) {
            const int32_t n = std::min(step, length - at);
            const URect part = stacked ? URect(0, 0, n, source.getHeight()) : URect(0, 0, source.getWidth(), n);
            const URect to = stacked ? URect(at, 0, at + n, whole.bottom) : URect(0, at, whole.right, at + n);
            port.drawBitmap(bitmap, part, to, separator_detail::kBitmapDrawMode);
        }
        return true;
    }
    if (UScheme* scheme = getScheme())
        scheme->drawSeparator(port, whole, !isStacked());
    return true;
}

bool USeparatorView::onMouseDown(const UPoint& p)
{
    if (style & kNoTouch)
        return false;
    UController* controller = UController::getInstance();
    if ((style & kResetDoubleClick) && controller && controller->isDoubleClick()) {
        FMessage reset("Reset Position");
        reset.setObjectAttribute("Separator", this, false);
        // The parent is asked first; an answer of 1 means it has dealt with the reset and the bar
        // stays put.
        if (!parent || parent->notify(reset) != 1)
            moveBy(resetPosition - getPosition(), true);
        return true;
    }
    UWindow* w = getWindow();
    if (!w || !controller)
        return false;
    // No return may come between this message and "End Manipulation", or the window would miss the
    // end and kDragging would stay set.
    FMessage begin("Begin Manipulation");
    w->notify(begin);
    style |= kDragging;
    // Limits and positions in window coordinates along the axis.
    int32_t lower = 0, upper = 0;
    getLimits(lower, upper);
    UPoint origin(0, 0);
    if (parent)
        parent->localToWindow(origin);
    // Limits and position are in the parent's coordinates, the mouse in the window's. With the
    // parent at 40, limits 50 to 300 become 90 to 340.
    const int32_t shift = isStacked() ? origin.y : origin.x;
    lower += shift;
    upper += shift;
    // Where the press hit within the bar, subtracted from each mouse position so that the bar does
    // not jump to the mouse: pressed at 2, a mouse at 152 puts the bar at 150.
    const int32_t pressOffset = isStacked() ? p.y : p.x;
    int32_t current = getPosition() + shift;
    int32_t total = 0;
    // The image is moved by its top left corner, so it grabs it there.
    USprite* image = nullptr;
    // Without kUpdate the panes stay still during the drag and only this image moves. If it can't
    // be allocated, the drag goes on without an image and the final move still happens.
    if (!(style & kUpdate)) {
        UPoint topLeft(0, 0);
        localToWindow(topLeft);
        const URect bar(topLeft.x, topLeft.y, topLeft.x + getWidth(), topLeft.y + getHeight());
        image = new (std::nothrow) USprite(w, bar, 0, &separator_detail::drawDragImage, topLeft);
        if (image) {
            UDrawPort port(w);
            image->show(port, bar);
        }
    }
    while (controller->getMouseButtons() != 0 && controller->yield()) {
        UPoint m;
        w->getMousePosition(m);
        int32_t next = (isStacked() ? m.y : m.x) - pressOffset;
        // Written so that lower wins if the limits have crossed; std::clamp requires ordered
        // bounds.
        next = std::max(lower, std::min(next, upper));
        if (next == current)
            continue;
        const int32_t change = next - current;
        current = next;
        total += change;
        if (style & kUpdate) {
            moveBy(change, true);
        } else if (image) {
            UPoint to(image->getRect().left, image->getRect().top);
            (isStacked() ? to.y : to.x) = next;
            UDrawPort port(w);
            image->moveTo(port, to);
        }
    }
    // The image goes before the panes move, and the inner scope ends the port's life before the
    // sprite is released.
    if (image) {
        {
            UDrawPort port(w);
            image->hide(port);
        }
        image->release();
    }
    // With kUpdate the steps have already been made in the loop, and moving by the total would
    // count them twice.
    if (!(style & kUpdate) && total != 0)
        moveBy(total, true);
    style &= ~kDragging;
    FMessage end("End Manipulation");
    w->notify(end);
    return true;
}

bool USeparatorView::onMouseEnter(const UPoint&)
{
    if (style & kNoTouch)
        return false;
    if (UController* controller = UController::getInstance())
        controller->setCursor(isStacked() ? separator_detail::kCursorStacked : separator_detail::kCursorSideBySide,
                              this);
    return true;
}

bool USeparatorView::onMouseExit()
{
    // The mouse can leave the bar in mid-drag, for instance when a limit holds the bar back, and
    // the resize cursor has to stay.
    if (!(style & kDragging) && !(style & kNoTouch))
        if (UController* controller = UController::getInstance())
            controller->setCursor(0, this);
    return true;
}

bool USeparatorView::resizeSubViews(const URect& oldClient)
{
    UView::resizeSubViews(oldClient);
    // During a drag the limits already govern the bar, and a correction here would shift it behind
    // the loop's own position count.
    if ((style & kDragging) || firstSide.empty() || secondSide.empty())
        return true;
    const int32_t p = lengthOf(firstSide.front()->getSize()), q = lengthOf(secondSide.front()->getSize());
    int32_t a = 0;
    bool allowed = true;
    // The bar moves toward the second pane by the shortfall, if that pane can spare it: length 30
    // with minimum 50 gives a = 20, allowed when the second pane is 200 long with minimum 60,
    // since 180 remain.
    if (p < minTopLeft) {
        a = minTopLeft - p;
        allowed = q - a >= minBottomRight;
    } else if ((style & kMultiple) && isStacked()) {
        std::vector<USeparatorView*> above = separatorsAbove();
        if (!above.empty() && !above.front()->firstSide.empty()) {
            USeparatorView* top = above.front();
            const int32_t length = top->lengthOf(top->firstSide.front()->getSize());
            // Moving this bar down takes the ones above along, which lengthens the topmost pane by
            // the same amount.
            if (length < top->minTopLeft) {
                a = top->minTopLeft - length;
                allowed = q - a >= minBottomRight;
            }
        }
    }
    if (q < minBottomRight) {
        // Upwards by the shortfall, as long as the first pane keeps its minimum.
        a = q - minBottomRight;
        // The earlier result stays in force, so nothing moves when both panes are too short.
        // Otherwise a second pane of 40 with minimum 60 gives a = -20, fine for a first pane of
        // 200 with minimum 50.
        allowed = allowed && p + a >= minTopLeft;
    }
    if (a != 0 && allowed)
        moveBy(a, true);
    if (!(style & kSimple) && oldClient != client)
        invalidate();
    return true;
}

bool USeparatorView::attached(UView* newParent)
{
    // Here -1 means not yet recorded. Only the first attachment sets the position a double click
    // returns to; a later parent does not change it.
    if (resetPosition == -1)
        resetPosition = getPosition();
    return UView::attached(newParent);
}
