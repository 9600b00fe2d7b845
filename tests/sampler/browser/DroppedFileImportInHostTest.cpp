// Browser nodes of the sampler's own files dragged onto the editor's keyboard
// and program list in the test host's window, as a person drags them through
// the X server (with a window manager and without): WAVs with root keys of
// their own take the keys of the drop, three program files fill program
// slots (alone the next empty ones; behind a sample through the import
// dialog, answered by the test), a bank first in the drop loads the bank
// only, and a zone of a program file comes last in the program, selected.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/editor/VstImportDialog.h"
#include "tests/sampler/browser/EditorDragSupport.h"
#include "tests/sampler/browser/ImportQuestions.h"

namespace droppedfilesinhost {

namespace fs = std::filesystem;

using namespace importquestions;

class DroppedFilesInHost : public droptest::EditorDragFixture
{
protected:
    void SetUp() override
    {
        EditorDragFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        resetQuestions();
        previousAlert = getQuestionAlertFunction();
        setQuestionAlertFunction(&answerAlert);
        getDefaultPool()->removeDefaults("import");
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
        answering = platform::setTimer(nullptr, 0, 10, &answerDialog);
    }
    void TearDown() override
    {
        if (answering)
            platform::killTimer(nullptr, answering);
        if (previousAlert)
            setQuestionAlertFunction(previousAlert);
        getDefaultPool()->removeDefaults("import");
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
        EditorDragFixture::TearDown();
    }
    FQuestionAlertFunction previousAlert = nullptr;
    uintptr_t answering = 0;
};

TEST_F(DroppedFilesInHost, RealInputWavesOnTheKeyboardTakeTheKeysOfTheDrop)
{
    const int32_t key = firstC();
    // Their own root keys lie elsewhere: a keyboard drop lays each zone on its key, rooted there.
    BrowserNode* a = node(wave("a.wav", 70));
    BrowserNode* b = node(wave("b.wav", 71));
    drag({a, b}, keyOnRoot(key, 0.4375));
    ASSERT_TRUE(waitFor([&] { return program(0)->getSampleCount() == 2; })) << program(0)->getSampleCount();
    const auto zones = plugintest::zonesByFile(program(0));
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones.at("a.wav")->keyLow, key);
    EXPECT_EQ(zones.at("a.wav")->keyHigh, key);
    EXPECT_EQ(zones.at("a.wav")->rootKey, key);
    EXPECT_EQ(zones.at("b.wav")->keyLow, key + 1);
    EXPECT_EQ(zones.at("b.wav")->rootKey, key + 1);
    EXPECT_TRUE(gShown.empty()) << "a keyboard drop asks nothing";
}

TEST_F(DroppedFilesInHost, RealInputProgramFilesOnTheListFillSlotsAloneOrThroughTheImportDialog)
{
    const std::vector<BrowserNode*> programs = {node(programFile("alpha.fxp", {{"Alpha", 1}})),
                                                node(programFile("beta.fxp", {{"Beta", 2}})),
                                                node(programFile("gamma.fxp", {{"Gamma", 3}}))};
    // Alone onto an empty program: no question, the programs replace it and the next empty ones.
    drag(programs, rowOnRoot(5));
    ASSERT_TRUE(waitFor([&] { return program(7)->getName() == "Gamma"; })) << program(7)->getName();
    EXPECT_EQ(program(5)->getName(), "Alpha");
    EXPECT_EQ(program(6)->getName(), "Beta");
    EXPECT_EQ(program(6)->getSampleCount(), 2);
    EXPECT_TRUE(gShown.empty());

    // Behind a sample onto the used program: the import dialog, preset to it, sends them to 10 and on, merging.
    std::vector<BrowserNode*> withSample = {node(wave("lead.wav", 60))};
    withSample.insert(withSample.end(), programs.begin(), programs.end());
    gAnswers.assign(1, importAnswer(9, true));
    drag(withSample, rowOnRoot(5));
    ASSERT_TRUE(waitFor([&] { return program(11)->getName() == "Gamma"; })) << program(11)->getName();
    ASSERT_EQ(shownDialogs(), std::vector<std::string>{"simpleImportDialog2"});
    EXPECT_EQ(gShown[0].target, 5);
    const auto merged = plugintest::zonesByFile(program(9));
    EXPECT_EQ(program(9)->getSampleCount(), 2) << "the sample and Alpha's zone";
    EXPECT_TRUE(merged.count("lead.wav"));
    EXPECT_EQ(program(10)->getName(), "Beta");
    EXPECT_EQ(program(5)->getName(), "Alpha");
    EXPECT_EQ(program(5)->getSampleCount(), 1) << "the program dropped on keeps what it had";
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(DroppedFilesInHost, RealInputABankFirstInTheDropLoadsTheBankAndNoAudioFile)
{
    BrowserNode* bank = node(programFile("kits.fxb", {{"One", 1}, {"Two", 2}}, true));
    BrowserNode* audio = node(wave("a.wav", 60));
    drag({bank, audio}, rowOnRoot(3));
    ASSERT_TRUE(waitFor([&] { return program(1)->getName() == "Two"; })) << program(1)->getName();
    EXPECT_EQ(program(0)->getName(), "One");
    EXPECT_EQ(program(1)->getSampleCount(), 2);
    settle();
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
        EXPECT_FALSE(plugintest::zonesByFile(program(p)).count("a.wav")) << "program " << p;
}

TEST_F(DroppedFilesInHost, RealInputAZoneOfAProgramFileComesLastAndSelected)
{
    BrowserNode* file = node(programFile("pads.fxp", {{"Pads", 3}}));
    const std::vector<BrowserNode*> listed = childrenOf(file);
    ASSERT_EQ(listed.size(), 3u);
    ASSERT_TRUE(listed[2]->isA("VstSampleNode"));
    VstSample* source = static_cast<VstSampleNode*>(listed[2])->getZone();
    ASSERT_NE(source, nullptr);
    char sourceName[64] = {};
    source->getName(sourceName);
    for (int32_t z = 0; z < 5; ++z)
        addZone(program(0), ("own " + std::to_string(z)).c_str(), 20 + z);
    const int32_t key = firstC();
    drag({listed[2]}, keyOnRoot(key, 0.5));
    ASSERT_TRUE(waitFor([&] { return program(0)->getSampleCount() == 6; })) << program(0)->getSampleCount();
    VstSample* copy = program(0)->getSample(5);
    char name[64] = {};
    copy->getName(name);
    EXPECT_STREQ(name, sourceName);
    EXPECT_TRUE(copy->flags & VstSample::kSelected);
    EXPECT_EQ(copy->keyLow, key);
    EXPECT_NE(copy, source) << "the program holds a copy";
    for (int32_t z = 0; z < 5; ++z)
        EXPECT_FALSE(program(0)->getSample(z)->flags & VstSample::kSelected) << z;
}

} // namespace droppedfilesinhost
