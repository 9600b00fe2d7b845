/*
 * Runs pop-up menus and tool tips against injected input and a controlled clock, then checks
 * return values, messages, rectangles and pixels. trackPopupMenu does not return until the menu
 * closes, so keys are queued beforehand, and actions that need the menu on screen are handed over
 * as steps for a timer. A recording owner procedure shows what reaches the window, which tells a
 * command returned to the caller from one delivered as a message. The tool tip tests relay mouse
 * messages by hand and move time forward with wait().
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/MenuTestSupport.h"

namespace platformmenutest {

using namespace platform;
using namespace menutest;

namespace {

std::vector<Message> ownerMessages;

// Default processing still runs after the recording; closing the window through the system menu
// depends on it.
LResult ownerProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    Message m;
    m.message = msg;
    m.wParam = wp;
    ownerMessages.push_back(m);
    return defWindowProc(w, msg, wp, lp);
}

enum : uint32_t { kOpen = 1, kSave = 2, kChecked = 3, kInner = 10 };

// Positions in the menu are 0 Open, 1 Save, 2 the separator, 3 Checked and 4 More, whose pop-up
// holds Inner at 0.
class PopupMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        ownerMessages.clear();
        steps.clear();
        nextStep = 0;
        registerClass({"Owner", ownerProc, 0, makeColorRef(255, 255, 255)});
        owner = createWindow("Owner", "owner", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, {100, 100, 500, 400}, nullptr);
        pump();
        // Open, Save (disabled), separator, Checked (checked), More > Inner
        menu = createPopupMenu();
        appendMenuItem(menu, kOpen, "&Open\tCtrl+O");
        appendMenuItem(menu, kSave, "&Save", MFS_GRAYED);
        appendMenuSeparator(menu);
        appendMenuItem(menu, kChecked, "&Checked", MFS_CHECKED);
        sub = createPopupMenu();
        appendMenuItem(sub, kInner, "&Inner");
        MenuItemInfo more;
        more.id = 99;
        more.text = "&More";
        more.subMenu = sub;
        insertMenuItem(menu, -1, more);
    }
    void TearDown() override
    {
        destroyMenu(menu);
        resetWindowSystem();
        setTestMode(false);
    }
    // Tracks with the steps run while the menu shows.
    uint32_t track(std::vector<std::function<void()>> s, uint32_t flags = TPM_RETURNCMD)
    {
        steps = std::move(s);
        nextStep = 0;
        // Armed before tracking starts, since trackPopupMenu holds the caller. A step or a key
        // queued earlier has to close the menu, or the call would not return.
        if (!steps.empty())
            setTimer(nullptr, 0, 10, runStep);
        // Under TPM_RETURNCMD the result is the chosen id, or 0 for none. The drawing test counts
        // on the screen point {200, 150}.
        return trackPopupMenu(menu, flags, {200, 150}, owner);
    }
    IRect entry(MenuHandle m, int32_t position)
    {
        IRect r{};
        EXPECT_TRUE(getMenuItemRect(m, position, r));
        return r;
    }
    WindowHandle owner = nullptr;
    MenuHandle menu = nullptr, sub = nullptr;
};

TEST_F(PopupMenu, KeysChooseOrDismiss)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> keys;
        uint32_t expected;
    };
    // In the separator case Down selects Open, then Save although it is disabled, then jumps over
    // position 2 to Checked, and Return gives 3. When Escape closes only the submenu, More stays
    // selected, so Down wraps to Open and Return gives 1.
    const Case cases[] = {
        {"down and return picks the first entry", {VK_DOWN, VK_RETURN}, kOpen},
        {"the separator is skipped", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, kChecked},
        {"up wraps to the last entry, right opens it", {VK_UP, VK_RIGHT, VK_RETURN}, kInner},
        {"a disabled entry chooses nothing", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
        {"mnemonic", {'C'}, kChecked},
        {"mnemonic of a disabled entry chooses nothing", {'S', VK_ESCAPE}, 0},
        {"mnemonic opens the submenu, then its own", {'M', 'I'}, kInner},
        {"escape closes only the submenu", {VK_UP, VK_RIGHT, VK_ESCAPE, VK_DOWN, VK_RETURN}, kOpen},
        {"left closes the submenu", {VK_UP, VK_RIGHT, VK_LEFT, VK_ESCAPE}, 0},
        {"escape dismisses", {VK_ESCAPE}, 0},
        {"alt dismisses", {VK_MENU}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t k : c.keys)
            key(k);
        EXPECT_EQ(track({}), c.expected);
        EXPECT_FALSE(isTrackingMenu());
        EXPECT_EQ(getCapture(), nullptr);
        // Delivers what the case left over, so that it cannot reach the next one.
        pump();
    }
}

// A menu taller than the screen: full columns, then the rest, whether the
// owner's estimated breaks come later than the real height breaks a column
// (where a few entries would stand alone between full columns) or earlier.
TEST_F(PopupMenu, TallMenusFillWholeColumnsThenTheRest)
{
    const std::vector<Monitor> monitors = getMonitors();
    ASSERT_FALSE(monitors.empty());
    const int32_t screenBottom = monitors.front().workArea.bottom;
    // 7 and 1 ask for breaks that many entries after the real column end; 0 selects breaks three
    // entries before it.
    for (const int32_t extra : {7, 1, 0}) {
        SCOPED_TRACE("estimated breaks " + std::to_string(extra) + " entries past the real ones");
        MenuHandle tall = createPopupMenu();
        constexpr int32_t kEntries = 128;
        for (int32_t i = 0; i < kEntries; ++i)
            appendMenuItem(tall, uint32_t(100 + i), "Program " + std::to_string(i + 1));
        // The real column height, from the layout without asked breaks.
        std::vector<IRect> rects(kEntries);
        // Shows the menu, copies the entries' rectangles during the step and cancels with Escape,
        // hence the expected 0. It is used first without asked breaks, then with them, and
        // nextStep goes back to 0 so that the step runs again.
        auto layOut = [&] {
            steps = {[&] {
                for (int32_t i = 0; i < kEntries; ++i)
                    EXPECT_TRUE(getMenuItemRect(tall, i, rects[size_t(i)]));
                key(VK_ESCAPE);
            }};
            nextStep = 0;
            setTimer(nullptr, 0, 10, runStep);
            EXPECT_EQ(trackPopupMenu(tall, TPM_RETURNCMD, {200, 150}, owner), 0u);
            pump();
        };
        layOut();
        // Entries of one column share their left edge, so counting until it changes gives the
        // number that fits in a full column.
        int32_t fit = 0;
        while (fit < kEntries && rects[size_t(fit)].left == rects[0].left)
            ++fit;
        ASSERT_GT(fit, 1);
        ASSERT_LT(fit, kEntries) << "the screen holds the whole menu";
        if (extra > 0) {
            // If 40 entries fit and extra is 7, breaks are asked at 47 and 94 while the screen
            // forces one at 40. Honouring both would start with columns of 40, 7, 40 and 7; the
            // menu must give 40, 40, 40 and 8.
            for (int32_t i = fit + extra; i < kEntries; i += fit + extra) {
                MenuItemInfo info;
                ASSERT_TRUE(getMenuItemInfo(tall, i, info));
                info.columnBreak = true;
                // Taking the entry out and putting the changed copy back at the same index keeps
                // the order and the ids.
                removeMenuItem(tall, info.id);
                insertMenuItem(tall, i, info);
            }
        } else {
            // Breaks asked before the screen ends are honoured as asked.
            fit -= 3;
            // If 40 fit, breaks come at 37, 74 and 111, and the columns must hold 37, 37, 37 and
            // 17. The checks below use the reduced fit.
            for (int32_t i = fit; i < kEntries; i += fit) {
                MenuItemInfo info;
                ASSERT_TRUE(getMenuItemInfo(tall, i, info));
                info.columnBreak = true;
                removeMenuItem(tall, info.id);
                insertMenuItem(tall, i, info);
            }
        }
        layOut();
        std::vector<int32_t> columns;
        for (int32_t i = 0; i < kEntries; ++i) {
            if (i == 0 || rects[size_t(i)].left != rects[size_t(i - 1)].left)
                columns.push_back(0);
            ++columns.back();
            EXPECT_LE(rects[size_t(i)].bottom, screenBottom) << "entry " << i << " passes the screen";
        }
        std::string counts;
        for (int32_t n : columns)
            counts += std::to_string(n) + " ";
        // Division rounded up: 128 entries at 40 to a column give (128 + 39) / 40 = 4 columns.
        ASSERT_EQ(int32_t(columns.size()), (kEntries + fit - 1) / fit) << counts;
        // Leaves out the last column, which may be shorter.
        for (size_t c = 0; c + 1 < columns.size(); ++c)
            EXPECT_EQ(columns[c], fit) << counts;
        destroyMenu(tall);
    }
}

// The second part gives Checked's id only if the two clicks before it left the menu open;
// otherwise track would return before the third step.
TEST_F(PopupMenu, MouseChoosesEnabledEntriesOnly)
{
    EXPECT_EQ(track({[&] { click(centre(entry(menu, 0))); }}), kOpen);
    // A click on a disabled entry or a separator keeps the menu open.
    EXPECT_EQ(track({[&] { click(centre(entry(menu, 1))); }, [&] { click(centre(entry(menu, 2))); },
                     [&] { click(centre(entry(menu, 3))); }}),
              kChecked);
}

TEST_F(PopupMenu, HoverOpensSubmenuAndClickChoosesInIt)
{
    // The submenu's entry is looked up one step after the hover, because it has a place on screen
    // only once More has opened.
    EXPECT_EQ(track({[&] { injectMouseMove(centre(entry(menu, 4))); },
                     [&] {
                         EXPECT_EQ(getMenuItemCount(sub), 1);
                         click(centre(entry(sub, 0)));
                     }}),
              kInner);
}

TEST_F(PopupMenu, ClickOutsideDismissesAndReachesNoWindow)
{
    ownerMessages.clear();
    // The point lies outside the menu but inside the owner, so a press that was passed on would
    // show up in ownerMessages.
    EXPECT_EQ(track({[&] { click({450, 350}); }}), 0u);
    pump();
    for (const Message& m : ownerMessages)
        EXPECT_NE(m.message, uint32_t(WM_LBUTTONDOWN));
}

TEST_F(PopupMenu, SecondaryButtonChoosesOnlyWhenAsked)
{
    // The release of the press that opened the menu (no move yet) chooses nothing.
    EXPECT_EQ(track({[&] { injectButton(3, false, centre(entry(menu, 0))); }, [&] { key(VK_ESCAPE); }},
                    TPM_RETURNCMD | TPM_RIGHTBUTTON),
              0u);
    // Without TPM_RIGHTBUTTON the secondary click chooses nothing, so Escape is needed to end the
    // tracking.
    EXPECT_EQ(track({[&] { click(centre(entry(menu, 0)), 3); }, [&] { key(VK_ESCAPE); }}), 0u);
    EXPECT_EQ(track({[&] { click(centre(entry(menu, 0)), 3); }}, TPM_RETURNCMD | TPM_RIGHTBUTTON), kOpen);
}

TEST_F(PopupMenu, WithoutReturnCommandTheOwnerGetsWmCommand)
{
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_EQ(track({}, 0), 1u);
    // The command is still queued here and is recorded by the pump that follows, so clearing drops
    // only the messages of the tracking itself.
    ownerMessages.clear();
    pump();
    std::vector<WParam> commands;
    for (const Message& m : ownerMessages)
        if (m.message == WM_COMMAND)
            commands.push_back(m.wParam);
    EXPECT_EQ(commands, std::vector<WParam>{kOpen});
}

TEST_F(PopupMenu, DrawsEntriesHighlightAndCheck)
{
    Bitmap shot;
    IRect first, checked;
    WindowHandle w = nullptr;
    track({[&] { injectMouseMove(centre(entry(menu, 0))); },
           [&] {
               first = entry(menu, 0);
               checked = entry(menu, 3);
               w = trackedMenuWindow();
               shot = readPixels(w);
               key(VK_ESCAPE);
           }});
    ASSERT_GT(shot.width(), 0);
    // Positions relative to the menu window: entries start at the menu's origin (200, 150).
    auto at = [&](int32_t sx, int32_t sy) { return shot.at(sx - 200, sy - 150); };
    EXPECT_EQ(shot.at(0, 0), pixelFromRgb(makeColorRef(150, 150, 150))) << "frame";
    // Three pixels in from the right edge and one down lie clear of the text, so the sample is the
    // entry's background.
    EXPECT_EQ(at(first.right - 3, first.top + 1), pixelFromRgb(makeColorRef(0, 120, 215))) << "highlighted entry";
    EXPECT_EQ(at(checked.right - 3, checked.top + 1), pixelFromRgb(makeColorRef(240, 240, 240))) << "plain entry";
    bool text = false, tick = false;
    // Leaves out 20 pixels at each side, and with them the check mark column searched below. One
    // pixel in the pure text colour is enough.
    for (int32_t y = first.top; y < first.bottom; ++y)
        for (int32_t x = first.left + 20; x < first.right - 20; ++x)
            text |= at(x, y) == pixelFromRgb(makeColorRef(255, 255, 255));
    for (int32_t y = checked.top; y < checked.bottom; ++y)
        for (int32_t x = checked.left; x < checked.left + 18; ++x)
            tick |= at(x, y) == pixelFromRgb(makeColorRef(0, 0, 0));
    EXPECT_TRUE(text) << "highlighted text in white";
    EXPECT_TRUE(tick) << "check mark";
}

TEST_F(PopupMenu, SystemMenuOpensWithAltSpaceAndSendsItsCommand)
{
    MenuHandle system = getSystemMenu(owner);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(getSystemMenu(owner), system);
    appendMenuSeparator(system);
    appendMenuItem(system, 105, "50 %");
    ownerMessages.clear();
    injectKey(VK_MENU, true);
    key(VK_SPACE);
    injectKey(VK_MENU, false);
    key(VK_UP); // the last entry
    key(VK_RETURN);
    pump();
    bool got = false;
    // A choice from the system menu arrives as WM_SYSCOMMAND, not as WM_COMMAND like that of an
    // ordinary menu.
    for (const Message& m : ownerMessages)
        got |= m.message == WM_SYSCOMMAND && m.wParam == 105;
    EXPECT_TRUE(got);
    // Close goes through the default processing and takes the window and its menu with it.
    key(VK_MENU);
    injectKey(VK_MENU, true);
    key(VK_SPACE);
    injectKey(VK_MENU, false);
    key('C');
    pump();
    EXPECT_FALSE(isWindow(owner));
    EXPECT_FALSE(isMenu(system));
}

// The owner has no caption, so its client area starts at screen (100, 100). The tools are given in
// client coordinates: Volume spans x 10 to 60 and Pan x 100 to 160, with a gap between them.
class ToolTip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        registerClass({"Owner", ownerProc, 0, makeColorRef(255, 255, 255)});
        owner = createWindow("Owner", "owner", WS_VISIBLE | WS_POPUP, 0, {100, 100, 400, 300}, nullptr);
        pump();
        tip = createToolTip(owner);
        addTool(tip, 1, {10, 10, 60, 40}, "Volume");
        addTool(tip, 2, {100, 10, 160, 40}, "Pan");
    }
    void TearDown() override
    {
        // Also runs after the test that destroys the owner, so the tip's handle must outlive its
        // owner.
        destroyToolTip(tip);
        resetWindowSystem();
        setTestMode(false);
    }
    // The owner's message for a mouse event at a client point, handed to the tip.
    void relay(uint32_t message, IPoint client)
    {
        Message m;
        m.window = owner;
        m.message = message;
        m.lParam = makeLParam(client.x, client.y);
        relayToolTipEvent(tip, m);
    }
    void wait(uint32_t ms)
    {
        // The clock moves first; the pump then delivers the timers that have come due.
        advanceClock(ms);
        pump();
    }
    WindowHandle owner = nullptr;
    ToolTipHandle tip = nullptr;
};

TEST_F(ToolTip, ShowsAfterTheRestAndGoesOnMoveOrPress)
{
    relay(WM_MOUSEMOVE, {20, 20});
    wait(kToolTipInitialDelay - 1);
    EXPECT_EQ(toolTipWindow(tip), nullptr);
    wait(1);
    WindowHandle w = toolTipWindow(tip);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(isVisible(w));
    IRect r = getWindowRect(w);
    // Client x 20 plus the owner's 100 gives 120, the mouse's own column. The top must lie below
    // the mouse, which is at screen y 120.
    EXPECT_EQ(r.left, 120);
    EXPECT_GT(r.top, 120);
    Bitmap shot = readPixels(w);
    EXPECT_EQ(shot.at(2, 2), pixelFromRgb(makeColorRef(255, 255, 225)));
    // Moving within the tool keeps it; onto another tool hides it and waits again.
    relay(WM_MOUSEMOVE, {30, 25});
    EXPECT_NE(toolTipWindow(tip), nullptr);
    relay(WM_MOUSEMOVE, {120, 20});
    EXPECT_EQ(toolTipWindow(tip), nullptr);
    EXPECT_FALSE(isWindow(w));
    wait(kToolTipInitialDelay);
    ASSERT_NE(toolTipWindow(tip), nullptr);
    // A press hides it, and it stays hidden while the mouse stays on that tool.
    relay(WM_LBUTTONDOWN, {120, 20});
    EXPECT_EQ(toolTipWindow(tip), nullptr);
    // Another move over Pan must not start a new wait after the press; twice the delay would
    // reveal one that did.
    relay(WM_MOUSEMOVE, {121, 20});
    wait(kToolTipInitialDelay * 2);
    EXPECT_EQ(toolTipWindow(tip), nullptr);
    // Off every tool: nothing shows.
    relay(WM_MOUSEMOVE, {250, 150});
    wait(kToolTipInitialDelay * 2);
    EXPECT_EQ(toolTipWindow(tip), nullptr);
}

TEST_F(ToolTip, GoesByItselfAndWithItsTool)
{
    relay(WM_MOUSEMOVE, {20, 20});
    wait(kToolTipInitialDelay);
    ASSERT_NE(toolTipWindow(tip), nullptr);
    wait(kToolTipAutoPop);
    EXPECT_EQ(toolTipWindow(tip), nullptr);

    relay(WM_MOUSEMOVE, {120, 20});
    wait(kToolTipInitialDelay);
    ASSERT_NE(toolTipWindow(tip), nullptr);
    // Nothing is pumped in between, so the tip must be gone when removeTool returns.
    EXPECT_TRUE(removeTool(tip, 2));
    EXPECT_EQ(toolTipWindow(tip), nullptr);

    // Volume is still registered, so only the switched off state can keep its tip from showing.
    activateToolTip(tip, false);
    relay(WM_MOUSEMOVE, {20, 20});
    wait(kToolTipInitialDelay * 2);
    EXPECT_EQ(toolTipWindow(tip), nullptr);
}

TEST_F(ToolTip, OwnerGoingTakesTheTipAlong)
{
    relay(WM_MOUSEMOVE, {20, 20});
    wait(kToolTipInitialDelay);
    WindowHandle w = toolTipWindow(tip);
    ASSERT_NE(w, nullptr);
    destroyWindow(owner);
    EXPECT_FALSE(isWindow(w));
    EXPECT_EQ(toolTipWindow(tip), nullptr);
    relay(WM_MOUSEMOVE, {20, 20}); // a stale owner is ignored
    wait(kToolTipInitialDelay);
    EXPECT_EQ(toolTipWindow(tip), nullptr);
}

} // namespace

} // namespace platformmenutest
