#include "framework/core/FString.h"

#include "framework/core/FArchive.h"
#include "framework/core/FStream.h"
#include "platform/IdlePath.h"
#include "platform/Text.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>

namespace {

// Read by every thread, set around work on the GUI thread.
std::atomic<bool> defaultCaseSensitive{true};

constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max() - 1;
constexpr int32_t kPrintfBufferSize = 4096;

int32_t sign(int64_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}


// The bytes of a C text with an optional count: up to its terminator, at most count.
size_t sourceLength(const char* text, int32_t count)
{
    if (!text)
        return 0;
    return count < 0 ? std::strlen(text) : strnlen(text, size_t(count));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Byte order with the rule of 0-terminated texts: a prefix sorts first.
int32_t compareExact(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    if (n) {
        if (int r = std::memcmp(a.data(), b.data(), n))
            return sign(r);
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int32_t compareViews(std::string_view a, std::string_view b, int32_t mode)
{
    if (isCaseSensitiveMode(mode))
        return compareExact(a, b);
    return sign(platform::compareNoCase(a, b));
}

// A count cut from a known text, backed off to a character start.
size_t cutLength(std::string_view text, int64_t count)
{
    if (count < 0 || size_t(count) >= text.size())
        return text.size();
    return platform::truncatedUtf8Length(text, size_t(count));
}

} // namespace

void setDefaultCaseSensitive(bool caseSensitive)
{
    defaultCaseSensitive.store(caseSensitive, std::memory_order_relaxed);
}

bool isDefaultCaseSensitive()
{
    return defaultCaseSensitive.load(std::memory_order_relaxed);
}

bool isCaseSensitiveMode(int32_t mode)
{
    if (mode == kCompareNoCase)
        return false;
    if (mode == kCompareDefault)
        return isDefaultCaseSensitive();
    return true;
}

namespace FTypes {

// ---- Construction ----

String::String(const char* text, int32_t count)
{
    assign(text, count);
}

String::String(int32_t count, char character)
{
    setFilled(character, count);
}

String::String(const String& other, int32_t count)
{
    assignString(other, count);
}

String::String(const FStringRange& range)
{
    if (!range.text)
        return;
    const std::string_view rest(range.text, std::strlen(range.text));
    const size_t n = range.length < 0 ? rest.size() : cutLength(rest, range.length);
    assign(range.text, int32_t(std::min<size_t>(n, kMaxLength)));
}

String::String(const String& other)
{
    assignString(other);
}

String::String(String&& other) noexcept : buffer(other.buffer)
{
    other.buffer = nullptr;
}

String::~String()
{
    std::free(buffer);
}

void String::clear()
{
    std::free(buffer);
    buffer = nullptr;
}

int32_t String::length() const
{
    return buffer ? int32_t(std::min<size_t>(std::strlen(buffer), kMaxLength)) : 0;
}

// ---- Conversions ----

bool String::fromWide(const char16_t* source, int32_t count)
{
    if (count == 0) {
        clear();
        return true;
    }
    if (!source)
        return false;
    size_t n = 0;
    // The string cannot hold a 0 character: the text ends at the first one.
    while ((count < 0 || n < size_t(count)) && source[n])
        ++n;
    try {
        const std::string converted = platform::utf16ToUtf8(std::u16string_view(source, n));
        if (converted.size() > size_t(kMaxLength))
            return false;
        if (converted.empty()) {
            clear();
            return true;
        }
        String result(converted.data(), int32_t(converted.size()));
        if (result.length() != int32_t(converted.size()))
            return false;
        take(result);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool String::toWide(char16_t* destination, int32_t capacity) const
{
    if (!destination)
        return false;
    const size_t room = capacity < 0 ? size_t(length()) + 1 : size_t(capacity);
    if (room == 0)
        return false;
    try {
        const std::u16string wide = platform::utf8ToUtf16(text());
        size_t n = wide.size();
        const bool fits = n + 1 <= room;
        if (!fits) {
            n = room - 1;
            // Never leave half of a surrogate pair at the end.
            if (n > 0 && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF)
                --n;
        }
        std::copy_n(wide.data(), n, destination);
        destination[n] = 0;
        return fits;
    } catch (const std::bad_alloc&) {
        destination[0] = 0;
        return false;
    }
}

bool String::fromUnicode16(const char16_t* source, int32_t count)
{
    if (count == 0 || !source) {
        clear();
        return true;
    }
    size_t n = 0;
    while ((count < 0 || n < size_t(count) - 1) && (source[n] & 0xFF) != 0)
        ++n;
    if (n == 0) {
        clear();
        return true;
    }
    if (n > size_t(kMaxLength))
        return false;
    char* bytes = static_cast<char*>(std::malloc(n + 1));
    if (!bytes)
        return false;
    for (size_t i = 0; i < n; ++i)
        bytes[i] = char(source[i] & 0xFF);
    bytes[n] = 0;
    std::free(buffer);
    buffer = bytes;
    return true;
}

bool String::toUnicode16(char16_t* destination, int32_t capacity) const
{
    if (!destination)
        return false;
    const size_t room = capacity < 0 ? size_t(length()) + 1 : size_t(capacity);
    if (room == 0)
        return true;
    if (!buffer) {
        destination[0] = 0;
        return true;
    }
    for (size_t i = 0; i < room; ++i) {
        destination[i] = char16_t(int16_t(static_cast<signed char>(buffer[i])));
        if (!buffer[i])
            break;
    }
    destination[room - 1] = 0;
    return true;
}

bool String::fromUTF8(const char* source)
{
    if (!source)
        return false;
    try {
        const std::string repaired = platform::repairUtf8(source);
        if (repaired.size() > size_t(kMaxLength))
            return false;
        if (repaired.empty()) {
            clear();
            return true;
        }
        String converted(repaired.data(), int32_t(repaired.size()));
        if (converted.length() != int32_t(repaired.size()))
            return false;
        take(converted);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- Stored form ----

bool String::writeToStream(FStream& stream) const
{
    return stream.writeLengthString(buffer);
}

bool String::writeToArchive(FArchive& archive) const
{
    return archive.stream && writeToStream(*archive.stream);
}

bool String::readFromStream(FStream& stream)
{
    int32_t stored = 0;
    if (!stream.readInt32(&stored) || stored < 0 || stored > kMaxStoredSize) {
        if (stored > 0)
            stream.seek(stored, FStreamer::kSeekCurrent);
        return false;
    }
    clear();
    if (stored == 0)
        return true;
    char* text = static_cast<char*>(std::malloc(size_t(stored)));
    if (!text)
        return false;
    const int64_t got = stream.read(text, stored);
    // Whatever arrived ends inside the block.
    if (got >= stored)
        text[stored - 1] = 0;
    else
        text[got > 0 ? got : 0] = 0;
    adopt(text);
    if (!platform::isValidUtf8(std::string_view(text, std::strlen(text)))) {
        try {
            const std::string repaired = platform::repairUtf8(text);
            assign(repaired.data(), int32_t(std::min<size_t>(repaired.size(), kMaxLength)));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return got == stored;
}

bool String::readFromArchive(FArchive& archive)
{
    return archive.stream && readFromStream(*archive.stream);
}

// ---- Whole-text operations ----

bool String::splice(int32_t position, int32_t removeCount, const char* src, int64_t srcLength, char fill)
{
    const int64_t oldLength = length();
    const int64_t newLength = oldLength - removeCount + srcLength;
    if (position < 0 || removeCount < 0 || srcLength < 0 || position + int64_t(removeCount) > oldLength
        || newLength > kMaxLength)
        return false;
    if (newLength == 0) {
        clear();
        return true;
    }
    // A source inside our own buffer would move with the resize: copy it first.
    char* copied = nullptr;
    if (src && buffer && src >= buffer && src <= buffer + oldLength) {
        copied = static_cast<char*>(std::malloc(size_t(srcLength) + 1));
        if (!copied)
            return false;
        std::memcpy(copied, src, size_t(srcLength));
        src = copied;
    }
    if (newLength > oldLength || !buffer) {
        char* grown = static_cast<char*>(std::realloc(buffer, size_t(newLength) + 1));
        if (!grown) {
            std::free(copied);
            return false;
        }
        if (!buffer)
            grown[0] = 0;
        buffer = grown;
    }
    const size_t tail = size_t(oldLength - position - removeCount) + 1; // with the terminator
    std::memmove(buffer + position + srcLength, buffer + position + removeCount, tail);
    if (src)
        std::memcpy(buffer + position, src, size_t(srcLength));
    else
        std::memset(buffer + position, fill, size_t(srcLength));
    std::free(copied);
    if (newLength < oldLength) {
        if (char* shrunk = static_cast<char*>(std::realloc(buffer, size_t(newLength) + 1)))
            buffer = shrunk;
    }
    return true;
}

String& String::assign(const char* source, int32_t count)
{
    if (source && source == buffer)
        return *this;
    const size_t n = sourceLength(source, count);
    if (n == 0) {
        clear();
        return *this;
    }
    if (n > size_t(kMaxLength))
        return *this;
    if (buffer && n == std::strlen(buffer)) {
        std::memmove(buffer, source, n);
        buffer[n] = 0;
        return *this;
    }
    // A fresh buffer: the source may lie inside the old one.
    char* fresh = static_cast<char*>(std::malloc(n + 1));
    if (!fresh)
        return *this;
    std::memcpy(fresh, source, n);
    fresh[n] = 0;
    std::free(buffer);
    buffer = fresh;
    return *this;
}

String& String::assignString(const String& other, int32_t count)
{
    if (&other == this)
        return *this;
    if (!other.buffer) {
        clear();
        return *this;
    }
    const std::string_view source(other.buffer, size_t(other.length()));
    return assign(other.buffer, int32_t(cutLength(source, count)));
}

String& String::setFilled(char character, int32_t count)
{
    if (count <= 0 || character == 0) {
        clear();
        return *this;
    }
    if (count > kMaxLength)
        return *this;
    char* fresh = static_cast<char*>(std::malloc(size_t(count) + 1));
    if (!fresh)
        return *this;
    std::memset(fresh, character, size_t(count));
    fresh[count] = 0;
    std::free(buffer);
    buffer = fresh;
    return *this;
}

String& String::append(const char* source, int32_t count)
{
    if (!source || count == 0 || (buffer && source == buffer))
        return *this;
    splice(length(), 0, source, int64_t(sourceLength(source, count)));
    return *this;
}

String& String::appendString(const String& other, int32_t count)
{
    if (&other == this || !other.buffer || count == 0)
        return *this;
    const std::string_view source(other.buffer, size_t(other.length()));
    splice(length(), 0, other.buffer, int64_t(cutLength(source, count)));
    return *this;
}

String& String::appendChars(char character, int32_t count)
{
    if (count > 0 && character != 0)
        splice(length(), 0, nullptr, count, character);
    return *this;
}

String& String::insert(int32_t position, const char* source, int32_t count)
{
    if (!source || count == 0 || position < 0 || position > length())
        return *this;
    splice(position, 0, source, int64_t(sourceLength(source, count)));
    return *this;
}

String& String::insertString(int32_t position, const String& other, int32_t count)
{
    if (!other.buffer || count == 0 || position < 0 || position > length())
        return *this;
    const std::string_view source(other.buffer, size_t(other.length()));
    splice(position, 0, other.buffer, int64_t(cutLength(source, count)));
    return *this;
}

String& String::insertChars(int32_t position, char character, int32_t count)
{
    if (count > 0 && character != 0 && position >= 0 && position <= length())
        splice(position, 0, nullptr, count, character);
    return *this;
}

String& String::replaceRange(int32_t position, int32_t n, const char* source, int32_t count)
{
    const int32_t textLength = length();
    if (position < 0 || position > textLength)
        return *this;
    // Callers keep within the text; a count running past the end stops at it.
    n = std::clamp(n, 0, textLength - position);
    splice(position, n, source ? source : "", int64_t(sourceLength(source, count)));
    return *this;
}

String& String::replaceRangeString(int32_t position, int32_t n, const String& other, int32_t count)
{
    const int32_t textLength = length();
    if (position < 0 || position > textLength)
        return *this;
    n = std::clamp(n, 0, textLength - position);
    const std::string_view source(other.text(), size_t(other.length()));
    splice(position, n, source.data(), int64_t(cutLength(source, count)));
    return *this;
}

String& String::replaceRangeChars(int32_t position, int32_t n, char character, int32_t count)
{
    const int32_t textLength = length();
    if (position < 0 || position > textLength)
        return *this;
    n = std::clamp(n, 0, textLength - position);
    if (character == 0 || count < 0)
        count = 0;
    splice(position, n, nullptr, count, character);
    return *this;
}

String& String::remove(int32_t position, int32_t count)
{
    const int32_t textLength = length();
    if (count < 0)
        count = textLength - position;
    if (position < 0 || count <= 0 || int64_t(position) + count > textLength)
        return *this;
    splice(position, count, nullptr, 0);
    return *this;
}

bool String::resize(int32_t n)
{
    if (n < 0)
        return false;
    if (n == 0) {
        clear();
        return true;
    }
    const size_t oldLength = size_t(length());
    // Cut where the character holding byte n begins (decided while the whole text is there).
    const size_t cut = size_t(n) < oldLength
        ? platform::truncatedUtf8Length(std::string_view(buffer, oldLength), size_t(n))
        : oldLength;
    char* resized = static_cast<char*>(std::realloc(buffer, size_t(n) + 1));
    if (!resized)
        return false;
    resized[cut] = 0;
    resized[n] = 0;
    buffer = resized;
    return true;
}

String& String::replaceChar(char from, char to)
{
    if (from == to || from == 0 || !buffer)
        return *this;
    const std::string_view view(buffer, std::strlen(buffer));
    // Only characters of one byte: a byte inside a longer character is no match.
    for (size_t p = 0; p < view.size();) {
        const size_t next = platform::nextCharBoundary(view, p);
        if (next == p + 1 && buffer[p] == from)
            buffer[p] = to;
        p = next;
    }
    if (to == 0)
        resize(length());
    return *this;
}

String& String::removeChar(char character)
{
    if (character == 0 || !buffer)
        return *this;
    const std::string_view view(buffer, std::strlen(buffer));
    size_t out = 0;
    for (size_t p = 0; p < view.size();) {
        const size_t next = platform::nextCharBoundary(view, p);
        if (!(next == p + 1 && buffer[p] == character)) {
            std::memmove(buffer + out, buffer + p, next - p);
            out += next - p;
        }
        p = next;
    }
    if (out != view.size()) {
        buffer[out] = 0;
        resize(int32_t(out));
    }
    return *this;
}

String& String::toLower()
{
    for (char* p = buffer; p && *p; ++p)
        *p = charToLower(*p);
    return *this;
}

String& String::toUpper()
{
    for (char* p = buffer; p && *p; ++p)
        *p = charToUpper(*p);
    return *this;
}

String& String::trimLeading()
{
    if (!buffer)
        return *this;
    size_t skip = 0;
    while (buffer[skip] && isSpace(buffer[skip]))
        ++skip;
    if (skip)
        splice(0, int32_t(skip), nullptr, 0);
    return *this;
}

String& String::trimTrailing()
{
    if (!buffer)
        return *this;
    const size_t n = std::strlen(buffer);
    size_t end = n;
    while (end > 0 && isSpace(buffer[end - 1]))
        --end;
    if (end != n)
        splice(int32_t(end), int32_t(n - end), nullptr, 0);
    return *this;
}

String& String::trim()
{
    trimTrailing();
    return trimLeading();
}

String& String::trimToAlnum(bool lettersOnly)
{
    if (!buffer)
        return *this;
    const auto keep = [lettersOnly](char c) { return isAsciiLetter(c) || (!lettersOnly && isAsciiDigit(c)); };
    const size_t n = std::strlen(buffer);
    size_t first = 0;
    while (first < n && !keep(buffer[first]))
        ++first;
    if (first == n) {
        clear();
        return *this;
    }
    size_t last = n;
    while (!keep(buffer[last - 1]))
        --last;
    // Both ends are ASCII bytes, so no character is cut.
    if (last != n)
        splice(int32_t(last), int32_t(n - last), nullptr, 0);
    if (first)
        splice(0, int32_t(first), nullptr, 0);
    return *this;
}

String& String::printf(const char* format, ...)
{
    if (!format) {
        clear();
        return *this;
    }
    // A few bytes past the limit show whether the cut falls inside a character.
    char formatted[kPrintfBufferSize + 4];
    va_list args;
    va_start(args, format);
    const int written = platform::formatTextV(formatted, sizeof formatted, format, args);
    va_end(args);
    if (written < 0) {
        clear();
        return *this;
    }
    const size_t available = std::min<size_t>(size_t(written), sizeof formatted - 1);
    const size_t n = cutLength(std::string_view(formatted, available), kPrintfBufferSize - 1);
    return assign(formatted, int32_t(n));
}

int32_t String::replaceText(const char* search, const char* replacement, bool all)
{
    if (!search || !replacement)
        return 0;
    const int32_t searchLength = int32_t(std::min<size_t>(std::strlen(search), kMaxLength));
    const int32_t replacementLength = int32_t(std::min<size_t>(std::strlen(replacement), kMaxLength));
    int32_t position = find(search, -1, kCompareDefault);
    if (position < 0)
        return 0;
    // Searching again from the start would never end when the replacement holds
    // the search text: then the next search starts after the replacement.
    const bool resumeAfter = all && String(replacement).find(search, -1, kCompareDefault) >= 0;
    if (!splice(position, searchLength, replacement, replacementLength))
        return 0;
    int32_t result = 1;
    while (all) {
        int32_t next;
        if (resumeAfter) {
            const int32_t from = position + replacementLength;
            const int32_t at = from <= length() ? String(text() + from).find(search, -1, kCompareDefault) : -1;
            next = at < 0 ? -1 : from + at;
        } else {
            next = find(search, -1, kCompareDefault);
        }
        if (next < 0 || !splice(next, searchLength, replacement, replacementLength))
            break;
        position = next;
        result = 2;
    }
    return result;
}

String& String::swap(String& other)
{
    std::swap(buffer, other.buffer);
    return *this;
}

String& String::take(String& other)
{
    if (&other == this)
        return *this;
    std::free(buffer);
    buffer = other.buffer;
    other.buffer = nullptr;
    return *this;
}

String& String::adopt(char* newBuffer)
{
    if (newBuffer == buffer)
        return *this;
    std::free(buffer);
    buffer = newBuffer;
    return *this;
}

char* String::takeBuffer()
{
    char* detached = buffer;
    buffer = nullptr;
    return detached;
}

// ---- Reading ----

char String::charAt(int32_t position) const
{
    if (position < 0 || position >= length())
        return 0;
    return buffer[position];
}

int32_t String::copyRange(char* destination, int32_t position, int32_t count) const
{
    const int32_t textLength = length();
    if (!destination || position < 0 || position > textLength)
        return 0;
    if (count < 0)
        count = textLength - position;
    if (int64_t(position) + count > textLength)
        return 0;
    const std::string_view rest(text() + position, size_t(textLength - position));
    const size_t n = cutLength(rest, count);
    std::memcpy(destination, rest.data(), n);
    destination[n] = 0;
    return int32_t(n);
}

void String::getRange(FStringRange& range, int32_t position, int32_t count)
{
    range.owner = this;
    const int32_t textLength = length();
    if (textLength == 0) {
        range.text = buffer;
        range.length = 0;
        return;
    }
    if (position < 0)
        position = 0;
    if (position >= textLength)
        position = int32_t(platform::previousCharBoundary(std::string_view(buffer, size_t(textLength)), size_t(textLength)));
    if (count < 0)
        count = 0;
    if (int64_t(position) + count > textLength)
        count = textLength - position;
    range.text = buffer + position;
    range.length = count;
}

FString String::subString(int32_t position, int32_t count) const
{
    const int32_t textLength = length();
    if (position < 0 || position >= textLength)
        return FString();
    const std::string_view rest(buffer + position, size_t(textLength - position));
    return FString(rest.data(), int32_t(cutLength(rest, count)));
}

int64_t String::getInt64() const
{
    int64_t value = 0;
    platform::parseInt64(text(), value, 10);
    return value;
}

bool String::scanInt(int32_t& value) const
{
    value = 0;
    const char* p = text();
    while (*p && !isAsciiDigit(*p))
        ++p;
    if (!*p)
        return false;
    platform::parseInt32(p, value, 10);
    return true;
}

bool String::equals(const char* other) const
{
    return compare(other, kCompareDefault) == 0;
}

// ---- Searches ----

int32_t String::findIn(const char* search, int32_t count, int32_t mode, bool last) const
{
    if (!search || !buffer)
        return -1;
    const size_t k = sourceLength(search, count);
    const std::string_view view(buffer, size_t(length()));
    if (k == 0 || k > view.size())
        return -1;
    const std::string_view wanted(search, k);
    const bool exact = isCaseSensitiveMode(mode);
    int32_t found = -1;
    // Only character starts: a match inside a character is none.
    for (size_t p = 0; p + k <= view.size(); p = platform::nextCharBoundary(view, p)) {
        const std::string_view here = view.substr(p, k);
        const bool match = exact ? here == wanted : platform::compareNoCase(here, wanted) == 0;
        if (match) {
            found = int32_t(p);
            if (!last)
                break;
        }
    }
    return found;
}

int32_t String::findCharIn(char character, int32_t mode, bool last) const
{
    if (!buffer || character == 0)
        return -1;
    const std::string_view view(buffer, size_t(length()));
    const bool exact = isCaseSensitiveMode(mode);
    const char wanted = exact ? character : charToUpper(character);
    int32_t found = -1;
    for (size_t p = 0; p < view.size();) {
        const size_t next = platform::nextCharBoundary(view, p);
        if (next == p + 1 && (exact ? view[p] : charToUpper(view[p])) == wanted) {
            found = int32_t(p);
            if (!last)
                break;
        }
        p = next;
    }
    return found;
}

int32_t String::find(const char* search, int32_t count, int32_t mode) const
{
    return findIn(search, count, mode, false);
}

int32_t String::findString(const String& search, int32_t count, int32_t mode) const
{
    return findIn(search.text(), count, mode, false);
}

int32_t String::findChar(char character, int32_t mode) const
{
    return findCharIn(character, mode, false);
}

int32_t String::findLast(const char* search, int32_t count, int32_t mode) const
{
    return findIn(search, count, mode, true);
}

int32_t String::findLastString(const String& search, int32_t count, int32_t mode) const
{
    return findIn(search.text(), count, mode, true);
}

int32_t String::findLastChar(char character, int32_t mode) const
{
    return findCharIn(character, mode, true);
}

// ---- Comparisons ----

TESSEL_IDLE_PATH int32_t String::compare(const char* other, int32_t mode) const
{
    if (!other)
        return isEmpty() ? 0 : -1;
    if (!buffer)
        return *other ? 1 : 0;
    return compareViews(std::string_view(buffer), std::string_view(other), mode);
}

int32_t String::compareString(const String& other, int32_t mode) const
{
    return compare(other.buffer, mode);
}

int32_t String::compareN(const char* other, int32_t n, int32_t mode) const
{
    if (!buffer)
        return n != 0 ? 1 : 0;
    if (!other)
        other = "";
    const size_t thisLength = size_t(length());
    const size_t otherLength = std::strlen(other);
    const size_t limit = n < 0 ? otherLength : size_t(n);
    const size_t m = std::min({limit, thisLength, otherLength});
    const int32_t r = compareViews(std::string_view(buffer, m), std::string_view(other, m), mode);
    if (r != 0 || m >= limit)
        return r;
    return thisLength < otherLength ? -1 : (otherLength < thisLength ? 1 : 0);
}

int32_t String::compareNString(const String& other, int32_t n, int32_t mode) const
{
    return compareN(other.text(), n, mode);
}

} // namespace FTypes

// ---- FStringRange ----

FTypes::String* FStringRange::copyIn(const char* source, int32_t count)
{
    if (!text || length <= 0 || !source)
        return owner;
    const std::string_view view(source, sourceLength(source, count));
    const size_t wanted = count < 0 ? view.size() : size_t(count);
    const size_t field = std::min(wanted, size_t(length));
    const size_t n = cutLength(view, int64_t(field));
    std::memmove(text, source, n);
    std::memset(text + n, 0, field - n);
    return owner;
}

FTypes::String* FStringRange::assignString(const FTypes::String& source, int32_t count)
{
    return copyIn(source.text(), count);
}

FTypes::String* FStringRange::assignRange(const FStringRange& other)
{
    if (!other.text)
        return owner;
    return copyIn(other.text, std::max(other.length, 0));
}

int32_t FStringRange::compareText(const char* other, int32_t mode) const
{
    if (!text || length <= 0)
        return 0;
    if (!other)
        other = "";
    const size_t n = size_t(length);
    return compareViews(std::string_view(text, strnlen(text, n)), std::string_view(other, strnlen(other, n)), mode);
}

int32_t FStringRange::compareString(const FTypes::String& other, int32_t mode) const
{
    return compareText(other.text(), mode);
}

int32_t FStringRange::compareRange(const char* other, int32_t mode) const
{
    return compareText(other, mode);
}

// ---- Free helpers ----

char charToLower(char character)
{
    return character >= 'A' && character <= 'Z' ? char(character + ('a' - 'A')) : character;
}

char charToUpper(char character)
{
    return character >= 'a' && character <= 'z' ? char(character - ('a' - 'A')) : character;
}

int32_t wideTextLength(const char16_t* text, int32_t limit)
{
    if (!text || limit == 0)
        return 0;
    for (int32_t i = 0;; ++i) {
        if (limit > 0 && i >= limit)
            return limit + 1;
        if (!text[i])
            return i + 1;
        if (i == std::numeric_limits<int32_t>::max() - 1)
            return i + 1;
    }
}

bool textDiffers(const char* text, const FTypes::String& string)
{
    return string.compare(text, kCompareDefault) != 0;
}

FString concatStrings(const FTypes::String& a, const FTypes::String& b)
{
    FString result(a);
    result.appendString(b);
    return result;
}

FString concatStringText(const FTypes::String& a, const char* b)
{
    FString result(a);
    result.append(b);
    return result;
}

FString concatTextString(const char* a, const FTypes::String& b)
{
    FString result(a);
    result.appendString(b);
    return result;
}

FString concatStringChar(const FTypes::String& a, char b)
{
    FString result(a);
    result.appendChars(b, 1);
    return result;
}

FString concatCharString(char a, const FTypes::String& b)
{
    FString result(1, a);
    result.appendString(b);
    return result;
}
