// The watch of the X connection's socket, on a socket pair: it never says
// "quiet" while data waits unread, tells of data as soon as it was written,
// and is not there in a child of fork(). Runs under ThreadSanitizer too.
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
    // Told within the writer's own call: a reader who looks right after the
    // write (an X client after the server processed the input) finds it.
    send("a");
    EXPECT_EQ(watch.news(), News::Some);
    watch.rearm(); // not read yet: still told
    EXPECT_EQ(watch.news(), News::Some);
    drain();
    watch.rearm();
    EXPECT_EQ(watch.news(), News::Quiet);
    watch.rearm(); // nothing came: the request goes on waiting
    EXPECT_EQ(watch.news(), News::Quiet);
    // Many rounds of data, reads and rearms: each batch is seen at once.
    for (int round = 0; round < 200; ++round) {
        send("c");
        ASSERT_EQ(watch.news(), News::Some) << "round " << round;
        drain();
        watch.rearm();
        ASSERT_EQ(watch.news(), News::Quiet) << "round " << round;
    }
    watch.stop();
    EXPECT_EQ(watch.news(), News::Unknown);
}

TEST_F(SocketWatchTest, APeerThatHangsUpIsNews)
{
    ASSERT_TRUE(watch.start(ends[0]));
    watch.rearm();
    close(ends[1]);
    ends[1] = -1;
    // Told a moment later (a hang-up wakes the request without saying what
    // happened, and the kernel looks again on a thread of its own); the
    // reader's own read then meets the end of the connection.
    EXPECT_TRUE(statedeadline::await([&] { return watch.news() == News::Some; }));
    watch.rearm();
    EXPECT_EQ(watch.news(), News::Some);
}

TEST_F(SocketWatchTest, AForkedChildHasNoWatchAndLeavesTheParentsAlone)
{
    ASSERT_TRUE(watch.start(ends[0]));
    watch.rearm();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool unknown = watch.news() == News::Unknown;
        watch.rearm();
        watch.stop();
        _exit(unknown && watch.news() == News::Unknown ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The parent's watch goes on.
    EXPECT_EQ(watch.news(), News::Quiet);
    send("d");
    EXPECT_EQ(watch.news(), News::Some);
}

} // namespace socketwatchtest
