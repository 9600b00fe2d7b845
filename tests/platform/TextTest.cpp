/*
 * Pins down the text functions with tables of inputs and exact results: UTF-8 and UTF-16
 * conversion, character boundaries, Latin-1 case rules, and number formatting and parsing. Where
 * possible a second function cross-checks the first, such as a forward walk against a backward
 * one, or a printed double against its parsed value. The sample doubles are shared by the
 * formatting and the parsing test. The last test repeats number checks under a locale with a
 * decimal comma, which changes process-wide state and therefore restores it on every way out.
 */
#include "platform/Text.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Makes bytes from a literal that may hold \x escapes next to hex-looking letters.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

// Every character start found walking forward from 0.
std::vector<std::size_t> forwardBoundaries(std::string_view text)
{
    // The walk ends only if nextCharBoundary moves forward on every call, broken bytes included.
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size(); pos = nextCharBoundary(text, pos))
        starts.push_back(pos);
    return starts;
}

// Walks from the end towards 0 and puts each start at the front, so the list comes out ascending
// and compares directly with forwardBoundaries.
std::vector<std::size_t> backwardBoundaries(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t pos = text.size(); pos > 0;) {
        pos = previousCharBoundary(text, pos);
        starts.insert(starts.begin(), pos);
    }
    return starts;
}

// Reduces a comparison result to -1, 0 or 1, because the tests fix its sign and not its size.
int sign(int v) { return (v > 0) - (v < 0); }

// Turns variable arguments into the va_list that formatTextV takes, and hands its result back
// unchanged.
int callFormatTextV(char* buffer, std::size_t size, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const int n = formatTextV(buffer, size, format, args);
    va_end(args);
    return n;
}

} // namespace

// Each case is checked three ways. The decoded text must match, the repaired text must equal that
// decoded text encoded again, and the input counts as valid exactly when this round trip leaves it
// unchanged.
TEST(TextTest, Utf8ToUtf16ReadsInvalidBytesAsWindows1252)
{
    struct Case
    {
        std::string in;
        std::u16string out;
    };
    // A byte that starts no valid sequence is read alone, and decoding resumes at the very next
    // byte. So E2 82 without its third byte gives U+00E2 and then U+201A, the Windows-1252 reading
    // of 82. The five bytes 81, 8D, 8F, 90 and 9D have no Windows-1252 character and keep their
    // own value as code point.
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // Legacy Windows-1252 text: each byte that starts no valid sequence.
        {"caf\xE9", u"caf\u00E9"},
        {"\x80", u"\u20AC"},
        {"\x93quoted\x94", u"\u201Cquoted\u201D"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"\x9F\xFF", u"\u0178\u00FF"},
        // Truncated, overlong, surrogate and too-large sequences fall apart byte by byte.
        {"\xE2\x82", u"\u00E2\u201A"},
        {"\xC0\xAF", u"\u00C0\u00AF"},
        {"\xE0\x80\xAF", u"\u00E0\u20AC\u00AF"},
        {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},
        {"\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC"},
        {"\xC3(", u"\u00C3("},
        // Valid sequences around an invalid byte stay what they are.
        {"\xC3\xA9\xE9\xC3\xA9", u"\u00E9\u00E9\u00E9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.in), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(repairUtf8(c.in), utf16ToUtf8(c.out)) << testing::PrintToString(c.in);
        EXPECT_EQ(isValidUtf8(c.in), utf16ToUtf8(c.out) == c.in) << testing::PrintToString(c.in);
    }
}

TEST(TextTest, Utf16ToUtf8ReplacesUnpairedSurrogates)
{
    struct Case
    {
        std::u16string in;
        std::string out;
    };
    // A surrogate without its partner becomes U+FFFD, bytes EF BF BD, and uses up one unit: D83D
    // followed by x keeps the x. A pair in the wrong order gives two replacements. The zero unit
    // is built with a count, since a string made from a plain literal would end at it.
    const Case cases[] = {
        {u"", ""},
        {u"A\u00FC\u20AC", "A\xC3\xBC\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
        {std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},
        {std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::u16string(1, char16_t(0)), std::string(1, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf16ToUtf8(c.in), c.out);
}

TEST(TextTest, EveryByteStringBecomesValidUtf8)
{
    for (int b = 0; b < 256; ++b) {
        // Places the byte before an ASCII letter, before itself and at the end of the text, so a
        // lead byte is tried without a proper continuation in each position. Text that has been
        // repaired once must then survive a trip through UTF-16 unchanged.
        const std::string s = bytes({b, 'x', b, b});
        const std::string fixed = repairUtf8(s);
        EXPECT_TRUE(isValidUtf8(fixed)) << b;
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(fixed)), fixed) << b;
    }
}

TEST(TextTest, AppendUtf8RefusesNonCharacters)
{
    std::string s;
    // A surrogate and a value past U+10FFFF each append U+FFFD instead of being dropped. 0x7FF is
    // the largest code point that fits two bytes, DF BF.
    appendUtf8(s, 0xD800);
    appendUtf8(s, 0x110000);
    appendUtf8(s, 0x7FF);
    EXPECT_EQ(s, "\xEF\xBF\xBD\xEF\xBF\xBD\xDF\xBF");
}

TEST(TextTest, BoundariesAgreeInBothDirections)
{
    // The characters take 1, 2, 3, 4 and 1 bytes, hence the starts at 0, 1, 3, 6 and 10.
    EXPECT_EQ(forwardBoundaries("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"), (std::vector<std::size_t>{0, 1, 3, 6, 10}));
    const std::string texts[] = {
        "",
        "plain",
        "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
        "\x80\x80\x80\x80\x80",      // continuation bytes only
        "\xE2\x82",                  // truncated at the end
        "x\xF0\x9F\x98",             // truncated 4-byte sequence
        "\xC3\xA9\xA9\xE2\x82\xAC\x82", // stray continuation bytes after valid sequences
        "\xED\xA0\x80\xC3",
    };
    for (const std::string& t : texts) {
        // On broken text both directions must still agree on which bytes stand alone. Going
        // backward that is harder, because a continuation byte belongs to a character only if a
        // complete valid sequence ends there.
        EXPECT_EQ(forwardBoundaries(t), backwardBoundaries(t)) << testing::PrintToString(t);
        // The walk visits exactly the characters the decoder reads.
        std::size_t decoded = 0;
        for (std::size_t pos = 0; pos < t.size(); ++decoded)
            decodeUtf8(t, pos);
        EXPECT_EQ(forwardBoundaries(t).size(), decoded);
    }
    // A position past the end acts like the end itself: the next boundary is the size, 2, and the
    // previous one is the last character, at 1. Going back from 0 stays at 0.
    EXPECT_EQ(nextCharBoundary("ab", 7), 2u);
    EXPECT_EQ(previousCharBoundary("ab", 7), 1u);
    EXPECT_EQ(previousCharBoundary("ab", 0), 0u);
}

TEST(TextTest, TruncationNeverCutsACharacter)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // 1 + 2 + 3 + 4 bytes
    // The index is the byte limit and the entry is the length kept. Limits 3 to 5 all give 3,
    // because the euro sign needs bytes 3 to 5 and fits only from limit 6 on. Limit 11 exceeds the
    // text and gives its full 10 bytes.
    const std::size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
    for (std::size_t max = 0; max < std::size(expected); ++max)
        EXPECT_EQ(truncatedUtf8Length(text, max), expected[max]) << max;
    // A broken sequence is single bytes, so it may be cut between them.
    EXPECT_EQ(truncatedUtf8Length("\xE2\x82z", 1), 1u);
    EXPECT_EQ(truncatedUtf8Length("\xE2\x82z", 2), 2u);

    char field[4];
    // Filling the field with x leaves no zero byte in it, so the string comparison below passes
    // only if the copy writes the terminator itself.
    std::memset(field, 'x', sizeof field);
    // One byte of the size is reserved for the terminator. Size 4 leaves three bytes, enough for
    // "a" and the two-byte letter; size 3 leaves two, so that letter is left out whole. Size 1
    // holds the terminator alone, and size 0 has no room even for that and returns 0.
    EXPECT_EQ(copyUtf8Field(field, sizeof field, text), 3u);
    EXPECT_STREQ(field, "a\xC3\xA9");
    EXPECT_EQ(copyUtf8Field(field, 3, text), 1u);
    EXPECT_STREQ(field, "a");
    EXPECT_EQ(copyUtf8Field(field, 1, text), 0u);
    EXPECT_STREQ(field, "");
    EXPECT_EQ(copyUtf8Field(field, 0, text), 0u);
    EXPECT_EQ(copyUtf8Field(field, sizeof field, "ok"), 2u);
    EXPECT_STREQ(field, "ok");
}

TEST(TextTest, CaseChangesAsciiAndLatin1LettersOnly)
{
    struct Case
    {
        std::string mixed, lower, upper;
    };
    // Within Latin-1 a capital and its small letter differ by 0x20, which in UTF-8 shows in the
    // second byte: C3 89 becomes C3 A9. A stray C3 passes through and must not disturb the letter
    // after it. Literals such as "\x9F" "e" are split because the hex escape would otherwise take
    // the e as another digit.
    const Case cases[] = {
        {"Hello, World 42!", "hello, world 42!", "HELLO, WORLD 42!"},
        {"\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C\xC3\x86\xC3\x98\xC3\x9E",
         "\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xA6\xC3\xB8\xC3\xBE",
         "\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C\xC3\x86\xC3\x98\xC3\x9E"},
        {"\xC3\x97\xC3\xB7", "\xC3\x97\xC3\xB7", "\xC3\x97\xC3\xB7"},       // multiplication and division signs
        {"stra\xC3\x9F" "e", "stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},       // sharp s has no Latin-1 capital
        {"\xC3\xBF\xC5\xB8", "\xC3\xBF\xC5\xB8", "\xC3\xBF\xC5\xB8"},       // y diaeresis pairs outside Latin-1
        {"\xC4\x80\xCE\xA3\xC4\xA0", "\xC4\x80\xCE\xA3\xC4\xA0", "\xC4\x80\xCE\xA3\xC4\xA0"}, // beyond Latin-1
        {"\xC3\xC3\x89", "\xC3\xC3\xA9", "\xC3\xC3\x89"},                    // stray lead byte then a letter
        {"A\xC3", "a\xC3", "A\xC3"},                                       // lead byte at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toLowerText(c.mixed), c.lower) << testing::PrintToString(c.mixed);
        EXPECT_EQ(toUpperText(c.mixed), c.upper) << testing::PrintToString(c.mixed);
    }
    // The single-character functions take code points, not bytes, and follow the same limits: the
    // two signs at D7 and F7, sharp s and y diaeresis stay as they are.
    EXPECT_EQ(toLowerChar(U'\u00C9'), U'\u00E9');
    EXPECT_EQ(toUpperChar(U'\u00E9'), U'\u00C9');
    EXPECT_EQ(toLowerChar(U'\u00D7'), U'\u00D7');
    EXPECT_EQ(toUpperChar(U'\u00F7'), U'\u00F7');
    EXPECT_EQ(toUpperChar(U'\u00FF'), U'\u00FF');
    EXPECT_EQ(toUpperChar(U'\u00DF'), U'\u00DF');
    EXPECT_EQ(toLowerChar(U'\u0100'), U'\u0100');
}

TEST(TextTest, CompareNoCaseFoldsLatin1)
{
    struct Case
    {
        std::string a, b;
        int order;
    };
    // Folding goes to lower case, which decides where the characters between Z and a are sorted:
    // "_" is 5F, below "a" at 61, but it would come after "A" at 41. Sharp s is not expanded to
    // "ss"; its first byte C3 is greater than "s", so that word sorts after STRASSE. A text that
    // is a prefix of the other comes first.
    const Case cases[] = {
        {"", "", 0},
        {"abc", "ABC", 0},
        {"\xC3\x89lan", "\xC3\xA9LAN", 0},          // Élan / éLAN
        {"\xC3\x97", "\xC3\xB7", -1},               // × and ÷ are no case pair
        {"stra\xC3\x9F" "e", "STRASSE", 1},
        {"a", "B", -1},
        {"_", "a", -1},                             // compared as lower case, as stricmp does
        {"ab", "ABC", -1},
        {"abc", "AB", 1},
        {"\xC3\xA9", "f", 1},
        {"\xC3\x89", "\xC3\xAA", -1},               // É < ê
        {"\xC4\x80", "\xC4\xA0", -1},               // Ā and Ġ are not folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareNoCase(c.a, c.b)), c.order) << c.a << " / " << c.b;
        // Swapping the arguments must flip the sign, which a sort relies on.
        EXPECT_EQ(sign(compareNoCase(c.b, c.a)), -c.order) << c.b << " / " << c.a;
        EXPECT_EQ(equalsNoCase(c.a, c.b), c.order == 0);
        // The comparison must order texts as a plain comparison of their lowered forms does, so
        // the two functions cannot drift apart in which letters they fold.
        EXPECT_EQ(sign(compareNoCase(c.a, c.b)), sign(toLowerText(c.a).compare(toLowerText(c.b))));
    }
}

TEST(TextTest, FormatsIntegers)
{
    EXPECT_EQ(formatInt(0), "0");
    EXPECT_EQ(formatInt(-1), "-1");
    // The smallest value has no positive counterpart in 64 bits, so a formatter that simply
    // negated it would overflow.
    EXPECT_EQ(formatInt(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(formatInt(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
    EXPECT_EQ(formatUInt(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(formatHex(0), "0");
    // The second argument is a minimum number of digits: 8 pads BEEF with zeros, while 2 does not
    // shorten it. The third selects upper or lower case.
    EXPECT_EQ(formatHex(0xBEEF, 8), "0000BEEF");
    EXPECT_EQ(formatHex(0xBEEF, 2, false), "beef");
    EXPECT_EQ(formatHex(std::uint32_t(-1)), "FFFFFFFF");
    EXPECT_EQ(formatHex(std::numeric_limits<std::uint64_t>::max()), "FFFFFFFFFFFFFFFF");
}

namespace {

// Covers signed zero, values near the points where 'g' switches to an exponent, the largest and
// smallest normal doubles, the smallest subnormal, both infinities and NaN.
const double kSampleDoubles[] = {
    0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1.5, 2.5, 0.125, 123.456, -98765.4321, 1e-5, 1e-7, 1e15, 1e16, 1e21,
    123456789.0, 0.000123456, DBL_MAX, DBL_MIN, 4.9e-324, HUGE_VAL, -HUGE_VAL, std::nan(""),
};
const char kForms[] = {'f', 'e', 'g', 'E', 'G'};
const int kPrecisions[] = {0, 1, 2, 3, 6, 10, 17};

} // namespace

TEST(TextTest, FormatsDoublesAsPrintfInTheCLocale)
{
    for (double v : kSampleDoubles)
        for (char form : kForms)
            for (int precision : kPrecisions) {
                // Builds a format such as "%.*f", in which the star takes the precision from the
                // argument list.
                const char format[] = {'%', '.', '*', form, 0};
                // The longest text is DBL_MAX with 'f' and precision 17: 309 digits, a point, 17
                // decimals and the terminator, well within 512.
                char expected[512];
                std::snprintf(expected, sizeof expected, format, precision, v); // the test runs in "C"
                EXPECT_EQ(formatDouble(v, form, precision), expected) << format << " " << precision;
            }
    EXPECT_EQ(formatDouble(0.5, 'f', 2), "0.50");
    EXPECT_EQ(formatDouble(1234.5), "1234.5");
    EXPECT_EQ(formatDouble(1e-5), "1e-05");
    EXPECT_EQ(formatDouble(1e20, 'e', 2), "1.00e+20");
    // A negative precision counts as not given, so the usual six decimals appear.
    EXPECT_EQ(formatDouble(2.0, 'f', -1), "2.000000");
}

TEST(TextTest, FormatText)
{
    EXPECT_EQ(formatText("%.2f|%d|%s|%05X", 3.14159, -5, "x", 255u), "3.14|-5|x|000FF");
    EXPECT_EQ(formatText("%s", ""), "");
    char small[4];
    // As with vsnprintf, the result is the length the whole text needs, 6, although the four-byte
    // buffer holds three characters and the terminator. A caller detects a cut by comparing the
    // result with the size.
    EXPECT_EQ(callFormatTextV(small, sizeof small, "%s", "abcdef"), 6);
    EXPECT_STREQ(small, "abc");
    const std::string longText(1000, 'q');
    // The result is 1006 characters long and must arrive whole.
    EXPECT_EQ(formatText("<%s>%g", longText.c_str(), 0.25), "<" + longText + ">0.25");
}

TEST(TextTest, ParsesIntegers)
{
    // One text goes through both widths. The values and range flags may differ, but the consumed
    // length is the same, because all digits are read even after the value has overflowed.
    struct Case
    {
        const char* text;
        int base;
        std::int64_t value32, value64;
        std::size_t consumed;
        bool range32, range64;
    };
    const std::int64_t i32max = std::numeric_limits<std::int32_t>::max();
    const std::int64_t i32min = std::numeric_limits<std::int32_t>::min();
    const std::int64_t i64max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t i64min = std::numeric_limits<std::int64_t>::min();
    // Consumed counts leading blanks, sign and prefix: " \t-42x" gives 5. Without any digit it is
    // 0, also when blanks or a sign were read. "0xg" in base 16 yields 1, since the zero alone is
    // a number and the x is left. A value out of range is clamped to the nearest limit and
    // flagged. "zz" in base 36 is 35 * 36 + 35 = 1295, and base 1 is refused with nothing
    // consumed.
    const Case cases[] = {
        {"123", 10, 123, 123, 3, false, false},
        {" \t-42x", 10, -42, -42, 5, false, false},
        {"+7", 10, 7, 7, 2, false, false},
        {"", 10, 0, 0, 0, false, false},
        {"abc", 10, 0, 0, 0, false, false},
        {"-", 10, 0, 0, 0, false, false},
        {"- 5", 10, 0, 0, 0, false, false},
        {"007", 10, 7, 7, 3, false, false},
        {"2147483647", 10, i32max, i32max, 10, false, false},
        {"2147483648", 10, i32max, 2147483648LL, 10, true, false},
        {"-2147483648", 10, i32min, i32min, 11, false, false},
        {"-2147483649", 10, i32min, -2147483649LL, 11, true, false},
        {"9223372036854775808", 10, i32max, i64max, 19, true, true},
        {"-9223372036854775808", 10, i32min, i64min, 20, true, false},
        {"-99999999999999999999999", 10, i32min, i64min, 24, true, true},
        {"0x1F", 16, 31, 31, 4, false, false},
        {"0X1f ", 16, 31, 31, 4, false, false},
        {"-ff", 16, -255, -255, 3, false, false},
        {"0xg", 16, 0, 0, 1, false, false},
        {"0x", 16, 0, 0, 1, false, false},
        {"FFFFFFFF", 16, i32max, 0xFFFFFFFFLL, 8, true, false},
        {"0x10", 10, 0, 0, 1, false, false},
        {"101", 2, 5, 5, 3, false, false},
        {"zz", 36, 1295, 1295, 2, false, false},
        {"12", 1, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the parser stores 0 even when it finds no number.
        std::int32_t v32 = -1;
        std::int64_t v64 = -1;
        const ParseResult r32 = parseInt32(c.text, v32, c.base);
        const ParseResult r64 = parseInt64(c.text, v64, c.base);
        EXPECT_EQ(v32, c.value32) << c.text;
        EXPECT_EQ(v64, c.value64) << c.text;
        EXPECT_EQ(r32.consumed, c.consumed) << c.text;
        EXPECT_EQ(r64.consumed, c.consumed) << c.text;
        EXPECT_EQ(r32.outOfRange, c.range32) << c.text;
        EXPECT_EQ(r64.outOfRange, c.range64) << c.text;
    }
}

TEST(TextTest, ParsesUnsignedIntegers)
{
    struct Case
    {
        const char* text;
        int base;
        std::uint64_t value32, value64;
        std::size_t consumed;
        bool range32, range64;
    };
    // Unlike strtoul, a minus sign is refused here instead of wrapping "-1" round to the largest
    // value. " +0xFFFFFFFF" consumes 12: a blank, the sign, two prefix characters and eight
    // digits.
    const Case cases[] = {
        {"4294967295", 10, 0xFFFFFFFFu, 0xFFFFFFFFu, 10, false, false},
        {"4294967296", 10, 0xFFFFFFFFu, 0x100000000u, 10, true, false},
        {"18446744073709551615", 10, 0xFFFFFFFFu, ~0ull, 20, true, false},
        {"18446744073709551616", 10, 0xFFFFFFFFu, ~0ull, 20, true, true},
        {" +0xFFFFFFFF", 16, 0xFFFFFFFFu, 0xFFFFFFFFu, 12, false, false},
        {"-1", 10, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        std::uint32_t v32 = 1;
        std::uint64_t v64 = 1;
        const ParseResult r32 = parseUInt32(c.text, v32, c.base);
        const ParseResult r64 = parseUInt64(c.text, v64, c.base);
        EXPECT_EQ(v32, c.value32) << c.text;
        EXPECT_EQ(v64, c.value64) << c.text;
        EXPECT_EQ(r32.consumed, c.consumed) << c.text;
        EXPECT_EQ(r64.consumed, c.consumed) << c.text;
        EXPECT_EQ(r32.outOfRange, c.range32) << c.text;
        EXPECT_EQ(r64.outOfRange, c.range64) << c.text;
    }
}

TEST(TextTest, ParsesDoublesLikeStrtodInTheCLocale)
{
    struct Case
    {
        const char* text;
        double value;
        std::size_t consumed;
        bool outOfRange;
    };
    // An exponent without digits is left unread, so "1e+" consumes 1. Hexadecimal is not accepted,
    // which differs from strtod: "0x10" reads as 0 and stops at the x. Too large a number gives an
    // infinity and too small a one gives 0, both flagged, whereas the smallest subnormal 4.9e-324
    // is in range and the word "inf" is an ordinary value.
    const Case cases[] = {
        {"3.5", 3.5, 3, false},
        {" -2.5e3xyz", -2500, 7, false},
        {"+.5", 0.5, 3, false},
        {"5.", 5, 2, false},
        {"1e", 1, 1, false},
        {"1e+", 1, 1, false},
        {"1,5", 1, 1, false},
        {"0x10", 0, 1, false},
        {"1E-2", 0.01, 4, false},
        {"inf", HUGE_VAL, 3, false},
        {"-Infinity!", -HUGE_VAL, 9, false},
        {"", 0, 0, false},
        {"  ", 0, 0, false},
        {"abc", 0, 0, false},
        {".", 0, 0, false},
        {"--1", 0, 0, false},
        {"+-1", 0, 0, false},
        {"1e400", HUGE_VAL, 5, true},
        {"-1e400", -HUGE_VAL, 6, true},
        {"1e-400", 0, 6, true},
        {"4.9e-324", 4.9e-324, 8, false},
        {"0.1000000000000000055511151231257827", 0.1, 36, false},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a value left unwritten shows up.
        double v = 99;
        const ParseResult r = parseDouble(c.text, v);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(r.consumed, c.consumed) << c.text;
        EXPECT_EQ(r.outOfRange, c.outOfRange) << c.text;
    }
    double v = 0;
    EXPECT_EQ(parseDouble("nan", v).consumed, 3u);
    EXPECT_TRUE(std::isnan(v));
    // Every printed form reads back to the same value.
    for (double sample : kSampleDoubles) {
        // NaN is unequal to itself, so the comparison below could not hold for it.
        if (std::isnan(sample))
            continue;
        // Seventeen significant digits are enough to identify any double exactly.
        const std::string text = formatDouble(sample, 'g', 17);
        double back = 0;
        EXPECT_EQ(parseDouble(text, back).consumed, text.size()) << text;
        EXPECT_EQ(back, sample) << text;
    }
}

namespace {

// On success the locale found stays in effect for the whole process, and the caller has to put it
// back. A name counts only if its decimal point really is a comma.
const char* selectDecimalCommaLocale()
{
    static const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                             "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"};
    for (const char* name : candidates)
        if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",")
            return name;
    // A candidate that was set but had another decimal point would otherwise stay active.
    std::setlocale(LC_ALL, "C");
    return nullptr;
}

// Compiles a German locale into `folder` when the system has the locale sources.
bool compileGermanLocale(const std::string& folder)
{
    // The slash in the output name makes localedef write a folder there instead of adding to the
    // system archive. The folder bears the name of the first candidate, so setlocale finds it once
    // LOCPATH points at its parent.
    const std::string output = folder + "/de_DE.UTF-8";
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", output.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Discards the output and warnings of localedef, so they do not mix with the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // True means only that the command was started and has ended. Whether a usable locale came out
    // is settled by calling selectDecimalCommaLocale again.
    return spawned == 0 && waitpid(pid, &status, 0) == pid; // warnings give a non-zero status, yet a usable locale
}

} // namespace

// A host may switch the process to a locale whose decimal point is a comma;
// our numbers must not change with it.
TEST(TextTest, NumbersIgnoreADecimalCommaLocale)
{
    const char* chosen = selectDecimalCommaLocale();
    // Without an installed one, build one for this test (glibc reads LOCPATH on every setlocale).
    testsupport::TempDir localeFolder;
    // The old value is copied, because the pointer from getenv may stop being valid once setenv
    // changes the variable. An empty optional records that it was not set at all, which is
    // different from being set to nothing.
    std::optional<std::string> oldLocPath;
    if (const char* old = std::getenv("LOCPATH"))
        oldLocPath = old;
    // Restores through a destructor because the skip and the fatal assertion below return early,
    // and later tests in the process count on the "C" locale. It is declared after the temporary
    // folder and the saved value, so it runs before either is destroyed.
    struct RestoreLocale
    {
        const std::optional<std::string>& locPath;
        ~RestoreLocale()
        {
            std::setlocale(LC_ALL, "C");
            if (locPath)
                setenv("LOCPATH", locPath->c_str(), 1);
            else
                unsetenv("LOCPATH");
        }
    } restore{oldLocPath};
    // The first search failed before LOCPATH pointed to the new folder, so the search has to be
    // repeated.
    if (!chosen && compileGermanLocale(localeFolder.path())) {
        setenv("LOCPATH", localeFolder.path().c_str(), 1);
        chosen = selectDecimalCommaLocale();
    }
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma is available";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << chosen; // the locale really is in effect

    EXPECT_EQ(formatDouble(1.5, 'f', 1), "1.5");
    EXPECT_EQ(formatDouble(1234.5), "1234.5");
    EXPECT_EQ(formatDouble(-0.25, 'e', 3), "-2.500e-01");
    // Text, fixed and general forms share one call here, and the integer must come out without
    // grouping marks.
    EXPECT_EQ(formatText("%.2f %g %d", 2.5, 0.125, 1234567), "2.50 0.125 1234567");
    char buffer[32];
    EXPECT_EQ(callFormatTextV(buffer, sizeof buffer, "%.1f", 0.5), 3);
    EXPECT_STREQ(buffer, "0.5");
    double v = 0;
    EXPECT_EQ(parseDouble("1.5", v).consumed, 3u);
    EXPECT_EQ(v, 1.5);
    // The comma ends the number although the active locale would accept it as a decimal point, so
    // 1 is read and one character consumed.
    EXPECT_EQ(parseDouble("1,5", v).consumed, 1u);
    EXPECT_EQ(v, 1.0);
    EXPECT_EQ(parseDouble("1e400", v).consumed, 5u); // the out-of-range path goes through strtod
    EXPECT_EQ(v, HUGE_VAL);
    // Too small for a double, so the value is 0 while all eight characters are still consumed.
    EXPECT_EQ(parseDouble("2.5e-400", v).consumed, 8u);
    EXPECT_EQ(v, 0.0);
    // The formatter still switches back: the process locale is untouched afterwards.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
}
