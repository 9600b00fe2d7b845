/*
 * Checks what a copy of an AttributeVariant holds: text gets its own buffer, an object gains one
 * reference, and numbers pass over unchanged.
 */
#include "framework/core/AttributeVariant.h"

#include "framework/core/CmObject.h"

#include <gtest/gtest.h>

TEST(AttributeVariant, CopiedTextIsIndependent)
{
    char text[] = "hello";
    AttributeVariant borrowed = AttributeVariant::fromString(text);
    EXPECT_EQ(AttributeVariant::kString, borrowed.type);

    // The borrowed variant points at text itself. Copying it allocates a buffer and adds kOwner to
    // the type, so neither clearing first nor editing text later can change second.
    AttributeVariant first(borrowed);
    EXPECT_EQ(AttributeVariant::kString | AttributeVariant::kOwner, first.type);
    EXPECT_NE(text, first.string);

    AttributeVariant second(first);
    first.clear();
    EXPECT_EQ(0, first.type);
    text[0] = 'j';
    EXPECT_STREQ("hello", second.string);
}

TEST(AttributeVariant, CopiedInterfaceHoldsOneReference)
{
    CmObject* object = new CmObject;
    {
        AttributeVariant plain = AttributeVariant::fromObject(object);
        AttributeVariant copy(plain);
        // One reference comes from new and one from copy; fromObject takes none. assigned makes it
        // 3.
        EXPECT_EQ(2, object->getRefCount());
        AttributeVariant assigned;
        assigned = copy;
        EXPECT_EQ(3, object->getRefCount());
        copy.clear();
        EXPECT_EQ(2, object->getRefCount());
    }
    EXPECT_EQ(1, object->getRefCount());
    object->removeReference();
}

TEST(AttributeVariant, NumbersCopyUnchanged)
{
    AttributeVariant number = AttributeVariant::fromFloat(0.25);
    AttributeVariant copy(number);
    EXPECT_EQ(AttributeVariant::kFloat, copy.type);
    EXPECT_EQ(0.25, copy.floatValue);
    AttributeVariant big = AttributeVariant::fromInteger(int64_t(1) << 40);
    copy = big;
    EXPECT_EQ(AttributeVariant::kInteger, copy.type);
    EXPECT_EQ(int64_t(1) << 40, copy.intValue);
}
