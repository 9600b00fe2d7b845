// Zero-X grooves imported into a program of the sampler. The first byte
// chooses merging (bit 0) and, with bit 1, picks slices 0 to 5 by bits 2 to
// 7; the rest is the groove file, beside a WAVE file of 1000 frames that a
// reference to any "beat.wav" finds. Every zone made plays inside that file
// on a key of the keyboard, no zone is left behind outside the program, and
// an import that makes nothing leaves the program as it was.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "SamplerFuzzSupport.h"
#include "framework/foundation/FNPath.h"
#include "platform/Paths.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/import/ZeroXImport.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace zeroximportfuzz {

namespace {

constexpr uint32_t kWaveFrames = 1000;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "groove import: %s\n", what);
        std::abort();
    }
}

// The folder of this process, with its WAVE file made once, removed at exit.
const std::string& folder()
{
    static const fuzzsupport::OwnFolder made("zerox-import");
    static const bool written = fuzzsupport::writeFile(made.path + "/beat.wav", fuzzsupport::rampWave(kWaveFrames));
    (void)written;
    return made.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const std::string path = folder() + "/groove.zgr";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    if (size > 1)
        std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);

    VstSamplerEdit& sampler = fuzzsupport::sampler();
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    const bool merge = (data[0] & 1) != 0;
    std::vector<int32_t> slices;
    for (int32_t s = 0; s < 6; ++s)
        if (data[0] & (4 << s))
            slices.push_back(s);
    const int32_t before = program->getSampleCount();
    const int32_t poolBefore = sampler.getSamplesPool()->zoneCount;
    const std::string nameBefore = program->getName();

    ZoneRange range{36, 36, 0, 127};
    const FNPath groove(path.c_str(), kPathFile);
    const int32_t used = importGroove(groove, program, &sampler, range, merge, (data[0] & 2) ? &slices : nullptr);
    check(used >= 0, "a negative count");
    const int32_t after = program->getSampleCount();
    if (used == 0) {
        check(after == before, "zones changed by a failed import");
        check(program->getName() == nameBefore, "renamed by a failed import");
    }
    // Without merge a successful import replaces what the program held.
    const int32_t added = merge || used == 0 ? after - before : after;
    check(added >= 0 && added <= used, "more zones than keys used");
    // Zones the program does not hold went back to the pool (without merge
    // the old ones too).
    check(sampler.getSamplesPool()->zoneCount == poolBefore + after - before, "a zone left outside the program");
    for (int32_t z = 0; z < after; ++z) {
        VstSample* zone = program->getSample(z);
        check(zone->getSampleStart() >= 0.0 && zone->getSampleStart() < zone->getSampleEnd(), "an empty range");
        check(zone->getSampleEnd() < double(kWaveFrames), "a range past the file");
        const char* offKeyboard = fuzzsupport::offTheKeyboard(*zone);
        check(!offKeyboard, offKeyboard);
    }
    if (after > 32)
        sampler.swapProgram(0, std::make_unique<VstSamplerPatch>("Default", sampler.getRootPatch())).reset();
    std::remove(path.c_str());
    return 0;
}

} // namespace zeroximportfuzz
