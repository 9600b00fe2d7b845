/*
 * Runs an import from the chosen target to the final report, with a UsfImportContext as the state
 * every step shares. askUsfImportOptions settles folder, slot and mode; then importUsfPrograms or
 * importUsfSamples does the work between beginUsfImport and endUsfImport. New content is built in
 * a patch beside the sampler and swapped into its slot at the end, so a cancelled or failed
 * program is simply dropped. The source tree is walked level by level, with voices handed to
 * importUsfVoice and other nodes turned into folders. Failures are gathered in the context during
 * the run and shown to the user once, by endUsfImport.
 */
#include "sampler/import/UsfImportContext.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/UProgressHook.h"
#include "sampler/import/ULogProgressHook.h"
#include "sampler/import/UMultiStepDialogHook.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfProg.h"
#include "sampler/import/UsfVoice.h"
#include "sampler/import/UsfVoiceImport.h"
#include "sampler/plugin/VstProgramFileQueue.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Slots run from 0 to 127. The value 128 itself serves as a programIndex meaning "no slot left",
// which findTargetProgram stores and importUsfPrograms tests for.
constexpr int32_t kPrograms = 128;
constexpr int32_t kNodeNameSize = 65;

// The maker lives in a function-local static, so it is constructed on first use whatever the order
// of static initialisation. While it is empty, beginUsfImport falls back to makeImportHook.
UsfImportContext::HookMaker& hookMaker()
{
    static UsfImportContext::HookMaker maker;
    return maker;
}

// While a GUI controller runs the import shows its dialogs; otherwise (a
// headless host, a test without a GUI) its steps go to the log.
std::unique_ptr<UProgressHook> makeImportHook(bool severalPrograms)
{
    const char* title = translateText("Import...");
    if (!UController::getInstance())
        return std::make_unique<ULogProgressHook>(title);
    // The concrete class matters later: makeStepHook finds out by dynamic_cast whether the main
    // hook can show a separate step for each program.
    if (severalPrograms)
        return std::make_unique<UMultiStepDialogHook>(title, "", UDialogHook::kShowTime);
    return std::make_unique<UDialogHook>(title, "", UDialogHook::kShowTime);
}

// The hook that reports one program of a multi-program import; null leaves it to the import's own hook.
std::unique_ptr<UProgressHook> makeStepHook(UProgressHook* steps)
{
    // A dynamic_cast of a null pointer gives null, so null steps and a hook of some other class
    // both fall through to the final return. The caller then reports the program on the main hook.
    if (auto* dialog = dynamic_cast<UMultiStepDialogHook*>(steps))
        return std::make_unique<UStepProgressHook>(*dialog);
    if (auto* log = dynamic_cast<ULogProgressHook*>(steps))
        return std::make_unique<ULogStepProgressHook>(*log);
    return nullptr;
}

void alert(const char* text)
{
    showQuestionAlert(translateText(text), translateText("OK"), nullptr);
}

// The alert, followed by how many programs went into slots and which were left out.
void alertWithLeftOut(const UsfImportContext& context, const char* text)
{
    std::string message = translateText(text);
    if (!context.leftOut.empty()) {
        char counts[160];
        // With three programs imported and "A" and "B" left out, the message ends in a new line
        // reading "3 programs imported, 2 left out: A, B".
        std::snprintf(counts, sizeof counts, "\n%d programs imported, %d left out: ", int(context.importedCount),
                      int(context.leftOut.size()));
        message += counts;
        for (size_t i = 0; i < context.leftOut.size(); ++i)
            message += (i ? ", " : "") + context.leftOut[i];
    }
    showQuestionAlert(message.c_str(), translateText("OK"), nullptr);
}

// The samples left out of the program (null: of the voices imported) go
// into the import's report, and the program's list is emptied.
void noteLeftOutSamples(UsfImportContext& context, const char* program, bool imported)
{
    // Without reasons no line is written, so a program that lost nothing does not appear in the
    // report.
    if (context.leftOutSamples.empty())
        return;
    std::string reasons;
    for (const std::string& why : context.leftOutSamples)
        reasons += (reasons.empty() ? "" : "; ") + why;
    // Emptied before either branch returns, so that the reasons of one program are not reported
    // again under the next.
    context.leftOutSamples.clear();
    if (!program) {
        context.sampleReport.push_back(reasons);
        return;
    }
    const char* text = imported ? "Program \"%s\" imported without them: " : "Program \"%s\" left out: ";
    // For "Bass" with the reasons a and b this gives: Program "Bass" imported without them: a; b.
    // The reasons are appended after the placeholder is filled, so a percent sign in them is not
    // taken for one.
    context.sampleReport.push_back(fillPlaceholder(translateText(text), program).text() + reasons);
}

// Cancelling can show in two places: in the context's flag, which beginUsfImport hands to the main
// hook, and in the hook passed here, which may be the step hook of one program. A null hook leaves
// only the flag.
bool canceledBy(const UsfImportContext& context, const UProgressHook* hook)
{
    return context.canceled || (hook && hook->isCanceled());
}

// create_directories returns false for a folder that already exists, so the answer comes from
// is_directory instead. The overloads taking an error_code report failures through it rather than
// throwing; a plain file at that path gives false.
bool createFolder(const VstPath& folder)
{
    if (folder.isEmpty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder.getTextPointer(), error);
    return std::filesystem::is_directory(folder.getTextPointer(), error);
}

// What a program-tree node lists: voices as sample items, other children as
// program folders, and its own voice after the children.
struct Entry
{
    // Tells the two kinds of entry apart: non-null means a folder to descend into, using `name`;
    // null means `voice` holds the item to import.
    UsfProg* folder = nullptr;
    std::string name;
    UsfVoiceItem voice;
};

// Appends one entry for each sample the voice really has; null samples are skipped but keep their
// index, so the stored number still fits getSample.
void addVoiceItems(UsfImport* importer, UsfProg* node, std::vector<Entry>& entries)
{
    UsfVoice* voice = node->getVoice();
    if (!voice)
        return;
    for (int32_t i = 0; i < voice->getSampleCount(); ++i) {
        if (!voice->getSample(i))
            continue;
        char name[kNodeNameSize] = {};
        voice->makeSampleName(-1, name, sizeof name);
        Entry e;
        e.voice = UsfVoiceItem{importer, node, i, name};
        entries.push_back(std::move(e));
        // A stereo voice gets a single entry, for the first sample present. Without the break a
        // voice with samples 0 and 1 would be listed, and so imported, twice.
        if (voice->isPlayableStereo())
            break;
    }
}

// Lists one level of the tree only; importFolder calls it again for each folder entry.
std::vector<Entry> listChildren(UsfImport* importer, UsfProg* node)
{
    std::vector<Entry> entries;
    int32_t position = 0;
    for (UsfNode* c = node->getFirstChild(); c; c = c->getNext()) {
        // Counts voices as well as folders, so the number in a made-up name is the place among all
        // children: a voice followed by an unnamed folder gives "Folder 2".
        ++position;
        auto* child = static_cast<UsfProg*>(c);
        if (child->getVoice()) {
            addVoiceItems(importer, child, entries);
        } else {
            Entry e;
            e.folder = child;
            if (child->getName()) {
                e.name = child->getName();
            } else {
                char text[32];
                std::snprintf(text, sizeof text, "Folder %d", position);
                e.name = text;
            }
            entries.push_back(std::move(e));
        }
    }
    if (node->getVoice())
        addVoiceItems(importer, node, entries);
    return entries;
}

// Declared ahead because importEntries and importFolder call each other.
bool importFolder(UsfImportContext& context, VstSamplerPatch* parent, UsfImport* importer, UsfProg* node,
                  const std::string& name, UProgressHook* hook, int32_t depth);

// The results of the single imports are not looked at, so an entry that fails does not stop those
// after it. Cancelling is checked before each entry; what was added up to then stays in
// `receiving`, and it is the caller who discards that patch.
void importEntries(UsfImportContext& context, VstSamplerPatch* receiving, UsfImport* importer,
                   const std::vector<Entry>& entries, UProgressHook* hook, int32_t depth)
{
    if (hook)
        hook->setMaximum(int32_t(entries.size()));
    int32_t position = 0;
    for (const Entry& e : entries) {
        if (canceledBy(context, hook))
            break;
        if (hook)
            hook->setProgress(++position);
        if (e.folder)
            importFolder(context, receiving, importer, e.folder, e.name, hook, depth + 1);
        else
            importUsfVoice(context, receiving, e.voice, hook);
    }
}

// importProgramContent starts at depth 0 and each level adds one, so 64 nested folders are
// accepted and the 65th is refused. True means the folder was worked through, not that it was
// kept.
bool importFolder(UsfImportContext& context, VstSamplerPatch* parent, UsfImport* importer, UsfProg* node,
                  const std::string& name, UProgressHook* hook, int32_t depth)
{
    // Trees of hostile sources may nest without end; the sampler's folders do not.
    if (!parent || depth > 64)
        return false;
    VstSamplerPatch* folder = parent->addFolder();
    if (!folder)
        return false;
    context.sampler->setPatchName(folder, name.c_str());
    context.importer = importer;
    importEntries(context, folder, importer, listChildren(importer, node), hook, depth);
    // The folder has to exist before its content can be imported into it, so one that stayed
    // unused is taken out again afterwards.
    if (!folder->isUsed())
        parent->removeChild(folder);
    return true;
}

// Strips spaces at both ends, but no other white space. For "  Bass " the first letter is at 2 and
// the last at 5, so substr(2, 4) gives "Bass"; a text of spaces alone gives an empty string.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A fresh program beside the slot; it takes the slot's place when imported whole.
std::unique_ptr<VstSamplerPatch> freshProgram(VstSampler& sampler, int32_t slot)
{
    char name[32];
    // Slots count from 0 and the names shown from 1, so slot 0 becomes "Program 1". The name lasts
    // only until the import sets the real one.
    std::snprintf(name, sizeof name, "Program %d", slot + 1);
    return std::make_unique<VstSamplerPatch>(name, sampler.getRootPatch());
}

// The duplicate belongs to the caller, and changes to it do not reach the slot until swapProgram.
// Null when the slot has no program.
std::unique_ptr<VstSamplerPatch> copyOfProgram(VstSampler& sampler, int32_t slot)
{
    VstSamplerPatch* program = sampler.getProgramPatch(slot);
    return program ? program->duplicate() : nullptr;
}

// The path without its last component (and the separators before it).
VstPath parentOf(const VstPath& path)
{
    std::string text = path.getTextPointer() ? path.getTextPointer() : "";
    // Trailing separators go first, or "/a/b/" would give "/a/b" instead of "/a". The size check
    // keeps a lone root separator.
    while (text.size() > 1 && text.back() == VstPath::kSeparator)
        text.pop_back();
    const size_t slash = text.rfind(VstPath::kSeparator);
    // With "/" as separator, "/a/b" becomes "/a", "/a" becomes "/" and "a" becomes an empty path,
    // which createFolder refuses.
    text.resize(slash == std::string::npos ? 0 : slash == 0 ? 1 : slash);
    VstPath parent;
    parent.setPath(text.c_str());
    return parent;
}

// Saves the receiving patch as a program file in or beside the program's folder.
bool saveProgramFile(UsfImportContext& context, VstSamplerPatch& receiving, const std::string& programName)
{
    const std::string file = programName + ".fxp";
    VstPath path(context.targetFolder);
    // With program directories the target folder already ends in the program's name. For /out/Bass
    // the file is then /out/Bass/Bass.fxp, or /out/Bass.fxp when samples are shared. The context's
    // own folder is moved up too; importUsfPrograms puts it back after each program.
    if (context.shareSamples) {
        context.targetFolder = parentOf(context.targetFolder);
        path = context.targetFolder;
    }
    if (!path.append(file.c_str()))
        return false;
    // The folder may not exist yet: with shared samples importProgramContent creates the samples
    // folder at most, not the one the program file goes to.
    if (!createFolder(parentOf(path)))
        return false;
    // Compressed and written beside the import; endUsfImport waits for them.
    if (!context.programFiles)
        context.programFiles = std::make_unique<VstProgramFileQueue>();
    if (!context.programFiles->makeUnique(path))
        return false;
    // True means the file was accepted by the queue, not that it is on disk; that is settled by
    // finish() in endUsfImport.
    return context.programFiles->add(*context.sampler, path.getTextPointer(), receiving, 0);
}

bool importProgramContent(UsfImportContext& context, int32_t slot, const UsfProgramItem& item, bool merge,
                          UProgressHook* hook, bool keepSourceFolders, const std::string& cleanName)
{
    VstSampler& sampler = *context.sampler;
    // A negative slot is accepted only once the slots have run out; the program can then still be
    // written as a file.
    if ((slot < 0 && !context.programsRanOut) || !item.program)
        return false;
    const std::vector<Entry> entries = listChildren(item.importer, item.program);
    if (entries.empty()) {
        // The general reason is added only if nothing more precise is noted, for instance by the
        // loader, whose reasons importUsfPrograms puts into the list beforehand.
        if (context.leftOutSamples.empty())
            context.leftOutSamples.push_back(usfResultReason(kUsfErrNothingToImport));
        return false;
    }
    context.importer = item.importer;

    // What goes into the slot (`work`), the patch the program lands in
    // (`target`), and the patch that receives the zones.
    std::unique_ptr<VstSamplerPatch> work, temporary;
    VstSamplerPatch* target = nullptr;
    if (slot >= 0) {
        // Folder creation comes before the mode: the slot's program is copied and gets a new
        // folder, so its present content stays. Otherwise merging starts from a copy of the
        // program and the remaining modes from an empty one.
        if (context.createFolders) {
            work = copyOfProgram(sampler, slot);
            target = work ? work->addFolder() : nullptr;
            if (!target)
                return false;
            sampler.setPatchName(target, cleanName.c_str());
        } else if (merge) {
            work = copyOfProgram(sampler, slot);
            target = work.get();
        } else {
            work = freshProgram(sampler, slot);
            target = work.get();
        }
        if (!target)
            return false;
    }
    VstSamplerPatch* receiving = target;
    // A merge collects the zones apart from the old content, so the checks and the program file
    // below deal with the imported part alone. Without a slot there is no target, and the
    // temporary patch is all there is; slot 0 then merely supplies its provisional name.
    if (merge || context.programsRanOut || !target) {
        temporary = freshProgram(sampler, slot < 0 ? 0 : slot);
        receiving = temporary.get();
    }

    const std::string programName = cleanName.empty() ? std::string("noName") : cleanName;
    // Two folders are tracked from here on: samplesFolder for the sample files and targetFolder
    // for the program. They differ only when samples are shared.
    context.samplesFolder = context.targetFolder;
    if (context.createDirectories) {
        bool create = false;
        // For these two type codes endUsfImport treats the samples as kept outside the source, so
        // with shared samples no folder is created here.
        if (!((context.typeCode == 15 || context.typeCode == 17) && context.shareSamples)) {
            if (keepSourceFolders) {
                if (context.shareSamples)
                    context.samplesFolder.append("Samples");
                // The outer source folder is at index 1 and the inner one at index 0, hence the
                // reversed order. Folders {"Kick", "Drums"} and a program "Hard" give
                // Drums/Kick/Hard below the target, while shared samples go to Samples directly
                // below it. Names that are empty after cleaning are skipped.
                if (item.sourceFolders.size() >= 2 && !cleanUsfProgramName(item.sourceFolders[1].c_str()).empty())
                    context.targetFolder.append(cleanUsfProgramName(item.sourceFolders[1].c_str()).c_str());
                if (!item.sourceFolders.empty() && !cleanUsfProgramName(item.sourceFolders[0].c_str()).empty())
                    context.targetFolder.append(cleanUsfProgramName(item.sourceFolders[0].c_str()).c_str());
            }
            create = true;
        }
        context.targetFolder.append(programName.c_str());
        // Samples that are not shared go into the program's own folder, so this has to follow the
        // appends above.
        if (!context.shareSamples)
            context.samplesFolder = context.targetFolder;
        if (create && !createFolder(context.samplesFolder))
            return false;
    }

    sampler.setPatchName(receiving, programName.c_str());
    // Levels belong to one program; leftovers from the one before must not be applied to this one.
    context.zoneLevels.clear();
    importEntries(context, receiving, item.importer, entries, hook, 0);
    // A program none of whose samples can play stays out, the slot as it was.
    if (!receiving->isUsed() && !canceledBy(context, hook)) {
        if (context.leftOutSamples.empty())
            context.leftOutSamples.push_back(usfResultReason(kUsfErrNothingToImport));
        context.zoneLevels.clear();
        return false;
    }
    // Holds only when the imported patch itself becomes the slot's program. For a merge, a new
    // folder or a file-only import the levels are not taken over and the next clear drops them.
    if (work && receiving == work.get())
        takeUsfLevelsIntoProgram(context, *receiving);
    context.zoneLevels.clear();
    receiving->sortSamples();
    if (hook && !context.createFolders)
        hook->setText(translateText("Update Program and Load Samples..."));
    // Up to here the target held just the slot's old content, or nothing if it is a new folder;
    // now the collected zones join it. This must come before the size is measured.
    if (merge && target)
        target->assign(*receiving, -1, true);

    // A program that would take the bank past what a chunk carries stays
    // out: the host could not restore the bank it saves.
    int64_t grownContent = context.bankContent;
    int64_t then = -1;
    if (work && !canceledBy(context, hook)) {
        // The slot's program is the one measured when the import began, or the one this import put there.
        const bool measured = slot >= 0 && size_t(slot) < context.programContent.size() &&
                              context.programContent[size_t(slot)] >= 0;
        // The stored size saves measuring the old program again; -1 means there is none, and the
        // program in the slot is measured now.
        const int64_t now = measured ? context.programContent[size_t(slot)]
                                     : VstSampler::programContentSize(*sampler.getProgramPatch(slot));
        then = VstSampler::programContentSize(*work);
        // Only the difference counts, as the new program replaces the old: a bank of 1000 whose
        // slot goes from 200 to 350 grows to 1150.
        grownContent += then - now;
        // A negative size means there is no usable measurement and is treated like a bank that is
        // too large. The bankFull flag makes importUsfPrograms stop and list the remaining
        // programs.
        if (now < 0 || then < 0 || grownContent > kMaxChunkContent) {
            context.bankFull = true;
            return false;
        }
    }

    // A cancelled or failed program leaves the slot as it was and writes no program file.
    const bool canceled = canceledBy(context, hook);
    // For a program without a slot this file is the whole result. A file that cannot be queued
    // does not keep the program out of its slot.
    if (!canceled && context.createFXP)
        saveProgramFile(context, *receiving, programName);
    if (!canceled && work) {
        // Taken before the move, which leaves `work` null; the patch itself lives on in the
        // sampler. swapProgram hands back the previous program, and reset() destroys it.
        VstSamplerPatch* installed = work.get();
        sampler.swapProgram(slot, std::move(work)).reset();
        // The samples are loaded once the import ends (endUsfImport), and
        // only those of the programs the channels play: the sampler gives
        // the others back, so a program loaded here was read only to be
        // released again.
        sampler.programChanged(installed, false);
        sampler.refreshEditor();
        context.bankContent = grownContent;
        // Needed when a slot is used more than once: with createFolders each program goes into the
        // same slot and must be compared with the size the one before left there.
        if (slot >= 0 && size_t(slot) < context.programContent.size())
            context.programContent[size_t(slot)] = then;
        // Counts programs placed in slots; those saved only as files are not included in the
        // number alertWithLeftOut shows.
        ++context.importedCount;
        if (!context.programsRanOut)
            context.lastProgram = installed;
    }
    if (hook)
        hook->setText("");
    return !canceled;
}

// The folder chooser, opened at the remembered folder; false when cancelled.
bool chooseUsfTargetFolder(const VstPath& remembered, VstPath& chosen)
{
    FNFileSystem* files = nativeFileSystem();
    if (!files)
        return false;
    FNPath start(remembered.isEmpty() ? "" : remembered.getTextPointer(), kPathFolder);
    FPath* folder = files->selectFolder(translateText("Choose a target folder"), remembered.isEmpty() ? nullptr : &start);
    if (!folder)
        return false;
    // The text is copied out before the reference is released, because the folder object may be
    // gone after that.
    const FString text = folder->getFullPathText();
    folder->removeReference();
    chosen.setPath(text.text());
    return !chosen.isEmpty();
}

// The import options dialog, its target preset to the proposed program; the
// samples form leaves out program files and shared samples. False when the
// user cancelled. Without a GUI (a headless host) the options the user last
// confirmed are taken as the dialog would show them.
bool runUsfImportDialog(UsfImportContext& context, int32_t proposed, bool samplesForm, UsfImportSettings& choice)
{
    // The dialog object is made even without a GUI, since the options are read from it either way;
    // only runDialog is skipped. The choice's targetFolder is not filled in here:
    // askUsfImportOptions has already stored the folder. Values are passed on unchecked, and that
    // function checks their ranges.
    VstImportDialog dialog(context.sampler, "simpleImportDialog");
    UValueContainer& values = dialog.getValues();
    if (samplesForm)
        for (const int32_t tag : {VstImportDialog::kCreateFxp, VstImportDialog::kShareSamples})
            if (UValue* value = values.getValueByTag(tag))
                value->setEnabled(false);
    dialog.setTargetIndex(proposed);
    if (UController::getInstance())
        dialog.runDialog(UWindow::kRememberPos, translateText("Import"));
    if (dialog.isCancelled())
        return false;
    choice.targetProgram = dialog.getTargetIndex();
    choice.importMode = dialog.getImportMode();
    choice.createFolders = dialog.getOption(VstImportDialog::kCreateFolders);
    choice.createDirectories = dialog.getOption(VstImportDialog::kCreateDirectories);
    choice.shareSamples = dialog.getOption(VstImportDialog::kShareSamples);
    choice.createFXP = dialog.getOption(VstImportDialog::kCreateFxp);
    return true;
}

} // namespace

UsfImportContext::UsfImportContext(VstSampler* sampler, UsfImport* importer, int32_t typeCode)
    : sampler(sampler), importer(importer), typeCode(typeCode)
{
    resetGroupMap();
}

// Defined here because destroying a std::unique_ptr needs the complete type it points to, and this
// is where those headers are included.
UsfImportContext::~UsfImportContext() = default;

// Applies to the whole process and to imports begun from now on; a running import keeps its hook.
// An empty maker brings back the default hooks.
void UsfImportContext::setHookMaker(HookMaker maker)
{
    hookMaker() = std::move(maker);
}

// Called before each program as well, so that group assignments of one program do not carry over
// to the next.
void UsfImportContext::resetGroupMap()
{
    std::fill(std::begin(groupMap), std::end(groupMap), -1);
    groupCount = 0;
}

// One folder for the whole process, empty at first. It is returned by reference so that
// askUsfImportOptions can update it when a caller passes it in.
VstPath& usfRememberedTargetFolder()
{
    static VstPath folder;
    return folder;
}

// Makes a name usable as a folder or file name; null gives an empty string. Provided
// makeLegalFileName changes nothing, " Dr. Kit.. " loses its spaces and trailing dots and ends as
// "Dr_ Kit". Since the remaining dots become underscores, the ".fxp" added later is the only
// extension.
std::string cleanUsfProgramName(const char* name)
{
    std::string text = trimmed(name ? name : "");
    while (text.size() > 1 && text.back() == '.')
        text.pop_back();
    std::vector<char> legal(text.begin(), text.end());
    // makeLegalFileName edits a C string in place, hence the writable copy with its own
    // terminator.
    legal.push_back(0);
    makeLegalFileName(legal.data());
    text = trimmed(legal.data());
    std::replace(text.begin(), text.end(), '.', '_');
    return text;
}

void setImportTarget(UsfImportContext& context, VstSamplerPatch* patch)
{
    if (!patch)
        return;
    // The patch may lie anywhere inside a program: the enclosing program's index among its
    // siblings is the slot. If there is none, the earlier target stays.
    VstSamplerPatch* program = patch->getProgramPatch();
    if (program && program->getParent())
        context.targetProgram = program->getParent()->indexOfChild(program);
}

// With `settled` neither dialog is shown, but the values pass the same checks. False means
// cancelled or no usable folder, and the import should then not be started. The folder is stored
// before the options dialog opens, so it stays remembered even if that dialog is cancelled.
bool askUsfImportOptions(UsfImportContext& context, VstPath& rememberedFolder, bool samplesForm,
                         const UsfImportSettings* settled)
{
    if (!context.importer || !context.sampler)
        return false;
    VstPath asked;
    if (!settled && !chooseUsfTargetFolder(rememberedFolder, asked))
        return false;
    const VstPath& chosen = settled ? settled->targetFolder : asked;
    if (chosen.isEmpty())
        return false;
    // Zones name their files by the folder: a relative one would name them
    // from wherever the host runs when the bank is read again.
    std::error_code error;
    // Run from /work, "out/../kits" becomes /work/kits. lexically_normal works on the text alone,
    // so the folder need not exist yet.
    const std::filesystem::path absolute = std::filesystem::absolute(chosen.getTextPointer(), error).lexically_normal();
    VstPath folder;
    if (!error)
        folder.setPath(absolute.string().c_str());
    if (folder.isEmpty())
        return false;
    context.targetFolder = folder;
    rememberedFolder = folder;

    int32_t proposed = context.targetProgram;
    // Without a valid target the first unused program is proposed, or slot 0 if none is unused.
    if (proposed < 0 || proposed >= kPrograms) {
        auto empty = [&](int32_t n) {
            VstSamplerPatch* p = context.sampler->getProgramPatch(n);
            return p && !p->isUsed();
        };
        proposed = 0;
        if (!empty(0))
            for (int32_t n = 1; n < kPrograms; ++n)
                if (empty(n)) {
                    proposed = n;
                    break;
                }
    }
    UsfImportSettings dialogChoice;
    if (!settled && !runUsfImportDialog(context, proposed, samplesForm, dialogChoice))
        return false;
    const UsfImportSettings& choice = settled ? *settled : dialogChoice;
    context.targetProgram = choice.targetProgram >= 0 && choice.targetProgram < kPrograms ? choice.targetProgram
                                                                                         : proposed;
    // The range check relies on kUsfImportReplace being the lowest mode and kUsfImportUseEmpty the
    // highest; a new mode has to lie between them or this line must change.
    context.importMode = choice.importMode >= kUsfImportReplace && choice.importMode <= kUsfImportUseEmpty
                             ? choice.importMode
                             : kUsfImportReplace;
    context.createFolders = choice.createFolders;
    context.createDirectories = choice.createDirectories;
    // The samples form switches both options off here too, since settled choices never pass
    // through the dialog that disables them.
    context.shareSamples = !samplesForm && choice.shareSamples;
    context.createFXP = !samplesForm && choice.createFXP;
    return true;
}

// Resets the results of an earlier run, measures the bank and starts the progress hook. When it
// returns false no hook exists and endUsfImport need not be called; after true, each way out of
// the import must go through endUsfImport.
bool beginUsfImport(UsfImportContext& context, bool severalPrograms)
{
    context.lastProgram = nullptr;
    // programIndex moves on from program to program, while targetProgram keeps the user's choice.
    context.programIndex = context.targetProgram;
    context.diskSpaceWarned = context.programsRanOut = context.canceled = context.finished = false;
    context.bankFull = false;
    context.importedCount = 0;
    context.leftOut.clear();
    context.leftOutSamples.clear();
    context.zoneLevels.clear();
    context.sampleReport.clear();
    context.droppedLoops.clear();
    if (!context.importer || !context.sampler)
        return false;
    context.bankContent = VstSampler::kBankContentOverhead;
    context.programContent.assign(size_t(kPrograms), -1);
    for (int32_t p = 0; p < kPrograms; ++p)
        if (VstSamplerPatch* program = context.sampler->getProgramPatch(p)) {
            // A size that could not be measured stays negative in the list but adds 0 to the
            // total, so importProgramContent knows to measure that slot again.
            context.programContent[size_t(p)] = VstSampler::programContentSize(*program);
            context.bankContent += std::max<int64_t>(context.programContent[size_t(p)], 0);
        }
    context.ownedHook = hookMaker() ? hookMaker()(severalPrograms) : makeImportHook(severalPrograms);
    // A maker may return null; the plain base hook then stands in, so the import functions can use
    // context.hook without checking it.
    if (!context.ownedHook)
        context.ownedHook = std::make_unique<UProgressHook>();
    context.hook = context.ownedHook.get();
    context.stepsHook = severalPrograms ? context.hook : nullptr;
    context.hook->setText(translateText("Import..."));
    // The hook now holds a pointer into the context. endUsfImport takes it back, so the context
    // must stay in place until then.
    context.hook->setCancelFlag(&context.canceled);
    context.hook->begin();
    return true;
}

// The order matters: pending files are finished and samples loaded while the progress display is
// still up, then the hook goes, and only then do alerts open. A second call for the same import
// just returns `success`.
bool endUsfImport(UsfImportContext& context, bool success)
{
    if (context.finished)
        return success;
    context.finished = true;
    context.zoneLevels.clear();
    // The program files still being written: each one that failed is told.
    if (context.programFiles) {
        context.programFiles->finish();
        context.programFiles.reset();
    }
    // Also after a cancelled or failed import: the programs placed so far play.
    if (context.lastProgram) {
        if (context.hook)
            context.hook->setText(translateText("Update Program and Load Samples..."));
        // Unlike the call in importProgramContent this one passes true, so samples are loaded
        // once, after the last program is in place.
        context.sampler->programChanged(context.lastProgram, true);
        context.sampler->refreshEditor();
    }
    if (context.hook) {
        context.hook->setCancelFlag(nullptr);
        context.hook->end();
    }
    context.ownedHook.reset();
    context.hook = context.stepsHook = nullptr;
    // Picks up the reasons left by importUsfSamples, which has no program to name. After a program
    // import the list is normally empty, as each program's reasons were noted at once.
    noteLeftOutSamples(context, nullptr, true);
    std::string loops;
    for (const std::string& name : context.droppedLoops)
        loops += (loops.empty() ? "" : ", ") + name;
    if (!context.sampleReport.empty() || !loops.empty()) {
        std::string message;
        if (!context.sampleReport.empty()) {
            message = translateText("Some programs or samples could not be imported:");
            for (const std::string& line : context.sampleReport)
                message += "\n" + line;
        }
        if (!loops.empty())
            message += (message.empty() ? "" : "\n") +
                       std::string(translateText("Loops that start after their end were left out: ")) + loops;
        showQuestionAlert(message.c_str(), translateText("OK"), nullptr);
    }
    // The general error appears only if nothing else explains the failure: no report lines, no
    // cancelling, and neither of the two limits that have their own message below.
    if (context.sampleReport.empty() && !success && !context.canceled && !context.programsRanOut &&
        !context.bankFull) {
        alert("Error during Import: Cannot create sub-folder!");
    }
    if (context.programsRanOut)
        alertWithLeftOut(context, context.createFXP ? "No more Tessel programs available!\nOther programs have been "
                                                      "imported on disk and saved as Tessel Instrument File (.fxp)."
                                                    : "No more Tessel programs available!");
    else if (context.bankFull)
        alertWithLeftOut(context, "The programs would take more than 64 MB and could not be saved with the project.");
    // Sources that keep their samples outside: look for the missing ones
    // around the edited zone's file.
    if (success && (context.typeCode == 15 || context.typeCode == 17) && context.sampler->hasMissingSamples())
        if (VstSample* zone = context.sampler->getEditSample(); zone && zone->getPath())
            context.sampler->searchSamples(zone->getPath()->getTextPointer(), false, nullptr);
    context.programsRanOut = false;
    return success;
}

// Returns the slot for the next program, or -1 if there is none, and moves `index` to where the
// following search starts. A caller whose import then fails has to restore `index`, as
// importUsfPrograms does.
int32_t findTargetProgram(VstSampler* sampler, int32_t& index, int32_t mode, bool createFolders)
{
    if (!sampler)
        return -1;
    auto exists = [&](int32_t n) { return n >= 0 && n < kPrograms && sampler->getProgramPatch(n); };
    auto empty = [&](int32_t n) { return exists(n) && !sampler->getProgramPatch(n)->isUsed(); };
    // The index stays put, so that each imported program becomes another folder in the same slot.
    if (createFolders)
        return exists(index) ? index : -1;
    switch (mode) {
    case kUsfImportReplace:
    case kUsfImportMerge:
        if (!exists(index))
            return -1;
        return index++;
    case kUsfImportInsert:
        // insertProgramAt changes the sampler, so it stands last: the index must exist and the
        // last program be unused before it is called.
        if (!exists(index) || !empty(kPrograms - 1) || !sampler->insertProgramAt(index))
            return -1;
        return index++;
    case kUsfImportUseEmpty: {
        const int32_t old = index;
        int32_t later = -1;
        // With 5 and 9 unused and the index at 5, the search finds 9: slot 5 is returned and the
        // index becomes 9. The next call returns 9 and sets the index to 128, after which no slot
        // is found. From a used index 3, both result and index become 5; once 5 is filled, the
        // next call goes on to 9.
        for (int32_t n = index + 1; n < kPrograms && later < 0; ++n)
            if (empty(n))
                later = n;
        if (!exists(old))
            return -1;
        if (empty(old)) {
            // Past the last empty program the next one finds none, rather
            // than this one again (filled then, and overwritten).
            index = later >= 0 ? later : kPrograms;
            return old;
        }
        if (later < 0)
            return -1;
        index = later;
        return later;
    }
    default:
        return -1;
    }
}

// Imports the programs one after another, each with its own slot, step display and report line.
// When slots run out, the rest are still saved as files if createFXP is set; otherwise the import
// stops there. The result is true if at least one program was imported, or the list was empty, and
// the user did not cancel.
bool importUsfPrograms(UsfImportContext& context, const std::vector<UsfProgramItem>& programs,
                       bool keepSourceFolders)
{
    if (!beginUsfImport(context, true))
        return false;
    UProgressHook* steps = context.stepsHook;
    steps->setMaximum(int32_t(programs.size()));
    // The programs from `next` on stay out of the sampler, and the user is told which.
    auto leaveOut = [&](size_t next) {
        // Starts with the program at `next` itself, because that one did not get into the sampler
        // either.
        for (size_t i = next; i < programs.size(); ++i)
            context.leftOut.push_back(cleanUsfProgramName(programs[i].name.c_str()));
        return endUsfImport(context, false);
    };
    bool anyImported = false;
    for (size_t next = 0; next < programs.size(); ++next) {
        const UsfProgramItem& item = programs[next];
        if (canceledBy(context, context.hook))
            return endUsfImport(context, false);
        // A program whose load failed is told with its reason; the others go on.
        if (!item.program) {
            context.leftOutSamples = {item.failure.empty() ? usfResultReason(kUsfErrReading) : item.failure};
            noteLeftOutSamples(context, cleanUsfProgramName(item.name.c_str()).c_str(), false);
            steps->advance(1);
            continue;
        }
        if (context.programIndex >= kPrograms) {
            context.programsRanOut = true;
            if (!context.createFXP)
                return leaveOut(next);
        }
        const std::string name = cleanUsfProgramName(item.name.c_str());
        steps->setText(fillPlaceholder(translateText("Import \"%s\"..."), name.c_str()).text());
        context.resetGroupMap();

        // Remembered because findTargetProgram moves the index on. If slot 4 was given out and the
        // program fails, the index goes from 5 back to 4 and the next program gets that slot.
        const int32_t before = context.programIndex;
        const int32_t slot =
            context.programsRanOut ? -1
                                   : findTargetProgram(context.sampler, context.programIndex, context.importMode,
                                                       context.createFolders);
        if (slot < 0) {
            context.programsRanOut = true;
            if (!context.createFXP)
                return leaveOut(next);
        }
        const std::unique_ptr<UProgressHook> step = makeStepHook(steps);
        UProgressHook* programHook = step ? step.get() : context.hook;
        // importProgramContent and saveProgramFile change the target folder for their program;
        // without the restore below, each program's folder would end up inside the one before.
        const VstPath savedFolder(context.targetFolder);
        // Starts the list with what was lost on loading, so that it is reported together with the
        // losses of the import.
        context.leftOutSamples = item.program->leftOutSamples;
        // Several programs may use the same sample; each name is kept once so the final message
        // does not repeat it.
        for (const std::string& sample : item.program->droppedLoops)
            if (std::find(context.droppedLoops.begin(), context.droppedLoops.end(), sample) ==
                context.droppedLoops.end())
                context.droppedLoops.push_back(sample);
        const bool imported = importProgramContent(context, slot, item, context.importMode == kUsfImportMerge,
                                                   programHook, keepSourceFolders, name);
        noteLeftOutSamples(context, name.c_str(), imported);
        anyImported = anyImported || imported;
        if (!imported)
            context.programIndex = before;
        context.targetFolder = savedFolder;
        if (context.bankFull)
            return leaveOut(next);
        steps->advance(1);
    }
    // An import that brought no program is a failure, told by the report
    // (or, without one, by endUsfImport's own alert).
    return endUsfImport(context, !context.canceled && (anyImported || programs.empty()));
}

// Imports loose voices into one slot, working on a copy of its program. Cancelling drops the copy
// and leaves the slot as it was. Voices that fail on their own do not stop the others; their
// reasons reach the user through endUsfImport.
bool importUsfSamples(UsfImportContext& context, const std::vector<UsfVoiceItem>& voices, const char* name)
{
    if (!beginUsfImport(context, false))
        return false;
    context.hook->setText(translateText("Import Sample(s)..."));
    const int32_t slot = context.programIndex;
    if (slot < 0 || slot >= kPrograms || !context.sampler->getProgramPatch(slot))
        return endUsfImport(context, true);
    // Cleaned much like cleanUsfProgramName, except that dots inside the name are kept, as no file
    // extension is added here.
    std::string folderName = trimmed(name ? name : "");
    while (folderName.size() > 1 && folderName.back() == '.')
        folderName.pop_back();
    {
        std::vector<char> legal(folderName.begin(), folderName.end());
        legal.push_back(0);
        makeLegalFileName(legal.data());
        folderName = trimmed(legal.data());
    }
    // Trailing dots are gone, so the name never leads out of the chosen folder.
    if (!voices.empty() && context.createDirectories) {
        // An empty name or a single dot adds no folder, and the samples go straight into the
        // chosen one.
        if ((!folderName.empty() && folderName != "." && !context.targetFolder.append(folderName.c_str())) ||
            !createFolder(context.targetFolder))
            return endUsfImport(context, false);
    }
    context.samplesFolder = context.targetFolder;

    // Into a copy of the program, put in place once every voice was tried.
    std::unique_ptr<VstSamplerPatch> work = copyOfProgram(*context.sampler, slot);
    if (!work)
        return endUsfImport(context, false);
    VstSamplerPatch* receiving = work.get();
    if (context.createFolders) {
        receiving = work->addFolder();
        if (!receiving)
            return endUsfImport(context, false);
        context.sampler->setPatchName(receiving, name ? name : "");
    }
    // Merging keeps the samples already there and renames the receiving patch. In the other modes
    // it is emptied first, which with createFolders touches only the new folder and not the rest
    // of the program.
    if (context.importMode == kUsfImportMerge)
        context.sampler->setPatchName(receiving, name ? name : "");
    else
        receiving->deleteAllSamples();

    int32_t position = 0;
    context.hook->setMaximum(int32_t(voices.size()));
    for (const UsfVoiceItem& item : voices) {
        if (canceledBy(context, context.hook))
            break;
        context.hook->setProgress(++position);
        importUsfVoice(context, receiving, item, context.hook);
    }
    if (canceledBy(context, context.hook))
        return endUsfImport(context, false);
    VstSamplerPatch* installed = work.get();
    context.sampler->swapProgram(slot, std::move(work)).reset();
    // A single program is concerned, so its samples are loaded right away rather than put off as
    // in importProgramContent.
    installed->loadSamples();
    context.sampler->programChanged(installed, true);
    // Lets endUsfImport refresh the editor and announce the program, as it does after a program
    // import.
    context.lastProgram = installed;
    return endUsfImport(context, true);
}
