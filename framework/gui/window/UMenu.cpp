#include "framework/gui/window/UMenu.h"

#include <cctype>
#include <cstring>

#include "framework/core/FIDSet.h"
#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "framework/foundation/FComponentRegistry.h"
#include "framework/gui/value/UStringValue.h"

namespace {

constexpr int32_t kMaxTitleCharacters = 100, kKeptTitleCharacters = 96;

// Byte length of the first n characters of UTF-8 text (the whole text when shorter); count gets the characters.
size_t prefixBytes(const char* text, int32_t n, int32_t& count)
{
    size_t i = 0;
    count = 0;
    while (text[i]) {
        if (count == n)
            return i;
        ++i;
        while ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        ++count;
    }
    return i;
}

} // namespace

// ---- UMenuItem ---------------------------------------------------------------------------

UMenuItem::UMenuItem() : nativeID(getMenuCommandIDSet().newID()) {}

UMenuItem::UMenuItem(const char* t, int32_t f, CmObject* iconObject) : UMenuItem()
{
    flags = f | kEnabled;
    setTitle(t);
    icon = iconObject;
    if (icon)
        icon->addRef();
}

UMenuItem::UMenuItem(const UMenuItem& other)
    : CmObject(other), title(other.title), name(other.name), mnemonic(other.mnemonic),
      flags(other.flags & ~(kInserted | kOwnsTarget)), nativeID(getMenuCommandIDSet().newID()), icon(other.icon)
{
    if (icon)
        icon->addRef();
}

UMenuItem::~UMenuItem()
{
    if (icon)
        icon->release();
    getMenuCommandIDSet().freeID(nativeID);
}

void UMenuItem::updateNative(int32_t what)
{
    if ((flags & kInserted) && parent && parent->getNativeMenu())
        parent->getNativeMenu()->updateItem(this, what);
    else if ((flags & kInserted) && barParent)
        static_cast<UMenuBar*>(barParent)->updateNative(this, what);
}

void UMenuItem::setTitle(const char* text)
{
    if (!text)
        text = "";
    if (title.compare(text) == 0)
        return;
    int32_t count = 0;
    size_t keep = prefixBytes(text, kMaxTitleCharacters + 1, count);
    if (count > kMaxTitleCharacters) {
        keep = prefixBytes(text, kKeptTitleCharacters, count);
        std::string cut(text, keep);
        cut += "...";
        title.assign(cut.c_str());
    } else
        title.assign(text);
    updateNative(0);
}

void UMenuItem::setMnemonic(int16_t character)
{
    if ((flags & kNoMnemonics) || mnemonic == character)
        return;
    mnemonic = character;
    updateNative(3);
}

void UMenuItem::setEnabled(bool state)
{
    if (!state && (flags & kStaysEnabled) && !(flags & kBarDisabled))
        return;
    if (isEnabled() == state)
        return;
    setFlag(kEnabled, state);
    updateNative(1);
}

void UMenuItem::setHidden(bool state)
{
    if ((flags & kFixedVisibility) || isHidden() == state)
        return;
    setFlag(kHidden, state);
    if ((flags & kInserted) && parent && parent->getNativeMenu() && parent->getNativeMenu()->updateItem(this, 5))
        return;
    if (!parent && barParent) {
        static_cast<UMenuBar*>(barParent)->showMenuNative(static_cast<UMenu*>(this), !state);
        return;
    }
    if (!parent)
        return;
    if (state && (flags & kInserted))
        parent->hideNative(this);
    else if (!state && !(flags & kInserted))
        parent->showNative(this);
}

void UMenuItem::checkExclusive()
{
    if (!parent)
        return;
    for (int32_t i = 0; i < parent->countEntries(); ++i)
        parent->getItem(i)->setChecked(false);
    setChecked(true);
}

const char* UMenuItem::getName()
{
    if (name.isEmpty()) {
        const char* key = findKeyText(title.text());
        name.assign(key ? key : title.text());
    }
    return name.text();
}

bool UMenuItem::getPath(FString& out)
{
    std::string path = getName();
    const UMenuItem* top = this;
    for (UMenu* p = parent; p; p = p->parent) {
        path = std::string(p->getName()) + "/" + path;
        top = p;
    }
    const bool inBar = top->barParent != nullptr;
    if (inBar)
        path = "/MainMenu/" + path;
    out.assign(path.c_str());
    return inBar;
}

int32_t UMenuItem::getIndexInParent() const { return parent ? parent->indexOfItem(this) : -1; }

void UMenuItem::getNativeTitle(FString& out) const
{
    std::string text = title.text();
    if (mnemonic && !(parent && (parent->getFlags() & kNoMnemonics))) {
        if (isDoubleByteLanguage(getUILanguageIndex())) {
            // Translated titles rarely hold the Latin letter: it follows in brackets.
            text += "(&";
            text += char(mnemonic);
            text += ')';
        } else {
            size_t at = text.find(char(mnemonic));
            if (at != std::string::npos)
                text.insert(at, "&");
        }
    }
    UKeyCode k;
    if (getKey(k)) {
        FString keyText;
        k.toString(keyText, true);
        text += '\t';
        text += keyText.text();
    }
    out.assign(text.c_str());
}

// ---- UCommandMenuItem -----------------------------------------------------------------

UCommandMenuItem::UCommandMenuItem(const char* t, int32_t tagValue, CmObject* targetObject, CmObject* iconObject,
                                   int32_t f)
    : UMenuItem(t, f, iconObject), target(targetObject), tag(tagValue)
{
}

UCommandMenuItem::UCommandMenuItem(const UCommandMenuItem& other)
    : UMenuItem(other), target(other.target), tag(other.tag), key(other.key)
{
    // An owned target stays with the original: the copy borrows it.
}

UCommandMenuItem::~UCommandMenuItem()
{
    if ((flags & kOwnsTarget) && target)
        target->release();
}

void UCommandMenuItem::setChecked(bool state)
{
    if (isChecked() == state)
        return;
    setFlag(kChecked, state);
    updateNative(2);
}

bool UCommandMenuItem::setTarget(CmObject* newTarget, bool owned)
{
    if ((flags & kOwnsTarget) && target && target != newTarget)
        target->release();
    target = newTarget;
    setFlag(kOwnsTarget, owned);
    return true;
}

void UCommandMenuItem::setKey(const UKeyCode& k)
{
    if (k.character == key.character && k.code == key.code && k.modifiers == key.modifiers)
        return;
    key = k;
    updateNative(4);
}

bool UCommandMenuItem::getKey(UKeyCode& out) const
{
    out = key;
    return key.character != 0 || key.code != 0;
}

bool UCommandMenuItem::select()
{
    if (!target)
        return false;
    FMessage m("MenuSelect");
    m.setObjectAttribute("MenuItem", this, false);
    m.setIntAttribute("Tag", tag);
    target->notify(m);
    return true;
}

bool UCommandMenuItem::canSelect()
{
    if (flags & kFixedState)
        return isEnabled();
    if (!target)
        return false;
    FMessage m("MenuCanSelect");
    m.setObjectAttribute("MenuItem", this, false);
    m.setIntAttribute("Tag", tag);
    int32_t answer = target->notify(m);
    if (answer == 1)
        return true;
    if (answer == 100)
        return isEnabled();
    return false;
}

// ---- UMenu ---------------------------------------------------------------------------------

UMenu::UMenu(const char* t, int32_t f, CmObject* iconObject) : UMenuItem(t, f, iconObject) {}

UMenu* UMenu::withItems(const char* t, const char* const* items, int32_t f, CmObject* iconObject)
{
    auto* menu = new UMenu(t, f, iconObject);
    for (; items && *items; ++items)
        menu->addItem(*items);
    return menu;
}

UMenu::UMenu(const UMenu& other) : UMenuItem(other) {}

UMenu::~UMenu()
{
    releaseNative();
    for (UMenuItem* e : entries) {
        e->parent = nullptr;
        e->release();
    }
}

bool UMenu::canSelect()
{
    if (flags & kBarDisabled)
        return false;
    if (flags & kFixedState)
        return isEnabled();
    for (UMenuItem* e : std::vector<UMenuItem*>(entries)) {
        if (e->canSelect())
            e->setEnabled(true);
        else if (!e->getSubMenu())
            e->setEnabled(false);
    }
    // A menu of a bar keeps its own state; an empty one elsewhere is disabled.
    if (!barParent)
        setEnabled(!entries.empty());
    return isEnabled();
}

int32_t UMenu::nativePosition(const UMenuItem* item) const
{
    int32_t n = 0;
    for (const UMenuItem* e : entries) {
        if (e == item)
            return n;
        if (e->flags & kInserted)
            ++n;
    }
    return -1;
}

void UMenu::assignMnemonics() { assignMnemonics(entries); }

void UMenu::assignMnemonics(const std::vector<UMenuItem*>& row)
{
    bool taken[256] = {};
    const bool doubleByte = isDoubleByteLanguage(getUILanguageIndex());
    for (UMenuItem* e : row) {
        // A translated title takes its letter from the untranslated text.
        const char* source = e->title.text();
        if (doubleByte)
            if (const char* key = findKeyText(source))
                source = key;
        int16_t found = 0;
        for (const char* p = source; *p; ++p) {
            auto c = static_cast<unsigned char>(*p);
            if (doubleByte && c < 0x80)
                c = static_cast<unsigned char>(std::toupper(c));
            if (c < 0x80 && std::isalpha(c) && !taken[c]) {
                found = int16_t(c);
                break;
            }
        }
        if (found) {
            if (!(e->flags & kNoMnemonics))
                e->setMnemonic(found);
            taken[found] = true;
        } else if (!(e->flags & kNoMnemonics) && e->mnemonic)
            e->setMnemonic(0);
    }
}

void UMenu::insertNative(UMenuItem* item)
{
    if (item->isHidden())
        return;
    item->createNative();
    int32_t index = indexOfItem(item);
    UMenuItem* following = index + 1 < int32_t(entries.size()) ? entries[size_t(index + 1)] : nullptr;
    if (native->insertItem(item, nativePosition(item), following))
        item->flags |= kInserted;
}

void UMenu::showNative(UMenuItem* item)
{
    if (!native || item->isHidden())
        return;
    assignMnemonics();
    insertNative(item);
}

void UMenu::hideNative(UMenuItem* item)
{
    if (!native || !(item->flags & kInserted))
        return;
    if (native->removeItem(item, nativePosition(item)))
        item->flags &= ~kInserted;
    item->releaseNative();
}

void UMenu::createNative()
{
    if (native)
        return;
    assignMnemonics();
    native = std::make_unique<UWin32Menu>(false);
    for (UMenuItem* e : entries)
        insertNative(e);
}

void UMenu::releaseNative()
{
    if (!native)
        return;
    for (UMenuItem* e : entries) {
        e->releaseNative();
        e->flags &= ~kInserted;
    }
    native.reset();
}

UCommandMenuItem* UMenu::addItem(const char* t, int32_t tag, CmObject* target, CmObject* iconObject, int32_t f)
{
    return insertItemAt(-1, t, tag, target, iconObject, f);
}

UCommandMenuItem* UMenu::insertItemAt(int32_t position, const char* t, int32_t tag, CmObject* target,
                                      CmObject* iconObject, int32_t f)
{
    if (!t)
        return nullptr;
    auto* item = new UCommandMenuItem(t, tag, target, iconObject, f);
    insertItem(item, position);
    return item;
}

UMenuItem* UMenu::insertItem(UMenuItem* item, int32_t position)
{
    if (!item)
        return nullptr;
    if (item->getSubMenu())
        item->setFlag(kNoMnemonics, flags & kNoMnemonics);
    size_t at = position < 0 || size_t(position) > entries.size() ? entries.size() : size_t(position);
    entries.insert(entries.begin() + std::ptrdiff_t(at), item);
    item->parent = this;
    showNative(item);
    return item;
}

bool UMenu::removeItem(UMenuItem* item)
{
    if (native && item && (item->flags & kInserted))
        hideNative(item);
    auto it = std::find(entries.begin(), entries.end(), item);
    if (it != entries.end()) {
        entries.erase(it);
        item->parent = nullptr;
        item->release();
    }
    return true;
}

bool UMenu::removeAllItems()
{
    while (!entries.empty())
        removeItem(entries.front());
    return true;
}

UMenuItem* UMenu::getItem(int32_t index) const
{
    return index >= 0 && size_t(index) < entries.size() ? entries[size_t(index)] : nullptr;
}

int32_t UMenu::indexOfItem(const UMenuItem* item) const
{
    auto it = std::find(entries.begin(), entries.end(), item);
    return it == entries.end() ? -1 : int32_t(it - entries.begin());
}

UMenuItem* UMenu::findItem(int32_t tag)
{
    for (UMenuItem* e : entries)
        if (!e->isSeparator() && e->getTag() == tag)
            return e;
    for (UMenuItem* e : entries)
        if (UMenu* sub = e->getSubMenu())
            if (UMenuItem* found = sub->findItem(tag))
                return found;
    return nullptr;
}

UMenuItem* UMenu::findItemByNativeID(int32_t id)
{
    for (UMenuItem* e : entries) {
        if (e->nativeID == id)
            return e;
        if (UMenu* sub = e->getSubMenu())
            if (UMenuItem* found = sub->findItemByNativeID(id))
                return found;
    }
    return nullptr;
}

UMenuItem* UMenu::findVisibleItemByNativeID(int32_t source, int32_t id)
{
    for (UMenuItem* e : entries) {
        if (e->isHidden())
            continue;
        UMenu* sub = e->getSubMenu();
        if (e->nativeID == id && (sub || source == 0))
            return e;
        if (sub)
            if (UMenuItem* found = sub->findVisibleItemByNativeID(source, id))
                return found;
    }
    return nullptr;
}

UMenuItem* UMenu::findItemByName(const char* n) const
{
    for (UMenuItem* e : entries)
        if (e->getName() && FString(e->getName()).compare(n ? n : "", kCompareNoCase) == 0)
            return e;
    return nullptr;
}

UMenuItem* UMenu::findItemByTitle(const char* t) const
{
    for (UMenuItem* e : entries)
        if (e->title.compare(t ? t : "") == 0)
            return e;
    return nullptr;
}

int32_t UMenu::countItems() const
{
    int32_t n = 0;
    for (UMenuItem* e : entries)
        n += e->getSubMenu() ? e->getSubMenu()->countItems() : 1;
    return n;
}

UMenuItem* UMenu::getItemAtPosition(int32_t position) const
{
    if (position < 0)
        return nullptr;
    for (UMenuItem* e : entries) {
        if (UMenu* sub = e->getSubMenu()) {
            int32_t n = sub->countItems();
            if (position < n)
                return sub->getItemAtPosition(position);
            position -= n;
        } else if (position-- == 0)
            return e;
    }
    return nullptr;
}

int32_t UMenu::getItemIndex(const UMenuItem* item) const
{
    int32_t base = 0;
    for (UMenuItem* e : entries) {
        if (UMenu* sub = e->getSubMenu()) {
            int32_t inner = sub->getItemIndex(item);
            if (inner >= 0)
                return base + inner;
            base += sub->countItems();
        } else {
            if (e == item)
                return base;
            ++base;
        }
    }
    return -1;
}

int32_t UMenu::countVisibleItems() const
{
    int32_t n = 0;
    for (UMenuItem* e : entries) {
        if (e->isHidden())
            continue;
        n += e->getSubMenu() ? e->getSubMenu()->countVisibleItems() : 1;
    }
    return n;
}

bool UMenu::tidy()
{
    if (flags & kNoTidy)
        return false;
    for (UMenuItem* e : entries)
        if (UMenu* sub = e->getSubMenu(); sub && !(sub->flags & kNoTidy)) {
            sub->tidy();
            if (sub->countVisibleItems() == 0)
                sub->setHidden(true);
        }
    UMenuItem* previous = nullptr; // the last visible entry before the current one
    for (UMenuItem* e : entries) {
        if (e->isSeparator() && !(e->flags & kFixedVisibility)) {
            bool redundant = !previous || previous->isSeparator();
            e->setHidden(redundant);
        }
        if (!e->isHidden())
            previous = e;
    }
    if (previous && previous->isSeparator())
        previous->setHidden(true);
    return true;
}

bool UMenu::matchKey(const UKeyCode& k)
{
    for (UMenuItem* e : entries) {
        UKeyCode own;
        if (e->getKey(own)) {
            if (std::tolower(own.character) == std::tolower(k.character) && own.code == k.code &&
                own.modifiers == k.modifiers) {
                e->select();
                return true;
            }
        } else if (UMenu* sub = e->getSubMenu(); sub && sub->matchKey(k))
            return true;
    }
    return false;
}

int32_t UMenu::popup(const UPoint& where, int32_t checkIndex, int32_t* tag, int32_t revealTag, UMenuItem** chosen)
{
    if (entries.empty())
        return -1;
    if (checkIndex != -1)
        if (UMenuItem* e = getItem(checkIndex))
            e->setChecked(true);
    addRef();
    const bool built = !native;
    createNative();
    UController* controller = UController::getInstance();
    if (controller)
        controller->setMenuTracking(true);
    if (revealTag != kNoReveal)
        if (UMenuItem* target = findItem(revealTag))
            for (UMenuItem* e = target; e && e != this && e->parent; e = e->parent)
                if (e->parent->native)
                    e->parent->native->setDefaultItem(e, e->parent->nativePosition(e));
    UMenuItem* item = native ? native->track(this, where) : nullptr;
    int32_t result = -1;
    if (item) {
        item->addRef();
        if (controller)
            controller->updateModifiers();
        if (tag)
            *tag = item->getTag();
        if (chosen)
            *chosen = item;
        else
            item->select();
        result = getItemIndex(item);
        item->release();
    }
    if (built)
        releaseNative();
    if (controller)
        controller->setMenuTracking(false);
    release();
    return result;
}

// ---- Menus of the component registry's categories ----

namespace {

CmObject* buildComponentMenu(FComponentRegistry& registry, const char* category, CmObject* target)
{
    const int32_t count = registry.countComponentsInCategory(category);
    if (count <= 0)
        return nullptr;
    auto* menu = new (std::nothrow) UMenu();
    if (!menu)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        FComponentDescription* description = registry.findComponentInCategory(category, i);
        if (!description)
            continue;
        UCommandMenuItem* item = menu->addItem(description->getName(), i, target);
        if (!item)
            continue;
        // The item's data text: the class id in text form.
        char id[40] = {};
        description->getClassId().toString(id);
        item->setName(id);
    }
    if (menu->countEntries() == 0) {
        menu->removeReference();
        return nullptr;
    }
    return menu;
}

CmObject* buildComponentNameList(FComponentRegistry& registry, const char* category)
{
    const int32_t count = registry.countComponentsInCategory(category);
    if (count <= 0)
        return nullptr;
    auto* list = new (std::nothrow) UStringListValue();
    if (!list)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (const char* name = registry.getNameInCategory(category, i))
            list->append(name);
    return list;
}

const FComponentRegistry::MenuHook componentMenus{&buildComponentMenu, &buildComponentNameList};

const bool componentMenusInstalled = (FComponentRegistry::setMenuHook(&componentMenus), true);

} // namespace
