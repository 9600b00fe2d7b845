/*
 * Checks the importer made for kUsfFileGiga against outside tools and hand-built bytes.
 * GigStandardFile writes a known bank, and gigReadDump turns the text of gigdump into plain
 * records that the tests compare with programs, zones, envelopes and waves; gigextract supplies
 * reference frames. Other tests assemble chunks with the gigtest helpers or write files through
 * libgig, then damage or cut them. GigOpened opens a file without loading, so a test checks the
 * result first and then loads chosen programs into its own UsfBank. Both command-line tools must
 * be within the shell's reach for the comparisons to have data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <array>
#include <sstream>
#include <tuple>

#include "GigTestFile.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportGig.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
namespace gt = gigtest;
using gt::Bytes;

namespace {

// Replaces what was there, so loops can reuse one path for case after case. The stream closes at
// the end of the function, which puts the bytes on disk before the importer opens the file.
void gigWriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Stops after the open, unlike a loader, because the tests load different programs and some expect
// the open to fail. The importer can still be asked for its programs, samples and error detail
// after a failed open.
struct GigOpened
{
    std::string path;
    std::unique_ptr<UsfImport> importer;
    int32_t result = 0;

    explicit GigOpened(const std::string& file) : path(file)
    {
        UsfLib lib;
        importer.reset(lib.newFileImport(kUsfFileGiga));
        result = importer->UsfOpenFile(path.c_str());
    }
    // The cast holds because the importer was made for kUsfFileGiga. It gives access to members
    // that the UsfImport interface does not have, such as getVersion.
    UsfImportGig& gig() { return static_cast<UsfImportGig&>(*importer); }
};

UsfProg* gigChildOf(UsfNode* p, int i)
{
    return static_cast<UsfProg*>(p->getChild(i));
}

// What gigdump says of one dimension region.
struct GigDumpedDimensionRegion
{
    std::map<std::string, std::string> values;
    std::vector<int> upperLimits;
    // A key that gigdump did not print makes at() throw, which fails the test, so a missing value
    // is not mistaken for zero.
    double number(const std::string& key) const { return std::stod(values.at(key)); }
};

struct GigDumpedRegion
{
    int keyLow = 0, keyHigh = 0;
    std::vector<std::tuple<std::string, int, int>> dimensions; // type, bits, zones
    std::vector<GigDumpedDimensionRegion> dimensionRegions;
};

struct GigDumpedInstrument
{
    std::string name;
    std::vector<GigDumpedRegion> regions;
};

struct GigDumpedSample
{
    std::string name;
    int rate = 0, channels = 0, length = 0;
};

struct GigDump
{
    std::vector<GigDumpedSample> samples;
    std::vector<GigDumpedInstrument> instruments;
};

// Reads the dump line by line and relies on its nesting: each new instrument, region or dimension
// region is appended to the last one begun, and later lines fill that one. A dimension or key
// range line therefore has to come after its region's own line. Lines that fit no pattern are
// passed over.
GigDump gigReadDump(const std::string& text)
{
    GigDump dump;
    std::istringstream in(text);
    std::string line;
    // A nameless entry takes the second alternative, which leaves group 1 unmatched. Its text is
    // then empty, and that is how the tests tell nameless items apart.
    const std::regex sampleLine(R"re(^\s+Sample \d+\) (?:"([^"]*)"|<NO NAME>), Group \d+, (\d+)Hz, (\d+) Channels,.*Length=(\d+))re");
    const std::regex instrumentLine(R"re(^\s+Instrument \d+\) (?:"([^"]*)"|<NO NAME>))re");
    const std::regex keyRange(R"re(KeyRange=(\d+)-(\d+))re");
    const std::regex dimension(R"re(Dimension\[\d+\]: Type=(\w+), Bits=(\d+), Zones=(\d+))re");
    const std::regex pair(R"re((\w+)=(-?[0-9.e+-]+))re");
    // Matches the "[0]=31" form of the upper limits. The pair pattern needs a word character right
    // before the equals sign, so the limits do not end up among the values as well.
    const std::regex limit(R"re(\[\d\]=(\d+))re");
    std::smatch m;
    // Splits the dump in two: sample lines count only before the heading of the instruments,
    // because the regions below it mention samples again.
    bool inInstruments = false;
    while (std::getline(in, line)) {
        if (line.find("Available Instruments:") != std::string::npos)
            inInstruments = true;
        if (!inInstruments && std::regex_search(line, m, sampleLine)) {
            dump.samples.push_back({m[1].str(), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])});
        } else if (std::regex_search(line, m, instrumentLine)) {
            dump.instruments.push_back({m[1].str(), {}});
        } else if (line.find("Region ") != std::string::npos && line.find("Dimension Region") == std::string::npos &&
                   line.find(") Sample") != std::string::npos) {
            dump.instruments.back().regions.emplace_back();
        } else if (std::regex_search(line, m, keyRange) && !dump.instruments.empty()) {
            dump.instruments.back().regions.back().keyLow = std::stoi(m[1]);
            dump.instruments.back().regions.back().keyHigh = std::stoi(m[2]);
        } else if (std::regex_search(line, m, dimension)) {
            dump.instruments.back().regions.back().dimensions.emplace_back(m[1].str(), std::stoi(m[2]), std::stoi(m[3]));
        } else if (line.find("Dimension Region ") != std::string::npos) {
            dump.instruments.back().regions.back().dimensionRegions.emplace_back();
        } else if (inInstruments && !dump.instruments.empty() && !dump.instruments.back().regions.empty() &&
                   !dump.instruments.back().regions.back().dimensionRegions.empty()) {
            // What no earlier branch took belongs to the dimension region begun last. One line can
            // hold several key=value pairs, so the whole line is searched, not just its first
            // match.
            GigDumpedDimensionRegion& dr = dump.instruments.back().regions.back().dimensionRegions.back();
            if (line.find("DimensionUpperLimits") != std::string::npos) {
                for (auto it = std::sregex_iterator(line.begin(), line.end(), limit); it != std::sregex_iterator(); ++it)
                    dr.upperLimits.push_back(std::stoi((*it)[1]));
            }
            // emplace keeps the first value of a key, so if a later line of the same dimension
            // region repeats a name, the earlier number stays.
            for (auto it = std::sregex_iterator(line.begin(), line.end(), pair); it != std::sregex_iterator(); ++it)
                dr.values.emplace((*it)[1].str(), (*it)[2].str());
        }
    }
    return dump;
}

// Builds the bank, writes it and takes gigdump's view of the same file, in that order. The frames
// in standard remain available as a third source next to the importer and the tools.
struct GigStandardFile
{
    testsupport::TempDir dir;
    gt::Standard standard;
    std::string path;
    GigDump dump;

    explicit GigStandardFile(bool version2 = false)
    {
        path = (fs::path(dir.path()) / "standard.gig").string();
        standard.write(path, version2);
        // Error output is dropped, so if the tool is missing or fails, the dump comes out empty.
        // The tests check counts before they index into it.
        dump = gigReadDump(gt::toolOutput("gigdump '" + path + "' 2>/dev/null"));
    }
};

// Reads a sample to its end through the importer's stream and returns the interleaved frames. The
// default block of 77 divides neither 256 nor other round sizes, so reads start and end in the
// middle of the stream's own units. No stream gives an empty result.
std::vector<int16_t> gigStreamFrames(UsfImport& importer, UsfSamp* sample, int32_t block = 77)
{
    std::unique_ptr<UsfStream> stream(importer.makeSampleStream(sample));
    std::vector<int16_t> out;
    if (!stream)
        return out;
    // Room for two channels a frame, which means the sample must be mono or stereo. Counts are in
    // frames: 77 frames of stereo fill 154 values.
    std::vector<int16_t> buffer(size_t(block) * 2);
    for (;;) {
        const int32_t got = stream->readFrames16(buffer.data(), block);
        // End and error both stop the loop, so a read that fails halfway shows up as too few
        // frames in the caller's comparison.
        if (got <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got * sample->channels);
    }
    return out;
}

// The data chunk of a canonical 16-bit WAV file as gigextract writes it.
std::vector<int16_t> gigWavFrames(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named bytes.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        // The top byte is widened before the shift because a byte promotes to a signed int, and
        // 0x80 or more shifted by 24 would not fit it. The other three bytes stay in range.
        const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t(bytes[at + 7]) << 24;
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            std::vector<int16_t> out(size / 2);
            // Copies the little-endian samples as they lie in the file, so the values come out
            // right on a little-endian host.
            std::memcpy(out.data(), &bytes[at + 8], out.size() * 2);
            return out;
        }
        // Chunks start at even offsets: one of 5 bytes occupies 8 + 5 + 1 = 14. Without the pad
        // byte the search would lose step after an odd chunk and miss "data".
        at += 8 + size + (size & 1);
    }
    return {};
}

} // namespace

TEST(UsfImportGig, ListsWhatGigdumpLists)
{
    for (bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "GigaStudio 2" : "GigaStudio 3");
        GigStandardFile f(version2);
        GigOpened o(f.path);
        ASSERT_EQ(o.result, kUsfOk);
        EXPECT_EQ(o.gig().getVersion(), version2 ? 2 : 3);
        EXPECT_STREQ(o.importer->getFormatLabel(), version2 ? "GigaStudio 2" : "GigaStudio 3");

        std::vector<std::string> named;
        for (const GigDumpedInstrument& i : f.dump.instruments)
            if (!i.name.empty())
                named.push_back(i.name);
        // Two of the three instruments have names. Asserting three here shows that the bank really
        // holds a nameless one, which the importer must leave out of its list.
        ASSERT_EQ(f.dump.instruments.size(), 3u);
        ASSERT_EQ(o.importer->getProgramCount(), int32_t(named.size()));
        for (size_t i = 0; i < named.size(); ++i)
            EXPECT_EQ(o.importer->getProgramName(int32_t(i)), named[i]);

        // Waves keep the dump's order and formats; nameless and equal names
        // are made distinct.
        ASSERT_EQ(o.importer->getSampleCount(), int32_t(f.dump.samples.size()));
        const char* expected[] = {"Sine", "untitled", "Sine(2)"};
        for (int32_t i = 0; i < o.importer->getSampleCount(); ++i) {
            const GigDumpedSample& d = f.dump.samples[size_t(i)];
            EXPECT_STREQ(o.importer->getSampleName(i), expected[i]);
            // newSample hands over a new object that the caller has to delete, so every use in
            // these tests goes straight into a unique_ptr.
            std::unique_ptr<UsfSamp> s(o.importer->newSample(i));
            ASSERT_TRUE(s);
            EXPECT_EQ(int(s->sampleRate), d.rate);
            EXPECT_EQ(int(s->channels), d.channels);
            EXPECT_EQ(int(s->length), d.length);
            EXPECT_EQ(s->bitsPerSample, 16);
        }
        std::unique_ptr<UsfSamp> sine(o.importer->newSample(0));
        EXPECT_EQ(sine->rootKey, 57);
        EXPECT_EQ(sine->loopStart, 100u);
        EXPECT_EQ(sine->loopEnd, 899u);
        EXPECT_EQ(sine->loopMode, 1);
    }
}

// Version 2 and 3 files store the zone limits differently, so the whole comparison runs for both.
// Counts are asserted before any child or dump entry is indexed.
TEST(UsfImportGig, RegionsAndDimensionsFollowGigdump)
{
    for (bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "GigaStudio 2" : "GigaStudio 3");
        GigStandardFile f(version2);
        GigOpened o(f.path);
        ASSERT_EQ(o.result, kUsfOk);
        UsfBank bank;
        ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
        UsfProg* program = bank.getProgram(0);
        EXPECT_STREQ(program->getName(), "Grand Piano");
        const GigDumpedInstrument& piano = f.dump.instruments[0];
        ASSERT_EQ(program->getChildCount(), int32_t(piano.regions.size()));

        // Region 1: a velocity dimension of 4 zones under a key switch of 2.
        const GigDumpedRegion& a = piano.regions[0];
        UsfProg* regionA = gigChildOf(program, 0);
        int32_t low, high;
        regionA->getKeyRange(low, high);
        EXPECT_EQ(low, a.keyLow);
        EXPECT_EQ(high, a.keyHigh);
        EXPECT_STREQ(regionA->getName(), "C1:C3");
        // The arithmetic on r below holds only if velocity is the first dimension, because that
        // one takes the lowest bits of the index. This stops the test if the bank is laid out
        // otherwise.
        ASSERT_EQ(std::get<0>(a.dimensions[0]), "VELOCITY");
        ASSERT_EQ(regionA->getChildCount(), int32_t(a.dimensionRegions.size()));
        for (int32_t r = 0; r < regionA->getChildCount(); ++r) {
            SCOPED_TRACE(r);
            // The index packs both dimensions: r & 3 is the velocity zone, and r / 4 the key
            // switch half. For r = 5 that is velocity zone 1, which covers 32 to 63, and the
            // second half, keys 26 and 27.
            UsfProg* zone = gigChildOf(regionA, r);
            zone->getVelocityRange(low, high);
            // Version 2 files leave the limits to the zone count.
            const int expectedHigh = version2 ? ((r & 3) + 1) * 32 - 1 : a.dimensionRegions[size_t(r)].upperLimits[0];
            // Without stored limits, four equal zones split 128 velocities into steps of 32: zone
            // 2 ends at (2 + 1) * 32 - 1 = 95.
            EXPECT_EQ(high, expectedHigh);
            EXPECT_EQ(low, (r & 3) == 0 ? 0 : ((r & 3)) * 32);
            ASSERT_EQ(zone->getDimensionCount(), 1);
            EXPECT_EQ(zone->getDimension(0)->source, kUsfSourceKeySwitch);
            // The instrument's key-switch keys 24..27 split in two.
            EXPECT_EQ(zone->getDimension(0)->low, r < 4 ? 24 : 26);
            EXPECT_EQ(zone->getDimension(0)->high, r < 4 ? 25 : 27);
            UsfSamp* sample = zone->getVoice()->getSample(0);
            EXPECT_EQ(int(sample->sampleRate), (r & 3) == 3 ? 48000 : 44100);
            EXPECT_EQ(sample->getKind(), kUsfKindGiga);
            EXPECT_EQ(zone->getVoice()->getRootKey(), std::stoi(a.dimensionRegions[size_t(r)].values.at("UnityNote")));
        }

        // Region 2: only the first channel's dimension regions, centred; the
        // release-trigger half plays on note-off.
        const GigDumpedRegion& b = piano.regions[1];
        ASSERT_EQ(std::get<0>(b.dimensions[0]), "SAMPLECHANNEL");
        UsfProg* regionB = gigChildOf(program, 1);
        // The channel dimension doubles the dimension regions of a stereo region, and one zone
        // with a stereo sample replaces each pair. That is why half the number is expected and why
        // the pan is centred, not hard to one side.
        ASSERT_EQ(regionB->getChildCount(), int32_t(b.dimensionRegions.size() / 2));
        for (int32_t z = 0; z < 2; ++z) {
            UsfProg* zone = gigChildOf(regionB, z);
            EXPECT_EQ(zone->getPan(), 0.0f);
            ASSERT_EQ(zone->getDimensionCount(), 1);
            EXPECT_EQ(zone->getDimension(0)->source, kUsfSourceNoteOff);
            // Zone 0 carries the value 0 of the note-off dimension and plays on the key press.
            // Zone 1 carries 1 and is the release trigger.
            EXPECT_EQ(zone->getDimension(0)->low, z);
            EXPECT_EQ(zone->getReleaseTrigger(), z);
            EXPECT_EQ(zone->getVoice()->getSample(0)->channels, 2);
        }
        // Wave records shared by name within the bank's folder of the file.
        ASSERT_EQ(bank.getFolderCount(), 1);
        EXPECT_STREQ(bank.getFolder(0)->getName(), f.path.c_str());
        // Many zones use the same few waves. The folder has to hold three records, one for each
        // wave of the file, and not one for each zone.
        EXPECT_EQ(bank.getFolder(0)->getChildCount(), 3);
    }
}

TEST(UsfImportGig, ArticulationFollowsGigdump)
{
    GigStandardFile f;
    GigOpened o(f.path);
    UsfBank bank;
    // The nameless instrument is not listed: "Pad" is program 1.
    ASSERT_EQ(o.importer->UsfLoadProgram(1, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    EXPECT_STREQ(program->getName(), "Pad");
    // The dump counts the nameless instrument and the importer does not, so "Pad" is entry 2 here
    // and program 1 there.
    const GigDumpedRegion& dumped = f.dump.instruments[2].regions[0];
    UsfProg* region = gigChildOf(program, 0);
    ASSERT_EQ(region->getChildCount(), 4);
    for (int32_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const GigDumpedDimensionRegion& d = dumped.dimensionRegions[size_t(r)];
        UsfProg* zone = gigChildOf(region, r);
        ASSERT_EQ(zone->getDimensionCount(), 1);
        EXPECT_EQ(zone->getDimension(0)->source, kUsfSourceModWheel);
        // Four zones share the wheel's 128 positions: zone 2 covers 64 to 95.
        EXPECT_EQ(zone->getDimension(0)->low, r * 32);
        EXPECT_EQ(zone->getDimension(0)->high, r * 32 + 31);

        UsfEnv* amp = zone->getAmpEnvelope();
        ASSERT_TRUE(amp);
        ASSERT_EQ(amp->getStageCount(), 3);
        EXPECT_NEAR(amp->getStageTime(0), d.number("EG1Attack"), 1e-3);
        // gigdump prints these levels in thousandths, and the envelope uses 0 to 1, so a printed
        // 500 has to arrive as 0.5. The sustain levels are scaled in the same way.
        EXPECT_NEAR(amp->getStageLevel(0), d.number("EG1PreAttack") / 1000, 1e-3);
        EXPECT_NEAR(amp->getStageTime(1), d.number("EG1Decay1"), 1e-3);
        EXPECT_NEAR(amp->getStageTime(2), d.number("EG1Release"), 1e-3);
        // Three stages carry the envelope: attack, decay and release. The sustain level belongs to
        // the last stage, so it is read at index 2 along with the release time, not at the decay.
        EXPECT_NEAR(amp->getStageLevel(2), d.number("EG1Sustain") / 1000, 1e-3);
        UsfEnv* filterEnvelope = zone->getFilterEnvelope();
        ASSERT_TRUE(filterEnvelope);
        EXPECT_NEAR(filterEnvelope->getStageTime(0), d.number("EG2Attack"), 1e-3);
        EXPECT_NEAR(filterEnvelope->getStageLevel(2), d.number("EG2Sustain") / 1000, 1e-3);

        const int pan = std::stoi(d.values.at("Pan"));
        // The stored pan runs from -64 to 63, so each side has its own divisor. -64 becomes -1 and
        // 63 becomes 1, where a single divisor would leave one end short of the edge or beyond it.
        EXPECT_NEAR(zone->getPan(), pan < 0 ? pan / 64.0 : pan / 63.0, 1e-6);
        EXPECT_EQ(zone->getKeyFollow(), r == 3 ? 0.0f : 1.0f);
        EXPECT_EQ(int(zone->getVoice()->getSampleStart(-1)), std::stoi(d.values.at("SampleStartOffset")));

        const UsfFilter filter = zone->getFilter();
        EXPECT_TRUE(filter.on);
        EXPECT_EQ(filter.type, 3); // high-pass
        EXPECT_EQ(filter.slope, 12);
        // The cutoff is stored as a controller value and becomes a frequency at 30 Hz a step, so
        // 100 gives 3000 Hz.
        EXPECT_FLOAT_EQ(filter.cutoff, float(d.number("VCFCutoff") * 30));
        EXPECT_NEAR(filter.resonance, d.number("VCFResonance") / 127, 1e-6);

        ASSERT_EQ(zone->getLfoCount(), 3);
        EXPECT_NEAR(zone->getLfo(0)->getRate(), d.number("LFO1Frequency"), 0.01);
        EXPECT_NEAR(zone->getLfo(2)->getRate(), d.number("LFO3Frequency"), 0.01);
        // LFO 1 to volume at its internal depth; LFO 3 (controller wheel
        // only) to pitch without a depth of its own.
        ASSERT_EQ(zone->getModulationCount(), 1);
        EXPECT_EQ(zone->getModulation(0)->getSource(), 1);
        EXPECT_EQ(zone->getModulation(0)->getDestination(), 1);
        // The depth is in cents and is scaled by an octave, 1200 cents: a depth of 600 gives an
        // amount of 0.5.
        EXPECT_NEAR(zone->getModulation(0)->getAmount(), d.number("LFO1InternalDepth") / 1200, 1e-6);
    }
}

// Compares frames from three sources: the importer's stream, the file gigextract writes and the
// frames the bank was built from. The last comparison shows that the reference itself is right.
TEST(UsfImportGig, FramesEqualGigextract)
{
    GigStandardFile f;
    const fs::path out = fs::path(f.dir.path()) / "extracted";
    fs::create_directories(out);
    gt::toolOutput("gigextract '" + f.path + "' '" + out.string() + "' >/dev/null 2>&1");
    GigOpened o(f.path);
    const char* files[] = {"1_Sine.wav", "2_NONAME.wav", "3_Sine.wav"};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        const std::vector<int16_t> expected = gigWavFrames(out / files[i]);
        // Without this, a missing tool and a stream that cannot be made would both give empty
        // vectors and compare as equal.
        ASSERT_FALSE(expected.empty());
        std::unique_ptr<UsfSamp> s(o.importer->newSample(i));
        EXPECT_EQ(gigStreamFrames(*o.importer, s.get()), expected);
        EXPECT_EQ(expected, f.standard.samples[size_t(i)].frames);
    }
}

// The waves are packed by hand, so the block layout can be followed in the test. A block starts
// with one mode byte for each channel, then come the start value and difference of each packed
// channel, then the frames.
TEST(UsfImportGig, CompressedWaves)
{
    testsupport::TempDir dir;
    // Stereo, 256 frames a block, three blocks of plain frames.
    Bytes stereo;
    for (int b = 0; b < 3; ++b) {
        // Mode 0 for the left and then for the right channel: both hold plain 16-bit values. A
        // block is 2 + 256 * 4 = 1026 bytes long.
        stereo.push_back(0);
        stereo.push_back(0);
        for (int i = 0; i < 256 * 2; ++i) {
            const Bytes v = gt::le16(b * 1000 + i);
            stereo.insert(stereo.end(), v.begin(), v.end());
        }
    }
    // Mono, 4 frames a block: a packed block (value 100, difference 0, the
    // steps -1 -1 -1 -1), then a plain one.
    const Bytes mono = gt::cat({{1}, gt::le16(100), gt::le16(0), {0xFF, 0xFF, 0xFF, 0xFF}, {0}, gt::le16(5), gt::le16(6), gt::le16(7), gt::le16(8)});
    // A block larger than the stream's buffer: 5000 stereo frames, the
    // right channel packed (3 bytes a frame).
    Bytes large = gt::cat({{0, 1}, gt::le16(0), gt::le16(-1)});
    // The left channel is plain and counts up. The right starts at 0 with difference -1, and as
    // the difference is subtracted from the value, steps of 0 make it climb: 1, 2, 3 and so on.
    // The block takes 2 + 4 + 5000 * 3 = 15006 bytes.
    for (int i = 0; i < 5000; ++i) {
        const Bytes v = gt::le16(i);
        large.insert(large.end(), v.begin(), v.end());
        large.push_back(0); // the right channel climbs by one each frame
    }
    const fs::path path = fs::path(dir.path()) / "packed.gig";
    // The last argument of wave is the number of frames in a block. The importer needs it to find
    // the block starts and to work out the length.
    gigWriteFile(path, gt::dls(2, {}, {gt::wave("Stereo", 2, stereo, 256), gt::wave("Mono", 1, mono, 4),
                                       gt::wave("Large", 2, large, 5000)}));
    GigOpened o(path.string());
    ASSERT_EQ(o.result, kUsfOk);

    std::unique_ptr<UsfSamp> s(o.importer->newSample(0));
    EXPECT_EQ(s->length, 768u);
    const std::vector<int16_t> frames = gigStreamFrames(*o.importer, s.get(), 100);
    ASSERT_EQ(frames.size(), 768u * 2);
    EXPECT_EQ(frames[0], 0);
    // Frame 256 is the first of the second block, and its right value is 1 * 1000 + 1. It comes
    // out right only if the two mode bytes of that block are skipped.
    EXPECT_EQ(frames[2 * 256 + 1], 1001);
    EXPECT_EQ(frames.back(), 2000 + 511);

    // A mono block has one mode byte: 8 frames, not a length cut short.
    std::unique_ptr<UsfSamp> m(o.importer->newSample(1));
    EXPECT_EQ(m->length, 8u);
    // A step is subtracted from the difference and the difference from the value. From 100 and 0,
    // steps of -1 make the difference 1, 2, 3, 4 and the value 99, 97, 94, 90. Reads of 3 frames
    // cross the border between the two blocks at frame 4.
    EXPECT_EQ(gigStreamFrames(*o.importer, m.get(), 3), (std::vector<int16_t>{99, 97, 94, 90, 5, 6, 7, 8}));

    std::unique_ptr<UsfSamp> l(o.importer->newSample(2));
    EXPECT_EQ(l->length, 5000u);
    const std::vector<int16_t> wide = gigStreamFrames(*o.importer, l.get(), 999);
    ASSERT_EQ(wide.size(), 10000u);
    // The right channel stays one ahead of the left, because its first output already has one
    // difference applied. Reads of 999 frames make the stream go on in the middle of a block
    // several times.
    for (int i = 0; i < 5000; i += 499) {
        EXPECT_EQ(wide[size_t(2 * i)], i);
        EXPECT_EQ(wide[size_t(2 * i + 1)], i + 1);
    }
}

TEST(UsfImportGig, NamesAreBoundedAndNeverInherited)
{
    testsupport::TempDir dir;
    const std::string longName(300, 'x');
    const fs::path path = fs::path(dir.path()) / "names.gig";
    // The two nameless waves follow one that has a name. Neither may end up as "First", the text
    // read last.
    gigWriteFile(path, gt::dls(2, {gt::instrument(longName), gt::instrument(std::string("It\xB4s \xC9t\xE9"))},
                        {gt::wave("First", 1, gt::le16(1)), gt::wave("", 1, gt::le16(2)), gt::wave("", 1, gt::le16(3))}));
    GigOpened o(path.string());
    ASSERT_EQ(o.result, kUsfOk);
    ASSERT_EQ(o.importer->getProgramCount(), 2);
    EXPECT_EQ(std::string(o.importer->getProgramName(0)), std::string(UsfImportGig::kNameLimit, 'x'));
    // Bytes outside ASCII do not survive as they are: 0xB4 comes out as an underscore, 0xC9 as a
    // space, which explains the two spaces in a row, and the 0xE9 at the end leaves nothing.
    EXPECT_STREQ(o.importer->getProgramName(1), "It_s  t");
    ASSERT_EQ(o.importer->getSampleCount(), 3);
    EXPECT_STREQ(o.importer->getSampleName(1), "untitled");
    EXPECT_STREQ(o.importer->getSampleName(2), "untitled(2)");
}

TEST(UsfImportGig, DlsRegionsBecomeZonesAsWritten)
{
    // A plain DLS file: one instrument of four regions over two waves, a
    // velocity split above key 60, each region's own sample settings.
    testsupport::TempDir dir;
    const std::string path = (fs::path(dir.path()) / "plain.dls").string();
    {
        // The file object lives only in this block, so libgig is done with the path before the
        // importer opens it.
        DLS::File file;
        auto wave = [&](const char* name, uint32_t rate, int frames) {
            DLS::Sample* s = file.AddSample();
            s->Channels = 1;
            s->BitDepth = 16;
            s->FrameSize = 2;
            s->SamplesPerSecond = rate;
            s->pInfo->Name = name;
            // Resize counts in frames and works out the bytes from FrameSize, so the format fields
            // have to be set first.
            s->Resize(frames);
            return s;
        };
        DLS::Sample* click = wave("Click", 32000, 64);
        DLS::Sample* tone = wave("Tone", 44100, 1000);
        DLS::Instrument* i = file.AddInstrument();
        i->pInfo->Name = "Plain";
        auto region = [&](DLS::Sample* s, int keyLow, int keyHigh, int velLow, int velHigh, int unity, int tune) {
            DLS::Region* r = i->AddRegion();
            r->SetSample(s);
            r->SetKeyRange(uint16_t(keyLow), uint16_t(keyHigh));
            r->VelocityRange.low = uint16_t(velLow);
            r->VelocityRange.high = uint16_t(velHigh);
            r->UnityNote = uint8_t(unity);
            r->FineTune = int16_t(tune);
            return r;
        };
        region(click, 0, 59, 0, 127, 48, 0);
        DLS::Region* soft = region(tone, 60, 127, 0, 63, 62, 10);
        // The loop is written as a start of 100 and a length of 800. The importer reports the last
        // frame played, 100 + 800 - 1 = 899, which the table below expects.
        DLS::sample_loop_t loop{sizeof(DLS::sample_loop_t), 0, 100, 800};
        soft->AddSampleLoop(&loop);
        DLS::Region* loud = region(click, 60, 127, 64, 127, 60, -20);
        // Attenuation is stored in tenths of a decibel with 16 fraction bits: 6 dB is 60 * 65536 =
        // 6 * 655360. As a factor that is 10^(-6/20), about 0.501.
        loud->SetGain(6 * 655360); // 6 dB down
        region(tone, 0, 127, 0, 0, 60, 0); // no velocity range, as level 1 writers leave it
        file.Save(path);
    }
    GigOpened o(path);
    ASSERT_EQ(o.result, kUsfOk);
    EXPECT_STREQ(o.importer->getFormatLabel(), "GigaSampler 1");
    ASSERT_EQ(o.importer->getProgramCount(), 1);
    EXPECT_STREQ(o.importer->getProgramName(0), "Plain");
    ASSERT_EQ(o.importer->getSampleCount(), 2);
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    const struct
    {
        int keyLow, keyHigh, velLow, velHigh, root, tune;
        const char* wave;
        uint32_t rate;
        float volume;
        // A loop end of 0 marks a region without a loop. Its loop positions are then not compared,
        // and isLooped must be false.
        int loopStart, loopEnd;
    } regions[] = {
        {0, 59, 0, 127, 48, 0, "Click", 32000, 1.0f, 0, 0},
        {60, 127, 0, 63, 62, 10, "Tone", 44100, 1.0f, 100, 899},
        {60, 127, 64, 127, 60, -20, "Click", 32000, 0.501f, 0, 0},
        {0, 127, 0, 127, 60, 0, "Tone", 44100, 1.0f, 0, 0},
    };
    // libgig keeps the regions in the order of their keys: each is found by its ranges.
    ASSERT_EQ(program->getChildCount(), 4);
    for (int32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& r = regions[k];
        UsfProg* zone = nullptr;
        for (int32_t c = 0; c < program->getChildCount() && !zone; ++c) {
            auto* regionNode = static_cast<UsfProg*>(program->getChild(c));
            // Without dimensions a region still becomes a node with one zone below it. The ranges
            // and the voice are read from that child.
            ASSERT_EQ(regionNode->getChildCount(), 1);
            auto* candidate = static_cast<UsfProg*>(regionNode->getChild(0));
            int32_t keyLow, keyHigh, velLow, velHigh;
            candidate->getKeyRange(keyLow, keyHigh);
            candidate->getVelocityRange(velLow, velHigh);
            // The four ranges together are different for each region here, so the match is unique.
            // The region written with velocities 0 to 0 is found only if the importer opened it to
            // 0 to 127.
            if (std::make_tuple(keyLow, keyHigh, velLow, velHigh) == std::make_tuple(r.keyLow, r.keyHigh, r.velLow, r.velHigh))
                zone = candidate;
        }
        ASSERT_NE(zone, nullptr) << "no zone of these ranges";
        UsfVoice* voice = zone->getVoice();
        ASSERT_NE(voice, nullptr);
        EXPECT_STREQ(voice->getSample(0)->getName(), r.wave);
        EXPECT_EQ(voice->getSampleRate(), r.rate);
        EXPECT_EQ(voice->getRootKey(), r.root);
        EXPECT_EQ(voice->getTune(), r.tune);
        EXPECT_NEAR(zone->getTotalVolume(), r.volume, 0.001);
        if (r.loopEnd > 0) {
            EXPECT_EQ(long(voice->getLoopStart(-1)), r.loopStart);
            EXPECT_EQ(long(voice->getLoopEnd(-1)), r.loopEnd);
        }
        EXPECT_EQ(voice->isLooped(), r.loopEnd > 0);
    }
}

namespace {

// A region of a version 2 file: its link chunk, then one dimension region
// per wave index.
Bytes gigRegionBytes(const Bytes& link, int32_t dimensionRegions, int32_t wsmpCentibels = 0)
{
    // The wsmp chunk states its size of 20 bytes and gives a root key of 60. The attenuation is a
    // 32-bit number with 16 fraction bits, written as a zero low half and wsmpCentibels as the
    // high half. The number of entries may differ from the count in the link, which one damage
    // case uses.
    std::vector<Bytes> ewl;
    for (int32_t i = 0; i < dimensionRegions; ++i)
        ewl.push_back(gt::list("LIST", "3ewl", {gt::chunk("wsmp", gt::cat({gt::le32(20), gt::le16(60), gt::le16(0), gt::le16(0), gt::le16(wsmpCentibels),
                                                               gt::le32(0), gt::le32(0)})),
                                            gt::chunk("3ewa", Bytes(140, 0))}));
    // Keys 10 to 20 appear in the importer's messages as "A#-2:G#-1", because key 0 is named C-2.
    // Changing them here means changing the expected texts.
    return gt::list("LIST", "rgn ", {gt::chunk("rgnh", gt::cat({gt::le16(10), gt::le16(20), gt::le16(0), gt::le16(127), gt::le16(0), gt::le16(0)})),
                                 gt::chunk("3lnk", link), gt::list("LIST", "3prg", ewl)});
}

// Builds the link chunk of a version 2 region: the count, five dimension records of 8 bytes and 32
// wave indices, 4 + 40 + 128 = 172 bytes. The count is written as given and is not checked against
// the dimensions, so that a test can make them disagree.
Bytes gigLink2(uint32_t count, std::vector<std::array<uint8_t, 4>> dims, std::vector<int32_t> waves)
{
    Bytes out = gt::le32(count);
    // The table has a fixed size, so unused records are filled with zeros. The wave indices are
    // padded to 32 in the same way, and their padding names wave 0.
    dims.resize(5, {0, 0, 0, 0});
    for (auto& d : dims) {
        out.insert(out.end(), d.begin(), d.end());
        // The number of zones follows from the bits in the second byte: 1 bit gives 2 zones and 6
        // bits give 64, more than the 32 wave indices that follow.
        const Bytes zones = gt::le32(uint32_t(1 << d[1]));
        out.insert(out.end(), zones.begin(), zones.end());
    }
    waves.resize(32, 0);
    for (int32_t w : waves) {
        const Bytes b = gt::le32(uint32_t(w));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// A plain DLS region over keys low to high playing wave 0 at an attenuation
// of `centibels`.
Bytes dlsPlainRegion(int32_t low, int32_t high, int32_t centibels)
{
    // Shifting the centibels by 16 puts them in the whole part of the fixed-point number. 27502,
    // the largest value used here, still fits below the sign bit. The wave link names channel 1
    // and pool entry 0, so the file needs at least one wave.
    return gt::list("LIST", "rgn ", {gt::chunk("rgnh", gt::cat({gt::le16(low), gt::le16(high), gt::le16(0), gt::le16(127), gt::le16(0), gt::le16(0)})),
                                 gt::chunk("wsmp", gt::cat({gt::le32(20), gt::le16(60), gt::le16(0), gt::le32(uint32_t(centibels) << 16),
                                                            gt::le32(0), gt::le32(0)})),
                                 gt::chunk("wlnk", gt::cat({gt::le16(0), gt::le16(0), gt::le32(1), gt::le32(0)}))});
}

// One instrument with one region over a pool of a single two-frame wave, so wave index 0 is the
// only valid one. regionCount goes into the header as given and need not match the list.
Bytes gigOneRegionFile(const Bytes& region, uint32_t regionCount = 1)
{
    return gt::dls(2, {gt::instrument("Inst", {gt::chunk("insh", gt::cat({gt::le32(regionCount), gt::le32(0), gt::le32(0)})),
                                       gt::list("LIST", "lrgn", {region})})},
               {gt::wave("W", 1, gt::cat({gt::le16(1), gt::le16(2)}))});
}

} // namespace

// Each case breaks one thing and states all that follows from it: both result codes, the number of
// zones that remain and the reason told. The first case is the undamaged file, which shows that
// the others fail because of their damage.
TEST(UsfImportGig, DamagedFilesAreRefusedWithoutHanging)
{
    testsupport::TempDir dir;
    const std::array<uint8_t, 4> velocity = {130, 1, 0, 1};
    // `told`: what the program says it was imported without (empty: nothing).
    const struct
    {
        const char* what;
        Bytes bytes;
        // Damage in the regions leaves the open at kUsfOk, because the instrument can still be
        // listed. The open itself is refused when the file has no waves to offer or is not a DLS
        // file.
        int32_t open;
        // What remains decides the code. With one wave index out of two outside the pool, one zone
        // is left and the load is kUsfOk; with none left it is kUsfErrNothingToImport. After a
        // refused open there is no program 0 to find.
        int32_t load;
        int32_t zones;
        // Compared as a part of the text, so one case can name the region and another only the
        // complaint. An empty string is strict: nothing may have been told.
        const char* told;
    } cases[] = {
        {"sound", gigOneRegionFile(gigRegionBytes(gigLink2(2, {velocity}, {0, 0}), 2)), kUsfOk, kUsfOk, 2, ""},
        {"huge region count", gigOneRegionFile(gigRegionBytes(gigLink2(2, {velocity}, {0, 0}), 2), 0xFFFFFFFFu), kUsfOk,
         kUsfOk, 2, "the region list holds 1 of the 4294967295 regions the instrument counts"},
        {"count not the dimensions'", gigOneRegionFile(gigRegionBytes(gigLink2(4, {velocity}, {0, 0, 0, 0}), 4)), kUsfOk,
         kUsfErrNothingToImport, 0, "region A#-2:G#-1 has a damaged table of dimension regions"},
        {"count beyond the table", gigOneRegionFile(gigRegionBytes(gigLink2(64, {{130, 6, 0, 63}}, {}), 2)), kUsfOk,
         kUsfErrNothingToImport, 0, "has a damaged table of dimension regions"},
        {"bits beyond a byte", gigOneRegionFile(gigRegionBytes(gigLink2(2, {{1, 9, 0, 1}}, {0, 0}), 2)), kUsfOk,
         kUsfErrNothingToImport, 0, "has a damaged table of dimension regions"},
        {"shift beyond a byte", gigOneRegionFile(gigRegionBytes(gigLink2(2, {{1, 1, 40, 1}}, {0, 0}), 2)), kUsfOk,
         kUsfErrNothingToImport, 0, "has a damaged table of dimension regions"},
        {"wave index outside the pool", gigOneRegionFile(gigRegionBytes(gigLink2(2, {velocity}, {1, -1}), 2)), kUsfOk,
         kUsfErrNothingToImport, 0, "region A#-2:G#-1 names wave 1, past the 1 wave the file holds"},
        {"one wave index outside", gigOneRegionFile(gigRegionBytes(gigLink2(2, {velocity}, {0, 7}), 2)), kUsfOk, kUsfOk, 1,
         "region A#-2:G#-1 names wave 7, past the 1 wave the file holds"},
        {"attenuation beyond 900 cB", gigOneRegionFile(gigRegionBytes(gigLink2(2, {velocity}, {0, 0}), 2, 901)), kUsfOk,
         kUsfErrNothingToImport, 0, ""},
        {"region list entry damaged", [&] {
             Bytes b = gigOneRegionFile(gigRegionBytes(gigLink2(2, {velocity}, {0, 0}), 2));
             const auto at = std::search(b.begin(), b.end(), std::begin("rgn "), std::end("rgn ") - 1);
             (*(at + 2))++; // "rgn " becomes "rgo "
             return b;
         }(),
         kUsfOk, kUsfErrNothingToImport, 0, "the region list holds 0 of the 1 regions the instrument counts"},
        {"fewer dimension regions than the count", gigOneRegionFile(gigRegionBytes(gigLink2(2, {velocity}, {0, 0}), 1)), kUsfOk,
         kUsfOk, 1, ""},
        // The zone was freed and then given the instrument's velocity response.
        {"plain region attenuated past hearing",
         gt::dls(1, {gt::instrument("Inst", {gt::list("LIST", "lrgn", {dlsPlainRegion(0, 59, 27502), dlsPlainRegion(60, 127, 0)})})},
                 {gt::wave("W", 1, gt::cat({gt::le16(1), gt::le16(2)}))}),
         kUsfOk, kUsfOk, 1, "region C-2:B2 is attenuated by 2750.2 dB, which leaves it silent"},
        {"not DLS", Bytes(64, 'x'), kUsfErrInvalid, kUsfErrNotFound, 0, ""},
        {"no wave pool", gt::list("RIFF", "DLS ", {gt::chunk("vers", Bytes(8, 0))}), kUsfErrInvalid, kUsfErrNotFound, 0, ""},
        {"empty wave pool", gt::dls(2, {gt::instrument("Inst")}, {}), kUsfErrUnsupported, kUsfErrNotFound, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = fs::path(dir.path()) / "damaged.gig";
        gigWriteFile(path, c.bytes);
        GigOpened o(path.string());
        EXPECT_EQ(o.result, c.open);
        UsfBank bank;
        // Called even after a refused open, where it must return an error code from an importer
        // that holds no programs.
        EXPECT_EQ(o.importer->UsfLoadProgram(0, &bank), c.load);
        int32_t zones = 0;
        std::string told;
        for (int32_t p = 0; p < bank.getProgramCount(); ++p) {
            UsfProg* program = bank.getProgram(p);
            // Walks the leaves from the first, and counts those with a voice. An empty program or
            // region therefore adds nothing, and the loop also holds for a program without
            // children.
            for (UsfProg* z = program->nextLeaf(nullptr); z; z = program->nextLeaf(z))
                zones += z->getVoice() ? 1 : 0;
            for (const std::string& why : program->leftOutSamples)
                told += why + "; ";
        }
        EXPECT_EQ(zones, c.zones);
        if (c.told[0])
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
        else
            EXPECT_EQ(told, "");
    }
}

namespace {

// The file again with its instrument list cut after n bytes: the chunks in
// it keep the sizes they claimed, the list and the file are resized.
Bytes gigCutInstruments(const Bytes& whole, size_t n)
{
    std::vector<Bytes> parts;
    size_t at = 12;
    while (at + 8 <= whole.size()) {
        const uint32_t size = whole[at + 4] | whole[at + 5] << 8 | whole[at + 6] << 16 | uint32_t(whole[at + 7]) << 24;
        // Includes the pad byte of an odd chunk, and stops at the end of the file if a chunk
        // claims more than there is.
        const size_t end = std::min(whole.size(), at + 8 + size + (size & 1));
        if (std::memcmp(&whole[at], "LIST", 4) == 0 && std::memcmp(&whole[at + 8], "lins", 4) == 0) {
            // The body starts after the id, the size and the form type, 12 bytes in. A larger n
            // than the body holds keeps all of it, so callers can count n up to the size of the
            // file.
            const size_t keep = std::min(n, end - at - 12);
            parts.push_back(gt::list("LIST", "lins", {Bytes(whole.begin() + std::ptrdiff_t(at + 12),
                                                             whole.begin() + std::ptrdiff_t(at + 12 + keep))}));
        } else {
            parts.emplace_back(whole.begin() + std::ptrdiff_t(at), whole.begin() + std::ptrdiff_t(end));
        }
        at = end;
    }
    return gt::list("RIFF", "DLS ", parts);
}

// Goes through all that an open file offers, so that a bad offset or length has a chance to show.
// A refused open is a valid outcome and ends the function.
void gigReadEverything(const std::string& path)
{
    GigOpened o(path);
    if (o.result != kUsfOk)
        return;
    for (int32_t p = 0; p < o.importer->getProgramCount(); ++p) {
        UsfBank bank;
        const int32_t result = o.importer->UsfLoadProgram(p, &bank);
        // Cut instruments may load in part or leave nothing to import. Another code would mean
        // that the damage was taken for something else. ASSERT leaves only this function, so the
        // caller goes on with its next cut.
        ASSERT_TRUE(result == kUsfOk || result == kUsfErrNothingToImport);
    }
    for (int32_t s = 0; s < o.importer->getSampleCount(); ++s) {
        std::unique_ptr<UsfSamp> sample(o.importer->newSample(s));
        // A stream may end early in a cut file but must not deliver more than the sample's length:
        // a mono wave of 2 frames gives at most 2 values.
        ASSERT_LE(gigStreamFrames(*o.importer, sample.get()).size(), size_t(sample->length) * sample->channels);
    }
}

} // namespace

TEST(UsfImportGig, CutFilesAreReadWithoutHarm)
{
    GigStandardFile f;
    std::ifstream in(f.path, std::ios::binary);
    const Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Bytes small = gigOneRegionFile(gigRegionBytes(gigLink2(2, {{130, 1, 0, 1}}, {0, 0}), 2));
    const fs::path path = fs::path(f.dir.path()) / "cut.gig";
    // The small file is cut in two ways at each step: the whole file at that byte, then just its
    // instrument list. Steps of 7 bytes reach into most of its small chunks.
    for (size_t cut = 0; cut < small.size(); cut += 7) {
        SCOPED_TRACE(cut);
        gigWriteFile(path, Bytes(small.begin(), small.begin() + std::ptrdiff_t(cut)));
        gigReadEverything(path.string());
        gigWriteFile(path, gigCutInstruments(small, cut));
        gigReadEverything(path.string());
    }
    // The standard bank is much larger and has dimensions, articulation and several instruments,
    // so its list is cut in wider steps of 499 bytes.
    for (size_t cut = 0; cut < whole.size(); cut += 499) {
        SCOPED_TRACE(cut);
        gigWriteFile(path, gigCutInstruments(whole, cut));
        gigReadEverything(path.string());
    }
}

namespace {

// Where the chunk "LIST <form>" starts among the file's top-level chunks.
size_t gigTopList(const Bytes& whole, const char* form)
{
    for (size_t at = 12; at + 12 <= whole.size();) {
        const uint32_t size = whole[at + 4] | whole[at + 5] << 8 | whole[at + 6] << 16 | uint32_t(whole[at + 7]) << 24;
        if (std::memcmp(&whole[at], "LIST", 4) == 0 && std::memcmp(&whole[at + 8], form, 4) == 0)
            return at;
        at += 8 + size + (size & 1);
    }
    return 0;
}

} // namespace

TEST(UsfImportGig, AFileCutInItsWavePoolIsRefusedNamingWhatWasLost)
{
    GigStandardFile f;
    std::ifstream in(f.path, std::ios::binary);
    const Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t pool = gigTopList(whole, "wvpl");
    ASSERT_GT(pool, 0u);
    // The size counts from after the id and size fields, hence the 8. The top byte is left out,
    // which holds for pools below 16 MB.
    const size_t poolEnd = pool + 8 + (whole[pool + 4] | whole[pool + 5] << 8 | size_t(whole[pool + 6]) << 16);
    const fs::path path = fs::path(f.dir.path()) / "cut.gig";
    // Cuts inside the first wave's data, in the middle of the pool and a
    // few bytes before its end, where only the last wave is cut short.
    for (const size_t cut : {pool + 200, (pool + poolEnd) / 2, poolEnd - 6}) {
        SCOPED_TRACE(cut);
        gigWriteFile(path, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
        GigOpened o(path.string());
        EXPECT_EQ(o.result, kUsfErrInvalid);
        const std::string& why = o.importer->getOpenDetail();
        EXPECT_NE(why.find("The wave pool claims "), std::string::npos) << why;
        // The message must give the bytes of the pool that are left, without its own 8 bytes of id
        // and size: a cut at pool + 200 leaves 192.
        EXPECT_NE(why.find("but the file holds only " + std::to_string(cut - pool - 8)), std::string::npos) << why;
        EXPECT_NE(why.find("Lost or cut short: "), std::string::npos) << why;
        EXPECT_EQ(o.importer->getProgramCount(), 0);
        UsfBank bank;
        EXPECT_NE(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
        // A refused file must not leave half a program behind, and the error detail has to be
        // there without a load.
        EXPECT_EQ(bank.getProgramCount(), 0);
    }
    // Only the missing pad byte of the last chunk: nothing is lost.
    Bytes padded = gt::dls(2, {gt::instrument("Inst")}, {gt::wave("w1", 1, Bytes(8, 0)), gt::wave("w2", 1, Bytes(3, 0))});
    // The last wave has 3 data bytes, an odd number, so the file ends with one byte of padding.
    // Dropping it leaves the sizes one byte larger than the file, and that alone must not count as
    // a cut.
    gigWriteFile(path, Bytes(padded.begin(), padded.end() - 1));
    EXPECT_EQ(GigOpened(path.string()).result, kUsfOk);
}

TEST(UsfImportGig, ADlsFileCutInAWaveNamesThatWave)
{
    testsupport::TempDir dir;
    const fs::path path = fs::path(dir.path()) / "cut.dls";
    const Bytes whole = gt::dls(1, {gt::instrument("Inst")},
                                {gt::wave("w1", 1, Bytes(400, 1)), gt::wave("w2", 1, Bytes(400, 2)),
                                 gt::wave("w3", 1, Bytes(400, 3))});
    // The cut falls in w2's data: w3 never comes.
    const size_t w2 = std::string(whole.begin(), whole.end()).find("w2");
    ASSERT_NE(w2, std::string::npos);
    // The wave's name is found as text, which is unambiguous because the data consists of the
    // bytes 1, 2 and 3 alone. A hundred bytes further lies within the 400 bytes of data that
    // follow the name.
    gigWriteFile(path, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(w2 + 100)));
    GigOpened o(path.string());
    EXPECT_EQ(o.result, kUsfErrInvalid);
    const std::string& why = o.importer->getOpenDetail();
    EXPECT_NE(why.find("Lost or cut short: \"w2\""), std::string::npos) << why;
    // The detail must speak of the wave that was cut, and not blame a format field that could not
    // be read because of the cut.
    EXPECT_EQ(why.find("sample rate"), std::string::npos) << why;
}

TEST(UsfImportGig, ADamagedInstrumentListNamesWhatItLeftOut)
{
    // Two instruments, the first of two regions, as libgig writes them; then
    // one chunk id of the instrument list damaged at a time.
    testsupport::TempDir dir;
    const std::string sound = (fs::path(dir.path()) / "sound.dls").string();
    {
        DLS::File file;
        DLS::Sample* s = file.AddSample();
        s->Channels = 1;
        s->BitDepth = 16;
        s->FrameSize = 2;
        s->SamplesPerSecond = 44100;
        s->pInfo->Name = "Wave";
        s->Resize(100);
        // Gives each instrument one region for each pair of keys, all over the same wave. The
        // cases below count on this: two regions in "First", one in "Second".
        auto instrument = [&](const char* name, std::vector<std::pair<int, int>> keys) {
            DLS::Instrument* i = file.AddInstrument();
            i->pInfo->Name = name;
            for (auto [low, high] : keys) {
                DLS::Region* r = i->AddRegion();
                r->SetSample(s);
                r->SetKeyRange(uint16_t(low), uint16_t(high));
            }
        };
        instrument("First", {{0, 59}, {60, 127}});
        instrument("Second", {{0, 127}});
        file.Save(sound);
    }
    std::ifstream in(sound, std::ios::binary);
    // Braces keep this from being taken for a function declaration. The iterators cannot turn into
    // bytes, so the vector is still filled from the range.
    const Bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The file with the last byte of the n-th `id` after the instrument list's start changed.
    auto damaged = [&](const char* id, int n) {
        const std::string text(whole.begin(), whole.end());
        // The search starts at the instrument list and goes on 4 bytes after each hit, so an id
        // that also occurs earlier in the file is not counted.
        size_t at = text.find("lins");
        for (int k = 0; k < n && at != std::string::npos; ++k)
            at = text.find(id, at + 4);
        EXPECT_NE(at, std::string::npos) << id;
        Bytes b = whole;
        // Flipping one bit makes the id unknown and leaves all sizes as they were: "INAM" becomes
        // "INAI" and "lrgn" becomes "lrgj". Readers can still step over the chunk, so nothing but
        // its content is lost.
        b[at + 3] ^= 0x04;
        return b;
    };
    const struct
    {
        const char* what;
        Bytes bytes;
        std::vector<std::string> listed;
        const char* told;
        // Damage to the list as a whole must be told with each program, since the user may load
        // just one of them. Damage inside one instrument is told by that program alone, and then
        // only the joined texts are searched.
        bool byEvery; // program loaded, or by one
    } cases[] = {
        {"sound", whole, {"First", "Second"}, "", true},
        {"first instrument's list", damaged("ins ", 1), {"Second"},
         "the file is damaged: the file counts 2 instruments, its instrument list holds 1", true},
        {"first instrument's name", damaged("INAM", 1), {"Second"},
         "the file is damaged: the name of instrument 1 of the list is damaged, so it cannot be listed", true},
        {"second instrument's region list", damaged("lrgn", 2), {"First", "Second"},
         "the instrument counts 1 region but has no region list: it is damaged", false},
        // The second list's instrument loaded no region of its own.
        {"two instrument lists",
         gt::list("RIFF", "DLS ", {gt::chunk("vers", Bytes(8, 0)),
                                   gt::list("LIST", "lins", {gt::instrument("First", {gt::list("LIST", "lrgn", {dlsPlainRegion(0, 127, 0)})})}),
                                   gt::list("LIST", "lins", {gt::instrument("Second", {gt::list("LIST", "lrgn", {dlsPlainRegion(0, 127, 0)})})}),
                                   gt::list("LIST", "wvpl", {gt::wave("W", 1, gt::cat({gt::le16(1), gt::le16(2)}))})}),
         {"First", "Second"}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = fs::path(dir.path()) / "damaged.dls";
        gigWriteFile(path, c.bytes);
        GigOpened o(path.string());
        ASSERT_EQ(o.result, kUsfOk);
        std::vector<std::string> listed;
        for (int32_t p = 0; p < o.importer->getProgramCount(); ++p)
            listed.push_back(o.importer->getProgramName(p));
        EXPECT_EQ(listed, c.listed);
        std::string toldAll;
        for (int32_t p = 0; p < o.importer->getProgramCount(); ++p) {
            UsfBank bank;
            const int32_t result = o.importer->UsfLoadProgram(p, &bank);
            std::string told;
            // The program is in the bank even when the load reports nothing to import, because its
            // list of reasons is the only place where the loss is explained.
            if (bank.getProgramCount() > 0)
                for (const std::string& why : bank.getProgram(0)->leftOutSamples)
                    told += why + "; ";
            // A program with nothing left to import still says why.
            if (result != kUsfOk || !bank.getProgram(0)->getFirstChild())
                EXPECT_NE(told, "") << listed[size_t(p)];
            // Joins what all programs told. For a sound file the sum must be empty, so a needless
            // warning in one program fails the case as well.
            toldAll += told;
            if (c.told[0] && c.byEvery)
                EXPECT_NE(told.find(c.told), std::string::npos) << told;
        }
        if (c.told[0])
            EXPECT_NE(toldAll.find(c.told), std::string::npos) << toldAll;
        else
            EXPECT_EQ(toldAll, "");
    }
}
