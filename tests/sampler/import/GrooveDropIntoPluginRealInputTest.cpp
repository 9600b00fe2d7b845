// A groove file dragged from another program (through XDND, as a file
// manager drags it) onto the keyboard of the built Tessel.so's editor in the
// test host: its slices become zones on consecutive keys from the key of the
// drop, and each of those keys plays exactly its slice's frames of the WAVE
// file (a tone of its own per slice) and nothing past the next marker; the
// keys beside stay silent; at 44.1, 48 and 96 kHz. Runs with a window
// manager and without.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "tests/sampler/browser/PluginDropSupport.h"
#include "tests/sampler/browser/SoxWaves.h"
#include "tests/support/RunProgram.h"

namespace groovedropintoplugin {

namespace fs = std::filesystem;
using namespace plugindrop;

// Each slice a tenth of a second of a tone of its own; the WAVE file, at the
// host's rate, goes on past the last marker with a fifth.
constexpr int kTones[] = {441, 630, 882, 1260, 1764};
constexpr int32_t kSlices = 4;
// At most this many frames at a zone's end ramp out.
constexpr size_t kEndRamp = 256;

// A groove file, with a base key or none (-1), dropped on a key at its place
// on the keyboard, in a host running at the rate.
struct Drop
{
    const char* file;
    int32_t baseKey, dropKey, dropX, rate;
};

class GrooveDropIntoPlugin : public PluginEditorOnX, public testing::WithParamInterface<Drop>
{
protected:
    void SetUp() override
    {
        rate = GetParam().rate;
        sliceFrames = GetParam().rate / 10;
        PluginEditorOnX::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // sox joins the tones one after the other.
        std::vector<std::string> join = {soxwaves::kSox};
        for (int hertz : kTones) {
            const fs::path tone = fs::path(home.path()) / ("tone" + std::to_string(hertz) + ".wav");
            ASSERT_EQ(soxwaves::soxTone(tone, 0.1, hertz, 1, 16, GetParam().rate), 0);
            join.push_back(tone.string());
        }
        wave = fs::path(home.path()) / "beat.wav";
        join.push_back(wave.string());
        ASSERT_EQ(testsupport::runProgram(join), 0);
        AudioFile audio(VstPath(wave.c_str()), 1);
        ASSERT_TRUE(audio.open(1));
        frames.resize(size_t(audio.getFrameCount()));
        audio.readFloat(int32_t(frames.size()), frames.data());
        audio.close();
        ASSERT_EQ(int64_t(frames.size()), (kSlices + 1) * sliceFrames);
    }

    std::string groove(const char* name, int32_t baseKey)
    {
        std::vector<uint32_t> markers;
        for (int32_t m = 0; m <= kSlices; ++m)
            markers.push_back(uint32_t(m * sliceFrames));
        const fs::path file = fs::path(home.path()) / name;
        importtest::writeBytes(file, importtest::Groove::of(markers, wave.string(), baseKey).build());
        return file.string();
    }

    // The key plays the slice's frames at their own pitch, at one gain (the
    // velocity's), as the voice ramps out over the zone's last frames never
    // louder, then silence where the next slice's tone begins.
    void expectPlaysSlice(int32_t key, int32_t slice)
    {
        const std::vector<float> played = playKey(key, 127, int32_t(sliceFrames / kBlock) + 4);
        ASSERT_GT(peakOf(played), 0.01f) << "key " << key << " stays silent";
        const auto begin = frames.begin() + slice * sliceFrames;
        const std::vector<float> cut(begin, begin + sliceFrames);
        ASSERT_GT(played.size(), cut.size() + kBlock);
        const size_t ramp = cut.size() - kEndRamp;
        size_t loudest = 0;
        for (size_t i = 0; i < ramp; ++i)
            if (std::fabs(cut[i]) > std::fabs(cut[loudest]))
                loudest = i;
        const double gain = played[loudest] / cut[loudest];
        ASSERT_GT(gain, 0.1) << "key " << key << " plays another slice";
        for (size_t i = 0; i < ramp; ++i)
            ASSERT_NEAR(played[i], gain * cut[i], 1e-6) << "key " << key << ", frame " << i;
        for (size_t i = ramp; i < cut.size(); ++i)
            ASSERT_LE(std::fabs(played[i]), std::fabs(gain * cut[i]) + 1e-6) << "key " << key << ", frame " << i;
        for (size_t i = cut.size(); i < played.size(); ++i)
            ASSERT_NEAR(played[i], 0.0f, 1e-6) << "key " << key << " plays on past its slice, frame " << i;
    }

    fs::path wave;
    std::vector<float> frames;
    int64_t sliceFrames = 0;
};

TEST_P(GrooveDropIntoPlugin, RealInputAGrooveDroppedOnAKeyPlaysItsSlicesOnConsecutiveKeysFromThere)
{
    const Drop& c = GetParam();
    ASSERT_TRUE(dropFiles({groove(c.file, c.baseKey)}, left + c.dropX + 4, top + kBelowBlackKeys))
        << "key " << c.dropKey << " took no drop";
    for (int32_t s = 0; s < kSlices; ++s) {
        SCOPED_TRACE(testing::Message() << "slice " << s << " at " << kTones[s] << " Hz");
        expectPlaysSlice(c.dropKey + s, s);
    }
    EXPECT_LT(peakOf(playKey(c.dropKey - 1, 127, 4)), 0.01f) << "the key below the slices got one";
    EXPECT_LT(peakOf(playKey(c.dropKey + kSlices, 127, 4)), 0.01f) << "the key above the slices got one";
}

// The keyboard's mapping lays the slices out anew from the key of the drop,
// over a base key of the groove's own too. C3 (60) lies at 280, G3 (67) at 360.
INSTANTIATE_TEST_SUITE_P(Grooves, GrooveDropIntoPlugin,
                         testing::Values(Drop{"plain.zgr", -1, 60, 280, 44100}, Drop{"plain.zgr", -1, 60, 280, 48000},
                                         Drop{"plain.zgr", -1, 60, 280, 96000}, Drop{"based.zgr", 48, 67, 360, 44100}),
                         [](const testing::TestParamInfo<Drop>& info) {
                             return std::string(info.param.baseKey < 0 ? "WithoutBaseKeyAt" : "WithABaseKeyAt") +
                                    std::to_string(info.param.rate);
                         });

} // namespace groovedropintoplugin
