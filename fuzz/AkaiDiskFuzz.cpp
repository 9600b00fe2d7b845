// Akai S1000 and S3000 disk images, walked as the browser and the conversion walk them.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "SamplerDiskFuzz.h"
#include "sampler/import/UsfImportS13.h"

namespace akaidiskfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeInputFile("AkaiDisk", data, size);
    if (path.empty())
        return 0;
    {
        std::unique_ptr<UsfImport> importer(new UsfImportS13(diskfuzz::openSource(path)));
        diskfuzz::walk(*importer);
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace akaidiskfuzz
