/*
 * Writes attribute sets and objects as XML text and reads them back, first in memory and then
 * through files in a temporary home. The helpers make a new stream and context per call, so
 * nothing but the text passes from a write to a read. Object identity runs through many tests: the
 * writer uses an object's address as its ID, puts the body in one place and plain references
 * elsewhere, and the reader turns equal IDs into one object. The file tests check that a save
 * replaces the old file completely or leaves it as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FXmlInstance.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FXmlArchive.h"
#include "tests/framework/core/ScaleTestSupport.h"
#include "tests/support/TempHome.h"

namespace fxmlarchivetest {

namespace fs = std::filesystem;

// Stores one integer "n"; refuses to store itself while `failing` is set.
class ExampleObject : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(ExampleObject, CmObject)

public:
    explicit ExampleObject(int64_t n = 0) : n(n) {}
    // With failing set the && stops before setInt, so nothing is stored and the caller sees false.
    bool storeAttributes(FAttributes& attributes) override { return !failing && attributes.setInt("n", n); }
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt64("n", n); }

    int64_t n;
    bool failing = false;
};
// Registration lets the reader make the object from the class name in the text. Tests that want an
// object to stay unmade use the class name "Unknown", which is not registered here.
CM_REGISTER_CLASS(ExampleObject);

namespace {

std::string contentOf(FMemoryStream& stream)
{
    // The size is passed along because the stream's bytes need not end with a zero.
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// Without ok the write is expected to succeed; with ok the caller judges the result itself. The
// text written so far is returned in both cases, so after a failure it may be incomplete.
std::string writeArchive(FAttributes& set, const char* document = "Settings", bool* ok = nullptr)
{
    FMemoryStream stream;
    FObjectArchiveContext context(&stream, true);
    const bool written = writeXmlArchive(context, document, set);
    if (ok)
        *ok = written;
    else
        EXPECT_TRUE(written);
    return contentOf(stream);
}

// Reads a document; the parser's error code in `code`.
bool readArchive(const std::string& text, FAttributes& target, const char* document = "Settings")
{
    // The cast is there because the stream takes a non-const pointer; the context is opened with
    // false, for reading, so the text is just a source.
    FMemoryStream stream(const_cast<char*>(text.data()), int32_t(text.size()));
    FObjectArchiveContext context(&stream, false);
    return readXmlArchive(context, document, target);
}

// Ends every part with CR LF, the last one included, which is how the writer ends its lines.
std::string lines(std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* part : parts)
        text.append(part).append("\r\n");
    return text;
}

std::string idOf(const void* object)
{
    // Gives the address as a signed decimal number, the same form the writer uses for an ID.
    return std::to_string(int64_t(reinterpret_cast<intptr_t>(object)));
}

} // namespace

TEST(FXmlArchive, WritesTheDocumentLineByLine)
{
    auto* example = new ExampleObject(7);
    auto* window = new FAttributes;
    window->setInt("x", 10);
    FAttributes set;
    set.setInt("count", 3);
    set.setFloat("gain", 0.5);
    set.setString("title", "A&B");
    set.setObject("window", window, true);
    // The first append creates the list and the second extends it; the items are written in the
    // order they were appended.
    set.appendInt("keys", 1);
    set.appendInt("keys", 2);
    const uint8_t data[] = {0x01, 0xAB, 0xFF};
    set.setBinary("data", data, 3, true);
    // true hands the reference from new to the set. It can be handed over just once, so the second
    // entry for the same object passes false.
    set.setObject("first", example, true);
    set.setObject("second", example, false);

    // The ID differs from run to run because it is an address, so the expected text is put
    // together here and not fixed.
    const std::string id = idOf(example);
    // Entries appear in the order they were set, indented by three spaces per level, while the
    // binary digits sit behind two tabs. The object's class and body stand at its first mention,
    // and the second mention has just name and ID. The c_str() pointers stay valid because the
    // temporary strings live until the whole call to lines has finished.
    const std::string expected = lines({"<Settings>",
                                        "   <int name=\"count\" value=\"3\"/>",
                                        "   <float name=\"gain\" value=\"0.5\"/>",
                                        "   <string name=\"title\" value=\"A&amp;B\"/>",
                                        "   <member name=\"window\">",
                                        "      <int name=\"x\" value=\"10\"/>",
                                        "   </member>",
                                        "   <list name=\"keys\" type=\"int\">",
                                        "      <item value=\"1\"/>",
                                        "      <item value=\"2\"/>",
                                        "   </list>",
                                        "   <bin name=\"data\">",
                                        "\t\t01ABFF",
                                        "   </bin>",
                                        ("   <obj class=\"ExampleObject\" name=\"first\" ID=\"" + id + "\">").c_str(),
                                        "      <int name=\"n\" value=\"7\"/>",
                                        "   </obj>",
                                        ("   <obj name=\"second\" ID=\"" + id + "\"/>").c_str(),
                                        "</Settings>"});
    EXPECT_EQ(writeArchive(set), expected);

    // Both names give the one object once it is made.
    FAttributes back;
    // Reads the literal text and not the writer's output, so the reader is tested even where the
    // writer goes wrong.
    ASSERT_TRUE(readArchive(expected, back));
    EXPECT_EQ(back.getInt64Value("count"), 3);
    EXPECT_EQ(back.getDoubleValue("gain"), 0.5);
    EXPECT_STREQ(back.getCString("title"), "A&B");
    ASSERT_NE(back.getAttributes("window"), nullptr);
    EXPECT_EQ(back.getAttributes("window")->getInt64Value("x"), 10);
    uint8_t readData[3] = {};
    ASSERT_EQ(back.getBinarySize("data"), 3);
    ASSERT_TRUE(back.getBinary("data", readData, 3));
    EXPECT_EQ(std::memcmp(readData, data, 3), 0);
    CmObject* first = back.getObject("first", "ExampleObject");
    CmObject* second = back.getObject("second", "ExampleObject");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(static_cast<ExampleObject*>(first)->n, 7);
    // Both getObject calls handed out a reference of their own, so two releases are needed
    // although both pointers are equal.
    first->removeReference();
    second->removeReference();
    int64_t key = 0;
    EXPECT_TRUE(back.nextInt("keys", key));
    EXPECT_EQ(key, 1);
}

TEST(FXmlArchive, EveryValueReadsBackUnchanged)
{
    // The texts cover the empty string, characters that need escaping, line breaks, bytes that are
    // no valid UTF-8, and text that already looks like an entity and must not be decoded once
    // more. The literal after \x9F is split because the following "e" would otherwise be taken as
    // another hex digit.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "$ ^ ` & < > \" '",
        "line\nbreak\r\nand\rcarriage",
        "\xC0\xBF\xA0\xAD\xFF\x80",
        "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB9",
        "  leading and trailing  ",
        "&amp; &dollar; &#x41;",
    };
    const std::vector<int64_t> integers = {0, -1, std::numeric_limits<int64_t>::min(),
                                           std::numeric_limits<int64_t>::max()};
    // These are values that a short decimal form easily loses: 0.1 has no exact binary form, -0.0
    // has a sign that comparison ignores, and 5e-324 is the smallest positive double.
    const std::vector<double> floats = {0.1, -0.0, 1e308, 5e-324, -123.456, std::numeric_limits<double>::infinity()};

    FAttributes set;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The text is part of the key as well, so names go through the same escaping as values.
        // The number in front keeps the keys distinct and makes the first one non-empty.
        const std::string key = "k" + std::to_string(i) + texts[i];
        set.setString(key.c_str(), texts[i].c_str());
        set.appendString("texts", texts[i].c_str());
    }
    for (int64_t value : integers)
        set.appendInt("ints", value);
    for (double value : floats)
        set.appendFloat("floats", value);
    set.setInt("max", integers.back());
    set.setFloat("tenth", 0.1);

    const std::string text = writeArchive(set);
    FAttributes back;
    ASSERT_TRUE(readArchive(text, back)) << text;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string key = "k" + std::to_string(i) + texts[i];
        ASSERT_NE(back.getCString(key.c_str()), nullptr) << i;
        EXPECT_EQ(std::string(back.getCString(key.c_str())), texts[i]) << i;
    }
    FString item;
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(back.nextString("texts", item)) << i;
        EXPECT_EQ(std::string(item.text()), texts[i]) << i;
    }
    // After the last item the list's read position is at the end, and a further call reports
    // false.
    EXPECT_FALSE(back.nextString("texts", item));
    for (int64_t value : integers) {
        // 1 occurs in neither list, so a call that returns true without setting the value would be
        // noticed.
        int64_t got = 1;
        ASSERT_TRUE(back.nextInt("ints", got));
        EXPECT_EQ(got, value);
    }
    for (double value : floats) {
        double got = 1;
        ASSERT_TRUE(back.nextFloat("floats", got));
        EXPECT_EQ(got, value);
        // -0.0 == 0.0 holds, so the sign has to be compared separately.
        EXPECT_EQ(std::signbit(got), std::signbit(value));
    }
    EXPECT_EQ(back.getInt64Value("max"), integers.back());
    EXPECT_EQ(back.getDoubleValue("tenth"), 0.1);
    // And the second writing is the first.
    EXPECT_EQ(writeArchive(back), text);
}

TEST(FXmlArchive, BinaryLinesAndEmptyValues)
{
    struct Case
    {
        int size;
        std::vector<size_t> lineLengths;
    };
    // A line takes 32 bytes, which is 64 digits. So 32 bytes fill one line exactly, 33 bytes give
    // lines of 64 and 2 digits, and 0 bytes give no digit line.
    for (const Case& c : {Case{0, {}}, Case{32, {64}}, Case{33, {64, 2}}}) {
        std::vector<uint8_t> bytes(size_t(c.size));
        // The product is cut to its low eight bits, for example 7 * 37 = 259 becomes 3. The bytes
        // therefore vary and include small ones that need a leading zero.
        for (int i = 0; i < c.size; ++i)
            bytes[size_t(i)] = uint8_t(i * 37);
        FAttributes set;
        set.setBinary("b", bytes.data(), uint32_t(bytes.size()), true);
        // An empty list leaves no trace in the text and is absent after reading, while an empty
        // attribute set is written as a member and comes back.
        set.setObject("empty", new FIntList, true);
        set.setObject("nested", new FAttributes, true);
        const std::string text = writeArchive(set);
        std::istringstream in(text);
        std::string line;
        std::vector<size_t> digitLines;
        // getline removes the LF but keeps the CR. Other lines are indented with spaces, so a
        // leading tab marks a line of digits.
        while (std::getline(in, line))
            if (!line.empty() && line[0] == '\t')
                digitLines.push_back(line.size() - 2 - 1); // two tabs, CR
        EXPECT_EQ(digitLines, c.lineLengths) << c.size;
        EXPECT_EQ(text.find("\"empty\""), std::string::npos);

        FAttributes back;
        ASSERT_TRUE(readArchive(text, back));
        EXPECT_EQ(back.getBinarySize("b"), c.size);
        // An empty vector may give a null pointer, which memcmp must not be passed, so the
        // comparison is left out for size 0.
        if (c.size) {
            EXPECT_EQ(std::memcmp(back.getBinaryData("b"), bytes.data(), bytes.size()), 0);
        }
        EXPECT_FALSE(back.contains("empty"));
        ASSERT_NE(back.getAttributes("nested"), nullptr);
    }
    FAttributes none;
    EXPECT_EQ(writeArchive(none), "<Settings>\r\n</Settings>\r\n");
}

TEST(FXmlArchive, DeepObjectsAreDeferredAndObjectListsAreInline)
{
    auto* deep = new ExampleObject(1);
    auto* listed = new ExampleObject(2);
    FAttributes set;
    // Nine levels of members: the object sits at level 8.
    FAttributes* at = &set;
    // Each round hangs a new set named "m" in the one before and moves into it; true makes the
    // outer set the owner, so the whole chain goes with the outermost set.
    for (int i = 0; i < 7; ++i) {
        auto* next = new FAttributes;
        at->setObject("m", next, true);
        at = next;
    }
    // At this depth the object gets just a reference in place, and its body is put off to the end
    // of the document. The object in the list below it is written with its body on the spot.
    at->setObject("deep", deep, true);
    at->addToObjectList("objects", listed, true);
    // This reference is near the top but comes later in the text, and the body is still put off,
    // so it is written as a reference too.
    set.setObject("again", deep, false);

    const std::string text = writeArchive(set);
    const std::string id = idOf(deep);
    // The indent is three spaces for the document element and three for each of the seven members:
    // 3 * 8 = 24.
    const std::string pad(24, ' ');
    EXPECT_NE(text.find(pad + "<obj name=\"deep\" ID=\"" + id + "\"/>\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   <obj name=\"again\" ID=\"" + id + "\"/>\r\n"), std::string::npos);
    EXPECT_NE(text.find(pad + "   <obj class=\"ExampleObject\" ID=\"" + idOf(listed) + "\">"), std::string::npos);
    // The postponed body stands between blank lines just before the closing element. It has no
    // name, because the names belong to the references that point to it.
    const std::string tail = "\r\n   <obj class=\"ExampleObject\" ID=\"" + id +
                             "\">\r\n      <int name=\"n\" value=\"1\"/>\r\n   </obj>\r\n\r\n</Settings>\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    FAttributes back;
    ASSERT_TRUE(readArchive(text, back));
    CmObject* again = back.getObject("again", "ExampleObject");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<ExampleObject*>(again)->n, 1);
    // The bar separates the steps of the path, here one for each of the seven nested sets.
    FAttributes* inner = back.findAttributes("m|m|m|m|m|m|m");
    ASSERT_NE(inner, nullptr);
    CmObject* deepBack = inner->getObject("deep");
    // Two references at different depths, both read before the body, must lead to one and the same
    // object.
    EXPECT_EQ(deepBack, again);
    CmObject* fromList = inner->nextFromObjectList("objects", "ExampleObject");
    ASSERT_NE(fromList, nullptr);
    EXPECT_EQ(static_cast<ExampleObject*>(fromList)->n, 2);
    // There are two objects but three references: "again" and "deep" each gave one for the same
    // object.
    for (CmObject* object : {again, deepBack, fromList})
        object->removeReference();
}

TEST(FXmlArchive, RootListDocument)
{
    ExampleObject main(5);
    ExampleObject pool(9);
    FMemoryStream stream;
    {
        // The block ends the writing context before the same stream is read through a new one.
        FObjectArchiveContext context(&stream, true);
        // The two calls lead to different text: this one writes a reference with the body further
        // down, while addRoot puts the object's attributes straight into the root element, without
        // class or ID.
        ASSERT_TRUE(context.addRootObject("Main", &main));
        ASSERT_TRUE(context.addRoot("Pool", &pool));
        ASSERT_TRUE(writeXmlDocument(context, "Presets"));
    }
    const std::string id = idOf(&main);
    EXPECT_EQ(contentOf(stream), lines({"<Presets>", "   <rootObjects>",
                                        ("      <root name=\"Main\" ID=\"" + id + "\"/>").c_str(),
                                        "      <root name=\"Pool\">", "         <int name=\"n\" value=\"9\"/>",
                                        "      </root>", "   </rootObjects>", "",
                                        ("   <obj class=\"ExampleObject\" ID=\"" + id + "\">").c_str(),
                                        "      <int name=\"n\" value=\"5\"/>", "   </obj>", "", "</Presets>"}));

    // Writing left the position at the end of the stream, so it has to go back to the start before
    // reading.
    stream.rewind();
    FObjectArchiveContext context(&stream, false);
    ASSERT_TRUE(readXmlDocument(context, "Presets"));
    CmObject* back = context.getRootObject("Main", "ExampleObject");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<ExampleObject*>(back)->n, 5);
    back->removeReference();
    // The root exists, but its object is of another class than the one asked for, which gives
    // null.
    EXPECT_EQ(context.getRootObject("Main", "FAttributes"), nullptr);
    // The text for "Pool" names no class from which an object could be made, so the caller
    // supplies one to be filled.
    ExampleObject restored;
    EXPECT_TRUE(context.restoreRoot("Pool", &restored));
    EXPECT_EQ(restored.n, 9);
    EXPECT_FALSE(context.restoreRoot("Missing", &restored));
}

TEST(FXmlArchive, FailuresInsideNestedValuesFailTheWrite)
{
    // The test keeps the reference from new while several sets mention the object, and gives it
    // back after the loop.
    auto* failing = new ExampleObject(1);
    failing->failing = true;

    FAttributes inMember;
    auto* member = new FAttributes;
    member->setObject("bad", failing, false);
    inMember.setObject("member", member, true);

    FAttributes inSubList;
    auto* item = new FAttributes;
    item->setObject("bad", failing, false);
    inSubList.addToSubList("items", item);

    FAttributes inObjectList;
    // The list below takes over a reference, so one is added first; otherwise the test's own would
    // be gone.
    failing->addReference();
    inObjectList.addToObjectList("objects", failing, true);

    FAttributes selfHolding;
    auto* loop = new FAttributes;
    // A set that contains itself would nest without end, so the writer has to notice the loop and
    // report failure.
    loop->setObject("self", loop, false);
    selfHolding.setObject("loop", loop, true);

    FAttributes longText;
    // One character over the limit: 2047 is the longest text that is written, as checked at the
    // end of this test.
    longText.setString("long", std::string(2048, 'a').c_str());
    FAttributes longEscaped;
    // The limit applies to the escaped text. 500 characters are far below 2047, but each "&"
    // becomes "&amp;", which makes 2500.
    longEscaped.setString("long", std::string(500, '&').c_str());

    for (FAttributes* set : {&inMember, &inSubList, &inObjectList, &selfHolding, &longText, &longEscaped}) {
        // ok starts as true so that a write which fails to report anything does not pass as a
        // failure.
        bool ok = true;
        writeArchive(*set, "Settings", &ok);
        EXPECT_FALSE(ok);
    }
    failing->removeReference();

    // The longest value that reads back is written.
    FAttributes fits;
    fits.setString("long", std::string(2047, 'a').c_str());
    FAttributes back;
    ASSERT_TRUE(readArchive(writeArchive(fits), back));
    EXPECT_EQ(std::string(back.getCString("long")).size(), 2047u);
}

TEST(FXmlArchive, ReaderAcceptsAndRefuses)
{
    struct Case
    {
        const char* name;
        std::string body;
        bool ok;
        // A negative value means that the code is not compared.
        int32_t errorCode;
    };
    // Entries with an unknown list type, unknown attributes or no name are tolerated, while
    // missing parts that the structure depends on end the read. The code also depends on the
    // place: an unknown element directly in the document gives 1, the same element inside a member
    // gives 2. The last case never closes its element.
    const std::vector<Case> cases = {
        {"unnamed values are skipped", "<int value=\"1\"/><float/><string value=\"x\"/>", true, 0},
        {"unknown attributes, any order", "<int value=\"4\" extra=\"y\" name=\"a\"/>", true, 0},
        {"unknown list type", "<list name=\"l\" type=\"odd\"><item value=\"1\"/></list>", true, 0},
        {"bin without name", "<bin>00</bin>", false, 2},
        {"member without name", "<member></member>", false, 2},
        {"list without type", "<list name=\"l\"></list>", false, 2},
        {"reference with ID 0", "<obj name=\"a\" ID=\"0\"/>", false, 2},
        {"obj without attributes", "<obj></obj>", false, 2},
        {"object list item with ID 0", "<list name=\"l\" type=\"obj\"><item value=\"0\"/></list>", false, 2},
        {"int item with content", "<list name=\"l\" type=\"int\"><item></item></list>", false, 2},
        {"empty sub-list item", "<list name=\"l\" type=\"list\"><item/></list>", false, 2},
        {"unknown element", "<what/>", false, 1},
        {"unknown element in a member", "<member name=\"m\"><what/></member>", false, 2},
        {"root in a single set", "<root name=\"r\" ID=\"5\"/>", false, 2},
        {"malformed", "<int name=\"a\" value=\"1\">", false, -1},
    };
    for (const Case& c : cases) {
        const std::string text = "<Settings>" + c.body + "</Settings>";
        FMemoryStream stream(const_cast<char*>(text.data()), int32_t(text.size()));
        FObjectArchiveContext context(&stream, false);
        FAttributes target;
        // The reader is used directly here, since readArchive returns just success or failure and
        // not the error code.
        FXmlArchiveReader reader(&context, &stream, &target);
        FXmlReadState state;
        state.documentName = "Settings";
        const bool ok = reader.parse(&state);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.errorCode >= 0) {
            EXPECT_EQ(reader.getErrorCode(), c.errorCode) << c.name;
        }
    }

    FAttributes target;
    EXPECT_FALSE(readArchive("<Other></Other>", target));
    {
        // The same mismatch once more through the reader itself, to see that a wrong document
        // element is reported with code 1.
        const std::string text = "<Other></Other>";
        FMemoryStream stream(const_cast<char*>(text.data()), int32_t(text.size()));
        FObjectArchiveContext context(&stream, false);
        FXmlArchiveReader reader(&context, &stream, &target);
        FXmlReadState state;
        state.documentName = "Settings";
        EXPECT_FALSE(reader.parse(&state));
        EXPECT_EQ(reader.getErrorCode(), 1);
    }

    FAttributes values;
    // White space between hex digits is skipped, so the digits are 0, 1, a, B and c: they give the
    // bytes 01 and AB, and the last digit without a partner is dropped. The number " -12xyz" is
    // read up to the first character that does not fit, and the one with twenty digits is held at
    // the largest 64-bit value.
    ASSERT_TRUE(readArchive("<Settings><bin name=\"b\">\r\n\t0 1a\tB\r\n  c</bin>"
                            "<int name=\"i\" value=\"  -12xyz\"/><int name=\"j\" value=\"99999999999999999999\"/>"
                            "<list name=\"s\" type=\"string\"><item value=\"\"/><item/><item value=\"x\" value=\"y\"/></list>"
                            "<obj name=\"dangling\" ID=\"77\"/></Settings>",
                            values));
    ASSERT_EQ(values.getBinarySize("b"), 2);
    EXPECT_EQ(static_cast<const uint8_t*>(values.getBinaryData("b"))[0], 0x01);
    EXPECT_EQ(static_cast<const uint8_t*>(values.getBinaryData("b"))[1], 0xAB);
    EXPECT_EQ(values.getInt64Value("i"), -12);
    EXPECT_EQ(values.getInt64Value("j"), std::numeric_limits<int64_t>::max());
    // Three items are in the text but the one without a value is skipped. An empty value counts as
    // an item, and of two value attributes the first is taken.
    EXPECT_EQ(values.countListItems("s"), 2);
    FString text;
    ASSERT_TRUE(values.nextString("s", text));
    EXPECT_STREQ(text.text(), "");
    ASSERT_TRUE(values.nextString("s", text));
    EXPECT_STREQ(text.text(), "x");
    // A reference to no object of the document reads, and stays without target.
    EXPECT_EQ(values.getObject("dangling"), nullptr);
}

TEST(FXmlArchive, DeepDocumentsReadToTheLimit)
{
    // Builds a document with the given number of members inside one another and a single integer
    // in the innermost.
    auto nested = [](int depth) {
        std::string text = "<Settings>";
        for (int i = 0; i < depth; ++i)
            text += "<member name=\"m\">";
        text += "<int name=\"x\" value=\"1\"/>";
        for (int i = 0; i < depth; ++i)
            text += "</member>";
        return text + "</Settings>";
    };
    FAttributes deep;
    // 999 nested members are the most that can be read; one more is refused. The lines after this
    // check that a document at the limit can also be written and read again.
    ASSERT_TRUE(readArchive(nested(999), deep));
    bool ok = false;
    const std::string text = writeArchive(deep, "Settings", &ok);
    EXPECT_TRUE(ok);
    FAttributes again;
    EXPECT_TRUE(readArchive(text, again));
    FAttributes tooDeep;
    EXPECT_FALSE(readArchive(nested(1000), tooDeep));
}

TEST(FXmlArchive, ADocumentCutShortOrWithoutItsElementIsRefused)
{
    const std::string whole = lines({"<Settings>", "   <int name=\"a\" value=\"1\"/>", "</Settings>"});
    FAttributes read;
    ASSERT_TRUE(readArchive(whole, read));
    // The closing line has 13 characters with its CR LF. Cutting 4 leaves "</Setting", and cutting
    // 13 removes the line completely. The others are a document with the wrong element, one with
    // no element and an empty one.
    for (const std::string& text : {whole.substr(0, whole.size() - 4), whole.substr(0, whole.size() - 13),
                                    std::string("<int name=\"a\" value=\"1\"/>"), std::string("text only"),
                                    std::string()}) {
        FAttributes target;
        EXPECT_FALSE(readArchive(text, target)) << text;
    }
}

TEST(FXmlArchive, ObjectReadAgainIsWrittenAsItWasRead)
{
    const std::string text = lines({"<Settings>", "   <obj class=\"Unknown\" name=\"u\" ID=\"42\">",
                                    "      <int name=\"n\" value=\"1\"/>", "   </obj>",
                                    "   <obj name=\"v\" ID=\"42\"/>", "</Settings>"});
    FAttributes back;
    ASSERT_TRUE(readArchive(text, back));
    // The class is unknown, so no object is made and the attributes that were read are kept. They
    // are written under the ID from the text, 42, and not under an address, which makes an exact
    // comparison possible.
    EXPECT_EQ(writeArchive(back), text);
}

TEST(FXmlArchive, ObjectNeverMadeThatNamesItselfIsGivenBackAndWrittenAsRead)
{
    // Its set holds a mention of itself: left unmade, it must not keep itself alive.
    const std::string text = lines({"<Settings>", "   <obj class=\"Unknown\" name=\"u\" ID=\"42\">",
                                    "      <int name=\"n\" value=\"1\"/>", "      <obj name=\"self\" ID=\"42\"/>",
                                    "   </obj>", "</Settings>"});
    // The set is on the heap so that the release below destroys it at a known point, while the
    // test is still running.
    auto* back = new FAttributes;
    ASSERT_TRUE(readArchive(text, *back));
    EXPECT_EQ(writeArchive(*back), text);
    back->removeReference();
    // Cut short, the read fails with the object unmade.
    FAttributes partial;
    // The text is cut before the object's closing element, so the object was begun but not
    // finished when the read fails.
    EXPECT_FALSE(readArchive(text.substr(0, text.find("   </obj>")), partial));
}

TEST(FXmlArchive, ObjectsNeverMadeThatNameEachOtherAreGivenBack)
{
    // A loop through two top-level objects and one through an object nested
    // in another: left unmade, none may keep the others alive (the leak
    // checker ends the run otherwise), and every mention is written back.
    const std::string text = lines({"<Settings>", "   <obj class=\"Unknown\" name=\"a\" ID=\"1\">",
                                    "      <obj name=\"b\" ID=\"2\"/>", "   </obj>",
                                    "   <obj class=\"Unknown\" name=\"b\" ID=\"2\">",
                                    "      <obj name=\"a\" ID=\"1\"/>", "   </obj>",
                                    "   <obj class=\"Unknown\" name=\"c\" ID=\"3\">",
                                    "      <obj class=\"Unknown\" name=\"d\" ID=\"4\">",
                                    "         <obj name=\"e\" ID=\"5\"/>", "      </obj>", "   </obj>",
                                    "   <obj class=\"Unknown\" name=\"e\" ID=\"5\">",
                                    "      <obj name=\"c\" ID=\"3\"/>", "   </obj>", "</Settings>"});
    // The loops are 1 to 2 and back to 1, and 3 to 4 to 5 and back to 3. Object 4 sits inside
    // object 3, so the second loop passes through a nested body.
    auto* back = new FAttributes;
    ASSERT_TRUE(readArchive(text, *back));
    // The writer puts each object at its first mention.
    const std::string written = lines({"<Settings>", "   <obj class=\"Unknown\" name=\"a\" ID=\"1\">",
                                       "      <obj class=\"Unknown\" name=\"b\" ID=\"2\">",
                                       "         <obj name=\"a\" ID=\"1\"/>", "      </obj>", "   </obj>",
                                       "   <obj name=\"b\" ID=\"2\"/>", "   <obj class=\"Unknown\" name=\"c\" ID=\"3\">",
                                       "      <obj class=\"Unknown\" name=\"d\" ID=\"4\">",
                                       "         <obj class=\"Unknown\" name=\"e\" ID=\"5\">",
                                       "            <obj name=\"c\" ID=\"3\"/>", "         </obj>", "      </obj>",
                                       "   </obj>", "   <obj name=\"e\" ID=\"5\"/>", "</Settings>"});
    // The text differs from what was read: the bodies of "b" and "e" move to their first mention,
    // and the later entries at the top become plain references.
    EXPECT_EQ(writeArchive(*back), written);
    back->removeReference();
}

TEST(FXmlArchive, AReferenceOutsideALoopStillFindsItsObject)
{
    // "b" names "a" without closing a loop: it reads the made object.
    const std::string text = lines({"<Settings>", "   <obj class=\"ExampleObject\" name=\"a\" ID=\"1\">",
                                    "      <int name=\"n\" value=\"7\"/>", "   </obj>",
                                    "   <obj name=\"b\" ID=\"1\"/>", "</Settings>"});
    FAttributes back;
    ASSERT_TRUE(readArchive(text, back));
    // The holder gives back the reference from getObject at the end of the scope, also when an
    // assertion leaves the test early.
    releaseObjectPointer b(back.getObject("b"));
    ASSERT_NE(cmCast<ExampleObject>(b.get()), nullptr);
    EXPECT_EQ(static_cast<ExampleObject*>(b.get())->n, 7);
}

class FXmlArchiveFiles : public testing::Test
{
protected:
    // The temporary home is a member and so exists before SetUp runs; the standard folders are
    // registered inside it.
    void SetUp() override { ASSERT_TRUE(registerStandardFolders("XmlArchiveTest")); }
    // This runs before the members are destroyed, so the folders are unregistered while the
    // temporary home still exists.
    void TearDown() override { unregisterStandardFolders(); }

    // A missing file gives an empty string, so comparing with a known text also shows that the
    // file is there.
    std::string fileText(const char* name)
    {
        std::ifstream in(folder() + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string folder() { return home.path() + "/XmlArchiveTest/"; }

    testsupport::TempHome home;
};

TEST_F(FXmlArchiveFiles, SaveKeepsTheOldFileWhenTheWriteFails)
{
    ExampleObject object(3);
    // The first name is the file, to which ".xml" is added, and the second is the document
    // element. The object's attributes are written directly into that element.
    ASSERT_TRUE(saveObjectToFile("Example", "Example", object, false));
    EXPECT_TRUE(objectFileExists("Example"));
    const std::string first = fileText("Example.xml");
    EXPECT_EQ(first, lines({"<Example>", "   <int name=\"n\" value=\"3\"/>", "</Example>"}));

    // Failing at the top and deep inside a member both keep the old file.
    object.failing = true;
    EXPECT_FALSE(saveObjectToFile("Example", "Example", object, false));
    EXPECT_EQ(fileText("Example.xml"), first);
    // This failure happens two levels down, after the document and the member have been begun,
    // unlike the one above where the object itself refuses at once.
    auto* failing = new ExampleObject(1);
    failing->failing = true;
    FAttributes set;
    auto* member = new FAttributes;
    member->setObject("bad", failing, true);
    set.setObject("member", member, true);
    EXPECT_FALSE(saveAttributesToFile("Example", "Example", set, false));
    EXPECT_EQ(fileText("Example.xml"), first);
    EXPECT_FALSE(fs::exists(folder() + "Example_old.xml"));

    // A save that works replaces the file and leaves no backup; the headless
    // question answers with its first button.
    object.failing = false;
    object.n = 4;
    ASSERT_TRUE(saveObjectToFile("Example", "Example", object, true));
    EXPECT_FALSE(fs::exists(folder() + "Example_old.xml"));
    ExampleObject loaded;
    ASSERT_TRUE(loadObjectFromFile("Example", "Example", loaded));
    EXPECT_EQ(loaded.n, 4);
    // The file exists and is whole, but its document element is "Example", so asking for another
    // one fails.
    EXPECT_FALSE(loadObjectFromFile("Example", "Other", loaded));

    FAttributes attributes;
    // A name that already ends in ".xml" finds the same file. An object saved this way can be read
    // as a plain set, because its attributes stand directly in the document element.
    ASSERT_TRUE(loadAttributesFromFile("Example.xml", "Example", attributes));
    EXPECT_EQ(attributes.getInt64Value("n"), 4);

    EXPECT_TRUE(removeObjectFile("Example"));
    EXPECT_FALSE(objectFileExists("Example"));
    EXPECT_FALSE(loadObjectFromFile("Example", "Example", loaded));
}

TEST_F(FXmlArchiveFiles, AFailedSaveWithoutPreviousFileLeavesNone)
{
    ExampleObject object(3);
    object.failing = true;
    // With no earlier file to fall back on, a failed save must not leave a partial one that a
    // later load would find.
    EXPECT_FALSE(saveObjectToFile("New", "New", object, false));
    EXPECT_FALSE(objectFileExists("New"));
    EXPECT_FALSE(fs::exists(folder() + "New_old.xml"));
}

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    // Replaces whatever the file held; the stream is closed when the function returns, so the text
    // is on disk for the next step.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

// A save writes the document under a hidden name first; whatever stops it
// there (a full disk, a name that cannot be written) keeps the old file.
TEST_F(FXmlArchiveFiles, AWriteThatFailsAtTheDiskKeepsTheOldFile)
{
    ExampleObject object(3);
    ASSERT_TRUE(saveObjectToFile("Example", "Example", object, false));
    const std::string first = fileText("Example.xml");
    const std::string temporary = folder() + ".Example.xml.tmp";
    EXPECT_FALSE(fs::exists(temporary));

    struct Case
    {
        const char* label;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*block)(const std::string& temporary);
    };
    // Writes to /dev/full fail with "no space left", so with the link the file opens and the
    // failure comes when data is written. With a folder of that name the file cannot even be
    // opened.
    const Case cases[] = {
        {"disk full", [](const std::string& t) { fs::create_symlink("/dev/full", t); }},
        {"name taken by a folder", [](const std::string& t) { fs::create_directory(t); }},
    };
    for (const Case& c : cases) {
        c.block(temporary);
        // 4 must not reach the file while the way is blocked: the load below still finds 3. The
        // save after the loop then writes it.
        object.n = 4;
        EXPECT_FALSE(saveObjectToFile("Example", "Example", object, false)) << c.label;
        EXPECT_EQ(fileText("Example.xml"), first) << c.label;
        EXPECT_FALSE(fs::exists(folder() + "Example_old.xml")) << c.label;
        ExampleObject loaded;
        ASSERT_TRUE(loadObjectFromFile("Example", "Example", loaded)) << c.label;
        EXPECT_EQ(loaded.n, 3) << c.label;
        // Takes the obstacle away for the next round. For the link this removes the link and not
        // the device, and if nothing is there the call does no harm.
        fs::remove(temporary);
    }

    // Nothing in the way: the new file, and nothing left beside it.
    ASSERT_TRUE(saveObjectToFile("Example", "Example", object, false));
    ExampleObject loaded;
    ASSERT_TRUE(loadObjectFromFile("Example", "Example", loaded));
    EXPECT_EQ(loaded.n, 4);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(folder() + "Example_old.xml"));
}

TEST_F(FXmlArchiveFiles, AFolderThatCannotBeWrittenKeepsTheOldFile)
{
    ExampleObject object(3);
    ASSERT_TRUE(saveObjectToFile("Example", "Example", object, false));
    const std::string first = fileText("Example.xml");
    // Read and search rights stay, so the existing file can still be opened, but no file can be
    // created, renamed or removed in the folder.
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
    // A superuser is not bound by these rights, so the test tries to create a file to learn which
    // outcome to expect. If that works, "probe" exists and is removed again below.
    const bool enforced = !std::ofstream(folder() + "probe").is_open(); // not for a superuser
    object.n = 4;
    const bool saved = saveObjectToFile("Example", "Example", object, false);
    // The rights are given back before the checks, so that the load, the removal of "probe" and
    // the cleanup of the temporary folder can work.
    fs::permissions(folder(), fs::perms::owner_all);
    if (enforced)
        EXPECT_FALSE(saved);
    else
        fs::remove(folder() + "probe");
    ExampleObject loaded;
    ASSERT_TRUE(loadObjectFromFile("Example", "Example", loaded));
    // Both outcomes are accepted as long as the file fits the reported result: the new value after
    // a success, the old one after a failure.
    EXPECT_EQ(loaded.n, saved ? 4 : 3);
    if (!saved) {
        EXPECT_EQ(fileText("Example.xml"), first);
    }
}

// A save cut short after the old file was set aside: the backup is read
// until the next save puts a whole file in place again.
TEST_F(FXmlArchiveFiles, ASaveCutShortLeavesTheBackupToRead)
{
    ExampleObject object(3);
    ASSERT_TRUE(saveObjectToFile("Example", "Example", object, false));
    // Rebuilds the state on disk by hand: the old file under its backup name, no file under the
    // real name and half a document under the temporary name.
    fs::rename(folder() + "Example.xml", folder() + "Example_old.xml");
    writeFile(folder() + ".Example.xml.tmp", "<Example>\r\n   <int name=\"n\" va");

    ExampleObject loaded;
    ASSERT_TRUE(loadObjectFromFile("Example", "Example", loaded));
    EXPECT_EQ(loaded.n, 3);
    // Loading falls back to the backup, but this question concerns the real file alone.
    EXPECT_FALSE(objectFileExists("Example"));

    object.n = 5;
    // The save has to cope with both leftovers: it overwrites the half-written temporary file and
    // removes the backup once the new file is in place.
    ASSERT_TRUE(saveObjectToFile("Example", "Example", object, false));
    EXPECT_FALSE(fs::exists(folder() + ".Example.xml.tmp"));
    EXPECT_FALSE(fs::exists(folder() + "Example_old.xml"));
    ASSERT_TRUE(loadObjectFromFile("Example", "Example", loaded));
    EXPECT_EQ(loaded.n, 5);
    // With the file itself present the backup is never looked at.
    writeFile(folder() + "Example_old.xml", "<Example>\r\n   <int name=\"n\" value=\"9\"/>\r\n</Example>\r\n");
    ASSERT_TRUE(loadObjectFromFile("Example", "Example", loaded));
    EXPECT_EQ(loaded.n, 5);
}

TEST(FXmlArchive, ManyReferencesTakeTimeInProportion)
{
    scaletest::expectProportional(
        [](int32_t n) {
            // One object is defined and then mentioned n times by its ID in a list, so the time
            // measured is mainly that of resolving references.
            std::string text = "<Settings><obj class=\"ExampleObject\" name=\"o\" ID=\"5\">"
                               "<int name=\"n\" value=\"3\"/></obj><list name=\"l\" type=\"obj\">";
            for (int32_t i = 0; i < n; ++i)
                text += "<item value=\"5\"/>";
            text += "</list></Settings>";
            FAttributes back;
            // A failed ASSERT leaves just the lambda and not the test, and it may be used here
            // because the lambda returns nothing.
            ASSERT_TRUE(readArchive(text, back));
            EXPECT_EQ(back.countListItems("l"), n);
            releaseObjectPointer first(back.nextFromObjectList("l", "ExampleObject"));
            ASSERT_NE(first.get(), nullptr);
            EXPECT_EQ(static_cast<ExampleObject*>(first.get())->n, 3);
        },
        100000, 60.0);
}

// Settings are written when they change: a save of the same document (its
// object ids, the objects' addresses, aside) leaves the file as it was.
TEST_F(FXmlArchiveFiles, AnUnchangedSaveLeavesTheFileAlone)
{
    const auto saveWith = [](ExampleObject& member) {
        FAttributes set;
        member.addReference(); // the set's, given back when it goes: the member stays the test's
        set.setObject("member", &member, true);
        return saveAttributesToFile("Example", "Example", set, false);
    };
    // Identifies the file by its inode number and its modification time in nanoseconds. Putting a
    // new file in its place changes the inode, and writing into the old one changes the time.
    const auto identity = [&] {
        struct stat info{};
        ::stat((folder() + "Example.xml").c_str(), &info);
        return std::pair(info.st_ino, info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1000000000LL);
    };
    ExampleObject first(3), second(3); // both alive: their addresses, and so their ids, differ
    ASSERT_TRUE(saveWith(first));
    const std::string written = fileText("Example.xml");
    // Makes sure that the file contains an ID at all; without one the comparison below would show
    // nothing about differing IDs.
    ASSERT_NE(written.find("ID=\"" + idOf(&first) + "\""), std::string::npos);
    const auto before = identity();
    EXPECT_TRUE(saveWith(second));
    EXPECT_EQ(identity(), before) << "the same settings under other ids";
    // The file still carries the first object's ID, although the second was saved with success.
    EXPECT_EQ(fileText("Example.xml"), written);

    // Now a value differs and not just the ID, so the file is replaced and carries the second
    // object's ID.
    second.n = 4;
    EXPECT_TRUE(saveWith(second));
    EXPECT_NE(identity(), before);
    EXPECT_NE(fileText("Example.xml").find("ID=\"" + idOf(&second) + "\""), std::string::npos);
    EXPECT_FALSE(fs::exists(folder() + "Example_old.xml"));
}

} // namespace fxmlarchivetest
