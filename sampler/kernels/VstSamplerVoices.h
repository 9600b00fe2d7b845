#pragma once
// The sampler's voice allocator: the allocator of generic voices with the
// sampler's 16 parts on top. A MIDI channel reaches every part that listens
// to it; a note-on starts one sampler voice per zone of the part's key map
// whose play-if expression holds. Rendering runs every voice into the
// outputs, the part buffers and the send pairs, then the effect rows.
//
// Threads: events and rendering run on the audio thread. Part settings and
// program assignments come from the dispatcher thread: settings are single
// atomic stores, key maps are published by pointer swap (the parts do it),
// a zone's new tuning or filter is posted to the voices that play it and
// taken by them at their next block, and buffers are remade only while
// processing is suspended.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/Voicer.h"
#include "sampler/kernels/ISamplerVoiceHost.h"
#include "sampler/kernels/RenderPace.h"
#include "sampler/kernels/TwoPolePair.h"
#include "sampler/kernels/VoiceRenderState.h"

class VstSamplerChannel;
class VstKeyMap;
class VstSamplerVoice;
class VstSamplesPool;
class VstSample;
class PatchTreeNode;
struct KeyMapCell;
struct PlayIfPartState;

class VstSamplerVoices : public Voicer
{
public:
    static constexpr int32_t kParts = 16;
    static constexpr int32_t kScratchBlocks = 48;

    VstSamplerVoices(ISamplerVoiceHost* host, vst::AEffect* effect, VstSamplesPool* pool, int32_t voiceCount,
                     double sampleRate, int32_t blockSize);
    ~VstSamplerVoices() override;

    // ---- Voicer ----
    void killAllVoices() override;
    void processEvents(vst::VstEvents* events) override;
    void render(float** inputs, float** outputs, int32_t frames) override;
    void processMidiEvent(const vst::VstMidiEvent* event, int32_t statusType) override;
    void noteOn(int32_t part, int32_t key, int32_t velocity, int32_t frameOffset, int32_t noteLength) override;
    void noteOff(int32_t part, int32_t key, int32_t frameOffset, bool all) override;
    void allNotesOff() override;
    void sustainPedal(int32_t part, int32_t value, int32_t frameOffset) override;
    void sostenutoPedal(int32_t part, int32_t value, int32_t frameOffset) override;
    void softPedal(int32_t part, int32_t value, int32_t frameOffset) override;
    void pitchBend(int32_t part, int32_t lsb, int32_t msb) override;
    void modWheel(int32_t part, int32_t value) override;
    void controller(int32_t part, int32_t number, int32_t value, int32_t frameOffset) override;
    void channelVolume(int32_t part, int32_t value) override;
    void channelPan(int32_t part, int32_t value) override;
    void programChange(int32_t part, int32_t program) override;
    void freeVoice(Voice* voice) override;

    // ---- Parts (dispatcher thread) ----
    VstSamplerChannel* getPart(int32_t part) const { return validPart(part) ? parts[part].get() : nullptr; }
    void setPartProgram(int32_t part, PatchTreeNode* program, bool force);
    // The program in slot `number` (null for none) and its key map, built
    // here so that a program change on the audio thread only selects it.
    void setProgramSlot(int32_t number, PatchTreeNode* program);
    PatchTreeNode* getPartProgram(int32_t part) const;
    // Whether program `number`'s audio is in memory. Notes after a program
    // change to a program without it sound once it is in, if still held.
    void setProgramAudioIn(int32_t number, bool in);
    bool isProgramAudioIn(int32_t number) const
    {
        return number >= 0 && number < kProgramSlots && slotAudioIn[number].load(std::memory_order_acquire);
    }
    void setChannelMidiChannel(int32_t part, int32_t channel);
    void setChannelKeyRange(int32_t part, int32_t low, int32_t high);
    void setChannelVelocityRange(int32_t part, int32_t low, int32_t high);
    void setChannelTranspose(int32_t part, int32_t semitones);
    // Key range 0..127, transpose 0, the part's own MIDI channel, a linear velocity curve.
    void resetPart(int32_t part);
    void clearPartMap(int32_t part);
    void clearMapsOfProgram(PatchTreeNode* program);
    void programChanged(PatchTreeNode* program);
    // Rebuilds the map of every part whose program's zones no longer match
    // it. Every edit of zone parameters ends here, and so does the editor's
    // idle pass after its commands (menus, undo), so no path plays a range
    // the zones no longer hold.
    void refreshKeyMaps();
    // The key-switch keys (and the lowest of them) of the parts that play the program.
    void updateLowestKey(PatchTreeNode* program);
    // Every voice playing the zone takes the zone's new tuning, or its new
    // cutoff and resonance, at its next block. Never on the audio thread.
    void updatePitchOfZone(VstSample* zone);
    void updateFilterOfZone(VstSample* zone);
    // Audio thread, inside a block bracket: the key map the part's notes read
    // (null for a part out of range), and the same updates as above for the
    // voices playing a zone the audio thread itself changed, taken at once.
    const VstKeyMap* playedKeyMap(int32_t part) const;
    void updatePitchOfZoneNow(VstSample* zone);
    void updateFilterOfZoneNow(VstSample* zone);
    // ---- Zones played while recording, kept in each part's record
    // (dispatcher thread; the audio thread only adds, without waiting) ----
    // Empties the records when a recording runs, then records; true.
    bool startRecordingUsedZones();
    // Stops recording; the zones recorded in all parts.
    int32_t stopRecordingUsedZones();
    void clearUsedZones();
    // Every part gives back the audio of its program's zones it did not record; true.
    bool unloadUnusedZones();
    bool isRecordingUsedZones() const { return recordingUsedZones.load(std::memory_order_acquire); }
    bool isSoloed(int32_t part) const;
    void setChannelSolo(int32_t part, bool exclusive);
    void setIgnoreProgramChange(bool on) { ignoreProgramChange.store(on, std::memory_order_relaxed); }
    // Release zones take the note-on velocity even when the note-off has one.
    void setNoteOffVeloToNoteOn(bool on) { noteOffVelocityToNoteOn.store(on, std::memory_order_relaxed); }
    bool isNoteOffVeloToNoteOn() const { return noteOffVelocityToNoteOn.load(std::memory_order_relaxed); }
    bool isIgnoringProgramChange() const { return ignoreProgramChange.load(std::memory_order_relaxed); }
    // The key that sends every part's key switch back to its first layer.
    void setResetKeySwitchKey(int32_t key) { resetKeySwitchKey.store(key, std::memory_order_relaxed); }
    int32_t getResetKeySwitchKey() const { return resetKeySwitchKey.load(std::memory_order_relaxed); }
    bool takeProgramChangePending() { return programChangePending.exchange(false, std::memory_order_acq_rel); }
    void reset();

    // ---- Rendering set-up (processing suspended) ----
    void setSampleRateAndBlockSize(double rate, int32_t size);
    void setRateFactor(double factor);
    // The factor the next block renders at.
    double getPendingRateFactor() const { return effectiveRateFactor.load(std::memory_order_acquire); }
    void setResamplingQuality(int32_t code);
    // From another thread while blocks render: the next block applies it.
    void postResamplingQuality(int32_t code) { pendingQuality.store(code, std::memory_order_release); }
    void setMaxFadeTime(float seconds) { shared.maxFadeTime = seconds; }
    // From another thread while blocks render: the next block applies it.
    void postMaxFadeTime(float seconds) { pendingFadeTime.store(seconds, std::memory_order_release); }
    // Never on the audio thread: it allocates.
    bool updateBusBuffers(bool needed);
    bool hasBusBuffers() const { return busBlock.load(std::memory_order_acquire) != nullptr; }
    // Audio thread: true when the bus buffers exist, else asks the next idle for them.
    bool useBusBuffers();

    // ---- For the voices (audio thread) ----
    const KeyMapCell* getCurrentCell() const { return currentCell; }
    // The zone being started takes over a held voice's envelopes (legato).
    bool isLegatoTaken() const { return legatoTaken; }
    const VoiceRenderShared& getShared() const { return shared; }
    // The pair two neighbouring two-pole voices filter in; null while
    // pairing is off or its buffers are missing.
    TwoPolePair* getTwoPolePair() { return pairing && twoPolePair.capacity > 0 ? &twoPolePair : nullptr; }
    // Voices render one after the other while it is off (the bit-exactness
    // tests compare the two).
    void setVoicePairing(bool on) { pairing = on; }
    // Tests hear the windows read in the page's format against float windows.
    void setPageFormatReads(bool on) { shared.pageFormatReads = on; }
    ISamplerVoiceHost* getHost() const { return host; }
    double getSampleRate() const { return shared.sampleRate; }
    int32_t getBlockSize() const { return blockSize; }
    int32_t getLastKey(int32_t part) const { return validPart(part) ? lastKey[part] : 36; }
    int32_t getFirstPartOfProgram(int32_t part) const { return validPart(part) ? firstPartOfProgram[part].load(std::memory_order_relaxed) : 0; }
    int32_t getPartController(int32_t part, int32_t number) const
    {
        return validPart(part) && number >= 0 && number < 128 ? partControllers[part][number] : 0;
    }
    // Send pair k (left, right) of the four; null while the scratch block is missing.
    float* const* getSendBuffers() const { return sendBuffers; }
    float* getPartBuffer(int32_t part, int32_t side) const;
    float* getBusBuffer(int32_t part, int32_t slot, int32_t side) const;
    void releaseQuietestOfZone(VstSample* zone, int32_t part, int32_t key);
    void voiceStolen(VstSamplerVoice* voice);
    void markOutputUsed(int32_t index)
    {
        if (index >= 0 && index < kMaxOutputs)
            outputTouched[index] = true;
    }
    // A zone the audio thread let go of; given back on the dispatcher thread
    // (collectRetiredZones), so that no zone is destroyed on the audio thread.
    void retireZone(VstSample* zone);
    void collectRetiredZones();
    // Dispatcher thread, at the host's idle: gives back retired zones and
    // makes the buffers the audio thread asked for.
    void idle();

    // ---- Observation (tests, display) ----
    int32_t getNoteOnCount(int32_t part, int32_t key) const
    {
        return validPart(part) && key >= 0 && key < 128 ? noteOnCount[part][key] : 0;
    }
    int32_t getKeySwitch(int32_t part) const { return validPart(part) ? keySwitch[part].load(std::memory_order_relaxed) : 0; }
    double getRateFactor() const { return shared.rateFactor; }
    bool hasScratch() const { return scratch != nullptr; }

    static bool validPart(int32_t part) { return part >= 0 && part < kParts; }
    static constexpr int32_t kProgramSlots = 128;
    IVsEditor* editor() const;

private:
    static constexpr int32_t kMaxOutputs = 64;
    void recordUsedZone(int32_t part, VstSample* zone);

    // What a release zone takes of the voice it follows.
    struct HeldVoice
    {
        double level = 1.0;
        double envelope = 1.0;
        int32_t frames = 0;
        double detune = 0.0;
    };

    void rebuildMidiChannelParts();
    void recomputeFirstParts();
    void updateKeySwitchKeys(int32_t part);

    // Note-on, step by step (VstSamplerVoicesNotes.cpp).
    void applyKeySwitch(int32_t part, int32_t key, int32_t frameOffset, bool isKeySwitch);
    // Range, velocity and mute of the part, then its transpose; the editor
    // is told the key either way.
    bool acceptNoteOn(int32_t part, int32_t& key, int32_t velocity, bool isKeySwitch);
    // One voice per zone of the key's cells whose play-if holds; false when
    // the key's cell holds no zone.
    bool startZones(int32_t part, int32_t key, int32_t velocity, int32_t frameOffset, int32_t noteLength);
    VstSamplerVoice* findLegatoSource(int32_t part) const;
    // A voice held across an allocation still sounds the key, and is not the one just started.
    static bool isStillSounding(const Voice* voice, int32_t part, int32_t key, const Voice* started);
    void holdKey(int32_t part, int32_t key, int32_t velocity);
    VstSamplerVoice* sameKeyVoice(int32_t part, int32_t key) const;
    // What the play-if entries of a part's zones read of it.
    PlayIfPartState playIfStateOf(int32_t part) const;

    // Release zones (VstSamplerVoicesReleaseZones.cpp).
    // `detune` is the one recorded at the key's note-on, for a key no voice sounds.
    bool playReleaseZones(int32_t part, int32_t key, int32_t velocity, int32_t frameOffset, double detune);
    // The release zone's level by its release mode; `held` null without a sounding voice.
    float releaseLevelScale(const VstSample& zone, VstSamplerVoice& started, int32_t velocity, const HeldVoice* held);

    // Rendering (VstSamplerVoicesRender.cpp).
    // Audio thread: the quality and fade time posted since the last block.
    void takePostedSettings();
    void takeRateFactor();
    void waitForStreaming(int32_t frames);
    void prepareOfflineBlock();
    void renderReduced(float** inputs, float** outputs, int32_t frames, int32_t reducedFrames, int32_t outputCount,
                       bool effects);
    void runEffects(float** outputs, int32_t frames, int32_t outputCount);
    void runProgramEffects(int32_t part, PatchTreeNode* program, float** outputs, int32_t frames, int32_t outputCount,
                           double tempo, double position);
    void runGlobalSends(float** outputs, int32_t frames, int32_t outputCount, double tempo, double position);
    void freeBuffers();
    // A program whose send slots hold effects needs the bus buffers.
    void makeBusBuffersFor(PatchTreeNode* program);
    static int32_t outputOf(int32_t index, int32_t count);

    // Audio thread: the map a part's notes read; the part's own, or the
    // program's that a program change selected until the dispatcher thread
    // has given the part that program.
    const VstSamplerChannel& playedMap(int32_t part) const { return *playing[part].load(std::memory_order_acquire); }
    // After a dispatcher-side change of the part's program: the part's own
    // map again, unless a program change came in since `seen`.
    void playOwnMap(int32_t part, VstSamplerChannel* seen);

    ISamplerVoiceHost* host;
    VstSamplesPool* pool;
    std::unique_ptr<VstSamplerChannel> parts[kParts];
    std::atomic<VstSamplerChannel*> playing[kParts];
    // The programs' own maps, made on the dispatcher thread and kept for the
    // voices' lifetime; an atomic pointer is what the audio thread reads.
    std::unique_ptr<VstSamplerChannel> slotMaps[kProgramSlots];
    std::atomic<VstSamplerChannel*> slotMapOf[kProgramSlots] = {};
    std::atomic<bool> slotAudioIn[kProgramSlots] = {};
    // Audio thread: the program whose audio a part waits for (-1 for none)
    // and the keys whose note-on found none meanwhile.
    int32_t awaitedProgram[kParts];
    uint32_t awaitedKeys[kParts][4] = {};
    bool noteSounded = false;
    // Audio thread, each block: the waiting notes whose audio came in start.
    void startAwaitedNotes();
    // Written on the dispatcher thread, read by the audio thread.
    std::atomic<int16_t> midiChannelParts[16][17];
    int32_t lastKey[kParts];
    std::atomic<int32_t> keySwitch[kParts];
    std::atomic<int32_t> resetKeySwitchKey{0};
    std::atomic<int32_t> firstPartOfProgram[kParts];
    std::atomic<uint8_t> keySwitchKeys[kParts][128];
    int32_t noteOnCount[kParts][128];
    uint8_t partControllers[kParts][128];
    const KeyMapCell* currentCell = nullptr;
    bool legatoTaken = false;
    MPEProcessor filterEnvelopeCarry{44100.0};
    MPEProcessor ampEnvelopeCarry{44100.0};
    std::atomic<bool> programChangePending{false};
    std::atomic<bool> recordingUsedZones{false};
    std::atomic<bool> ignoreProgramChange{false};
    std::atomic<bool> noteOffVelocityToNoteOn{false};

    VoiceRenderShared shared;
    TwoPolePair twoPolePair;
    // The later keepers of a mono group (TwoPolePair::extra).
    TwoPolePair groupPairs[2];
    bool pairing = true;
    int32_t blockSize = 1024;
    double requestedRateFactor = 1.0;
    // Set by the GUI thread after the reduced buffers exist; read by the next block.
    std::atomic<double> effectiveRateFactor{1.0};
    static constexpr int32_t kNoPendingQuality = -100;
    std::atomic<int32_t> pendingQuality{kNoPendingQuality};
    std::atomic<float> pendingFadeTime{-1.0f};
    double voicesRateFactor = 1.0;
    RenderPace pace;
    float* scratch = nullptr;
    // Made on the dispatcher thread and published here; the audio thread
    // only asks for it (busBuffersWanted) and plays dry until it exists.
    std::atomic<float*> busBlock{nullptr};
    std::atomic<bool> busBuffersWanted{false};
    float* reducedBlock = nullptr;
    float* sendBuffers[8] = {};
    float* partBuffers[32] = {};
    float* reducedOutputs[kMaxOutputs] = {};
    bool outputTouched[kMaxOutputs] = {};
    int32_t reducedCount = 0;

    // Every voice, fixed after construction: other threads find the voices
    // of a zone here without touching the audio thread's lists.
    std::vector<VstSamplerVoice*> allVoices;
    // Serialises the postings to the voices (never taken on the audio thread).
    std::mutex postLock;

    // Retired zones: a single-producer (audio thread), single-consumer ring.
    std::unique_ptr<std::atomic<VstSample*>[]> retired;
    int32_t retiredSize = 0;
    std::atomic<uint32_t> retiredWrite{0};
    std::atomic<uint32_t> retiredRead{0};
    // Zones retired while the ring was full (a host that loads chunks and
    // sends no idle call): linked once each, however many references wait.
    std::atomic<VstSample*> overflowHead{nullptr};
};
