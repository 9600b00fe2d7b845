#include "framework/gui/skin/UCustomView.h"

#include <new>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FPreset.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/skin/UCustomGroupView.h"
#include "framework/gui/skin/UCustomViewSetupController.h"
#include "framework/gui/skin/UCustomViewSettings.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FPresetPool.h"

namespace ucustomview {

UTranslatedString kCustomizeView("Customize View");
UTranslatedString kShowAllText("Show All");
UTranslatedString kDefaultText("Default");
UTranslatedString kSetupText("Setup...");

constexpr int32_t kSecondaryButton = 4;
constexpr uint32_t kLayoutFlags = URowColumnLayout::kEqualSize;

// The pool's preset list of that name; none is made for the asking.
FPresetList* findPresetList(const FString& name)
{
    FPresetPool& pool = FPresetPool::getGlobal();
    for (int32_t i = 0; !name.isEmpty() && i < pool.getListCount(); ++i)
        if (FPresetList* list = pool.getListAt(i); list && list->getName().compare(name.text()) == 0)
            return list;
    return nullptr;
}

void addSeparator(UMenu& menu)
{
    menu.addItem(UMenuItem::kSeparatorTitle);
}

} // namespace ucustomview

using namespace ucustomview;

UCustomView::UCustomView(const URect& rect, UCustomViewSettings* newSettings, IController* controller)
    : UView(rect, FString()), settings(newSettings), customFlags(kBuildPending)
{
    if (settings) {
        layout.setFlags(kLayoutFlags | ((settings->getStyle() & UCustomViewSettings::kVertical)
                                            ? URowColumnLayout::kVertical
                                            : URowColumnLayout::kHorizontal));
        settings->attach(this, &layout, controller);
    }
    updateMenuFlag();
}

UCustomView::UCustomView(const UCustomView& other)
    : UView(other), layout(other.layout), settings(cmHold(other.settings)), customFlags(other.customFlags)
{
}

UCustomView::~UCustomView()
{
    if (settings) {
        settings->storeSetup();
        if (settings->getCustomView() == this)
            settings->attach(nullptr, nullptr, settings->getParentController());
        settings->release();
    }
}

void UCustomView::setSettings(UCustomViewSettings* newSettings)
{
    if (settings)
        settings->release();
    settings = newSettings;
    updateMenuFlag();
}

void UCustomView::setBuildPending(bool state)
{
    customFlags = state ? uint16_t(customFlags | kBuildPending) : uint16_t(customFlags & ~kBuildPending);
}

void UCustomView::updateMenuFlag()
{
    setFlag(kOwnContextMenu, settings && !(settings->getStyle() & UCustomViewSettings::kExtended));
}

int32_t UCustomView::notify(FMessage& message)
{
    if (message.isNamed("ContextMenu")) {
        auto* menu = cmCast<UContextMenu>(message.getObjectAttribute("ContextMenu"));
        if (!menu || !settings)
            return kMessageNotHandled;
        const uint16_t style = settings->getStyle();
        if (!(style & UCustomViewSettings::kExtended) || (style & UCustomViewSettings::kNoMenu))
            return kMessageNotHandled;
        menu->appendItem(buildContextMenu(*settings));
        return kMessageSeen;
    }
    if (message.isNamed("UExpandViewAware"))
        return kMessageHandled;
    return kMessageNotHandled;
}

bool UCustomView::onMouseDown(const UPoint& p)
{
    const int32_t modifiers = UController::getInstance() ? UController::getInstance()->getModifiers() : 0;
    const bool altAndCtrl = (modifiers & (kModifierAlt | kModifierCtrl)) == (kModifierAlt | kModifierCtrl);
    if (!settings || (settings->getStyle() & UCustomViewSettings::kExtended) ||
        UController::getLastMouseButtons() != kSecondaryButton || altAndCtrl)
        return UView::onMouseDown(p);
    // A nested view that opens its own menu answers for itself.
    UView* hit = getViewAt(p, true);
    if (hit && hit != this && (hit->getFlags() & kOwnContextMenu) && UView::onMouseDown(p))
        return true;
    CmLinkedList nested;
    collectViewsOfClass(kClassName, &nested, true);
    UCustomView* opener = this;
    for (int32_t i = 0; i < nested.count(); ++i) {
        auto* view = static_cast<UCustomView*>(nested.at(i));
        UPoint q = p;
        localToWindow(q);
        if (view->getParent())
            view->getParent()->windowToLocal(q);
        if (view->getSize().contains(q)) {
            opener = view;
            break;
        }
    }
    UPoint screen = p;
    getScreenPosition(screen);
    if (opener->settings)
        popupContextMenu(*opener->settings, screen);
    return true;
}

bool UCustomView::resizeChild(UView* child, const URect& r, bool invalidate)
{
    // A root group view fills the view by its attachment; arranging it in a
    // row would size the view to it a second time.
    if (UView::resizeChild(child, r, invalidate) && !cmCast<UCustomGroupView>(child))
        layout.arrange(this);
    return true;
}

bool UCustomView::removed(UView* parentView)
{
    // The window's position is taken while the view still lies in it.
    if (settings && settings->getCustomView() == this && getWindow())
        settings->storeSetup();
    return UView::removed(parentView);
}

bool UCustomView::attached(UView* parentView)
{
    const bool answer = UView::attached(parentView);
    // Views are built into their template before it goes into a window.
    if ((customFlags & kBuildPending) && settings && getWindow()) {
        setBuildPending(false);
        settings->restoreSetup();
        settings->rebuild();
    }
    if (auto* groups = subViews.empty() ? nullptr : cmCast<UCustomGroupView>(subViews.front()))
        groups->updateSizeLimits();
    return answer;
}

// ---- The menu ----

UMenu* UCustomView::buildContextMenu(UCustomViewSettings& settings)
{
    auto* menu = new (std::nothrow) UMenu(kCustomizeView.getText());
    if (!menu)
        return nullptr;
    const bool noVariant = settings.getCurrentVariant() < 0;
    bool allShown = true;
    int32_t position = 0;
    for (UCustomSettingsItem* item : settings.getItems()) {
        ++position;
        if (item->isFixed())
            continue;
        if (position > kLastItem)
            break;
        allShown = allShown && !item->isHidden();
        UCommandMenuItem* entry =
            menu->addItem(item->getTitle().text(), position, &settings, nullptr, UMenuItem::kFixedState);
        UKeyCode key;
        if (settings.getItemKey(item, key))
            entry->setKey(key);
        entry->setChecked(noVariant && !item->isHidden());
        entry->setEnabled(settings.isItemAvailable(item));
    }
    if (!settings.getItems().empty()) {
        addSeparator(*menu);
        menu->addItem(kShowAllText.getText(), kShowAll, &settings, nullptr, UMenuItem::kFixedState)
            ->setEnabled(!(noVariant && allShown));
        menu->addItem(kDefaultText.getText(), kDefault, &settings, nullptr, UMenuItem::kFixedState);
    }
    const auto& variants = settings.getVariants();
    if (!variants.empty()) {
        if (menu->countEntries() > 0)
            addSeparator(*menu);
        for (size_t j = 0; j < variants.size() && kFirstVariant + int32_t(j) < kDefault; ++j)
            menu->addItem(variants[j]->getTitle().text(), kFirstVariant + int32_t(j), &settings, nullptr,
                          UMenuItem::kFixedState)
                ->setChecked(int32_t(j) == settings.getCurrentVariant());
    }
    if (FPresetList* list = findPresetList(settings.getName()); list && list->getPresetCount() > 0) {
        addSeparator(*menu);
        for (int32_t j = 0; j < list->getPresetCount() && kFirstPreset + j <= kLastPreset; ++j) {
            const char* presetName = list->getPresetName(j);
            menu->addItem(presetName ? presetName : "", kFirstPreset + j, &settings, nullptr, UMenuItem::kFixedState);
        }
    }
    if (UIDescription* description = UCustomViewSettings::currentDescription(); description && description->findTemplate(kSetupTemplate)) {
        addSeparator(*menu);
        menu->addItem(kSetupText.getText(), kSetup, &settings, nullptr, UMenuItem::kFixedState);
    }
    return menu;
}

bool UCustomView::popupContextMenu(UCustomViewSettings& settings, const UPoint& screenPoint)
{
    UCustomView* view = settings.getCustomView();
    if (!view || !settings.getParentController())
        return false;
    view->addRef();
    settings.addRef();
    if (UMenu* menu = buildContextMenu(settings)) {
        UMenuItem* chosen = nullptr;
        if (menu->popup(screenPoint, -1, nullptr, UMenu::kNoReveal, &chosen) >= 0 && chosen)
            handleMenuCommand(settings, chosen);
        menu->release();
    }
    settings.release();
    view->release();
    return true;
}

void UCustomView::handleMenuCommand(UCustomViewSettings& settings, UMenuItem* item)
{
    if (!item)
        return;
    const int32_t id = item->getTag();
    auto& items = settings.getItems();
    if (id == kShowAll) {
        settings.setCurrentVariant(-1);
        for (UCustomSettingsItem* each : items)
            each->setHidden(false);
        settings.rebuild();
    } else if (id >= 1 && id <= kLastItem) {
        settings.setCurrentVariant(-1);
        if (size_t(id - 1) < items.size()) {
            UCustomSettingsItem* chosen = items[size_t(id - 1)];
            settings.setItemVisible(chosen, chosen->isHidden());
        }
    } else if (id == kDefault) {
        UIDescription* description = UCustomViewSettings::currentDescription();
        UCustomViewSettings* fresh =
            description ? UCustomViewSettings::fromResource(*description, settings.getName().text()) : nullptr;
        if (fresh) {
            if (CmObject* data = fresh->getPresetData()) {
                settings.setPresetData(data);
                data->release();
            }
            fresh->release();
        }
    } else if (id >= kFirstVariant && id < kDefault) {
        if (size_t(id - kFirstVariant) < settings.getVariants().size()) {
            settings.setCurrentVariant(int16_t(id - kFirstVariant));
            settings.rebuild();
        }
    } else if (id >= kFirstPreset && id <= kLastPreset) {
        FPresetList* list = findPresetList(settings.getName());
        if (CmObject* data = list ? list->getPresetObject(id - kFirstPreset) : nullptr)
            settings.setPresetData(data);
    } else if (id == kSetup) {
        UCustomViewSetupController::runSetup(settings);
    }
}
