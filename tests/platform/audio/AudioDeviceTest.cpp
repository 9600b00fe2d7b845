/*
 * Tests the audio layer mostly without sound hardware, on a clock that moves only when told to.
 * Playback tests write a numbered sample pattern into a ring buffer, advance the clock, and read
 * the WAV file made by the virtual output back to compare it frame by frame. Capture tests go the
 * other way, from a tone or a WAV file into the ring. The devices run on the one
 * Clock::instance(), whose time carries over from test to test, so tests rely on time passed and
 * not on absolute time. Environment variables choose the clock and the virtual devices' files, and
 * must be set before the clock or device that uses them is created.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "platform/audio/AudioClock.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/VirtualDevice.h"
#include "tests/support/TempHome.h"

using namespace platform::audio;

namespace {

// Every test here runs on the stepped clock: positions are exact.
const bool steppedClock = [] {
    // This runs while the file's constants are initialized, before main starts the tests, so the
    // variable is set before a test first asks for the shared clock. The last argument replaces a
    // value set outside.
    setenv("QUILLMARK_AUDIO_CLOCK", "stepped", 1);
    return true;
}();

// Nanoseconds in a millisecond.
constexpr std::uint64_t kMs = 1000000;

// Values run from 1 to 30011: they fit 16 bits and are never zero, so silence can't pass for data.
// Frame 0 gives 1 and 4 for its two channels, frame 1 gives 8 and 11. A channel repeats only after
// 30011 frames.
std::int16_t pattern(std::uint64_t frame, int channel)
{
    return std::int16_t((frame * 7 + std::uint64_t(channel) * 3) % 30011 + 1);
}

// Frames are numbered from the start of the stream and wrapped into the ring: with 4410 ring
// frames, frame 4500 lands in slot 90. A count above the ring's size would overwrite frames just
// written.
void fillFrames(RingBuffer& ring, std::uint64_t firstFrame, std::uint64_t count)
{
    // Four bytes are one frame of two 16-bit channels, the only layout this helper fills.
    const std::uint64_t ringFrames = ring.size() / 4;
    auto* samples = reinterpret_cast<std::int16_t*>(ring.data());
    for (std::uint64_t f = firstFrame; f < firstFrame + count; ++f)
        for (int c = 0; c < 2; ++c)
            samples[(f % ringFrames) * 2 + c] = pattern(f, c);
}

} // namespace

TEST(AudioClock, SteppedClockMovesOnlyWhenSleptOnOrAdvanced)
{
    Clock clock("stepped");
    ASSERT_TRUE(clock.stepped());
    const std::uint64_t start = clock.nowNs();
    EXPECT_EQ(clock.nowNs(), start);
    // A stepped sleep doesn't wait; it moves the clock straight to its target.
    clock.sleepUntilNs(start + 5 * kMs);
    EXPECT_EQ(clock.nowNs(), start + 5 * kMs);
    clock.sleepUntilNs(start + 1 * kMs); // in the past: no move back
    EXPECT_EQ(clock.nowNs(), start + 5 * kMs);
    clock.advanceNs(3 * kMs);
    // The millisecond reading is 32 bits wide, so the expected value is cut to the same width.
    EXPECT_EQ(clock.nowMs(), std::uint32_t((start + 8 * kMs) / kMs));
}

TEST(AudioClock, ClockFileIsSharedBetweenClocks)
{
    testsupport::TempDir dir;
    const std::string mode = "stepped:" + dir.path() + "/clock";
    Clock a(mode.c_str());
    Clock b(mode.c_str());
    a.advanceNs(42 * kMs);
    EXPECT_EQ(b.nowNs(), a.nowNs());
    // The first move was made through a, this one through b, so sharing is shown in both
    // directions.
    b.sleepUntilNs(b.nowNs() + kMs);
    EXPECT_EQ(a.nowNs(), b.nowNs());
}

TEST(AudioClock, RealtimeClockMoves)
{
    Clock clock(nullptr);
    EXPECT_FALSE(clock.stepped());
    const std::uint64_t start = clock.nowNs();
    clock.sleepUntilNs(start + 2 * kMs);
    // A real sleep may wake late, so only the lower bound is exact.
    EXPECT_GE(clock.nowNs(), start + 2 * kMs);
}

TEST(VirtualOutput, WavHoldsExactlyWhatThePlayCursorPassed)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/out.wav";
    setenv("QUILLMARK_AUDIO_OUT", path.c_str(), 1);
    Clock& clock = Clock::instance();
    {
        // The inner block destroys the ring and the device before the file is read back.
        auto device = Device::open(Direction::Playback, kVirtualOutputId);
        ASSERT_TRUE(device);
        const Format format{2, 44100, 16};
        auto ring = device->createBuffer(format, 4410 * 4, nullptr); // 100 ms
        ASSERT_TRUE(ring);
        // The whole ring is filled before the start, so the cursor has valid data ahead of it from
        // the first frame.
        fillFrames(*ring, 0, 4410);
        ASSERT_EQ(ring->start(), platform::kSOk);
        std::uint64_t written = 4410;
        std::uint32_t play = 0;
        std::uint32_t write = 0;
        // 10 ms steps; the part the play cursor left is refilled with what follows.
        for (int step = 0; step < 30; ++step) {
            clock.advanceNs(10 * kMs);
            ASSERT_TRUE(ring->cursors(play, write));
            const std::uint64_t played = (std::uint64_t(step) + 1) * 441;
            // Cursors are byte offsets that wrap with the ring: after step 0 the play cursor is at
            // 441 * 4 = 1764, and after step 9, with 4410 frames played, it is back at 0.
            EXPECT_EQ(play, (played % 4410) * 4);
            // The write cursor leads by 44100 / 250 = 176 frames, about 4 ms.
            EXPECT_EQ(write, ((played + 44100 / 250) % 4410) * 4);
            // Each step refills 441 frames. In step 0 these are frames 4410 to 4850, which go into
            // slots 0 to 440 that have just been played.
            fillFrames(*ring, written, played + 4410 - written);
            written = played + 4410;
        }
        ring->stop();
    }
    unsetenv("QUILLMARK_AUDIO_OUT");
    Format format;
    std::vector<std::int16_t> samples;
    ASSERT_TRUE(readWav16(path, format, samples));
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.rate, 44100u);
    // 30 steps of 441 frames make 13230 frames. The 4410 frames queued beyond the play cursor must
    // not be in the file.
    ASSERT_EQ(samples.size(), 30u * 441 * 2);
    for (std::size_t f = 0; f < samples.size() / 2; ++f) {
        // A sample left over from the previous lap would show: 4410 frames shift the pattern by
        // 30870, which is 859 modulo 30011.
        ASSERT_EQ(samples[2 * f], pattern(f, 0)) << "frame " << f;
        ASSERT_EQ(samples[2 * f + 1], pattern(f, 1)) << "frame " << f;
    }
}

TEST(VirtualOutput, TheHeaderFollowsTheDataEverySecondSoAKillLosesAtMostASecond)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/out.wav";
    WavWriter writer;
    const Format format{2, 48000, 16};
    ASSERT_TRUE(writer.open(path, format));
    // 2.5 s in blocks of 512 frames, never flushed or closed, as a killed process leaves it.
    std::vector<std::uint8_t> block(512 * 4, 0x11);
    // 120000 / 512 rounds down to 234 blocks, or 119808 frames.
    const std::size_t blocks = 48000 * 5 / 2 / 512;
    for (std::size_t i = 0; i < blocks; ++i)
        ASSERT_TRUE(writer.append(block.data(), block.size()));
    Format read;
    std::vector<std::int16_t> samples;
    // The file is read while its writer is still open, so the count comes from the last header
    // update and may trail the data.
    ASSERT_TRUE(readWav16(path, read, samples));
    const std::size_t frames = samples.size() / 2;
    EXPECT_GE(frames, 2u * 48000);
    EXPECT_LE(frames, blocks * 512);
    EXPECT_GT(frames + 48000, blocks * 512) << "at most a second behind";
    // A flush brings the header up to the full 119808 frames without closing the file.
    writer.flush();
    ASSERT_TRUE(readWav16(path, read, samples));
    EXPECT_EQ(samples.size() / 2, blocks * 512) << "a stop tells everything";
}

TEST(VirtualOutput, AFileBeingRecordedIsNeverRecordedOver)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/out.wav";
    const Format format{2, 44100, 16};
    const std::vector<std::uint8_t> first(44100 * 4, 0x22);
    WavWriter a;
    ASSERT_TRUE(a.open(path, format));
    ASSERT_TRUE(a.append(first.data(), first.size()));
    // The header must tell the full second now, as the file is read back below while this writer
    // is still open.
    a.flush();
    WavWriter b;
    ASSERT_TRUE(b.open(path, format));
    EXPECT_EQ(b.path(), dir.path() + "/out-2.wav");
    WavWriter c;
    ASSERT_TRUE(c.open(path, format));
    EXPECT_EQ(c.path(), dir.path() + "/out-3.wav");
    const std::vector<std::uint8_t> other(4410 * 4, 0x33);
    ASSERT_TRUE(b.append(other.data(), other.size()));
    // Closing the later writers, one of them without any data, must leave the first one's file and
    // its claim on the name alone.
    b.close();
    c.close();
    Format read;
    std::vector<std::int16_t> samples;
    ASSERT_TRUE(readWav16(path, read, samples));
    ASSERT_EQ(samples.size(), first.size() / 2);
    // Two bytes of 0x22 make one sample, the same in either byte order.
    EXPECT_EQ(samples.front(), 0x2222);
    ASSERT_TRUE(readWav16(dir.path() + "/out-2.wav", read, samples));
    EXPECT_EQ(samples.size(), other.size() / 2);
    // Once the first writer is done its name is free again.
    a.close();
    WavWriter d;
    ASSERT_TRUE(d.open(path, format));
    EXPECT_EQ(d.path(), path);
}

TEST(VirtualInput, PlaysToneAtTheClocksPace)
{
    // Without an input file the device gives its tone.
    unsetenv("QUILLMARK_AUDIO_IN");
    auto device = Device::open(Direction::Capture, kVirtualInputId);
    ASSERT_TRUE(device);
    auto ring = device->createBuffer({2, 48000, 16}, 4800 * 4, nullptr);
    ASSERT_TRUE(ring);
    ASSERT_EQ(ring->start(), platform::kSOk);
    Clock::instance().advanceNs(10 * kMs);
    std::uint32_t capture = 0;
    std::uint32_t read = 0;
    ASSERT_TRUE(ring->cursors(capture, read));
    // 10 ms at 48000 Hz are 480 frames, or 1920 bytes. The read cursor is equal to it: capture has
    // no gap like the one between the playback cursors.
    EXPECT_EQ(capture, 480u * 4);
    EXPECT_EQ(read, capture);
    const auto* samples = reinterpret_cast<const std::int16_t*>(ring->data());
    for (int f = 0; f < 480; ++f) {
        // A 440 Hz sine with a peak of 8192, a quarter of full scale, that begins at phase zero
        // with the first captured frame. Rounding must match too, since the samples are compared
        // exactly.
        const auto expected = std::int16_t(std::lround(8192.0 * std::sin(2.0 * M_PI * 440.0 * f / 48000.0)));
        ASSERT_EQ(samples[2 * f], expected);
        ASSERT_EQ(samples[2 * f + 1], expected);
    }
}

TEST(VirtualInput, PlaysWavFileInALoop)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/in.wav";
    {
        // The writer goes out of scope before the device opens the file, which leaves a finished
        // WAV to read.
        WavWriter writer;
        ASSERT_TRUE(writer.open(path, {1, 44100, 16}));
        const std::int16_t data[3] = {100, -200, 300};
        ASSERT_TRUE(writer.append(reinterpret_cast<const std::uint8_t*>(data), sizeof data));
    }
    setenv("QUILLMARK_AUDIO_IN", path.c_str(), 1);
    auto device = Device::open(Direction::Capture, kVirtualInputId);
    // The device has taken the path by the time it is open, so the variable can go and doesn't
    // reach later tests.
    unsetenv("QUILLMARK_AUDIO_IN");
    ASSERT_TRUE(device);
    auto ring = device->createBuffer({2, 44100, 16}, 441 * 4, nullptr);
    ASSERT_TRUE(ring);
    ASSERT_EQ(ring->start(), platform::kSOk);
    Clock::instance().advanceNs(10 * kMs); // 441 frames: the whole ring
    std::uint32_t capture = 0;
    std::uint32_t read = 0;
    ASSERT_TRUE(ring->cursors(capture, read));
    const auto* samples = reinterpret_cast<const std::int16_t*>(ring->data());
    const std::int16_t loop[3] = {100, -200, 300};
    for (int f = 0; f < 441; ++f) {
        // The three samples repeat 147 times in 441 frames without a gap at the seam: frame 3 is
        // 100 again.
        ASSERT_EQ(samples[2 * f], loop[f % 3]) << f;
        ASSERT_EQ(samples[2 * f + 1], loop[f % 3]) << f; // a mono file feeds every channel
    }
}

TEST(VirtualDevice, RefusesFormatsItCannotPlay)
{
    auto device = Device::open(Direction::Playback, kVirtualOutputId);
    ASSERT_TRUE(device);
    struct Case
    {
        Format format;
        std::uint32_t bytes;
    };
    // A stereo 16-bit frame has 4 bytes, so 1024 bytes are 256 frames, while 1022 would be 255 and
    // a half. The other rows keep a usable size and break the format, apart from the empty buffer.
    const Case cases[] = {
        {{2, 44100, 8}, 1024},  // not 16-bit
        {{0, 44100, 16}, 1024}, // no channel
        {{2, 44100, 16}, 1022}, // not whole frames
        {{2, 44100, 16}, 0},
        {{2, 1000, 16}, 1024}, // rate out of range
    };
    for (const Case& c : cases) {
        // Preset to success, so the check below passes only if the refused call writes its own
        // code.
        platform::HResult result = platform::kSOk;
        EXPECT_FALSE(device->createBuffer(c.format, c.bytes, &result));
        EXPECT_EQ(result, kAudioBadFormat);
    }
}

TEST(AudioDevices, ListEndsWithTheVirtualDeviceAndUnknownIdsDoNotOpen)
{
    for (Direction dir : {Direction::Playback, Direction::Capture}) {
        const auto devices = listDevices(dir);
        ASSERT_FALSE(devices.empty());
        EXPECT_EQ(devices.back().id, dir == Direction::Playback ? kVirtualOutputId : kVirtualInputId);
    }
    platform::HResult result = platform::kSOk;
    // The id exists, but only for capture; an id must belong to the direction it is opened for.
    EXPECT_FALSE(Device::open(Direction::Playback, kVirtualInputId, &result));
    EXPECT_EQ(result, kAudioNoDriver);
}

TEST(AudioDevices, AlsaIdsAreStableAndDistinct)
{
    const platform::Guid a = deviceIdForAlsaName("plughw:CARD=PCH,DEV=0");
    // The id depends on the name alone, so asking twice gives the same one, and a single differing
    // character gives another.
    EXPECT_EQ(a, deviceIdForAlsaName("plughw:CARD=PCH,DEV=0"));
    EXPECT_NE(a, deviceIdForAlsaName("plughw:CARD=PCH,DEV=1"));
    EXPECT_NE(a, kVirtualOutputId);
}

TEST(AudioDevices, AlsaDevicesOpenAndPlay)
{
    if (access("/dev/snd", F_OK) != 0)
        GTEST_SKIP() << "no sound hardware";
    for (Direction dir : {Direction::Playback, Direction::Capture}) {
        for (const DeviceInfo& info : listDevices(dir)) {
            if (info.id == kVirtualOutputId || info.id == kVirtualInputId)
                continue;
            auto device = Device::open(dir, info.id);
            // A listed device must open. An unsupported format or a refused buffer, on the other
            // hand, only skips the device.
            ASSERT_TRUE(device) << info.name;
            if (!device->supportsFormat({2, 48000, 16}))
                continue;
            // 96000 bytes, half a second of sound.
            auto ring = device->createBuffer({2, 48000, 16}, 48000 * 4 / 2, nullptr);
            if (!ring)
                continue; // busy with another program
            ASSERT_EQ(ring->start(), platform::kSOk);
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            // Only the call's success is checked, as no exact position can be expected of real
            // hardware.
            EXPECT_TRUE(ring->cursors(a, b));
            ring->stop();
        }
    }
}

TEST(Wav, DamagedFilesAreRefused)
{
    testsupport::TempDir dir;
    // WAV sizes and rates are little-endian: 44100 is 0xAC44 and becomes the bytes 44 AC 00 00.
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    // The explicit lengths keep the zero bytes, at which a plain literal would end. 176400 is the
    // byte rate, 44100 frames of 4 bytes.
    const std::string fmt = "fmt " + le32(16) + std::string("\x01\x00\x02\x00", 4) + le32(44100) + le32(176400) +
                            std::string("\x04\x00\x10\x00", 4);
    // The RIFF size of 40 counts what follows it: 4 for WAVE, 24 for the format chunk, 8 for the
    // data header and 4 for one frame.
    const std::string good = "RIFF" + le32(40) + "WAVE" + fmt + "data" + le32(4) + std::string("\x01\x00\x02\x00", 4);
    struct Case
    {
        const char* what;
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {"whole", good, true},
        {"not RIFF", "RIFX" + good.substr(4), false},
        {"data before fmt", "RIFF" + le32(40) + "WAVE" + "data" + le32(4) + "abcd" + fmt, false},
        {"fmt larger than the file", "RIFF" + le32(40) + "WAVE" + "fmt " + le32(1000) + "xx", false},
        {"8-bit", "RIFF" + le32(40) + "WAVE" + fmt.substr(0, 22) + std::string("\x08\x00", 2) + "data" + le32(4) +
                      "abcd",
         false},
        {"empty data", "RIFF" + le32(36) + "WAVE" + fmt + "data" + le32(0), false},
        {"truncated", good.substr(0, 12), false},
        // The last chunk's pad byte missing at the end of the file: never read past it.
        {"odd last chunk", "RIFF" + le32(35) + "WAVE" + fmt + "junk" + le32(3) + "abc", false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path() + "/case.wav";
        // The temporary stream closes at the end of the statement, so the reader sees the complete
        // case, which replaces the previous one.
        std::ofstream(path, std::ios::binary) << c.bytes;
        Format format;
        std::vector<std::int16_t> samples;
        EXPECT_EQ(readWav16(path, format, samples), c.ok) << c.what;
    }
}

namespace {

// What sox makes of a WAV file's header: its frames, -1 when it refuses it.
long long soxFrames(const std::string& wav)
{
    // The path stands in single quotes for the shell and so must not contain one. If soxi is not
    // installed the result is -1, and the test that calls this fails.
    FILE* pipe = popen(("soxi -s '" + wav + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -1;
    long long frames = -1;
    if (std::fscanf(pipe, "%lld", &frames) != 1)
        frames = -1;
    // The exit status counts as well: a number printed by a failing run is not accepted.
    return pclose(pipe) == 0 ? frames : -1;
}

} // namespace

// A take longer than a WAV file can tell goes on in a new file before its
// sizes would wrap; each full one is kept aside whole, in order.
TEST(VirtualOutput, ATakePastTheSizeAWavHoldsGoesOnInTheNextFile)
{
    struct Case
    {
        std::uint64_t limit; // bytes of data per file, as 4 GiB is for real
        std::size_t block;   // bytes per append
        std::vector<std::size_t> frames; // per file: take-1, take-2, …, then the file named
    };
    // The limit falls inside a block, on one, and off a whole frame.
    const Case cases[] = {{40000, 3000, {10000, 10000, 2500}},
                          {12000, 4000, {3000, 3000, 3000, 1500}},
                          {40002, 6000, {10000, 10000, 2500}}};
    // In the first case 40000 bytes hold 10000 frames, and the 14th block is split after 1000 of
    // its 3000 bytes. In the second, three blocks fill 12000 bytes exactly. In the third, 40002 is
    // rounded down to 40000, since a file must end on a whole frame.
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        testsupport::TempDir dir;
        const std::string path = dir.path() + "/out.wav";
        const Format format{2, 44100, 16};
        std::size_t total = 0;
        for (std::size_t f : c.frames)
            total += f;
        std::vector<std::uint8_t> bytes(total * 4);
        for (std::size_t f = 0; f < total; ++f)
            for (int ch = 0; ch < 2; ++ch) {
                const std::int16_t v = pattern(f, ch);
                std::memcpy(&bytes[f * 4 + std::size_t(ch) * 2], &v, 2);
            }
        {
            WavWriter writer(c.limit);
            ASSERT_TRUE(writer.open(path, format));
            // The last block may be shorter: the second case has 42000 bytes, ten blocks of 4000
            // and one of 2000.
            for (std::size_t at = 0; at < bytes.size(); at += c.block)
                ASSERT_TRUE(writer.append(bytes.data() + at, std::min(c.block, bytes.size() - at)));
            writer.close();
        }
        // Counts on across the files, so a frame lost or doubled where one file ends and the next
        // begins shifts the pattern and fails.
        std::size_t frame = 0;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            // Full files are numbered from 1, and the final part keeps the name that was asked
            // for.
            const std::string file =
                i + 1 < c.frames.size() ? dir.path() + "/out-take-" + std::to_string(i + 1) + ".wav" : path;
            SCOPED_TRACE(file);
            // An outside reader checks the sizes in the header, so an error shared by this writer
            // and readWav16 would still show.
            EXPECT_EQ(soxFrames(file), (long long)c.frames[i]) << "sox reads the header";
            Format read;
            std::vector<std::int16_t> samples;
            ASSERT_TRUE(readWav16(file, read, samples));
            ASSERT_EQ(samples.size(), c.frames[i] * 2);
            for (std::size_t f = 0; f < c.frames[i]; ++f, ++frame)
                ASSERT_EQ(samples[2 * f + 1], pattern(frame, 1)) << "frame " << frame;
        }
        // Three files mean two numbered takes, so out-take-3.wav must not exist: the final part
        // isn't set aside as well.
        EXPECT_FALSE(std::ifstream(dir.path() + "/out-take-" + std::to_string(c.frames.size()) + ".wav"));
    }
}
