#include "framework/core/FXmlInstance.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"

#include <gtest/gtest.h>

namespace {

// Restores itself by asking the stored wrapper named "self" for its object,
// as a node asks for its parent.
class SelfReferring : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(SelfReferring, CmObject)

public:
    bool restoreAttributes(FAttributes& attributes) override
    {
        // The set resolves stored wrappers to their objects.
        inner = attributes.getObject("self");
        restored = true;
        return true;
    }

    CmObject* inner = reinterpret_cast<CmObject*>(1);
    bool restored = false;
};

CM_REGISTER_CLASS(SelfReferring);

} // namespace

TEST(FXmlInstance, StoredSetLeadingBackToItselfGivesNullInsideTheRestore)
{
    auto* attributes = new FAttributes; // the instance takes this reference
    auto* instance = new FXmlInstance(1, "SelfReferring", attributes);
    attributes->setObject("self", instance, false);

    auto* made = cmCast<SelfReferring>(instance->getObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->restored);
    EXPECT_EQ(made->inner, nullptr);
    EXPECT_EQ(instance->getObject(), made); // made once
    EXPECT_EQ(instance->getAttributes(), nullptr);

    instance->removeReference();
}
