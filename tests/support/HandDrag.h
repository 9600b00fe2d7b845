#pragma once
// Drags as a person makes them through the X server: a view that starts a
// drag of what the test hands it at a press, and the hand that presses,
// moves in steps with keys held, rests over the target and lets go, on a
// thread of its own while the GUI thread pumps.

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/window/UView.h"
#include "platform/gui/Window.h"
#include "tests/support/XTestInput.h"

namespace handdrag {

// At a press, drags the object that `make` answers (its reference goes to
// the drag); `dragging` holds while its drag runs.
class DragSource : public UView
{
public:
    explicit DragSource(const URect& size) : UView(size, FString("source")) {}
    bool onMouseDown(const UPoint&) override
    {
        CmObject* object = make ? make() : nullptr;
        if (!object)
            return false;
        auto* drag = new UDragPack(object, this, 0);
        object->removeReference();
        dragging = true;
        result = drag->doDragDrop();
        dragging = false;
        drag->release();
        ++drags;
        return true;
    }
    std::function<CmObject*()> make;
    int32_t result = -1;
    int32_t drags = 0;
    std::atomic<bool> dragging{false};
};

// The hand alone, on the calling thread: rests at `from` until no other
// client holds the pointer, presses, and once `started` holds (the drag runs;
// 20 seconds at most, a bound for a failure only) moves in twelve steps to
// `to` with the keys held (pressed once the drag runs), rests there
// (`resting` turns true) until `releaseWhen` answers true (20 seconds at
// most) and lets go. For a drag in a loop the test does not pump itself (a
// modal dialog's), run it on a thread of its own and touch X from the GUI
// thread only once it is done. `started` and `releaseWhen` read atomics.
inline void handStrokes(testsupport::XTestInput& x, platform::IPoint from, UPoint to, const std::vector<KeySym>& keys,
                        std::atomic<bool>& resting, const std::function<bool()>& releaseWhen,
                        const std::function<bool()>& started)
{
    resting = false;
    const auto waitUntil = [](const std::function<bool()>& holds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (holds && !holds() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    x.waitPointerFree();
    x.moveTo(from.x, from.y);
    x.sync();
    x.buttonDown();
    x.sync();
    waitUntil(started);
    for (int step = 1; step <= 12; ++step) {
        if (step == 3)
            for (KeySym k : keys)
                x.keyDown(k);
        x.moveTo(from.x + (to.x - from.x) * step / 12, from.y + (to.y - from.y) * step / 12);
        x.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // One more step on the spot: the last move is where the feedback rests.
    x.moveTo(to.x, to.y);
    x.sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    resting = true;
    waitUntil(releaseWhen);
    x.buttonUp();
    for (KeySym k : keys)
        x.keyUp(k);
    x.sync();
}

// The hand of `handStrokes` on a thread of its own while `settle` pumps the
// GUI until the hand is done and `finished` answers true.
inline void handDrag(testsupport::XTestInput& x, platform::IPoint from, UPoint to, const std::vector<KeySym>& keys,
                     std::atomic<bool>& resting, const std::function<bool()>& releaseWhen,
                     const std::function<bool()>& finished, const std::function<void()>& settle,
                     const std::function<bool()>& started)
{
    std::atomic<bool> done{false};
    resting = false;
    std::thread hand([&] {
        handStrokes(x, from, to, keys, resting, releaseWhen, started);
        done = true;
    });
    testsupport::pumpUntil([&] { return done && (!finished || finished()); }, settle, std::chrono::seconds(60));
    hand.join();
}

} // namespace handdrag
