#pragma once
// Where the browser's foreign-format nodes hand over to the import run: a
// node's import collects the programs (or voices) of the dragged nodes,
// loads and prepares them, and passes them here. The run places each program
// in a program slot, a folder or a program file and writes its samples; it
// is installed at start-up by the code that converts voices into zones.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/FString.h"

class ImportOptions;
class UsfImport;
class UsfProg;

// One foreign program, loaded and prepared (stereo voices split, empty
// branches pruned, conditions grouped); its tree belongs to the nodes' bank
// and lives while the dragged nodes do.
struct UsfProgramSource
{
    UsfProg* program = nullptr;
    UsfImport* importer = nullptr;
    int32_t typeCode = 0;
    FString name;
    // The disk folders the program lies in, nearest first ("" when none); the
    // run may keep them as folders on disk.
    FString folder;
    FString outerFolder;
    // Why the program could not be loaded (`program` is null then).
    std::string failure;
};

// One voice of a loaded program.
struct UsfSampleSource
{
    UsfProg* voiceNode = nullptr;
    int32_t sampleIndex = 0;
    UsfImport* importer = nullptr;
    int32_t typeCode = 0;
};

struct UsfImportRuns
{
    bool (*importPrograms)(std::vector<UsfProgramSource>& programs, bool keepSourceFolders, ImportOptions& options) =
        nullptr;
    // `name`: the program the voices come from.
    bool (*importSamples)(std::vector<UsfSampleSource>& samples, const char* name, ImportOptions& options) = nullptr;
    // Plays a voice for audition through the sampler of the options' kind.
    bool (*previewVoice)(const UsfSampleSource& sample, class VstSampler* sampler, float position, float volume,
                         bool loop) = nullptr;
};

void setUsfImportRuns(const UsfImportRuns& runs);
const UsfImportRuns& getUsfImportRuns();
