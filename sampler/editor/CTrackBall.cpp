/*
 * Turns drags and wheel movement on a pad into positions or increments and draws the ball at x and
 * y. While secondPair is set the input goes to x2 and y2 instead. deltaX and deltaY carry the
 * wheel's increments and are 0 during a drag. All of this is set before changed runs, and
 * secondPair is cleared only afterwards, so the listener can tell which pair was meant.
 */
#include "sampler/editor/CTrackBall.h"

#include <algorithm>

CTrackBall::CTrackBall(const CRect& r, CControlListener* l, int32_t t, CBitmap* sprite, CBitmap* pad)
    : CControl(r, l, t, pad), bitmap(sprite)
{
    if (bitmap)
        bitmap->addRef();
}

CTrackBall::CTrackBall(const CTrackBall& other)
    : CControl(other), deltaX(other.deltaX), deltaY(other.deltaY), x(other.x), y(other.y), x2(other.x2),
      y2(other.y2), secondPair(other.secondPair), absolute(other.absolute), springBackX(other.springBackX),
      bitmap(other.bitmap)
{
    if (bitmap)
        bitmap->addRef();
}

CTrackBall::~CTrackBall()
{
    if (bitmap)
        bitmap->release();
}

void CTrackBall::setBitmap(CBitmap* b)
{
    // The new bitmap gains its reference before the old one loses its own, so setting the same
    // bitmap again cannot free it in between.
    if (b)
        b->addRef();
    if (bitmap)
        bitmap->release();
    bitmap = b;
    setDirty(true);
}

// The plain wheel gives minus distance on x, and with Alt plus distance on y; springBackX swaps
// the two axes. Without absolute the wheel step is not added to a position, and the deltas alone
// tell of the turn.
bool CTrackBall::onWheel(CDrawContext* context, const UPoint&, float distance)
{
    const int32_t buttons = context ? context->getMouseButtons() : 0;
    deltaX = deltaY = 0.0;
    const bool alt = buttons & kAlt;
    if (springBackX) {
        if (alt)
            deltaX = distance;
        else
            deltaY = -distance;
    } else if (alt) {
        deltaY = distance;
    } else {
        deltaX = -distance;
    }
    secondPair = (buttons & kRButton) || (buttons & kShift);
    if (absolute) {
        double& px = secondPair ? x2 : x;
        double& py = secondPair ? y2 : y;
        px = std::clamp(px + wheelStep * deltaX, 0.0, 1.0);
        py = std::clamp(py + wheelStep * deltaY, 0.0, 1.0);
    }
    changed();
    doIdle();
    setDirty(true);
    if (springBackX)
        x = 0.5;
    secondPair = false;
    setDirty(true);
    return true;
}

void CTrackBall::mouse(CDrawContext* context, UPoint& pressed)
{
    deltaX = deltaY = 0.0;
    secondPair = false;
    const int32_t atPress = context->getMouseButtons();
    // Only this exact combination centres the ball. With a further modifier or button the press is
    // followed as a drag.
    if (atPress == (kLButton | kControl)) {
        changed();
        x = y = 0.5;
        setDirty(true);
        return;
    }
    tracking = true;
    const URect& r = getSize();
    const int32_t width = r.getWidth(), height = r.getHeight();
    const UPoint start(pressed.x - r.left, pressed.y - r.top);
    UPoint last;
    bool first = true;
    int32_t buttons = atPress;
    // The gesture lasts while a button is held: a key-up that went to
    // another window must not keep it running.
    do {
        secondPair = (buttons & kRButton) || ((buttons & kLButton) && (buttons & (kControl | kApple)));
        if ((buttons & kLButton) || secondPair) {
            UPoint p;
            context->getMouseLocation(p);
            // A pad under one pixel has no positions to map to.
            if ((first || !(p == last)) && width >= 1 && height >= 1) {
                first = false;
                last = p;
                // The way is measured from the press point each time, so rounding does not add up.
                // On a pad 100 wide, pressed at 50, a pointer 30 to the right gives 50 + 30 / 3 =
                // 60 and 0.6; with Shift 50 + 30 / 5 = 56 and 0.56.
                const int32_t divisor = (buttons & kShift) ? 5 : 3;
                const int32_t kx = std::clamp(start.x + (p.x - r.left - start.x) / divisor, 0, width);
                const int32_t ky = std::clamp(start.y + (p.y - r.top - start.y) / divisor, 0, height);
                double& px = secondPair ? x2 : x;
                double& py = secondPair ? y2 : y;
                // The modifiers at the press can lock an axis for the whole drag: Shift and Alt
                // hold the horizontal position, Alt alone the vertical one.
                if (atPress != (kLButton | kShift | kAlt))
                    px = double(kx) / width;
                if (atPress != (kLButton | kAlt))
                    py = double(ky) / height;
                changed();
                setDirty(true);
            }
        }
        if (!trackStep(context))
            break;
        buttons = context->getMouseButtons();
    } while (buttons & (kLButton | kMButton | kRButton));
    tracking = false;
    if (springBackX) {
        // Reports the return to the centre as a change of its own, with tracking already false.
        x = 0.5;
        changed();
        setDirty(true);
    }
    secondPair = false;
    setDirty(true);
}

void CSmoothTrackBall::draw(CDrawContext* context)
{
    const URect& r = getSize();
    if (background)
        background->draw(context, CRect(r));
    const int32_t a = bitmap && bitmap->getWidth() > 0 ? bitmap->getWidth() : 10;
    const int32_t b = bitmap && bitmap->getHeight() > 0 ? bitmap->getHeight() : 10;
    // Scaling by the pad less the sprite keeps the whole sprite on the pad for positions of 0 to
    // 1. On a pad 100 wide with a sprite of 20, 0.5 gives a centre of 50 and 1 gives 90, so the
    // sprite ends at 100.
    const int32_t cx = int32_t((r.getWidth() - a) * x + a / 2);
    const int32_t cy = int32_t((r.getHeight() - b) * y + b / 2);
    const CRect sprite(r.left + cx - a / 2, r.top + cy - b / 2, r.left + cx - a / 2 + a, r.top + cy - b / 2 + b);
    if (bitmap && bitmap->getBitmap()) {
        bitmap->draw(context, sprite);
    } else {
        context->setFillColor(kGreenCColor);
        context->fillEllipse(sprite);
    }
    setDirty(false);
}
