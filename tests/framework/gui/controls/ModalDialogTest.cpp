// Modal dialogs: keys inside the loop (Return, Escape, shortcuts), the owner
// blocked while a dialog lives in plug-in mode, schemes restored in reverse,
// the native styles, the button row, and a dialog over a host's window.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace modaldialogtest {

using Steps = controlstest::ModalSteps;

// The object behind a dialog's controller: records the tags of the values it
// hears of and closes the dialog on OK (1) and Cancel (-1).
class Answers : public CmObject, public IController
{
public:
    // Not owned. It stays null in tests that only want the tags, and update then closes nothing.
    UModalDialog* dialog = nullptr;
    std::vector<int32_t> tags;
    CmObject* getObject() override { return this; }
    UValue* getParameter(const char*) override { return nullptr; }
    // Senders that aren't a UValue are ignored. The tag is stored before the close, so the answer
    // that ends a modal loop is already in tags when runModal returns.
    void update(CmObject* sender, int32_t) override
    {
        auto* value = cmCast<UValue>(sender);
        if (!value)
            return;
        tags.push_back(value->getTag());
        if ((value->getTag() == 1 || value->getTag() == -1) && dialog)
            dialog->closeWindow();
    }
};

// A control pressed by a key.
class KeyedControl : public UControl
{
public:
    KeyedControl(const URect& r, UKeyCode key) : UControl(r, FString("keyed"), 0, 0, 1), key(key) {}
    // Always offers its key, so each KeyedControl in the view tree takes part in a shortcut
    // search.
    bool getShortcut(UKeyCode& out) override
    {
        out = key;
        return true;
    }
    UKeyCode key;
};

// Counts the presses that reach a window's view.
class ClickView : public UView
{
public:
    explicit ClickView(const URect& r) : UView(r, FString("clicks")) {}
    int32_t presses = 0;
    bool onMouseDown(const UPoint&) override
    {
        ++presses;
        return true;
    }
};

class ModalDialogs : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        controllertest::ControllerFixture::SetUp();
        useScheme();
    }
    void TearDown() override
    {
        // The default scheme is cleared only after the base fixture has torn down, so it is still
        // set while that runs.
        controllertest::ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    static void useScheme()
    {
        auto* scheme = new UScheme();
        UScheme::setDefault(scheme);
        // The creator's reference is given up at once. The scheme then rests on what setDefault
        // keeps, until TearDown passes null.
        scheme->release();
    }
    // Runs the dialog's loop while a timer performs one step per tick. runModal blocks, so a step
    // has to bring about the close: once the list is used up, further ticks do nothing and the
    // loop would go on.
    void runWithSteps(UModalDialog* dialog, std::vector<std::function<void()>> list)
    {
        Steps steps;
        steps.steps = std::move(list);
        steps.timer = controller->startTimer(&steps, 0, 10);
        dialog->runModal();
        // The timer points at steps, a local object, so it must be stopped before this function
        // returns.
        UTimer::stop(steps.timer);
    }
};

// Plug-in mode: the controller of a plug-in's editor.
class PluginModalDialogs : public ModalDialogs
{
protected:
    // Replaces the inherited SetUp instead of calling it, because the controller has to be made in
    // kHostedMode. The inherited TearDown still runs afterwards.
    void SetUp() override
    {
        platform::setTestMode(true);
        controller = new UController(UController::kHostedMode);
        useScheme();
    }
};

TEST_F(ModalDialogs, ReturnPressesTheFocusControlAndEscapeClosesWithoutAnswer)
{
    Answers answers;
    auto* dialog = new UModalDialog(URect(100, 100, 400, 250), 0, "Question");
    answers.dialog = dialog;
    dialog->setController(&answers);
    // The tags 1 and -1 are the two that Answers closes the dialog on. The button with tag 1
    // becomes both the focus control and the default button.
    dialog->addButtons(1, -1);
    ASSERT_TRUE(dialog->getFocusControl());
    EXPECT_EQ(1, dialog->getFocusControl()->getTag());
    EXPECT_TRUE(dialog->getFocusControl()->isDefaultButton());

    // Return presses the focus control, its value reaches Answers::update with tag 1, and that
    // closes the dialog and so ends the loop.
    runWithSteps(dialog, {[&] { key(platform::VK_RETURN); }});
    EXPECT_EQ(std::vector<int32_t>{1}, answers.tags);

    // Escape ends the loop through the close request: no button hears of it.
    runWithSteps(dialog, {[&] { key(platform::VK_ESCAPE); }});
    // The list is not cleared between the runs, so the lone 1 is from the first. Had Escape gone
    // through the Cancel button, it would read 1, -1.
    EXPECT_EQ(std::vector<int32_t>{1}, answers.tags);
    EXPECT_TRUE(dialog->getHandle() != nullptr); // the creator still reads it
    EXPECT_FALSE(controller->isInModalLoop());
    // answers is a local object. Detaching it first keeps the dialog's destruction from calling
    // into it.
    dialog->setController(nullptr);
    dialog->release();
}

TEST_F(ModalDialogs, AShortcutPressesOnlyTheFirstMatchingControlInViewOrder)
{
    Answers answers;
    auto* dialog = new UModalDialog(URect(100, 100, 400, 250), 0, "Keys");
    const UKeyCode x('X', 'X' + UKeyCode::kCharacterCodeOffset, 0);
    auto* group = new UView(URect(0, 0, 200, 100), FString("group"));
    auto* first = new KeyedControl(URect(0, 0, 20, 20), x);
    auto* second = new KeyedControl(URect(30, 0, 50, 20), x);
    auto* other = new KeyedControl(URect(60, 0, 80, 20), UKeyCode('Y', 'Y' + UKeyCode::kCharacterCodeOffset, 0));
    // Tags 5 to 7 lie outside the closing answers 1 and -1, and answers.dialog is null here, so a
    // press is recorded and nothing else.
    first->setTarget(&answers, 5);
    second->setTarget(&answers, 6);
    other->setTarget(&answers, 7);
    group->addView(first); // nested deeper, but first in view order
    dialog->addView(group);
    dialog->addView(second);
    dialog->addView(other);

    // Lower case, as typed: characters compare without regard to case.
    EXPECT_TRUE(dialog->onKeyDown(UKeyCode('x', 0, 0)));
    // One entry proves two things: the search stops at the first match, or 6 would follow, and the
    // return to 0 is not reported, or 5 would appear twice.
    EXPECT_EQ(std::vector<int32_t>{5}, answers.tags); // pressed to its maximum (the target hears), then back
    EXPECT_EQ(0, first->getIntValue());
    // Other modifiers are another key.
    answers.tags.clear();
    dialog->onKeyDown(UKeyCode('x', 0, 4));
    EXPECT_TRUE(answers.tags.empty());
    // Return without a focus control is a key like any other.
    EXPECT_FALSE(dialog->onKeyDown(UKeyCode(13, 4, 0)));
    EXPECT_TRUE(answers.tags.empty());
    dialog->release();
}

// Each dialog makes the dialog scheme current when constructed and puts back the one it found when
// destroyed. Traced: outer, dialogScheme, between, dialogScheme, then between after second goes
// and outer after first goes.
TEST_F(ModalDialogs, NestedDialogsRestoreTheCurrentSchemeInReverse)
{
    auto* dialogScheme = new UScheme();
    UScheme::setDialog(dialogScheme);
    dialogScheme->release();
    UScheme outer, between;
    UScheme::setCurrent(&outer);
    auto* first = new UModalDialog(URect(0, 0, 200, 100), 0, nullptr);
    EXPECT_EQ(dialogScheme, UScheme::getCurrent());
    EXPECT_EQ(dialogScheme, first->getScheme());
    UScheme::setCurrent(&between);
    auto* second = new UModalDialog(URect(0, 0, 200, 100), 0, nullptr);
    EXPECT_EQ(dialogScheme, UScheme::getCurrent());
    second->release();
    EXPECT_EQ(&between, UScheme::getCurrent());
    first->release();
    EXPECT_EQ(&outer, UScheme::getCurrent());
    // outer lives on the stack, so it must stop being the current scheme before the test returns.
    UScheme::setCurrent(nullptr);
    UScheme::setDialog(nullptr);
}

TEST_F(ModalDialogs, StyleWordsAndTheirNativeFrames)
{
    struct Case
    {
        int32_t style;
        // What getStyle reports, which is not always the argument: a style of 0 reads back as
        // 0x400f2, and kSizable differs from that only in the lowest bit, 0x400f3.
        int32_t word;
        bool caption;
    } cases[] = {
        {0, 0x400f2, true},
        {UWindow::kSizable, 0x400f3, true},
        {-2, 0x40040, true},
        {UWindow::kNoFrame | UWindow::kMenu, int32_t(0x10040002), false},
    };
    for (const Case& c : cases) {
        auto* dialog = new UModalDialog(URect(0, 0, 200, 100), c.style, "s");
        EXPECT_EQ(c.word, dialog->getStyle()) << c.style;
        // The constructor already makes the native window; no runModal is needed to look at its
        // frame.
        ASSERT_TRUE(dialog->getHandle());
        const uint32_t ns = platform::getStyle(dialog->getHandle());
        // Compared with the whole mask, because a caption style consists of more than one bit and
        // a plain nonzero test would pass on a part of it.
        EXPECT_EQ(c.caption, (ns & platform::WS_CAPTION) == platform::WS_CAPTION) << c.style;
        EXPECT_EQ(UModalDialog::kNativeClass, platform::getClassName(dialog->getHandle()));
        dialog->release();
    }
}

TEST_F(ModalDialogs, TheButtonRowEndsAMarginFromTheCornerAndWidensANarrowDialog)
{
    UScheme* scheme = UScheme::getCurrent();
    ASSERT_TRUE(scheme);
    // Sizes are read from the scheme, so the expectations below follow it when its metrics change.
    const int32_t m = scheme->getMetric(UScheme::findMetricIndex("margin"));
    const int32_t h = scheme->getMetric(UScheme::findMetricIndex("buttonheight"));

    auto* dialog = new UModalDialog(URect(0, 0, 400, 200), 0, "Row");
    UPoint origin;
    // origin receives the top left corner of the row. With a margin of 8, a button height of 24
    // and a client height of 180, y would be 180 - 8 - 24 = 148.
    dialog->addButtons(1, -1, &origin);
    UControl* ok = UModalDialog::findControlByTag(dialog, 1);
    UControl* cancel = UModalDialog::findControlByTag(dialog, -1);
    ASSERT_TRUE(ok && cancel);
    const int32_t W = dialog->getWidth(), H = dialog->getHeight(); // the client area
    EXPECT_EQ(H - m - h, origin.y);
    const int32_t rowWidth = ok->getSize().getWidth() + m + cancel->getSize().getWidth();
    EXPECT_EQ(W - m - rowWidth, origin.x);
    EXPECT_EQ(ok->getSize().right + m, cancel->getSize().left); // side by side, a margin apart
    dialog->release();

    // Starts too narrow for its row and must grow by just enough. With a margin of 8 and an OK
    // button 80 wide, the bar needs 80 + 32 = 112 and the dialog 112 + 32 = 144.
    auto* narrow = new UModalDialog(URect(0, 0, 60, 120), 0, "Row");
    narrow->addButtons(1, -2, nullptr);
    EXPECT_FALSE(UModalDialog::findControlByTag(narrow, -1)); // -2: no Cancel
    ok = UModalDialog::findControlByTag(narrow, 1);
    ASSERT_TRUE(ok);
    // The bar is 4m narrower than the dialog; it grew until the row has 4m to spare.
    EXPECT_EQ(ok->getSize().getWidth() + 8 * m, narrow->getWidth());
    narrow->release();
}

// The block starts in the dialog's constructor, not in runModal, and ends at the close or, for a
// dialog that never ran, at its destruction.
TEST_F(PluginModalDialogs, TheOwnerIsBlockedWhileADialogLivesAndFreeAfterIt)
{
    auto* editor = new UWindow(URect(0, 0, 300, 200), 0, FString("editor"));
    auto* clicks = new ClickView(URect(0, 0, 300, 200));
    editor->addView(clicks);
    editor->show();
    // The active window is the one the next dialog takes as its owner and disables.
    controller->setActiveWindow(editor, true);
    ASSERT_EQ(editor, controller->getActiveWindow());

    // Made and destroyed without running: the owner is free again.
    auto* unrun = new UModalDialog(URect(400, 0, 600, 150), 0, "unrun");
    EXPECT_FALSE(platform::isEnabled(editor->getHandle()));
    EXPECT_EQ(1, UModalState::getOpenCount());
    EXPECT_EQ(editor->getHandle(), platform::getOwner(unrun->getHandle()));
    unrun->release();
    EXPECT_TRUE(platform::isEnabled(editor->getHandle()));
    EXPECT_EQ(0, UModalState::getOpenCount());

    // Set again so the second dialog gets the editor as owner, whatever the first one left active.
    controller->setActiveWindow(editor, true);
    auto* dialog = new UModalDialog(URect(400, 0, 600, 150), 0, "run");
    bool enabledAfterClose = false;
    runWithSteps(dialog, {
                             [&] {
                                 // Client point 20, 20 lies inside clicks, which fills the editor,
                                 // so an enabled editor would count the press. The check waits
                                 // until after the loop, which gives the injected events time to
                                 // be delivered.
                                 const platform::IPoint p = platform::clientToScreen(editor->getHandle(), {20, 20});
                                 platform::injectButton(1, true, p);
                                 platform::injectButton(1, false, p);
                             },
                             [&] {
                                 EXPECT_EQ(dialog->getHandle(), platform::getActiveWindow());
                                 dialog->closeWindow();
                                 // Read inside the step, because the owner has to be free as soon
                                 // as closeWindow returns, before the loop has unwound.
                                 enabledAfterClose = platform::isEnabled(editor->getHandle());
                             },
                         });
    EXPECT_EQ(0, clicks->presses); // swallowed
    EXPECT_TRUE(enabledAfterClose);
    // The close ended the modal state, although the dialog object still exists. The release below
    // must not upset that.
    EXPECT_EQ(0, UModalState::getOpenCount());
    dialog->release();
    EXPECT_TRUE(platform::isEnabled(editor->getHandle()));
    editor->destroy();
}

TEST_F(PluginModalDialogs, SwitchingApplicationsLeavesThePanelsAloneWhileADialogIsOpen)
{
    CmObject main;
    controller->setMainObject(&main);
    auto* editor = new UWindow(URect(0, 0, 300, 200), 0, FString("editor"));
    editor->show();
    controller->setActiveWindow(editor, true);
    auto* panel = new UWindow(URect(400, 0, 500, 100), 0, FString("panel"));
    panel->createNativeWindow();
    // Creating the native window put the panel on the document plane; it is taken off there before
    // it is added as a panel.
    controller->getDesktop()->getPlane(UDesktop::kDocPlane)->removeView(panel);
    controller->addPanel(panel);
    panel->show();

    // A round trip without a dialog shows the panel again, so its staying hidden in the later
    // round trip is due to the dialog.
    controller->setApplicationActive(false);
    controller->setApplicationActive(true);
    ASSERT_TRUE(panel->isVisible());
    auto* dialog = new UModalDialog(URect(400, 200, 600, 300), 0, "open");
    EXPECT_FALSE(panel->isVisible()); // the dialog's state hides them
    controller->setApplicationActive(false);
    controller->setApplicationActive(true);
    EXPECT_FALSE(panel->isVisible()); // coming back to the application leaves them hidden
    dialog->release();
    EXPECT_TRUE(panel->isVisible()); // the state's end shows them again
    controller->setApplicationActive(false);
    EXPECT_FALSE(panel->isVisible());
    // main is a local object, so the controller must let go of it before the test returns.
    controller->setMainObject(nullptr);
    panel->destroy();
    editor->destroy();
}

// An editor root inside a host's X window, as the plug-in's editor makes it.
class HostedRoot : public UWindow
{
public:
    HostedRoot(uintptr_t host, const URect& r) : UWindow(r, 0, FString("root")), host(host) {}
    bool createNativeWindow() override
    {
        // A registered class outlasts the window, so only the first root made in the process
        // registers it.
        if (!platform::isClassRegistered("HostedRootTest"))
            platform::registerClass({"HostedRootTest", &UWindow::windowProc, 0, 0xFFFFFFFF});
        // Only the width and height of the rectangle count; the root sits at 0, 0 of the host's
        // window.
        handle = platform::createHostedWindow("HostedRootTest", host, {0, 0, size.getWidth(), size.getHeight()},
                                              this);
        platform::setUserData(handle, this);
        return handle != nullptr;
    }
    uintptr_t host;
};

TEST_F(PluginModalDialogs, InAHostTheDialogStaysOverTheHostAndTheHostIdlesDuringTheLoop)
{
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d) << "needs an X display (xvfb-run)";
    Window hostTop = XCreateSimpleWindow(d, DefaultRootWindow(d), 50, 50, 400, 300, 0, 0, 0);
    Window editorFrame = XCreateSimpleWindow(d, hostTop, 10, 10, 300, 200, 0, 0, 0);
    XMapWindow(d, editorFrame);
    XMapWindow(d, hostTop);
    // Waits until the server has handled the requests, so the host's windows exist before their
    // ids are used outside this connection.
    XSync(d, False);
    auto* root = new HostedRoot(uintptr_t(editorFrame), URect(0, 0, 200, 100));
    ASSERT_TRUE(root->createNativeWindow());
    controller->setActiveWindow(root, true);

    auto* dialog = new UModalDialog(URect(100, 100, 300, 200), 0, "hosted");
    EXPECT_FALSE(platform::isEnabled(root->getHandle()));
    XSync(d, False);
    Window transientFor = None;
    XGetTransientForHint(d, Window(platform::nativeWindow(dialog->getHandle())), &transientFor);
    // The hint names the host's top-level window, not editorFrame, the direct parent of the root.
    EXPECT_EQ(hostTop, transientFor);

    int idles = 0;
    platform::setWaitHook([&] {
        // Closes exactly once, on the third wait, even if the loop waits again afterwards.
        if (++idles == 3) {
            dialog->closeWindow();
            // An empty message wakes the loop from its wait, so that it notices the close.
            platform::postMessage(dialog->getHandle(), platform::WM_NULL, 0, 0);
        }
    });
    dialog->runModal();
    // The hook captures idles and dialog by reference, so it is removed before either goes away.
    platform::setWaitHook(nullptr);
    EXPECT_GE(idles, 3);
    EXPECT_TRUE(platform::isEnabled(root->getHandle()));
    dialog->release();
    // Goes before hostTop, since destroying an X window destroys its subwindows too, editorFrame
    // and the root's window among them.
    root->destroy();
    XDestroyWindow(d, hostTop);
    XCloseDisplay(d);
}

} // namespace modaldialogtest
