// The WAV files of imported voices: the frames of the source read back
// through libsndfile, a file written once and taken again when it holds the
// same frames, a user's file of the same name never taken or written over,
// ping-pong loops unrolled, names kept inside the samples folder and a
// failed write reported.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "UsfImportTestSupport.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfSamp.h"
#include "sampler/import/UsfSampleFiles.h"
#include "sampler/import/UsfVoiceImport.h"

namespace fs = std::filesystem;

namespace {

using namespace usfimporttest;

// A WAV file as read back. It keeps its zeros and empty vector when the file can't be opened, so
// the size checks in the tests fail instead of reading past the end.
struct Wave
{
    int channels = 0;
    int rate = 0;
    std::vector<short> frames;
};

// Reads a whole file as 16-bit values. The frames stay interleaved, so the vector holds frames
// times channels values, and for a mono file the index is the frame number.
Wave readWave(const fs::path& file)
{
    Wave w;
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f)
        return w;
    w.channels = info.channels;
    w.rate = info.samplerate;
    w.frames.resize(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(f, w.frames.data(), info.frames);
    sf_close(f);
    return w;
}

std::vector<char> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists a folder with its subfolders, as relative paths. Folders are listed too, so an empty
// result means that not even a directory was created. The sort is needed because directory
// iteration has no fixed order, and the tests compare whole lists.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Imports one voice at a time and keeps the context between calls. Calls that share `ctx` act as
// one import with several zones, while reopen() drops it and so begins a new import over the same
// samples folder.
class UsfSampleFilesTest : public ImportFixture
{
protected:
    // Imports the first voice of program 0 into program 0; answers the zone.
    VstSample* importFirstVoice(const std::string& name = "Ramp", UsfProg** node = nullptr)
    {
        // The program is loaded on the first call only; later calls get the same model back,
        // including what a test changed in it and what an earlier import marked in its samples.
        UsfProg* program = bank->getProgram(0);
        if (!program && !(program = load(0)))
            return nullptr;
        UsfProg* zone = program->nextLeaf(nullptr);
        if (node)
            *node = zone;
        // A context that already exists is left alone, so its folder and its state carry over to
        // the next zone.
        if (!ctx) {
            ctx = context();
            ctx->samplesFolder.setPath(samples.c_str());
        }
        VstSamplerPatch* patch = sampler->getProgramPatch(0);
        made = importUsfVoice(*ctx, patch, UsfVoiceItem{importer.get(), zone, 0, name}, nullptr);
        // The new zone is the last one in the patch. An empty patch gives null, and `made` tells
        // separately whether the import reported success.
        return patch->getSampleCount() ? patch->getSample(patch->getSampleCount() - 1) : nullptr;
    }
    std::string zoneFile(VstSample* zone) const
    {
        // A missing zone and a zone without a path both give the empty string.
        return zone && zone->getPath() ? zone->getPath()->getTextPointer() : "";
    }
    // A new import of the same file (its samples not yet converted).
    void reopen()
    {
        // The context goes first, then the bank and the importer, before open() sets up fresh
        // ones.
        ctx.reset();
        bank.reset();
        importer.reset();
        ASSERT_TRUE(open(rampBank({"P"}, {{54, 1}}).build()));
    }

    std::unique_ptr<UsfImportContext> ctx;
    bool made = false;
};

TEST_F(UsfSampleFilesTest, WrittenFileHoldsTheSourceFramesAndIsTakenAgain)
{
    ASSERT_TRUE(open(rampBank({"P"}, {{54, 1}}).build()));
    VstSample* zone = importFirstVoice();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(made);
    const fs::path file = samples / "Ramp.wav";
    EXPECT_EQ(zoneFile(zone), file.string());
    const Wave w = readWave(file);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 44100);
    // Every frame the model gives the sample, as the file holds it.
    const uint32_t length = bank->getProgram(0)->nextLeaf(nullptr)->getVoice()->getLength(-1);
    ASSERT_GE(length, 1000u);
    ASSERT_EQ(w.frames.size(), length);
    for (uint32_t i = 0; i < length; ++i)
        ASSERT_EQ(w.frames[i], pointValue(int32_t(i))) << "frame " << i;
    // The write time, compared again after two more imports, shows that the file was reused and
    // not rewritten with equal contents.
    const auto written = fs::last_write_time(file);

    // A second zone of the same import shares the file; a second import takes it again.
    VstSample* again = importFirstVoice();
    EXPECT_EQ(zoneFile(again), file.string());
    reopen();
    VstSample* next = importFirstVoice();
    EXPECT_TRUE(made);
    EXPECT_EQ(zoneFile(next), file.string());
    EXPECT_EQ(fs::last_write_time(file), written);
    EXPECT_EQ(filesIn(samples), std::vector<std::string>{"Ramp.wav"});
}

TEST_F(UsfSampleFilesTest, UsersFileOfTheSameNameIsNeitherTakenNorWrittenOver)
{
    // Same size and format, other frames.
    ASSERT_TRUE(open(rampBank({"P"}, {{54, 1}}).build()));
    {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 44100;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open((samples / "Ramp.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        // The same 1001 frames as a mono 16-bit file at 44100 Hz, but with a constant value, so
        // that only a comparison of the frames can tell this file from the import's own.
        std::vector<short> other(1001, 1234);
        sf_writef_short(f, other.data(), 1001);
        sf_close(f);
    }
    const std::vector<char> before = bytesOf(samples / "Ramp.wav");
    VstSample* zone = importFirstVoice();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(made);
    // The import moves on to a numbered name, Ramp1.wav, and leaves the existing file as it was,
    // byte for byte.
    EXPECT_EQ(zoneFile(zone), (samples / "Ramp1.wav").string());
    EXPECT_EQ(bytesOf(samples / "Ramp.wav"), before);
    EXPECT_EQ(readWave(samples / "Ramp1.wav").frames[5], pointValue(5));
    EXPECT_EQ(filesIn(samples), (std::vector<std::string>{"Ramp.wav", "Ramp1.wav"}));
}

TEST_F(UsfSampleFilesTest, PingPongLoopIsUnrolledIntoTheFile)
{
    ASSERT_TRUE(open(rampBank({"P"}).build()));
    UsfProg* program = load(0);
    ASSERT_NE(program, nullptr);
    UsfVoice* voice = program->nextLeaf(nullptr)->getVoice();
    voice->setLoopMode(3);
    // The loop runs over frames 100 to 200, both included, and the sample ends with frame 299. The
    // file gets 0 to 200 forwards (201 frames), 199 down to 100 (100 frames) and 201 to 299 (99
    // frames): 400 in all. The turning frame 200 is written once, and frame 100 is written again
    // at the end of the way back.
    voice->setLoop(100, 200);
    voice->setSampleEnd(299);
    VstSample* zone = importFirstVoice();
    ASSERT_NE(zone, nullptr);
    const Wave w = readWave(samples / "Ramp.wav");
    ASSERT_EQ(w.frames.size(), 400u);
    for (int32_t i = 0; i <= 200; ++i)
        ASSERT_EQ(w.frames[size_t(i)], pointValue(i)) << i;
    // The way back: position 201 holds frame 199 and position 300 holds frame 100.
    for (int32_t i = 201; i <= 300; ++i)
        ASSERT_EQ(w.frames[size_t(i)], pointValue(400 - i)) << i;
    // The tail after the loop moves 100 frames later: position 301 holds frame 201 and position
    // 399 holds frame 299.
    for (int32_t i = 301; i < 400; ++i)
        ASSERT_EQ(w.frames[size_t(i)], pointValue(i - 100)) << i;
    EXPECT_DOUBLE_EQ(zone->loops[0].start, 100.0);
    // The zone's loop end is one past the last looped position, 300. Mode 1 is a plain forward
    // loop, since the way back is now part of the file, while sampleEnd gives the last position,
    // 399.
    EXPECT_DOUBLE_EQ(zone->loops[0].end, 301.0);
    EXPECT_EQ(zone->loops[0].mode, 1);
    EXPECT_DOUBLE_EQ(zone->sampleEnd, 399.0);
}

TEST_F(UsfSampleFilesTest, HostileNamesStayInsideTheSamplesFolder)
{
    const fs::path outside = fs::path(home.path());
    for (const char* name : {"../../x", "a/b", "..", "c\\d"}) {
        SCOPED_TRACE(name);
        // Each name gets a newly opened bank, so no sample counts as converted under the name
        // before it.
        ctx.reset();
        bank.reset();
        importer.reset();
        ASSERT_TRUE(open(rampBank({"P"}).build()));
        UsfProg* program = load(0);
        ASSERT_NE(program, nullptr);
        // The sample's own name as the browser names the voice.
        program->nextLeaf(nullptr)->getVoice()->getSample(0)->setName(name);
        char nodeName[65] = {};
        program->nextLeaf(nullptr)->getVoice()->makeSampleName(-1, nodeName, sizeof nodeName);
        EXPECT_EQ(std::string(nodeName).find('/'), std::string::npos);
        // The name is tried as makeSampleName() gives it and again as it was set, so the import
        // itself has to keep separators out and can't lean on the caller to have done it.
        for (const std::string& zoneName : {std::string(nodeName), std::string(name)}) {
            VstSample* zone = importFirstVoice(zoneName);
            ASSERT_NE(zone, nullptr);
            EXPECT_TRUE(made);
            const fs::path file = zoneFile(zone);
            // The parent must be the samples folder itself; a file in a subfolder of it would fail
            // as well.
            EXPECT_EQ(file.parent_path(), samples) << file;
            EXPECT_TRUE(fs::exists(file)) << file;
        }
    }
    EXPECT_FALSE(fs::exists(samples / "a"));
    // Looks through the whole home folder for WAV files that landed elsewhere, whatever path the
    // zone reports.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(outside).parent_path() / outside.filename()))
        if (e.path().extension() == ".wav") {
            EXPECT_EQ(e.path().parent_path(), samples) << e.path();
        }
    EXPECT_FALSE(fs::exists(fs::path(outside).parent_path() / "x.wav"));
}

TEST_F(UsfSampleFilesTest, FailedWriteIsReportedAndStopsTheImport)
{
    ASSERT_TRUE(open(rampBank({"P"}).build()));
    ctx = context();
    // Neither of the two folders exists, so the file can't be created. The context is built here
    // because importFirstVoice() would set the usable samples folder.
    ctx->samplesFolder.setPath((samples / "missing" / "folder").c_str());
    UsfProg* program = load(0);
    ASSERT_NE(program, nullptr);
    VstSamplerPatch* patch = sampler->getProgramPatch(0);
    EXPECT_FALSE(importUsfVoice(*ctx, patch, UsfVoiceItem{importer.get(), program->nextLeaf(nullptr), 0, "Ramp"},
                                nullptr));
    EXPECT_TRUE(ctx->canceled);
    // The zone stays, without a file.
    ASSERT_EQ(patch->getSampleCount(), 1);
    EXPECT_EQ(patch->getSample(0)->getPath(), nullptr);
    // The sample must not be marked as converted, as no file holds its frames.
    EXPECT_FALSE(program->nextLeaf(nullptr)->getVoice()->getSample(0)->isConverted());
    EXPECT_TRUE(filesIn(samples).empty());
}

TEST_F(UsfSampleFilesTest, OutsideFilesArePlayedWhereTheyAre)
{
    // A Kontakt or EXS24 voice names a file of its own.
    const fs::path folder = fs::path(home.path()) / "library";
    fs::create_directories(folder);
    {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 48000;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open((folder / "Cello.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<short> frames(500, 100);
        sf_writef_short(f, frames.data(), 500);
        sf_close(f);
    }
    // The same library file goes through both formats, each with a bank and a context of its own,
    // while the zones collect in one patch.
    for (int32_t type : {kUsfFileKontakt, kUsfFileExs}) {
        SCOPED_TRACE(type);
        UsfBank outside;
        UsfFolder* library = outside.newFolder((folder.string() + "/").c_str(), nullptr);
        UsfSamp* sample = library->newSample("Cello");
        sample->setNameAndExtension("Cello.wav", nullptr);
        sample->setKind(kUsfKindWave);
        sample->channels = 1;
        UsfProg* program = outside.newProgram("P");
        UsfProg* node = program->newChild("Z");
        node->getOrCreateVoice()->addSample(sample);
        UsfImportContext c(sampler.get(), nullptr, type);
        c.samplesFolder.setPath(samples.c_str());
        VstSamplerPatch* patch = sampler->getProgramPatch(0);
        // No importer is given: the frames are already in a file on disk, and the zone is pointed
        // at that file instead of a copy.
        ASSERT_TRUE(importUsfVoice(c, patch, UsfVoiceItem{nullptr, node, 0, "Cello"}, nullptr));
        VstSample* zone = patch->getSample(patch->getSampleCount() - 1);
        EXPECT_EQ(zoneFile(zone), (folder / "Cello.wav").string());
        // Kontakt voices without a range take the file's; the others play it to its end.
        if (type == kUsfFileKontakt) {
            EXPECT_DOUBLE_EQ(zone->sampleEnd, 500.0);
        } else {
            EXPECT_GE(zone->sampleEnd, 500.0);
        }
    }
    // Nothing was copied into the samples folder for either format.
    EXPECT_TRUE(filesIn(samples).empty());
}

TEST_F(UsfSampleFilesTest, VoiceWithoutFramesWritesNothing)
{
    ASSERT_TRUE(open(rampBank({"P"}).build()));
    UsfProg* program = load(0);
    ASSERT_NE(program, nullptr);
    UsfSamp* sample = program->nextLeaf(nullptr)->getVoice()->getSample(0);
    // An end of 0 leaves the voice without frames. The import still succeeds and gives the zone
    // the path it would have used, but no file is created there.
    sample->sampleEnd = 0;
    VstSample* zone = importFirstVoice();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(made);
    EXPECT_EQ(zoneFile(zone), (samples / "Ramp.wav").string());
    EXPECT_TRUE(filesIn(samples).empty());
}

} // namespace
