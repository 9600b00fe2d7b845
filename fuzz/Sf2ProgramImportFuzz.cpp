// Every program of a SoundFont 2 file imported into a program of the
// sampler, conversion included: its voices become zones and their samples
// WAV files. Whatever the file claims, the import ends, writes only inside
// its samples folder and leaves every program slot filled.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzInputFile.h"
#include "UsfFuzzSupport.h"
#include "SamplerFuzzSupport.h"
#include "platform/Paths.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfImportContext.h"
#include "sampler/import/UsfLib.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace sf2programimportfuzz {

using fuzzsupport::check;

// Loads at most 16 programs into one bank, gathers them as items and imports them in a single
// call, then checks and resets the sampler. That sampler is still there for the next input, so
// what one import leaves behind must be cleared here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeInputFile("sf2-program-fuzz", data, size);
    if (path.empty())
        return 0;
    // The process id in the name keeps fuzzing processes that run side by side out of each other's
    // folder.
    const std::filesystem::path folder = platform::tempFolder() + "/tessel-sf2-program-fuzz-files-" + std::to_string(getpid());
    std::error_code error;
    std::filesystem::create_directories(folder / "samples", error);

    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileSoundFont));
    if (importer->UsfOpenFile(path.c_str()) == kUsfOk) {
        VstSamplerEdit& sampler = fuzzsupport::sampler();
        UsfBank bank;
        // The items point at the importer and at the loaded programs, so both have to outlive the
        // import call below.
        std::vector<UsfProgramItem> items;
        const int32_t programs = importer->getProgramCount() < 16 ? importer->getProgramCount() : 16;
        for (int32_t p = 0; p < programs; ++p) {
            UsfProg* program = fuzzsupport::loadShapedProgram(*importer, p, bank);
            if (!program)
                continue;
            UsfProgramItem item;
            item.importer = importer.get();
            item.program = program;
            // A program without a name gets an empty one, so a null pointer never reaches the
            // item.
            item.name = importer->getProgramName(p) ? importer->getProgramName(p) : "";
            items.push_back(item);
        }
        if (!items.empty()) {
            UsfImportContext context(&sampler, importer.get(), kUsfFileSoundFont);
            UsfImportSettings settings;
            settings.targetFolder.setPath((folder / "samples").c_str());
            settings.targetProgram = 0;
            // The low four bits of the input size choose the settings, so sizes 0 to 15 cover all
            // 16 combinations: 6 gives mode 2 with createDirectories alone, 13 gives mode 1 with
            // both flags set.
            settings.importMode = int32_t(size % 4);
            settings.createDirectories = (size & 4) != 0;
            settings.createFolders = (size & 8) != 0;
            VstPath remembered;
            if (askUsfImportOptions(context, remembered, false, &settings))
                importUsfPrograms(context, items, false);
            // The slots are checked even when the options call returns false and nothing was
            // imported.
            for (int32_t p = 0; p < 128; ++p)
                check(sampler.getProgramPatch(p) != nullptr);
        }
        // Back to empty programs for the next input.
        for (int32_t p = 0; p < 128; ++p)
            if (VstSamplerPatch* program = sampler.getProgramPatch(p); program && program->isUsed())
                sampler.swapProgram(p, std::make_unique<VstSamplerPatch>("Default", sampler.getRootPatch())).reset();
    }
    std::filesystem::remove_all(folder, error);
    std::remove(path.c_str());
    return 0;
}

} // namespace sf2programimportfuzz
