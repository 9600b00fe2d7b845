// The window controller's named values: opacity, close on the change back to
// 0, maximize only where the style allows it, the title from the window; and
// the identity and copies of the desktop and its planes.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UWindowController.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDesktop.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace {

// Serves as the link between a window and a UWindowController: the window gets it as its
// controller, the UWindowController as its owner, and getWindow() then finds the window. It knows
// no values itself and answers null to any name.
class OwnerController : public FController
{
public:
    UValue* getParameter(const char*) override { return nullptr; }
};

// The opacity X holds for the window: 1 without the property.
double shownOpacity(UWindow* w)
{
    Display* d = xscreenshot::display();
    // No opacity can be -1, so a missing display fails the comparison and is not mistaken for an
    // opaque window.
    if (!d)
        return -1;
    Atom property = XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XSync(d, False);
    // Asks for one 32-bit item. A property of another type still counts as success but brings no
    // items, hence the check of the count.
    if (XGetWindowProperty(d, Window(platform::nativeWindow(w->getHandle())), property, 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) != Success ||
        !data || count != 1) {
        // Xlib may have allocated a buffer even when there is no item in it.
        if (data)
            XFree(data);
        return 1.0;
    }
    // Xlib hands 32-bit items out as longs, also where a long has 64 bits, so the data is read as
    // unsigned long. 0xFFFFFFFF is fully opaque.
    const double value = double(*reinterpret_cast<unsigned long*>(data)) / 0xFFFFFFFFu;
    XFree(data);
    return value;
}

class WindowControllers : public controllertest::ControllerFixture
{
protected:
    // The window keeps a pointer to the fixture's owner, so a test takes the controller off again
    // before it ends.
    UWindow* open(int32_t style)
    {
        auto* w = new UWindow(URect(40, 40, 240, 160), style, FString("Served"));
        w->setController(&owner);
        w->show();
        pump();
        return w;
    }
    // The order matters: the deferred updates bring a changed value to the controller, which may
    // post a message, and that has to exist before the messenger delivers. Native messages come
    // last. A singleton that does not exist is skipped.
    void settle()
    {
        if (FDependencies* d = FDependencies::getInstance())
            d->flushDeferred();
        if (FMessenger* m = FMessenger::getInstance())
            m->deliverMessages(); // the posted close
        pump();
    }
    OwnerController owner;
};

TEST_F(WindowControllers, OpacityFiftyNeedsTheTransparentStyle)
{
    for (bool transparent : {true, false}) {
        UWindow* w = open(UWindow::kTitle | (transparent ? UWindow::kTransparent : 0));
        UWindowController controller;
        controller.setOwner(&owner);
        EXPECT_EQ(controller.getWindow(), w);
        controller.getParameter("window.opacity")->setValue(50);
        settle();
        EXPECT_FLOAT_EQ(w->getTransparency(), transparent ? 0.5f : 1.0f);
        // The value is in percent, so 50 is 0.5. X holds it as a whole number out of 0xFFFFFFFF,
        // which may miss one half by a tiny fraction; hence the tolerance.
        EXPECT_NEAR(shownOpacity(w), transparent ? 0.5 : 1.0, 1e-6) << transparent;
        // Both rounds share the owner, so the first window must let go of it before the second is
        // looked up through it.
        w->setController(nullptr);
        w->close();
        pump();
    }
}

TEST_F(WindowControllers, CloseActsOnTheChangeBackToZero)
{
    UWindow* w = open(UWindow::kTitle);
    // Closing may drop the last other reference; this one keeps the object valid for the checks
    // and is given back at the end.
    w->addReference(); // to look at after it closed
    UWindowController controller;
    controller.setOwner(&owner);
    UValue* close = controller.getParameter("window.close");
    close->setValue(1);
    settle();
    // The change to 1 alone leaves the window open.
    EXPECT_TRUE(w->getHandle());
    EXPECT_EQ(controller.getWindow(), w);
    close->setValue(0);
    settle();
    EXPECT_FALSE(w->getHandle());
    EXPECT_EQ(controller.getWindow(), nullptr);
    // With the window gone every change is ignored.
    controller.getParameter("window.opacity")->setValue(20);
    close->setValue(1);
    close->setValue(0);
    settle();
    w->setController(nullptr);
    w->removeReference();
}

TEST_F(WindowControllers, MaximizeFollowsTheStyleAndTheWindowMessages)
{
    UWindow* plain = open(UWindow::kTitle);
    UWindowController controller;
    controller.setOwner(&owner);
    UValue* maximize = controller.getParameter("window.maximize");
    // The window has a title but no style for maximizing, so the value does not stay at 1.
    maximize->setValue(1);
    settle();
    EXPECT_FALSE(plain->isMaximized());
    EXPECT_EQ(maximize->getValue(), 0);

    FMessage sized("MsgWindowSized");
    EXPECT_EQ(controller.notify(sized), 1); // no window attribute: nothing changes
    EXPECT_EQ(maximize->getValue(), 0);
    FMessage maximized("MsgWindowMaximized");
    maximized.setIntAttribute("state", 1);
    EXPECT_EQ(controller.notify(maximized), 1);
    settle();
    EXPECT_EQ(maximize->getValue(), 0); // set back: the window cannot maximize

    // The message below carries no text; the value has to fetch the new title from the window.
    plain->setName(FString("New title"));
    FMessage title("MsgWindowTitle");
    EXPECT_EQ(controller.notify(title), 1);
    EXPECT_STREQ(static_cast<UStringValue*>(controller.getParameter("window.title"))->getString().text(), "New title");
    // Names are case-sensitive, and an unknown one gives null.
    EXPECT_EQ(controller.getParameter("Window.title"), nullptr);
    EXPECT_EQ(controller.getParameter("window.size"), nullptr);

    // A copy shares the values and the owner.
    auto* copy = static_cast<UWindowController*>(controller.clone());
    EXPECT_EQ(copy->getParameter("window.close"), controller.getParameter("window.close"));
    EXPECT_EQ(copy->getWindow(), plain);
    EXPECT_TRUE(copy->isTypeOf("FController"));
    // The original keeps working with the shared values after the copy is gone.
    copy->release();
    plain->setController(nullptr);
    plain->close();
    pump();
}

TEST_F(WindowControllers, PlanesAndDesktopCopiesKeepTheirIdentity)
{
    UDesktop* desktop = UDesktop::getInstance();
    ASSERT_NE(desktop, nullptr);
    UWindowPlane* plane = desktop->getPlane(UDesktop::kDocPlane);
    // isA() asks for the exact class, while isTypeOf() also accepts a base class.
    EXPECT_FALSE(plane->isA("UView"));
    EXPECT_TRUE(plane->isTypeOf("UView"));
    EXPECT_FALSE(plane->isTypeOf("UWindow"));
    EXPECT_STREQ(plane->getClassName(), "UWindowPlane");
    CmObject* planeCopy = plane->clone();
    EXPECT_TRUE(planeCopy->isA("UWindowPlane"));
    planeCopy->release();

    // The counting calls leave the desktop's count at 1, so repeated pairs can neither pile up
    // references nor use them up.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(desktop->addRef(), 1u);
        EXPECT_EQ(desktop->release(), 1u);
    }
    auto* copy = static_cast<UDesktop*>(desktop->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isTypeOf("UWindow"));
    EXPECT_EQ(copy->getSize(), desktop->getSize());
    EXPECT_EQ(copy->countMonitors(), desktop->countMonitors());
    EXPECT_EQ(UDesktop::getInstance(), desktop); // a copy is registered nowhere
    // Giving up the copy must not clear the registered instance either.
    copy->removeReference();
    EXPECT_EQ(UDesktop::getInstance(), desktop);
}

} // namespace
