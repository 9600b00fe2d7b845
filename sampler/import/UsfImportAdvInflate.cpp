// The inflating element reader of UsfImportAdv: program descriptions stored
// as zlib-compressed markup are inflated block by block and walked element by
// element, never held whole in memory.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "sampler/import/UsfData.h"
#include "sampler/import/UsfImportAdv.h"

// Starts a new zlib stream at the source's current position, so any seek has to come first. It
// leaves depth and pending tag alone; seekTo or resetElementReader clears those. An inflater from
// an earlier run is reset rather than made again, and the buffers are reused too.
bool UsfImportAdv::startInflate()
{
    auto* stream = static_cast<z_stream*>(inflater);
    if (!stream) {
        stream = new z_stream{};
        if (inflateInit(stream) != Z_OK) {
            delete stream;
            return false;
        }
        inflater = stream;
    } else {
        inflateReset(stream);
    }
    if (!inflateInput)
        inflateInput = new uint8_t[kInflateBlock];
    if (!inflateOutput)
        inflateOutput = new uint8_t[kInflateBlock];
    stream->next_in = inflateInput;
    // With no input on hand, the first readNextByte fetches a block from the source.
    stream->avail_in = 0;
    outputPosition = outputEnd = 0;
    inflateMode = true;
    inflateEnded = false;
    return true;
}

void UsfImportAdv::endInflate()
{
    if (auto* stream = static_cast<z_stream*>(inflater)) {
        // inflateEnd frees what zlib holds behind the stream, so it must run before the stream is
        // deleted. The pointers are cleared afterwards, which makes a second call harmless.
        inflateEnd(stream);
        delete stream;
        inflater = nullptr;
    }
    delete[] inflateInput;
    delete[] inflateOutput;
    inflateInput = inflateOutput = nullptr;
    inflateMode = false;
}

int32_t UsfImportAdv::readNextByte()
{
    if (!inflateMode || !inflater) {
        uint8_t b;
        return data && data->read(&b, 1, 1) ? b : -1;
    }
    if (outputPosition < outputEnd)
        return inflateOutput[outputPosition++];
    auto* stream = static_cast<z_stream*>(inflater);
    // Each pass takes input, gives output or ends: the compressed data
    // running out before its end is the end, never a wait.
    while (!inflateEnded) {
        if (stream->avail_in == 0) {
            const int64_t left = data ? data->getSize() - data->getPosition() : 0;
            // With 10000 bytes left, the blocks are 4096, 4096 and 1808 bytes; a position at or
            // past the end gives 0 and ends the stream.
            const int32_t n = int32_t(std::clamp<int64_t>(left, 0, kInflateBlock));
            if (n == 0 || !data->readRaw(inflateInput, n)) {
                inflateEnded = true;
                break;
            }
            stream->next_in = inflateInput;
            stream->avail_in = uInt(n);
        }
        // The whole output buffer can be overwritten, because this point is reached only when all
        // earlier output has been handed out.
        stream->next_out = inflateOutput;
        stream->avail_out = kInflateBlock;
        const int result = inflate(stream, Z_NO_FLUSH);
        const int32_t produced = kInflateBlock - int32_t(stream->avail_out);
        // The end or damage is only noted here: bytes produced by this same call are still
        // delivered first, and -1 follows once they are used up.
        if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
            inflateEnded = true;
        if (produced > 0) {
            outputPosition = 1;
            outputEnd = produced;
            return inflateOutput[0];
        }
        // No progress although input remains would repeat for ever, so it counts as the end. With
        // the input used up, the loop fetches another block instead.
        if (result == Z_BUF_ERROR && stream->avail_in != 0)
            inflateEnded = true;
    }
    return -1;
}

void UsfImportAdv::resetElementReader()
{
    // Depth -1 is outside the root element, which itself opens at depth 0.
    elementDepth = -1;
    pendingTag = false;
    elementsEnded = false;
    attributeCount = 0;
}

bool UsfImportAdv::readTag()
{
    // A tag read ahead stays in the buffer until readElement takes it, so repeated calls don't
    // lose one.
    if (pendingTag)
        return true;
    if (elementsEnded)
        return false;
    int32_t c;
    // Text between tags is passed over; only the tags themselves are kept.
    do {
        c = readNextByte();
    } while (c >= 0 && c != '<');
    int32_t length = 0;
    bool quoted = false;
    bool cut = false;
    for (;;) {
        c = readNextByte();
        if (c < 0) {
            elementsEnded = true;
            return false;
        }
        // Inside double quotes '>' is part of an attribute's value and doesn't end the tag.
        if (c == '"')
            quoted = !quoted;
        else if (c == '>' && !quoted)
            break;
        // A tag longer than the buffer keeps its start and counts as self-closing.
        if (length < kTagSize - 2)
            tag[length++] = char(c);
        else
            cut = true;
    }
    if (cut)
        tag[length++] = '/';
    tag[length] = 0;
    pendingTag = true;
    return true;
}

// Walks tags until one opens at the wanted depth. For <a><b/><c></c></a>, depth 0 gives "a", then
// depth 1 gives "b", "c" and false. The closing tag that causes the false is consumed and counted,
// so the caller can go on with its own level.
bool UsfImportAdv::readElement(int32_t depth, char* name, int32_t nameSize)
{
    if (name && nameSize > 0)
        name[0] = 0;
    // A self-closing element has already lowered the depth again. Asking for its children stops
    // here without reading, where going on would swallow its siblings.
    if (depth > elementDepth + 1)
        return false;
    for (;;) {
        if (!readTag())
            return false;
        pendingTag = false;
        if (tag[0] == '?')
            continue;
        const int32_t before = elementDepth;
        const bool closing = tag[0] == '/';
        const size_t length = std::strlen(tag);
        const bool selfClosing = !closing && length > 0 && tag[length - 1] == '/';
        elementDepth = closing ? before - 1 : before + 1;
        if (elementDepth < depth - 1)
            return false;
        // Nesting deeper than any description needs ends the walk.
        if (elementDepth > kMaxElementDepth) {
            elementsEnded = true;
            return false;
        }
        // Descendants the caller didn't ask for are skipped; a self-closing one has no closing tag
        // to lower the depth, so that happens here.
        if (elementDepth > depth) {
            if (selfClosing)
                --elementDepth;
            continue;
        }
        if (closing)
            continue;
        const char* text = tag;
        const char* end = text;
        // The name ends at a blank or at the final '/', so "b/" gives "b".
        while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n' && !(*end == '/' && end[1] == 0))
            ++end;
        if (name && nameSize > 0) {
            const size_t n = std::min<size_t>(size_t(end - text), size_t(nameSize - 1));
            std::memcpy(name, text, n);
            name[n] = 0;
        }
        readAttributes(end);
        if (selfClosing)
            --elementDepth;
        return true;
    }
}

void UsfImportAdv::readAttributes(const char* p)
{
    attributeCount = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (;;) {
        while (isBlank(*p))
            ++p;
        // One character or none left means the tag is done: at most the '/' of a self-closing tag
        // remains.
        if (std::strlen(p) <= 1)
            return;
        char attributeName[kAttributeNameSize];
        int32_t n = 0;
        while (*p && *p != '=') {
            // Blanks are dropped from the name, so one standing before the '=' doesn't become part
            // of it.
            if (!isBlank(*p) && n < kAttributeNameSize - 1)
                attributeName[n++] = *p;
            ++p;
        }
        attributeName[n] = 0;
        if (*p != '=')
            return;
        p = std::strchr(p, '"');
        if (!p)
            return;
        ++p;
        char value[kAttributeValueSize];
        int32_t v = 0;
        while (*p && *p != '"') {
            char c = *p++;
            if (c == '&') {
                static const struct
                {
                    const char* text;
                    char c;
                } references[] = {{"amp;", '&'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}};
                // p stands behind the '&' and moves past the matched text, so a result isn't
                // decoded twice: "&amp;lt;" gives "&lt;". A reference not in the table stays as
                // written.
                for (const auto& r : references)
                    if (std::strncmp(p, r.text, std::strlen(r.text)) == 0) {
                        c = r.c;
                        p += std::strlen(r.text);
                        break;
                    }
            }
            // Values longer than the buffer are cut, never written past it.
            if (v < kAttributeValueSize - 1)
                value[v++] = c;
        }
        value[v] = 0;
        if (*p == '"')
            ++p;
        // Further attributes are still parsed but not stored, so findAttribute doesn't see them.
        if (attributeCount < kMaxAttributes) {
            std::memcpy(attributeNames[attributeCount], attributeName, size_t(n) + 1);
            std::memcpy(attributeValues[attributeCount], value, size_t(v) + 1);
            ++attributeCount;
        }
    }
}

int32_t UsfImportAdv::findAttribute(const char* name) const
{
    for (int32_t i = 0; i < attributeCount; ++i)
        if (equalText(attributeNames[i], name))
            return i;
    // The readers by index take -1 as a missing attribute, so the result can be passed straight
    // on: the text is then empty and the number 0.
    return -1;
}

bool UsfImportAdv::isAttributeName(int32_t i, const char* name) const
{
    return i >= 0 && i < attributeCount && equalText(attributeNames[i], name);
}

bool UsfImportAdv::isAttributeValue(int32_t i, const char* text) const
{
    return i >= 0 && i < attributeCount && equalText(attributeValues[i], text);
}

const char* UsfImportAdv::getAttributeValue(int32_t i) const
{
    // Points into the reader's own storage, which the next element found by readElement
    // overwrites; copy what must last.
    return i >= 0 && i < attributeCount ? attributeValues[i] : "";
}

double UsfImportAdv::getAttributeFloat(int32_t i) const
{
    const char* p = getAttributeValue(i);
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Parsed by hand, so the decimal point is '.' in every locale. "-12.5" builds 1, 12, then 12 +
    // 5 * 0.1, and is negated last. Parsing stops at the first other character: "1e3" gives 1 and
    // an empty text 0.
    double value = 0, scale = 0.1;
    bool fraction = false;
    for (; *p; ++p) {
        if (*p == '.') {
            fraction = true;
        } else if (*p >= '0' && *p <= '9') {
            if (fraction) {
                value += (*p - '0') * scale;
                scale *= 0.1;
            } else {
                value = value * 10 + (*p - '0');
            }
        } else {
            break;
        }
    }
    return negative ? -value : value;
}

int32_t UsfImportAdv::getAttributeInt(int32_t i) const
{
    // Numbers beyond the integers are held at their ends.
    const double v = getAttributeFloat(i);
    // Written as a negated comparison so that a NaN also lands here and gives 0; converting it or
    // an out-of-range value to int32_t would be undefined.
    if (!(v > double(INT32_MIN)))
        return v < 0 ? INT32_MIN : 0;
    if (v >= double(INT32_MAX))
        return INT32_MAX;
    // The fraction is dropped toward zero: "2.9" gives 2 and "-2.9" gives -2.
    return int32_t(v);
}

bool UsfImportAdv::equalText(const char* a, const char* b)
{
    // A null pointer equals nothing, not even another null.
    return a && b && std::strcmp(a, b) == 0;
}
