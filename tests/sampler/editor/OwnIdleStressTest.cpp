// A host that never idles the editor but keeps calling the plug-in: page
// switches, names, parameters and idle-free key calls on the host's thread
// race our own idle thread's passes, which pump X, paint and run the idle
// pass. Everything they share is held by the GUI lock (ThreadSanitizer).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UPluginEditor.h"
#include "framework/gui/controls/UAlert.h"
#include "platform/GuiLock.h"
#include "sampler/browser/UDialogHook.h"
#include "tests/sampler/editor/EditorFixture.h"

// Pango matches fonts on threads of its own, synchronised inside GLib where
// ThreadSanitizer cannot see it.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\n";
}

namespace ownidlestresstest {

void runContinueAlert()
{
    int32_t answer = 0;
    auto* alert = new UAlert(&answer, "Continue?", "Continue", "Cancel", nullptr, nullptr, 0);
    alert->runAlert();
    alert->release();
}

using editortest::EditorFixture;

// On the real clock (a loop in test mode runs its clock on to the next timer
// instead of waiting), with our own idle allowed as the plug-in's entry allows it.
class OwnIdleStress : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        platform::setTestMode(false);
        UPluginEditor::allowOwnIdle(true);
    }
    void TearDown() override
    {
        // As a host ends it: the sampler's own idle timer stops before the object goes.
        if (sampler) {
            host.dispatch(vst::effClose);
            sampler = nullptr;
        }
        UPluginEditor::allowOwnIdle(false);
        UPluginEditor::stopOwnIdle();
        EditorFixture::TearDown();
    }
};

TEST_F(OwnIdleStress, HostCallsRaceOurOwnIdlePasses)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    registerPageKeys();
    TesselEditor* editor = makeEditor();
    ASSERT_EQ(host.openEditor(), 1);
    vst::AEffect* effect = sampler->getAeffect();
    const uint64_t passesBefore = UPluginEditor::countOwnIdlePasses();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    char text[256];
    for (int32_t i = 0; std::chrono::steady_clock::now() < end || UPluginEditor::countOwnIdlePasses() < passesBefore + 20;
         ++i) {
        // The global and the macro page in turn: the layouts are rebuilt under the passes.
        if (i % 50 == 0)
            key(UKeyCode::kF1 + (i % 100 == 0 ? 5 : 11));
        host.dispatch(vst::effGetProgramName, 0, 0, text);
        host.dispatch(vst::effGetParamDisplay, 3 + i % 200, 0, text);
        effect->setParameter(effect, i % 3, float(i % 100) / 100.0f);
        (void)effect->getParameter(effect, 128 + i % 100);
        host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 1, nullptr, 0.0f);
        if (std::chrono::steady_clock::now() > end + std::chrono::seconds(20))
            break;
        // The host's own work between its calls, now and then.
        if (i % 20 == 0)
            std::this_thread::yield();
    }
    EXPECT_GE(UPluginEditor::countOwnIdlePasses(), passesBefore + 20) << "our own idle never ran beside the calls";
    EXPECT_NE(editor->getChildWindow(), nullptr);
    host.closeEditor();
    EXPECT_FALSE(platform::holdsGui());
}

// One of our alerts waits on the host's thread (opened inside a host call)
// while our own idle thread is due: the alert's loop lets the host idle, and
// the host's calls from there, a close among them, meet no deadlock; the
// idle thread leaves the waiting loop's input to it.
TEST_F(OwnIdleStress, HostCallsFromItsIdleInsideOurAlertMeetNoDeadlock)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    for (const bool wholePlugin : {false, true}) {
        SCOPED_TRACE(wholePlugin ? "effClose with the editor open" : "effEditClose");
        makeEditor();
        ASSERT_EQ(host.openEditor(), 1);
        char text[256];
        int32_t idles = 0;
        host.onMasterIdle = [&] {
            ++idles;
            if (idles < 20) {
                host.dispatch(vst::effGetProgramName, 0, 0, text);
                host.dispatch(vst::effEditIdle);
            } else if (idles == 20) {
                if (wholePlugin) {
                    host.dispatch(vst::effClose);
                    sampler = nullptr;
                } else {
                    host.dispatch(vst::effEditClose);
                }
            }
        };
        {
            // As a host call that opens it holds the lock.
            platform::GuiHold call;
            runContinueAlert();
        }
        host.onMasterIdle = nullptr;
        EXPECT_GE(idles, 20);
        if (!wholePlugin)
            host.dispatch(vst::effEditIdle); // the window goes in this step
        delete sampler;
        sampler = nullptr;
        host.unload();
    }
}

// An alert opened by our own idle thread's pass (as the idle pass's own
// warnings are): while it waits the host's calls go through and the host's
// idle is never called from that thread; an instance's end ends the alert,
// and effClose returns only once the pass is over.
class AlertOnOurOwnIdle : public IIdleHandler
{
public:
    void onIdle() override
    {
        if (!platform::isGuiStandIn() || opened.exchange(true))
            return;
        runContinueAlert();
        // What opened the alert goes on with what it had (a switch with its value).
        editorOpenAtEnd = editor && editor->getChildWindow();
        ended = true;
    }
    TesselEditor* editor = nullptr;
    std::atomic<bool> opened{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> editorOpenAtEnd{false};
};

bool within20s(const std::atomic<bool>& flag)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return flag.load();
}

TEST_F(OwnIdleStress, AnAlertOfOurOwnIdleLetsTheHostInAndEndsWithTheEditor)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    for (const bool wholePlugin : {false, true}) {
        SCOPED_TRACE(wholePlugin ? "effClose with the editor open" : "effEditClose");
        AlertOnOurOwnIdle handler;
        handler.editor = makeEditor();
        controller->addIdleHandler(&handler);
        const std::thread::id hostThread = std::this_thread::get_id();
        bool idleOnOtherThread = false;
        host.onMasterIdle = [&] { idleOnOtherThread = idleOnOtherThread || std::this_thread::get_id() != hostThread; };
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(within20s(handler.opened));
        char text[256];
        for (int i = 0; i < 50; ++i) {
            host.dispatch(vst::effGetProgramName, 0, 0, text);
            host.dispatch(vst::effEditIdle);
        }
        EXPECT_FALSE(handler.ended) << "the alert ended by itself";
        if (!wholePlugin) {
            // A second instance starts meanwhile (its editor joins the idle
            // receivers the waiting pass goes through) and ends: its end
            // ends the alert, as closing an editor does, without waiting
            // for the user.
            auto* second = new VstSamplerEdit(VstTestHost::hostCallback());
            VstTestHost secondHost;
            secondHost.attach(second->getAeffect());
            auto* secondEditor = new TesselEditor(second);
            second->setEditor(secondEditor);
            second->setEditorController(secondEditor);
            secondHost.start();
            secondHost.dispatch(vst::effClose);
            EXPECT_TRUE(handler.ended) << "the pass went on beside the instance's end";
        }
        if (wholePlugin) {
            host.dispatch(vst::effClose);
            sampler = nullptr;
            EXPECT_TRUE(handler.ended) << "effClose returned before the pass";
        } else {
            host.dispatch(vst::effEditClose);
        }
        EXPECT_TRUE(handler.ended);
        EXPECT_TRUE(handler.editorOpenAtEnd) << "the editor went before the pass that showed the alert unwound";
        controller->removeIdleHandler(&handler);
        EXPECT_FALSE(idleOnOtherThread) << "the host's idle was called from our own thread";
        host.onMasterIdle = nullptr;
        {
            // The pass is over; the window goes in this step.
            platform::GuiHold call;
            pump();
        }
        delete sampler;
        sampler = nullptr;
        host.unload();
    }
}

// Long work started in a pass of our own idle thread (a walk of folders with
// its progress dialog, as Expand all runs it) holds the GUI lock between its
// steps: the host's calls, its idle among them, go in between the steps
// rather than waiting for the end, and the editor's close cancels the work
// and waits until it has unwound.
class WalkOnOurOwnIdle : public IIdleHandler
{
public:
    void onIdle() override
    {
        if (!platform::isGuiStandIn() || started)
            return;
        started = true;
        bool cancel = false;
        UDialogHook hook("Expanding ...", "", UDialogHook::kAnimated);
        hook.setCancelFlag(&cancel);
        hook.begin();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!hook.isCanceled() && std::chrono::steady_clock::now() < end) {
            hook.setText("/");
            walking = true;
        }
        canceled = hook.isCanceled();
        hook.end();
        editorOpenAtEnd = editor && editor->getChildWindow();
        ended = true;
    }
    TesselEditor* editor = nullptr;
    bool started = false;
    std::atomic<bool> walking{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> canceled{false};
    std::atomic<bool> editorOpenAtEnd{false};
};

TEST_F(OwnIdleStress, LongWorkOfOurOwnIdleLetsTheHostsCallsInAndEndsWithTheEditor)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    // Interactive, as a user runs it: the work shows its dialog and yields.
    struct Interactive
    {
        Interactive() { setenv("QUILLMARK_NONINTERACTIVE", "0", 1); }
        ~Interactive() { setenv("QUILLMARK_NONINTERACTIVE", "1", 1); }
    } interactive;
    WalkOnOurOwnIdle handler;
    handler.editor = makeEditor();
    controller->addIdleHandler(&handler);
    const std::thread::id hostThread = std::this_thread::get_id();
    std::atomic<bool> idleOnOtherThread{false};
    host.onMasterIdle = [&] {
        if (std::this_thread::get_id() != hostThread)
            idleOnOtherThread = true;
    };
    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_TRUE(within20s(handler.walking));
    char text[256];
    for (int i = 0; i < 50; ++i) {
        host.dispatch(vst::effEditIdle);
        host.dispatch(vst::effGetProgramName, 0, 0, text);
    }
    EXPECT_FALSE(handler.ended) << "the host's calls waited for the work's end";
    host.dispatch(vst::effEditClose);
    EXPECT_TRUE(handler.ended) << "the close returned before the work unwound";
    EXPECT_TRUE(handler.canceled) << "the close did not cancel the work";
    EXPECT_TRUE(handler.editorOpenAtEnd) << "the editor went before the work unwound";
    controller->removeIdleHandler(&handler);
    EXPECT_FALSE(idleOnOtherThread) << "the host's idle was called from our own thread";
    host.onMasterIdle = nullptr;
    {
        platform::GuiHold call;
        pump();
    }
}

} // namespace ownidlestresstest
