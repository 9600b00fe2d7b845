// The editor's context menus and its command entry: what each menu lists
// (texts, commands, ticks, disabled entries, keys), how a chosen entry and a
// key command reach their target, the navigation and edit commands, the
// output routing of the program menu and the key menu's "Clear Key".

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <functional>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/foundation/FDefaults.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UMenu.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/editor/VsNavigation.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/EditorRealInput.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/FakeProgram.h"
#include "tests/support/SourcePath.h"
#include "tests/support/XTestInput.h"

namespace tesseleditormenustest {

using editortest::EditorFixture;

// One line per entry: indented below its sub-menu, " = category/name" for
// a command, "#tag" for a tag-only entry, then [x] ticked, (off) disabled, <key>.
void describe(UMenu* menu, std::ostringstream& out, int depth)
{
    // Walks the entries in menu order, so the text fixes their order as well as their content.
    // Each entry makes one line, and a sub-menu's lines follow directly below its title.
    for (int32_t i = 0; i < menu->countEntries(); ++i) {
        UMenuItem* e = menu->getItem(i);
        // Two spaces per level: an entry at depth 2, such as "5.1 LFE" under "Output" and "5.1",
        // would start with four spaces more than the line of the menu two levels above it.
        out << std::string(std::size_t(depth) * 2, ' ');
        // The indentation is already written at this point, so a separator inside a sub-menu reads
        // "  ---" and can be told from one of the outer menu.
        if (e->isSeparator()) {
            out << "---\n";
            continue;
        }
        out << e->getTitle();
        // The title and the command behind it are printed side by side because they may differ:
        // "Locate Start Offset" runs Navigate/Left. An entry with neither a command nor a tag,
        // such as an information line, shows its title alone.
        if (auto* command = cmCast<GCommand>(e->getTarget()))
            out << " = " << command->getCategory().text() << "/" << command->getName().text();
        else if (!e->getSubMenu() && e->getTag() != 0)
            out << " #" << e->getTag();
        if (e->isChecked())
            out << " [x]";
        // The marks come in a fixed order, tick, disabled, key, which the expected texts rely on:
        // "Paste = Edit/Paste (off) <Ctrl+V>".
        if (!e->isEnabled())
            out << " (off)";
        UKeyCode key;
        // getKey() tells by its result whether the entry has a key; the key object is read only
        // when it does.
        if (e->getKey(key)) {
            FString text;
            key.toString(text);
            out << " <" << text.text() << ">";
        }
        out << "\n";
        // An entry that gives the menu itself as its sub-menu must not be followed, or the
        // recursion would never end.
        if (UMenu* sub = e->getSubMenu(); sub && sub != menu)
            describe(sub, out, depth + 1);
    }
}

// Consumes the caller's reference: the menu is released once its text is built, so a caller passes
// a freshly made menu and must not touch it afterwards.
std::string describe(UMenu* menu)
{
    std::ostringstream out;
    describe(menu, out, 0);
    menu->release();
    return out.str();
}

// The lines up to (not including) the first that starts with `stop`.
std::string upTo(const std::string& text, const std::string& stop)
{
    // The newline in front ties the match to the start of a line, so the same words within a title
    // don't end the text early. A match on the very first line isn't found, having no newline
    // before it.
    const std::size_t at = text.find("\n" + stop);
    // Keeps the newline that ends the last line: for "A\n---------------- Info" the match is at 1
    // and the result is the two characters "A\n". Without a match the whole text comes back.
    return at == std::string::npos ? text : text.substr(0, at + 1);
}

// Fixture for the menus and commands that need no real pointer. Tests build a menu through the
// editor and compare its text, or call the command entry directly. Deleting and undoing may put
// another program object in place, so the tests that do either ask the sampler for the program
// again instead of going on with `program`.
class MenusTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The base class sets up first, then the page keys are registered, and only after the
        // editor is made is the program read from the sampler. A failed ASSERT here keeps the test
        // body from running with a null program.
        EditorFixture::SetUp();
        registerPageKeys();
        editor = makeEditor();
        program = sampler->getEditPatch()->getProgramPatch();
        ASSERT_TRUE(program);
    }
    // Makes a zone in the pool of the program or folder that is to hold it, then adds it there.
    // Both ends of the key range belong to the zone: 50 to 50 is a zone of one key. The check is
    // an EXPECT because gtest's ASSERT can't be used in a function that returns a value.
    VstSample* addZone(VstSamplerPatch* into, const char* name, int32_t low, int32_t high)
    {
        VstSample* zone = into->getPool()->newSample(into);
        zone->setName(name);
        zone->setKeyRange(low, high);
        EXPECT_TRUE(into->addSample(zone));
        return zone;
    }

    void TearDown() override
    {
        // These settings live in the process's settings.
        getDefaultPool()->removeDefaults("Web");
        // Holds the external editor's path and the "DontAskForDelete" answer. Left in place, that
        // answer would make a later test in this process delete without a question.
        getDefaultPool()->removeDefaults("edit");
        EditorFixture::TearDown();
    }

    // Set by SetUp() for every test; the tests call its menu builders and interpretCommand()
    // directly.
    TesselEditor* editor = nullptr;
    // The edited program as it was when the test began.
    VstSamplerPatch* program = nullptr;
};

// A printf pattern with three gaps, in this order: the search entry, the web entries and the guild
// entry. Each gap is directly followed by a separator, so a piece put into it must end with its
// own newline, and an empty piece leaves no blank line. A literal percent sign in the menu text
// would have to be doubled.
const char* const kGlobalMenu = R"(Clear All... = Global/Clear All
Clear Current Program... = Global/Clear Current Program
Archive
  Save All Programs with Samples... = Global/Save All Programs with Samples
  Save All Programs without Sample... = Global/Save All Programs without Sample
  Save 16 CH Programs with Samples... = Global/Save 16 CH Programs with Samples
  Save 16 CH Programs without Sample... = Global/Save 16 CH Programs without Sample
  Save Bank... = Global/Save Bank
  Save as Default Bank = Global/Save as Default Bank
  ---
  Save Tessel Content File... = Global/Save Content File
  Save Tessel Content File (only 16 CH Programs)... = Global/Save Content File (16 CH Programs)
%s---
Choose External Audio Editor... = Global/Choose External Audio Editor
---
Help... = Global/Help
Version History... = Global/History
---
Quillmark on the Web
%s%s---
About Content... = Global/About Content
About Tessel 1... = Global/About
)";

// Goes through the three states that decide on the search entry: an edited zone that isn't marked,
// an edited zone that is marked, and a marked zone that is no longer edited.
TEST_F(MenusTest, TheGlobalMenuShowsTheSearchOnlyForAMissingFileAndLeavesOutEmptyWebSettings)
{
    // The piece brings its own separator, so the entry and the line above it come and go together.
    const std::string search = "---\nSearch in Directories... = Global/Search in Directories\n";
    // These lines start with two spaces because they are entries of the "Quillmark on the Web"
    // sub-menu; the guild's entry below is one of the outer menu and has none.
    const std::string web = "  Quillmark Homepage = Global/HomePage Quillmark\n  Tessel Website = Global/HomePage Product\n"
                            "  Product Updates = Global/Product Update\n  User Forum = Global/Users Forum\n";
    const std::string guild = "---\nMusic Software Guild = Global/HomePage Guild\n";
    auto expected = [&](const std::string& a, const std::string& b, const std::string& c) {
        char text[4096];
        // snprintf fills the gaps in the order search, web, guild. A text longer than the buffer
        // would be cut and then fail the comparison rather than overrun it.
        std::snprintf(text, sizeof text, kGlobalMenu, a.c_str(), b.c_str(), c.c_str());
        return std::string(text);
    };
    VstSample* zone = addZone(program, "zone", 0, 127);
    sampler->setEditSample(zone);
    EXPECT_EQ(describe(editor->makeGlobalMenu()), expected("", web, guild));

    // A file that could not be found, while a zone is edited.
    zone->state |= VstSample::kStateWanted;
    EXPECT_EQ(describe(editor->makeGlobalMenu()), expected(search, web, guild));
    // The zone keeps its mark; only the editing ends. The entry must therefore depend on the
    // edited zone and not on whether the program has such a zone somewhere.
    sampler->setEditSample(nullptr);
    EXPECT_EQ(describe(editor->makeGlobalMenu()), expected("", web, guild));

    // An installation that names only its forum and no association.
    FDefaults* settings = getDefaultPool()->getDefaults("Web");
    // Three of these settings belong to web entries and the fourth to the guild's entry. "Users
    // Forum" isn't among them, so the sub-menu keeps just that one line, and the guild's line goes
    // together with its separator.
    for (const char* key : {"HomePage Quillmark", "HomePage Product", "Product Update", "Guild Text"})
        settings->setString(key, "");
    EXPECT_EQ(describe(editor->makeGlobalMenu()), expected("", "  User Forum = Global/Users Forum\n", ""));
}

// Checks the whole menu for a program, then only the entries that differ for a folder. The three
// zones lie in the program and in two folders, so the information at the end has to be gathered
// across all of them.
TEST_F(MenusTest, TheProgramMenuOfAProgramAndOfAFolder)
{
    VstSamplerPatch* folder = program->addFolder();
    VstSamplerPatch* other = program->addFolder();
    ASSERT_TRUE(folder && other);
    // One selected zone in the program is enough for the "Map Selected" group to be listed; the
    // folder looked at later has no selected zone.
    addZone(program, "low", 30, 40)->setSelected(true);
    addZone(folder, "high", 50, 70);
    addZone(other, "other", 20, 90);

    // The last lines count through the folders: the zones cover 30-40, 50-70 and 20-90, hence the
    // lowest key 20 and the highest 90. A key's name is its remainder by 12 with its octave less
    // two: 20 is 1 * 12 + 8, so G# in octave -1, and 90 is 7 * 12 + 6, so F# in octave 5.
    EXPECT_EQ(describe(editor->makeProgramMenu(program)), std::string("*** ") + program->getName() + R"( ***
---
New Folder = Program/New Folder
Create Folder per Sample = Program/Create Folder per Sample
Load Folder(s)... = Program/Load Folder
Save Program... = Program/Save Folder
Load Program(s)... = Program/Load Program
Archive
  Save Program with Samples... = Program/Save Folder with Samples
  Save Program without Sample... = Program/Save Folder without Sample
Import Sample(s) (C  2)... = Program/Import Sample
---
Rename ... = Program/Rename
Always Preload = Program/Always Preload
Always in RAM = Program/Always in RAM
Mute = Program/Mute
Set as Active Program = Program/Set as Active Program [x]
---
Undo = Edit/Undo <Ctrl+Z>
---
Cut = Edit/Cut <Ctrl+X>
Copy = Edit/Copy <Ctrl+C>
Paste = Edit/Paste (off) <Ctrl+V>
---
Select All = Edit/Select All <Ctrl+A>
Inverse Selection = Edit/Inverse Selection
Sort
  by pitch = Program/Sort by Pitch
  alphabetically = Program/Sort by Alpha
---
Map Selected
  Expand (Pitch) = Program/Expand
  Map Chromatic (C  2) = Program/Map Chromatic
  Map on White Keys (C  2) = Program/Map on White Keys
  Map Velocity (C  2) = Program/Map Velocity
  Fill gaps (Pitch) = Program/Fill Gaps (Pitch)
  Fill gaps (Velocity) = Program/Fill Gaps (Velocity)
  Fill gaps (Pitch+Velocity) = Program/Fill Gaps (Pitch+Velo)
  Fill gaps (Velocity+Pitch) = Program/Fill Gaps (Velo+Pitch)
Set Root Key Selected
  to low key = Program/Root to Low Key
  to mid key = Program/Root to Mid Key
  to high key = Program/Root to High Key
X-Fade Selected
  Pitch = Program/X-Fade Pitch
  Velocity = Program/X-Fade Velocity
  Delete Pitch X-Fade = Program/Delete Pitch X-Fade
  Delete Velocity X-Fade = Program/Delete Velocity X-Fade
Others to Selected
  Refresh (loops and tuning) = Program/Refresh (Loops and Tuning)
  Refresh (loops only) = Program/Refresh (only Loops)
  Reset Parameters = Program/Reset Parameters
  Create KeySwitches per Folder = Program/Create KeySwitches per Folder
  Create KeySwitches per Sample = Program/Create KeySwitches per Sample
  ---
  Load = Program/Load Selected
  Unload = Program/Unload Selected
  ---
  Search and replace characters in filename... = Program/Search and Replace
  ---
  Output
    Ins.1 FX #9999
    Ins.2 FX #9997
    Ins.3 FX #9995
    Ins.4 FX #9993
    ---
    Prog. FX #9991
    ---
    Stereo 1 #10000
    Stereo 2 #10002
    Stereo 3 #10004
    Stereo 4 #10006
    ---
    Mono 1 #10008
    Mono 2 #10009
    Mono 3 #10010
    Mono 4 #10011
    ---
    5.1
      5.1 #10012
      5.1 C #10014
      5.1 LFE #10015
      5.1 LsRs #10016
---
---------------- Info ---------------- (off)
Contains 2 folders (3 samples), 0 Bytes
low key G#-1  (20) - high key F# 5  (90)
)");

    // A folder with a sibling, hidden, on a black key: nothing selected in it.
    folder->setMuted(true, false);
    const std::string folderMenu = describe(editor->makeProgramMenu(folder));
    // The command is the same "Save Folder" as in the program's menu; only the title changes with
    // what the menu was made for.
    EXPECT_NE(folderMenu.find("Save Folder... = Program/Save Folder\n"), std::string::npos) << folderMenu;
    EXPECT_NE(folderMenu.find("Solo = Program/Solo\nUnmute All = Program/Unmute All\n"), std::string::npos) << folderMenu;
    EXPECT_NE(folderMenu.find("Show = Program/Show\nHide Others = Program/Hide Others\nShow Others = Program/Show Others\n"),
              std::string::npos)
        << folderMenu;
    // These two checks look for absence: an entry that splits a program into folders, and the
    // mapping group, which has no selected zone to work on here.
    EXPECT_EQ(folderMenu.find("Create Folder per Sample"), std::string::npos);
    EXPECT_EQ(folderMenu.find("Map Selected"), std::string::npos);
    // One zone, so the singular and no count of folders. 50 is 4 * 12 + 2, D in octave 2, and 70
    // is 5 * 12 + 10, A# in octave 3.
    EXPECT_NE(folderMenu.find("Contains 1 sample, 0 Bytes\nlow key D  2  (50) - high key A# 3  (70)\n"), std::string::npos)
        << folderMenu;
}

// The keyboard's marked key names the mapping entries: a black key maps on black keys.
TEST_F(MenusTest, TheMappingEntriesNameTheKeyboardsMarkedKey)
{
    // The zone has to be selected, or the menu would list no mapping entries to look for.
    addZone(program, "zone", 30, 40)->setSelected(true);
    // The on-screen keyboard is asked for only after the editor is open, the key-zone page is
    // shown and its messages are pumped.
    ASSERT_EQ(host.openEditor(), 1);
    editor->showPage(TesselEditor::kKeyzonesPage);
    pump();
    ASSERT_TRUE(editor->getKeyboardView());
    // Two neighbouring keys cover both cases: 49 is 4 * 12 + 1, the black C# 2, and 48 is the
    // white C 2. The title and the command both change with the key's colour.
    for (const auto& [key, entry] : {std::pair{49, "Map on Black Keys (C# 2) = Program/Map on Black Keys"},
                                     std::pair{48, "Map on White Keys (C  2) = Program/Map on White Keys"}}) {
        editor->getKeyboardView()->setShownKey(key);
        const std::string menu = describe(editor->makeProgramMenu(program));
        EXPECT_NE(menu.find(entry), std::string::npos) << menu;
        // The key named in the entry and the key the editor keeps for the menu have to agree, so
        // the marked key must reach both.
        EXPECT_EQ(editor->getMenuKey(), key);
    }
    host.closeEditor();
}

TEST_F(MenusTest, TheSampleMenuOffersTheHostsEditorWhenItCanEditFiles)
{
    VstSample* zone = addZone(program, "Violin", 30, 40);
    // Both low bits are set, and the expected text has two ticks, at "Exclude from Automation" and
    // at "Mute".
    zone->mute = 1 | 2;
    // One gap, ahead of "Always in RAM", takes the entry for editing the file elsewhere. As that
    // entry is a whole line, the piece has to end with a newline.
    const char* const head = R"(*** Violin ***
---
Replace... = Sample/Replace
Rename ... = Sample/Rename
X-Fade Pitch = Sample/X-Fade Pitch
X-Fade Velocity = Sample/X-Fade Velocity
Exclude from Automation = Sample/Exclude from Automation [x]
---
Mute = Sample/Mute [x]
Solo/Unmute All = Sample/Solo/Unmute All
Bring To Front = Sample/Bring to Front
Send To Back = Sample/Send to Back
Center in Keyzone = Sample/Center in Keyzone
%sAlways in RAM = Sample/Always in RAM
Load = Sample/Load
---
Undo = Edit/Undo <Ctrl+Z>
---
Cut = Edit/Cut <Ctrl+X>
Copy = Edit/Copy <Ctrl+C>
Paste = Edit/Paste (off) <Ctrl+V>
Delete = Edit/Delete <Del>
Parameters
  Reset Parameters = Sample/Reset Parameters
  Copy Parameters = Sample/Copy Parameters
  Paste Parameters = Sample/Paste Parameters
---
)";
    // No way to edit elsewhere; the user's external editor; the host, which wins over it.
    const std::string program = home.path() + "/wavedit";
    // The external editor is a real file, made executable on the next line. The menu names it by
    // the last part of its path, "[wavedit]".
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const struct
    {
        const char* externalEditor;
        // Must be true only from some case on to the last: the host's ability is added to its list
        // and isn't taken away again, so a later case without it would still find it.
        bool hostEdits;
        // The line expected in the gap. For the host it also brings the separator above the entry.
        const char* entry;
    } cases[] = {
        {"", false, ""},
        {program.c_str(), false, "Edit in External Editor [wavedit] = Sample/Edit in External\n"},
        {program.c_str(), true, "---\nEdit in TestHost = Sample/Edit in Host\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        getDefaultPool()->getDefaults("edit")->setString("ExternalAudioEditorPath", c.externalEditor);
        // Called after the setting was changed and before the menu is built, so that each case
        // runs with its own path.
        editor->findExternalAudioEditor();
        if (c.hostEdits)
            host.canDos.push_back("editFile");
        char expected[4096];
        std::snprintf(expected, sizeof expected, head, c.entry);
        const std::string menu = describe(editor->makeSampleMenu(zone));
        // Compares only the part above the information header; what stands below it describes the
        // zone and is looked at separately.
        EXPECT_EQ(upTo(menu, "---------------- Info"), expected);
        // The description's lines follow the info header without their "-T".
        const std::size_t info = menu.find("---------------- Info ---------------- (off)\n");
        ASSERT_NE(info, std::string::npos) << menu;
        const std::string lines = menu.substr(info + 46);
        EXPECT_FALSE(lines.empty());
        EXPECT_EQ(lines.find("-T"), std::string::npos) << lines;
    }
}

// Several entries here carry a title other than their command's name, such as "Locate End Offset"
// for Navigate/Right, so a mix-up of the two would show in the text. The two separators at the
// end, one after the other, belong to the expected menu.
TEST_F(MenusTest, TheWaveLoopMenu)
{
    VstSample* zone = addZone(program, "Loop me", 30, 40);
    EXPECT_EQ(upTo(describe(editor->makeWaveLoopMenu(zone)), "---------------- Info"), R"(*** Loop me ***
---
Rename ... = Sample/Rename
Zoom
  Zoom to Loop = Loop/Zoom to Loop
  Zoom to Start/End Offsets = Loop/Zoom to Start/End Offsets
  Zoom Full = Loop/Zoom Full <Shift+F>
Start/End Offsets to Loop = Loop/Start/End Offsets to Loop
Loop to Start/End Offsets = Loop/Loop to Start/End Offsets
Copy Loop to Release Loop = Loop/Copy Loop to Release Loop
Copy Release Loop to Loop = Loop/Copy Release Loop to Loop
Load = Sample/Load
---
Locate Start Offset = Navigate/Left <Left Arrow>
Locate End Offset = Navigate/Right <Right Arrow>
Select Loop = Loop/Select Loop <1>
Select Release Loop = Loop/Select Release Loop <2>
Locate Start Loop = Loop/Locate Start Loop <PgUp>
Locate End Loop = Loop/Locate End Loop <PgDown>
---
Undo = Edit/Undo <Ctrl+Z>
---
Select All = Loop/Select All
---
---
)");
}

// Covers an unselected zone in a folder with a key switch, a selected one in the program itself,
// and one away from the key that must not be listed.
TEST_F(MenusTest, TheKeyMenuListsTheZonesAtTheKeyWithTheirKeySwitches)
{
    VstSamplerPatch* folder = program->addFolder();
    VstSample* plain = addZone(program, "plain", 40, 60);
    plain->setSelected(true);
    VstSample* switched = addZone(folder, "switched", 50, 50);
    switched->setParameter(219, intToNormalized(122, 0, 123));
    // Key 36 on the range 0 to 127 is what the menu shows as "KS=C  1": 36 is 3 * 12, so C, in
    // octave 3 - 2 = 1.
    switched->setParameter(213, intToNormalized(36, 0, 127));
    addZone(program, "elsewhere", 70, 80);
    std::vector<VstSample*> zones;
    // Looks through the folders too, and key 50 lies within both "plain" (40-60) and the single
    // key of "switched".
    editor->collectKeyZones(50, zones);
    ASSERT_EQ(zones.size(), 2u);
    // A zone's tag is its place in the list counted from 1, so the folder's zone is #1 and the
    // program's own is #2. "Clear Key" has a negative tag, which no place in the list can take.
    EXPECT_EQ(describe(editor->makeKeyMenu(50, 90, zones)),
              folder->getName() + " => switched (KS=C  1) [1 - 127] #1\nplain [1 - 127] #2 [x]\n---\n"
                                  "Clear Key #-1000\n---\nKey: D  2 (50), Vel.:90\n");
    // With no zones the list and "Clear Key" go, along with their separators, and only the line
    // about the key remains. The key and velocity in that line are the ones passed in.
    EXPECT_EQ(describe(editor->makeKeyMenu(90, 64, {})), "Key: F# 5 (90), Vel.:64\n");
}

// "Clear Key" takes every zone at the key, in the program and its folders,
// past the hundred the menu lists; one undo brings them all back.
TEST_F(MenusTest, ClearKeyDeletesEveryZoneAtTheKeyAndUndoBringsThemBack)
{
    VstSamplerPatch* folder = program->addFolder();
    // Every third zone goes into the folder: 50 of them there and 100 in the program, 150 in all,
    // each on key 60 alone.
    for (int32_t i = 0; i < 150; ++i)
        addZone(i % 3 ? program : folder, ("z" + std::to_string(i)).c_str(), 60, 60);
    // Starts one key above the cleared one, so a range taken too widely would delete it as well.
    addZone(program, "kept", 61, 70);
    std::vector<VstSample*> zones;
    editor->collectKeyZones(60, zones);
    ASSERT_EQ(zones.size(), 150u);
    // Passes the tag of "Clear Key" together with the full list of zones, not just those a menu
    // would show.
    editor->applyKeyMenuChoice(-1000, zones);
    // The program is fetched anew after the deletion, and once more after the undo, because the
    // pointer held before may no longer be the edited one.
    VstSamplerPatch* now = sampler->getEditPatch()->getProgramPatch();
    EXPECT_EQ(now->getTotalSampleCount(), 1);
    // A deletion of many zones must not leave the editor in its batch state.
    EXPECT_FALSE(editor->getBatchFlag());

    // A single undo has to cover all 150 deletions, which gives 150 + 1 zones again.
    ASSERT_TRUE(editor->interpretCommand("Edit", "Undo"));
    now = sampler->getEditPatch()->getProgramPatch();
    EXPECT_EQ(now->getTotalSampleCount(), 151);
    // The vector still has the pointers collected before the deletion. It is emptied so that they
    // aren't used again and the count below is that of the new search.
    zones.clear();
    editor->collectKeyZones(60, zones);
    EXPECT_EQ(zones.size(), 150u);
}

TEST_F(MenusTest, AKeyMenuEntrySelectsAndEditsItsZoneAlone)
{
    VstSample* first = addZone(program, "first", 60, 60);
    VstSample* second = addZone(program, "second", 60, 60);
    // Selected beforehand, to show that the choice moves the selection and doesn't add to it.
    first->setSelected(true);
    std::vector<VstSample*> zones;
    editor->collectKeyZones(60, zones);
    // Tag 2 means zones[1], the second zone, as tags count from 1.
    editor->applyKeyMenuChoice(2, zones);
    EXPECT_FALSE(first->isSelected());
    EXPECT_TRUE(second->isSelected());
    EXPECT_EQ(sampler->getEditSample(), second);
    // Zones have tags from 1 up, so 0 names no entry; the edited zone has to stay as it was.
    editor->applyKeyMenuChoice(0, zones);
    EXPECT_EQ(sampler->getEditSample(), second);
}

// Through the host's key opcode, as a user's keys arrive.
TEST_F(MenusTest, KeyCommandsNavigateByPage)
{
    ASSERT_EQ(host.openEditor(), 1);
    pump();
    // The global page steps channels, wrapping at both ends.
    ASSERT_TRUE(editor->interpretCommand("Page", "Global"));
    // The last of the channels 0 to 15: one step down wraps to 0, and one step up from there comes
    // back to 15.
    sampler->setEditChannel(15);
    key(UKeyCode::kDown); // "Move Down"
    EXPECT_EQ(sampler->getEditChannel(), 0);
    key(UKeyCode::kUp);
    EXPECT_EQ(sampler->getEditChannel(), 15);

    // The key-zone page: H zooms the navigation in.
    ASSERT_TRUE(editor->interpretCommand("Page", "Keyzone"));
    pump();
    // The cast isn't checked at run time; it relies on the class name given to findController().
    // The ASSERT below stops the test if no such controller was found.
    auto* keyzones = static_cast<VsKeyZonesController*>(editor->findController("keyzones", "VsKeyZonesController"));
    ASSERT_TRUE(keyzones && keyzones->getNavigation());
    UValue* zoom = keyzones->getNavigation()->getValue("xZ");
    ASSERT_TRUE(zoom);
    const float before = zoom->getValueFloat();
    // No virtual key, only the character: the command has to be found by the letter. The check
    // asks for a larger zoom and leaves the size of the step open.
    key(0, 'h');
    EXPECT_GT(zoom->getValueFloat(), before);

    // "Select Right" on an empty program does nothing.
    sampler->setEditChannel(2);
    ASSERT_EQ(sampler->getEditPatch()->getProgramPatch()->getTotalSampleCount(), 0);
    key(UKeyCode::kRight, 0);
    // The commands count as handled although there is no zone to go to, and the edited zone stays
    // null.
    EXPECT_TRUE(editor->interpretCommand("Navigate", "Select Right"));
    EXPECT_TRUE(editor->interpretCommand("Navigate", "Select Left"));
    EXPECT_EQ(sampler->getEditSample(), nullptr);
    host.closeEditor();
}

TEST_F(MenusTest, SelectRightFromAFoldersLastZoneWrapsToItsFirst)
{
    // The folder's zones lie at 10-20, 30-40 and 50-60, and the program's own zone at 70-80. If
    // the step left the folder, "outside" would be the next one to the right of "last".
    VstSamplerPatch* folder = program->addFolder();
    VstSample* first = addZone(folder, "first", 10, 20);
    addZone(folder, "middle", 30, 40);
    VstSample* last = addZone(folder, "last", 50, 60);
    addZone(program, "outside", 70, 80);
    editor->showPage(TesselEditor::kSoundPage);
    // Selection and edited zone are separate states, so the test sets both and checks both after
    // the step.
    last->setSelected(true);
    sampler->setEditSample(last);
    ASSERT_TRUE(editor->interpretCommand("Navigate", "Select Right"));
    EXPECT_EQ(sampler->getEditSample(), first);
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(last->isSelected());
    // The other direction wraps as well: left from the first zone leads to the last.
    ASSERT_TRUE(editor->interpretCommand("Navigate", "Select Left"));
    EXPECT_EQ(sampler->getEditSample(), last);
}

// A command from keys acts on the current program; the edit commands take
// the program of their target.
TEST_F(MenusTest, EditCommandsFromKeysTakeTheCurrentProgram)
{
    VstSample* zone = addZone(program, "a", 10, 20);
    VstSample* other = addZone(program, "b", 30, 40);
    // No menu is open here, so the command has no program of its own to act on and falls back on
    // the current one.
    ASSERT_TRUE(editor->interpretCommand("Edit", "Select All"));
    EXPECT_TRUE(zone->isSelected() && other->isSelected());
    // One zone selected and one not, so that the inversion is seen in both directions.
    other->setSelected(false);
    ASSERT_TRUE(editor->interpretCommand("Edit", "Inverse Selection"));
    EXPECT_FALSE(zone->isSelected());
    EXPECT_TRUE(other->isSelected());
    // The wave-loop page's "Select All" belongs to that page.
    editor->showPage(TesselEditor::kLoopPage);
    zone->setSelected(false);
    // Its result is left unchecked on purpose of the comparison below: what counts is that the
    // program's zones keep their selection on this page.
    editor->interpretCommand("Edit", "Select All");
    EXPECT_FALSE(zone->isSelected());
}

// An xdg-open first on PATH that records its arguments (in `record`) while it lives.
struct FakeXdgOpen
{
    // Puts the recorder in place before PATH names its folder. The old PATH stays behind the new
    // entry, so other programs are still found. getenv() may return null, which must not be given
    // to a std::string.
    explicit FakeXdgOpen(const std::string& home)
        : record(home + "/opened"), oldPath(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        const std::string bin = home + "/bin";
        std::filesystem::create_directories(bin);
        testsupport::writeRecorder(bin + "/xdg-open", record);
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    }
    // The environment belongs to the whole process, so the old search path has to come back before
    // later tests start programs.
    ~FakeXdgOpen() { setenv("PATH", oldPath.c_str(), 1); }
    // A copy would restore PATH a second time when it goes, possibly while another object still
    // needs its own entry there.
    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    const std::string record;
    const std::string oldPath;
};

// The answer the question hook gives, and what it was asked.
struct Answer
{
    // Counted from 1: in the "Delete" question 1 is the button that deletes, and 2 leaves the
    // zones alone.
    int32_t button = 1;
    bool dontAsk = false;
    std::vector<std::string> asked;
};
// Kept outside the tests because the hook is a plain function with no argument for their state. A
// test assigns a whole new Answer before each question, which also empties `asked`.
Answer answer;
int32_t answerQuestion(const char* message, const char* first, const char*, const char*, bool* dontAsk)
{
    // Keeps the message with the first button's label in brackets, so one comparison covers both.
    // Neither of the two may be null.
    answer.asked.push_back(std::string(message) + " [" + first + "]");
    // The pointer may be null, in which case there is no box to tick.
    if (dontAsk)
        *dontAsk = answer.dontAsk;
    return answer.button;
}

// "Delete" asks first; only its own button deletes, and the box stops the question.
TEST_F(MenusTest, DeleteAsksUnlessTheUserSaidNotTo)
{
    VstSample* zone = addZone(program, "doomed", 10, 20);
    addZone(program, "kept", 30, 40);
    zone->setSelected(true);
    // The hook is shared by the process, so the one found here is put back at the end of the test.
    const FQuestionAlertFunction previous = getQuestionAlertFunction();
    setQuestionAlertFunction(&answerQuestion);
    answer = {2, false, {}};
    EXPECT_TRUE(editor->interpretCommand("Edit", "Delete"));
    EXPECT_EQ(program->getSampleCount(), 2) << "Cancel keeps the zone";
    ASSERT_EQ(answer.asked.size(), 1u);
    EXPECT_EQ(answer.asked[0], "Are you sure you want to delete the selected programs/samples? [Delete]");

    // The first button with the box ticked: the zone goes, and the setting read below must now be
    // 1.
    answer = {1, true, {}};
    EXPECT_TRUE(editor->interpretCommand("Edit", "Delete"));
    VstSamplerPatch* now = sampler->getEditPatch()->getProgramPatch();
    EXPECT_EQ(now->getSampleCount(), 1);
    int32_t dontAsk = 0;
    EXPECT_TRUE(getDefaultPool()->findInt("edit", "DontAskForDelete", dontAsk));
    EXPECT_EQ(dontAsk, 1);

    // The answer is set to Cancel deliberately: were the question still asked, the zone would stay
    // and `asked` would have an entry. Both are checked.
    answer = {2, false, {}};
    now->getSample(0)->setSelected(true);
    EXPECT_TRUE(editor->interpretCommand("Edit", "Delete"));
    EXPECT_TRUE(answer.asked.empty());
    EXPECT_EQ(sampler->getEditPatch()->getProgramPatch()->getSampleCount(), 0);
    // Undo brings back the last one.
    EXPECT_TRUE(editor->interpretCommand("Edit", "Undo"));
    // One zone and not two: the undo takes back the last deletion only.
    EXPECT_EQ(sampler->getEditPatch()->getProgramPatch()->getSampleCount(), 1);
    setQuestionAlertFunction(previous);
}

TEST_F(MenusTest, WebEntriesOpenTheirSettingsAddressThroughXdgOpen)
{
    const FakeXdgOpen fake(home.path());
    const std::string& record = fake.record;
    // The opener runs as a process of its own, so its record is awaited for up to 300 * 10 ms,
    // about 3 seconds. The record is then removed, or the next call would read the old one.
    auto opened = [&] {
        std::vector<std::string> args;
        for (int i = 0; i < 300 && args.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            args = testsupport::readRecord(record);
        }
        std::filesystem::remove(record);
        return args;
    };
    using Args = std::vector<std::string>;
    // A blank, a semicolon and $(x) would each be taken apart or replaced by a shell. The record
    // must show the address as one unchanged argument.
    getDefaultPool()->getDefaults("Web")->setString("Users Forum", "https://forum.example/a b;$(x)");
    EXPECT_TRUE(editor->interpretCommand("Global", "Users Forum"));
    EXPECT_EQ(opened(), (Args{"xdg-open", "https://forum.example/a b;$(x)"}));
    EXPECT_TRUE(editor->interpretCommand("Global", "HomePage Guild"));
    EXPECT_EQ(opened(), (Args{"xdg-open", "https://www.music-software-guild.example/"}));
    getDefaultPool()->getDefaults("Web")->setString("HomePage Product", "");
    EXPECT_TRUE(editor->interpretCommand("Global", "HomePage Product"));
    // There is no event to wait for when nothing should happen, so a fixed pause gives a process
    // that was started by mistake time to leave its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(testsupport::readRecord(record).empty()) << "an empty address opens nothing";
    EXPECT_FALSE(editor->interpretCommand("Global", "No Such Command")) << "an unknown name is not handled";
}

// What the category handlers saw of the missing-sample question.
class RecordingEditor : public TesselEditor
{
public:
    using TesselEditor::TesselEditor;
    // Notes the flag first and then runs the real handler, so the result for an unknown name is
    // the real one.
    bool onGlobalMenu(const char* category, const char* name) override
    {
        asked.push_back(askForMissingSamples);
        return TesselEditor::onGlobalMenu(category, name);
    }
    // Doesn't pass the call on, so "Replace" does nothing beyond being recorded, and true reports
    // it as handled.
    bool onSampleMenu(VstSample* zone, const char*, const char*) override
    {
        asked.push_back(askForMissingSamples);
        zones.push_back(zone);
        return true;
    }
    std::vector<int> asked;
    std::vector<VstSample*> zones;
};

// Loads a command starts never ask on their own: the question is off while
// a handler runs and back as it was on every way out.
TEST_F(EditorFixture, CommandsHoldTheMissingSampleQuestionOffWhileTheyRun)
{
    // Builds sampler and editor by hand instead of through makeEditor(), since the editor has to
    // be the recording one. It is registered with the sampler in both roles before the host
    // starts.
    sampler = new VstSamplerEdit(VstTestHost::hostCallback());
    host.attach(sampler->getAeffect());
    auto* editor = new RecordingEditor(sampler);
    sampler->setEditor(editor);
    sampler->setEditorController(editor);
    host.start();
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    VstSample* zone = program->getPool()->newSample(program);
    ASSERT_TRUE(program->addSample(zone));
    sampler->setEditSample(zone);
    // Both starting values are needed: with one alone, a flag that is simply set to a constant
    // afterwards would look like one that is restored.
    for (const uint8_t before : {uint8_t(1), uint8_t(0)}) {
        askForMissingSamples = before;
        editor->asked.clear();
        EXPECT_FALSE(editor->interpretCommand("Global", "No Such Command"));
        EXPECT_EQ(askForMissingSamples, before);
        // A page command reaches neither of the two recording handlers, so it adds nothing to
        // `asked`; it only checks that the flag comes back.
        EXPECT_TRUE(editor->interpretCommand("Page", "Global"));
        EXPECT_EQ(askForMissingSamples, before);
        EXPECT_TRUE(editor->interpretCommand("Sample", "Replace"));
        EXPECT_EQ(askForMissingSamples, before);
        // One entry from the global handler and one from the sample handler, both 0 whatever the
        // flag was before.
        EXPECT_EQ(editor->asked, (std::vector<int>{0, 0}));
    }
    askForMissingSamples = 1;
    // Without a menu the sample commands take the edited zone.
    EXPECT_EQ(editor->zones.back(), zone);
}

// ---- real input ---------------------------------------------------------------------------

// Chooses entries of the open popup by real clicks: each text in turn in the
// innermost menu (a sub-menu opens under the pointer first).
class MenuClicker
{
public:
    // Keeps a reference to the input, which must outlive the clicker, and takes over the list of
    // texts.
    MenuClicker(testsupport::XTestInput& x, std::vector<std::string> path) : x(x), path(std::move(path)) {}
    // One step per call; true once the last entry was clicked.
    bool step()
    {
        platform::MenuHandle menu = platform::trackedMenu();
        // A click on a sub-menu's title takes effect only when the new menu opens. Until then the
        // tracked menu is still the one last clicked, and the step does nothing. It follows that
        // two texts in a row can't be chosen in the same menu.
        if (!menu || menu == last || next >= path.size())
            return next >= path.size();
        for (int32_t i = 0; i < platform::getMenuItemCount(menu); ++i) {
            platform::MenuItemInfo info;
            if (!platform::getMenuItemInfo(menu, i, info))
                continue;
            // Cuts the key that follows a tab and then drops the mnemonic marks, so "Select
            // &All\tCtrl+A" is compared as "Select All". Without a tab the whole text is kept.
            std::string text = info.text.substr(0, info.text.find('\t'));
            std::erase(text, '&');
            platform::IRect r;
            // An entry whose place can't be told is passed over like one with another text; the
            // next step tries again.
            if (text != path[next] || !platform::getMenuItemRect(menu, i, r))
                continue;
            x.moveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            x.sync();
            // Gives the menu time to follow the pointer to the entry before the button goes down.
            platform::sleepMilliseconds(30);
            x.click();
            x.sync();
            // Remembers this menu so that the next text is looked for only in the one that opens
            // from it.
            last = menu;
            ++next;
            return next >= path.size();
        }
        // No entry matched this time; the same text is looked for again at the next step.
        return false;
    }
    bool done() const { return next >= path.size(); }

private:
    testsupport::XTestInput& x;
    std::vector<std::string> path;
    // Index of the text to be clicked next; equal to the path's length once all are done.
    std::size_t next = 0;
    // Only compared with the tracked menu and never used to reach into it, as the menu may be gone
    // by then.
    platform::MenuHandle last = nullptr;
};

// The timer calls a plain function that carries no state, so the running test leaves its step
// here. It is empty while no menu is being driven.
std::function<void()> menuStep;
void runMenuStep(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
{
    if (menuStep)
        menuStep();
}

class MenusRealInput : public editortest::EditorRealInput
{
protected:
    // Opens a menu with `open` and clicks the entries of `path` while it runs.
    bool chooseInMenu(const std::function<void()>& open, std::vector<std::string> path,
                      const std::function<void()>& whileOpen = nullptr)
    {
        // The step below refers to this object and to the flag by reference, so it must be taken
        // out of `menuStep` before the function returns.
        MenuClicker clicker(x, std::move(path));
        bool ranWhileOpen = false;
        menuStep = [&] {
            if (platform::trackedMenu() && whileOpen && !ranWhileOpen) {
                // Set before the call: whileOpen() may itself run messages, and a timer tick in
                // between must not start it again.
                ranWhileOpen = true;
                whileOpen();
            }
            clicker.step();
        };
        // open() returns only when the popup has closed, so the clicks have to come from this 40
        // ms timer, which the popup's own loop serves.
        const uintptr_t timer = platform::setTimer(nullptr, 0, 40, &runMenuStep);
        open();
        // The timer ends before its step is cleared, and settle() then lets the chosen command
        // take effect before the caller looks at the result.
        platform::killTimer(nullptr, timer);
        menuStep = nullptr;
        settle();
        // True only if every text of the path was found and clicked; a menu that closed early
        // gives false.
        return clicker.done();
    }
    VstSamplerPatch* programWithZones(int32_t number, int32_t zones)
    {
        VstSamplerPatch* patch = sampler->getProgramPatch(number);
        for (int32_t i = 0; i < zones; ++i) {
            VstSample* z = patch->getPool()->newSample(patch);
            z->setName(("p" + std::to_string(number) + "z" + std::to_string(i)).c_str());
            // Ranges of six keys with gaps between them: zone 0 has 0-5, zone 1 has 10-15 and zone
            // 2 has 20-25, so no two share a key.
            z->setKeyRange(10 * i, 10 * i + 5);
            EXPECT_TRUE(patch->addSample(z));
        }
        return patch;
    }
};

// "Select All" chosen in another program's menu selects that program's
// zones; Ctrl+A selects the current program's.
TEST_F(MenusRealInput, RealInputAProgramMenuEntryActsOnItsProgramAndTheKeyOnTheCurrentOne)
{
    VstSamplerPatch* other = programWithZones(5, 3);
    VstSamplerPatch* current = sampler->getEditPatch()->getProgramPatch();
    ASSERT_NE(other, current);
    // Both programs start with nothing selected, so any selection found later comes from the
    // command.
    current->deselectAllSamples(sampler);
    other->deselectAllSamples(sampler);
    ASSERT_TRUE(chooseInMenu([&] { editor->buildProgramMenu(other); }, {"Select All"}));
    EXPECT_EQ(other->countSelectedSamples(), 3);
    EXPECT_EQ(current->countSelectedSamples(), 0);
    EXPECT_FALSE(editor->isContextMenuOpen());
    EXPECT_EQ(editor->getMenuPatch(), nullptr) << "the target is let go with the menu";

    other->deselectAllSamples(sampler);
    // Keys typed before X has given the editor the keyboard go elsewhere.
    ASSERT_NO_FATAL_FAILURE(clickForKeys(onRoot(400, 200)));
    x.tapKey(XK_a, ControlMask);
    x.sync();
    // The current program has a single zone here, against three in the other one, so the count
    // also tells which program was meant.
    EXPECT_TRUE(waitFor([&] { return current->countSelectedSamples() == 1; }));
    EXPECT_EQ(other->countSelectedSamples(), 0);
}

// The first stereo output goes to the selected zones of the menu's program only.
TEST_F(MenusRealInput, RealInputTheFirstStereoOutputGoesToTheMenusSelectedZones)
{
    VstSamplerPatch* other = programWithZones(5, 3);
    // Two of the three are selected; the third shows that the output isn't given to the whole
    // program.
    other->getSample(0)->setSelected(true);
    other->getSample(1)->setSelected(true);
    other->getSample(2)->setSelected(false);
    VstSamplerPatch* current = sampler->getEditPatch()->getProgramPatch();
    // Selected as well, so that an output sent to the current program by mistake would change its
    // zone.
    current->selectAllSamples(sampler);
    // Away from the first stereo output, where new zones start.
    for (VstSample* zone : {other->getSample(0), other->getSample(1), other->getSample(2), current->getSample(0)})
        zone->setParameter(5, 0.0f);
    const float before = current->getSample(0)->getParameter(5);
    ASSERT_TRUE(chooseInMenu([&] { editor->buildProgramMenu(other); },
                             {"Others to Selected", "Output", "Stereo 1"}));
    // Counts single channels: a stereo output has two, a mono output one and a surround output
    // six. With four, four and one of them, as in the program menu's list, that is 8 + 4 + 6 = 18,
    // and the expected value is 9 / 26, about 0.346.
    const int32_t channels = 2 * sampler->getOutputCount(1) + sampler->getOutputCount(0) + 6 * sampler->getOutputCount(2);
    const float expected = 9.0f / float(channels + 8);
    EXPECT_FLOAT_EQ(other->getSample(0)->getParameter(5), expected);
    EXPECT_FLOAT_EQ(other->getSample(1)->getParameter(5), expected);
    EXPECT_EQ(other->getSample(2)->getParameter(5), 0.0f);
    EXPECT_EQ(current->getSample(0)->getParameter(5), before);
}

// A right click on the editor's background opens the global menu, whose web
// entries open their page in the user's browser.
TEST_F(MenusRealInput, RealInputARightClickOnTheBackgroundOpensTheGlobalMenu)
{
    const FakeXdgOpen fake(home.path());
    const std::string& record = fake.record;
    const UPoint background = onRoot(400, 200);
    x.moveTo(background.x, background.y);
    settle();
    ASSERT_TRUE(chooseInMenu(
        [&] {
            x.click(3);
            x.sync();
            // The click only sends input, so this wait is what runs the menu. It has to last until
            // the popup has closed and the address is recorded; returning sooner would stop the
            // timer before the entries are clicked.
            waitFor([&] { return !platform::trackedMenu() && testsupport::readRecord(record).size() == 2; });
        },
        {"Quillmark on the Web", "User Forum"}));
    EXPECT_TRUE(waitFor([&] { return testsupport::readRecord(record).size() == 2; }));
    EXPECT_EQ(testsupport::readRecord(record), (std::vector<std::string>{"xdg-open", "https://forum.quillmark.example/"}));
    EXPECT_FALSE(editor->isContextMenuOpen());
}

// A right click on a key of the on-screen keyboard opens the key's menu where
// the pointer is, however quick the click; its "Clear Key" takes the zones at
// that key.
TEST_F(MenusRealInput, RealInputARightClickOnAKeyOpensItsMenuThere)
{
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    VstSamplerPatch* folder = program->addFolder();
    ASSERT_TRUE(folder);
    // Both zones span all keys, so it doesn't matter which key lies under the chosen point.
    zone->setKeyRange(0, 127);
    VstSample* inFolder = folder->getPool()->newSample(folder);
    inFolder->setName("layer");
    inFolder->setKeyRange(0, 127);
    ASSERT_TRUE(folder->addSample(inFolder));
    // The macro layout's keyboard: its strip at 324, the frame 8, 12 into it, the keyboard 64 into the frame.
    const UPoint press = onRoot(8 + 64 + 300, 324 + 12 + 50);
    x.moveTo(press.x, press.y);
    settle();
    platform::IRect shownAt{};
    std::vector<std::string> entries;
    ASSERT_TRUE(chooseInMenu(
        [&] {
            // A quick click, released before the editor handles its press:
            // the keyboard still knows the right button made it.
            x.buttonDown(3);
            x.buttonUp(3);
            x.sync();
            // The test for entries comes first because no menu is tracked before it opens either;
            // without it the wait could end at once.
            waitFor([&] { return !entries.empty() && !platform::trackedMenu(); });
        },
        {"Clear Key"},
        [&] {
            // Taken while the menu is open and before the first click on it, since its window and
            // entries can't be asked for afterwards.
            shownAt = platform::getWindowRect(platform::trackedMenuWindow());
            platform::MenuHandle menu = platform::trackedMenu();
            for (int32_t i = 0; i < platform::getMenuItemCount(menu); ++i) {
                platform::MenuItemInfo info;
                if (platform::getMenuItemInfo(menu, i, info)) {
                    std::erase(info.text, '&');
                    entries.push_back(info.separator ? "---" : info.text);
                }
            }
        }));
    // Two zones, a separator, "Clear Key", another separator and the line about the key.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], folder->getName() + " => layer [1 - 127]");
    EXPECT_EQ(entries[1], "zone [1 - 127]");
    EXPECT_EQ(entries[3], "Clear Key");
    // Only the beginning is compared, as the key and velocity depend on where the keyboard was
    // hit.
    EXPECT_EQ(entries[5].rfind("Key: ", 0), 0u) << entries[5];
    EXPECT_LE(std::abs(shownAt.left - press.x), 2) << "the menu opens at the pointer";
    EXPECT_LE(std::abs(shownAt.top - press.y), 2);
    // The total includes the folder, so 0 means that the zone in it went too.
    EXPECT_TRUE(waitFor([&] { return sampler->getEditPatch()->getProgramPatch()->getTotalSampleCount() == 0; }));
}

// A MIDI program change and an undo that frees the menu's program, both while
// the popup runs: the chosen entry then finds no target and does nothing.
TEST_F(MenusRealInput, RealInputTheProgramMenuSurvivesItsProgramLeavingWhileOpen)
{
    VstSamplerPatch* target = sampler->getEditPatch()->getProgramPatch();
    VstSamplerPatch* next = programWithZones(7, 2);
    next->deselectAllSamples(sampler);
    VstSamplerClipboard* clipboard = sampler->getClipboard();
    // Taken before the menu opens, so that the undo made while it runs has a state to go back to.
    clipboard->takeUndoSnapshot(target);
    target->deselectAllSamples(sampler);
    ASSERT_TRUE(chooseInMenu([&] { editor->buildProgramMenu(target); }, {"Select All"},
                             [&] {
                                 // 0xC0 | 3 is a program change on the channel with index 3, to
                                 // program 7. Rendering a block takes the event in, and
                                 // processIdle() then lets the sampler follow it, so the order of
                                 // the three calls matters.
                                 host.sendMidi({{0, uint8_t(0xC0 | 3), 7, 0}});
                                 host.render(64);
                                 sampler->processIdle();
                                 // The change selects the new program's zones; the menu's command must not.
                                 next->deselectAllSamples(sampler);
                                 // Comes last: the program the menu was built for is replaced
                                 // while the popup still runs.
                                 clipboard->undo();
                             }));
    EXPECT_EQ(sampler->getChannelProgram(3), 7) << "the program change came through";
    EXPECT_EQ(sampler->getEditPatch()->getProgramPatch(), next);
    EXPECT_EQ(next->countSelectedSamples(), 0) << "the command is not passed on to the current program";
    EXPECT_EQ(editor->getMenuPatch(), nullptr);
    // The undone program still has its zone, unselected: the entry was dropped.
    VstSamplerPatch* restored = sampler->getProgramPatch(0);
    // Fetched again by its number; the pointer held since the start may refer to the program that
    // the undo freed.
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->countSelectedSamples(), 0);
}

// What an open program menu shows, as X shows it.
TEST_F(MenusRealInput, RealInputAnOpenProgramMenuLooksAsDrawn)
{
    VstSamplerPatch* patch = programWithZones(5, 2);
    patch->setName("Strings");
    patch->getSample(0)->setSelected(true);
    platform::Bitmap shot(1, 1);
    bool taken = false;
    // The pointer is moved before the menu is built, to a point inside the editor, and is kept off
    // the place where it could disturb later.
    const UPoint at = onRoot(40, 40);
    x.moveTo(at.x, at.y);
    x.sync();
    settle();
    menuStep = [&] {
        platform::WindowHandle w = platform::trackedMenuWindow();
        // Once the picture is taken, later ticks must neither replace it nor click again while the
        // menu closes.
        if (!w || taken)
            return;
        // Only once X shows what the menu's window holds: the loop paints between the timer's calls.
        if (!editortest::shownOnX(xscreenshot::display(), w, shot))
            return;
        taken = true;
        // A click beside the menu closes it.
        const platform::IRect r = platform::getWindowRect(w);
        // 20 pixels to the right of the menu's edge, and so outside its window.
        x.moveTo(r.right + 20, r.top + 5);
        x.click();
        x.sync();
    };
    const uintptr_t timer = platform::setTimer(nullptr, 0, 40, &runMenuStep);
    // Returns after the click beside the menu has closed it; by then the step above has filled the
    // picture.
    editor->buildProgramMenu(patch);
    platform::killTimer(nullptr, timer);
    menuStep = nullptr;
    ASSERT_TRUE(taken);
    // The background colour is read from the menu's own picture at (2, 2) instead of being fixed
    // here.
    fieldtest::matchReferencePicture(shot, "program-menu.png", shot.at(2, 2), "tests/fixtures/tessel-skin");
}

} // namespace tesseleditormenustest
