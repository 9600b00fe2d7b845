// Chunk loads on the GUI thread of a host that renders as fast as it can on
// its audio thread, the sampler made in this process: run under
// ThreadSanitizer too.

#include <gtest/gtest.h>

#include "tests/support/TempHome.h"
#include "ChunkLoadScenario.h"

namespace chunkloadstresstest {

namespace scenario = chunkloadscenario;

namespace {

intptr_t realTimeHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode) {
    case vst::audioMasterVersion: return 2400;
    case vst::audioMasterGetCurrentProcessLevel: return 2;
    default: return 0;
    }
}

} // namespace

TEST(ChunkLoadStress, UnpacedRendersNeverWaitOnAChunkLoad)
{
    testsupport::TempHome home;
    const auto waves = scenario::longWaves(home.path(), 4);
    const std::vector<uint8_t> bank = scenario::streamedChunk(waves, true);
    const std::vector<uint8_t> program = scenario::streamedChunk(waves, false);
    VstSamplerEdit sampler(realTimeHost);
    vst::AEffect* effect = sampler.getAeffect();
    effect->dispatcher(effect, vst::effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, float(scenario::kRate));
    effect->dispatcher(effect, vst::effSetBlockSize, 0, scenario::kBlock, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<uint8_t> first = bank;
    ASSERT_EQ(effect->dispatcher(effect, vst::effSetChunk, 0, intptr_t(first.size()), first.data(), 0.0f), 1);
    const scenario::ChunkLoadRun run = scenario::loadChunksWhileRendering(effect, bank, program, 5.0);
    EXPECT_GT(run.loads, 20);
    EXPECT_GT(run.blocks, 100);
    EXPECT_LT(run.longestRender, 2.0);
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

} // namespace chunkloadstresstest
