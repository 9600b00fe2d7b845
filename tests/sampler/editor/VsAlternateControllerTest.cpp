// The alternate page over a real program and Tessel's skin: the steps its
// buttons make, order and remove, a long list read from a program, and the
// notes the sampler then plays with the lit step following them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UValue.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Window.h"
#include "sampler/editor/VsAlternateController.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/AlternateProgram.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/NotePeaks.h"

namespace alternatepagetest {

namespace fs = std::filesystem;
using alternatetest::SwitchedZone;
constexpr int32_t kBlock = 512;

std::vector<std::string> alerts;
int32_t recordAlert(const char* message, const char*, const char*, const char*, bool*)
{
    alerts.emplace_back(message ? message : "");
    return 1;
}

class AlternatePage : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        alerts.clear();
        previousAlert = getQuestionAlertFunction();
        setQuestionAlertFunction(&recordAlert);
        editor = makeFullEditor(44100.0f, kBlock);
        ASSERT_TRUE(editor->createController());
        page = static_cast<VsAlternateController*>(editor->findController("alternate", "VsAlternateController"));
        ASSERT_TRUE(page);
    }
    void TearDown() override
    {
        for (UView* view : views)
            view->release();
        views.clear();
        platform::injectKeyState(platform::VK_CONTROL, false);
        setQuestionAlertFunction(previousAlert);
        EditorFixture::TearDown();
    }
    void load(const std::vector<SwitchedZone>& zones, const std::vector<std::pair<std::string, int32_t>>& steps = {})
    {
        const std::vector<uint8_t> chunk = alternatetest::switchedProgramChunk(home.path(), zones, steps);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        program = sampler->getProgramPatch(0);
        ASSERT_TRUE(program && program->getChildCount() == 1);
        ASSERT_EQ(sampler->getEditPatch() ? sampler->getEditPatch()->getProgramPatch() : nullptr, program);
    }
    // The page's panel as the sound page builds it.
    UView* buildPanel()
    {
        UView* panel = wizard.createViewFromTemplate("sound:alternate", editor, nullptr);
        if (panel)
            views.push_back(panel);
        return panel;
    }
    void press(const char* name, bool ctrl = false)
    {
        // The key state as a button message reads it.
        platform::injectKeyState(platform::VK_CONTROL, ctrl);
        controller->updateModifiers();
        UValue* button = page->getParameter(name);
        ASSERT_NE(button, nullptr) << name;
        button->setValueNotify(1, true);
        button->setValue(0);
        platform::injectKeyState(platform::VK_CONTROL, false);
        controller->updateModifiers();
    }
    UValue* row(const char* stem, int32_t n)
    {
        return page->getStepValues().getValue((stem + std::to_string(n)).c_str());
    }
    std::vector<std::pair<std::string, int32_t>> steps() const
    {
        std::vector<std::pair<std::string, int32_t>> out;
        if (const Alternate* a = program->getAlternate(false))
            for (int32_t i = 0; i < a->getCount(); ++i)
                out.emplace_back(a->getStep(i)->name, a->getStep(i)->keyswitch);
        return out;
    }
    // The row whose lamp is lit, 0 for none, -1 for more than one.
    int32_t litRow()
    {
        int32_t lit = 0;
        for (int32_t n = 1; n <= page->countRows(); ++n)
            if (UValue* lamp = row("stepSelect", n); lamp && lamp->getValue())
                lit = lit ? -1 : n;
        return lit;
    }

    FQuestionAlertFunction previousAlert = nullptr;
    TesselFullEditor* editor = nullptr;
    VsAlternateController* page = nullptr;
    VstSamplerPatch* program = nullptr;
    std::vector<UView*> views;
};

// "add" without a selected folder names the step "Default_n" and keys it one
// above the last step, never past 127; with a selected folder it takes the
// folder's name and its first zone's key switch.
TEST_F(AlternatePage, AddNamesAndKeysTheNewStep)
{
    load({{"Soft", 24, 0.1}, {"Hard", 40, 0.3}});
    ASSERT_NE(buildPanel(), nullptr);
    EXPECT_FALSE(page->getParameter("remove")->isEnabled()) << "no alternate yet";
    EXPECT_TRUE(page->getParameter("add")->isEnabled());
    const struct
    {
        int32_t lastKey; // typed into the last row first; -1 leaves it
        bool folderSelected;
        const char* name;
        int32_t key;
    } cases[] = {{-1, false, "Default_1", 0},
                 {60, false, "Default_2", 61},
                 {127, false, "Default_3", 127},
                 {127, true, "Strings", 24}};
    for (const auto& c : cases) {
        const int32_t count = int32_t(steps().size());
        if (c.lastKey >= 0)
            row("stepKeyswitch", count)->setValueNotify(c.lastKey, true);
        program->getChild(0)->setSelected(c.folderSelected);
        press("add");
        const auto now = steps();
        ASSERT_EQ(int32_t(now.size()), count + 1) << c.name;
        EXPECT_EQ(now.back().first, c.name);
        EXPECT_EQ(now.back().second, c.key) << c.name;
        EXPECT_EQ(page->countRows(), count + 1);
        EXPECT_EQ(litRow(), count + 1) << "the new step is the current one";
    }
    EXPECT_TRUE(page->getParameter("remove")->isEnabled());
    // Renaming a row renames its step and makes it current.
    row("stepName", 2)->setTextNotify("Legato", true);
    EXPECT_EQ(steps()[1].first, "Legato");
    EXPECT_EQ(program->getAlternate(false)->current, 1);
    EXPECT_EQ(litRow(), 2);
}

// One step named after the folder (its first key switch), one after the zone
// of the second; run again nothing is added and nothing is said. Without any
// key-switch zone it says so and changes nothing.
TEST_F(AlternatePage, AddAutomaticMakesStepsFromTheFoldersKeySwitches)
{
    load({{"Soft", 24, 0.1}, {"Hard", 25, 0.3}});
    ASSERT_NE(buildPanel(), nullptr);
    press("addAutomatic");
    const std::vector<std::pair<std::string, int32_t>> made = {{"Strings", 24}, {"Hard", 25}};
    EXPECT_EQ(steps(), made);
    EXPECT_TRUE(program->getAlternate(false)->enabled);
    EXPECT_NE(program->getPlayingAlternate(), nullptr) << "the voices got the enabled alternate";
    EXPECT_EQ(page->getParameter("enable")->getValue(), 1);
    EXPECT_EQ(page->countRows(), 2);
    EXPECT_TRUE(alerts.empty());
    press("addAutomatic");
    EXPECT_EQ(steps(), made);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    VstSamplerPatch* strings = program->getChild(0);
    for (int32_t z = 0; z < strings->getSampleCount(); ++z)
        strings->getSample(z)->triggerController[0] = 0;
    press("addAutomatic");
    EXPECT_EQ(steps(), made);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], VsAlternateController::kNothingFound);
}

// Moving stops at the ends; Ctrl moves to an end; Ctrl with "remove" empties
// the list and leaves only the two adding buttons enabled.
TEST_F(AlternatePage, MoveStopsAtTheEndsAndCtrlRemoveEmptiesTheList)
{
    load({{"Soft", 24, 0.1}}, {{"a", 24}, {"b", 25}, {"c", 26}});
    ASSERT_NE(buildPanel(), nullptr);
    using Steps = std::vector<std::pair<std::string, int32_t>>;
    const Steps start = {{"a", 24}, {"b", 25}, {"c", 26}};
    ASSERT_EQ(steps(), start);
    row("stepSelect", 1)->setValueNotify(1, true);
    press("moveUp");
    EXPECT_EQ(steps(), start) << "the first step went up";
    press("moveDown", true);
    EXPECT_EQ(steps(), (Steps{{"b", 25}, {"c", 26}, {"a", 24}}));
    EXPECT_EQ(litRow(), 3) << "the moved step stays current";
    press("moveDown");
    EXPECT_EQ(steps(), (Steps{{"b", 25}, {"c", 26}, {"a", 24}})) << "the last step went down";
    press("moveUp");
    EXPECT_EQ(steps(), (Steps{{"b", 25}, {"a", 24}, {"c", 26}}));
    press("remove");
    EXPECT_EQ(steps(), (Steps{{"b", 25}, {"c", 26}}));
    press("remove", true);
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(page->countRows(), 0);
    EXPECT_EQ(page->getStepList(0)->getClient()->getSubViews().size(), 0u);
    for (const char* name : {"remove", "moveUp", "moveDown", "test", "enable", "minTime", "resetKey"})
        EXPECT_FALSE(page->getParameter(name)->isEnabled()) << name;
    EXPECT_TRUE(page->getParameter("add")->isEnabled());
    EXPECT_TRUE(page->getParameter("addAutomatic")->isEnabled());
}

// A program's alternate of 5000 steps: both lists show the first 999 steps,
// every row value its own tag, a third list is refused, and the buttons add
// nothing more.
TEST_F(AlternatePage, ALongAlternateShows999RowsWithTagsOfTheirOwn)
{
    std::vector<std::pair<std::string, int32_t>> many;
    for (int32_t i = 1; i <= 5000; ++i)
        many.emplace_back("s" + std::to_string(i), i % 128);
    load({{"Soft", 24, 0.1}}, many);
    ASSERT_EQ(steps().size(), 5000u);
    ASSERT_NE(buildPanel(), nullptr);
    ASSERT_NE(buildPanel(), nullptr);
    UIViewElement third;
    third.setName("alternateSlots");
    EXPECT_EQ(page->createView(&third, nullptr), nullptr) << "a third list";
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_NE(page->getStepList(i), nullptr);
        EXPECT_EQ(page->getStepList(i)->getClient()->getSubViews().size(), size_t(VsAlternateController::kMaxRows));
    }
    EXPECT_EQ(page->countRows(), VsAlternateController::kMaxRows);
    std::set<int32_t> tags;
    int32_t tagged = 0;
    UValueContainer& values = page->getStepValues();
    for (int32_t i = 0; i < values.countValues(); ++i)
        if (auto* v = cmCast<UValue>(values.getValueAt(i)); v && v->getTag() != 0) {
            ++tagged;
            tags.insert(v->getTag());
        }
    EXPECT_EQ(tagged, 3 * VsAlternateController::kMaxRows);
    EXPECT_EQ(int32_t(tags.size()), tagged) << "two row values share a tag";
    FString text;
    row("stepName", 999)->toString(text);
    EXPECT_STREQ(text.text(), "s999");
    EXPECT_EQ(row("stepName", 1000), nullptr);
    row("stepName", 999)->setTextNotify("last", true);
    EXPECT_EQ(steps()[998].first, "last");
    EXPECT_EQ(steps()[999].first, "s1000");
    program->getChild(0)->setSelected(true);
    press("add");
    press("addAutomatic");
    EXPECT_EQ(steps().size(), 5000u);
}

// Notes in mode 0 play the steps' zones in turn (each step its own level);
// after the idle pass the lit lamp is the step that played.
TEST_F(AlternatePage, NotesPlayTheStepsInTurnAndTheLampFollows)
{
    load({{"Soft", 24, 0.1}, {"Mid", 25, 0.3}, {"Loud", 26, 0.6}},
         {{"Strings", 24}, {"Mid", 25}, {"Loud", 26}});
    ASSERT_NE(buildPanel(), nullptr);
    for (int tries = 0; tries < 200; ++tries) {
        bool loaded = true;
        for (int32_t z = 0; z < 3; ++z)
            if (VstSample* zone = program->getChild(0)->getSample(z); !(zone->audioFile && zone->loaded))
                loaded = false;
        if (loaded)
            break;
        host.render(kBlock);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto played = [this] {
        const std::vector<float> peaks = editortest::notePeaks(host, 4, 4, kBlock);
        for (int b = 0; b < 200 && editortest::blockPeak(host.outputs()[0]) > 1e-6f; ++b)
            host.render(kBlock);
        return peaks[3];
    };
    float levels[4] = {};
    int32_t lit[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        levels[i] = played();
        pump();
        lit[i] = litRow();
    }
    EXPECT_GT(levels[0], 0.01f);
    EXPECT_GT(levels[1], levels[0] * 2.0f);
    EXPECT_GT(levels[2], levels[1] * 1.5f);
    EXPECT_NEAR(levels[3], levels[0], levels[0] * 0.1f) << "the fourth note starts again at the first step";
    EXPECT_EQ(lit[0], 1);
    EXPECT_EQ(lit[1], 2);
    EXPECT_EQ(lit[2], 3);
    EXPECT_EQ(lit[3], 1);
    // An edit goes on from where the voices are: "test" advances past the
    // step that played last, not past the one the page last set.
    press("test");
    EXPECT_EQ(litRow(), 2);
    EXPECT_NEAR(played(), levels[2], levels[2] * 0.1f) << "after \"test\" the next note did not play the third step";
}

} // namespace alternatepagetest
