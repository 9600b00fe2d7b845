#include "framework/gui/skin/UCustomViewLayouts.h"

#include <cstring>
#include <new>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/skin/UCustomViewSettings.h"
#include "framework/gui/skin/UExtCustomViewSettings.h"
#include "framework/gui/skin/UICustomSettingsElement.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/window/UMenu.h"

namespace ucustomviewlayouts {

UTranslatedString kLayoutTitle("Layout");

bool isVisibleName(const char* text)
{
    return text && std::strncmp(text, UExtCustomViewSettings::kVisiblePrefix,
                                size_t(UExtCustomViewSettings::kVisiblePrefixLength)) == 0;
}

// Settings built for the layout, shown by the view, with the layouts' controller.
UCustomViewSettings* buildSettings(UCustomLayoutItem* layout)
{
    UIDescription* description = UCustomViewSettings::currentDescription();
    return layout && description ? description->getCustomSettings(layout->getName().text()) : nullptr;
}

} // namespace ucustomviewlayouts

using namespace ucustomviewlayouts;

UCustomViewLayouts::UCustomViewLayouts(const char* name) : name(name ? name : "") {}

UCustomViewLayouts::~UCustomViewLayouts()
{
    for (UCustomLayoutItem* layout : layouts)
        layout->release();
    if (controller)
        controller->release();
}

UCustomViewLayouts* UCustomViewLayouts::fromDescription(UIDescription& description, const char* prefix)
{
    CmLinkedList found;
    if (collectCustomLayoutItems(description, prefix, found) == 0)
        return nullptr;
    auto* made = new (std::nothrow) UCustomViewLayouts(prefix);
    for (int32_t i = 0; i < found.count(); ++i)
        if (auto* layout = static_cast<UCustomLayoutItem*>(found.at(i)))
            made ? made->addLayout(layout) : void(layout->release());
    return made;
}

void UCustomViewLayouts::addLayout(UCustomLayoutItem* layout)
{
    if (layout)
        layouts.push_back(layout);
}

UCustomLayoutItem* UCustomViewLayouts::initialLayout() const
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool && !name.isEmpty() ? pool->getDefaults(name.text(), 0, false) : nullptr;
    const char* stored = group ? group->getString(kLayoutKey) : nullptr;
    for (UCustomLayoutItem* layout : layouts)
        if (stored && layout->getName().compare(stored) == 0)
            return layout;
    for (UCustomLayoutItem* layout : layouts)
        if (layout->getFlags() & UCustomLayoutItem::kDefaultLayout)
            return layout;
    return layouts.empty() ? nullptr : layouts.front();
}

void UCustomViewLayouts::attachView(UExtCustomView* view, IController* newController)
{
    customView = view;
    if (newController)
        newController->addRef();
    if (controller)
        controller->release();
    controller = newController;
}

void UCustomViewLayouts::rebindProxies()
{
    auto* ext = customView ? cmCast<UExtCustomViewSettings>(customView->getSettings()) : nullptr;
    for (int32_t i = 0; i < values.countValues(); ++i) {
        auto* proxy = cmCast<UValueProxy>(values.getValueAt(i));
        const char* valueName = values.getNameAt(i);
        if (!proxy || !isVisibleName(valueName))
            continue;
        UValue* target = nullptr;
        if (ext && ext->findItem(valueName + UExtCustomViewSettings::kVisiblePrefixLength))
            target = ext->getControllerFace()->getParameter(valueName);
        proxy->setProxiedValue(target);
    }
}

void UCustomViewLayouts::selectLayout(UCustomLayoutItem* layout)
{
    if (!customView || !layout)
        return;
    UCustomViewSettings* current = customView->getSettings();
    if (current && current->getName().compare(layout->getName().text()) == 0)
        return;
    if (current) {
        current->storeSetup();
        current->resetView();
        current->attach(nullptr, nullptr, nullptr);
        customView->setSettings(nullptr);
        for (int32_t i = 0; i < values.countValues(); ++i)
            if (auto* proxy = cmCast<UValueProxy>(values.getValueAt(i)); proxy && isVisibleName(values.getNameAt(i)))
                proxy->setProxiedValue(nullptr);
    }
    UCustomViewSettings* next = buildSettings(layout);
    if (!next)
        return;
    next->setLayoutsOwner(this);
    // The plain build places the item views without arranging them.
    next->attach(customView, nullptr, controller);
    customView->setSettings(next);
    rebindProxies();
    if (customView->getWindow()) {
        next->restoreSetup();
        next->rebuild();
    } else {
        customView->setBuildPending(true);
    }
}

int32_t UCustomViewLayouts::notify(FMessage& message)
{
    if (message.isNamed("MenuSelect") && message.hasAttribute("Tag")) {
        const int64_t tag = message.getIntAttribute("Tag");
        if (tag >= 0 && size_t(tag) < layouts.size())
            selectLayout(layouts[size_t(tag)]);
        return 1;
    }
    return 0;
}

UValue* UCustomViewLayouts::getParameter(const char* text)
{
    if (UValue* known = values.getValue(text))
        return known;
    if (!isVisibleName(text) || !text[UExtCustomViewSettings::kVisiblePrefixLength])
        return nullptr;
    const char* itemName = text + UExtCustomViewSettings::kVisiblePrefixLength;
    UIDescription* description = UCustomViewSettings::currentDescription();
    bool offered = false;
    for (UCustomLayoutItem* layout : layouts) {
        UIElement* resources = description ? description->getResources() : nullptr;
        for (int32_t i = 0; resources && !offered && i < resources->countChildren(); ++i) {
            UIElement* e = resources->getChild(i);
            if (e->getTag() != UITag::kCustomSettings || e->getName().compare(layout->getName().text()) != 0)
                continue;
            for (int32_t c = 0; !offered && c < e->countChildren(); ++c)
                offered = e->getChild(c)->getTag() == UITag::kCustomItem &&
                          e->getChild(c)->getName().compare(itemName) == 0;
        }
    }
    if (!offered)
        return nullptr;
    UValue* proxy = values.addValueProxy(nullptr, 0, text);
    rebindProxies();
    return proxy;
}

UMenu* UCustomViewLayouts::buildLayoutMenu()
{
    auto* menu = new (std::nothrow) UMenu(kLayoutTitle.getText());
    if (!menu)
        return nullptr;
    UCustomViewSettings* current = customView ? customView->getSettings() : nullptr;
    for (size_t j = 0; j < layouts.size(); ++j)
        menu->addItem(layouts[j]->getTitle().text(), int32_t(j), this)
            ->setChecked(current && current->getName().compare(layouts[j]->getName().text()) == 0);
    return menu;
}

// ---- The view ----

UExtCustomView::UExtCustomView(const URect& rect, UCustomViewLayouts* newLayouts, IController* controller)
    : UCustomView(rect, newLayouts ? buildSettings(newLayouts->initialLayout()) : nullptr, controller),
      layouts(newLayouts)
{
    if (!layouts)
        return;
    if (UCustomViewSettings* settings = getSettings())
        settings->setLayoutsOwner(layouts);
    layouts->attachView(this, controller);
    layouts->rebindProxies();
}

UExtCustomView::UExtCustomView(const UExtCustomView& other) : UCustomView(other), layouts(cmHold(other.layouts)) {}

UExtCustomView::~UExtCustomView()
{
    if (layouts) {
        FDefaultPool* pool = getDefaultPool();
        if (UCustomViewSettings* settings = getSettings(); settings && pool && !layouts->getName().isEmpty())
            if (FDefaults* group = pool->getDefaults(layouts->getName().text()))
                group->setString(UCustomViewLayouts::kLayoutKey, settings->getName().text());
        if (layouts->getCustomView() == this)
            layouts->attachView(nullptr, layouts->getController());
        layouts->release();
    }
}

int32_t UExtCustomView::notify(FMessage& message)
{
    if (message.isNamed("ContextMenu") && layouts)
        if (auto* menu = cmCast<UContextMenu>(message.getObjectAttribute("ContextMenu"))) {
            menu->appendItem(layouts->buildLayoutMenu());
            UCustomView::notify(message);
            return kMessageSeen;
        }
    return UCustomView::notify(message);
}
