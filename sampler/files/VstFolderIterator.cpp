/*
 * Steps through the directory entries of one folder, or through the drive roots when the folder
 * path is empty, handing out one path per next() call. The first call opens the directory or
 * collects the roots, later calls continue from there, and the destructor closes the directory.
 */
#include "sampler/files/VstFolderIterator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"

VstFolderIterator::VstFolderIterator(const VstPath& folder, int32_t mode) : VstPath(folder), mode(mode)
{
    driveMode = isEmpty();
    if (driveMode)
        setText("");
}

VstFolderIterator::~VstFolderIterator()
{
    if (findHandle)
        ::closedir(static_cast<DIR*>(findHandle));
}

bool VstFolderIterator::next(VstPath& target)
{
    if (driveMode) {
        if (!started) {
            started = true;
            // The list lives only inside this block, so the texts are copied into drives.
            CmLinkedList roots;
            roots.setOwnership(CmContainer::kOwned);
            FNFileSystem::instance()->collectDrives(roots, kDriveAll & ~kDriveArchive);
            for (int32_t i = 0; i < roots.count(); ++i) {
                FString text;
                if (auto* root = cmCast<FPath>(roots.at(i)); root && root->getFullPath(text)) {
                    std::string folder(text.text());
                    if (folder.empty() || folder.back() != kSeparator)
                        folder.push_back(kSeparator);
                    drives.push_back(folder);
                }
            }
        }
        if (driveCounter >= int32_t(drives.size()))
            return false;
        target.setPath(drives[size_t(driveCounter++)].c_str());
        return true;
    }

    const char* folder = getTextPointer();
    if (!started) {
        started = true;
        // Tried once: after a failure the handle stays null and each further call returns false.
        findHandle = ::opendir(folder);
    }
    if (!findHandle)
        return false;
    const size_t folderLength = std::strlen(folder);
    const bool endsWithSeparator = folderLength > 0 && folder[folderLength - 1] == kSeparator;
    while (dirent* entry = ::readdir(static_cast<DIR*>(findHandle))) {
        // Hidden entries (and "." and "..") begin with a dot.
        if (entry->d_name[0] == '.')
            continue;
        std::string full(folder);
        if (!endsWithSeparator)
            full.push_back(kSeparator);
        full += entry->d_name;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems give no type, and a link's own type says nothing of its target, so
        // stat() decides. A link to a folder counts as a folder; one whose target is gone counts
        // as a file.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            isFolder = ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder ? (mode & kListFolders) == 0 : (mode & kListFiles) == 0)
            continue;
        // Added before the length test, so the separator counts against the limit too.
        if (isFolder)
            full.push_back(kSeparator);
        if (full.size() >= size_t(kTextSize))
            continue; // a name the path field cannot hold whole
        target.setText(full.c_str());
        return true;
    }
    return false;
}
