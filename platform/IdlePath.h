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

// After the host's sleep the pass's code is out of the caches, and the pass
// would miss on one line after another as it runs into it: asked for at the
// start of the host's call, the lines come in together. The first call reads
// where the code lies (once, from the module's file). QUILLMARK_IDLE_WARM=none
// leaves it out, for the editor bench's comparison.
void warmIdlePath();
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
