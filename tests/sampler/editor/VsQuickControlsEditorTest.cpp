// The quick controls of a program and their edit dialog: each kind of
// target driving what the sampler plays, names, the stored oddities, the
// defaults, presets of sets and curves, the target menu, modulation
// controllers following MIDI, the patch menu, and the page in Tessel.so
// shown and played by a person's drag.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UMenu.h"
#include "sampler/editor/ParamEditController.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsEffectsController.h"
#include "sampler/editor/VsQuickControlsEditor.h"
#include "sampler/editor/XFadeEditor.h"
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/Voicer.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/plugin/VsUserParamSet.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "platform/gui/Keys.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/XTestInput.h"

namespace quickcontrolstest {

constexpr int32_t kBlock = 512;
constexpr int32_t kSetSection = 6, kCurveSection = 7;

using editortest::registryIndex;

std::string text(UValue* v)
{
    FString out;
    if (v)
        v->toString(out);
    return out.text();
}

std::string shownName(UValue* v)
{
    auto* s = cmCast<UStringValue>(v);
    return s ? s->getString().text() : "?";
}

// The loudest sample of a note of channel 0 held for a while, once it has
// settled; its release is rendered away after.
float heldNotePeak(VstTestHost& host)
{
    float p = 0.0f;
    host.sendMidi({{0, 0x90, 60, 100}});
    for (int b = 0; b < 40; ++b) {
        host.render(kBlock);
        if (b > 10)
            for (float v : host.outputs()[0])
                p = std::max(p, std::fabs(v));
    }
    host.sendMidi({{0, 0x80, 60, 0}});
    for (int b = 0; b < 100; ++b)
        host.render(kBlock);
    return p;
}

// The preset lists of the two kinds, as the plug-in's start registers them, emptied again at the end.
class QuickPresets
{
public:
    QuickPresets()
    {
        table.registerSection(kSetSection, "QuickControls", &VsUserParamSet::createPreset);
        table.registerSection(kCurveSection, "QuickControlCurves", [](const char*) -> CPresetObject* {
            return new VsParamCurve;
        });
    }
    ~QuickPresets()
    {
        for (int32_t s : {kSetSection, kCurveSection})
            while (table.getCount(s) > 0)
                table.removeEntry(s, 0);
    }
    PresetTable& table = PresetTable::instance();
};

class QuickControls : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeFullEditor(44100.0f, kBlock);
        loadSineProgram(kBlock);
        pump();
    }
    void TearDown() override
    {
        if (sampler)
            host.closeEditor();
        EditorFixture::TearDown();
    }
    VsQuickControlsEditor* page()
    {
        return static_cast<VsQuickControlsEditor*>(editor->findController("quickControls", "VsQuickControlsEditor"));
    }
    VsEffectsController* programFx()
    {
        return static_cast<VsEffectsController*>(editor->findController("programFx", "VsEffectsController"));
    }
    UValue* value(const char* stem, int32_t n) { return page()->getParameter((stem + std::to_string(n)).c_str()); }
    VstSamplerPatch* program() { return sampler->getEditPatch()->getProgramPatch(); }
    VsUserParamSet& set() { return program()->userParams; }
    VstSample* zone() { return program()->getFirstSample(true); }
    // A user's change of a page value (its control tells the page).
    void choose(const char* stem, int32_t n, int32_t v) { value(stem, n)->updateValue(v); }
    void type(const char* stem, int32_t n, const char* t) { value(stem, n)->setTextNotify(t, true); }
    float playedPeak() { return heldNotePeak(host); }
    void loadDelayIntoSlot2()
    {
        const int32_t delay = registryIndex("Delay");
        ASSERT_GE(delay, 0);
        programFx()->getParameter("fxMenu2")->updateValue(delay);
        ASSERT_NE(program()->getInsertEffects(false)->getEffect(1), nullptr);
    }

    QuickPresets presets;
    TesselFullEditor* editor = nullptr;
};

// Each kind of target: the bound value, the name, and a change of the quick
// control reaching what the sampler plays.
TEST_F(QuickControls, EachTargetKindBindsItsValueAndDrivesIt)
{
    loadDelayIntoSlot2();
    VsEffectSlots* row = program()->getInsertEffects(false);
    VsEffect* delay = row->getEffect(1);
    char parameterName[100] = {};
    delay->getParameterName(2, parameterName);
    const struct
    {
        int32_t target;
        const char* kind;
        std::string name;
        float set;
    } cases[] = {
        {7, "VsUserParamValue", "Cutoff", 0.25f},
        {355 + 12 + 2, "VsCurveParamProxy", std::string("2:Delay-") + parameterName, 0.6f},
        {405, "VsCurveParamProxy", "FX SendLevel2", 0.3f},
        {409, "VsCurveParamProxy", "2:Delay Active", 0.0f},
        {413, "VsModControllerValue", "Midi Contr. 1", 0.5f},
    };
    for (int32_t n = 1; n <= 5; ++n) {
        const auto& c = cases[n - 1];
        choose("select", n, c.target);
        UValue* bound = page()->getBoundValue(n - 1);
        ASSERT_NE(bound, nullptr) << c.target;
        EXPECT_TRUE(bound->isA(c.kind)) << c.target << " is " << bound->getClassName();
        EXPECT_EQ(shownName(value("target", n)), c.name);
        EXPECT_EQ(set().getEntry(n - 1).name, c.name) << "the record takes the target's name";
        EXPECT_TRUE(value("target", n)->isEnabled());
        EXPECT_TRUE(value("edit", n)->isEnabled());
        EXPECT_EQ(value("select", n)->getValue(), c.target);
        auto* alias = cmCast<UAliasValue>(value("param", n));
        ASSERT_NE(alias, nullptr);
        EXPECT_EQ(alias->getProxiedValue(), bound) << "the skin's knob stands for the bound value";
    }
    // The knobs, as a person turns them.
    const float cutoffBefore = playedPeak();
    value("param", 1)->setNormalized(0.0f);
    EXPECT_FLOAT_EQ(zone()->getParameter(7), 0.0f);
    EXPECT_LT(playedPeak(), cutoffBefore * 0.5f) << "a closed filter is heard";
    value("param", 2)->setNormalized(0.6f);
    EXPECT_NEAR(delay->getParameter(2), 0.6f, 1e-4);
    value("param", 3)->setNormalized(0.3f);
    EXPECT_NEAR(row->getSendLevel(1), 0.3f, 1e-4);
    ASSERT_TRUE(delay->isActive());
    value("param", 4)->setNormalized(0.0f);
    EXPECT_FALSE(delay->isActive());
    for (int32_t n = 1; n <= 4; ++n)
        EXPECT_TRUE(dynamic_cast<VsParamChanged*>(page()->getBoundValue(n - 1))->wasChanged()) << n;
}

TEST_F(QuickControls, NotAssignedResetsTheWholeRecord)
{
    VsUserParamSet::Entry& entry = set().getEntry(2);
    entry.type = int16_t((VsUserParamSet::kRelative << 8) | VsUserParamSet::kSwitch);
    VsParamCurve* curve = set().getParamCurve(2, true);
    curve->setPoint(0, 20, 9000, false);
    ASSERT_NE(program()->getChildCount(), -1);
    choose("select", 3, VsParamInformer::kNotAssigned);
    EXPECT_EQ(entry.target, -1);
    EXPECT_EQ(entry.type, 257) << "a knob, absolute";
    EXPECT_EQ(curve->x[0], 0);
    EXPECT_EQ(curve->y[0], 0);
    EXPECT_EQ(curve->y[1], 65535);
    EXPECT_TRUE(entry.patchPath.empty());
    EXPECT_EQ(entry.patch, nullptr);
    EXPECT_EQ(page()->getBoundValue(2), nullptr);
    EXPECT_FALSE(value("target", 3)->isEnabled());
    EXPECT_FALSE(value("edit", 3)->isEnabled());
    EXPECT_EQ(shownName(value("target", 3)), "");
    EXPECT_EQ(value("select", 3)->getValue(), VsParamInformer::kNotAssigned);
    EXPECT_EQ(value("paramType", 3)->getValue(), 1);
}

// Type "Switch": the record says so and the target takes only its ends.
TEST_F(QuickControls, ASwitchDrivesItsTargetToEitherEnd)
{
    choose("paramType", 2, 1);
    EXPECT_TRUE(set().getEntry(1).isSwitch());
    EXPECT_EQ(text(value("paramType", 2)), "Switch");
    value("param", 2)->setNormalized(0.7f);
    EXPECT_FLOAT_EQ(zone()->getParameter(8), 1.0f);
    value("param", 2)->setNormalized(0.3f);
    EXPECT_FLOAT_EQ(zone()->getParameter(8), 0.0f);
    choose("paramType", 2, 0);
    EXPECT_FALSE(set().getEntry(1).isSwitch());
    EXPECT_EQ(text(value("paramType", 2)), "Knob");
}

TEST_F(QuickControls, AnEmptiedNameShowsTheTargetsOwnAndAnotherIsKept)
{
    type("target", 1, "Brightness");
    EXPECT_EQ(set().getEntry(0).name, "Brightness");
    type("target", 1, "");
    EXPECT_EQ(set().getEntry(0).name, "Cutoff");
    EXPECT_EQ(shownName(value("target", 1)), "Cutoff") << "the field shows the name taken";
    // A typed name longer than the record's field is cut before a whole character.
    std::string longName(125, 'x');
    longName += "\xC3\xA9\xC3\xA9"; // two two-byte letters across the end of the field
    type("target", 1, longName.c_str());
    EXPECT_EQ(set().getEntry(0).name, std::string(125, 'x') + "\xC3\xA9");
}

// Records as program files bring them: numbers without a target, and names
// that fill their whole field.
TEST_F(QuickControls, StoredTargetsWithoutAValueAndOverlongNames)
{
    set().getEntry(0).target = 403;
    set().getEntry(0).name.clear();
    set().getEntry(1).target = 412;
    set().getEntry(1).name.clear();
    set().getEntry(2).name = std::string(127, 'a') + "\xE2\x82\xAC"; // a three-byte character at the end
    page()->rebuildQuickControls();
    EXPECT_EQ(page()->getBoundValue(0), nullptr);
    EXPECT_EQ(shownName(value("target", 1)), "unused");
    EXPECT_TRUE(value("edit", 1)->isEnabled()) << "403 still counts as assigned";
    EXPECT_EQ(page()->getBoundValue(1), nullptr);
    EXPECT_EQ(shownName(value("target", 2)), "");
    EXPECT_TRUE(value("target", 2)->isEnabled());
    EXPECT_EQ(shownName(value("target", 3)), std::string(127, 'a'));
}

// A folder without zones as the quick control's patch: its zone parameter
// has nothing to read, and the knob is disabled until the patch is the program again.
TEST_F(QuickControls, AZoneParameterWithoutAZoneIsDisabled)
{
    VstSamplerPatch* empty = program()->addChild("Empty");
    ASSERT_NE(empty, nullptr);
    auto* dialog = new ParamEditController(editor, &set(), 0);
    dialog->getParameter("patchSelect")->updateValue(1001);
    EXPECT_EQ(set().getEntry(0).patch, empty);
    dialog->release();
    editor->onProgramChanged(kVsEditZoneChanged);
    UValue* knob = page()->getBoundValue(0);
    EXPECT_FALSE(knob->isEnabled());
    EXPECT_EQ(knob->getNormalized(), 0.0f);
    set().getEntry(0).patch = nullptr;
    editor->onProgramChanged(kVsEditZoneChanged);
    EXPECT_TRUE(knob->isEnabled());
}

// A program file whose modulation controller number is no controller.
TEST_F(QuickControls, AModulationControllerNumberOutsideTheTableIsIgnored)
{
    zone()->controllerNumber[0] = 200;
    choose("select", 1, 413);
    auto* mod = dynamic_cast<VsModControllerValue*>(page()->getBoundValue(0));
    ASSERT_NE(mod, nullptr);
    FMessage idle("Idle");
    mod->notify(idle);
    EXPECT_EQ(mod->getLastController(), -1);
}

// The host automates the zone parameter of quick control 1: its knob moves
// and the notes change.
TEST_F(QuickControls, HostAutomationOfTheTargetMovesTheKnobAndTheSound)
{
    UValue* knob = value("param", 1);
    ASSERT_NE(knob, nullptr);
    struct Watcher : CmObject
    {
        int heard = 0;
        void update(CmObject*, int32_t code) override { heard += code == kChanged; }
    } watcher;
    knob->addDependent(&watcher);
    const float open = playedPeak();
    vst::AEffect* effect = sampler->getAeffect();
    effect->setParameter(effect, VstSampler::kFirstZoneParameter + 7, 0.0f); // channel 0's cutoff
    pump();
    EXPECT_GT(watcher.heard, 0) << "the knob hears of it";
    EXPECT_NEAR(knob->getNormalized(), 0.0f, 1e-6);
    EXPECT_LT(playedPeak(), open * 0.5f);
    knob->removeDependent(&watcher);
}

TEST_F(QuickControls, SetDefaultRestoresTheEightDefaults)
{
    for (int32_t n = 1; n <= 8; ++n)
        choose("select", n, VsParamInformer::kNotAssigned);
    page()->getParameter("setDefault")->updateValue(1);
    const int32_t targets[] = {7, 8, 9, 154, 155, 239, 240, 2};
    const char* const names[] = {"Cutoff",    "Resonance",   "DCF Amount",  "DCA Attack",
                                 "DCA Decay", "DCA Sustain", "DCA Release", "DCA Amount"};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(set().getEntry(i).target, targets[i]);
        EXPECT_EQ(shownName(value("target", i + 1)), names[i]);
        ASSERT_NE(page()->getBoundValue(i), nullptr);
        EXPECT_TRUE(page()->getBoundValue(i)->isA("VsUserParamValue"));
    }
}

TEST_F(QuickControls, APresetRestoresAllEightWithCurvesAndPatches)
{
    set().getEntry(4).target = 413;
    set().getEntry(4).name = "Wheel";
    set().getParamCurve(4, true)->setPoint(1, 127, 30000, false);
    page()->rebuildQuickControls();
    CPresetController* list = page()->getPresetController();
    list->getParameter("presetName")->setTextNotify("Mine", true);
    list->storePreset();
    ASSERT_EQ(presets.table.getCount(kSetSection), 1);

    page()->getParameter("setDefault")->updateValue(1);
    for (int32_t n = 1; n <= 3; ++n)
        choose("select", n, VsParamInformer::kNotAssigned);
    ASSERT_TRUE(list->selectPreset(0));
    EXPECT_EQ(set().getEntry(0).target, 7);
    EXPECT_EQ(set().getEntry(2).target, 9);
    EXPECT_EQ(set().getEntry(4).target, 413);
    EXPECT_EQ(shownName(value("target", 5)), "Wheel");
    ASSERT_NE(set().getParamCurve(4, false), nullptr);
    EXPECT_EQ(set().getParamCurve(4, false)->y[1], 30000);
    EXPECT_TRUE(page()->getBoundValue(4)->isA("VsModControllerValue"));
    // A program load leaves no preset shown.
    editor->onProgramChanged(kVsProgramChanged);
    EXPECT_EQ(list->getCurrent(), -1);
}

TEST_F(QuickControls, TheTargetMenuShowsTheEffectsLoadedWhenItOpens)
{
    auto* select = dynamic_cast<VsQuickMenuValue*>(value("select", 1));
    ASSERT_NE(select, nullptr);
    UMenu* menu = select->getMenu();
    ASSERT_GT(menu->countEntries(), 2);
    EXPECT_STREQ(menu->getItem(0)->getTitle(), "Not assigned");
    EXPECT_EQ(menu->getItem(0)->getTag(), VsParamInformer::kNotAssigned);
    EXPECT_TRUE(menu->getItem(1)->isSeparator());
    ASSERT_NE(menu->findItem(7), nullptr);
    EXPECT_STREQ(menu->findItem(7)->getTitle(), "Cutoff");

    select->beginMenu();
    ASSERT_NE(menu->findItem(367), nullptr);
    EXPECT_STREQ(menu->findItem(367)->getTitle(), "2:FX Param1");
    EXPECT_STREQ(menu->findItem(409)->getTitle(), "2:FX Active");
    loadDelayIntoSlot2();
    select->beginMenu();
    EXPECT_EQ(std::string(menu->findItem(367)->getTitle()).rfind("2:Delay-", 0), 0u) << menu->findItem(367)->getTitle();
    EXPECT_STREQ(menu->findItem(409)->getTitle(), "2:Delay Active");
    EXPECT_STREQ(menu->findItem(405)->getTitle(), "FX SendLevel2");
}

// The zone assigns controller 20 to its first modulation controller; the
// test host sends it, the quick control follows through its curve.
TEST_F(QuickControls, AModulationQuickControlFollowsTheHostsController)
{
    zone()->controllerNumber[0] = 20;
    choose("select", 1, 413);
    auto* mod = dynamic_cast<VsModControllerValue*>(page()->getBoundValue(0));
    ASSERT_NE(mod, nullptr);
    host.sendMidi({{0, 0xB0, 20, 127}});
    host.render(kBlock);
    FMessage idle("Idle");
    mod->notify(idle);
    EXPECT_EQ(mod->getLastController(), 127);
    EXPECT_EQ(text(mod), "127");
    EXPECT_FLOAT_EQ(mod->getValueFloat(), 32767.0f);
    // A curve that reaches the top at half way puts the knob at half way.
    set().getParamCurve(0, true)->setPoint(1, 64, 65535, false);
    host.sendMidi({{0, 0xB0, 20, 127}});
    host.render(kBlock);
    mod->notify(idle);
    EXPECT_NEAR(mod->getNormalized(), set().getParamCurve(0, false)->getInverse(1.0f), 1e-3);
    EXPECT_EQ(text(mod), "127") << "the text is the controller's own value";
}

TEST_F(QuickControls, BypassSwitchesTheProgramEffectsOffAndOn)
{
    UValue* bypass = page()->getParameter("bypassFX");
    EXPECT_FALSE(bypass->isEnabled()) << "nothing to bypass without effects";
    loadDelayIntoSlot2();
    EXPECT_TRUE(bypass->isEnabled()) << "the effects page's loading is heard";
    EXPECT_EQ(bypass->getValue(), 0);
    VsEffect* delay = program()->getInsertEffects(false)->getEffect(1);
    bypass->updateValue(1);
    EXPECT_FALSE(delay->isActive());
    EXPECT_EQ(programFx()->getParameter("fxActive2")->getValue(), 0) << "the effects page shows it";
    bypass->updateValue(0);
    EXPECT_TRUE(delay->isActive());
    EXPECT_EQ(bypass->getValue(), 0);
}

TEST_F(QuickControls, EffectTargetsFollowTheSamplersReports)
{
    loadDelayIntoSlot2();
    choose("select", 1, 405);
    editor->setControlValue(405, 0.75f);
    EXPECT_NEAR(page()->getBoundValue(0)->getNormalized(), 0.75f, 1e-4);
}

// ---- The edit dialog ------------------------------------------------------------------------

class EditDialog : public QuickControls
{
protected:
    // Folders "Strings" (with "Violins") and "Brass" in the program.
    void makeFolders()
    {
        VstSamplerPatch* top = program();
        strings = top->addChild("Strings");
        violins = strings ? strings->addChild("Violins") : nullptr;
        brass = top->addChild("Brass");
        ASSERT_TRUE(strings && violins && brass);
    }
    VstSamplerPatch* strings = nullptr;
    VstSamplerPatch* violins = nullptr;
    VstSamplerPatch* brass = nullptr;
};

TEST_F(EditDialog, ThePatchMenuFollowsTheProgramsFolders)
{
    auto* plain = new ParamEditController(editor, &set(), 0);
    EXPECT_EQ(plain->getPatchMenu()->countEntries(), 1) << "a program without folders offers only \"All\"";
    EXPECT_STREQ(plain->getPatchMenu()->getItem(0)->getTitle(), "All");
    plain->release();
    makeFolders();
    auto* dialog = new ParamEditController(editor, &set(), 0);
    UMenu* menu = dialog->getPatchMenu();
    ASSERT_EQ(menu->countEntries(), 4);
    EXPECT_STREQ(menu->getItem(0)->getTitle(), "All");
    EXPECT_EQ(menu->getItem(0)->getTag(), 1000);
    EXPECT_TRUE(menu->getItem(1)->isSeparator());
    UMenu* stringsMenu = menu->getItem(2)->getSubMenu();
    ASSERT_NE(stringsMenu, nullptr);
    EXPECT_STREQ(stringsMenu->getTitle(), "Strings");
    EXPECT_STREQ(stringsMenu->getItem(0)->getTitle(), "All");
    EXPECT_EQ(stringsMenu->getItem(0)->getTag(), 1001);
    UMenu* violinsMenu = stringsMenu->getItem(2)->getSubMenu();
    ASSERT_NE(violinsMenu, nullptr);
    EXPECT_EQ(violinsMenu->getItem(0)->getTag(), 1002);
    EXPECT_EQ(menu->getItem(3)->getSubMenu()->getItem(0)->getTag(), 1003);
    const std::string top = program()->getName();
    EXPECT_EQ(dialog->getPatchUrls(), (std::vector<std::string>{top, top + "/Strings", top + "/Strings/Violins", top + "/Brass"}));

    // Violins, then an id past the list (nothing), then "All" of the program.
    dialog->getParameter("patchSelect")->updateValue(1002);
    EXPECT_EQ(set().getEntry(0).patch, violins);
    EXPECT_EQ(text(dialog->getParameter("patchUrl")), top + "/Strings/Violins");
    EXPECT_EQ(dialog->getParameter("patchSelect")->getValue(), 1002);
    for (int32_t id : {1004, 999, -5, 1 << 30})
        dialog->selectPatch(id);
    EXPECT_EQ(set().getEntry(0).patch, violins) << "ids outside the list do nothing";
    dialog->getParameter("patchSelect")->updateValue(1000);
    EXPECT_TRUE(set().getEntry(0).patchPath.empty()) << "\"All\" of the program stores an empty URL";
    EXPECT_EQ(set().getEntry(0).patch, nullptr);
    EXPECT_EQ(text(dialog->getParameter("patchUrl")), top);
    EXPECT_EQ(dialog->getParameter("patchSelect")->getValue(), 1000);
    dialog->release();

    // A URL from a program file that fills its whole field is shown cut before a whole character.
    set().getEntry(0).patchPath = std::string(1022, 'a') + "\xE2\x82\xAC";
    dialog = new ParamEditController(editor, &set(), 0);
    EXPECT_EQ(text(dialog->getParameter("patchUrl")), std::string(1022, 'a'));
    dialog->release();
}

TEST_F(EditDialog, ModeIsOnlyForZoneParameterTargets)
{
    loadDelayIntoSlot2();
    const struct
    {
        int32_t target;
        bool relative;
        bool enabled;
    } cases[] = {{7, true, true}, {256, false, true}, {369, true, false}, {409, false, false}, {414, true, false}};
    for (const auto& c : cases) {
        VsUserParamSet::Entry& entry = set().getEntry(1);
        entry.target = c.target;
        entry.type = int16_t(((c.relative ? 2 : 1) << 8) | 1);
        auto* dialog = new ParamEditController(editor, &set(), 1);
        UValue* mode = dialog->getParameter("paramMode");
        EXPECT_EQ(mode->isEnabled(), c.enabled) << c.target;
        EXPECT_EQ(mode->getValue(), c.relative ? 1 : 0) << "the stored mode is shown: " << c.target;
        EXPECT_EQ(text(mode), c.relative ? "Relative" : "Absolute");
        mode->updateValue(c.relative ? 0 : 1);
        EXPECT_EQ(entry.isRelative(), !c.relative);
        EXPECT_EQ(entry.type & 0xFF, 1) << "the type stays";
        dialog->release();
    }
}

TEST_F(EditDialog, ACurvePresetRestoredIntoAnotherQuickControl)
{
    VsParamCurve* first = set().getParamCurve(0, true);
    first->setPoint(0, 10, 2000, false);
    first->setPoint(1, 100, 60000, false);
    first->curveIn = 0.8f;
    auto* dialog = new ParamEditController(editor, &set(), 0);
    dialog->getPresetController()->getParameter("presetName")->setTextNotify("Soft", true);
    dialog->getPresetController()->storePreset();
    ASSERT_EQ(presets.table.getCount(kCurveSection), 1);
    dialog->release();

    auto* other = new ParamEditController(editor, &set(), 5);
    UIViewElement element;
    element.setName("XFadeEditor");
    FTypes::Rect r{0, 0, 200, 100};
    element.setRect(r);
    UView* view = other->createView(&element, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(other->getCurveView(), view);
    ASSERT_TRUE(other->getPresetController()->selectPreset(0));
    VsParamCurve* restored = set().getParamCurve(5, false);
    ASSERT_NE(restored, nullptr);
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_EQ(restored->x[p], first->x[p]);
        EXPECT_EQ(restored->y[p], first->y[p]);
    }
    EXPECT_FLOAT_EQ(restored->getValue(0.3f), first->getValue(0.3f)) << "the curve shapes came too";
    view->release();
    EXPECT_EQ(other->getCurveView(), nullptr) << "the view going away is heard";
    other->release();
}

// A copy of the page holds its own references: page and copy go in either order.
TEST_F(QuickControls, CopiesGoInAnyOrder)
{
    for (bool originalFirst : {true, false}) {
        auto* original = new VsQuickControlsEditor(editor);
        auto* copy = static_cast<VsQuickControlsEditor*>(original->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getPresetController(), original->getPresetController());
        EXPECT_EQ(copy->getBoundValue(0), original->getBoundValue(0));
        EXPECT_NE(copy->getParameter("target1"), original->getParameter("target1"));
        EXPECT_EQ(shownName(copy->getParameter("target1")), shownName(original->getParameter("target1")));
        (originalFirst ? original : copy)->release();
        VsQuickControlsEditor* left = originalFirst ? copy : original;
        left->getParameter("param1")->setNormalized(0.5f);
        EXPECT_FLOAT_EQ(zone()->getParameter(7), 0.5f) << "the one left still plays";
        left->getParameter("select1")->updateValue(8);
        EXPECT_EQ(set().getEntry(0).target, 8);
        left->release();
    }
}

// ---- The page in Tessel.so ------------------------------------------------------------------

// Tessel.so in the test host on the macro page with the quick controls shown.
class QuickControlsInTessel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!platform::hasDisplay())
            GTEST_SKIP() << "needs an X display";
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, kBlock);
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        plugintest::writeBytes(wave, plugintest::sineWave(20000));
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        for (int i = 0; i < 100 && playedPeak() < 0.1f; ++i)
            usleep(20000);
    }
    void TearDown() override
    {
        host.closeEditor();
        host.unload();
    }
    float playedPeak() { return heldNotePeak(host); }

    // The program chunk is made by a sampler in this process: without the
    // plug-in's start-up here, whose globals would outlive the test.
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    VstTestHost host;
};

// The macro page, as Tessel.so opens, switched to the quick controls by a
// click on their area button; the pointer is parked outside the window after.
bool showQuickControlsArea(VstTestHost& host, testsupport::XTestInput& x)
{
    const auto settled = [&host] {
        host.idleEditor();
        usleep(2000);
    };
    if (!testsupport::pumpUntil(
            [&] {
                int32_t w = 0, h = 0;
                return host.editorWindowSize(w, h) && h == 400 && editortest::hostedEditorShown(x, host);
            },
            settled))
        return false;
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.waitPointerFree();
    x.moveTo(left + 428, top + 74);
    x.click();
    x.moveTo(left + 900, top + 500);
    editortest::delivered(x, settled);
    return true;
}

// Quick control 1 halfway, as the host automates channel 0's cutoff: its knob
// shows it among the eight columns.
TEST_F(QuickControlsInTessel, ThePanelShowsTheEightQuickControls)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_TRUE(showQuickControlsArea(host, x));
    vst::AEffect* effect = host.effect();
    effect->setParameter(effect, 128 + 7, 0.5f);
    platform::Bitmap shown = editortest::shownInHostLike(host, [this] { host.idleEditor(); }, "quick-controls-panel.png",
                                                         0x1C1F24, "tests/fixtures/tessel-skin");
    ASSERT_EQ(shown.height(), 400);
    fieldtest::matchReferencePicture(shown, "quick-controls-panel.png", 0x1C1F24, "tests/fixtures/tessel-skin");
}

// A person's drag on quick control 1's knob, through the X server (with a
// window manager placing the host's window and without): the cutoff closes
// and the note sounds softer.
TEST_F(QuickControlsInTessel, RealInputDragOnAKnobChangesWhatPlays)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    const float open = playedPeak();
    ASSERT_GT(open, 0.1f);
    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_TRUE(showQuickControlsArea(host, x));
    const auto settled = [this] {
        host.idleEditor();
        usleep(2000);
    };
    const auto origin = x.rootOrigin(Window(host.editorWindow()));
    const int left = origin.first, top = origin.second;
    // Quick control 1's knob (its centre at 62, 196): pressed at the top,
    // turned to the left and down. The knob's loop holds the host's thread
    // while the button is down, so the hand moves on a thread of its own.
    x.waitPointerFree();
    x.moveTo(left + 62, top + 184);
    editortest::delivered(x, settled);
    // The hand turns once the knob's loop runs (it asks the host for idle time).
    // The knob's loop asks for idle time, and the press begins an edit.
    std::atomic<bool> done{false}, turning{false};
    host.onMasterIdle = [&] { turning = true; };
    const size_t begun = host.timesSeen(vst::audioMasterBeginEdit);
    std::thread hand([&] {
        x.buttonDown();
        x.sync();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!turning && host.timesSeen(vst::audioMasterBeginEdit) == begun && std::chrono::steady_clock::now() < end)
            usleep(2000);
        for (int step = 0; step <= 12; ++step) {
            usleep(30000);
            const double a = 1.5707963 + step * (2.3 / 12.0); // from 12 towards 8 o'clock
            x.moveTo(left + 62 + int(std::lround(std::cos(a) * 12.0)),
                     top + 196 - int(std::lround(std::sin(a) * 12.0)));
            x.sync();
        }
        usleep(30000);
        x.buttonUp();
        x.sync();
        done = true;
    });
    testsupport::pumpUntil([&] { return done.load(); }, settled, std::chrono::seconds(40));
    hand.join();
    host.onMasterIdle = nullptr;
    editortest::delivered(x, settled);
    vst::AEffect* effect = host.effect();
    EXPECT_LT(effect->getParameter(effect, 128 + 7), 0.2f) << "the drag turned the cutoff down";
    // On a loaded machine the sound may follow a few passes after the drag.
    float peak = open;
    testsupport::pumpUntil([&] { return (peak = playedPeak()) < open * 0.5f; }, settled);
    EXPECT_LT(peak, open * 0.5f);
}

} // namespace quickcontrolstest

namespace quickcontrolstest {

// The edit button runs the skin's dialog with the page's type value in it;
// what the dialog changes is in the record when it closes.
TEST_F(EditDialog, TheEditButtonRunsTheSkinsDialog)
{
    ParamEditController* shown = nullptr;
    bool curveShown = false;
    UValue* type = nullptr;
    dialogtest::drive({[&] {
        auto* dialog = cmCast<UModalDialog>(UWindow::fromHandle(platform::getActiveWindow()));
        ASSERT_NE(dialog, nullptr);
        UView* base = UView::findView(dialog, [](UView* v, void*) { return v->isTypeOf(UBaseView::kClassName); },
                                      nullptr, nullptr, true);
        IController* c = base ? static_cast<UBaseView*>(base)->getController() : nullptr;
        shown = c ? cmCast<ParamEditController>(c->getObject()) : nullptr;
        ASSERT_NE(shown, nullptr);
        curveShown = shown->getCurveView() != nullptr;
        type = shown->getParameter("paramType");
        shown->getParameter("paramMode")->updateValue(1);
        dialogtest::key(platform::VK_RETURN);
    }});
    struct Watcher : CmObject
    {
        int heard = 0;
        void update(CmObject*, int32_t code) override { heard += code == kChanged; }
    } watcher;
    value("param", 2)->addDependent(&watcher);
    choose("edit", 2, 1);
    pump();
    EXPECT_NE(shown, nullptr) << "the dialog never showed";
    EXPECT_TRUE(curveShown) << "the skin's crossfade editor shows the curve";
    EXPECT_EQ(type, value("paramType", 2));
    EXPECT_TRUE(set().getEntry(1).isRelative());
    EXPECT_GT(watcher.heard, 0) << "the knob redraws after the dialog";
    value("param", 2)->removeDependent(&watcher);
}

} // namespace quickcontrolstest
