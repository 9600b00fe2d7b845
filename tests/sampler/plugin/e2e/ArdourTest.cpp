// Ardour 7 (package ardour) runs a plain build of Tessel.so as a musician
// meets it: the scanner lists it, a session made by Ardour's Lua interpreter
// holds it on a MIDI track, a note played into the track is recorded and
// sounds when the session, opened again, plays it, and Ardour's GUI opens
// Tessel's editor at a double click on the mixer strip, where what X shows
// is each layout's picture and the keys the editor does not take reach
// Ardour.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ArdourRun.h"
#include "PlainZoneChunk.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace ardourtest {

using namespace std::chrono_literals;

bool ardourIsThere(std::string& why)
{
    const std::string missing = ardourrun::missingProgram();
    why = missing + " is missing: scripts/install-deps installs the ardour package";
    return missing.empty();
}

// Scans the copy and checks Ardour's cache now lists it.
void scan(const ardourrun::ArdourHome& home)
{
    const ardourrun::Outcome scanned = home.scan();
    ASSERT_TRUE(ardourrun::exitedWithZero(scanned)) << scanned.output;
    ASSERT_NE(scanned.output.find("name=\"Tessel 1\""), std::string::npos) << scanned.output;
}

// The first channel of a 16-bit PCM WAVE file, -1..1; false when the file is
// not one. `frames` is its length.
bool waveSamples(const std::filesystem::path& path, std::vector<float>& samples, int64_t& frames)
{
    const std::string bytes = ardourrun::readText(path);
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
               | uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    int32_t channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (size > bytes.size() - body)
            return false;
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16) {
            channels = uint8_t(bytes[body + 2]) | uint8_t(bytes[body + 3]) << 8;
            bits = uint8_t(bytes[body + 14]) | uint8_t(bytes[body + 15]) << 8;
        } else if (bytes.compare(at, 4, "data") == 0) {
            if (bits != 16 || channels < 1)
                return false;
            frames = int64_t(size) / (2 * channels);
            samples.clear();
            for (int64_t f = 0; f < frames; ++f) {
                const size_t i = body + size_t(f) * size_t(2 * channels);
                samples.push_back(
                    float(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8)) / 32768.0f);
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// The peak of a 16-bit PCM WAVE file, 0..1; -1 when the file is not one.
double wavePeak(const std::filesystem::path& path, int64_t& frames)
{
    std::vector<float> samples;
    if (!waveSamples(path, samples, frames))
        return -1.0;
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// The peak of the render track's takes (a file per channel) among the
// session's audio files, and the length of the shortest; -1 when there is
// none or one is no 16-bit WAVE. `names` lists every file there.
double renderPeak(const std::filesystem::path& audioFiles, int64_t& frames, std::string& names)
{
    double peak = -1.0;
    frames = -1;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(audioFiles, failed)) {
        const std::string name = entry.path().filename().string();
        names += name + " ";
        if (name.find("Render") == std::string::npos)
            continue;
        int64_t length = 0;
        const double filePeak = wavePeak(entry.path(), length);
        if (filePeak < 0.0)
            return -1.0;
        peak = std::max(peak, filePeak);
        frames = frames < 0 ? length : std::min(frames, length);
    }
    return peak;
}

// Waits for a state; the limit (seconds) only ends a wait for one that never
// comes. Rolls the transport on by that many seconds of the session's own
// time: on a loaded machine the engine's cycles come late, and a wait by the
// clock could put a note at the very start of a take, before its region.
constexpr const char* kLuaWaits = R"(
local function await(what, limit)
  for _ = 1, limit * 20 do
    if what() then return true end
    ARDOUR.LuaAPI.usleep(50000)
  end
  return what()
end
local function rollTo(sample)
  assert(await(function() return s:transport_sample() >= sample end, 300), "the transport does not move")
end
local function roll(seconds)
  rollTo(s:transport_sample() + math.floor(seconds * s:nominal_sample_rate()))
end
-- Ends the take while the transport rolls, then stops it. Ardour 7.3 ends a
-- take that a stop cuts on its process and butler threads at once, and the
-- butler now and then reads the take's start after the other cleared it
-- (bad_optional_access, and Ardour aborts); a take ended while rolling is
-- finished by the process thread alone, and the stop finds nothing to end.
local function endTakeAndStop()
  s:disable_record(false, false)
  assert(await(function() return not s:actively_recording() end, 300), "the session goes on recording")
  roll(0.2)
  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  assert(await(function() return not s:transport_rolling() end, 300), "the transport does not stop")
end
)";

// Ardour's virtual keyboard, an input as a MIDI keyboard is, on the track's
// input; play(status, key, velocity) sends one message through it.
constexpr const char* kLuaKeyboard = R"(
local keyboard = nil
local _, ports = s:engine():get_ports(ARDOUR.DataType("midi"), ARDOUR.PortList())
for p in ports[2]:iter() do
  if p:name() == "x-virtual-keyboard" then keyboard = p:to_asyncmidiport() end
end
assert(keyboard and not keyboard:isnil(), "no virtual keyboard")
assert(track:input():nth(0):connect(keyboard:name()) == 0, "the track's input does not connect")
local function play(status, key, velocity)
  local parser = ARDOUR.RawMidiParser()
  for _, byte in ipairs({status, key, velocity}) do parser:process_byte(byte) end
  keyboard:write(parser:midi_buffer(), parser:buffer_size(), 0)
end
)";

// An audio track "Render" (`render`) whose inputs are the Tessel track's
// outputs, after its fader and panner as the master bus hears them; its
// takes are 16-bit WAVE files.
constexpr const char* kLuaRenderTrack = R"(
s:cfg():set_native_file_data_format(ARDOUR.SampleFormat.Int16)
s:cfg():set_native_file_header_format(ARDOUR.HeaderFormat.WAVE)
local tracks = s:new_audio_track(2, 2, nil, 1, "Render", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, false, false)
assert(tracks:size() == 1, "no render track")
local render = tracks:front()
for i = 0, 1 do
  local input = render:input():nth(i)
  input:disconnect_all()
  assert(input:connect(track:output():nth(i):name()) == 0, "the render track's input does not connect")
end
)";

// The bank beside the module, which Tessel loads at its first start: one
// zone on a sine of `frames` frames over every key.
void writeSineBank(const ardourrun::ArdourHome& home, int32_t frames)
{
    const auto wave = home.path() / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(frames));
    const auto bank = home.vstFolder() / "tesseldef.fxb";
    VstSamplerEdit maker(plugintest::quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* patch = maker.getProgramPatch(0);
    ASSERT_TRUE(patch->addSample(plugintest::newPlainZone(maker, patch, wave, 0, 127, 60)));
    ASSERT_TRUE(maker.saveBankFile(bank.c_str()));
    maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

TEST(ArdourPlays, ANoteRecordedThroughItsMidiSoundsWhenTheReopenedSessionPlaysIt)
{
    std::string why;
    if (!ardourIsThere(why))
        GTEST_SKIP() << why;
    testsupport::TempHome quillmark;
    ardourrun::ArdourHome home(TESSEL_PLAIN_MODULE);
    ASSERT_NO_FATAL_FAILURE(writeSineBank(home, 88200));
    const auto bank = home.vstFolder() / "tesseldef.fxb";
    ASSERT_NO_FATAL_FAILURE(scan(home));

    // Ardour's virtual keyboard, an input as a MIDI keyboard is, plays into
    // the armed track while the session records: a second of middle C.
    const std::string record = std::string(kLuaWaits) + kLuaKeyboard + R"(
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
assert(await(function() return s:actively_recording() end, 300), "the session does not record")
roll(0.3)
play(0x90, 60, 100)
roll(1.0)
play(0x80, 60, 0)
roll(0.3)
endTakeAndStop()
assert(await(function() return track:to_track():playlist():region_list():size() > 0 end, 300), "nothing recorded")
print("recorded regions: " .. track:to_track():playlist():region_list():size())
)";
    const auto sessions = home.path() / "sessions";
    std::filesystem::create_directories(sessions);
    const ardourrun::Outcome made = home.lua("play", ardourrun::tesselSessionScript(sessions / "play", "play", record));
    ASSERT_TRUE(ardourrun::exitedWithZero(made)) << "status " << made.status << "\n" << made.output;
    ASSERT_NE(made.output.find("session saved"), std::string::npos) << made.output;
    EXPECT_NE(made.output.find("plug-in: Tessel 1"), std::string::npos) << made.output;

    // Ardour recorded the key as the note it is, into the take's MIDI file.
    std::string takes;
    for (const auto& entry :
         std::filesystem::directory_iterator(sessions / "play" / "interchange" / "play" / "midifiles"))
        takes += ardourrun::readText(entry.path());
    EXPECT_NE(takes.find("\x90\x3c\x64"), std::string::npos) << "no note on in the take\n" << made.output;
    EXPECT_NE(takes.find("\x80\x3c"), std::string::npos) << "no note off in the take\n" << made.output;

    // The session opened again without the bank beside the module: the zone
    // Tessel plays now is the one the session kept. The take plays through it
    // in real time while an audio track, its inputs on the Tessel track's
    // outputs (after its fader and panner, as the master bus hears it),
    // records, as 16-bit WAVE, the whole range of the session and a little
    // more. (Ardour's own export is no such path: it corrupts its heap now
    // and then whatever it renders, and aborts in the export or when it
    // frees it.)
    ASSERT_TRUE(std::filesystem::remove(bank));
    const std::string render = std::string(kLuaWaits) + kLuaRenderTrack + R"(
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
render:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
local first, last = s:current_start_sample(), s:current_end_sample()
assert(last > first, "the session has no range")
print("session range: " .. (last - first) .. " samples")
s:request_locate(first, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
assert(await(function() return s:transport_sample() == first end, 300), "the playhead does not go to the start")
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
assert(await(function() return s:actively_recording() end, 300), "the session does not record")
rollTo(last + math.floor(0.2 * s:nominal_sample_rate()))
endTakeAndStop()
assert(await(function() return render:to_track():playlist():region_list():size() > 0 end, 300), "nothing rendered")
print("rendered regions: " .. render:to_track():playlist():region_list():size())
)";
    const ardourrun::Outcome played =
        home.lua("render", ardourrun::reopenedSessionScript(sessions / "play", "play", render));
    ASSERT_TRUE(ardourrun::exitedWithZero(played)) << "status " << played.status << "\n" << played.output;
    ASSERT_NE(played.output.find("session saved"), std::string::npos) << played.output;
    EXPECT_NE(played.output.find("plug-in: Tessel 1"), std::string::npos) << played.output;

    const std::string rangeKey = "session range: ";
    const size_t rangeAt = played.output.find(rangeKey);
    ASSERT_NE(rangeAt, std::string::npos) << played.output;
    const int64_t range = std::strtoll(played.output.c_str() + rangeAt + rangeKey.size(), nullptr, 10);
    EXPECT_GT(range, 48000) << played.output;
    int64_t frames = 0;
    std::string files;
    const double peak = renderPeak(sessions / "play" / "interchange" / "play" / "audiofiles", frames, files);
    ASSERT_GE(peak, 0.0) << "no render in 16-bit WAVE: " << files << "\n" << played.output;
    EXPECT_GE(frames, range) << files << "\n" << played.output;
    // Not silent: the sine is at about half of full scale, the track's
    // panner leaves a quarter of it.
    EXPECT_GT(peak, 0.01) << files << "\n" << played.output;
    EXPECT_LE(peak, 1.0);
}

// Ardour plays automation of a zone's Volume (host parameter 128) into a held
// note: it sets the value on its process thread, in the cycle that holds the
// point, and sends Tessel no idle call meanwhile. Played in real time (an
// audio track records the Tessel track's output, and the Tessel track the
// note) and exported three times from the recorded note, faster than real
// time: each time the step from 0.5 to 0.25 at 2 s halves the level within
// one of Ardour's buffers of its time, and the ramp back up from 4 s to 6 s
// rises by a little each buffer, no jumps.
TEST(ArdourPlays, ZoneVolumeAutomationStepsOnTimeAndRampsSmoothly)
{
    std::string why;
    if (!ardourIsThere(why))
        GTEST_SKIP() << why;
    testsupport::TempHome quillmark;
    ardourrun::ArdourHome home(TESSEL_PLAIN_MODULE);
    ASSERT_NO_FATAL_FAILURE(writeSineBank(home, 441000));
    ASSERT_NO_FATAL_FAILURE(scan(home));

    const std::string automate = std::string(kLuaWaits) + kLuaKeyboard + kLuaRenderTrack + R"(
local sr = s:nominal_sample_rate()
local al, cl, pd = ARDOUR.LuaAPI.plugin_automation(track:nth_plugin(0), 128)
assert(not al:isnil(), "no automation of the zone's Volume")
-- The step falls in 2 ms: the list takes no two points closer than a little
-- more than that.
local function point(seconds, value)
  cl:add(Temporal.timepos_t(math.floor(seconds * sr)), value, false, false)
end
point(0.0, 0.5)
point(1.998, 0.5)
point(2.0, 0.25)
point(4.0, 0.25)
point(6.0, 0.5)
point(9.0, 0.5)
local control = track:nth_plugin(0):to_insert():to_automatable():automation_control(
  Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 128), false)
assert(not control:isnil(), "no automation control")
control:set_automation_state(ARDOUR.AutoState.Play)
render:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
print("block: " .. s:get_block_size())
s:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
assert(await(function() return s:transport_sample() == 0 end, 300), "the playhead does not go to the start")
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
assert(await(function() return s:actively_recording() end, 300), "the session does not record")
play(0x90, 60, 100)
rollTo(math.floor(7.0 * sr))
play(0x80, 60, 0)
roll(0.3)
endTakeAndStop()
assert(await(function() return render:to_track():playlist():region_list():size() > 0 end, 300), "nothing rendered")
assert(await(function() return track:to_track():playlist():region_list():size() > 0 end, 300), "no note recorded")
for region in render:to_track():playlist():region_list():iter() do
  print("take at: " .. region:position():samples())
  break
end
-- Ardour's "WAV @ session-rate" preset: 16-bit stereo WAVE.
for i = 1, 3 do
  local export = s:simple_export()
  export:set_range(0, math.floor(7.5 * sr))
  export:set_folder([[EXPORTS]])
  export:set_name("export" .. i)
  export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348")
  print("export " .. i .. ": " .. tostring(export:run_export()))
end
)";
    const auto sessions = home.path() / "sessions";
    const auto exports = home.path() / "exports";
    std::filesystem::create_directories(sessions);
    std::filesystem::create_directories(exports);
    std::string script = automate;
    script.replace(script.find("EXPORTS"), 7, exports.string());
    const ardourrun::Outcome made =
        home.lua("automate", ardourrun::tesselSessionScript(sessions / "automate", "automate", script));
    ASSERT_TRUE(ardourrun::exitedWithZero(made)) << "status " << made.status << "\n" << made.output;
    ASSERT_NE(made.output.find("session saved"), std::string::npos) << made.output;
    auto number = [&](const std::string& key) {
        const size_t at = made.output.find(key);
        return at == std::string::npos ? -1 : std::strtoll(made.output.c_str() + at + key.size(), nullptr, 10);
    };
    const int64_t block = number("block: "), takeAt = number("take at: ");
    ASSERT_GT(block, 0) << made.output;
    ASSERT_GE(takeAt, 0) << made.output;
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_NE(made.output.find("export " + std::to_string(i) + ": true"), std::string::npos) << made.output;

    // The level of each stretch of 256 frames of a take, by the session's time.
    constexpr int64_t kStretch = 256;
    auto expectAutomationHeard = [&](const std::vector<float>& take, int64_t frames, int64_t startsAt) {
        ASSERT_GT(frames, 6 * 48000 - startsAt) << made.output;
        auto levelAt = [&](int64_t sessionFrame) {
            const int64_t from = std::clamp<int64_t>(sessionFrame - startsAt, 0, frames - kStretch);
            float peak = 0.0f;
            for (int64_t f = from; f < from + kStretch; ++f)
                peak = std::max(peak, std::fabs(take[size_t(f)]));
            return peak;
        };
        const float plain = levelAt(int64_t(1.5 * 48000));
        ASSERT_GT(plain, 0.005f) << "the held note plays\n" << made.output;
        // Where the level first falls below nine tenths of the plain one.
        int64_t stepped = -1;
        for (int64_t f = int64_t(1.0 * 48000); f < int64_t(3.0 * 48000) && stepped < 0; f += kStretch)
            if (levelAt(f) < 0.9f * plain)
                stepped = f;
        ASSERT_GE(stepped, 0) << "the step never came\n" << made.output;
        EXPECT_NEAR(double(stepped), 2.0 * 48000, double(block + 2 * kStretch)) << made.output;
        EXPECT_NEAR(levelAt(int64_t(3.5 * 48000)) / plain, 0.5f, 0.03f);
        // The ramp: from half the level up to the plain one, a buffer at a
        // time, no buffer taking more than three times its share.
        EXPECT_NEAR(levelAt(int64_t(6.5 * 48000)) / plain, 1.0f, 0.03f);
        const double share = 0.5 * double(plain) * double(block) / (2.0 * 48000);
        float last = levelAt(int64_t(4.0 * 48000));
        for (int64_t f = int64_t(4.0 * 48000) + block; f <= int64_t(6.0 * 48000); f += block) {
            const float now = levelAt(f);
            EXPECT_LT(double(now - last), 3.0 * share + 0.01 * double(plain)) << "a jump at " << double(f) / 48000 << " s";
            last = now;
        }
    };
    std::vector<float> take;
    int64_t frames = 0;
    bool rendered = false;
    for (const auto& entry :
         std::filesystem::directory_iterator(sessions / "automate" / "interchange" / "automate" / "audiofiles"))
        if (entry.path().filename().string().find("Render") != std::string::npos) {
            ASSERT_TRUE(waveSamples(entry.path(), take, frames)) << entry.path();
            rendered = true;
            break;
        }
    ASSERT_TRUE(rendered) << made.output;
    {
        SCOPED_TRACE("played in real time");
        expectAutomationHeard(take, frames, takeAt);
    }
    for (int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE("export " + std::to_string(i));
        const auto file = exports / ("export" + std::to_string(i) + ".wav");
        ASSERT_TRUE(waveSamples(file, take, frames)) << file << "\n" << made.output;
        expectAutomationHeard(take, frames, 0);
    }
}

// --- The GUI ---------------------------------------------------------------

constexpr const char* kPluginWindow = "Tessel: Tessel 1 (by Quillmark Audio) [VST]";
constexpr const char* kReferences = "tests/fixtures/tessel-skin";

int ignoreVanishedWindows(Display*, XErrorEvent*)
{
    return 0;
}

std::string nameOf(Display* d, Window w)
{
    char* name = nullptr;
    std::string out;
    if (XFetchName(d, w, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

struct Shown
{
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

Shown geometryOf(Display* d, Window w)
{
    Shown s;
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
        return s;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &s.x, &s.y, &child);
    s.window = w;
    s.width = a.width;
    s.height = a.height;
    return s;
}

// Every viewable window below `w` with its parent, parents before their children.
void viewable(Display* d, Window w, std::vector<std::pair<Window, Window>>& out)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
        if (geometryOf(d, children[i]).window) {
            out.emplace_back(children[i], w);
            viewable(d, children[i], out);
        }
    if (children)
        XFree(children);
}

std::vector<Window> viewable(Display* d)
{
    std::vector<std::pair<Window, Window>> all;
    viewable(d, DefaultRootWindow(d), all);
    std::vector<Window> out;
    for (const auto& [w, parent] : all)
        out.push_back(w);
    return out;
}

// The viewable window whose title `matches`; none (window 0) when there is none.
Shown titled(Display* d, const std::function<bool(const std::string&)>& matches)
{
    for (Window w : viewable(d))
        if (matches(nameOf(d, w)))
            return geometryOf(d, w);
    return {};
}

// The largest viewable window inside `top` with nothing viewable inside it:
// Tessel's root in Ardour's plug-in window (inside the window Ardour embeds
// it in).
Shown innermost(Display* d, Window top)
{
    std::vector<std::pair<Window, Window>> inside;
    viewable(d, top, inside);
    Shown best;
    for (const auto& [w, parent] : inside) {
        const bool leaf = std::none_of(inside.begin(), inside.end(), [w = w](const auto& e) { return e.second == w; });
        const Shown s = geometryOf(d, w);
        if (leaf && s.width * s.height > best.width * best.height)
            best = s;
    }
    return best;
}

platform::Bitmap capture(Display* d, const Shown& s, int x = 0, int y = 0, int width = 0, int height = 0)
{
    width = width ? width : s.width;
    height = height ? height : s.height;
    XImage* image = s.window ? XGetImage(d, s.window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap)
                             : nullptr;
    if (!image)
        return platform::Bitmap();
    platform::Bitmap out(width, height);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            out.at(col, row) = uint32_t(XGetPixel(image, col, row)) & 0xFFFFFF;
    XDestroyImage(image);
    return out;
}

// Pixels of `shown` whose channels differ from the reference's by more than
// 8; more than every pixel when the sizes differ.
int32_t differing(const platform::Bitmap& shown, const platform::Bitmap& expected)
{
    if (shown.width() != expected.width() || shown.height() != expected.height())
        return expected.width() * expected.height() + 1;
    int32_t count = 0;
    for (int32_t y = 0; y < shown.height(); ++y)
        for (int32_t x = 0; x < shown.width(); ++x)
            for (int32_t s = 0; s < 24; s += 8)
                if (std::abs(int32_t(shown.at(x, y) >> s & 0xFF) - int32_t(expected.at(x, y) >> s & 0xFF)) > 8) {
                    ++count;
                    break;
                }
    return count;
}

// A file of that name in the test's folder for what it leaves to look at.
std::string temporaryPath(const std::string& name)
{
    const char* tmp = std::getenv("TESSEL_TEST_TMP");
    const std::filesystem::path folder = tmp ? tmp : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

// Tessel's root as X shows it, until it is the reference picture: the
// editor paints on Ardour's idle calls. At most 256 pixels may differ, more
// than the CPU peak bar of the status strip (24 x 8), which follows the
// machine's load; everything else must be equal. With
// TESSEL_WRITE_REFERENCES set, the first picture of that size is written
// instead (look at it whole).
void expectPicture(Display* d, Window plugin, const char* reference, int width, int height)
{
    const std::string path = testsupport::sourcePath(kReferences) + "/" + reference;
    platform::Bitmap expected;
    const bool writing = std::getenv("TESSEL_WRITE_REFERENCES") != nullptr;
    if (!writing)
        ASSERT_TRUE(platform::readImageFile(path, expected)) << path;
    platform::Bitmap last;
    int32_t off = -1;
    const bool matched = waitFor(
        [&] {
            const Shown root = innermost(d, plugin);
            if (root.width != width || root.height != height)
                return false;
            if (writing) {
                // Once the editor has had time to paint.
                std::this_thread::sleep_for(3s);
                last = capture(d, innermost(d, plugin));
                return !last.empty();
            }
            last = capture(d, root);
            off = differing(last, expected);
            return off <= 256;
        },
        30s);
    if (writing) {
        ASSERT_TRUE(matched);
        ASSERT_TRUE(platform::writePngFile(path, last, false));
        return;
    }
    if (!matched && !last.empty()) {
        const std::string seen = temporaryPath(std::string("ardour-") + reference);
        platform::writePngFile(seen, last, false);
        ADD_FAILURE() << reference << ": " << off << " pixels differ; what X showed is in " << seen;
    } else if (!matched) {
        ADD_FAILURE() << reference << ": Tessel's root never had its size " << width << " x " << height;
    }
}

// The middle of the mixer strip's "Tessel 1" entry on the screen: the
// longest run of its dark red in one row. False while there is none.
bool findPluginEntry(Display* d, int& x, int& y)
{
    const Shown screen = geometryOf(d, DefaultRootWindow(d));
    const platform::Bitmap shot = capture(d, screen);
    int bestLength = 0;
    for (int32_t row = 0; row < shot.height(); ++row) {
        int32_t run = 0;
        for (int32_t col = 0; col <= shot.width(); ++col) {
            bool red = false;
            if (col < shot.width()) {
                const uint32_t p = shot.at(col, row);
                const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
                red = r >= 0x50 && r <= 0x90 && g >= 0x20 && g <= 0x40 && std::abs(g - b) <= 4 && r - g >= 0x30;
            }
            if (red) {
                ++run;
                continue;
            }
            if (run > bestLength && run >= 60) {
                bestLength = run;
                x = col - run / 2;
                y = row + 8;
            }
            run = 0;
        }
        if (bestLength)
            return true;
    }
    return false;
}

// Seeds Ardour's configuration as a user's second start finds it: past the
// first-run dialog and the memory warning, the "None (Dummy)" backend chosen
// and started at once.
void seedConfiguration(const ardourrun::ArdourHome& home)
{
    ardourrun::writeText(home.config() / ".a7", "");
    ardourrun::writeText(home.config() / "instant.xml", "<instant><no-memory-warning/></instant>\n");
    ardourrun::writeText(home.config() / "config", R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
)xml");
}

// Where the session's last save left the playhead (in its instant.xml); -1
// before there is one.
int64_t savedPlayhead(const std::filesystem::path& session)
{
    const std::string text = ardourrun::readText(session / "instant.xml");
    const std::string key = " playhead=\"";
    const size_t at = text.find("<Editor ");
    const size_t value = at == std::string::npos ? at : text.find(key, at);
    if (value == std::string::npos)
        return -1;
    return std::strtoll(text.c_str() + value + key.size(), nullptr, 10);
}

// Ctrl+S, and whether Ardour saved the session in answer: its file written anew.
// Whether the keyboard's focus is the window or one inside it.
bool focusInside(Display* d, Window top)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    while (focus && focus != PointerRoot && focus != DefaultRootWindow(d)) {
        if (focus == top)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, focus, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        focus = parent;
    }
    return false;
}

bool saved(const std::filesystem::path& session, testsupport::XTestInput& input)
{
    const auto file = session / (session.filename().string() + ".ardour");
    std::error_code error;
    const auto before = std::filesystem::last_write_time(file, error);
    input.tapKey(XK_s, ControlMask);
    input.sync();
    return waitFor(
        [&] {
            std::error_code e;
            const auto now = std::filesystem::last_write_time(file, e);
            return !e && now != before;
        },
        10s);
}

TEST(ArdourEditor, ADoubleClickOnTheStripOpensTheEditorAndAPageButtonTheFullLayout)
{
    std::string why;
    if (!ardourIsThere(why))
        GTEST_SKIP() << why;
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under an X server";
    const bool managed = !testsupport::windowManagerName().empty();
    testsupport::TempHome quillmark;
    ardourrun::ArdourHome home(TESSEL_PLAIN_MODULE);
    ASSERT_NO_FATAL_FAILURE(scan(home));
    std::filesystem::create_directories(home.path() / "sessions");
    const auto session = home.path() / "sessions" / "gui";
    const ardourrun::Outcome made = home.lua("gui", ardourrun::tesselSessionScript(session, "gui"));
    ASSERT_TRUE(ardourrun::exitedWithZero(made)) << "status " << made.status << "\n" << made.output;
    ASSERT_NE(made.output.find("session saved"), std::string::npos) << made.output;
    seedConfiguration(home);

    const std::unique_ptr<Display, int (*)(Display*)> connection(testsupport::openOwnDisplay(), XCloseDisplay);
    Display* d = connection.get();
    ASSERT_TRUE(d) << "no connection to " << std::getenv("DISPLAY") << testsupport::ownXServerState();
    XSetErrorHandler(ignoreVanishedWindows);
    testsupport::XTestInput input;
    ASSERT_TRUE(input.ok());
    const std::string log = (home.path() / "ardour.log").string();
    const pid_t ardour = ardourrun::spawnLogged({ardourrun::kArdour, "-a", "-n", (session / "gui.ardour").string()},
                                                home.environment(), log);
    ASSERT_NE(ardour, 0);
    const testsupport::EndsWithTest ends(ardour);
    auto isMain = [](const std::string& title) { return title == "gui - Ardour"; };
    Shown main;
    ASSERT_TRUE(waitFor([&] { return (main = titled(d, isMain)).window != 0; }, 120s)) << ardourrun::readText(log);

    // Alt+M shows the mixer; a double click on the strip's plug-in opens its
    // window. Under a window manager a click on the editor's empty canvas
    // gives Ardour the focus first; without one the keys go where the pointer is.
    input.moveTo(main.x + main.width / 2, main.y + main.height * 3 / 4);
    if (managed)
        input.click();
    input.tapKey(XK_m, Mod1Mask);
    input.sync();
    // Where the entry is once the mixer's layout has settled: the same place twice.
    int entryX = -1, entryY = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            int x = 0, y = 0;
            if (!findPluginEntry(d, x, y))
                return false;
            const bool settled = x == entryX && y == entryY;
            entryX = x;
            entryY = y;
            return settled;
        },
        30s))
        << "no \"Tessel 1\" on the mixer strip\n" << ardourrun::readText(log);
    // Now and then, under a window manager and load, GTK takes the two clicks
    // for two single ones (the entry is then only selected): as a person
    // would, the test double-clicks again when no window came.
    auto isPlugin = [](const std::string& title) { return title == kPluginWindow; };
    Shown plugin;
    bool opened = false;
    for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
        input.moveTo(entryX, entryY);
        input.click();
        input.click();
        input.sync();
        opened = waitFor([&] { return (plugin = titled(d, isPlugin)).window != 0; }, 15s);
    }
    if (!opened) {
        const std::string seen = temporaryPath("ardour-no-plugin-window.png");
        platform::writePngFile(seen, capture(d, geometryOf(d, DefaultRootWindow(d))), false);
        FAIL() << "Ardour opened no \"" << kPluginWindow << "\" at a double click at " << entryX << ", " << entryY
               << " (the screen is in " << seen << ")\n" << ardourrun::readText(log);
    }
    ASSERT_NO_FATAL_FAILURE(expectPicture(d, plugin.window, "ardour-macro-editor.png", 800, 400));
    const int compactHeight = geometryOf(d, plugin.window).height;

    // A click on the "Global" page button: the full layout, and Ardour's
    // window grows with it: the whole layout shows in it, with no more room
    // around it than the compact one had. (Under load GTK settles the
    // compact window a few pixels later than its picture: its height then is
    // no exact measure.)
    const Shown root = innermost(d, plugin.window);
    input.moveTo(root.x + 40, root.y + 11);
    input.click();
    input.sync();
    ASSERT_NO_FATAL_FAILURE(expectPicture(d, plugin.window, "ardour-editor-global.png", 800, 580));
    Shown window, full;
    EXPECT_TRUE(waitFor(
        [&] {
            window = geometryOf(d, plugin.window);
            full = innermost(d, plugin.window);
            return full.height == 580 && full.y - window.y + full.height <= window.height &&
                   window.height - full.height <= compactHeight - 400;
        },
        60s))
        << "the window " << window.height << " high (" << compactHeight << " before), the layout at "
        << full.y - window.y << " + " << full.height << " in it";

    // Keys the editor does not take act in Ardour after a click into the
    // editor: the space starts the transport, Ctrl+S saves the session (and
    // with it where the playhead is), the space stops it again. The click
    // lands on the page's background, beside its title: on a field it would
    // give the keys to the field.
    const Shown page = innermost(d, plugin.window);
    input.moveTo(page.x + 600, page.y + 68);
    input.click();
    input.tapKey(XK_space);
    input.sync();
    int64_t playhead = -1;
    EXPECT_TRUE(waitFor([&] { return saved(session, input) && (playhead = savedPlayhead(session)) > 0; }, 60s))
        << "the playhead stays at " << playhead << "\n" << ardourrun::readText(log);
    input.tapKey(XK_space);
    input.sync();
    // Stopped: two saves find it in one place.
    int64_t stoppedAt = -1;
    EXPECT_TRUE(waitFor(
        [&] {
            if (!saved(session, input))
                return false;
            const int64_t now = savedPlayhead(session);
            return now >= 0 && std::exchange(stoppedAt, now) == now;
        },
        60s))
        << "the playhead still moves: " << stoppedAt;

    // Closed as a person closes the windows: with a window manager Alt+F4 on
    // the plug-in's window, then on Ardour's; without one, the requests its
    // close buttons would send. Ardour asks "Quit Ardour?": a click on Yes.
    auto closeWindow = [&](Window w) {
        if (managed)
            input.tapKey(XK_F4, Mod1Mask);
        else
            wmtest::askToClose(d, w);
        input.sync();
    };
    closeWindow(plugin.window);
    ASSERT_TRUE(waitFor([&] { return titled(d, isPlugin).window == 0; }, 20s));
    // The window manager hands the focus back to Ardour, as a person sees
    // before typing (slow on a loaded machine).
    if (managed)
        EXPECT_TRUE(waitFor([&] { return focusInside(d, main.window); }, 10s)) << "Ardour never got the focus back";
    // The keyboard is Ardour's again where the editor was: Ctrl+S saves.
    EXPECT_TRUE(saved(session, input)) << "Ctrl+S did nothing once the editor closed";
    Shown question;
    auto isQuestion = [&] {
        for (Window w : viewable(d)) {
            XClassHint hint{};
            if (!XGetClassHint(d, w, &hint))
                continue;
            XFree(hint.res_name);
            XFree(hint.res_class);
            const Shown s = geometryOf(d, w);
            if (w != main.window && s.width > 100 && s.width < 400 && s.height > 60 && s.height < 300) {
                question = s;
                return true;
            }
        }
        return false;
    };
    if (managed) {
        // The mixer's empty strip pane: the click gives Ardour's window the focus.
        input.moveTo(main.x + main.width * 6 / 10, main.y + main.height * 6 / 10);
        input.click();
    }
    closeWindow(main.window);
    ASSERT_TRUE(waitFor(isQuestion, 20s)) << "Ardour asked nothing\n" << ardourrun::readText(log);
    input.moveTo(question.x + question.width - 55, question.y + question.height - 26);
    input.click();
    input.sync();
    int status = 0;
    ASSERT_TRUE(ardourrun::awaitExit(ardour, 60s, status)) << "Ardour did not quit\n" << ardourrun::readText(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ardourrun::readText(log);
}

} // namespace ardourtest
