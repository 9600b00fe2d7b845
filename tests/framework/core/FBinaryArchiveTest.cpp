/*
 * Compares what FBinaryArchive writes with hand-built bytes, and reads back sound and damaged
 * streams. Classes and objects draw their numbers from one count, in the order they are met: a tag
 * of -1 introduces a class, a tag with the high bit set names an earlier one, 0 is null, and
 * another positive number repeats an object. Reader joins a stream and an archive and keeps what
 * it read alive until it is destroyed. The fixture then checks that no test object is left, so
 * references must balance in every test.
 */
#include "framework/core/FBinaryArchive.h"

#include "framework/core/FMemoryStream.h"
#include "tests/framework/core/ArchiveTestObjects.h"

#include <gtest/gtest.h>

#include <memory>

namespace fbinaryarchivetest {

namespace {

using archivetest::Bytes;

// Class number 1 becomes 0x80000001. The bits are joined unsigned because 0x80000000 does not fit
// an int32_t.
constexpr int32_t classNumber(int32_t number)
{
    return int32_t(0x80000000u | uint32_t(number));
}

// A stream without data gives an empty text, since a std::string must not be built from a null
// pointer.
std::string contentOf(const FMemoryStream& stream)
{
    if (!stream.getData())
        return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

class Reader
{
public:
    explicit Reader(const std::string& bytes) : stream(new FMemoryStream)
    {
        stream->write(bytes.data(), int64_t(bytes.size()));
        stream->rewind();
        archive = std::make_unique<FBinaryArchive>(stream, false);
    }
    ~Reader()
    {
        // The archive works on the stream, so it goes first. The objects in "held" are released
        // after this body, when the members are destroyed.
        archive.reset();
        stream->release();
    }
    // A copy would release the same stream a second time.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Takes charge of the reference that comes with each object, so tests use the plain pointer
    // and do not release it. An object read twice is held twice.
    CmObject* read(const char* className = nullptr, bool allowReference = true)
    {
        CmObject* object = archive->readObjectEx(className, allowReference);
        if (object)
            held.push_back(std::make_unique<releaseObjectPointer>(object));
        return object;
    }
    int32_t status() { return archive->getStatus(); }

    FMemoryStream* stream;
    std::unique_ptr<FBinaryArchive> archive;
    std::vector<std::unique_ptr<releaseObjectPointer>> held;
};

class BinaryArchiveTest : public testing::Test
{
protected:
    // Starts from zero so that a leak in one test does not fail the next.
    void SetUp() override { archivetest::liveObjects() = 0; }
    void TearDown() override { EXPECT_EQ(archivetest::liveObjects(), 0) << "objects leaked"; }
};

// An object of another class gives INT32_MIN, which the tests do not store, so a wrong object
// shows up as a failed comparison.
int32_t itemValue(CmObject* object)
{
    auto* item = cmCast<ArItem>(object);
    return item ? item->value : INT32_MIN;
}

TEST_F(BinaryArchiveTest, NumbersClassesAndObjectsInWritingOrder)
{
    auto* first = new ArItem(1);
    auto* second = new ArItem(2);
    auto* node = new ArNode(3);
    node->addReference();
    node->setChild(node);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObject(first));
        EXPECT_TRUE(archive.writeObject(second));
        EXPECT_TRUE(archive.writeObject(first));
        EXPECT_TRUE(archive.writeObjectEx(second, false));
        EXPECT_TRUE(archive.writeObject(nullptr));
        EXPECT_TRUE(archive.writeObject(node));
        EXPECT_EQ(archive.getStatus(), FArchive::kOk);
    }
    // ArItem is 1, "first" 2, "second" 3, ArNode 4 and the node 5. The second copy of "second"
    // takes no number; if it did, ArNode would be 5 and the node 6.
    Bytes expected;
    expected.i32(-1).str("ArItem").i16(0).i32(1); // class 1, object 2
    expected.i32(classNumber(1)).i32(2);          // object 3
    expected.i32(2);
    expected.i32(classNumber(1)).i32(2);          // in full, no number
    expected.i32(0);
    expected.i32(-1).str("ArNode").i16(1).i32(3).i32(5); // class 4, object 5 holding itself
    EXPECT_EQ(contentOf(stream), expected.text);

    Reader reader(expected.text);
    CmObject* a = reader.read("ArItem");
    CmObject* b = reader.read("ArItem");
    EXPECT_EQ(itemValue(a), 1);
    EXPECT_EQ(itemValue(b), 2);
    EXPECT_EQ(reader.read(), a);
    // Reads with references off, just as this object was written, so that the reader gives it no
    // number either and its table matches the writer's.
    CmObject* c = reader.read(nullptr, false);
    EXPECT_NE(c, b);
    EXPECT_EQ(itemValue(c), 2);
    EXPECT_EQ(reader.read(), nullptr);
    auto* copy = static_cast<ArNode*>(reader.read("ArNode"));
    ASSERT_NE(copy, nullptr);
    // Its reference to itself names an object still being read: refused.
    EXPECT_EQ(copy->child, nullptr);
    EXPECT_EQ(copy->loadedVersion, 1);
    EXPECT_EQ(reader.status(), FArchive::kReadError);

    first->removeReference();
    second->removeReference();
    node->removeReference();
}

TEST_F(BinaryArchiveTest, ARingOfReferencesIsRefusedWithoutALeak)
{
    // A holds B, which refers back to A while A is still being read.
    auto* a = new ArNode(1);
    auto* b = new ArNode(2);
    a->setChild(b);
    // "a" took over the first reference to "b"; this one is the test's own and is released at the
    // end.
    b->addReference();
    b->child = a;
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        archive.writeObject(a);
    }
    // The back link was set without a reference to "a", so it is cleared before "b" can release
    // what it does not hold.
    b->child = nullptr;
    a->removeReference();
    b->removeReference();

    Reader reader(contentOf(stream));
    auto* copy = static_cast<ArNode*>(reader.read("ArNode"));
    ASSERT_NE(copy, nullptr);
    auto* inner = cmCast<ArNode>(copy->child);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->child, nullptr);
    EXPECT_EQ(reader.status(), FArchive::kReadError);
}

TEST_F(BinaryArchiveTest, StandAloneClasses)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeClass(&ArDerived::classRecord));
        EXPECT_TRUE(archive.writeClass(&ArDerived::classRecord));
    }
    // The first mention is -1, the name and the version, 3; the second is just the tag for class
    // number 1.
    EXPECT_EQ(contentOf(stream), Bytes().i32(-1).str("ArDerived").i16(3).i32(classNumber(1)).text);
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    EXPECT_EQ(archive.readClass(), &ArDerived::classRecord);
    EXPECT_EQ(archive.readClass(), &ArDerived::classRecord);
    EXPECT_EQ(archive.getVersion(), 0) << "reading a class leaves the version alone";
}

TEST_F(BinaryArchiveTest, FailedSaveIsReported)
{
    auto* bad = new ArUnsaveable;
    FMemoryStream stream;
    FBinaryArchive archive(&stream, true);
    EXPECT_FALSE(archive.writeObject(bad));
    EXPECT_EQ(archive.getStatus(), FArchive::kReadError);
    bad->removeReference();
}

TEST_F(BinaryArchiveTest, NewObjectOfAnotherClassThanAskedIsGivenBack)
{
    auto* item = new ArItem(1);
    auto* after = new ArItem(2);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        archive.writeObject(item);
        // The second writing is only the number 2, which the reader later meets after the object
        // itself was given back.
        archive.writeObject(item);
        archive.writeObject(after);
    }
    item->removeReference();
    after->removeReference();

    Reader reader(contentOf(stream));
    EXPECT_EQ(reader.read("ArNode"), nullptr);
    EXPECT_EQ(reader.status(), FArchive::kClassMismatch);
    EXPECT_EQ(archivetest::liveObjects(), 0);
    // The status is set back by hand, so the next check sees a new failure and not the old one.
    reader.archive->setStatus(FArchive::kOk);
    EXPECT_EQ(reader.read(), nullptr) << "its number stands for nothing now";
    EXPECT_EQ(reader.status(), FArchive::kReadError);
    reader.archive->setStatus(FArchive::kOk);
    EXPECT_EQ(itemValue(reader.read("ArItem")), 2) << "its body was read, so the reader stays in step";
}

TEST_F(BinaryArchiveTest, ObjectWhoseLoadFailedIsNotHandedOutAgain)
{
    auto* child = new ArItem(7);
    // The value kFailValue makes the node's load fail after it was written normally. The node
    // takes over one reference to the child; the one added next is the test's.
    auto* failing = new ArNode(ArNode::kFailValue, child);
    child->addReference();
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        archive.writeObject(failing);
        archive.writeObject(failing);
        archive.writeObject(child);
    }
    failing->removeReference();
    child->removeReference();

    Reader reader(contentOf(stream));
    EXPECT_EQ(reader.read(), nullptr);
    EXPECT_EQ(reader.status(), FArchive::kLoadFailed);
    // Two numbers follow: the first names the failed node, the second the child read inside it.
    // Both must be refused, since both objects are gone.
    for (int i = 0; i < 2; ++i) {
        reader.archive->setStatus(FArchive::kOk);
        EXPECT_EQ(reader.read(), nullptr);
        EXPECT_EQ(reader.status(), FArchive::kReadError);
    }
    EXPECT_EQ(archivetest::liveObjects(), 0);
}

TEST_F(BinaryArchiveTest, RefusedObjectThatHoldsItselfIsGivenBack)
{
    auto* list = new ArList;
    list->addShared(list);
    list->add(new ArItem(5));
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        archive.writeObject(list);
    }
    // The list holds itself, so it must be emptied before the test's own reference is dropped, or
    // it would never go away.
    list->clear();
    list->removeReference();

    // One element more than there are: the load fails holding itself and the item.
    std::string bytes = contentOf(stream);
    // Skips the tag (4), the name's length (4), the name with its 0 (7) and the version (2): the
    // count starts at byte 17. Its low byte comes first, so changing 2 to 3 there is enough.
    const size_t countAt = 4 + 4 + sizeof("ArList") + 2;
    ASSERT_EQ(bytes[countAt], 2);
    bytes[countAt] = 3;
    Reader reader(bytes);
    EXPECT_EQ(reader.read(), nullptr);
    EXPECT_EQ(reader.status(), FArchive::kLoadFailed);
    EXPECT_EQ(archivetest::liveObjects(), 0);
}

TEST_F(BinaryArchiveTest, NestingDeeperThanTheLimitFails)
{
    ArNode* top = new ArNode(0);
    ArNode* node = top;
    // Makes a chain of kMaxDepth + 10 nodes, counting the top one. Writing it succeeds; the limit
    // is met on reading.
    for (int i = 1; i < FBinaryArchive::kMaxDepth + 10; ++i) {
        auto* next = new ArNode(i);
        node->setChild(next);
        node = next;
    }
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObject(top));
    }
    top->removeReference();
    Reader reader(contentOf(stream));
    reader.read();
    EXPECT_EQ(reader.status(), FArchive::kReadError);
}

struct BadInput
{
    const char* name;
    std::string bytes;
    int32_t status;
};

// Deriving from the fixture applies the leak check to each damaged input as well.
class BinaryArchiveBadInputTest : public BinaryArchiveTest, public testing::WithParamInterface<BadInput>
{
};

TEST_P(BinaryArchiveBadInputTest, ReadsAsNullWithTheStatus)
{
    Reader reader(GetParam().bytes);
    CmObject* last = nullptr;
    // Reads until the input is used up or a read fails. Where a good item comes first, the loop
    // passes it and "last" ends as the result of the bad tag. Empty input never enters the loop,
    // so it gets one read of its own.
    while (reader.stream->tell() < reader.stream->getSize() && reader.status() == FArchive::kOk)
        last = reader.read();
    if (GetParam().bytes.empty())
        last = reader.read();
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(reader.status(), GetParam().status);
}

// Must stand before the table, which uses it: objects in one source file are initialised in order.
const std::string kItem = Bytes().i32(-1).str("ArItem").i16(0).i32(1).text; // class 1, object 2

// With kItem in front, number 1 is a class and 2 an object, so each can be asked for as the other.
// The last case loses two of the four bytes of the item's value: the object has been made by then,
// so the status is a failed load and not a read error.
const BadInput kBadInputs[] = {
    {"Empty", "", FArchive::kReadError},
    {"ShortTag", "\x01\x02", FArchive::kReadError},
    {"UnknownClass", Bytes().i32(-1).str("Nobody").i16(0).i32(1).text, FArchive::kReadError},
    {"UnreadableName", Bytes().i32(-1).i32(0x7fffffff).text, FArchive::kReadError},
    {"NoVersion", Bytes().i32(-1).str("ArItem").text, FArchive::kReadError},
    {"ClassNumberZero", Bytes().i32(classNumber(0)).text, FArchive::kReadError},
    {"ClassNumberBeyondTheTable", Bytes().i32(classNumber(9)).text, FArchive::kReadError},
    {"ClassNumberOfAnObject", kItem + Bytes().i32(classNumber(2)).text, FArchive::kReadError},
    {"ObjectNumberBeyondTheTable", Bytes().i32(7).text, FArchive::kReadError},
    {"ObjectNumberOfAClass", kItem + Bytes().i32(1).text, FArchive::kReadError},
    {"BodyCutShort", kItem.substr(0, kItem.size() - 2), FArchive::kLoadFailed},
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BinaryArchiveBadInputTest, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace fbinaryarchivetest
