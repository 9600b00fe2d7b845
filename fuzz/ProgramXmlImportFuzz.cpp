// Region XML imported into a program of the sampler, as "Convert XML Files
// to FXP Files" and a dropped text do. The first byte: bit 0 merges, bit 1
// gives no placement, bit 2 multiplies the placement by 1000; bytes 1 to 4
// are the placement (key low, key high, velocity low, velocity high, signed);
// the rest is the text, where "@/" stands for a folder holding "tone.wav"
// (1000 frames). Whatever the text, every zone of the program plays on keys
// and velocities of the keyboard, the program keeps its limits, and the
// program written as a program file reads back with as many zones.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "SamplerFuzzSupport.h"
#include "platform/Paths.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace programxmlimportfuzz {

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "xml import: %s\n", what);
        std::abort();
    }
}

const std::string& folder()
{
    static const fuzzsupport::OwnFolder made("xml-import");
    static const bool written = fuzzsupport::writeFile(made.path + "/tone.wav", fuzzsupport::rampWave(1000));
    (void)written;
    return made.path;
}

std::string expanded(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string place = folder() + "/";
    for (size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at + place.size()))
        text.replace(at, 2, place);
    return text;
}

int32_t walk(VstSamplerPatch& patch, int32_t depth)
{
    check(depth <= 64, "folders nested without end");
    check(patch.getChildCount() <= VstSamplerPatch::kMaxChildren, "too many folders");
    check(patch.getSampleCount() <= VstSamplerPatch::kMaxZones, "too many zones");
    int32_t zones = patch.getSampleCount();
    for (int32_t z = 0; z < patch.getSampleCount(); ++z) {
        VstSample* zone = patch.getSample(z);
        const char* offKeyboard = fuzzsupport::offTheKeyboard(*zone);
        check(!offKeyboard, offKeyboard);
        check(zone->rootKey >= 0 && zone->rootKey <= 127, "a root key off the keyboard");
        check(zone->getSampleStart() >= 0.0 && zone->getSampleStart() <= zone->getSampleEnd(), "an empty range");
    }
    for (int32_t c = 0; c < patch.getChildCount(); ++c)
        zones += walk(*patch.getChild(c), depth + 1);
    return zones;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > (1u << 20))
        return 0;
    const bool merge = (data[0] & 1) != 0;
    const int32_t scale = (data[0] & 4) ? 1000 : 1;
    int32_t placement[4];
    for (int i = 0; i < 4; ++i)
        placement[i] = int32_t(int8_t(data[1 + i])) * scale;
    // The converter hands the text with ten zero bytes behind it.
    std::string text = expanded(data + 5, size - 5);
    const int32_t length = int32_t(text.size());
    text.append(10, '\0');

    VstSamplerEdit& sampler = fuzzsupport::sampler();
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    const int32_t poolBefore = sampler.getSamplesPool()->zoneCount;
    const int32_t before = walk(*program, 0);
    const bool declared = length >= 5 && text.compare(0, 5, "<?xml") == 0;
    const bool answered = program->importXml(text.data(), length, (data[0] & 2) ? nullptr : placement, merge, &sampler);
    check(answered == declared, "a text without the declaration taken, or one with it refused");
    const int32_t after = walk(*program, 0);
    check(sampler.getSamplesPool()->zoneCount - poolBefore == after - before, "a zone left outside the program");

    VstMemoryStream stream;
    check(program->writeToStream(stream, 0), "the program does not write");
    stream.rewind();
    VstSamplerPatch back("back", sampler.getRootPatch());
    check(back.readFromStream(stream), "the written program does not read");
    check(walk(back, 0) == after, "the program read back holds other zones");
    back.clearAll();

    if (after > 64 || program->getChildCount() > 16)
        sampler.swapProgram(0, std::make_unique<VstSamplerPatch>("Default", sampler.getRootPatch())).reset();
    return 0;
}

} // namespace programxmlimportfuzz
