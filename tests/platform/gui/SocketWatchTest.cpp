// The watcher of the X connection's socket, on a socket pair: it never says
// "quiet" while data waits unread, and it never outlives its owner or a fork.
// Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gui/SocketWatch.h"
#include "tests/platform/StateDeadline.h"

namespace socketwatchtest {

using platform::detail::SocketWatch;
using News = SocketWatch::News;

class SocketWatchTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0); }
    void TearDown() override
    {
        watch.stop();
        for (int fd : ends)
            if (fd >= 0)
                close(fd);
    }
    void send(const char* bytes) { ASSERT_EQ(write(ends[1], bytes, strlen(bytes)), ssize_t(strlen(bytes))); }
    void drain()
    {
        char buffer[64];
        while (read(ends[0], buffer, sizeof buffer) > 0) {
        }
    }
    bool becomes(News news)
    {
        return statedeadline::await([&] { return watch.news() == news; });
    }

    int ends[2] = {-1, -1};
    SocketWatch watch;
};

TEST_F(SocketWatchTest, SaysQuietOnlyWhileNothingWaitsUnread)
{
    EXPECT_EQ(watch.news(), News::Unknown); // not started: the reader polls itself
    ASSERT_TRUE(watch.start(ends[0]));
    EXPECT_EQ(watch.news(), News::Unknown); // started, the reader has not read yet
    watch.rearm();
    EXPECT_EQ(watch.news(), News::Quiet);
    send("a");
    EXPECT_TRUE(becomes(News::Some));
    drain();
    watch.rearm();
    EXPECT_EQ(watch.news(), News::Quiet);
    // Data that came after the read and before the rearm is still reported.
    send("b");
    watch.rearm();
    EXPECT_TRUE(becomes(News::Some));
    // Many rounds of data, reads and rearms: each batch is seen.
    for (int round = 0; round < 200; ++round) {
        drain();
        watch.rearm();
        send("c");
        ASSERT_TRUE(becomes(News::Some)) << "round " << round;
    }
    watch.stop();
    EXPECT_EQ(watch.news(), News::Unknown);
}

TEST_F(SocketWatchTest, APeerThatHangsUpLeavesTheLookToTheReader)
{
    ASSERT_TRUE(watch.start(ends[0]));
    watch.rearm();
    close(ends[1]);
    ends[1] = -1;
    // A hung-up socket would end every wait at once: the watcher gives up.
    EXPECT_TRUE(becomes(News::Unknown));
}

TEST_F(SocketWatchTest, AForkedChildHasNoWatcherAndStopsAtOnce)
{
    ASSERT_TRUE(watch.start(ends[0]));
    watch.rearm();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool unknown = watch.news() == News::Unknown;
        watch.stop(); // would wait forever for a thread the child does not have
        _exit(unknown ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The parent's watcher goes on.
    EXPECT_EQ(watch.news(), News::Quiet);
    send("d");
    EXPECT_TRUE(becomes(News::Some));
}

} // namespace socketwatchtest
