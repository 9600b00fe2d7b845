/*
 * Wraps a native push button in a view and ties it to a value. Attaching the view creates the
 * native control, and removal or destruction takes it down; in between, nativeWindow tells the
 * methods whether there is one. Clicks and Return that reach the view end in press(), which writes
 * the value's maximum, while painting comes back through drawNativeItem(). Native messages pass
 * through buttonProc(), which hands on what it does not consume to the procedure saved in
 * previousButtonProc. The help button reuses all this and turns a change of its value into a help
 * topic. Loading the code also registers a factory for the standard controls.
 */
#include "framework/gui/controls/UTextButton.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/UOnlineHelp.h"
#include "framework/gui/controls/UScrollBar.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/draw/UScreen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UToolTipCollection.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Button.h"

namespace {

constexpr int32_t kButtonReturnKey = 4;

// The current scheme wins over the default one. Both can be null, so callers test the result.
UScheme* scheme()
{
    return UScheme::getCurrent() ? UScheme::getCurrent() : UScheme::getDefault();
}

// The procedure of the button class before buttons were subclassed; shared by all.
platform::WindowProc previousButtonProc = nullptr;

platform::LResult buttonProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                             platform::LParam lParam)
{
    // Runs before the controller gets a chance to return early, so tooltips also see the keys it
    // consumes.
    UToolTipCollection::relayFromControl(hwnd, message, wParam, lParam);
    // Key commands and focus moves come before the button's own keys.
    UController* controller = UController::getInstance();
    // In the Win32 numbering this range also takes in WM_CHAR and WM_SYSKEYDOWN.
    if (controller && message >= platform::WM_KEYDOWN && message <= platform::WM_SYSKEYUP) {
        // The current message supplies the fields this procedure is not given; the four known ones
        // are then overwritten.
        platform::Message m = platform::currentMessage();
        m.window = hwnd, m.message = message, m.wParam = wParam, m.lParam = lParam;
        if (controller->handleKeyMessage(m))
            return 0;
    }
    return platform::callWindowProc(previousButtonProc, hwnd, message, wParam, lParam);
}

// One zero side is enough to replace the whole rectangle, position included: with scheme metrics
// of 80 and 20, (10,10,60,10) becomes (0,0,80,20). Without a scheme it stays as given.
URect buttonRect(const URect& r)
{
    if (r.getWidth() != 0 && r.getHeight() != 0)
        return r;
    UScheme* s = scheme();
    if (!s)
        return r;
    return URect(0, 0, s->getMetric(UScheme::findMetricIndex("buttonwidth")),
                 s->getMetric(UScheme::findMetricIndex("buttonheight")));
}

UControl* makeStandardControl(int32_t type, const URect& r, int32_t style, UValue* value, const char* title)
{
    switch (type) {
    case 0:
        return new UTextButton(r, style, value, title);
    case 1:
        // The title travels as the help topic, and the null title makes the label the translated
        // "Help". The value is not passed on.
        return new UHelpButton(r, style, nullptr, title);
    case 2:
        return new UCheckBox(r, value, title);
    case 3:
        return new URadioButton(r, value, title);
    case 4:
        return new UScrollBar(r, style, value); // style: the orientation
    case 5:
        return new USlider(r, style, value);
    default:
        return nullptr;
    }
}

// The comma expression exists for its side effect: initialising this constant installs the
// factory, with no explicit call needed.
[[maybe_unused]] const bool factoryInstalled = (UScheme::setControlFactory(&makeStandardControl), true);

} // namespace

// ---- UTextButton ----

UTextButton::UTextButton(const URect& rect, int32_t flags, UValue* v, const char* title)
    : UDialogControl(buttonRect(rect), FString(title ? title : ""), v), buttonFlags(flags)
{
    setFlag(kRelayout, true);
    setFocusable(true);
}

UTextButton::UTextButton(const UTextButton& other)
    : UDialogControl(other), isDefault(other.isDefault), buttonFlags(other.buttonFlags), active(other.active)
{
    // With a shared handle, deleting one button would destroy the other's window.
    nativeWindow = nullptr; // its own native control comes when it is attached
}

// Covers a button deleted while still attached; after removed() the handle is already null and
// nothing happens.
UTextButton::~UTextButton()
{
    destroyNativeControl();
}

void UTextButton::update(CmObject* sender, int32_t code)
{
    // Without a native control the change is passed over here; createNativeControl() reads the
    // enabled state itself later.
    if (sender == value && code == kChanged && nativeWindow)
        setControlEnabled(value->getIValue2()->isEnabled());
}

int32_t UTextButton::notify(FMessage& message)
{
    if (message.isNamed("Wheel"))
        return 0; // a button never turns on the wheel
    return UControl::notify(message);
}

bool UTextButton::draw(const URect& update)
{
    // The native control paints itself; only sub-views are ours.
    for (UView* v : getSubViews())
        if (v->isVisible())
            v->draw(update);
    return true;
}

bool UTextButton::onActivate(bool state)
{
    active = state;
    return UView::onActivate(state);
}

// The rectangle is ignored because drawNativeItem() paints the whole button each time.
bool UTextButton::invalidateRect(const URect&)
{
    if (nativeWindow)
        platform::invalidateRect(nativeWindow, nullptr, true);
    return true;
}

// For a range of 0..100 a press stores 100. A disabled value is left alone but still gives true;
// only a missing value gives false.
bool UTextButton::press()
{
    if (!value)
        return false;
    if (value->getIValue2()->isEnabled())
        value->getIValue2()->setValue(value->getIValue2()->getMax());
    return true;
}

bool UTextButton::onMouseDown(const UPoint&)
{
    return press();
}

bool UTextButton::onKeyDown(const UKeyCode& key)
{
    if (value && key.code == kButtonReturnKey)
        return press();
    return false;
}

void UTextButton::focusIn()
{
    if (!nativeWindow)
        return;
    // A button without a value may take the focus; one with a disabled value may not.
    if (!value || value->getIValue2()->isEnabled())
        platform::setFocus(nativeWindow);
}

bool UTextButton::resizeSubViews(const URect& oldClient)
{
    if (!nativeWindow)
        return true;
    if (oldClient == getClientRect())
        return UDialogControl::resizeSubViews(oldClient);
    // A child window is placed in its parent window's coordinates, so the view's offset is summed
    // up from zero. An origin of (40,60) and a size of 80 by 20 give (40,60,120,80).
    UPoint origin;
    addWindowOffset(origin);
    platform::moveWindow(nativeWindow, {origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight()}, true);
    return true;
}

void UTextButton::autoSize(int32_t, int32_t)
{
    UScheme* s = scheme();
    if (getName().isEmpty() || !s)
        return;
    const int32_t width = UOffscreen::measureStringWidth(s->getFont(UScheme::findFontIndex("label")), getName().text()) + 25;
    const URect& now = getSize();
    if (now.getWidth() >= width)
        return;
    // The attached edge stays put. Growing 100..150 to a width of 80 gives 100..180 when attached
    // left and 70..150 when attached right. With neither or both, the middle is kept: (100 + 150 -
    // 80) / 2 = 85, so 85..165.
    URect r = now;
    const uint32_t sides = getAttachment() & (kAttachLeft | kAttachRight);
    if (sides == kAttachLeft) {
        r.right = r.left + width;
    } else if (sides == kAttachRight) {
        r.left = r.right - width;
    } else {
        r.left = (now.left + now.right - width) / 2;
        r.right = r.left + width;
    }
    if (getParent())
        getParent()->resizeChild(this, r, isVisible());
    else
        setSize(r, false);
}

bool UTextButton::removed(UView* parent)
{
    destroyNativeControl();
    return UView::removed(parent);
}

bool UTextButton::attached(UView* parent)
{
    // Needs getWindow() to reach a window that already has a handle; otherwise the button goes on
    // without a native control.
    createNativeControl();
    return UControl::attached(parent);
}

void UTextButton::createNativeControl()
{
    UWindow* window = getWindow();
    if (nativeWindow || !window || !window->getHandle())
        return;
    UPoint origin;
    addWindowOffset(origin);
    // Drawn by the view in its scheme's look (WM_DRAWITEM), not in the system's colours.
    const uint32_t style = platform::WS_CHILD | platform::WS_VISIBLE | platform::BS_OWNERDRAW;
    nativeWindow = platform::createWindow(platform::kButtonClass, getName().text(), style, 0,
                                          {origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight()},
                                          window->getHandle(), nullptr);
    if (!nativeWindow)
        return; // no button class on this system: the view still takes clicks and Return
    // Links the handle back to this view; destroyNativeControl() cuts the link again.
    platform::setUserData(nativeWindow, this);
    platform::WindowProc previous = platform::setWindowProc(nativeWindow, &buttonProc);
    // Saving buttonProc as its own predecessor would make it call itself without end.
    if (previous != &buttonProc)
        previousButtonProc = previous;
    if (UScheme* s = scheme()) {
        const platform::FontSpec font = s->getFont(UScheme::findFontIndex("label")).createNativeFont();
        // The message is sent, not posted, so the local font still exists while it is handled.
        platform::sendMessage(nativeWindow, platform::WM_SETFONT, platform::WParam(&font), 0);
    }
    // Catches up on a value that was disabled before there was a native control for update() to
    // act on.
    if (value && !value->getIValue2()->isEnabled()) {
        platform::enableWindow(nativeWindow, false);
        setFocusable(false);
    }
}

void UTextButton::destroyNativeControl()
{
    if (!nativeWindow)
        return;
    // The member and the user data are cleared first, so messages sent during destruction no
    // longer lead back to this view.
    platform::WindowHandle h = nativeWindow;
    nativeWindow = nullptr;
    platform::setUserData(h, nullptr);
    platform::destroyWindow(h);
}

void UTextButton::setDefaultButton(bool on)
{
    // Kept even without a native control, so that the first painting already shows the frame.
    isDefault = on;
    if (!nativeWindow)
        return;
    // The default button's frame is the view's own drawing.
    platform::invalidateRect(nativeWindow, nullptr, true);
    platform::updateWindow(nativeWindow);
}

bool UTextButton::drawNativeItem(const platform::DrawItem& item)
{
    UScheme* s = getScheme() ? getScheme() : scheme();
    if (!s || !item.dc)
        return false;
    const bool pressed = item.state & platform::ODS_SELECTED;
    const bool enabled = !(item.state & platform::ODS_DISABLED);
    const URect r(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
    // The inner block ends the port's life before the screen it draws on is released.
    auto* screen = new UScreen(nullptr, item.dc);
    {
        UDrawPort port(screen, r);
        if (pressed)
            s->drawPressedButton(port, r, nullptr, false);
        else
            s->drawButton(port, r, nullptr);
        UFont font = s->getFont(0);
        if (!enabled)
            font.setColor(s->getColor(21));
        port.setFont(font);
        URect text = r;
        if (pressed)
            text.offset(1, 1);
        port.drawStringAligned(getName().text(), text, 0, 0);
        if (enabled && isDefault) {
            port.setPen(s->getPen(6));
            port.frameRect(r);
        }
    }
    screen->release();
    // Pressed, the focus rectangle moves by one pixel like the text: for an 80 by 20 button
    // (4,4,76,16) becomes (5,5,77,17).
    if (enabled && (item.state & platform::ODS_FOCUS))
        platform::drawFocusRect(*item.dc, pressed ? platform::IRect{r.left + 5, r.top + 5, r.right - 3, r.bottom - 3}
                                                  : platform::IRect{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4});
    return true;
}

void UTextButton::setControlEnabled(bool on)
{
    enable(on);
    setFocusable(on);
}

// ---- UHelpButton ----

UHelpButton::UHelpButton(const URect& rect, int32_t flags, const char* title, const char* helpTopic)
    : UTextButton(rect, flags, nullptr, title ? title : translateText("Help")), topic(helpTopic ? helpTopic : "")
{
    // It hears its value only as the value's target.
    value->setTarget(this, 0, false);
    value->removeDependent(this);
}

UHelpButton::UHelpButton(const UHelpButton& other) : UTextButton(other), topic(other.topic) {}

// Reacts to a change to a non-zero value, so a press shows help and a reset to 0 does not. The
// button's own topic comes first, then the window's identifier; with both empty nothing is shown.
void UHelpButton::update(CmObject* sender, int32_t code)
{
    UOnlineHelp* help = UOnlineHelp::getInstance();
    if (sender != value || code != kChanged || !help || value->getValue() == 0)
        return;
    if (!topic.isEmpty()) {
        help->showTopic(topic.text());
        return;
    }
    if (UWindow* window = getWindow(); window && !window->getIdentifier().isEmpty())
        help->showTopic(window->getIdentifier().text());
}

bool UHelpButton::attached(UView* parent)
{
    // An empty topic leaves the window's identifier as it is, whereas setHelpTopic() passes on an
    // empty one too.
    if (UWindow* window = getWindow(); window && !topic.isEmpty())
        window->setIdentifier(topic);
    return UTextButton::attached(parent);
}

void UHelpButton::setHelpTopic(const char* text)
{
    topic = FString(text ? text : "");
    if (UWindow* window = getWindow())
        window->setIdentifier(topic);
}
