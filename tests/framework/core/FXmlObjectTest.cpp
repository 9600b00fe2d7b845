/*
 * Checks the two wrappers that stand for stored objects: an instance, which makes its object from
 * a class name and an attribute set on first request, and a reference, which passes questions on
 * to a target. The reference counts are checked along the way, because instances, copies and
 * references share what they hold.
 */
#include <gtest/gtest.h>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FXmlInstance.h"
#include "framework/core/FXmlObject.h"

namespace {

// Restores itself from "value"; refuses a set without it.
class XmlTestItem : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(XmlTestItem, CmObject)

public:
    // A set without "value" makes getInt64 return false, which becomes the refusal to restore.
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt64("value", value); }
    int64_t value = 0;
};

// Registration is what lets an instance find the class by the name in its string.
CM_REGISTER_CLASS(XmlTestItem);

// The caller gets the new set with its first reference; the tests hand that on to an instance.
FAttributes* setWithValue(int64_t value)
{
    auto* set = new FAttributes();
    set->setInt("value", value);
    return set;
}

TEST(FXmlObjectTest, IdsOrderByTheirLow32Bits)
{
    FXmlReference a(0x100000005LL);
    FXmlReference b(0x200000005LL);
    // Both ids have 5 in their low half, so they compare as 0 and yet are not equal.
    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_TRUE(a.isEqual(&a));
    FXmlReference small(3);
    FXmlReference large(8);
    // The result is the difference of the ids, 3 - 8, not just a sign.
    EXPECT_EQ(small.compare(&large), -5);
    EXPECT_EQ(large.compare(&small), 5);
    // 0x35 shifted right by 4 is 3, and 3 % 3 gives bucket 0.
    EXPECT_EQ(FXmlReference(0x35).hash(3), uint32_t((0x35 >> 4) % 3));
    // A negative id is shifted as an unsigned number, so zeros come in at the top and the
    // remainder can't be negative.
    EXPECT_EQ(FXmlReference(-1).hash(7), uint32_t((UINT64_MAX >> 4) % 7));
}

TEST(FXmlObjectTest, InstanceMakesItsObjectOnce)
{
    FXmlInstance instance(1, "XmlTestItem", setWithValue(42));
    EXPECT_NE(instance.getAttributes(), nullptr);
    CmObject* object = instance.getObject();
    auto* item = cmCast<XmlTestItem>(object);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->value, 42);
    // The set is given up once the object has been made.
    EXPECT_EQ(instance.getAttributes(), nullptr);
    EXPECT_EQ(instance.getObject(), object);
    EXPECT_EQ(object->getRefCount(), 1); // held by the instance only

    // A copy shares the object.
    FXmlInstance copy(instance);
    EXPECT_EQ(copy.getObject(), object);
    EXPECT_EQ(object->getRefCount(), 2);
}

TEST(FXmlObjectTest, InstanceThatCannotBeMadeStaysEmpty)
{
    struct Case
    {
        const char* className;
        FAttributes* attributes;
    };
    const Case cases[] = {
        {"NoSuchRegisteredClass", setWithValue(1)},
        {"XmlTestItem", new FAttributes()}, // restoring refuses
        {nullptr, setWithValue(1)},
    };
    for (const Case& c : cases) {
        FXmlInstance instance(7, c.className, c.attributes);
        EXPECT_EQ(instance.getObject(), nullptr);
        EXPECT_EQ(instance.getAttributes(), nullptr);
        // A failed attempt also drops the set, so asking again gives null and doesn't try a second
        // time with other data.
        EXPECT_EQ(instance.getObject(), nullptr);
    }
}

TEST(FXmlObjectTest, ReferenceAnswersThroughItsTarget)
{
    auto* instance = new FXmlInstance(1, "XmlTestItem", setWithValue(5));
    // Fetched before getObject() is called, since making the object drops the set; the checks
    // below keep that order too.
    FAttributes* attributes = instance->getAttributes();
    {
        FXmlReference reference(1);
        EXPECT_EQ(reference.getObject(), nullptr);
        EXPECT_EQ(reference.getAttributes(), nullptr);
        ASSERT_TRUE(reference.setTarget(instance));
        // One count for the creator and one for the reference; the copy below adds a third.
        EXPECT_EQ(instance->getRefCount(), 2);
        EXPECT_EQ(reference.getAttributes(), attributes);
        EXPECT_EQ(reference.getObject(), instance->getObject());

        FXmlReference copy(reference);
        EXPECT_EQ(copy.getTarget(), instance);
        EXPECT_EQ(instance->getRefCount(), 3);
    }
    // Both references have left their scope and given back their counts, so only the creator's
    // remains.
    EXPECT_EQ(instance->getRefCount(), 1);
    instance->removeReference();
}

TEST(FXmlObjectTest, ReferencesRefuseALoop)
{
    auto* a = new FXmlReference(1);
    auto* b = new FXmlReference(2);
    ASSERT_TRUE(a->setTarget(b));
    // a already leads to b, so accepting this would send a lookup round in circles. Pointing at
    // itself is the shortest such loop.
    EXPECT_FALSE(b->setTarget(a));
    EXPECT_FALSE(a->setTarget(a));
    EXPECT_EQ(b->getTarget(), nullptr);
    // The chain ends at b, which has no target, so the question put to a comes back as null.
    EXPECT_EQ(a->getObject(), nullptr);
    a->removeReference();
    b->removeReference();
}

} // namespace
