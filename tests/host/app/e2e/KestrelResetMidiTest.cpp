// "Reset MIDI" from Kestrel's File menu by real input, as a musician stops a
// hanging note: the plug-in is handed exactly one reset, and the note it
// held stops sounding there.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "KestrelRealInput.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "PlainZoneChunk.h"
#include "platform/audio/AudioDevice.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/host/VstTestHost.h"

namespace kestrelresetmiditest {

constexpr const char* kResets = "MIDI resets handed to the plug-in: ";
// The middle of "Reset MIDI" in the File menu: below two separators and six
// entries of 20 pixels, "Save as Default Bank" among them (Tessel offers it).
constexpr int kResetMidiRow = 149;

// How often the log tells a count of resets, and the last count it told.
std::pair<int, int> resetsTold(const std::string& log)
{
    int tellings = 0, last = 0;
    for (size_t at = log.find(kResets); at != std::string::npos; at = log.find(kResets, at + 1)) {
        ++tellings;
        last = std::atoi(log.c_str() + at + std::strlen(kResets));
    }
    return {tellings, last};
}

class KestrelResetMidi : public e2e::KestrelRealInput
{
};

TEST_F(KestrelResetMidi, RealInputResetMidiFromTheFileMenuReachesThePluginOnceAndEndsTheHeldNote)
{
    // A 20 s sine held with no note-off: only a reset ends it early.
    const auto wave = std::filesystem::path(dir) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20 * 44100));
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
    VstTestHost reference;
    ASSERT_TRUE(reference.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
    const std::string programFile = dir + "/sine.fxp";
    e2e::writeProgramFile(programFile, chunk, *reference.effect());
    std::ofstream(dir + "/hook") << "program " << programFile << "\nprobe resets\nsleep 300\nnote 10 144 60 100\n";
    ASSERT_TRUE(e2e::skipFirstStart());

    const std::string log = dir + "/kestrel.log";
    const pid_t pid = start(log);
    ASSERT_NE(pid, 0);
    {
        const e2e::EndsWithTest ends(pid);
        ASSERT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(120)).empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(resetsTold(e2e::readText(log)).first, 0);

        // File, then "Reset MIDI".
        const Window menu = e2e::openMenu(input, e2e::kFileTitle);
        ASSERT_NE(menu, 0u) << "no menu\n" << e2e::readText(log);
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/file-menu.png", e2e::grab(input.display(), menu), false);
        const auto [mx, my] = input.rootOrigin(menu);
        input.moveTo(mx + 30, my + kResetMidiRow);
        input.sync();
        input.click();
        input.sync();

        const std::string told = e2e::awaitLog(pid, log, kResets, std::chrono::seconds(30));
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(std::atoi(told.c_str()), 1);
        // What follows the reset recorded too.
        e2e::awaitRecorded(pid, dir + "/out.wav", 0.5);
        // Through the quit question, a second reset would have been told by then.
        EXPECT_TRUE(quit(pid)) << e2e::readText(log);
    }
    EXPECT_EQ(resetsTold(e2e::readText(log)), std::make_pair(1, 1)) << e2e::readText(log);

    // The note sounded, then stopped long before its sample's end, and the
    // WAV goes on silent after it.
    platform::audio::Format format;
    std::vector<int16_t> wav;
    ASSERT_TRUE(platform::audio::readWav16(dir + "/out.wav", format, wav));
    ASSERT_EQ(format.channels, 2);
    const size_t frames = wav.size() / 2;
    size_t first = frames, last = 0;
    for (size_t f = 0; f < frames; ++f)
        if (wav[f * 2] != 0 || wav[f * 2 + 1] != 0) {
            first = std::min(first, f);
            last = f;
        }
    ASSERT_LT(first, frames) << "the note never sounded";
    EXPECT_LT(last - first, size_t(15 * format.rate));
    EXPECT_GT(frames - last, size_t(format.rate / 10)) << "no silence after the reset";
}

} // namespace kestrelresetmiditest
