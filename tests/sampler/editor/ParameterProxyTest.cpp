// The GUI value of a plug-in parameter on a plug-in object of the test's own
// behind the test host: what reaches the plug-in and the host, the integer
// steps and texts, and the calls a cached value saves.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sampler/editor/VSTParameterProxy.h"
#include "sampler/plugin/AudioEffect.h"
#include "tests/host/VstTestHost.h"

namespace parameterproxytest {

// Parameter 2 rounds to tenths, as a stepped plug-in parameter would.
class Plugin : public AudioEffectX
{
public:
    // The 4 matches the size of `values`, which the overrides below index without a range check.
    Plugin() : AudioEffectX(VstTestHost::hostCallback(), 1, 4) {}
    void processReplacing(float**, float**, int32_t) override {}
    void setParameter(int32_t index, float value) override
    {
        ++sets;
        // Adding 0.5 before the truncating cast rounds to the nearest tenth for values from 0 up:
        // 0.43 gives 4.8, then 4, and 0.4 is stored.
        values[index] = index == 2 ? float(int32_t(value * 10 + 0.5f)) / 10 : value;
    }
    float getParameter(int32_t index) override
    {
        ++gets;
        return values[index];
    }
    void getParameterDisplay(int32_t index, char* text) override
    {
        std::snprintf(text, 100, "%.2f", double(values[index]));
    }
    bool string2parameter(int32_t index, char* text) override
    {
        char* end = nullptr;
        const double v = std::strtod(text, &end);
        // strtod leaves `end` at the start when it reads no number, so a text such as "loud" is
        // refused before the value is touched.
        if (end == text)
            return false;
        // Written directly, not through setParameter, so typed text is neither counted in `sets`
        // nor rounded.
        values[index] = float(v);
        return true;
    }
    float values[4] = {};
    int32_t sets = 0, gets = 0;
};

// Tests write `plugin.values` directly to stand for a change the proxy was not told of. Each proxy
// is made with new and given up with release().
class ParameterProxy : public ::testing::Test
{
protected:
    void SetUp() override { host.adopt(plugin.getAeffect()); }
    std::vector<int32_t> edits() const
    {
        // Keeps the order of the calls and drops other opcodes, so a test can compare the whole
        // list.
        std::vector<int32_t> out;
        for (int32_t op : host.opcodesSeen)
            if (op == vst::audioMasterBeginEdit || op == vst::audioMasterEndEdit)
                out.push_back(op);
        return out;
    }
    std::string text(VSTParameterProxy& proxy)
    {
        // The starting text shows up in the result if toString writes nothing. A null text becomes
        // "", as a std::string must not be built from null.
        FString out("unset");
        proxy.toString(out);
        return out.text() ? out.text() : "";
    }

    // Declared before the plug-in, so it is constructed first and destroyed last.
    VstTestHost host;
    Plugin plugin;
};

TEST_F(ParameterProxy, StepsMapToTheNormalisedValueBothWays)
{
    auto* proxy = new VSTParameterProxy(&plugin, 1);
    EXPECT_STREQ(proxy->getClassName(), "VSTParameterProxy");
    EXPECT_EQ(proxy->getMax(), 32768);
    int32_t def = 0;
    EXPECT_TRUE(proxy->getDefault(&def));
    EXPECT_EQ(def, 16384);

    plugin.values[1] = 0.5f;
    EXPECT_EQ(proxy->getValue(), 16384);
    proxy->setValue(40000);
    EXPECT_FLOAT_EQ(plugin.values[1], 1.0f);
    ASSERT_EQ(host.automated.size(), 1u) << "the change reaches the host as automation";
    EXPECT_EQ(host.automated[0].first, 1);
    EXPECT_FLOAT_EQ(host.automated[0].second, 1.0f);
    proxy->setValue(-5);
    EXPECT_FLOAT_EQ(plugin.values[1], 0.0f);
    proxy->release();
}

TEST_F(ParameterProxy, ACachedValueCallsThePluginNoMore)
{
    auto* proxy = new VSTParameterProxy(&plugin, 0);
    proxy->setNormalized(0.25f);
    const int32_t sets = plugin.sets;
    proxy->setNormalized(0.25f);
    EXPECT_EQ(plugin.sets, sets);
    EXPECT_EQ(host.automated.size(), 1u);
    proxy->release();
}

TEST_F(ParameterProxy, TheCacheTakesWhatThePluginMadeOfTheValue)
{
    auto* proxy = new VSTParameterProxy(&plugin, 2);
    proxy->setNormalized(0.43f);
    EXPECT_FLOAT_EQ(proxy->getCachedValue(), 0.4f);
    proxy->release();
}

TEST_F(ParameterProxy, WithoutNotificationOnlyTheCacheChanges)
{
    auto* proxy = new VSTParameterProxy(&plugin, 0);
    proxy->setNotify(false);
    proxy->setNormalized(0.75f);
    EXPECT_EQ(plugin.sets, 0);
    // 0.75 * 32768 = 24576, while the plug-in still holds 0.
    EXPECT_EQ(proxy->getValue(), 24576) << "read from the cache";
    proxy->release();
}

TEST_F(ParameterProxy, IncrementStepsByAHundredthAndStopsAtTheTop)
{
    auto* proxy = new VSTParameterProxy(&plugin, 0);
    // A step is 327, a hundredth of 32768 cut to an integer, so 32700 + 327 = 33027 passes the
    // top.
    plugin.values[0] = 32700.0f / 32768.0f;
    proxy->increment();
    EXPECT_FLOAT_EQ(plugin.values[0], 1.0f) << "33027 clamped to 32768";
    // The step down must start from this new plug-in value: from the 1.0 that increment left, it
    // would end at 32441.
    plugin.values[0] = 0.5f;
    proxy->decrement();
    EXPECT_EQ(proxy->getValue(), 16384 - 327);
    proxy->release();
}

TEST_F(ParameterProxy, ValueNamesReplaceThePluginText)
{
    auto* proxy = new VSTParameterProxy(&plugin, 3);
    plugin.values[3] = 0.5f;
    EXPECT_EQ(text(*proxy), "0.50");
    const char* names[] = {"Off", "Soft", "Hard", nullptr};
    // The null entry ends the list. Three names give steps 0 to 2, with the middle one as the
    // default.
    proxy->addValueNames(names);
    EXPECT_EQ(proxy->getMax(), 2);
    int32_t def = 0;
    proxy->getDefault(&def);
    EXPECT_EQ(def, 1);
    // The nearest step picks the name: 0.8 * 2 = 1.6 gives 2, where cutting off would give 1, and
    // 0.74 * 2 = 1.48 gives 1.
    plugin.values[3] = 0.8f;
    EXPECT_EQ(text(*proxy), "Hard");
    plugin.values[3] = 0.74f;
    EXPECT_EQ(text(*proxy), "Soft");
    // The clone has a reference of its own, released apart from the original's.
    auto* copy = static_cast<VSTParameterProxy*>(proxy->clone());
    EXPECT_EQ(text(*copy), "Soft") << "a clone keeps the names";
    copy->release();
    proxy->release();
}

TEST_F(ParameterProxy, TypedTextGoesThroughThePluginParser)
{
    auto* proxy = new VSTParameterProxy(&plugin, 1);
    proxy->getIValue2()->setText("0.3");
    EXPECT_FLOAT_EQ(plugin.values[1], 0.3f);
    EXPECT_FLOAT_EQ(proxy->getCachedValue(), 0.3f);
    proxy->getIValue2()->setText("loud");
    EXPECT_FLOAT_EQ(plugin.values[1], 0.3f) << "a refused text changes nothing";
    proxy->release();
}

TEST_F(ParameterProxy, BeginAndEndOfAnEditReachTheHost)
{
    auto* proxy = new VSTParameterProxy(&plugin, 1);
    proxy->beginEdit();
    proxy->setNormalized(0.6f);
    proxy->endEdit();
    // The exact list also shows that setNormalized adds no begin or end of its own inside the open
    // edit.
    EXPECT_EQ(edits(), (std::vector<int32_t>{vst::audioMasterBeginEdit, vst::audioMasterEndEdit}));
    proxy->release();
}

} // namespace parameterproxytest
