// GigaStudio and DLS files through the importer as the browser and the
// conversion use it: open, list, load every program, read every sample's
// frames. Counts, indices and sizes from the file never reach past what the
// file holds, and no read runs past what was asked.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "UsfFuzzSupport.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportGig.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"

namespace gigimportfuzz {

using fuzzsupport::check;

namespace {

void readGigFrames(UsfImport& importer, UsfSamp* sample)
{
    std::unique_ptr<UsfStream> stream(importer.makeSampleStream(sample));
    if (!stream)
        return;
    int16_t frames[2 * 64];
    float floats[2 * 64];
    for (int block = 0; block < 8; ++block)
        check(stream->readFrames16(frames, 64) <= 64);
    stream->setPosition(0);
    check(stream->readFramesFloat(floats, 64) <= 64);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeInputFile("gig-fuzz", data, size);
    if (path.empty())
        return 0;

    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileGiga));
    if (importer->UsfOpenFile(path.c_str()) == kUsfOk) {
        // Every listed instrument and wave has a chunk header of its own.
        check(int64_t(importer->getProgramCount()) * 12 <= int64_t(size));
        check(int64_t(importer->getSampleCount()) * 12 <= int64_t(size));
        UsfBank bank;
        fuzzsupport::loadShapedPrograms(*importer, bank, 16);
        int32_t visited = 0;
        for (UsfSamp* s = bank.nextSample(nullptr); s && visited < 32; s = bank.nextSample(s), ++visited)
            readGigFrames(*importer, s);
        const int32_t samples = importer->getSampleCount() < 32 ? importer->getSampleCount() : 32;
        for (int32_t i = 0; i < samples; ++i) {
            std::unique_ptr<UsfVoice> voice(importer->getSample(i));
            if (voice && voice->getSampleCount() > 0)
                readGigFrames(*importer, voice->getSample(0));
        }
        const char* first = importer->getSampleName(0);
        std::unique_ptr<UsfSamp> located(importer->locatePath((path + "/" + (first ? first : "x")).c_str()));
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace gigimportfuzz
