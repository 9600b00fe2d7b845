#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "VoiceTestSupport.h"

using voicetest::Engine;
using voicetest::WaveSpec;

namespace {

struct FormatRun
{
    std::vector<float> out;
    int32_t viewedBlocks = 0; // voice-blocks that ended on a window in the page's format
    bool missedPage = false;
};

// Mono and stereo notes, filtered and not, over streamed and in-memory
// zones, low and high above their roots (steps of a quarter to seven
// frames), zones ending inside the first blocks, notes starting inside
// blocks and released, at one interpolation. Rendered offline: every block
// first waits for the pages its voices asked for, so both runs play the same
// frames however fast the disk thread is.
FormatRun renderNotes(bool pageFormat, int32_t quality, int32_t blockSize)
{
    FormatRun run;
    voicetest::StreamingPool streaming;
    if (!streaming.pool)
        return run;
    Engine engine(48, blockSize);
    engine.voices->killAllVoices();
    engine.voices =
        std::make_unique<VstSamplerVoices>(&engine.host, &engine.effect, streaming.pool, 48, 44100.0, blockSize);
    engine.host.processLevel = vst::kVstProcessLevelOffline;
    engine.voices->setPageFormatReads(pageFormat);
    engine.voices->setResamplingQuality(quality);
    struct Zone
    {
        int64_t frames;
        int32_t channels;
        int32_t renderMode;
        int32_t root;
    };
    // Keys 0-15 long streamed stereo two-pole, 16-31 long streamed mono,
    // 32-47 short stereo in memory, unfiltered; 48-63 stereo ending within
    // the first blocks; 64-79 long stereo two octaves below its keys;
    // 80-95 long mono far above its root.
    const Zone zones[] = {{3 * 44100, 2, 4, 8},  {3 * 44100, 1, 1, 24}, {3000, 2, 3, 40},
                          {900, 2, 4, 56},       {3 * 44100, 2, 4, 96}, {3 * 44100, 1, 0, 60}};
    int32_t n = 0;
    for (const Zone& z : zones) {
        VstSample* zone = engine.addZone(WaveSpec{z.frames, z.channels, n % 2 ? 37.3 : 0.0}, 16 * n, 16 * n + 15,
                                         z.root);
        if (!zone)
            return run;
        zone->renderMode = z.renderMode;
        zone->filterOn = z.renderMode == 1 || z.renderMode == 4;
        zone->cutoff = 0.35f + 0.1f * float(n);
        zone->resonance = 0.4f;
        zone->ampEnvelopeOn = 1;
        ++n;
    }
    engine.assign(0, &engine.program);
    if (!engine.waitPreloaded())
        return run;
    SampleAudioFileNewDs::Manager::instance().takeOverload();
    auto playBlock = [&] {
        engine.render(blockSize);
        for (const auto& o : engine.out)
            run.out.insert(run.out.end(), o.begin(), o.begin() + blockSize);
        for (VstSamplerVoice* v : engine.active())
            run.viewedBlocks += v->renderState().frames16 != nullptr;
    };
    const int32_t keys[] = {3, 20, 36, 50, 70, 90, 12, 27, 44, 60, 66, 94, 0, 31, 53, 79, 85};
    int32_t k = 0;
    for (int32_t key : keys) {
        engine.noteOn(0, key, 70 + 3 * k, k % 3 == 1 ? (k * 11) % blockSize : 0);
        if (k % 3 != 2)
            playBlock();
        ++k;
    }
    engine.noteOff(0, keys[0], blockSize / 2);
    engine.noteOff(0, keys[4], 0);
    for (int32_t b = 0; b < 40; ++b)
        playBlock();
    // A page read before it arrived would end its voice in one run only.
    run.missedPage = SampleAudioFileNewDs::Manager::instance().takeOverload() != 0;
    return run;
}

} // namespace

// Voices that interpolate 16-bit frames where the page holds them sound as
// voices reading float windows, to the bit; cubic voices keep floats.
TEST(PageFormatRead, VoicesReadingThePageRenderTheBitsOfFloatWindows)
{
    for (int32_t quality : {0, 1, 2}) {
        for (int32_t blockSize : {64, 333}) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", block " << blockSize);
            const FormatRun floats = renderNotes(false, quality, blockSize);
            const FormatRun pages = renderNotes(true, quality, blockSize);
            ASSERT_FALSE(floats.out.empty());
            ASSERT_EQ(floats.out.size(), pages.out.size());
            EXPECT_FALSE(floats.missedPage);
            EXPECT_FALSE(pages.missedPage);
            EXPECT_EQ(floats.viewedBlocks, 0);
            if (quality == 2)
                EXPECT_EQ(pages.viewedBlocks, 0);
            else
                EXPECT_GT(pages.viewedBlocks, 100);
            size_t differ = 0;
            for (size_t i = 0; i < floats.out.size(); ++i)
                differ += std::memcmp(&floats.out[i], &pages.out[i], sizeof(float)) != 0;
            EXPECT_EQ(differ, 0u);
            float peak = 0.0f;
            for (float x : floats.out)
                peak = std::max(peak, std::fabs(x));
            EXPECT_GT(peak, 0.01f);
        }
    }
}
