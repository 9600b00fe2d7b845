// A SoundFont preset opened in the browser and dragged by a person through
// the X server onto the program list of the editor in the test host's window
// (with a window manager and without): the import asks for the target folder
// ("Choose a target folder", answered by the file dialogs of test mode), then
// shows the "Import" dialog, whose OK the person clicks. The program then
// plays the preset's notes at their pitch, its samples written into the
// chosen folder. Cancelling the folder chooser imports nothing; a preset
// that brings nothing says why before anything is asked.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/ImportSettings.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/import/UsfBaseNode.h"
#include "sampler/import/UsfImportContext.h"
#include "tests/sampler/browser/EditorDragSupport.h"
#include "tests/sampler/editor/DialogSteps.h"
#include "tests/sampler/import/Sf2TestFile.h"
#include "tests/support/FolderChooserAnswer.h"
#include "tests/support/RecordedAlerts.h"
#include "framework/persistence/FAlertHook.h"

namespace soundfontdropinhost {

namespace fs = std::filesystem;
using Steps = editortest::DialogSteps;

class SoundFontDropInHostRealInput : public droptest::EditorDragFixture
{
protected:
    void SetUp() override
    {
        EditorDragFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(registerUsfFileKinds());
        // As a person runs it: the chooser and the options are asked.
        ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
        chooser = std::make_unique<testsupport::FolderChooserAnswer>("");
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
        getImportTargetFolder().setPathWithKind("", kPathFolder);
        usfRememberedTargetFolder().setPath(nullptr);
        target = folder / "imported";
        fs::create_directories(target);
        sf2test::writeFile(folder.string(), "sine.sf2", sf2test::sineLeadFont());
        BrowserNode* file = node((folder / "sine.sf2").string());
        ASSERT_TRUE(file);
        const std::vector<BrowserNode*> presets = childrenOf(file);
        ASSERT_EQ(presets.size(), 1u);
        preset = presets[0];
    }
    void TearDown() override
    {
        chooser.reset();
        ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
        getImportTargetFolder().setPathWithKind("", kPathFolder);
        usfRememberedTargetFolder().setPath(nullptr);
        EditorDragFixture::TearDown();
    }

    // The pitch program `number` plays on the key, 0 when it stays silent.
    double playedHertz(int32_t number, int32_t key)
    {
        host.sendMidi({{0, 0xC0, uint8_t(number), 0}});
        return EditorDragFixture::playedHertz(key);
    }
    static double cents(double played, double wanted) { return 1200.0 * std::log2(played / wanted); }
    int32_t wavFilesIn(const fs::path& where)
    {
        int32_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(where))
            count += entry.path().extension() == ".wav";
        return count;
    }

    fs::path target;
    BrowserNode* preset = nullptr;
    std::unique_ptr<testsupport::FolderChooserAnswer> chooser;
};

TEST_F(SoundFontDropInHostRealInput, APresetDroppedOnTheListAsksFolderAndOptionsAndPlaysAtItsPitch)
{
    chooser->answerWith(target.string());
    int32_t proposed = -1;
    VstImportDialog* shown = nullptr;
    auto front = [&] {
        UWindow* open = Steps::frontModalWindow();
        IController* owner = open ? open->getController() : nullptr;
        shown = owner ? cmCast<VstImportDialog>(owner->getObject()) : nullptr;
        return shown;
    };
    Steps::start({{[&] { return front() && editortest::dialogShownOnX(x, *shown); },
                   [&] {
                       proposed = shown->getTargetIndex();
                       editortest::clickDialogValue(x, *shown, "ok");
                   }}});
    drag({preset}, rowOnRoot(2));
    ASSERT_TRUE(waitFor([&] { return program(2)->getTotalSampleCount() > 0; })) << "the drop imported nothing";
    EXPECT_FALSE(Steps::timedOut) << "the Import dialog never showed";
    EXPECT_EQ(chooser->titles(), std::vector<std::string>{"Choose a target folder"});
    EXPECT_EQ(proposed, 2) << "the dialog proposes the program dropped on";
    EXPECT_GT(wavFilesIn(target), 0) << "the samples are written into the chosen folder";
    const FString remembered = getImportTargetFolder().getFullPathText();
    EXPECT_EQ(fs::path(remembered.text()), target) << "the chosen folder is remembered";

    for (const int32_t key : {69, 57, 81}) {
        SCOPED_TRACE(key);
        const double wanted = 441.0 * std::pow(2.0, (key - 69) / 12.0);
        const double hertz = playedHertz(2, key);
        ASSERT_GT(hertz, 0.0) << "silent";
        EXPECT_NEAR(cents(hertz, wanted), 0.0, 5.0) << hertz << " Hz";
    }
}

TEST_F(SoundFontDropInHostRealInput, ACancelledFolderChooserImportsNothing)
{
    drag({preset}, rowOnRoot(2));
    ASSERT_TRUE(waitFor([&] { return !chooser->titles().empty(); })) << "no folder was asked for";
    settle();
    EXPECT_EQ(program(2)->getTotalSampleCount(), 0);
    EXPECT_EQ(wavFilesIn(target), 0);
    EXPECT_EQ(Steps::frontModalWindow(), nullptr) << "no Import dialog after a cancel";
}

TEST_F(SoundFontDropInHostRealInput, APresetWhoseSamplesAreAllLostSaysWhyAndAsksNothing)
{
    sf2test::File font;
    font.samples = {{"Gone", 1500, 9000, 1600, 1700}}; // past the 2048 points the file holds
    font.instruments = {{"Gone", {{sf2test::sampleId(0)}}}};
    font.presets = {{"Lost", 0, 0, {{sf2test::instrumentId(0)}}}};
    sf2test::writeFile(folder.string(), "lost.sf2", font.build());
    BrowserNode* file = node((folder / "lost.sf2").string());
    ASSERT_TRUE(file);
    const std::vector<BrowserNode*> presets = childrenOf(file);
    ASSERT_EQ(presets.size(), 1u);
    chooser->answerWith(target.string());
    testsupport::recordAlerts();
    drag({presets[0]}, rowOnRoot(2));
    const bool told = waitFor([] { return !testsupport::recordedAlerts().empty(); });
    const std::vector<std::string> alerts = testsupport::recordedAlerts();
    setQuestionAlertFunction(nullptr);
    ASSERT_TRUE(told) << "the drop said nothing";
    EXPECT_EQ(alerts, std::vector<std::string>{"Nothing could be imported:\nProgram \"Lost\" left out: sample \"Gone\" "
                                               "lies beyond the file's sample data"});
    EXPECT_TRUE(chooser->titles().empty()) << "a folder was asked for an import of nothing";
    EXPECT_EQ(Steps::frontModalWindow(), nullptr) << "the Import dialog showed";
    EXPECT_EQ(program(2)->getTotalSampleCount(), 0);
}

} // namespace soundfontdropinhost
