#pragma once
// Cases that need a process of their own (the plug-in's start-up and teardown
// happen once per process) run as death tests in a freshly started copy of
// the test program; a failed check ends that process with its text.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#define CHILD_CHECK(condition)                                                                                         \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__);                               \
            std::_Exit(1);                                                                                             \
        }                                                                                                              \
    } while (0)

namespace childprocess {

// Each case starts the test program afresh: nothing of this process's start-up carries over.
class ChildProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace childprocess
