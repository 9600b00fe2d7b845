#pragma once
// One GUI, more than one thread. Inside a host the GUI runs on the host's
// thread, from its editor and idle calls, and on a thread of our own when the
// host idles too seldom. Whoever holds this lock may touch windows, messages
// and what the editor reads; it is recursive, and the audio thread never
// takes it.

#include <cstdint>

namespace platform {

void lockGui();
bool tryLockGui();
void unlockGui();
// This thread holds the lock (at any depth).
bool holdsGui();

class GuiHold
{
public:
    GuiHold() { lockGui(); }
    ~GuiHold() { unlockGui(); }
    GuiHold(const GuiHold&) = delete;
    GuiHold& operator=(const GuiHold&) = delete;
};

// Gives up every level this thread holds for as long as it lives, so that
// the other threads get in while this one waits; nothing when it holds none.
class GuiRelease
{
public:
    GuiRelease();
    ~GuiRelease();
    GuiRelease(const GuiRelease&) = delete;
    GuiRelease& operator=(const GuiRelease&) = delete;

private:
    int32_t depth;
};

// A thread of ours doing the GUI thread's work while it holds the lock (the
// own idle timer's pass). Its modal loops never call the host's idle: the
// host's thread is free and runs its own loop meanwhile. Made only while the
// lock is held; `tryBegin` refuses while a thread waits for the stand-ins to
// end (`awaitStandIns`).
class GuiStandIn
{
public:
    GuiStandIn();
    ~GuiStandIn();
    GuiStandIn(const GuiStandIn&) = delete;
    GuiStandIn& operator=(const GuiStandIn&) = delete;
    // False: no stand-in may start now.
    static bool mayBegin();
    bool active() const { return began; }

private:
    bool began = false;
};
bool isGuiStandIn();
// Waits, the lock given up, until no other thread stands in for the GUI
// thread; none begins meanwhile. For the end of what their passes may be
// using (an editor, a plug-in object). A stand-in waiting in a modal loop
// has its loops ended (the GUI layer's enders), as closing an editor does.
void awaitGuiStandIns();
// One more ender: each ends or cancels what of its own a waiting stand-in runs.
void addGuiLoopsEnder(void (*ender)());

// A loop of some thread waits for input with the lock given up (its own
// loop handles what comes; nobody else pumps meanwhile).
class GuiLoopWait
{
public:
    GuiLoopWait() = default;
    GuiLoopWait(const GuiLoopWait&) = delete;
    GuiLoopWait& operator=(const GuiLoopWait&) = delete;

private:
    // Counted before the lock goes and until it is back, so that whoever
    // takes it meanwhile sees the loop.
    struct Count
    {
        Count();
        ~Count();
        bool counted;
    } count;
    GuiRelease release;
};
bool guiLoopWaiting();

// Long work of a stand-in holding the lock (a walk, a scan) calls this between
// its steps: a thread waiting for the lock (the host's call) gets it and
// finishes its call, as a loop waiting for input would let it; that call
// leaves input to the work's own dispatch. Nothing when nobody waits.
void letGuiWaitersIn();

} // namespace platform
