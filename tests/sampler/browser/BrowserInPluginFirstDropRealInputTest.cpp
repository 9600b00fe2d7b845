// The first file dragged from the Browser page's folder list onto the
// keyboard of an empty Tessel (the built Tessel.so in the test host's
// window, through X, with a window manager and without) lands on the key the
// keyboard showed under the pointer at the release: the zone holds that key
// alone, rooted there, so the key plays the file at its own pitch and the
// keys a whole tone beside stay silent.

#include <gtest/gtest.h>


#include "tests/sampler/browser/PluginBrowserPage.h"

namespace browserinpluginfirstdrop {

using namespace pluginbrowserpage;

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
    dragFirstRowOntoA3();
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
