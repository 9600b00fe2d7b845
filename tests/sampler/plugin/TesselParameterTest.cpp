// The 3920 host parameters, MIDI key names, vendor calls, and the MIDI
// controller assignment with its file "controllers.ini".

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace tesselparametertest {

namespace {

// Size of one channel's block. The first 128 host indices come before the blocks, so sixteen
// channels give 128 + 16 * 237 = 3920 parameters and 3919 is the last valid index.
constexpr int32_t kBlock = 237;

// Maps zone parameter j of a zero-based channel to its host index: hostIndex(3, 10) is 128 + 711 +
// 10 = 849. Nothing is range-checked, so a j of 237 or more lands in the next channel's block.
int32_t hostIndex(int32_t channel, int32_t j)
{
    return 128 + kBlock * channel + j;
}

// The host callback for tests that don't look at host traffic: it reports a version and answers 0
// to every other request.
intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// Binary mode keeps "\r\n" as it is on disk, which the expected texts rely on. A file that can't
// be opened reads as an empty string.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's content. The length is passed explicitly, so embedded null bytes are written
// too, and the temporary stream closes at the end of the statement, so the file is complete before
// the caller's next line. The parent folder must already exist.
void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

// A sampler with its edit interface open to the tests.
class TestSampler : public VstSamplerEdit
{
public:
    TestSampler() : VstSamplerEdit(quietHost) {}
    using VstSampler::optionFlags;
};

// Each test gets a sampler that has been opened but holds no zones. The controller map is one
// object shared by the whole process, so it outlives the sampler and has to be reset between
// tests.
class TesselParameterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sampler = std::make_unique<TestSampler>();
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    }
    void TearDown() override
    {
        // This needs a live sampler: a test that destroys its own must create and open another
        // before it ends.
        sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
        // Without this, the assignments made by one test would still be there when the next one
        // starts.
        MidiControllerMap::instance().clear();
    }

    // The zone is handed to the patch and not deleted here, so the returned pointer is for use
    // only while the sampler exists. The check is EXPECT_TRUE because the ASSERT macros can't be
    // used in a function that returns a value.
    VstSample* addZone(VstSamplerPatch* patch, const char* name = "zone")
    {
        auto* zone = new VstSample(nullptr, 44100.0, 512);
        zone->setName(name);
        EXPECT_TRUE(patch->addSample(zone));
        return zone;
    }

    std::string text(int32_t opcode, int32_t index)
    {
        // Zero-filled, so an opcode that writes nothing gives an empty string instead of stray
        // bytes.
        char buffer[64] = {};
        sampler->dispatcher(opcode, index, 0, buffer, 0);
        return buffer;
    }

    void idle() { sampler->dispatcher(vst::effIdle, 0, 0, nullptr, 0); }

    // Sends the events on a thread of their own, as a host's audio thread would.
    void sendFromAudioThread(const std::vector<std::array<uint8_t, 3>>& bytes)
    {
        // Capturing by reference works because the thread is joined before this function returns.
        // The event list lives inside the thread for the whole dispatch call.
        std::thread audio([&] {
            plugintest::MidiList list(bytes);
            sampler->dispatcher(vst::effProcessEvents, 0, 0, list.events(), 0);
        });
        audio.join();
    }

    std::unique_ptr<TestSampler> sampler;
};

} // namespace

// ---- Host parameters --------------------------------------------------------

TEST_F(TesselParameterTest, NamesAndLabelsOfTheBlocks)
{
    // Covers the first and last blocks and both ends of the range: 3919 is channel 15, parameter
    // 236 (128 + 3555 + 236). Unused slots, below 128 as well as inside a block, have a name but
    // no label, while indices outside the range give no text at all.
    const struct
    {
        int32_t index;
        const char* name;
        const char* label;
    } cases[] = {
        {hostIndex(0, 0), "Volume", "Amount"},    {hostIndex(0, 7), "Cutoff", "Amount"},
        {hostIndex(5, 7), "Cutoff", "Amount"},    {hostIndex(15, 17), "Tune Fi", "Cents"},
        {hostIndex(2, 68), "Control", "Midi"},    {hostIndex(9, 138), "DCF Att", "Seconds"},
        {hostIndex(4, 126), "not Use", ""},       {3919, "Mod Ran", "Amount"},
        {3, "not Use", ""},                       {3920, "", ""},
        {-1, "", ""},                             {100000, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(vst::effGetParamName, c.index), c.name) << c.index;
        EXPECT_EQ(text(vst::effGetParamLabel, c.index), c.label) << c.index;
    }
}

TEST_F(TesselParameterTest, NoTextGoesPastEightBytes)
{
    // With an edit zone set, the display opcode has real values to format instead of the "?" it
    // gives without one.
    sampler->setEditSample(addZone(sampler->getProgramPatch(0)));
    for (int32_t opcode : {vst::effGetParamName, vst::effGetParamLabel, vst::effGetParamDisplay}) {
        // Runs two indices past each end of the valid range 0 to 3919.
        for (int32_t index = -2; index < 3922; ++index) {
            char buffer[32];
            // The fill byte acts as a marker: if the ninth byte still holds it after the call, the
            // text stayed within its eight bytes.
            std::memset(buffer, 0x7f, sizeof buffer);
            sampler->dispatcher(opcode, index, 0, buffer, 0);
            ASSERT_EQ(buffer[8], 0x7f) << opcode << " " << index;
            // A call that wrote nothing leaves the marker in the first byte. The buffer then has
            // no terminator, and strlen would run past its end.
            if (buffer[0] != 0x7f) {
                ASSERT_LT(std::strlen(buffer), 8u) << opcode << " " << index;
            }
        }
    }
}

TEST_F(TesselParameterTest, BlockReachesEveryZoneOfItsChannelsProgramOnly)
{
    VstSamplerPatch* program = sampler->getProgramPatch(3);
    VstSample* own = addZone(program);
    VstSamplerPatch* folder = program->addChild("folder");
    VstSample* inFolder = addZone(folder);
    VstSample* deeper = addZone(folder->addChild("deeper"));
    VstSample* excluded = addZone(program);
    // The bit is ORed in so that the other flags in the field keep their values.
    excluded->mute |= 0x2; // excluded from automation
    VstSample* other = addZone(sampler->getProgramPatch(4));
    const float before = other->getParameter(10);

    // Channel 3 plays program 3 here, so host index 849 addresses parameter 10 of that program's
    // zones, however deeply they are nested in folders.
    sampler->setParameter(hostIndex(3, 10), 0.75f);
    for (VstSample* zone : {own, inFolder, deeper})
        EXPECT_FLOAT_EQ(zone->getParameter(10), 0.75f);
    // The zone's initial value isn't recorded, so the test only asks that the automated value did
    // not arrive.
    EXPECT_NE(excluded->getParameter(10), 0.75f);
    EXPECT_FLOAT_EQ(other->getParameter(10), before) << "another program keeps its value";
    EXPECT_FLOAT_EQ(sampler->getParameter(hostIndex(3, 10)), 0.75f);
}

TEST_F(TesselParameterTest, SetGetAndDisplayRoundTrips)
{
    VstSample* zone = addZone(sampler->getProgramPatch(6));
    sampler->setEditSample(zone);
    const struct
    {
        int32_t j;
        float value;
        float readBack;
    } cases[] = {
        {0, 0.25f, 0.25f}, {7, 0.5f, 0.5f},   {8, 1.0f, 1.0f},   {17, 0.0f, 0.0f},
        {15, 1.0f, 1.0f},  {68, 0.0f, 0.0f},  {68, 1.0f, 1.0f},  {212, 0.3f, 0.3f},
    };
    for (const auto& c : cases) {
        const int32_t index = hostIndex(6, c.j);
        sampler->setParameter(index, c.value);
        EXPECT_NEAR(sampler->getParameter(index), c.readBack, 1e-6) << c.j;
        // Every block shows the edit zone's text.
        char expected[128] = {};
        // The zone formats into a roomy buffer and the text is then cut to seven characters,
        // because the host call delivers at most seven plus the terminator.
        zone->getParameterDisplay(c.j, expected);
        expected[7] = 0;
        EXPECT_EQ(text(vst::effGetParamDisplay, index), expected) << c.j;
        // Program 11 has no zones, so this text can only come from the edit zone. Reading a value
        // works differently: it looks in the channel's own program and gives 0 when that is empty.
        EXPECT_EQ(text(vst::effGetParamDisplay, hostIndex(11, c.j)), expected) << c.j;
    }
    EXPECT_EQ(sampler->getParameter(hostIndex(7, 0)), 0.0f) << "no zone in the program";
    sampler->setEditSample(nullptr);
    EXPECT_EQ(text(vst::effGetParamDisplay, hostIndex(6, 0)), "?") << "no edit zone";
}

TEST_F(TesselParameterTest, ProgramWithZonesOnlyInFoldersAnswersTheirValue)
{
    VstSamplerPatch* program = sampler->getProgramPatch(1);
    // Both zones sit in folders, this one two levels down and the next one level down. The
    // program's own list stays empty, so the read has to search the folders to find a value.
    addZone(program->addChild("empty folder")->addChild("still empty"));
    addZone(program->addChild("layer"));
    sampler->setParameter(hostIndex(1, 9), 0.8f);
    EXPECT_FLOAT_EQ(sampler->getParameter(hostIndex(1, 9)), 0.8f);
}

TEST_F(TesselParameterTest, OutOfRangeIndicesChangeNothing)
{
    // Program 15's parameter 236 is host index 3919, the direct neighbour of 3920, so a range
    // check that is off by one would change this zone.
    VstSample* zone = addZone(sampler->getProgramPatch(15));
    const float before = zone->getParameter(236);
    // The extreme values guard the index arithmetic: subtracting 128 from INT32_MIN before
    // checking the range would overflow.
    for (int32_t index : {-1, -1000, 3920, 3921, 1 << 30, INT32_MIN}) {
        sampler->setParameter(index, 0.9f);
        EXPECT_EQ(sampler->getParameter(index), 0.0f) << index;
        EXPECT_EQ(text(vst::effGetParamDisplay, index), "?") << index;
        // The text is a valid number, so the answer 0 can only be due to the index.
        char value[] = "5";
        EXPECT_EQ(sampler->dispatcher(vst::effString2Parameter, index, 0, value, 0), 0) << index;
    }
    EXPECT_EQ(zone->getParameter(236), before);
}

TEST_F(TesselParameterTest, TextEntryGoesToTheEditZone)
{
    VstSample* zone = addZone(sampler->getProgramPatch(0));
    VstSample* unselected = addZone(sampler->getProgramPatch(0));
    const int32_t before = zone->octave;
    char octave[] = "3";
    // Text entry ignores the channel in the index: blocks 2 and 9 belong to empty programs, yet
    // the entry is accepted. The answer 1 only says that the text could be parsed, not that a zone
    // changed.
    EXPECT_EQ(sampler->dispatcher(vst::effString2Parameter, hostIndex(2, 15), 0, octave, 0), 1);
    EXPECT_EQ(zone->octave, before) << "no edit zone: the text parses, nothing changes";

    sampler->setEditSample(zone);
    EXPECT_EQ(sampler->dispatcher(vst::effString2Parameter, hostIndex(9, 15), 0, octave, 0), 1);
    // The stored octave is the shown one plus 5, so "3" becomes 8. The unparsable text further
    // down answers 0 and leaves the 8 in place.
    EXPECT_EQ(zone->octave, 8) << "octaves are shown from -5";
    EXPECT_EQ(unselected->octave, before) << "only the edit zone and the selection";
    EXPECT_EQ(text(vst::effGetParamDisplay, hostIndex(2, 15)), "3");
    char noise[] = "loud";
    EXPECT_EQ(sampler->dispatcher(vst::effString2Parameter, hostIndex(2, 15), 0, noise, 0), 0);
    EXPECT_EQ(zone->octave, 8);
}

TEST_F(TesselParameterTest, AutomationFromTheAudioThreadReachesThePlayedZonesAtOnce)
{
    VstSample* zone = addZone(sampler->getProgramPatch(0));
    // Brings the key maps up to date with the first zone. It has to come before the second zone is
    // added, or that one would be listed as well.
    sampler->programChanged(sampler->getProgramPatch(0), false);
    // A zone the key maps do not list yet is reached by the idle pass alone.
    VstSample* unlisted = addZone(sampler->getProgramPatch(0), "unlisted");
    const int32_t index = hostIndex(0, 8);
    float seen = -1.0f, held = -1.0f;
    std::thread audio([&] {
        float* outputs[18] = {};
        // Zero frames means there is no audio to write, so the null outputs are never needed. The
        // call comes first so that the parameter change follows a process call on the same thread,
        // as it would in a host.
        sampler->processReplacing(nullptr, outputs, 0);
        sampler->setParameter(index, 0.625f);
        seen = sampler->getParameter(index);
        held = zone->getParameter(8);
    });
    // The two floats are written by the other thread without a lock, and the join is what makes
    // reading them here well defined.
    audio.join();
    EXPECT_FLOAT_EQ(seen, 0.625f) << "the audio thread reads back what it set";
    EXPECT_FLOAT_EQ(held, 0.625f) << "before any idle pass";
    EXPECT_FLOAT_EQ(unlisted->getParameter(8), 0.0f);
    // The idle pass repeats the change for the program's zones, including the one the audio thread
    // could not reach.
    idle();
    EXPECT_FLOAT_EQ(zone->getParameter(8), 0.625f);
    EXPECT_FLOAT_EQ(unlisted->getParameter(8), 0.625f);
}

TEST_F(TesselParameterTest, MidiKeyNames)
{
    // The name has 64 characters, one more than fits beside the terminator in a 64-byte field, so
    // the answer has to end after 63.
    VstSample* snare = addZone(sampler->getProgramPatch(2), "Snare with a name longer than sixty-four bytes, cut at the field");
    snare->setKeyRange(38, 40);
    addZone(sampler->getProgramPatch(2)->addChild("folder"), "in a folder")->setKeyRange(60, 70);
    const struct
    {
        int32_t program, key;
        bool found;
    } cases[] = {{2, 39, true}, {2, 41, false}, {2, 65, false}, {2, 128, false}, {128, 39, false}, {-1, 39, false}};
    for (const auto& c : cases) {
        vst::MidiKeyName name{};
        name.thisProgramIndex = c.program;
        name.thisKeyNumber = c.key;
        EXPECT_EQ(sampler->dispatcher(vst::effGetMidiKeyName, 0, 0, &name, 0), c.found ? 1 : 0) << c.program << " " << c.key;
        if (c.found) {
            EXPECT_EQ(std::string(name.keyName), std::string(snare->name).substr(0, 63));
        }
    }
    EXPECT_EQ(sampler->dispatcher(vst::effGetMidiKeyName, 0, 0, nullptr, 0), 0);
}

TEST_F(TesselParameterTest, VendorCalls)
{
    // The two codes differ only in the case of the last letter and select different groups of
    // calls.
    const int32_t qmCa = vst::fourCC("qmCa"), qmCA = vst::fourCC("qmCA");
    const struct
    {
        int32_t index, value;
        float opt;
        bool pointer;
        intptr_t answer;
        // The answer is 0 for accepted and ignored calls alike, so the state of the buses is what
        // tells them apart. The float is cut to a whole number (2.9 means bus 2), while 99, -1 and
        // NaN must leave every bus alone. NaN needs a check before the conversion, since casting
        // it to an integer is undefined.
        int32_t disabledBus; // -1: every bus stays enabled
    } cases[] = {
        {qmCa, vst::fourCC("DiOB"), 2.0f, false, 0, 2},   {qmCa, vst::fourCC("DiOB"), 2.9f, false, 0, 2},
        {qmCa, vst::fourCC("DiOB"), 99.0f, false, 0, -1}, {qmCa, vst::fourCC("DiOB"), -1.0f, false, 0, -1},
        {qmCa, vst::fourCC("DiOB"), NAN, false, 0, -1},   {qmCa, vst::fourCC("FUID"), 0, true, 0, -1},
        {qmCa, vst::fourCC("FUID"), 0, false, 0, -1},     {qmCA, vst::fourCC("?Abo"), 0, false, 0, -1},
        {qmCA, vst::fourCC("SADB"), 1, false, 0, -1},     {qmCA, vst::fourCC("Whee"), 1, false, 0, -1},
        {vst::fourCC("xxxx"), vst::fourCC("DiOB"), 1, false, 0, -1},
    };
    char id[16] = {};
    for (const auto& c : cases) {
        EXPECT_EQ(sampler->dispatcher(vst::effVendorSpecific, c.index, c.value, c.pointer ? id : nullptr, c.opt), c.answer);
        for (int32_t bus = 0; bus < sampler->getBusCount(); ++bus)
            EXPECT_EQ(sampler->isBusEnabled(bus), bus != c.disabledBus) << bus;
        // Bus 2 is the only one a case turns off, so enabling it again lets the next case start
        // with every bus on.
        sampler->dispatcher(vst::effVendorSpecific, qmCa, vst::fourCC("EnOB"), nullptr, 2.0f);
    }
}

namespace {

// One recorded call. For an automation call, index is the host parameter and opt its new value.
struct HostCall
{
    int32_t opcode, index;
    float opt;
};
// A global, because the host callback is a plain function with no context pointer of the test's
// own. Tests clear it before each step they measure.
std::vector<HostCall> gHostCalls;

intptr_t recordingHost(vst::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    if (opcode == vst::audioMasterVersion)
        return 2400;
    // Only automation and edit gestures are recorded, so unrelated requests from the sampler can't
    // upset the tests that count calls.
    if (opcode == vst::audioMasterAutomate || opcode == vst::audioMasterBeginEdit || opcode == vst::audioMasterEndEdit)
        gHostCalls.push_back({opcode, index, opt});
    return 0;
}

} // namespace

TEST(TesselEditZoneParameterTest, EditZoneChangesAreReportedThroughTheEditChannelsBlock)
{
    VstSamplerEdit sampler(recordingHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    VstSample* zone = sampler.getSamplesPool()->newSample(program);
    ASSERT_TRUE(program->addSample(zone));
    // Drops whatever was recorded while the sampler was being opened and filled.
    gHostCalls.clear();

    sampler.setZoneParameter(7, 0.25f, false);
    EXPECT_TRUE(gHostCalls.empty()) << "no edit zone: nothing";
    EXPECT_EQ(sampler.getZoneParameter(7), 0.0f);

    sampler.setEditSample(zone);
    const struct
    {
        int32_t j;
        float value;
        bool fromHost;
        bool told;
    } cases[] = {{7, 0.25f, false, true}, {8, 0.5f, true, false}, {236, 0.75f, false, true}, {240, 0.5f, false, false}};
    // A change that came from the host isn't reported back to it, which would echo its own
    // automation. Parameter 236 is the last of the block and is reported as 364. Parameter 240
    // would give 368, which is channel 1's parameter 3, so nothing may be reported for it.
    for (const auto& c : cases) {
        gHostCalls.clear();
        sampler.setZoneParameter(c.j, c.value, c.fromHost);
        // A fatal check, because the lines below read element 0 and must not do so on an empty
        // list.
        ASSERT_EQ(gHostCalls.size(), c.told ? 1u : 0u) << c.j;
        if (c.told) {
            EXPECT_EQ(gHostCalls[0].opcode, vst::audioMasterAutomate);
            EXPECT_EQ(gHostCalls[0].index, 128 + c.j);
            EXPECT_EQ(gHostCalls[0].opt, c.value);
        }
        if (c.j < 237) {
            EXPECT_FLOAT_EQ(sampler.getZoneParameter(c.j), c.value) << c.j;
        }
    }
    EXPECT_EQ(sampler.getZoneParameter(257), 0.0f);

    gHostCalls.clear();
    sampler.setEditGesture(true);
    sampler.setEditGesture(false);
    ASSERT_EQ(gHostCalls.size(), 2u);
    EXPECT_EQ(gHostCalls[0].opcode, vst::audioMasterBeginEdit);
    EXPECT_EQ(gHostCalls[1].opcode, vst::audioMasterEndEdit);
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

// Quick controls are numbered from 10000, so 10000 is entry 0 of the program's userParams. They
// act on the program of the given channel, and a change is reported to the host only when it
// didn't come from there.
TEST(TesselQuickControlTest, QuickControlsDriveTheirTargets)
{
    VstSamplerEdit sampler(recordingHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* program = sampler.getProgramPatch(4); // played by channel 4
    VstSample* zone = sampler.getSamplesPool()->newSample(program);
    ASSERT_TRUE(program->addSample(zone));
    zone->setSelected(true);
    // A switch sends only the two end values: in the cases below 0.6 becomes 1.0 and 0.4 becomes
    // 0.0.
    program->userParams.getEntry(1).type = 2;    // Resonance as a switch
    program->userParams.getEntry(3).target = -1; // drives nothing
    const struct
    {
        int32_t number;
        float value;
        bool fromHost;
        int32_t j;       // the zone parameter that changes, -1 none
        float expected;
        // The last three rows must change nothing: entry 3 has no target, 10008 is one past the
        // last quick control and 9999 is one below the first.
        bool told;
    } cases[] = {
        {10000, 0.3f, true, 7, 0.3f, false},  {10000, 0.4f, false, 7, 0.4f, true},
        {10001, 0.6f, true, 8, 1.0f, false},  {10001, 0.4f, true, 8, 0.0f, false},
        {10003, 0.9f, false, -1, 0.0f, false}, {10008, 0.9f, false, -1, 0.0f, false},
        {9999, 0.9f, false, -1, 0.0f, false},
    };
    for (const auto& c : cases) {
        gHostCalls.clear();
        // Taken before the call, so the rows without a target can compare these three parameters
        // with their earlier values.
        const float cutoff = zone->getParameter(7), resonance = zone->getParameter(8), attack = zone->getParameter(154);
        sampler.setQuickControl(4, c.number, c.value, c.fromHost);
        if (c.j >= 0)
            EXPECT_FLOAT_EQ(zone->getParameter(c.j), c.expected) << c.number;
        else
            EXPECT_TRUE(cutoff == zone->getParameter(7) && resonance == zone->getParameter(8) &&
                        attack == zone->getParameter(154))
                << c.number;
        ASSERT_EQ(gHostCalls.size(), c.told ? 1u : 0u) << c.number;
        if (c.told) {
            // The report uses channel 4's block and the target's index, not the quick control's
            // number: 128 + 948 + 7 = 1083 for Cutoff.
            EXPECT_EQ(gHostCalls[0].index, 128 + 237 * 4 + c.j);
        }
    }
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

// ---- Controller assignment --------------------------------------------------

TEST_F(TesselParameterTest, DefaultControllerAssignments)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    // An assignment the defaults don't contain. It has to be gone afterwards, which shows that
    // setDefaults replaces the table instead of adding to it.
    map.set(7, 3);
    map.setDefaults();
    const int32_t expected[][2] = {{5, 18},  {15, 10}, {19, 1},   {20, 0},   {21, 12},  {28, 15},  {31, 16},
                                   {44, 4},  {70, 2},  {71, 8},   {72, 156}, {73, 154}, {74, 7},   {75, 164},
                                   {79, 155}, {80, 9}, {82, 140}, {83, 138}, {85, 148}, {89, 139}, {90, 17}};
    int32_t assigned = 0;
    for (int32_t c = 0; c < 128; ++c)
        assigned += map.getTarget(c) >= 0;
    // The table above has 21 rows, so this count together with the loop below rules out any
    // further assignment.
    EXPECT_EQ(assigned, 21);
    for (const auto& e : expected)
        EXPECT_EQ(map.getTarget(e[0]), e[1]) << e[0];
    EXPECT_EQ(map.getTarget(7), -1) << "volume is not assigned";
    EXPECT_EQ(map.getTarget(1), -1) << "nor the modulation wheel";
    // The reverse lookup, from parameter to controller.
    EXPECT_EQ(map.findController(7), 74);
    EXPECT_EQ(map.getTarget(128), -1);
    EXPECT_EQ(map.getTarget(-1), -1);

    // The receiver's list holds 21 zone parameters at 0 to 20, then the eight quick controls 10000
    // to 10007 at 21 to 28. Index 29 is past the end.
    VsMidiControllerReceiver receiver(*sampler);
    EXPECT_EQ(receiver.mapListIndex(0), 17);
    EXPECT_EQ(receiver.mapListIndex(20), 156);
    EXPECT_EQ(receiver.mapListIndex(21), 10000);
    EXPECT_EQ(receiver.mapListIndex(28), 10007);
    EXPECT_EQ(receiver.mapListIndex(29), -1);
}

TEST_F(TesselParameterTest, AssignKeepsOneControllerPerParameter)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    map.clear();
    // Starts from a known state, so the flag checked below can only come from assign.
    map.setDirty(false);
    // The argument order is the reverse of set: assign takes the parameter first and the
    // controller second. Assigning parameter 12 again moves it, so controller 5 loses it and
    // controller 20 gains it.
    map.assign(12, 5);
    map.assign(12, 20);
    EXPECT_EQ(map.getTarget(5), -1);
    EXPECT_EQ(map.getTarget(20), 12);
    EXPECT_TRUE(map.isDirty());
    map.assign(12, 200);
    EXPECT_EQ(map.findController(12), -1) << "an out-of-range controller only clears";
    EXPECT_FALSE(map.set(128, 1));
    EXPECT_FALSE(map.set(-1, 1));
}

TEST_F(TesselParameterTest, ControllerFileRoundTrip)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    // The environment variable has to be set before the test runs, since a path can't be built
    // from a null pointer.
    const std::filesystem::path path = std::filesystem::path(getenv("QUILLMARK_HOME")) / "round.ini";
    VsMidiControllerReceiver receiver(*sampler);
    map.setDefaults();
    // Quick control 3 has the number 10002. Its name must survive the trip through the file just
    // like that of a zone parameter.
    map.set(7, 10002);
    map.setDirty(true);
    ASSERT_TRUE(map.writeFile(path.string(), receiver));
    EXPECT_FALSE(map.isDirty());
    const std::string written = readText(path);
    // Lines are sorted by controller, with the number padded to three digits. The first two take
    // 11 and 21 bytes, and 12 of the third make 44.
    EXPECT_EQ(written.substr(0, 44), "005:Glide\r\n007:Quick Control 3\r\n015:DCF Velo");
    // The leading line end in the pattern ties the match to a whole line.
    EXPECT_NE(written.find("\r\n074:Cutoff\r\n"), std::string::npos);
    EXPECT_NE(written.find("\r\n085:Env1 Level3\r\n"), std::string::npos);
    EXPECT_NE(written.find("\r\n075:Env2 Level3\r\n"), std::string::npos);

    int32_t before[128];
    for (int32_t c = 0; c < 128; ++c)
        before[c] = map.getTarget(c);
    // Reading only adds to the table, so without this step the comparison would pass even if
    // nothing were read.
    map.clear();
    EXPECT_TRUE(map.readFile(path.string(), receiver));
    for (int32_t c = 0; c < 128; ++c)
        EXPECT_EQ(map.getTarget(c), before[c]) << c;
}

TEST_F(TesselParameterTest, DamagedControllerFileLines)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    const std::filesystem::path path = std::filesystem::path(getenv("QUILLMARK_HOME")) / "damaged.ini";
    VsMidiControllerReceiver receiver(*sampler);
    // 610 characters that begin with a valid assignment: an overlong line must be dropped as a
    // whole, not cut to something that happens to match.
    const std::string longLine = "030:Cutoff" + std::string(600, 'x');
    const struct
    {
        std::string line;
        // The accepted rows show that leading spaces and numbers without padding are allowed.
        // Names are matched with their case, and numbers outside 0 to 127 are refused even when
        // they don't fit 32 bits. The explicit length of 11 keeps the null byte in the "046" row,
        // where the string would otherwise end.
        int32_t controller, parameter; // -1: nothing is taken
    } cases[] = {
        {"007:Quick Control 3", 7, 10002},
        {"  12:Pan", 12, 1},
        {"74:Cutoff", 74, 7},
        {"200:Cutoff", -1, -1},
        {"-1:Cutoff", -1, -1},
        {"99999999999:Cutoff", -1, -1},
        {"042 Cutoff", -1, -1},
        {"043:", -1, -1},
        {"044:cutoff", -1, -1},
        {"045:Nothing by that name", -1, -1},
        {longLine, -1, -1},
        {std::string("046:Cut\0off", 11), -1, -1},
        {"047:" + std::string(150, 'N'), -1, -1},
    };
    for (const auto& c : cases) {
        map.clear();
        writeText(path, c.line + "\r\n");
        // The result says whether at least one line was taken, not whether the file could be
        // opened.
        EXPECT_EQ(map.readFile(path.string(), receiver), c.controller >= 0) << c.line.substr(0, 40);
        for (int32_t cc = 0; cc < 128; ++cc)
            EXPECT_EQ(map.getTarget(cc), cc == c.controller ? c.parameter : -1) << c.line.substr(0, 40) << " " << cc;
    }
    // Line ends of every kind, lines add to what is there.
    map.clear();
    map.set(100, 3);
    // The bytes add up to 40: a carriage return, an empty line and a null each have to end a line.
    // The literal is split after the null because an octal escape takes up to three digits, so
    // "\0004" would swallow two zeros of the next number.
    writeText(path, std::string("001:Pan\r002:Volume\n\n003:Cutoff\0" "004:Glide", 40));
    EXPECT_TRUE(map.readFile(path.string(), receiver));
    EXPECT_EQ(map.getTarget(1), 1);
    EXPECT_EQ(map.getTarget(2), 0);
    EXPECT_EQ(map.getTarget(3), 7);
    EXPECT_EQ(map.getTarget(4), 18);
    EXPECT_EQ(map.getTarget(100), 3);
    EXPECT_FALSE(map.readFile((path.string() + ".missing"), receiver));
}

TEST_F(TesselParameterTest, OnlyTheStartOfAHugeControllerFileIsRead)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    const std::filesystem::path path = std::filesystem::path(getenv("QUILLMARK_HOME")) / "huge.ini";
    VsMidiControllerReceiver receiver(*sampler);
    std::string text = "001:Pan\r\n";
    // Fills the file to at least twice the limit with lines that assign nothing, so the last
    // assignment lies well beyond the part that is read.
    while (text.size() < size_t(2 * MidiControllerMap::kMaxFileBytes))
        text += "# filler line that names nothing at all\r\n";
    text += "002:Volume\r\n";
    writeText(path, text);
    map.clear();
    EXPECT_TRUE(map.readFile(path.string(), receiver));
    EXPECT_EQ(map.getTarget(1), 1);
    EXPECT_EQ(map.getTarget(2), -1);
}

TEST_F(TesselParameterTest, ChangedTableIsSavedWhenTheLastInstanceEnds)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    map.setDefaults();
    map.set(3, 7);
    ASSERT_TRUE(map.isDirty());
    sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
    // The fixture's sampler is the only one alive, so its end is what triggers the save.
    sampler.reset();
    const std::string text = readText(VstSampler::controllerFilePath());
    EXPECT_NE(text.find("003:Cutoff\r\n"), std::string::npos);
    EXPECT_FALSE(map.isDirty());
    // TearDown sends a close to the fixture's sampler, so one has to exist and be open again.
    sampler = std::make_unique<TestSampler>();
    sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
}

TEST_F(TesselParameterTest, FailedWriteKeepsTheChangedFlag)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    VsMidiControllerReceiver receiver(*sampler);
    map.set(3, 4);
    // The folder doesn't exist, so the file can't be created. Keeping the flag means the change
    // still counts as unsaved.
    const std::string path = std::string(getenv("QUILLMARK_HOME")) + "/no such folder/controllers.ini";
    EXPECT_FALSE(map.writeFile(path, receiver));
    EXPECT_TRUE(map.isDirty());
}

TEST_F(TesselParameterTest, ControllerPresetRestoreLimitsItsNumbers)
{
    // Plays back fixed attributes as if they came from a stored preset. An attribute index out of
    // range gives null.
    struct Element : IPresetRestoreCallback
    {
        Element(int32_t i, const char* n, std::vector<std::pair<const char*, const char*>> a)
            : index(i), name(n), attributes(std::move(a))
        {
        }
        int32_t index;
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        int32_t getIndex() override { return index; }
        const char* getName() override { return name; }
        int32_t getCount() override { return int32_t(attributes.size()); }
        const char* getAttributeName(int32_t i) override { return i >= 0 && i < getCount() ? attributes[size_t(i)].first : nullptr; }
        const char* getAttributeValue(int32_t i) override { return i >= 0 && i < getCount() ? attributes[size_t(i)].second : nullptr; }
    };
    VsMidiControllerPreset preset;
    // A leftover entry that the element with index 0 has to remove before it stores its own.
    preset.targets[50] = 9;
    // Controller numbers are limited to 0 to 127, so 300 lands on 127 and -4 on 0. The fourth
    // element has no cc and so also writes to 0, replacing what the second left there.
    Element first{0, "Controller", {{"cc", "300"}, {"param", "7"}}};
    Element second{1, "Controller", {{"cc", "-4"}, {"param", "99999"}}};
    // An element with another name is passed over but still answers true, so its controller 5
    // stays unassigned.
    Element third{2, "Other", {{"cc", "5"}, {"param", "1"}}};
    Element fourth{3, "Controller", {{"param", "2"}}};
    for (Element* e : {&first, &second, &third, &fourth})
        EXPECT_TRUE(preset.restore(*e));
    EXPECT_EQ(preset.targets[50], -1) << "the first element empties the snapshot";
    EXPECT_EQ(preset.targets[127], 7);
    EXPECT_EQ(preset.targets[0], 2) << "a missing cc counts as 0, written after -4 was";
    EXPECT_EQ(preset.targets[5], -1);

    struct Writer : IPresetStoreCallback
    {
        std::string lines;
        int32_t writeElement(const char* name, int32_t count, const char* const* names, const char* const* values) override
        {
            lines += name;
            for (int32_t i = 0; i < count; ++i)
                lines += std::string(" ") + names[i] + "=" + values[i];
            lines += "\n";
            return 1;
        }
    } writer;
    EXPECT_TRUE(preset.store(writer));
    // Only assigned controllers are stored, in ascending order. The cc is padded to three digits
    // and the parameter number is not.
    EXPECT_EQ(writer.lines, "Controller cc=000 param=2\nController cc=127 param=7\n");
}

TEST_F(TesselParameterTest, ControllerDrivesItsParameterOnTheChannelsProgram)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    map.setDefaults();
    map.set(7, 10002); // quick control 3, which drives "DCF Amount" (9) by default
    VstSample* zone = addZone(sampler->getProgramPatch(2));
    zone->setSelected(true); // controllers act on the selected zones in the selected-zones-only mode
    VstSample* other = addZone(sampler->getProgramPatch(0));
    other->setSelected(true);
    const float otherCutoff = other->getParameter(7);

    // The starting value must differ from those sent below, or a controller that does nothing
    // would go unnoticed.
    ASSERT_EQ(zone->getParameter(7), 1.0f);
    EXPECT_TRUE(sampler->receivesMidiControllers()) << "a fresh sampler takes controllers";
    sampler->setReceiveMidiControllers(false);
    sendFromAudioThread({{0xB2, 74, 32}});
    idle();
    EXPECT_EQ(zone->getParameter(7), 1.0f) << "controllers drive parameters only when the option is on";

    sampler->setReceiveMidiControllers(true);
    // Status 0xB2 is a control change on channel 2, counted from 0. Controller 74 sets Cutoff to
    // 32 / 127, about 0.252, controller 7 sends 0 through its quick control, and controller 1 has
    // no assignment.
    sendFromAudioThread({{0xB2, 74, 32}, {0xB2, 7, 0}, {0xB2, 1, 64}});
    idle();
    EXPECT_FLOAT_EQ(zone->getParameter(7), 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(sampler->getParameter(hostIndex(2, 7)), 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(zone->getParameter(9), 0.0f) << "quick control 3 drives DCF Amount";
    EXPECT_FLOAT_EQ(other->getParameter(7), otherCutoff) << "only the channel's program";

    sampler->setMidiLearn(true);
    // Value 0 would bring Cutoff down to 0 if it were applied, so the unchanged value shows that
    // it was held back.
    sendFromAudioThread({{0xB2, 74, 0}});
    idle();
    EXPECT_FLOAT_EQ(zone->getParameter(7), 32.0f / 127.0f) << "in MIDI-learn mode controllers go to the editor";
}

// ---- The controller file at the first open, through the module -------------

namespace {

// These tests go through the built module instead of the classes linked into the test, each with a
// temporary home of its own so that no controller file is left over from another test.
class TesselControllerFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(home.path()) / "module";
        std::filesystem::create_directories(folder);
        file = std::filesystem::path(home.path()) / "Tessel" / "controllers.ini";
    }

    // A copy of the module is a fresh process-wide state: its first open reads the file.
    void openFreshModule(const char* copyName)
    {
        const auto copy = folder / copyName;
        // Each name may be used once per test, because copy_file fails when the target exists.
        std::filesystem::copy_file(VstTestHost::defaultModulePath(), copy);
        ASSERT_TRUE(host.load(copy.string())) << host.error();
        host.start();
    }

    // Declared before the host so that it is destroyed after it: the module is gone before the
    // temporary folder is removed.
    testsupport::TempHome home;
    std::filesystem::path folder, file;
    VstTestHost host;
};

} // namespace

TEST_F(TesselControllerFileTest, FirstOpenWithoutFileWritesTheDefaults)
{
    ASSERT_FALSE(std::filesystem::exists(file));
    openFreshModule("a.so");
    const std::string text = readText(file);
    // One line end for each of the 21 default assignments.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
    EXPECT_EQ(text.substr(0, 11), "005:Glide\r\n");
    EXPECT_NE(text.find("\r\n074:Cutoff\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n090:Tune Fine\r\n"), std::string::npos);
}

TEST_F(TesselControllerFileTest, ReadableFileIsKeptAndDamagedOneReplaced)
{
    std::filesystem::create_directories(file.parent_path());
    writeText(file, "001:Cutoff\r\n");
    openFreshModule("b.so");
    // A changed table is written when the last instance ends, so the file is only worth checking
    // after the unload.
    host.unload();
    EXPECT_EQ(readText(file), "001:Cutoff\r\n") << "an unchanged table is not written back";

    // None of this forms an assignment, so reading takes nothing and the defaults have to step in.
    writeText(file, std::string(3000, '\xff') + "\r\nno assignment here\r\n");
    openFreshModule("c.so");
    const std::string text = readText(file);
    EXPECT_EQ(text.substr(0, 11), "005:Glide\r\n") << "nothing usable: the defaults, saved at once";
}

TEST_F(TesselControllerFileTest, MidiControllerThroughTheHostReachesItsParameter)
{
    // A bank whose program 0 holds one selected zone and whose options let controllers drive parameters.
    std::vector<uint8_t> bank;
    {
        // The bank is made by the sampler linked into the test, and the scope ends that instance
        // before the module is loaded.
        TestSampler maker;
        maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        VstSamplerPatch* program = maker.getProgramPatch(0);
        VstSample* zone = maker.getSamplesPool()->newSample(program);
        ASSERT_TRUE(program->addSample(zone));
        zone->setSelected(true);
        maker.setReceiveMidiControllers(true);
        void* data = nullptr;
        const intptr_t size = maker.dispatcher(vst::effGetChunk, 0, 0, &data, 0);
        ASSERT_GT(size, 0);
        // The chunk's memory belongs to the sampler, so the bytes are copied before it is closed.
        bank.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    }
    // This test writes no controller file, so the module begins with the default table, where
    // controller 74 drives parameter 7.
    openFreshModule("d.so");
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), bank.data()), 1);
    vst::AEffect* e = host.effect();
    const int32_t cutoff = hostIndex(0, 7);
    // An empty program would answer 0, so the 1.0 also shows that the bank's zone has arrived.
    ASSERT_FLOAT_EQ(e->getParameter(e, cutoff), 1.0f);

    std::thread audio([&] {
        // The second message is on channel 3 and carries 0, so it would pull Cutoff to 0 if
        // channels were mixed up.
        host.sendMidi({{0, 0xB0, 74, 64}, {1, 0xB3, 74, 0}});
        host.render(64);
    });
    audio.join();
    host.dispatch(vst::effIdle);
    EXPECT_FLOAT_EQ(e->getParameter(e, cutoff), 64.0f / 127.0f) << "controller 74 drives Cutoff of channel 0's program";
    // The expected text comes from a separate zone set to the same value and cut to seven
    // characters, so the test doesn't depend on how Cutoff is formatted.
    EXPECT_EQ(host.text(vst::effGetParamDisplay, cutoff), [&] {
        VstSample zone(nullptr, 44100.0, 512);
        zone.setParameter(7, 64.0f / 127.0f);
        char shown[128] = {};
        zone.getParameterDisplay(7, shown);
        shown[7] = 0;
        return std::string(shown);
    }());
}

} // namespace tesselparametertest
