#include "framework/gui/window/UPlatformMenu.h"

#include <algorithm>
#include <vector>

#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/DeviceContext.h"
#include "platform/gui/SystemMetrics.h"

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
    // A submenu marked so is drawn by the window as well.
    if (UMenu* sub = item->getSubMenu(); sub && (sub->getFlags() & UMenuItem::kOwnerDrawn))
        info.ownerDraw = true;
    if (!info.separator) {
        FString title;
        item->getNativeTitle(title);
        info.text = title.text();
    }
    return info;
}

platform::WindowHandle windowHandleOf(UWindow* window)
{
    if (window)
        return window->getHandle();
    UController* controller = UController::getInstance();
    return controller ? controller->getFrameWindowHandle() : nullptr;
}

} // namespace

const UWin32Menu::Metrics& UWin32Menu::metrics()
{
    static const Metrics m = [] {
        Metrics out;
        platform::Bitmap bitmap(1, 1);
        platform::DeviceContext dc(&bitmap);
        platform::FontSpec font;
        font.face = "Arial";
        font.height = -12;
        dc.setFont(font);
        platform::TextMetrics tm;
        dc.getTextMetrics(tm);
        // The internal leading: the cell above the em size (a height of -N asks for an em of N).
        const int32_t internalLeading = std::max(0, tm.height + font.height);
        out.entryHeight = (tm.externalLeading || internalLeading)
                              ? tm.height + tm.externalLeading + internalLeading + 2
                              : tm.height + 3;
        out.separatorHeight = platform::getSystemMetrics(platform::SM_CYMENU) / 2;
        std::vector<platform::Monitor> monitors = platform::getMonitors();
        out.workAreaHeight = monitors.empty() ? 768 : monitors.front().workArea.bottom - monitors.front().workArea.top;
        return out;
    }();
    return m;
}

UWin32Menu::UWin32Menu(bool) : handle(platform::createPopupMenu()) { metrics(); }

UWin32Menu::~UWin32Menu()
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

bool UWin32Menu::attach(UWindow* window)
{
    platform::setMenu(windowHandleOf(window), handle);
    return true;
}

bool UWin32Menu::detach(UWindow* window)
{
    platform::WindowHandle w = windowHandleOf(window);
    if (platform::getMenu(w) == handle)
        platform::setMenu(w, nullptr);
    return true;
}

void UWin32Menu::redraw(UWindow* window) { platform::drawMenuBar(windowHandleOf(window)); }

bool UWin32Menu::insertItem(UMenuItem* item, int32_t position, UMenuItem*)
{
    platform::MenuItemInfo info = describe(item);
    if (UMenu* sub = item->getSubMenu())
        if (auto* subNative = dynamic_cast<UWin32Menu*>(sub->getNativeMenu()))
            info.subMenu = subNative->getHandle();
    const Metrics& m = metrics();
    if (columnHeight > m.workAreaHeight) {
        info.columnBreak = true;
        columnHeight = 0;
    }
    if (!platform::insertMenuItem(handle, position, info))
        return false;
    columnHeight += info.separator ? m.separatorHeight : m.entryHeight;
    return true;
}

bool UWin32Menu::removeItem(UMenuItem* item, int32_t)
{
    if (!platform::removeMenuItem(handle, uint32_t(item->getNativeID())))
        return false;
    const Metrics& m = metrics();
    columnHeight = std::max(0, columnHeight - (item->isSeparator() ? m.separatorHeight : m.entryHeight));
    return true;
}

UMenuItem* UWin32Menu::track(UMenu* menu, const UPoint& where)
{
    uint32_t flags = platform::TPM_RETURNCMD;
    if (UController::getLastMouseButtons() == 4)
        flags |= platform::TPM_RIGHTBUTTON;
    UController* controller = UController::getInstance();
    platform::WindowHandle owner = controller ? controller->getFrameWindowHandle() : nullptr;
    uint32_t command = platform::trackPopupMenu(handle, flags, {where.x, where.y}, owner);
    UMenuItem* chosen = command ? menu->findItemByNativeID(int32_t(command)) : nullptr;
    // The menu took the clicks since the press that opened it: the buttons of
    // that press are no longer the last a view saw (a menu opened next from
    // the keys would take them for a right click on the row under the pointer).
    UController::setLastMouseButtons(0);
    // The click that closed the menu reaches no window.
    platform::Message m;
    while (platform::peekMessage(m, nullptr, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONDOWN, platform::PM_REMOVE)) {
    }
    return chosen;
}

void UWin32Menu::setDefaultItem(UMenuItem*, int32_t position) { platform::setMenuDefaultItem(handle, position); }

bool UWin32Menu::updateItem(UMenuItem* item, int32_t what)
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
