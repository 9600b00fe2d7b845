// The first file dragged from the Browser page's folder list onto the
// keyboard of an empty Tessel (the built Tessel.so in the test host's
// window, through X, with a window manager and without) lands on the key the
// keyboard showed under the pointer at the release: the zone holds that key
// alone, rooted there, so the key plays the file at its own pitch and the
// keys a whole tone beside stay silent.

#include <gtest/gtest.h>

#include <atomic>

#include "tests/sampler/browser/PluginBrowserPage.h"
#include "tests/support/HandDrag.h"

namespace browserinpluginfirstdrop {

using namespace pluginbrowserpage;

// The full layout's keyboard strip stands 504 down; its keyboard 72 across
// and 12 down, from C1 with white keys 20 pixels wide: A3 (69) lies at 380.
constexpr int32_t kFullKeyboardLeft = 72, kFullKeyboardTop = 516, kA3 = 380;

class BrowserInPluginFirstDrop : public PluginBrowserPageOnX
{
protected:
    void fillLibrary() override { ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 1.0, 441), 0); }
};

TEST_F(BrowserInPluginFirstDrop, RealInputTheFirstFileDroppedOnAKeyLandsOnItAndPlaysItsOwnPitchThere)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    ASSERT_EQ(sampler->getProgramPatch(sampler->getProgram())->getTotalSampleCount(), 0) << "not an empty program";
    const auto origin = x.rootOrigin(Window(host.editorWindow()));
    // Mid-key, below the black keys: one file there takes that key alone.
    const UPoint to(origin.first + kFullKeyboardLeft + kA3 + 10, origin.second + kFullKeyboardTop + plugindrop::kBelowBlackKeys);
    // From the row's icon: a press on the focused row's name would rename it.
    const platform::IPoint from{origin.first + kFirstFileX, origin.second + kFirstFileY};
    std::atomic<bool> resting{false};
    handdrag::handDrag(x, from, to, {}, resting, {}, {}, settled, [] { return true; });
    ASSERT_TRUE(programInMemory()) << "the drop imported nothing";
    VstSamplerPatch* program = sampler->getProgramPatch(sampler->getProgram());
    ASSERT_EQ(program->getSampleCount(), 1);
    VstSample* zone = program->getSample(0);
    EXPECT_EQ(zone->getLowKey(), 69);
    EXPECT_EQ(zone->getHighKey(), 69);
    EXPECT_EQ(zone->getRootKey(), 69);
    EXPECT_NEAR(playedHertz(69, 100), 441.0, 4.0);
    EXPECT_EQ(playedHertz(71, 100), 0.0) << "B3 got the file";
    EXPECT_EQ(playedHertz(67, 100), 0.0) << "G3 got the file";
}

} // namespace browserinpluginfirstdrop
