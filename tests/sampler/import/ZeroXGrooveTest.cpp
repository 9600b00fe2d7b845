// Zero-X grooves in the browser and in the program: the file node opens into
// its slices, a slice previews its own frames, and dropped files and slices
// become zones on consecutive keys. Each slice plays exactly the frames that
// sox cuts from the same WAVE file between its markers; markers past the file
// or out of order give no zone outside the data, and an import that makes
// nothing leaves the program as it was.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/browser/ImportController.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/ZeroXFile.h"
#include "sampler/import/ZeroXFileNode.h"
#include "sampler/import/ZeroXImport.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace zeroxgroove {

using namespace importtest;
namespace fs = std::filesystem;

constexpr const char* kSox = "/usr/bin/sox";
// The sweep's length in frames: 0.1 s at 44.1 kHz.
constexpr int64_t kFrames = 4410;

// Runs a real sampler in a test host beside a browser tree whose root carries the import page.
// Tests write a groove file into the folder, then either import it into the program or open it as
// a node, and compare zones and sound with the markers they wrote.
class ZeroXGrooveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps gtest from running the test body, which could not do without
        // the sweep.
        ASSERT_EQ(access(kSox, X_OK), 0) << "sox is installed by scripts/install-deps";
        folder = fs::path(home.path()) / "grooves";
        fs::create_directories(folder);
        // A sweep: no two stretches of it are alike, so a slice shifted by
        // one frame shows.
        wave = folder / "beat.wav";
        ASSERT_EQ(sox({"-q", "-n", "-r", "44100", "-b", "16", "-c", "1", wave.string(), "synth", "0.1", "sine",
                       "100-5000", "vol", "0.5"}),
                  0);
        sampler = new VstSamplerEdit(VstTestHost::hostCallback());
        host.attach(sampler->getAeffect());
        // The host runs at the sweep's own rate, so frames need no resampling and rendered output
        // can be compared with the file one to one. The block size is the one render() asks for.
        host.start(44100.0f, 512);

        // The table of file kinds is static and outlives the test. Its entries are copied by value
        // before the registration below can change them, so that TearDown can put them back.
        for (int32_t k = 0; k < FileNode::getFileKindCount(); ++k)
            factories.push_back(*FileNode::getFileKind(k));
        registerZeroXFileKind();
        // Browser nodes reach the sampler through this lookup. An object that is not an import
        // page gives null, and previews then have nothing to play through.
        VstPatchNode::setImportSamplerLookup([](CmObject* controller) -> VstSampler* {
            auto* page = cmCast<ImportController>(controller);
            return page ? page->getSampler() : nullptr;
        });
        controller = new ImportController(sampler, "import");
        // Nodes created under this root find the page by this attribute; a later test clears it to
        // take the page away.
        root->setAttribute("ImportController", controller);
    }
    void TearDown() override
    {
        // Released from the outside in: the root whose attribute names the controller, then the
        // controller made with the sampler, and the sampler itself last.
        root->removeReference();
        controller->removeReference();
        for (int32_t k = 0; k < int32_t(factories.size()); ++k)
            FileNode::setFileKindFactory(k, factories[size_t(k)].factory, factories[size_t(k)].check);
        delete sampler;
    }

    // Gives back the program's result, which the callers compare with 0 for success.
    static int sox(std::vector<std::string> args)
    {
        args.insert(args.begin(), kSox);
        return testsupport::runProgram(args);
    }

    VstSamplerPatch* program() { return sampler->getProgramPatch(0); }

    // A base key of -1 means the groove sets none, and the import then goes by the drop key. Calls
    // that keep the default name overwrite the same file, so a test that needs two grooves at once
    // must name them apart.
    fs::path writeGroove(const std::vector<uint32_t>& markers, int32_t baseKey = -1,
                         std::vector<std::string> names = {}, const char* name = "groove.zgr")
    {
        writeBytes(folder / name, Groove::of(markers, wave.string(), baseKey, std::move(names)).build());
        return folder / name;
    }
    // Markers every `step` frames from 0.
    fs::path writeEven(int32_t markers, uint32_t step, int32_t baseKey = -1, const char* name = "groove.zgr")
    {
        std::vector<uint32_t> positions;
        // The last marker only ends the final slice, so n markers make n - 1 slices: writeEven(3,
        // 100) puts markers at 0, 100 and 200 and gives two.
        for (int32_t m = 0; m < markers; ++m)
            positions.push_back(uint32_t(m) * step);
        return writeGroove(positions, baseKey, {}, name);
    }

    // The range is taken by value, so the start key that importGroove writes into it is lost here;
    // a test that wants to see it calls importGroove itself. Without a slice list the whole groove
    // is imported, and without merge the new zones replace the program's.
    int32_t import(const fs::path& file, ZoneRange range = {36, 36, 0, 127}, bool merge = false,
                   const std::vector<int32_t>* slices = nullptr)
    {
        const FNPath path(file.c_str(), kPathFile);
        return importGroove(path, program(), sampler, range, merge, slices);
    }

    // The node comes with a reference that the test must give back.
    BrowserNode* nodeOf(const fs::path& file)
    {
        const FNPath path(file.c_str(), kPathFile);
        return FileNode::createNodeForPath(root, path);
    }
    std::vector<BrowserNode*> slicesOf(BrowserNode* file)
    {
        CmLinkedList list;
        file->getSubNodes(list);
        // The list holds no references: the creator's are ours.
        std::vector<BrowserNode*> out;
        for (int32_t i = 0; i < list.count(); ++i)
            out.push_back(static_cast<BrowserNode*>(list.at(i)));
        return out;
    }
    // Clearing the vector as well leaves no released pointers in it, and it can be filled again by
    // another slicesOf().
    static void release(std::vector<BrowserNode*>& nodes)
    {
        for (BrowserNode* node : nodes)
            node->removeReference();
        nodes.clear();
    }

    // The frames sox cuts from the WAVE file, first to one before `end`.
    std::vector<float> soxTrim(int64_t start, int64_t end)
    {
        const fs::path cut = folder / "cut.wav";
        // The "s" suffix counts in samples, and "=" makes the end a position from the start of the
        // file instead of a length. Trimming 517s =1234s therefore keeps 717 frames, 517 to 1233.
        // Each call overwrites cut.wav, which is read completely before returning.
        EXPECT_EQ(sox({wave.string(), cut.string(), "trim", std::to_string(start) + "s",
                       "=" + std::to_string(end) + "s"}),
                  0);
        AudioFile audio(VstPath(cut.c_str()), 1);
        EXPECT_TRUE(audio.open(1));
        std::vector<float> frames(size_t(audio.getFrameCount()));
        audio.readFloat(int32_t(frames.size()), frames.data());
        audio.close();
        return frames;
    }
    // What the sampler's audition plays on output 1 until it falls silent.
    std::vector<float> render()
    {
        std::vector<float> out;
        // Twelve blocks of 512 are 6144 frames, enough for the longest slice played here, 1999
        // frames, and a good stretch after it; even the whole sweep of 4410 would fit.
        for (int b = 0; b < 12; ++b) {
            host.render(512);
            out.insert(out.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        return out;
    }
    // The audition plays the cut exactly, then nothing.
    void expectPlays(const std::vector<float>& out, const std::vector<float>& cut)
    {
        // With an empty cut the comparison loop would pass without looking at a single frame.
        ASSERT_FALSE(cut.empty());
        // More than one block has to follow the cut, or the check for silence would prove little.
        ASSERT_GT(out.size(), cut.size() + 512);
        // Frame 0 of the output must already be the first frame of the cut, so a delay or a fade
        // at the start fails here.
        for (size_t i = 0; i < cut.size(); ++i)
            ASSERT_NEAR(out[i], cut[i], 1e-6) << "frame " << i;
        // Silence is compared exactly, so a single frame played past the end marker shows.
        for (size_t i = cut.size(); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << "frame " << i << " after the slice";
    }

    // Declared first and therefore destroyed last, after the host.
    testsupport::TempHome home;
    fs::path folder, wave;
    VstTestHost host;
    // Owned by the fixture through a plain pointer and deleted in TearDown.
    VstSamplerEdit* sampler = nullptr;
    std::vector<FileNode::FileTypeDesc> factories;
    ImportController* controller = nullptr;
    // Exists from the fixture's construction, before SetUp gives it its attribute.
    RootNode* root = new RootNode("import");
};

TEST_F(ZeroXGrooveTest, SlicesTakeConsecutiveKeysAndAVelocityBandPer128)
{
    struct Case
    {
        // The key expected for the first slice, and the distance from the lowest to the highest
        // velocity of a band: 127 is one band over all velocities, 63 is two halves.
        int32_t markers, dropKey, baseKey, startKey, band;
    };
    // A base key in the file wins over the drop key, 48 over 60 in the third row; with neither,
    // keys start at 36. 130 markers make 129 slices, one more than there are keys, so the
    // velocities split into 0-63 and 64-127.
    const Case cases[] = {
        {2, 36, -1, 36, 127}, {9, 36, -1, 36, 127}, {9, 60, 48, 48, 127}, {9, -1, -1, 36, 127},
        {130, 36, -1, 36, 63}, {130, 100, -1, 100, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.markers << " markers, drop key " << c.dropKey << ", base key "
                                        << c.baseKey);
        // Made anew for each case, because the import writes the start key into it.
        ZoneRange range{c.dropKey, c.dropKey, 0, 127};
        const FNPath path(writeEven(c.markers, 30, c.baseKey).c_str(), kPathFile);
        ASSERT_EQ(importGroove(path, program(), sampler, range, false, nullptr), c.markers - 1);
        EXPECT_EQ(range.keyLow, c.startKey) << "the caller's range takes the start key";
        ASSERT_EQ(program()->getSampleCount(), c.markers - 1);
        for (int32_t s = 0; s < c.markers - 1; ++s) {
            SCOPED_TRACE(s);
            VstSample* zone = program()->getSample(s);
            // Keys wrap past 127: starting at 100, slice 28 falls on key 0 and slice 128 is back
            // on key 100.
            const int32_t key = (c.startKey + s) % 128;
            // Only slice 128 reaches the second band. With a band of 63 its velocities run from 64
            // to 127, which keeps it apart from slice 0 on the same key.
            const int32_t low = s < 128 ? 0 : c.band + 1;
            ASSERT_EQ(zone->getLowKey(), key);
            ASSERT_EQ(zone->getHighKey(), key);
            ASSERT_EQ(zone->getRootKey(), key);
            ASSERT_EQ(zone->velocityLow, low);
            ASSERT_EQ(zone->velocityHigh, std::min(low + c.band, 127));
            ASSERT_EQ(zone->getSampleStart(), 30.0 * s);
            // A zone's end is the next one's start, so neighbouring slices neither overlap nor
            // leave a gap. The last marker of the longest case, 129 * 30 = 3870, still lies inside
            // the file.
            ASSERT_EQ(zone->getSampleEnd(), 30.0 * (s + 1));
            ASSERT_TRUE(zone->isSelected());
        }
    }
}

TEST_F(ZeroXGrooveTest, EachSliceAndItsPreviewPlayExactlyTheFramesBetweenItsMarkers)
{
    // Uneven distances, so a slice that took its neighbour's length would fail. The last marker is
    // before the sweep's 4410 frames, and so no end is clipped to the file.
    const std::vector<uint32_t> markers = {0, 517, 1234, 2000, 3999};
    const fs::path groove = writeGroove(markers);
    ASSERT_EQ(import(groove), 4);
    BrowserNode* file = nodeOf(groove);
    ASSERT_NE(file, nullptr);
    std::vector<BrowserNode*> slices = slicesOf(file);
    ASSERT_EQ(slices.size(), 4u);
    for (int32_t s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        // The reference comes from sox alone, so a mistake in the sampler's own WAVE reading of
        // markers cannot cancel itself out in the comparison.
        const std::vector<float> cut = soxTrim(markers[size_t(s)], markers[size_t(s) + 1]);
        sampler->stopAudition();
        ASSERT_TRUE(sampler->auditionZone(program()->getSample(s), 1.0f, false));
        expectPlays(render(), cut);

        ISampleNode* sample = nullptr;
        // A successful query hands out a reference, which the release at the end of the loop gives
        // back.
        ASSERT_EQ(slices[size_t(s)]->queryInterface(kISampleNodeIID, reinterpret_cast<void**>(&sample)), kResultOk);
        sampler->stopAudition();
        // The position is the file's, not the slice's: the preview starts at the slice.
        ASSERT_TRUE(sample->playPreview(sampler, 0.5f, 1.0f, false));
        expectPlays(render(), cut);
        SampleInfo info;
        ASSERT_TRUE(sample->getSampleInfo(info));
        EXPECT_EQ(info.sampleStart, int32_t(markers[size_t(s)]));
        // The info's end is the last frame included, unlike the zone's end: slice 0 ends at 516
        // here, while its zone ends at 517.
        EXPECT_EQ(info.sampleEnd, int32_t(markers[size_t(s) + 1]) - 1);
        EXPECT_EQ(info.rootKey, 36 + s);
        EXPECT_EQ(info.channels, 1);
        sample->release();
    }
    release(slices);
    file->removeReference();
}

TEST_F(ZeroXGrooveTest, MarkersPastTheFileOrNotIncreasingGiveNoZoneOutsideTheData)
{
    struct Slice
    {
        int32_t key;
        double start, end;
    };
    struct Case
    {
        const char* what;
        std::vector<uint32_t> markers;
        // What the import returns. It counts slices that took a key, including empty ones, and so
        // can exceed the number of zones.
        int32_t used;
        std::vector<Slice> zones;
    };
    // The zone keeps its end on the file's last frame.
    const double last = double(kFrames - 1);
    // In the decreasing row, slices 0 and 1 run backwards and are empty but use up keys 36 and 37,
    // so the slice from 1000 to 1500 gets 38. In the last row the high position must be read as
    // unsigned: slice 0 then runs from 200 to the last frame, whereas a negative end would leave
    // it empty.
    const Case cases[] = {
        {"the last marker past the end", {0, 1000, 9000}, 2, {{36, 0, 1000}, {37, 1000, last}}},
        {"decreasing markers", {3000, 2000, 1000, 1500}, 3, {{38, 1000, 1500}}},
        {"equal markers", {100, 100, 300}, 2, {{37, 100, 300}}},
        {"both past the end", {0, 500, 5000, 6000}, 3, {{36, 0, 500}, {37, 500, last}}},
        {"a position above 2^31", {200, 0x90000000u, 400}, 2, {{36, 200, last}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The import does not merge, so each case replaces the zones of the one before and the
        // count below is its own.
        EXPECT_EQ(import(writeGroove(c.markers)), c.used) << "empty slices keep their keys";
        ASSERT_EQ(program()->getSampleCount(), int32_t(c.zones.size()));
        for (size_t z = 0; z < c.zones.size(); ++z) {
            VstSample* zone = program()->getSample(int32_t(z));
            EXPECT_EQ(zone->getLowKey(), c.zones[z].key);
            EXPECT_EQ(zone->getSampleStart(), c.zones[z].start);
            EXPECT_EQ(zone->getSampleEnd(), c.zones[z].end);
        }
    }
}

TEST_F(ZeroXGrooveTest, AnImportThatMakesNothingLeavesTheProgramAsItWas)
{
    writeWave(folder / "kept.wav", 1, std::vector<int16_t>(100, 5));
    VstSamplerPatch::KeyPlacement at{10, 10};
    int32_t count = 0;
    ASSERT_NE(program()->importFile(VstPath((folder / "kept.wav").c_str()), at, true, count, true, sampler), nullptr);
    sampler->setPatchName(program(), "Mine");
    VstSample* kept = program()->getSample(0);
    // The pool's count shows zones that an abandoned import created and did not free, even when
    // the program's own count looks unchanged.
    const int32_t zones = sampler->getSamplesPool()->zoneCount;

    // Kept for the imports after the loop, so the other grooves here need file names of their own.
    const fs::path good = writeEven(3, 100);
    writeBytes(folder / "garbage.zgr", Bytes(200, 0x41));
    // Beside this groove lies beat.wav, but the recorded name is gone.wav, so looking in the
    // groove's folder does not help either.
    writeBytes(folder / "nowave.zgr", Groove::of({0, 100}, (folder / "gone.wav").string()).build());
    // All markers lie past the 4410 frames of the sweep; the groove and its WAVE file can be read,
    // yet no slice has any data.
    const fs::path outside = writeGroove({5000, 6000, 7000}, -1, {}, "outside.zgr");
    struct Case
    {
        const char* what;
        fs::path file;
        bool viaProgram; // the program's own import of ".zgr" files
    };
    const Case cases[] = {
        {"an unreadable groove", folder / "garbage.zgr", false},
        {"a missing WAVE file", folder / "nowave.zgr", false},
        {"every slice past the end", outside, false},
        {"a missing WAVE file, by the program's import", folder / "nowave.zgr", true},
        {"every slice past the end, by the program's import", outside, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.viaProgram) {
            VstSamplerPatch::KeyPlacement placement{60, 60};
            // The null result does not mean failure by itself, since a successful groove import
            // below returns null too. The count tells them apart: 0 here, 2 there.
            ASSERT_EQ(program()->importFile(VstPath(c.file.c_str()), placement, true, count, false, sampler), nullptr);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(placement.keyLow, 60);
        } else {
            EXPECT_EQ(import(c.file), 0);
        }
        ASSERT_EQ(program()->getSampleCount(), 1);
        // The same object has to remain, not an equal zone loaded again.
        EXPECT_EQ(program()->getSample(0), kept);
        EXPECT_EQ(program()->getName(), "Mine");
        EXPECT_EQ(sampler->getSamplesPool()->zoneCount, zones) << "no zone left behind";
    }
    // A URL is no native path.
    const FUrl url("file", "", good.c_str());
    ZoneRange range;
    EXPECT_EQ(importGroove(url, program(), sampler, range, false, nullptr), 0);
    EXPECT_EQ(program()->getSampleCount(), 1);

    // Merged, the program keeps its zones and name; otherwise it is replaced.
    EXPECT_EQ(import(good, {60, 60, 0, 127}, true), 2);
    EXPECT_EQ(program()->getSampleCount(), 3);
    EXPECT_EQ(program()->getName(), "Mine");
    VstSamplerPatch::KeyPlacement placement{60, 60};
    // Without merging, the three zones give way to the groove's two, and the program takes the
    // name of the file, "groove".
    ASSERT_EQ(program()->importFile(VstPath(good.c_str()), placement, true, count, false, sampler), nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(program()->getSampleCount(), 2);
    EXPECT_EQ(program()->getName(), "groove");
    EXPECT_EQ(program()->getSample(0)->getLowKey(), 60);
}

TEST_F(ZeroXGrooveTest, ZoneNamesAreCutAt63BytesWithoutSplittingACharacter)
{
    const std::string ascii(62, 'a');
    // 62 letters and the two bytes of é are 64, one too many. Cutting at 63 would keep half of é,
    // so the name must stop at 62. The second name is plain ASCII and fills all 63 bytes.
    const std::string names[] = {ascii + "\xC3\xA9" + "z", std::string(63, 'b') + "c", "Kick"};
    const std::vector<std::string> list(std::begin(names), std::end(names));
    ASSERT_EQ(import(writeGroove({0, 100, 200, 300}, -1, list)), 3);
    EXPECT_EQ(zoneName(program()->getSample(0)), ascii) << "the two bytes of é do not fit";
    EXPECT_EQ(zoneName(program()->getSample(1)), std::string(63, 'b'));
    EXPECT_EQ(zoneName(program()->getSample(2)), "Kick");
}

TEST_F(ZeroXGrooveTest, AGrooveFileOpensIntoItsSlices)
{
    // The fourth name belongs to the marker that ends the last slice and must not show up as a
    // slice.
    BrowserNode* file = nodeOf(writeGroove({0, 100, 250, 400}, -1, {"Kick", "Snare", "Hat", "End"}));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->getClassName(), "ZeroXFileNode");
    EXPECT_TRUE(file->isTypeOf("FileNode"));
    EXPECT_STREQ(file->getTypeName(), "Zero-X Groove File");
    EXPECT_EQ(file->getChildState(), kChildrenOne);
    // The class name checked above is what justifies this cast.
    auto* groove = static_cast<ZeroXFileNode*>(file);
    ZeroXFile* reader = groove->getReader();
    ASSERT_NE(reader, nullptr);
    auto* copy = static_cast<ZeroXFileNode*>(file->clone());
    // Compares pointers, so a copy that opened the file a second time would fail.
    EXPECT_EQ(copy->getReader(), reader) << "a copy shares the reader";
    copy->removeReference();

    std::vector<BrowserNode*> slices = slicesOf(file);
    ASSERT_EQ(slices.size(), 3u);
    const char* expected[] = {"Kick", "Snare", "Hat"};
    for (size_t i = 0; i < slices.size(); ++i) {
        SCOPED_TRACE(i);
        BrowserNode* slice = slices[i];
        EXPECT_STREQ(slice->getClassName(), "ZeroXSliceNode");
        EXPECT_STREQ(slice->getName().text(), expected[i]);
        EXPECT_EQ(slice->getParent(), file);
        EXPECT_STREQ(slice->getTypeName(), "Sample");
        EXPECT_EQ(slice->getChildState(), kChildrenLeaf);
        // A slice has to offer both faces, one for previewing and one for importing. Each query
        // adds a reference, released at once.
        for (const FUID& iid : {kISampleNodeIID, kIImportItemIID}) {
            FUnknown* face = nullptr;
            ASSERT_EQ(slice->queryInterface(iid, reinterpret_cast<void**>(&face)), kResultOk);
            face->release();
        }
    }
    release(slices);
    file->removeReference();

    // An unreadable file has no slices; it is read again once it can be.
    writeBytes(folder / "late.zgr", Bytes(10, 0));
    // A node is made although the ten zero bytes are no groove; the trouble shows only as an empty
    // list of slices.
    file = nodeOf(folder / "late.zgr");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(slicesOf(file).empty());
    writeEven(3, 100, -1, "late.zgr");
    // Asks the same node again after its file was replaced, so remembering the earlier failure
    // would leave the list empty.
    slices = slicesOf(file);
    EXPECT_EQ(slices.size(), 2u);
    release(slices);
    file->removeReference();
}

TEST_F(ZeroXGrooveTest, APreviewZoneSitsOnTheBaseKeyPlusItsIndex)
{
    struct Case
    {
        int32_t baseKey, firstKey;
    };
    // The base key of 126 makes the four slices wrap: keys 126, 127, 0 and 1.
    for (const Case c : {Case{-1, 36}, Case{48, 48}, Case{126, 126}}) {
        SCOPED_TRACE(c.baseKey);
        BrowserNode* file = nodeOf(writeEven(5, 100, c.baseKey));
        std::vector<BrowserNode*> slices = slicesOf(file);
        ASSERT_EQ(slices.size(), 4u);
        for (int32_t i = 0; i < 4; ++i) {
            // The test does not release the zone, only the node it came from.
            VstSample* zone = static_cast<ZeroXSliceNode*>(slices[size_t(i)])->getPreviewZone();
            ASSERT_NE(zone, nullptr);
            const int32_t key = (c.firstKey + i) % 128;
            EXPECT_EQ(zone->getLowKey(), key);
            EXPECT_EQ(zone->getHighKey(), key);
            EXPECT_EQ(zone->getRootKey(), key);
            EXPECT_EQ(zone->velocityLow, 0);
            EXPECT_EQ(zone->velocityHigh, 127);
            EXPECT_EQ(zone->owner, nullptr) << "in no program";
        }
        release(slices);
        file->removeReference();
    }

    // Without the import page, and for a slice empty in the file, nothing to show.
    BrowserNode* file = nodeOf(writeGroove({0, 100, 9000, 9100}));
    std::vector<BrowserNode*> slices = slicesOf(file);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_NE(static_cast<ZeroXSliceNode*>(slices[1])->getPreviewZone(), nullptr);
    EXPECT_EQ(static_cast<ZeroXSliceNode*>(slices[2])->getPreviewZone(), nullptr);
    root->setAttribute("ImportController", nullptr);
    SampleInfo info;
    // A marked value: the failed call below must leave the caller's info untouched.
    info.rootKey = 99;
    ISampleNode* sample = nullptr;
    // Slice 0 has not been asked for its preview zone before, so no zone made while the page was
    // there can answer for it.
    ASSERT_EQ(slices[0]->queryInterface(kISampleNodeIID, reinterpret_cast<void**>(&sample)), kResultOk);
    EXPECT_FALSE(sample->getSampleInfo(info));
    EXPECT_FALSE(sample->playPreview(sampler, 0.0f, 1.0f, false));
    EXPECT_EQ(info.rootKey, 99);
    sample->release();
    release(slices);
    file->removeReference();
    // Puts back what SetUp had set.
    root->setAttribute("ImportController", controller);
}

TEST_F(ZeroXGrooveTest, DroppedSlicesAndFilesImportOntoConsecutiveKeys)
{
    const fs::path first = writeEven(9, 100, -1, "first.zgr");
    const fs::path second = writeEven(4, 200, -1, "second.zgr");
    BrowserNode* a = nodeOf(first);
    BrowserNode* b = nodeOf(second);
    std::vector<BrowserNode*> slicesA = slicesOf(a), slicesB = slicesOf(b);
    ASSERT_EQ(slicesA.size(), 8u);
    ASSERT_EQ(slicesB.size(), 3u);

    struct Zone
    {
        int32_t key;
        double start;
    };
    struct Case
    {
        const char* what;
        std::vector<BrowserNode*> dropped;
        int32_t dropKey;
        std::vector<Zone> zones;
    };
    // A slice's key is the drop key plus its index in its own file, so slices 2 and 5 dropped on
    // 60 land on 62 and 65. Slices of one file are imported together in the place of the first:
    // slice 3 of the first file comes before slice 2 of the second, although it was dropped after
    // it.
    const Case cases[] = {
        {"slices 2 and 5", {slicesA[2], slicesA[5]}, 60, {{62, 200}, {65, 500}}},
        {"slices of two files", {slicesA[1], slicesB[2], slicesA[3]}, 40, {{41, 100}, {43, 300}, {42, 400}}},
        {"the file node", {a}, 70, {{70, 0}, {71, 100}, {72, 200}, {73, 300}, {74, 400}, {75, 500}, {76, 600},
                                    {77, 700}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an empty program, so the zone count belongs to that case alone.
        program()->clear(false);
        CmLinkedList dropped;
        for (BrowserNode* node : c.dropped)
            dropped.add(node);
        auto* items = new ImportItems(dropped);
        ImportOptions options(sampler);
        options.setTarget(program());
        options.setRange({c.dropKey, c.dropKey, 0, 127});
        ASSERT_TRUE(items->importAll(options));
        items->removeReference();
        // A direct importGroove call would write the start key into the range it is given; the
        // options' own range must not change that way.
        EXPECT_EQ(options.getRange().keyLow, c.dropKey) << "the options keep their range";
        ASSERT_EQ(program()->getSampleCount(), int32_t(c.zones.size()));
        for (size_t z = 0; z < c.zones.size(); ++z) {
            SCOPED_TRACE(z);
            VstSample* zone = program()->getSample(int32_t(z));
            EXPECT_EQ(zone->getLowKey(), c.zones[z].key);
            EXPECT_EQ(zone->getSampleStart(), c.zones[z].start);
            EXPECT_TRUE(zone->isSelected());
        }
    }
    release(slicesA);
    release(slicesB);
    a->removeReference();
    b->removeReference();
}

} // namespace zeroxgroove
