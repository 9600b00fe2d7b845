#include "framework/gui/window/UPlatformMenu.h"

#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"

namespace {

platform::MenuItemInfo describe(UMenuItem* item)
{
    platform::MenuItemInfo info;
    info.id = uint32_t(item->getNativeID());
    if (!item->isEnabled())
        info.state |= platform::MFS_GRAYED;
    if (item->isChecked())
        info.state |= item->getIcon() ? platform::MFS_DEFAULT : platform::MFS_CHECKED;
    info.separator = item->isSeparator();
    // Entries with a picture, or marked so, are drawn by the menu scheme through the owner window.
    CmObject* icon = item->getIcon();
    info.ownerDraw = !info.separator && ((icon && icon->isTypeOf("UBitmap")) || (item->getFlags() & UMenuItem::kOwnerDrawn));
    info.data = uintptr_t(item);
    if (!info.separator) {
        FString title;
        item->getNativeTitle(title);
        info.text = title.text();
    }
    return info;
}

} // namespace

UNativeMenu::UNativeMenu() : handle(platform::createPopupMenu()) {}

UNativeMenu::~UNativeMenu()
{
    // The submenus' native menus belong to their own UMenu: take them out before the handle goes.
    if (platform::isMenu(handle)) {
        for (int32_t i = platform::getMenuItemCount(handle); i-- > 0;) {
            platform::MenuItemInfo info;
            if (platform::getMenuItemInfo(handle, i, info) && info.subMenu) {
                info.subMenu = nullptr;
                platform::removeMenuItem(handle, info.id);
                platform::insertMenuItem(handle, i, info);
            }
        }
        platform::destroyMenu(handle);
    }
}

bool UNativeMenu::insertItem(UMenuItem* item, int32_t position, UMenuItem*)
{
    platform::MenuItemInfo info = describe(item);
    if (UMenu* sub = item->getSubMenu())
        if (auto* subNative = dynamic_cast<UNativeMenu*>(sub->getNativeMenu()))
            info.subMenu = subNative->getHandle();
    return platform::insertMenuItem(handle, position, info);
}

bool UNativeMenu::removeItem(UMenuItem* item, int32_t)
{
    return platform::removeMenuItem(handle, uint32_t(item->getNativeID()));
}

UMenuItem* UNativeMenu::track(UMenu* menu, const UPoint& where)
{
    uint32_t flags = platform::TPM_RETURNCMD;
    if (UController::getLastMouseButtons() == 4)
        flags |= platform::TPM_RIGHTBUTTON;
    UController* controller = UController::getInstance();
    platform::WindowHandle owner = controller ? controller->getFrameWindowHandle() : nullptr;
    uint32_t command = platform::trackPopupMenu(handle, flags, {where.x, where.y}, owner);
    UMenuItem* chosen = command ? menu->findItemByNativeID(int32_t(command)) : nullptr;
    // The click that closed the menu reaches no window.
    platform::Message m;
    while (platform::peekMessage(m, nullptr, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONDOWN, platform::PM_REMOVE)) {
    }
    return chosen;
}

void UNativeMenu::setDefaultItem(UMenuItem*, int32_t position) { platform::setMenuDefaultItem(handle, position); }

bool UNativeMenu::updateItem(UMenuItem* item, int32_t what)
{
    platform::MenuItemInfo info = describe(item);
    switch (what) {
    case 1:
    case 2: {
        uint32_t state = 0;
        if (item->isChecked())
            state |= platform::MFS_CHECKED;
        if (!item->isEnabled())
            state |= platform::MFS_GRAYED;
        return platform::setMenuItemState(handle, info.id, state), true;
    }
    case 0:
    case 3:
    case 4:
        platform::setMenuItemText(handle, info.id, info.text);
        return true;
    case 5:
        return false;
    default:
        return true;
    }
}
