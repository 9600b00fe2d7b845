#pragma once
// How MIDI from the machine's ports reaches the plug-in. The MIDI drivers'
// threads hand events in; the audio thread takes them out at the start of
// every block and writes them into the plug-in's VST event list, each at the
// frame its time stamp falls on.
//
// Between the two sits a fixed ring of preallocated slots that any number of
// threads may fill at once and that the audio thread drains without a lock
// or an allocation. A full ring refuses (and counts) what does not fit. The
// audio thread keeps the drained events in time order in a buffer of its own
// until their frame comes.
//
// Timing: a block rendered at time T covers the event times from T - lead to
// T - lead + block length, the lead being one block. An event that arrived
// while the previous block played therefore lands in this block at the frame
// it arrived on, and the latency is a constant block instead of a jitter of
// up to one block.

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/core/CmObject.h"
#include "host/framework/PMidiPort.h"
#include "platform/vst/Vst2.h"

class PEvent;

class HostMidiInput : public CmObject, public IEventReceiver
{
    CM_DECLARE_CLASS(HostMidiInput, CmObject)

public:
    static constexpr int32_t kRingSize = 4096; // a power of 2

    // Where the block being rendered lies, on the drivers' clock.
    struct Block
    {
        double now = 0.0; // seconds, when the block is rendered
        int32_t frames = 0;
        double sampleRate = 44100.0;
    };

    HostMidiInput();
    HostMidiInput(const HostMidiInput&) = delete;
    HostMidiInput& operator=(const HostMidiInput&) = delete;
    ~HostMidiInput() override;

    // The port the chosen MIDI port is connected to: "KestrelMidiIn", of
    // the subtype "midi".
    PMidiInput* getPort() const { return port; }
    // Start-up: the drivers' devices start and the port stored in the
    // settings ("KestrelMidi", "MIDI Port") is connected again. With none
    // stored, "Virtual MIDI In" is connected when $QUILLMARK_MIDI_IN names a
    // named pipe; the terminal tells which, or why not.
    void openFromSettings();
    // Why "Virtual MIDI In" cannot play ($QUILLMARK_MIDI_IN unset, missing or
    // no pipe); empty when it can.
    static std::string virtualInputProblem();
    // Shut-down: the connected port's name is stored (with none connected
    // the stored name stays), the connections go, and so does the port.
    void close();
    // The File menu's "Reset MIDI": controller resets on every channel.
    void resetMidi();

    // The port's events, on the MIDI driver's thread.
    void receive(int32_t cookie, PEvent* event, PPort* port) override;

    // Any thread. A time below 0 means "at once". Refused (false): a note
    // number of 128 or more, system-exclusive data (a VST MIDI event holds
    // three bytes), or a full ring (counted in getDroppedCount).
    bool push(double time, uint8_t status, uint8_t data1, uint8_t data2);
    // A MIDI event of the host's port model, on its sender's thread.
    bool receiveEvent(PEvent* event);
    int64_t getDroppedCount() const { return dropped.load(std::memory_order_relaxed); }

    // Audio thread: writes the events due in this block into the list's
    // records from index `first` on (each a VstMidiEvent the caller made), at
    // most up to index `maximum`; a second note on for a sounding note gets a
    // note off first. Due events beyond the maximum are dropped. Sets
    // numEvents and answers it.
    int32_t fillVstEvents(vst::VstEvents* list, int32_t first, int32_t maximum, const Block& block);
    // While the engine is stopped: every note counts as silent again.
    void clearNoteCounters();

    // The drivers' clock: the system's millisecond tick count in seconds, with
    // the fractions of a millisecond kept.
    static double clockNow();

private:
    // Connects the MIDI port of this name; false when there is none.
    bool connectTo(const std::string& name);

    struct Slot
    {
        std::atomic<uint64_t> sequence{0};
        double time = 0.0;
        uint8_t bytes[3] = {};
    };
    struct Entry
    {
        double time;
        uint8_t bytes[3];
    };

    static bool isLater(const Entry& a, const Entry& b);
    bool pop(Entry& out);
    void takeFromRing();

    PMidiInput* port = nullptr;
    Slot slots[kRingSize];
    alignas(64) std::atomic<uint64_t> head{0}; // producers' next position
    alignas(64) uint64_t tail = 0;             // the audio thread's next position
    std::atomic<int64_t> dropped{0};
    // The audio thread's own: drained events in time order, not yet due.
    Entry pending[kRingSize];
    int32_t pendingCount = 0;
    int32_t noteCount[16][128] = {};
};

// The process-wide host MIDI input, null when there is none.
HostMidiInput* getHostMidiInput();
