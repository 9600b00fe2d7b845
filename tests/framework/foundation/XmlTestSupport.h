#pragma once
// Shared by the XML reader and writer tests: a parser that records its
// callbacks, a stream that hands out few bytes per read, and helpers that
// parse a text with them.

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FXmlParser.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace xmltest {

struct ParseResult
{
    bool ok = false;
    int32_t code = 0;
    std::string errorLine;
    // "<a x=1/>", "<a>", "c(text)" for each piece ("c()" ends a run), "</a>";
    // comments as EventParser::comment records them.
    std::vector<std::string> events;
    // Every attribute of every tag, in order.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<int32_t> pieceLengths;
    std::string text;
    // getCurrentElement at each start and end callback.
    std::vector<std::string> currentElements;
};

// Hands out at most readSize bytes per read.
class TrickleStream : public FMemoryStream
{
public:
    TrickleStream(void* memory, int32_t size, int64_t readSize) : FMemoryStream(memory, size), readSize(readSize) {}
    int64_t read(void* buffer, int64_t count) override
    {
        return FMemoryStream::read(buffer, std::min(count, readSize));
    }

private:
    int64_t readSize;
};

class EventParser : public FXmlParser
{
public:
    explicit EventParser(FStream* input = nullptr, int32_t blockSize = kDefaultBlockSize)
        : FXmlParser(input, blockSize)
    {
    }

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* context) override
    {
        std::string event = std::string("<") + name;
        for (int32_t i = 0; i < attributes.count(); ++i) {
            auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
            event += std::string(" ") + attribute->name.text() + "=" + attribute->value.text();
            result.attributes.emplace_back(attribute->name.text(), attribute->value.text());
        }
        result.events.push_back(event + (isEmpty ? "/>" : ">"));
        result.currentElements.push_back(getCurrentElement().text());
        if (nestAt == name) {
            // Reads on until this element closes.
            nestedResult = FXmlParser::parse(context);
            nestedPosition = getPosition();
        }
        return std::string(name) != "refuse";
    }
    bool endElement(const char* name, void*) override
    {
        result.events.push_back(std::string("</") + name + ">");
        result.currentElements.push_back(getCurrentElement().text());
        return true;
    }
    void characters(const char* text, int32_t length, void*) override
    {
        result.events.push_back("c(" + std::string(text, size_t(length)) + ")");
        result.pieceLengths.push_back(length);
        result.text.append(text, size_t(length));
    }

    // "!(text)" for a comment's last piece, "-(text)" for the pieces before it.
    void comment(const char* text, int32_t length, bool last, void*) override
    {
        result.events.push_back((last ? "!(" : "-(") + std::string(text, size_t(length)) + ")");
        result.pieceLengths.push_back(length);
    }

    ParseResult result;
    std::string nestAt;
    bool nestedResult = false;
    int64_t nestedPosition = -1;
};

// readSize 0: the stream hands out what is asked.
inline ParseResult parseDocument(const std::string& document, int32_t options = 0,
                                 int32_t blockSize = FXmlParser::kDefaultBlockSize, int64_t readSize = 0)
{
    std::string copy = document;
    FMemoryStream* stream = readSize > 0
        ? new TrickleStream(copy.data(), int32_t(copy.size()), readSize)
        : new FMemoryStream(copy.data(), int32_t(copy.size()));
    EventParser parser(stream, blockSize);
    stream->release();
    parser.setWhitespaceAsText((options & FXmlParser::kWhitespaceAsText) != 0);
    parser.setStopAtRootEnd((options & FXmlParser::kStopAtRootEnd) != 0);
    parser.setReportComments((options & FXmlParser::kReportComments) != 0);
    ParseResult result;
    const bool ok = parser.parse(nullptr);
    result = std::move(parser.result);
    result.ok = ok;
    result.code = parser.getErrorCode();
    FString line;
    parser.formatErrorLine(line);
    result.errorLine = line.text();
    return result;
}

} // namespace xmltest
