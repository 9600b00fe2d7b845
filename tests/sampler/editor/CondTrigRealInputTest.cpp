// The conditional-trigger panel of the built Tessel.so in the test host,
// reached as a person does (the sound page, its modulation frame, "Cond.
// Trigger"): the panel as it shows a zone's rule, and a key switch chosen
// in its menu with its bounds typed into the key fields, heard in what the
// sampler renders.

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
#include "sampler/engine/ParameterMapping.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/editor/NotePeaks.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace condtrigrealinput {

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// The sound page at 52 in the full layout; its "Modulation" switch at (212, 10), 88 x 20.
constexpr int32_t kPageTop = 52;
constexpr int32_t kFrameSwitchX = 212 + 44, kFrameSwitchY = kPageTop + 10 + 10;
// The frame at (8, 36) of the page; its "Cond. Trigger" switch at (100, 0) in it.
constexpr int32_t kTriggerSwitchX = 8 + 100 + 44, kTriggerSwitchY = kPageTop + 36 + 10;
// The panel at (0, 28) of the frame: 784 x 300.
constexpr int32_t kPanelLeft = 8, kPanelTop = kPageTop + 36 + 28, kPanelWidth = 784, kPanelHeight = 300;
// Row 1: the condition menu at (40, 52), 240 x 18; the bounds at (292, 52) and (356, 52), 56 x 18.
constexpr int32_t kRowTop = 52;
constexpr int32_t kConditionX = 40 + 120, kLowX = 292 + 28, kHighX = 356 + 28, kRowY = kRowTop + 9;

std::filesystem::path sineFile(const testsupport::TempHome& home)
{
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::waveBytes(3 * 44100, 44100, [](int32_t f) {
                               return int16_t(std::lround(std::sin(2.0 * M_PI * 440.0 * f / kRate) * 20000.0));
                           }));
    return wave;
}

class CondTrigInTessel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto wave = sineFile(home);
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
        const std::vector<uint8_t> chunk =
            plugintest::plainZoneChunk(wave, false, [&](VstSamplerEdit& maker, VstSamplerPatch& patch, VstSample& zone) {
                if (shape)
                    shape(maker, patch, zone, wave);
            });
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        // The restore returns once the played program's audio is in memory: its first note sounds.
        ASSERT_GT(level(), 0.1f) << "the zone did not play after the restore";
    }
    void TearDown() override
    {
        host.closeEditor();
        host.unload();
    }
    // The loudest block of a short note of key 60; the voices are let go quiet after.
    float level()
    {
        const std::vector<float> peaks = editortest::notePeaks(host, 4, 4, kBlock);
        for (int b = 0; b < 400 && editortest::blockPeak(host.outputs()[0]) > 1e-7f; ++b)
            host.render(kBlock);
        float loudest = 0.0f;
        for (float p : peaks)
            loudest = std::max(loudest, p);
        return loudest;
    }
    void strike(int32_t key)
    {
        host.sendMidi({{0, 0x90, uint8_t(key), 100}});
        host.render(kBlock);
        host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        for (int b = 0; b < 400 && editortest::blockPeak(host.outputs()[0]) > 1e-7f; ++b)
            host.render(kBlock);
    }
    void clickAt(testsupport::XTestInput& x, int32_t wx, int32_t wy)
    {
        x.waitPointerFree();
        x.moveTo(origin.first + wx, origin.second + wy);
        x.click();
        editortest::delivered(x, settled);
    }
    // F9, then the modulation frame and its conditional trigger, by the pointer.
    void showPanel(testsupport::XTestInput& x)
    {
        ASSERT_EQ(host.openEditor(), 1);
        host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
        host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
            << "the host's window never showed";
        origin = x.rootOrigin(Window(host.editorWindow()));
        clickAt(x, kFrameSwitchX, kFrameSwitchY);
        clickAt(x, kTriggerSwitchX, kTriggerSwitchY);
    }
    // The panel's rectangle of what the host shows, from (x, y) of the
    // panel, once it looks like the reference picture of that name.
    platform::Bitmap shownPanelPart(int32_t left, int32_t top, int32_t width, int32_t height, const char* name)
    {
        return editortest::shownInHostLike(host, settled, name, 0x1C1F24, "tests/fixtures/tessel-skin",
                                           kPanelLeft + left, kPanelTop + top, width, height, true);
    }
    static std::string reference(const char* name)
    {
        return testsupport::sourcePath("tests/fixtures/tessel-skin") + "/" + name;
    }

    std::function<void(VstSamplerEdit&, VstSamplerPatch&, VstSample&, const std::filesystem::path&)> shape;
    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    std::pair<int32_t, int32_t> origin{0, 0};
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    VstTestHost host;
};

// A zone whose rule uses every part of the panel.
class RuleInTessel : public CondTrigInTessel
{
protected:
    void SetUp() override
    {
        shape = [](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone, const std::filesystem::path&) {
            const auto put = [&zone](int32_t parameter, int32_t n, int32_t maximum) {
                zone.setParameter(parameter, intToNormalized(n, 0, maximum));
            };
            put(218, 1, 123); // Modulation
            put(212, 0, 127);
            put(215, 127, 127);
            put(219, 121, 123); // Keyboard Range
            put(213, 48, 127);
            put(216, 72, 127);
            put(222, 5, 7); // Condition 1
            put(223, 6, 7); // Condition 2
            put(225, 0, 2);
            put(226, 1, 2); // OR
            put(255, 1, 4);
        };
        CondTrigInTessel::SetUp();
    }
};

TEST_F(RuleInTessel, ShowsTheConditionalTriggerPanel)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    showPanel(x);
    editortest::matchReferenceExactly(shownPanelPart(0, 0, kPanelWidth, kPanelHeight, "condtrig-sound-frame.png"),
                                      reference("condtrig-sound-frame.png"));
}

// The zone plays keys 48 and up on "Note On AND Condition 1". The
// program's second zone, on keys 0 to 11, switches on key 24: that key
// switch is what the part starts on, not the edited zone's.
class KeySwitchInTessel : public CondTrigInTessel
{
protected:
    void SetUp() override
    {
        shape = [](VstSamplerEdit& maker, VstSamplerPatch& patch, VstSample& zone, const std::filesystem::path& wave) {
            // "Note On AND Condition 1", the condition any value of controller 1 for now;
            // the key switches lie below the zone's keys.
            zone.setKeyRange(48, 127);
            zone.setParameter(222, intToNormalized(5, 0, 7));
            VstSample* other = plugintest::newPlainZone(maker, &patch, wave, 0, 11, 60);
            other->setParameter(218, intToNormalized(122, 0, 123));
            other->setParameter(212, intToNormalized(24, 0, 127));
            other->setParameter(215, intToNormalized(24, 0, 127));
            other->setParameter(222, intToNormalized(5, 0, 7));
            EXPECT_TRUE(patch.addSample(other));
        };
        CondTrigInTessel::SetUp();
    }
    // Types the text into the key field at x of row 1 (a double click edits).
    void typeInto(testsupport::XTestInput& x, int32_t fieldX, const char* text)
    {
        x.waitPointerFree();
        x.moveTo(origin.first + kPanelLeft + fieldX, origin.second + kPanelTop + kRowY);
        x.doubleClick();
        editortest::delivered(x, settled);
        ASSERT_TRUE(x.typeText(text));
        x.tapKey(XK_Return);
        editortest::delivered(x, settled);
    }
};

// "Key Switch" on row 1, chosen in its menu by keys, with C 1 typed as both
// bounds: the row shows note names, and the zone sounds only once key 36
// (C 1) was struck.
TEST_F(KeySwitchInTessel, RealInputAKeySwitchLetsTheZonePlayOnlyAfterItsKey)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    showPanel(x);
    // The menu runs its own loop, which calls the host's idle: the keys go from there.
    int32_t calls = 0;
    bool sent = false;
    host.onMasterIdle = [&] {
        if (sent || ++calls < 20)
            return;
        // It opens with nothing selected: "Keyboard Range", then "Key Switch".
        x.tapKey(XK_Down);
        x.tapKey(XK_Down);
        x.tapKey(XK_Return);
        x.sync();
        sent = true;
    };
    x.waitPointerFree();
    x.moveTo(origin.first + kPanelLeft + kConditionX, origin.second + kPanelTop + kRowY);
    x.click();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return sent; }, settled))
        << "the condition menu never opened";
    host.onMasterIdle = nullptr;
    editortest::delivered(x, settled);
    // The host hears each typed bound under its own parameter of channel 1's block (128 + j).
    host.editLog.clear();
    typeInto(x, kHighX, "C1");
    const std::vector<std::pair<char, int32_t>> upperEdit = host.editLog;
    host.editLog.clear();
    typeInto(x, kLowX, "C1");
    for (const auto& [log, parameter] : {std::make_pair(upperEdit, 215), std::make_pair(host.editLog, 212)}) {
        ASSERT_FALSE(log.empty()) << "the host heard nothing of parameter " << parameter;
        for (const auto& [kind, index] : log)
            EXPECT_EQ(index, 128 + parameter) << kind;
    }
    editortest::matchReferenceExactly(shownPanelPart(0, kRowTop - 4, 424, 26, "condtrig-key-switch-row.png"),
                                      reference("condtrig-key-switch-row.png"));

    bool silent = false;
    for (int tries = 0; tries < 20 && !silent; ++tries) {
        settled();
        silent = level() < 1e-4f;
    }
    EXPECT_TRUE(silent) << "the zone played before its key switch";
    strike(36);
    EXPECT_GT(level(), 0.1f) << "after key 36 the zone stayed silent";
    strike(24);
    EXPECT_LT(level(), 1e-4f) << "the other zone's key switch left the zone playing";
}

} // namespace condtrigrealinput
