// The interface faces of menus, entries and bars, the adapter of outside
// targets, entries bound to named commands, and the host classes.

#include <cctype>
#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"

namespace {

// Read by addCommandItem; while it is null, items are still made, but with no command bound and no
// key looked up. No reference is taken here, so whoever sets the object must keep it alive until
// setMenuCommands replaces it.
IMenuCommands* menuCommands = nullptr;

// The name passed on must match the type cast to: menuObjectOf's class check is what makes this
// static_cast valid. A null result stays null through the cast.
UMenuItem* itemOf(FUnknown* face) { return static_cast<UMenuItem*>(menuObjectOf(face, "UMenuItem")); }

// Strips blanks at both ends only, so " Save As " becomes "Save As". Text made of blanks alone
// gives npos for both searches and is answered before substr, which would throw on that start.
std::string trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

FUnknown* createItem() { return (new UCommandMenuItem(""))->getItemFace(); }
FUnknown* createMenu() { return (new UMenu())->getMenuFace(); }
// Unlike the two creators above, this hands out the controller's existing bar, so it adds a
// reference for the caller, who would get one with a new object. Null when there is no controller
// or it has no bar.
FUnknown* mainMenuBar()
{
    UController* c = UController::getInstance();
    UMenuBar* bar = c ? c->getMenuBar() : nullptr;
    if (!bar)
        return nullptr;
    bar->addRef();
    return bar->getBarFace();
}

// The value itself is not read; its initialiser performs the registrations during static
// initialisation.
const bool kHostClasses = [] {
    registerHostClass(kIMenuItemIID, createItem);
    registerHostClass(kIMenuIID, createMenu);
    registerHostClass(kIMenuBarIID, mainMenuBar);
    return true;
}();

} // namespace

void setMenuCommands(IMenuCommands* commands) { menuCommands = commands; }
IMenuCommands* getMenuCommands() { return menuCommands; }

// Goes from an interface face back to the object behind it. The cast relies on queryInterface
// storing a CmObject pointer for kNullIID. A null face, a refused query and an object of another
// class all give null, so callers need a single test.
CmObject* menuObjectOf(FUnknown* face, const char* className)
{
    void* object = nullptr;
    if (!face || face->queryInterface(kNullIID, &object) != kResultOk || !object)
        return nullptr;
    auto* cm = static_cast<CmObject*>(object);
    return cm->isTypeOf(className) ? cm : nullptr;
}

// ---- queryInterface ------------------------------------------------------------------------

tresult UMenuItem::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == kIMenuItemIID) {
        addRef();
        *object = &itemFace;
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// The two faces are separate members, so the address handed out depends on the iid; the void*
// casts give both branches one type. Other ids go on to UMenuItem, through which a menu also
// answers as an item.
tresult UMenu::queryInterface(const FUID& iid, void** object)
{
    if (object && (iid == kIMenuIID || iid == kIPopupMenuIID)) {
        addRef();
        *object = iid == kIMenuIID ? static_cast<void*>(&menuFace) : static_cast<void*>(&popupFace);
        return kResultOk;
    }
    return UMenuItem::queryInterface(iid, object);
}

tresult UMenuBar::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == kIMenuBarIID) {
        addRef();
        *object = &barFace;
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// ---- IMenuItem -----------------------------------------------------------------------------

int32_t UMenuItem::ItemFace::getType()
{
    // The submenu test comes first, so an entry that has one reports kSubMenu whatever isSeparator
    // says.
    return owner->getSubMenu() ? kSubMenu : owner->isSeparator() ? kSeparator : kItem;
}

IMenu* UMenuItem::ItemFace::getParentMenu() { return owner->parent ? owner->parent->getMenuFace() : nullptr; }

int32_t UMenuItem::ItemFace::getState() { return (owner->isEnabled() ? kStateEnabled : 0) | (owner->isChecked() ? kStateChecked : 0); }

tresult UMenuItem::ItemFace::setState(int32_t state)
{
    // The argument replaces both bits instead of adding to them: kStateChecked alone, given to an
    // enabled and unchecked item, disables it and checks it. The bool casts reduce a masked bit to
    // true or false for the comparison, and a setter runs only when its bit changes.
    if (bool(state & kStateEnabled) != owner->isEnabled())
        owner->setEnabled(state & kStateEnabled);
    if (bool(state & kStateChecked) != owner->isChecked())
        owner->setChecked(state & kStateChecked);
    return kResultOk;
}

void UMenuItem::ItemFace::setTag(int32_t tag)
{
    if (owner->isTypeOf("UCommandMenuItem"))
        static_cast<UCommandMenuItem*>(owner)->setTag(tag);
}

tresult UMenuItem::ItemFace::setTarget(IMenuTarget* target)
{
    // An outside target knows only onSelect and canSelect, while UPluginMenuTarget::notify takes
    // messages, so the target is wrapped in that adapter.
    if (target)
        owner->setTarget(new UPluginMenuTarget(target), true);
    else
        owner->setTarget(nullptr, false);
    return kResultOk;
}

// Unwraps the adapter made by setTarget. A target of another class has no IMenuTarget to give and
// reads as null, just like no target.
IMenuTarget* UMenuItem::ItemFace::getTarget()
{
    CmObject* t = owner->getTarget();
    return t && t->isTypeOf("UPluginMenuTarget") ? static_cast<UPluginMenuTarget*>(t)->getInterface() : nullptr;
}

// ---- IMenu and IPopupMenu ------------------------------------------------------------------

tresult UMenu::MenuFace::insertItem(IMenuItem* item, int32_t position)
{
    // A null item asks for a separator and succeeds; a non-null face that itemOf cannot resolve is
    // the error case.
    if (!item) {
        owner->insertItem(new UCommandMenuItem(kSeparatorTitle), position);
        return kResultOk;
    }
    UMenuItem* entry = itemOf(item);
    if (!entry)
        return kInvalidArgument;
    owner->insertItem(entry, position);
    return kResultOk;
}

IMenuItem* UMenu::MenuFace::addCommand(const char* category, const char* name, int32_t position)
{
    // The null title makes addCommandItem take the command's own display title.
    UCommandMenuItem* item = owner->addCommandItem(category, name, nullptr, position, 0, nullptr);
    return item ? item->getItemFace() : nullptr;
}

tresult UMenu::MenuFace::removeItem(IMenuItem* item)
{
    UMenuItem* entry = itemOf(item);
    if (!entry)
        return kInvalidArgument;
    owner->removeItem(entry);
    return kResultOk;
}

IMenuItem* UMenu::MenuFace::findItem(int32_t tag)
{
    UMenuItem* e = owner->findItem(tag);
    return e ? e->getItemFace() : nullptr;
}

IMenuItem* UMenu::MenuFace::getItem(int32_t index)
{
    UMenuItem* e = owner->getItem(index);
    return e ? e->getItemFace() : nullptr;
}

IMenuItem* UMenu::MenuFace::getItemAtPosition(int32_t position)
{
    UMenuItem* e = owner->getItemAtPosition(position);
    return e ? e->getItemFace() : nullptr;
}

int32_t UMenu::MenuFace::getItemPosition(IMenuItem* item)
{
    UMenuItem* entry = itemOf(item);
    return entry ? owner->getItemIndex(entry) : -1;
}

tresult UMenu::PopupFace::popup(int32_t x, int32_t y, int32_t checkIndex, int32_t* tag, int32_t revealTag)
{
    return owner->popup(UPoint(x, y), checkIndex, tag, revealTag, nullptr) >= 0 ? kResultOk : kResultFalse;
}

// ---- IMenuBar ------------------------------------------------------------------------------

IMenu* UMenuBar::BarFace::getMenu(int32_t index)
{
    UMenu* m = owner->getMenu(index);
    return m ? m->getMenuFace() : nullptr;
}

IMenu* UMenuBar::BarFace::findMenu(const char* path)
{
    if (!path)
        return nullptr;
    // Empty pieces are dropped, so " File //Recent/" yields "File" and "Recent". A path with no
    // pieces finds nothing and returns null.
    std::vector<std::string> pieces;
    std::string text(path);
    for (size_t start = 0;;) {
        size_t slash = text.find('/', start);
        std::string piece = trimmed(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (!piece.empty())
            pieces.push_back(piece);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    UMenu* found = nullptr;
    for (const std::string& piece : pieces) {
        if (!found) {
            found = owner->findMenu(piece.c_str()); // a piece naming no menu is passed over
            continue;
        }
        // Once a menu is found, each further piece must name a submenu of it. With a bar holding
        // just File, "Main/File" gives File, but "File/Main" gives null unless File contains a
        // menu Main.
        UMenuItem* entry = found->findItemByName(piece.c_str());
        if (!entry || !entry->isTypeOf("UMenu"))
            return nullptr;
        found = static_cast<UMenu*>(entry);
    }
    return found ? found->getMenuFace() : nullptr;
}

tresult UMenuBar::BarFace::addMenu(IMenu* menu)
{
    auto* m = static_cast<UMenu*>(menuObjectOf(menu, "UMenu"));
    if (!m)
        return kResultFalse;
    owner->addMenu(m);
    return kResultOk;
}

tresult UMenuBar::BarFace::removeMenu(IMenu* menu)
{
    auto* m = static_cast<UMenu*>(menuObjectOf(menu, "UMenu"));
    if (!m)
        return kResultFalse;
    owner->removeMenu(m);
    return kResultOk;
}

// ---- UPluginMenuTarget ---------------------------------------------------------------------

UPluginMenuTarget::UPluginMenuTarget(IMenuTarget* t) : target(t)
{
    if (target)
        target->addRef();
}

// The copy needs its own reference because each destructor releases one; sharing the original's
// would release the target too early.
UPluginMenuTarget::UPluginMenuTarget(const UPluginMenuTarget& other) : CmObject(other), target(other.target)
{
    if (target)
        target->addRef();
}

UPluginMenuTarget::~UPluginMenuTarget()
{
    if (target)
        target->release();
}

// Messages other than the two menu ones return 0 before the target is looked at; for those two, a
// missing target gives -1.
int32_t UPluginMenuTarget::notify(FMessage& message)
{
    const bool selecting = message.isNamed("MenuSelect"), asking = message.isNamed("MenuCanSelect");
    if (!selecting && !asking)
        return 0;
    if (!target)
        return -1;
    CmObject* item = message.getObjectAttribute("MenuItem");
    UMenuItem* entry = item && item->isTypeOf("UMenuItem") ? static_cast<UMenuItem*>(item) : nullptr;
    // A selection counts as handled even when the message carries no usable item; onSelect is then
    // skipped. The question below instead answers 0 without an item.
    if (selecting) {
        if (entry)
            target->onSelect(entry->getItemFace());
        return 1;
    }
    if (!entry)
        return 0;
    const tresult answer = target->canSelect(entry->getItemFace());
    // kNotImplemented gets a result of its own, 100, so the sender can tell a target without an
    // opinion from one that refuses with 0.
    return answer == kResultOk ? 1 : answer == kNotImplemented ? 100 : 0;
}

// ---- command binding -----------------------------------------------------------------------

UCommandMenuItem* UMenu::addCommandItem(const char* category, const char* name, const char* title, int32_t position,
                                        int32_t tag, CmObject* icon)
{
    CmObject* command = menuCommands ? menuCommands->addCommand(category, name) : nullptr;
    // Only a null title is replaced; an empty string from the caller is kept. The final fallback
    // to "" keeps a null pointer from reaching the item's constructor.
    if (!title) {
        const char* display = command ? menuCommands->getDisplayTitle(command) : nullptr;
        title = display ? display : "";
    }
    int32_t itemFlags = 0;
    if (command && !menuCommands->isAvailable(command))
        itemFlags |= kFixedVisibility;
    else if (command && !menuCommands->isEnabled(command))
        itemFlags |= kHidden;
    auto* item = new UCommandMenuItem(title, tag, command, icon, itemFlags);
    UKeyCode key;
    // The key is looked up by category and name, so an item can receive one even when addCommand
    // returned no command.
    if (menuCommands && menuCommands->findKeyCommand(category, name, key)) {
        // Letters are stored in upper case: 'k' becomes 'K', while digits and other characters
        // stay as found.
        if (key.character >= 'a' && key.character <= 'z')
            key.character = uint8_t(std::toupper(key.character));
        item->setKey(key);
    }
    insertItem(item, position);
    return item;
}
