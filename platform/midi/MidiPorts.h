#pragma once
// MIDI input and output ports of the machine: ALSA sequencer ports where the
// system has a sequencer (/dev/snd/seq), and the virtual ports of this process
// (VirtualMidi.h). Ports are listed in one index space each for inputs and
// outputs: the sequencer's first, then the virtual ones.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::midi {

// Monotonic milliseconds, wrapping at 2^32 like the system's tick count.
uint32_t nowMs();

class InputHandler
{
public:
    // Called on the port's own thread (or the injecting thread of a virtual
    // port). Times are milliseconds since the port was started.
    virtual void shortMessage(uint32_t message, uint32_t timeMs) = 0; // status | data1 << 8 | data2 << 16
    virtual void sysexData(const uint8_t* data, size_t size, uint32_t timeMs) = 0;

protected:
    ~InputHandler() = default;
};

class InputPort
{
public:
    virtual ~InputPort() = default;
    // Starts delivering to the handler; records the start time.
    virtual bool start() = 0;
    // Stops delivery; when it returns no handler call is running or will run.
    virtual void stop() = 0;
    // The thread that delivers input, 0 for none of our own.
    virtual uint64_t serviceThread() const { return 0; }
    uint32_t startTime() const { return started; }

protected:
    uint32_t started = 0;
};

class OutputPort
{
public:
    static constexpr size_t kLongPiece = 128;

    virtual ~OutputPort() = default;
    // status | data1 << 8 | data2 << 16; only the bytes the status needs go out.
    virtual bool sendShort(uint32_t message) = 0;
    // Raw bytes (a system-exclusive message or a piece of one), handed to the
    // system in pieces of at most 128 bytes before the call returns.
    virtual bool sendLong(const uint8_t* data, size_t size) = 0;
};

enum class Provider { Sequencer, Virtual };

struct PortInfo
{
    std::string name;
    Provider provider = Provider::Virtual;
    int client = 0; // sequencer address; the virtual port's own index
    int port = 0;
};

std::vector<PortInfo> listInputs();
std::vector<PortInfo> listOutputs();

// Null when the port is gone or cannot be opened. The handler must outlive
// the port.
std::unique_ptr<InputPort> openInput(const PortInfo& info, InputHandler& handler);
std::unique_ptr<OutputPort> openOutput(const PortInfo& info);

// Packs the bytes of a short message as the ports take them.
inline uint32_t packMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    return uint32_t(status) | uint32_t(data1) << 8 | uint32_t(data2) << 16;
}

} // namespace platform::midi
