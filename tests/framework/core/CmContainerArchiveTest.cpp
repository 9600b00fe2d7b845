// Containers, associations and their elements written to and read from the
// binary object archive.

#include "framework/core/CmArray.h"
#include "framework/core/CmAssociation.h"
#include "framework/core/CmBTree.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmOrderedArray.h"
#include "framework/core/CmHashTable.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FBinaryArchiveContext.h"
#include "framework/core/FMemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A stored number that counts its live instances.
class StoredNumber : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(StoredNumber, CmObject)

public:
    // Both constructors raise the count that the destructor lowers. A copy that did not count
    // itself would drive the total below zero when it dies and hide a leak elsewhere.
    explicit StoredNumber(int32_t value = 0) : value(value) { ++live(); }
    StoredNumber(const StoredNumber& other) : CmObject(other), value(other.value) { ++live(); }
    ~StoredNumber() override { --live(); }

    // An object of another class, or null, is left to the base class to judge.
    bool isEqual(const CmObject* other) const override
    {
        const StoredNumber* number = cmCast<StoredNumber>(other);
        return number ? number->value == value : CmObject::isEqual(other);
    }
    // Compares instead of subtracting, since a difference such as INT32_MIN - 1 would overflow.
    // This order also sorts the numbers when they serve as dictionary keys.
    int32_t compare(const CmObject* other) const override
    {
        const StoredNumber* number = cmCast<StoredNumber>(other);
        if (!number)
            return CmObject::compare(other);
        return value < number->value ? -1 : value > number->value ? 1 : 0;
    }
    // The stored body is these four bytes alone. The tests that cut or patch archives by byte
    // offset depend on that size.
    bool save(FArchive& archive) override { return archive.stream->writeInt32(value); }
    bool load(FArchive& archive) override { return archive.stream->readInt32(&value); }
    // The attribute name has to be the same here and in restoreAttributes, or the value is not
    // found again.
    bool storeAttributes(FAttributes& attributes) override { return attributes.setInt("v", value); }
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt32("v", value); }

    static int& live()
    {
        static int count = 0;
        return count;
    }

    int32_t value;
};
CM_REGISTER_CLASS(StoredNumber);

namespace {

// Little-endian bytes of the stored format.
struct Bytes
{
    std::string data;

    // Goes through the unsigned type, so negative values shift as plain bit patterns. The low byte
    // comes first: 1 becomes 01 00.
    Bytes& i16(int16_t value)
    {
        for (int i = 0; i < 2; ++i)
            data += char(uint16_t(value) >> (8 * i));
        return *this;
    }
    Bytes& i32(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data += char(uint32_t(value) >> (8 * i));
        return *this;
    }
    // The length-prefixed string form.
    Bytes& str(const std::string& text)
    {
        // The stored length counts the terminating zero, so "a" takes six bytes: the length 2 in
        // four bytes, the letter and the zero. That is why a CmString holding "a" has a body
        // length of 6 in the expected data.
        i32(int32_t(text.size() + 1));
        data += text;
        data += '\0';
        return *this;
    }
    // A new class entry: tag, name, version.
    Bytes& entry(int32_t tag, const std::string& name, int16_t version = 0)
    {
        // The version takes two bytes, so the entry for CmString is 4 + (4 + 9) + 2 = 19 bytes
        // long.
        return i32(tag).str(name).i16(version);
    }
    int32_t size() const { return int32_t(data.size()); }
};

// Refers to a class that is already in the stream: the position of its tag with the top bit set.
// References to objects leave that bit clear and give the position of the object's length field.
constexpr int32_t seen(int32_t position)
{
    return int32_t(0x80000000u | uint32_t(position));
}

std::string contentOf(const FMemoryStream& stream)
{
    // A std::string must not be built from a null pointer, so a stream without data gives an empty
    // string.
    if (!stream.getData())
        return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// Writes through a fresh stream and archive on every call, so positions inside the returned bytes
// count from zero. A failed write is reported here, and the caller still gets whatever was
// written.
std::string written(CmObject* object)
{
    FMemoryStream stream;
    FObjectArchive archive(&stream, true);
    EXPECT_TRUE(archive.writeObject(object));
    EXPECT_EQ(archive.getStatus(), FArchive::kOk);
    return contentOf(stream);
}

// Reads one object from the bytes; the caller owns the result.
struct ReadResult
{
    CmObject* object = nullptr;
    int32_t status = 0;
};

// Fills a stream, then rewinds it, because writing leaves the position at the end. The status is
// copied before the archive goes out of scope, and the object outlives both. Nothing is checked
// here, since many callers expect the read to fail.
ReadResult readBack(const std::string& bytes, const char* className = nullptr)
{
    FMemoryStream stream;
    stream.write(bytes.data(), int64_t(bytes.size()));
    stream.rewind();
    FObjectArchive archive(&stream, false);
    ReadResult result;
    result.object = archive.readObject(className);
    result.status = archive.getStatus();
    return result;
}

// Turns the elements into texts in iteration order. An association becomes "key=value", with
// "null" for a missing value, and anything that is neither an association nor a string becomes
// "?", so a wrong class shows up in the comparison.
std::vector<std::string> textsOf(const CmContainer& container)
{
    std::vector<std::string> texts;
    CmIterator* iterator = container.newIterator();
    while (!iterator->done()) {
        CmObject* element = iterator->next();
        if (auto* association = cmCast<CmAssociation>(element)) {
            auto* key = cmCast<CmString>(association->getKey());
            auto* value = cmCast<CmString>(association->getValue());
            texts.push_back(std::string(key ? key->text() : "?") + "=" + (value ? value->text() : "null"));
        } else if (auto* string = cmCast<CmString>(element)) {
            texts.emplace_back(string->text());
        } else {
            texts.emplace_back("?");
        }
    }
    delete iterator;
    return texts;
}

class ContainerArchiveTest : public testing::Test
{
protected:
    // Starts from zero, so numbers leaked by one test are not blamed on the next.
    void SetUp() override { StoredNumber::live() = 0; }
    // Runs after the locals of the test body are gone, so a number that still lives has lost its
    // owner.
    void TearDown() override { EXPECT_EQ(StoredNumber::live(), 0) << "numbers leaked"; }
};

TEST_F(ContainerArchiveTest, ListBodyIsModeCountAndElements)
{
    CmLinkedList list;
    list.setOwnership(CmContainer::kOwned);
    list.add(new CmString("a"));
    list.add(new CmString("bc"));

    Bytes expected;
    // The class of an object carries tag -1, and bases that are not yet in the stream go before it
    // with tag -2.
    expected.entry(-2, "CmContainer").entry(-2, "CmObject").entry(-1, "CmLinkedList");
    // The length of the list's body is known only after the body is built, so its position is kept
    // and a zero holds the place.
    const int32_t listLength = expected.size();
    expected.i32(0); // patched below
    const int32_t bodyStart = expected.size();
    // Mode 1 is kOwned and 2 is the number of elements.
    expected.i16(1).i32(2);
    // CmObject is already in the stream from the list's own entry, so CmString needs no base entry
    // before it. Its position is kept because the second string refers back to it.
    const int32_t stringTag = expected.size();
    expected.entry(-1, "CmString").i32(6).str("a");
    expected.i32(seen(stringTag)).i32(7).str("bc");
    // Comes to 50 bytes: 6 for mode and count, 29 for the first string with its class entry, and
    // 15 for the second, which has only a class reference.
    const int32_t body = expected.size() - bodyStart;
    for (int i = 0; i < 4; ++i)
        expected.data[size_t(listLength + i)] = char(uint32_t(body) >> (8 * i));
    EXPECT_EQ(written(&list), expected.data);
}

TEST_F(ContainerArchiveTest, ArrayWritesItsGrowthStepFirst)
{
    // The body alone, through an archive that writes no objects.
    FMemoryStream stream;
    // Each object and class operation fails or gives null, so save and load succeed only if an
    // empty array never calls on them or passes over their result.
    struct BodyArchive : FArchive
    {
        using FArchive::FArchive;
        bool writeObjectEx(CmObject*, bool) override { return false; }
        CmObject* readObjectEx(const char*, bool) override { return nullptr; }
        bool writeClass(const CmClassRecord*) override { return false; }
        const CmClassRecord* readClass() override { return nullptr; }
    } archive(&stream, true);
    CmArray empty(0, 10);
    EXPECT_TRUE(empty.save(archive));
    // Growth step in four bytes, then the mode in two and the count in four. The mode is 0 because
    // none was set.
    EXPECT_EQ(contentOf(stream), Bytes().i32(10).i16(0).i32(0).data);

    // Loading an empty block adds nothing and takes the mode.
    FMemoryStream source;
    const std::string block = Bytes().i32(4).i16(2).i32(0).data;
    source.write(block.data(), int64_t(block.size()));
    source.rewind();
    BodyArchive reader(&source, false);
    CmArray loaded;
    EXPECT_TRUE(loaded.load(reader));
    EXPECT_EQ(loaded.getGrowthStep(), 4);
    EXPECT_EQ(loaded.getOwnership(), CmContainer::kShared);
    EXPECT_TRUE(loaded.isEmpty());
}

// Every container class reads back its class, mode, elements and order.
TEST_F(ContainerArchiveTest, RoundTripsOfEveryContainer)
{
    struct Case
    {
        const char* name;
        // Makes the source container afresh for each mode, so the second pass does not start with
        // elements of the first.
        std::function<CmContainer*()> make;
        std::vector<std::string> texts; // in iteration order after loading
    };
    // The texts are added as b, c, a. Sequential containers must give them back in that order
    // after loading, while the sorted ones give a, b, c however they were filled.
    const std::vector<std::string> inOrder{"b", "c", "a"};
    const std::vector<std::string> sorted{"a", "b", "c"};
    const Case cases[] = {
        {"CmLinkedList", [] { return new CmLinkedList; }, inOrder},
        {"CmStack", [] { return new CmStack; }, inOrder},
        {"CmQueue", [] { return new CmQueue; }, inOrder},
        {"CmArray", [] { return new CmArray(0, 2); }, inOrder},
        {"CmOrderedArray", [] { return new CmOrderedArray; }, sorted},
        {"CmBTree", [] { return new CmBTree(5); }, sorted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int16_t mode : {CmContainer::kOwned, CmContainer::kShared}) {
            releaseObjectPointer source(c.make());
            auto* container = static_cast<CmContainer*>(source.get());
            container->setOwnership(mode);
            for (const char* text : {"b", "c", "a"}) {
                auto* string = new CmString(text);
                container->add(string);
                // In shared mode the container takes a reference of its own, so the one from
                // creation is dropped here. In owned mode the container takes over that first
                // reference, and dropping it would destroy the string too early.
                if (mode == CmContainer::kShared)
                    string->removeReference();
            }
            // Asks for the base class by name, which every container here must satisfy. The exact
            // class is checked afterwards.
            ReadResult result = readBack(written(container), "CmContainer");
            ASSERT_NE(result.object, nullptr);
            releaseObjectPointer loaded(result.object);
            EXPECT_EQ(result.status, FArchive::kOk);
            EXPECT_STREQ(result.object->getClassName(), c.name);
            auto* back = static_cast<CmContainer*>(result.object);
            EXPECT_EQ(back->getOwnership(), mode);
            EXPECT_EQ(textsOf(*back), c.texts);
            // Loading takes no reference beyond the one the archive hands over.
            CmIterator* iterator = back->newIterator();
            while (!iterator->done())
                EXPECT_EQ(iterator->next()->getRefCount(), 1);
            delete iterator;
        }
    }
}

TEST_F(ContainerArchiveTest, ArrayKeepsItsGrowthStepAndLoadsAllElementsWhateverTheStep)
{
    // Covers a step of zero, the smallest step and the largest int32_t. Loading has to give back
    // the step unchanged and still hold all five numbers.
    for (int32_t step : {0, 1, 10, 0x7FFFFFFF}) {
        SCOPED_TRACE(step);
        CmArray array(5, step);
        array.setOwnership(CmContainer::kOwned);
        for (int32_t i = 0; i < 5; ++i)
            array.add(new StoredNumber(i));
        ReadResult result = readBack(written(&array));
        releaseObjectPointer loaded(result.object);
        auto* back = cmCast<CmArray>(result.object);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getGrowthStep(), step);
        ASSERT_EQ(back->count(), 5);
        // The table grows with what is read, not with the stored step.
        EXPECT_LE(back->getSize(), 16);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(static_cast<StoredNumber*>(back->at(i))->value, i);
    }
}

TEST_F(ContainerArchiveTest, SharedElementsStayShared)
{
    auto* shared = new StoredNumber(7);
    CmLinkedList outer;
    outer.setOwnership(CmContainer::kOwned);
    auto* first = new CmArray;
    auto* second = new CmArray;
    first->setOwnership(CmContainer::kShared);
    second->setOwnership(CmContainer::kShared);
    first->add(shared);
    second->add(shared);
    // The two arrays hold a reference each, so without the one from creation the count is 2, the
    // same count that the loaded copy must show.
    shared->removeReference();
    outer.add(first);
    outer.add(second);

    ReadResult result = readBack(written(&outer));
    releaseObjectPointer loaded(result.object);
    auto* back = cmCast<CmLinkedList>(result.object);
    ASSERT_NE(back, nullptr);
    auto* a = static_cast<CmArray*>(back->at(0));
    auto* b = static_cast<CmArray*>(back->at(1));
    ASSERT_EQ(a->count(), 1);
    // The same address in both arrays proves that the second occurrence was read as a reference
    // and not as another object.
    EXPECT_EQ(a->at(0), b->at(0));
    EXPECT_EQ(a->at(0)->getRefCount(), 2);
    // One number from the source and one from the archive. Loading it once per array would make
    // three.
    EXPECT_EQ(StoredNumber::live(), 2);
}

TEST_F(ContainerArchiveTest, TruncatedOrFalseCountsFailAndKeepWhatWasRead)
{
    CmLinkedList list;
    list.setOwnership(CmContainer::kOwned);
    for (int32_t i = 0; i < 3; ++i)
        list.add(new StoredNumber(i));
    const std::string bytes = written(&list);

    // The body read directly: two elements arrive, the third does not.
    for (int32_t cut : {4, 20}) {
        SCOPED_TRACE(cut);
        ReadResult result = readBack(bytes.substr(0, bytes.size() - size_t(cut)));
        EXPECT_EQ(result.object, nullptr);
        EXPECT_NE(result.status, FArchive::kOk);
        // A failed read has to release the list together with the numbers it had already loaded,
        // which leaves those of the source.
        EXPECT_EQ(StoredNumber::live(), 3) << "only the source's numbers live";
    }

    // A count far above what is stored ends at the first entry that is not there.
    FMemoryStream stream;
    // Mode 1, a count of 2147483647, and then only four zero bytes. The load has to stop there
    // instead of trusting the count, for example by reserving room for it.
    const std::string body = Bytes().i16(1).i32(0x7FFFFFFF).i32(0).data;
    stream.write(body.data(), int64_t(body.size()));
    stream.rewind();
    FObjectArchive archive(&stream, false);
    CmLinkedList loaded;
    EXPECT_FALSE(loaded.load(archive));
    // The mode comes before the elements in the stream, so it has been taken over although the
    // load fails later.
    EXPECT_EQ(loaded.getOwnership(), CmContainer::kOwned);
    EXPECT_TRUE(loaded.isEmpty());
}

TEST_F(ContainerArchiveTest, ContainerHoldingItselfIsRefused)
{
    // An array whose one element refers back to the array.
    Bytes bytes;
    bytes.entry(-2, "CmContainer").entry(-2, "CmObject").entry(-1, "CmArray");
    const int32_t lengthField = bytes.size();
    // The body is 14 bytes: step 4, mode 2, count 4 and one element of 4. That element is the
    // position of the array's own length field, so it names the object that is still being loaded.
    bytes.i32(14).i32(10).i16(1).i32(1).i32(lengthField);
    ReadResult result = readBack(bytes.data);
    EXPECT_EQ(result.object, nullptr);
    EXPECT_EQ(result.status, FArchive::kLoadFailed);
}

TEST(ContainerOwnership, SavedAndLoadedAlone)
{
    FMemoryStream stream;
    CmLinkedList list;
    list.setOwnership(CmContainer::kShared);
    EXPECT_TRUE(list.saveOwnership(stream));
    // The mode alone takes two bytes, low byte first. The length is passed explicitly because the
    // text holds a zero byte.
    EXPECT_EQ(contentOf(stream), std::string("\x02\x00", 2));
    stream.rewind();
    CmLinkedList other;
    EXPECT_TRUE(other.loadOwnership(stream));
    EXPECT_EQ(other.getOwnership(), CmContainer::kShared);
}

// ---- associations and dictionaries ----

TEST_F(ContainerArchiveTest, AssociationWritesKeyThenValue)
{
    CmString key("k");
    CmString value("v");
    // Key and value are locals that the association merely points to. It does not release them
    // when it goes out of scope.
    CmAssociation association(&key, &value);
    Bytes expected;
    expected.entry(-2, "CmObject").entry(-1, "CmAssociation");
    const int32_t lengthField = expected.size();
    // Holds the place of the body length until the body is complete.
    expected.i32(0);
    const int32_t bodyStart = expected.size();
    const int32_t stringTag = expected.size();
    expected.entry(-1, "CmString").i32(6).str("k");
    expected.i32(seen(stringTag)).i32(6).str("v");
    // Comes to 43 bytes: 29 for the key with its class entry and 14 for the value, which refers
    // back to that entry. No mode or count is stored.
    const int32_t body = expected.size() - bodyStart;
    for (int i = 0; i < 4; ++i)
        expected.data[size_t(lengthField + i)] = char(uint32_t(body) >> (8 * i));
    EXPECT_EQ(written(&association), expected.data);

    // Reads the bytes built by hand, not the writer's output, so the reader is held to the format
    // by itself.
    ReadResult result = readBack(expected.data);
    ASSERT_NE(result.object, nullptr);
    auto* back = static_cast<CmAssociation*>(result.object);
    EXPECT_TRUE(back->getKey()->isEqual(&key));
    EXPECT_TRUE(back->getValue()->isEqual(&value));
    // Read on its own, it gives back its key and value when dropped.
    back->removeReference();
}

TEST_F(ContainerArchiveTest, AssociationNeedsAKeyAndMayHaveANullValue)
{
    struct Case
    {
        bool withKey;
        bool withValue;
        bool loads;
    };
    // Only a missing key makes the load fail. A missing value is written and read back as null.
    const Case cases[] = {{true, true, true}, {true, false, true}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withKey << c.withValue);
        auto* key = c.withKey ? new StoredNumber(1) : nullptr;
        auto* value = c.withValue ? new StoredNumber(2) : nullptr;
        CmAssociation association(key, value);
        // Has to come before the references are dropped. The association takes none of its own, so
        // the numbers die below while it is still in scope, and it must not be used after that.
        const std::string bytes = written(&association);
        if (key)
            key->removeReference();
        if (value)
            value->removeReference();
        ReadResult result = readBack(bytes);
        EXPECT_EQ(result.object != nullptr, c.loads);
        if (auto* back = static_cast<CmAssociation*>(result.object)) {
            EXPECT_EQ(back->getValue() != nullptr, c.withValue);
            back->removeReference();
        } else {
            EXPECT_EQ(result.status, FArchive::kLoadFailed);
        }
        EXPECT_EQ(StoredNumber::live(), 0);
    }
}

TEST_F(ContainerArchiveTest, AssociationRefusedAfterItsLoadGivesBackKeyAndValue)
{
    auto* key = new StoredNumber(1);
    auto* value = new StoredNumber(2);
    CmAssociation association(key, value);
    std::string bytes = written(&association);
    key->removeReference();
    value->removeReference();
    // A body said to end beyond the data: the load succeeds, the reader refuses it.
    Bytes header;
    // Built only for its size, which is the offset of the association's length field in the bytes
    // written above.
    header.entry(-2, "CmObject").entry(-1, "CmAssociation");
    const size_t lengthField = size_t(header.size());
    // Adding one to the second byte raises the little-endian length by 256, here from 43 to 299,
    // far past the end of the data.
    bytes[lengthField + 1] = char(bytes[lengthField + 1] + 1);
    ReadResult result = readBack(bytes);
    EXPECT_EQ(result.object, nullptr);
    EXPECT_NE(result.status, FArchive::kOk);
    // Key and value were loaded before the refusal, so dropping the association has to release
    // them as well.
    EXPECT_EQ(StoredNumber::live(), 0);
}

TEST_F(ContainerArchiveTest, AssociationWhoseKeyLeadsBackIsRefused)
{
    // Key is the association itself.
    Bytes self;
    self.entry(-2, "CmObject").entry(-1, "CmAssociation");
    const int32_t selfLength = self.size();
    // The body is two references of four bytes. The key gives the position of this association's
    // own length field, and the value is zero.
    self.i32(8).i32(selfLength).i32(0);
    ReadResult result = readBack(self.data);
    EXPECT_EQ(result.object, nullptr);
    EXPECT_EQ(result.status, FArchive::kLoadFailed);

    // A's key is B, whose key is A.
    Bytes ring;
    ring.entry(-2, "CmObject");
    const int32_t associationTag = ring.size();
    ring.entry(-1, "CmAssociation");
    const int32_t outerLength = ring.size();
    // A's body is 20 bytes: 16 for B and 4 for A's zero value. B consists of a class reference,
    // its length 8, a key that gives the position of A's length field, and a zero value.
    ring.i32(20).i32(seen(associationTag)).i32(8).i32(outerLength).i32(0).i32(0);
    result = readBack(ring.data);
    EXPECT_EQ(result.object, nullptr);
    EXPECT_NE(result.status, FArchive::kOk);
}

TEST_F(ContainerArchiveTest, DictionaryRoundTripInEveryMode)
{
    for (int16_t mode : {CmContainer::kOwned, CmContainer::kShared}) {
        SCOPED_TRACE(mode);
        CmBTreeDictionary dictionary;
        dictionary.setOwnership(mode);
        const char* pairs[][2] = {{"b", "2"}, {"a", "1"}, {"c", nullptr}};
        for (auto& pair : pairs) {
            auto* key = new CmString(pair[0]);
            auto* value = pair[1] ? new CmString(pair[1]) : nullptr;
            dictionary.add(key, value);
            // As with plain containers, a shared dictionary takes its own references to key and
            // value, so the ones from creation are dropped. An owned one has taken those over.
            if (mode == CmContainer::kShared) {
                key->removeReference();
                if (value)
                    value->removeReference();
            }
        }
        ReadResult result = readBack(written(&dictionary));
        ASSERT_NE(result.object, nullptr);
        auto* back = cmCast<CmBTreeDictionary>(result.object);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getOwnership(), mode);
        // The pairs were added as b, a, c and come back sorted by key. The null value of "c"
        // survives the trip.
        EXPECT_EQ(textsOf(*back), (std::vector<std::string>{"a=1", "b=2", "c=null"}));
        // A separate string with equal text is enough for lookup and removal, since keys are
        // matched by content.
        CmString a("a");
        EXPECT_EQ(back->lookup(&a)->getRefCount(), 1);
        // Removing gives back association, key and value (checked by the sanitizer).
        EXPECT_TRUE(back->remove(&a));
        std::unique_ptr<CmIterator> iterator(back->newIterator());
        // With "a" gone, this takes out the entry the new iterator stands on. Both ways of removal
        // have to work on loaded entries, and the last entry is left for the dictionary's own
        // release.
        EXPECT_TRUE(back->removeCurrent(iterator.get()));
        result.object->removeReference();
    }
}

TEST_F(ContainerArchiveTest, DictionaryWithARepeatedKeyFailsWithoutLeaks)
{
    std::string bytes;
    {
        CmBTreeDictionary dictionary;
        // The dictionary owns its numbers and ends with this block, so the count at the end of the
        // test covers only what the read made.
        dictionary.setOwnership(CmContainer::kOwned);
        dictionary.add(new StoredNumber(101), new StoredNumber(201));
        dictionary.add(new StoredNumber(102), new StoredNumber(202));
        bytes = written(&dictionary);
    }
    // The second key becomes equal to the first.
    const std::string second = Bytes().i32(4).i32(102).data;
    const size_t at = bytes.find(second);
    ASSERT_NE(at, std::string::npos);
    // The replacement is as long as what it replaces, so the lengths and positions stored
    // elsewhere in the archive stay right.
    bytes.replace(at, second.size(), Bytes().i32(4).i32(101).data);

    ReadResult result = readBack(bytes);
    EXPECT_EQ(result.object, nullptr);
    EXPECT_EQ(result.status, FArchive::kLoadFailed);
    EXPECT_EQ(StoredNumber::live(), 0) << "the refused association took its key and value along";
}

// Containers whose stored mode releases nothing: 0, and a value that is no mode.
struct NonReleasingCase
{
    const char* name;
    std::function<CmContainer*()> make;
    // Tells whether the container is filled with pairs of key and value or with single elements.
    bool keyed;
};

const NonReleasingCase kNonReleasing[] = {
    {"CmLinkedList", [] { return new CmLinkedList; }, false},
    {"CmOrderedArray", [] { return new CmOrderedArray; }, false},
    {"CmArray", [] { return new CmArray(0, 2); }, false},
    {"CmBTreeDictionary", [] { return new CmBTreeDictionary; }, true},
    {"CmHashDictionary", [] { return new CmHashDictionary; }, true},
};

// Three numbers (as keys and values of a dictionary) in a container of that
// mode; `keeper` holds the numbers themselves.
CmContainer* filledWithNumbers(const NonReleasingCase& c, int16_t mode, CmLinkedList& keeper)
{
    CmContainer* container = c.make();
    container->setOwnership(mode);
    for (int32_t i = 0; i < 3; ++i) {
        auto* number = new StoredNumber(i);
        keeper.add(number);
        if (c.keyed) {
            // Values are 10, 11 and 12 for the keys 0, 1 and 2, so no value equals a key.
            auto* value = new StoredNumber(10 + i);
            keeper.add(value);
            // A null result of the cast means the hash dictionary, the only other keyed container
            // in the table.
            auto* dictionary = cmCast<CmBTreeDictionary>(container);
            if (dictionary)
                dictionary->add(number, value);
            else
                static_cast<CmHashDictionary*>(container)->add(number, value);
        } else {
            container->add(number);
        }
    }
    return container;
}

template <class Archive>
std::string writtenBy(CmObject* object)
{
    FMemoryStream stream;
    Archive archive(&stream, true);
    EXPECT_TRUE(archive.writeObject(object));
    return contentOf(stream);
}

template <class Archive>
void readAndDrop(const std::string& bytes)
{
    FMemoryStream stream;
    stream.write(bytes.data(), int64_t(bytes.size()));
    stream.rewind();
    Archive archive(&stream, false);
    // A cut archive gives null, and then the read itself must already have released everything it
    // made.
    if (CmObject* object = archive.readObject(nullptr))
        object->removeReference();
}

TEST_F(ContainerArchiveTest, LoadsInAModeThatReleasesNothingGiveTheirElementsBack)
{
    using Write = std::string (*)(CmObject*);
    using Read = void (*)(const std::string&);
    const std::pair<Write, Read> archives[] = {{&writtenBy<FObjectArchive>, &readAndDrop<FObjectArchive>},
                                               {&writtenBy<FBinaryArchive>, &readAndDrop<FBinaryArchive>}};
    for (const NonReleasingCase& c : kNonReleasing) {
        // Mode 0 and the unknown mode 7 have to behave alike: the container releases nothing by
        // its mode, yet what loading created must still be given back.
        for (int16_t mode : {CmContainer::kNotOwned, int16_t(7)}) {
            for (const auto& [write, read] : archives) {
                std::string bytes;
                {
                    CmLinkedList keeper;
                    keeper.setOwnership(CmContainer::kOwned);
                    // Declared after the keeper and therefore destroyed before it, so the
                    // container is gone by the time the numbers are released.
                    releaseObjectPointer source(filledWithNumbers(c, mode, keeper));
                    bytes = write(source.get());
                }
                // The originals must be gone here, or the counts after each read could not tell a
                // leak from a source number.
                ASSERT_EQ(StoredNumber::live(), 0);
                // Whole, and cut inside the last number: the load fails there.
                for (size_t cut : {size_t(0), size_t(2)}) {
                    read(bytes.substr(0, bytes.size() - cut));
                    EXPECT_EQ(StoredNumber::live(), 0) << c.name << " mode " << mode << " cut " << cut;
                    // Clears the count after a failure, so one leak is not reported again for each
                    // later combination.
                    StoredNumber::live() = 0;
                }
            }
        }
    }
}

TEST_F(ContainerArchiveTest, LoadedElementsStayWhileTheContainerLives)
{
    CmLinkedList keeper;
    keeper.setOwnership(CmContainer::kOwned);
    std::string bytes;
    {
        releaseObjectPointer source(filledWithNumbers(kNonReleasing[0], CmContainer::kNotOwned, keeper));
        bytes = written(source.get());
    }
    // Releases the source numbers. The list that pointed to them ended with the block above, and
    // from here on the count covers loaded numbers only.
    keeper.removeAll();
    ReadResult result = readBack(bytes);
    ASSERT_NE(result.object, nullptr);
    auto* list = static_cast<CmContainer*>(result.object);
    EXPECT_EQ(list->getOwnership(), CmContainer::kNotOwned);
    // Taken out in mode 0, an element is still the caller's to use.
    CmObject* first = list->at(0);
    EXPECT_TRUE(list->remove(first));
    EXPECT_EQ(cmCast<StoredNumber>(first)->value, 0);
    // Still three after the removal: the list keeps the reference taken by loading apart from its
    // elements, and gives it back for the removed number too when it is released itself.
    EXPECT_EQ(StoredNumber::live(), 3);
    result.object->removeReference();
    EXPECT_EQ(StoredNumber::live(), 0);
}

TEST_F(ContainerArchiveTest, RestoresInAModeThatReleasesNothingGiveTheirElementsBack)
{
    for (int16_t mode : {CmContainer::kNotOwned, int16_t(7)}) {
        FAttributes set;
        {
            CmLinkedList keeper;
            keeper.setOwnership(CmContainer::kOwned);
            releaseObjectPointer source(filledWithNumbers(kNonReleasing[0], mode, keeper));
            ASSERT_TRUE(source.get()->storeAttributes(set));
            // Through the binary attribute form: the elements come back as
            // wrappers that make the numbers when asked.
            FMemoryStream stream;
            FBinaryArchiveContext writer(&stream, true);
            ASSERT_TRUE(writeBinaryAttributesTop(writer, set));
            stream.rewind();
            // Empties the set before reading, so its contents can come only from the stream and
            // not from the source list.
            set.removeAll();
            FBinaryArchiveContext reader(&stream, false);
            ASSERT_TRUE(readBinaryAttributesTop(reader, set));
        }
        // The original numbers ended with the keeper, and the elements read back have not made
        // theirs yet. Those appear during the restore below.
        ASSERT_EQ(StoredNumber::live(), 0);
        {
            CmLinkedList restored;
            ASSERT_TRUE(restored.restoreAttributes(set));
            EXPECT_EQ(restored.count(), 3);
            // Clearing the set drops its hold on the elements, so the count of three that follows
            // rests on the restored list alone.
            set.removeAll();
            EXPECT_EQ(StoredNumber::live(), 3) << "the restored list keeps its elements";
        }
        EXPECT_EQ(StoredNumber::live(), 0) << "mode " << mode;
        // Lets the second mode start from zero even if the first one leaked.
        StoredNumber::live() = 0;
    }
}

TEST_F(ContainerArchiveTest, AssociationsInAListGiveBackTheirKeysAndValues)
{
    // Only dictionaries release what an association holds; a list that
    // loads associations keeps what their loads took and gives it back.
    std::string bytes;
    {
        auto* key = new StoredNumber(1);
        auto* value = new StoredNumber(2);
        CmLinkedList list;
        list.setOwnership(CmContainer::kOwned);
        // The list owns the association but not the numbers inside it, so the test keeps its own
        // references and drops them once the bytes are written.
        list.add(new CmAssociation(key, value));
        bytes = written(&list);
        key->removeReference();
        value->removeReference();
    }
    ReadResult result = readBack(bytes);
    ASSERT_NE(result.object, nullptr);
    // The key and value made by loading, now that the originals are gone.
    EXPECT_EQ(StoredNumber::live(), 2);
    result.object->removeReference();
    // Releasing the list has to reach the key and value as well, although its mode covers only the
    // association.
    EXPECT_EQ(StoredNumber::live(), 0);
}

} // namespace
