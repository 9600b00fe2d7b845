// EXS24 instruments through the importer as the browser and the
// conversion use it: open, list and load the program. Counts, indices and
// sizes from the file never reach past what the file holds, and no sample
// path from it leads out of the instrument's folder.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "UsfFuzzSupport.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportExs.h"
#include "sampler/import/UsfLib.h"

namespace exsimportfuzz {

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeInputFile("exs-fuzz", data, size);
    if (path.empty())
        return 0;

    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileExs));
    if (importer->UsfOpenFile(path.c_str()) == kUsfOk) {
        check(importer->getProgramCount() == 1);
        UsfBank bank;
        fuzzsupport::loadShapedPrograms(*importer, bank, 16);
        fuzzsupport::checkFoldersBeside(path, bank);
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace exsimportfuzz
