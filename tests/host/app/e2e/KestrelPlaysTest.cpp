// Kestrel as a user starts it, headless: Pellow registered with its virtual
// output on the stepped clock, Kestrel beside the plug-in, a program loaded
// and notes played through the test hook, then SIGTERM. What lands in the
// WAV file must be what our test host renders from the same program and
// notes, sample for sample after the 16-bit conversion.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PlainZoneChunk.h"
#include "KestrelRun.h"
#include "platform/audio/AudioDevice.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/Signal.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace {

using namespace plugintest;

constexpr int64_t kNoteBlock = 40;
constexpr int64_t kOffBlock = 60;
constexpr int32_t kKey = 72; // an octave above the root: half the period

// The engine's conversion to 16 bits: limited, scaled to 32 bits, upper half.
int16_t to16(float x)
{
    if (std::isnan(x))
        return 0;
    x = std::clamp(x, -1.0f, 1.0f);
    return int16_t(uint32_t(int32_t(double(x) * 2147483647.0)) >> 16);
}

size_t firstSound(const std::vector<int16_t>& samples, size_t stride)
{
    for (size_t i = 0; i < samples.size(); i += stride)
        if (samples[i] != 0)
            return i / stride;
    return samples.size();
}

} // namespace

TEST(KestrelPlays, NotesFromTheHookReachTheWavAsOurHostRendersThem)
{
    testsupport::TempHome home;
    const std::string dir = home.path();
    const std::string clock = dir + "/clock";
    setenv("QUILLMARK_AUDIO_CLOCK", ("stepped:" + clock).c_str(), 1);
    setenv("QUILLMARK_AUDIO_OUT", (dir + "/out.wav").c_str(), 1);
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);

    // The program: one zone on a sine, as a program chunk in an fxp file.
    const auto wave = std::filesystem::path(dir) / "sine.wav";
    writeBytes(wave, sineWave(20000));
    const std::vector<uint8_t> chunk = plainZoneChunk(wave, false);
    VstTestHost reference;
    ASSERT_TRUE(reference.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()))
        << reference.error();
    const std::string programFile = dir + "/sine.fxp";
    e2e::writeProgramFile(programFile, chunk, *reference.effect());
    const std::string hook = dir + "/hook";
    std::ofstream(hook) << "program " << programFile << "\nsleep 1500\nnote " << kNoteBlock << " 144 " << kKey
                        << " 100\nnote " << kOffBlock << " 128 " << kKey << " 0\n";
    setenv("KESTREL_TEST_HOOK", hook.c_str(), 1);

    // Kestrel, until SIGTERM once well past the notes.
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
    ASSERT_NE(pid, 0);
    unsetenv("KESTREL_TEST_HOOK");
    const int32_t blockSize = std::atoi(e2e::awaitLog(pid, log, "blocks of ", std::chrono::seconds(120)).c_str());
    ASSERT_GT(blockSize, 0);
    e2e::awaitRecorded(pid, dir + "/out.wav", 1.0);
    const bool clean = e2e::terminate(pid);
    {
        const std::string text = e2e::readText(log);
        EXPECT_TRUE(clean) << text;
        EXPECT_NE(text.find("program " + programFile + ": 1"), std::string::npos) << text;
    }
    unsetenv("QUILLMARK_AUDIO_OUT");
    testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});

    platform::audio::Format format;
    std::vector<int16_t> wav;
    ASSERT_TRUE(platform::audio::readWav16(dir + "/out.wav", format, wav));
    ASSERT_EQ(format.channels, 2);
    const size_t wavStart = firstSound(wav, 2);
    ASSERT_LT(wavStart, wav.size() / 2) << "the WAV holds no sound";

    // The same program and notes through our test host, block by block.
    reference.start(float(format.rate), blockSize);
    ASSERT_EQ(reference.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    std::vector<int16_t> rendered;
    for (int64_t block = 0; block < kOffBlock + 40; ++block) {
        if (block == kNoteBlock)
            reference.sendMidi({{0, 0x90, uint8_t(kKey), 100}});
        if (block == kOffBlock)
            reference.sendMidi({{0, 0x80, uint8_t(kKey), 0}});
        reference.render(blockSize);
        for (int32_t f = 0; f < blockSize; ++f)
            for (int c = 0; c < 2; ++c)
                rendered.push_back(to16(reference.outputs()[size_t(c)][size_t(f)]));
    }
    const size_t refStart = firstSound(rendered, 2);
    ASSERT_LT(refStart, rendered.size() / 2);
    // The note begins at its block in both.
    EXPECT_EQ(refStart / size_t(blockSize), size_t(kNoteBlock));
    const size_t frames = rendered.size() / 2 - refStart;
    ASSERT_GE(wav.size() / 2 - wavStart, frames) << "the WAV ends inside the note";
    std::vector<float> left;
    size_t differences = 0;
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < 2; ++c) {
            const int16_t got = wav[(wavStart + f) * 2 + c];
            const int16_t want = rendered[(refStart + f) * 2 + c];
            if (got != want && differences++ < 5)
                ADD_FAILURE() << "frame " << f << " channel " << c << ": " << got << " against " << want;
            if (c == 0 && f < size_t((kOffBlock - kNoteBlock) * blockSize))
                left.push_back(float(got));
        }
    EXPECT_EQ(differences, 0u);
    EXPECT_NEAR(testsupport::measurePeriod(left), kSinePeriod / 2.0, 0.5);
    // After the note, silence.
    for (size_t f = wavStart + frames; f < wav.size() / 2 && f < wavStart + frames + 4096; ++f)
        EXPECT_EQ(wav[f * 2], 0) << f;
    unsetenv("QUILLMARK_AUDIO_CLOCK");
}
