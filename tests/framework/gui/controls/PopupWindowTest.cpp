// Popup windows: their own loops, closing on lost activation (also to another
// program), auto-close on the virtual clock, the wheel held while a loop runs;
// full-screen windows over the screen without a cursor.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/StateDeadline.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/window/UScheme.h"
#include "platform/draw/ImageCodecs.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/SystemMetrics.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"

namespace {

using Steps = controlstest::ModalSteps;

// Counts the wheel messages a view hears.
class WheelView : public UView
{
public:
    explicit WheelView(const URect& r) : UView(r, FString("wheel")) {}
    int32_t wheels = 0;
    // Answers 1 for "Wheel" after counting it; any other message gets 0 and leaves the count
    // alone.
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("Wheel"))
            return 0;
        ++wheels;
        return 1;
    }
};

// The popups are 80 wide and 50 high with their top at 10, so those opened at 10, 100 and 200 do
// not overlap, nor do they touch the document windows that start at 300.
class PopupWindows : public controllertest::ControllerFixture
{
protected:
    // Returns a popup that is already shown and on which the test holds no reference of its own. A
    // test that looks at a popup after it closed takes one with addReference() first and gives it
    // back at the end.
    UPopupWindow* popup(int32_t x)
    {
        auto* p = new UPopupWindow(URect(x, 10, x + 80, 60), 0, nullptr);
        p->show();
        return p;
    }
};

TEST_F(PopupWindows, ALoopInsideAnotherEndsBothWhenItsPopupCloses)
{
    UPopupWindow* outer = popup(10);
    outer->addReference(); // kept to look at after it closed
    UPopupWindow* inner = nullptr;
    std::vector<std::string> trace;
    Steps steps;
    // The steps share the locals by reference. inner is null until the first step sets it, so the
    // second step depends on running after the first has entered inner->run().
    steps.steps = {
        [&] {
            outer->setCloseOnDeactivate(false); // so only the loops end it, not the inner popup's activation
            inner = popup(200);
            inner->addReference();
            trace.push_back("inner runs");
            // Does not return until the inner loop ends. The second step therefore runs inside
            // this call, and "inner ended" comes after "inner closes" in the trace.
            inner->run();
            trace.push_back("inner ended");
        },
        [&] {
            trace.push_back("inner closes");
            // Asked from inside the inner loop: the current popup and the wheel window are both
            // the innermost popup, although the outer loop is still on the stack.
            EXPECT_EQ(inner, UPopupWindow::getCurrent());
            EXPECT_EQ(inner, controller->getWheelWindow());
            // Destroying the inner popup ends its own loop and the outer one too, while the outer
            // popup itself stays open.
            inner->destroy();
        },
    };
    // The timer has to exist before run(), which holds control until its loop ends; the steps are
    // reached from within that loop.
    steps.timer = controller->startTimer(&steps, 0, 10);
    trace.push_back("outer runs");
    outer->run();
    trace.push_back("outer ended");
    // The timer points at the local steps object, so it is stopped before that goes out of scope.
    UTimer::stop(steps.timer);
    EXPECT_EQ((std::vector<std::string>{"outer runs", "inner runs", "inner closes", "inner ended", "outer ended"}),
              trace);
    EXPECT_EQ(nullptr, UPopupWindow::getCurrent());
    EXPECT_EQ(nullptr, controller->getWheelWindow());
    EXPECT_TRUE(inner->getHandle() == nullptr);
    EXPECT_TRUE(outer->getHandle() != nullptr); // the outer popup is still open
    // The inner popup is already closed, so only the test's reference remains to be given back.
    // The outer one is still open and has to be destroyed before its release.
    inner->release();
    outer->destroy();
    outer->release();
}

TEST_F(PopupWindows, AutoCloseAtTheDelayOnTheVirtualClock)
{
    UPopupWindow* p = popup(10);
    p->addReference();
    // Read before the delay is armed, so the difference checked below is just the two advances,
    // 2199 + 1 = 2200. At 2199 an idle pass leaves the popup open; at 2200 the next one closes it.
    const uint32_t start = platform::tickCount();
    p->setAutoClose(2200);
    platform::advanceClock(2199);
    controller->onIdle(false);
    EXPECT_TRUE(p->getHandle() != nullptr);
    platform::advanceClock(1);
    controller->onIdle(false);
    EXPECT_TRUE(p->getHandle() == nullptr);
    EXPECT_EQ(2200u, platform::tickCount() - start);
    p->release();

    // Disarmed, it stays.
    UPopupWindow* q = popup(10);
    q->setAutoClose(100);
    // A delay of 0 takes back the earlier 100. The clock then moves 500, well past it, and the
    // popup must still be there.
    q->setAutoClose(0);
    platform::advanceClock(500);
    controller->onIdle(false);
    EXPECT_TRUE(q->getHandle() != nullptr);
    q->destroy();
}

TEST_F(PopupWindows, TheWheelBelongsToThePopupWhileItsLoopRuns)
{
    auto* doc = new UWindow(URect(300, 300, 500, 450), 0, FString("doc"));
    auto* view = new WheelView(URect(0, 0, 200, 150));
    doc->addView(view);
    doc->show();
    // Lies inside the document (300 to 500 by 300 to 450) and inside its view, which is just as
    // large, but well away from the popup at 10 to 90.
    const UPoint overDoc(350, 350);
    EXPECT_TRUE(doc->onMouseWheel(120, overDoc) || view->wheels == 1);
    // Later checks compare with this count, so they do not depend on how many messages the first
    // turn of the wheel produced.
    const int32_t before = view->wheels;

    UPopupWindow* p = popup(10);
    Steps steps;
    steps.steps = {[&] {
        // Goes straight to the document while the popup's loop runs, and its view must not hear
        // it. The popup is destroyed in the same step so that run() can return.
        doc->onMouseWheel(120, overDoc);
        p->destroy();
    }};
    steps.timer = controller->startTimer(&steps, 0, 10);
    p->run();
    UTimer::stop(steps.timer);
    EXPECT_EQ(before, view->wheels);
    // The same call at the same point counts again once the loop is over, which shows that the
    // loop held the wheel back and not the position.
    doc->onMouseWheel(120, overDoc);
    EXPECT_EQ(before + 1, view->wheels);
    doc->close();
}

TEST_F(PopupWindows, LosingActivationClosesOnce)
{
    auto* doc = new UWindow(URect(300, 300, 500, 450), 0, FString("doc"));
    doc->show();
    UPopupWindow* p = popup(10);
    p->addReference();
    p->setCloseOnDeactivate(true);
    // The popup is made active first, since it must hold the activation before it can lose it;
    // handing it to the document is what closes the popup.
    platform::setActiveWindow(p->getHandle());
    platform::setActiveWindow(doc->getHandle());
    EXPECT_TRUE(p->getHandle() == nullptr);
    // Closing has also cleared the flag, so a later deactivation no longer finds a request to
    // close.
    EXPECT_FALSE(p->getWindowFlags() & UPopupWindow::kCloseOnDeactivate);
    EXPECT_TRUE(p->deactivate()); // a late second deactivation does nothing more
    p->release();
    doc->close();
}

// Xlib's default handler ends the process on a protocol error, and XSetInputFocus raises one when
// its window is not viewable or no longer exists. Xlib ignores the returned value.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

TEST_F(PopupWindows, ActivationGoingToAnotherProgramClosesThePopup)
{
    Display* other = xscreenshot::display(); // a connection of its own: another client
    ASSERT_NE(nullptr, other) << "run under xvfb-run";
    XErrorHandler previous = XSetErrorHandler(ignoreXErrors);
    UPopupWindow* p = popup(10);
    p->addReference();
    platform::setActiveWindow(p->getHandle());
    pump();
    // X window ids are valid across the whole server, so the other connection can name this window
    // as well.
    const Window ours = Window(platform::nativeWindow(p->getHandle()));
    ASSERT_NE(0u, ours);
    // The popup gets the real input focus first and pump() lets the program take note of it, so
    // that the later move is a true loss of focus.
    XSetInputFocus(other, ours, RevertToParent, CurrentTime);
    XSync(other, False);
    pump();
    // Armed only now, so that focus changes during the preparation cannot close the popup early.
    p->setCloseOnDeactivate(true);

    XSetWindowAttributes attributes{};
    // Keeps a window manager from intercepting the map request, so the window appears without
    // waiting for one.
    attributes.override_redirect = True;
    Window theirs = XCreateWindow(other, DefaultRootWindow(other), 600, 400, 50, 50, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(other, theirs);
    // Waits until the server has handled the map request, because a window must be viewable before
    // it can take the focus.
    XSync(other, False);
    XSetInputFocus(other, theirs, RevertToParent, CurrentTime);
    XSync(other, False);
    // The loss of focus reaches the program as an event from the server, at no fixed moment. The
    // loop pumps every 10 ms and ends as soon as the popup has closed or the deadline has passed.
    for (const statedeadline::Deadline limit; !limit.passed() && p->getHandle();) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(p->getHandle() == nullptr);
    // Done before the previous error handler returns; the XSync brings in late errors while they
    // are still ignored.
    XDestroyWindow(other, theirs);
    XSync(other, False);
    XSetErrorHandler(previous);
    p->release();
}

TEST_F(PopupWindows, PopupsAreToolWindowsOnTheirPlane)
{
    auto* p = new UPopupWindow(URect(), 0, "tip");
    // A default rectangle is replaced by 50, 50, 100, 100. The window handle exists as well,
    // although show() was not called.
    EXPECT_EQ(URect(50, 50, 100, 100), p->getSize());
    EXPECT_TRUE(platform::getExStyle(p->getHandle()) & platform::WS_EX_TOOLWINDOW);
    EXPECT_TRUE(platform::getExStyle(p->getHandle()) & platform::WS_EX_TOPMOST);
    EXPECT_EQ(UDesktop::kPopupPlane, controller->getDesktop()->findPlaneOf(p));
    EXPECT_TRUE(p->canClose());
    EXPECT_TRUE(p->isTypeOf("UWindow"));
    p->destroy();
}

TEST_F(PopupWindows, FullScreenCoversTheScreenWithoutACursor)
{
    auto* full = new UFullScreenWindow(UFullScreenWindow::kHideCursor);
    ASSERT_TRUE(full->getHandle() != nullptr);
    EXPECT_STREQ("FullScreen", full->getName().text());
    const platform::IRect r = platform::getWindowRect(full->getHandle());
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(platform::getSystemMetrics(platform::SM_CXSCREEN), r.right);
    EXPECT_EQ(platform::getSystemMetrics(platform::SM_CYSCREEN), r.bottom);
    EXPECT_TRUE(platform::isFullScreenHinted(full->getHandle()));
    EXPECT_EQ(UDesktop::kFullScreenPlane, controller->getDesktop()->findPlaneOf(full));
    full->show();
    // Sets a visible cursor first, so the null cursor found after the mouse move must come from
    // the full-screen window and not from a cursor that was never set.
    platform::setCursor(platform::loadSystemCursor(platform::IDC_ARROW));
    platform::injectMouseMove({40, 40});
    pump();
    EXPECT_EQ(nullptr, platform::getCursor());
    full->close();
}

TEST_F(PopupWindows, AMessageClosesTheOpenPopupsAndShowsItsTextCentredUntilItsTime)
{
    // The label's width depends on the font, so the font configuration is chosen before any text
    // is measured or drawn here.
    setenv("FONTCONFIG_FILE", testsupport::pinnedFontsConfig().c_str(), 1);
    auto* scheme = new UScheme();
    scheme->loadSystemColors();
    scheme->loadSystemMetrics();
    UScheme::setDefault(scheme);
    UScheme::setCurrent(scheme);
    UPopupWindow* older = popup(10);
    older->addReference();
    UPopupWindow* oldest = popup(100);
    oldest->addReference();
    auto* doc = new UWindow(URect(300, 300, 500, 450), 0, FString("doc"));
    doc->show();

    UPopupWindow* notice = UPopupWindow::showMessage("Preset Saved", 1400);
    ASSERT_TRUE(notice && notice->getHandle());
    notice->addReference();
    EXPECT_EQ(nullptr, older->getHandle());
    EXPECT_EQ(nullptr, oldest->getHandle());
    EXPECT_TRUE(doc->getHandle() != nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->getWindowFlags() & UPopupWindow::kCloseOnDeactivate);
    ASSERT_EQ(1u, notice->getSubViews().size());
    UView* label = notice->getSubViews().front();
    ASSERT_TRUE(label->isTypeOf("ULabel"));
    // The text's width and five pixels on either side; the window just around it.
    const URect shown = label->getSize();
    EXPECT_EQ(0, shown.left);
    EXPECT_EQ(0, shown.top);
    EXPECT_EQ(notice->getWidth(), shown.getWidth());
    EXPECT_EQ(notice->getHeight(), shown.getHeight());
    // The margins account for 10 pixels, so a width above 40 shows that the text itself was
    // measured.
    EXPECT_GT(shown.getWidth(), 40);
    // Centred on the screen.
    if (!controller->getFrameWindowHandle()) {
        const URect screen = controller->getDesktop()->getScreenRect();
        const URect at = notice->getSize();
        // Compares sums of opposite edges, twice the centre, to stay in whole numbers. The 1
        // allows for rounding: a width of 100 on a screen of 1025 starts at 462, giving 462 + 562
        // = 1024 against 1025.
        EXPECT_LE(std::abs((at.left + at.right) - (screen.left + screen.right)), 1);
        EXPECT_LE(std::abs((at.top + at.bottom) - (screen.top + screen.bottom)), 1);
    }
    // What X shows: the text's colour on the data field's background.
    const platform::Bitmap shot = xscreenshot::shown(notice->getHandle(), [this] { pump(); });
    // Setting this variable to a folder keeps the picture for a look by eye; without it nothing is
    // written.
    if (const char* keep = std::getenv("TESSEL_KEEP_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/popup-message.png", shot, false);
    // The top byte is masked off here and in the pixels, so that only the colour is compared.
    const uint32_t back = uint32_t(scheme->getColor(UScheme::findColorIndex("datafieldback")).getRGB()) & 0xFFFFFF;
    EXPECT_EQ(back, shot.at(1, 1) & 0xFFFFFF);
    EXPECT_EQ(back, shot.at(2, shot.height() / 2) & 0xFFFFFF); // the five pixels before the text
    // Counts every pixel that differs from the background, blended edges included. More than 50 of
    // them means that text was drawn and not just an empty field.
    int32_t ink = 0;
    for (int32_t y = 0; y < shot.height(); ++y)
        for (int32_t x = 0; x < shot.width(); ++x)
            ink += (shot.at(x, y) & 0xFFFFFF) != back;
    EXPECT_GT(ink, 50);

    // Another message replaces it; the new one goes at its time.
    UPopupWindow* next = UPopupWindow::showMessage("Key Commands Loaded", 1400);
    next->addReference();
    // The first message is gone although the test has not moved the clock since it opened, so the
    // second message closed it and not its own time.
    EXPECT_EQ(nullptr, notice->getHandle());
    platform::advanceClock(1399);
    controller->onIdle(false);
    EXPECT_TRUE(next->getHandle() != nullptr);
    platform::advanceClock(1);
    controller->onIdle(false);
    EXPECT_EQ(nullptr, next->getHandle());

    // All four are closed by now; this gives back the one reference taken on each.
    for (UPopupWindow* p : {older, oldest, notice, next})
        p->release();
    doc->destroy();
    // Both global pointers are cleared before the release, so neither is left pointing at a scheme
    // that may be gone.
    UScheme::setCurrent(nullptr);
    UScheme::setDefault(nullptr);
    scheme->release();
}

} // namespace
