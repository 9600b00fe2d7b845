// The trash and the no-replace file operations: nothing is ever replaced,
// a failed copy leaves nothing behind, and an item no trash takes stays.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Trash.h"
#include "tests/support/TempHome.h"

namespace trashtest {

void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t entriesIn(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(Trash, RenameAndCopyNeverReplaceAndACopyIsWholeOrAbsent)
{
    testsupport::TempDir dir;
    const std::string a = dir.path() + "/a", b = dir.path() + "/b";
    put(a, "A");
    put(b, "B");
    EXPECT_FALSE(platform::renameNoReplace(a, b));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(platform::copyFileNoReplace(a, b));
    EXPECT_EQ(bytesOf(a) + bytesOf(b), "AB");

    ::chmod(a.c_str(), 0640);
    EXPECT_TRUE(platform::copyFileNoReplace(a, dir.path() + "/c"));
    struct stat made {};
    ASSERT_EQ(::stat((dir.path() + "/c").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0640u);
    EXPECT_EQ(bytesOf(dir.path() + "/c"), "A");

    // What cannot be copied leaves nothing: a FIFO, a folder that is not there.
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
    EXPECT_FALSE(platform::copyFileNoReplace(dir.path() + "/fifo", dir.path() + "/d"));
    EXPECT_FALSE(platform::copyFileNoReplace(a, dir.path() + "/missing/d"));
    EXPECT_EQ(entriesIn(dir.path()), 4u); // a, b, c, fifo
}

TEST(Trash, AnItemGoesToTheHomeTrashOfItsVolumeOrStays)
{
    testsupport::TempDir dir;
    const std::string item = dir.path() + "/one two.wav";
    put(item, "x");
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    std::string used;
    EXPECT_TRUE(platform::moveToTrash(item, &used));
    EXPECT_EQ(used, dir.path() + "/data/Trash");
    EXPECT_EQ(bytesOf(used + "/files/one two.wav"), "x");
    const std::string info = bytesOf(used + "/info/one two.wav.trashinfo");
    EXPECT_NE(info.find("Path=" + dir.path() + "/one%20two.wav\n"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);

    // A second item of the same name is kept beside the first.
    put(item, "y");
    EXPECT_TRUE(platform::moveToTrash(item));
    EXPECT_EQ(bytesOf(used + "/files/one two.wav 2"), "y");

    // No trash can be made below a file: the item stays where it is.
    put(dir.path() + "/plain", "");
    ::setenv("XDG_DATA_HOME", (dir.path() + "/plain/data").c_str(), 1);
    put(item, "z");
    EXPECT_FALSE(platform::moveToTrash(item));
    EXPECT_EQ(bytesOf(item), "z");
    EXPECT_FALSE(platform::moveToTrash("relative/path"));
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace trashtest
