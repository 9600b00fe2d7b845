#pragma once
// Text services: 8-bit text is UTF-8 on this platform, 16-bit text is UTF-16
// in char16_t. Bytes that are not valid UTF-8 (legacy files written in the
// Windows code page) are read as Windows-1252. Case-insensitive operations fold
// ASCII and Latin-1 letters only, which never changes a text's byte length.
// Number formatting and parsing ignore the process locale.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// ---- UTF-8 and UTF-16 ----

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view text);
// The character at `pos`, advancing `pos` past it; a byte that starts no valid sequence is one Windows-1252 character.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);
// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF append U+FFFD.
void appendUtf8(std::string& out, char32_t c);
// The text made valid UTF-8: every byte that starts no valid sequence is converted from Windows-1252.
std::string repairUtf8(std::string_view bytes);
// UTF-8 to UTF-16 (invalid bytes read as Windows-1252).
std::u16string utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// Start of the character after the one at `pos` (the text's size at its end).
std::size_t nextCharBoundary(std::string_view text, std::size_t pos);
// Start of the character that holds byte `pos - 1` (0 at the start).
std::size_t previousCharBoundary(std::string_view text, std::size_t pos);
// The longest length up to `maxBytes` that does not cut a character.
std::size_t truncatedUtf8Length(std::string_view text, std::size_t maxBytes);
// Copies the text into a fixed field of `capacity` bytes, cut at a character boundary and 0-terminated; returns the bytes copied.
std::size_t copyUtf8Field(char* field, std::size_t capacity, std::string_view text);

// ---- Case ----

// Lower case of a code point for ASCII and Latin-1 letters; other code points unchanged.
char32_t toLowerChar(char32_t c);
// Upper case of a code point for ASCII and Latin-1 letters (not ß or ÿ); other code points unchanged.
char32_t toUpperChar(char32_t c);
// Lower-cases ASCII and Latin-1 letters of UTF-8 text in place (the length never changes).
void toLowerInPlace(char* text, std::size_t length);
// Upper-cases ASCII and Latin-1 letters of UTF-8 text in place (the length never changes).
void toUpperInPlace(char* text, std::size_t length);
// Copy of the text with ASCII and Latin-1 letters lower-cased.
std::string toLowerText(std::string_view text);
// Copy of the text with ASCII and Latin-1 letters upper-cased.
std::string toUpperText(std::string_view text);
// Byte order of the lower-cased texts: negative, 0 or positive (a shorter prefix sorts first).
int compareNoCase(std::string_view a, std::string_view b);
// Equality ignoring the case of ASCII and Latin-1 letters.
bool equalsNoCase(std::string_view a, std::string_view b);

// ---- Numbers ----

// Decimal text of a signed integer.
std::string formatInt(std::int64_t value);
// Decimal text of an unsigned integer.
std::string formatUInt(std::uint64_t value);
// The value of a hexadecimal digit of either case, or -1 for any other character.
int hexDigitValue(char c);
// Hexadecimal text, zero-padded to `minDigits`; pass 32-bit negatives as uint32_t to get 8 digits.
std::string formatHex(std::uint64_t value, int minDigits = 0, bool upperCase = true);
// A double in printf's %f, %e, %g, %E or %G form (`form` is the letter); a negative precision means 6.
std::string formatDouble(double value, char form = 'g', int precision = 6);
// vsnprintf in the C locale whatever the process locale is; returns vsnprintf's result.
int formatTextV(char* buffer, std::size_t size, const char* format, std::va_list args);
// printf into a std::string in the C locale.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What a number parse took: 0 bytes when no number starts the text (the value is then 0).
struct ParseResult
{
    std::size_t consumed = 0;
    bool outOfRange = false; // value clamped (integers) or set to ±HUGE_VAL / 0 (doubles)
};

// strtol-like: leading white space, a sign, digits of `base` (2 to 36; 16 also takes a 0x prefix); clamps on overflow.
ParseResult parseInt32(std::string_view text, std::int32_t& value, int base = 10);
// As parseInt32 for 64 bits.
ParseResult parseInt64(std::string_view text, std::int64_t& value, int base = 10);
// As parseInt32 without sign handling for minus (a leading '-' is not a number); clamps to the maximum.
ParseResult parseUInt32(std::string_view text, std::uint32_t& value, int base = 10);
// As parseUInt32 for 64 bits.
ParseResult parseUInt64(std::string_view text, std::uint64_t& value, int base = 10);
// strtod-like in the C locale: leading white space, a sign, decimal digits with '.', an exponent, or inf/nan.
ParseResult parseDouble(std::string_view text, double& value);

} // namespace platform
