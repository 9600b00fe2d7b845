#pragma once
// The translation of the system's static texts. Every user-visible text is
// written in the code in English, its key; the one table of the module maps
// keys to the texts of the user's language, read at start-up from
// "translation.xml" beside the module (or the module's resource of that
// name) and extended later by skins and other modules. Only texts of the
// current language and the US-English corrections are kept.
//
// Lookups run on any thread, also while a merge adds entries: entries are
// published with release stores and never move or go away before the table
// does. Merges are serialised among themselves.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "platform/Module.h"

class CmBuffer;
class UStringListValue;
class UValue;

// A static text next to the code that shows it: translated on first use,
// then remembered. Safe to share between threads.
class UTranslatedString
{
public:
    constexpr UTranslatedString(const char* key = nullptr) : key(key) {}
    UTranslatedString(const UTranslatedString&) = delete;
    UTranslatedString& operator=(const UTranslatedString&) = delete;

    // "" for a null or empty key (which stays untranslated); else the
    // translation, looked up once.
    const char* getText();
    bool isTranslated() const { return translated.load(std::memory_order_acquire) != nullptr; }
    const char* getKey() const { return key; }

private:
    // The key stays as it is, so two threads meeting on the first use both
    // translate the key, never one of them the other's translation.
    const char* const key;
    std::atomic<const char*> translated{nullptr};
};

// The table's face to other modules, which find it among the host classes.
class ITranslationTable : public FUnknown
{
public:
    // 0 on success, 1 on a parse error (shown in the error box); *result is set to 0 when given.
    virtual tresult mergeText(const char* text, int32_t length, int32_t* result) = 0;
    virtual tresult reserved() = 0;
    // The current language code, or the system's; 3 bytes at most with the terminator.
    virtual tresult copyLanguage(char* buffer) = 0;
    virtual tresult translateInto(const char* key, char* buffer, int32_t size) = 0;
    virtual const char* translateText(const char* key) = 0;
    // A translation text held by a module (null: this module) as a data
    // resource; a registration name merges it only once.
    virtual tresult loadResource(platform::ModuleHandle module, const char* name, const char* registrationName) = 0;

protected:
    ~ITranslationTable() = default;
};

// The ids under which the table is found among the host classes.
inline constexpr FUID kTranslationTableIID(0x5A1C3E27, 0x8F4B4D61, 0xA2C09B3E, 0x71D4F00B);
inline constexpr FUID kTranslationServiceIID(0x5A1C3E28, 0x8F4B4D61, 0xA2C09B3E, 0x71D4F00B);

class UTranslationTable : public ITranslationTable
{
public:
    static constexpr int32_t kBucketCount = 2048;
    static constexpr int32_t kHashedBytes = 30;
    static constexpr uint32_t kPoolBlockSize = 40960;
    // The preference value's tag.
    static constexpr int32_t kLanguageTag = 1000;

    UTranslationTable();
    ~UTranslationTable();
    UTranslationTable(const UTranslationTable&) = delete;
    UTranslationTable& operator=(const UTranslationTable&) = delete;

    // The module's table.
    static UTranslationTable& instance();

    tresult queryInterface(const FUID& iid, void** object) override;
    // The table lives as long as the module: counting does nothing.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult mergeText(const char* text, int32_t length, int32_t* result) override;
    tresult reserved() override { return kNotImplemented; }
    tresult copyLanguage(char* buffer) override;
    tresult translateInto(const char* key, char* buffer, int32_t size) override;
    const char* translateText(const char* key) override { return key ? translate(key) : nullptr; }
    tresult loadResource(platform::ModuleHandle module, const char* name, const char* registrationName) override;

    // The translation, or the key itself; null for null.
    const char* translate(const char* key) const;
    // The key whose translation is the text; null when there is none.
    const char* findOriginal(const char* text) const;
    // The current language code, or the system language's while none is set.
    const char* getLanguage() const;

    // The start-up load: the language setting of the application's registry
    // key, then "translation.xml" beside the module or else the module's
    // resource of that name. A double-byte language sets the interface
    // language and, while a skin wizard exists, its "Language:Asia".
    bool load();
    // The same with its inputs named: the registry key (below the current
    // user) holding "Language", the file, and the module whose resource
    // stands in for a missing file (null: this module).
    bool load(const char* settingsKey, const char* filePath, platform::ModuleHandle module);
    // A whole file or data resource; a missing or empty one fails quietly, a
    // parse error shows the error box.
    bool loadFile(const char* path, bool collectLanguages);
    bool loadResourceStream(platform::ModuleHandle module, const char* name, bool collectLanguages);
    // A text in memory (the skin's translation entries parse with the
    // languages collected); a parse error shows the error box.
    bool loadText(const char* text, int32_t length, bool collectLanguages);

    // Stores the listed language for the next start and tells the user so.
    void switchLanguage(int32_t index);

    // The listed languages (what the files' "LanguageTable" entries offer).
    int32_t countLanguages() const;
    const char* getLanguageCode(int32_t index) const;
    const char* getLanguageName(int32_t index) const;

    // The language preference's pieces: the list value of the language
    // names (a built-in entry when none is listed), and its change callback
    // (code 0 asks for the current state, any other applies the choice).
    UStringListValue* createLanguageListValue() const;
    void languageValueChanged(UValue* value, int32_t code);

    // Called by the reader for what it finds.
    void addLanguage(const char* code, const char* name);
    void addTranslation(const char* key, const char* language, const char* text);

    // The bucket of a key.
    static uint32_t hashKey(const char* key);

private:
    struct Entry
    {
        const char* key;
        const char* text;
        std::atomic<Entry*> next{nullptr};
    };
    struct Bucket
    {
        std::atomic<int32_t> count{0};
        std::atomic<Entry*> first{nullptr};
        Entry* last = nullptr;
    };
    struct Index
    {
        Bucket buckets[kBucketCount];
    };
    struct Language
    {
        const char* code;
        const char* name;
    };

    bool parse(const char* text, int32_t length, bool collectLanguages);
    const char* copyToPool(const char* text);
    const char* findInIndex(const Index* index, const char* key) const;
    FString settingsKeyText() const;

    std::atomic<Index*> index;
    // A discarded index stays allocated: a lookup may still walk it.
    Index* retiredIndex = nullptr;
    std::atomic<Entry*> firstCorrection{nullptr};
    Entry* lastCorrection = nullptr;
    std::vector<Language> languages;
    std::atomic<const char*> currentLanguage{nullptr};
    char codeBuffer[4] = {};
    std::vector<CmBuffer*> pool;
    std::vector<FString> mergedResources;
    FString settingsKey;
    // Merges, the language list and the pool.
    mutable std::recursive_mutex writeLock;
};
