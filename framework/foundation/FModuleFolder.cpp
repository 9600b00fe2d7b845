#include "framework/foundation/FModuleFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/FFileType.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FHostService.h"
#include "framework/foundation/FModule.h"
#include "framework/foundation/FNPath.h"
#include "platform/Module.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// Native paths are POSIX texts, so the walk and the file facts come straight
// from the system; the module layer sits below the native file system.
bool isFolder(const FString& text)
{
    struct stat info{};
    return !text.isEmpty() && ::stat(text.text(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder text as a whole leading part of `text`: equal up to its end,
// followed by a separator or nothing. The length matched, or -1.
int32_t leadingFolderLength(const FString& text, const FString& folder, int32_t mode)
{
    int32_t length = folder.length();
    while (length > 1 && folder.charAt(length - 1) == kPathSeparator)
        --length;
    if (length == 0 || text.length() < length || text.compareNString(folder, length, mode) != 0)
        return -1;
    if (text.length() > length && text.charAt(length) != kPathSeparator && folder.charAt(length - 1) != kPathSeparator)
        return -1;
    return length;
}

} // namespace

int32_t moduleFileTime(const FPath* path)
{
    struct stat info{};
    if (!path || ::stat(path->getFullPathText().text(), &info) != 0)
        return 0;
    return int32_t(uint32_t(uint64_t(info.st_mtim.tv_sec)));
}

FModuleFolder::FModuleFolder(const char* name) : name(name)
{
    modules.setOwnership(CmContainer::kOwned);
}

FModuleFolder::~FModuleFolder()
{
    name.assign("");
    modules.removeAll();
}

const FFileType& FModuleFolder::getModuleFileType()
{
    static const FFileType moduleType("Module", "shlb", platform::kModuleExtension, platform::kModuleExtension);
    return moduleType;
}

bool FModuleFolder::acceptsPath(FPath* path)
{
    if (!path)
        return false;
    if (cmCast<FNPath>(path) && path->isKind3())
        return true;
    return path->getFileType().matches(getModuleFileType());
}

FModuleBase* FModuleFolder::createModule(FPath*)
{
    return nullptr;
}

bool FModuleFolder::restoreModule(FDefaults*, FModuleBase*)
{
    return false;
}

bool FModuleFolder::registerModule(FDefaults*, FModuleBase*)
{
    return true;
}

FPath* FModuleFolder::makeOwnFolder(bool create) const
{
    FString text;
    if (!getStandardFolderText(kFolderProgram, text) || text.isEmpty() || name.isEmpty())
        return nullptr;
    if (text.charAt(text.length() - 1) != kPathSeparator)
        text.appendChars(kPathSeparator, 1);
    text.appendString(name);
    if (create && !isFolder(text))
        platform::makeFolders(text.text());
    return new FNPath(text.text(), kPathFolder);
}

int32_t FModuleFolder::scan()
{
    if (scanned)
        return 0;
    setHostStatusText(name.text());
    scanned = true;
    int32_t added = 0;
    if (FPath* own = makeOwnFolder(true)) {
        if (isFolder(own->getFullPathText()))
            added = walk(own, nullptr);
        own->removeReference();
    }
    setHostStatusText("");
    return added;
}

int32_t FModuleFolder::rescan()
{
    scanned = false;
    return scan();
}

int32_t FModuleFolder::scanFolder(FPath* folder, const FFileType* type)
{
    if (!folder || !isFolder(folder->getFullPathText()))
        return 0;
    return walk(folder, type);
}

int32_t FModuleFolder::walk(FPath* folder, const FFileType* type)
{
    // Collected first and taken in name order, so the module that registers a
    // class id first does not depend on the order of the directory entries.
    // Folder links are not followed (no loops); file links are.
    std::vector<std::string> files;
    std::error_code error;
    const std::string root = folder->getFullPathText().text();
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (it->is_regular_file(kindError))
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());

    FPath* previous = scanning;
    scanning = static_cast<FPath*>(folder->clone());
    int32_t added = 0;
    for (const std::string& file : files) {
        FNPath* path = new FNPath(file.c_str(), kPathFile);
        bool wanted = type ? path->getFileType().matches(*type) : acceptsPath(path);
        if (wanted && addModuleFile(path))
            ++added;
        path->removeReference();
    }
    if (scanning)
        scanning->removeReference();
    scanning = previous;
    return added;
}

bool FModuleFolder::addModuleFile(FPath* path)
{
    FModuleBase* module = createModule(path);
    if (!module)
        return false;
    if (modules.contains(module)) {
        module->removeReference();
        return false;
    }
    if (addFromCache(path, module) || addByRegistering(path, module))
        return true;
    module->removeReference();
    return false;
}

bool FModuleFolder::addFromCache(FPath* path, FModuleBase* module)
{
    FString key;
    makeCacheKey(path, key);
    FDefaults* group = getDefaults(key.text(), cacheVersion, true);
    if (!group)
        return false;
    int32_t cachedTime = group->getInt(kLastModified);
    if (cachedTime == moduleFileTime(path) && restoreModule(group, module)) {
        modules.add(module);
        return true;
    }
    if (FDefaultPool* pool = getDefaultPool())
        pool->removeDefaults(key.text(), cacheVersion);
    return false;
}

bool FModuleFolder::addByRegistering(FPath* path, FModuleBase* module)
{
    FString key;
    makeCacheKey(path, key);
    FDefaults* group = getDefaults(key.text(), cacheVersion, true);
    if (!registerModule(group, module))
        return false;
    // Registration may have changed the pool; look the group up again.
    if ((group = getDefaults(key.text(), cacheVersion, true)) != nullptr)
        group->setInt(kLastModified, moduleFileTime(path));
    modules.add(module);
    return true;
}

bool FModuleFolder::getRelativePath(const FPath* path, FString& out) const
{
    out.assign("");
    if (!scanning || !path)
        return false;
    FString folderText = scanning->getFullPathText();
    FString text;
    if (path->getKind() == kPathFile || path->getKind() == kPathKind3) {
        text = path->getFolderString();
        if (!text.isEmpty())
            text.remove(text.length() - 1, 1);
    } else {
        text = path->getFullPathText();
    }
    int32_t length = leadingFolderLength(text, folderText, kCompareNoCase);
    if (length < 0)
        return false;
    // The folder and the separator after it.
    text.remove(0, std::min(length + 1, text.length()));
    out = text;
    return true;
}

void FModuleFolder::makeCacheKey(const FPath* path, FString& out) const
{
    FString baseName;
    path->getNameWithoutExtension(baseName, false);
    FString folderText = path->getFolderString();
    FString rest;
    FPath* own = makeOwnFolder(false);
    int32_t length = own ? leadingFolderLength(folderText, own->getFullPathText(), kCompareDefault) : -1;
    if (own)
        own->removeReference();
    if (length >= 0) {
        rest = folderText.subString(length);
    } else {
        // A module outside the own folder keeps its whole folder in the key, so
        // that two modules of one name in two folders never share a cache entry.
        rest = folderText;
        if (rest.isEmpty() || rest.charAt(0) != kPathSeparator)
            rest.insertChars(0, kPathSeparator, 1);
    }
    if (rest.isEmpty() || rest.charAt(rest.length() - 1) != kPathSeparator)
        rest.appendChars(kPathSeparator, 1);
    out.printf("%s%s%s", name.text(), rest.text(), baseName.text());
}
