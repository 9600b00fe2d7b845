// The program menu of a row of the Global page in the built Tessel.so, in
// the test host's window, opened by the real pointer (with a window manager
// and without): its 128 programs stand in columns as tall as the screen
// holds, then the rest in the last one, never a full column, a few
// entries, a full column again. Read from what X shows.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/gui/window/UKeyCode.h"
#include "platform/draw/Bitmap.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/browser/PluginBrowserPage.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/XTestInput.h"

namespace programmenucolumnsrealinput {

// Row 1's program menu: the page at 52, the rows at (36, 56) in it, the menu at 188 in a row, 140 x 18.
constexpr int32_t kProgramMenuX = 36 + 188 + 70, kProgramMenuY = 52 + 56 + 10;
constexpr int32_t kPrograms = 128;

// The shown pop-up menu's window (override-redirect, taller than a tip), 0 when none shows.
Window shownMenu(Display* d)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect && a.height > 40)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

platform::Bitmap pictureOf(Display* d, Window w)
{
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    platform::Bitmap out(std::max(1, a.width), std::max(1, a.height));
    if (XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
        for (int32_t y = 0; y < a.height; ++y)
            for (int32_t x = 0; x < a.width; ++x)
                out.at(x, y) = uint32_t(XGetPixel(image, x, y)) | 0xFF000000u;
        XDestroyImage(image);
    }
    return out;
}

// Runs of indices where `inked` holds, merged over gaps shorter than `gap`.
std::vector<std::pair<int32_t, int32_t>> runs(const std::vector<bool>& inked, int32_t gap)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < int32_t(inked.size()); ++i) {
        if (!inked[size_t(i)])
            continue;
        if (!out.empty() && i - out.back().second <= gap)
            out.back().second = i + 1;
        else
            out.push_back({i, i + 1});
    }
    return out;
}

// The entries in each column of a menu's picture: text stands out from the
// menu's ground and from the highlight's (the two commonest colours);
// columns lie apart by the check and arrow margins, entries by their rows'
// leading.
std::vector<int32_t> entriesPerColumn(const platform::Bitmap& menu)
{
    std::map<uint32_t, int32_t> counts;
    for (int32_t y = 2; y < menu.height() - 2; ++y)
        for (int32_t x = 2; x < menu.width() - 2; ++x)
            ++counts[menu.at(x, y) & 0xFFFFFF];
    std::vector<std::pair<int32_t, uint32_t>> byCount;
    for (const auto& [colour, n] : counts)
        byCount.push_back({n, colour});
    std::sort(byCount.rbegin(), byCount.rend());
    const uint32_t ground = byCount[0].second, highlight = byCount.size() > 1 ? byCount[1].second : ground;
    const auto far = [](uint32_t a, uint32_t b) {
        int32_t d = 0;
        for (int32_t shift : {0, 8, 16})
            d = std::max(d, std::abs(int32_t(a >> shift & 0xFF) - int32_t(b >> shift & 0xFF)));
        return d > 60;
    };
    const auto ink = [&](int32_t x, int32_t y) {
        const uint32_t c = menu.at(x, y) & 0xFFFFFF;
        return far(c, ground) && far(c, highlight);
    };
    std::vector<bool> columnsInked(size_t(menu.width()), false);
    for (int32_t x = 2; x < menu.width() - 2; ++x)
        for (int32_t y = 2; y < menu.height() - 2 && !columnsInked[size_t(x)]; ++y)
            columnsInked[size_t(x)] = ink(x, y);
    std::vector<int32_t> entries;
    for (const auto& [left, right] : runs(columnsInked, 16)) {
        std::vector<bool> rowsInked(size_t(menu.height()), false);
        for (int32_t y = 2; y < menu.height() - 2; ++y)
            for (int32_t x = left; x < right && !rowsInked[size_t(y)]; ++x)
                rowsInked[size_t(y)] = ink(x, y);
        entries.push_back(int32_t(runs(rowsInked, 2).size()));
    }
    return entries;
}

class ProgramMenuColumns : public ::testing::Test, protected editortest::TesselInHost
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
        host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 5, nullptr, 0.0f); // F6: the Global page
        host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 5, nullptr, 0.0f);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
            << "the host's window never showed the full layout";
    }
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        if (host.editorWindow())
            host.closeEditor();
    }
};

TEST_F(ProgramMenuColumns, RealInputTheProgramListFillsWholeColumnsThenTheRest)
{
    platform::Bitmap picture(1, 1);
    bool taken = false;
    // From the menu's loop, once X shows it: its picture, then Escape.
    host.onMasterIdle = [&] {
        if (taken)
            return;
        const XErrorHandler previous = XSetErrorHandler(pluginbrowserpage::ignoreVanishedWindows);
        if (const Window w = shownMenu(x.display())) {
            // The loop paints between its idle calls: once two looks agree, X shows the whole menu.
            const platform::Bitmap first = pictureOf(x.display(), w);
            XSync(x.display(), False);
            platform::sleepMilliseconds(20);
            picture = pictureOf(x.display(), w);
            bool same = first.width() == picture.width() && first.height() == picture.height();
            for (int32_t y = 0; same && y < picture.height(); ++y)
                for (int32_t x0 = 0; same && x0 < picture.width(); ++x0)
                    same = first.at(x0, y) == picture.at(x0, y);
            if (same && picture.height() > 100) {
                taken = true;
                x.tapKey(XK_Escape);
                x.sync();
            }
        }
        XSetErrorHandler(previous);
    };
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.waitPointerFree();
    x.moveTo(left + kProgramMenuX, top + kProgramMenuY);
    editortest::delivered(x, settled);
    x.click();
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return taken && !shownMenu(x.display()); }, settled))
        << (taken ? "the menu stayed open after Escape" : "no menu showed");
    host.onMasterIdle = nullptr;
    ASSERT_TRUE(taken);

    const int32_t screenHeight = DisplayHeight(x.display(), DefaultScreen(x.display()));
    EXPECT_LE(picture.height(), screenHeight);
    const std::vector<int32_t> columns = entriesPerColumn(picture);
    std::string counts;
    int32_t total = 0;
    for (int32_t n : columns) {
        counts += std::to_string(n) + " ";
        total += n;
    }
    ASSERT_EQ(total, kPrograms) << counts;
    ASSERT_GE(columns.size(), 2u) << counts;
    const int32_t full = columns[0];
    EXPECT_EQ(int32_t(columns.size()), (kPrograms + full - 1) / full) << counts;
    for (size_t c = 1; c + 1 < columns.size(); ++c)
        EXPECT_EQ(columns[c], full) << counts;
    EXPECT_LE(columns.back(), full) << counts;
    fieldtest::matchReferencePicture(picture, "global-program-menu.png", picture.at(2, 2), "tests/fixtures/tessel-skin");
}

} // namespace programmenucolumnsrealinput
