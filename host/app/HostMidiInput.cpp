/*
 * Carries MIDI from driver threads to the audio thread through a lock-free ring and turns time
 * stamps into frame offsets for the plug-in. An event enters through receive, which hands it by
 * way of receiveEvent to push; push claims a ring slot and publishes it. On the audio side
 * fillVstEvents first has takeFromRing sort whatever pop yields into the pending buffer, then
 * writes the due part of it. The ring's slots and the head counter are the state both sides touch,
 * while tail, pending and noteCount belong to the audio side. openFromSettings must run before
 * events can flow, and close ends the flow and remembers the connected port.
 */
#include "host/app/HostMidiInput.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/CmArray.h"
#include "framework/foundation/FMessage.h"
#include "host/app/HostSettings.h"
#include "host/framework/PDirectMusicDevice.h"
#include "host/framework/PMidiEvent.h"
#include "host/framework/PPortRegistry.h"
#include "host/framework/PStudio.h"
#include "platform/gui/Window.h"
#include "platform/midi/VirtualMidi.h"

namespace {

// Read by the audio thread at every block.
std::atomic<HostMidiInput*> theHostMidiInput{nullptr};

// Time stamps are the tick count in seconds, which wraps after 2^32 ms.
constexpr double kClockRange = 4294967.296;

// Brings a difference of two clock readings back to the shorter way round the wrap. A reading of
// 0.1 taken just after the wrap, less one of 4294967.2 from before it, is -4294967.1; adding the
// range gives 0.196 s, the real gap. Valid only for times less than half the range apart, about
// 24.8 days.
double wrappedClockDifference(double difference)
{
    if (difference > kClockRange / 2)
        return difference - kClockRange;
    if (difference < -kClockRange / 2)
        return difference + kClockRange;
    return difference;
}

constexpr const char* kMidiSection = "KestrelMidi";
constexpr const char* kMidiPortKey = "MIDI Port";

bool isNoteType(uint8_t type) { return type == 0x80 || type == 0x90; }

} // namespace

HostMidiInput* getHostMidiInput()
{
    // The acquire pairs with the release store in the constructor, so a thread that sees the
    // pointer also sees the numbered slots. The caller gets no ownership.
    return theHostMidiInput.load(std::memory_order_acquire);
}

HostMidiInput::HostMidiInput()
{
    // A slot whose sequence equals a position is free for the producer that claims that position,
    // so slot i starts at i. Relaxed stores are enough, as the pointer is published only
    // afterwards.
    for (int32_t i = 0; i < kRingSize; ++i)
        slots[i].sequence.store(uint64_t(i), std::memory_order_relaxed);
    port = new PMidiInput(nullptr, "KestrelMidiIn", "midi", this, 0);
    theHostMidiInput.store(this, std::memory_order_release);
}

HostMidiInput::~HostMidiInput()
{
    HostMidiInput* self = this;
    // Clears the global pointer only if it still names this object; a different input registered
    // since then stays in place.
    theHostMidiInput.compare_exchange_strong(self, nullptr);
    // After close() the port is already null and this part is skipped.
    if (port) {
        port->disconnectAll();
        port->setReceiver(nullptr);
        port->removeReference();
    }
}

void HostMidiInput::openFromSettings()
{
    // The drivers come before any call of connectTo, which can only find ports that are in the
    // registry.
    createMidiDrivers(); // once: nothing when their devices exist
    if (PStudio* studio = getStudio())
        studio->start();
    if (!port)
        return;
    const char* input = platform::midi::virtualmidi::kDefaultInput;
    const std::optional<std::string> stored = HostSettings::getString(kMidiSection, kMidiPortKey);
    // A stored name settles the matter even when its port is absent: the function returns without
    // trying the virtual input. An empty stored name counts as no choice.
    if (stored && !stored->empty()) {
        if (!connectTo(*stored))
            std::fprintf(stderr, "Kestrel: the MIDI input \"%s\" is not there: nothing plays until it is, or "
                                 "another one is chosen in File > Preferences...\n", stored->c_str());
        else if (const std::string problem = virtualInputProblem(); *stored == input && !problem.empty())
            std::fprintf(stderr, "Kestrel: %s\n", problem.c_str());
        return;
    }
    // No input chosen yet (fresh settings, maybe no window to choose one
    // in): a pipe named for the virtual input is what the user plays from.
    const char* fifo = std::getenv("QUILLMARK_MIDI_IN");
    if (!fifo || !*fifo) {
        std::fprintf(stderr, "Kestrel: no MIDI input is chosen, and $QUILLMARK_MIDI_IN is not set: nothing plays. %s\n",
                     platform::hasDisplay()
                         ? "Choose an input in File > Preferences..."
                         : "Start Kestrel with $QUILLMARK_MIDI_IN naming a pipe (mkfifo makes one) and write MIDI "
                           "into it.");
        return;
    }
    // The pipe is checked before connecting, so the virtual input is taken only when there is
    // something to read. close() later stores the name of the port connected here, which makes it
    // the stored choice from then on.
    struct stat st{};
    if (::stat(fifo, &st) != 0) {
        std::fprintf(stderr, "Kestrel: no MIDI input is chosen, and $QUILLMARK_MIDI_IN names \"%s\": %s (mkfifo makes "
                             "the pipe); \"%s\" is not used.\n", fifo, std::strerror(errno), input);
    } else if (!S_ISFIFO(st.st_mode)) {
        std::fprintf(stderr, "Kestrel: no MIDI input is chosen, and $QUILLMARK_MIDI_IN names \"%s\", which is not a "
                             "named pipe (mkfifo makes one); \"%s\" is not used.\n", fifo, input);
    } else if (!connectTo(input)) {
        std::fprintf(stderr, "Kestrel: no MIDI input is chosen, and \"%s\" for $QUILLMARK_MIDI_IN is missing.\n", input);
    } else {
        std::fprintf(stderr, "Kestrel: no MIDI input is chosen: playing from \"%s\", the pipe \"%s\" "
                             "($QUILLMARK_MIDI_IN).\n", input, fifo);
    }
}

std::string HostMidiInput::virtualInputProblem()
{
    const char* input = platform::midi::virtualmidi::kDefaultInput;
    const char* fifo = std::getenv("QUILLMARK_MIDI_IN");
    std::string text = std::string("\"") + input + "\" reads the named pipe that $QUILLMARK_MIDI_IN names";
    struct stat st{};
    if (!fifo || !*fifo)
        return text + ", and it is not set: nothing plays from it. Start Kestrel with QUILLMARK_MIDI_IN naming a pipe "
                      "(mkfifo makes one).";
    if (::stat(fifo, &st) != 0)
        return text + ", \"" + fifo + "\": " + std::strerror(errno) + ". Nothing plays from it (mkfifo makes the pipe).";
    if (!S_ISFIFO(st.st_mode))
        return text + ", and \"" + fifo + "\" is no named pipe: nothing plays from it (mkfifo makes one).";
    return std::string();
}

// Needs a non-null port, which openFromSettings checks first. The first port whose name matches
// wins if several share it.
bool HostMidiInput::connectTo(const std::string& name)
{
    // Only ports that deliver MIDI can feed the input.
    PortQuery query(PortQuery::kOutputs, "midi");
    query.visibility = PortQuery::kAnyVisibility;
    CmArray found;
    PPortRegistry::instance().findPorts(query, found);
    for (int32_t i = 0; i < found.count(); ++i) {
        auto* candidate = static_cast<PPort*>(found.at(i));
        if (candidate->getName().compare(name.c_str(), kCompareDefault) == 0) {
            port->connect(candidate);
            return true;
        }
    }
    return false;
}

void HostMidiInput::close()
{
    if (!port)
        return;
    // The name is read before the connections go. With several connections the last one in the
    // list is stored.
    std::string name;
    for (int32_t i = 0; i < port->countConnections(); ++i)
        if (PPort* connected = port->getConnection(i))
            name = connected->getName().text();
    // A port absent at start-up (a keyboard not plugged in) keeps its
    // setting: only a port connected now replaces it.
    if (!name.empty())
        HostSettings::setString(kMidiSection, kMidiPortKey, name);
    // A delivery already under way still reaches this input (it lives until
    // the drivers have stopped below).
    port->disconnectAll();
    port->removeReference();
    // With the port null, later calls of resetMidi, close and the destructor leave it alone.
    port = nullptr;
    if (PStudio* studio = getStudio())
        studio->stop();
}

void HostMidiInput::resetMidi()
{
    if (!port)
        return;
    FMessage message(PMidiInput::kResetMidi);
    port->notify(message);
}

void HostMidiInput::receive(int32_t, PEvent* event, PPort*)
{
    receiveEvent(event);
}

double HostMidiInput::clockNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Wraps at 2^32 ms like the time stamps, so the two can be subtracted: an uptime of 4294968296
    // ms becomes 1000 ms, hence 1.0 s.
    const double ms = std::fmod(double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6, 4294967296.0);
    return ms / 1000.0;
}

bool HostMidiInput::push(double time, uint8_t status, uint8_t data1, uint8_t data2)
{
    // Channel messages lose their channel here, so 0x95 gives type 0x90; from 0xF0 up the low bits
    // are part of the message and stay.
    const uint8_t type = status >= 0xF0 ? status : uint8_t(status & 0xF0);
    // Counters exist for 128 notes; a VST MIDI event cannot carry a sysex.
    if ((isNoteType(type) && data1 >= 128) || type == 0xF0 || status < 0x80)
        return false;
    // The sequence tells a slot's state for a given position: equal means free, position + 1 means
    // filled, and a lower value means it is still in use from the lap before. Position 4097 maps
    // to slot 1; if that slot still shows 2, its event from position 1 was never taken and the
    // ring is full.
    uint64_t position = head.load(std::memory_order_relaxed);
    Slot* slot = nullptr;
    for (;;) {
        slot = &slots[position & (kRingSize - 1)];
        const uint64_t sequence = slot->sequence.load(std::memory_order_acquire);
        const int64_t lag = int64_t(sequence - position);
        if (lag == 0) {
            // Winning the exchange makes the slot this thread's alone. It can be relaxed because
            // the slot's sequence, not head, orders the data. On failure position is reloaded with
            // the current head and the loop tries again.
            if (head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (lag < 0) {
            // The audio thread has not yet taken the slot's last event: full.
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            // Another producer has already claimed this position, so start again from the current
            // head.
            position = head.load(std::memory_order_relaxed);
        }
    }
    slot->time = time;
    slot->bytes[0] = status;
    slot->bytes[1] = data1;
    slot->bytes[2] = data2;
    // Must come after the time and bytes: this release store is what lets pop read them.
    slot->sequence.store(position + 1, std::memory_order_release);
    return true;
}

bool HostMidiInput::receiveEvent(PEvent* event)
{
    // The flag is checked before the cast below, which has no check of its own.
    if (!event || !event->hasFlag(PEvent::kMidiEvent))
        return false;
    auto* midi = static_cast<PMidiEvent*>(event);
    return push(event->getTime(), midi->getStatus(), midi->getData1(), midi->getData2());
}

bool HostMidiInput::pop(Entry& out)
{
    Slot& slot = slots[tail & (kRingSize - 1)];
    // A slot still being written ends this drain; its event waits for the next.
    if (slot.sequence.load(std::memory_order_acquire) != tail + 1)
        return false;
    out.time = slot.time;
    std::memcpy(out.bytes, slot.bytes, 3);
    // Frees the slot for the position one lap on; position 1 leaves 4097 behind. The entry has to
    // be copied out before this, since a producer may overwrite the slot at once.
    slot.sequence.store(tail + kRingSize, std::memory_order_release);
    ++tail;
    return true;
}

// Events without a time come before every stamped one.
bool HostMidiInput::isLater(const Entry& a, const Entry& b)
{
    // Two events without a time are not later than each other, so they keep their arrival order.
    if (a.time < 0.0)
        return false;
    return b.time < 0.0 || wrappedClockDifference(a.time - b.time) > 0.0;
}

void HostMidiInput::takeFromRing()
{
    Entry entry;
    // With pending full the rest stays in the ring, and once that fills too, push refuses new
    // events.
    while (pendingCount < kRingSize && pop(entry)) {
        // Behind every event of the same or an earlier time: arrival order
        // holds among equal times, and events without a time come first.
        int32_t at = pendingCount;
        while (at > 0 && isLater(pending[at - 1], entry)) {
            pending[at] = pending[at - 1];
            --at;
        }
        pending[at] = entry;
        ++pendingCount;
    }
}

int32_t HostMidiInput::fillVstEvents(vst::VstEvents* list, int32_t first, int32_t maximum, const Block& block)
{
    takeFromRing();
    int32_t n = first;
    // A missing sample rate would otherwise divide by zero.
    const double rate = block.sampleRate > 0.0 ? block.sampleRate : 44100.0;
    const double lead = double(block.frames) / rate;
    const double windowStart = block.now - lead;
    auto write = [&](int32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
        auto* record = reinterpret_cast<vst::VstMidiEvent*>(list->at(n));
        record->deltaFrames = frame;
        record->midiData[0] = status;
        record->midiData[1] = data1;
        record->midiData[2] = data2;
        record->midiData[3] = 0;
        ++n;
    };
    int32_t taken = 0;
    for (; taken < pendingCount; ++taken) {
        const Entry& e = pending[taken];
        int32_t frame = 0;
        if (e.time >= 0.0) {
            // With 480 frames at 48000 Hz the window starts 10 ms before now. An event stamped
            // 2.51 ms before now lies 7.49 ms in, at 359.52, so frame 359. One stamped 12 ms
            // before now comes out negative and plays at frame 0.
            const double at = std::floor(wrappedClockDifference(e.time - windowStart) * rate);
            if (at >= double(block.frames))
                break; // this and every later event belong to a later block
            frame = at > 0.0 ? int32_t(at) : 0;
        }
        if (n >= maximum)
            continue; // due but no room: dropped
        const uint8_t status = e.bytes[0];
        const uint8_t type = status >= 0xF0 ? status : uint8_t(status & 0xF0);
        // Together with the note check in push this keeps the noteCount indexes in range: channel
        // is 0 to 15 and a note's key is below 128.
        const uint8_t channel = status >= 0xF0 ? 0 : uint8_t(status & 0x0F);
        const uint8_t key = e.bytes[1];
        if (type == 0x90) {
            // A note on of velocity 0 is a note off: it never counts as sounding.
            int32_t& count = noteCount[channel][key];
            if (e.bytes[2] == 0) {
                count = 0;
            } else if (count < 1) {
                ++count;
            } else {
                // The sounding note is ended at the same frame, ahead of the new note on; the
                // count stays at 1.
                write(frame, uint8_t(0x80 | channel), key, 0);
                if (n >= maximum)
                    continue;
            }
        } else if (type == 0x80) {
            noteCount[channel][key] = 0;
        }
        write(frame, status, e.bytes[1], e.bytes[2]);
    }
    // Taken events include those dropped for lack of room, so they do not come back in a later
    // block. The ranges may overlap, hence memmove.
    if (taken > 0) {
        std::memmove(pending, pending + taken, sizeof(Entry) * size_t(pendingCount - taken));
        pendingCount -= taken;
    }
    list->numEvents = n;
    return n;
}

void HostMidiInput::clearNoteCounters()
{
    // The counts are plain memory that fillVstEvents also changes, so the two must not run at the
    // same time.
    std::memset(noteCount, 0, sizeof noteCount);
}
