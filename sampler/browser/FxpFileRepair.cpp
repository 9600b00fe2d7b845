/*
 * Rewrites program files in place, either whole through a scratch program or just their category
 * pair, and gathers the outcomes for one closing alert. Both page commands go through
 * runFileCommand, which opens the progress dialog, runs an FxpFileCommand over the selected nodes,
 * refreshes those put in `changed` and then shows the failures. A shared walk hands each program
 * file below a folder to a callback: repair gathers the whole list before writing, while the
 * category command writes as it walks. Cancelling is checked between files, so a file once begun
 * is finished.
 */
#include "sampler/browser/FxpFileRepair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "framework/core/CmContainer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/app/GTree.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/UProgressHook.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportController.h"
#include "sampler/browser/UDialogHook.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Enough tries for names that other writers take at the same moment.
constexpr int32_t kBackupNameTries = 16;
// The failures an alert names one by one; the rest are counted.
constexpr size_t kNamedFailures = 10;
// The progress dialog's step count.
constexpr int32_t kDialogSteps = 4;

// A file nobody may write is left alone, whatever root could do to it.
bool isWritableFile(const std::string& path)
{
    // access() alone would let root write a file of mode 0444, so at least one write bit must be
    // set as well: 0444 & 0222 is 0 and is refused, 0644 & 0222 is 0200 and goes on to access().
    // Folders and devices fail the regular-file test.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) != 0 &&
           ::access(path.c_str(), W_OK) == 0;
}

// The file a path leads to: a link stays a link, what it leads to is written.
std::string resolvedFile(const std::string& path)
{
    // Saving renames a new file over the path, which would replace a link by a plain file if the
    // link's own name were used. When realpath fails, the path comes back as given and the later
    // checks decide.
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

const char* failureReason(FxpFileCommand::Result result)
{
    switch (result) {
    case FxpFileCommand::kReadOnly:
        return translateText("read-only");
    case FxpFileCommand::kBackupFailed:
        return translateText("no backup copy could be made");
    // Reached for kWriteFailed: note() keeps kWritten and kNotLoaded out of the failures.
    default:
        return translateText("could not be written");
    }
}

bool queryCategoryFace(BrowserNode* node, ICategoryNode*& face)
{
    // Cleared first, so a failed query leaves null. On success the caller owns a reference and
    // must release it.
    face = nullptr;
    return node->queryInterface(kICategoryNodeIID, reinterpret_cast<void**>(&face)) == kResultOk && face;
}

} // namespace

FxpFileCommand::FxpFileCommand(VstSampler* sampler, UProgressHook* progress) : sampler(sampler), progress(progress) {}

bool FxpFileCommand::isCanceled() const
{
    // Without a progress object nothing can cancel the command.
    return progress && progress->isCanceled();
}

void FxpFileCommand::show(const char* text)
{
    if (progress)
        progress->setText(text);
}

// A file that did not load counts neither as written nor as failed, so the alert does not mention
// it.
void FxpFileCommand::note(const std::string& path, Result result)
{
    if (result == kWritten)
        ++written;
    else if (result != kNotLoaded)
        failures.emplace_back(path, result);
}

bool FxpFileCommand::isProgramFile(const FPath& path)
{
    const FileNode::FileTypeDesc* kind = FileNode::getFileKind(FileNode::kEffectProgram);
    if (!kind || !kind->fileType || path.getKind() != kPathFile)
        return false;
    // The type is compared first, so the content check runs just for files of the right type. A
    // kind without a check accepts on the type alone.
    if (!kind->fileType->matches(const_cast<FPath&>(path).getFileType()))
        return false;
    return !kind->check || kind->check(path);
}

// /p/Lead.fxp gives /p/oldLead.fxp. A name that already begins with "old" gets no second prefix
// and relies on makeUnique for a free name. The result is empty when none is found.
std::string FxpFileCommand::backupPathFor(const std::string& path)
{
    FNPath copy(path.c_str(), kPathFile);
    const FString name = copy.getName();
    if (name.compareN("old", 3) != 0)
        copy.setName((std::string("old") + name.text()).c_str());
    if (!copy.makeUnique())
        return {};
    return FileNodeOps::pathTextOf(copy);
}

// The order protects the file: it must load, then be writable, then have its backup if one is
// wanted, and only after that is it written. A file that does not load gives kNotLoaded even when
// it is also read-only.
FxpFileCommand::Result FxpFileCommand::repairFile(const std::string& given, bool backup, std::string* backupPath)
{
    if (!sampler)
        return kNotLoaded;
    // Everything below uses the resolved path, so for a link the backup lies beside the real file
    // and not beside the link.
    const std::string path = resolvedFile(given);
    std::unique_ptr<VstSamplerPatch> scratch = sampler->readPatchFile(path.c_str());
    if (!scratch)
        return kNotLoaded;
    if (!isWritableFile(path))
        return kReadOnly;
    if (backup) {
        // A name taken between the look and the copy moves on to the next one;
        // the copy never replaces a file.
        bool copied = false;
        for (int32_t attempt = 0; attempt < kBackupNameTries && !copied; ++attempt) {
            // Worked out anew on each try, so a name that was taken in the meantime is passed
            // over.
            const std::string target = backupPathFor(path);
            if (target.empty())
                break;
            copied = platform::copyFileNoReplace(path, target);
            if (copied && backupPath)
                *backupPath = target;
            // This relies on errno as the copy left it, so no other call may come between the two.
            // Any error but a taken name would come back on the next try too, so it ends the loop.
            if (!copied && errno != EEXIST)
                break;
        }
        if (!copied)
            return kBackupFailed;
    }
    scratch->normalizeNamesAndPaths();
    VstSamplesPool* pool = sampler->getSamplesPool();
    if (IVsEditor* editor = sampler->getEditorController()) {
        // The search looks only at the scratch program's zones.
        if (pool)
            pool->setPatch(scratch.get());
        editor->searchInDirectories(path.c_str(), true);
        if (pool)
            pool->setPatch(nullptr);
    }
    // The file is saved whatever the search found, as its outcome is not looked at.
    return sampler->savePatchFile(path.c_str(), *scratch, scratch->programNumber, false) ? kWritten : kWriteFailed;
}

bool FxpFileCommand::writeCategory(const std::string& given, int16_t category, int16_t subCategory)
{
    const std::string path = resolvedFile(given);
    if (!sampler || !isWritableFile(path))
        return false;
    // Handed over by reference, so copies are used and the database below gets exactly the values
    // asked for.
    int16_t c = category, s = subCategory;
    if (!sampler->readWriteProgramCategory(path.c_str(), c, s, true))
        return false;
    // Reached only after the file was written. The row is looked up by the path as given, not by
    // the one a link resolves to.
    AutoBrowseDB::updateFileCategory(FNPath(given.c_str(), kPathFile), category, subCategory);
    return true;
}

// False means cancelled and nothing else: a folder that is too deep, already seen or can't be
// listed is passed over, and the walk goes on. Depth starts at 0, so folders up to 64 levels below
// the start are listed.
template <class OnFile>
bool FxpFileCommand::walk(const std::string& folder, int32_t depth, std::set<std::pair<uint64_t, uint64_t>>& seen,
                          OnFile& onFile)
{
    struct stat info {};
    if (depth > kMaxWalkDepth || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return !isCanceled();
    // A folder met again (a bind mount inside itself) is not listed twice.
    if (!seen.emplace(uint64_t(info.st_dev), uint64_t(info.st_ino)).second)
        return !isCanceled();
    FNFileSystem* system = FNFileSystem::instance();
    FNPath at(folder.c_str(), kPathFolder);
    FFileIterator* listing = system ? system->createIterator(&at, 0) : nullptr;
    if (!listing)
        return !isCanceled();
    // Subfolders are kept by name and entered after this listing is deleted, so just one listing
    // is open at a time however deep the walk goes. A folder's own files therefore come before
    // those below it.
    std::vector<std::string> folders;
    for (FPath* entry = listing->next(); entry; entry = listing->next()) {
        if (isCanceled())
            break;
        const std::string text = FileNodeOps::pathTextOf(*entry);
        if (entry->getKind() == kPathFile) {
            if (isProgramFile(*entry))
                onFile(text);
            continue;
        }
        // Links are not followed; hidden folders are not entered.
        show(text.c_str());
        if (entry->getKind() == kPathFolder && entry->isFlag0Clear())
            folders.push_back(text);
    }
    delete listing;
    for (const std::string& below : folders)
        if (isCanceled() || !walk(below, depth + 1, seen, onFile))
            return false;
    return !isCanceled();
}

bool FxpFileCommand::collectProgramFiles(const std::string& folder, std::vector<std::string>& files)
{
    std::set<std::pair<uint64_t, uint64_t>> seen;
    auto collect = [&](const std::string& path) { files.push_back(path); };
    return walk(folder, 0, seen, collect);
}

void FxpFileCommand::repair(const CmContainer& nodes, bool backups, CmContainer& changed)
{
    for (int32_t i = 0; i < nodes.count() && !isCanceled(); ++i) {
        auto* node = cmCast<BrowserNode>(nodes.at(i));
        FPath* path = node ? node->getPath() : nullptr;
        if (!FileNodeOps::isOnNativeDisk(path))
            continue;
        const std::string text = FileNodeOps::pathTextOf(*path);
        if (path->isFolder()) {
            std::vector<std::string> files;
            // The list is complete before the first file is written, so the backup copies made
            // beside the files are not picked up and repaired in the same run. A cancel during the
            // walk is caught by the loop below.
            collectProgramFiles(text, files);
            bool any = false;
            for (const std::string& file : files) {
                if (isCanceled())
                    break;
                show(file.c_str());
                const Result result = repairFile(file, backups);
                note(file, result);
                any = any || result == kWritten;
            }
            // The folder's node is added once, however many of its files were written.
            if (any)
                changed.add(node);
        } else if (isProgramFile(*path)) {
            show(node->getName().text());
            const Result result = repairFile(text, backups);
            note(text, result);
            if (result == kWritten)
                changed.add(node);
        }
    }
}

void FxpFileCommand::assignCategory(const CmContainer& nodes, int16_t category, int16_t subCategory,
                                    CmContainer& changed)
{
    for (int32_t i = 0; i < nodes.count() && !isCanceled(); ++i) {
        auto* node = cmCast<BrowserNode>(nodes.at(i));
        if (!node)
            continue;
        FPath* path = node->getPath();
        ICategoryNode* face = nullptr;
        if (queryCategoryFace(node, face)) {
            show(node->getName().text());
            // False for a program that has no file of its own, such as one inside a bank. Then
            // there is no path to test or to note.
            const bool inFile = FileNodeOps::isOnNativeDisk(path) && path->getKind() == kPathFile;
            const std::string text = inFile ? FileNodeOps::pathTextOf(*path) : std::string();
            // Tested before setCategory, so a read-only file is noted without its node taking on
            // the new pair.
            if (inFile && !isWritableFile(resolvedFile(text))) {
                note(text, kReadOnly);
            } else {
                // A program inside a bank keeps the pair in its program alone.
                const bool stored = face->setCategory(category, subCategory);
                if (inFile)
                    note(text, stored ? kWritten : kWriteFailed);
                changed.add(node);
            }
            // Gives back the reference from queryCategoryFace; each path through this branch gets
            // here.
            face->release();
            continue;
        }
        if (!FileNodeOps::isOnNativeDisk(path) || !path->isFolder())
            continue;
        bool any = false;
        // Writes while the walk runs, so after a cancel the files already done keep their new
        // category.
        auto assign = [&](const std::string& file) {
            show(file.c_str());
            const bool stored = writeCategory(file, category, subCategory);
            // writeCategory only says that it failed, so the file is tested again to tell a
            // read-only file from a failed write.
            note(file, stored ? kWritten : (isWritableFile(resolvedFile(file)) ? kWriteFailed : kReadOnly));
            any = any || stored;
        };
        std::set<std::pair<uint64_t, uint64_t>> seen;
        walk(FileNodeOps::pathTextOf(*path), 0, seen, assign);
        if (any)
            changed.add(node);
    }
}

// The heading counts all failures, but only the first ten are named: 12 failures give "12", ten
// lines and "...", while exactly ten give no dots.
std::string FxpFileCommand::failureText(bool repairing) const
{
    if (failures.empty())
        return {};
    std::string text = platform::formatText(
        translateText(repairing ? "%d FXP file(s) could not be repaired:" : "%d FXP file(s) could not be assigned to the category:"),
        int32_t(failures.size()));
    for (size_t i = 0; i < failures.size() && i < kNamedFailures; ++i)
        text += "\n" + failures[i].first + " (" + failureReason(failures[i].second) + ")";
    if (failures.size() > kNamedFailures)
        text += "\n...";
    return text;
}

// ---- the import page's commands ----

namespace {

void refreshChangedNodes(ImportController& page, CmContainer& changed)
{
    if (changed.count() == 0)
        return;
    for (int32_t i = 0; i < changed.count(); ++i)
        if (auto* node = cmCast<BrowserNode>(changed.at(i)))
            page.refreshNode(node);
    // The tree is told once, after all the nodes are refreshed.
    if (GTree* tree = page.getTree())
        tree->deferChanged(kChanged);
}

// The command in a progress dialog titled with `title`, the changed nodes
// refreshed, then one alert of what could not be written.
template <class Run>
void runFileCommand(ImportController& page, VstSampler* sampler, const char* title, bool repairing, Run run)
{
    // The dialog keeps a pointer to this flag, so it is declared outside the block and outlives
    // the dialog.
    bool cancel = false;
    CmLinkedList changed;
    changed.setOwnership(CmContainer::kShared);
    std::string failures;
    {
        UDialogHook dialog(title, nullptr, kDialogSteps);
        dialog.setCancelFlag(&cancel);
        dialog.begin();
        dialog.setText(title);
        FxpFileCommand command(sampler, &dialog);
        run(command, changed);
        // Runs after a cancel too, so the files written up to then show their new state.
        refreshChangedNodes(page, changed);
        dialog.end();
        // Taken out as text because the command ends with this block. The alert then appears after
        // the dialog is gone.
        failures = command.failureText(repairing);
    }
    if (!failures.empty())
        showAlert(failures.c_str());
}

} // namespace

void ImportController::repairFxpFiles(CmContainer& nodes)
{
    const int32_t answer = showQuestionAlert(
        "Repair will overwrite the selected FXP files and convert them to the current Tessel format.\n"
        "Previous versions of Tessel (< 1.0) will not be able to load them.\n"
        "Do you want to create a backup copy or continue overwriting the files?",
        translateText("Make Copy"), translateText("Continue"), translateText("Cancel"));
    // 1 is "Make Copy" and 2 is "Continue"; any other answer leaves the files untouched. Below,
    // only 1 turns the backups on.
    if (answer != 1 && answer != 2)
        return;
    runFileCommand(*this, sampler, "Repair FXP Files", true, [&](FxpFileCommand& command, CmContainer& changed) {
        command.repair(nodes, answer == 1, changed);
    });
}

void ImportController::assignFxpCategory(CmContainer& nodes, int16_t category, int16_t subCategory)
{
    const VsPatchCategory pair{category, subCategory};
    const char* categoryName = VsPatchCategoryIndex::getCategoryName(pair, false);
    const char* subCategoryName = VsPatchCategoryIndex::getSubCategoryName(pair, false);
    // A pair without a name gives null, which must not reach %s, so an empty text stands in for
    // it.
    const std::string title = platform::formatText("Assigning FXP files to category: %s - %s",
                                                   categoryName ? categoryName : "",
                                                   subCategoryName ? subCategoryName : "");
    // The lambda may capture by reference, because runFileCommand calls it before returning.
    runFileCommand(*this, sampler, title.c_str(), false, [&](FxpFileCommand& command, CmContainer& changed) {
        command.assignCategory(nodes, category, subCategory, changed);
    });
}
