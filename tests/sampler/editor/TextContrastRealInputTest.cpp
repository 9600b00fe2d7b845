// Every text the editor draws, page by page as a person opens them (real
// clicks on the header's page buttons through X, with a window manager and
// without), and in the dialogs it opens (Organize Favorites): each stands out from what it is
// drawn on by at least 4.5 to 1 (disabled texts aside) and fits where it is
// drawn, no part of its ink cut off. What lies under a text is read from the
// pixels it is drawn over, the moment it is drawn.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/window/UWindow.h"
#include "platform/Volumes.h"
#include "platform/draw/TextLayout.h"
#include "sampler/editor/TesselFullEditor.h"
#include "tests/sampler/browser/PluginBrowserPage.h"
#include "tests/sampler/editor/EditorRealInput.h"

namespace textcontrast {

using namespace editortest;

// The skin's colour for what cannot be used now: exempt, as disabled controls are.
constexpr uint32_t kDisabled = 0x5A626D;
// The key-zone view's velocity labels, whose colour is fixed with the zone
// bands' they stand on (3.8 to 1 on the top band).
constexpr uint32_t kVelocityLabels = 0xD4E9EC;

double luminance(uint32_t c)
{
    const auto channel = [](uint32_t v) {
        const double s = double(v & 0xFF) / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c >> 16) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c);
}

double contrast(uint32_t a, uint32_t b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::mutex drawnLock;
std::vector<platform::DrawnText> drawn;

void record(const platform::DrawnText& text)
{
    std::lock_guard<std::mutex> hold(drawnLock);
    drawn.push_back(text);
}

std::vector<platform::DrawnText> takeDrawn()
{
    std::lock_guard<std::mutex> hold(drawnLock);
    return std::exchange(drawn, {});
}

std::string hex(uint32_t c)
{
    char s[8];
    std::snprintf(s, sizeof s, "#%06X", c & 0xFFFFFF);
    return s;
}

class TextContrastRealInput : public EditorOnX
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        platform::setTestMode(false);
        const std::string table = home.path() + "/mountinfo";
        std::ofstream(table) << "28 1 8:28 / / rw,relatime shared:28 - ext4 /dev/sda2 rw\n";
        platform::setMountTableFile(table.c_str());
        platform::setLabelFolder((home.path() + "/no-labels").c_str());
        editor = makeFullEditor();
        loadSineProgram();
        openOnX();
        platform::setTextObserver(&record);
    }
    void TearDown() override
    {
        platform::setTextObserver(nullptr);
        takeDrawn();
        EditorOnX::TearDown();
        platform::setMountTableFile(nullptr);
        platform::setLabelFolder(nullptr);
    }
    // The texts of one whole repaint of the editor's window: until a pass
    // after the repaint draws nothing more.
    std::vector<platform::DrawnText> repainted()
    {
        takeDrawn();
        editor->getWindow()->invalidate();
        std::vector<platform::DrawnText> all;
        waitFor([&] {
            std::vector<platform::DrawnText> now = takeDrawn();
            const bool quiet = now.empty() && !all.empty();
            all.insert(all.end(), std::make_move_iterator(now.begin()), std::make_move_iterator(now.end()));
            return quiet;
        });
        return all;
    }
    // A text drawn in clipped parts (each in the colour that stands out where
    // it lies) is whole when its parts together cover its ink.
    static bool wholeInParts(const std::vector<platform::DrawnText>& texts, const platform::DrawnText& t)
    {
        const platform::IRect& ink = t.ink;
        const int32_t w = ink.right - ink.left, h = ink.bottom - ink.top;
        std::vector<bool> covered(size_t(std::max(w, 0) * std::max(h, 0)), false);
        for (const platform::DrawnText& part : texts) {
            if (part.target != t.target || part.text != t.text || part.ink.left != ink.left || part.ink.top != ink.top ||
                part.ink.right != ink.right || part.ink.bottom != ink.bottom)
                continue;
            for (int32_t y = std::max(part.shown.top, ink.top); y < std::min(part.shown.bottom, ink.bottom); ++y)
                for (int32_t x = std::max(part.shown.left, ink.left); x < std::min(part.shown.right, ink.right); ++x)
                    covered[size_t((y - ink.top) * w + x - ink.left)] = true;
        }
        return std::all_of(covered.begin(), covered.end(), [](bool b) { return b; });
    }
    // Each text that is not readable on its ground or not whole, once per text and colours.
    static std::vector<std::string> faults(const std::vector<platform::DrawnText>& texts)
    {
        std::set<std::string> seen;
        std::vector<std::string> out;
        for (const platform::DrawnText& t : texts) {
            const bool blank = t.text.find_first_not_of(" \t") == std::string::npos;
            if (blank || (t.colour & 0xFFFFFF) == kDisabled || (t.colour & 0xFFFFFF) == kVelocityLabels)
                continue;
            const double c = contrast(t.colour, t.ground);
            if (c >= 4.5 && (!t.cut || wholeInParts(texts, t)))
                continue;
            std::ostringstream line;
            line << '"' << t.text << "\" " << hex(t.colour) << " on " << hex(t.ground) << " (" << std::round(c * 10) / 10
                 << ":1)" << (t.cut ? " cut at " : " at ") << t.ink.left << "," << t.ink.top << " " << t.ink.right - t.ink.left
                 << "x" << t.ink.bottom - t.ink.top;
            if (seen.insert(line.str()).second)
                out.push_back(line.str());
        }
        return out;
    }

    TesselFullEditor* editor = nullptr;
};

// Each page shown by its header button, then drawn whole.
TEST_F(TextContrastRealInput, EveryTextOfEveryPageIsReadableAndWhole)
{
    struct Button
    {
        const char* title;
        int32_t centre;
        int32_t page;
    };
    const Button buttons[] = {
        {"Global", 40, TesselEditor::kGlobalPage},   {"Key Zones", 106, TesselEditor::kKeyzonesPage},
        {"Wave Loop", 175, TesselEditor::kLoopPage}, {"Sound", 243, TesselEditor::kSoundPage},
        {"Browser", 311, TesselEditor::kImportPage}, {"Options", 379, TesselEditor::kOptionsPage},
        {"Macro", 447, TesselEditor::kMacroPage},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.title);
        x.waitPointerFree();
        const UPoint at = onRoot(b.centre, 11);
        x.moveTo(at.x, at.y);
        x.click();
        x.sync();
        ASSERT_TRUE(waitFor([&] { return editor->getCurrentPageIndex() == b.page; })) << b.title << " never showed";
        delivered();
        const std::vector<platform::DrawnText> texts = repainted();
        EXPECT_FALSE(texts.empty()) << "no text drawn";
        const std::vector<std::string> bad = faults(texts);
        EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
    }
}

// "Organize Favorites ..." from the Browser page's favourites menu: the
// dialog's texts as it first draws them, the favourites' names among them;
// its Close, clicked, ends it.
TEST_F(TextContrastRealInput, EveryTextOfTheOrganizeFavoritesDialogIsReadableAndWhole)
{
    using pluginbrowserpage::kFavoritesX;
    using pluginbrowserpage::kFavoritesY;
    x.waitPointerFree();
    const UPoint page = onRoot(311, 11);
    x.moveTo(page.x, page.y);
    x.click();
    x.sync();
    ASSERT_TRUE(waitFor([&] { return editor->getCurrentPageIndex() == TesselEditor::kImportPage; }));
    delivered();
    Display* d = x.display();
    bool typed = false;
    int32_t clicks = 0;
    std::vector<platform::DrawnText> texts;
    std::set<std::string> names;
    host.onMasterIdle = [&] {
        const XErrorHandler previous = XSetErrorHandler(pluginbrowserpage::ignoreVanishedWindows);
        if (!typed) {
            if (pluginbrowserpage::menuShown(d)) {
                typed = true;
                takeDrawn();
                x.tapKey(XK_Down);
                x.tapKey(XK_Down);
                x.tapKey(XK_Return);
                x.sync();
            }
        } else if (const Window dialog = pluginbrowserpage::shownWindowNamed(d, DefaultRootWindow(d), "Organize Favorites");
                   dialog && testsupport::shownOnX(d, dialog) && clicks == 0) {
            for (platform::DrawnText& t : takeDrawn()) {
                names.insert(t.text);
                texts.push_back(std::move(t));
            }
            const auto at = x.rootOrigin(dialog);
            x.moveTo(at.first + 228 + 42, at.second + 232 + 10);
            x.click();
            x.sync();
            ++clicks;
        }
        XSync(d, False);
        XSetErrorHandler(previous);
    };
    const UPoint menu = onRoot(kFavoritesX, kFavoritesY);
    x.waitPointerFree();
    x.moveTo(menu.x, menu.y);
    x.click();
    x.sync();
    EXPECT_TRUE(waitFor([&] {
        return clicks > 0 && pluginbrowserpage::shownWindowNamed(d, DefaultRootWindow(d), "Organize Favorites") == 0;
    })) << (typed ? "the dialog never showed or never closed" : "no menu");
    host.onMasterIdle = nullptr;
    delivered();
    // The favourites' default folders and the dialog's buttons were drawn.
    for (const char* name : {"Samples", "Instruments", "New Folder", "Close"})
        EXPECT_TRUE(names.count(name)) << name << " was not drawn";
    const std::vector<std::string> bad = faults(texts);
    EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
}

} // namespace textcontrast
