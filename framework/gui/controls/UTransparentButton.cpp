/*
 * Draws a flat button in layers: face, bevel, bitmap, title and finally the focus mark. The value
 * and the sub-frame from the base class decide between two states, "on" (pressed look) and "lit"
 * (face shown), and the rollover and no-draw style bits decide which layers appear in them.
 * Redrawing goes through the window, so whatever lies behind the button is painted first.
 */
#include "framework/gui/controls/UTransparentButton.h"

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace {

using namespace schemeslot;
constexpr int32_t kStandardGray10 = 3;

} // namespace

UTransparentButton::UTransparentButton(const URect& size, UBitmap* b, int32_t s) : USwitchBase(size, b, s) {}

UTransparentButton::UTransparentButton(const URect& size, const char* title, int32_t s)
    : USwitchBase(size, nullptr, nullptr, s)
{
    setName(FString(title));
}

UTransparentButton::UTransparentButton(const URect& size, UValue* v, UBitmap* b, int32_t s, const char* title)
    : USwitchBase(size, v, b, s)
{
    // A null title leaves the name empty, which later centres the bitmap instead of placing it at
    // the left.
    if (title)
        setName(FString(title));
}

bool UTransparentButton::draw(const URect&)
{
    const bool rollover = (style & kRollover) != 0, noDraw = (style & kNoDraw) != 0;
    // No-draw without rollover paints nothing; with rollover it paints once the button is lit or
    // on.
    if (noDraw && !rollover)
        return true;
    const int32_t sub = getSubFrame();
    const bool on = value->getValue() > value->getMin() || sub == 1;
    // A value above its minimum lights the button except for the multiple kind, which needs a
    // sub-frame above zero.
    const bool lit = sub > 0 || (on && getKind() != kMultiple);
    if (noDraw && !lit && !on)
        return true;
    UScheme* scheme = getScheme();
    if (!scheme)
        return true;
    const bool hasTitle = !name.isEmpty();
    {
        // The port lives in this inner block so that it is gone before showFocus draws.
        UDrawPort port(this);
        URect bounds(0, 0, getWidth(), getHeight());
        const URect bevel(0, 0, getWidth() - 1, getHeight() - 1);
        // No-draw without a title skips the face, yet the bevel below may still be drawn.
        if (!(noDraw && !hasTitle)) {
            if (!rollover) {
                port.setBrush(scheme->getBrush(kBrushButtonFace));
                port.fillRect(bounds);
            } else if (lit) {
                UColor face;
                // The default scheme's rollover colour is preferred to that of the view's own
                // scheme, with a standard grey when the name is not found.
                UScheme* application = UScheme::getDefault() ? UScheme::getDefault() : scheme;
                if (!application->findNamedColor("rolloverButton", face))
                    face = UColor::standard(kStandardGray10);
                port.setBrush(UBrush(face));
                port.fillRect(bounds);
            }
        }
        if (!(rollover && !lit && !on))
            scheme->drawButtonBorder(port, bevel, on);

        const bool enabled = value->isEnabled();
        int32_t titleLeft = 0;
        if (bitmap) {
            URect r(0, 0, bitmap->getWidth(), bitmap->getHeight());
            if (!hasTitle) {
                r.centerIn(bounds);
            } else {
                r.centerVerticallyIn(bounds);
                // Beside a title the bitmap starts at x = 3. One 16 wide ends at 19, so the title
                // starts at 22, or at 23 when the pressed look has moved the bitmap by one.
                r.offset(3 - r.left, 0);
            }
            if (on && (!rollover || noDraw))
                r.offset(1, 1);
            port.drawBitmapAt(bitmap, UPoint(r.left, r.top), enabled ? UBitmap::kModeTransparent : UBitmap::kModeDisabledDefaultKey);
            titleLeft = r.right + 3;
        }
        if (hasTitle) {
            UFont font(scheme->getFont(kFontSmallLabel));
            font.setTextMode(0);
            font.setColor(scheme->getColor(enabled ? kColorLabel : kColorLabelInactive));
            port.setFont(font);
            port.drawStringAligned(name.text(), URect(titleLeft, 0, getWidth() - titleLeft, getHeight()),
                                   bitmap ? 1 : 0, 0);
        }
    }
    if (isFocusView())
        showFocus(true);
    return true;
}

bool UTransparentButton::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    invalidateRect(r);
    // A view drawn offscreen is only invalidated here; the immediate redraw is left out.
    if (!isOffscreenDrawn())
        if (UWindow* w = getWindow())
            w->redrawInvalid(true);
    return true;
}
