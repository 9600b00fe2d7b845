// A component module for the module tests. It links nothing of the framework:
// only the interface declarations are shared, as with any foreign module.

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/IModuleFactory.h"
#include "framework/foundation/FServiceManager.h"
#include "tests/modules/TestComponents.h"

using namespace testcomponents;

namespace {

// Counts TestObject instances only: the constructor raises it and the destructor lowers it. The
// factory is not counted, so a test can see zero while it still holds the factory.
std::atomic<int32_t> liveCount{0};

// The initial values equal what readBehaviour derives from an empty stem: no word is found, so
// every switch stays off except extended.
struct Behaviour
{
    std::string stem;
    bool noCache = false;
    bool keepLoaded = false;
    bool extended = true;
    bool empty = false;
    bool nullFactory = false;
    bool service = false;
    bool failInit = false;
    bool failTerm = false;
    bool wrapped = false;
};

// The module's own file name decides what it plays.
Behaviour readBehaviour()
{
    Behaviour behaviour;
    Dl_info info{};
    // dladdr looks up the file that contains this function's own address, which is the copy of the
    // module that was loaded and not the program that loaded it. If it fails, the stem stays empty
    // and the defaults hold.
    if (dladdr(reinterpret_cast<void*>(&readBehaviour), &info) && info.dli_fname) {
        std::string name = info.dli_fname;
        size_t slash = name.find_last_of('/');
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
        // The stem ends at the first dot, so "/tmp/dup_a.so" gives "dup_a". Without a dot, find
        // returns npos and substr keeps the whole name.
        size_t dot = name.find('.');
        behaviour.stem = name.substr(0, dot);
    }
    // A word counts wherever it stands in the stem, so words combine: "service_failinit" sets both
    // service and failInit, while its class ids are hashed from "service" alone.
    auto has = [&](const char* word) { return behaviour.stem.find(word) != std::string::npos; };
    behaviour.noCache = has("nocache");
    behaviour.keepLoaded = has("keep");
    behaviour.extended = !has("plain");
    behaviour.empty = has("empty");
    behaviour.nullFactory = has("null");
    behaviour.service = has("service");
    behaviour.failInit = has("failinit");
    behaviour.failTerm = has("failterm");
    behaviour.wrapped = has("wrapped");
    return behaviour;
}

const Behaviour& behaviour()
{
    // Initialised once, on the first call, so every later answer agrees with the first even if the
    // file is renamed or removed while loaded.
    static const Behaviour instance = readBehaviour();
    return instance;
}

void copyText(char* field, size_t size, const std::string& text)
{
    // snprintf cuts text that is too long to size - 1 characters and always ends it with a zero.
    std::snprintf(field, size, "%s", text.c_str());
}

// Lives on the heap and is freed by its own release. The two interface bases sit at different
// addresses within the object, so queryInterface has to cast to the one asked for.
class TestObject final : public ITestObject, public IServiceComponent
{
public:
    explicit TestObject(int32_t index) : index(index) { ++liveCount; }

    tresult queryInterface(const FUID& iid, void** object) override
    {
        // FUnknown is answered through the ITestObject base each time, so asking twice gives the
        // same pointer. IServiceComponent is refused unless the module plays a service.
        if (iid == kFUnknownIID || iid == ITestObject::kIID)
            *object = static_cast<ITestObject*>(this);
        else if (iid == IServiceComponent::kIID && behaviour().service)
            *object = static_cast<IServiceComponent*>(this);
        else {
            *object = nullptr;
            return kNoInterface;
        }
        // The pointer handed out carries a reference of its own, which the caller releases.
        addRef();
        return kResultOk;
    }
    uint32_t addRef() override { return uint32_t(++references); }
    uint32_t release() override
    {
        // The new count is kept in a local because the members are gone once the object has
        // deleted itself.
        int32_t left = --references;
        if (left == 0)
            delete this;
        return uint32_t(left);
    }

    int32_t getClassIndex() override { return index; }
    int32_t liveObjects() override { return liveCount; }
    int32_t initializeCalls() override { return initializes; }
    int32_t terminateCalls() override { return terminates; }
    FUnknown* getContext() override { return context; }

    tresult initialize(FUnknown* value) override
    {
        // The call is counted and the context stored before the result is chosen, so a test can
        // check both even when initialize is made to fail.
        ++initializes;
        // Stored without addRef: the object does not keep the context alive, and terminate does
        // not clear the pointer.
        context = value;
        return behaviour().failInit ? kResultFalse : kResultOk;
    }
    tresult terminate() override
    {
        ++terminates;
        return behaviour().failTerm ? kResultFalse : kResultOk;
    }

private:
    // Private, so code outside the class can neither delete an object nor put one on the stack;
    // release is the way out.
    ~TestObject() { --liveCount; }

    // Starts at 1, the reference of whoever constructs the object; createInstance gives it back.
    std::atomic<int32_t> references{1};
    int32_t index;
    int32_t initializes = 0;
    int32_t terminates = 0;
    FUnknown* context = nullptr;
};

class Factory final : public IModuleFactoryEx
{
public:
    tresult queryInterface(const FUID& iid, void** object) override
    {
        // A "plain" module refuses the extended interface here, though the object behind the
        // pointer is the same class.
        if (iid == kFUnknownIID || (iid == IModuleFactoryEx::kIID && behaviour().extended)) {
            *object = static_cast<IModuleFactoryEx*>(this);
            addRef();
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++references); }
    // Only counts and never deletes, because the factory is a static object in GetPluginFactory.
    uint32_t release() override { return uint32_t(--references); }

    tresult getFactoryInfo(ModuleFactoryInfo* info) override
    {
        copyText(info->vendor, sizeof info->vendor, kVendor);
        copyText(info->url, sizeof info->url, kUrl);
        copyText(info->email, sizeof info->email, kEmail);
        info->flags = (behaviour().noCache ? kModuleFlagNoCache : 0) |
                      (behaviour().keepLoaded ? kModuleFlagKeepLoaded : 0);
        return kResultOk;
    }
    // Zero for an "empty" module, which also makes getClassInfo refuse every index and
    // createInstance find no class.
    int32_t countClasses() override { return behaviour().empty ? 0 : kClassCount; }

    tresult getClassInfo(int32_t index, ModuleClassInfo* info) override
    {
        if (index < 0 || index >= countClasses())
            return kInvalidArgument;
        // createInstance computes ids with the same call, so an id listed here is one it can
        // create.
        FUID id = classIdFor(behaviour().stem.c_str(), index);
        std::memcpy(info->classId, id.data(), 16);
        info->cardinality = index == 0 ? 1 : 5;
        // The service category wins when the name holds both "service" and "wrapped".
        const char* category = behaviour().service   ? kServiceCategory
                               : behaviour().wrapped ? kWrappedCategory
                                                     : kComponentCategory;
        copyText(info->category, sizeof info->category, category);
        copyText(info->name, sizeof info->name, behaviour().stem + (index == 0 ? " One" : " Two"));
        return kResultOk;
    }

    tresult createInstance(const FUID& classId, const FUID& interfaceId, void** object) override
    {
        *object = nullptr;
        for (int32_t index = 0; index < countClasses(); ++index) {
            if (classIdFor(behaviour().stem.c_str(), index) == classId) {
                // The new object starts with one reference and a successful queryInterface adds a
                // second. The release then leaves exactly the caller's one, or, if the interface
                // was refused, drops the count to 0 and frees the object while *object stays null.
                auto* created = new TestObject(index);
                tresult result = created->queryInterface(interfaceId, object);
                created->release();
                return result;
            }
        }
        return kInvalidArgument;
    }

    tresult getClassInfoEx(int32_t index, ModuleClassInfoEx* info) override
    {
        // The common fields are filled through the smaller struct, so ModuleClassInfoEx must begin
        // with the same layout as ModuleClassInfo.
        tresult result = getClassInfo(index, reinterpret_cast<ModuleClassInfo*>(info));
        if (result != kResultOk)
            return result;
        // Varies with the index, 0x10 for class 0 and 0x11 for class 1, as does the version below
        // ("1.0.0" and "1.0.1"), so a mix-up of classes shows.
        info->classFlags = uint32_t(0x10 + index);
        copyText(info->subCategories, sizeof info->subCategories, "Fx|Test");
        copyText(info->vendor, sizeof info->vendor, index == 1 ? kClassVendor : "");
        std::snprintf(info->version, sizeof info->version, "1.0.%d", int(index));
        copyText(info->sdkVersion, sizeof info->sdkVersion, "SDK 2");
        return kResultOk;
    }

private:
    std::atomic<int32_t> references{0};
};

} // namespace

#ifndef TEST_COMPONENTS_WITHOUT_FACTORY
// C linkage keeps the symbol name unmangled, so a loader can look it up by this exact string.
extern "C" __attribute__((visibility("default"))) IModuleFactory* GetPluginFactory()
{
    if (behaviour().nullFactory)
        return nullptr;
    static Factory factory;
    // Each call hands the caller one reference, which is why the factory's count starts at 0.
    factory.addRef();
    return &factory;
}
#else
// Something exported, so the file is a valid module without the factory entry.
extern "C" __attribute__((visibility("default"))) int testComponentsWithoutFactory()
{
    return 1;
}
#endif
