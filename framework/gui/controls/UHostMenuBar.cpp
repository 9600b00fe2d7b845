#include "framework/gui/controls/UHostMenuBar.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FHostService.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"

namespace {

constexpr tresult kFailed = static_cast<tresult>(0x80004005);

IHostMenuApplication* menuApplication = nullptr;

[[maybe_unused]] const bool kHostMenuBarClass = registerHostClass(IHostMenuBar::kIID, &UHostMenuBar::create);

// The owner id as the items carry it.
struct OwnerTag
{
    explicit OwnerTag(uint64_t id) { std::snprintf(text, sizeof text, "%" PRIu64, id); }
    char text[24];
};

bool isApplicationRunning()
{
    FHostApplication* host = getHostApplication();
    CmObject* application = host ? host->getApplicationObject() : nullptr;
    return application && application->isTypeOf(UHostMenuBar::kApplicationClass);
}

UMenuBar* controllerMenuBar()
{
    UController* controller = UController::getInstance();
    return controller ? controller->getMenuBar() : nullptr;
}

} // namespace

void UHostMenuBar::setApplication(IHostMenuApplication* application) { menuApplication = application; }

FUnknown* UHostMenuBar::create()
{
    auto* bar = new (std::nothrow) UHostMenuBar;
    return bar ? static_cast<IHostMenuBar*>(bar) : nullptr;
}

tresult UHostMenuBar::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IHostMenuBar::kIID) {
        addRef();
        *object = static_cast<IHostMenuBar*>(this);
        return kResultOk;
    }
    if (object && iid == kIMenuBarIID) {
        if (UMenuBar* bar = controllerMenuBar())
            return bar->queryInterface(iid, object);
        *object = nullptr;
        return kNoInterface;
    }
    return CmObject::queryInterface(iid, object);
}

tresult UHostMenuBar::addCommandItem(uint64_t ownerId, const char* menuName, int32_t itemValue,
                                     int32_t separatorNumber, const char* category, const char* name)
{
    UMenuBar* bar = controllerMenuBar();
    if (!isApplicationRunning() || !bar || !menuApplication)
        return kFailed;
    UMenu* menu = menuName ? bar->findMenu(menuName) : nullptr;
    if (!menu)
        return kInvalidArgument;
    int32_t position = -1;
    for (int32_t i = 0, seen = 0; i < menu->countEntries(); ++i) {
        const char* title = menu->getItem(i)->getTitle();
        if (title && std::strcmp(title, UMenuItem::kSeparatorTitle) == 0 && seen++ == separatorNumber) {
            position = i;
            break;
        }
    }
    if (UMenuItem* item = menuApplication->insertCommandItem(menu, position, category, name, itemValue))
        item->setName(OwnerTag(ownerId).text);
    return kResultOk;
}

tresult UHostMenuBar::removeCommandItems(uint64_t ownerId, int32_t, int32_t)
{
    UController* controller = UController::getInstance();
    if (controller && controller->isQuitting())
        return kResultOk;
    UMenuBar* bar = controllerMenuBar();
    if (!isApplicationRunning() || !bar)
        return kFailed;
    const OwnerTag tag(ownerId);
    for (int32_t m = 0; m < bar->countMenus(); ++m) {
        UMenu* menu = bar->getMenu(m);
        for (int32_t i = menu ? menu->countEntries() - 1 : -1; i >= 0; --i) {
            UMenuItem* item = menu->getItem(i);
            if (std::strcmp(item->getName(), tag.text) == 0)
                menu->removeItem(item);
        }
    }
    return kResultOk;
}
