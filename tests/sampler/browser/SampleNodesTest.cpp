// What the import page shows and plays of one sample: the information of a
// zone and of an audio file (its own loop record or the zone's), and the
// audition at the page's volume and start position, rendered through the
// test host. Files are written by sox; the loop record is appended to them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UContextMenu.h"
#include "sampler/browser/AudioFileNode.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportController.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/SampleInfoController.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/browser/SoxWaves.h"
#include "tests/sampler/editor/ScriptedUser.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace samplenodes {

namespace fs = std::filesystem;

using soxwaves::appendSamplerChunk;
using soxwaves::kSox;
using soxwaves::put32;
using soxwaves::soxTone;

// The process's bytes read through read calls so far.
int64_t bytesRead()
{
    // Linux counts in rchar what read calls returned, whether it came from the disk or from the
    // page cache, so a file cached by an earlier run still counts. Only differences between two
    // calls mean anything. The answer is -1 if the line is not found.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// A WAVE header of 16-bit mono at 44100 Hz over `frames` frames of a hole:
// the file takes no room on disk, and reading it whole takes seconds.
void writeSparseWave(const fs::path& file, uint32_t frames)
{
    std::vector<uint8_t> h = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36 plus the data. For
    // 1000000007 frames it is 2000000050, which fits in 32 bits.
    put32(h, 36 + frames * 2);
    for (char c : std::string("WAVEfmt "))
        h.push_back(uint8_t(c));
    put32(h, 16);
    // Two 16-bit fields written as one little-endian word: format 1 (PCM) in the low half and one
    // channel in the high half. The word with 2 and 16 below packs the bytes per frame and the
    // bits per sample in the same way.
    put32(h, 1 | (1 << 16));
    put32(h, 44100);
    put32(h, 88200);
    put32(h, 2 | (16 << 16));
    for (char c : std::string("data"))
        h.push_back(uint8_t(c));
    put32(h, frames * 2);
    const int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, h.data(), h.size()), ssize_t(h.size()));
    // Growing the file this way leaves a range that reads as zeros, so the audio is silence. The
    // frame count is widened to off_t before it is doubled, which keeps the product from wrapping
    // at 32 bits.
    ASSERT_EQ(::ftruncate(fd, off_t(h.size()) + off_t(frames) * 2), 0);
    ::close(fd);
}

// Runs a sampler inside the test host at 44100 Hz in blocks of 512 frames, with its files in a
// temporary home. Zones that tests make outside any program are listed in `zones`, and TearDown
// gives them back to the pool.
class SampleNodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which then finds no zones and
        // a null sampler to delete.
        ASSERT_EQ(access(kSox, X_OK), 0) << "sox is installed by scripts/install-deps";
        folder = fs::path(home.path()) / "samples";
        fs::create_directories(folder);
        sampler = new VstSamplerEdit(VstTestHost::hostCallback());
        host.attach(sampler->getAeffect());
        host.start(44100.0f, 512);
    }
    void TearDown() override
    {
        // The pool is reached through the sampler, so the zones must go before the sampler does.
        for (VstSample* zone : zones)
            sampler->getSamplesPool()->deleteSample(zone);
        delete sampler;
    }

    fs::path soxFile(const std::string& name, double seconds, int hertz = 441, int channels = 1, int bits = 16,
                     int rate = 44100)
    {
        // The default 441 Hz at 44100 Hz gives a period of exactly 100 frames, so even one block
        // of 512 holds several crests. The check below is an EXPECT because an ASSERT cannot be
        // used in a function that returns a value.
        const fs::path file = folder / name;
        EXPECT_EQ(soxTone(file, seconds, hertz, channels, bits, rate), 0);
        return file;
    }
    // A zone in no program, as the browser makes them for a file.
    VstSample* zoneFor(const fs::path& file)
    {
        // The file need not exist: tests pass a path to nothing to get a zone whose file cannot be
        // opened.
        VstSample* zone = sampler->getSamplesPool()->newSample(nullptr);
        EXPECT_NE(zone, nullptr);
        VstPath path(file.c_str());
        zone->setPath(&path);
        zones.push_back(zone);
        return zone;
    }
    // The file's first channel as our reader gives it.
    static std::vector<float> framesOf(const fs::path& file)
    {
        AudioFile audio(VstPath(file.c_str()), 1);
        EXPECT_TRUE(audio.open(1));
        // Holds all channels interleaved; the loop below steps by the channel count and so keeps
        // the first channel only.
        std::vector<float> all(size_t(audio.getFrameCount() * audio.getChannelCount()));
        audio.readFloat(int32_t(audio.getFrameCount()), all.data());
        std::vector<float> first;
        for (size_t i = 0; i < all.size(); i += size_t(audio.getChannelCount()))
            first.push_back(all[i]);
        audio.close();
        return first;
    }
    // Output 1 over `blocks` blocks of 512 frames.
    std::vector<float> render(int blocks)
    {
        // Each call goes on where the last one stopped. 20 blocks are 10240 frames, about 0.23
        // seconds at 44100 Hz.
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b) {
            host.render(512);
            out.insert(out.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        return out;
    }
    // Largest absolute value in the half-open range from `from` to `to`. `to` is cut to the
    // vector's size, and an empty range, or one that begins past the end, answers 0.
    static float peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
    {
        float p = 0.0f;
        for (size_t i = from; i < std::min(to, v.size()); ++i)
            p = std::max(p, std::fabs(v[i]));
        return p;
    }

    testsupport::TempHome home;
    fs::path folder;
    VstTestHost host;
    // Owned by the fixture: made in SetUp and deleted in TearDown.
    VstSamplerEdit* sampler = nullptr;
    // Only zones that belong to no program go in here; a zone added to a program is left to that
    // program.
    std::vector<VstSample*> zones;
};

TEST_F(SampleNodesTest, FileLoopRecordAndZoneLoopGiveTheSameLastFrame)
{
    // 0.05 seconds are 2205 frames, so the last frame is 2204. The AIFF below has 0.25 × 48000 =
    // 12000 frames and ends at 11999.
    const fs::path looped = soxFile("looped.wav", 0.05);
    appendSamplerChunk(looped, 100, 199, 60);
    const fs::path plain = soxFile("plain.wav", 0.05);
    const fs::path aiff = soxFile("stereo.aif", 0.25, 441, 2, 24, 48000);

    // A zone that took the looped file with its instrument record, as a
    // program file's zone does.
    VstSample* programZone = sampler->getSamplesPool()->newSample(nullptr);
    // Listed before the first ASSERT, so that TearDown gives the zone back even when the test
    // stops early.
    zones.push_back(programZone);
    VstPath loopedPath(looped.c_str());
    ASSERT_TRUE(programZone->setSampleFile(&loopedPath, nullptr, false, true));
    ASSERT_EQ(programZone->loops[0].mode, VstSampleLoop::kModeContinuous);

    struct Case
    {
        const char* what;
        VstSample* zone;
        // True takes loop and root key from the file's own record, or from the zone when the file
        // has none; false takes them from the zone.
        bool fileKeys;
        int channels, bits;
        float rate;
        int loopOn, loopStart, loopEnd, rootKey, sampleEnd;
    };
    const Case cases[] = {
        {"the file's loop record", zoneFor(looped), true, 1, 16, 44100.0f, 1, 100, 199, 60, 2204},
        {"the zone's loop taken from it", programZone, false, 1, 16, 44100.0f, 1, 100, 199, 60, 2204},
        {"no loop record: the zone's defaults", zoneFor(plain), true, 1, 16, 44100.0f, 0, 0, 0, 36, 2204},
        {"an AIFF", zoneFor(aiff), true, 2, 24, 48000.0f, 0, 0, 0, 36, 11999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleInfo info;
        ASSERT_TRUE(fillSampleInfo(info, c.zone, c.fileKeys));
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.bitsPerSample, c.bits);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.sampleStart, 0);
        EXPECT_EQ(info.sampleEnd, c.sampleEnd);
        EXPECT_EQ(info.loopOn, c.loopOn);
        EXPECT_EQ(info.loopStart, c.loopStart);
        EXPECT_EQ(info.loopEnd, c.loopEnd);
        EXPECT_EQ(info.rootKey, c.rootKey);
        // Reading the information must not leave the audio in memory, as the page asks for it on a
        // mere selection.
        EXPECT_FALSE(c.zone->loaded) << "the audio is given back";
        // The panel shows the frame after the loop's last, whichever source.
        SampleInfoController panel(nullptr);
        panel.setSampleInfo(&info, "x");
        if (c.loopOn)
            EXPECT_EQ(panel.getIntValueOf(SampleInfoController::kLoopEnd), 200);
    }

    // 77 is a marker: a null zone answers false and must leave the caller's structure as it was.
    SampleInfo untouched;
    untouched.rootKey = 77;
    EXPECT_FALSE(fillSampleInfo(untouched, nullptr, true));
    EXPECT_EQ(untouched.rootKey, 77);
    // A file that cannot be opened: no channels, the rest from the zone.
    SampleInfo missing;
    // The call still answers true here. It is the 0 channels that tell the panel to show the node
    // as having no sample information.
    ASSERT_TRUE(fillSampleInfo(missing, zoneFor(folder / "gone.wav"), true));
    EXPECT_EQ(missing.channels, 0);
    EXPECT_EQ(missing.sampleRate, 44100.0f);
    EXPECT_EQ(missing.rootKey, 36);
}

TEST_F(SampleNodesTest, PreviewGainIsTheCubeOfTheVolumeNeverAboveOne)
{
    const fs::path file = soxFile("tone.wav", 0.5);
    const float filePeak = peak(framesOf(file));
    // Guards the comparisons below: with a silent file each expected peak would be 0 and every
    // gain would pass.
    ASSERT_GT(filePeak, 0.4f);
    struct Case
    {
        // The volume is held to the range 0 to 1 and then cubed: 0.8 gives 0.512 and 0.5 gives
        // 0.125. -3 gives 0 rather than -27, and so does a value that is not a number.
        float volume, gain;
    };
    // The page's raw 800 would be a gain of 5.1e8: it is taken as the full volume.
    const Case cases[] = {{0.8f, 0.512f}, {0.5f, 0.125f}, {1.0f, 1.0f}, {800.0f, 1.0f}, {-3.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    VstSample* zone = zoneFor(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        // Ends the previous case's audition, so that its sound cannot add to the peak measured
        // next.
        sampler->stopAudition();
        // A gain of 0 still counts as playing: the call answers true and the output is silent.
        ASSERT_TRUE(playZonePreview(zone, sampler, 0.0f, c.volume, false));
        EXPECT_NEAR(peak(render(20)), c.gain * filePeak, 0.01 * filePeak);
    }
    // False is kept for what cannot be played at all: no zone, or a zone whose file does not open.
    EXPECT_FALSE(playZonePreview(nullptr, sampler, 0.0f, 1.0f, false));
    EXPECT_FALSE(playZonePreview(zoneFor(folder / "gone.wav"), sampler, 0.0f, 1.0f, false));
}

// Hosts run at 48 and 96 kHz too: the audition sounds from the first block
// after it starts, at the same gain.
TEST_F(SampleNodesTest, PreviewSoundsInItsFirstBlockAtEveryHostRate)
{
    const fs::path file = soxFile("tone.wav", 0.5);
    const float filePeak = peak(framesOf(file));
    VstSample* zone = zoneFor(file);
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        // The rate changes before the audition starts, so the new audition is set up for this rate
        // from its first frame.
        host.changeSampleRate(rate);
        sampler->stopAudition();
        ASSERT_TRUE(playZonePreview(zone, sampler, 0.0f, 0.8f, false));
        // At 96000 Hz the first block covers only about 235 frames of the file, still more than
        // two periods of the tone. All 20 blocks together last about 0.11 seconds there, well
        // inside the half second of the file.
        const std::vector<float> out = render(20);
        EXPECT_GT(peak(out, 0, 512), 0.1f * filePeak) << "silent in the first block";
        // At 48000 and 96000 Hz output frames fall between the file's frames, so the peak may be
        // off by 2% of the file's peak.
        EXPECT_NEAR(peak(out), 0.512f * filePeak, 0.02 * filePeak);
    }
}

TEST_F(SampleNodesTest, PreviewStartsAtTheFractionOfTheFileAndLoopsOn)
{
    const fs::path file = soxFile("short.wav", 0.1, 300);
    const std::vector<float> frames = framesOf(file);
    const size_t n = frames.size();
    ASSERT_EQ(n, 4410u);
    struct Case
    {
        float position;
        size_t start;
    };
    // The start is the frame count times the position, rounded down: 4410 × 0.25 = 1102.5 gives
    // 1102. A position of 1 would leave nothing to play, so it starts at 0, as do larger, negative
    // and not-a-number positions.
    const Case cases[] = {{0.0f, 0}, {0.5f, 2205}, {0.25f, 1102}, {1.0f, 0}, {1.5f, 0}, {-1.0f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    VstSample* zone = zoneFor(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        sampler->stopAudition();
        ASSERT_TRUE(playZonePreview(zone, sampler, c.position, 1.0f, false));
        EXPECT_EQ(zone->sampleStart, double(c.start)) << "the zone keeps the start";
        // 12 blocks are 6144 frames, more than the 4410 of the file, so the end of the sound falls
        // inside the output even when it starts at 0.
        const std::vector<float> out = render(12);
        // Host and file share one rate and the volume is 1, so output and file can be compared
        // frame by frame.
        for (size_t i = 0; i < 64; ++i)
            ASSERT_NEAR(out[i], frames[c.start + i], 1e-5) << i;
        // From 2205 there are 2205 frames left to play, so the output must be exactly silent from
        // frame 2206 on.
        EXPECT_EQ(peak(out, n - c.start + 1), 0.0f) << "played once";
    }

    // Looping, the sample plays on past its end.
    sampler->stopAudition();
    // 40 blocks are 20480 frames and the window checked is 13230 to 17640, which is the fourth
    // pass through the sample.
    ASSERT_TRUE(playZonePreview(zone, sampler, 0.0f, 1.0f, true));
    const std::vector<float> out = render(40);
    EXPECT_GT(peak(out, 3 * n, 4 * n), 0.4f);
}

TEST_F(SampleNodesTest, TwoGigabyteFileReadsItsHeaderForInfoAndTenSecondsToPlay)
{
    // Odd and far above 2^24, so a float cannot hold it: floats of this size are 64 apart and the
    // count would become 1000000000. The file comes to 2000000058 bytes, just under 2^31.
    const uint32_t frames = 1000000007u;
    const fs::path file = folder / "huge.wav";
    writeSparseWave(file, frames);
    VstSample* zone = zoneFor(file);

    // The clock covers the information and the start of the audition together, so reading the
    // whole file in either step shows in the time limit as well as in the byte counts.
    const auto began = std::chrono::steady_clock::now();
    int64_t before = bytesRead();
    SampleInfo info;
    ASSERT_TRUE(fillSampleInfo(info, zone, true));
    EXPECT_EQ(info.channels, 1);
    // The last frame comes from the size in the header; no audio has to be read to find it.
    EXPECT_EQ(info.sampleEnd, int32_t(frames) - 1);
    EXPECT_LT(bytesRead() - before, 64 << 10) << "the header only";

    before = bytesRead();
    ASSERT_TRUE(playZonePreview(zone, sampler, 0.5f, 1.0f, false));
    // frames × 0.5 in double: a float product would start at 500000000.
    EXPECT_EQ(zone->sampleStart, 500000003.0);
    // Ten seconds at 44100 Hz. At 2 bytes a frame that is 882000 bytes, which leaves the limit of
    // 3145728 below ample room for the preload.
    EXPECT_EQ(sampler->getAuditionPlayer().getLength(), 441000);
    EXPECT_LT(bytesRead() - before, 3 << 20) << "ten seconds and the preload, not the file";
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

// The import page's start-up hook lets the nodes find its sampler; the tests
// install the same without running every start-up hook.
void findSamplersOfImportPages()
{
    // The lookup gets whatever object the tree carries as its "ImportController" and answers null
    // for any other class. It is installed for the whole process, not for one tree.
    VstPatchNode::setImportSamplerLookup([](CmObject* controller) -> VstSampler* {
        auto* page = cmCast<ImportController>(controller);
        return page ? page->getSampler() : nullptr;
    });
}

// Adds a browser tree to the sampler: a root node that carries the import page as an attribute,
// through which the nodes below it find the sampler. The file kinds are shared by the whole
// process, so their factories are saved before registration and put back afterwards.
class SampleNodeTreeTest : public SampleNodesTest
{
protected:
    void SetUp() override
    {
        SampleNodesTest::SetUp();
        // The kinds' node classes as this process had them, given back after.
        for (int32_t k = FileNode::kEffectBank; k <= FileNode::kRex2; ++k)
            factories.push_back(FileNode::getFileKind(k)->factory);
        registerAudioFileKinds();
        findSamplersOfImportPages();
        controller = new ImportController(sampler, "import");
        // Must be set before a node is asked for its zone; without it the lookup finds no sampler.
        root->setAttribute("ImportController", controller);
    }
    void TearDown() override
    {
        // Tree first, page next and sampler last: nodes give their zones back to the sampler's
        // pool when they go, and the page was made with a pointer to the sampler.
        root->removeReference();
        controller->removeReference();
        for (int32_t k = FileNode::kEffectBank; k <= FileNode::kRex2; ++k)
            FileNode::setFileKindFactory(k, factories[size_t(k - FileNode::kEffectBank)], nullptr);
        SampleNodesTest::TearDown();
    }
    // The caller holds a reference to the node and must drop it with removeReference. The factory
    // registered for the file's kind decides the node's class.
    BrowserNode* nodeOf(const fs::path& file)
    {
        FNPath path(file.c_str(), kPathFile);
        return FileNode::createNodeForPath(root, path);
    }
    // Answers a borrowed pointer: the reference that queryInterface took is dropped at once, so
    // the result is good only while the node lives. Null means that the node is no sample.
    static ISampleNode* sampleOf(BrowserNode* node)
    {
        ISampleNode* sample = nullptr;
        if (node->queryInterface(kISampleNodeIID, reinterpret_cast<void**>(&sample)) != kResultOk)
            return nullptr;
        sample->release();
        return sample;
    }
    // The tests compare this count before and after a step to see whether a zone was made, shared
    // or given back.
    int32_t zonesInPool() const { return sampler->getSamplesPool()->zoneCount; }

    // One entry for each kind from kEffectBank to kRex2, stored at the kind minus kEffectBank.
    std::vector<FileNode::FileTypeDesc::Factory> factories;
    ImportController* controller = nullptr;
    RootNode* root = new RootNode("import");
};

TEST_F(SampleNodeTreeTest, AudioFilesBecomeAudioFileNodes)
{
    for (const char* name : {"a.wav", "b.aif", "c.aifc", "d.rex", "e.rx2"}) {
        SCOPED_TRACE(name);
        // One byte is no valid audio, so the node's class has to come from the file's name and not
        // from its contents.
        std::ofstream(folder / name) << "x";
        BrowserNode* node = nodeOf(folder / name);
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->getClassName(), "AudioFileNode");
        EXPECT_TRUE(node->isTypeOf("FileNode") && node->isTypeOf("BrowserNode"));
        EXPECT_STREQ(node->getTypeName(), "Audio File");
        EXPECT_EQ(node->getChildState(), kChildrenLeaf);
        EXPECT_NE(sampleOf(node), nullptr);
        node->removeReference();
    }
}

TEST_F(SampleNodeTreeTest, AnAudioFileNodesZoneLivesUntilGivenBackOrTheNodeGoes)
{
    const fs::path file = soxFile("looped.wav", 0.5);
    appendSamplerChunk(file, 100, 199, 60);
    const float filePeak = peak(framesOf(file));
    const int32_t before = zonesInPool();

    BrowserNode* node = nodeOf(file);
    ISampleNode* sample = sampleOf(node);
    ASSERT_NE(sample, nullptr);
    SampleInfo info;
    // The first request makes the node's zone, which raises the count by one; the audition below
    // uses that same zone.
    ASSERT_TRUE(sample->getSampleInfo(info));
    EXPECT_EQ(info.loopOn, 1);
    EXPECT_EQ(info.loopEnd, 199) << "the file's own loop record";
    EXPECT_EQ(info.rootKey, 60);
    EXPECT_EQ(zonesInPool(), before + 1);
    ASSERT_TRUE(sample->playPreview(sampler, 0.0f, 0.8f, false));
    EXPECT_NEAR(peak(render(20)), 0.512f * filePeak, 0.01 * filePeak);
    EXPECT_EQ(zonesInPool(), before + 1) << "one zone for information and audition";

    // A copy starts without a zone; the page gives the selected one back.
    auto* copy = static_cast<BrowserNode*>(node->clone());
    EXPECT_EQ(zonesInPool(), before + 1);
    // The node itself stays usable after this; only its zone goes, and the next request makes
    // another.
    sample->releaseSample(sampler);
    EXPECT_EQ(zonesInPool(), before);
    ASSERT_TRUE(sample->getSampleInfo(info));
    EXPECT_EQ(zonesInPool(), before + 1) << "selected again, a new zone";
    // Nodes that go with a zone still held give it back.
    ASSERT_TRUE(sampleOf(copy)->getSampleInfo(info));
    EXPECT_EQ(zonesInPool(), before + 2);
    // Node and copy each hold a zone of their own by now, so the count must fall by two to get
    // back to where it began.
    node->removeReference();
    copy->removeReference();
    EXPECT_EQ(zonesInPool(), before);

    // Without the import page there is no sampler to make a zone in.
    root->setAttribute("ImportController", nullptr);
    BrowserNode* alone = nodeOf(file);
    SampleInfo untouched;
    EXPECT_FALSE(sampleOf(alone)->getSampleInfo(untouched));
    // Passing a sampler does not help: the zone is made in the import page's sampler, and there is
    // no page.
    EXPECT_FALSE(sampleOf(alone)->playPreview(sampler, 0.0f, 1.0f, false));
    EXPECT_EQ(zonesInPool(), before);
    alone->removeReference();
}

// The nodes of one list, found by name.
BrowserNode* childNamed(CmContainer& list, const char* name)
{
    // Answers the first node of that name, or null. The list keeps its ownership, so the result
    // must not outlive the list.
    for (int32_t i = 0; i < list.count(); ++i) {
        auto* node = cmCast<BrowserNode>(list.at(i));
        if (node && std::strcmp(node->getName().text(), name) == 0)
            return node;
    }
    return nullptr;
}

TEST_F(SampleNodeTreeTest, AZoneNodeOfABankReadsItsProgramOnceAndOffersToFindAMissingFile)
{
    // Replaces factories that SetUp has already saved, so TearDown undoes this registration too.
    registerVstPatchFileKinds();
    const fs::path tone = soxFile("tone.wav", 0.05);
    const fs::path lost = soxFile("lost.wav", 0.05);
    VstSamplerPatch* program = sampler->getProgramPatch(3);
    for (const fs::path& file : {tone, lost}) {
        VstSample* zone = sampler->getSamplesPool()->newSample(program);
        VstPath path(file.c_str());
        ASSERT_TRUE(zone->setSampleFile(&path, nullptr, false, true));
        // From here the program holds the zone, which is why it is not added to `zones`.
        ASSERT_TRUE(program->addSample(zone));
    }
    program->getSample(0)->setLoopMode(0, VstSampleLoop::kModeContinuous);
    program->getSample(0)->setLoopStart(0, 100.0);
    program->getSample(0)->setLoopEnd(0, 200.0);
    const fs::path bank = folder / "bank.fxb";
    // The bank is written while both files exist. Removing one afterwards leaves a zone whose path
    // leads nowhere.
    ASSERT_TRUE(sampler->saveBankFile(bank.c_str()));
    fs::remove(lost);

    BrowserNode* file = nodeOf(bank);
    ASSERT_NE(file, nullptr);
    // The owning lists release their nodes when they go out of scope, so the nodes found in them
    // get no removeReference here.
    CmLinkedList programs;
    programs.setOwnership(CmContainer::kOwned);
    file->getSubNodes(programs);
    auto* programNode = cmCast<VstPatchNode>(childNamed(programs, program->getName().c_str()));
    ASSERT_NE(programNode, nullptr);
    CmLinkedList zoneNodes;
    zoneNodes.setOwnership(CmContainer::kOwned);
    programNode->getSubNodes(zoneNodes);
    auto* toneNode = cmCast<VstSampleNode>(childNamed(zoneNodes, "tone"));
    auto* lostNode = cmCast<VstSampleNode>(childNamed(zoneNodes, "lost"));
    ASSERT_NE(toneNode, nullptr);
    ASSERT_NE(lostNode, nullptr);
    EXPECT_EQ(toneNode->getChildState(), kChildrenLeaf);
    EXPECT_STREQ(toneNode->getTypeName(), "Sample");

    // The first request reads the bank's program; later ones use it again.
    SampleInfo info;
    ASSERT_TRUE(sampleOf(toneNode)->getSampleInfo(info));
    // Kept to check below that information on the other zone and an audition both use this same
    // program and do not read the bank again.
    VstSamplerPatch* read = programNode->getLoadedProgram();
    ASSERT_NE(read, nullptr);
    // Counted after the program was read, as reading it puts its zones in the pool.
    const int32_t zonesRead = zonesInPool();
    EXPECT_EQ(info.loopOn, 1);
    EXPECT_EQ(info.loopStart, 100);
    EXPECT_EQ(info.loopEnd, 199) << "the zone's loop, ending one past its last frame";
    ASSERT_TRUE(sampleOf(lostNode)->getSampleInfo(info));
    EXPECT_EQ(info.channels, 0) << "its file is gone";
    ASSERT_TRUE(sampleOf(toneNode)->playPreview(sampler, 0.0f, 1.0f, false));
    // 4 blocks are 2048 frames, inside the 2205 of the file, so the sound is checked before it
    // ends.
    EXPECT_GT(peak(render(4)), 0.4f);
    EXPECT_EQ(programNode->getLoadedProgram(), read);
    EXPECT_EQ(zonesInPool(), zonesRead);
    // Unlike an audio file's node, a zone's node does not own its zone, so giving it back must
    // leave the pool as it is.
    sampleOf(toneNode)->releaseSample(sampler);
    EXPECT_EQ(zonesInPool(), zonesRead) << "the zone is the program's";

    // Only the zone whose file is missing offers to find it.
    UContextMenu found("Popup Menu", nullptr), missing("Popup Menu", nullptr);
    toneNode->appendContextMenu(&found);
    lostNode->appendContextMenu(&missing);
    EXPECT_EQ(found.countItems(), 0);
    EXPECT_EQ(missing.countItems(), 2);
    // Without the sampler's editor the commands answer -1.
    FMessage locate("MenuSelect");
    // The menu's choice arrives as a message whose "Tag" names the command.
    locate.setIntAttribute("Tag", VstSampleNode::kLocate);
    EXPECT_EQ(lostNode->notify(locate), -1);

    // No such zone, or a parent that is no program: no zone.
    VstSampleNode beyond(programNode, "beyond", 99), orphan(root, "orphan", 0);
    EXPECT_FALSE(beyond.getSampleInfo(info));
    EXPECT_FALSE(orphan.playPreview(sampler, 0.0f, 1.0f, false));
    file->removeReference();
}

// The zone commands of a program file's zone whose sample moved, with the
// sampler's editor answering through its file dialogs.
class ZoneNodeCommandsTest : public editortest::EditorFixture
{
protected:
    void TearDown() override
    {
        // Undoes the registration that the test body makes; the kinds are shared with the other
        // tests in the process.
        for (int32_t k = FileNode::kEffectBank; k <= FileNode::kRex2; ++k)
            FileNode::setFileKindFactory(k, factories[size_t(k - FileNode::kEffectBank)], nullptr);
        // The search for missing samples opened the media database of this test's home.
        AutoBrowseDB::destroyInstance();
        editortest::EditorFixture::TearDown();
    }
    std::vector<FileNode::FileTypeDesc::Factory> factories;
};

TEST_F(ZoneNodeCommandsTest, LocateAndSearchGiveAZoneWhoseFileMovedItsSample)
{
    // Must come before the registration below, or the saved factories would already be the
    // replaced ones.
    for (int32_t k = FileNode::kEffectBank; k <= FileNode::kRex2; ++k)
        factories.push_back(FileNode::getFileKind(k)->factory);
    registerVstPatchFileKinds();
    findSamplersOfImportPages();
    // Locate and search ask through the editor's file dialogs and answer -1 without an editor.
    makeEditor();
    ASSERT_EQ(access(kSox, X_OK), 0);
    const fs::path folder = fs::path(home.path()) / "kit", moved = fs::path(home.path()) / "moved";
    fs::create_directories(folder);
    fs::create_directories(moved);
    const fs::path tone = folder / "tone.wav";
    ASSERT_EQ(soxTone(tone, 0.05), 0);
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    VstSample* zone = sampler->getSamplesPool()->newSample(program);
    const VstPath tonePath(tone.c_str());
    ASSERT_TRUE(zone->setSampleFile(&tonePath, nullptr, false, true));
    ASSERT_TRUE(program->addSample(zone));
    const fs::path fxp = folder / "kit.fxp";
    // Saved before the move below, so the program file names the old place while the sample lies
    // in the other folder.
    ASSERT_TRUE(sampler->saveProgramFile(fxp.c_str(), 0));
    fs::rename(tone, moved / "tone.wav");

    auto* page = new ImportController(sampler, "import");
    auto* root = new RootNode("import");
    root->setAttribute("ImportController", page);
    editortest::ScriptedUser user;
    struct Case
    {
        int32_t tag;
        // What the user picks in the dialog: the file itself for locate, but the folder to look in
        // for search.
        std::string answer;
    };
    for (const Case& c : {Case{VstSampleNode::kLocate, (moved / "tone.wav").string()},
                          Case{VstSampleNode::kSearchInDirectories, moved.string()}}) {
        SCOPED_TRACE(c.tag);
        // Each case opens the program file afresh. The first case mends only the zone in memory,
        // so the second again starts with a missing sample.
        BrowserNode* file = FileNode::createNodeForPath(root, FNPath(fxp.c_str(), kPathFile));
        ASSERT_NE(file, nullptr);
        CmLinkedList zones;
        zones.setOwnership(CmContainer::kOwned);
        // A program file lists its zones directly, without the level of program nodes that a bank
        // has.
        file->getSubNodes(zones);
        auto* node = cmCast<VstSampleNode>(childNamed(zones, "tone"));
        ASSERT_NE(node, nullptr);
        SampleInfo info;
        ASSERT_TRUE(node->getSampleInfo(info));
        EXPECT_EQ(info.channels, 0) << "the file is not where the program says";
        UContextMenu menu("Popup Menu", nullptr);
        node->appendContextMenu(&menu);
        EXPECT_EQ(menu.countItems(), 2);

        // The scripted answer must be in place before the command is sent, as the dialog asks for
        // it during notify.
        editortest::questions().files = {c.answer};
        FMessage command("MenuSelect");
        command.setIntAttribute("Tag", c.tag);
        // 1 means the command was carried out. A tag that is not one of the node's commands
        // answers 0, as the last check shows.
        EXPECT_EQ(node->notify(command), 1);
        EXPECT_EQ(sampler->getSamplesPool()->currentPatch, nullptr) << "the pool walks every program again";
        ASSERT_TRUE(node->getSampleInfo(info));
        EXPECT_EQ(info.channels, 1) << "found";
        FMessage other("MenuSelect");
        other.setIntAttribute("Tag", 7);
        EXPECT_EQ(node->notify(other), 0);
        file->removeReference();
    }
    // Both go before the fixture's TearDown, while the sampler they refer to still exists.
    root->removeReference();
    page->removeReference();
}

} // namespace samplenodes
