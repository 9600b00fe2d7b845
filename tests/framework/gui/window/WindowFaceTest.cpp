/*
 * Drives windows and the desktop through the interfaces IWindow and IDesktop, and checks the
 * results on the objects and on the screen. faceOf gets a window's interface, and
 * UWindow::fromInterface leads back from the interface to the window. Tests call pump after
 * commands and mouse moves, so that waiting events are handled before they look at the result.
 * References are part of what is checked: faces and IValue2 results are released by the test,
 * while getParameter gives a plain pointer.
 */
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "XScreenshot.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/support/SourcePath.h"

namespace {

// Two colours side by side, so a stale or shifted picture shows.
class Panes : public UView
{
public:
    UColor left, right;
    Panes(const URect& r, UColor a, UColor b) : UView(r, FString("panes")), left(a), right(b) {}
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(left));
        // Both halves use the same rounded middle, so an odd width leaves no gap: 5 splits into 0
        // to 2 and 2 to 5.
        port.fillRect(URect(0, 0, getWidth() / 2, getHeight()));
        port.setBrush(UBrush(right));
        port.fillRect(URect(getWidth() / 2, 0, getWidth(), getHeight()));
        return UView::draw(update);
    }
};

class Values : public FController
{
public:
    // Held by value, so the pointer from getParameter is good only while the controller lives.
    UIntValue volume{0, 127};
    Values() { volume.setValue(7); }
    UValue* getParameter(const char* name) override { return std::string(name) == "Volume" ? &volume : nullptr; }
};

class Watcher : public ICloseWindowNotification
{
public:
    // Pointers without references: fit for comparing, but not for calling once a window is gone.
    std::vector<IWindow*> told;
    void windowClosed(IWindow* window) override { told.push_back(window); }
};

// An object that calls itself a window but is none of ours.
class Impostor : public CmObject
{
public:
    // The three questions about the class all say UWindow, while the interface query stays as the
    // base class has it. Code that went by the name alone would cast this object to a window it is
    // not.
    const char* getClassName() const override { return "UWindow"; }
    bool isA(const char* name) const override { return std::string(name) == "UWindow"; }
    bool isTypeOf(const char* name) const override { return std::string(name) == "UWindow"; }
};

// A window face of some other module: it answers the interface, but no window of ours stands behind it.
class ForeignFace : public IWindow
{
public:
    // Writes the result in both cases, null for an unknown interface. Since it does answer for
    // IWindow, it gets past an interface check, and the refusal has to come from finding no
    // UWindow behind the face.
    tresult queryInterface(const FUID& iid, void** object) override
    {
        *object = iid == kIWindowIID ? this : nullptr;
        return *object ? kResultOk : kNoInterface;
    }
    // The count is fixed, because the object lives on the test's stack and a release must not
    // delete it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult attachToDesktop() override { return kResultOk; }
    tresult setParentWindow(FUnknown*) override { return kResultOk; }
    tresult setVisible(bool) override { return kResultOk; }
    tresult setState(int32_t) override { return kResultOk; }
    tresult bringToFront() override { return kResultOk; }
    const char* getTitle() override { return "foreign"; }
    tresult setTitle(const char*) override { return kResultOk; }
    tresult close() override { return kResultOk; }
    tresult redraw() override { return kResultOk; }
    UValue* getParameter(const char*) override { return nullptr; }
    IController* getController(const char*) override { return nullptr; }
    IValue2* getValue(const char*) override { return nullptr; }
};

IWindow* faceOf(UWindow* w)
{
    // Starts as null, so a failed query gives null and not a wild pointer. On success the
    // reference belongs to the caller, who has to release it.
    void* face = nullptr;
    EXPECT_EQ(w->queryInterface(kIWindowIID, &face), kResultOk);
    return static_cast<IWindow*>(face);
}

// What X shows against the reference picture, pixel for pixel (plain fills, no text).
// With TESSEL_WRITE_REFERENCES set it writes the picture instead (check it by eye).
void matchReference(const platform::Bitmap& shown, const char* name)
{
    const std::string path = testsupport::sourcePath("tests/fixtures/window") + "/" + name;
    if (std::getenv("TESSEL_WRITE_REFERENCES")) {
        ASSERT_TRUE(platform::writePngFile(path, shown, false));
        return;
    }
    platform::Bitmap expected;
    ASSERT_TRUE(platform::readImageFile(path, expected)) << path;
    // Sizes come first, because the loops below read both pictures with the bounds of the shown
    // one. A failed assert leaves only this function; the calling test goes on.
    ASSERT_EQ(expected.width(), shown.width());
    ASSERT_EQ(expected.height(), shown.height());
    // Counted, so a wrong picture gives one failure with a number instead of one for each pixel.
    // The mask drops the top byte and compares the three colour bytes.
    int32_t differing = 0;
    for (int32_t y = 0; y < shown.height(); ++y)
        for (int32_t x = 0; x < shown.width(); ++x)
            differing += (shown.at(x, y) & 0xFFFFFF) != (expected.at(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << name;
}

using WindowFace = controllertest::PlainSchemeFixture;

TEST_F(WindowFace, AWindowDrivenThroughItsFaceShowsRedrawsAndAnswersItsController)
{
    auto* w = new UWindow(URect(30, 40, 150, 120), UWindow::kTitle, FString("w"));
    auto* panes = new Panes(URect(0, 0, 120, 80), UColor(0x2020, 0x6060, 0xC0C0), UColor(0xE0E0, 0xC0C0, 0x2020));
    w->addView(panes);
    auto* values = new Values;
    w->setController(values);
    // The window keeps a reference of its own, and the test gives up the one from new. From here
    // on the controller lives through the window, so values may be used until the window closes.
    values->release();
    IWindow* face = faceOf(w);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(UWindow::fromInterface(face), w);

    EXPECT_EQ(face->setTitle("Mixer"), kResultOk);
    EXPECT_STREQ(face->getTitle(), "Mixer");
    EXPECT_STREQ(w->getName().text(), "Mixer");
    EXPECT_EQ(face->setVisible(true), kResultOk);
    EXPECT_TRUE(w->isVisible());
    pump();
    // The pump is passed along so that events can be handled while the picture is being taken.
    const platform::Bitmap shown = xscreenshot::shown(w->getHandle(), {0, 0, 120, 80}, [this] { pump(); });
    // UColor has 16 bits for each channel and the picture 8, so 0x2020, 0x6060, 0xC0C0 becomes
    // 0x2060C0. The two points lie on either side of the middle at x 60.
    EXPECT_EQ(shown.at(10, 10) & 0xFFFFFF, 0x2060C0u);
    EXPECT_EQ(shown.at(110, 70) & 0xFFFFFF, 0xE0C020u);
    matchReference(shown, "face-shown.png");

    // Nothing invalidated: only the face's redraw brings the new colour to the screen.
    panes->right = UColor(0x1010, 0xA0A0, 0x4040);
    EXPECT_EQ(face->redraw(), kResultOk);
    const platform::Bitmap redrawn = xscreenshot::shown(w->getHandle(), {0, 0, 120, 80}, [this] { pump(); });
    EXPECT_EQ(redrawn.at(110, 70) & 0xFFFFFF, 0x10A040u);
    matchReference(redrawn, "face-redrawn.png");

    // State 1 minimizes the window and 0 brings it back; 3 is refused as a bad argument.
    EXPECT_EQ(face->setState(1), kResultOk);
    EXPECT_TRUE(w->isMinimized());
    EXPECT_EQ(face->setState(0), kResultOk);
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(face->setState(3), kInvalidArgument);

    EXPECT_EQ(face->getParameter("Volume"), &values->volume);
    EXPECT_EQ(face->getParameter("Pan"), nullptr);
    // Unlike getParameter, getValue hands out a reference, released below. The 7 was set in the
    // controller's constructor, so the face reaches that same value.
    IValue2* volume = face->getValue("Volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->getValue(), 7);
    volume->release();

    EXPECT_EQ(face->setVisible(false), kResultOk);
    EXPECT_FALSE(w->isVisible());
    face->release();
    w->close();
    pump();
}

TEST_F(WindowFace, OnlyAWindowOfOursBecomesTheParentAndNeverOneBelowTheChild)
{
    auto* parent = new UWindow(URect(0, 0, 200, 100), UWindow::kTitle, FString("parent"));
    auto* child = new UWindow(URect(20, 20, 120, 80), UWindow::kTitle, FString("child"));
    IWindow* parentFace = faceOf(parent);
    IWindow* childFace = faceOf(child);

    struct Case
    {
        const char* what;
        FUnknown* parent;
        tresult answer;
    };
    Impostor impostor;
    ForeignFace foreign;
    // The answers tell the reasons apart: null is a bad argument, an object without the interface
    // gives kNoInterface, and a face that cannot serve as parent gives kResultFalse. A refusal
    // must not leave a half-made link, so the child's parent is checked after each one.
    const Case refused[] = {
        {"no parent", nullptr, kInvalidArgument},
        {"an object that only answers the name", &impostor, kNoInterface},
        {"another module's window face", &foreign, kResultFalse},
        {"itself", childFace, kResultFalse},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(childFace->setParentWindow(c.parent), c.answer) << c.what;
        EXPECT_EQ(child->getParentWindow(), nullptr) << c.what;
    }

    EXPECT_EQ(childFace->setParentWindow(parentFace), kResultOk);
    EXPECT_EQ(child->getParentWindow(), parent);
    ASSERT_EQ(parent->getChildWindows().size(), 1u);
    // The parent below its own child would make a loop that destroying never leaves.
    EXPECT_EQ(parentFace->setParentWindow(childFace), kResultFalse);
    EXPECT_EQ(parent->getParentWindow(), nullptr);

    EXPECT_EQ(childFace->attachToDesktop(), kResultOk);
    // Moving to the desktop also takes the child out of the former parent's list, so the two sides
    // of the link stay in step.
    EXPECT_EQ(child->getParentWindow(), UDesktop::getInstance());
    EXPECT_TRUE(parent->getChildWindows().empty());

    childFace->release();
    parentFace->release();
    child->close();
    parent->close();
    pump();
}

TEST_F(WindowFace, AFaceHeldPastCloseFindsAReleasedWindowThatTakesNoCommands)
{
    auto* parent = new UWindow(URect(0, 0, 200, 100), UWindow::kTitle, FString("parent"));
    auto* w = new UWindow(URect(10, 10, 110, 90), UWindow::kTitle, FString("held"));
    Watcher watcher;
    w->addCloseNotification(&watcher);
    IWindow* face = faceOf(w);
    IWindow* parentFace = faceOf(parent);
    EXPECT_EQ(face->setVisible(true), kResultOk);
    pump();
    EXPECT_EQ(face->close(), kResultOk);
    pump();
    // The watcher is told with the closing window's face.
    ASSERT_EQ(watcher.told.size(), 1u);
    EXPECT_EQ(watcher.told[0], face);

    // The held reference keeps the memory; the window itself is gone and stays gone.
    EXPECT_EQ(w->getHandle(), nullptr);
    // The closed window refuses before a new handle is made; the next line finds it still null.
    EXPECT_EQ(face->setVisible(true), kResultFalse);
    EXPECT_EQ(w->getHandle(), nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(face->setTitle("again"), kResultFalse);
    // The title of a closed window is an empty string and not null, so a caller can read it
    // without a check.
    EXPECT_STREQ(face->getTitle(), "");
    EXPECT_EQ(face->redraw(), kResultFalse);
    EXPECT_EQ(face->setState(2), kResultFalse);
    EXPECT_EQ(face->bringToFront(), kResultFalse);
    EXPECT_EQ(face->attachToDesktop(), kResultFalse);
    // A closed window can be neither child nor parent. Both directions are tried against a window
    // that is still open, so the refusal comes from the closed one.
    EXPECT_EQ(face->setParentWindow(parentFace), kResultFalse);
    EXPECT_EQ(parentFace->setParentWindow(face), kResultFalse);
    EXPECT_TRUE(parent->getChildWindows().empty());
    EXPECT_EQ(face->close(), kResultFalse);
    EXPECT_EQ(face->getValue("Volume"), nullptr);
    face->release(); // the last reference: the window is freed here (AddressSanitizer watches)
    // face is now no more than an address, since the object behind it is freed. fromInterface has
    // to decide by the pointer itself and must not read through it.
    EXPECT_EQ(UWindow::fromInterface(face), nullptr);

    parentFace->release();
    parent->close();
    pump();
}

// ---- the desktop's face ----

// Answers "Get Value Name" for its values.
class Namer : public CmObject
{
public:
    int32_t notify(FMessage& message) override
    {
        // 0 leaves the message unanswered, 1 marks it as answered. The text object comes with the
        // message, and the cast gives null if it is missing or of another class; then nothing is
        // written.
        if (!message.isNamed("Get Value Name"))
            return 0;
        if (auto* text = cmCast<UStringValue>(message.getObjectAttribute("String")))
            text->setText("Cutoff");
        return 1;
    }
};

class Receiver : public ITextReceiver
{
public:
    // A text that none of the controls has, so a test can tell that setText was not called.
    std::string text = "(none)";
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    // Copied into the string, so the caller's text need not outlive the call.
    void setText(const char* t) override { text = t; }
};

using DesktopFace = controllertest::ControllerFixture;

TEST_F(DesktopFace, TheValueUnderTheInjectedMouseAndItsName)
{
    runInitFunctions();
    FUnknown* made = createHostClassInstance(kIDesktopIID);
    ASSERT_NE(made, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(made->queryInterface(kIDesktopIID2, &answer), kResultOk);
    auto* desktop = static_cast<IDesktop*>(answer);
    // Both interfaces lead to one object: the second, cast back, has the address of the first.
    EXPECT_EQ(static_cast<FUnknown*>(desktop), made);

    auto* w = new UWindow(URect(40, 40, 340, 140), UWindow::kTitle, FString("w"));
    auto* named = new UControl(URect(0, 0, 100, 100), FString("Volume"), 64, 0, 127);
    auto* byTarget = new UControl(URect(100, 0, 200, 100), FString(), 3, 0, 10);
    auto* byTip = new UControl(URect(200, 0, 300, 100), FString(), 1, 0, 1);
    Namer namer;
    // The names come from three sources. named has its own, byTarget has none and its target is
    // asked, and byTip has neither, so its tooltip is used.
    byTarget->setTarget(&namer, 9);
    byTip->setTooltip(FString("Bypass"));
    // A plain view over the first control does not hide it.
    auto* cover = new UView(URect(10, 10, 50, 50), FString("cover"));
    for (UView* v : {static_cast<UView*>(named), static_cast<UView*>(byTarget), static_cast<UView*>(byTip), cover})
        w->addView(v);
    w->show();
    pump();

    struct Case
    {
        int32_t x, y;
        UControl* control;
        const char* name;
    };
    const Case cases[] = {{20, 20, named, "Volume"}, {150, 50, byTarget, "Cutoff"}, {250, 50, byTip, "Bypass"}};
    for (const Case& c : cases) {
        // The cases give client coordinates, but the mouse needs screen ones. The pump lets the
        // move arrive before the desktop is asked.
        platform::injectMouseMove(platform::clientToScreen(w->getHandle(), {c.x, c.y}));
        pump();
        Receiver name;
        IValue2* value = nullptr;
        EXPECT_EQ(desktop->getValueUnderMouseAndName(&value, &name), kResultOk) << c.name;
        ASSERT_NE(value, nullptr) << c.name;
        // Compared before the value is set to 0 further down, while the control still has its
        // starting number.
        EXPECT_EQ(value->getValue(), c.control->getValue()->getValue()) << c.name;
        EXPECT_EQ(name.text, c.name);
        value->release();
        IValue2* plain = desktop->getValueUnderMouse();
        ASSERT_NE(plain, nullptr);
        plain->setValue(0);
        EXPECT_EQ(c.control->getValue()->getValue(), 0) << c.name << ": the face reaches the control's value";
        plain->release();
    }

    // Outside every control, and outside every window: nothing. (No window
    // takes a move there, so the cursor is put there directly.)
    for (platform::IPoint p : {platform::clientToScreen(w->getHandle(), {150, 120}), platform::IPoint{5, 5}}) {
        platform::setCursorPos(p);
        Receiver name;
        // Starts with a pointer that is not null and is never followed, so a null afterwards shows
        // that the call wrote it. The receiver, in contrast, has to stay untouched.
        IValue2* value = reinterpret_cast<IValue2*>(&name);
        EXPECT_EQ(desktop->getValueUnderMouseAndName(&value, &name), kResultFalse);
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(name.text, "(none)");
        EXPECT_EQ(desktop->getValueUnderMouse(), nullptr);
    }

    EXPECT_EQ(desktop->getFrontDocWindow(), w->getWindowInterface());
    EXPECT_EQ(desktop->getFrontPanel(), nullptr);
    // namer lives on this test's stack, so the control lets go of it before the window closes and
    // the remaining events are handled.
    byTarget->setTarget(nullptr, 0);
    w->close();
    pump();
}

// Runs without a fixture, so no desktop has been made. The init functions still run first, so that
// the null answer comes from the absent desktop and not from a class that is not registered yet.
TEST(DesktopFaceEntry, TheHostClassAnswersOnlyWhileADesktopExists)
{
    runInitFunctions();
    EXPECT_EQ(createHostClassInstance(kIDesktopIID), nullptr);
}

} // namespace
