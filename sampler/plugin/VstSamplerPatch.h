#pragma once
// A node of the program tree: the root, the 128 programs below it and their
// folders, with what a program owns (effect slots, user parameters, voice
// group settings) and its binary record "TePa". Limits are silent: a 129th
// child is not added.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/SharedFields.h"
#include "sampler/plugin/VsUserParamSet.h"

class Alternate;
class VstFileStream;
class VstSample;
class VstSamplesPool;
class VstSampler;
class VstPath;
class VstPathMap;
class UProgressHook;

class VstSamplerPatch : public PatchTreeNode
{
public:
    static constexpr int32_t kMaxChildren = 128;
    static constexpr int32_t kMaxZones = 2048;
    static constexpr std::size_t kMaxNameLength = 63;
    static constexpr int32_t kVoiceGroups = 16;
    static constexpr int32_t kSettingGroups = 8;
    static constexpr uint32_t kTag = 0x54655061; // "TePa"
    static constexpr int32_t kVersion = 4128;
    static constexpr int32_t kHeaderSize = 2048;

    // Zones are made and deleted through the pool; a child takes its parent's.
    explicit VstSamplerPatch(const char* name, VstSamplerPatch* parent = nullptr, VstSamplesPool* pool = nullptr);
    ~VstSamplerPatch() override;
    VstSamplerPatch(const VstSamplerPatch&) = delete;
    VstSamplerPatch& operator=(const VstSamplerPatch&) = delete;

    const std::string& getName() const { return name; }
    void setName(const char* text);
    // A note start on the audio thread walks up from a program that a load
    // or an undo is taking out of the tree, which detaches it.
    VstSamplerPatch* getParent() const override { return loadShared(parent); }
    // One of the 128 programs, not a folder or the root.
    bool isProgram() const { return parent && !parent->parent; }
    VstSamplesPool* getPool() const { return pool; }

    // Adds a new child; null when the limit is reached.
    VstSamplerPatch* addChild(const char* childName);
    // A new folder "Folder n" (n = child count + 1) with this patch's first
    // two setting groups; null when the limit is reached.
    VstSamplerPatch* addFolder();
    // Takes a child out and frees it; never on a root.
    bool removeChild(VstSamplerPatch* child);
    void deleteAllChildren();
    // Frees the selected children below this patch (never the programs of a root).
    void deleteSelectedChildren();
    void deleteSelectedSamples();
    int32_t indexOfChild(const VstSamplerPatch* child) const;
    VstSamplerPatch* getChildAfter(const VstSamplerPatch* child) const { return getChild(indexOfChild(child) + 1); }
    VstSamplerPatch* getFirstSelectedChild() const;
    VstSamplerPatch* findChildByName(const char* text) const;
    // Components separated by '/' (URLs and native paths alike); null when one names nothing.
    VstSamplerPatch* findPatchByPath(const char* path);
    // This patch's name and those of its ancestors below the root, innermost first.
    void collectNamePath(std::vector<std::string>& names) const;
    VstSample* getSampleByFlatIndex(int32_t& index) const;
    // Moves a zone to list position `order` (behind all others when past the end).
    void setSampleOrder(VstSample* zone, int32_t order);
    void getKeyExtent(int32_t& low, int32_t& high) const;

    // Deletes the alternate, every own zone and every child.
    void clearAll();
    // Empties the selection, or everything; an emptied patch takes its default
    // name ("Program n" for a program, else "Default"), empty effects and category 0.
    void clear(bool selectionOnly);
    void selectAll();
    bool deselectAll();
    void selectAllChildren();
    bool deselectAllChildren();
    bool setSelected(bool on);
    void setMuted(bool on, bool recursive);
    bool isMuted() const { return (viewFlags & 1) != 0; }
    void setExpanded(bool on) { viewFlags = on ? viewFlags | 2 : viewFlags & ~2; }
    bool isExpanded() const { return (viewFlags & 2) != 0; }
    void setKeyZonesShown(bool on) { viewFlags = on ? viewFlags | 4 : viewFlags & ~4; }
    bool isKeyZonesShown() const { return (viewFlags & 4) != 0; }
    // Zones locked against moves and resizes by the mouse. A session's state:
    // the program record has no place for it.
    void setLocked(bool on, bool recursive);
    bool isLocked() const { return locked; }
    void setAlwaysPreload(bool on);
    void setAlwaysInRam(bool on);
    bool isAlwaysInRam() const { return alwaysInRam; }

    // Makes this patch equal to the source through its record; the copy's zones are new.
    bool copyFrom(VstSamplerPatch& source);
    // A detached copy (no parent).
    std::unique_ptr<VstSamplerPatch> duplicate();
    // Merges the source into this patch: its zones (key ranges moved to
    // begin at `startKey` when that is 0 or more), folders and program parts.
    void assign(VstSamplerPatch& source, int32_t startKey, bool adoptName);
    int32_t getChildCount() const override { return int32_t(children.size()); }
    VstSamplerPatch* getChild(int32_t index) const override;
    // Puts the patch in place of child `index`; answers the former child,
    // which the caller frees once nothing reads it any more.
    std::unique_ptr<VstSamplerPatch> replaceChild(int32_t index, std::unique_ptr<VstSamplerPatch> patch);
    bool containsPatch(const VstSamplerPatch* patch, bool deep) const;
    // The topmost patch below the root that holds this one; itself without a parent.
    VstSamplerPatch* getProgramPatch() { return static_cast<VstSamplerPatch*>(getProgram()); }
    // Binds this patch's user parameter set, and its program's, to the program:
    // run whenever folders come or go, so no entry keeps a patch that left the tree.
    void rebindUserParamSet();
    // Copies the source's user parameter set through its record and binds it to this patch's program.
    void takeUserParams(VstSamplerPatch& source);
    // Moves child `from` to position `to`; the children between shift by one.
    void moveChild(int32_t from, int32_t to);

    // ---- Zones ----
    int32_t getSampleCount() const override { return int32_t(zones.size()); }
    VstSample* getSample(int32_t index) const override;
    int32_t indexOfSample(const VstSample* zone) const;
    // Appends a zone the patch then owns; false (the zone untouched) when
    // null, already held or the patch is full.
    bool addSample(VstSample* zone);
    // Takes a zone out; with `destroy` it goes back to the pool.
    bool removeSample(VstSample* zone, bool destroy);
    void deleteAllSamples();
    int32_t getTotalSampleCount() const;
    VstSample* getFirstSample(bool recursive) const;
    VstSample* getFirstSelectedSample(bool recursive) const;
    // Whether the zone is held by this patch or one of its folders.
    bool containsSample(const VstSample* zone) const;
    bool hasZoneWithSends() const;
    bool hasZoneOnEffectBus() const;
    // The alternate's settings, read and written by the GUI thread only. The
    // audio thread plays a copy of them, made anew by editAlternate and by
    // reading a record: direct changes here reach it with the next of those.
    Alternate* getAlternate(bool create);
    // Changes the settings and hands the voices a copy to play.
    void editAlternate(const std::function<void(Alternate&)>& edit);
    void removeAlternate();
    // Audio thread: the enabled alternate, the effect rows; null when none.
    Alternate* getPlayingAlternate() const;
    VsEffectSlots* getInsertEffectsNow() const { return liveInserts.load(std::memory_order_acquire); }
    VsEffectSlots* getSendEffectsNow() const { return liveSends.load(std::memory_order_acquire); }
    // Marks every key that a zone below the patch uses as a key switch.
    void markKeySwitchKeys(uint8_t keys[128]) const;
    // Marks every key of the keyboard ranges that zones below the patch play in.
    void markKeyboardRangeKeys(uint8_t keys[128]) const;
    // Opens (or gives back) the audio of every zone below the patch.
    void loadSamples();
    void unloadSamples();

    // ---- What zones ask of the tree ----
    bool getVoiceLimit(int32_t group, int32_t& limit) const override;
    bool setVoiceLimit(int32_t group, int32_t limit) override;
    // The audio thread's reads of a group's settings while an edit may store them.
    int32_t getVoiceLimitNow(int32_t group) const;
    int32_t getStealModeNow(int32_t group) const;
    // 0 first in first out, 1 steal the quietest voice; the next note takes it.
    void setStealMode(int32_t group, int32_t mode);
    uint32_t getOutputChannelCount() const override;
    bool hasSampler() const override { return getOutputChannelCount() > 0; }
    // Set on a root: the owning sampler's total output channel count.
    void setOutputChannelCount(uint32_t count) { outputChannels = count; }

    // Whether the patch holds zones or folders.
    bool isUsed() const { return !children.empty() || !zones.empty(); }
    // Back to a fresh patch of the given name: no zones, folders or alternate, default settings.
    void resetSettings(const char* newName);

    // ---- Zone editing of many zones at once (VstSamplerPatchEdit.cpp) ----
    // "Below the patch" is every folder in child order (recursively), then the
    // patch's own zones. With a sampler, selection changes go through it (and
    // tell the editor where the operation does), an undo snapshot is taken
    // first and the program is reported changed at the end.
    bool selectAllSamples(VstSampler* sampler = nullptr);
    bool deselectAllSamples(VstSampler* sampler = nullptr);
    // The key test is strict and the velocity test is not.
    bool selectSamplesInArea(int32_t keyFrom, int32_t keyTo, int32_t velocityFrom, int32_t velocityTo, bool state,
                             VstSampler* sampler = nullptr);
    // Zones outside the area (both tests strict) take the opposite state.
    bool selectOnlySamplesInArea(int32_t keyFrom, int32_t keyTo, int32_t velocityFrom, int32_t velocityTo, bool state,
                                 VstSampler* sampler = nullptr);
    void invertSampleSelection();
    int32_t countSelectedSamples() const;
    // The patch's own zones only.
    void soloSample(VstSample* zone);
    void setAllSamplesMuted(bool mute);
    bool hasMutedSamples() const;
    // False when the sample memory ran out (this patch's walk ended there).
    bool loadSamples(bool force, bool skipMuted);
    bool loadSelectedSamples();
    bool applyFileInfoToSelected(bool ranges, bool rootKey);
    // Zones in `keep` stay loaded (and leave the list); answers the number released.
    int32_t unloadSamples(std::vector<VstSample*>* keep, bool purge);
    void unloadAllSamples(bool purge);
    void unloadSelectedSamples(bool purge);
    int32_t countUnloadedSamples(bool purged, bool skipMuted) const;
    // Loops reset, audio released and loaded again, the file's information
    // applied, then the sampler's missing-sample search over the played programs.
    void reloadSelectedSamples(bool ranges, bool rootKey, VstSampler* sampler = nullptr);
    void resetAllLoops();
    void resetSelectedLoops();
    void setRootKeyOfSelected(int32_t key, VstSampler* sampler = nullptr);
    // Position 0 key low, 1 the middle, 2 key high.
    void setRootKeyOfSelectedToRange(int32_t position, VstSampler* sampler = nullptr);
    void setRangesOfSelected(const int32_t ranges[4], VstSampler* sampler = nullptr);
    // Own zones at the key: without a list, the first (count 1); with one of
    // `capacity` + 1 entries, appends them and answers the one that did not fit.
    VstSample* getSamplesAtKey(int32_t key, int32_t& count, VstSample** list, int32_t capacity, bool withFolders) const;

    void fillKeyGapsOfSelected(VstSampler* sampler = nullptr);
    void mapSelectedChromatic(int32_t startKey, int32_t width, VstSampler* sampler = nullptr);
    void mapSelectedToBlackKeys(int32_t startKey, VstSampler* sampler = nullptr);
    void mapSelectedToWhiteKeys(int32_t startKey, VstSampler* sampler = nullptr);
    // ranges: key low, key high.
    void mapSelectedToVelocityLayers(const int32_t keyRange[2], VstSampler* sampler = nullptr);
    // Mode 0 keys, 1 velocities, 2 keys then velocities, 3 velocities then keys.
    void extendSelectedToNeighbours(int32_t mode, VstSampler* sampler = nullptr);
    // Mode 0 at a key, 2 at a velocity; every zone across the line is cut in two.
    void splitSamples(int32_t key, int32_t velocity, int32_t mode, VstSampler* sampler = nullptr);
    void moveSelectedSamplesIntoFolders();
    void sortSamples();
    VstSample* getPreviousSample(VstSample* zone, const std::vector<VstSample*>& placed) const;
    void sortSamplesByName();
    void normalizeNamesAndPaths();
    void replaceInSamplePaths(const char* find, const char* replace, bool alsoNames, bool selectedOnly,
                              std::vector<VstPath*>& renamed, std::vector<VstSample*>& pending);
    void setSampleRangeValueOfZones(int32_t value, bool selectedOnly);
    void setLegatoOfZones(int32_t value, bool selectedOnly);
    void setOverlapCounterOfZones(int32_t value, bool selectedOnly);
    void setSendLevelOfZones(int32_t index, float level, bool selectedOnly);
    void setParameterOfZones(int32_t parameter, float value, bool selectedOnly);
    // Every own zone moved to the front of the list, in the order given.
    void moveSampleToFront(VstSample* zone);
    // Takes the selected zones below the patch out of their lists; the caller
    // frees them once the audio thread cannot reach them.
    void takeSelectedSamples(std::vector<VstSample*>& taken);
    // Copies the file of every zone below the patch into the folder (each
    // child into a subfolder named after it) and points the zones at the
    // copies; a file met before (in `copied`) is not copied again. False
    // when the progress display was cancelled, a file could not be copied
    // or a child failed.
    bool collectSamplesToFolder(const VstPath& folder, VstPathMap* copied, UProgressHook* progress);
    // Takes the selected folders below the patch out (never a root's programs); the caller frees them.
    void takeSelectedChildren(std::vector<std::unique_ptr<VstSamplerPatch>>& taken);

    // ---- Importing files; the program's effect parameters (VstSamplerPatchImport.cpp) ----
    // The keys the next imported file goes to, and its velocities.
    struct KeyPlacement
    {
        int32_t keyLow = -1, keyHigh = -1, velocityLow = 0, velocityHigh = 127;
    };
    // One file: an audio file becomes a zone of this patch (the answer); a
    // program or bank file is loaded through the sampler (null). `count` is
    // the number of keys used, 0 when nothing was imported.
    VstSample* importFile(const VstPath& path, KeyPlacement& placement, bool adoptName, int32_t& count, bool merge,
                          VstSampler* sampler = nullptr);
    // Several files on consecutive keys; the last zone made.
    VstSample* importFiles(const VstPath* const* paths, int32_t pathCount, KeyPlacement& placement, bool adoptName,
                           bool merge, VstSampler* sampler = nullptr);
    // A region-XML text; false only for a text without the XML declaration.
    // placement: key low, key high, velocity low, velocity high, or null.
    bool importXml(const char* text, int32_t length, const int32_t* placement, bool merge, VstSampler* sampler = nullptr);
    // Host numbers 355..402 address parameter p of insert slot s.
    static bool splitEffectParameterIndex(int32_t number, int32_t& slot, int32_t& parameter);
    void setEffectParameter(int32_t number, float value);
    // The buffer holds at least 64 bytes.
    void getEffectParameterName(int32_t number, char* text, bool withNames);

    bool writeToStream(VstFileStream& stream, int32_t ownProgramNumber);
    // Voice-group count that records of the oldest versions stand for.
    bool readFromStream(VstFileStream& stream, int32_t oldVoiceGroupCount = 16, int32_t depth = 0);

    int16_t category = 0;
    int16_t subCategory = 0;
    int32_t programNumber = 0;
    int32_t loopSetSelector = 0;
    bool selected = false;
    bool alwaysPreload = false;
    bool alwaysInRam = false;
    double settingGroups[kSettingGroups][4] = {};
    int32_t polyphony[kVoiceGroups];
    int32_t stealModes[kVoiceGroups];
    int32_t viewFlags = 0;
    // The program's volume; the audio thread reads it at note start, so
    // the patch writes it atomically. The editor's range is 0 to kMaxGain,
    // and a record read from a file is kept inside it.
    static constexpr float kMaxGain = 2.0f;
    float gain = 1.0f;
    float getGainNow() const { return std::atomic_ref<float>(const_cast<float&>(gain)).load(std::memory_order_relaxed); }
    VsUserParamSet userParams;

    VsEffectSlots* getSendEffects(bool create);
    VsEffectSlots* getInsertEffects(bool create);

private:
    bool readZones(VstFileStream& stream, int32_t count);
    void deleteSelectedBelow(int32_t depth);
    bool readTail(VstFileStream& stream, int32_t version);

public:
    // Past an old program's pitch pattern (a flag, then the pattern when it
    // is 1); the stream goes back to the flag for anything else.
    static void passPitchPattern(VstFileStream& stream);

private:

    std::string name;
    bool locked = false;
    VstSamplerPatch* parent;
    VstSamplesPool* pool;
    uint32_t outputChannels = 0;
    std::vector<VstSample*> zones;
    std::vector<std::unique_ptr<VstSamplerPatch>> children;
    std::unique_ptr<Alternate> alternate;
    void publishAlternate();
    // The copies the audio thread has played (it keeps their rotation);
    // one replaced may still be in use, so they go with the patch, which
    // outlives every block.
    std::vector<std::unique_ptr<Alternate>> playedAlternates;
    std::atomic<Alternate*> liveAlternate{nullptr};
    std::unique_ptr<VsEffectSlots> sendEffects;
    std::unique_ptr<VsEffectSlots> insertEffects;
    std::atomic<VsEffectSlots*> liveSends{nullptr};
    std::atomic<VsEffectSlots*> liveInserts{nullptr};
};

// Process-wide filler of reserved areas: byte 0 is 255, the rest drawn from
// the classic generator, refilled before each use.
const uint8_t* refillFillerTable();
constexpr int32_t kFillerTableSize = 32760;
bool writeFiller(VstFileStream& stream, int64_t untilPosition);
