// A note that starts while the editor is halfway through a modulation edit
// (a row's source stored, its destination not yet; a source's offset moved,
// its range not yet) takes the row and the shaping as they were before the
// edit, and the next note after it takes the new ones.

#include <gtest/gtest.h>

#include "sampler/engine/SharedFields.h"
#include "sampler/engine/VstSample.h"
#include "sampler/kernels/VstSamplerVoice.h"
#include "tests/sampler/kernels/VoiceTestSupport.h"

namespace {

using voicetest::Engine;
using voicetest::WaveSpec;

constexpr int32_t kVelocityOffset = 176, kVelocityRange = 177; // the "Velo" source's shaping

struct Taken
{
    const float* source;
    const float* depth;
    const float* target;
    float velocitySource;
};

Taken startNote(Engine& engine)
{
    engine.voices->killAllVoices();
    engine.noteOn(0, 60, 100);
    const VstSamplerVoice* voice = engine.newest();
    if (!voice)
        return {};
    const VoiceRenderState& rs = voice->renderState();
    return {rs.routingSource[0], rs.routingDepth[0], rs.routingTarget[0], rs.sourceValues[3]};
}

} // namespace

TEST(ModulationRowsTakenWhole, ANoteStartedMidEditTakesTheOldRowAndShaping)
{
    Engine engine(1);
    VstSample* zone = engine.addZone(WaveSpec{44100, 1});
    ASSERT_NE(zone, nullptr);
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    // "LFO 1" through "Amount 1" to "Volume".
    zone->setRouting(0, 1, 0.0f, 22, 1.0f, 3);
    zone->setParameter(kVelocityOffset, 0.5f);
    zone->setParameter(kVelocityRange, 1.0f);

    const Taken before = startNote(engine);
    ASSERT_NE(before.target, nullptr);
    const VoiceRenderState& rs = engine.newest()->renderState();
    EXPECT_EQ(before.source, &rs.sourceValues[1]);
    EXPECT_EQ(before.target, &rs.volumeMod);

    {
        EditScope edit(zone->modEdits);
        // Half of each group: "LFO 2" stored, "Pitch" not yet; an offset, no range yet.
        zone->setModSource(0, 2);
        zone->setParameter(kVelocityOffset, 0.8f);
        const Taken during = startNote(engine);
        EXPECT_EQ(during.source, before.source) << "the note took the new source of a half-edited row";
        EXPECT_EQ(during.depth, before.depth);
        EXPECT_EQ(during.target, before.target);
        EXPECT_FLOAT_EQ(during.velocitySource, before.velocitySource) << "the note took half of the shaping";
        zone->setModTarget(0, 5);
        zone->setParameter(kVelocityRange, 0.4f);
    }

    const Taken after = startNote(engine);
    const VoiceRenderState& now = engine.newest()->renderState();
    EXPECT_EQ(after.source, &now.sourceValues[2]);
    EXPECT_EQ(after.target, &now.pitchMod);
    EXPECT_NE(after.velocitySource, before.velocitySource);
}
