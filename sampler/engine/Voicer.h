#pragma once
// The polyphonic voice allocator. It turns the host's MIDI events into
// per-channel state (controllers, pedals, programs, held keys) and into
// note-on and note-off calls, keeps a fixed pool of voices in a free list and
// an active list, steals voices at the polyphony limit, and renders a block by
// asking every active voice to render, split where a voice starts or releases
// inside the block.
//
// Threads: the lists, counts and channel tables belong to the audio thread
// (processEvents, render, process), which never allocates, locks or waits.
// Other threads never touch them: they post commands (notes, controllers,
// all-notes-off, channel resets, program changes, settings) into a bounded
// lock-free queue that the audio thread applies at the start of its next call,
// and read the few values published for display through atomics. Every block
// is bracketed by the allocator's AudioEpoch, so a thread that must know the
// audio thread has let go of something waits on it (no timeout).

#include <atomic>
#include <cstdint>
#include <mutex>

#include "sampler/engine/AudioEpoch.h"
#include "sampler/engine/Voice.h"

namespace vst {
struct AEffect;
struct VstEvents;
struct VstMidiEvent;
} // namespace vst

class Voicer
{
public:
    static constexpr int32_t kChannels = 16;
    static constexpr int32_t kMaxBusPointers = 512;
    static constexpr int32_t kNoteStackSize = 16; // 15 in use
    static constexpr int32_t kCommandQueueSize = 256;

    enum StealMode : int32_t
    {
        kStealOldest = 0,
        kStealQuietest = 1,
        kStealSplit = 2,
    };

    // `effect` is the plug-in's record: its input and output counts are read
    // at every block (null: none). `voiceCount` plain voices are made.
    Voicer(AudioEffectX* plugin, vst::AEffect* effect, int32_t voiceCount);
    virtual ~Voicer();

    Voicer(const Voicer&) = delete;
    Voicer& operator=(const Voicer&) = delete;

    virtual int32_t getVoiceCount();
    // 0 = half the pool.
    virtual void setPolyphony(int32_t voices);
    virtual int32_t getPolyphony();
    virtual void killAllVoices();
    // Any thread: the channel-state-changed flag, cleared by the read.
    virtual bool takeChannelChanged();
    virtual void addVoice(Voice* voice);
    virtual void processEvents(vst::VstEvents* events);
    virtual void render(float** inputs, float** outputs, int32_t frames);
    // Clears the plug-in's outputs, then renders.
    virtual void process(float** inputs, float** outputs, int32_t frames);
    virtual void clearCounter();
    virtual int16_t getChannelProgram(int32_t channel);
    virtual void processMidiEvent(const vst::VstMidiEvent* event, int32_t statusType);
    virtual void parseMidiByte(uint8_t byte, int32_t frameOffset, int32_t noteLength);
    virtual void noteOn(int32_t channel, int32_t key, int32_t velocity, int32_t frameOffset, int32_t noteLength);
    virtual Voice* startVoice(int32_t channel, int32_t key, int32_t velocity, int32_t frameOffset, int32_t noteLength,
                              bool atHead);
    // all false: only the oldest matching voice.
    virtual void noteOff(int32_t channel, int32_t key, int32_t frameOffset, bool all);
    virtual void allNotesOff();
    virtual void channelNotesOff(int32_t channel, bool immediate);
    virtual void pitchBend(int32_t channel, int32_t lsb, int32_t msb);
    virtual void modWheel(int32_t channel, int32_t value);
    virtual void channelVolume(int32_t channel, int32_t value);
    virtual void channelPan(int32_t channel, int32_t value);
    virtual void programChange(int32_t channel, int32_t program);
    virtual void sustainPedal(int32_t channel, int32_t value, int32_t frameOffset);
    virtual void sostenutoPedal(int32_t channel, int32_t value, int32_t frameOffset);
    virtual void softPedal(int32_t channel, int32_t value, int32_t frameOffset);
    virtual void portamentoSwitch(int32_t channel, int32_t value, int32_t frameOffset);
    virtual void controller(int32_t channel, int32_t number, int32_t value, int32_t frameOffset);
    virtual void channelPressure(int32_t channel, int32_t value);
    virtual Voice* allocateVoice(int32_t channel, int32_t key, bool atHead);
    virtual void freeVoice(Voice* voice);
    // The voices of a channel and key that a note-off ends: the oldest one
    // (all: every one) that is neither released nor due. The pedals end
    // their voices here: a voice's key is already the one it sounds, and
    // the key's held state was settled by its own note-off.
    void releaseKey(int32_t channel, int32_t key, int32_t frameOffset, bool all);
    // Starts the voice's release now; a voice with nothing to release is
    // freed. True while it still sounds.
    bool releaseOrFree(Voice* voice);
    // A change also empties the channel's note stack.
    virtual void setMonoMode(int32_t channel, bool on);
    // For callers that send a note-off directly.
    virtual void setReleaseVelocity(double value);

    // A control change as MIDI gives it: the wheel, volume, pan, pedals and
    // all-notes-off act first, then `controller` sees every number.
    void controlChange(int32_t channel, int32_t number, int32_t value, int32_t frameOffset);

    // type 0 linear, 1 square root, 2 square, 3 all 127, -1 the 128 bytes of `table`.
    void setVelocityCurve(int32_t channel, int32_t type, const uint8_t* table);
    // type 2 square, 3 cube, else linear; each channel keeps its controller position.
    void setVolumeCurve(int32_t type);
    void setChannelRandomPanDepth(int32_t channel, double depth);
    void setStealMode(int32_t mode);
    void setMultiChannel(bool on);
    // On: voices of one key stack. Off: a new note releases the held voice of its key.
    void setStacking(bool on);

    // Reading accessors (audio thread, or tests).
    Voice* getActiveHead() const { return activeHead; }
    Voice* getActiveTail() const { return activeTail; }
    Voice* getFreeHead() const { return freeHead; }
    Voice* getLastStarted() const { return lastStarted; }
    int32_t getActiveCount() const { return activeCount; }
    // Any thread; the audio thread alone moves it.
    int32_t getPeakCount() const { return peakCount.load(std::memory_order_relaxed); }
    int32_t getSampleCounter() const { return sampleCounter; }
    int32_t getStealMode() const { return stealMode; }
    bool isMonoMode(int32_t channel) const { return validChannel(channel) && channels[channel].mono; }
    bool isPortamentoOn(int32_t channel) const { return validChannel(channel) && channels[channel].portamento; }
    bool isSustainDown(int32_t channel) const { return validChannel(channel) && channels[channel].sustainDown; }
    bool isSostenutoDown(int32_t channel) const { return validChannel(channel) && channels[channel].sostenutoDown; }
    bool isSoftDown(int32_t channel) const { return validChannel(channel) && channels[channel].softDown; }
    void enablePedals(int32_t channel, bool sustain, bool sostenuto, bool soft);
    bool isKeyHeld(int32_t channel, int32_t key) const;
    int32_t getNoteStackCount(int32_t channel) const { return validChannel(channel) ? channels[channel].stackCount : 0; }
    double getChannelVolume(int32_t channel) const { return validChannel(channel) ? channels[channel].volume : 0.0; }
    double getChannelPan(int32_t channel) const { return validChannel(channel) ? channels[channel].pan : 0.5; }
    double getChannelPitchBend(int32_t channel) const { return validChannel(channel) ? channels[channel].pitchBend : 0.0; }
    double getChannelModWheel(int32_t channel) const { return validChannel(channel) ? channels[channel].modWheel : 0.0; }
    uint8_t getVelocityCurveEntry(int32_t channel, int32_t velocity) const;
    double getVolumeTableEntry(int32_t index) const { return index >= 0 && index < 128 ? volumeTable[index] : 0.0; }
    double getValueTableEntry(int32_t index) const { return index >= 0 && index < 128 ? valueTable[index] : 0.0; }
    float getKeyDetune(int32_t channel, int32_t key) const;

    // Any thread: values published for display, and the program changes that
    // MIDI asked for (the mask is cleared by the read).
    int32_t getControllerValue(int32_t channel, int32_t number) const;
    int32_t getVelocityCurveType(int32_t channel) const;
    uint32_t takeProgramChangedMask();
    // The channels whose program changes are not taken yet; any thread.
    uint32_t peekProgramChangedMask() const { return programChangedMask.load(std::memory_order_acquire); }
    int32_t getLastProgram() const { return lastProgram.load(std::memory_order_relaxed); }

    // Other threads: commands applied by the audio thread at the start of
    // its next processEvents or render, in the order posted. Out-of-range
    // channels, keys and values are refused. False when the queue is full or
    // the command was refused.
    bool postNoteOn(int32_t channel, int32_t key, int32_t velocity);
    bool postNoteOff(int32_t channel, int32_t key, double releaseVelocity);
    bool postController(int32_t channel, int32_t number, int32_t value);
    bool postPedal(int32_t kind, int32_t channel, int32_t value); // 0 sustain, 1 sostenuto, 2 soft
    bool postAllNotesOff();
    bool postChannelNotesOff(int32_t channel, bool immediate);
    bool postProgramChange(int32_t channel, int32_t program);
    bool postKillAllVoices();
    bool postPolyphony(int32_t voices);
    bool postMonoMode(int32_t channel, bool on);
    bool postStealMode(int32_t mode);
    bool postVelocityCurve(int32_t channel, int32_t type, const uint8_t* table);
    bool postVolumeCurve(int32_t type);
    // The most voices at once start again from the voices sounding now.
    void postPeakReset() { peakResetPending.store(true, std::memory_order_release); }
    // Commands posted and applied so far; a poster that needs its command
    // in force waits for the applied count to reach its posted count.
    uint32_t getPostedCount() const { return commandWrite.load(std::memory_order_acquire); }
    uint32_t getAppliedCount() const { return commandRead.load(std::memory_order_acquire); }
    // Audio thread only (or while no block can run): applies the posted commands.
    void applyPending();

    AudioEpoch& getAudioEpoch() { return epoch; }
    // Audio thread: brackets one block in the epoch. Nested brackets count as
    // one, so the owner may bracket its whole block around processEvents and
    // render, which bracket themselves.
    void enterBlock()
    {
        if (blockDepth++ == 0)
            epoch.enter();
    }
    void leaveBlock()
    {
        if (--blockDepth == 0)
            epoch.leave();
    }

    static bool validChannel(int32_t channel) { return channel >= 0 && channel < kChannels; }

protected:
    struct ChannelState
    {
        double volume = 0.0;
        double pan = 0.5;
        double pitchBend = 0.0;
        double modWheel = 0.0;
        double randomPanDepth = 0.0;
        uint8_t velocities[128] = {};
        uint32_t held[4] = {};
        uint32_t sostenutoKeys[4] = {};
        float keyDetune[128] = {};
        bool mono = false;
        int32_t stackCount = 0;
        uint8_t stack[kNoteStackSize][2] = {};
        bool sustainEnabled = true;
        bool sostenutoEnabled = false;
        bool softEnabled = false;
        bool sustainDown = false;
        bool sostenutoDown = false;
        bool softDown = false;
        bool portamento = true;
        uint8_t velocityCurve[128] = {};
        // Published for other threads.
        std::atomic<int16_t> program{0};
        std::atomic<uint8_t> controllers[128] = {};
        std::atomic<int32_t> velocityCurveType{0};
    };

    struct Command
    {
        int32_t kind = 0;
        int32_t channel = 0;
        int32_t a = 0;
        int32_t b = 0;
        double value = 0.0;
        uint8_t table[128] = {};
    };
    bool post(const Command& command);
    void apply(const Command& command);

    // Picks the voice that a steal takes: by mode from the voices not yet
    // stolen; oldest first when the mode finds none. Null when all are stolen.
    Voice* chooseVictim() const;
    void stealVoice(Voice* victim);
    void unlinkActive(Voice* voice);
    void linkActive(Voice* voice, bool atHead);
    int32_t inputCount() const;
    int32_t outputCount() const;

    AudioEffectX* plugin;
    vst::AEffect* effect;
    ChannelState channels[kChannels];
    double releaseVelocity = 0.0;
    double eventDetune = 0.0;
    double softFactor = 0.85;
    double lastVolume = 0.0;
    double lastPan = 0.5;
    Voice* freeHead = nullptr;
    Voice* activeHead = nullptr; // newest
    Voice* activeTail = nullptr; // oldest
    Voice* lastStarted = nullptr;
    int32_t voiceCount = 0;
    int32_t activeCount = 0;
    std::atomic<int32_t> peakCount{0};
    std::atomic<bool> peakResetPending{false};
    int32_t statusOffset = 0;
    std::atomic<int32_t> lastProgram{0};
    std::atomic<uint32_t> programChangedMask{0};
    int32_t polyphony = 0;
    int32_t sampleCounter = 1000;
    std::atomic<bool> channelChanged{false};
    bool stacking = false;
    bool multiChannel = true;
    int32_t stealMode = kStealOldest;
    int32_t splitKey = 60;
    int32_t splitCount = 3;
    int32_t runningStatus = 0;
    int32_t firstData = 0;
    int32_t dataPhase = 0;
    int32_t currentChannel = 0;
    double valueTable[128];
    double volumeTable[128];
    int16_t volumeCurveType = 1;

    AudioEpoch epoch;
    int32_t blockDepth = 0;

private:
    Command commands[kCommandQueueSize];
    std::atomic<uint32_t> commandWrite{0};
    std::atomic<uint32_t> commandRead{0};
    std::mutex postLock; // between posting threads only; the audio thread never takes it
};
