#include "framework/gui/skin/UTranslationTable.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FRegistry.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/skin/UIConditions.h"
#include "framework/gui/skin/UTranslationReader.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/Resources.h"
#include "platform/gui/CommonDialogs.h"

namespace UTranslationTableFile {

constexpr const char* kFileName = "translation.xml";
constexpr const char* kValueName = "Language";
constexpr const char* kBuiltInLanguage = "American English (built-in)";
constexpr const char* kAsiaCondition = "Language:Asia";
constexpr size_t kLanguageGrowth = 10;
// A translation file larger than this is taken as damaged, not read into memory.
constexpr long kMaxFileSize = 64L << 20;

// Shown for a failed parse, owned by the application's frame window.
void showErrorBox(const FString& text)
{
    UController* controller = UController::getInstance();
    platform::WindowHandle owner = controller ? controller->getFrameWindowHandle() : nullptr;
    platform::messageBox(owner, text.text(), "Translation Error", platform::MB_OK | platform::MB_ICONWARNING);
}

int32_t systemLanguageIndex() { return findLanguageIndexById(getSystemPrimaryLanguageId()); }

bool sameFirstTwo(const char* a, const char* b) { return a && b && std::strncmp(a, b, 2) == 0; }

const char* hookTranslate(const char* key) { return UTranslationTable::instance().translate(key); }
const char* hookFindOriginal(const char* text) { return UTranslationTable::instance().findOriginal(text); }

FUnknown* tableFace() { return &UTranslationTable::instance(); }

void registerTableClasses()
{
    registerHostClass(kTranslationTableIID, &tableFace);
    registerHostClass(kTranslationServiceIID, &tableFace);
}

[[maybe_unused]] const char* const tableClasses = registerInitFunction("UTranslationTable", &registerTableClasses);

// Before any start-up hook runs, so that they already meet translated texts.
bool loadTranslations()
{
    UTranslationTable::instance().load();
    return true; // a table without translations is no reason to stop
}

FPreInitializer loadHook(&loadTranslations, "UTranslationTable", INT32_MIN);

} // namespace UTranslationTableFile

using namespace UTranslationTableFile;

// Binaries name this to keep the table and its start-up hook when they link
// the skin library as an archive.
extern "C" __attribute__((used)) const char* const tesselTranslationTableStartup = "UTranslationTable";

// ---- UTranslatedString ----

const char* UTranslatedString::getText()
{
    if (!key || !*key)
        return "";
    if (const char* text = translated.load(std::memory_order_acquire))
        return text;
    const char* text = UTranslationTable::instance().translate(key);
    translated.store(text, std::memory_order_release);
    return text;
}

// ---- UTranslationTable ----

namespace UTranslationTableFile {

// The module's table: the hooks of the lower layers lead to it while it lives.
struct ModuleTable : UTranslationTable
{
    ModuleTable()
    {
        setTranslateFunction(&hookTranslate);
        setKeyTextFunction(&hookFindOriginal);
    }
    ~ModuleTable()
    {
        setTranslateFunction(nullptr);
        setKeyTextFunction(nullptr);
    }
};

} // namespace UTranslationTableFile

UTranslationTable& UTranslationTable::instance()
{
    static ModuleTable table;
    return table;
}

namespace UTranslationTableFile {
// Made with the module's static objects, before any of its code runs.
UTranslationTable& moduleTable = UTranslationTable::instance();
} // namespace UTranslationTableFile

UTranslationTable::UTranslationTable() : index(new Index()) {}

UTranslationTable::~UTranslationTable()
{
    for (Index* each : {index.load(), retiredIndex}) {
        if (!each)
            continue;
        for (Bucket& bucket : each->buckets)
            for (Entry* e = bucket.first.load(); e;) {
                Entry* next = e->next.load();
                delete e;
                e = next;
            }
        delete each;
    }
    for (Entry* e = firstCorrection.load(); e;) {
        Entry* next = e->next.load();
        delete e;
        e = next;
    }
    for (CmBuffer* block : pool)
        block->release();
}

uint32_t UTranslationTable::hashKey(const char* key)
{
    uint32_t h = 0;
    for (int32_t i = 0; i < kHashedBytes && key[i]; ++i)
        h = (63u * h + uint32_t(int32_t(static_cast<signed char>(key[i])))) % uint32_t(kBucketCount);
    return h;
}

tresult UTranslationTable::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kFUnknownIID || iid == kTranslationTableIID || iid == kTranslationServiceIID) {
        *object = static_cast<ITranslationTable*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

const char* UTranslationTable::copyToPool(const char* text)
{
    const uint32_t size = uint32_t(std::strlen(text)) + 1;
    CmBuffer* block = pool.empty() ? nullptr : pool.back();
    if (!block || block->getCapacity() - block->getLength() < size) {
        block = new CmBuffer(size > kPoolBlockSize ? size : kPoolBlockSize);
        if (block->getCapacity() < size) {
            block->release();
            return nullptr;
        }
        block->setLength(0);
        pool.push_back(block);
    }
    char* at = reinterpret_cast<char*>(block->getData()) + block->getLength();
    std::memcpy(at, text, size);
    block->setLength(block->getLength() + size);
    return at;
}

const char* UTranslationTable::findInIndex(const Index* in, const char* key) const
{
    const Bucket& bucket = in->buckets[hashKey(key)];
    for (const Entry* e = bucket.first.load(std::memory_order_acquire); e; e = e->next.load(std::memory_order_acquire))
        if (std::strcmp(e->key, key) == 0)
            return e->text;
    return nullptr;
}

const char* UTranslationTable::translate(const char* key) const
{
    if (!key)
        return nullptr;
    const Index* in = index.load(std::memory_order_acquire);
    if (in)
        if (const char* text = findInIndex(in, key))
            return text;
    for (const Entry* e = firstCorrection.load(std::memory_order_acquire); e; e = e->next.load(std::memory_order_acquire))
        if (std::strcmp(e->key, key) == 0) {
            // A merge may have put the key into the index since it was
            // searched; what the correction's publication made visible
            // answers as a lookup after the merge would.
            if (in)
                if (const char* text = findInIndex(in, key))
                    return text;
            return e->text;
        }
    return key;
}

const char* UTranslationTable::findOriginal(const char* text) const
{
    if (!text)
        return nullptr;
    if (const Index* in = index.load(std::memory_order_acquire)) {
        for (const Bucket& bucket : in->buckets)
            for (const Entry* e = bucket.first.load(std::memory_order_acquire); e;
                 e = e->next.load(std::memory_order_acquire))
                if (std::strcmp(e->text, text) == 0)
                    return e->key;
        return nullptr;
    }
    for (const Entry* e = firstCorrection.load(std::memory_order_acquire); e; e = e->next.load(std::memory_order_acquire))
        if (std::strcmp(e->text, text) == 0)
            return e->key;
    return nullptr;
}

const char* UTranslationTable::getLanguage() const
{
    if (const char* code = currentLanguage.load(std::memory_order_acquire))
        return code;
    return ::getLanguageCode(systemLanguageIndex());
}

void UTranslationTable::addLanguage(const char* code, const char* name)
{
    if (!code || !name)
        return;
    std::lock_guard<std::recursive_mutex> lock(writeLock);
    for (const Language& each : languages)
        if (sameFirstTwo(each.code, code))
            return;
    // Double-byte languages are offered only on systems set up for them.
    const int32_t position = findLanguageCode(code);
    if (isDoubleByteLanguage(position) && position != systemLanguageIndex())
        return;
    const char* storedName = copyToPool(name);
    const char* storedCode = copyToPool(code);
    if (!storedName || !storedCode)
        return;
    if (languages.size() == languages.capacity())
        languages.reserve(languages.size() + kLanguageGrowth);
    languages.push_back({storedCode, storedName});
}

void UTranslationTable::addTranslation(const char* key, const char* language, const char* text)
{
    if (!key || !language || !text)
        return;
    std::lock_guard<std::recursive_mutex> lock(writeLock);
    const char* current = currentLanguage.load(std::memory_order_relaxed);
    if (current && std::strcmp(language, current) == 0) {
        Index* in = index.load(std::memory_order_relaxed);
        // Once the load has discarded the index, texts of the current
        // language have nowhere to go: the "us" fallback stays in charge.
        if (!in || findInIndex(in, key))
            return;
        const char* storedKey = copyToPool(key);
        if (!storedKey)
            return;
        const char* storedText = std::strcmp(text, "=") == 0 ? storedKey : copyToPool(text);
        if (!storedText)
            return;
        auto* entry = new Entry{storedKey, storedText};
        Bucket& bucket = in->buckets[hashKey(key)];
        if (bucket.last)
            bucket.last->next.store(entry, std::memory_order_release);
        else
            bucket.first.store(entry, std::memory_order_release);
        bucket.last = entry;
        bucket.count.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (std::strcmp(language, "us") != 0 || std::strcmp(text, key) == 0)
        return;
    const char* storedKey = copyToPool(key);
    const char* storedText = copyToPool(text);
    if (!storedKey || !storedText)
        return;
    auto* entry = new Entry{storedKey, storedText};
    if (lastCorrection)
        lastCorrection->next.store(entry, std::memory_order_release);
    else
        firstCorrection.store(entry, std::memory_order_release);
    lastCorrection = entry;
}

bool UTranslationTable::parse(const char* text, int32_t length, bool collectLanguages)
{
    FString box;
    {
        std::lock_guard<std::recursive_mutex> lock(writeLock);
        UTranslationReader reader(*this, text, length, collectLanguages);
        if (reader.parse())
            return true;
        box = UTranslationReader::formatError(reader.getMessage(), text, length, reader.getFailurePosition());
    }
    // Shown without the lock: the box's message loop may translate or merge.
    showErrorBox(box);
    return false;
}

bool UTranslationTable::loadText(const char* text, int32_t length, bool collectLanguages)
{
    if (!text || length < 0)
        return false;
    return parse(text, length, collectLanguages);
}

tresult UTranslationTable::mergeText(const char* text, int32_t length, int32_t* result)
{
    const bool ok = loadText(text, length, false);
    if (result)
        *result = 0;
    return ok ? kResultOk : kResultFalse;
}

tresult UTranslationTable::copyLanguage(char* buffer)
{
    if (buffer) {
        const char* code = getLanguage();
        std::strcpy(buffer, code ? code : "");
    }
    return kResultOk;
}

tresult UTranslationTable::translateInto(const char* key, char* buffer, int32_t size)
{
    if (!key || !buffer || size <= 0)
        return kInvalidArgument;
    std::strncpy(buffer, translate(key), size_t(size));
    buffer[size - 1] = 0;
    return kResultOk;
}

bool UTranslationTable::loadFile(const char* path, bool collectLanguages)
{
    if (!path || !*path)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::string bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size > 0 && size <= kMaxFileSize && std::fseek(file, 0, SEEK_SET) == 0) {
        bytes.resize(size_t(size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    std::fclose(file);
    if (bytes.empty())
        return false;
    return parse(bytes.data(), int32_t(bytes.size()), collectLanguages);
}

bool UTranslationTable::loadResourceStream(platform::ModuleHandle module, const char* name, bool collectLanguages)
{
    if (!name)
        return false;
    std::vector<uint8_t> bytes;
    if (!platform::readResource(module, platform::kResourceData, name, bytes) || bytes.empty() ||
        bytes.size() > size_t(kMaxFileSize))
        return false;
    return parse(reinterpret_cast<const char*>(bytes.data()), int32_t(bytes.size()), collectLanguages);
}

tresult UTranslationTable::loadResource(platform::ModuleHandle module, const char* name, const char* registrationName)
{
    if (registrationName) {
        std::lock_guard<std::recursive_mutex> lock(writeLock);
        for (const FString& merged : mergedResources)
            if (merged.equals(registrationName))
                return kResultOk;
    }
    // Parsed without holding the lock: a failure's box must not block other merges.
    if (!loadResourceStream(module, name, false))
        return kResultFalse;
    if (registrationName) {
        std::lock_guard<std::recursive_mutex> lock(writeLock);
        mergedResources.emplace_back(registrationName);
    }
    return kResultOk;
}

FString UTranslationTable::settingsKeyText() const
{
    if (!settingsKey.isEmpty())
        return settingsKey;
    FString key("Software\\");
    key.append(UController::getCompanyName().text());
    key.append("\\");
    key.append(UController::getApplicationName().text());
    return key;
}

bool UTranslationTable::load()
{
    const FString key = settingsKeyText();
    std::string file = UController::getModulePath().text();
    const size_t slash = file.rfind('/');
    file = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + kFileName;
    return load(key.text(), file.c_str(), nullptr);
}

bool UTranslationTable::load(const char* key, const char* filePath, platform::ModuleHandle module)
{
    settingsKey = key ? key : "";
    FString code;
    FPath setting(kValueName, settingsKey.text(), kPathFile);
    if (FRegistry::readRegistryString(1, &setting, code) && code.length() == 2) {
        std::memcpy(codeBuffer, code.text(), 2);
        codeBuffer[2] = 0;
        currentLanguage.store(codeBuffer, std::memory_order_release);
    } else {
        currentLanguage.store(::getLanguageCode(systemLanguageIndex()), std::memory_order_release);
    }

    bool loaded = loadFile(filePath, true);
    if (!loaded)
        loaded = loadResourceStream(module, kFileName, true);

    {
        std::lock_guard<std::recursive_mutex> lock(writeLock);
        const char* current = currentLanguage.load(std::memory_order_relaxed);
        bool listed = false;
        for (const Language& each : languages)
            listed = listed || sameFirstTwo(each.code, current);
        if (!listed) {
            retiredIndex = index.exchange(nullptr, std::memory_order_acq_rel);
            currentLanguage.store(::getLanguageCode(0), std::memory_order_release);
        }
    }
    const int32_t interfaceLanguage = findLanguageCode(currentLanguage.load(std::memory_order_acquire));
    setUILanguageIndex(interfaceLanguage);
    // Skins offer variants for the scripts of these languages.
    UIConditions* wizard = UIConditions::getCurrent();
    if (wizard && isDoubleByteLanguage(interfaceLanguage))
        wizard->addCondition(kAsiaCondition);
    return loaded;
}

int32_t UTranslationTable::countLanguages() const
{
    std::lock_guard<std::recursive_mutex> lock(writeLock);
    return int32_t(languages.size());
}

const char* UTranslationTable::getLanguageCode(int32_t at) const
{
    std::lock_guard<std::recursive_mutex> lock(writeLock);
    return at >= 0 && size_t(at) < languages.size() ? languages[size_t(at)].code : nullptr;
}

const char* UTranslationTable::getLanguageName(int32_t at) const
{
    std::lock_guard<std::recursive_mutex> lock(writeLock);
    return at >= 0 && size_t(at) < languages.size() ? languages[size_t(at)].name : nullptr;
}

void UTranslationTable::switchLanguage(int32_t at)
{
    const char* code = getLanguageCode(at);
    const char* current = currentLanguage.load(std::memory_order_acquire);
    if (!code || (current && std::strcmp(code, current) == 0))
        return;
    const FString key = settingsKeyText();
    FPath setting(kValueName, key.text(), kPathFile);
    FRegistry::writeRegistryString(1, &setting, code);
    showQuestionAlert(translate("You must restart the application for the language switch to take effect."),
                      translate("OK"), nullptr);
}

UStringListValue* UTranslationTable::createLanguageListValue() const
{
    auto* value = new UStringListValue();
    const int32_t count = countLanguages();
    for (int32_t i = 0; i < count; ++i)
        value->append(getLanguageName(i));
    if (count == 0)
        value->append(kBuiltInLanguage);
    return value;
}

void UTranslationTable::languageValueChanged(UValue* value, int32_t code)
{
    if (!value || value->getTag() != kLanguageTag)
        return;
    if (code == 0) {
        const char* current = currentLanguage.load(std::memory_order_acquire);
        int32_t selected = 0;
        const int32_t count = countLanguages();
        for (int32_t i = 0; i < count; ++i)
            if (current && std::strcmp(getLanguageCode(i), current) == 0) {
                selected = i;
                break;
            }
        value->setValue(selected);
        return;
    }
    switchLanguage(value->getValue());
}
