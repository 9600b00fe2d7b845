// Kurzweil object files (".krz") through the importer's file mode: objects,
// sample headers, keymaps and programs.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "SamplerDiskFuzz.h"
#include "sampler/import/UsfLib.h"

namespace krzfilefuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeInputFile("KrzFile", data, size);
    if (path.empty())
        return 0;
    {
        UsfLib lib;
        std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileKurzweil));
        diskfuzz::openItem(*importer, path);
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace krzfilefuzz
