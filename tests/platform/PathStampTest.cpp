// A path's identity and stamp: links are the link unless followed, two names
// of one file are one object, and a change of content or time changes the
// stamp to the nanosecond.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/PathStamp.h"
#include "tests/support/TempHome.h"

namespace pathstamptest {

using platform::PathKind;
using platform::statPath;

TEST(PathStamp, KindsOfWhatAPathNames)
{
    testsupport::TempDir home;
    const std::string dir = home.path();
    std::ofstream(dir + "/a.wav") << "12345";
    ASSERT_EQ(::mkfifo((dir + "/x.wav").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("a.wav", (dir + "/link.wav").c_str()), 0);
    ASSERT_EQ(::symlink("gone", (dir + "/dangling").c_str()), 0);
    struct Case
    {
        std::string name;
        bool follow;
        PathKind kind;
    };
    for (const Case& c : {Case{"a.wav", false, PathKind::File}, Case{"x.wav", false, PathKind::Other},
                          Case{"link.wav", false, PathKind::Link}, Case{"link.wav", true, PathKind::File},
                          Case{"dangling", false, PathKind::Link}, Case{"dangling", true, PathKind::Missing},
                          Case{"", false, PathKind::Folder}, Case{"none", false, PathKind::Missing}}) {
        const platform::PathStamp s = statPath((dir + "/" + c.name).c_str(), c.follow);
        EXPECT_EQ(s.kind, c.kind) << c.name << " follow " << c.follow;
        if (c.kind == PathKind::Missing)
            EXPECT_EQ(s.error, ENOENT) << c.name;
    }
    EXPECT_EQ(statPath(nullptr).kind, PathKind::Missing);
}

TEST(PathStamp, IdentityAndStampFollowTheObject)
{
    testsupport::TempDir home;
    const std::string a = home.path() + "/a.wav", b = home.path() + "/b.wav";
    std::ofstream(a) << "12345";
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
    const platform::PathStamp first = statPath(a.c_str());
    EXPECT_EQ(first.size, 5);
    EXPECT_TRUE(first.sameObject(statPath(b.c_str())));
    EXPECT_FALSE(first.sameObject(statPath(home.path().c_str())));

    // Only the nanoseconds differ: the stamp still tells.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    const platform::PathStamp dated = statPath(a.c_str());
    EXPECT_EQ(dated.mtimeNs, 1700000000LL * 1000000000 + 123456789);
    times[1].tv_nsec = 123456790;
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    EXPECT_FALSE(dated.sameStamp(statPath(a.c_str())));
    EXPECT_TRUE(dated.sameObject(statPath(a.c_str())));

    // Through an open folder, as a walk reads its entries.
    const int fd = ::open(home.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(platform::statAt(fd, "b.wav").sameObject(first));
    ::close(fd);
}

} // namespace pathstamptest
