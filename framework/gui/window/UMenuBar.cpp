/*
 * Keeps an ordered row of menus and mirrors it in a native bar, which attach builds and
 * detachNative drops. The kInserted flag of each menu tells whether the native bar holds it, and
 * native positions are counted from those flags, so flag and native bar have to change together.
 * Native commands come in through onCommand, which looks the id up in the visible menus and
 * selects the entry. The window menu's fixed commands are given the bar as target and are carried
 * out in notify. Its window list holds a limited number of entries and a waiting overflow, and
 * addWindow, listWindow and removeWindow move windows between the two.
 */
#include "framework/gui/window/UMenuBar.h"

#include <algorithm>

#include "framework/core/FString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"

namespace {

// Shared by all bars of the program and null until installed, so each use tests them first.
UMenuBar::WorkspacesMenuHook workspacesMenuHook = nullptr;
UMenuBar::WindowsBrowserHook windowsBrowserHook = nullptr;

// The Edit menu's commands (Undo to Select None) go to a capture view first.
constexpr int32_t kFirstEditCommand = 8, kLastEditCommand = 15;

} // namespace

UMenuBar::UMenuBar() = default;

// kDisabled and kNoNative carry over to the copy. kAttached must not: the copy has no window, and
// onCommand would otherwise accept commands for it.
UMenuBar::UMenuBar(const UMenuBar& other) : CmObject(other), flags(other.flags & ~(kAttached | kTidyPending)) {}

UMenuBar::~UMenuBar()
{
    // Has to come before the menus are released, because it walks the row to drop their native
    // menus.
    detachNative();
    for (UMenu* m : menus) {
        // Others may hold references and keep the menu alive longer than the bar, so its pointer
        // back is cleared.
        m->barParent = nullptr;
        m->release();
    }
}

UMenu* UMenuBar::getMenu(int32_t index) const
{
    // The sign is tested before the cast, as a negative index would turn into a huge size_t.
    return index >= 0 && size_t(index) < menus.size() ? menus[size_t(index)] : nullptr;
}

// A new vector is built because a vector of UMenu pointers does not convert to one of UMenuItem
// pointers.
std::vector<UMenuItem*> UMenuBar::row() const { return std::vector<UMenuItem*>(menus.begin(), menus.end()); }

int32_t UMenuBar::nativePosition(const UMenu* menu) const
{
    // Hidden menus stay in the row but take no native place: with File shown, View hidden and Help
    // shown, Help is 2 in the row and 1 here. The menu itself is not counted, so the result is the
    // same before and after its insertion.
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
    // Looks behind the menu for the next one the native bar already holds. While attach fills the
    // bar from the front there is none, and following stays null; a menu shown later between File
    // and Help gets Help.
    for (auto it = std::find(menus.begin(), menus.end(), menu); it != menus.end() && ++it != menus.end();)
        if ((*it)->getFlags() & UMenuItem::kInserted) {
            following = *it;
            break;
        }
    // When the insertion fails the flag stays clear, so later positions do not count this menu.
    if (native->insertItem(menu, nativePosition(menu), following))
        menu->flags |= UMenuItem::kInserted;
}

bool UMenuBar::addMenu(UMenu* menu) { return insertMenu(menu, nullptr); }

bool UMenuBar::insertMenu(UMenu* menu, UMenu* before)
{
    if (!menu)
        return false;
    // A menu given as before that is not in the row yields the end, so the new menu is appended
    // just as with null.
    auto at = std::find(menus.begin(), menus.end(), before);
    // Before the first menu too: a new first menu goes first.
    menus.insert(before ? at : menus.end(), menu);
    menu->barParent = this;
    // Without a native bar nothing more is needed here: attach inserts every visible menu of the
    // row.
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
    // Done while the menu is still in the row; after the erase nativePosition would answer -1.
    if (native && (menu->getFlags() & UMenuItem::kInserted)) {
        if (native->removeItem(menu, nativePosition(menu)))
            menu->flags &= ~UMenuItem::kInserted;
        menu->releaseNative();
        native->redraw(window);
    }
    menus.erase(std::find(menus.begin(), menus.end(), menu));
    menu->barParent = nullptr;
    // helpMenu and windowMenu hold no reference of their own. The caller may release the menu
    // after this, so a pointer kept here could dangle; with windowMenu null, addWindow and
    // removeWindow do nothing and createWindowMenu can make a new one.
    if (menu == helpMenu)
        helpMenu = nullptr;
    if (menu == windowMenu)
        windowMenu = nullptr;
    return true;
}

UMenu* UMenuBar::findMenu(const char* name) const
{
    // Case is ignored and the first match in row order wins. A null name is compared as an empty
    // one.
    for (UMenu* m : menus)
        if (FString(m->getName()).compare(name ? name : "", kCompareNoCase) == 0)
            return m;
    return nullptr;
}

bool UMenuBar::attach(UWindow* w)
{
    window = w;
    // A window without its native window yet attaches the bar again once it has one.
    if (!native && (!w || w->getHandle())) {
        // Runs for a kNoNative bar too, and before any menu is inserted natively.
        UMenu::assignMnemonics(row());
        if (!(flags & kNoNative)) {
            native = std::make_unique<UWin32Menu>(true);
            for (UMenu* m : menus)
                insertNative(m);
            native->attach(window);
            native->redraw(window);
        }
    }
    // Set even when no native bar was built, so the flag alone does not prove that native exists.
    flags |= kAttached;
    return true;
}

bool UMenuBar::detachNative()
{
    if (native) {
        for (UMenu* m : menus) {
            m->releaseNative();
            // A flag left set would make nativePosition count a menu that the next native bar does
            // not hold yet, and showMenuNative would refuse to insert it.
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
        // The flag makes repeated calls harmless: a menu is neither inserted nor removed twice. A
        // menu must have its hidden flag cleared before it is shown here, since insertNative
        // passes over hidden ones.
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
    // With a capture view, tag 9 is sent to it first, and the entry is selected only if the view
    // answers 0. Tag 16 lies outside the range and goes straight to the entry.
    if (UView* capture = controller ? controller->getCaptureView() : nullptr;
        capture && tag >= kFirstEditCommand && tag <= kLastEditCommand) {
        FMessage m("MenuSelect");
        m.setIntAttribute("Tag", tag);
        if (capture->notify(m))
            return true;
    }
    // The answer of select is not passed on: true means that the id belonged to this bar.
    found->select();
    return true;
}

bool UMenuBar::onMenuSelect(const void* menuHandle, const void* subMenuHandle)
{
    // Only highlights in the bar itself count; one inside an opened menu carries another handle
    // and answers false.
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
    // Drawing is held back while the menus change, so the bar is redrawn once at the end.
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
    // The flag changes first because setEnabled below is handed the new flags.
    setFlag(kDisabled, state);
    if (native)
        native->setEnabled(!state, flags);
    // kBarDisabled is separate from kEnabled, so each menu keeps its own enabled state for when
    // the bar is enabled again.
    for (UMenu* m : menus)
        m->setFlag(UMenuItem::kBarDisabled, state);
    if (native)
        native->redraw(window);
    return true;
}

// ---- the window menu ------------------------------------------------------------------------

int32_t UWindowMenu::countWindowEntries() const
{
    int32_t n = 0;
    // Entries are told by their tag, so the separator that heads the list, with tag 0, is not
    // counted.
    for (int32_t i = firstWindowEntry; i < countEntries(); ++i)
        if (getItem(i)->getTag() == kWindowEntry)
            ++n;
    return n;
}

UCommandMenuItem* UWindowMenu::findWindowEntry(const UWindow* window) const
{
    for (int32_t i = firstWindowEntry; i < countEntries(); ++i) {
        UMenuItem* e = getItem(i);
        // The cast holds because listWindow creates these entries through insertItemAt, which
        // makes command items.
        if (e->getTag() == kWindowEntry && e->getTarget() == window)
            return static_cast<UCommandMenuItem*>(e);
    }
    return nullptr;
}

namespace {

bool isDesktopWindow(const UWindow* w) { return w && w->isDesktop(); }

// The window itself or one of the windows below it in the window tree.
bool isWindowOrBelow(const UWindow* w, const UWindow* ancestor)
{
    for (; w; w = w->getParentWindow())
        if (w == ancestor)
            return true;
    return false;
}

} // namespace

void UMenuBar::setWorkspacesMenuHook(WorkspacesMenuHook hook) { workspacesMenuHook = hook; }
void UMenuBar::setWindowsBrowserHook(WindowsBrowserHook hook) { windowsBrowserHook = hook; }

bool UMenuBar::createWindowMenu()
{
    if (windowMenu)
        return false;
    // The reference from new passes to the row in addMenu below; windowMenu only points at it.
    auto* menu = new UWindowMenu(translateText("Window"), UMenuItem::kFixedState);
    struct Entry
    {
        const char* title;
        int32_t tag;
    };
    // The windows browser (-996) and the window manager's menu join when those exist.
    static constexpr Entry entries[] = {
        {"Close", UWindowMenu::kClose},
        {"Close All", UWindowMenu::kCloseAll},
        {"Minimize All", UWindowMenu::kMinimizeAll},
        {"Restore All", UWindowMenu::kRestoreAll},
        {UMenuItem::kSeparatorTitle, 0},
        {"Tile Horizontally", UWindowMenu::kTileHorizontally},
        {"Tile Vertically", UWindowMenu::kTileVertically},
        {"Cascade", UWindowMenu::kCascade},
        {UMenuItem::kSeparatorTitle, 0},
    };
    for (const Entry& e : entries) {
        // Tag 0 marks a separator. Other entries are left out when their translated title is null
        // or empty.
        if (e.tag == 0) {
            menu->addItem(e.title);
            continue;
        }
        const char* title = translateText(e.title);
        if (title && *title)
            menu->addItem(title, e.tag, this);
    }
    if (workspacesMenuHook)
        if (UMenuItem* workspaces = workspacesMenuHook())
            menu->addItemObject(workspaces);
    if (windowsBrowserHook)
        if (const char* title = translateText("Windows..."); title && *title)
            menu->addItem(title, UWindowMenu::kWindowsBrowser, this);
    // Must follow the last fixed entry, the hooks' ones included. With all nine table entries and
    // no hooks it is 9: the list's separator then stands at 9 and the windows start at 10.
    menu->firstWindowEntry = menu->countEntries();
    windowMenu = menu;
    addMenu(menu);
    return true;
}

bool UMenuBar::indentsWindows() const
{
    UController* c = UController::getInstance();
    return !c || c->getMode() != UController::kWindowMode ||
           (window && (window->getWindowFlags() & UWindow::kListsDescendants));
}

FString UMenuBar::windowEntryTitle(UWindow* w) const
{
    std::string text;
    // Two spaces for each ancestor, stopping at the desktop or the bar's own window. A window
    // whose parent and grandparent are ordinary windows below the desktop gets four.
    if (indentsWindows())
        for (UWindow* p = w->getParentWindow(); p && !isDesktopWindow(p) && p != window; p = p->getParentWindow())
            text += "  ";
    text += w->getName().text();
    return FString(text.c_str());
}

void UMenuBar::addWindow(UWindow* w)
{
    if (!windowMenu || !w)
        return;
    // Listed once, however many ways it is announced.
    const auto& overflow = windowMenu->overflow;
    if (windowMenu->findWindowEntry(w) || std::find(overflow.begin(), overflow.end(), w) != overflow.end())
        return;
    if (!windowMenu->isEnabled())
        windowMenu->setEnabled(true);
    if (windowMenu->countWindowEntries() == 0)
        windowMenu->addItem(UMenuItem::kSeparatorTitle);
    listWindow(w);
}

void UMenuBar::listWindow(UWindow* w)
{
    UWindowMenu* menu = windowMenu;
    const bool full = menu->countWindowEntries() >= UWindowMenu::kMaxListed;
    const FString title = windowEntryTitle(w);
    UWindow* parent = w->getParentWindow();
    const int32_t end = menu->countEntries();
    // Stays at the end for a window without a listed relative. The loop below does not stop at the
    // first match, because the last one marks the end of the parent's group.
    int32_t position = end;
    if (indentsWindows() && parent && !isDesktopWindow(parent)) {
        // Under its parent: after the last entry of the parent or of a window below it.
        for (int32_t i = menu->firstWindowEntry; i < end; ++i) {
            UMenuItem* e = menu->getItem(i);
            if (e->getTag() == UWindowMenu::kWindowEntry && isWindowOrBelow(static_cast<UWindow*>(e->getTarget()), parent))
                position = i + 1;
        }
    }
    if (!full) {
        menu->insertItemAt(position < end ? position : -1, title.text(), UWindowMenu::kWindowEntry, w);
        return;
    }
    // No place within the list was found, so the window queues behind those already waiting.
    if (position >= end) {
        menu->overflow.push_back(w);
        return;
    }
    // The separator before the list stands at the first window entry.
    const int32_t distance = position - (menu->firstWindowEntry + 1);
    // With firstWindowEntry 9, ten windows stand at 10 to 19. A child of the window at 12 gets
    // position 13 and distance 3, so it is listed and the window at 19 gives way. That one goes to
    // the front of the overflow, to be the first to return.
    if (distance < UWindowMenu::kMaxListed) {
        UCommandMenuItem* last = nullptr;
        for (int32_t i = end - 1; i >= menu->firstWindowEntry && !last; --i)
            if (menu->getItem(i)->getTag() == UWindowMenu::kWindowEntry)
                last = static_cast<UCommandMenuItem*>(menu->getItem(i));
        menu->overflow.insert(menu->overflow.begin(), static_cast<UWindow*>(last->getTarget()));
        // Removing an entry ahead of the insertion point moves that point down by one.
        if (menu->indexOfItem(last) < position)
            --position;
        menu->removeItem(last);
        menu->insertItemAt(position, title.text(), UWindowMenu::kWindowEntry, w);
        return;
    }
    // Kept in the overflow list as far in as it stood behind the end of the menu.
    const size_t at = std::min(menu->overflow.size(), size_t(distance - UWindowMenu::kMaxListed));
    menu->overflow.insert(menu->overflow.begin() + std::ptrdiff_t(at), w);
}

void UMenuBar::removeWindow(UWindow* w)
{
    if (!windowMenu || !w)
        return;
    auto& overflow = windowMenu->overflow;
    if (auto it = std::find(overflow.begin(), overflow.end(), w); it != overflow.end()) {
        overflow.erase(it);
        return;
    }
    UCommandMenuItem* entry = windowMenu->findWindowEntry(w);
    if (!entry)
        return;
    windowMenu->removeItem(entry);
    if (!overflow.empty()) {
        // Taken out of the overflow before addWindow, which ignores a window it still finds there.
        // The entry removed above has made the room it needs.
        UWindow* next = overflow.front();
        overflow.erase(overflow.begin());
        addWindow(next);
    }
    // The separator goes with the last window; addWindow puts a new one in with the next.
    if (windowMenu->countWindowEntries() == 0) {
        const int32_t last = windowMenu->countEntries() - 1;
        if (last >= windowMenu->firstWindowEntry && windowMenu->getItem(last)->isSeparator())
            windowMenu->removeItem(windowMenu->getItem(last));
    }
}

void UMenuBar::updateWindowTitle(UWindow* w)
{
    if (!windowMenu || !w)
        return;
    // A waiting window needs nothing, as its title is built when it gets listed.
    if (UCommandMenuItem* entry = windowMenu->findWindowEntry(w))
        entry->setTitle(windowEntryTitle(w).text());
}

namespace {

// The windows the window menu's commands act on: the listed ones, then the overflow.
std::vector<UWindow*> listedWindows(const UWindowMenu* menu, bool withOverflow)
{
    // The result is a copy, so the menu may change while a caller works through it.
    std::vector<UWindow*> out;
    for (int32_t i = menu->getFirstWindowEntry(); i < menu->countEntries(); ++i)
        if (UMenuItem* e = menu->getItem(i); e->getTag() == UWindowMenu::kWindowEntry && e->getTarget())
            out.push_back(static_cast<UWindow*>(e->getTarget()));
    if (withOverflow)
        out.insert(out.end(), menu->getOverflow().begin(), menu->getOverflow().end());
    return out;
}

// The open windows browser is left out when the document windows are arranged.
std::vector<UWindow*> browserWindows(UDesktop* desktop)
{
    std::vector<UWindow*> out;
    // The cast relies on the document plane holding nothing but windows. The desktop must not be
    // null.
    for (UView* v : desktop->getPlane(UDesktop::kDocPlane)->getSubViews())
        if (static_cast<UWindow*>(v)->isKindOfOrContent("GWindowsBrowserWindow"))
            out.push_back(static_cast<UWindow*>(v));
    return out;
}

} // namespace

// Answers 0 for other messages, -1 without a window menu and 1 otherwise, even when the tag is
// unknown or there was nothing to act on.
int32_t UMenuBar::notify(FMessage& message)
{
    if (!message.isNamed("MenuSelect"))
        return 0;
    if (!windowMenu)
        return -1;
    UController* c = UController::getInstance();
    UDesktop* desktop = c ? c->getDesktop() : nullptr;
    switch (message.getIntAttribute("Tag")) {
    case UWindowMenu::kWindowsBrowser:
        // Tested again at the click, since the hook can be taken away after the entry was made.
        if (windowsBrowserHook)
            windowsBrowserHook();
        break;
    case UWindowMenu::kTileHorizontally:
    case UWindowMenu::kTileVertically:
        if (desktop) {
            const std::vector<UWindow*> leaveOut = browserWindows(desktop);
            desktop->tileWindows(message.getIntAttribute("Tag") == UWindowMenu::kTileHorizontally, nullptr, &leaveOut);
        }
        break;
    case UWindowMenu::kCascade:
        if (desktop) {
            const std::vector<UWindow*> leaveOut = browserWindows(desktop);
            desktop->cascadeWindows(nullptr, &leaveOut);
        }
        break;
    case UWindowMenu::kCloseAll:
        // A window that closes takes its entry along: the same place is looked at again.
        for (int32_t i = windowMenu->getFirstWindowEntry(); windowMenu && i < windowMenu->countEntries();) {
            UMenuItem* e = windowMenu->getItem(i);
            auto* w = e->getTag() == UWindowMenu::kWindowEntry ? static_cast<UWindow*>(e->getTarget()) : nullptr;
            // The index stays only if the entry is really gone; a window that refuses to close is
            // stepped over, which keeps the loop from running forever. Waiting windows move into
            // the list as entries go and so get their turn too. windowMenu is read anew because
            // closing a window may change the bar.
            if (w && w->close() && windowMenu && !windowMenu->findWindowEntry(w))
                continue;
            ++i;
        }
        break;
    case UWindowMenu::kClose:
        if (UWindow* active = c ? c->getActiveWindow() : nullptr)
            active->close();
        break;
    case UWindowMenu::kMinimizeAll:
        for (UWindow* w : listedWindows(windowMenu, true)) {
            w->setMaximized(false);
            w->setMinimized(true);
        }
        break;
    case UWindowMenu::kRestoreAll:
        for (UWindow* w : listedWindows(windowMenu, true))
            w->setMinimized(false);
        break;
    default:
        break;
    }
    return 1;
}
