// Programs of sampler disks and files (Kurzweil on a FAT disk, E-mu, Roland,
// Akai S1000 and S3000) imported into programs and played by the built
// Tessel.so in our test host, as a host meets them (a program chunk, then
// MIDI): each plays its tone at the pitch of the key, whatever the rate its
// sample was recorded at.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ImportPlaySupport.h"
#include "tests/sampler/import/SamplerDiskTestSupport.h"
#include "tests/support/SourcePath.h"

namespace diskplaystest {

using namespace disktest;

// Every test disk's tone: 441 Hz on key 69.
constexpr double kToneHz = 441.0;
constexpr int32_t kToneKey = 69;

// A sine of `period` frames; at 44100 Hz a period of 100 is 441 Hz.
std::vector<int16_t> sine(size_t count, double period)
{
    std::vector<int16_t> frames(count);
    for (size_t i = 0; i < count; ++i)
        frames[i] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * double(i) / period)));
    return frames;
}

class DiskImportPlays : public importplay::ImportPlayFixture
{
protected:
    void useImporter(UsfImport* made)
    {
        importer.reset(made);
        bank = std::make_unique<UsfBank>();
    }

    // Imports the open item's program and hands it to the module.
    void importAndHandOver(int32_t index, int32_t typeCode)
    {
        ImportPlayFixture::importAndHandOver(load(index), typeCode);
    }

    // The tone sounds at 441 Hz on key 69 and follows the keys around it.
    void expectInTune()
    {
        ImportPlayFixture::expectInTune({kToneKey, kToneKey + 12, kToneKey - 7}, kToneKey, kToneHz);
    }
};

} // namespace diskplaystest

using namespace diskplaystest;

TEST_F(DiskImportPlays, AKurzweilProgramOnAFatDisk)
{
    // The tone's sample lies in a file that mtools copies onto a FAT disk.
    KrzHeader tone;
    tone.rootKey = kToneKey;
    tone.end = 49999;
    tone.flags = 0x90; // has data, not looped
    std::vector<KrzEntry> entries(117, KrzEntry{0, 1, 1}); // keys 12 to 127
    entries.push_back({0, 0, 1});
    const Bytes krz = krzFile({krzSample(1, "TONE", {tone}, false), krzKeymap(300, "ToneMap", entries),
                               krzProgram(1, "TONE", {KrzLayer{0, 127, 0, 0, 300, 0}})},
                              sine(50000, 100.0));
    const std::string image = home.path() + "/kurzweil.img", file = home.path() + "/tone.krz";
    ASSERT_TRUE(writeFile(file, krz));
    ASSERT_EQ(std::system(("mkfs.fat -C " + image + " 1440 > /dev/null && MTOOLS_SKIP_CHECK=1 mmd -i " + image +
                           " ::/SOUNDS && MTOOLS_SKIP_CHECK=1 mcopy -i " + image + " " + file + " ::/SOUNDS/TONE.KRZ")
                              .c_str()),
              0);
    ASSERT_TRUE(patchFile(image, 3, "KMSI1.00", 8));
    UsfLib lib;
    useImporter(lib.newImageImport(image.c_str()));
    ASSERT_TRUE(importer);
    ASSERT_EQ(importer->UsfOpenFile("Kurzweil/SOUNDS/TONE.KRZ"), kUsfOk);
    importAndHandOver(0, kUsfFileKurzweil);
    expectInTune();
}

TEST_F(DiskImportPlays, AnEmuPreset)
{
    UsfLib lib;
    useImporter(lib.newImageImport(testsupport::sourcePath("tests/fixtures/emu/emu-disk.img").c_str()));
    ASSERT_TRUE(importer);
    ASSERT_EQ(importer->UsfOpenFile("Emu/SOUNDS/E4BANK"), kUsfOk);
    ASSERT_STREQ(importer->getProgramName(1), "Tone");
    importAndHandOver(1, kUsfDiskEmu);
    expectInTune();
}

TEST_F(DiskImportPlays, ARolandPatch)
{
    UsfLib lib;
    useImporter(lib.newImageImport(testsupport::sourcePath("tests/fixtures/roland/roland-disk.img").c_str()));
    ASSERT_TRUE(importer);
    ASSERT_EQ(importer->UsfOpenFile("Roland/Vol One/Perf C"), kUsfOk);
    ASSERT_STREQ(importer->getProgramName(0), "Tone");
    importAndHandOver(0, kUsfDiskRoland);
    expectInTune();
}

TEST_F(DiskImportPlays, AkaiProgramsOfBothRates)
{
    // The same tone recorded at 44100 Hz on an S1000 volume and at 22050 Hz
    // on an S3000 volume: both sound 441 Hz on key 69.
    AkaiDisk disk;
    AkaiVolume s1000, s3000;
    s1000.name = "S1000";
    s3000.name = "S3000";
    s3000.s3000 = true;
    AkaiSample full, half;
    full.name = "TONE";
    full.rootKey = kToneKey;
    full.frames = sine(50000, 100.0);
    half = full;
    half.rate = 22050;
    half.frames = sine(25000, 50.0);
    s1000.samples = {full};
    s3000.samples = {half};
    s1000.programs = s3000.programs = {{"TONE", {{0, 127, {{"TONE"}}}}}};
    disk.volumes = {s1000, s3000};
    disk.partitionBlocks = 40;
    const std::string image = home.path() + "/akai.img";
    ASSERT_TRUE(writeFile(image, disk.build()));
    for (const char* volume : {"S1000", "S3000"}) {
        SCOPED_TRACE(volume);
        UsfLib lib;
        useImporter(lib.newImageImport(image.c_str()));
        ASSERT_TRUE(importer);
        ASSERT_EQ(importer->UsfOpenFile((std::string("Akai/Partition A/") + volume).c_str()), kUsfOk);
        importAndHandOver(0, kUsfDiskAkai);
        expectInTune();
    }
}
