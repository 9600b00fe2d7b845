/*
 * Runs the importer that UsfLib makes for kUsfFileExs over fixture instruments and compares the
 * program tree, envelopes, filter, LFOs, modulations and sample paths with worked-out values.
 * ExsFixture gives a test its own copy of the fixture folder, so patched bytes stay out of the
 * originals. ExsOpened opens a path, loads program 0 into its bank if that succeeded, and leaves
 * both results for the test to check before it touches the tree. The damage tests patch or cut a
 * sound file at the offsets below, write it beside the original and expect a refusal or a stated
 * fallback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportExs.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfVoice.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace {

using ExsBytes = std::vector<uint8_t>;

// Offsets in Strings.exs (see its generator): the header chunk, five zone
// chunks of 84 + 160 bytes, a group of 84 + 104 and one of 84 + 72, two
// samples of 84 + 336, then the parameters.
constexpr size_t kFirstZone = 124;
constexpr size_t kZoneChunk = 244;
// The offsets add up: five zones from 124 end at 1344, the groups of 188 and 156 bytes end at
// 1688, where the first sample starts, and two samples of 420 bytes put the parameter chunk at
// 2528. If Strings.exs gains or loses a chunk, these must move with it, or the patches hit other
// fields.
constexpr size_t kFirstSample = 1688;
constexpr size_t kSampleChunk = 420;

// The patched files have to sit beside the samples, because the importer looks for samples around
// the instrument. That is why the whole folder is copied and not the one file under test.
struct ExsFixture
{
    testsupport::TempDir dir;
    fs::path folder;

    ExsFixture()
    {
        folder = fs::path(dir.path()) / "Instruments";
        // The copy must be recursive: one fixture sample, "Viola G2.aif", lies in the "samples"
        // subfolder and is expected to be found there.
        fs::copy(testsupport::sourcePath("tests/fixtures/exs"), folder, fs::copy_options::recursive);
    }
    // A file that cannot be opened gives an empty vector here, not an error, so a wrong fixture
    // name shows up later as a failed open or load.
    ExsBytes bytes(const char* name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        return ExsBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void write(const char* name, const ExsBytes& bytes) const
    {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// Keeps the importer and the bank together for as long as a test looks at the nodes. load means
// something only when result is kUsfOk, since the load is skipped after a failed open.
struct ExsOpened
{
    std::unique_ptr<UsfImport> importer;
    int32_t result;
    UsfBank bank;
    int32_t load = 0;

    explicit ExsOpened(const fs::path& path)
    {
        // The library object ends with this constructor while the importer it made lives on, so an
        // importer has to work without its UsfLib.
        UsfLib lib;
        importer.reset(lib.newFileImport(kUsfFileExs));
        result = importer->UsfOpenFile(path.c_str());
        if (result == kUsfOk)
            load = importer->UsfLoadProgram(0, &bank);
    }
    UsfProg* program() const { return bank.getProgram(0); }
    // Looks at the direct children of the program only and returns the first of that name, or
    // null. The cast relies on those children being UsfProg nodes. The load must have put a
    // program in the bank, because program() is used unchecked.
    UsfProg* node(const char* name) const
    {
        for (UsfNode* n = program()->getFirstChild(); n; n = n->getNext())
            if (n->hasName(name))
                return static_cast<UsfProg*>(n);
        return nullptr;
    }
};

// Writes the lowest byte first, whatever the host's byte order: the value 6 at offset 88 becomes
// 06 00 00 00. It suits Strings.exs, which is the little-endian fixture, and not StringsBE.exs.
void putLe32(ExsBytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Clears the field before copying, so nothing of a longer old text remains behind a shorter new
// one. The text must not be longer than the field, or it runs into the bytes that follow.
void putText(ExsBytes& b, size_t at, const std::string& text, size_t field)
{
    std::fill(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + field), 0);
    std::copy(text.begin(), text.end(), b.begin() + std::ptrdiff_t(at));
}

std::string samplePath(UsfSamp* s)
{
    char path[1024];
    s->getFullPath(path, sizeof path);
    return path;
}

} // namespace

TEST(UsfImportExs, OffersOneProgramNamedAfterTheFile)
{
    ExsFixture f;
    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileExs));
    ASSERT_EQ(importer->UsfOpenFile((f.folder / "Strings.exs").c_str()), kUsfOk);
    EXPECT_EQ(importer->getFormatCode(), kUsfFileExs);
    EXPECT_STREQ(importer->getFormatLabel(), "EXS24");
    ASSERT_EQ(importer->getProgramCount(), 1);
    EXPECT_STREQ(importer->getProgramName(0), "Strings");
    EXPECT_EQ(importer->getProgramName(1), nullptr);
    UsfBank bank;
    // With a single program, index 1 is the first one out of range: asking for its name gives
    // null, and loading it gives an error code.
    EXPECT_EQ(importer->UsfLoadProgram(1, &bank), kUsfErrNotFound);

    f.write("Bad.exs", ExsBytes(100, 1));
    // The same importer object is opened again after a success. Content that is not an instrument
    // and a path that does not exist must give different codes.
    EXPECT_EQ(importer->UsfOpenFile((f.folder / "Bad.exs").c_str()), kUsfErrInvalid);
    EXPECT_EQ(importer->UsfOpenFile((f.folder / "None.exs").c_str()), kUsfErrCannotOpen);
}

// The two fixtures hold the same instrument in opposite byte orders, so one set of expectations
// serves both. A field that is read without swapping fails in the second pass only, which the
// trace names.
TEST(UsfImportExs, LoadsZonesGroupsAndSamplesInEitherByteOrder)
{
    for (const char* name : {"Strings.exs", "StringsBE.exs"}) {
        SCOPED_TRACE(name);
        ExsFixture f;
        ExsOpened o(f.folder / name);
        ASSERT_EQ(o.result, kUsfOk);
        EXPECT_EQ(static_cast<UsfImportExs&>(*o.importer).isBigEndian(), std::string(name) == "StringsBE.exs");
        ASSERT_EQ(o.load, kUsfOk);
        UsfProg* program = o.program();
        EXPECT_STREQ(program->getName(), "Strings");
        // "Default" with the zones without a group (or a group past the
        // list), "Bows" with its zone; the empty group is gone, and so are
        // the deleted zone and the zone of a sample past the list.
        ASSERT_EQ(program->getChildCount(), 2);
        UsfProg* defaults = o.node("Default");
        UsfProg* bows = o.node("Bows");
        ASSERT_TRUE(defaults && bows);
        ASSERT_EQ(defaults->getChildCount(), 2);
        ASSERT_EQ(bows->getChildCount(), 1);

        UsfProg* violin = static_cast<UsfProg*>(bows->getFirstChild());
        EXPECT_STREQ(violin->getName(), "Violin C3");
        int32_t low, high;
        violin->getKeyRange(low, high);
        EXPECT_EQ(low, 48);
        EXPECT_EQ(high, 71);
        // Coarse and fine tuning end up in one number of cents: one semitone up is 100, less 7,
        // which gives 93.
        EXPECT_EQ(violin->tuneCents, -7 + 100);
        EXPECT_FLOAT_EQ(violin->getPan(), -0.5f);
        // Decibels become a linear factor through 10^(dB/20), so -6 dB is about 0.501. The group's
        // -3 dB further down gives about 0.708.
        EXPECT_NEAR(violin->getVolume(), std::pow(10.0, -6 / 20.0), 1e-6);
        UsfVoice* voice = violin->getVoice();
        EXPECT_EQ(voice->getRootKey(), 60);
        EXPECT_EQ(voice->getLoopStart(-1), 441u);
        // The loop end is the last frame played, not the one after it: the wave has 4410 frames,
        // so a loop to its end stops at 4409.
        EXPECT_EQ(voice->getLoopEnd(-1), 4409u);
        EXPECT_EQ(voice->getLoopMode(-1), 1);
        UsfSamp* violinSample = voice->getSample(0);
        ASSERT_TRUE(violinSample);
        EXPECT_EQ(violinSample->getKind(), kUsfKindWave);
        // Found beside the instrument, not in the folder the file names.
        EXPECT_EQ(samplePath(violinSample), (f.folder / "Violin C3.wav").string());

        UsfProg* viola = static_cast<UsfProg*>(defaults->getFirstChild());
        EXPECT_STREQ(viola->getName(), "Viola");
        EXPECT_EQ(viola->getKeyFollow(), 0.0f);
        viola->getVelocityRange(low, high);
        EXPECT_EQ(low, 1);
        EXPECT_EQ(high, 100);
        UsfSamp* violaSample = viola->getVoice()->getSample(0);
        EXPECT_EQ(violaSample->getKind(), kUsfKindAiff);
        EXPECT_EQ(samplePath(violaSample), (f.folder / "samples" / "Viola G2.aif").string());
        UsfProg* cello = static_cast<UsfProg*>(viola->getNext());
        EXPECT_STREQ(cello->getName(), "Cello");
        // Both zones of one sample share it.
        EXPECT_EQ(cello->getVoice()->getSample(0), violaSample);
        cello->getVelocityRange(low, high);
        EXPECT_EQ(high, 127);

        EXPECT_NEAR(bows->getVolume(), std::pow(10.0, -3 / 20.0), 1e-6);
        EXPECT_FLOAT_EQ(bows->getPan(), 0.2f);
        ASSERT_EQ(bows->getDimensionCount(), 2);
        EXPECT_EQ(bows->getDimension(0)->source, kUsfSourceKeySwitch);
        EXPECT_EQ(bows->getDimension(0)->low, 24);
        EXPECT_EQ(bows->getDimension(1)->source, 11);
        EXPECT_EQ(bows->getDimension(1)->high, 63);
        // The group's envelope is the program's moved by its offsets.
        UsfEnv* programEnvelope = program->getAmpEnvelope();
        UsfEnv* groupEnvelope = bows->getAmpEnvelope();
        // The group must own a separate envelope. If it shared the program's, its offsets would
        // change the sound of the other groups too.
        ASSERT_TRUE(programEnvelope && groupEnvelope && groupEnvelope != programEnvelope);
        EXPECT_NEAR(groupEnvelope->getStageTime(0), programEnvelope->getStageTime(0) + 0.1, 1e-5);
        // Times stop at zero. The program's decay is about 0.040 s (see ProgramParameters), so an
        // offset of -0.05 s would make it negative, and 0 is expected.
        EXPECT_NEAR(groupEnvelope->getStageTime(1), std::max(programEnvelope->getStageTime(1) - 0.05, 0.0), 1e-5);
        EXPECT_NEAR(groupEnvelope->getStageLevel(2), programEnvelope->getStageLevel(2) * 0.5, 1e-5);
        EXPECT_NEAR(groupEnvelope->getStageTime(2), programEnvelope->getStageTime(2) + 0.25, 1e-5);
    }
}

TEST(UsfImportExs, ReadsSampleHeadersWhenAsked)
{
    ExsFixture f;
    UsfLib lib;
    // The option has to be set before the importer is made, and ExsOpened uses a library object of
    // its own, so this test opens and loads by hand.
    lib.setReadSampleHeaders(true);
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileExs));
    ASSERT_EQ(importer->UsfOpenFile((f.folder / "Strings.exs").c_str()), kUsfOk);
    UsfBank bank;
    ASSERT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
    // The groups are reached by position: "Default" is child 0 and "Bows" is child 1. A change in
    // the order of the groups breaks this test even if the headers are read correctly.
    UsfProg* bows = static_cast<UsfProg*>(bank.getProgram(0)->getChild(1));
    UsfSamp* violin = static_cast<UsfProg*>(bows->getFirstChild())->getVoice()->getSample(0);
    EXPECT_EQ(violin->channels, 1);
    EXPECT_EQ(violin->sampleRate, 44100u);
    EXPECT_EQ(violin->bitsPerSample, 16);
    EXPECT_EQ(violin->length, 4410u);
    EXPECT_EQ(violin->getKind(), kUsfKindWave);
    UsfProg* viola = static_cast<UsfProg*>(bank.getProgram(0)->getFirstChild()->getFirstChild());
    EXPECT_EQ(viola->getVoice()->getSample(0)->length, 882u);
}

TEST(UsfImportExs, ProgramParameters)
{
    ExsFixture f;
    ExsOpened o(f.folder / "Strings.exs");
    ASSERT_EQ(o.load, kUsfOk);
    UsfProg* p = o.program();
    EXPECT_EQ(p->bendUp, 2);
    EXPECT_EQ(p->bendDown, 12);
    EXPECT_NEAR(p->getVolume(), std::pow(10.0, -6 / 20.0), 1e-6);

    UsfEnv* amp = p->getAmpEnvelope();
    ASSERT_TRUE(amp);
    // Envelope times follow a fourth power curve up to 10 s: 64 of 127 gives (64/127)^4 * 10,
    // about 0.645 s, 32 gives about 0.040 s and 100 about 3.84 s.
    EXPECT_NEAR(amp->getStageTime(0), std::pow(64 / 127.0, 4) * 10, 1e-5);
    EXPECT_NEAR(amp->getStageTime(1), std::pow(32 / 127.0, 4) * 10, 1e-5);
    EXPECT_NEAR(amp->getStageLevel(2), 1.0, 1e-6);
    EXPECT_NEAR(amp->getStageTime(2), std::pow(100 / 127.0, 4) * 10, 1e-5);

    const UsfFilter filter = p->getFilter();
    EXPECT_TRUE(filter.on);
    EXPECT_EQ(filter.type, 1);
    EXPECT_EQ(filter.slope, 24);
    // The cutoff of 500 thousandths spans 500 * 127 / 12000 = 5.29 octaves above 16.3516 Hz, the
    // pitch of C0, which comes to about 640 Hz.
    EXPECT_NEAR(filter.cutoff, std::exp2(500 * 127 / 12000.0) * 16.3516, 0.01);
    EXPECT_NEAR(filter.resonance, 0.3, 1e-6);

    ASSERT_EQ(p->getLfoCount(), 3);
    EXPECT_TRUE(p->getLfo(0)->isTempoSync());
    EXPECT_FLOAT_EQ(p->getLfo(0)->getRate(), 1.0f);
    EXPECT_EQ(p->getLfo(0)->getWaveform(), 3);
    EXPECT_TRUE(p->getLfo(0)->isKeyRetrigger());
    EXPECT_FALSE(p->getLfo(1)->isTempoSync());
    EXPECT_FLOAT_EQ(p->getLfo(1)->getRate(), 1.0f);
    EXPECT_FLOAT_EQ(p->getLfo(2)->getRate(), 4.8f);

    // LFO 1 to volume through the wheel, the matrix's envelope 2 to cutoff
    // as the filter envelope's depth, and its LFO 1 to volume.
    EXPECT_FLOAT_EQ(p->getFilterEnvelopeDepth(), 0.4f);
    ASSERT_EQ(p->getModulationCount(), 2);
    UsfMod* wheel = p->getModulation(0);
    EXPECT_EQ(wheel->getSource(), 1);
    EXPECT_EQ(wheel->getDestination(), 1);
    EXPECT_FLOAT_EQ(wheel->getAmount(), 0.5f);
    EXPECT_EQ(wheel->getViaSource(), 1);
    EXPECT_FLOAT_EQ(wheel->getViaAmount(), 0.25f);
    UsfMod* row = p->getModulation(1);
    EXPECT_EQ(row->getSource(), 1);
    EXPECT_EQ(row->getDestination(), 1);
    EXPECT_FLOAT_EQ(row->getAmount(), 0.3f);
    EXPECT_EQ(row->getViaSource(), 1);
    EXPECT_FLOAT_EQ(row->getViaAmount(), 0.2f);
}

// A parameter count above what the importer keeps is not an error. The surplus entries must still
// be stepped over by their full size, or the following chunk would be read from the wrong place.
TEST(UsfImportExs, ParametersPastTheTableArePassedOver)
{
    ExsFixture f;
    ExsOpened o(f.folder / "Many.exs");
    ASSERT_EQ(o.load, kUsfOk);
    // Id 61 stood 301st: LFO 1 keeps its default rate; the next chunk was
    // read in step and set LFO 2's.
    const UsfProg* p = o.program();
    ASSERT_EQ(p->getLfoCount(), 6);
    EXPECT_FLOAT_EQ(p->getLfo(0)->getRate(), 4.8f);
    EXPECT_FALSE(p->getLfo(0)->isTempoSync());
    // This file yields six LFOs against three for Strings.exs, and the LFO 2 that the later chunk
    // sets is found at index 4, not 1.
    EXPECT_FLOAT_EQ(p->getLfo(4)->getRate(), 1.0f);
}

TEST(UsfImportExs, SamplePathsNeverLeaveTheInstrumentsFolders)
{
    ExsFixture f;
    // A file one level above the instrument, named through ".." and through
    // an absolute folder: neither is read.
    fs::copy_file(f.folder / "Violin C3.wav", fs::path(f.dir.path()) / "secret.wav");
    // Inner.wav exists in "Sub" and nowhere else, so finding it proves that a stored folder is
    // still followed when it lies inside the instrument's own.
    fs::create_directories(f.folder / "Sub");
    fs::copy_file(f.folder / "Violin C3.wav", f.folder / "Sub" / "Inner.wav");
    const struct
    {
        const char* what;
        std::string name;
        std::string folder;
        int32_t load;
        // For a refused path the sample keeps the last part of its name, placed in the
        // instrument's folder: "../secret.wav" becomes "secret.wav" there, a file that does not
        // exist.
        fs::path path;
    } cases[] = {
        {"climbing name", "../secret.wav", f.folder.string() + "/", kUsfWarnMissingSamples, f.folder / "secret.wav"},
        {"absolute folder outside", "secret.wav", f.dir.path() + "/", kUsfWarnMissingSamples, f.folder / "secret.wav"},
        {"climbing folder", "secret.wav", f.folder.string() + "/../", kUsfWarnMissingSamples, f.folder / "secret.wav"},
        {"Mac path in the name", "HD:Stuff:Violin C3.wav", "", kUsfOk, f.folder / "Violin C3.wav"},
        {"folder inside", "Inner.wav", (f.folder / "Sub").string() + "/", kUsfOk, f.folder / "Sub" / "Inner.wav"},
        {"nothing but dots", "..", "", kUsfWarnMissingSamples, f.folder / ".."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExsBytes b = f.bytes("Strings.exs");
        // The name takes the last 64 bytes of the 84-byte chunk header (20 + 64 = 84). The folder
        // starts 80 bytes into the body and ends at 84 + 80 + 255 = 419, just inside the 420-byte
        // chunk, so neither patch reaches the next sample.
        putText(b, kFirstSample + 20, c.name, 64);
        putText(b, kFirstSample + 84 + 80, c.folder, 255);
        f.write("Patched.exs", b);
        ExsOpened o(f.folder / "Patched.exs");
        ASSERT_EQ(o.result, kUsfOk);
        EXPECT_EQ(o.load, c.load);
        // A missing sample is only a warning, so the program and its zones are in the bank in
        // every case and can be walked.
        UsfProg* violin = static_cast<UsfProg*>(o.node("Bows")->getFirstChild());
        EXPECT_EQ(samplePath(violin->getVoice()->getSample(0)), c.path.string());
    }
}

TEST(UsfImportExs, DamagedFilesAreRefusedWithoutHanging)
{
    ExsFixture f;
    const ExsBytes sound = f.bytes("Strings.exs");
    const struct
    {
        const char* what;
        // An absolute position in Strings.exs. The counts sit in the header chunk at 88, 96 and
        // 100, and the parameter count follows the 84-byte header of the parameter chunk, at 2528
        // + 84 = 2612.
        size_t at;
        uint32_t value;
        int32_t load;
    } cases[] = {
        {"huge zone count", 88, 0x7FFFFFFF, kUsfErrInvalid},
        {"huge sample count", 96, 0xFFFFFFFF, kUsfErrInvalid},
        {"huge parameter chunk count", 100, 0x10000000, kUsfErrInvalid},
        {"one zone more than the file holds", 88, 6, kUsfErrInvalid},
        {"a zone's size running backwards", kFirstZone + 4, 0x10, kUsfErrInvalid},
        {"a wrong magic in a later chunk", kFirstSample + kSampleChunk + 16, 0x12345678, kUsfErrInvalid},
        {"huge parameter count", kFirstSample + 2 * kSampleChunk + 84, 0x7FFFFFF0, kUsfErrInvalid},
        {"zone naming a group far away", kFirstZone + 84 + 88, 0x7FFFFFFF, kUsfOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExsBytes b = sound;
        putLe32(b, c.at, c.value);
        f.write("Damaged.exs", b);
        ExsOpened o(f.folder / "Damaged.exs");
        // Opening succeeds even with these damages: they come to light in the load, which must
        // then leave the bank empty. The far-away group is the exception, because a zone without a
        // valid group still has a place in "Default".
        ASSERT_EQ(o.result, kUsfOk);
        EXPECT_EQ(o.load, c.load);
        if (c.load != kUsfOk)
            EXPECT_EQ(o.bank.getProgramCount(), 0);
    }
    // Starts with an empty file and goes up in steps of 7 bytes, so the cuts fall inside headers,
    // inside bodies and between chunks. The file is never whole, because cut stays below its size.
    for (size_t cut = 0; cut < sound.size(); cut += 7) {
        SCOPED_TRACE(cut);
        f.write("Cut.exs", ExsBytes(sound.begin(), sound.begin() + std::ptrdiff_t(cut)));
        ExsOpened o(f.folder / "Cut.exs");
        // Short cuts may already fail when opened and longer ones when loaded. Either stage may
        // refuse, but one of them has to.
        EXPECT_TRUE(o.result == kUsfErrInvalid || o.load == kUsfErrInvalid);
    }
}
