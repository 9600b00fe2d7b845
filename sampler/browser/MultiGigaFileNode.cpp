/*
 * Runs a merge as a chain of dialogs. The menu command gathers the import settings' paths in a
 * context and calls mergeGigaParts, which settles the first part, the target folder and the user's
 * consent before copyParts writes anything. copyParts then alternates between copying the open
 * part and asking for the next, until the joiner reports the end, a failure or a cancel. One
 * GigaJoiner carries the open files and byte counts through these steps, so every exit after its
 * creation has to close it.
 */
#include "sampler/browser/MultiGigaFileNode.h"

#include <algorithm>
#include <climits>
#include <string>

#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "sampler/browser/GigaJoiner.h"
#include "sampler/browser/ImportController.h"
#include "sampler/browser/ImportSettings.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/UDialogHook.h"

namespace {

// The part dialogs' file type: the kind's own, described with the part asked for.
FFileType& partFileType()
{
    // Built on the first call and then shared. It is returned by reference because chooseGigaPart
    // rewrites the description before each dialog. The literal type stands in when the file-kind
    // list has no entry or the entry has no type.
    static FFileType type = [] {
        const FileNode::FileTypeDesc* kind = FileNode::getFileKind(FileNode::kGigaFirstPart);
        return kind && kind->fileType ? FFileType(*kind->fileType) : FFileType("Giga File _H1", ".gi!", "gi!", "gi!");
    }();
    return type;
}

void alertWithName(const char* format, const std::string& name)
{
    // The format needs exactly one %s, which takes the name.
    FString text;
    text.printf(format, name.c_str());
    showAlert(text.text());
}

const char kOpenError[] = "Error during opening: the merged file \"%s\" could not be opened!";
const char kWriteError[] = "Error during writing: the merged file \"%s\" could not be written!";

// Copies the open part to its end (or the announced size), the bar showing
// the bytes written after each block; false when cancelled.
bool copyPart(GigaJoiner& joiner, UDialogHook& hook, bool& cancel)
{
    // Raised to at least 1 so the division below cannot be by zero. It is 64-bit so the count is
    // divided before it is narrowed: 6,000,000,000 bytes with a divisor of 4 give 1,500,000,000,
    // which fits int32_t.
    const uint64_t divisor = uint64_t(std::max(hook.getDivisor(), 1));
    bool more = true;
    while (more && !cancel && !hook.isCanceled()) {
        more = joiner.copyBlock();
        hook.setProgress(int32_t(joiner.getCopied() / divisor));
    }
    // Asked again because a cancel may arrive during the last block, when the loop ends through
    // `more` instead.
    return !cancel && !hook.isCanceled();
}

void showPartText(UDialogHook& hook, int32_t number, const char* path)
{
    FString text;
    text.printf("File %d: %s", number, GigaJoiner::fileNameOf(path).c_str());
    hook.setText(text.text());
}

// The copy with its progress dialog, from the begun merged file on; true when
// the merged file is complete and in place.
bool copyParts(GigaMergeContext& context, GigaJoiner& joiner, const std::string& firstPath)
{
    const std::string mergedName = joiner.getMergedName();
    FString title;
    title.printf("%s in %s", "Merge Multi-Files (Giga)", mergedName.c_str());
    UDialogHook hook(title.text(), nullptr, UDialogHook::kShowTime);
    bool cancel = false;
    hook.setCancelFlag(&cancel);
    // The hook's own scale keeps totals past 4 GB within its range.
    hook.beginRun(joiner.getTotal());
    showPartText(hook, 1, firstPath.c_str());
    bool cancelled = !copyPart(joiner, hook, cancel);
    bool completed = false;
    bool failed = false;
    while (!cancelled && !failed && !completed) {
        // 0 means no part is left, a negative value is a failure, and a positive value is the
        // number of the part to ask for.
        const int32_t next = joiner.nextPart();
        if (next == 0) {
            completed = true;
        } else if (next < 0) {
            failed = true;
        } else if (FPath* chosen = chooseGigaPart(context, next)) {
            const std::string path = FileNodeOps::pathTextOf(*chosen);
            chosen->removeReference();
            if (!joiner.openPart(path.c_str())) {
                failed = true;
            } else {
                showPartText(hook, next, path.c_str());
                cancelled = !copyPart(joiner, hook, cancel);
            }
        } else {
            // A chooser closed without a pick counts as a cancel, which ends the merge without an
            // alert.
            cancelled = true;
        }
    }
    // The progress dialog ends and the files are closed before a write error is shown, so neither
    // stays open behind the alert.
    hook.end();
    // The hook was given the address of a local variable, so it is withdrawn before the function
    // returns.
    hook.setCancelFlag(nullptr);
    joiner.closeAll();
    if (failed)
        alertWithName(kWriteError, mergedName);
    return completed;
}

} // namespace

MultiGigaFileNode::MultiGigaFileNode(BrowserNode* parent, FPath* path) : FileNode(parent, path) {}

void MultiGigaFileNode::appendContextMenu(UContextMenu* menu)
{
    if (menu)
        menu->addItem("Merge multiple Giga files ...", kMergeTag, this);
}

int32_t MultiGigaFileNode::notify(FMessage& message)
{
    // 0 leaves other messages unanswered; from here on the command counts as handled, even if no
    // controller is found or the merge is given up.
    if (!message.isNamed("MenuSelect") || message.getIntAttribute("Tag") != kMergeTag)
        return 0;
    auto* root = cmCast<RootNode>(getRoot());
    auto* controller = root ? cmCast<ImportController>(root->getAttribute("ImportController")) : nullptr;
    if (!controller)
        return 1;
    GigaMergeContext context;
    context.targetFolder = &getImportTargetFolder();
    context.sourcePath = &getImportSourcePath();
    // The merged path belongs to the context, so it must be used before the context goes out of
    // scope at the end of this function.
    if (FPath* merged = mergeGigaParts(context, FileNodeOps::nativePathOf(this)))
        controller->showFolder(*merged);
    return 1;
}

GigaMergeContext::~GigaMergeContext()
{
    if (result)
        result->removeReference();
}

FPath* chooseGigaPart(GigaMergeContext& context, int32_t number)
{
    FFileType& type = partFileType();
    FString description;
    description.printf("Giga File _H%d", number);
    // The type is shared between calls, so the part number has to be set anew before every dialog.
    type.setDescription(description.text());
    FNFileSystem* files = nativeFileSystem();
    FPath* chosen = files ? files->selectFileToOpenOfType("Choose a Giga Multi-File", type, context.sourcePath,
                                                          nullptr, nullptr)
                          : nullptr;
    // Remembers the pick in the settings' own path object, which is passed to the chooser again
    // for the next part.
    if (chosen && context.sourcePath)
        context.sourcePath->assign(*chosen);
    return chosen;
}

FPath* mergeGigaParts(GigaMergeContext& context, FPath* firstPart)
{
    // A context may serve several merges. The earlier result is released here, so a pointer kept
    // from that merge is no longer held by the context.
    if (context.result) {
        context.result->removeReference();
        context.result = nullptr;
    }
    // Both branches leave one reference to give back: an extra one on the caller's path, or the
    // one that came with the chosen path. The single release below therefore fits both.
    FPath* first = firstPart;
    if (first)
        first->addReference();
    else
        first = chooseGigaPart(context, 1);
    if (!first)
        return nullptr;
    const std::string firstPath = FileNodeOps::pathTextOf(*first);
    first->removeReference();

    GigaJoiner joiner;
    joiner.reset();
    // Any answer below 1 means the name or file was not accepted as a first part.
    if (joiner.openFirstPart(firstPath.c_str()) < 1) {
        showAlert("This is not the correct file, its name should be like this XXXX_H1.gi!");
        joiner.close();
        return nullptr;
    }
    FNFileSystem* files = nativeFileSystem();
    FPath* folder = files ? files->selectFolder("Choose a target folder", context.targetFolder) : nullptr;
    if (!folder) {
        joiner.close();
        return nullptr;
    }
    joiner.setTargetFolder(FileNodeOps::pathTextOf(*folder).c_str());

    // Starts at 0 so that the question shows 0 MB if the call fills nothing in. `files` cannot be
    // null here, since a folder was chosen through it.
    uint64_t freeBytes = 0;
    files->getFreeSpace(folder, &freeBytes, nullptr);
    folder->removeReference();
    FString question;
    // Both figures are in units of 1,048,576 bytes: a total of 1,572,864 reads as 1.5 MB. The free
    // space is capped at INT32_MAX to suit %d. It is shown for the user to judge; the code does
    // not compare it with the total.
    question.printf("This file needs %.1f MB of free space in the target directory (%d MB available).\n"
                    "Do you want to continue?",
                    double(float(joiner.getTotal()) / 1048576.0f),
                    int32_t(std::min<uint64_t>(freeBytes >> 20, uint64_t(INT32_MAX))));
    if (showQuestionAlert(question.text(), "Continue", translateText("Cancel")) != 1) {
        joiner.close();
        return nullptr;
    }

    if (!joiner.openMergedFile()) {
        alertWithName(kOpenError, joiner.getMergedName());
        joiner.close();
        return nullptr;
    }
    // No close is needed on this exit, because copyParts closes all files whatever its outcome.
    if (!copyParts(context, joiner, firstPath))
        return nullptr;

    auto* merged = new FNPath(joiner.getOutputPath().c_str(), kPathFile);
    // After a success the remembered source becomes the target folder, replacing the path of the
    // last part picked.
    if (context.sourcePath && context.targetFolder)
        context.sourcePath->assign(*context.targetFolder);
    // The reference from `new` passes to the context; the caller gets the same pointer without one
    // of its own.
    context.result = merged;
    return merged;
}

namespace {

BrowserNode* makeMultiGigaFileNode(BrowserNode* parent, FPath* path) { return new MultiGigaFileNode(parent, path); }

// Hands the registration to the initializer under this name; nothing else here calls it.
FInitializer gMultiGigaFileNodeHook(&registerMultiGigaFileKind, "MultiGigaFileNode");

} // namespace

bool registerMultiGigaFileKind()
{
    return FileNode::setFileKindFactory(FileNode::kGigaFirstPart, &makeMultiGigaFileNode, nullptr);
}
