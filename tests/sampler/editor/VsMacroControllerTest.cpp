// The macro page's values over a sampler with its full editor: the knobs
// follow the edited zone's envelopes and write them (the host told of the
// parameter that changes, bracketed around a gesture), nothing goes out for
// a knob left where it is, and the options menu sets and shows the quality,
// the edit mode and the preload.

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsMacroController.h"
#include "sampler/editor/VsOptionsEditorController.h"
#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/VstSample.h"
#include "tests/sampler/editor/EditorFixture.h"

namespace vsmacrocontrollertest {

class MacroPage : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeFullEditor();
        macro = static_cast<VsMacroController*>(editor->findController("macro", "VsMacroController"));
        ASSERT_TRUE(macro);
    }
    UValue* knob(const char* name) { return macro->getParameter(name); }
    // The host parameter of zone parameter j in the edit channel's block.
    int32_t hostIndex(int32_t j) const
    {
        return VstSampler::kFirstZoneParameter + VstSampler::kZoneParametersPerChannel * sampler->getEditChannel() + j;
    }
    TesselFullEditor* editor = nullptr;
    VsMacroController* macro = nullptr;
};

constexpr const char* kKnobNames[8] = {"DCFEnv1", "DCFEnv2", "DCFEnv3", "DCFEnv4",
                                       "DCAEnv1", "DCAEnv2", "DCAEnv3", "DCAEnv4"};

TEST_F(MacroPage, WithoutAnEditedZoneAllEightAreDisabledAndKeepTheirValues)
{
    ASSERT_FALSE(sampler->getEditSample());
    for (const char* name : kKnobNames) {
        ASSERT_TRUE(knob(name)) << name;
        EXPECT_FALSE(knob(name)->isEnabled()) << name;
    }
    loadSineProgram();
    ASSERT_TRUE(sampler->getEditSample());
    macro->update(editor, kVsEditZoneChanged);
    for (const char* name : kKnobNames)
        EXPECT_TRUE(knob(name)->isEnabled()) << name;
    knob("DCAEnv1")->setValueNotify(37, true);
    ASSERT_TRUE(sampler->setEditSample(nullptr) || !sampler->getEditSample());
    macro->update(editor, kVsEditZoneChanged);
    EXPECT_FALSE(knob("DCAEnv1")->isEnabled());
    EXPECT_EQ(knob("DCAEnv1")->getValue(), 37);
}

// Each knob writes its zone parameter; the host hears the ones its block holds.
TEST_F(MacroPage, KnobsWriteTheirZoneParametersAndAKnobAtItsValueSendsNothing)
{
    loadSineProgram();
    macro->update(editor, kVsEditZoneChanged);
    const int32_t parameters[8] = {138, 139, 241, 242, 154, 155, 239, 240};
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(kKnobNames[i]);
        UValue* k = knob(kKnobNames[i]);
        const int32_t next = k->getValue() == 40 ? 45 : 40;
        host.automated.clear();
        k->setValueNotify(next, true);
        EXPECT_FLOAT_EQ(sampler->getZoneParameter(parameters[i]), next / 100.0f);
        if (parameters[i] < VstSampler::kZoneParametersPerChannel) {
            ASSERT_EQ(host.automated.size(), 1u);
            EXPECT_EQ(host.automated[0].first, hostIndex(parameters[i]));
        }
        // Set again to where it stands: neither the sampler nor the host hears of it.
        host.automated.clear();
        const float before = sampler->getZoneParameter(parameters[i]);
        k->setValueNotify(next, true);
        EXPECT_TRUE(host.automated.empty());
        EXPECT_EQ(sampler->getZoneParameter(parameters[i]), before);
    }
}

// A knob's gesture brackets the host parameter that changes: the attack's own,
// the release's the duration of the point after the sustain point.
TEST_F(MacroPage, AGestureBracketsTheHostParameterOfTheChangingZoneParameter)
{
    loadSineProgram();
    macro->update(editor, kVsEditZoneChanged);
    const int32_t sustain = sampler->getEditSample()->ampEnvelope->sustainIndex;
    const int32_t filterSustain = sampler->getEditSample()->filterEnvelope->sustainIndex;
    struct Case
    {
        const char* name;
        int32_t zoneParameter;
    };
    const Case cases[] = {
        {"DCAEnv1", 154}, {"DCFEnv2", 139}, {"DCAEnv4", 154 + sustain}, {"DCFEnv4", 138 + filterSustain},
        {"DCAEnv3", 162 + sustain}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.editLog.clear();
        UValue* k = knob(c.name);
        k->beginEdit();
        k->setValueNotify(k->getValue() == 20 ? 25 : 20, true);
        k->endEdit();
        ASSERT_GE(host.editLog.size(), 2u);
        EXPECT_EQ(host.editLog.front(), std::make_pair('b', hostIndex(c.zoneParameter)));
        EXPECT_EQ(host.editLog.back(), std::make_pair('e', hostIndex(c.zoneParameter)));
    }
}

TEST_F(MacroPage, OptionsShowAndSetQualityEditModeAndPreload)
{
    auto* options = static_cast<UMenuValue*>(macro->getParameter("options"));
    ASSERT_TRUE(options);
    UMenu* menu = options->getMenu();
    ASSERT_EQ(menu->countEntries(), 12);
    EXPECT_STREQ(menu->getItem(1)->getTitle(), "Mid Quality");
    EXPECT_TRUE(menu->getItem(3)->isSeparator());
    struct Quality
    {
        float factor;
        int32_t item;
    };
    for (const Quality q : {Quality{1.0f, 0}, Quality{0.75f, 1}, Quality{0.5f, 1}, Quality{0.3f, 2}}) {
        SCOPED_TRACE(q.factor);
        sampler->setRateFactor(q.factor);
        FMessage refresh("updateOptions");
        EXPECT_EQ(macro->notify(refresh), 1);
        EXPECT_EQ(options->getValue(), q.item);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(menu->getItem(i)->isChecked(), i == q.item) << i;
        EXPECT_TRUE(menu->getItem(4)->isChecked()) << "absolute edits";
    }
    options->setValueNotify(2, true);
    EXPECT_FLOAT_EQ(sampler->getRateFactor(), 0.25f);
    options->setValueNotify(5, true);
    EXPECT_TRUE(sampler->isRelativeEditMode());
    EXPECT_TRUE(menu->getItem(5)->isChecked());
    EXPECT_FALSE(menu->getItem(4)->isChecked());
    EXPECT_TRUE(menu->getItem(2)->isChecked()) << "the quality keeps its check";
    options->setValueNotify(4, true);
    EXPECT_FALSE(sampler->isRelativeEditMode());
    auto* page = static_cast<VsOptionsEditorController*>(editor->findController("options", "VsOptionsEditorController"));
    ASSERT_TRUE(page);
    const float preloads[5] = {0.5f, 1.0f, 2.0f, 5.0f, 10.0f};
    for (int32_t i = 0; i < 5; ++i) {
        options->setValueNotify(7 + i, true);
        EXPECT_FLOAT_EQ(page->getParameter("ramPreload")->getValueFloat(), preloads[i]) << 7 + i;
        EXPECT_FALSE(menu->getItem(7 + i)->isChecked()) << "no check marks for the preload";
    }
}

} // namespace vsmacrocontrollertest
