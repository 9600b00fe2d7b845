/*
 * Tests attribute lists at two levels: FAttributeList and an integer-keyed relative used directly,
 * and the IAttributeList face that serves such a list by name. A setter replaces the entry with
 * the same key or adds one, and the list's order decides where a new entry goes. The tests follow
 * type bits, caller bits and reference counts through replacing, removing, copying and sharing.
 * The fixture creates the face by its interface id and releases it at the end, while other tests
 * build the wrapper object themselves.
 */
#include <gtest/gtest.h>

#include "framework/core/CmArray.h"
#include "framework/core/CmOrderedArray.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"

#include <string>
#include <vector>

namespace {

using V = FAttributeValue;

std::vector<std::string> keysOf(const FAttributeList& list)
{
    std::vector<std::string> keys;
    for (int32_t i = 0; i < list.count(); ++i)
        keys.push_back(list.at(i)->getKey());
    return keys;
}

// Records what copyTo hands over, in order.
class RecordingList : public FAttributeListObject
{
public:
    void setInt(const char* name, int64_t value) override { seen.push_back(std::string(name) + "=i" + std::to_string(value)); }
    // Floats are recorded in tenths, cut to an integer: 0.5 appears as f5, with no need for the
    // text form of a double.
    void setFloat(const char* name, double value) override { seen.push_back(std::string(name) + "=f" + std::to_string(int(value * 10))); }
    void setString(const char* name, const char* text) override { seen.push_back(std::string(name) + "=s" + text); }
    std::vector<std::string> seen;
};

TEST(FAttributeListTest, SortedListKeepsKeyOrderAndOneEntryPerKey)
{
    FAttributeList list;
    EXPECT_EQ(list.count(), 0);
    // A new list has no container until its first entry, and lookups have to cope with that.
    EXPECT_EQ(list.getContainer(), nullptr);
    EXPECT_EQ(list.findAttributeValue("a"), nullptr);
    for (const char* key : {"m", "b", "z", "a", "B", "b"})
        list.setInt(key, key[0]);
    EXPECT_NE(cmCast<CmOrderedArray>(list.getContainer()), nullptr);
    // Keys compare by byte value, so B (66) comes before a (97). Six calls leave five entries
    // because b is set twice.
    EXPECT_EQ(keysOf(list), (std::vector<std::string>{"B", "a", "b", "m", "z"}));
    EXPECT_EQ(list.indexOf("m"), 3);
    EXPECT_EQ(list.indexOf("M"), -1);
    EXPECT_TRUE(list.hasAttribute("B"));
    EXPECT_FALSE(list.hasAttribute("c"));
    EXPECT_EQ(list.findAttributeValue("B")->getInt(), 'B');

    // Replacing keeps the entry and its caller bits.
    list.setInt("q", 1, 1);
    list.setString("q", "text", 0, 0);
    // The type changes from integer to string, while the transient bit given with setInt survives
    // a setString that passes no bits.
    EXPECT_EQ(list.findAttributeValue("q")->getFlags(), V::kString | V::kTransient);
    EXPECT_TRUE(list.remove("q"));
    EXPECT_FALSE(list.remove("q"));
    EXPECT_EQ(list.count(), 5);
}

TEST(FAttributeListTest, InsertionOrderListAppends)
{
    FAttributeList list(FAttributeList::kInsertionOrder);
    for (const char* key : {"m", "b", "z", "b"})
        list.setFloat(key, 1.0);
    EXPECT_NE(cmCast<CmArray>(list.getContainer()), nullptr);
    // The second b replaces the value at its old place instead of moving to the end.
    EXPECT_EQ(keysOf(list), (std::vector<std::string>{"m", "b", "z"}));
    EXPECT_EQ(list.indexOf("z"), 2);
    EXPECT_EQ(list.indexOf("Z"), -1);
}

TEST(FAttributeListTest, SetObjectOwnershipAndNullObjects)
{
    for (FAttributeList::Order order : {FAttributeList::kSorted, FAttributeList::kInsertionOrder}) {
        CmString* string = new CmString("s");
        {
            FAttributeList list(order);
            // A null object means removal. With no such entry there is nothing to do and the call
            // still succeeds; further down the same call takes out the shared entry and drops its
            // reference.
            EXPECT_TRUE(list.setObject("absent", nullptr, kAttributeOwned));
            EXPECT_EQ(list.count(), 0);

            list.setObject("shared", string, kAttributeShared);
            EXPECT_EQ(string->getRefCount(), 2);
            EXPECT_EQ(list.findAttributeValue("shared")->getFlags(), V::kObject | V::kShared);
            list.setObject("borrowed", string, 5, 2);
            EXPECT_EQ(list.findAttributeValue("borrowed")->getFlags(), V::kObject | V::kNotCopied);
            // The borrowed entry adds no reference: the two are the test's own and the one of the
            // shared entry.
            EXPECT_EQ(string->getRefCount(), 2);
            list.setObject("owned", new CmString("o"), kAttributeOwned);

            EXPECT_EQ(list.findObject("shared"), string);
            EXPECT_EQ(list.findObject("shared", "CmString"), string);
            // The class name acts as a filter: the entry exists, but a CmString does not pass as a
            // CmArray.
            EXPECT_EQ(list.findObject("shared", "CmArray"), nullptr);
            EXPECT_EQ(list.findObject("absent"), nullptr);

            EXPECT_TRUE(list.setObject("shared", nullptr, kAttributeShared));
            EXPECT_FALSE(list.contains("shared"));
            EXPECT_EQ(string->getRefCount(), 1);
            // This entry stays in the list, so destroying the list has to bring the count back to
            // 1.
            list.setObject("again", string, kAttributeShared);
        }
        EXPECT_EQ(string->getRefCount(), 1);
        string->removeReference();
    }
}

TEST(FAttributeListTest, TextsAreCopiedUnlessBorrowed)
{
    FAttributeList list;
    std::string caller = "caller";
    list.setString("copied", caller.c_str());
    list.setString("borrowed", caller.c_str(), 1);
    EXPECT_NE(list.findAttributeValue("copied")->getString(), caller.c_str());
    // A borrowed text is the caller's own pointer, so the entry is usable just as long as the
    // caller's string is left as it is.
    EXPECT_EQ(list.findAttributeValue("borrowed")->getString(), caller.c_str());

    double value = -1;
    list.setString("number", " 2.5");
    // A text is converted to a number on request, and its leading blank is skipped.
    ASSERT_TRUE(list.getFloatAttribute("number", value));
    EXPECT_EQ(value, 2.5);
    // A missing name answers false and leaves the caller's variable as it was.
    EXPECT_FALSE(list.getFloatAttribute("none", value));
    EXPECT_EQ(value, 2.5);
}

TEST(FAttributeListTest, ContainersAreSharedByReference)
{
    FAttributeList first(FAttributeList::kInsertionOrder);
    first.setInt("k", 1);
    {
        FAttributeList second(FAttributeList::kInsertionOrder);
        // Both lists now work on one container: a change made through second is seen in first, and
        // the container survives the end of second.
        second.shareContainer(first.getContainer());
        EXPECT_EQ(second.findAttributeValue("k")->getInt(), 1);
        second.setInt("k", 2);
    }
    EXPECT_EQ(first.findAttributeValue("k")->getInt(), 2);
}

TEST(FAttributeListTest, CopyLeavesOutEntriesNotToBeCopied)
{
    FAttributeList source(FAttributeList::kInsertionOrder);
    source.setInt("kept", 1);
    // The last argument marks the entry as not to be copied, so copyEntriesFrom passes over it.
    // The owned string is cloned instead of shared, which leaves each list with an object of its
    // own to release.
    source.setInt("dropped", 2, 2);
    source.setObject("owned", new CmString("o"), kAttributeOwned);
    FAttributeList copy(FAttributeList::kInsertionOrder);
    ASSERT_TRUE(copy.copyEntriesFrom(source));
    EXPECT_EQ(keysOf(copy), (std::vector<std::string>{"kept", "owned"}));
    EXPECT_NE(copy.findObject("owned"), source.findObject("owned"));
}

TEST(FAttributeListTest, IntegerKeyedListOrdersUnsigned)
{
    FIntIDAttributes list;
    list.setInt(5, 50);
    list.setInt(2, 20);
    list.setFloat(0x80000000u, 1.5);
    list.setInt(5, 55);
    // Four calls make three entries because 5 is set twice. As a signed number 0x80000000 would be
    // negative and come first; here it is the largest key.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(0)->getKey(), 2u);
    EXPECT_EQ(list.at(1)->getKey(), 5u);
    EXPECT_EQ(list.at(1)->getInt(), 55);
    EXPECT_EQ(list.at(2)->getKey(), 0x80000000u);
    EXPECT_EQ(list.find(7), nullptr);

    list.setString(9, "nine", 0, 1);
    EXPECT_EQ(list.find(9)->getFlags(), V::kString | V::kTransient);
    CmString* string = new CmString("obj");
    EXPECT_TRUE(FIntIDAttribute::addTo(list, 3, string, kAttributeOwned));
    // The keys are now 2, 3, 5, 9 and 0x80000000, which puts 3 at index 1.
    EXPECT_EQ(list.indexOf(3), 1);
    // As with the named list, a null object removes the entry.
    EXPECT_TRUE(FIntIDAttribute::addTo(list, 3, nullptr, kAttributeOwned));
    EXPECT_FALSE(list.contains(3));
    EXPECT_TRUE(list.remove(2));
    EXPECT_FALSE(list.remove(2));
}

class AttributeListObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        runInitFunctions();
        face = static_cast<IAttributeList*>(createHostClassInstance(IAttributeList::kIID));
        ASSERT_NE(face, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp has failed, and then there is no face to
        // release.
        if (face)
            face->release();
    }
    IAttributeList* face = nullptr;
};

TEST_F(AttributeListObjectTest, AnswersBothIdsWithItsFace)
{
    FUnknown* alternate = createHostClassInstance(IAttributeList::kIIDAlternate);
    ASSERT_NE(alternate, nullptr);
    void* asked = nullptr;
    ASSERT_EQ(alternate->queryInterface(IAttributeList::kIID, &asked), kResultOk);
    EXPECT_EQ(asked, alternate);
    // A successful query adds a reference for its caller, so it is paired with a release. The same
    // holds for the query on face below, after which the fixture still has its own reference.
    static_cast<FUnknown*>(asked)->release();
    ASSERT_EQ(face->queryInterface(IAttributeList::kIIDAlternate, &asked), kResultOk);
    EXPECT_EQ(asked, face);
    face->release();
    EXPECT_NE(cmObjectOf(face), nullptr);
    alternate->release();
}

TEST_F(AttributeListObjectTest, TypedValuesByName)
{
    EXPECT_TRUE(face->isEmpty());
    face->setInt("i", 7);
    face->setFloat("f", 2.5);
    face->setString("s", "31x");
    int64_t number = -1;
    EXPECT_TRUE(face->getInt("i", &number));
    EXPECT_EQ(number, 7);
    // The float entry is found, hence the true, but it is not converted and the number becomes 0.
    // A text is converted as far as its digits go, so 31x gives 31. What makes the call fail is a
    // missing name.
    EXPECT_TRUE(face->getInt("f", &number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(face->getInt("s", &number));
    EXPECT_EQ(number, 31);
    EXPECT_FALSE(face->getInt("none", &number));
    EXPECT_EQ(face->getIntValue("none"), 0);
    double real = 0;
    EXPECT_TRUE(face->getFloat("f", &real));
    EXPECT_EQ(real, 2.5);
    // An integer is not converted to a float either, so 0.0 can also mean a value of another type.
    EXPECT_EQ(face->getFloatValue("i"), 0.0);
    EXPECT_STREQ(face->getString("s"), "31x");
    EXPECT_EQ(face->getString("i"), nullptr);
    EXPECT_TRUE(face->contains("f"));
    EXPECT_FALSE(face->contains("F"));
    EXPECT_TRUE(face->remove("f"));
    EXPECT_FALSE(face->remove("f"));
}

TEST_F(AttributeListObjectTest, CopyToHandsOverNumbersAndTextsInKeyOrder)
{
    face->setString("b", "bee");
    face->setInt("a", 1);
    face->setFloat("c", 0.5);
    face->setBinary("d", "xy", 2);
    RecordingList target;
    face->copyTo(&target);
    // Set in the order b, a, c, d and delivered by key. The binary entry d is neither number nor
    // text and leaves no trace in the target.
    EXPECT_EQ(target.seen, (std::vector<std::string>{"a=i1", "b=sbee", "c=f5"}));

    FAttributeListObject empty;
    empty.copyTo(&target);
    EXPECT_TRUE(empty.isEmpty());
    // Unlike a bare FAttributeList, the wrapper's list has a container here while it is still
    // empty.
    EXPECT_NE(empty.getHolder()->getContainer(), nullptr);
}

TEST_F(AttributeListObjectTest, BinaryValuesAreCopiedBuffers)
{
    // A null name, null data or a size of 0 is refused, and no entry is left behind.
    EXPECT_FALSE(face->setBinary(nullptr, "x", 1));
    EXPECT_FALSE(face->setBinary("b", nullptr, 1));
    EXPECT_FALSE(face->setBinary("b", "x", 0));
    EXPECT_FALSE(face->contains("b"));

    char bytes[] = {1, 2, 3, 4};
    ASSERT_TRUE(face->setBinary("b", bytes, 4));
    // Changing the caller's array after the call must not reach the stored value, which still
    // starts with 1.
    bytes[0] = 9;
    const void* data = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(face->getBinary("b", &data, &size));
    EXPECT_EQ(size, 4);
    EXPECT_EQ(static_cast<const char*>(data)[0], 1);
    // The second argument is the size the caller needs: 4 is met, while 5 exceeds the buffer and
    // gives null instead of a block that is too short.
    EXPECT_EQ(face->getBinaryData("b", 4), data);
    EXPECT_EQ(face->getBinaryData("b", 5), nullptr);
    EXPECT_FALSE(face->getBinary("b", nullptr, &size));

    // Only CmBuffer objects count as binary.
    FMemoryStream* stream = new FMemoryStream();
    face->setObject("stream", static_cast<CmObject*>(stream));
    EXPECT_EQ(face->getBinaryData("stream", 0), nullptr);
    EXPECT_FALSE(face->getBinary("stream", &data, &size));
    face->remove("stream");
    stream->release();
}

TEST_F(AttributeListObjectTest, ObjectsAreBorrowedOrKeptByReference)
{
    CmString* string = new CmString("o");
    ASSERT_TRUE(face->setObject("framework", string));
    // The count stays at 1 because the face borrows this string, so the entry is removed before
    // the string is released.
    EXPECT_EQ(string->getRefCount(), 1);
    EXPECT_EQ(face->getObject("framework"), string);
    face->remove("framework");
    string->removeReference();

    // FAttributeList::setObject takes a null as a removal and answers true; the face refuses it.
    EXPECT_FALSE(face->setObject("null", nullptr));
    EXPECT_EQ(face->getObject("null"), nullptr);
    EXPECT_EQ(face->getObject("none"), nullptr);
}

TEST(FAttributeListObjectTest, ServesAGivenHolderWithoutFreeingIt)
{
    FAttributeList holder;
    {
        auto* object = new FAttributeListObject(&holder);
        object->setInt("k", 3);
        // Releasing the wrapper must leave the holder untouched, since it is a local of this test
        // and ends by itself. The entry set through the wrapper is still in it afterwards.
        object->removeReference();
    }
    EXPECT_EQ(holder.findAttributeValue("k")->getInt(), 3);
}

} // namespace
