/*
 * Maps the user's locale to a row of a fixed language table and walks UTF-8 text character by
 * character. The locale variables yield an ISO code, that code a primary language id, and that id
 * the first table row carrying it; FLanguage caches the resulting index. The free functions reach
 * the cache through one atomic pointer to the active state and answer 0 when there is none. The
 * character functions ignore their language argument and share CharWalk, apart from shortcuts for
 * ASCII bytes. The "System" forms only add the system index to the same calls.
 */
#include "framework/foundation/FLanguage.h"

#include "framework/core/FString.h"
#include "platform/Text.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

// A row's position is its language index, which callers pass around and isDoubleByteLanguage
// hard-codes. Rows must therefore keep their places, and row 0 must stay the fallback for failed
// searches.
struct LanguageRow
{
    const char* code;
    const char* name;
    // The link between the ISO codes of the locale and this table, whose own codes differ in
    // places: "ja" and "jp" meet at 0x11.
    uint16_t id;
};

// Serbian shares Croatian's id and Brazilian Portuguese Portuguese's, so a
// search by id never reaches them.
constexpr LanguageRow kLanguages[kLanguageCount] = {
    {"us", "English", 0x09},    {"de", "German", 0x07},      {"fr", "French", 0x0C},
    {"jp", "Japanese", 0x11},   {"es", "Spanish", 0x0A},     {"it", "Italian", 0x10},
    {"ar", "Arabic", 0x01},     {"bg", "Bulgarian", 0x02},   {"ca", "Catalan", 0x03},
    {"zh", "Chinese", 0x04},    {"cs", "Czech", 0x05},       {"da", "Danish", 0x06},
    {"el", "Greek", 0x08},      {"fi", "Finnish", 0x0B},     {"he", "Hebrew", 0x0D},
    {"hu", "Hungarian", 0x0E},  {"is", "Icelandic", 0x0F},   {"ko", "Korean", 0x12},
    {"nl", "Dutch", 0x13},      {"no", "Norwegian", 0x14},   {"pl", "Polish", 0x15},
    {"pt", "Portuguese", 0x16}, {"ro", "Romanian", 0x18},    {"ru", "Russian", 0x19},
    {"hr", "Croatian", 0x1A},   {"sr", "Serbian", 0x1A},     {"sk", "Slovak", 0x1B},
    {"sq", "Albanian", 0x1C},   {"sv", "Swedish", 0x1D},     {"th", "Thai", 0x1E},
    {"tr", "Turkish", 0x1F},    {"ur", "Urdu", 0x20},        {"id", "Indonesian", 0x21},
    {"uk", "Ukrainian", 0x22},  {"be", "Belarusian", 0x23},  {"sl", "Slovenian", 0x24},
    {"et", "Estonian", 0x25},   {"lv", "Latvian", 0x26},     {"lt", "Lithuanian", 0x27},
    {"fa", "Farsi", 0x29},      {"vi", "Vietnamese", 0x2A},  {"hy", "Armenian", 0x2B},
    {"az", "Azeri", 0x2C},      {"eu", "Basque", 0x2D},      {"mk", "Macedonian", 0x2F},
    {"af", "Afrikaans", 0x36},  {"fo", "Faeroese", 0x38},    {"hi", "Hindi", 0x39},
    {"ms", "Malay", 0x3E},      {"bp", "Brazilian Portuguese", 0x16},
};

// ISO 639 codes of the user's locale and the primary language ids that the
// system reports for them.
struct IsoLanguage
{
    const char* iso;
    uint16_t id;
};

// Several codes may lead to one id: "no", "nb" and "nn" all give 0x14. Codes are stored in lower
// case because the lookup lowers the locale's part before comparing.
constexpr IsoLanguage kIsoLanguages[] = {
    {"en", 0x09}, {"de", 0x07}, {"fr", 0x0C}, {"ja", 0x11}, {"es", 0x0A}, {"it", 0x10}, {"ar", 0x01},
    {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"el", 0x08}, {"fi", 0x0B},
    {"he", 0x0D}, {"iw", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"ko", 0x12}, {"nl", 0x13}, {"no", 0x14},
    {"nb", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A},
    {"sr", 0x1A}, {"bs", 0x1A}, {"sh", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E},
    {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"in", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24},
    {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B}, {"az", 0x2C},
    {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"fo", 0x38}, {"hi", 0x39}, {"ms", 0x3E},
};

// The state constructed last, or null. The pointer owns nothing; the FLanguage object clears it on
// destruction.
std::atomic<FLanguage*> activeLanguage{nullptr};

// The first non-empty of the variables, in POSIX precedence.
std::string localeName(const char* category)
{
    // An empty variable counts as unset: with LC_ALL="" and no LC_MESSAGES, LANG="de_DE.UTF-8"
    // decides. With none set the result is an empty string.
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

// "pt_BR.UTF-8@euro" -> "pt"; "BR" is the territory.
std::string_view languagePart(std::string_view name)
{
    // Without a separator find_first_of gives npos and substr keeps the whole name, so "C" stays
    // "C" and later matches no ISO code.
    return name.substr(0, name.find_first_of("_.@"));
}

// "en_US.UTF-8" gives "US", and a name without an underscore gives an empty view. The view points
// into the caller's text, which has to outlive it.
std::string_view territoryPart(std::string_view name)
{
    size_t underscore = name.find('_');
    if (underscore == std::string_view::npos)
        return {};
    name.remove_prefix(underscore + 1);
    return name.substr(0, name.find_first_of(".@"));
}

inline bool validIndex(int32_t index)
{
    return index >= 0 && index < kLanguageCount;
}

// A byte below 0x80 is never part of a longer well-formed sequence, so the
// walk finds it wherever the byte stands: paths look for their separators
// with the C library's scans.
bool isAsciiByte(char character)
{
    // Zero is excluded because strchr and strrchr would match the terminator itself and report it
    // as a found character.
    return character != 0 && static_cast<unsigned char>(character) < 0x80;
}

// ---- The character walk ----
// Every walker stops at the terminator; an incomplete sequence in front of it
// is a character of one byte.
class CharWalk
{
public:
    // A null text becomes an empty one, so the walk is at its end from the start and callers never
    // index the null pointer.
    explicit CharWalk(const char* text) : view(text ? text : "") {}

    bool atEnd() const { return position >= view.size(); }
    size_t offset() const { return position; }
    // Meaningful only before the end, where there is a character to measure. Callers test atEnd or
    // seek first.
    size_t width() const { return platform::nextCharBoundary(view, position) - position; }
    bool isSingle() const { return width() == 1; }
    void next() { position = platform::nextCharBoundary(view, position); }

    // Moves to the character of that index; false when the text ends first.
    bool seek(int32_t index)
    {
        // Counts forward from the current position, so callers seek on a fresh walk. In "aéb"
        // (bytes 61 C3 A9 62) seek(2) steps over one byte, then two, and stops at offset 3.
        if (index < 0)
            return false;
        for (int32_t i = 0; i < index && !atEnd(); ++i)
            next();
        // An index equal to the number of characters lands on the terminator and counts as not
        // found.
        return !atEnd();
    }

private:
    // The length is taken once at construction. Writing into the text during a walk changes the
    // bytes seen here but not where the walk ends.
    std::string_view view;
    // Stands on the start of a character or at the end, since it moves only by whole characters.
    size_t position = 0;
};

} // namespace

// ---- Table ----

const char* getLanguageCode(int32_t index)
{
    // An index outside 0 to 49 answers null instead of reading past the table.
    return validIndex(index) ? kLanguages[index].code : nullptr;
}

const char* getLanguageName(int32_t index)
{
    return validIndex(index) ? kLanguages[index].name : nullptr;
}

// The comparison is case-sensitive and uses the table's own codes: "jp" gives 3, while "ja"
// matches no row and gives 0. A result of 0 can thus mean either "us" or no match.
int32_t findLanguageCode(const char* code)
{
    if (!code)
        return 0;
    for (int32_t i = 0; i < kLanguageCount; ++i)
        if (std::strcmp(kLanguages[i].code, code) == 0)
            return i;
    return 0;
}

int32_t findLanguageName(const char* name)
{
    if (!name)
        return 0;
    for (int32_t i = 0; i < kLanguageCount; ++i)
        if (std::strcmp(kLanguages[i].name, name) == 0)
            return i;
    return 0;
}

// The first match wins for shared ids: 0x1A gives 24 (Croatian) and 0x16 gives 21 (Portuguese),
// never the later rows 25 and 49.
int32_t findLanguageIndexById(uint16_t languageId)
{
    for (int32_t i = 0; i < kLanguageCount; ++i)
        if (kLanguages[i].id == languageId)
            return i;
    return 0;
}

uint16_t getLanguageId(int32_t index)
{
    // No row has the id 0, so 0 marks a bad index unambiguously.
    return validIndex(index) ? kLanguages[index].id : 0;
}

bool isDoubleByteLanguage(int32_t index)
{
    return index == 3 || index == 9 || index == 17;
}

// Continuation bytes (0x80 to 0xBF) are refused, and so are 0xC0 and 0xC1, which could only open
// overlong forms that UTF-8 forbids.
bool isLeadByte(int32_t index, uint8_t byte)
{
    // The bytes that open a UTF-8 sequence of two to four bytes.
    return isDoubleByteLanguage(index) && byte >= 0xC2 && byte <= 0xF4;
}

int32_t getMeasurementSystem()
{
    // Asked of a locale object, never of the process locale, which the host owns.
    if (locale_t locale = newlocale(LC_MEASUREMENT_MASK, "", locale_t(0))) {
        // The answer is a number held in the first byte, not a printable text. It belongs to the
        // locale object, so it has to be read before freelocale.
        const char* answer = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
        int32_t result = -1;
        if (answer && answer[0] == 1)
            result = 1;
        else if (answer && answer[0] == 2)
            result = 0;
        freelocale(locale);
        return result;
    }
    // A locale that is not installed: tell by its territory.
    std::string name = localeName("LC_MEASUREMENT");
    // A view into name, which stays alive to the end of the function. "en_US.UTF-8" gives 0,
    // "de_DE" gives 1, and "C", having no territory, gives -1.
    std::string_view territory = territoryPart(name);
    if (territory.empty())
        return -1;
    return territory == "US" || territory == "LR" || territory == "MM" ? 0 : 1;
}

uint16_t getSystemPrimaryLanguageId()
{
    std::string name = localeName("LC_MESSAGES");
    // Only the language part is looked up, so "pt_BR.UTF-8" becomes "pt" and gives 0x16. "C" and
    // "POSIX" match no entry and end in 0.
    std::string language = platform::toLowerText(languagePart(name));
    for (const IsoLanguage& entry : kIsoLanguages)
        if (language == entry.iso)
            return entry.id;
    return 0;
}

// ---- State ----

FLanguage::FLanguage()
{
    activeLanguage.store(this, std::memory_order_release);
}

FLanguage::~FLanguage()
{
    // A failed exchange overwrites its expected value, hence the local copy. The pointer is
    // cleared only if it still names this object, so a state constructed later stays active.
    FLanguage* self = this;
    activeLanguage.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

FLanguage* FLanguage::getActive()
{
    return activeLanguage.load(std::memory_order_acquire);
}

void FLanguage::setUILanguageIndex(int32_t index)
{
    // Stored as given, without a range check; the table functions do their own. From here on
    // getUIIndex no longer follows the system language.
    interfaceIndex = index;
    interfaceSet = true;
}

int32_t FLanguage::getSystemIndex()
{
    // Every thread computes the same value, so a race here is harmless.
    if (!systemCached.load(std::memory_order_acquire)) {
        // The mask keeps the low ten bits, the primary language part of a language id. The index
        // is stored before the flag, and the release store pairs with the acquire load above, so a
        // thread that sees the flag also sees the index. "ja_JP" gives 0x11 and then index 3.
        systemIndex.store(findLanguageIndexById(getSystemPrimaryLanguageId() & 0x3FF), std::memory_order_relaxed);
        systemCached.store(true, std::memory_order_release);
    }
    return systemIndex.load(std::memory_order_relaxed);
}

int32_t FLanguage::getUIIndex()
{
    // Without an explicit choice the system language serves the interface too.
    return interfaceSet ? interfaceIndex : getSystemIndex();
}

void setUILanguageIndex(int32_t index)
{
    // With no active state the choice is dropped, not kept for a state made later.
    if (FLanguage* language = FLanguage::getActive())
        language->setUILanguageIndex(index);
}

int32_t getSystemLanguageIndex()
{
    FLanguage* language = FLanguage::getActive();
    // Without a state the locale is not consulted at all; 0 is the English row.
    return language ? language->getSystemIndex() : 0;
}

int32_t getUILanguageIndex()
{
    FLanguage* language = FLanguage::getActive();
    return language ? language->getUIIndex() : 0;
}

// ---- Character functions ----

int32_t countCharacters(int32_t, const char* text)
{
    int32_t count = 0;
    for (CharWalk walk(text); !walk.atEnd(); walk.next())
        ++count;
    return count;
}

bool copyCharacters(int32_t, const char* text, int32_t start, int32_t count, FString& out)
{
    // Emptied before the checks, so the early refusals cannot leave an old value in it.
    out.assign(nullptr);
    // -1 is the only negative count accepted; 0 and anything below -1 are refused.
    if (!text || start < 0 || (count <= 0 && count != -1))
        return false;
    CharWalk walk(text);
    if (!walk.seek(start))
        return false;
    size_t from = walk.offset();
    // Stops at the end of the text even if count asks for more. For "aéb" with start 1 and count 1
    // the walk goes from offset 1 to 3, and both bytes of the "é" are copied.
    for (int32_t taken = 0; !walk.atEnd() && (count == -1 || taken < count); ++taken)
        walk.next();
    size_t bytes = walk.offset() - from;
    if (bytes == 0)
        return false;
    out.assign(text + from, int32_t(bytes));
    return true;
}

bool replaceChar(int32_t, char* text, char character, char replacement)
{
    bool replaced = false;
    if (isAsciiByte(character)) {
        // Searching resumes one byte further on, so a replacement equal to the character cannot
        // loop forever.
        for (char* at = text ? std::strchr(text, character) : nullptr; at; at = std::strchr(at + 1, character)) {
            *at = replacement;
            replaced = true;
        }
        return replaced;
    }
    for (CharWalk walk(text); !walk.atEnd();) {
        // Step past the character before writing: the replacement must not
        // change how the rest of the text is walked.
        size_t at = walk.offset();
        // A multi-byte character never matches, even if one of its bytes equals the one sought:
        // replacing 0xA9 leaves "é" (C3 A9) whole.
        bool matches = walk.isSingle() && text[at] == character;
        walk.next();
        if (matches) {
            text[at] = replacement;
            replaced = true;
        }
    }
    return replaced;
}

bool isCharAt(int32_t, const char* text, int32_t index, char character)
{
    CharWalk walk(text);
    return walk.seek(index) && walk.isSingle() && text[walk.offset()] == character;
}

bool setCharAt(int32_t, char* text, int32_t index, char character)
{
    CharWalk walk(text);
    // Only a one-byte character can be overwritten. Putting one byte over part of a longer
    // sequence would break the text, so that case answers false.
    if (!walk.seek(index) || !walk.isSingle())
        return false;
    text[walk.offset()] = character;
    return true;
}

bool getCharAt(int32_t, const char* text, int32_t index, char* out)
{
    if (!out)
        return false;
    // Clearing the whole buffer first supplies the terminator after a character of up to four
    // bytes, and leaves an empty text when the index is not found.
    std::memset(out, 0, kCharBufferSize);
    CharWalk walk(text);
    if (!walk.seek(index))
        return false;
    std::memcpy(out, text + walk.offset(), walk.width());
    return true;
}

const char* findChar(int32_t, const char* text, char character)
{
    // ASCII goes straight to the C library. Other bytes need the walk, because strchr could stop
    // inside a multi-byte character. Looking for zero finds nothing.
    if (isAsciiByte(character))
        return text ? std::strchr(text, character) : nullptr;
    for (CharWalk walk(text); !walk.atEnd(); walk.next())
        if (walk.isSingle() && text[walk.offset()] == character)
            return text + walk.offset();
    return nullptr;
}

const char* findLastChar(int32_t, const char* text, char character)
{
    if (isAsciiByte(character))
        return text ? std::strrchr(text, character) : nullptr;
    const char* found = nullptr;
    // Walks from the front, where character boundaries are known, and keeps overwriting the result
    // so that the last match remains.
    for (CharWalk walk(text); !walk.atEnd(); walk.next())
        if (walk.isSingle() && text[walk.offset()] == character)
            found = text + walk.offset();
    return found;
}

int32_t countChar(int32_t, const char* text, char character)
{
    int32_t count = 0;
    // Zero is never counted, as the walk ends before the terminator.
    for (CharWalk walk(text); !walk.atEnd(); walk.next())
        if (walk.isSingle() && text[walk.offset()] == character)
            ++count;
    return count;
}

// The first call on an active state triggers its locale lookup; later calls use the cached index.
int32_t countCharactersSystem(const char* text)
{
    return countCharacters(getSystemLanguageIndex(), text);
}

bool copyCharactersSystem(const char* text, int32_t start, int32_t count, FString& out)
{
    return copyCharacters(getSystemLanguageIndex(), text, start, count, out);
}

bool replaceCharSystem(char* text, char character, char replacement)
{
    return replaceChar(getSystemLanguageIndex(), text, character, replacement);
}

bool isCharAtSystem(const char* text, int32_t index, char character)
{
    return isCharAt(getSystemLanguageIndex(), text, index, character);
}

bool setCharAtSystem(char* text, int32_t index, char character)
{
    return setCharAt(getSystemLanguageIndex(), text, index, character);
}

bool getCharAtSystem(const char* text, int32_t index, char* out)
{
    return getCharAt(getSystemLanguageIndex(), text, index, out);
}

const char* findCharSystem(const char* text, char character)
{
    return findChar(getSystemLanguageIndex(), text, character);
}

const char* findLastCharSystem(const char* text, char character)
{
    return findLastChar(getSystemLanguageIndex(), text, character);
}

int32_t countCharSystem(const char* text, char character)
{
    return countChar(getSystemLanguageIndex(), text, character);
}

bool toLowerSystem(char* text)
{
    if (!text)
        return false;
    // Changes one byte for one byte in place, so the length stays the same. Multi-byte letters
    // such as "É" are left as they are.
    for (CharWalk walk(text); !walk.atEnd(); walk.next())
        if (walk.isSingle())
            text[walk.offset()] = charToLower(text[walk.offset()]);
    return true;
}

bool toUpperSystem(char* text)
{
    if (!text)
        return false;
    // Follows the same rule as toLowerSystem: "aé" becomes "Aé".
    for (CharWalk walk(text); !walk.atEnd(); walk.next())
        if (walk.isSingle())
            text[walk.offset()] = charToUpper(text[walk.offset()]);
    return true;
}
