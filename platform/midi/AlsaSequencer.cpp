/*
 * Lists, reads and writes MIDI ports through the ALSA sequencer. openInput and openOutput each
 * make a client with one port, subscribe it to the requested address, and hand the client and an
 * event converter to an object that frees both. Input runs on a thread made by start: events
 * become bytes, pass through a MidiParser and reach the InputHandler by way of the object's own
 * MessageSink methods. Output is encoded and sent on the caller's thread.
 */
#include "platform/midi/AlsaSequencer.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

#include "platform/Thread.h"
#include "platform/midi/MidiParser.h"

namespace platform::midi::sequencer {

namespace {

const char* const kSequencerDevice = "/dev/snd/seq";

// Null stands both for a device that cannot be accessed and for a failed open, so callers test one
// value. The caller owns the client and closes it.
snd_seq_t* openClient(int mode, const char* name)
{
    if (!available())
        return nullptr;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", mode, 0) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, name);
    return seq;
}

std::vector<PortInfo> listPorts(unsigned int caps)
{
    std::vector<PortInfo> list;
    snd_seq_t* seq = openClient(SND_SEQ_OPEN_DUPLEX, "Kestrel list");
    if (!seq)
        return list;
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The queries move on to the next higher id, so -1 makes the walk begin at 0. The port walk
    // below is restarted the same way for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0)
    {
        const int id = snd_seq_client_info_get_client(client);
        // Leaves out the client made for this listing and the sequencer's own system client.
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0)
        {
            // Every bit of caps is needed: a port that can be read but not subscribed to is
            // skipped, because opening it works by subscription.
            if ((snd_seq_port_info_get_capability(port) & caps) != caps)
                continue;
            if (!(snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_MIDI_GENERIC))
                continue;
            // The two ids are the address that openInput and openOutput connect to later.
            list.push_back({snd_seq_port_info_get_name(port), Provider::Sequencer, id, snd_seq_port_info_get_port(port)});
        }
    }
    snd_seq_close(seq);
    return list;
}

class SequencerInput final : public InputPort, MessageSink
{
public:
    SequencerInput(snd_seq_t* seq, snd_midi_event_t* decoder, InputHandler& handler)
        : seq(seq), decoder(decoder), handler(handler)
    {
    }
    ~SequencerInput() override
    {
        // The reader uses both the decoder and the client, so it must have ended before they are
        // freed.
        stop();
        snd_midi_event_free(decoder);
        snd_seq_close(seq);
    }

    bool start() override
    {
        if (reader.joinable())
            return true;
        // Gives stop a way to end the reader's poll, which has no time-out.
        wake = ::eventfd(0, EFD_CLOEXEC);
        if (wake < 0)
            return false;
        // Set before the thread exists, since the reader subtracts it from the clock for every
        // stamp.
        started = nowMs();
        parser.reset();
        // The thread holds id by reference, so start waits on known before this frame goes away.
        // The wait also means serviceThread has its answer once start returns.
        std::promise<uint64_t> id;
        std::future<uint64_t> known = id.get_future();
        reader = std::thread([this, &id] { run(id); });
        // Callers raise the thread's priority as soon as start returns.
        readerId = known.get();
        return true;
    }

    void stop() override
    {
        if (!reader.joinable())
            return;
        // An eventfd takes an eight-byte count; anything above zero makes it readable.
        const uint64_t one = 1;
        if (::write(wake, &one, sizeof one) < 0)
        {
        }
        // Joined before wake is closed, because the reader still polls that descriptor until it
        // ends.
        reader.join();
        ::close(wake);
        wake = -1;
    }

    uint64_t serviceThread() const override { return readerId; }

private:
    void run(std::promise<uint64_t>& id)
    {
        id.set_value(currentThreadId());
        setCurrentThreadName("MIDI In");
        auto realtime = RealtimeScheduling::enter(true); // a refusal leaves normal scheduling
        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        // One slot more than the sequencer asks for, kept for wake at the end: one sequencer
        // descriptor gives two entries. A negative count is taken as 0.
        std::vector<pollfd> fds(size_t(std::max(count, 0)) + 1);
        snd_seq_poll_descriptors(seq, fds.data(), unsigned(count), POLLIN);
        fds.back() = {wake, POLLIN, 0};
        uint8_t bytes[256];
        for (;;)
        {
            if (::poll(fds.data(), fds.size(), -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Looked at before the sequencer, so after stop the events still queued are not
            // delivered.
            if (fds.back().revents)
                return;
            snd_seq_event_t* event = nullptr;
            // The client is non-blocking, so this loop ends once the queue is drained. A blocking
            // read would hold the thread here, where wake is not seen.
            while (snd_seq_event_input(seq, &event) >= 0 && event)
            {
                // Unsigned subtraction stays right when the clock wraps: started 0xFFFFFFF0 and
                // now 0x10 give 32.
                stamp = nowMs() - started;
                if (event->type == SND_SEQ_EVENT_SYSEX)
                {
                    // Sysex arrives in the sequencer's own pieces; ours are
                    // made by the parser, which also keeps real-time bytes apart.
                    parser.feed(static_cast<const uint8_t*>(event->data.ext.ptr), event->data.ext.len, *this);
                    continue;
                }
                // Events that are no MIDI message decode to an error and are skipped.
                const long n = snd_midi_event_decode(decoder, bytes, sizeof bytes, event);
                if (n > 0)
                    parser.feed(bytes, size_t(n), *this);
            }
        }
    }

    // Called from parser.feed on the reader thread, the same thread that sets stamp, so stamp
    // needs no lock.
    void shortMessage(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        handler.shortMessage(packMessage(status, data1, data2), stamp);
    }
    void sysexData(const uint8_t* data, size_t size) override { handler.sysexData(data, size, stamp); }

    snd_seq_t* seq;
    snd_midi_event_t* decoder;
    InputHandler& handler;
    MidiParser parser;
    std::thread reader;
    std::atomic<uint64_t> readerId{0};
    uint32_t stamp = 0;
    int wake = -1;
};

class SequencerOutput final : public OutputPort
{
public:
    SequencerOutput(snd_seq_t* seq, snd_midi_event_t* encoder, int port) : seq(seq), encoder(encoder), port(port) {}
    ~SequencerOutput() override
    {
        snd_midi_event_free(encoder);
        snd_seq_close(seq);
    }

    bool sendShort(uint32_t message) override
    {
        // The status is the lowest byte: 0x403C90 goes out as 90 3C 40.
        const uint8_t bytes[3] = {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)};
        if (bytes[0] < 0x80)
            return false;
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // Drops whatever an earlier message left in the encoder, so each call is encoded by
        // itself.
        snd_midi_event_reset_encode(encoder);
        const long used = snd_midi_event_encode(encoder, bytes, 1 + dataBytesFor(bytes[0]), &event);
        if (used <= 0 || event.type == SND_SEQ_EVENT_NONE)
            return false;
        return output(event);
    }

    bool sendLong(const uint8_t* data, size_t size) override
    {
        // 300 bytes go out as 128, 128 and 44. A failure ends the loop with the earlier pieces
        // already sent; size 0 sends nothing and succeeds.
        for (size_t done = 0; done < size; done += kLongPiece)
        {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            // The event only points at the caller's bytes, which must stay valid until output
            // returns.
            snd_seq_ev_set_sysex(&event, unsigned(std::min(kLongPiece, size - done)), const_cast<uint8_t*>(data + done));
            if (!output(event))
                return false;
        }
        return true;
    }

private:
    // Addresses the event to the port's subscribers, with no queue and no scheduling. The direct
    // call also bypasses the client's output buffer, so no drain has to follow.
    bool output(snd_seq_event_t& event)
    {
        snd_seq_ev_set_source(&event, port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        return snd_seq_event_output_direct(seq, &event) >= 0;
    }

    snd_seq_t* seq;
    snd_midi_event_t* encoder;
    int port;
};

} // namespace

bool available()
{
    return ::access(kSequencerDevice, R_OK | W_OK) == 0;
}

std::vector<PortInfo> inputs()
{
    // The flags are seen from the other side: an input of ours is a port that can be read.
    return listPorts(SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
}

std::vector<PortInfo> outputs()
{
    return listPorts(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
}

std::unique_ptr<InputPort> openInput(const PortInfo& info, InputHandler& handler)
{
    snd_seq_t* seq = openClient(SND_SEQ_OPEN_INPUT, "Kestrel MIDI In");
    if (!seq)
        return nullptr;
    snd_midi_event_t* decoder = nullptr;
    // Our end of an input is written to by the source, hence the write flags here and the read
    // flags in openOutput.
    const int port = snd_seq_create_simple_port(seq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // The converter is made last, so on failure there is none to free, and closing the client
    // removes its port and subscription too.
    if (port < 0 || snd_seq_connect_from(seq, port, info.client, info.port) < 0 || snd_midi_event_new(256, &decoder) < 0)
    {
        snd_seq_close(seq);
        return nullptr;
    }
    snd_midi_event_no_status(decoder, 1); // every message with its status byte
    snd_seq_nonblock(seq, 1);
    return std::make_unique<SequencerInput>(seq, decoder, handler);
}

std::unique_ptr<OutputPort> openOutput(const PortInfo& info)
{
    snd_seq_t* seq = openClient(SND_SEQ_OPEN_OUTPUT, "Kestrel MIDI Out");
    if (!seq)
        return nullptr;
    snd_midi_event_t* encoder = nullptr;
    const int port = snd_seq_create_simple_port(seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // 16 bytes are enough, as only short messages use the encoder; sendLong builds its events
    // itself.
    if (port < 0 || snd_seq_connect_to(seq, port, info.client, info.port) < 0 || snd_midi_event_new(16, &encoder) < 0)
    {
        snd_seq_close(seq);
        return nullptr;
    }
    return std::make_unique<SequencerOutput>(seq, encoder, port);
}

} // namespace platform::midi::sequencer
