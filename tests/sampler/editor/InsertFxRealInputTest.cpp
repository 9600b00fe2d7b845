// A zone's Insert FX slot in the built Tessel.so, on the Sound page's
// Effects area reached by the real pointer (with a window manager and
// without): a delay there echoes a zone's note when the zone plays into that
// slot, and when no zone does the panel says so under the slots' rows.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace insertfxrealinput {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// The Sound page's button in the header, its "Effects" area button, the
// Insert FX button, and the panel's line under the four slot rows.
constexpr int32_t kSoundButtonX = 244, kSoundButtonY = 12;
constexpr int32_t kEffectsButtonX = 356, kEffectsButtonY = 72;
constexpr int32_t kInsertButtonX = 60, kInsertButtonY = 98;
constexpr int32_t kNoticeLeft = 16, kNoticeTop = 260, kNoticeWidth = 380, kNoticeHeight = 18;
constexpr uint32_t kNoticeGround = 0x252930;
// The header's Output menu of the edited zone, on the status strip.
constexpr int32_t kOutputMenuX = 144, kOutputMenuY = 24 + 14;
// The zone's output as channel 1's host parameter.
constexpr int32_t kOutputParameter = 128 + 5;

class InsertFxRealInput : public ::testing::Test, protected editortest::TesselInHost
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
    }
    void TearDown() override
    {
        if (host.editorWindow())
            host.closeEditor();
    }
    // Program 0: a 1 kHz sine over every key, a delay in Insert FX slot 1;
    // the zone's output as given (-1 is "Ins.1 FX").
    void loadProgram(int32_t zoneOutput)
    {
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        writeBytes(wave, waveBytes(44100, 44100, [](int32_t n) {
                       return int16_t(std::lround(std::sin(2.0 * M_PI * 1000.0 * n / kRate) * 8000.0));
                   }));
        const std::vector<uint8_t> chunk =
            plainZoneChunk(wave, false, [&](VstSamplerEdit&, VstSamplerPatch& program, VstSample& zone) {
                zone.output = zoneOutput;
                VsEffect* delay = VsEffectRegistry::createEffectByName("Delay");
                ASSERT_NE(delay, nullptr);
                delay->setActive(true);
                program.getInsertEffects(true);
                program.getSendEffects(true)->setEffect(0, delay);
            });
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    }
    struct Heard
    {
        bool sounded = false;
        int32_t blocksAfterEnd = 0; // blocks still sounding once the voice has ended
    };
    // A short note of key 60 on a thread of its own, as hosts render, heard on the output.
    Heard note(size_t output = 0)
    {
        Heard heard;
        std::thread audio([&] {
            auto peak = [&] {
                float p = 0.0f;
                for (float v : host.outputs().at(output))
                    p = std::max(p, std::fabs(v));
                return p;
            };
            host.sendMidi({{0, 0x90, 60, 100}});
            for (int32_t b = 0; b < 4; ++b) {
                host.render(kBlock);
                heard.sounded = heard.sounded || peak() > 0.01f;
            }
            host.sendMidi({{0, 0x80, 60, 0}});
            // The plain zone ends at once on its release; echoes go on.
            for (int32_t b = 0; b < 10; ++b)
                host.render(kBlock);
            for (int32_t b = 0; b < 40; ++b) {
                host.render(kBlock);
                heard.blocksAfterEnd += peak() > 1e-4f ? 1 : 0;
            }
            for (int32_t b = 0; b < 400; ++b)
                host.render(kBlock);
        });
        audio.join();
        return heard;
    }
    // The Insert FX panel on X: the Sound page, its Effects area, then Insert FX.
    void openInsertPanel()
    {
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled));
        clickAt(kSoundButtonX, kSoundButtonY);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled));
        clickAt(kEffectsButtonX, kEffectsButtonY);
        clickAt(kInsertButtonX, kInsertButtonY);
    }
    // Wheel notches over the header's Output menu (up: the choice above).
    void wheelOutput(unsigned button, int32_t notches)
    {
        const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(left + kOutputMenuX, top + kOutputMenuY);
        editortest::delivered(x, settled);
        for (int32_t n = 0; n < notches; ++n) {
            x.click(button);
            editortest::delivered(x, settled);
        }
    }
    bool noticeShown()
    {
        return testsupport::pumpUntil([&] { return inkedNotice() > 40; }, settled);
    }
    bool noticeGone()
    {
        return testsupport::pumpUntil([&] { return inkedNotice() == 0; }, settled);
    }
    // Pixels of the notice's line that are not its ground.
    int32_t inkedNotice()
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        int32_t inked = 0;
        for (int32_t y = kNoticeTop; y < kNoticeTop + kNoticeHeight && y < h; ++y)
            for (int32_t ex = kNoticeLeft; ex < kNoticeLeft + kNoticeWidth && ex < w; ++ex)
                inked += (px[size_t(y) * size_t(w) + size_t(ex)] & 0xFFFFFF) != kNoticeGround ? 1 : 0;
        return inked;
    }
};

TEST_F(InsertFxRealInput, RealInputAZoneOnTheSlotIsEchoedAndASlotNoZoneFeedsSaysSo)
{
    // The zone plays into Insert FX 1: it sounds, and its echoes outlast it.
    ASSERT_NO_FATAL_FAILURE(loadProgram(-1));
    Heard heard;
    // The restore returns once the audio is in memory: what the first note gives is the route's sound.
    heard = note();
    ASSERT_TRUE(heard.sounded) << "the zone on Ins.1 FX is silent";
    EXPECT_GT(heard.blocksAfterEnd, 4) << "the delay was not heard";
    ASSERT_NO_FATAL_FAILURE(openInsertPanel());
    editortest::delivered(x, settled);
    EXPECT_EQ(inkedNotice(), 0) << "a fed slot has nothing to say";
    host.closeEditor();

    // The zone plays into the main outputs: no echoes, and the panel says why.
    ASSERT_NO_FATAL_FAILURE(loadProgram(0));
    heard = note();
    ASSERT_TRUE(heard.sounded) << "the zone on the main outputs is silent";
    EXPECT_EQ(heard.blocksAfterEnd, 0);
    ASSERT_NO_FATAL_FAILURE(openInsertPanel());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return inkedNotice() > 40; }, settled))
        << "the slot that hears no zone says nothing";
}

// The notice follows the routing while the panel shows: the header's Output
// menu set to "Ins.1 FX" by the wheel takes it away (and the echoes come),
// set back brings it again, and so does the host automating the output.
TEST_F(InsertFxRealInput, RealInputTheNoticeFollowsEveryChangeOfAZonesOutput)
{
    ASSERT_NO_FATAL_FAILURE(loadProgram(0));
    Heard heard = note();
    ASSERT_TRUE(heard.sounded) << "the zone on the main outputs is silent";
    ASSERT_NO_FATAL_FAILURE(openInsertPanel());
    ASSERT_TRUE(noticeShown()) << "the slot that hears no zone says nothing";
    const platform::Bitmap notice = editortest::shownInHostLike(host, settled, "insert-fx-notice.png", kNoticeGround,
                                                                "tests/fixtures/tessel-skin", kNoticeLeft, kNoticeTop,
                                                                kNoticeWidth, kNoticeHeight);
    fieldtest::matchReferencePicture(notice, "insert-fx-notice.png", kNoticeGround, "tests/fixtures/tessel-skin");
    vst::AEffect* effect = host.effect();
    const float mainOutputs = effect->getParameter(effect, kOutputParameter);

    // Stereo 1, Prog. FX, Ins.4 ... Ins.1: five notches up.
    wheelOutput(4, 5);
    EXPECT_TRUE(noticeGone()) << "the notice stays with the zone on Ins.1 FX";
    heard = note();
    EXPECT_TRUE(heard.sounded);
    EXPECT_GT(heard.blocksAfterEnd, 4) << "the zone does not play into the delay";
    const float insertOne = effect->getParameter(effect, kOutputParameter);
    ASSERT_NE(insertOne, mainOutputs);

    wheelOutput(5, 5);
    EXPECT_TRUE(noticeShown()) << "back on Stereo 1, the notice did not come back";
    EXPECT_EQ(note().blocksAfterEnd, 0);

    // The host sets the output from a thread of its own.
    std::thread automation([&] { effect->setParameter(effect, kOutputParameter, insertOne); });
    automation.join();
    EXPECT_TRUE(noticeGone()) << "the notice stays after the host routed the zone to Ins.1 FX";
    heard = note();
    EXPECT_TRUE(heard.sounded) << "the zone the host routed to Ins.1 FX is silent";
    EXPECT_GT(heard.blocksAfterEnd, 4);
}

// What the host sets from a thread of its own the header shows: the zone's
// output set to 0.5 turns the Output box from "Ins.1 FX" to "Stereo 3", the
// panel then says the slot hears no zone and the note plays dry on those
// outputs; Note Low set to 64 shows in its box and key 60 falls silent.
TEST_F(InsertFxRealInput, RealInputTheHeaderShowsWhatTheHostSets)
{
    ASSERT_NO_FATAL_FAILURE(loadProgram(-1));
    Heard heard = note();
    ASSERT_TRUE(heard.sounded) << "the zone on Ins.1 FX is silent";
    ASSERT_GT(heard.blocksAfterEnd, 4) << "the delay was not heard";
    ASSERT_NO_FATAL_FAILURE(openInsertPanel());
    ASSERT_TRUE(noticeGone()) << "a fed slot has nothing to say";
    vst::AEffect* effect = host.effect();
    struct Case
    {
        const char* what;
        int32_t parameter;
        float value;
        int32_t left, top, width, height; // the header's box
        const char* before;
        const char* after;
        std::function<void()> heard;
    };
    const Case cases[] = {
        {"the output", kOutputParameter, 0.5f, 116, 29, 56, 18, "header-output-insert.png", "header-output-stereo3.png",
         [&] {
             EXPECT_TRUE(noticeShown()) << "the panel still has the zone on Ins.1 FX";
             // The first of the outputs the plug-in names for the value: those of Stereo 3.
             char text[64] = {};
             host.dispatch(vst::effGetParamDisplay, kOutputParameter, 0, text);
             EXPECT_STREQ(text, "4");
             const Heard dry = note(4);
             EXPECT_TRUE(dry.sounded) << "outputs 5+6 are silent";
             EXPECT_EQ(dry.blocksAfterEnd, 0) << "the zone still plays into the delay";
             EXPECT_FALSE(note(0).sounded) << "output 1 plays the zone the box says is on Stereo 3";
         }},
        {"Note Low", 128 + 76, 64.0f / 127.0f, 416, 29, 32, 18, "header-note-low-0.png", "header-note-low-64.png",
         [&] { EXPECT_FALSE(note().sounded) << "key 60 still plays below the zone's keys"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto box = [&](const char* reference) {
            return editortest::shownInHostLike(host, settled, reference, 0, "tests/fixtures/tessel-skin", c.left, c.top,
                                               c.width, c.height);
        };
        fieldtest::matchReferencePicture(box(c.before), c.before, 0x252930, "tests/fixtures/tessel-skin");
        std::thread automation([&] { effect->setParameter(effect, c.parameter, c.value); });
        automation.join();
        fieldtest::matchReferencePicture(box(c.after), c.after, 0x252930, "tests/fixtures/tessel-skin");
        c.heard();
    }
}

} // namespace insertfxrealinput
