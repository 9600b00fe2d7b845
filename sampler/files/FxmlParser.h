#pragma once
// A small XML scanner over a text in memory that allocates nothing. It hands
// elements, character data, comments and processing instructions to
// overridable operations; a subclass builds its model from them and, element
// by element, decides whether to descend (by calling parse with the element's
// name from its startElement).
//
// Each nesting level of parse keeps its token buffer and attribute tables on
// the stack, so the nesting is bounded: a document nested deeper than
// kMaxNesting levels fails instead of running the stack out.

#include <cstdint>

class FxmlParser
{
public:
    // One level's token buffer: the element name with all attribute names and
    // values, or one comment, processing instruction or piece of text.
    static constexpr int32_t kTokenBufferSize = 4096;
    static constexpr int32_t kMaxAttributes = 64;
    static constexpr int32_t kMaxEntityName = 63;
    static constexpr int32_t kMaxNesting = 32;

    // A length of 0 takes the text's string length. The text must outlive the scan.
    FxmlParser(const char* text, int32_t length);
    FxmlParser(const FxmlParser&) = delete;
    FxmlParser& operator=(const FxmlParser&) = delete;
    virtual ~FxmlParser() = default;

    // False from characterData or startElement stops the scan and makes it
    // answer false. Texts point into the current level's buffer and are valid
    // only during the call.
    virtual bool characterData(const char* text) = 0;
    virtual bool processingInstruction(const char* text) { return true; }
    virtual bool comment(const char* text) { return true; }
    virtual bool startElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                              const char* const* values) = 0;
    virtual bool readCharData(char* buffer, int32_t limit);
    virtual bool readAttributeValue(char* buffer, int32_t limit);
    // Moves one byte on; answers the new current character (0 at or past the end).
    virtual int32_t nextChar();

    // Scans until the end tag named expectedEndTag has been consumed (true),
    // until the end of the text (true only when expectedEndTag is null), or
    // until an error or a callback's false (false; getMessage tells errors).
    bool parse(const char* expectedEndTag);

    // The text of the last error; null when none.
    const char* getMessage() const { return message; }
    int32_t getCurrentChar() const { return current; }
    // Bytes consumed so far.
    int64_t getPosition() const { return position - start; }

protected:
    void fail(const char* text) { message = text; }
    // Reads one character of data with entities resolved; false on a malformed entity.
    bool readChar(char& out);

    const char* start;
    const char* end;
    const char* position;
    const char* message = nullptr;
    int32_t current;

private:
    bool parseLevel(const char* expectedEndTag);
    void skipBlanks();
    // Reads name characters into buffer (room for limit bytes with the zero);
    // answers the length, or -1 when the name does not fit.
    int32_t readName(char* buffer, int32_t limit);
    bool lookingAt(const char* text) const;
    void advance(int32_t count);
    // Collects bytes up to the terminator into buffer; 1 done, 0 no room, -1 end of text.
    int32_t collectUntil(const char* terminator, char* buffer, int32_t limit);
    bool readEntity(char& out);

    int32_t depth = 0;
};
