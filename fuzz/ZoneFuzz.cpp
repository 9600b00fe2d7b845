// The zone reader over arbitrary record bytes, held in memory of exactly
// their size as a program chunk hands them over. Whatever it takes, a zone
// written after reading reads back into the same bytes, and what was read
// can be shown, typed back and played.
#include <cstdint>
#include <cstring>
#include <vector>

#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"

namespace zonefuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<uint8_t> written(VstSample& zone)
{
    VstMemoryStream stream;
    stream.setByteSwapped(true);
    zone.write(stream);
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    VstMemoryStream stream(input.data(), int64_t(input.size()));
    stream.setByteSwapped(true);
    VstSample* zone = new VstSample(nullptr, 44100.0, 512);
    if (!zone)
        return 0;
    zone->read(stream, (size & 1) != 0);
    check(stream.tell() <= int64_t(size));
    check(zone->keyLow >= 0 && zone->keyHigh <= 127 && zone->keyLow <= zone->keyHigh);
    check(zone->filterType >= 0 && zone->filterType < VstSample::kFilterTypeCount);
    check(zone->loopSet == 0 || zone->loopSet == 1);
    for (int32_t row = 0; row < 12; ++row)
        check(zone->routeSource[row] < VstSample::kSourceCount && zone->routeTarget[row] < VstSample::kTargetCount);
    check(zone->filterEnvelope->getCount() >= 0 && zone->filterEnvelope->getCount() <= 32);

    // Whatever was read can be shown, typed back and played.
    for (int32_t index = 0; index < VstSample::kParameterCount; ++index) {
        char text[64] = {};
        zone->getParameterDisplay(index, text);
        float value = zone->getParameter(index);
        zone->stringToParameter(index, text, value);
    }
    float out[256];
    for (MultiPointEnvelope* envelope : {zone->filterEnvelope, zone->ampEnvelope}) {
        MPEProcessor runner(44100.0);
        runner.setEnvelope(*envelope);
        runner.setTempo(133.0);
        runner.start(0);
        runner.render(out, 256);
        runner.release(false);
        runner.render(out, 256);
        runner.restart(1000.0);
    }
    StepEnvelopeProcessor steps(zone->stepEnvelope, 44100.0, 133.0);
    steps.render(out, 256);

    // Path texts are converted as they are read (older records, Windows
    // paths); that is the path's business, so the round trip uses a plain one.
    // A zone without a file writes a placeholder path that reads back as a
    // path, so the fixed point is reached from the second generation on.
    VstPath plain("/samples/fuzz.wav");
    zone->setPath(&plain);
    std::vector<uint8_t> generation = written(*zone);
    for (int32_t round = 0; round < 2; ++round) {
        VstSample* copy = new VstSample(nullptr, 44100.0, 512);
        if (!copy)
            break;
        VstMemoryStream again(generation.data(), int64_t(generation.size()));
        again.setByteSwapped(true);
        copy->read(again, false);
        std::vector<uint8_t> next = written(*copy);
        copy->removeReference();
        if (round == 1)
            check(next == generation);
        generation.swap(next);
    }
    zone->removeReference();
    return 0;
}

} // namespace zonefuzz
