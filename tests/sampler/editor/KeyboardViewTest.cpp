// The on-screen keyboard: its key geometry, its state, what X shows of it at
// its three sizes (exact: TESSEL_WRITE_REFERENCES=1 writes the pictures
// instead, look at them whole before committing), and the mouse by injected
// input on the virtual clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/editor/KeyboardView.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace {

// Checks the pure geometry with no view or skin. Two lookups are tested side by side: the piano
// keys, where black keys start partway into the white key on their left, and the strip, where the
// keys have their own, different edges. The same x can therefore name different keys in the two.
TEST(KeyPitch, KeysUnderPointsAndTheAreasScales)
{
    // At scale 1 an octave is 280 wide and a white key 40. So x 41 is just past the left edge of
    // white key 38 on the piano, while the strip still gives 37 there because its key 38 starts at
    // 48.
    KeyPitch pitch; // scale 1, first key 36
    struct KeyCase
    {
        int32_t x, piano, strip;
    };
    // A point on an edge belongs to the key on the left.
    for (const KeyCase& c : {KeyCase{30, 37, 37}, KeyCase{26, 36, 37}, KeyCase{25, 36, 36}, KeyCase{41, 38, 37},
                             KeyCase{280 + 5, 48, 48}, KeyCase{-30, 35, 34}}) {
        // Names the failing x in the output, since all cases share the same two checks.
        SCOPED_TRACE(c.x);
        EXPECT_EQ(pitch.keyAtX(c.x), c.piano);
        EXPECT_EQ(pitch.keyAtZoneX(c.x), c.strip);
    }
    // This edge is why x 26 gives 36 in the cases above: the point lies exactly on it and goes to
    // the key on the left.
    EXPECT_DOUBLE_EQ(pitch.getKeyX(37), 26.0);
    EXPECT_DOUBLE_EQ(pitch.getKeyX(48), 280.0);
    EXPECT_DOUBLE_EQ(pitch.getZoneX(38), 48.0);
    // A point far past the last key is held at 127, so a caller can index a 128-entry table with
    // the result.
    EXPECT_EQ(pitch.keyAtZoneX(100000), 127);

    struct AreaCase
    {
        double zoom, position, scale;
        int32_t firstKey;
    };
    // With true, setArea snaps the zoom to 0.25, 0.5 or 1, and not to the nearest: 0.33333 becomes
    // 0.5 and 0.7 becomes 1. The first key is the position times 128 (0.1 gives 12.8, so 13; 0.5
    // gives 64), but small keys limit how far right it may start: the same 0.5 stops at 20 at
    // scale 0.25, and 0.9 stops at 75 at scale 0.5 instead of 115.
    for (const AreaCase& c : {AreaCase{0.2, 0.5, 0.25, 20}, AreaCase{0.5, 0.9, 0.5, 75}, AreaCase{0.9, 0.0, 1.0, 0},
                              AreaCase{0.33333, 0.1, 0.5, 13}, AreaCase{0.7, 0.5, 1.0, 64}}) {
        SCOPED_TRACE(c.zoom);
        CViewArea area;
        area.x = c.position;
        area.zoomX = c.zoom;
        pitch.setArea(area, true);
        EXPECT_DOUBLE_EQ(pitch.scale, c.scale);
        EXPECT_DOUBLE_EQ(pitch.octaveWidth, c.scale * 280);
        EXPECT_EQ(pitch.firstKey, c.firstKey);
    }
    CViewArea free;
    free.x = 0.5;
    free.zoomX = 0.4;
    // With false the zoom is kept as given. A later refresh() snaps it, taking 0.4 to 0.5.
    pitch.setArea(free, false);
    EXPECT_DOUBLE_EQ(pitch.scale, 0.4);
    EXPECT_EQ(pitch.firstKey, 64);
    pitch.refresh();
    EXPECT_DOUBLE_EQ(pitch.scale, 0.5);
}

// Bitmaps by name as a skin holds them, each of the size asked for.
class SizedBitmaps : public USkinSource
{
public:
    explicit SizedBitmaps(int32_t blackKeyHeight)
    {
        // Three groups of three, each in the order small, medium, large. The widths double within
        // a group, matching the scales 0.25, 0.5 and 1, and the index plus 400 is the name
        // getBitmap answers to. Only the black keys' height varies between tests, because the
        // velocity depends on it.
        const int32_t sizes[9][2] = {{70, 56},  {140, 56}, {280, 56}, {10, 20},           {20, 20},
                                     {40, 20},  {7, blackKeyHeight}, {14, blackKeyHeight}, {28, blackKeyHeight}};
        for (int32_t i = 0; i < 9; ++i) {
            bitmaps[i] = new UBitmap(sizes[i][0], sizes[i][1]);
            bitmaps[i]->createNative();
        }
        // The current source is global, so the old one is remembered before this one replaces it.
        // Declare this object before the keyboard: locals are destroyed in reverse order, so the
        // view goes first, while its bitmaps still exist.
        previous = USkinSource::getCurrent();
        USkinSource::setCurrent(this);
    }
    ~SizedBitmaps()
    {
        // The old source comes back before the bitmaps are released, so that no lookup can reach a
        // released one.
        USkinSource::setCurrent(previous);
        for (UBitmap* b : bitmaps)
            b->release();
    }
    UBitmap* getBitmap(const char* name, int32_t) override
    {
        // A null name or one without a leading number becomes 0, falls outside 400 to 408 and
        // yields null. The returned pointer stays owned by this object.
        const int32_t n = name ? std::atoi(name) : 0;
        return n >= 400 && n <= 408 ? bitmaps[n - 400] : nullptr;
    }
    UBitmapCollection* getBitmapCollection(const char*) override { return nullptr; }

private:
    UBitmap* bitmaps[9] = {};
    USkinSource* previous = nullptr;
};

// The tables react differently to a key outside 0 to 127. Played keys are clamped to the nearest
// end, while zones and markers drop the call.
TEST(KeyboardViewState, KeysOutsideTheTableAreClampedOrIgnored)
{
    SizedBitmaps skin(34);
    KeyboardView keyboard(CRect(0, 0, 720, 56), nullptr, nullptr);
    EXPECT_STREQ(keyboard.getClassName(), "KeyboardView");
    EXPECT_TRUE(keyboard.isTypeOf("CView"));
    EXPECT_EQ(keyboard.getShownKey(), -1);
    EXPECT_EQ(keyboard.currentMarkerKey, -1);
    // The middle set until an area is set.
    EXPECT_DOUBLE_EQ(keyboard.getWhiteKeyWidth(), 20.0);
    EXPECT_EQ(keyboard.getBlackKeyHeight(), 34);

    keyboard.setKeyPlayed(60, false);
    EXPECT_EQ(keyboard.getPlayedCount(60), 0) << "a release never counts below 0";
    // 200 counts on key 127 and -5 on key 0.
    keyboard.setKeyPlayed(200, true);
    keyboard.setKeyPlayed(-5, true);
    EXPECT_EQ(keyboard.getPlayedCount(127), 1);
    EXPECT_EQ(keyboard.getPlayedCount(0), 1);
    keyboard.clearPlayedKeys();
    EXPECT_EQ(keyboard.getPlayedCount(127), 0);

    // Covers the first value past each end as well as far ones. The loop below then proves that no
    // entry changed, including 0 and 127, where a clamped key would have landed.
    for (int32_t key : {-1, 128, 1000, -100000}) {
        keyboard.setKeyZone(key, 7);
        keyboard.setKeyMarker(key, 3);
    }
    for (int32_t k = 0; k < 128; ++k) {
        EXPECT_EQ(keyboard.getKeyZone(k), 0) << k;
        EXPECT_EQ(keyboard.getKeyMarker(k), 0) << k;
    }
    // 127 is the last valid key, and a negative marker must keep its sign because the sign tells
    // the two marker kinds apart.
    keyboard.setKeyMarker(127, -2);
    EXPECT_EQ(keyboard.getKeyMarker(127), -2);

    // The velocity from the height: 1 at the top, 127 from 10 pixels above the black keys' end.
    int32_t velocity = 0;
    keyboard.getKeyAt(UPoint(30, 0), velocity);
    EXPECT_EQ(velocity, 1);
    // With black keys 34 high the ramp ends at 34 - 10 = 24. Halfway down, at 12, the velocity is
    // 63, half of 127 rounded down.
    keyboard.getKeyAt(UPoint(30, 24), velocity);
    EXPECT_EQ(velocity, 127);
    keyboard.getKeyAt(UPoint(30, 12), velocity);
    EXPECT_EQ(velocity, 63);

    // The area's scale picks the set.
    CViewArea area;
    area.zoomX = 0.9;
    keyboard.setViewArea(area);
    EXPECT_DOUBLE_EQ(keyboard.getWhiteKeyWidth(), 40.0);
    // The view hands back the zoom it was given, 0.9, and not the 1.0 it draws with, so a caller
    // reading the area and setting it again loses nothing.
    CViewArea shown;
    keyboard.getViewArea(shown);
    EXPECT_DOUBLE_EQ(shown.zoomX, 0.9);
    EXPECT_DOUBLE_EQ(shown.y, 1.0);
}

// The velocity ramp is the black keys' height less 10, which is 0 for height 10 and -7 for height
// 3. There is nothing to divide by then, so even the top row plays 127.
TEST(KeyboardViewState, BlackKeysOfTenPixelsOrLessPlayTheFullVelocity)
{
    for (int32_t height : {10, 3}) {
        SizedBitmaps skin(height);
        KeyboardView keyboard(CRect(0, 0, 720, 56), nullptr, nullptr);
        for (int32_t y : {0, 5, 40}) {
            int32_t velocity = 0;
            keyboard.getKeyAt(UPoint(30, y), velocity);
            EXPECT_EQ(velocity, 127) << height << " at " << y;
        }
    }
}

// What the keyboard asks of the editor.
class Player : public IKeyboardPlayer
{
public:
    void playKey(int32_t key, int32_t velocity, bool on) override
    {
        // The note is stored before the hook runs, so the hook finds it in notes. The check is
        // needed because calling an empty std::function throws.
        notes.emplace_back(key, velocity, on);
        if (onNote)
            onNote();
    }
    void setRootKeyOfSelected(int32_t key) override { calls.push_back("root " + std::to_string(key)); }
    void showKeyMenu(const UPoint&, int32_t key, int32_t velocity) override
    {
        calls.push_back("menu " + std::to_string(key) + " " + std::to_string(velocity));
    }
    void selectKeyZones(int32_t key, bool add, int32_t one) override
    {
        // The text holds "add" only when the flag is set, so one string comparison checks the key,
        // the flag and the last argument together.
        calls.push_back("select " + std::to_string(key) + (add ? " add " : " ") + std::to_string(one));
    }
    bool onKeyboardWheel(const UPoint& where, float distance) override
    {
        // The distance is cut to a whole number to keep the expected text simple.
        calls.push_back("wheel " + std::to_string(where.x) + " " + std::to_string(int(distance)));
        return true;
    }
    std::vector<std::tuple<int32_t, int32_t, bool>> notes;
    std::vector<std::string> calls;
    std::function<void()> onNote;
};

// The keyboard with Tessel's skin in a window of its own, as the editor strip holds it.
class KeyboardWindow : public controllertest::ControllerFixture
{
protected:
    // The skin must be in place before the keyboard is built, since its key sizes come from the
    // skin's bitmaps. The steps are registered last, once the window is up.
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(skin.begin(256));
        window = new UWindow(URect(0, 0, 720, 56), 0, FString("keyboard"));
        frame = new CFrame(CRect(0, 0, 720, 56));
        keyboard = new KeyboardView(CRect(0, 0, 720, 56), &player, nullptr);
        frame->addView(keyboard);
        window->addView(frame);
        ASSERT_TRUE(window->show());
        pump();
        controller->addIdleReceiver(&steps);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so window may still be
        // null here. The steps are unregistered first, so none can run while the window closes.
        controller->removeIdleReceiver(&steps);
        if (window)
            window->close();
        pump();
        skin.end();
        ControllerFixture::TearDown();
    }
    void idle()
    {
        // Sends the frame its idle message by hand, so a test decides when idle work happens, then
        // handles what that produced.
        FMessage m("Idle");
        frame->notify(m);
        pump();
    }
    // The position is a fraction of the 128 keys: 36.0 / 128 makes key 36 the first one, unless
    // the scale's limit is lower.
    void area(double zoom, double position)
    {
        CViewArea a;
        a.x = position;
        a.zoomX = zoom;
        keyboard->setViewArea(a);
    }
    platform::Bitmap shot()
    {
        const platform::WindowHandle h = window->getHandle();
        // The callback keeps the keyboard idling while the screenshot waits for X to show the
        // window's content.
        return xscreenshot::shown(h, {0, 0, 720, 56}, [this] { idle(); });
    }
    void matchExactly(const platform::Bitmap& image, const char* name)
    {
        editortest::matchReferenceExactly(image, testsupport::sourcePath("tests/fixtures/tessel-skin") + "/" + name);
    }
    platform::IPoint screen(int32_t x, int32_t y) { return platform::clientToScreen(window->getHandle(), {x, y}); }
    // A press at (x, y) with the step running at each idle pass of the
    // keyboard's loop, then the release.
    void press(int32_t x, int32_t y, std::function<void()> step)
    {
        // The keyboard runs its own loop while the button is down, so this call blocks until that
        // loop ends. Unless the gesture finishes by itself, the step has to call release().
        editortest::injectedPress(window->getHandle(), steps, x, y, std::move(step), [this] { pump(); });
    }
    static void release() { platform::injectKeyState(platform::VK_LBUTTON, false); }

    editortest::SkinnedViewSetup skin;
    UWindow* window = nullptr;
    CFrame* frame = nullptr;
    KeyboardView* keyboard = nullptr;
    Player player;
    editortest::Steps steps;
};

// At each size: two sounding keys (a black and a white one), the shown key,
// two zones' bars alternating, a key-switch marker 3 and a range marker -2.
TEST_F(KeyboardWindow, ShowsItsStateAtTheThreeSizes)
{
    // The black, white and shown keys are all different, so each state shows on a key of its own.
    // A redMarker of -1 means no current marker.
    struct Case
    {
        double zoom, position;
        int32_t firstKey;
        int32_t black, white, shown, velocity;
        int32_t zoneFrom; // two zones of 5 and 4 keys, then the first again
        int32_t whiteMarker, blackMarker, redMarker;
        const char* reference;
    };
    // The current marker is absent at the small size, on the white marked key at the medium one
    // and on the black marked key at the large one.
    for (const Case& c : {Case{0.2, 0.5, 20, 61, 64, 62, 1, 48, 40, 42, -1, "keyboard-small.png"},
                          Case{0.5, 0.9, 75, 85, 88, 90, 127, 76, 96, 97, 96, "keyboard-medium.png"},
                          Case{0.9, 0.0, 0, 13, 16, 14, 127, 2, 19, 20, 20, "keyboard-large.png"}}) {
        SCOPED_TRACE(c.reference);
        area(c.zoom, c.position);
        // The key numbers of each case were chosen for this first key. With another one the
        // picture would differ for a reason that has nothing to do with drawing.
        ASSERT_EQ(keyboard->firstKey, c.firstKey);
        // One keyboard serves all three cases, and played keys are counted, so state left from the
        // previous size would show up in the next picture.
        keyboard->clearPlayedKeys();
        keyboard->clearKeyZones();
        keyboard->clearKeyMarkers();
        keyboard->setKeyPlayed(c.black, true);
        keyboard->setKeyPlayed(c.white, true);
        keyboard->setShownKey(c.shown);
        keyboard->setShownVelocity(c.velocity);
        // For the small case keys 48 to 52 get identity 1, 53 to 56 get 2, and 57 to 59 get 1
        // again.
        for (int32_t k = 0; k < 12; ++k)
            keyboard->setKeyZone(c.zoneFrom + k, k < 5 ? 1 : k < 9 ? 2 : 1);
        keyboard->setKeyMarker(c.whiteMarker, 3);
        keyboard->setKeyMarker(c.blackMarker, -2);
        keyboard->currentMarkerKey = c.redMarker;
        matchExactly(shot(), c.reference);
    }
}

TEST_F(KeyboardWindow, AClickPlaysTheKeyAndADragEndsOneNoteAndStartsTheNext)
{
    // At scale 0.5 an octave is 140 and a white key 20 wide. Key 69 is two octaves and five white
    // keys above 36: 280 + 100 = 380.
    area(0.5, 36.0 / 128); // key 69 lies at 380..400, the strip's A at 384.5..395.5
    // The smallest y that already gives 127. The check below makes sure the skin's black keys
    // leave a ramp, or the velocity 1 test at y 0 would mean nothing.
    const int32_t loudest = keyboard->getBlackKeyHeight() - 10;
    ASSERT_GT(loudest, 0);
    int32_t passes = 0;
    press(390, loudest, [&] {
        // The passes between press, move and release let the loop see each state on its own. The
        // pointer jumps from 69 to 71, so black key 70 between them gets no note.
        if (++passes == 3)
            platform::injectMouseMove(screen(410, 40)); // the lower part of key 71
        if (passes == 6)
            release();
    });
    using Note = std::tuple<int32_t, int32_t, bool>;
    // Stops before the indexing below if notes are missing; the exact count is checked afterwards.
    ASSERT_GE(player.notes.size(), 4u);
    EXPECT_EQ(player.notes[0], Note(69, 127, true));
    EXPECT_EQ(player.notes[1], Note(69, 127, false));
    EXPECT_EQ(player.notes[2], Note(71, 127, true));
    EXPECT_EQ(player.notes.back(), Note(71, 127, false));
    EXPECT_EQ(player.notes.size(), 4u);
    // The last key stays shown after its note has ended.
    EXPECT_EQ(keyboard->getShownKey(), 71);

    player.notes.clear();
    press(390, 0, [] { release(); });
    ASSERT_EQ(player.notes.size(), 2u);
    EXPECT_EQ(player.notes[0], Note(69, 1, true)) << "the top of a key plays velocity 1";
}

TEST_F(KeyboardWindow, CtrlAltPlaysTheVelocitiesAndCtrlWalksUpTheKeysUntilTheRelease)
{
    area(0.9, 101.0 / 128); // keys 101 to 127 at the large size
    ASSERT_EQ(keyboard->firstKey, 101);
    // 127 is a white key, 40 wide at this size, so 20 past its left edge is its middle.
    const int32_t x127 = int32_t(keyboard->getKeyX(127)) + 20;
    platform::injectKeyState(platform::VK_CONTROL, true);
    platform::injectKeyState(platform::VK_MENU, true);
    const uint32_t start = platform::tickCount();
    // The step never releases the button: the walk through the velocities ends by itself after the
    // last one.
    press(x127, 50, [] {});
    const uint32_t took = platform::tickCount() - start;
    std::vector<int32_t> velocities;
    for (const auto& [key, velocity, on] : player.notes) {
        EXPECT_EQ(key, 127);
        if (on)
            velocities.push_back(velocity);
    }
    // Eleven steps of a tenth of 127, rounded down: 12.7 gives 12, 63.5 gives 63, 88.9 gives 88.
    // The first would be 0, which as a MIDI note-on means a release, and is 1 instead.
    EXPECT_EQ(velocities, (std::vector<int32_t>{1, 12, 25, 38, 50, 63, 76, 88, 101, 114, 127}));
    EXPECT_GE(took, 11u * KeyboardView::kVelocityWalkStep) << "each velocity sounds its time on the clock";

    // Ctrl alone: a key each 500 ms from the clicked one, until the button goes up.
    platform::injectKeyState(platform::VK_MENU, false);
    player.notes.clear();
    const int32_t x110 = int32_t(keyboard->getKeyX(110)) + 20;
    // Taken before the press, because press() returns only after the walk is over.
    uint32_t pressedAt = platform::tickCount();
    press(x110, 50, [&] {
        // Keys start at about 0, 500 and 1000 ms. Releasing at 1200 falls between the third and a
        // fourth at 1500, so small timing shifts do not change the result.
        if (platform::tickCount() - pressedAt >= 1200)
            release();
    });
    std::vector<int32_t> keys;
    int32_t ons = 0, offs = 0;
    for (const auto& [key, velocity, on] : player.notes) {
        if (on)
            keys.push_back(key);
        (on ? ons : offs)++;
        EXPECT_EQ(velocity, 127);
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{110, 111, 112}));
    EXPECT_EQ(ons, offs) << "every walked note ends";
}

TEST_F(KeyboardWindow, ModifiedClicksAndTheWheelGoToThePlayer)
{
    area(0.5, 36.0 / 128);
    struct Case
    {
        // 0 stands for no modifier. Buttons are numbered as in X, where 1 is left and 3 is right.
        int32_t vk;
        unsigned button;
        const char* call;
    };
    for (const Case& c : {Case{platform::VK_MENU, 1, "root 69"}, Case{platform::VK_SHIFT, 1, "select 69 1"},
                          Case{0, 3, "menu 69 127"}}) {
        SCOPED_TRACE(c.call);
        player.calls.clear();
        player.notes.clear();
        if (c.vk)
            platform::injectKeyState(c.vk, true);
        const platform::IPoint at = screen(390, 18);
        platform::injectMouseMove(at);
        // The modifier is still down when pump() handles the press and goes up only after the
        // button has, so the whole click sees it.
        platform::injectButton(int32_t(c.button), true, at);
        pump();
        platform::injectButton(int32_t(c.button), false, at);
        pump();
        if (c.vk)
            platform::injectKeyState(c.vk, false);
        EXPECT_EQ(player.calls, std::vector<std::string>{c.call});
        // A modified or right click must not sound the key as well.
        EXPECT_TRUE(player.notes.empty());
    }
    // Shift with Ctrl adds to the selection.
    player.calls.clear();
    platform::injectKeyState(platform::VK_SHIFT, true);
    platform::injectKeyState(platform::VK_CONTROL, true);
    press(390, 18, [] { release(); });
    platform::injectKeyState(platform::VK_SHIFT, false);
    platform::injectKeyState(platform::VK_CONTROL, false);
    EXPECT_EQ(player.calls, std::vector<std::string>{"select 69 add 1"});

    player.calls.clear();
    platform::injectMouseMove(screen(390, 18));
    platform::injectWheel(1, screen(390, 18));
    pump();
    // The wheel was injected at a screen point, but the player gets 390, the position within the
    // keyboard.
    EXPECT_EQ(player.calls, std::vector<std::string>{"wheel 390 1"});

    FString tip;
    keyboard->getTooltip(tip, UPoint(390, 18));
    // Octaves are counted so that key 60 is C 3: 69 / 12 is 5, less 2 gives 3.
    EXPECT_STREQ(tip.text(), "Key: A  3 (69)");
}

using editortest::EditorFixture;

// The editor marks what the program's zones cover (one identity per zone)
// and its conditional keys: key switches 1, 2 ..., keyboard-range keys -1, -2 ...
TEST_F(EditorFixture, TheEditorsKeyboardMarksTheProgramsZonesAndConditionKeys)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TesselEditor* editor = makeEditor();
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    ASSERT_NE(program, nullptr);
    // A zone over 48..52 played after a key switch on 24..25, one over 53..60 in the keyboard range 30..31.
    struct Zone
    {
        int32_t low, high, controller, conditionLow, conditionHigh;
    };
    VstSample* zones[2] = {};
    // The two zones touch at 52 and 53 without overlapping, and the condition keys lie outside
    // both, so each key has just one expected zone and one expected marker.
    const Zone shapes[2] = {{48, 52, 122, 24, 25}, {53, 60, 121, 30, 31}};
    for (int32_t i = 0; i < 2; ++i) {
        VstSample* zone = sampler->getSamplesPool()->newSample(program);
        ASSERT_NE(zone, nullptr);
        zone->setKeyRange(shapes[i].low, shapes[i].high);
        zone->triggerController[0] = uint8_t(shapes[i].controller);
        zone->triggerCondition[0] = 5; // play if the first condition holds
        // Condition bounds are stored as fractions of 127, so 24 is kept as 24 / 127 and the
        // editor has to arrive at exactly 24 again.
        zone->triggerLow[0] = float(shapes[i].conditionLow) / 127.0f;
        zone->triggerHigh[0] = float(shapes[i].conditionHigh) / 127.0f;
        ASSERT_TRUE(program->addSample(zone));
        zones[i] = zone;
    }
    // Passes too when setEditSample returns false because the zone is already the edited one.
    ASSERT_TRUE(sampler->setEditSample(zones[0]) || sampler->getEditSample() == zones[0]);
    // Opened only after the zones exist, so this checks what the editor marks on opening, not a
    // later update.
    ASSERT_EQ(host.openEditor(), 1);
    auto* keyboard = dynamic_cast<KeyboardView*>(editor->getKeyboardView());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getFrame() != nullptr, true) << "in the skin's frame, or keys never light";
    for (int32_t k = 0; k < 128; ++k) {
        // A key's zone identity is the zone's address as an integer, which differs for each zone;
        // 0 means no zone.
        const int64_t expected = k >= 48 && k <= 52   ? int64_t(reinterpret_cast<uintptr_t>(zones[0]))
                                 : k >= 53 && k <= 60 ? int64_t(reinterpret_cast<uintptr_t>(zones[1]))
                                                      : 0;
        EXPECT_EQ(keyboard->getKeyZone(k), expected) << k;
        // Markers number the keys within the condition's range, starting from 1: positive for the
        // key switches 24 and 25, negative for the range keys 30 and 31.
        const int8_t marker = k == 24 ? 1 : k == 25 ? 2 : k == 30 ? -1 : k == 31 ? -2 : 0;
        EXPECT_EQ(keyboard->getKeyMarker(k), marker) << k;
    }
    host.closeEditor();
    // Closing the editor drops its view, so the keyboard pointer above must not be used from here
    // on.
    EXPECT_EQ(editor->getKeyboardView(), nullptr);
}

} // namespace
