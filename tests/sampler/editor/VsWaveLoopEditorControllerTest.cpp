// The wave and loop page in the real skin over zones of real WAV files: the
// rules its values follow, the wave-loop commands, a loop's audition heard
// in the rendered blocks, hostile files and zones that go while the page
// shows them, and a person's drags and clicks through the X server.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsWaveLoopEditorController.h"
#include "sampler/editor/VsWaveLoopView.h"
#include "sampler/editor/VsWaveOverview.h"
#include "sampler/editor/VsWaveXScaleView.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/WaveFileWriter.h"
#include "tests/support/XTestInput.h"

namespace waveloopcontrollertest {

namespace fs = std::filesystem;

// A file of 2 seconds at this rate is 76800 frames: a hundredth of it fills
// the page's 768-pixel wave view at a frame per pixel.
constexpr int32_t kRate = 38400;
constexpr int32_t kFrames = 2 * kRate;
constexpr int32_t kBlock = 256;

// Channel 0 marks each frame within 2000 frames (its sign changes often);
// channel 1 rises with the frame.
int16_t marked(int32_t f, int32_t c)
{
    if (c == 1)
        return int16_t(f / 3);
    // Around frame 19716 the signs are fixed for the snapping test: negative
    // two frames before and after it, positive between.
    if (f >= 19700 && f <= 19740)
        return f == 19714 || f == 19718 ? int16_t(-8000) : int16_t(8000);
    const int32_t v = (f * 37) % 2000 - 1000;
    return int16_t(v == 0 ? 16 : v * 16);
}

// How far the signal is from channel 0 of the file from `from` on, scaled
// as it plays: 0 when it is exactly those frames.
double distanceFrom(const std::vector<float>& out, int32_t from, int32_t count)
{
    double dot = 0.0, energy = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double expected = marked(from + i, 0) / 32768.0;
        dot += out[size_t(i)] * expected;
        energy += expected * expected;
    }
    const double gain = dot / energy;
    double worst = 0.0;
    for (int32_t i = 0; i < count; ++i)
        worst = std::max(worst, std::fabs(out[size_t(i)] - gain * marked(from + i, 0) / 32768.0));
    return gain > 0.1 ? worst : 1.0;
}

using editortest::writePcmWave;

using Shape = std::function<void(VstSamplerEdit&, VstSamplerPatch&, VstSample&)>;

// A forward loop over frames 19800..20200.
void loopAround20000(VstSamplerEdit&, VstSamplerPatch&, VstSample& z)
{
    z.setLoopMode(0, 1);
    z.loops[0].start = 19800, z.loops[0].end = 20200;
}
// Forward loops in both sets: A over 1000..1100, B over 3000..3050.
void twoLoopSets(VstSamplerEdit&, VstSamplerPatch&, VstSample& z)
{
    z.setLoopMode(0, 1);
    z.loops[0].start = 1000, z.loops[0].end = 1100;
    z.loops[2].mode = 1;
    z.loops[2].start = 3000, z.loops[2].end = 3050;
}

class WaveLoopPage : public editortest::EditorFixture
{
protected:
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        if (sampler && host.editorWindow())
            host.closeEditor();
        if (controller)
            controller->setModifier(kModifierAlt | kModifierCtrl | kModifierShift, false);
        EditorFixture::TearDown();
    }
    // The 2-second stereo file with the marked frames.
    fs::path markedFile()
    {
        const fs::path wave = fs::path(home.path()) / "marked.wav";
        writePcmWave(wave, kFrames, 2, kRate, marked);
        return wave;
    }
    // Program 0 of a full editor at the file's rate holds the zones `shape`
    // makes beside the plain zone over the file, loaded as a host restores a
    // program chunk; the plain zone is the edited one once it is in memory.
    void start(const fs::path& wave, const Shape& shape = {}, bool waitForAudio = true)
    {
        editor = makeFullEditor(float(kRate), kBlock);
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false, shape);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        program = sampler->getProgramPatch(0);
        ASSERT_TRUE(program && program->getSampleCount() > 0);
        zone = program->getSample(0);
        sampler->setEditSample(zone);
        for (int tries = 0; waitForAudio && tries < 200 && !(zone->audioFile && zone->loaded); ++tries) {
            host.render(kBlock);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (waitForAudio)
            ASSERT_TRUE(zone->audioFile && zone->loaded) << "the zone's sample never loaded";
    }
    // The page shown in the host's window (test mode).
    void showPage()
    {
        ASSERT_EQ(host.openEditor(), 1);
        editor->showPage(TesselEditor::kLoopPage);
        pump();
        page = static_cast<VsWaveLoopEditorController*>(editor->findController("waveLoop", "VsWaveLoopEditorController"));
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->getWaveView() && page->getOverview() && page->getScaleView()) << "the skin made no views";
    }
    UValue* v(const char* name) { return page->getParameter(name); }
    int32_t get(const char* name) { return v(name)->getValue(); }
    void report(const char* name, int32_t value) { v(name)->updateValue(value); }
    VstSampleLoop& loop(int32_t n) { return zone->loops[2 * zone->loopSet + n]; }
    // The audition's blocks (outputs 1 and 2) until `blocks` are rendered.
    std::vector<float> rendered(int32_t blocks, int32_t output = 0)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < blocks; ++b) {
            host.render(kBlock);
            out.insert(out.end(), host.outputs()[size_t(output)].begin(), host.outputs()[size_t(output)].end());
        }
        return out;
    }
    // The first frames of a note of key 60 (the plain zone's root, which
    // plays the file at its rate): retried while the zone's new start is read.
    std::vector<float> noteStart(int32_t channel = 0)
    {
        for (int tries = 0; tries < 100; ++tries) {
            host.sendMidi({{0, 0x90, 60, 100}});
            host.render(kBlock);
            std::vector<float> out = host.outputs()[size_t(channel)];
            host.sendMidi({{0, 0x80, 60, 0}});
            for (int b = 0; b < 80 && sampler->getVoicer()->getActiveCount() > 0; ++b)
                host.render(kBlock);
            if (peak(out) > 1e-4f)
                return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the note never sounded";
        return {};
    }

    TesselFullEditor* editor = nullptr;
    VsWaveLoopEditorController* page = nullptr;
    VstSamplerPatch* program = nullptr;
    VstSample* zone = nullptr;
};

// ---- The values' rules ---------------------------------------------------------------------

TEST_F(WaveLoopPage, ValuesFollowTheirRules)
{
    start(markedFile());
    showPage();
    ASSERT_EQ(page->getShownFile(), zone->audioFile);
    EXPECT_EQ(v("endOffset")->getMax(), kFrames);
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a length of 0 is two frames",
         [&] {
             report("startOffset", 1000);
             report("length", 0);
         },
         [&] { EXPECT_EQ(zone->sampleEnd, 1001.0); }},
        {"a length of 1 is two frames",
         [&] {
             report("length", 500);
             report("length", 1);
         },
         [&] { EXPECT_EQ(zone->sampleEnd, 1001.0); }},
        {"a start at the end stops a frame before it",
         [&] {
             report("endOffset", 5000);
             report("startOffset", 7000);
         },
         [&] { EXPECT_EQ(zone->sampleStart, 4999.0); }},
        {"Alt with the start 100 later lowers the range start by 100",
         [&] {
             report("startOffset", 1000);
             report("endOffset", 60000);
             report("rangeStart", 500);
             controller->setModifier(kModifierAlt, true);
             report("startOffset", 1100);
             controller->setModifier(kModifierAlt, false);
         },
         [&] {
             EXPECT_EQ(zone->sampleStart, 1100.0);
             EXPECT_EQ(zone->startRange, 400);
             EXPECT_EQ(get("rangeStart"), 400);
         }},
        {"a fade of 40 lifts a loop start of 10 to 20",
         [&] {
             report("startOffset", 0);
             report("modeLoop1", 1);
             report("endLoop1", 1000);
             report("fadeLoop1", 40);
             report("startLoop1", 10);
         },
         [&] {
             EXPECT_EQ(loop(0).start, 20.0);
             EXPECT_EQ(get("startLoop1"), 20);
         }},
        {"a fade of 500 on a loop of 300 frames is 300",
         [&] {
             report("startLoop1", 1000);
             report("endLoop1", 1300);
             report("fadeLoop1", 500);
         },
         [&] {
             EXPECT_EQ(loop(0).fade, 300);
             EXPECT_EQ(get("fadeLoop1"), 300);
         }},
        {"a loop start beyond the end moves the end",
         [&] {
             report("fadeLoop1", 0);
             report("startLoop1", 1500);
         },
         [&] {
             EXPECT_EQ(loop(0).start, 1500.0);
             EXPECT_EQ(loop(0).end, 1500.0);
         }},
        {"a tune of 50 cents is stored as 50 / 1200",
         [&] { report("tuneLoop1", 50); },
         [&] { EXPECT_DOUBLE_EQ(loop(0).tune, 50.0 / 1200.0); }},
        {"\"Zoom to Loop\" of 1000..2000 with fade 100 shows 500..2500",
         [&] {
             report("endLoop1", 2000);
             report("startLoop1", 1000);
             report("fadeLoop1", 100);
             EXPECT_TRUE(editor->interpretCommand("Loop", "Zoom to Loop"));
         },
         [&] {
             EXPECT_EQ(get("waveVisibleLeft"), 500);
             EXPECT_EQ(get("waveVisibleRight"), 2500);
         }},
        {"\"Locate Start Loop\" centres the loop start at the same width",
         [&] {
             page->zoomFull();
             report("waveVisibleLeft", 30000);
             report("waveVisibleRight", 34000);
             EXPECT_TRUE(editor->interpretCommand("Loop", "Locate Start Loop"));
         },
         [&] {
             EXPECT_EQ(get("waveVisibleRight") - get("waveVisibleLeft"), 4000);
             EXPECT_EQ(get("waveVisibleLeft"), 0) << "the range is shifted to fit at the file's start";
         }},
        {"\"xZ\" at 50 shows half the file",
         [&] {
             page->getNavigation()->getParameter("xZ")->setValueFloat(50.0f, true);
         },
         [&] { EXPECT_EQ(get("waveVisibleRight") - get("waveVisibleLeft"), kFrames / 2); }},
        {"\"xZ\" at 0 shows the whole file",
         [&] { page->getNavigation()->getParameter("xZ")->setValueFloat(0.0f, true); },
         [&] {
             EXPECT_EQ(get("waveVisibleLeft"), 0);
             EXPECT_EQ(get("waveVisibleRight"), kFrames);
         }},
        {"a typed range whose right end is at its left keeps a frame",
         [&] {
             report("waveVisibleLeft", 3000);
             report("waveVisibleRight", 2000);
         },
         [&] { EXPECT_GE(get("waveVisibleRight"), get("waveVisibleLeft") + 1); }},
        {"a typed left end beyond the right keeps a frame",
         [&] {
             report("waveVisibleRight", 5000);
             report("waveVisibleLeft", 9000);
         },
         [&] { EXPECT_EQ(get("waveVisibleRight"), get("waveVisibleLeft") + 1); }},
        {"a range start on a zone shorter than 2 frames is 0",
         [&] {
             report("startOffset", 100);
             report("endOffset", 101);
             report("rangeStart", 5);
         },
         [&] {
             EXPECT_EQ(zone->startRange, 0);
             EXPECT_EQ(get("rangeStart"), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        c.check();
    }
    zone->loops[2 * zone->loopSet].tune = 0.01;
    editor->onProgramChanged(kVsEditZoneChanged);
    EXPECT_EQ(get("tuneLoop1"), 12);
}

TEST_F(WaveLoopPage, ARangeWiderThanTheLimitIsCutOnTheSideNotReported)
{
    const fs::path wave = fs::path(home.path()) / "long.wav";
    writePcmWave(wave, 400000, 1, kRate, [](int32_t f, int32_t) { return int16_t((f % 200) * 100 - 10000); });
    start(wave);
    showPage();
    report("waveVisibleLeft", 0);
    report("waveVisibleRight", 390000);
    EXPECT_EQ(get("waveVisibleRight"), 390000);
    EXPECT_EQ(get("waveVisibleLeft"), 390000 - VsWaveLoopEditorController::kMaxVisibleFrames);
    report("waveVisibleLeft", 1000);
    EXPECT_EQ(get("waveVisibleLeft"), 1000);
    EXPECT_EQ(get("waveVisibleRight"), 1000 + VsWaveLoopEditorController::kMaxVisibleFrames);
    // The zoom shows no more than the limit either.
    page->getNavigation()->getParameter("xZ")->setValueFloat(0.0f, true);
    EXPECT_EQ(get("waveVisibleRight") - get("waveVisibleLeft"), VsWaveLoopEditorController::kMaxVisibleFrames);
}

TEST_F(WaveLoopPage, EditingTheReleaseLoopSelectsItAndCtrlClearsTheLoopLeft)
{
    start(markedFile(), [](VstSamplerEdit&, VstSamplerPatch&, VstSample& z) {
        z.setLoopMode(0, 1);
        z.setLoopMode(1, 1);
        z.loops[0].start = 100, z.loops[0].end = 900, z.loops[0].fade = 10;
        z.loops[1].start = 3000, z.loops[1].end = 4000;
    });
    showPage();
    ASSERT_EQ(get("selectLoop1"), 1);
    report("startLoop2", 3500);
    EXPECT_EQ(get("selectLoop2"), 1);
    EXPECT_EQ(loop(1).start, 3500.0);
    EXPECT_EQ(loop(0).start, 100.0);
    // Zoomed to loop 2 as it was before the edit: 3000 - 400 .. 4000 + 400.
    EXPECT_EQ(get("waveVisibleLeft"), 2600);
    EXPECT_EQ(get("waveVisibleRight"), 4400);
    page->selectLoop(0, false);
    controller->setModifier(kModifierCtrl, true);
    report("selectLoop2", 1);
    controller->setModifier(kModifierCtrl, false);
    EXPECT_EQ(loop(0).start, 0.0);
    EXPECT_EQ(loop(0).end, 0.0);
    EXPECT_EQ(loop(0).fade, 0);
    EXPECT_EQ(get("selectLoop2"), 1);
}

// A looping mode chosen while the loop is still 0/0 would go unheard: the
// editor's tip display says so, naming the loop; off and "Play Until End"
// need no loop and say nothing.
TEST_F(WaveLoopPage, ALoopingModeChosenForAnEmptyLoopSaysWhy)
{
    start(markedFile());
    showPage();
    ASSERT_EQ(loop(0).start, 0.0);
    ASSERT_EQ(loop(0).end, 0.0);
    UValue* tip = editor->getController("tipDisplay")->getParameter("tipValue");
    ASSERT_NE(tip, nullptr);
    const struct
    {
        const char* value;
        int32_t mode;
        bool told;
    } cases[] = {{"modeLoop1", 1, true}, {"modeLoop1", 3, false}, {"modeLoop1", 4, true},
                 {"modeLoop1", 0, false}, {"modeLoop2", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.mode));
        tip->setTextNotify("", false);
        report(c.value, c.mode);
        EXPECT_EQ(get(c.value), c.mode) << "the mode is kept";
        char shown[512] = {};
        int32_t size = int32_t(sizeof shown);
        tip->getTextSized(shown, &size);
        const std::string text = shown;
        if (c.told)
            EXPECT_EQ(text.rfind(std::string("Loop ") + c.value[8] + " has no length yet (start 0, end 0)", 0), 0u)
                << text;
        else
            EXPECT_EQ(text, "");
    }
}

// ---- The audition --------------------------------------------------------------------------

TEST_F(WaveLoopPage, PlayLoopRepeatsTheLoopWithItsLengthAsPeriodAndOffSilencesIt)
{
    start(markedFile(), [](VstSamplerEdit&, VstSamplerPatch&, VstSample& z) {
        z.setLoopMode(0, 1);
        z.loops[0].start = 5000, z.loops[0].end = 5300;
    });
    showPage();
    report("playLoop1", 1);
    ASSERT_EQ(get("playLoop1"), 1);
    const std::vector<float> heard = rendered(8);
    // 2048 frames: the 300 loop frames, then again from the loop's start.
    for (int32_t i = 0; i < 2048; ++i)
        ASSERT_NEAR(heard[size_t(i)], marked(5000 + i % 300, 0) / 32768.0f, 1e-4f) << "frame " << i;
    report("playLoop1", 0);
    EXPECT_FALSE(sampler->getAuditionPlayer().isPlaying());
    EXPECT_EQ(peak(rendered(2)), 0.0f);
    // A loop a program file lets run past the file's end: what the file
    // cannot deliver plays as silence.
    loop(0).start = kFrames - 200;
    loop(0).end = kFrames + 824;
    report("playLoop1", 1);
    ASSERT_EQ(get("playLoop1"), 1);
    const std::vector<float> tail = rendered(4);
    for (int32_t i = 0; i < 200; ++i)
        ASSERT_NEAR(tail[size_t(i)], marked(kFrames - 200 + i, 0) / 32768.0f, 1e-4f) << "frame " << i;
    for (int32_t i = 200; i < 1024; ++i)
        ASSERT_EQ(tail[size_t(i)], 0.0f) << "frame " << i;
}

TEST_F(WaveLoopPage, NavigateCommandsPlayTheLoopAndLeaveOthers)
{
    start(markedFile(), [](VstSamplerEdit&, VstSamplerPatch&, VstSample& z) {
        z.setLoopMode(0, 1);
        z.loops[0].start = 100, z.loops[0].end = 400;
    });
    showPage();
    EXPECT_FALSE(editor->onWaveLoopMenu(zone, "Navigate", "Play"));
    EXPECT_FALSE(editor->onWaveLoopMenu(zone, "Sample", "Play Loop"));
    EXPECT_FALSE(editor->onWaveLoopMenu(nullptr, "Navigate", "Play Loop"));
    EXPECT_TRUE(editor->onWaveLoopMenu(zone, "Navigate", "Play Loop"));
    EXPECT_TRUE(sampler->getAuditionPlayer().isPlaying());
    EXPECT_EQ(get("playLoop1"), 1);
    EXPECT_TRUE(editor->onWaveLoopMenu(zone, "Navigate", "Play Loop"));
    EXPECT_FALSE(sampler->getAuditionPlayer().isPlaying());
    // The page's own zoom commands.
    const float before = page->getNavigation()->getParameter("yZ")->getValueFloat();
    EXPECT_TRUE(page->onNavigate("Navigate", "Zoom In Vertical"));
    EXPECT_EQ(page->getNavigation()->getParameter("yZ")->getValueFloat(), before - 1.0f);
    EXPECT_FALSE(page->onNavigate("Loop", "Zoom In"));
    EXPECT_FALSE(page->onNavigate("Navigate", "Zoom Sideways"));
}

TEST_F(WaveLoopPage, CopyLoopToReleaseLoopWithCtrlCopiesForEverySelectedZone)
{
    const fs::path wave = markedFile();
    start(wave, [&wave](VstSamplerEdit& maker, VstSamplerPatch& patch, VstSample& first) {
        first.setLoopMode(0, 1);
        first.loops[0].start = 10, first.loops[0].end = 20;
        for (int32_t i = 0; i < 2; ++i) {
            VstSample* other = plugintest::newPlainZone(maker, &patch, wave, 0, 127, 60);
            other->setLoopMode(0, 1);
            other->loops[0].start = 100 + i, other->loops[0].end = 200 + i;
            patch.addSample(other);
        }
    });
    showPage();
    ASSERT_EQ(program->getSampleCount(), 3);
    VstSample* second = program->getSample(1);
    VstSample* third = program->getSample(2);
    zone->setSelected(false);
    second->setSelected(true);
    third->setSelected(false);
    EXPECT_TRUE(editor->interpretCommand("Loop", "Copy Loop to Release Loop"));
    EXPECT_EQ(zone->loops[1].end, 20.0);
    EXPECT_EQ(second->loops[1].end, 0.0) << "without Ctrl only the edited zone";
    controller->setModifier(kModifierCtrl, true);
    EXPECT_TRUE(editor->interpretCommand("Loop", "Copy Loop to Release Loop"));
    controller->setModifier(kModifierCtrl, false);
    EXPECT_EQ(second->loops[1].start, 100.0);
    EXPECT_EQ(second->loops[1].end, 200.0);
    EXPECT_EQ(third->loops[1].end, 0.0) << "an unselected zone keeps its release loop";
}

// ---- Hostile files and zones that go -------------------------------------------------------

TEST_F(WaveLoopPage, HostileFilesShowThePageAndStartNoAudition)
{
    struct Case
    {
        const char* what;
        int32_t channels;
        uint32_t rate;
        double loopEnd;
    };
    const Case cases[] = {
        {"eight channels", 8, uint32_t(kRate), 1000.0},
        {"a rate of 0", 2, 0, 1000.0},
        {"a loop of 2^31 frames", 2, uint32_t(kRate), 2147483648.0},
    };
    // A file that cannot be read asks whether to search for it: no.
    const FQuestionAlertFunction previous = getQuestionAlertFunction();
    setQuestionAlertFunction([](const char*, const char*, const char*, const char*, bool*) { return int32_t(2); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path wave = fs::path(home.path()) / (std::string(c.what) + ".wav");
        writePcmWave(wave, 4000, c.channels, c.rate, [](int32_t f, int32_t ch) { return int16_t((f * 7 + ch) % 3000); });
        start(wave, {}, false);
        for (int tries = 0; tries < 50 && !zone->audioFile; ++tries) {
            host.render(kBlock);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // As a program file may hold it, past what the setters allow.
        zone->loops[2 * zone->loopSet].mode = 1;
        zone->loops[2 * zone->loopSet].start = 0.0;
        zone->loops[2 * zone->loopSet].end = c.loopEnd;
        showPage();
        const platform::Bitmap shown = shownInHost();
        EXPECT_EQ(shown.height(), TesselEditor::kFullHeight);
        if (AudioFile* file = page->getShownFile()) {
            EXPECT_LE(page->getWaveView()->getShownChannel(), 5);
            for (int32_t i = 0; i < 6; ++i)
                EXPECT_EQ(v(("showChannel" + std::to_string(i)).c_str())->isEnabled(), i < file->getChannelCount());
            if (!(file->getSampleRate() > 0.0f))
                EXPECT_FALSE(page->getScaleView()->sampleRate > 0.0f);
        }
        const bool tooLong = c.loopEnd > 60.0 * kRate;
        if (tooLong || c.rate == 0) {
            report("playLoop1", 1);
            EXPECT_FALSE(sampler->getAuditionPlayer().isPlaying());
            EXPECT_EQ(get("playLoop1"), 0);
        }
        host.closeEditor();
        delete sampler;
        sampler = nullptr;
        host.unload();
    }
    setQuestionAlertFunction(previous);
}

TEST_F(WaveLoopPage, AZoneDeletedOrReplacedWhileShownLeavesTheViewsReadingALiveFile)
{
    start(markedFile());
    showPage();
    shownInHost();
    ASSERT_TRUE(page->getShownFile());
    // A chunk of another program arrives: the old zones go before the
    // editor's refresh comes.
    const fs::path other = fs::path(home.path()) / "other.wav";
    writePcmWave(other, 3000, 1, kRate, [](int32_t f, int32_t) { return int16_t(f % 100 * 50); });
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(other, false);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    // The views draw from what they were handed: still a live file.
    page->getWaveView()->loadVisibleRange(0, 768);
    page->getWaveView()->setDirty(true);
    page->getOverview()->computePeaks();
    shownInHost();
    // The selection deleted while the page shows its edited zone.
    VstSamplerPatch* loaded = sampler->getProgramPatch(0);
    ASSERT_TRUE(loaded && loaded->getSampleCount() > 0);
    zone = loaded->getSample(0);
    sampler->setEditSample(zone);
    for (int tries = 0; tries < 100 && !zone->audioFile; ++tries) {
        host.render(kBlock);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    editor->onProgramChanged(kVsEditZoneChanged);
    ASSERT_EQ(page->getShownFile(), zone->audioFile);
    // Its sample replaced: the zone gives its file back at once, the editor hears of it later.
    const VstPath replacement(markedFile().c_str());
    zone->setSampleFile(&replacement, nullptr, true, false);
    page->getWaveView()->setDirty(true);
    page->getOverview()->setDirty(true);
    shownInHost();
    editor->onProgramChanged(kVsEditZoneChanged);
    EXPECT_EQ(page->getShownFile(), zone->audioFile);
    zone->setSelected(true);
    sampler->deleteSelection(loaded, false);
    page->getWaveView()->loadVisibleRange(0, 768);
    shownInHost();
    editor->onProgramChanged(kVsEditZoneChanged);
    EXPECT_EQ(page->getShownFile(), sampler->getEditSample() ? sampler->getEditSample()->audioFile : nullptr);
}

// ---- The picture ---------------------------------------------------------------------------

TEST_F(WaveLoopPage, ShowsTheEditedZoneInTheSkin)
{
    start(markedFile(), [](VstSamplerEdit&, VstSamplerPatch&, VstSample& z) {
        z.setLoopMode(0, 1);
        z.loops[0].start = 30000, z.loops[0].end = 46000, z.loops[0].fade = 2000;
    });
    showPage();
    report("startOffset", 8000);
    report("endOffset", 70000);
    report("rangeStart", 3000);
    page->getNavigation()->getParameter("xZ")->setValueFloat(0.0f, true);
    pump();
    fieldtest::matchReferencePicture(shownInHost(), "wave-page.png", 0x1C1F24, "tests/fixtures/tessel-skin");
}

// ---- Through the X server ------------------------------------------------------------------

// The page in the host's window on the test's X display with real input.
class WaveLoopPageOnX : public WaveLoopPage
{
protected:
    // The wave view's place in the host's window: the page at 52, the frame at 16, 36, the lanes 60 below its top.
    static constexpr int32_t kViewLeft = 16, kViewTop = 52 + 36 + 60, kViewHeight = 224;

    bool openOnX(const Shape& shape = {})
    {
        if (!x.ok())
            return false;
        platform::setTestMode(false);
        start(markedFile(), shape);
        if (HasFatalFailure())
            return false;
        EXPECT_EQ(host.openEditor(), 1);
        editor->showPage(TesselEditor::kLoopPage);
        EXPECT_TRUE(fullLayoutShownOnX(x)) << "the host's window never showed the full layout";
        page = static_cast<VsWaveLoopEditorController*>(editor->findController("waveLoop", "VsWaveLoopEditorController"));
        const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
        windowLeft = left;
        windowTop = top;
        return page && page->getWaveView();
    }
    void settle(int32_t ms = 150)
    {
        testsupport::pumpUntil([] { return false; }, [this] { settleHost(); }, std::chrono::milliseconds(ms));
    }
    // Types into the value box at the window's point and confirms.
    void typeInto(int32_t wx, int32_t wy, const char* text)
    {
        x.moveTo(windowLeft + wx, windowTop + wy);
        x.doubleClick();
        // Once a window manager has handed the presses on: keys sent before would come first.
        x.waitPointerFree();
        settle(200);
        x.tapKey(XK_a, ControlMask);
        ASSERT_TRUE(x.typeText(text));
        x.tapKey(XK_Return);
        x.sync();
        settle(200);
    }
    // A frame per pixel from `left`: the typed range is a whole hundredth of the file.
    void showFramesFrom(int32_t left)
    {
        typeInto(556 + 32, 52 + 344 + 9, std::to_string(left).c_str());
        typeInto(644 + 32, 52 + 344 + 9, std::to_string(left + 768).c_str());
        ASSERT_EQ(get("waveVisibleLeft"), left);
        ASSERT_EQ(get("waveVisibleRight"), left + 768);
        settle();
        ASSERT_EQ(page->getWaveView()->getLeft(), left);
        ASSERT_EQ(page->getWaveView()->getFramesPerPixel(), 1.0);
    }
    // Presses at a point of the wave view, walks to the others while the
    // view's loop asks the host for idle time, and lets go.
    void drag(int32_t vx, int32_t vy, const std::vector<std::pair<int32_t, int32_t>>& path, unsigned mask = 0)
    {
        size_t next = 0;
        bool done = false;
        host.onMasterIdle = [&] {
            if (done)
                return;
            if (next < path.size()) {
                x.moveTo(windowLeft + kViewLeft + path[next].first, windowTop + kViewTop + path[next].second);
                x.sync();
                ++next;
            } else {
                x.buttonUp();
                x.sync();
                done = true;
            }
        };
        x.moveTo(windowLeft + kViewLeft + vx, windowTop + kViewTop + vy);
        x.sync();
        settle(80);
        if (mask & Mod1Mask)
            x.keyDown(XK_Alt_L);
        x.buttonDown();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return done; }, [this] { settleHost(); }, std::chrono::seconds(20)))
            << "the view's loop never ran";
        if (mask & Mod1Mask)
            x.keyUp(XK_Alt_L);
        host.onMasterIdle = nullptr;
        settle();
    }
    void clickAt(int32_t wx, int32_t wy)
    {
        x.moveTo(windowLeft + wx, windowTop + wy);
        x.click();
        x.sync();
        settle(200);
    }
    // A straight walk of `steps` points.
    static std::vector<std::pair<int32_t, int32_t>> walk(int32_t fromX, int32_t toX, int32_t y, int32_t steps = 12)
    {
        std::vector<std::pair<int32_t, int32_t>> points;
        for (int32_t i = 1; i <= steps; ++i)
            points.emplace_back(fromX + (toX - fromX) * i / steps, y);
        for (int32_t i = 0; i < 3; ++i)
            points.emplace_back(toX, y);
        return points;
    }

    testsupport::XTestInput x;
    int32_t windowLeft = 0, windowTop = 0;
};

TEST_F(WaveLoopPageOnX, RealInputStartFlagDraggedToFrame20000StartsTheNoteThere)
{
    if (!openOnX())
        GTEST_SKIP() << "no X display with the XTest extension";
    // Snapping off with the page's switch; the start typed.
    clickAt(400 + 16, 52 + 10 + 10);
    ASSERT_EQ(get("waveSnapToZero"), 0);
    typeInto(52 + 32, 52 + 344 + 9, "19700");
    ASSERT_EQ(zone->sampleStart, 19700.0);
    showFramesFrom(19616);
    // The start flag at frame 19700 (x 84); moved 299 pixels right, it
    // stands at 20000 (a press maps to the frame after the flag's line).
    drag(90, 5, walk(90, 389, 5));
    ASSERT_EQ(zone->sampleStart, 20000.0);
    const std::vector<float> note = noteStart();
    ASSERT_GE(note.size(), 128u);
    EXPECT_LT(distanceFrom(note, 20000, 128), 2e-4);
    EXPECT_GT(distanceFrom(note, 19999, 128), 1e-2);
}

TEST_F(WaveLoopPageOnX, RealInputPressOnAPositiveSampleSnapsToTheFollowingNegativeOnATie)
{
    if (!openOnX())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_EQ(get("waveSnapToZero"), 1);
    showFramesFrom(19616);
    // Frame 19716 (positive) has negative frames 2 before and 2 after it.
    ASSERT_GT(marked(19716, 0), 0);
    drag(100, 40, {});
    EXPECT_EQ(loop(0).start, 19718.0);
}

TEST_F(WaveLoopPageOnX, RealInputLoopEndDraggedLeftPastItsStartTurnsIntoAStartDrag)
{
    if (!openOnX(loopAround20000))
        GTEST_SKIP() << "no X display with the XTest extension";
    clickAt(400 + 16, 52 + 10 + 10);
    ASSERT_EQ(get("waveSnapToZero"), 0);
    showFramesFrom(19616);
    // The end's handle: the last quarter, lower half; dragged to frame 19700.
    drag(20200 - 19616, 180, walk(20200 - 19616, 19700 - 19616, 180, 20));
    EXPECT_EQ(loop(0).start, 19700.0);
    EXPECT_EQ(loop(0).end, 19800.0);
}

// Not under the window manager: openbox moves the window on an Alt drag.
TEST_F(WaveLoopPageOnX, AltDragSetsTheCrossfadeToThePointersDistanceOutsideTheLoop)
{
    if (!openOnX(loopAround20000))
        GTEST_SKIP() << "no X display with the XTest extension";
    showFramesFrom(19616);
    // From inside the loop to 60 frames past its end, Alt held.
    drag(20100 - 19616, 60, walk(20100 - 19616, 20260 - 19616, 60), Mod1Mask);
    EXPECT_EQ(loop(0).fade, 60);
    EXPECT_EQ(loop(0).start, 19800.0);
    EXPECT_EQ(loop(0).end, 20200.0);
}

TEST_F(WaveLoopPageOnX, RealInputLoopSetBPlaysLoopB)
{
    if (!openOnX(twoLoopSets))
        GTEST_SKIP() << "no X display with the XTest extension";
    clickAt(760 + 12, 52 + 343 + 10);
    ASSERT_EQ(zone->loopSet, 1);
    EXPECT_EQ(get("selectedLoopB"), 1);
    EXPECT_EQ(get("startLoop1"), 3000);
    // The audition of the shown loop: set B's, 50 frames again and again.
    clickAt(620 + 16, 52 + 367 + 10);
    ASSERT_EQ(get("playLoop1"), 1);
    host.onMasterIdle = nullptr;
    const std::vector<float> heard = rendered(2);
    for (int32_t i = 0; i < 400; ++i)
        ASSERT_NEAR(heard[size_t(i)], marked(3000 + i % 50, 0) / 32768.0f, 1e-4f) << "frame " << i;
    clickAt(620 + 16, 52 + 367 + 10);
    EXPECT_EQ(get("playLoop1"), 0);
    EXPECT_EQ(peak(rendered(2)), 0.0f);
}

} // namespace waveloopcontrollertest

namespace waveloopcontrollertest {

// The page of the built Tessel.so in the test host over a program a host
// restores; the real-input tests drive it through the X server.
class WaveLoopPageInTessel : public ::testing::Test
{
protected:
    // The wave view's place in the host's window: the page at 52, the frame at 16, 36, the lanes 60 below its top.
    static constexpr int32_t kViewLeft = 16, kViewTop = 52 + 36 + 60;

    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        if (host.editorWindow())
            host.closeEditor();
    }
    // The marked file's program as a host restores it, the host running at the file's rate.
    void load(const Shape& shape)
    {
        const fs::path wave = fs::path(home.path()) / "marked.wav";
        writePcmWave(wave, kFrames, 2, kRate, marked);
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false, shape);
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    }
    // The editor opened on the wave page by F8, shown by X at the full layout's height.
    bool openOnX(const Shape& shape = {})
    {
        if (!x.ok())
            return false;
        load(shape);
        if (HasFatalFailure())
            return false;
        EXPECT_TRUE(noteStart().size() > 0) << "the zone never played";
        EXPECT_EQ(host.openEditor(), 1);
        host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 7, nullptr, 0.0f);
        host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 7, nullptr, 0.0f);
        int32_t w = 0, h = 0;
        const bool shown = editortest::waitUntilHostWindowShows(x, host, settled) &&
                           testsupport::pumpUntil(
                               [&] { return host.editorWindowSize(w, h) && h == TesselEditor::kFullHeight; }, settled);
        settle(300);
        EXPECT_TRUE(shown) << "the host's window never showed the full layout";
        const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
        windowLeft = left;
        windowTop = top;
        return shown;
    }
    void settle(int32_t ms = 150)
    {
        testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(ms));
    }
    void clickAt(int32_t wx, int32_t wy)
    {
        x.moveTo(windowLeft + wx, windowTop + wy);
        x.sync();
        settle(50);
        x.click();
        x.sync();
        settle(200);
    }
    // Types into the value box at the window's point and confirms.
    void typeInto(int32_t wx, int32_t wy, const std::string& text)
    {
        x.moveTo(windowLeft + wx, windowTop + wy);
        x.sync();
        settle(50);
        x.doubleClick();
        // Once a window manager has handed the presses on: keys sent before would come first.
        x.waitPointerFree();
        settle(200);
        x.tapKey(XK_a, ControlMask);
        ASSERT_TRUE(x.typeText(text.c_str()));
        x.tapKey(XK_Return);
        x.sync();
        settle(200);
    }
    // A frame per pixel from `left`: the shown range typed as a whole hundredth of the file.
    void showFramesFrom(int32_t left)
    {
        typeInto(556 + 32, 52 + 344 + 9, std::to_string(left));
        typeInto(644 + 32, 52 + 344 + 9, std::to_string(left + 768));
        settle();
    }
    // Presses at a point of the wave view, walks to `toX` while the view's
    // loop asks the host for idle time, and lets go.
    void drag(int32_t fromX, int32_t toX, int32_t y, int32_t steps = 12)
    {
        int32_t idles = 0;
        bool done = false;
        host.onMasterIdle = [&] {
            if (done)
                return;
            const int32_t step = ++idles / 2;
            if (step <= steps + 3) {
                if (idles % 2 == 0) {
                    x.moveTo(windowLeft + kViewLeft + fromX + (toX - fromX) * std::min(step, steps) / steps,
                             windowTop + kViewTop + y);
                    x.sync();
                }
            } else {
                x.buttonUp();
                x.sync();
                done = true;
            }
        };
        x.moveTo(windowLeft + kViewLeft + fromX, windowTop + kViewTop + y);
        x.sync();
        settle(80);
        x.buttonDown();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return done; }, settled, std::chrono::seconds(20)))
            << "the view's loop never ran";
        if (!done) {
            x.buttonUp();
            x.sync();
        }
        host.onMasterIdle = nullptr;
        settle();
    }
    // The edited zone as the plug-in's bank chunk holds it.
    template <typename Read>
    void readZone(const Read& read)
    {
        void* data = nullptr;
        const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        VstSamplerEdit reader(plugintest::quietHost);
        reader.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        reader.dispatcher(vst::effSetChunk, 0, intptr_t(bytes.size()), bytes.data(), 0);
        VstSamplerPatch* program = reader.getProgramPatch(0);
        EXPECT_TRUE(program && program->getSampleCount() > 0);
        if (program && program->getSampleCount() > 0)
            read(*program->getSample(0));
        reader.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    }
    static float peak(const std::vector<float>& v)
    {
        float p = 0.0f;
        for (float s : v)
            p = std::max(p, std::fabs(s));
        return p;
    }
    // The first block of a note of key 60 (the zone's root: the file at its
    // rate), retried while the zone's new start is read.
    std::vector<float> noteStart()
    {
        for (int tries = 0; tries < 100; ++tries) {
            host.sendMidi({{0, 0x90, 60, 100}});
            host.render(kBlock);
            std::vector<float> out = host.outputs()[0];
            host.sendMidi({{0, 0x80, 60, 0}});
            for (int b = 0; b < 80 && peak(host.outputs()[0]) > 0.0f; ++b)
                host.render(kBlock);
            if (peak(out) > 1e-4f)
                return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    // The audition's blocks until `blocks` are rendered.
    std::vector<float> rendered(int32_t blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < blocks; ++b) {
            host.render(kBlock);
            out.insert(out.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        return out;
    }

    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    testsupport::XTestInput x;
    VstTestHost host;
    int32_t windowLeft = 0, windowTop = 0;
};

// F8 shows the page with the restored program's zone.
TEST_F(WaveLoopPageInTessel, ShowsTheRestoredProgramsZone)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    load([](VstSamplerEdit&, VstSamplerPatch&, VstSample& z) {
        z.setLoopMode(0, 1);
        z.loops[0].start = 30000, z.loops[0].end = 46000, z.loops[0].fade = 2000;
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(host.openEditor(), 1);
    host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 7, nullptr, 0.0f);
    host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 7, nullptr, 0.0f);
    platform::Bitmap shown = editortest::shownInHost(host, [this] {
        host.render(kBlock);
        host.idleEditor();
    });
    EXPECT_EQ(shown.height(), TesselEditor::kFullHeight);
    fieldtest::matchReferencePicture(shown, "wave-page-tessel.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    host.closeEditor();
    host.unload();
}

TEST_F(WaveLoopPageInTessel, RealInputStartFlagDraggedToFrame20000StartsTheNoteThere)
{
    if (!openOnX())
        GTEST_SKIP() << "no X display with the XTest extension";
    // Snapping off with the page's switch; the start typed.
    clickAt(400 + 16, 52 + 10 + 10);
    typeInto(52 + 32, 52 + 344 + 9, "19700");
    readZone([](VstSample& z) { ASSERT_EQ(z.sampleStart, 19700.0); });
    showFramesFrom(19616);
    // The start flag at frame 19700 (x 84); moved 299 pixels right, it
    // stands at 20000 (a press maps to the frame after the flag's line).
    drag(90, 389, 5);
    readZone([](VstSample& z) { EXPECT_EQ(z.sampleStart, 20000.0); });
    std::vector<float> note;
    testsupport::pumpUntil(
        [&] {
            note = noteStart();
            return note.size() >= 128u && distanceFrom(note, 20000, 128) < 2e-4;
        },
        settled, std::chrono::seconds(5));
    ASSERT_GE(note.size(), 128u);
    EXPECT_LT(distanceFrom(note, 20000, 128), 2e-4);
    EXPECT_GT(distanceFrom(note, 19999, 128), 1e-2);
}

TEST_F(WaveLoopPageInTessel, RealInputPressOnAPositiveSampleSnapsToTheFollowingNegativeOnATie)
{
    if (!openOnX())
        GTEST_SKIP() << "no X display with the XTest extension";
    showFramesFrom(19616);
    // Frame 19716 (positive) has negative frames 2 before and 2 after it;
    // snapping is on as the page opens.
    ASSERT_GT(marked(19716, 0), 0);
    drag(100, 100, 40, 1);
    readZone([](VstSample& z) { EXPECT_EQ(z.loops[0].start, 19718.0); });
}

TEST_F(WaveLoopPageInTessel, RealInputLoopEndDraggedLeftPastItsStartTurnsIntoAStartDrag)
{
    if (!openOnX(loopAround20000))
        GTEST_SKIP() << "no X display with the XTest extension";
    clickAt(400 + 16, 52 + 10 + 10);
    showFramesFrom(19616);
    // The end's handle: the last quarter, lower half; dragged to frame 19700.
    drag(20200 - 19616, 19700 - 19616, 180, 20);
    readZone([](VstSample& z) {
        EXPECT_EQ(z.loops[0].start, 19700.0);
        EXPECT_EQ(z.loops[0].end, 19800.0);
    });
    // The audition repeats the moved loop: 100 frames from 19700.
    clickAt(620 + 16, 52 + 367 + 10);
    const std::vector<float> heard = rendered(2);
    for (int32_t i = 0; i < 400; ++i)
        ASSERT_NEAR(heard[size_t(i)], marked(19700 + i % 100, 0) / 32768.0f, 1e-4f) << "frame " << i;
    clickAt(620 + 16, 52 + 367 + 10);
}

TEST_F(WaveLoopPageInTessel, RealInputLoopSetBPlaysLoopB)
{
    if (!openOnX(twoLoopSets))
        GTEST_SKIP() << "no X display with the XTest extension";
    clickAt(760 + 12, 52 + 343 + 10);
    readZone([](VstSample& z) { EXPECT_EQ(z.loopSet, 1); });
    // A held note runs into set B's loop: after frame 3050, 50 frames again and again.
    host.sendMidi({{0, 0x90, 60, 100}});
    const std::vector<float> note = rendered(16);
    host.sendMidi({{0, 0x80, 60, 0}});
    rendered(80);
    const double gain = note[0] / (marked(0, 0) / 32768.0);
    ASSERT_GT(gain, 0.1);
    for (int32_t i = 3050; i < 3450; ++i)
        ASSERT_NEAR(note[size_t(i)], gain * marked(3000 + (i - 3000) % 50, 0) / 32768.0, 2e-4) << "frame " << i;
    // The audition of the shown loop: set B's.
    clickAt(620 + 16, 52 + 367 + 10);
    const std::vector<float> heard = rendered(2);
    for (int32_t i = 0; i < 400; ++i)
        ASSERT_NEAR(heard[size_t(i)], marked(3000 + i % 50, 0) / 32768.0f, 1e-4f) << "frame " << i;
    clickAt(620 + 16, 52 + 367 + 10);
    EXPECT_EQ(peak(rendered(2)), 0.0f);
}

} // namespace waveloopcontrollertest
