// Roland S-7xx disk images, walked as the browser and the conversion walk them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "SamplerDiskFuzz.h"
#include "sampler/import/UsfImportRd7.h"

namespace rolanddiskfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The disk's structures lie megabytes apart: the input's pieces are laid
    // at their places in a sparse image, the rest of the input as sample data.
    const std::string path = fuzzsupport::writeInputFile("RolandDisk", nullptr, 0);
    if (path.empty())
        return 0;
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return 0;
        size_t used = 0;
        for (const auto& [at, length] : diskfuzz::kRolandPieces) {
            const size_t n = std::min(length, size - used);
            std::fseek(out, long(at), SEEK_SET);
            if (n)
                std::fwrite(data + used, 1, n, out);
            used += n;
        }
        std::fseek(out, long(UsfImportRd7::kData), SEEK_SET);
        if (size > used)
            std::fwrite(data + used, 1, size - used, out);
        std::fclose(out);
    }
    {
        std::unique_ptr<UsfImport> importer(new UsfImportRd7(diskfuzz::openSource(path)));
        diskfuzz::walk(*importer);
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace rolanddiskfuzz
