// Test mode: a virtual clock and injected input, so GUI tests run the same everywhere.
#include "platform/gui/WindowSystem.h"

namespace platform {
using namespace detail;

// ---- test mode ------------------------------------------------------------------------

void setTestMode(bool on)
{
    testMode = on;
    // Turning the mode on restarts the clock at zero, so a test's times do not depend on what ran
    // before it.
    if (on)
        virtualClock = 0;
}
bool isTestMode() { return testMode; }
void advanceClock(uint32_t ms) { virtualClock += ms; }

void injectMouseMove(IPoint screen)
{
    RawInput in = rawInput(InputKind::Move);
    in.screen = screen;
    in.time = tickCount();
    pushInput(in);
}

void injectButton(int32_t button, bool down, IPoint screen)
{
    static constexpr int32_t vks[4] = {0, VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
    if (button < 1 || button > 3)
        return;
    // The button's state changes before the event is queued, so code asking for the asynchronous
    // state sees it before the message is handled.
    setKey(sys().asyncKeyState, vks[button], down);
    RawInput in = rawInput(down ? InputKind::Down : InputKind::Up);
    in.button = button;
    in.screen = screen;
    in.time = tickCount();
    pushInput(in);
}

void injectWheel(int32_t notches, IPoint screen)
{
    RawInput in = rawInput(InputKind::Wheel);
    // A notch counts 120, so two notches the other way travel as -240.
    in.button = notches * 120;
    in.screen = screen;
    in.time = tickCount();
    pushInput(in);
}

void injectKey(int32_t vk, bool down)
{
    System& s = sys();
    uint32_t character = 0;
    if (down) {
        bool ctrl = s.asyncKeyState[VK_CONTROL] & 0x80;
        bool shift = s.asyncKeyState[VK_SHIFT] & 0x80;
        // With Ctrl down a letter gives its control character: 'C' is 67 - 65 + 1 = 3, and a key
        // that is no letter gives 0.
        character = ctrl ? (vk >= 'A' && vk <= 'Z' ? uint32_t(vk - 'A' + 1) : 0) : characterFromVirtualKey(vk, shift);
    }
    pushKey(keyInfoFromVirtualKey(vk), down, character);
}

// Sets both key tables and queues no event, for code that asks for key states without a key
// message.
void injectKeyState(int32_t vk, bool down)
{
    setKey(sys().asyncKeyState, vk, down);
    setKey(sys().keyState, vk, down);
}

} // namespace platform
