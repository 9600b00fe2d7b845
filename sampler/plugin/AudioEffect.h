#pragma once
// The two base classes through which the plug-in answers a VST 2.4 host.
// AudioEffect owns the effect record the host holds and turns dispatcher
// calls 0 to 24 into virtual operations; AudioEffectX adds 25 to 79 and one
// wrapper per host-callback opcode the plug-in sends.

#include <atomic>
#include <cstdint>

#include "platform/vst/Vst2.h"

class AEffEditor;

class AudioEffect
{
public:
    AudioEffect(vst::HostCallback host, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t size) { blockSize = size; }
    virtual void processReplacing(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t frames) {}
    virtual void setParameter(int32_t index, float value) {}
    virtual float getParameter(int32_t index) { return 0.0f; }
    virtual void setParameterAutomated(int32_t index, float value);
    virtual int32_t getProgram() { return curProgram; }
    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual void setProgramName(char* name) {}
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(int32_t index, char* text) { *text = 0; }
    virtual void getParameterDisplay(int32_t index, char* text) { *text = 0; }
    virtual void getParameterName(int32_t index, char* text) { *text = 0; }
    virtual int32_t getChunk(void** data, bool isPreset) { return 0; }
    virtual int32_t setChunk(void* data, int32_t size, bool isPreset) { return 0; }

    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(int32_t count) { cEffect.numInputs = count; }
    void setNumOutputs(int32_t count) { cEffect.numOutputs = count; }
    void canProcessReplacing(bool state) { setFlag(vst::effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state) { setFlag(vst::effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state) { setFlag(vst::effFlagsProgramChunks, state); }
    void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
    void hasVu(bool state) { setFlag(vst::effFlagsHasVu, state); }
    void hasClip(bool state) { setFlag(vst::effFlagsHasClip, state); }
    void canMono(bool state) { setFlag(vst::effFlagsCanMono, state); }
    void setRealtimeQualities(int32_t qualities) { cEffect.realQualities = qualities; }
    void setOfflineQualities(int32_t qualities) { cEffect.offQualities = qualities; }

    // Stores the editor (owned) and sets or clears the has-editor flag.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }
    vst::AEffect* getAeffect() { return &cEffect; }
    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    virtual int32_t getMasterVersion();
    virtual int32_t getCurrentUniqueId();
    virtual void masterIdle();
    virtual bool isInputConnected(int32_t index);
    virtual bool isOutputConnected(int32_t index);

    // The obsolete meter: no level.
    virtual float getVu() { return 0.0f; }

    // Eight-character number texts of the host's parameter displays.
    static void float2string(float value, char* text, int32_t maxLength);
    static void int2string(int32_t value, char* text, int32_t maxLength);
    void dB2string(float value, char* text, int32_t maxLength);
    void Hz2string(float samples, char* text, int32_t maxLength);
    void ms2string(float samples, char* text, int32_t maxLength);

    // The thread that renders, which never takes the GUI lock.
    virtual bool isAudioThread() const { return false; }
    // Host calls our own idle timer's pass could not make (they belong to
    // the host's thread), made now on the host's thread.
    void sendDeferredHostCalls();

    // The object behind a record the host passes back.
    static AudioEffect* fromRecord(vst::AEffect* effect) { return effect ? static_cast<AudioEffect*>(effect->object) : nullptr; }

    // Runs after the host's effClose has deleted an instance, still under the
    // GUI lock: the module lets go of what it holds once no instance is left.
    using ClosedHook = void (*)();
    static void setClosedHook(ClosedHook hook);

protected:
    void setFlag(int32_t flag, bool state) { cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag); }
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

    vst::HostCallback audioMaster;
    AEffEditor* editor = nullptr;
    // The last window size asked for by our own idle timer's pass (width in
    // the high half), -1 for none; a display update it asked for.
    std::atomic<int64_t> deferredSize{-1};
    std::atomic<bool> deferredDisplay{false};
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram = 0;
    vst::AEffect cEffect;
};

class AudioEffectX : public AudioEffect
{
public:
    using AudioEffect::AudioEffect;

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
    void resume() override;

    // The host's knob mode goes to the GUI's process-wide setting, which
    // refuses a mode it does not know; the GUI layer installs the handler
    // at start-up (no handler: the request changes nothing).
    using KnobModeHandler = bool (*)(int32_t mode);
    static void setKnobModeHandler(KnobModeHandler handler);

    virtual bool canParameterBeAutomated(int32_t index) { return true; }
    virtual bool string2parameter(int32_t index, char* text) { return false; }
    virtual bool getParameterProperties(int32_t index, void* properties) { return false; }
    virtual bool beginEdit(int32_t index);
    virtual bool endEdit(int32_t index);
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual int32_t beginLoadBank(vst::VstPatchChunkInfo* info) { return 0; }
    virtual int32_t beginLoadProgram(vst::VstPatchChunkInfo* info) { return 0; }
    virtual bool ioChanged();
    virtual double updateSampleRate();
    virtual int32_t updateBlockSize();
    virtual int32_t getInputLatency();
    virtual int32_t getOutputLatency();
    virtual bool getInputProperties(int32_t index, vst::VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties(int32_t index, vst::VstPinProperties* properties) { return false; }
    virtual bool setSpeakerArrangement(vst::VstSpeakerArrangement* input, vst::VstSpeakerArrangement* output) { return false; }
    virtual bool getSpeakerArrangement(vst::VstSpeakerArrangement** input, vst::VstSpeakerArrangement** output);
    virtual bool setBypass(bool on) { return false; }
    virtual bool setPanLaw(int32_t type, float value) { return false; }
    virtual bool setProcessPrecision(int32_t precision) { return false; }
    virtual int32_t getNumMidiInputChannels() { return 0; }
    virtual int32_t getNumMidiOutputChannels() { return 0; }
    virtual vst::VstTimeInfo* getTimeInfo(int32_t filter);
    virtual int32_t getCurrentProcessLevel();
    virtual int32_t getAutomationState();
    virtual int32_t processEvents(vst::VstEvents* events) { return 0; }
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }
    virtual bool processVariableIo(void* io) { return false; }
    virtual int32_t setTotalSampleToProcess(int32_t value) { return value; }
    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual int32_t getHostVendorVersion();
    virtual intptr_t hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
    virtual int32_t canHostDo(char* text);
    virtual int32_t getHostLanguage();
    void isSynth(bool state) { setFlag(vst::effFlagsIsSynth, state); }
    void noTail(bool state) { setFlag(vst::effFlagsNoSoundInStop, state); }
    virtual int32_t getGetTailSize() { return 0; }
    virtual void* getDirectory();
    virtual bool getEffectName(char* name) { return false; }
    virtual bool getVendorString(char* text) { return false; }
    virtual bool getProductString(char* text) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) { return 0; }
    virtual int32_t canDo(char* text) { return 0; }
    virtual int32_t getVstVersion() { return 2400; }
    virtual int32_t getPlugCategory();
    virtual int32_t getMidiProgramName(int32_t channel, vst::MidiProgramName* name) { return 0; }
    virtual int32_t getCurrentMidiProgram(int32_t channel, vst::MidiProgramName* name) { return -1; }
    virtual int32_t getMidiProgramCategory(int32_t channel, vst::MidiProgramCategory* category) { return 0; }
    virtual bool hasMidiProgramsChanged(int32_t channel) { return false; }
    virtual bool getMidiKeyName(int32_t channel, vst::MidiKeyName* name) { return false; }
    virtual bool updateDisplay();
    virtual bool sizeWindow(int32_t width, int32_t height);
    virtual int32_t getNextShellPlugin(char* name) { return 0; }
    virtual bool offlineNotify(void* audioFiles, int32_t count, bool start) { return false; }
    virtual bool offlinePrepare(void* offline, int32_t count) { return false; }
    virtual bool offlineRun(void* offline, int32_t count) { return false; }
    virtual int32_t wantEvents(int32_t filter = 1);
    virtual bool needIdle();
    virtual bool hostEditFile(char* path);

    // Speaker arrangements the plug-in owns: a type, a count and one
    // speaker record per channel, allocated to the count.
    virtual bool allocateArrangement(vst::VstSpeakerArrangement** place, int32_t channels);
    virtual bool deallocateArrangement(vst::VstSpeakerArrangement** place);
    virtual bool copySpeaker(vst::VstSpeakerProperties* to, const vst::VstSpeakerProperties* from);
    virtual bool matchArrangement(vst::VstSpeakerArrangement** to, const vst::VstSpeakerArrangement* from);

    virtual bool offlineRead(vst::VstOfflineTask* offline, int32_t option, bool readSource = true);
    virtual bool offlineWrite(vst::VstOfflineTask* offline, int32_t option);
    virtual bool offlineStart(vst::VstAudioFile* files, int32_t count, int32_t newCount);
    virtual bool offlineGetCurrentPass();
    virtual bool offlineGetCurrentMetaPass();
    virtual int32_t offlineGetNumPasses() { return 0; }
    virtual int32_t offlineGetNumMetaPasses() { return 0; }

    virtual int32_t tempoAt(int32_t position);
    virtual int32_t getNumAutomatableParameters();
    virtual int32_t getParameterQuantization();
    virtual int32_t getNumCategories() { return 1; }
    virtual bool copyProgram(int32_t destination) { return false; }
    virtual vst::AEffect* getPreviousPlug();
    virtual vst::AEffect* getNextPlug();
    virtual void inputConnected(int32_t index, bool state) {}
    virtual void outputConnected(int32_t index, bool state) {}
    virtual int32_t willProcessReplacing();
    void wantAsyncOperation(bool state) { setFlag(vst::effFlagsExtIsAsync, state); }
    void hasExternalBuffer(bool state) { setFlag(vst::effFlagsExtHasBuffer, state); }
    virtual int32_t reportCurrentPosition() { return 0; }
    virtual float* reportDestinationBuffer() { return nullptr; }
    virtual bool setOutputSamplerate(float rate);
    virtual vst::VstSpeakerArrangement* getInputSpeakerArrangement();
    virtual vst::VstSpeakerArrangement* getOutputSpeakerArrangement();
    virtual void* openWindow(vst::VstWindow* window);
    virtual bool closeWindow(vst::VstWindow* window);
    virtual void setBlockSizeAndSampleRate(int32_t size, float rate)
    {
        blockSize = size;
        sampleRate = rate;
    }
    virtual bool getErrorText(char* text) { return false; }
    virtual void* getIcon() { return nullptr; }
    virtual bool setViewPosition(int32_t x, int32_t y) { return false; }
    virtual int32_t fxIdle() { return 0; }
    virtual bool keysRequired() { return false; }
    // The path of the chunk file the host loads or saves.
    virtual bool getChunkFile(void* path);
    // The host's own file dialog; close is due after every open, whatever
    // open answered.
    virtual bool openFileSelector(vst::VstFileSelect* select);
    virtual bool closeFileSelector(vst::VstFileSelect* select);
};
