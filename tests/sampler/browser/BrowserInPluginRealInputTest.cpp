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
#include "tests/sampler/browser/PluginDropSupport.h"
#include "tests/sampler/browser/SoxWaves.h"

namespace browserinplugin {

namespace fs = std::filesystem;
using namespace plugindrop;

// The page's body stands 8 pixels into the editor's frame, 52 down; its
// right column 572 into the body; the folder view 268 across and 88 down.
constexpr int32_t kBodyLeft = 8, kBodyTop = 60;
constexpr int32_t kBrowserButtonX = 311, kHeaderButtonY = 11;
constexpr int32_t kFavoritesX = kBodyLeft + 572 + 100, kFavoritesY = kBodyTop + 60 + 12;
// On its icon: a click on the name of the row already focused would rename it.
constexpr int32_t kFirstFileX = kBodyLeft + 268 + 16, kFirstFileY = kBodyTop + 88 + 9;
constexpr int32_t kPlayX = kBodyLeft + 572 + 28, kPlayY = kBodyTop + 60 + 310;
constexpr int32_t kRowHeight = 16;
constexpr int32_t kExpandX = kBodyLeft + 128 + 28, kExpandY = kBodyTop + 36 + 10;
// The values of the sample's size and length in the right column.
constexpr int32_t kFactsLeft = kBodyLeft + 572 + 120, kFactsTop = kBodyTop + 60 + 124, kFactsWidth = 90,
                  kFactsHeight = 36;
// The page's volume, 800 of 1000 cubed, times sox's half scale.
constexpr float kPreviewPeak = 0.512f * 0.5f;

// A window the test's X server shows by that name (below the window
// manager's frames too); 0 when none does.
Window shownWindowNamed(Display* d, Window under, const char* name, int depth = 0)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (depth > 2 || !XQueryTree(d, under, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        char* title = nullptr;
        if (XFetchName(d, children[i], &title) && title) {
            if (std::string(title) == name)
                found = children[i];
            XFree(title);
        }
        if (!found)
            found = shownWindowNamed(d, children[i], name, depth + 1);
    }
    if (children)
        XFree(children);
    return found;
}

// Windows come and go while the test looks for one: one gone between the
// listing and the question is no error.
int ignoreVanishedWindows(Display*, XErrorEvent*)
{
    return 0;
}

class BrowserInPlugin : public PluginEditorOnX
{
protected:
    void SetUp() override
    {
        // The library, and a favourite that leads to it, before the plug-in reads its favourites.
        library = fs::path(home.path()) / "library";
        fs::create_directories(library);
        ASSERT_EQ(soxwaves::soxTone(library / "a440.wav", 1.0, 440), 0);
        // 4096 frames of 16 bits: 8 KB.
        ASSERT_EQ(soxwaves::soxTone(library / "b8k.wav", 4096.0 / 44100.0, 440), 0);
        const fs::path folder = fs::path(home.path()) / "Tessel";
        fs::create_directories(folder);
        std::ofstream(folder / "favorites.xml")
            << "<favorites><obj class=\"GTreeEntry\" name=\"Root\" ID=\"1\"><int name=\"Flags\" value=\"608\"/>"
               "<string name=\"Name\" value=\"Favorites\"/><list name=\"SubEntries\" type=\"obj\">"
               "<obj class=\"GTreeEntry\" ID=\"2\"><obj class=\"Favorite\" name=\"DataObject\" ID=\"3\">"
               "<string name=\"name\" value=\"Library\"/><obj class=\"FNPath\" name=\"path\" ID=\"4\">"
               "<string name=\"Name\" value=\"library\"/><string name=\"Path\" value=\""
            << home.path() << "/\"/><int name=\"Type\" value=\"1\"/></obj></obj><int name=\"Flags\" value=\"97\"/>"
            << "<int name=\"ID\" value=\"3\"/></obj></list><int name=\"ID\" value=\"0\"/></obj>"
               "<int name=\"Flags\" value=\"1\"/></favorites>";
        PluginEditorOnX::SetUp();
    }
    void clickOnRoot(int32_t px, int32_t py)
    {
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(origin.first + px, origin.second + py);
        x.click();
        x.sync();
    }
    void delivered() { editortest::delivered(x, settled); }
    // The page's favourites menu opened, the entry `downs` rows down chosen
    // by the keys. The menu runs its own loop, which calls the host's idle:
    // the keys are typed from there, once it runs.
    // `then` runs from the idle calls of the loops that the entry starts.
    void chooseFavoritesEntry(int32_t downs, const std::function<void()>& then = {})
    {
        bool typed = false;
        host.onMasterIdle = [&] {
            if (typed) {
                if (then)
                    then();
                return;
            }
            typed = true;
            for (int32_t i = 0; i < downs; ++i)
                x.tapKey(XK_Down);
            x.tapKey(XK_Return);
            x.sync();
        };
        clickOnRoot(kFavoritesX, kFavoritesY);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return typed; }, settled)) << "no menu";
        host.onMasterIdle = nullptr;
    }
    // The Browser page, the favourite chosen from its menu (under "Add to
    // Favorites", "Organize Favorites ..." and a line), the file clicked in
    // the folder view.
    void selectTheWave()
    {
        clickOnRoot(kBrowserButtonX, kHeaderButtonY);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
            << "the Browser page never showed";
        delivered();
        chooseFavoritesEntry(3);
        delivered();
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
    fs::path library;
};

// With the floating browser window open, a file clicked on the page and the
// favourites organised: Close ends the dialog, the host lives on, the
// favourite stays on disk, and the page keeps its place and file, whose
// preview plays right at 48, 96 and 44.1 kHz.
TEST_F(BrowserInPlugin, RealInputOrganizingFavoritesWithTheBrowserWindowOpenKeepsTheHostThePageAndItsPreview)
{
    // A click into the editor first: it takes the keyboard, so it hears Ctrl go down.
    clickOnRoot(kBrowserButtonX + 230, kHeaderButtonY);
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return testsupport::hasFocusOnX(x.display(), editortest::hostedRootOnX(x, host)); }, settled))
        << "the click never gave the editor the keyboard";
    delivered();
    const auto origin = x.rootOrigin(Window(host.editorWindow()));
    x.waitPointerFree();
    x.moveTo(origin.first + kBrowserButtonX, origin.second + kHeaderButtonY);
    x.keyDown(XK_Control_L);
    x.click();
    delivered();
    x.keyUp(XK_Control_L);
    x.sync();
    XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
    Display* d = x.display();
    Window panel = 0;
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return (panel = shownWindowNamed(d, DefaultRootWindow(d), "Browser")) != 0; }, settled))
        << "no browser window";
    // Where the screen has no room beside the editor the window lies over
    // it: moved below it, as a hand moves it out of the way.
    XMoveWindow(d, panel, origin.first, origin.second + 600);
    x.sync();
    delivered();
    selectTheWave();

    // "Organize Favorites ...", its Close clicked from the dialog's loop once
    // X shows it, and again when a click did not arrive, as a person clicks again.
    int32_t clicks = 0;
    auto clicked = std::chrono::steady_clock::now();
    chooseFavoritesEntry(2, [&] {
        const Window dialog = shownWindowNamed(d, DefaultRootWindow(d), "Organize Favorites");
        if (!dialog || !testsupport::shownOnX(d, dialog) || (clicks > 0 && (clicks >= 3 || std::chrono::steady_clock::now() - clicked <
                                                           std::chrono::milliseconds(1500))))
            return;
        const auto at = x.rootOrigin(dialog);
        x.moveTo(at.first + 228 + 42, at.second + 232 + 10);
        x.click();
        x.sync();
        ++clicks;
        clicked = std::chrono::steady_clock::now();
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
    auto aborted = std::chrono::steady_clock::now();
    host.onMasterIdle = [&] {
        const Window dialog = shownWindowNamed(d, DefaultRootWindow(d), "Expanding ...");
        if (!dialog || !testsupport::shownOnX(d, dialog))
            return;
        // A few of the host's idle calls while the walk runs, then Abort.
        if (++idlesWhileShown < 5 || (aborts > 0 &&
            (aborts >= 3 || std::chrono::steady_clock::now() - aborted < std::chrono::milliseconds(1500))))
            return;
        XWindowAttributes a{};
        XGetWindowAttributes(d, dialog, &a);
        const auto at = x.rootOrigin(dialog);
        // The Abort button, 100 pixels wide, in the corner.
        x.moveTo(at.first + a.width - 60, at.second + a.height - 20);
        x.click();
        x.sync();
        ++aborts;
        aborted = std::chrono::steady_clock::now();
    };
    clickOnRoot(kExpandX, kExpandY);
    // The walk's dialog runs its loop inside the editor's idle until Abort ends it.
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return aborts > 0 && shownWindowNamed(d, DefaultRootWindow(d), "Expanding ...") == 0; }, settled,
        std::chrono::seconds(60)));
    host.onMasterIdle = nullptr;
    ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    EXPECT_GE(idlesWhileShown, 5) << "no progress shown, or no idle call for the host";
    EXPECT_GT(aborts, 0);
    EXPECT_EQ(shownWindowNamed(d, DefaultRootWindow(d), "Expanding ..."), Window(0));
    XSetErrorHandler(previous);
    host.closeEditor();
    std::ifstream saved(fs::path(home.path()) / "Tessel" / "favorites.xml");
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Library"), std::string::npos) << text;
}

} // namespace browserinplugin
