/*
 * Checks how trees are stored and read, through the binary object archive and through the XML
 * archive of an attribute set. ArchiveBytes composes binary archives by hand, so the writer can be
 * compared byte for byte and the reader can be fed old versions and broken data that the writer
 * would not produce. The helpers saved and loaded carry a tree to bytes and back; writeXml and
 * readXml do the same for attribute sets. Refused input has to give no tree, or an empty one when
 * an existing tree is loaded into.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FXmlArchive.h"
#include "tests/framework/app/TreeTestSupport.h"

using namespace treetest;

namespace gtreepersistencetest {

// Writes object archives by hand, in the archive's own byte order: class
// entries (bases first), bodies framed by their length, references by the
// position of an object's length field, and 0 for null.
class ArchiveBytes
{
public:
    // An object of the class; the body writes the fields. Answers the
    // position that later references to the object use.
    int64_t object(const char* className, int16_t version, std::vector<const char*> bases,
                   const std::function<void()>& body)
    {
        // A base class is described once per archive, ahead of the first object that needs it. The
        // map keeps the stream position of each description, under the bare name for bases.
        for (const char* base : bases)
            if (!classes.count(base)) {
                classes[base] = stream.tell();
                stream.writeInt32(-2);
                stream.writeLengthString(base);
                stream.writeInt16(0);
            }
        // The version is part of the key, as in "GTreeEntry/3", so entries of two versions can
        // stand in one archive and each version gets a class description of its own.
        const std::string key = std::string(className) + "/" + std::to_string(version);
        auto seen = classes.find(key);
        if (seen != classes.end()) {
            // A class described before is named by the position of that description with the top
            // bit set: position 40 is written as 0x80000028.
            stream.writeInt32(int32_t(0x80000000u | uint32_t(seen->second)));
        } else {
            classes[key] = stream.tell();
            stream.writeInt32(-1);
            stream.writeLengthString(className);
            stream.writeInt16(version);
        }
        // The length is not known until the body has run, so a 0 holds its place and is
        // overwritten afterwards. With the field at 30 and a body of 10 bytes, end is 44 and 44 -
        // 30 - 4 = 10 is stored; the field's own four bytes do not count. The second seek returns
        // to the end, or the next write would run over the body.
        const int64_t field = stream.tell();
        stream.writeInt32(0);
        body();
        const int64_t end = stream.tell();
        stream.seek(field, FStreamer::kSeekSet);
        stream.writeInt32(int32_t(end - field - 4));
        stream.seek(end, FStreamer::kSeekSet);
        return field;
    }
    // Takes the position answered by object(). A class description or class reference of at least
    // four bytes precedes every length field, so a position is never 0 and cannot be mistaken for
    // null.
    void reference(int64_t at) { stream.writeInt32(int32_t(at)); }
    void null() { stream.writeInt32(0); }
    // An empty title is stored as size 0, without a terminator.
    void text(const char* t) { stream.writeLengthString(t && *t ? t : nullptr); }

    // An entry of the stored version: data object, flags, children, title, id.
    int64_t entry(int16_t version, const std::function<void()>& data, uint16_t flags,
                  std::vector<std::function<void()>> children, const char* title, int32_t id)
    {
        // Data and children come as callbacks, not as finished bytes, because references and class
        // descriptions depend on the stream position at the moment they are written. Running them
        // here also nests their bytes inside this entry's frame.
        return object("GTreeEntry", version, {"CmIDLink"}, [&] {
            data();
            stream.writeUInt16(flags);
            if (version == 1) {
                // Version 1 wraps the children in an object with its own class description and
                // length. Later versions put the bare count straight into the entry's body.
                object("CmIDLinkedList", 0, {"CmContainer"}, [&] {
                    stream.writeInt16(0);
                    stream.writeInt32(int32_t(children.size()));
                    for (auto& child : children)
                        child();
                });
            } else {
                stream.writeInt32(int32_t(children.size()));
                for (auto& child : children)
                    child();
            }
            text(title);
            if (version >= 3)
                stream.writeInt32(id);
        });
    }
    int64_t tree(uint32_t flags, const std::function<void()>& root)
    {
        // The root is written before the flags, although the parameters come the other way round.
        return object("GTree", 2, {"CmObject"}, [&] {
            root();
            stream.writeUInt32(flags);
        });
    }

    std::vector<uint8_t> bytes() const { return {stream.getData(), stream.getData() + stream.getSize()}; }
    FMemoryStream stream;
    std::map<std::string, int64_t> classes;
};

std::vector<uint8_t> saved(CmObject& object)
{
    FMemoryStream stream;
    FObjectArchive archive(&stream, true);
    EXPECT_TRUE(archive.writeObject(&object));
    return {stream.getData(), stream.getData() + stream.getSize()};
}

// Reads a stored tree; null when the archive refused it.
GTree* loaded(std::vector<uint8_t> bytes, int32_t* status = nullptr)
{
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    FObjectArchive archive(&stream, false);
    CmObject* object = archive.readObject("GTree");
    if (status)
        *status = archive.getStatus();
    // The caller releases the result, which is why loads that may succeed are wrapped in a
    // releaseObjectPointer. An object of another class turns into null here.
    return cmCast<GTree>(object);
}

// Where two byte strings first differ, with the bytes from there on.
std::string difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::string text = "at " + std::to_string(i) + ":";
    // Prints 24 pairs from the first difference on. Past the end of the shorter string a byte
    // shows as 00, so compare the position with the sizes before taking a 00 for stored data.
    for (size_t j = i; j < i + 24; ++j) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " %02x/%02x", j < a.size() ? a[j] : 0, j < b.size() ? b[j] : 0);
        text += hex;
    }
    return text;
}

// The stored flags of a new entry after setMayHaveChildren(false). Entries with a data object
// carry kEntryOwnsObject in addition.
constexpr uint16_t kLeafFlags = kEntryAcceptsDrop | kEntryMovable;

TEST(GTreePersistence, GoldenBytesOfASmallTree)
{
    GTree tree("root", nullptr, kTreeSharesObjects);
    GTreeEntry* root = tree.getRoot();
    auto* shared = new TreeItem("shared");
    GTreeEntry* folder = tree.addEntry(root, "folder");
    GTreeEntry* first = tree.addObjectEntry(folder, shared);
    first->setMayHaveChildren(false);
    GTreeEntry* second = tree.addObjectEntry(root, shared);
    second->setMayHaveChildren(false);
    // Under kTreeSharesObjects each entry took a reference of its own. With the test's reference
    // gone two remain, the same number that is expected after reading back.
    shared->removeReference();

    ArchiveBytes expected;
    int64_t sharedAt = 0;
    expected.tree(kTreeSharesObjects, [&] {
        expected.entry(3, [&] { expected.null(); }, GTreeEntry::kNewEntryFlags,
                       {[&] {
                            expected.entry(3, [&] { expected.null(); }, GTreeEntry::kNewEntryFlags,
                                           {[&] {
                                               expected.entry(3,
                                                              [&] {
                                                                  // The object is written in full where the walk meets
                                                                  // it first, inside folder. Its position is kept for
                                                                  // the second entry, whose callback runs later and
                                                                  // writes just a reference.
                                                                  sharedAt = expected.object(
                                                                      "TreeItem", 0, {},
                                                                      [&] { expected.text("shared"); });
                                                              },
                                                              kLeafFlags | kEntryOwnsObject, {}, "", 2);
                                           }},
                                           "folder", 1);
                        },
                        [&] {
                            expected.entry(3, [&] { expected.reference(sharedAt); },
                                           kLeafFlags | kEntryOwnsObject, {}, "", 3);
                        }},
                       "root", 0);
    });
    tree.setModified(true);
    const std::vector<uint8_t> bytes = saved(tree);
    EXPECT_TRUE(bytes == expected.bytes()) << difference(bytes, expected.bytes());
    EXPECT_FALSE(tree.isModified()) << "storing clears the mark";

    // Reads the composed bytes, not the ones the archive wrote, so the reader is checked on its
    // own even if the comparison above failed.
    releaseObjectPointer back(loaded(expected.bytes()));
    auto* read = cmCast<GTree>(back.get());
    ASSERT_NE(read, nullptr);
    GTreeEntry* readFolder = read->getRoot()->getFirstChild();
    GTreeEntry* readFirst = readFolder->getFirstChild();
    GTreeEntry* readSecond = readFolder->getNextSibling();
    EXPECT_EQ(readFirst->getDataObject(), readSecond->getDataObject()) << "one object for both entries";
    EXPECT_EQ(readFirst->getDataObject()->getRefCount(), 2);
    EXPECT_EQ(readSecond->getId(), 3);
    // The last id is not among the stored fields. It is found again as the largest id of the
    // entries, here 3, and the next entry then gets 4.
    EXPECT_EQ(read->getLastId(), 3);
    EXPECT_EQ(read->getFlags(), kTreeSharesObjects);
    EXPECT_EQ(readFirst->getParent(), readFolder);
    EXPECT_EQ(read->getRoot()->getParent(), read);
    EXPECT_EQ(read->addEntry(read->getRoot(), "next")->getId(), 4) << "ids stay unique after a load";
}

// Older entries: version 1 keeps its children in a list object and no id,
// version 2 counts them and has no id.
TEST(GTreePersistence, ReadsOlderEntryVersions)
{
    for (int16_t version : {1, 2}) {
        SCOPED_TRACE(version);
        ArchiveBytes old;
        old.tree(0, [&] {
            // The root is of version 3 and has id 7, while the entries below it are of the older
            // version. An archive may mix versions, since each is tied to its class description.
            old.entry(3, [&] { old.null(); }, GTreeEntry::kNewEntryFlags,
                      {[&] {
                          old.entry(version, [&] { old.null(); }, GTreeEntry::kNewEntryFlags | kEntryOpened,
                                    {[&] { old.entry(version, [&] { old.null(); }, kLeafFlags, {}, "leaf", 0); }},
                                    "old", 0);
                      }},
                      "root", 7);
        });
        releaseObjectPointer back(loaded(old.bytes()));
        auto* read = cmCast<GTree>(back.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(walk(*read, kIterAll | kIterRecursive), "root old leaf");
        GTreeEntry* oldEntry = read->getRoot()->getFirstChild();
        EXPECT_EQ(oldEntry->getId(), 0);
        EXPECT_FALSE(oldEntry->isOpened()) << "opened is transient";
        EXPECT_EQ(oldEntry->getFirstChild()->getParent(), oldEntry);
        // Entries without a stored id read as 0 and must not lower the last id, which stays at the
        // root's 7 though they are read after its start.
        EXPECT_EQ(read->getLastId(), 7);
    }
}

TEST(GTreePersistence, BuiltChildrenAreNotStored)
{
    auto* top = new TreeItem("top", true);
    top->childNames = {"k"};
    GTree tree("root", top, kTreeOwnsObjects);
    RecordingInformer informer(&tree);
    GTreeEntry* folder = tree.addObjectEntry(tree.getRoot(), new TreeItem("f", true));
    static_cast<TreeItem*>(folder->getDataObject())->childNames = {"x", "y"};
    // Expanding makes the informer build x and y from childNames. Entries made this way are left
    // out when the tree is stored, and so are the expanded and built marks.
    ASSERT_TRUE(tree.setExpanded(folder, true));
    ASSERT_EQ(folder->countChildren(false), 2);

    releaseObjectPointer back(loaded(saved(tree)));
    auto* read = cmCast<GTree>(back.get());
    ASSERT_NE(read, nullptr);
    GTreeEntry* readFolder = read->getRoot()->getFirstChild();
    EXPECT_EQ(readFolder->getChildren(), nullptr);
    EXPECT_FALSE(readFolder->isExpanded());
    EXPECT_FALSE(readFolder->childrenBuilt()) << "built again on demand";

    // A root whose children were built is not stored: the loaded tree is empty.
    tree.getRoot()->setChildrenBuilt(true);
    releaseObjectPointer empty(loaded(saved(tree)));
    auto* emptyTree = cmCast<GTree>(empty.get());
    ASSERT_NE(emptyTree, nullptr);
    EXPECT_EQ(emptyTree->getRoot(), nullptr);
    EXPECT_EQ(emptyTree->countEntries(kIterAll | kIterRecursive), 0);
}

// Stored trees are outside input: truncations, false counts, nesting deeper
// than entries may nest, and children of other classes are all refused, and
// a refused load leaves nothing half linked.
TEST(GTreePersistence, RefusesBrokenInput)
{
    GTree tree("root", nullptr, 0);
    GTreeEntry* a = tree.addEntry(tree.getRoot(), "a");
    tree.addEntry(a, "a1");
    tree.addEntry(tree.getRoot(), "b");
    const std::vector<uint8_t> good = saved(tree);
    // Lengths 1, 4, 7 and so on put the cut into many different fields, from the first class
    // description to the tree flags, without a load for every single length.
    for (size_t cut = 1; cut < good.size(); cut += 3) {
        int32_t status = 0;
        releaseObjectPointer back(loaded(std::vector<uint8_t>(good.begin(), good.begin() + int64_t(cut)), &status));
        EXPECT_EQ(back.get(), nullptr) << "cut at " << cut;
    }

    ArchiveBytes huge;
    huge.tree(0, [&] {
        huge.entry(3, [&] { huge.null(); }, GTreeEntry::kNewEntryFlags, {}, "root", 0);
    });
    std::vector<uint8_t> bytes = huge.bytes();
    // The child count sits before the title "root" (size 5) and the id.
    const size_t count = bytes.size() - 4 - 4 - 5 - 4 - 4;
    bytes[count] = 0xff;
    bytes[count + 1] = 0xff;
    bytes[count + 2] = 0xff;
    // In little-endian order the four bytes read 0x3fffffff. The number is positive, so a test for
    // negative counts would let it pass; it has to be held against the bytes that are left.
    bytes[count + 3] = 0x3f;
    EXPECT_EQ(loaded(bytes), nullptr) << "a count far beyond the bytes";

    for (int16_t version : {1, 3}) {
        SCOPED_TRACE(version);
        ArchiveBytes wrong;
        wrong.tree(0, [&] {
            // CmIDLink is the base class of an entry, so the child could be linked as it stands
            // but lacks all that an entry adds. Versions 1 and 3 cover both ways of storing
            // children.
            wrong.entry(version, [&] { wrong.null(); }, GTreeEntry::kNewEntryFlags,
                        {[&] { wrong.object("CmIDLink", 0, {}, [] {}); }}, "root", 0);
        });
        EXPECT_EQ(loaded(wrong.bytes()), nullptr);
    }

    // An entry met twice (a reference back to its first appearance).
    ArchiveBytes twice;
    int64_t childAt = 0;
    twice.tree(0, [&] {
        twice.entry(3, [&] { twice.null(); }, GTreeEntry::kNewEntryFlags,
                    {[&] { childAt = twice.entry(3, [&] { twice.null(); }, kLeafFlags, {}, "c", 1); },
                     [&] { twice.reference(childAt); }},
                    "root", 0);
    });
    EXPECT_EQ(loaded(twice.bytes()), nullptr);

    // A nest as deep as entries may nest reads; one level more is refused.
    for (int depth : {GTreeEntry::kMaxStoredDepth - 2, GTreeEntry::kMaxStoredDepth + 1}) {
        SCOPED_TRACE(depth);
        ArchiveBytes deep;
        // The function exists before it gets its real body, because the lambda refers to itself
        // through this variable. The copies pushed as children share the one counter: with depth 3
        // it runs 2, 1, 0, which gives three nested entries, and the one at 0 has no child.
        std::function<void()> level = [&] {};
        int remaining = depth;
        level = [&] {
            --remaining;
            std::vector<std::function<void()>> children;
            if (remaining > 0)
                children.push_back(level);
            deep.entry(3, [&] { deep.null(); }, GTreeEntry::kNewEntryFlags, children, "d", 0);
        };
        deep.tree(0, level);
        releaseObjectPointer back(loaded(deep.bytes()));
        if (depth <= GTreeEntry::kMaxStoredDepth - 2)
            EXPECT_NE(back.get(), nullptr);
        else
            EXPECT_EQ(back.get(), nullptr);
    }
}

TEST(GTreePersistence, FailedLoadLeavesAnEmptyTree)
{
    // A tree body whose second child is cut short.
    ArchiveBytes body;
    body.entry(3, [&] { body.null(); }, GTreeEntry::kNewEntryFlags,
               {[&] { body.entry(3, [&] { body.null(); }, kLeafFlags, {}, "kept", 1); },
                [&] { body.entry(3, [&] { body.null(); }, kLeafFlags, {}, "cut", 2); }},
               "root", 0);
    std::vector<uint8_t> bytes = body.bytes();
    // Behind the children the root entry has 13 bytes left: title size 4, title 5 and id 4.
    // Dropping 12 leaves a single byte of the title size, so the cut falls after both children.
    bytes.resize(bytes.size() - 12);

    GTree target("other", nullptr, 0);
    GTreeEntry* old = target.addEntry(target.getRoot(), "old");
    // Keeps old readable after the tree has let go of it, so that its count can be checked below.
    old->addReference();
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    FObjectArchive archive(&stream, false);
    // load is called directly on a bare body. No class description is read that would tell the
    // archive the version, so it is set by hand.
    archive.version = 2;
    EXPECT_FALSE(target.load(archive));
    EXPECT_EQ(target.getRoot(), nullptr) << "nothing half read stays";
    EXPECT_EQ(target.countEntries(kIterAll | kIterRecursive), 0);
    EXPECT_EQ(target.getLastId(), 0);
    EXPECT_EQ(old->getRefCount(), 1) << "the former entries were released";
    old->removeReference();
    EXPECT_EQ(target.addEntry(target.getRoot(), "x"), nullptr);
}

std::string writeXml(FAttributes& set)
{
    FMemoryStream stream;
    FObjectArchiveContext context(&stream, true);
    EXPECT_TRUE(writeXmlArchive(context, "Settings", set));
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

bool readXml(const std::string& text, FAttributes& target)
{
    FMemoryStream stream(const_cast<char*>(text.data()), int32_t(text.size()));
    FObjectArchiveContext context(&stream, false);
    return readXmlArchive(context, "Settings", target);
}

TEST(GTreePersistence, AttributesThroughTheXmlArchive)
{
    GTree tree("root", nullptr, kTreeSharesObjects | kTreeSorted);
    auto* shared = new TreeItem("shared");
    GTreeEntry* folder = tree.addEntry(tree.getRoot(), "folder");
    tree.addObjectEntry(folder, shared);
    tree.addObjectEntry(tree.getRoot(), shared);
    shared->removeReference();
    // Set so that the check after reading means something: opened is not restored, whereas flags
    // of the tree, ids and the sharing of one object by two entries are.
    folder->setOpenedFlag(true);

    FAttributes set;
    set.setObject("Tree", &tree, false);
    const std::string text = writeXml(set);
    EXPECT_NE(text.find("GTreeEntry"), std::string::npos);
    EXPECT_NE(text.find("SubEntries"), std::string::npos);

    FAttributes read;
    ASSERT_TRUE(readXml(text, read));
    releaseObjectPointer object(read.getObject("Tree", "GTree"));
    auto* back = cmCast<GTree>(object.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getFlags(), kTreeSharesObjects | kTreeSorted);
    EXPECT_EQ(back->countEntries(kIterAll | kIterRecursive), 4);
    GTreeEntry* readFolder = back->findEntryByPath("root/folder", '/');
    ASSERT_NE(readFolder, nullptr);
    EXPECT_FALSE(readFolder->isOpened());
    EXPECT_EQ(readFolder->getId(), folder->getId());
    EXPECT_EQ(readFolder->getFirstChild()->getDataObject(), readFolder->getNextSibling()->getDataObject());
    EXPECT_EQ(back->getLastId(), tree.getLastId());
}

// A restored set that nests entries too deep, names an entry twice or holds
// another class among the sub-entries gives no tree.
TEST(GTreePersistence, AttributeRestoreRefusesBrokenSets)
{
    for (int depth : {GTreeEntry::kMaxStoredDepth - 2, GTreeEntry::kMaxStoredDepth + 2}) {
        SCOPED_TRACE(depth);
        GTree tree("root", nullptr, 0);
        GTreeEntry* entry = tree.getRoot();
        for (int i = 0; i < depth; ++i)
            entry = tree.addEntry(entry, "d");
        FAttributes set;
        set.setObject("Tree", &tree, false);
        FAttributes read;
        // Reading the set as a whole succeeds even for the tree that nests too deep. The refusal
        // shows later, when the object asked for comes back as null.
        ASSERT_TRUE(readXml(writeXml(set), read));
        releaseObjectPointer object(read.getObject("Tree", "GTree"));
        auto* back = cmCast<GTree>(object.get());
        if (depth < GTreeEntry::kMaxStoredDepth) {
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->countEntries(kIterAll | kIterRecursive), depth + 1);
        } else {
            EXPECT_EQ(back, nullptr);
        }
    }

    GTree flat("root", nullptr, 0);
    flat.addEntry(flat.getRoot(), "only");
    FAttributes flatSet;
    flatSet.setObject("Tree", &flat, false);
    std::string text = writeXml(flatSet);
    // The search starts at "SubEntries", so the class name found is that of the child and the root
    // stays a proper entry. The 10 below is the length of "GTreeEntry".
    const size_t at = text.find("GTreeEntry", text.find("SubEntries"));
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 10, "TreeItem");
    FAttributes wrong;
    ASSERT_TRUE(readXml(text, wrong));
    releaseObjectPointer refused(wrong.getObject("Tree", "GTree"));
    EXPECT_EQ(refused.get(), nullptr);
}

} // namespace gtreepersistencetest
