// Sample lists ("vst samples") imported into a program of the sampler: the
// first byte's bits 0 and 1 choose appending and placing by slot, the rest
// is the list. The zones made are the program's, and the program stays
// usable for the next input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "SamplerFuzzSupport.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/SampleListImport.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace samplelistfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const std::string path = fuzzsupport::writeInputFile("sample-list.txt", data + 1, size - 1);
    if (path.empty())
        return 0;
    VstSamplerEdit& sampler = fuzzsupport::sampler();
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    const int32_t before = program->getTotalSampleCount();
    const VstPath listPath(path.c_str());
    std::string name;
    const int32_t made = importSampleList(&name, &listPath, program, &sampler, (data[0] & 1) != 0, (data[0] & 2) != 0);
    if (made < 0 || program->getTotalSampleCount() > before + made)
        std::abort();
    if (program->getTotalSampleCount() > 0)
        sampler.swapProgram(0, std::make_unique<VstSamplerPatch>("Default", sampler.getRootPatch())).reset();
    std::remove(path.c_str());
    return 0;
}

} // namespace samplelistfuzz
