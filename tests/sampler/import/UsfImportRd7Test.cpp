/*
 * Opens a Roland disk image through openImage and checks the importer's listings, zones and frames
 * against what the fixture is known to hold. Control goes from openImage to UsfOpenFolder, which
 * fills the folder lists, and to UsfOpenFile, which fills the program and sample lists that
 * UsfLoadProgram, getSample and newSample then index. The frames read back are compared with ramps
 * computed again from the sample number. The last two tests change bytes in a copy of the image:
 * one switches the disk to its flat layout, the other checks that damage leads to bounded values
 * in bounded time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportRd7.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfVoice.h"
#include "tests/sampler/import/SamplerDiskTestSupport.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

using namespace disktest;

namespace rolandtest {

// The frames the fixture's generator writes for its sample n.
std::vector<int16_t> rolandFrames(int32_t n, int32_t count)
{
    // The second argument depends on n, so a mix-up of two samples shows in the frames: sample 0
    // takes 5, sample 4 takes 5 + 3 * 4 = 17.
    return rampFrames(count, 5 + 3 * n, 40000);
}

std::string rolandFixture()
{
    return testsupport::sourcePath("tests/fixtures/roland/roland-disk.img");
}

} // namespace rolandtest

using namespace rolandtest;

TEST(UsfImportRd7, ListsVolumesPerformancesPatchesAndSamples)
{
    auto importer = openImage(rolandFixture());
    ASSERT_TRUE(importer);
    // The cast is unchecked: it holds only because the fixture is a Roland image, for which
    // openImage has to pick this importer.
    auto& roland = static_cast<UsfImportRd7&>(*importer);
    EXPECT_TRUE(roland.isVolumeMode());
    EXPECT_EQ(namesOf(roland.getTotalSampleCount(), [&](int32_t i) { return roland.getTotalSampleName(i); }),
              (std::vector<std::string>{"PIANO L", "PIANO R", "PIANO C3", "piano1c3", "piano2c3", "TONE"}));
    ASSERT_EQ(importer->UsfOpenFolder("Roland"), kUsfOk);
    EXPECT_EQ(namesOf(importer->getFolderCount(), [&](int32_t i) { return importer->getFolderName(i); }),
              (std::vector<std::string>{"Vol One"}));
    ASSERT_EQ(importer->UsfOpenFolder("Roland/Vol"), kUsfOk); // a volume is found by the start of its name
    EXPECT_EQ(namesOf(importer->getFolderProgramCount(), [&](int32_t i) { return importer->getFolderProgramName(i); }),
              (std::vector<std::string>{"Perf A", "Perf B", "Perf C"}));
    EXPECT_EQ(importer->UsfOpenFolder("Roland/Nothing"), kUsfErrNotFound);

    ASSERT_EQ(importer->UsfOpenFile("Roland/Vol One/Perf A"), kUsfOk);
    EXPECT_EQ(namesOf(importer->getProgramCount(), [&](int32_t i) { return importer->getProgramName(i); }),
              (std::vector<std::string>{"Piano"}));
    // Two lists with their own indices: here a stereo pair is folded into one name, while the
    // instrument list below keeps its sides apart. PIANO C3 is therefore getSample(1) but
    // newSample(2).
    EXPECT_EQ(namesOf(importer->getSampleCount(), [&](int32_t i) { return importer->getSampleName(i); }),
              (std::vector<std::string>{"PIANO", "PIANO C3"}));
    EXPECT_EQ(namesOf(importer->getInstrumentCount(), [&](int32_t i) { return importer->getInstrumentName(i); }),
              (std::vector<std::string>{"PIANO L", "PIANO R", "PIANO C3"}));

    // PIANO L's frames run on in block 6 behind block 0.
    std::unique_ptr<UsfVoice> pair(importer->getSample(0));
    ASSERT_EQ(pair->getSampleCount(), 2);
    EXPECT_EQ(pair->getSample(0)->sampleRate, 44100u);
    // The left side covers two blocks of 4608 frames, so 9216 are expected; a reader that stopped
    // at the first block would return half.
    EXPECT_EQ(readAll(*importer, pair->getSample(0)), rolandFrames(0, 2 * 4608));
    EXPECT_EQ(readAll(*importer, pair->getSample(1)), rolandFrames(1, 4608));
    std::unique_ptr<UsfSamp> c3(importer->newSample(2));
    EXPECT_EQ(c3->loopMode, -3);
    EXPECT_EQ(c3->loopStart, 100u);
    EXPECT_EQ(c3->loopEnd, 4000u);
    // The sample is found directly under the root, with no volume or performance in the path. It
    // is the fifth of the disk's total list, so its ramp is that of n = 4.
    std::unique_ptr<UsfSamp> located(importer->locatePath("Roland/piano2c3"));
    ASSERT_TRUE(located);
    EXPECT_EQ(readAll(*importer, located.get()), rolandFrames(4, 4608));
}

TEST(UsfImportRd7, PatchesBecomeZonesOfTheirKeyMap)
{
    auto importer = openImage(rolandFixture());
    ASSERT_EQ(importer->UsfOpenFile("Roland/Vol One/Perf A"), kUsfOk);
    UsfBank bank;
    ASSERT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    ASSERT_EQ(program->getChildCount(), 3);
    // Part Lo appears twice because its keys are interrupted by Part Hi: a zone stands for one
    // unbroken run of keys, not for one partial.
    const struct
    {
        int32_t low, high;
        const char* partial;
        int32_t samples;
    } zones[] = {{0, 40, "Part Lo", 2}, {41, 60, "Part Hi", 1}, {61, 70, "Part Lo", 2}};
    for (int32_t z = 0; z < 3; ++z) {
        auto* zone = static_cast<UsfProg*>(program->getChild(z));
        EXPECT_STREQ(zone->getName(), zones[z].partial);
        int32_t low = 0, high = 0;
        zone->getKeyRange(low, high);
        EXPECT_EQ(low, zones[z].low) << z;
        EXPECT_EQ(high, zones[z].high) << z;
        ASSERT_EQ(zone->getChildCount(), 1) << z; // a stereo pair is one sample layer
        auto* layer = static_cast<UsfProg*>(zone->getChild(0));
        ASSERT_EQ(layer->getVoice()->getSampleCount(), zones[z].samples) << z;
        EXPECT_FLOAT_EQ(layer->getPan(), 0.0f);
        EXPECT_FLOAT_EQ(layer->getKeyFollow(), 1.0f);
    }
    // The layers refer to 2 + 1 + 2 = 5 samples, of which the two of Part Lo are the same in both
    // of its zones.
    EXPECT_EQ(bank.getSampleCount(), 3); // the zones share their samples by name
}

TEST(UsfImportRd7, ADiskWithoutVolumesShowsItsPerformancesFlat)
{
    testsupport::TempDir dir;
    Bytes b = readFile(rolandFixture());
    // A zero in the first byte of the volume directory is enough to make the disk count as one
    // without volumes. Paths then lose a level: "Roland/Perf B".
    b[size_t(UsfImportRd7::kVolumes)] = 0;
    const std::string path = dir.path() + "/flat.img";
    ASSERT_TRUE(writeFile(path, b));
    auto importer = openImage(path);
    EXPECT_FALSE(static_cast<UsfImportRd7&>(*importer).isVolumeMode());
    ASSERT_EQ(importer->UsfOpenFolder("Roland"), kUsfOk);
    EXPECT_EQ(importer->getFolderProgramCount(), 3);
    ASSERT_EQ(importer->UsfOpenFile("Roland/Perf B"), kUsfOk);
    ASSERT_EQ(importer->getProgramCount(), 1);
    EXPECT_STREQ(importer->getProgramName(0), "Strings");
}

TEST(UsfImportRd7, DamagedDisksAreBoundedAndQuick)
{
    testsupport::TempDir dir;
    const Bytes good = readFile(rolandFixture());
    ASSERT_FALSE(good.empty());
    // Each case changes its own copy of the image. In the cycle case the first block map entry,
    // which leads from block 0 to block 6, is set to 0, so block 0 follows itself and a chain walk
    // without a limit would not end.
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"counts far beyond the tables", [](Bytes& b) {
             for (int i = 0; i < 5; ++i)
                 setLe16(b, 276 + 2 * size_t(i), 0x7FFF);
             // Every sample slot present: more entries than the table holds.
             for (size_t at = size_t(UsfImportRd7::kSamples); at < size_t(UsfImportRd7::kData); at += 48)
                 b[at] = 'S';
         }},
        {"block map cycle", [](Bytes& b) { setLe16(b, size_t(UsfImportRd7::kBlockMap), 0); }},
        {"sample of 65535 blocks", [](Bytes& b) { setLe16(b, size_t(UsfImportRd7::kSamples) + 42, 0xFFFF); }},
        {"loop and start beyond the sample", [](Bytes& b) {
             std::memset(b.data() + UsfImportRd7::kSamples + 17, 0xFE, 12);
         }},
        {"slot numbers beyond the directories", [](Bytes& b) {
             for (size_t i = 0; i < 88; ++i)
                 setLe16(b, size_t(UsfImportRd7::kPatches) + 256 + 2 * i, 30000);
         }},
        {"cut disk", [](Bytes& b) { b.resize(1200000); }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        const std::string path = dir.path() + "/damaged.img";
        ASSERT_TRUE(writeFile(path, b));
        const auto begin = std::chrono::steady_clock::now();
        auto importer = openImage(path);
        ASSERT_TRUE(importer) << c.name;
        auto& roland = static_cast<UsfImportRd7&>(*importer);
        // With the sample slots all marked as present, the list still has to stop at the table's
        // size.
        EXPECT_LE(roland.getTotalSampleCount(), UsfImportRd7::kMaxSamples) << c.name;
        // Damage may make the performance unopenable, which is accepted; the limits below apply
        // only when it opens.
        if (importer->UsfOpenFile("Roland/Vol One/Perf A") == kUsfOk) {
            UsfBank bank;
            importer->UsfLoadProgram(0, &bank);
            for (int32_t s = 0; s < importer->getInstrumentCount() && s < 8; ++s) {
                std::unique_ptr<UsfSamp> sample(importer->newSample(s));
                // Lengths count 16-bit frames, so no sample can exceed half the bytes of the
                // damaged image: 600000 frames for the disk cut to 1200000 bytes.
                EXPECT_LE(sample->length, b.size() / 2) << c.name;
                EXPECT_LE(sample->loopEnd, sample->length) << c.name;
                EXPECT_LE(sample->sampleStart, sample->length) << c.name;
                // The frames themselves do not matter here, only that reading them comes to an
                // end.
                readAll(*importer, sample.get());
            }
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10)) << c.name;
    }
}
