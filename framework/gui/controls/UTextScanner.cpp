#include "framework/gui/controls/UTextScanner.h"

#include "framework/core/FStream.h"

#include <cstring>
#include <string>

namespace utextscannerlocal {

bool scannerIsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool scannerIsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

char scannerCloserOf(char opener)
{
    switch (opener) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    default:
        return 0;
    }
}

} // namespace utextscannerlocal

using namespace utextscannerlocal;

UTextScanner::UTextScanner(FStream* stream) : separators(" \t"), stream(stream)
{
    if (stream)
        readChar();
}

void UTextScanner::readChar()
{
    current = 0;
    if (stream)
        stream->readChar8(&current);
}

void UTextScanner::setStream(FStream* newStream)
{
    stream = newStream;
    if (stream)
        stream->rewind();
    readChar();
}

void UTextScanner::seek(int64_t position, int32_t mode)
{
    if (stream)
        stream->seek(position, mode);
    readChar();
}

bool UTextScanner::skipChar(char c)
{
    if (current != c)
        return false;
    readChar();
    return true;
}

bool UTextScanner::isSeparator(char c) const
{
    return c != 0 && separators.findChar(c, kCompareExact) >= 0;
}

bool UTextScanner::isIdentifierChar(char c) const
{
    return scannerIsAlnum(c) || (c != 0 && identifierChars.findChar(c, kCompareExact) >= 0);
}

bool UTextScanner::readIdentifier(FString& out)
{
    if (!isIdentifierChar(current))
        return false;
    std::string name;
    while (isIdentifierChar(current)) {
        name += current;
        readChar();
    }
    out.assign(name.c_str());
    return true;
}

bool UTextScanner::readToken(FString& out, bool skip)
{
    std::string token;
    while (current != 0 && !isSeparator(current)) {
        token += current;
        readChar();
    }
    out.assign(token.c_str());
    if (skip)
        skipSeparators();
    return !out.isEmpty();
}

int32_t UTextScanner::readChars(FString& out, int32_t n)
{
    std::string chars;
    while (int32_t(chars.size()) < n && current != 0) {
        chars += current;
        readChar();
    }
    out.append(chars.c_str());
    return int32_t(chars.size());
}

bool UTextScanner::readUntil(const char* terminator, FString& out)
{
    out.assign("");
    const int32_t tail = terminator ? int32_t(std::strlen(terminator)) : 0;
    if (tail == 0)
        return true;
    std::string text;
    while (current != 0) {
        text += current;
        readChar();
        if (text.size() >= size_t(tail) && text.compare(text.size() - size_t(tail), size_t(tail), terminator) == 0) {
            out.assign(text.c_str(), int32_t(text.size()) - tail);
            return true;
        }
    }
    return false;
}

void UTextScanner::skipSeparators()
{
    while (isSeparator(current))
        readChar();
}

bool UTextScanner::skipLine()
{
    while (current != 0 && !scannerIsLineEnd(current))
        readChar();
    if (current == 0)
        return false;
    readChar();
    return true;
}

bool UTextScanner::readLine(FString& out)
{
    std::string line;
    while (current != 0 && !scannerIsLineEnd(current)) {
        line += current;
        readChar();
    }
    out.assign(line.c_str());
    if (current == 0)
        return !out.isEmpty();
    readChar();
    return true;
}

bool UTextScanner::splitKeyValue(const char* text, FString& key, FString& value)
{
    const char* equals = text ? std::strchr(text, '=') : nullptr;
    if (!equals)
        return false;
    key.assign(text, int32_t(equals - text));
    value.assign(equals + 1);
    return true;
}

// ---- UPatternScanner ----

bool UPatternScanner::expand(FString& out)
{
    // Built in one buffer: an FString append measures the whole text each time.
    std::string text(out.text());
    const bool closed = expandInto(text);
    out.assign(text.c_str());
    return closed;
}

bool UPatternScanner::expandInto(std::string& out)
{
    while (current != 0) {
        const int32_t depth = closers.length();
        if (depth > 0 && current == closers.charAt(depth - 1))
            return true;
        if (current != '%') {
            emitChar(current);
            out += current;
            readChar();
            continue;
        }
        readChar();
        if (current == '%') {
            emitChar('%');
            out += '%';
            readChar();
            continue;
        }
        if (current == '_') {
            readChar();
            continue;
        }
        // Anything else after "%" is dropped with it; the loop handles the character.
        FString name;
        if (!readIdentifier(name))
            continue;
        const int32_t function = findFunction(name);
        if (function == 0) {
            FString value;
            if (getVariable(name, value))
                out += value.text();
            continue;
        }
        const char closer = scannerCloserOf(current);
        if (closer == 0)
            continue;
        if (depth >= kMaxNesting) {
            skipArgument(closer);
            continue;
        }
        readChar();
        closers.appendChars(closer, 1);
        std::string argument;
        const bool closed = expandInto(argument);
        closers.resize(depth);
        if (!closed)
            continue;
        readChar();
        FString text(argument.c_str());
        callFunction(function, text);
        out += text.text();
    }
    return false;
}

void UPatternScanner::skipArgument(char closer)
{
    // Awaits the same brackets the expansion would, without recursion.
    std::string awaited(1, closer);
    readChar();
    while (current != 0) {
        if (current == awaited.back()) {
            readChar();
            awaited.pop_back();
            if (awaited.empty())
                return;
            continue;
        }
        if (current != '%') {
            readChar();
            continue;
        }
        readChar();
        if (current == '%' || current == '_') {
            readChar();
            continue;
        }
        FString name;
        if (!readIdentifier(name) || findFunction(name) == 0)
            continue;
        if (const char inner = scannerCloserOf(current)) {
            awaited += inner;
            readChar();
        }
    }
}

int32_t UPatternScanner::findFunction(const FString&)
{
    return 0;
}

bool UPatternScanner::callFunction(int32_t, FString&)
{
    return false;
}

bool UPatternScanner::getVariable(const FString&, FString&)
{
    return false;
}

void UPatternScanner::emitChar(char) {}
