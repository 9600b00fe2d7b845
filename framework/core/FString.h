#pragma once
// The framework's 8-bit string: UTF-8 text in one heap buffer (malloc/realloc/
// free) with a terminating 0; no buffer means the empty text. Positions and
// counts are bytes. Where the string itself shortens a text (a count cut from
// a longer string, resize, printf), it never cuts inside a UTF-8 character.
// A count given with a plain C text is taken as that many bytes, as they are:
// it names the size of the caller's field.

#include <cstdint>

class FArchive;
class FStream;
class FString;
struct FStringRange;

// Comparison modes taken by every comparison and search.
inline constexpr int32_t kCompareDefault = 0; // exact while the default flag is set, else without case
inline constexpr int32_t kCompareExact = 1;
inline constexpr int32_t kCompareNoCase = 2; // folds ASCII and Latin-1 letters

// The default of mode 0; true (case-sensitive) from the start. Code that needs
// case-insensitive defaults for a stretch of work saves, clears and restores it.
void setDefaultCaseSensitive(bool caseSensitive);
bool isDefaultCaseSensitive();
// False for mode 2, the default flag for mode 0, true for every other mode.
bool isCaseSensitiveMode(int32_t mode);

namespace FTypes {

class String
{
public:
    String() noexcept = default;
    // From a C text (count -1: up to its terminator); null gives the empty string.
    String(const char* text, int32_t count = -1);
    // count copies of a character.
    String(int32_t count, char character);
    // The first count bytes of another string (-1: all of it).
    String(const String& other, int32_t count);
    explicit String(const FStringRange& range);
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other) { return assignString(other); }
    String& operator=(String&& other) noexcept { return take(other); }
    String& operator=(const char* text) { return assign(text); }
    ~String();

    // ---- Conversions ----
    // UTF-16 (count -1: up to its terminator) into this string; a count of 0 empties it.
    bool fromWide(const char16_t* text, int32_t count = -1);
    // The whole text and its terminator as UTF-16 (capacity -1: length + 1). False when
    // it does not fit; the buffer then holds as much as fits, terminated.
    bool toWide(char16_t* buffer, int32_t capacity = -1) const;
    // The low byte of each 16-bit character, no code page (count includes the terminator).
    bool fromUnicode16(const char16_t* text, int32_t count = -1);
    // Each byte widened with its sign (0x80..0xFF become 0xFF80..0xFFFF), so that
    // fromUnicode16 gives back the same bytes.
    bool toUnicode16(char16_t* buffer, int32_t capacity = -1) const;
    // UTF-8 from outside: bytes that are not valid UTF-8 are read as Windows-1252.
    bool fromUTF8(const char* text);

    // ---- Whole-text operations ----
    String& assign(const char* text, int32_t count = -1);
    String& assignString(const String& other, int32_t count = -1);
    String& setFilled(char character, int32_t count);
    String& append(const char* text, int32_t count = -1);
    String& appendString(const String& other, int32_t count = -1);
    String& appendChars(char character, int32_t count);
    String& insert(int32_t position, const char* text, int32_t count = -1);
    String& insertString(int32_t position, const String& other, int32_t count = -1);
    String& insertChars(int32_t position, char character, int32_t count);
    String& replaceRange(int32_t position, int32_t n, const char* text, int32_t count = -1);
    String& replaceRangeString(int32_t position, int32_t n, const String& other, int32_t count = -1);
    String& replaceRangeChars(int32_t position, int32_t n, char character, int32_t count);
    String& remove(int32_t position, int32_t count = -1);
    // Buffer of n + 1 bytes; a shorter n cuts the text; 0 frees it. False when memory runs out.
    bool resize(int32_t n);
    String& replaceChar(char from, char to);
    String& removeChar(char character);
    // 'A'..'Z' and 'a'..'z' only.
    String& toLower();
    String& toUpper();
    String& trimLeading();
    String& trimTrailing();
    String& trim();
    String& trimToAlnum(bool lettersOnly);
    // Formats in the C locale into at most 4095 bytes. The format is always ours.
    String& printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // 0 nothing found, 1 one replacement, 2 more than one (searches in mode 0).
    int32_t replaceText(const char* search, const char* replacement, bool all = false);
    String& swap(String& other);
    String& take(String& other);
    // Takes a malloc'd, 0-terminated buffer as the text.
    String& adopt(char* newBuffer);
    // Detaches the buffer (null when empty); the caller frees it.
    char* takeBuffer();

    // ---- Reading ----
    const char* text() const { return buffer ? buffer : ""; }
    char* getBuffer() { return buffer; }
    const char* getBuffer() const { return buffer; }
    int32_t length() const;
    bool isEmpty() const { return !buffer || !*buffer; }
    // The byte at a position; 0 outside the text.
    char charAt(int32_t position) const;
    // count bytes (negative: to the end) into a caller's buffer, terminated; 0 when the range is invalid.
    int32_t copyRange(char* destination, int32_t position, int32_t count) const;
    void getRange(FStringRange& range, int32_t position, int32_t count);
    FString subString(int32_t position, int32_t count = -1) const;
    int64_t getInt64() const;
    // The decimal number at the first digit; false and 0 without a digit.
    bool scanInt(int32_t& value) const;
    bool equals(const char* other) const;

    // ---- Searches: a byte position at a character start, or -1 ----
    int32_t find(const char* search, int32_t count = -1, int32_t mode = kCompareDefault) const;
    int32_t findString(const String& search, int32_t count = -1, int32_t mode = kCompareDefault) const;
    int32_t findChar(char character, int32_t mode = kCompareDefault) const;
    int32_t findLast(const char* search, int32_t count = -1, int32_t mode = kCompareDefault) const;
    int32_t findLastString(const String& search, int32_t count = -1, int32_t mode = kCompareDefault) const;
    int32_t findLastChar(char character, int32_t mode = kCompareDefault) const;

    // ---- Comparisons: -1, 0 or 1 ----
    // A string without buffer sorts after every non-empty text.
    int32_t compare(const char* other, int32_t mode = kCompareDefault) const;
    int32_t compareString(const String& other, int32_t mode = kCompareDefault) const;
    // At most n bytes (n = -1: the argument's length).
    int32_t compareN(const char* other, int32_t n, int32_t mode = kCompareDefault) const;
    int32_t compareNString(const String& other, int32_t n, int32_t mode = kCompareDefault) const;

    // ---- Stored form: int32 length + 1 (0 without buffer), the text and its 0 ----
    // Longest stored size a reader accepts (terminator included).
    static constexpr int32_t kMaxStoredSize = 50000;
    bool writeToStream(FStream& stream) const;
    bool writeToArchive(FArchive& archive) const;
    // A stored size above kMaxStoredSize is skipped and the read fails without
    // allocating; a negative one fails. Text that is not UTF-8 is read as Windows-1252.
    bool readFromStream(FStream& stream);
    bool readFromArchive(FArchive& archive);

private:
    int32_t findIn(const char* search, int32_t count, int32_t mode, bool last) const;
    int32_t findCharIn(char character, int32_t mode, bool last) const;
    // Replaces the bytes [position, position + removeCount) by srcLength bytes of
    // src (or copies of fill when src is null); false, nothing changed, on failure.
    bool splice(int32_t position, int32_t removeCount, const char* src, int64_t srcLength, char fill = 0);
    void clear();

    char* buffer = nullptr;
};

} // namespace FTypes

class FString : public FTypes::String
{
public:
    using FTypes::String::String;
    FString() noexcept = default;
    FString(const FString&) = default;
    FString(FString&&) noexcept = default;
    FString(const FTypes::String& other) : FTypes::String(other) {}
    FString& operator=(const FString&) = default;
    FString& operator=(FString&&) noexcept = default;
    FString& operator=(const char* text)
    {
        assign(text);
        return *this;
    }
};

// A stretch of a string's buffer, written and compared in place. The writes
// never pass the range and add no terminator.
struct FStringRange
{
    char* text = nullptr;
    int32_t length = 0;
    FTypes::String* owner = nullptr;

    // Copies the smaller of count (-1: the source's length) and the range's length;
    // a source that ends earlier fills the rest of that count with 0 bytes.
    FTypes::String* copyIn(const char* source, int32_t count);
    FTypes::String* assignText(const char* source, int32_t count = -1) { return copyIn(source, count); }
    FTypes::String* assignString(const FTypes::String& source, int32_t count = -1);
    FTypes::String* assignRange(const FStringRange& other);
    int32_t compareText(const char* other, int32_t mode = kCompareDefault) const;
    int32_t compareString(const FTypes::String& other, int32_t mode = kCompareDefault) const;
    int32_t compareRange(const char* other, int32_t mode = kCompareDefault) const;
};

// 'A'..'Z' and 'a'..'z' change; every other byte stays (a single byte above
// 0x7F is no character of its own in UTF-8).
char charToLower(char character);
char charToUpper(char character);
// Characters including the terminator; 0 for a limit of 0; limit + 1 when a positive limit comes first.
int32_t wideTextLength(const char16_t* text, int32_t limit = -1);
// True when the text and the string differ in mode 0.
bool textDiffers(const char* text, const FTypes::String& string);

FString concatStrings(const FTypes::String& a, const FTypes::String& b);
FString concatStringText(const FTypes::String& a, const char* b);
FString concatTextString(const char* a, const FTypes::String& b);
FString concatStringChar(const FTypes::String& a, char b);
FString concatCharString(char a, const FTypes::String& b);
