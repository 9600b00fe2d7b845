// Missing audio files found after a load or in a folder the user chooses,
// the idle question, and a zone's file opened in an external audio editor
// (a recording stand-in program) or in the host.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileDialogHook.h"
#include "platform/Registry.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/RegionXml.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/ScriptedUser.h"
#include "tests/support/FakeProgram.h"

namespace missingsamplestest {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

using editortest::questions;

// Shared set-up for tests that load a zone whose audio file has moved. The scripted user supplies
// queued answers and folder choices and records what was asked, so a test compares both the
// dialogs shown and the number of files still missing.
class MissingSamples : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeEditor();
        user.emplace();
    }
    // Undoes SetUp in reverse: the scripted user goes before the base fixture. The settings live
    // in the pool behind getDefaultPool(), outside this object, so the three groups written by
    // these tests are dropped here; otherwise one test's "don't ask" switch would change the next
    // test.
    void TearDown() override
    {
        user.reset();
        for (const char* group : {"edit", "import", "search"})
            getDefaultPool()->removeDefaults(group);
        if (!savedPath.empty())
            ::setenv("PATH", savedPath.c_str(), 1);
        EditorFixture::TearDown();
    }
    void setSetting(const char* group, const char* key, int32_t value)
    {
        getDefaultPool()->getDefaults(group)->setInt(key, value);
    }
    // Program 0 from a chunk whose one zone plays `wave`; the file then goes
    // to `movedTo` (renamed), so the load finds it missing.
    void loadWithMovedSample(const fs::path& wave, const fs::path& movedTo)
    {
        // The wave is written and the chunk built while the file is still at its old path. Only
        // then is it renamed, so the path the zone was built with leads nowhere by the time the
        // plug-in loads the chunk.
        fs::create_directories(wave.parent_path());
        plugintest::writeBytes(wave, plugintest::sineWave(20000));
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
        fs::create_directories(movedTo.parent_path());
        fs::rename(wave, movedTo);
        // Index 1 asks for a single program rather than a whole bank. ASSERT leaves only this
        // helper when it fails, so the calling test carries on; callers that depend on the load
        // check missing() themselves.
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    }
    uint32_t missing() { return sampler->getSamplesPool()->countMissingSamples(true); }
    // Note 60 of program 0 sounds.
    bool plays()
    {
        // Retries because the sample may not be ready on the first note. Each try measures one
        // block of 512 frames while the key is down, and with 200 tries and 20 ms pauses a silent
        // zone costs at least four seconds before false is returned.
        for (int tries = 0; tries < 200; ++tries) {
            host.sendMidi({{0, 0x90, 60, 100}});
            host.render(512);
            const float level = peak(host.outputs()[0]);
            host.sendMidi({{0, 0x80, 60, 0}});
            // Lets the released voice end, for at most 50 blocks, so the peak of the next try
            // isn't raised by the tail of this one.
            for (int b = 0; b < 50 && sampler->getVoicer()->getActiveCount() > 0; ++b)
                host.render(512);
            if (level > 0.1f)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void putOnPath(const std::string& folder)
    {
        // The old value is copied into savedPath before setenv, which may invalidate the pointer
        // from getenv. Call this once per test: a second call would save the already extended PATH
        // as the one to restore.
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        ::setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
    }

    TesselEditor* editor = nullptr;
    std::optional<editortest::ScriptedUser> user;
    // Filled by putOnPath; while it is empty, TearDown leaves PATH alone.
    std::string savedPath;
};

const char* const kAskAfterLoad =
    "Some audio file(s) could not be found (1 samples).\nDo you want to search for them automatically?";

TEST_F(MissingSamples, ALoadFindsTheMovedSampleBesideItsBankAndPlaysIt)
{
    // The bank file itself is never written. Only its folder matters: Songs is created as the
    // parent of Songs/Samples, where the wave ends up.
    const fs::path bank = fs::path(home.path()) / "Songs" / "song.fxb";
    // Has to be set before the chunk is loaded, because the search that follows the load starts
    // from this path.
    host.chunkFile = bank.string();
    loadWithMovedSample(fs::path(home.path()) / "old" / "hit.wav", bank.parent_path() / "Samples" / "hit.wav");
    EXPECT_EQ(questions().asked, (Args{kAskAfterLoad}));
    EXPECT_EQ(missing(), 0u);
    EXPECT_TRUE(plays());
}

TEST_F(MissingSamples, DontAskForSearchSearchesAfterALoadWithoutTheQuestion)
{
    // Set before the load, since the load itself decides whether to ask. The file must still be
    // found, which shows that the switch skips the question and not the search.
    setSetting("import", "DontAskForSearch", 1);
    const fs::path bank = fs::path(home.path()) / "Songs" / "song.fxb";
    host.chunkFile = bank.string();
    loadWithMovedSample(fs::path(home.path()) / "old" / "hit.wav", bank.parent_path() / "Samples" / "hit.wav");
    EXPECT_TRUE(questions().asked.empty());
    EXPECT_EQ(missing(), 0u);
}

TEST_F(MissingSamples, ACancelledQuestionLeavesTheFilesMissing)
{
    questions().answers = {3};
    loadWithMovedSample(fs::path(home.path()) / "old" / "hit.wav", fs::path(home.path()) / "new" / "hit.wav");
    EXPECT_EQ(missing(), 1u);
}

// Moved to a sibling folder and renamed: the standard search finds only the
// same name; the extension modes find the other one, in their order.
TEST_F(MissingSamples, AChosenFolderFindsARenamedSampleOnlyWithSwapping)
{
    // Each row gives the name after the move, the search mode and the count left over. "hit.aif"
    // is found only with swapping, and so is the bare "hit", but "hit.aiff" stays missing even
    // then because that extension is not among those tried.
    const struct
    {
        const char* movedName;
        bool swap;
        uint32_t missingAfter;
    } cases[] = {
        {"hit.wav", false, 0}, {"hit.aif", false, 1}, {"hit.aif", true, 0}, {"hit", true, 0}, {"hit.aiff", true, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.movedName) + (c.swap ? " swapping" : " standard"));
        // A root of its own for each case, so a file left by an earlier row can't be found by a
        // later one.
        const fs::path root = fs::path(home.path()) / ("case" + std::to_string(n++));
        questions() = {};
        questions().answers = {3}; // the question after the load: Cancel
        loadWithMovedSample(root / "old" / "hit.wav", root / "sibling" / "deeper" / c.movedName);
        ASSERT_EQ(missing(), 1u);
        // With the question switched off, the stored SearchWithExtensionSwap value picks the mode,
        // so no answer has to be queued for it.
        setSetting("search", "DontAskForExtensionSwap", 1);
        setSetting("search", "SearchWithExtensionSwap", c.swap ? 1 : 0);
        // The user picks "sibling" while the file lies in "sibling/deeper", so the search has to
        // go down into subfolders.
        questions().files = {(root / "sibling").string()};
        // True doesn't mean that a file was found: the rows that leave one missing expect it as
        // well.
        EXPECT_TRUE(editor->searchSamples(sampler->getEditSample(), true));
        EXPECT_EQ(missing(), c.missingAfter);
        // The flag follows the result, staying set only while something is missing. It is the same
        // flag that lets the idle question appear.
        EXPECT_EQ(sampler->getSamplesPool()->missingSamplesNoticed, c.missingAfter > 0);
        if (c.missingAfter == 0) {
            EXPECT_TRUE(plays());
        }
    }
}

TEST_F(MissingSamples, TheSwapQuestionIsAskedUntilTheUserSaysNotToAndItsAnswerCounts)
{
    questions().answers = {3};
    const fs::path root(home.path());
    loadWithMovedSample(root / "old" / "hit.wav", root / "sibling" / "hit.aif");
    // "Standard search" searches without swapping.
    questions() = {};
    // In this dialog 1 searches with swapping and 2 without. The file was renamed from .wav to
    // .aif, so answer 2 can't find it.
    questions().answers = {2};
    questions().files = {(root / "sibling").string()};
    EXPECT_TRUE(editor->searchSamples(nullptr, true));
    ASSERT_EQ(questions().asked.size(), 1u);
    EXPECT_EQ(questions().asked[0],
              "Do you want to search with swapping file extension?\n(Use this when exchanging samples between Mac and PC)");
    // Without a zone there is no file or name to show, so the title carries a question mark and
    // empty brackets.
    EXPECT_EQ(questions().dialogTitles, (Args{"Search \"?\" () in"}));
    EXPECT_EQ(missing(), 1u);
    // A cancelled folder dialog asks nothing and changes nothing.
    questions() = {};
    // An empty file name plays the part of a cancelled dialog. No swap question follows because it
    // comes only after a folder has been chosen.
    questions().files = {""};
    EXPECT_TRUE(editor->searchSamples(nullptr, true));
    EXPECT_TRUE(questions().asked.empty());
    EXPECT_EQ(missing(), 1u);
    // "Swapping Extension" finds it.
    questions() = {};
    questions().answers = {1};
    questions().files = {(root / "sibling").string()};
    EXPECT_TRUE(editor->searchSamples(nullptr, true));
    EXPECT_EQ(missing(), 0u);
}

TEST_F(MissingSamples, TheIdleQuestionComesOnceAndOnlyWhenAllowed)
{
    questions().answers = {3};
    loadWithMovedSample(fs::path(home.path()) / "old" / "hit.wav", fs::path(home.path()) / "gone" / "hit.wav");
    VstSamplesPool* pool = sampler->getSamplesPool();
    pool->missingSamplesNoticed = true;
    // Zero holds the question back without using up the notice: missingSamplesNoticed isn't set
    // again below, yet the next call does ask.
    askForMissingSamples = 0;
    EXPECT_FALSE(editor->askToSearchMissingSamples()) << "a command is running";
    askForMissingSamples = 1;
    questions() = {};
    questions().answers = {2};
    EXPECT_TRUE(editor->askToSearchMissingSamples());
    EXPECT_EQ(questions().asked,
              (Args{"Some audio file(s) could not be found (1 samples).\nDo you want to search for them?"}));
    // Asking clears the notice, so the idle question doesn't return until missing samples are
    // noticed again.
    EXPECT_FALSE(editor->askToSearchMissingSamples()) << "asked once";
    EXPECT_EQ(questions().asked.size(), 1u);
    // "Search" opens the folder dialog for the edited zone.
    pool->missingSamplesNoticed = true;
    // The title takes the zone's name from here and only the last part of its path, giving
    // "hit.wav" and (Hit).
    sampler->getEditSample()->setName("Hit");
    questions() = {};
    questions().files = {""};
    EXPECT_TRUE(editor->askToSearchMissingSamples());
    EXPECT_EQ(questions().dialogTitles, (Args{"Search \"hit.wav\" (Hit) in"}));
    // The global command searches for the edited zone too.
    questions() = {};
    questions().files = {""};
    EXPECT_TRUE(editor->interpretCommand("Global", "Search in Directories"));
    EXPECT_EQ(questions().dialogTitles, (Args{"Search \"hit.wav\" (Hit) in"}));
}

TEST_F(MissingSamples, AProgramFromAContentFileWithMissingSamplesIsReportedBroken)
{
    questions().answers = {3};
    loadWithMovedSample(fs::path(home.path()) / "old" / "hit.wav", fs::path(home.path()) / "gone" / "hit.wav");
    questions() = {};
    // A program inside a content file has no folder around it to search, so the user gets a plain
    // message, no folder dialog opens and the call returns false.
    EXPECT_FALSE(editor->searchInDirectories("archive://Library/Programs/song.fxp", true));
    EXPECT_EQ(questions().asked, (Args{"Some audio file(s) could not be found (1 samples).\nThe content file seems to be broken."}));
    EXPECT_TRUE(questions().dialogTitles.empty());
}

// ---- the external audio editor ------------------------------------------------------------

class ExternalEditor : public MissingSamples
{
protected:
    VstSample* addZone(const char* name, const std::string& file, double start, double end)
    {
        VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
        VstSample* zone = program->getPool()->newSample(program);
        zone->setName(name);
        const VstPath path(file.c_str());
        zone->setPath(&path);
        zone->sampleStart = start;
        zone->sampleEnd = end;
        // EXPECT, because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(program->addSample(zone));
        return zone;
    }
    // A recording stand-in named `name` in a folder of its own; its record file.
    std::string makeProgram(const std::string& name, std::string& program)
    {
        // The space in the folder name makes each start also prove that the program's path isn't
        // split.
        const fs::path folder = fs::path(home.path()) / ("bin " + name);
        fs::create_directories(folder);
        program = (folder / name).string();
        const std::string record = (folder / "record").string();
        testsupport::writeRecorder(program, record);
        return record;
    }
    // Polls for up to about three seconds and returns an empty list if nothing was started. The
    // record is removed afterwards, so a later read can only see a new start.
    static Args waitForRecord(const std::string& record)
    {
        Args args;
        for (int i = 0; i < 300 && args.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            args = testsupport::readRecord(record);
        }
        fs::remove(record);
        return args;
    }
};

TEST_F(ExternalEditor, TheProgramGetsThePlainOrTheMarkerFormAsWholeArguments)
{
    const std::string file = home.path() + "/My \"Drums\" 'n' Loops/Kick 01.wav";
    VstSample* kick = addZone("Kick", file, 1000, 5000);
    VstSample* looped = addZone("Pad", file, 0, 9000);
    looped->loops[0].mode = 1, looped->loops[0].start = 200, looped->loops[0].end = 200; // equal: no markers
    // The fractions show that positions are cut, not rounded: 300.7 must arrive as 300 and 800.2
    // as 800.
    looped->loops[1].mode = 1, looped->loops[1].start = 300.7, looped->loops[1].end = 800.2;
    std::string plain, marker;
    const std::string plainRecord = makeProgram("wavedit", plain);
    const std::string markerRecord = makeProgram("Sondria", marker);
    const struct
    {
        const std::string& program;
        const std::string& record;
        VstSample* zone;
        // The first argument is the bare program name, not its path. SR names the last sample
        // inside the zone, so an end of 5000 gives SR=4999, while the right marker keeps 5000. CRS
        // repeats the start.
        Args expected;
    } cases[] = {
        {plain, plainRecord, kick, {"wavedit", file}},
        {marker, markerRecord, kick,
         {"Sondria", file, "|", "SL=1000", "|", "SR=4999", "|", "MRK=KickL (1000)", "|", "MRK=KickR (5000)", "|",
          "CRS=1000"}},
        {marker, markerRecord, looped,
         {"Sondria", file, "|", "SL=0", "|", "SR=8999", "|", "MRK=PadL (0)", "|", "MRK=PadR (9000)", "|", "CRS=0", "|",
          "MRK[LS]=Release (300)", "|", "MRK[LE]=Release (800)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        getDefaultPool()->getDefaults("edit")->setString("ExternalAudioEditorPath", c.program.c_str());
        ASSERT_TRUE(editor->findExternalAudioEditor());
        EXPECT_EQ(editor->getExternalEditorText(), c.program);
        EXPECT_TRUE(editor->openInExternalEditor(c.zone));
        EXPECT_EQ(waitForRecord(c.record), c.expected);
    }
    // No file, or one inside a content file: nothing starts.
    VstSample* packed = addZone("Packed", "archive://Library/kick.wav", 0, 10);
    EXPECT_FALSE(editor->openInExternalEditor(packed));
    // That nothing happens can't be polled for, so a fixed pause gives a wrongly started program
    // time to write its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(testsupport::readRecord(markerRecord).empty());
}

TEST_F(ExternalEditor, SelectedZonesStartOneByOneWithoutHoldingTheGui)
{
    std::string program;
    const std::string record = makeProgram("wavedit", program);
    getDefaultPool()->getDefaults("edit")->setString("ExternalAudioEditorPath", program.c_str());
    ASSERT_TRUE(editor->findExternalAudioEditor());
    VstSample* a = addZone("A", home.path() + "/a.wav", 0, 10);
    VstSample* b = addZone("B", home.path() + "/b.wav", 0, 10);
    a->flags |= VstSample::kSelected;
    b->flags |= VstSample::kSelected;
    const uint32_t before = platform::tickCount();
    // A null zone stands for all selected ones. The first starts within the call and the second is
    // queued.
    EXPECT_TRUE(editor->openInExternalEditor(nullptr));
    EXPECT_LT(platform::tickCount() - before, 100u) << "the call itself does not wait";
    EXPECT_EQ(waitForRecord(record), (Args{"wavedit", home.path() + "/a.wav"}));
    EXPECT_TRUE(editor->hasPendingEditorStarts());
    // The gap is tested from both sides by moving the clock: after 1400 ms B must still wait, and
    // 100 ms more lets it start. startPendingEditors is called by hand to drive the queue.
    platform::advanceClock(1400);
    editor->startPendingEditors();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(testsupport::readRecord(record).empty()) << "too early";
    platform::advanceClock(100);
    editor->startPendingEditors();
    EXPECT_EQ(waitForRecord(record), (Args{"wavedit", home.path() + "/b.wav"}));
    EXPECT_FALSE(editor->hasPendingEditorStarts());
}

TEST_F(ExternalEditor, TheEditorIsFoundInTheRegistryOrOnPathAndChosenOnlyWhenExecutable)
{
    std::string onPath;
    makeProgram("GoldWave", onPath);
    EXPECT_FALSE(editor->findExternalAudioEditor()) << "nothing chosen, registered or on PATH";
    putOnPath(fs::path(onPath).parent_path().string());
    ASSERT_TRUE(editor->findExternalAudioEditor());
    EXPECT_EQ(editor->getExternalEditorText(), onPath);
    // A registered one comes first.
    {
        using namespace platform;
        RegistryKey key;
        ASSERT_EQ(Registry::createKey(RegistryKey(RegistryRoot::LocalMachine),
                                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\forge80.exe", kKeyWrite,
                                      key),
                  kRegSuccess);
        const std::string registered = "/opt/forge/forge80";
        // The size counts the terminating zero, as registry strings expect. The earlier program
        // stays on PATH, so the result below shows which source wins.
        ASSERT_EQ(Registry::setValue(key, "", kRegSz, registered.c_str(), uint32_t(registered.size() + 1)), kRegSuccess);
    }
    ASSERT_TRUE(editor->findExternalAudioEditor());
    EXPECT_EQ(editor->getExternalEditorText(), "/opt/forge/forge80");
    // Choosing: a file we may not execute is refused; a program is stored.
    const std::string text = home.path() + "/notes.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is offered. It gets no execute permission.
    std::ofstream(text) << "text\n";
    // One entry for each dialog: the first call receives the text file, the second the program.
    questions().files = {text, onPath};
    EXPECT_FALSE(editor->chooseExternalAudioEditor());
    EXPECT_TRUE(editor->chooseExternalAudioEditor());
    EXPECT_EQ(std::string(getDefaultPool()->getDefaults("edit")->getString("ExternalAudioEditorPath")), onPath);
    EXPECT_EQ(editor->getExternalEditorText(), onPath);
    EXPECT_EQ(questions().dialogTitles[0], "Choose External Audio Editor...");
}

TEST_F(ExternalEditor, EditInHostHandsTheZoneAsVstXmlThatReadsBack)
{
    // These characters have a meaning in XML, so path and name survive the round trip only if they
    // are escaped on writing and restored on reading.
    const std::string file = home.path() + "/Drum <&> \"Loops\"/Kick.wav";
    VstSample* kick = addZone("Kick & Snare", file, 1000, 5000);
    kick->setKeyRange(36, 40);
    ASSERT_TRUE(editor->writeVstXmlProgram(kick));
    ASSERT_EQ(host.editFileTexts.size(), 1u);
    const std::string& text = host.editFileTexts[0];
    // rfind with position 0 tests only the beginning of the text, which makes it a prefix check.
    EXPECT_EQ(text.rfind("<vst-xml version=\"1.0\"><originator>Tessel</originator>", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 10), "</vst-xml>");
    VstSamplerPatch* target = sampler->getProgramPatch(1);
    // Read into program 1, away from the zone that was written, so the counts and values below can
    // come only from the text.
    VstSamplerXMLParser reader(target, text.c_str(), int32_t(text.size()), nullptr, false);
    EXPECT_TRUE(reader.parse(nullptr)) << (reader.getMessage() ? reader.getMessage() : "");
    ASSERT_EQ(reader.getMadeCount(), 1);
    ASSERT_EQ(target->getSampleCount(), 1);
    VstSample* back = target->getSample(0);
    char name[72] = {};
    back->getName(name);
    EXPECT_STREQ(name, "Kick & Snare");
    ASSERT_TRUE(back->getPath());
    EXPECT_STREQ(back->getPath()->getTextPointer(), file.c_str());
    EXPECT_EQ(back->keyLow, 36);
    EXPECT_EQ(back->keyHigh, 40);
    // A zone without a file has no region element: the host is not called.
    VstSample* empty = sampler->getEditPatch()->getPool()->newSample(sampler->getEditPatch()->getProgramPatch());
    EXPECT_FALSE(editor->writeVstXmlProgram(empty));
    EXPECT_EQ(host.editFileTexts.size(), 1u);
    // This zone was taken from the pool but never added to a program, so the test gives it back
    // itself.
    sampler->getEditPatch()->getPool()->deleteSample(empty);
}

} // namespace missingsamplestest
