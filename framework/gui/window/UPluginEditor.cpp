#include "framework/gui/window/UPluginEditor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "platform/GuiLock.h"
#include "platform/IdlePath.h"
#include "platform/System.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Window.h"

namespace uplugineditor {

int32_t editorCount = 0; // GUI thread only

// The deepest visible view at p (in `view`'s coordinates) that takes the wheel.
UView* wheelTarget(UView* view, UPoint p)
{
    for (UView* sub : view->getSubViews()) {
        if (!sub->isVisible() || !sub->getSize().contains(p))
            continue;
        FMessage wants("WantsWheel");
        if (sub->notify(wants) < 0)
            continue;
        UPoint local = p;
        sub->parentToLocal(local);
        return wheelTarget(sub, local);
    }
    return view;
}

UPluginEditor::SkinReloader skinReloader = nullptr;

// A plug-in object going while a pass of our own idle waits in a modal loop:
// the loops end and unwind first, as when an editor closes.
void endModalLoops()
{
    if (UController* c = UController::getInstance())
        if (c->isInModalLoop())
            c->stopAllModalLoops();
    platform::wakeUp();
}
[[maybe_unused]] const bool loopsEnderInstalled = (platform::addGuiLoopsEnder(&endModalLoops), true);

// ---- Our own idle ----

struct OwnIdle
{
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    std::atomic<bool> stop{false};
    bool exitHandled = false;
    bool allowed = false;
    // Open editor windows: changed under the GUI lock, so a pass that holds it sees them as they are.
    std::atomic<int32_t> openEditors{0};
    std::atomic<int64_t> lastHostIdle{0};
    // The time between the host's last two idle calls.
    std::atomic<int64_t> hostIdleInterval{0};
    std::atomic<uint64_t> passes{0};
    std::atomic<bool> inPass{false};
    // About to wait for the GUI lock (set before stop is looked at).
    std::atomic<bool> wantsLock{false};
};

// Never destroyed: the exit handler and the thread may meet it late.
TESSEL_IDLE_PATH OwnIdle& own()
{
    static auto* o = new OwnIdle;
    return *o;
}

TESSEL_IDLE_PATH void runIdle()
{
    platform::pumpPending();
    if (UController* c = UController::getInstance())
        c->onHostIdle();
}

void ownIdleLoop()
{
    OwnIdle& o = own();
    std::unique_lock<std::mutex> hold(o.lock);
    while (!o.stop) {
        if (o.openEditors.load() == 0) {
            o.wake.wait(hold, [&] { return o.stop.load() || o.openEditors.load() > 0; });
            continue;
        }
        // While the host idles the editor, not before its calls could have
        // stopped. A host that idles often enough never needs our passes
        // between its calls: this thread then only looks now and then
        // whether they stopped, rather than after each of them.
        const int64_t since = platform::monotonicMilliseconds() - o.lastHostIdle.load();
        const int64_t wait = o.hostIdleInterval.load() < UPluginEditor::kOwnIdleAfterMs
                                 ? UPluginEditor::kOwnIdleStandbyMs
                                 : UPluginEditor::kOwnIdleAfterMs;
        const int64_t step = since < UPluginEditor::kOwnIdleAfterMs ? std::max(UPluginEditor::kOwnIdleAfterMs, wait) - since
                                                                      : UPluginEditor::kOwnIdleStepMs;
        o.wake.wait_for(hold, std::chrono::milliseconds(std::max<int64_t>(step, 1)), [&] { return o.stop.load(); });
        if (o.stop || platform::monotonicMilliseconds() - o.lastHostIdle.load() < UPluginEditor::kOwnIdleAfterMs)
            continue;
        hold.unlock();
        // After the host's call that holds the lock now (it never waits for
        // this thread while it holds it). A loop that waits for input pumps
        // for itself.
        o.wantsLock = true;
        if (!o.stop && !platform::guiLoopWaiting()) {
            platform::GuiHold gui;
            o.wantsLock = false;
            platform::GuiStandIn standIn;
            if (standIn.active() && !o.stop && o.openEditors.load() > 0 && !platform::guiLoopWaiting()) {
                o.inPass = true;
                runIdle();
                o.passes.fetch_add(1);
                o.inPass = false;
            }
        }
        o.wantsLock = false;
        hold.lock();
    }
}

// At exit (or the module's real unload), before the objects a pass uses are
// destroyed: the thread ends, or, waiting for the lock or inside a loop of a
// pass, never gets the GUI lock back, which this thread keeps.
void stopOwnIdleAtExit()
{
    OwnIdle& o = own();
    {
        std::lock_guard<std::mutex> hold(o.lock);
        o.stop = true;
        o.exitHandled = true;
    }
    o.wake.notify_all();
    platform::lockGui();
    if (o.thread.joinable() && o.thread.get_id() != std::this_thread::get_id() && !o.inPass && !o.wantsLock)
        o.thread.join();
}

} // namespace uplugineditor

using namespace uplugineditor;

void UPluginEditor::editorOpened()
{
    OwnIdle& o = own();
    {
        std::lock_guard<std::mutex> hold(o.lock);
        if (o.exitHandled)
            return;
        o.lastHostIdle = platform::monotonicMilliseconds();
        // Not yet known to idle often: the first gap is filled on time.
        o.hostIdleInterval = UPluginEditor::kOwnIdleAfterMs;
        o.openEditors.fetch_add(1);
        if (o.allowed && !o.thread.joinable()) {
            static const bool exitHandler = std::atexit(&stopOwnIdleAtExit) == 0;
            (void)exitHandler;
            o.stop = false;
            o.thread = std::thread(&ownIdleLoop);
        }
    }
    o.wake.notify_all();
}

void UPluginEditor::allowOwnIdle(bool allowed)
{
    OwnIdle& o = own();
    std::lock_guard<std::mutex> hold(o.lock);
    o.allowed = allowed;
}

void UPluginEditor::editorClosed()
{
    OwnIdle& o = own();
    if (o.openEditors.load() > 0)
        o.openEditors.fetch_sub(1);
}

void UPluginEditor::stopOwnIdle()
{
    OwnIdle& o = own();
    {
        std::lock_guard<std::mutex> hold(o.lock);
        if (o.exitHandled || !o.thread.joinable())
            return;
        o.stop = true;
    }
    o.wake.notify_all();
    if (o.thread.get_id() == std::this_thread::get_id())
        return;
    {
        // A pass unwinding a loop needs the lock to finish.
        platform::GuiRelease release;
        o.thread.join();
    }
    std::lock_guard<std::mutex> hold(o.lock);
    o.stop = false;
}

uint64_t UPluginEditor::countOwnIdlePasses() { return own().passes.load(); }

void UPluginEditor::setSkinReloader(SkinReloader reloader) { skinReloader = reloader; }

bool UPluginEditor::reloadSkin()
{
    auto* child = cmCast<UChildWindow>(window);
    const uintptr_t parent = child ? child->getNativeParent() : 0;
    if (!parent)
        return false;
    close();
    const bool reloaded = skinReloader && skinReloader();
    reopen(parent);
    return reloaded;
}

UPluginEditor::UPluginEditor() { ++editorCount; }

UPluginEditor::UPluginEditor(const UPluginEditor& other) : CmObject(other) { ++editorCount; }

UPluginEditor::~UPluginEditor()
{
    UPluginEditor::close();
    --editorCount;
}

int32_t UPluginEditor::getEditorCount() { return editorCount; }

void UPluginEditor::close()
{
    // The window's final close gives up its own reference.
    if (UWindow* w = window) {
        window = nullptr;
        w->destroy();
    }
}

TESSEL_IDLE_PATH void UPluginEditor::idle()
{
    const int64_t now = platform::monotonicMilliseconds();
    own().hostIdleInterval = now - own().lastHostIdle.exchange(now);
    runIdle();
}

// A key the host forwards to this editor goes to its window, the front one
// among the documents, whichever editor had keys before.
void UPluginEditor::takeKeys(UController* c)
{
    UDesktop* desktop = c ? c->getDesktop() : nullptr;
    const int32_t plane = window && desktop ? desktop->findPlaneOf(window) : -1;
    if (plane >= 0 && desktop->getPlane(plane)->getFront() != window)
        desktop->getPlane(plane)->bringViewToFront(window);
}

bool UPluginEditor::onKeyDown(const UKeyCode& key)
{
    // The host forwarding a key that X gave our window already: it was handled then.
    if (platform::keyCameFromX(UController::virtualKeyOf(key), true))
        return true;
    if (platform::keyGivenToHost(UController::virtualKeyOf(key), true))
        return false;
    UController* c = UController::getInstance();
    takeKeys(c);
    if (c && c->onKeyDown(key))
        return true;
    return typeIntoFocusedField(key);
}

bool UPluginEditor::onKeyUp(const UKeyCode& key)
{
    if (platform::keyCameFromX(UController::virtualKeyOf(key), false))
        return true;
    if (platform::keyGivenToHost(UController::virtualKeyOf(key), false))
        return false;
    UController* c = UController::getInstance();
    takeKeys(c);
    return c && c->onKeyUp(key);
}

bool UPluginEditor::typeIntoFocusedField(const UKeyCode& key)
{
    const char32_t typed = key.codePoint ? key.codePoint : key.character;
    if (!window || !window->getHandle() || typed < 32 || typed == 127)
        return false;
    platform::WindowHandle focus = platform::getFocus();
    if (!focus || platform::getClassName(focus) != platform::kEditClass)
        return false;
    platform::WindowHandle w = focus;
    while (w && w != window->getHandle())
        w = platform::getParent(w);
    if (!w)
        return false;
    platform::sendMessage(focus, platform::WM_CHAR, platform::WParam(typed), 0);
    return true;
}

bool UPluginEditor::onWheel(float distance)
{
    if (!window)
        return false;
    UPoint p;
    window->getMousePosition(p);
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", int32_t(distance));
    if (UController* c = UController::getInstance())
        c->updateModifiers();
    for (UView* v = wheelTarget(window, p); v; v = v == window ? nullptr : v->getParent())
        if (v->notify(wheel) == 1)
            return true;
    return false;
}
