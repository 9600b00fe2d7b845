// The built Tessel.so in the test host, driven by a host's audio and GUI
// threads at once, its editor opened and closed in the host's window.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gui/Window.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/editor/HostThreads.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/TempHome.h"

namespace hostthreadsintesseltest {

TEST(HostThreadsInTessel, AudioThreadAutomatesWhileTheGuiThreadLoadsChunksAndOpensTheEditor)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    VstTestHost host;
    host.canDos.push_back("sizeWindow");
    ASSERT_TRUE(host.load()) << host.error();
    host.start(48000.0f, 256);
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    const hostthreads::Counts counts = hostthreads::runHostThreads(
        host, hostthreads::runLength(std::chrono::seconds(3)), [&host] { host.idleEditor(); });
    hostthreads::expectAllMet(counts);
    host.unload();
}

} // namespace hostthreadsintesseltest
