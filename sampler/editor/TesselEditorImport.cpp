// Files taken into programs: the "Import Sample" dialogs, the order of the
// files, how the keys and velocities move on from file to file, and what the
// editor holds while the files load.

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UProgress.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Text.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/TesselFileKinds.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/editor/VstMappingDialog.h"
#include "sampler/editor/VstProgressDialog.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/PitchTable.h"
#include "sampler/files/ResourceOverloadHandler.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace tesseleditorimport {

using Range = TesselEditor::ImportRange;

// What a chosen file is, by its extension.
enum class Kind
{
    // Also the fallback: kindOf gives this for a path without an extension or with one that no
    // other kind claims.
    Audio,
    DrumScript,
    Rex,
    Rex2,
    Groove,
    Program,
    Bank,
};

const FFileType& drumScriptFile()
{
    // A function-local static is built on the first call and lives until the program ends, so the
    // pointers that importSamples puts into its list of kinds stay valid.
    static const FFileType type("Tamba4/Tamba9 File", "TEXT", "txt", "txt", "text/plain");
    return type;
}

const FFileType& rexFile()
{
    static const FFileType type("REX File", "REX ", "rex", "rex", "audio/x-rex");
    return type;
}

const FFileType& rex2File()
{
    static const FFileType type("REX2 File", "RX2 ", "rx2", "rx2", "audio/x-rx2");
    return type;
}

const FFileType& grooveFile()
{
    static const FFileType type("Zero-X Groove File", ".ZGR", "zgr", "zgr");
    return type;
}

// Compares without regard to case what follows the last dot of the file name. "/kits/Loop.RX2"
// matches a type with "rx2".
bool hasExtension(const std::string& path, const FFileType& type)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/kits.rex/kick" has no extension, although
    // its path contains ".rex".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const char* extension = path.c_str() + dot + 1;
    // Empty type texts are skipped, because a name ending in a dot has an empty extension and
    // would match them.
    for (const FString* known : {&type.getExtension(), &type.getUnixType()})
        if (known->text() && *known->text() && strcasecmp(extension, known->text()) == 0)
            return true;
    return false;
}

// The first match wins, so the order of the tests matters should two types share an extension. The
// file is not opened: a ".txt" counts as a drum script whatever it contains.
Kind kindOf(const std::string& path)
{
    if (hasExtension(path, drumScriptFile()))
        return Kind::DrumScript;
    if (hasExtension(path, rexFile()))
        return Kind::Rex;
    if (hasExtension(path, rex2File()))
        return Kind::Rex2;
    if (hasExtension(path, grooveFile()))
        return Kind::Groove;
    if (hasExtension(path, tesselkinds::programFile()))
        return Kind::Program;
    if (hasExtension(path, tesselkinds::bankFile()))
        return Kind::Bank;
    return Kind::Audio;
}

// Files that fill a program of their own when several arrive together.
bool fillsAProgram(Kind kind) { return kind == Kind::Program || kind == Kind::DrumScript || kind == Kind::Groove; }

// A negative key becomes 0, so callers that use a negative key for "not given" have to test for it
// before they clamp.
int32_t clampKey(int32_t key) { return key < 0 ? 0 : key > 127 ? 127 : key; }

// The next key of the white-key and black-key layouts; a key not given stays so.
int32_t nextKey(int32_t key, int32_t mode)
{
    if (key < 0)
        return key;
    // Pitch 0 is C. White keys step by 1 from E (4) and B (11), by 2 elsewhere: 60, 62, 64, 65.
    // Black keys step by 3 from D sharp (3) and A sharp (10), by 2 elsewhere: 61, 63, 66. The
    // steps stay in the layout only if the start key is of that colour.
    const int32_t pitch = key % 12;
    int32_t step = 2;
    if (mode == TesselEditor::kMapWhiteKeys && (pitch == 4 || pitch == 11))
        step = 1;
    else if (mode == TesselEditor::kMapBlackKeys && (pitch == 3 || pitch == 10))
        step = 3;
    else if (mode == TesselEditor::kMapChromatic)
        step = 1;
    // At the top of the keyboard the key stops at 127, so the files that remain pile up there
    // instead of leaving the range.
    return clampKey(key + step);
}

// The top velocity of layer `layer` of `layers` (a layer of each at most 128).
int32_t layerTop(int32_t layer, int32_t layers)
{
    // The last layer ends at 127 whatever the rounding gives, so the layers together reach the top
    // velocity.
    if (layer >= layers - 1)
        return 127;
    // Rounds the layer's upper bound to the nearest whole number and takes the velocity below it.
    // Three layers end at 42, 84 and 127, which loadFiles turns into 0-42, 43-84 and 85-127.
    return int32_t(std::floor(float(layer + 1) * 128.0f / float(layers) + 0.5f)) - 1;
}

int32_t findSetting(const char* key, int32_t fallback)
{
    FDefaultPool* pool = getDefaultPool();
    int32_t value = fallback;
    // The fallback is returned both without a pool and for a key that the pool does not hold, so a
    // first run needs no stored settings.
    return pool && pool->findInt("import", key, value) ? value : fallback;
}

void storeSetting(const char* key, int32_t value)
{
    if (FDefaultPool* pool = getDefaultPool())
        pool->setInt("import", key, value);
}

// The number of the program among the root's 128, -1 for a folder or none.
int32_t programNumberOf(VstSampler& sampler, const VstSamplerPatch* patch)
{
    // Compares pointers, so the number holds just for the patch object that is in the slot now. A
    // null patch skips the loop and gives -1.
    for (int32_t p = 0; patch && p < VstSampler::kNumPrograms; ++p)
        if (sampler.getProgramPatch(p) == patch)
            return p;
    return -1;
}

// A program that loads a program file is replaced by a new patch: targets
// are kept by their number and looked up again after each file.
struct TargetRef
{
    // Used as it is only when program is -1. For a numbered program this pointer may be stale
    // after a load, so callers go through get().
    VstSamplerPatch* patch = nullptr;
    int32_t program = -1;

    TargetRef(VstSampler& sampler, VstSamplerPatch* given) : patch(given), program(programNumberOf(sampler, given)) {}
    // May return null, so callers test the result each time and do not keep it across a file load.
    VstSamplerPatch* get(VstSampler& sampler) const { return program >= 0 ? sampler.getProgramPatch(program) : patch; }
};

// Everything loadFiles holds, released in reverse order on every way out.
class ImportHolds
{
public:
    explicit ImportHolds(IVsEditor& editor)
        : manager(SampleAudioFileNewDs::Manager::instance()), controller(UController::getInstance())
    {
        // The lock is taken first and given back last, so the user count and the editor batch
        // change only while it is held.
        lock = manager.acquireInstanceLock();
        manager.addUser();
        // The batch is an optional so that it can begin after the lock is taken and end, through
        // reset(), before the lock is released. A plain member would outlive the destructor's body
        // and so the lock.
        batch.emplace(editor);
        if (controller) {
            // The earlier cursor and mouse-over states are remembered and put back, so an import
            // started while either was already on does not switch it off.
            wasWaiting = controller->isWaitCursor();
            controller->setWaitCursor(true);
            wasSuspended = controller->suspendMouseOver(true);
        }
        // This setting lives outside the object and is changed for the whole import, so the value
        // found here has to be restored.
        savedAsk = askForMissingSamples;
        askForMissingSamples = 0;
    }
    ~ImportHolds()
    {
        askForMissingSamples = savedAsk;
        if (controller) {
            controller->suspendMouseOver(wasSuspended);
            controller->setWaitCursor(wasWaiting);
        }
        batch.reset();
        manager.removeUser();
        manager.releaseInstanceLock(lock);
    }
    ImportHolds(const ImportHolds&) = delete;
    ImportHolds& operator=(const ImportHolds&) = delete;

private:
    SampleAudioFileNewDs::Manager& manager;
    SampleAudioFileNewDs::Manager::InstanceLock* lock = nullptr;
    std::optional<EditorBatchScope> batch;
    UController* controller;
    bool wasWaiting = false;
    bool wasSuspended = false;
    uint8_t savedAsk = 0;
};

std::string failureText(const std::string& path)
{
    // The path is shown in the form VstPath gives it; the raw path stands in when that has no
    // text.
    const VstPath shown(path.c_str());
    const char* text = shown.getTextPointer();
    std::string message = platform::formatText(translatedText("Cannot import this sample (or program):\n%s"),
                                               text ? text : path.c_str());
    // A sample says what keeps it from being read; the program readers say their own.
    const std::string why = kindOf(path) == Kind::Audio ? AudioFile::whyUnreadable(path.c_str()) : std::string();
    // The reason is added on a line of its own and only when there is one; for kinds other than
    // audio it is empty.
    if (!why.empty())
        message += std::string("\n") + translatedText(why.c_str());
    return message;
}

} // namespace tesseleditorimport

using namespace tesseleditorimport;

// Asks for files, then for the mapping or the target, and hands over to loadFiles. Returns false
// when something needed is missing or a dialog is cancelled. True does not mean that a file was
// loaded: loadFiles' own result is not passed on. The keys chosen in the mapping dialog are
// written back into range.
bool TesselEditor::importSamples(VstSamplerPatch* target, ImportRange& range, bool drumScript, bool clearFirst)
{
    if (!sampler || !target)
        return false;
    FNFileSystem* files = FNFileSystem::instance();
    if (!files)
        return false;

    CmLinkedList kinds;
    if (drumScript) {
        kinds.add(const_cast<FFileType*>(&drumScriptFile()));
    } else {
        for (int32_t i = 0; i < tesselkinds::kAudioKindCount; ++i)
            kinds.add(const_cast<FFileType*>(&tesselkinds::audioFile(i)));
        for (const FFileType* type : {&drumScriptFile(), &rexFile(), &rex2File(), &grooveFile(),
                                      &tesselkinds::programFile(), &tesselkinds::bankFile()})
            kinds.add(const_cast<FFileType*>(type));
    }
    const std::string title =
        platform::formatText(translatedText("Import Sample(s) into %s"), target->getName().c_str());
    CmLinkedList chosen;
    chosen.setOwnership(CmContainer::kShared);
    files->selectFilesToOpen(title.c_str(), chosen, &kinds, 0, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::string> paths;
    for (int32_t i = 0; i < chosen.count(); ++i) {
        auto* path = static_cast<FPath*>(chosen.at(i));
        // The text is copied out of the path object, so the later steps work on plain strings and
        // no longer need the chosen list.
        const FString text = path ? path->getFullPathText() : FString();
        if (text.text() && *text.text())
            paths.emplace_back(text.text());
    }
    // Choosing nothing counts as a normal end, reached before the undo snapshot and any change to
    // the target.
    if (paths.empty())
        return true;

    // The snapshot covers the whole program that holds the target, and has to come before the
    // clearing and loading below.
    VstSamplerPatch* program = target->getProgramPatch();
    if (VstSamplerClipboard* clipboard = sampler->getClipboard())
        clipboard->takeUndoSnapshot(program ? program : target);

    int32_t mode = kMapChromatic;
    bool useRootKey = true;
    bool merge = !clearFirst;
    // The first file alone decides which dialog appears and which mapping applies to the whole
    // selection. A bank in first place gets no dialog and keeps the defaults set above.
    const Kind first = kindOf(paths.front());
    if (first == Kind::Audio) {
        VstMappingDialog::KeyRange keys{range.keyLow, range.keyHigh, range.velocityLow, range.velocityHigh};
        VstMappingDialog dialog(keys, findSetting("LastMappingMode", 0), findSetting("LastUseKeyRoot", 1) > 0);
        dialog.runDialog(-2, translatedText("Mapping"));
        if (dialog.isCancelled())
            return false;
        mode = dialog.getMappingType();
        useRootKey = dialog.getUseRootKey();
        keys = dialog.getKeyRange();
        range.keyLow = keys.lowKey;
        range.keyHigh = keys.highKey;
        // Stored only after the dialog is confirmed, so a cancelled one leaves the remembered
        // choices as they were.
        storeSetting("LastMappingMode", mode);
        storeSetting("LastUseKeyRoot", useRootKey ? 1 : 0);
        // Clearing waits until the mapping dialog is confirmed; before that, a cancel would
        // already have cost the user the target's contents.
        if (clearFirst) {
            target->clear(false);
            sampler->programChanged(target, false);
        }
        UProgress::yield();
    } else if (first != Kind::Bank) {
        // A target already in use brings up the choice of program and merging. An unused one is
        // filled without asking.
        if (target->isUsed()) {
            VstImportDialog dialog(sampler, "simpleImportDialog");
            dialog.selectTarget(program);
            dialog.runDialog(-2, translatedText("Import"));
            if (dialog.isCancelled())
                return false;
            merge = dialog.getOption(VstImportDialog::kMerge);
            const int32_t number = dialog.getTargetIndex();
            // The dialog's index is checked against the 128 programs. Outside them the target
            // becomes null, which loadFiles turns down before touching anything.
            target = number >= 0 && number < VstSampler::kNumPrograms ? sampler->getProgramPatch(number) : nullptr;
        } else {
            merge = first == Kind::Program ? false : !clearFirst;
        }
    }
    loadFiles(target, paths, mode, &range, useRootKey, merge, false);
    return true;
}

// Loads the files in the order given. A file that fails is noted and the run goes on. Returns
// false only when there is no sampler, target or file; failed files or a cancelled run still give
// true.
bool TesselEditor::loadFiles(VstSamplerPatch* target, const std::vector<std::string>& files, int32_t mode,
                             const ImportRange* range, bool useRootKey, bool merge, bool folderPerFile)
{
    if (!sampler || !target || files.empty())
        return false;
    const int32_t count = int32_t(files.size());
    std::vector<std::string> failures;
    {
        ImportHolds holds(*this);
        // While this is set, loadFileIntoPatch collects failed paths here instead of showing an
        // alert in the middle of the run.
        importFailures = &failures;
        struct FailuresOff
        {
            std::vector<std::string>*& slot;
            // Clears the pointer on every way out of the block, because it refers to a local
            // vector that is gone once loadFiles returns.
            ~FailuresOff() { slot = nullptr; }
        } failuresOff{importFailures};

        std::unique_ptr<VstProgressDialog> progress;
        if (count >= 2) {
            progress = std::make_unique<VstProgressDialog>(translatedText("Load Program(s)..."), nullptr, 0, false);
            progress->setMinimum(0);
            // The bar counts file indexes, so it is full when the last file begins. It exists only
            // for two or more files, which keeps the maximum above 0.
            progress->setMaximum(count - 1);
        }

        const Range given = range ? *range : Range{};
        // working moves on from file to file, while given keeps the caller's range for files that
        // fill a program of their own.
        Range working = given;
        // More layers than velocities would cross their ends: later files share the top one.
        const int32_t layers = count < 128 ? count : 128;
        if (mode == kMapVelocityLayers) {
            working.velocityLow = 0;
            working.velocityHigh = layerTop(0, layers);
        } else if (mode != kMapStacked) {
            // The other layouts give a file one key, so the range shrinks to its low key, from
            // which the key layouts step on.
            working.keyHigh = working.keyLow;
        }

        // root remembers where the import began and is what the closing steps select and show;
        // current moves on to further programs or folders.
        const TargetRef root(*sampler, target);
        TargetRef current = root;
        VstSample* firstZone = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            // A cancel takes effect between two files. What is loaded stays, and the closing steps
            // after the loop still run.
            if (progress && progress->isCanceled())
                break;
            const std::string& path = files[std::size_t(i)];
            if (progress) {
                progress->setProgress(i);
                progress->setText(path.c_str());
            }
            VstSamplerPatch* into = current.get(*sampler);
            if (!into)
                break;
            // Each file into a folder of its own, whatever it is.
            if (folderPerFile) {
                // The top is looked up again for each file, since a load may have replaced the
                // patch behind its number.
                VstSamplerPatch* top = root.get(*sampler);
                VstSamplerPatch* folder = top ? top->addFolder() : nullptr;
                if (!folder)
                    break;
                current = TargetRef(*sampler, folder);
                into = folder;
            }
            // With a single file this is skipped, and a program file then takes the ordinary path
            // below with the chosen mode and range.
            if (count > 1 && fillsAProgram(kindOf(path))) {
                loadFileIntoPatch(this, into, path.c_str(), kMapNone, &given, useRootKey, merge, true);
                showBusy();
                if (VstSamplerPatch* loaded = current.get(*sampler))
                    sampler->programChanged(loaded, false);
                if (!folderPerFile) {
                    const int32_t from = current.program;
                    int32_t next = -1;
                    for (int32_t p = from + 1; from >= 0 && p < VstSampler::kNumPrograms; ++p) {
                        VstSamplerPatch* candidate = sampler->getProgramPatch(p);
                        // The search goes upward only. With merging any later program will do;
                        // without it, used ones are passed over: after program 3, with 4 in use
                        // and 5 free, the next file goes to 5.
                        if (candidate && (merge || !candidate->isUsed())) {
                            next = p;
                            break;
                        }
                    }
                    if (next < 0)
                        break;
                    current = TargetRef(*sampler, sampler->getProgramPatch(next));
                }
                if (VstSamplerPatch* loading = current.get(*sampler))
                    loading->loadSamples();
                continue;
            }
            if (mode == kMapByNoteName || mode == kMapByNumber) {
                // Only the file name is parsed, so a note name or number in a folder's name cannot
                // set the key.
                const std::size_t slash = path.find_last_of('/');
                const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
                working.keyLow = working.keyHigh = parseKeyText(name.c_str(), mode == kMapByNumber);
            }
            // zone is null when the import fails, yet the keys or velocities below still move on,
            // so the following files land where they would have anyway.
            VstSample* zone = loadFileIntoPatch(this, into, path.c_str(), mode, &working, useRootKey, merge, false);
            if (!firstZone)
                firstZone = zone;
            if (i == count - 1)
                break;
            showBusy();
            // From the second file on, the import adds to the target even if it began without
            // merging, so the samples of one selection end up together.
            merge = true;
            switch (mode) {
            case kMapChromatic:
            case kMapWhiteKeys:
            case kMapBlackKeys:
                working.keyLow = nextKey(working.keyLow, mode);
                working.keyHigh = nextKey(working.keyHigh, mode);
                break;
            case kMapVelocityLayers:
                // With 130 files there are 128 layers of one velocity each. The 128th file gets
                // 127, and the last two stay there, because stepping on would give a low velocity
                // of 128.
                if (i + 1 < layers) {
                    working.velocityLow = working.velocityHigh + 1;
                    working.velocityHigh = layerTop(i + 1, layers);
                }
                break;
            default:
                break;
            }
            if (VstSamplerPatch* loading = current.get(*sampler))
                loading->loadSamples();
        }

        VstSamplerPatch* finished = root.get(*sampler);
        // Programs may have been replaced during the run, so the first zone is used only if the
        // program still contains it.
        if (firstZone && finished && finished->containsSample(firstZone)) {
            if (progress)
                progress->setText(translatedText("Update program and load samples..."));
            // The last file's step loads nothing: its audio comes in here.
            finished->loadSamples();
            sampler->setSampleSelected(firstZone, true, false);
            sampler->setEditSample(firstZone);
        }
        if (finished) {
            sampler->programChanged(finished, false);
            sampler->setEditPatch(finished);
        }
        // The progress window goes before the editor is told of the changes and repainted.
        progress.reset();
        onProgramChanged(kVsProgramChanged);
        onProgramChanged(kVsEditZoneChanged);
        onProgramChanged(kVsEditChannelChanged);
        if (UController* c = UController::getInstance())
            c->dispatchPaintMessages();
    }
    // Alerts wait for the user: only once every instance's disk jobs run again.
    for (const std::string& path : failures)
        showAlert(failureText(path).c_str(), translatedText("OK"));
    return true;
}

// Imports one file into the patch and returns a zone of it, or null on failure. The editor may be
// null: then there is no sampler, nothing is selected, and a failure is shown at once.
VstSample* TesselEditor::loadFileIntoPatch(TesselEditor* editor, VstSamplerPatch* patch, const char* path,
                                           int32_t mode, const ImportRange* range, bool useRootKey, bool merge,
                                           bool select)
{
    if (!patch || !path || !*path)
        return nullptr;
    VstSampler* sampler = editor ? editor->getSampler() : nullptr;
    const Range given = range ? *range : Range{};
    VstSamplerPatch::KeyPlacement placement{given.keyLow, given.keyHigh, given.velocityLow, given.velocityHigh};
    const VstPath file(path);
    int32_t made = 0;
    VstSample* zone = patch->importFile(file, placement, useRootKey, made, merge, sampler);
    // Success is judged by the number of zones made, not by the pointer, which is why zone is
    // still tested before each use below.
    if (made > 0) {
        // A zone takes one key; the stacked and layered layouts span the range's keys.
        if (zone && (mode == kMapStacked || mode == kMapVelocityLayers) && given.keyLow >= 0 &&
            given.keyHigh > given.keyLow)
            zone->setKeyRange(clampKey(given.keyLow), clampKey(given.keyHigh));
        if (select && zone && sampler) {
            sampler->setSampleSelected(zone, true, false);
            sampler->setEditSample(zone);
            sampler->programChanged(patch, false);
        }
        return zone;
    }
    // When memory has run out, the file is neither listed nor reported as unreadable, since the
    // cause does not lie in the file.
    if (getResourceOverloadBits() & synthcommon::kOverloadMemory)
        return nullptr;
    // Inside loadFiles the path is kept for the alerts at its end; a call from elsewhere has no
    // list and reports directly.
    if (editor && editor->importFailures)
        editor->importFailures->emplace_back(path);
    else
        showAlert(failureText(path).c_str(), translatedText("OK"));
    return nullptr;
}
