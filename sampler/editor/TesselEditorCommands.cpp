// The program and zone commands: what each of the "Program" and "Sample"
// commands does to the program tree, what it asks first, which undo copy it
// takes and which notice follows; finding or exchanging a zone's audio file.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FString.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/IdlePath.h"
#include "platform/Text.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/TesselFileKinds.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace tesseleditorcommands {

constexpr int32_t kNoMarkedMenuKey = 48;
constexpr int32_t kNoMarkedSwitchKey = 1;
constexpr std::size_t kNameBytes = 64;
// The key-switch setting: the first condition's source is the key switch,
// its value and maximum the key, the logic and parameter 225 as a key switch wants them.
constexpr int32_t kConditionSource = 218, kConditionValue = 212, kConditionMaximum = 215, kConditionLogic = 222,
                  kConditionReserved = 225;
constexpr int32_t kKeySwitchSource = 122, kSourceRange = 123, kKeySwitchLogic = 5, kLogicRange = 7;

bool is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    const char* blanks = " \t\r\n";
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// "Paste Parameters", or "Reset Parameters" once the user agrees; false when the reset was cancelled.
template <typename Reset, typename Paste>
bool applyParameters(const char* name, VstSamplerClipboard* clipboard, const Reset& reset, const Paste& paste)
{
    const bool resetting = is(name, "Reset Parameters");
    if (resetting && showQuestionAlert(translatedText("Are you sure you want to reset the parameters?"),
                                       translatedText("Reset Parameters"), translatedText("Cancel")) != 1)
        return false;
    if (clipboard)
        resetting ? reset(*clipboard) : paste(*clipboard);
    return true;
}

std::string zoneNameOf(const VstSample& zone)
{
    char name[kNameBytes + 8] = {};
    zone.getName(name);
    return name;
}

// The prompt's answer, trimmed; false when cancelled.
bool askName(const char* title, const char* prompt, const std::string& initial, std::string& answer)
{
    // A skin's prompt starts from the answer's text, a plain one from the initial text.
    FString typed(initial.c_str());
    if (!UCommonDialog::askText(translatedText(title), translatedText(prompt), initial.c_str(), typed))
        return false;
    answer = trimmed(typed.text());
    return true;
}


template <typename Visit>
void eachZoneBelow(VstSamplerPatch* patch, const Visit& visit)
{
    VstSampleIterator walk(patch);
    while (VstSample* zone = walk.next())
        visit(zone);
}

template <typename Visit>
void eachSelectedZoneBelow(VstSamplerPatch* patch, const Visit& visit)
{
    eachZoneBelow(patch, [&](VstSample* zone) {
        if (zone->isSelected())
            visit(zone);
    });
}

void setZoneMuted(VstSample* zone, bool on) { zone->mute = on ? zone->mute | 1 : zone->mute & ~1; }

// A crossfade spans the zone's own range; clearing gives 0 and 0.
void setPitchFade(VstSample* zone, bool on)
{
    zone->setKeyCrossfadeRange(on ? zone->keyLow : 0, on ? zone->keyHigh : 0);
}
void setVelocityFade(VstSample* zone, bool on)
{
    zone->setVelocityCrossfadeRange(on ? zone->velocityLow : 0, on ? zone->velocityHigh : 0);
}
bool hasPitchFade(const VstSample* zone) { return zone->keyFadeLow < zone->keyFadeHigh; }
bool hasVelocityFade(const VstSample* zone) { return zone->velocityFadeLow < zone->velocityFadeHigh; }

// Hidden (the patch's view flag) with its zones and itself deselected.
void hidePatch(VstSamplerPatch* patch, VstSampler* sampler)
{
    patch->deselectAllSamples(sampler);
    patch->setSelected(false);
    patch->setMuted(true, false);
}

void setKeySwitch(VstSample* zone, int32_t key)
{
    zone->setParameter(kConditionSource, intToNormalized(kKeySwitchSource, 0, kSourceRange));
    zone->setParameter(kConditionValue, intToNormalized(key, 0, 127));
    zone->setParameter(kConditionMaximum, intToNormalized(key, 0, 127));
    zone->setParameter(kConditionLogic, intToNormalized(kKeySwitchLogic, 0, kLogicRange));
    zone->setParameter(kConditionReserved, 0.0f);
}

// The zones that share a key switch: one zone each per sample, a top folder's
// zones (or its own folders' when it has none) per folder; without folders the
// selected zones of the patch.
std::vector<std::vector<VstSample*>> keySwitchGroups(VstSamplerPatch* patch, bool perSample)
{
    std::vector<std::vector<VstSample*>> groups;
    auto take = [&](VstSamplerPatch* node, bool selectedOnly, std::vector<VstSample*>& into) {
        for (int32_t i = 0; i < node->getSampleCount(); ++i)
            if (VstSample* zone = node->getSample(i); zone && (!selectedOnly || zone->isSelected())) {
                if (perSample)
                    groups.push_back({zone});
                else
                    into.push_back(zone);
            }
    };
    if (patch->getChildCount() == 0) {
        std::vector<VstSample*> all;
        take(patch, true, all);
        if (!perSample && !all.empty())
            groups.push_back(std::move(all));
        return groups;
    }
    for (int32_t f = 0; f < patch->getChildCount(); ++f) {
        VstSamplerPatch* folder = patch->getChild(f);
        std::vector<VstSample*> own;
        if (folder->getSampleCount() > 0)
            take(folder, false, own);
        else
            for (int32_t g = 0; g < folder->getChildCount(); ++g)
                take(folder->getChild(g), false, own);
        if (!perSample)
            groups.push_back(std::move(own));
    }
    return groups;
}

// The most selected zones that lie directly in one patch of the tree.
int32_t mostSelectedInOnePatch(VstSamplerPatch* patch, int32_t depth = 0)
{
    int32_t own = 0;
    for (int32_t i = 0; i < patch->getSampleCount(); ++i)
        own += patch->getSample(i)->isSelected() ? 1 : 0;
    for (int32_t c = 0; c < patch->getChildCount() && depth < 64; ++c)
        own = std::max(own, mostSelectedInOnePatch(patch->getChild(c), depth + 1));
    return own;
}

// The keys no zone of the program plays, in order: a switch on a played key
// would start that key's zones instead of switching.
std::vector<int32_t> unplayedKeys(VstSamplerPatch* program)
{
    bool played[128] = {};
    eachZoneBelow(program, [&](VstSample* zone) {
        for (int32_t k = std::max(0, zone->keyLow); k <= std::min(127, zone->keyHigh); ++k)
            played[k] = true;
    });
    std::vector<int32_t> keys;
    for (int32_t k = 0; k < 128; ++k)
        if (!played[k])
            keys.push_back(k);
    return keys;
}

// One unplayed key per group, in order, from `key` up; a run that would pass
// the last unplayed key ends on it instead. False when there are fewer
// unplayed keys than groups: then nothing changes.
bool assignKeySwitches(const std::vector<std::vector<VstSample*>>& groups, const std::vector<int32_t>& keys,
                       int32_t key)
{
    if (groups.size() > keys.size())
        return false;
    size_t first = size_t(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
    first = std::min(first, keys.size() - groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
        for (VstSample* zone : groups[g])
            setKeySwitch(zone, keys[first + g]);
    return true;
}

// A search or replacement with a folder separator would move the files
// elsewhere; an empty search matches everywhere.
bool acceptableSearch(const std::string& search, const std::string& replacement)
{
    auto separator = [](const std::string& text) { return text.find_first_of("/\\") != std::string::npos; };
    return !search.empty() && !separator(search) && !separator(replacement);
}

} // namespace tesseleditorcommands

using namespace tesseleditorcommands;

void TesselEditor::reloadRamTrimmed(VstSamplerPatch* patch, bool skipMuted)
{
    if (!patch)
        return;
    UValue* activity = getParameter("showActivity");
    if (activity)
        activity->setValue(1);
    if (UController* c = UController::getInstance())
        c->onIdle(false);
    // What RAMTrim gave back is not loaded; loading it again is forced.
    patch->loadSamples(true, skipMuted);
    if (activity)
        activity->setValue(0);
}

void TesselEditor::reloadRamTrimmedChannels()
{
    if (!sampler)
        return;
    std::vector<VstSamplerPatch*> done;
    for (int32_t channel = 0; channel < 16; ++channel) {
        VstSamplerPatch* program = sampler->getProgramPatch(sampler->getChannelProgram(channel));
        if (program && std::find(done.begin(), done.end(), program) == done.end()) {
            done.push_back(program);
            reloadRamTrimmed(program, false);
        }
    }
}

bool TesselEditor::onProgramMenu(VstSamplerPatch* patch, const char* category, const char* name)
{
    QuietLoads quiet;
    EditorBatchScope batch(*this);
    if (!is(category, "Program") || !patch || !sampler || !name)
        return false;
    const int32_t marked = getMarkedKey();
    menuKey = marked >= 0 && marked < 128 ? marked : kNoMarkedMenuKey;
    VstSamplerPatch* program = patch->getProgramPatch();
    VstSamplerPatch* selectedChild = program ? program->getFirstSelectedChild() : nullptr;
    VstSamplerClipboard* clipboard = sampler->getClipboard();
    auto tell = [this](int32_t code) { onProgramChanged(code); };
    auto announce = [this](int32_t code) { changed(code); };
    // A key command works on the folder selected in the program list.
    if (commandFromKeys && selectedChild) {
        const bool named = is(name, "New Folder") || is(name, "Create Folder per Sample") || is(name, "Rename");
        if (named && !program->selected)
            patch = selectedChild;
        if (is(name, "Unmute All") || is(name, "Solo"))
            patch = selectedChild;
    }
    VstSamplerPatch* parent = patch->getParent();

    if (is(name, "New Folder")) {
        patch->addFolder();
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Create Folder per Sample")) {
        if (clipboard)
            clipboard->takeUndoSnapshot(program);
        patch->moveSelectedSamplesIntoFolders();
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Load Folder") || is(name, "Save Folder") || is(name, "Load Program") ||
        is(name, "Save Folder with Samples") || is(name, "Save Folder without Sample"))
        return runProgramFileCommand(patch, name);
    if (is(name, "Preload Samples")) {
        UController* c = UController::getInstance();
        if (c)
            c->setWaitCursor(true);
        patch->loadSamples(false, false);
        if (c)
            c->setWaitCursor(false);
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Reload Samples (from RAMTrim)") || is(name, "Reload Samples (from RAMTrim) only unmuted")) {
        reloadRamTrimmed(patch, !is(name, "Reload Samples (from RAMTrim)"));
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Import Sample") || is(name, "Import Sample (Clear)")) {
        ImportRange range;
        range.keyLow = range.keyHigh = menuKey;
        importSamples(patch, range, false, is(name, "Import Sample (Clear)"));
        return true;
    }
    if (is(name, "Rename")) {
        std::string typed;
        if (askName("Rename to ...", patch->isProgram() ? "Program name" : "Folder name", patch->getName(), typed)) {
            sampler->setPatchName(patch, typed.c_str());
            tell(kVsProgramChanged);
        }
        return true;
    }
    if (is(name, "Always Preload")) {
        patch->setAlwaysPreload(!patch->alwaysPreload);
        sampler->programChanged(patch, false);
        return true;
    }
    if (is(name, "Always in RAM")) {
        patch->setAlwaysInRam(!patch->isAlwaysInRam());
        return true;
    }
    if (is(name, "Mute") || is(name, "Unmute")) {
        const bool mute = is(name, "Mute");
        std::vector<VstSamplerPatch*> targets;
        if (commandFromKeys && selectedChild) {
            VstSamplerPatch* holder = selectedChild->getParent();
            for (int32_t i = 0; i < holder->getChildCount(); ++i)
                if (VstSamplerPatch* child = holder->getChild(i); child->selected)
                    targets.push_back(child);
        } else {
            targets.push_back(patch);
        }
        for (VstSamplerPatch* target : targets) {
            target->setAllSamplesMuted(mute);
            if (!mute && target->isProgram())
                target->setMuted(false, false);
        }
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Unmute All")) {
        if (parent) {
            for (int32_t i = 0; i < parent->getChildCount(); ++i) {
                VstSamplerPatch* child = parent->getChild(i);
                child->deselectAllSamples(sampler);
                child->setSelected(child == patch);
                child->setMuted(false, false);
                child->setAllSamplesMuted(false);
            }
            for (int32_t i = 0; i < parent->getSampleCount(); ++i)
                setZoneMuted(parent->getSample(i), false);
        }
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Solo")) {
        UController* c = UController::getInstance();
        if (!(c && (c->getModifiers() & kModifierCtrl)) && program) {
            for (int32_t i = 0; i < program->getChildCount(); ++i) {
                VstSamplerPatch* folder = program->getChild(i);
                if (folder == patch || folder->containsPatch(patch, true))
                    continue;
                hidePatch(folder, sampler);
                folder->setAllSamplesMuted(true);
            }
            for (int32_t i = 0; i < program->getSampleCount(); ++i)
                setZoneMuted(program->getSample(i), true);
        }
        patch->setMuted(false, false);
        patch->setAllSamplesMuted(false);
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Set as Active Program")) {
        sampler->setEditPatch(patch);
        return true;
    }
    if (is(name, "Sort by Pitch") || is(name, "Sort by Alpha")) {
        if (is(name, "Sort by Pitch"))
            patch->sortSamples();
        else
            patch->sortSamplesByName();
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Refresh (Loops and Tuning)") || is(name, "Refresh (only Loops)")) {
        patch->reloadSelectedSamples(false, is(name, "Refresh (Loops and Tuning)"), sampler);
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Hide") || is(name, "Hide Others") || is(name, "Show Others")) {
        if (is(name, "Hide"))
            hidePatch(patch, sampler);
        else if (parent)
            for (int32_t i = 0; i < parent->getChildCount(); ++i)
                if (VstSamplerPatch* other = parent->getChild(i); other != patch) {
                    if (is(name, "Hide Others"))
                        hidePatch(other, sampler);
                    else
                        other->setMuted(false, false);
                }
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Show")) {
        patch->setMuted(false, false);
        for (VstSamplerPatch* up = parent; up && up != program && up->getParent(); up = up->getParent())
            up->setMuted(false, false);
        announce(kVsProgramChanged);
        return true;
    }
    const int32_t keyRange[2] = {menuKey, menuKey};
    const char* const gapModes[] = {"Fill Gaps (Pitch)", "Fill Gaps (Velocity)", "Fill Gaps (Pitch+Velo)",
                                    "Fill Gaps (Velo+Pitch)"};
    for (int32_t mode = 0; mode < 4; ++mode)
        if (is(name, gapModes[mode])) {
            patch->extendSelectedToNeighbours(mode, sampler);
            tell(kVsProgramChanged);
            return true;
        }
    if (is(name, "Expand") || is(name, "Map Chromatic") || is(name, "Map on Black Keys") ||
        is(name, "Map on White Keys") || is(name, "Map Velocity")) {
        // Each folder is mapped from the same key: the fullest one must fit.
        const int32_t keysThere = is(name, "Map Chromatic") ? 128 : is(name, "Map on White Keys") ? 75
                                  : is(name, "Map on Black Keys")                      ? 53
                                                                                       : 0;
        if (const int32_t count = mostSelectedInOnePatch(patch); keysThere > 0 && count > keysThere) {
            showAlert(platform::formatText(translatedText("%d selected zones do not fit on the %d keys of this "
                                                          "mapping, one key each."),
                                           count, keysThere)
                          .c_str());
            return true;
        }
        if (is(name, "Expand")) {
            patch->fillKeyGapsOfSelected(sampler);
        } else if (is(name, "Map Chromatic")) {
            patch->mapSelectedChromatic(menuKey, 1, sampler);
        } else if (is(name, "Map on Black Keys")) {
            // The default key is white: the black walk starts on the key above.
            if (menuKey == kNoMarkedMenuKey)
                menuKey = kNoMarkedMenuKey + 1;
            patch->mapSelectedToBlackKeys(menuKey, sampler);
        } else if (is(name, "Map on White Keys")) {
            patch->mapSelectedToWhiteKeys(menuKey, sampler);
        } else {
            patch->mapSelectedToVelocityLayers(keyRange, sampler);
        }
        tell(kVsProgramChanged);
        // The zones may now lie on keys the map does not show (a mapping from the top key).
        int32_t low = 128, high = -1;
        eachSelectedZoneBelow(patch, [&](VstSample* zone) {
            low = std::min(low, zone->keyLow);
            high = std::max(high, zone->keyHigh);
        });
        if (auto* keyzones = static_cast<VsKeyZonesController*>(findController("keyzones", "VsKeyZonesController")))
            if (low <= high)
                keyzones->showKeys(low, high);
        return true;
    }
    const char* const rootModes[] = {"Root to Low Key", "Root to Mid Key", "Root to High Key"};
    for (int32_t mode = 0; mode < 3; ++mode)
        if (is(name, rootModes[mode])) {
            patch->setRootKeyOfSelectedToRange(mode, sampler);
            tell(kVsEditZoneChanged);
            announce(kVsProgramChanged);
            return true;
        }
    if (is(name, "X-Fade Pitch") || is(name, "X-Fade Velocity") || is(name, "Delete Pitch X-Fade") ||
        is(name, "Delete Velocity X-Fade")) {
        const bool pitch = is(name, "X-Fade Pitch") || is(name, "Delete Pitch X-Fade");
        const bool on = is(name, "X-Fade Pitch") || is(name, "X-Fade Velocity");
        eachSelectedZoneBelow(patch,
                              [&](VstSample* zone) { pitch ? setPitchFade(zone, on) : setVelocityFade(zone, on); });
        // The key maps hold the crossfade weights.
        sampler->programChanged(patch, false);
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Paste Parameters") || is(name, "Reset Parameters")) {
        if (applyParameters(
                name, clipboard, [&](VstSamplerClipboard& c) { c.resetSelectedZones(patch); },
                [&](VstSamplerClipboard& c) { c.pasteZoneToSelected(patch); })) {
            tell(kVsEditZoneChanged);
            announce(kVsProgramChanged);
        }
        return true;
    }
    if (is(name, "Edit in External")) {
        openInExternalEditor(nullptr);
        return true;
    }
    if (is(name, "Load Selected") || is(name, "Unload Selected")) {
        if (is(name, "Load Selected"))
            patch->loadSelectedSamples();
        else
            patch->unloadSelectedSamples(false);
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Search and Replace")) {
        const char* title = "Search and replace characters in filename...";
        std::string search, replacement;
        if (!askName(title, "Search", "", search) || !askName(title, "Replace by", "", replacement))
            return true;
        if (!acceptableSearch(search, replacement))
            return true;
        const int32_t names = showQuestionAlert(translatedText("Replace in sample name, too?"), translatedText("Yes"),
                                                translatedText("No"));
        if (names != 1 && names != 2)
            return true;
        std::vector<VstPath*> renamed;
        std::vector<VstSample*> pending;
        if (VstSamplerPatch* root = sampler->getRootPatch())
            root->replaceInSamplePaths(search.c_str(), replacement.c_str(), names == 1, false, renamed, pending);
        tell(kVsProgramChanged);
        return true;
    }
    if (is(name, "Create KeySwitches per Sample") || is(name, "Create KeySwitches per Folder")) {
        const int32_t first = marked >= 0 && marked < 128 ? marked : kNoMarkedSwitchKey;
        const auto groups = keySwitchGroups(patch, is(name, "Create KeySwitches per Sample"));
        const std::vector<int32_t> keys = unplayedKeys(program ? program : patch);
        if (groups.size() > keys.size()) {
            showAlert(platform::formatText(translatedText("%d key switches need as many keys that no zone plays; "
                                                          "this program leaves %d such keys."),
                                           int32_t(groups.size()), int32_t(keys.size()))
                          .c_str());
            return true;
        }
        if (clipboard && program)
            clipboard->takeUndoSnapshot(program);
        assignKeySwitches(groups, keys, first);
        // Rebuilding the maps finds each channel's lowest mapped key again.
        sampler->programChanged(patch, false);
        announce(kVsEditZoneChanged);
        return true;
    }
    return false;
}

bool TesselEditor::onSampleMenu(VstSample* zone, const char* category, const char* name)
{
    if (!zone)
        return false;
    EditorBatchScope batch(*this);
    if (!is(category, "Sample") || !sampler || !name)
        return false;
    auto* holder = static_cast<VstSamplerPatch*>(zone->owner);
    VstSamplerClipboard* clipboard = sampler->getClipboard();
    auto tell = [this](int32_t code) { onProgramChanged(code); };
    auto announce = [this](int32_t code) { changed(code); };

    if (is(name, "Always in RAM")) {
        zone->mute ^= 0x100;
        zone->reloadIfLoaded();
        return true;
    }
    if (is(name, "Load") || is(name, "Unload")) {
        if (is(name, "Load") && !zone->loaded) {
            if (zone->loadSample(true) && holder)
                sampler->programChanged(holder, false);
        } else {
            zone->releaseAudio(true);
        }
        announce(kVsEditZoneChanged);
        return true;
    }
    if (is(name, "Locate") || is(name, "Replace")) {
        const bool locate = is(name, "Locate");
        locateOrReplaceSample(zone, locate, locate, false);
        tell(kVsEditZoneChanged);
        return true;
    }
    if (is(name, "Search in Directories")) {
        searchSamples(zone, true);
        announce(kVsEditZoneChanged);
        return true;
    }
    if (is(name, "Rename")) {
        std::string typed;
        if (askName("Rename to ...", "Sample name", zoneNameOf(*zone), typed)) {
            char field[kNameBytes] = {};
            platform::copyUtf8Field(field, sizeof field, typed);
            sampler->setSampleName(zone, field);
            tell(kVsEditZoneChanged);
        }
        return true;
    }
    if (is(name, "Bring to Front") || is(name, "Send to Back")) {
        if (holder)
            holder->setSampleOrder(zone, is(name, "Bring to Front") ? 0 : holder->getSampleCount());
        if (auto* keyzones = static_cast<VsKeyZonesController*>(findController("keyzones", "VsKeyZonesController")))
            keyzones->refreshView();
        announce(kVsEditZoneChanged);
        return true;
    }
    if (is(name, "Center in Keyzone")) {
        if (auto* keyzones = static_cast<VsKeyZonesController*>(findController("keyzones", "VsKeyZonesController")))
            keyzones->showZones(currentProgram(), zone);
        return true;
    }
    if (is(name, "X-Fade Pitch") || is(name, "X-Fade Velocity")) {
        if (is(name, "X-Fade Pitch"))
            setPitchFade(zone, !hasPitchFade(zone));
        else
            setVelocityFade(zone, !hasVelocityFade(zone));
        if (holder)
            sampler->programChanged(holder, false);
        announce(kVsProgramChanged);
        return true;
    }
    if (is(name, "Exclude from Automation")) {
        zone->mute ^= 2;
        return true;
    }
    if (is(name, "Mute")) {
        const bool mute = (zone->mute & 1) == 0;
        setZoneMuted(zone, mute);
        if (holder) {
            for (int32_t i = 0; i < holder->getSampleCount(); ++i)
                if (VstSample* own = holder->getSample(i); own->isSelected())
                    setZoneMuted(own, mute);
            for (int32_t i = 0; i < holder->getChildCount(); ++i)
                holder->getChild(i)->setAllSamplesMuted(mute);
        }
        announce(kVsEditZoneChanged);
        return true;
    }
    if (is(name, "Solo/Unmute All")) {
        if (holder)
            holder->soloSample(zone);
        announce(kVsEditZoneChanged);
        return true;
    }
    if (is(name, "Edit in External")) {
        openInExternalEditor(zone);
        return true;
    }
    if (is(name, "Edit in Host")) {
        writeVstXmlProgram(zone);
        return true;
    }
    if (is(name, "Copy Parameters")) {
        if (clipboard)
            clipboard->copyZone(zone);
        return true;
    }
    if (is(name, "Paste Parameters") || is(name, "Reset Parameters")) {
        if (applyParameters(
                name, clipboard, [&](VstSamplerClipboard& c) { c.resetZone(zone); },
                [&](VstSamplerClipboard& c) { c.pasteZone(zone); }))
            tell(kVsEditZoneChanged);
        return true;
    }
    if (is(name, "Play")) {
        // A note still held from before goes first.
        releasePlayedKey(true);
        const int32_t key = zone->keyLow < 0 ? 0 : zone->keyLow > 127 ? 127 : zone->keyLow;
        if (keyboardView) {
            keyboardView->setKeyPlayed(key, true);
            keyboardView->setShownKey(key);
            keyboardView->setShownVelocity(zone->velocityHigh);
        }
        playKey(key, zone->velocityHigh, true);
        if (UController* c = UController::getInstance())
            c->onIdle(false);
        // The idle pass lets it go: the GUI thread never waits for the note.
        playedKey = key;
        playedKeyReleaseAt = platform::tickCount() + kPlayHoldMs;
        return true;
    }
    return false;
}

TESSEL_IDLE_PATH void TesselEditor::releasePlayedKey(bool now)
{
    if (playedKey < 0 || (!now && int32_t(platform::tickCount() - playedKeyReleaseAt) < 0))
        return;
    const int32_t key = playedKey;
    playedKey = -1;
    playKey(key, 0, false);
    if (keyboardView)
        keyboardView->setKeyPlayed(key, false);
}

bool TesselEditor::locateOrReplaceSample(VstSample* zone, bool locate, bool takeTuning, bool resetOffsets)
{
    if (!zone || !sampler)
        return false;
    char fileName[VstPath::kTextSize] = {};
    if (VstPath* path = zone->getPath())
        path->getFileName(fileName);
    const std::string zoneName = zoneNameOf(*zone);
    const std::string title = platform::formatText(
        translatedText(locate ? "Locate \"%s\" (%s)" : "Replace \"%s\" (%s) with"), fileName, zoneName.c_str());
    CmLinkedList kinds;
    for (int32_t i = 0; i < tesselkinds::kAudioKindCount; ++i)
        kinds.add(const_cast<FFileType*>(&tesselkinds::audioFile(i)));
    FPath* chosen = nativeFileSystem()->selectFileToOpen(title.c_str(), &kinds, 0, nullptr, nullptr, nullptr, nullptr);
    if (!chosen)
        return false;
    const FString chosenText = chosen->getFullPathText();
    chosen->release();
    const std::string chosenPath = chosenText.text() ? chosenText.text() : "";
    const VstPath newPath(chosenPath.c_str());

    // The new file is opened before the zone lets go of anything: one that
    // cannot be read leaves range, loops and the old file in place.
    bool opens = false;
    if (AudioFile* probe = new (std::nothrow) AudioFile(newPath, 1)) {
        opens = probe->open(1);
        probe->removeReference();
    }
    std::unique_ptr<VstPath> oldPath;
    if (opens && zone->getPath())
        oldPath = std::make_unique<VstPath>(*zone->getPath());
    if (opens) {
        if (!locate)
            zone->resetLoops();
        VstSample::KeyRecord keys{-2, 0, zone->velocityLow, zone->velocityHigh};
        opens = zone->setSampleFile(&newPath, &keys, locate, takeTuning);
    }
    if (!opens) {
        showAlert(platform::formatText(translatedText("Cannot replace %s with this file:\n%s"), zoneName.c_str(),
                                       chosenPath.c_str())
                      .c_str(),
                  translatedText("OK"));
        return false;
    }
    if (resetOffsets) {
        zone->setSampleStart(0.0);
        zone->setSampleEnd(0.0);
    }
    sampler->loadPlayedPrograms();
    VstSamplesPool* pool = sampler->getSamplesPool();
    if (pool && oldPath && pool->anyMissingSamples(false))
        if (!pool->searchRelativePart(nullptr, oldPath.get(), &newPath, nullptr, 0, false, nullptr))
            pool->missingSamplesNoticed = true;
    return true;
}
