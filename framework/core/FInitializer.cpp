#include "framework/core/FInitializer.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"

#include <utility>

CM_REGISTER_CLASS(FInitializer);
CM_REGISTER_CLASS(FTerminator);

namespace {

// The lists are made by their first hook; static initialisers of any source
// file may register, so the pointers are constant-initialised.
CmLinkedList* preInitializers = nullptr;
CmLinkedList* initializers = nullptr;
CmLinkedList* postInitializers = nullptr;
CmLinkedList* terminators = nullptr;
bool initializersRan = false;

CmLinkedList* obtain(CmLinkedList*& list)
{
    if (!list)
        list = new (std::nothrow) CmLinkedList; // mode 0: the hooks are static
    return list;
}

void destroy(CmLinkedList*& list)
{
    delete std::exchange(list, nullptr);
}

// A hook that goes away before its list ran must not be left behind in it.
void leave(CmLinkedList* list, CmObject* hook)
{
    if (list)
        list->remove(hook);
}

// Frees whatever lists remain when the module is unloaded.
struct HookListsTeardown
{
    constexpr HookListsTeardown() = default;
    ~HookListsTeardown()
    {
        FPreInitializer::deleteList();
        FInitializer::deleteList();
        FPostInitializer::deleteList();
        FTerminator::deleteList();
    }
};
HookListsTeardown hookListsTeardown;

int32_t compareBytes(const char* a, const char* b)
{
    auto x = reinterpret_cast<const unsigned char*>(a ? a : "");
    auto y = reinterpret_cast<const unsigned char*>(b ? b : "");
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

bool sameName(const char* a, const char* b)
{
    return a && b && compareBytes(a, b) == 0;
}

// Pre- and post-initializers: in order, until one answers false.
template <class Hook>
bool runUntilFalse(CmLinkedList*& global)
{
    // Taken out first, so a hook that registers or deletes lists cannot pull
    // the list away under the walk.
    CmLinkedList* list = std::exchange(global, nullptr);
    if (!list)
        return true;
    bool result = true;
    CmIterator* it = list->newIterator();
    while (it && !it->done()) {
        auto* hook = static_cast<Hook*>(it->next());
        if (hook->getFunction() && !(result = hook->getFunction()()))
            break;
    }
    delete it;
    delete list;
    return result;
}

bool doneHas(CmLinkedList& done, const char* name)
{
    CmIterator* it = done.newIterator();
    bool found = false;
    while (it && !it->done() && !found)
        found = sameName(static_cast<FInitializer*>(it->next())->getName(), name);
    delete it;
    return found;
}

} // namespace

// --- FPreInitializer --------------------------------------------------------

FPreInitializer::FPreInitializer(FHookFunction function, const char* name, int32_t order)
    : function(function), name(name), order(order)
{
    if (function)
        if (CmLinkedList* list = obtain(preInitializers))
            list->addSorted(this);
}

FPreInitializer::~FPreInitializer()
{
    leave(preInitializers, this);
}

int32_t FPreInitializer::compare(const CmObject* other) const
{
    if (other && other->isTypeOf("FPreInitializer")) {
        int32_t otherOrder = static_cast<const FPreInitializer*>(other)->order;
        return order == otherOrder ? 0 : (order > otherOrder ? 1 : -1);
    }
    return CmObject::compare(other);
}

bool FPreInitializer::runAll()
{
    return runUntilFalse<FPreInitializer>(preInitializers);
}

void FPreInitializer::deleteList()
{
    destroy(preInitializers);
}

// --- FInitializer -----------------------------------------------------------

FInitializer::FInitializer(FHookFunction function, const char* name, const char* requiredName)
    : name(name), requiredName(requiredName), function(function)
{
    if (function)
        if (CmLinkedList* list = obtain(initializers))
            list->add(this);
}

FInitializer::~FInitializer()
{
    leave(initializers, this);
}

int32_t FInitializer::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FInitializer"))
        return CmObject::compare(other);
    auto* that = static_cast<const FInitializer*>(other);
    if (that->requiredName)
        return compareBytes(that->requiredName, name);
    if (requiredName)
        return compareBytes(requiredName, that->name);
    return compareBytes(that->name, name);
}

bool FInitializer::isListed(const char* name)
{
    return initializers && doneHas(*initializers, name);
}

bool FInitializer::runAll()
{
    initializersRan = true;
    CmLinkedList* list = std::exchange(initializers, nullptr);
    if (!list)
        return true;

    CmLinkedList done;
    CmLinkedList deferred;
    bool ignoreRequirements = false;
    bool result = true;
    for (;;) {
        CmIterator* it = list->newIterator();
        while (it && !it->done()) {
            auto* hook = static_cast<FInitializer*>(it->next());
            if (hook->requiredName && !ignoreRequirements && !doneHas(done, hook->requiredName)) {
                deferred.append(hook);
                continue;
            }
            if (hook->function && !(result = hook->function()))
                break;
            done.append(hook);
        }
        delete it;
        if (!result || deferred.isEmpty())
            break;
        if (deferred.count() == list->count()) {
            // The pass ran nothing: a required hook is missing or the
            // requirements form a cycle. Run the rest in list order.
            ignoreRequirements = true;
        } else {
            list->removeAll();
            list->addAll(deferred);
        }
        deferred.removeAll();
    }
    delete list;
    return result;
}

void FInitializer::deleteList()
{
    destroy(initializers);
}

// --- FPostInitializer -------------------------------------------------------

FPostInitializer::FPostInitializer(FHookFunction function, const char* name) : function(function), name(name)
{
    if (function)
        if (CmLinkedList* list = obtain(postInitializers))
            list->add(this);
}

FPostInitializer::~FPostInitializer()
{
    leave(postInitializers, this);
}

bool FPostInitializer::runAll()
{
    return runUntilFalse<FPostInitializer>(postInitializers);
}

void FPostInitializer::deleteList()
{
    destroy(postInitializers);
}

// --- FTerminator ------------------------------------------------------------

FTerminator::FTerminator(FHookFunction function, const char* name) : name(name), function(function)
{
    if (function)
        if (CmLinkedList* list = obtain(terminators))
            list->add(this);
}

FTerminator::~FTerminator()
{
    leave(terminators, this);
}

bool FTerminator::runAll()
{
    CmLinkedList* list = std::exchange(terminators, nullptr);
    if (!list)
        return true;
    bool result = true;
    if (!initializersRan) {
        result = false;
    } else {
        CmIterator* it = list->newIterator();
        while (it && !it->done()) {
            auto* hook = static_cast<FTerminator*>(it->next());
            if (hook->function)
                result = hook->function();
        }
        delete it;
    }
    delete list;
    return result;
}

void FTerminator::deleteList()
{
    destroy(terminators);
}
