// The real keyboard and pointer through XTest, in a window of its own and in a
// root inside a host's window: text typed into an edit field (the server's
// layout, its dead keys, characters it lacks put on a spare key, which changes
// the keyboard map under the running program) reaches it as UTF-8, and what a
// tracking loop polls follows the pointer. Run without a window manager and
// under one (the .wm tests).

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/DialogBox.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/StateDeadline.h"
#include "tests/support/XTestInput.h"

using namespace platform;

namespace realinputtest {

void pumpAll()
{
    Message m;
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        translateMessage(m);
        dispatchMessage(m);
    }
    sleepMilliseconds(2);
}

// Once X shows the window (under a window manager, once it is placed).
bool viewable(Display* d, WindowHandle w)
{
    return statedeadline::pumpUntil(
        [&] {
            XWindowAttributes a{};
            const Window xw = Window(nativeWindow(w));
            return xw && XGetWindowAttributes(d, xw, &a) && a.map_state == IsViewable;
        },
        pumpAll);
}

// A window of its own, or a root inside a host's window (made on the XTest
// connection, as another client's).
class RealInputWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        setTestMode(false);
        registerClass({"RealInputTarget", defWindowProc, 0, makeColorRef(255, 255, 255)});
    }
    void TearDown() override
    {
        closeWindow();
        resetWindowSystem();
        setTestMode(false);
    }
    // Shown once X shows it; 400 x 200 client pixels.
    WindowHandle openWindow(bool hosted)
    {
        if (hosted) {
            host = XCreateSimpleWindow(x.display(), DefaultRootWindow(x.display()), 150, 150, 420, 220, 0, 0, 0);
            XMapWindow(x.display(), host);
            x.sync();
            window = createHostedWindow("RealInputTarget", uintptr_t(host), {0, 0, 400, 200});
            if (window)
                showWindow(window, SW_SHOW);
        } else
            window = createWindow("RealInputTarget", "real input", WS_VISIBLE | WS_CAPTION, 0, {100, 100, 500, 300},
                                  nullptr);
        EXPECT_TRUE(window && viewable(x.display(), window));
        return window;
    }
    void closeWindow()
    {
        if (window)
            destroyWindow(window);
        window = nullptr;
        if (host) {
            XDestroyWindow(x.display(), host);
            // The focus a hosted root took went with it: the keyboard goes
            // where the pointer is again, as before the host's window came.
            XSetInputFocus(x.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
            x.sync();
        }
        host = 0;
        pumpAll();
    }
    // A point of the window's client area (its X window: the frame is the
    // window manager's, or none) on the root window, as X placed it.
    IPoint onRoot(IPoint client)
    {
        const auto [left, top] = x.rootOrigin(Window(nativeWindow(window)));
        return {left + client.x, top + client.y};
    }

    testsupport::XTestInput x;
    Window host = 0;
    WindowHandle window = nullptr;
};

// The virtual keys of the presses that reach the field.
std::vector<WParam> keysDown;
WindowProc fieldProc = nullptr;

LResult recordingFieldProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == WM_KEYDOWN)
        keysDown.push_back(wParam);
    return callWindowProc(fieldProc, w, message, wParam, lParam);
}

class TypingRealInput : public RealInputWindows
{
protected:
    void SetUp() override
    {
        RealInputWindows::SetUp();
        if (IsSkipped())
            return;
        // As a host sets its locale and the input method's modifiers before
        // it opens the editor (these runs name a method no server offers).
        if (const char* locale = std::getenv("TESSEL_TEST_LOCALE")) {
            ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
            XSetLocaleModifiers("");
        }
    }
    void TearDown() override
    {
        if (x.ok())
            x.setLayout("us");
        RealInputWindows::TearDown();
    }
    // A click into the field: it takes our focus, and the window the
    // keyboard's (from the window manager, the pointer being over it, or
    // the hosted root taking it on the click).
    void openField(bool hosted)
    {
        ASSERT_TRUE(openWindow(hosted));
        field = createWindow(kEditClass, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, {10, 10, 380, 40}, window);
        fieldProc = setWindowProc(field, recordingFieldProc);
        const IPoint at = onRoot(screenToClient(window, clientToScreen(field, {20, 15})));
        x.moveTo(at.x, at.y);
        x.click();
        ASSERT_TRUE(statedeadline::pumpUntil([this] { return getFocus() == field; }, pumpAll));
    }

    WindowHandle field = nullptr;
};

TEST_F(TypingRealInput, TextReachesTheFieldAsUtf8)
{
    struct Case
    {
        const char* what;
        const char* layout;
        std::function<void(testsupport::XTestInput&)> strokes;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"accents and signs the US layout lacks", "us",
         [](testsupport::XTestInput& x) { EXPECT_TRUE(x.typeText("Ab é ü ß €")); }, "Ab é ü ß €"},
        {"the German layout's own letters, a dead acute, then e", "de",
         [](testsupport::XTestInput& x) {
             EXPECT_TRUE(x.typeText("öÄß"));
             x.tapKey(XK_dead_acute);
             x.tapKey(XK_e);
             EXPECT_TRUE(x.typeText("z"));
         },
         "öÄßéz"},
    };
    for (bool hosted : {false, true}) {
        SCOPED_TRACE(hosted ? "hosted" : "top-level");
        ASSERT_NO_FATAL_FAILURE(openField(hosted));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (!x.setLayout(c.layout)) {
                ADD_FAILURE() << "the server took no " << c.layout << " layout";
                continue;
            }
            setWindowText(field, "");
            pumpAll();
            c.strokes(x);
            EXPECT_TRUE(statedeadline::pumpUntil([&] { return getWindowText(field) == c.expected; }, pumpAll))
                << "the field holds \"" << getWindowText(field) << "\"";
        }
        closeWindow();
    }
}

TEST_F(TypingRealInput, ALayoutsOwnKeysKeepTheVirtualKeyOfTheirPlace)
{
    ASSERT_NO_FATAL_FAILURE(openField(false));
    ASSERT_TRUE(x.setLayout("de"));
    // Where the US layout has ';', '[' and '-'; the character is the layout's own.
    keysDown.clear();
    EXPECT_TRUE(x.typeText("öüß"));
    EXPECT_TRUE(statedeadline::pumpUntil([&] { return getWindowText(field) == "öüß"; }, pumpAll));
    EXPECT_EQ(keysDown, (std::vector<WParam>{VK_OEM_1, VK_OEM_4, VK_OEM_MINUS}));
}

// The root's own keys: F6 is taken, every other key goes to the default procedure.
LResult takingF6Proc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && wParam == VK_F1 + 5)
        return 0;
    return defWindowProc(w, message, wParam, lParam);
}

// The key events sent to `w` since the last call, as "+Control_L +s -s ".
std::string keysSentTo(Display* d, Window w, int leastCount)
{
    std::string order;
    int count = 0;
    auto take = [&] {
        XEvent e;
        while (XCheckWindowEvent(d, w, KeyPressMask | KeyReleaseMask, &e)) {
            ++count;
            order += std::string(e.xkey.send_event ? "" : "(not sent)") + (e.type == KeyPress ? "+" : "-") +
                     XKeysymToString(XkbKeycodeToKeysym(d, KeyCode(e.xkey.keycode), 0, 0)) + " ";
        }
        return count >= leastCount;
    };
    statedeadline::pumpUntil(take, pumpAll);
    // Whatever else comes in a while yet would be a second copy.
    for (int i = 0; i < 50; ++i)
        pumpAll();
    take();
    return order;
}

// A host sees the keys a hosted root did not take, each press and release
// once, as events sent to its own top-level window, also when the root sits
// in a window of another connection of the host's that reads no keys (as
// Ardour embeds a plug-in); the root's own keys stay ours. When the root
// goes, the keyboard's focus goes back to the host's window, where the click
// took it from.
TEST_F(RealInputWindows, AHostedRootPassesTheKeysItDoesNotTakeToTheHostOnce)
{
    for (bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "in a window of another connection" : "in the host's window");
        const std::unique_ptr<Display, int (*)(Display*)> other(embedded ? XOpenDisplay(nullptr) : nullptr,
                                                                XCloseDisplay);
        Window embedding = 0;
        if (embedded) {
            ASSERT_TRUE(other);
            host = XCreateSimpleWindow(x.display(), DefaultRootWindow(x.display()), 150, 150, 420, 220, 0, 0, 0);
            XSelectInput(x.display(), host, KeyPressMask | KeyReleaseMask);
            XMapWindow(x.display(), host);
            x.sync();
            embedding = XCreateSimpleWindow(other.get(), host, 10, 10, 400, 200, 0, 0, 0);
            XSelectInput(other.get(), embedding, KeyPressMask | KeyReleaseMask);
            XMapWindow(other.get(), embedding);
            XSync(other.get(), False);
            window = createHostedWindow("RealInputTarget", uintptr_t(embedding), {0, 0, 400, 200});
            ASSERT_TRUE(window);
            showWindow(window, SW_SHOW);
            ASSERT_TRUE(viewable(x.display(), window));
        } else {
            ASSERT_TRUE(openWindow(true));
            XSelectInput(x.display(), host, KeyPressMask | KeyReleaseMask);
        }
        setWindowProc(window, takingF6Proc);
        // The host's window has the keyboard, as a window manager or the host gives it.
        auto focus = [&] {
            Window f = None;
            int revert = 0;
            XGetInputFocus(x.display(), &f, &revert);
            return f;
        };
        ASSERT_TRUE(statedeadline::pumpUntil(
            [&] {
                XSetInputFocus(x.display(), host, RevertToPointerRoot, CurrentTime);
                x.sync();
                return focus() == host;
            },
            pumpAll));
        const IPoint at = onRoot({200, 100});
        x.moveTo(at.x, at.y);
        x.click();
        ASSERT_TRUE(statedeadline::pumpUntil([this] { return getFocus() == window; }, pumpAll));
        x.tapKey(XK_F6);
        x.tapKey(XK_s, ControlMask);
        x.sync();
        EXPECT_EQ(keysSentTo(x.display(), host, 4), "+Control_L +s -s -Control_L ");
        if (embedded) {
            XEvent e;
            EXPECT_FALSE(XCheckWindowEvent(other.get(), embedding, KeyPressMask | KeyReleaseMask, &e))
                << "a key went to the window of the other connection";
        }

        destroyWindow(window);
        window = nullptr;
        EXPECT_TRUE(statedeadline::pumpUntil([&] { return focus() == host; }, pumpAll))
            << "the focus is on " << focus() << ", not on the host's window " << host;
        // A key typed over the host's own pixels (not the other connection's window) reaches it.
        const auto [hostLeft, hostTop] = x.rootOrigin(host);
        x.moveTo(hostLeft + 4, hostTop + 4);
        x.tapKey(XK_a);
        x.sync();
        EXPECT_EQ(keysSentTo(x.display(), host, 2), "(not sent)+a (not sent)-a ");
        closeWindow();
    }
}

// Another client's window (a driver's dialog) takes the keyboard after
// ours moved it between two windows of ours, before we read the focus
// events of that move: ours stay behind that window and leave it the keys.
TEST_F(RealInputWindows, AFocusAnotherClientTookBeforeOursReadTheirsStaysThere)
{
    Display* d = x.display();
    ASSERT_TRUE(openWindow(false));
    const WindowHandle second =
        createWindow("RealInputTarget", "second", WS_VISIBLE | WS_CAPTION, 0, {160, 140, 560, 340}, nullptr);
    ASSERT_TRUE(second && viewable(d, second));
    setActiveWindow(window);
    if (testsupport::windowManagerName().empty())
        ASSERT_TRUE(statedeadline::pumpUntil(
            [&] { return testsupport::hasFocusOnX(d, Window(nativeWindow(window))); }, pumpAll));
    for (int i = 0; i < 5; ++i)
        pumpAll();

    // Ours moves the keyboard to the second window; unread, the first's
    // FocusOut and the second's FocusIn wait on our connection while the
    // other client's window shows over both and takes the keyboard.
    setActiveWindow(second);
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 120, 120, 300, 150, 0, 0, 0xFF00FF);
    XMapRaised(d, other);
    XWindowAttributes a{};
    ASSERT_TRUE(statedeadline::pumpUntil(
        [&] { return XGetWindowAttributes(d, other, &a) && a.map_state == IsViewable; },
        [&] { sleepMilliseconds(2); }));
    XRaiseWindow(d, testsupport::frameOf(d, other));
    XSetInputFocus(d, other, RevertToPointerRoot, CurrentTime);
    x.sync();
    for (int i = 0; i < 20; ++i)
        pumpAll();
    x.sync();

    EXPECT_TRUE(testsupport::hasFocusOnX(d, other)) << "a window of ours took the keyboard back";
    EXPECT_TRUE(testsupport::stackedAbove(d, other, Window(nativeWindow(second))));
    EXPECT_TRUE(testsupport::stackedAbove(d, other, Window(nativeWindow(window))));
    XDestroyWindow(d, other);
    destroyWindow(second);
    x.sync();
}

// What a tracking loop polls while it takes only paint and timer messages:
// the pointer and the button follow X at every motion step, in a window of
// its own and in a root inside a host's window.
class PointerRealInput : public RealInputWindows
{
protected:
    // Only what a tracking loop takes from the queue.
    static void trackingStep()
    {
        Message m;
        if (peekMessage(m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            dispatchMessage(m);
        if (peekMessage(m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            dispatchMessage(m);
        sleepMilliseconds(1);
    }
};

TEST_F(PointerRealInput, APolledPointerAndButtonFollowXWhileOnlyPaintsAreTaken)
{
    for (bool hosted : {false, true}) {
        SCOPED_TRACE(hosted ? "hosted" : "top-level");
        ASSERT_TRUE(openWindow(hosted));
        const IPoint press = onRoot({20, 20});
        x.moveTo(press.x, press.y);
        x.buttonDown();
        ASSERT_TRUE(statedeadline::pumpUntil([] { return (getAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; },
                                           pumpAll));
        for (int32_t i = 1; i <= 20; ++i) {
            const IPoint at{20 + 7 * i, 20 + 4 * i};
            const IPoint to = onRoot(at);
            x.moveTo(to.x, to.y);
            EXPECT_TRUE(statedeadline::pumpUntil([&] { return screenToClient(window, getCursorPos()) == at; },
                                               trackingStep))
                << "step " << i << ": the pointer polled at " << screenToClient(window, getCursorPos()).x << ","
                << screenToClient(window, getCursorPos()).y;
        }
        x.buttonUp();
        EXPECT_TRUE(statedeadline::pumpUntil([] { return (getAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; },
                                           trackingStep));
        closeWindow();
    }
}

// The flags and key state a window reads at a press.
struct PressSeen
{
    uint32_t flags = 0;
    bool shift = false;
};
std::vector<PressSeen> pressesSeen;

LResult pressRecordingProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == WM_LBUTTONDOWN)
        pressesSeen.push_back({uint32_t(wParam) & (MK_SHIFT | MK_CONTROL), getKeyState(VK_SHIFT) < 0});
    return defWindowProc(w, message, wParam, lParam);
}

// A press carries the modifiers X had when it happened: a Shift pressed
// after it, though X reported it before the press was handed out, is not
// part of it; a Shift held while another client had the keyboard is.
TEST_F(PointerRealInput, APressCarriesTheModifiersXHadWhenItHappened)
{
    ASSERT_TRUE(openWindow(false));
    setWindowProc(window, pressRecordingProc);
    const IPoint at = onRoot({40, 40});
    x.moveTo(at.x, at.y);
    x.sync();
    pumpAll();

    pressesSeen.clear();
    x.buttonDown();
    x.keyDown(XK_Shift_L);
    x.moveTo(at.x + 1, at.y); // reports the modifiers, wherever the keyboard's focus is
    // Both are here (the async state has Shift, the press waits in the queue)
    // before the press is handed out. A window manager that took the press
    // first hands it on after the Shift has come.
    ASSERT_TRUE(statedeadline::pumpUntil(
        [] {
            Message m;
            return getAsyncKeyState(VK_SHIFT) < 0 && peekMessage(m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE);
        },
        trackingStep));
    pumpAll();
    ASSERT_EQ(pressesSeen.size(), 1u);
    EXPECT_EQ(pressesSeen[0].flags, 0u);
    EXPECT_FALSE(pressesSeen[0].shift);
    x.buttonUp();
    x.keyUp(XK_Shift_L);
    x.moveTo(at.x, at.y);
    ASSERT_TRUE(statedeadline::pumpUntil(
        [] { return getAsyncKeyState(VK_SHIFT) >= 0 && (getAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; }, pumpAll));

    // Shift goes to no window of ours; the press still has it.
    XSetInputFocus(x.display(), None, RevertToNone, CurrentTime);
    x.sync();
    pressesSeen.clear();
    x.keyDown(XK_Shift_L);
    x.click();
    x.keyUp(XK_Shift_L);
    ASSERT_TRUE(statedeadline::pumpUntil([] { return !pressesSeen.empty(); }, pumpAll));
    EXPECT_EQ(pressesSeen[0].flags, uint32_t(MK_SHIFT));
    EXPECT_TRUE(pressesSeen[0].shift);
    XSetInputFocus(x.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
    x.sync();
    closeWindow();
}

// A dialog of another module's, transient for our window, runs its own loop
// and calls our pass meanwhile: a press on our window while it shows is
// dropped, even one still on its way when it ends; the press that comes after
// it went is ours, however late we read it.
TEST_F(PointerRealInput, AForeignDialogTakesThePressesWhileItShowsAndNoneAfter)
{
    ASSERT_TRUE(openWindow(false));
    setWindowProc(window, pressRecordingProc);
    const IPoint at = onRoot({40, 40});
    x.moveTo(at.x, at.y);
    x.sync();
    pumpAll();
    pressesSeen.clear();

    static const char kTemplate[] = "DIALOG 0 0 80 30 \"Foreign\"\nFONT 8 \"MS Sans Serif\"\n"
                                    "DEFPUSHBUTTON 1 15 8 50 14 \"OK\" TABSTOP\n";
    DialogTemplate t;
    ASSERT_TRUE(parseDialogTemplate(kTemplate, sizeof kTemplate - 1, t));
    static testsupport::XTestInput* input = nullptr;
    static bool pumped = false;
    input = &x;
    pumped = false;
    DialogRun run;
    run.foreignOwner = nativeWindow(window);
    run.idle = [] {
        pumpPaintsAndTimers();
        pumped = true;
    };
    const DialogProc proc = [](WindowHandle dialog, uint32_t message, WParam, LParam) -> intptr_t {
        if (message == WM_INITDIALOG)
            setTimer(dialog, 1, 30);
        // Once our pass ran: a click on our window, and the dialog ends as
        // soon as it reached our connection, before any pass took it.
        if (message == WM_TIMER && pumped) {
            killTimer(dialog, 1);
            getAsyncKeyState(VK_LBUTTON);
            input->click();
            EXPECT_TRUE(statedeadline::pumpUntil([] { return (getAsyncKeyState(VK_LBUTTON) & 1) != 0; },
                                                 [] {
                                                     Message m;
                                                     peekMessage(m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE);
                                                     sleepMilliseconds(1);
                                                 }));
            endDialog(dialog, IDOK);
        }
        return message == WM_INITDIALOG;
    };
    // The runner keeps dialogs from showing; this one is meant to.
    ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    const intptr_t result = runDialog(t, proc, run);
    ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    EXPECT_EQ(result, IDOK);
    // The user's next click, before the host has taken back its loop.
    x.click();
    x.sync();
    endForeignModal();
    ASSERT_TRUE(statedeadline::pumpUntil([] { return !pressesSeen.empty(); }, pumpAll));
    for (int i = 0; i < 20; ++i)
        pumpAll();
    EXPECT_EQ(pressesSeen.size(), 1u);
    closeWindow();
}

} // namespace realinputtest
