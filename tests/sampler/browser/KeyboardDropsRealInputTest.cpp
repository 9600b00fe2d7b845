// WAV files dropped one after the other onto the keyboard of the built
// Tessel.so's editor in the test host (through XDND, as a file manager drags
// them), with a window manager and without: the keyboard keeps the scale it
// showed, so each drop aimed at a key drawn lands there and plays there; the
// zone menu's Undo takes the last drop back.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/browser/PluginDropSupport.h"
#include "tests/sampler/browser/SoxWaves.h"

namespace keyboarddrops {

namespace fs = std::filesystem;
using namespace plugindrop;

// White keys of 20 pixels from C1 (36): E3, G3 and A3 of the keyboard as drawn.
constexpr int32_t kE3 = 320, kG3 = 360, kA3 = 380;
constexpr const char* kReferences = "tests/fixtures/tessel-skin";
constexpr int32_t kKeyboardWidth = 700, kKeyboardHeight = 56;
// The key-zone page's button in the header; the program list beside the map.
constexpr int32_t kPageButtonX = 108, kPageButtonY = 12;
constexpr int32_t kListLeft = 16, kListTop = 88, kListRow = 12;

class KeyboardDrops : public PluginEditorOnX
{
protected:
    std::string wave(const std::string& name, int hertz)
    {
        const fs::path file = fs::path(home.path()) / name;
        EXPECT_EQ(soxwaves::soxTone(file, 1.0, hertz), 0);
        return file.string();
    }
    // The file dropped on the key drawn at x, and its import (which runs
    // after the drop) done: the played program holds one zone more.
    bool dropOn(const std::string& file, int32_t keyX)
    {
        const int32_t before = zoneCount();
        return dropFiles({file}, left + keyX + 10, top + kBelowBlackKeys) &&
               testsupport::pumpUntil([&] { return zoneCount() == before + 1; }, settled);
    }
    int32_t zoneCount()
    {
        auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
        VstSamplerPatch* program = sampler ? sampler->getProgramPatch(sampler->getProgram()) : nullptr;
        return program ? program->getSampleCount() : -1;
    }
    // The keyboard as X shows it, once it looks like the reference picture.
    platform::Bitmap keyboardLike(const char* reference)
    {
        return editortest::shownInHostLike(host, settled, reference, 0, kReferences, kKeyboardLeft, kKeyboardTop,
                                           kKeyboardWidth, kKeyboardHeight);
    }
    UPoint editorOnRoot(int32_t ex, int32_t ey)
    {
        const auto [x0, y0] = x.rootOrigin(Window(host.editorWindow()));
        return UPoint(x0 + ex, y0 + ey);
    }
    void clickAt(UPoint at, unsigned button = 1)
    {
        x.waitPointerFree();
        x.moveTo(at.x, at.y);
        editortest::delivered(x, settled);
        x.click(button);
        x.sync();
        editortest::delivered(x, settled);
    }
};

// Three drops aimed at E3, G3 and A3 as the keyboard draws them land there:
// each key plays its file, the keys between stay silent, and the keyboard
// shows its keys at the scale it had before the first drop.
TEST_F(KeyboardDrops, RealInputDropsAimedAtTheKeysDrawnLandThere)
{
    const platform::Bitmap before = keyboardLike("keyboard-before-drops.png");
    fieldtest::matchReferencePicture(before, "keyboard-before-drops.png", 0, kReferences);
    struct Drop
    {
        int32_t x, key, hertz;
    };
    const Drop drops[] = {{kE3, 64, 441}, {kG3, 67, 551}, {kA3, 69, 661}};
    for (const Drop& d : drops)
        ASSERT_TRUE(dropOn(wave("tone" + std::to_string(d.hertz) + ".wav", d.hertz), d.x)) << d.key << " took no drop";
    for (const Drop& d : drops)
        EXPECT_NEAR(playedHertz(d.key, 100), d.hertz, d.hertz / 100.0) << "key " << d.key;
    for (const int32_t between : {65, 66, 68})
        EXPECT_EQ(playedHertz(between, 100), 0.0) << "key " << between << " got a file";
    const platform::Bitmap after = keyboardLike("keyboard-after-three-drops.png");
    fieldtest::matchReferencePicture(after, "keyboard-after-three-drops.png", 0, kReferences);
}

// After drops onto the keyboard, "Undo" of the zone menu (a right click on
// the zone's row in the key-zone page's list) takes the last one back: its
// key is silent again and the first drop's key still plays. Ctrl+Z then
// undoes that Undo, as a second Undo does: the dropped file plays again.
TEST_F(KeyboardDrops, RealInputUndoTakesADropOnTheKeyboardBack)
{
    ASSERT_TRUE(dropOn(wave("first.wav", 441), kE3));
    ASSERT_NEAR(playedHertz(64, 100), 441.0, 4.0);
    ASSERT_TRUE(dropOn(wave("second.wav", 661), kA3));
    ASSERT_NEAR(playedHertz(69, 100), 661.0, 6.0);

    clickAt(editorOnRoot(kPageButtonX, kPageButtonY));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
        << "the key-zone page never showed";
    // The zone's menu walked by keys from its loop: its title, Replace,
    // Rename, the two cross-fades, Exclude from Automation, Mute,
    // Solo/Unmute All, Bring To Front, Send To Back, Center in Keyzone,
    // Always in RAM, Unload, then Undo.
    int32_t idles = 0;
    bool chosen = false;
    host.onMasterIdle = [&] {
        if (chosen || ++idles < 20)
            return;
        for (int32_t i = 0; i < 14; ++i)
            x.tapKey(XK_Down);
        x.tapKey(XK_Return);
        x.sync();
        chosen = true;
    };
    // The program's row opened by its box: its zones below it in order, the second drop's second.
    clickAt(editorOnRoot(kListLeft + 3, kListTop + kListRow / 2));
    clickAt(editorOnRoot(kListLeft + 40, kListTop + kListRow * 2 + kListRow / 2), 3);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return chosen; }, settled)) << "no zone menu ran";
    host.onMasterIdle = nullptr;
    editortest::delivered(x, settled);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return zoneCount() == 1; }, settled)) << "the drop's zone stays";
    EXPECT_EQ(playedHertz(69, 100), 0.0) << "the zone menu's Undo left the dropped file on A3";
    EXPECT_NEAR(playedHertz(64, 100), 441.0, 4.0) << "Undo took more than the drop";
    // Ctrl+Z undoes the Undo: the drop is back.
    x.tapKey(XK_z, ControlMask);
    x.sync();
    editortest::delivered(x, settled);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return zoneCount() == 2; }, settled)) << "Ctrl+Z did nothing";
    EXPECT_NEAR(playedHertz(69, 100), 661.0, 6.0);
}

} // namespace keyboarddrops
