#pragma once
// Languages by a small index into one fixed table of supported languages, the
// language state (the system's language and an optional user-interface
// language) and the character functions that paths, fonts and text editing use.
//
// The 8-bit text of every language is UTF-8 on this platform, so the character
// functions walk UTF-8 sequences whatever the language: a multi-byte sequence
// is one character, never taken apart, and only single-byte (ASCII or stray
// legacy) characters match a byte. The language index is kept in their
// signatures because the callers choose the language; it does not change the
// walk. The "System" forms take the system language from the active state.

#include <atomic>
#include <cstdint>

class FString;

inline constexpr int32_t kLanguageCount = 50;
// Bytes getCharAt writes: the longest UTF-8 character and a terminator.
inline constexpr int32_t kCharBufferSize = 5;

// ---- The language table (callers pass indexes 0 to 49) ----
const char* getLanguageCode(int32_t index);
const char* getLanguageName(int32_t index);
// The first row whose code (name) equals the text exactly; 0 (English) when none.
int32_t findLanguageCode(const char* code);
int32_t findLanguageName(const char* name);
// The first row with that primary language id; 0 when none.
int32_t findLanguageIndexById(uint16_t languageId);
uint16_t getLanguageId(int32_t index);
// Japanese, Chinese and Korean (indexes 3, 9 and 17).
bool isDoubleByteLanguage(int32_t index);
// For the double-byte languages: the byte starts a multi-byte character.
// Always false for the other languages.
bool isLeadByte(int32_t index, uint8_t byte);
// The user's measurement system: 1 metric, 0 U.S., -1 unknown.
int32_t getMeasurementSystem();

// The primary language id of the user's locale (LC_ALL, then LC_MESSAGES,
// then LANG); 0 when no language can be told.
uint16_t getSystemPrimaryLanguageId();

// ---- The language state ----
class FLanguage
{
public:
    // Clears the state and makes it the active one.
    FLanguage();
    // The active state stops being active.
    ~FLanguage();
    FLanguage(const FLanguage&) = delete;
    FLanguage& operator=(const FLanguage&) = delete;

    // Null while language support is off.
    static FLanguage* getActive();

    void setUILanguageIndex(int32_t index);
    // Looked up once from the user's locale and cached.
    int32_t getSystemIndex();
    int32_t getUIIndex();

private:
    std::atomic<int32_t> systemIndex{0};
    int32_t interfaceIndex = 0;
    std::atomic<bool> systemCached{false};
    bool interfaceSet = false;
};

// On the active state; 0 when there is none.
void setUILanguageIndex(int32_t index);
int32_t getSystemLanguageIndex();
int32_t getUILanguageIndex();

// ---- Character functions ----
int32_t countCharacters(int32_t language, const char* text);
// count -1: to the end. False (and the string emptied) when nothing was copied.
bool copyCharacters(int32_t language, const char* text, int32_t start, int32_t count, FString& out);
bool replaceChar(int32_t language, char* text, char character, char replacement);
bool isCharAt(int32_t language, const char* text, int32_t index, char character);
bool setCharAt(int32_t language, char* text, int32_t index, char character);
// The character's bytes followed by zero bytes; `out` holds kCharBufferSize bytes.
bool getCharAt(int32_t language, const char* text, int32_t index, char* out);
const char* findChar(int32_t language, const char* text, char character);
const char* findLastChar(int32_t language, const char* text, char character);
int32_t countChar(int32_t language, const char* text, char character);

int32_t countCharactersSystem(const char* text);
bool copyCharactersSystem(const char* text, int32_t start, int32_t count, FString& out);
bool replaceCharSystem(char* text, char character, char replacement);
bool isCharAtSystem(const char* text, int32_t index, char character);
bool setCharAtSystem(char* text, int32_t index, char character);
bool getCharAtSystem(const char* text, int32_t index, char* out);
const char* findCharSystem(const char* text, char character);
const char* findLastCharSystem(const char* text, char character);
int32_t countCharSystem(const char* text, char character);
// Single-byte characters through charToLower / charToUpper; false for a null text.
bool toLowerSystem(char* text);
bool toUpperSystem(char* text);
