/*
 * Checks that protect and unprotect round-trip a string, that text never protected is handed back
 * unchanged, and that a foreign key or altered text is refused. The key is a file in the home
 * directory, so the tests that depend on it switch homes with TempHome.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/Secret.h"
#include "tests/support/TempHome.h"

TEST(Secret, ClearTextOfEarlierWritersPassesThrough)
{
    std::string clear;
    EXPECT_TRUE(platform::secret::unprotect("plain words", clear));
    EXPECT_EQ(clear, "plain words");
    std::string stored;
    // Even an empty string gets a recognisable protected form, so it is not confused with clear
    // text.
    ASSERT_TRUE(platform::secret::protect("", stored));
    EXPECT_TRUE(platform::secret::isProtected(stored));
    EXPECT_TRUE(platform::secret::unprotect(stored, clear));
    EXPECT_EQ(clear, "");
}

TEST(Secret, AnotherUsersKeyDoesNotOpenIt)
{
    std::string stored;
    {
        testsupport::TempHome first;
        ASSERT_TRUE(platform::secret::protect("pw", stored));
    }
    // The first home's scope has ended by now, so unprotect looks for its key in a different home
    // from the one that protected the text.
    testsupport::TempHome second;
    std::string clear;
    EXPECT_FALSE(platform::secret::unprotect(stored, clear));
}

TEST(Secret, KeyFileIsPrivateToTheUserAndDamageIsRefused)
{
    testsupport::TempHome home;
    std::string stored;
    ASSERT_TRUE(platform::secret::protect("pw", stored));
    struct stat info {};
    ASSERT_EQ(::stat((home.path() + "/.userkey").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string clear;
    ASSERT_TRUE(platform::secret::unprotect(stored, clear));
    EXPECT_EQ(clear, "pw");
    // Damaged protected text opens to nothing rather than to garbage.
    stored[stored.size() - 3] ^= 1;
    EXPECT_FALSE(platform::secret::unprotect(stored, clear));
    // clear still held "pw" from the successful call, so this shows that a failed unprotect
    // empties its output.
    EXPECT_TRUE(clear.empty());
}
