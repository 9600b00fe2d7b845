#pragma once

// Marks code that every idle pass runs. Between a host's idle calls the
// process sleeps and its caches go cold; the compilers put this code in
// .text.hot and the link keeps that section whole, so a pass reads a few
// pages of code instead of one or two per function across the module.
#define TESSEL_IDLE_PATH __attribute__((hot))

// One copy of a function there: g++'s copies for each caller's constant
// arguments would take that room several times over (clang makes none).
#if defined(__clang__)
#define TESSEL_ONE_COPY
#else
#define TESSEL_ONE_COPY __attribute__((noclone))
#endif

namespace platform {

// After the host's sleep the pass's code and the objects it reads first are
// out of the caches, and the pass would miss on one line after another as it
// runs into them: asked for at the start of the host's call (under the GUI
// lock: the objects are the GUI thread's), the lines come in together. The
// first call reads where the code lies (once, from the module's file).
void warmIdlePath();
// An owner of objects every pass reads asks for them (installed at start-up;
// up to four).
using IdlePathWarmer = void (*)();
void addIdlePathWarmer(IdlePathWarmer warmer);
// Asks for the lines of [at, at + bytes); nothing for null.
void warmMemory(const void* at, unsigned long bytes);
inline constexpr unsigned long kIdlePathWarmLimit = 64 * 1024;
// Where this module's code marked above lies in memory (up to the limit);
// nothing when its file cannot be read.
struct IdlePathCode
{
    const char* begin = nullptr;
    const char* end = nullptr;
};
IdlePathCode idlePathCode();

} // namespace platform
