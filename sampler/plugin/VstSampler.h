#pragma once
// The plug-in object: VstSampler answers the host and runs the audio block;
// Tessel is the product (its names, capabilities and output pins);
// VstSamplerEdit is what the entry builds and reaches the editor controller.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "sampler/files/VstFileStream.h"
#include "sampler/plugin/AudioEffect.h"
#include "sampler/plugin/IVsEditor.h"

class VstSamplerPatch;
class VstFileStream;
class Voicer;
class VstMemoryStream;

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

    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    int32_t processEvents(vst::VstEvents* events) override;
    virtual void process(float** inputs, float** outputs, int32_t frames);
    // Idle work of the GUI thread: deferred frees and program changes from MIDI.
    virtual int32_t processIdle();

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
    bool saveBankChunk(VstFileStream& stream);
    bool loadBankChunk(VstFileStream& stream);
    bool saveProgramChunk(VstFileStream& stream, int32_t program);
    bool loadProgramChunk(VstFileStream& stream, int32_t program);
    bool saveProgramFile(const char* path, int32_t program);
    bool loadProgramFile(const char* path, int32_t program);
    bool saveBankFile(const char* path);
    bool loadBankFile(const char* path);
    int32_t getUsedProgramCount(bool usedOnly) const;
    // "tesseldef.fxb" in the plug-in's own folder; false when it is missing or refused.
    bool loadDefaultBank();
    bool saveAsDefaultBank();
    // The full path of the plug-in's module file.
    void* getDirectory() override;
    virtual bool acceptsPlugInId(int32_t id) { return id == cEffect.uniqueID; }
    virtual bool acceptsProgramId(int32_t id) { return id == vst::fourCC("Tess") || id == vst::fourCC("Qz7k"); }
    const std::string& getChunkFilePath() const { return chunkFilePath; }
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
    void queuePedal(int32_t kind, int32_t channel, bool on);

    bool programsExist() const { return root != nullptr; }
    VstSamplerPatch* getProgramPatch(int32_t program) const;
    int32_t getChannelProgram(int32_t channel) const { return channelPrograms[channel]; }
    int32_t getBusCount() const { return int32_t(busFlags.size()); }
    bool isBusEnabled(int32_t bus) const { return bus >= 0 && bus < getBusCount() && busFlags[size_t(bus)] != 0; }
    // The voice allocator; null before effOpen.
    Voicer* getVoicer() const { return voices.get(); }
    int32_t getOutputCount(int32_t kind) const { return kind == 0 ? monoOutputs : kind == 1 ? stereoOutputs : surroundOutputs; }

protected:
    virtual bool setOutputConfiguration();
    virtual bool resetAll();
    virtual void resetPrograms();
    virtual void releaseContents();

    struct QueuedEvent
    {
        int16_t kind, channel, number, value;
    };

    char programName[64] = "Tessel";
    double masterGain = 1.0;
    double tuningOffset = 0.0;
    float volumeSensitivity = 0.0f;
    float globalTempo = 120.0f;
    float channelLevels[kNumChannels];
    float channelPans[kNumChannels];
    int32_t channelPrograms[kNumChannels];
    int32_t channelOutputs[kNumChannels];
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

    std::unique_ptr<VstSamplerPatch> root;
    VstSamplerPatch* programs[kNumPrograms] = {};
    VstSamplerPatch* editPatch = nullptr;

    // Made by resetPrograms, before processing starts; the audio thread
    // reaches it through process and processEvents, other threads only by
    // posting to it.
    std::unique_ptr<Voicer> voices;

    struct GlobalSection;
    bool readGlobalSection(VstFileStream& stream, GlobalSection& global);
    bool writeGlobalSection(VstFileStream& stream);
    void takePrograms(std::unique_ptr<VstSamplerPatch> newRoot);
    std::string hostChunkFileName();

    // What the last getChunk handed the host; kept until the next getChunk or effClose.
    std::unique_ptr<VstMemoryStream> chunkStream;
    std::string chunkFilePath;
    std::string moduleDirectory;
    int32_t optionFlags = 1;
    double preloadSeconds = 0.7;
    float rateFactor = 1.0f;
    int32_t resamplingQuality = 0;
    float smoothVolume = 0.05f;
    int32_t voiceGroupsOfLastBank = 16;
    vst::VstTimeInfo* timeInfo = nullptr;
    int32_t monoOutputs = 4, stereoOutputs = 4, surroundOutputs = 1;
    std::vector<uint8_t> outputPairFlags;
    std::vector<uint8_t> busFlags;
    bool changed = true;
    bool firstOpen = true;
    int32_t bypass = 0;
    int32_t forcedProcessLevel = 0;
    int32_t editChannel = 0;
    // Time of the host's last idle call; the plug-in's own idle timer runs
    // only while the host sends none.
    std::atomic<int64_t> lastHostIdleMs{0};

    static constexpr int kIdleTimerMs = 50;
    void startIdleTimer();
    void stopIdleTimer();
    std::recursive_mutex guiLock;
    std::thread idleTimer;
    std::atomic<bool> idleTimerStop{false};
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
    void getParameterLabel(int32_t index, char* text) override;
    bool string2parameter(int32_t index, char* text) override;
    // Files and chunks of the sampler's earlier names are taken too.
    bool acceptsPlugInId(int32_t id) override;
    bool acceptsProgramId(int32_t id) override;
    bool getOutputProperties(int32_t index, vst::VstPinProperties* properties) override;

    static int32_t getInstanceCount();
    // Run when the module is unloaded.
    static void runGlobalTeardown();
};

class VstSamplerEdit : public Tessel
{
public:
    explicit VstSamplerEdit(vst::HostCallback host) : Tessel(host) {}
    IVsEditor* getEditorController() override { return editorController.load(std::memory_order_acquire); }
    // Installed by the editor once it exists; null until then.
    void setEditorController(IVsEditor* controller) { editorController.store(controller, std::memory_order_release); }

private:
    std::atomic<IVsEditor*> editorController{nullptr};
};
