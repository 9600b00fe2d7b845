// SoundFont 2 files through the importer as the browser and the conversion
// use it: open, list, load every program, reshape it, read every sample's
// frames. Whatever the file's counts and indices claim, the lists hold no
// more than the file has records and no read runs past what was asked.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInputFile.h"
#include "UsfFuzzSupport.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportSf2.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"

namespace sf2importfuzz {

using fuzzsupport::check;

namespace {

void readFrames(UsfImport& importer, UsfSamp* sample)
{
    std::unique_ptr<UsfStream> stream(importer.makeSampleStream(sample));
    if (!stream)
        return;
    int16_t frames[2 * 64];
    float floats[2 * 64];
    stream->setPosition(sample->length > 32 ? sample->length - 32 : 0);
    check(stream->readFrames16(frames, 64) <= 64);
    stream->setPosition(0);
    check(stream->readFramesFloat(floats, 64) <= 64);
    int16_t direct[64];
    check(static_cast<UsfImportSf2&>(importer).readSampleFrames(sample, direct, 0, 64) <= 64);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeInputFile("sf2-fuzz", data, size);
    if (path.empty())
        return 0;

    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileSoundFont));
    if (importer->UsfOpenFile(path.c_str()) == kUsfOk) {
        check(int64_t(importer->getProgramCount()) * 38 <= int64_t(size));
        check(int64_t(importer->getInstrumentCount()) * 46 <= int64_t(size));
        UsfBank bank;
        fuzzsupport::loadShapedPrograms(*importer, bank, 32);
        int32_t visited = 0;
        for (UsfSamp* s = bank.nextSample(nullptr); s && visited < 64; s = bank.nextSample(s), ++visited)
            readFrames(*importer, s);
        const int32_t samples = importer->getSampleCount() < 32 ? importer->getSampleCount() : 32;
        for (int32_t i = 0; i < samples; ++i) {
            std::unique_ptr<UsfVoice> voice(importer->getSample(i));
            if (voice && voice->getSampleCount() > 0)
                readFrames(*importer, voice->getSample(0));
        }
        std::unique_ptr<UsfSamp> located(importer->locatePath((path + "/" + (importer->getInstrumentName(0) ? importer->getInstrumentName(0) : "x")).c_str()));
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace sf2importfuzz
