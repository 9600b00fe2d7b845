/*
 * Scans XML text in one forward pass and reports what it finds through virtual callbacks. The
 * cursor (position, with its byte in current) is shared by all nesting levels, while each level
 * has its own token buffer. parseLevel loops over the markup, choosing a branch by its first
 * characters. When startElement calls parse with the element's name, a nested level takes over the
 * cursor, consumes the content and the matching end tag, and the outer level carries on behind it.
 * Errors leave a message and unwind as false through the callbacks.
 */
#include "sampler/files/FxmlParser.h"

#include <cstring>

namespace {

bool isBlank(int32_t c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// Bytes from 128 up arrive here as negative numbers because current is sign-extended, so the cast
// to uint8_t comes first: 0xC3 arrives as -61 and becomes 195, a name byte. Multi-byte UTF-8 names
// therefore pass byte by byte. Digits may start a name too.
bool isNameStart(int32_t c)
{
    const uint8_t byte = uint8_t(c);
    if (c == 0)
        return false;
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_'
        || byte == ':' || byte >= 128;
}

bool isNameChar(int32_t c)
{
    return isNameStart(c) || c == '-' || c == '.';
}

struct NamedEntity
{
    const char* name;
    char character;
};

constexpr NamedEntity kEntities[] = {
    {"excl", '!'},   {"quot", '"'},   {"num", '#'},    {"dollar", '$'}, {"percnt", '%'}, {"amp", '&'},
    {"apos", '\''},  {"lpar", '('},   {"rpar", ')'},   {"ast", '*'},    {"plus", '+'},   {"comma", ','},
    {"hyphen", '-'}, {"period", '.'}, {"sol", '/'},    {"colon", ':'},  {"semi", ';'},   {"lt", '<'},
    {"equals", '='}, {"gt", '>'},     {"quest", '?'},  {"commat", '@'}, {"lsqb", '['},   {"rsqb", ']'},
    {"bsol", '\\'},  {"circ", '^'},   {"horbar", '_'}, {"grave", '`'},  {"lcub", '{'},   {"rcub", '}'},
    {"verbar", '|'}, {"tilde", '~'},
};

int32_t hexValue(int32_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Leaves the nesting count as it was on every way out of a level.
struct DepthGuard
{
    explicit DepthGuard(int32_t& depth) : depth(depth) { ++depth; }
    ~DepthGuard() { --depth; }
    int32_t& depth;
};

} // namespace

FxmlParser::FxmlParser(const char* text, int32_t length)
{
    if (!text)
        length = 0;
    else if (length <= 0)
        length = int32_t(std::strlen(text));
    // Null text becomes an empty string, so start, end and position are valid pointers in every
    // case. With a positive length the text needs no closing zero, because end bounds the reads.
    start = text ? text : "";
    end = start + length;
    position = start;
    current = position < end ? int32_t(int8_t(*position)) : 0;
}

int32_t FxmlParser::nextChar()
{
    if (position < end)
        ++position;
    // A zero byte inside the text also makes current 0, so parseLevel stops there just as it does
    // at the end.
    current = position < end ? int32_t(int8_t(*position)) : 0;
    return current;
}

void FxmlParser::advance(int32_t count)
{
    while (count-- > 0)
        nextChar();
}

bool FxmlParser::lookingAt(const char* text) const
{
    const size_t n = std::strlen(text);
    // The remaining length is tested first, so memcmp does not read past the end.
    return size_t(end - position) >= n && std::memcmp(position, text, n) == 0;
}

void FxmlParser::skipBlanks()
{
    while (isBlank(current))
        nextChar();
}

int32_t FxmlParser::readName(char* buffer, int32_t limit)
{
    int32_t length = 0;
    while (isNameChar(current)) {
        // One byte is kept for the closing zero: a limit of 4096 takes names of up to 4095 bytes.
        if (length + 1 >= limit)
            return -1;
        buffer[length++] = char(current);
        nextChar();
    }
    buffer[length] = 0;
    return length;
}

int32_t FxmlParser::collectUntil(const char* terminator, char* buffer, int32_t limit)
{
    const int32_t terminatorLength = int32_t(std::strlen(terminator));
    int32_t length = 0;
    for (;;) {
        // Tests the position and not current, so a zero byte within a comment does not end it.
        if (position >= end)
            return -1;
        // Looked for before the room is tested, so content that exactly fills the buffer, zero
        // included, is still accepted.
        if (lookingAt(terminator)) {
            buffer[length] = 0;
            advance(terminatorLength);
            return 1;
        }
        if (length + 1 >= limit)
            return 0;
        buffer[length++] = *position;
        nextChar();
    }
}

bool FxmlParser::readEntity(char& out)
{
    // The current character is '&'.
    nextChar();
    if (current == '#') {
        nextChar();
        uint8_t value = 0;
        if (current == 'x') {
            nextChar();
            for (int32_t digit = hexValue(current); digit >= 0; digit = hexValue(current)) {
                value = uint8_t(value * 16 + digit);
                nextChar();
            }
        } else {
            while (current >= '0' && current <= '9') {
                // Digits accumulate in eight bits: "&#65;" goes 6, then 6 * 10 + 5 = 65, which is
                // 'A'. The hexadecimal form "&#x41;" gives 4 * 16 + 1, the same character.
                value = uint8_t(value * 10 + (current - '0'));
                nextChar();
            }
        }
        out = char(value);
    } else {
        char name[kMaxEntityName + 1];
        int32_t length = 0;
        while (length < kMaxEntityName && current != ';' && current != 0 && isNameChar(current)) {
            name[length++] = char(current);
            nextChar();
        }
        name[length] = 0;
        // A well-formed entity that is not in the table yields '?' and does not stop the scan;
        // only a missing ';' is an error. A name longer than kMaxEntityName fails that way, since
        // the loop stops before its ';'.
        out = '?';
        for (const NamedEntity& entity : kEntities)
            if (std::strcmp(entity.name, name) == 0) {
                out = entity.character;
                break;
            }
    }
    if (current != ';')
        return false;
    nextChar();
    return true;
}

bool FxmlParser::readChar(char& out)
{
    if (current == '&')
        return readEntity(out);
    out = char(current);
    nextChar();
    return true;
}

bool FxmlParser::readCharData(char* buffer, int32_t limit)
{
    int32_t length = 0;
    // Stops after 4093 characters when the limit is 4096. parseLevel then comes round again for
    // the rest, so characterData may receive one long text in several pieces.
    while (current != 0 && current != '<' && !lookingAt("]]>") && limit - length >= 4) {
        if (!readChar(buffer[length])) {
            buffer[length] = 0;
            fail("Bad token encountered");
            return false;
        }
        ++length;
    }
    if (length >= limit) {
        fail("Char Data too longDONT");
        return false;
    }
    buffer[length] = 0;
    return true;
}

bool FxmlParser::readAttributeValue(char* buffer, int32_t limit)
{
    if (current != '\'' && current != '"') {
        fail("Attribute value invalid");
        return false;
    }
    // Only the same kind of quote ends the value, so 'a"b' holds a double quote. One written as
    // &quot; is consumed whole by readChar and is not compared with the closing quote.
    const int32_t quote = current;
    nextChar();
    int32_t length = 0;
    while (current != quote && current != '<' && current != 0 && limit - length >= 4) {
        if (!readChar(buffer[length])) {
            fail("Bad token encountered");
            return false;
        }
        ++length;
    }
    if (length >= limit) {
        fail("Attribute value too longDONT");
        return false;
    }
    buffer[length] = 0;
    nextChar();
    return true;
}

bool FxmlParser::parse(const char* expectedEndTag)
{
    // The outermost call counts as a level, so with 32 levels open the next parse fails before it
    // puts another buffer on the stack.
    if (depth >= kMaxNesting) {
        fail("Elements nested too deeply");
        return false;
    }
    DepthGuard guard(depth);
    return parseLevel(expectedEndTag);
}

bool FxmlParser::parseLevel(const char* expectedEndTag)
{
    // Stays unchanged while a nested level runs, so an element name handed to parse from
    // startElement remains valid as its expectedEndTag.
    char buffer[kTokenBufferSize];
    const char* names[kMaxAttributes];
    const char* values[kMaxAttributes];

    for (;;) {
        // Blanks between two pieces of markup are dropped, but those before text are kept: "  hi<"
        // is delivered as "  hi".
        const char* remembered = position;
        skipBlanks();
        if (current == 0)
            return expectedEndTag == nullptr;

        if (current != '<') {
            // Leading blanks belong to the data.
            position = remembered;
            current = int32_t(int8_t(*position));
            // readCharData stops in front of "]]>", so without this test the loop would deliver
            // empty text again and again without moving on.
            if (lookingAt("]]>")) {
                fail("Non expected ']]>'");
                return false;
            }
            if (!readCharData(buffer, kTokenBufferSize))
                return expectedEndTag == nullptr;
            if (!characterData(buffer))
                return false;
            continue;
        }

        if (lookingAt("<!--")) {
            advance(4);
            const int32_t result = collectUntil("-->", buffer, kTokenBufferSize);
            if (result == 0) {
                fail("Too longDONT comment");
                return false;
            }
            if (result < 0) {
                fail("Non closed comment");
                return false;
            }
            comment(buffer);
            continue;
        }
        // Must follow the test for "<!--", which begins the same way. DOCTYPE declarations and
        // CDATA sections end here.
        if (lookingAt("<!")) {
            fail("Non supported '<!' tag");
            return false;
        }

        if (lookingAt("</")) {
            advance(2);
            const int32_t length = isNameStart(current) ? readName(buffer, kTokenBufferSize) : -1;
            // The length is tested first because buffer holds no name when it is -1. The end tag
            // is accepted only by the level waiting for it, so startElement has to call parse for
            // an element that is not empty.
            if (length < 0 || !expectedEndTag || std::strcmp(buffer, expectedEndTag) != 0) {
                fail("Non expected end tag");
                return false;
            }
            skipBlanks();
            if (current != '>') {
                fail("syntax error at end tag");
                return false;
            }
            nextChar();
            return true;
        }

        if (lookingAt("<?")) {
            advance(2);
            const int32_t result = collectUntil("?>", buffer, kTokenBufferSize);
            if (result == 0) {
                fail("Too longDONT processing instruction");
                return false;
            }
            if (result < 0) {
                fail("Non closed processing instruction ( '<? ... ?>')");
                return false;
            }
            processingInstruction(buffer);
            continue;
        }

        // A start tag.
        nextChar();
        if (!isNameStart(current)) {
            fail("Name is not legal");
            return false;
        }
        int32_t used = readName(buffer, kTokenBufferSize);
        if (used < 0) {
            fail("Name too longDONT");
            return false;
        }
        const char* elementName = buffer;
        // The buffer packs zero-terminated strings one after another, with used as the next free
        // byte. For <a b="c">, used is 2 after the element name, 4 after the attribute name and 6
        // after the value.
        ++used;
        int32_t count = 0;
        bool isEmpty = false;
        for (;;) {
            skipBlanks();
            if (current == '>')
                break;
            if (current == '/' && lookingAt("/>")) {
                isEmpty = true;
                // Steps from '/' to '>', so both ways out of the loop leave current on the '>'.
                nextChar();
                break;
            }
            if (count == kMaxAttributes) {
                fail("Too many attribute/value pairs");
                return false;
            }
            if (!isNameStart(current)) {
                fail("Name is not legal");
                return false;
            }
            const int32_t nameLength = readName(buffer + used, kTokenBufferSize - used);
            if (nameLength < 0) {
                fail("Name too longDONT");
                return false;
            }
            names[count] = buffer + used;
            used += nameLength + 1;
            skipBlanks();
            if (current != '=') {
                fail("Attribute field not valid");
                return false;
            }
            nextChar();
            skipBlanks();
            // A name that fits exactly leaves used at 4096, with no byte left even for an empty
            // value's zero.
            if (kTokenBufferSize - used < 1) {
                fail("Attribute value too longDONT");
                return false;
            }
            values[count] = buffer + used;
            if (!readAttributeValue(buffer + used, kTokenBufferSize - used))
                return false;
            used += int32_t(std::strlen(buffer + used)) + 1;
            ++count;
        }
        // Consumed before startElement, because a nested parse starts reading at the cursor and
        // must find the element's content there.
        nextChar(); // the '>'
        if (!startElement(elementName, isEmpty, count, names, values))
            return false;
    }
}
