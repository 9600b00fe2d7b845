// The conditional-trigger page over a sampler with its full editor: each
// value writes its zone parameter in its range and reads it back, a gesture
// brackets the host parameter that changes, bounds stay in order, the
// formula follows the terms and the grouping, controller items name what
// the controller drives (and nothing for a number the sampler lacks), and
// rule presets go into and out of the edited zone.

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/FString.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsCondTrigController.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/files/PresetTable.h"
#include "sampler/plugin/VsCondTrigPreset.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "tests/sampler/editor/EditorFixture.h"

namespace vscondtrigcontrollertest {

class CondTrigPage : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeFullEditor();
        page = static_cast<VsCondTrigController*>(editor->findController("condtrig", "VsCondTrigController"));
        ASSERT_TRUE(page);
    }
    void TearDown() override
    {
        MidiControllerMap::instance().setDefaults();
        EditorFixture::TearDown();
    }
    UValue* value(const char* name) { return page->getParameter(name); }
    FString text(const char* name)
    {
        FString out;
        if (UValue* v = value(name))
            v->toString(out);
        return out;
    }
    int32_t zoneInt(int32_t parameter, int32_t maximum)
    {
        return normalizedToInt(sampler->getZoneParameter(parameter), 0, maximum);
    }
    int32_t hostIndex(int32_t j) const
    {
        return VstSampler::kFirstZoneParameter + VstSampler::kZoneParametersPerChannel * sampler->getEditChannel() + j;
    }
    TesselFullEditor* editor = nullptr;
    VsCondTrigController* page = nullptr;
};

struct ValueCase
{
    const char* name;
    int32_t value;
    int32_t parameter;
    int32_t stored;
    int32_t maximum;
};

// Every named value, a value other than its default, the zone parameter it
// writes and the integer stored there.
constexpr ValueCase kValues[] = {
    {"condition1", 7, 218, 7, 123},      {"condition2", 121, 219, 121, 123}, {"condition3", 123, 220, 123, 123},
    {"minCond1", 20, 212, 20, 127},      {"minCond2", 30, 213, 30, 127},     {"minCond3", 40, 214, 40, 127},
    {"maxCond1", 100, 215, 100, 127},    {"maxCond2", 90, 216, 90, 127},     {"maxCond3", 80, 217, 80, 127},
    {"playif1", 2, 221, 3, 7},           {"playif2", 4, 222, 4, 7},          {"playif3", 5, 223, 5, 7},
    {"playif4", 7, 224, 7, 7},           {"bool1", 2, 225, 2, 2},            {"bool2", 1, 226, 1, 2},
    {"bool3", 2, 230, 2, 2},             {"logic", 127, 255, 3, 4},
};

TEST_F(CondTrigPage, EachValueWritesItsZoneParameterAndReadsItBack)
{
    loadSineProgram();
    page->update(editor, kVsEditZoneChanged);
    for (const ValueCase& c : kValues) {
        SCOPED_TRACE(c.name);
        UValue* v = value(c.name);
        ASSERT_TRUE(v);
        v->setValueNotify(c.value, true);
        EXPECT_EQ(zoneInt(c.parameter, c.maximum), c.stored);
    }
    // Shown values go; the zone's come back.
    for (const ValueCase& c : kValues)
        value(c.name)->setValue(0);
    page->update(editor, kVsEditZoneChanged);
    for (const ValueCase& c : kValues)
        EXPECT_EQ(value(c.name)->getValue(), c.value) << c.name;
}

TEST_F(CondTrigPage, WithoutAZoneNothingIsChosenAndPresetsAreRefused)
{
    ASSERT_FALSE(sampler->getEditSample());
    page->refresh();
    EXPECT_EQ(value("condition1")->getValue(), 0);
    EXPECT_EQ(value("playif1")->getValue(), -1);
    EXPECT_EQ(value("logic")->getValue(), 124);
    PresetEntry entry("rule", nullptr, 0);
    EXPECT_FALSE(page->onPresetAction(IPresetCallback::kStore, &entry, 0));
    EXPECT_EQ(entry.getObject(), nullptr);
    entry.setObject(new VsCondTrigPreset);
    EXPECT_FALSE(page->onPresetAction(IPresetCallback::kApply, &entry, 0));
}

// A key field's gesture is recorded under its own host parameter, not the first one.
TEST_F(CondTrigPage, AGestureBracketsTheHostParameterThatChanges)
{
    loadSineProgram();
    page->update(editor, kVsEditZoneChanged);
    for (const char* name : {"minCond2", "maxCond3"}) {
        SCOPED_TRACE(name);
        const int32_t parameter = std::strcmp(name, "minCond2") == 0 ? 213 : 217;
        host.editLog.clear();
        UValue* v = value(name);
        v->beginEdit();
        v->setValueNotify(std::strcmp(name, "minCond2") == 0 ? 10 : 110, true);
        v->endEdit();
        ASSERT_GE(host.editLog.size(), 3u);
        EXPECT_EQ(host.editLog.front(), std::make_pair('b', hostIndex(parameter)));
        EXPECT_EQ(host.editLog.back(), std::make_pair('e', hostIndex(parameter)));
        for (const auto& [kind, index] : host.editLog)
            EXPECT_EQ(index, hostIndex(parameter)) << kind;
    }
}

TEST_F(CondTrigPage, BoundsStayInOrderAndWithAltTheOtherFollows)
{
    loadSineProgram();
    page->update(editor, kVsEditZoneChanged);
    value("maxCond1")->setValueNotify(50, true);
    value("minCond1")->setValueNotify(70, true);
    EXPECT_EQ(value("minCond1")->getValue(), 50);
    EXPECT_EQ(zoneInt(212, 127), 50);
    EXPECT_EQ(zoneInt(215, 127), 50);

    platform::injectKeyState(platform::VK_MENU, true);
    value("minCond1")->setValueNotify(70, true);
    EXPECT_EQ(value("minCond1")->getValue(), 70);
    EXPECT_EQ(value("maxCond1")->getValue(), 70);
    EXPECT_EQ(zoneInt(212, 127), 70);
    EXPECT_EQ(zoneInt(215, 127), 70);
    // And the other way round: the upper bound pulls the lower one down.
    value("maxCond1")->setValueNotify(60, true);
    EXPECT_EQ(value("minCond1")->getValue(), 60);
    EXPECT_EQ(zoneInt(212, 127), 60);
    platform::injectKeyState(platform::VK_MENU, false);
    value("maxCond1")->setValueNotify(40, true);
    EXPECT_EQ(value("maxCond1")->getValue(), 60);
    EXPECT_EQ(zoneInt(215, 127), 60);
}

TEST_F(CondTrigPage, BoundsShowNoteNamesForKeysAndNumbersForControllers)
{
    loadSineProgram();
    page->update(editor, kVsEditZoneChanged);
    value("minCond2")->setValueNotify(36, true);
    value("maxCond2")->setValueNotify(36, true);
    value("condition2")->setValueNotify(VsCondTrigController::kKeySwitch, true);
    EXPECT_STREQ(text("condition2").text(), "Key Switch");
    EXPECT_STREQ(text("minCond2").text(), "C  1");
    EXPECT_STREQ(text("maxCond2").text(), "C  1");
    value("condition2")->setValueNotify(7, true);
    EXPECT_STREQ(text("minCond2").text(), "36");
    value("condition2")->setValueNotify(VsCondTrigController::kKeyboardRange, true);
    EXPECT_STREQ(text("maxCond2").text(), "C  1");
}

struct FormulaCase
{
    int32_t layout;
    int32_t terms[3]; // playif2..4
    int32_t operators[3];
    const char* formula;
};

// Terms: 1 "Note On" ... 4 "Pedal Off", 5..7 "Condition 1".."3"; operators 0 "AND", 1 "OR", 2 "AND NOT".
constexpr FormulaCase kFormulas[] = {
    {125, {0, 0, 5}, {0, 0, 0}, "(Note On) AND Condition 1"},
    {124, {2, 3, 7}, {0, 1, 2}, "((Note On AND Note Off) OR Pedal On) AND NOT Condition 3"},
    {124, {2, 0, 0}, {1, 0, 0}, "(Note On OR Note Off)"},
    {125, {5, 6, 0}, {0, 1, 0}, "Note On AND (Condition 1 OR Condition 2)"},
    {126, {5, 0, 6}, {2, 0, 1}, "Note On AND NOT (Condition 1 OR Condition 2)"},
    {127, {5, 6, 7}, {0, 1, 0}, "Note On AND (Condition 1 OR (Condition 2 AND Condition 3))"},
    {128, {0, 6, 7}, {0, 1, 2}, "Note On OR (Condition 2 AND NOT Condition 3)"},
    {128, {0, 0, 4}, {0, 1, 0}, "Note On OR Pedal Off"},
    {127, {0, 0, 0}, {1, 1, 1}, "Note On"},
};

TEST_F(CondTrigPage, TheFormulaJoinsThePresentTermsByTheGrouping)
{
    loadSineProgram();
    page->update(editor, kVsEditZoneChanged);
    value("playif1")->setValueNotify(0, true);
    for (const FormulaCase& c : kFormulas) {
        SCOPED_TRACE(c.formula);
        value("logic")->setValueNotify(c.layout, true);
        for (int32_t i = 0; i < 3; ++i) {
            value((std::string("playif") + char('2' + i)).c_str())->setValueNotify(c.terms[i], true);
            value((std::string("bool") + char('1' + i)).c_str())->setValueNotify(c.operators[i], true);
        }
        EXPECT_STREQ(text("condFormula").text(), c.formula);
    }
    // From the zone, as a zone change shows it.
    page->update(editor, kVsEditZoneChanged);
    EXPECT_STREQ(text("condFormula").text(), kFormulas[std::size(kFormulas) - 1].formula);
}

// The assignment table comes from controllers.ini, which the user edits.
TEST_F(CondTrigPage, ControllerItemsNameTheAssignedParameterAndNothingForANumberTheSamplerLacks)
{
    loadSineProgram();
    MidiControllerMap& map = MidiControllerMap::instance();
    map.clear();
    VsMidiControllerReceiver names(*sampler);
    const int32_t volume = names.findParameter("Volume") >= 0 ? names.findParameter("Volume") : 3;
    std::string volumeName = names.getParameterName(volume);
    ASSERT_TRUE(map.set(7, volume));
    ASSERT_TRUE(map.set(11, 10003));
    ASSERT_TRUE(map.set(12, 10008));
    ASSERT_TRUE(map.set(13, 257));
    page->update(editor, kVsEditZoneChanged);
    UMenu* menu = page->getConditionMenu();
    ASSERT_TRUE(menu);
    const struct
    {
        int32_t controller;
        std::string title;
    } expected[] = {
        {7, "7. MainVolume (" + volumeName + ")"}, {11, "11. Expression (Quick Control 4)"},
        {12, "12. FXControl1"},                     {13, "13. FXControl2"},
        {0, "0. BankSel.MSB"},                      {66, "66. Sostenuto "},
    };
    for (const auto& e : expected)
        EXPECT_STREQ(menu->getItem(3 + e.controller)->getTitle(), e.title.c_str()) << e.controller;
    for (const char* row : {"condition1", "condition2", "condition3"}) {
        value(row)->setValueNotify(7, true);
        EXPECT_STREQ(text(row).text(), expected[0].title.c_str()) << row;
    }
    EXPECT_STREQ(menu->getItem(0)->getTitle(), "Keyboard Range");
    EXPECT_STREQ(menu->getItem(3 + 120)->getTitle(), "120. Contr. 120");
}

TEST_F(CondTrigPage, APresetStoresTheZonesRuleAndAppliesItClamped)
{
    loadSineProgram();
    page->update(editor, kVsEditZoneChanged);
    value("condition1")->setValueNotify(VsCondTrigController::kKeySwitch, true);
    value("maxCond1")->setValueNotify(40, true);
    value("minCond1")->setValueNotify(30, true);
    value("playif3")->setValueNotify(5, true);
    value("bool2")->setValueNotify(2, true);
    value("logic")->setValueNotify(128, true);
    PresetEntry entry("rule", nullptr, 0);
    ASSERT_TRUE(page->onPresetAction(IPresetCallback::kStore, &entry, 0));
    auto* stored = dynamic_cast<VsCondTrigPreset*>(entry.getObject());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->conditions[0].cond, 122);
    EXPECT_EQ(stored->conditions[0].min, 30);
    EXPECT_EQ(stored->conditions[0].max, 40);
    EXPECT_EQ(stored->playIf[0], 1);
    EXPECT_EQ(stored->playIf[2], 5);
    EXPECT_EQ(stored->booleans[1], 2);
    EXPECT_EQ(stored->logic, 4);

    // A preset whose lower bound lies above the zone's upper one, with codes out of range.
    auto* preset = new VsCondTrigPreset;
    preset->conditions[1] = {9, 100, 120};
    preset->conditions[2] = {500, -3, 300};
    preset->playIf[0] = 2;
    preset->playIf[3] = 6;
    preset->logic = 9;
    value("maxCond2")->setValueNotify(50, true);
    entry.setObject(preset);
    ASSERT_TRUE(page->onPresetAction(IPresetCallback::kApply, &entry, 0));
    EXPECT_EQ(zoneInt(219, 123), 9);
    EXPECT_EQ(zoneInt(213, 127), 100);
    EXPECT_EQ(zoneInt(216, 127), 120);
    EXPECT_EQ(zoneInt(220, 123), 123);
    EXPECT_EQ(zoneInt(214, 127), 0);
    EXPECT_EQ(zoneInt(217, 127), 127);
    EXPECT_EQ(zoneInt(218, 123), 0);
    EXPECT_EQ(value("minCond2")->getValue(), 100);
    EXPECT_EQ(value("playif1")->getValue(), 1);
    EXPECT_EQ(value("logic")->getValue(), 128);
    EXPECT_STREQ(text("condFormula").text(), "Note Off AND Condition 2");
    EXPECT_STREQ(text("minCond2").text(), "100");
}

// A new edited zone clears the preset list's choice.
TEST_F(CondTrigPage, AZoneChangeClearsThePresetChoice)
{
    loadSineProgram();
    CPresetController* presets = page->getPresets();
    ASSERT_TRUE(presets);
    EXPECT_EQ(page->getController("presets"), static_cast<IController*>(presets));
    EXPECT_EQ(page->getController("adjust"), nullptr);
    IPresetList* list = presets->getList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->addEntry("ct86 rule", new VsCondTrigPreset));
    const int32_t index = list->findEntry("ct86 rule");
    presets->selectByIndex(index);
    ASSERT_EQ(presets->getCurrent(), index);
    page->update(editor, kVsEditZoneChanged);
    EXPECT_EQ(presets->getCurrent(), -1);
    list->removeEntry(index);
}

} // namespace vscondtrigcontrollertest
