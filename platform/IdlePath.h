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
