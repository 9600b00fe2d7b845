#pragma once
// The framework's XML reader: a streaming, callback-driven parser of 8-bit
// (UTF-8) text under every XML format of the system. It keeps no tree; a
// derived class overrides startElement, endElement and characters and builds
// what it needs. Comments (unless reported), processing instructions, DOCTYPE
// declarations and CDATA sections are skipped; references are decoded in
// attribute values (and, for clients that ask, in text through decodeText).
//
// FXmlHostParser offers the same reader to other modules through IXmlParser,
// forwarding the callbacks to their IXmlParserHandler.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class FStream;

// One attribute of a start tag (the reader's and the writer's unit).
class FXmlAttribute : public CmObject
{
    CM_DECLARE_CLASS(FXmlAttribute, CmObject)

public:
    FXmlAttribute() = default;
    FXmlAttribute(const char* name, const char* value) : name(name), value(value) {}
    FXmlAttribute(const FXmlAttribute& other) = default;

    FString name;
    FString value;
};

// A row of the entity table shared by the reader and the writer.
struct FXmlEntity
{
    uint8_t character;
    const char* name;
    // The writer uses the first escaping row of a character.
    bool escaped;
};

class FXmlParser
{
public:
    // Error codes (getErrorCode); 4 and 5 are set by derived parsers only.
    static constexpr int32_t kNoError = 0;
    static constexpr int32_t kErrorMalformed = 1;
    static constexpr int32_t kErrorRefused = 2;
    static constexpr int32_t kErrorUnexpectedEnd = 3;
    static constexpr int32_t kErrorMissingAttributes = 4;
    static constexpr int32_t kErrorUnexpectedTag = 5;

    // Option bits.
    static constexpr int32_t kWhitespaceAsText = 8; // blanks in content are text, not skipped
    static constexpr int32_t kStopAtRootEnd = 16;   // the parse ends when no element is open after an end tag
    static constexpr int32_t kReportComments = 32;  // comments reach comment() instead of being skipped

    static constexpr int32_t kDefaultBlockSize = 2048;
    // Longest token (a tag name with its brackets, an attribute, the first piece of a text).
    static constexpr int32_t kTokenSize = 4096;
    static constexpr int32_t kMaxAttributeName = 47;
    static constexpr int32_t kMaxAttributeValue = 2047; // as it stands in the file, before decoding
    // Deeper documents are refused as malformed: clients recurse along the tree.
    static constexpr int32_t kMaxDepth = 1024;

    // Takes a reference on the input.
    explicit FXmlParser(FStream* input = nullptr, int32_t blockSize = kDefaultBlockSize);
    FXmlParser(const FXmlParser&) = delete;
    FXmlParser& operator=(const FXmlParser&) = delete;
    virtual ~FXmlParser();

    // The callbacks. Names, texts and attributes belong to the parser and are
    // valid only during the call. isEmpty: the tag ended with "/>" (no
    // endElement follows). A text run arrives in pieces and ends with a call of
    // length 0. False from startElement or endElement stops the parse with
    // code 2 (unless the callback set another code).
    virtual bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* context);
    virtual bool endElement(const char* name, void* context);
    virtual void characters(const char* text, int32_t length, void* context);
    // With kReportComments: the text between "<!--" and "-->" (nested
    // comments included), in pieces of at most kTokenSize bytes; the last
    // piece, possibly empty, has last set.
    virtual void comment(const char* text, int32_t length, bool last, void* context);

    // Runs until the input ends, an error, or the element open at the start
    // closes. Line count, open elements and buffered input carry over to the
    // next call. True when no error was recorded.
    bool parse(void* context = nullptr);

    // Replaces the input (a reference is taken) and drops the buffered bytes.
    void setInput(FStream* input);
    FStream* getInput() const { return input; }

    int32_t getErrorCode() const { return errorCode; }
    const char* getErrorText() const { return getErrorText(errorCode); }
    static const char* getErrorText(int32_t code);
    // "Line %d", 1-based.
    void formatErrorLine(FString& out) const;
    int32_t getLineCount() const { return lineCount; }
    // The innermost open element, or the empty text.
    FString getCurrentElement() const;
    int32_t getOpenElementCount() const { return int32_t(nameStarts.size()); }
    // Input position of the next byte not yet consumed.
    int64_t getPosition() const;

    void setWhitespaceAsText(bool on) { setOption(kWhitespaceAsText, on); }
    bool isWhitespaceAsText() const { return (options & kWhitespaceAsText) != 0; }
    void setStopAtRootEnd(bool on) { setOption(kStopAtRootEnd, on); }
    bool isStopAtRootEnd() const { return (options & kStopAtRootEnd) != 0; }
    void setReportComments(bool on) { setOption(kReportComments, on); }
    bool isReportComments() const { return (options & kReportComments) != 0; }

    // Text for clients: blanks at the start and after each line break are
    // dropped, CR, LF, CR LF and LF CR become one LF, references are decoded
    // (undecodable ones copied). out holds length bytes; answers the bytes written.
    static int32_t decodeText(char* out, const char* text, int32_t length);

    // The 130 rows, in lookup order.
    static const FXmlEntity* getEntityTable(int32_t* count);
    // The character of the first row with exactly that name; 0 when none.
    static uint8_t findEntity(const char* name, int32_t length);

protected:
    void setErrorCode(int32_t code) { errorCode = code; }
    // Seeks the input to getPosition and drops what was buffered, so that the
    // caller can read on after the document. False without input or on a failed seek.
    bool syncInputPosition();

private:
    enum class Token : uint8_t;

    void setOption(int32_t bit, bool on) { options = on ? (options | bit) : (options & ~bit); }

    // ---- Input ----
    int nextByte()
    {
        if (position < end)
            return buffer[position++];
        return nextByteSlow();
    }
    int peekByte()
    {
        if (position < end)
            return buffer[position];
        return peekByteSlow();
    }
    int nextByteSlow();
    int peekByteSlow();
    // True when n bytes are buffered from the position on.
    bool ensure(uint32_t n);
    bool fill();
    void dropBufferedInput();

    // ---- Tokens ----
    Token readContentToken();
    Token readTagToken();
    Token readTextToken(int first);
    Token readMarkupToken();
    Token readAttributeToken(int first);
    bool collectName(bool tagName);
    bool startsInnermostEndTag();
    void countLineBreak(int c);

    // ---- Parse steps ----
    void processStartTag(void* context);
    bool processEndTag(void* context, size_t depth); // true when the parse should stop
    void deliverText(void* context);
    void skipDeclaration();
    void skipComment(void* context);
    void skipCData();
    void skipDoctype();
    bool parseAttribute(CmArray& attributes, const char* text, int32_t length);

    const char* innermostName(int32_t* length) const;
    // Cuts the name store after the innermost open name.
    void trimNames();

    FStream* input = nullptr;
    int32_t lineCount = 0;
    int32_t errorCode = 0;
    int32_t options = 0;
    int32_t blockSize;

    // Buffered input: bytes [position, end) are unread; rawEnd counts the bytes
    // read from the stream into the buffer (beyond end only after a zero byte).
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t position = 0;
    uint32_t end = 0;
    uint32_t rawEnd = 0;
    bool inputEnded = false;
    bool zeroSeen = false;

    // The current token.
    char token[kTokenSize + 1];
    int32_t tokenLength = 0;

    // Open element names, each followed by a 0, innermost last.
    std::string names;
    std::vector<uint32_t> nameStarts;

    // One attribute list per start tag being processed (a callback may parse on).
    std::vector<CmArray*> tagLists;
    int32_t tagNesting = 0;
    std::vector<FXmlAttribute*> attributePool;
};

class IXmlParser;

// Implemented by the module that drives an IXmlParser; no reference counting.
class IXmlParserHandler
{
public:
    virtual bool startElement(IXmlParser* parser, const char* name, int32_t count, const char* const* names,
                              const char* const* values, bool isEmpty, void* context) = 0;
    virtual bool endElement(IXmlParser* parser, const char* name, void* context) = 0;
    virtual void characters(IXmlParser* parser, const char* text, int32_t length, void* context) = 0;

protected:
    ~IXmlParserHandler() = default;
};

// The reader as other modules see it. Slot order is fixed; no virtual destructor.
class IXmlParser : public FUnknown
{
public:
    // 1 when a handler is already set; E_INVALIDARG when the stream is no FStream.
    virtual tresult init(FUnknown* stream, IXmlParserHandler* handler) = 0;
    // 0 when the document parsed, 1 when not; E_UNEXPECTED before init.
    virtual tresult parse(void* context) = 0;
    // Reason 1 stops with code 2, any other with code 1, after the current callback.
    virtual tresult abort(int32_t reason) = 0;
    virtual tresult getCurrentElement(FString& name) = 0;
    virtual tresult setWhitespaceAsText(bool on) = 0;
    virtual tresult setStopAtRootEnd() = 0;
    // Seeks the stream to the first byte after what the parse consumed.
    virtual tresult syncStreamPosition() = 0;

protected:
    ~IXmlParser() = default;
};

class FXmlHostParser : public FXmlParser, public IXmlParser
{
public:
    static constexpr FUID kClassId{0x1E918FA1, 0x96E911D5, 0xBECC00A0, 0xC9A636BC};
    static constexpr FUID kClassId2{0x2537E8B9, 0xF40C4885, 0x8FFD8E5D, 0x5FE6C312};
    // A tag with more attributes is refused.
    static constexpr int32_t kMaxAttributes = 50;

    FXmlHostParser();
    ~FXmlHostParser() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override;
    uint32_t release() override;
    tresult init(FUnknown* stream, IXmlParserHandler* handler) override;
    tresult parse(void* context) override;
    tresult abort(int32_t reason) override;
    tresult getCurrentElement(FString& name) override;
    tresult setWhitespaceAsText(bool on) override;
    tresult setStopAtRootEnd() override;
    tresult syncStreamPosition() override;

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* context) override;
    bool endElement(const char* name, void* context) override;
    void characters(const char* text, int32_t length, void* context) override;

private:
    int32_t referenceCount = 1;
    IXmlParserHandler* handler = nullptr;
};
