#pragma once
// The content archives the plug-in knows, each with its description, kept
// from one run to the next in the object file "archives". Installed archives
// are learnt from the registry; the file system reuses a description here
// instead of reading it from its archive again.

#include <mutex>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"

class ArchiveInfo;
class CmContainer;
class FPath;

class ArchiveInfoCache : public CmObject
{
    CM_DECLARE_CLASS(ArchiveInfoCache, CmObject)

public:
    static constexpr const char* kFileName = "archives";
    static constexpr const char* kDocumentName = "ArchiveList";
    // Under HKEY_LOCAL_MACHINE; each string value is the path of one installed archive.
    static constexpr const char* kRegistryKey = "Software\\Quillmark\\Tessel Content";

    // Asked for a new place of a missing archive ("Locate content"); answers a
    // path with a reference for the caller, or null. None is installed headless.
    using LocateFunction = FPath* (*)(const char* title);
    static void setLocateFunction(LocateFunction function);

    ArchiveInfoCache();
    ArchiveInfoCache(const ArchiveInfoCache& other);
    ArchiveInfoCache& operator=(const ArchiveInfoCache&) = delete;
    // The process-wide instance writes its list before it goes.
    ~ArchiveInfoCache() override;

    // The process-wide cache with a reference for the caller; the first call loads it.
    static ArchiveInfoCache* instance();

    // No references added to the answers.
    ArchiveInfo* find(const FPath* path);
    ArchiveInfo* findByToken(const char* token);
    // Replaces a description of the same path; nothing without a path.
    void addOrReplace(ArchiveInfo* info);
    bool removeByPath(const FPath* path);
    void copyDescriptions(CmContainer& list);
    int32_t collectPaths(CmContainer& list);

    const CmLinkedList& getCached() const { return cached; }
    // Archives of this run whose file was not found.
    const CmLinkedList& getMissing() const { return missing; }

    // Writes the list now (write-then-rename); false when it could not be written.
    bool save();

private:
    void load();
    void scanRegistry();

    std::recursive_mutex lock;
    CmLinkedList cached;
    CmLinkedList missing;
};
