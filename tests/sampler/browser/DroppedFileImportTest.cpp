// Browser nodes of the sampler's own files dropped into a real sampler with
// its editor (test mode, the questions answered by the test): which question
// each drop asks and what the editor's loader makes of the files, the stored
// mapping choices kept to the dialog's, the "Not enough" question answered
// both ways, programs out of a bank file placed into the following programs
// up to the last one, a program that does not copy whole leaving its
// destination as it was, a bank drop that loads the bank only, and a zone of
// a program file added last and selected.

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/browser/AudioFileNode.h"
#include "sampler/browser/DroppedFileImport.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportController.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/editor/VstMappingDialog.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/browser/DroppedFilesSupport.h"
#include "tests/sampler/browser/ImportQuestions.h"
#include "tests/sampler/browser/SoxWaves.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/RecordedAlerts.h"

namespace droppedfileimport {

namespace fs = std::filesystem;

using namespace droptest;
using namespace importquestions;

// Drives the importers with no user present. A mapping or import dialog is answered by a timer
// callback, a message box by the question hook, and both take their replies from the global queues
// that each test fills before it drops. What was shown is read back from gShown and gAlerts
// afterwards.
class DroppedFileImport : public editortest::EditorFixture, protected droptest::BrowsedFiles
{
protected:
    // The base fixture comes first because openFiles and the tests need its sampler. The alert
    // hook and the stored settings outlive a single test, so the hook is saved here for TearDown
    // to put back, and the settings are removed at both ends.
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeEditor();
        ASSERT_NO_FATAL_FAILURE(openFiles(sampler, fs::path(home.path()) / "library"));
        resetQuestions();
        previousAlert = getQuestionAlertFunction();
        setQuestionAlertFunction(&answerAlert);
        // A mapping choice stored by an earlier run would become the dialog's starting values, so
        // each test begins with none stored.
        getDefaultPool()->removeDefaults("import");
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
        // importTo does not return while a modal dialog is open, so code after the call cannot
        // answer it; the timer calls answerDialog from inside the dialog's own loop.
        timer = platform::setTimer(nullptr, 0, 10, &answerDialog);
    }
    void TearDown() override
    {
        // The timer stops first, so that answerDialog cannot run while the nodes and the editor
        // are being taken down.
        platform::killTimer(nullptr, timer);
        setQuestionAlertFunction(previousAlert);
        // The browsed files were opened with the fixture's sampler and are closed while it still
        // exists.
        closeFiles();
        getDefaultPool()->removeDefaults("import");
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
        EditorFixture::TearDown();
    }

    // The import of the first node's class over all of them; `rest` gets what it left.
    bool importThrough(const std::vector<BrowserNode*>& dropped, ImportOptions& options, CmLinkedList* rest = nullptr)
    {
        // The importer reads the dropped nodes from `remaining` and puts those it does not handle
        // into `next`.
        CmLinkedList remaining, next;
        for (BrowserNode* n : dropped)
            remaining.add(n);
        void* face = nullptr;
        // Just the first node is asked for the interface, so the order of `dropped` decides which
        // class imports the whole list. An empty drop or a node without the interface returns
        // false before anything is imported.
        if (dropped.empty() || dropped[0]->queryInterface(kIImportItemIID, &face) != kResultOk || !face)
            return false;
        auto* item = static_cast<IImportItem*>(face);
        const bool result = item->importTo(remaining, next, options);
        // queryInterface handed out a reference, which is given back here once the import is over.
        item->release();
        for (int32_t i = 0; rest && i < next.count(); ++i)
            rest->add(next.at(i));
        return result;
    }
    // Numbers count from 0, while default names count from 1: program(5) is the one called
    // "Program 6".
    VstSamplerPatch* program(int32_t number) { return sampler->getProgramPatch(number); }

    TesselEditor* editor = nullptr;
    FQuestionAlertFunction previousAlert = nullptr;
    uintptr_t timer = 0;
};

// Each row sets up program 0, queues the answers, drops the files and then checks four things: the
// dialogs shown, the mapping mode left in the options, the alerts, and the zones of every program.
TEST_F(DroppedFileImport, EachDropAsksWhatItsFilesLeaveOpenAndTheLoaderTakesAudioFilesFirst)
{
    // The second argument is the root key written into the wave. Keys 50 and 51 differ from the
    // drop key 48, so a zone's key tells whether the file or the mapping placed it.
    const std::string a = wave("a.wav", 50), b = wave("b.wav", 51);
    const std::string fxp = programFile("p.fxp", {{"Pads", 1}});
    const std::string kit = script("kit.txt");
    // Where a new zone lies: its key and root key (-1: not looked at).
    struct Placed
    {
        int32_t key, rootKey;
    };
    struct Case
    {
        const char* what;
        std::vector<std::string> files;
        // When set, program 0 holds one zone before the drop. The program file dropped alone into
        // an empty program asks nothing, whereas unsettled drops into a used one bring up a
        // dialog.
        bool targetUsed;
        bool settled;
        std::vector<Answer> answers;
        bool result;
        std::vector<std::string> dialogs;
        // Differs from 0 when the dialog's answer names another program, as importAnswer(2, true)
        // does in the first row.
        int32_t into; // the program that takes the files
        std::map<std::string, Placed> zones;
        // The mode the options hold after the import: the dialog's choice if it ran to the end,
        // kMapNone if the root keys placed the files, and the preset chromatic mode if it was
        // cancelled.
        int32_t modeAfter;
        // The file the loader reported it could not import.
        std::string failed = {};
    };
    // An answer of {true, {}} cancels the dialog. In the white-key row, 64 is an E and 65 the F
    // next to it with no black key between, so the two waves lie on 64 and 65.
    const Case cases[] = {
        // The loader gets the waves first: they and the program file all merge into the
        // chosen program (a program file first would have sent the waves on to the next).
        {"two waves and a program into a used program", {a, b, fxp}, true, false, {importAnswer(2, true)}, true,
         {"simpleImportDialog2"}, 2, {{"a.wav", {48, -1}}, {"b.wav", {49, -1}}, {"zone.wav", {40, -1}}},
         ImportOptions::kMapChromatic},
        // The files' own root keys place them: the list then maps nothing more.
        {"two waves with their root keys", {a, b}, true, false, {mappingAnswer(VstMappingDialog::kChroma, 60, true)},
         true, {"mappingDialog"}, 0, {{"a.wav", {50, 50}}, {"b.wav", {51, 51}}}, ImportOptions::kMapNone},
        {"two waves on white keys from 64, the list lays the root keys", {a, b}, true, false,
         {mappingAnswer(VstMappingDialog::kWhiteKeys, 64, false)}, true, {"mappingDialog"}, 0,
         {{"a.wav", {64, -1}}, {"b.wav", {65, -1}}}, ImportOptions::kMapWhiteKeys},
        {"settled waves: the options' own mapping", {a, b}, true, true, {}, true, {}, 0,
         {{"a.wav", {48, -1}}, {"b.wav", {49, -1}}}, ImportOptions::kMapChromatic},
        // This executable has no sample-list importer: the loader's report shows that it had the script.
        {"a script alone into an empty program", {kit}, false, false, {}, true, {}, 0, {}, ImportOptions::kMapChromatic,
         kit},
        {"a program file into an empty program", {fxp}, false, false, {}, true, {}, 0, {{"zone.wav", {40, -1}}},
         ImportOptions::kMapChromatic},
        {"the mapping dialog cancelled", {a}, true, false, {{true, {}}}, false, {"mappingDialog"}, 0, {},
         ImportOptions::kMapChromatic},
        {"the import dialog cancelled", {fxp, a}, true, false, {{true, {}}}, false, {"simpleImportDialog2"}, 0, {},
         ImportOptions::kMapChromatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows share one sampler, so each starts by emptying it from program 0 on; otherwise the
        // zone counts below would include earlier rows.
        sampler->clearProgramsFrom(0);
        if (c.targetUsed)
            addZone(program(0), "old");
        gShown.clear();
        gAlerts.clear();
        gAnswers.assign(c.answers.begin(), c.answers.end());
        std::vector<BrowserNode*> dropped;
        for (const std::string& file : c.files)
            dropped.push_back(node(file));
        ImportOptions options(sampler);
        options.setTarget(program(0));
        options.setSettled(c.settled);
        // As the keyboard leaves them; a dialog that runs decides for itself.
        options.setUseRootKey(false);
        options.setMappingMode(ImportOptions::kMapChromatic);
        // The range is the single key 48. In the settled row the chromatic mapping starts there
        // and moves up a key per file: a.wav on 48, b.wav on 49.
        ZoneRange range;
        range.keyLow = range.keyHigh = 48;
        options.setRange(range);
        EXPECT_EQ(importThrough(dropped, options), c.result);
        EXPECT_EQ(shownDialogs(), c.dialogs);
        EXPECT_EQ(options.getMappingMode(), c.modeAfter);
        if (c.failed.empty())
            EXPECT_TRUE(gAlerts.empty());
        else
            EXPECT_EQ(gAlerts, std::vector<std::string>{"Cannot import this sample (or program):\n" + c.failed});

        const auto zones = plugintest::zonesByFile(program(c.into));
        // The "old" zone counts too if the files went into program 0. Two waves dropped there give
        // 2 + 1 = 3 zones; the first row looks at program 2, where the three new ones stand alone;
        // a cancelled row leaves 0 + 1.
        EXPECT_EQ(zones.size(), c.zones.size() + (c.targetUsed && c.into == 0 ? 1 : 0));
        for (const auto& [file, placed] : c.zones) {
            SCOPED_TRACE(file);
            // Has to stop the test here, because the at() calls below throw for a file that is not
            // in the map.
            ASSERT_TRUE(zones.count(file));
            if (placed.key >= 0)
                EXPECT_EQ(zones.at(file)->keyLow, placed.key);
            if (placed.rootKey >= 0)
                EXPECT_EQ(zones.at(file)->rootKey, placed.rootKey);
        }
        if (c.into != 0)
            EXPECT_EQ(program(0)->getSampleCount(), 1) << "the program the drop was aimed at keeps what it had";
        // Program 0 is left out because it may hold "old", and c.into because it took the files; a
        // zone anywhere else means a file went on to a following program.
        for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
            if (p != c.into && p != 0)
                EXPECT_FALSE(program(p)->isUsed()) << "program " << p;
    }
}

TEST_F(DroppedFileImport, StoredMappingChoicesOutsideTheDialogsAreTakenToTheNearestAndTheChoiceIsStored)
{
    const std::string a = wave("a.wav", 50);
    addZone(program(0), "old");
    struct Case
    {
        const char* what;
        // When false, nothing is written to the defaults and the row's mode and useRootKey values
        // are not used.
        bool stored;
        int32_t mode, useRootKey;
        int32_t shownMode;
        bool shownUseRootKey;
    };
    // The flag is clamped to 0..1 like the mode to its own range, not tested for being nonzero: 7
    // becomes 1 and shows as true, -2 becomes 0 and shows as false. With nothing stored it starts
    // out true.
    const Case cases[] = {
        {"none stored", false, 0, 0, VstMappingDialog::kChroma, true},
        {"past the last mode and flag", true, 99, 7, VstMappingDialog::kVelocity, true},
        {"below the first", true, -4, -2, VstMappingDialog::kChroma, false},
        {"within", true, 3, 0, VstMappingDialog::kWhiteKeys, false},
    };
    BrowserNode* dropped = node(a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        getDefaultPool()->removeDefaults("import");
        if (c.stored) {
            getDefaultPool()->setInt("import", "LastMappingMode", c.mode);
            getDefaultPool()->setInt("import", "LastUseKeyRoot", c.useRootKey);
        }
        gShown.clear();
        // Cancelling makes the import return false with the dialog's starting values already
        // recorded in gShown, so the same node can be dropped again in the next row.
        gAnswers.assign(1, Answer{true, {}});
        ImportOptions options(sampler);
        options.setTarget(program(0));
        EXPECT_FALSE(importThrough({dropped}, options));
        // Fatal, since gShown[0] is read right after it.
        ASSERT_EQ(gShown.size(), 1u);
        EXPECT_EQ(gShown[0].mode, c.shownMode);
        EXPECT_EQ(gShown[0].useRootKey, c.shownUseRootKey);
    }
    // The choice of a run that went on is kept for the next.
    gAnswers.assign(1, mappingAnswer(VstMappingDialog::kBlackKeys, 61, false));
    // The last row left the white-key mode stored, so finding the black-key mode below proves that
    // this run wrote it. Key 61 is itself a black key, so the single wave lies exactly where the
    // dialog's range starts.
    ImportOptions options(sampler);
    options.setTarget(program(0));
    EXPECT_TRUE(importThrough({dropped}, options));
    int32_t mode = -1, useRootKey = -1;
    EXPECT_TRUE(getDefaultPool()->findInt("import", "LastMappingMode", mode));
    EXPECT_TRUE(getDefaultPool()->findInt("import", "LastUseKeyRoot", useRootKey));
    EXPECT_EQ(mode, VstMappingDialog::kBlackKeys);
    EXPECT_EQ(useRootKey, 0);
    EXPECT_EQ(plugintest::zonesByFile(program(0)).at("a.wav")->keyLow, 61);
}

TEST_F(DroppedFileImport, TooFewProgramsForAMergeAsksAndCancelLeavesTheSamplerAsItWas)
{
    // 126 of the 128 programs hold zones; four program files merge from
    // program 0, which takes the first itself: room for three.
    for (int32_t p = 0; p < 126; ++p)
        addZone(program(p), "old");
    // The four nodes are opened once and dropped again by every row; each file carries one program
    // with two zones.
    std::vector<BrowserNode*> dropped;
    for (int32_t i = 0; i < 4; ++i)
        dropped.push_back(node(programFile("p" + std::to_string(i) + ".fxp", {{"P" + std::to_string(i), 2}})));
    auto countZones = [&] {
        int32_t total = 0;
        for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
            total += program(p)->getTotalSampleCount();
        return total;
    };
    // The 3 is program 0, which takes the first file itself, plus the empty programs 126 and 127.
    const char* const kQuestion =
        "Not enough Tessel programs available!\nYou are trying to load 4 programs, but only 3 folders are available!";
    struct Case
    {
        const char* what;
        bool merge;
        // Replies to the message box in order: 1 goes on, 2 cancels, and 0 stands for a box closed
        // without a button, which counts as a cancel.
        std::vector<int32_t> answers;
        std::vector<std::string> alerts;
        bool result;
        bool loaded;
    };
    const Case cases[] = {
        {"cancelled", true, {2}, {kQuestion}, false, false},
        {"closed without a button", true, {0}, {kQuestion}, false, false},
        {"continued anyway", true, {1}, {kQuestion}, true, true},
        // Without merge each file takes a program of its own, and 128 are there.
        {"without merge no question", false, {}, {}, true, true},
    };
    // The sampler is not cleared between rows, so their order matters. The rows that must change
    // nothing come first, because they check that 126 and 127 are still unused, and a row that
    // loads may fill those.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each row, as an earlier row may have loaded zones.
        const int32_t before = countZones();
        gAlerts.clear();
        gAlertAnswers.assign(c.answers.begin(), c.answers.end());
        ImportOptions options(sampler);
        options.setTarget(program(0));
        // Settled options keep the import dialog away, which leaves the count of free programs as
        // the one thing to ask about.
        options.setSettled(true);
        options.setMerge(c.merge);
        EXPECT_EQ(importThrough(dropped, options), c.result);
        EXPECT_EQ(gAlerts, c.alerts);
        if (c.loaded) {
            // Each file has two zones and each prepared program one, so replacing a prepared
            // program raises the total just as merging into it does.
            EXPECT_GT(countZones(), before);
        } else {
            EXPECT_EQ(countZones(), before);
            for (int32_t p = 126; p < VstSampler::kNumPrograms; ++p)
                EXPECT_FALSE(program(p)->isUsed()) << p;
        }
    }
}

TEST_F(DroppedFileImport, ProgramsOfABankGoIntoTheFollowingProgramsUntilTheLastOne)
{
    const std::string bank = programFile("kits.fxb", {{"One", 1}, {"Two", 2}, {"Three", 3}}, true);
    BrowserNode* file = node(bank);
    ASSERT_TRUE(file && file->isA("VstBankNode"));
    const std::vector<BrowserNode*> listed = childrenOf(file);
    ASSERT_GE(listed.size(), 3u);
    // The bank may list more children than the three programs written to it, so the drop is cut to
    // the first three.
    const std::vector<BrowserNode*> dropped(listed.begin(), listed.begin() + 3);
    ASSERT_TRUE(dropped[0]->isA("VstPatchProgramNode"));

    struct Case
    {
        const char* what;
        int32_t target;
        bool merge, createFolders;
        bool result;
        std::vector<std::string> alerts;
        // program number, name, zone count (folders: the target's folder index)
        std::vector<std::tuple<int32_t, std::string, int32_t>> placed;
    };
    // Merging applies to the target alone: program 5 keeps its name and has 1 + 1 = 2 zones, while
    // the next two take the names and zones of theirs. From 126 there is room for two programs;
    // the third raises the alert and makes the result false, but the two already placed stay.
    const Case cases[] = {
        {"replacing from program 6", 5, false, false, true, {}, {{5, "One", 1}, {6, "Two", 2}, {7, "Three", 3}}},
        {"merging from program 6", 5, true, false, true, {}, {{5, "Program 6", 2}, {6, "Two", 2}, {7, "Three", 3}}},
        {"from program 127: the second fills 128, the third finds none", 126, false, false, false,
         {"No more Tessel programs available!"}, {{126, "One", 1}, {127, "Two", 2}}},
        {"into new folders", 5, false, true, true, {}, {{0, "One", 1}, {1, "Two", 2}, {2, "Three", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sampler->clearProgramsFrom(0);
        if (c.merge)
            addZone(program(c.target), "old");
        gAlerts.clear();
        ImportOptions options(sampler);
        options.setTarget(program(c.target));
        options.setMerge(c.merge);
        options.setCreateFolders(c.createFolders);
        EXPECT_EQ(importThrough(dropped, options), c.result);
        EXPECT_EQ(gAlerts, c.alerts);
        for (const auto& [number, name, zones] : c.placed) {
            // With folders, `number` is an index among the target's children; otherwise it is a
            // program of the sampler.
            VstSamplerPatch* patch = c.createFolders ? program(c.target)->getChild(number) : program(number);
            ASSERT_NE(patch, nullptr) << number;
            if (!c.createFolders)
                EXPECT_EQ(patch->getName(), name) << number;
            EXPECT_EQ(patch->getSampleCount(), zones) << number;
        }
        if (c.createFolders)
            EXPECT_EQ(program(c.target)->getChildCount(), 3);
        // Nothing beyond what the drop placed.
        int32_t used = 0;
        for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
            used += program(p)->isUsed() ? 1 : 0;
        // New folders all lie inside the target, so one program is in use however many were
        // dropped. Otherwise each placed program counts, for example 2 when starting from 126.
        EXPECT_EQ(used, c.createFolders ? 1 : int32_t(c.placed.size()));
    }
}

TEST_F(DroppedFileImport, AProgramThatDoesNotCopyWholeLeavesItsDestinationAsItWas)
{
    // Folders nested deeper than a program record may hold: the program writes but does not read back.
    auto deep = std::make_shared<VstSamplerPatch>("Deep", sampler->getRootPatch(), sampler->getSamplesPool());
    addZone(deep.get(), "deep zone");
    VstSamplerPatch* inner = deep.get();
    // Each pass adds a folder inside the previous one, 70 levels in all. The loop ends early if
    // addFolder returns null, and the assertion after it makes sure the full depth was reached.
    for (int32_t level = 0; level < 70 && inner; ++level)
        inner = inner->addFolder();
    ASSERT_NE(inner, nullptr);
    auto* broken = new VstPatchNode(root, "Deep");
    broken->setLoadedProgram(deep);
    nodes.push_back(broken);
    // And one that copies, for the other rows.
    auto whole = std::make_shared<VstSamplerPatch>("Whole", sampler->getRootPatch(), sampler->getSamplesPool());
    addZone(whole.get(), "whole zone");
    auto* good = new VstPatchNode(root, "Whole");
    good->setLoadedProgram(whole);
    nodes.push_back(good);

    struct Case
    {
        const char* what;
        bool folder;
        VstPatchNode* dropped;
        bool replaced;
    };
    // Each node is dropped once on a program and once on a folder, as the two destinations are
    // looked up and replaced in different places.
    const Case cases[] = {
        {"a program, copy fails", false, broken, false},
        {"a folder, copy fails", true, broken, false},
        {"a program, copy whole", false, good, true},
        {"a folder, copy whole", true, good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sampler->clearProgramsFrom(0);
        sampler->setPatchName(program(3), "Kept");
        VstSamplerPatch* destination = program(3);
        if (c.folder) {
            destination = program(3)->addFolder();
            ASSERT_NE(destination, nullptr);
            destination->setName("Kept");
        }
        // These pointers are kept so that a failed copy can be checked by identity: the very same
        // zones must still be there, not equal ones built again.
        VstSample* first = addZone(destination, "first", 30);
        VstSample* second = addZone(destination, "second", 31);
        ImportOptions options(sampler);
        options.setTarget(destination);
        options.setMerge(false);
        // The result is true whether or not the copy succeeds, so the outcome is read from the
        // destination instead.
        EXPECT_TRUE(importThrough({c.dropped}, options));
        // Looked up again because a successful import may put another object in this place.
        // `destination` is therefore just compared as a pointer in the failing rows and not read
        // after the import.
        VstSamplerPatch* now = c.folder ? program(3)->getChild(0) : program(3);
        ASSERT_NE(now, nullptr);
        if (c.replaced) {
            EXPECT_EQ(now->getName(), "Whole");
            ASSERT_EQ(now->getSampleCount(), 1);
            char name[64] = {};
            now->getSample(0)->getName(name);
            EXPECT_STREQ(name, "whole zone");
            // The node keeps its loaded program for the next drop, so the sampler must get zones
            // of its own and not share those of `whole`.
            EXPECT_NE(now->getSample(0), whole->getSample(0)) << "the program holds a copy";
        } else {
            EXPECT_EQ(now, destination);
            EXPECT_EQ(now->getName(), "Kept");
            ASSERT_EQ(now->getSampleCount(), 2);
            EXPECT_EQ(now->getSample(0), first);
            EXPECT_EQ(now->getSample(1), second);
        }
    }
}

TEST_F(DroppedFileImport, ABankFirstInTheDropLoadsTheBankAndNothingElse)
{
    const std::string bank = programFile("kits.fxb", {{"One", 1}, {"Two", 2}}, true);
    const std::string a = wave("a.wav", 50);
    addZone(program(0), "old");
    ImportItems items;
    items.add(node(bank));
    items.add(node(a));
    ImportOptions options(sampler);
    options.setTarget(program(0));
    options.setSettled(true);
    // importAll handles the drop as a whole, whereas importThrough runs the first node's importer
    // alone, so the wave's absence below holds for the complete drop.
    items.importAll(options);
    // Loading the bank replaces program 0 together with its "old" zone, even though the options
    // were never told not to merge.
    EXPECT_EQ(program(0)->getName(), "One");
    EXPECT_EQ(program(1)->getName(), "Two");
    EXPECT_EQ(program(1)->getSampleCount(), 2);
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
        EXPECT_FALSE(plugintest::zonesByFile(program(p)).count("a.wav")) << "program " << p;
    EXPECT_TRUE(gShown.empty());

    // Without a bank node the bank import has nothing to do.
    auto* bankNode = static_cast<VstBankNode*>(nodes[0]);
    CmLinkedList remaining, next;
    // nodes holds what node() opened, in call order: the bank at 0 and the wave at 1. The cast of
    // nodes[0] to VstBankNode depends on the bank having been opened first.
    remaining.add(nodes[1]);
    EXPECT_FALSE(bankNode->importTo(remaining, next, options));
    // The wave is not passed on either: a bank import that finds no bank returns false and leaves
    // `next` empty.
    EXPECT_EQ(next.count(), 0);
}

TEST_F(DroppedFileImport, AZoneOfAProgramFileBecomesTheTargetsLastZoneSelected)
{
    const std::string fxp = programFile("p.fxp", {{"Pads", 3}});
    BrowserNode* file = node(fxp);
    const std::vector<BrowserNode*> listed = childrenOf(file);
    ASSERT_EQ(listed.size(), 3u);
    ASSERT_TRUE(listed[1]->isA("VstSampleNode"));
    auto* zoneNode = static_cast<VstSampleNode*>(listed[1]);
    VstSample* source = zoneNode->getZone();
    ASSERT_NE(source, nullptr);
    // The program read for browsing gave its audio back for good.
    source->setStateBit(VstSample::kStateReleased, true);

    // Five zones on keys 60 to 64 take indexes 0 to 4, so a zone added last must be number 5.
    for (int32_t z = 0; z < 5; ++z)
        addZone(program(0), ("own " + std::to_string(z)).c_str(), 60 + z);
    const std::string a = wave("a.wav", 50);
    BrowserNode* audio = node(a);
    ImportOptions options(sampler);
    options.setTarget(program(0));
    CmLinkedList rest;
    EXPECT_TRUE(importThrough({zoneNode, audio}, options, &rest));
    // The zone importer takes the zone node and hands the audio file on untouched, for another
    // importer to handle.
    ASSERT_EQ(rest.count(), 1);
    EXPECT_EQ(rest.at(0), audio);
    ASSERT_EQ(program(0)->getSampleCount(), 6);
    VstSample* copy = program(0)->getSample(5);
    EXPECT_NE(copy, source);
    char name[64] = {};
    copy->getName(name);
    EXPECT_STREQ(name, "Pads 1");
    // The file's zones start at key 40 and go up by one, so its second zone, "Pads 1", lies on 41.
    EXPECT_EQ(copy->keyLow, 41);
    EXPECT_TRUE(copy->flags & VstSample::kSelected);
    EXPECT_FALSE(copy->state & VstSample::kStateReleased) << "the copy loads with its new program";
    EXPECT_EQ(copy->owner, program(0));
    // The new zone is the sole selection: none of the target's own zones may be selected alongside
    // it.
    for (int32_t z = 0; z < 5; ++z)
        EXPECT_FALSE(program(0)->getSample(z)->flags & VstSample::kSelected);

    // Without a target program nothing is imported.
    ImportOptions none(nullptr);
    EXPECT_FALSE(importThrough({zoneNode}, none));
}

} // namespace droppedfileimport
