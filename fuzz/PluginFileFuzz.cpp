// The plug-in's program (fxp) and bank (fxb) files as the sampler reads them:
// first byte bit 0 chooses a program file (set) or a bank file; the rest is
// the file. The header checks (kind, category) read it too. A file that loads
// must save and load again.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInputFile.h"
#include "SamplerFuzzSupport.h"
#include "platform/Paths.h"
#include "sampler/plugin/VstSampler.h"

namespace pluginfilefuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 22))
        return 0;
    const bool program = (data[0] & 1) != 0;
    const std::string path = fuzzsupport::writeInputFile(program ? "plugin-file.fxp" : "plugin-file.fxb", data + 1, size - 1);
    if (path.empty())
        return 0;
    VstSamplerEdit& sampler = fuzzsupport::sampler();
    (void)sampler.isProgramFile(path.c_str());
    (void)sampler.isBankFile(path.c_str());
    int16_t category = 0, subCategory = 0;
    (void)sampler.readWriteProgramCategory(path.c_str(), category, subCategory, false);

    const bool loaded = program ? sampler.loadProgramFile(path.c_str(), 0) : sampler.loadBankFile(path.c_str());
    if (loaded) {
        const std::string again = platform::tempFolder() + "/tessel-plugin-file-again-" + std::to_string(getpid());
        const bool saved = program ? sampler.saveProgramFile(again.c_str(), 0) : sampler.saveBankFile(again.c_str());
        if (!saved || !(program ? sampler.loadProgramFile(again.c_str(), 0) : sampler.loadBankFile(again.c_str())))
            std::abort();
        std::remove(again.c_str());
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace pluginfilefuzz
