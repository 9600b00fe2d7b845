// E-mu disk images, walked as the browser and the conversion walk them.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "SamplerDiskFuzz.h"
#include "sampler/import/UsfImportEmu.h"

namespace emudiskfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeInputFile("EmuDisk", data, size);
    if (path.empty())
        return 0;
    {
        std::unique_ptr<UsfImport> importer(new UsfImportEmu(diskfuzz::openSource(path)));
        diskfuzz::walk(*importer);
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace emudiskfuzz
