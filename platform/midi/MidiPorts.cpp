/*
 * Joins the sequencer's ports and the virtual ports into one list per direction, and opens a port
 * through the provider named in its PortInfo. It also supplies the clock from which both kinds of
 * port take their time stamps.
 */
#include "platform/midi/MidiPorts.h"

#include <time.h>

#include "platform/midi/AlsaSequencer.h"
#include "platform/midi/VirtualMidi.h"

namespace platform::midi {

uint32_t nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Summed in 64 bits and then cut to 32: 4294967 s and 296 ms give 0.
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

std::vector<PortInfo> listInputs()
{
    std::vector<PortInfo> list = sequencer::inputs();
    for (auto& info : virtualmidi::inputs())
        list.push_back(std::move(info));
    return list;
}

std::vector<PortInfo> listOutputs()
{
    std::vector<PortInfo> list = sequencer::outputs();
    for (auto& info : virtualmidi::outputs())
        list.push_back(std::move(info));
    return list;
}

std::unique_ptr<InputPort> openInput(const PortInfo& info, InputHandler& handler)
{
    return info.provider == Provider::Sequencer ? sequencer::openInput(info, handler)
                                                : virtualmidi::openInput(info, handler);
}

std::unique_ptr<OutputPort> openOutput(const PortInfo& info)
{
    return info.provider == Provider::Sequencer ? sequencer::openOutput(info) : virtualmidi::openOutput(info);
}

} // namespace platform::midi
