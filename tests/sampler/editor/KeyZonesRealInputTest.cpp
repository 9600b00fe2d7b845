// The key-zone page of the built Tessel.so in the test host, used as a person
// does (the real pointer and keys through X, with a window manager and
// without): zones of sines at distinct pitches are moved, resized, selected
// and split on the map, and what the program then plays is heard in the
// rendered blocks; the ranges are read back from the plug-in's bank chunk.
// A click on a zone, on the map or in the program list, shows at once and
// holds no host call (watched on X and timed).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gui/Window.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/editor/PictureWatch.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace keyzonesrealinput {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// The map on the key-zone page, right of the program list: 624 x 380 at 148, 88 of the editor.
constexpr int32_t kMapLeft = 148, kMapTop = 88, kMapWidth = 624, kMapHeight = 380;
// A point on the keyboard strip's keys, below the page.
constexpr int32_t kKeyboardY = 545;
// The header's "Key Zones" page button; its "Global" and "Macro" ones.
constexpr int32_t kPageButtonX = 108, kPageButtonY = 12, kGlobalButtonX = 40, kMacroButtonX = 448;
// The program shows the map from key 12 at the middle key scale (an octave 140
// pixels, a C at every multiple of 140) and every velocity (2.95 pixels each).
constexpr int32_t kOctave = 140;
constexpr double kPixelsPerVelocity = 2.95;
constexpr uint32_t kSelectedFrame = 0xFF9C13;
// The program list left of the map: 12-pixel rows from its top; a zone row's
// fill (the selection colour when the zone is selected) from 14 pixels in.
constexpr int32_t kListLeft = 16, kListTop = 88, kListRow = 12, kListZoneFill = kListLeft + 16;
constexpr uint32_t kListSelection = 0x4E6B95;
int32_t listRowY(int32_t row) { return kListTop + kListRow * row + kListRow / 2; }

constexpr int32_t kFirstKey = 12;
int32_t xOfC(int32_t key) { return (key - kFirstKey) / 12 * kOctave; }
int32_t yOfVelocity(int32_t v) { return int32_t(kMapHeight - v * kPixelsPerVelocity); }

struct ZoneSpec
{
    const char* name;
    int32_t keyLow, keyHigh, root, velocityLow, velocityHigh;
    double hertz;
    bool inFolder;
};

// A: C0..B0 in the lower half; B: C1..B1; D in a folder beside B; E: C3..C4 in the upper half.
const ZoneSpec kZones[] = {
    {"A", 12, 23, 12, 0, 63, 200.0, false},
    {"B", 36, 47, 36, 0, 127, 300.0, false},
    {"D", 48, 50, 48, 0, 127, 500.0, true},
    {"E", 60, 72, 60, 64, 127, 400.0, false},
};

struct Ranges
{
    int32_t keyLow = -1, keyHigh = -1, velocityLow = -1, velocityHigh = -1, root = -1;
};

class KeyZonesRealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        for (const ZoneSpec& z : kZones) {
            const auto wave = std::filesystem::path(home.path()) / (std::string(z.name) + ".wav");
            const double f = z.hertz;
            writeBytes(wave, waveBytes(44100, 44100, [f](int32_t n) {
                           return int16_t(std::lround(std::sin(2.0 * M_PI * f * n / kRate) * 16000.0));
                       }));
        }
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
        const std::filesystem::path folder = home.path();
        std::vector<uint8_t> chunk = plainZoneChunk(
            folder / "A.wav", false, [&](VstSamplerEdit& maker, VstSamplerPatch& program, VstSample& first) {
                program.removeSample(&first, true);
                VstSamplerPatch* sub = program.addFolder();
                for (const ZoneSpec& z : kZones) {
                    VstSamplerPatch* owner = z.inFolder ? sub : &program;
                    VstSample* zone = newPlainZone(maker, owner, folder / (std::string(z.name) + ".wav"), z.keyLow,
                                                   z.keyHigh, z.root);
                    zone->setName(z.name);
                    zone->velocityLow = z.velocityLow;
                    zone->velocityHigh = z.velocityHigh;
                    EXPECT_TRUE(owner->addSample(zone));
                }
                double* area = VsKeyZonesController::storedArea(&program);
                area[0] = double(kFirstKey) / 128;
                area[1] = 1.0;
                area[2] = 0.5;
                area[3] = 1.0;
            });
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()), 1);
        // The restore returns once the played program's audio is in memory: its first note sounds.
        ASSERT_GT(hertzOf(18, 30), 0.0) << "the zones did not play after the restore";
        ASSERT_GT(hertzOf(40, 100), 0.0) << "the zones did not play after the restore";
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        editorLeft = origin.first;
        editorTop = origin.second;
        x.waitPointerFree();
        x.moveTo(editorLeft + kPageButtonX, editorTop + kPageButtonY);
        x.click();
        x.sync();
        // The first key's lane edge at the map's left shows once the page is up.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return shownAt(kMapLeft, kMapTop + 10) == 0x4A525E; }, settled))
            << "the key-zone page never showed its map: " << std::hex << shownAt(kMapLeft, kMapTop + 10);
    }
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        if (host.editorWindow())
            host.closeEditor();
    }

    // The pitch a note renders (0 for silence), a few blocks in.
    double hertzOf(int32_t key, int32_t velocity) { return heardHertz(host, key, velocity, kBlock, kRate); }
    static double pitch(double hertz, int32_t semitones) { return hertz * std::pow(2.0, semitones / 12.0); }

    // The zones of program 0 (its folders' after its own) as the plug-in's bank chunk holds them.
    std::vector<std::pair<std::string, Ranges>> zoneList()
    {
        void* data = nullptr;
        const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
        EXPECT_GT(size, 0);
        VstSamplerEdit reader(quietHost);
        reader.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(data),
                                   static_cast<uint8_t*>(data) + std::max<intptr_t>(size, 0));
        reader.dispatcher(vst::effSetChunk, 0, intptr_t(bytes.size()), bytes.data(), 0);
        std::vector<std::pair<std::string, Ranges>> out;
        std::function<void(VstSamplerPatch*)> walk = [&](VstSamplerPatch* patch) {
            for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
                VstSample* z = patch->getSample(i);
                char name[128] = {};
                z->getName(name);
                out.emplace_back(name, Ranges{z->keyLow, z->keyHigh, z->velocityLow, z->velocityHigh, z->rootKey});
            }
            for (int32_t i = 0; i < patch->getChildCount(); ++i)
                walk(patch->getChild(i));
        };
        if (VstSamplerPatch* program = reader.getProgramPatch(0))
            walk(program);
        reader.dispatcher(vst::effClose, 0, 0, nullptr, 0);
        return out;
    }
    std::map<std::string, Ranges> zones()
    {
        std::map<std::string, Ranges> out;
        for (const auto& [name, ranges] : zoneList())
            out.emplace(name, ranges);
        return out;
    }
    uint32_t shownAt(int32_t ex, int32_t ey)
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        const int64_t at = int64_t(ey) * w + ex;
        return ex < w && ey < h && at < int64_t(px.size()) ? px[size_t(at)] & 0xFFFFFF : 0u;
    }
    // Whether the zone whose pixel rectangle starts at (left, top) of the map shows its selection frame.
    bool selectedShown(int32_t left, int32_t top) { return shownAt(kMapLeft + left + 6, kMapTop + top + 1) == kSelectedFrame; }
    void moveOnMap(int32_t mx, int32_t my)
    {
        x.moveTo(editorLeft + kMapLeft + mx, editorTop + kMapTop + my);
        x.sync();
    }
    void delivered() { editortest::delivered(x, settled); }
    // What X shows of a row of the program list.
    std::vector<uint32_t> listRow(int32_t row)
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        const int32_t y = listRowY(row);
        if (y >= h || kListLeft + 100 > w)
            return {};
        const auto from = px.begin() + int64_t(y) * w + kListLeft;
        return std::vector<uint32_t>(from, from + 100);
    }
    // Program 1 opened in the list by a click on its expand box: its folder,
    // then its zones A, B and E are the rows below it.
    void openProgramInList()
    {
        const std::vector<uint32_t> second = listRow(1);
        x.moveTo(editorLeft + kListLeft + 3, editorTop + listRowY(0));
        x.sync();
        delivered();
        x.click();
        x.sync();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return listRow(1) != second; }, settled)) << "program 1 never opened";
        delivered();
    }
    void click(int32_t mx, int32_t my)
    {
        moveOnMap(mx, my);
        delivered();
        x.click();
        x.sync();
        delivered();
    }
    // A drag on the map while the view's loop holds the host's thread;
    // `during` runs at step n.
    void drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t steps = 8,
              const std::function<void(int32_t)>& during = {})
    {
        EXPECT_TRUE(editortest::dragInLoop(x, host, settled, {editorLeft + kMapLeft + fromX, editorTop + kMapTop + fromY},
                                           {editorLeft + kMapLeft + toX, editorTop + kMapTop + toY}, steps, during))
            << "the map's mouse loop never ran";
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
};

// Zone A dragged 12 keys right takes its root along: key 30 now plays what 18
// played, and 18 is silent. With Alt the root stays: 30 sounds an octave higher.
TEST_F(KeyZonesRealInput, RealInputDraggingAZoneMovesItsRangeAndRoot)
{
    const double before = hertzOf(18, 30);
    EXPECT_NEAR(before, pitch(200.0, 6), 1.5);
    drag(xOfC(12) + 40, yOfVelocity(30), xOfC(24) + 40, yOfVelocity(30));
    Ranges a = zones()["A"];
    EXPECT_EQ(a.keyLow, 24);
    EXPECT_EQ(a.keyHigh, 35);
    EXPECT_EQ(a.root, 24);
    EXPECT_EQ(a.velocityLow, 0);
    EXPECT_EQ(a.velocityHigh, 63);
    EXPECT_NEAR(hertzOf(30, 30), before, 1.5) << "the new key plays the zone as the old one did";
    EXPECT_EQ(hertzOf(18, 30), 0.0) << "the old key is silent";

    // Alt pressed once the move runs (a window manager takes Alt at a press).
    // Over E's keys, below its velocities.
    drag(xOfC(24) + 40, yOfVelocity(30), xOfC(60) + 40, yOfVelocity(30), 12, [&](int32_t step) {
        if (step == 1) {
            x.keyDown(XK_Alt_L);
            x.sync();
        }
    });
    x.keyUp(XK_Alt_L);
    x.sync();
    a = zones()["A"];
    EXPECT_EQ(a.keyLow, 60);
    EXPECT_EQ(a.root, 24) << "Alt leaves the root key";
    const double expected = pitch(200.0, 61 - 24);
    EXPECT_NEAR(hertzOf(61, 30), expected, expected / 100) << "three octaves above the root's key";
}

// One Undo after a drag of many steps puts the zone back where it was.
TEST_F(KeyZonesRealInput, RealInputOneUndoRestoresAWholeGesture)
{
    drag(xOfC(12) + 40, yOfVelocity(30), xOfC(24) + 100, yOfVelocity(30), 16);
    ASSERT_EQ(zones()["A"].keyLow, 29);
    x.tapKey(XK_z, ControlMask);
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return zones()["A"].keyLow == 12; }, settled))
        << "A is at " << zones()["A"].keyLow;
    EXPECT_EQ(zones()["A"].root, 12);
    EXPECT_NEAR(hertzOf(18, 30), pitch(200.0, 6), 1.5);
}

// B's left edge dragged far past its right edge stops at key high.
TEST_F(KeyZonesRealInput, RealInputALeftEdgeDraggedPastTheRightStopsAtKeyHigh)
{
    drag(xOfC(36) + 1, yOfVelocity(60), xOfC(48) + 60, yOfVelocity(60));
    const Ranges b = zones()["B"];
    EXPECT_EQ(b.keyLow, 47);
    EXPECT_EQ(b.keyHigh, 47);
    EXPECT_EQ(hertzOf(40, 100), 0.0);
    EXPECT_NEAR(hertzOf(47, 100), pitch(300.0, 11), 2.0);
}

// Shift held from the press moves at a quarter: four octaves of pointer, one octave of keys.
TEST_F(KeyZonesRealInput, RealInputShiftMovesAtAQuarter)
{
    x.keyDown(XK_Shift_L);
    x.sync();
    drag(xOfC(12) + 5, yOfVelocity(30), xOfC(12) + 5 + 4 * kOctave, yOfVelocity(30), 16);
    x.keyUp(XK_Shift_L);
    x.sync();
    const Ranges a = zones()["A"];
    EXPECT_EQ(a.keyLow, 24);
    EXPECT_EQ(a.keyHigh, 35);
}

// Ctrl pressed during a move locks the larger axis: a drag of an octave right
// and a few velocities up moves only the keys.
TEST_F(KeyZonesRealInput, RealInputCtrlLocksTheLargerAxis)
{
    drag(xOfC(12) + 40, yOfVelocity(30), xOfC(24) + 40, yOfVelocity(30) - 20, 8, [&](int32_t step) {
        if (step == 1) {
            x.keyDown(XK_Control_L);
            x.sync();
        }
    });
    x.keyUp(XK_Control_L);
    x.sync();
    const Ranges a = zones()["A"];
    EXPECT_EQ(a.keyLow, 24);
    EXPECT_EQ(a.velocityLow, 0);
    EXPECT_EQ(a.velocityHigh, 63);
}

// Selected zones pushed right by the key command (Shift+Right) stop together
// at key 127; the folder's zone stops at its own limit.
TEST_F(KeyZonesRealInput, RealInputSelectedZonesPushedRightStopTogetherAtTheTop)
{
    click(xOfC(12) + 40, yOfVelocity(30));
    x.keyDown(XK_Control_L);
    x.sync();
    click(xOfC(36) + 40, yOfVelocity(60));
    click(xOfC(48) + 15, yOfVelocity(60));
    x.keyUp(XK_Control_L);
    x.sync();
    for (int32_t i = 0; i < 85; ++i) {
        x.tapKey(XK_Right, ShiftMask);
        x.sync();
        delivered();
    }
    EXPECT_TRUE(testsupport::pumpUntil([&] { return zones()["B"].keyHigh == 127; }, settled));
    const auto all = zones();
    EXPECT_EQ(all.at("B").keyLow, 116);
    EXPECT_EQ(all.at("A").keyLow, 12 + 80) << "A kept its place beside B";
    EXPECT_EQ(all.at("D").keyHigh, 127) << "the folder's zone went on to its own limit";
    EXPECT_EQ(all.at("E").keyLow, 60) << "not selected";
    EXPECT_NEAR(hertzOf(116 + 4, 100), pitch(300.0, 4), 2.0) << "B plays from its new keys, its root along";
}

// A rubber band from an empty area selects exactly the zones it meets and
// deselects the others; a Ctrl-drag from a selected zone deselects those it
// meets in that zone's patch.
TEST_F(KeyZonesRealInput, RealInputRubberBandSelectsWhatItMeets)
{
    const int32_t aLeft = xOfC(12), aTop = yOfVelocity(64);
    const int32_t bLeft = xOfC(36), bTop = yOfVelocity(128);
    const int32_t eLeft = xOfC(60), eTop = yOfVelocity(128);
    click(eLeft + 20, eTop + 40);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return selectedShown(eLeft, eTop); }, settled));
    // From keys 30 (empty) to about 44, velocity 27: meets B only.
    drag(xOfC(24) + 90, yOfVelocity(27), xOfC(36) + 110, yOfVelocity(27));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return selectedShown(bLeft, bTop); }, settled));
    EXPECT_FALSE(selectedShown(aLeft, aTop));
    EXPECT_FALSE(selectedShown(eLeft, eTop)) << "the others are deselected";

    // Ctrl-drag from B (selected): B is deselected, then the band meets A too,
    // which is not selected and stays so.
    x.keyDown(XK_Control_L);
    x.sync();
    drag(bLeft + 40, yOfVelocity(40), aLeft + 40, yOfVelocity(40));
    x.keyUp(XK_Control_L);
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !selectedShown(bLeft, bTop); }, settled));
    EXPECT_FALSE(selectedShown(aLeft, aTop));
}

// Ctrl+Alt on a zone at key 64 splits E (60 to 72) into 60..63 and 64..72, both playing.
TEST_F(KeyZonesRealInput, RealInputCtrlAltClickSplitsAtTheKey)
{
    x.keyDown(XK_Control_L);
    x.keyDown(XK_Alt_L);
    x.sync();
    click(xOfC(60) + 50, yOfVelocity(100)); // key 64
    x.keyUp(XK_Alt_L);
    x.keyUp(XK_Control_L);
    x.sync();
    std::vector<std::pair<int32_t, int32_t>> halves;
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] {
            halves.clear();
            for (const auto& [name, r] : zoneList())
                if (name == "E")
                    halves.emplace_back(r.keyLow, r.keyHigh);
            return halves.size() == 2;
        },
        settled));
    std::sort(halves.begin(), halves.end());
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0], std::make_pair(60, 63));
    EXPECT_EQ(halves[1], std::make_pair(64, 72));
    EXPECT_NEAR(hertzOf(62, 100), pitch(400.0, 2), 2.0);
    EXPECT_NEAR(hertzOf(66, 100), pitch(400.0, 6), 2.0);
}

// A wheel notch over the map scrolls the keys by one, and one over the keyboard too.
TEST_F(KeyZonesRealInput, RealInputTheWheelScrollsOneKey)
{
    const uint32_t before = shownAt(kMapLeft + 2, kMapTop + 10);
    EXPECT_EQ(before, 0x1E2228u) << "the first key's white lane";
    moveOnMap(300, 300);
    delivered();
    x.click(5); // down: the keys scroll up
    x.sync();
    // The next key's lane (a black key's, darker) now starts the map.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return shownAt(kMapLeft + 2, kMapTop + 10) == 0x14171B; }, settled))
        << std::hex << shownAt(kMapLeft + 2, kMapTop + 10);
    // The wheel over the keyboard scrolls the map too: the white key after it 6 pixels in.
    ASSERT_EQ(shownAt(kMapLeft + 6, kMapTop + 10), 0x14171Bu) << "the black key's lane";
    x.moveTo(editorLeft + 400, editorTop + kKeyboardY);
    x.sync();
    delivered();
    x.click(5);
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return shownAt(kMapLeft + 6, kMapTop + 10) == 0x1E2228; }, settled))
        << std::hex << shownAt(kMapLeft + 6, kMapTop + 10);
}

// A right click opens the zone's menu on a zone, the program's menu on an
// empty area and in the rightmost 13 pixels (over a zone too): "Mute" of B's
// menu silences B alone; "New Folder" of the program's menu adds a folder.
// The menus run their own loop, from which the keys go.
TEST_F(KeyZonesRealInput, RealInputRightClicksOpenTheZonesOrTheProgramsMenu)
{
    // The folders of program 0 as the bank chunk holds them.
    const auto folders = [this] {
        void* data = nullptr;
        const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
        VstSamplerEdit reader(quietHost);
        reader.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(data),
                                   static_cast<uint8_t*>(data) + std::max<intptr_t>(size, 0));
        reader.dispatcher(vst::effSetChunk, 0, intptr_t(bytes.size()), bytes.data(), 0);
        VstSamplerPatch* program = reader.getProgramPatch(0);
        const int32_t count = program ? program->getChildCount() : -1;
        reader.dispatcher(vst::effClose, 0, 0, nullptr, 0);
        return count;
    };
    const auto chooseByRightClick = [&](int32_t mx, int32_t my, int32_t downs) {
        int32_t idles = 0;
        bool chosen = false;
        host.onMasterIdle = [&] {
            if (chosen || ++idles < 20)
                return;
            for (int32_t i = 0; i < downs; ++i)
                x.tapKey(XK_Down);
            x.tapKey(XK_Return);
            x.sync();
            chosen = true;
        };
        moveOnMap(mx, my);
        delivered();
        x.click(3);
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return chosen; }, settled)) << "no menu ran at " << mx << ", " << my;
        host.onMasterIdle = nullptr;
        delivered();
    };
    ASSERT_EQ(folders(), 1);
    // B's menu: its title, Replace, Rename, the two cross-fades, Exclude from Automation, then Mute.
    chooseByRightClick(xOfC(36) + 40, yOfVelocity(100), 7);
    EXPECT_EQ(hertzOf(40, 100), 0.0) << "B still plays";
    EXPECT_NEAR(hertzOf(18, 30), pitch(200.0, 6), 1.5) << "A was muted too";
    EXPECT_EQ(folders(), 1);
    // Above A, below nothing: the program's title, then New Folder.
    chooseByRightClick(xOfC(12) + 40, yOfVelocity(100), 2);
    EXPECT_EQ(folders(), 2);
    // The right edge strip, over E: the program's menu all the same.
    ASSERT_EQ(zones()["E"].keyHigh, 72);
    chooseByRightClick(kMapWidth - 5, yOfVelocity(100), 2);
    EXPECT_EQ(folders(), 3);
    EXPECT_NEAR(hertzOf(62, 100), pitch(400.0, 2), 2.0) << "E was muted";
}

// A click on a zone shows it selected at once, on the map and in the program
// list, and a click on an empty spot of the map shows it deselected: no host
// call waits for a second click, each comes back at once (also the first
// click in the list after the page was left for the other page of its
// layout or for the compact layout's, and shown again).
TEST_F(KeyZonesRealInput, RealInputAClickShowsAtOnceAndHoldsNoHostCall)
{
    const auto mapShown = [&] { return shownAt(kMapLeft, kMapTop + 10) == 0x4A525E; };
    const auto clickHeader = [&](int32_t button) {
        x.moveTo(editorLeft + button, editorTop + kPageButtonY);
        x.sync();
        delivered();
        x.click();
        x.sync();
    };
    const auto showAgainFrom = [&](int32_t otherButton) {
        clickHeader(otherButton);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !mapShown(); }, settled)) << "the page never went";
        clickHeader(kPageButtonX);
        ASSERT_TRUE(testsupport::pumpUntil(mapShown, settled)) << "the key-zone page never came back";
    };
    openProgramInList();
    struct Case
    {
        const char* what;
        std::function<void()> before;
        int32_t ex, ey;                       // where the click goes
        int32_t px, py;                       // the pixel that shows the selection
        uint32_t selected;
        bool selects;                         // else the click takes the selection away
    };
    const int32_t aLeft = xOfC(12), aTop = yOfVelocity(64), bLeft = xOfC(36), bTop = yOfVelocity(128);
    const Case cases[] = {
        {"A on the map", [] {}, kMapLeft + aLeft + 40, kMapTop + yOfVelocity(30), kMapLeft + aLeft + 6, kMapTop + aTop + 1,
         kSelectedFrame, true},
        {"an empty spot of the map", [] {}, kMapLeft + aLeft + 40, kMapTop + yOfVelocity(100), kMapLeft + aLeft + 6,
         kMapTop + aTop + 1, kSelectedFrame, false},
        {"B on the map", [] {}, kMapLeft + bLeft + 40, kMapTop + yOfVelocity(60), kMapLeft + bLeft + 6, kMapTop + bTop + 1,
         kSelectedFrame, true},
        {"A in the list", [] {}, kListLeft + 40, listRowY(2), kListZoneFill, listRowY(2) - 3, kListSelection, true},
        {"B in the list after the Global page", [&] { showAgainFrom(kGlobalButtonX); }, kListLeft + 40, listRowY(3),
         kListZoneFill, listRowY(3) - 3, kListSelection, true},
        {"A in the list after the macro page", [&] { showAgainFrom(kMacroButtonX); }, kListLeft + 40, listRowY(2),
         kListZoneFill, listRowY(2) - 3, kListSelection, true},
    };
    for (const Case& c : cases) {
        c.before();
        ASSERT_EQ(shownAt(c.px, c.py) == c.selected, !c.selects) << c.what << ": already shown so before the click";
        x.moveTo(editorLeft + c.ex, editorTop + c.ey);
        x.sync();
        delivered();
        // Well past the double-click time since the last click: this one is a first click.
        platform::sleepMilliseconds(int32_t(platform::doubleClickTime()) + 50);
        settled();
        const auto start = editortest::PictureWatch::Clock::now();
        const uint32_t selected = c.selected;
        const bool selects = c.selects;
        editortest::PictureWatch watch(
            Window(host.editorWindow()), c.px, c.py, 1, 1,
            [selected, selects](const std::vector<uint32_t>& px, int32_t, int32_t) { return (px[0] == selected) == selects; },
            start);
        const double longestCall = editortest::longestIdleCallAfter(
            watch,
            [&] {
                x.click();
                x.sync();
            },
            [&] { host.idleEditor(); });
        delivered();
        const double ms = watch.elapsedMs();
        EXPECT_GE(ms, 0.0) << c.what << ": never shown, " << std::hex << shownAt(c.px, c.py);
        std::printf("%s: the frame %.1f ms after the press, the longest idle call %.1f ms\n", c.what, ms, longestCall);
        EXPECT_LT(ms, editortest::kPromptMs) << c.what << ": the frame after the press";
        EXPECT_LT(longestCall, editortest::kPromptMs) << c.what << ": the host's idle call";
    }
}

// A double click on a zone's row in the program list still asks for its new
// name, and the zone takes it.
TEST_F(KeyZonesRealInput, RealInputADoubleClickOnAListRowRenamesTheZone)
{
    openProgramInList();
    bool typed = false;
    host.onMasterIdle = [&] {
        if (typed || !editortest::ownTopLevelReadyOnX(x, host))
            return;
        x.tapKey(XK_End);
        for (int32_t i = 0; i < 4; ++i)
            x.tapKey(XK_BackSpace);
        x.typeText("Bee");
        x.tapKey(XK_Return);
        x.sync();
        typed = true;
    };
    x.moveTo(editorLeft + kListLeft + 40, editorTop + listRowY(3));
    x.sync();
    delivered();
    x.doubleClick();
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return typed; }, settled)) << "no name was asked for";
    host.onMasterIdle = nullptr;
    delivered();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return zones().count("Bee") == 1; }, settled));
    const auto all = zones();
    EXPECT_EQ(all.count("B"), 0u);
    ASSERT_EQ(all.count("Bee"), 1u);
    EXPECT_EQ(all.at("Bee").keyLow, 36) << "the renamed zone is B";
}

} // namespace keyzonesrealinput
