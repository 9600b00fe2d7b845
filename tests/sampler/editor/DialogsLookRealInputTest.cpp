// The dialogs the built Tessel.so opens from its editor in the test host's
// window, reached as a person reaches them (the real pointer and keys
// through X, with a window manager and without): each takes the skin's
// palette, its texts stand out from what they are drawn on, and it opens
// centred on the editor wherever the host put its window. What X shows.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/draw/Bitmap.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/browser/PluginBrowserPage.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/editor/ImportTestSupport.h"
#include "tests/support/XTestInput.h"
#include "tests/support/XWindows.h"

namespace dialogslookrealinput {

constexpr const char* kReferences = "tests/fixtures/tessel-skin";
// The header's "Key Zones" page button; a point of the page's map, where a
// right click opens the program's menu.
constexpr int32_t kPageButtonX = 108, kPageButtonY = 12;
constexpr int32_t kMapX = 148 + 300, kMapY = 88 + 200;
// The program's menu: its title, New Folder, Load Folder(s)..., Save Program..., Load Program(s)...
constexpr int32_t kDownsToLoadProgram = 5;
// Its "Import Sample(s) (key)..." past the Archive submenu.
constexpr int32_t kDownsToImportSample = kDownsToLoadProgram + 2;
// The Browser page's "Scan..." button; Cancel in the scan dialog it opens.
constexpr int32_t kScanX = pluginbrowserpage::kBodyLeft + 380 + 28, kScanY = pluginbrowserpage::kBodyTop + 8 + 10;
constexpr int32_t kScanCancelX = 332 + 40, kScanCancelY = 122 + 10;
// The skin's palette where the file dialog draws.
constexpr uint32_t kDialogBack = 0x252930, kListBack = 0x14171B;

// WCAG's contrast of two colours (0xRRGGBB): 1 to 21.
double contrast(uint32_t a, uint32_t b)
{
    const auto luminance = [](uint32_t c) {
        const auto channel = [](uint32_t v) {
            const double s = double(v & 0xFF) / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c >> 16) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text drawn in the area with what it is drawn on: the
// area's most frequent colour is the background, the pixel that differs
// from it most is the text's own colour (its edges are blended); 0 for an
// area with nothing drawn in it.
double textContrast(const platform::Bitmap& picture, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    std::map<uint32_t, int32_t> counts;
    for (int32_t y = std::max(0, top); y < std::min(bottom, picture.height()); ++y)
        for (int32_t x = std::max(0, left); x < std::min(right, picture.width()); ++x)
            ++counts[picture.at(x, y) & 0xFFFFFF];
    if (counts.size() < 2)
        return 0.0;
    const uint32_t back =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double best = 0.0;
    for (const auto& [colour, n] : counts)
        best = std::max(best, contrast(colour, back));
    return best;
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

platform::Bitmap part(const platform::Bitmap& whole, int32_t left, int32_t top, int32_t width, int32_t height)
{
    platform::Bitmap out(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            out.at(x, y) = left + x < whole.width() && top + y < whole.height() ? whole.at(left + x, top + y) : 0;
    return out;
}

using testsupport::shownWindowStarting;

struct Rect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t middleX() const { return (left + right) / 2; }
    int32_t middleY() const { return (top + bottom) / 2; }
};

class DialogsLookRealInput : public ::testing::Test, protected editortest::TesselInHost
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, 512);
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
    }
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        if (host.editorWindow())
            host.closeEditor();
        ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    }
    Rect onRoot(Window w)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x.display(), w, &a))
            return {};
        const auto [left, top] = x.rootOrigin(w);
        return {left, top, left + a.width, top + a.height};
    }
    Rect editorOnRoot() { return onRoot(Window(host.editorWindow())); }
    // The host moves its window, as a user or a window manager does.
    void moveHostTo(int32_t left, int32_t top)
    {
        XMoveWindow(x.display(), Window(host.editorWindow()), left, top);
        XSync(x.display(), False);
        // Under a window manager the frame goes there, the window inside it;
        // until then a click would land where the window was.
        const std::pair<int, int> to{left, top};
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return x.topLevelOrigin(Window(host.editorWindow())) == to; }, settled))
            << "the host's window is at " << editorOnRoot().left << ", " << editorOnRoot().top;
        editortest::delivered(x, settled);
    }
    // Centred on the editor (a window manager's frame around it moves it by its title's height at most).
    void expectCentredOnEditor(const Rect& dialog)
    {
        const Rect e = editorOnRoot();
        EXPECT_NEAR(dialog.middleX(), e.middleX(), 8) << dialog.left << ", " << dialog.top;
        EXPECT_NEAR(dialog.middleY(), e.middleY(), 30) << dialog.left << ", " << dialog.top;
    }
    void clickOnEditor(int32_t ex, int32_t ey, unsigned button = 1)
    {
        const Rect e = editorOnRoot();
        x.waitPointerFree();
        x.moveTo(e.left + ex, e.top + ey);
        editortest::delivered(x, settled);
        x.click(button);
        x.sync();
    }
    // The program's menu opened by a right click on the key-zone map and
    // the entry `downs` rows down chosen by the keys, from the menu's loop
    // once X shows it; then `inDialog` runs from the idle calls of the
    // dialog's loop until it answers true.
    // A dialog still open 20 seconds after the menu's entry is closed as its
    // window manager's close button closes it: the test fails, the loop ends.
    void chooseFromProgramMenu(int32_t downs, const std::function<bool()>& inDialog, const char* title)
    {
        runDialog([&] { clickOnEditor(kMapX, kMapY, 3); }, downs, inDialog, title);
    }
    // As above, the dialog opened by `open`: through the program's menu
    // (`downs` rows down), or at once where `downs` is negative.
    void runDialog(const std::function<void()>& open, int32_t downs, const std::function<bool()>& inDialog,
                   const char* title)
    {
        bool typed = downs < 0, done = false, closed = false;
        std::chrono::steady_clock::time_point chosen = std::chrono::steady_clock::now();
        host.onMasterIdle = [&] {
            if (done)
                return;
            const XErrorHandler previous = XSetErrorHandler(pluginbrowserpage::ignoreVanishedWindows);
            if (!typed) {
                if (pluginbrowserpage::menuShown(x.display())) {
                    typed = true;
                    chosen = std::chrono::steady_clock::now();
                    for (int32_t i = 0; i < downs; ++i)
                        x.tapKey(XK_Down);
                    x.tapKey(XK_Return);
                    x.sync();
                }
            } else {
                done = inDialog();
                Display* d = x.display();
                if (!done && !closed && std::chrono::steady_clock::now() - chosen > std::chrono::seconds(20)) {
                    closed = true;
                    if (const Window w = shownWindowStarting(d, DefaultRootWindow(d), title)) {
                        XEvent close{};
                        close.xclient.type = ClientMessage;
                        close.xclient.window = w;
                        close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
                        close.xclient.format = 32;
                        close.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
                        close.xclient.data.l[1] = CurrentTime;
                        XSendEvent(d, w, False, NoEventMask, &close);
                    }
                    ADD_FAILURE() << "the dialog \"" << title << "\" was still open after 20 seconds";
                    done = true;
                }
            }
            XSync(x.display(), False);
            XSetErrorHandler(previous);
        };
        open();
        // Once the dialog's loop has ended the host's idle is no longer asked for: asked here.
        EXPECT_TRUE(testsupport::pumpUntil([&] { return done || (typed && (done = inDialog())); }, settled)) << (typed ? "the dialog never ended" : "no menu");
        host.onMasterIdle = nullptr;
        editortest::delivered(x, settled);
    }
};

// "Load Program(s)..." from the program's menu, with the host's window away
// from the screen's middle: the file dialog opens centred on the editor,
// drawn in the skin's colours (the dialog's panel, the list's dark ground),
// its labels readable on them; Cancel, clicked, ends it.
TEST_F(DialogsLookRealInput, RealInputTheFileDialogTakesTheSkinsColoursAndOpensCentredOnTheEditor)
{
    moveHostTo(24, 32);
    clickOnEditor(kPageButtonX, kPageButtonY);
    editortest::delivered(x, settled);
    Display* d = x.display();
    platform::Bitmap picture, last;
    Rect dialog;
    int32_t clicks = 0;
    chooseFromProgramMenu(kDownsToLoadProgram, [&] {
        const Window w = shownWindowStarting(d, DefaultRootWindow(d), "Load Program(s)...");
        if (!w) // gone: ended by Cancel
            return clicks > 0;
        // Clicked once: the dialog's end is awaited.
        if (clicks > 0 || !testsupport::shownOnX(d, w))
            return false;
        // Painted once two looks agree.
        platform::Bitmap now = pictureOf(d, w);
        const bool same = now.width() == last.width() && now.height() == last.height() &&
                          fieldtest::comparePictures(now, last, 0).differing == 0;
        last = now;
        if (!same)
            return false;
        picture = now;
        dialog = onRoot(w);
        // Cancel, below the Open button at the dialog's right.
        x.moveTo(dialog.left + 451, dialog.top + 265);
        x.click();
        x.sync();
        ++clicks;
        return false;
    }, "Load Program(s)...");
    ASSERT_GT(clicks, 0) << "the file dialog never showed";
    ASSERT_GE(picture.width(), 500);
    ASSERT_GE(picture.height(), 284);

    // The skin's colours, not the system's light grey and white.
    EXPECT_EQ(picture.at(4, 30) & 0xFFFFFF, kDialogBack) << std::hex << (picture.at(4, 30) & 0xFFFFFF);
    EXPECT_EQ(picture.at(250, 200) & 0xFFFFFF, kListBack) << std::hex << (picture.at(250, 200) & 0xFFFFFF);
    // The labels, the type's name and the buttons' titles readable.
    const struct
    {
        const char* what;
        int32_t left, top, right, bottom;
    } texts[] = {{"Look in:", 8, 10, 96, 26},   {"File name:", 8, 232, 96, 248}, {"Files of type:", 8, 258, 96, 274},
                 {"the type", 104, 256, 380, 274}, {"Open", 414, 230, 488, 248},   {"Cancel", 414, 256, 488, 274}};
    for (const auto& t : texts)
        EXPECT_GE(textContrast(picture, t.left, t.top, t.right, t.bottom), 4.5) << t.what;
    // The name, type and button rows as the person sees them.
    const platform::Bitmap rows = part(picture, 0, 224, 500, 60);
    fieldtest::matchReferencePicture(rows, "dialog-load-program.png", kDialogBack, kReferences);

    expectCentredOnEditor(dialog);
}

// The Mapping dialog of "Import Sample(s)" (a wave's path typed into the
// file dialog, Return) and the scan dialog of the Browser page's "Scan...",
// with the host's window away from the screen's middle: each opens centred
// on the editor, not at the screen's corner; Escape ends the first, Cancel
// clicked the second.
TEST_F(DialogsLookRealInput, RealInputTheMappingAndScanDialogsOpenCentredOnTheEditor)
{
    const std::string wave = editortest::writePeriodWave(std::filesystem::path(home.path()) / "one.wav", 50);
    moveHostTo(24, 32);
    clickOnEditor(kPageButtonX, kPageButtonY);
    editortest::delivered(x, settled);
    Display* d = x.display();
    Rect mapping;
    bool typed = false;
    chooseFromProgramMenu(kDownsToImportSample, [&] {
        if (!typed) {
            const Window files = shownWindowStarting(d, DefaultRootWindow(d), "Import Sample(s) into");
            if (!files || !testsupport::shownOnX(d, files) ||
                !(testsupport::windowManagerName().empty() || testsupport::hasFocusOnX(d, files)))
                return false;
            // The file name field has the keyboard.
            if (testsupport::windowManagerName().empty()) {
                const Rect r = onRoot(files);
                x.moveTo(r.middleX(), r.middleY());
            }
            EXPECT_TRUE(x.typeText(wave));
            x.tapKey(XK_Return);
            x.sync();
            typed = true;
            return false;
        }
        const Window w = shownWindowStarting(d, DefaultRootWindow(d), "Mapping");
        if (!w) // gone: ended by Escape
            return mapping.right > 0;
        if (mapping.right > 0 || !testsupport::shownOnX(d, w) ||
            !(testsupport::windowManagerName().empty() || testsupport::hasFocusOnX(d, w)))
            return false;
        mapping = onRoot(w);
        if (testsupport::windowManagerName().empty())
            x.moveTo(mapping.middleX(), mapping.middleY());
        x.tapKey(XK_Escape);
        x.sync();
        return false;
    }, "Mapping");
    ASSERT_GT(mapping.right, 0) << "the Mapping dialog never showed";
    {
        SCOPED_TRACE("the Mapping dialog");
        expectCentredOnEditor(mapping);
    }

    clickOnEditor(pluginbrowserpage::kBrowserButtonX, pluginbrowserpage::kHeaderButtonY);
    editortest::delivered(x, settled);
    Rect scan;
    runDialog([&] { clickOnEditor(kScanX, kScanY); }, -1, [&] {
        const Window w = shownWindowStarting(d, DefaultRootWindow(d), "Auto Browse");
        if (!w) // gone: ended by Cancel
            return scan.right > 0;
        if (scan.right > 0 || !testsupport::shownOnX(d, w))
            return false;
        scan = onRoot(w);
        x.moveTo(scan.left + kScanCancelX, scan.top + kScanCancelY);
        x.click();
        x.sync();
        return false;
    }, "Auto Browse");
    ASSERT_GT(scan.right, 0) << "the scan dialog never showed";
    SCOPED_TRACE("the scan dialog");
    expectCentredOnEditor(scan);
}

} // namespace dialogslookrealinput
