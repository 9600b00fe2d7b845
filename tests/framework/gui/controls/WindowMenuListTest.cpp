// The window menu of the frame's bar: it lists the document windows (ten, the
// rest waiting), follows their titles, and its commands arrange and close them.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/window/XScreenshot.h"
#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Mdi.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace windowmenu {

// The timer's callback is a plain function and cannot capture anything, so the step a test wants
// run while a menu is open is left here.
std::function<void()> pendingStep;
void runPendingStep(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    // The timer repeats until it is killed. That comes first because the step may itself pump
    // messages, and the timer could then fire again in the middle of it.
    platform::killTimer(nullptr, id);
    if (auto s = std::move(pendingStep))
        s();
}

platform::IPoint centreOf(const platform::IRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Moves before pressing, so the pointer is already at the point when the button goes down, and
// releases in the same place.
void clickOn(platform::IPoint p)
{
    platform::injectMouseMove(p);
    platform::injectButton(1, true, p);
    platform::injectButton(1, false, p);
}

// Builds a frame-mode application with a File menu and the window menu on its bar. Tests open
// windows with doc(), send commands with choose(), and compare two views of the list: listing()
// reads the framework's menu, nativeListing() the platform's.
class WindowMenuList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        // The process id keeps test programs that run side by side apart, and the counter keeps
        // the tests within one program apart.
        name = "WindowMenu" + std::to_string(getpid()) + "x" + std::to_string(++runs);
        app = new UApplication(UController::kFrameMode, name.c_str(), false);
        // The controller is fetched after the application has been constructed, and the frame in
        // turn comes from the controller.
        controller = UController::getInstance();
        frame = controller->getFrameWindowHandle();
        ASSERT_TRUE(frame);
        platform::showWindow(frame, platform::SW_SHOWNORMAL);
        bar = new UMenuBar;
        auto* file = new UMenu("File");
        file->addItem("Quit", UApplication::kCommandQuit, app);
        bar->addMenu(file);
        ASSERT_TRUE(bar->createWindowMenu());
        EXPECT_FALSE(bar->createWindowMenu()) << "one window menu per bar";
        // The bar is complete, window menu included, before the controller gets it and it is
        // attached.
        controller->setMenuBar(bar);
        bar->attach(nullptr);
        menu = bar->getWindowMenu();
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override
    {
        // The list still holds windows that a test has closed itself, so each is looked up in the
        // document plane before it is closed.
        for (UWindow* w : std::vector<UWindow*>(open))
            if (alive(w))
                w->close();
        // The application goes while the window system still stands; test mode ends last.
        delete app;
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    void pump()
    {
        platform::Message m;
        // Only looks at the queue: the message stays there for processMessage() to take out, so
        // that it passes through the controller as in the running program. The loop ends when the
        // queue is empty.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    UDocWindow* doc(const std::string& title, const URect& r = URect(20, 20, 220, 170))
    {
        auto* w = new UDocWindow(r, UWindow::kWindowStyle, FString(title.c_str()));
        w->show();
        // Remembered so that TearDown can close whatever a test leaves open.
        open.push_back(w);
        return w;
    }
    bool alive(UWindow* w) const
    {
        UWindowPlane* plane = controller->getDesktop()->getPlane(UDesktop::kDocPlane);
        return plane->containsView(w);
    }
    // The titles of the window entries, in menu order; the overflow's windows' names after a "|".
    std::vector<std::string> listing() const
    {
        std::vector<std::string> out;
        // With windows present the first position holds the list's separator, which the test of
        // the tag skips. Titles are taken as they stand in the menu, so the indentation of windows
        // below others is part of them.
        for (int32_t i = menu->getFirstWindowEntry(); i < menu->countEntries(); ++i)
            if (UMenuItem* e = menu->getItem(i); e->getTag() == UWindowMenu::kWindowEntry)
                out.push_back(e->getTitle());
        if (!menu->getOverflow().empty()) {
            out.push_back("|");
            // Waiting windows have no entry, so their plain names are used, without indentation.
            for (UWindow* w : menu->getOverflow())
                out.push_back(w->getName().text());
        }
        return out;
    }
    // What the native menu shows of the window list.
    std::vector<std::string> nativeListing() const
    {
        std::vector<std::string> out;
        auto* native = static_cast<UWin32Menu*>(menu->getNativeMenu());
        const int32_t count = platform::getMenuItemCount(native->getHandle());
        // Relies on the native menu having the same positions as the framework's; the + 1 steps
        // over the separator. Without windows the count equals the first position and the result
        // is empty.
        for (int32_t i = menu->getFirstWindowEntry() + 1; i < count; ++i) {
            platform::MenuItemInfo info;
            platform::getMenuItemInfo(native->getHandle(), i, info);
            std::string text;
            for (char ch : info.text)
                if (ch != '&')
                    text += ch; // access characters are the bar's business
            out.push_back(text);
        }
        return out;
    }
    int32_t choose(int32_t tag)
    {
        // Through the frame, as the native bar sends it.
        UMenuItem* item = menu->findItem(tag);
        // A missing item is reported but does not stop the test; the command is then sent with the
        // number 0.
        EXPECT_NE(item, nullptr) << tag;
        platform::sendMessage(frame, platform::WM_COMMAND, platform::WParam(item ? item->getNativeID() : 0), 0);
        pump();
        return item ? item->getNativeID() : 0;
    }
    platform::IRect inClient(UWindow* w) const
    {
        // The window's rectangle is in screen coordinates. Taking off the screen position of the
        // client area's corner makes it comparable with the tiling rectangles, which start at (0,
        // 0).
        const platform::IRect r = platform::getWindowRect(w->getHandle());
        const platform::IPoint o = platform::clientToScreen(controller->getClientWindowHandle(), {0, 0});
        return {r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
    }

    testsupport::TempHome home;
    std::string name;
    // Shared by all tests, since the test library makes a new fixture object for each one.
    static inline int runs = 0;
    UApplication* app = nullptr;
    UController* controller = nullptr;
    platform::WindowHandle frame = nullptr;
    UMenuBar* bar = nullptr;
    UWindowMenu* menu = nullptr;
    std::vector<UWindow*> open;
};

TEST_F(WindowMenuList, FixedCommandsComeFirstAndTheMenuIsTheBarsLast)
{
    EXPECT_EQ(bar->getMenu(bar->countMenus() - 1), menu);
    EXPECT_STREQ(menu->getTitle(), "Window");
    EXPECT_TRUE(menu->getFlags() & UMenuItem::kFixedState);
    // Titles with their tags, in menu order. A separator appears as an item titled "~-~" with tag
    // 0, and the check of the target leaves it out. The nine rows make 9 the position where the
    // list of windows begins.
    const std::vector<std::pair<const char*, int32_t>> expected = {
        {"Close", -997},     {"Close All", -998}, {"Minimize All", -1000}, {"Restore All", -999},
        {"~-~", 0},          {"Tile Horizontally", -994}, {"Tile Vertically", -993}, {"Cascade", -992},
        {"~-~", 0},
    };
    ASSERT_EQ(menu->getFirstWindowEntry(), int32_t(expected.size()));
    ASSERT_EQ(menu->countEntries(), int32_t(expected.size())) << "no window, no list";
    for (size_t i = 0; i < expected.size(); ++i) {
        UMenuItem* e = menu->getItem(int32_t(i));
        EXPECT_STREQ(e->getTitle(), expected[i].first);
        EXPECT_EQ(e->getTag(), expected[i].second);
        if (expected[i].second)
            EXPECT_EQ(e->getTarget(), bar);
    }
}

TEST_F(WindowMenuList, AnEleventhWindowWaitsAndClosingOneListsIt)
{
    std::vector<UDocWindow*> docs;
    for (int i = 1; i <= 11; ++i)
        docs.push_back(doc("Doc " + std::to_string(i)));
    std::vector<std::string> tenListed;
    for (int i = 1; i <= 10; ++i)
        tenListed.push_back("Doc " + std::to_string(i));
    // Ten entries fit. The eleventh window gets none and shows up after the bar that listing()
    // puts in.
    std::vector<std::string> expected = tenListed;
    expected.insert(expected.end(), {"|", "Doc 11"});
    EXPECT_EQ(listing(), expected);
    EXPECT_TRUE(menu->getItem(menu->getFirstWindowEntry())->isSeparator()) << "a separator before the list";
    EXPECT_EQ(nativeListing(), tenListed);
    // An entry's target is its window, whereas the fixed commands go to the bar.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(menu->findWindowEntry(docs[size_t(i)])->getTarget(), docs[size_t(i)]);

    // Closing a listed window lists the one that waited, at the end.
    docs[2]->close();
    pump();
    expected = {"Doc 1", "Doc 2", "Doc 4", "Doc 5", "Doc 6", "Doc 7", "Doc 8", "Doc 9", "Doc 10", "Doc 11"};
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(nativeListing(), expected);

    // A waiting window that closes just leaves the overflow list.
    UDocWindow* twelfth = doc("Doc 12");
    EXPECT_EQ(menu->getOverflow(), std::vector<UWindow*>{twelfth});
    twelfth->close();
    pump();
    EXPECT_TRUE(menu->getOverflow().empty());
    EXPECT_EQ(listing(), expected);

    // Close All leaves the fixed commands only, without the list's separator.
    choose(UWindowMenu::kCloseAll);
    // "Doc 3" was closed earlier and simply counts as gone here too.
    for (UDocWindow* d : docs)
        EXPECT_FALSE(alive(d));
    EXPECT_TRUE(listing().empty());
    // Equal numbers mean that the separator at the first position has gone along with the entries.
    EXPECT_EQ(menu->countEntries(), menu->getFirstWindowEntry());
}

TEST_F(WindowMenuList, ARenamedWindowsEntryFollowsItsTitle)
{
    UDocWindow* a = doc("Alpha");
    doc("Beta");
    // No messages are pumped after this, so the menu, the native menu and the window's own title
    // have to change within the call.
    a->setTitle(FString("Alpha (changed)"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"Alpha (changed)", "Beta"}));
    EXPECT_EQ(nativeListing(), (std::vector<std::string>{"Alpha (changed)", "Beta"}));
    EXPECT_EQ(platform::getWindowText(a->getHandle()), "Alpha (changed)");
}

TEST_F(WindowMenuList, WindowsBelowOthersAreListedUnderThemIndented)
{
    // Windows of the window tree below the desktop, without native windows of their own.
    auto make = [&](const char* n) { return new UWindow(URect(0, 0, 100, 100), 0, FString(n)); };
    UDesktop* desktop = controller->getDesktop();
    UWindow* a = make("A");
    UWindow* b = make("B");
    UWindow* c = make("C");
    UWindow* d = make("D");
    UWindow* e = make("E");
    struct Step
    {
        UWindow* parent;
        UWindow* child;
        std::vector<std::string> expected;
    };
    // The steps build on each other. Each level below the desktop adds two spaces, and a window
    // stands after its parent and everything already listed below that parent.
    const Step steps[] = {
        {desktop, a, {"A"}},
        {a, b, {"A", "  B"}},
        {b, c, {"A", "  B", "    C"}},
        {a, d, {"A", "  B", "    C", "  D"}},
        {b, e, {"A", "  B", "    C", "    E", "  D"}}, // after the last window below B, before D
    };
    for (const Step& s : steps) {
        s.parent->addChildWindow(s.child);
        EXPECT_EQ(listing(), s.expected) << s.child->getName().text();
    }
    // The new title keeps the indentation of its level.
    c->setTitle(FString("C2"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"A", "  B", "    C2", "    E", "  D"}));

    // Full: a window that belongs inside the list pushes the last entry out to wait first in line.
    std::vector<UWindow*> more;
    // Five windows more bring the list to exactly ten entries, with nothing waiting yet.
    for (int i = 0; i < 5; ++i) {
        more.push_back(make(("M" + std::to_string(i)).c_str()));
        desktop->addChildWindow(more.back());
    }
    // The eleventh window belongs below B, so it goes in after "E" and before "D". That moves the
    // rest down by one and leaves no room for "M4".
    UWindow* f = make("F");
    b->addChildWindow(f);
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"A", "  B", "    C2", "    E", "    F", "  D", "M0", "M1", "M2", "M3", "|", "M4"}));
    // Leaving the tree takes the entry away and the waiting window comes back.
    b->removeChildWindow(f);
    EXPECT_EQ(listing(), (std::vector<std::string>{"A", "  B", "    C2", "    E", "  D", "M0", "M1", "M2", "M3", "M4"}));
    // Children go before their parents, and F, already out of the tree, goes first. These windows
    // were not made by doc(), so TearDown would not close them.
    for (UWindow* w : {f, e, d, c, b, a})
        w->destroy();
    for (UWindow* w : more)
        w->destroy();
    EXPECT_TRUE(listing().empty());
}

TEST_F(WindowMenuList, TileCascadeMinimizeRestoreAndCloseArrangeTheDocumentWindows)
{
    UDocWindow* a = doc("A", URect(10, 10, 110, 90));
    UDocWindow* b = doc("B", URect(30, 30, 130, 110));
    UDocWindow* c = doc("C", URect(50, 50, 150, 130));
    const platform::IRect area = platform::getClientRect(controller->getClientWindowHandle());
    // Three windows: one column of three rows horizontally, one row of three columns vertically.
    const int32_t w = area.right - area.left, h = area.bottom - area.top;
    struct Case
    {
        int32_t tag;
        std::vector<platform::IRect> expected; // from the left, then from the top
    };
    // The borders are computed as whole-number thirds, so neighbours share an edge and the last
    // one takes the remainder: a height of 100 gives rows 0 to 33, 33 to 66 and 66 to 100.
    const Case cases[] = {
        {UWindowMenu::kTileHorizontally, {{0, 0, w, h / 3}, {0, h / 3, w, 2 * h / 3}, {0, 2 * h / 3, w, h}}},
        {UWindowMenu::kTileVertically, {{0, 0, w / 3, h}, {w / 3, 0, 2 * w / 3, h}, {2 * w / 3, 0, w, h}}},
    };
    // Which window gets which place is left open; sorting by place compares the set of rectangles.
    // In one column all the left edges are equal and the top decides.
    auto byPlace = [](const platform::IRect& p, const platform::IRect& q) {
        return p.left != q.left ? p.left < q.left : p.top < q.top;
    };
    for (const Case& k : cases) {
        // Set again in each round, because the command before has restored the window.
        b->setMaximized(true);
        choose(k.tag);
        std::vector<platform::IRect> r = {inClient(a), inClient(b), inClient(c)};
        std::sort(r.begin(), r.end(), byPlace);
        EXPECT_EQ(r, k.expected) << k.tag;
        EXPECT_FALSE(b->isMaximized()) << "tiling restores a maximized window first";
    }
    choose(UWindowMenu::kCascade);
    std::vector<platform::IRect> r = {inClient(a), inClient(b), inClient(c)};
    std::sort(r.begin(), r.end(), [](const platform::IRect& p, const platform::IRect& q) { return p.left < q.left; });
    // A positive step rules out three windows on one spot, which would pass the two comparisons of
    // distances below.
    EXPECT_GT(r[1].left, r[0].left);
    EXPECT_EQ(r[1].left - r[0].left, r[1].top - r[0].top) << "each one step down and right";
    EXPECT_EQ(r[2].left - r[1].left, r[1].left - r[0].left);

    // Starts from a maximized window to show that minimizing ends that state as well.
    b->setMaximized(true);
    choose(UWindowMenu::kMinimizeAll);
    for (UDocWindow* w : {a, b, c}) {
        EXPECT_TRUE(w->isMinimized()) << w->getName().text();
        EXPECT_FALSE(w->isMaximized()) << w->getName().text();
    }
    choose(UWindowMenu::kRestoreAll);
    for (UDocWindow* w : {a, b, c})
        EXPECT_FALSE(w->isMinimized()) << w->getName().text();

    // Close: the active window only.
    controller->bringWindowToFront(b);
    pump();
    ASSERT_EQ(controller->getActiveWindow(), b);
    choose(UWindowMenu::kClose);
    EXPECT_FALSE(alive(b));
    EXPECT_TRUE(alive(a) && alive(c));
    EXPECT_EQ(listing(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(WindowMenuList, ChoosingAWindowsEntryWithTheMouseBringsItToTheFront)
{
    UDocWindow* a = doc("Alpha");
    doc("Beta");
    pump();
    // "Beta" was opened last and is in front, so the click has something to change.
    ASSERT_NE(controller->getDesktop()->getFrontDocWindow(), a);
    const int32_t windowTitle = bar->countMenus() - 1;
    platform::IRect title{};
    ASSERT_TRUE(platform::getMenuBarItemRect(frame, windowTitle, title));
    // Runs while the menu is open, because the entry has a place on the screen only then. The
    // captured locals are used by reference, so the step has to run before the test returns.
    pendingStep = [&] {
        platform::IRect entry{};
        auto* native = static_cast<UWin32Menu*>(menu->getNativeMenu());
        // The native menu is asked by position, so the window's entry is first turned into its
        // index.
        ASSERT_TRUE(platform::getMenuItemRect(native->getHandle(), menu->indexOfItem(menu->findWindowEntry(a)), entry));
        clickOn(centreOf(entry));
    };
    // The timer is set before the click: once the menu is open its own loop handles the input, and
    // only a timer gets the step run inside it.
    platform::setTimer(nullptr, 0, 10, runPendingStep);
    clickOn(centreOf(title));
    pump();
    EXPECT_EQ(controller->getDesktop()->getFrontDocWindow(), a);
    // The framework and the native document area must agree on the window in front.
    EXPECT_EQ(platform::sendMessage(controller->getClientWindowHandle(), platform::WM_MDIGETACTIVE, 0, 0),
              platform::LResult(a->getHandle()));
}

// What X shows while the window menu is open: the bar and the menu's window, as
// the window system drew them, listing the windows.
TEST_F(WindowMenuList, TheOpenWindowMenuShowsOnTheScreen)
{
    // A connection of the test's own, so the picture comes from the X server and not from what the
    // window system keeps.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "needs an X display";
    doc("First document");
    doc("Second document");
    pump();
    // Compares the pixels the window system keeps for a window with those X shows, and repeats
    // until they agree or the time is up, since drawing reaches the server with a delay. A failure
    // names the first pixel that differed in the last comparison.
    auto shows = [&](platform::WindowHandle w) -> ::testing::AssertionResult {
        Window xwin = Window(platform::nativeWindow(w));
        if (!xwin)
            return ::testing::AssertionFailure() << "no X window";
        // Stays as it is when the window never became viewable or gave no image, so the failure
        // still says why.
        std::string difference = "no image";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            platform::pumpPending();
            XSync(display, False);
            // XGetImage raises an error for a window that is not viewable. The continue goes to
            // the loop's condition, so the deadline holds on this path too.
            if (!xscreenshot::viewable(display, xwin))
                continue;
            platform::Bitmap kept = platform::readPixels(w);
            XImage* image =
                XGetImage(display, xwin, 0, 0, unsigned(kept.width()), unsigned(kept.height()), AllPlanes, ZPixmap);
            if (!image)
                continue;
            difference.clear();
            // Both loops end at the first difference, so the text names that pixel and an empty
            // text means that all agree.
            for (int32_t y = 0; y < kept.height() && difference.empty(); ++y)
                for (int32_t x = 0; x < kept.width() && difference.empty(); ++x)
                    if ((uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF) != (kept.at(x, y) & 0xFFFFFF))
                        difference = "differs at " + std::to_string(x) + "," + std::to_string(y);
            XDestroyImage(image);
            if (difference.empty())
                return ::testing::AssertionSuccess();
            usleep(5000);
        } while (std::chrono::steady_clock::now() < deadline);
        return ::testing::AssertionFailure() << difference;
    };
    platform::IRect title{};
    ASSERT_TRUE(platform::getMenuBarItemRect(frame, bar->countMenus() - 1, title));
    // A failed ASSERT in the step leaves just the step, and a step that did not run reports
    // nothing; this flag shows the test that the step got to its checks' end.
    bool checked = false;
    pendingStep = [&] {
        platform::WindowHandle popup = platform::trackedMenuWindow();
        ASSERT_TRUE(popup);
        EXPECT_TRUE(shows(platform::menuBarWindow(frame)));
        EXPECT_TRUE(shows(popup));
        // The list's rows hold drawn text: more than the menu's background in each.
        platform::Bitmap pixels = platform::readPixels(popup);
        // Item rectangles are in screen coordinates while the picture starts at the popup's
        // corner, so this origin is taken off each point.
        const platform::IPoint origin = platform::clientToScreen(popup, {0, 0});
        auto* native = static_cast<UWin32Menu*>(menu->getNativeMenu());
        for (int32_t i = menu->getFirstWindowEntry() + 1; i < menu->countEntries(); ++i) {
            platform::IRect row{};
            ASSERT_TRUE(platform::getMenuItemRect(native->getHandle(), i, row));
            // Sampled near the right end of the row itself, so a row drawn on a different
            // background is still measured against its own.
            const uint32_t background = pixels.at(row.right - 2 - origin.x, row.top + 1 - origin.y) & 0xFFFFFF;
            int32_t inked = 0;
            for (int32_t y = row.top; y < row.bottom; ++y)
                for (int32_t x = row.left; x < row.right; ++x)
                    inked += (pixels.at(x - origin.x, y - origin.y) & 0xFFFFFF) != background;
            EXPECT_GT(inked, 20) << "row " << i;
        }
        checked = true;
        // The first Escape closes the menu, the second leaves the bar.
        for (int i = 0; i < 2; ++i) {
            platform::injectKey(platform::VK_ESCAPE, true);
            platform::injectKey(platform::VK_ESCAPE, false);
        }
    };
    platform::setTimer(nullptr, 0, 10, runPendingStep);
    clickOn(centreOf(title));
    pump();
    EXPECT_TRUE(checked);
    // The step compares through this connection, so it is closed only after the pump has run it.
    XCloseDisplay(display);
}

} // namespace windowmenu
