#include <gtest/gtest.h>

#include "tests/support/OwnXServer.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A test that shows windows runs on the X server its launcher started: a
// run whose server went away fails and says so after the test it went in,
// rather than reading as a fault of what the tests test.
class XServerWatch : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo& test) override
    {
        if (lost || !testsupport::ownXServerEnded())
            return;
        lost = true;
        std::fprintf(stderr, "%s.%s: the X server of this test (process %d, DISPLAY %s) has ended\n",
                     test.test_suite_name(), test.name(), int(testsupport::ownXServer()),
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset");
    }

    bool lost = false;
};

} // namespace

// Every test binary runs with its own QUILLMARK_HOME, so nothing touches the
// developer's real settings or registry.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    XServerWatch* watch = nullptr;
    if (testsupport::ownXServer()) {
        watch = new XServerWatch; // the listeners own it
        testing::UnitTest::GetInstance()->listeners().Append(watch);
    }
    testsupport::TempHome home;
    const int result = RUN_ALL_TESTS();
    return watch && watch->lost ? 1 : result;
}
