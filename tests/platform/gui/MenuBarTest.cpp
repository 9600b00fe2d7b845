/*
 * Drives a window's menu bar with injected mouse and key input and checks the messages, rectangles
 * and pixels that result. A recording window procedure appends menu, command and size messages to
 * a shared trace, which commands() filters down to the chosen ids. The fixture builds the bar but
 * leaves it unattached, so a test calls setMenu before it asks for title rectangles. Key sequences
 * are queued and then pumped, while mouse scenarios go through run(), whose timer performs later
 * steps as the menu is tracked. The trace grows until it is cleared, so the last clear decides
 * what a check sees.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/MenuTestSupport.h"

namespace menubartest {

using namespace platform;
using namespace menutest;

namespace menubar_test {

std::vector<Message> trace;
// Keys that reached the frame itself, not the bar.
std::vector<WParam> framesKeys;
// Owner-drawn titles: the width the frame gives them and the colour it paints.
int32_t ownerWidth = 0;
ColorRef ownerColour = makeColorRef(255, 0, 0);

// Recorded messages still go on to defWindowProc. Only the measuring and drawing of owner-drawn
// titles end here, with 1 as the answer for a handled message.
LResult frameProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    if (msg == WM_KEYDOWN)
        framesKeys.push_back(wp);
    if (msg == WM_INITMENU || msg == WM_INITMENUPOPUP || msg == WM_MENUSELECT || msg == WM_COMMAND ||
        msg == WM_SIZE) {
        Message m;
        m.message = msg;
        m.wParam = wp;
        m.lParam = lp;
        trace.push_back(m);
    }
    // With ownerWidth at 0 the request falls through to the default handling.
    if (msg == WM_MEASUREITEM && ownerWidth) {
        auto* size = reinterpret_cast<MeasureItem*>(lp);
        size->width = ownerWidth;
        size->height = kMenuBarHeight;
        return 1;
    }
    if (msg == WM_DRAWITEM) {
        auto* draw = reinterpret_cast<DrawItem*>(lp);
        Brush b;
        b.color = ownerColour;
        draw->dc->fillRect(draw->rect, b);
        return 1;
    }
    return defWindowProc(w, msg, wp, lp);
}

IRect shifted(IRect r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Alt stays down while the letter is pressed, which makes the letter a title's mnemonic. A lone
// key(VK_MENU) instead enters the bar without opening a pop-up.
void altWith(int32_t vk)
{
    injectKey(VK_MENU, true);
    key(vk);
    injectKey(VK_MENU, false);
}

// Keeps the whole wParam, so comparing with a bare id also requires the high word to be 0.
std::vector<WParam> commands()
{
    std::vector<WParam> out;
    for (const Message& m : trace)
        if (m.message == WM_COMMAND) {
            out.push_back(m.wParam);
            EXPECT_EQ(m.lParam, 0) << "source 0: a menu";
        }
    return out;
}

// The ids differ across the whole bar, because changes and removals look an entry up by id from
// the bar down. kAbout belongs to a title itself, the others to entries in pop-ups.
enum : uint32_t { kOpen = 101, kSave = 102, kFind = 201, kFindNext = 202, kFit = 301, kAbout = 400 };

// The titles sit at positions 0 File, 1 Find, 2 Fit and 3 About, the numbers that title() takes.
class MenuBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        // These globals outlive the fixture object, so leftovers of an earlier test are dropped
        // before the window exists.
        trace.clear();
        steps.clear();
        nextStep = 0;
        ownerWidth = 0;
        registerClass({"BarFrame", frameProc, 0, makeColorRef(255, 255, 255)});
        frame = createWindow("BarFrame", "frame", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, {100, 100, 500, 400},
                             nullptr);
        bar = createPopupMenu();
        file = addTitle("&File");
        appendMenuItem(file, kOpen, "&Open\tCtrl+O");
        appendMenuItem(file, kSave, "&Save");
        find = addTitle("F&ind");
        appendMenuItem(find, kFind, "&Find...");
        appendMenuItem(find, kFindNext, "Find &next");
        fit = addTitle("Fi&t");
        appendMenuItem(fit, kFit, "Fit &all");
        appendMenuItem(bar, kAbout, "&About");
        pump();
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
    }
    // Position -1 appends. The title gets no id, so menu messages name it by its position.
    MenuHandle addTitle(const std::string& text)
    {
        MenuItemInfo title;
        title.text = text;
        title.subMenu = createPopupMenu();
        insertMenuItem(bar, -1, title);
        return title.subMenu;
    }
    // Gives screen coordinates, ready for click(). The bar must already be attached to the frame.
    IRect title(int32_t position)
    {
        IRect r{};
        EXPECT_TRUE(getMenuBarItemRect(frame, position, r));
        return r;
    }
    IRect entry(MenuHandle m, int32_t position)
    {
        IRect r{};
        EXPECT_TRUE(getMenuItemRect(m, position, r));
        return r;
    }
    // Injects the first action, then runs the steps one per timer tick while menus are tracked.
    void run(std::function<void()> first, std::vector<std::function<void()>> s)
    {
        steps = std::move(s);
        nextStep = 0;
        // Armed before the first action, because the steps have to run from timer ticks while the
        // menu is open.
        if (!steps.empty())
            setTimer(nullptr, 0, 10, runStep);
        first();
        pump();
    }
    WindowHandle frame = nullptr;
    MenuHandle bar = nullptr, file = nullptr, find = nullptr, fit = nullptr;
};

TEST_F(MenuBar, TakesAStripAboveTheClientThatAdjustWindowRectCounts)
{
    const IRect outer = getWindowRect(frame);
    const IRect before = getClientRect(frame);
    ASSERT_TRUE(setMenu(frame, bar));
    EXPECT_EQ(getMenu(frame), bar);
    EXPECT_EQ(getWindowRect(frame), outer) << "the outer rectangle stays";
    IRect client = getClientRect(frame);
    EXPECT_EQ(client.bottom, before.bottom - kMenuBarHeight);
    EXPECT_EQ(client.right, before.right);
    IPoint origin = clientToScreen(frame, {0, 0});
    // The reverse calculation: the client area in screen coordinates, grown by the caption, the
    // borders and the bar, must give back the outer rectangle. The final true adds the bar's
    // height, by which the client's top has moved down.
    IRect counted = adjustWindowRect({origin.x, origin.y, origin.x + client.right, origin.y + client.bottom},
                                     WS_CAPTION | WS_SYSMENU, true);
    EXPECT_EQ(counted, outer);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().message, uint32_t(WM_SIZE));
    // The high word of WM_SIZE's lParam is the client height, so the window was told the size
    // already reduced by the bar.
    EXPECT_EQ(hiWord(trace.back().lParam), client.bottom);
    WindowHandle strip = menuBarWindow(frame);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(getWindowRect(strip), (IRect{origin.x, origin.y - kMenuBarHeight, origin.x + client.right, origin.y}));
    EXPECT_TRUE(isVisible(strip));

    // The strip follows the window and hides with it.
    moveWindow(frame, shifted(outer, 30, 40), true);
    origin = clientToScreen(frame, {0, 0});
    EXPECT_EQ(getWindowRect(strip).top, origin.y - kMenuBarHeight);
    EXPECT_EQ(getWindowRect(strip).left, origin.x);
    showWindow(frame, SW_HIDE);
    EXPECT_FALSE(isVisible(strip));
    showWindow(frame, SW_SHOW);
    EXPECT_TRUE(isVisible(strip));

    // Taking the bar away gives the client back and the menu to the caller.
    ASSERT_TRUE(setMenu(frame, nullptr));
    EXPECT_EQ(getClientRect(frame), before);
    EXPECT_EQ(menuBarWindow(frame), nullptr);
    EXPECT_TRUE(isMenu(bar));
    // The bar held when the window goes is destroyed with it.
    setMenu(frame, bar);
    destroyWindow(frame);
    EXPECT_FALSE(isMenu(bar));
}

TEST_F(MenuBar, ClickOnATitleOpensItsPopupUnderItAndTheChoiceComesAsWmCommand)
{
    setMenu(frame, bar);
    // Attaching the bar has just sent WM_SIZE, which frameProc records. It would otherwise stand
    // first in the exact sequence compared below.
    trace.clear();
    IRect popupRect;
    run([&] { click(centre(title(0))); },
        {[&] {
             popupRect = getWindowRect(trackedMenuWindow());
             click(centre(entry(file, 1)));
         }});
    EXPECT_EQ(popupRect.left, title(0).left);
    EXPECT_EQ(popupRect.top, title(0).bottom);
    // The trace: the bar opens, its title and then the entry are selected, the bar closes, the command follows.
    std::vector<uint32_t> kinds;
    for (const Message& m : trace)
        kinds.push_back(m.message);
    std::vector<uint32_t> expected{WM_INITMENU, WM_MENUSELECT, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUSELECT,
                                   WM_COMMAND};
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(trace[0].wParam, WParam(bar));
    // The low word names the item, the high word holds its flags. File has a pop-up, so it is
    // named by position 0; Save has none, so trace[3] carries its id 102.
    EXPECT_EQ(trace[1].wParam & 0xFFFF, 0u) << "a title with a pop-up names its position";
    EXPECT_TRUE((trace[1].wParam >> 16) & MF_POPUP);
    EXPECT_EQ(trace[1].lParam, LParam(bar));
    EXPECT_EQ(trace[2].wParam, WParam(file));
    EXPECT_EQ(trace[3].wParam & 0xFFFF, kSave);
    EXPECT_EQ(trace[3].lParam, LParam(file));
    // 0xFFFF shifted left by 16 gives 0xFFFF0000: all flags set and no item, with a null menu in
    // lParam. This closing notice comes before the command.
    EXPECT_EQ(trace[4].wParam, WParam(0xFFFFu << 16)) << "closing";
    EXPECT_EQ(trace[4].lParam, 0);
    EXPECT_EQ(commands(), std::vector<WParam>{kSave});
    EXPECT_EQ(getCapture(), nullptr);
    EXPECT_FALSE(isTrackingMenu());
}

TEST_F(MenuBar, MouseMovesBetweenTitlesAndLeaves)
{
    setMenu(frame, bar);
    // Moving over the next title opens its pop-up in place of the first.
    run([&] { click(centre(title(0))); },
        {[&] { injectMouseMove(centre(title(2))); }, [&] { click(centre(entry(fit, 0))); }});
    EXPECT_EQ(commands(), std::vector<WParam>{kFit});
    // A second click on the open title closes the bar; a title without pop-up is a command itself.
    trace.clear();
    // The second click has to be a step, made when Find is already open; the same position then
    // closes the bar instead of opening it.
    run([&] { click(centre(title(1))); }, {[&] { click(centre(title(1))); }});
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(isTrackingMenu());
    run([&] { click(centre(title(3))); }, {});
    EXPECT_EQ(commands(), std::vector<WParam>{kAbout});
}

TEST_F(MenuBar, KeysEnterTheBarAndMoveAlongIt)
{
    setMenu(frame, bar);
    struct Case
    {
        const char* name;
        std::vector<std::function<void()>> keys;
        std::vector<WParam> expected;
        // Left out, it is empty, and the case then also asserts that none of its keys reached the
        // frame as WM_KEYDOWN.
        std::vector<WParam> keysToTheFrame = {};
    };
    // In the second case Alt selects File, Right moves to Find, Return opens it on its first
    // entry, Down goes to Find next and Return sends 202. Escape depends on how the pop-up was
    // opened: after Alt+F the whole bar closes and later keys reach the frame, but after Alt and
    // Down the bar stays on File, so Right and Down open Find and Return sends 201.
    const Case cases[] = {
        {"F10, down opens File on its first entry", {[] { key(VK_F1 + 9); }, [] { key(VK_DOWN); }, [] { key(VK_RETURN); }}, {kOpen}},
        {"Alt alone, right, return", {[] { key(VK_MENU); }, [] { key(VK_RIGHT); }, [] { key(VK_RETURN); }, [] { key(VK_DOWN); }, [] { key(VK_RETURN); }}, {kFindNext}},
        {"left wraps to the last title", {[] { key(VK_MENU); }, [] { key(VK_LEFT); }, [] { key(VK_RETURN); }}, {kAbout}},
        {"right in a pop-up goes to the next title's", {[] { altWith('F'); }, [] { key(VK_RIGHT); }, [] { key(VK_RETURN); }}, {kFind}},
        {"left in a pop-up goes to the previous one", {[] { altWith('I'); }, [] { key(VK_LEFT); }, [] { key(VK_DOWN); }, [] { key(VK_RETURN); }}, {kSave}},
        {"escape closes a pop-up opened by its letter whole", {[] { altWith('F'); }, [] { key(VK_ESCAPE); }, [] { key(VK_RIGHT); }, [] { key(VK_DOWN); }, [] { key(VK_RETURN); }}, {}, {VK_RIGHT, VK_DOWN, VK_RETURN}},
        {"escape steps back from a pop-up to the bar it was opened from", {[] { key(VK_MENU); }, [] { key(VK_DOWN); }, [] { key(VK_ESCAPE); }, [] { key(VK_RIGHT); }, [] { key(VK_DOWN); }, [] { key(VK_RETURN); }}, {kFind}},
        {"a key no title answers leaves the bar and reaches the window", {[] { key(VK_MENU); }, [] { key(VK_F1 + 6); }, [] { key(VK_DOWN); }, [] { key(VK_RETURN); }}, {}, {VK_F1 + 6, VK_DOWN, VK_RETURN}},
        {"escape leaves the bar", {[] { key(VK_MENU); }, [] { key(VK_ESCAPE); }, [] { key(VK_DOWN); }, [] { key(VK_RETURN); }}, {}, {VK_DOWN, VK_RETURN}},
        {"alt leaves an open pop-up", {[] { altWith('T'); }, [] { key(VK_MENU); }}, {}},
        {"mnemonic in the bar opens its title", {[] { key(VK_MENU); }, [] { key('T'); }, [] { key(VK_RETURN); }}, {kFit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        framesKeys.clear();
        // The whole sequence is queued before the pump, so the menu takes keys until it closes and
        // the frame gets the rest.
        for (const auto& k : c.keys)
            k();
        pump();
        EXPECT_EQ(commands(), c.expected);
        EXPECT_EQ(framesKeys, c.keysToTheFrame);
        EXPECT_FALSE(isTrackingMenu());
        EXPECT_EQ(getCapture(), nullptr);
    }
}

TEST_F(MenuBar, MnemonicsPickTheirTitle)
{
    setMenu(frame, bar);
    struct Case
    {
        int32_t key;
        uint32_t expected; // the first entry of the title
    };
    // File, Find and Fit all start with F: each answers its own marked letter.
    const Case cases[] = {{'F', kOpen}, {'I', kFind}, {'T', kFit}, {'A', kAbout}, {'X', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(char(c.key));
        trace.clear();
        altWith(c.key);
        // About sends its command on Alt+A alone. A pop-up opens with its first entry selected, so
        // Return picks it; after Alt+X nothing is open and Return yields no command.
        if (c.key != 'A')
            key(VK_RETURN);
        pump();
        std::vector<WParam> want;
        if (c.expected)
            want.push_back(c.expected);
        EXPECT_EQ(commands(), want);
    }
}

TEST_F(MenuBar, GrayedTitlesAndDisabledWindowsDoNotOpen)
{
    setMenu(frame, bar);
    ASSERT_TRUE(setMenuItemState(bar, kAbout, MFS_GRAYED));
    drawMenuBar(frame);
    run([&] { click(centre(title(3))); }, {});
    altWith('A');
    pump();
    EXPECT_TRUE(commands().empty());
    // The grayed title is passed over by nothing but shows grey; the keys skip nothing either.
    enableWindow(frame, false);
    // Drops what the first half recorded, so a WM_INITMENU found below can only come from the
    // disabled window.
    trace.clear();
    altWith('F');
    key(VK_RETURN);
    run([&] { click(centre(title(0))); }, {});
    EXPECT_TRUE(commands().empty());
    for (const Message& m : trace)
        EXPECT_NE(m.message, uint32_t(WM_INITMENU));
}

TEST_F(MenuBar, EntriesChangedOrRemovedByIdShowAfterDrawMenuBar)
{
    setMenu(frame, bar);
    const int32_t aboutWidth = title(3).right - title(3).left;
    ASSERT_TRUE(setMenuItemText(bar, kAbout, "&About this program"));
    drawMenuBar(frame);
    EXPECT_GT(title(3).right - title(3).left, aboutWidth);
    // An entry deep in a pop-up is found by its id too.
    ASSERT_TRUE(setMenuItemText(bar, kFindNext, "Find &again"));
    // Called on the bar although Save lies in File: the search goes down into the pop-ups, and
    // File keeps one entry.
    ASSERT_TRUE(removeMenuItem(bar, kSave));
    EXPECT_EQ(getMenuItemCount(file), 1);
    ASSERT_TRUE(removeMenuItem(bar, kAbout));
    drawMenuBar(frame);
    // With About gone, positions 0 to 2 remain, so 3 must be refused.
    IRect gone;
    EXPECT_FALSE(getMenuBarItemRect(frame, 3, gone));
    MenuItemInfo info;
    ASSERT_TRUE(getMenuItemInfo(find, 1, info));
    EXPECT_EQ(info.text, "Find &again");
}

TEST_F(MenuBar, ScreenShowsTitlesAndTheOpenOneHighlighted)
{
    setMenu(frame, bar);
    pump();
    WindowHandle strip = menuBarWindow(frame);
    const IPoint stripOrigin{getWindowRect(strip).left, getWindowRect(strip).top};
    // title() gives screen coordinates, while the bitmap starts at the strip's corner. With the
    // strip at x 110, a title at x 150 is read at 40.
    auto local = [&](const IRect& r) { return shifted(r, -stripOrigin.x, -stripOrigin.y); };
    Bitmap idle = readPixels(strip);
    ASSERT_EQ(idle.height(), kMenuBarHeight);
    const uint32_t menuColour = pixelFromRgb(getSysColor(COLOR_MENU)),
                   highlight = pixelFromRgb(getSysColor(COLOR_HIGHLIGHT)),
                   ink = pixelFromRgb(getSysColor(COLOR_MENUTEXT));
    IRect fileTitle = local(title(0));
    EXPECT_EQ(idle.at(fileTitle.left + 1, 1), menuColour);
    int32_t inked = 0, underline = 0;
    for (int32_t y = 0; y < kMenuBarHeight; ++y)
        for (int32_t x = fileTitle.left; x < fileTitle.right; ++x)
            inked += idle.at(x, y) == ink;
    // The mnemonic's underline: a row of ink below the text under the first letter.
    for (int32_t y = kMenuBarHeight / 2; y < kMenuBarHeight; ++y) {
        // Inside this loop run is a number that hides the fixture's run(). It counts ink in the
        // six columns from left + 6 to left + 11, and the fullest row must reach 4.
        int32_t run = 0;
        for (int32_t x = fileTitle.left + 6; x < fileTitle.left + 12; ++x)
            run += idle.at(x, y) == ink;
        underline = std::max(underline, run);
    }
    EXPECT_GT(inked, 10) << "the title's text";
    EXPECT_GE(underline, 4) << "the mnemonic's underline";
    Bitmap open;
    run([&] { click(centre(title(1))); }, {[&] {
            // The picture has to be taken while Find is open. Two escapes follow, because the
            // first may close only the pop-up and leave the bar active.
            open = readPixels(strip);
            key(VK_ESCAPE);
            key(VK_ESCAPE);
        }});
    IRect findTitle = local(title(1));
    ASSERT_EQ(open.height(), kMenuBarHeight);
    EXPECT_EQ(open.at(findTitle.left + 1, 1), highlight);
    EXPECT_EQ(open.at(fileTitle.left + 1, 1), menuColour);
    EXPECT_EQ(readPixels(strip).at(findTitle.left + 1, 1), menuColour) << "the highlight goes with the bar";
}

TEST_F(MenuBar, OwnerDrawnTitlesAreMeasuredAndDrawnByTheWindow)
{
    // Set before setMenu, so the frame's answer is ready when the bar asks for the title's width.
    ownerWidth = 50;
    MenuItemInfo drawn;
    drawn.id = 500;
    drawn.text = "drawn";
    drawn.ownerDraw = true;
    insertMenuItem(bar, -1, drawn);
    setMenu(frame, bar);
    pump();
    IRect r = title(4);
    EXPECT_EQ(r.right - r.left, 50);
    Bitmap shot = readPixels(menuBarWindow(frame));
    IPoint o{getWindowRect(menuBarWindow(frame)).left, getWindowRect(menuBarWindow(frame)).top};
    // 25 is half of the title's width of 50, so the sample lies in its middle, where the frame's
    // fill must show.
    EXPECT_EQ(shot.at(r.left - o.x + 25, 5), pixelFromRgb(ownerColour));
    run([&] { click(centre(r)); }, {});
    EXPECT_EQ(commands(), std::vector<WParam>{500});
}

} // namespace menubar_test

} // namespace menubartest
