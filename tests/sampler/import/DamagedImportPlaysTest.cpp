// DLS and SoundFont files, plain and damaged, imported and played by the
// built Tessel.so beside what FluidSynth and libgig's dump make of the same
// file: a plain DLS answers velocity as the standard's default connection
// has it, each region plays the wave its own cue names, and a zone lost to
// damage is named with its reason while the rest of the program plays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "GigTestFile.h"
#include "SoundFontPlaySupport.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/SourcePath.h"

namespace damagedimportplaystest {

namespace fs = std::filesystem;

namespace {

using namespace soundfontplay;

constexpr int32_t kToneKeys[] = {36, 60, 90};
constexpr int32_t kVelocities[] = {127, 96, 64, 32, 10};

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The offset of the first chunk of that id in a RIFF file, or 0.
size_t chunkAt(const std::vector<uint8_t>& bytes, const char* id)
{
    for (size_t at = 12; at + 8 <= bytes.size(); ++at)
        if (std::memcmp(&bytes[at], id, 4) == 0)
            return at;
    return 0;
}

double hzOfKey(int32_t key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// A plain DLS file written by libgig: instruments "Tones" (and "Tones 2"
// with `instruments` 2) of three regions, each playing a sine at its root
// key 36, 60 or 90 over the keys around it.
void writeTones(const fs::path& path, int32_t instruments = 1)
{
    DLS::File dls;
    std::vector<DLS::Sample*> waves;
    std::vector<std::vector<int16_t>> frames;
    for (int32_t key : kToneKeys) {
        DLS::Sample* w = dls.AddSample();
        w->pInfo->Name = "tone" + std::to_string(key);
        w->Channels = 1;
        w->BitDepth = 16;
        w->FrameSize = 2;
        w->SamplesPerSecond = 44100;
        std::vector<int16_t> f(44100);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = int16_t(std::lround(10000 * std::sin(2 * M_PI * hzOfKey(key) * double(i) / 44100.0)));
        w->Resize(f.size());
        waves.push_back(w);
        frames.push_back(std::move(f));
    }
    for (int32_t n = 0; n < instruments; ++n) {
        DLS::Instrument* instrument = dls.AddInstrument();
        instrument->pInfo->Name = n == 0 ? "Tones" : "Tones " + std::to_string(n + 1);
        instrument->MIDIProgram = uint32_t(n);
        const int32_t ranges[3][2] = {{0, 48}, {49, 78}, {79, 127}};
        for (int32_t k = 0; k < 3; ++k) {
            DLS::Region* r = instrument->AddRegion();
            r->SetSample(waves[size_t(k)]);
            r->SetKeyRange(uint16_t(ranges[k][0]), uint16_t(ranges[k][1]));
            r->UnityNote = uint8_t(kToneKeys[k]);
            DLS::sample_loop_t loop{sizeof(DLS::sample_loop_t), 0, 0, 44100};
            r->AddSampleLoop(&loop);
        }
    }
    dls.Save(path.string());
    for (size_t k = 0; k < waves.size(); ++k)
        waves[k]->Write(frames[k].data(), frames[k].size());
}

// What libgig's dump links each region of the first instrument to: its
// key range and its wave's name, empty for no valid wave.
std::map<std::pair<int32_t, int32_t>, std::string> dumpedRegions(const fs::path& path)
{
    std::map<std::pair<int32_t, int32_t>, std::string> regions;
    const std::regex line(R"re(Region \d+\) (?:Sample: "([^"]*)"|<NO_VALID_SAMPLE_REFERENCE>).*KeyRange=(\d+)-(\d+))re");
    std::istringstream in(gigtest::toolOutput("dlsdump '" + path.string() + "' 2>/dev/null"));
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_search(text, m, line))
            regions[{std::stoi(m[2]), std::stoi(m[3])}] = m[1].str();
    return regions;
}

// What the import makes of each region: its key range and its wave's name.
std::map<std::pair<int32_t, int32_t>, std::string> importedRegions(UsfProg* program)
{
    std::map<std::pair<int32_t, int32_t>, std::string> regions;
    for (int32_t c = 0; c < program->getChildCount(); ++c) {
        auto* region = static_cast<UsfProg*>(program->getChild(c));
        int32_t low = 0, high = 0;
        region->getKeyRange(low, high);
        for (UsfProg* z = region->nextLeaf(nullptr); z; z = region->nextLeaf(z))
            if (UsfVoice* v = z->getVoice(); v && v->getSample(0))
                regions[{low, high}] = v->getSample(0)->getName();
    }
    return regions;
}

class DamagedImportPlays : public ImportPlayFixture
{
protected:
    // Opens the file with the importer of its kind; the open's result.
    int32_t openAs(int32_t typeCode, const fs::path& file)
    {
        path = file.string();
        UsfLib lib;
        importer.reset(lib.newFileImport(typeCode));
        bank = std::make_unique<UsfBank>();
        return importer ? importer->UsfOpenFile(path.c_str()) : kUsfErrCannotOpen;
    }

    // Imports program `n` into program 0, hands it to the module and answers
    // what the import told the user.
    std::vector<std::string> importTelling(int32_t n, int32_t typeCode)
    {
        testsupport::recordAlerts();
        UsfProg* program = load(n);
        EXPECT_NE(program, nullptr);
        if (program)
            ImportPlayFixture::importAndHandOver(program, typeCode);
        std::vector<std::string> told = testsupport::recordedAlerts();
        setQuestionAlertFunction(previousAlerts);
        return told;
    }

    // The open file's program of that name, or -1.
    int32_t programNamed(const char* name)
    {
        for (int32_t i = 0; i < importer->getProgramCount(); ++i)
            if (std::string(importer->getProgramName(i)) == name)
                return i;
        return -1;
    }

    // The pitch of a key held for a second, in Hz; 0 for none.
    double pitchOf(int32_t key, double expected)
    {
        const std::vector<float> out = play(key, 44100);
        const double period = periodNear(out, 4410, 16384, kPlayRate / expected);
        return period > 0.0 ? kPlayRate / period : 0.0;
    }

    const FQuestionAlertFunction previousAlerts = getQuestionAlertFunction();
};

} // namespace

// The standard's default connection lowers a note by 40 log10(v / 127) dB;
// FluidSynth plays the same file so, and so does the import of its plain
// regions, in each instrument.
TEST_F(DamagedImportPlays, APlainDlsAnswersVelocityAsFluidSynthPlaysIt)
{
    const fs::path file = fs::path(home.path()) / "tones.dls";
    writeTones(file, 2);
    FluidPlayer fluid(file.c_str());
    ASSERT_EQ(openAs(kUsfFileGiga, file), kUsfOk);
    ASSERT_EQ(importer->getProgramCount(), 2);
    for (int32_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(importer->getProgramName(n));
        ASSERT_TRUE(fluid.select(0, n));
        bank = std::make_unique<UsfBank>();
        ASSERT_EQ(importTelling(n, kUsfFileGiga), std::vector<std::string>{});
        const double theirsLoud = rms(fluid.play(60, 22050, 127), 4410, 17640);
        const double oursLoud = rms(play(60, 22050, 127), 4410, 17640);
        ASSERT_GT(theirsLoud, 0.0);
        ASSERT_GT(oursLoud, 0.0);
        for (const int32_t velocity : kVelocities) {
            SCOPED_TRACE("velocity " + std::to_string(velocity));
            const double theirs = decibels(rms(fluid.play(60, 22050, velocity), 4410, 17640) / theirsLoud);
            const double ours = decibels(rms(play(60, 22050, uint8_t(velocity)), 4410, 17640) / oursLoud);
            EXPECT_NEAR(theirs, 40.0 * std::log10(velocity / 127.0), 0.3);
            EXPECT_NEAR(ours, theirs, 0.5);
        }
    }
}

namespace {

const char* const kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Where TimGM6mb keeps the first generator of a sample: the tenth of the
// first instrument zone, "Flute TB"'s on keys up to 60.
size_t firstSampleGenerator(const std::vector<uint8_t>& bytes)
{
    const size_t generators = chunkAt(bytes, "igen");
    const size_t at = generators + 8 + 4 * 9;
    return generators > 0 && (bytes[at] | bytes[at + 1] << 8) == 53 ? at : 0;
}

// A DLS file of one instrument "Tone" over one looped sine at key 60, whose
// region (or instrument) has a connection from velocity to attenuation
// along the concave curve of that depth in dB; none for NaN.
std::vector<uint8_t> velocityConnectionDls(double regionDecibels, double instrumentDecibels)
{
    namespace gt = gigtest;
    gt::Bytes data;
    for (int32_t i = 0; i < 44100; ++i) {
        const auto v = int16_t(std::lround(10000 * std::sin(2 * M_PI * hzOfKey(60) * i / 44100.0)));
        data.push_back(uint8_t(v)), data.push_back(uint8_t(uint16_t(v) >> 8));
    }
    const gt::Bytes sampler = gt::cat({gt::le32(20), gt::le16(60), gt::le16(0), gt::le32(0), gt::le32(0), gt::le32(1),
                                       gt::le32(16), gt::le32(0), gt::le32(0), gt::le32(44100)});
    auto connection = [](double decibels) {
        // Source velocity, no control, destination attenuation, concave; its scale in 1/65536 cB.
        return gt::list("LIST", "lart", {gt::chunk("art1", gt::cat({gt::le32(8), gt::le32(1), gt::le16(2), gt::le16(0), gt::le16(1),
                                                                    gt::le16(1), gt::le32(uint32_t(int32_t(std::lround(-decibels * 655360.0))))}))});
    };
    std::vector<gt::Bytes> region = {gt::chunk("rgnh", gt::cat({gt::le16(0), gt::le16(127), gt::le16(0), gt::le16(127), gt::le16(0), gt::le16(0)})),
                                     gt::chunk("wsmp", sampler), gt::chunk("wlnk", gt::cat({gt::le16(0), gt::le16(0), gt::le32(1), gt::le32(0)}))};
    if (!std::isnan(regionDecibels))
        region.push_back(connection(regionDecibels));
    std::vector<gt::Bytes> instrument = {gt::chunk("insh", gt::cat({gt::le32(1), gt::le32(0), gt::le32(0)})),
                                         gt::list("LIST", "lrgn", {gt::list("LIST", "rgn ", region)})};
    if (!std::isnan(instrumentDecibels))
        instrument.push_back(connection(instrumentDecibels));
    return gt::list("RIFF", "DLS ", {gt::chunk("colh", gt::le32(1)), gt::chunk("vers", gt::cat({gt::le16(0), gt::le16(1), gt::le16(0), gt::le16(0)})),
                                     gt::list("LIST", "lins", {gt::instrument("Tone", instrument)}),
                                     gt::chunk("ptbl", gt::cat({gt::le32(8), gt::le32(1), gt::le32(0)})),
                                     gt::list("LIST", "wvpl", {gt::list("LIST", "wave", {gt::fmt(1, 44100), gt::chunk("wsmp", sampler), gt::chunk("data", data)})})});
}

} // namespace

// A region's or an instrument's own connection from velocity to
// attenuation plays its depth along the concave curve, as FluidSynth plays
// its velocity modulator at that depth: a DLS file in FluidSynth keeps the
// default modulator whatever its connections say, so it is given theirs.
TEST_F(DamagedImportPlays, ADlsVelocityConnectionPlaysItsOwnDepth)
{
    const double none = std::nan("");
    // `within`: dB. A depth below 48 dB is a curve flatter than the
    // velocity itself, which the zone's curves follow only to half a dB.
    const struct
    {
        const char* what;
        double region, instrument, depth, within;
    } cases[] = {
        {"the default", none, none, 96.0, 0.25},
        {"region, 48 dB", 48.0, none, 48.0, 0.25},
        {"region, 72 dB", 72.0, none, 72.0, 0.25},
        {"instrument, 24 dB", none, 24.0, 24.0, 0.6},
        {"region over instrument", 72.0, 24.0, 72.0, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = fs::path(home.path()) / "velocity.dls";
        writeBytes(file, velocityConnectionDls(c.region, c.instrument));
        FluidPlayer fluid(file.c_str());
        ASSERT_TRUE(fluid.select(0, 0));
        ASSERT_TRUE(fluid.setVelocityDepth(10.0 * c.depth));
        ASSERT_EQ(openAs(kUsfFileGiga, file), kUsfOk);
        bank = std::make_unique<UsfBank>();
        ASSERT_EQ(importTelling(0, kUsfFileGiga), std::vector<std::string>{});
        const double theirsLoud = rms(fluid.play(60, 22050, 127), 4410, 17640);
        const double oursLoud = rms(play(60, 22050, 127), 4410, 17640);
        ASSERT_GT(theirsLoud, 0.0);
        ASSERT_GT(oursLoud, 0.0);
        for (const int32_t velocity : {96, 64, 32, 10}) {
            SCOPED_TRACE("velocity " + std::to_string(velocity));
            const double theirs = decibels(rms(fluid.play(60, 22050, velocity), 4410, 17640) / theirsLoud);
            const double ours = decibels(rms(play(60, 22050, uint8_t(velocity)), 4410, 17640) / oursLoud);
            EXPECT_NEAR(theirs, c.depth / 96.0 * 40.0 * std::log10(velocity / 127.0), 0.3);
            EXPECT_NEAR(ours, theirs, c.within);
        }
    }
}

// One damaged cue of the pool table loses its own region, named, and no
// other: each region links the wave libgig's dump links it to and plays it
// at its pitch.
TEST_F(DamagedImportPlays, EachRegionPlaysTheWaveItsCueNames)
{
    const fs::path intact = fs::path(home.path()) / "tones.dls";
    writeTones(intact);
    const std::vector<uint8_t> bytes = readBytes(intact);
    const size_t table = chunkAt(bytes, "ptbl");
    ASSERT_GT(table, 0u);
    const struct
    {
        int32_t cue;
        uint32_t offset;
        const char* told;
    } cases[] = {
        {-1, 0, ""},
        {0, 0x7FFFFFFF, "region C-2:C2 names entry 0 of the pool table, whose offset 2147483647 is no wave's"},
        {1, 12345, "region C#2:F#4 names entry 1 of the pool table, whose offset 12345 is no wave's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("cue " + std::to_string(c.cue));
        std::vector<uint8_t> damaged = bytes;
        if (c.cue >= 0)
            std::memcpy(&damaged[table + 16 + 4 * size_t(c.cue)], &c.offset, 4);
        const fs::path file = fs::path(home.path()) / ("cue" + std::to_string(c.cue) + ".dls");
        writeBytes(file, damaged);
        const auto dumped = dumpedRegions(file);
        ASSERT_EQ(dumped.size(), 3u);
        ASSERT_EQ(openAs(kUsfFileGiga, file), kUsfOk);
        const std::vector<std::string> told = importTelling(0, kUsfFileGiga);
        UsfProg* program = bank->getProgram(0);
        ASSERT_NE(program, nullptr);
        const auto imported = importedRegions(program);
        for (const auto& [keys, wave] : dumped) {
            SCOPED_TRACE("keys " + std::to_string(keys.first) + " to " + std::to_string(keys.second));
            if (wave.empty()) {
                EXPECT_EQ(imported.count(keys), 0u);
            } else {
                ASSERT_EQ(imported.count(keys), 1u);
                EXPECT_EQ(imported.at(keys), wave);
            }
        }
        if (c.told[0]) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find("Program \"Tones\" imported without them: "), std::string::npos) << told[0];
            EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
        } else {
            EXPECT_EQ(told, std::vector<std::string>{});
        }
        for (size_t k = 0; k < 3; ++k) {
            const int32_t key = kToneKeys[k];
            SCOPED_TRACE("key " + std::to_string(key));
            if (int32_t(k) == c.cue)
                EXPECT_LT(level(play(key, 22050)), 1e-4) << "a region without its wave sounds";
            else
                EXPECT_NEAR(1200.0 * std::log2(pitchOf(key, hzOfKey(key)) / hzOfKey(key)), 0.0, 5.0);
        }
    }
}

// Regions of waves the sampler cannot play, or linked or keyed wrongly, and
// a wave whose data claims past its list: each is left out, named by what
// the file calls it, and the region that is sound plays.
TEST_F(DamagedImportPlays, EveryRegionLeftOutIsNamedWithItsReason)
{
    const fs::path corpus = testsupport::sourcePath("fuzz/corpus/GigImport");
    const struct
    {
        const char* file;
        int32_t soundKey; // a key that still sounds, or -1
        std::vector<std::string> told;
    } cases[] = {
        {"bad-formats.dls",
         100,
         {"Program \"Formats\" imported without them: ",
          "region C-2:F#0: wave \"None\" has 0 channels, where one or two can be played",
          "region G0:C3: wave \"Odd\" has 7 bits a sample, where 16 or 24 can be played",
          "region E6:D#1 has its keys the wrong way round (100 to 39)",
          "region C#3:F#5 names entry 999 of the pool table, past the 3 it holds"}},
        {"data-overclaim.dls",
         -1,
         {"Program \"Over\" left out: ",
          "wave \"tone60\": its data claims 10000400 bytes, but its wave holds only"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = fs::path(home.path()) / c.file;
        fs::copy_file(corpus / c.file, file, fs::copy_options::overwrite_existing);
        ASSERT_EQ(openAs(kUsfFileGiga, file), kUsfOk);
        testsupport::recordAlerts();
        UsfProg* program = load(0);
        std::vector<UsfProgramItem> items{item(program)};
        if (!program) {
            // A program that lost every region arrives with the reasons.
            items[0].name = importer->getProgramName(0);
            std::string why;
            for (const std::string& w : bank->getProgram(bank->getProgramCount() - 1)->leftOutSamples)
                why += (why.empty() ? "" : "; ") + w;
            items[0].failure = why;
        }
        auto imports = context(0, kUsfImportReplace, true, {}, kUsfFileGiga);
        EXPECT_EQ(importUsfPrograms(*imports, items, false), c.soundKey >= 0);
        const std::vector<std::string> told = testsupport::recordedAlerts();
        setQuestionAlertFunction(previousAlerts);
        ASSERT_EQ(told.size(), 1u);
        for (const std::string& part : c.told)
            EXPECT_NE(told[0].find(part), std::string::npos) << told[0];
        if (c.soundKey < 0)
            continue;
        void* data = nullptr;
        const int32_t size = sampler->getChunk(&data, true);
        ASSERT_GT(size, 0);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(size), data), 1);
        // The seeds' waves are short ramps: their peak shows them.
        const std::vector<float> out = play(c.soundKey, 4410);
        EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.01f) << "the sound region is silent";
    }
}

// TimGM6mb with the first zone of "Flute TB" naming a sample the file lacks:
// FluidSynth refuses the file; the import says which zone went and why,
// and the other zones play as FluidSynth plays the intact file.
TEST_F(DamagedImportPlays, ASoundFontZoneNamingAMissingSampleIsNamed)
{
    if (!fs::exists(kTimGm))
        GTEST_SKIP() << kTimGm << " is not installed";
    std::vector<uint8_t> bytes = readBytes(kTimGm);
    const size_t sampleId = firstSampleGenerator(bytes);
    ASSERT_GT(sampleId, 0u);
    const uint16_t missing = 60000;
    std::memcpy(&bytes[sampleId + 2], &missing, 2);
    const fs::path file = fs::path(home.path()) / "damaged.sf2";
    writeBytes(file, bytes);

    {
        FluidPlayer refusing(file.c_str());
        EXPECT_FALSE(refusing.select(0, 73)) << "FluidSynth took the damaged file";
    }
    FluidPlayer fluid(kTimGm);
    ASSERT_TRUE(fluid.select(0, 73));
    ASSERT_EQ(openAs(kUsfFileSoundFont, file), kUsfOk);
    const int32_t flute = programNamed("Flute TB");
    ASSERT_GE(flute, 0);
    const std::vector<std::string> told = importTelling(flute, kUsfFileSoundFont);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Program \"Flute TB\" imported without them: zone 1 of instrument \"Flute TB\" names "
                           "sample 60000, past the "),
              std::string::npos)
        << told[0];
    EXPECT_LT(level(play(48, 22050)), 1e-4) << "the lost zone's keys sound";
    const std::vector<float> damaged = play(72, 22050);
    const double theirs = rms(fluid.play(72, 22050), 2205, 11025);
    // The intact file's program, as the importer plays it.
    ASSERT_EQ(openAs(kUsfFileSoundFont, kTimGm), kUsfOk);
    ASSERT_EQ(importTelling(flute, kUsfFileSoundFont), std::vector<std::string>{});
    const std::vector<float> intact = play(72, 22050);
    ASSERT_GT(theirs, 0.0);
    EXPECT_NEAR(decibels(rms(damaged, 2205, 11025) / rms(intact, 2205, 11025)), 0.0, 0.1)
        << "a zone the damage left sounds otherwise";
}

// TimGM6mb with the first zone of "Flute TB" giving an undefined generator
// where its sample was: FluidSynth discards the generator with a warning;
// the import names what it discarded, and the program plays as FluidSynth
// plays it.
TEST_F(DamagedImportPlays, ASoundFontGeneratorOfNoDefinedNumberIsNamed)
{
    if (!fs::exists(kTimGm))
        GTEST_SKIP() << kTimGm << " is not installed";
    std::vector<uint8_t> bytes = readBytes(kTimGm);
    const size_t sampleId = firstSampleGenerator(bytes);
    ASSERT_GT(sampleId, 0u);
    bytes[sampleId] = 70;
    const fs::path file = fs::path(home.path()) / "undefined.sf2";
    writeBytes(file, bytes);

    FluidPlayer fluid(file.c_str());
    ASSERT_TRUE(fluid.select(0, 73)) << "FluidSynth refused the file";
    ASSERT_EQ(openAs(kUsfFileSoundFont, file), kUsfOk);
    const int32_t flute = programNamed("Flute TB");
    ASSERT_GE(flute, 0);
    const std::vector<std::string> told = importTelling(flute, kUsfFileSoundFont);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Program \"Flute TB\" imported without them: zone 1 of instrument \"Flute TB\": "
                           "generator 70, which the standard does not define, is discarded"),
              std::string::npos)
        << told[0];
    // Key 48 lay in the zone: FluidSynth leaves it silent too.
    EXPECT_LT(rms(fluid.play(48, 22050), 2205, 11025), 1e-4);
    EXPECT_LT(rms(play(48, 22050), 2205, 11025), 1e-4) << "a key FluidSynth leaves silent sounds";
    // Key 72, of another zone, plays as each plays it from the intact file.
    const double theirs = rms(fluid.play(72, 22050), 2205, 11025);
    const double ours = rms(play(72, 22050), 2205, 11025);
    FluidPlayer intactFluid(kTimGm);
    ASSERT_TRUE(intactFluid.select(0, 73));
    ASSERT_EQ(openAs(kUsfFileSoundFont, kTimGm), kUsfOk);
    ASSERT_EQ(importTelling(flute, kUsfFileSoundFont), std::vector<std::string>{});
    const double theirsIntact = rms(intactFluid.play(72, 22050), 2205, 11025);
    const double oursIntact = rms(play(72, 22050), 2205, 11025);
    ASSERT_GT(theirsIntact, 0.0);
    ASSERT_GT(oursIntact, 0.0);
    EXPECT_NEAR(decibels(theirs / theirsIntact), 0.0, 0.1);
    EXPECT_NEAR(decibels(ours / oursIntact), 0.0, 0.1) << "a zone the damage left sounds otherwise";
}

} // namespace damagedimportplaystest
