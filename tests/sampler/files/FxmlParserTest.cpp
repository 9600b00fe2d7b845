/*
 * Checks the XML scanner through its callbacks, and the yes/no question helper through a
 * replaceable alert function. Recorder copies what the scanner reports into vectors and calls
 * parse again for each element with content, so nesting in the text becomes recursion between
 * scanner and callback. A table of small documents fixes the result, the message and sometimes the
 * first element. Separate tests cover long text, truncated documents and the length argument.
 */
#include "sampler/files/AskQuestion.h"
#include "sampler/files/FxmlParser.h"

#include "framework/persistence/FAlertHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The scanned text must outlive the scanner, which keeps only pointers.
struct TextHolder
{
    // Held in a base class because bases are constructed before members: a string member of
    // Recorder would not exist yet when FxmlParser receives its pointer.
    std::string source;
};

// Records what the scanner hands out and descends into every element.
class Recorder : private TextHolder, public FxmlParser
{
public:
    // TextHolder comes first in the base list, so source is filled before c_str() and size() are
    // taken from it. Swapping the bases would hand the scanner a string that is not constructed
    // yet.
    explicit Recorder(const std::string& text)
        : TextHolder{text}, FxmlParser(source.c_str(), int32_t(source.size()))
    {
    }

    bool characterData(const char* text) override
    {
        // The text is copied into a std::string, so the record does not depend on how long the
        // scanner keeps its buffer.
        data.push_back(text);
        return true;
    }
    bool comment(const char* text) override
    {
        comments.push_back(text);
        return true;
    }
    bool startElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                      const char* const* values) override
    {
        // The element is flattened to one line that tests can compare: name a with v="1" and w="2"
        // becomes "a v=1 w=2". Entities in the values are already resolved here.
        std::string line = name;
        for (int32_t i = 0; i < count; ++i)
            line += std::string(" ") + names[i] + "=" + values[i];
        elements.push_back(line);
        attributeCounts.push_back(count);
        // An empty element has no end tag to look for. For others, parse(name) consumes the
        // content up to the matching end tag, and its failure is passed up through each enclosing
        // callback.
        return isEmpty ? true : parse(name);
    }

    std::vector<std::string> elements;
    std::vector<int32_t> attributeCounts;
    std::vector<std::string> data;
    std::vector<std::string> comments;
};

// A count of 2 gives <a n0="0" n1="1"/>; the names differ, so only the number of attributes is put
// to the test.
std::string tagWithAttributes(int32_t count)
{
    std::string text = "<a";
    for (int32_t i = 0; i < count; ++i)
        text += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text + "/>";
}

struct ScanCase
{
    // Becomes part of the generated test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string text;
    bool result;
    const char* message;        // null: none
    const char* firstElement;   // null: not checked
};

class FxmlParserScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P(FxmlParserScan, AnswersAndMessage)
{
    const ScanCase& c = GetParam();
    Recorder parser(c.text);
    // The null name marks the outermost level, where no end tag is expected.
    EXPECT_EQ(parser.parse(nullptr), c.result);
    // A null message demands that the scanner has none, even when the result is false:
    // UnclosedElement fails without a message.
    if (c.message)
        EXPECT_STREQ(parser.getMessage(), c.message);
    else
        EXPECT_EQ(parser.getMessage(), nullptr) << parser.getMessage();
    if (c.firstElement) {
        // An assertion that stops the test, since indexing an empty vector below would be
        // undefined.
        ASSERT_FALSE(parser.elements.empty());
        EXPECT_EQ(parser.elements[0], c.firstElement);
    }
}

// Several cases sit in pairs on either side of a limit: 64 attributes pass and 65 fail, and
// nesting is tried just within the limit and far beyond it. Others record lenient behaviour that
// callers may meet: an unknown entity name yields "?", and a quoted value ends at "<" even without
// its closing quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, FxmlParserScan,
    testing::Values(
        ScanCase{"SixtyFourAttributes", tagWithAttributes(64), true, nullptr, nullptr},
        ScanCase{"SixtyFiveAttributes", tagWithAttributes(65), false, "Too many attribute/value pairs", nullptr},
        ScanCase{"Decimal", "<a v=\"&#65;\"/>", true, nullptr, "a v=A"},
        ScanCase{"HexLower", "<a v=\"&#x4f;\"/>", true, nullptr, "a v=O"},
        ScanCase{"HexUpper", "<a v=\"&#x4F;\"/>", true, nullptr, "a v=O"},
        ScanCase{"NamedAmp", "<a v=\"x&amp;y\"/>", true, nullptr, "a v=x&y"},
        ScanCase{"QuoteAndLt", "<a v='&quot;&lt;&gt;'/>", true, nullptr, "a v=\"<>"},
        ScanCase{"UnknownName", "<a v=\"&nbsp;\"/>", true, nullptr, "a v=?"},
        ScanCase{"AmpWithoutSemicolon", "<a v=\"&amp\"/>", false, "Bad token encountered", nullptr},
        ScanCase{"BadEntityInText", "<a>x&ampy</a>", false, "Bad token encountered", nullptr},
        ScanCase{"OtherEndTag", "<a></b>", false, "Non expected end tag", nullptr},
        ScanCase{"EndTagWithAttribute", "<a></a x=\"1\">", false, "syntax error at end tag", nullptr},
        ScanCase{"UnopenedEndTag", "</a>", false, "Non expected end tag", nullptr},
        ScanCase{"ValueRunsIntoLt", "<a v=\"x</>", true, nullptr, "a v=x"},
        ScanCase{"NameByteE9", "<\xE9t\xE9 v=\"1\"/>", true, nullptr, "\xE9t\xE9 v=1"},
        ScanCase{"Doctype", "<!DOCTYPE x>", false, "Non supported '<!' tag", nullptr},
        ScanCase{"UnclosedComment", "<!-- x", false, "Non closed comment", nullptr},
        ScanCase{"UnclosedPI", "<?xml", false, "Non closed processing instruction ( '<? ... ?>')", nullptr},
        ScanCase{"LongComment", "<!--" + std::string(4096, 'c') + "-->", false, "Too longDONT comment", nullptr},
        ScanCase{"LongName", "<" + std::string(5000, 'n') + "/>", false, "Name too longDONT", nullptr},
        ScanCase{"MissingEquals", "<a v \"1\"/>", false, "Attribute field not valid", nullptr},
        ScanCase{"UnquotedValue", "<a v=1/>", false, "Attribute value invalid", nullptr},
        ScanCase{"IllegalStart", "< a/>", false, "Name is not legal", nullptr},
        ScanCase{"TruncatedTag", "<a v=\"1\"", false, "Name is not legal", nullptr},
        ScanCase{"UnclosedElement", "<a><b/>", false, nullptr, "a"},
        ScanCase{"CDataEnd", "<a>x]]>y</a>", false, "Non expected ']]>'", nullptr},
        ScanCase{"DeepNesting", [] {
                     // None of these elements is closed, so the nesting message shows that the
                     // depth check stops the scan before the end of the text is reached. The
                     // outermost element has been recorded by then.
                     std::string s;
                     for (int i = 0; i < 20000; ++i)
                         s += "<e>";
                     return s;
                 }(),
                 false, "Elements nested too deeply", "e"},
        ScanCase{"NestingAtLimit", [] {
                     std::string s;
                     // Counting from 1 opens kMaxNesting - 1 elements, and the second loop closes
                     // the same number, so the document is well formed.
                     for (int i = 1; i < FxmlParser::kMaxNesting; ++i)
                         s += "<e>";
                     for (int i = 1; i < FxmlParser::kMaxNesting; ++i)
                         s += "</e>";
                     return s;
                 }(),
                 true, nullptr, "e"}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST(FxmlParser, DocumentWithCommentsAndText)
{
    Recorder parser("<?xml version=\"1.0\"?>\n<root a=\"1\">\n\t<!-- note -->\n\t<x b='2'/>text</root>\n");
    ASSERT_TRUE(parser.parse(nullptr)) << parser.getMessage();
    EXPECT_EQ(parser.elements, (std::vector<std::string>{"root a=1", "x b=2"}));
    EXPECT_EQ(parser.comments, (std::vector<std::string>{" note "}));
    // Only the last piece is compared, which leaves open whether the line breaks and tabs between
    // the tags are reported as text too.
    ASSERT_FALSE(parser.data.empty());
    EXPECT_EQ(parser.data.back(), "text");
}

TEST(FxmlParser, LongTextArrivesInPieces)
{
    const std::string text = "<a>" + std::string(10000, 't') + "</a>";
    Recorder parser(text);
    ASSERT_TRUE(parser.parse(nullptr)) << parser.getMessage();
    size_t total = 0;
    for (const std::string& piece : parser.data) {
        // With at most 4093 characters a piece, 10000 need at least three calls; the sum then
        // proves that none is lost or repeated at the seams.
        EXPECT_LE(piece.size(), 4093u);
        total += piece.size();
    }
    EXPECT_EQ(total, 10000u);
}

TEST(FxmlParser, EveryPrefixOfADocumentEnds)
{
    const std::string document = "<r><p name=\"a&amp;b\"><!-- c --><?pi x?><e x='1' y=\"2\"/>t&#65;</p></r>";
    // Cuts the document inside tags, entities, comments and the processing instruction in turn.
    // The scan must come to an end each time, and only the full text succeeds, apart from the
    // empty prefix, which is a valid document with no elements.
    for (size_t n = 0; n <= document.size(); ++n) {
        Recorder parser(document.substr(0, n));
        const bool complete = parser.parse(nullptr);
        EXPECT_EQ(complete, n == document.size() || n == 0) << n;
    }
}

TEST(FxmlParser, LengthZeroTakesTheStringLength)
{
    class Counter : public FxmlParser
    {
    public:
        using FxmlParser::FxmlParser;
        bool characterData(const char*) override { return true; }
        bool startElement(const char*, bool, int32_t, const char* const*, const char* const*) override
        {
            // Returns without calling parse, which is enough because both elements in the text are
            // empty ones.
            ++count;
            return true;
        }
        int count = 0;
    };
    // The literal lives as long as the program, so no holder is needed. Two elements at the top
    // level are accepted, as there is no demand for a single root.
    Counter parser("<a/><b/>", 0);
    EXPECT_TRUE(parser.parse(nullptr));
    EXPECT_EQ(parser.count, 2);
    // A null text counts as empty whatever length is given, so the 5 must not lead to a read.
    Counter empty(nullptr, 5);
    EXPECT_TRUE(empty.parse(nullptr));
    EXPECT_EQ(empty.getCurrentChar(), 0);
}

TEST(AskQuestion, OnlyAYesAnswersTrue)
{
    // The first button is what a headless run answers.
    static int32_t answer = 1;
    // Both variables are static so that the lambda can use them without a capture.
    static std::string firstButton;
    setQuestionAlertFunction([](const char*, const char* first, const char*, const char*, bool*) {
        firstButton = first;
        return answer;
    });
    EXPECT_FALSE(askQuestion("Delete?", nullptr));
    EXPECT_EQ(firstButton, "No");
    // Button 2 is the yes: the same question that gave false for answer 1 now gives true.
    answer = 2;
    EXPECT_TRUE(askQuestion("Delete?", "Title"));
    setQuestionAlertFunction(nullptr);
    EXPECT_FALSE(askQuestion("Delete?", nullptr)); // the built-in headless answer
}

} // namespace
