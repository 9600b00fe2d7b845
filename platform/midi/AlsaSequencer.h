#pragma once
// ALSA sequencer ports behind MidiPorts.h. Every open port has a sequencer
// client of its own, connected to the port it reads or writes.

#include <memory>
#include <vector>

#include "platform/midi/MidiPorts.h"

namespace platform::midi::sequencer {

// False when the machine has no sequencer device.
bool available();
std::vector<PortInfo> inputs();
std::vector<PortInfo> outputs();
std::unique_ptr<InputPort> openInput(const PortInfo& info, InputHandler& handler);
std::unique_ptr<OutputPort> openOutput(const PortInfo& info);

} // namespace platform::midi::sequencer
