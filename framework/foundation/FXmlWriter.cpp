/*
 * Builds each tag or comment completely in memory and hands it to writeLine, the one place that
 * touches the stream, so a refused tag leaves no partial output. The stack of open names supplies
 * the indentation and decides which end tag is accepted. Attribute values are measured with
 * escapedLength, then written with writeEscaped; both read one lazily built table derived from the
 * reader's entity rows. Other modules obtain a writer through the class registered here and drive
 * it through IXmlWriter.
 */
#include "framework/foundation/FXmlWriter.h"

#include "framework/core/CmArray.h"
#include "framework/core/FByteBuffer.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FXmlParser.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// The escaped form of each byte, empty for bytes written as they are.
struct EscapeTable
{
    // Ten bytes hold '&', a name of up to seven characters, ';' and the closing zero.
    char forms[256][10] = {};
    uint8_t lengths[256] = {};

    EscapeTable()
    {
        int32_t count = 0;
        const FXmlEntity* rows = FXmlParser::getEntityTable(&count);
        // Starts at 1 because a zero byte ends the text and is never looked up.
        for (int32_t c = 1; c < 256; ++c) {
            for (int32_t i = 0; i < count; ++i) {
                if (rows[i].escaped && rows[i].character == c) {
                    lengths[c] = uint8_t(std::snprintf(forms[c], sizeof(forms[c]), "&%s;", rows[i].name));
                    break;
                }
            }
            // Bytes from 128 up without an escaping row get a numeric form, 0x81 giving "&#x81;".
            // Lower bytes without a row keep length 0, which means "copy as it is".
            if (lengths[c] == 0 && c >= 128)
                lengths[c] = uint8_t(std::snprintf(forms[c], sizeof(forms[c]), "&#x%x;", unsigned(c)));
        }
    }
};

const EscapeTable& escapeTable()
{
    // Built on the first call, so the entity table is not needed during static initialization.
    static const EscapeTable table;
    return table;
}

// Texts are UTF-8, and so is the document: a whole character of several
// bytes is written as it is (its bytes escaped one by one would read back
// as Latin-1 characters in any other reader). The length of the character
// at `at`, 0 for a byte that starts none (escaped by the table).
size_t wholeCharacterAt(const uint8_t* at)
{
    // Bytes below 0xC2 are ASCII, continuation bytes or leads that valid UTF-8 never uses.
    if (*at < 0xC2)
        return 0;
    const auto* text = reinterpret_cast<const char*>(at);
    const size_t length = *at < 0xE0 ? 2 : *at < 0xF0 ? 3 : 4;
    // strnlen stops at the terminator, so a sequence cut off by the end of the text is not read
    // past it: 0xE2 0x82 0x00 counts two bytes of three and yields 0.
    if (strnlen(text, length) < length || !platform::isValidUtf8(std::string_view(text, length)))
        return 0;
    return length;
}

// What the reader takes in one token: "</" name ">" must fit.
constexpr int32_t kMaxElementName = FXmlParser::kTokenSize - 3;

FUnknown* createHostWriter()
{
    FXmlWriter* writer = new (std::nothrow) FXmlWriter();
    // The cast selects the IXmlWriter base, whose address can differ from that of the object.
    return writer ? static_cast<IXmlWriter*>(writer) : nullptr;
}

void registerHostWriterClass()
{
    registerHostClass(FXmlWriter::kClassId, &createHostWriter);
}

// The constant exists for its initializer, which makes the registration call when the module's
// statics are set up.
const char* const hostWriterInit = registerInitFunction("FXmlWriter", &registerHostWriterClass);

} // namespace

FXmlWriter::FXmlWriter(FStream* output) : output(output)
{
    if (output)
        output->addReference();
}

FXmlWriter::FXmlWriter(const FXmlWriter& other)
    : CmObject(other), IXmlWriter(), output(other.output), openElements(other.openElements)
{
    if (output)
        output->addReference();
}

FXmlWriter::~FXmlWriter()
{
    if (output)
        output->removeReference();
}

tresult FXmlWriter::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == kClassId) {
        addRef();
        *object = static_cast<IXmlWriter*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// Open names are kept, so indentation and end tag matching continue on the new stream.
tresult FXmlWriter::setStream(FUnknown* stream)
{
    if (output)
        output->removeReference();
    output = nullptr;
    CmObject* object = stream ? cmObjectOf(stream) : nullptr;
    if (object && object->isTypeOf("FStream")) {
        output = static_cast<FStream*>(object);
        output->addReference();
    }
    return kResultOk;
}

bool FXmlWriter::writeLine(const char* text, int32_t indent)
{
    // Tested before the output, so an empty text succeeds even without a stream.
    if (!text || !*text)
        return true;
    if (!output)
        return false;
    const char tab = '\t';
    for (int32_t i = 0; i < indent; ++i)
        if (output->write(&tab, 1) != 1)
            return false;
    const int64_t length = int64_t(std::strlen(text));
    if (output->write(text, length) != length)
        return false;
    const char cr = '\r', lf = '\n';
    return output->write(&cr, 1) == 1 && output->write(&lf, 1) == 1;
}

bool FXmlWriter::startElement(const char* name, const CmContainer* attributes, bool isEmpty)
{
    // The name limit is 4093 bytes. An empty element needs no end tag and may have 4095, which
    // with '<' makes 4096.
    if (!name || int32_t(std::strlen(name)) > (isEmpty ? kMaxElementName + 2 : kMaxElementName))
        return false;
    std::string line = "<";
    line += name;
    if (attributes) {
        FByteBuffer escaped;
        const int32_t count = attributes->count();
        for (int32_t i = 0; i < count; ++i) {
            const FXmlAttribute* attribute = cmCast<FXmlAttribute>(attributes->at(i));
            if (!attribute)
                continue;
            // The reader's limit applies to the value as it stands in the file, so the escaped
            // length counts: 410 bytes that each escape to five make 2050 and refuse the tag.
            if (attribute->name.length() > FXmlParser::kMaxAttributeName
                || escapedLength(attribute->value.text()) > FXmlParser::kMaxAttributeValue)
                return false;
            // The buffer is reused; without this the previous values would be repeated.
            escaped.clear();
            writeEscaped(escaped, attribute->value.text());
            line += ' ';
            line += attribute->name.text();
            line += "=\"";
            // The length is passed because writeEscaped appends no terminating zero.
            line.append(reinterpret_cast<const char*>(escaped.getData()), escaped.getLength());
            line += '"';
        }
    }
    if (isEmpty) {
        line += "/>";
        return writeLine(line.c_str(), int32_t(openElements.size()));
    }
    line += '>';
    // Opened before the write, so the name stays open even when writeLine fails. The indent below
    // subtracts it again: a root tag gets 0 tabs, its child 1.
    openElements.emplace_back(name);
    return writeLine(line.c_str(), int32_t(openElements.size()) - 1);
}

tresult FXmlWriter::startElement(const char* name, int32_t count, const char* const* names,
                                 const char* const* values, bool isEmpty)
{
    if (count < 0 || (count > 0 && (!names || !values)))
        return kResultFalse;
    CmArray attributes(count, 10);
    // The array releases the attributes on every return path; one that could not be added is
    // released by hand below.
    attributes.setOwnership(CmContainer::kOwned);
    for (int32_t i = 0; i < count; ++i) {
        auto* attribute = new (std::nothrow) FXmlAttribute(names[i], values[i]);
        if (!attribute || !attributes.add(attribute)) {
            if (attribute)
                attribute->removeReference();
            return kResultFalse;
        }
    }
    return startElement(name, &attributes, isEmpty) ? kResultOk : kResultFalse;
}

tresult FXmlWriter::endElement(const char* name)
{
    if (!name || openElements.empty() || openElements.back() != name)
        return kResultFalse;
    // Popped first, so the remaining count equals the indent of the matching start tag. The
    // element stays closed even if the write then fails.
    openElements.pop_back();
    std::string line = "</";
    line += name;
    line += '>';
    return writeLine(line.c_str(), int32_t(openElements.size())) ? kResultOk : kResultFalse;
}

bool FXmlWriter::writeComment(const char* text)
{
    FString trimmed(text);
    trimmed.trim();
    if (trimmed.isEmpty())
        return true;
    std::string line = "<!-- ";
    line += trimmed.text();
    line += " -->";
    return writeLine(line.c_str(), int32_t(openElements.size()));
}

tresult FXmlWriter::writeText(const char* text, int32_t flag)
{
    if (flag == 0)
        return kResultFalse;
    if (!text)
        return kResultOk;
    bool written = true;
    const int32_t indent = int32_t(openElements.size());
    std::string piece;
    for (const char* from = text;;) {
        const char* lf = std::strchr(from, '\n');
        const size_t length = lf ? size_t(lf - from) : std::strlen(from);
        if (length > 0) {
            piece.assign(from, length);
            // writeLine stands first so that later pieces are still tried after a failure, while
            // written remembers it.
            written = writeLine(piece.c_str(), indent) && written;
        }
        if (!lf)
            break;
        from = lf + 1;
    }
    return written ? kResultOk : kResultFalse;
}

// Unescaped bytes collect between run and at and are appended in one block when an escape or the
// end is reached. For "ab", a lone 0x81 and "c", that is "ab", the escaped form, then "c".
void FXmlWriter::writeEscaped(FByteBuffer& buffer, const char* text)
{
    if (!text)
        return;
    const EscapeTable& table = escapeTable();
    const auto* run = reinterpret_cast<const uint8_t*>(text);
    const auto* at = run;
    for (; *at; ++at) {
        const uint8_t length = table.lengths[*at];
        if (length == 0)
            continue;
        if (const size_t whole = *at >= 0x80 ? wholeCharacterAt(at) : 0) {
            // One less than the character's length, since the loop steps once more; run is
            // untouched, so the bytes go out with the next block.
            at += whole - 1;
            continue;
        }
        if (at > run)
            buffer.append(run, uint32_t(at - run));
        buffer.append(table.forms[*at], length);
        run = at + 1;
    }
    if (at > run)
        buffer.append(run, uint32_t(at - run));
}

// Must take the same decisions as writeEscaped, because startElement relies on it for the size
// limit. A valid two-byte character counts 2, but its lead byte alone counts as its escaped form.
int32_t FXmlWriter::escapedLength(const char* text)
{
    if (!text)
        return 0;
    const EscapeTable& table = escapeTable();
    int64_t length = 0;
    for (const auto* at = reinterpret_cast<const uint8_t*>(text); *at; ++at) {
        if (const size_t whole = *at >= 0x80 ? wholeCharacterAt(at) : 0) {
            length += int64_t(whole);
            at += whole - 1;
            continue;
        }
        length += table.lengths[*at] ? table.lengths[*at] : 1;
    }
    // Summed in 64 bits and capped, so a huge text cannot wrap to a small or negative length and
    // pass the limit.
    return int32_t(std::min<int64_t>(length, INT32_MAX));
}
