#include "framework/core/FHostClassEntry.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmTContainer.h"

#include <cstring>
#include <utility>

namespace {

// The tables own their entries.
struct OwnedList : CmLinkedList
{
    OwnedList() { setOwnership(CmContainer::kOwned); }
};

// Built on first use: static initialisers of any source file may register.
CmLinkedList& hostClasses()
{
    static OwnedList list;
    return list;
}

CmLinkedList& wrappers()
{
    static OwnedList list;
    return list;
}

using InitFunctions = CmTLinkedList<FInitFunction>;
InitFunctions* initFunctions = nullptr;

// Forgets functions that never ran when the module is unloaded.
struct InitFunctionsTeardown
{
    constexpr InitFunctionsTeardown() = default;
    ~InitFunctionsTeardown() { deleteInitFunctions(); }
};
InitFunctionsTeardown initFunctionsTeardown;

bool appendOwned(CmLinkedList& list, CmObject* entry)
{
    if (!entry)
        return false;
    if (list.add(entry))
        return true;
    entry->removeReference();
    return false;
}

} // namespace

bool FHostClassEntry::isEqual(const CmObject* other) const
{
    if (other && other->isTypeOf("FHostClassEntry"))
        return static_cast<const FHostClassEntry*>(other)->classId == classId;
    return CmObject::isEqual(other);
}

const char* registerInitFunction(const char* name, FInitFunction function)
{
    if (function) {
        if (!initFunctions)
            initFunctions = new (std::nothrow) InitFunctions;
        if (initFunctions)
            initFunctions->append(function);
    }
    return name;
}

void runInitFunctions()
{
    // Taking each function off the head before calling it lets a function
    // register another (it runs in this same walk) or end the walk by
    // deleting the list, without the walk losing its footing.
    while (initFunctions && !initFunctions->isEmpty()) {
        FInitFunction function = initFunctions->removeFirst();
        function();
    }
    deleteInitFunctions();
}

void deleteInitFunctions()
{
    delete std::exchange(initFunctions, nullptr);
}

bool registerHostClass(const FUID& classId, FHostCreateFunction create)
{
    if (!create)
        return false;
    return appendOwned(hostClasses(), new (std::nothrow) FHostClassEntry(classId, create));
}

FUnknown* createHostClassInstance(const FUID& classId)
{
    FHostCreateFunction create = nullptr;
    CmIterator* it = hostClasses().newIterator();
    while (it && !it->done() && !create) {
        auto* entry = static_cast<FHostClassEntry*>(it->next());
        if (entry->getClassId() == classId)
            create = entry->getCreateFunction();
    }
    delete it;
    return create ? create() : nullptr;
}

tresult createInstance(const FUID& classId, void** object)
{
    if (!object)
        return kResultFalse;
    FUnknown* made = createHostClassInstance(classId);
    *object = made;
    return made ? kResultOk : kResultFalse;
}

bool registerWrapper(const char* className, FWrapFunction wrap)
{
    if (!className || !wrap)
        return false;
    return appendOwned(wrappers(), new (std::nothrow) FWrapperEntry(className, wrap));
}

FUnknown* createWrapperForObject(CmObject* object)
{
    CmLinkedList& list = wrappers();
    if (!object || list.isEmpty())
        return nullptr;
    for (const CmClassRecord* record = object->getClassRecord(); record; record = record->base) {
        FWrapFunction wrap = nullptr;
        CmIterator* it = list.newIterator();
        while (it && !it->done() && !wrap) {
            auto* entry = static_cast<FWrapperEntry*>(it->next());
            if (record->hasName(entry->getName()))
                wrap = entry->getWrapFunction();
        }
        delete it;
        if (wrap)
            return wrap(object);
    }
    return nullptr;
}
