#include "framework/gui/controls/UContextMenu.h"

#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/FTypesRect.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"

namespace {

// Double-byte interfaces draw their menus themselves.
constexpr int32_t kDoubleByteMenuFlag = 0x400;

bool showWindowContextMenu(UWindow* window, UView* view, bool atMouse)
{
    auto* menu = new UContextMenu("Popup Menu", window);
    const bool shown = menu->popup(view, atMouse);
    menu->release();
    return shown;
}

const bool hookInstalled = (UContextMenu::install(), true);

} // namespace

void UContextMenu::install() { UWindow::setContextMenuHook(&showWindowContextMenu); }

UContextMenu::UContextMenu(const char* title, CmObject* target)
    : menu(new UMenu(title, isDoubleByteLanguage(getUILanguageIndex()) ? kDoubleByteMenuFlag : 0)), target(target)
{
    actions.setOwnership(CmContainer::kOwned);
    keptObjects.setOwnership(CmContainer::kOwned);
}

UContextMenu::UContextMenu(const UContextMenu& other)
    : CmObject(other), menu(other.menu), target(other.target), actions(other.actions), keptObjects(other.keptObjects)
{
    if (menu)
        menu->addRef();
}

UContextMenu::~UContextMenu()
{
    if (menu)
        menu->release();
}

int32_t UContextMenu::countItems() const { return menu ? menu->countItems() : 0; }

UMenuItem* UContextMenu::addItem(const char* title, int32_t command, CmObject* itemTarget, CmObject* icon,
                                 int32_t flags)
{
    if (!menu || !title)
        return nullptr;
    return menu->addItem(title, command, itemTarget, icon, flags);
}

UMenuItem* UContextMenu::addItemAt(int32_t position, const char* title, int32_t command, CmObject* itemTarget,
                                   CmObject* icon, int32_t flags)
{
    if (!menu || !title)
        return nullptr;
    return menu->insertItemAt(position, title, command, itemTarget, icon, flags);
}

UMenuItem* UContextMenu::addCommand(const char* category, const char* name, const char* title, int32_t position,
                                    int32_t flags, CmObject* icon, int32_t extra)
{
    if (!menu)
        return nullptr;
    UCommandMenuItem* item = menu->addCommandItem(category, name, title ? title : name, position, extra, icon);
    if (item && flags)
        item->setFlag(flags, true);
    return item;
}

UMenuItem* UContextMenu::addAction(CmObject* action, const char* title, CmObject* icon, int32_t flags)
{
    if (!menu || !action)
        return nullptr;
    const int32_t position = actions.count();
    action->addRef();
    actions.add(action);
    return menu->addItem(title, position, this, icon, flags);
}

UMenuItem* UContextMenu::appendItem(UMenuItem* item)
{
    if (!menu || !item)
        return nullptr;
    return menu->insertItem(item, -1);
}

UMenuItem* UContextMenu::insertItem(UMenuItem* item, int32_t position)
{
    if (!menu || !item)
        return nullptr;
    return menu->insertItem(item, position);
}

UMenuItem* UContextMenu::addSubMenu(UContextMenu* other)
{
    if (!menu || !other || !other->menu)
        return nullptr;
    other->menu->addRef();
    return menu->insertItem(other->menu, -1);
}

bool UContextMenu::popup(UView* view, bool atMouse)
{
    if (!menu)
        return false;
    auto* targetView = dynamic_cast<UView*>(target);
    UWindow* window = targetView ? targetView->getWindow() : nullptr;

    UPoint where;
    if (atMouse) {
        if (window && !window->isInFront())
            window->toFront();
        if (UController* controller = UController::getInstance())
            controller->getMousePosition(where);
    } else if (view)
        view->getScreenPosition(where);

    bool taken = false;
    if (view) {
        FMessage m("ContextMenu");
        m.setObjectAttribute("ContextMenu", this, false);
        m.setObjectAttribute("BaseView", view, false);
        m.setObjectAttribute("Window", window, false);
        int32_t before = menu->countEntries();
        for (UView* v = view; v; v = v->getParent()) {
            // One separator between the contributions of two views.
            if (menu->countEntries() > before) {
                menu->addItem(UMenuItem::kSeparatorTitle);
                before = menu->countEntries();
            }
            UPoint local = where;
            v->screenToLocal(local);
            m.setObjectAttribute("Where", new UPoint(local), true);
            const int32_t answer = v->notify(m);
            if (answer == -1)
                return false;
            if (answer == 1) {
                taken = true;
                break;
            }
        }
        menu->tidy();
    }
    if (menu->countEntries() == 0)
        return taken;
    addRef(); // the choice may release the last other reference
    menu->popup(where, -1, nullptr, UMenu::kNoReveal);
    release();
    return true;
}

int32_t UContextMenu::notify(FMessage& message)
{
    if (!message.isNamed("MenuSelect"))
        return 0;
    const int32_t number = int16_t(message.getIntAttribute("Tag"));
    if (number < 0 || number >= actions.count())
        return 0;
    if (!target)
        return 0;
    FMessage interpret("Interpret");
    interpret.setObjectAttribute("Action", actions.at(number), false);
    return target->notify(interpret);
}
