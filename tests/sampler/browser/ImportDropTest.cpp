// Zones dragged onto the editor's keyboard and the key-zone map as a
// samples pack, as a person drags them through the X server: where the
// pointer rests and the keys held choose the mapping, the keys outlined and
// the tip tell it, and the drop imports there. Runs with a window manager and
// without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/window/UToolTipCollection.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/KeyboardImportFeedback.h"
#include "sampler/browser/VstSamplesPack.h"
#include "sampler/editor/KeyZonesView.h"
#include "sampler/editor/KeyboardView.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/files/PitchTable.h"
#include "tests/support/HandDrag.h"
#include "tests/sampler/editor/EditorRealInput.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/gui/WindowManagerSupport.h"

namespace keyboarddrop {

using editortest::EditorRealInput;

// Starts a drag of the zones at the press: a samples pack, as zones dragged
// out of another program arrive.
class PackSource : public handdrag::DragSource
{
public:
    explicit PackSource(const URect& size) : DragSource(size)
    {
        make = [this]() -> CmObject* {
            auto* pack = new VstSamplesPack;
            for (VstSample* zone : zones)
                pack->add(zone);
            return pack;
        };
    }
    std::vector<VstSample*> zones;
};

// The tips the keyboard's window showed, in order.
class TipRecorder : public IToolTipDisplay
{
public:
    TipRecorder() { UToolTipCollection::instance().addDisplay(this); }
    ~TipRecorder() { UToolTipCollection::instance().removeDisplay(this); }
    TipRecorder(const TipRecorder&) = delete;
    TipRecorder& operator=(const TipRecorder&) = delete;
    void showToolTip(UView*, const UPoint&, UView*) override
    {
        texts.emplace_back(UToolTipCollection::instance().getCurrentText().text());
    }
    void hideToolTip() override {}
    bool saw(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    std::vector<std::string> texts;
};

// Runs inside the drag loop (a timer): what the test does while the drag is over the keyboard.
std::function<void()> gDuringDrag;
void duringDragTimer(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
{
    if (gDuringDrag)
        gDuringDrag();
}

class KeyboardDrop : public EditorRealInput
{
protected:
    void SetUp() override
    {
        EditorRealInput::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        KeyboardImportFeedback::installDragHandler();
        ImportItems::registerObjectFilters();
        keyboard = dynamic_cast<KeyboardView*>(editor->getKeyboardView());
        ASSERT_NE(keyboard, nullptr);
        // Zones to drag, in a program of their own: sines of distinct levels.
        source = sampler->getProgramPatch(5);
        ASSERT_NE(source, nullptr);
        for (int32_t i = 0; i < 5; ++i) {
            const auto wave = std::filesystem::path(home.path()) / ("sine" + std::to_string(i) + ".wav");
            const double level = 1.0 / (1 << i);
            plugintest::writeBytes(wave, plugintest::waveBytes(20000, 44100, [level](int32_t f) {
                                       return int16_t(std::lround(plugintest::sineAt(f) * 32768.0 * level));
                                   }));
            VstSample* zone = plugintest::newPlainZone(*sampler, source, wave, 10 + i, 10 + i, 60);
            zone->setName(("drag " + std::to_string(i)).c_str());
            ASSERT_TRUE(source->addSample(zone));
            dragged.push_back(zone);
        }
        sourceWindow = new UWindow(URect(600, 500, 680, 560), UWindow::kTitle, FString("Zones"));
        sourceView = new PackSource(URect(0, 0, 80, 60));
        sourceWindow->addView(sourceView);
        sourceWindow->show();
        ASSERT_TRUE(waitFor([&] {
            return testsupport::shownOnX(x.display(), Window(platform::nativeWindow(sourceWindow->getHandle())));
        }));
        // Placed where it stays: a press on it before its manager has moved
        // it would land where it no longer is.
        wmtest::waitManaged(x, Window(platform::nativeWindow(sourceWindow->getHandle())), [this] { settle(); });
    }
    void TearDown() override
    {
        gDuringDrag = nullptr;
        if (sourceWindow)
            sourceWindow->close();
        sourceWindow = nullptr;
        EditorRealInput::TearDown();
    }
    VstSamplerPatch* program() { return sampler->getEditPatch()->getProgramPatch(); }
    // A point of a view (its own coordinates) on the root window.
    UPoint onRootOf(UView* view, UPoint p)
    {
        view->localToWindow(p);
        return onRoot(p.x, p.y);
    }
    UPoint keyboardOnRoot(UPoint p) { return onRootOf(keyboard, p); }
    // The key-zone page's map, shown.
    KeyZonesView* showMap()
    {
        EXPECT_TRUE(editor->showPage(TesselEditor::kKeyzonesPage));
        auto* page = static_cast<VsKeyZonesController*>(editor->findController("keyzones", "VsKeyZonesController"));
        KeyZonesView* map = page ? page->getView() : nullptr;
        delivered();
        return map;
    }
    // Presses on the source, moves in steps to the point with the keys held
    // (pressed once the drag runs), rests, and releases there once the test
    // has seen what it waits for.
    void dragTo(UPoint target, const std::vector<KeySym>& keys, const std::function<bool()>& releaseWhen = {})
    {
        const platform::IPoint from = platform::clientToScreen(sourceWindow->getHandle(), {40, 30});
        const int32_t drags = sourceView->drags;
        handdrag::handDrag(x, from, target, keys, resting, releaseWhen, [&] { return sourceView->drags > drags; },
                           [this] { settle(); }, [this] { return sourceView->dragging.load(); });
        EXPECT_GT(sourceView->drags, drags) << "the drag never started";
    }
    // The zones added to the program after the first `before`, once the posted import ran.
    std::vector<VstSample*> importedAfter(int32_t before, int32_t count)
    {
        waitFor([&] { return program()->getSampleCount() >= before + count; });
        std::vector<VstSample*> zones;
        for (int32_t i = before; i < program()->getSampleCount(); ++i)
            zones.push_back(program()->getSample(i));
        return zones;
    }
    // Key low, key high, velocity low, velocity high of each zone; -1 for any velocity.
    using Ranges = std::vector<std::array<int32_t, 4>>;
    static void expectRanges(const std::vector<VstSample*>& zones, const Ranges& ranges)
    {
        ASSERT_EQ(zones.size(), ranges.size());
        for (size_t i = 0; i < zones.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(zones[i]->keyLow, ranges[i][0]);
            EXPECT_EQ(zones[i]->keyHigh, ranges[i][1]);
            if (ranges[i][2] >= 0)
                EXPECT_EQ(zones[i]->velocityLow, ranges[i][2]);
            if (ranges[i][3] >= 0)
                EXPECT_EQ(zones[i]->velocityHigh, ranges[i][3]);
        }
    }
    float levelOf(int32_t key, int32_t velocity)
    {
        float level = 0.0f;
        for (int tries = 0; tries < 100 && level < 0.01f; ++tries) {
            // As the keyboard plays it (the page's own, which a page switch makes anew): on the edited channel.
            IKeyboardPlayer* player = editor->getKeyboardView()->getPlayer();
            player->playKey(key, velocity, true);
            host.render(512);
            level = peak(host.outputs()[0]);
            player->playKey(key, velocity, false);
            for (int b = 0; b < 50 && sampler->getVoicer()->getActiveCount() > 0; ++b)
                host.render(512);
            if (level < 0.01f)
                settle();
        }
        return level;
    }

    // The hand rests at the drag's target.
    std::atomic<bool> resting{false};
    KeyboardView* keyboard = nullptr;
    VstSamplerPatch* source = nullptr;
    std::vector<VstSample*> dragged;
    UWindow* sourceWindow = nullptr;
    PackSource* sourceView = nullptr;
};

// Three zones over key 36 at the keyboard's top edge: 72 keys each, the
// outline over the keys from 36 on, and the tip telling it.
TEST_F(KeyboardDrop, RealInputThreeZonesAtTheTopEdgeMapChromaticSeventyTwoKeysEach)
{
    TipRecorder tips;
    sourceView->zones.assign(dragged.begin(), dragged.begin() + 3);
    const int32_t before = program()->getSampleCount();
    ASSERT_LE(keyboard->firstKey, 36);
    const UPoint at = keyboardOnRoot(UPoint(int32_t(keyboard->getKeyX(36)) + 4, 0));
    // What X shows of the keyboard once the drag rests over it.
    platform::Bitmap shot;
    std::atomic<bool> taken{false};
    gDuringDrag = [&] {
        UDragPack* pack = UDragPack::getCurrent();
        if (!resting || taken || !pack || pack->getTargetView() != keyboard)
            return;
        UPoint corner(0, 0);
        keyboard->localToWindow(corner);
        const URect& k = keyboard->getSize();
        taken = xscreenshot::shownNow(keyboard->getWindow()->getHandle(),
                                      {corner.x, corner.y, corner.x + k.getWidth(), corner.y + k.getHeight()}, shot);
    };
    platform::setTimer(sourceWindow->getHandle(), 82, 20, &duringDragTimer);
    dragTo(at, {}, [&] { return taken.load(); });
    platform::killTimer(sourceWindow->getHandle(), 82);
    EXPECT_EQ(sourceView->result, UDragPack::kCopied);
    const std::vector<VstSample*> zones = importedAfter(before, 3);
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[0]->keyLow, 36);
    EXPECT_EQ(zones[0]->keyHigh, 107);
    EXPECT_EQ(zones[1]->keyLow, 108);
    EXPECT_TRUE(tips.saw("Key: C  1 (36)\nMap chromatic, 72 keys per sample"));
    ASSERT_TRUE(taken) << "X never showed the keyboard during the drag";
    editortest::matchReferenceExactly(
        shot, testsupport::sourcePath("tests/sampler/browser/references/keyboard-drop-chromatic.png"));
}

// The mappings by place and keys: stacked at 60 % with Ctrl, black keys from
// C sharp with Ctrl, velocity layers low on the keys.
TEST_F(KeyboardDrop, RealInputCtrlAndHeightChooseStackedBlackKeysAndVelocityLayers)
{
    const int32_t height = keyboard->getSize().getHeight();
    struct Row
    {
        const char* what;
        int32_t items;
        int32_t key;
        bool top; // above the black keys' end the keys lie side by side
        int32_t y;
        std::vector<KeySym> keys;
        Ranges ranges;
    };
    const Row rows[] = {
        {"stacked", 3, 36, false, height * 60 / 100, {XK_Control_L},
         {{36, 36, 0, 127}, {36, 36, 0, 127}, {36, 36, 0, 127}}},
        {"black keys", 5, 37, true, 2, {XK_Control_L},
         {{37, 37, -1, -1}, {39, 39, -1, -1}, {42, 42, -1, -1}, {44, 44, -1, -1}, {46, 46, -1, -1}}},
        {"velocity layers", 2, 48, false, height - 3, {}, {{48, 48, 0, -1}, {48, 48, -1, 127}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sourceView->zones.assign(dragged.begin(), dragged.begin() + row.items);
        const int32_t before = program()->getSampleCount();
        // Where the key lies now: an import may change the program's view area.
        const UPoint at(row.top ? int32_t(keyboard->getZoneX(row.key)) + 3 : int32_t(keyboard->getKeyX(row.key)) + 3,
                        row.y);
        dragTo(keyboardOnRoot(at), row.keys);
        EXPECT_EQ(sourceView->result, UDragPack::kCopied);
        const std::vector<VstSample*> zones = importedAfter(before, row.items);
        expectRanges(zones, row.ranges);
    }
    // The layers play apart: the soft note the first zone (full level), the loud one the second (half).
    const float soft = levelOf(48, 20), loud = levelOf(48, 110);
    EXPECT_GT(soft, 0.1f);
    EXPECT_NEAR(loud / soft, 0.5f, 0.1f);
}

// The host loads a program chunk while the drag rests over the keyboard: the
// program the drag found at its entry is gone, the drop goes into the new one.
TEST_F(KeyboardDrop, RealInputAProgramReplacedDuringTheDragTakesTheDrop)
{
    // The host's chunk replaces its current program, 0: edited on channel 0.
    sampler->setEditChannel(0);
    settle();
    sourceView->zones.assign(dragged.begin(), dragged.begin() + 2);
    const auto wave = std::filesystem::path(home.path()) / "loaded.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
    VstSamplerPatch* entered = program();
    std::atomic<bool> replaced{false};
    gDuringDrag = [&] {
        UDragPack* pack = UDragPack::getCurrent();
        if (replaced || !pack || pack->getTargetView() != keyboard || !pack->getFeedback())
            return;
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        replaced = true;
    };
    platform::setTimer(sourceWindow->getHandle(), 82, 20, &duringDragTimer);
    dragTo(keyboardOnRoot(UPoint(int32_t(keyboard->getZoneX(40)) + 3, 1)), {}, [&] { return replaced.load(); });
    platform::killTimer(sourceWindow->getHandle(), 82);
    ASSERT_TRUE(replaced) << "the chunk never loaded during the drag";
    EXPECT_EQ(sourceView->result, UDragPack::kCopied);
    VstSamplerPatch* now = program();
    EXPECT_NE(now, entered);
    EXPECT_TRUE(waitFor([&] { return program()->getSampleCount() == 3; })) << program()->getSampleCount();
    EXPECT_EQ(program()->getSample(1)->keyLow, 40);
}

// Two zones in the map's lowest quarter become velocity layers on the key,
// which play apart by velocity, and stack with Ctrl; one at the map's top
// edge takes 13 keys.
TEST_F(KeyboardDrop, RealInputZonesDroppedOnTheMapTakeTheColumnsItShowed)
{
    TipRecorder tips;
    KeyZonesView* map = showMap();
    ASSERT_NE(map, nullptr);
    const int32_t h = map->getSize().getHeight();
    ASSERT_GT(h, 40);
    // A key shown whole; an import may change the program's view area, so the map's place is found again.
    const int32_t key = map->firstKey + 2;
    struct Row
    {
        const char* what;
        int32_t items;
        int32_t y;
        std::vector<KeySym> keys;
        Ranges ranges;
    };
    const Row rows[] = {
        {"velocity layers", 2, h - 4, {}, {{key, key, 0, -1}, {key, key, -1, 127}}},
        {"stacked", 2, h - 4, {XK_Control_L}, {{key, key, 0, 127}, {key, key, 0, 127}}},
        {"top edge", 1, 0, {}, {{key, key + 12, -1, -1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sourceView->zones.assign(dragged.begin(), dragged.begin() + row.items);
        const int32_t before = program()->getSampleCount();
        ASSERT_LE(map->firstKey, key);
        ASSERT_LT(key, map->getLastShownKey());
        dragTo(onRootOf(map, UPoint(map->getKeyColumn(key, key).left + 2, row.y)), row.keys);
        EXPECT_EQ(sourceView->result, UDragPack::kCopied);
        EXPECT_EQ(map->getDragState(), KeyZonesView::kIdle);
        const std::vector<VstSample*> zones = importedAfter(before, row.items);
        expectRanges(zones, row.ranges);
        if (&row == &rows[0]) {
            // The layers play apart: the soft note the first zone (full level), the loud one the second (half).
            const float soft = levelOf(key, 20), loud = levelOf(key, 110);
            EXPECT_GT(soft, 0.1f);
            EXPECT_NEAR(loud / soft, 0.5f, 0.1f);
        }
    }
    char note[16] = {};
    getNoteName(key, note);
    EXPECT_TRUE(tips.saw(std::string("Key: ") + note + " (" + std::to_string(key) + ")\nMap velocity"));
    EXPECT_TRUE(tips.saw(std::string("Key: ") + note + " (" + std::to_string(key) + ")\nMap chromatic, 13 keys per sample"));
}

} // namespace keyboarddrop
