/*
 * Lists a folder's children from disk, answers whether it has any, names nodes that stand for a
 * volume's top folder, and carries out a Shift-drop as a move or a copy. The framework's iterator
 * supplies the entries, while direct stat, opendir and readdir calls find out why a folder can't
 * be read, where a link leads and whether anything is inside. For a drop, canDrop checks the
 * modifier and the paths, then dropItems compares mount points to pick one operation for the whole
 * batch. A drive reuses the folder listing and renames itself afterwards.
 */
#include "sampler/browser/FolderNode.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "framework/core/CmContainer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Trash.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/RootNode.h"

namespace {

// The mount point of the volume that holds the path ("" when none is known).
FString volumeOf(FNFileSystem& system, FPath* path)
{
    // getRootFolder hands over a reference, which is released here. Only the text goes back, so
    // callers have nothing to free.
    FString text;
    if (FPath* root = system.getRootFolder(path)) {
        text = root->getFullPathText();
        root->removeReference();
    }
    return text;
}

} // namespace

// Compares the path with its own mount point: with a volume mounted at /media/usb, that path gives
// true and /media/usb/kits gives false. An unknown mount point counts as no root.
bool FolderNode::isVolumeRoot(const FPath& path)
{
    if (path.isRoot())
        return true;
    FNFileSystem* system = FNFileSystem::instance();
    if (!system || !path.isTypeOf("FNPath"))
        return false;
    const FString root = volumeOf(*system, const_cast<FPath*>(&path));
    return !root.isEmpty() && root.compare(path.getFullPathText().text(), kCompareExact) == 0;
}

FolderNode::FolderNode(BrowserNode* parent, FPath* path) : FileNode(parent, path)
{
    setChildState(kChildrenUnlisted);
    // A removable or CD-ROM volume is named by its kind at this point, so its label is not asked
    // for until the drive is opened.
    applyRootName(true);
}

// Leaves the name alone for an ordinary folder, and also for a volume whose label is missing or
// empty, so a name set by an earlier call stays.
void FolderNode::applyRootName(bool driveTypeAllowed)
{
    if (!path || !isVolumeRoot(*path))
        return;
    // A path of another class gets this far only because its isRoot() is true. It has no drive
    // flags or volume name to ask for.
    if (!path->isTypeOf("FNPath")) {
        setName(path->getFolderString().text());
        return;
    }
    FNFileSystem* system = FNFileSystem::instance();
    if (!system)
        return;
    const FString folder = path->getFullPathText();
    FString name;
    const int32_t kind = system->getDriveFlags(path);
    // With driveTypeAllowed false, a removable drive passes this branch and goes on to the label
    // below.
    if (driveTypeAllowed && (kind == kDriveRemovable || kind == kDriveCdRom)) {
        name.printf("%s (%s)", folder.text(), system->getDriveTypeName(kind));
        setName(name.text());
        return;
    }
    FString label;
    if (system->getVolumeName(path, label) && !label.isEmpty()) {
        name.printf("%s (%s)", folder.text(), label.text());
        setName(name.text());
    }
}

void FolderNode::getSubNodes(CmContainer& list)
{
    if (!path || path->getKind() != kPathFolder)
        return;
    FNFileSystem* system = FNFileSystem::instance();
    std::unique_ptr<FFileIterator> iterator(system ? system->createIterator(path, 0) : nullptr);
    if (!iterator)
        return;
    // The iterator gives nothing for a folder it cannot read: that would
    // look like an empty folder.
    if (path->isTypeOf("FNPath")) {
        const FString full = path->getFullPathText();
        DIR* folder = ::opendir(full.text());
        if (!folder) {
            // Saved at once, because later calls may overwrite errno before the reason is chosen.
            const int error = errno;
            if (!unreadableTold) {
                // Told once, not on every listing; a walk's list names it, and opened later it says so again.
                unreadableTold = !BrowserOpenFailures::isGathering();
                // A folder moved, renamed or deleted elsewhere (a favourite's) is gone, not unreadable.
                BrowserOpenFailures::report(
                    getName().text(),
                    error == EACCES || error == EPERM
                        ? translateText("Error: you have no permission to read this folder")
                        : error == ENOENT || error == ENOTDIR
                              ? translateText("Error: the folder no longer exists (moved, renamed or deleted)")
                              : translateText("Error: the folder cannot be read"),
                    this);
            }
            return;
        }
        ::closedir(folder);
        // A successful open arms the message again, so a folder that becomes unreadable later is
        // reported once more.
        unreadableTold = false;
    }
    while (FPath* entry = iterator->next()) {
        if (entry->getFlags() & kPathHidden)
            continue;
        int32_t kind = entry->getKind();
        // A link lists as what it leads to; a broken one not at all.
        if (kind == kPathShortcut) {
            // stat follows the link, so the mode describes the target, and a failure means that
            // the target can't be reached.
            struct stat info {};
            const FString full = entry->getFullPathText();
            if (::stat(full.text(), &info) != 0)
                continue;
            kind = S_ISDIR(info.st_mode) ? kPathFolder : kPathFile;
        }
        if (kind == kPathFolder) {
            auto* folder = static_cast<FPath*>(entry->clone());
            if (!folder)
                continue;
            // The clone of a link still has the shortcut kind. Without this, the new node's own
            // getSubNodes would return at its kind check and list nothing.
            folder->setKind(kPathFolder);
            // The new node takes over the clone's reference, so there is no release here, unlike
            // in the file branch.
            appendNew(list, new FolderNode(this, folder));
        } else {
            auto* file = static_cast<FPath*>(entry->clone());
            if (!file)
                continue;
            file->setKind(kPathFile);
            // The kind may just have changed from shortcut to file, so the file type is updated
            // before createNodeForPath picks the node class by it.
            file->updateFileType(false);
            appendNew(list, FileNode::createNodeForPath(this, *file));
            file->removeReference();
        }
    }
}

// Answers from a cached look that is repeated only when the folder's modification time differs.
// Adding, removing or renaming an entry changes that time. Paths that are not native, or that stat
// can't reach, get the base class's answer.
bool FolderNode::hasSubNodes(bool foldersOnly) const
{
    if (!path || path->getKind() != kPathFolder || !path->isTypeOf("FNPath"))
        return FileNode::hasSubNodes(foldersOnly);
    const FString full = path->getFullPathText();
    struct stat info {};
    if (::stat(full.text(), &info) != 0)
        return FileNode::hasSubNodes(foldersOnly);
    // Seconds and nanoseconds are joined into one number: 5 s and 20 ns give 5000000020. The start
    // value -1 makes the first call look.
    const int64_t changed = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (changed != lookedAt) {
        lookedAt = changed;
        // A folder that cannot be read keeps its box: opened, it says why.
        holdsEntries = holdsFolders = true;
        if (DIR* folder = ::opendir(full.text())) {
            // Both flags start again from false once the folder is open. One that holds just a.wav
            // ends with holdsEntries true and holdsFolders false, so the answer depends on
            // foldersOnly.
            holdsEntries = holdsFolders = false;
            const int fd = ::dirfd(folder);
            while (const dirent* item = ::readdir(folder)) {
                // Hidden entries (and "." and "..") are not listed.
                if (item->d_name[0] == '.')
                    continue;
                holdsEntries = true;
                struct stat entry {};
                // d_type usually saves a stat for each entry. Only links and entries of unknown
                // type need fstatat, which follows links when its flags are 0.
                if (item->d_type == DT_DIR ||
                    ((item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) &&
                     ::fstatat(fd, item->d_name, &entry, 0) == 0 && S_ISDIR(entry.st_mode))) {
                    holdsFolders = true;
                    // Both flags are true by now, so reading on could not change the answer.
                    break;
                }
            }
            ::closedir(folder);
        }
    }
    return foldersOnly ? holdsFolders : holdsEntries;
}

bool FolderNode::canDrop(CmObject* dragged)
{
    UController* controller = UController::getInstance();
    // The drag's modifiers (the drop target hands them over), not the keyboard of now.
    if (!controller || (controller->getModifiers() & kModifierShift) == 0)
        return false;
    if (!FileNodeOps::nativePathOf(this))
        return false;
    // Without an item, only the modifier and this folder are judged.
    if (!dragged)
        return true;
    return FileNodeOps::nativePathOf(cmCast<BrowserNode>(dragged)) != nullptr;
}

// Returns true on every path, also when nothing was done or the user cancelled, so the result does
// not tell whether anything moved. Failures reach the user through the alert at the end.
bool FolderNode::dropItems(CmContainer& items)
{
    FNFileSystem* system = FNFileSystem::instance();
    BrowserController* controller = BrowserController::of(this);
    if (!system || !controller || !FileNodeOps::nativePathOf(this))
        return true;
    const FString destinationRoot = volumeOf(*system, path);
    // Without a known mount point for the destination there is no way to choose between move and
    // copy, so nothing is touched.
    if (destinationRoot.isEmpty())
        return true;
    // Held while the drop runs: moving takes nodes out of the tree.
    CmLinkedList sources;
    sources.setOwnership(CmContainer::kShared);
    bool copying = false;
    for (int32_t i = 0; i < items.count(); ++i) {
        auto* node = cmCast<BrowserNode>(items.at(i));
        FPath* source = FileNodeOps::nativePathOf(node);
        if (!source || node == this)
            continue;
        sources.add(node);
        const FString sourceRoot = volumeOf(*system, source);
        // One source from another volume turns the whole batch into a copy: dropped on /media/usb,
        // a file from there and one from / are both copied.
        if (!sourceRoot.isEmpty() && sourceRoot.compare(destinationRoot.text(), kCompareExact) != 0)
            copying = true;
    }
    if (sources.count() == 0)
        return true;

    const FString destination = path->getFullPathText();
    FDefaultPool* pool = getDefaultPool();
    int32_t dontAsk = 0;
    if (pool)
        pool->findInt("browser", "DontAskForMove", dontAsk);
    bool dontAskAgain = dontAsk == 1;
    if (!dontAskAgain) {
        FString question;
        // Translations must keep the one %s, which takes the destination.
        question.printf(translateText(copying ? "Do you want to copy these file(s)/folder(s) to\n%s:\n\n"
                                              : "Do you want to move these file(s)/folder(s) into\n%s:\n\n"),
                        destination.text());
        for (int32_t i = 0; i < sources.count(); ++i) {
            question.append(static_cast<BrowserNode*>(sources.at(i))->getPath()->getFullPathText().text());
            question.append("\n");
        }
        // Only the first button goes on. Any other answer leaves the files and the stored "don't
        // ask" setting as they were.
        if (showQuestionAlert(question.text(), translateText(copying ? "Copy" : "Move"), translateText("Cancel"),
                              nullptr, &dontAskAgain) != 1)
            return true;
        if (pool)
            pool->setInt("browser", "DontAskForMove", dontAskAgain ? 1 : 0);
    }

    // Asked before the loop, since the entries added there may change the answer.
    const bool hadChildren = controller->hasListedChildren(this);
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    FString failures;
    for (int32_t i = 0; i < sources.count(); ++i) {
        auto* node = static_cast<BrowserNode*>(sources.at(i));
        FPath* source = node->getPath();
        // A source that is gone from disk by its turn is skipped and not counted as a failure.
        if (!system->exists(source) && !system->folderExists(source))
            continue;
        FNPath target(*static_cast<FNPath*>(path));
        // The target is this folder plus the source's own name: /loops/a.fxp dropped on /kits
        // becomes /kits/a.fxp.
        target.descend(source->getName().text(), source->getKind());
        bool done = false;
        if (copying) {
            // Files only; the copy never replaces a file and leaves nothing half written.
            const FString from = source->getFullPathText();
            const FString to = target.getFullPathText();
            // A folder in a copying batch fails this test and ends up among the failures.
            done = source->getKind() == kPathFile && platform::copyFileNoReplace(from.text(), to.text());
            if (done) {
                target.updateFileType(false);
                if (BrowserNode* copy = FileNode::createNodeForPath(this, target)) {
                    controller->addNodeEntry(this, copy, false);
                    copy->removeReference();
                }
            }
        } else {
            // A copy of the old location, because the source's path is overwritten below and the
            // database needs both ends of the move.
            FNPath before(*static_cast<FNPath*>(source));
            done = system->move(source, &target, false);
            if (done) {
                if (database)
                    database->moveEntry(before, target);
                // The node leaves its old parent while it still has its old path. Only then does
                // it get the new path and go in under this folder.
                controller->removeNode(node, false);
                static_cast<FNPath*>(source)->assign(target);
                controller->addNodeEntry(this, node, false);
                controller->refreshNode(node);
            }
        }
        if (!done) {
            // The source's path changes only after a successful move, so this names the place
            // where the item still is.
            failures.append(source->getFullPathText().text());
            failures.append("\n");
        }
    }
    if (!hadChildren)
        controller->refreshNode(this);
    if (!failures.isEmpty()) {
        FString message;
        message.printf(translateText(copying ? "These file(s) or folder(s) could not be copied to \n%s:\n\n"
                                             : "These file(s) or folder(s) could not be moved into\n%s:\n\n"),
                       destination.text());
        message.append(failures.text());
        showAlert(message.text());
    }
    return true;
}

DriveNode::DriveNode(BrowserNode* parent, FPath* path) : FolderNode(parent, path) {}

// The renaming follows the listing even when that returned early. A volume without a label keeps
// the name it had.
void DriveNode::getSubNodes(CmContainer& list)
{
    FolderNode::getSubNodes(list);
    // The icon follows the path: a changed medium shows its own at once.
    applyRootName(false);
}
