/*
 * Runs the text scanner and the pattern expansion on top of it over short texts held in memory
 * streams. The reading tests drive a scanner step by step and check both what was read and the
 * character it stopped at. The expansion tests go through expanded(), which runs a new
 * TestExpander over a pattern; its overrides supply two functions and a variable and record what
 * the expansion asked of them. The last test holds the expansion to its nesting limit.
 */
#include "framework/gui/controls/UTextScanner.h"

#include "framework/core/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace textscannertest {

// A memory stream over a text (without its zero: the end of the stream ends it).
struct TextStream
{
    explicit TextStream(const std::string& text)
    {
        stream.write(text.data(), int64_t(text.size()));
        // Writing leaves the position at the end, so without the rewind a scanner would find
        // nothing to read.
        stream.rewind();
    }
    FMemoryStream stream;
};

// Functions "f" and "g" wrap their argument; "gain" is 3.
class TestExpander : public UPatternScanner
{
public:
    using UPatternScanner::UPatternScanner;

    // The number returned comes back as the argument of callFunction; 0 means that there is no
    // such function.
    int32_t findFunction(const FString& name) override
    {
        return name.equals("f") ? 1 : name.equals("g") ? 2 : 0;
    }
    bool callFunction(int32_t function, FString& text) override
    {
        ++calls;
        // Built in a second string, because the argument in text is still needed between the
        // brackets and is overwritten only at the end.
        FString wrapped(function == 1 ? "f<" : "g<");
        wrapped.appendString(text);
        wrapped.append(">");
        text = wrapped;
        return true;
    }
    bool getVariable(const FString& name, FString& out) override
    {
        // False marks the name as unknown, and the expansion then puts nothing in its place:
        // "[%unknown]" becomes "[]".
        if (!name.equals("gain"))
            return false;
        out.assign("3");
        return true;
    }
    void emitChar(char c) override { emitted += c; }

    int32_t calls = 0;
    std::string emitted;
};

std::string expanded(const std::string& pattern, TestExpander* seen = nullptr)
{
    // Declared before the expander, so the stream outlives the scanner that reads from it.
    TextStream input(pattern);
    TestExpander expander(&input.stream);
    FString out;
    // False is expected even for patterns that break off inside a call, such as "%f(abc".
    EXPECT_FALSE(expander.expand(out)) << pattern;
    if (seen)
        *seen = expander;
    return out.text();
}

} // namespace textscannertest

using namespace textscannertest;

TEST(TextScannerTest, ReadingSteps)
{
    TextStream input("  abc def\tghi");
    UTextScanner scanner(&input.stream);
    FString token;
    scanner.skipSeparators();
    // With true the separators after the token are passed as well, leaving 'd' as the current
    // character. With false, as in the second read, the scanner stays on the tab.
    EXPECT_TRUE(scanner.readToken(token, true));
    EXPECT_STREQ(token.text(), "abc");
    EXPECT_EQ(scanner.getCurrent(), 'd');
    EXPECT_TRUE(scanner.readToken(token, false));
    EXPECT_STREQ(token.text(), "def");
    EXPECT_EQ(scanner.getCurrent(), '\t');
    EXPECT_TRUE(scanner.skipChar('\t'));
    EXPECT_FALSE(scanner.skipChar('x'));
    EXPECT_TRUE(scanner.readToken(token, true));
    EXPECT_STREQ(token.text(), "ghi");
    EXPECT_EQ(scanner.getCurrent(), 0);
    EXPECT_FALSE(scanner.readToken(token, true));

    // Identifiers: letters, digits and the extra characters.
    TextStream names("ab_1.x-y");
    scanner.setStream(&names.stream);
    FString name;
    EXPECT_TRUE(scanner.readIdentifier(name));
    EXPECT_STREQ(name.text(), "ab");
    // The current character is '_', which is no identifier character until the next line adds it;
    // the failed read does not move on.
    EXPECT_FALSE(scanner.readIdentifier(name));
    scanner.setIdentifierChars("_.");
    EXPECT_TRUE(scanner.readIdentifier(name));
    EXPECT_STREQ(name.text(), "_1.x");
    EXPECT_EQ(scanner.getCurrent(), '-');

    // seek reads the character at the new position.
    scanner.seek(3, FStreamer::kSeekSet);
    // Offset 3 of "ab_1.x-y" is the '1'.
    EXPECT_EQ(scanner.getCurrent(), '1');
    FString some;
    EXPECT_EQ(scanner.readChars(some, 3), 3);
    // After "1.x" only "-y" is left, so 2 of the 10 characters come. They are appended, which
    // gives "1.x-y".
    EXPECT_EQ(scanner.readChars(some, 10), 2);
    EXPECT_STREQ(some.text(), "1.x-y");
}

TEST(TextScannerTest, LinesAndTerminators)
{
    TextStream input("key=value\r\nsecond line\nx-->rest");
    UTextScanner scanner(&input.stream);
    FString line, key, value;
    EXPECT_TRUE(scanner.readLine(line));
    EXPECT_STREQ(line.text(), "key=value");
    ASSERT_TRUE(UTextScanner::splitKeyValue(line.text(), key, value));
    EXPECT_STREQ(key.text(), "key");
    EXPECT_STREQ(value.text(), "value");
    EXPECT_FALSE(UTextScanner::splitKeyValue("no equals", key, value));
    // Only one of CR and LF is passed: the LF makes an empty line.
    EXPECT_TRUE(scanner.readLine(line));
    EXPECT_STREQ(line.text(), "");
    EXPECT_TRUE(scanner.skipLine());
    EXPECT_TRUE(scanner.readUntil("-->", line));
    // The terminator is consumed but not returned, so reading goes on at the 'r' of "rest".
    EXPECT_STREQ(line.text(), "x");
    EXPECT_EQ(scanner.getCurrent(), 'r');
    // No further "-->" follows; the failed search uses up the rest, so skipLine finds nothing
    // either.
    EXPECT_FALSE(scanner.readUntil("-->", line));
    EXPECT_FALSE(scanner.skipLine());

    // The last line without its line end counts when it holds something.
    TextStream tail("a\nb");
    scanner.setStream(&tail.stream);
    EXPECT_TRUE(scanner.readLine(line));
    EXPECT_TRUE(scanner.readLine(line));
    EXPECT_STREQ(line.text(), "b");
    EXPECT_FALSE(scanner.readLine(line));
}

TEST(TextScannerTest, ExpansionTable)
{
    // A name runs as far as identifier characters go: "%gaindB" is one unknown name and vanishes,
    // while "%_" ends the name in "%gain%_dB" and leaves nothing itself. A call ends only at the
    // bracket that matches its own, so in "%g[b)c]" the ')' is plain text.
    struct Case
    {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"100%%", "100%"},
        {"100%% off", "100% off"},
        {"gain=%gain%_dB", "gain=3dB"},
        {"gain=%gaindB", "gain="},
        {"[%unknown]", "[]"},
        {"%f(%g(x))", "f<g<x>>"},
        {"%f(a%g[b)c]d)e", "f<ag<b)c>d>e"},
        {"%f{%gain}", "f<3>"},
        {"%f(abc", ""},
        {"x%f(a%g(b)", "x"},
        {"%f x", " x"},
        {"a%", "a"},
        {"%-x%1", "-x"},
        {"a)b]", "a)b]"},
    };
    // A call that is never closed is dropped with its argument: "x%f(a%g(b)" keeps only "x",
    // although the inner call is complete. A function name without a bracket gives nothing, and
    // brackets outside a call are copied.
    for (const Case& c : cases)
        EXPECT_EQ(expanded(c.pattern), c.expected) << c.pattern;
}

TEST(TextScannerTest, ExpansionStopsAtAwaitedBracketAndEmitsCopiedCharacters)
{
    TestExpander seen;
    expanded("a%%b%gain%f(c)", &seen);
    // Characters copied from the pattern are emitted, including the one '%' of "%%" and the
    // argument "c". The 3 from the variable and the wrapping "f<" and ">" are not.
    EXPECT_EQ(seen.emitted, "a%bc");
    EXPECT_EQ(seen.calls, 1);
}

// A pattern nested far beyond any skin's use expands its outer calls and drops
// the rest whole, without recursing through it.
TEST(TextScannerTest, DeepNestingIsRefused)
{
    const int depth = 200000;
    std::string pattern;
    for (int i = 0; i < depth; ++i)
        pattern += "%f(";
    pattern += "x";
    pattern += std::string(depth, ')');
    pattern += "tail";
    TestExpander seen;
    const std::string result = expanded(pattern, &seen);
    const int kept = UPatternScanner::kMaxNesting;
    // The "x" stands at the innermost level and is dropped with it, so nothing lies between the
    // opening and closing marks. "tail" must survive, which shows that the dropped brackets were
    // counted correctly.
    std::string expected;
    for (int i = 0; i < kept; ++i)
        expected += "f<";
    expected += std::string(kept, '>');
    expected += "tail";
    EXPECT_EQ(result, expected);
    EXPECT_EQ(seen.calls, kept);

    // Brackets of a dropped call are matched as the expansion would match them.
    std::string mixed;
    for (int i = 0; i < kept; ++i)
        mixed += "%f(";
    // This call is one level too deep. The ')' within "[)]" and "{x)}" must not close it, or "y"
    // and a surplus ')' would turn up in the result.
    mixed += "%f(%g[)]%g{x)}y)";
    mixed += std::string(kept, ')');
    // This pattern has no "tail", so its 4 characters are cut from the expected text.
    EXPECT_EQ(expanded(mixed), expected.substr(0, expected.size() - 4));
}
