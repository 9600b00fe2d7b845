/*
 * Drives playback and capture ports against virtual devices, with time moved by hand through the
 * shared Clock so that blocks fall due at known moments. A PortRecord describes the device,
 * prepare takes a port from open to armed, start sets it running, and each transfer call after
 * that stands for one engine tick. Results are read from the value transfer returns, from the
 * hasTransferred flag, and from the channel buffers or the WAV file named by an environment
 * variable. The clock is one instance for all tests, so they move it only by relative steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "driver/SoundCardPort.h"
#include "platform/audio/AudioClock.h"
#include "platform/audio/AudioDevice.h"
#include "tests/support/TempHome.h"

using platform::audio::Clock;

namespace {

// Both directions are 16-bit stereo and name their highest rate as the format, 48000 for capture
// and 192000 for playback; the tests pass 44100 to open themselves. The ports take the record's
// address, so each record is declared before its port and outlives it.
PortRecord virtualRecord(bool capture)
{
    PortRecord r = makeZeroedRecord();
    r.guid = capture ? platform::audio::kVirtualInputId : platform::audio::kVirtualOutputId;
    std::snprintf(r.deviceName, sizeof r.deviceName, "%s", capture ? "Virtual Input" : "Virtual Output");
    std::snprintf(r.aliasName, sizeof r.aliasName, "%s", r.deviceName);
    r.kind = capture ? kPortKindCapture : kPortKindPlayback;
    r.emulation = 2;
    r.maxChannels = r.channels = 2;
    r.minRate = 8000;
    r.maxRate = capture ? 48000 : 192000;
    r.format = {2, r.maxRate, 16};
    r.bufferSize = 2048;
    r.active = 1;
    return r;
}

// Widening frames first keeps the product in 64 bits, since 512 * 1000000000 does not fit in 32.
// The division rounds down: 512 frames at 44100 give 11609977 ns, a fraction short of the true
// length, which the playback test makes up with an extra 1000 ns when one block must be due.
std::uint64_t blockNs(std::int32_t frames, std::int32_t rate)
{
    return std::uint64_t(frames) * 1000000000ull / std::uint64_t(rate);
}

// A port made ready as the engine does at createBuffers and start.
void prepare(SoundCardPort& port, std::int32_t frames, bool leftOnly = false)
{
    // A failing ASSERT leaves only this helper, not the calling test, which then goes on with a
    // port that is not ready.
    ASSERT_EQ(port.open(0, nullptr, 44100), 0);
    port.setupChannels(0);
    port.entry(0).active = 1;
    port.entry(1).active = leftOnly ? 0 : 1;
    ASSERT_EQ(port.createChannelBuffers(frames), 0);
    ASSERT_EQ(port.createDevice(frames), 0);
    ASSERT_EQ(port.createBuffer(), 0);
    ASSERT_EQ(port.arm(), 0);
}

} // namespace

TEST(SoundCardPort, RingHoldsAboutOneSecondOfPlaybackAndHalfASecondOfCapture)
{
    PortRecord out = virtualRecord(false);
    PortRecord in = virtualRecord(true);
    DsoundOut playback(&out);
    DsoundIn capture(&in);
    prepare(playback, 512);
    prepare(capture, 512);
    // 512 frames of two 16-bit channels make 512 * 2 * 2 = 2048 bytes. 88 blocks are 45056 frames,
    // about 1.02 s at 44100, and the 44 of capture are 22528 frames, about 0.51 s.
    EXPECT_EQ(playback.ringBlockBytes(), 2048);
    EXPECT_EQ(playback.ringBlocks(), 88);
    EXPECT_EQ(capture.ringBlocks(), 44);
    EXPECT_EQ(playback.latency(), 2048);
    EXPECT_EQ(capture.latency(), 7 * 2048);
    const SupportedRate* rates = playback.rates();
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(rates[3].rate, 44100u);
    EXPECT_EQ(rates[3].supported, 1);
    EXPECT_EQ(rates[8].rate, 0xffffffffu);
    // Refusals name their cause.
    EXPECT_EQ(playback.open(0, nullptr, 44100), std::int32_t(0xfea10003u));
    DsoundOut noRecord(nullptr);
    EXPECT_EQ(noRecord.open(0, nullptr, 44100), std::int32_t(0xfea10029u));
    EXPECT_EQ(playback.stop(), std::int32_t(0xfea9000au));
    std::int32_t position = 0;
    EXPECT_EQ(playback.getPosition(&position, nullptr), std::int32_t(0xfeab0002u));
    EXPECT_EQ(capture.getPosition(nullptr, nullptr), std::int32_t(0xfe9b0002u));
}

TEST(SoundCardPort, PlaybackCountsDownThenFollowsTheCursorAndReportsLostBlocks)
{
    testsupport::TempDir dir;
    setenv("QUILLMARK_AUDIO_OUT", (dir.path() + "/port.wav").c_str(), 1);
    PortRecord out = virtualRecord(false);
    DsoundOut port(&out);
    prepare(port, 512);
    ASSERT_EQ(port.start(), 0);
    unsetenv("QUILLMARK_AUDIO_OUT");
    const std::uint64_t block = blockNs(512, 44100);
    // Two ticks only count down, the third takes the start position.
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(port.transfer(0), 0);
        EXPECT_FALSE(port.hasTransferred());
    }
    // One block later the next block is due: exactly one is written.
    Clock::instance().advanceNs(block + 1000);
    // Zero says that no block was lost, not that one was written; only the flag tells that.
    EXPECT_EQ(port.transfer(0), 0);
    EXPECT_TRUE(port.hasTransferred());
    port.clearTransferred();
    EXPECT_EQ(port.transfer(0), 0); // not yet due again
    EXPECT_FALSE(port.hasTransferred());
    std::int32_t position = 0;
    double timeMs = 0;
    EXPECT_EQ(port.getPosition(&position, &timeMs), 0);
    EXPECT_EQ(position, 512);
    // The write cursor jumps four blocks: three blocks were lost.
    Clock::instance().advanceNs(4 * block);
    EXPECT_EQ(port.transfer(0), 3);
    // Of the four blocks that went by, this skips the three lost ones, and the next transfer
    // writes the one still due and returns 0 again.
    port.advance(3);
    EXPECT_EQ(port.transfer(0), 0);
    EXPECT_TRUE(port.hasTransferred());
    EXPECT_EQ(port.stop(), 0);
    EXPECT_EQ(port.transfer(0), -1);
}

TEST(SoundCardPort, HalfUsedStereoPairPlaysSilence)
{
    testsupport::TempDir dir;
    const std::string wav = dir.path() + "/half.wav";
    setenv("QUILLMARK_AUDIO_OUT", wav.c_str(), 1);
    {
        PortRecord out = virtualRecord(false);
        DsoundOut port(&out);
        prepare(port, 512);
        for (int half = 0; half < 2; ++half)
            for (int f = 0; f < 512; ++f) {
                // Both halves get the same values, so the result does not depend on which half a
                // transfer reads.
                port.getChannelBuffer(0, half)[f] = 1000;
                port.getChannelBuffer(1, half)[f] = 2000;
            }
        ASSERT_EQ(port.start(), 0);
        const std::uint64_t block = blockNs(512, 44100);
        // A full ring cycle of both channels, then only the left one.
        for (int i = 0; i < 3 + 200; ++i) {
            if (i == 3 + 100)
                port.entry(1).active = 0;
            port.transfer(0);
            port.clearTransferred();
            Clock::instance().advanceNs(block / 2);
        }
        // The port is stopped, and destroyed at the end of this scope, before the file is read
        // back below.
        port.stop();
    }
    unsetenv("QUILLMARK_AUDIO_OUT");
    platform::audio::Format format;
    std::vector<std::int16_t> samples;
    ASSERT_TRUE(platform::audio::readWav16(wav, format, samples));
    const std::size_t frames = samples.size() / 2;
    // The right channel goes off after 103 steps of half a block, that is 103 * 256 = 26368 frames
    // of clock time. Asking for more than 29696 frames makes sure the file reaches well past that
    // point.
    ASSERT_GT(frames, 100u * 256 + 8 * 512);
    // Once the right channel is gone, every frame the device plays is silent.
    std::size_t firstSilentAfterData = 0;
    bool sawData = false;
    // Frames before the first 1000/2000 pair are passed over. Zero can stand for "not found"
    // because the changed frame must follow a data frame, so its index is at least 1.
    for (std::size_t f = 0; f < frames; ++f) {
        if (samples[2 * f] == 1000 && samples[2 * f + 1] == 2000)
            sawData = true;
        else if (sawData && !firstSilentAfterData)
            firstSilentAfterData = f;
    }
    ASSERT_TRUE(sawData);
    ASSERT_GT(firstSilentAfterData, 0u);
    for (std::size_t f = firstSilentAfterData; f < frames; ++f)
        ASSERT_EQ(samples[2 * f] | samples[2 * f + 1], 0) << "frame " << f;
}

TEST(SoundCardPort, CaptureHandsTheRecordedBlocksToTheHost)
{
    unsetenv("QUILLMARK_AUDIO_IN");
    PortRecord in = virtualRecord(true);
    DsoundIn port(&in);
    prepare(port, 256);
    ASSERT_EQ(port.start(), 0);
    const std::uint64_t block = blockNs(256, 44100);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(port.transfer(0), 0);
    // Each block that is four behind the capture cursor goes to the host.
    int copied = 0;
    for (int i = 0; i < 200; ++i) {
        Clock::instance().advanceNs(block);
        ASSERT_EQ(port.transfer(i & 1), 0);
        if (!port.hasTransferred())
            continue;
        port.clearTransferred();
        ++copied;
    }
    EXPECT_GE(copied, 190);
    // The last block copied: both halves hold consecutive tone blocks.
    const std::int16_t* a = port.getChannelBuffer(0, 0);
    const std::int16_t* b = port.getChannelBuffer(1, 0);
    // Comparing the two channels alone would also pass on buffers holding nothing but zeros.
    bool nonZero = false;
    for (int f = 0; f < 256; ++f) {
        EXPECT_EQ(a[f], b[f]);
        nonZero = nonZero || a[f] != 0;
    }
    EXPECT_TRUE(nonZero);
}

TEST(SoundCardPort, ChannelNamesFitThirtyOneCharacters)
{
    PortRecord out = virtualRecord(false);
    std::snprintf(out.aliasName, sizeof out.aliasName, "%s", "A Very Long Device Alias Name For Testing");
    DsoundOut port(&out);
    ASSERT_EQ(port.open(0, nullptr, 44100), 0);
    // Room for 31 characters and the terminator. The long alias is cut to 23 characters, then
    // "..." and " - 12" add 3 and 5, so the number survives whole.
    char name[32];
    port.channelName(12, name);
    EXPECT_STREQ(name, "A Very Long Device Alia... - 12");
    EXPECT_EQ(std::strlen(name), 31u);
    PortRecord shortName = virtualRecord(false);
    DsoundOut other(&shortName);
    ASSERT_EQ(other.open(0, nullptr, 44100), 0);
    other.channelName(1, name);
    EXPECT_STREQ(name, "Virtual Output - 1");
}
