#pragma once
// What the import and start-up benchmarks share: a private settings folder
// (questions answered with their defaults), and a SoundFont's presets
// imported into a sampler made in-process, as the browser's import does it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfImportContext.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfProg.h"
#include "sampler/plugin/VstSampler.h"

namespace benchimport {

// Made once per process below $TMPDIR; QUILLMARK_HOME points at it, and
// questions are answered without a window.
inline const std::string& scratchFolder(const char* prefix)
{
    const std::string& folder = benchrun::scratchFolder(prefix);
    ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    return folder;
}

// Imports the first `count` presets of `soundFont` into the slots from 0
// (their samples below `target`; with `programFiles` each also as a program
// file, so presets past the slots are converted too). False when the file
// does not open or the options are refused.
inline bool importPresets(VstSampler& sampler, const char* soundFont, int32_t count, const std::string& target,
                          bool programFiles)
{
    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileSoundFont));
    if (!importer || importer->UsfOpenFile(soundFont) < 0)
        return false;
    // Each program loaded and prepared as the browser's program node does it.
    UsfBank bank;
    std::vector<UsfProgramItem> items;
    for (int32_t i = 0; i < importer->getProgramCount() && i < count; ++i) {
        const int32_t before = bank.getProgramCount();
        if (importer->UsfLoadProgram(i, &bank) < 0 || bank.getProgramCount() == before)
            continue;
        UsfProg* program = bank.getProgram(before);
        program->splitStereoVoices();
        program->pruneEmpty();
        if (program->hasDimensionsBelow()) {
            program->flatten();
            program->groupByDimensions();
        }
        UsfProgramItem item;
        item.importer = importer.get();
        item.program = program;
        item.name = program->getName() ? program->getName() : "";
        items.push_back(item);
    }
    UsfImportContext context(&sampler, importer.get(), kUsfFileSoundFont);
    UsfImportSettings settings;
    settings.targetFolder.setPath(target.c_str());
    settings.targetProgram = 0;
    settings.importMode = kUsfImportReplace;
    settings.createDirectories = true;
    settings.createFXP = programFiles;
    if (!askUsfImportOptions(context, usfRememberedTargetFolder(), false, &settings))
        return false;
    importUsfPrograms(context, items, false);
    return true;
}

} // namespace benchimport
