// The built Tessel.so's editor in the test host's window: on its Browser
// page a person's right click on the tree's drive row opens that node's menu,
// as X shows it (compared with its picture), not the editor's general menu;
// Escape closes it. A click on a row of the tree or the folder view shows it
// selected at once; a double click opens the folder. With a window manager
// and without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/draw/Bitmap.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/editor/PictureWatch.h"
#include "tests/support/XTestInput.h"

namespace pluginbrowsermenu {

constexpr const char* kReferences = "tests/fixtures/tessel-skin";
constexpr const char* kPicture = "plugin-drive-menu.png";
// The header's Browser button; the tree's second row ("/ (Harddisk)").
constexpr int32_t kBrowserButtonX = 311, kHeaderButtonY = 11;
constexpr int32_t kDriveRowX = 95, kDriveRowY = 173;
// The tree's rows of 16 pixels; a selected one is filled from 63 pixels in.
constexpr int32_t kTreeRowHeight = 16, kTreeFillX = 64;
constexpr uint32_t kTreeSelection = 0x695334;
// The folder view right of the tree: its title strip, its rows of 16 pixels
// (the drive's folders once the drive row is clicked); a selected row is
// framed in the skin's orange from 282 pixels in.
constexpr int32_t kFolderTitleLeft = 279, kFolderTitleTop = 124, kFolderRowTop = 148, kFolderRowHeight = 16;
constexpr int32_t kFolderNameX = 340, kFolderFrameX = 282;
constexpr uint32_t kFolderSelection = 0xE8A23A;
int32_t folderRowY(int32_t row) { return kFolderRowTop + kFolderRowHeight * row + kFolderRowHeight / 2; }

// The mapped windows X shows that a window manager does not frame (menus).
std::set<Window> popups(Display* d)
{
    std::set<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
            found.insert(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

platform::Bitmap pictureOf(Display* d, Window w)
{
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    platform::Bitmap out(a.width, a.height);
    if (XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
        for (int32_t y = 0; y < a.height; ++y)
            for (int32_t x = 0; x < a.width; ++x)
                out.at(x, y) = uint32_t(XGetPixel(image, x, y)) | 0xFF000000u;
        XDestroyImage(image);
    }
    return out;
}

class PluginBrowserMenuRealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, 512);
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settle)) << "the host's window never showed";
    }
    void TearDown() override
    {
        if (host.editorWindow())
            host.closeEditor();
    }
    void clickAt(int32_t left, int32_t top, unsigned button = 1)
    {
        const auto [x0, y0] = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(x0 + left, y0 + top);
        x.click(button);
        x.sync();
    }

    // Text in the row around the point, as X shows it: more than a few
    // pixels of the band differ from its commonest colour.
    bool rowDrawn(int32_t left, int32_t top)
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        if (w < left + 60 || h < top + 6)
            return false;
        std::map<uint32_t, int32_t> counts;
        int32_t total = 0;
        for (int32_t y = top - 5; y <= top + 5; ++y)
            for (int32_t x0 = left - 40; x0 < left + 60; ++x0, ++total)
                ++counts[px[size_t(y * w + x0)]];
        int32_t most = 0;
        for (const auto& [colour, n] : counts)
            most = std::max(most, n);
        return total - most > 30;
    }

    std::function<void()> settle = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    testsupport::XTestInput x;
    VstTestHost host;
};

TEST_F(PluginBrowserMenuRealInput, ARightClickOnTheDriveRowShowsTheNodesMenu)
{
    clickAt(kBrowserButtonX, kHeaderButtonY);
    // The full layout with the page's tree once the editor has grown and
    // shows the drive's row: a right click before it was drawn would meet
    // the page's empty ground (and the editor's general menu).
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            int32_t w = 0, h = 0;
            return host.editorWindowSize(w, h) && h > kDriveRowY + 100 && editortest::hostedEditorShown(x, host) &&
                   rowDrawn(kDriveRowX, kDriveRowY);
        },
        settle))
        << "the tree never showed the drive's row";
    // And the page done with its layout: the picture stands still.
    editortest::shownInHost(host, settle);
    const std::set<Window> before = popups(x.display());
    // A tip's window may go between the listing and the look: no error then.
    XSync(x.display(), False);
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // The menu's loop runs inside the plug-in's idle call and asks the host
    // for its idle: there the menu X shows is looked at, then closed.
    Window menu = 0;
    platform::Bitmap shown;
    std::optional<std::chrono::steady_clock::time_point> lookingSince;
    bool looked = false, escaped = false;
    host.onMasterIdle = [&] {
        if (escaped)
            return;
        if (!lookingSince)
            lookingSince = std::chrono::steady_clock::now();
        // The new pop-up that has drawn the menu (a tip may show beside it);
        // after twenty seconds the largest one, for the comparison to show what differs.
        platform::Bitmap largest;
        Window largestWindow = 0;
        for (Window w : popups(x.display())) {
            if (before.count(w))
                continue;
            platform::Bitmap picture = pictureOf(x.display(), w);
            if (picture.width() > 20 &&
                fieldtest::looksLikeReference(picture, kPicture, picture.at(1, 1) & 0xFFFFFF, kReferences)) {
                menu = w;
                shown = std::move(picture);
                looked = true;
                break;
            }
            if (picture.width() * picture.height() > largest.width() * largest.height()) {
                largest = std::move(picture);
                largestWindow = w;
            }
        }
        if (!looked && largestWindow && std::chrono::steady_clock::now() - *lookingSince > std::chrono::seconds(20)) {
            menu = largestWindow;
            shown = std::move(largest);
            looked = true;
        }
        if (looked) {
            x.tapKey(XK_Escape);
            x.sync();
            escaped = true;
        }
    };
    clickAt(kDriveRowX, kDriveRowY, 3);
    const bool closed = testsupport::pumpUntil([&] { return escaped && !popups(x.display()).count(menu); }, settle,
                                               std::chrono::seconds(40));
    host.onMasterIdle = nullptr;
    XSync(x.display(), False);
    XSetErrorHandler(previous);
    ASSERT_TRUE(menu) << "no menu showed";
    ASSERT_TRUE(looked);
    EXPECT_TRUE(closed) << "Escape left the menu open";
    fieldtest::matchReferencePicture(shown, kPicture, shown.at(1, 1) & 0xFFFFFF, kReferences);
}

// A click on the tree's drive row, then on rows of the folder view, shows
// each selected at once, though the press then waits out the double-click
// time for a second click; a double click on a folder's row still opens it.
TEST_F(PluginBrowserMenuRealInput, AClickOnAFolderRowShowsItSelectedAtOnce)
{
    clickAt(kBrowserButtonX, kHeaderButtonY);
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            int32_t w = 0, h = 0;
            return host.editorWindowSize(w, h) && h > kDriveRowY + 100 && editortest::hostedEditorShown(x, host) &&
                   rowDrawn(kDriveRowX, kDriveRowY);
        },
        settle))
        << "the tree never showed the drive's row";
    // And the page done with its layout: the picture stands still.
    editortest::shownInHost(host, settle);
    const auto shownAt = [&](int32_t ex, int32_t ey) {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        return ex < w && ey < h ? px[size_t(ey) * size_t(w) + size_t(ex)] & 0xFFFFFF : 0u;
    };
    const std::pair<int, int> origin = x.rootOrigin(Window(host.editorWindow()));
    const int32_t left = origin.first, top = origin.second;
    // The time from a click at (ex, ey) to X showing `selected` at (px, py).
    const auto clickShows = [&](int32_t ex, int32_t ey, int32_t px, int32_t py, uint32_t selected) {
        EXPECT_NE(shownAt(px, py), selected) << "selected before the click";
        x.waitPointerFree();
        x.moveTo(left + ex, top + ey);
        x.sync();
        editortest::delivered(x, settle);
        const auto start = editortest::PictureWatch::Clock::now();
        editortest::PictureWatch watch(
            Window(host.editorWindow()), px, py, 1, 1,
            [selected](const std::vector<uint32_t>& shown, int32_t, int32_t) { return shown[0] == selected; }, start);
        x.click();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return watch.done(); }, settle));
        editortest::delivered(x, settle);
        return watch.elapsedMs();
    };
    // In the tree the row below the drive's, then the drive's, which lists
    // the drive's folders.
    // A press that waited out the double-click time (500 ms) first shows
    // every row that late; a busy machine makes one or another late: the
    // quickest of the clicks tells.
    double quickest = 1e9;
    for (const int32_t treeY : {kDriveRowY + kTreeRowHeight, kDriveRowY}) {
        const double ms = clickShows(kDriveRowX, treeY, kTreeFillX, treeY - 6, kTreeSelection);
        EXPECT_GE(ms, 0.0) << "the tree's row at " << treeY << " never showed selected: " << std::hex
                           << shownAt(kTreeFillX, treeY - 6);
        quickest = std::min(quickest, ms);
    }
    EXPECT_LT(quickest, 400.0) << "the tree's rows";
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowDrawn(kFolderNameX, folderRowY(2)); }, settle))
        << "the folder view never listed the drive";
    editortest::shownInHost(host, settle);
    quickest = 1e9;
    for (const int32_t row : {1, 2, 1}) {
        const int32_t frameY = folderRowY(row) - 2;
        const double ms = clickShows(kFolderNameX, folderRowY(row), kFolderFrameX, frameY, kFolderSelection);
        EXPECT_GE(ms, 0.0) << "row " << row << " never showed selected: " << std::hex << shownAt(kFolderFrameX, frameY);
        quickest = std::min(quickest, ms);
    }
    EXPECT_LT(quickest, 400.0) << "the folder view's rows";
    // The double click opens the folder: the view's title names it.
    const auto title = [&] {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        std::vector<uint32_t> strip;
        for (int32_t ey = kFolderTitleTop; ey < kFolderTitleTop + 14 && ey < h; ++ey)
            for (int32_t ex = kFolderTitleLeft; ex < kFolderTitleLeft + 250 && ex < w; ++ex)
                strip.push_back(px[size_t(ey) * size_t(w) + size_t(ex)]);
        return strip;
    };
    const std::vector<uint32_t> drive = title();
    x.waitPointerFree();
    x.moveTo(left + kFolderNameX, top + folderRowY(2));
    x.sync();
    editortest::delivered(x, settle);
    x.doubleClick();
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return title() != drive; }, settle)) << "the folder never opened";
}

} // namespace pluginbrowsermenu
