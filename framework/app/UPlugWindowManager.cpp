/*
 * Connects factories known only by interface to the window manager. registerFactory wraps each
 * interface in a UPlugWindowFactory, which joins the manager's list and forwards its calls to the
 * interface. Unregistering goes by id string, not by pointer, so an interface needs only the same
 * id to remove a wrapper.
 */
#include "framework/app/UPlugWindowManager.h"

#include "framework/core/CmClassRecord.h"

#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/gui/window/UWindow.h"

namespace {

// Initialising this constant is what enters the class in the registry; its value is not read.
[[maybe_unused]] const bool kPlugWindowManagerClass =
    registerHostClass(UPlugWindowManager::kClassId, &UPlugWindowManager::create);

} // namespace

// ---- UPlugWindowManager ----

FUnknown* UPlugWindowManager::create()
{
    auto* manager = new (std::nothrow) UPlugWindowManager;
    return manager ? static_cast<IPlugWindowManager*>(manager) : nullptr;
}

tresult UPlugWindowManager::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == kClassId) {
        // The caller receives a counted reference and has to release it. The cast picks the
        // interface base, whose method table the caller will use; the address of the CmObject base
        // would not do.
        addRef();
        *object = static_cast<IPlugWindowManager*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

tresult UPlugWindowManager::registerFactory(IPlugWindowFactory* factory)
{
    if (!factory)
        return kResultOk;
    // The manager's list holds the factory; our own reference goes.
    if (auto* wrapper = new (std::nothrow) UPlugWindowFactory(factory))
        wrapper->release();
    return kResultOk;
}

tresult UPlugWindowManager::unregisterFactory(IPlugWindowFactory* factory)
{
    const char* id = factory ? factory->getFactoryId() : nullptr;
    UWindowManager* manager = UWindowManager::peekInstance();
    if (!id || !manager)
        return 1;
    for (int32_t i = 0; i < manager->countFactories(); ++i) {
        UWindowFactory* registered = manager->getFactory(i);
        const char* own = registered->getFactoryId();
        // A registered factory may have a null id, which strcmp cannot take. The first match ends
        // the loop, so the list is not walked on after it has changed; a second factory of the
        // same id needs a second call.
        if (own && std::strcmp(own, id) == 0)
            return manager->removeFactory(registered) ? kResultOk : 1;
    }
    return 1;
}

// ---- UPlugWindowFactory ----

UPlugWindowFactory::UPlugWindowFactory(IPlugWindowFactory* f) : face(f)
{
    if (face)
        face->addRef();
}

UPlugWindowFactory::UPlugWindowFactory(const UPlugWindowFactory& other) : UWindowFactory(other), face(other.face)
{
    if (face)
        face->addRef();
}

UPlugWindowFactory::~UPlugWindowFactory()
{
    if (face)
        face->release();
}

const char* UPlugWindowFactory::getFactoryId() { return face ? face->getFactoryId() : nullptr; }

bool UPlugWindowFactory::ownsWindow(UWindow* window)
{
    const char* id = getFactoryId();
    // A window belongs to this factory when its identifier equals the factory id; without an id it
    // owns none.
    return window && id && window->getIdentifier().compare(id) == 0;
}

bool UPlugWindowFactory::isLayoutWindow(UWindow* window, CmObject* context)
{
    return face && face->isLayoutWindow(window, context) == kResultOk;
}

UWindow* UPlugWindowFactory::createWindow(CmObject* context)
{
    FUnknown* made = face ? face->createWindow(context) : nullptr;
    // An object of the other module that is no UWindow yields null, as does a missing interface.
    return cmCast<UWindow>(cmObjectOf(made));
}

bool UPlugWindowFactory::saveWindowState(UWindow* window, FAttributes& attributes, CmObject* context)
{
    // The state is stored only for windows the interface admits to layouts; for others the
    // attributes stay untouched and the result is false.
    return window && isLayoutWindow(window, context) && window->storeAttributes(attributes);
}
