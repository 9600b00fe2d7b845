#include "framework/core/FString.h"

#include "framework/core/FMemoryStream.h"
#include "tests/framework/core/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fstringtest {

namespace {

// Restores the default comparison flag whatever a test does with it.
class DefaultCaseScope
{
public:
    explicit DefaultCaseScope(bool caseSensitive) : previous(isDefaultCaseSensitive())
    {
        setDefaultCaseSensitive(caseSensitive);
    }
    ~DefaultCaseScope() { setDefaultCaseSensitive(previous); }

private:
    bool previous;
};

// A string whose buffer holds only the terminator.
FString bufferedEmpty()
{
    FString s;
    s.resize(4);
    return s;
}

// a, é, €, 😀: characters of 1, 2, 3 and 4 bytes starting at 0, 1, 3 and 6.
const char* const kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

} // namespace

TEST(FString, EmptyStringsHaveNoBuffer)
{
    FString s;
    EXPECT_EQ(nullptr, s.getBuffer());
    EXPECT_STREQ("", s.text());
    EXPECT_EQ(0, s.length());

    const std::vector<std::function<void(FString&)>> emptying = {
        [](FString& t) { t.assign(""); },
        [](FString& t) { t.assign(nullptr); },
        [](FString& t) { t.remove(0); },
        [](FString& t) { t.resize(0); },
        [](FString& t) { t.setFilled('x', 0); },
        [](FString& t) { t.assign("   ").trim(); },
        [](FString& t) { t.assign(" \t").trimLeading(); },
        [](FString& t) { t.assign("\n ").trimTrailing(); },
        [](FString& t) { t.assign("!?").trimToAlnum(false); },
        [](FString& t) { t.removeChar('a'); t.removeChar('b'); },
        [](FString& t) { t.fromWide(u"xyz", 0); },
    };
    for (size_t i = 0; i < emptying.size(); ++i) {
        FString t("ab");
        emptying[i](t);
        EXPECT_EQ(nullptr, t.getBuffer()) << "case " << i;
        EXPECT_STREQ("", t.text()) << "case " << i;
    }
}

TEST(FString, CompareInTheThreeModes)
{
    struct Case
    {
        const char* self; // null: a string without buffer
        const char* other;
        int32_t mode;
        bool defaultCaseSensitive;
        int32_t expected;
    };
    const Case cases[] = {
        {nullptr, "", 1, true, 0},
        {nullptr, "a", 1, true, 1},
        {nullptr, nullptr, 1, true, 0},
        {"a", nullptr, 1, true, -1},
        {"abc", "ABC", 0, true, 1},
        {"abc", "ABC", 0, false, 0},
        {"abc", "ABC", 1, false, 1},
        {"abc", "ABC", 2, true, 0},
        {"abc", "ABC", 7, false, 1}, // unknown modes are exact
        {"a", "B", 1, true, 1},
        {"a", "B", 2, true, -1},
        {"ab", "abc", 1, true, -1},
        {"abc", "ab", 2, true, 1},
        {"\xC3\xA9", "z", 1, true, 1}, // bytes compare unsigned
        {"\xC3\x89" "COLE", "\xC3\xA9" "cole", 2, true, 0}, // ÉCOLE, école
        {"\xC3\x89" "COLE", "\xC3\xA9" "cole", 0, false, 0},
        {"\xC3\x89" "COLE", "\xC3\xA9" "cole", 1, true, -1},
        {"Stra\xC3\x9F" "e", "STRASSE", 2, true, 1}, // ß has no single upper case
        {"\xC3\x97", "\xC3\xB7", 2, true, -1}, // × and ÷ are no letters
    };
    for (const Case& c : cases) {
        DefaultCaseScope scope(c.defaultCaseSensitive);
        FString s;
        if (c.self)
            s.assign(c.self);
        EXPECT_EQ(c.expected, s.compare(c.other, c.mode))
            << (c.self ? c.self : "(none)") << " vs " << (c.other ? c.other : "(null)") << " mode " << c.mode;
        if (c.mode == kCompareDefault) {
            EXPECT_EQ(c.expected == 0, s.equals(c.other));
        }
    }
}

TEST(FString, StringWithoutBufferSortsAfterTextsAndBufferedEmptyBefore)
{
    const FString none;
    const FString empty = bufferedEmpty();
    const FString a("a");
    EXPECT_EQ(-1, empty.compare("a"));
    EXPECT_EQ(1, none.compareString(a));
    EXPECT_EQ(-1, a.compareString(none));
    EXPECT_EQ(0, none.compareString(empty));
    EXPECT_EQ(0, empty.compareString(none));
    EXPECT_TRUE(textDiffers("b", a));
    EXPECT_FALSE(textDiffers("a", a));
}

TEST(FString, CompareNLimitsAndShorterText)
{
    struct Case
    {
        const char* self;
        const char* other;
        int32_t n;
        int32_t mode;
        int32_t expected;
    };
    const Case cases[] = {
        {"abc", "abcdef", 5, 1, -1},
        {"abc", "abcdef", 3, 1, 0},
        {"abc", "abcdef", -1, 1, -1},
        {"abcdef", "abc", -1, 1, 0},
        {"abcdef", "abc", 5, 1, 1},
        {"abd", "abcdef", 5, 1, 1},
        {"ABCx", "abcy", 3, 2, 0},
        {"ABCx", "abcy", 4, 2, -1},
        {"ABCx", "abcy", 3, 1, -1},
        {nullptr, "abc", 3, 1, 1},
        {nullptr, "abc", 0, 1, 0},
        {"abc", nullptr, -1, 1, 0},
    };
    for (const Case& c : cases) {
        FString s;
        if (c.self)
            s.assign(c.self);
        EXPECT_EQ(c.expected, s.compareN(c.other, c.n, c.mode))
            << (c.self ? c.self : "(none)") << " vs " << (c.other ? c.other : "(null)") << " n " << c.n;
    }
    EXPECT_EQ(0, FString("abcX").compareNString(FString("abcY"), 3, 1));
}

TEST(FString, CaseSensitivityModes)
{
    DefaultCaseScope scope(true);
    EXPECT_TRUE(isCaseSensitiveMode(0));
    EXPECT_TRUE(isCaseSensitiveMode(1));
    EXPECT_FALSE(isCaseSensitiveMode(2));
    EXPECT_TRUE(isCaseSensitiveMode(3));
    setDefaultCaseSensitive(false);
    EXPECT_FALSE(isDefaultCaseSensitive());
    EXPECT_FALSE(isCaseSensitiveMode(0));
    EXPECT_TRUE(isCaseSensitiveMode(1));
}

TEST(FString, FindFirstAndLast)
{
    struct Case
    {
        const char* text;
        const char* search;
        int32_t count;
        int32_t mode;
        int32_t first;
        int32_t last;
    };
    const Case cases[] = {
        {"abxab", "ab", -1, 1, 0, 3},
        {"ab", "ab", -1, 1, 0, 0},
        {"abxab", "", -1, 1, -1, -1},
        {"", "a", -1, 1, -1, -1},
        {"abxab", "abz", 2, 1, 0, 3},  // only count bytes of the search text
        {"abxab", "xabc", -1, 1, -1, -1},
        {"abXAB", "ab", -1, 2, 0, 3},
        {"abXAB", "ab", -1, 1, 0, 0},
        {"x\xC3\x89y\xC3\xA9", "\xC3\xA9", -1, 2, 1, 4}, // xÉyé, é without case
        {"\xC3\xA9", "\xA9", -1, 1, -1, -1},             // never inside a character
        {"\xE2\x82\xAC\xC2\xA9", "\xC2\xA9", -1, 2, 3, 3},
    };
    for (const Case& c : cases) {
        const FString s(c.text);
        EXPECT_EQ(c.first, s.find(c.search, c.count, c.mode)) << c.text << " / " << c.search;
        EXPECT_EQ(c.last, s.findLast(c.search, c.count, c.mode)) << c.text << " / " << c.search;
        EXPECT_EQ(c.first, s.findString(FString(c.search), c.count, c.mode));
        EXPECT_EQ(c.last, s.findLastString(FString(c.search), c.count, c.mode));
    }
    EXPECT_EQ(-1, FString("abc").find(nullptr));
    EXPECT_EQ(-1, FString().find("a"));
}

TEST(FString, FindChar)
{
    struct Case
    {
        const char* text;
        char character;
        int32_t mode;
        int32_t first;
        int32_t last;
    };
    const Case cases[] = {
        {"a,b,c", ',', 1, 1, 3},
        {"abcb", 'B', 2, 1, 3},
        {"abcb", 'B', 1, -1, -1},
        {"ABC", 'b', 2, 1, 1},
        {"", 'a', 1, -1, -1},
        {"abc", '\0', 1, -1, -1},
        {"\xC3\xA9", '\xA9', 1, -1, -1},   // a byte inside é is no character
        {"\xC3\xA9", '\xC3', 1, -1, -1},
        {"caf\xE9", '\xE9', 1, 3, 3},      // a lone legacy byte is one
    };
    for (const Case& c : cases) {
        const FString s(c.text);
        EXPECT_EQ(c.first, s.findChar(c.character, c.mode)) << c.text << " / " << int(c.character);
        EXPECT_EQ(c.last, s.findLastChar(c.character, c.mode)) << c.text << " / " << int(c.character);
    }
}

TEST(FString, EditOperations)
{
    struct Case
    {
        const char* name;
        const char* initial;
        std::function<void(FString&)> edit;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"remove to end", "hello", [](FString& s) { s.remove(2, -1); }, "he"},
        {"remove outside", "hello", [](FString& s) { s.remove(9, 1); }, "hello"},
        {"remove past end", "hello", [](FString& s) { s.remove(3, 5); }, "hello"},
        {"remove middle", "hello", [](FString& s) { s.remove(1, 3); }, "ho"},
        {"insert past end", "hello", [](FString& s) { s.insert(6, "x"); }, "hello"},
        {"insert at end", "hello", [](FString& s) { s.insert(5, "!"); }, "hello!"},
        {"insert count", "hello", [](FString& s) { s.insert(0, "ab", 1); }, "ahello"},
        {"insert negative", "hello", [](FString& s) { s.insert(-1, "x"); }, "hello"},
        {"insert into empty", "", [](FString& s) { s.insert(0, "x"); }, "x"},
        {"insert itself", "hello", [](FString& s) { s.insertString(2, s); }, "hehellollo"},
        {"insert own tail", "hello", [](FString& s) { s.insert(0, s.text() + 3); }, "lohello"},
        {"insert chars", "hello", [](FString& s) { s.insertChars(1, '-', 2); }, "h--ello"},
        {"append count", "ab", [](FString& s) { s.append("cdef", 2); }, "abcd"},
        {"append own buffer", "ab", [](FString& s) { s.append(s.getBuffer()); }, "ab"},
        {"append itself", "ab", [](FString& s) { s.appendString(s); }, "ab"},
        {"append own tail", "abc", [](FString& s) { s.append(s.text() + 1); }, "abcbc"},
        {"append chars", "ab", [](FString& s) { s.appendChars('!', 3); }, "ab!!!"},
        {"append short field", "ab", [](FString& s) { s.append("cd\0ef", 5); }, "abcd"},
        {"replace range", "hello", [](FString& s) { s.replaceRange(1, 3, "EY"); }, "hEYo"},
        {"replace range grows", "hello", [](FString& s) { s.replaceRange(1, 1, "EEE"); }, "hEEEllo"},
        {"replace past end", "hello", [](FString& s) { s.replaceRange(3, 99, "p"); }, "help"},
        {"replace outside", "hello", [](FString& s) { s.replaceRange(6, 1, "p"); }, "hello"},
        {"replace chars", "hello", [](FString& s) { s.replaceRangeChars(0, 1, 'j', 2); }, "jjello"},
        {"replace with string", "hello", [](FString& s) { s.replaceRangeString(0, 4, FString("xyz"), 2); }, "xyo"},
        {"replace char", "hello", [](FString& s) { s.replaceChar('l', 'L'); }, "heLLo"},
        {"replace byte inside character", "\xC3\xA9", [](FString& s) { s.replaceChar('\xA9', 'x'); }, "\xC3\xA9"},
        {"remove char", "aab", [](FString& s) { s.removeChar('a'); }, "b"},
        {"remove char keeps characters", "\xC3\xA9\xA9", [](FString& s) { s.removeChar('\xA9'); }, "\xC3\xA9"},
        {"trim", "  a b  ", [](FString& s) { s.trim(); }, "a b"},
        {"trim leading", " \ta ", [](FString& s) { s.trimLeading(); }, "a "},
        {"trim trailing", " a \r\n", [](FString& s) { s.trimTrailing(); }, " a"},
        {"trim to letters", "12ab3!", [](FString& s) { s.trimToAlnum(true); }, "ab"},
        {"trim to alnum", "-12ab3!", [](FString& s) { s.trimToAlnum(false); }, "12ab3"},
        {"to upper", "h\xC3\xA9llo", [](FString& s) { s.toUpper(); }, "H\xC3\xA9LLO"},
        {"to lower", "HeLLo1", [](FString& s) { s.toLower(); }, "hello1"},
        {"set filled", "ab", [](FString& s) { s.setFilled('x', 3); }, "xxx"},
        {"assign own buffer", "hello", [](FString& s) { s.assign(s.getBuffer(), 2); }, "hello"},
        {"assign own tail", "hello", [](FString& s) { s.assign(s.text() + 2); }, "llo"},
        {"assign same length", "abc", [](FString& s) { s.assign("xyz"); }, "xyz"},
    };
    for (const Case& c : cases) {
        FString s(c.initial);
        c.edit(s);
        EXPECT_STREQ(c.expected, s.text()) << c.name;
    }
}

TEST(FString, SubStringAndRanges)
{
    const FString abc("abc");
    EXPECT_EQ(nullptr, abc.subString(3).getBuffer());
    EXPECT_STREQ("bc", abc.subString(1, 10).text());
    EXPECT_STREQ("b", abc.subString(1, 1).text());
    EXPECT_STREQ("", abc.subString(-1).text());

    char out[8] = "zzzzzzz";
    EXPECT_EQ(2, abc.copyRange(out, 1, -1));
    EXPECT_STREQ("bc", out);
    EXPECT_EQ(0, abc.copyRange(out, 2, 2));
    EXPECT_EQ(0, abc.copyRange(out, -1, 1));
    EXPECT_EQ(0, abc.copyRange(nullptr, 0, 1));

    EXPECT_EQ('b', abc.charAt(1));
    EXPECT_EQ(0, abc.charAt(3));
    EXPECT_EQ(0, abc.charAt(-1));
}

TEST(FString, RangeClampsAndWritesInPlace)
{
    FString s("hello world");
    FStringRange range;
    s.getRange(range, 6, 5);
    EXPECT_EQ(s.getBuffer() + 6, range.text);
    EXPECT_EQ(5, range.length);
    EXPECT_EQ(0, range.compareText("world"));
    EXPECT_EQ(0, range.compareText("WORLD", 2));
    EXPECT_NE(0, range.compareText("WORLD", 1));
    EXPECT_EQ(0, range.compareText("worldwide")); // only the range's length
    EXPECT_EQ(&s, range.assignText("there"));
    EXPECT_STREQ("hello there", s.text());
    range.assignText("overlong");
    EXPECT_STREQ("hello overl", s.text());
    range.assignText("ab", 4); // a shorter source fills the rest of the count with 0
    EXPECT_STREQ("hello ab", s.text());
    EXPECT_STREQ("ab", FString(range).text());

    FString t("abcdef");
    t.getRange(range, -3, 2);
    EXPECT_EQ(t.getBuffer(), range.text);
    EXPECT_EQ(2, range.length);
    t.getRange(range, 10, 4); // beyond the end: the last character
    EXPECT_EQ(t.getBuffer() + 5, range.text);
    EXPECT_EQ(1, range.length);
    t.getRange(range, 2, -1);
    EXPECT_EQ(0, range.length);

    FString u(kMixed);
    u.getRange(range, 99, 9);
    EXPECT_EQ(u.getBuffer() + 6, range.text); // start of the last character
    EXPECT_EQ(4, range.length);

    FString empty;
    empty.getRange(range, 0, 3);
    EXPECT_EQ(0, range.length);
    EXPECT_EQ(&empty, range.assignText("x"));
    EXPECT_EQ(nullptr, empty.getBuffer());
}

TEST(FString, ReplaceText)
{
    struct Case
    {
        const char* text;
        const char* search;
        const char* replacement;
        bool all;
        const char* expected;
        int32_t result;
    };
    const Case cases[] = {
        {"aaa", "a", "b", true, "bbb", 2},
        {"xyz", "a", "b", true, "xyz", 0},
        {"aaa", "a", "b", false, "baa", 1},
        {"xay", "a", "bb", true, "xbby", 1},
        {"aabb", "ab", "", true, "", 2},  // searched again from the start each time
        {"aXa", "a", "aa", true, "aaXaa", 2}, // a replacement holding the search text ends
        {"ab", "", "x", true, "ab", 0},
    };
    for (const Case& c : cases) {
        FString s(c.text);
        EXPECT_EQ(c.result, s.replaceText(c.search, c.replacement, c.all)) << c.text;
        EXPECT_STREQ(c.expected, s.text()) << c.text;
    }
    FString s("abc");
    EXPECT_EQ(0, s.replaceText(nullptr, "x"));
    EXPECT_EQ(0, s.replaceText("a", nullptr));
    {
        DefaultCaseScope scope(false);
        EXPECT_EQ(1, s.replaceText("A", "a", true)); // without case the replacement holds the search text
        EXPECT_STREQ("abc", s.text());
    }
}

TEST(FString, PrintfCutsAtTheLimitAndAtCharacters)
{
    const std::string long5000(5000, 'x');
    FString s;
    s.printf("%s", long5000.c_str());
    EXPECT_EQ(4095, s.length());

    // The character that would cross the limit is left out whole.
    const std::string fits = std::string(4093, 'x') + "\xC3\xA9";
    const std::string crosses = std::string(4094, 'x') + "\xC3\xA9";
    s.printf("%s", fits.c_str());
    EXPECT_EQ(4095, s.length());
    s.printf("%s", crosses.c_str());
    EXPECT_EQ(4094, s.length());

    s.printf("%d|%.2f|%s|%05x", -12, 1.5, "ok", 255u);
    EXPECT_STREQ("-12|1.50|ok|000ff", s.text());
    s.printf("%s", "");
    EXPECT_EQ(nullptr, s.getBuffer());
}

TEST(FString, TruncationNeverCutsACharacter)
{
    // Cut requests at every byte of kMixed; boundaries are 0, 1, 3, 6 and 10.
    const int32_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10};
    const FString mixed(kMixed);
    ASSERT_EQ(10, mixed.length());
    for (int32_t n = 0; n <= 10; ++n) {
        const int32_t want = expected[n];
        EXPECT_EQ(want, FString(mixed, n).length()) << "copy " << n;
        EXPECT_EQ(want, mixed.subString(0, n).length()) << "subString " << n;
        EXPECT_EQ(want, FString("").appendString(mixed, n).length()) << "appendString " << n;
        char out[16];
        EXPECT_EQ(want, mixed.copyRange(out, 0, n)) << "copyRange " << n;
        EXPECT_EQ(want, int32_t(std::strlen(out)));
        FString resized(mixed);
        ASSERT_TRUE(resized.resize(n == 0 ? 0 : n));
        EXPECT_EQ(want, resized.length()) << "resize " << n;
        EXPECT_EQ(0, std::strncmp(kMixed, resized.text(), size_t(want)));
    }

    // A count given with a plain text names a field's bytes: they are kept as they are.
    FString legacy;
    legacy.assign("caf\xE9", 4);
    EXPECT_EQ(4, legacy.length());

    // A range write keeps whole characters and fills the rest with 0.
    FString field("0123456789");
    FStringRange range;
    field.getRange(range, 0, 4);
    range.assignText(kMixed + 1); // é€😀: é fits in 4 bytes, € no more
    EXPECT_STREQ("\xC3\xA9", field.text());
}

TEST(FString, NumbersFromText)
{
    const struct
    {
        const char* text;
        int64_t value;
    } int64Cases[] = {
        {"", 0},
        {"42", 42},
        {"  -42x", -42},
        {"+7", 7},
        {"x7", 0},
        {"9223372036854775807", INT64_MAX},
        {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
    };
    for (const auto& c : int64Cases)
        EXPECT_EQ(c.value, FString(c.text).getInt64()) << c.text;

    const struct
    {
        const char* text;
        bool found;
        int32_t value;
    } scanCases[] = {
        {"v12b", true, 12},
        {"abc", false, 0},
        {"-5", true, 5},
        {"", false, 0},
        {"id 0042", true, 42},
    };
    for (const auto& c : scanCases) {
        int32_t value = -1;
        EXPECT_EQ(c.found, FString(c.text).scanInt(value)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
    }
}

TEST(FString, NumbersIgnoreADecimalCommaLocale)
{
    const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR",
                                      "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8"};
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : candidates) {
        if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            chosen = name;
            break;
        }
    }
    if (!chosen) {
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    FString s;
    s.printf("%.2f %g %d", 1.5, 0.25, 1234567);
    EXPECT_STREQ("1.50 0.25 1234567", s.text()) << chosen;
    EXPECT_EQ(-1234, FString(" -1234").getInt64());
    int32_t value = 0;
    EXPECT_TRUE(FString("v1,5").scanInt(value));
    EXPECT_EQ(1, value);
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(FString, WideConversions)
{
    struct Case
    {
        std::u16string wide;
        const char* utf8;
    };
    const Case cases[] = {
        {u"abc", "abc"},
        {u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {u"\u20AC\u4E2D\u6587", "\xE2\x82\xAC\xE4\xB8\xAD\xE6\x96\x87"}, // 3 bytes per character
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        FString s;
        EXPECT_TRUE(s.fromWide(c.wide.c_str()));
        EXPECT_STREQ(c.utf8, s.text());
        char16_t back[16];
        EXPECT_TRUE(s.toWide(back, 16));
        EXPECT_EQ(c.wide, std::u16string(back));
        std::fill(std::begin(back), std::end(back), u'#');
        EXPECT_TRUE(s.toWide(back)); // length + 1 is always room enough
        EXPECT_EQ(c.wide, std::u16string(back));
    }

    FString s;
    EXPECT_TRUE(s.fromWide(u"abcdef", 3));
    EXPECT_STREQ("abc", s.text());
    const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
    EXPECT_TRUE(s.fromWide(loneSurrogate));
    EXPECT_STREQ("a\xEF\xBF\xBD" "b", s.text());
    EXPECT_TRUE(s.fromWide(u"ab\0cd", 5)); // the text ends at a 0 character
    EXPECT_STREQ("ab", s.text());
    EXPECT_FALSE(s.fromWide(nullptr));

    // Bytes that are not UTF-8 are Windows-1252.
    char16_t wide[8];
    EXPECT_TRUE(FString("caf\xE9\x80").toWide(wide, 8));
    EXPECT_EQ(std::u16string(u"caf\u00E9\u20AC"), std::u16string(wide));

    // Too small: false, terminated, no half surrogate pair.
    EXPECT_FALSE(FString("ab\xF0\x9F\x98\x80").toWide(wide, 4));
    EXPECT_EQ(std::u16string(u"ab"), std::u16string(wide));
    EXPECT_FALSE(FString("abc").toWide(wide, 0));
    EXPECT_FALSE(FString("abc").toWide(nullptr, 4));
}

TEST(FString, FromUtf8RepairsInvalidBytes)
{
    const struct
    {
        const char* input;
        const char* expected;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\xC3", "\xC3\x83"},
        {"", ""},
    };
    for (const auto& c : cases) {
        FString s("old");
        EXPECT_TRUE(s.fromUTF8(c.input));
        EXPECT_STREQ(c.expected, s.text()) << c.input;
    }
    FString s("old");
    EXPECT_FALSE(s.fromUTF8(nullptr));
}

TEST(FString, Unicode16KeepsBytes)
{
    const FString bytes("A\x80\xFF");
    char16_t wide[8];
    EXPECT_TRUE(bytes.toUnicode16(wide, 8));
    EXPECT_EQ(0x0041, wide[0]);
    EXPECT_EQ(0xFF80, wide[1]);
    EXPECT_EQ(0xFFFF, wide[2]);
    EXPECT_EQ(0, wide[3]);
    FString back;
    EXPECT_TRUE(back.fromUnicode16(wide));
    EXPECT_STREQ("A\x80\xFF", back.text());
    EXPECT_TRUE(back.fromUnicode16(wide, 3));
    EXPECT_STREQ("A\x80", back.text());
    EXPECT_TRUE(back.fromUnicode16(wide, 0));
    EXPECT_EQ(nullptr, back.getBuffer());

    EXPECT_TRUE(bytes.toUnicode16(wide, 2));
    EXPECT_EQ(0x0041, wide[0]);
    EXPECT_EQ(0, wide[1]);
    wide[0] = u'#';
    EXPECT_TRUE(FString().toUnicode16(wide, 8));
    EXPECT_EQ(0, wide[0]);
    EXPECT_TRUE(bytes.toUnicode16(wide, 0)); // no room: nothing written
}

TEST(FString, WideTextLength)
{
    const struct
    {
        const char16_t* text;
        int32_t limit;
        int32_t expected;
    } cases[] = {
        {u"abc", -1, 4}, {u"abc", 0, 0}, {u"abc", 2, 3}, {u"abc", 3, 4}, {u"abc", 10, 4}, {u"", -1, 1}, {nullptr, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, wideTextLength(c.text, c.limit)) << c.limit;
}

TEST(FString, ConstructionJoiningAndBufferHandover)
{
    EXPECT_STREQ("ab", FString("abc", 2).text());
    EXPECT_EQ(nullptr, FString(nullptr).getBuffer());
    EXPECT_STREQ("xxx", FString(3, 'x').text());
    EXPECT_STREQ("ab", FString(FString("abc"), 2).text());

    const FString a("ab");
    const FString b("cd");
    EXPECT_STREQ("abcd", concatStrings(a, b).text());
    EXPECT_STREQ("abx", concatStringText(a, "x").text());
    EXPECT_STREQ("xcd", concatTextString("x", b).text());
    EXPECT_STREQ("ab!", concatStringChar(a, '!').text());
    EXPECT_STREQ("!cd", concatCharString('!', b).text());
    EXPECT_STREQ("ab", a.text());

    FString x("x");
    FString y("y");
    x.swap(y);
    EXPECT_STREQ("y", x.text());
    EXPECT_STREQ("x", y.text());
    x.take(y);
    EXPECT_STREQ("x", x.text());
    EXPECT_EQ(nullptr, y.getBuffer());
    char* detached = x.takeBuffer();
    EXPECT_STREQ("x", detached);
    EXPECT_EQ(nullptr, x.getBuffer());
    x.adopt(detached);
    EXPECT_STREQ("x", x.text());

    FString copy(a);
    EXPECT_NE(a.getBuffer(), copy.getBuffer());
    FString moved(std::move(copy));
    EXPECT_STREQ("ab", moved.text());
    moved = "other";
    EXPECT_STREQ("other", moved.text());
    moved = a;
    EXPECT_STREQ("ab", moved.text());
}

TEST(FString, ResizeKeepsTextAndTerminates)
{
    FString s("abc");
    ASSERT_TRUE(s.resize(10));
    EXPECT_STREQ("abc", s.text());
    std::memcpy(s.getBuffer(), "0123456789", 10);
    EXPECT_EQ(10, s.length());
    ASSERT_TRUE(s.resize(4));
    EXPECT_STREQ("0123", s.text());
    EXPECT_FALSE(s.resize(-1));
    EXPECT_STREQ("0123", s.text());
    FString fresh;
    ASSERT_TRUE(fresh.resize(3));
    EXPECT_NE(nullptr, fresh.getBuffer());
    EXPECT_STREQ("", fresh.text());
}

TEST(FString, CharacterCase)
{
    EXPECT_EQ('a', charToLower('A'));
    EXPECT_EQ('Z', charToUpper('z'));
    EXPECT_EQ('1', charToUpper('1'));
    EXPECT_EQ('\xC9', charToLower('\xC9'));
}

// ---- Stored form ----

namespace {

std::string le32(int32_t value)
{
    std::string bytes(4, 0);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = char(uint32_t(value) >> (8 * i));
    return bytes;
}

} // namespace

TEST(FStringStoredForm, WritesLengthWithTerminator)
{
    struct Case
    {
        FString string;
        std::string bytes;
    };
    const Case cases[] = {
        {FString("abc"), std::string("\x04\0\0\0abc\0", 8)},
        {FString(), std::string(4, '\0')},                  // no buffer
        {bufferedEmpty(), std::string("\x01\0\0\0\0", 5)}, // a buffer holding only the terminator
    };
    for (const Case& c : cases) {
        streamtest::StreamHolder stream(streamtest::streamOf(""));
        EXPECT_TRUE(c.string.writeToStream(*stream));
        EXPECT_EQ(c.bytes, streamtest::contentOf(*stream));

        stream->rewind();
        FString back("old");
        EXPECT_TRUE(back.readFromStream(*stream));
        EXPECT_STREQ(c.string.text(), back.text());
        EXPECT_EQ(c.string.getBuffer() == nullptr, back.getBuffer() == nullptr);
    }

    // A swapped stream stores the length big-endian.
    streamtest::StreamHolder swapped(streamtest::streamOf(""));
    swapped->setByteOrder(1);
    FString("ab").writeToStream(*swapped);
    EXPECT_EQ(std::string("\0\0\0\x03" "ab\0", 7), streamtest::contentOf(*swapped));
}

TEST(FStringStoredForm, SizeLimitAndBadSizes)
{
    const std::string tail = le32(2) + std::string("z\0", 2);
    {
        // The longest accepted text.
        streamtest::StreamHolder stream(streamtest::streamOf(le32(50000) + std::string(49999, 'x') + '\0'));
        FString s;
        EXPECT_TRUE(s.readFromStream(*stream));
        EXPECT_EQ(49999, s.length());
    }
    {
        // One byte more is skipped whole, and the next string reads.
        streamtest::StreamHolder stream(streamtest::streamOf(le32(50001) + std::string(50001, 'x') + tail));
        FString s("kept");
        EXPECT_FALSE(s.readFromStream(*stream));
        EXPECT_STREQ("kept", s.text());
        EXPECT_EQ(4 + 50001, stream->tell());
        EXPECT_TRUE(s.readFromStream(*stream));
        EXPECT_STREQ("z", s.text());
    }
    {
        // A negative size skips nothing.
        streamtest::StreamHolder stream(streamtest::streamOf(le32(-5) + tail));
        FString s;
        EXPECT_FALSE(s.readFromStream(*stream));
        EXPECT_EQ(4, stream->tell());
    }
    {
        // A huge size fails at once, without reserving its memory.
        streamtest::StreamHolder stream(streamtest::streamOf(le32(0x7FFFFFFF)));
        FString s;
        EXPECT_FALSE(s.readFromStream(*stream));
    }
    {
        // A short length field.
        streamtest::StreamHolder stream(streamtest::streamOf(std::string("\x05\0", 2)));
        FString s("kept");
        EXPECT_FALSE(s.readFromStream(*stream));
    }
    {
        // The stream ends inside the text: what arrived is kept, terminated.
        streamtest::StreamHolder stream(streamtest::streamOf(le32(10) + "abc"));
        FString s;
        EXPECT_FALSE(s.readFromStream(*stream));
        EXPECT_STREQ("abc", s.text());
    }
    {
        // The stored terminator is not trusted: the text ends inside the block.
        streamtest::StreamHolder stream(streamtest::streamOf(le32(3) + "abc"));
        FString s;
        EXPECT_TRUE(s.readFromStream(*stream));
        EXPECT_STREQ("ab", s.text());
    }
}

TEST(FStringStoredForm, LegacyTextIsReadAsWindows1252)
{
    streamtest::StreamHolder stream(streamtest::streamOf(le32(6) + std::string("caf\xE9\x80\0", 6)));
    FString s;
    EXPECT_TRUE(s.readFromStream(*stream));
    EXPECT_STREQ("caf\xC3\xA9\xE2\x82\xAC", s.text());
}

TEST(FStringStoredForm, ThroughTheArchiveStream)
{
    streamtest::StreamHolder stream(streamtest::streamOf(""));
    streamtest::PlainArchive writer(stream.stream, true);
    EXPECT_TRUE(FString(kMixed).writeToArchive(writer));
    stream->rewind();
    streamtest::PlainArchive reader(stream.stream, false);
    FString back;
    EXPECT_TRUE(back.readFromArchive(reader));
    EXPECT_STREQ(kMixed, back.text());

    streamtest::PlainArchive noStream(nullptr, false);
    EXPECT_FALSE(back.readFromArchive(noStream));
    EXPECT_FALSE(back.writeToArchive(noStream));
}

} // namespace fstringtest
