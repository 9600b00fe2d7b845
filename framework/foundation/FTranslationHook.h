#pragma once
// The translation of user-visible texts lives in the GUI layers above; the
// foundation asks through this hook, which the translation table installs at
// start-up. Without it every text stands as it is.

#include <cstdint>

#include "framework/core/FString.h"

// Answers the text in the user's language, or the text itself; the answer
// lives as long as the translation table.
using FTranslateFunction = const char* (*)(const char* text);

void setTranslateFunction(FTranslateFunction function);
const char* translateText(const char* text);

// The other way: the untranslated key text whose translation is the text, or
// null when the table has none (menus take access characters and names from it).
using FKeyTextFunction = const char* (*)(const char* translated);

void setKeyTextFunction(FKeyTextFunction function);
const char* findKeyText(const char* translated);

// A translated text is never handed to a formatter: a translator's stray "%"
// would read arguments that were never passed. These put the value in place
// of the text's first "%s" (or "%d" for a number); a text without one stays
// as it is. The second form fills two "%s" in order and never looks inside
// the first value for the second.
FString fillPlaceholder(const char* text, const char* value);
FString fillPlaceholder(const char* text, int64_t value);
FString fillPlaceholders(const char* text, const char* first, const char* second);

// Any number of values, each with its marker ("%s" or "%d", the number
// already printed), filled in order; a value whose marker is missing is
// left out and the next is looked for from the same place.
struct FPlaceholderValue
{
    const char* marker;
    const char* value;
};
FString fillPlaceholders(const char* text, const FPlaceholderValue* values, int32_t count);
