/*
 * Checks CmAssociation, a pair of key and value pointers that manages no references of its own, so
 * whoever creates the objects must also release them. Comparison and hashing go through the key
 * alone, and a clone points at clones of both halves.
 */
#include "framework/core/CmAssociation.h"

#include "framework/core/CmClassRecord.h"
#include "tests/framework/core/ContainerTestObjects.h"

#include <gtest/gtest.h>

namespace {

class AssociationTest : public CountedItemTest
{
};

TEST_F(AssociationTest, TakesNoReferencesAndReleasesNone)
{
    Items items{1, 2};
    {
        CmAssociation association(items[0], items[1]);
        EXPECT_EQ(association.getKey(), items[0]);
        EXPECT_EQ(association.getValue(), items[1]);
        EXPECT_EQ(items[0]->getRefCount(), 1);
        // setValue only swaps the pointer; the old value stays with the caller.
        association.setValue(items[0]);
        EXPECT_EQ(association.getValue(), items[0]);
    }
    EXPECT_EQ(CountedItem::live(), 2);
}

TEST_F(AssociationTest, ComparesByKey)
{
    CountedItem one(1), otherOne(1), two(2);
    // a and b have equal keys but different values, which shows that the value plays no part in
    // equality.
    CmAssociation a(&one, &two), b(&otherOne, nullptr), c(&two, &one), keyless(nullptr, &one);

    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(&one)) << "not an association";
    EXPECT_FALSE(a.isEqual(nullptr));
    // Without a key an association equals nothing, not even itself.
    EXPECT_FALSE(keyless.isEqual(&keyless));

    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_EQ(a.compare(&c), -1);
    EXPECT_EQ(c.compare(&a), 1);
    // An object that is no association has no key to compare, so the answer is -1, as it is for a
    // missing key on the left.
    EXPECT_EQ(a.compare(&one), -1);
    EXPECT_EQ(keyless.compare(&a), -1);

    EXPECT_EQ(a.hash(97), one.hash(97));
    // With no key to ask, the hash falls back to that of the base class.
    EXPECT_EQ(keyless.hash(97), keyless.CmObject::hash(97));
}

TEST_F(AssociationTest, CloneHoldsClonesOfKeyAndValue)
{
    auto* key = new CountedItem(1);
    auto* value = new CountedItem(2);
    CmAssociation association(key, value);
    auto* copy = static_cast<CmAssociation*>(association.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "CmAssociation");
    EXPECT_NE(copy->getKey(), key);
    EXPECT_EQ(valueOf(copy->getKey()), 1);
    EXPECT_EQ(valueOf(copy->getValue()), 2);
    EXPECT_EQ(CountedItem::copies(), 2);
    // The cloned key and value must be released before the copy, because they are reached through
    // it and its destructor leaves them alone.
    copy->getKey()->removeReference();
    copy->getValue()->removeReference();
    copy->removeReference();
    key->removeReference();
    value->removeReference();

    CmAssociation empty;
    CmObject* emptyCopy = empty.clone();
    EXPECT_EQ(static_cast<CmAssociation*>(emptyCopy)->getKey(), nullptr);
    emptyCopy->removeReference();
}

TEST_F(AssociationTest, IsRegistered)
{
    EXPECT_STREQ(CmAssociation::classRecord.getName(), "CmAssociation");
    EXPECT_EQ(CmAssociation::classRecord.base, &CmObject::classRecord);
    CmObject* made = CmAssociation::classRecord.createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("CmAssociation"));
    made->removeReference();
}

} // namespace
