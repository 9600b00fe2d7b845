/*
 * Imports SoundFont files and checks the programs, zones, envelopes and samples that come out,
 * along with the reasons given for what is refused or left out. The small files are described as a
 * File of samples, instruments and presets, turned into bytes by build() and opened through
 * Opened, which keeps the importer and the result of the opening. UsfLoadProgram then fills a bank
 * whose programs hold a layer for each preset zone and, below it, the instrument zones. Later
 * tests use an installed bank: its content is compared with the output of sf2dump, and damaged
 * copies are compared with the import of the undamaged file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "Sf2TestFile.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportSf2.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
using namespace sf2test;

namespace {

// Writes the bytes to a file of its own and opens it. The result is stored and not asserted,
// because many tests expect a refusal.
struct Opened
{
    // Declared before the importer and so destroyed after it: the importer may still read from the
    // file for as long as it exists.
    testsupport::TempDir dir;
    std::string path;
    std::unique_ptr<UsfImport> importer;
    int32_t result = 0;

    explicit Opened(const Bytes& bytes)
    {
        path = writeFile(dir.path(), "test.sf2", bytes);
        UsfLib lib;
        // The importer belongs to this struct and outlives the UsfLib that made it, which ends
        // with the constructor.
        importer.reset(lib.newFileImport(kUsfFileSoundFont));
        result = importer->UsfOpenFile(path.c_str());
    }
    // The unchecked cast holds because the constructor asks for the SoundFont importer by its file
    // kind.
    UsfImportSf2& sf2() { return static_cast<UsfImportSf2&>(*importer); }
};

// One preset over one instrument whose zones are given.
File onePreset(std::vector<Zone> instrumentZones, Zone presetZone = {})
{
    File f;
    // The numbers are start, end, loop start, loop end, rate, root key, correction in cents,
    // linked sample and type. Positions count points in the shared sample data, with the end just
    // behind the last point. Left and Right link to each other as types 4 and 2; Mono is type 1,
    // and has a rate, key and tuning of its own so that values taken from it can be recognised.
    f.samples = {{"Left", 0, 1000, 100, 600, 44100, 60, 0, 1, 4},
                 {"Right", 1000, 2000, 1100, 1600, 44100, 60, 0, 0, 2},
                 {"Mono", 0, 1000, 100, 600, 22050, 64, -5, 0, 1}};
    f.instruments = {{"Inst", std::move(instrumentZones)}};
    // The instrument is added behind the given generators because the standard wants it last in a
    // preset zone. A zone without one is a global zone, and other tests rely on finding it with
    // back().
    presetZone.push_back(instrumentId(0));
    f.presets = {{"Preset", 0, 0, {presetZone}}};
    return f;
}

UsfProg* child(UsfProg* p, int i)
{
    // The index is not checked here, so a test has to be sure of the child's existence before it
    // goes on to use it.
    return static_cast<UsfProg*>(p->getChild(i));
}

std::pair<int32_t, int32_t> keyRange(UsfProg* p)
{
    int32_t low, high;
    p->getKeyRange(low, high);
    return {low, high};
}

} // namespace

TEST(UsfImportSf2, OpenResults)
{
    File v3 = onePreset({{sampleId(2)}});
    // Version 3 and the compressed sample type below stand for SoundFonts whose structure is
    // intact but which the importer cannot use. They get kUsfErrUnsupported, apart from
    // kUsfErrInvalid for bytes that are no SoundFont at all.
    v3.major = 3;
    File compressed = onePreset({{sampleId(2)}});
    compressed.samples[2].type = 0x11;
    const struct
    {
        const char* what;
        Bytes bytes;
        int32_t result;
    } cases[] = {
        {"not RIFF", Bytes(64, 'x'), kUsfErrInvalid},
        {"other form", list("RIFF", "WAVE", {chunk("fmt ", Bytes(16, 0))}), kUsfErrInvalid},
        {"empty", Bytes(), kUsfErrInvalid},
        {"version 3", v3.build(), kUsfErrUnsupported},
        {"compressed samples", compressed.build(), kUsfErrUnsupported},
        {"good", onePreset({{sampleId(2)}}).build(), kUsfOk},
    };
    for (const auto& c : cases) {
        Opened o(c.bytes);
        EXPECT_EQ(o.result, c.result) << c.what;
        if (c.result != kUsfOk) {
            EXPECT_EQ(o.importer->getProgramCount(), 0) << c.what;
            UsfBank bank;
            // loadProgram repeats the result of the opening, so a caller who ignored that still
            // learns the cause. UsfLoadProgram answers a refused file differently, as the
            // compressed bank below shows.
            EXPECT_EQ(o.importer->loadProgram(0, &bank), c.result) << c.what;
            EXPECT_EQ(bank.getProgramCount(), 0) << c.what;
        }
    }
    EXPECT_STREQ(UsfImport::getResultText(kUsfErrUnsupported), "Error: file format is not supported");

    UsfLib lib;
    std::unique_ptr<UsfImport> missing(lib.newFileImport(kUsfFileSoundFont));
    // A file that is not there has its own code, so it is not mistaken for a damaged one.
    EXPECT_EQ(missing->UsfOpenFile("/nonexistent/x.sf2"), kUsfErrCannotOpen);
}

TEST(UsfImportSf2, ListsPresetsSamplesAndFormat)
{
    File f;
    f.minor = 4;
    // Eight headers: the pairs Piano and Str-L/Str-R are linked both ways, Str_L and StrL are left
    // sides without a partner, and type 0x8001 marks a sample in ROM, whose data is not in the
    // file.
    f.samples = {{"Piano(L)", 0, 10, 0, 0, 44100, 60, 0, 1, 4}, {"Piano(R)", 10, 20, 0, 0, 44100, 60, 0, 0, 2},
                 {"Flute", 0, 10, 0, 0, 44100, 60, 0, 0, 1},    {"Str-L", 0, 10, 0, 0, 44100, 60, 0, 4, 4},
                 {"Str-R", 0, 10, 0, 0, 44100, 60, 0, 3, 2},    {"Str_L", 0, 10, 0, 0, 44100, 60, 0, 0, 4},
                 {"StrL", 0, 10, 0, 0, 44100, 60, 0, 0, 4},     {"Rom", 0, 10, 0, 0, 44100, 60, 0, 0, 0x8001}};
    f.presets = {{"One", 0, 0, {}}, {"Two/Three", 1, 0, {}}};
    Opened o(f.build());
    ASSERT_EQ(o.result, kUsfOk);
    EXPECT_STREQ(o.importer->getFormatLabel(), "Soundfont 2.4");
    ASSERT_EQ(o.importer->getProgramCount(), 2);
    EXPECT_STREQ(o.importer->getProgramName(0), "One");
    // The slash separates the parts of a path, so a name that contains one is changed to keep it a
    // single part.
    EXPECT_STREQ(o.importer->getProgramName(1), "Two_Three");
    std::vector<std::string> samples;
    for (int i = 0; i < o.importer->getSampleCount(); ++i)
        samples.push_back(o.importer->getSampleName(i));
    // Two right sides are folded into their pairs and the ROM sample is left out: 8 - 2 - 1 = 5.
    // The lone left sides lose their ending too, so equal names can occur. The instrument list
    // keeps the eight headers under their own names.
    EXPECT_EQ(samples, (std::vector<std::string>{"Piano", "Flute", "Str", "Str", "Str"}));
    EXPECT_EQ(o.importer->getInstrumentCount(), 8);
    EXPECT_STREQ(o.importer->getInstrumentName(7), "Rom");

    std::unique_ptr<UsfVoice> pair(o.importer->getSample(0));
    ASSERT_EQ(pair->getSampleCount(), 2);
    EXPECT_STREQ(pair->getSample(1)->getName(), "Piano(R)");
}

TEST(UsfImportSf2, PresetAndSampleListsOfEdgeSizes)
{
    // A File with nothing added: its preset list consists of the closing record only, which is not
    // counted as a program.
    File onlyTerminal;
    File noLists = onePreset({{sampleId(2)}});
    // Both lists are taken away, yet one message is expected, and it names the preset headers.
    noLists.withPhdr = false;
    noLists.withShdr = false;
    Opened a(onlyTerminal.build());
    EXPECT_EQ(a.importer->getProgramCount(), 0);
    Opened b(onePreset({{sampleId(2)}}).build());
    EXPECT_EQ(b.importer->getProgramCount(), 1);
    // Without its preset or sample headers the file is damaged: refused, saying which is missing.
    Opened c(noLists.build());
    EXPECT_EQ(c.result, kUsfErrInvalid);
    EXPECT_NE(c.importer->getOpenDetail().find("\"phdr\" is missing"), std::string::npos)
        << c.importer->getOpenDetail();
    EXPECT_EQ(c.importer->getProgramCount(), 0);
    EXPECT_EQ(c.importer->getInstrumentCount(), 0);
}

TEST(UsfImportSf2, SampleHeaderGivesLengthLoopAndTuning)
{
    File f = onePreset({{sampleId(2)}});
    // Header 3 is one point longer than its left partner, with 1001 points against 1000.
    f.samples.push_back({"Long", 0, 1001, 0, 0, 44100, 60, 0, 3, 2});
    f.samples[3].link = 2; // right of a left one point shorter
    f.samples[2] = {"LeftOf", 0, 1000, 0, 0, 44100, 60, 0, 3, 4};
    Opened o(f.build());
    std::unique_ptr<UsfSamp> left(o.importer->newSample(0));
    EXPECT_EQ(left->length, 1000u); // the end point is not part of the sample
    // The header's ends are exclusive, while the sample's are the last frame itself: 1000 becomes
    // 999 for the sample, and 600 becomes 599 for the loop.
    EXPECT_EQ(left->sampleEnd, 999u);
    EXPECT_EQ(left->loopStart, 100u);
    EXPECT_EQ(left->loopEnd, 599u);
    EXPECT_EQ(left->loopMode, 1);
    // Offsets are in bytes from the start of the file. This sample begins at point 0, so its
    // offset is that of the sample data.
    EXPECT_EQ(left->sourceOffset, uint32_t(o.sf2().getSampleDataPosition()));
    std::unique_ptr<UsfSamp> mono(o.importer->newSample(2));
    std::unique_ptr<UsfSamp> right(o.importer->newSample(3));
    EXPECT_EQ(right->length, 1000u);
    // The extra point is taken from the front of the longer side: its frames start one 16-bit
    // point, or 2 bytes, later. Both sides then have 1000 frames and end together.
    EXPECT_EQ(right->sourceOffset, mono->sourceOffset + 2);
    // An index behind the last header gives null and no empty sample.
    EXPECT_EQ(o.importer->newSample(99), nullptr);
}

TEST(UsfImportSf2, InstrumentZonesFollowThePresetZone)
{
    // Keys 0..40 lie outside the preset zone's 48..72 and are dropped without
    // becoming the defaults; 40..60 is cut to 48..60.
    File f = onePreset({{{51, 1}},
                        {keys(0, 40), {54, 1}, sampleId(2)},
                        {keys(40, 60), {52, 10}, sampleId(2)},
                        {keys(61, 72), {48, 60}, {54, 3}, sampleId(2)},
                        {keys(61, 72), sampleId(77)}},
                       {keys(48, 72)});
    Opened o(f.build());
    // The first instrument zone names no sample and so holds the defaults for the others. Of the
    // four behind it, one lies outside the preset zone's keys and one names sample 77, which does
    // not exist, so two are left.
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    EXPECT_STREQ(program->getName(), "Preset");
    ASSERT_EQ(program->getChildCount(), 1);
    UsfProg* inst = child(program, 0);
    EXPECT_STREQ(inst->getName(), "Inst");
    EXPECT_EQ(keyRange(inst), std::make_pair(48, 72));
    ASSERT_EQ(inst->getChildCount(), 2);
    UsfProg* low = child(inst, 0);
    UsfProg* high = child(inst, 1);
    EXPECT_EQ(keyRange(low), std::make_pair(48, 60));
    EXPECT_EQ(low->tuneCents, 110); // coarse 1 of the defaults plus fine 10
    EXPECT_EQ(low->getVoice()->getLoopMode(-1), -1); // the dropped zone's mode 1 did not stay
    EXPECT_EQ(high->getVoice()->getLoopMode(-1), 4);
    // The zone's 60 cB are 6 dB, of which 0.4 count: 10^(-2.4 / 20) = 0.759.
    EXPECT_NEAR(high->getVolume(), 0.759, 0.001); // 0.4 of 6 dB, as SoundFont players take it
    // The other zone has no attenuation in the file, so the parameter stays unset and is not
    // written as full volume.
    EXPECT_FALSE(low->hasParameter(kUsfVolume));
    // Key 64 and -5 cents come from the header of Mono, as no zone overrides them.
    EXPECT_EQ(low->getVoice()->getRootKey(), 64);
    EXPECT_EQ(low->getVoice()->getTune(), -5);
    EXPECT_EQ(bank.getSampleCount(), 1); // one sample shared by the zones
}

TEST(UsfImportSf2, LoopModesMapAsTable)
{
    // The standard defines code 1 as a loop that goes on, and 3 as one that lasts while the key is
    // held. Code 2 is unused there and treated like 0, without a loop.
    const struct
    {
        uint16_t code;
        int32_t mode;
    } cases[] = {{0, -1}, {1, 1}, {2, -1}, {3, 4}};
    for (const auto& c : cases) {
        Opened o(onePreset({{{54, c.code}, sampleId(2)}}).build());
        UsfBank bank;
        ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
        UsfVoice* v = child(child(bank.getProgram(0), 0), 0)->getVoice();
        EXPECT_EQ(v->getLoopMode(-1), c.mode) << c.code;
    }
}

TEST(UsfImportSf2, StereoPairJoinsOnceAndGlobalZonesStayWithTheirInstrument)
{
    // One left side is followed by two zones of the same right side. The left takes the first
    // right as its partner, and the second stays a zone with one sample.
    File f = onePreset({{sampleId(0)}, {sampleId(1)}, {sampleId(1)}});
    f.instruments.push_back({"Second", {{{17, 250}}, {sampleId(2)}}});
    // Inserted at the front, because only the first zone of an instrument or preset can be its
    // global one.
    f.instruments[0].zones.insert(f.instruments[0].zones.begin(), Zone{{17, 100}});
    f.presets[0].zones.insert(f.presets[0].zones.begin(), Zone{velocities(10, 100)});
    f.presets[0].zones.push_back({instrumentId(1)});
    Opened o(f.build());
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    ASSERT_EQ(program->getChildCount(), 2);
    UsfProg* first = child(program, 0);
    int32_t low, high;
    first->getVelocityRange(low, high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(10, 100)); // from the preset's global zone
    ASSERT_EQ(first->getChildCount(), 2);
    UsfProg* pair = child(first, 0);
    EXPECT_EQ(pair->getVoice()->getSampleCount(), 2);
    // The joined pair stays in the middle although the global zone pans by 100, which does reach
    // the single zone below. Pan counts to 500 on a side, so 100 gives 0.2 and 250 gives 0.5.
    EXPECT_EQ(pair->getPan(), 0.0f);
    EXPECT_EQ(child(first, 1)->getVoice()->getSampleCount(), 1);
    EXPECT_FLOAT_EQ(child(first, 1)->getPan(), 0.2f);
    UsfProg* second = child(program, 1);
    EXPECT_FLOAT_EQ(child(second, 0)->getPan(), 0.5f); // its own global zone, not the first's
}

TEST(UsfImportSf2, AmplitudeEnvelopeInSeconds)
{
    // Attack 2^(-1200/1200) = 0.5 s, decay 1 s for the whole fall, so 0.2 s
    // down to the sustain of 200 cB, 0.2 of 96 dB as SoundFont players take
    // it; release 2 s along a straight line in dB, which
    // the sampler's curve meets in 0.69 of it. A filter at 1 kHz that the
    // modulation envelope opens.
    Opened o(onePreset({{{34, uint16_t(-1200)},
                         {36, 0},
                         {37, 200},
                         {38, 1200},
                         {8, 8400},
                         {11, 2400},
                         {26, 0},
                         sampleId(2)}})
                 .build());
    // Amounts are stored as 16-bit words, so negative ones such as the attack of -1200 are written
    // through uint16_t and have to be read back as signed.
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* zone = child(child(bank.getProgram(0), 0), 0);
    UsfEnv* env = zone->getAmpEnvelope();
    ASSERT_NE(env, nullptr);
    // Delay and hold at the standard's shortest, 2^-10 s, around the attack.
    ASSERT_EQ(env->getStageCount(), 5);
    EXPECT_EQ(env->getStageKind(0), kUsfStageDelay);
    EXPECT_NEAR(env->getStageTime(0), 1.0 / 1024, 1e-6);
    EXPECT_NEAR(env->getStageTime(1), 0.5, 1e-5);
    EXPECT_EQ(env->getStageKind(2), kUsfStageHold);
    EXPECT_NEAR(env->getStageTime(2), 1.0 / 1024, 1e-6);
    EXPECT_NEAR(env->getStageTime(3), 0.2, 1e-5);
    // The release stage carries the level it starts from, the sustain: 0.2 * 96 = 19.2 dB below
    // full, about 0.11.
    EXPECT_NEAR(env->getStageLevel(4), std::pow(10.0, -19.2 / 20), 1e-5);
    // The release of 1200 timecents is 2 s, and 2 * 0.69 = 1.38.
    EXPECT_NEAR(env->getStageTime(4), 1.38, 1e-5);
    EXPECT_FLOAT_EQ(zone->getAmpEnvelopeDepth(), 0.8f);
    EXPECT_NE(zone->getFilterEnvelope(), nullptr);
    EXPECT_GT(zone->getFilterEnvelopeDepth(), 0.0f);
}

TEST(UsfImportSf2, PresetZonesAddTheirGeneratorsToTheInstrumentZones)
{
    // The preset zone: coarse tune -62 (the global zone's -1 replaced),
    // fine 5, attenuation 100 cB, release +1200 timecents, cutoff +1200 cents.
    File f = onePreset({{{51, 1}, {38, 0}, {48, 50}, {8, 6000}, sampleId(2)}},
                       {{51, uint16_t(-62)}, {52, 5}, {48, 100}, {38, 1200}, {8, 1200}});
    // A global zone for the preset. Its tuning is replaced by the preset zone's own, not added to
    // it, while its pan has no rival there and remains in force.
    f.presets[0].zones.insert(f.presets[0].zones.begin(), Zone{{51, uint16_t(-1)}, {17, 100}});
    Opened o(f.build());
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* zone = child(child(bank.getProgram(0), 0), 0);
    // Within the preset level a local value replaces the global one; between the levels values are
    // added. The instrument's 1 semitone gives 100 cents and the preset's -62 gives -6200, to
    // which 5 fine cents are added: -6095.
    EXPECT_EQ(zone->getTotalTune(), 100 - 6200 + 5);
    EXPECT_FLOAT_EQ(zone->getPan(), 0.2f); // the preset's global zone adds its pan
    // The attenuations add up to 50 + 100 = 150 cB, or 15 dB. With the factor of 0.4 this is 6 dB,
    // a volume of about 0.5.
    EXPECT_NEAR(zone->getVolume(), std::pow(10.0, -0.4 * 15.0 / 20.0), 1e-4);
    UsfEnv* env = zone->getAmpEnvelope();
    ASSERT_NE(env, nullptr);
    // The release times are added as timecents, 0 + 1200, which doubles 1 s to 2 s. Adding them as
    // seconds would give another value.
    EXPECT_NEAR(env->getStageTime(env->getStageCount() - 1), 2.0 * 0.69, 1e-4);
    const UsfFilter filter = zone->getFilter();
    EXPECT_TRUE(filter.on);
    // 6000 + 1200 = 7200 cents are six octaves above 8.176 Hz, which is about 523 Hz.
    EXPECT_NEAR(filter.cutoff, 8.176 * std::exp2(7200.0 / 1200.0), 0.1);
    EXPECT_GT(zone->getFilterVelocity(), 0.0f);
    EXPECT_EQ(zone->getVelocitySensitivity(), 1.0f);
}

TEST(UsfImportSf2, ZonesOutsideTheirPresetZoneAreDropped)
{
    // A zone sounds only where it overlaps its preset zone, in keys and in velocities. Both ends
    // belong to a range, so 60 to 127 and 0 to 60 meet in velocity 60 and the zone is kept for
    // that single value.
    const struct
    {
        const char* what;
        Zone presetZone;
        Zone instrumentZone;
        bool kept;
    } cases[] = {
        {"velocities below", {velocities(64, 127)}, {velocities(0, 63), sampleId(2)}, false},
        {"velocities above", {velocities(0, 63)}, {velocities(64, 127), sampleId(2)}, false},
        {"velocities meeting", {velocities(60, 127)}, {velocities(0, 60), sampleId(2)}, true},
        {"keys apart", {keys(60, 72)}, {keys(0, 59), sampleId(2)}, false},
    };
    for (const auto& c : cases) {
        Opened o(onePreset({c.instrumentZone}, c.presetZone).build());
        UsfBank bank;
        ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk) << c.what;
        UsfProg* inst = child(bank.getProgram(0), 0);
        // The layer remains even when it has lost its only zone, and loading still succeeds.
        EXPECT_EQ(inst->getChildCount(), c.kept ? 1 : 0) << c.what;
        if (c.kept) {
            int32_t low, high;
            child(inst, 0)->getVelocityRange(low, high);
            EXPECT_EQ(std::make_pair(low, high), std::make_pair(60, 60)) << c.what;
        }
    }
}

TEST(UsfImportSf2, HeadersOfOneNameStayTwoSamples)
{
    File f = onePreset({{keys(0, 59), sampleId(2)}, {keys(60, 127), sampleId(3)}});
    // The same name as header 2 but another stretch of data, 1000 to 1900. If samples were shared
    // by name alone, the upper keys would play the wrong one.
    f.samples.push_back({"Mono", 1000, 1900, 1100, 1600, 22050, 70, 0, 0, 1});
    Opened o(f.build());
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* inst = child(bank.getProgram(0), 0);
    ASSERT_EQ(inst->getChildCount(), 2);
    UsfSamp* first = child(inst, 0)->getVoice()->getSample(0);
    UsfSamp* second = child(inst, 1)->getVoice()->getSample(0);
    ASSERT_NE(first, second);
    // The source id is the index of the header in the file, which stays unique where names do not.
    EXPECT_EQ(first->sourceId, 2u);
    EXPECT_EQ(second->sourceId, 3u);
    EXPECT_EQ(second->length, 900u);
    // The zones' sample files are named after the samples: they differ too.
    EXPECT_STRNE(first->getName(), second->getName());
}

TEST(UsfImportSf2, ScaleTuningClassAndModulationEnvelopeReachTheZone)
{
    // Scale tuning 50 cents a key; exclusive class 3 (of two layers); the modulation
    // envelope: attack 2^-2 s, decay 1 s, sustain 40 %, 600 cents to pitch
    // and a filter at 2 kHz it opens by 1200 cents.
    Opened o(onePreset({{{56, 50},
                         {57, 3},
                         {26, uint16_t(-2400)},
                         {28, 0},
                         {29, 600},
                         {7, 600},
                         {11, 1200},
                         {8, 9000},
                         {9, 100},
                         sampleId(2)},
                        {{56, 0}, {57, 3}, sampleId(2)},
                        {keys(0, 10), {57, 4}, sampleId(2)}})
                 .build());
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    UsfProg* zone = child(child(program, 0), 0);
    // The standard's 100 cents a key means full key follow, so 50 becomes 0.5.
    EXPECT_FLOAT_EQ(zone->getKeyFollow(), 0.5f);
    ASSERT_NE(zone->getGroup(), nullptr);
    EXPECT_EQ(zone->getGroup()->getId(), 3);
    // One voice for the group makes a new note of the class end the one before.
    EXPECT_EQ(zone->getGroup()->getVoices(), 1);
    // Two zones of the class sound together on a key: the class ends the
    // notes before, not its own layers, so the second layer has a group of
    // its own.
    UsfGroup* second = child(child(program, 0), 1)->getGroup();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->getId(), 3);
    // Class 4 is used by the third zone. If the extra group took that number, the second layer and
    // the third zone would cut each other off.
    EXPECT_NE(second->getId(), 4);
    EXPECT_EQ(second->getVoices(), 1);
    ASSERT_NE(child(child(program, 0), 2)->getGroup(), nullptr);
    EXPECT_EQ(child(child(program, 0), 2)->getGroup()->getId(), 4);
    EXPECT_EQ(zone->getPitchEnvelopeDepth(), 600);
    UsfEnv* env = zone->getFilterEnvelope();
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->getStageCount(), 5);
    EXPECT_NEAR(env->getStageTime(1), 0.25, 1e-5);
    EXPECT_NEAR(env->getStageTime(3), 0.6, 1e-5); // 60 % of the way down
    // The sustain generator of the modulation envelope says how far the level falls, in tenths of
    // a percent: 600 leaves 1 - 0.6 = 0.4.
    EXPECT_NEAR(env->getStageLevel(4), 0.4, 1e-5);
    const UsfFilter filter = zone->getFilter();
    ASSERT_TRUE(filter.on);
    EXPECT_GT(filter.resonance, 0.0f);
    // The filter's control value is the cube root of the cutoff over 18000 Hz. Opening by 1200
    // cents doubles the frequency and thus multiplies the control by 2^(1/3), about 1.26, so the
    // depth is 0.26 of the control at rest.
    const double control = std::cbrt(filter.cutoff / 18000.0);
    EXPECT_NEAR(zone->getFilterEnvelopeDepth(), control * std::exp2(1.0 / 3.0) - control, 1e-5);
    // Scale tuning 0: every key plays the root's pitch.
    EXPECT_EQ(child(child(program, 0), 1)->getKeyFollow(), 0.0f);
}

TEST(UsfImportSf2, ShortModulationAttackBecomesAStepAtItsMiddle)
{
    // Attack 2^(-8857/1200) = 6 ms, under the model's shortest attack: half
    // of it waits before the step, half holds after it, so the decay of the
    // 1191-cent sweep starts when the file has it start. The volume
    // envelope's short attack starts at once.
    Opened o(onePreset({{{7, 1191}, {26, uint16_t(-8857)}, {28, uint16_t(-2379)}, {29, 1000}, {34, uint16_t(-8857)},
                         sampleId(2)}})
                 .build());
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* zone = child(child(bank.getProgram(0), 0), 0);
    // The file gives no delay or hold, so both have the standard's default of 2^-10 s, about 1 ms.
    // That is why this term appears in the sums below.
    const double attack = std::exp2(-8857 / 1200.0), shortest = 1.0 / 1024;
    UsfEnv* mod = zone->getFilterEnvelope();
    ASSERT_NE(mod, nullptr);
    ASSERT_EQ(mod->getStageCount(), 5);
    // About 1 ms of delay and 3 ms for half the attack. The hold gets the same, so the decay
    // begins after some 8 ms, just as with the attack played in full.
    EXPECT_NEAR(mod->getStageTime(0), shortest + attack / 2, 1e-6);
    EXPECT_EQ(mod->getStageTime(1), 0.0f);
    EXPECT_NEAR(mod->getStageTime(2), shortest + attack / 2, 1e-6);
    UsfEnv* amp = zone->getAmpEnvelope();
    ASSERT_NE(amp, nullptr);
    EXPECT_NEAR(amp->getStageTime(0), shortest, 1e-6);
    // The volume envelope drops its 6 ms attack without making up for it: the delay and hold
    // around the step keep their own length.
    EXPECT_EQ(amp->getStageTime(1), 0.0f);
    EXPECT_NEAR(amp->getStageTime(2), shortest, 1e-6);
}

TEST(UsfImportSf2, SampleRatesOutsideOneHertzToOneMegahertzAreRefused)
{
    // The values are zero, the first rate above the limit and the largest a header can hold.
    for (uint32_t rate : {0u, 1000001u, 0xFFFFFFFFu}) {
        File f = onePreset({{keys(0, 59), sampleId(2)}, {keys(60, 127), sampleId(0)}});
        // Only the header of Mono is changed. The zone on the upper keys uses sample 0 and has to
        // survive.
        f.samples[2].rate = rate;
        Opened o(f.build());
        UsfBank bank;
        ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk) << rate;
        UsfProg* inst = child(bank.getProgram(0), 0);
        ASSERT_EQ(inst->getChildCount(), 1) << rate; // only the good zone
        EXPECT_EQ(child(inst, 0)->getVoice()->getSample(0)->sourceId, 0u);
        // Nor is it offered as a sample of its own ("Mono" is the second listed).
        EXPECT_EQ(o.importer->getSample(1), nullptr) << rate;
    }
}

TEST(UsfImportSf2, IndicesOutsideTheirListsAreRefused)
{
    // Each case breaks one index that the file's lists are read by.
    auto withInstrument = [](uint16_t index) {
        File f = onePreset({{sampleId(2)}});
        // Replaces the last generator of the preset zone, which is where onePreset puts the
        // instrument.
        f.presets[0].zones[0].back() = instrumentId(index);
        return f.build();
    };
    // Overwrites one 16-bit word, low byte first, in the data of the first chunk whose id is
    // found. The 8 bytes skipped are the id and the size. It works on its own copy, and an id that
    // does not occur leaves the bytes as they were.
    auto patch = [](Bytes bytes, const char* id, size_t at, uint16_t value) {
        for (size_t i = 0; i + 8 < bytes.size(); ++i)
            if (std::memcmp(&bytes[i], id, 4) == 0) {
                bytes[i + 8 + at] = uint8_t(value);
                bytes[i + 8 + at + 1] = uint8_t(value >> 8);
                break;
            }
        return bytes;
    };
    const Bytes good = onePreset({{keys(0, 127), sampleId(2)}}).build();
    // `refused`: why the file is refused when it opens (empty: it opens).
    const struct
    {
        const char* what;
        Bytes bytes;
        int32_t result;
        const char* refused;
    } cases[] = {
        {"instrument past the list", withInstrument(5), kUsfErrNothingToImport, ""},
        {"terminal instrument", withInstrument(1), kUsfErrNothingToImport, ""},
        {"sample past the list", onePreset({{sampleId(999)}}).build(), kUsfOk, ""},
        {"preset bag past the list", patch(good, "phdr", 38 + 24, 500), kUsfErrNotFound,
         "Preset header indices reach past their list: preset \"EOP\" starts at 500, of the 2 the file holds."},
        {"preset bags backwards", patch(good, "phdr", 24, 5), kUsfErrNotFound,
         "Preset header indices not monotonic: preset \"Preset\" starts at 5, preset \"EOP\" at 1."},
        {"generator index past the list", patch(good, "pbag", 4, 900), kUsfErrNotFound,
         "Preset bag generator indices reach past their list: zone 1 of preset \"EOP\" starts at 900, of the 2"},
        {"instrument bag past the list", patch(good, "inst", 22 + 20, 400), kUsfErrNotFound,
         "Instrument header indices reach past their list: instrument \"EOI\" starts at 400"},
        {"instrument generators past the list", patch(good, "ibag", 4, 700), kUsfErrNotFound,
         "Instrument generator indices reach past their list: zone 1 of instrument \"EOI\" starts at 700"},
        {"instrument generators backwards", patch(onePreset({{keys(0, 63), sampleId(2)}, {keys(64, 127), sampleId(2)}}).build(), "ibag", 8, 1),
         kUsfErrNotFound, "Instrument generator indices not monotonic: zone 2 of instrument \"Inst\" starts at 2, zone 1 of instrument \"EOI\" at 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(c.bytes);
        const std::string& why = o.importer->getOpenDetail();
        if (c.refused[0]) {
            EXPECT_EQ(o.result, kUsfErrInvalid);
            EXPECT_NE(why.find(c.refused), std::string::npos) << why;
        } else {
            ASSERT_EQ(o.result, kUsfOk) << why;
        }
        UsfBank bank;
        // A refused file has no programs, so loading number 0 finds nothing.
        EXPECT_EQ(o.importer->UsfLoadProgram(0, &bank), c.result);
    }
}

TEST(UsfImportSf2, FramesReadAsSixteenBitValues)
{
    File f = onePreset({{sampleId(2)}});
    // Point i holds 3 * i - 1000, so a frame's value tells its position in the sample data.
    for (int i = 0; i < 2048; ++i)
        f.points[size_t(i)] = int16_t(i * 3 - 1000);
    f.samples[2] = {"Mono", 100, 200, 0, 0, 44100, 60, 0, 0, 1};
    Opened o(f.build());
    std::unique_ptr<UsfSamp> s(o.importer->newSample(2));
    int16_t frames[8] = {};
    // The sample has 100 frames, points 100 to 199. Starting at frame 98 only two are left of the
    // eight asked for, and the first is point 198.
    EXPECT_EQ(o.sf2().readSampleFrames(s.get(), frames, 98, 8), 2); // cut at the sample's end
    EXPECT_EQ(frames[0], int16_t(198 * 3 - 1000));
    std::unique_ptr<UsfStream> stream(o.importer->makeSampleStream(s.get()));
    ASSERT_NE(stream, nullptr);
    float values[4];
    stream->setPosition(10);
    EXPECT_EQ(stream->readFramesFloat(values, 4), 4);
    // Frame 10 of the sample is point 110, with the value -670. Floats are scaled by 32767.
    EXPECT_FLOAT_EQ(values[0], float(110 * 3 - 1000) / 32767.0f);
    EXPECT_EQ(o.importer->makeSampleStream(nullptr), nullptr);

    // A sample's path is the path of its file with the sample's name behind it.
    std::string located = o.path + "/Mono";
    std::unique_ptr<UsfSamp> byPath(o.importer->locatePath(located.c_str()));
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(byPath->sourceId, 2u);
    EXPECT_EQ(o.importer->locatePath((o.path + "/Nothing").c_str()), nullptr);
}

// --- against gigtools' listing of a real bank

namespace {

// One zone as the tool prints it. Zones of instruments fill in the sample, zones of presets the
// instrument. A range that is not printed stays at 0 to 127, and -1 stands for a root key or loop
// that the zone does not override.
struct DumpRegion
{
    std::string sample, instrument;
    int keyLow = 0, keyHigh = 127, velLow = 0, velHigh = 127;
    int rootKey = -1;
    long loopStart = -1, loopEnd = -1;
};

struct DumpSample
{
    std::string name;
    // The positions are those of the shared sample data, so the start has to be subtracted before
    // they are compared with the importer's.
    long rate, pitch, correction, start, end, loopStart, loopEnd;
};

struct Dump
{
    std::vector<DumpSample> samples;
    // Kept in the order of the file, since the test matches presets by index.
    std::vector<std::pair<std::string, std::vector<DumpRegion>>> instruments, presets;
};

// Runs the tool and sorts its lines into samples, instruments and presets. It returns false if the
// tool cannot be started, ends with an error or lists no sample, so that an empty dump cannot pass
// as a match.
bool runDump(const std::string& file, Dump& dump)
{
    FILE* pipe = popen(("sf2dump '" + file + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    char buffer[65536];
    size_t n;
    // The output is read to its end before pclose, so the tool can finish writing and its exit
    // status is meaningful.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    if (pclose(pipe) != 0)
        return false;
    std::istringstream in(text);
    std::string line;
    // The section headings switch this state. It is needed because zones of instruments and of
    // presets have the same form and differ only in the section they stand in.
    enum { Outside, Samples, Instruments, Presets } part = Outside;
    const std::regex sampleHead(R"(^\t(.*) \(Depth: 16, SampleRate: (\d+), Pitch: (\d+), Pitch Correction: (\d+)$)");
    const std::regex sampleRange(R"(Start: (\d+), End: (\d+), Start Loop: (\d+), End Loop: (\d+))");
    const std::regex region(R"(^\t\tRegion \d+$)");
    const std::regex regionSample(R"(Sample: (.*?), Fine Tune)");
    const std::regex rootKey(R"(Overriding Root Key: (\d+))");
    const std::regex loop(R"(Loop Start: (\d+), Loop End: (\d+))");
    const std::regex ranges(R"(Key range=(\d+)-(\d+)|Velocity range=(\d+)-(\d+))");
    const std::regex instrument(R"(Instrument: (.*)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("Samples (", 0) == 0) { part = Samples; continue; }
        if (line.rfind("Instruments (", 0) == 0) { part = Instruments; continue; }
        if (line.rfind("Presets (", 0) == 0) { part = Presets; continue; }
        if (part == Samples) {
            // The heading opens a sample with its positions at 0, and the range line that follows
            // fills them in.
            if (std::regex_search(line, m, sampleHead))
                dump.samples.push_back({m[1], std::stol(m[2]), std::stol(m[3]), std::stol(m[4]), 0, 0, 0, 0});
            else if (std::regex_search(line, m, sampleRange) && !dump.samples.empty()) {
                DumpSample& s = dump.samples.back();
                s.start = std::stol(m[1]), s.end = std::stol(m[2]), s.loopStart = std::stol(m[3]), s.loopEnd = std::stol(m[4]);
            }
            continue;
        }
        if (part == Outside)
            continue;
        auto& owners = part == Instruments ? dump.instruments : dump.presets;
        // An owner's line is indented by exactly one tab. Its name ends at the last " (", so
        // brackets inside the name are kept.
        if (line.size() > 1 && line[0] == '\t' && line[1] != '\t' && line[1] != ' ') {
            owners.push_back({line.substr(1, line.rfind(" (") - 1), {}});
        } else if (std::regex_search(line, region) && !owners.empty()) {
            owners.back().second.push_back({});
        } else if (!owners.empty() && !owners.back().second.empty()) {
            // The checks below are independent of each other, because one line may hold several of
            // the values.
            DumpRegion& r = owners.back().second.back();
            if (std::regex_search(line, m, regionSample))
                r.sample = m[1];
            if (std::regex_search(line, m, rootKey))
                r.rootKey = std::stoi(m[1]);
            if (std::regex_search(line, m, loop))
                r.loopStart = std::stol(m[1]), r.loopEnd = std::stol(m[2]);
            // A line can hold a key range and a velocity range. The first group takes part only in
            // a match of the key range, which tells the two apart.
            for (auto it = std::sregex_iterator(line.begin(), line.end(), ranges); it != std::sregex_iterator(); ++it) {
                if ((*it)[1].matched)
                    r.keyLow = std::stoi((*it)[1]), r.keyHigh = std::stoi((*it)[2]);
                else
                    r.velLow = std::stoi((*it)[3]), r.velHigh = std::stoi((*it)[4]);
            }
            if (std::regex_search(line, m, instrument))
                r.instrument = m[1];
        }
    }
    return !dump.samples.empty();
}

const char* const kSmallBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";

} // namespace

TEST(UsfImportSf2, RealBankEqualsTheDumpOfTheSameFile)
{
    if (!fs::exists(kSmallBank) || std::system("command -v sf2dump >/dev/null") != 0)
        GTEST_SKIP() << "timgm6mb-soundfont and gigtools are installed by scripts/install-deps";
    Dump dump;
    ASSERT_TRUE(runDump(kSmallBank, dump));
    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileSoundFont));
    ASSERT_EQ(importer->UsfOpenFile(kSmallBank), kUsfOk);

    ASSERT_EQ(importer->getInstrumentCount(), int32_t(dump.samples.size()));
    for (int32_t i = 0; i < importer->getInstrumentCount(); ++i) {
        const DumpSample& d = dump.samples[size_t(i)];
        std::unique_ptr<UsfSamp> s(importer->newSample(i));
        SCOPED_TRACE(d.name);
        EXPECT_EQ(s->getName(), d.name);
        EXPECT_EQ(long(s->sampleRate), d.rate);
        EXPECT_EQ(s->rootKey, d.pitch);
        // The dump shows the correction as an unsigned byte, so -5 appears as 251 and the
        // importer's value is converted likewise.
        EXPECT_EQ(uint8_t(s->fineTune), d.correction);
        EXPECT_EQ(long(s->length), d.end - d.start);
        EXPECT_EQ(long(s->loopStart), d.loopStart - d.start);
        // The loop's end in the dump is exclusive and the importer's is the last frame, hence the
        // 1 taken off.
        EXPECT_EQ(long(s->loopEnd), d.loopEnd - 1 - d.start);
    }

    // Points into the dump, which has to stay unchanged while the map is in use.
    std::map<std::string, const std::vector<DumpRegion>*> instruments;
    for (const auto& i : dump.instruments)
        instruments[i.first] = &i.second;
    ASSERT_EQ(importer->getProgramCount(), int32_t(dump.presets.size()));
    for (int32_t p = 0; p < importer->getProgramCount(); ++p) {
        const auto& [presetName, presetRegions] = dump.presets[size_t(p)];
        SCOPED_TRACE(presetName);
        UsfBank bank;
        ASSERT_EQ(importer->UsfLoadProgram(p, &bank), kUsfOk);
        UsfProg* program = bank.getProgram(0);
        EXPECT_EQ(program->getName(), presetName);
        ASSERT_EQ(program->getChildCount(), int32_t(presetRegions.size()));
        for (int32_t c = 0; c < program->getChildCount(); ++c) {
            const DumpRegion& pr = presetRegions[size_t(c)];
            UsfProg* layer = child(program, c);
            EXPECT_EQ(layer->getName(), pr.instrument);
            EXPECT_EQ(std::make_pair(int(layer->keyLow), int(layer->keyHigh)), std::make_pair(pr.keyLow, pr.keyHigh));
            // The instrument's zones as the preset zone's key range leaves them.
            std::vector<DumpRegion> expected;
            // Taken as a copy, since the ranges are cut below and the same instrument may serve
            // other presets with other limits.
            for (DumpRegion r : *instruments.at(pr.instrument)) {
                // Only keys are filtered and cut. Velocity ranges are expected just as the
                // instrument's zone has them.
                if (r.keyHigh < pr.keyLow || r.keyLow > pr.keyHigh)
                    continue;
                r.keyLow = std::max(r.keyLow, pr.keyLow);
                r.keyHigh = std::min(r.keyHigh, pr.keyHigh);
                expected.push_back(r);
            }
            ASSERT_EQ(layer->getChildCount(), int32_t(expected.size())) << pr.instrument;
            for (int32_t z = 0; z < layer->getChildCount(); ++z) {
                const DumpRegion& r = expected[size_t(z)];
                UsfProg* zone = child(layer, z);
                UsfVoice* voice = zone->getVoice();
                ASSERT_NE(voice, nullptr);
                EXPECT_STREQ(voice->getSample(0)->getName(), r.sample.c_str());
                int32_t low, high;
                zone->getKeyRange(low, high);
                EXPECT_EQ(std::make_pair(low, high), std::make_pair(r.keyLow, r.keyHigh));
                zone->getVelocityRange(low, high);
                EXPECT_EQ(std::make_pair(low, high), std::make_pair(r.velLow, r.velHigh));
                // The tool prints a root key only where the zone overrides the sample's, so there
                // is something to compare only then.
                if (r.rootKey >= 0) {
                    EXPECT_EQ(voice->getRootKey(), r.rootKey);
                }
                if (r.loopStart >= 0) {
                    // A zone's loop is compared without subtracting a start, unlike the loops of
                    // the sample headers above.
                    EXPECT_EQ(long(voice->getLoopStart(-1)), r.loopStart);
                    EXPECT_EQ(long(voice->getLoopEnd(-1)), r.loopEnd - 1);
                }
            }
        }
    }
}

TEST(UsfImportSf2, OnePresetOfTheRealBankInStandardUnits)
{
    if (!fs::exists(kSmallBank))
        GTEST_SKIP() << "timgm6mb-soundfont is installed by scripts/install-deps";
    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileSoundFont));
    ASSERT_EQ(importer->UsfOpenFile(kSmallBank), kUsfOk);
    EXPECT_STREQ(importer->getFormatLabel(), "Soundfont 2.1");
    UsfBank bank;
    ASSERT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
    // "Flute TB", its first zone: FluteD5 on keys 0..60, decay 13.4001 s,
    // sustain 20 cB, release 0.624165 s (the dump's values); delay, attack
    // and hold are the standard's defaults. The decay reaches the sustain,
    // 2/100 of 96 dB, in 2/100 of its time; the release takes 0.69 of its
    // own (the sampler's curve).
    UsfProg* zone = child(child(bank.getProgram(0), 0), 0);
    EXPECT_STREQ(zone->getVoice()->getSample(0)->getName(), "FluteD5");
    EXPECT_EQ(keyRange(zone), std::make_pair(0, 60));
    UsfEnv* env = zone->getAmpEnvelope();
    ASSERT_NE(env, nullptr);
    // Delay, attack, hold, decay and release, in this order.
    ASSERT_EQ(env->getStageCount(), 5);
    EXPECT_EQ(env->getStageKind(1), kUsfStageAttack);
    EXPECT_EQ(env->getStageTime(1), 0.0f); // under 10 ms
    EXPECT_EQ(env->getStageKind(4), kUsfStageRelease);
    EXPECT_NEAR(env->getStageTime(3), 13.4001 * 0.02, 1e-3);
    EXPECT_NEAR(env->getStageLevel(4), std::pow(10.0, -1.92 / 20), 1e-4);
    EXPECT_NEAR(env->getStageTime(4), 0.624165 * 0.69, 1e-4);
    EXPECT_EQ(zone->getVoice()->getSampleRate(), 22500u);
}

TEST(UsfImportSf2, CompressedBankIsRefusedWithAMessage)
{
    const char* sf3 = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";
    if (!fs::exists(sf3))
        GTEST_SKIP() << "musescore-general-soundfont-small is installed by scripts/install-deps";
    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileSoundFont));
    const int32_t result = importer->UsfOpenFile(sf3);
    EXPECT_EQ(result, kUsfErrUnsupported);
    EXPECT_STREQ(UsfImport::getResultText(result), "Error: file format is not supported");
    EXPECT_EQ(importer->getProgramCount(), 0);
    EXPECT_EQ(importer->getSampleCount(), 0);
    UsfBank bank;
    // With no programs in the list this is "not found", although the opening failed as
    // unsupported.
    EXPECT_EQ(importer->UsfLoadProgram(0, &bank), kUsfErrNotFound);
    EXPECT_EQ(bank.getProgramCount(), 0);
}

// A file whose chunks do not hold what their headers say is refused when it
// opens, with the reason; opening it again answers the same, never success.
TEST(UsfImportSf2, DamagedChunksAreRefusedAtOpenWithTheReason)
{
    const Bytes good = onePreset({{sampleId(2)}}).build();
    // Starts behind the 12 bytes of the RIFF header and returns 0 for an id that does not occur, a
    // place where no chunk can be.
    auto find = [&](const char* id) {
        for (size_t at = 12; at + 4 <= good.size(); ++at)
            if (std::memcmp(&good[at], id, 4) == 0)
                return at;
        return size_t(0);
    };
    const size_t shdr = find("shdr"), igen = find("igen");
    ASSERT_GT(shdr, 0u);
    // Keeps the chunk's 8 header bytes, one whole record of 46 and 20 bytes of the next, so 66
    // remain. The header still claims 184, which is three samples and the closing record.
    Bytes cutInShdr(good.begin(), good.begin() + long(shdr + 8 + 46 + 20));
    Bytes oddShdr = good;
    oddShdr[shdr + 4] = uint8_t(oddShdr[shdr + 4] - 2); // 2 bytes short of whole records
    Bytes igenBeyond = good;
    // The second byte of the size, so the claim becomes at least 0x4000 = 16384 bytes.
    igenBeyond[igen + 5] = 0x40; // claims 16 kB more than its list holds
    File smplShort = onePreset({{sampleId(2)}});
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"cut in the sample headers", cutInShdr, "\"shdr\" claims 184 bytes, but the file holds only 66"},
        {"sample headers of part records", oddShdr, "\"shdr\" holds 182 bytes, not whole records of 46"},
        {"generators beyond their list", igenBeyond, "\"igen\" claims"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(c.bytes);
        EXPECT_EQ(o.result, kUsfErrInvalid);
        EXPECT_NE(o.importer->getOpenDetail().find(c.reason), std::string::npos) << o.importer->getOpenDetail();
        EXPECT_EQ(o.importer->getProgramCount(), 0);
        // A refusal must leave nothing behind that would let a second attempt on the same importer
        // succeed.
        EXPECT_EQ(o.importer->UsfOpenFile(o.path.c_str()), kUsfErrInvalid) << "the second opening";
        UsfBank bank;
        EXPECT_LT(o.importer->UsfLoadProgram(0, &bank), 0);
    }
}

// A preset whose zones name samples beyond the sample data keeps its other
// zones and names what it left out; a loop that starts after its end is
// dropped and named, the zone kept.
TEST(UsfImportSf2, SamplesBeyondTheDataAndLoopsBackwardsAreNamed)
{
    File f = onePreset({{{54, 1}, sampleId(2)}, {sampleId(3)}, {{54, 1}, sampleId(4)}});
    // Its end at 9000 lies beyond the points the file holds. The next sample lies inside them, but
    // its loop runs from 800 back to 300.
    f.samples.push_back({"Past", 1500, 9000, 1600, 1700, 44100, 60, 0, 0, 1});
    f.samples.push_back({"Backwards", 0, 1000, 800, 300, 44100, 60, 0, 0, 1});
    Opened o(f.build());
    // Such faults concern single samples, so the file opens and the program reports them, unlike
    // the damaged chunks above.
    ASSERT_EQ(o.result, kUsfOk);
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->leftOutSamples,
              std::vector<std::string>{"sample \"Past\" lies beyond the file's sample data"});
    EXPECT_EQ(program->droppedLoops, std::vector<std::string>{"\"Backwards\""});
    int zones = 0;
    // nextLeaf(nullptr) gives the first zone at the lowest level, and passing a zone gives the one
    // after it, until null.
    for (UsfProg* z = program->nextLeaf(nullptr); z; z = program->nextLeaf(z))
        zones += z->getVoice() ? 1 : 0;
    EXPECT_EQ(zones, 2); // Mono and Backwards
}

namespace {

// Each program of a bank as its zones' key ranges, with what the import
// said it left out.
struct BankZones
{
    // A refused file fills only these two; the lists below stay empty.
    int32_t openResult = 0;
    std::string openDetail;
    // This and the next two lists run in parallel, with one entry for each program in the file's
    // order.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> keys;
    std::vector<std::string> told;
    std::vector<std::string> names;
};

// Reduces a bank to what the damage tests compare. A program that does not load leaves its bank
// empty and still adds an entry without zones, so the index continues to match the undamaged
// import.
BankZones importedZones(const std::string& path)
{
    BankZones out;
    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileSoundFont));
    out.openResult = importer->UsfOpenFile(path.c_str());
    out.openDetail = importer->getOpenDetail();
    if (out.openResult != kUsfOk)
        return out;
    for (int32_t p = 0; p < importer->getProgramCount(); ++p) {
        UsfBank bank;
        importer->UsfLoadProgram(p, &bank);
        std::vector<std::pair<int32_t, int32_t>> keys;
        std::string told;
        if (UsfProg* program = bank.getProgramCount() ? bank.getProgram(0) : nullptr) {
            for (UsfProg* z = program->nextLeaf(nullptr); z; z = program->nextLeaf(z))
                if (z->getVoice())
                    keys.push_back(keyRange(z));
            for (const std::string& why : program->leftOutSamples)
                told += why + "; ";
        }
        // Sorted, so that two imports with the same zones compare equal whatever their order.
        std::sort(keys.begin(), keys.end());
        out.keys.push_back(keys);
        out.told.push_back(told);
        out.names.emplace_back(importer->getProgramName(p));
    }
    return out;
}

} // namespace

namespace {

Bytes realBank()
{
    std::ifstream in(kSmallBank, std::ios::binary);
    Bytes whole(size_t(fs::file_size(kSmallBank)));
    in.read(reinterpret_cast<char*>(whole.data()), std::streamsize(whole.size()));
    return whole;
}

// Where the data of the real bank's list `id` of the pdta lies, and its size.
std::pair<size_t, uint32_t> pdtaList(const Bytes& bank, const char* id)
{
    const std::string text(bank.begin(), bank.end());
    // The search for the id begins at "pdta", because the same four letters could occur by chance
    // in the sample data before it.
    const size_t at = text.find(id, text.find("pdta"));
    if (at == std::string::npos)
        return {0, 0};
    // The data starts behind the id and the 4-byte size, which is stored low byte first. The last
    // byte is widened before the shift, as it could overflow an int.
    return {at + 8, bank[at + 4] | bank[at + 5] << 8 | bank[at + 6] << 16 | uint32_t(bank[at + 7]) << 24};
}

uint16_t get16At(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

void put16At(Bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The first bag of the header named `name` in a list of records of `size`
// bytes, and where that index lies.
size_t bagIndexAt(const Bytes& bank, const char* list, uint32_t size, uint32_t offset, const char* name)
{
    // Goes through whole records and compares the name field of 20 bytes. The result is a position
    // in the file, and 0 means that no header has the name, so callers have to check it before
    // they write there.
    const auto [data, bytes] = pdtaList(bank, list);
    for (size_t at = data; at + size <= data + bytes; at += size)
        if (std::strncmp(reinterpret_cast<const char*>(&bank[at]), name, 20) == 0)
            return at + offset;
    return 0;
}

} // namespace

// The damage FluidSynth warns of or refuses: an undefined generator in
// place of a zone's sample, and indices of a list going back. A zone left
// out is named with what was discarded; a file FluidSynth refuses is
// refused with the list that is damaged.
TEST(UsfImportSf2, TheRealBankDamagedAsFluidSynthNamesItIsNamedOrRefused)
{
    if (!fs::exists(kSmallBank))
        GTEST_SKIP() << "timgm6mb-soundfont is installed by scripts/install-deps";
    const Bytes whole = realBank();
    const auto [igen, igenSize] = pdtaList(whole, "igen");
    ASSERT_GT(igenSize, 0u);
    Bytes undefinedSample = whole;
    // A generator takes 4 bytes, its number and its amount. Number 53 names a zone's sample; the
    // first one found becomes 70 with the amount left as it is, so exactly one zone loses its
    // sample.
    for (size_t at = igen; at < igen + igenSize; at += 4)
        if (get16At(whole, at) == 53) {
            put16At(undefinedSample, at, 70);
            break;
        }
    // French Horns1's third zone starts a generator before its second.
    Bytes hornsBackwards = whole;
    const size_t hornsBag = bagIndexAt(whole, "inst", 22, 20, "French Horns1");
    ASSERT_GT(hornsBag, 0u);
    // Bags have 4 bytes and begin with their generator index. Adding 2 to the instrument's first
    // bag gives its third zone, and the 4 bytes before that belong to the second.
    const size_t thirdZone = pdtaList(whole, "ibag").first + 4 * (get16At(whole, hornsBag) + 2);
    put16At(hornsBackwards, thirdZone, uint16_t(get16At(whole, thirdZone - 4) - 1));
    Bytes gunShotPastBags = whole;
    const size_t gunShotBag = bagIndexAt(whole, "phdr", 38, 24, "Gun Shot");
    ASSERT_GT(gunShotBag, 0u);
    // The preset behind Gun Shot now starts below it, so the order is reported as broken rather
    // than an index past the list.
    put16At(gunShotPastBags, gunShotBag, 65535);
    const struct
    {
        const char* what;
        // Refers to the copies made above, which live until the test ends.
        const Bytes& bytes;
        const char* refused; // empty: opens
        const char* program;
        size_t zonesLost;
        std::vector<std::string> told;
    } cases[] = {
        {"undefined generator for a sample", undefinedSample, "", "Flute TB", 1,
         {"zone 1 of instrument \"Flute TB\": generator 70, which the standard does not define, is discarded"}},
        {"instrument generator indices backwards", hornsBackwards,
         "Instrument generator indices not monotonic: zone 2 of instrument \"French Horns1\" starts at ", "", 0, {}},
        {"preset bag index 65535", gunShotPastBags,
         "Preset header indices not monotonic: preset \"Gun Shot\" starts at 65535, preset ", "", 0, {}},
    };
    testsupport::TempDir dir;
    // The undamaged bank read in the same way is the measure for the damaged ones.
    const BankZones sound = importedZones(kSmallBank);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BankZones got = importedZones(writeFile(dir.path(), "damaged.sf2", c.bytes));
        if (c.refused[0]) {
            EXPECT_EQ(got.openResult, kUsfErrInvalid);
            EXPECT_NE(got.openDetail.find(c.refused), std::string::npos) << got.openDetail;
            EXPECT_NE(got.openDetail.find("The file is damaged."), std::string::npos) << got.openDetail;
            continue;
        }
        ASSERT_EQ(got.openResult, kUsfOk);
        ASSERT_EQ(got.keys.size(), sound.keys.size());
        for (size_t p = 0; p < got.keys.size(); ++p) {
            // Damage to one instrument must not spread: the programs that do not have the expected
            // name keep their zones and have nothing to report.
            if (got.names[p] != c.program) {
                EXPECT_EQ(got.keys[p], sound.keys[p]) << got.names[p];
                EXPECT_EQ(got.told[p], "") << got.names[p];
                continue;
            }
            // The zones that are left and those expected to be lost add up to the undamaged count.
            EXPECT_EQ(got.keys[p].size() + c.zonesLost, sound.keys[p].size());
            for (const std::string& why : c.told)
                EXPECT_NE(got.told[p].find(why), std::string::npos) << got.told[p];
        }
    }
}

// Random bytes of the real bank's lists changed, four at a time: the file
// is refused, or every program whose zones or key ranges changed names
// what it left out or discarded.
TEST(UsfImportSf2, RandomDamageToTheRealBanksListsIsNamedOrRefused)
{
    if (!fs::exists(kSmallBank))
        GTEST_SKIP() << "timgm6mb-soundfont is installed by scripts/install-deps";
    const Bytes whole = realBank();
    const BankZones sound = importedZones(kSmallBank);
    ASSERT_EQ(sound.openResult, kUsfOk);
    // The undamaged bank reports nothing, so a message further down can only come from the damage.
    for (size_t p = 0; p < sound.keys.size(); ++p)
        EXPECT_EQ(sound.told[p], "") << sound.names[p];
    // Damage that leaves a file as well formed as a sound one: a key range
    // changed to another that holds notes, or a first zone's sample
    // generator changed to another generator, which makes the zone the
    // instrument's global one (FluidSynth reads both alike).
    const std::set<std::pair<uint32_t, std::string>> wellFormed = {
        {7, "Contrabass"}, {9, "Harp LP"}, {11, "Atmosphere"}, {41, "Piccolo"}};
    const auto [pdta, pdtaSize] = pdtaList(whole, "phdr");
    ASSERT_GT(pdtaSize, 0u);
    // Reaches from the header of the first list, 8 bytes before its data, to the end of the last.
    // The ids and sizes of the chunks between can therefore be hit as well as their records.
    const size_t first = pdta - 8, size = pdtaList(whole, "shdr").first + pdtaList(whole, "shdr").second - first;
    testsupport::TempDir dir;
    int32_t refused = 0, named = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        uint32_t x = seed;
        // A fixed generator of 15-bit numbers, so that a seed does the same damage wherever the
        // test runs. The exceptions above are listed by seed: changing the formula, or the number
        // or order of calls, makes them point at other damage.
        auto next = [&] {
            x = x * 214013u + 2531011u;
            return (x >> 16) & 0x7fff;
        };
        Bytes damaged = whole;
        for (int32_t k = 0; k < 4; ++k) {
            // Two numbers of 15 bits form a position of 30 bits, which is then brought into the
            // range. They are drawn before the assignment, so the order of the three calls is
            // fixed.
            const size_t high = next(), low = next();
            damaged[first + (high << 15 | low) % size] = uint8_t(next());
        }
        const BankZones got = importedZones(writeFile(dir.path(), "damaged.sf2", damaged));
        if (got.openResult != kUsfOk) {
            EXPECT_NE(got.openDetail, "");
            ++refused;
            continue;
        }
        // A file that opens must still list the same number of programs, since the comparison goes
        // by index.
        ASSERT_EQ(got.keys.size(), sound.keys.size());
        for (size_t p = 0; p < got.keys.size(); ++p) {
            named += got.told[p].empty() ? 0 : 1;
            // A change without a message is the one outcome that is not allowed, apart from the
            // listed pairs of seed and program.
            if (got.keys[p] != sound.keys[p] && got.told[p].empty())
                EXPECT_EQ(wellFormed.count({seed, sound.names[p]}), 1u)
                    << sound.names[p] << ": " << got.keys[p].size() << " zones of " << sound.keys[p].size();
        }
    }
    // The damage reaches both ways of telling.
    EXPECT_GT(refused, 0);
    // Without these two checks the test could pass although its seeds never reached one of the two
    // branches.
    EXPECT_GT(named, 0);
}
