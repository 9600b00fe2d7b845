/*
 * Turns a factory's class record into a component description and makes instances of that class
 * through the module's factory. The constructor copies the record and takes a reference on the
 * module, which the other methods then use for vendor texts, path and factory. createInstance and
 * createPluginObject both start from createRawObject and differ in what they put around the
 * result. A separate list of listeners is told of classes taken up; it has no lock of its own.
 */
#include "framework/foundation/FPluginComponent.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/CmDelegatingUnknown.h"
#include "framework/foundation/FModule.h"
#include "framework/foundation/FNPath.h"

namespace {

// A record text that may lack its terminator: at most `size` - 1 bytes.
FString boundedText(const char* field, size_t size)
{
    // One byte is held back for the terminator: a 32-byte field filled to the end yields 31
    // characters.
    return FString(field, int32_t(strnlen(field, size - 1)));
}

std::vector<IClassInfoListener*>& listeners()
{
    // Made on first use, so static constructors in other files can add listeners in whatever order
    // they run.
    static std::vector<IClassInfoListener*> list;
    return list;
}

} // namespace

void addClassInfoListener(IClassInfoListener* listener)
{
    if (listener)
        listeners().push_back(listener);
}

void removeClassInfoListener(IClassInfoListener* listener)
{
    auto& list = listeners();
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end())
        list.erase(it);
}

void notifyClassInfoListeners(bool restored, FModule* module, const ModuleClassInfoEx& info, int32_t index,
                              FDefaults* group)
{
    // A copy, so that a listener may remove itself.
    const std::vector<IClassInfoListener*> list = listeners();
    // Walks the copy: a listener added during the round first hears the next one, and one removed
    // by another listener is still called in this round.
    for (IClassInfoListener* listener : list) {
        if (restored)
            listener->classInfoRestored(module, info, index, group);
        else
            listener->classInfoRegistered(module, info, index, group);
    }
}

FPluginComponent::FPluginComponent(FModule* module, const ModuleClassInfoEx& info, const char* modulePath)
    : FComponentDescription(boundedText(info.category, sizeof info.category).text(),
                            boundedText(info.name, sizeof info.name).text(),
                            info.cardinality == 1 ? 1 : kUnlimitedCardinality, nullptr,
                            nullptr),
      module(module),
      classVendor(boundedText(info.vendor, sizeof info.vendor))
{
    if (module)
        module->addReference();
    setClassId(FUID::FUIDFromBytes(info.classId));
    setClassFlags(int32_t(info.classFlags));
    setSubCategories(boundedText(info.subCategories, sizeof info.subCategories).text());
    setVersion(boundedText(info.version, sizeof info.version).text());
    setSdkVersion(boundedText(info.sdkVersion, sizeof info.sdkVersion).text());
    if (modulePath && *modulePath)
        ownModulePath = new FNPath(modulePath, kPathFile);
}

FPluginComponent::FPluginComponent(const FPluginComponent& other)
    : FComponentDescription(other), module(other.module), ownModulePath(other.ownModulePath),
      classVendor(other.classVendor)
{
    // The member initialisers copied bare pointers; the references taken here are the ones the
    // destructor gives back.
    if (module)
        module->addReference();
    if (ownModulePath)
        ownModulePath->addReference();
}

FPluginComponent::~FPluginComponent()
{
    if (ownModulePath)
        ownModulePath->removeReference();
    if (module)
        module->removeReference();
}

const char* FPluginComponent::getVendor() const
{
    if (!classVendor.isEmpty())
        return classVendor.text();
    return module ? module->getFactoryInfo().vendor : "";
}

const char* FPluginComponent::getUrl() const
{
    // The module's text belongs to the module's vendor, so it is withheld when the class names its
    // own.
    if (!classVendor.isEmpty() || !module)
        return "";
    return module->getFactoryInfo().url;
}

const char* FPluginComponent::getEmail() const
{
    if (!classVendor.isEmpty() || !module)
        return "";
    return module->getFactoryInfo().email;
}

FString FPluginComponent::getModuleName() const
{
    const FNPath* path = getModulePath();
    return path ? FString(path->getName()) : FString();
}

const FNPath* FPluginComponent::getModulePath() const
{
    if (ownModulePath)
        return ownModulePath;
    return module ? cmCast<FNPath>(static_cast<const CmObject*>(module->getPath())) : nullptr;
}

FUnknown* FPluginComponent::createRawObject()
{
    IModuleFactory* factory = module ? module->getFactory(true) : nullptr;
    if (!factory)
        return nullptr;
    void* object = nullptr;
    if (factory->createInstance(getClassId(), kFUnknownIID, &object) != kResultOk)
        return nullptr;
    return static_cast<FUnknown*>(object);
}

// Offers the object to the plug-in wrappers that apply until one returns a result. There are three
// endings after a successful creation: that result, null if wrappers applied but none produced
// anything, or the plain delegating object if none applied.
CmObject* FPluginComponent::createInstance(CmObject*)
{
    FUnknown* raw = createRawObject();
    if (!raw)
        return nullptr;
    // Takes over the raw object's reference and keeps the module in use.
    auto* delegating = new CmDelegatingUnknown(raw, module);

    bool applied = false;
    CmIterator* it = getPluginWrappers().newIterator();
    for (CmObject* element = it ? it->next() : nullptr; element; element = it->next()) {
        auto* wrapper = cmCast<FPluginWrapper>(element);
        if (!wrapper || !wrapper->getWrapFunction())
            continue;
        bool applies = !wrapper->getName().isEmpty() && wrapper->getName().compare(getCategory()) == 0;
        if (!applies && wrapper->getInterfaceId().isValid()) {
            void* answer = nullptr;
            // Only a probe for the interface: the answer is released at once, and raw stays alive
            // through the reference that delegating took over.
            if (raw->queryInterface(wrapper->getInterfaceId(), &answer) == kResultOk && answer) {
                static_cast<FUnknown*>(answer)->release();
                applies = true;
            }
        }
        if (!applies)
            continue;
        // Set before the call, so a wrap function that returns null still counts and the unwrapped
        // object is not handed out.
        applied = true;
        if (CmObject* result = wrapper->getWrapFunction()(delegating, this)) {
            delete it;
            setAvailable(true);
            // The wrap function borrowed the wrapper and kept what it needs.
            delegating->removeReference();
            return result;
        }
    }
    delete it;
    if (applied) {
        delegating->removeReference();
        return nullptr;
    }
    setAvailable(true);
    return delegating;
}

FUnknown* FPluginComponent::createPluginObject(bool wrap)
{
    // A raw object implies a module, as createRawObject answers null without one, so module needs
    // no check of its own below.
    FUnknown* raw = createRawObject();
    if (!raw)
        return nullptr;
    if (wrap)
        return new CmDelegatingUnknown(raw, module);
    // Nothing tells us when the caller lets go of a raw object, so its code
    // must stay loaded.
    module->setKeepLoaded(true);
    return raw;
}
