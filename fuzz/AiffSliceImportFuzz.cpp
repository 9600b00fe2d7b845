// Sliced loops (AIFF files with a slice list) imported into a program of the
// sampler, one zone per slice. The first byte: bit 0 keeps the program,
// bit 1 takes the rest as the whole file, bits 2 to 7 a start key (0: none).
// Without bit 1 the harness builds the file: a frame count (16 bits,
// big-endian), a channel count byte, then the "REX " application chunk's
// body after its signature, so that the slice list itself is what varies.
// Every zone made plays inside the file on a key of the keyboard, and no
// zone is left behind outside the program.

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
#include "sampler/files/AIFFFileHandler.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/RexImport.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace aiffsliceimportfuzz {

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "slice import: %s\n", what);
        std::abort();
    }
}

void putBig(std::string& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char(v >> (8 * i)));
}

void chunk(std::string& out, const char* id, const std::string& body)
{
    out.append(id, 4);
    putBig(out, uint32_t(body.size()), 4);
    out += body;
    if (body.size() % 2)
        out.push_back(0);
}

std::string buildFile(const uint8_t* data, size_t size)
{
    const uint32_t frames = size >= 2 ? uint32_t(data[0]) << 8 | data[1] : 0;
    const uint16_t channels = size >= 3 ? uint16_t(1 + data[2] % 2) : 1;
    std::string common;
    putBig(common, channels, 2);
    putBig(common, frames, 4);
    putBig(common, 16, 2);
    uint8_t rate[10];
    AIFFFileHandler::encodeExtended(44100.0, rate);
    common.append(reinterpret_cast<const char*>(rate), sizeof rate);
    std::string application = "REX ";
    if (size > 3)
        application.append(reinterpret_cast<const char*>(data + 3), size - 3);
    std::string sound;
    putBig(sound, 0, 4);
    putBig(sound, 0, 4);
    for (uint32_t i = 0; i < frames * channels; ++i)
        putBig(sound, uint16_t(i * 37), 2);
    std::string body = "AIFF";
    chunk(body, "COMM", common);
    chunk(body, "APPL", application);
    chunk(body, "SSND", sound);
    std::string file;
    chunk(file, "FORM", body);
    return file;
}


int64_t framesOf(const std::string& path)
{
    auto* file = new AudioFile(VstPath(path.c_str()), 0);
    int64_t frames = -1;
    if (file->open(kVstStreamRead))
        frames = file->getFrameCount();
    file->close();
    file->removeReference();
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const bool keep = (data[0] & 1) != 0;
    const std::string bytes = (data[0] & 2) ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                            : buildFile(data + 1, size - 1);
    static const fuzzsupport::OwnFolder folder("slice-import");
    const std::string path = folder.path + "/loop.aif";
    if (!fuzzsupport::writeFile(path, bytes))
        return 0;
    const int64_t frames = framesOf(path);

    VstSamplerEdit& sampler = fuzzsupport::sampler();
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    const int32_t before = program->getSampleCount();
    const int32_t poolBefore = sampler.getSamplesPool()->zoneCount;
    RexKeyRecord keys;
    if (data[0] >> 2)
        keys.startKey = (data[0] >> 2) * 5 - 40; // some below 0 and above 127
    const VstPath loop(path.c_str());
    const int32_t made = importRexFile(&loop, program, &sampler, &keys, keep);
    check(made >= 0, "a negative count");
    const int32_t after = program->getSampleCount();
    if (made == 0 && keep)
        check(after == before, "zones changed by an import that made none");
    if (made > 0)
        check(after == (keep ? before : 0) + made, "zones made and held differ");
    check(sampler.getSamplesPool()->zoneCount == poolBefore + after - before, "a zone left outside the program");
    // The zones of this file (earlier ones may hold files since rewritten).
    for (int32_t z = made > 0 ? after - made : after; z < after; ++z) {
        VstSample* zone = program->getSample(z);
        // A file without frames makes zones that play nothing, as any import does.
        if (frames > 0) {
            check(zone->getSampleStart() >= 0.0 && zone->getSampleStart() <= zone->getSampleEnd(), "an empty range");
            check(zone->getSampleEnd() < double(frames), "a range past the file");
        }
        const char* offKeyboard = fuzzsupport::offTheKeyboard(*zone);
        check(!offKeyboard, offKeyboard);
    }
    if (after > 64)
        sampler.swapProgram(0, std::make_unique<VstSamplerPatch>("Default", sampler.getRootPatch())).reset();
    std::remove(path.c_str());
    return 0;
}

} // namespace aiffsliceimportfuzz
