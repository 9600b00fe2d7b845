// The effect panels: choosing effects and presets for the slots, the shown
// parameter panel, the program effects' routing of the zones, the send
// effects heard through the test host, typed parameter values and stored
// presets, and the panels' shared menus outliving none of their users.

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UView.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsEffectParamController.h"
#include "sampler/editor/VsEffectsController.h"
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/Voicer.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/XTestInput.h"

namespace effectstest {

// Drives the panels the way a user would: a test looks up a panel in a full editor, sets one of
// its named values with updateValue or setText, and reads back the effect in the panel's row, the
// panel's other values, or the sound rendered by the host. The editor has to be made before a
// panel is looked up, and a program loaded before a note is played. Names count slots from 1 while
// the rows count from 0. The preset table, the "General" settings and the shared effect menus are
// reached from outside the fixture, so a test sets or empties what it relies on itself.
constexpr int32_t kBlock = 512;

using editortest::registryIndex;

// The effect presets the panels list: the "Effects" section of the plug-in's
// table, emptied again at the end.
class EffectPresets
{
public:
    // The section has to exist before the registry is pointed at it, and the effects have to be
    // registered before add() can create one by name. Tests make this object a local before the
    // editor, so its destructor runs at the end of the test body, ahead of the fixture's teardown.
    EffectPresets()
    {
        VsEffectRegistry::registerAll();
        table.registerSection(kSection, "Effects", VsEffectPreset::create);
        VsEffectRegistry::setPresetRow(&table, kSection);
    }
    ~EffectPresets()
    {
        // Entry 0 is removed until the count reaches zero, since the entries behind it move down.
        // The table is a single instance for the process: a preset left in it would show up in a
        // later test that expects "(Default)".
        while (table.getCount(kSection) > 0)
            table.removeEntry(kSection, 0);
    }
    // A preset of the effect with every parameter at the value.
    void add(const char* effect, const char* name, float value)
    {
        VsEffect* e = VsEffectRegistry::createEffectByName(effect);
        // A failed ASSERT returns from add() alone; the calling test goes on, without the preset.
        ASSERT_NE(e, nullptr);
        auto* preset = new VsEffectPreset;
        for (int32_t i = 0; i < e->getNumParameters(); ++i)
            e->setParameter(i, value);
        // The preset takes the parameters as they stand now, so this comes after the loop that
        // sets them and before the effect is released.
        e->makePreset(*preset);
        e->release();
        // The table is handed the pointer and nothing here deletes the preset. Entries are listed
        // in the order they are added, which the tests use as the preset's position.
        ASSERT_NE(table.addEntry(kSection, name, preset), nullptr);
    }
    // Registering, filling, counting and emptying go by this one number, so they have to stay on
    // the same section.
    static constexpr int32_t kSection = 4;
    PresetTable& table = PresetTable::instance();
};

// Adds to the editor fixture what the panel tests share: lookup by panel and slot number, a
// stand-alone parameter view, and recording of a played note.
class EffectsPage : public editortest::EditorFixture
{
protected:
    TesselFullEditor* makeFullEditor()
    {
        editor = EditorFixture::makeFullEditor(44100.0f, kBlock);
        return editor;
    }
    void loadSineProgram()
    {
        EditorFixture::loadSineProgram(kBlock);
        pump();
    }
    VsEffectsController* panel(const char* name)
    {
        // The cast is unchecked, so the class name asked for has to be the class cast to. The
        // editor pointer is used directly: makeFullEditor() must have run.
        return static_cast<VsEffectsController*>(editor->findController(name, "VsEffectsController"));
    }
    static UValue* value(VsEffectsController* p, const char* stem, int32_t n)
    {
        // Joins stem and slot, so "fxMenu" and 2 give "fxMenu2", which belongs to getEffect(1) of
        // the row. The joined string lives until the call returns, long enough for the lookup.
        return p->getParameter((stem + std::to_string(n)).c_str());
    }
    static std::string text(UValue* v)
    {
        // The text is copied into a std::string on return, because the FString it was written to
        // ends with this function.
        FString out;
        v->toString(out);
        return out.text();
    }
    // The parameter view the skin asks the panel for.
    static UView* makeParamView(VsEffectsController* p)
    {
        // Imitates the skin's element: a name and a size of 376 by 212 at the origin. The caller
        // releases the view it gets; while that view lives, the same panel answers a second
        // request with null.
        UIViewElement element;
        element.setName("paramView");
        FTypes::Rect r{};
        r.right = 376;
        r.bottom = 212;
        element.setRect(r);
        return p->createView(&element, nullptr);
    }
    // A note held for `held` blocks, then `after` blocks more; all of channel 0.
    std::vector<float> play(int32_t key, int32_t held, int32_t after = 0)
    {
        // Returns held + after blocks: play(60, 8, 40) gives 48 * 512 = 24576 samples, about 0.56
        // seconds at 44100 Hz. What is rendered after that, to let the sampler fall silent, is not
        // part of the result.
        std::vector<float> out;
        host.sendMidi({{0, 0x90, uint8_t(key), 100}});
        for (int32_t b = 0; b < held + after; ++b) {
            // The note-off goes out before block number `held` is rendered, so exactly `held`
            // blocks sound with the key down. With after == 0 the loop ends before it gets here,
            // and the note-off is sent behind the loop instead.
            if (b == held)
                host.sendMidi({{0, 0x80, uint8_t(key), 0}});
            host.render(kBlock);
            out.insert(out.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        if (after == 0)
            host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        // Waits for the voices to end, at most 200 blocks, so that a hanging voice cannot stall
        // the test. An effect's tail outlasts its voices, hence the further 50 blocks, about 0.58
        // seconds.
        for (int b = 0; b < 200 && sampler->getVoicer()->getActiveCount() > 0; ++b)
            host.render(kBlock);
        // Let tails die away before the next note.
        for (int b = 0; b < 50; ++b)
            host.render(kBlock);
        return out;
    }
    static float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        // Compares as far as the shorter recording reaches. An empty one gives 0, so callers also
        // check that something was heard.
        float d = 0.0f;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            d = std::max(d, std::fabs(a[i] - b[i]));
        return d;
    }

    // Null until makeFullEditor() sets it.
    TesselFullEditor* editor = nullptr;
};

TEST_F(EffectsPage, APresetChosenByItsMenuTagFillsTheSlotAndLightsIt)
{
    EffectPresets presets;
    presets.add("Delay", "Short", 0.25f);
    presets.add("Delay", "Long", 0.75f);
    makeFullEditor();
    VsEffectsController* inserts = panel("insertFx");
    ASSERT_NE(inserts, nullptr);
    ASSERT_NE(inserts->getRow(), nullptr);
    const int32_t delay = registryIndex("Delay");
    ASSERT_GE(delay, 0);

    // The chooser lists the stored presets under their effect, else "(Default)".
    UMenu* chooser = VsEffectMenus::current()->getChooser();
    EXPECT_STREQ(chooser->getItem(0)->getTitle(), "No Effect");
    EXPECT_EQ(chooser->getItem(0)->getTag(), VsEffectMenus::kNoEffect);
    UMenu* delayMenu = nullptr;
    UMenu* other = nullptr;
    // "No Effect" has no submenu and is passed over. The first submenu other than Delay's stands
    // for an effect without stored presets.
    for (int32_t i = 0; i < chooser->countEntries(); ++i)
        if (UMenu* sub = chooser->getItem(i)->getSubMenu()) {
            if (std::strcmp(sub->getTitle(), "Delay") == 0)
                delayMenu = sub;
            else if (!other)
                other = sub;
        }
    ASSERT_NE(delayMenu, nullptr);
    ASSERT_EQ(delayMenu->countEntries(), 2);
    EXPECT_STREQ(delayMenu->getItem(1)->getTitle(), "Long");
    // A tag carries both the effect and the preset: the first preset has the bare registry index
    // as its tag, the second adds kPresetShift. "Long" was added second.
    EXPECT_EQ(delayMenu->getItem(1)->getTag(), VsEffectMenus::kPresetShift + delay);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->getItem(0)->getTitle(), "(Default)");

    value(inserts, "fxMenu", 2)->updateValue(delayMenu->getItem(1)->getTag());
    // Slot 2 of the names is index 1 of the row. The pointer is kept for the rest of the test, as
    // presets applied later change this same effect instead of putting a new one in the slot.
    VsEffect* effect = inserts->getRow()->getEffect(1);
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->getName(), "Delay");
    for (int32_t i = 0; i < effect->getNumParameters(); ++i)
        EXPECT_FLOAT_EQ(effect->getParameter(i), 0.75f) << "parameter " << i;
    EXPECT_TRUE(effect->isActive());
    EXPECT_EQ(value(inserts, "fxActive", 2)->getValue(), 1);
    // Choosing an effect also shows its slot, so the select switch moves from slot 1 to slot 2.
    EXPECT_EQ(value(inserts, "fxSelect", 2)->getValue(), 1);
    EXPECT_EQ(value(inserts, "fxSelect", 1)->getValue(), 0);
    EXPECT_EQ(text(value(inserts, "fxName", 2)), "Delay");
    // The slot's preset menu and its parameters are the effect's.
    EXPECT_EQ(text(value(inserts, "fxPreset", 2)), "Long");
    // Kept across the preset change below, to see that the same value object then reads 0.25.
    UValue* first = inserts->getParameter("fxSlot2Param1");
    EXPECT_FLOAT_EQ(first->getNormalized(), 0.75f);
    EXPECT_TRUE(sampler->isAnyEffectInUse());

    // The other preset through the slot's preset menu; off and on again.
    value(inserts, "fxPreset", 2)->updateValue(0);
    // The slot's preset menu takes a plain position, 0 for "Short", where the chooser takes a tag
    // with the registry index in it.
    EXPECT_FLOAT_EQ(effect->getParameter(0), 0.25f);
    EXPECT_FLOAT_EQ(first->getNormalized(), 0.25f) << "the parameter values follow an applied preset";
    value(inserts, "fxActive", 2)->updateValue(0);
    EXPECT_FALSE(effect->isActive());
    value(inserts, "fxActive", 2)->updateValue(1);
    EXPECT_TRUE(effect->isActive());
}

TEST_F(EffectsPage, NoEffectOnTheShownSlotMovesThePanelToAnother)
{
    makeFullEditor();
    VsEffectsController* sends = panel("sendFx");
    ASSERT_NE(sends->getRow(), nullptr);
    UView* view = makeParamView(sends);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(makeParamView(sends), nullptr) << "one parameter view at a time";
    value(sends, "fxMenu", 1)->updateValue(registryIndex("Delay"));
    value(sends, "fxMenu", 3)->updateValue(registryIndex("Chorus"));
    // The slot chosen last is the one shown: slot 3, index 2.
    EXPECT_EQ(sends->getShownSlot(), 2);
    ASSERT_EQ(view->getSubViews().size(), 1u) << "the chosen slot's panel is built into the view";
    EXPECT_EQ(value(sends, "fxSelect", 3)->getValue(), 1);
    EXPECT_EQ(value(sends, "fxSelect", 1)->getValue(), 0);
    // Held for comparing addresses and not used as a view again, since the panel it points to is
    // replaced below.
    UView* chorusPanel = view->getSubViews()[0];

    // The shown slot becomes empty while slot 1 still has its delay, so the panel has to move
    // there and build the delay's parameters in place of the chorus's.
    value(sends, "fxMenu", 3)->updateValue(VsEffectMenus::kNoEffect);
    EXPECT_EQ(sends->getRow()->getEffect(2), nullptr);
    EXPECT_EQ(sends->getShownSlot(), 0);
    EXPECT_EQ(value(sends, "fxSelect", 1)->getValue(), 1);
    EXPECT_EQ(value(sends, "fxSelect", 3)->getValue(), 0);
    ASSERT_EQ(view->getSubViews().size(), 1u);
    EXPECT_NE(view->getSubViews()[0], chorusPanel);
    EXPECT_EQ(text(value(sends, "fxName", 3)), "No Effect");
    EXPECT_FALSE(value(sends, "fxActive", 3)->isEnabled());
    // The value of an empty slot still exists, as an alias with nothing behind it. Controls bound
    // to its name therefore keep their value object while effects come and go.
    auto* alias = dynamic_cast<UAliasValue*>(sends->getParameter("fxSlot3Param1"));
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->getProxiedValue(), nullptr);
    EXPECT_EQ(dynamic_cast<UAliasValue*>(value(sends, "fxPreset", 3))->getProxiedValue(), nullptr);

    // A click on the lit select switch leaves it lit; the view going away is heard.
    value(sends, "fxSelect", 1)->updateValue(0);
    EXPECT_EQ(value(sends, "fxSelect", 1)->getValue(), 1);
    view->release();
    // The view was released by its holder, not by the panel. The panel has to drop its pointer
    // then, or it would later build into a view that is gone.
    EXPECT_EQ(sends->getParameterView(), nullptr);
    pump();
}

TEST_F(EffectsPage, ConditionsOfThePanels)
{
    makeFullEditor();
    struct Case
    {
        const char* panel;
        const char* condition;
        bool expected;
    };
    // The number has to be the whole rest of the name: "hasOutputX" and "hasOutput1x" are false
    // although the program effects do have output 1. Inserts have no output, the program effects
    // have one, and the sends reach at least 4.
    const Case cases[] = {
        {"insertFx", "isInsertFx", true},   {"insertFx", "isSendFx", false},     {"insertFx", "hasOutput1", false},
        {"programFx", "isProgramFx", true}, {"programFx", "hasOutput1", true},   {"programFx", "hasOutput2", false},
        {"programFx", "hasOutputX", false}, {"programFx", "hasOutput1x", false}, {"sendFx", "isSendFx", true},
        {"sendFx", "hasOutput2", true},     {"sendFx", "hasOutput4", true},      {"sendFx", "isProgramFx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panel(c.panel)->checkCondition(c.condition), c.expected) << c.panel << " " << c.condition;
    // The values exist for the same outputs that the conditions report, so a skin that tests the
    // condition first finds the value it then asks for.
    EXPECT_NE(panel("programFx")->getParameter("fxOutput1"), nullptr);
    EXPECT_EQ(panel("programFx")->getParameter("fxOutput2"), nullptr);
    EXPECT_NE(panel("sendFx")->getParameter("fxOutput4"), nullptr);
    EXPECT_EQ(panel("insertFx")->getParameter("sendLevel1"), nullptr);
}

TEST_F(EffectsPage, ProgramSlotOneRoutesTheZonesToProgFxOnlyWhileTheSettingIsOn)
{
    makeFullEditor();
    loadSineProgram();
    VsEffectsController* program = panel("programFx");
    ASSERT_NE(program->getRow(), nullptr);
    VstSample* zone = sampler->getProgramPatch(0)->getSample(0);
    ASSERT_NE(zone, nullptr);
    // Parameter 5 is where the zone plays: 0 is shown as "Prog. FX", and a value above 0 is an
    // output.
    const float before = zone->getParameter(5);
    ASSERT_GT(before, 0.0f) << "the fixture's zone plays on an output, not on an effect";
    const int32_t delay = registryIndex("Delay");

    VstSettingsGroup("General").setInt(VsEffectsController::kRouteSetting, 0);
    value(program, "fxMenu", 1)->updateValue(delay);
    EXPECT_NE(program->getRow()->getEffect(0), nullptr);
    EXPECT_FLOAT_EQ(zone->getParameter(5), before) << "routing is off: the zones stay";

    VstSettingsGroup("General").setInt(VsEffectsController::kRouteSetting, 1);
    value(program, "fxMenu", 2)->updateValue(delay);
    EXPECT_FLOAT_EQ(zone->getParameter(5), before) << "only the first slot routes";
    // With the setting now on, slot 1 is emptied and filled again, because the effect already in
    // it was chosen while routing was off. Switching the setting alone moves no zone.
    value(program, "fxMenu", 1)->updateValue(VsEffectMenus::kNoEffect);
    value(program, "fxMenu", 1)->updateValue(delay);
    EXPECT_FLOAT_EQ(zone->getParameter(5), 0.0f) << "every zone of the program goes to \"Prog. FX\"";
    pump();
    FString shown;
    // The editor's value describes the zone being edited, so its text is compared just when that
    // is the zone routed here.
    editor->getParameter("sampleOutput")->toString(shown);
    if (sampler->getEditSample() == zone)
        EXPECT_STREQ(shown.text(), "Prog. FX");
}

TEST_F(EffectsPage, ADelayInASendSlotChangesWhatPlays)
{
    makeFullEditor();
    loadSineProgram();
    VsEffectsController* program = panel("programFx");
    VsEffectsController* sends = panel("sendFx");
    // The zones play into the program's effects (a chorus there, switched
    // off), which send to the first send effect at full level.
    VstSettingsGroup("General").setInt(VsEffectsController::kRouteSetting, 1);
    // Choosing the chorus is what routes the zones into the program effects, so the setting has to
    // be on before it. Switching the chorus off keeps its own sound out of the comparison.
    value(program, "fxMenu", 1)->updateValue(registryIndex("Chorus"));
    value(program, "fxActive", 1)->updateValue(0);
    value(program, "sendLevel", 1)->updateValue(100);
    // The panel counts in percent and the row in gain: 100 becomes 1.0.
    EXPECT_FLOAT_EQ(program->getRow()->getSendLevel(0), 1.0f);
    value(sends, "fxOutput", 1)->updateValue(0);
    EXPECT_EQ(sends->getRow()->getOutput(0), 0);
    const std::vector<float> dry = play(60, 8, 40);
    // Guards the checks below: a silent host would also pass the test for a quiet tail.
    ASSERT_GT(peak(dry), 0.1f);

    value(sends, "fxMenu", 1)->updateValue(registryIndex("Delay"));
    ASSERT_NE(sends->getRow()->getEffect(0), nullptr);
    EXPECT_TRUE(sampler->areEffectsActive());
    const std::vector<float> wet = play(60, 8, 40);
    EXPECT_GT(largestDifference(dry, wet), 0.05f) << "the delay's echoes are heard";

    // The echoes ring on after the note; a switched-off delay lets the send through without them.
    const auto tail = [](const std::vector<float>& v) { return std::vector<float>(v.end() - 16 * kBlock, v.end()); };
    // The tail is the last 16 of 48 blocks. It starts at block 32, which is 24 blocks or about
    // 0.28 seconds after the note-off at block 8, when the dry note has died away and the echoes
    // have not.
    EXPECT_GT(peak(tail(wet)), 0.01f);
    value(sends, "fxActive", 1)->updateValue(0);
    const std::vector<float> off = play(60, 8, 40);
    EXPECT_LT(peak(tail(off)), 1e-3f);
    EXPECT_LT(peak(tail(dry)), 1e-3f);
}

// Effects whose own texts are odd: no text entry, and a display longer than
// the promised buffer made of two-byte characters.
class OddEffect : public VsEffect
{
public:
    int32_t getNumParameters() override { return 2; }
    float getParameter(int32_t index) override { return values[index & 1]; }
    // Stores what it is given without a limit, so the 0 to 1 range seen in the test is kept by the
    // value that calls it. The index is masked to 0 or 1 to stay inside the array.
    void setParameter(int32_t index, float v) override { values[index & 1] = v; }
    void getParameterName(int32_t index, char* text) override { std::strcpy(text, index ? "Long" : "Plain"); }
    void getParameterDisplay(int32_t index, char* text) override
    {
        if (index == 0) {
            std::strcpy(text, "half");
            return;
        }
        std::string longText;
        for (int i = 0; i < 70; ++i)
            longText += "\xC3\xA9"; // 140 bytes
        // Writes 141 bytes with the closing zero, so the caller's buffer needs room beyond the
        // length it promises to effects.
        std::memcpy(text, longText.c_str(), longText.size() + 1);
    }
    float values[2] = {0.0f, 0.0f};
};

TEST_F(EffectsPage, TypedPercentagesAndEffectTextsAreReadSafely)
{
    // The controller works on the bare effect, without an editor. The test holds a reference to
    // both and gives them back at the end.
    auto* effect = new OddEffect;
    auto* params = new VsEffectParamController(effect, nullptr);
    UValue* plain = params->getParameter("paramValue1");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(params->checkCondition("hasParam2"));
    EXPECT_FALSE(params->checkCondition("hasParam3"));
    EXPECT_FALSE(params->checkCondition("hasParam"));
    EXPECT_EQ(text(params->getParameter("paramName2")), "Long");

    plain->setText("50");
    // The value runs from 0 to 32767, so 50 percent is 0.5 * 32767 = 16383.5. The fraction is
    // kept; rounding would give the effect a little more or less than 0.5.
    EXPECT_FLOAT_EQ(plain->getValueFloat(), 16383.5f);
    EXPECT_FLOAT_EQ(effect->values[0], 0.5f);

    struct Case
    {
        const char* typed;
        float expected; // the effect's value after it
    };
    // The order matters: numbers out of range are limited, 250 to 1.0 and -3 to 0.0, while text
    // that gives no finite number leaves the value alone. The rows after "12.5" therefore expect
    // its 0.125 again. "1e999" is too large for a double and counts as infinite.
    const Case cases[] = {
        {"25", 0.25f},  {"250", 1.0f},  {"-3", 0.0f}, {"12.5", 0.125f}, {"nan", 0.125f},
        {"inf", 0.125f}, {"1e999", 0.125f}, {"abc", 0.125f}, {"", 0.125f},
    };
    for (const Case& c : cases) {
        plain->setText(c.typed);
        EXPECT_FLOAT_EQ(effect->values[0], c.expected) << "typed \"" << c.typed << "\"";
    }
    // A host that set a locale with a decimal comma changes nothing.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Skipped where neither locale is installed. Under a decimal comma a locale-bound reader would
    // stop at the point and take "37.5" as 37, giving 0.37 instead of 0.375.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        plain->setText("37.5");
        EXPECT_FLOAT_EQ(effect->values[0], 0.375f);
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // name was copied beforehand because setlocale may overwrite the string it returned.
    std::setlocale(LC_NUMERIC, saved.c_str());

    const std::string shown = text(params->getParameter("paramValue2"));
    EXPECT_LT(shown.size(), size_t(VsEffectValue::kDisplayBytes));
    // The characters are two bytes long, so an odd size would mean that the last one was cut in
    // half.
    EXPECT_EQ(shown.size() % 2, 0u) << "cut between characters";
    EXPECT_EQ(shown.substr(0, 2), "\xC3\xA9");
    // The controller goes first, as it was built on the effect.
    params->release();
    effect->release();
}

TEST_F(EffectsPage, AStoredPresetShowsInTheChooserOnceTheNoticeArrives)
{
    EffectPresets presets;
    makeFullEditor();
    VsEffectsController* inserts = panel("insertFx");
    UView* view = makeParamView(inserts);
    ASSERT_NE(view, nullptr);
    const int32_t delay = registryIndex("Delay");
    value(inserts, "fxMenu", 1)->updateValue(delay);
    VsEffectParamController* params = inserts->getParamController(0);
    ASSERT_NE(params, nullptr);
    // Looks the submenu up afresh at each call, so no pointer is kept across the rebuilding of the
    // chooser.
    auto delayItems = [] {
        UMenu* chooser = VsEffectMenus::current()->getChooser();
        for (int32_t i = 0; i < chooser->countEntries(); ++i)
            if (UMenu* sub = chooser->getItem(i)->getSubMenu(); sub && std::strcmp(sub->getTitle(), "Delay") == 0)
                return sub;
        // The cast gives both returns the type UMenu*; a bare nullptr would have a type of its own
        // and the lambda would not compile.
        return static_cast<UMenu*>(nullptr);
    };
    ASSERT_STREQ(delayItems()->getItem(0)->getTitle(), "(Default)");
    // Fetched once and read again after the notice: the slot's preset menu is refilled in place,
    // so controls already showing it see the new name.
    auto* presetMenu = static_cast<UMenuValue*>(
        dynamic_cast<UAliasValue*>(value(inserts, "fxPreset", 1))->getProxiedValue())->getMenu();
    ASSERT_EQ(presetMenu->countEntries(), 1);

    params->getParameter("paramValue1")->setText("20");
    CPresetController* store = params->getPresetController();
    // The name has to be set before addPreset is triggered, as the preset is stored under it at
    // that moment.
    store->getParameter("presetName")->setText("Slapback");
    store->getParameter("addPreset")->updateValue(1);
    // The table has the preset at once; the menus follow when the messages are delivered.
    ASSERT_EQ(presets.table.getCount(EffectPresets::kSection), 1);
    EXPECT_STREQ(delayItems()->getItem(0)->getTitle(), "(Default)") << "the notice is posted, not sent";

    FMessenger::getInstance()->deliverMessages();
    UMenu* items = delayItems();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->countEntries(), 1);
    EXPECT_STREQ(items->getItem(0)->getTitle(), "Slapback");
    // The first stored preset takes the place of "(Default)" under the bare registry index. The
    // same tag thus means the effect's defaults while nothing is stored, and preset 0 afterwards.
    EXPECT_EQ(items->getItem(0)->getTag(), delay);
    EXPECT_STREQ(presetMenu->getItem(0)->getTitle(), "Slapback");

    // Chosen later from the chooser, the stored setting comes back.
    value(inserts, "fxMenu", 2)->updateValue(items->getItem(0)->getTag());
    ASSERT_NE(inserts->getRow()->getEffect(1), nullptr);
    // 20 percent typed into slot 1 comes back as 0.2 in another slot's new effect, so it came from
    // the table and not from the first effect.
    EXPECT_FLOAT_EQ(inserts->getRow()->getEffect(1)->getParameter(0), 0.2f);
    view->release();
    pump();
}

TEST_F(EffectsPage, PanelsAndClonesGoInAnyOrder)
{
    // Runs ahead of makeFullEditor(), because an editor's panels would hold the shared menus too
    // and current() could not become null at the end of a round.
    for (bool originalFirst : {true, false}) {
        // Without an editor the panel's menus are held by it and its clone only.
        auto* original = new VsEffectsController(nullptr, VsEffectsController::kSendEffects);
        auto* copy = static_cast<VsEffectsController*>(original->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(VsEffectMenus::current()->getChooser(),
                  static_cast<UMenuValue*>(copy->getParameter("fxMenu1"))->getMenu());
        (originalFirst ? original : copy)->release();
        VsEffectsController* left = originalFirst ? copy : original;
        ASSERT_NE(VsEffectMenus::current(), nullptr) << "the clone still holds the shared menus";
        auto* menuValue = static_cast<UMenuValue*>(left->getParameter("fxMenu2"));
        EXPECT_GT(menuValue->getMenu()->countItems(), 2);
        // A user's change of a shared value reaches a living panel.
        menuValue->updateValue(VsEffectMenus::kNoEffect);
        // The values are shared by both panels, so a change made here would call the released one
        // if it were still listening.
        left->getParameter("fxSelect1")->updateValue(1);
        left->release();
        EXPECT_EQ(VsEffectMenus::current(), nullptr) << "the last panel took the menus with it";
    }

    makeFullEditor();
    VsEffectsController* sends = panel("sendFx");
    value(sends, "fxMenu", 1)->updateValue(registryIndex("Delay"));
    auto* copy = static_cast<VsEffectsController*>(sends->clone());
    UView* view = makeParamView(copy);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(copy->getShownSlot(), 0);
    // The clone is released before the view it created, the reverse of the order in which they
    // were made; the view's own release has to cope with that.
    copy->release();
    view->release();
    // The editor's own panel still answers its slot's controls.
    value(sends, "fxMenu", 2)->updateValue(registryIndex("Chorus"));
    EXPECT_NE(sends->getRow()->getEffect(1), nullptr);
    pump();
}

// The macro page's program effects with a delay on the first slot, as the
// host's window shows them.
TEST_F(EffectsPage, TheProgramEffectsAreaShowsTheSlotsAndTheDelaysParameters)
{
    makeFullEditor();
    loadSineProgram();
    VsEffectsController* program = panel("programFx");
    value(program, "fxMenu", 1)->updateValue(registryIndex("Delay"));
    value(program, "fxMenu", 3)->updateValue(registryIndex("Chorus"));
    value(program, "fxActive", 3)->updateValue(0);
    // Choosing the chorus made slot 3 the shown one. Delay is chosen once more, last, so that the
    // picture has the delay's parameters.
    value(program, "fxMenu", 1)->updateValue(registryIndex("Delay"));
    value(program, "sendLevel", 2)->updateValue(40);
    ASSERT_EQ(host.openEditor(), 1);
    editor->getController("viewSettings")->getParameter("showProgramFX")->updateValue(1);
    pump();
    const platform::Bitmap shown = shownInHost();
    EXPECT_EQ(shown.height(), TesselEditor::kMacroHeight);
    fieldtest::matchReferencePicture(shown, "effects-program-area.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    host.closeEditor();
}

// A person's clicks through the X server (with a window manager and
// without): the area button shows the program effects, and a click on the
// first slot's switch turns its delay off, which the next note lets hear.
TEST_F(EffectsPage, RealInputSwitchesTheProgramDelayOff)
{
    testsupport::XTestInput x;
    // Without the extension no real clicks can be sent, so the test is skipped and not failed.
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    platform::setTestMode(false);
    makeFullEditor();
    loadSineProgram();
    VsEffectsController* program = panel("programFx");
    VstSettingsGroup("General").setInt(VsEffectsController::kRouteSetting, 1);
    value(program, "fxMenu", 1)->updateValue(registryIndex("Delay"));
    VsEffect* delay = program->getRow()->getEffect(0);
    ASSERT_NE(delay, nullptr);
    ASSERT_TRUE(delay->isActive());
    // Recorded before the window opens, with the delay on, as the sound to compare with after the
    // click.
    const std::vector<float> wet = play(60, 8, 40);

    ASSERT_EQ(host.openEditor(), 1);
    // One round of waiting: the editor's messages, the host's idle call, then 2 milliseconds for
    // the X server to pass events on.
    const auto settled = [this] {
        pump();
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
    // The pointer is moved in screen coordinates, so the window's origin is added to each
    // position. A window manager may place the window anywhere, which is why the origin is asked
    // for after the window shows.
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    // The "Program FX" area button, then slot 1's switch in the area (at 8, 92).
    x.moveTo(left + 200 + 44, top + 64 + 10);
    x.click();
    UValue* area = editor->getController("viewSettings")->getParameter("showProgramFX");
    // The area has to be open before the next click, since the slot's switch is inside it.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return area->getValue() == 1; }, settled)) << "the area button missed";
    editortest::delivered(x, settled);
    x.moveTo(left + 8 + 28 + 9, top + 92 + 43 + 9);
    // The area stands at 8, 92 and the switch 28, 43 inside it. With 9 pixels more each way the
    // click lands at 45, 144 in the window.
    x.click();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !delay->isActive(); }, settled))
        << "the click on slot 1's switch missed";
    // The effect is off already; this checks that the panel's switch agrees with it.
    EXPECT_EQ(value(program, "fxActive", 1)->getValue(), 0);
    host.closeEditor();
    const std::vector<float> dry = play(60, 8, 40);
    // The echoes after the note are gone with the delay.
    const auto tail = [](const std::vector<float>& v) { return std::vector<float>(v.end() - 16 * kBlock, v.end()); };
    // Shows that the delay was heard before the click; without this the quiet tail below would
    // prove nothing.
    EXPECT_GT(peak(tail(wet)), 0.01f);
    EXPECT_LT(peak(tail(dry)), 1e-3f) << "the delay switched off is still heard";
}

} // namespace effectstest
