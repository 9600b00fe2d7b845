/*
 * Reads XML from an FStream through a sliding buffer, splits it into tokens and pushes elements,
 * text and comments to virtual callbacks. parse() loops on readContentToken and gives each token
 * to its handler; a start tag then reads its attributes with readTagToken until the tag closes.
 * The names of open elements lie one behind another in a shared store, and the innermost one
 * decides where text ends and which end tag fits. An error code set by a step or a callback ends
 * the loop. FXmlHostParser passes the callbacks on to a handler interface and needs init before
 * parse.
 */
#include "framework/foundation/FXmlParser.h"

#include "framework/core/FFileType.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Rows 1-34: markup and punctuation; then the Latin-1 characters 160-255 in
// code order (173 has no row; 189 has the second name "half", read only).
//
// 192-194: files of earlier versions spell 193 "Agrave" and 194 "Aacute", and
// they must keep reading that way, so neither name can stand for 192. Its row
// carries "iquest", which is found first as 191 on reading, and it is not
// escaped by name: the writer gives it the character reference, which reads
// back as 192 everywhere.
constexpr FXmlEntity kEntities[] = {
    {34, "quot", true},     {38, "amp", true},     {60, "lt", true},       {62, "gt", true},
    {92, "bsol", false},    {39, "apos", false},   {33, "excl", false},    {35, "num", false},
    {36, "dollar", true},   {37, "percnt", false}, {40, "lpar", false},    {41, "rpar", false},
    {42, "ast", false},     {43, "plus", false},   {44, "comma", false},   {45, "hyphen", false},
    {46, "period", false},  {47, "sol", false},    {58, "colon", false},   {59, "semi", false},
    {61, "equals", false},  {63, "quest", false},  {64, "commat", false},  {91, "lsqb", false},
    {93, "rsqb", false},    {94, "circ", true},    {95, "horbar", false},  {96, "grave", true},
    {123, "lcub", false},   {124, "verbar", false}, {125, "rcub", false},  {126, "tilde", false},
    {10, "nl", true},       {13, "cr", true},

    {160, "nbsp", true},    {161, "iexcl", true},  {162, "cent", true},    {163, "pound", true},
    {164, "curren", true},  {165, "yen", true},    {166, "brvbar", true},  {167, "sect", true},
    {168, "uml", true},     {169, "copy", true},   {170, "ordf", true},    {171, "laquo", true},
    {172, "not", true},     {174, "reg", true},    {175, "macr", true},    {176, "deg", true},
    {177, "plusmn", true},  {178, "sup2", true},   {179, "sup3", true},    {180, "acute", true},
    {181, "micro", true},   {182, "para", true},   {183, "middot", true},  {184, "cedil", true},
    {185, "sup1", true},    {186, "ordm", true},   {187, "raquo", true},   {188, "frac14", true},
    {189, "frac12", true},  {189, "half", true},   {190, "frac34", true},  {191, "iquest", true},
    {192, "iquest", false}, {193, "Agrave", true}, {194, "Aacute", true},  {195, "Atilde", true},
    {196, "Auml", true},    {197, "Aring", true},  {198, "AElig", true},   {199, "Ccedil", true},
    {200, "Egrave", true},  {201, "Eacute", true}, {202, "Ecirc", true},   {203, "Euml", true},
    {204, "Igrave", true},  {205, "Iacute", true}, {206, "Icirc", true},   {207, "Iuml", true},
    {208, "ETH", true},     {209, "Ntilde", true}, {210, "Ograve", true},  {211, "Oacute", true},
    {212, "Ocirc", true},   {213, "Otilde", true}, {214, "Ouml", true},    {215, "times", true},
    {216, "Oslash", true},  {217, "Ugrave", true}, {218, "Uacute", true},  {219, "Ucirc", true},
    {220, "Uuml", true},    {221, "Yacute", true}, {222, "THORN", true},   {223, "szlig", true},
    {224, "agrave", true},  {225, "aacute", true}, {226, "acirc", true},   {227, "atilde", true},
    {228, "auml", true},    {229, "aring", true},  {230, "aelig", true},   {231, "ccedil", true},
    {232, "egrave", true},  {233, "eacute", true}, {234, "ecirc", true},   {235, "euml", true},
    {236, "igrave", true},  {237, "iacute", true}, {238, "icirc", true},   {239, "iuml", true},
    {240, "eth", true},     {241, "ntilde", true}, {242, "ograve", true},  {243, "oacute", true},
    {244, "ocirc", true},   {245, "otilde", true}, {246, "ouml", true},    {247, "divide", true},
    {248, "oslash", true},  {249, "ugrave", true}, {250, "uacute", true},  {251, "ucirc", true},
    {252, "uuml", true},    {253, "yacute", true}, {254, "thorn", true},   {255, "yuml", true},
};
constexpr int32_t kEntityCount = int32_t(sizeof(kEntities) / sizeof(kEntities[0]));
// 34 markup rows, 95 rows for 160-255 without 173, and the second name of 189: 34 + 95 + 1 = 130.
static_assert(kEntityCount == 130);
// findEntity turns longer names away before it scans the table, so a new row with a longer name is
// not found until this grows with it.
constexpr int32_t kLongestEntityName = 6;

// Takes the -1 that peekByte and nextByte give at the end of input as "no", which is what ends the
// loops that skip blanks.
inline bool isBlank(int c)
{
    return c == ' ' || c == '\t';
}

inline bool isLineBreak(int c)
{
    return c == '\r' || c == '\n';
}

inline bool isAsciiLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The bytes of the reference between "&" and ";" into out (4 bytes at most);
// 0 when it cannot be decoded. Numbers up to 255 are one byte, as the writer
// escapes single bytes; larger code points (from files made elsewhere) are
// their UTF-8 form, never a truncated byte.
int32_t decodeReference(const char* text, int32_t length, char* out)
{
    if (length <= 0)
        return 0;
    if (text[0] != '#') {
        const uint8_t character = FXmlParser::findEntity(text, length);
        if (character == 0)
            return 0;
        out[0] = char(character);
        return 1;
    }
    // Only a small x marks hex. In "#X41" the X is tried as a decimal digit, fails, and the
    // reference stays undecoded.
    const bool hex = length > 1 && text[1] == 'x';
    int32_t i = hex ? 2 : 1;
    if (i >= length)
        return 0;
    uint32_t value = 0;
    for (; i < length; ++i) {
        const int digit = hex ? platform::hexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return 0;
        // Checking after each digit keeps this from overflowing: the value before the step is at
        // most 0x10FFFF, and sixteen times that plus 15 still fits 32 bits.
        value = value * (hex ? 16 : 10) + uint32_t(digit);
        if (value > 0x10FFFF)
            return 0;
    }
    // A zero byte would cut the decoded value short wherever it is read as a C string.
    if (value == 0)
        return 0;
    if (value < 0x100) {
        out[0] = char(value);
        return 1;
    }
    // From here on the code point is spread over UTF-8 bytes, six bits in each byte after the
    // first. "#x20AC" takes the three-byte form: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, which is E2 82
    // AC.
    if (value < 0x800) {
        out[0] = char(0xC0 | (value >> 6));
        out[1] = char(0x80 | (value & 0x3F));
        return 2;
    }
    // Surrogate halves are not characters and have no UTF-8 form. Two-byte values have already
    // returned, so this guards the three-byte range.
    if (value >= 0xD800 && value <= 0xDFFF)
        return 0;
    if (value < 0x10000) {
        out[0] = char(0xE0 | (value >> 12));
        out[1] = char(0x80 | ((value >> 6) & 0x3F));
        out[2] = char(0x80 | (value & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (value >> 18));
    out[1] = char(0x80 | ((value >> 12) & 0x3F));
    out[2] = char(0x80 | ((value >> 6) & 0x3F));
    out[3] = char(0x80 | (value & 0x3F));
    return 4;
}

// Copies the bytes into the string, reusing its block where the allocator can.
void setStringBytes(FString& string, const char* bytes, int32_t length)
{
    char* block = string.takeBuffer();
    // The block belongs to this function between takeBuffer and adopt. realloc accepts a null
    // block as a plain allocation, and on failure it leaves the old one alive, which is why that
    // one is freed by hand.
    char* grown = static_cast<char*>(std::realloc(block, size_t(length) + 1));
    if (!grown) {
        std::free(block);
        return;
    }
    std::memcpy(grown, bytes, size_t(length));
    grown[length] = 0;
    string.adopt(grown);
}

// The end tag names its element over the element name's length, compared in
// the default mode.
bool endTagMatches(const char* name, int32_t nameLength, const char* tagText, int32_t tagLength)
{
    // tagText is the token behind "</" and still carries its ">". The length check keeps the
    // compare below from reading past the tag.
    if (tagLength < nameLength)
        return false;
    if (isCaseSensitiveMode(kCompareDefault))
        return std::memcmp(name, tagText, size_t(nameLength)) == 0;
    FString popped(name, nameLength);
    return popped.compareN(tagText, nameLength, kCompareDefault) == 0;
}

// ---- Start-up: the file type and the host classes ----

FFileType xmlFileType("XML File", nullptr, "xml", nullptr, "text/xml");

bool registerXmlFileType()
{
    // The registry gets the address of a static object, not of a local one, so it stays valid
    // after this function returns.
    registerFileType(&xmlFileType);
    return true;
}

FPreInitializer xmlFileTypeHook(&registerXmlFileType, "FXmlParser");

FUnknown* createHostParser()
{
    FXmlHostParser* parser = new (std::nothrow) FXmlHostParser();
    // The cast goes through IXmlParser, the same base queryInterface hands out, so both ways to
    // the object give one pointer.
    return parser ? static_cast<IXmlParser*>(parser) : nullptr;
}

void registerHostParserClasses()
{
    registerHostClass(FXmlHostParser::kClassId, &createHostParser);
    registerHostClass(FXmlHostParser::kClassId2, &createHostParser);
}

// The variable exists for its initialiser: the registration runs while the program's static
// objects are set up.
const char* const hostParserInit = registerInitFunction("FXmlHostParser", &registerHostParserClasses);

} // namespace

// readContentToken gives the kinds from Text to DoctypeOpen and readTagToken those from Attribute
// on; the first four come from both. End also stands for input that stops in the middle of a
// token.
enum class FXmlParser::Token : uint8_t
{
    End,
    Error,
    Whitespace,
    Newline,
    Text,
    StartTag,    // "<" name
    EndTag,      // "</" name ">"
    DeclOpen,    // "<?" name
    CommentOpen, // "<!--"
    CDataOpen,   // "<![CDATA["
    DoctypeOpen, // "<!DOCTYPE"
    Attribute,   // name "=" quote value quote
    EmptyTagEnd, // "/>"
    TagEnd,      // ">"
    DeclEnd,     // "?>"
};

// ---- FXmlParser: construction ----

FXmlParser::FXmlParser(FStream* input, int32_t blockSize)
    : input(input), blockSize(blockSize > 0 ? std::min(blockSize, 1 << 20) : kDefaultBlockSize)
{
    if (input)
        input->addReference();
    // Room for a block behind the longest look-ahead (an end tag's name).
    capacity = uint32_t(this->blockSize) + kTokenSize + 16;
    buffer = static_cast<uint8_t*>(std::malloc(capacity));
    // Without a buffer fill() refuses to read, so a parse behaves as on empty input instead of
    // writing through null.
    if (!buffer)
        capacity = 0;
    token[0] = 0;
}

FXmlParser::~FXmlParser()
{
    // Once a tag is done its attributes lie in attributePool again, so the lists are simply
    // deleted and the pool drops the references.
    for (CmArray* list : tagLists)
        delete list;
    for (FXmlAttribute* attribute : attributePool)
        attribute->removeReference();
    if (input)
        input->removeReference();
    std::free(buffer);
}

void FXmlParser::setInput(FStream* stream)
{
    // Taken before the old one is dropped: when the same stream is set again, its count must not
    // reach zero in between.
    if (stream)
        stream->addReference();
    if (input)
        input->removeReference();
    input = stream;
    dropBufferedInput();
}

void FXmlParser::dropBufferedInput()
{
    position = end = rawEnd = 0;
    inputEnded = false;
    zeroSeen = false;
}

// Moves the stream back to the first byte the parser has not consumed, so that other code can read
// on from there.
bool FXmlParser::syncInputPosition()
{
    if (!input)
        return false;
    // Must come before the drop, because the position is worked out from the unread bytes in the
    // buffer.
    const int64_t at = getPosition();
    dropBufferedInput();
    return input->seek(at, FStreamer::kSeekSet) >= 0;
}

// ---- Queries ----

const char* FXmlParser::getErrorText(int32_t code)
{
    switch (code) {
    case kErrorMalformed: return "Xml data malformed!";
    case kErrorRefused: return "Unexpected tag or invalid attributes!";
    case kErrorUnexpectedEnd: return "Unexpected end of file!";
    case kErrorMissingAttributes: return "Not enough actual attributes in tag!";
    case kErrorUnexpectedTag: return "Unexpected Tag!";
    default: return "";
    }
}

void FXmlParser::formatErrorLine(FString& out) const
{
    // lineCount counts the breaks passed, so it is 0 on the first line.
    out.printf("Line %d", lineCount + 1);
}

FString FXmlParser::getCurrentElement() const
{
    int32_t length = 0;
    const char* name = innermostName(&length);
    return name ? FString(name, length) : FString();
}

// The stream is ahead of the parser by the bytes still buffered. With the stream at 4096 and 1000
// bytes unread the result is 3096.
int64_t FXmlParser::getPosition() const
{
    // Measured to rawEnd, not end, so bytes behind a zero count as unread. If a first block of 100
    // bytes has its zero at offset 40 and all before it is consumed, unread is 60 and the position
    // is 40, the zero itself.
    const int64_t unread = int64_t(rawEnd) - int64_t(position);
    if (!input)
        return 0;
    const int64_t at = input->tell() - unread;
    return at < 0 ? 0 : at;
}

const FXmlEntity* FXmlParser::getEntityTable(int32_t* count)
{
    if (count)
        *count = kEntityCount;
    return kEntities;
}

// Returns 0 for an unknown name. The match is case-sensitive, since "Agrave" and "agrave" are
// different rows, and the first row that fits wins, which makes "iquest" 191.
uint8_t FXmlParser::findEntity(const char* name, int32_t length)
{
    if (!name || length <= 0 || length > kLongestEntityName)
        return 0;
    // The check for the terminator rejects prefixes: "am" equals the first two characters of
    // "amp", but the row goes on with "p".
    for (const FXmlEntity& row : kEntities)
        if (std::strncmp(row.name, name, size_t(length)) == 0 && row.name[length] == 0)
            return row.character;
    return 0;
}

// ---- Default callbacks ----

bool FXmlParser::startElement(const char*, CmArray&, bool, void*)
{
    return true;
}

bool FXmlParser::endElement(const char*, void*)
{
    return true;
}

void FXmlParser::characters(const char*, int32_t, void*) {}

void FXmlParser::comment(const char*, int32_t, bool, void*) {}

// ---- Input ----

bool FXmlParser::fill()
{
    // Appends up to one block behind the unread bytes and tells whether any became readable. It
    // may move those bytes to the front, so pointers into the buffer are void after a call, while
    // position stays right.
    if (zeroSeen || inputEnded || !input || !buffer)
        return false;
    if (position == end) {
        position = end = rawEnd = 0;
    } else if (capacity - end < uint32_t(blockSize) && position > 0) {
        // Too little room for a whole block at the back: the unread bytes slide down over the
        // consumed ones.
        std::memmove(buffer, buffer + position, end - position);
        end -= position;
        position = 0;
        rawEnd = end;
    }
    const uint32_t room = std::min(capacity - end, uint32_t(blockSize));
    if (room == 0)
        return false;
    const int64_t got = input->read(buffer + end, room);
    if (got < 1) {
        // Remembered so that the stream is not asked again at each peek; the next parse() clears
        // it.
        inputEnded = true;
        return false;
    }
    const uint32_t count = uint32_t(std::min<int64_t>(got, room));
    rawEnd = end + count;
    // A zero byte ends the input.
    if (const void* zero = std::memchr(buffer + end, 0, count)) {
        // end stops at the zero, while rawEnd keeps the true count for getPosition. When the zero
        // is the block's first byte nothing became readable, and the result is false.
        zeroSeen = true;
        const uint32_t before = end;
        end = uint32_t(static_cast<const uint8_t*>(zero) - buffer);
        return end > before;
    }
    end = rawEnd;
    return true;
}

int FXmlParser::nextByteSlow()
{
    while (position >= end)
        if (!fill())
            return -1;
    return buffer[position++];
}

int FXmlParser::peekByteSlow()
{
    while (position >= end)
        if (!fill())
            return -1;
    return buffer[position];
}

// Makes n bytes readable from position on without consuming them, for look-ahead. False when the
// input ends first. Like fill, it may move the bytes.
bool FXmlParser::ensure(uint32_t n)
{
    // capacity minus one block is kTokenSize + 16. Up to that size there is room for a whole block
    // behind the partial look-ahead, so the loop can make progress.
    if (n > capacity - uint32_t(blockSize))
        return false;
    while (end - position < n) {
        if (position > 0 && capacity - end < n) {
            std::memmove(buffer, buffer + position, end - position);
            end -= position;
            position = 0;
            rawEnd = end;
        }
        if (!fill())
            return false;
    }
    return true;
}

// Counts a CR LF pair once by swallowing a second, different break character. Two equal ones, as
// in LF LF, are two lines, and the second is left for the next token.
void FXmlParser::countLineBreak(int c)
{
    ++lineCount;
    const int next = peekByte();
    if (isLineBreak(next) && next != c)
        ++position;
}

// ---- Open elements ----

void FXmlParser::trimNames()
{
    // Cuts the store right behind the innermost open name. With "root" and "item" stored and
    // "item" popped, the start is 0 and the length 4, so 4 + 1 = 5 bytes stay. Call it after
    // nameStarts has changed.
    int32_t length = 0;
    const char* name = innermostName(&length);
    names.resize(name ? size_t(name - names.data()) + size_t(length) + 1 : 0);
}

// The pointer leads into the shared store and holds only until a name is added or cut. Null with
// length 0 when no element is open.
const char* FXmlParser::innermostName(int32_t* length) const
{
    if (nameStarts.empty()) {
        *length = 0;
        return nullptr;
    }
    const uint32_t start = nameStarts.back();
    // The name's terminator is the last byte that belongs to it.
    const char* name = names.data() + start;
    *length = int32_t(std::strlen(name));
    return name;
}

// ---- Tokens ----

FXmlParser::Token FXmlParser::readContentToken()
{
    const int c = nextByte();
    if (c < 0)
        return Token::End;
    // With kWhitespaceAsText a blank falls through and starts a text token; otherwise blanks ahead
    // of text are dropped here. Line breaks do not start a text token in either mode.
    if (isBlank(c) && !(options & kWhitespaceAsText)) {
        while (isBlank(peekByte()))
            ++position;
        return Token::Whitespace;
    }
    if (isLineBreak(c)) {
        countLineBreak(c);
        return Token::Newline;
    }
    if (c != '<')
        return readTextToken(c);
    return readMarkupToken();
}

FXmlParser::Token FXmlParser::readTagToken()
{
    const int c = nextByte();
    if (c < 0)
        return Token::End;
    // Blanks separate attributes whatever the content option says.
    if (isBlank(c)) {
        while (isBlank(peekByte()))
            ++position;
        return Token::Whitespace;
    }
    if (isLineBreak(c)) {
        countLineBreak(c);
        return Token::Newline;
    }
    // The ">" must follow at once. Both endings are reported whatever tag is being read;
    // processStartTag refuses "?>" and skipDeclaration refuses "/>".
    if (c == '/' || c == '?') {
        const int d = nextByte();
        if (d < 0)
            return Token::End;
        if (d != '>')
            return Token::Error;
        return c == '/' ? Token::EmptyTagEnd : Token::DeclEnd;
    }
    if (c == '>')
        return Token::TagEnd;
    return readAttributeToken(c);
}

// A text token runs to a line break, to the end tag of the innermost element
// or to a "<" outside any element, or until it is full. Any other "<" is text.
FXmlParser::Token FXmlParser::readTextToken(int first)
{
    token[0] = char(first);
    tokenLength = 1;
    for (;;) {
        if (tokenLength == kTokenSize)
            break;
        if (position >= end && peekByteSlow() < 0)
            return Token::End; // the text of an unfinished token is dropped
        // Taken after the peek above, as a refill can move the bytes. The limit is the nearer of
        // the buffered end and the room left in the token, so reaching it just means another
        // round.
        const uint8_t* from = buffer + position;
        const uint8_t* limit = from + std::min<uint32_t>(end - position, uint32_t(kTokenSize - tokenLength));
        const uint8_t* at = from;
        while (at < limit && *at != '<' && *at != '\n' && *at != '\r')
            ++at;
        const uint32_t run = uint32_t(at - from);
        std::memcpy(token + tokenLength, from, run);
        tokenLength += int32_t(run);
        // Advanced before the test for an end tag, which looks from position and may slide the
        // buffer. After that test at is stale, so the code below goes on with position.
        position += run;
        if (at == limit)
            continue;
        if (*at != '<' || nameStarts.empty() || startsInnermostEndTag())
            break;
        // There is room for this byte: the scan stopped short of limit, so the token was not full.
        // Inside an element a, "x < y</a>" gives the single token "x < y".
        token[tokenLength++] = '<';
        ++position;
    }
    // tokenLength can be kTokenSize here, so the array needs one byte more than that for the
    // terminator.
    token[tokenLength] = 0;
    return Token::Text;
}

// Tells whether "</" and the innermost name lie at position, without consuming them. An element
// must be open. When the input ends before that many bytes the "<" is taken as text.
bool FXmlParser::startsInnermostEndTag()
{
    int32_t length = 0;
    const char* name = innermostName(&length);
    // A stored name has at most kTokenSize - 1 bytes, because its token also held the "<". So
    // length + 2 stays within what ensure accepts.
    if (!ensure(uint32_t(length) + 2))
        return false;
    return buffer[position + 1] == '/' && std::memcmp(buffer + position + 2, name, size_t(length)) == 0;
}

// Collects bytes into the token up to (not including) a delimiter. A tag
// name ends at a blank, a line break, "/" or ">"; a declaration name at a
// blank or a line break.
bool FXmlParser::collectName(bool tagName)
{
    for (;;) {
        const int c = peekByte();
        if (c < 0)
            return false;
        if (isBlank(c) || isLineBreak(c) || (tagName && (c == '/' || c == '>')))
            return true;
        if (tokenLength == kTokenSize)
            return true; // reported by the caller as full
        token[tokenLength++] = char(c);
        ++position;
    }
}

FXmlParser::Token FXmlParser::readMarkupToken()
{
    // The token keeps its markup, so a start tag's name begins at token + 1 and an end tag's at
    // token + 2.
    token[0] = '<';
    tokenLength = 1;
    const int d = peekByte();
    if (d < 0)
        return Token::End;
    if (d == '/') {
        ++position;
        token[tokenLength++] = '/';
        for (;;) {
            const int c = nextByte();
            if (c < 0)
                return Token::End;
            // An end tag has to be closed right behind its name: "</a >" is an error, and so is
            // one that does not fit the token.
            if (isBlank(c) || isLineBreak(c) || tokenLength == kTokenSize)
                return Token::Error;
            token[tokenLength++] = char(c);
            if (c == '>')
                break;
        }
        token[tokenLength] = 0;
        return Token::EndTag;
    }
    if (d == '!') {
        ++position;
        const int kind = peekByte();
        if (kind < 0)
            return Token::End;
        Token opener;
        int32_t take;
        if (kind == '-') {
            opener = Token::CommentOpen;
            take = 2;
        } else if (kind == '[') {
            opener = Token::CDataOpen;
            take = 7;
        } else if (kind == 'D' || kind == 'd') {
            opener = Token::DoctypeOpen;
            take = 7;
        } else {
            return Token::Error;
        }
        // Steps over the rest of the opener by count: "--" is 2 bytes, "[CDATA[" and "DOCTYPE" are
        // 7 each. What follows is left to the skip function for that kind.
        for (int32_t i = 0; i < take; ++i)
            if (nextByte() < 0)
                return Token::End;
        return opener;
    }
    const bool declaration = d == '?';
    if (declaration) {
        ++position;
        token[tokenLength++] = '?';
    }
    // "/" and ">" end a tag's name but are left unread, since readTagToken needs them to tell
    // "<a/>" from "<a>".
    if (!collectName(!declaration))
        return Token::End;
    if (tokenLength == kTokenSize) {
        // Only a name that ends right at the limit fits.
        const int c = peekByte();
        if (c < 0)
            return Token::End;
        if (!(isBlank(c) || isLineBreak(c) || (!declaration && (c == '/' || c == '>'))))
            return Token::Error;
    }
    token[tokenLength] = 0;
    return declaration ? Token::DeclOpen : Token::StartTag;
}

// Builds one token of name, "=", and the quoted value. Blanks before the "=" are kept for
// parseAttribute to skip, those after it are left out: a = "x" becomes a ="x". The whole must fit
// kTokenSize.
FXmlParser::Token FXmlParser::readAttributeToken(int first)
{
    tokenLength = 0;
    token[tokenLength++] = char(first);
    int c = first;
    while (c != '=') {
        c = nextByte();
        if (c < 0)
            return Token::End;
        if (tokenLength == kTokenSize)
            return Token::Error;
        token[tokenLength++] = char(c);
    }
    // The -1 at the end of input is neither a blank nor a line break, so it leaves the loop and is
    // caught by the next test.
    do
        c = nextByte();
    while (isBlank(c) || isLineBreak(c));
    if (c < 0)
        return Token::End;
    if (c != '"' && c != '\'')
        return Token::Error;
    const int quote = c;
    if (tokenLength == kTokenSize)
        return Token::Error;
    token[tokenLength++] = char(quote);
    // Runs to the same quote that opened the value, so the other kind of quote, "/" and ">" are
    // plain characters inside it.
    for (;;) {
        c = nextByte();
        if (c < 0)
            return Token::End;
        if (tokenLength == kTokenSize)
            return Token::Error;
        token[tokenLength++] = char(c);
        if (c == quote)
            break;
    }
    token[tokenLength] = 0;
    return Token::Attribute;
}

// ---- Parse ----

bool FXmlParser::parse(void* context)
{
    // May be called again after it returned, and from within startElement to handle that element's
    // content in place. Each call starts without an error and goes on with the names still open.
    errorCode = kNoError;
    // A stream that had no more bytes last time is asked again, so a growing input can be parsed
    // on. A zero byte stays the end until the buffered input is dropped.
    if (!zeroSeen)
        inputEnded = false;
    // Lets a nested call stop at its own element. If startElement for a second-level element
    // parses on, depth is 2; the element's end tag leaves 1 name open, 1 + 1 == 2, and the call
    // returns. An outermost call starts at 0, which that sum cannot be.
    const size_t depth = nameStarts.size();
    while (errorCode == kNoError) {
        switch (readContentToken()) {
        // The end of input between elements or in an unfinished content token is no error. The
        // names stay open.
        case Token::End: return true;
        case Token::StartTag: processStartTag(context); break;
        case Token::EndTag:
            if (processEndTag(context, depth))
                return errorCode == kNoError;
            break;
        case Token::Text: deliverText(context); break;
        case Token::Newline:
        case Token::Whitespace: break;
        case Token::DeclOpen: skipDeclaration(); break;
        case Token::CommentOpen: skipComment(context); break;
        case Token::CDataOpen: skipCData(); break;
        case Token::DoctypeOpen: skipDoctype(); break;
        default: errorCode = kErrorMalformed; break;
        }
    }
    return errorCode == kNoError;
}

void FXmlParser::processStartTag(void* context)
{
    // tagNesting counts the start tags being handled at this moment, not the open elements. It
    // passes 1 when a startElement callback parses on, and each level then has a list of its own,
    // so the outer callback's attributes stay intact.
    if (tagNesting >= int32_t(tagLists.size())) {
        CmArray* list = new (std::nothrow) CmArray(0, 10);
        if (!list) {
            errorCode = kErrorMalformed;
            return;
        }
        tagLists.push_back(list);
    }
    // The reference survives a nested call that grows tagLists, because the vector holds pointers
    // and the list itself does not move.
    CmArray& attributes = *tagLists[size_t(tagNesting)];
    ++tagNesting;

    // The name waits behind the open names until it is known to stay open.
    const uint32_t start = uint32_t(names.size());
    names.append(token + 1, size_t(tokenLength - 1));
    names.push_back('\0');

    bool isEmpty = false;
    while (errorCode == kNoError) {
        const Token t = readTagToken();
        if (t == Token::Attribute) {
            if (!parseAttribute(attributes, token, tokenLength))
                errorCode = kErrorMalformed;
        } else if (t == Token::EmptyTagEnd) {
            isEmpty = true;
            break;
        } else if (t == Token::TagEnd) {
            break;
        } else if (t != Token::Newline && t != Token::Whitespace) {
            errorCode = kErrorMalformed;
        }
    }

    // Only an element with content is pushed. An empty one gets its startElement call with isEmpty
    // set and no endElement. The push comes before the callback, so a nested parse already sees
    // the element as open.
    if (errorCode == kNoError && !isEmpty) {
        if (int32_t(nameStarts.size()) >= kMaxDepth)
            errorCode = kErrorMalformed;
        else
            nameStarts.push_back(start);
    }
    if (errorCode == kNoError) {
        // The callback gets its own copy: it may parse on, which moves the store.
        const std::string name(names.c_str() + start);
        // A code the callback has set itself, for example through abort, is kept and not replaced
        // by the general refusal.
        if (!startElement(name.c_str(), attributes, isEmpty, context) && errorCode == kNoError)
            errorCode = kErrorRefused;
    }
    // Drops the name of an empty or failed tag from the store. An open element's name stays, as it
    // is then the innermost.
    trimNames();

    // Back to the pool so that the next tag of the same shape gets the same objects.
    for (int32_t i = attributes.count() - 1; i >= 0; --i)
        attributePool.push_back(static_cast<FXmlAttribute*>(attributes.at(i)));
    // The list must be empty before the level is given back, since the next tag at this level
    // fills the same one and the objects now belong to the pool.
    attributes.removeAll();
    --tagNesting;
}

// Closes the innermost element. True tells parse to leave its loop, either for an error or because
// the element it waited for has ended.
bool FXmlParser::processEndTag(void* context, size_t depth)
{
    if (nameStarts.empty()) {
        errorCode = kErrorMalformed;
        return true;
    }
    const uint32_t start = nameStarts.back();
    // Popped before endElement runs, so getCurrentElement names the parent inside that callback.
    // The name is copied next, because trimNames cuts it from the store.
    nameStarts.pop_back();
    const std::string name(names.c_str() + start);
    trimNames();
    if (!endTagMatches(name.data(), int32_t(name.size()), token + 2, tokenLength - 2))
        errorCode = kErrorMalformed;
    else if (!endElement(name.c_str(), context) && errorCode == kNoError)
        errorCode = kErrorRefused;
    if (errorCode != kNoError)
        return true;
    // depth was taken by the running parse at its start. The root test is apart from it and needs
    // kStopAtRootEnd; without that option parse goes on behind the root to the end of input.
    return ((options & kStopAtRootEnd) && nameStarts.empty()) || nameStarts.size() + 1 == depth;
}

// The first token, then the rest of the run in chunks up to a "<" that starts
// markup; a call of length 0 closes the run.
void FXmlParser::deliverText(void* context)
{
    // A first token can stop at a line break, where a later chunk does not. "one", a line break
    // and "two</a>" arrive as "one", then the break with "two", then the call of length 0.
    characters(token, tokenLength, context);
    if (errorCode != kNoError)
        return;
    // Later chunks reuse the token buffer and carry no terminator. The callback has to go by the
    // length and copy what it wants to keep.
    char* chunk = token;
    int32_t used = 0;
    for (;;) {
        if (position >= end && peekByteSlow() < 0) {
            // A run of text has to end in markup, so input that stops here is an error, unlike in
            // parse itself.
            errorCode = kErrorUnexpectedEnd;
            return;
        }
        const uint8_t* from = buffer + position;
        const uint8_t* limit = from + std::min<uint32_t>(end - position, uint32_t(kTokenSize - used));
        const uint8_t* at = static_cast<const uint8_t*>(std::memchr(from, '<', size_t(limit - from)));
        if (!at)
            at = limit;
        const uint32_t run = uint32_t(at - from);
        std::memcpy(chunk + used, from, run);
        used += int32_t(run);
        position += run;
        if (at < limit) {
            bool markup = false;
            // The byte behind "<" decides: "a < b" stays text, "a <b" ends the run. ensure may
            // slide the buffer, so from here on position counts and at does not. A "<" as the last
            // byte of the input is text.
            if (ensure(2)) {
                const int d = buffer[position + 1];
                markup = d == '/' || d == '?' || d == '!' || d == '_' || isAsciiLetter(d);
            }
            if (markup)
                break;
            // There is room, as the scan stopped before the chunk was full. The chunk may be full
            // now, which the next test handles.
            chunk[used++] = '<';
            ++position;
        }
        if (used == kTokenSize) {
            characters(chunk, used, context);
            if (errorCode != kNoError)
                return;
            used = 0;
        }
    }
    if (used > 0) {
        characters(chunk, used, context);
        if (errorCode != kNoError)
            return;
    }
    // Reached only without an error, so a client must not count on this call after it has aborted.
    characters(chunk, 0, context);
}

// Reads past the declaration as a row of attributes up to "?>". None of them is kept, so an
// encoding named there has no effect on how bytes are read.
void FXmlParser::skipDeclaration()
{
    for (;;) {
        const Token t = readTagToken();
        if (t == Token::DeclEnd)
            return;
        if (t != Token::Attribute && t != Token::Whitespace) {
            errorCode = kErrorMalformed;
            return;
        }
    }
}

void FXmlParser::skipComment(void* context)
{
    // The last three bytes of the comment, newest first.
    int b1 = -1, b2 = -1, b3 = -1;
    // Comments nest here: a "<!--" inside one needs a "-->" of its own, so "<!-- a <!-- b --> c
    // -->" ends at the second "-->".
    int32_t nesting = 0;
    // A reported comment collects in the token buffer. The last two bytes
    // held may be the "--" of its end, so a full buffer keeps them back.
    const bool report = isReportComments();
    int32_t held = 0;
    for (;;) {
        const int c = nextByte();
        if (c < 0) {
            errorCode = kErrorUnexpectedEnd;
            return;
        }
        // Collects every byte except the ">" that ends the whole comment. The two dashes before it
        // are then the last bytes held, and the final call leaves them out.
        if (report && !(c == '>' && b1 == '-' && b2 == '-' && nesting == 0)) {
            if (held == kTokenSize) {
                comment(token, held - 2, false, context);
                token[0] = token[held - 2];
                token[1] = token[held - 1];
                held = 2;
            }
            token[held++] = char(c);
        }
        if (isLineBreak(c)) {
            countLineBreak(c);
            // Forgotten so that dashes on one line and a ">" on the next do not end the comment.
            b1 = b2 = b3 = -1;
            continue;
        }
        if (c == '>' && b1 == '-' && b2 == '-') {
            if (nesting == 0) {
                // For "<!---->" the two bytes held are the closing dashes, so the callback gets
                // length 0 and true for the last piece.
                if (report)
                    comment(token, held - 2, true, context);
                return;
            }
            --nesting;
            b1 = b2 = b3 = -1;
            continue;
        }
        if (c == '-' && b1 == '-' && b2 == '!' && b3 == '<') {
            ++nesting;
            // Cleared so that the dashes of this inner opener cannot also serve as the start of a
            // "-->".
            b1 = b2 = b3 = -1;
            continue;
        }
        b3 = b2;
        b2 = b1;
        b1 = c;
    }
}

// Passes over a CDATA section up to "]]>". Its content is dropped and no callback hears of it;
// only the line count moves on.
void FXmlParser::skipCData()
{
    int b1 = -1, b2 = -1;
    for (;;) {
        const int c = nextByte();
        if (c < 0) {
            errorCode = kErrorUnexpectedEnd;
            return;
        }
        if (isLineBreak(c)) {
            countLineBreak(c);
            b1 = b2 = -1;
            continue;
        }
        if (c == '>' && b1 == ']' && b2 == ']')
            return;
        b2 = b1;
        b1 = c;
    }
}

// Ends at the first ">" outside double quotes and outside an internal subset. In "<!DOCTYPE a
// [<!ELEMENT b ANY>]>" the first ">" comes with brackets at 1 and is passed, the second with 0 and
// ends it.
void FXmlParser::skipDoctype()
{
    bool quoted = false;
    int32_t brackets = 0;
    for (;;) {
        const int c = nextByte();
        if (c < 0) {
            errorCode = kErrorUnexpectedEnd;
            return;
        }
        if (isLineBreak(c)) {
            countLineBreak(c);
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == '[')
                ++brackets;
            else if (c == ']' && brackets > 0)
                --brackets;
            else if (c == '>' && brackets == 0)
                return;
        }
    }
}

// Splits an attribute token into name and decoded value and adds it to the list. On false the
// caller sets the malformed error; the limits on name and value are checked before an object is
// taken.
bool FXmlParser::parseAttribute(CmArray& attributes, const char* text, int32_t length)
{
    int32_t i = 0;
    while (i < length && !isBlank(text[i]) && !isLineBreak(text[i]) && text[i] != '=')
        ++i;
    const int32_t nameLength = i;
    if (nameLength > kMaxAttributeName)
        return false;
    while (i < length && (isBlank(text[i]) || isLineBreak(text[i])))
        ++i;
    if (i >= length || text[i] != '=')
        return false;
    ++i;
    while (i < length && (isBlank(text[i]) || isLineBreak(text[i])))
        ++i;
    if (i >= length || (text[i] != '"' && text[i] != '\''))
        return false;
    const char quote = text[i++];
    const int32_t valueStart = i;
    while (i < length && text[i] != quote)
        ++i;
    if (i >= length)
        return false;
    const int32_t valueLength = i - valueStart;
    if (valueLength > kMaxAttributeValue)
        return false;

    FXmlAttribute* attribute;
    // Reused objects still hold the name and value of an earlier tag. Both are overwritten below
    // before the callback sees them.
    if (!attributePool.empty()) {
        attribute = attributePool.back();
        attributePool.pop_back();
    } else {
        attribute = new (std::nothrow) FXmlAttribute();
        if (!attribute)
            return false;
    }
    // A step of its own would copy the list once per few attributes: a tag
    // with very many attributes would take quadratic time.
    if (attributes.count() == attributes.getSize() && attributes.getSize() <= INT32_MAX / 2)
        attributes.resize(std::max(16, attributes.getSize() * 2));
    if (!attributes.add(attribute)) {
        // Back to the pool, since the list did not take it and nothing else refers to it.
        attributePool.push_back(attribute);
        return false;
    }
    setStringBytes(attribute->name, text, nameLength);

    // References decode in place: no reference is shorter than what it gives.
    const char* value = text + valueStart;
    // Large enough for any value: valueLength is at most kMaxAttributeValue, and decoding does not
    // lengthen it.
    char decoded[kMaxAttributeValue + 1];
    int32_t out = 0;
    for (int32_t k = 0; k < valueLength;) {
        if (value[k] == '&') {
            const void* semicolon = std::memchr(value + k + 1, ';', size_t(valueLength - k - 1));
            if (semicolon) {
                const int32_t semi = int32_t(static_cast<const char*>(semicolon) - value);
                char bytes[4];
                // For a&lt;b the "&" is at 1 and the ";" at 4, so the reference has 4 - 1 - 1 = 2
                // characters, "lt". One byte is written, k goes to 5, and the result is a<b.
                const int32_t n = decodeReference(value + k + 1, semi - k - 1, bytes);
                if (n > 0) {
                    std::memcpy(decoded + out, bytes, size_t(n));
                    out += n;
                    k = semi + 1;
                    continue;
                }
            }
        }
        // An "&" that starts no known reference lands here too and stays as it was written, and so
        // does the text behind it.
        decoded[out++] = value[k++];
    }
    setStringBytes(attribute->value, decoded, out);
    return true;
}

// ---- Text for clients ----

int32_t FXmlParser::decodeText(char* out, const char* text, int32_t length)
{
    // out needs room for length bytes, as decoding does not lengthen the text. No terminator is
    // written; the result is the number of bytes.
    if (!out || !text || length <= 0)
        return 0;
    int32_t o = 0;
    // Blanks at the start of each line are dropped, so indented text comes out flush left. Each
    // call begins as if at the start of a line, so text handed over in pieces loses leading blanks
    // at every seam.
    bool lineStart = true;
    for (int32_t i = 0; i < length;) {
        const char c = text[i];
        if (lineStart && isBlank(c)) {
            ++i;
            continue;
        }
        lineStart = false;
        if (isLineBreak(c)) {
            out[o++] = '\n';
            ++i;
            // CR LF and LF CR become one line feed; two equal breaks stay two.
            if (i < length && isLineBreak(text[i]) && text[i] != c)
                ++i;
            lineStart = true;
            continue;
        }
        if (c == '&') {
            int32_t j = i + 1;
            // Looks at most ten bytes ahead for the ";", so a lone "&" in long text costs little.
            // That covers "#x10FFFF" with 8 characters and the longest entity name with 6.
            while (j < length && j - (i + 1) < 10 && text[j] != ';' && !isBlank(text[j]) && !isLineBreak(text[j]))
                ++j;
            if (j < length && text[j] == ';') {
                char bytes[4];
                const int32_t n = decodeReference(text + i + 1, j - i - 1, bytes);
                if (n > 0) {
                    std::memcpy(out + o, bytes, size_t(n));
                    o += n;
                    i = j + 1;
                    continue;
                }
            }
        }
        out[o++] = c;
        ++i;
    }
    return o;
}

// ---- FXmlHostParser ----

FXmlHostParser::FXmlHostParser()
{
    incrementObjectCount();
}

FXmlHostParser::~FXmlHostParser()
{
    decrementObjectCount();
}

tresult FXmlHostParser::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    // The two class ids are answered like interface ids, and the reference is added before the
    // pointer goes out, so the caller owes one release for each success.
    if (iid == kFUnknownIID || iid == kClassId || iid == kClassId2) {
        addRef();
        *object = static_cast<IXmlParser*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32_t FXmlHostParser::addRef()
{
    return uint32_t(++referenceCount);
}

uint32_t FXmlHostParser::release()
{
    // The count is copied first, because the object must not be touched once it has deleted
    // itself.
    const int32_t count = --referenceCount;
    if (count == 0)
        delete this;
    return uint32_t(count);
}

tresult FXmlHostParser::init(FUnknown* stream, IXmlParserHandler* newHandler)
{
    // A parser is bound once: with a handler in place a second init changes nothing. A null
    // handler does not bind it, and parse then returns kUnexpected.
    if (handler)
        return kResultFalse;
    CmObject* object = stream ? cmObjectOf(stream) : nullptr;
    // The type name is checked before the static_cast below, which would otherwise take any object
    // for an FStream.
    if (!object || !object->isTypeOf("FStream"))
        return kInvalidArgument;
    handler = newHandler;
    setInput(static_cast<FStream*>(object));
    return kResultOk;
}

tresult FXmlHostParser::parse(void* context)
{
    if (!handler)
        return kUnexpected;
    return FXmlParser::parse(context) ? kResultOk : kResultFalse;
}

tresult FXmlHostParser::abort(int32_t reason)
{
    if (!handler)
        return kUnexpected;
    // Only sets the code; the parse under way sees it when the callback returns. Reason 1 becomes
    // the refusal, any other value counts as malformed data.
    setErrorCode(reason == 1 ? kErrorRefused : kErrorMalformed);
    return kResultOk;
}

tresult FXmlHostParser::getCurrentElement(FString& name)
{
    name = FXmlParser::getCurrentElement();
    return kResultOk;
}

tresult FXmlHostParser::setWhitespaceAsText(bool on)
{
    // The base class has to be named: without it the call would come back to this method and
    // recurse without end.
    FXmlParser::setWhitespaceAsText(on);
    return kResultOk;
}

tresult FXmlHostParser::setStopAtRootEnd()
{
    FXmlParser::setStopAtRootEnd(true);
    return kResultOk;
}

tresult FXmlHostParser::syncStreamPosition()
{
    syncInputPosition();
    return kResultOk;
}

// Turns the attribute list into two parallel arrays for the handler. A false result makes the
// parser stop with kErrorRefused.
bool FXmlHostParser::startElement(const char* name, CmArray& attributes, bool isEmpty, void* context)
{
    const int32_t count = attributes.count();
    // The arrays have a fixed size, so a tag with more attributes is refused as a whole instead of
    // being cut short.
    if (!handler || count > kMaxAttributes)
        return false;
    const char* names[kMaxAttributes];
    const char* values[kMaxAttributes];
    for (int32_t i = 0; i < count; ++i) {
        auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
        // The pointers lead into pooled objects that later tags overwrite, so the handler must
        // copy what it needs after the call.
        names[i] = attribute->name.text();
        values[i] = attribute->value.text();
    }
    return handler->startElement(this, name, count, names, values, isEmpty, context);
}

bool FXmlHostParser::endElement(const char* name, void* context)
{
    return handler ? handler->endElement(this, name, context) : false;
}

void FXmlHostParser::characters(const char* text, int32_t length, void* context)
{
    if (handler)
        handler->characters(this, text, length, context);
}
