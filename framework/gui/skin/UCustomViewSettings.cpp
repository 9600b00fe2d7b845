#include "framework/gui/skin/UCustomViewSettings.h"

#include <new>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/URowColumnLayout.h"
#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/skin/UExtCustomViewSettings.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UICustomSettingsElement.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UWindow.h"

UCustomSettingsItem::UCustomSettingsItem(const char* name, const char* title, const char* condition, uint16_t style)
    : name(name ? name : ""), title(title ? title : ""), condition(condition ? condition : ""), style(style)
{
}

namespace ucustomviewsettings {

void releaseAll(std::vector<UCustomSettingsItem*>& list)
{
    for (UCustomSettingsItem* item : list)
        item->release();
    list.clear();
}

void cloneAll(const std::vector<UCustomSettingsItem*>& from, std::vector<UCustomSettingsItem*>& to)
{
    for (UCustomSettingsItem* item : from)
        if (auto* copy = static_cast<UCustomSettingsItem*>(item->clone()))
            to.push_back(copy);
}

// The "customsettings" resource of that name, or null.
UICustomSettingsElement* findSettingsResource(UIDescription& description, const char* name)
{
    UIElement* resources = description.getResources();
    for (int32_t i = 0; name && *name && resources && i < resources->countChildren(); ++i) {
        UIElement* e = resources->getChild(i);
        if (e->getTag() == UITag::kCustomSettings && e->getName().compare(name) == 0)
            return static_cast<UICustomSettingsElement*>(e);
    }
    return nullptr;
}

} // namespace ucustomviewsettings

using namespace ucustomviewsettings;

UIDescription* UCustomViewSettings::currentDescription()
{
    UIWizard* wizard = UIWizard::getCurrent();
    return wizard && wizard->hasDescription() ? wizard->getDescription() : nullptr;
}

UCustomViewSettings::UCustomViewSettings(const char* name, const char* title)
    : name(name ? name : ""), title(title ? title : "")
{
}

UCustomViewSettings::UCustomViewSettings(const UCustomViewSettings& other)
    : CmObject(other), IPresetHolder(), parentController(other.parentController), layoutsOwner(other.layoutsOwner),
      name(other.name), title(other.title), style(other.style), currentVariant(other.currentVariant),
      customView(other.customView), rowColumnLayout(other.rowColumnLayout)
{
    cloneAll(other.items, items);
    cloneAll(other.variants, variants);
    if (parentController)
        parentController->addRef();
}

UCustomViewSettings::~UCustomViewSettings()
{
    releaseAll(items);
    releaseAll(variants);
    if (parentController)
        parentController->release();
}

UCustomViewSettings* UCustomViewSettings::fromResource(UIDescription& description, const char* name)
{
    UICustomSettingsElement* element = findSettingsResource(description, name);
    if (!element)
        return nullptr;
    UCustomViewSettings* settings = UCustomViewSettings::newForResource(*element);
    if (!settings)
        return nullptr;
    settings->style = uint16_t(element->getStyle());
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        UIElement* child = element->getChild(i);
        if (child->getTag() == UITag::kCustomItem) {
            if (UCustomSettingsItem* item = settings->makeItem(*static_cast<UICustomItemElement*>(child))) {
                if (item->getStyle() & UCustomSettingsItem::kVariant)
                    settings->variants.push_back(item);
                else
                    settings->items.push_back(item);
            }
        } else if (child->getTag() == UITag::kCustomGroup) {
            settings->addGroup(*child);
        }
    }
    settings->registerCommands();
    return settings;
}

UCustomViewSettings* UCustomViewSettings::newForResource(UICustomSettingsElement& element)
{
    const char* resourceTitle = translateSkinText(element.getTitle().text());
    if (element.getStyle() & kExtended)
        return new (std::nothrow)
            UExtCustomViewSettings(element.getName().text(), resourceTitle, element.getCategory().text());
    return new (std::nothrow) UCustomViewSettings(element.getName().text(), resourceTitle);
}

UCustomSettingsItem* UCustomViewSettings::makeItem(UICustomItemElement& element)
{
    auto* item = new (std::nothrow) UCustomSettingsItem(element.getName().text(), element.getTitle().text(),
                                                        element.getCondition().text(), uint16_t(element.getStyle()));
    if (item)
        item->setAlternative(element.getAlternative().text());
    return item;
}

void UCustomViewSettings::addItem(UCustomSettingsItem* item)
{
    if (!item)
        return;
    if (item->getStyle() & UCustomSettingsItem::kVariant)
        variants.push_back(item);
    else
        items.push_back(item);
}

bool UCustomViewSettings::isItemAvailable(UCustomSettingsItem* item)
{
    if (!item || item->getCondition().isEmpty())
        return true;
    UIWizard* wizard = UIWizard::getCurrent();
    return wizard && wizard->evaluateCondition(item->getCondition().text(), &face);
}

UView* UCustomViewSettings::createItemView(UCustomSettingsItem* item, IController* controller)
{
    UIWizard* wizard = UIWizard::getCurrent();
    UIDescription* description = currentDescription();
    if (!item || !wizard || !description)
        return nullptr;
    const char* templateName = item->getName().text();
    if (!description->findTemplate(templateName)) {
        if (item->getAlternative().isEmpty() || !description->findTemplate(item->getAlternative().text()))
            return nullptr;
        templateName = item->getAlternative().text();
    }
    return wizard->createViewFromTemplate(templateName, controller, nullptr);
}

void UCustomViewSettings::attach(UCustomView* view, URowColumnLayout* layout, IController* controller)
{
    customView = view;
    rowColumnLayout = layout;
    if (controller)
        controller->addRef();
    if (parentController)
        parentController->release();
    parentController = controller;
}

UCustomSettingsItem* UCustomViewSettings::findItem(const char* text) const
{
    for (UCustomSettingsItem* item : items)
        if (item->getName().compare(text ? text : "") == 0)
            return item;
    for (UCustomSettingsItem* item : variants)
        if (item->getName().compare(text ? text : "") == 0)
            return item;
    return nullptr;
}

void UCustomViewSettings::buildItems()
{
    if (!customView)
        return;
    if (rowColumnLayout)
        rowColumnLayout->suspended = true;
    URect placement;
    const bool vertical = style & kVertical;
    for (UCustomSettingsItem* item : items) {
        if (item->isHidden() || !isItemAvailable(item))
            continue;
        UView* view = createItemView(item, parentController);
        if (!view)
            continue;
        URect r(0, 0, view->getWidth(), view->getHeight());
        r.offset(vertical ? placement.left : placement.right, vertical ? placement.bottom : placement.top);
        view->setSize(r, false);
        customView->addView(view);
        itemViewPlaced(item, view);
        if (placement.isEmpty())
            placement = r;
        else
            placement.join(r);
    }
    if (rowColumnLayout) {
        rowColumnLayout->suspended = false;
        rowColumnLayout->arrange(customView);
    }
}

void UCustomViewSettings::resetView()
{
    if (!UIWizard::getCurrent() || !customView || !parentController)
        return;
    FMessage message("Reset State");
    message.setObjectAttribute("Parent", customView, false);
    auto* visible = new (std::nothrow) CmLinkedList;
    if (visible) {
        visible->setOwnership(CmContainer::kOwned);
        for (UCustomSettingsItem* item : items)
            if (!item->isHidden())
                visible->add(new CmString(item->getName().text()));
        message.setObjectAttribute("Visible Items", visible, true);
    }
    parentController->notify(message);
    while (!customView->getSubViews().empty()) {
        UView* first = customView->getSubViews().front();
        customView->removeView(first);
        first->release();
    }
}

void UCustomViewSettings::setItemVisible(UCustomSettingsItem* item, bool show)
{
    if (!item)
        return;
    item->setHidden(!show);
    rebuild();
}

void UCustomViewSettings::rebuild()
{
    if (!customView)
        return;
    // The view holds itself while its children are built again.
    UCustomView* view = customView;
    view->addRef();
    UWindow* window = view->getWindow();
    const bool wasOffscreen = window && window->isOffscreenDrawn();
    if (window)
        window->setOffscreenDrawn(true);
    resetView();
    if (items.empty() && currentVariant == -1)
        currentVariant = 0;
    if (currentVariant < 0) {
        buildItems();
    } else {
        UCustomSettingsItem* variant =
            size_t(currentVariant) < variants.size() ? variants[size_t(currentVariant)] : nullptr;
        if (UView* made = variant ? createItemView(variant, parentController) : nullptr) {
            if (made->getWidth() != view->getWidth() || made->getHeight() != view->getHeight()) {
                const URect& at = view->getSize();
                URect wanted(at.left, at.top, at.left + made->getWidth(), at.top + made->getHeight());
                if (UView* parent = view->getParent())
                    parent->resizeChild(view, wanted, true);
                else
                    view->setSize(wanted, true);
            }
            view->addView(made);
        }
        updateValues();
    }
    view->invalidate();
    if ((style & kSizeWindow) && window) {
        const bool noLayout = window->getFlags() & UView::kNoAutoLayout;
        window->setFlag(UView::kNoAutoLayout, true);
        window->autoSize(0, 0);
        window->setFlag(UView::kNoAutoLayout, noLayout);
    }
    if (window) {
        window->setOffscreenDrawn(wasOffscreen);
        if (!wasOffscreen)
            window->redraw(false);
    }
    view->release();
}

FAttributes* UCustomViewSettings::makeSetup(bool withVariant) const
{
    auto* setup = new (std::nothrow) FAttributes;
    if (!setup)
        return nullptr;
    int32_t position = 0;
    for (UCustomSettingsItem* item : items) {
        auto* entry = new (std::nothrow) FAttributes;
        if (!entry)
            continue;
        if (item->isHidden())
            entry->setInt(kHiddenKey, 1);
        entry->setInt(kOrderKey, position++);
        setup->setObject(item->getName().text(), entry, true);
    }
    if (withVariant)
        setup->setInt(kVariantKey, currentVariant);
    return setup;
}

void UCustomViewSettings::storeSetup()
{
    FDefaultPool* pool = getDefaultPool();
    if (name.isEmpty() || !pool)
        return;
    if (FAttributes* setup = makeSetup(true))
        if (!pool->setObject(name.text(), kSetupKey, setup))
            setup->release();
}

void UCustomViewSettings::applySetup(FAttributes& setup)
{
    // A position past the item count is damage, not a place to grow to: the
    // table never holds more slots than there are items.
    const size_t count = items.size();
    std::vector<UCustomSettingsItem*> table(count, nullptr);
    bool complete = true;
    bool unchanged = true;
    int64_t counter = 0;
    for (UCustomSettingsItem* item : items) {
        FAttributes* entry = setup.getAttributes(item->getName().text());
        if (!entry) {
            complete = false;
            continue;
        }
        int64_t hidden = 0;
        item->setHidden(entry->getInt64(kHiddenKey, hidden) && hidden >= 1 && !item->isFixed());
        int64_t order = 0;
        if (!entry->getInt64(kOrderKey, order)) {
            complete = false;
        } else {
            const int64_t p = order < 0 ? 0 : order;
            if (p >= int64_t(count) || table[size_t(p)])
                complete = false;
            else
                table[size_t(p)] = item;
            if (counter != order) {
                unchanged = false;
                if (item->isFixed())
                    complete = false;
            }
        }
        ++counter;
    }
    if (complete && !unchanged) {
        items.clear();
        for (UCustomSettingsItem* item : table)
            if (item)
                items.push_back(item);
    }
}

void UCustomViewSettings::restoreSetup()
{
    FDefaultPool* pool = getDefaultPool();
    if (name.isEmpty() || !pool)
        return;
    auto* setup = cmCast<FAttributes>(pool->getObject(name.text(), kSetupKey));
    if (!setup)
        return;
    applySetup(*setup);
    currentVariant = -1;
    int16_t variant = -1;
    if (setup->getInt16(kVariantKey, variant))
        currentVariant = variant;
}

CmObject* UCustomViewSettings::getPresetData()
{
    return makeSetup(false);
}

bool UCustomViewSettings::setPresetData(CmObject* data)
{
    auto* setup = cmCast<FAttributes>(data);
    if (!setup)
        return false;
    applySetup(*setup);
    currentVariant = -1;
    rebuild();
    changed(kChanged);
    return true;
}

// ---- The settings as a controller ----

int32_t UCustomViewSettings::controllerNotify(FMessage& message)
{
    return parentController ? parentController->notify(message) : kMessageNotHandled;
}

UValue* UCustomViewSettings::controllerGetParameter(const char* text)
{
    return parentController ? parentController->getParameter(text) : nullptr;
}

bool UCustomViewSettings::controllerCheckCondition(const char* text)
{
    return parentController && parentController->checkCondition(text);
}

IController* UCustomViewSettings::Face::getController(const char* text)
{
    return owner->parentController ? owner->parentController->getController(text) : nullptr;
}

UView* UCustomViewSettings::Face::createView(UIViewElement* element, UIDescription* description)
{
    return owner->parentController ? owner->parentController->createView(element, description) : nullptr;
}

UView* UCustomViewSettings::Face::verifyView(UView* view, UIViewElement* element)
{
    return owner->parentController ? owner->parentController->verifyView(view, element) : view;
}

void UCustomViewSettings::Face::viewsCreated(UView* root, UIViewElement* element)
{
    if (owner->parentController)
        owner->parentController->viewsCreated(root, element);
}

void* UCustomViewSettings::Face::getExtension()
{
    return owner->parentController ? owner->parentController->getExtension() : nullptr;
}
