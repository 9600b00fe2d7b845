// The options page: what it shows without settings and with stored ones,
// what each change does to the sampler and the settings, the memory text,
// MIDI learn into the controller table, the table's presets and the page's
// idle timer, through the test host.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UKnob.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UValueBox.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UKeyCode.h"
#include "platform/gui/Window.h"
#include "platform/Paths.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsMidiControllerDef.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "sampler/editor/VsOptionsEditorController.h"
#include "sampler/engine/VoiceGroups.h"
#include "sampler/engine/Voicer.h"
#include "sampler/kernels/ISamplerVoiceHost.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/support/XTestInput.h"
#include "tests/support/RecordedAlerts.h"

namespace {

// Drives the options page through the test host and checks both directions: an edit on the page
// reaches the sampler, the stored settings or the controller map, and a change made there shows on
// the page again. Most tests share the OptionsPage fixture, which empties these settings groups
// around each test and builds the page on first use, so a test stores its settings before it first
// asks for a value. MIDI and voice changes need rendered blocks and idle passes before they can be
// checked. The last test loads the built plug-in and compares a picture of its page.
constexpr const char* const kGroups[] = {"General", "Midi",   "keyzone",       "import",         "browser",
                                         "edit",    "search", "DiskStreaming", "Disk Streaming"};

// Fixture for the page's tests. It also takes care of state that outlives an editor: the settings
// pool, the knob mode and the value box mouse mode belong to the whole process, and one test's
// choice would otherwise reach the next.
class OptionsPage : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        clearSettings();
        // Remembered before a page is built, since building one with a stored knob mode may change
        // it for all knobs.
        knobMode = UKnob::getKnobMode();
    }
    void TearDown() override
    {
        // Without a sampler the host has no plug-in whose editor could be closed. The window goes
        // first, while the settings and the base fixture's objects are still there.
        if (sampler)
            host.closeEditor();
        clearSettings();
        UKnob::setKnobMode(knobMode);
        UValueBox::setMouseMode(2);
        EditorFixture::TearDown();
    }
    // Removes whole groups, so keys a test did not name go too. "DiskStreaming" and "Disk
    // Streaming" are two different groups, and the tests here store into both.
    static void clearSettings()
    {
        for (const char* group : kGroups)
            getDefaultPool()->removeDefaults(group);
    }
    // Returns -99 for a key that is not there, so a missing key can be told from a stored 0. The
    // value is set again in the other branch, so the result does not depend on what findInt leaves
    // in it.
    static int32_t stored(const char* group, const char* key)
    {
        int32_t value = -99;
        return getDefaultPool()->findInt(group, key, value) ? value : -99;
    }
    static void store(const char* group, const char* key, int32_t value)
    {
        getDefaultPool()->setInt(group, key, value);
    }
    // Builds the editor and its controllers on the first call and finds the page again on later
    // ones. Settings that the page is to read while it is built must be stored before this or
    // value() is first called. A test that sets editor itself must also call createController() or
    // open the window.
    VsOptionsEditorController* options()
    {
        if (!editor) {
            editor = makeFullEditor();
            editor->createController();
        }
        return static_cast<VsOptionsEditorController*>(editor->findController("options", "VsOptionsEditorController"));
    }
    UValue* value(const char* name) { return options()->getParameter(name); }
    // A click on a button: on, then back to 0, so that the next press is again a change from 0 to
    // 1.
    void press(const char* name)
    {
        value(name)->updateValue(1);
        value(name)->setValue(0);
    }
    // The block comes last in each round, so what it hands on can be picked up by the idle pass of
    // the following round at the earliest. One round would not be enough; four leave some room.
    void idle()
    {
        for (int i = 0; i < 4; ++i) {
            pump();
            host.idleEditor();
            host.render(512);
        }
    }

    TesselFullEditor* editor = nullptr;
    int32_t knobMode = 0;
};

// Names and tags are both ways to the same value object, so each row looks it up by name and then
// by tag and expects one pointer.
TEST_F(OptionsPage, TheValuesByNameAndTagAndTheirStateWithoutSettings)
{
    struct Row
    {
        const char* name;
        int32_t tag;
        int32_t shown; // -1: not checked
    };
    const Row rows[] = {
        {"keyActivatesSample", 0, 0},   {"keyzonePatternFill", 1, 1},       {"moveOnlyWithShift", 2, 0},
        {"receiveMidiController", 3, -1}, {"receiveMidiProgramChange", 4, 1}, {"noteOffVeloToNoteOne", 5, 0},
        {"resetAlertMsg", 6, 0},        {"resetKeySwitchKey", 7, 0},        {"showSampleKeyboard", 8, -1},
        {"routeAutomaticallyToProgFX", 9, 1}, {"midiVolumeCurve", 10, 1},   {"knobMode", 11, -1},
        {"sliderMode", 12, -1},         {"valueboxMode", 13, 2},            {"showToolTips", 14, -1},
        {"quality", 15, 100},           {"fullQualityExport", 16, 0},       {"resamplingQuality", 17, -1},
        {"smoothVolume", 18, 50},       {"totalMemoryFree", 19, -1},        {"physVirtMemory", 20, 0},
        {"memoryMeter", 21, -1},        {"VoicesAllocatedMax", 22, 0},      {"VoicesAllocatedMaxReset", 23, 0},
        {"outputsMono", 24, 4},         {"outputsStereo", 25, 4},           {"outputs51", 26, 1},
        {"outputsApply", 27, 0},        {"outputsReset", 28, 0},            {"outputsCancel", 29, 0},
        {"openKeyCommand", 30, 0},      {"resetMidiControllers", 31, 0},    {"midiLearn", 32, 0},
        {"globalTempo", 33, 120},       {"useGlobalTempo", 34, 0},          {"Mixdown", 35, 0},
        {"stealModeKeySplit", 36, 60},  {"stealModeKeyCount", 37, 3},
    };
    ASSERT_NE(options(), nullptr) << "the full editor has no \"options\" row";
    // The rows carry the tags 0 to 37. With the count checked as well, a value added to the page
    // without a row here makes the test fail.
    EXPECT_EQ(options()->countValues(), 38);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UValue* v = value(row.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getTag(), row.tag);
        EXPECT_EQ(options()->getValueByTag(row.tag), v);
        if (row.shown >= 0)
            EXPECT_EQ(v->getValue(), row.shown);
    }
    EXPECT_EQ(UValueBox::getMouseMode(), 2);
    EXPECT_TRUE(options()->checkCondition("DiskStreaming_V2"));
    EXPECT_NE(options()->getController("presets"), nullptr);
    EXPECT_NE(options()->getController("diskStreaming"), nullptr);
    EXPECT_NE(value("ramPreload"), nullptr) << "names fall back to the disk-streaming panel";
    EXPECT_NE(value("VoicesAllocated"), nullptr) << "names fall back to the editor";
    EXPECT_EQ(value("presetName"), nullptr) << "the presets are reached only through their scope";
}

// Three stored modes lie outside their ranges on purpose: 9, -3 and 77. None of them may reach the
// controls, which keep a mode they know.
TEST_F(OptionsPage, StoredSettingsAreShownAndOutOfRangeModesAreLimited)
{
    store("General", "Midi Volume Curve", 2);
    store("General", "Knob Mode", 9);
    store("General", "Slider Mode", -3);
    store("General", "ValueBox Mode", 77);
    // Sets a known mode before the page is built, so that it can be seen to survive the stored 9.
    UKnob::setKnobMode(UKnob::kModeLinear);
    // This first value() builds the page, which is why the stores stand above it.
    EXPECT_EQ(value("midiVolumeCurve")->getValue(), 0) << "only 3 is the cubic curve";
    EXPECT_EQ(UKnob::getKnobMode(), UKnob::kModeLinear) << "a stored 9 is no knob mode";
    EXPECT_EQ(value("knobMode")->getValue(), UKnob::kModeLinear);
    EXPECT_GE(value("sliderMode")->getValue(), 0);
    EXPECT_EQ(UValueBox::getMouseMode(), 2);
    EXPECT_EQ(value("valueboxMode")->getValue(), 2);

    // The switch has two states but the setting holds curve numbers: on stores 3, off stores 1.
    // The 2 stored above is neither, and showed as off.
    value("midiVolumeCurve")->updateValue(1);
    EXPECT_EQ(stored("General", "Midi Volume Curve"), 3);
    value("midiVolumeCurve")->updateValue(0);
    EXPECT_EQ(stored("General", "Midi Volume Curve"), 1);
    value("knobMode")->updateValue(1);
    EXPECT_EQ(UKnob::getKnobMode(), 1);
    EXPECT_EQ(stored("General", "Knob Mode"), 1);
}

// The button has to write a 0 into each key instead of removing the groups, because other keys in
// them must survive.
TEST_F(OptionsPage, ResetAlertMessagesWritesExactlyTheSixKeys)
{
    const char* const six[][2] = {{"import", "DontAskForSearch"}, {"import", "DontAskForBankLoading"},
                                  {"browser", "DontAskForMove"},  {"edit", "DontAskForDelete"},
                                  {"search", "DontAskForExtensionSwap"}, {"DiskStreaming", "DontWarnForMemoryOverload"}};
    for (const auto& key : six)
        store(key[0], key[1], 1);
    // A seventh key in one of the six keys' groups: it must still be 1 at the end.
    store("edit", "DontAskForSomethingElse", 1);
    options();
    // Both directions of the value count as a press, so going back to 0 must clear the keys just
    // as going to 1 does.
    for (int32_t state : {1, 0}) {
        value("resetAlertMsg")->updateValue(state);
        for (const auto& key : six) {
            EXPECT_EQ(stored(key[0], key[1]), 0) << key[0] << "/" << key[1];
            // Set to 1 again, so that the second round has something to clear and cannot pass on
            // the first round's zeros.
            store(key[0], key[1], 1);
        }
    }
    EXPECT_EQ(stored("edit", "DontAskForSomethingElse"), 1);
}

// First edits on the page are looked up in the sampler, then settings changed directly in the
// sampler are looked up on the page. The second half needs a refresh, since the page is not the
// one that made the change.
TEST_F(OptionsPage, EditsReachTheSamplerAndRefreshReadsThemBack)
{
    options();
    // The menu offers "Fast", "Good", "Best": modes 0 to 2.
    for (int32_t index : {2, 0, 1}) {
        // Index 1 comes last because the check after the loop expects the menu to stand there
        // still.
        value("resamplingQuality")->updateValue(index);
        EXPECT_EQ(sampler->getResamplingQuality(), index);
    }
    sampler->setResamplingQuality(3);
    // The sampler now has mode 3, which the three-entry menu cannot show. The refresh leaves the
    // last valid index, 1, in place.
    options()->refreshValues();
    EXPECT_EQ(value("resamplingQuality")->getValue(), 1) << "mode 3 has no entry: the menu stays";

    // The page counts in percent and the sampler in factors: 50 becomes 0.5.
    value("quality")->updateValue(50);
    EXPECT_FLOAT_EQ(sampler->getRateFactor(), 0.5f);
    value("useGlobalTempo")->updateValue(1);
    value("globalTempo")->setValueFloat(97.5f, true);
    EXPECT_TRUE(sampler->usesGlobalTempo());
    EXPECT_FLOAT_EQ(sampler->getGlobalTempo(), 97.5f);
    // On, the sampler reports level 4 as the current one. Off, the check asks for the forced level
    // instead, which must be back at 0.
    value("Mixdown")->updateValue(1);
    EXPECT_EQ(sampler->getCurrentProcessLevel(), 4);
    value("Mixdown")->updateValue(0);
    EXPECT_EQ(sampler->getForcedProcessLevel(), 0);
    value("resetKeySwitchKey")->updateValue(24);
    EXPECT_EQ(sampler->getVoices()->getResetKeySwitchKey(), 24);
    value("midiLearn")->updateValue(1);
    EXPECT_TRUE(sampler->isMidiLearn());
    EXPECT_EQ(stored("Midi", "midiLearn"), 1);
    value("showSampleKeyboard")->updateValue(1);
    EXPECT_TRUE(editor->getShowSampleRange());
    value("showSampleKeyboard")->updateValue(0);
    EXPECT_FALSE(editor->getShowSampleRange());

    sampler->setKeyActivatesSample(true);
    sampler->getVoices()->setNoteOffVeloToNoteOn(true);
    // The two setters above went past the page; updateOptions() on the editor has to bring their
    // values to it.
    editor->updateOptions();
    EXPECT_EQ(value("keyActivatesSample")->getValue(), 1);
    EXPECT_EQ(value("noteOffVeloToNoteOne")->getValue(), 1);
}

// The most voices at once, read on idle, and its reset to the voices sounding now.
TEST_F(OptionsPage, MostVoicesFollowsThePlayingAndItsReset)
{
    options();
    loadSineProgram();
    // Three notes in one block make three voices. Two are then let go, so the count of sounding
    // voices and the highest count differ: 1 against 3.
    host.sendMidi({{0, 0x90, 60, 100}, {0, 0x90, 64, 100}, {0, 0x90, 67, 100}});
    host.render(512);
    host.sendMidi({{0, 0x80, 64, 0}, {0, 0x80, 67, 0}});
    // Released notes may fade over several blocks. The limit of 50 turns a voice that never ends
    // into a failed check rather than an endless loop.
    for (int b = 0; b < 50 && sampler->getVoicer()->getActiveCount() > 1; ++b)
        host.render(512);
    ASSERT_EQ(sampler->getVoicer()->getActiveCount(), 1);
    FMessage idleMessage("Idle");
    // No window is open here, so no idle timer runs and the test sends the idle message itself.
    options()->notify(idleMessage);
    EXPECT_EQ(value("VoicesAllocatedMax")->getValue(), 3);
    press("VoicesAllocatedMaxReset");
    // A block between the reset and the idle pass gives the voices the chance to count anew from
    // the one note that is left.
    host.render(512);
    options()->notify(idleMessage);
    EXPECT_EQ(value("VoicesAllocatedMax")->getValue(), 1) << "the one note still sounding";
    host.sendMidi({{0, 0x80, 60, 0}});
}

// Switching program changes off stores the inverted setting, and a program
// change the host sends is then ignored; on, the same change switches.
TEST_F(OptionsPage, ProgramChangesFromTheHostFollowTheSwitch)
{
    options();
    loadSineProgram();
    // 0xC0 is a program change on the first MIDI channel. Ten rounds of a block, the plug-in's
    // idle and the editor's idle give a switch time to happen, and the ignored change gets the
    // same time, so its check does not pass merely by looking too early.
    const auto sendChange = [this](uint8_t program) {
        host.sendMidi({{0, 0xC0, program, 0}});
        for (int i = 0; i < 10; ++i) {
            host.render(512);
            host.dispatch(vst::effIdle, 0, 0, nullptr, 0.0f);
            host.idleEditor();
        }
    };
    value("receiveMidiProgramChange")->updateValue(0);
    // The page says "receive", the setting says "ignore": 0 on the page is stored as 1.
    EXPECT_EQ(stored("General", "Ignore Midi Program Change"), 1);
    sendChange(3);
    EXPECT_EQ(sampler->getChannelProgram(0), 0) << "an ignored program change switched the channel";
    value("receiveMidiProgramChange")->updateValue(1);
    EXPECT_EQ(stored("General", "Ignore Midi Program Change"), 0);
    sendChange(3);
    EXPECT_EQ(sampler->getChannelProgram(0), 3);
}

// A stored voice buffer size must not suspend the sampler from the GUI
// thread: a note sounding while the page is built keeps sounding.
// The smoothing time and the voice-steal settings reach the voices before
// their next block, and the bank keeps the smoothing time.
TEST_F(OptionsPage, SmoothingAndVoiceStealSettingsReachTheVoices)
{
    ASSERT_NE(options(), nullptr);
    host.render(512);
    // The page takes milliseconds and the sampler seconds, so 120 becomes 0.12.
    value("smoothVolume")->updateValue(120);
    value("stealModeKeySplit")->updateValue(48);
    value("stealModeKeyCount")->updateValue(5);
    EXPECT_FLOAT_EQ(sampler->getSmoothVolume(), 0.12f);
    // The sampler has the new time at once, but the voices are only looked at after a block, where
    // the settings reach them.
    host.render(512);
    EXPECT_FLOAT_EQ(sampler->getVoices()->getShared().maxFadeTime, 0.12f);
    // The key split and count live in the voice pool, which is reached through a voice group of
    // the first program.
    VoiceGroup* group = sampler->getVoices()->getHost()->getVoiceGroup(sampler->getProgramPatch(0), 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getPool()->splitKey, 48);
    EXPECT_EQ(group->getPool()->splitCount, 5);

    // The page shows what the voices have, after another page set them.
    sampler->setSmoothVolume(0.2f);
    // 0.2 seconds, set past the page, must show as 200. The two steal settings were not touched
    // and must come back unchanged.
    options()->refreshValues();
    EXPECT_EQ(value("smoothVolume")->getValue(), 200);
    EXPECT_EQ(value("stealModeKeySplit")->getValue(), 48);
    EXPECT_EQ(value("stealModeKeyCount")->getValue(), 5);

    void* chunk = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &chunk);
    ASSERT_GT(size, 0);
    // Copied at once: the chunk's memory belongs to the plug-in, and later calls into it may reuse
    // or free it.
    const std::vector<uint8_t> bank(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size);
    // A third time, different from the saved 0.2, so that only the loaded bank can bring 0.2 back.
    sampler->setSmoothVolume(0.05f);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
    EXPECT_FLOAT_EQ(sampler->getSmoothVolume(), 0.2f);
}

// The order is the point here: the setting is stored, then a note sounds, and only then is the
// page built.
TEST_F(OptionsPage, BuildingThePageWithAStoredVoiceBufferSizeLeavesTheVoicesPlaying)
{
    store("Disk Streaming", "Voice Buffer Size", 128);
    // Sets editor directly instead of going through options(), which would build the page before
    // there is a note to disturb.
    editor = makeFullEditor();
    loadSineProgram();
    host.sendMidi({{0, 0x90, 60, 100}});
    host.render(512);
    ASSERT_GT(sampler->getVoicer()->getActiveCount(), 0);
    editor->createController();
    host.render(512);
    // The block rendered after the page was built must still carry the tone. An active voice count
    // alone would not show a silent gap.
    EXPECT_GT(peak(host.outputs()[0]), 0.1f) << "building the page stopped the note";
    host.sendMidi({{0, 0x80, 60, 0}});
}

// When canClose() is false the output counts cannot be changed from the page, so its buttons are
// disabled and pressing them must store nothing.
TEST_F(OptionsPage, OutputButtonsAreInertUnderAHostThatNeverRecreatesThePlugin)
{
    // Added before the editor is made, so that the host's answer is already there when the page
    // decides whether to enable its buttons.
    host.canDos.push_back("QuillmarkRewireSlaveMode");
    // The lambda is called on the spot: it builds the page first and then asks the sampler for the
    // name of its settings group.
    const std::string group = [this] {
        options();
        return sampler->getSettingsGroupName();
    }();
    ASSERT_FALSE(sampler->canClose());
    for (const char* name : {"outputsMono", "outputsStereo", "outputs51", "outputsApply", "outputsReset", "outputsCancel"})
        EXPECT_FALSE(value(name)->isEnabled()) << name;
    // Three different numbers tell the sources apart: 7 is stored, 2 is entered on the page and 4
    // is what the page showed before. Had the apply button written, the 7 would have become 2.
    VstSettingsGroup(group.c_str()).setInt("numMonoOutputs", 7);
    value("outputsMono")->setValue(2);
    // press() goes to the value and not through the disabled control, so this checks that the
    // action itself does nothing.
    press("outputsApply");
    press("outputsReset");
    int32_t mono = -1;
    VstSettingsGroup(group.c_str()).findInt("numMonoOutputs", mono);
    EXPECT_EQ(mono, 7) << "an output button stored numbers";
    press("outputsCancel");
    EXPECT_EQ(value("outputsMono")->getValue(), 4) << "cancel reloads the numbers";
    // The group's name comes from the sampler and is not in kGroups, so TearDown would leave it
    // behind.
    getDefaultPool()->removeDefaults(group.c_str());
}

TEST(OptionsMemoryText, SizesInTheirUnitWhateverTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string, because the memory behind setlocale's result may be overwritten by the
    // next call to it.
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, so text made with the locale's number format would read "1,50
    // GB". Where the system does not have this locale, the call changes nothing.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case
    {
        uint64_t bytes;
        const char* text;
    };
    // 1536 MB are 1.5 times 1024 MB, so the text changes to GB and gets two decimals; it is the
    // one case here that a decimal comma could alter. 1023 is the last size before KB, and 1025
    // drops its odd byte.
    for (const Case& c : {Case{1536ull << 20, "1.50 GB"}, Case{1023, "1023 Bytes"}, Case{1025, "1 KB"},
                          Case{5ull << 20, "5 MB"}})
        EXPECT_STREQ(VsOptionsEditorController::memoryText(c.bytes).text(), c.text) << c.bytes;
    // The locale holds for the whole process, so the one found at the start is put back.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// The page on screen: its idle timer runs while the window is open, and a
// controller that arrives with MIDI learn on goes to the selected row.
TEST_F(OptionsPage, LearnedControllerGoesToTheSelectedRowWhileTheWindowIsOpen)
{
    // The map is a single object for the whole process. The test starts it from the defaults and
    // leaves it with them.
    MidiControllerMap& map = MidiControllerMap::instance();
    map.setDefaults();
    options();
    sampler->setReceiveMidiControllers(true);
    ASSERT_EQ(host.openEditor(), 1);
    EXPECT_TRUE(options()->isIdleInstalled());
    EXPECT_TRUE(options()->getDiskStreamingController() != nullptr);
    editor->showPage(TesselEditor::kOptionsPage);
    pump();
    UMatrixView* matrix = options()->getControllerMatrix();
    ASSERT_NE(matrix, nullptr) << "the page built no controller table";
    VsMidiControllerReceiver receiver(*sampler);
    // Rows of the table are list positions, not parameter numbers. The receiver translates row 2
    // into the parameter to look up in the map.
    const int32_t parameter = receiver.mapListIndex(2);
    ASSERT_GE(parameter, 0);

    value("midiLearn")->updateValue(1);
    // 0xB0 is a controller change on the first MIDI channel: controller 20 with the value 64. The
    // same message is sent twice, and only the selected row makes the difference.
    host.sendMidi({{0, 0xB0, 20, 64}});
    idle();
    EXPECT_NE(map.findController(parameter), 20) << "no row selected: the learned controller is dropped";

    matrix->selectRow(2);
    host.sendMidi({{0, 0xB0, 20, 64}});
    idle();
    EXPECT_EQ(map.findController(parameter), 20);
    // -1 says that no learned number is waiting: the page has fetched it, so it cannot be assigned
    // a second time later.
    EXPECT_EQ(editor->getLearnedController(), -1) << "the page takes the learned number";

    host.closeEditor();
    // The timer belongs to the open window and must be gone once that is closed, though the page
    // itself still exists.
    EXPECT_FALSE(options()->isIdleInstalled());
    map.setDefaults();
}

TEST_F(OptionsPage, APresetRestoresTheControllerAssignment)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    map.setDefaults();
    // Parameter 147 on controller 33 is not a default assignment, as the check before the preset
    // is selected confirms.
    map.assign(147, 33);
    CPresetController* presets = options()->getPresetController();
    ASSERT_NE(presets, nullptr);
    const int32_t before = presets->getCount();
    presets->showName("op83 test assignment");
    presets->storePreset();
    ASSERT_EQ(presets->getCount(), before + 1);
    const int32_t index = presets->getList()->findEntry("op83 test assignment");
    ASSERT_GE(index, 0);
    // Back to the defaults, so that finding 33 again afterwards can only be the preset's work.
    map.setDefaults();
    ASSERT_NE(map.findController(147), 33);
    EXPECT_TRUE(presets->selectPreset(index));
    EXPECT_EQ(map.findController(147), 33);
    // An assignment that comes from a preset counts as a change to the map just like one made by
    // hand.
    EXPECT_TRUE(map.isDirty());
    // Takes the stored entry out again, so that the preset list is left as the test found it.
    presets->getList()->removeEntry(index);
    map.setDefaults();
}

// Cutoff moved from controller 74 to 77 in the table: controller 77 moves
// the zones' cutoff at once, and the controller file in the settings folder
// holds the assignment before the editor or the plug-in goes.
TEST_F(OptionsPage, AnAssignmentChosenInTheTableIsInForceAndKeptAtOnce)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    map.setDefaults();
    // Starts with no pending change, so that the clear flag checked below speaks for the choice
    // made in the table.
    map.setDirty(false);
    ASSERT_EQ(map.getTarget(74), 7) << "Cutoff on controller 74 by default";
    options();
    // The zone goes into the program that the first channel plays, since the controller messages
    // below arrive on that channel.
    VstSamplerPatch* program = sampler->getProgramPatch(sampler->getChannelProgram(0));
    VstSample* zone = program->getPool()->newSample(program);
    ASSERT_TRUE(program->addSample(zone));
    // Select edit: controllers move the selected zones.
    zone->setSelected(true);
    sampler->setReceiveMidiControllers(true);
    ASSERT_EQ(host.openEditor(), 1);
    editor->showPage(TesselEditor::kOptionsPage);
    pump();
    UMatrixView* matrix = options()->getControllerMatrix();
    ASSERT_NE(matrix, nullptr);
    auto* table = cmCast<VsMidiControllerDef>(matrix->getDefinition());
    ASSERT_NE(table, nullptr);
    VsMidiControllerReceiver receiver(*sampler);
    int32_t cutoffRow = -1;
    // The table's order is not the order of parameter numbers, so the Cutoff row is searched by
    // what it maps to, parameter 7. The loop ends at the first match; cutoffRow stays -1 if there
    // is none.
    for (int32_t row = 0; row < table->getRowCount() && cutoffRow < 0; ++row)
        if (receiver.mapListIndex(row) == 7)
            cutoffRow = row;
    ASSERT_GE(cutoffRow, 0);
    // The entries to choose from run one ahead of the controller numbers, so controller 77 is
    // entry 78.
    table->choose(cutoffRow, 77 + 1);
    idle();

    const std::string file = platform::settingsFolder("Tessel") + "/controllers.ini";
    // Read while the editor and the plug-in are still open, so a write made only on closing would
    // come too late for this check.
    const std::string kept = testsupport::readFile(file);
    // Controller numbers are written with three digits and lines end in CR LF. The old line for 74
    // must be gone as well, or the parameter would have two controllers.
    EXPECT_NE(kept.find("077:Cutoff\r\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("074:Cutoff"), std::string::npos) << kept;
    EXPECT_FALSE(map.isDirty());

    // The order matters. Controller 77 first pulls the cutoff to 0, so that a 74 still in force
    // would show by raising it to 1; then 77 at 127 proves that the parameter can move up at all.
    for (const auto& [controller, value, cutoff] : {std::tuple{77, 0, 0.0f}, std::tuple{74, 127, 0.0f},
                                                     std::tuple{77, 127, 1.0f}}) {
        SCOPED_TRACE(controller);
        host.sendMidi({{0, 0xB0, uint8_t(controller), uint8_t(value)}});
        idle();
        EXPECT_NEAR(zone->getParameter(7), cutoff, 0.01f);
    }
    host.closeEditor();
    map.setDefaults();
}

// A copy of the page holds its own references: page and copy go in either order.
TEST_F(OptionsPage, CopiesGoInAnyOrder)
{
    // One editor serves both rounds; the pages are made beside its own and freed by the test.
    TesselFullEditor* owner = makeFullEditor();
    for (bool originalFirst : {true, false}) {
        auto* page = new VsOptionsEditorController(owner);
        auto* copy = static_cast<VsOptionsEditorController*>(page->clone());
        ASSERT_NE(copy, nullptr);
        // The preset controller is shared between page and copy, while each has values of its own.
        // An edit on one therefore leaves the other's values alone.
        EXPECT_EQ(copy->getPresetController(), page->getPresetController());
        EXPECT_EQ(copy->getParameter("quality")->getValue(), page->getParameter("quality")->getValue());
        EXPECT_NE(copy->getParameter("quality"), page->getParameter("quality"));
        (originalFirst ? page : copy)->release();
        VsOptionsEditorController* left = originalFirst ? copy : page;
        // Reaches through the page that is left after its twin has gone. A reference the copy had
        // not taken for itself would be freed by now.
        EXPECT_NE(left->getController("diskStreaming"), nullptr);
        // 50 in the first round and 70 in the second: with the same number twice, the second check
        // could pass on the first round's edit.
        left->getParameter("quality")->updateValue(originalFirst ? 50 : 70);
        EXPECT_FLOAT_EQ(sampler->getRateFactor(), originalFirst ? 0.5f : 0.7f) << "an edit of the one left";
        left->release();
    }
}


// A person's click on the "Receive program changes" switch, through the X
// server (with a window manager placing the host's window and without):
// the switch goes off, the setting is stored and the voices ignore changes.
TEST_F(OptionsPage, RealInputClickSwitchesProgramChangesOff)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    // Leaves test mode, so that the click travels through the X server like a person's.
    platform::setTestMode(false);
    editor = makeFullEditor();
    ASSERT_EQ(host.openEditor(), 1);
    editor->showPage(TesselEditor::kOptionsPage);
    const auto settled = [this] { settleHost(); };
    // The layout has to be on screen before the pointer moves, because the click is aimed at fixed
    // pixels of it.
    ASSERT_TRUE(fullLayoutShownOnX(x)) << "the host's window never showed the full layout";
    ASSERT_EQ(value("receiveMidiProgramChange")->getValue(), 1);
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    // The switch at (272, 58) on the page, the page at 52 in the window.
    x.moveTo(left + 280, top + 52 + 66);
    // The pointer stands 8 pixels inside the switch both ways: 272 + 8 = 280 across and 52 + 58 +
    // 8 = 118 down from the window's corner.
    x.click();
    // The click comes back as an event some time later, so the test pumps until the value changes
    // or the wait runs out.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return value("receiveMidiProgramChange")->getValue() == 0; }, settled))
        << "the click missed the switch";
    EXPECT_EQ(stored("General", "Ignore Midi Program Change"), 1);
    EXPECT_TRUE(sampler->getVoices()->isIgnoringProgramChange());
    host.closeEditor();
}

} // namespace

namespace {

// The options page of the built Tessel.so in the test host, with the skin
// it ships.
TEST(OptionsPageInTessel, ShowsThePreferences)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    testsupport::TempHome home;
    VstTestHost host;
    // Tells the plug-in that this host can resize its window; set before the load, so that the
    // answer is there from the plug-in's first question on.
    host.canDos.push_back("sizeWindow");
    ASSERT_TRUE(host.load()) << host.error();
    host.start();
    ASSERT_EQ(host.openEditor(), 1);
    // Function key codes follow one another, so F1 + 10 is F11.
    host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 10, nullptr, 0.0f); // F11: the options page
    host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 10, nullptr, 0.0f);
    platform::Bitmap shown = editortest::shownInHost(host, [&host] { host.idleEditor(); });
    EXPECT_EQ(shown.height(), 580);
    // The free memory and its meter change from run to run: blank them.
    const platform::Pixel panel = shown.at(524, 52 + 214);
    // Paints x 572 to 783 and y 268 to 285 in the panel's own colour, taken from a pixel to the
    // left of the area. The reference picture has to be made with the same area blanked.
    for (int32_t y = 52 + 216; y < 52 + 234; ++y)
        for (int32_t x = 572; x < 784; ++x)
            shown.at(x, y) = panel;
    fieldtest::matchReferencePicture(shown, "options-page.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    host.closeEditor();
    host.unload();
}

} // namespace
