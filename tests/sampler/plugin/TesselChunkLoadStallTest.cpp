// Chunk loads on the GUI thread of a host that renders as fast as it can on
// its audio thread, through the built Tessel.so: no render call waits for
// work that waits for it.

#include <gtest/gtest.h>

#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "ChunkLoadScenario.h"

namespace tesselchunkloadstalltest {

namespace scenario = chunkloadscenario;

TEST(TesselChunkLoadStall, UnpacedRendersNeverWaitOnAChunkLoad)
{
    testsupport::TempHome home;
    const auto waves = scenario::longWaves(home.path(), 8);
    const std::vector<uint8_t> bank = scenario::streamedChunk(waves, true);
    const std::vector<uint8_t> program = scenario::streamedChunk(waves, false);
    VstTestHost host;
    host.processLevel = 2;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(float(scenario::kRate), scenario::kBlock);
    std::vector<uint8_t> first = bank;
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(first.size()), first.data()), 1);
    const scenario::ChunkLoadRun run = scenario::loadChunksWhileRendering(host.effect(), bank, program, 10.0);
    EXPECT_GT(run.loads, 100);
    EXPECT_GT(run.blocks, 1000);
    EXPECT_LT(run.longestRender, 1.0);
}

} // namespace tesselchunkloadstalltest
