// The built Tessel.so started twice on a fresh home, each start a host
// process of its own (what the first start leaves behind, a compiled skin and
// the settings, is there for the second): its editor in the test host's
// window, the Browser page shown by a person's click on its button. Both
// starts draw the tree's names in the skin's "browserText", as X shows them,
// never in the dark default text (the second start reads the skin the first
// compiled: reading it dropped the skin's named colours).

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Window.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/ChildProcess.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace browserpagetwostarts {

// The header's Browser button; the tree's rows in the page's body.
constexpr int32_t kBrowserButtonX = 311, kHeaderButtonY = 11;
constexpr int32_t kTreeLeft = 8, kTreeTop = 60 + 40, kTreeRight = 8 + 250, kTreeBottom = 60 + 360;
// The skin's "browserText" and the text the page drew without it.
constexpr uint32_t kBrowserText = 0xC3C9D1, kDarkText = 0x050607;

// How many pixels of the tree's rows are near the colour.
int32_t pixelsNear(const std::vector<uint32_t>& pixels, int32_t width, uint32_t colour)
{
    int32_t count = 0;
    for (int32_t y = kTreeTop; y < kTreeBottom; ++y)
        for (int32_t x = kTreeLeft; x < kTreeRight; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            int32_t worst = 0;
            for (int32_t s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int32_t(p >> s & 0xFF) - int32_t(colour >> s & 0xFF)));
            count += worst <= 8;
        }
    return count;
}

// One start: the editor opened, the Browser page clicked, its tree as X shows it.
void startAndLook()
{
    testsupport::XTestInput x;
    CHILD_CHECK(x.ok());
    VstTestHost host;
    host.canDos.push_back("sizeWindow");
    CHILD_CHECK(host.load());
    host.start(44100.0f, 512);
    CHILD_CHECK(host.openEditor() == 1);
    const std::function<void()> settle = [&] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    CHILD_CHECK(editortest::waitUntilHostWindowShows(x, host, settle));
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.waitPointerFree();
    x.moveTo(left + kBrowserButtonX, top + kHeaderButtonY);
    x.click();
    x.sync();
    int32_t width = 0, height = 0, text = 0, dark = 0;
    // Until the full layout shows the tree's names.
    const bool shown = testsupport::pumpUntil(
        [&] {
            const std::vector<uint32_t> pixels = host.captureEditor(width, height);
            if (pixels.empty() || height < kTreeBottom || width < kTreeRight)
                return false;
            text = pixelsNear(pixels, width, kBrowserText);
            dark = pixelsNear(pixels, width, kDarkText);
            return text > 20 || dark > 20;
        },
        settle);
    std::fprintf(stderr, "names in the skin's text: %d pixels, in dark text: %d\n", text, dark);
    // The start ends as a host ends it, whatever it showed: what it leaves is the next start's.
    host.closeEditor();
    host.unload();
    CHILD_CHECK(shown);
    // The names' pixels; the dark ones are the icons' outlines.
    CHILD_CHECK(text > 100);
    CHILD_CHECK(dark < text / 4);
}

using BrowserPageTwoStartsRealInput = childprocess::ChildProcessTest;

TEST_F(BrowserPageTwoStartsRealInput, EveryStartDrawsTheTreesNamesInTheSkinsText)
{
    // One home for both starts, made here: each start's process (whose main
    // makes a home of its own) is told it.
    std::unique_ptr<testsupport::TempDir> home;
    if (!::testing::internal::InDeathTestChild()) {
        home = std::make_unique<testsupport::TempDir>();
        setenv("TESSEL_TWO_STARTS_HOME", home->path().c_str(), 1);
    }
    for (int32_t start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EXIT(
            {
                setenv("QUILLMARK_HOME", std::getenv("TESSEL_TWO_STARTS_HOME"), 1);
                startAndLook();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        if (start == 1 && home) {
            const std::filesystem::path compiled = std::filesystem::path(home->path()) / "Tessel" / "Compiled Skins";
            ASSERT_TRUE(std::filesystem::exists(compiled) && !std::filesystem::is_empty(compiled))
                << "the first start left no compiled skin for the second";
        }
    }
}

} // namespace browserpagetwostarts
