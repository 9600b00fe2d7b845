/*
 * Checks the object archive's stored byte format and its behaviour on good, unknown and damaged
 * data. Many tests build a small object graph, turn it into bytes with written(), and then compare
 * them with a layout spelled out through Bytes or feed them to a Reader. Stored references are
 * stream positions, so the numbers in the expected layouts depend on the exact length of what
 * precedes them. The archive's status is sticky: after an error, reads give null until a test sets
 * it back to kOk. The fixture counts live test objects, so a reference that is never dropped fails
 * the test as well.
 */
#include "framework/core/FArchive.h"

#include "framework/core/CmOrderedArray.h"
#include "framework/core/CmString.h"
#include "framework/core/FMemoryStream.h"
#include "tests/framework/core/ArchiveTestObjects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

ARCHIVE_TEST_OBJECTS_REGISTER();

namespace farchivetest {

// Hands a reference on its child (itself, say) over to the archive.
class ArRetainer : public ArNode
{
    CM_DECLARE_REGISTERED_CLASS(ArRetainer, ArNode)

public:
    bool load(FArchive& archive) override
    {
        bool loaded = ArNode::load(archive);
        // The base load has to run first because it fills child. retainObject takes over the
        // reference added here when it answers true; on a refusal the reference is given back at
        // once. The base's result is returned unchanged, so a failed load can still leave a
        // retained reference with the archive.
        if (child) {
            child->addReference();
            if (!archive.retainObject(child))
                child->removeReference();
        }
        return loaded;
    }
};
// The reader creates objects from the stored class name, so without its registration an ArRetainer
// would read back as null.
CM_REGISTER_CLASS(ArRetainer);

namespace {

using archivetest::Bytes;
using archivetest::renamed;

// Tag of a class that is already in the stream: the position of its entry with the top bit set.
// seen(44) is 0x8000002C, and seen(0) is 0x80000000, so an entry at position 0 stays distinct from
// the plain 0 that stands for null. A reference to an object is the bare position without that
// bit.
constexpr int32_t seen(int32_t position)
{
    return int32_t(0x80000000u | uint32_t(position));
}

std::string contentOf(const FMemoryStream& stream)
{
    // A stream without data gives an empty string. Otherwise the size is passed along, because the
    // bytes contain zeros at which a plain C string would end.
    if (!stream.getData())
        return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// Archives the objects (each with references allowed) and answers the bytes.
std::string written(std::initializer_list<CmObject*> objects)
{
    // The callers keep their references and release the objects themselves. The checks are EXPECT
    // since ASSERT needs a function that returns void.
    FMemoryStream stream;
    FObjectArchive archive(&stream, true);
    for (CmObject* object : objects)
        EXPECT_TRUE(archive.writeObject(object));
    EXPECT_EQ(archive.getStatus(), FArchive::kOk);
    return contentOf(stream);
}

// Reads from a copy of the bytes; keeps the archive alive for the test.
class Reader
{
public:
    explicit Reader(const std::string& bytes) : stream(new FMemoryStream)
    {
        stream->write(bytes.data(), int64_t(bytes.size()));
        // Writing leaves the stream at its end, so it goes back to the start before the archive
        // reads.
        stream->rewind();
        archive = new FObjectArchive(stream, false);
    }
    ~Reader()
    {
        // The archive goes before the stream it reads from. The objects in held are released after
        // this body has run, so they outlive the archive and its table.
        delete archive;
        stream->release();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Hands out a borrowed pointer: the caller's reference goes into held and is dropped with the
    // Reader, so tests must not release the result. The cast to T is unchecked; pass className
    // where the stored class is in question.
    template <class T = CmObject>
    T* read(const char* className = nullptr)
    {
        CmObject* object = archive->readObject(className);
        if (object)
            held.push_back(std::make_unique<releaseObjectPointer>(object));
        return static_cast<T*>(object);
    }
    int32_t status() { return archive->getStatus(); }
    int64_t position() { return stream->tell(); }

    FMemoryStream* stream;
    FObjectArchive* archive;
    std::vector<std::unique_ptr<releaseObjectPointer>> held;
};

class ObjectArchiveTest : public testing::Test
{
protected:
    // Reset so that a leak in one test is not counted against the next. The check in TearDown runs
    // after the test body's locals, Readers included, are gone.
    void SetUp() override { archivetest::liveObjects() = 0; }
    void TearDown() override { EXPECT_EQ(archivetest::liveObjects(), 0) << "objects leaked"; }
};

int32_t itemValue(CmObject* object)
{
    auto* item = cmCast<ArItem>(object);
    // INT32_MIN marks an object that is no ArItem, so a wrong class shows up as a failed
    // comparison instead of a crash.
    return item ? item->value : INT32_MIN;
}

TEST_F(ObjectArchiveTest, WritesClassEntriesBaseEntriesReferencesAndNulls)
{
    auto* derived = new ArDerived(5);
    auto* list = new ArList;
    list->add(derived);
    list->add(new ArItem(6));
    list->addShared(derived);
    list->add(nullptr);
    std::string bytes = written({list});

    // An entry is a tag, a name with its length and closing zero, and a 16-bit version: CmObject
    // takes 4 + 4 + 9 + 2 = 19 bytes. Base entries carry -2, the object's own class -1. The body
    // length follows the class, here 109 - 40 = 69, and later references to the object name the
    // position of that length field.
    Bytes expected;
    expected.i32(-2).str("CmObject").i16(0); // 0
    expected.i32(-1).str("ArList").i16(0);   // 19
    expected.i32(69);                        // 36: body length of the list
    expected.i32(4);                         // 40: count
    expected.i32(-2).str("ArItem").i16(0);   // 44: ArDerived's base
    expected.i32(-1).str("ArDerived").i16(3);
    expected.i32(4).i32(5);                  // 81: length field, value
    expected.i32(seen(44)).i32(4).i32(6);    // ArItem, known from its base entry
    expected.i32(81);                        // the same ArDerived again
    expected.i32(0);                         // null
    EXPECT_EQ(bytes, expected.text);

    {
        Reader reader(bytes);
        auto* copy = reader.read<ArList>("ArList");
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->elements.size(), 4u);
        EXPECT_STREQ(copy->elements[0]->getClassName(), "ArDerived");
        EXPECT_EQ(itemValue(copy->elements[0]), 5);
        EXPECT_EQ(static_cast<ArItem*>(copy->elements[0])->loadedVersion, 3);
        EXPECT_STREQ(copy->elements[1]->getClassName(), "ArItem");
        EXPECT_EQ(itemValue(copy->elements[1]), 6);
        EXPECT_EQ(copy->elements[2], copy->elements[0]);
        // Two from the list, one from the archive's table of read objects.
        EXPECT_EQ(copy->elements[0]->getRefCount(), 3);
        EXPECT_EQ(copy->elements[3], nullptr);
        EXPECT_EQ(reader.status(), FArchive::kOk);
        EXPECT_EQ(reader.archive->getClassVersion("ArDerived"), 3);
        EXPECT_EQ(reader.archive->getClassVersion("ArItem"), 0);
        // A class the archive has not met gives 0, the same answer as a class stored with version
        // 0.
        EXPECT_EQ(reader.archive->getClassVersion("Nobody"), 0);
        EXPECT_EQ(reader.position(), int64_t(bytes.size()));
    }
    list->removeReference();
}

TEST_F(ObjectArchiveTest, OrderedArrayOfTwoStrings)
{
    auto* array = new CmOrderedArray(0, 10);
    array->setOwnership(CmContainer::kOwned);
    // Added out of order: the array sorts its strings, so the bytes below hold ab before cd.
    array->add(new CmString("cd"));
    array->add(new CmString("ab"));
    std::string bytes = written({array});
    array->removeReference();

    Bytes expected;
    expected.i32(-2).str("CmContainer").i16(0);   // 0
    expected.i32(-2).str("CmObject").i16(0);      // 22
    expected.i32(-1).str("CmOrderedArray").i16(0); // 41
    // The body starts at 70, after this field, and ends at 121, which makes 51 bytes.
    expected.i32(51);                             // 66: body length
    expected.i16(1).i32(2);                       // ownership, count
    expected.i32(-1).str("CmString").i16(0);      // 76: its base is known
    expected.i32(7).str("ab");
    expected.i32(seen(76)).i32(7).str("cd");
    EXPECT_EQ(bytes, expected.text);

    Reader reader(bytes);
    auto* copy = reader.read<CmOrderedArray>("CmOrderedArray");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getOwnership(), CmContainer::kOwned);
    ASSERT_EQ(copy->count(), 2);
    EXPECT_STREQ(static_cast<CmString*>(copy->at(0))->text(), "ab");
    EXPECT_STREQ(static_cast<CmString*>(copy->at(1))->text(), "cd");
    EXPECT_EQ(reader.status(), FArchive::kOk);
}

TEST_F(ObjectArchiveTest, ByteSwappedStreamWritesBigEndian)
{
    FMemoryStream stream;
    stream.setByteOrder(1);
    {
        FObjectArchive archive(&stream, true);
        auto* item = new ArItem(0x01020304);
        EXPECT_TRUE(archive.writeObjectEx(item, false));
        item->removeReference();
    }
    std::string bytes = contentOf(stream);
    ASSERT_GE(bytes.size(), 8u);
    // The first tag is -2 and the name length of CmObject is 9 with its closing zero, both high
    // byte first. The explicit length 8 keeps the literal from ending at its first zero byte.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xff\xff\xff\xfe\x00\x00\x00\x09", 8));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x01\x02\x03\x04");

    // The stream keeps its byte order through the rewind, so the reader gets the same value back.
    stream.rewind();
    FObjectArchive reader(&stream, false);
    releaseObjectPointer item(reader.readObject("ArItem"));
    EXPECT_EQ(itemValue(item.get()), 0x01020304);
}

TEST_F(ObjectArchiveTest, WithoutReferencesObjectsAreWrittenInFull)
{
    auto* item = new ArItem(9);
    FMemoryStream stream;
    {
        FObjectArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObjectEx(item, false));
        EXPECT_TRUE(archive.writeObjectEx(item, false));
        // Objects written with false are not remembered, so this third write stores the item in
        // full again, and the fourth stores just a reference to that third copy.
        EXPECT_TRUE(archive.writeObject(item));
        EXPECT_TRUE(archive.writeObject(item));
    }
    item->removeReference();

    // Read the first two without references: a reference to them would be unknown.
    Reader reader(contentOf(stream));
    ArItem* first = static_cast<ArItem*>(reader.archive->readObjectEx(nullptr, false));
    ArItem* second = static_cast<ArItem*>(reader.archive->readObjectEx(nullptr, false));
    // Taken over before the assertions, so that a failing one does not leak the objects.
    releaseObjectPointer a(first), b(second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->value, 9);
    ArItem* third = reader.read<ArItem>();
    // Two nulls would compare equal as well; the status check after this rules that out.
    EXPECT_EQ(reader.read(), third);
    EXPECT_EQ(reader.status(), FArchive::kOk);
}

TEST_F(ObjectArchiveTest, AReferenceToAnObjectStillBeingReadIsRefused)
{
    // To itself, and through a ring of two: each would hold what holds it.
    auto* self = new ArNode(1);
    self->addReference();
    self->setChild(self);
    auto* a = new ArNode(2);
    auto* b = new ArNode(3);
    a->setChild(b);
    b->addReference();
    // Assigned directly, with no reference added for it, so the link is cut again below before a
    // and b are let go.
    b->child = a;
    std::string bytes = written({self, a});
    self->removeReference();
    b->child = nullptr;
    a->removeReference();
    b->removeReference();

    {
        Reader reader(bytes);
        auto* copy = reader.read<ArNode>("ArNode");
        ASSERT_NE(copy, nullptr);
        // The stored reference is refused, but the node itself is still handed out with a null
        // child. The status is what tells the caller that something was lost.
        EXPECT_EQ(copy->child, nullptr);
        EXPECT_EQ(copy->loadedVersion, 1);
        EXPECT_EQ(reader.status(), FArchive::kReadError);

        // Reads give null while an error is set, so it must be cleared before the second root can
        // be read. Its bytes start right after the first node's body.
        reader.archive->setStatus(FArchive::kOk);
        auto* ring = reader.read<ArNode>("ArNode");
        ASSERT_NE(ring, nullptr);
        auto* inner = cmCast<ArNode>(ring->child);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->child, nullptr);
        EXPECT_EQ(reader.status(), FArchive::kReadError);
    }
    EXPECT_EQ(archivetest::liveObjects(), 0);
}

TEST_F(ObjectArchiveTest, UnknownClassesReadAsNullAndTheRestStaysReadable)
{
    // The hidden class holds the first ArItem, so the second ArItem's class
    // reference points into a skipped body.
    auto* list = new ArList;
    list->add(new ArHidden(1, new ArItem(2)));
    list->add(new ArHidden(3));
    list->add(new ArItem(4));
    list->add(new ArShort(5));
    list->add(new ArGreedy(6));
    list->add(new ArItem(7));
    // The new name has the same length, so positions and body lengths stay valid. No class is
    // registered under it, which makes both hidden objects unknown to the reader.
    std::string bytes = renamed(written({list}), "ArHidden", "ArHiddeX");
    list->removeReference();

    Reader reader(bytes);
    auto* copy = reader.read<ArList>();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->elements.size(), 6u);
    EXPECT_EQ(copy->elements[0], nullptr);
    EXPECT_EQ(copy->elements[1], nullptr);
    // The class tag of this element points at the entry inside the skipped first element, so the
    // reader has to fetch the entry from there.
    EXPECT_EQ(itemValue(copy->elements[2]), 4);
    EXPECT_STREQ(copy->elements[2]->getClassName(), "ArItem");
    EXPECT_EQ(itemValue(copy->elements[3]), 5) << "unread tail skipped";
    EXPECT_EQ(itemValue(copy->elements[4]), 6) << "read beyond the body undone";
    EXPECT_EQ(itemValue(copy->elements[5]), 7);
    EXPECT_EQ(reader.status(), FArchive::kOk);
    // ArNode's entry stands before the unknown class's own and outside its body, so its version is
    // picked up although the object is dropped.
    EXPECT_EQ(reader.archive->getClassVersion("ArNode"), 1) << "a base entry's version";
    EXPECT_EQ(reader.position(), int64_t(bytes.size()));
}

TEST_F(ObjectArchiveTest, StandAloneClassesAndVersions)
{
    FMemoryStream stream;
    {
        FObjectArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeClass(&ArDerived::classRecord));
        EXPECT_TRUE(archive.writeClass(&ArDerived::classRecord));
        EXPECT_TRUE(archive.writeClass(&ArItem::classRecord));
    }
    Bytes expected;
    // Bases run from the nearest to the root, then comes the class: ArItem at 0, CmObject at 17,
    // ArDerived at 36. A class on its own ends with a 0 where an object would have its body
    // length.
    expected.i32(-2).str("ArItem").i16(0).i32(-2).str("CmObject").i16(0).i32(-1).str("ArDerived").i16(3).i32(0);
    expected.i32(seen(36)).i32(0).i32(seen(0)).i32(0);
    EXPECT_EQ(contentOf(stream), expected.text);

    stream.rewind();
    FObjectArchive archive(&stream, false);
    EXPECT_EQ(archive.readClass(), &ArDerived::classRecord);
    // getVersion follows the class read last: 3 for ArDerived, then 0 once ArItem has been read.
    EXPECT_EQ(archive.getVersion(), 3);
    EXPECT_EQ(archive.readClass(), &ArDerived::classRecord);
    EXPECT_EQ(archive.readClass(), &ArItem::classRecord);
    EXPECT_EQ(archive.getVersion(), 0);
    EXPECT_EQ(archive.getStatus(), FArchive::kOk);
}

TEST_F(ObjectArchiveTest, ReferenceAskedAsAnotherClassFailsAndKeepsTheObject)
{
    auto* item = new ArItem(1);
    std::string bytes = written({item, item, item});
    item->removeReference();

    Reader reader(bytes);
    auto* first = reader.read("ArItem");
    ASSERT_NE(first, nullptr);
    // The second stored item is a mere reference, so refusing it must not release the object
    // behind it, which the caller still uses.
    EXPECT_EQ(reader.read("ArNode"), nullptr);
    EXPECT_EQ(reader.status(), FArchive::kClassMismatch);
    EXPECT_EQ(first->getRefCount(), 2); // the caller's and the archive table's
    // Once the status is set every reference reads as null.
    EXPECT_EQ(reader.read(), nullptr);
}

TEST_F(ObjectArchiveTest, NewObjectOfTheWrongClassFails)
{
    auto* item = new ArItem(1);
    std::string bytes = written({item});
    item->removeReference();
    Reader reader(bytes);
    // Here the object is new and nobody else holds it, so the fixture's leak check shows whether
    // the archive has given it up.
    EXPECT_EQ(reader.read("ArNode"), nullptr);
    EXPECT_EQ(reader.status(), FArchive::kClassMismatch);
}

TEST_F(ObjectArchiveTest, RetainedObjectsAreGivenBackAtTheEnd)
{
    auto* item = new ArItem(1);
    std::string bytes = written({item});
    item->removeReference();

    CmObject* object = nullptr;
    {
        Reader reader(bytes);
        // Read without Reader::read, which would hold the reference and drop it with the Reader.
        // This object has to outlive the Reader, so the test releases it by hand.
        object = reader.archive->readObject(nullptr);
        ASSERT_NE(object, nullptr);
        object->addReference();
        // A true answer moves the added reference to the archive. Deleting the archive drops it
        // together with the table's own, which takes the count from 3 to 1. An object that this
        // archive did not read is turned away.
        EXPECT_TRUE(reader.archive->retainObject(object));
        EXPECT_EQ(object->getRefCount(), 3); // caller, retained hold, the table's own
        ArItem stranger;
        EXPECT_FALSE(reader.archive->retainObject(&stranger));
    }
    EXPECT_EQ(object->getRefCount(), 1);
    object->removeReference();

    FMemoryStream stream;
    FObjectArchive writer(&stream, true);
    ArItem any;
    EXPECT_FALSE(writer.retainObject(&any));
    EXPECT_EQ(writer.readObject(nullptr), nullptr);
}

TEST_F(ObjectArchiveTest, FailedSaveStopsTheWriter)
{
    auto* bad = new ArUnsaveable;
    auto* good = new ArItem(1);
    FMemoryStream stream;
    FObjectArchive archive(&stream, true);
    EXPECT_FALSE(archive.writeObject(bad));
    // A failed save is reported as kReadError too. From then on nothing is written, not even the
    // tag of a null, so the stream's size stays put.
    EXPECT_EQ(archive.getStatus(), FArchive::kReadError);
    int64_t size = stream.getSize();
    EXPECT_FALSE(archive.writeObject(good));
    EXPECT_FALSE(archive.writeObject(nullptr));
    EXPECT_EQ(stream.getSize(), size);
    bad->removeReference();
    good->removeReference();
}

TEST_F(ObjectArchiveTest, UnusableStreamShowsInTheStatus)
{
    char window[4];
    FMemoryStream stream(window, int32_t(sizeof window));
    // Eight bytes are asked of a four-byte window, which leaves the stream in error. The archive
    // shows that in its status as soon as it is made, before anything is read.
    stream.setSize(sizeof window * 2); // caller memory cannot grow
    ASSERT_FALSE(stream.isOk());
    FObjectArchive archive(&stream, false);
    EXPECT_EQ(archive.getStatus(), FArchive::kStreamError);
}

// ---------------------------------------------------------------------------
// Faults of stored data

TEST_F(ObjectArchiveTest, ObjectWhoseLoadFailedIsNotHandedOutAgain)
{
    // The failing node holds a child; both are destroyed with it. A reader
    // that clears the error and reads on must not reach either of them.
    auto* child = new ArItem(7);
    // The failing node takes over the child's reference, so the test releases failing and last but
    // not child. In the bytes the child lies inside the failing body, and the second and third
    // entries are references to those two.
    auto* failing = new ArNode(ArNode::kFailValue, child);
    auto* last = new ArItem(8);
    std::string bytes = written({failing, failing, child, last});
    failing->removeReference();
    last->removeReference();

    Reader reader(bytes);
    EXPECT_EQ(reader.read(), nullptr);
    EXPECT_EQ(reader.status(), FArchive::kLoadFailed);
    // One round for the reference to the failing node, one for the reference to its child. Both
    // must be unknown by now and give kReadError, not a pointer to a destroyed object.
    for (int i = 0; i < 2; ++i) {
        reader.archive->setStatus(FArchive::kOk);
        EXPECT_EQ(reader.read(), nullptr);
        EXPECT_EQ(reader.status(), FArchive::kReadError);
    }
    reader.archive->setStatus(FArchive::kOk);
    EXPECT_EQ(itemValue(reader.read()), 8) << "the reader continues after the failed body";
    // Just the last item is alive, since the Reader and the archive's table still exist here.
    EXPECT_EQ(archivetest::liveObjects(), 1);
}

TEST_F(ObjectArchiveTest, RetainedObjectWhoseLoadFailedIsGivenBack)
{
    auto* node = new ArRetainer;
    node->value = ArNode::kFailValue;
    node->addReference();
    node->setChild(node);
    std::string bytes = written({node, node});
    node->removeReference();

    Reader reader(bytes);
    EXPECT_EQ(reader.read(), nullptr);
    EXPECT_EQ(reader.status(), FArchive::kLoadFailed);
    // Checked while the Reader still exists: the node must go when its load fails, not when the
    // archive ends.
    EXPECT_EQ(archivetest::liveObjects(), 0);
    reader.archive->setStatus(FArchive::kOk);
    EXPECT_EQ(reader.read(), nullptr);
    EXPECT_EQ(reader.status(), FArchive::kReadError);
}

// One row of the table: reads is the number of objects to read, each of which must come out null,
// and status is what the archive reports after the last of them. The name becomes part of the
// test's name, so it has to be unique and free of blanks and punctuation.
struct BadInput
{
    const char* name;
    std::string bytes;
    int reads;
    int32_t status;
};

// An unknown object whose body holds `body`, then `then`.
std::string afterSkipped(const std::string& body, const std::string& then)
{
    return Bytes().i32(-1).str("Nobody").i16(0).i32(int32_t(body.size())).append(body).append(then).text;
}

// Sums to 21: tag, name length, Nobody with its closing zero, version and body length. A class tag
// seen(kBodyAt) therefore points at the first byte of the skipped body.
constexpr int32_t kBodyAt = 4 + 4 + 7 + 2 + 4; // after the unknown object's header

class ObjectArchiveBadInputTest : public ObjectArchiveTest, public testing::WithParamInterface<BadInput>
{
};

TEST_P(ObjectArchiveBadInputTest, FailsWithTheStatusAndReadsAsNull)
{
    const BadInput& input = GetParam();
    Reader reader(input.bytes);
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < input.reads; ++i)
        EXPECT_EQ(reader.read(), nullptr) << "read " << i;
    // The time limit catches a reader that follows references in circles or works its way through
    // a claimed length of 0x7fffffff.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_EQ(reader.status(), input.status);
    EXPECT_LE(reader.position(), int64_t(input.bytes.size()));
}

// The first rows damage an entry or its lengths: LengthBeyondTheEnd claims 1000 body bytes where 4
// follow. Later rows aim class tags at places without a usable entry. ClassReferenceChain stores
// at 21 a tag for 25 and at 25 a tag for 21, a circle of two. In ClassEntryRunningIntoTheReference
// the base entry covers 21 to 38, and what follows it is the very tag being resolved. Rows with
// two reads spend the first on the unknown object, which gives null without an error.
const BadInput kBadInputs[] = {
    {"Empty", "", 1, FArchive::kReadError},
    {"ShortTag", "\xff\xff", 1, FArchive::kReadError},
    {"NoVersion", Bytes().i32(-1).str("ArItem").text, 1, FArchive::kReadError},
    {"NoLength", Bytes().i32(-1).str("ArItem").i16(0).text, 1, FArchive::kReadError},
    {"NegativeLength", Bytes().i32(-1).str("ArItem").i16(0).i32(-5).i32(1).text, 1, FArchive::kReadError},
    {"LengthBeyondTheEnd", Bytes().i32(-1).str("ArItem").i16(0).i32(1000).i32(1).text, 1, FArchive::kReadError},
    {"UnknownClassLengthBeyondTheEnd", Bytes().i32(-1).str("Nobody").i16(0).i32(0x7fffffff).text, 1,
     FArchive::kReadError},
    {"HugeNameLength", Bytes().i32(-1).i32(0x7fffffff).text + "ArItem", 1, FArchive::kReadError},
    {"UnreadableBaseName", Bytes().i32(-2).i32(0).text, 1, FArchive::kClassMismatch},
    {"UnknownObjectReference", Bytes().i32(12).text, 1, FArchive::kReadError},
    {"ClassReferenceForward", Bytes().i32(seen(40)).i32(0).append(std::string(40, '\0')).text, 1,
     FArchive::kReadError},
    {"ClassReferenceToItself", Bytes().i32(seen(0)).i32(0).text, 1, FArchive::kReadError},
    // A skipped body holds what looks like class references; references to them must not recurse.
    {"ClassReferenceToAReference",
     afterSkipped(Bytes().i32(seen(kBodyAt)).text, Bytes().i32(seen(kBodyAt)).i32(0).text), 2,
     FArchive::kReadError},
    {"ClassReferenceChain",
     afterSkipped(Bytes().i32(seen(kBodyAt + 4)).i32(seen(kBodyAt)).text, Bytes().i32(seen(kBodyAt)).i32(0).text),
     2, FArchive::kReadError},
    {"ClassReferenceToGarbage", afterSkipped("garbage!", Bytes().i32(seen(kBodyAt + 1)).i32(0).text), 2,
     FArchive::kReadError},
    {"ClassEntryRunningIntoTheReference",
     afterSkipped(Bytes().i32(-2).str("ArItem").i16(0).text, Bytes().i32(seen(kBodyAt)).i32(0).text), 2,
     FArchive::kReadError},
};

INSTANTIATE_TEST_SUITE_P(Cases, ObjectArchiveBadInputTest, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectArchiveTest, ClassEntryInASkippedBodyResolves)
{
    // The same shape as a valid archive whose unknown object held the class entry.
    std::string entry = Bytes().i32(-2).str("CmObject").i16(0).i32(-1).str("ArItem").i16(2).i32(4).i32(1).text;
    // CmObject's entry takes 19 bytes, so ArItem's starts at 21 + 19 = 40. The first tag makes an
    // ArItem with value 42, the second an object of CmObject itself with an empty body.
    std::string later = Bytes().i32(seen(kBodyAt + 19)).i32(4).i32(42).i32(seen(kBodyAt)).i32(0).text;
    Reader reader(afterSkipped(entry, later));
    EXPECT_EQ(reader.read(), nullptr);
    auto* item = reader.read<ArItem>();
    EXPECT_EQ(itemValue(item), 42);
    EXPECT_EQ(item ? item->loadedVersion : -1, 2);
    EXPECT_EQ(reader.status(), FArchive::kOk);
    // The base entry before it, read on demand as well.
    auto* root = reader.read();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getClassName(), "CmObject");
    EXPECT_EQ(reader.status(), FArchive::kOk);
}

TEST_F(ObjectArchiveTest, NestingDeeperThanTheLimitFails)
{
    ArNode* top = new ArNode(0);
    ArNode* node = top;
    // Makes kMaxDepth + 10 nodes counting the top one, each owned by the one before. Writing such
    // a chain succeeds; the limit bites when it is read.
    for (int i = 1; i < FObjectArchive::kMaxDepth + 10; ++i) {
        auto* next = new ArNode(i);
        node->setChild(next);
        node = next;
    }
    std::string bytes = written({top});
    top->removeReference();

    Reader reader(bytes);
    reader.read();
    EXPECT_EQ(reader.status(), FArchive::kReadError);
}

} // namespace

TEST_F(ObjectArchiveTest, ReferenceToAnObjectItsReaderDroppedStaysValid)
{
    auto* item = new ArItem(7);
    std::string bytes = written({item, item});
    item->removeReference();

    Reader reader(bytes);
    CmObject* first = reader.archive->readObject("ArItem");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(reader.archive->wasLastObjectNew());
    // The archive's table still holds the object, so it survives this release and the stored
    // reference can find it. The second read gives the caller a fresh reference, which is released
    // below.
    first->removeReference(); // a reader that keeps nothing
    CmObject* again = reader.archive->readObject("ArItem");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(reader.archive->wasLastObjectNew());
    EXPECT_EQ(itemValue(again), 7);
    again->removeReference();
}

} // namespace farchivetest
