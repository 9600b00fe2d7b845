// The Options page's "Cubic volume curve" box in the built Tessel.so, used
// by the real pointer (with a window manager and without): X shows the curve
// in force from the first visit, and after each click the box and what a
// note at MIDI volume 64 plays agree.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/XTestInput.h"

namespace optionsvolumecurve {

constexpr int32_t kBlock = 512;
// The header's Options button; the box on the Options page, under the header and the status strip.
constexpr int32_t kOptionsButtonX = 379, kHeaderButtonY = 11;
constexpr int32_t kBoxLeft = 272, kBoxTop = 52 + 106, kBoxSize = 16;
constexpr uint32_t kPageGround = 0x252930;
constexpr const char* kReferences = "tests/fixtures/tessel-skin";

class OptionsVolumeCurve : public editortest::SineZoneEditorTest
{
protected:
    // The peak of key 60 on output 1 at the MIDI volume.
    float peakAt(uint8_t volume)
    {
        host.sendMidi({{0, 0xB0, 7, volume}, {0, 0x90, 60, 100}});
        float peak = 0.0f;
        for (int32_t b = 0; b < 8; ++b) {
            host.render(kBlock);
            for (float v : host.outputs()[0])
                peak = std::max(peak, std::fabs(v));
        }
        host.sendMidi({{0, 0x80, 60, 0}, {0, 0xB0, 7, 127}});
        for (int32_t b = 0; b < 100; ++b)
            host.render(kBlock);
        return peak;
    }
    // MIDI volume 64 against 127, in dB.
    double halfVolumeDb()
    {
        const float full = peakAt(127);
        const float half = peakAt(64);
        EXPECT_GT(full, 0.01f) << "the note is silent";
        return 20.0 * std::log10(double(half) / double(full));
    }
    void expectBox(const char* reference)
    {
        const platform::Bitmap shown = editortest::shownInHostLike(host, settled, reference, kPageGround, kReferences,
                                                                   kBoxLeft, kBoxTop, kBoxSize, kBoxSize);
        fieldtest::matchReferencePicture(shown, reference, kPageGround, kReferences);
    }
};

// Whichever curve plays when the page is first shown (cubic unless an
// earlier run left it linear), the box shows it; four clicks go through
// both and back, the box and the sound agreeing after each.
TEST_F(OptionsVolumeCurve, RealInputTheBoxShowsTheCurveThatPlays)
{
    // Cubic: (64/127)^3 of the full level; linear: 64/127.
    const double cubicDb = 60.0 * std::log10(64.0 / 127.0), linearDb = 20.0 * std::log10(64.0 / 127.0);
    const double first = halfVolumeDb();
    ASSERT_TRUE(std::fabs(first - cubicDb) < 0.5 || std::fabs(first - linearDb) < 0.5) << first << " dB";
    bool cubic = std::fabs(first - cubicDb) < 0.5;
    clickAt(kOptionsButtonX, kHeaderButtonY);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
        << "the Options page never showed";
    {
        SCOPED_TRACE("the first visit");
        expectBox(cubic ? "options-box-on.png" : "options-box-off.png");
    }
    for (int32_t click = 1; click <= 4; ++click) {
        cubic = !cubic;
        SCOPED_TRACE(testing::Message() << "click " << click << (cubic ? ": cubic" : ": linear"));
        clickAt(kBoxLeft + kBoxSize / 2, kBoxTop + kBoxSize / 2);
        expectBox(cubic ? "options-box-on.png" : "options-box-off.png");
        EXPECT_NEAR(halfVolumeDb(), cubic ? cubicDb : linearDb, 0.5);
    }
}

} // namespace optionsvolumecurve
