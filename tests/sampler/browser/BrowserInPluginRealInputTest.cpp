// The Browser page of the built Tessel.so's editor in the test host's
// window, as a musician uses it through X (XTest, with a window manager and
// without): with the floating browser window open, a favourite chosen from
// the page's menu lists its folder and a file is clicked there; organising
// the favourites and closing that dialog leaves the host running, the
// favourite on disk and the page on its file, whose preview then plays at
// its own pitch, level and length whatever the host's rate, and again at the
// next press once it has played to its end; a file of 4096 frames shows
// its own size and length; Expand over the machine's drives shows its
// progress, lets the host idle and stops at Abort.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sampler/editor/TesselEditor.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/browser/PluginBrowserPage.h"
#include "tests/sampler/browser/SoxWaves.h"

namespace browserinplugin {

namespace fs = std::filesystem;
using namespace plugindrop;
using namespace pluginbrowserpage;

constexpr int32_t kPlayX = kBodyLeft + 572 + 28, kPlayY = kBodyTop + 60 + 310;
constexpr int32_t kExpandX = kBodyLeft + 128 + 28, kExpandY = kBodyTop + 36 + 10;
// The values of the sample's size and length in the right column.
constexpr int32_t kFactsLeft = kBodyLeft + 572 + 120, kFactsTop = kBodyTop + 60 + 124, kFactsWidth = 90,
                  kFactsHeight = 36;
// The page's volume, 800 of 1000 cubed, times sox's half scale.
constexpr float kPreviewPeak = 0.512f * 0.5f;

class BrowserInPlugin : public PluginBrowserPageOnX
{
protected:
    void fillLibrary() override
    {
        ASSERT_EQ(soxwaves::soxTone(library / "a440.wav", 1.0, 440), 0);
        // 4096 frames of 16 bits: 8 KB.
        ASSERT_EQ(soxwaves::soxTone(library / "b8k.wav", 4096.0 / 44100.0, 440), 0);
    }
    // The Browser page, the favourite chosen from its menu, the file clicked
    // in the folder view.
    void selectTheWave()
    {
        ASSERT_NO_FATAL_FAILURE(openLibrary());
        clickOnRoot(kFirstFileX, kFirstFileY);
        delivered();
    }
    // Output 1 from now on, `frames` of it.
    std::vector<float> listen(int32_t frames)
    {
        std::vector<float> heard;
        while (int32_t(heard.size()) < frames) {
            settled();
            host.render(kBlock);
            heard.insert(heard.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        return heard;
    }
};

// With the floating browser window open, a file clicked on the page and the
// favourites organised: Close ends the dialog, the host lives on, the
// favourite stays on disk, and the page keeps its place and file, whose
// preview plays right at 48, 96 and 44.1 kHz.
TEST_F(BrowserInPlugin, RealInputOrganizingFavoritesWithTheBrowserWindowOpenKeepsTheHostThePageAndItsPreview)
{
    const auto origin = x.rootOrigin(Window(host.editorWindow()));
    const Window panel = openBrowserWindow();
    ASSERT_NE(panel, 0u);
    XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
    Display* d = x.display();
    // Where the screen has no room beside the editor the window lies over
    // it: moved below it, as a hand moves it out of the way.
    XMoveWindow(d, panel, origin.first, origin.second + 600);
    x.sync();
    delivered();
    selectTheWave();

    // "Organize Favorites ...", its Close clicked once from the dialog's loop
    // once X shows it.
    int32_t clicks = 0;
    chooseFavoritesEntry(2, [&] {
        const Window dialog = shownWindowNamed(d, DefaultRootWindow(d), "Organize Favorites");
        if (!dialog || !testsupport::shownOnX(d, dialog) || clicks > 0)
            return;
        const auto at = x.rootOrigin(dialog);
        x.moveTo(at.first + 228 + 42, at.second + 232 + 10);
        x.click();
        x.sync();
        ++clicks;
    });
    EXPECT_GT(clicks, 0) << "the dialog never showed";
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return shownWindowNamed(d, DefaultRootWindow(d), "Organize Favorites") == 0; }, settled))
        << "the dialog stayed open";
    delivered();
    XSetErrorHandler(previous);

    // The page kept its file: Play sounds it, at its own pitch, level and
    // length whatever the host's rate, and again at the next press once it
    // has played to its end.
    for (const double at : {48000.0, 96000.0, 44100.0}) {
        SCOPED_TRACE(testing::Message() << at << " Hz");
        changeRate(at);
        clickOnRoot(kPlayX, kPlayY);
        const std::vector<float> heard = listen(int32_t(at * 1.5));
        const auto loud = [](float s) { return std::fabs(s) > 0.01f; };
        const auto first = std::find_if(heard.begin(), heard.end(), loud);
        const auto last = std::find_if(heard.rbegin(), heard.rend(), loud);
        ASSERT_NE(first, heard.end()) << "the preview is silent";
        const double seconds = double(std::distance(first, last.base())) / at;
        EXPECT_NEAR(seconds, 1.0, 0.01) << "the file's own length";
        const std::vector<float> middle(first + int32_t(at * 0.25), first + int32_t(at * 0.75));
        const double hertz = at / testsupport::measurePeriod(middle);
        EXPECT_NEAR(1200.0 * std::log2(hertz / 440.0), 0.0, 5.0) << hertz << " Hz";
        float peak = 0.0f;
        for (float s : middle)
            peak = std::max(peak, std::fabs(s));
        EXPECT_NEAR(peak, kPreviewPeak, kPreviewPeak * 0.03f);
    }
    // The next file's facts: its own frame count, 8 KB, 0.09 s.
    clickOnRoot(kFirstFileX, kFirstFileY + kRowHeight);
    delivered();
    const platform::Bitmap facts =
        editortest::shownInHostLike(host, settled, "browser-facts-8k.png", 0x252930, "tests/fixtures/tessel-skin",
                                    kFactsLeft, kFactsTop, kFactsWidth, kFactsHeight);
    fieldtest::matchReferencePicture(facts, "browser-facts-8k.png", 0x252930, "tests/fixtures/tessel-skin");

    // Expand walks every drive of the machine: its dialog shows the folders
    // as they open, the host gets its idle calls meanwhile, and Abort ends
    // the walk.
    ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    XSetErrorHandler(ignoreVanishedWindows);
    int32_t aborts = 0, idlesWhileShown = 0;
    Window told = 0;
    host.onMasterIdle = [&] {
        // The walk passes the files the machine's other programs (other tests)
        // keep: one that cannot be opened is told in an alert, which is
        // answered once, as a person answers it, once it has the keyboard,
        // and the walk goes on.
        if (const Window alert = shownWindowNamedOtherThan(d, DefaultRootWindow(d),
                                                           {"VstTestHost", "Browser", "Expanding ..."})) {
            if (alert != told && testsupport::shownOnX(d, alert) &&
                (testsupport::windowManagerName().empty() || testsupport::hasFocusOnX(d, alert))) {
                x.tapKey(XK_Return);
                x.sync();
                told = alert;
            }
            return;
        }
        const Window dialog = shownWindowNamed(d, DefaultRootWindow(d), "Expanding ...");
        if (!dialog || !testsupport::shownOnX(d, dialog))
            return;
        // A few idle passes while the walk runs, then Abort, once.
        if (++idlesWhileShown < 5 || aborts > 0)
            return;
        XWindowAttributes a{};
        XGetWindowAttributes(d, dialog, &a);
        const auto at = x.rootOrigin(dialog);
        // The Abort button, 100 pixels wide, in the corner.
        x.moveTo(at.first + a.width - 60, at.second + a.height - 20);
        x.click();
        x.sync();
        ++aborts;
    };
    clickOnRoot(kExpandX, kExpandY);
    // The walk's dialog runs its loop inside the editor's idle until Abort ends it.
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return aborts > 0 && shownWindowNamed(d, DefaultRootWindow(d), "Expanding ...") == 0; }, settled,
        std::chrono::seconds(60)));
    host.onMasterIdle = nullptr;
    ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    EXPECT_GE(idlesWhileShown, 5) << "no progress shown";
    EXPECT_GT(aborts, 0);
    EXPECT_EQ(shownWindowNamed(d, DefaultRootWindow(d), "Expanding ..."), Window(0));
    XSetErrorHandler(previous);
    host.closeEditor();
    std::ifstream saved(fs::path(home.path()) / "Tessel" / "favorites.xml");
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Library"), std::string::npos) << text;
}

} // namespace browserinplugin
