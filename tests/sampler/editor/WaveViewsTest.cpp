// The wave and loop page's three views over real WAV files: what X shows,
// and files whose headers or sizes would break them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsWaveLoopView.h"
#include "sampler/editor/VsWaveOverview.h"
#include "sampler/editor/VsWaveXScaleView.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/editor/WaveFileWriter.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace {

namespace fs = std::filesystem;

// A 16-bit WAV; channel c of frame f is wave(f, c).
void writeWave(const fs::path& path, int32_t frames, int32_t channels, uint32_t rate,
               const std::function<double(int32_t, int32_t)>& wave)
{
    editortest::writePcmWave(path, frames, channels, rate,
                             [&](int32_t f, int32_t c) { return int16_t(std::lround(wave(f, c) * 32767.0)); });
}

// A 16-bit AIFF at 44100 Hz: its reader takes eight channels where WAV's stops at six.
void writeAiff(const fs::path& path, int32_t frames, int32_t channels,
               const std::function<double(int32_t, int32_t)>& wave)
{
    std::vector<uint8_t> b;
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
    };
    auto be16 = [&](uint16_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    const uint32_t dataBytes = uint32_t(frames) * uint32_t(channels) * 2;
    tag("FORM");
    be32(4 + 26 + 16 + dataBytes);
    tag("AIFF");
    tag("COMM");
    be32(18);
    be16(uint16_t(channels));
    be32(uint32_t(frames));
    be16(16);
    for (uint8_t x : {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0})
        b.push_back(x);
    tag("SSND");
    be32(8 + dataBytes);
    be32(0);
    be32(0);
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            be16(uint16_t(int16_t(std::lround(wave(f, c) * 32767.0))));
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(b.data(), 1, b.size(), out);
    std::fclose(out);
}

double sines(int32_t f, int32_t c)
{
    return c == 0 ? 0.9 * std::sin(2.0 * M_PI * f / 100.0) : 0.5 * std::sin(2.0 * M_PI * f / 37.0);
}

// The page's values the views look up, as the page controller offers them.
class PageValues : public VsEditorController
{
public:
    PageValues() : VsEditorController(nullptr)
    {
        for (const char* name : {"waveVisibleLeft", "waveVisibleRight", "startOffset", "endOffset", "rangeStart",
                                 "startLoop1", "endLoop1", "fadeLoop1", "startLoop2", "endLoop2", "fadeLoop2",
                                 "openContextMenu"})
            // Dependents hear at once: the test reads the views right after setting.
            addIntValue(this, 0, name, -1, 1 << 30)->setImmediateNotify(true);
    }
    void set(const char* name, int32_t v) { getParameter(name)->setValue(v); }
    int32_t get(const char* name) { return getParameter(name)->getValue(); }
};

class FileRef
{
public:
    explicit FileRef(const fs::path& path) : file(new AudioFile(VstPath(path.c_str()), 1)) {}
    ~FileRef() { file->release(); }
    FileRef(const FileRef&) = delete;
    FileRef& operator=(const FileRef&) = delete;
    AudioFile* file;
};

class WaveViews : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        dir = fs::temp_directory_path() / ("wave-views-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(1024, 256));
        auto* scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
        page = new PageValues;
        window = new UWindow(URect(0, 0, 400, 240), 0, FString("wave"));
        frame = new CFrame(CRect(0, 0, 400, 240));
        overview = new VsWaveOverview(CRect(0, 0, 400, 40), page, nullptr);
        ruler = new VsWaveXScaleView(CRect(0, 40, 400, 60), page, nullptr);
        wave = new VsWaveLoopView(CRect(0, 60, 400, 240), page, nullptr);
        frame->addView(overview);
        frame->addView(ruler);
        frame->addView(wave);
        window->addView(frame);
        ASSERT_TRUE(window->show());
        pump();
        controller->addIdleReceiver(&steps);
    }
    void TearDown() override
    {
        controller->removeIdleReceiver(&steps);
        for (int32_t vk : {platform::VK_SHIFT, platform::VK_CONTROL, platform::VK_MENU, platform::VK_LBUTTON,
                           platform::VK_RBUTTON})
            platform::injectKeyState(vk, false);
        if (window)
            window->close();
        pump();
        page->release();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void idle()
    {
        FMessage m("Idle");
        frame->notify(m);
        pump();
    }
    platform::Bitmap shot(platform::IRect area)
    {
        wave->setDirty(true);
        overview->setDirty(true);
        ruler->setDirty(true);
        return xscreenshot::shown(window->getHandle(), area, [this] { idle(); });
    }
    void matchExactly(const platform::Bitmap& image, const char* name)
    {
        editortest::matchReferenceExactly(image, testsupport::sourcePath("tests/fixtures/wave-views") + "/" + name);
    }
    fs::path stereoSines(int32_t frames = 4000)
    {
        const fs::path path = dir / ("sines" + std::to_string(frames) + ".wav");
        writeWave(path, frames, 2, 44100, sines);
        return path;
    }
    bool needsDisplay() { return xscreenshot::display() != nullptr; }
    platform::IPoint screen(int32_t x, int32_t y) { return platform::clientToScreen(window->getHandle(), {x, y}); }
    // A press of the button at (x, y) with the keys held; at each idle pass of
    // the view's loop the pointer goes to the next point of the path, then the button is let go.
    void drag(int32_t button, int32_t x, int32_t y, std::vector<UPoint> path, std::vector<int32_t> keys = {})
    {
        for (int32_t vk : keys)
            platform::injectKeyState(vk, true);
        size_t next = 0;
        int32_t passes = 0;
        const int32_t held = button == 3 ? platform::VK_RBUTTON : platform::VK_LBUTTON;
        steps.step = [&] {
            if (++passes % 2)
                return;
            if (next < path.size()) {
                // The loop polls the pointer as X has it, before the queue hands the move out.
                platform::injectMouseMove(screen(path[next].x, path[next].y));
                platform::setCursorPos(screen(path[next].x, path[next].y));
                ++next;
            } else {
                platform::injectKeyState(held, false);
            }
        };
        const platform::IPoint at = screen(x, y);
        platform::injectMouseMove(at);
        pump();
        platform::injectButton(button, true, at);
        pump();
        steps.step = nullptr;
        platform::injectButton(button, false, platform::getCursorPos());
        pump();
        for (int32_t vk : keys)
            platform::injectKeyState(vk, false);
    }
    // 400 frames over 400 pixels, the sample 50..350, loop 1 150..300 selected.
    void showLoopedSines()
    {
        page->set("waveVisibleLeft", 0);
        page->set("waveVisibleRight", 400);
        page->set("endOffset", 350);
        page->set("startOffset", 50);
        page->set("startLoop1", 150);
        page->set("endLoop1", 300);
        page->set("fadeLoop1", 0);
        idle();
        ASSERT_EQ(wave->getCachedCount(), 400);
    }

    fs::path dir;
    PageValues* page = nullptr;
    UWindow* window = nullptr;
    CFrame* frame = nullptr;
    VsWaveOverview* overview = nullptr;
    VsWaveXScaleView* ruler = nullptr;
    VsWaveLoopView* wave = nullptr;
    editortest::Steps steps;
};

// Zoom levels 0.5, 1, 3 and 10 frames per pixel over 400 pixels; markers at
// both edges, both loops with crossfades, zoom 3 clipping, grey outside the range.
TEST_F(WaveViews, TheWaveAtFourZoomsWithMarkersAndLoops)
{
    if (!needsDisplay())
        GTEST_SKIP() << "needs an X display";
    FileRef file(stereoSines());
    ASSERT_EQ(file.file->getChannelCount(), 2);
    wave->setAudioFile(file.file, nullptr);
    struct Case
    {
        int32_t left, right, start, end, range;
        int32_t s1, e1, f1, s2, e2, f2, selected;
        float zoom;
        const char* reference;
    };
    for (const Case& c : {Case{1000, 1200, 1000, 1199, 100, 1050, 1150, 20, 1010, 1040, 0, 0, 1.0f, "wave-half.png"},
                          Case{0, 400, 50, 350, 50, 150, 300, 40, 20, 100, 0, 1, 1.0f, "wave-one.png"},
                          Case{0, 1200, 0, 1199, 600, 300, 900, 120, 950, 1100, 0, 0, 3.0f, "wave-three.png"},
                          Case{0, 4000, 500, 3500, 1000, 1500, 2500, 400, 3600, 3900, 0, 0, 1.0f, "wave-ten.png"}}) {
        SCOPED_TRACE(c.reference);
        page->set("waveVisibleLeft", c.left);
        page->set("waveVisibleRight", c.right);
        page->set("endOffset", c.end);
        page->set("startOffset", c.start);
        page->set("rangeStart", c.range);
        page->set("startLoop1", c.s1);
        page->set("endLoop1", c.e1);
        page->set("fadeLoop1", c.f1);
        page->set("startLoop2", c.s2);
        page->set("endLoop2", c.e2);
        page->set("fadeLoop2", c.f2);
        wave->setSelectedLoop(c.selected);
        wave->verticalZoom = c.zoom;
        matchExactly(shot({0, 60, 400, 240}), c.reference);
        EXPECT_DOUBLE_EQ(wave->getFramesPerPixel(), (c.right - c.left) / 400.0);
    }
}

TEST_F(WaveViews, WithoutASampleTheWaveSaysSo)
{
    if (!needsDisplay())
        GTEST_SKIP() << "needs an X display";
    matchExactly(shot({0, 60, 400, 240}), "wave-empty.png");
    FString tip;
    wave->getTooltip(tip, UPoint(10, 70));
    EXPECT_STREQ(tip.text(), "No Sample");
    EXPECT_FALSE(wave->onWheel(nullptr, UPoint(10, 70), 1.0f));
}

// The whole file with both loops, the sample range and the shown range; a file
// shorter than the view spreads its points over the whole width, as its markers are.
TEST_F(WaveViews, TheOverviewShowsTheWholeFileAndTheShownRange)
{
    if (!needsDisplay())
        GTEST_SKIP() << "needs an X display";
    struct Case
    {
        int32_t frames, left, right, start, end, s1, e1, s2, e2;
        const char* reference;
    };
    for (const Case& c : {Case{4000, 1000, 2000, 500, 3500, 1500, 2500, 200, 400, "overview.png"},
                          Case{100, 20, 60, 10, 90, 30, 50, 0, 0, "overview-short.png"}}) {
        SCOPED_TRACE(c.reference);
        FileRef file(stereoSines(c.frames));
        overview->setAudioFile(file.file, nullptr);
        ASSERT_TRUE(overview->hasPeaks());
        EXPECT_EQ(overview->getPointCount(), std::min(c.frames, 400));
        page->set("waveVisibleLeft", c.left);
        page->set("waveVisibleRight", c.right);
        overview->sampleStart = c.start;
        overview->sampleEnd = c.end;
        overview->loop1Start = c.s1;
        overview->loop1End = c.e1;
        overview->loop2Start = c.s2;
        overview->loop2End = c.e2;
        matchExactly(shot({0, 0, 400, 40}), c.reference);
        overview->setAudioFile(nullptr, nullptr);
    }
}

// 100 px/s: tenths, labelled halves and seconds; 30 px/s: seconds only and
// negative seconds before the sample start; minutes from 61 s on.
TEST_F(WaveViews, TheRulerMarksSecondsFromTheSampleStart)
{
    if (!needsDisplay())
        GTEST_SKIP() << "needs an X display";
    struct Case
    {
        int32_t left, right, start;
        const char* reference;
    };
    for (const Case& c : {Case{0, 176400, 0, "ruler-100.png"}, Case{0, 588000, 110250, "ruler-30.png"},
                          Case{65 * 44100, 65 * 44100 + 588000, 0, "ruler-minutes.png"}}) {
        SCOPED_TRACE(c.reference);
        ruler->left = c.left;
        ruler->right = c.right;
        ruler->sampleStart = c.start;
        matchExactly(shot({0, 40, 400, 60}), c.reference);
    }
}

// A header that says 0 Hz, or NaN, gives no ticks and no duration, and the ruler's loops end.
TEST_F(WaveViews, ARateOfZeroDrawsNoTicksAndNoDuration)
{
    if (!needsDisplay())
        GTEST_SKIP() << "needs an X display";
    for (float rate : {0.0f, NAN, -44100.0f}) {
        ruler->left = 0;
        ruler->right = 44100;
        ruler->sampleStart = 0;
        ruler->sampleRate = rate;
        const platform::Bitmap image = shot({0, 40, 400, 60});
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.at(x, y) & 0xFFFFFF, 0u) << rate << " at " << x << "," << y;
    }

    // Such a WAV is refused: the page shows it as not loaded, and nothing reads it.
    const fs::path zero = dir / "zero-rate.wav";
    writeWave(zero, 1000, 2, 0, sines);
    FileRef refused(zero);
    wave->setAudioFile(refused.file, nullptr);
    overview->setAudioFile(refused.file, nullptr);
    matchExactly(shot({0, 60, 400, 240}), "wave-empty.png");
    EXPECT_FALSE(overview->hasPeaks());

    // A file whose rate went missing after its header was read.
    FileRef file(stereoSines());
    file.file->setSampleRate(0.0f);
    wave->setAudioFile(file.file, nullptr);
    FString tip;
    wave->getTooltip(tip, UPoint(10, 70));
    EXPECT_STREQ(tip.text(), "15.62 KB\nStereo - 0 Hz - 16 bits");
}

TEST_F(WaveViews, TheInformationTextGivesLengthSizeChannelsRateAndBits)
{
    struct Case
    {
        int32_t frames, channels;
        const char* text;
    };
    for (const Case& c : {Case{88200, 2, "2.00s - 344.53 KB\nStereo - 44100 Hz - 16 bits"},
                          Case{441, 1, "0.01s - 882 Bytes\nMono - 44100 Hz - 16 bits"},
                          Case{44100, 4, "1.00s - 344.53 KB\n4 Cha - 44100 Hz - 16 bits"}}) {
        const fs::path path = dir / ("info" + std::to_string(c.channels) + ".wav");
        writeWave(path, c.frames, c.channels, 44100, sines);
        FileRef file(path);
        wave->setAudioFile(file.file, nullptr);
        FString tip;
        wave->getTooltip(tip, UPoint(10, 70));
        EXPECT_STREQ(tip.text(), c.text);
        wave->setAudioFile(nullptr, nullptr);
    }
}

// Eight channels: six lanes and six buffers, never more; a single channel
// beyond the sixth is still shown alone, from buffer 0. An eight-channel WAV
// is refused by its reader and shows as not loaded.
TEST_F(WaveViews, EightChannelsGetSixLanes)
{
    auto ramps = [](int32_t f, int32_t c) { return (c + 1) / 10.0 * (f % 2 ? 1 : -1); };
    const fs::path refusedPath = dir / "eight.wav";
    writeWave(refusedPath, 3000, 8, 44100, ramps);
    FileRef refused(refusedPath);
    EXPECT_EQ(refused.file->getChannelCount(), 0);
    wave->setAudioFile(refused.file, nullptr);
    EXPECT_EQ(wave->getBuffer(0), nullptr);
    if (needsDisplay())
        matchExactly(shot({0, 60, 400, 240}), "wave-empty.png");
    wave->setAudioFile(nullptr, nullptr);

    const fs::path path = dir / "eight.aif";
    writeAiff(path, 3000, 8, ramps);
    FileRef file(path);
    ASSERT_EQ(file.file->getChannelCount(), 8);
    wave->setAudioFile(file.file, nullptr);
    overview->setAudioFile(file.file, nullptr);
    page->set("waveVisibleLeft", 0);
    page->set("waveVisibleRight", 3000);
    for (int32_t i = 0; i < VsWaveLoopView::kMaxLanes; ++i)
        ASSERT_NE(wave->getBuffer(i), nullptr) << i;
    wave->loadVisibleRange(0, 3000);
    for (int32_t i = 0; i < VsWaveLoopView::kMaxLanes; ++i)
        EXPECT_NEAR(wave->getBuffer(i)[1], (i + 1) / 10.0, 1e-3) << i;
    wave->showChannel(7);
    EXPECT_EQ(wave->getShownChannel(), 7);
    wave->loadVisibleRange(0, 3000);
    EXPECT_NEAR(wave->getBuffer(0)[1], 0.8, 1e-3);
    wave->showChannel(8);
    EXPECT_EQ(wave->getShownChannel(), -1);
    if (needsDisplay()) {
        shot({0, 0, 400, 240});
        EXPECT_TRUE(overview->hasPeaks());
        EXPECT_LE(overview->getPointCount() * 8, VsWaveOverview::kPeakBytes);
    }
}

// Frames past the file's end are silence, not what the buffer held before;
// scrolling at the same width reads only the new part, to the same result.
TEST_F(WaveViews, FramesTheFileCannotDeliverAreZero)
{
    FileRef file(stereoSines(1000));
    wave->setAudioFile(file.file, nullptr);
    page->set("waveVisibleLeft", 0);
    page->set("waveVisibleRight", 400);
    wave->loadVisibleRange(0, 400);
    ASSERT_NE(wave->getBuffer(0)[125], 0.0f);
    wave->loadVisibleRange(800, 1200);
    EXPECT_EQ(wave->getCachedCount(), 400);
    for (int32_t i = 0; i < 400; ++i) {
        const float expected = i < 200 ? float(std::lround(sines(800 + i, 0) * 32767.0) / 32768.0) : 0.0f;
        ASSERT_NEAR(wave->getBuffer(0)[i], expected, 1e-4) << i;
    }
    // 100 frames to the left, then 150 to the right: the moved parts and the read parts agree.
    for (int32_t from : {700, 850}) {
        wave->loadVisibleRange(from, from + 400);
        for (int32_t i = 0; i < 400; ++i) {
            const float expected =
                from + i < 1000 ? float(std::lround(sines(from + i, 0) * 32767.0) / 32768.0) : 0.0f;
            ASSERT_NEAR(wave->getBuffer(0)[i], expected, 1e-4) << from << " " << i;
        }
    }
}

// Period 100 from frame 1000: 1000 and 1050 are 0, 1001..1049 positive, 999 and 1051.. negative.
TEST_F(WaveViews, SnappingFindsTheNearestCrossingForwardFirst)
{
    FileRef file(stereoSines());
    wave->setAudioFile(file.file, nullptr);
    page->set("waveVisibleLeft", 900);
    page->set("waveVisibleRight", 1300);
    wave->loadVisibleRange(900, 1300);
    struct Case
    {
        int32_t press;
        bool after;
        int32_t snapped;
    };
    for (const Case& c : {Case{1010, true, 1000}, Case{1010, false, 999}, Case{1050, true, 1050},
                          Case{1025, true, 1051}, Case{1040, false, 1051}, Case{1060, true, 1051}, Case{1060, false, 1050},
                          Case{900, true, 900}}) {
        EXPECT_EQ(wave->snapToZeroCrossing(c.press, c.after), c.snapped) << c.press << " " << c.after;
    }
    wave->snapToZero = false;
    EXPECT_EQ(wave->snapToZeroCrossing(1010, true), 1010);
}

// A view of no width or height draws nothing, reads nothing and divides by nothing.
TEST_F(WaveViews, ViewsWithoutWidthDrawNothing)
{
    FileRef file(stereoSines());
    auto* flatWave = new VsWaveLoopView(CRect(0, 0, 0, 180), page, nullptr);
    auto* flatOverview = new VsWaveOverview(CRect(0, 0, 0, 40), page, nullptr);
    auto* flatRuler = new VsWaveXScaleView(CRect(0, 0, 0, 20), page, nullptr);
    flatWave->setAudioFile(file.file, nullptr);
    flatOverview->setAudioFile(file.file, nullptr);
    page->set("waveVisibleLeft", 0);
    page->set("waveVisibleRight", 4000);
    flatRuler->right = 4000;
    CDrawContext context;
    flatWave->draw(&context);
    flatOverview->draw(&context);
    flatRuler->draw(&context);
    EXPECT_EQ(flatWave->getCachedCount(), 0);
    EXPECT_FALSE(flatOverview->hasPeaks());
    flatWave->release();
    flatOverview->release();
    flatRuler->release();
}

TEST_F(WaveViews, TheWheelScrollsAndReportsTheRange)
{
    FileRef file(stereoSines());
    wave->setAudioFile(file.file, nullptr);
    page->set("waveVisibleLeft", 0);
    page->set("waveVisibleRight", 1000);
    EXPECT_TRUE(wave->onWheel(nullptr, UPoint(10, 70), 1.0f));
    EXPECT_EQ(page->get("waveVisibleLeft"), 2000);
    EXPECT_EQ(page->get("waveVisibleRight"), 3000);
    EXPECT_TRUE(wave->onWheel(nullptr, UPoint(10, 70), 1.5f));
    EXPECT_EQ(page->get("waveVisibleLeft"), 3999);
    EXPECT_EQ(page->get("waveVisibleRight"), 4000);
    EXPECT_FALSE(overview->onWheel(nullptr, UPoint(10, 10), -1.0f));
}

// The wave view's presses and drags, as a person makes them (the view's y starts at 60).
TEST_F(WaveViews, DragsMoveMarkersLoopEndsAndCrossfades)
{
    FileRef file(stereoSines());
    wave->setAudioFile(file.file, nullptr);
    showLoopedSines();

    // The start flag: frame 101 is positive, the nearest negative one precedes it at 99: the start takes 100.
    drag(1, 55, 65, {UPoint(80, 65), UPoint(105, 65)});
    EXPECT_EQ(page->get("startOffset"), 100);

    // A plain click outside the loop, in the upper half, changes nothing.
    drag(1, 80, 80, {});
    EXPECT_EQ(page->get("startLoop1"), 150);
    EXPECT_EQ(page->get("endLoop1"), 300);

    // Alt in the loop: the crossfade is the pointer's distance outside it.
    drag(1, 200, 210, {UPoint(150, 210), UPoint(120, 210)}, {platform::VK_MENU});
    EXPECT_EQ(page->get("fadeLoop1"), 30);
    EXPECT_EQ(page->get("startLoop1"), 150);
    EXPECT_EQ(page->get("endLoop1"), 300);
    page->set("fadeLoop1", 0);

    // The end handle dragged left past the start drags the start.
    drag(1, 290, 210, {UPoint(100, 210)});
    EXPECT_EQ(page->get("startLoop1"), 100);
    EXPECT_EQ(page->get("endLoop1"), 300);

    // Ctrl in the loop's second half moves its end, snapped to the sample at 0.
    drag(1, 280, 80, {UPoint(251, 80)}, {platform::VK_CONTROL});
    EXPECT_EQ(page->get("endLoop1"), 250);

    // A right press anywhere but on a flag asks for the context menu.
    drag(3, 200, 150, {});
    EXPECT_EQ(page->get("openContextMenu"), 1);
}

// Outside the shown range a press starts a range two pixels wide that ends at
// the pointer; dragging past its other end swaps the ends.
TEST_F(WaveViews, TheOverviewDrawsANewRangeAndMovesTheShownOne)
{
    FileRef file(stereoSines());
    overview->setAudioFile(file.file, nullptr);
    page->set("waveVisibleLeft", 1000);
    page->set("waveVisibleRight", 2000);
    idle();
    ASSERT_DOUBLE_EQ(overview->getFramesPerPixel(), 10.0);
    drag(1, 300, 20, {UPoint(350, 20), UPoint(250, 20)});
    EXPECT_EQ(page->get("waveVisibleLeft"), 2500);
    EXPECT_EQ(page->get("waveVisibleRight"), 2980);

    // Inside the range away from its handles: the range moves and keeps its width, up to the file's end.
    drag(1, 270, 20, {UPoint(300, 20), UPoint(399, 20)});
    EXPECT_EQ(page->get("waveVisibleRight"), 4000);
    EXPECT_EQ(page->get("waveVisibleRight") - page->get("waveVisibleLeft"), 480);

    drag(3, 100, 20, {});
    EXPECT_EQ(page->get("openContextMenu"), 1);
    EXPECT_EQ(page->get("waveVisibleRight"), 4000);
}

} // namespace
