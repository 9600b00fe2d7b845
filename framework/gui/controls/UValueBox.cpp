/*
 * Shows a value as text with optional arrows, a value bar and a popup slider, and changes it by
 * keys, wheel, mouse or typed text. Typing belongs to the embedded edit cell, which takes over
 * drawing while open and is opened and closed by the focus. A press lands either in the frame
 * (arrows, bar) or in the client, where the shared mouse mode decides what it does. The run
 * methods follow a held button in loops that yield to the controller, and wrap their steps in
 * beginBurst and endBurst so that one gesture counts as one edit. They hold a reference to the box
 * meanwhile, since other code may drop it.
 */
#include "framework/gui/controls/UValueBox.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/window/UKeyCode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

CM_REGISTER_CLASS(UValueBox);

namespace uvalueboxlocal {

// One setting for all value boxes in the process, changed through the static setMouseMode.
int32_t mouseMode = UValueBox::kTextInput;


// View flag the box sets; nothing reads it.
constexpr uint32_t kValueBoxFlag = 0x8;

constexpr int32_t kFirstRepeatMs = 200;
constexpr int32_t kRepeatMs = 50;
constexpr int32_t kClickSecondMs = 300;
constexpr int32_t kClickThirdMs = 100;
constexpr int32_t kClickRepeatMs = 30;

// The caller owns the reference the new value starts with; init releases it once the control holds
// its own.
UValue* newBoxIntValue(int32_t initial, int32_t minimum, int32_t maximum)
{
    auto* v = new UIntValue(minimum, maximum);
    v->setValue(initial);
    // Nobody watches it yet: the change of the initial value is nobody's news.
    if (FDependencies* manager = FDependencies::getInstance())
        manager->cancelDeferred(v);
    return v;
}

UController* boxController()
{
    return UController::getInstance();
}

int32_t boxModifiersNow()
{
    UController* c = boxController();
    return c ? c->getModifiers() : 0;
}

int32_t boxButtonsHeld()
{
    // An installed hook replaces the controller's reading entirely.
    if (UView::hooks.getMouseButtons)
        return UView::hooks.getMouseButtons();
    UController* c = boxController();
    return c ? c->getMouseButtons() : 0;
}

// While a press is followed the box holds the mouse, as the view the
// controller names: what the user plays meanwhile may go into its value.
class HeldMouse
{
public:
    explicit HeldMouse(UView* box) : c(boxController()), view(box)
    {
        // The capture is taken only when it is free. Otherwise the pointer is cleared, so the
        // destructor leaves another view's capture alone.
        if (c && !c->getCaptureView())
            c->setCaptureView(view);
        else
            c = nullptr;
    }
    ~HeldMouse()
    {
        // The capture may have passed to another view during the loop, so it is cleared only while
        // it still names this one.
        if (c && c->getCaptureView() == view)
            c->setCaptureView(nullptr);
    }
    HeldMouse(const HeldMouse&) = delete;
    HeldMouse& operator=(const HeldMouse&) = delete;

private:
    UController* c;
    UView* view;
};

void growBy(URect& r, int32_t d)
{
    r.left -= d;
    r.top -= d;
    r.right += d;
    r.bottom += d;
}

} // namespace uvalueboxlocal

using namespace uvalueboxlocal;

UValueBox::UValueBox() = default;

// The base constructor needs a value, so a missing one is replaced in the initialiser by an
// integer from 0 to 100. init is then told that the box made it.
UValueBox::UValueBox(const URect& size, int32_t style, UValue* v, const FString& name, int32_t textWidth)
    : UTextDisplay(size, style, v ? v : newBoxIntValue(0, 0, 100), name, textWidth)
{
    init(v == nullptr);
}

UValueBox::UValueBox(const URect& size, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                     const FString& name, int32_t textWidth)
    : UTextDisplay(size, style, newBoxIntValue(initial, minimum, maximum), name, textWidth)
{
    init(true);
}

UValueBox::UValueBox(const UValueBox& other)
    : UTextDisplay(other), cell(other.cell), barHeightAdded(other.barHeightAdded)
{
    // The copied cell has to be attached to this box and its value, not to those of the source.
    cell.attach(this, value);
}

UValueBox::~UValueBox() = default;

void UValueBox::init(bool ownValue)
{
    // The control holds its own reference; the box keeps no other.
    if (ownValue)
        value->release();
    if (!getName().isEmpty() && !(style & kLabelFitsName))
        autoSize(0, 0);
    // Needed even after the sizing above, which is skipped for some styles and does nothing for a
    // box without a name.
    updateClientRect();
    cell.attach(this, value);
    cell.setFlag(UTextEditCell::kCloseWindow, (style & kCloseOnEditEnd) != 0);
    setFocusable(true);
    setFlag(kValueBoxFlag, true);
}

int32_t UValueBox::getMouseMode()
{
    return mouseMode;
}

bool UValueBox::setMouseMode(int32_t mode)
{
    // A mode out of range is refused and the current one stays.
    if (mode < kTextInput || mode > kDragSteps)
        return false;
    mouseMode = mode;
    return true;
}

// ---- Steps ----

void UValueBox::step(int32_t n)
{
    // A wide range without fixed steps moves by a share of its length. On a linear value from 0 to
    // 1000 a step is 0.01, or 10 units, and a fine one is 0.0005. A range of 0 to 149 still goes
    // unit by unit. The 64-bit difference cannot overflow, even across the full int32 range.
    if (!value->isStepped() && int64_t(value->getMax()) - value->getMin() > 149) {
        float x = value->getIValue2()->getNormalized() + float(n) * (value->isFineStep() ? 0.0005f : 0.01f);
        // Steps past either end stop there.
        x = std::clamp(x, 0.0f, 1.0f);
        value->setNormalized(x);
        value->notifyTarget();
        return;
    }
    for (int32_t i = 0; i < std::abs(n); ++i)
        n > 0 ? value->increment() : value->decrement();
}

void UValueBox::beginBurst()
{
    if (value->isNotifyOnEdit())
        value->beginEdit();
}

void UValueBox::endBurst()
{
    if (value->isNotifyOnEdit())
        value->endEdit();
    // The close is posted, not carried out, because callers still use the box after this returns.
    if (style & kCloseAfterStep)
        if (UWindow* w = getWindow())
            UWindow::postCloseMessage(w);
}

void UValueBox::framedUnitSteps(bool up, int32_t count)
{
    // The whole series shares one edit, so a page key's ten steps count as one change. These steps
    // are single increments even where step would move by a share of the range.
    beginBurst();
    for (int32_t i = 0; i < count; ++i)
        up ? value->increment() : value->decrement();
    endBurst();
}

bool UValueBox::trackingStep()
{
    UController* c = boxController();
    // False without a controller, when yield fails or on quitting, so a press loop ends even with
    // the button still down.
    return c && c->yield() && !c->isQuitting();
}

// ---- Messages and keys ----

void UValueBox::update(CmObject* sender, int32_t code)
{
    if (sender == value && code == kChanged && isVisible() && (style & kValueBar)) {
        UDrawPort port(this);
        // The bar lies below the client rectangle, so it is drawn in frame coordinates.
        port.useFrameCoordinates();
        drawValueBar(port);
    }
    UControl::update(sender, code);
}

int32_t UValueBox::notify(FMessage& message)
{
    if (!message.isNamed("Wheel"))
        return UTextDisplay::notify(message);
    // A disabled value, or a turn on axis 2, gets the same answer as a handled turn but makes no
    // step.
    if (!value->isEnabled() || (message.hasAttribute("Axis") && message.getIntAttribute("Axis") == 2))
        return 1;
    int64_t d = message.getIntAttribute("Distance");
    // The sign is turned in 64 bits, where even the lowest int32 value can be negated.
    if (value->getKind() == UValue::kKindReversed)
        d = -d;
    // One step a message, however far the wheel says it turned.
    value->beginEdit();
    step(d > 0 ? 1 : -1);
    value->setEditing(false);
    return 1;
}

bool UValueBox::onKeyDown(const UKeyCode& key)
{
    // Tests for Ctrl alone; Ctrl with another modifier goes to the edit cell below.
    if (key.modifiers == kModifierCtrl) {
        if (key.character == '+' || key.character == '-') {
            framedUnitSteps(key.character == '+', 1);
            return true;
        }
        return cell.onKeyDown(key);
    }
    if (key.modifiers != 0)
        return cell.onKeyDown(key);
    switch (key.code) {
    case UKeyCode::kUp:
        framedUnitSteps(true, 1);
        return true;
    case UKeyCode::kDown:
        framedUnitSteps(false, 1);
        return true;
    case UKeyCode::kPageUp:
        framedUnitSteps(true, 10);
        return true;
    case UKeyCode::kPageDown:
        framedUnitSteps(false, 10);
        return true;
    default:
        return cell.onKeyDown(key);
    }
}

bool UValueBox::onKeyUp(const UKeyCode& key)
{
    return cell.onKeyUp(key);
}

// ---- Focus and the edit cell ----

bool UValueBox::isFocusable()
{
    // Focus means opening the text cell, so it is refused in the stepping mouse modes and for the
    // popup styles.
    if (!(flags & kFocusable) || mouseMode != kTextInput || (style & (kHorizontalPopup | kVerticalPopup)))
        return false;
    if (!(style & kValueBar) || UController::getLastMouseButtons() != 1)
        return true;
    // A press on the value bar does not open the cell.
    UPoint click = UController::getLastClickPosition();
    screenToLocal(click);
    // The lowest six pixels belong to the bar, matching the test in onMouseDown: in a box 20 high,
    // y = 13 opens the cell and y = 14 does not.
    return getHeight() - click.y > 6;
}

void UValueBox::focusIn()
{
    // Set again at each opening, before the cell opens, so it follows the box's current style.
    cell.setFlag(UTextEditCell::kKeepFocus, (style & kKeepFocusAfterEdit) != 0);
    cell.open(getTextFont(), getBrush(), getTextAlignment());
}

void UValueBox::focusOut()
{
    cell.close();
}

void UValueBox::setValue(UValue* v)
{
    // The cell was attached to the old value, so it has to change together with the control.
    cell.setValue(v);
    UControl::setValue(v);
}

void UValueBox::showFocus(bool show)
{
    if (!isFramed() || isLedLook() || getName().isEmpty())
        return;
    URect r = client;
    growBy(r, dataFieldBorder());
    if (!(style & kNoArrows))
        r.right += kArrowWidth;
    if (style & kValueBar)
        r.bottom += kBarHeight;
    drawFocusMark(r, 5, show);
}

// ---- Geometry ----

void UValueBox::updateClientRect()
{
    UTextDisplay::updateClientRect();
    // The arrows and the bar are cut out of the client the base laid out. drawFrame and drawArrows
    // add them back to find the outer rectangle.
    if (!(style & kNoArrows))
        client.right -= arrowWidth();
    if (style & kValueBar) {
        client.top += 2;
        client.bottom -= 4;
    }
}

void UValueBox::autoSize(int32_t, int32_t)
{
    if (getName().isEmpty())
        return;
    updateClientRect();
    int32_t d = client.getWidth() + nameWidth(labelFontIndex()) + 4;
    d += isLedLook() ? kLedArrowWidth : 2 * dataFieldBorder() + kArrowWidth;
    int32_t g = size.getHeight();
    bool addsBar = false;
    // The bar's height is added once. Without the flag each call would add it to the already grown
    // size, and the box would get taller every time.
    if ((style & kValueBar) && !barHeightAdded) {
        g += kBarHeight;
        addsBar = true;
    }
    if (size.getWidth() == d && size.getHeight() == g)
        return;
    URect r(size.left, size.top, size.left + d, size.top + g);
    // A parent does the resizing itself, and is told whether the box is visible.
    if (parent)
        parent->resizeChild(this, r, isVisible());
    else
        setSize(r, false);
    if (addsBar)
        barHeightAdded = true;
}

URect UValueBox::valueBarArea()
{
    URect bar(1, client.bottom, client.getWidth() - 1, client.bottom + kBarHeight);
    if (isFramed())
        growBy(bar, dataFieldBorder() - 1);
    return bar;
}

int32_t UValueBox::barHandleLeft(const URect& bar)
{
    const float x = value->getIValue2()->getNormalized();
    // Three pixels are kept free for the handle, so it stays inside at the maximum. In a bar from
    // 0 to 103 the handle starts at 0, 50 and 100 for positions 0, 0.5 and 1.
    return bar.left + int32_t(std::lround(double(bar.right - bar.left - 3) * double(x)));
}

// ---- Drawing ----

UColor UValueBox::namedColor(const char* name)
{
    UColor c = UColor::standard(15);
    if (UScheme* s = scheme())
        s->getNamedColor(name, 15, c);
    return c;
}

bool UValueBox::draw(const URect& update)
{
    // An open cell covers the text, so it draws the background and the normal text is skipped.
    if (cell.isOpen()) {
        cell.drawBackground(update);
        return true;
    }
    return UTextDisplay::draw(update);
}

bool UValueBox::drawRect(const URect& r)
{
    if (cell.isOpen()) {
        cell.refresh();
        return true;
    }
    return UTextDisplay::drawRect(r);
}

bool UValueBox::drawFrame(const URect&)
{
    // Without arrows, frame, bar and name there is nothing to draw outside the client.
    if ((style & kNoArrows) && !isFramed() && !(style & kValueBar) && getName().isEmpty())
        return true;
    if (style & kInvisible)
        return true;
    UDrawPort port(this);
    port.useFrameCoordinates();
    URect r = client;
    if (style & kValueBar)
        r.bottom += kBarHeight;
    if (!(style & kNoArrows)) {
        r.right += arrowWidth();
        // The LED arrows fill their background, so they come before the frame. In the other look
        // the scheme's frame comes first and the arrow buttons go on top of it.
        if (isLedLook())
            drawArrows(port, 0);
    }
    if (isFramed()) {
        if (isLedLook()) {
            drawLedFrame(port, r);
        } else if (UScheme* s = scheme()) {
            growBy(r, dataFieldBorder());
            s->drawFrame(port, r, value->isEnabled() ? UScheme::kFrameDataField : UScheme::kFrameDialogField, nullptr);
        }
    }
    if (!(style & kNoArrows) && !isLedLook())
        drawArrows(port, 0);
    if (style & kValueBar)
        drawValueBar(port);
    if (!getName().isEmpty())
        drawLabel(port, r);
    return true;
}

void UValueBox::drawArrows(UDrawPort& port, int32_t pressed)
{
    URect g = client;
    g.right += arrowWidth();
    if (isFramed())
        growBy(g, dataFieldBorder() - 1);
    // Set after the growing, so the column extends up, down and to the right but never reaches
    // into the text.
    g.left = client.right;
    const int32_t m = (g.top + g.bottom) / 2;
    UScheme* s = scheme();
    if (isLedLook()) {
        if (!(style & kFlatLook)) {
            URect fill = g;
            if (style & kValueBar) {
                fill.top -= 4;
                fill.bottom += 4;
            }
            port.setBrush(getBrush());
            port.fillRect(fill);
        }
        port.setPen(UPen(getLedGadgetColor()));
    } else {
        if (s) {
            port.setBrush(s->getBrush(0));
            port.fillRect(g);
            s->drawFrame(port, URect(g.left, g.top, g.right, m),
                         pressed == 1 ? UScheme::kFrameFlat : UScheme::kFrameRaised, nullptr);
            s->drawFrame(port, URect(g.left, m, g.right, g.bottom),
                         pressed == 2 ? UScheme::kFrameFlat : UScheme::kFrameRaised, nullptr);
        }
        if (value->isEnabled() || !s)
            port.setPen(UPen(UColor::standard(0)));
        else
            port.setPen(s->getPen(21));
    }
    const int32_t cx = g.left + (g.right - g.left) / 2;
    const int32_t u = g.top + (m - g.top) / 2;
    const int32_t d = m + (g.bottom - m) / 2;
    const auto line = [&port](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        port.moveTo(UPoint(x0, y0));
        port.lineTo(UPoint(x1, y1));
    };
    // Each arrow is built from three horizontal lines: the upper one widens downward to its base,
    // the lower one narrows downward to its tip.
    line(cx, u - 2, cx, u - 2);
    line(cx - 1, u - 1, cx + 1, u - 1);
    line(cx - 2, u, cx + 2, u);
    line(cx - 2, d - 1, cx + 2, d - 1);
    line(cx - 1, d, cx + 1, d);
    line(cx, d + 1, cx, d + 1);
}

void UValueBox::drawValueBar(UDrawPort& port)
{
    if (!(style & kValueBar))
        return;
    if (!(style & kFlatLook)) {
        port.setBrush(getBackground());
        // Also covers the two rows above and four below that updateClientRect took from the
        // client. The flat look leaves them as they are.
        port.fillRect(URect(client.left, client.top - 2, client.right, client.bottom + 4));
    }
    URect bar = client;
    if (isFramed()) {
        growBy(bar, dataFieldBorder() - 1);
        bar.right -= 1;
    }
    bar.top = bar.bottom;
    bar.bottom = bar.top + kBarHeight;
    bar.left += 1;
    bar.top += 1;
    bar.right -= 1;
    bar.bottom -= 4;
    port.setBrush(UBrush(namedColor("valuebarback")));
    port.fillRect(bar);
    const int32_t h = barHandleLeft(bar);
    URect filled(bar.left, bar.top, h, bar.bottom);
    if (style & kBarFromCentre) {
        const int32_t c = bar.left + (bar.right - bar.left - 3) / 2;
        // The fill runs between the centre and the nearer edge of the handle. In a bar from 0 to
        // 103 the centre is 50: a handle at 80 fills 50 to 80, one at 20 fills 23 to 50.
        filled = c < h ? URect(c, bar.top, h, bar.bottom) : URect(h + 3, bar.top, c, bar.bottom);
    }
    port.setBrush(UBrush(namedColor("valuebar")));
    port.fillRect(filled);
    port.setBrush(UBrush(namedColor("valuebarhandle")));
    // Drawn last, so the handle stays visible on top of the fill.
    port.fillRect(URect(h, bar.top, h + 3, bar.bottom));
}

// ---- Mouse ----

void UValueBox::openPopup(bool below)
{
    UPoint p = below ? UPoint(getWidth() / 2, getHeight() + 5) : UPoint(getWidth() + 10, getHeight() / 2);
    getScreenPosition(p);
    openPopupSlider(this, p, value, below ? 8 : 1);
}

bool UValueBox::onFrameMouseDown(const UPoint& p, int32_t)
{
    if (!value->isEnabled())
        return true;
    if (resetToDefault())
        return false;
    if (!(style & kNoArrows)) {
        const int32_t r = client.right, h = size.getHeight();
        if (URect(r, 0, r + kArrowWidth, h / 2).contains(p) || URect(r, h / 2, r + kArrowWidth, h).contains(p)) {
            runArrowRepeat(p);
            return true;
        }
    }
    if (style & kValueBar) {
        const URect bar = valueBarArea();
        if (bar.contains(p)) {
            const int32_t handle = barHandleLeft(bar);
            // In slider mode 1 only a press on the three-pixel handle opens the popup; in other
            // modes the whole bar does.
            if (USlider::getSliderMode() != 1 || (p.x >= handle && p.x < handle + 3)) {
                openPopup(true);
                return true;
            }
        }
    }
    return false;
}

void UValueBox::runArrowRepeat(const UPoint& press)
{
    // The value's target may take the box out of its window while it is held.
    addRef();
    HeldMouse held(this);
    const int32_t r = client.right, h = size.getHeight();
    const URect up(r, 0, r + kArrowWidth, h / 2), down(r, h / 2, r + kArrowWidth, h);
    // For a reversed value the upper arrow decrements and the lower one increments.
    const bool reversed = value->getKind() == UValue::kKindReversed;
    // Due immediately, so the first pass of the loop already makes a step.
    uint32_t next = platform::tickCount();
    uint32_t delay = kFirstRepeatMs;
    int32_t shown = 0;
    UPoint at = press;
    bool going = true;
    while (going) {
        const int32_t state = up.contains(at) ? 1 : down.contains(at) ? 2 : 0;
        if (state != shown) {
            shown = state;
            if (!isLedLook()) {
                UDrawPort port(this);
                port.useFrameCoordinates();
                drawArrows(port, state);
            }
        }
        const uint32_t now = platform::tickCount();
        // The signed difference stays right when the tick counter wraps. Steps come at about 0,
        // 200, 250 and 300 ms, and an interval that ends with the pointer off the arrows passes
        // without one.
        if (int32_t(now - next) >= 0) {
            if (state != 0)
                framedUnitSteps((state == 1) != reversed, 1);
            next = now + delay;
            if (delay < 298)
                delay = kRepeatMs;
        }
        going = trackingStep();
        getMousePosition(at);
        // The mouse position is relative to the client while the arrow rectangles are in frame
        // coordinates, so the client's origin is added.
        at.x += client.left;
        at.y += client.top;
        going = going && boxButtonsHeld() != 0;
    }
    // A step may have taken the box out of its window, so it is redrawn only while still attached.
    if (!isLedLook() && isAttached()) {
        UDrawPort port(this);
        port.useFrameCoordinates();
        drawArrows(port, 0);
    }
    release();
}

bool UValueBox::onMouseDown(const UPoint& p)
{
    if (!value->isEnabled())
        return true;
    if (resetToDefault())
        return true;
    const int32_t buttons = UController::getLastMouseButtons();
    if ((style & kValueBar) && buttons == 1 && getHeight() - p.y <= 6) {
        if (USlider::getSliderMode() == 1)
            return false;
        openPopup(true);
        return true;
    }
    // Only Alt by itself counts; with another modifier the press goes on to the mouse mode.
    if (boxModifiersNow() == kModifierAlt && !(style & kNoAltPopup)) {
        openPopup(false);
        return true;
    }
    if (buttons == 2) {
        runMiddleButton(p);
        return true;
    }
    UController* c = boxController();
    switch (mouseMode) {
    case kTextInput:
        if (!(style & (kHorizontalPopup | kVerticalPopup))) {
            if (buttons != 1)
                return false;
            cell.takeFocus();
            return true;
        }
        // With a popup style button 4 is the way to the text cell, and the other buttons left here
        // open the slider.
        if (buttons == 4)
            cell.takeFocus();
        else
            openPopup(!(style & kVerticalPopup));
        return true;
    case kClickSteps:
    case kDragSteps:
        if (mouseMode == kDragSteps && buttons == 4) {
            cell.takeFocus();
            return true;
        }
        // Checked before stepping, so the second press of a double click asks for the focus
        // instead of changing the value again.
        if (c && c->isDoubleClick()) {
            c->setFocusView(this);
            return true;
        }
        if (mouseMode == kClickSteps) {
            // Button 1 steps down and the others up; a reversed value swaps the two.
            const int32_t direction = buttons == 1 ? -1 : 1;
            runClickRepeat(value->getKind() == UValue::kKindReversed ? -direction : direction);
        } else if (buttons == 1) {
            runDrag();
        } else {
            cell.takeFocus();
        }
        return true;
    default:
        return true;
    }
}

void UValueBox::runClickRepeat(int32_t direction)
{
    addRef();
    HeldMouse held(this);
    beginBurst();
    step(direction);
    uint32_t next = platform::tickCount() + kClickSecondMs;
    int32_t stepsDone = 1;
    while (trackingStep() && boxButtonsHeld() != 0) {
        const uint32_t now = platform::tickCount();
        if (int32_t(now - next) < 0)
            continue;
        step(direction);
        ++stepsDone;
        // The pace rises in two stages: steps come at about 0, 300, 400, 430 and 460 ms.
        next = now + (stepsDone == 2 ? kClickThirdMs : kClickRepeatMs);
    }
    endBurst();
    release();
}

void UValueBox::runDrag()
{
    addRef();
    HeldMouse held(this);
    beginBurst();
    UPoint start;
    if (UController* c = boxController())
        c->getMousePosition(start);
    const bool reversed = value->getKind() == UValue::kKindReversed;
    int32_t previous = start.y;
    int32_t accumulated = 0;
    bool first = true;
    while (trackingStep() && boxButtonsHeld() != 0) {
        UPoint now;
        if (UController* c = boxController())
            c->getMousePosition(now);
        // Sideways movement changes nothing, so only the height is compared.
        if (now.y == previous)
            continue;
        accumulated += previous - now.y;
        previous = now.y;
        // The first movement gives one step at any distance, later ones a step for every three
        // pixels. From y = 100 to 98 the sum is 2 and one step up is made; on to 94 the sum is 6,
        // which makes two more.
        int32_t n = first ? (accumulated > 0) - (accumulated < 0) : accumulated / 3;
        if (reversed)
            n = -n;
        if (n != 0)
            step(n);
        if (!first)
            accumulated %= 3;
        first = false;
    }
    endBurst();
    release();
}

void UValueBox::runMiddleButton(const UPoint& press)
{
    addRef();
    HeldMouse held(this);
    beginBurst();
    bool raising = true;
    UController* c = boxController();
    // No timer is involved: each processed message brings one step, or two with Shift, while
    // button 2 stays down.
    while (c && (boxButtonsHeld() & 2) && c->processMessage()) {
        UPoint at;
        getMousePosition(at);
        // Above the press point the value rises and below it falls. At the same height the last
        // direction stays, which is rising at the start.
        if (at.y < press.y)
            raising = true;
        else if (at.y > press.y)
            raising = false;
        const int32_t times = (boxModifiersNow() & kModifierShift) ? 2 : 1;
        for (int32_t i = 0; i < times; ++i)
            raising ? value->increment() : value->decrement();
    }
    endBurst();
    release();
}
