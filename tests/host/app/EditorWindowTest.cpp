// The plug-in editor's window: where it opens, what it forwards, what the
// plug-in asks of it from other threads, and closing.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "tests/platform/StateDeadline.h"
#include "framework/gui/window/UController.h"
#include "host/app/VstPlugEditorWind.h"
#include "host/app/PluginManager.h"
#include "tests/host/app/FakeAsio.h"
#include "platform/gui/Keys.h"

namespace editorwindowtest {

using namespace hosttest;
using namespace platform;

namespace {

// A fake effect with an editor is opened in the program's own editor window, and the tests compare
// what they do to the window with what the effect recorded. Opening fills the instance's
// editorWindow and editorHandle, and closing clears both. Keys go through the message queue and
// need pump to arrive, while close messages and idle calls act at once. Checks against the X
// server run only when there is a display. Test mode is switched on before anything else and off
// last.
class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        controller = new UController(UController::kWindowMode);
        fake.effect.flags |= vst::effFlagsHasEditor;
        plugin.reset(makeInstance(fake));
    }
    void TearDown() override
    {
        // The editor is closed while its plug-in instance and the controller still exist. The
        // close question is global, so a test's own answer is removed before the next test.
        closePluginEditor(plugin.get());
        plugin.reset();
        editorCloseQuestion = nullptr;
        delete controller;
        resetWindowSystem();
        setTestMode(false);
    }

    void pump()
    {
        Message message;
        // The message is only peeked at, and the controller takes it from the queue itself, so it
        // travels the program's normal path. The loop ends when the queue is empty.
        while (peekMessage(message, nullptr, 0, 0, PM_NOREMOVE))
            controller->processMessage();
    }

    // Owned by the fixture and deleted in TearDown, after the window and the plug-in instance are
    // gone.
    UController* controller = nullptr;

    FakeEffect fake{2, true};
    std::unique_ptr<PluginInstance> plugin;
};

} // namespace

TEST_F(EditorWindowTest, OpensOnItsXWindowAtItsPlace)
{
    plugin->position = 1;
    ASSERT_TRUE(openPluginEditor(nullptr, plugin.get()));
    VstPlugEditorWind* window = plugin->editorWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isTypeOf("UDocWindow"));
    EXPECT_EQ(window->getPlugin(), plugin.get());
    // This is the corner of the client area, so a frame or title bar around it does not count.
    // Position 1 must put it at 40, 70.
    const IPoint origin = clientToScreen(window->getHandle(), {0, 0});
    EXPECT_EQ(origin.x, 40);
    EXPECT_EQ(origin.y, 70);
    const IRect client = getClientRect(window->getHandle());
    EXPECT_EQ(client.right - client.left, 300);
    EXPECT_EQ(client.bottom - client.top, 200);
    // The effect must have been given the same handle that the instance keeps.
    EXPECT_EQ(fake.openedOn, plugin->editorHandle);
    if (hasDisplay()) {
        // The editor opens on a window of its own inside ours, as large as the editor.
        ASSERT_NE(window->getEditorChild(), nullptr);
        EXPECT_EQ(getClassName(window->getEditorChild()), VstPlugEditorWind::kChildClassName);
        EXPECT_EQ(plugin->editorHandle, nativeWindow(window->getEditorChild()));
        EXPECT_NE(plugin->editorHandle, nativeWindow(window->getHandle()));
        const IRect editor = getClientRect(window->getEditorChild());
        EXPECT_EQ(editor.right - editor.left, 300);
        EXPECT_EQ(editor.bottom - editor.top, 200);
        // The plug-in draws into that X window: X shows it, at the editor's size.
        if (Display* display = XOpenDisplay(nullptr)) {
            XWindowAttributes shown{};
            // Mapping a window takes effect some time after the request. Each pass handles our own
            // pending events, asks the server over a separate connection and sleeps 10 ms, until
            // the window is viewable or the deadline passes. The expectations after the loop
            // decide the result, so running out of time fails the test there.
            for (const statedeadline::Deadline limit; !limit.passed();) {
                pumpPending();
                XSync(display, False);
                if (XGetWindowAttributes(display, Window(plugin->editorHandle), &shown) && shown.map_state == IsViewable)
                    break;
                usleep(10000);
            }
            EXPECT_EQ(shown.map_state, IsViewable);
            EXPECT_EQ(shown.width, 300);
            EXPECT_EQ(shown.height, 200);
            XCloseDisplay(display);
        }
    }
    // A second open brings the same window to the front.
    ASSERT_TRUE(openPluginEditor(nullptr, plugin.get()));
    // The same pointer shows that no second window was made.
    EXPECT_EQ(plugin->editorWindow, window);
}

TEST_F(EditorWindowTest, WithoutARectangleTheEditorDoesNotOpen)
{
    // Without a rectangle there is no size to give the window, so opening must fail and leave no
    // window behind.
    fake.hasRect = false;
    EXPECT_FALSE(openPluginEditor(nullptr, plugin.get()));
    EXPECT_EQ(plugin->editorWindow, nullptr);
}

TEST_F(EditorWindowTest, KeysReachThePluginWithVstModifiers)
{
    ASSERT_TRUE(openPluginEditor(nullptr, plugin.get()));
    setFocus(plugin->editorWindow->getHandle());
    struct Case
    {
        std::vector<int32_t> held;
        int32_t key;
        float opt;
        int32_t code;
    };
    // The modifiers are bits added together: Control gives 8, and Shift with Alt gives 3. Letters
    // are expected as their character plus 80, so A, which is 65, arrives as 145, while F1 has the
    // plain code 40 and no modifier.
    for (const Case& c : {Case{{VK_CONTROL}, 'A', 8.0f, 'A' + 80}, Case{{VK_SHIFT, VK_MENU}, 'B', 3.0f, 'B' + 80},
                          Case{{}, VK_F1, 0.0f, 40}}) {
        fake.keys.clear();
        for (int32_t k : c.held) {
            // Each held key is pumped through before the next is injected, so its state is known
            // when the key under test arrives.
            injectKey(k, true);
            pump();
        }
        injectKey(c.key, true);
        pump();
        injectKey(c.key, false);
        // The held keys are released and pumped as well, or they would add their modifiers to the
        // next case.
        for (int32_t k : c.held)
            injectKey(k, false);
        pump();
        // Modifier keys alone reach the plug-in too; the last key with a code is ours.
        bool found = false;
        for (const FakeEffect::Key& k : fake.keys)
            if (k.value == c.code) {
                EXPECT_EQ(k.opt, c.opt) << c.key;
                found = true;
            }
        EXPECT_TRUE(found) << c.key;
    }
}

TEST_F(EditorWindowTest, ASizeAskedFromAnotherThreadIsAppliedOnIdle)
{
    ASSERT_TRUE(openPluginEditor(nullptr, plugin.get()));
    std::thread audio([this] { plugin->requestEditorSize(420, 150); });
    // The thread has ended before the idle call, so the request is complete when onIdle picks it
    // up.
    audio.join();
    const int idles = fake.editorIdles;
    plugin->editorWindow->onIdle(0);
    // One idle call must both pass a single idle on to the effect and apply the waiting size.
    EXPECT_EQ(fake.editorIdles, idles + 1);
    const IRect client = getClientRect(plugin->editorWindow->getHandle());
    EXPECT_EQ(client.right - client.left, 420);
    EXPECT_EQ(client.bottom - client.top, 150);
    // The plug-in's own X window follows: it draws at the new size.
    if (Display* display = hasDisplay() ? XOpenDisplay(nullptr) : nullptr) {
        XWindowAttributes shown{};
        // The server learns of the new size with a delay, so this polls until both width and
        // height match or the deadline passes.
        for (const statedeadline::Deadline limit; !limit.passed();) {
            pumpPending();
            XSync(display, False);
            if (XGetWindowAttributes(display, Window(plugin->editorHandle), &shown) && shown.width == 420 &&
                shown.height == 150)
                break;
            usleep(10000);
        }
        EXPECT_EQ(shown.width, 420);
        EXPECT_EQ(shown.height, 150);
        XCloseDisplay(display);
    }
}

TEST_F(EditorWindowTest, ClosingAsksAndEndsTheProgram)
{
    ASSERT_TRUE(openPluginEditor(nullptr, plugin.get()));
    // Static storage lets the function below use both variables without capturing them.
    static bool answer = false;
    static std::string asked;
    editorCloseQuestion = [](const std::string& question) {
        asked = question;
        return answer;
    };
    // Set again because a static keeps its value, and an earlier run of this test in the same
    // process leaves it true.
    answer = false;
    sendMessage(plugin->editorWindow->getHandle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, "Do you want to quit Fake Product?");
    EXPECT_FALSE(controller->isQuitting());
    // A refused close must leave the window both existing and visible, not merely keep the program
    // running.
    ASSERT_NE(plugin->editorWindow, nullptr);
    EXPECT_TRUE(isVisible(plugin->editorWindow->getHandle()));
    answer = true;
    // Cleared so that the effEditClose found below can only come from the second, accepted close.
    fake.opcodes.clear();
    sendMessage(plugin->editorWindow->getHandle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(controller->isQuitting());
    EXPECT_EQ(plugin->editorWindow, nullptr);
    EXPECT_EQ(plugin->editorHandle, 0u);
    EXPECT_NE(std::find(fake.opcodes.begin(), fake.opcodes.end(), vst::effEditClose), fake.opcodes.end());
}

TEST_F(EditorWindowTest, InHybridModeClosingMinimizes)
{
    PluginManager manager(false);
    manager.setHybridRewireMode(true);
    ASSERT_TRUE(openPluginEditor(&manager, plugin.get()));
    // The answer would be yes, so if the program keeps running after the first close, that is due
    // to hybrid mode and not to a refusal.
    editorCloseQuestion = [](const std::string&) { return true; };
    sendMessage(plugin->editorWindow->getHandle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(controller->isQuitting());
    ASSERT_NE(plugin->editorWindow, nullptr);
    // The window is still there and only minimized, and this state is what makes the next close
    // end the program.
    EXPECT_TRUE(plugin->editorWindow->isMinimized());
    // Closed again while minimized, it asks as usual.
    sendMessage(plugin->editorWindow->getHandle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(controller->isQuitting());
}

} // namespace editorwindowtest
