#pragma once
// MIDI ports of a given subtype, without a device, for the port tests.

#include "host/framework/PPort.h"

namespace porttest {

template <class Base>
class MidiPort : public Base
{
public:
    MidiPort(FNode* owner, const char* name, const char* subtype) : Base(owner, name), subtype(subtype) {}
    const char* getType() override { return "midi"; }
    const char* getSubtype() override { return subtype; }
    const char* subtype;
};
using MidiIn = MidiPort<PMultiInput>;
using MidiOut = MidiPort<PMultiOutput>;

} // namespace porttest
