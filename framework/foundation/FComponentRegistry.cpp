#include "framework/foundation/FComponentRegistry.h"

#include <atomic>
#include <new>
#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FGlobals.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/CmDelegatingUnknown.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"

#include "platform/Module.h"

CM_REGISTER_CLASS(FViewComponent);

namespace {

// What built-in components report as their maker's addresses.
constexpr const char* kMakerUrl = "https://www.quillmark.example";
constexpr const char* kMakerEmail = "support@quillmark.example";

std::atomic<int32_t> serialCounter{0};

const char* textOf(const char* text)
{
    return text ? text : "";
}

bool sameCategory(const FComponentDescription* description, const char* category)
{
    return FString(description->getCategory()).compare(textOf(category), kCompareDefault) == 0;
}

bool sameKind(const FViewComponent* view, const char* kind)
{
    return view->getViewKind().compare(textOf(kind), kCompareDefault) == 0;
}

struct OwningList : CmLinkedList
{
    OwningList() { setOwnership(CmContainer::kOwned); }
};

// Walks the run of one category in the sorted list: the visitor answers true
// to stop. The run ends at the first description of another category.
template <class Visitor>
void forEachInCategory(const CmLinkedList& list, const char* category, Visitor visit)
{
    bool inRun = false;
    CmIterator* it = list.newIterator();
    while (it && !it->done()) {
        auto* description = static_cast<FComponentDescription*>(it->next());
        if (sameCategory(description, category)) {
            inRun = true;
            if (visit(description))
                break;
        } else if (inRun) {
            break;
        }
    }
    delete it;
}

template <class Visitor>
void forEachElement(const CmLinkedList& list, Visitor visit)
{
    CmIterator* it = list.newIterator();
    while (it && !it->done())
        if (visit(it->next()))
            break;
    delete it;
}

FString availabilityGroupName(const char* category)
{
    FString name;
    name.printf(kComponentAvailabilityGroup, textOf(category));
    return name;
}

// 1 (available) when the group or the key is absent.
bool readAvailability(const FComponentDescription& description)
{
    int32_t value = 1;
    const FString group = availabilityGroupName(description.getCategory());
    if (FDefaults* defaults = getDefaults(group.text(), 0, false))
        defaults->findInt(description.getName(), value);
    return value != 0;
}

// The plug-in wrapper list lives as long as the library.
CmLinkedList& pluginWrappers()
{
    static OwningList list;
    return list;
}

bool appendWrapper(FPluginWrapper* wrapper)
{
    if (!wrapper)
        return false;
    if (pluginWrappers().add(wrapper))
        return true;
    wrapper->removeReference();
    return false;
}

// Module file type, announced to the file type registry at start-up.
const FFileType& moduleFileType()
{
    static const FFileType type("Module", "shlb", platform::kModuleExtension, platform::kModuleExtension);
    return type;
}

bool preInitializeComponentRegistry()
{
    registerFileType(&moduleFileType());
    return true;
}

FPreInitializer componentRegistryPreInitializer(&preInitializeComponentRegistry, "FComponentRegistry", 0);

FUnknown* componentRegistryHostInstance()
{
    return FComponentRegistry::getInstance();
}

void registerComponentRegistryHostClass()
{
    registerHostClass(IComponentRegistry::kIID, &componentRegistryHostInstance);
}

[[maybe_unused]] const char* const componentRegistryInit =
    registerInitFunction("FComponentRegistry", &registerComponentRegistryHostClass);

} // namespace

// ---------------------------------------------------------------------------
// FComponentDescription

FComponentDescription::FComponentDescription(const char* category, const char* name, int32_t cardinality,
                                             FComponentFactory factory, const FUID* classId)
    : factory(factory), cardinality(cardinality), name(textOf(name)), category(textOf(category)),
      classId(classId ? *classId : FUID())
{
}

FComponentDescription::~FComponentDescription() = default;

int32_t FComponentDescription::compare(const CmObject* other) const
{
    const auto* description = cmCast<FComponentDescription>(other);
    if (!description)
        return CmObject::compare(other);
    int32_t result = category.compareString(description->category, kCompareDefault);
    if (result == 0)
        result = name.compareString(description->name, kCompareDefault);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

const char* FComponentDescription::getName() const
{
    return name.text();
}

void FComponentDescription::setName(const char* text)
{
    name.assign(textOf(text));
}

const char* FComponentDescription::getCategory() const
{
    return category.text();
}

const FUID& FComponentDescription::getClassId() const
{
    return classId;
}

int32_t FComponentDescription::getCardinality() const
{
    return cardinality;
}

const char* FComponentDescription::getVendor() const
{
    return getMakerName().text();
}

const char* FComponentDescription::getUrl() const
{
    return kMakerUrl;
}

const char* FComponentDescription::getEmail() const
{
    return kMakerEmail;
}

FString FComponentDescription::getModuleName() const
{
    const std::string path = platform::ownModulePath();
    const size_t slash = path.find_last_of('/');
    return FString(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
}

const FNPath* FComponentDescription::getModulePath() const
{
    // The library's own file does not move while it is loaded, so the one
    // path object is filled once.
    static const FNPath path(platform::ownModulePath().c_str(), kPathFile);
    return &path;
}

CmObject* FComponentDescription::createInstance(CmObject* outer)
{
    CmObject* instance = factory ? factory(outer, this) : nullptr;
    if (instance)
        available = true;
    return instance;
}

FUnknown* FComponentDescription::createPluginObject(bool)
{
    return nullptr;
}

int32_t FComponentDescription::getSerialNumber()
{
    if (serialNumber < 0)
        serialNumber = serialCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return serialNumber;
}

// ---------------------------------------------------------------------------
// FPluginWrapper, FViewComponent

FPluginWrapper::FPluginWrapper(const char* name, const FUID& interfaceId, FPluginWrapFunction wrap)
    : name(textOf(name)), interfaceId(interfaceId), wrap(wrap)
{
}

FViewComponent::FViewComponent(const char* className, const char* viewKind, const char* title,
                               FViewFunction function)
    : title(textOf(title)), className(textOf(className)), viewKind(textOf(viewKind)), function(function)
{
}

// ---------------------------------------------------------------------------
// The one registry

namespace {
FComponentRegistry* registryInstance = nullptr;
bool registryGone = false;
} // namespace

// Frees the registry when the library is unloaded; after that no new one is made.
struct ComponentRegistryHolder
{
    constexpr ComponentRegistryHolder() = default;
    ~ComponentRegistryHolder()
    {
        registryGone = true;
        delete std::exchange(registryInstance, nullptr);
    }

    static FComponentRegistry* obtain()
    {
        if (!registryInstance && !registryGone)
            registryInstance = new (std::nothrow) FComponentRegistry;
        return registryInstance;
    }
};

namespace {
ComponentRegistryHolder componentRegistryHolder;
} // namespace

FComponentRegistry* FComponentRegistry::getInstance()
{
    return ComponentRegistryHolder::obtain();
}

FComponentRegistry* getComponentRegistry()
{
    return FComponentRegistry::getInstance();
}

FComponentRegistry::FComponentRegistry()
    : components(new (std::nothrow) OwningList), viewComponents(new (std::nothrow) OwningList)
{
}

FComponentRegistry::~FComponentRegistry()
{
    if (components)
        components->removeReference();
    if (viewComponents)
        viewComponents->removeReference();
}

void FComponentRegistry::setModules(FComponentModules* folder)
{
    modules = folder;
}

int32_t FComponentRegistry::scanModules()
{
    return modules ? modules->load() : 0;
}

// ---- IComponentRegistry ----

tresult FComponentRegistry::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kFUnknownIID || iid == IComponentRegistry::kIID) {
        *object = static_cast<IComponentRegistry*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

int32_t FComponentRegistry::countComponents(const char* category)
{
    return countComponentsInCategory(category);
}

const char* FComponentRegistry::getComponentName(const char* category, int32_t index)
{
    return getNameInCategory(category, index);
}

FUnknown* FComponentRegistry::createPluginObjectByKeys(const char* category, const char* name)
{
    FComponentDescription* description = findByKeys(category, name);
    return description ? description->createPluginObject(false) : nullptr;
}

uint32_t FComponentRegistry::releaseObject(FUnknown* object)
{
    return object ? object->release() : 0;
}

tresult FComponentRegistry::registerFactoryClasses(IModuleFactory* factory, FUnknown* provider)
{
    return modules ? modules->registerFactoryClasses(factory, provider) : kInvalidArgument;
}

// ---- Registration ----

bool FComponentRegistry::registerComponent(const char* category, const char* name, int32_t cardinality,
                                           FComponentFactory factory, const FUID* classId)
{
    auto* description = new (std::nothrow) FComponentDescription(category, name, cardinality, factory, classId);
    return description && registerDescription(description);
}

bool FComponentRegistry::registerDescription(FComponentDescription* description)
{
    if (!description)
        return false;
    description->setAvailable(readAvailability(*description));
    if (components && components->addSorted(description))
        return true;
    description->removeReference();
    return false;
}

// ---- Lookups ----

int32_t FComponentRegistry::countComponentsInCategory(const char* category)
{
    scanModules();
    int32_t count = 0;
    if (components)
        forEachInCategory(*components, category, [&](FComponentDescription*) {
            ++count;
            return false;
        });
    return count;
}

FComponentDescription* FComponentRegistry::findComponentInCategory(const char* category, int32_t index) const
{
    FComponentDescription* found = nullptr;
    if (components && index >= 0) {
        int32_t position = 0;
        forEachInCategory(*components, category, [&](FComponentDescription* description) {
            if (position++ == index)
                found = description;
            return found != nullptr;
        });
    }
    return found;
}

FComponentDescription* FComponentRegistry::findByKeys(const char* category, const char* name) const
{
    FComponentDescription* found = nullptr;
    if (components)
        forEachInCategory(*components, category, [&](FComponentDescription* description) {
            if (FString(description->getName()).compare(textOf(name), kCompareNoCase) == 0)
                found = description;
            return found != nullptr;
        });
    return found;
}

FComponentDescription* FComponentRegistry::findById(const FUID& classId) const
{
    FComponentDescription* found = nullptr;
    if (components)
        forEachElement(*components, [&](CmObject* element) {
            auto* description = static_cast<FComponentDescription*>(element);
            if (description->getClassId() == classId)
                found = description;
            return found != nullptr;
        });
    return found;
}

FComponentDescription* FComponentRegistry::findInCategoryBySerial(const char* category, int32_t serialNumber) const
{
    FComponentDescription* found = nullptr;
    if (components)
        forEachInCategory(*components, category, [&](FComponentDescription* description) {
            if (description->peekSerialNumber() == serialNumber)
                found = description;
            return found != nullptr;
        });
    return found;
}

bool FComponentRegistry::isAvailableById(const FUID& classId) const
{
    const FComponentDescription* description = findById(classId);
    return description && description->isAvailable();
}

const char* FComponentRegistry::getNameInCategory(const char* category, int32_t index) const
{
    const FComponentDescription* description = findComponentInCategory(category, index);
    return description ? description->getName() : nullptr;
}

const char* FComponentRegistry::getNameById(const FUID& classId) const
{
    const FComponentDescription* description = findById(classId);
    return description ? description->getName() : nullptr;
}

int32_t FComponentRegistry::getCardinalityInCategory(const char* category, int32_t index) const
{
    const FComponentDescription* description = findComponentInCategory(category, index);
    return description ? description->getCardinality() : 1;
}

// ---- Creation ----

namespace {

CmObject* instanceOf(FComponentDescription* description, CmObject* outer)
{
    return description ? description->createInstance(outer) : nullptr;
}

CmObject* keepIfTypeOf(CmObject* instance, const char* className)
{
    if (instance && !instance->isTypeOf(className)) {
        instance->removeReference();
        return nullptr;
    }
    return instance;
}

} // namespace

CmObject* FComponentRegistry::createComponentInCategory(CmObject* outer, const char* category, int32_t index)
{
    return instanceOf(findComponentInCategory(category, index), outer);
}

CmObject* FComponentRegistry::createComponentByKeys(CmObject* outer, const char* category, const char* name)
{
    return instanceOf(findByKeys(category, name), outer);
}

CmObject* FComponentRegistry::createComponentById(CmObject* outer, const FUID& classId)
{
    return instanceOf(findById(classId), outer);
}

CmObject* FComponentRegistry::createComponentByName(CmObject* outer, const char* name, int32_t index)
{
    FComponentDescription* found = nullptr;
    if (components && name && index >= 0)
        forEachElement(*components, [&](CmObject* element) {
            auto* description = static_cast<FComponentDescription*>(element);
            if (FString(description->getName()).equals(name) && index-- == 0)
                found = description;
            return found != nullptr;
        });
    return instanceOf(found, outer);
}

FUnknown* FComponentRegistry::createPluginObjectById(const FUID& classId, bool wrap)
{
    FComponentDescription* description = findById(classId);
    return description ? description->createPluginObject(wrap) : nullptr;
}

CmObject* FComponentRegistry::createComponentInCategoryOfType(const char* className, CmObject* outer,
                                                              const char* category, int32_t index)
{
    return keepIfTypeOf(createComponentInCategory(outer, category, index), className);
}

CmObject* FComponentRegistry::createComponentByKeysOfType(const char* className, CmObject* outer,
                                                          const char* category, const char* name)
{
    return keepIfTypeOf(createComponentByKeys(outer, category, name), className);
}

CmObject* FComponentRegistry::createComponentByIdOfType(const char* className, CmObject* outer,
                                                        const FUID& classId)
{
    return keepIfTypeOf(createComponentById(outer, classId), className);
}

FComponentDescription* FComponentRegistry::findForObject(CmObject* object, const char* category) const
{
    if (!object || !components)
        return nullptr;
    FComponentDescription* own = nullptr;
    FComponentDescription* base = nullptr;
    forEachInCategory(*components, category, [&](FComponentDescription* description) {
        if (object->isA(description->getName()))
            own = description;
        else if (!base && object->isTypeOf(description->getName()))
            base = description;
        return own != nullptr;
    });
    return own ? own : base;
}

CmObject* FComponentRegistry::createForObject(CmObject* object, const char* category)
{
    return instanceOf(findForObject(object, category), object);
}

void FComponentRegistry::saveAvailability(const char* category)
{
    scanModules();
    if (!components)
        return;
    const FString groupName = availabilityGroupName(category);
    FDefaults* group = nullptr;
    forEachInCategory(*components, category, [&](FComponentDescription* description) {
        if (!group)
            group = getDefaults(groupName.text(), 0, true);
        if (!group)
            return true;
        group->setInt(description->getName(), description->isAvailable() ? 1 : 0);
        return false;
    });
}

// ---- View components ----

bool FComponentRegistry::registerViewComponent(const char* className, const char* viewKind, const char* title,
                                               FViewFunction function)
{
    auto* view = new (std::nothrow) FViewComponent(className, viewKind, title, function);
    if (!view)
        return false;
    if (viewComponents && viewComponents->add(view))
        return true;
    view->removeReference();
    return false;
}

CmObject* FComponentRegistry::callClassHandler(CmObject* object, void* argument, const char* viewKind,
                                               int32_t index) const
{
    if (!object || !viewComponents)
        return nullptr;
    // Handlers registered for the object's own class come first; the count
    // then goes on over every handler of a class the object derives from.
    int32_t count = 0;
    CmObject* result = nullptr;
    auto pass = [&](bool ownClassOnly) {
        forEachElement(*viewComponents, [&](CmObject* element) {
            auto* view = static_cast<FViewComponent*>(element);
            const char* className = view->getViewClassName().text();
            if (!sameKind(view, viewKind) || !(ownClassOnly ? object->isA(className) : object->isTypeOf(className)))
                return false;
            if (count == index) {
                if (FViewFunction function = view->getViewFunction())
                    result = function(object, argument);
                return true;
            }
            ++count;
            return false;
        });
    };
    pass(true);
    if (!result)
        pass(false);
    return result;
}

int32_t FComponentRegistry::countClassHandlers(CmObject* object, const char* viewKind) const
{
    int32_t count = 0;
    if (object && viewComponents)
        forEachElement(*viewComponents, [&](CmObject* element) {
            auto* view = static_cast<FViewComponent*>(element);
            if (sameKind(view, viewKind) && object->isTypeOf(view->getViewClassName().text()))
                ++count;
            return false;
        });
    return count;
}

const char* FComponentRegistry::getClassHandlerTitle(CmObject* object, const char* viewKind, int32_t index) const
{
    const char* title = nullptr;
    int32_t count = 0;
    if (object && viewComponents && index >= 0)
        forEachElement(*viewComponents, [&](CmObject* element) {
            auto* view = static_cast<FViewComponent*>(element);
            if (!sameKind(view, viewKind) || !object->isTypeOf(view->getViewClassName().text()))
                return false;
            if (count++ == index)
                title = view->getTitle().text();
            return title != nullptr;
        });
    return title;
}

// ---------------------------------------------------------------------------
// Plug-in wrappers

bool registerPluginWrapper(const char* name, FPluginWrapFunction wrap)
{
    return appendWrapper(new (std::nothrow) FPluginWrapper(name, FUID(), wrap));
}

bool registerPluginWrapperById(const FUID& interfaceId, FPluginWrapFunction wrap)
{
    return appendWrapper(new (std::nothrow) FPluginWrapper(nullptr, interfaceId, wrap));
}

const CmLinkedList& getPluginWrappers()
{
    return pluginWrappers();
}

CmObject* wrapForeignObject(FUnknown* object)
{
    if (!object)
        return nullptr;
    FPluginWrapper* match = nullptr;
    forEachElement(pluginWrappers(), [&](CmObject* element) {
        auto* wrapper = static_cast<FPluginWrapper*>(element);
        if (!wrapper->getInterfaceId().isValid())
            return false;
        void* answer = nullptr;
        if (object->queryInterface(wrapper->getInterfaceId(), &answer) == kResultOk && answer) {
            static_cast<FUnknown*>(answer)->release();
            match = wrapper;
        }
        return match != nullptr;
    });
    if (!match || !match->getWrapFunction())
        return nullptr;
    // The temporary wrapper holds a reference of its own for the call.
    object->addRef();
    auto* delegating = new (std::nothrow) CmDelegatingUnknown(object, nullptr);
    if (!delegating) {
        object->release();
        return nullptr;
    }
    CmObject* result = match->getWrapFunction()(delegating, nullptr);
    delegating->removeReference();
    return result;
}

namespace {

std::atomic<const FComponentRegistry::MenuHook*> componentMenuHook{nullptr};

} // namespace

void FComponentRegistry::setMenuHook(const MenuHook* hook)
{
    componentMenuHook.store(hook);
}

CmObject* FComponentRegistry::buildCategoryMenu(const char* category, CmObject* target)
{
    const MenuHook* hook = componentMenuHook.load();
    return hook && hook->buildMenu ? hook->buildMenu(*this, category, target) : nullptr;
}

CmObject* FComponentRegistry::buildCategoryNameList(const char* category)
{
    const MenuHook* hook = componentMenuHook.load();
    return hook && hook->buildNameList ? hook->buildNameList(*this, category) : nullptr;
}
