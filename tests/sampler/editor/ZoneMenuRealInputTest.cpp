// The program menu's zone commands in the built Tessel.so, chosen as a person
// does on the key-zone page (Ctrl+A, a right click on the map's edge strip,
// the menu walked by keys), with a window manager and without: what each
// command leaves is heard in the rendered notes and read back from the bank.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/Window.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace zonemenurealinput {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// The map of the key-zone page at 148, 88 of the editor, 624 x 380; the page's button in the header.
constexpr int32_t kMapLeft = 148, kMapTop = 88, kMapWidth = 624, kMapHeight = 380;
constexpr int32_t kPageButtonX = 108, kPageButtonY = 12;
// From key 12 at the middle scale: a C every 140 pixels, 2.95 pixels a velocity.
constexpr int32_t kFirstKey = 12, kOctave = 140;
constexpr uint32_t kSelectedFrame = 0xFF9C13;
// The header's boxes of the edited zone, on the status strip.
constexpr int32_t kBoxY = 24 + 14, kNoteHighX = 468, kRootKeyX = 576;
// The page's Keys - and Keys + buttons; the map's ground; the pictures of it.
constexpr int32_t kKeysOutX = 526, kKeysInX = 590, kZoomButtonY = 72;
constexpr uint32_t kMapGround = 0x14171B;
constexpr const char* kReferences = "tests/fixtures/tessel-skin";

struct ZoneSpec
{
    const char* name;
    int32_t keyLow, keyHigh;
    double hertz;
    int32_t velocityHigh = 127;
};

struct Ranges
{
    int32_t keyLow = -1, keyHigh = -1, velocityLow = -1, velocityHigh = -1, root = -1;
    int32_t switchSource = -1, switchKey = -1;
};

// Where a command sits in the program menu, walked by keys: Up from the
// bottom (below "Map Selected" come three sub-menus and the three info
// rows), then Right into the sub-menu, whose first entry is then lit.
struct MenuPath
{
    int32_t upsFromBottom, downsInSubMenu;
};
constexpr MenuPath kMapChromatic{7, 1}, kFillGapsPitch{7, 4};
constexpr MenuPath kKeySwitchesPerSample{4, 4};

class ZoneMenuRealInput : public ::testing::Test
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
        host.onMasterIdle = nullptr;
        if (host.editorWindow())
            host.closeEditor();
    }

    // A bank whose program 0 holds the zones, each on a sine of its own with its root at its low key.
    std::vector<uint8_t> bankOf(const std::vector<ZoneSpec>& specs, bool bank = true)
    {
        for (const ZoneSpec& z : specs) {
            const double f = z.hertz;
            writeBytes(wave(z.name), waveBytes(44100, 44100, [f](int32_t n) {
                           return int16_t(std::lround(std::sin(2.0 * M_PI * f * n / kRate) * 12000.0));
                       }));
            hertzOfZone[z.name] = z.hertz;
        }
        return plainZoneChunk(wave(specs[0].name), bank,
                              [&](VstSamplerEdit& maker, VstSamplerPatch& program, VstSample& first) {
                                  program.removeSample(&first, true);
                                  for (const ZoneSpec& z : specs) {
                                      VstSample* zone =
                                          newPlainZone(maker, &program, wave(z.name), z.keyLow, z.keyHigh, z.keyLow);
                                      zone->setName(z.name);
                                      zone->velocityHigh = z.velocityHigh;
                                      EXPECT_TRUE(program.addSample(zone));
                                  }
                                  double* area = VsKeyZonesController::storedArea(&program);
                                  area[0] = double(kFirstKey) / 128;
                                  area[1] = 1.0;
                                  area[2] = 0.5;
                                  area[3] = 1.0;
                              });
    }
    std::filesystem::path wave(const std::string& name) const
    {
        return std::filesystem::path(home.path()) / (name + ".wav");
    }
    // The host restores the bank, which returns once the played program's
    // audio is in memory: its first note sounds.
    void loadBank(const std::vector<uint8_t>& bank, int32_t playableKey, bool wholeBank = true)
    {
        ASSERT_EQ(host.dispatch(vst::effSetChunk, wholeBank ? 0 : 1, intptr_t(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
        ASSERT_GT(hertzOf(playableKey), 0.0) << "the bank did not play after the restore";
    }
    // The editor in the host's window on the key-zone page.
    void openKeyZonesPage()
    {
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        editorLeft = origin.first;
        editorTop = origin.second;
        ASSERT_NO_FATAL_FAILURE(showKeyZonesPage());
    }
    // A bank brings the page it was saved on: the page's button brings the map back.
    void showKeyZonesPage()
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + kPageButtonX, editorTop + kPageButtonY);
        x.click();
        x.sync();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return shownAt(kMapLeft, kMapTop + 10) == 0x4A525E; }, settled))
            << "the key-zone page never showed its map";
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return testsupport::hasFocusOnX(x.display(), editortest::hostedRootOnX(x, host)); }, settled))
            << "the click never gave the editor the keyboard";
    }

    // Blocks render on a thread of their own, as hosts render them: on the
    // GUI's thread the plug-in takes the calls for the audio thread's.
    void rendering(const std::function<void()>& blocks)
    {
        std::thread audio(blocks);
        audio.join();
    }
    double hertzOf(int32_t key, int32_t velocity = 100)
    {
        double heard = 0.0;
        rendering([&] { heard = heardHertz(host, key, velocity, kBlock, kRate); });
        return heard;
    }
    static double pitch(double hertz, int32_t semitones) { return hertz * std::pow(2.0, semitones / 12.0); }
    // A note of the zone on a key sounds its sine moved from its root.
    double expectedHertz(const std::string& zone, int32_t key)
    {
        return pitch(hertzOfZone[zone], key - zones()[zone].root);
    }
    std::map<std::string, Ranges> zones()
    {
        void* data = nullptr;
        const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
        EXPECT_GT(size, 0);
        VstSamplerEdit reader(quietHost);
        reader.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(data),
                                   static_cast<uint8_t*>(data) + std::max<intptr_t>(size, 0));
        reader.dispatcher(vst::effSetChunk, 0, intptr_t(bytes.size()), bytes.data(), 0);
        std::map<std::string, Ranges> out;
        if (VstSamplerPatch* program = reader.getProgramPatch(0))
            for (int32_t i = 0; i < program->getSampleCount(); ++i) {
                VstSample* z = program->getSample(i);
                char name[128] = {};
                z->getName(name);
                out[name] = Ranges{z->keyLow,
                                   z->keyHigh,
                                   z->velocityLow,
                                   z->velocityHigh,
                                   z->rootKey,
                                   int32_t(std::lround(z->getParameter(218) * 123)),
                                   int32_t(std::lround(z->getParameter(212) * 127))};
            }
        reader.dispatcher(vst::effClose, 0, 0, nullptr, 0);
        return out;
    }
    std::string keysOf(const std::map<std::string, Ranges>& all)
    {
        std::string text;
        for (const auto& [name, r] : all)
            text += name + ":" + std::to_string(r.keyLow) + "-" + std::to_string(r.keyHigh) + " ";
        return text;
    }

    uint32_t shownAt(int32_t ex, int32_t ey)
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        const int64_t at = int64_t(ey) * w + ex;
        return ex < w && ey < h && at < int64_t(px.size()) ? px[size_t(at)] & 0xFFFFFF : 0u;
    }
    static int32_t xOfKey(int32_t key) { return int32_t(std::lround((key - kFirstKey) * kOctave / 12.0)); }
    // Ctrl+A selects every zone: the zone on the key shows its selection frame.
    void selectAll(int32_t shownKey, int32_t topVelocity = 127)
    {
        const int32_t top = int32_t(kMapHeight - (topVelocity + 1) * 2.95) + 1;
        x.tapKey(XK_a, ControlMask);
        x.sync();
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return shownAt(kMapLeft + xOfKey(shownKey) + 6, kMapTop + top) == kSelectedFrame; }, settled))
            << "Ctrl+A never showed the zones selected";
    }
    void undo()
    {
        x.tapKey(XK_z, ControlMask);
        x.sync();
        editortest::delivered(x, settled);
    }
    // A right click on the map's edge strip opens the program's menu; the keys walk it from its loop.
    void choose(MenuPath path)
    {
        rightClickMenu(kMapWidth - 5, [&] {
            for (int32_t i = 0; i < path.upsFromBottom; ++i)
                x.tapKey(XK_Up);
            x.tapKey(XK_Right);
            for (int32_t i = 0; i < path.downsInSubMenu; ++i)
                x.tapKey(XK_Down);
            x.tapKey(XK_Return);
        });
    }
    // A right click on the map at x (mid-height) opens a menu; `keys` are
    // typed from the menu's own loop.
    void rightClickMenu(int32_t mapX, const std::function<void()>& keys)
    {
        int32_t idles = 0;
        bool typed = false;
        host.onMasterIdle = [&] {
            if (typed || ++idles < 20)
                return;
            keys();
            x.sync();
            typed = true;
        };
        x.moveTo(editorLeft + kMapLeft + mapX, editorTop + kMapTop + kMapHeight / 2);
        editortest::delivered(x, settled);
        x.click(3);
        x.sync();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return typed; }, settled)) << "no menu ran";
        host.onMasterIdle = nullptr;
        editortest::delivered(x, settled);
    }

    // A press on the map at x (its own pixels, mid-height), moved in steps
    // to `toX` and let go from the map's own loop.
    void dragOnMap(int32_t fromX, int32_t toX)
    {
        const int32_t y = editorTop + kMapTop + kMapHeight / 2;
        x.waitPointerFree();
        EXPECT_TRUE(editortest::dragInLoop(x, host, settled, {editorLeft + kMapLeft + fromX, y},
                                           {editorLeft + kMapLeft + toX, y}, 6))
            << "the map's mouse loop never ran";
    }
    // The zone at one key dragged to another, at the page's first scale.
    void dragZone(int32_t fromKey, int32_t toKey) { dragOnMap(xOfKey(fromKey) + 6, xOfKey(toKey) + 6); }
    // A click on a button of the page (the editor's own pixels).
    void clickAt(int32_t ex, int32_t ey)
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + ex, editorTop + ey);
        editortest::delivered(x, settled);
        x.click();
        x.sync();
        editortest::delivered(x, settled);
    }
    // The map as X shows it, once it looks like the reference picture.
    void expectMapLike(const char* reference)
    {
        const platform::Bitmap shown = editortest::shownInHostLike(host, settled, reference, kMapGround, kReferences,
                                                                   kMapLeft, kMapTop, kMapWidth, kMapHeight);
        fieldtest::matchReferencePicture(shown, reference, kMapGround, kReferences);
    }

    // Types into a header box: a double click opens its text cell, Return ends it.
    void typeInto(int32_t boxX, const char* text)
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + boxX, editorTop + kBoxY);
        editortest::delivered(x, settled);
        x.doubleClick();
        editortest::delivered(x, settled);
        ASSERT_TRUE(x.typeText(text));
        x.tapKey(XK_Return);
        x.sync();
        editortest::delivered(x, settled);
    }

    // The header's boxes of the edited zone (name, keys, velocities, root) as X shows them.
    std::vector<uint32_t> headerBoxes()
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        std::vector<uint32_t> out;
        for (int32_t y = 29; y < 47 && y < h; ++y)
            for (int32_t ex : {10, 417, 453, 489, 525, 561})
                for (int32_t dx = 0; dx < 30 && ex + dx < w; ++dx)
                    out.push_back(px[size_t(y) * size_t(w) + size_t(ex + dx)] & 0xFFFFFF);
        return out;
    }
    // What the host shows for the edited zone's low key (channel 1's block).
    std::string hostsNoteLowText()
    {
        char text[64] = {};
        host.dispatch(vst::effGetParamDisplay, VstSampler::kFirstZoneParameter + 76, 0, text);
        return text;
    }

    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    testsupport::XTestInput x;
    VstTestHost host;
    std::map<std::string, double> hertzOfZone;
    int32_t editorLeft = 0, editorTop = 0;
};

const std::vector<ZoneSpec> kGappedZones = {
    {"A", 24, 35, 200.0}, {"B", 40, 51, 300.0}, {"C", 56, 67, 400.0}, {"D", 72, 83, 500.0}};

// Fill gaps, undone; the host loads the bank again; Map Chromatic then maps
// the loaded zones (the undo copy of before the load no longer exists).
TEST_F(ZoneMenuRealInput, RealInputAZoneCommandAfterTheBankIsLoadedAgainMapsTheLoadedZones)
{
    const std::vector<uint8_t> bank = bankOf(kGappedZones);
    ASSERT_NO_FATAL_FAILURE(loadBank(bankOf(kGappedZones, false), 30, false));
    ASSERT_NO_FATAL_FAILURE(openKeyZonesPage());
    ASSERT_NO_FATAL_FAILURE(selectAll(24));
    ASSERT_NO_FATAL_FAILURE(choose(kFillGapsPitch));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return zones()["A"].keyLow == 0; }, settled)) << keysOf(zones());
    EXPECT_EQ(zones()["D"].keyHigh, 127);
    undo();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return zones()["A"].keyLow == 24; }, settled)) << keysOf(zones());
    EXPECT_EQ(hertzOf(10), 0.0) << "the gaps are back";

    ASSERT_NO_FATAL_FAILURE(loadBank(bank, 30));
    ASSERT_NO_FATAL_FAILURE(showKeyZonesPage());
    // The mapping starts at the key the editor marked last (the notes heard): one key each from there.
    ASSERT_NO_FATAL_FAILURE(selectAll(24));
    ASSERT_NO_FATAL_FAILURE(choose(kMapChromatic));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return zones()["A"].keyHigh == zones()["A"].keyLow; }, settled))
        << keysOf(zones());
    const int32_t start = zones()["A"].keyLow;
    ASSERT_LE(start, 124);
    int32_t k = start;
    for (const char* name : {"A", "B", "C", "D"}) {
        EXPECT_EQ(zones()[name].keyLow, k) << keysOf(zones());
        EXPECT_EQ(zones()[name].keyHigh, k) << keysOf(zones());
        const double expected = expectedHertz(name, k);
        EXPECT_NEAR(hertzOf(k), expected, expected / 100) << name << " on " << k;
        ++k;
    }
    const int32_t oldKey = start <= 44 && 44 <= start + 3 ? 26 : 44;
    EXPECT_EQ(hertzOf(oldKey), 0.0) << "the zones left their old keys";
    // Undo goes back to the bank as loaded, not to what the load replaced.
    undo();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return zones()["A"].keyLow == 24; }, settled)) << keysOf(zones());
    EXPECT_EQ(keysOf(zones()), "A:24-35 B:40-51 C:56-67 D:72-83 ");
    EXPECT_NEAR(hertzOf(30), expectedHertz("A", 30), 3.0);
}

// The header shows the edited zone as each command leaves it: the mapping
// moves its keys there at once, and Undo brings back what the header showed
// before, the host's texts too.
TEST_F(ZoneMenuRealInput, RealInputTheHeaderFollowsAMappingAndItsUndo)
{
    ASSERT_NO_FATAL_FAILURE(loadBank(bankOf(kGappedZones, false), 30, false));
    ASSERT_NO_FATAL_FAILURE(openKeyZonesPage());
    ASSERT_NO_FATAL_FAILURE(selectAll(24));
    editortest::delivered(x, settled);
    const std::vector<uint32_t> before = headerBoxes();
    const std::string hostBefore = hostsNoteLowText();
    ASSERT_NE(hostBefore, "?");
    ASSERT_NO_FATAL_FAILURE(choose(kMapChromatic));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return zones()["A"].keyHigh == zones()["A"].keyLow; }, settled));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return headerBoxes() != before; }, settled))
        << "the header still shows the zone's old keys";
    EXPECT_NE(hostsNoteLowText(), hostBefore);
    undo();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return zones()["A"].keyLow == 24; }, settled));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return headerBoxes() == before; }, settled))
        << "the header does not show the zone as Undo brought it back";
    EXPECT_EQ(hostsNoteLowText(), hostBefore);
}

// Key switches for zones that leave only keys 120 and up unplayed land
// there: each switch key then brings its own zone, the others stay silent.
// (The zones end at velocity 100: the map's top lane is empty, as the page's check needs.)
TEST_F(ZoneMenuRealInput, RealInputKeySwitchesPerSampleLandOnUnplayedKeysAndEachBringsItsZone)
{
    const std::vector<ZoneSpec> layered = {
        {"A", 0, 49, 200.0, 100}, {"B", 50, 73, 300.0, 100}, {"C", 74, 97, 400.0, 100}, {"D", 98, 119, 500.0, 100}};
    ASSERT_NO_FATAL_FAILURE(loadBank(bankOf(layered, false), 30, false));
    ASSERT_NO_FATAL_FAILURE(openKeyZonesPage());
    ASSERT_NO_FATAL_FAILURE(selectAll(12, 100));
    ASSERT_NO_FATAL_FAILURE(choose(kKeySwitchesPerSample));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return zones()["A"].switchSource == 122; }, settled));
    const auto all = zones();
    std::string switches;
    for (const auto& [name, r] : all)
        switches += name + ":" + std::to_string(r.switchKey) + " ";
    EXPECT_EQ(switches, "A:120 B:121 C:122 D:123 ");
    const auto switchTo = [&](int32_t key) {
        rendering([&] {
            host.sendMidi({{0, 0x90, uint8_t(key), 100}});
            host.render(kBlock);
            host.sendMidi({{0, 0x80, uint8_t(key), 0}});
            host.render(kBlock);
        });
    };
    const std::pair<int32_t, const char*> keysOfZones[] = {{30, "A"}, {60, "B"}, {80, "C"}, {110, "D"}};
    for (int32_t s = 0; s < 4; ++s) {
        SCOPED_TRACE(120 + s);
        switchTo(120 + s);
        for (int32_t z = 0; z < 4; ++z) {
            const auto [key, name] = keysOfZones[z];
            const double heard = hertzOf(key);
            if (z == s)
                EXPECT_NEAR(heard, expectedHertz(name, key), expectedHertz(name, key) / 100) << name;
            else
                EXPECT_EQ(heard, 0.0) << name << " sounds without its switch";
        }
    }
}

// The question before a Delete opens centred on the editor, where the host's
// window shows it; Escape answers "Cancel" and the zones stay.
TEST_F(ZoneMenuRealInput, RealInputTheDeleteQuestionOpensCentredOnTheEditor)
{
    // Questions show on X here rather than being answered on stderr.
    ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    struct Headless
    {
        ~Headless() { ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1); }
    } headless;
    ASSERT_NO_FATAL_FAILURE(loadBank(bankOf(kGappedZones, false), 30, false));
    ASSERT_NO_FATAL_FAILURE(openKeyZonesPage());
    ASSERT_NO_FATAL_FAILURE(selectAll(24));
    Display* d = x.display();
    // Our viewable window that is transient for another: the question.
    const auto question = [d]() -> Window {
        // Windows of the host and of the question come and go while we look.
        XSetErrorHandler(testsupport::ignoreVanishedWindows);
        Window found = None;
        const Atom transient = XInternAtom(d, "WM_TRANSIENT_FOR", False);
        std::function<void(Window, int)> walk = [&](Window w, int depth) {
            Window root = None, parent = None, *children = nullptr;
            unsigned count = 0;
            if (found || !XQueryTree(d, w, &root, &parent, &children, &count))
                return;
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a{};
                if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect)
                    continue;
                Atom type = None;
                int format = 0;
                unsigned long n = 0, left = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(d, children[i], transient, 0, 1, False, AnyPropertyType, &type, &format, &n,
                                       &left, &data) == Success && data) {
                    XFree(data);
                    if (n > 0) {
                        found = children[i];
                        break;
                    }
                }
                if (depth < 2)
                    walk(children[i], depth + 1);
            }
            if (children)
                XFree(children);
        };
        walk(DefaultRootWindow(d), 0);
        return found;
    };
    int32_t dx = 9999, dy = 9999;
    bool answered = false;
    host.onMasterIdle = [&] {
        if (answered)
            return;
        const Window w = question();
        XWindowAttributes a{};
        int qx = 0, qy = 0, ex = 0, ey = 0;
        Window child = None;
        if (w && XGetWindowAttributes(d, w, &a) &&
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &qx, &qy, &child) &&
            XTranslateCoordinates(d, Window(host.editorWindow()), DefaultRootWindow(d), 0, 0, &ex, &ey, &child) &&
            (testsupport::windowManagerName().empty() || testsupport::hasFocusOnX(d, w))) {
            dx = (qx + a.width / 2) - (ex + 800 / 2);
            dy = (qy + a.height / 2) - (ey + 580 / 2);
            answered = true;
            x.moveTo(qx + a.width / 2, qy + a.height / 2);
            x.sync();
            x.tapKey(XK_Escape);
            x.sync();
        }
    };
    x.tapKey(XK_Delete);
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return answered && !question(); }, settled)) << "no question showed";
    host.onMasterIdle = nullptr;
    EXPECT_LE(std::abs(dx), 2) << "the question's centre lies " << dx << ", " << dy << " from the editor's";
    EXPECT_LE(std::abs(dy), 2) << "the question's centre lies " << dx << ", " << dy << " from the editor's";
    EXPECT_EQ(keysOf(zones()), "A:24-35 B:40-51 C:56-67 D:72-83 ") << "Cancel deletes nothing";
}

const std::vector<ZoneSpec> kOneKeyZones = {{"C", 48, 48, 200.0}, {"E", 52, 52, 300.0}, {"G", 55, 55, 400.0}, {"A", 57, 57, 500.0}};

// A header box typed with every zone selected is one edit: Undo takes it back
// whole and brings back nothing older, also after an earlier edit's Undo.
TEST_F(ZoneMenuRealInput, RealInputUndoOfABoxTypedForSeveralZonesRestoresJustBeforeIt)
{
    ASSERT_NO_FATAL_FAILURE(loadBank(bankOf(kOneKeyZones, false), 48, false));
    ASSERT_NO_FATAL_FAILURE(openKeyZonesPage());
    ASSERT_NO_FATAL_FAILURE(selectAll(48));
    ASSERT_NO_FATAL_FAILURE(typeInto(kNoteHighX, "58"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return hertzOf(58) > 0.0; }, settled)) << keysOf(zones());
    undo();
    EXPECT_EQ(hertzOf(58), 0.0) << "the High box's edit stays: " << keysOf(zones());
    ASSERT_NO_FATAL_FAILURE(selectAll(48));
    ASSERT_NO_FATAL_FAILURE(typeInto(kRootKeyX, "48"));
    EXPECT_NEAR(hertzOf(52), pitch(300.0, 4), 3.0) << "E's root is not 48";
    undo();
    const auto after = zones();
    EXPECT_EQ(keysOf(after), "A:57-57 C:48-48 E:52-52 G:55-55 ");
    std::string roots;
    for (const auto& [name, r] : after)
        roots += name + ":" + std::to_string(r.root) + " ";
    EXPECT_EQ(roots, "A:57 C:48 E:52 G:55 ");
    EXPECT_NEAR(hertzOf(52), 300.0, 3.0) << "key 52 does not play E alone at its own root";
    EXPECT_EQ(hertzOf(58), 0.0) << "Undo brought back the High edit it had undone";
    // The map shows the four zones on their own keys again.
    ASSERT_NO_FATAL_FAILURE(expectMapLike("keyzones-one-key-zones-undone.png"));
}

// A zone's menu closed by Escape is no edit, and each drag on the map is
// one: Undo takes back the last drag only, a second Undo brings it again.
TEST_F(ZoneMenuRealInput, RealInputAZoneMenuClosedByEscapeLeavesUndoAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(loadBank(bankOf(kOneKeyZones, false), 48, false));
    ASSERT_NO_FATAL_FAILURE(openKeyZonesPage());
    // E's menu, closed by Escape.
    x.waitPointerFree();
    ASSERT_NO_FATAL_FAILURE(rightClickMenu(xOfKey(52) + 6, [&] { x.tapKey(XK_Escape); }));
    ASSERT_EQ(keysOf(zones()), "A:57-57 C:48-48 E:52-52 G:55-55 ");

    // C moved two keys up, then G one: each drag is an edit of its own.
    dragZone(48, 50);
    dragZone(55, 56);
    ASSERT_EQ(keysOf(zones()), "A:57-57 C:50-50 E:52-52 G:56-56 ");
    undo();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return zones()["G"].keyLow == 55; }, settled)) << keysOf(zones());
    EXPECT_EQ(keysOf(zones()), "A:57-57 C:50-50 E:52-52 G:55-55 ") << "Undo took back more than G's move";
    EXPECT_NEAR(hertzOf(50), 200.0, 2.0) << "C's move went with G's";
    EXPECT_EQ(hertzOf(48), 0.0);
    EXPECT_NEAR(hertzOf(55), 400.0, 4.0);
    ASSERT_NO_FATAL_FAILURE(expectMapLike("keyzones-one-drag-undone.png"));
    // A second Undo takes back the first: G's move again, C's stays.
    undo();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return zones()["G"].keyLow == 56; }, settled)) << keysOf(zones());
    EXPECT_EQ(keysOf(zones()), "A:57-57 C:50-50 E:52-52 G:56-56 ");
    EXPECT_NEAR(hertzOf(56), 400.0, 4.0);
    EXPECT_EQ(hertzOf(55), 0.0);
}

// Keys + and Keys - draw the map at the new scale at once, and a drag acts
// on the zone drawn under the pointer there: what it moved is heard.
TEST_F(ZoneMenuRealInput, RealInputKeysZoomRedrawsTheMapAtOnceAndADragMovesTheZoneDrawn)
{
    ASSERT_NO_FATAL_FAILURE(loadBank(bankOf(kGappedZones, false), 30, false));
    ASSERT_NO_FATAL_FAILURE(openKeyZonesPage());
    ASSERT_NO_FATAL_FAILURE(expectMapLike("keyzones-gapped-medium.png"));
    // Keys +: a key is 23.3 pixels from key 12; A (24 to 35) lies under x 420,
    // where the scale before showed B.
    clickAt(kKeysInX, kZoomButtonY);
    ASSERT_NO_FATAL_FAILURE(expectMapLike("keyzones-gapped-large.png"));
    dragOnMap(420, 420 + 47);
    EXPECT_EQ(keysOf(zones()), "A:26-37 B:40-51 C:56-67 D:72-83 ");
    EXPECT_NEAR(hertzOf(37), expectedHertz("A", 37), 3.0) << "A did not move to key 37";
    EXPECT_EQ(hertzOf(24), 0.0);
    // Keys - twice: 5.8 pixels a key; C (56 to 67) lies under x 290.
    clickAt(kKeysOutX, kZoomButtonY);
    clickAt(kKeysOutX, kZoomButtonY);
    ASSERT_NO_FATAL_FAILURE(expectMapLike("keyzones-gapped-small.png"));
    dragOnMap(290, 290 + 12);
    EXPECT_EQ(keysOf(zones()), "A:26-37 B:40-51 C:58-69 D:72-83 ");
    EXPECT_NEAR(hertzOf(69), expectedHertz("C", 69), 4.0) << "C did not move to key 69";
    EXPECT_EQ(hertzOf(56), 0.0);
}

// Map Chromatic from key 127 (the key last played) makes zones the map did
// not show: the map scrolls to them, and they play there.
TEST_F(ZoneMenuRealInput, RealInputAMappingFromKey127ShowsTheZonesItMade)
{
    ASSERT_NO_FATAL_FAILURE(loadBank(bankOf(kGappedZones, false), 30, false));
    ASSERT_NO_FATAL_FAILURE(openKeyZonesPage());
    // Key 127 held until the keyboard strip shows it struck.
    rendering([&] {
        host.sendMidi({{0, 0x90, 127, 100}});
        host.render(kBlock);
    });
    for (int32_t i = 0; i < 20; ++i)
        settled();
    rendering([&] {
        host.sendMidi({{0, 0x80, 127, 0}});
        host.render(kBlock);
    });
    editortest::delivered(x, settled);
    ASSERT_NO_FATAL_FAILURE(selectAll(24));
    ASSERT_NO_FATAL_FAILURE(choose(kMapChromatic));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return zones()["A"].keyLow == 124; }, settled)) << keysOf(zones());
    EXPECT_EQ(keysOf(zones()), "A:124-124 B:125-125 C:126-126 D:127-127 ");
    EXPECT_NEAR(hertzOf(127), expectedHertz("D", 127), 6.0);
    ASSERT_NO_FATAL_FAILURE(expectMapLike("keyzones-mapped-from-127.png"));
}

} // namespace zonemenurealinput
