#pragma once
// The virtual MIDI provider: ports that exist only in this process, so the
// whole MIDI path runs headless. An input port's bytes are injected by the
// process (inject) or read from a FIFO; an output port's bytes are captured
// in memory and, when given a path, appended to that file or FIFO.
//
// Two ports always exist: the input "Virtual MIDI In", reading the FIFO named
// by QUILLMARK_MIDI_IN when set, and the output "Virtual MIDI Out", writing to
// QUILLMARK_MIDI_OUT when set.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/midi/MidiPorts.h"

namespace platform::midi {

namespace virtualmidi {

extern const char* const kDefaultInput;  // "Virtual MIDI In"
extern const char* const kDefaultOutput; // "Virtual MIDI Out"

// Adds a port (or gives an existing one of that name a new path).
void addInput(const std::string& name, const std::string& fifoPath = std::string());
void addOutput(const std::string& name, const std::string& path = std::string());
// Back to the two default ports, nothing captured.
void reset();

std::vector<PortInfo> inputs();
std::vector<PortInfo> outputs();
std::unique_ptr<InputPort> openInput(const PortInfo& info, InputHandler& handler);
std::unique_ptr<OutputPort> openOutput(const PortInfo& info);

// Parses the bytes and delivers them to the input's handler on this thread,
// stamped with the given time (milliseconds since the port started) or, when
// none is given, the time of the call. False when the port is not started.
bool inject(const std::string& inputName, const uint8_t* bytes, size_t size);
bool injectAt(const std::string& inputName, const uint8_t* bytes, size_t size, uint32_t timeMs);

// The bytes sent to an output port so far.
std::vector<uint8_t> captured(const std::string& outputName);

} // namespace virtualmidi

} // namespace platform::midi
