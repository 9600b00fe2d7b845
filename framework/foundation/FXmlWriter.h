#pragma once
// The framework's XML writer: one line per start tag, end tag, empty element,
// comment or text line, indented with a TAB per open element and ended with
// CR LF. It writes no XML declaration. Only attribute values are escaped
// (writeEscaped, with the reader's entity table), so everything a value holds
// reads back unchanged through FXmlParser.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"

class CmContainer;
class FByteBuffer;
class FStream;

// The writer as other modules see it. Slot order is fixed; no virtual destructor.
class IXmlWriter : public FUnknown
{
public:
    // Any object that is no FStream leaves the writer without output. 0.
    virtual tresult setStream(FUnknown* stream) = 0;
    // 0 when the line was written, 1 otherwise.
    virtual tresult startElement(const char* name, int32_t count, const char* const* names,
                                 const char* const* values, bool isEmpty) = 0;
    virtual tresult endElement(const char* name) = 0;
    virtual tresult writeText(const char* text, int32_t flag) = 0;

protected:
    ~IXmlWriter() = default;
};

class FXmlWriter : public CmObject, public IXmlWriter
{
    CM_DECLARE_CLASS(FXmlWriter, CmObject)

public:
    static constexpr FUID kClassId{0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7};

    // Takes a reference on the output.
    explicit FXmlWriter(FStream* output = nullptr);
    // Shares the output (with its own reference) and copies the open names.
    FXmlWriter(const FXmlWriter& other);
    FXmlWriter& operator=(const FXmlWriter&) = delete;
    ~FXmlWriter() override;

    // The class id answers the IXmlWriter face with a reference added.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    IXmlWriter* getIXmlWriter() { return this; }
    FStream* getOutput() const { return output; }

    // indent TABs, the text, CR LF; an empty text writes nothing and answers true.
    virtual bool writeLine(const char* text, int32_t indent);

    // "<name" with ` name="escaped value"` for each FXmlAttribute of the
    // container in order, then "/>" or ">" (the name then stays open). A tag
    // the reader could not read back (an attribute name over 47 bytes, an
    // escaped value over 2047, an element name too long for an end tag) is
    // refused: nothing written, nothing opened, false.
    bool startElement(const char* name, const CmContainer* attributes, bool isEmpty);
    tresult startElement(const char* name, int32_t count, const char* const* names, const char* const* values,
                         bool isEmpty) override;
    // 0 when the innermost open element has exactly that name and its end tag
    // was written; 1 otherwise (a name that does not match changes nothing).
    tresult endElement(const char* name) override;
    // "<!-- text -->" with the text trimmed; nothing for an empty one. False
    // when the line could not be written.
    bool writeComment(const char* text);
    // Flag 0 writes nothing and answers 1. Otherwise each non-empty LF-separated
    // piece becomes a line, unescaped; 0, or 1 when a line could not be written.
    tresult writeText(const char* text, int32_t flag) override;
    tresult setStream(FUnknown* stream) override;

    int32_t getOpenElementCount() const { return int32_t(openElements.size()); }

    // Appends the escaped text: entity names for the table's escaped
    // characters, "&#x..;" for the other bytes from 128 up, everything else as it is.
    static void writeEscaped(FByteBuffer& buffer, const char* text);
    // The length writeEscaped would append.
    static int32_t escapedLength(const char* text);

private:
    FStream* output = nullptr;
    std::vector<std::string> openElements;
};
