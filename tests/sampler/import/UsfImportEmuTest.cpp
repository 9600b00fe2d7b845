/*
 * Opens a disk image in the Emu format and checks what the importer lists, how presets become
 * trees of voices and zones, and which frames the samples hold. Each test calls openImage(), then
 * UsfOpenFolder() or UsfOpenFile() to choose what the counts and names refer to; only after that
 * do UsfLoadProgram() and newSample() deliver contents. Expected frames are computed by
 * emuFrames(), so no second data file is needed. The last two tests alter copies of the image in
 * memory and open them from a temporary folder, which leaves the fixture as it is.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportEmu.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfVoice.h"
#include "tests/sampler/import/SamplerDiskTestSupport.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

using namespace disktest;

namespace emutest {

// The frames the fixture's generator writes for its sample n.
std::vector<int16_t> emuFrames(int32_t n, int32_t count)
{
    // The second argument differs for each sample, 11 for n = 1 and 15 for n = 2, so frames read
    // from the wrong sample don't match.
    return rampFrames(count, 7 + 4 * n, 50000);
}

std::string fixture()
{
    return testsupport::sourcePath("tests/fixtures/emu/emu-disk.img");
}

} // namespace emutest

using namespace emutest;

TEST(UsfImportEmu, ListsFoldersBanksPresetsAndSamples)
{
    auto importer = openImage(fixture());
    ASSERT_TRUE(importer);
    EXPECT_TRUE(importer->isDiskImport());
    EXPECT_STREQ(importer->getFormatName(0), "Emu");
    ASSERT_EQ(importer->UsfOpenFolder("Emu"), kUsfOk);
    EXPECT_EQ(namesOf(importer->getFolderCount(), [&](int32_t i) { return importer->getFolderName(i); }),
              (std::vector<std::string>{"SOUNDS", "EMPTY"}));
    ASSERT_EQ(importer->UsfOpenFolder("Emu/SOUNDS"), kUsfOk);
    // The entry flagged 0x42 ends the folder: HIDDEN behind it is not listed.
    EXPECT_EQ(namesOf(importer->getFolderProgramCount(), [&](int32_t i) { return importer->getFolderProgramName(i); }),
              (std::vector<std::string>{"E4BANK", "E3BANK"}));
    EXPECT_EQ(importer->UsfOpenFolder("Emu/NOWHERE"), kUsfErrNotFound);
    // A folder opened as a file is a bad path, whereas a name that the listing doesn't contain is
    // not found. HIDDEN gives the latter although its entry is on the disk.
    EXPECT_EQ(importer->UsfOpenFile("Emu/SOUNDS"), kUsfErrBadPath);
    EXPECT_EQ(importer->UsfOpenFile("Emu/SOUNDS/HIDDEN"), kUsfErrNotFound);

    ASSERT_EQ(importer->UsfOpenFile("Emu/SOUNDS/E4BANK"), kUsfOk);
    EXPECT_EQ(namesOf(importer->getProgramCount(), [&](int32_t i) { return importer->getProgramName(i); }),
              (std::vector<std::string>{"Lead", "Tone"}));
    EXPECT_EQ(namesOf(importer->getSampleCount(), [&](int32_t i) { return importer->getSampleName(i); }),
              (std::vector<std::string>{"SINE", "PAD", "SINE(2)", "TONE"}));
    // Instruments count channels and samples count voices: the stereo PAD is one of four samples
    // but two of five instruments, PAD-L and PAD-R. A name that occurs twice in the bank gets
    // "(2)" in both lists.
    EXPECT_EQ(namesOf(importer->getInstrumentCount(), [&](int32_t i) { return importer->getInstrumentName(i); }),
              (std::vector<std::string>{"SINE", "PAD-L", "PAD-R", "SINE(2)", "TONE"}));

    // getSample() takes an index into the samples, newSample() below one into the instruments. The
    // caller owns what either returns, hence the unique_ptr.
    std::unique_ptr<UsfVoice> pad(importer->getSample(1));
    ASSERT_EQ(pad->getSampleCount(), 2);
    EXPECT_EQ(readAll(*importer, pad->getSample(0)), emuFrames(2, 2000));
    EXPECT_EQ(readAll(*importer, pad->getSample(1)), emuFrames(3, 2000));
    std::unique_ptr<UsfSamp> sine(importer->newSample(0));
    EXPECT_EQ(sine->length, 3000u);
    EXPECT_EQ(sine->loopMode, 1);
    EXPECT_EQ(sine->loopStart, 10u);
    // The loop end is the index of the last frame, 2999 of 3000, not the length.
    EXPECT_EQ(sine->loopEnd, 2999u);
    EXPECT_EQ(readAll(*importer, sine.get()), emuFrames(1, 3000));
    // The path may name a single channel as well, here the right half of PAD.
    std::unique_ptr<UsfSamp> right(importer->locatePath("Emu/SOUNDS/E4BANK/PAD-R"));
    ASSERT_TRUE(right);
    EXPECT_EQ(readAll(*importer, right.get()), emuFrames(3, 2000));
}

TEST(UsfImportEmu, E4PresetsBecomeVoicesAndZones)
{
    auto importer = openImage(fixture());
    ASSERT_EQ(importer->UsfOpenFile("Emu/SOUNDS/E4BANK"), kUsfOk);
    UsfBank bank;
    ASSERT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    ASSERT_EQ(program->getChildCount(), 1);
    auto* voice = static_cast<UsfProg*>(program->getChild(0));
    EXPECT_STREQ(voice->getName(), "V1");
    EXPECT_EQ(voice->bendUp, 2); // cord 16 -> 48 with amount 10
    UsfEnv* amp = voice->getAmpEnvelope();
    ASSERT_TRUE(amp);
    EXPECT_EQ(amp->getStageCount(), 3);
    // The voice's two zones are its children; the second begins at key 60 and runs to the top of
    // the keyboard.
    ASSERT_EQ(voice->getChildCount(), 2);
    auto* upper = static_cast<UsfProg*>(voice->getChild(1));
    int32_t low = 0, high = 0;
    upper->getKeyRange(low, high);
    EXPECT_EQ(low, 60);
    EXPECT_EQ(high, 127);
    EXPECT_FLOAT_EQ(upper->getPan(), -0.5f);
    ASSERT_EQ(upper->getVoice()->getSampleCount(), 2);
    EXPECT_EQ(upper->getVoice()->getRootKey(), 72);
    EXPECT_STREQ(upper->getVoice()->getSample(1)->getName(), "PAD-R");
    // Both zones share the bank's one sample per channel.
    UsfBank twice;
    ASSERT_EQ(importer->UsfLoadProgram(0, &twice), kUsfOk);
    // A new bank holds the result of this one load: three samples, of which the upper zone's two
    // channels are two.
    EXPECT_EQ(twice.getSampleCount(), 3);
}

TEST(UsfImportEmu, E3PresetsSplitVelocitiesBetweenTheirVoices)
{
    auto importer = openImage(fixture());
    ASSERT_EQ(importer->UsfOpenFile("Emu/SOUNDS/E3BANK"), kUsfOk);
    EXPECT_EQ(namesOf(importer->getProgramCount(), [&](int32_t i) { return importer->getProgramName(i); }),
              (std::vector<std::string>{"Strings"}));
    ASSERT_EQ(importer->getSampleCount(), 2);
    std::unique_ptr<UsfSamp> cello(importer->newSample(0));
    EXPECT_EQ(cello->sampleRate, 32000u);
    EXPECT_EQ(readAll(*importer, cello.get()), emuFrames(10, 1500));

    UsfBank bank;
    ASSERT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    int32_t low = 0, high = 0;
    // The preset's own range is 21 to 108, and the first zone below starts at the same key 21.
    program->getKeyRange(low, high);
    EXPECT_EQ(low, 21);
    EXPECT_EQ(high, 108);
    ASSERT_EQ(program->getChildCount(), 2);
    auto* primary = static_cast<UsfProg*>(program->getChild(0));
    auto* secondary = static_cast<UsfProg*>(program->getChild(1));
    EXPECT_STREQ(primary->getName(), "Primary");
    EXPECT_STREQ(secondary->getName(), "Secondary");
    auto* first = static_cast<UsfProg*>(primary->getChild(0));
    // The same two variables are filled again by each call, so every pair of checks belongs to the
    // call just above it. The voices meet at velocities 63 and 64, without a gap or an overlap.
    first->getVelocityRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 63);
    first->getKeyRange(low, high);
    EXPECT_EQ(low, 21);
    EXPECT_EQ(high, 59);
    EXPECT_FLOAT_EQ(first->getPan(), 1.0f);
    EXPECT_TRUE(first->getFilter().on);
    auto* second = static_cast<UsfProg*>(secondary->getChild(0));
    second->getVelocityRange(low, high);
    EXPECT_EQ(low, 64);
    EXPECT_EQ(high, 127);
    EXPECT_FLOAT_EQ(second->getPan(), -1.0f);
    EXPECT_FALSE(second->hasParameter(kUsfFilter)); // type code 30 sets no filter
    EXPECT_EQ(second->getVoice()->getRootKey(), 60);
}

TEST(UsfImportEmu, DamagedDisksAreBoundedAndQuick)
{
    testsupport::TempDir dir;
    const Bytes good = readFile(fixture());
    ASSERT_FALSE(good.empty());
    // Byte positions of the two banks in the image: E4BANK starts at block 8 of 512 bytes, which
    // is 4096, and E3BANK one cluster of 65536 bytes later, at 69632.
    const size_t e4 = 8 * 512, e3 = 8 * 512 + 65536;
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"root directory of 2^32 blocks", [](Bytes& b) { setLe32(b, 12, 0xFFFFFFFF); }},
        {"folder without an end", [](Bytes& b) {
             // Rewrites all 64 entries of 32 bytes between 2048 and 4096, so that none carries the
             // 0x42 that ends a folder.
             for (size_t at = 2048; at < 4096; at += 32)
                 b[at + 26] = 0x80, b[at + 17] = 0, setLe16(b, at + 18, 1);
         }},
        {"chunk sizes beyond the disk", [&](Bytes& b) { setBe32(b, e4 + 16, 0x7FFFFFF0); }},
        {"sample positions beyond the disk", [&](Bytes& b) {
             // The SINE chunk's last data byte lies far behind the medium.
             for (size_t at = e4; at + 4 < e4 + 65536; ++at)
                 if (std::memcmp(b.data() + at, "E3S1", 4) == 0) {
                     // Both positions are counted from the start of the chunk found, and the break
                     // limits the damage to the first sample.
                     setLe32(b, at + 8 + 18 + 12, 0x7FFFFFF0);
                     setLe32(b, at + 8 + 18 + 28, 0x7FFFFFF0);
                     break;
                 }
         }},
        {"E4 voice count beyond the chunk", [&](Bytes& b) {
             for (size_t at = e4; at + 4 < e4 + 65536; ++at)
                 if (std::memcmp(b.data() + at, "E4P1", 4) == 0) {
                     // The bank now claims 255 voices for a preset whose chunk is much too short
                     // for them.
                     b[at + 29] = 255;
                     break;
                 }
         }},
        {"E3 preset with 255 zones", [&](Bytes& b) { b[e3 + 11122 + 53] = 255; }},
        {"E3 sample offsets far out", [&](Bytes& b) {
             // The values lie just below 2^32, so adding as little as 16 to the first one wraps to
             // 0 in 32 bits. Each entry gets a different one.
             for (size_t i = 0; i < 999; ++i)
                 setLe32(b, e3 + 7122 + 4 * i, 0xFFFFFFF0u - uint32_t(i));
         }},
        {"cut disk", [](Bytes& b) { b.resize(5000); }},
    };
    for (const Case& c : cases) {
        // Every case starts from the intact image, so damages don't add up.
        Bytes b = good;
        c.damage(b);
        const std::string path = dir.path() + "/damaged.img";
        ASSERT_TRUE(writeFile(path, b));
        const auto begin = std::chrono::steady_clock::now();
        auto importer = openImage(path);
        // Even a damaged disk has to open; what it may lose is its contents.
        ASSERT_TRUE(importer) << c.name;
        EXPECT_LE(static_cast<UsfImportEmu&>(*importer).getFolderTotal(), UsfImportEmu::kMaxFolders) << c.name;
        for (const char* bank : {"Emu/SOUNDS/E4BANK", "Emu/SOUNDS/E3BANK"}) {
            // Refusing a damaged bank is a valid outcome, so only banks that open are examined
            // further.
            if (importer->UsfOpenFile(bank) != kUsfOk)
                continue;
            EXPECT_LE(importer->getSampleCount(), UsfImportEmu::kMaxSamples) << c.name;
            UsfBank loaded;
            // The results of the loads are ignored: what counts is that they return. Eight
            // programs and eight samples per bank keep the test short.
            for (int32_t p = 0; p < importer->getProgramCount() && p < 8; ++p)
                importer->UsfLoadProgram(p, &loaded);
            for (int32_t s = 0; s < importer->getInstrumentCount() && s < 8; ++s) {
                std::unique_ptr<UsfSamp> sample(importer->newSample(s));
                // Frames take two bytes, so no sample can be longer than half the image: for the
                // disk cut to 5000 bytes that is 2500 frames.
                EXPECT_LE(sample->length, b.size() / 2) << c.name;
                EXPECT_LE(sample->loopEnd, sample->length) << c.name;
                readAll(*importer, sample.get());
            }
        }
        // The limit covers opening the image and all loads and reads of both banks for one case.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5)) << c.name;
    }
}

TEST(UsfImportEmu, FolderEntriesAndClusterSizes)
{
    testsupport::TempDir dir;
    const Bytes good = readFile(fixture());
    // Directory entries start at 2048 and take 32 bytes each, with the kind at byte 17 and the
    // state at byte 26; 2048 + 32 + 26 is thus the state of the second entry, E3BANK. The cluster
    // code is at byte 40: code 3 gives 262144, which is 32768 shifted left by 3, while 0 and 10
    // both give 524288.
    const struct
    {
        const char* name;
        std::function<void(Bytes&)> change;
        std::vector<std::string> banks;
        int64_t clusterSize;
    } cases[] = {
        {"as made", [](Bytes&) {}, {"E4BANK", "E3BANK"}, 65536},
        // The first three entries taken must have a kind below 107.
        {"kind 107 first", [](Bytes& b) { b[2048 + 17] = 107; }, {"E3BANK"}, 65536},
        {"entry not in use", [](Bytes& b) { b[2048 + 32 + 26] = 0x40; }, {"E4BANK"}, 65536},
        {"code 3", [](Bytes& b) { b[40] = 3; }, {"E4BANK", "E3BANK"}, 262144},
        {"code 0", [](Bytes& b) { b[40] = 0; }, {"E4BANK", "E3BANK"}, 524288},
        {"code 10", [](Bytes& b) { b[40] = 10; }, {"E4BANK", "E3BANK"}, 524288},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        c.change(b);
        const std::string path = dir.path() + "/changed.img";
        ASSERT_TRUE(writeFile(path, b));
        auto importer = openImage(path);
        EXPECT_EQ(static_cast<UsfImportEmu&>(*importer).getClusterSize(), c.clusterSize) << c.name;
        ASSERT_EQ(importer->UsfOpenFolder("Emu/SOUNDS"), kUsfOk) << c.name;
        // Only the names are compared, because the banks' data stays where it was and no longer
        // fits a changed cluster size.
        EXPECT_EQ(namesOf(importer->getFolderProgramCount(), [&](int32_t i) { return importer->getFolderProgramName(i); }),
                  c.banks)
            << c.name;
    }
}
