/*
 * Checks the binary form of attribute sets from both ends: hand-built bytes are compared with what
 * a set writes, and are fed to the reader to see what loads and what is refused. A record is a
 * 32-bit entry count followed by entries of name, 16-bit kind and payload; kind 2 puts a 16-bit
 * sub-kind before its payload. The byte builder chains these pieces, while binaryOf, readBinary
 * and throughBinary write, read and round-trip a set. Two small classes stand for an object that
 * can store itself and one that cannot. Objects are reference counted, so what getObject hands out
 * is released by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/AttributeVariant.h"
#include "framework/core/CmArray.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchiveContext.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FXmlInstance.h"
#include "framework/core/FXmlObject.h"
#include "tests/framework/core/AttributeTestSupport.h"

namespace fbinaryarchivecontexttest {

using attributetest::binaryOf;
using attributetest::readBinary;
using attributetest::throughBinary;

namespace {

// Little-endian bytes of the binary form, written by hand.
struct Bytes
{
    std::string out;

    // The bytes are copied straight from memory, so the text is little-endian only on a
    // little-endian host.
    Bytes& i16(uint16_t v)
    {
        out.append(reinterpret_cast<const char*>(&v), 2);
        return *this;
    }
    Bytes& i32(int32_t v)
    {
        out.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& i64(int64_t v)
    {
        out.append(reinterpret_cast<const char*>(&v), 8);
        return *this;
    }
    Bytes& f64(double v)
    {
        out.append(reinterpret_cast<const char*>(&v), 8);
        return *this;
    }
    // Name and length strings: length + 1, the text and its 0.
    Bytes& str(const char* text)
    {
        // The length counts the terminator: "q" gives 2, 'q', 0, and an empty text gives 1 and a
        // single 0. A stored length of 0 is thus a different case from an empty text.
        i32(int32_t(std::strlen(text)) + 1);
        out.append(text, std::strlen(text) + 1);
        return *this;
    }
    // Text values carry the bare length and no terminator: "ab" gives 2 and two bytes.
    Bytes& raw(const char* text)
    {
        i32(int32_t(std::strlen(text)));
        out.append(text);
        return *this;
    }
    // Ends after the kind, so the caller must chain the payload, and for kind 2 the sub-kind
    // first.
    Bytes& entry(const char* name, uint16_t kind) { return str(name).i16(kind); }
};

// Stores a number and, optionally, a borrowed member object.
class BnNode : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(BnNode, CmObject)

public:
    explicit BnNode(int64_t value = 0) : value(value) {}
    bool storeAttributes(FAttributes& attributes) override
    {
        // A node without a link stores exactly one entry; the expected bytes in the tests rely on
        // that count of 1.
        attributes.setInt("v", value);
        if (link)
            attributes.setObject("link", link, false);
        return true;
    }
    // Fails when the set has no "v", which is how a test gets a registered class to refuse its
    // stored set. The link is not restored.
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt64("v", value); }

    int64_t value;
    // Borrowed: stored without handing over ownership and not released here, so two nodes on the
    // stack may point at each other.
    CmObject* link = nullptr;
};

// Registration lets the reader make a BnNode from the class name in the bytes.
CM_REGISTER_CLASS(BnNode);

// Overrides neither storing nor restoring, so the inherited storing is used, and writing such an
// object fails.
class BnMute : public CmObject
{
    CM_DECLARE_CLASS(BnMute, CmObject)
};

TEST(FBinaryArchiveContextTest, LayoutOfPlainValues)
{
    FAttributes set;
    set.setInt("i", -2);
    set.setFloat("f", 0.5);
    set.setString("t", "ab");
    // Passed on with true below, so the set owns it and the test does not release it.
    auto* nested = new FAttributes;
    nested->setInt("x", 1);
    set.setObject("n", nested, true);
    set.appendString("s", "q");
    set.appendString("s", "");
    set.setObject("null", nullptr, true); // ignored: no entry
    // Five entries, not six: the null object leaves none, and the two strings appended under "s"
    // share one list entry with its own count of 2. Sub-kind 6 is a nested set with a count of its
    // own, sub-kind 4 a string list.
    std::string expected = Bytes()
                               .i32(5)
                               .entry("i", 1)
                               .i64(-2)
                               .entry("f", 4)
                               .f64(0.5)
                               .entry("t", 8)
                               .raw("ab")
                               .entry("n", 2)
                               .i16(6)
                               .i32(1)
                               .entry("x", 1)
                               .i64(1)
                               .entry("s", 2)
                               .i16(4)
                               .i32(2)
                               .str("q")
                               .str("")
                               .out;
    EXPECT_EQ(binaryOf(set), expected);

    FAttributes read;
    ASSERT_TRUE(readBinary(expected, read));
    EXPECT_EQ(read.getInt64Value("i"), -2);
    EXPECT_EQ(read.getDoubleValue("f"), 0.5);
    EXPECT_STREQ(read.getCString("t"), "ab");
    ASSERT_NE(read.getAttributes("n"), nullptr);
    EXPECT_EQ(read.getAttributes("n")->getInt64Value("x"), 1);
    FString text;
    // Repeated calls walk the list in order. The empty second item survives because its stored
    // length is 1, not 0.
    ASSERT_TRUE(read.nextString("s", text));
    EXPECT_STREQ(text.text(), "q");
    ASSERT_TRUE(read.nextString("s", text));
    EXPECT_STREQ(text.text(), "");
}

TEST(FBinaryArchiveContextTest, EmptyThingsAndTheirReadings)
{
    FAttributes empty;
    EXPECT_EQ(binaryOf(empty), Bytes().i32(0).out);

    FAttributes set;
    set.setString("text", "");
    set.setObject("strings", new FStringList(true), true);
    set.setObject("sets", new FSubList, true);
    set.setObject("objects", new FObjectList(true), true);
    set.setObject("ints", new FIntList, true);
    set.setObject("floats", new FFloatList, true);
    FAttributes read;
    ASSERT_TRUE(throughBinary(set, read));
    // An empty text sets nothing; empty number lists make no list.
    EXPECT_FALSE(read.contains("text"));
    EXPECT_FALSE(read.contains("ints"));
    EXPECT_FALSE(read.contains("floats"));
    for (const char* name : {"strings", "sets", "objects"}) {
        // Each getObject gives the caller a reference, which is released at the end of the round;
        // the set keeps its own.
        CmObject* list = read.getObject(name, "FAttrList");
        ASSERT_NE(list, nullptr) << name;
        EXPECT_EQ(static_cast<FAttrList*>(list)->count(), 0) << name;
        list->removeReference();
    }

    // A string item of length 0 appends nothing.
    std::string bytes = Bytes().i32(1).entry("s", 2).i16(4).i32(2).i32(0).str("x").out;
    FAttributes items;
    ASSERT_TRUE(readBinary(bytes, items));
    // Two items are announced; the one of length 0 is dropped and "x" is kept.
    EXPECT_EQ(items.countListItems("s"), 1);
}

TEST(FBinaryArchiveContextTest, ValuesWithoutStoredFormAreNamesAndKinds)
{
    FAttributes set;
    set.setInt("before", 1);
    // An object value whose object is gone: the reader must stay in step.
    set.setObject("gone", new CmString("x"), true);
    // Detaching leaves the value under its name but hands its object to the caller, who must
    // release it.
    set.lookup("gone")->detachObject()->removeReference();
    set.setInt("after", 2);
    int local = 0;
    // The number only creates the entry, so that lookup has a value to turn into a pointer.
    set.setInt("p", 0);
    set.lookup("p")->setPointer(&local);

    std::string bytes = binaryOf(set);
    // All four entries are counted. "gone" ends after sub-kind 0 and "p" after its kind, with no
    // payload, so the reader finds the next name right behind them.
    EXPECT_EQ(bytes, Bytes()
                         .i32(4)
                         .entry("before", 1)
                         .i64(1)
                         .entry("gone", 2)
                         .i16(0)
                         .entry("after", 1)
                         .i64(2)
                         .entry("p", 0x200)
                         .out);
    FAttributes read;
    ASSERT_TRUE(readBinary(bytes, read));
    EXPECT_EQ(read.getInt64Value("after"), 2);
    EXPECT_FALSE(read.contains("gone"));
    EXPECT_FALSE(read.contains("p"));
}

TEST(FBinaryArchiveContextTest, ObjectsAreWrittenOnceAndReadAsOneWrapper)
{
    // Lives on the stack, so every mention below is passed with false and the set does not own it.
    BnNode node(5);
    FAttributes set;
    set.setObject("a", &node, false);
    set.setObject("b", &node, false);
    set.addToObjectList("list", &node, false);
    std::string bytes = binaryOf(set);
    // The id in the bytes is the object's address, so the expected text can only be built at run
    // time.
    const int64_t id = int64_t(reinterpret_cast<intptr_t>(&node));
    // The first mention is written in full as sub-kind 20: class name, id and the object's own
    // set. Later ones are sub-kind 21 with just the id, also inside the object list, where an item
    // starts with its own sub-kind.
    EXPECT_EQ(bytes, Bytes()
                         .i32(3)
                         .entry("a", 2)
                         .i16(20)
                         .str("BnNode")
                         .i64(id)
                         .i32(1)
                         .entry("v", 1)
                         .i64(5)
                         .entry("b", 2)
                         .i16(21)
                         .i64(id)
                         .entry("list", 2)
                         .i16(201)
                         .i32(1)
                         .i16(21)
                         .i64(id)
                         .out);

    FAttributes read;
    ASSERT_TRUE(readBinary(bytes, read));
    // lookup shows the wrappers as they were read; the getObject calls further down turn them into
    // one BnNode.
    auto* instance = cmCast<FXmlInstance>(read.lookup("a")->getObject());
    auto* reference = cmCast<FXmlReference>(read.lookup("b")->getObject());
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->getTarget(), instance);
    CmObject* a = read.getObject("a");
    CmObject* b = read.getObject("b");
    CmObject* listed = read.nextFromObjectList("list");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, listed);
    EXPECT_EQ(static_cast<BnNode*>(a)->value, 5);
    // Three calls handed out the same object, each with its own reference, so it is released three
    // times.
    a->removeReference();
    b->removeReference();
    listed->removeReference();
}

TEST(FBinaryArchiveContextTest, ObjectsThatReachThemselvesAreWrittenAsReferences)
{
    BnNode a(1), b(2);
    // Writing "a" in full writes "b" inside it, whose link leads back to "a". That link must
    // become a reference by id, or the writing would never end. On reading, it names a record that
    // is still open, and the load succeeds all the same.
    a.link = &b;
    b.link = &a;
    FAttributes set;
    set.setObject("a", &a, false);
    FAttributes read;
    ASSERT_TRUE(throughBinary(set, read));
    CmObject* made = read.getObject("a");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<BnNode*>(made)->value, 1);
    made->removeReference();
}

TEST(FBinaryArchiveContextTest, WritingFailsWhenAnObjectCannotStoreItself)
{
    BnMute mute;
    FAttributes set;
    set.setObject("mute", &mute, false);
    FMemoryStream stream;
    FBinaryArchiveContext context(&stream, true);
    EXPECT_FALSE(writeBinaryAttributesTop(context, set));

    // Inside a nested set the failure is reported too.
    FAttributes outer;
    auto* nested = new FAttributes;
    nested->setObject("mute", &mute, false);
    outer.setObject("nested", nested, true);
    FMemoryStream second;
    // A fresh stream and context, so the first failure cannot be what makes this one fail.
    FBinaryArchiveContext again(&second, true);
    EXPECT_FALSE(writeBinaryAttributesTop(again, outer));
}

TEST(FBinaryArchiveContextTest, LegacyClassObjectsAreMadeAtOnce)
{
    // Sub-kind 108 is a class name followed directly by the object's set, with no id; sub-kind 101
    // is a counted list of the same pairs.
    std::string bytes = Bytes()
                            .i32(2)
                            .entry("one", 2)
                            .i16(108)
                            .str("BnNode")
                            .i32(1)
                            .entry("v", 1)
                            .i64(9)
                            .entry("many", 2)
                            .i16(101)
                            .i32(3)
                            .str("BnNode")
                            .i32(1)
                            .entry("v", 1)
                            .i64(3)
                            .str("BnNode") // refuses a set without "v"
                            .i32(0)
                            .str("NoSuchClass")
                            .i32(0)
                            .out;
    FAttributes read;
    ASSERT_TRUE(readBinary(bytes, read));
    // The value holds the BnNode itself, not an FXmlInstance as sub-kind 20 gives.
    auto* one = cmCast<BnNode>(read.lookup("one")->getObject());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->value, 9);
    // Of three records only the first gives an object: the second has no "v" and the third names
    // an unregistered class. Neither makes the load fail; they are read past and left out.
    EXPECT_EQ(read.countListItems("many"), 1);

    // The forms read through an archive need one.
    for (uint16_t subKind : {uint16_t(1), uint16_t(8)}) {
        FAttributes without;
        EXPECT_FALSE(readBinary(Bytes().i32(1).entry("x", 2).i16(subKind).i32(0).out, without)) << subKind;
    }
}

// Sub-kinds 8 and 1 hold objects in the archive's own form. The test therefore writes the entry
// headers to the stream by hand and lets the archive write the objects between them, so the order
// of the calls is the layout.
TEST(FBinaryArchiveContextTest, LegacyArchiveObjectsAreReadThroughTheArchive)
{
    FMemoryStream stream;
    {
        FObjectArchive writer(&stream, true);
        CmString one("one"), two("two"), three("three");
        std::string head = Bytes().i32(2).entry("single", 2).i16(8).out;
        stream.write(head.data(), int64_t(head.size()));
        ASSERT_TRUE(writer.writeObject(&one));
        std::string middle = Bytes().entry("list", 2).i16(1).i32(2).out;
        stream.write(middle.data(), int64_t(middle.size()));
        ASSERT_TRUE(writer.writeObject(&two));
        ASSERT_TRUE(writer.writeObject(&three));
    }
    stream.rewind();
    FObjectArchive reader(&stream, false);
    FAttributes set;
    ASSERT_TRUE(set.load(reader));
    CmObject* single = set.getObject("single", "CmString");
    ASSERT_NE(single, nullptr);
    EXPECT_STREQ(static_cast<CmString*>(single)->text(), "one");
    single->removeReference();
    EXPECT_EQ(set.countListItems("list"), 2);

    // A load that fails reports it through the archive.
    FMemoryStream cut;
    // Three bytes where the count needs four. The length is given because the text contains zeros.
    cut.write("\x02\0\0", 3);
    cut.rewind();
    FObjectArchive cutReader(&cut, false);
    FAttributes none;
    EXPECT_FALSE(none.load(cutReader));
    EXPECT_EQ(cutReader.getStatus(), FArchive::kReadError);
}

TEST(FBinaryArchiveContextTest, UnknownSubKindsGoOnFromThePayload)
{
    std::string bytes = Bytes().i32(2).entry("odd", 2).i16(77).entry("next", 1).i64(4).out;
    FAttributes read;
    // The odd entry has no bytes after its sub-kind, so going on from there lands exactly on
    // "next". The value is dropped without failing the load.
    ASSERT_TRUE(readBinary(bytes, read));
    EXPECT_EQ(read.getInt64Value("next"), 4);
    EXPECT_FALSE(read.contains("odd"));
}

TEST(FBinaryArchiveContextTest, BadInputFails)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Many cases announce more than the input holds, such as 1000000 integers followed by a single
    // one. In the failed sub-list, two bytes stand where the inner set's four-byte count belongs.
    // The last case is well formed, but no record has the id 1234.
    const Case cases[] = {
        {"no count", Bytes().i16(1).out},
        {"count beyond the input", Bytes().i32(0x7FFFFFFF).entry("a", 1).i64(1).out},
        {"negative text length", Bytes().i32(1).entry("t", 8).i32(-1).out},
        {"overlong text", Bytes().i32(1).entry("t", 8).i32(10001).out},
        {"text without bytes", Bytes().i32(1).entry("t", 8).i32(3).out},
        {"binary size beyond the input", Bytes().i32(1).entry("b", 2).i16(7).i32(0x7FFFFFF0).out},
        {"negative binary size", Bytes().i32(1).entry("b", 2).i16(7).i32(-5).out},
        {"integer list beyond the input", Bytes().i32(1).entry("l", 2).i16(2).i32(1000000).i64(1).out},
        {"float list beyond the input", Bytes().i32(1).entry("l", 2).i16(3).i32(-1).out},
        {"string list beyond the input", Bytes().i32(1).entry("l", 2).i16(4).i32(0x40000000).out},
        {"sub-list beyond the input", Bytes().i32(1).entry("l", 2).i16(5).i32(0x40000000).out},
        {"object list beyond the input", Bytes().i32(1).entry("l", 2).i16(201).i32(0x40000000).out},
        {"class list beyond the input", Bytes().i32(1).entry("l", 2).i16(101).i32(0x40000000).out},
        {"failed set in a sub-list", Bytes().i32(1).entry("l", 2).i16(5).i32(1).i16(0).out},
        {"failed record in an object list", Bytes().i32(1).entry("l", 2).i16(201).i32(1).i16(20).i32(0).out},
        {"unresolved reference", Bytes().i32(1).entry("r", 2).i16(21).i64(1234).out},
    };
    for (const Case& c : cases) {
        // A new set for each case, so nothing read from one input reaches the next.
        FAttributes read;
        EXPECT_FALSE(readBinary(c.bytes, read)) << c.what;
    }
}

TEST(FBinaryArchiveContextTest, EveryCutOfARecordFails)
{
    BnNode node(3);
    FAttributes set;
    // The entries cover a number, a text, a string list, an object, a float list and a sub-list,
    // so the cuts below fall inside each of these forms.
    set.setInt("i", 1);
    set.setString("t", "text");
    set.appendString("s", "one");
    set.appendString("s", "two");
    set.setObject("o", &node, false);
    set.appendFloat("f", 0.25);
    auto* nested = new FAttributes;
    nested->setInt("x", 2);
    set.addToSubList("l", nested);
    const std::string whole = binaryOf(set);
    FAttributes full;
    // The whole record has to load first; otherwise the failures of its cuts would prove nothing.
    ASSERT_TRUE(readBinary(whole, full));
    // Runs from the empty input to the one that lacks just its last byte. No cut can pass as a
    // shorter set, because the count at the front promises six entries.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        FAttributes read;
        EXPECT_FALSE(readBinary(whole.substr(0, cut), read)) << cut;
    }
}

TEST(FBinaryArchiveContextTest, OverlongStringsArePassedOver)
{
    std::string longText(60000, 'x');
    Bytes bytes;
    bytes.i32(2).entry("s", 2).i16(4).i32(2).i32(int32_t(longText.size()) + 1);
    bytes.out += longText;
    bytes.out.push_back(0);
    bytes.str("kept").entry("after", 1).i64(5);
    FAttributes read;
    ASSERT_TRUE(readBinary(bytes.out, read));
    // The first item, 60001 bytes with its terminator, is skipped in full and not appended. "kept"
    // and the entry after the list are still read, which shows the reader stayed in step.
    EXPECT_EQ(read.countListItems("s"), 1);
    EXPECT_EQ(read.getInt64Value("after"), 5);
}

TEST(FBinaryArchiveContextTest, DeepNestingIsRefused)
{
    Bytes deep;
    // Each level is a set with one entry, and the innermost is empty. The record is complete, so
    // it is the depth that gets it refused.
    const int levels = 2000;
    for (int i = 0; i < levels; ++i)
        deep.i32(1).entry("n", 2).i16(6);
    deep.i32(0);
    FAttributes read;
    EXPECT_FALSE(readBinary(deep.out, read));

    // Writing a set nested deeper than can be read fails too.
    FAttributes top;
    FAttributes* level = &top;
    // Puts kMaxDepth + 1 sets below the top one. Each is owned by the set around it, so the whole
    // chain goes with "top".
    for (int i = 0; i < FBinaryArchiveContext::kMaxDepth + 1; ++i) {
        auto* nested = new FAttributes;
        level->setObject("n", nested, true);
        level = nested;
    }
    FMemoryStream stream;
    FBinaryArchiveContext context(&stream, true);
    EXPECT_FALSE(writeBinaryAttributesTop(context, top));
}

TEST(FBinaryArchiveContextTest, ReferenceReplacedInTheSameRecordIsHarmless)
{
    // The reference joins the pending list and is then replaced under its name.
    std::string bytes = Bytes().i32(2).entry("r", 2).i16(21).i64(77).entry("r", 1).i64(1).out;
    FAttributes read;
    // No record has the id 77, so the load fails although "r" already holds the number 1. Values
    // read before the failure stay in the set.
    EXPECT_FALSE(readBinary(bytes, read));
    EXPECT_EQ(read.getInt64Value("r"), 1);
}

TEST(FBinaryArchiveContextTest, PathLookupsDoNotFollowReferencesRoundInCircles)
{
    // An object whose stored set mentions the object itself, twice.
    std::string bytes = Bytes()
                            .i32(1)
                            .entry("a", 2)
                            .i16(20)
                            .str("BnNode")
                            .i64(1)
                            .i32(3)
                            .entry("v", 1)
                            .i64(4)
                            .entry("r1", 2)
                            .i16(21)
                            .i64(1)
                            .entry("r2", 2)
                            .i16(21)
                            .i64(1)
                            .out;
    FAttributes read;
    ASSERT_TRUE(readBinary(bytes, read));
    AttributeVariant value;
    // A name that is nowhere makes the search visit all it can reach. Following "r1" and "r2" back
    // into "a" would start the same search again, without end.
    EXPECT_FALSE(read.findValue("missing", value));
    EXPECT_EQ(read.findAttributes("missing"), nullptr);
    // "v" is not in the outer set; it is found in the stored set of "a".
    ASSERT_TRUE(read.findValue("v", value));
    EXPECT_EQ(value.intValue, 4);
    // Asking for the object lets its stored set, and with it the circle, go.
    CmObject* made = read.getObject("a");
    ASSERT_NE(made, nullptr);
    made->removeReference();
}

TEST(FBinaryArchiveContextTest, ReferencesTakeOnlyRecordsThatEndedBeforeThem)
{
    // "a" refers to itself and, ahead, to "b"; "b" refers back to "a" and to
    // itself. Only the reference back takes its target: the others would
    // close loops of ownership that outlive the set.
    auto node = [](Bytes& bytes, int64_t id, int64_t first, int64_t second) -> Bytes& {
        // The id doubles as the value of "v"; "first" and "second" are the ids that "r1" and "r2"
        // name. Returning the builder lets the caller chain the header of the next record.
        return bytes.i16(20).str("BnNode").i64(id).i32(3).entry("v", 1).i64(id).entry("r1", 2).i16(21).i64(first)
            .entry("r2", 2).i16(21).i64(second);
    };
    Bytes bytes;
    bytes.i32(2).entry("a", 2);
    node(bytes, 1, 1, 2).entry("b", 2);
    node(bytes, 2, 1, 2);
    FAttributes read;
    // The load succeeds though three of the four references stay without a target, since both ids
    // belong to records in the input.
    ASSERT_TRUE(readBinary(bytes.out, read));
    auto* a = cmCast<FXmlInstance>(read.lookup("a")->getObject());
    auto* b = cmCast<FXmlInstance>(read.lookup("b")->getObject());
    ASSERT_TRUE(a && b && a->getAttributes() && b->getAttributes());
    auto target = [](FXmlInstance* instance, const char* name) {
        auto* reference = cmCast<FXmlReference>(instance->getAttributes()->lookup(name)->getObject());
        // The pointer made from -1 marks a value that is no reference at all, so it cannot be
        // mistaken for a reference without a target, which gives null.
        return reference ? reference->getTarget() : reinterpret_cast<FXmlObject*>(-1);
    };
    EXPECT_EQ(target(a, "r1"), nullptr) << "itself";
    EXPECT_EQ(target(a, "r2"), nullptr) << "a record still to come";
    // The record with id 1 had ended before "b" began, so this reference may hold it.
    EXPECT_EQ(target(b, "r1"), a);
    EXPECT_EQ(target(b, "r2"), nullptr);
    // Nothing but the set holds "a" and "b" (and b's reference, "a").
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(b->getRefCount(), 1);

    // An id that no record has is still damage.
    FAttributes unknown;
    EXPECT_FALSE(readBinary(Bytes().i32(1).entry("r", 2).i16(21).i64(9).out, unknown));
}

TEST(FBinaryArchiveContextTest, SetsTravelThroughTheObjectArchive)
{
    FAttributes set;
    set.setString("name", "value");
    set.appendInt("numbers", 3);
    FMemoryStream stream;
    {
        // The block ends the writing archive before the stream is rewound and read by another.
        FObjectArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(&set));
    }
    stream.rewind();
    FObjectArchive archive(&stream, false);
    CmObject* object = archive.readObject(FAttributes::kClassName);
    ASSERT_NE(object, nullptr);
    auto* read = cmCast<FAttributes>(object);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->getCString("name"), "value");
    EXPECT_EQ(read->countListItems("numbers"), 1);
    object->removeReference();

    // The stored class name differs from the one isA knows: the registry must make an FAttributes
    // when asked for "Attributes".
    EXPECT_STREQ(archiveClassNameOf(&set), "Attributes");
    CmObject* made = CmClassRegistry::getInstance()->createObject("Attributes");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("FAttributes"));
    made->removeReference();
}

TEST(FBinaryArchiveContextTest, BinaryValuesComeBackAsMemoryStreams)
{
    FAttributes set;
    uint8_t bytes[3] = {1, 2, 3};
    // The two values differ only in the last argument and must read back alike. The array outlives
    // the writing, as the borrowed one needs.
    set.setBinary("borrowed", bytes, 3, false);
    set.setBinary("copied", bytes, 3, true);
    FAttributes read;
    ASSERT_TRUE(throughBinary(set, read));
    for (const char* name : {"borrowed", "copied"}) {
        CmObject* value = read.getObject(name);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->isA("FMemoryStream"));
        value->removeReference();
        // Zeroed first, so a 3 at the end can only have come from the set. The set still has its
        // value after the reference above was released.
        uint8_t out[3] = {};
        ASSERT_TRUE(read.getBinary(name, out, 3));
        EXPECT_EQ(out[2], 3);
    }
}

} // namespace

} // namespace fbinaryarchivecontexttest
