// The program and zone commands on a small program: what each command does
// to the tree and which notices follow; key switches that end at key 127; a
// replacement file that cannot be read leaves the zone playing its old one;
// "Play" holds its note for a second of the clock while idle passes run.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Window.h"
#include "sampler/editor/KeyboardView.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/Voicer.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/ScriptedUser.h"
#include "tests/support/FakeProgram.h"

namespace zonecommandstest {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The editor's notices in order: "tell N" when the editor is told a change,
// "announce N" when it announces one of its own.
class RecordingEditor : public TesselEditor
{
public:
    using TesselEditor::TesselEditor;
    void onProgramChanged(int32_t code) override
    {
        notices.push_back("tell " + std::to_string(code));
        ++telling;
        TesselEditor::onProgramChanged(code);
        --telling;
    }
    void changed(int32_t code) override
    {
        if (telling == 0)
            notices.push_back("announce " + std::to_string(code));
        TesselEditor::changed(code);
    }
    Texts notices;
    int telling = 0;
};

using editortest::questions;

// The rows of the table below reach into the fixture.
class ZoneCommands : public editortest::EditorFixture
{
public:
    using EditorFixture::controller;
    using EditorFixture::sampler;

protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        questions() = {};
        sampler = new VstSamplerEdit(VstTestHost::hostCallback());
        host.attach(sampler->getAeffect());
        editor = new RecordingEditor(sampler);
        sampler->setEditor(editor);
        sampler->setEditorController(editor);
        host.start();
        // The editor's GUI installs its own alerts: ours go in after it.
        scripted.emplace();
        program = sampler->getEditPatch()->getProgramPatch();
        ASSERT_TRUE(program);
    }
    void TearDown() override
    {
        scripted.reset();
        controller->setModifiers(0);
        getDefaultPool()->removeDefaults("edit");
        EditorFixture::TearDown();
    }
    VstSample* addZone(VstSamplerPatch* into, const char* name, int32_t low, int32_t high)
    {
        VstSample* zone = into->getPool()->newSample(into);
        zone->setName(name);
        zone->setKeyRange(low, high);
        EXPECT_TRUE(into->addSample(zone));
        return zone;
    }
    // The program: own zones "low" (30-40) and "mid" (50-60), both selected;
    // "Folder 1" holding "inner" (70-80) and "Folder 2" holding "other" (90-100).
    void buildProgram()
    {
        sampler->setEditSample(nullptr);
        program->clearAll();
        program->setMuted(false, false);
        low = addZone(program, "low", 30, 40);
        mid = addZone(program, "mid", 50, 60);
        low->setSelected(true);
        mid->setSelected(true);
        folder1 = program->addFolder();
        folder2 = program->addFolder();
        ASSERT_TRUE(folder1 && folder2);
        inner = addZone(folder1, "inner", 70, 80);
        other = addZone(folder2, "other", 90, 100);
        editor->notices.clear();
    }
    static bool muted(const VstSample* zone) { return (zone->mute & 1) != 0; }
    static std::string order(VstSamplerPatch* patch)
    {
        std::string names;
        for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
            char name[72] = {};
            patch->getSample(i)->getName(name);
            names += std::string(names.empty() ? "" : " ") + name;
        }
        return names;
    }
    static std::string keys(const VstSample* zone)
    {
        return std::to_string(zone->keyLow) + "-" + std::to_string(zone->keyHigh);
    }
    static std::string velocities(const VstSample* zone)
    {
        return std::to_string(zone->velocityLow) + "-" + std::to_string(zone->velocityHigh);
    }
    // A note of program 0 sounds (channel 0 plays it).
    bool plays(int32_t key = 60)
    {
        for (int tries = 0; tries < 100; ++tries) {
            host.sendMidi({{0, 0x90, uint8_t(key), 100}});
            host.render(512);
            const float level = peak(host.outputs()[0]);
            host.sendMidi({{0, 0x80, uint8_t(key), 0}});
            for (int b = 0; b < 50 && sampler->getVoicer()->getActiveCount() > 0; ++b)
                host.render(512);
            if (level > 0.1f)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void idlePass()
    {
        FMessage idle("Idle");
        editor->notify(idle);
    }

public:
    RecordingEditor* editor = nullptr;
    VstSamplerPatch* program = nullptr;
    VstSamplerPatch* folder1 = nullptr;
    VstSamplerPatch* folder2 = nullptr;
    VstSample* low = nullptr;
    VstSample* mid = nullptr;
    VstSample* inner = nullptr;
    VstSample* other = nullptr;

protected:
    std::optional<editortest::ScriptedUser> scripted;
};

// A row whose notices are the sampler's own (a new edited patch tells its changes itself).
constexpr const char* kSamplersOwn = "the sampler's";

struct Row
{
    const char* category;
    const char* name;
    // The command's patch or zone (one of the two).
    std::function<VstSamplerPatch*(ZoneCommands&)> patch;
    std::function<VstSample*(ZoneCommands&)> zone;
    std::function<void(ZoneCommands&)> before;
    std::function<void(ZoneCommands&)> check;
    Texts notices;
};

TEST_F(ZoneCommands, EachCommandChangesTheTreeAndSendsItsNotices)
{
    using Z = ZoneCommands;
    auto theProgram = [](Z& t) { return t.program; };
    auto firstFolder = [](Z& t) { return t.folder1; };
    auto secondFolder = [](Z& t) { return t.folder2; };
    auto lowZone = [](Z& t) { return t.low; };
    auto midZone = [](Z& t) { return t.mid; };
    auto nothing = [](Z&) {};
    const Texts programChanged{"announce 1001"};
    const Texts zoneChanged{"announce 1000"};
    const Texts told{"tell 1001"};
    const Texts rootsAndParameters{"tell 1000", "announce 1001"};

    const Row rows[] = {
        {"Program", "New Folder", theProgram, {}, nothing,
         [](Z& t) {
             ASSERT_EQ(t.program->getChildCount(), 3);
             EXPECT_EQ(t.program->getChild(2)->getName(), "Folder 3");
         },
         programChanged},
        {"Program", "Create Folder per Sample", theProgram, {}, nothing,
         [](Z& t) {
             EXPECT_EQ(t.program->getSampleCount(), 0);
             ASSERT_EQ(t.program->getChildCount(), 4);
             EXPECT_EQ(t.program->getChild(2)->getName() + " " + t.program->getChild(3)->getName(), "mid low");
             // The undo copy brings the zones back into the program.
             ASSERT_TRUE(t.sampler->getClipboard()->undo());
             t.program = t.sampler->getEditPatch()->getProgramPatch();
             EXPECT_EQ(order(t.program), "low mid");
         },
         programChanged},
        {"Program", "Mute", firstFolder, {}, nothing,
         [](Z& t) {
             EXPECT_TRUE(muted(t.inner));
             EXPECT_FALSE(muted(t.low) || muted(t.mid) || muted(t.other));
         },
         programChanged},
        {"Program", "Unmute", theProgram, {},
         [](Z& t) {
             t.program->setAllSamplesMuted(true);
             t.program->setMuted(true, false);
         },
         [](Z& t) {
             EXPECT_FALSE(t.program->hasMutedSamples());
             EXPECT_FALSE(t.program->isMuted()) << "a program that is unmuted is shown again";
         },
         programChanged},
        {"Program", "Solo", firstFolder, {}, [](Z& t) { t.folder1->setAllSamplesMuted(true); },
         [](Z& t) {
             EXPECT_TRUE(t.folder2->isMuted() && muted(t.other));
             EXPECT_TRUE(muted(t.low) && muted(t.mid));
             EXPECT_FALSE(t.folder1->isMuted() || muted(t.inner));
         },
         programChanged},
        {"Program", "Solo", firstFolder, {},
         [](Z& t) {
             t.controller->setModifiers(kModifierCtrl);
             t.folder1->setMuted(true, false);
             t.folder1->setAllSamplesMuted(true);
         },
         [](Z& t) {
             t.controller->setModifiers(0);
             EXPECT_FALSE(t.folder1->isMuted() || muted(t.inner)) << "with Ctrl only the folder is shown";
             EXPECT_FALSE(t.folder2->isMuted() || muted(t.other) || muted(t.low));
         },
         programChanged},
        {"Program", "Unmute All", secondFolder, {},
         [](Z& t) {
             t.program->setAllSamplesMuted(true);
             t.folder1->setMuted(true, false);
             t.folder2->setMuted(true, false);
             t.folder1->setSelected(true);
             t.inner->setSelected(true);
         },
         [](Z& t) {
             EXPECT_FALSE(t.program->hasMutedSamples());
             EXPECT_FALSE(t.folder1->isMuted() || t.folder2->isMuted());
             EXPECT_TRUE(t.folder2->selected);
             EXPECT_FALSE(t.folder1->selected || t.inner->isSelected());
         },
         programChanged},
        {"Program", "Hide", firstFolder, {},
         [](Z& t) {
             t.folder1->setSelected(true);
             t.inner->setSelected(true);
         },
         [](Z& t) {
             EXPECT_TRUE(t.folder1->isMuted());
             EXPECT_FALSE(t.folder1->selected || t.inner->isSelected());
             EXPECT_FALSE(t.folder2->isMuted());
         },
         programChanged},
        {"Program", "Hide Others", firstFolder, {}, nothing,
         [](Z& t) { EXPECT_TRUE(t.folder2->isMuted() && !t.folder1->isMuted()); }, programChanged},
        {"Program", "Show Others", firstFolder, {}, [](Z& t) { t.folder2->setMuted(true, false); },
         [](Z& t) { EXPECT_FALSE(t.folder2->isMuted()); }, programChanged},
        {"Program", "Show", firstFolder, {}, [](Z& t) { t.folder1->setMuted(true, false); },
         [](Z& t) { EXPECT_FALSE(t.folder1->isMuted()); }, programChanged},
        {"Program", "Sort by Alpha", theProgram, {}, [](Z& t) { t.program->setSampleOrder(t.mid, 0); },
         [](Z& t) { EXPECT_EQ(order(t.program), "low mid"); }, programChanged},
        {"Program", "Sort by Pitch", theProgram, {}, [](Z& t) { t.program->setSampleOrder(t.mid, 0); },
         [](Z& t) { EXPECT_EQ(order(t.program), "low mid"); }, programChanged},
        // No key is marked: the mappings start at 48, the black keys at 49.
        {"Program", "Map Chromatic", theProgram, {}, nothing,
         [](Z& t) { EXPECT_EQ(keys(t.low) + " " + keys(t.mid), "48-48 49-49"); }, told},
        {"Program", "Map on Black Keys", theProgram, {}, nothing,
         [](Z& t) { EXPECT_EQ(keys(t.low) + " " + keys(t.mid), "49-49 51-51"); }, told},
        {"Program", "Map on White Keys", theProgram, {}, nothing,
         [](Z& t) { EXPECT_EQ(keys(t.low) + " " + keys(t.mid), "48-48 50-50"); }, told},
        {"Program", "Map Velocity", theProgram, {}, nothing,
         [](Z& t) {
             EXPECT_EQ(keys(t.low) + " " + keys(t.mid), "48-48 48-48");
             EXPECT_EQ(velocities(t.low) + " " + velocities(t.mid), "0-63 64-127");
         },
         told},
        {"Program", "Expand", theProgram, {}, nothing,
         [](Z& t) { EXPECT_EQ(keys(t.low) + " " + keys(t.mid), "0-44 45-127"); }, told},
        {"Program", "Fill Gaps (Pitch)", theProgram, {}, nothing,
         [](Z& t) {
             EXPECT_EQ(keys(t.low) + " " + keys(t.mid), "0-49 50-127");
             EXPECT_EQ(keys(t.inner), "70-80") << "only the selected zones";
         },
         told},
        {"Program", "Root to High Key", theProgram, {}, nothing,
         [](Z& t) { EXPECT_EQ(std::to_string(t.low->rootKey) + " " + std::to_string(t.mid->rootKey), "40 60"); },
         rootsAndParameters},
        {"Program", "Root to Mid Key", theProgram, {}, nothing,
         [](Z& t) { EXPECT_EQ(std::to_string(t.low->rootKey) + " " + std::to_string(t.mid->rootKey), "35 55"); },
         rootsAndParameters},
        {"Program", "X-Fade Pitch", theProgram, {}, nothing,
         [](Z& t) {
             EXPECT_EQ(t.low->keyFadeLow + 0, 30);
             EXPECT_EQ(t.low->keyFadeHigh + 0, 40);
             EXPECT_EQ(t.mid->keyFadeHigh + 0, 60);
             EXPECT_EQ(t.inner->keyFadeHigh + 0, 0) << "not selected";
             EXPECT_NE(t.low->state & VstSample::kStateCrossfade, 0u);
         },
         programChanged},
        {"Program", "Delete Velocity X-Fade", theProgram, {},
         [](Z& t) { t.low->setVelocityCrossfadeRange(10, 90); },
         [](Z& t) {
             EXPECT_EQ(t.low->velocityFadeLow + t.low->velocityFadeHigh, 0);
             EXPECT_EQ(t.low->state & VstSample::kStateCrossfade, 0u);
         },
         programChanged},
        {"Program", "Paste Parameters", theProgram, {},
         [](Z& t) {
             t.inner->volume = 0.25;
             ASSERT_TRUE(t.sampler->getClipboard()->copyZone(t.inner));
         },
         [](Z& t) {
             EXPECT_EQ(t.low->volume, 0.25);
             EXPECT_EQ(t.mid->volume, 0.25);
             EXPECT_EQ(t.other->volume, 1.0);
         },
         rootsAndParameters},
        {"Program", "Reset Parameters", theProgram, {},
         [](Z& t) {
             t.low->volume = 0.5;
             questions().answers = {2};
         },
         [](Z& t) {
             EXPECT_EQ(questions().asked, Texts{"Are you sure you want to reset the parameters?"});
             EXPECT_EQ(t.low->volume, 0.5) << "cancelled";
         },
         {}},
        {"Program", "Reset Parameters", theProgram, {}, [](Z& t) { t.low->volume = 0.5; },
         [](Z& t) { EXPECT_EQ(t.low->volume, 1.0); }, rootsAndParameters},
        {"Program", "Always Preload", theProgram, {}, nothing, [](Z& t) { EXPECT_TRUE(t.program->alwaysPreload); },
         {}},
        {"Program", "Always in RAM", theProgram, {}, nothing, [](Z& t) { EXPECT_TRUE(t.program->isAlwaysInRam()); },
         {}},
        {"Program", "Set as Active Program", [](Z& t) { return t.sampler->getProgramPatch(5); }, {}, nothing,
         [](Z& t) { EXPECT_EQ(t.sampler->getEditPatch(), t.sampler->getProgramPatch(5)); }, {kSamplersOwn}},

        {"Sample", "Mute", {}, lowZone, [](Z& t) { t.mid->setSelected(true); },
         [](Z& t) {
             EXPECT_TRUE(muted(t.low) && muted(t.mid)) << "the zone and the selected ones";
             EXPECT_TRUE(muted(t.inner) && muted(t.other)) << "every zone of the folders";
         },
         zoneChanged},
        {"Sample", "Solo/Unmute All", {}, lowZone, nothing,
         [](Z& t) {
             EXPECT_TRUE(muted(t.mid));
             EXPECT_FALSE(muted(t.low) || muted(t.inner));
         },
         zoneChanged},
        {"Sample", "Bring to Front", {}, midZone, nothing, [](Z& t) { EXPECT_EQ(order(t.program), "mid low"); },
         zoneChanged},
        {"Sample", "Send to Back", {}, lowZone, nothing, [](Z& t) { EXPECT_EQ(order(t.program), "mid low"); },
         zoneChanged},
        {"Sample", "X-Fade Pitch", {}, lowZone, nothing,
         [](Z& t) {
             EXPECT_EQ(t.low->keyFadeLow + 0, 30);
             EXPECT_EQ(t.low->keyFadeHigh + 0, 40);
             EXPECT_EQ(t.mid->keyFadeHigh + 0, 0);
         },
         programChanged},
        {"Sample", "X-Fade Velocity", {}, lowZone, [](Z& t) { t.low->setVelocityCrossfadeRange(1, 127); },
         [](Z& t) { EXPECT_EQ(t.low->velocityFadeLow + t.low->velocityFadeHigh, 0) << "a second time clears"; },
         programChanged},
        {"Sample", "Exclude from Automation", {}, lowZone, nothing, [](Z& t) { EXPECT_NE(t.low->mute & 2, 0); }, {}},
        {"Sample", "Always in RAM", {}, lowZone, nothing, [](Z& t) { EXPECT_NE(t.low->mute & 0x100, 0); }, {}},
        {"Sample", "Unload", {}, lowZone, nothing,
         [](Z& t) { EXPECT_NE(t.low->state & VstSample::kStateReleased, 0u) << "marked for reload"; }, zoneChanged},
        {"Sample", "Paste Parameters", {}, lowZone,
         [](Z& t) {
             t.inner->volume = 0.25;
             ASSERT_TRUE(t.editor->onSampleMenu(t.inner, "Sample", "Copy Parameters"));
         },
         [](Z& t) {
             EXPECT_EQ(t.low->volume, 0.25);
             EXPECT_EQ(t.mid->volume, 1.0);
         },
         {"tell 1000"}},
        {"Sample", "Reset Parameters", {}, lowZone, [](Z& t) { t.low->volume = 0.5; },
         [](Z& t) { EXPECT_EQ(t.low->volume, 1.0); }, {"tell 1000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.category) + " / " + row.name);
        buildProgram();
        questions() = {};
        row.before(*this);
        editor->notices.clear();
        const bool done = row.patch ? editor->onProgramMenu(row.patch(*this), row.category, row.name)
                                    : editor->onSampleMenu(row.zone(*this), row.category, row.name);
        EXPECT_TRUE(done);
        // Selection changes the sampler reports are not the command's notices.
        Texts notices;
        for (const std::string& n : editor->notices)
            if (n != "tell 1004")
                notices.push_back(n);
        if (row.notices != Texts{kSamplersOwn}) {
            EXPECT_EQ(notices, row.notices);
        }
        row.check(*this);
        EXPECT_FALSE(editor->getBatchFlag()) << "the batch flag comes back";
    }

    // Names no row lists, the other category and no zone answer false.
    buildProgram();
    EXPECT_FALSE(editor->onProgramMenu(program, "Program", "Nonsense"));
    EXPECT_FALSE(editor->onProgramMenu(program, "Sample", "Mute"));
    EXPECT_FALSE(editor->onSampleMenu(low, "Sample", "Nonsense"));
    EXPECT_FALSE(editor->onSampleMenu(nullptr, "Sample", "Mute"));
    EXPECT_TRUE(editor->notices.empty());
}

TEST_F(ZoneCommands, ACommandHoldsTheMissingSampleQuestionAndWithoutAMenuActsOnTheCurrentProgram)
{
    buildProgram();
    askForMissingSamples = 1;
    // The reset question is answered "Cancel" and tells what the byte was meanwhile.
    setQuestionAlertFunction([](const char*, const char*, const char*, const char*, bool*) -> int32_t {
        questions().asked.emplace_back(std::to_string(askForMissingSamples));
        return 2;
    });
    EXPECT_TRUE(editor->interpretCommand("Program", "Reset Parameters"));
    EXPECT_EQ(questions().asked, Texts{"0"}) << "no load a command starts asks on its own";
    EXPECT_EQ(askForMissingSamples, 1);
    EXPECT_TRUE(editor->interpretCommand("Program", "Map Chromatic"));
    EXPECT_EQ(keys(low) + " " + keys(mid), "48-48 49-49");
}

TEST_F(ZoneCommands, ImportSampleOpensTheImportForTheCommandsPatch)
{
    buildProgram();
    folder1->setName("Strings");
    for (const char* command : {"Import Sample", "Import Sample (Clear)"}) {
        SCOPED_TRACE(command);
        questions() = {};
        EXPECT_TRUE(editor->onProgramMenu(folder1, "Program", command));
        EXPECT_EQ(questions().dialogTitles, Texts{"Import Sample(s) into Strings"});
        EXPECT_EQ(folder1->getSampleCount(), 1) << "nothing chosen, nothing changed";
    }
}

// Key switches go to keys that no zone plays (a switch on a played key
// starts that key's zones instead of switching), from the first key up, a
// run that would pass the last such key ending on it; with too few such keys
// the user is told and nothing changes.
TEST_F(ZoneCommands, KeySwitchesLandOnKeysNoZonePlays)
{
    const auto source = [](VstSample* zone) { return normalizedToInt(zone->getParameter(218), 0, 123); };
    const auto key = [](VstSample* zone) { return normalizedToInt(zone->getParameter(212), 0, 127); };
    const struct
    {
        const char* command;
        std::vector<std::pair<int32_t, int32_t>> ranges; // each zone's keys
        int32_t folders;                                  // the zones spread over this many folders (0: selected in the program)
        std::vector<int32_t> switches;                    // each zone's key switch, -1 for none
    } cases[] = {
        // Without a marked key the run starts at key 1, inside the lowest zone: it moves to the free keys above.
        {"Create KeySwitches per Sample", {{0, 49}, {50, 73}, {74, 97}, {98, 119}}, 0, {120, 121, 122, 123}},
        // Free keys from 0 to 23: the run from key 1 stays there.
        {"Create KeySwitches per Sample", {{24, 49}, {50, 73}, {74, 97}, {98, 127}}, 0, {1, 2, 3, 4}},
        // Only the keys 124 to 127 are free: the run of four ends on the last.
        {"Create KeySwitches per Sample", {{0, 49}, {50, 73}, {74, 97}, {98, 123}}, 0, {124, 125, 126, 127}},
        // Per folder: one key for each folder's zones.
        {"Create KeySwitches per Folder", {{0, 49}, {50, 73}, {74, 97}, {98, 119}}, 2, {120, 120, 121, 121}},
        {"Create KeySwitches per Sample", {{0, 49}, {50, 73}, {74, 97}, {98, 119}}, 2, {120, 121, 122, 123}},
        // Every key is played: nothing to switch with.
        {"Create KeySwitches per Sample", {{0, 49}, {50, 73}, {74, 97}, {98, 127}}, 0, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " over " + std::to_string(c.folders) + " folders, first " +
                     std::to_string(c.ranges[0].second) + " last " + std::to_string(c.ranges.back().second));
        sampler->setEditSample(nullptr);
        program->clearAll();
        questions() = {};
        std::vector<VstSample*> zones;
        VstSamplerPatch* holders[2] = {program, program};
        if (c.folders) {
            holders[0] = program->addFolder();
            holders[1] = program->addFolder();
        }
        for (size_t i = 0; i < c.ranges.size(); ++i) {
            VstSample* zone = addZone(holders[i < c.ranges.size() / 2 ? 0 : 1], "z", c.ranges[i].first, c.ranges[i].second);
            zone->setSelected(true);
            zones.push_back(zone);
        }
        editor->notices.clear();
        ASSERT_TRUE(editor->onProgramMenu(program, "Program", c.command));
        std::vector<int32_t> got;
        for (VstSample* zone : zones)
            got.push_back(source(zone) == 122 ? key(zone) : -1);
        EXPECT_EQ(got, c.switches);
        if (c.switches[0] < 0) {
            ASSERT_EQ(questions().asked.size(), 1u);
            EXPECT_EQ(questions().asked[0],
                      "4 key switches need as many keys that no zone plays; this program leaves 0 such keys.");
            EXPECT_TRUE(editor->notices.empty());
            continue;
        }
        EXPECT_TRUE(questions().asked.empty());
        EXPECT_EQ(editor->notices, Texts{"announce 1000"});
        // One undo copy: the program before the switches.
        ASSERT_TRUE(sampler->getClipboard()->undo());
        program = sampler->getEditPatch()->getProgramPatch();
        VstSample* first = program->getFirstSample(true);
        ASSERT_TRUE(first);
        EXPECT_NE(source(first), 122);
    }
}

// A mapping from a key near the top that would run past key 127 starts
// lower instead, every zone on a key of its own (of the same colour for the
// white and black walks); more zones than the mapping has keys are refused
// with a word, the zones untouched.
TEST_F(ZoneCommands, MappingsNearTheTopGiveEveryZoneItsOwnKey)
{
    ASSERT_EQ(host.openEditor(), 1);
    editor->showPage(TesselEditor::kKeyzonesPage);
    pump();
    ASSERT_TRUE(editor->getKeyboardView());
    const struct
    {
        const char* command;
        int32_t marked, zones;
        std::string keys; // each zone's low key, or the refusal
    } cases[] = {
        {"Map Chromatic", 127, 4, "124 125 126 127"},
        {"Map Chromatic", 60, 4, "60 61 62 63"},
        {"Map on White Keys", 127, 4, "115 117 119 120"},
        {"Map on Black Keys", 126, 3, "114 116 118"},
        {"Map Chromatic", 0, 129, "129 selected zones do not fit on the 128 keys of this mapping, one key each."},
        {"Map on White Keys", 0, 76, "76 selected zones do not fit on the 75 keys of this mapping, one key each."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + std::to_string(c.marked));
        sampler->setEditSample(nullptr);
        program->clearAll();
        questions() = {};
        std::vector<VstSample*> zones;
        for (int32_t i = 0; i < c.zones; ++i) {
            zones.push_back(addZone(program, "z", 10, 20));
            zones.back()->setSelected(true);
        }
        editor->getKeyboardView()->setShownKey(c.marked);
        ASSERT_TRUE(editor->onProgramMenu(program, "Program", c.command));
        std::string got;
        if (!questions().asked.empty()) {
            got = questions().asked[0];
            for (VstSample* zone : zones)
                EXPECT_EQ(keys(zone), "10-20") << "refused: untouched";
        } else {
            for (VstSample* zone : zones) {
                got += (got.empty() ? "" : " ") + std::to_string(zone->keyLow);
                EXPECT_EQ(zone->keyLow, zone->keyHigh);
            }
        }
        EXPECT_EQ(got, c.keys);
    }
    host.closeEditor();
}

// A zone of program 0 on a sine, then replaced from the file dialog.
class ZoneFiles : public ZoneCommands
{
protected:
    void SetUp() override
    {
        ZoneCommands::SetUp();
        loadSineProgram();
        zone = sampler->getEditSample();
        ASSERT_TRUE(zone);
        zone->setName("sine");
        ASSERT_TRUE(zone->getPath());
    }
    VstSample* zone = nullptr;
};

TEST_F(ZoneFiles, AReplacementThatCannotBeReadLeavesTheZonePlayingItsOldFile)
{
    const std::string old = zone->getPath()->getTextPointer();
    zone->setSampleRange(100.0, 15000.0, 0);
    zone->setLoopStart(0, 2000.0);
    zone->setLoopEnd(0, 9000.0);
    zone->setLoopMode(0, 1);
    const fs::path broken = fs::path(home.path()) / "broken.wav";
    std::ofstream(broken) << "RIFF but nothing of a wave";
    questions().files = {broken.string()};
    editor->notices.clear();
    EXPECT_TRUE(editor->interpretCommand("Sample", "Replace"));
    EXPECT_EQ(questions().dialogTitles, Texts{"Replace \"sine.wav\" (sine) with"});
    EXPECT_EQ(questions().asked, Texts{"Cannot replace sine with this file:\n" + broken.string()});
    EXPECT_EQ(std::string(zone->getPath()->getTextPointer()), old);
    EXPECT_EQ(zone->sampleStart, 100.0);
    EXPECT_EQ(zone->sampleEnd, 15000.0);
    EXPECT_EQ(zone->activeLoop(0).start, 2000.0);
    EXPECT_EQ(zone->activeLoop(0).end, 9000.0);
    EXPECT_TRUE(zone->loaded);
    EXPECT_TRUE(plays()) << "the old file still sounds";
    EXPECT_EQ(editor->notices, Texts{"tell 1000"});

    // A readable file takes its place, named after it, with fresh range and loops.
    const fs::path fresh = fs::path(home.path()) / "other" / "Bright Sine.wav";
    fs::create_directories(fresh.parent_path());
    plugintest::writeBytes(fresh, plugintest::sineWave(30000));
    questions() = {};
    questions().files = {fresh.string()};
    EXPECT_TRUE(editor->locateOrReplaceSample(zone, false, false, true));
    EXPECT_TRUE(questions().asked.empty());
    EXPECT_EQ(std::string(zone->getPath()->getTextPointer()), fresh.string());
    char name[72] = {};
    zone->getName(name);
    EXPECT_STREQ(name, "Bright Sine");
    EXPECT_EQ(zone->keyLow, 0);
    EXPECT_EQ(zone->keyHigh, 127) << "the key range stays";
    EXPECT_EQ(zone->activeLoop(0).end, 0.0);
    EXPECT_TRUE(plays());

    // Nothing chosen: nothing happens.
    questions() = {};
    EXPECT_FALSE(editor->locateOrReplaceSample(zone, true, true, false));
    EXPECT_EQ(questions().dialogTitles, Texts{"Locate \"Bright Sine.wav\" (Bright Sine)"});
    EXPECT_EQ(std::string(zone->getPath()->getTextPointer()), fresh.string());
}

TEST_F(ZoneFiles, LoadReleasesALoadedZoneAndLoadsItAgain)
{
    ASSERT_TRUE(zone->loaded);
    ASSERT_TRUE(editor->interpretCommand("Sample", "Load"));
    EXPECT_FALSE(zone->loaded);
    EXPECT_NE(zone->state & VstSample::kStateReleased, 0u) << "marked for reload";
    EXPECT_FALSE(plays());
    ASSERT_TRUE(editor->interpretCommand("Sample", "Load"));
    EXPECT_TRUE(zone->loaded);
    EXPECT_TRUE(plays());
}

TEST_F(ZoneFiles, PlayHoldsTheNoteForOneSecondOfTheClockWhileIdlePassesRun)
{
    const uint32_t start = platform::tickCount();
    ASSERT_TRUE(editor->onSampleMenu(zone, "Sample", "Play"));
    EXPECT_EQ(platform::tickCount() - start, 0u) << "the command does not wait";
    EXPECT_EQ(editor->getPlayedKey(), zone->keyLow);
    host.render(512);
    EXPECT_GT(peak(host.outputs()[0]), 0.1f);
    for (uint32_t elapsed = 0; elapsed < TesselEditor::kPlayHoldMs; elapsed += 100) {
        idlePass();
        host.render(512);
        EXPECT_GT(sampler->getVoicer()->getActiveCount(), 0) << elapsed << " ms";
        platform::advanceClock(100);
    }
    EXPECT_EQ(editor->getPlayedKey(), zone->keyLow) << "held until an idle pass sees the time";
    idlePass();
    EXPECT_EQ(editor->getPlayedKey(), -1);
    for (int b = 0; b < 200 && sampler->getVoicer()->getActiveCount() > 0; ++b)
        host.render(512);
    EXPECT_EQ(sampler->getVoicer()->getActiveCount(), 0) << "the note was released";
}

TEST_F(ZoneFiles, PlayIsReleasedWhenTheEditorCloses)
{
    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_TRUE(editor->onSampleMenu(zone, "Sample", "Play"));
    host.render(512);
    EXPECT_GT(sampler->getVoicer()->getActiveCount(), 0);
    host.closeEditor();
    EXPECT_EQ(editor->getPlayedKey(), -1);
    for (int b = 0; b < 200 && sampler->getVoicer()->getActiveCount() > 0; ++b)
        host.render(512);
    EXPECT_EQ(sampler->getVoicer()->getActiveCount(), 0);
}

TEST_F(ZoneFiles, TheEditElsewhereRowsReachTheExternalEditorAndTheHost)
{
    const fs::path folder = fs::path(home.path()) / "bin";
    fs::create_directories(folder);
    const std::string program = (folder / "wavedit").string();
    const std::string record = (folder / "record").string();
    testsupport::writeRecorder(program, record);
    getDefaultPool()->getDefaults("edit")->setString("ExternalAudioEditorPath", program.c_str());
    ASSERT_TRUE(editor->findExternalAudioEditor());
    auto waitForRecord = [&] {
        Texts args;
        for (int i = 0; i < 300 && args.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            args = testsupport::readRecord(record);
        }
        fs::remove(record);
        return args;
    };
    const std::string file = zone->getPath()->getTextPointer();
    EXPECT_TRUE(editor->interpretCommand("Sample", "Edit in External"));
    EXPECT_EQ(waitForRecord(), (Texts{"wavedit", file}));
    // The program's row opens every selected zone of the current program.
    zone->setSelected(true);
    EXPECT_TRUE(editor->interpretCommand("Program", "Edit in External"));
    EXPECT_EQ(waitForRecord(), (Texts{"wavedit", file}));
    EXPECT_TRUE(editor->interpretCommand("Sample", "Edit in Host"));
    ASSERT_EQ(host.editFileTexts.size(), 1u);
    EXPECT_NE(host.editFileTexts[0].find("sine.wav"), std::string::npos);
}

} // namespace zonecommandstest
