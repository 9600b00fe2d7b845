// EXS24 instruments through the importer as the browser and the
// conversion use it: open, list and load the program. Counts, indices and
// sizes from the file never reach past what the file holds, and no sample
// path from it leads out of the instrument's folder.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportExs.h"
#include "sampler/import/UsfLib.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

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
        const int32_t programs = importer->getProgramCount() < 16 ? importer->getProgramCount() : 16;
        for (int32_t p = 0; p < programs; ++p) {
            importer->getProgramName(p);
            const int32_t before = bank.getProgramCount();
            importer->UsfLoadProgram(p, &bank);
            if (UsfProg* program = bank.getProgram(before)) {
                program->splitStereoVoices();
                program->pruneEmpty();
                if (program->hasDimensionsBelow()) {
                    program->flatten();
                    program->groupByDimensions();
                }
            }
        }
        // Whatever folder the file names, its samples are looked for beside it.
        const std::string beside = path.substr(0, path.rfind('/') + 1);
        for (int32_t i = 0; i < bank.getFolderCount(); ++i) {
            const std::string folder = bank.getFolder(i)->getName() ? bank.getFolder(i)->getName() : "";
            check(folder.compare(0, beside.size(), beside) == 0 && folder.find("/../") == std::string::npos);
        }
    }
    std::remove(path.c_str());
    return 0;
}
