#include <gtest/gtest.h>

#include "tests/support/TempHome.h"

#include <cstdlib>

// Every test binary runs with its own QUILLMARK_HOME, so nothing touches the
// developer's real settings or registry.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    testsupport::TempHome home;
    return RUN_ALL_TESTS();
}
