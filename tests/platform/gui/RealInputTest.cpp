// Text typed on the real keyboard through XTest into an edit field: the
// server's layout, its dead keys and characters it lacks (put on a spare key,
// which changes the keyboard map under the running program) all reach the
// field as UTF-8. Run without a window manager and under one (the .wm tests).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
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
    return testsupport::pumpUntil(
        [&] {
            XWindowAttributes a{};
            const Window xw = Window(nativeWindow(w));
            return xw && XGetWindowAttributes(d, xw, &a) && a.map_state == IsViewable;
        },
        pumpAll);
}

// The virtual keys of the presses that reach the field.
std::vector<WParam> keysDown;
WindowProc fieldProc = nullptr;

LResult recordingFieldProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == WM_KEYDOWN)
        keysDown.push_back(wParam);
    return callWindowProc(fieldProc, w, message, wParam, lParam);
}

class TypingRealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        // As a host sets its locale and the input method's modifiers before
        // it opens the editor (these runs name a method no server offers).
        if (const char* locale = std::getenv("TESSEL_TEST_LOCALE")) {
            ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
            XSetLocaleModifiers("");
        }
        setTestMode(false);
        registerClass({"TypingParent", defWindowProc, 0, makeColorRef(255, 255, 255)});
    }
    void TearDown() override
    {
        if (x.ok())
            x.setLayout("us");
        closeField();
        resetWindowSystem();
        setTestMode(false);
    }
    // A field in a window of its own, or in a root inside a host's window.
    // A click into the field: it takes our focus, and the window the
    // keyboard's (from the window manager, the pointer being over it, or
    // the hosted root taking it on the click).
    void openField(bool hosted)
    {
        if (hosted) {
            host = XCreateSimpleWindow(x.display(), DefaultRootWindow(x.display()), 150, 150, 420, 140, 0, 0, 0);
            XMapWindow(x.display(), host);
            x.sync();
            top = createHostedWindow("TypingParent", uintptr_t(host), {0, 0, 400, 120});
            ASSERT_TRUE(top);
            showWindow(top, SW_SHOW);
        } else
            top = createWindow("TypingParent", "typing", WS_VISIBLE | WS_CAPTION, 0, {100, 100, 500, 220}, nullptr);
        field = createWindow(kEditClass, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, {10, 10, 380, 40}, top);
        fieldProc = setWindowProc(field, recordingFieldProc);
        ASSERT_TRUE(viewable(x.display(), top));
        const auto [left, top_] = x.rootOrigin(Window(nativeWindow(top)));
        const IPoint inTop = screenToClient(top, clientToScreen(field, {20, 15}));
        x.moveTo(left + inTop.x, top_ + inTop.y);
        x.click();
        ASSERT_TRUE(testsupport::pumpUntil([this] { return getFocus() == field; }, pumpAll));
    }
    void closeField()
    {
        if (top)
            destroyWindow(top);
        top = field = nullptr;
        if (host) {
            XDestroyWindow(x.display(), host);
            // The focus our root took went with it: the keyboard goes where
            // the pointer is again, as before the host's window came.
            XSetInputFocus(x.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
            x.sync();
        }
        host = 0;
        pumpAll();
    }

    testsupport::XTestInput x;
    Window host = 0;
    WindowHandle top = nullptr;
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
            EXPECT_TRUE(testsupport::pumpUntil([&] { return getWindowText(field) == c.expected; }, pumpAll))
                << "the field holds \"" << getWindowText(field) << "\"";
        }
        closeField();
    }
}

TEST_F(TypingRealInput, ALayoutsOwnKeysKeepTheVirtualKeyOfTheirPlace)
{
    ASSERT_NO_FATAL_FAILURE(openField(false));
    ASSERT_TRUE(x.setLayout("de"));
    // Where the US layout has ';', '[' and '-'; the character is the layout's own.
    keysDown.clear();
    EXPECT_TRUE(x.typeText("öüß"));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return getWindowText(field) == "öüß"; }, pumpAll));
    EXPECT_EQ(keysDown, (std::vector<WParam>{VK_OEM_1, VK_OEM_4, VK_OEM_MINUS}));
}

// What a tracking loop polls while it takes only paint and timer messages:
// the pointer and the button follow X at every motion step, in a window of
// its own and in a root inside a host's window.
class PointerRealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        setTestMode(false);
        registerClass({"TrackingTarget", defWindowProc, 0, makeColorRef(255, 255, 255)});
    }
    void TearDown() override
    {
        resetWindowSystem();
        if (host)
            XDestroyWindow(x.display(), host);
        setTestMode(false);
    }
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

    testsupport::XTestInput x;
    Window host = 0;
};

TEST_F(PointerRealInput, APolledPointerAndButtonFollowXWhileOnlyPaintsAreTaken)
{
    for (bool hosted : {false, true}) {
        SCOPED_TRACE(hosted ? "hosted" : "top-level");
        WindowHandle w = nullptr;
        if (hosted) {
            host = XCreateSimpleWindow(x.display(), DefaultRootWindow(x.display()), 300, 200, 400, 300, 0, 0, 0);
            XMapWindow(x.display(), host);
            x.sync();
            w = createHostedWindow("TrackingTarget", uintptr_t(host), {0, 0, 300, 200});
            ASSERT_TRUE(w);
            showWindow(w, SW_SHOW);
        } else
            w = createWindow("TrackingTarget", "tracking", WS_VISIBLE | WS_POPUP, 0, {100, 100, 400, 300}, nullptr);
        ASSERT_TRUE(viewable(x.display(), w));
        const auto [left, top] = x.rootOrigin(Window(nativeWindow(w)));
        x.moveTo(left + 20, top + 20);
        x.buttonDown();
        ASSERT_TRUE(testsupport::pumpUntil([] { return (getAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; },
                                           pumpAll));
        for (int32_t i = 1; i <= 20; ++i) {
            const IPoint at{20 + 7 * i, 20 + 4 * i};
            x.moveTo(left + at.x, top + at.y);
            EXPECT_TRUE(testsupport::pumpUntil([&] { return screenToClient(w, getCursorPos()) == at; },
                                               trackingStep))
                << "step " << i << ": the pointer polled at " << screenToClient(w, getCursorPos()).x << ","
                << screenToClient(w, getCursorPos()).y;
        }
        x.buttonUp();
        EXPECT_TRUE(testsupport::pumpUntil([] { return (getAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; },
                                           trackingStep));
        destroyWindow(w);
        pumpAll();
    }
}

} // namespace realinputtest
