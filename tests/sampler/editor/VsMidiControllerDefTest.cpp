// The MIDI controller table: its controller names, assignments that keep one
// controller per parameter, the list a click opens, how it looks on a page,
// and a controller sent through the test host driving the target it was
// given in the table.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/controls/UStringList.h"
#include "sampler/editor/VsMidiControllerDef.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"

namespace {

// The process-wide table comes back to its defaults after each test.
class MidiMatrix : public editortest::EditorFixture
{
protected:
    // The map is one object for the whole process, so an assignment left behind would show up in
    // the rows and target lookups of the next test.
    void TearDown() override
    {
        MidiControllerMap::instance().setDefaults();
        EditorFixture::TearDown();
    }
    // Builds the full editor only when no sampler exists yet, because the receiver needs one to
    // refer to. The fixture keeps ownership of the returned table, and a second call destroys the
    // one handed out before.
    VsMidiControllerDef* makeDefinition()
    {
        if (!sampler)
            makeFullEditor();
        definition = std::make_unique<VsMidiControllerDef>(nullptr, new VsMidiControllerReceiver(*sampler));
        return definition.get();
    }
    std::unique_ptr<VsMidiControllerDef> definition;
};

TEST_F(MidiMatrix, ControllersShowTheirNumberAndName)
{
    // Covers named controllers, numbers without a name of their own, which read "Contr. n", both
    // ends of the range (0 and 127) and the first value outside each end, which gives "-". The
    // trailing blanks in "Sostenuto " and "Data Incr " belong to the expected text.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0. BankSel.MSB"},   {3, "3. Contr. 3"},        {7, "7. MainVolume"},  {20, "20. Contr. 20"},
        {31, "31. Contr. 31"},   {64, "64. Damper Ped"},    {66, "66. Sostenuto "}, {79, "79. SoundCont 10"},
        {96, "96. Data Incr "},  {102, "102. Contr. 102"},  {127, "127. PolyModeOn"}, {-1, "-"},
        {128, "-"},
    };
    for (const auto& [controller, text] : cases)
        EXPECT_STREQ(VsMidiControllerDef::controllerText(controller).text(), text) << controller;
}

TEST_F(MidiMatrix, AControllerGivenToASecondTargetLeavesTheFirst)
{
    VsMidiControllerDef* table = makeDefinition();
    ASSERT_GT(table->getRowCount(), 2);
    // The second argument is a position in the list, not a controller number: position 0 is "Not
    // assigned", so controller n sits at n + 1. Position 8 here gives controller 7.
    table->choose(0, 7 + 1);
    EXPECT_EQ(table->getController(0), 7);
    table->choose(1, 7 + 1);
    EXPECT_EQ(table->getController(0), -1) << "A lost controller 7 to B";
    EXPECT_EQ(table->getController(1), 7);
    EXPECT_STREQ(VsMidiControllerDef::controllerText(table->getController(0)).text(), "-");
    EXPECT_STREQ(VsMidiControllerDef::controllerText(table->getController(1)).text(), "7. MainVolume");
    // Counts over the whole table, so a copy of controller 7 in a row other than these two would
    // fail as well.
    int32_t shown = 0;
    for (int32_t row = 0; row < table->getRowCount(); ++row)
        shown += table->getController(row) == 7;
    EXPECT_EQ(shown, 1);
    // "Not assigned".
    table->choose(1, 0);
    EXPECT_EQ(table->getController(1), -1);
    // The lookup from controller to target has to be cleared along with the row.
    EXPECT_EQ(MidiControllerMap::instance().getTarget(7), -1);
    // Rows outside the list change nothing.
    table->choose(table->getRowCount(), 3);
    table->choose(-1, 3);
    // List position 3 stands for controller 2, so that is the one that must still have no target.
    EXPECT_EQ(MidiControllerMap::instance().getTarget(2), -1);
}

TEST_F(MidiMatrix, TheListOpensOnTheTargetsController)
{
    VsMidiControllerDef* table = makeDefinition();
    table->choose(2, 64 + 1);
    UStringList* list = table->makeChooser(2, 120);
    ASSERT_NE(list, nullptr);
    // 128 controllers plus "Not assigned" at the top, which puts controller 64 at index 65.
    EXPECT_EQ(list->getStringCount(), 129);
    EXPECT_EQ(list->getSelectedIndex(), 65);
    EXPECT_STREQ(list->getStringAt(list->getSelectedIndex()), "64. Damper Ped");
    // The caller has to release each list it gets from makeChooser.
    list->release();
    table->choose(2, 0);
    list = table->makeChooser(2, 120);
    EXPECT_STREQ(list->getStringAt(list->getSelectedIndex()), "Not assigned");
    list->release();
    EXPECT_EQ(table->makeChooser(table->getRowCount(), 120), nullptr);
}

TEST_F(MidiMatrix, TheTableOnAPageOfTheEditor)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TesselFullEditor* editor = makeFullEditor();
    // Starts the picture from the defaults, so that the assignment below is the only difference
    // from them.
    MidiControllerMap::instance().setDefaults();
    MidiControllerMap::instance().assign(MidiControllerMap::kStandardList[1].parameter, 7);
    ASSERT_EQ(host.openEditor(), 1);
    sampler->setReceiveMidiControllers(true);
    editor->showPage(TesselEditor::kOptionsPage);
    // The options page builds the table; the picture is the table alone.
    const platform::Bitmap shown = shownInHost();
    const int32_t left = 272, top = 52 + 180, width = 248, height = 200;
    // The copy reads rows 232 to 431 of the host's picture, so a shorter one has to stop the test
    // here.
    ASSERT_GE(shown.height(), top + height);
    platform::Bitmap table(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            table.at(x, y) = shown.at(left + x, top + y);
    fieldtest::matchReferencePicture(table, "midi-controllers.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    host.closeEditor();
}

TEST_F(MidiMatrix, AControllerSentThroughTheHostDrivesItsTarget)
{
    VsMidiControllerDef* table = makeDefinition();
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    // The wave has to be on disk under this path before the chunk that refers to it is built and
    // loaded.
    plugintest::writeBytes(wave, plugintest::sineWave(4000));
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
    // Index 1 makes effSetChunk load a single program instead of a bank.
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    VstSample* zone = sampler->getProgramPatch(0)->getSample(0);
    ASSERT_NE(zone, nullptr);
    // Table rows follow the standard list, so a and b are the parameters behind rows 0 and 1.
    const int32_t a = MidiControllerMap::kStandardList[0].parameter;
    const int32_t b = MidiControllerMap::kStandardList[1].parameter;
    table->choose(0, 7 + 1);
    table->choose(1, 7 + 1);
    const float aBefore = zone->getParameter(a);
    const float bBefore = zone->getParameter(b);
    // Picks a value far from the present one, so that a parameter that never moved cannot pass:
    // from 0.8 it sends 10, about 0.08, and from 0.3 it sends 120, about 0.94.
    const uint8_t sent = bBefore > 0.5f ? 10 : 120;
    // Status 0xB0 is a control change on the first MIDI channel.
    host.sendMidi({{0, 0xB0, 7, sent}});
    host.render(64);
    host.dispatch(vst::effIdle);
    EXPECT_NEAR(zone->getParameter(b), sent / 127.0f, 0.01f) << "CC 7 drives B";
    EXPECT_FLOAT_EQ(zone->getParameter(a), aBefore) << "and no longer A";
}

} // namespace
