// Zero-X groove files: markers, names, the referenced WAVE file, and
// damaged files.

#include <gtest/gtest.h>

#include <filesystem>

#include "ImportTestSupport.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/ZeroXFile.h"
#include "tests/support/TempHome.h"

namespace {

using namespace importtest;
namespace fs = std::filesystem;

// One way of damaging an otherwise good groove file.
struct Damage
{
    const char* what;
    // A captureless lambda converts to this plain function pointer. It edits a freshly built
    // Groove, so what one row damages does not carry over to the next.
    void (*damage)(Groove&);
};

class ZeroXFileTest : public ::testing::Test
{
protected:
    // Writes the groove into the temporary home and reads it back through the real file path. The
    // name matters beyond the location: markers without a name of their own are named after its
    // stem, "loop" by default.
    bool read(const Groove& groove, ZeroXFile& file, const char* name = "loop.zgr")
    {
        const fs::path path = fs::path(home.path()) / name;
        writeBytes(path, groove.build());
        return file.read(VstPath(path.c_str()));
    }

    // Keeps the reader's index order, so comparing the result checks the order of the markers as
    // well as their values.
    std::vector<int32_t> positions(const ZeroXFile& file)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < file.getMarkerCount(); ++i)
            out.push_back(file.getMarker(i)->position);
        return out;
    }

    testsupport::TempHome home;
};

TEST_F(ZeroXFileTest, MarkersAreDecodedInReverseOrderWithTheirNames)
{
    Groove groove;
    groove.peakCount = 3;
    groove.wavPath = "/elsewhere/loop.wav";
    // A length of 44 makes the extras value readable, 1234 below; the next test sets 40 and gets
    // -1 instead.
    groove.extrasLength = 44;
    ZeroXFile file;
    ASSERT_TRUE(read(groove, file));
    EXPECT_EQ(positions(file), (std::vector<int32_t>{300, 200, 100}));
    EXPECT_EQ(file.getMarker(0)->name, "Kick");
    EXPECT_EQ(file.getMarker(2)->name, "Hat");
    EXPECT_EQ(file.getExtras(), 1234);
    ASSERT_NE(file.getWavePath(), nullptr);
    EXPECT_STREQ(file.getWavePath()->getTextPointer(), "/elsewhere/loop.wav");
    EXPECT_STREQ(file.getClassName(), "ZeroXFile");
    EXPECT_TRUE(file.isTypeOf("CmObject"));

    // A copy has its own markers and shares the paths.
    ZeroXFile* copy = static_cast<ZeroXFile*>(file.clone());
    // Fatal, because the lines below dereference markers by index.
    ASSERT_EQ(copy->getMarkerCount(), 3);
    EXPECT_NE(copy->getMarker(0), file.getMarker(0));
    EXPECT_EQ(copy->getMarker(1)->name, "Snare");
    // Compares pointers: both objects must refer to the same path object, not to two with equal
    // text.
    EXPECT_EQ(copy->getWavePath(), file.getWavePath());
    // The clone comes with a reference that the caller has to give back; the original lives on the
    // stack and is not released this way.
    copy->removeReference();
}

TEST_F(ZeroXFileTest, UnnamedMarkersAreNamedAfterTheGrooveFileButTheLast)
{
    Groove groove;
    // The names section stays in the file but is empty. Leaving the section out altogether is
    // refused, as the next test shows.
    groove.names.clear();
    groove.extrasLength = 40;
    ZeroXFile file;
    ASSERT_TRUE(read(groove, file));
    EXPECT_EQ(file.getMarker(0)->name, "loop 0");
    EXPECT_EQ(file.getMarker(1)->name, "loop 1");
    // The last of the three markers only ends the slice before it and gets no "loop 2".
    EXPECT_EQ(file.getMarker(2)->name, "");
    EXPECT_EQ(file.getExtras(), -1);
    EXPECT_EQ(file.getWavePath(), nullptr);
}

TEST_F(ZeroXFileTest, DamagedFilesAreRefused)
{
    const Damage cases[] = {
        {"header length 50", [](Groove& g) { g.headerLength = 50; }},
        {"wrong magic", [](Groove& g) { g.magic = "Zero-X Grit"; }},
        {"key 0", [](Groove& g) { g.key = 0; }},
        {"word at 47 set", [](Groove& g) { g.word47 = 1; }},
        {"no names section", [](Groove& g) { g.withNames = false; }},
        {"position count beyond the file", [](Groove& g) { g.positionCount = 0x7FFFFFFF; }},
        {"negative position count", [](Groove& g) { g.positionCount = -1; }},
        {"name count beyond the file", [](Groove& g) { g.nameCount = 0x40000000; }},
        {"negative name count", [](Groove& g) { g.nameCount = -5; }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        Groove groove;
        c.damage(groove);
        ZeroXFile file;
        EXPECT_FALSE(read(groove, file));
        // A refused read must also leave no groove path behind in the object.
        EXPECT_EQ(file.getGroovePath(), nullptr);
    }
}

TEST_F(ZeroXFileTest, DamagedOptionalSectionsLoseOnlyThemselves)
{
    // The expectations below are shared by all rows. The row with extra names records no wave path
    // at all, so its null path comes from that and not from the damage.
    const Damage cases[] = {
        {"wave path longer than the file", [](Groove& g) { g.wavPath = "/x.wav"; g.wavPathLength = 1 << 30; }},
        {"negative wave path length", [](Groove& g) { g.wavPath = "/x.wav"; g.wavPathLength = -2; }},
        {"more names than markers", [](Groove& g) { g.names.push_back("Extra"); g.names.push_back("More"); }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        Groove groove;
        c.damage(groove);
        ZeroXFile file;
        EXPECT_TRUE(read(groove, file));
        EXPECT_EQ(positions(file), (std::vector<int32_t>{300, 200, 100}));
        EXPECT_EQ(file.getWavePath(), nullptr);
    }

    // A name whose length runs past the end of the file.
    Groove groove;
    Bytes bytes = groove.build();
    // The names end the file, each a four-byte length and its text: 4+4 for "Kick", 4+5 for
    // "Snare" and 4+3 for "Hat". Going back 24 bytes lands on the length of "Kick".
    const size_t firstName = bytes.size() - (4 + 4 + 4 + 5 + 4 + 3);
    // With two of its four bytes set to 0xFF, the length no longer fits the 20 bytes that follow
    // it.
    bytes[firstName] = 0xFF;
    bytes[firstName + 1] = 0xFF;
    const fs::path path = fs::path(home.path()) / "long.zgr";
    writeBytes(path, bytes);
    ZeroXFile file;
    EXPECT_TRUE(file.read(VstPath(path.c_str())));
    // The read still succeeds, and the lost name falls back to the file's stem and the marker's
    // index.
    EXPECT_EQ(file.getMarker(0)->name, "long 0");
}

TEST_F(ZeroXFileTest, TheWaveFileIsFoundWhereRecordedOrBesideTheGrooveFile)
{
    const fs::path wave = fs::path(home.path()) / "beat.wav";
    // Three arbitrary bytes are enough, since the search is expected to find the file and not to
    // decode it.
    writeBytes(wave, Bytes{1, 2, 3});
    struct Case
    {
        const char* what;
        std::optional<std::string> recorded;
        const char* expected;
    };
    // Has to outlive the cases, which keep pointers into its text.
    const std::string here = wave.string();
    const Case cases[] = {
        {"recorded path exists", here, here.c_str()},
        {"moved beside the groove file", std::string("/gone/away/beat.wav"), here.c_str()},
        {"nowhere", std::string("/gone/away/other.wav"), nullptr},
        {"no reference", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Groove groove;
        groove.wavPath = c.recorded;
        ZeroXFile file;
        ASSERT_TRUE(read(groove, file));
        VstPath* found = file.findWaveFile(true);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->getTextPointer(), c.expected);
        // The path found is the caller's to release.
        found->removeReference();
    }
}

} // namespace
