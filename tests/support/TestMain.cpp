#include <gtest/gtest.h>

#include "tests/support/TempHome.h"

#include <cstdlib>

// Fontconfig, Pango and the libraries under them keep their caches for the
// life of the process. Weak, so that a test binary may still give a list of
// its own.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz\nleak:libglib\nleak:libcairo\n";
}

// Every test binary runs with its own QUILLMARK_HOME, so nothing touches the
// developer's real settings or registry.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    testsupport::TempHome home;
    return RUN_ALL_TESTS();
}
