// The push-button class driven by injected input in test mode: what its parent
// hears (WM_COMMAND, WM_DRAWITEM) and what it draws from the system colours.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/Button.h"
#include "platform/gui/Keys.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace buttontest {

using namespace platform;

namespace {

// One WM_COMMAND as the parent received it. The tests read the click from wParam and the sending
// button from lParam.
struct ButtonEvent
{
    uint32_t message;
    WParam wParam;
    LParam lParam;
};
// These traces are globals because the window procedures are plain functions with no way to reach
// the fixture. SetUp clears all three, so no test counts the messages of the one before it.
std::vector<ButtonEvent> buttonParentTrace;
std::vector<uint32_t> buttonDrawStates;
std::vector<uint32_t> buttonWrapperTrace;
WindowProc buttonFormerProc = nullptr;

// WM_COMMAND is recorded and still goes on to defWindowProc, while WM_DRAWITEM ends here with 1 as
// its answer.
LResult buttonParentProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    if (msg == WM_COMMAND)
        buttonParentTrace.push_back({msg, wp, lp});
    if (msg == WM_DRAWITEM) {
        // For WM_DRAWITEM lParam carries a pointer to the draw request. The state is copied into
        // the trace and the pointer is not kept after the call.
        auto* item = reinterpret_cast<DrawItem*>(lp);
        buttonDrawStates.push_back(item->state);
        // The owner paints the whole button one colour per state.
        item->dc->fillRect(item->rect, Brush{BrushStyle::Solid, (item->state & ODS_SELECTED) ? 0xFF00FFu : 0x00FF00u});
        return 1;
    }
    return defWindowProc(w, msg, wp, lp);
}

LResult buttonWrapperProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    buttonWrapperTrace.push_back(msg);
    // The former procedure's result goes back unchanged. Without this call the button would never
    // handle the press and no click would reach the parent.
    return callWindowProc(buttonFormerProc, w, msg, wp, lp);
}

// Dispatches until the queue is empty and returns without waiting, so messages queued by a handler
// meanwhile are handled in the same call. Tests run it between injecting input and checking its
// effect.
void buttonPump()
{
    Message m;
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        translateMessage(m);
        dispatchMessage(m);
    }
}

class Button : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        buttonParentTrace.clear();
        buttonDrawStates.clear();
        buttonWrapperTrace.clear();
        // The class has to be registered before createWindow can find it by name.
        registerClass({"ButtonParent", buttonParentProc, 0, makeColorRef(255, 255, 255)});
        top = createWindow("ButtonParent", "buttons", WS_VISIBLE | WS_CAPTION, 0, {100, 100, 400, 300}, nullptr);
        buttonPump();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the window system is reset while test mode is still on.
        resetWindowSystem();
        setTestMode(false);
    }
    WindowHandle make(uint32_t type, const char* className = "BUTTON", const char* title = "OK")
    {
        // The rectangle is left, top, right, bottom: {20, 20, 100, 45} gives a button 80 wide and
        // 25 high.
        WindowHandle b = createWindow(className, title, WS_CHILD | WS_VISIBLE | type, 0, {20, 20, 100, 45}, top);
        if (b)
            setControlId(b, 77);
        buttonPump();
        return b;
    }
    // Tests think in client points of the button, but injected mouse input takes screen points.
    IPoint at(WindowHandle b, int32_t x, int32_t y) { return clientToScreen(b, {x, y}); }
    // Counts clicks since the trace was last cleared. The expression groups as (BN_CLICKED << 16)
    // | 77, the notification code above the control id that make() sets, so other notifications
    // and other controls don't count.
    size_t clicks() const
    {
        size_t n = 0;
        for (const ButtonEvent& e : buttonParentTrace)
            n += e.message == WM_COMMAND && e.wParam == WParam(BN_CLICKED << 16 | 77);
        return n;
    }
    // The mask leaves out the other state bits, such as BST_FOCUS, which may be set at the same
    // time.
    bool pushed(WindowHandle b) { return (sendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }
    WindowHandle top = nullptr;
};

TEST_F(Button, ClassIsFoundInAnyCaseAndTheKeyRoutingNameIsButton)
{
    for (const char* name : {"BUTTON", "Button", "button"}) {
        WindowHandle b = make(BS_PUSHBUTTON, name);
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(getClassName(b), "Button");
        destroyWindow(b);
    }
}

// Press, moves and release of the left button; the parent hears one click only
// when the release is over the button.
TEST_F(Button, MouseClicksOnlyWhenReleasedOverIt)
{
    struct Case
    {
        const char* what;
        std::vector<IPoint> moves; // client points of the button while held
        IPoint release;
        size_t clicks;
        // Holds one entry per move, since the loop reads it with the index of the move.
        std::vector<bool> pushedAfterMoves;
    };
    // Client x runs from 0 to 79 on a button 80 wide, so 80 is the first point outside and must
    // not click, while -5 lies beyond the left edge.
    const Case cases[] = {
        {"click", {}, {10, 10}, 1, {}},
        {"drag out", {{200, 10}}, {200, 10}, 0, {false}},
        {"out and back", {{-5, 10}, {30, 12}}, {30, 12}, 1, {false, true}},
        {"released just past the right edge", {{80, 10}}, {80, 10}, 0, {false}},
    };
    for (const Case& c : cases) {
        WindowHandle b = make(BS_PUSHBUTTON);
        // clicks() counts the whole trace, so a click left from an earlier case would be added to
        // this one.
        buttonParentTrace.clear();
        injectMouseMove(at(b, 10, 10));
        injectButton(1, true, at(b, 10, 10));
        buttonPump();
        EXPECT_TRUE(pushed(b)) << c.what;
        // Capture is what brings the button the moves and the release that happen outside its own
        // area.
        EXPECT_EQ(getCapture(), b) << c.what;
        EXPECT_EQ(getFocus(), b) << c.what;
        EXPECT_TRUE(sendMessage(b, BM_GETSTATE, 0, 0) & BST_FOCUS) << c.what;
        for (size_t i = 0; i < c.moves.size(); ++i) {
            injectMouseMove(at(b, c.moves[i].x, c.moves[i].y));
            buttonPump();
            EXPECT_EQ(pushed(b), c.pushedAfterMoves[i]) << c.what << " move " << i;
        }
        EXPECT_EQ(clicks(), 0u) << c.what << ": nothing before the release";
        injectButton(1, false, at(b, c.release.x, c.release.y));
        buttonPump();
        EXPECT_EQ(clicks(), c.clicks) << c.what;
        if (c.clicks) {
            EXPECT_EQ(buttonParentTrace.back().lParam, LParam(b)) << c.what;
        }
        EXPECT_FALSE(pushed(b)) << c.what;
        // Capture has to end with the release even when no click came of it.
        EXPECT_EQ(getCapture(), nullptr) << c.what;
        destroyWindow(b);
    }
}

TEST_F(Button, SpaceClicksOnItsReleaseAndReturnAtOnce)
{
    WindowHandle b = make(BS_PUSHBUTTON);
    // Keys go to the window with the focus, so the button needs it before any is injected.
    setFocus(b);
    injectKey(VK_SPACE, true);
    buttonPump();
    EXPECT_TRUE(pushed(b));
    EXPECT_EQ(clicks(), 0u);
    injectKey(VK_SPACE, true); // auto-repeat
    buttonPump();
    injectKey(VK_SPACE, false);
    buttonPump();
    EXPECT_FALSE(pushed(b));
    // Two key-downs and one release make a single click.
    EXPECT_EQ(clicks(), 1u);

    injectKey(VK_RETURN, true);
    injectKey(VK_RETURN, false);
    buttonPump();
    EXPECT_EQ(clicks(), 2u);

    // Space taken away by a focus change is no click.
    injectKey(VK_SPACE, true);
    buttonPump();
    // The focus moves while space is still down, so the release no longer goes to the button; the
    // count stays at 2 and the pushed state has to go as well.
    setFocus(top);
    injectKey(VK_SPACE, false);
    buttonPump();
    EXPECT_EQ(clicks(), 2u);
    EXPECT_FALSE(pushed(b));

    // A disabled button takes nothing.
    enableWindow(b, false);
    sendMessage(b, BM_CLICK, 0, 0);
    injectButton(1, true, at(b, 10, 10));
    injectButton(1, false, at(b, 10, 10));
    buttonPump();
    EXPECT_EQ(clicks(), 2u);
}

TEST_F(Button, AReplacedProcedureSeesTheMessagesFirstAndPassesThemOn)
{
    WindowHandle b = make(BS_PUSHBUTTON);
    // Replaced after make() has pumped, so the wrapper's trace starts without the creation
    // messages.
    buttonFormerProc = setWindowProc(b, buttonWrapperProc);
    ASSERT_TRUE(buttonFormerProc);
    injectMouseMove(at(b, 5, 5));
    injectButton(1, true, at(b, 5, 5));
    injectButton(1, false, at(b, 5, 5));
    buttonPump();
    EXPECT_EQ(clicks(), 1u);
    EXPECT_NE(std::find(buttonWrapperTrace.begin(), buttonWrapperTrace.end(), WM_LBUTTONDOWN), buttonWrapperTrace.end());
    EXPECT_NE(std::find(buttonWrapperTrace.begin(), buttonWrapperTrace.end(), WM_LBUTTONUP), buttonWrapperTrace.end());
}

// The classic look: a raised double edge; the default style adds a frame of
// the window-frame colour outside it; pressed, one shadow-coloured frame.
TEST_F(Button, ClassicLookFromTheSystemColours)
{
    // The empty title keeps text away from the centre probe at 40,12, which expects the plain face
    // colour.
    WindowHandle b = make(BS_DEFPUSHBUTTON, "BUTTON", "");
    // Follows from the rectangle in make(): 100 - 20 and 45 - 20. The last pixel is therefore
    // 79,24.
    const int32_t w = 80, h = 25;
    // What X shows of the button (at 20,20 in its parent).
    auto px = [&](int32_t x, int32_t y) { return xscreenshot::pixel(top, 20 + x, 20 + y, buttonPump); };
    auto sys = [](int32_t i) { return getSysColor(i) & 0xFFFFFF; };
    struct Probe
    {
        int32_t x, y, colour;
    };
    // Default: frame, then highlight/dark shadow, then light/shadow.
    for (Probe p : {Probe{0, 0, COLOR_WINDOWFRAME}, Probe{w - 1, h - 1, COLOR_WINDOWFRAME}, Probe{1, 1, COLOR_BTNHIGHLIGHT},
                    Probe{w - 2, 5, COLOR_3DDKSHADOW}, Probe{2, 2, COLOR_3DLIGHT}, Probe{5, h - 3, COLOR_BTNSHADOW},
                    Probe{40, 12, COLOR_BTNFACE}})
        EXPECT_EQ(px(p.x, p.y), sys(p.colour)) << "default at " << p.x << "," << p.y;

    // BM_SETSTYLE back to a plain push button drops the frame.
    sendMessage(b, BM_SETSTYLE, BS_PUSHBUTTON, 1);
    buttonPump();
    // With the frame gone the same edges sit one pixel further out: the highlight moves from 1,1
    // to 0,0 and the light line from 2,2 to 1,1.
    for (Probe p : {Probe{0, 0, COLOR_BTNHIGHLIGHT}, Probe{w - 1, h - 1, COLOR_3DDKSHADOW}, Probe{1, 1, COLOR_3DLIGHT},
                    Probe{w - 2, h - 2, COLOR_BTNSHADOW}, Probe{40, 12, COLOR_BTNFACE}})
        EXPECT_EQ(px(p.x, p.y), sys(p.colour)) << "push at " << p.x << "," << p.y;

    // Sets the pressed look directly, with no mouse or key involved.
    sendMessage(b, BM_SETSTATE, 1, 0);
    for (Probe p : {Probe{0, 0, COLOR_BTNSHADOW}, Probe{w - 1, h - 1, COLOR_BTNSHADOW}, Probe{1, 1, COLOR_BTNFACE}})
        EXPECT_EQ(px(p.x, p.y), sys(p.colour)) << "pressed at " << p.x << "," << p.y;
    sendMessage(b, BM_SETSTATE, 0, 0);

    // The focus mark: every other pixel 4 inside.
    setFocus(b);
    buttonPump();
    EXPECT_EQ(px(4, 4), sys(COLOR_BTNTEXT));
    EXPECT_EQ(px(5, 4), sys(COLOR_BTNFACE));
    EXPECT_EQ(px(6, 4), sys(COLOR_BTNTEXT));
}

TEST_F(Button, TitleFollowsTheFontAndTheEnabledState)
{
    WindowHandle b = make(BS_PUSHBUTTON, "BUTTON", "Wide title");
    // Returns how many pixels have the colour and the distance between the leftmost and rightmost.
    // The scan leaves out three pixels at each side, so edge lines in the shadow colour aren't
    // taken for text. With no match the distance is -1 - 1000 = -1001, so it means something only
    // when the count is above zero.
    auto textPixels = [&](int32_t colour) {
        const Bitmap shown = xscreenshot::shown(top, {20, 20, 100, 45}, buttonPump);
        int32_t n = 0, left = 1000, right = -1;
        for (int32_t y = 3; y < 22; ++y)
            for (int32_t x = 3; x < 77; ++x)
                if ((shown.at(x, y) & 0xFFFFFF) == (getSysColor(colour) & 0xFFFFFF)) {
                    ++n;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::pair<int32_t, int32_t>(n, right - left);
    };
    const auto normal = textPixels(COLOR_BTNTEXT);
    EXPECT_GT(normal.first, 20);
    // Until a font is set the button reports none.
    EXPECT_EQ(sendMessage(b, WM_GETFONT, 0, 0), 0);

    FontSpec big = buttonSystemFont();
    big.height = -16;
    sendMessage(b, WM_SETFONT, WParam(&big), 1);
    buttonPump();
    auto* kept = reinterpret_cast<const FontSpec*>(sendMessage(b, WM_GETFONT, 0, 0));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->height, -16);
    EXPECT_GT(textPixels(COLOR_BTNTEXT).second, normal.second) << "the larger font shows wider";

    enableWindow(b, false);
    buttonPump();
    EXPECT_EQ(textPixels(COLOR_BTNTEXT).first, 0);
    EXPECT_GT(textPixels(COLOR_BTNSHADOW).first, 20) << "disabled: engraved in the shadow colour";
}

TEST_F(Button, OwnerDrawnButtonsAreDrawnByTheParentInTheirState)
{
    // make() pumps, so the parent has already been asked to draw once when the trace is read.
    WindowHandle b = make(BS_OWNERDRAW);
    ASSERT_FALSE(buttonDrawStates.empty());
    EXPECT_EQ(buttonDrawStates.back() & ODS_SELECTED, 0u);
    // Both fill colours read the same with red and blue exchanged, so this check doesn't depend on
    // the channel order.
    EXPECT_EQ(readPixels(b).at(3, 3) & 0xFFFFFF, 0x00FF00u);
    injectMouseMove(at(b, 10, 10));
    injectButton(1, true, at(b, 10, 10));
    buttonPump();
    // One press sets both bits, since it pushes the button and also gives it the focus.
    EXPECT_TRUE(buttonDrawStates.back() & ODS_SELECTED);
    EXPECT_TRUE(buttonDrawStates.back() & ODS_FOCUS);
    EXPECT_EQ(readPixels(b).at(3, 3) & 0xFFFFFF, 0xFF00FFu);
    injectButton(1, false, at(b, 10, 10));
    buttonPump();
    EXPECT_EQ(buttonDrawStates.back() & ODS_SELECTED, 0u);
    EXPECT_EQ(clicks(), 1u);
}

} // namespace

} // namespace buttontest
