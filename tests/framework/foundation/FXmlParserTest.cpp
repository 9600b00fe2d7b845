/*
 * Feeds small XML documents to the callback-driven parser through memory streams and compares the
 * recorded events, error codes and positions with expected ones. The first tests go through
 * `parseDocument`, or through an `EventParser` where a parse is nested or resumed. A second group
 * reduces the output of this parser and of libexpat to the same outline, so that files found on
 * the system can be compared event by event. The last group drives the same reader through the
 * host's `IXmlParser` interface, which must be given a stream and a handler by `init` before
 * `parse`, and a timing test closes the run.
 */
#include "framework/foundation/FXmlParser.h"

#include "framework/core/CmString.h"
#include "framework/core/FFileType.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMemoryStream.h"
#include "tests/framework/core/ScaleTestSupport.h"
#include "tests/framework/foundation/XmlTestSupport.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using xmltest::EventParser;
using xmltest::ParseResult;
using xmltest::parseDocument;

namespace {

// Builds the expected list from C strings; `events({})` gives an empty list, for documents that
// fail or end before their first callback.
std::vector<std::string> events(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

// Every case gives the same events and code whether the stream hands out the
// whole document, single bytes or a few bytes at a time, and whatever the
// block size: nothing depends on where a block ends.
TEST(FXmlParser, DocumentsGiveTheirEventsAtAnyBlockBoundary)
{
    // `document` is a `std::string` and not a C string because one case holds a zero byte: its
    // explicit length 9 is 4 + 1 + 4, so the `<b/>` behind the zero really is in the input.
    struct Case
    {
        const char* name;
        std::string document;
        int32_t options;
        int32_t code;
        std::vector<std::string> events;
    };
    // In the expected events `c(...)` is a piece of text, `c()` the empty call that closes a text
    // run, and `!(...)` a comment. In "x\n  <b/>\ny" the text x ends at the line break, the break
    // and its blanks form a second piece, and `<b/>` is then read as markup; the break before y
    // opens a new run and is dropped. Code 1 is malformed data, 3 an unexpected end. Code 0 does
    // not promise closed elements: `<a><b>` also ends with 0.
    const Case cases[] = {
        {"empty element", "<a x=\"1\" y='2'/>", 0, 0, events({"<a x=1 y=2/>"})},
        {"one letter", "<a>t</a>", 0, 0, events({"<a>", "c(t)", "c()", "</a>"})},
        {"markup after text on one line is text", "<a>x<b/>y</a>", 0, 0,
         events({"<a>", "c(x<b/>y)", "c()", "</a>"})},
        {"markup on its own line is markup", "<a>x\n  <b/>\ny</a>", 0, 0,
         events({"<a>", "c(x)", "c(\n  )", "c()", "<b/>", "c(y)", "c()", "</a>"})},
        {"leading blanks dropped, trailing kept", "<a>  t  </a>", 0, 0, events({"<a>", "c(t  )", "c()", "</a>"})},
        {"blanks as text", "<a>  t  </a>", FXmlParser::kWhitespaceAsText, 0,
         events({"<a>", "c(  t  )", "c()", "</a>"})},
        {"attributes still parse with blanks as text", "<a x = \"1\"\ty='2'/>", FXmlParser::kWhitespaceAsText, 0,
         events({"<a x=1 y=2/>"})},
        {"end tag of another element", "<a></b>", 0, 1, events({"<a>"})},
        {"blank inside end tag", "<a></a >", 0, 1, events({"<a>"})},
        {"end tag without start", "</a>", 0, 1, events({})},
        {"declaration skipped", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>", 0, 0, events({"<a/>"})},
        {"line break in declaration", "<?xml version=\"1.0\"\n?><a/>", 0, 1, events({})},
        {"comment, CDATA and DOCTYPE skipped",
         "<!DOCTYPE a [\n<!ELEMENT a ANY>\n<!ATTLIST a x CDATA \"]>\">\n]>\n<a><!-- x <b/> --><![CDATA[<c/>]]></a>", 0, 0,
         events({"<a>", "</a>"})},
        {"nested comments", "<a><!-- one <!-- two --> still --><b/></a>", 0, 0, events({"<a>", "<b/>", "</a>"})},
        {"comments reported", "<!--top--><a><!-- one <!-- two --> still\n --><b/><!----><!--- - --></a>",
         FXmlParser::kReportComments, 0,
         events({"!(top)", "<a>", "!( one <!-- two --> still\n )", "<b/>", "!()", "!(- - )", "</a>"})},
        {"end inside a reported comment", "<a><!-- x", FXmlParser::kReportComments, 3, events({"<a>"})},
        {"unfinished elements end quietly", "<a><b>", 0, 0, events({"<a>", "<b>"})},
        {"unfinished first text is dropped", "<a>abc", 0, 0, events({"<a>"})},
        {"end inside comment", "<a><!-- x", 0, 3, events({"<a>"})},
        {"end inside CDATA", "<a><![CDATA[x", 0, 3, events({"<a>"})},
        {"end inside DOCTYPE", "<!DOCTYPE a [ <!ELEMENT a ANY>", 0, 3, events({})},
        {"end inside continued text", "<a>x\ny", 0, 3, events({"<a>", "c(x)"})},
        {"unknown markup", "<a><!x></a>", 0, 1, events({"<a>"})},
        {"attribute without quotes", "<a x=1/>", 0, 1, events({})},
        {"zero byte ends the input", std::string("<a/>\0<b/>", 9), 0, 0, events({"<a/>"})},
        {"stop at root end", "<a><b/></a><c/>", FXmlParser::kStopAtRootEnd, 0, events({"<a>", "<b/>", "</a>"})},
        {"later roots without the option", "<a/><c></c>", 0, 0, events({"<a/>", "<c>", "</c>"})},
        {"lt in text continuation", "<a>x\n1 < 2 <= 3</a>", 0, 0, events({"<a>", "c(x)", "c(\n1 < 2 <= 3)", "c()", "</a>"})},
    };
    // Each document is parsed 3 x 3 = 9 times. Block size 1 puts a boundary behind every byte, so
    // a token such as `-->` or `]]>` has to be recognized across blocks.
    const int32_t blockSizes[] = {2048, 1, 3};
    const int32_t readSizes[] = {0, 1, 5};
    for (const Case& c : cases) {
        for (int32_t block : blockSizes) {
            for (int32_t reads : readSizes) {
                ParseResult result = parseDocument(c.document, c.options, block, reads);
                // EXPECT instead of ASSERT lets the other combinations run after a failure, and
                // the message names the case, block and read size that broke.
                EXPECT_EQ(result.code, c.code) << c.name << " block " << block << " reads " << reads;
                EXPECT_EQ(result.events, c.events) << c.name << " block " << block << " reads " << reads;
            }
        }
    }
}

TEST(FXmlParser, AttributeReferencesDecode)
{
    struct Case
    {
        const char* value;
        std::string expected;
    };
    // A reference below 256 gives a single byte: `&#xe9;` becomes E9, not the two bytes of its
    // UTF-8 form. From 256 on it gives UTF-8: `&#x100;` becomes C4 80 and `&#x4E2D;` becomes E4 B8
    // AD. Names are case-sensitive, so `&AMP;` stays as written, and a lone `&` does not keep a
    // later `&lt;` from being decoded.
    const Case cases[] = {
        {"&#x41;&lt;&nbsp;&foo;", "A<\xA0&foo;"},
        {"&quot;&amp;&gt;&apos;&dollar;&circ;&grave;&nl;&cr;", "\"&>'$^`\n\r"},
        // Files of earlier versions: these names stand for 193 and 194.
        {"&Agrave;&Aacute;&iquest;&frac12;&half;", "\xC1\xC2\xBF\xBD\xBD"},
        {"&#65;&#x7e;&#xe9;", "A~\xE9"},
        // Code points beyond one byte become UTF-8, never a cut-down byte.
        {"&#x4E2D;&#x1F600;&#x100;", "\xE4\xB8\xAD\xF0\x9F\x98\x80\xC4\x80"},
        // Unreadable references stay as they stand.
        {"&#0;&#x;&#xD800;&#x110000;&#12a;&AMP;&;&amp", "&#0;&#x;&#xD800;&#x110000;&#12a;&AMP;&;&amp"},
        // A decoded ampersand does not start another reference.
        {"&amp;lt;", "&lt;"},
        {"a & b ; &lt;", "a & b ; <"},
    };
    for (const Case& c : cases) {
        // The value is placed between double quotes, so a case must write a quote as `&quot;`; a
        // bare one would end the attribute early.
        ParseResult result = parseDocument(std::string("<a v=\"") + c.value + "\"/>");
        ASSERT_EQ(result.code, 0) << c.value;
        // ASSERT guards the access to `attributes[0]` below, which would be out of range if no
        // attribute had been recorded.
        ASSERT_EQ(result.attributes.size(), 1u) << c.value;
        EXPECT_EQ(result.attributes[0].second, c.expected) << c.value;
    }
}

TEST(FXmlParser, AttributeAndNameLimits)
{
    // Each pair sits on both sides of a limit. The longer one must fail with code 1; cutting it to
    // fit would hand the callback a wrong name or value without notice.
    const std::string name47(47, 'n'), name48(48, 'n');
    const std::string value2047(2047, 'v'), value2048(2048, 'v');
    EXPECT_EQ(parseDocument("<a " + name47 + "=\"1\"/>").code, 0);
    EXPECT_EQ(parseDocument("<a " + name48 + "=\"1\"/>").code, 1);
    ParseResult longest = parseDocument("<a x=\"" + value2047 + "\"/>");
    EXPECT_EQ(longest.code, 0);
    ASSERT_EQ(longest.attributes.size(), 1u);
    EXPECT_EQ(longest.attributes[0].second, value2047);
    EXPECT_EQ(parseDocument("<a x=\"" + value2048 + "\"/>").code, 1);

    // "<" name fills a token; "</" name ">" must too.
    const std::string element4093(4093, 'e'), element4095(4095, 'e'), element4096(4096, 'e');
    // A token holds 4096 bytes. With 4093 letters the end tag takes 2 + 4093 + 1 = 4096; with 4095
    // the start of the tag takes 1 + 4095 = 4096. The longer name is tested as an empty element
    // because its end tag would need 4098 bytes. One letter more and even the start no longer
    // fits.
    EXPECT_EQ(parseDocument("<" + element4093 + "></" + element4093 + ">").code, 0);
    EXPECT_EQ(parseDocument("<" + element4095 + "/>").code, 0);
    EXPECT_EQ(parseDocument("<" + element4096 + "/>").code, 1);
}

TEST(FXmlParser, LongTextComesInPiecesAndEndsWithAnEmptyCall)
{
    const std::string text(10000, 'x');
    ParseResult result = parseDocument("<a>" + text + "</a>");
    ASSERT_EQ(result.code, 0);
    // 10000 = 4096 + 4096 + 1808, and the closing 0 is the empty call that tells the receiver the
    // run is complete. A receiver must therefore join pieces until that call instead of taking the
    // first piece for the whole text.
    EXPECT_EQ(result.pieceLengths, (std::vector<int32_t>{4096, 4096, 1808, 0}));
    EXPECT_EQ(result.text, text);

    // The input ends in the continuation of a long text.
    EXPECT_EQ(parseDocument("<a>" + text).code, 3);
}

// A long reported comment comes in pieces that never hold a byte of its end.
TEST(FXmlParser, LongCommentComesInPieces)
{
    const std::string text(10000, 'x');
    ParseResult result = parseDocument("<a><!--" + text + "-- --></a>", FXmlParser::kReportComments);
    ASSERT_EQ(result.code, 0);
    // The comment's body is 10000 letters plus "-- ", 10003 bytes: 4094 + 4094 + 1815. No empty
    // call follows; the last piece is told apart by its event, `!(` where the earlier ones have
    // `-(`.
    EXPECT_EQ(result.pieceLengths, (std::vector<int32_t>{4094, 4094, 1815}));
    ASSERT_EQ(result.events.size(), 5u);
    EXPECT_EQ(result.events[1], "-(" + text.substr(0, 4094) + ")");
    // The two full pieces cover 2 x 4094 = 8188 bytes, so the last one starts there. The "-- " in
    // front of the real end belongs to the body and must be reported with it.
    EXPECT_EQ(result.events[3], "!(" + text.substr(8188) + "-- )");
}

TEST(FXmlParser, NestingIsBounded)
{
    // Writes as many end tags as start tags, so the document is well-formed at any depth and only
    // the nesting can decide the code.
    auto nested = [](int32_t depth) {
        std::string document;
        for (int32_t i = 0; i < depth; ++i)
            document += "<e>";
        for (int32_t i = 0; i < depth; ++i)
            document += "</e>";
        return document;
    };
    EXPECT_EQ(parseDocument(nested(FXmlParser::kMaxDepth)).code, 0);
    EXPECT_EQ(parseDocument(nested(FXmlParser::kMaxDepth + 1)).code, 1);
}

TEST(FXmlParser, LineBreaksOfEveryKindCountOnce)
{
    const char* documents[] = {"<a>\r\n<b/>\n\r</c>", "<a>\r<b/>\n</c>", "<a><!-- \r\n -->\r</c>"};
    for (const char* document : documents) {
        ParseResult result = parseDocument(document);
        EXPECT_EQ(result.code, 1) << document;
        EXPECT_EQ(result.errorLine, "Line 3") << document;
        EXPECT_STREQ(FXmlParser::getErrorText(result.code), "Xml data malformed!");
    }
}

TEST(FXmlParser, RefusingCallbackStopsWithCode2)
{
    // The refused element is still in the record, since its callback ran before the answer was
    // known; `<b/>` and the end of a are never reported. The code is 2, which keeps a refusal
    // apart from the code 1 of malformed data.
    ParseResult refused = parseDocument("<a><refuse/><b/></a>");
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.events, events({"<a>", "<refuse/>"}));
    EXPECT_STREQ(FXmlParser::getErrorText(2), "Unexpected tag or invalid attributes!");
    EXPECT_STREQ(FXmlParser::getErrorText(3), "Unexpected end of file!");
    EXPECT_STREQ(FXmlParser::getErrorText(4), "Not enough actual attributes in tag!");
    EXPECT_STREQ(FXmlParser::getErrorText(5), "Unexpected Tag!");
    // An unknown code gives an empty string and not null, so the result can be printed without a
    // check.
    EXPECT_STREQ(FXmlParser::getErrorText(6), "");
}

TEST(FXmlParser, CurrentElementDuringCallbacks)
{
    // The five entries belong to the start of a, the start of b, the end of b, the empty c and the
    // end of a. The text call adds none.
    ParseResult result = parseDocument("<a><b>t</b><c/></a>");
    ASSERT_EQ(result.code, 0);
    // At each start the element itself (an empty one is never open), at each end its parent.
    EXPECT_EQ(result.currentElements, (std::vector<std::string>{"a", "b", "a", "a", ""}));
}

TEST(FXmlParser, ParseStartedInsideAnElementReturnsWhenItCloses)
{
    // A callback hands the element's content to a parse of its own.
    const std::string document = "<a><b x='1'><c y='2'/></b><d/></a>";
    FMemoryStream* stream = new FMemoryStream(const_cast<char*>(document.data()), int32_t(document.size()));
    EventParser parser(stream);
    // Gives up the test's own reference. The parse below still reads the stream, so it relies on
    // the parser holding one of its own.
    stream->release();
    parser.nestAt = "b";
    EXPECT_TRUE(parser.parse(nullptr));
    EXPECT_TRUE(parser.nestedResult);
    // The inner parse consumes `</b>` and stops right behind it, at 3 + 9 + 10 + 4 = 26. The outer
    // parse must go on from there: the event list shows neither a repeated nor a lost element.
    EXPECT_EQ(parser.nestedPosition, int64_t(document.find("<d/>")));
    EXPECT_EQ(parser.result.events, events({"<a>", "<b x=1>", "<c y=2/>", "</b>", "<d/>", "</a>"}));
}

TEST(FXmlParser, ParseGoesOnWhereTheInputStopped)
{
    // The stream grows between two parses, as input that arrives in parts.
    FMemoryStream* stream = new FMemoryStream();
    const std::string first = "<a><b>", second = "<c/></b><d/></a>";
    stream->write(first.data(), int64_t(first.size()));
    // Writing leaves the stream behind the last byte, so without the rewind the parser would find
    // no input.
    stream->rewind();
    EventParser parser(stream);
    // Running out of input between two tags is a success, and a and b stay open in the parser.
    // That is what allows a later call to continue.
    EXPECT_TRUE(parser.parse(nullptr));
    EXPECT_EQ(parser.getOpenElementCount(), 2);
    stream->write(second.data(), int64_t(second.size()));
    // The write moved the stream to the new end; the parser has to be given the first byte it has
    // not seen, offset 6.
    stream->seek(int64_t(first.size()), FStreamer::kSeekSet);
    // Started inside b, the parse returns when b closes.
    EXPECT_TRUE(parser.parse(nullptr));
    EXPECT_EQ(parser.result.events, events({"<a>", "<b>", "<c/>", "</b>"}));
    // Positions count from the start of the stream and not of the current parse: 6 bytes of the
    // first part and 8 of the second, `<c/></b>`, give 14.
    EXPECT_EQ(parser.getPosition(), int64_t(first.size() + second.find("<d/>")));
    // Only a is open now, so this call runs until a closes. The parser keeps its open elements
    // from call to call and must not be replaced by a new one in between.
    EXPECT_TRUE(parser.parse(nullptr));
    EXPECT_EQ(parser.result.events, events({"<a>", "<b>", "<c/>", "</b>", "<d/>", "</a>"}));
    stream->release();
}

TEST(FXmlParser, DecodeText)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // Blanks at the start and after a line break are dropped, and `\r\n` or `\n\r` becomes one
    // `\n`, while `\r\r` is two breaks. The first case thus turns two lines with indentation into
    // "a\n&b". An unknown, overlong or unfinished reference stays as written, and decoding goes on
    // behind it.
    const Case cases[] = {
        {"  a\r\n  &amp;b", "a\n&b"},
        {"x &foo; y", "x &foo; y"},
        {"a\n\r\tb\r\rc", "a\nb\n\nc"},
        {"&lt;&#x41;&dollar;&#x4E2D;&verylongname;", "<A$\xE4\xB8\xAD&verylongname;"},
        {"&lt &gt;", "&lt >"},
    };
    for (const Case& c : cases) {
        // The output buffer is as large as the input, and the returned count says how much of it
        // was filled. The rest still holds zero bytes, so the string has to be cut before it is
        // compared.
        std::string out(c.text.size(), '\0');
        const int32_t n = FXmlParser::decodeText(out.data(), c.text.data(), int32_t(c.text.size()));
        EXPECT_EQ(out.substr(0, size_t(n)), c.expected) << c.text;
    }
}

TEST(FXmlParser, RegistersTheXmlFileType)
{
    // The lookup depends on the pre-initializers having run, since the type is registered there.
    FPreInitializer::runAll();
    const FFileType* type = findFileType("text/xml");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->getExtension().text(), "xml");
    EXPECT_STREQ(type->getDescription().text(), "XML File");
}

// ---- Files made elsewhere, read beside libexpat ----

// Runs of white space become one blank, none at either end: our reader drops
// the blanks that open a text run by design.
std::string normalizeText(const std::string& text)
{
    std::string out;
    // A blank is only remembered here and written in front of the next other character, so blanks
    // at the end are never written. Blanks at the start are not even remembered, because `out` is
    // still empty: " a \n b " becomes "a b".
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Elements with their attributes as written, end tags and the non-blank texts.
struct OutlineRecorder
{
    std::vector<std::string> events;
    // Text collects here until the next tag. The two parsers cut text into pieces at different
    // places, so comparing single pieces would report differences that mean nothing.
    std::string pending;

    // `decode` is true for our reader, which delivers text with its references unresolved, and
    // false for expat, which has resolved them already. Decoding expat's text again would turn
    // `&amp;lt;` into `<`. The decoding must come before the normalizing, so that blanks written
    // as references collapse on both sides alike.
    void flush(bool decode)
    {
        if (decode && !pending.empty()) {
            std::string decoded(pending.size(), '\0');
            decoded.resize(size_t(FXmlParser::decodeText(decoded.data(), pending.data(), int32_t(pending.size()))));
            pending = decoded;
        }
        std::string text = normalizeText(pending);
        if (!text.empty())
            events.push_back("T:" + text);
        pending.clear();
    }
    void start(const char* name, const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        std::string event = std::string("S:") + name;
        // The separator 1F is a character that XML 1.0 does not allow in a document, so a value
        // that contains blanks or `=` cannot look like two attributes.
        for (const auto& [key, value] : attributes)
            event += "\x1F" + key + "=" + value;
        events.push_back(event);
    }
};

class OutlineParser : public FXmlParser
{
public:
    using FXmlParser::FXmlParser;

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void*) override
    {
        // The collected text stands before this tag in the document, so it has to be recorded
        // before the tag's own event.
        outline.flush(true);
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int32_t i = 0; i < attributes.count(); ++i) {
            auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
            pairs.emplace_back(attribute->name.text(), attribute->value.text());
        }
        outline.start(name, pairs);
        // Our reader reports an empty element with one call and no `endElement`, whereas expat
        // calls its end handler for `<b/>` too. The end event is added here to make both outlines
        // agree.
        if (isEmpty)
            outline.events.push_back(std::string("E:") + name);
        return true;
    }
    bool endElement(const char* name, void*) override
    {
        outline.flush(true);
        outline.events.push_back(std::string("E:") + name);
        return true;
    }
    // Appends by length, so the empty call at the end of a run adds nothing.
    void characters(const char* text, int32_t length, void*) override { outline.pending.append(text, size_t(length)); }

    OutlineRecorder outline;
};

void XMLCALL expatStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    // `data` is the parser itself, as `XML_UseParserAsHandlerArg` asks for; the attribute count
    // below can only be queried through it. The recorder is reached through the user data.
    auto* parser = static_cast<XML_Parser>(data);
    auto* outline = static_cast<OutlineRecorder*>(XML_GetUserData(parser));
    outline->flush(false);
    // Only the attributes the file holds, not the defaults of its DTD.
    const int specified = XML_GetSpecifiedAttributeCount(parser);
    std::vector<std::pair<std::string, std::string>> pairs;
    // The count includes names and values, so two attributes give 4 and the loop visits 0 and 2.
    // Expat puts attributes filled in from the DTD behind the specified ones, which is why
    // stopping at this index leaves them out.
    for (int i = 0; i < specified; i += 2)
        pairs.emplace_back(attributes[i], attributes[i + 1]);
    outline->start(name, pairs);
}

void XMLCALL expatEnd(void* data, const XML_Char* name)
{
    auto* outline = static_cast<OutlineRecorder*>(XML_GetUserData(static_cast<XML_Parser>(data)));
    outline->flush(false);
    outline->events.push_back(std::string("E:") + name);
}

void XMLCALL expatText(void* data, const XML_Char* text, int length)
{
    auto* outline = static_cast<OutlineRecorder*>(XML_GetUserData(static_cast<XML_Parser>(data)));
    outline->pending.append(text, size_t(length));
}

// Writes `error` only on failure, so the caller must pass an empty string and test it afterwards.
// The events returned after a failure cover just the part read so far.
std::vector<std::string> expatOutline(const std::string& document, std::string& error)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    OutlineRecorder outline;
    XML_SetUserData(parser, &outline);
    XML_UseParserAsHandlerArg(parser);
    XML_SetElementHandler(parser, expatStart, expatEnd);
    XML_SetCharacterDataHandler(parser, expatText);
    // The 1 marks this buffer as the whole input, so an unclosed element is reported as an error
    // here. The error has to be fetched before the parser is freed.
    if (XML_Parse(parser, document.data(), int(document.size()), 1) != XML_STATUS_OK)
        error = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    outline.flush(false);
    return outline.events;
}

std::vector<std::string> readerOutline(const std::string& document, int32_t& code)
{
    // The stream takes a pointer to writable bytes, hence the copy. It is declared before the
    // parser and so outlives it.
    std::string copy = document;
    FMemoryStream* stream = new FMemoryStream(copy.data(), int32_t(copy.size()));
    OutlineParser parser(stream);
    stream->release();
    parser.parse(nullptr);
    code = parser.getErrorCode();
    parser.outline.flush(true);
    return parser.outline.events;
}

std::vector<std::filesystem::path> outsideFiles()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    // With an error code the filesystem calls do not throw for a missing file or directory: the
    // file is passed over, and the directory iterator equals the end at once.
    std::error_code ec;
    for (const char* file : {"/usr/share/mime/packages/freedesktop.org.xml", "/etc/fonts/fonts.conf"})
        if (fs::is_regular_file(file, ec))
            files.emplace_back(file);
    std::vector<fs::path> available;
    for (const auto& entry : fs::directory_iterator("/usr/share/fontconfig/conf.avail", ec))
        if (entry.path().extension() == ".conf" && entry.is_regular_file(ec))
            available.push_back(entry.path());
    // Directory order is unspecified; sorting makes the files come in the same order on each run.
    std::sort(available.begin(), available.end());
    files.insert(files.end(), available.begin(), available.end());
    return files;
}

TEST(FXmlParser, ReadsFilesMadeElsewhereAsExpatDoes)
{
    const auto files = outsideFiles();
    // scripts/install-deps installs them (shared-mime-info, fontconfig-config).
    ASSERT_FALSE(files.empty()) << "no system XML files to compare with";
    size_t compared = 0;
    for (const auto& file : files) {
        // Binary mode keeps the line breaks as they are in the file, so both parsers see the same
        // bytes.
        std::ifstream in(file, std::ios::binary);
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string expatError;
        const std::vector<std::string> expected = expatOutline(document, expatError);
        if (!expatError.empty())
            continue; // not well-formed: nothing to compare
        int32_t code = -1;
        const std::vector<std::string> got = readerOutline(document, code);
        // Counts the events expat produced. If every file were skipped as not well-formed, the
        // loop would pass without comparing anything, and the check for more than zero at the end
        // catches that.
        compared += expected.size();
        EXPECT_EQ(code, 0) << file;
        EXPECT_FALSE(expected.empty()) << file;
        const size_t common = std::min(expected.size(), got.size());
        // Finds the length of the common start, so a failure shows the first differing event
        // instead of two long lists.
        size_t first = 0;
        while (first < common && expected[first] == got[first])
            ++first;
        EXPECT_EQ(first, expected.size()) << file << ": first difference at event " << first << "\n  expat:  "
                                          << (first < expected.size() ? expected[first] : "(end)")
                                          << "\n  reader: " << (first < got.size() ? got[first] : "(end)");
        // Needed beside the check above: with 3 expected events and 4 read, the first 3 being
        // equal, `first` is 3 and that check passes although the reader reported too much.
        EXPECT_EQ(got.size(), expected.size()) << file;
    }
    EXPECT_GT(compared, 0u);
}

// ---- The host parser ----

class RecordingHandler : public IXmlParserHandler
{
public:
    bool startElement(IXmlParser*, const char* name, int32_t count, const char* const* names,
                      const char* const* values, bool isEmpty, void*) override
    {
        std::string event = std::string("<") + name;
        for (int32_t i = 0; i < count; ++i)
            event += std::string(" ") + names[i] + "=" + values[i];
        events.push_back(event + (isEmpty ? "/>" : ">"));
        return true;
    }
    // Returns true even after calling `abort`, so what ends the parse in the abort test is the
    // abort and not a refusal by the handler.
    bool endElement(IXmlParser* parser, const char* name, void*) override
    {
        events.push_back(std::string("</") + name + ">");
        if (abortAtEnd)
            parser->abort(abortReason);
        return true;
    }
    void characters(IXmlParser*, const char* text, int32_t length, void*) override
    {
        events.push_back("c(" + std::string(text, size_t(length)) + ")");
    }

    std::vector<std::string> events;
    bool abortAtEnd = false;
    int32_t abortReason = 0;
};

// Owns one reference to a host parser created by class id, as the host's clients would obtain it.
// The constructor uses EXPECT because gtest's ASSERT macros return from the function, which a
// constructor does not permit; a test checks `parser` itself before relying on it.
struct HostParser
{
    HostParser()
    {
        runInitFunctions();
        FUnknown* made = createHostClassInstance(FXmlHostParser::kClassId);
        EXPECT_NE(made, nullptr);
        // The query adds a reference for `parser`, and the release below drops the one from
        // creation. That leaves a single reference, which the destructor gives back.
        made->queryInterface(FXmlHostParser::kClassId2, reinterpret_cast<void**>(&parser));
        made->release();
    }
    ~HostParser()
    {
        if (parser)
            parser->release();
    }
    IXmlParser* parser = nullptr;
};

TEST(FXmlHostParser, ForwardsToItsHandler)
{
    HostParser host;
    ASSERT_NE(host.parser, nullptr);
    RecordingHandler handler;
    const std::string document = "<a x='1'>t</a><b/>";
    FMemoryStream* stream = new FMemoryStream(const_cast<char*>(document.data()), int32_t(document.size()));

    // Before a successful `init`, `parse` and `abort` answer `kUnexpected`. The two refused `init`
    // calls, one without a stream and one with an object that is no stream, leave the parser
    // unset, so the valid call after them still succeeds. A second valid call is answered with
    // `kResultFalse`.
    EXPECT_EQ(host.parser->parse(nullptr), kUnexpected);
    EXPECT_EQ(host.parser->abort(1), kUnexpected);
    EXPECT_EQ(host.parser->init(nullptr, &handler), kInvalidArgument);
    CmString notAStream("x");
    EXPECT_EQ(host.parser->init(&notAStream, &handler), kInvalidArgument);
    EXPECT_EQ(host.parser->init(stream->getIBStream(), &handler), kResultOk);
    EXPECT_EQ(host.parser->init(stream->getIBStream(), &handler), kResultFalse);

    EXPECT_EQ(host.parser->setStopAtRootEnd(), kResultOk);
    EXPECT_EQ(host.parser->parse(nullptr), kResultOk);
    EXPECT_EQ(handler.events, (std::vector<std::string>{"<a x=1>", "c(t)", "c()", "</a>"}));
    // The reader takes its input in blocks and may have read past the end of the root. This call
    // sets the stream back to where parsing stopped, 9 + 1 + 4 = 14, so that a caller can go on
    // reading behind the element.
    EXPECT_EQ(host.parser->syncStreamPosition(), kResultOk);
    EXPECT_EQ(stream->tell(), int64_t(document.find("<b/>")));

    void* object = nullptr;
    EXPECT_EQ(host.parser->queryInterface(kNullIID, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    stream->release();
}

TEST(FXmlHostParser, RefusesTagsWithMoreThan50Attributes)
{
    for (int32_t count : {50, 51}) {
        HostParser host;
        RecordingHandler handler;
        std::string document = "<a";
        for (int32_t i = 0; i < count; ++i)
            document += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        document += "/>";
        FMemoryStream* stream = new FMemoryStream(document.data(), int32_t(document.size()));
        ASSERT_EQ(host.parser->init(stream->getIBStream(), &handler), kResultOk);
        // With 50 attributes the handler gets one event; with 51 the tag is refused before the
        // handler is called, so it sees none. The limit belongs to the host parser: the timing
        // test below gives far more to the reader itself.
        EXPECT_EQ(host.parser->parse(nullptr), count == 50 ? kResultOk : kResultFalse) << count;
        EXPECT_EQ(handler.events.size(), count == 50 ? 1u : 0u);
        stream->release();
    }
}

TEST(FXmlHostParser, AbortStopsAfterTheCurrentCallback)
{
    // Reason 1 ends with error code 2, the code of a refusing callback, while 7 ends with code 1.
    for (int32_t reason : {1, 7}) {
        HostParser host;
        RecordingHandler handler;
        handler.abortAtEnd = true;
        handler.abortReason = reason;
        std::string document = "<a><b></b><c/></a>";
        FMemoryStream* stream = new FMemoryStream(document.data(), int32_t(document.size()));
        ASSERT_EQ(host.parser->init(stream->getIBStream(), &handler), kResultOk);
        EXPECT_EQ(host.parser->parse(nullptr), kResultFalse);
        EXPECT_EQ(handler.events, (std::vector<std::string>{"<a>", "<b>", "</b>"}));
        EXPECT_EQ(static_cast<FXmlHostParser*>(host.parser)->getErrorCode(), reason == 1 ? 2 : 1);
        FString current;
        // The parser can still be queried after an abort. The abort came from the end callback of
        // b, at which point b is already closed, so the current element is a.
        EXPECT_EQ(host.parser->getCurrentElement(current), kResultOk);
        EXPECT_STREQ(current.text(), "a");
        stream->release();
    }
}

// Counts the attributes of each tag and keeps the last one.
class AttributeCounter : public FXmlParser
{
public:
    using FXmlParser::FXmlParser;
    // Adds up a count and keeps one value instead of storing every attribute, so little of the
    // measured time is the test's own.
    bool startElement(const char*, CmArray& attributes, bool, void*) override
    {
        count += attributes.count();
        if (attributes.count() > 0)
            last = static_cast<FXmlAttribute*>(attributes.at(attributes.count() - 1))->value.text();
        return true;
    }
    bool endElement(const char*, void*) override { return true; }
    void characters(const char*, int32_t, void*) override {}

    int64_t count = 0;
    std::string last;
};

TEST(FXmlParser, ManyAttributesTakeTimeInProportion)
{
    // The lambda runs for the sizes the helper chooses. For n = 3 the tag is `<a k0="0" k1="1"
    // k2="2"/>`: the count must be 3 and the last value "2", which shows that nothing was dropped
    // to save time.
    scaletest::expectProportional(
        [](int32_t n) {
            std::string text = "<a";
            for (int32_t i = 0; i < n; ++i)
                text += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
            text += "/>";
            FMemoryStream stream(text.data(), int32_t(text.size()));
            // Here the stream is a local object and is not released by the test. The parser is
            // declared after it and is therefore destroyed first, while the stream still exists.
            AttributeCounter parser(&stream);
            EXPECT_TRUE(parser.parse());
            EXPECT_EQ(parser.count, n);
            EXPECT_EQ(parser.last, std::to_string(n - 1));
        },
        100000, 60.0);
}

} // namespace
