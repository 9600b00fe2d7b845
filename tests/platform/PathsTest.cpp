/*
 * Checks which folders the platform layer names and creates for the user, for settings and for
 * temporary files, and how it replaces a file as a whole. Where an answer depends on the
 * environment, a scope guard sets the variable and puts the old value back. The folder tests
 * compare the returned string and then look at the disk, as a name can be right with nothing made.
 * The writing tests read the content and then list the folder, so that a leftover temporary file
 * fails them too.
 */
#include "platform/Paths.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv
{
public:
    // A null value clears the variable instead of setting it empty. The name is kept as a pointer
    // and must outlive the guard, as a literal does; the value may be a temporary, because setenv
    // copies it.
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    // Without a value the variable did not exist before, so the destructor removes it again rather
    // than setting it to "".
    std::optional<std::string> previous;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorted, because directory_iterator promises no order. Hidden names are listed too, which is how
// a leftover temporary file shows.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(PathsTest, UserFolderFollowsTheEnvironment)
{
    testsupport::TempDir dir;
    {
        const std::string home = dir.path() + "/qhome/";
        ScopedEnv q("QUILLMARK_HOME", home.c_str());
        EXPECT_EQ(platform::userFolder(), dir.path() + "/qhome");
        EXPECT_TRUE(fs::is_directory(dir.path() + "/qhome"));
    }
    // A value from the calling environment would otherwise answer before the variables tested
    // below.
    ScopedEnv q("QUILLMARK_HOME", nullptr);
    {
        const std::string config = dir.path() + "/config";
        ScopedEnv x("XDG_CONFIG_HOME", config.c_str());
        EXPECT_EQ(platform::userFolder(), config + "/Quillmark");
        EXPECT_TRUE(fs::is_directory(config + "/Quillmark"));
        // Exactly 0700. A plain mkdir with mode 0777 under umask 022 would give 0755 and fail
        // here.
        EXPECT_EQ(fs::status(config + "/Quillmark").permissions() & fs::perms::all, fs::perms::owner_all);
    }
    {
        ScopedEnv x("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
        ScopedEnv h("HOME", dir.path().c_str());
        EXPECT_EQ(platform::userFolder(), dir.path() + "/.config/Quillmark");
        EXPECT_TRUE(fs::is_directory(dir.path() + "/.config/Quillmark"));
    }
    {
        // A file in the way: the folder cannot be had.
        const std::string blocked = dir.path() + "/file";
        // A regular file as parent makes the creation fail for root too, which missing write
        // rights would not.
        std::ofstream(blocked) << "x";
        ScopedEnv b("QUILLMARK_HOME", (blocked + "/sub").c_str());
        EXPECT_EQ(platform::userFolder(), "");
        EXPECT_EQ(platform::settingsFolder("App"), "");
        EXPECT_EQ(platform::settingsFolderName("App"), blocked + "/sub/App"); // named all the same
    }
}

TEST(PathsTest, SettingsFolderIsOneFolderInTheUserFolder)
{
    testsupport::TempHome home;
    EXPECT_EQ(platform::settingsFolder("Tessel"), home.path() + "/Tessel");
    EXPECT_TRUE(fs::is_directory(home.path() + "/Tessel"));
    EXPECT_EQ(platform::settingsFolder("Tessel"), home.path() + "/Tessel"); // existing is fine
    for (const char* bad : {"", ".", "..", "a/b", "../escape", "/abs"})
        EXPECT_EQ(platform::settingsFolder(bad), "") << bad;
    // With its length given, the name keeps its zero byte and is refused; cut at that byte it
    // would be the valid name "a".
    EXPECT_EQ(platform::settingsFolder(std::string_view("a\0b", 3)), "");
    EXPECT_EQ(entries(home.path()), std::vector<std::string>{"Tessel"});
}

TEST(PathsTest, TempFolder)
{
    testsupport::TempDir dir;
    {
        ScopedEnv t("TMPDIR", (dir.path() + "/").c_str());
        EXPECT_EQ(platform::tempFolder(), dir.path());
    }
    {
        ScopedEnv t("TMPDIR", nullptr);
        EXPECT_EQ(platform::tempFolder(), "/tmp");
    }
    {
        ScopedEnv t("TMPDIR", (dir.path() + "/none").c_str());
        EXPECT_EQ(platform::tempFolder(), "/tmp");
    }
}

TEST(PathsTest, MakeFoldersCreatesMissingParents)
{
    testsupport::TempDir dir;
    EXPECT_TRUE(platform::makeFolders(dir.path() + "/a/b/c"));
    EXPECT_TRUE(fs::is_directory(dir.path() + "/a/b/c"));
    EXPECT_TRUE(platform::makeFolders(dir.path() + "/a/b/c/"));
    std::ofstream(dir.path() + "/a/file") << "x";
    EXPECT_FALSE(platform::makeFolders(dir.path() + "/a/file/d"));
    EXPECT_FALSE(platform::makeFolders(""));
}

TEST(PathsTest, AtomicWriteReplacesTheFileWhole)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/settings.xml";
    ASSERT_TRUE(platform::writeFileAtomically(path, "first"));
    EXPECT_EQ(readFile(path), "first");

    // The replacement is a new file, so the old mode must be carried over. 0640 is neither 0644,
    // usual for a new file, nor 0600, usual for a private temporary one, so either default would
    // show.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string big(1 << 20, 'z');
    ASSERT_TRUE(platform::writeFileAtomically(path, big));
    EXPECT_EQ(readFile(path), big);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_TRUE(platform::writeFileAtomically(path, ""));
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.xml"}); // no temporary file left
}

TEST(PathsTest, AtomicWriteFailureLeavesNoTraces)
{
    testsupport::TempDir dir;
    // The target is a folder: the rename fails, the folder and its content stay.
    fs::create_directory(dir.path() + "/target");
    std::ofstream(dir.path() + "/target/inside") << "keep";
    EXPECT_FALSE(platform::writeFileAtomically(dir.path() + "/target", "data"));
    EXPECT_EQ(readFile(dir.path() + "/target/inside"), "keep");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"target"});

    // A missing parent is an error here, not something to create as makeFolders does.
    EXPECT_FALSE(platform::writeFileAtomically(dir.path() + "/missing/file", "data"));
    EXPECT_FALSE(platform::writeFileAtomically(dir.path() + "/", "data"));
    EXPECT_FALSE(platform::writeFileAtomically("", "data"));
}

// Temporary files of writes cut short go with the next write of their file,
// but never one whose writer still holds it, nor one only just made.
TEST(PathsTest, AtomicWriteRemovesOnlyStaleTemporariesOfItsFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/settings.xml";
    // A temporary of settings.xml is a dot, the file name, a dot, twelve hex digits in either case
    // and ".tmp". The last four names are old and unlocked, so it is their spelling that keeps
    // them: no digits, a G among the digits, another file, no leading dot.
    const struct
    {
        const char* name;
        bool old;
        bool locked;
        bool removed;
    } cases[] = {
        {".settings.xml.0A1B2C3D4E5F.tmp", true, false, true},
        {".settings.xml.00000000ffff.tmp", true, false, true},
        {".settings.xml.123456789ABC.tmp", true, true, false},  // its writer is still at work
        {".settings.xml.CBA987654321.tmp", false, false, false}, // just made, maybe not yet locked
        {".settings.xml.tmp", true, false, false},
        {".settings.xml.0A1B2C3D4E5G.tmp", true, false, false},
        {".other.xml.0A1B2C3D4E5F.tmp", true, false, false},
        {"settings.xml.0A1B2C3D4E5F.tmp", true, false, false},
    };
    // Holds one path, so the table can have one locked row.
    std::string locked;
    for (const auto& c : cases) {
        const std::string file = dir.path() + "/" + c.name;
        std::ofstream(file) << std::string(1000, 'x');
        if (c.old) {
            const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        if (c.locked)
            locked = file;
    }
    // Another process writing that file holds its temporary file's lock.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // With its own copy of the write end open, the child would never see the end of file that
        // ends its read below.
        close(done[1]);
        const int fd = open(locked.c_str(), O_RDONLY);
        const char mark = fd >= 0 && flock(fd, LOCK_EX) == 0 ? '1' : '0';
        char ignored;
        _exit(write(ready[1], &mark, 1) == 1 && read(done[0], &ignored, 1) >= 0 ? 0 : 1);
    }
    char mark = 0;
    // Waits until the lock is held; the write below might otherwise come first.
    ASSERT_EQ(read(ready[0], &mark, 1), 1);
    ASSERT_EQ(mark, '1');

    EXPECT_TRUE(platform::writeFileAtomically(path, "new"));
    // Lets the child leave, and its lock go. This comes before waitpid, or parent and child would
    // wait for each other.
    close(done[1]);
    int status = 0;
    waitpid(writer, &status, 0);
    for (int fd : {ready[0], ready[1], done[0]})
        close(fd);
    EXPECT_EQ(readFile(path), "new");
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(dir.path() + "/" + c.name), !c.removed) << c.name;
}

// A write that fails half-way (here: the file size limit) must not touch the old file.
TEST(PathsTest, AtomicWriteFailingMidwayKeepsTheOldFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/Defaults";
    ASSERT_TRUE(platform::writeFileAtomically(path, "old content"));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGXFSZ would kill the child at the limit; ignored, the write fails with EFBIG and the
        // code under test can react. 4096 of 100000 bytes fit, so the failure comes midway. All
        // this is in a child because an unprivileged process cannot raise its hard limit again.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool ok = platform::writeFileAtomically(path, std::string(100000, 'n'));
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";
    EXPECT_EQ(readFile(path), "old content");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"Defaults"});
}
