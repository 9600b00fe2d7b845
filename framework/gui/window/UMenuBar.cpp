#include "framework/gui/window/UMenuBar.h"

#include <algorithm>

#include "framework/core/FString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "framework/gui/window/UView.h"

namespace {

// The Edit menu's commands (Undo to Select None) go to a capture view first.
constexpr int32_t kFirstEditCommand = 8, kLastEditCommand = 15;

} // namespace

UMenuBar::UMenuBar() = default;

UMenuBar::UMenuBar(const UMenuBar& other) : CmObject(other), flags(other.flags & ~(kAttached | kTidyPending)) {}

UMenuBar::~UMenuBar()
{
    detachNative();
    for (UMenu* m : menus) {
        m->barParent = nullptr;
        m->release();
    }
}

UMenu* UMenuBar::getMenu(int32_t index) const
{
    return index >= 0 && size_t(index) < menus.size() ? menus[size_t(index)] : nullptr;
}

std::vector<UMenuItem*> UMenuBar::row() const { return std::vector<UMenuItem*>(menus.begin(), menus.end()); }

int32_t UMenuBar::nativePosition(const UMenu* menu) const
{
    int32_t position = 0;
    for (UMenu* m : menus) {
        if (m == menu)
            return position;
        if (m->getFlags() & UMenuItem::kInserted)
            ++position;
    }
    return -1;
}

void UMenuBar::insertNative(UMenu* menu)
{
    if (!native || menu->isHidden())
        return;
    menu->createNative();
    UMenu* following = nullptr;
    for (auto it = std::find(menus.begin(), menus.end(), menu); it != menus.end() && ++it != menus.end();)
        if ((*it)->getFlags() & UMenuItem::kInserted) {
            following = *it;
            break;
        }
    if (native->insertItem(menu, nativePosition(menu), following))
        menu->flags |= UMenuItem::kInserted;
}

bool UMenuBar::addMenu(UMenu* menu) { return insertMenu(menu, nullptr); }

bool UMenuBar::insertMenu(UMenu* menu, UMenu* before)
{
    if (!menu)
        return false;
    auto at = std::find(menus.begin(), menus.end(), before);
    // Before the first menu too: a new first menu goes first.
    menus.insert(before ? at : menus.end(), menu);
    menu->barParent = this;
    if (native && !menu->isHidden())
        showMenuNative(menu, true);
    return true;
}

bool UMenuBar::setHelpMenu(UMenu* menu)
{
    if (!menu)
        return false;
    helpMenu = menu;
    menu->setFlag(UMenuItem::kFixedState, true);
    return addMenu(menu);
}

bool UMenuBar::removeMenu(UMenu* menu)
{
    auto it = std::find(menus.begin(), menus.end(), menu);
    if (it == menus.end())
        return false;
    if (native && (menu->getFlags() & UMenuItem::kInserted)) {
        if (native->removeItem(menu, nativePosition(menu)))
            menu->flags &= ~UMenuItem::kInserted;
        menu->releaseNative();
        native->redraw(window);
    }
    menus.erase(std::find(menus.begin(), menus.end(), menu));
    menu->barParent = nullptr;
    if (menu == helpMenu)
        helpMenu = nullptr;
    return true;
}

UMenu* UMenuBar::findMenu(const char* name) const
{
    for (UMenu* m : menus)
        if (FString(m->getName()).compare(name ? name : "", kCompareNoCase) == 0)
            return m;
    return nullptr;
}

bool UMenuBar::attach(UWindow* w)
{
    window = w;
    if (!native) {
        UMenu::assignMnemonics(row());
        if (!(flags & kNoNative)) {
            native = std::make_unique<UWin32Menu>(true);
            for (UMenu* m : menus)
                insertNative(m);
            native->attach(window);
            native->redraw(window);
        }
    }
    flags |= kAttached;
    return true;
}

bool UMenuBar::detachNative()
{
    if (native) {
        for (UMenu* m : menus) {
            m->releaseNative();
            m->flags &= ~UMenuItem::kInserted;
        }
        native->detach(window);
        native.reset();
    }
    flags &= ~kAttached;
    return true;
}

void UMenuBar::showMenuNative(UMenu* menu, bool show)
{
    if (!native)
        return;
    if (show) {
        if (!(menu->getFlags() & UMenuItem::kInserted)) {
            UMenu::assignMnemonics(row());
            insertNative(menu);
        }
    } else if (menu->getFlags() & UMenuItem::kInserted) {
        if (native->removeItem(menu, nativePosition(menu)))
            menu->flags &= ~UMenuItem::kInserted;
        menu->releaseNative();
    }
    native->redraw(window);
}

void UMenuBar::updateNative(UMenuItem* menu, int32_t what)
{
    if (native && native->updateItem(menu, what))
        native->redraw(window);
}

bool UMenuBar::onCommand(intptr_t source, int32_t id)
{
    if (!(flags & kAttached))
        return false;
    UMenuItem* found = nullptr;
    for (UMenu* m : menus) {
        if (m->isHidden())
            continue;
        if ((found = m->findVisibleItemByNativeID(int32_t(source), id)))
            break;
    }
    if (!found)
        return false;
    const int32_t tag = found->getTag();
    UController* controller = UController::getInstance();
    if (UView* capture = controller ? controller->getCaptureView() : nullptr;
        capture && tag >= kFirstEditCommand && tag <= kLastEditCommand) {
        FMessage m("MenuSelect");
        m.setIntAttribute("Tag", tag);
        if (capture->notify(m))
            return true;
    }
    found->select();
    return true;
}

bool UMenuBar::onMenuSelect(const void* menuHandle, const void* subMenuHandle)
{
    if (!native || !native->isHandle(menuHandle))
        return false;
    for (UMenu* m : menus)
        if (m->getNativeMenu() && m->getNativeMenu()->isHandle(subMenuHandle)) {
            m->canSelect();
            return true;
        }
    return false;
}

bool UMenuBar::matchKey(const UKeyCode& key)
{
    // Without a native bar a bare Alt would wake nothing: it is kept from the window system.
    if ((flags & kNoNative) && key.code == 56 && !key.character)
        return true;
    for (UMenu* m : menus)
        if (m->matchKey(key))
            return true;
    return false;
}

bool UMenuBar::tidy()
{
    if (native)
        native->setRedraw(false);
    for (UMenu* m : menus)
        if (!(m->getFlags() & UMenuItem::kNoTidy))
            m->tidy();
    if (native) {
        native->setRedraw(true);
        native->redraw(window);
    }
    flags &= ~kTidyPending;
    return true;
}

bool UMenuBar::setDisabled(bool state)
{
    if (bool(flags & kDisabled) == state)
        return true;
    setFlag(kDisabled, state);
    if (native)
        native->setEnabled(!state, flags);
    for (UMenu* m : menus)
        m->setFlag(UMenuItem::kBarDisabled, state);
    if (native)
        native->redraw(window);
    return true;
}
