// The program list on the key-zone page of the built Tessel.so in the test
// host, used as a person does (the real pointer, buttons and keys through X,
// with a window manager and without): three programs of sine zones, clicked,
// Shift-clicked, opened with Alt and right-clicked in the list, and what the
// map beside it and the rendered notes then show.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sampler/editor/VsKeyZonesController.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace listrealinput {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// The list on the key-zone page: 112 x 380 at 16, 88 of the editor, rows of
// 12 pixels; its "+" row-height button at 112, 62.
constexpr int32_t kListLeft = 16, kListTop = 88;
constexpr int32_t kZoomInX = 122, kZoomInY = 72;
// The map beside it, from key 24 at the middle key scale (a C every 140 pixels).
constexpr int32_t kMapLeft = 148, kMapTop = 88, kMapHeight = 380, kOctave = 140;
constexpr int32_t kPageButtonX = 108, kPageButtonY = 12;
constexpr uint32_t kSelectedFrame = 0xFF9C13;
constexpr uint32_t kSelectionFill = 0x4E6B95;
constexpr uint32_t kBoxFill = 0xA6DFEA;

struct ZoneSpec
{
    const char* name;
    int32_t program, keyLow, keyHigh;
    double hertz;
};

// Program 1 (open): A and B; program 2 (closed): C; program 3 (closed): D.
const ZoneSpec kZones[] = {
    {"A", 0, 36, 47, 200.0},
    {"B", 0, 48, 59, 300.0},
    {"C", 1, 60, 71, 400.0},
    {"D", 2, 72, 83, 500.0},
};

constexpr int32_t kFirstKey = 24;
int32_t xOfC(int32_t key) { return (key - kFirstKey) / 12 * kOctave; }
int32_t yOfVelocity(int32_t v) { return int32_t(kMapHeight - v * 2.95); }

class ListRealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        for (const ZoneSpec& z : kZones) {
            const double f = z.hertz;
            writeBytes(wave(z.name), waveBytes(44100, 44100, [f](int32_t n) {
                           return int16_t(std::lround(std::sin(2.0 * M_PI * f * n / kRate) * 16000.0));
                       }));
        }
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
        std::vector<uint8_t> chunk =
            plainZoneChunk(wave("A"), true, [&](VstSamplerEdit& maker, VstSamplerPatch& first, VstSample& zone) {
                first.removeSample(&zone, true);
                const char* names[] = {"One", "Two", "Three"};
                for (int32_t p = 0; p < 3; ++p) {
                    VstSamplerPatch* program = maker.getProgramPatch(p);
                    program->setName(names[p]);
                    program->setExpanded(p == 0);
                    double* area = VsKeyZonesController::storedArea(program);
                    area[0] = double(kFirstKey) / 128;
                    area[1] = 1.0;
                    area[2] = 0.5;
                    area[3] = 1.0;
                }
                for (const ZoneSpec& z : kZones) {
                    VstSamplerPatch* owner = maker.getProgramPatch(z.program);
                    VstSample* made = newPlainZone(maker, owner, wave(z.name), z.keyLow, z.keyHigh, z.keyLow);
                    made->setName(z.name);
                    EXPECT_TRUE(owner->addSample(made));
                }
            });
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(chunk.size()), chunk.data()), 1);
        // The restore returns once the played program's audio is in memory: its first note sounds.
        ASSERT_GT(hertzOf(0, 40), 0.0) << "program 1 did not play after the restore";
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        editorLeft = origin.first;
        editorTop = origin.second;
        x.waitPointerFree();
        x.moveTo(editorLeft + kPageButtonX, editorTop + kPageButtonY);
        x.click();
        x.sync();
        // Program 1's open box starts the list once the page is up.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return boxShown(0); }, settled))
            << "the list never showed: " << std::hex << shownAt(kListLeft + 1, boxTop(0) + 1);
    }
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        if (host.editorWindow())
            host.closeEditor();
    }

    std::filesystem::path wave(const char* name) { return std::filesystem::path(home.path()) / (std::string(name) + ".wav"); }
    // The pitch program p renders for the key (0 for silence).
    double hertzOf(int32_t program, int32_t key)
    {
        host.sendMidi({{0, 0xC0, uint8_t(program), 0}});
        host.render(kBlock);
        return heardHertz(host, key, 100, kBlock, kRate);
    }
    uint32_t shownAt(int32_t ex, int32_t ey)
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        const int64_t at = int64_t(ey) * w + ex;
        return ex < w && ey < h && at < int64_t(px.size()) ? px[size_t(at)] & 0xFFFFFF : 0u;
    }
    int32_t rowTop(int32_t row) const { return kListTop + row * rowHeight; }
    // The expand box of a program row: 7 pixels square, its top 8 above the row's bottom.
    int32_t boxTop(int32_t row) const { return rowTop(row) + rowHeight - 8; }
    bool boxShown(int32_t row) { return shownAt(kListLeft + 2, boxTop(row) + 1) == kBoxFill; }
    // A point at the row's right end, past any name: the selection fill shows there.
    bool rowSelected(int32_t row) { return shownAt(kListLeft + 100, rowTop(row) + rowHeight / 2) == kSelectionFill; }
    bool mapFramesZoneAt(int32_t key) { return shownAt(kMapLeft + xOfC(key) + 6, kMapTop + yOfVelocity(128) + 1) == kSelectedFrame; }
    void delivered() { editortest::delivered(x, settled); }
    void clickRow(int32_t row, int32_t xIn = 40, unsigned button = 1)
    {
        x.moveTo(editorLeft + kListLeft + xIn, editorTop + rowTop(row) + rowHeight / 2);
        x.sync();
        delivered();
        x.click(button);
        x.sync();
        delivered();
    }
    // Alt comes after the press: a window manager takes an Alt-press for
    // itself; the list reads the keys held when it handles the press.
    void altClickRow(int32_t row, int32_t xIn)
    {
        x.moveTo(editorLeft + kListLeft + xIn, editorTop + rowTop(row) + rowHeight / 2);
        x.sync();
        delivered();
        x.buttonDown();
        x.keyDown(XK_Alt_L);
        x.sync();
        delivered();
        x.buttonUp();
        x.keyUp(XK_Alt_L);
        x.sync();
        delivered();
    }
    void withKey(KeySym key, const std::function<void()>& act)
    {
        x.keyDown(key);
        x.sync();
        act();
        x.keyUp(key);
        x.sync();
    }
    // A drag on the map while its loop holds the host's thread.
    void dragOnMap(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t steps = 8)
    {
        EXPECT_TRUE(editortest::dragInLoop(x, host, settled, {editorLeft + kMapLeft + fromX, editorTop + kMapTop + fromY},
                                           {editorLeft + kMapLeft + toX, editorTop + kMapTop + toY}, steps));
    }

    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    testsupport::XTestInput x;
    VstTestHost host;
    int32_t editorLeft = 0, editorTop = 0;
    int32_t rowHeight = 12;
};

// A click on zone B's row makes it the edited zone: the map frames it, and a
// drag on the map then moves B an octave up, so it plays from key 60.
TEST_F(ListRealInput, RealInputAClickedZoneIsTheOneTheMapEdits)
{
    clickRow(2);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowSelected(2) && mapFramesZoneAt(48); }, settled))
        << "B's row and its zone on the map";
    EXPECT_FALSE(rowSelected(1));
    dragOnMap(xOfC(48) + 60, yOfVelocity(60), xOfC(60) + 60, yOfVelocity(60));
    EXPECT_NEAR(hertzOf(0, 60), 300.0, 2.0) << "B moved with its root";
    EXPECT_EQ(hertzOf(0, 50), 0.0) << "B's old keys are silent";
    EXPECT_NEAR(hertzOf(0, 36), 200.0, 2.0) << "A stayed";
}

// A click on A sets the anchor; Shift-click on B selects both, and the map frames B.
TEST_F(ListRealInput, RealInputShiftClickSelectsTheRange)
{
    clickRow(1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowSelected(1); }, settled));
    withKey(XK_Shift_L, [&] { clickRow(2); });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowSelected(1) && rowSelected(2); }, settled));
    EXPECT_TRUE(mapFramesZoneAt(48));
}

// Alt on program 2's closed box opens every program: program 2's zone takes
// row 4, and program 3's box moves down to row 5.
TEST_F(ListRealInput, RealInputAltOnAnExpandBoxOpensTheWholeTree)
{
    ASSERT_TRUE(boxShown(3));
    ASSERT_TRUE(boxShown(4));
    altClickRow(3, 2);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return boxShown(5) && !boxShown(4); }, settled))
        << std::hex << shownAt(kListLeft + 2, boxTop(4) + 1);
    EXPECT_TRUE(boxShown(0) && boxShown(3));
}

// With program 1 edited and A selected, a right click on program 2's zone C
// makes program 2 the edited one with only C selected before its menu opens.
TEST_F(ListRealInput, RealInputARightClickOnAnotherProgramsZoneEditsIt)
{
    clickRow(1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowSelected(1); }, settled));
    altClickRow(3, 2);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !boxShown(4); }, settled)) << "program 2 opened";
    // The menu runs modally: Escape closes it a few idles in.
    int32_t idles = 0;
    bool escaped = false;
    host.onMasterIdle = [&] {
        if (++idles == 20) {
            x.tapKey(XK_Escape);
            x.sync();
            escaped = true;
        }
    };
    clickRow(4, 40, 3);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return escaped; }, settled)) << "the menu never ran its loop";
    host.onMasterIdle = nullptr;
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowSelected(4) && mapFramesZoneAt(60); }, settled))
        << "C selected and shown on the map of program 2";
    EXPECT_FALSE(rowSelected(1)) << "A's selection was cleared";
}

// The "+" beside the list makes its rows 13 pixels high: program 2's box
// moves down with them.
TEST_F(ListRealInput, RealInputTheRowHeightButtonGrowsTheRows)
{
    ASSERT_TRUE(boxShown(3));
    x.waitPointerFree();
    x.moveTo(editorLeft + kZoomInX, editorTop + kZoomInY);
    x.sync();
    delivered();
    x.click();
    x.sync();
    rowHeight = 13;
    EXPECT_TRUE(testsupport::pumpUntil([&] { return boxShown(3) && boxShown(4); }, settled))
        << std::hex << shownAt(kListLeft + 2, boxTop(3) + 1);
    EXPECT_TRUE(boxShown(0));
}

} // namespace listrealinput
