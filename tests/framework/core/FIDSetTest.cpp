/*
 * Tests an allocator that hands out the lowest free number above a fixed base and grows by a given
 * step when it is full. Its numbers are the positions of a bit set shifted by the base, so freeing
 * a number makes it the next candidate again.
 */
#include "framework/core/FIDSet.h"

#include <gtest/gtest.h>

#include <memory>

TEST(FIDSetTest, IdsComeLowestFirstAndAreReused)
{
    FIDSet ids(1000, 128);
    EXPECT_EQ(ids.getSize(), 128);
    EXPECT_EQ(ids.newID(), 1000);
    EXPECT_EQ(ids.newID(), 1001);
    EXPECT_EQ(ids.newID(), 1002);
    ids.freeID(1001);
    EXPECT_EQ(ids.newID(), 1001);

    ids.freeID(999);
    // Ids below the base are ignored. INT32_MIN minus 1000 does not fit into 32 bits, so the range
    // has to be checked before the base is subtracted.
    ids.freeID(INT32_MIN);
    EXPECT_EQ(ids.getSize(), 128);
    EXPECT_EQ(ids.countSet(), 3);
}

TEST(FIDSetTest, GrowsByItsStepWhenFull)
{
    FIDSet ids(1000, 128);
    for (int32_t i = 0; i < 128; ++i)
        ASSERT_EQ(ids.newID(), 1000 + i);
    // 128 places cover 1000 to 1127; the next id needs a second step of 128.
    EXPECT_EQ(ids.newID(), 1128);
    EXPECT_EQ(ids.getSize(), 256);
    ids.freeID(1050);
    EXPECT_EQ(ids.newID(), 1050);
    EXPECT_EQ(ids.newID(), 1129);
}

TEST(FIDSetTest, GrowthStepZero)
{
    FIDSet ids(7, 0);
    EXPECT_EQ(ids.getSize(), 0);
    // A step of 0 still grows, by one place at a time.
    EXPECT_EQ(ids.newID(), 7);
    EXPECT_EQ(ids.getSize(), 1);
    EXPECT_EQ(ids.newID(), 8);
    EXPECT_EQ(ids.getSize(), 2);
}

TEST(FIDSetTest, ClassNamesAndClone)
{
    FIDSet ids(100, 256);
    ids.newID();
    ids.newID();
    ids.freeID(100);
    EXPECT_STREQ(ids.getClassName(), "FIDSet");
    EXPECT_TRUE(ids.isA("FIDSet"));
    EXPECT_FALSE(ids.isA("CmBitSet"));
    for (const char* name : {"FIDSet", "CmBitSet", "CmObject"})
        EXPECT_TRUE(ids.isTypeOf(name)) << name;
    // The name is its own, but the class record is inherited from the bit set.
    EXPECT_EQ(ids.getClassRecord(), &CmBitSet::classRecord);

    std::unique_ptr<CmObject> clone(ids.clone());
    auto* copy = cmCast<FIDSet>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getBase(), 100);
    EXPECT_EQ(copy->getGrowthStep(), 256);
    EXPECT_TRUE(*copy == ids);
    // The clone took over the used places: 100 was freed before cloning, 101 is still taken.
    EXPECT_EQ(copy->newID(), 100);
}

TEST(FIDSetTest, GlobalSets)
{
    struct Case
    {
        FIDSet& set;
        int32_t base;
        int32_t step;
    };
    for (Case c : {Case{getReceiverIDSet(), 1000, 128}, Case{getMenuCommandIDSet(), 100, 256}}) {
        EXPECT_EQ(c.set.getBase(), c.base);
        EXPECT_EQ(c.set.getGrowthStep(), c.step);
        int32_t id = c.set.newID();
        // Other code in the process may already hold ids from these shared sets, so the exact
        // value is not predictable. The id is given back to leave the set as it was.
        EXPECT_GE(id, c.base);
        c.set.freeID(id);
    }
    EXPECT_EQ(&getReceiverIDSet(), &getReceiverIDSet());
}
