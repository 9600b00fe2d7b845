#include "framework/gui/skin/UColorThemeManager.h"

#include <new>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FPreset.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/skin/UColorThemePanel.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FPresetPool.h"

namespace ucolorthememanager {

UColorThemeManager* installed = nullptr;

UTranslatedString menuTitle("Color Theme");
UTranslatedString editTheme("Edit Theme...");

// The first element of the list whose name is the text, as items and themes compare their names.
template <class T>
T* findNamed(const CmLinkedList& list, const char* name)
{
    const int32_t count = list.count();
    for (int32_t i = 0; i < count; ++i) {
        auto* element = cmCast<T>(list.at(i));
        if (element && element->getName().compare(name ? name : "") == 0)
            return element;
    }
    return nullptr;
}

UDesktop* desktop()
{
    UController* controller = UController::getInstance();
    return controller ? controller->getDesktop() : nullptr;
}

// The state of every current theme reaches the settings file with the rest of the defaults.
bool registerSaveCallback()
{
    FDefaultPool::addSaveCallback(&UColorThemeManager::saveCurrentThemeState);
    return true;
}

} // namespace ucolorthememanager

using namespace ucolorthememanager;

// Named by the skin library's link interface, so every binary keeps this hook.
extern "C" {
FInitializer tesselColorThemeStartup(&registerSaveCallback, "UColorThemeManager");
}

// ---- UColorTheme ----

UColorTheme::UColorTheme(const char* themeName) : name(themeName ? themeName : "")
{
    items.setOwnership(CmContainer::kOwned);
}

UColorTheme::UColorTheme(const UColorTheme& other)
    : CmObject(), USchemeColorTheme(), name(other.name), items(other.items)
{
}

bool UColorTheme::storeAttributes(FAttributes& attributes)
{
    const int32_t count = items.count();
    for (int32_t i = 0; i < count; ++i) {
        auto* item = cmCast<UColorThemeItem>(items.at(i));
        auto* entry = item ? new (std::nothrow) FAttributes : nullptr;
        if (!entry)
            continue;
        entry->setFString("id", item->getName());
        item->storeAttributes(*entry);
        attributes.addToSubList(kItems, entry);
    }
    return true;
}

bool UColorTheme::restoreAttributes(FAttributes& attributes)
{
    while (FAttributes* entry = attributes.nextFromSubList(kItems)) {
        const char* id = entry->getCString("id");
        if (id && *id)
            if (UColorThemeItem* item = findItem(id, true))
                item->restoreAttributes(*entry);
        entry->release();
    }
    return true;
}

UColorThemeItem* UColorTheme::findItem(const char* itemName, bool create)
{
    if (UColorThemeItem* item = findNamed<UColorThemeItem>(items, itemName))
        return item;
    if (!create)
        return nullptr;
    auto* item = new (std::nothrow) UColorThemeItem(itemName, 0, 0, 0);
    if (!item || !items.append(item))
        return nullptr;
    return item;
}

bool UColorTheme::getColor(UColor& out, const char* itemName)
{
    UColorThemeItem* item = findItem(itemName, false);
    if (!item)
        return false;
    itemToColor(*item, out);
    return true;
}

UColor* UColorTheme::getColor(const char* itemName)
{
    auto* color = new (std::nothrow) UColor;
    if (color)
        getColor(*color, itemName);
    return color;
}

bool UColorTheme::removeItem(UColorThemeItem* item)
{
    return item && items.removeElement(item);
}

UColorThemeItem* UColorTheme::getItem(int32_t index) const
{
    return index >= 0 && index < items.count() ? cmCast<UColorThemeItem>(items.at(index)) : nullptr;
}

void UColorTheme::itemToColor(const UColorThemeItem& item, UColor& out)
{
    out.setRGB16(uint16_t(colorChannelToByte(item.getRed()) << 8), uint16_t(colorChannelToByte(item.getGreen()) << 8),
                 uint16_t(colorChannelToByte(item.getBlue()) << 8));
}

void UColorTheme::colorToItem(const UColor& color, UColorThemeItem& item)
{
    item.setColor(float((color.getRed() >> 8) / 255.0), float((color.getGreen() >> 8) / 255.0),
                  float((color.getBlue() >> 8) / 255.0));
}

// ---- UColorThemeManager ----

UColorThemeManager::UColorThemeManager()
{
    themes.setOwnership(CmContainer::kOwned);
    clients.setOwnership(CmContainer::kOwned);
}

UColorThemeManager::~UColorThemeManager()
{
    if (installed == this)
        installed = nullptr;
    clients.removeAll();
    currentTheme = nullptr;
    themes.removeAll();
}

UColorThemeManager* UColorThemeManager::getInstance() { return installed; }

void UColorThemeManager::setInstance(UColorThemeManager* manager) { installed = manager; }

UColorTheme* UColorThemeManager::findTheme(const char* themeName, bool create)
{
    if (UColorTheme* theme = findNamed<UColorTheme>(themes, themeName))
        return theme;
    if (!create)
        return nullptr;
    auto* theme = new (std::nothrow) UColorTheme(themeName);
    if (!theme || !themes.append(theme))
        return nullptr;
    return theme;
}

void UColorThemeManager::removeTheme(const char* themeName)
{
    UColorTheme* theme = findNamed<UColorTheme>(themes, themeName);
    if (!theme)
        return;
    if (theme == currentTheme)
        currentTheme = nullptr;
    themes.removeElement(theme);
}

UColorTheme* UColorThemeManager::getCurrentTheme()
{
    if (!currentTheme)
        currentTheme = findTheme(kDefaultThemeName, true);
    return currentTheme;
}

void UColorThemeManager::applyTheme(UColorTheme* theme, UColorThemeItem* item)
{
    if (!theme)
        theme = getCurrentTheme();
    if (!theme)
        return;
    UController* controller = UController::getInstance();
    if (controller)
        controller->setWaitCursor(true);
    if (UScheme* scheme = UScheme::getDefault())
        scheme->applyColorTheme(*theme);
    // A client told may leave the list (a panel closing): the others are still told.
    std::vector<ColorThemeInterface*> told;
    const int32_t count = clients.count();
    for (int32_t i = 0; i < count; ++i)
        if (auto* key = cmCast<ColorThemeClientKey>(clients.at(i)))
            told.push_back(key->client);
    for (ColorThemeInterface* client : told) {
        ColorThemeClientKey lookup(client);
        if (clients.indexOf(&lookup) >= 0)
            client->applyColorTheme(theme, item);
    }
    if (controller)
        controller->setWaitCursor(false);
}

void UColorThemeManager::selectTheme(const char* themeName)
{
    if (currentTheme)
        saveThemeState(currentTheme);
    // The panel always edits the current theme.
    if (UDesktop* d = desktop())
        if (UWindow* panel = d->findWindow(kPanelClassName))
            panel->destroy();
    currentTheme = findTheme(themeName && *themeName ? themeName : kDefaultThemeName, true);
    if (currentTheme)
        loadThemeState(currentTheme);
}

FString UColorThemeManager::getStateGroup(const UColorTheme& theme)
{
    FString group(kDefaultThemeName);
    group.append("\\");
    group.append(theme.getName().text());
    return group;
}

bool UColorThemeManager::saveThemeState(UColorTheme* theme)
{
    FDefaultPool* pool = getDefaultPool();
    if (!theme || !pool)
        return false;
    auto* state = new (std::nothrow) FAttributes;
    if (!state)
        return false;
    theme->storeAttributes(*state);
    return pool->setObject(getStateGroup(*theme).text(), kStateKey, state, kStateVersion);
}

bool UColorThemeManager::loadThemeState(UColorTheme* theme)
{
    FDefaultPool* pool = getDefaultPool();
    if (!theme || !pool)
        return false;
    auto* state = cmCast<FAttributes>(pool->getObject(getStateGroup(*theme).text(), kStateKey, "FAttributes",
                                                      kStateVersion));
    if (!state)
        return false;
    theme->restoreAttributes(*state);
    return true;
}

void UColorThemeManager::addClient(ColorThemeInterface* client, int16_t priority)
{
    if (auto* key = new (std::nothrow) ColorThemeClientKey(client, priority))
        clients.addSorted(key);
}

void UColorThemeManager::removeClient(ColorThemeInterface* client)
{
    ColorThemeClientKey lookup(client);
    const int32_t index = clients.indexOf(&lookup);
    if (index >= 0)
        clients.removeAt(index);
}

FPresetList* UColorThemeManager::getPresetList(UColorTheme* theme)
{
    if (!theme)
        return nullptr;
    FString listName(theme->getName());
    listName.append("ColorTheme");
    return FPresetPool::getGlobal().getList(listName.text(), 0);
}

UMenu* UColorThemeManager::buildMenu()
{
    auto* menu = new (std::nothrow) UMenu(menuTitle.getText());
    if (!menu)
        return nullptr;
    menu->addItem(editTheme.getText(), kEditThemeTag, this);
    UPresetListValue::appendPresetMenu(getPresetList(getCurrentTheme()), -1, this, menu, true);
    return menu;
}

int32_t UColorThemeManager::notify(FMessage& message)
{
    // Menu bars ask before they show: the entries keep the state they were made with.
    if (message.isNamed("MenuCanSelect"))
        return 100;
    if (!message.isNamed("MenuSelect"))
        return 0;
    const int64_t tag = message.getIntAttribute("Tag");
    if (tag == kEditThemeTag) {
        openPanel();
        return 1;
    }
    UColorTheme* theme = getCurrentTheme();
    FPresetList* top = getPresetList(theme);
    FPresetList* found = nullptr;
    int32_t local = -1;
    if (tag < 0 || tag > INT32_MAX || !UPresetListValue::locatePreset(top, int32_t(tag), found, local))
        return 1;
    CmObject* data = found->getPresetObject(local);
    if (!data)
        return 1;
    applyPresetData(theme, data);
    // Folder lists read each preset anew for the caller.
    if (found->getStorageKind() == FPresetList::kFolder)
        data->release();
    return 1;
}

void UColorThemeManager::openPanel()
{
    UDesktop* d = desktop();
    if (UWindow* open = d ? d->findWindow(kPanelClassName) : nullptr) {
        open->toFront();
        return;
    }
    auto* panel = new (std::nothrow) UColorThemePanel;
    if (!panel)
        return;
    panel->moveOnScreen();
    panel->show();
}

CmObject* UColorThemeManager::createPresetData(CmObject* context)
{
    auto* theme = cmCast<UColorTheme>(context);
    if (!theme)
        return nullptr;
    auto* state = new (std::nothrow) FAttributes;
    if (state)
        theme->storeAttributes(*state);
    return state;
}

void UColorThemeManager::applyPresetData(CmObject* context, CmObject* data)
{
    auto* theme = cmCast<UColorTheme>(context);
    auto* state = cmCast<FAttributes>(data);
    if (!theme || !state)
        return;
    theme->restoreAttributes(*state);
    if (theme == currentTheme)
        applyTheme(theme, nullptr);
}

void UColorThemeManager::saveCurrentThemeState()
{
    if (installed)
        installed->saveThemeState(installed->getCurrentTheme());
}
