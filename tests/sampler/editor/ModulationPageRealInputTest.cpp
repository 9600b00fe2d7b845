// The modulation matrix of the built Tessel.so in the test host, driven by a
// person's pointer and keys through the X server: a routing chosen in the
// menus is heard, its lamp lights, and the velocity curve chosen with the
// shape buttons decides how loud each velocity plays.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "framework/gui/window/UKeyCode.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/editor/NotePeaks.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace modulationrealinput {

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// The sound page at 52; its "Modulation" area switch at (212, 10), 88 x 20.
constexpr int32_t kPageTop = 52;
constexpr int32_t kFrameSwitchX = 212 + 44, kFrameSwitchY = kPageTop + 10 + 10;
// The modulation panel at (8, 116) in the window; row 1 at (16, 140), 20 high.
constexpr int32_t kPanelX = 8, kPanelY = kPageTop + 36 + 28;
constexpr int32_t kRowX = kPanelX + 8, kRowY = kPanelY + 24;
constexpr int32_t kSourceMenuX = kRowX + 24 + 60, kDestinationMenuX = kRowX + 408 + 52, kMenuY = kRowY + 10;
constexpr int32_t kLampX = kPanelX + 364 + 4, kLampY = kPanelY + 276 + 4;
// The adjustment panel at (556, 144): its function menu and the shape buttons of a standard source.
constexpr int32_t kAdjustX = kPanelX + 548, kAdjustY = kPanelY + 28;
constexpr int32_t kFunctionX = kAdjustX + 128 + 50, kFunctionY = kAdjustY + 16 + 9;

class ModulationInTessel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three seconds of a steady 441 Hz sine.
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        plugintest::writeBytes(wave, plugintest::waveBytes(3 * 44100, 44100, [](int32_t f) {
                                   return int16_t(std::lround(std::sin(2.0 * M_PI * 441.0 * f / kRate) * 16000.0));
                               }));
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false, shape);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        // The restore returns once the played program's audio is in memory: its first note sounds.
        ASSERT_GT(level(100), 0.01f) << "the zone did not play after the restore";
    }
    void TearDown() override
    {
        host.closeEditor();
        host.unload();
    }
    void quiet()
    {
        for (int b = 0; b < 400 && editortest::blockPeak(host.outputs()[0]) > 1e-7f; ++b)
            host.render(kBlock);
    }
    // The peak of a held note's tenth block at the velocity.
    float level(int32_t velocity)
    {
        host.sendMidi({{0, 0x90, 60, uint8_t(velocity)}});
        float peak = 0.0f;
        for (int32_t b = 0; b < 12; ++b) {
            host.render(kBlock);
            if (b == 10)
                peak = editortest::blockPeak(host.outputs()[0]);
        }
        host.sendMidi({{0, 0x80, 60, 0}});
        quiet();
        return peak;
    }
    // The rising zero crossings per second of a note held with the mod wheel there.
    double pitchWithWheel(int32_t wheel)
    {
        host.sendMidi({{0, 0xB0, 1, uint8_t(wheel)}});
        host.render(kBlock);
        host.sendMidi({{0, 0x90, 60, 100}});
        int32_t crossings = 0, frames = 0;
        float last = 0.0f;
        for (int32_t b = 0; b < 24; ++b) {
            host.render(kBlock);
            if (b < 4)
                continue;
            for (float s : host.outputs()[0]) {
                if (last < 0.0f && s >= 0.0f)
                    ++crossings;
                last = s;
                ++frames;
            }
        }
        host.sendMidi({{0, 0x80, 60, 0}, {0, 0xB0, 1, 0}});
        quiet();
        return crossings * kRate / frames;
    }
    void openModulationFrame(testsupport::XTestInput& x)
    {
        ASSERT_EQ(host.openEditor(), 1);
        // F9: the sound page.
        host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
        host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
            << "the host's window never showed";
        const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
        origin = {left, top};
        click(x, kFrameSwitchX, kFrameSwitchY);
        // The frame builds its twelve rows: the first source menu's face shows once they are there.
        const bool shown = testsupport::pumpUntil(
            [&] {
                const platform::Bitmap now = editortest::shownInHost(host, [this] { host.idleEditor(); });
                return (now.at(kSourceMenuX, kMenuY - 6) & 0xFFFFFF) == 0x2E333B;
            },
            settled);
        ASSERT_TRUE(shown) << "the modulation frame never showed";
    }
    void click(testsupport::XTestInput& x, int32_t wx, int32_t wy)
    {
        x.waitPointerFree();
        x.moveTo(origin.first + wx, origin.second + wy);
        x.click();
        editortest::delivered(x, settled);
    }
    // Opens the option menu there and takes the item `downs` steps down:
    // the keys go from the menu's own loop, which calls the host's idle.
    void choose(testsupport::XTestInput& x, int32_t wx, int32_t wy, int32_t downs)
    {
        // Past the double-click time of the last click there: a time a person takes.
        testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(700));
        x.waitPointerFree();
        int32_t calls = 0;
        bool sent = false;
        host.onMasterIdle = [&] {
            if (sent || ++calls < 20)
                return;
            for (int32_t i = 0; i < downs; ++i)
                x.tapKey(XK_Down);
            x.tapKey(XK_Return);
            x.sync();
            sent = true;
        };
        x.moveTo(origin.first + wx, origin.second + wy);
        x.click();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return sent; }, settled))
            << "the menu never opened";
        host.onMasterIdle = nullptr;
        editortest::delivered(x, settled);
    }
    // A shape button pressed and let go; the steps go from the button's loop
    // (the host's idle) or, before and after it, from the pump. With `alt`
    // Alt is held from before the press until a moment after the release, as
    // a person's hand lets go of it.
    void pressShape(testsupport::XTestInput& x, int32_t shape, bool alt = false)
    {
        const int32_t i = shape - 1;
        x.waitPointerFree();
        x.moveTo(origin.first + kAdjustX + (i % 6) * 38 + 18, origin.second + kAdjustY + 144 + (i / 6) * 24 + 10);
        editortest::delivered(x, settled);
        int32_t calls = 0;
        bool released = false;
        const auto step = [&] {
            if (++calls == 20 && !released) {
                x.buttonUp();
                x.sync();
                released = true;
            }
        };
        host.onMasterIdle = step;
        if (alt) {
            x.keyDown(XK_Alt_L);
            editortest::delivered(x, settled);
        }
        x.buttonDown();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return released; },
            [&] {
                settled();
                step();
            },
            std::chrono::seconds(20)));
        host.onMasterIdle = nullptr;
        if (alt) {
            editortest::delivered(x, settled);
            x.keyUp(XK_Alt_L);
        }
        editortest::delivered(x, settled);
    }
    uint32_t lampPixel()
    {
        const platform::Bitmap shown = editortest::shownInHost(host, [this] { host.idleEditor(); });
        return shown.at(kLampX, kLampY) & 0xFFFFFF;
    }

    std::function<void(VstSamplerEdit&, VstSamplerPatch&, VstSample&)> shape;
    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    std::pair<int32_t, int32_t> origin{0, 0};
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    VstTestHost host;
};

// Row 1 waits with its full amount ("Amount 1" at 1) and nothing routed.
class WheelInTessel : public ModulationInTessel
{
protected:
    void SetUp() override
    {
        shape = [](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) {
            for (int32_t r = 0; r < 12; ++r)
                zone.setRouting(r, 0, 0.0f, 0, 0.0f, 0);
            zone.setRouting(0, 0, 0.0f, 22, 1.0f, 0);
        };
        ModulationInTessel::SetUp();
    }
};

// "Mod. Wheel (1)" to "Pitch" chosen in row 1's menus: the held note's pitch
// follows controller 1 and the wheel's lamp lights; " -- NONE -- " puts the
// lamp out and the wheel does nothing.
TEST_F(WheelInTessel, RealInputModWheelToPitchFollowsTheWheel)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    const double still = pitchWithWheel(0);
    ASSERT_NEAR(still, 441.0, 10.0);
    ASSERT_NEAR(pitchWithWheel(127), still, 2.0) << "the wheel moved the pitch before any routing";
    ASSERT_NO_FATAL_FAILURE(openModulationFrame(x));
    const uint32_t off = lampPixel();
    // " -- OFF -- ", "LFO 1" ... "Mod. Wheel (1)" is the sixth; " -- NONE -- ", "Cutoff" ... "Pitch" too.
    choose(x, kSourceMenuX, kMenuY, 6);
    choose(x, kDestinationMenuX, kMenuY, 6);
    double moved = still;
    for (int tries = 0; tries < 20 && std::fabs(moved - still) < 10.0; ++tries) {
        settled();
        moved = pitchWithWheel(127);
    }
    EXPECT_GT(std::fabs(moved - still), 10.0) << "the wheel left the pitch at " << moved << " Hz";
    EXPECT_NEAR(pitchWithWheel(0), still, 2.0) << "the pitch moved without the wheel";
    EXPECT_NE(lampPixel(), off) << "the mod wheel's lamp did not light";

    choose(x, kDestinationMenuX, kMenuY, 1);
    EXPECT_EQ(lampPixel(), off) << "the lamp stayed lit without a destination";
    EXPECT_NEAR(pitchWithWheel(127), still, 2.0) << "the wheel still moves the pitch";
}

// A held note's level at velocities 32, 64 and 96.
struct Levels
{
    float soft, middle, hard;
};

// Row 1 routes "NoteOn Velocity" at full amount to "Volume".
class VelocityCurveInTessel : public ModulationInTessel
{
protected:
    void SetUp() override
    {
        shape = [](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) {
            for (int32_t r = 0; r < 12; ++r)
                zone.setRouting(r, 0, 0.0f, 0, 0.0f, 0);
            zone.setRouting(0, 3, 0.0f, 22, 1.0f, 3);
        };
        ModulationInTessel::SetUp();
    }
    Levels levels() { return {level(32), level(64), level(96)}; }
    // Waits until the rendered levels answer the test (the edit reaches the voices on the next notes).
    Levels levelsOnce(const std::function<bool(const Levels&)>& reached)
    {
        Levels l{};
        for (int tries = 0; tries < 10; ++tries) {
            settled();
            l = levels();
            if (reached(l))
                break;
        }
        return l;
    }
};

bool rising(const Levels& l) { return l.soft < l.middle * 0.9f && l.middle < l.hard * 0.9f; }
// Shape 9: up from 20 to 50, level to 58, down to 0 at 90: 64 loudest, 96 softest.
bool bump(const Levels& l) { return l.middle > l.soft * 1.1f && l.soft > l.hard * 1.1f; }

// "User Defined" and shape 9: velocities 32, 64 and 96 play at the curve's
// levels; shape 1 makes them rise with the velocity, shape 9 again a bump.
TEST_F(VelocityCurveInTessel, RealInputUserDefinedShapesSetTheVelocityLevels)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_NO_FATAL_FAILURE(openModulationFrame(x));
    // "Linear" ... "User Defined", the eleventh.
    choose(x, kFunctionX, kFunctionY, 11);
    pressShape(x, 9);
    const Levels shaped = levelsOnce(bump);
    EXPECT_TRUE(bump(shaped)) << shaped.soft << " " << shaped.middle << " " << shaped.hard;

    pressShape(x, 1);
    const Levels linear = levelsOnce(rising);
    EXPECT_TRUE(rising(linear)) << linear.soft << " " << linear.middle << " " << linear.hard;
    pressShape(x, 9);
    const Levels again = levelsOnce(bump);
    EXPECT_TRUE(bump(again)) << again.soft << " " << again.middle << " " << again.hard;
}

// Alt held on shape 1 stores the zone's curve (shape 9's bump) into it, so
// shape 1 pressed again plays the bump and not its rising line. A window
// manager takes Alt with a button for itself: there the case stays in process.
TEST_F(VelocityCurveInTessel, RealInputAltOnAShapeStoresTheCurve)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    if (!testsupport::windowManagerName().empty())
        GTEST_SKIP() << "the window manager takes Alt with a click";
    ASSERT_NO_FATAL_FAILURE(openModulationFrame(x));
    choose(x, kFunctionX, kFunctionY, 11);
    pressShape(x, 9);
    ASSERT_TRUE(bump(levelsOnce(bump)));
    pressShape(x, 1, true);
    pressShape(x, 1);
    // Shape 1 as it was would rise: give the edit time to show that.
    const Levels l = levelsOnce(rising);
    EXPECT_TRUE(bump(l)) << "Alt was lost: " << l.soft << " " << l.middle << " " << l.hard;
}

} // namespace modulationrealinput
