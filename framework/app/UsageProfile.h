#pragma once
// The usage profile: how often each command was fired, kept from one run to
// the next in the settings file "Usage Profile" and, on the user's request,
// mailed to the maker. The application owns the list of entries; the
// profiler only carries it through one load or save.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class CmLinkedList;
class FLock;

class UsageProfile : public CmObject
{
    CM_DECLARE_CLASS(UsageProfile, CmObject)

public:
    UsageProfile() = default;
    UsageProfile(const char* key, const char* name, int32_t count);
    UsageProfile(const UsageProfile& other) = default;
    ~UsageProfile() override = default;

    // False, and the count as it was, when the sum would not fit the count.
    bool addUses(int32_t uses);

    const FString& getName() const { return name; }
    const FString& getKey() const { return key; }
    int32_t getCount() const { return count; }

private:
    FString name;
    FString key;
    int32_t count = 0;
};

class UsageProfiler : public CmObject
{
    CM_DECLARE_CLASS(UsageProfiler, CmObject)

public:
    // The list is not owned.
    explicit UsageProfiler(CmLinkedList* list = nullptr) : list(list) {}
    UsageProfiler(const UsageProfiler& other) = default;
    ~UsageProfiler() override = default;

    // "Application Name", "Application Version", "Profiles", "Total Actions";
    // false without the global application.
    bool storeAttributes(FAttributes& attributes) override;
    // Appends the entries of "Profiles" that can be read; the list is not emptied first.
    bool restoreAttributes(FAttributes& attributes) override;

    // One "Profiles" string: key, name and count, or false when it has no
    // key, no name or no count that fits 32 bits.
    static bool parseProfile(const char* text, FString& key, FString& name, int32_t& count);

private:
    CmLinkedList* list = nullptr;
};

// Guards every change and walk of a usage profile list.
FLock& usageProfileLock();

// Adds uses of the command to the list (under the lock): to its entry, or as
// a new one. Nothing without key, name or a positive count.
void countUsageProfile(CmLinkedList& list, const char* key, const char* name, int32_t count);
// The settings file "Usage Profile" read into the list or written from it.
bool loadUsageProfileFile(CmLinkedList& list);
bool saveUsageProfileFile(CmLinkedList& list);

// Mails the profile: too few uses ask the user to try later; else the file
// (saved first when `save`) is renamed "Sent Usage Profile" and attached to a
// mail to the usage-report address. The list is emptied only once the mail
// program took the mail; otherwise the file takes its old name again and the
// counts stay. True when the mail went out.
bool sendUsageProfileFile(CmLinkedList& list, bool save, const char* subject);

// Settings of the group "GApplication", with their defaults.
FString getUsageReportAddress();
FString getUsageProfilingPage();

namespace usageprofile {
inline constexpr int32_t kMinimumEntries = 5;
inline constexpr int32_t kMinimumActions = 20;
inline constexpr const char* kFileName = "Usage Profile";
inline constexpr const char* kSentFileName = "Sent Usage Profile";
inline constexpr const char* kRootName = "UsageProfile";
inline constexpr const char* kKeyPrefix = "GCommandFire-";
} // namespace usageprofile
