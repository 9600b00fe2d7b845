#include "sampler/engine/VstSampleLoop.h"

#include "sampler/files/VstFileStream.h"

void VstSampleLoop::clear()
{
    start = end = tune = spare = 0.0;
    spareA = spareB = fade = mode = 0;
}

bool VstSampleLoop::read(VstFileStream& stream)
{
    bool ok = stream.readInt64(&start);
    ok = stream.readInt64(&end) && ok;
    ok = stream.readInt64(&tune) && ok;
    ok = stream.readInt64(&spare) && ok;
    ok = stream.readInt32(&spareA) && ok;
    ok = stream.readInt32(&spareB) && ok;
    ok = stream.readInt32(&fade) && ok;
    ok = stream.readInt32(&mode) && ok;
    // NaN positions would slip through every later clamp.
    if (!(start >= 0.0))
        start = 0.0;
    if (!(end >= 0.0))
        end = 0.0;
    if (!(spare >= 0.0))
        spare = 0.0;
    if (spareB < 0)
        spareB = 0;
    // The file hands the mode and fade to the player: unknown modes play as no loop.
    if (mode < kModeOff || mode > kModeReverse)
        mode = kModeOff;
    if (fade < 0)
        fade = 0;
    return ok;
}

bool VstSampleLoop::write(VstFileStream& stream) const
{
    bool ok = stream.writeDouble(start);
    ok = stream.writeDouble(end) && ok;
    ok = stream.writeDouble(tune) && ok;
    ok = stream.writeDouble(spare) && ok;
    ok = stream.writeInt32(spareA) && ok;
    ok = stream.writeInt32(spareB) && ok;
    ok = stream.writeInt32(fade) && ok;
    return stream.writeInt32(mode) && ok;
}

bool VstSampleLoop::sameAs(const VstSampleLoop& other) const
{
    return start == other.start && end == other.end && tune == other.tune && fade == other.fade &&
           mode == other.mode;
}
