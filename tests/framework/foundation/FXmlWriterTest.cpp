/*
 * Checks the XML writer from three sides: the exact bytes it puts out, what the framework's own
 * parser reads back from them, and what xmllint and expat make of them. Most tests write through a
 * fixture that pairs a writer with a growing stream, then compare the stream's text or hand it to
 * a reader. The round-trip tests send values out as attributes and expect the same bytes back, so
 * writer and parser are held to one escaping scheme and one set of size limits. The remaining
 * tests cover failing outputs and the writer's use through its interface.
 */
#include "framework/foundation/FXmlWriter.h"

#include "framework/core/CmArray.h"
#include "framework/core/CmString.h"
#include "framework/core/FByteBuffer.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FXmlParser.h"
#include "tests/framework/foundation/XmlTestSupport.h"
#include "tests/support/TempHome.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A writer over its own growing stream.
struct WriterFixture
{
    WriterFixture() : stream(new FMemoryStream()), writer(new FXmlWriter(stream)) {}
    ~WriterFixture()
    {
        // The writer goes first, while the stream it writes to still exists.
        writer->release();
        stream->release();
    }
    bool start(const char* name, const Attributes& attributes, bool isEmpty)
    {
        CmArray list(0, 10);
        // The list owns the attributes added below, so they are freed with it on return; by then
        // startElement has turned them into text.
        list.setOwnership(CmContainer::kOwned);
        for (const auto& [key, value] : attributes)
            list.add(new FXmlAttribute(key.c_str(), value.c_str()));
        return writer->startElement(name, &list, isEmpty);
    }
    std::string text() const { return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize())); }

    // Must stay declared before writer: members are initialised in declaration order, and the
    // writer is constructed from this pointer.
    FMemoryStream* stream;
    FXmlWriter* writer;
};

// Takes the result by the buffer's length, so no ending zero is needed there. The input goes in as
// a C string and therefore ends at its first zero byte.
std::string escaped(const std::string& text)
{
    FByteBuffer buffer;
    FXmlWriter::writeEscaped(buffer, text.c_str());
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getLength());
}

TEST(FXmlWriter, WritesIndentedLines)
{
    WriterFixture f;
    EXPECT_TRUE(f.start("a", {{"x", "<1&2>"}, {"e", ""}}, true));
    EXPECT_EQ(f.text(), "<a x=\"&lt;1&amp;2&gt;\" e=\"\"/>\r\n");

    // Element a stays open, so what follows is indented by one tab. The expected text also shows
    // that a comment is trimmed to single spaces, that a blank comment succeeds but writes
    // nothing, and that the empty line inside "x\n\ny" is dropped.
    WriterFixture g;
    EXPECT_TRUE(g.start("a", {}, false));
    EXPECT_TRUE(g.start("b", {{"k", "v"}}, true));
    EXPECT_EQ(g.writer->endElement("b"), kResultFalse); // a is the innermost
    EXPECT_TRUE(g.writer->writeComment("  hi  "));
    EXPECT_TRUE(g.writer->writeComment(" \t "));
    // The refused call leaves no bytes behind: x and y appear just once in the final text.
    EXPECT_EQ(g.writer->writeText("x\n\ny", 0), kResultFalse);
    EXPECT_EQ(g.writer->writeText("x\n\ny", 1), kResultOk);
    EXPECT_EQ(g.writer->endElement("a"), kResultOk);
    EXPECT_EQ(g.writer->endElement("a"), kResultFalse);
    EXPECT_EQ(g.text(), "<a>\r\n\t<b k=\"v\"/>\r\n\t<!-- hi -->\r\n\tx\r\n\ty\r\n</a>\r\n");
}

TEST(FXmlWriter, EscapesByTheEntityTable)
{
    struct Case
    {
        std::string text;
        const char* form;
    };
    // A sequence counts as UTF-8 only when complete and valid. 0xE6 0x97 lacks its third byte, so
    // each byte gets its own reference; 0xC0 0xAF is an overlong form and is split up too.
    const Case cases[] = {
        {"\xE9", "&eacute;"},   {"\x80", "&#x80;"},  {"'", "'"},          {"\t", "\t"},
        {"\xAD", "&#xad;"},     {"\xBD", "&frac12;"}, {"\xBF", "&iquest;"}, {"\xC0", "&#xc0;"},
        {"\xC1", "&Agrave;"},   {"\xC2", "&Aacute;"}, {"$^`", "&dollar;&circ;&grave;"},
        {"a\r\nb", "a&cr;&nl;b"}, {"\"", "&quot;"}, {"plain text", "plain text"},
        // Whole UTF-8 characters stay as they are; a byte that starts none is escaped alone.
        {"M\xC3\xBCsik", "M\xC3\xBCsik"}, {"\xE6\x97\xA5\xF0\x9F\x8E\xB9", "\xE6\x97\xA5\xF0\x9F\x8E\xB9"},
        {"\xC3x", "&Atilde;x"}, {"\xE6\x97", "&aelig;&#x97;"}, {"\xC0\xAF", "&#xc0;&macr;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escaped(c.text), c.form) << c.form;
        // The length computed in advance must match the bytes really written, without an ending
        // zero: a lone quote gives 6 for &quot;.
        EXPECT_EQ(FXmlWriter::escapedLength(c.text.c_str()), int32_t(std::strlen(c.form))) << c.form;
    }
}

// Writes each value as an attribute of its own element and reads them back.
std::vector<std::string> roundTrip(const std::vector<std::string>& values)
{
    // The outer element has no attributes, so the parser's attribute list holds just one entry for
    // each value, in writing order. A lost or extra value then shows as a difference between the
    // vectors.
    WriterFixture f;
    EXPECT_TRUE(f.start("values", {}, false));
    for (const std::string& value : values)
        EXPECT_TRUE(f.start("v", {{"x", value}}, true)) << value;
    // The root must be closed before parsing, or the document would be incomplete.
    EXPECT_EQ(f.writer->endElement("values"), kResultOk);
    xmltest::ParseResult result = xmltest::parseDocument(f.text());
    EXPECT_EQ(result.code, 0);
    std::vector<std::string> back;
    for (const auto& attribute : result.attributes)
        back.push_back(attribute.second);
    return back;
}

// Appends one code point in its shortest UTF-8 form; the ranges decide the byte count. The lead
// byte takes the top bits and each following byte six more.
void appendUtf8(std::string& text, uint32_t c)
{
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        // For 0xFC this gives 0xC0 | 3 = 0xC3 and 0x80 | 0x3C = 0xBC.
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else {
        // For 0x10FFFF the shifts give F4 8F BF BF, which holds the highest lead byte UTF-8 uses.
        text += char(0xF0 | (c >> 18));
        text += char(0x80 | ((c >> 12) & 0x3F));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
}

TEST(FXmlWriter, EveryByteReadsBackUnchanged)
{
    // Legacy single bytes, alone and inside a text.
    std::vector<std::string> values;
    // Zero is left out because values travel as C strings. Between x and y a byte from 0x80 up has
    // no partner to form a UTF-8 character with, so it has to survive through its own reference.
    for (int b = 1; b < 256; ++b) {
        values.push_back(std::string(1, char(b)));
        values.push_back("x" + std::string(1, char(b)) + "y");
    }
    EXPECT_EQ(roundTrip(values), values);

    // A UTF-8 text with every byte that UTF-8 uses: all of ASCII, every
    // continuation byte and every lead byte.
    std::vector<uint32_t> codePoints;
    // Covers the one-byte and two-byte forms in full, and with them every continuation byte from
    // 0x80 to 0xBF.
    for (uint32_t c = 1; c < 0x800; ++c)
        codePoints.push_back(c);
    // A step of 0x1000 raises the top four bits by one, so the sixteen values have the lead bytes
    // 0xE0 to 0xEF.
    for (uint32_t c = 0x800; c < 0x10000; c += 0x1000)
        codePoints.push_back(c);
    // One value for each lead byte from 0xF0 to 0xF4, since c >> 18 gives 0 to 4.
    for (uint32_t c : {0x10000u, 0x40000u, 0x80000u, 0xC0000u, 0x10FFFFu})
        codePoints.push_back(c);
    std::string text = "$^`\r\n";
    std::vector<std::string> pieces;
    // The whole text is too long for one attribute value: its two-byte characters alone take 3840
    // bytes. Cutting by code points, 50 at a time, keeps each piece short and splits no character.
    for (size_t i = 0; i < codePoints.size(); i += 50) {
        std::string piece;
        for (size_t k = i; k < std::min(codePoints.size(), i + 50); ++k)
            appendUtf8(piece, codePoints[k]);
        pieces.push_back(piece);
        text += piece;
    }
    pieces.push_back("$^`\r\n");
    EXPECT_EQ(roundTrip(pieces), pieces);

    // The same escaped form as element text, read back through decodeText.
    const std::string form = escaped("x" + text);
    // Decoding never needs more room here than the escaped form, since a reference such as &nl;
    // shrinks to one byte. The returned length then cuts off the unused rest.
    std::string out(form.size(), '\0');
    out.resize(size_t(FXmlParser::decodeText(out.data(), form.data(), int32_t(form.size()))));
    EXPECT_EQ(out, "x" + text);
}

TEST(FXmlWriter, RefusesWhatTheReaderCouldNotReadBack)
{
    const std::string longest(FXmlParser::kMaxAttributeValue, 'v');
    EXPECT_EQ(roundTrip({longest}), std::vector<std::string>{longest});

    struct Case
    {
        const char* what;
        std::string name;
        Attributes attributes;
        bool isEmpty;
        bool written;
    };
    // The value limit counts escaped bytes, not the caller's: 300 bytes of 0xE9 become 300 * 8 =
    // 2400 and are refused, while 409 ampersands become 409 * 5 = 2045 and pass. The names are
    // tested on both sides of their limits, which differ for open and empty elements.
    const Case cases[] = {
        {"value of 2048", "a", {{"x", std::string(2048, 'v')}}, true, false},
        {"300 bytes escaping to 2400", "a", {{"x", std::string(300, '\xE9')}}, true, false},
        {"409 ampersands escaping to 2045", "a", {{"x", std::string(409, '&')}}, true, true},
        {"410 ampersands escaping to 2050", "a", {{"x", std::string(410, '&')}}, true, false},
        {"attribute name of 47", "a", {{std::string(47, 'n'), "1"}}, true, true},
        {"attribute name of 48", "a", {{std::string(48, 'n'), "1"}}, true, false},
        {"element name of 4093", std::string(4093, 'e'), {}, false, true},
        {"element name of 4094", std::string(4094, 'e'), {}, false, false},
        {"empty element name of 4095", std::string(4095, 'e'), {}, true, true},
        {"empty element name of 4096", std::string(4096, 'e'), {}, true, false},
    };
    for (const Case& c : cases) {
        WriterFixture f;
        EXPECT_EQ(f.start(c.name.c_str(), c.attributes, c.isEmpty), c.written) << c.what;
        if (!c.written) {
            // A refusal has to come before the first byte goes out and before the name is opened,
            // so that the document can go on as if the call had not been made.
            EXPECT_EQ(f.text(), "") << c.what;
            EXPECT_EQ(f.writer->getOpenElementCount(), 0) << c.what;
            continue;
        }
        // An empty element is already complete; the other kind needs its end tag before the parser
        // can accept the document.
        if (!c.isEmpty) {
            EXPECT_EQ(f.writer->endElement(c.name.c_str()), kResultOk);
        }
        xmltest::ParseResult result = xmltest::parseDocument(f.text());
        EXPECT_EQ(result.code, 0) << c.what;
        ASSERT_EQ(result.attributes.size(), c.attributes.size()) << c.what;
        if (!c.attributes.empty()) {
            EXPECT_EQ(result.attributes[0], c.attributes[0]) << c.what;
        }
    }
}

TEST(FXmlWriter, FailuresAreReported)
{
    // No output: nothing written, false (the name is opened all the same).
    FXmlWriter detached;
    EXPECT_FALSE(detached.startElement("a", nullptr, false));
    EXPECT_EQ(detached.getOpenElementCount(), 1);
    EXPECT_FALSE(detached.writeComment("c"));
    EXPECT_EQ(detached.writeText("t", 1), kResultFalse);
    // An empty line succeeds even without an output, unlike the calls above.
    EXPECT_TRUE(detached.writeLine("", 0));

    // A stream over caller memory that cannot grow.
    char memory[8];
    // The line needs 12 bytes, 10 for <element/> and 2 for the line end, so it cannot fit into 8.
    FMemoryStream* small = new FMemoryStream(memory, int32_t(sizeof(memory)));
    FXmlWriter writer(small);
    EXPECT_FALSE(writer.startElement("element", nullptr, true));
    small->release();
}

TEST(FXmlWriter, InterfaceFace)
{
    runInitFunctions();
    FUnknown* made = createHostClassInstance(FXmlWriter::kClassId);
    ASSERT_NE(made, nullptr);
    IXmlWriter* writer = nullptr;
    ASSERT_EQ(made->queryInterface(FXmlWriter::kClassId, reinterpret_cast<void**>(&writer)), kResultOk);
    // Drops the reference from creation; the one obtained through queryInterface keeps the object
    // alive until the release at the end.
    made->release();

    // An object that is no stream is accepted, but leaves the writer without an output, so the
    // next start fails.
    CmString notAStream("x");
    EXPECT_EQ(writer->setStream(&notAStream), kResultOk);
    EXPECT_EQ(writer->startElement("a", 0, nullptr, nullptr, true), kResultFalse);

    FMemoryStream* stream = new FMemoryStream();
    // The failed start leaves no trace in the new stream: a is written without indentation and its
    // text with a single tab.
    EXPECT_EQ(writer->setStream(stream->getIBStream()), kResultOk);
    const char* names[] = {"x", "y"};
    const char* values[] = {"1", "<"};
    EXPECT_EQ(writer->startElement("a", 2, names, values, false), kResultOk);
    EXPECT_EQ(writer->writeText("t", 1), kResultOk);
    EXPECT_EQ(writer->endElement("a"), kResultOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize())),
              "<a x=\"1\" y=\"&lt;\">\r\n\tt\r\n</a>\r\n");
    writer->release();
    stream->release();
}

// ---- Outside tools read what the writer writes ----

bool xmllintAvailable()
{
    // Tries the usual path first, then lets the shell search PATH; command -v exits with 0 when it
    // finds the tool.
    return access("/usr/bin/xmllint", X_OK) == 0 || std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

int xmllint(const std::string& file)
{
    const std::string command = "xmllint --noout '" + file + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // Gives the tool's exit code, 0 for a well-formed file. A run that did not exit normally gives
    // -1 and so cannot pass as success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A document of the writer with nothing but XML's own references.
std::string plainDocument(Attributes& written)
{
    // Hands the attributes of item back through the parameter, in writing order, for comparison
    // with what a reader reports. The XML declaration is put in front here, and its encoding
    // matches the raw UTF-8 bytes in the values.
    WriterFixture f;
    written = {{"quoted", "say \"<a & b>\" 'now'"}, {"high", "\x80\x9F"}, {"empty", ""}, {"utf8", "M\xC3\xBCsik \xE6\x97\xA5"}};
    EXPECT_TRUE(f.start("root", {{"version", "1"}}, false));
    EXPECT_TRUE(f.writer->writeComment("made by the writer test"));
    EXPECT_TRUE(f.start("item", written, true));
    EXPECT_TRUE(f.start("group", {{"name", "g"}}, false));
    EXPECT_EQ(f.writer->writeText("line one\nline two", 1), kResultOk);
    EXPECT_EQ(f.writer->endElement("group"), kResultOk);
    EXPECT_EQ(f.writer->endElement("root"), kResultOk);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + f.text();
}

TEST(FXmlWriter, OutputPassesXmllint)
{
    // Needed for the second check below as well: without the tool the shell's own error code would
    // count as the expected rejection.
    ASSERT_TRUE(xmllintAvailable()) << "xmllint is not installed (scripts/install-deps installs libxml2-utils)";
    testsupport::TempDir dir;
    Attributes written;
    const std::string file = dir.path() + "/plain.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // xmllint opens it. Binary mode keeps the line ends as written.
    std::ofstream(file, std::ios::binary) << plainDocument(written);
    EXPECT_EQ(xmllint(file), 0);

    // The check bites: the framework's own entities are no XML of their own.
    WriterFixture f;
    // The dollar sign becomes &dollar;, which XML does not define without a declaration.
    EXPECT_TRUE(f.start("a", {{"x", "$"}}, true));
    const std::string privateFile = dir.path() + "/private.xml";
    std::ofstream(privateFile, std::ios::binary) << f.text();
    EXPECT_NE(xmllint(privateFile), 0);
}

// Expat passes names and values in turn, ended by a null pointer, hence the step of two. The
// element's name is stored first under an empty key, so its attributes start at index 1.
void XMLCALL collectAttributes(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* seen = static_cast<std::vector<Attributes>*>(data);
    Attributes element{{"", name}};
    for (int i = 0; attributes[i]; i += 2)
        element.emplace_back(attributes[i], attributes[i + 1]);
    seen->push_back(element);
}

TEST(FXmlWriter, ExpatReadsTheValuesAsWritten)
{
    Attributes written;
    const std::string document = plainDocument(written);
    std::vector<Attributes> seen;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &seen);
    XML_SetStartElementHandler(parser, collectAttributes);
    // The last argument marks this as the final piece, so expat also checks that the document is
    // complete.
    ASSERT_EQ(XML_Parse(parser, document.data(), int(document.size()), 1), XML_STATUS_OK);
    XML_ParserFree(parser);
    // The start tags are root, item and group; the assertion also guards the access to index 1.
    ASSERT_EQ(seen.size(), 3u);
    Attributes item(seen[1].begin() + 1, seen[1].end());
    // Bytes from 128 are references to their code points for an outside reader.
    written[1].second = "\xC2\x80\xC2\x9F";
    // The comparison covers order too. Byte 0x80 was written as a reference to U+0080, which expat
    // reports in UTF-8 as C2 80.
    EXPECT_EQ(item, written);
}

} // namespace
