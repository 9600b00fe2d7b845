#pragma once
// A wildcard pattern that tells whether a text matches it: `*` any run of
// characters (also none), `?` zero or one character, `\` takes the next
// pattern character literally. A pattern holding two stars in a row (the
// first not after a backslash) is not interpreted: it matches only its own
// text. Texts and patterns are compared by UTF-8 character; without case
// sensitivity ASCII and Latin-1 letters are folded.

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class CmRegularExpression : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmRegularExpression, CmObject)

public:
    // The factory's form: an empty pattern, case-sensitive.
    CmRegularExpression() = default;
    CmRegularExpression(const char* pattern, bool caseSensitive) : pattern(pattern), caseSensitive(caseSensitive) {}
    CmRegularExpression(const CmRegularExpression& other) = default;

    // Runs in time proportional to the pattern length times the text length,
    // whatever the pattern; does not change the object, so one pattern may be
    // matched from several threads.
    bool matches(const char* text) const;

    const FString& getPattern() const { return pattern; }
    bool isCaseSensitive() const { return caseSensitive; }

    // The pattern in its stored string form, then the flag as a 16-bit boolean.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

private:
    FString pattern;
    bool caseSensitive = true;
};
