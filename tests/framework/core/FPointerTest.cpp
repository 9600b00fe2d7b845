#include "framework/core/FPointer.h"

#include "framework/core/CmBTree.h"
#include "framework/core/CmClassRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(FPointerTest, ComparesTheAddressesUnsigned)
{
    int a = 0, b = 0;
    FPointer one(&a), same(&a), other(&b), none;
    EXPECT_EQ(one.compare(&same), 0);
    EXPECT_FALSE(one.isEqual(&same)) << "equality stays identity";
    EXPECT_EQ(one.compare(&other), &a < &b ? -1 : 1);
    EXPECT_EQ(none.compare(&one), -1);

    FPointer high(reinterpret_cast<void*>(uintptr_t(1) << 63)), low(reinterpret_cast<void*>(uintptr_t(16)));
    EXPECT_EQ(high.compare(&low), 1);
    EXPECT_EQ(low.compare(&high), -1);
}

TEST(FPointerTest, OrderedContainersFindByAddress)
{
    int target = 0;
    CmBTreeDictionary table(3);
    table.setOwnership(CmContainer::kOwned);
    ASSERT_TRUE(table.add(new FPointer(&target), new FIndex(4)));
    FPointer probe(&target);
    auto* found = static_cast<FIndex*>(table.lookup(&probe));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->index, 4);
}

TEST(FPointerTest, ClonesAndRegistration)
{
    int target = 0;
    FPointer pointer(&target);
    CmObject* copy = pointer.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<FPointer*>(copy)->getAddress(), &target);
    copy->removeReference();

    FIndex index(12);
    auto* indexCopy = static_cast<FIndex*>(index.clone());
    ASSERT_NE(indexCopy, nullptr);
    EXPECT_EQ(indexCopy->index, 12);
    EXPECT_EQ(indexCopy->getRefCount(), 1);
    indexCopy->removeReference();

    for (const char* name : {"FPointer", "FIndex"}) {
        CmClassRecord* record = CmClassRegistry::getInstance()->findClass(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_STREQ(record->base->name, "CmObject");
        releaseObjectPointer made(record->createInstance());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_TRUE(made.get()->isTypeOf(name));
        EXPECT_TRUE(made.get()->isTypeOf("CmObject"));
    }
    releaseObjectPointer made(CmClassRegistry::getInstance()->createObject("FIndex"));
    EXPECT_EQ(static_cast<FIndex*>(made.get())->index, 0);
}

} // namespace
