// The REX library loader, REX loops converted to sliced AIFF files, and
// sliced loops imported as zones on consecutive keys. The REX library is a
// stand-in of our own built beside this test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ImportTestSupport.h"
#include "platform/vst/Vst2.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/AIFFFileHandler.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/RexConversion.h"
#include "sampler/import/RexImport.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"

namespace reximporttest {

namespace {

using namespace importtest;
namespace fs = std::filesystem;

// The build supplies this folder as a string macro. Its subfolders each hold one variant of the
// library, named by the argument of useLibrary().
const std::string kLibraries = TESSEL_TEST_REX_LIBRARIES;

// The loader's folder and load count belong to the process and not to the fixture, so TearDown()
// has to put both back before the next test.
class RexImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::path(home.path()) / "loops";
        fs::create_directories(folder);
        useLibrary("good");
    }
    void TearDown() override
    {
        // Loads are counted, so a test that stopped halfway may have left more than one. Unloading
        // repeats until the library is really gone.
        while (isRexLibraryLoaded())
            unloadRexLibrary(nullptr);
        setRexLibraryFolder(nullptr);
        // Tests that work without a sampler leave the pointer null. The close call comes here
        // because the object itself is destroyed later, with the fixture.
        if (sampler)
            sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
    }

    // This only chooses where to look. The library is loaded by a later loadRexLibrary() or
    // openRexLibrary() call, or by an import.
    void useLibrary(const char* kind) { setRexLibraryFolder((kLibraries + "/" + kind).c_str()); }

    VstSamplerEdit& openSampler()
    {
        sampler = std::make_unique<VstSamplerEdit>(quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        return *sampler;
    }

    testsupport::TempHome home;
    fs::path folder;
    std::unique_ptr<VstSamplerEdit> sampler;
};

TEST_F(RexImportTest, LoaderAnswersByTheLibrarysVersionAndExports)
{
    const struct
    {
        // The name of a library folder and the answer loadRexLibrary() must give for it. A version
        // that is too old or too new, a missing export and a failing open each have to leave
        // nothing loaded.
        const char* kind;
        int32_t code;
    } cases[] = {
        {"good", kRexSuccess},         {"new1001", kRexSuccess},         {"old1000", kRexTooOld},
        {"noversion", kRexTooOld},     {"v2", kRexTooNew},               {"nopreviewtempo", kRexCannotLoad},
        {"openfails", kRexCannotLoad}, {"no-such-folder", kRexNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        useLibrary(c.kind);
        EXPECT_EQ(loadRexLibrary(), c.code);
        EXPECT_EQ(isRexLibraryLoaded(), c.code == kRexSuccess);
        // A successful load is undone at once, so that the next case does not meet a loaded
        // library and get kRexAlreadyLoaded.
        if (c.code == kRexSuccess)
            unloadRexLibrary(nullptr);
        EXPECT_FALSE(isRexLibraryLoaded());
    }
    // Wrappers without the library.
    REXInfo info;
    // With nothing loaded, a wrapper answers with an error code of its own, and deleting a null
    // handle simply returns.
    EXPECT_EQ(REXGetInfo(nullptr, 36, &info), kRexNotLoaded);
    REXHandle handle = nullptr;
    REXDelete(&handle);

    useLibrary("good");
    EXPECT_EQ(loadRexLibrary(), kRexSuccess);
    // The second load answers kRexAlreadyLoaded but still counts. That is why the first unload
    // leaves the library in place and the second removes it.
    EXPECT_EQ(loadRexLibrary(), kRexAlreadyLoaded);
    unloadRexLibrary(nullptr);
    EXPECT_TRUE(isRexLibraryLoaded());
    unloadRexLibrary(nullptr);
    EXPECT_FALSE(isRexLibraryLoaded());
}

TEST_F(RexImportTest, ConversionWritesSlicesOneAfterTheOtherAs16BitFrames)
{
    const fs::path source = folder / "beat.rx2";
    // A slice is given as position, frames, left level and right level. The levels 1.2 and -1.5
    // lie beyond full scale on purpose, to show that conversion limits them.
    writeBytes(source, rexLoop(2, 120000, {{0, 1000, 1.2f, -1.5f}, {480, 1500, 0.5f, -0.5f}}));
    const fs::path target = folder / "beat.rex";
    // The flag carries the result of opening through to the conversion and the closing call, so
    // opening and closing stay in balance.
    bool open = false;
    openRexLibrary(open);
    ASSERT_TRUE(open);
    VstPath from(source.c_str()), to(target.c_str());
    ASSERT_TRUE(convertRexToAiff(open, &from, &to));
    closeRexLibrary(open);
    EXPECT_FALSE(isRexLibraryLoaded());

    AudioFile* file = new AudioFile(to, 0);
    ASSERT_TRUE(file->open(1));
    // The target is named .rex but holds AIFF data with slices. The cast of the handler below
    // relies on this format.
    EXPECT_EQ(file->getFormatValue(), AudioFile::kTypeAiffSlices);
    EXPECT_EQ(file->getChannelCount(), 2);
    EXPECT_EQ(file->getBitsPerSample(), 16);
    EXPECT_EQ(file->getSampleRate(), 44100.0f);
    EXPECT_EQ(file->getFrameCount(), 2500);
    AIFFSliceList& slices = static_cast<AIFFFileHandler*>(file->getHandler())->getSliceList();
    EXPECT_EQ(slices.tempo, 120.0);
    ASSERT_EQ(slices.getCount(), 2);
    EXPECT_EQ(slices.getAt(0)->sampleOffset, 0);
    EXPECT_EQ(slices.getAt(1)->sampleOffset, 1000);
    EXPECT_EQ(slices.getAt(1)->sampleLength, 1500);
    EXPECT_EQ(slices.getAt(1)->position, 480);
    // Two channels of 2500 frames, interleaved, make 5000 values.
    std::vector<int16_t> frames(5000);
    ASSERT_EQ(file->readFramesNative(2500, frames.data()), 2500);
    // Out-of-range levels stop at 32767 and -32768 instead of wrapping round. Index 1999 is the
    // right value of frame 999, the last of the first slice. Index 2000 opens the second slice,
    // where 0.5 * 32767 = 16383.5 is cut to 16383.
    EXPECT_EQ(frames[0], 32767);
    EXPECT_EQ(frames[1], -32768);
    EXPECT_EQ(frames[1999], -32768);
    EXPECT_EQ(frames[2000], 16383);
    EXPECT_EQ(frames[2001], -16383);
    file->close();
    file->removeReference();

    // Nothing to convert without the library.
    EXPECT_FALSE(convertRexToAiff(false, &from, &to));
}

TEST_F(RexImportTest, SlicesGoOnConsecutiveKeysAndWrapIntoHigherVelocities)
{
    VstSamplerEdit& s = openSampler();
    struct Case
    {
        // The first two fields are the input; the others say what one chosen slice must become.
        int32_t slices;
        int32_t startKey;
        int32_t checked;    // a slice (from 0)
        int32_t key;        // its key
        int32_t velocityLow, velocityHigh;
    };
    // A start key of -1 means 36. From key 36, slice 91 reaches key 127 and slice 92 goes on at
    // key 0. Slice 128 is back at 36, and because all 128 keys are used by then it takes the next
    // velocity range. 200 slices need two rounds, so the 128 velocities split into 0 to 63 and 64
    // to 127.
    const Case cases[] = {
        {16, -1, 0, 36, 0, 127}, {16, -1, 15, 51, 0, 127}, {16, 60, 3, 63, 0, 127},
        {200, 36, 91, 127, 0, 63}, {200, 36, 92, 0, 0, 63}, {200, 36, 128, 36, 64, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slices << " slices, slice " << c.checked);
        const fs::path source = folder / "groove.rx2";
        // All cases share one source name. The converted file of the case before has other slices
        // and must not be there when the next loop is imported.
        fs::remove(folder / "groove.rex");
        writeBytes(source, rexLoop(1, 100000, evenSlices(c.slices, 10)));
        VstSamplerPatch* program = s.getProgramPatch(0);
        RexKeyRecord keys;
        keys.startKey = c.startKey;
        VstPath path(source.c_str());
        ASSERT_EQ(importRexFile(&path, program, &s, &keys, false), c.slices);
        EXPECT_EQ(program->getName(), "groove");
        // The program still held the zones of the case before, so an equal count shows that the
        // import replaced them and did not add to them.
        ASSERT_EQ(program->getSampleCount(), c.slices);
        VstSample* zone = program->getSample(c.checked);
        EXPECT_EQ(zone->getLowKey(), c.key);
        EXPECT_EQ(zone->getHighKey(), c.key);
        EXPECT_EQ(zone->getRootKey(), c.key);
        EXPECT_EQ(zone->velocityLow, c.velocityLow);
        EXPECT_EQ(zone->velocityHigh, c.velocityHigh);
        // Zone names count from 1 while slices count from 0, so slice 15 is "groove 16".
        EXPECT_EQ(zoneName(zone), "groove " + std::to_string(c.checked + 1));
        // Every slice is 10 frames long and the end is its last frame, not the one behind it:
        // slice 3 covers frames 30 to 39.
        EXPECT_EQ(zone->getSampleStart(), c.checked * 10);
        EXPECT_EQ(zone->getSampleEnd(), c.checked * 10 + 9);
        // Zones play from the converted file, so it has to stay beside the loop after the import.
        EXPECT_STREQ(zone->getPath()->getTextPointer(), (folder / "groove.rex").c_str());
    }
}

TEST_F(RexImportTest, ConvertedFilesNeverReplaceTheUsersFiles)
{
    VstSamplerEdit& s = openSampler();
    VstSamplerPatch* program = s.getProgramPatch(0);
    // The bytes are kept for comparing with self.rex after the imports.
    const Bytes loop = rexLoop(1, 120000, evenSlices(3, 10));

    // A REX file named .rex would be its own target; a user's file where the
    // converted one would go stays as it is.
    writeBytes(folder / "self.rex", loop);
    writeBytes(folder / "mine.rx2", loop);
    writeBytes(folder / "mine.rex", Bytes{'m', 'i', 'n', 'e'});
    for (const char* name : {"self.rex", "mine.rx2"}) {
        SCOPED_TRACE(name);
        VstPath path((folder / name).c_str());
        EXPECT_EQ(importRexFile(&path, program, &s, nullptr, false), 3);
    }
    // Both sources would convert to a name already in use, so a number is added before the
    // extension: self1.rex and mine1.rex.
    EXPECT_EQ(readBytes(folder / "self.rex"), loop);
    EXPECT_EQ(readBytes(folder / "mine.rex"), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_TRUE(fs::exists(folder / "self1.rex"));
    EXPECT_TRUE(fs::exists(folder / "mine1.rex"));
    // mine.rx2 was imported last, so the program's zones refer to its converted file.
    EXPECT_STREQ(program->getSample(0)->getPath()->getTextPointer(), (folder / "mine1.rex").c_str());

    // Importing again reuses the converted name; the converted file itself imports directly.
    VstPath again((folder / "self.rex").c_str());
    EXPECT_EQ(importRexFile(&again, program, &s, nullptr, false), 3);
    EXPECT_FALSE(fs::exists(folder / "self2.rex"));
    // Without a library the import can succeed only by reading self1.rex as the sliced AIFF file
    // it is. The program then takes its name from that file.
    useLibrary("no-such-folder");
    VstPath converted((folder / "self1.rex").c_str());
    EXPECT_EQ(importRexFile(&converted, program, &s, nullptr, false), 3);
    EXPECT_EQ(program->getName(), "self1");
    // No temporary files are left behind.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string()[0], '.');
}

TEST_F(RexImportTest, NothingIsImportedWithoutTheLibraryOrFromDamagedLoops)
{
    VstSamplerEdit& s = openSampler();
    VstSamplerPatch* program = s.getProgramPatch(0);
    struct Case
    {
        const char* what;
        const char* library;
        Bytes file;
    };
    Bytes badChannels = rexLoop(3, 120000, evenSlices(2, 10));
    Bytes unreadable = {'n', 'o', 'p', 'e'};
    // Each case fails at a different stage. In the last one the first slice is fine and the second
    // has a length of -1; one bad slice gives up the whole loop, not just that slice.
    const Case cases[] = {
        {"no library", "no-such-folder", rexLoop(1, 120000, evenSlices(4, 10))},
        {"library too old", "old1000", rexLoop(1, 120000, evenSlices(4, 10))},
        {"three channels", "good", badChannels},
        {"not a loop", "good", unreadable},
        {"no slices", "good", rexLoop(1, 120000, {})},
        {"a slice without information", "good", rexLoop(1, 120000, {{0, 10, 0, 0}, {0, -1, 0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useLibrary(c.library);
        writeBytes(folder / "broken.rx2", c.file);
        VstPath path((folder / "broken.rx2").c_str());
        EXPECT_EQ(importRexFile(&path, program, &s, nullptr, true), 0);
        // A failed conversion leaves no target behind. Such a file could otherwise be taken for a
        // finished conversion by the next import of the same loop.
        EXPECT_FALSE(fs::exists(folder / "broken.rex"));
        // The import gives back its load on the failing paths too, so the loader's count does not
        // creep up from case to case.
        EXPECT_FALSE(isRexLibraryLoaded());
    }
    // A plain WAVE file has no slices.
    writeWave(folder / "plain.wav", 1, std::vector<int16_t>(100, 0));
    VstPath plain((folder / "plain.wav").c_str());
    // The last case left the "good" library selected, so the 0 here comes from the file having no
    // slices and not from a missing library.
    EXPECT_EQ(importRexFile(&plain, program, &s, nullptr, true), 0);
}

} // namespace

} // namespace reximporttest
