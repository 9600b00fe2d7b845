// Files imported into programs: where each file of a list lands for every
// mapping mode, program files filling the next programs, what "Import
// Sample" offers and asks, and failures reported once the streaming lock
// has let every instance's disk jobs run again.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UDialogController.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileDialogHook.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VstMappingDialog.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/JobSchedulerImp.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/ImportTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"

namespace importfilestest {

namespace fs = std::filesystem;
using Range = TesselEditor::ImportRange;

// Imports generated wave and program files through TesselEditor and checks the zones, keys and
// velocities that end up in the sampler's programs. Most tests call loadFiles with an explicit
// mode and range; the last goes through importSamples, which asks for the files first. The fixture
// swaps the application's alert and file dialog functions for two that answer at once and note
// what they were asked in one shared record. That record is emptied before each test, and the
// previous functions are put back afterwards.
struct Record
{
    std::vector<std::string> alerts;
    // Runs parallel to alerts: entry i tells whether the disk jobs were paused when alert i
    // appeared.
    std::vector<bool> pausedAtAlert;
    std::vector<std::string> chosen; // what the next open dialog answers
    std::vector<std::string> dialogTitles;
    std::vector<std::vector<std::string>> offeredKinds;
};
// The two hooks are plain function pointers without a context argument, so they reach the record
// through this function-local static.
Record& record()
{
    static Record r;
    return r;
}

int32_t alert(const char* message, const char*, const char*, const char*, bool* dontAsk)
{
    // The caller may pass no flag, so it is written only when present.
    if (dontAsk)
        *dontAsk = false;
    record().alerts.emplace_back(message ? message : "");
    // The lock has to be sampled inside the alert; after the import it is released in any case and
    // would prove nothing.
    record().pausedAtAlert.push_back(synthcommon::Scheduler::JobSchedulerImp::gLockToStopExecution.isPaused());
    return 1;
}

// Answers the open dialog with the paths in chosen and notes the title and the kinds offered.
// Title and kinds are added once per call, even when there are no file types, so the same index in
// both lists means the same dialog.
int32_t chooseFiles(const FFileDialogRequest& request, CmLinkedList& results)
{
    record().dialogTitles.emplace_back(request.title ? request.title : "");
    std::vector<std::string> kinds;
    for (int32_t i = 0; request.fileTypes && i < request.fileTypes->count(); ++i)
        kinds.emplace_back(static_cast<FFileType*>(request.fileTypes->at(i))->getDescription().text());
    record().offeredKinds.push_back(kinds);
    // In sharing mode the list takes its own reference to each path, so the release after add
    // leaves the list as the only holder.
    results.setOwnership(CmContainer::kShared);
    for (const std::string& file : record().chosen) {
        auto* path = new FNPath(file.c_str(), kPathFile);
        results.add(path);
        path->release();
    }
    // An answer serves one dialog only; the next one returns 0 files unless the test fills chosen
    // again.
    record().chosen.clear();
    return results.count();
}

class ImportFiles : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The record is static and outlives each fixture, so entries from an earlier test would
        // otherwise shift the indexes checked here.
        record() = {};
        editor = makeEditor();
        // The current functions are read before the new ones go in, since TearDown has to restore
        // them.
        previousAlert = getQuestionAlertFunction();
        previousDialog = getFileDialogFunction();
        setQuestionAlertFunction(&alert);
        setFileDialogFunction(&chooseFiles);
    }
    void TearDown() override
    {
        setQuestionAlertFunction(previousAlert);
        setFileDialogFunction(previousDialog);
        // The default pool is reached through a global function, so import settings left in it
        // could change the outcome of a later test.
        getDefaultPool()->removeDefaults("import");
        EditorFixture::TearDown();
    }
    std::string wave(const std::string& name, int32_t period = 100, int32_t frames = 20000)
    {
        return editortest::writePeriodWave(fs::path(home.path()) / name, period, frames);
    }
    // Makes files named stem0.wav, stem1.wav and so on, each 2000 frames long. The names have to
    // differ because the tests look up zones by file name.
    std::vector<std::string> waves(const std::string& stem, int32_t count)
    {
        std::vector<std::string> files;
        for (int32_t i = 0; i < count; ++i)
            files.push_back(wave(stem + std::to_string(i) + ".wav", 100, 2000));
        return files;
    }
    double playedPeriod(int32_t velocity) { return editortest::playedPeriod(host, *sampler, velocity); }

    TesselEditor* editor = nullptr;
    FQuestionAlertFunction previousAlert = nullptr;
    FFileDialogFunction previousDialog = nullptr;
};

TEST_F(ImportFiles, EachModeMovesKeysAndVelocitiesOnFromFileToFile)
{
    struct Layout
    {
        int32_t keyLow, keyHigh, velocityLow, velocityHigh;
    };
    struct Case
    {
        int32_t mode;
        Range range;
        std::vector<Layout> files;
    };
    // Velocity layers split the 128 velocities evenly: four files get 32 each (0-31, 32-63, 64-95,
    // 96-127), two get 64. White keys from 60 step to 62, 64, 65 and 67; black keys from 61 step
    // to 63, 66, 68 and 70. Chromatic files take one key each, although the range given reaches up
    // to 72. At the top, black keys go 123, 126 and then 127, itself a white key, because the next
    // black key would be 128.
    const Case cases[] = {
        {TesselEditor::kMapVelocityLayers, {60, 60, 0, 127}, {{60, 60, 0, 31}, {60, 60, 32, 63}, {60, 60, 64, 95}, {60, 60, 96, 127}}},
        {TesselEditor::kMapWhiteKeys, {60, 60, 0, 127}, {{60, 60, 0, 127}, {62, 62, 0, 127}, {64, 64, 0, 127}, {65, 65, 0, 127}, {67, 67, 0, 127}}},
        {TesselEditor::kMapBlackKeys, {61, 61, 0, 127}, {{61, 61, 0, 127}, {63, 63, 0, 127}, {66, 66, 0, 127}, {68, 68, 0, 127}, {70, 70, 0, 127}}},
        {TesselEditor::kMapChromatic, {60, 72, 0, 127}, {{60, 60, 0, 127}, {61, 61, 0, 127}, {62, 62, 0, 127}}},
        // The top key stays the top key, in every stepping mode.
        {TesselEditor::kMapChromatic, {127, 127, 0, 127}, {{127, 127, 0, 127}, {127, 127, 0, 127}, {127, 127, 0, 127}}},
        {TesselEditor::kMapWhiteKeys, {124, 124, 0, 127}, {{124, 124, 0, 127}, {125, 125, 0, 127}, {127, 127, 0, 127}, {127, 127, 0, 127}}},
        {TesselEditor::kMapBlackKeys, {123, 123, 0, 127}, {{123, 123, 0, 127}, {126, 126, 0, 127}, {127, 127, 0, 127}}},
        // Stacked and layered files share the range's keys.
        {TesselEditor::kMapStacked, {48, 59, 0, 127}, {{48, 59, 0, 127}, {48, 59, 0, 127}}},
        {TesselEditor::kMapVelocityLayers, {48, 59, 0, 127}, {{48, 59, 0, 63}, {48, 59, 64, 127}}},
    };
    // Each case fills a program of its own, so zones from one case cannot be counted in the next.
    int32_t program = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " from key " + std::to_string(c.range.keyLow));
        VstSamplerPatch* target = sampler->getProgramPatch(program);
        const std::vector<std::string> files = waves("p" + std::to_string(program) + "_", int32_t(c.files.size()));
        ASSERT_TRUE(editor->loadFiles(target, files, c.mode, &c.range, false, false, false));
        // The program is looked up again by index after the import, so the checks look at whatever
        // patch the slot holds now; the index then moves on for the next case.
        target = sampler->getProgramPatch(program++);
        const auto zones = plugintest::zonesByFile(target);
        // Checked first because at() below throws for a file that has no zone.
        ASSERT_EQ(zones.size(), c.files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            const VstSample* zone = zones.at(fs::path(files[i]).filename().string());
            EXPECT_EQ(zone->keyLow, c.files[i].keyLow) << "file " << i;
            EXPECT_EQ(zone->keyHigh, c.files[i].keyHigh) << "file " << i;
            EXPECT_EQ(zone->velocityLow, c.files[i].velocityLow) << "file " << i;
            EXPECT_EQ(zone->velocityHigh, c.files[i].velocityHigh) << "file " << i;
        }
    }
    EXPECT_TRUE(record().alerts.empty());
}

TEST_F(ImportFiles, MoreFilesThanVelocitiesShareTheTopLayer)
{
    const std::vector<std::string> files = waves("layer", 200);
    const Range range{60, 60, 0, 127};
    ASSERT_TRUE(editor->loadFiles(sampler->getProgramPatch(0), files, TesselEditor::kMapVelocityLayers, &range, false,
                                  false, false));
    const auto zones = plugintest::zonesByFile(sampler->getProgramPatch(0));
    ASSERT_EQ(zones.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const VstSample* zone = zones.at(fs::path(files[i]).filename().string());
        // There are 200 files for 128 velocities, so a layer cannot be narrower than one velocity:
        // file 0 gets 0, file 126 gets 126, and the 73 files from 127 to 199 all share 127.
        const int32_t velocity = i < 127 ? int32_t(i) : 127;
        EXPECT_EQ(zone->velocityLow, velocity) << "file " << i;
        EXPECT_EQ(zone->velocityHigh, velocity) << "file " << i;
    }
}

TEST_F(ImportFiles, EachVelocityLayerPlaysItsOwnFile)
{
    // The waves differ only in their period, so the period measured in the output tells which file
    // was played.
    const int32_t periods[] = {40, 60, 80, 120};
    std::vector<std::string> files;
    for (int32_t period : periods)
        files.push_back(wave("period" + std::to_string(period) + ".wav", period));
    const Range range{60, 60, 0, 127};
    ASSERT_TRUE(editor->loadFiles(sampler->getProgramPatch(0), files, TesselEditor::kMapVelocityLayers, &range, false,
                                  false, false));
    // Each velocity lies in the middle of its layer: 16 in 0-31, 48 in 32-63, 80 in 64-95 and 112
    // in 96-127.
    const int32_t velocities[] = {16, 48, 80, 112};
    // The periods are at least 20 frames apart, so a tolerance of 1 cannot mistake one file for
    // another.
    for (int32_t layer = 0; layer < 4; ++layer)
        EXPECT_NEAR(playedPeriod(velocities[layer]), periods[layer], 1.0) << "velocity " << velocities[layer];
}

TEST_F(ImportFiles, ProgramFilesFillTheTargetAndTheNextEmptyPrograms)
{
    // Gives program 0 a sample, so that the three program files saved from it below each carry one
    // sample to count.
    loadSineProgram();
    std::vector<std::string> programs;
    for (const char* name : {"one.fxp", "two.fxp", "three.fxp"}) {
        programs.push_back((fs::path(home.path()) / name).string());
        ASSERT_TRUE(sampler->saveProgramFile(programs.back().c_str(), 0));
    }
    // Program 3 is in use and is passed over; 2, 4 and 5 receive the files.
    const Range keys{40, 40, 0, 127};
    ASSERT_TRUE(editor->loadFiles(sampler->getProgramPatch(3), {wave("kept.wav")}, 0, &keys, false, false, false));
    // Program files are loaded without a key range and with the first flag set, unlike the sample
    // imports in the other tests.
    ASSERT_TRUE(editor->loadFiles(sampler->getProgramPatch(2), programs, 0, nullptr, true, false, false));
    for (int32_t p : {2, 4, 5})
        EXPECT_EQ(sampler->getProgramPatch(p)->getSampleCount(), 1) << "program " << p;
    const auto kept = plugintest::zonesByFile(sampler->getProgramPatch(3));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.begin()->first, "kept.wav");
    // Three files need three programs, so the next empty one stays untouched.
    EXPECT_FALSE(sampler->getProgramPatch(6)->isUsed());
    EXPECT_TRUE(record().alerts.empty());
    // The program being edited is the first target, not the last one filled.
    EXPECT_EQ(sampler->getEditPatch(), sampler->getProgramPatch(2));
}

TEST_F(ImportFiles, AFolderPerFileHoldsEachFileAndTheKeysStillMoveOn)
{
    const std::vector<std::string> files = waves("folder", 3);
    const Range range{60, 60, 0, 127};
    ASSERT_TRUE(editor->loadFiles(sampler->getProgramPatch(0), files, TesselEditor::kMapChromatic, &range, false,
                                  false, true));
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    // With the last flag set, the samples go into child folders and none sits directly in the
    // program.
    EXPECT_EQ(program->getSampleCount(), 0);
    ASSERT_EQ(program->getChildCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const auto zones = plugintest::zonesByFile(program->getChild(i));
        ASSERT_EQ(zones.size(), 1u) << "folder " << i;
        EXPECT_EQ(zones.begin()->first, fs::path(files[size_t(i)]).filename().string());
        // Folder i holds file i, and chromatic mapping still counts across the folders: 60, 61,
        // 62.
        EXPECT_EQ(zones.begin()->second->keyLow, 60 + i);
    }
}

TEST_F(ImportFiles, AFailedFileIsReportedOnceTheStreamingLockIsReleased)
{
    const std::string broken = (fs::path(home.path()) / "broken.wav").string();
    // The content begins like a WAVE file but has nothing usable after that, so the reader has to
    // reject it by content and not by its name.
    plugintest::writeBytes(broken, "RIFF and nothing a reader could use");
    const std::vector<std::string> files{wave("before.wav"), broken, wave("after.wav")};
    const Range range{60, 60, 0, 127};
    // The import as a whole still counts as a success when one of its files fails.
    ASSERT_TRUE(editor->loadFiles(sampler->getProgramPatch(0), files, 0, &range, false, false, false));
    ASSERT_EQ(record().alerts.size(), 1u);
    EXPECT_EQ(record().alerts[0],
              "Cannot import this sample (or program):\n" + broken + "\nThe file is not a WAVE or AIFF file.");
    EXPECT_FALSE(record().pausedAtAlert[0]) << "the alert waited while every instance's disk jobs were paused";
    // The files around it are imported all the same, the later one a key further on.
    const auto zones = plugintest::zonesByFile(sampler->getProgramPatch(0));
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones.at("before.wav")->keyLow, 60);
    EXPECT_EQ(zones.at("after.wav")->keyLow, 62);
    EXPECT_FALSE(synthcommon::Scheduler::JobSchedulerImp::gLockToStopExecution.isPaused());
    // A failed file must not leave the editor in batch mode or the question about missing samples
    // switched off for later loads.
    EXPECT_FALSE(editor->getBatchFlag());
    EXPECT_EQ(askForMissingSamples, 1);
}

TEST_F(ImportFiles, ImportSampleOffersItsKindsAndTakesAProgramFileIntoAnEmptyProgram)
{
    loadSineProgram();
    const std::string program = (fs::path(home.path()) / "piano.fxp").string();
    ASSERT_TRUE(sampler->saveProgramFile(program.c_str(), 0));
    // The replaced file dialog will return this one path.
    record().chosen = {program};
    Range range{48, 48, 0, 127};
    // Program 7 is empty: no import dialog asks where the program goes.
    EXPECT_TRUE(editor->importSamples(sampler->getProgramPatch(7), range, false, false));
    EXPECT_EQ(sampler->getProgramPatch(7)->getSampleCount(), 1);
    ASSERT_EQ(record().dialogTitles.size(), 1u);
    // Titles count programs from 1, so index 7 appears as Program 8.
    EXPECT_EQ(record().dialogTitles[0], "Import Sample(s) into Program 8");
    // The vectors are compared element by element, so the order of the kinds is checked as well as
    // their names.
    const std::vector<std::string> kinds{"Wave File", "AIFC File", "AIFF File", "Tamba4/Tamba9 File", "REX File",
                                         "REX2 File", "Zero-X Groove File", "Tessel Effect Program",
                                         "Tessel Effect Bank"};
    EXPECT_EQ(record().offeredKinds[0], kinds);

    // Drum-script mode offers its one kind; choosing nothing imports nothing and is no failure.
    EXPECT_TRUE(editor->importSamples(sampler->getProgramPatch(9), range, true, false));
    // The first dialog used up the chosen path, so this one returned no files.
    EXPECT_EQ(record().offeredKinds[1], std::vector<std::string>{"Tamba4/Tamba9 File"});
    EXPECT_FALSE(sampler->getProgramPatch(9)->isUsed());
    // A missing target program is a failure, unlike an empty choice, which returned true above.
    EXPECT_FALSE(editor->importSamples(nullptr, range, false, false));
}

} // namespace importfilestest
