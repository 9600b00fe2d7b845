// The host's knob-mode request: handed to the GUI's setting whether or not an
// editor is open, never wrapped into another mode on the way, and answered
// by the editor alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sampler/plugin/AudioEffect.h"
#include "sampler/plugin/IVsEditor.h"

namespace knobmoderequesttest {

std::vector<int32_t> requested;

bool recordMode(int32_t mode)
{
    requested.push_back(mode);
    return mode >= 0 && mode <= 2;
}

class Plain : public AudioEffectX
{
public:
    Plain() : AudioEffectX(nullptr, 1, 0) {}
    void processReplacing(float**, float**, int32_t) override {}
};

class Editor : public AEffEditor
{
public:
    std::vector<int32_t> modes;
    bool getRect(vst::ERect**) override { return false; }
    bool open(void*) override { return false; }
    void close() override {}
    void idle() override {}
    bool onKeyDown(VstKeyCode&) override { return false; }
    bool onKeyUp(VstKeyCode&) override { return false; }
    bool onWheel(float) override { return false; }
    bool setKnobMode(int32_t mode) override
    {
        modes.push_back(mode);
        return true;
    }
};

class KnobModeRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        requested.clear();
        AudioEffectX::setKnobModeHandler(&recordMode);
    }
    void TearDown() override { AudioEffectX::setKnobModeHandler(nullptr); }
    Plain effect;
};

TEST_F(KnobModeRequest, EveryRequestReachesTheSettingUnwrapped)
{
    const intptr_t asked[] = {0, 1, 2, 3, -1, intptr_t(0x100000001LL), intptr_t(-0x100000000LL)};
    for (intptr_t value : asked)
        EXPECT_EQ(effect.dispatcher(vst::effSetEditKnobMode, 0, value, nullptr, 0.0f), 0) << value;
    // Too wide for 32 bits: handed on as a mode the setting refuses, not as 1 or 0.
    const std::vector<int32_t> expected = {0, 1, 2, 3, -1, -1, -1};
    EXPECT_EQ(requested, expected);
}

TEST_F(KnobModeRequest, TheEditorAnswers)
{
    auto* editor = new Editor;
    effect.setEditor(editor); // owned by the effect
    EXPECT_EQ(effect.dispatcher(vst::effSetEditKnobMode, 0, 2, nullptr, 0.0f), 1);
    EXPECT_EQ(editor->modes, std::vector<int32_t>{2});
    EXPECT_EQ(requested, std::vector<int32_t>{2});
}

TEST_F(KnobModeRequest, WithoutAHandlerNothingIsSet)
{
    AudioEffectX::setKnobModeHandler(nullptr);
    EXPECT_EQ(effect.dispatcher(vst::effSetEditKnobMode, 0, 1, nullptr, 0.0f), 0);
    EXPECT_TRUE(requested.empty());
}

} // namespace knobmoderequesttest
