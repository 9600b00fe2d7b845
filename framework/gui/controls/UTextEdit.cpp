/*
 * Lets the user edit a control's value by laying a native edit field over the control. Taking the
 * focus opens the field with the value's text; its window procedure then offers keys to the owner,
 * which hands them to the cell, and losing the focus closes the field and stores what was typed.
 * The kept text is the baseline that tells a real edit from an untouched field. Return and Escape
 * both close through the owner's focusOut and differ in the state they set around that call.
 * Handlers may close the field in the middle of a message, so references are held and the window's
 * user data is checked again afterwards.
 */
#include "framework/gui/controls/UTextEdit.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UToolTipCollection.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "framework/gui/window/UKeyCode.h"

CM_REGISTER_CLASS(UTextEdit);

namespace texteditcell {

// Modifier bits 1 to 3. Bit 0 is left out, so a key with just that modifier still counts as plain
// typing for the length limit.
constexpr uint8_t kAltOrCtrl = 0xe;

// The procedure the edit fields had before a cell took them over (the same for all).
platform::WindowProc previousProc = nullptr;
// Set around the owner's focusOut while Return or Enter is handled; close() reads it to decide
// whether an unchanged text may still notify the target.
bool closingWithReturn = false;
// Set while a closing cell hands the text the user typed to its value.
bool committing = false;

// Swaps the red and blue bytes and drops the top byte: 0x112233 becomes 0x332211.
platform::ColorRef nativeColor(const UColor& color)
{
    const auto rgb = uint32_t(color.getRGB());
    return platform::ColorRef((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

// Counts the bytes that do not continue a UTF-8 character (10xxxxxx): "aé" is three bytes but
// counts 2. Null counts 0.
int32_t characterCount(const char* s)
{
    int32_t n = 0;
    for (; s && *s; ++s)
        n += (uint8_t(*s) & 0xC0) != 0x80;
    return n;
}

// Bytes of the first `characters` characters.
int32_t bytesOfCharacters(const char* s, int32_t characters)
{
    // Stops at the lead byte of the first character beyond the limit, so the continuation bytes of
    // the last one kept are included. For "aéb" and 2 characters it stops at 'b' and returns 3. A
    // shorter string gives its full length; s must not be null.
    int32_t i = 0;
    for (int32_t seen = 0; s[i]; ++i) {
        if ((uint8_t(s[i]) & 0xC0) != 0x80 && seen++ == characters)
            break;
    }
    return i;
}

// An edit field of a cell whose owner is a text display takes the display's colours.
platform::LResult editColors(platform::WindowHandle edit, platform::DeviceContext* dc)
{
    // The window procedure is compared first because the user data is a cell just for fields that
    // run ours. A result of -1 means no colours were chosen here.
    if (!edit || !dc || platform::getWindowProc(edit) != &UTextEditCell::windowProc)
        return -1;
    auto* cell = static_cast<UTextEditCell*>(platform::getUserData(edit));
    if (!cell || !cell->getOwner() || !cell->getOwner()->isTypeOf("UTextDisplay"))
        return -1;
    auto* display = static_cast<UTextDisplay*>(cell->getOwner());
    const UColor text = display->getTextFont().getColor();
    UColor back = display->getBrush().getColor();
    // Equal colours would make the text invisible, so the background is inverted, as open() does
    // for the brush.
    if (back == text)
        back.invert();
    dc->setTextColor(nativeColor(text));
    dc->setBackgroundColor(nativeColor(back));
    // The brush exists once open() has made it; until then the answer is -1.
    return cell->getBrushHandle() ? platform::LResult(cell->getBrushHandle()) : -1;
}

// The comma expression installs the hook while this file's statics are initialised; the constant
// merely gives the call a place to run.
const bool colorsInstalled = (UWindow::setEditColorHook(&editColors), true);

// The next view that can take the focus after `from`, container by container
// outward, wrapping round to the window's first.
UView* nextFocusable(UView* from)
{
    UView* current = from;
    for (UView* container = from->getParent(); container; container = container->getParent()) {
        if (UView* found = container->findNextDescendant(UView::canFocusNow, nullptr, current))
            return found;
        // The container just searched becomes the position to continue after in the next one
        // outward.
        current = container;
    }
    UWindow* window = from->getWindow();
    return window ? window->getFirstFocusable() : nullptr;
}

} // namespace texteditcell


// ---- UTextEditCell ----

UTextEditCell::UTextEditCell() = default;

// The window and the native handles are not copied. Owner and value still point to those of the
// source until attach() is called, while an own value is shared and gets a reference for this
// cell.
UTextEditCell::UTextEditCell(const UTextEditCell& other)
    : CmObject(other), owner(other.owner), value(other.value), brush(other.brush), flags(other.flags & ~kClosing),
      text(other.text), maxLength(other.maxLength), ownValue(other.ownValue)
{
    if (ownValue)
        ownValue->addRef();
}

UTextEditCell::~UTextEditCell()
{
    // Closing may still write the typed text into the own value, so that reference is given up
    // afterwards.
    close();
    releaseOwnValue();
}

void UTextEditCell::releaseOwnValue()
{
    if (ownValue)
        ownValue->release();
    ownValue = nullptr;
}

bool UTextEditCell::isClosingWithReturn() { return texteditcell::closingWithReturn; }
bool UTextEditCell::isCommitting() { return texteditcell::committing; }

bool UTextEditCell::attach(UControl* o, UValue* v)
{
    // Owner and value are plain pointers without a reference of the cell's own, so both must stay
    // alive for as long as the cell may use them.
    owner = o;
    value = v;
    text = FString();
    if (value)
        value->toString(text);
    fontHandle.reset();
    return true;
}

bool UTextEditCell::attachText(UControl* o, const char* t)
{
    releaseOwnValue();
    ownValue = new UStringValue(t);
    return attach(o, ownValue);
}

void UTextEditCell::setValue(UValue* v)
{
    // A field that is open keeps what it shows; the baseline that close() compares with is what
    // changes.
    value = v;
    text = FString();
    if (value)
        value->toString(text);
}

void UTextEditCell::currentText(FString& out)
{
    if (window)
        out = FString(platform::getWindowText(window).c_str());
    else
        out = text;
}

void UTextEditCell::getText(FString& out) { currentText(out); }

void UTextEditCell::open(const UFont& font, const UBrush& given, int32_t alignment)
{
    // Set before the checks below, so getBrush() is right even when no field opens. A brush in the
    // font's colour is inverted to keep the text readable.
    brush = given;
    if (brush.getColor() == font.getColor()) {
        UColor inverted = font.getColor();
        inverted.invert();
        brush = UBrush(inverted);
    }
    // kClosing refuses a reopening from callbacks that run inside close(). The window handle is
    // needed as the parent of the field.
    if (!value || !value->isEnabled() || (flags & kClosing) || !owner || !owner->getWindow() ||
        !owner->getWindow()->getHandle())
        return;
    // An open field just gets the keyboard back; what has been typed stays.
    if (window) {
        platform::setFocus(window);
        return;
    }
    // Read afresh, since this is the baseline that close() compares the typed text with.
    text = FString();
    value->toString(text);

    // The field is a child of the window, not of the owner, so the owner's rectangle is converted
    // to window coordinates.
    UPoint topLeft(0, 0);
    owner->localToWindow(topLeft);
    URect r(topLeft.x, topLeft.y, topLeft.x + owner->getWidth(), topLeft.y + owner->getHeight());
    if (owner->isTypeOf("UTextDisplay")) {
        const int32_t margin = static_cast<UTextDisplay*>(owner)->getTextMargin();
        r.left += margin;
        r.right -= margin;
    }
    UFontMetrics metrics;
    UOffscreen::measureFontMetrics(font, metrics);
    // Bit 0x20 aligns to the bottom, 0x10 to the top, and neither centres the line. In a control
    // from 0 to 40 with a font height of 16, centring gives top (40 - 16) / 2 = 12 and bottom 28.
    if (alignment & 0x20)
        r.top = r.bottom - metrics.height + metrics.descent;
    else if (!(alignment & 0x10))
        r.top = r.top + (r.bottom - metrics.height - r.top) / 2;
    r.bottom = r.top + metrics.height;

    uint32_t style = platform::WS_CHILD | platform::WS_VISIBLE | platform::ES_AUTOHSCROLL;
    // Bit 0x2 aligns right and 0x1 left, which needs no style bit; with neither the text is
    // centred.
    if (alignment & 0x2)
        style |= platform::ES_RIGHT;
    else if (!(alignment & 0x1))
        style |= platform::ES_CENTER;
    if (flags & kMasked)
        style |= platform::ES_PASSWORD;
    platform::WindowHandle created =
        platform::createWindow(platform::kEditClass, text.text() ? text.text() : "", style, 0,
                               {r.left, r.top, r.right, r.bottom}, owner->getWindow()->getHandle(), nullptr);
    // The window member is still null here, so after a failure the cell counts as closed.
    if (!created)
        return;
    window = created;
    // The cell is stored before the procedure is replaced, so windowProc finds it from its first
    // message on.
    platform::setUserData(window, this);
    platform::WindowProc old = platform::setWindowProc(window, &windowProc);
    // Our own procedure must not be saved as the previous one, or passing a message on would call
    // windowProc without end.
    if (old != &windowProc)
        texteditcell::previousProc = old;

    // Our edit field draws its text transparently: the background brush itself
    // takes the inverted colour that keeps a text in the field's colour readable.
    brushHandle = std::make_unique<platform::Brush>();
    brushHandle->color = texteditcell::nativeColor(brush.getColor());
    // WM_SETFONT is given a pointer to this object, so it has to outlive the window; close()
    // destroys the window before resetting it.
    fontHandle = std::make_unique<platform::FontSpec>(font.createNativeFont());
    platform::sendMessage(window, platform::WM_SETFONT, platform::WParam(fontHandle.get()), 1);
    // Without margins the text starts exactly at the edges worked out above.
    platform::sendMessage(window, platform::EM_SETMARGINS, platform::EC_LEFTMARGIN | platform::EC_RIGHTMARGIN, 0);

    platform::setFocus(window);
    if (UController* c = UController::getInstance())
        c->setCaptureView(owner);
    // Selects the whole text, so the first character typed replaces it.
    platform::sendMessage(window, platform::EM_SETSEL, 0, platform::LParam(-1));
}

void UTextEditCell::close()
{
    // Makes a second or nested call harmless, as the window member is cleared before anything
    // below calls out.
    if (!window)
        return;
    // Stays set until the end, so that a callback from the value or the owner cannot open a new
    // field halfway through.
    flags |= kClosing;
    // The whole text: a field is not limited to what a fixed buffer would hold.
    const FString typed(platform::getWindowText(window).c_str());
    // Destroying the window sends it messages, among them the loss of focus. With the member and
    // the user data cleared first, windowProc passes these on and does not commit the text a
    // second time.
    platform::WindowHandle closing = window;
    window = nullptr;
    platform::setUserData(closing, nullptr);
    platform::destroyWindow(closing);
    fontHandle.reset();
    brushHandle.reset();
    // The capture is given back only if the owner still holds it; another view may have taken it
    // since.
    if (UController* c = UController::getInstance())
        if (c->getCaptureView() == owner)
            c->setCaptureView(nullptr);
    // A disabled value takes nothing, which is how Escape discards the typed text.
    if (value && value->isEnabled()) {
        if (typed.compare(text.text() ? text.text() : "") != 0) {
            storeTyped(typed);
        } else if (value->getTarget() && texteditcell::closingWithReturn) {
            // An unchanged text notifies the target after Return alone, and then just with
            // kReportUnchanged or while a modifier is held.
            UController* c = UController::getInstance();
            if ((flags & kReportUnchanged) || (c && c->getModifiers() != 0))
                value->notifyTarget();
        }
    }
    // The owner is told after the value has been updated, so it can already read the new text.
    if (owner)
        owner->changed(kChanged);
    flags &= ~kClosing;
}

void UTextEditCell::storeTyped(const FString& typed)
{
    // The earlier state is restored rather than cleared: storing can run the value's targets, and
    // one of them may commit another cell.
    const bool outer = texteditcell::committing;
    texteditcell::committing = true;
    storeText(typed.text() ? typed.text() : "");
    texteditcell::committing = outer;
}

void UTextEditCell::commitTyped()
{
    if (!window || !value || !value->isEnabled())
        return;
    // storeText() moves the baseline on, so a close that follows without further typing stores
    // nothing more, provided the value gives the text back as typed.
    const FString typed(platform::getWindowText(window).c_str());
    if (typed.compare(text.text() ? text.text() : "") != 0)
        storeTyped(typed);
}

void UTextEditCell::setText(const char* t)
{
    // While open, the value is not touched here; it gets the new text on a later commit, live
    // update or close.
    if (window) {
        platform::setWindowText(window, t ? t : "");
        return;
    }
    storeText(t);
}

void UTextEditCell::storeText(const char* t)
{
    // Kept even without an enabled value, so getText() on a closed cell still returns what was
    // set.
    text = FString(t);
    if (!value || !value->isEnabled())
        return;
    const bool edit = value->isNotifyOnEdit();
    if (edit)
        value->beginEdit();
    value->getIValue2()->setText(t ? t : "");
    if (edit)
        value->endEdit();
    // The value may hold the text in another form than it was given, so its own version becomes
    // the baseline.
    text = FString();
    value->toString(text);
}

void UTextEditCell::setSelection(int32_t from, int32_t to)
{
    if (window)
        platform::sendMessage(window, platform::EM_SETSEL, platform::WParam(from), platform::LParam(to));
}

bool UTextEditCell::drawBackground(const URect& r)
{
    if (!window || !owner)
        return false;
    UDrawPort port(owner);
    port.setBrush(brush);
    port.fillRect(r);
    return true;
}

bool UTextEditCell::refresh()
{
    text = FString();
    if (value)
        value->toString(text);
    if (!window)
        return false;
    // A window that already shows the text is left alone, so the caret and the
    // selection stay: opening selects the whole text, and a change notice of the
    // value that was queued before the opening must not take that away.
    const std::string shown = platform::getWindowText(window);
    if (shown == (text.text() ? text.text() : ""))
        return true;
    // A field that shows anything else is overwritten with the value's text, including typing that
    // has not been stored.
    platform::setWindowText(window, text.text() ? text.text() : "");
    return true;
}

void UTextEditCell::liveUpdate()
{
    if (!(flags & kLiveUpdate) || !value)
        return;
    // The baseline is left alone. Unless refresh() has read the value again meanwhile, close()
    // still sees a difference and stores the final text as a regular edit.
    FString current;
    currentText(current);
    value->getIValue2()->setText(current.text() ? current.text() : "");
}

bool UTextEditCell::isAtMaxLength()
{
    // A negative limit means none.
    if (maxLength < 0)
        return false;
    FString current;
    currentText(current);
    return texteditcell::characterCount(current.text()) >= maxLength;
}

void UTextEditCell::truncateToMaxLength()
{
    if (maxLength < 0)
        return;
    FString current;
    currentText(current);
    const char* s = current.text() ? current.text() : "";
    if (texteditcell::characterCount(s) <= maxLength)
        return;
    // With a limit of 3, "añbc" has 4 characters in 5 bytes; its first three take 4 bytes, so
    // "añb" remains. The result goes to the field if it is open, otherwise to the value.
    setText(FString(s, texteditcell::bytesOfCharacters(s, maxLength)).text());
}

bool UTextEditCell::takeFocus()
{
    UController* c = UController::getInstance();
    // False when there is nothing to do: the owner already has the focus or the field is open.
    // Otherwise the focus moves to the owner, whose focusIn does the opening.
    if (!owner || !c || c->getFocusView() == owner || window)
        return false;
    c->setFocusView(owner);
    return true;
}

void UTextEditCell::finishEdit()
{
    // With kKeepFocus the focus stays wherever closing left it.
    if (!owner || !owner->getWindow() || (flags & kKeepFocus))
        return;
    UWindow* w = owner->getWindow();
    UController* c = UController::getInstance();
    if (w->isTypeOf("UModalDialog") || w->isTypeOf("UDialog")) {
        // On to the next control of the dialog. Closing dropped the field's
        // focus with its capture, so the walk starts from the field itself.
        owner->addRef();
        // While the owner cannot be focused, the search for the next control cannot end on it
        // again. The reference keeps it alive until this is undone.
        owner->setFocusable(false);
        if (c && c->getFocusView() == owner) {
            c->moveFocus(true, false);
        } else if (UView* next = texteditcell::nextFocusable(owner); next && c) {
            c->setFocusView(next);
        }
        owner->setFocusable(true);
        owner->release();
        return;
    }
    // Outside a dialog the nearest ancestor that can take the focus gets it. If there is none,
    // both the controller and the window give up their focus view.
    for (UView* v = owner->getParent(); v; v = v->getParent())
        if (v->canTakeFocus()) {
            if (c)
                c->setFocusView(v);
            return;
        }
    if (c)
        c->releaseFocus();
    w->setFocusView(nullptr);
}

bool UTextEditCell::onKeyDown(const UKeyCode& key)
{
    UController* c = UController::getInstance();
    switch (key.code) {
    case UKeyCode::kTab:
    case UKeyCode::kPageUp:
    case UKeyCode::kPageDown:
        return c && c->handleFocusKeys(key);
    case UKeyCode::kReturn:
    case UKeyCode::kEnter: {
        if (!owner)
            return false;
        // Closing runs handlers that may drop the owner, and a UTextEdit's cell is part of its
        // owner, so the reference protects this object as well.
        owner->addRef();
        texteditcell::closingWithReturn = true;
        owner->focusOut();
        // Cleared before finishEdit(), so that fields closed by the move of the focus do not count
        // as closed with Return.
        texteditcell::closingWithReturn = false;
        finishEdit();
        if (UWindow* w = owner->getWindow()) {
            // A modal dialog whose style is negative gets the key itself; the others close if
            // kCloseWindow is set. The close is posted, so this handler can finish first.
            if (w->isA("UModalDialog") || w->isTypeOf("UModalDialog")) {
                if (w->getStyle() < 0)
                    w->onKeyDown(key);
                else if (flags & kCloseWindow)
                    UWindow::postCloseMessage(w);
            } else if (flags & kCloseWindow) {
                UWindow::postCloseMessage(w);
            }
        }
        owner->release();
        return true;
    }
    case UKeyCode::kEscape: {
        if (!value || !owner)
            return false;
        owner->addRef();
        // Held separately, because the cell may have been given another value by the time this one
        // is enabled again.
        UValue* v = value;
        v->addRef();
        // Closing must not take the text: the value refuses it while disabled.
        v->setNotify(false);
        v->getIValue2()->setEnabled(false);
        owner->focusOut();
        finishEdit();
        // Undone after finishEdit(), so nothing that closing or moving the focus sets off can
        // store the discarded text. The value is enabled while its notification is still off.
        v->getIValue2()->setEnabled(true);
        v->setNotify(true);
        v->release();
        if (flags & kCloseWindow)
            if (UWindow* w = owner->getWindow())
                UWindow::postCloseMessage(w);
        owner->release();
        return true;
    }
    case UKeyCode::kUp:
    case UKeyCode::kDown:
        // Up and Down step a number or a list; for other kinds the owner's parent gets the key.
        if (value && (value->getKind() == UValue::kKindNumber || value->getKind() == UValue::kKindList)) {
            if (key.code == UKeyCode::kUp)
                value->increment();
            else
                value->decrement();
            return true;
        }
        return owner && owner->getParent() && owner->getParent()->onKeyDown(key);
    default:
        break;
    }
    // At the limit a key without a key code counts as handled, so windowProc does not pass it on.
    // Shortcuts with a modifier from the mask still go through.
    if (window && !(key.modifiers & texteditcell::kAltOrCtrl) && key.code == 0 && isAtMaxLength())
        return true;
    return false;
}

bool UTextEditCell::onKeyUp(const UKeyCode& key)
{
    if (key.code == UKeyCode::kDelete)
        liveUpdate();
    return true;
}

int32_t UTextEditCell::notify(FMessage& message)
{
    // Answered even when no field is open; the messages below need one.
    if (message.isNamed("Idle")) {
        (void)message.getIntAttribute("CurrentTicks");
        return 1;
    }
    if (!window)
        return 0;
    if (message.isNamed("MenuCanSelect")) {
        const int64_t tag = message.getIntAttribute("Tag");
        // Both ends count: tags 8 and 15 can be selected, 7 and 16 cannot.
        return tag >= 8 && tag <= 15 ? 1 : 0;
    }
    return message.isNamed("MenuSelect") ? 1 : 0;
}

platform::LResult UTextEditCell::windowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                            platform::LParam lParam)
{
    auto* cell = static_cast<UTextEditCell*>(platform::getUserData(hwnd));
    auto passOn = [&] {
        return texteditcell::previousProc ? platform::callWindowProc(texteditcell::previousProc, hwnd, message, wParam, lParam)
                            : platform::defWindowProc(hwnd, message, wParam, lParam);
    };
    UController* c = UController::getInstance();
    // The user data is null once close() has begun, so the messages of the dying window go
    // straight to the earlier procedure.
    if (!cell || !cell->owner || !c)
        return passOn();
    UToolTipCollection::relayFromControl(hwnd, message, wParam, lParam);
    switch (message) {
    case platform::WM_GETDLGCODE:
        // Asks for every key, so that dialog keyboard handling does not take Tab, Return or the
        // arrows before the owner sees them.
        return platform::DLGC_WANTALLKEYS;
    case platform::WM_KEYDOWN:
    case platform::WM_SYSKEYDOWN: {
        UKeyCode key;
        if (UController::translateKey(lParam, int32_t(wParam), key.character, key.code)) {
            key.modifiers = uint8_t(c->takeMessageModifiers());
            UControl* owner = cell->owner;
            // The key may close the field and drop the owner. Once it is handled, the code returns
            // without touching the cell again.
            owner->addRef();
            const bool handled = owner->onKeyDown(key);
            owner->release();
            if (handled)
                return 0;
            // The low bit of the key state is the Num Lock toggle. With it off, the pad's digit
            // keys send a character message here, its code 24 above the key code.
            if (key.code >= UKeyCode::kPad0 && key.code <= UKeyCode::kPad9 &&
                !(platform::getKeyState(platform::VK_NUMLOCK) & 1)) {
                platform::sendMessage(hwnd, platform::WM_CHAR, platform::WParam(key.code + 24), lParam);
                return 0;
            }
        }
        // The call may close the field, so the cell is used afterwards only if the window still
        // names it.
        const platform::LResult r = passOn();
        // Shift+Insert pastes here, without WM_PASTE: the limit holds for it too.
        if (platform::getUserData(hwnd) == cell)
            cell->truncateToMaxLength();
        return r;
    }
    case platform::WM_KEYUP: {
        // Keys that change the text without a character (Delete) reach the owner once done.
        const platform::LResult r = passOn();
        UKeyCode key;
        if (platform::getUserData(hwnd) == cell &&
            UController::translateKey(lParam, int32_t(wParam), key.character, key.code)) {
            key.modifiers = uint8_t(c->getModifiers());
            cell->owner->onKeyUp(key);
        }
        return r;
    }
    case platform::WM_CHAR: {
        // The field of a UKeyCodeEdit takes no characters; its owner gets the keys through
        // WM_KEYDOWN.
        if (cell->owner->isA("UKeyCodeEdit"))
            return 0;
        const platform::LResult r = passOn();
        if (platform::getUserData(hwnd) == cell) {
            // Ctrl+V pastes here, without WM_PASTE: the limit holds for it too.
            cell->truncateToMaxLength();
            // Comes after the cut, so the value does not receive a text beyond the limit.
            cell->liveUpdate();
        }
        return r;
    }
    case platform::WM_LBUTTONDOWN: {
        UController::judgePress();
        // Left is 1, middle 2 and right 4, so left and right together give 5.
        int32_t buttons = 0;
        if (wParam & platform::MK_LBUTTON)
            buttons |= 1;
        if (wParam & platform::MK_RBUTTON)
            buttons |= 4;
        if (wParam & platform::MK_MBUTTON)
            buttons |= 2;
        UController::setLastMouseButtons(buttons);
        // The signed casts matter because a position can be negative: 0xFFFF means -1, not 65535.
        const platform::IPoint local{int16_t(platform::loWord(lParam)), int16_t(platform::hiWord(lParam))};
        const platform::IPoint screen = platform::clientToScreen(hwnd, local);
        UController::setLastClickPosition(UPoint(screen.x, screen.y));
        UPoint p(screen.x, screen.y);
        cell->owner->screenToLocal(p);
        // An open UTextEdit answers false, as its cell has no focus to take, so the click reaches
        // the field and places the caret.
        if (cell->owner->onMouseDown(p))
            return 0;
        return passOn();
    }
    case platform::WM_KILLFOCUS: {
        // A control that takes the focus on its press (a button) acts before
        // the field is closed: the value has the text typed by then.
        const platform::LResult r = passOn();
        // wParam is the window that gets the focus. The field stays open here; closing it is left
        // to the owner's focusOut.
        if (platform::getUserData(hwnd) == cell && platform::WindowHandle(wParam) != hwnd)
            cell->commitTyped();
        return r;
    }
    case platform::WM_PASTE: {
        const platform::LResult r = passOn();
        if (platform::getUserData(hwnd) == cell) {
            cell->truncateToMaxLength();
            cell->liveUpdate();
        }
        return r;
    }
    default:
        return passOn();
    }
}

// ---- UTextEdit ----

UTextEdit::UTextEdit() { cell.attach(this, value); }

// The null value passed to the base makes the display create the string value that is filled here,
// before init() lets the cell read it.
UTextEdit::UTextEdit(const URect& size, int32_t style, const char* text, const FString& name, int32_t textWidth)
    : UTextDisplay(size, style, nullptr, name, textWidth)
{
    // The display made an empty string value of its own: it takes the text.
    static_cast<UStringValue*>(value)->setString(text);
    init();
}

UTextEdit::UTextEdit(const URect& size, int32_t style, UValue* v, const FString& name, int32_t textWidth)
    : UTextDisplay(size, style, v, name, textWidth)
{
    init();
}

void UTextEdit::init()
{
    // Runs after the value is settled, since attach() reads its text at once. Live update is taken
    // from the style here, the other cell flags at each focusIn().
    setFocusable(!(style & kNotFocusable));
    cell.attach(this, value);
    if (style & kLiveUpdate)
        cell.setFlag(UTextEditCell::kLiveUpdate, true);
    if (!(style & kLabelFitsName))
        autoSize(0, 0);
}

UTextEdit::UTextEdit(const UTextEdit& other) : UTextDisplay(other), cell(other.cell)
{
    // The copied cell still points to the owner and value of the source, so it is bound to this
    // control and its value.
    cell.attach(this, value);
    cell.setFlags(other.cell.getFlags() & ~UTextEditCell::kClosing);
    cell.setMaxLength(other.cell.getMaxLength());
}

// Closing calls back into the owner and may write to its value, so it happens while this object is
// still whole. The cell's own destructor then finds no window.
UTextEdit::~UTextEdit() { cell.close(); }

int32_t UTextEdit::notify(FMessage& message)
{
    // Goes to UControl directly, past both the cell and the text display.
    if (message.isNamed("Wheel"))
        return UControl::notify(message);
    if (message.isNamed("SyncValue")) {
        // Writes the typed text into the value with no edit around it and leaves the field open
        // and the baseline unchanged.
        if (cell.isOpen() && value) {
            FString current;
            cell.getText(current);
            value->getIValue2()->setText(current.text() ? current.text() : "");
        }
        return 1;
    }
    if (cell.notify(message) == 1)
        return 1;
    return UControl::notify(message);
}

bool UTextEdit::draw(const URect& update)
{
    // While editing, the native field shows the text, so just the background around it is painted,
    // in the field's own colour.
    if (!cell.isOpen())
        return UTextDisplay::draw(update);
    UDrawPort port(this);
    port.setBrush(cell.getBrush());
    port.fillRect(update);
    return true;
}

bool UTextEdit::drawRect(const URect& r)
{
    // True while the field is open: it shows the value's text itself, and drawing it here as well
    // would double it.
    if (cell.refresh())
        return true;
    return UTextDisplay::drawRect(r);
}

bool UTextEdit::onMouseDown(const UPoint&)
{
    // With kNotFocusable a single click does nothing and a double click starts the edit.
    if (style & kNotFocusable) {
        UController* c = UController::getInstance();
        if (!c || !c->isDoubleClick())
            return false;
    }
    return cell.takeFocus();
}

bool UTextEdit::onMouseEnter(const UPoint&) { return true; }

bool UTextEdit::onKeyDown(const UKeyCode& key) { return cell.onKeyDown(key); }

bool UTextEdit::onKeyUp(const UKeyCode& key)
{
    if (key.code == UKeyCode::kDelete)
        cell.liveUpdate();
    return true;
}

void UTextEdit::focusIn()
{
    // Read from the style each time, so a change made through setStyle() counts from the next edit
    // on.
    cell.setFlag(UTextEditCell::kKeepFocus, style & kKeepFocus);
    cell.setFlag(UTextEditCell::kReportUnchanged, style & kReportUnchanged);
    cell.setFlag(UTextEditCell::kCloseWindow, style & kCloseWindow);
    cell.open(getTextFont(), getBrush(), alignment);
}

void UTextEdit::focusOut() { cell.close(); }

bool UTextEdit::positionChanged()
{
    // The field is placed once, in open(), and does not follow its owner, so a move ends the edit
    // and stores the text.
    cell.close();
    return UTextDisplay::positionChanged();
}

bool UTextEdit::removed(UView* oldParent)
{
    // The field is a child of the window being left, so it is closed before the base class handles
    // the removal.
    if (cell.isOpen())
        focusOut();
    return UTextDisplay::removed(oldParent);
}

bool UTextEdit::attached(UView* newParent)
{
    cell.setValue(value);
    return UTextDisplay::attached(newParent);
}

void UTextEdit::setValue(UValue* v)
{
    UTextDisplay::setValue(v);
    // A null value was replaced by a fresh one: the cell follows what the control holds.
    cell.setValue(value);
}

void UTextEdit::setStyle(int32_t s)
{
    style = s;
    setFocusable(!(style & kNotFocusable));
}

void UTextEdit::getDisplayText(FString& out)
{
    // Needs a value that is not null. Otherwise the cell answers, so during an edit this is the
    // typed text even if the value does not have it yet.
    if (!value->isEnabled() && (style & kHideDisabledText)) {
        out = FString();
        return;
    }
    cell.getText(out);
}

bool UTextEdit::setText(const char* text)
{
    // An open field shows the text at once while the value waits; a closed one passes it to the
    // value. The result is true even if a disabled value refuses it.
    cell.setText(text);
    return true;
}
