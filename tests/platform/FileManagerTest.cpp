// Showing a path in the file manager: the file manager service when it
// answers, xdg-open on the folder when it does not, with every path byte
// reaching the programs as one argument.

#include "platform/FileManager.h"

#include "tests/support/FakeProgram.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

class FileManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bin = dir.path() + "/bin";
        ::mkdir(bin.c_str(), 0755);
        testsupport::writeRecorder(bin + "/dbus-send", dir.path() + "/dbus.rec");
        testsupport::writeRecorder(bin + "/xdg-open", dir.path() + "/open.rec");
        const char* old = std::getenv("PATH");
        savedPath = old ? old : "";
        setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    testsupport::TempDir dir;
    std::string bin, savedPath;
};

TEST_F(FileManager, TheServiceSelectsTheFileWhenItAnswers)
{
    // Quotes, a comma (dbus-send's array separator), a space, % and a non-ASCII letter.
    const std::string file = dir.path() + "/it's, 100% \xc3\xa9.wav";
    std::ofstream(file) << "x";
    ASSERT_TRUE(platform::showInFileManagerNow(file));
    const auto call = testsupport::readRecord(dir.path() + "/dbus.rec");
    // The record begins with the program's own name, so nine entries are dbus-send and eight
    // arguments.
    ASSERT_EQ(9u, call.size());
    EXPECT_EQ("--dest=org.freedesktop.FileManager1", call[4]);
    EXPECT_EQ("org.freedesktop.FileManager1.ShowItems", call[6]);
    // The URI escapes each awkward byte: ' becomes %27, the comma %2C, the space %20, % itself
    // %25, and the two UTF-8 bytes of the letter %C3%A9. A bare comma would split the array into
    // two items.
    EXPECT_EQ("array:string:" + platform::fileUri(dir.path()) + "/it%27s%2C%20100%25%20%C3%A9.wav", call[7]);
    EXPECT_EQ("string:", call[8]);
    EXPECT_TRUE(testsupport::readRecord(dir.path() + "/open.rec").empty());
}

TEST_F(FileManager, WithoutTheServiceTheFolderOpens)
{
    testsupport::setRecorderStatus(dir.path() + "/dbus.rec", 1);
    const std::string sub = dir.path() + "/a folder";
    ::mkdir(sub.c_str(), 0755);
    std::ofstream(sub + "/s.wav") << "x";
    struct Case
    {
        std::string shown, opened;
    };
    // A file opens the folder that holds it; a folder opens itself, not its parent.
    for (const Case& c : {Case{sub + "/s.wav", sub}, Case{sub, sub}}) {
        SCOPED_TRACE(c.shown);
        // False although a folder was opened: true is kept for the service having shown the item.
        EXPECT_FALSE(platform::showInFileManagerNow(c.shown));
        EXPECT_EQ((std::vector<std::string>{"xdg-open", c.opened}),
                  testsupport::readRecord(dir.path() + "/open.rec"));
    }
}

TEST_F(FileManager, NothingRunsForAPathThatIsNotThere)
{
    // Neither an absolute path without a file nor a relative one may start a program, so both
    // records must stay empty.
    EXPECT_FALSE(platform::showInFileManager(dir.path() + "/missing"));
    EXPECT_FALSE(platform::showInFileManager("relative/path"));
    EXPECT_FALSE(platform::showInFileManagerNow(dir.path() + "/missing"));
    EXPECT_TRUE(testsupport::readRecord(dir.path() + "/dbus.rec").empty());
    EXPECT_TRUE(testsupport::readRecord(dir.path() + "/open.rec").empty());
}

} // namespace
