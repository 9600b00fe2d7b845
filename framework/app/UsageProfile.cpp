#include "framework/app/UsageProfile.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "framework/app/GApplication.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FThread.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UApplication.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/persistence/GHTMLBrowser.h"
#include "platform/Text.h"

namespace {

constexpr const char* kKeyNameSeparator = "-//A//-";
constexpr const char* kNameCountSeparator = "-//B//-";
// What older files put in place of either separator.
constexpr const char* kOldSeparator = "///";

constexpr const char* kAddressKey = "Usage Report Address";
constexpr const char* kPageKey = "Usage Profiling Page";
constexpr const char* kDefaultAddress = "usage-profile@quillmark.example";
constexpr const char* kDefaultPage = "https://www.quillmark.example/usage-profiling/";

// Splits `text` at the first `separator`, else at the first old separator:
// the part before it and where the rest begins, or false.
bool splitAt(std::string_view text, const char* separator, std::string_view& head, std::string_view& rest)
{
    size_t at = text.find(separator);
    size_t length = std::strlen(separator);
    if (at == std::string_view::npos) {
        at = text.find(kOldSeparator);
        length = std::strlen(kOldSeparator);
    }
    if (at == std::string_view::npos)
        return false;
    head = text.substr(0, at);
    rest = text.substr(at + length);
    return true;
}

FString settingOf(const char* key, const char* fallback)
{
    FDefaults* defaults = getDefaults(GApplication::kDefaultsGroup, 0, true);
    if (!defaults)
        return FString(fallback);
    defaults->initString(key, fallback);
    const char* text = defaults->getString(key);
    return FString(text && *text ? text : fallback);
}

} // namespace

// ---- UsageProfile ----

UsageProfile::UsageProfile(const char* key, const char* name, int32_t count) : name(name), key(key), count(count) {}

bool UsageProfile::addUses(int32_t uses)
{
    const int64_t sum = int64_t(count) + uses;
    if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min())
        return false;
    count = int32_t(sum);
    return true;
}

// ---- UsageProfiler ----

bool UsageProfiler::parseProfile(const char* text, FString& key, FString& name, int32_t& count)
{
    if (!text)
        return false;
    std::string_view keyPart, rest, namePart, countPart;
    if (!splitAt(text, kKeyNameSeparator, keyPart, rest) || keyPart.empty())
        return false;
    if (!splitAt(rest, kNameCountSeparator, namePart, countPart) || namePart.empty())
        return false;
    int32_t number = 0;
    const platform::ParseResult read = platform::parseInt32(countPart, number);
    // A count beyond 32 bits would come back as the largest one and be sent as if counted.
    if (read.consumed == 0 || read.outOfRange)
        return false;
    key.assign(keyPart.data(), int32_t(keyPart.size()));
    name.assign(namePart.data(), int32_t(namePart.size()));
    count = number;
    return true;
}

bool UsageProfiler::storeAttributes(FAttributes& attributes)
{
    UApplication* application = UApplication::getInstance();
    if (!application || !list)
        return false;
    attributes.setFString("Application Name", application->getApplicationName());
    attributes.setFString("Application Version", application->getVersion());
    int64_t total = 0;
    {
        FScopedLock hold(usageProfileLock());
        for (int32_t i = 0, n = list->count(); i < n; ++i) {
            auto* entry = cmCast<UsageProfile>(list->at(i));
            if (!entry)
                continue;
            std::string line(entry->getKey().text() ? entry->getKey().text() : "");
            line.append(kKeyNameSeparator).append(entry->getName().text() ? entry->getName().text() : "");
            line.append(kNameCountSeparator).append(platform::formatInt(entry->getCount()));
            attributes.appendString("Profiles", line.c_str());
            total += entry->getCount();
        }
    }
    attributes.setInt("Total Actions", total);
    return true;
}

bool UsageProfiler::restoreAttributes(FAttributes& attributes)
{
    if (!list)
        return false;
    attributes.resetListCursor("Profiles");
    FString text, key, name;
    int32_t count = 0;
    while (attributes.nextString("Profiles", text)) {
        if (!parseProfile(text.text(), key, name, count))
            continue;
        auto* entry = new (std::nothrow) UsageProfile(key.text(), name.text(), count);
        if (!entry)
            return false;
        FScopedLock hold(usageProfileLock());
        list->append(entry);
    }
    return true;
}

// ---- The application's profile ----

FLock& usageProfileLock()
{
    static FLock* lock = new FLock("UsageProfile");
    return *lock;
}

void countUsageProfile(CmLinkedList& list, const char* key, const char* name, int32_t count)
{
    if (!key || !*key || !name || !*name || count <= 0)
        return;
    FScopedLock hold(usageProfileLock());
    for (int32_t i = 0, n = list.count(); i < n; ++i) {
        auto* entry = cmCast<UsageProfile>(list.at(i));
        if (entry && entry->getName().compare(name) == 0 && entry->getKey().compare(key) == 0) {
            entry->addUses(count);
            return;
        }
    }
    if (auto* entry = new (std::nothrow) UsageProfile(key, name, count))
        list.append(entry);
}

bool loadUsageProfileFile(CmLinkedList& list)
{
    UsageProfiler profiler(&list);
    return loadObjectFromFile(usageprofile::kFileName, usageprofile::kRootName, profiler);
}

bool saveUsageProfileFile(CmLinkedList& list)
{
    UsageProfiler profiler(&list);
    return saveObjectToFile(usageprofile::kFileName, usageprofile::kRootName, profiler, false);
}

FString getUsageReportAddress() { return settingOf(kAddressKey, kDefaultAddress); }

FString getUsageProfilingPage() { return settingOf(kPageKey, kDefaultPage); }

bool sendUsageProfileFile(CmLinkedList& list, bool save, const char* subject)
{
    GHTMLBrowser* mail = GHTMLBrowser::getInstance();
    FNFileSystem* files = nativeFileSystem();
    if (!mail || !files)
        return false;
    int32_t entries = 0;
    int64_t total = 0;
    {
        FScopedLock hold(usageProfileLock());
        entries = list.count();
        for (int32_t i = 0; i < entries; ++i)
            if (auto* entry = cmCast<UsageProfile>(list.at(i)))
                total += entry->getCount();
    }
    if (entries < usageprofile::kMinimumEntries || total < usageprofile::kMinimumActions) {
        const FString text = fillPlaceholder(
            translateText("Too few actions, yet (less than %d). Continue working with the program and try again later."),
            int64_t(usageprofile::kMinimumActions));
        showAlert(text.text());
        return false;
    }
    if (save)
        saveUsageProfileFile(list);

    FNPath* current = newObjectFilePath(usageprofile::kFileName);
    FNPath* sent = newObjectFilePath(usageprofile::kSentFileName);
    releaseObjectPointer holdCurrent(current), holdSent(sent);
    if (!current || !sent)
        return false;
    if (files->exists(sent))
        files->removeFile(sent);
    FNPath moving(*current);
    // Without a file there is nothing to attach: no mail, and the counts stay.
    if (!files->rename(&moving, sent->getName().text()))
        return false;

    CmLinkedList attachments;
    attachments.setOwnership(CmContainer::kOwned);
    attachments.add(new FNPath(*sent));
    const FString address = getUsageReportAddress();
    // Only the mail program's status tells that the profile is on its way.
    int32_t status = -1;
    if (mail->sendMail(address.text(), subject ? subject : "", "", &attachments, &status)) {
        FScopedLock hold(usageProfileLock());
        list.removeAll();
        return true;
    }
    // Not sent: the file is the profile again, and the counts go on from it.
    FNPath back(*sent);
    files->rename(&back, current->getName().text());
    return false;
}
