#pragma once
// A character-at-a-time reader for small hand-written parsers (identifiers,
// tokens, lines, key=value pairs), and on it the expander of pattern texts in
// which "%" introduces a variable or a bracketed function call. Subclasses of
// the expander answer the lookups.

#include "framework/core/FString.h"

#include <cstdint>
#include <string>

class FStream;

class UTextScanner
{
public:
    // Separators " \t"; with a stream, its first character is read.
    explicit UTextScanner(FStream* stream = nullptr);
    UTextScanner(const UTextScanner&) = default;
    UTextScanner& operator=(const UTextScanner&) = default;
    virtual ~UTextScanner() = default;

    // The string becomes the current identifier character and every one
    // after it; false (nothing read) when the current one is none.
    virtual bool readIdentifier(FString& out);

    // Not owned: rewound, then its first character is read.
    void setStream(FStream* stream);
    FStream* getStream() const { return stream; }
    // Moves the stream and reads the character there.
    void seek(int64_t position, int32_t mode);
    // 0 at the end of the text.
    char getCurrent() const { return current; }
    // The current character becomes the next one of the stream (0 at the end).
    void readChar();
    // When the current character is c, passes it.
    bool skipChar(char c);

    bool isSeparator(char c) const;
    bool isIdentifierChar(char c) const;
    void setSeparators(const char* characters) { separators.assign(characters); }
    void setIdentifierChars(const char* characters) { identifierChars.assign(characters); }

    // The characters up to the next separator or the end; with skip the
    // separators after them are passed. True when something was read.
    bool readToken(FString& out, bool skip);
    // Appends up to n characters; the number appended.
    int32_t readChars(FString& out, int32_t n);
    // Reads until what was read ends with the terminator; the string gets the
    // text before it. False when the text ends first.
    bool readUntil(const char* terminator, FString& out);
    void skipSeparators();
    // Passes the rest of the line and its one CR or LF; false at the end.
    bool skipLine();
    // The characters up to the next CR or LF, which is passed. At the end of
    // the text, true only when something was read.
    bool readLine(FString& out);
    // Key before the first "=", value after it; false without "=".
    static bool splitKeyValue(const char* text, FString& key, FString& value);

protected:
    FString separators;
    FString identifierChars;
    FStream* stream;
    char current = 0;
};

class UPatternScanner : public UTextScanner
{
public:
    // Calls nested deeper than this are dropped with their argument: skin
    // patterns must not run the stack out.
    static constexpr int32_t kMaxNesting = 32;

    explicit UPatternScanner(FStream* stream = nullptr) : UTextScanner(stream) {}
    UPatternScanner(const UPatternScanner&) = default;
    UPatternScanner& operator=(const UPatternScanner&) = default;

    // Appends the expansion from the current character on: plain characters,
    // "%%" as "%", "%_" as nothing, "%name" as a variable, "%name(...)" (or
    // [...] or {...}) as a function of its expanded argument. True when it
    // stopped at an awaited closing bracket (not consumed), false at the end.
    bool expand(FString& out);

    // Non-zero for a function name.
    virtual int32_t findFunction(const FString& name);
    // Works on the argument in place; what it leaves there is appended.
    virtual bool callFunction(int32_t function, FString& text);
    virtual bool getVariable(const FString& name, FString& out);
    // Every character the expansion copies.
    virtual void emitChar(char c);

private:
    bool expandInto(std::string& out);
    // Passes a call's bracketed argument without expanding it.
    void skipArgument(char closer);

    FString closers;
};
