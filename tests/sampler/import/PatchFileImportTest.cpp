// Files dropped on a patch reach their importers: REX loops and Zero-X
// grooves become slices on consecutive keys from the placement, and a file
// that is neither audio nor a program or bank is tried as a sample list.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ImportTestSupport.h"
#include "platform/vst/Vst2.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/RexLibrary.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"

namespace {

using namespace importtest;
namespace fs = std::filesystem;
using Placement = VstSamplerPatch::KeyPlacement;

// The build supplies this folder; the tests append the subfolder they want the library looked up
// in.
const std::string kLibraries = TESSEL_TEST_REX_LIBRARIES;

class PatchFileImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::path(home.path()) / "drops";
        fs::create_directories(folder);
        setRexLibraryFolder((kLibraries + "/good").c_str());
        sampler = std::make_unique<VstSamplerEdit>(quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    }
    void TearDown() override
    {
        // The sampler is closed while it still exists. The library folder is set outside the
        // sampler, so it has to be reset here or it would carry over into the next test.
        sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
        setRexLibraryFolder(nullptr);
    }

    VstSamplerPatch* program() { return sampler->getProgramPatch(0); }

    // For files that become several zones, or none: importFile must return null for them, whereas
    // a plain audio file returns its zone. The placement is passed by reference so the test can
    // see where the import left it.
    int32_t importOne(const fs::path& file, Placement& placement, bool merge = false)
    {
        const VstPath path(file.c_str());
        // No import yields -7, so an expected count of 0 proves that the importer set it.
        int32_t count = -7;
        EXPECT_EQ(program()->importFile(path, placement, true, count, merge, sampler.get()), nullptr);
        return count;
    }

    // Adds one zone of 100 silent frames on the given key, keeping the zones already there, and
    // returns the new zone.
    VstSample* importWave(const char* name, int32_t key)
    {
        writeWave(folder / name, 1, std::vector<int16_t>(100, 0));
        const VstPath path((folder / name).c_str());
        Placement placement{key, key};
        int32_t count = 0;
        return program()->importFile(path, placement, true, count, true, sampler.get());
    }

    // A groove over a 4000-frame WAVE file beside it, cut every 100 frames
    // (the file keeps its positions from the last to the first).
    fs::path writeGroove(const char* name, int32_t markers, int32_t baseKey = -1)
    {
        // The length follows the marker count: three markers give 400 frames, so the last marker,
        // at 200, still lies inside the audio.
        writeWave(folder / "beat.wav", 1, std::vector<int16_t>(size_t(markers) * 100 + 100, 1000));
        Groove groove;
        groove.positions.clear();
        groove.names.clear();
        for (int32_t m = markers - 1; m >= 0; --m)
            groove.positions.push_back(uint32_t(m * 100));
        // Names run in the reader's order, opposite to the stored positions. The last marker only
        // closes the slice before it and stays unnamed, so three markers make the two slices hit0
        // and hit1.
        for (int32_t m = 0; m < markers; ++m)
            groove.names.push_back(m + 1 < markers ? "hit" + std::to_string(m) : "");
        groove.wavPath = (folder / "beat.wav").string();
        if (baseKey != -1) {
            groove.extrasLength = 44;
            groove.extrasValue = baseKey;
        }
        writeBytes(folder / name, groove.build());
        return folder / name;
    }

    // Declared first and so destroyed last, after the sampler that used files below it.
    testsupport::TempHome home;
    fs::path folder;
    std::unique_ptr<VstSamplerEdit> sampler;
};

TEST_F(PatchFileImportTest, RexLoopSlicesGoOnKeysFromThePlacementAndTheNextFileAfterThem)
{
    writeBytes(folder / "loop.RX2", rexLoop(1, 120000, evenSlices(4, 10)));
    writeWave(folder / "after.wav", 1, std::vector<int16_t>(100, 0));
    const VstPath loop((folder / "loop.RX2").c_str()), after((folder / "after.wav").c_str());
    const VstPath* list[] = {&loop, &after};
    Placement placement{60, 60};
    program()->importFiles(list, 2, placement, true, false, sampler.get());

    EXPECT_EQ(program()->getName(), "loop");
    ASSERT_EQ(program()->getSampleCount(), 5);
    for (int32_t i = 0; i < 4; ++i) {
        VstSample* zone = program()->getSample(i);
        EXPECT_EQ(zone->getLowKey(), 60 + i);
        EXPECT_EQ(zone->getRootKey(), 60 + i);
        // The slices lie end to end in one sample: with 10 frames each, slice 2 starts at frame
        // 20.
        EXPECT_EQ(zone->getSampleStart(), 10 * i);
        EXPECT_EQ(zoneName(zone), "loop " + std::to_string(i + 1));
    }
    // Four slices from 60 take the keys up to 63, so the next file lands on 64 and the placement
    // moves on to 65.
    EXPECT_EQ(program()->getSample(4)->getLowKey(), 64);
    EXPECT_EQ(placement.keyLow, 65);

    // No key given: the slices start at 36, and the placement follows them.
    Placement unplaced;
    // This import does not merge, so sample 0 is now the new first slice on 36 instead of the
    // earlier one on 60.
    EXPECT_EQ(importOne(folder / "loop.RX2", unplaced), 4);
    EXPECT_EQ(program()->getSample(0)->getLowKey(), 36);
    EXPECT_EQ(unplaced.keyLow, 36);
}

TEST_F(PatchFileImportTest, WithoutTheRexLibraryALoopImportsNothing)
{
    // Overrides the working folder chosen in SetUp, so the load below has nothing to find.
    setRexLibraryFolder((kLibraries + "/no-such-folder").c_str());
    writeBytes(folder / "loop.rex", rexLoop(1, 120000, evenSlices(4, 10)));
    EXPECT_EQ(loadRexLibrary(), kRexNotFound);
    ASSERT_TRUE(importWave("kept.wav", 10));
    // The pool's count is compared too, because a zone created and then abandoned would not show
    // in the patch's own count.
    const int32_t zones = sampler->getSamplesPool()->zoneCount;
    Placement placement{60, 60};
    // Merging is off, yet the zone on key 10 must survive: the patch may only be cleared once the
    // loop has been read.
    EXPECT_EQ(importOne(folder / "loop.rex", placement), 0);
    EXPECT_EQ(program()->getSampleCount(), 1) << "the patch stays as it was";
    EXPECT_EQ(sampler->getSamplesPool()->zoneCount, zones);
    EXPECT_EQ(placement.keyLow, 60);
    EXPECT_FALSE(isRexLibraryLoaded());
}

TEST_F(PatchFileImportTest, GrooveSlicesGoOnConsecutiveKeysAndWrapIntoHigherVelocities)
{
    struct Case
    {
        int32_t markers, placementKey, baseKey;
        int32_t slice, key, velocityLow, velocityHigh;
    };
    // A valid base key in the file beats the placement (48 over 60), while 500 is no key and
    // leaves the placement's 60 in force; with neither, slices start at 36. With 130 markers there
    // are 129 slices for 128 keys: slice 127 wraps to 36 + 127 - 128 = 35, and slice 128 returns
    // to key 36. The velocities are then split, 0 to 63 for the first round and 64 to 127 for the
    // second.
    const Case cases[] = {
        {9, 36, -1, 7, 43, 0, 127},    {3, -1, -1, 1, 37, 0, 127},   {3, 60, 48, 0, 48, 0, 127},
        {130, 36, -1, 127, 35, 0, 63}, {130, 36, -1, 128, 36, 64, 127}, {3, 60, 500, 1, 61, 0, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.markers << " markers, base key " << c.baseKey << ", slice " << c.slice);
        const fs::path groove = writeGroove("groove.zgr", c.markers, c.baseKey);
        Placement placement{c.placementKey, c.placementKey};
        // Without merging, each case replaces the zones of the one before, so the counts do not
        // add up across cases.
        ASSERT_EQ(importOne(groove, placement), c.markers - 1);
        EXPECT_EQ(program()->getName(), "groove");
        ASSERT_EQ(program()->getSampleCount(), c.markers - 1);
        VstSample* zone = program()->getSample(c.slice);
        EXPECT_EQ(zone->getLowKey(), c.key);
        EXPECT_EQ(zone->getHighKey(), c.key);
        EXPECT_EQ(zone->getRootKey(), c.key);
        EXPECT_EQ(zone->velocityLow, c.velocityLow);
        EXPECT_EQ(zone->velocityHigh, c.velocityHigh);
        EXPECT_EQ(zone->getSampleStart(), 100 * c.slice);
        // A slice ends where the next one starts: slice 7 covers 700 to 800.
        EXPECT_EQ(zone->getSampleEnd(), 100 * (c.slice + 1));
        EXPECT_EQ(zoneName(zone), "hit" + std::to_string(c.slice));
        // The zones point at the WAVE file named in the groove, not at a copy.
        EXPECT_STREQ(zone->getPath()->getTextPointer(), (folder / "beat.wav").c_str());
    }
}

TEST_F(PatchFileImportTest, GrooveMergedKeepsThePatchAndAGrooveWithoutItsWaveImportsNothing)
{
    ASSERT_TRUE(importWave("kept.wav", 10));
    // A groove imported without merging names the patch after its file, so a name of its own shows
    // whether merging leaves it alone.
    sampler->setPatchName(program(), "Mine");
    Placement placement{60, 60};
    EXPECT_EQ(importOne(writeGroove("groove.zgr", 3), placement, true), 2);
    EXPECT_EQ(program()->getSampleCount(), 3);
    EXPECT_EQ(program()->getName(), "Mine");
    EXPECT_EQ(placement.keyLow, 60);

    // The groove file stays and still names the missing WAVE file. The next import does not merge,
    // so it also shows that a failed one leaves the three zones in place.
    fs::remove(folder / "beat.wav");
    const int32_t zones = sampler->getSamplesPool()->zoneCount;
    EXPECT_EQ(importOne(folder / "groove.zgr", placement), 0);
    EXPECT_EQ(program()->getSampleCount(), 3);
    EXPECT_EQ(sampler->getSamplesPool()->zoneCount, zones);
}

TEST_F(PatchFileImportTest, AFileOfNoOtherKindIsTakenAsASampleListWithinTheKeyAndVelocityLimits)
{
    // Neither kick.wav nor snare.wav is written here: the zones are made from the list alone.
    const std::string list = "vst samples,default,kit,x,\n"
                             "1,0,100,60,Kick,kick.wav,10,0,55,65,1,1,0,0,\n"
                             "2,0,100,61,Snare,snare.wav,20,300,0,200,1,1,0,0,\n";
    writeBytes(folder / "drums.txt", Bytes(list.begin(), list.end()));
    Placement placement{70, 70};
    // The list counts as one import although it makes two zones.
    EXPECT_EQ(importOne(folder / "drums.txt", placement), 1);
    EXPECT_EQ(program()->getName(), "drums");
    ASSERT_EQ(program()->getSampleCount(), 2);
    struct Expected
    {
        int32_t keyLow, keyHigh, velocityLow, velocityHigh;
    };
    // The first row's velocities 10 and 0 become 10 to 127, its keys 55 to 65 stay. In the second
    // row, 20 and 300 give the full velocity range, and keys 0 and 200 fall back to the row's own
    // key 61. The placement's 70 is not used.
    const Expected expected[] = {{55, 65, 10, 127}, {61, 61, 0, 127}};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        VstSample* zone = program()->getSample(i);
        EXPECT_EQ(zone->getLowKey(), expected[i].keyLow);
        EXPECT_EQ(zone->getHighKey(), expected[i].keyHigh);
        EXPECT_EQ(zone->velocityLow, expected[i].velocityLow);
        EXPECT_EQ(zone->velocityHigh, expected[i].velocityHigh);
    }

    // Merged, the list adds to the patch; a text that is no list adds nothing.
    EXPECT_EQ(importOne(folder / "drums.txt", placement, true), 1);
    EXPECT_EQ(program()->getSampleCount(), 4);
    writeBytes(folder / "notes.txt", Bytes{'h', 'i', ','});
    // This text lacks the header line that the list above starts with.
    EXPECT_EQ(importOne(folder / "notes.txt", placement, true), 0);
    EXPECT_EQ(program()->getSampleCount(), 4);
}

TEST_F(PatchFileImportTest, PlacementVelocitiesOutsideTheRangeAreKeptInsideIt)
{
    writeWave(folder / "a.wav", 1, std::vector<int16_t>(100, 0));
    const VstPath path((folder / "a.wav").c_str());
    struct Case
    {
        int32_t low, high, wantLow, wantHigh;
    };
    // Limits beyond the range are brought to 0 and 127. A reversed pair such as 90 and 20 is not
    // swapped but opens the full range, and a valid pair stays as given.
    for (const Case c : {Case{-20, 300, 0, 127}, Case{90, 20, 0, 127}, Case{30, 40, 30, 40}}) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        Placement placement{60, 60, c.low, c.high};
        int32_t count = 0;
        // Merging keeps the earlier zones on the same key, so the checks use the returned zone
        // rather than an index.
        VstSample* zone = program()->importFile(path, placement, true, count, true, sampler.get());
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->velocityLow, c.wantLow);
        EXPECT_EQ(zone->velocityHigh, c.wantHigh);
    }
}

} // namespace
