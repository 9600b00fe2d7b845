#include "framework/gui/skin/UTranslationReader.h"

#include <cstring>
#include <string>

#include "framework/gui/skin/UTranslationTable.h"

namespace UTranslationReaderFile {

bool isBlank(int32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isLetter(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int32_t c) { return c >= '0' && c <= '9'; }
// Bytes of 0x80 and above read as negative characters.
bool isNameStart(int32_t c) { return isLetter(c) || isDigit(c) || c == '_' || c == ':' || c < 0; }
bool isNameChar(int32_t c) { return isNameStart(c) || c == '.' || c == '-'; }
bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// Walked with escapes: a backslash before one of these stands for the mapped character.
int32_t escaped(int32_t c)
{
    switch (c) {
    case '"':
    case '<':
    case '\\':
        return c;
    case 'n':
        return '\n';
    case 't':
        return '\t';
    default:
        return -1;
    }
}

constexpr const char* kMarker = "  <====== HERE ======  ";
constexpr int32_t kContextLimit = 300;
constexpr int32_t kContextEnough = 30;
constexpr int32_t kFollowing = 200;

} // namespace UTranslationReaderFile

using namespace UTranslationReaderFile;

struct UTranslationReader::StartTag
{
    const char* name = nullptr;
    int32_t attributeCount = 0;
    const char* attributeName = nullptr;
    const char* attributeValue = nullptr;
    bool selfClosing = false;
};

UTranslationReader::UTranslationReader(UTranslationTable& table, const char* text, int32_t length,
                                       bool collectLanguages)
    : table(table), text(text), length(text && length > 0 ? length : 0), collectLanguages(collectLanguages),
      buffer(new char[kBufferSize])
{
}

int32_t UTranslationReader::current() const
{
    return position < length ? int32_t(static_cast<signed char>(text[position])) : 0;
}

void UTranslationReader::skipBlanks()
{
    while (isBlank(current()))
        advance();
}

bool UTranslationReader::fail(const char* why)
{
    message = why;
    return false;
}

bool UTranslationReader::parse()
{
    message = "";
    position = 0;
    return parseLevel(nullptr);
}

bool UTranslationReader::literalLanguage() const
{
    return hasLanguage && language.length() == 2 && (language.text()[0] | 0x20) == 'j' &&
           (language.text()[1] | 0x20) == 'p';
}

bool UTranslationReader::readText(int32_t start, int32_t& textLength)
{
    position = start;
    const bool literal = literalLanguage();
    int32_t used = 0;
    for (;;) {
        int32_t c = current();
        if (c == 0 || c == '<')
            break;
        if (used == kBufferSize - 1) {
            textLength = used;
            buffer[used] = 0;
            return false; // the buffer is full
        }
        advance();
        if (c == '\\' && !literal) {
            const int32_t mapped = escaped(current());
            if (mapped >= 0) {
                c = mapped;
                advance();
            }
        }
        buffer[used++] = char(c);
    }
    buffer[used] = 0;
    textLength = used;
    return true;
}

bool UTranslationReader::readDelimited(const char* close, const char* tooLong, const char* notClosed)
{
    const int32_t closeLength = int32_t(std::strlen(close));
    int32_t count = 0;
    for (;;) {
        if (position >= length)
            return fail(notClosed);
        if (length - position >= closeLength && std::memcmp(text + position, close, size_t(closeLength)) == 0) {
            position += closeLength;
            return true;
        }
        if (count == kBufferSize - 1)
            return fail(tooLong);
        ++count;
        advance();
    }
}

bool UTranslationReader::readName(char* out, int32_t capacity, int32_t& used)
{
    if (!isNameStart(current()))
        return fail("Name is not legal");
    int32_t count = 0;
    while (isNameChar(current())) {
        if (count + 1 >= capacity)
            return fail("Name too long");
        out[count++] = char(current());
        advance();
    }
    out[count] = 0;
    used = count + 1;
    return true;
}

bool UTranslationReader::readStartTag(StartTag& tag)
{
    char* const start = buffer.get();
    int32_t used = 0;
    int32_t taken = 0;
    if (!readName(start, kBufferSize, taken))
        return false;
    tag.name = start;
    used = taken;
    for (;;) {
        skipBlanks();
        const int32_t c = current();
        if (c == '>') {
            advance();
            return true;
        }
        if (c == '/' && position + 1 < length && text[position + 1] == '>') {
            position += 2;
            tag.selfClosing = true;
            return true;
        }
        if (tag.attributeCount == kMaxAttributes)
            return fail("Too many attribute/value pairs");
        char* name = start + used;
        if (!readName(name, kBufferSize - used, taken))
            return false;
        used += taken;
        skipBlanks();
        if (current() != '=')
            return fail("Attribute field not valid");
        advance();
        skipBlanks();
        if (current() != '"')
            return fail("Attribute value invalid (or too long)");
        advance();
        char* value = start + used;
        int32_t count = 0;
        for (;;) {
            int32_t v = current();
            if (v == 0 && position >= length)
                break;
            advance();
            if (v == '"')
                break;
            if (v == '\\') {
                const int32_t mapped = escaped(current());
                if (mapped >= 0) {
                    v = mapped;
                    advance();
                }
            }
            if (used + count + 1 >= kBufferSize)
                return fail("Attribute value invalid (or too long)");
            value[count++] = char(v);
        }
        value[count] = 0;
        used += count + 1;
        if (tag.attributeCount == 0) {
            tag.attributeName = name;
            tag.attributeValue = value;
        }
        ++tag.attributeCount;
    }
}

bool UTranslationReader::handleText(const char* content, int32_t)
{
    if (inLanguageTable) {
        if (!hasLanguage)
            return fail("The language code is not set! Can't read a language name yet!");
        if (collectLanguages)
            table.addLanguage(language.text(), content);
        return true;
    }
    if (!inStringTable)
        return fail("The context is not valid for raw text yet!");
    if (!hasKey)
        return fail("The key is not set!");
    if (!hasLanguage)
        return fail("The language is not set!");
    table.addTranslation(key.text(), language.text(), content);
    return true;
}

bool UTranslationReader::handleStartTag(const StartTag& tag)
{
    // The tag's name lives in the shared buffer, which its content reuses.
    const FString name(tag.name);
    bool* flag = nullptr;
    FString* field = nullptr;
    bool* fieldSet = nullptr;
    bool blanks = false;
    if (inLanguageTable) {
        if (!name.equals("language"))
            return fail("This tag is not supported in that context!");
        if (tag.attributeCount != 1)
            return fail("The language tag requires a single key/value pair!");
        if (std::strcmp(tag.attributeName, "key") != 0)
            return fail("This tag doesnt support this attribute name!");
        language = tag.attributeValue;
        field = &language;
        fieldSet = &hasLanguage;
    } else if (inStringTable) {
        if (name.equals("String")) {
            if (hasKey)
                return fail("The string key is already set!");
            if (tag.attributeCount != 1)
                return fail("The string tag requires a single 'key' attribute with value!");
            if (std::strcmp(tag.attributeName, "Key") != 0)
                return fail("The string tag doesn't support this attribute name!");
            key = tag.attributeValue;
            field = &key;
            fieldSet = &hasKey;
        } else {
            if (!hasKey)
                return fail("You must set the string key first!");
            if (tag.attributeCount > 0)
                return fail("Attribute/value pairs are not supported in that context!");
            if (hasLanguage)
                return fail("You haven't finished the previous translation!");
            language = name;
            field = &language;
            fieldSet = &hasLanguage;
            blanks = true;
        }
    } else {
        if (tag.attributeCount > 0)
            return fail("This tag doesn't support attributes (or unknown tag)!");
        if (name.equals("LanguageTable"))
            flag = &inLanguageTable;
        else if (name.equals("StringTable"))
            flag = &inStringTable;
        else
            return fail("This tag is not supported in that context!");
    }
    if (flag)
        *flag = true;
    if (fieldSet)
        *fieldSet = true;
    if (blanks)
        keepBlanks = true;
    bool ok = true;
    if (!tag.selfClosing)
        ok = parseLevel(name.text());
    if (flag)
        *flag = false;
    if (fieldSet) {
        *fieldSet = false;
        *field = "";
    }
    if (blanks)
        keepBlanks = false;
    return ok;
}

bool UTranslationReader::parseLevel(const char* element)
{
    if (depth >= kMaxDepth)
        return fail("Too deeply nested tags");
    struct Level
    {
        int32_t& depth;
        explicit Level(int32_t& depth) : depth(depth) { ++depth; }
        ~Level() { --depth; }
    } level(depth);

    for (;;) {
        const int32_t blankStart = position;
        if (!keepBlanks)
            skipBlanks();
        const int32_t c = current();
        if (c == 0)
            return element == nullptr;
        if (c != '<') {
            int32_t textLength = 0;
            if (!readText(blankStart, textLength))
                return element == nullptr;
            if (!handleText(buffer.get(), textLength))
                return false;
            continue;
        }
        const int32_t next = position + 1 < length ? int32_t(static_cast<signed char>(text[position + 1])) : 0;
        if (next == '!') {
            position += 2;
            if (length - position < 2 || text[position] != '-' || text[position + 1] != '-')
                return fail("Non supported '<!' tag");
            position += 2;
            if (!readDelimited("-->", "Too long comment", "Non closed comment"))
                return false;
            continue;
        }
        if (next == '?') {
            position += 2;
            if (!readDelimited("?>", "Too long processing instruction",
                               "Non closed processing instruction ( '<? ... ?>')"))
                return false;
            continue;
        }
        if (next == '/') {
            position += 2;
            int32_t taken = 0;
            if (!readName(buffer.get(), kBufferSize, taken))
                return false;
            if (!element || std::strcmp(buffer.get(), element) != 0)
                return fail("Non expected end tag");
            skipBlanks();
            if (current() != '>')
                return fail("syntax error at end tag");
            advance();
            return true;
        }
        advance();
        StartTag tag;
        if (!readStartTag(tag) || !handleStartTag(tag))
            return false;
    }
}

FString UTranslationReader::formatError(const char* why, const char* source, int32_t sourceLength, int32_t failure)
{
    if (!source || sourceLength < 0)
        sourceLength = 0;
    if (failure < 0)
        failure = 0;
    if (failure > sourceLength)
        failure = sourceLength;
    // Back to the start of the failure's line, then whole lines further back.
    int32_t start = failure;
    while (start > 0 && !isLineBreak(source[start - 1]))
        --start;
    int32_t steps = 1;
    while (start > 0 && failure - start < kContextLimit) {
        if (steps >= 2 && failure - start >= kContextEnough)
            break;
        while (start > 0 && isLineBreak(source[start - 1]))
            --start;
        while (start > 0 && !isLineBreak(source[start - 1]))
            --start;
        ++steps;
    }
    // The box is shown as a C text, which ends at a NUL byte: the context starts
    // after the last one before the failure and the text after it ends at the next,
    // so the marker always shows.
    for (int32_t i = failure; i > start; --i) {
        if (source[i - 1] == '\0') {
            start = i;
            break;
        }
    }
    int32_t following = sourceLength - failure < kFollowing ? sourceLength - failure : kFollowing;
    for (int32_t i = 0; i < following; ++i) {
        if (source[failure + i] == '\0') {
            following = i;
            break;
        }
    }
    std::string box = "An error occurred while parsing translation:\n";
    box += why ? why : "";
    box += "\n\n";
    box.append(source + start, size_t(failure - start));
    box += kMarker;
    box.append(source + failure, size_t(following));
    FString out;
    out.assign(box.data(), int32_t(box.size()));
    return out;
}
