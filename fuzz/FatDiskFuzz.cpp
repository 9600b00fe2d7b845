// FAT disk images through the Kurzweil importer's disk mode: the FAT reader, walked as the browser and the conversion walk them.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "SamplerDiskFuzz.h"
#include "sampler/import/UsfImportKrz.h"

namespace fatdiskfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeInputFile("FatDisk", data, size);
    if (path.empty())
        return 0;
    {
        std::unique_ptr<UsfImport> importer(new UsfImportKrz(diskfuzz::openSource(path)));
        diskfuzz::walk(*importer);
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace fatdiskfuzz
