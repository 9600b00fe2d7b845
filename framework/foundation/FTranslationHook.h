#pragma once
// The translation of user-visible texts lives in the GUI layers above; the
// foundation asks through this hook, which the translation table installs at
// start-up. Without it every text stands as it is.

// Answers the text in the user's language, or the text itself; the answer
// lives as long as the translation table.
using FTranslateFunction = const char* (*)(const char* text);

void setTranslateFunction(FTranslateFunction function);
const char* translateText(const char* text);
