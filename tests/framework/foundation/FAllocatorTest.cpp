#include "framework/foundation/FAllocator.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FHostClassEntry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FAllocator, BlocksAreAlignedAndWholeForEverySize)
{
    for (FAllocator* allocator : {FAllocator::instance, static_cast<FAllocator*>(FSharedAllocator::instance)}) {
        ASSERT_NE(allocator, nullptr);
        SCOPED_TRACE(allocator->getClassName());
        for (int32_t size : {0, 1, 15, 16, 17, 100, 4096, 100003}) {
            SCOPED_TRACE(size);
            void* block = allocator->allocate(size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            // The whole block is usable (the sanitizer checks the bounds).
            std::memset(block, 0xA5, size_t(size));
            EXPECT_TRUE(allocator->free(block));
        }
        EXPECT_TRUE(allocator->free(nullptr));
        EXPECT_EQ(allocator->allocate(-1), nullptr);
    }
}

TEST(FAllocator, LockedAllocatorProvidesNothing)
{
    ASSERT_NE(FLockedAllocator::instance, nullptr);
    EXPECT_EQ(FLockedAllocator::instance->allocate(100), nullptr);
    EXPECT_FALSE(FLockedAllocator::instance->free(nullptr));
}

TEST(FAllocator, ClassRecordsAndClones)
{
    struct Case
    {
        const char* name;
        const char* base;
        FAllocator* instance;
    };
    for (Case c : {Case{"FAllocator", "CmObject", FAllocator::instance},
                   Case{"FSharedAllocator", "FAllocator", FSharedAllocator::instance},
                   Case{"FLockedAllocator", "FAllocator", FLockedAllocator::instance}}) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.instance->getClassName(), c.name);
        EXPECT_TRUE(c.instance->isTypeOf("FAllocator"));
        EXPECT_TRUE(c.instance->isTypeOf("CmObject"));
        CmClassRecord* record = CmClassRegistry::getInstance()->findClass(c.name);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->base->getName(), c.base);
        CmObject* made = record->createInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), c.name);
        made->removeReference();
        CmObject* copy = c.instance->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, c.instance);
        EXPECT_STREQ(copy->getClassName(), c.name);
        copy->removeReference();
    }
}

TEST(FDefaultMemoryAllocator, AnswersItsTwoIdsOnly)
{
    FDefaultMemoryAllocator* allocator = FDefaultMemoryAllocator::instance;
    ASSERT_NE(allocator, nullptr);
    for (const FUID& id : {kFUnknownIID, kIMemoryAllocatorIID}) {
        void* face = nullptr;
        EXPECT_EQ(allocator->queryInterface(id, &face), kResultOk);
        EXPECT_EQ(face, static_cast<IMemoryAllocator*>(allocator));
    }
    void* face = reinterpret_cast<void*>(1);
    EXPECT_EQ(allocator->queryInterface(FUID(1, 2, 3, 4), &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(allocator->addRef(), 1u);
        EXPECT_EQ(allocator->release(), 1u);
    }
}

TEST(FDefaultMemoryAllocator, ReallocateKeepsWhatAllocateGave)
{
    IMemoryAllocator* allocator = FDefaultMemoryAllocator::instance;
    auto* block = static_cast<char*>(allocator->allocate(8));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "1234567", 8);
    block = static_cast<char*>(allocator->reallocate(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "1234567");
    allocator->free(block);
    allocator->free(nullptr);
}

TEST(FDefaultMemoryAllocator, HostClassRegistryHandsItOut)
{
    runInitFunctions();
    void* object = nullptr;
    ASSERT_EQ(createInstance(kIMemoryAllocatorIID, &object), kResultOk);
    EXPECT_EQ(object, static_cast<FUnknown*>(FDefaultMemoryAllocator::instance));
}

} // namespace
