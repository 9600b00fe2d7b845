/*
 * Answers each request through one wizard that the service owns. Loads pass through load(), which
 * switches an option bit around the work and shows the wizard's error text on failure. Views pass
 * through build(), which makes the service's wizard current for the length of the build and wraps
 * the module's controller for it. open() then puts such a view into a window, lists the window and
 * asks for its close notification, and windowClosed() takes it off the list again. The destructor
 * closes whatever is still listed.
 */
#include "framework/gui/skin/UIWizardService.h"

#include <algorithm>
#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UResourceRef.h"
#include "framework/gui/skin/UIResourceObjects.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UPlugView.h"
#include "framework/gui/skin/UPluginController.h"

namespace {

// Both ids lead to the same maker. The constants exist for the call in their initialiser, which
// registers during static initialisation; nobody reads their values.
[[maybe_unused]] const bool kServiceClass = registerHostClass(IWizardService::kIID, &UIWizardService::create);
[[maybe_unused]] const bool kServiceClass2 = registerHostClass(kWizardServiceClassID2, &UIWizardService::create);

// Builds run through the service's wizard; the current one comes back after.
class CurrentWizard
{
public:
    // The old wizard is read in the initialiser, before the body switches, so nested uses unwind
    // in order. Copying is ruled out because a second destructor would switch back a second time.
    explicit CurrentWizard(UIWizard* wizard) : previous(UIWizard::getCurrent()) { UIWizard::setCurrent(wizard); }
    ~CurrentWizard() { UIWizard::setCurrent(previous); }
    CurrentWizard(const CurrentWizard&) = delete;
    CurrentWizard& operator=(const CurrentWizard&) = delete;

private:
    UIWizard* previous;
};

// The module's controller wrapped for one request; released when it is done.
UPluginController* wrap(IPlugController* controller)
{
    // A null controller is wrapped too, and a failed allocation gives null, so callers test the
    // wrapper before they release it.
    return new (std::nothrow) UPluginController(controller);
}

} // namespace

// The registrations above live in this file: binaries that link the library keep it.
extern "C" __attribute__((used)) const char* const tesselWizardServiceClass = "UIWizardService";

UIWizardService::UIWizardService() : wizard(new (std::nothrow) UIWizard) {}

UIWizardService::~UIWizardService()
{
    if (wizard)
        wizard->release();
    wizard = nullptr;
    // The loop runs over a copy because each pass erases from the list itself. The notification is
    // withdrawn before close(), so closing does not call windowClosed() on a service being
    // destroyed; that is why the entry is erased here by hand.
    for (UWindow* w : std::vector<UWindow*>(windows)) {
        w->removeCloseNotification(this);
        windows.erase(std::remove(windows.begin(), windows.end(), w), windows.end());
        w->close();
    }
}

FUnknown* UIWizardService::create()
{
    auto* service = new (std::nothrow) UIWizardService;
    // A service without a wizard could serve nothing, so it is given up here and the caller gets
    // null. Otherwise the caller receives the creation reference, with none added.
    if (service && !service->wizard) {
        service->release();
        return nullptr;
    }
    return service ? service->getServiceFace() : nullptr;
}

tresult UIWizardService::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    // The null id yields the wizard instead of the service, and adds no reference, unlike the
    // branch below.
    if (iid == kNullIID) {
        *object = static_cast<CmObject*>(wizard);
        return wizard ? kResultOk : kNoInterface;
    }
    if (iid == IWizardService::kIID) {
        addRef();
        *object = static_cast<IWizardService*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

template <class Load>
tresult UIWizardService::load(Load loadNow)
{
    // The callers' lambdas capture locals by reference, which works because loadNow runs before
    // this returns. The bit is switched on again before the result is looked at, so a failed load
    // leaves it on as well.
    if (!wizard)
        return kResultFalse;
    UISkinOptions::setBit(UISkinOptions::kUpdateScheme, false);
    const bool ok = loadNow();
    UISkinOptions::setBit(UISkinOptions::kUpdateScheme, true);
    if (!ok) {
        wizard->showValidationError();
        return kResultFalse;
    }
    return kResultOk;
}

tresult UIWizardService::loadSkinFromPath(FUnknown* path)
{
    auto* native = path ? cmCast<FNPath>(cmObjectOf(path)) : nullptr;
    // An object of another class ends here, before load(), so no validation error is shown for it.
    if (!native)
        return kInvalidArgument;
    return load([&] { return wizard->loadSkinFromPath(*native); });
}

tresult UIWizardService::loadDescriptionResource(void* module, const char* name)
{
    UResourceRef reference(UResourceRef::kData, name, static_cast<platform::ModuleHandle>(module));
    // False means replace: the resource's description takes the place of the current one instead
    // of being merged into it.
    return load([&] { return wizard->loadDescriptionResource(reference, false); });
}

tresult UIWizardService::loadSkin(void* module, const char* name)
{
    UResourceRef reference(UResourceRef::kData, name, static_cast<platform::ModuleHandle>(module));
    return load([&] { return wizard->loadSkin(reference); });
}

tresult UIWizardService::addDescriptionText(const char* text)
{
    if (wizard && text)
        wizard->addDescriptionText(text);
    return kResultOk;
}

tresult UIWizardService::runDialog(const char* name, IPlugController* controller)
{
    if (!wizard || !name)
        return kResultFalse;
    // Stays in force until the function returns, so views built while the dialog runs use this
    // wizard too.
    CurrentWizard current(wizard);
    UPluginController* wrapped = wrap(controller);
    const bool accepted = runSkinDialog(name, wrapped, 0, nullptr, wizard);
    if (wrapped)
        wrapped->release();
    return accepted ? kResultOk : kResultFalse;
}

UView* UIWizardService::build(const char* name, IPlugController* controller)
{
    if (!wizard || !name)
        return nullptr;
    CurrentWizard current(wizard);
    UPluginController* wrapped = wrap(controller);
    UView* view = wizard->createViewFromTemplate(name, wrapped, nullptr);
    // Only the reference of this request goes; whatever needs the controller after the build must
    // hold its own.
    if (wrapped)
        wrapped->release();
    return view;
}

tresult UIWizardService::open(const char* name, IPlugController* controller, int32_t mode, FUnknown** out)
{
    // Cleared first, so every failure below leaves the caller with null.
    if (out)
        *out = nullptr;
    UView* view = build(name, controller);
    auto* base = cmCast<UBaseView>(view);
    // Only a UBaseView can open a window, so another kind of view is released here. When no window
    // is made, the reference is still ours and goes the same way.
    if (!base) {
        if (view)
            view->release();
        return kResultFalse;
    }
    base->setIdentifier(FString(name));
    UWindow* window = base->setWindowMode(mode, true, true); // the window takes our reference
    if (!window) {
        base->release();
        return kResultFalse;
    }
    windows.push_back(window);
    window->addCloseNotification(this);
    if (out) {
        // This reference is the caller's. The list holds none, so an entry must be gone before its
        // window is.
        window->addRef();
        *out = static_cast<CmObject*>(window);
    }
    return kResultOk;
}

tresult UIWizardService::openWindow(const char* name, IPlugController* controller, FUnknown** window)
{
    return open(name, controller, 1, window);
}

tresult UIWizardService::openWindowMode2(const char* name, IPlugController* controller, FUnknown** window)
{
    return open(name, controller, 2, window);
}

tresult UIWizardService::createView(const char* name, IPlugController* controller, FUnknown** view)
{
    if (!view)
        return kInvalidArgument;
    UView* built = build(name, controller);
    *view = built ? static_cast<CmObject*>(built) : nullptr;
    return built ? kResultOk : kResultFalse;
}

tresult UIWizardService::getBitmap(const char* name, FUnknown** bitmap)
{
    if (!bitmap)
        return kInvalidArgument;
    *bitmap = nullptr;
    if (!wizard || !name)
        return kResultFalse;
    // getDescription() makes an empty description when there is none, so a lookup without a skin
    // normally ends as not found.
    UIResourceObjects resources(*wizard->getDescription());
    UBitmap* found = resources.getBitmap(name, true);
    *bitmap = found ? static_cast<CmObject*>(found) : nullptr;
    return found ? kResultOk : kResultFalse;
}

tresult UIWizardService::createHostPlugView(IPlugViewSource* object, FUnknown* arguments, FUnknown** view)
{
    if (!view)
        return kInvalidArgument;
    *view = nullptr;
    FUnknown* made = nullptr;
    if (!object || object->getView(arguments, &made) != kResultOk || !made)
        return kResultFalse;
    // From here the reference in made has one owner at a time: this function on both failure
    // paths, the host view once it exists.
    auto* framework = cmCast<UView>(cmObjectOf(made));
    if (!framework) {
        made->release();
        return kResultFalse;
    }
    auto* host = new (std::nothrow) UHostPlugView(framework); // takes the object's reference
    if (!host) {
        made->release();
        return kResultFalse;
    }
    *view = host->getPeerFace();
    return kResultOk;
}

void UIWizardService::windowClosed(IWindow* face)
{
    // The list stores UWindow pointers, so the face is mapped back before comparing. A window that
    // is not listed changes nothing.
    UWindow* window = UWindow::fromInterface(face);
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}
