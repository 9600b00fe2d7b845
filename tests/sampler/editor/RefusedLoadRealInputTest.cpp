// The host restores a project, and Tessel refuses what the host saved: the
// editor's alert tells why at its first idle pass after the host's call (when
// it opens, or at once when it shows), as X shows it, and goes with a click on
// its OK button; it is told once.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/XWindows.h"

namespace refusedloadrealinputtest {

// The alert's windows go while the tree is walked: one gone between the
// listing and the question is no error.
Window shownWindowNamed(Display* d, Window under, const std::string& name)
{
    testsupport::VanishedWindowsIgnored ignored;
    return testsupport::shownWindowNamed(d, under, name);
}

using testsupport::captureWindow;

struct RefusedLoadRealInput : ::testing::Test, editortest::TesselInHost
{
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        if (host.editorWindow())
            host.closeEditor();
        ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    }
    // The alert's loop idles the host: what X shows is looked at there, and
    // once its text is painted, OK (at its bottom right) is clicked once.
    void clickOkWhenTheAlertShows()
    {
        Display* d = x.display();
        host.onMasterIdle = [this, d] {
            if (clicked)
                return;
            testsupport::VanishedWindowsIgnored ignored;
            const Window alert = shownWindowNamed(d, DefaultRootWindow(d), "Tessel 1");
            if (alert && testsupport::shownOnX(d, alert)) {
                int32_t width = 0, height = 0;
                const std::vector<uint32_t> pixels = captureWindow(d, alert, width, height);
                // The message's light text on the alert's dark panel.
                int32_t light = 0;
                for (uint32_t p : pixels)
                    if ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255) > 540)
                        ++light;
                // Painted whole: two looks alike.
                const bool settledAlert = pixels == lastAlert;
                lastAlert = pixels;
                if (light > 300 && settledAlert) {
                    textPixels = light;
                    alertPicture = platform::Bitmap(width, height);
                    for (int32_t py = 0; py < height; ++py)
                        for (int32_t px = 0; px < width; ++px)
                            alertPicture.at(px, py) = pixels[size_t(py) * size_t(width) + size_t(px)];
                    clicked = true;
                    const auto [left, top] = x.rootOrigin(alert);
                    x.moveTo(left + width - 48, top + height - 20);
                    x.click();
                    x.sync();
                }
            }
        };
    }
    // OK ended it; the editor's next passes show it no more.
    void expectTheAlertGone()
    {
        Display* d = x.display();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return !shownWindowNamed(d, DefaultRootWindow(d), "Tessel 1"); },
                                           settled));
        for (int32_t i = 0; i < 10; ++i)
            settled();
        EXPECT_FALSE(shownWindowNamed(d, DefaultRootWindow(d), "Tessel 1"));
    }
    int32_t textPixels = 0;
    bool clicked = false;
    std::vector<uint32_t> lastAlert;
    platform::Bitmap alertPicture;
};

TEST_F(RefusedLoadRealInput, RealInputTheEditorOpenedAfterARefusedChunkShowsWhy)
{
    ::unsetenv("QUILLMARK_NONINTERACTIVE");
    host.canDos.push_back("sizeWindow");
    ASSERT_TRUE(host.load()) << host.error();
    host.start(44100.0f, 512);
    std::vector<uint8_t> refused(300, 0x41);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(refused.size()), refused.data()), 0);
    clickOkWhenTheAlertShows();
    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return clicked; }, settled)) << "no alert showed";
    EXPECT_GT(textPixels, 300);
    host.onMasterIdle = nullptr;
    expectTheAlertGone();
}

// A project reloaded while the editor shows: the host's call returns without
// an alert inside it (its modal loop would hold the host's load until the
// user's OK), and the editor's next idle pass shows it, naming what was
// refused.
TEST_F(RefusedLoadRealInput, RealInputARefusedChunkWhileTheEditorShowsIsToldAtTheNextIdle)
{
    ::unsetenv("QUILLMARK_NONINTERACTIVE");
    openWithSineZone();
    // An alert inside the call is answered too, so that the call returns.
    clickOkWhenTheAlertShows();
    std::vector<uint8_t> refused(300, 0x41);
    EXPECT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(refused.size()), refused.data()), 0);
    EXPECT_FALSE(clicked) << "the alert showed inside the host's call";
    clicked = false;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return clicked; }, settled)) << "no alert showed";
    // "The program the host saved could not be restored: the program is damaged."
    editortest::matchReferenceExactly(alertPicture,
                                      testsupport::sourcePath("tests/fixtures/tessel-skin/refused-program-alert.png"));
    host.onMasterIdle = nullptr;
    expectTheAlertGone();
}

} // namespace refusedloadrealinputtest
