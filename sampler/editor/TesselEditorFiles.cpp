// The editor's commands for whole programs and banks: clearing, opening,
// loading, saving (with or without a copy of the samples), exporting the
// bank, all programs or a content file, repairing program files and showing
// the mounted content files' descriptions.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/Text.h"
#include "platform/gui/Window.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/editor/ArchiveInfoController.h"
#include "sampler/editor/IFileWrittenListener.h"
#include "sampler/editor/IVsExportHook.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/TesselFileKinds.h"
#include "sampler/editor/VsEffectsController.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/editor/VstProgressDialog.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace tesseleditorfiles {

namespace fs = std::filesystem;

// The first four constants are keys under which a chosen folder or file is remembered between
// dialogs. Loading and repairing both go through chooseProgramFiles, so they share one remembered
// folder. Changing a key's text loses what was stored under the old one.
constexpr const char* kLoadProgramPath = "loadProgram";
constexpr const char* kSaveProgramPath = "Save Program Path";
constexpr const char* kExportBankPath = "exportBank";
constexpr const char* kExportArchivePath = "exportArchive";
// Text for alertWithPath, which translates it first and then fills in the path. It must keep
// exactly one %s, and so must any translation of it.
constexpr const char* kCannotOpen = "Cannot open the Tessel Preset File:\n%s";
constexpr const char* kBankNotProgram = "%s\nis a bank file (fxb), not a program: it holds all programs.\n"
                                        "Banks are loaded from the Browser page: drag the bank onto the program list "
                                        "or the keyboard, or load it from the host.";
constexpr const char* kCannotSave = "Cannot save the Tessel Preset File:\n%s";

// The wait cursor for one operation; one already shown stays as it is.
class WaitCursor
{
public:
    WaitCursor() : gui(UController::getInstance())
    {
        // Only the object that switched the cursor on switches it off. When operations nest, the
        // inner object finds the cursor shown, leaves owned false, and its destructor does not end
        // the outer operation's wait cursor early.
        if (gui && !gui->isWaitCursor()) {
            gui->setWaitCursor(true);
            owned = true;
        }
    }
    ~WaitCursor()
    {
        if (owned && gui)
            gui->setWaitCursor(false);
    }
    // Copying is ruled out because two objects with owned set would each switch the cursor off,
    // the first while the operation is still running.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    UController* gui;
    bool owned = false;
};

void idleStep()
{
    // Without a controller this does nothing, so it can also be called when no GUI exists.
    if (UController* gui = UController::getInstance())
        gui->onIdle(false);
}

// The full path as text, or "" when the object is not an FNPath or holds no text. Callers treat
// the empty string as nothing chosen, so it must never become a null pointer here.
std::string pathText(const FPath* path)
{
    FString text;
    if (auto* native = cmCast<FNPath>(const_cast<FPath*>(path)))
        native->getFullPath(text);
    return text.text() ? text.text() : "";
}

// The chosen path's text; the path is released.
std::string takeChosen(FPath* chosen)
{
    // The text has to be copied out before the release, since the path object may be gone
    // afterwards. The argument must not be null: callers test the dialog's result first.
    std::string text = pathText(chosen);
    chosen->release();
    return text;
}

void alertWithPath(const char* format, const std::string& path)
{
    // The path goes in as an argument and not as part of the format, so a percent sign in a file
    // name is shown as it is.
    showAlert(platform::formatText(translatedText(format), path.c_str()).c_str(), translatedText("OK"));
}

// What the plug-in's file system shows for a path (the archive form inside a content file).
std::string shownPath(const char* path)
{
    char text[VstPath::kTextSize] = {};
    const VstPath shown(path);
    if (FVstFileSystem* files = FVstFileSystem::instance())
        files->getPathText(text, shown);
    else
        shown.getText(text);
    // An empty result falls back to the path as it was passed in, so an alert still names
    // something.
    return text[0] ? text : path;
}

void storeDefault(const std::string& path, const char* key, int16_t kind)
{
    FNPath(path.c_str(), kind).storeDefaultPath(key);
}

bool hasExtension(const std::string& path, const char* extension)
{
    const std::string dotted = std::string(".") + extension;
    // The strict comparison asks for at least one character before the dot: "a.fxp" matches "fxp",
    // while a file named just ".fxp" does not. Case is ignored, so "A.FXP" matches as well. The
    // extension is passed without its dot.
    return path.size() > dotted.size() &&
           platform::equalsNoCase(path.substr(path.size() - dotted.size()), dotted);
}

// A file to write of the kind, starting at the remembered path (proposing
// the name when given); the choice, with the kind's extension, is
// remembered. Empty when nothing was chosen.
std::string chooseFileToSave(FNFileSystem& files, const char* title, const FFileType& kind, const char* defaultKey,
                             const char* proposedName)
{
    FNPath start(kPathFile);
    // A remembered path is optional. Without one and without a proposed name the dialog gets a
    // null start, because an empty FNPath would say nothing useful.
    const bool hasStart = start.loadDefaultPath(defaultKey);
    // Only the name is set, so a remembered folder stays while the last file's name gives way to
    // the proposed one.
    if (proposedName)
        start.setName(proposedName);
    FPath* chosen = files.selectFileToSaveOfType(title, kind, hasStart || proposedName ? &start : nullptr, nullptr,
                                                 nullptr, nullptr);
    std::string path = chosen ? takeChosen(chosen) : std::string();
    if (path.empty())
        return path;
    // The extension is added when the typed name lacks it: "Bass" becomes "Bass.fxp" for a
    // program, while "Bass.FXP" stays as it is. saveProgramFile relies on this when it cuts the
    // last four characters off.
    if (!hasExtension(path, kind.getExtension().text()))
        path += std::string(".") + kind.getExtension().text();
    // Stored after the extension was added, so the remembered path is the one that is really
    // written. A cancelled dialog returned earlier and leaves the remembered path alone.
    storeDefault(path, defaultKey, kPathFile);
    return path;
}

// Where one file goes: never ".", ".." or an empty name (they name the
// folder itself or its parent), and a name met before in this export gets
// " 2", " 3" ... so no program overwrites another's file.
class ExportNames
{
public:
    // Returns a file name without extension and reserves it. Each call uses up a name, so it must
    // be called once per program and its result kept for both the sample folder and the program
    // file, or the two would no longer match.
    std::string take(const std::string& programName)
    {
        char legal[VstPath::kTextSize] = {};
        std::snprintf(legal, sizeof legal, "%s", programName.c_str());
        // The name is made legal inside the buffer and compared only afterwards, because two
        // different program names can turn into the same legal one.
        makeLegalFileName(legal);
        std::string name = legal;
        if (name.empty() || name == "." || name == "..")
            name = "_";
        std::string unique = name;
        // Programs "Bass", "bass" and "Bass" come out as "Bass", "bass 2" and "Bass 3": the suffix
        // starts at 2 and grows until the result is free. The suffixed name is tested too, so a
        // program really called "Bass 2" is not hit either.
        for (int32_t n = 2; taken(unique); ++n)
            unique = name + " " + std::to_string(n);
        used.push_back(unique);
        return unique;
    }

private:
    bool taken(const std::string& name) const
    {
        // Case is ignored because some file systems treat "Bass" and "bass" as the same file, and
        // the second would replace the first.
        for (const std::string& other : used)
            if (platform::equalsNoCase(other, name))
                return true;
        return false;
    }
    std::vector<std::string> used;
};

// The name part of an export destination: a folder's own name, the last
// part of a content file's inner path ("" for its root).
std::string destinationName(const VstPath& destination)
{
    char text[VstPath::kTextSize] = {};
    if (destination.isUrl()) {
        // For a URL the name comes from the path inside the content file alone, so the host never
        // ends up in a file name.
        if (!destination.getUrlPath(text))
            return {};
    } else {
        destination.getText(text);
    }
    std::string name = text;
    // Trailing slashes go first, or the part after the last slash would be empty: "/music/Set/"
    // becomes "/music/Set" and then "Set". A path of slashes alone ends as "".
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    const auto slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

VstPath joined(const VstPath& folder, const std::string& name)
{
    VstPath path(folder);
    if (folder.isUrl()) {
        // URLs keep their text as given.
        char text[VstPath::kTextSize] = {};
        folder.getText(text);
        std::string joinedText = text;
        if (!joinedText.empty() && joinedText.back() != '/')
            joinedText += '/';
        joinedText += name;
        path.setText(joinedText.c_str());
        return path;
    }
    // When the part cannot be appended the result is cleared instead of staying the bare folder,
    // since a caller would otherwise write to the folder itself. makeFolder turns an empty path
    // down.
    if (!path.append(name.c_str()))
        path.setText(nullptr);
    return path;
}

// The folder made as needed; false when it is not there afterwards.
bool makeFolder(const VstPath& folder)
{
    if (folder.isEmpty())
        return false;
    if (folder.isUrl()) {
        FVstFileSystem* files = FVstFileSystem::instance();
        // An existing folder counts as success, so exporting several programs can ask for the same
        // "Samples" folder again and again.
        return files && (files->exists(folder) || files->createFolder(folder));
    }
    char text[VstPath::kTextSize] = {};
    folder.getText(text);
    std::error_code error;
    // The return value is ignored on purpose: create_directories returns false for a folder that
    // was already there. What counts is the is_directory test after it, which also turns down a
    // plain file of that name.
    fs::create_directories(text, error);
    return fs::is_directory(text, error);
}

// The 16 channels' programs: whether a slot plays the program.
bool playedByAChannel(const VstSampler& sampler, int32_t program)
{
    for (int32_t c = 0; c < VstSampler::kNumChannels; ++c)
        if (sampler.getChannelProgram(c) == program)
            return true;
    return false;
}

// Finds the slot by comparing pointers, so it must be asked before a load or swap replaces the
// program object. Returns -1 when no slot holds this object, as for a folder inside a program.
int32_t programNumberOf(VstSampler& sampler, const VstSamplerPatch* program)
{
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
        if (sampler.getProgramPatch(p) == program)
            return p;
    return -1;
}

// Program files to open, starting where the last ones were chosen; that
// folder is kept for the next time.
std::vector<std::string> chooseProgramFiles(FNFileSystem& files, const char* title)
{
    CmLinkedList chosen;
    CmLinkedList kinds;
    // The list gets the address of an object on the stack, so it must not own it as a heap object.
    // For the same reason the list is emptied before programKind goes out of scope.
    kinds.setOwnership(CmContainer::kShared);
    FFileType programKind(tesselkinds::programFile());
    kinds.add(&programKind);
    FNPath start(kPathFile);
    const bool hasStart = start.loadDefaultPath(kLoadProgramPath);
    files.selectFilesToOpen(title, chosen, &kinds, 0, hasStart ? &start : nullptr, nullptr, nullptr, nullptr);
    kinds.removeAll();
    std::vector<std::string> paths;
    // Entries that are not paths are skipped. A cancelled dialog leaves the list empty, and the
    // empty result tells callers to stop.
    for (int32_t i = 0; i < chosen.count(); ++i)
        if (auto* path = cmCast<FPath>(chosen.at(i)))
            paths.push_back(pathText(path));
    if (!paths.empty()) {
        FNPath folder(paths.front().c_str(), kPathFile);
        // ascend turns the first file's path into its folder: for "/music/a.fxp" the folder
        // "/music" is remembered. Nothing is stored when no file was chosen.
        folder.ascend();
        folder.storeDefaultPath(kLoadProgramPath);
    }
    return paths;
}


} // namespace tesseleditorfiles

using namespace tesseleditorfiles;

// ---- the export hook ---------------------------------------------------------------------

std::string CategoryIndexFiller::entryText(const VstPath& path)
{
    char text[VstPath::kTextSize] = {};
    // Inside a content file the entry is just the inner path, without the mount name. That name is
    // made up for the export, so an index holding it could not be matched once the file is mounted
    // differently.
    if (path.isUrl() && path.getUrlPath(text))
        return text;
    path.getText(text);
    return text;
}

void CategoryIndexFiller::onProgramExported(const VstPath& path, VstSamplerPatch& program)
{
    // Called by exportBank through the export hook, once for a program it is about to write as a
    // file. The index collects in memory, and exportContentFile writes it out after the whole
    // export.
    index.addEntry(entryText(path).c_str(), VsPatchCategory{program.category, program.subCategory});
}

// ---- clearing ----------------------------------------------------------------------------

void TesselEditor::resetChannel(int32_t c)
{
    sampler->setChannelMidiChannel(c, c);
    sampler->setChannelKeyRange(c, 0, 127);
    sampler->setChannelVelocityRange(c, 0, 127);
    sampler->setChannelTranspose(c, 0);
    sampler->setChannelVelocityCurve(c, 0);
    sampler->setChannelLevel(c, 1.0f);
    sampler->setChannelPan(c, 0.5f);
    sampler->setChannelOutputRouting(c, -1);
}

void TesselEditor::clearAllPrograms()
{
    if (!sampler)
        return;
    EditorBatchScope batch(*this);
    WaitCursor wait;
    // The effect panels are emptied before the programs are swapped, because they may still show
    // effects that belong to the programs about to be destroyed. A panel that is not open is not
    // found and is skipped.
    for (const char* name : {"programFx", "insertFx", "sendFx"})
        if (auto* effects = static_cast<VsEffectsController*>(findController(name, "VsEffectsController")))
            effects->clearAllSlots();
    // The edited sample belongs to a program that is destroyed just below, so the editor has to
    // let go of it first.
    sampler->setEditSample(nullptr);
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "Program %d", p + 1);
        // swapProgram hands back the program that was in the slot and reset destroys it at once.
        // Names count from 1 while slots count from 0, so slot 0 becomes "Program 1".
        sampler->swapProgram(p, std::make_unique<VstSamplerPatch>(name, sampler->getRootPatch())).reset();
    }
    VstSamplerVoices* voices = sampler->getVoices();
    for (int32_t c = 0; c < VstSampler::kNumChannels; ++c) {
        // Channel c gets program c, the starting layout, before its other settings are reset.
        sampler->setChannelProgram(c, c, true, false);
        // A muted slot is muted by another's solo: unmuting every one leaves no solo.
        if (voices && voices->getPart(c) && voices->getPart(c)->isMuted())
            sampler->setChannelSolo(c, false);
        resetChannel(c);
    }
    if (VsEffectSlots* sends = sampler->getGlobalSendEffects())
        sends->clear();
    onProgramChanged(kVsProgramChanged);
    // Selecting channel 0 is meant to bring its own update, so the change is announced by hand
    // only when channel 0 was already selected and nothing would be set.
    if (sampler->getEditChannel() != 0)
        sampler->setEditChannel(0);
    else
        onProgramChanged(kVsEditChannelChanged);
    sampler->updateEffectFlags();
    // setProgramName is given a writable array, as a string literal could not be passed as a plain
    // char pointer.
    char name[] = "Tessel";
    sampler->setProgramName(name);
    sampler->updateDisplay();
}

// Empties a program or a folder; null means the current program. A program is replaced by a new
// object, so pointers to the old one are dead afterwards, while a folder object stays and only its
// contents go. resetEditedChannel matters just for the current program.
void TesselEditor::clearProgram(VstSamplerPatch* patch, bool resetEditedChannel)
{
    if (!sampler)
        return;
    EditorBatchScope batch(*this);
    sampler->setEditSample(nullptr);
    VstSamplerPatch* current = currentProgram();
    if (!patch)
        patch = current;
    if (!patch)
        return;
    if (patch && patch->isProgram()) {
        // The slot number is looked up before the swap, since the old pointer matches no slot
        // afterwards. It gives the default name too: slot 4 becomes "Program 5".
        const int32_t number = programNumberOf(*sampler, patch);
        char name[32];
        std::snprintf(name, sizeof name, "Program %d", number + 1);
        const bool wasCurrent = patch == current;
        // The panels let go of the old program's effects while it still lives.
        if (wasCurrent)
            for (const char* controller : {"programFx", "insertFx"})
                if (auto* effects = static_cast<VsEffectsController*>(findController(controller, "VsEffectsController")))
                    effects->clearAllSlots();
        // The voices leave the old program before it goes.
        sampler->swapProgram(number, std::make_unique<VstSamplerPatch>(name, sampler->getRootPatch())).reset();
        if (wasCurrent && resetEditedChannel)
            resetChannel(sampler->getEditChannel());
        // The program is fetched again by number because patch now points to the destroyed object.
        sampler->programChanged(sampler->getProgramPatch(number), false);
    } else {
        // A folder keeps its place and loses what it holds.
        patch->deselectAllSamples();
        patch->selectAllSamples();
        patch->selectAllChildren();
        sampler->deleteSelection(patch, true);
        if (VstSamplerPatch* program = patch->getProgramPatch())
            sampler->programChanged(program, false);
    }
    onProgramChanged(kVsProgramChanged);
}

// ---- opening and loading -----------------------------------------------------------------

bool TesselEditor::openProgramOrBankFile(const char* path, bool reportFailure, bool resetEditedChannel)
{
    if (!sampler || !path || !*path)
        return false;
    EditorBatchScope batch(*this);
    const VstPath file(path);
    char text[VstPath::kTextSize] = {};
    file.getText(text);
    const std::string name = text;
    bool loaded = false;
    if (hasExtension(name, tesselkinds::programFile().getExtension().text())) {
        WaitCursor wait;
        sampler->setEditSample(nullptr);
        VstSamplerPatch* current = currentProgram();
        // The file goes into the current program's slot. Without a current program it goes into
        // the one assigned to the edited channel.
        const int32_t number =
            current ? programNumberOf(*sampler, current) : sampler->getChannelProgram(sampler->getEditChannel());
        // Runs one idle step before the load, which blocks until the file has been read.
        idleStep();
        // Read beside the program: it is replaced only when the file loads whole.
        loaded = sampler->loadProgramFile(text, number, false);
        // The effect panels show the loaded program's own effects once told below.
        if (loaded) {
            if (resetEditedChannel)
                resetChannel(sampler->getEditChannel());
            // Fetched by number again, because a successful load puts a new program object in the
            // slot and current may no longer be valid.
            sampler->programChanged(sampler->getProgramPatch(number), false);
        }
        // Sent after a failed load too, as the edited sample was already let go above and the
        // panels have to follow.
        onProgramChanged(kVsProgramChanged);
    } else if (hasExtension(name, tesselkinds::bankFile().getExtension().text())) {
        WaitCursor wait;
        sampler->setEditSample(nullptr);
        idleStep();
        // The bank replaces every program and the channels only once it was read whole.
        loaded = sampler->loadBankFile(text);
        if (loaded) {
            onProgramChanged(kVsProgramChanged);
            onProgramChanged(kVsEditChannelChanged);
        }
    } else {
        return false;
    }
    // Done for both kinds of file and whether or not the load worked. The key zone view is looked
    // up by name and skipped when it is not open.
    if (auto* keyzones = static_cast<VsKeyZonesController*>(findController("keyzones", "VsKeyZonesController")))
        keyzones->applyStoredViewArea();
    if (!loaded && reportFailure)
        alertWithPath(kCannotOpen, shownPath(text));
    return loaded;
}

// Loads one file into a program or a folder. For a program the load works on the slot number, and
// the object may be replaced, so the caller must fetch it again before using it. For a folder the
// object stays and merge has no effect.
bool TesselEditor::loadProgramFileInto(VstSamplerPatch* target, const char* path, bool merge)
{
    if (target && target->isProgram()) {
        const int32_t number = programNumberOf(*sampler, target);
        return number >= 0 && sampler->loadProgramFile(path, number, merge);
    }
    // The file is read into a separate patch first, so a file that cannot be read leaves the
    // folder as it was.
    std::unique_ptr<VstSamplerPatch> read = sampler->readPatchFile(path);
    if (!read)
        return false;
    target->assign(*read, -1, true);
    if (VstSamplerPatch* program = target->getProgramPatch())
        sampler->programChanged(program, true);
    return true;
}

// Returns false only when the import dialog is cancelled; having no file chosen, or files that
// fail to load, still gives true. With asFolders each file gets a new folder under target.
// Otherwise the first file goes to target, or to the slot picked in the import dialog, and later
// files go to unused programs after it.
bool TesselEditor::loadProgramFiles(VstSamplerPatch* target, bool asFolders)
{
    if (!sampler || !target)
        return true;
    const char* title = translatedText(asFolders ? "Load Folder(s)..." : "Load Program(s)...");
    FNFileSystem* files = nativeFileSystem();
    if (!files)
        return true;
    const std::vector<std::string> paths = chooseProgramFiles(*files, title);
    if (paths.empty())
        return true;

    bool merge = false;
    // Programs are replaced by their loads, so later targets are known by number.
    VstSamplerPatch* folderParent = target;
    // Exactly one of these two names the next destination: nextNumber for a program slot,
    // nextFolder for a folder. nextFolder serves the first file only; after it the load goes on
    // with program slots.
    int32_t nextNumber = (target && target->isProgram()) ? programNumberOf(*sampler, target) : -1;
    VstSamplerPatch* nextFolder = (target && target->isProgram()) ? nullptr : target;
    // An unused target is filled without asking. One that holds something brings up the dialog,
    // where import mode 1 merges and the target slot can be changed; the choice then replaces the
    // original target, folder or not.
    if (!asFolders && target->isUsed()) {
        VstImportDialog dialog(sampler, "simpleImportDialog");
        dialog.selectTarget(target->getProgramPatch());
        dialog.runDialog(-2, translatedText("Import"));
        if (dialog.isCancelled())
            return false;
        merge = dialog.getImportMode() == 1;
        const int32_t slot = dialog.getTargetIndex();
        // A slot outside the programs becomes -1, which marks that there is no destination.
        nextNumber = slot >= 0 && slot < VstSampler::kNumPrograms ? slot : -1;
        nextFolder = nullptr;
    }

    WaitCursor wait;
    const uint8_t savedAsk = askForMissingSamples;
    // The question for missing samples is switched off for the whole run, so that a batch does not
    // stop at each file. The old value is put back after the loop; leaving the function in between
    // would keep the question off for good.
    askForMissingSamples = 0;
    {
        VstProgressDialog progress(title, nullptr, 0, false);
        progress.setMinimum(0);
        // Progress counts from 0, so three files run from 0 to 2, matching the index passed to
        // setProgress.
        progress.setMaximum(int32_t(paths.size()) - 1);
        VstSamplerPatch* root = sampler->getRootPatch();
        for (size_t i = 0; i < paths.size() && !progress.isCanceled(); ++i) {
            // The destination is worked out afresh for each file, because the load before it may
            // have replaced program objects. When there is none, as after the search below found
            // no unused program, the remaining files are not loaded.
            VstSamplerPatch* into = asFolders ? folderParent->addFolder()
                                    : nextFolder ? nextFolder
                                                 : sampler->getProgramPatch(nextNumber);
            if (!into)
                break;
            progress.setProgress(int32_t(i));
            progress.setText(paths[i].c_str());
            if (hasExtension(paths[i], tesselkinds::bankFile().getExtension().text())) {
                // A bank replaces every program: it is not loaded into one.
                alertWithPath(kBankNotProgram, paths[i]);
                // addFolder has already made the folder for this file, so its contents are deleted
                // the same way as after a failed load.
                if (asFolders) {
                    into->deselectAllSamples();
                    into->selectAllSamples();
                    into->selectAllChildren();
                    sampler->deleteSelection(into, true);
                }
            } else if (loadProgramFileInto(into, paths[i].c_str(), merge)) {
                // The load replaced the program object, so the pointer from before the load must
                // not be used for sorting. A folder keeps its object and needs no second lookup.
                if (!asFolders && !nextFolder)
                    into = sampler->getProgramPatch(nextNumber);
                if (into)
                    into->sortSamples();
            } else {
                alertWithPath(kCannotOpen, paths[i]);
                if (asFolders) {
                    // The new folder goes empty again.
                    into->deselectAllSamples();
                    into->selectAllSamples();
                    into->selectAllChildren();
                    sampler->deleteSelection(into, true);
                }
            }
            // When merging, this step is skipped and all chosen files go into the same program.
            if (!asFolders && !merge && paths.size() > 1) {
                // The next program after this one (in the root's order) with neither zones nor folders.
                const int32_t from = nextFolder ? root->indexOfChild(nextFolder->getProgramPatch()) : nextNumber;
                nextFolder = nullptr;
                nextNumber = -1;
                // With files A, B and C, target program 0 and program 1 in use, A goes to 0, B to
                // 2 and C to 3. If the starting program is not found, from is -1, p starts at 0
                // and the p >= 1 test ends the search at once with nextNumber at -1.
                for (int32_t p = from + 1; p >= 1 && p < root->getChildCount(); ++p)
                    if (VstSamplerPatch* candidate = root->getChild(p); candidate && !candidate->isUsed()) {
                        nextNumber = programNumberOf(*sampler, candidate);
                        break;
                    }
            }
        }
    }
    askForMissingSamples = savedAsk;
    return true;
}

// ---- saving ------------------------------------------------------------------------------

bool TesselEditor::saveProgramFile(VstSamplerPatch* patch, bool withSamplesMode, bool copySamples)
{
    if (!sampler || !patch)
        return false;
    const bool program = patch && patch->isProgram();
    const char* format = !withSamplesMode ? (program ? "Save program \"%s\"" : "Save Folder \"%s\"")
                         : copySamples    ? (program ? "Save program \"%s\" with samples" : "Save folder \"%s\" with samples")
                                          : (program ? "Save program \"%s\" without sample"
                                                     : "Save folder \"%s\" without sample");
    const std::string title = platform::formatText(translatedText(format), patch->getName().c_str());
    FNFileSystem* files = nativeFileSystem();
    if (!files)
        return true;
    const std::string path =
        chooseFileToSave(*files, title.c_str(), tesselkinds::programFile(), kSaveProgramPath, patch->getName().c_str());
    if (path.empty())
        return true;

    // A folder is saved under the number of the program it sits in, or 0 when it sits in none.
    const int32_t number = program ? programNumberOf(*sampler, patch) : patch->getProgramPatch()
                                                                          ? patch->getProgramPatch()->programNumber
                                                                          : 0;
    std::unique_ptr<VstSamplerPatch> copy;
    if (withSamplesMode) {
        // Collecting samples works on a duplicate, so the program being played keeps its own
        // sample paths. Without withSamplesMode the patch itself is written.
        copy = patch->duplicate();
        if (!copy) {
            alertWithPath(kCannotSave, path);
            return true;
        }
        if (copySamples) {
            // Cuts off the dot and the three letters that chooseFileToSave made sure of: samples
            // for "/music/Bass.fxp" go to the folder "/music/Bass" beside it.
            std::string folderText = path.substr(0, path.size() - 4);
            const VstPath folder(folderText.c_str());
            VstProgressDialog progress(title.c_str(), nullptr, 0, false);
            VstPathMap copied;
            // A program saved with samples that are not all beside it would
            // name the originals: nothing is written then.
            if (!makeFolder(folder) || !copy->collectSamplesToFolder(folder, &copied, nullptr)) {
                alertWithPath(kCannotSave, path);
                return true;
            }
        }
    }
    if (!sampler->savePatchFile(path.c_str(), copy ? *copy : *patch, number, false))
        alertWithPath(kCannotSave, path);
    else
        IFileWrittenListener::announce(path.c_str());
    return true;
}

// Writes the programs and then one bank holding them. With a destination the target is a folder or
// content file given by the caller, otherwise the user is asked: for a folder when asProgramFiles
// is set, for a bank file when not. Returns whether any program qualified for the export, not
// whether each write succeeded.
bool TesselEditor::exportBank(bool sixteenChannels, bool withSamples, bool asProgramFiles, const VstPath* destination,
                              IVsExportHook* hook)
{
    if (!sampler)
        return false;
    const char* title = destination
                            ? (sixteenChannels ? "Save Tessel Content File (only 16 CH Programs)..."
                                               : "Save Tessel Content File...")
                        : sixteenChannels ? (withSamples ? "Save 16 CH Programs with Samples..."
                                                         : "Save 16 CH Programs without Sample...")
                        : withSamples     ? "Save All Programs with Samples..."
                        : asProgramFiles  ? "Save All Programs without Sample..."
                                          : "Save Bank...";
    title = translatedText(title);

    VstPath target;
    if (destination) {
        target = *destination;
    } else {
        FNFileSystem* files = nativeFileSystem();
        if (!files)
            return false;
        std::string text;
        if (asProgramFiles) {
            FNPath start(kPathFolder);
            const bool hasStart = start.loadDefaultPath(kExportBankPath);
            if (FPath* chosen = files->selectFolder(title, hasStart ? &start : nullptr))
                text = takeChosen(chosen);
            if (!text.empty())
                storeDefault(text, kExportBankPath, kPathFolder);
        } else {
            text = chooseFileToSave(*files, title, tesselkinds::bankFile(), kExportBankPath, nullptr);
        }
        if (text.empty())
            return false;
        target.setPath(text.c_str());
        if (target.isEmpty())
            return false;
    }
    const std::string name = destinationName(target);

    VstProgressDialog progress(title, nullptr, 0, false);
    WaitCursor wait;
    VstPathMap copied;
    // Holds a place for each program slot. Slots that are left out stay null and reach
    // saveBankFile as null, so the others keep their positions in the bank. The copies must live
    // until the bank is written.
    std::vector<std::unique_ptr<VstSamplerPatch>> copies(VstSampler::kNumPrograms);

    // The export stops at the highest program that has samples: with samples in programs 0, 3 and
    // 9 it runs from 0 to 9, empty ones in between included. With no samples anywhere it still
    // covers programs 0 and 1.
    int32_t last = 1;
    for (int32_t p = VstSampler::kNumPrograms - 1; p >= 0; --p)
        if (VstSamplerPatch* program = sampler->getProgramPatch(p); program && program->getTotalSampleCount() > 0) {
            last = p;
            break;
        }
    progress.setMinimum(0);
    progress.setMaximum(last);

    bool exported = false;
    ExportNames names;
    for (int32_t i = 0; i <= last && !progress.isCanceled(); ++i) {
        VstSamplerPatch* program = sampler->getProgramPatch(i);
        // With sixteenChannels set, a program that no channel plays is left out. If none remains,
        // exported stays false and the user is told that there is nothing to archive.
        if (!program || (sixteenChannels && !playedByAChannel(*sampler, i)))
            continue;
        exported = true;
        // Sample paths and the program number are changed on a duplicate, so the loaded programs
        // stay as they are.
        std::unique_ptr<VstSamplerPatch> copy = program->duplicate();
        if (!copy)
            continue;
        copy->programNumber = i;
        progress.setProgress(i);
        progress.setText(program->getName().c_str());
        // Taken once per program, so the sample folder and the .fxp file carry the same name.
        const std::string fileName = names.take(program->getName());
        bool samplesHeld = true;
        if (withSamples) {
            // In a content file the samples of "Bass" go to "Samples/Bass" under the destination;
            // in a chosen folder they go straight to "Bass". The outer "Samples" folder is made
            // first, and the result that counts is that of the inner makeFolder.
            VstPath folder = destination ? joined(target, "Samples") : target;
            if (destination)
                makeFolder(folder);
            folder = joined(folder, fileName);
            // The same map is passed for each program, so what was collected for earlier programs
            // is known to the later ones.
            samplesHeld = makeFolder(folder) && copy->collectSamplesToFolder(folder, &copied, nullptr);
        }
        // A program whose samples could not be collected gets no file of its own, as that file
        // would point to samples that are not there.
        if (asProgramFiles && samplesHeld) {
            const VstPath file = joined(target, fileName + ".fxp");
            char text[VstPath::kTextSize] = {};
            file.getText(text);
            if (hook)
                hook->onProgramExported(file, *copy);
            if (!sampler->savePatchFile(text, *copy, i, false))
                alertWithPath(kCannotSave, shownPath(text));
            else
                IFileWrittenListener::announce(text);
        }
        // The copy moves into its slot only after the last use of it above; copy is null from here
        // on.
        copies[size_t(i)] = std::move(copy);
    }
    if (!progress.isCanceled()) {
        if (exported) {
            std::string bank;
            if (asProgramFiles) {
                // The bank is named after the folder it goes to: a folder "Set" gets
                // "Set/Set.fxb". The root of a content file has no name of its own, so there the
                // bank is "all.fxb".
                const VstPath file = joined(target, (name.empty() ? std::string("all") : name) + ".fxb");
                char text[VstPath::kTextSize] = {};
                file.getText(text);
                bank = text;
            } else {
                char text[VstPath::kTextSize] = {};
                target.getText(text);
                bank = text;
            }
            progress.setProgress(0);
            progress.setText("");
            if (UProgressDialog* dialog = progress.getDialog())
                platform::setWindowText(dialog->getHandle(), translatedText("Exporting bank... please wait"));
            std::vector<VstSamplerPatch*> list(VstSampler::kNumPrograms, nullptr);
            for (int32_t i = 0; i < VstSampler::kNumPrograms; ++i)
                list[size_t(i)] = copies[size_t(i)].get();
            // The bank is written last, from the same copies as the program files, so both name
            // the collected samples. The list only borrows the pointers.
            if (sampler->saveBankFile(bank.c_str(), list.data()))
                IFileWrittenListener::announce(bank.c_str());
        } else {
            showAlert(translatedText("Nothing to archive."), translatedText("OK"));
        }
    }
    return exported;
}

// ---- content files -----------------------------------------------------------------------

bool TesselEditor::exportContentFile(bool sixteenChannels)
{
    if (!sampler)
        return false;
    const char* title = translatedText(sixteenChannels ? "Save Tessel Content File (only 16 CH Programs)..."
                                                       : "Save Tessel Content File...");
    FNFileSystem* files = nativeFileSystem();
    FVstFileSystem* contents = FVstFileSystem::instance();
    if (!files)
        return false;
    const std::string path = chooseFileToSave(*files, title, getContentFileType(), kExportArchivePath, nullptr);
    if (path.empty())
        return false;

    // Samples inside other content files cannot go into this one.
    int32_t dependencies = 0;
    std::vector<std::string> dependencyNames;
    if (VstSamplerPatch* root = sampler->getRootPatch()) {
        // Walks the patch tree with a list used as a stack instead of recursion, starting at the
        // root and so reaching programs and the folders nested in them.
        std::vector<VstSamplerPatch*> walk{root};
        while (!walk.empty()) {
            VstSamplerPatch* patch = walk.back();
            walk.pop_back();
            for (int32_t c = 0; c < patch->getChildCount(); ++c)
                walk.push_back(patch->getChild(c));
            for (int32_t z = 0; z < patch->getSampleCount(); ++z) {
                VstPath* file = patch->getSample(z) ? patch->getSample(z)->getPath() : nullptr;
                char host[VstPath::kTextSize] = {};
                // Only samples whose path is a URL with a host lie inside another content file.
                // Samples on disk are passed over here.
                if (!file || !file->isUrl() || !file->getHost(host))
                    continue;
                // Counts samples, while dependencyNames keeps each content file once: five samples
                // from two files give the number 5 and two names.
                ++dependencies;
                std::string shown = host;
                if (ArchiveInfo* info = contents ? contents->findArchiveInfo(host) : nullptr) {
                    if (info->getFriendlyName().text() && *info->getFriendlyName().text())
                        shown = info->getFriendlyName().text();
                    // findArchiveInfo hands out a reference that has to be given back for each
                    // sample, with or without a friendly name.
                    info->removeReference();
                }
                bool known = false;
                for (const std::string& name : dependencyNames)
                    known = known || name == shown;
                if (!known)
                    dependencyNames.push_back(shown);
            }
        }
    }
    if (dependencies > 0) {
        std::string message = platform::formatText(
            translatedText("Warning: You are trying to create a Tessel content file which requires %d sample(s) of "
                           "other content file(s). These samples cannot be exported. Do you want to create the file "
                           "anyway?\n\nDependencies are: "),
            dependencies);
        message += "\n";
        for (size_t i = 0; i < dependencyNames.size(); ++i)
            message += (i ? "\n" : "") + dependencyNames[i];
        // The first button gives 1. Any other answer ends the export before anything was created.
        if (showAlert(message.c_str(), translatedText("OK"), translatedText("Cancel")) != 1)
            return false;
    }

    // Two references are held from here on: chosenPath and info. Each way out of the function has
    // to give back both.
    FNPath* chosenPath = new FNPath(path.c_str(), kPathFile);
    ArchiveInfo* info = new ArchiveInfo(chosenPath);
    info->initForExport(nullptr);
    FString comment;
    // The default comment is filled in only when there is none, so an existing one is kept, and it
    // can still be changed in the dialog that follows.
    if (info->getAttribute(comment, "Comment").isEmpty())
        info->setAttribute("Comment", platform::formatText("Created with Tessel %d.%d", 1, 0).c_str());
    const bool accepted = editArchiveInfo(info, title, ArchiveInfoController::kCanEdit);
    if (!accepted) {
        info->removeReference();
        chosenPath->release();
        return false;
    }

    // The archive is built beside the chosen file and takes its name only
    // once it is complete: a cancelled or empty export leaves an older file as it was.
    const fs::path finalPath(path);
    // For a chosen file "/music/Set" with its extension, the pattern is "/music/.Set-XXXXXX.kvb".
    // Staying in the same folder keeps the later rename on one file system, where it needs no
    // copying.
    std::string temporary = (finalPath.parent_path() / ("." + finalPath.stem().string() + "-XXXXXX.kvb")).string();
    // mkstemps writes the chosen letters into its argument, so it needs a writable buffer that
    // ends in a zero. The 4 is the length of ".kvb": the six X must stand right before that
    // suffix.
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    const int reserved = ::mkstemps(pattern.data(), 4);
    if (reserved >= 0) {
        ::close(reserved);
        // mkstemps has created an empty file to find a free name. It is closed and removed again
        // so that mountArchive can create the archive under that name itself.
        temporary = pattern.data();
        ::unlink(temporary.c_str());
    }
    FString token;
    info->getGuidText(token, false);
    FNPath* buildPath = new FNPath(temporary.c_str(), kPathFile);
    FString mountName(token.text());
    // The archive is mounted under the text of the info's GUID. mounted can only be true when
    // contents is not null, which is why contents is used without a test further down.
    const bool mounted = reserved >= 0 && contents && contents->mountArchive(buildPath, mountName, true);
    // This function's reference ends here whether or not the mount worked; from now on the file is
    // known by its text in temporary.
    buildPath->release();
    if (!mounted) {
        showAlert(platform::formatText(translatedText("Cannot create content file %s!"),
                                       finalPath.filename().string().c_str())
                      .c_str(),
                  translatedText("OK"));
        info->removeReference();
        chosenPath->release();
        return false;
    }
    if (FResourceArchive* archive = contents->findArchive(mountName.text())) {
        // The description goes into the archive before the programs. findArchive hands out a
        // reference, which is given back right after use here and below.
        info->writeToArchive(*archive);
        archive->removeReference();
    }
    VsPatchCategoryIndex index;
    CategoryIndexFiller filler(index);
    const VstUrl destination((std::string("archive://") + mountName.text()).c_str());
    // Samples and program files are both asked for, so the content file holds the programs, their
    // samples and a bank. The filler receives each program's path and category on the way and
    // fills index.
    const bool exported = exportBank(sixteenChannels, true, true, &destination, &filler);
    // The index is complete only once the export has returned, and it has to be in the archive
    // before buildArchive closes it.
    if (exported && !index.isEmpty())
        if (FResourceArchive* archive = contents->findArchive(mountName.text())) {
            FPath indexPath((std::string("/") + VsPatchCategoryIndex::kFileName).c_str(), kPathFile);
            if (FStream* out = archive->createStream(&indexPath, kOpenWrite, nullptr)) {
                index.writeToStream(*out);
                archive->closeStream(out);
            }
            archive->removeReference();
        }
    // Also called when nothing was exported, so the mounted archive is finished off in either
    // case; exported is passed on to tell the two apart.
    bool written = contents->buildArchive(mountName.text(), exported, exported);
    std::error_code error;
    if (exported) {
        // A build or rename that failed keeps the older file and says so.
        if (written) {
            // rename replaces an existing file of that name in one step, so the older content file
            // stays readable until the new one takes its place. The error code form is used so
            // that a failure shows up in written and does not throw.
            fs::rename(temporary, finalPath, error);
            written = !error;
            if (written)
                IFileWrittenListener::announce(finalPath.c_str());
        }
        if (!written)
            showAlert(platform::formatText(translatedText("Cannot create content file %s!"),
                                           finalPath.filename().string().c_str())
                          .c_str(),
                      translatedText("OK"));
    }
    // After a successful rename there is nothing left under this name and remove does nothing.
    // Otherwise it clears away the unfinished file. written was settled before, so reusing error
    // here does no harm.
    fs::remove(temporary, error);
    info->removeReference();
    chosenPath->release();
    return exported && written;
}

// ---- repairing ---------------------------------------------------------------------------

bool TesselEditor::repairProgramFiles()
{
    const int32_t answer = showQuestionAlert(
        translatedText("Repair will overwrite the selected FXP files and convert them to the current Tessel format!\n"
                       "These files will refuse to loda in older versions of Tessel.\n"
                       "Do you want to repair the selected files?"),
        translatedText("Continue"), translatedText("Cancel"));
    if (answer != 1)
        return false;
    FNFileSystem* files = nativeFileSystem();
    if (!files || !sampler)
        return true;
    const char* title = translatedText("Repair FXP files");
    const std::vector<std::string> paths = chooseProgramFiles(*files, title);
    if (paths.empty())
        return true;
    VstProgressDialog progress(title, nullptr, 0, false);
    progress.setMinimum(0);
    progress.setMaximum(int32_t(paths.size()) - 1);
    // Cancelling stops before the next file. Files already repaired stay converted.
    for (size_t i = 0; i < paths.size() && !progress.isCanceled(); ++i) {
        progress.setProgress(int32_t(i));
        progress.setText(paths[i].c_str());
        repairProgramFile(paths[i].c_str());
    }
    return true;
}

void TesselEditor::repairProgramFile(const char* path)
{
    if (!sampler || !path)
        return;
    // The file is read into a patch of its own that never takes a program slot, so the loaded
    // programs do not change. A file that cannot be read is left as it is.
    std::unique_ptr<VstSamplerPatch> scratch = sampler->readPatchFile(path);
    if (!scratch)
        return;
    scratch->normalizeNamesAndPaths();
    VstSamplesPool* pool = sampler->getSamplesPool();
    if (pool)
        pool->setPatch(scratch.get());
    searchInDirectories(path, true);
    if (pool)
        pool->setPatch(nullptr);
    // Written aside and renamed: a failed write leaves the file as it was.
    if (!sampler->savePatchFile(path, *scratch, scratch->programNumber, false))
        alertWithPath(kCannotSave, path);
}

void TesselEditor::showContentInfo()
{
    // These are plain pointers taken from list, so list has to keep its entries until the dialog
    // has closed; that is why removeAll comes after it.
    std::vector<ArchiveInfo*> infos;
    CmLinkedList list;
    list.setOwnership(CmContainer::kShared);
    if (FVstFileSystem* contents = FVstFileSystem::instance())
        contents->collectArchiveInfos(list);
    for (int32_t i = 0; i < list.count(); ++i)
        if (auto* info = cmCast<ArchiveInfo>(list.at(i)))
            infos.push_back(info);
    if (!infos.empty())
        showArchiveInfoDialog(infos, translatedText("About Content..."), 0, nullptr);
    else
        showAlert(translatedText("Content file(s) not found! Please select \"Locate Tessel Content\" in the Browser."),
                  translatedText("OK"));
    list.removeAll();
    // Paint messages are handled at once, so the area the dialog covered is redrawn before the
    // command returns.
    if (UController* gui = UController::getInstance())
        gui->dispatchPaintMessages();
}

// ---- the program menu's file rows --------------------------------------------------------

bool TesselEditor::runProgramFileCommand(VstSamplerPatch* patch, const char* name)
{
    if (!name)
        return false;
    const auto is = [name](const char* row) { return std::strcmp(name, row) == 0; };
    if (is("Load Folder") || is("Load Program")) {
        // "Load Folder" and "Load Program" differ only in the flag that puts each file in a new
        // folder. The change is announced whatever came of the load.
        loadProgramFiles(patch, is("Load Folder"));
        onProgramChanged(kVsProgramChanged);
        return true;
    }
    if (is("Save Folder")) {
        saveProgramFile(patch, false, false);
        return true;
    }
    if (is("Save Folder with Samples") || is("Save Folder without Sample")) {
        // Both rows save a duplicate; the flag decides whether the samples are copied beside the
        // file.
        saveProgramFile(patch, true, is("Save Folder with Samples"));
        return true;
    }
    return false;
}
