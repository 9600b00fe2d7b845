/*
 * Saves a pool of settings to an XML file and reads it back into a second pool, then checks what
 * happens when saving or loading fails. The fixture works in a temporary home folder, where it
 * registers the standard folders under a test name, so the file has a known path and can be read,
 * damaged or blocked directly. Loading takes two steps: loadFromFile reads the file into the pool,
 * and load then hands the stored values to the registered auto-savers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FXmlArchive.h"
#include "platform/Module.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace {

class WindowState : public CmObject
{
    CM_DECLARE_CLASS(WindowState, CmObject)

public:
    bool storeAttributes(FAttributes& attributes) override { return attributes.setInt("left", left); }
    // When the attribute is missing, left should keep its value; the damaged-file test relies on
    // that.
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt32("left", left); }

    int32_t left = 0;
};

class FDefaultsFileTest : public testing::Test
{
protected:
    // A pool takes no path, so the folder registered here decides where it saves and loads. It
    // must be in place before the first test line runs.
    void SetUp() override { ASSERT_TRUE(registerStandardFolders("DefaultsFileTest")); }
    void TearDown() override { unregisterStandardFolders(); }

    std::string path() { return home.path() + "/DefaultsFileTest/Defaults.xml"; }
    std::string fileText()
    {
        std::ifstream in(path(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void writeFile(const std::string& text)
    {
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        out << text;
    }

    // A pool as the application leaves it: groups of two versions, an
    // object value and an auto-saver.
    void fill(FDefaultPool& pool, WindowState& window)
    {
        FDefaults* keys = pool.getDefaults("Keys", 0, true);
        keys->setInt("octave", 3);
        keys->setString("layout", "A & <B>");
        FDefaults* mixer = pool.getDefaults("Mixer", 4, true);
        mixer->setFloat("gain", -6.5);
        mixer->setObject("folder", new FNPath("/home/me/Samples", kPathFolder));
        // Created but given no values, to show that an empty group is left out of the file.
        pool.getDefaults("Unused", 0, true);
        window.left = 120;
        pool.addAutoSaver(&window);
        // Nothing is stored for the window yet, so its left stays 120 and is what a later save
        // writes.
        pool.load();
    }

    testsupport::TempHome home;
};

} // namespace

TEST_F(FDefaultsFileTest, GroupsVersionsAndAutoSaversComeBack)
{
    FDefaultPool pool;
    WindowState window;
    fill(pool, window);
    ASSERT_TRUE(pool.save(false));
    const std::string text = fileText();
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // first line, line ending included.
    EXPECT_EQ(text.rfind("<Defaults>\r\n", 0), 0u);
    EXPECT_EQ(text.find("Unused"), std::string::npos);

    FDefaultPool next;
    WindowState restored;
    next.addAutoSaver(&restored);
    ASSERT_TRUE(next.loadFromFile());
    ASSERT_TRUE(next.load());
    EXPECT_EQ(restored.left, 120);
    // Keys and Mixer. The empty group was not written, and the window's own values do not count as
    // a group.
    ASSERT_EQ(next.getGroups().count(), 2);

    FDefaults* keys = next.getDefaults("Keys", 0, false);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->getInt("octave"), 3);
    EXPECT_STREQ(keys->getString("layout"), "A & <B>");
    FDefaults* mixer = next.getDefaults("Mixer", 4, false);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->getFloat("gain"), -6.5);
    auto* folder = static_cast<FNPath*>(mixer->getObject("folder", "FNPath"));
    ASSERT_NE(folder, nullptr);
    EXPECT_STREQ(folder->getFullPathText().text(), "/home/me/Samples");

    // A newer layout of a group starts from its defaults.
    EXPECT_TRUE(next.getDefaults("Mixer", 5, true)->isEmpty());
}

TEST_F(FDefaultsFileTest, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    FDefaultPool pool;
    WindowState window;
    fill(pool, window);
    ASSERT_TRUE(pool.save(false));
    const std::string before = fileText();
    const std::string folder = home.path() + "/DefaultsFileTest";
    // Makes the pool differ from the file, so a save that gets through by mistake would change the
    // text compared below.
    pool.getDefaults("Keys", 0, true)->setInt("octave", 5);

    // The disk is full where the new file goes.
    fs::create_symlink("/dev/full", folder + "/.Defaults.xml.tmp");
    // The new file is first written under the temporary name, which the link leads to /dev/full,
    // where writes fail for lack of space. The real file may be replaced only after a complete
    // write, so it still has its old text.
    EXPECT_FALSE(pool.save(false));
    EXPECT_EQ(fileText(), before);
    fs::remove(folder + "/.Defaults.xml.tmp");

    // The folder cannot be written (a superuser writes anyway).
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Tries the folder itself instead of asking for the user: if the probe opens, the permissions
    // do not bind this process and the save below may succeed.
    const bool enforced = !std::ofstream(folder + "/probe").is_open();
    const bool saved = pool.save(false);
    // Given back before any check, so that the probe and the temporary folder can be removed even
    // when a check fails.
    fs::permissions(folder, fs::perms::owner_all);
    fs::remove(folder + "/probe");
    if (enforced) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(fileText(), before);
    }

    FDefaultPool next;
    ASSERT_TRUE(next.loadFromFile());
    // Either the save went through as a whole and gives 5, or the old 3 is still there.
    EXPECT_EQ(next.getDefaults("Keys", 0, false)->getInt("octave"), saved ? 5 : 3);
    // Saving must leave no second copy behind.
    EXPECT_FALSE(fs::exists(folder + "/Defaults_old.xml"));
}

// A damaged file is refused as a whole: the pool keeps what it held.
TEST_F(FDefaultsFileTest, ADamagedFileChangesNothing)
{
    FDefaultPool pool;
    WindowState window;
    fill(pool, window);
    ASSERT_TRUE(pool.save(false));
    const std::string good = fileText();

    // The binary case passes its length of 10 (three bytes and seven letters) because its first
    // byte is zero and would otherwise end the string at once.
    const std::string damaged[] = {
        good.substr(0, good.size() / 2),              // cut short
        good.substr(0, good.size() - 3),              // cut inside the last tag
        "<Other>\r\n</Other>\r\n",                    // another document
        "<Defaults>\r\n   <bogus/>\r\n</Defaults>\r\n", // an element no reader knows
        std::string("\0\xff\x01garbage", 10),
        "",
    };
    for (const std::string& text : damaged) {
        writeFile(text);
        FDefaultPool held;
        held.getDefaults("Before", 0, true)->setInt("kept", 1);
        WindowState saver;
        saver.left = 7;
        held.addAutoSaver(&saver);
        EXPECT_FALSE(held.loadFromFile()) << text.size();
        // Runs even though reading failed: the auto-saver must not receive values from the part of
        // the file that could be read.
        held.load();
        EXPECT_EQ(held.getGroups().count(), 1) << text.size();
        EXPECT_EQ(held.getDefaults("Before", 0, false)->getInt("kept"), 1) << text.size();
        EXPECT_EQ(saver.left, 7) << text.size();
    }
}

// Where the settings folder cannot be made the settings are saved nowhere:
// never beside the program, which every user and instance share.
TEST_F(FDefaultsFileTest, ASettingsFolderThatCannotBeMadeLeavesTheProgramsFolderAlone)
{
    const std::string program = fs::path(platform::ownModulePath()).parent_path().string();
    const std::string blocked = home.path() + "/Blocked";
    // The unnamed stream closes at the end of this statement. From then on a plain file occupies
    // the name, and no folder can be made there.
    std::ofstream(blocked) << "a file where the folder would be";
    // SetUp has already registered a folder, so that one is dropped first. TearDown then undoes
    // the second registration.
    unregisterStandardFolders();
    ASSERT_TRUE(registerStandardFolders("Blocked"));
    FString folder;
    ASSERT_TRUE(getStandardFolderText(kFolderUserData, folder));
    // The folder's text is still given out although the folder does not exist, so it is the save
    // that has to notice.
    EXPECT_EQ(std::string(folder.text()), blocked);

    FDefaultPool pool;
    WindowState window;
    fill(pool, window);
    EXPECT_FALSE(pool.save(false));
    EXPECT_FALSE(fs::exists(program + "/Defaults.xml"));
}
