#pragma once
// The plug-in object: VstSampler answers the host and runs the audio block;
// Tessel is the product (its names, capabilities and output pins);
// VstSamplerEdit is what the entry builds and reaches the editor controller.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <string>
#include <vector>

#include "platform/Sync.h"
#include "sampler/engine/AudioEpoch.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/plugin/AudioEffect.h"
#include "sampler/plugin/IVsEditor.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstAuditionPlayer.h"

struct VstPreparedPatchFile;
class VsEffectSlots;
class VstChunkWriter;
class VstSample;
class VstSamplerPatch;
class IProgressVST;
class MultiPointEnvelope;
class StepEnvelope;
class XFadeEnvelope;
class VstSamplesPool;
class VstSamplerVoices;
class ISamplerVoiceHost;
class VstFileStream;
class Voicer;
class VstMemoryStream;
class VstSamplerClipboard;

class VstSampler : public AudioEffectX
{
public:
    static constexpr int32_t kNumParameters = 3920;
    static constexpr int32_t kNumPrograms = 128;
    static constexpr int32_t kNumChannels = 16;
    static constexpr int32_t kZoneParametersPerChannel = 237;
    static constexpr int32_t kNoteQueueSize = 128;
    static constexpr int32_t kDefaultVoiceCount = 512;

    explicit VstSampler(vst::HostCallback host);
    ~VstSampler() override;

    void open() override;
    void close() override;
    void suspend() override;
    void resume() override;
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    void setSampleRate(float rate) override;
    void setBlockSize(int32_t size) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    int32_t processEvents(vst::VstEvents* events) override;
    virtual void process(float** inputs, float** outputs, int32_t frames);
    // Idle work of the GUI thread: deferred frees and program changes from MIDI.
    virtual int32_t processIdle();
    // The module's entry: the editor's own idle runs the idle work when the
    // host's idle calls stop while it is open (set before the first open).
    void setEditorIdlesItself(bool idles) { editorIdlesItself = idles; }
    // True once after the processIdle of a host's idle call, inside that
    // call (GUI thread): the caller can leave its own processIdle out.
    bool takeFreshIdleWork() { return std::exchange(idleWorkFresh, false); }
    // How many host calls that may edit came so far: every call under the GUI
    // lock but the idle calls (the audio thread's calls and their events edit
    // no zone). Read under the GUI lock: a reader that saw the same count
    // twice knows the host changed nothing in between.
    uint32_t getEditingHostCalls() const { return editingHostCalls; }

    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void setParameterAutomated(int32_t index, float value) override;
    void getParameterDisplay(int32_t index, char* text) override;
    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    int32_t getVendorVersion() override { return 30500593; }
    int32_t canDo(char* text) override;
    int32_t getNumMidiInputChannels() override { return kNumChannels; }
    bool setBypass(bool on) override;
    int32_t getCurrentProcessLevel() override;

    int32_t getMidiProgramName(int32_t channel, vst::MidiProgramName* name) override;
    int32_t getCurrentMidiProgram(int32_t channel, vst::MidiProgramName* name) override;
    int32_t getMidiProgramCategory(int32_t channel, vst::MidiProgramCategory* category) override { return 0; }
    bool hasMidiProgramsChanged(int32_t channel) override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t size, bool isPreset) override;
    int32_t beginLoadBank(vst::VstPatchChunkInfo* info) override;
    int32_t beginLoadProgram(vst::VstPatchChunkInfo* info) override;

    // Bank and program content (inside the chunk envelope). A load reads into
    // a new tree and takes it over only when everything was read.
    // A list holds 128 patches (null entries allowed): the bank holds those
    // and reads back into them, leaving the global settings alone.
    bool saveBankChunk(VstFileStream& stream, VstSamplerPatch* const* list = nullptr);
    bool loadBankChunk(VstFileStream& stream, VstSamplerPatch* const* list = nullptr);
    bool saveProgramChunk(VstFileStream& stream, int32_t program);
    // With `merge`, a program that holds zones or folders takes the chunk's in addition.
    bool loadProgramChunk(VstFileStream& stream, int32_t program, bool merge = false);
    bool saveProgramFile(const char* path, int32_t program);
    // A patch that need not sit in a slot (an imported program with no slot left), as program `program`.
    // Without reportFailure a file that cannot be written is only answered false (the caller tells the user).
    bool savePatchFile(const char* path, VstSamplerPatch& patch, int32_t program, bool reportFailure = true);
    bool savePatchChunk(VstFileStream& stream, VstSamplerPatch& patch, int32_t program);
    // savePatchFile in two steps: the content laid out now (null when it
    // cannot be: the user was told), then compressed and written on any
    // thread; a write that fails answers the error without telling anyone,
    // reportPatchFileFailure tells the user. Only for files on disk, not
    // inside an archive.
    std::unique_ptr<VstPreparedPatchFile> preparePatchFile(const char* path, VstSamplerPatch& patch, int32_t program);
    static bool writePreparedPatchFile(VstPreparedPatchFile& file, int& error, bool& outOfMemory);
    static void reportPatchFileFailure(const char* path, int error, bool outOfMemory);
    // The bytes a bank's content takes besides its program records (header
    // and global section), and the bytes of one program's record; -1 when
    // the record cannot be written. An import keeps the bank's content
    // within what a chunk carries with these.
    static constexpr int64_t kBankContentOverhead = 1024 + 32768;
    static int64_t programContentSize(VstSamplerPatch& patch);
    bool loadProgramFile(const char* path, int32_t program, bool merge = false);
    // The program of a program file as a patch of its own (not in the tree); null when the file does not load.
    std::unique_ptr<VstSamplerPatch> readPatchFile(const char* path);
    bool saveBankFile(const char* path, VstSamplerPatch* const* list = nullptr);
    bool loadBankFile(const char* path, VstSamplerPatch* const* list = nullptr);
    // Encodes the content written into the writer's source behind its marker.
    bool finishChunk(VstChunkWriter& writer, VstFileStream& stream, bool contentWritten);
    int32_t getUsedProgramCount(bool usedOnly) const;
    // Empties programs `number` to 127.
    void clearProgramsFrom(int32_t number);
    // Moves an emptied program 127 to `number`, the programs from there on one up; the program now there.
    VstSamplerPatch* insertProgramAt(int32_t number);
    // Looks for the files of zones whose samples are missing, around the
    // file the programs came from (a bank, a program, or none).
    bool searchSamples(const char* path, bool allPrograms, IProgressVST* progress);
    // Whether the file is a program (bank) file with a chunk of an accepted plug-in id.
    bool isProgramFile(const char* path);
    bool isBankFile(const char* path);
    // A program file's category and sub-category, read or written in place
    // (VstSamplerPatchImport.cpp).
    bool readWriteProgramCategory(const char* path, int16_t& category, int16_t& subCategory, bool write);
    // "tesseldef.fxb" in the plug-in's own folder; false when it is missing or refused.
    bool loadDefaultBank();
    bool saveAsDefaultBank();
    // The full path of the plug-in's module file.
    void* getDirectory() override;
    virtual bool acceptsPlugInId(int32_t id) { return id == cEffect.uniqueID; }
    virtual bool acceptsProgramId(int32_t id) { return id == vst::fourCC("Tess") || id == vst::fourCC("Qz7k"); }
    const std::string& getChunkFilePath() const { return chunkFilePath; }
    // Where the search for missing samples starts: the file the programs came from.
    void setChunkFilePath(const char* path) { chunkFilePath = path ? path : ""; }
    int32_t getEditChannel() const { return editChannel; }
    float getChannelLevel(int32_t c) const { return channelLevels[c]; }
    float getChannelPan(int32_t c) const { return channelPans[c]; }
    int32_t getChannelOutput(int32_t c) const { return channelOutputs[c]; }

    virtual IVsEditor* getEditorController() { return nullptr; }
    virtual bool acceptFUID(void* id) { return false; }
    bool takeChangedFlag();

    // Editor events from the GUI thread, handed to the next audio block.
    int32_t queueNote(int32_t channel, int32_t key, int32_t velocity, bool on);
    int32_t queueController(int32_t channel, int32_t number, int32_t value);
    // Pitch bend with its two 7-bit data bytes.
    int32_t queuePitchBend(int32_t channel, int32_t lsb, int32_t msb);
    void queuePedal(int32_t kind, int32_t channel, bool on);

    bool programsExist() const { return root != nullptr; }
    // The sampler's voices (the allocator below); null before effOpen.
    VstSamplerVoices* getVoices() const { return samplerVoices; }
    VstSamplerPatch* getProgramPatch(int32_t program) const;
    int32_t getChannelProgram(int32_t channel) const { return channelPrograms[channel]; }
    int32_t getBusCount() const { return int32_t(busFlags.size()); }
    bool isBusEnabled(int32_t bus) const { return bus >= 0 && bus < getBusCount() && busFlags[size_t(bus)] != 0; }
    // The voice allocator; null before effOpen.
    Voicer* getVoicer() const { return voices.get(); }
    int32_t getOutputCount(int32_t kind) const { return kind == 0 ? monoOutputs : kind == 1 ? stereoOutputs : surroundOutputs; }
    // The voices render at most this many output channels.
    static constexpr int32_t kMaxOutputChannels = 64;
    // Mono, stereo and 5.1 counts a configuration may have: none negative, at
    // least one output, at most kMaxOutputChannels channels.
    static bool isValidOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround);
    // The settings group of the output configuration: the module's file name
    // without extension, "Tessel" when the module's path is unknown.
    std::string getSettingsGroupName();
    // False under ReWire, where the plug-in is never created again.
    bool canClose();
    VstSamplesPool* getSamplesPool() const { return samplesPool; }
    VsEffectSlots* getGlobalSendEffects() const { return globalSends.get(); }
    // Per channel: output bus, solo, key low and high, velocity low and high, MIDI channel, velocity curve.
    static constexpr int32_t kChannelRecordSize = 8;
    const int16_t* getChannelRecord(int32_t c) const { return c >= 0 && c < kNumChannels ? channelRecords[c] : nullptr; }
    // The records' key and velocity ranges, MIDI channels, solos and velocity curves to the parts.
    void applyChannelRecords();
    // The global page's channel settings: each goes to the voices' part through
    // its setter and into the channel's record, so a saved bank keeps it.
    // GUI thread; out-of-range channels are ignored, values are clamped.
    void setChannelMidiChannel(int32_t c, int32_t midiChannel);
    void setChannelKeyRange(int32_t c, int32_t low, int32_t high);
    void setChannelVelocityRange(int32_t c, int32_t low, int32_t high);
    void setChannelTranspose(int32_t c, int32_t semitones);
    int32_t getChannelTranspose(int32_t c) const;
    // 0 linear, 1 square root, 2 square, 3 fixed 127.
    void setChannelVelocityCurve(int32_t c, int32_t type);
    void setChannelSolo(int32_t c, bool exclusive);
    bool isChannelSoloed(int32_t c) const;
    void setChannelLevel(int32_t c, float gain);
    void setChannelPan(int32_t c, float pan);

    // ---- Edit state, channel programs and zone edits (VstSamplerEditState.cpp) ----
    VstSamplerPatch* getEditPatch() const { return editPatch; }
    VstSample* getEditSample() const { return editZone; }
    VstSamplerPatch* getRootPatch() const { return root.get(); }
    void setEditPatch(VstSamplerPatch* patch);
    bool setEditSample(VstSample* zone);
    bool setSampleSelected(VstSample* zone, bool selected, bool notify);
    void setEditChannel(int32_t channel);
    void chooseEditZone();
    void syncEditState();
    void setPatchName(VstSamplerPatch* patch, const char* name);
    void renameProgram(int32_t number, const char* name);
    void setSampleName(VstSample* zone, const char* name);
    void programChanged(VstSamplerPatch* patch, bool reloadSamples);
    void refreshEditor();
    void setChannelProgram(int32_t channel, int32_t program, bool force, bool selectAll);
    void applyAllChannels();
    void setProgramSlot(int32_t number, bool selectAll);
    void deselectAllPrograms();
    void setChannelOutputRouting(int32_t channel, int32_t value);
    void setSendEffectsInUse(bool on);
    void loadPlayedPrograms();
    // Waits until the preloaded heads of what the channels play are in memory,
    // so that a note right after a restore sounds from its first frame; false
    // when they are not after `timeoutMs`.
    bool awaitPlayedSamples(int32_t timeoutMs);
    static constexpr int32_t kPreloadWaitMs = 10000;
    void updateEffectFlags();
    bool areEffectsActive() const { return effectsActive.load(std::memory_order_relaxed); }
    bool isAnyEffectInUse() const { return anyEffectInUse.load(std::memory_order_relaxed); }
    bool areSendEffectsInUse() const { return sendEffectsInUse.load(std::memory_order_relaxed); }
    int32_t getAnnouncedChannel() const { return announcedChannel; }
    void setRelativeEditMode(bool on) { relativeEditMode = on; }
    bool isRelativeEditMode() const { return relativeEditMode; }
    void setSelectEditMode(bool on) { selectedOnlyMode = on; }
    bool isSelectEditMode() const { return selectedOnlyMode; }
    // A played key selects the zones it sounds (the editor's option).
    void setKeyActivatesSample(bool on) { keyActivatesSample = on; }
    bool isKeyActivatingSample() const { return keyActivatesSample; }
    bool isRelativeEditActive() const { return relativeEditActive; }
    // A program or bank is being read (the editor waits with its zone refresh).
    bool isLoading() const { return loadingProgram || loadingBank; }
    // The editor's gesture bracket around zone parameter changes.
    void beginZoneGesture() { gestureBegun = true; }
    void endZoneGesture();
    void setZoneParameter(int32_t j, float value);
    void setPatchParameter(VstSamplerPatch* patch, int32_t j, float value, bool relative);
    void setChannelParameter(int32_t channel, int32_t j, float value);
    void applyZoneParameter(VstSamplerPatch* patch, int32_t j, float value);
    void setOneShotOnSelected(VstSamplerPatch* patch, bool on);
    // Kinds 0 and 2 address a zone's first envelope, 1 and 3 its second; 2 and 3 copy the bends only.
    void copyEnvelopeToSelected(const MultiPointEnvelope* envelope, int32_t kind);
    void copyStepEnvelopeToSelected(const StepEnvelope* envelope);
    void copyModulationCurveToSelected(const XFadeEnvelope* curve, int32_t routing, bool table);
    // Zone parameters a note takes together (a modulation row, a source's
    // shaping, a preset): between begin and end every zone of the edit
    // program holds them in one edit of its modulation fields. Nests.
    void beginModulationEdit();
    void endModulationEdit();
    // ---- Clipboard and edits that take zones out (VstSamplerZoneEdits.cpp) ----
    // The instance's clipboard; made on first use, gone with the programs.
    VstSamplerClipboard* getClipboard();
    // Takes the selected zones (and folders) below the patch out of the tree
    // and frees them once the voices and the audio thread have let go of them.
    void deleteSelection(VstSamplerPatch* patch, bool withFolders);
    // Puts a patch in place of program `number`; answers the former program
    // once the audio thread has left it (null for a bad number).
    std::unique_ptr<VstSamplerPatch> swapProgram(int32_t number, std::unique_ptr<VstSamplerPatch> patch);
    // After zone parameter j of the zone was written: the voices playing it
    // take its new tuning or filter.
    void zoneParameterWritten(VstSample* zone, int32_t j);
    // Offline renders at the full rate whatever the rate reduction.
    bool isFullQualityExport() const { return (optionFlags.load(std::memory_order_relaxed) & kFullQualityExport) != 0; }
    void setFullQualityExport(bool on)
    {
        if (on)
            optionFlags.fetch_or(kFullQualityExport, std::memory_order_relaxed);
        else
            optionFlags.fetch_and(~kFullQualityExport, std::memory_order_relaxed);
    }
    // 0: ask the host; 4 renders as offline.
    void setForcedProcessLevel(int32_t level) { forcedProcessLevel.store(level, std::memory_order_relaxed); }
    // Marks the sampler as reading a program and a bank while it lives, so
    // that program-change handling waits.
    class LoadingMarks
    {
    public:
        explicit LoadingMarks(VstSampler& owner);
        ~LoadingMarks();
        LoadingMarks(const LoadingMarks&) = delete;
        LoadingMarks& operator=(const LoadingMarks&) = delete;

    private:
        VstSampler& sampler;
        bool program, bank;
    };
    double getKeyTuning(int32_t key) const { return key >= 0 && key < 128 ? keyTuning[key] : 0.0; }
    double getTempo(double* ppq);
    double getEffectiveSampleRate() const { return sampleRate * double(rateFactor); }
    float getRateFactor() const { return rateFactor; }
    // The rate reduction ("quality", 0.05..1) of the voices and effects.
    void setRateFactor(float factor);
    // Codes outside the option's table (0 "Fast" to 4) are taken as its nearest end.
    void setResamplingQuality(int32_t code);
    int32_t getResamplingQuality() const { return resamplingQuality; }
    // Every program's effect rows and the global sends to the rate (the host's when 0).
    void setEffectsSampleRate(double rate);
    // A program's effect rows to the rate the voices run at; rows made since
    // the last rate change start at a default rate.
    void applyEffectsRate(VstSamplerPatch& program);
    // The rate the voices render at: the host's, reduced by the rate factor.
    double voicesRate() const;
    float takePerformancePeak() { return 0.0f; }
    // Bit n for each channel a voice started on since the last call (the
    // editor's activity lamps); the audio thread only sets bits.
    uint32_t takeChannelActivity() { return channelActivity.exchange(0, std::memory_order_acq_rel); }
    bool hasMissingSamples() const;

    // ---- Audition (the editor's preview, mixed into outputs 1 and 2) ----
    bool auditionZone(VstSample* zone, float gain, bool loop);
    bool startAudition(const float* frames, int32_t channels, int32_t loopStart, int32_t loopEnd, int32_t length,
                       float gain, bool loop);
    float* prepareAudition(int32_t length);
    bool startPreparedAudition(int32_t channels, int32_t position, int32_t loopStart, int32_t loopEnd);
    void stopAudition() { audition.stop(); }
    void stopPlaying() { audition.stopPlaying(); }
    const VstAuditionPlayer& getAuditionPlayer() const { return audition; }

    // ---- Zone parameters by host index and MIDI controllers (VstSamplerParams.cpp) ----
    static constexpr int32_t kFirstZoneParameter = 128;
    // The zone's output (its channels or an effect bus).
    static constexpr int32_t kZoneOutputParameter = 5;
    // Numbers 10000..10007: quick control 0..7 of the channel's program.
    void setQuickControl(int32_t channel, int32_t number, float value, bool fromHost);
    // The full name of zone parameter j (0..256) as the template zone gives it; false without one.
    bool getZoneParameterName(int32_t j, std::string& name) const;
    // The parameters as the editor's values know them: the 128 global ones,
    // then the 257 zone parameters of the edit zone (index 128 + j), by their
    // whole names (hosts see them cut to 8 bytes, and blocks past the first
    // lack the last zone parameters).
    static constexpr int32_t kEditorParameterCount = kFirstZoneParameter + 257;
    virtual bool getEditorParameterName(int32_t index, std::string& name);
    float getEditorParameter(int32_t index);
    // The edit zone's parameter j (0..256): unless from the host, the host is told
    // through the edit channel's block first; 0 / nothing without an edit zone.
    void setZoneParameter(int32_t j, float value, bool fromHost);
    float getZoneParameter(int32_t j) const;
    // The host parameter of the edit zone's parameter j in the edit channel's
    // block (an alias 239..242 as the point it stands for); -1 when it has none.
    int32_t getZoneHostIndex(int32_t j) const;
    // The host's bracket around an editor gesture on zone parameter j: under
    // its host parameter, or only the sampler's gesture flag when it has none.
    void beginZoneParameterEdit(int32_t j);
    void endZoneParameterEdit(int32_t j);
    // The host's edit bracket; a begun gesture makes the next zone change start a relative edit.
    bool beginEdit(int32_t index) override;
    bool endEdit(int32_t index) override;
    void setEditGesture(bool on);
    VstSample* getTemplateZone() const { return templateZone; }
    bool getMidiKeyName(int32_t channel, vst::MidiKeyName* name) override;
    // Audio thread: a controller change, after the voices have taken it.
    void applyMidiController(int32_t channel, int32_t number, int32_t value);
    bool receivesMidiControllers() const { return (optionFlags.load(std::memory_order_relaxed) & kReceiveMidiController) != 0; }
    void setReceiveMidiControllers(bool on);
    void setMidiLearn(bool on) { midiLearn.store(on, std::memory_order_relaxed); }
    bool isMidiLearn() const { return midiLearn.load(std::memory_order_relaxed); }
    // The options page's flags: zones move only with Shift held; the tempo
    // of tempo-synced modulation is our own rather than the host's.
    void setMoveOnlyWithShift(bool on) { moveOnlyWithShift = on; }
    bool isMoveOnlyWithShift() const { return moveOnlyWithShift; }
    void setUseGlobalTempo(bool on) { ownTempo.store(on, std::memory_order_relaxed); }
    bool usesGlobalTempo() const { return ownTempo.load(std::memory_order_relaxed); }
    void setGlobalTempo(float bpm) { globalTempo.store(bpm, std::memory_order_relaxed); }
    float getGlobalTempo() const { return globalTempo.load(std::memory_order_relaxed); }
    int32_t getForcedProcessLevel() const { return forcedProcessLevel.load(std::memory_order_relaxed); }
    // The voices' gain smoothing time, seconds (5 to 200 ms); the voices take
    // it before their next block, the bank stores it.
    void setSmoothVolume(float seconds);
    float getSmoothVolume() const { return smoothVolume; }
    // The voice-steal settings of the voice groups' split mode: the split key
    // and how many voices below it may sound before the quietest of them is
    // taken. They live with the voice groups (remade with the programs) and
    // reach the audio thread before its next block; false without the groups.
    bool setStealKeySplit(int32_t key);
    bool setStealKeyCount(int32_t count);
    bool getVoiceStealSettings(int32_t& keySplit, int32_t& keyCount) const;
    // "controllers.ini" in the plug-in's settings folder; empty when that folder cannot be had.
    static std::string controllerFilePath();
    // GUI thread: a changed MIDI controller assignment goes to the controller
    // file at once; a failed write is told once (the file named) and tried again.
    bool storeControllerAssignments();

protected:
    static constexpr int32_t kFullQualityExport = 0x4;
    static constexpr int32_t kReceiveMidiController = 0x8;
    float getZoneHostParameter(int32_t index);
    void setZoneHostParameter(int32_t index, float value);
    // `written`: the audio thread has given the value to the zones it plays,
    // so it goes to every zone even where the reading zone holds it already.
    void applyZoneHostParameter(int32_t index, float value, bool written = false);
    // The audio thread's set and read, on the zones of the key map the
    // channel plays; false when the value is what the channel's zones hold.
    bool automateOnAudioThread(int32_t index, float value);
    float readOnAudioThread(int32_t index);
    VstSamplerVoices* liveSamplerVoices() const;
    void getZoneHostDisplay(int32_t index, char* text);
    // Idle work: the controller changes and host automation the audio thread handed over.
    void applyPendingParameterChanges();
    bool controllerStoreFailed = false;
    // While queued changes are applied: the key maps are refreshed once after them.
    std::atomic<bool> keyMapRefreshDeferred{false};
    bool onAudioThread() const { return audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    bool isAudioThread() const override { return onAudioThread(); }
    void noteAudioThread() { audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    void makeTemplateZone();
    void dropTemplateZone();
    // The allocator, whose controller handling ends in applyMidiController.
    std::unique_ptr<VstSamplerVoices> makeVoices(ISamplerVoiceHost* host, int32_t voiceCount);
    ISamplerVoiceHost* getVoiceHost() const;
    // The "General" settings the voices are made with.
    static constexpr const char* kGeneralGroup = "General";
    static constexpr int32_t kMaxVoiceCount = 1024;
    static int32_t readMaxVoices();

    virtual bool setOutputConfiguration();
    virtual bool resetAll();
    virtual void resetPrograms();
    virtual void releaseContents();

    struct QueuedEvent
    {
        int16_t kind, channel, number, value;
    };
    // A GUI event (kind 2 controller, 3 pitch bend) for the next block; the
    // number waiting before it (the queue's size when full: nothing queued).
    int32_t queueEvent(int16_t kind, int32_t channel, int32_t number, int32_t value);

    char programName[64] = "Tessel";
    // What the voices read on the audio thread while the host's thread sets
    // it (parameters, chunk loads) is atomic; each value stands on its own.
    std::atomic<double> masterGain{1.0};
    std::atomic<double> tuningOffset{0.0};
    std::atomic<float> volumeSensitivity{0.0f};
    std::atomic<float> globalTempo{120.0f};
    std::atomic<float> channelLevels[kNumChannels];
    std::atomic<float> channelPans[kNumChannels];
    int32_t channelPrograms[kNumChannels];
    std::atomic<int32_t> channelOutputs[kNumChannels];
    int32_t reportedPrograms[kNumChannels];
    std::string channelNameCache[kNumChannels];
    bool channelNameReported[kNumChannels] = {};

    // The note queue is a single-producer ring: the GUI thread writes entries
    // then publishes the write count; the audio thread consumes up to it.
    QueuedEvent noteQueue[kNoteQueueSize];
    std::atomic<uint32_t> noteQueueWrite{0};
    std::atomic<uint32_t> noteQueueRead{0};
    // Pending pedal packed into one word: bit 31 pending, bit 16 on, bits 8-15 channel, bits 0-7 kind.
    std::atomic<uint32_t> pendingPedal{0};

    // What the voices read of the plug-in, with the voice groups of the 128
    // programs; made with each allocator, so an allocator replaced while the
    // audio thread runs takes its groups and node pool along.
    class VoiceHost;
    std::unique_ptr<VoiceHost> voiceHost;
    // The allocator and host the audio thread uses; swapped as one pointer.
    std::atomic<VoiceHost*> liveVoices{nullptr};
    // `voices` as the sampler's voices; set up again when the host changes
    // the rate or block size.
    VstSamplerVoices* samplerVoices = nullptr;

    std::unique_ptr<VstSamplerPatch> root;
    // Holds copies of zones from the pool, so it goes before the pool.
    std::unique_ptr<VstSamplerClipboard> clipboard;
    // Read by the audio thread; replaced programs are freed only after it
    // has left every block that may have seen them (audioEpoch).
    std::atomic<VstSamplerPatch*> programs[kNumPrograms] = {};
    VstSamplerPatch* editPatch = nullptr;
    VstSample* editZone = nullptr;
    std::vector<VstSample*> modulationEditZones;
    int32_t modulationEditDepth = 0;
    VstSamplesPool* samplesPool = nullptr;
    std::unique_ptr<VsEffectSlots> globalSends;
    // What the audio thread reads of globalSends; the row it replaces goes
    // after the block that may still process it.
    std::atomic<VsEffectSlots*> liveGlobalSends{nullptr};
    // The effects' rate the voices asked for (negative: none); idle work applies it.
    std::atomic<double> requestedEffectRate{-1.0};
    int16_t channelRecords[kNumChannels][kChannelRecordSize];
    AudioEpoch audioEpoch;
    VstAuditionPlayer audition{audioEpoch};

    // Edit state.
    int32_t announcedChannel = -1;
    bool relativeEditMode = false;
    bool selectedOnlyMode = true;
    bool keyActivatesSample = false;
    bool moveOnlyWithShift = false;
    bool relativeEditActive = false;
    bool gestureBegun = false;
    bool envelopeEdit = false;
    double referenceValue = 0.0;
    // Each zone's own value of the parameter when the relative edit began.
    std::unordered_map<const VstSample*, float> zoneReferences;
    bool suppressOutputQuestion = false;
    bool loadingProgram = false;
    bool loadingBank = false;
    std::atomic<bool> ownTempo{false};
    double keyTuning[128] = {};
    std::atomic<bool> effectsActive{false};
    std::atomic<uint32_t> channelActivity{0};
    std::atomic<bool> anyEffectInUse{false};
    std::atomic<bool> sendEffectsInUse{false};
    void resetChannelRecords();
    void setChannelRange(int32_t c, int32_t at, int32_t low, int32_t high);
    void takeReferenceSnapshot(VstSamplerPatch* scope, VstSample* reference, int32_t j);
    void applyToZones(VstSamplerPatch* patch, int32_t j, float value, int32_t depth);

    // Made by resetPrograms, before processing starts; the audio thread
    // reaches it through process and processEvents, other threads only by
    // posting to it.
    std::unique_ptr<Voicer> voices;

    struct GlobalSection;
    bool readGlobalSection(VstFileStream& stream, GlobalSection& global);
    // False when the editor keeps the running output configuration for a bank made with others.
    bool confirmOutputCounts(int32_t mono, int32_t stereo, int32_t surround);
    bool writeGlobalSection(VstFileStream& stream);
    void takePrograms(std::unique_ptr<VstSamplerPatch> newRoot);
    // Every program slot's key map for the voices, so a MIDI program change selects a built one.
    void publishProgramSlots();
    // Channels whose MIDI program change the idle pass is applying. Idle
    // work (the plug-in's own timer among it) and loads read and write these;
    // atomic for callers that come without the GUI lock.
    std::atomic<uint32_t> programChangesInHand{0};
    // When each program's audio began loading (-1: in, or not wanted); the
    // voices hear it is in once the files' first pages are in the cache.
    std::atomic<int64_t> audioComingSince[kNumPrograms];
    void markArrivedPrograms();
    // The programs whose audio stays loaded: those the channels play.
    void markPlayablePrograms(bool* played) const;
    std::unique_ptr<VstSamplerPatch> makeRoot() const;
    bool loadBankIntoList(VstFileStream& stream, int32_t count, int32_t voiceGroups, VstSamplerPatch* const* list);
    // Puts a new patch in place of program `number` and frees the old one
    // once the audio thread has left it.
    VstSamplerPatch* replaceProgram(int32_t number, std::unique_ptr<VstSamplerPatch> patch);
    std::string hostChunkFileName();
    template <typename Load>
    bool readProgramFile(const char* path, Load load);

    // What the last getChunk handed the host; kept until the next getChunk or effClose.
    std::unique_ptr<VstMemoryStream> chunkStream;
    std::string chunkFilePath;
    // Set by a chunk write whose memory ran out.
    bool chunkOutOfMemory = false;
    bool chunkTooLarge = false; // the content went past what a chunk may carry
    // Why the last bank or program load was refused (a text of its own, untranslated); null when none said.
    const char* loadRefusal = nullptr;
    bool refuseLoad(const char* reason)
    {
        if (!loadRefusal)
            loadRefusal = reason;
        return false;
    }
    // A refused load is told on stderr at once and in the editor's alert at
    // its next idle pass once it is open, after the host's call returned.
    void reportRefusedLoad(const std::string& message);
    void showPendingLoadMessage();
    std::string pendingLoadMessage;
    bool showingLoadMessage = false;
    std::string moduleDirectory;
    // Read by the audio thread (receive MIDI controllers), so one atomic word.
    std::atomic<int32_t> optionFlags{1};
    double preloadSeconds = 0.7;
    float rateFactor = 1.0f;
    // The voices' interpolation code as they play it; new voices start with "Good".
    static constexpr int32_t kDefaultResamplingQuality = 1;
    int32_t resamplingQuality = kDefaultResamplingQuality;
    float smoothVolume = 0.05f;
    int32_t voiceGroupsOfLastBank = 16;
    vst::VstTimeInfo* timeInfo = nullptr;
    int32_t monoOutputs = 4, stereoOutputs = 4, surroundOutputs = 1;
    std::vector<uint8_t> outputPairFlags;
    std::vector<uint8_t> busFlags;
    bool changed = true;
    bool firstOpen = true;
    int32_t bypass = 0;
    std::atomic<int32_t> forcedProcessLevel{0};
    int32_t editChannel = 0;
    // Time of the host's last idle call; the plug-in's own idle timer runs
    // only while the host sends none.
    std::atomic<int64_t> lastHostIdleMs{0};

    static constexpr int kIdleTimerMs = 50;
    // The host's idle calls count as stopped after this long without one;
    // while they come, the timer's thread wakes this seldom to look.
    static constexpr int64_t kHostIdleGoneMs = 10 * kIdleTimerMs;
    // While the editor is open and its own idle watches the host's calls
    // (and does this work when they stop), the timer looks this seldom.
    static constexpr int64_t kEditorWatchesMs = 5000;
    bool editorIdlesItself = false;
    std::atomic<bool> editorWatches{false};
    void startIdleTimer();
    void stopIdleTimer();
    // Every host call (the audio thread's too) counts here. Idle work only
    // ever comes from the host's calls: once a whole period went by without
    // one, the timer sleeps until the next call rings it.
    void noteHostCall()
    {
        hostCalls.fetch_add(1, std::memory_order_seq_cst);
        if (idleTimerAsleep.load(std::memory_order_seq_cst) && idleTimerAsleep.exchange(false))
            idleTimerWake.ring();
    }
    std::thread idleTimer;
    std::atomic<bool> idleTimerStop{false};
    std::atomic<uint32_t> hostCalls{0};
    uint32_t editingHostCalls = 0; // under the GUI lock
    bool idleWorkFresh = false;
    std::atomic<bool> idleTimerAsleep{false};
    platform::WakeSignal idleTimerWake;

    // Names, labels and text input of the zone parameters; belongs to no patch.
    VstSample* templateZone = nullptr;
    // Changes the audio thread may not apply to the program tree, applied at idle.
    ControllerChangeQueue controllerChanges;
    ControllerChangeQueue automationChanges;
    // Host parameters set off the GUI thread, a bit each: the editor's value
    // lists belong to the GUI thread, which tells the editor of them at its
    // next idle pass, after their changes are applied.
    std::atomic<uint32_t> parametersForEditor[(kNumParameters + 31) / 32] = {};
    std::atomic<bool> parametersForEditorMarked{false};
    void tellEditorOfParameter(int32_t index, float value);
    // The editor's index of host parameter `index` (a zone parameter of a
    // channel playing what the editor shows as 128 + its number); -1 when
    // the editor shows nothing of it.
    int32_t editorIndexOfParameter(int32_t index);
    // The value a host set last for each zone parameter: the idle pass gives
    // the zones this one whatever the queue held before it, so it never
    // takes back a later value the audio thread already set.
    std::atomic<float> hostZoneValues[kNumParameters - kFirstZoneParameter] = {};
    // The audio thread is inside processReplacing or processEvents: its
    // parameter calls between blocks bracket themselves, those inside do not.
    std::atomic<bool> insideBlock{false};
    class BetweenBlocks;
    std::atomic<std::thread::id> audioThread{};
    std::atomic<bool> midiLearn{false};
};

class Tessel : public VstSampler
{
public:
    explicit Tessel(vst::HostCallback host);
    ~Tessel() override;

    void open() override;
    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    int32_t canDo(char* text) override;
    void getParameterName(int32_t index, char* text) override;
    bool getEditorParameterName(int32_t index, std::string& name) override;
    void getParameterLabel(int32_t index, char* text) override;
    bool string2parameter(int32_t index, char* text) override;
    // Files and chunks of the sampler's earlier names are taken too.
    bool acceptsPlugInId(int32_t id) override;
    bool acceptsProgramId(int32_t id) override;
    bool getOutputProperties(int32_t index, vst::VstPinProperties* properties) override;

    static int32_t getInstanceCount();
    // Run when the module is unloaded.
    static void runGlobalTeardown();

    // The editor layer's process-wide start-up: each instance is handed to it
    // when made (the first one initialises the process) and when destroyed;
    // release runs at module unload. Without them the framework's start-up
    // hooks run alone.
    struct GlobalsHooks
    {
        void (*startInstance)(AudioEffect* effect);
        void (*stopInstance)(AudioEffect* effect);
        void (*release)();
        // The host has closed the last instance; the module stays loaded.
        void (*lastClosed)();
    };
    static void setGlobalsHooks(const GlobalsHooks* hooks);
    static const GlobalsHooks* getGlobalsHooks();
};

class VstSamplerEdit : public Tessel
{
public:
    explicit VstSamplerEdit(vst::HostCallback host) : Tessel(host) {}
    // The editor goes first, while the sampler it shows still lives.
    ~VstSamplerEdit() override;
    IVsEditor* getEditorController() override { return editorController.load(std::memory_order_acquire); }
    // Installed by the editor once it exists; null until then. The voices call
    // the editor on the audio thread, so an editor taken away may be destroyed
    // only once this returns.
    void setEditorController(IVsEditor* controller)
    {
        IVsEditor* old = editorController.exchange(controller, std::memory_order_acq_rel);
        if (old && old != controller)
            audioEpoch.synchronize();
    }

private:
    std::atomic<IVsEditor*> editorController{nullptr};
};

// The bracket of VstSampler::beginModulationEdit / endModulationEdit.
class ModulationEdit
{
public:
    explicit ModulationEdit(VstSampler* s) : sampler(s)
    {
        if (sampler)
            sampler->beginModulationEdit();
    }
    ~ModulationEdit()
    {
        if (sampler)
            sampler->endModulationEdit();
    }
    ModulationEdit(const ModulationEdit&) = delete;
    ModulationEdit& operator=(const ModulationEdit&) = delete;

private:
    VstSampler* sampler;
};
