#include "framework/core/CmRegularExpression.h"

#include "framework/core/CmClassRecord.h"
#include "tests/framework/core/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

struct MatchCase
{
    const char* pattern;
    const char* text;
    bool caseSensitive;
    bool expected;
};

} // namespace

TEST(CmRegularExpression, MatchTable)
{
    const MatchCase cases[] = {
        {"", "", true, true},
        {"", "a", true, false},
        {"*", "", true, true},
        {"*", "anything at all", true, true},
        {"*a", "", true, false},
        {"*a", "bca", true, true},
        {"*a", "bcab", true, false},
        {"a*", "a", true, true},
        {"a*", "abc", true, true},
        {"ab*?", "ab", true, false}, // a star followed by more pattern needs text
        {"ab*?", "abx", true, true},
        {"a?c", "ac", true, true}, // zero or one character
        {"a?c", "abc", true, true},
        {"a?c", "abbc", true, false},
        {"a*c", "abbbc", true, true},
        {"a*c", "abbbd", true, false},
        {"\\*", "*", true, true},
        {"\\*", "a", true, false},
        {"\\*", "", true, false},
        {"a\\?", "a?", true, true},
        {"a\\?", "ab", true, false},
        {"a\\?", "a", true, false},
        {"a\\\\", "a\\", true, true},
        {"ABC*", "abcdef", false, true},
        {"ABC*", "abcdef", true, false},
        {"*Save*", "File: save as", false, true},
        // Two stars in a row: the pattern is compared as plain text.
        {"a**b", "a**b", true, true},
        {"a**b", "axb", true, false},
        {"A**B", "a**b", false, true},
        {"A**B", "a**b", true, false},
        {"**", "**", true, true},
        {"**", "x", true, false},
        // An escaped star followed by a star is an ordinary pattern.
        {"a\\**b", "a*b", true, true},
        {"a\\**b", "a*xyzb", true, true},
        {"a\\**b", "a**b", true, true},
        {"a\\**b", "axb", true, false},
        // A lone trailing backslash stands for itself.
        {"a\\", "a\\", true, true},
        {"a\\", "a", true, false},
        // One UTF-8 character is one character; Latin-1 letters fold.
        {"gr??n", "grün", true, true},
        {"?", "ü", true, true},
        {"Ü*", "über", false, true},
        {"Ü*", "über", true, false},
    };
    for (const MatchCase& c : cases) {
        CmRegularExpression expression(c.pattern, c.caseSensitive);
        EXPECT_EQ(c.expected, expression.matches(c.text))
            << "pattern '" << c.pattern << "' text '" << c.text << "' case " << c.caseSensitive;
    }
}

TEST(CmRegularExpression, NullTextIsEmpty)
{
    EXPECT_TRUE(CmRegularExpression("*", false).matches(nullptr));
    EXPECT_FALSE(CmRegularExpression("a", false).matches(nullptr));
}

// Many stars and question marks against a long text that almost matches: a
// matcher that tries every split would not finish.
TEST(CmRegularExpression, PathologicalPatternIsFast)
{
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*?a";
    pattern += "b";
    const std::string text(4000, 'a');
    CmRegularExpression expression(pattern.c_str(), true);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(expression.matches(text.c_str()));
    EXPECT_TRUE(expression.matches((text + "b").c_str()));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

TEST(CmRegularExpression, RecordCloneAndStoredForm)
{
    CmObject* made = CmRegularExpression::classRecord.createInstance();
    ASSERT_NE(nullptr, made);
    auto* empty = cmCast<CmRegularExpression>(made);
    ASSERT_NE(nullptr, empty);
    EXPECT_TRUE(empty->isCaseSensitive());
    EXPECT_TRUE(empty->getPattern().isEmpty());
    EXPECT_TRUE(empty->isTypeOf("CmObject"));
    made->removeReference();

    CmRegularExpression original("ab*", false);
    CmObject* copy = original.clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(cmCast<CmRegularExpression>(copy)->matches("ABC"));
    copy->removeReference();

    streamtest::StreamHolder stream(new FMemoryStream());
    {
        streamtest::PlainArchive writer(stream.stream, true);
        ASSERT_TRUE(original.save(writer));
    }
    // int32 length with the terminator, the bytes, then a 16-bit flag.
    EXPECT_EQ(std::string("\x04\x00\x00\x00" "ab*\x00" "\x00\x00", 10), streamtest::contentOf(*stream));

    stream->rewind();
    CmRegularExpression loaded;
    streamtest::PlainArchive reader(stream.stream, false);
    ASSERT_TRUE(loaded.load(reader));
    EXPECT_STREQ("ab*", loaded.getPattern().text());
    EXPECT_FALSE(loaded.isCaseSensitive());

    // Cut before the flag: damaged.
    streamtest::StreamHolder cut(streamtest::streamOf(std::string("\x04\x00\x00\x00" "ab*\x00", 8)));
    streamtest::PlainArchive cutReader(cut.stream, false);
    CmRegularExpression partial;
    EXPECT_FALSE(partial.load(cutReader));
}
