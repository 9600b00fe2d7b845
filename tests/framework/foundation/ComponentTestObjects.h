#pragma once
// Components for the registry and delegating-wrapper tests: a framework
// component that gives and takes its state, and a foreign object (no
// framework object behind it) of the same class id.

#include <atomic>
#include <cstring>

#include "framework/core/AttributeVariant.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/CmDelegatingUnknown.h"
#include "framework/foundation/FComponentRegistry.h"

namespace componenttest {

inline constexpr FUID kPersistentClassId{0x5E1F0001, 0x11223344, 0x55667788, 0x99AABBCC};
inline constexpr const char* kPersistentCategory = "Test Persistent";

// State exchanged through IAttributes: "Number" (integer) and "Text".
struct State
{
    int64_t number = 0;
    char text[64] = {};

    tresult save(IAttributes* attributes) const
    {
        AttributeVariant number_ = AttributeVariant::fromInteger(number);
        AttributeVariant text_ = AttributeVariant::fromString(text);
        if (!attributes || attributes->set("Number", number_) != kResultOk)
            return kResultFalse;
        return attributes->set("Text", text_);
    }

    tresult load(IAttributes* attributes)
    {
        AttributeVariant value;
        if (!attributes || attributes->get("Number", value) != kResultOk || value.type != AttributeVariant::kInteger)
            return kResultFalse;
        number = value.intValue;
        if (attributes->get("Text", value) != kResultOk || value.type != AttributeVariant::kString)
            return kResultFalse;
        std::strncpy(text, value.string ? value.string : "", sizeof(text) - 1);
        return kResultOk;
    }
};

class PersistentComponent : public CmObject, public IAttributePersistence
{
    CM_DECLARE_CLASS(PersistentComponent, CmObject)

public:
    static inline std::atomic<int32_t> made{0};
    static inline std::atomic<int32_t> live{0};

    PersistentComponent()
    {
        ++made;
        ++live;
    }
    PersistentComponent(const PersistentComponent& other) : CmObject(other), IAttributePersistence(), state(other.state)
    {
        ++made;
        ++live;
    }
    ~PersistentComponent() override { --live; }

    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (object && iid == IAttributePersistence::kIID) {
            addReference();
            *object = static_cast<IAttributePersistence*>(this);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, object);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult getClassId(FUID* classId) override
    {
        *classId = kPersistentClassId;
        return kResultOk;
    }
    tresult saveState(IAttributes* attributes) override { return state.save(attributes); }
    tresult loadState(IAttributes* attributes) override { return state.load(attributes); }

    State state;
};

inline CmObject* makePersistent(CmObject*, FComponentDescription*)
{
    return new PersistentComponent;
}

// Registered once for the whole test program.
inline void registerPersistent()
{
    static const bool registered = FComponentRegistry::getInstance()->registerComponent(
        kPersistentCategory, "Persistent", kUnlimitedCardinality, &makePersistent, &kPersistentClassId);
    (void)registered;
}

// A foreign object: its own count, no answer to the null id.
class ForeignComponent final : public IAttributePersistence
{
public:
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (!object)
            return kInvalidArgument;
        if ((iid == kFUnknownIID || iid == IAttributePersistence::kIID) && !refusePersistence) {
            addRef();
            *object = static_cast<IAttributePersistence*>(this);
            return kResultOk;
        }
        if (iid == extraInterface && extraInterface.isValid()) {
            addRef();
            *object = static_cast<FUnknown*>(this);
            return kResultOk;
        }
        if (iid == kFUnknownIID) {
            addRef();
            *object = static_cast<FUnknown*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override { return uint32_t(--count); } // lives on the test's stack

    tresult getClassId(FUID* classId) override
    {
        *classId = classIdToGive;
        return kResultOk;
    }
    tresult saveState(IAttributes* attributes) override { return state.save(attributes); }
    tresult loadState(IAttributes* attributes) override { return state.load(attributes); }

    int32_t references() const { return count; }

    std::atomic<int32_t> count{1};
    FUID classIdToGive = kPersistentClassId;
    bool refusePersistence = false;
    FUID extraInterface; // answered besides the two above when set
    State state;
};

} // namespace componenttest
