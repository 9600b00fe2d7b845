/*
 * Converts, measures, folds, formats and parses text in ways that do not depend on the user's
 * locale. The UTF-8 functions rest on sequenceLength, which accepts only well-formed sequences; a
 * byte that belongs to none is read as Windows-1252, so decoding always moves forward. Case
 * folding covers ASCII and Latin-1 and leaves the byte length unchanged. The integer parsers share
 * scanInteger and then clamp to their type, and parsing reports how much text was used instead of
 * throwing.
 */
#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace platform {

namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 code points,
// as the Windows conversion does, so no byte is lost.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80..0x9F, Windows-1252 agrees with Latin-1, whose bytes equal their code points.
char32_t fromCp1252(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0)
        return kCp1252High[b - 0x80];
    return b;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at `pos`, 0 when there is none.
std::size_t sequenceLength(std::string_view text, std::size_t pos)
{
    // The caller must pass a position inside the text, because the lead byte is read without a
    // check.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t left = text.size() - pos;
    const unsigned char b0 = at(pos);
    if (b0 < 0x80)
        return 1;
    // C0 and C1 are missing from the range because they could only begin overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return left >= 2 && isContinuation(at(pos + 1)) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3)
            return 0;
        const unsigned char b1 = at(pos + 1);
        // After E0 a second byte below A0 would encode something that fits in two bytes; F0 with a
        // second byte below 90 is the same case for three.
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF; // 0xED A0.. would be a surrogate
        return b1 >= lo && b1 <= hi && isContinuation(at(pos + 2)) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4)
            return 0;
        const unsigned char b1 = at(pos + 1);
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        return b1 >= lo && b1 <= hi && isContinuation(at(pos + 2)) && isContinuation(at(pos + 3)) ? 4 : 0;
    }
    return 0;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Folds byte i of UTF-8 text to lower case. Latin-1 letters are C3 80..9E (upper,
// without × at C3 97) and C3 A0..BE (lower, without ÷ at C3 B7): only the second
// byte differs, by 0x20. 0xC3 never occurs as a continuation byte, so looking one
// byte back is enough to know the pair.
unsigned char foldedByte(std::string_view text, std::size_t i)
{
    // Reads the unfolded text, so the result for one byte does not depend on bytes folded before
    // it. For C3 84 the second byte becomes A4, turning Ä into ä.
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 'A' && b <= 'Z')
        return b + 32;
    if (b >= 0x80 && b <= 0x9E && b != 0x97 && i > 0 && static_cast<unsigned char>(text[i - 1]) == 0xC3)
        return b + 0x20;
    return b;
}

// The thread's locale switched to "C" for the lifetime of the object.
class CLocaleScope
{
public:
    CLocaleScope()
    {
        // Created once and kept for the life of the process, so later scopes only pay for the
        // switch.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (cLocale)
            previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        // Stays null when the locale could not be created; then nothing was switched and nothing
        // is restored.
        if (previous)
            uselocale(previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous = static_cast<locale_t>(nullptr);
};

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than any permitted base, so the d >= base test in scanInteger also stops at
    // characters that are no digits.
    return 99;
}

// The common part of the integer parsers: the magnitude saturates at UINT64_MAX.
struct IntegerText
{
    std::size_t consumed = 0;
    bool negative = false;
    bool overflow = false;
    std::uint64_t magnitude = 0;
};

// Reads leading spaces, a sign, an optional hex prefix and digits. The consumed count runs from
// the start of the text: " -12x" gives 4, with magnitude 12 and negative set.
IntegerText scanInteger(std::string_view text, int base, bool allowMinus)
{
    IntegerText r;
    if (base < 2 || base > 36)
        return r;
    std::size_t pos = 0;
    while (pos < text.size() && isAsciiSpace(text[pos]))
        ++pos;
    if (pos < text.size() && (text[pos] == '+' || (allowMinus && text[pos] == '-'))) {
        r.negative = text[pos] == '-';
        ++pos;
    }
    // "0x" counts only when a hex digit follows; else the "0" alone is the number.
    if (base == 16 && pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')
        && digitValue(text[pos + 2]) < 16)
        pos += 2;
    const std::size_t first = pos;
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    while (pos < text.size()) {
        const int d = digitValue(text[pos]);
        if (d >= base)
            break;
        if (!r.overflow) {
            // Tests whether the next step would pass the limit without computing it. In base 10,
            // 1844674407370955161 may still take a 5, giving exactly UINT64_MAX, but not a 6.
            if (r.magnitude > (limit - std::uint64_t(d)) / std::uint64_t(base)) {
                r.overflow = true;
                r.magnitude = limit;
            } else {
                r.magnitude = r.magnitude * std::uint64_t(base) + std::uint64_t(d);
            }
        }
        // Digits after an overflow are still consumed, so the caller continues behind the whole
        // number.
        ++pos;
    }
    // Without a digit nothing counts as consumed, not even the spaces or the sign already passed.
    if (pos == first)
        return IntegerText{};
    r.consumed = pos;
    return r;
}

template <typename T>
ParseResult parseSigned(std::string_view text, T& value, int base)
{
    const IntegerText r = scanInteger(text, base, true);
    const std::uint64_t maxPositive = std::uint64_t(std::numeric_limits<T>::max());
    // Two's complement reaches one further below zero: for 32 bits 2147483648 against 2147483647.
    const std::uint64_t maxNegative = maxPositive + 1;
    ParseResult result{r.consumed, false};
    if (r.negative) {
        if (r.overflow || r.magnitude > maxNegative) {
            value = std::numeric_limits<T>::min();
            result.outOfRange = true;
        } else {
            // The lowest value is handled on its own because its magnitude does not fit in T, so
            // it could not be converted first and negated afterwards.
            value = r.magnitude == maxNegative ? std::numeric_limits<T>::min() : -static_cast<T>(r.magnitude);
        }
    } else if (r.overflow || r.magnitude > maxPositive) {
        value = std::numeric_limits<T>::max();
        result.outOfRange = true;
    } else {
        value = static_cast<T>(r.magnitude);
    }
    return result;
}

template <typename T>
ParseResult parseUnsigned(std::string_view text, T& value, int base)
{
    // A minus is not accepted as a sign, so "-5" consumes nothing and yields 0 rather than a
    // wrapped value.
    const IntegerText r = scanInteger(text, base, false);
    ParseResult result{r.consumed, false};
    if (r.overflow || r.magnitude > std::numeric_limits<T>::max()) {
        value = std::numeric_limits<T>::max();
        result.outOfRange = true;
    } else {
        value = static_cast<T>(r.magnitude);
    }
    return result;
}

} // namespace

// ---- UTF-8 and UTF-16 ----

bool isValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = sequenceLength(text, pos);
        if (n == 0)
            return false;
        pos += n;
    }
    return true;
}

// Returns 0 at the end of the text without moving pos. A zero byte in the text also returns 0 but
// advances, so callers must compare pos with the size to detect the end.
char32_t decodeUtf8(std::string_view text, std::size_t& pos)
{
    if (pos >= text.size())
        return 0;
    const auto at = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[i])); };
    switch (sequenceLength(text, pos)) {
    case 1:
        return at(pos++);
    case 2: {
        const char32_t c = (at(pos) & 0x1F) << 6 | (at(pos + 1) & 0x3F);
        pos += 2;
        return c;
    }
    case 3: {
        // Four bits come from the lead byte and six from each that follows: E2 82 AC gives 0x2000
        // | 0x80 | 0x2C = U+20AC.
        const char32_t c = (at(pos) & 0x0F) << 12 | (at(pos + 1) & 0x3F) << 6 | (at(pos + 2) & 0x3F);
        pos += 3;
        return c;
    }
    case 4: {
        const char32_t c = (at(pos) & 0x07) << 18 | (at(pos + 1) & 0x3F) << 12 | (at(pos + 2) & 0x3F) << 6
            | (at(pos + 3) & 0x3F);
        pos += 4;
        return c;
    }
    default:
        // Consumes exactly one byte, so a broken sequence is read on from its second byte. A stray
        // 0x80 comes back as the euro sign.
        return fromCp1252(static_cast<unsigned char>(text[pos++]));
    }
}

void appendUtf8(std::string& out, char32_t c)
{
    // Surrogates and values above U+10FFFF have no UTF-8 form; replacing them keeps the output
    // well-formed.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: its top bits give 3, its low six bits 0x29.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string repairUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    // Only an estimate, since a single stray byte can grow to three; the string still grows if
    // needed.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (std::size_t pos = 0; pos < bytes.size();)
        appendUtf8(out, decodeUtf8(bytes, pos));
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough in every case: a character of one to three bytes gives one unit, and one of four
    // bytes gives two.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = decodeUtf8(text, pos);
        if (c >= 0x10000) {
            // The 20 bits above 0x10000 are split in two halves. U+1F600 leaves 0xF600, which
            // gives D83D and DE00.
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 3 / 2 + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate joins only with a low one right behind it. The second unit is then
        // skipped so that it is not written again as a lone one.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        appendUtf8(out, c); // a lone surrogate becomes U+FFFD there
    }
    return out;
}

std::size_t nextCharBoundary(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return text.size();
    // A byte that starts no valid sequence counts as one character, in step with decodeUtf8, so
    // repeated calls always advance.
    return pos + std::max<std::size_t>(1, sequenceLength(text, pos));
}

std::size_t previousCharBoundary(std::string_view text, std::size_t pos)
{
    pos = std::min(pos, text.size());
    if (pos == 0)
        return 0;
    // A lead byte up to 3 bytes back whose valid sequence covers byte pos - 1
    // starts that character; otherwise the byte stands alone, as decodeUtf8 reads it.
    for (std::size_t back = 1; back <= 4 && back <= pos; ++back) {
        const std::size_t start = pos - back;
        if (isContinuation(static_cast<unsigned char>(text[start])))
            continue;
        // For C3 A9 and pos 2, the lead byte at 0 covers two bytes and the result is 0. If the
        // sequence found ends before pos, the last byte is a stray one and is stepped over alone.
        return start + sequenceLength(text, start) >= pos ? start : pos - 1;
    }
    return pos - 1;
}

std::size_t truncatedUtf8Length(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // The character holding byte maxBytes must not be cut: end before it.
    return previousCharBoundary(text, maxBytes + 1);
}

std::size_t copyUtf8Field(char* field, std::size_t capacity, std::string_view text)
{
    if (!field || capacity == 0)
        return 0;
    // One byte of the capacity is set aside for the terminator, which is written even when the
    // text is cut.
    const std::size_t n = truncatedUtf8Length(text, capacity - 1);
    std::copy_n(text.data(), n, field);
    field[n] = 0;
    return n;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---- Case ----

char32_t toLowerChar(char32_t c)
{
    // The upper and lower Latin-1 letters lie 0x20 apart. D7 is the multiplication sign and DF,
    // which has no capital here, lies outside the range.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    return c;
}

char32_t toUpperChar(char32_t c)
{
    // F7 is the division sign. FF is left as it is, because its capital U+0178 lies outside
    // Latin-1.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    return c;
}

void toLowerInPlace(char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b >= 'A' && b <= 'Z') {
            text[i] = char(b + 32);
        } else if (b == 0xC3 && i + 1 < length) {
            const auto n = static_cast<unsigned char>(text[i + 1]);
            if (n >= 0x80 && n <= 0x9E && n != 0x97)
                text[i + 1] = char(n + 0x20);
            // A continuation byte has been dealt with and is skipped. Anything else after C3 is
            // left for the next round, so an ASCII capital there is still lowered.
            if (isContinuation(n))
                ++i;
        }
    }
}

void toUpperInPlace(char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b >= 'a' && b <= 'z') {
            text[i] = char(b - 32);
        } else if (b == 0xC3 && i + 1 < length) {
            const auto n = static_cast<unsigned char>(text[i + 1]);
            // The lower-case second bytes A0..BE map to 80..9E, so é, C3 A9, becomes É, C3 89.
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7)
                text[i + 1] = char(n - 0x20);
            if (isContinuation(n))
                ++i;
        }
    }
}

std::string toLowerText(std::string_view text)
{
    std::string out(text);
    toLowerInPlace(out.data(), out.size());
    return out;
}

std::string toUpperText(std::string_view text)
{
    std::string out(text);
    toUpperInPlace(out.data(), out.size());
    return out;
}

// Orders by folded bytes, not by any language's alphabet; the result is negative, zero or
// positive, and its size carries no meaning beyond that.
int compareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = foldedByte(a, i);
        const int cb = foldedByte(b, i);
        if (ca != cb)
            return ca - cb;
    }
    // As with 0-terminated texts: the shorter one meets its terminator first.
    const int ca = n < a.size() ? foldedByte(a, n) : 0;
    // A text ending in a zero byte compares equal to the same text without it, as both yield 0
    // here.
    const int cb = n < b.size() ? foldedByte(b, n) : 0;
    return ca - cb;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The size test is more than a shortcut, since compareNoCase can return 0 for texts of
    // different length when the extra part begins with a zero byte.
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

// ---- Numbers ----

std::string formatInt(std::int64_t value)
{
    // The longest 64-bit result, the lowest negative number, has 20 characters including its sign,
    // so to_chars cannot run out of room.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string formatUInt(std::uint64_t value)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string formatHex(std::uint64_t value, int minDigits, bool upperCase)
{
    char buffer[20];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string digits(buffer, r.ptr);
    if (upperCase)
        toUpperInPlace(digits.data(), digits.size());
    // Pads but never cuts: 255 with four digits and upper case gives "00FF", while a longer number
    // keeps all its digits.
    if (minDigits > 0 && digits.size() < std::size_t(minDigits))
        digits.insert(0, std::size_t(minDigits) - digits.size(), '0');
    return digits;
}

std::string formatDouble(double value, char form, int precision)
{
    // Negative precision means the printf default of 6. Forms other than f and e, in either case,
    // use the general format.
    if (precision < 0)
        precision = 6;
    precision = std::min(precision, 1 << 16); // past ~1100 digits only zeros follow anyway
    std::chars_format format = std::chars_format::general;
    if (form == 'f' || form == 'F')
        format = std::chars_format::fixed;
    else if (form == 'e' || form == 'E')
        format = std::chars_format::scientific;
    // %f of the largest double has 309 integer digits; the rest is sign, point and decimals.
    std::string out(std::size_t(precision) + 330, '\0');
    const auto r = std::to_chars(out.data(), out.data() + out.size(), value, format, precision);
    out.resize(std::size_t(r.ptr - out.data()));
    // Capitals concern the exponent letter and the words for infinity and not-a-number; for 'F'
    // only those words change.
    if (form == 'E' || form == 'G' || form == 'F')
        toUpperInPlace(out.data(), out.size());
    return out;
}

int formatTextV(char* buffer, std::size_t size, const char* format, std::va_list args)
{
    // vsnprintf takes its decimal point from the thread's locale. The scope ends after the call,
    // so the caller's locale is back on return.
    CLocaleScope scope;
    return std::vsnprintf(buffer, size, format, args);
}

std::string formatText(const char* format, ...)
{
    char small[256];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first formatting pass uses up args, so the copy has to be made beforehand for a possible
    // second pass.
    va_copy(again, args);
    const int n = formatTextV(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    // The returned length excludes the terminator. Up to 255 characters fit the small buffer; from
    // 256 on the text was cut and is formatted again.
    if (n >= 0 && std::size_t(n) < sizeof small) {
        out.assign(small, std::size_t(n));
    } else if (n > 0) {
        out.resize(std::size_t(n));
        // The size passed includes the terminator, which lands on the string's own closing zero.
        formatTextV(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    return out;
}

ParseResult parseInt32(std::string_view text, std::int32_t& value, int base)
{
    return parseSigned(text, value, base);
}

ParseResult parseInt64(std::string_view text, std::int64_t& value, int base)
{
    return parseSigned(text, value, base);
}

ParseResult parseUInt32(std::string_view text, std::uint32_t& value, int base)
{
    return parseUnsigned(text, value, base);
}

ParseResult parseUInt64(std::string_view text, std::uint64_t& value, int base)
{
    return parseUnsigned(text, value, base);
}

ParseResult parseDouble(std::string_view text, double& value)
{
    // Set first, so a text without a number leaves 0 and a consumed count of 0.
    value = 0;
    std::size_t pos = 0;
    while (pos < text.size() && isAsciiSpace(text[pos]))
        ++pos;
    const std::size_t signPos = pos;
    bool negative = false;
    // from_chars does not accept a leading plus, so the sign is taken here and applied at the end.
    // For " -2.5kg" the number is read from position 2, and the result is -2.5 with 5 bytes
    // consumed.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // from_chars takes a minus of its own; after our sign another one is no number.
    if (pos >= text.size() || text[pos] == '-' || text[pos] == '+')
        return {};
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    double parsed = 0;
    const auto r = std::from_chars(first, last, parsed, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return {};
    ParseResult result{std::size_t(r.ptr - text.data()), false};
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: strtod in the C locale tells which and gives its value.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        // strtod_l needs a terminated string, which a view need not be. The copy starts at the
        // sign, so "-1e400" yields negative infinity and "1e-400" yields 0, both marked out of
        // range.
        const std::string copy(text.substr(signPos, result.consumed - signPos));
        value = cLocale ? strtod_l(copy.c_str(), nullptr, cLocale) : (negative ? -HUGE_VAL : HUGE_VAL);
        result.outOfRange = true;
        return result;
    }
    value = negative ? -parsed : parsed;
    return result;
}

} // namespace platform
