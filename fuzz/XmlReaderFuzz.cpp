// The XML reader over arbitrary bytes. The first byte picks the options, the
// block size and how many bytes each stream read hands out; the rest is the
// document. Every callback checks what it is given against the reader's
// limits; an element named "n" parses its own content from inside its
// callback. The attribute values read are then written with the XML writer
// and must read back unchanged (or be refused when too long to read back).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FXmlParser.h"
#include "framework/foundation/FXmlWriter.h"

namespace xmlreaderfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

class ChunkStream : public FMemoryStream
{
public:
    ChunkStream(void* memory, int32_t size, int64_t chunk) : FMemoryStream(memory, size), chunk(chunk) {}
    int64_t read(void* buffer, int64_t count) override { return FMemoryStream::read(buffer, std::min(count, chunk)); }

private:
    int64_t chunk;
};

class CheckingParser : public FXmlParser
{
public:
    CheckingParser(FStream* input, int32_t blockSize) : FXmlParser(input, blockSize) {}

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* context) override
    {
        check(name != nullptr && std::strlen(name) < size_t(kTokenSize));
        check(getOpenElementCount() <= kMaxDepth);
        if (!isEmpty)
            check(getCurrentElement().equals(name));
        for (int32_t i = 0; i < attributes.count(); ++i) {
            auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
            check(attribute != nullptr);
            check(attribute->name.length() <= kMaxAttributeName);
            check(attribute->value.length() <= kMaxAttributeValue);
            if (values.size() < 32)
                values.emplace_back(attribute->value.text());
        }
        if (!isEmpty && nesting < 4 && std::strcmp(name, "n") == 0) {
            ++nesting;
            FXmlParser::parse(context);
            --nesting;
        }
        return true;
    }
    bool endElement(const char* name, void*) override
    {
        check(name != nullptr);
        return true;
    }
    void characters(const char* text, int32_t length, void*) override
    {
        check(text != nullptr && length >= 0 && length <= kTokenSize);
        std::vector<char> out(size_t(length) + 1);
        check(decodeText(out.data(), text, length) <= length);
    }

    std::vector<std::string> values;
    int32_t nesting = 0;
};

class ValueReader : public FXmlParser
{
public:
    using FXmlParser::FXmlParser;
    bool startElement(const char*, CmArray& attributes, bool, void*) override
    {
        for (int32_t i = 0; i < attributes.count(); ++i)
            values.emplace_back(static_cast<FXmlAttribute*>(attributes.at(i))->value.text());
        return true;
    }
    std::vector<std::string> values;
};

void roundTrip(const std::vector<std::string>& values)
{
    auto* out = new FMemoryStream();
    auto* writer = new FXmlWriter(out);
    std::vector<std::string> written;
    check(writer->startElement("values", nullptr, false));
    for (const std::string& value : values) {
        CmArray list(0, 10);
        list.setOwnership(CmContainer::kOwned);
        list.add(new FXmlAttribute("v", value.c_str()));
        const bool fits = FXmlWriter::escapedLength(value.c_str()) <= FXmlParser::kMaxAttributeValue;
        check(writer->startElement("v", &list, true) == fits);
        if (fits)
            written.push_back(value);
    }
    check(writer->endElement("values") == kResultOk);
    out->rewind();
    ValueReader reader(out);
    check(reader.parse(nullptr));
    check(reader.values == written);
    writer->release();
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    const int64_t chunk = (mode & 0x0C) == 0 ? int64_t(1) << 30 : int64_t((mode >> 2) & 3) * 3 - 2; // all, 1, 4, 7
    const int32_t blockSize = (mode & 0x30) == 0 ? FXmlParser::kDefaultBlockSize : ((mode >> 4) & 3) * 5;
    auto* stream = new ChunkStream(bytes.data(), int32_t(bytes.size()), chunk);
    {
        CheckingParser parser(stream, blockSize);
        parser.setWhitespaceAsText(mode & 1);
        parser.setStopAtRootEnd(mode & 2);
        // A stopped parse may be asked to go on; the second run starts where the first ended.
        for (int run = 0; run < 2; ++run) {
            parser.parse(nullptr);
            const int64_t at = parser.getPosition();
            check(at >= 0 && at <= int64_t(bytes.size()));
            check(parser.getErrorCode() >= 0 && parser.getErrorCode() <= 3);
        }
        roundTrip(parser.values);
    }
    stream->release();
    return 0;
}

} // namespace xmlreaderfuzz
