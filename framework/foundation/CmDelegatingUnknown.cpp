/*
 * Wraps a foreign interface so that it can stand in as a framework object, and stores and
 * recreates the component behind it. Interface requests go straight to the inner interface.
 * Storing asks the inner for IAttributePersistence, takes its class id and lets it fill an
 * attribute set. Restoring runs the other way: it reads the id, replaces the inner with a new
 * component from the registry, then hands that component the state. A static object installs two
 * hooks through which the attribute layer makes and opens wrappers.
 */
#include "framework/foundation/CmDelegatingUnknown.h"

#include <new>
#include <utility>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmUID.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FString.h"
#include "framework/foundation/FComponentRegistry.h"

CM_REGISTER_CLASS(CmDelegatingUnknown);

namespace {

constexpr const char* kClassIdKey = "GUID";
constexpr const char* kStateKey = "ObjData";

// The attribute layer keeps foreign interfaces in delegating wrappers; it
// lies below this one and reaches the wrapper through these.
CmObject* wrapInterface(FUnknown* inner)
{
    return new (std::nothrow) CmDelegatingUnknown(inner, nullptr);
}

FUnknown* innerOf(CmObject* object)
{
    auto* wrapper = cmCast<CmDelegatingUnknown>(object);
    return wrapper ? wrapper->getInner() : nullptr;
}

struct InstallInterfaceWrapperHooks
{
    InstallInterfaceWrapperHooks() { setInterfaceWrapperHooks(&wrapInterface, &innerOf); }
};
InstallInterfaceWrapperHooks installInterfaceWrapperHooks;

// A new empty attribute set held for a scope.
FAttributes* newAttributes(releaseObjectPointer& holder)
{
    auto* attributes = new (std::nothrow) FAttributes;
    holder.reset(attributes);
    return attributes;
}

} // namespace

// The reference that a successful queryInterface adds is kept here and given back by the
// destructor, so callers may return early at any point.
queryPersistence::queryPersistence(FUnknown* unknown)
{
    void* answer = nullptr;
    if (unknown && unknown->queryInterface(IAttributePersistence::kIID, &answer) == kResultOk)
        persistence = static_cast<IAttributePersistence*>(answer);
}

queryPersistence::~queryPersistence()
{
    if (persistence)
        persistence->release();
}

CmDelegatingUnknown::CmDelegatingUnknown(FUnknown* inner, CmDelegateOwner* owner) : inner(inner), owner(owner)
{
    if (owner)
        owner->attach(this);
}

// The owner keeps its null default, so a copy is neither attached nor, later, detached.
CmDelegatingUnknown::CmDelegatingUnknown(const CmDelegatingUnknown& other) : CmObject(other), inner(other.inner)
{
    if (inner)
        inner->addRef();
}

CmDelegatingUnknown::~CmDelegatingUnknown()
{
    // The member is cleared before the release, so code run by the release finds no dangling
    // inner.
    if (FUnknown* held = std::exchange(inner, nullptr))
        held->release();
    // Told last, because an owner that unlocks a module here must not do so while the inner's
    // release is still running in it.
    if (owner)
        owner->detach(this);
}

tresult CmDelegatingUnknown::queryInterface(const FUID& iid, void** object)
{
    // A pointer obtained here counts references on the inner, so holding it does not keep the
    // wrapper alive.
    if (inner)
        return inner->queryInterface(iid, object);
    if (object)
        *object = nullptr;
    return kNoInterface;
}

bool CmDelegatingUnknown::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    const auto* wrapper = cmCast<CmDelegatingUnknown>(other);
    return wrapper && inner && wrapper->inner == inner;
}

void CmDelegatingUnknown::recreateInner(const FUID& classId)
{
    if (FUnknown* held = std::exchange(inner, nullptr))
        held->release();
    FComponentRegistry* registry = FComponentRegistry::getInstance();
    if (CmObject* component = registry ? registry->createComponentById(nullptr, classId) : nullptr)
        inner = component;
}

bool CmDelegatingUnknown::save(FArchive& archive)
{
    queryPersistence persistence(inner);
    if (!persistence)
        return false;
    releaseObjectPointer holder;
    FAttributes* state = newAttributes(holder);
    if (!state || persistence->saveState(state->getIAttributes()) != kResultOk)
        return false;
    // Both the state and the id are obtained before the first write, so a component that refuses
    // either leaves the archive untouched.
    CmUID classId;
    if (persistence->getClassId(&classId.getUID()) != kResultOk)
        return false;
    if (!classId.save(archive))
        return false;
    return state->save(archive);
}

bool CmDelegatingUnknown::load(FArchive& archive)
{
    // An id that cannot be read names no component: nothing is made from a
    // damaged archive.
    FString text;
    if (!text.readFromArchive(archive))
        return false;
    CmUID classId;
    classId.fromByteString(text.text());
    recreateInner(classId.getUID());
    // The state is read whatever became of the component, so that the
    // archive stays in step for what follows it.
    releaseObjectPointer holder;
    FAttributes* state = newAttributes(holder);
    if (!state || !state->load(archive))
        return false;
    queryPersistence persistence(inner);
    if (!persistence)
        return false;
    return persistence->loadState(state->getIAttributes()) == kResultOk;
}

bool CmDelegatingUnknown::storeAttributes(FAttributes& attributes)
{
    queryPersistence persistence(inner);
    if (!persistence)
        return false;
    FUID classId;
    if (persistence->getClassId(&classId) != kResultOk)
        return false;
    // An id is four 32-bit words, 16 bytes, hence 32 hexadecimal digits and a terminator.
    char plain[33];
    classId.toString(plain);
    attributes.setString(kClassIdKey, plain, true);

    // No scope holder here, since the set is handed on to the attributes below; a failed saveState
    // must therefore drop it by hand.
    auto* state = new (std::nothrow) FAttributes;
    if (!state)
        return false;
    if (persistence->saveState(state->getIAttributes()) != kResultOk) {
        state->removeReference();
        return false;
    }
    return attributes.putObject(kStateKey, state, true);
}

bool CmDelegatingUnknown::restoreAttributes(FAttributes& attributes)
{
    FUID classId;
    // Checked before recreateInner, so an unreadable id leaves the present inner in place; after
    // that call the old inner is gone even if restoring fails.
    if (!classId.fromString(attributes.getCString(kClassIdKey)))
        return false;
    recreateInner(classId);
    queryPersistence persistence(inner);
    if (!persistence)
        return false;
    FAttributes* state = attributes.getAttributes(kStateKey);
    if (!state)
        return false;
    return persistence->loadState(state->getIAttributes()) == kResultOk;
}
