/*
 * Writes small WAVE files into temporary folders and checks how the sample pool shares, loads,
 * finds and frees them. Zones get a path first and open the audio in loadSample, while the pool
 * counts paths and a process-wide streaming manager counts the users of each file. A file given
 * back while an audio block runs is retired and freed later, which the epoch test steps through.
 * The first tests need no streaming and use a simpler pool; the others share a fixture whose
 * output rate equals that of the files.
 */
#include "EngineTestSupport.h"

#include "sampler/engine/AudioEpoch.h"
#include "sampler/engine/SharedFields.h"
#include "sampler/files/ResourceOverloadHandler.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/VstPath.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using StreamingManager = SampleAudioFileNewDs::Manager;

// Low byte first, as WAVE files need it on whatever machine runs the test. Higher bits are
// dropped, so a sample of -10000, which is 0xD8F0, becomes F0 D8.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The low half goes first, so 8000 (0x1F40) becomes 40 1F 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Copies exactly four characters and no terminator, so the tag must have four: hence the trailing
// space in "fmt ".
void putTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// A 16-bit WAVE file of `frames` frames at 8000 Hz, with a sampler chunk
// (root key 60, a sustain loop 100..900) when asked.
bool writeWave(const std::string& path, uint32_t frames, bool withSamplerChunk, uint16_t channels = 1)
{
    // The body is built before the header because the RIFF size must count what follows it, the
    // WAVE tag included.
    std::vector<uint8_t> body;
    putTag(body, "WAVE");
    putTag(body, "fmt ");
    put32(body, 16);
    // Format 1 is plain PCM.
    put16(body, 1);
    put16(body, channels);
    put32(body, 8000);
    // Bytes per second: 8000 frames of 2 bytes per channel, so 32000 for stereo.
    put32(body, 16000u * channels);
    put16(body, uint16_t(2 * channels));
    put16(body, 16);
    if (withSamplerChunk) {
        putTag(body, "smpl");
        // Nine 32-bit fields make 36 bytes, and the one loop record of six fields adds 24. A wrong
        // sum would send a reader to the wrong place for the data chunk.
        put32(body, 36 + 24);
        put32(body, 0);      // manufacturer
        put32(body, 0);      // product
        // In nanoseconds: one second / 8000.
        put32(body, 125000); // sample period
        put32(body, 60);     // root key
        put32(body, 0);      // fraction
        put32(body, 0);
        put32(body, 0);
        put32(body, 1); // loops
        put32(body, 0);
        put32(body, 0);    // cue id
        put32(body, 0);    // forward
        put32(body, 100);  // start
        put32(body, 899);  // end, inclusive
        put32(body, 0);
        put32(body, 0);
    }
    putTag(body, "data");
    put32(body, frames * 2u * channels);
    // A ramp from -10000 to 9900 that starts over every 200 values. Stereo frames take two
    // successive values, so there it repeats every 100 frames.
    for (uint32_t i = 0; i < frames * channels; ++i)
        put16(body, uint16_t(int16_t((i % 200) * 100 - 10000)));
    std::vector<uint8_t> file;
    putTag(file, "RIFF");
    put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // The close comes first in the condition so that the file is closed even after a short write,
    // and a failure to flush counts as a failure too.
    return std::fclose(f) == 0 && ok;
}

// A memory probe reporting 10 << 20 = 10485760, little enough for newSample to refuse.
uint64_t tinyMemory()
{
    return 10u << 20;
}

TEST(SamplesPool, ExtensionModesChangeOnlyTheExtension)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        const char* result;
    };
    // Mode 1 swaps the two kinds and leaves a bare name alone, 2 strips the extension, 3 and 4
    // force .aif and .wav, adding it where there is none. Other modes change nothing. In
    // "a.wav_b.aif" just the last extension is touched.
    const Case cases[] = {
        {"piano.wav", 1, "piano.aif"},   {"piano.wav", 2, "piano"},      {"piano.wav", 3, "piano.aif"},
        {"piano.wav", 4, "piano.wav"},   {"piano", 3, "piano.aif"},      {"piano", 4, "piano.wav"},
        {"piano", 1, "piano"},           {"piano", 2, "piano"},          {"piano.aiff", 4, "piano.wav"},
        {"piano.aiff", 2, "piano"},      {"piano.aiff", 1, "piano.wav"}, {"x.aiff", 3, "x.aif"},
        {"a.wav_b.aif", 1, "a.wav_b.wav"}, {"piano.wav", 0, "piano.wav"}, {"piano.wav", 9, "piano.wav"},
    };
    for (const Case& c : cases) {
        // The text is edited in place and may grow, as "piano" does to "piano.aif", so the buffer
        // has the full path size.
        char text[VstPath::kTextSize] = {};
        std::strcpy(text, c.name);
        VstSamplesPool::applyExtensionMode(text, c.mode);
        EXPECT_STREQ(text, c.result) << c.name << " mode " << c.mode;
    }
}

TEST(SamplesPool, ZonesShareOnePathPerText)
{
    TestNode root;
    SilentPool pool(&root);
    VstSample* a = pool.newSample(&root);
    VstSample* b = pool.newSample(&root);
    VstSample* c = pool.newSample(&root);
    VstPath lower("/lib/a.wav");
    VstPath upper("/lib/A.WAV");
    a->setPath(&lower);
    b->setPath(&lower);
    c->setPath(&upper);
    EXPECT_EQ(a->path, b->path);
    // Paths differing in case are two paths, as they can be two files.
    EXPECT_NE(a->path, c->path);
    EXPECT_EQ(pool.pathCount, 2);
    EXPECT_EQ(pool.zoneCount, 3);
    // c is the sole user of this path, so setPath must not drop the old path before it has taken
    // the new one; here both are the same object.
    c->setPath(c->path); // its own path again
    EXPECT_STREQ(c->path->getTextPointer(), "/lib/A.WAV");
    pool.deleteSample(a);
    // b still uses the shared path, so it outlives a.
    EXPECT_EQ(pool.pathCount, 2);
    pool.deleteSample(b);
    EXPECT_EQ(pool.pathCount, 1);
    pool.deleteSample(c);
    EXPECT_EQ(pool.pathCount, 0);
    EXPECT_EQ(pool.zoneCount, 0);
}

TEST(SamplesPool, AMemoryShortageIsReportedAndPasses)
{
    SilentPool pool;
    // The probe is global, not part of the pool. It must be put back before the test can leave, or
    // later tests would see the shortage too.
    setMemoryProbe(tinyMemory);
    EXPECT_EQ(pool.newSample(nullptr), nullptr);
    EXPECT_TRUE(getResourceOverloadBits() & synthcommon::kOverloadMemory);
    EXPECT_EQ(pool.newSample(nullptr), nullptr);
    setMemoryProbe(nullptr);
    // Once memory is there again, zones are made again, and a second shortage passes too.
    VstSample* zone = pool.newSample(nullptr);
    ASSERT_NE(zone, nullptr);
    // The overload bit does not stick: it is gone after a zone has been made.
    EXPECT_FALSE(getResourceOverloadBits() & synthcommon::kOverloadMemory);
    pool.deleteSample(zone);
    setMemoryProbe(tinyMemory);
    EXPECT_EQ(pool.newSample(nullptr), nullptr);
    setMemoryProbe(nullptr);
    zone = pool.newSample(nullptr);
    EXPECT_NE(zone, nullptr);
    pool.deleteSample(zone);
}

TEST(SamplesPool, RelativeSearchMovesZonesToTheNewRoot)
{
    testsupport::TempDir dir;
    const std::string newFolder = dir.path() + "/e/Backup/Lib/Piano";
    // Parents come first, since mkdir makes one level at a time.
    for (const char* sub : {"/e", "/e/Backup", "/e/Backup/Lib", "/e/Backup/Lib/Piano"})
        ASSERT_EQ(::mkdir((dir.path() + sub).c_str(), 0755), 0);
    ASSERT_TRUE(writeWave(newFolder + "/C3.wav", 100, false));

    TestNode root;
    SilentPool pool(&root);
    VstSample* moved = pool.newSample(&root);
    VstSample* elsewhere = pool.newSample(&root);
    root.zones = {moved, elsewhere};
    const std::string oldFile = dir.path() + "/d/Lib/Piano/C3.wav";
    VstPath oldPath(oldFile.c_str());
    VstPath other("/x/Lib/Piano/C3.wav");
    moved->setPath(&oldPath);
    elsewhere->setPath(&other);
    // Both loads fail, as neither file exists, and that is what makes the zones count as missing.
    moved->loadSample(false);
    elsewhere->loadSample(false);
    ASSERT_EQ(pool.countMissingSamples(false), 2u);

    VstPath newPath((newFolder + "/C3.wav").c_str());
    // Old and new path share the tail Lib/Piano/C3.wav, so the root changes from d to e/Backup.
    // The zone under /x has the same tail but another root and must stay. The answer is false
    // although one zone was moved: the other is still missing.
    EXPECT_FALSE(pool.searchRelativePart(nullptr, &oldPath, &newPath, nullptr, 0, false, nullptr));
    EXPECT_EQ(std::string(moved->path->getTextPointer()), newFolder + "/C3.wav");
    EXPECT_STREQ(elsewhere->path->getTextPointer(), "/x/Lib/Piano/C3.wav");
    for (VstSample* zone : root.zones)
        pool.deleteSample(zone);
}

class StreamingPool : public ::testing::Test
{
protected:
    StreamingPool() : program(&root)
    {
        pool = VstSamplesPoolMock::create(&root);
        pool->setSampleRate(8000.0);
    }
    // Deletes what is still in program.zones, so a test that deletes a zone itself must also take
    // it off that list, or it would be deleted twice. The body runs before the temporary folders
    // go, so the files outlast the pool.
    ~StreamingPool() override
    {
        for (VstSample* zone : program.zones)
            pool->deleteSample(zone);
        VstSamplesPool* p = pool;
        VstSamplesPoolMock::destroyPool(p);
    }

    // Gives the zone its file without loading it; the tests call loadSample themselves, some after
    // changing fields or removing the file. The path object here ends with the call, so the zone
    // must not depend on it.
    VstSample* addZone(const std::string& file)
    {
        VstSample* zone = pool->newSample(&program);
        program.zones.push_back(zone);
        VstPath path(file.c_str());
        VstSample::KeyRecord keys{-1, 0, 1, 127};
        EXPECT_TRUE(zone->setSampleFile(&path, &keys, false, true));
        return zone;
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    TestNode root;
    TestNode program;
    VstSamplesPool* pool = nullptr;
};

TEST_F(StreamingPool, OneFileForTwoZonesReleasedWithTheLast)
{
    for (const double preload : {60.0, 0.1}) {
        SCOPED_TRACE(preload);
        // Set before loading, since the load pins the pages. The file lasts 24000 / 8000 = 3
        // seconds: 60 seconds cover it whole, 0.1 seconds just the first 800 frames.
        pool->setPreloadTime(preload, false);
        const std::string file = dir.path() + "/shared.wav";
        ASSERT_TRUE(writeWave(file, 24000, true));
        VstSample* first = addZone(file);
        VstSample* second = addZone(file);
        ASSERT_TRUE(first->loadSample(false));
        ASSERT_TRUE(second->loadSample(false));
        EXPECT_EQ(first->path, second->path);
        EXPECT_EQ(pool->pathCount, 1);

        auto* a = static_cast<SampleAudioFileNewDs*>(first->audioFile);
        auto* b = static_cast<SampleAudioFileNewDs*>(second->audioFile);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const int32_t id = a->getFileId();
        EXPECT_EQ(b->getFileId(), id);
        // One use for each zone; the id is shared, so the file is open once.
        EXPECT_EQ(StreamingManager::instance().getUseCount(id), 2);
        // A long preload holds the whole file in memory, a short one only its head.
        const int32_t lastPage = a->getPageCount() - 1;
        EXPECT_TRUE(a->isPagePinned(0));
        EXPECT_EQ(a->isPagePinned(lastPage), preload > 1.0);

        EXPECT_DOUBLE_EQ(first->sampleStart, 0.0);
        // The end is the last frame itself, not one past it: 24000 - 1.
        EXPECT_DOUBLE_EQ(first->sampleEnd, 23999.0);
        EXPECT_EQ(first->channelCount, 1);
        EXPECT_EQ(first->renderMode, 1); // mono, two-pole filter
        EXPECT_EQ(first->rootKey, 60);
        EXPECT_DOUBLE_EQ(first->loops[0].start, 100.0);
        EXPECT_STREQ(first->name, "shared");

        pool->deleteSample(first);
        program.zones.erase(program.zones.begin());
        EXPECT_EQ(StreamingManager::instance().getUseCount(id), 1);
        EXPECT_EQ(pool->pathCount, 1);
        pool->deleteSample(second);
        program.zones.clear();
        // The second round writes and opens the same name again, so the first must leave no use
        // behind, or the old preload could still show.
        EXPECT_EQ(StreamingManager::instance().getUseCount(id), 0);
        EXPECT_EQ(pool->pathCount, 0);
    }
}

TEST_F(StreamingPool, AFileGivenBackDuringABlockIsFreedOnceTheBlockEnds)
{
    AudioEpoch epoch;
    pool->setAudioEpoch(&epoch);
    // The fixture's zones go after the epoch.
    struct Unset
    {
        VstSamplesPool* pool;
        // Locals go in reverse order, so this runs before the epoch is destroyed, also when an
        // ASSERT leaves the test early. The pool then holds no pointer to a dead epoch when the
        // fixture deletes its zones.
        ~Unset() { pool->setAudioEpoch(nullptr); }
    } unset{pool};
    const std::string name = dir.path() + "/played.wav";
    ASSERT_TRUE(writeWave(name, 2000, false));
    VstSample* zone = addZone(name);
    ASSERT_TRUE(zone->loadSample(false));
    ASSERT_NE(zone->audioFile, nullptr);

    // A block starts a note on the zone and reads its file...
    epoch.enter();
    auto* file = static_cast<SampleAudioFileNewDs*>(loadShared(zone->audioFile));
    const int32_t id = file->getFileId();
    // ...while the zone gives it back: the manager forgets it at once, the
    // object lives on for the block.
    zone->releaseAudio(false);
    EXPECT_EQ(zone->audioFile, nullptr);
    EXPECT_EQ(StreamingManager::instance().getUseCount(id), 0);
    // Reads through the old pointer, which is valid just because the block entered above has not
    // ended.
    EXPECT_EQ(file->getChannels(), 1);
    EXPECT_EQ(file->getFrames(), 2000);
    // The block is still running, so this call must leave the file in the retired list.
    pool->releaseRetiredFiles(false);
    EXPECT_EQ(pool->retiredFileCount(), 1);
    epoch.leave();
    pool->releaseRetiredFiles(false);
    EXPECT_EQ(pool->retiredFileCount(), 0);

    // With no block running a file goes at once.
    ASSERT_TRUE(zone->loadSample(false));
    zone->releaseAudio(false);
    // Empty without a call to releaseRetiredFiles: the release itself freed the file.
    EXPECT_EQ(pool->retiredFileCount(), 0);

    // What is still retired when the owner clears the epoch goes then.
    ASSERT_TRUE(zone->loadSample(false));
    epoch.enter();
    zone->releaseAudio(false);
    EXPECT_EQ(pool->retiredFileCount(), 1);
    epoch.leave();
    pool->setAudioEpoch(nullptr);
    EXPECT_EQ(pool->retiredFileCount(), 0);
}

TEST_F(StreamingPool, RenderModeFollowsChannelsAndFilter)
{
    const std::string file = dir.path() + "/stereo.wav";
    ASSERT_TRUE(writeWave(file, 2000, false, 2));
    VstSample* zone = addZone(file);
    EXPECT_EQ(zone->renderMode, 0); // not loaded
    ASSERT_TRUE(zone->loadSample(false));
    struct Case
    {
        int32_t vendor;
        float slope;
        bool bypass;
        int32_t mode;
    };
    // For stereo, a slope of 0.5 is already on the steep side and 0.49 is not, which shows as mode
    // 5 against 4. Vendor 2 gives 4 even at 0.5, and bypass overrides the slope.
    const Case cases[] = {{0, 0.5f, false, 5}, {1, 0.5f, false, 10}, {2, 0.5f, false, 4},
                          {0, 0.49f, false, 4}, {0, 0.5f, true, 3}};
    for (const Case& c : cases) {
        zone->filterVendor = c.vendor;
        zone->filterSlope = c.slope;
        zone->setFlag(VstSample::kFilterBypass, c.bypass);
        // The fields above are written directly, so the mode changes with this call.
        zone->updateModulationState();
        EXPECT_EQ(zone->renderMode, c.mode) << c.vendor << " " << c.slope << " " << c.bypass;
    }
    zone->releaseAudio(true);
    zone->updateModulationState();
    EXPECT_EQ(zone->renderMode, 0);

    // A new output rate reopens the loaded zones with their rate ratio.
    ASSERT_TRUE(zone->loadSample(false));
    EXPECT_DOUBLE_EQ(zone->rateRatio, 1.0);
    pool->setSampleRate(16000.0);
    // File rate over output rate: 8000 / 16000. The zone steps half a frame per output sample and
    // keeps its pitch.
    EXPECT_DOUBLE_EQ(zone->rateRatio, 0.5);
    EXPECT_TRUE(zone->loaded);
}

TEST_F(StreamingPool, StatusTextAndWaiting)
{
    FString text;
    text.assign("unchanged");
    const bool answered = pool->getStatusText(text);
    // Both answers pass: with text, it must begin with this prefix (rfind from position 0 tests
    // just the start); without, the string must be left untouched.
    if (answered)
        EXPECT_EQ(std::string(text.text()).rfind(" - Detected ", 0), 0u) << text.text();
    else
        EXPECT_STREQ(text.text(), "unchanged");
    // Nothing is pending: the wait ends at once, not after its 500 ms.
    const auto start = std::chrono::steady_clock::now();
    pool->waitForStreaming(10);
    // The limit of 400 ms lies below the full wait, so waiting it out would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_DOUBLE_EQ(pool->setPreloadTime(0.7, false), 0.7);
}

TEST_F(StreamingPool, RangesLoopsAndMissingFiles)
{
    const std::string file = dir.path() + "/range.wav";
    ASSERT_TRUE(writeWave(file, 1000, false));
    VstSample* zone = addZone(file);
    // Both loop points lie beyond the 1000 frames. Loading, which learns the length, brings them
    // back to 0 and 999.
    zone->loops[0].start = 2000.0;
    zone->loops[0].end = 1500.0;
    ASSERT_TRUE(zone->loadSample(false));
    EXPECT_DOUBLE_EQ(zone->sampleEnd, 999.0);
    EXPECT_DOUBLE_EQ(zone->loops[0].start, 0.0);
    EXPECT_DOUBLE_EQ(zone->loops[0].end, 999.0);
    zone->setSampleRange(10.0, 5000.0, 100);
    EXPECT_DOUBLE_EQ(zone->sampleStart, 10.0);
    EXPECT_DOUBLE_EQ(zone->sampleEnd, 999.0);
    EXPECT_EQ(zone->startRange, 100);
    // A start behind the end falls back to 0 and is not swapped with it.
    zone->setSampleRange(600.0, 500.0, 0);
    EXPECT_DOUBLE_EQ(zone->sampleStart, 0.0);
    // 1000 is one past the last frame, so it is limited to 999.
    zone->setLoopEnd(0, 1000.0);
    EXPECT_DOUBLE_EQ(zone->loops[0].end, 999.0);
    zone->setLoopMode(0, 4);
    EXPECT_TRUE(zone->state & VstSample::kStateReverseLoop);
    EXPECT_TRUE(zone->loaded);
    // One-shot replaces the loop mode, so the reverse flag set by mode 4 must go with it.
    zone->setOneShot(true);
    EXPECT_EQ(zone->loops[0].mode, 3);
    EXPECT_FALSE(zone->state & VstSample::kStateReverseLoop);
    zone->setLoopSet(1);
    EXPECT_EQ(zone->loopSet, 1);

    // A zone whose file went away is missing until a search finds it again.
    const std::string lost = dir.path() + "/lost.wav";
    ASSERT_TRUE(writeWave(lost, 500, false));
    VstSample* other = addZone(lost);
    // Removed after the path was set and before the load, so it is the load that fails. The zone
    // stays wanted, which lets a search pick it up.
    std::remove(lost.c_str());
    EXPECT_FALSE(other->loadSample(false));
    EXPECT_TRUE(other->state & VstSample::kStateWanted);
    EXPECT_EQ(pool->countMissingSamples(false), 1u);
    EXPECT_TRUE(pool->anyMissingSamplesOfProgram(&program));

    const std::string moved = dir.path() + "/moved/deeper";
    ASSERT_EQ(::mkdir((dir.path() + "/moved").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(moved.c_str(), 0755), 0);
    ASSERT_TRUE(writeWave(moved + "/lost.wav", 500, false));
    VstPath start((dir.path() + "/moved").c_str());
    // The file lies one folder below the start, so the search has to descend. It also loads the
    // zone it finds, as the next check shows without a loadSample here.
    EXPECT_TRUE(pool->searchFolder(&start, nullptr, 0, false, nullptr));
    EXPECT_TRUE(other->loaded);
    EXPECT_EQ(pool->countMissingSamples(false), 0u);

    // Without a media search hook a missing file stays missing.
    other->releaseAudio(false);
    VstPath gone((dir.path() + "/nowhere.wav").c_str());
    other->setPath(&gone);
    other->loadSample(false);
    EXPECT_FALSE(pool->searchMediaDatabase(0, false, nullptr));
    EXPECT_EQ(pool->countMissingSamples(false), 1u);
    // With true the zone no longer counts as missing, although its path still leads to no file.
    other->releaseAudio(true);
    EXPECT_EQ(pool->countMissingSamples(false), 0u);
}

} // namespace
