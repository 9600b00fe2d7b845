#pragma once
// Splits a text into tokens at any of a set of separator bytes, one token per
// call. Runs of separators count as one, so no empty token comes between two
// of them; the separator that ended a token is reported and left for the next
// call to skip. The tokenizer keeps its own copy of the text.

#include "framework/core/CmString.h"

class CmTokens : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmTokens, CmObject)

public:
    // The separator reported before the first token.
    static constexpr char kStartSeparator = '\n';

    CmTokens() = default;
    explicit CmTokens(const char* text) : text(text) {}
    // The copy starts again at the beginning of the text but keeps the token
    // and the separator until its first nextToken.
    CmTokens(const CmTokens& other);
    CmTokens& operator=(const CmTokens& other);

    // The next token (the empty text when there is none); separators are bytes.
    const char* nextToken(const char* separators);
    // Back to the start of the text; the token and the separator stay.
    const char* reset();

    const CmString& getText() const { return text; }
    const char* getToken() const { return token.text(); }
    char getLastSeparator() const { return lastSeparator; }
    int32_t getPosition() const { return position; }

    // Equality, order and hash are those of the text.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    uint32_t hash(uint32_t tableSize) const override;

private:
    CmString text;
    int32_t position = 0; // where the next search starts
    CmString token;
    char lastSeparator = kStartSeparator;
};
