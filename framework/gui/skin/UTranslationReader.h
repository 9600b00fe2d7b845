#pragma once
// The reader of translation texts ("translation.xml" and the texts merged
// later): a simplified XML of "LanguageTable" and "StringTable" elements,
// read by its own rules rather than the general XML reader. A short-lived
// object over one text in memory; it hands what it finds to the table.

#include <cstdint>
#include <memory>

#include "framework/core/FString.h"

class UTranslationTable;

class UTranslationReader
{
public:
    // The reader's text buffer; names, attribute values and text runs are
    // limited by it.
    static constexpr int32_t kBufferSize = 32768;
    static constexpr int32_t kMaxAttributes = 8;
    // Element levels one text may open; only "language" can nest in itself,
    // and a text nesting it without end must not take the stack.
    static constexpr int32_t kMaxDepth = 64;

    UTranslationReader(UTranslationTable& table, const char* text, int32_t length, bool collectLanguages);
    UTranslationReader(const UTranslationReader&) = delete;
    UTranslationReader& operator=(const UTranslationReader&) = delete;

    // Reads the whole text; false at the first error. Entries added before
    // the error stay in the table.
    bool parse();

    // After a failed parse: the message (empty for failures that have none)
    // and the offset where the reader stood.
    const char* getMessage() const { return message; }
    int32_t getFailurePosition() const { return position; }

    // The text of the error box for a failure at that offset of the text.
    static FString formatError(const char* message, const char* text, int32_t length, int32_t failure);

private:
    struct StartTag;

    int32_t current() const;
    void advance() { ++position; }
    void skipBlanks();
    bool fail(const char* text);
    bool parseLevel(const char* element);
    bool readText(int32_t start, int32_t& textLength);
    bool readDelimited(const char* close, const char* tooLong, const char* notClosed);
    bool readName(char* out, int32_t capacity, int32_t& used);
    bool readStartTag(StartTag& tag);
    bool handleStartTag(const StartTag& tag);
    bool handleText(const char* text, int32_t length);
    bool literalLanguage() const;

    UTranslationTable& table;
    const char* text;
    int32_t length;
    int32_t position = 0;
    const char* message = "";
    bool collectLanguages;
    bool inLanguageTable = false;
    bool inStringTable = false;
    bool keepBlanks = false;
    FString language; // the language child's name or the "language" key
    bool hasLanguage = false;
    FString key;
    bool hasKey = false;
    int32_t depth = 0;
    std::unique_ptr<char[]> buffer;
};
