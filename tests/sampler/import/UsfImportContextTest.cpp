// The import run: where the programs of a foreign file land (slots, folders
// of a program, program files), how their folders are named and laid out,
// and that a program whose import fails leaves the slot as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UsfImportTestSupport.h"
#include "framework/persistence/FAlertHook.h"
#include "tests/support/RecordedAlerts.h"
#include "framework/persistence/UProgressHook.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"

namespace fs = std::filesystem;

namespace {

using namespace usfimporttest;

// Adds helpers to ImportFixture for one import run: programs() loads the source presets,
// settings() and settle() prepare a context, fill() and zoneNames() set up and read back slots of
// the sampler.
class UsfImportContextTest : public ImportFixture
{
protected:
    void TearDown() override
    {
        // The hook maker is static and would outlive the test: without this reset a later test's
        // import would still get the CancelAt hook of an earlier one.
        UsfImportContext::setHookMaker({});
        ImportFixture::TearDown();
    }

    // The programs of a bank of the given presets, loaded.
    std::vector<UsfProgramItem> programs(const std::vector<std::string>& names, const sf2test::Zone& generators = {})
    {
        // A bank that doesn't open gives an empty list and a preset that doesn't load is skipped,
        // so a list shorter than `names` means that loading failed.
        std::vector<UsfProgramItem> items;
        if (!open(rampBank(names, generators).build()))
            return items;
        for (int32_t i = 0; i < int32_t(names.size()); ++i)
            if (UsfProg* p = load(i))
                items.push_back(item(p));
        return items;
    }

    // Answers the options question with the given settings instead of a user. Each run needs a
    // context of its own, since tests read the outcome of that run (leftOut, canceled,
    // importedCount) from it. A failed EXPECT is reported, but the context is returned all the
    // same.
    std::unique_ptr<UsfImportContext> settle(const UsfImportSettings& s)
    {
        auto c = std::make_unique<UsfImportContext>(sampler.get(), importer.get(), kUsfFileSoundFont);
        EXPECT_TRUE(askUsfImportOptions(*c, usfRememberedTargetFolder(), false, &s));
        return c;
    }

    // `target` is a slot counted from 0, so 3 means the program shown as "Program 4". Only
    // createDirectories is switched on here; tests that need createFolders, shareSamples or
    // createFXP set them on the returned copy.
    UsfImportSettings settings(int32_t target, int32_t mode)
    {
        UsfImportSettings s;
        s.targetFolder.setPath(samples.c_str());
        s.targetProgram = target;
        s.importMode = mode;
        s.createDirectories = true;
        return s;
    }

    // Puts a zone named `name` into program n, as a user's program.
    void fill(int32_t n, const char* name)
    {
        // The zone is added to what the program already holds, so filling a slot twice without
        // clearAll() gives two zones. The ASSERT leaves only this helper, not the calling test.
        VstSamplerPatch* p = sampler->getProgramPatch(n);
        VstSample* zone = p->getPool()->newSample(p);
        zone->setName(name);
        ASSERT_TRUE(p->addSample(zone));
        sampler->setPatchName(p, name);
    }

    // Joins the names of all zones of slot n with commas, a program's own zones before those of
    // its child folders. A program with zone A and two folders holding B and C gives "A,B,C", so
    // comparing with a single name also proves that no other zone is there.
    std::string zoneNames(int32_t n)
    {
        std::string names;
        std::vector<VstSamplerPatch*> stack = {sampler->getProgramPatch(n)};
        while (!stack.empty()) {
            VstSamplerPatch* p = stack.back();
            stack.pop_back();
            for (int32_t i = 0; i < p->getSampleCount(); ++i)
                names += (names.empty() ? "" : ",") + importtestName(p->getSample(i));
            // Children are pushed last to first because the stack hands out the newest entry
            // first; this way the first child is visited first.
            for (int32_t i = p->getChildCount() - 1; i >= 0; --i)
                stack.push_back(p->getChild(i));
        }
        return names;
    }
    static std::string importtestName(VstSample* zone)
    {
        // Zeroed first, so the result is an empty string should getName() write nothing.
        char name[64] = {};
        zone->getName(name);
        return name;
    }
};

TEST(UsfImportNames, ProgramNamesAreMadeFitForFiles)
{
    // Dots at the end are dropped and inner ones become underscores. A name of dots alone gives
    // "_" rather than nothing, while an empty name stays empty. In "../../x" the four dots and two
    // slashes each turn into one underscore, six in all, so no path upwards is left.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Bass....", "Bass"}, {"A.B", "A_B"}, {"....", "_"}, {"", ""}, {"  Pad  ", "Pad"},
        {"a/b:c", "a_b_c"},   {"../../x", "______x"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(cleanUsfProgramName(name), expected) << name;
}

TEST_F(UsfImportContextTest, TargetSlotsByMode)
{
    // Slots 0 to 2 are filled and the others stay empty, which the "use empty" cases below rely
    // on.
    fill(0, "A");
    fill(1, "B");
    fill(2, "C");
    struct Case
    {
        const char* what;
        int32_t mode, index, folders;
        int32_t slot, next;
    };
    // `index` goes in as the slot to start from and `next` is its value after the call. Replace at
    // 5 takes 5 and moves on to 6. Use empty from the filled 0 finds 3 and leaves the index there,
    // but from the empty 5 it moves on to 6. Without a slot the answer is -1 and the index stays
    // at 128. With folders it stays at 2, because the next program goes into the same slot.
    const std::vector<Case> cases = {
        {"replace", kUsfImportReplace, 5, 0, 5, 6},
        {"merge", kUsfImportMerge, 1, 0, 1, 2},
        {"replace past the last slot", kUsfImportReplace, 128, 0, -1, 128},
        {"use empty from a filled program", kUsfImportUseEmpty, 0, 0, 3, 3},
        {"use empty from an empty program", kUsfImportUseEmpty, 5, 0, 5, 6},
        {"use empty from the last program", kUsfImportUseEmpty, 127, 0, 127, 128},
        {"use empty past the last empty program", kUsfImportUseEmpty, 128, 0, -1, 128},
        {"folders stay in the program", kUsfImportReplace, 2, 1, 2, 2},
    };
    for (const Case& c : cases) {
        // findTargetProgram() changes the index it is given, so each case passes a copy.
        int32_t index = c.index;
        EXPECT_EQ(findTargetProgram(sampler.get(), index, c.mode, c.folders != 0), c.slot) << c.what;
        EXPECT_EQ(index, c.next) << c.what;
    }
    // Insert: the empty last program moves to the index.
    int32_t index = 1;
    EXPECT_EQ(findTargetProgram(sampler.get(), index, kUsfImportInsert, false), 1);
    EXPECT_EQ(sampler->getProgramPatch(1)->isUsed(), false);
    EXPECT_EQ(sampler->getProgramPatch(2)->getName(), "B");
    // With the last slot filled there is no empty program to move, and inserting would push a used
    // one out: the answer is -1.
    fill(127, "Last");
    index = 0;
    EXPECT_EQ(findTargetProgram(sampler.get(), index, kUsfImportInsert, false), -1);
}

TEST_F(UsfImportContextTest, ProgramsFillConsecutiveSlots)
{
    // The dots in two of the names show that slots and folders both get the cleaned name: "Two.5"
    // becomes "Two_5" and "Three...." becomes "Three".
    const std::vector<UsfProgramItem> items = programs({"One", "Two.5", "Three...."});
    ASSERT_EQ(items.size(), 3u);
    auto c = settle(settings(5, kUsfImportReplace));
    ASSERT_TRUE(importUsfPrograms(*c, items, false));
    EXPECT_EQ(sampler->getProgramPatch(5)->getName(), "One");
    EXPECT_EQ(sampler->getProgramPatch(6)->getName(), "Two_5");
    EXPECT_EQ(sampler->getProgramPatch(7)->getName(), "Three");
    for (int32_t n : {5, 6, 7})
        EXPECT_EQ(sampler->getProgramPatch(n)->getTotalSampleCount(), 1) << n;
    EXPECT_FALSE(sampler->getProgramPatch(8)->isUsed());
    // Each program has a folder of its name; the sample they share is
    // written once, by the first.
    EXPECT_TRUE(fs::exists(samples / "One" / "Ramp.wav"));
    EXPECT_TRUE(fs::is_directory(samples / "Two_5"));
    EXPECT_TRUE(fs::is_directory(samples / "Three"));
    // The third program's zone refers to the file in the first program's folder, not to a copy in
    // its own.
    EXPECT_EQ(std::string(sampler->getProgramPatch(7)->getFirstSample(true)->getPath()->getTextPointer()),
              (samples / "One" / "Ramp.wav").string());
}

// Into empty programs up to the last one: a filled one is passed over, and
// the programs that find no empty one are left out and named, never put
// over the last one filled.
TEST_F(UsfImportContextTest, IntoEmptyProgramsTheRestIsLeftOutAndNamed)
{
    fill(126, "Mine");
    const std::vector<UsfProgramItem> items = programs({"One", "Two", "Three", "Four"});
    // The search starts at 125: One takes it, 126 is passed over, Two takes 127, and nothing is
    // left for Three and Four.
    auto c = settle(settings(125, kUsfImportUseEmpty));
    importUsfPrograms(*c, items, false);
    EXPECT_EQ(sampler->getProgramPatch(125)->getName(), "One");
    EXPECT_EQ(sampler->getProgramPatch(126)->getName(), "Mine");
    EXPECT_EQ(sampler->getProgramPatch(127)->getName(), "Two");
    EXPECT_EQ(c->leftOut, (std::vector<std::string>{"Three", "Four"}));
}

TEST_F(UsfImportContextTest, FoldersOfOneProgram)
{
    fill(5, "Mine");
    const std::vector<UsfProgramItem> items = programs({"One", "Two", "Three"});
    UsfImportSettings s = settings(5, kUsfImportReplace);
    // All three programs become child folders of slot 5. The program keeps its name and its zone
    // even though the mode is replace.
    s.createFolders = true;
    auto c = settle(s);
    ASSERT_TRUE(importUsfPrograms(*c, items, false));
    VstSamplerPatch* program = sampler->getProgramPatch(5);
    EXPECT_EQ(program->getName(), "Mine");
    // getSampleCount() covers only zones directly in the program, so this 1 is the zone from
    // fill(); the imported ones lie in the three folders.
    EXPECT_EQ(program->getSampleCount(), 1);
    ASSERT_EQ(program->getChildCount(), 3);
    EXPECT_EQ(program->getChild(0)->getName(), "One");
    EXPECT_EQ(program->getChild(2)->getName(), "Three");
    EXPECT_FALSE(sampler->getProgramPatch(6)->isUsed());
}

TEST_F(UsfImportContextTest, MergeKeepsTheZonesOfTheTarget)
{
    fill(3, "Mine");
    const std::vector<UsfProgramItem> items = programs({"One"});
    auto c = settle(settings(3, kUsfImportMerge));
    ASSERT_TRUE(importUsfPrograms(*c, items, false));
    EXPECT_EQ(sampler->getProgramPatch(3)->getTotalSampleCount(), 2);
    // Searching for each name leaves the order of old and new zones open; the count of 2 above
    // rules out further ones.
    EXPECT_NE(zoneNames(3).find("Mine"), std::string::npos);
    EXPECT_NE(zoneNames(3).find("Ramp"), std::string::npos);
}

// Cancels the import once the voice of that name is being converted.
class CancelAt : public UProgressHook
{
public:
    explicit CancelAt(std::string name) : name(std::move(name)) {}
    // The import reports the voice it is working on as a text, which makes the name a precise
    // point to cancel at.
    void setText(const char* value) override
    {
        UProgressHook::setText(value);
        // The null test must come first, as comparing a std::string with a null pointer is
        // undefined.
        if (value && name == value)
            setCanceled(true);
    }

private:
    std::string name;
};

TEST_F(UsfImportContextTest, ImportFailingHalfWayLeavesTheOldProgram)
{
    // Two voices; the import is cancelled during the second, as a full disk
    // or a failed write does.
    sf2test::File f = rampBank({"New"});
    f.samples.push_back({"Second", 1000, 1500, 1100, 1400, 44100, 60, 0, 0, 1});
    f.instruments[0].zones.push_back({sf2test::keys(64, 127), sf2test::sampleId(1)});
    // The key range goes in at the front because a SoundFont zone must have it before its other
    // generators, with the sample id last. The two zones then split the keyboard at 63 and 64
    // without overlap.
    f.instruments[0].zones[0].insert(f.instruments[0].zones[0].begin(), sf2test::keys(0, 63));
    ASSERT_TRUE(open(f.build()));
    UsfProg* program = load(0);
    ASSERT_NE(program, nullptr);
    // Must be set before the import runs, so that the hook it makes is the one that cancels.
    UsfImportContext::setHookMaker([](bool) { return std::make_unique<CancelAt>("Second"); });

    for (int32_t mode : {kUsfImportUseEmpty, kUsfImportReplace, kUsfImportMerge}) {
        SCOPED_TRACE(mode);
        // The last program is the user's, and no empty one is left after it.
        fill(127, "Mine");
        // The pointer is kept to show that the slot still holds the same object afterwards, not
        // merely an equal program.
        VstSamplerPatch* before = sampler->getProgramPatch(127);
        auto c = settle(settings(127, mode));
        EXPECT_FALSE(importUsfPrograms(*c, {item(program)}, false));
        // Into empty programs it finds none: it touches none, and says so.
        if (mode == kUsfImportUseEmpty)
            EXPECT_EQ(c->leftOut, std::vector<std::string>{"New"});
        else
            EXPECT_TRUE(c->canceled);
        EXPECT_EQ(sampler->getProgramPatch(127), before);
        EXPECT_EQ(before->getName(), "Mine");
        EXPECT_EQ(zoneNames(127), "Mine");
        EXPECT_FALSE(fs::exists(samples / "New.fxp"));
        // Empties the slot for the next mode; otherwise fill() would add a second zone and
        // zoneNames() would give "Mine,Mine".
        sampler->getProgramPatch(127)->clearAll();
    }
}

TEST_F(UsfImportContextTest, ProgramsBeyondTheLastSlotBecomeProgramFiles)
{
    const std::vector<UsfProgramItem> items = programs({"One", "Two", "Three"});
    // One takes 126 and Two takes 127. Three has no slot, but with createFXP on it is still
    // written as a file, so the import counts as successful.
    UsfImportSettings s = settings(126, kUsfImportReplace);
    s.createFXP = true;
    auto c = settle(s);
    EXPECT_TRUE(importUsfPrograms(*c, items, false));
    EXPECT_EQ(sampler->getProgramPatch(126)->getName(), "One");
    EXPECT_EQ(sampler->getProgramPatch(127)->getName(), "Two");
    for (const char* name : {"One", "Two", "Three"})
        EXPECT_TRUE(fs::exists(samples / name / (std::string(name) + ".fxp"))) << name;
    // The file of the program without a slot loads as that program.
    ASSERT_TRUE(sampler->loadProgramFile((samples / "Three" / "Three.fxp").c_str(), 10));
    EXPECT_EQ(sampler->getProgramPatch(10)->getName(), "Three");
    EXPECT_EQ(sampler->getProgramPatch(10)->getTotalSampleCount(), 1);

    // Without program files the import stops where the slots end.
    auto d = settle(settings(127, kUsfImportReplace));
    // One gets slot 127 and Two finds none, which makes the answer false. What was imported before
    // that point stays in its slot.
    EXPECT_FALSE(importUsfPrograms(*d, items, false));
    EXPECT_EQ(sampler->getProgramPatch(127)->getName(), "One");
}

TEST_F(UsfImportContextTest, SharedSamplesAndSourceFolders)
{
    std::vector<UsfProgramItem> items = programs({"Pad"});
    ASSERT_EQ(items.size(), 1u);
    // The innermost folder comes first: {"Strings", "Vol1"} leads to Vol1/Strings below the target
    // folder.
    items[0].sourceFolders = {"Strings", "Vol1"};
    UsfImportSettings s = settings(0, kUsfImportReplace);
    s.shareSamples = true;
    s.createFXP = true;
    auto c = settle(s);
    ASSERT_TRUE(importUsfPrograms(*c, items, true));
    // With shareSamples the wave file goes into the common folder "Samples" instead of one named
    // after the program.
    EXPECT_TRUE(fs::exists(samples / "Samples" / "Ramp.wav"));
    EXPECT_TRUE(fs::exists(samples / "Vol1" / "Strings" / "Pad.fxp"));
}

TEST_F(UsfImportContextTest, SamplesIntoAProgram)
{
    fill(4, "Mine");
    const std::vector<UsfProgramItem> items = programs({"One"});
    // Starting from null gives the first leaf of the program's tree, the node that carries a
    // voice.
    UsfProg* zone = items[0].program->nextLeaf(nullptr);
    UsfImportSettings s = settings(4, kUsfImportMerge);
    auto c = settle(s);
    ASSERT_TRUE(importUsfSamples(*c, {UsfVoiceItem{importer.get(), zone, 0, "Ramp"}}, "Picked"));
    EXPECT_EQ(sampler->getProgramPatch(4)->getTotalSampleCount(), 2);
    EXPECT_TRUE(fs::exists(samples / "Picked" / "Ramp.wav"));
    // Any other mode replaces the program's zones.
    auto d = settle(settings(4, kUsfImportReplace));
    ASSERT_TRUE(importUsfSamples(*d, {UsfVoiceItem{importer.get(), zone, 0, "Ramp"}}, "Picked"));
    EXPECT_EQ(zoneNames(4), "Ramp");
    // A name that points upwards stays a folder inside the chosen one.
    for (const char* name : {"..", "../..", "/tmp"}) {
        // As in a new import: the sample not yet written.
        zone->getVoice()->getSample(0)->setConvertedFile(nullptr);
        // Both marks have to go: a sample that still counts as converted would keep its file in
        // "Picked", and the folder name under test would never be used.
        zone->getVoice()->getSample(0)->setConverted(false);
        auto e = settle(settings(4, kUsfImportReplace));
        ASSERT_TRUE(importUsfSamples(*e, {UsfVoiceItem{importer.get(), zone, 0, "Ramp"}}, name)) << name;
        const std::string file = sampler->getProgramPatch(4)->getFirstSample(true)->getPath()->getTextPointer();
        // rfind() from position 0 tests for a prefix. The slash at its end keeps out a
        // neighbouring folder whose name merely begins the same way.
        EXPECT_EQ(file.rfind(samples.string() + "/", 0), 0u) << file;
        // The prefix alone isn't enough, since a path such as samples/../Ramp.wav has it too.
        EXPECT_EQ(file.find("/../"), std::string::npos) << file;
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    // This is where the name ".." would have put the file if it had been followed.
    EXPECT_FALSE(fs::exists(samples.parent_path() / "Ramp.wav"));
}

} // namespace

// A program that brings nothing (its load failed, or its tree is empty) is
// named with the reason; an import of no program answers false.
TEST_F(UsfImportContextTest, AProgramThatBringsNothingIsToldAndAnImportOfNoneFails)
{
    std::vector<UsfProgramItem> loaded = programs({"One"});
    ASSERT_EQ(loaded.size(), 1u);
    // Stands for a program whose load failed: it carries a name and the reason, but no program is
    // set.
    UsfProgramItem locked;
    locked.importer = importer.get();
    locked.name = "Locked";
    locked.failure = "file is encrypted";
    // A program without any zone, so the import has nothing to take from it.
    UsfProg* hollow = bank->newProgram(nullptr);
    hollow->setName("Hollow");
    const UsfProgramItem empty = item(hollow);
    struct Case
    {
        std::vector<UsfProgramItem> items;
        bool answer;
        const char* told;
    };
    // One imported program is enough for the answer true. The programs left out share a single
    // alert, one line each in the order of the items.
    const Case cases[] = {
        {{locked}, false, "Program \"Locked\" left out: file is encrypted"},
        {{empty}, false, "Program \"Hollow\" left out: Nothing to import inside this program"},
        {{locked, loaded[0], empty}, true,
         "Program \"Locked\" left out: file is encrypted\nProgram \"Hollow\" left out: Nothing to import"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        // Slot 3 has to be empty in each round, or the search for an empty program would go past
        // it.
        sampler->getProgramPatch(3)->clearAll();
        auto ctx = settle(settings(3, kUsfImportUseEmpty));
        testsupport::recordAlerts();
        EXPECT_EQ(importUsfPrograms(*ctx, c.items, false), c.answer);
        const std::vector<std::string> told = testsupport::recordedAlerts();
        // Taken out before the ASSERT below, which can leave the test early and would otherwise
        // keep the recorder installed.
        setQuestionAlertFunction(nullptr);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
        EXPECT_EQ(ctx->importedCount, c.answer ? 1 : 0);
        EXPECT_EQ(sampler->getProgramPatch(3)->getName(), c.answer ? "One" : "Program 4");
    }
}
