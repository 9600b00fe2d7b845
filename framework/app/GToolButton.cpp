/*
 * Puts the editing tools on screen as switches and passes the user's choice on. A button holds a
 * reference on its tool and, if the tool has options, registers with it as a dependent, so that
 * update can show the icon of the current option. A click on a button that is already on opens the
 * option menu instead of switching. The popup lays out a button for each visible tool and makes
 * itself the target of their values: a changed value becomes a posted "Select Tool" message, while
 * a changed tool goes straight to the controller.
 */
#include "framework/app/GToolButton.h"

#include <algorithm>

#include "framework/app/GEditController.h"
#include "framework/app/GTool.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"

CM_REGISTER_CLASS(GToolButton);

namespace {

// The buttons' icons are bitmaps; anything else shows no icon.
UBitmap* bitmapOf(CmObject* icon) { return cmCast<UBitmap>(icon); }

} // namespace

// ---- GToolButton -----------------------------------------------------------------------------

GToolButton::GToolButton(const URect& size, UBitmap* bitmap, GTool* tool, int32_t style, UValue* value)
    : UIconSwitch(size, value, bitmap, tool ? bitmapOf(tool->getIcon()) : nullptr,
                  style | USwitchBase::kImmediate | USwitchBase::kOn),
      tool(tool)
{
    if (tool) {
        if (const char* title = tool->getTitle()) {
            setTooltip(FString(title));
            setName(FString(title));
        }
        // Without options there is no current option whose icon could change, so the button does
        // not register. The direct call of update shows the current option's icon at once instead
        // of at the first change.
        if (tool->countOptions() > 0) {
            tool->addDependent(this);
            update(tool, kChanged);
        }
    }
    // The bare name would be the constructor's parameter, which is null when the caller gives no
    // value.
    this->value->setImmediateNotify(false);
}

GToolButton::GToolButton(const GToolButton& other) : UIconSwitch(other), tool(other.tool)
{
    // A copy has no creator's reference to take over, so it adds one of its own; the destructor
    // releases one per button.
    if (tool) {
        tool->addRef();
        if (tool->countOptions() > 0)
            tool->addDependent(this);
    }
}

GToolButton::~GToolButton()
{
    if (tool) {
        // The registration is undone under the same test that made it, and before the release,
        // which may end the tool.
        if (tool->countOptions() > 0)
            tool->removeDependent(this);
        tool->release();
        tool = nullptr;
    }
}

void GToolButton::update(CmObject* sender, int32_t code)
{
    if (!tool || sender != tool) {
        UIconSwitch::update(sender, code);
        return;
    }
    // The option's icon comes first and the tool's own is the fallback, also when the option's
    // icon is not a bitmap.
    UBitmap* shown = nullptr;
    if (GToolOption* option = tool->getOption(tool->getOptionIndex()))
        shown = bitmapOf(option->getIcon());
    if (!shown)
        shown = bitmapOf(tool->getIcon());
    if (shown != getIcon())
        setIcon(shown);
}

bool GToolButton::onMouseDown(const UPoint& p)
{
    // The menu uses up the click: the base class does not see it, so the switch stays on.
    if (tool && tool->countOptions() > 0 && value->getValue() == value->getMax()) {
        runOptionMenu();
        return true;
    }
    return UIconSwitch::onMouseDown(p);
}

void GToolButton::runOptionMenu()
{
    UPoint where(0, 0);
    getScreenPosition(where);
    where.y += getHeight();

    const int32_t count = tool->countOptions();
    // An index past the end falls back to the first option: with 3 options, an index of 5 checks
    // item 0.
    int32_t marked = tool->getOptionIndex();
    if (marked >= count)
        marked = 0;
    auto* menu = new UMenu;
    for (int32_t i = 0; i < count; ++i) {
        // A missing option still gets an item, with empty text, so that menu positions stay equal
        // to option indices.
        GToolOption* option = tool->getOption(i);
        UMenuItem* item = menu->addItem(option ? option->getName().text() : "");
        if (item && i == marked)
            item->setChecked(true);
    }
    // The button and its tool outlive whatever the menu's loop does.
    addRef();
    GTool* held = tool;
    held->addRef();
    const int32_t chosen = menu->popup(where);
    menu->release();
    if (chosen >= 0 && chosen != marked) {
        if (GToolOption* option = held->getOption(chosen))
            held->setOption(option->getTag());
        // A value without a target of its own borrows the one of the parent control's value. The
        // sender is the tool, by which GToolPopup::update tells a new option from a switched
        // button.
        CmObject* target = value->getTarget();
        if (!target)
            if (auto* parentControl = cmCast<UControl>(getParent()))
                target = parentControl->getValue() ? parentControl->getValue()->getTarget() : nullptr;
        if (target)
            target->update(held, kChanged);
    }
    held->release();
    release();
}

void getToolButtonRect(UBitmap* bitmap, URect& out)
{
    out = bitmap ? URect(0, 0, bitmap->getWidth(), bitmap->getHeight() / 4) : URect(0, 0, 30, 30);
}

// ---- GToolPopup ------------------------------------------------------------------------------

GToolPopup::GToolPopup(GEditController* controller, bool rightClick)
    : UPopupWindow(URect(0, 0, 1, 1), 0x10000200, nullptr), controller(controller), rightClick(rightClick)
{
    setCloseOnDeactivate(true);
    UIWizard* wizard = UIWizard::getCurrent();
    UBitmap* bitmap = wizard && wizard->hasDescription() ? wizard->getBitmap("bmOnOffButtonToolBox", 0) : nullptr;
    if (!bitmap || !controller || !hasNativeWindow())
        return;

    // "Select Tool" reads its index in the controller's list of all tools,
    // hidden ones included: each button carries its tool's place there.
    CmLinkedList tools;
    controller->collectTools(tools);
    int32_t visible = 0;
    for (int32_t i = 0, n = tools.count(); i < n; ++i)
        if (!static_cast<GTool*>(tools.at(i))->isHidden())
            ++visible;
    // Two rows are the aim, with at least four columns: 5 visible tools give max(4, 3) = 4
    // columns, 11 give 6.
    const int32_t columns = std::max(4, (visible + 1) / 2);
    URect r(0, 0, bitmap->getWidth() - 1, (bitmap->getHeight() - 1) / 4);
    const int32_t width = r.getWidth();
    int32_t column = 0;
    for (int32_t i = 0, n = tools.count(); i < n; ++i) {
        auto* tool = static_cast<GTool*>(tools.at(i));
        if (tool->isHidden())
            continue;
        // This is the reference that the button takes over.
        tool->addRef();
        auto* button = new GToolButton(r, bitmap, tool, 0x102, nullptr);
        button->setTarget(this, i);
        addView(button);
        r.offset(width, 0);
        if (++column == columns) {
            column = 0;
            r.offset(-r.left, r.getHeight());
        }
    }
    autoSize(0, 0);

    UController* gui = UController::getInstance();
    if (!gui)
        return;
    UPoint mouse;
    gui->getMousePosition(mouse);
    // Half a button up and to the left, the middle of the first button lies under the pointer.
    mouse.x -= width / 2;
    mouse.y -= width / 2;
    URect frame(mouse.x, mouse.y, mouse.x + getWidth(), mouse.y + getHeight());
    if (UDesktop* desktop = UDesktop::getInstance())
        frame.moveInside(desktop->getScreenRect());
    setFrame(UPoint(frame.left, frame.top));
    gui->setCursor(static_cast<UCursor*>(nullptr), nullptr);
    show();
}

GToolPopup::GToolPopup(const GToolPopup& other)
    : UPopupWindow(other), controller(other.controller), rightClick(other.rightClick)
{
}

void GToolPopup::update(CmObject* sender, int32_t code)
{
    if (!controller || code != kChanged || !sender)
        return;
    if (sender->isTypeOf("UValue")) {
        auto* message = new FMessage("Select Tool");
        message->setIntAttribute("Index", static_cast<UValue*>(sender)->getTag());
        if (FMessenger* messenger = FMessenger::getInstance())
            messenger->postMessage(controller, message);
        else
            message->removeReference();
    } else if (sender->isTypeOf("GTool")) {
        controller->update(sender, kChanged);
    }
}

bool GToolPopup::onMouseUp(const UPoint& p)
{
    if (rightClick) {
        // The release clicks the button under the pointer; the click may close us.
        addRef();
        UView::onMouseDown(p);
        // A count of 1 means that only the reference added above is left. Releasing it ends the
        // popup, so destroy must not follow.
        if (getRefCount() == 1) {
            release();
            return true;
        }
        release();
    }
    destroy();
    return true;
}

void GToolPopup::setActiveButtons(const UPoint* p)
{
    // The loop runs over a copy of the list, so changes to the sub views do not disturb it. A null
    // point makes every button inactive.
    for (UView* view : std::vector<UView*>(getSubViews()))
        if (view->isTypeOf("GToolButton"))
            view->setActiveState(p && view->getSize().contains(*p));
}

bool GToolPopup::onMouseMove(const UPoint& p)
{
    setActiveButtons(&p);
    return true;
}

bool GToolPopup::onMouseEnter(const UPoint& p)
{
    setActiveButtons(&p);
    return true;
}

bool GToolPopup::onMouseExit()
{
    setActiveButtons(nullptr);
    return true;
}
