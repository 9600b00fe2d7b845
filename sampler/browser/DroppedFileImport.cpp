#include "sampler/browser/DroppedFileImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/Text.h"
#include "sampler/browser/AudioFileNode.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/editor/VstMappingDialog.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr const char* kSettingsGroup = "import";

// The last choices of the key-mapping dialog come from a settings file that
// anyone may edit: a value outside the dialog's choices is taken to the nearest.
int32_t storedSetting(const char* key, int32_t absent, int32_t low, int32_t high)
{
    int32_t value = absent;
    if (FDefaultPool* pool = getDefaultPool())
        pool->findInt(kSettingsGroup, key, value);
    return value < low ? low : value > high ? high : value;
}

void storeSetting(const char* key, int32_t value)
{
    if (FDefaultPool* pool = getDefaultPool())
        pool->setInt(kSettingsGroup, key, value);
}

int32_t programNumberOf(VstSampler& sampler, const VstSamplerPatch* patch)
{
    for (int32_t p = 0; patch && p < VstSampler::kNumPrograms; ++p)
        if (sampler.getProgramPatch(p) == patch)
            return p;
    return -1;
}

bool isFileItem(const CmObject* item)
{
    return item->isTypeOf(AudioFileNode::kClassName) || item->isTypeOf(VstProgramNode::kClassName) ||
           item->isTypeOf(Tamba4ScriptNode::kClassName);
}

bool isProgramFile(FPath& path)
{
    const FileNode::FileTypeDesc* kind = FileNode::getFileKind(FileNode::kEffectProgram);
    return kind && kind->fileType && path.getFileType().matches(*kind->fileType);
}

// How many more programs the files can fill.
int32_t roomForPrograms(VstSampler& sampler, VstSamplerPatch& target, const ImportOptions& options)
{
    if (!options.getMerge())
        return VstSampler::kNumPrograms;
    VstSamplerPatch* container = options.getCreateFolders() ? &target : target.getParent();
    if (!container)
        return VstSampler::kNumPrograms;
    if (container != sampler.getRootPatch())
        return VstSampler::kNumPrograms - container->getChildCount();
    int32_t used = 0;
    for (int32_t c = 0; c < container->getChildCount(); ++c)
        if (container->getChild(c)->isUsed())
            ++used;
    // The first file goes into the target itself, used or not: a program
    // dropped on the one the editor shows needs no free one.
    return VstSampler::kNumPrograms - used + (target.isUsed() ? 1 : 0);
}

// The folder positions from the program down to the patch.
std::vector<int32_t> placeBelow(VstSamplerPatch* program, VstSamplerPatch* patch)
{
    std::vector<int32_t> path;
    for (VstSamplerPatch* p = patch; p && p != program; p = p->getParent())
        if (VstSamplerPatch* parent = p->getParent())
            path.insert(path.begin(), parent->indexOfChild(p));
    return path;
}

VstSamplerPatch* patchBelow(VstSamplerPatch* program, const std::vector<int32_t>& path)
{
    VstSamplerPatch* patch = program;
    for (int32_t index : path)
        patch = patch ? patch->getChild(index) : nullptr;
    return patch;
}

// Where a patch sits in the sampler's tree. Loading or replacing a program
// puts a new patch in its slot, so a patch is found again by its place.
class PatchPlace
{
public:
    PatchPlace(VstSampler& sampler, VstSamplerPatch* patch) : patch(patch)
    {
        VstSamplerPatch* program = patch ? patch->getProgramPatch() : nullptr;
        number = programNumberOf(sampler, program);
        if (number >= 0)
            folders = placeBelow(program, patch);
    }
    VstSamplerPatch* find(VstSampler& sampler) const
    {
        return number >= 0 ? patchBelow(sampler.getProgramPatch(number), folders) : patch;
    }

private:
    VstSamplerPatch* patch;
    int32_t number = -1;
    std::vector<int32_t> folders;
};

// Replaces the destination's content with a copy of the read program. The
// copy is made in a fresh program beside the one the voices play, which is
// swapped in only when the copy is whole: a program that does not copy leaves
// the destination as it was. Answers the destination as it now stands, or
// null when the copy failed.
VstSamplerPatch* replaceWithCopy(VstSampler& sampler, VstSamplerPatch* destination, VstSamplerPatch& read)
{
    VstSamplerPatch* program = destination->getProgramPatch();
    const int32_t number = programNumberOf(sampler, program);
    if (number < 0) {
        // Not in the sampler's tree: no voice plays it, so it is copied into directly.
        auto fresh = std::make_unique<VstSamplerPatch>("", destination->getParent(), destination->getPool());
        return fresh->copyFrom(read) && destination->copyFrom(*fresh) ? destination : nullptr;
    }
    std::unique_ptr<VstSamplerPatch> replacement;
    const std::vector<int32_t> place = placeBelow(program, destination);
    if (place.empty()) {
        replacement = std::make_unique<VstSamplerPatch>(program->getName().c_str(), sampler.getRootPatch());
        if (!replacement->copyFrom(read))
            return nullptr;
    } else {
        // A folder: its program is copied whole and the folder's copy replaced there.
        replacement = program->duplicate();
        VstSamplerPatch* folder = replacement ? patchBelow(replacement.get(), place) : nullptr;
        if (!folder || !folder->copyFrom(read))
            return nullptr;
    }
    sampler.swapProgram(number, std::move(replacement)).reset();
    return patchBelow(sampler.getProgramPatch(number), place);
}

// A WAVE file whose data chunk claims more than the file holds (a copy cut
// short) plays what is there: the seconds claimed and held, when it is so.
bool waveCutShort(const std::string& file, double& claimed, double& held)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    const auto le32 = [](const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; };
    uint8_t head[12];
    bool cut = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::pread(fd, head, 12, 0) == 12 &&
        std::string(reinterpret_cast<char*>(head), 4) == "RIFF" &&
        std::string(reinterpret_cast<char*>(head) + 8, 4) == "WAVE") {
        const int64_t size = int64_t(info.st_size);
        uint32_t byteRate = 0;
        int64_t at = 12;
        // Chunks are walked only as far as the file goes, a bounded number of them.
        for (int32_t chunks = 0; chunks < 256 && at + 8 <= size; ++chunks) {
            uint8_t chunk[8 + 12];
            const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
            if (got < 8)
                break;
            const uint32_t length = le32(chunk + 4);
            const std::string tag(reinterpret_cast<char*>(chunk), 4);
            if (tag == "fmt " && got >= 20)
                byteRate = le32(chunk + 8 + 8);
            if (tag == "data") {
                const int64_t present = std::max<int64_t>(0, std::min<int64_t>(length, size - at - 8));
                if (present < int64_t(length) && byteRate > 0) {
                    claimed = double(length) / byteRate;
                    held = double(present) / byteRate;
                    cut = true;
                }
                break;
            }
            at += 8 + int64_t(length) + (length & 1);
        }
    }
    ::close(fd);
    return cut;
}

// Says which of the dropped samples are cut short, after they were placed.
void tellCutShort(const std::vector<std::string>& audioFiles)
{
    std::string text;
    for (const std::string& file : audioFiles) {
        double claimed = 0.0, held = 0.0;
        if (!waveCutShort(file, claimed, held))
            continue;
        const size_t slash = file.rfind('/');
        text += "\n" + platform::formatText(translateText("%s: %.2f s of the %.2f s its header claims"),
                                             file.c_str() + (slash == std::string::npos ? 0 : slash + 1), held,
                                             claimed);
    }
    if (!text.empty())
        showAlert((std::string(translateText("These samples are cut short; each plays what the file holds:")) + text)
                      .c_str());
}

void clearSelectionBelow(VstSamplerPatch& patch)
{
    patch.deselectAllSamples(nullptr);
    patch.deselectAllChildren();
}

} // namespace

bool importFileItems(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    std::vector<std::string> audioFiles, programFiles;
    bool programFlag = false, audioFlag = false;
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* item = remaining.at(i);
        if (!item || !isFileItem(item)) {
            next.add(item);
            continue;
        }
        FPath* path = static_cast<BrowserNode*>(item)->getPath();
        const FString text = path ? path->getFullPathText() : FString();
        if (!text.text() || !*text.text())
            continue;
        const bool audio = item->isTypeOf(AudioFileNode::kClassName);
        (audio ? audioFiles : programFiles).emplace_back(text.text());
        if (isProgramFile(*path))
            programFlag = true;
        else if (audio)
            audioFlag = true;
    }
    const int32_t programCount = int32_t(programFiles.size());
    const std::vector<std::string> dropped = audioFiles;
    std::vector<std::string> files = std::move(audioFiles);
    files.insert(files.end(), programFiles.begin(), programFiles.end());
    if (files.empty())
        return false;

    VstSampler* sampler = options.getSampler();
    VstSamplerPatch* target = options.resolveTarget();
    if (!sampler || !target)
        return false;
    ZoneRange range = options.getRange();

    if (!options.isSettled()) {
        if (programFlag && target->isUsed()) {
            VstImportDialog dialog(sampler, "simpleImportDialog2");
            if (programNumberOf(*sampler, target) >= 0)
                dialog.selectTarget(target);
            dialog.runDialog(UWindow::kRememberPos, translateText("Import"));
            if (dialog.isCancelled())
                return false;
            options.setMerge(dialog.getOption(VstImportDialog::kMerge));
            const int32_t number = dialog.getTargetIndex();
            VstSamplerPatch* chosen =
                number >= 0 && number < VstSampler::kNumPrograms ? sampler->getProgramPatch(number) : nullptr;
            if (!chosen)
                return false;
            target = chosen;
        } else if (audioFlag) {
            const VstMappingDialog::KeyRange given{range.keyLow, range.keyHigh, range.velocityLow, range.velocityHigh};
            VstMappingDialog dialog(given, storedSetting("LastMappingMode", 0, VstMappingDialog::kChroma,
                                                         VstMappingDialog::kVelocity),
                                    storedSetting("LastUseKeyRoot", 1, 0, 1) > 0);
            dialog.runDialog(UWindow::kRememberPos, translateText("Mapping"));
            if (dialog.isCancelled())
                return false;
            options.setMappingMode(dialog.getMappingType());
            options.setUseRootKey(dialog.getUseRootKey());
            const VstMappingDialog::KeyRange chosen = dialog.getKeyRange();
            range.keyLow = chosen.lowKey;
            range.keyHigh = chosen.highKey;
            options.setRange(range);
            storeSetting("LastMappingMode", options.getMappingMode());
            storeSetting("LastUseKeyRoot", options.getUseRootKey() ? 1 : 0);
        }
    }

    auto* editor = dynamic_cast<TesselEditor*>(sampler->getEditor());
    if (!editor)
        return false;

    if (programFlag) {
        const int32_t room = roomForPrograms(*sampler, *target, options);
        if (room < programCount) {
            const std::string text = platform::formatText(
                translateText("Not enough Tessel programs available!\nYou are trying to load %d programs, but only "
                              "%d folders are available!"),
                programCount, room);
            // Only "Continue anyway" goes on: "Cancel", or the alert closed, loads nothing.
            if (showAlert(text.c_str(), translateText("Continue anyway"), translateText("Cancel")) != 1)
                return false;
        }
    }

    const PatchPlace targetPlace(*sampler, target);
    const TesselEditor::ImportRange editorRange{range.keyLow, range.keyHigh, range.velocityLow, range.velocityHigh};
    const bool loaded = editor->loadFiles(target, files, options.getMappingMode(), &editorRange,
                                          options.getUseRootKey(), options.getMerge(), options.getCreateFolders());
    target = targetPlace.find(*sampler);
    if (loaded)
        tellCutShort(dropped);

    if (programFlag && target)
        clearSelectionBelow(*target);
    // The loader laid the zones out already: the list's mapping after the last item must not move them.
    if (audioFlag && options.getUseRootKey() && options.getMappingMode() < ImportOptions::kMapOverlapping &&
        options.getKeysPerSample() == 1)
        options.setMappingMode(ImportOptions::kMapNone);
    return loaded;
}

bool importProgramItems(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    VstSampler* sampler = options.getSampler();
    VstSamplerPatch* target = options.getTarget();
    // With the stay flag the first program goes into the target and every
    // later one into a new folder beside it.
    bool stay = false;
    if (!target && sampler) {
        VstSamplerPatch* current = sampler->getEditPatch();
        if (current && current->selected)
            target = current;
        else if (VstSamplerPatch* child = current ? current->getFirstSelectedChild() : nullptr)
            target = child, stay = true;
        else
            target = current;
    }

    bool placed = false;
    // The last program placed had no program after it: the next one has nowhere to go.
    bool noneLeft = false;
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* item = remaining.at(i);
        if (!item || !item->isTypeOf(VstPatchNode::kClassName)) {
            next.add(item);
            continue;
        }
        if (!sampler || !target)
            continue;
        VstSamplerPatch* read = static_cast<VstPatchNode*>(item)->loadProgram();
        // A record that did not read gives an empty program: it replaces nothing.
        if (!read || !read->isUsed())
            continue;
        if (noneLeft) {
            showAlert(translateText("No more Tessel programs available!"));
            return false;
        }

        VstSamplerPatch* destination = target;
        if (options.getCreateFolders())
            destination = target->addFolder();
        else if (placed && stay)
            destination = target->getParent() ? target->getParent()->addFolder() : nullptr;
        // A container of 128 sub-programs takes no new folder: the import stops there.
        if (!destination)
            break;

        if (options.getMerge()) {
            destination->assign(*read, -1, true);
        } else {
            // The copy may replace the program that holds the target.
            const PatchPlace targetPlace(*sampler, target);
            VstSamplerPatch* replaced = replaceWithCopy(*sampler, destination, *read);
            if (!replaced)
                continue;
            target = destination == target ? replaced : targetPlace.find(*sampler);
            destination = replaced;
            if (destination == sampler->getEditPatch())
                if (IVsEditor* editor = sampler->getEditorController())
                    editor->onProgramChanged(kVsEditZoneChanged);
        }
        destination->loadSamples(false, false);
        sampler->programChanged(destination, false);
        placed = true;

        if (!stay && !options.getCreateFolders()) {
            VstSamplerPatch* parent = destination->getParent();
            VstSamplerPatch* following = parent ? parent->getChildAfter(destination) : nullptr;
            if (following)
                target = following;
            else
                noneLeft = true;
        }
    }
    return sampler && target;
}

bool importBankItem(CmContainer& remaining, CmContainer&, ImportOptions& options)
{
    VstBankNode* bank = nullptr;
    for (int32_t i = 0; i < remaining.count() && !bank; ++i)
        if (CmObject* item = remaining.at(i); item && item->isTypeOf(VstBankNode::kClassName))
            bank = static_cast<VstBankNode*>(item);
    VstSampler* sampler = options.getSampler();
    FPath* path = bank ? bank->getPath() : nullptr;
    if (!sampler || !path)
        return false;
    const FString text = path->getFullPathText();
    UController* controller = UController::getInstance();
    const bool showWait = controller && controller->isGuiThread() && !controller->isWaitCursor();
    if (showWait)
        controller->setWaitCursor(true);
    const bool loaded = sampler->loadBankFile(text.text());
    if (showWait)
        controller->setWaitCursor(false);
    if (!loaded) {
        const std::string told = platform::formatText(
            translateText("Cannot load this bank:\n%s\nThe file is damaged, cut short or not one of Tessel's."),
            text.text());
        showAlert(told.c_str());
        return false;
    }
    // The bank's programs keep their own layout: a drop on a key maps nothing again.
    options.setMappingMode(ImportOptions::kMapNone);
    options.setUseRootKey(true);
    return true;
}

bool importZoneItems(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    std::vector<VstSampleNode*> nodes;
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* item = remaining.at(i);
        if (item && item->isTypeOf(VstSampleNode::kClassName))
            nodes.push_back(static_cast<VstSampleNode*>(item));
        else
            next.add(item);
    }
    VstSamplerPatch* target = options.resolveTarget();
    VstSampler* sampler = options.getSampler();
    if (!target || !sampler)
        return false;
    for (VstSampleNode* node : nodes) {
        VstSample* zone = node->getZone();
        VstSample* copy = zone ? zone->duplicate() : nullptr;
        if (!copy)
            continue;
        // The program read for browsing gave its audio back: the copy loads with the target.
        copy->setStateBit(VstSample::kStateReleased, false);
        // Added behind the target's zones, so it comes last.
        if (!target->addSample(copy)) {
            copy->pool->deleteSample(copy);
            continue;
        }
        sampler->setSampleSelected(copy, true, true);
    }
    target->loadSamples(false, false);
    sampler->programChanged(target, false);
    return true;
}
