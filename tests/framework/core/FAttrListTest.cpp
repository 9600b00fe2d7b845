/*
 * Exercises the typed value lists: reading through the built-in cursor, narrowing reads, copying,
 * and who owns the stored texts and objects. next() moves a cursor kept in the list itself, so a
 * copy can carry the position along and later checks depend on the calls before them. The
 * ownership tests free or change the caller's data, or compare pointers, to tell a real copy from
 * a borrowed one.
 */
#include <gtest/gtest.h>

#include "framework/core/CmString.h"
#include "framework/core/FAttrBuffer.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FString.h"

#include <cstdlib>
#include <cstring>

namespace {

TEST(FAttrListTest, ReadersStartOverAfterReportingTheEnd)
{
    FIntList list;
    for (int64_t v : {10, 20, 30})
        list.add(v);
    int64_t value = 0;
    for (int64_t expected : {10, 20, 30}) {
        ASSERT_TRUE(list.next(value));
        EXPECT_EQ(value, expected);
    }
    // The -1 shows that a failed read leaves the caller's variable alone. The cursor is back at 0
    // afterwards, so the next call gives 10 again without a rewind.
    value = -1;
    EXPECT_FALSE(list.next(value));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(list.getCursor(), 0);
    ASSERT_TRUE(list.next(value));
    EXPECT_EQ(value, 10);

    FIntList empty;
    EXPECT_FALSE(empty.next(value));
}

TEST(FAttrListTest, NarrowReadsTruncate)
{
    FIntList list;
    list.add(0x123456789ALL);
    list.add(-1);
    int32_t wide = 0;
    // 0x123456789A keeps its low 32 bits, 0x3456789A; the upper 0x12 is dropped.
    ASSERT_TRUE(list.next(wide));
    EXPECT_EQ(wide, int32_t(0x3456789A));
    int16_t narrow = 0;
    ASSERT_TRUE(list.next(narrow));
    EXPECT_EQ(narrow, -1);
}

TEST(FAttrListTest, CopiesKeepCursorAndValues)
{
    FIntList ints;
    for (int64_t v : {1, 2, 3})
        ints.add(v);
    int64_t value;
    ints.next(value);
    FIntList intCopy(ints);
    EXPECT_EQ(intCopy.count(), 3);
    // One value has been read from the original, so the copy goes on with 2 instead of starting at
    // 1.
    EXPECT_EQ(intCopy.getCursor(), 1);
    ASSERT_TRUE(intCopy.next(value));
    EXPECT_EQ(value, 2);

    FFloatList floats;
    floats.add(0.5);
    floats.add(-2.0);
    CmObject* cloned = floats.clone();
    auto* floatCopy = cmCast<FFloatList>(cloned);
    ASSERT_NE(floatCopy, nullptr);
    double real = 0;
    ASSERT_TRUE(floatCopy->next(real));
    EXPECT_EQ(real, 0.5);
    ASSERT_TRUE(floatCopy->next(real));
    EXPECT_EQ(real, -2.0);
    EXPECT_FALSE(floatCopy->next(real));
    cloned->removeReference();
}

TEST(FAttrListTest, BorrowingStringListBecomesSelfContained)
{
    char* first = strdup("first");
    char* second = strdup("second");
    FStringList list(false);
    list.add(first);
    list.add(second);
    EXPECT_EQ(list.at(0), first);
    EXPECT_FALSE(list.add(nullptr));

    FStringList borrowedCopy(list);
    EXPECT_EQ(borrowedCopy.at(1), second);

    // The list swaps its borrowed pointers for copies, which is why the originals can be freed
    // right after. borrowedCopy still points at them and must not be read from then on.
    ASSERT_TRUE(list.makeOwnCopies());
    EXPECT_TRUE(list.ownsItsTexts());
    EXPECT_NE(list.at(0), first);
    std::free(first);
    std::free(second);
    EXPECT_STREQ(list.at(0), "first");
    EXPECT_STREQ(list.at(1), "second");
    EXPECT_EQ(list.at(2), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
}

TEST(FAttrListTest, OwningStringListCopiesLiveApart)
{
    auto* list = new FStringList(true);
    char text[] = "caller";
    list->add(text);
    text[0] = 'X';
    EXPECT_STREQ(list->at(0), "caller");

    CmObject* clone = list->clone();
    auto* copy = cmCast<FStringList>(clone);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->at(0), list->at(0));
    list->removeReference(); // the original goes first
    FString read;
    ASSERT_TRUE(copy->next(read));
    EXPECT_STREQ(read.text(), "caller");
    // The null reports the end once and rewinds, so the call after it gives the first text again.
    EXPECT_EQ(copy->next(), nullptr);
    EXPECT_STREQ(copy->next(), "caller");
    clone->removeReference();
}

TEST(FAttrListTest, ObjectListCopiesCloneOnlyWhenOwning)
{
    FObjectList owning(true);
    // The list takes over the new string. Copying an owning list clones it, so the two lists
    // release different objects.
    owning.add(new CmString("a"));
    EXPECT_FALSE(owning.add(nullptr));
    FObjectList ownedCopy(owning);
    EXPECT_NE(ownedCopy.at(0), owning.at(0));
    EXPECT_TRUE(ownedCopy.isOwning());

    CmString* shared = new CmString("b");
    {
        FObjectList borrowing(false);
        borrowing.add(shared);
        FObjectList borrowedCopy(borrowing);
        EXPECT_EQ(borrowedCopy.at(0), shared);
        EXPECT_EQ(borrowedCopy.next(), shared);
        EXPECT_EQ(borrowedCopy.next(), nullptr);
    }
    // Neither borrowing list took or dropped a reference, so the test's own one is left.
    EXPECT_EQ(shared->getRefCount(), 1);
    shared->removeReference();
}

TEST(FAttrListTest, SubListOwnsAndClonesItsSets)
{
    FSubList list;
    auto* set = new FAttributes();
    set->setInt("x", 1);
    // The list owns the set from here on, so the test does not release it.
    ASSERT_TRUE(list.add(set));
    EXPECT_EQ(list.count(), 1);
    FSubList copy(list);
    ASSERT_NE(copy.at(0), nullptr);
    EXPECT_NE(copy.at(0), set);
    EXPECT_EQ(copy.at(0)->getInt64Value("x"), 1);
    EXPECT_EQ(list.next(), set);
    EXPECT_EQ(list.next(), nullptr);
}

TEST(FAttrListTest, ClassNames)
{
    FIntList ints;
    // isTypeOf also accepts the name of a base class, while isA wants the object's own class.
    EXPECT_TRUE(ints.isTypeOf("FAttrList"));
    EXPECT_TRUE(ints.isA("FIntList"));
    EXPECT_FALSE(ints.isA("FAttrList"));
    FSubList sub;
    EXPECT_STREQ(sub.getClassName(), "FSubList");

    const char bytes[] = "abc";
    FAttrBuffer buffer(bytes, 3);
    CmObject* clone = buffer.clone();
    auto* copy = cmCast<FAttrBuffer>(clone);
    ASSERT_NE(copy, nullptr);
    // The buffer keeps the pointer it was given and so does its clone, so the bytes must outlive
    // both.
    EXPECT_EQ(copy->getData(), bytes);
    EXPECT_EQ(copy->getSize(), 3);
    clone->removeReference();
}

} // namespace
