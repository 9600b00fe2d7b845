// The sample information panel's values for the kinds of selection and of
// sample: sizes past 32 bits, a sample that ends before it starts, a signed
// fine tune, the channel texts and the loop.

#include <gtest/gtest.h>

#include <string>

#include "framework/gui/value/UValue.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/browser/SampleInfoController.h"

namespace {

// Reads a panel value as the text the user would see. The tag must name a value the panel has, as
// the result is used without a null check. The buffer starts zeroed, so a value that writes no
// text compares as an empty string.
std::string textOf(SampleInfoController& c, int32_t tag)
{
    char text[256] = {};
    c.getValueByTag(tag)->getIValue2()->getText(text);
    return text;
}

// Builds a sample whose end is its last frame, not the one after it: 0 to 44099 is 44100 frames.
// The fields not set here, such as rate, root key, tune and loop, keep SampleInfo's own defaults,
// and the tests rely on that.
SampleInfo sample(uint8_t channels, uint8_t bits, int32_t start, int32_t end)
{
    SampleInfo info;
    info.channels = channels;
    info.bitsPerSample = bits;
    info.sampleStart = start;
    info.sampleEnd = end;
    return info;
}

} // namespace

TEST(SampleInfoControllerTest, SamplesShowTheirSizeLengthChannelsAndTune)
{
    // 476280000 frames still fit in 32 bits, but times 64 bits per frame they make 30481920000,
    // which does not. The expected size is therefore worked out in 64 bits before the shift.
    constexpr int32_t kThreeHours = 3 * 3600 * 44100;
    struct Case
    {
        const char* name;
        SampleInfo info;
        // Frames × channels × bits, shifted right by 13 (8 bits to a byte, 1024 bytes to a
        // kilobyte) and rounded down: 44100 × 2 × 16 = 1411200, which gives 172.
        int32_t kilobytes;
        const char* length;
        const char* channels;
        const char* tune;
    };
    // Choosing one channel changes the channel text only; the size still counts both channels, so
    // it stays 172.
    SampleInfo right = sample(2, 16, 0, 44099);
    right.channelSelector = 2;
    // Starts at 100, so the length has to come from end - start + 1 = 44100 frames and not from
    // the end alone.
    SampleInfo fiveCentsDown = sample(1, 16, 100, 44199);
    // -5 hundredths has a whole part of 0, so the minus sign must be kept apart from it to give
    // "-0.05".
    fiveCentsDown.fineTune = -5;
    SampleInfo sixChannels = sample(6, 24, 0, 44099);
    sixChannels.fineTune = 50;
    const Case cases[] = {
        {"16-bit stereo second", sample(2, 16, 0, 44099), 172, "1.00", "Stereo", "Tune: 0.00"},
        {"three hours of 32-bit stereo", sample(2, 32, 0, kThreeHours - 1), int32_t((int64_t(kThreeHours) * 64) >> 13),
         "10800.00", "Stereo", "Tune: 0.00"},
        {"end before start", sample(1, 16, 500, 10), 0, "0.00", "Mono", "Tune: 0.00"},
        {"right channel only", right, 172, "1.00", "Right Ch.", "Tune: 0.00"},
        {"five cents down", fiveCentsDown, 86, "1.00", "Mono", "Tune: -0.05"},
        {"six channels", sixChannels, 775, "1.00", "6 Channels", "Tune: 0.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleInfoController panel(nullptr);
        panel.setSampleInfo(&c.info, "Piano C3");
        EXPECT_EQ(SampleInfoController::kSampleInfoShown, panel.getIntValueOf(SampleInfoController::kState));
        EXPECT_EQ("Piano C3", textOf(panel, SampleInfoController::kName));
        EXPECT_EQ(c.kilobytes, panel.getIntValueOf(SampleInfoController::kSize));
        EXPECT_EQ(c.length, textOf(panel, SampleInfoController::kLength));
        EXPECT_EQ(c.channels, textOf(panel, SampleInfoController::kChannels));
        EXPECT_EQ(c.tune, textOf(panel, SampleInfoController::kTune));
        EXPECT_EQ(c.info.bitsPerSample, panel.getIntValueOf(SampleInfoController::kSampleSize));
        // sample() sets neither rate nor root key, so 44100 here and key 36 below come from the
        // defaults.
        EXPECT_EQ(44100, panel.getIntValueOf(SampleInfoController::kSampleRate));
        EXPECT_EQ("Pitch: C  1 (36)", textOf(panel, SampleInfoController::kPitch));
    }
}

TEST(SampleInfoControllerTest, TheLoopAndWhatIsEnabledFollowTheSelection)
{
    SampleInfoController panel(nullptr);
    // Loop positions are shown relative to the sample's start, the end as the frame after the
    // last: 300 - 100 = 200 and 899 - 100 + 1 = 800.
    SampleInfo looped = sample(2, 16, 100, 1099);
    looped.loopOn = 1;
    looped.loopStart = 300;
    looped.loopEnd = 899;
    panel.setSampleInfo(&looped, "Loop");
    EXPECT_EQ(1, panel.getIntValueOf(SampleInfoController::kHasLoop));
    EXPECT_EQ(200, panel.getIntValueOf(SampleInfoController::kLoopStart));
    EXPECT_EQ(800, panel.getIntValueOf(SampleInfoController::kLoopEnd));
    EXPECT_EQ("----Loop Info----", textOf(panel, SampleInfoController::kLoopTitle));

    // Without a loop both positions show 0 and stay enabled.
    SampleInfo plain = sample(1, 16, 0, 99);
    panel.setSampleInfo(&plain, "Plain");
    EXPECT_EQ(0, panel.getIntValueOf(SampleInfoController::kHasLoop));
    EXPECT_EQ(0, panel.getIntValueOf(SampleInfoController::kLoopStart));
    EXPECT_EQ(0, panel.getIntValueOf(SampleInfoController::kLoopEnd));
    EXPECT_EQ("----No Loop----", textOf(panel, SampleInfoController::kLoopTitle));
    EXPECT_TRUE(panel.getValueByTag(SampleInfoController::kLoopStart)->isEnabled());

    // A node that is no sample, then no selection at all: the sample's values grey out.
    SampleInfo none = sample(0, 16, 0, 0);
    // Zero channels is what marks the node as no sample; the 16 bits given with it make no
    // difference.
    panel.setSampleInfo(&none, "Folder");
    EXPECT_EQ(SampleInfoController::kNoSampleInfo, panel.getIntValueOf(SampleInfoController::kState));
    EXPECT_EQ("Folder", textOf(panel, SampleInfoController::kName));
    EXPECT_TRUE(panel.getValueByTag(SampleInfoController::kName)->isEnabled());
    EXPECT_TRUE(panel.getValueByTag(SampleInfoController::kState)->isEnabled());
    // Relies on the tags from kHasLoop to kLoopTitle being consecutive, with kName and kState
    // outside that range.
    for (int32_t tag = SampleInfoController::kHasLoop; tag <= SampleInfoController::kLoopTitle; ++tag)
        EXPECT_FALSE(panel.getValueByTag(tag)->isEnabled()) << tag;
    // A null name means no selection, even though the information passed with it describes a valid
    // sample.
    panel.setSampleInfo(&plain, nullptr);
    EXPECT_EQ(SampleInfoController::kNoSelection, panel.getIntValueOf(SampleInfoController::kState));
    EXPECT_EQ("No Selection", textOf(panel, SampleInfoController::kName));
    // The same panel is used again, to show that greying out is undone by the next real sample.
    panel.setSampleInfo(&plain, "Again");
    for (int32_t tag = SampleInfoController::kHasLoop; tag <= SampleInfoController::kLoopTitle; ++tag)
        EXPECT_TRUE(panel.getValueByTag(tag)->isEnabled()) << tag;
}
