// Tessel.so as a host sees it, through our test host.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/host/VstTestHost.h"
#include "PluginTestSupport.h"

namespace {

// Loads the module into a test host for each test and asks it what a host would ask, comparing the
// answers with fixed values. Questions go through dispatch with an opcode, or straight through the
// function pointers of the effect record, and many answers come back in a buffer the caller
// passes. Loading and starting are separate steps: the fixture only loads, and a test calls
// start() itself once it has set the host's version or product or looked at the state before
// opening. MIDI program changes take effect later than the call that sends them, so those tests
// idle or poll before they look.
class TesselModuleTest : public ::testing::Test
{
protected:
    // A failed assertion here is fatal, so GoogleTest skips the test body and no test goes on to
    // use the record of a module that did not load.
    void SetUp() override { ASSERT_TRUE(host.load()) << host.error(); }
    VstTestHost host;
};

} // namespace

TEST_F(TesselModuleTest, RecordOfAFreshInstance)
{
    const vst::AEffect* e = host.effect();
    // The four bytes spell "VstP", the mark by which a host recognises a VST 2 effect record.
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 3920);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 18);
    EXPECT_EQ(e->flags, vst::effFlagsIsSynth | vst::effFlagsCanReplacing | vst::effFlagsProgramChunks |
                            vst::effFlagsHasEditor);
    EXPECT_EQ(e->uniqueID, 0x56735372); // "VsSr"
    EXPECT_EQ(e->version, 1);
    EXPECT_FLOAT_EQ(e->ioRatio, 1.0f);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
}

TEST_F(TesselModuleTest, HostAnsweringVersionZeroGetsNoInstance)
{
    // The fixture has already loaded an instance with the default version, so it must go first;
    // the new version then counts from the very start of the second load.
    host.unload();
    host.version = 0;
    EXPECT_FALSE(host.load());
}

TEST_F(TesselModuleTest, NamesVersionsAndCategory)
{
    host.start();
    EXPECT_EQ(host.text(vst::effGetEffectName), "Tessel 1");
    EXPECT_EQ(host.text(vst::effGetProductString), "Tessel 1");
    EXPECT_EQ(host.text(vst::effGetVendorString).rfind("Quillmark", 0), 0u);
    EXPECT_EQ(host.dispatch(vst::effGetVendorVersion), 30500593);
    EXPECT_EQ(host.dispatch(vst::effGetVstVersion), 2400);
    EXPECT_EQ(host.dispatch(vst::effGetPlugCategory), vst::kPlugCategSynth);
    EXPECT_EQ(host.dispatch(vst::effGetNumMidiInputChannels), 16);
    EXPECT_EQ(host.dispatch(vst::effGetNumMidiOutputChannels), 0);
    EXPECT_EQ(host.dispatch(vst::effIdentify), 0x4E764566); // "NvEf"
    EXPECT_EQ(host.dispatch(200), 0) << "unknown opcode";
}

TEST_F(TesselModuleTest, CanDoStrings)
{
    // The whole string has to match: "receiveVstEvent" is a known string less its last letter and
    // "midiProgramNamesX" one with a letter more, and both get -1, as the empty string does.
    const struct
    {
        const char* text;
        intptr_t answer;
    } cases[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"midiProgramNames", 1},
        {"sendVstEvents", -1},   {"receiveVstEvent", -1},    {"", -1},
        {"bypass", -1},          {"midiProgramNamesX", -1},
    };
    for (const auto& c : cases) {
        char text[64];
        std::strcpy(text, c.text);
        EXPECT_EQ(host.dispatch(vst::effCanDo, 0, 0, text), c.answer) << c.text;
    }
}

TEST_F(TesselModuleTest, EditorAnswersItsSizeBeforeOpeningAndOpensIntoNoWindow)
{
    host.start();
    // The host passes the address of a pointer, and the module sets it to a rectangle of its own;
    // the test neither allocates nor frees one.
    vst::ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 400) << "a new editor shows the macro page";
    EXPECT_EQ(rect->right, 800);
    EXPECT_EQ(host.dispatch(vst::effEditOpen, 0, 0, nullptr), 0);
    // An id that names no window (and, without a display, any id) opens nothing.
    EXPECT_EQ(host.dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7ffffff1))), 0);
    // No open succeeded above, so idle, knob mode and close are called here without an editor and
    // still have to answer.
    EXPECT_EQ(host.dispatch(vst::effEditIdle), 0);
    EXPECT_EQ(host.dispatch(vst::effSetEditKnobMode, 0, 1), 1);
    EXPECT_EQ(host.dispatch(vst::effEditClose), 0);
}

TEST_F(TesselModuleTest, OutputPins)
{
    host.start();
    // Labels count from one: index 7 belongs to the pair 7+8, index 8 stands alone as 9. In the
    // surround group the first number follows the pin while the end stays 18, so index 14 gives
    // "15-18" and the last pin "18-18". Flag bit 1 means active, 2 stereo and 4 that the speaker
    // arrangement counts, so 5 is an active surround pin without the stereo bit.
    const struct
    {
        int32_t index;
        const char* label;
        int32_t flags;
        int32_t arrangement;
    } cases[] = {
        {0, "Tes 1+2", 3, vst::kSpeakerArrStereo},  {1, "Tes 1+2", 3, vst::kSpeakerArrStereo},
        {7, "Tes 7+8", 3, vst::kSpeakerArrStereo},  {8, "Tes 9", 1, vst::kSpeakerArrMono},
        {11, "Tes 12", 1, vst::kSpeakerArrMono},    {12, "Tes 13-18", 7, vst::kSpeakerArr51},
        {14, "Tes 15-18", 5, vst::kSpeakerArr51},   {15, "Tes 16-18", 5, vst::kSpeakerArr51},
        {17, "Tes 18-18", 7, vst::kSpeakerArr51},
    };
    for (const auto& c : cases) {
        vst::VstPinProperties pin;
        // Filled with a non-zero byte so that a label without its terminator, or a field the
        // module leaves alone, shows up as a mismatch.
        std::memset(&pin, 0x7f, sizeof pin);
        ASSERT_EQ(host.dispatch(vst::effGetOutputProperties, c.index, 0, &pin), 1) << c.index;
        EXPECT_STREQ(pin.label, c.label);
        EXPECT_EQ(pin.flags, c.flags) << c.index;
        EXPECT_EQ(pin.arrangementType, c.arrangement) << c.index;
    }
    vst::VstPinProperties pin{};
    // Valid output indices are 0 to 17, so 18 is the first one past the end. There are no inputs,
    // so even input 0 is refused.
    EXPECT_EQ(host.dispatch(vst::effGetOutputProperties, 18, 0, &pin), 0);
    EXPECT_EQ(host.dispatch(vst::effGetOutputProperties, -1, 0, &pin), 0);
    EXPECT_EQ(host.dispatch(vst::effGetInputProperties, 0, 0, &pin), 0);
}

TEST_F(TesselModuleTest, SurroundPinsUnderAnOldHostNameTheSpeakers)
{
    // Set after the load but before start(), so the module cannot rely on a version it read while
    // loading.
    host.version = 2200;
    host.start();
    vst::VstPinProperties pin{};
    ASSERT_EQ(host.dispatch(vst::effGetOutputProperties, 12, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Tes LR Front");
    ASSERT_EQ(host.dispatch(vst::effGetOutputProperties, 15, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Tes LFE");
}

TEST_F(TesselModuleTest, UnderLogicEighteenOutputsBecomeSixteen)
{
    // The record already says 18 outputs after the load; the count drops to 16 once the host has
    // been started under this product name.
    host.product = "Logic";
    host.start();
    EXPECT_EQ(host.effect()->numOutputs, 16);
}

TEST_F(TesselModuleTest, ParameterNamesLabelsAndDisplays)
{
    host.start();
    // Names are cut to seven characters, which is why "Volume " keeps its trailing blank: the
    // blank is the seventh.
    const struct
    {
        int32_t index;
        const char* name;
        const char* label;
        const char* display;
    } cases[] = {
        {0, "M. Volu", "dB", "0.0dB"}, // at unity gain
        {1, "M. Tune", "Cent", "0"},
        {2, "Volume ", "%", "0"},
        {3, "not Use", "", "?"},
        {127, "not Use", "", "?"},
    };
    for (const auto& c : cases) {
        // Parameter texts are 8 bytes with the terminator: nothing beyond them is written.
        EXPECT_EQ(host.text(vst::effGetParamName, c.index), c.name) << c.index;
        EXPECT_EQ(host.text(vst::effGetParamLabel, c.index), c.label) << c.index;
        EXPECT_EQ(host.text(vst::effGetParamDisplay, c.index), c.display) << c.index;
    }
    char buffer[16];
    // The fill byte makes both sides of the limit visible: index 7 must have become the terminator
    // and index 8 must still hold the fill.
    std::memset(buffer, 0x7f, sizeof buffer);
    host.dispatch(vst::effGetParamName, 2, 0, buffer);
    EXPECT_EQ(buffer[7], 0);
    EXPECT_EQ(buffer[8], 0x7f);
    EXPECT_EQ(host.text(vst::effGetParamName, 3920), "") << "beyond the parameters nothing is written";
}

TEST_F(TesselModuleTest, GlobalParametersAndTheirDisplays)
{
    host.start();
    vst::AEffect* e = host.effect();
    // Volume is a linear gain of twice the value, so 1.0 is a gain of 2, or 6.0 dB. Tune spans 400
    // cents around 0.5: 0.49 gives -0.01 * 400 = -4. The value 0.5024 lies 0.96 cents above the
    // centre and reads back as exactly 0.5, so a host may not get back what it set.
    const struct
    {
        int32_t index;
        float value;
        float readBack;
        const char* display;
    } cases[] = {
        {0, 0.0f, 0.0f, "-oo dB"}, {0, 0.5f, 0.5f, "0.0dB"}, {0, 1.0f, 1.0f, "6.0dB"},
        {1, 0.5024f, 0.5f, "0"},   {1, 1.0f, 1.0f, "200"},   {1, 0.0f, 0.0f, "-200"},
        {1, 0.49f, 0.49f, "-4"},   {2, 0.25f, 0.25f, "25"},  {2, 1.0f, 1.0f, "100"},
    };
    for (const auto& c : cases) {
        e->setParameter(e, c.index, c.value);
        EXPECT_NEAR(e->getParameter(e, c.index), c.readBack, 1e-6) << c.index << " " << c.value;
        EXPECT_EQ(host.text(vst::effGetParamDisplay, c.index), c.display) << c.index << " " << c.value;
    }
    e->setParameter(e, 50, 0.7f);
    EXPECT_EQ(e->getParameter(e, 50), 0.0f) << "unused indices keep nothing";
    e->setParameter(e, -1, 0.7f);
    EXPECT_EQ(e->getParameter(e, -1), 0.0f);
}

TEST_F(TesselModuleTest, TextEntryOfGlobalParameters)
{
    host.start();
    vst::AEffect* e = host.effect();
    // Text is in the unit of the display: 100 cents is 0.5 + 100 / 400 = 0.75. Numbers out of
    // range are clamped, so 20 dB ends at 1.0 and -500 cents at 0. The order of the rows matters:
    // "abc" and "nan" are refused and must leave the 0.5 that "50" set just before.
    const struct
    {
        int32_t index;
        const char* text;
        intptr_t answer;
        float value;
    } cases[] = {
        {0, "0", 1, 0.5f},    {0, "6.0206", 1, 1.0f}, {0, "20", 1, 1.0f},  {1, "100", 1, 0.75f},
        {1, "-500", 1, 0.0f}, {2, "50", 1, 0.5f},     {2, "abc", 0, 0.5f}, {2, "nan", 0, 0.5f},
    };
    for (const auto& c : cases) {
        char text[32];
        std::strcpy(text, c.text);
        EXPECT_EQ(host.dispatch(vst::effString2Parameter, c.index, 0, text), c.answer) << c.text;
        EXPECT_NEAR(e->getParameter(e, c.index), c.value, 1e-4) << c.text;
    }
    char text[] = "1";
    // Index 5 is an unused parameter: it takes no text, yet it still answers that it can be
    // automated.
    EXPECT_EQ(host.dispatch(vst::effString2Parameter, 5, 0, text), 0);
    EXPECT_EQ(host.dispatch(vst::effCanBeAutomated, 5), 1);
}

TEST_F(TesselModuleTest, ProgramNameFitsTheHostBuffer)
{
    host.start();
    EXPECT_EQ(host.text(vst::effGetProgramName), "Tessel");
    char name[] = "A name much longer than twenty-four bytes";
    host.dispatch(vst::effSetProgramName, 0, 0, name);
    char buffer[64];
    std::memset(buffer, 0x7f, sizeof buffer);
    host.dispatch(vst::effGetProgramName, 0, 0, buffer);
    // 23 characters remain, which with the terminator fill the 24 bytes exactly.
    EXPECT_EQ(std::string(buffer), "A name much longer than");
    EXPECT_EQ(buffer[24], 0x7f) << "nothing written past 24 bytes";
    host.dispatch(vst::effSetProgram, 0, 1);
    EXPECT_EQ(host.dispatch(vst::effGetProgram), 0) << "a number at or above the program count changes nothing";
}

TEST_F(TesselModuleTest, MidiProgramNamesOfTheChannels)
{
    vst::MidiProgramName name{};
    // The struct carries the question as well as the answer: thisProgramIndex picks the program,
    // and the dispatch index picks the channel. It is set again before each new question because
    // the calls write into the same struct.
    name.thisProgramIndex = 5;
    EXPECT_EQ(host.dispatch(vst::effGetMidiProgramName, 3, 0, &name), 128);
    EXPECT_STREQ(name.name, "Prog3") << "before effOpen there are no programs";
    EXPECT_EQ(host.dispatch(vst::effGetCurrentMidiProgram, 3, 0, &name), 0);

    host.start();
    name.thisProgramIndex = 5;
    EXPECT_EQ(host.dispatch(vst::effGetMidiProgramName, 3, 0, &name), 128);
    // Names count from one, indices from zero.
    EXPECT_STREQ(name.name, "Program 6");
    EXPECT_EQ(name.midiProgram, 5);
    EXPECT_EQ(name.midiBankMsb, -1);
    EXPECT_EQ(name.midiBankLsb, -1);
    EXPECT_EQ(name.parentCategoryIndex, -1);
    EXPECT_EQ(host.dispatch(vst::effGetCurrentMidiProgram, 3, 0, &name), 3);
    EXPECT_STREQ(name.name, "Program 4");
    // 128 is one past the last program, and below 16 is one past the last channel; both are
    // refused with 0, as is a null struct.
    name.thisProgramIndex = 128;
    EXPECT_EQ(host.dispatch(vst::effGetMidiProgramName, 0, 0, &name), 0);
    name.thisProgramIndex = 0;
    EXPECT_EQ(host.dispatch(vst::effGetMidiProgramName, 16, 0, &name), 0);
    EXPECT_EQ(host.dispatch(vst::effGetMidiProgramName, 0, 0, nullptr), 0);

    // Asking uses up a pending report, so the same question gives 1, 1 and then 0.
    EXPECT_EQ(host.dispatch(vst::effHasMidiProgramsChanged, 3), 1);
    EXPECT_EQ(host.dispatch(vst::effHasMidiProgramsChanged, 3), 1) << "the name is reported once too";
    EXPECT_EQ(host.dispatch(vst::effHasMidiProgramsChanged, 3), 0);
    EXPECT_EQ(host.dispatch(vst::effHasMidiProgramsChanged, 16), 0);
}

TEST_F(TesselModuleTest, MidiProgramChangeReachesTheChannelAtIdle)
{
    host.start();
    // Two calls use up the two reports pending after start, so the 1 at the end can only come from
    // the program change.
    host.dispatch(vst::effHasMidiProgramsChanged, 2);
    host.dispatch(vst::effHasMidiProgramsChanged, 2);
    EXPECT_EQ(host.sendMidi({{0, 0xC2, 40, 0}, {10, 0x92, 60, 100}, {20, 0x82, 60, 0}}), 1);
    host.render(256);
    vst::MidiProgramName name{};
    // The change is sent and the block rendered first; the idle call then applies it, and only
    // after that is the channel's program read.
    EXPECT_EQ(host.dispatch(vst::effIdle), 1);
    EXPECT_EQ(host.dispatch(vst::effGetCurrentMidiProgram, 2, 0, &name), 40);
    EXPECT_STREQ(name.name, "Program 41");
    EXPECT_EQ(host.dispatch(vst::effHasMidiProgramsChanged, 2), 1);
}

TEST_F(TesselModuleTest, ProgramChangeIsAppliedByTheOwnTimerWhenTheHostSendsNoIdle)
{
    host.start();
    host.sendMidi({{0, 0xC5, 9, 0}});
    vst::MidiProgramName name{};
    plugintest::pollUntil([&] { return host.dispatch(vst::effGetCurrentMidiProgram, 5, 0, &name) == 9; }, 20);
    // The poll's own result is not used, so this check is what fails the test if the change never
    // arrived.
    EXPECT_EQ(host.dispatch(vst::effGetCurrentMidiProgram, 5, 0, &name), 9);
}

// The host idled the open editor, then stops: the editor's own idle applies a
// program change; once the editor is closed, the plug-in's own timer does.
TEST_F(TesselModuleTest, ProgramChangesApplyWhenTheHostStopsIdlingWithTheEditorOpenAndAfterItCloses)
{
    host.start();
    if (!host.openEditor())
        GTEST_SKIP() << "needs an X display";
    // About 250 ms of regular idling, so the module has seen a host that idles before the calls
    // stop.
    for (int32_t i = 0; i < 10; ++i) {
        host.idleEditor();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Each call needs a program the channel is not already on, or the poll would succeed at once
    // and measure nothing; hence 9 and then 10.
    const auto msUntilApplied = [&](uint8_t program) {
        const auto sent = std::chrono::steady_clock::now();
        host.sendMidi({{0, 0xC5, program, 0}});
        vst::MidiProgramName name{};
        plugintest::pollUntil([&] { return host.dispatch(vst::effGetCurrentMidiProgram, 5, 0, &name) == program; }, 20);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    };
    // Either way soon: the timer alone looks only every five seconds while the editor is open.
    EXPECT_LT(msUntilApplied(9), 2000) << "by the editor's own idle";
    host.closeEditor();
    EXPECT_LT(msUntilApplied(10), 2000) << "by the plug-in's own timer";
}

TEST_F(TesselModuleTest, RendersSilenceIntoEveryOutputAndSkipsNullOnes)
{
    host.start();
    host.sendMidi({{0, 0x90, 60, 100}});
    host.render(300);
    ASSERT_EQ(host.outputs().size(), 18u);
    for (const auto& channel : host.outputs())
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f);

    // Buffers start at 1.0, so a zero proves that the module wrote the silence itself, up to the
    // last frame, and a remaining 1.0 that it left a buffer alone.
    std::vector<std::vector<float>> buffers(18, std::vector<float>(64, 1.0f));
    std::vector<float*> outs;
    for (auto& b : buffers)
        outs.push_back(b.data());
    outs[3] = nullptr;
    host.effect()->processReplacing(host.effect(), nullptr, outs.data(), 64);
    EXPECT_EQ(buffers[2][63], 0.0f);
    EXPECT_EQ(buffers[3][0], 1.0f);
}

TEST_F(TesselModuleTest, VendorSpecificBusSwitches)
{
    host.start();
    // The two codes travel as index and value, the number in the float argument. Case matters: the
    // bus switches use "qmCa" and the about box "qmCA". Both 2 and 99 answer 0, so the answer does
    // not tell whether the number was usable.
    EXPECT_EQ(host.dispatch(vst::effVendorSpecific, vst::fourCC("qmCa"), vst::fourCC("DiOB"), nullptr, 2.0f), 0);
    EXPECT_EQ(host.dispatch(vst::effVendorSpecific, vst::fourCC("qmCa"), vst::fourCC("DiOB"), nullptr, 99.0f), 0);
    EXPECT_EQ(host.dispatch(vst::effVendorSpecific, vst::fourCC("qmCa"), vst::fourCC("FUID"), nullptr, 0), 0);
    EXPECT_EQ(host.dispatch(vst::effVendorSpecific, vst::fourCC("qmCA"), vst::fourCC("?Abo"), nullptr, 0), 1)
        << "the editor offers its about box";
}

TEST_F(TesselModuleTest, CloseAnswersOneAndEndsTheInstance)
{
    host.start();
    // Processing is switched off before the close, as a host does it. After effClose the record is
    // gone, so nothing may be called through it.
    host.dispatch(vst::effMainsChanged, 0, 0);
    EXPECT_EQ(host.dispatch(vst::effClose), 1);
    EXPECT_EQ(host.effect(), nullptr);
}
