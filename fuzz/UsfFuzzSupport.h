#pragma once
// The steps the importer harnesses share: load programs into a bank and give
// them the shape the browser and the conversion give them.

#include <cstdint>
#include <string>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImport.h"

namespace fuzzsupport {

inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Loads program `index` into `bank` and reshapes it; null when nothing was added.
inline UsfProg* loadShapedProgram(UsfImport& importer, int32_t index, UsfBank& bank)
{
    const int32_t before = bank.getProgramCount();
    importer.UsfLoadProgram(index, &bank);
    UsfProg* program = bank.getProgram(before);
    if (!program)
        return nullptr;
    program->splitStereoVoices();
    program->pruneEmpty();
    if (program->hasDimensionsBelow()) {
        program->flatten();
        program->groupByDimensions();
    }
    return program;
}

// Names and loads the first `limit` programs the file lists.
inline void loadShapedPrograms(UsfImport& importer, UsfBank& bank, int32_t limit)
{
    const int32_t programs = importer.getProgramCount() < limit ? importer.getProgramCount() : limit;
    for (int32_t p = 0; p < programs; ++p) {
        importer.getProgramName(p);
        loadShapedProgram(importer, p, bank);
    }
}

// Whatever folder the file names, its samples are looked for beside it.
inline void checkFoldersBeside(const std::string& path, UsfBank& bank)
{
    const std::string beside = path.substr(0, path.rfind('/') + 1);
    for (int32_t i = 0; i < bank.getFolderCount(); ++i) {
        const std::string folder = bank.getFolder(i)->getName() ? bank.getFolder(i)->getName() : "";
        check(folder.compare(0, beside.size(), beside) == 0 && folder.find("/../") == std::string::npos);
    }
}

} // namespace fuzzsupport
