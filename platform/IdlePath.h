#pragma once

// Marks code that every idle pass runs. Between a host's idle calls the
// process sleeps and its caches go cold; the compilers put this code in
// .text.hot and the link keeps that section whole, so a pass reads a few
// pages of code instead of one or two per function across the module.
#define TESSEL_IDLE_PATH __attribute__((hot))
