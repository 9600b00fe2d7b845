/*
 * Shows a value's current choice beside an arrow box and lets the user change it by popup, keys or
 * wheel. Clicks and Space lead to openChoices, which takes one of four ways: the value's own
 * popup, a string list, the menu of a menu value, or a menu built from the texts of the value's
 * range. The result comes back as a position or tag and is written to the bound value. While the
 * choices are open, references keep the control, its window and the value alive. Outside the
 * rollover look, the arrow box lies beyond the client rectangle.
 */
#include "framework/gui/controls/UOptionMenu.h"

#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UStringList.h"

#include <string_view>

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/window/UKeyCode.h"

CM_REGISTER_CLASS(UOptionMenu);

namespace {

// Built entries take their titles from a value's texts, which are data and not written with
// mnemonics in mind.
constexpr int32_t kBuiltMenuFlags = UMenuItem::kNoMnemonics;

// Calls add(number, text, isCurrent) for each number of the value's range with
// the value's text for it; nobody hears of the walk, and the value is set back.
template <typename Add>
void walkRange(UValue* value, Add add)
{
    // Position and notification state are saved first because reading the text for a number means
    // setting the value to it. A callback must not rely on the value's own position during the
    // walk.
    const int32_t current = value->getValue();
    const bool wasOff = value->getFlags() & UValue::kNotifyOff;
    value->setNotify(false);
    for (int32_t i = value->getMin(); i <= value->getMax(); ++i) {
        value->setValue(i);
        FString text;
        value->toString(text);
        // A null title would add no entry and shift every position after it.
        add(i, text.text() ? text.text() : "", i == current);
        if (i == value->getMax())
            break; // no overflow past the largest number
    }
    // Set back while notification is still off, so the return to the old number goes unheard too.
    // Notification is turned on again only if it was on before.
    value->setValue(current);
    value->setNotify(!wasOff);
}

// The result carries its creation reference; the constructor that calls this gives it up once the
// control has its own.
UMenuValue* adoptMenu(UMenu* menu, bool tagMode, bool menuBreak)
{
    auto* value = new UMenuValue(menu, tagMode);
    if (menuBreak)
        value->getMenu()->setFlag(UMenuItem::kMenuBreak, true);
    return value;
}

// In a box 12 wide and 16 high at the origin, cx is 5 and cy is 8: the rows run from 3 to 7 at y
// 7, from 4 to 6 at y 8, and the single pixel 5 at y 9.
void drawArrow(UDrawPort& port, const URect& g)
{
    const int32_t cx = g.left + (g.right - g.left) / 2 - 1;
    const int32_t cy = g.top + (g.bottom - g.top) / 2;
    // Rows of 5, 3 and 1 pixels; a straight line sets both of its end pixels.
    for (int32_t row = 0; row < 3; ++row) {
        port.moveTo(UPoint(cx - 2 + row, cy - 1 + row));
        port.lineTo(UPoint(cx + 2 - row, cy - 1 + row));
    }
}

// Keeps the control, its window and a value alive while a modal loop or a
// value's reaction may take them from the view tree.
class Hold
{
public:
    // The window is looked up once and remembered, since the view may have left it by the time the
    // references are given back.
    Hold(UView* view, CmObject* other) : view(view), window(view->getWindow()), other(other)
    {
        view->addRef();
        if (window)
            window->addRef();
        if (other)
            other->addRef();
    }
    ~Hold()
    {
        // Released in the reverse order of taking, the view last.
        if (other)
            other->release();
        if (window)
            window->release();
        view->release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    UView* view;
    UWindow* window;
    CmObject* other;
};

} // namespace

// ---- Construction ----

UOptionMenu::UOptionMenu(const URect& r, int32_t s, UValue* v, const FString& name, int32_t width)
    : UTextDisplay(r, s, v, name, width)
{
    // The rest of this constructor runs after the base has bound the value and name, which the
    // layout calls below depend on.
    setTextAlignment(1);
    // The display laid out its field before the arrow box was known.
    updateClientRect();
    if (!name.isEmpty() && !has(kNoTitle)) {
        setFocusable(true);
        if (!has(kSizeDisplay))
            autoSize(0, 0);
    }
}

UOptionMenu::UOptionMenu(const URect& r, int32_t s, UMenu* menu, const FString& name, int32_t width, bool tagMode)
    : UOptionMenu(r, s, adoptMenu(menu, tagMode, (s & kMenuBreak) != 0), name, width)
{
    value->release(); // the creation reference: the control keeps the only one
    updateClientRect();
}

// The open mark is not copied: it describes a popup of the other control, and the copy has none on
// screen.
UOptionMenu::UOptionMenu(const UOptionMenu& other)
    : UTextDisplay(other), popupSize(other.popupSize), menuState(other.menuState & kKeyboardAccess)
{
}

UOptionMenu::~UOptionMenu() = default;

// The bit lets Space open the choices and lets a click on the frame take the focus.
void UOptionMenu::setKeyboardAccess(bool state)
{
    menuState = state ? (menuState | kKeyboardAccess) : (menuState & ~kKeyboardAccess);
}

// ---- Menus ----

UMenuValue* UOptionMenu::findMenuValue(UValue* v)
{
    if (v && v->isTypeOf(UValueProxy::kClassName))
        v = static_cast<UValueProxy*>(v)->getInnermostValue();
    return v && v->isTypeOf(UMenuValue::kClassName) ? static_cast<UMenuValue*>(v) : nullptr;
}

UMenu* UOptionMenu::getMenu()
{
    UMenuValue* menuValue = findMenuValue(value);
    return menuValue ? menuValue->getMenu() : nullptr;
}

// The new menu value takes over target and tag of the old one, so the same receiver hears of
// choices. This must happen before setValue, which replaces the old value.
void UOptionMenu::setMenu(UMenu* menu)
{
    auto* menuValue = new UMenuValue(menu, false);
    if (value)
        menuValue->setTarget(value->getTarget(), value->getTag(), false);
    setValue(menuValue);
    // Gives up the creation reference after the control has been bound.
    menuValue->release();
}

// The caller owns the returned menu and must release it. Tags are the numbers themselves: a range
// of 3 to 5 gives tags 3, 4 and 5 at positions 0, 1 and 2. A null value gives an empty menu.
UMenu* UOptionMenu::buildMenuFromValue(UValue* value, CmObject* target, bool menuBreak, bool commandMode)
{
    auto* menu = new UMenu(nullptr, kBuiltMenuFlags | (menuBreak ? UMenuItem::kMenuBreak : 0));
    if (!value)
        return menu;
    walkRange(value, [&](int32_t i, const char* text, bool current) {
        UCommandMenuItem* item = menu->addItem(text, i, target);
        if (!commandMode && current)
            item->setChecked(true);
    });
    return menu;
}

// Shows a value's choices without a control. The answer is the new number, or the chosen position
// when the menu works with tags, and -1 when nothing was chosen. A range starting at 3 with the
// second entry chosen sets and returns 4.
int32_t UOptionMenu::popupValue(const UPoint& where, UValue* value, bool menuBreak, bool commandMode)
{
    if (!value)
        return -1;
    value->addRef();
    UMenuValue* menuValue = findMenuValue(value);
    UMenu* menu = menuValue ? menuValue->getMenu() : nullptr;
    const bool tagMode = menuValue && menu && menuValue->getUseTags();
    int32_t reveal = UMenu::kNoReveal;
    if (menu) {
        // Value and menu are both held, since the popup may run code that drops them.
        menuValue->addRef();
        menu->addRef();
        menuValue->beginMenu();
        if (!commandMode) {
            const int32_t current = value->getValue();
            UMenuItem* entry = tagMode ? menu->findItem(current) : menu->getItem(current);
            if (entry)
                entry->setChecked(true);
            if (tagMode)
                reveal = current;
        }
    } else {
        // A menu value without a menu is treated like a plain value; clearing the pointer also
        // skips the endMenu and release calls below.
        menuValue = nullptr;
        menu = buildMenuFromValue(value, nullptr, menuBreak, commandMode);
    }
    int32_t tag = 0;
    UMenuItem* chosen = nullptr;
    const int32_t position = menu->popup(where, -1, &tag, reveal, &chosen);
    if (menuValue)
        menuValue->endMenu();
    int32_t answer = -1;
    if (position >= 0) {
        const int32_t number = tagMode ? tag : value->getMin() + position;
        // The edit bracket encloses the single change, so it counts as one complete edit.
        value->beginEdit();
        value->getIValue2()->setValue(number);
        value->endEdit();
        answer = tagMode ? position : number;
    }
    menu->release();
    if (menuValue)
        menuValue->release();
    value->release();
    return answer;
}

// ---- Layout ----

void UOptionMenu::updateClientRect()
{
    // In these looks the whole view is the field and no room is taken off for the arrow box.
    if (has(kRollover | kHidden)) {
        client = URect(0, 0, size.getWidth(), size.getHeight());
        return;
    }
    UTextDisplay::updateClientRect();
    // The box stays inside the view but outside the client area, so drawing code gets its place by
    // adding the width to client.right again.
    if (!has(kNoDropDown))
        client.right -= arrowBoxWidth();
}

bool UOptionMenu::resizeSubViews(const URect& oldClient)
{
    UView::resizeSubViews(oldClient);
    if (!(oldClient == client)) {
        updateClientRect();
        invalidateInParent();
    }
    return true;
}

void UOptionMenu::autoSize(int32_t, int32_t)
{
    if (getName().isEmpty() || has(kCommandMenu))
        return;
    // The width below starts from the client width, so that has to be current first. A field of
    // 60, a name of 40, a box of 12 and a border of 2 give 60 + 40 + 4 + 12 + 2 * 2 = 120.
    updateClientRect();
    int32_t width = client.getWidth() + nameWidth(labelFontIndex()) + 4 + arrowBoxWidth();
    if (has(kBorder))
        width += has(kLed) ? 1 : 2 * dataFieldBorder();
    if (size.getWidth() == width)
        return;
    URect r = size;
    r.right = r.left + width;
    // The parent does the resizing where there is one, so it can deal with the area around the
    // control; the left edge stays fixed.
    if (parent)
        parent->resizeChild(this, r, isVisible());
    else
        setSize(r, false);
}

// ---- Drawing ----

void UOptionMenu::update(CmObject* sender, int32_t code)
{
    // Read before the base class handles the message, because that may change the flag compared
    // below.
    const bool wasEnabled = !(flags & kDisabled);
    UTextDisplay::update(sender, code);
    // The frame and the drop button lie outside the field that a change redraws.
    if (sender == value && code == kChanged && (has(kHideFirst) || wasEnabled != !(flags & kDisabled)))
        invalidateInParent();
}

bool UOptionMenu::isHiddenAtMinimum() { return has(kHideFirst) && value && value->getValue() == value->getMin(); }

bool UOptionMenu::draw(const URect& update)
{
    if (has(kHidden))
        return true;
    if (isHiddenAtMinimum()) {
        // Over the frame too, which was drawn before.
        if (!has(kTransparent)) {
            UDrawPort port(this);
            port.useFrameCoordinates();
            port.setBrush(getBrush());
            port.fillRect(URect(0, 0, size.getWidth(), size.getHeight()));
        }
        return true;
    }
    if (has(kRollover)) {
        UDrawPort port(this);
        // The button is painted before the text, which may run across it.
        if (isMouseOver() && value->isEnabled())
            drawDropButton(port);
        URect r;
        getBounds(r);
        r.left += 3;
        drawText(port, r);
        return true;
    }
    return UTextDisplay::draw(update);
}

bool UOptionMenu::drawFrame(const URect&)
{
    if (has(kHidden) || (has(kNoDropDown) && !has(kBorder) && getName().isEmpty()))
        return true;
    UScheme* s = scheme();
    UDrawPort port(this);
    port.useFrameCoordinates();
    if (has(kRollover)) {
        if (isMouseOver() && value->isEnabled() && s) {
            if (has(kTransparent))
                s->drawBevel(port, client, false);
            else
                s->drawFrame(port, client, UScheme::kFrameDataField, nullptr);
        }
        return true;
    }
    // From here on r covers field and arrow box together, so one border encloses both.
    URect r = client;
    if (!has(kNoDropDown))
        r.right += arrowBoxWidth();
    if (has(kBorder)) {
        if (has(kLed)) {
            drawLedFrame(port, r);
        } else if (s) {
            // A negative inset grows the rectangle: the border is drawn around the field, not over
            // its edge pixels.
            r.inset(-dataFieldBorder());
            if (has(kTransparent))
                s->drawBevel(port, r, false);
            else
                s->drawFrame(port, r, value->isEnabled() ? UScheme::kFrameDataField : UScheme::kFrameDialogField,
                             nullptr);
        }
    }
    if (!has(kNoDropDown) || (has(kTransparent) && has(kBorder)))
        drawDropButton(port);
    if (!getName().isEmpty())
        drawLabel(port, r);
    return true;
}

// Expects a port in frame coordinates, except in the rollover look, where the box is measured from
// the view's bounds. redrawDropButton sets its port up accordingly.
void UOptionMenu::drawDropButton(UDrawPort& port)
{
    URect g;
    if (has(kRollover)) {
        getBounds(g);
        g.top += 2;
        g.bottom -= 1;
        g.right -= 1;
        g.left = g.right - arrowBoxWidth();
    } else {
        g = client;
        g.right += arrowBoxWidth();
        if (has(kBorder) && !has(kLed)) {
            g.inset(-(dataFieldBorder() - 1));
            if (getScheme() == UScheme::getCurrent())
                g.inset(1);
            else
                g.top += 1;
        }
        // Set last because the insets above move the left edge as well; the button has to start
        // exactly where the field ends.
        g.left = client.right;
    }
    UScheme* s = scheme();
    if (has(kLed)) {
        if (!has(kTransparent | kRollover)) {
            port.setBrush(getBrush());
            port.fillRect(g);
        }
        port.setPen(UPen(getLedGadgetColor()));
    } else {
        if (s) {
            if (isOpen()) {
                s->drawFrame(port, g, UScheme::kFrameFlat, nullptr);
            } else {
                s->drawFrame(port, g, UScheme::kFrameRaised, nullptr);
                // The raised frame is drawn at full width first; narrowing the rectangle
                // afterwards shifts the arrow alone.
                g.right -= 1; // the raised face's centre
            }
        }
        if (value->isEnabled() || !s)
            port.setPen(UPen(UColor::standard(0)));
        else
            port.setPen(s->getPen(kPenLabelInactive));
    }
    drawArrow(port, g);
}

// The answer tells whether there was a button to repaint. openChoices keeps it to decide on the
// second repaint after the popup closes.
bool UOptionMenu::redrawDropButton()
{
    if (has(kNoDropDown | kTransparent) && !has(kRollover))
        return false;
    // A view drawn offscreen is not painted directly; its area is invalidated and the button
    // appears with the next drawing.
    if (isOffscreenDrawn()) {
        invalidateInParent();
        return true;
    }
    UDrawPort port(this);
    if (!has(kRollover))
        port.useFrameCoordinates();
    drawDropButton(port);
    return true;
}

bool UOptionMenu::drawRect(const URect& r) { return has(kHidden) ? true : UTextDisplay::drawRect(r); }

void UOptionMenu::showFocus(bool show)
{
    if (!has(kBorder) || has(kLed) || getName().isEmpty())
        return;
    URect box = client;
    box.inset(-dataFieldBorder());
    box.right += kArrowBoxWidth;
    drawFocusMark(box, 2, show);
}

UFont& UOptionMenu::getTextFont()
{
    if (!has(kRollover) || (isMouseOver() && !has(kTransparent)))
        return UTextDisplay::getTextFont();
    // The label look while the box is not shown.
    static UFont shared;
    UScheme* s = scheme();
    const bool own = (ownFlags & kOwnFont) != 0;
    shared = own || !s ? font : s->getFont(kFontLabel);
    const bool enabled = value->isEnabled();
    // A font set on the control itself keeps its own colour while enabled; a disabled one takes
    // the inactive label colour in either case.
    if (s && (!enabled || !own))
        shared.setColor(s->getColor(enabled ? kColorLabel : kColorLabelInactive));
    shared.setTextMode(0);
    return shared;
}

void UOptionMenu::getDisplayText(FString& out)
{
    if (!has(kCommandMenu)) {
        UTextDisplay::getDisplayText(out);
        return;
    }
    // A command menu has no current choice to show, so the field carries the menu's title, or the
    // control's name if there is none.
    UMenu* menu = getMenu();
    if (menu && menu->getTitle())
        out.assign(menu->getTitle());
    else
        out = getName();
}

// ---- Opening the choices ----

bool UOptionMenu::onMouseDown(const UPoint&)
{
    openChoices();
    return true;
}

bool UOptionMenu::onFrameMouseDown(const UPoint& p, int32_t)
{
    // The rollover look has no frame area of its own: its client rectangle covers the whole view.
    if (has(kRollover))
        return false;
    if (value && value->isEnabled()) {
        if (menuState & kKeyboardAccess)
            if (UController* c = UController::getInstance())
                c->setFocusView(this);
        // As a click on the box: controls that open something else than the menu get it there too.
        onMouseDown(p);
    }
    return true;
}

// Marks the control as open, repaints the button, runs the matching popup and undoes the mark. The
// popup calls return after the user has chosen or given up, so the control may have left its
// parent by then.
void UOptionMenu::openChoices()
{
    if (!value || !value->isEnabled())
        return;
    // The value too: a reaction to the choice may bind the control to another one.
    UValue* v = value;
    Hold hold(this, v);
    // The lower left corner of the control in screen coordinates, where menus and lists appear.
    UPoint where(0, getHeight());
    getScreenPosition(where);
    // The mark is set before the button is redrawn, since the button's look depends on it.
    menuState |= kChoicesOpen;
    const bool redrawn = redrawDropButton();
    UMenuValue* menuValue = findMenuValue(v);
    IMenuPopup* popup = nullptr;
    const bool ownPopup =
        v->queryInterface(IMenuPopup::kIID, reinterpret_cast<void**>(&popup)) == kResultOk && popup;
    // A menu value normally shows its menu. kPopupSelect turns it into a list, unless kCanSelect
    // or kCommandMenu asks for the menu after all.
    const bool menuWay = menuValue && menuValue->getMenu() &&
                         (!has(kPopupSelect) || has(kCanSelect) || has(kCommandMenu));
    if (ownPopup) {
        // The value shows its choices its own way, over the control.
        UPoint topLeft(0, 0);
        getScreenPosition(topLeft);
        popup->showPopup(URect(topLeft.x, topLeft.y, topLeft.x + getWidth(), topLeft.y + getHeight()));
        // The successful query handed out a reference to the interface, which is given back here.
        popup->release();
    } else if (has(kPopupSelect) && !menuWay) {
        // The menu value behind a proxy is a different object from v, so it needs a hold of its
        // own.
        Hold menuHold(this, menuValue);
        openList(v, menuValue && menuValue->getMenu() ? menuValue : nullptr, where);
    } else if (menuValue && menuValue->getMenu()) {
        Hold menuHold(this, menuValue);
        openMenuValue(v, menuValue, where);
    } else {
        openBuiltMenu(v, where);
    }
    menuState &= ~kChoicesOpen;
    // Without a parent the control was removed during the popup and must not be painted. A
    // rollover button is repainted just while the mouse is over it.
    if (redrawn && parent && (!has(kRollover) || isMouseOver()))
        redrawDropButton();
}

void UOptionMenu::openMenuValue(UValue* v, UMenuValue* menuValue, const UPoint& where)
{
    UMenu* menu = menuValue->getMenu();
    menu->addRef();
    // Comes before the entries are looked up and is matched by endMenu after the choice has been
    // written, so the value knows its menu is in use throughout.
    menuValue->beginMenu();
    if (has(kCanSelect))
        menu->canSelect();
    const bool tagMode = menuValue->getUseTags();
    UMenuItem* marked = nullptr;
    int32_t reveal = UMenu::kNoReveal;
    if (!has(kCommandMenu)) {
        menuValue->updateRange();
        const int32_t current = menuValue->getValue();
        // In tag mode the value is an entry's tag, otherwise its position. No match leaves the
        // menu without a check mark.
        marked = tagMode ? menu->findItem(current) : menu->getItem(current);
        if (tagMode)
            reveal = current;
        if (marked) {
            // The extra reference keeps the entry valid for removing its mark, even if the menu's
            // content changes while it is open.
            marked->addRef();
            marked->setChecked(true);
        }
    }
    int32_t tag = 0;
    const int32_t position = menu->popup(where, -1, &tag, reveal);
    if (marked) {
        marked->setChecked(false);
        marked->release();
    }
    if (position >= 0) {
        v->beginEdit();
        // Written through v and not menuValue, so that a proxy in between takes part in the
        // change.
        v->getIValue2()->setValue(tagMode ? tag : position);
        v->endEdit();
    }
    menuValue->endMenu();
    menu->release();
}

void UOptionMenu::openList(UValue* v, UMenuValue* menuValue, const UPoint& where)
{
    UScheme* scheme = getScheme();
    // The scroll bar is added to a width given by popupSize: 150 with a bar of 16 makes a list 166
    // wide. The text width or the control's own width is used as it is.
    const int32_t bar = scheme ? scheme->getMetric(UScheme::findMetricIndex("scrollbarwidth")) : 0;
    const int32_t width = popupSize.getWidth() > 0 ? bar + popupSize.getWidth()
                          : getTextWidth() > 0    ? getTextWidth()
                                                  : getWidth();
    const int32_t height = popupSize.getHeight() > 0 ? popupSize.getHeight() : 100;
    auto* list = new UStringList(URect(0, 0, width, height), kPopupListStyle, 0);
    const bool tagMode = menuValue && menuValue->getUseTags();
    std::vector<int32_t> tags;
    int32_t current = 0;
    if (menuValue) {
        menuValue->updateRange();
        UMenu* menu = menuValue->getMenu();
        for (int32_t i = 0; i < menu->countItems(); ++i) {
            UMenuItem* entry = menu->getItem(i);
            const char* title = entry ? entry->getTitle() : nullptr;
            // Entries without a title, or missing ones, still get a row and a tag, so a row number
            // is at once an index into tags.
            list->addString(title ? title : "");
            tags.push_back(entry ? entry->getTag() : 0);
            if (tagMode && entry && entry->getTag() == v->getValue())
                current = i;
        }
        // Rows count from 0, so a value of 5 in a range starting at 3 selects row 2.
        if (!tagMode)
            current = v->getValue() - v->getMin();
    } else {
        walkRange(v, [&](int32_t, const char* text, bool) { list->addString(text); });
        current = v->getValue() - v->getMin();
    }
    list->selectRow(current);
    list->makeCellVisible(0, current);
    int32_t row = -1, sub = -1;
    UMatrixPopupClient client(list);
    // Left and top of popupSize shift the list from the control's lower left corner; its width and
    // height were used for the list's size.
    const UPoint at(where.x + popupSize.left, where.y + popupSize.top);
    const bool chosen = client.runPopup(URect(at.x, at.y, at.x + 1, at.y + 1), row, sub, 0);
    list->release();
    if (!chosen || row < 0)
        return;
    v->beginEdit();
    // A row beyond the collected tags falls back to the present value, so the write changes
    // nothing.
    if (tagMode)
        v->getIValue2()->setValue(row < int32_t(tags.size()) ? tags[size_t(row)] : v->getValue());
    else
        v->getIValue2()->setValue(v->getMin() + row);
    v->endEdit();
}

void UOptionMenu::openBuiltMenu(UValue* v, const UPoint& where)
{
    // The target is held as well, because writing the choice notifies it and its reaction may drop
    // it.
    Hold targetHold(this, v->getTarget());
    auto* menu = new UMenu(nullptr, kBuiltMenuFlags | (has(kMenuBreak) ? UMenuItem::kMenuBreak : 0));
    const bool command = has(kCommandMenu);
    // Read before the menu opens, so the comparison after it is with the number the user saw
    // marked.
    const int32_t current = v->getValue();
    int32_t reveal = UMenu::kNoReveal;
    walkRange(v, [&](int32_t i, const char* text, bool isCurrent) {
        // Tags start at 1: a command's entries all have 0.
        UCommandMenuItem* item = menu->addItem(text, command ? 0 : i + 1);
        if (!command && isCurrent) {
            item->setChecked(true);
            reveal = i + 1;
        }
    });
    const int32_t position = menu->popup(where, -1, nullptr, reveal);
    if (position >= 0) {
        v->beginEdit();
        const int32_t number = v->getMin() + position;
        // A command acts on each choice, even the same one twice in a row; a plain selection is
        // written when it differs.
        if (command || number != current)
            v->getIValue2()->setValue(number);
        v->endEdit();
    }
    menu->release();
}

// ---- Keys, wheel and hover ----

bool UOptionMenu::onKeyDown(const UKeyCode& key)
{
    if (has(kCommandMenu) || !value || !value->isEnabled() || key.modifiers)
        return false;
    const int32_t current = value->getValue(), minimum = value->getMin(), maximum = value->getMax();
    int32_t next = current;
    switch (key.code) {
    case UKeyCode::kSpace:
        // Without keyboard access Space goes unconsumed, so another handler can have it.
        if (!(menuState & kKeyboardAccess))
            return false;
        openChoices();
        return true;
    case UKeyCode::kHome: next = minimum; break;
    case UKeyCode::kEnd: next = maximum; break;
    case UKeyCode::kUp:
    case UKeyCode::kPageUp:
    case UKeyCode::kPadMinus: next = current > minimum ? current - 1 : minimum; break;
    case UKeyCode::kDown:
    case UKeyCode::kPageDown:
    case UKeyCode::kPadPlus: next = current < maximum ? current + 1 : maximum; break;
    default: return false;
    }
    if (next != current)
        value->getIValue2()->setValue(next);
    return true;
}

int32_t UOptionMenu::notify(FMessage& message)
{
    if (!message.isNamed("Wheel"))
        return UTextDisplay::notify(message);
    // Movement along this axis is consumed without any effect on the value.
    if (message.hasAttribute("Axis") && message.getIntAttribute("Axis") == 2)
        return 1;
    if (!value || !value->isEnabled() || has(kCommandMenu))
        return 1;
    // The sign is turned round: a distance of 1 gives -1 and so a decrement, or an increment for a
    // value of the reversed kind.
    int64_t d = -message.getIntAttribute("Distance");
    if (value->getKind() == UValue::kKindReversed)
        d = -d;
    // The loop works on this held pointer, since a reaction to the first step may bind the control
    // to another value.
    UValue* v = value;
    Hold hold(this, v);
    // Two steps at most: the second is taken when the first lands on a separator, so two
    // separators in a row are not passed in one go.
    for (int32_t steps = 0; steps < 2; ++steps) {
        if (d < 0)
            v->decrement();
        else
            v->increment();
        // A separator is no choice: one step more passes it.
        FString text;
        v->toString(text);
        if (!text.text() || std::string_view(text.text()) != UMenuItem::kSeparatorTitle)
            break;
    }
    return 1;
}

bool UOptionMenu::onMouseEnter(const UPoint&)
{
    // Other looks don't depend on the mouse being over the control, so they leave the event
    // unhandled and need no redraw.
    if (!has(kRollover))
        return false;
    setStateFlag(true);
    return true;
}

bool UOptionMenu::onMouseExit()
{
    if (has(kRollover))
        setStateFlag(false);
    return true;
}
