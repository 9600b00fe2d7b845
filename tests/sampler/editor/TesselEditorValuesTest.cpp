/*
 * Checks the values a TesselEditor offers by name and by tag, and how they follow the sampler,
 * incoming MIDI, disk streaming and host automation. The tests write a value through its IValue2,
 * which reaches the editor without a separate notifyTarget(), and then read values, sampler state
 * or the host's record of calls. What the audio side reports shows in the values after an "Idle"
 * notification or a call of updateStatusDisplay(), so those calls stand between cause and check.
 * The alert function, the streaming manager, the default pool and the user category names outlive
 * a single test, so the tests that use them clear or restore them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FDependencies.h"
#include "framework/core/FString.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/foundation/FDefaults.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "platform/gui/Window.h"
#include "framework/foundation/FMessenger.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VstSamplerParameter.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/kernels/ISamplerVoiceHost.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/sampler/editor/EditorFixture.h"

namespace {

using editortest::EditorFixture;

class EditorValues : public EditorFixture
{
protected:
    // Tests that look values up by name start here, so that the skin has been loaded before the
    // first getParameter().
    TesselEditor* editorWithValues()
    {
        TesselEditor* editor = makeEditor();
        editor->loadSkin();
        return editor;
    }
    // The -999 for a missing name lies outside the ranges in the golden table, so a lost value
    // fails its comparison instead of crashing the test on a null pointer.
    int32_t valueOf(TesselEditor* editor, const char* name)
    {
        UValue* value = editor->getParameter(name);
        return value ? value->getValue() : -999;
    }
    // Hands the editor its idle message directly rather than through UPluginEditor::idle(), whose
    // pacing can drop a call that comes too soon. One call here is therefore one pass, whatever
    // the clock says.
    void idlePass(TesselEditor* editor)
    {
        FMessage idle("Idle");
        editor->notify(idle);
    }
};

TEST_F(EditorValues, GoldenTableAfterLoadSkin)
{
    TesselEditor* editor = editorWithValues();
    struct Row
    {
        const char* name;
        int32_t tag;
        const char* kind;
        // A negative maximum marks a row whose range and initial value are not compared, as for
        // progCategory.
        int32_t minimum, maximum, initial;
    };
    // Tags run on from 200 without gaps, and the two lamp groups take sixteen each: midiActivity1
    // is 207, so midiActivity16 is 207 + 15 = 222, and midiSelected1 at 224 leads to
    // midiSelected16 at 239. A value inserted in the middle shifts the tags after it.
    const Row rows[] = {
        {"RelativeEditMode", 200, "UValue", 0, 1, 0},
        {"SelectEditMode", 201, "UValue", 0, 1, 1},
        {"SelectionStatus", 202, "UIntValue", 0, 3, 3}, // select mode, no zone selected
        {"Learn", 203, "UValue", 0, 1, 0},
        {"Learning", 204, "UValue", 0, 1, 1},
        {"FxUsed", 205, "UValue", 0, 1, 0},
        {"diskStatusReset", 206, "UValue", 0, 1, 0},
        {"midiActivity1", 207, "UValue", 0, 1, 0},
        {"midiActivity16", 222, "UValue", 0, 1, 0},
        {"diskStatus", 223, "UIntValue", 0, 4, 0},
        {"midiSelected1", 224, "UValue", 0, 1, 1},
        {"midiSelected2", 225, "UValue", 0, 1, 0},
        {"midiSelected16", 239, "UValue", 0, 1, 0},
        {"VoicesAllocated", 240, "UIntValue", 0, 1024, 0},
        {"PerformancePeak", 241, "UFloatValue", 0, 100, 0},
        {"KeyzoneLocked", 242, "UValue", 0, 1, 0},
        {"currentProgramName", 243, "UStringValue", 0, 0, 0},
        {"currentSampleName", 244, "UStringValue", 0, 0, 0},
        {"programList", 245, "UValue", 0, 1, 0},
        {"sampleList", 246, "UValue", 0, 1, 0},
        {"sampleOutput", 247, "UMenuValue", -9, 16, 0},
        {"progCategory", 248, "UMenuValue", 0, -1, 0},
        {"progSubCategory", 249, "UMenuValue", 0, 0, 0},
        {"sustenutoPedal", 250, "UValue", 0, 1, 0},
        {"softPedal", 251, "UValue", 0, 1, 0},
        {"sustainPedal", 252, "UValue", 0, 1, 0},
        {"about", 253, "UValue", 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UValue* value = editor->getParameter(row.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getTag(), row.tag);
        // The name and the tag must lead to the same object, since the editor's code uses both
        // ways to reach a value.
        EXPECT_EQ(editor->getEditorValue(row.tag), value);
        EXPECT_STREQ(value->getClassName(), row.kind);
        EXPECT_EQ(value->getTarget(), editor);
        if (std::string(row.kind) == "UStringValue" || row.maximum < 0)
            continue; // texts have no range; the categories' range follows the category table
        EXPECT_EQ(value->getMin(), row.minimum);
        EXPECT_EQ(value->getMax(), row.maximum);
        EXPECT_EQ(value->getValue(), row.initial);
    }
    FString text;
    editor->getParameter("currentSampleName")->toString(text);
    EXPECT_STREQ(text.text(), "No Sample");
}

TEST_F(EditorValues, SampleOutputOffersTesselsOutputs)
{
    TesselEditor* editor = editorWithValues();
    auto* output = cmCast<UMenuValue>(editor->getParameter("sampleOutput"));
    ASSERT_NE(output, nullptr);
    UMenu* menu = output->getMenu();
    std::vector<std::string> titles;
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < menu->countEntries(); ++i) {
        UMenuItem* item = menu->getItem(i);
        titles.push_back(item->getTitle());
        tags.push_back(item->getTag());
    }
    // The "~-~" entries between the groups count as entries, so the indices below include them:
    // "Prog. FX" is entry 5, "Stereo 1" entry 7, "Mono 1" entry 12 and the "5.1" submenu entry 17.
    const std::vector<std::string> wanted = {"Ins.1 FX", "Ins.2 FX", "Ins.3 FX", "Ins.4 FX", "~-~",
                                             "Prog. FX", "~-~",      "Stereo 1", "Stereo 2", "Stereo 3",
                                             "Stereo 4", "~-~",      "Mono 1",   "Mono 2",   "Mono 3",
                                             "Mono 4",   "~-~",      "5.1"};
    EXPECT_EQ(titles, wanted);
    // The tags are the values the zone's output takes, not positions in the menu. The lowest, -9
    // for "Prog. FX", and the highest, 16 in the surround submenu, are the range the golden table
    // expects of sampleOutput.
    EXPECT_EQ(tags[0], -1);
    EXPECT_EQ(tags[5], -9);
    EXPECT_EQ(tags[7], 0);
    EXPECT_EQ(tags[10], 6);
    EXPECT_EQ(tags[12], 8);
    EXPECT_EQ(tags[15], 11);
    UMenu* surround = menu->getItem(17)->getSubMenu();
    ASSERT_NE(surround, nullptr);
    const char* const surroundTitles[] = {"5.1", "5.1 C", "5.1 LFE", "5.1 LsRs"};
    // 13 is not offered: the tags go from 12 straight to 14.
    const int32_t surroundTags[] = {12, 14, 15, 16};
    ASSERT_EQ(surround->countEntries(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(surround->getItem(i)->getTitle(), surroundTitles[i]);
        EXPECT_EQ(surround->getItem(i)->getTag(), surroundTags[i]);
    }
}

TEST(EditorProgramChooser, NumbersWithTwoDigitsAndTheListeningChannel)
{
    // A last argument of 0 means no channel to show and leaves the brackets out; 1 to 16 are shown
    // as given.
    EXPECT_EQ(TesselEditor::programChooserText(7, "Piano", 0), "07. Piano");
    EXPECT_EQ(TesselEditor::programChooserText(12, "Strings", 0), "12. Strings");
    EXPECT_EQ(TesselEditor::programChooserText(3, "Bass", 3), "03. Bass [3]");
    // Padding sets a minimum of two digits and cuts nothing from 128. The empty name still has its
    // space on either side, hence the two spaces before the bracket.
    EXPECT_EQ(TesselEditor::programChooserText(128, "", 16), "128.  [16]");
}

TEST_F(EditorValues, MidiSelectedLampsKeepOneLit)
{
    TesselEditor* editor = editorWithValues();
    IValue2* first = editor->getParameter("midiSelected1")->getIValue2();
    // The editor has to light the lamp again itself, because the value has already gone to 0 when
    // the editor hears of it.
    first->setValue(0); // clicking the lit lamp again
    EXPECT_EQ(valueOf(editor, "midiSelected1"), 1);
    editor->getParameter("midiSelected5")->getIValue2()->setValue(1);
    // Lamp names count from 1 and edit channels from 0, so lamp 5 stands for channel index 4.
    EXPECT_EQ(sampler->getEditChannel(), 4) << "slot 5 listens on MIDI channel 5";
    EXPECT_EQ(valueOf(editor, "midiSelected5"), 1);
    EXPECT_EQ(valueOf(editor, "midiSelected1"), 0) << "the edited-channel change moves the lit lamp";
}

// Slot 2 moved to MIDI channel 5 (through the voices' setter): nobody listens
// on channel 3 any more, and channel 5 has two slots, the first one taken.
TEST_F(EditorValues, MidiSelectedLampOfAChannelNobodyListensOnSpringsBack)
{
    TesselEditor* editor = editorWithValues();
    VstSamplerVoices* voices = sampler->getVoices();
    ASSERT_TRUE(voices);
    // Both arguments count from 0: the third slot now listens on index 4, which is MIDI channel 5.
    // The fifth slot listens there as well.
    voices->setChannelMidiChannel(2, 4);
    sampler->setEditChannel(0);
    // The lamp names a MIDI channel, so the editor looks for a slot listening on it. It finds
    // none, and both the edited slot and the lit lamp stay as they were.
    editor->getParameter("midiSelected3")->getIValue2()->setValue(1);
    EXPECT_EQ(valueOf(editor, "midiSelected3"), 0) << "no slot listens on channel 3";
    EXPECT_EQ(sampler->getEditChannel(), 0);
    EXPECT_EQ(valueOf(editor, "midiSelected1"), 1);

    editor->getParameter("midiSelected5")->getIValue2()->setValue(1);
    // Slots 2 and 4 both match, and the search takes the lower index.
    EXPECT_EQ(sampler->getEditChannel(), 2) << "the first slot on channel 5";
    EXPECT_EQ(valueOf(editor, "midiSelected5"), 1);
    EXPECT_EQ(valueOf(editor, "midiSelected1"), 0);
    EXPECT_EQ(valueOf(editor, "midiSelected3"), 0) << "slot 3's lamp follows its channel, not its number";
    auto* chooser = new UMenu;
    editor->fillProgramMenu(chooser);
    // The menu entry is picked by the program slot 2 plays, and its bracket shows the slot's MIDI
    // channel, 5, rather than the slot's number.
    EXPECT_NE(std::string(chooser->getItem(sampler->getChannelProgram(2))->getTitle()).find("[5]"), std::string::npos);
    chooser->release();
}

// The lock of the current program's zones: the switch sets it, another
// program shows its own, and the lock stays with its program.
TEST_F(EditorValues, KeyzoneLockedFollowsTheCurrentProgram)
{
    TesselEditor* editor = editorWithValues();
    sampler->setEditChannel(0);
    VstSamplerPatch* first = sampler->getEditPatch()->getProgramPatch();
    ASSERT_TRUE(first);
    // The folder exists before the lock is set, so the check below shows the lock reaching down
    // from the program to what it contains.
    VstSamplerPatch* folder = first->addFolder();
    ASSERT_TRUE(folder);
    editor->getParameter("KeyzoneLocked")->getIValue2()->setValue(1);
    EXPECT_TRUE(first->isLocked());
    EXPECT_TRUE(folder->isLocked()) << "its folders' zones too";

    sampler->setEditChannel(1);
    VstSamplerPatch* second = sampler->getEditPatch()->getProgramPatch();
    // The rest of the test means something only if slots 0 and 1 play different programs, so this
    // is asserted first.
    ASSERT_NE(second, first);
    EXPECT_EQ(valueOf(editor, "KeyzoneLocked"), 0) << "the second program is not locked";
    // Locking and unlocking the second program must leave the first one's lock alone, which is
    // checked after switching back.
    editor->getParameter("KeyzoneLocked")->getIValue2()->setValue(1);
    editor->getParameter("KeyzoneLocked")->getIValue2()->setValue(0);
    EXPECT_FALSE(second->isLocked());
    sampler->setEditChannel(0);
    EXPECT_EQ(valueOf(editor, "KeyzoneLocked"), 1);
    EXPECT_TRUE(first->isLocked());
}

// Global because the alert hook is a plain function pointer and cannot capture a test's local
// variable. Each entry is the message, a bar and the second button's title.
std::vector<std::string> asked;
// Answers 2, the second button, in place of a dialog. A missing second title is recorded as empty
// text, because building a std::string from a null pointer is undefined.
int32_t answerCancel(const char* message, const char*, const char* second, const char*, bool*)
{
    asked.push_back(std::string(message) + "|" + (second ? second : ""));
    return 2;
}

TEST_F(EditorValues, LearnRecordsPlayedZonesAndAsksBeforeTrimming)
{
    TesselEditor* editor = editorWithValues();
    VstSamplerVoices* voices = sampler->getVoices();
    ASSERT_TRUE(voices);
    // The hook is shared by the whole process, so the old function is kept and put back at the
    // end; later tests would otherwise get this canned answer.
    const FQuestionAlertFunction previous = getQuestionAlertFunction();
    setQuestionAlertFunction(&answerCancel);
    asked.clear();
    editor->getParameter("Learn")->getIValue2()->setValue(1);
    // Learning runs opposite to Learn: it rests at 1, as in the golden table, and drops to 0 while
    // zones are being recorded.
    EXPECT_EQ(valueOf(editor, "Learning"), 0);
    EXPECT_TRUE(voices->isRecordingUsedZones());
    EXPECT_TRUE(asked.empty());
    editor->getParameter("Learn")->getIValue2()->setValue(0);
    EXPECT_EQ(valueOf(editor, "Learning"), 1);
    EXPECT_FALSE(voices->isRecordingUsedZones());
    ASSERT_EQ(asked.size(), 1u);
    // rfind() with position 0 can match at the very start alone, so this tests the prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(asked[0].rfind("Are you sure you want to apply the RAMTrim process?\n", 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find("|Cancel"), std::string::npos);
    // Off again asks nothing: nothing was recorded.
    editor->getParameter("Learn")->getIValue2()->setValue(0);
    EXPECT_EQ(asked.size(), 1u);
    setQuestionAlertFunction(previous);
}

TEST_F(EditorValues, DiskOverloadShowsFourThreeTimesThenOneUntilReset)
{
    TesselEditor* editor = editorWithValues();
    auto& streaming = SampleAudioFileNewDs::Manager::instance();
    // The manager is one for the process, so overloads and page counts left by earlier tests are
    // taken out before the one miss below is signalled.
    streaming.takeOverload();
    streaming.takePagesRead();
    ASSERT_TRUE(streaming.signalPageMiss(1));
    std::vector<int32_t> shown;
    for (int i = 0; i < 5; ++i) {
        editor->updateStatusDisplay();
        shown.push_back(valueOf(editor, "diskStatus"));
    }
    // A single miss shows as 4 for three refreshes, long enough to be noticed, and then falls to
    // 1. It stays there as a reminder until the reset button is pressed.
    EXPECT_EQ(shown, (std::vector<int32_t>{4, 4, 4, 1, 1}));
    editor->getParameter("diskStatusReset")->getIValue2()->setValue(1);
    EXPECT_EQ(valueOf(editor, "diskStatusReset"), 0) << "the button springs back";
    // The reset shows at the next refresh, not at the click.
    editor->updateStatusDisplay();
    EXPECT_EQ(valueOf(editor, "diskStatus"), 0);
}

// A zone edited outside the parameters (a command, an import's result)
// reaches the key maps at the first idle pass after whatever could have made
// it; a pass after nothing of the kind leaves the maps alone, but not for
// longer than half a second.
TEST_F(EditorValues, ZoneEditsReachTheKeyMapsAtThePassAfterWhatRanThem)
{
    // Stands for a command that edits a zone while its message is delivered, without going through
    // the parameters.
    struct Edit : CmObject
    {
        VstSample* zone = nullptr;
        int32_t notify(FMessage&) override
        {
            zone->keyLow = 64;
            return 1;
        }
    };
    TesselEditor* editor = editorWithValues();
    loadSineProgram();
    VstSample* zone = sampler->getProgramPatch(0)->getSample(0);
    ASSERT_TRUE(zone);
    Edit edit;
    edit.zone = zone;
    const VstSamplerChannel* part = sampler->getVoices()->getPart(0);
    // Looks at the key map itself: the cell for key 60 at velocity 100 must point to this very
    // zone. The low key alone would not do, since it changes before the map does.
    const auto plays60 = [&] {
        const KeyMapCell* cell = part->getCell(60, 100);
        return cell && cell->zone == zone;
    };
    // What a note of the key sounds like through the voices: the sine's level.
    const auto soundAt = [&](uint8_t key) {
        host.sendMidi({{0, 0x90, key, 100}});
        float level = 0.0f;
        // The larger peak of two blocks is taken, so a note that is still quiet in its first block
        // is heard in the second.
        for (int32_t b = 0; b < 2; ++b) {
            host.render(512);
            level = std::max(level, peak(host.outputs()[0]));
        }
        host.sendMidi({{0, 0x80, key, 0}});
        // Lets the released voice die away so that its tail does not count in the next
        // measurement. The limit of 50 blocks keeps a voice that never ends from hanging the test.
        for (int32_t b = 0; b < 50 && sampler->getVoicer()->getActiveCount() > 0; ++b)
            host.render(512);
        return level;
    };
    const struct
    {
        const char* what;
        // True when the zone is changed before run(), which then merely gives the editor a reason
        // to look. False when run() makes the edit itself.
        bool editFirst;
        std::function<void()> run;
    } cases[] = {
        {"a window message", true,
         [] {
             // The message is addressed to no window and changes nothing; that a message was
             // dispatched at all is the reason for the next pass to look.
             platform::postMessage(nullptr, platform::WM_USER, 0, 0);
             platform::Message m;
             while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_REMOVE))
                 platform::dispatchMessage(m);
         }},
        {"a host call", true, [this] { host.dispatch(vst::effGetProgram); }},
        {"a posted message that edits", false,
         [&edit] {
             FMessenger::getInstance()->postMessage(&edit, new FMessage("Edit"));
             FMessenger::getInstance()->deliverMessages();
         }},
        {"half a second", true, [] { platform::sleepMilliseconds(TesselEditor::kKeyMapLookMs); }},
    };
    for (const auto& c : cases) {
        // Brings the maps up to date after the previous case put the zone's low key back, so each
        // case starts with key 60 playing.
        idlePass(editor);
        ASSERT_TRUE(plays60()) << c.what;
        if (c.editFirst) {
            // Raises the low key above 60 behind the editor's back: the zone has changed, but the
            // map still has it under key 60.
            zone->keyLow = 64;
            // The host playing notes (its audio calls and their events) edits nothing.
            EXPECT_GT(soundAt(60), 0.1f) << c.what;
            // This pass has no reason to look, so the old map must survive it. Without this check,
            // an editor that rebuilt its maps at every pass would succeed too.
            idlePass(editor);
            EXPECT_TRUE(plays60()) << c.what << ": nothing ran that could have edited";
            EXPECT_GT(soundAt(60), 0.1f) << c.what << ": nothing ran that could have edited";
        }
        c.run();
        idlePass(editor);
        EXPECT_FALSE(plays60()) << c.what;
        EXPECT_TRUE(part->getCell(64, 100) && part->getCell(64, 100)->zone == zone) << c.what;
        // Exactly zero is expected: no zone is left under key 60, so no voice starts.
        EXPECT_EQ(soundAt(60), 0.0f) << c.what;
        EXPECT_GT(soundAt(64), 0.1f) << c.what;
        zone->keyLow = 0;
        // The host call gives the next case's first pass its reason to pick up the restored low
        // key.
        host.dispatch(vst::effGetProgram);
    }
}

TEST_F(EditorValues, MidiReachesLampsAndPedalsOnTheNextIdlePass)
{
    TesselEditor* editor = editorWithValues();
    // In MIDI, controllers 64, 66 and 67 are the sustain, sostenuto and soft pedals. 64 is the
    // lowest value that counts as down, so the soft pedal tests that limit.
    host.sendMidi({{0, 0x90, 60, 100},
                   {0, 0xB0, 64, 127},
                   {0, 0xB0, 66, 100},
                   {0, 0xB0, 67, 64},
                   {0, 0xE0, 0, 96},
                   {0, 0x91, 62, 90},    // another channel: not shown
                   {0, 0xB1, 64, 127}}); // nor its pedal
    host.render(64);
    // Rendering hands the events to the audio side, which leaves them for the editor; the values
    // must still be untouched here, because controls are redrawn on the GUI thread.
    EXPECT_EQ(valueOf(editor, "sustainPedal"), 0) << "the audio thread changes no value";
    EXPECT_EQ(editor->getKeyState(60), 0);
    idlePass(editor);
    EXPECT_EQ(valueOf(editor, "sustainPedal"), 1);
    EXPECT_EQ(valueOf(editor, "sustenutoPedal"), 1);
    EXPECT_EQ(valueOf(editor, "softPedal"), 1);
    EXPECT_EQ(editor->getKeyState(60), 100);
    EXPECT_EQ(editor->getKeyState(62), 0);
    // The bend's high byte 96 and low byte 0 make 96 * 128 = 12288 of 16384, so the ball stands at
    // 0.75 of its range.
    EXPECT_NEAR(editor->getTrackBallX(), 96.0 * 128.0 / 16384.0, 1e-6);

    host.sendMidi({{0, 0x80, 60, 0}, {0, 0xB0, 64, 0}, {0, 0xE0, 0, 64}});
    host.render(64);
    idlePass(editor);
    EXPECT_EQ(valueOf(editor, "sustainPedal"), 0);
    EXPECT_EQ(valueOf(editor, "softPedal"), 1) << "an untouched pedal keeps its state";
    EXPECT_EQ(editor->getKeyState(60), 0);
    // High byte 64 gives 64 * 128 = 8192, half of 16384.
    EXPECT_NEAR(editor->getTrackBallX(), 0.5, 1e-6) << "bend centre puts the ball at the middle";
}

TEST_F(EditorValues, ActivityLampsShowTheChannelsVoicesStartedOnSinceTheLastRefresh)
{
    TesselEditor* editor = editorWithValues();
    const int32_t edited = sampler->getEditChannel();
    ASSERT_TRUE(sampler->getVoices());
    ISamplerVoiceHost* voices = sampler->getVoices()->getHost();
    // Channels count from 0 here and lamps from 1, so indices 2 and 15 light lamps 3 and 16.
    voices->noteChannelActive(2); // what a voice start on the third channel reports
    voices->noteChannelActive(15);
    editor->updateStatusDisplay();
    std::vector<int32_t> lit;
    for (int32_t c = 1; c <= 16; ++c)
        if (valueOf(editor, ("midiActivity" + std::to_string(c)).c_str()) == 1)
            lit.push_back(c);
    EXPECT_EQ(lit, (std::vector<int32_t>{3, 16}));
    EXPECT_EQ(sampler->getEditChannel(), edited) << "a lit lamp is not a click";
    // A refresh takes the reported activity with it, so a second one without new voices puts the
    // lamps out.
    editor->updateStatusDisplay();
    EXPECT_EQ(valueOf(editor, "midiActivity3"), 0) << "no voice started since";
}

TEST_F(EditorValues, ShowBusyStepsTheChaseOnlyOnTheGuiThread)
{
    TesselEditor* editor = editorWithValues();
    // The join comes before the values are read, so the two threads never touch them at the same
    // time.
    std::thread worker([editor] { editor->showBusy(); });
    worker.join();
    int lit = 0;
    for (int32_t c = 0; c < 16; ++c)
        lit += editor->getEditorValue(TesselEditor::kMidiActivityTag + c)->getValue();
    EXPECT_EQ(lit, 0) << "a worker thread neither steps the chase nor pumps the GUI";

    // Moves the clock well past one step, so that the first call on this thread is due to light a
    // lamp.
    platform::advanceClock(1000);
    for (int i = 0; i < 100; ++i)
        editor->showBusy();
    std::vector<int32_t> litChannels;
    for (int32_t c = 0; c < 16; ++c)
        if (editor->getEditorValue(TesselEditor::kMidiActivityTag + c)->getValue())
            litChannels.push_back(c);
    ASSERT_EQ(litChannels.size(), 1u);
    const int32_t at = litChannels[0];
    // After another 251 ms the next step is due. The lit lamp moves on by one and wraps at the
    // end: from index 15 it goes to (15 + 1) % 16 = 0.
    platform::advanceClock(251);
    editor->showBusy();
    EXPECT_EQ(editor->getEditorValue(TesselEditor::kMidiActivityTag + (at + 1) % 16)->getValue(), 1);
    EXPECT_EQ(editor->getEditorValue(TesselEditor::kMidiActivityTag + at)->getValue(), 0);
}

TEST_F(EditorValues, PlayKeyQueuesALimitedNoteOnTheEditedChannel)
{
    TesselEditor* editor = editorWithValues();
    sampler->setEditChannel(2);
    // Key 200 is beyond MIDI's range and is limited to 127.
    editor->playKey(200, 127, true);
    // Overwrites the last key event with zeros, so the event read after rendering must come from
    // the queued note and not from playKey() itself.
    editor->onKeyEvent(0, 0, 0, 0);
    host.render(64);
    const TesselEditor::KeyEvent event = editor->peekKeyEvent();
    EXPECT_EQ(event.channel, 2) << "the queued note plays on the edited channel";
    EXPECT_EQ(event.key, 127);
}

namespace hostparameters {

using editortest::EditorFixture;

class HostParameters : public EditorFixture
{
protected:
    // A zone in the program of slot `channel`, made the edited zone.
    VstSample* editedZone(int32_t channel)
    {
        // A failure here is reported with EXPECT and a null result, because gtest's ASSERT macros
        // cannot be used in a function that returns a value. Callers therefore check the pointer.
        sampler->setEditChannel(channel);
        VstSamplerPatch* program = sampler->getEditPatch() ? sampler->getEditPatch()->getProgramPatch() : nullptr;
        EXPECT_NE(program, nullptr);
        if (!program)
            return nullptr;
        VstSample* zone = program->getPool()->newSample(program);
        zone->setName("zone");
        // The low key 36 is what the drag and Undo test compares with.
        zone->setKeyRange(36, 72);
        EXPECT_TRUE(program->addSample(zone));
        sampler->setEditSample(zone);
        return zone;
    }
    int countOpcode(int32_t opcode) const
    {
        return int(std::count(host.opcodesSeen.begin(), host.opcodesSeen.end(), opcode));
    }
};

TEST_F(HostParameters, StepsDefaultsAndChoicesByIndex)
{
    TesselEditor* editor = makeEditor();
    editor->loadSkin();
    struct Case
    {
        const char* name;
        // The step count is the highest step, not the number of positions: Pan's 128 steps run
        // from 0 to 128, which puts its centre exactly on 64.
        int32_t steps, defaultStep;
    } cases[] = {{"param:Pan", 128, 64}, {"param:Note Low", 127, 36}, {"param:Velocity High", 127, 127},
                 {"param:Tune Coarse", 22, 11}, {"param:Release Mode", 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UValue* value = editor->getParameter(c.name);
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->getClassName(), "VstSamplerParameter");
        EXPECT_EQ(value->getMax(), c.steps);
        int32_t defaultStep = -1;
        value->getDefault(&defaultStep);
        // Release Mode is checked for its class and step count, not for its default.
        if (std::strcmp(c.name, "param:Release Mode") != 0)
            EXPECT_EQ(defaultStep, c.defaultStep);
    }
}

TEST_F(HostParameters, ADragOfNoteLowAutomatesTheEditedChannelAndUndoesAsOneStep)
{
    TesselEditor* editor = makeEditor();
    editor->loadSkin();
    VstSample* zone = editedZone(3);
    ASSERT_NE(zone, nullptr);
    UValue* noteLow = editor->getParameter("param:Note Low");
    ASSERT_NE(noteLow, nullptr);
    host.automated.clear();
    host.opcodesSeen.clear();
    noteLow->beginEdit();
    // Five changes, to keys 40, 42, 44, 46 and 48, lie between one beginEdit() and one endEdit(),
    // so the host must see one gesture and Undo must hold one step.
    for (int32_t key = 40; key <= 48; key += 2)
        noteLow->setNormalized(float(key) / 127.0f);
    noteLow->endEdit();
    ASSERT_FALSE(host.automated.empty());
    for (const auto& [index, value] : host.automated)
        EXPECT_EQ(index, 128 + 3 * 237 + 76);
    EXPECT_EQ(countOpcode(vst::audioMasterBeginEdit), 1);
    EXPECT_EQ(countOpcode(vst::audioMasterEndEdit), 1);
    EXPECT_NE(zone->keyLow, 36);

    ASSERT_TRUE(sampler->getClipboard()->undo());
    // The zone is fetched from the program again, so the check does not depend on Undo keeping the
    // old object.
    VstSample* restored = sampler->getEditPatch()->getProgramPatch()->getSample(0);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->keyLow, 36) << "Undo goes back to before the whole drag";
}

TEST_F(HostParameters, ZoneParametersPastTheHostsBlockAreNotAutomated)
{
    TesselEditor* editor = makeEditor();
    editor->loadSkin();
    ASSERT_NE(editedZone(1), nullptr);
    // A channel's block in the host's numbering holds zone parameters 0 to 236. Number 240 lies
    // past it, and 128 + 240 = 368 equals 128 + 237 + 3, an index that belongs to the next
    // channel.
    auto* beyond = new VstSamplerParameter(sampler, 128 + 240);
    host.automated.clear();
    beyond->setNormalized(0.5f);
    EXPECT_TRUE(host.automated.empty()) << "index 368 would have automated the second channel's parameter 3";
    beyond->release();
}

TEST_F(HostParameters, AmountShowsAndTakesSemitonesWhateverTheLocale)
{
    // Switches to a locale with a decimal comma for the rest of the test; text must be written and
    // read with a point all the same.
    valuetest::GermanLocale german;
    TesselEditor* editor = makeEditor();
    editor->loadSkin();
    ASSERT_NE(editedZone(0), nullptr);
    // Index 160 is 128 + 32, the same zone parameter 32 that the calls below set directly.
    auto* amount = new VstAmountParameter(sampler, 160);
    amount->setShowsSemitones(true);
    FString text;
    // The normalized range spans 24 semitones around zero, semitones = value * 24 - 12: 0 gives
    // -12 and 0.5 gives 0.
    sampler->setZoneParameter(32, 0.0f);
    amount->toString(text);
    EXPECT_STREQ(text.text(), "-12.0");
    sampler->setZoneParameter(32, 0.5f);
    amount->toString(text);
    EXPECT_STREQ(text.text(), "0.0");
    // 13 is above the range and is limited to 12, which leaves the normalized value at 1.0 for the
    // next check.
    amount->setText("13");
    amount->toString(text);
    EXPECT_STREQ(text.text(), "12.0");
    amount->setText("nan");
    EXPECT_FLOAT_EQ(sampler->getZoneParameter(32), 1.0f) << "nan changes nothing";
    amount->setText("-1,5");
    amount->toString(text);
    EXPECT_STREQ(text.text(), "-1.0") << "a comma ends the number as \"%lf\" in C would";
    amount->release();
}

TEST_F(HostParameters, RenamesInPlaceCutAtACharacterBoundary)
{
    TesselEditor* editor = makeEditor();
    editor->loadSkin();
    VstSample* zone = editedZone(0);
    ASSERT_NE(zone, nullptr);
    // 62 letters, then a two-byte letter across the 63-byte limit.
    const std::string typed = std::string(62, 'a') + "\xC3\xA4" + "bc";
    editor->getParameter("currentSampleName")->getIValue2()->setText(typed.c_str());
    char name[64];
    zone->getName(name);
    EXPECT_EQ(std::string(name), std::string(62, 'a'));
    FString shown;
    editor->getParameter("currentSampleName")->toString(shown);
    EXPECT_STREQ(shown.text(), name) << "the field shows the name the zone took";

    editor->getParameter("currentProgramName")->getIValue2()->setText(typed.c_str());
    EXPECT_EQ(sampler->getEditPatch()->getProgramPatch()->getName(), std::string(62, 'a'));
}

// Counts what a value's controls would hear.
class Watcher : public CmObject
{
public:
    // The comparison adds 1 for a kChanged notice and 0 for any other code.
    void update(CmObject*, int32_t code) override { calls += code == kChanged; }
    int calls = 0;
};

TEST_F(HostParameters, HostAutomationRedrawsTheControlUnlessItIsBeingEdited)
{
    TesselEditor* editor = makeEditor();
    editor->loadSkin();
    ASSERT_NE(editedZone(3), nullptr);
    UValue* cutoff = editor->getParameter("param:Cutoff");
    ASSERT_NE(cutoff, nullptr);
    Watcher control;
    cutoff->addDependent(&control);
    editor->onParameterChanged(cutoff->getTag(), 0.25f);
    // The notice is deferred, so nothing reaches the dependent until the queue is flushed.
    FDependencies::getInstance()->flushDeferred(); // what the GUI's idle delivers
    EXPECT_EQ(control.calls, 1);
    // Cleared before the edit begins, so the check after endEdit() covers the whole gesture,
    // including what ending it might send.
    host.automated.clear();
    cutoff->beginEdit();
    editor->onParameterChanged(cutoff->getTag(), 0.5f);
    FDependencies::getInstance()->flushDeferred();
    EXPECT_EQ(control.calls, 1) << "a control being dragged is left alone";
    cutoff->endEdit();
    EXPECT_TRUE(host.automated.empty()) << "a host change is not written back";
    // The watcher lives on the stack and must be taken off the value before it goes out of scope.
    cutoff->removeDependent(&control);

    EXPECT_EQ(editor->getMarkedKey(), -1) << "no keyboard view yet";
}

} // namespace hostparameters

} // namespace

TEST_F(EditorValues, StoredFavouriteNamesAndTheKeyboardsRangeChoiceComeBackAtTheNextStart)
{
    FDefaultPool* pool = getDefaultPool();
    ASSERT_TRUE(pool);
    // Both settings are stored before the editor is made, since they are to be picked up at its
    // start.
    pool->getDefaults("Favorites")->setString("Fav2", "My Pads");
    pool->setInt("General", "Show Samples Range on Keyboard", 0);
    TesselEditor* editor = editorWithValues();
    EXPECT_STREQ(VsPatchCategoryIndex::getSubCategoryName({1, 3}, false), "My Pads");
    EXPECT_FALSE(editor->getShowSampleRange()) << "the stored choice overrides the skin's define";
    editor->setShowSampleRange(true);
    int32_t stored = -1;
    // Read back from the pool to show that the setter stores the choice as well as applying it.
    EXPECT_TRUE(pool->findInt("General", "Show Samples Range on Keyboard", stored));
    EXPECT_EQ(stored, 1);
    // The pool and the favourite names outlast this test, so both are put back; index 1 is the
    // name that "Fav2" had set.
    pool->removeDefaults("Favorites");
    pool->removeDefaults("General");
    setUserSubCategoryName(1, "");
}
