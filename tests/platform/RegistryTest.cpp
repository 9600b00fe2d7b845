/*
 * Exercises a registry of keys and typed values that is kept in one SQLite file, registry.db, in
 * the folder QUILLMARK_HOME names. The first tests compare status codes and data for names, order,
 * paths, roots, types, buffer sizes, rights and deletion. The later ones let threads, forked
 * processes and plain SQLite connections work on the same file, and then put damaged, blocked,
 * read-only or unreadable files in its place. A change of QUILLMARK_HOME makes the next registry
 * call close the open file and open another, and several tests depend on this to get a file closed
 * and complete on disk.
 */
#include "platform/Registry.h"

#include "platform/Thread.h"
#include "tests/platform/BlockedThreads.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// gtest builds a new fixture, and so a new home, for each test. The helpers take a RegistryRoot as
// well as an open key, because a root converts to a RegistryKey.
class RegistryTest : public testing::Test
{
protected:
    testsupport::TempHome home;

    // Creates the key (with all rights) or fails the test.
    static RegistryKey create(const RegistryKey& parent, std::string_view path)
    {
        RegistryKey key;
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
        // failure the test goes on with the key as it is.
        EXPECT_EQ(Registry::createKey(parent, path, kKeyAllAccess, key), kRegSuccess) << path;
        return key;
    }

    static void setString(const RegistryKey& key, std::string_view name, const std::string& text)
    {
        // The size takes in the terminating zero, so "kept" is stored as 5 bytes. A failing ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_EQ(Registry::setValue(key, name, kRegSz, text.c_str(), static_cast<std::uint32_t>(text.size() + 1)),
                  kRegSuccess);
    }

    static std::string readString(const RegistryKey& key, std::string_view name)
    {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
        // A failed query and a value of another type read as the same text, so a test needs to
        // compare one string only.
        if (Registry::queryValue(key, name, type, data) != kRegSuccess || type != kRegSz)
            return "<missing>";
        // strnlen ends at the terminator or at the end of the data, so a value stored without a
        // terminator is not read past its end.
        return std::string(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), data.size()));
    }

    static std::vector<std::string> subKeys(const RegistryKey& key)
    {
        std::vector<std::string> names;
        std::string name;
        // Goes up from 0 until a call does not succeed. Nothing is sorted here: the order is the
        // registry's own, and the tests check it.
        for (std::uint32_t i = 0; Registry::enumKey(key, i, name) == kRegSuccess; ++i)
            names.push_back(name);
        return names;
    }

    static std::vector<std::string> valueNames(const RegistryKey& key)
    {
        std::vector<std::string> names;
        std::string name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        for (std::uint32_t i = 0; Registry::enumValue(key, i, name, type, data) == kRegSuccess; ++i)
            names.push_back(name);
        return names;
    }
};

TEST_F(RegistryTest, DatabaseLivesInTheUserFolderWhichIsCreatedOnDemand)
{
    // None of the three levels exists yet; the first createKey has to make them before it can make
    // the file.
    std::string folder = home.path() + "/not/yet/there";
    setenv("QUILLMARK_HOME", folder.c_str(), 1);
    RegistryKey key = create(RegistryRoot::CurrentUser, "Software\\Quillmark");
    setString(key, "Name", "kept");
    EXPECT_TRUE(std::filesystem::exists(folder + "/registry.db"));

    // Another folder is another registry; coming back finds the data again.
    setenv("QUILLMARK_HOME", home.path().c_str(), 1);
    RegistryKey other;
    // The home folder has a registry of its own without this key, so the answer is "not found" and
    // not the data of the first folder.
    EXPECT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "Software\\Quillmark", kKeyRead, other), kRegFileNotFound);
    setenv("QUILLMARK_HOME", folder.c_str(), 1);
    ASSERT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "Software\\Quillmark", kKeyRead, other), kRegSuccess);
    EXPECT_EQ(readString(other, "name"), "kept");
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirSpelling)
{
    RegistryKey key = create(RegistryRoot::LocalMachine, "Software\\Äpfel\\Straße");
    setString(key, "MyValue", "one");

    struct Case
    {
        const char* path;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"SOFTWARE\\äPFEL\\STRAßE", kRegSuccess},
        {"software\\ÄPFEL\\straße", kRegSuccess},
        {"Software\\Apfel\\Straße", kRegFileNotFound},   // no folding of accents
        {"Software\\Äpfel\\STRASSE", kRegFileNotFound},  // ß has no single upper case
    };
    for (const Case& c : cases) {
        RegistryKey found;
        EXPECT_EQ(Registry::openKey(RegistryRoot::LocalMachine, c.path, kKeyRead, found), c.expected) << c.path;
    }

    // Letters outside Latin-1 are distinct in either case.
    create(RegistryRoot::LocalMachine, "Software\\Σ");
    RegistryKey sigma;
    EXPECT_EQ(Registry::openKey(RegistryRoot::LocalMachine, "Software\\σ", kKeyRead, sigma), kRegFileNotFound);

    // Writing through another spelling replaces the data but keeps the first spelling.
    setString(key, "MYVALUE", "two");
    EXPECT_EQ(readString(key, "myvalue"), "two");
    EXPECT_EQ(valueNames(key), std::vector<std::string>{"MyValue"});

    // Creating a path that exists under another spelling opens it and says so in the disposition.
    // A second key made by mistake would show in the list of sub-keys below.
    std::uint32_t disposition = 0;
    RegistryKey again;
    ASSERT_EQ(Registry::createKey(RegistryRoot::LocalMachine, "SOFTWARE\\ÄPFEL", kKeyRead, again, &disposition),
              kRegSuccess);
    EXPECT_EQ(disposition, kRegOpenedExistingKey);
    RegistryKey software;
    ASSERT_EQ(Registry::openKey(RegistryRoot::LocalMachine, "software", kKeyRead, software), kRegSuccess);
    // The failed openKey for the small sigma has added nothing, and both names are spelled as they
    // were first created.
    EXPECT_EQ(subKeys(software), (std::vector<std::string>{"Äpfel", "Σ"}));
}

TEST_F(RegistryTest, NamesAreStoredAsDataNeverAsSql)
{
    // Pasted into a statement, the quote and the parenthesis would end the text and let the DROP
    // run. Here the same string is key name, value name and data at once and must come back
    // unchanged in all three places.
    const std::string hostile = "x'); DROP TABLE keys; --";
    RegistryKey key = create(RegistryRoot::CurrentUser, hostile);
    setString(key, hostile, hostile);
    EXPECT_EQ(readString(key, hostile), hostile);
    EXPECT_EQ(subKeys(RegistryRoot::CurrentUser), std::vector<std::string>{hostile});
}

TEST_F(RegistryTest, EnumerationIsOrderedByFoldedName)
{
    RegistryKey key = create(RegistryRoot::CurrentUser, "Order");
    for (const char* name : {"b", "_x", "Äpfel", "a1", "C", "A", "zz", "ähnlich"}) {
        create(key, name);
        setString(key, name, name);
    }
    setString(key, "", "default");

    // The underscore shows which way names are folded: it is 0x5F, above Z (0x5A) and below a
    // (0x61), so it follows "zz" because letters are compared in upper case. Ä lies beyond ASCII
    // and comes last; there H before P puts "ähnlich" ahead of "Äpfel".
    const std::vector<std::string> keys{"A", "a1", "b", "C", "zz", "_x", "ähnlich", "Äpfel"};
    EXPECT_EQ(subKeys(key), keys);
    // The default value has the empty name, which sorts before the others. Keys have no such
    // entry, so the two lists differ by this one.
    std::vector<std::string> values{""};
    values.insert(values.end(), keys.begin(), keys.end());
    EXPECT_EQ(valueNames(key), values);

    std::string name;
    // There are 8 keys, 0 to 7, so index 8 is the first past the end. It has a code of its own,
    // which lets a loop tell the end from an error.
    EXPECT_EQ(Registry::enumKey(key, static_cast<std::uint32_t>(keys.size()), name), kRegNoMoreItems);
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    EXPECT_EQ(Registry::enumValue(key, static_cast<std::uint32_t>(values.size()), name, type, data), kRegNoMoreItems);
}

TEST_F(RegistryTest, KeyPathsSplitOnBackslashesAsWindowsDoes)
{
    RegistryKey target = create(RegistryRoot::CurrentUser, "a\\b");
    setString(target, "v", "here");

    struct Case
    {
        const char* path;
        std::int32_t expected;
    };
    // A trailing or doubled backslash makes no empty name and is passed over, while a leading one
    // is refused with its own code rather than reported as not found.
    const Case cases[] = {
        {"a\\b", kRegSuccess},    {"a\\b\\", kRegSuccess},       {"a\\\\b", kRegSuccess},
        {"\\a\\b", kRegBadPathname}, {"a/b", kRegFileNotFound}, {"a\\c", kRegFileNotFound},
    };
    for (const Case& c : cases) {
        // A new handle for each row, since a failed open must leave it closed and an earlier
        // success would hide that.
        RegistryKey found;
        EXPECT_EQ(Registry::openKey(RegistryRoot::CurrentUser, c.path, kKeyRead, found), c.expected) << c.path;
        if (c.expected == kRegSuccess)
            EXPECT_EQ(readString(found, "v"), "here") << c.path;
        else
            EXPECT_FALSE(found.isOpen());
    }

    // An empty path opens the parent's key again; "a/b" is a name, not a path.
    RegistryKey same;
    ASSERT_EQ(Registry::openKey(target, "", kKeyRead, same), kRegSuccess);
    EXPECT_EQ(readString(same, "v"), "here");
    create(RegistryRoot::CurrentUser, "a/b");
    EXPECT_EQ(subKeys(RegistryRoot::CurrentUser), (std::vector<std::string>{"a", "a/b"}));

    // One more than the limit is the shortest name that is too long. It is refused, not cut to
    // fit.
    std::string tooLong(kRegMaxKeyNameLength + 1, 'k');
    RegistryKey none;
    EXPECT_EQ(Registry::createKey(RegistryRoot::CurrentUser, tooLong, kKeyRead, none), kRegInvalidParameter);
}

TEST_F(RegistryTest, RootsAreSeparateTrees)
{
    const RegistryRoot roots[] = {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser, RegistryRoot::ClassesRoot};
    // The three roots get the same path and value name but different data, and are read back only
    // after all are written. Roots that shared their storage would then show the last number in
    // place of their own.
    for (RegistryRoot root : roots) {
        RegistryKey key = create(root, "Software\\Same");
        setString(key, "Root", std::to_string(static_cast<int>(root)));
    }
    for (RegistryRoot root : roots) {
        RegistryKey key;
        ASSERT_EQ(Registry::openKey(root, "Software\\Same", kKeyRead, key), kRegSuccess);
        EXPECT_EQ(readString(key, "Root"), std::to_string(static_cast<int>(root)));
        EXPECT_EQ(valueNames(key).size(), 1u);
    }
    // Values may sit on a root key itself.
    setString(RegistryRoot::ClassesRoot, "OnRoot", "yes");
    EXPECT_EQ(readString(RegistryRoot::ClassesRoot, "OnRoot"), "yes");
    EXPECT_EQ(readString(RegistryRoot::LocalMachine, "OnRoot"), "<missing>");
}

TEST_F(RegistryTest, TypedValuesRoundTrip)
{
    RegistryKey key = create(RegistryRoot::CurrentUser, "Types");
    const std::uint32_t dword = 0x12345678;
    const std::uint64_t qword = 0x0102030405060708ull;
    // The literal's own closing zero is the ninth byte and ends the list: 3 + 1 + 3 + 1 + 1 = 9,
    // the size given in the table.
    const char multi[] = "one\0two\0";
    const std::uint8_t binary[] = {0, 1, 0xFF, 0};
    struct Case
    {
        const char* name;
        std::uint32_t type;
        const void* data;
        std::uint32_t size;
    };
    // Sizes are those of the data as passed: "default" is 7 letters and a zero, 8 bytes, while
    // "abc" goes in as 3 bytes and must come back as 3, with no terminator added. A null pointer
    // is fine where the size is 0, the text with %HOME% is not expanded, and a type number such as
    // 0x1234 is kept as it is.
    const Case cases[] = {
        {"", kRegSz, "default", 8},
        {"sz", kRegSz, "text", 5},
        {"unterminated", kRegSz, "abc", 3},
        {"expand", kRegExpandSz, "%HOME%/x", 9},
        {"dword", kRegDword, &dword, 4},
        {"qword", kRegQword, &qword, 8},
        {"binary", kRegBinary, binary, 4},
        {"emptyBinary", kRegBinary, nullptr, 0},
        {"multi", kRegMultiSz, multi, 9},
        {"none", kRegNone, nullptr, 0},
        {"custom", 0x1234, "x", 1},
    };
    // All are written before the first is read, so that a value which overwrote another one is
    // noticed.
    for (const Case& c : cases)
        ASSERT_EQ(Registry::setValue(key, c.name, c.type, c.data, c.size), kRegSuccess) << c.name;
    for (const Case& c : cases) {
        // A number no row uses, so a query that left the type unset would fail the comparison.
        std::uint32_t type = 99;
        std::vector<std::uint8_t> data;
        ASSERT_EQ(Registry::queryValue(key, c.name, type, data), kRegSuccess) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        ASSERT_EQ(data.size(), c.size) << c.name;
        // memcmp must not get a null pointer, even for 0 bytes, so the two rows without data end
        // with the size check.
        if (c.size) {
            EXPECT_EQ(std::memcmp(data.data(), c.data, c.size), 0) << c.name;
        }
    }
    // Replacing a value may change its type.
    ASSERT_EQ(Registry::setValue(key, "dword", kRegSz, "now text", 9), kRegSuccess);
    EXPECT_EQ(readString(key, "dword"), "now text");
    // Null data was accepted above with size 0; with 4 bytes announced there is nothing to read
    // them from.
    EXPECT_EQ(Registry::setValue(key, "bad", kRegBinary, nullptr, 4), kRegInvalidParameter);
    std::uint32_t size = 0;
    EXPECT_EQ(Registry::queryValue(key, "absent", nullptr, nullptr, &size), kRegFileNotFound);
}

TEST_F(RegistryTest, SmallBuffersReportTheNeededSize)
{
    RegistryKey key = create(RegistryRoot::CurrentUser, "Buffers");
    create(key, "SubKeyName");
    // Ten digits and the terminator make 11, the size that the value queries below have to report.
    const char text[] = "0123456789";
    ASSERT_EQ(Registry::setValue(key, "Value", kRegSz, text, sizeof text), kRegSuccess);

    // Size only.
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // A null buffer together with a size pointer is a question for the size: it succeeds although
    // the size passed in is 0.
    ASSERT_EQ(Registry::queryValue(key, "value", &type, nullptr, &size), kRegSuccess);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(size, sizeof text);

    // Too small: the needed size comes back and the buffer is untouched.
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    size = 4;
    EXPECT_EQ(Registry::queryValue(key, "value", &type, buffer, &size), kRegMoreData);
    // The 11 reported here goes in as the capacity of the next call, just as a caller would retry.
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(buffer[0], '#');

    // Exactly big enough.
    ASSERT_EQ(Registry::queryValue(key, "value", &type, buffer, &size), kRegSuccess);
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(buffer, text);
    // Without a size pointer the capacity of the buffer is unknown, so the call is refused before
    // it could write too far.
    EXPECT_EQ(Registry::queryValue(key, "value", &type, buffer, nullptr), kRegInvalidParameter);

    // Names: the needed capacity counts the terminator, so a resize-and-retry loop ends.
    std::uint32_t nameSize = 10;
    // "SubKeyName" has 10 letters, so a capacity of 10 lacks room for the terminator. The failure
    // reports 11, the capacity needed; the success reports 10, the length without the terminator.
    // A caller must therefore set the capacity anew before the next name.
    EXPECT_EQ(Registry::enumKey(key, 0, buffer, &nameSize), kRegMoreData);
    EXPECT_EQ(nameSize, 11u);
    ASSERT_EQ(Registry::enumKey(key, 0, buffer, &nameSize), kRegSuccess);
    EXPECT_EQ(nameSize, 10u);
    EXPECT_STREQ(buffer, "SubKeyName");

    // Value enumeration: a short name buffer, then a short data buffer.
    char name[8];
    // Again one too few: "Value" has 5 letters and needs 6. The data buffer is big enough here, so
    // the refusal comes from the name alone.
    nameSize = 5;
    size = sizeof buffer;
    EXPECT_EQ(Registry::enumValue(key, 0, name, &nameSize, &type, buffer, &size), kRegMoreData);
    EXPECT_EQ(nameSize, 6u);
    // Both sizes are input and output, so they are set again before the call. Now the name fits
    // and the 3 bytes for the data are too few for 11.
    nameSize = sizeof name;
    size = 3;
    EXPECT_EQ(Registry::enumValue(key, 0, name, &nameSize, &type, buffer, &size), kRegMoreData);
    EXPECT_EQ(size, sizeof text);
    nameSize = sizeof name;
    ASSERT_EQ(Registry::enumValue(key, 0, name, &nameSize, &type, buffer, &size), kRegSuccess);
    EXPECT_STREQ(name, "Value");
    EXPECT_EQ(nameSize, 5u);
    EXPECT_STREQ(buffer, text);
}

TEST_F(RegistryTest, KeyInfoCountsDirectContents)
{
    RegistryKey key = create(RegistryRoot::LocalMachine, "Info");
    create(key, "short");
    create(key, "muchLongerName\\deeper\\andDeeperStillNotCounted");
    setString(key, "", "a rather long default text");
    setString(key, "n", "x");
    std::uint32_t dword = 1;
    ASSERT_EQ(Registry::setValue(key, "aLongValueName", kRegDword, &dword, 4), kRegSuccess);

    // Names are measured without a terminator, data with it: "muchLongerName" and "aLongValueName"
    // have 14 letters, and the default text has 26 and a zero, 27 bytes. The two keys below
    // "muchLongerName" count neither in number nor in length, though the last of them has the
    // longest name.
    RegistryKeyInfo info;
    ASSERT_EQ(Registry::queryInfo(key, info), kRegSuccess);
    EXPECT_EQ(info.subKeys, 2u);
    EXPECT_EQ(info.maxSubKeyNameLength, 14u);
    EXPECT_EQ(info.values, 3u);
    EXPECT_EQ(info.maxValueNameLength, 14u);
    EXPECT_EQ(info.maxValueDataLength, 27u);

    RegistryKey empty = create(key, "short");
    ASSERT_EQ(Registry::queryInfo(empty, info), kRegSuccess);
    // `info` still held the numbers of the parent key, so zeros also show that the call sets these
    // fields when there is nothing to count.
    EXPECT_EQ(info.subKeys + info.values + info.maxValueDataLength, 0u);
}

TEST_F(RegistryTest, HandlesCheckTheirRights)
{
    RegistryKey writable = create(RegistryRoot::CurrentUser, "Rights");
    setString(writable, "v", "x");

    RegistryKey readOnly;
    // Rights belong to the handle, not to the key: `writable` has the same key open with all
    // rights, while this handle may read values but not set or delete them, nor list sub-keys.
    ASSERT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "Rights", kKeyQueryValue, readOnly), kRegSuccess);
    EXPECT_EQ(readString(readOnly, "v"), "x");
    EXPECT_EQ(Registry::setValue(readOnly, "v", kRegSz, "y", 2), kRegAccessDenied);
    EXPECT_EQ(Registry::deleteValue(readOnly, "v"), kRegAccessDenied);
    std::string name;
    EXPECT_EQ(Registry::enumKey(readOnly, 0, name), kRegAccessDenied);

    RegistryKey writeOnly;
    ASSERT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "Rights", kKeyWrite, writeOnly), kRegSuccess);
    std::uint32_t size = 0;
    // Asking for the size alone is reading too, and needs the right for it.
    EXPECT_EQ(Registry::queryValue(writeOnly, "v", nullptr, nullptr, &size), kRegAccessDenied);
    RegistryKeyInfo info;
    EXPECT_EQ(Registry::queryInfo(writeOnly, info), kRegAccessDenied);

    RegistryKey generic;
    ASSERT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "Rights", kGenericRead, generic), kRegSuccess);
    // The generic right has to be turned into the specific ones for reading. That it was shows in
    // the code: the call gets as far as finding no sub-key, instead of being denied.
    EXPECT_EQ(Registry::enumKey(generic, 0, name), kRegNoMoreItems);

    // A closed (or moved-from) handle is invalid.
    RegistryKey moved = std::move(writable);
    // The move took the key along, so this handle has nothing to close and the key is closed once,
    // through `moved`.
    EXPECT_EQ(writable.close(), kRegInvalidHandle);
    EXPECT_EQ(Registry::queryValue(writable, "v", nullptr, nullptr, &size), kRegInvalidHandle);
    EXPECT_EQ(moved.close(), kRegSuccess);
    EXPECT_EQ(Registry::setValue(moved, "v", kRegSz, "y", 2), kRegInvalidHandle);
    RegistryKey out;
    EXPECT_EQ(Registry::openKey(moved, "x", kKeyRead, out), kRegInvalidHandle);
    // A root number outside the table is no handle either.
    EXPECT_EQ(Registry::openKey(static_cast<RegistryRoot>(3), "", kKeyRead, out), kRegInvalidHandle);
}

TEST_F(RegistryTest, DeletingKeysAndValues)
{
    RegistryKey top = create(RegistryRoot::CurrentUser, "Tree");
    // One call makes the whole chain, so "one" and "two" exist as keys of their own and "one" has
    // a sub-key when its deletion is tried below.
    RegistryKey deep = create(top, "one\\two\\three");
    setString(deep, "leaf", "x");
    setString(top, "keep", "y");

    // Only a key without sub-keys can be deleted; the roots never.
    EXPECT_EQ(Registry::deleteKey(RegistryRoot::CurrentUser, "Tree\\one"), kRegAccessDenied);
    EXPECT_EQ(Registry::deleteKey(RegistryRoot::CurrentUser, ""), kRegAccessDenied);
    EXPECT_EQ(Registry::deleteKeyTree(RegistryRoot::CurrentUser, ""), kRegAccessDenied);
    // Deletion finds names without regard to case, as opening does; the next line uses the first
    // spelling to show that the key is gone.
    EXPECT_EQ(Registry::deleteKey(top, "ONE\\TWO\\THREE"), kRegSuccess);
    EXPECT_EQ(Registry::deleteKey(top, "one\\two\\three"), kRegFileNotFound);

    // The old handle knows its key is gone, even when one of that name comes back.
    std::uint32_t size = 0;
    EXPECT_EQ(Registry::queryValue(deep, "leaf", nullptr, nullptr, &size), kRegKeyDeleted);
    RegistryKey recreated = create(top, "one\\two\\three");
    // Here the key exists and the value does not, hence another code than for the old handle. The
    // new key starts empty: it does not take over the value of the deleted one.
    EXPECT_EQ(Registry::queryValue(recreated, "leaf", nullptr, nullptr, &size), kRegFileNotFound);
    // Writing through the old handle must fail as well, or the data would land in a key that has
    // nothing but the name in common.
    EXPECT_EQ(Registry::setValue(deep, "leaf", kRegSz, "z", 2), kRegKeyDeleted);
    RegistryKey child;
    EXPECT_EQ(Registry::createKey(deep, "child", kKeyRead, child), kRegKeyDeleted);

    // The tree delete takes every level and its values, and nothing beside it.
    setString(recreated, "leaf", "x");
    create(top, "sibling");
    EXPECT_EQ(Registry::deleteKeyTree(top, "one"), kRegSuccess);
    EXPECT_EQ(subKeys(top), std::vector<std::string>{"sibling"});
    EXPECT_EQ(readString(top, "keep"), "y");
    EXPECT_EQ(Registry::deleteKeyTree(top, "one"), kRegFileNotFound);

    // Deleting through an empty path deletes the handle's own key.
    RegistryKey sibling;
    ASSERT_EQ(Registry::openKey(top, "sibling", kKeyRead, sibling), kRegSuccess);
    // A handle opened with kKeyRead is enough for this, whereas deleteValue was refused on a
    // handle that could merely query. On a root the same empty path is denied, as shown above.
    EXPECT_EQ(Registry::deleteKey(sibling, ""), kRegSuccess);
    EXPECT_TRUE(subKeys(top).empty());

    EXPECT_EQ(Registry::deleteValue(top, "keep"), kRegSuccess);
    EXPECT_EQ(Registry::deleteValue(top, "keep"), kRegFileNotFound);
    EXPECT_EQ(readString(top, "keep"), "<missing>");
}

// Writes `count` values into its own key and into one key shared by all writers.
int writeMany(const std::string& writer, int count)
{
    // Failures are counted and returned rather than checked with gtest, because this also runs in
    // forked children, whose gtest results the parent would never see. The caller turns the number
    // into an exit status there.
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        // Opened anew in each round, so that creating a key that exists and closing a handle also
        // run against the other writers.
        RegistryKey own;
        if (Registry::createKey(RegistryRoot::CurrentUser, "Concurrent\\" + writer, kKeyAllAccess, own) != kRegSuccess) {
            ++failures;
            continue;
        }
        std::string name = "v" + std::to_string(i);
        std::uint32_t value = static_cast<std::uint32_t>(i);
        if (Registry::setValue(own, name, kRegDword, &value, 4) != kRegSuccess)
            ++failures;
        // The value names here begin with the writer, as in "t0v5", so writers do not replace each
        // other's values. "Last" is the exception: all of them fight over that one value.
        RegistryKey shared;
        if (Registry::createKey(RegistryRoot::CurrentUser, "Concurrent\\Shared\\Deep", kKeyAllAccess, shared) != kRegSuccess
            || Registry::setValue(shared, writer + name, kRegDword, &value, 4) != kRegSuccess
            || Registry::setValue(shared, "Last", kRegSz, writer.c_str(), static_cast<std::uint32_t>(writer.size() + 1))
                   != kRegSuccess)
            ++failures;
        std::uint32_t size = 0;
        if (Registry::queryValue(shared, "Last", nullptr, nullptr, &size) != kRegSuccess)
            ++failures;
    }
    return failures;
}

void expectAllWritten(const std::vector<std::string>& writers, int count)
{
    RegistryKey shared;
    ASSERT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "Concurrent\\Shared\\Deep", kKeyRead, shared), kRegSuccess);
    RegistryKeyInfo info;
    ASSERT_EQ(Registry::queryInfo(shared, info), kRegSuccess);
    // The one added is "Last". With four writers of 150 values each this is 4 * 150 + 1 = 601; a
    // lost write makes it fewer.
    EXPECT_EQ(info.values, writers.size() * count + 1);
    for (const std::string& writer : writers) {
        RegistryKey own;
        ASSERT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "Concurrent\\" + writer, kKeyRead, own), kRegSuccess);
        ASSERT_EQ(Registry::queryInfo(own, info), kRegSuccess);
        EXPECT_EQ(info.values, static_cast<std::uint32_t>(count)) << writer;
        // The last value stands for the content: with 150 rounds "v149" must hold 149.
        std::uint32_t value = 0;
        std::uint32_t size = 4;
        ASSERT_EQ(Registry::queryValue(own, "v" + std::to_string(count - 1), nullptr, &value, &size), kRegSuccess);
        EXPECT_EQ(value, static_cast<std::uint32_t>(count - 1));
    }
}

TEST_F(RegistryTest, ThreadsWriteAtOnce)
{
    constexpr int kCount = 150;
    const std::vector<std::string> writers{"t0", "t1", "t2", "t3"};
    // The vector has its full size before the threads start and each thread writes its own
    // element, so no lock is needed. A thread that never reports leaves -1, which fails the check
    // for 0.
    std::vector<int> failures(writers.size(), -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < writers.size(); ++i)
        threads.emplace_back([&, i] { failures[i] = writeMany(writers[i], kCount); });
    for (std::thread& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
    expectAllWritten(writers, kCount);
}

TEST_F(RegistryTest, ProcessesWriteAtOnce)
{
    constexpr int kCount = 150;
    // The parent has the database open when it forks.
    create(RegistryRoot::CurrentUser, "Concurrent");
    const std::vector<std::string> writers{"p0", "p1", "p2", "parent"};
    std::vector<pid_t> children;
    // Stops before the last name, "parent", which this process uses itself while its three
    // children write.
    for (std::size_t i = 0; i + 1 < writers.size(); ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(writeMany(writers[i], kCount) == 0 ? 0 : 1);
        // Children leave with _exit above, so none of them comes this far or goes on with the
        // remaining tests.
        children.push_back(pid);
    }
    // Before waiting for the children, so that the parent's writes overlap with theirs.
    EXPECT_EQ(writeMany(writers.back(), kCount), 0);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << " status " << status;
    }
    expectAllWritten(writers, kCount);
}

TEST_F(RegistryTest, WaitsForAnotherProcessSettingUpANewDatabase)
{
    // Another opener is in the middle of its first write to the new file (in
    // the rollback-journal mode every new file starts in); switching to WAL
    // must wait for it rather than fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((home.path() + "/registry.db").c_str(), &other), SQLITE_OK);
    // Its commit waits for the lock the opener holds while it reads, as
    // every opener's does: one that gave up at once would leave its
    // transaction, and the lock that keeps the opener out, for good.
    sqlite3_busy_timeout(other, 15000);
    // BEGIN IMMEDIATE takes the write lock at once, and the new table makes the transaction a real
    // first write that stays open until the COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; CREATE TABLE pending(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    // The registry call below runs in this thread, so its id is taken here for the other thread to
    // watch.
    const platform::ThreadId opener = platform::currentThreadId();
    // -1 is no SQLite result, so a COMMIT that was never reached cannot pass for SQLITE_OK.
    std::atomic<int> committed{-1};
    std::thread finisher([&] {
        // Once the opener pauses between its tries.
        blockedthreads::await([&] { return blockedthreads::pauses(opener); });
        committed = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    RegistryKey key;
    EXPECT_EQ(Registry::createKey(RegistryRoot::CurrentUser, "Software", kKeyAllAccess, key), kRegSuccess);
    // The result is read only after the join, when the COMMIT has returned for certain.
    finisher.join();
    EXPECT_EQ(committed.load(), SQLITE_OK);
    sqlite3_close(other);
    setString(key, "v", "x");
    EXPECT_EQ(readString(key, "v"), "x");
}

TEST_F(RegistryTest, AWriterThatKeepsTheNewFileLockedIsWaitedForAsLongAsTheBusyTimeoutOnly)
{
    // Another opener's first commit failed while someone read the new file:
    // it keeps its pending lock, which lets nobody in. Each try to switch the
    // file to WAL then waits out the busy timeout; the opener gives up after
    // that time, not after as many tries as fit into it.
    const std::string file = home.path() + "/registry.db";
    sqlite3 *writer = nullptr, *reader = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    // Gives the reader a table to read, so that its SELECT takes a shared lock on the file.
    ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE earlier(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; CREATE TABLE pending(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
    // The open transaction keeps the shared lock after the SELECT has ended, until the reader's
    // own COMMIT.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT * FROM earlier", nullptr, nullptr, nullptr), SQLITE_OK);
    // The writer gets the pending lock but not the exclusive one, as the reader is still in. It
    // has no busy timeout, so it returns SQLITE_BUSY at once and keeps what it has.
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_BUSY);
    // The reader's lock goes, but nobody repeats the writer's COMMIT, so the pending lock stays
    // for the rest of the test.
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    // The call runs in a thread of its own so that this one can put a limit on the wait.
    auto opened = std::async(std::launch::async, [] {
        RegistryKey key;
        return Registry::createKey(RegistryRoot::CurrentUser, "Software", kKeyAllAccess, key);
    });
    if (opened.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        // Standard error is captured: say it on standard output.
        std::printf("watchdog: the registry still waits for a lock that never goes\n");
        std::fflush(stdout);
        // Returning from the test would not help: the future comes from std::async, and its
        // destructor waits for the thread that is stuck.
        std::_Exit(1);
    }
    const auto waited = std::chrono::steady_clock::now() - began;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened.get(), kRegIoFailed);
    // Enough above 15 s for a slow machine, and still low enough to catch an opener that tries
    // again and again: four full waits already take 60 s.
    EXPECT_LT(waited, std::chrono::seconds(60)) << "the busy timeout is 15 s";
    EXPECT_NE(said.find(file), std::string::npos) << said;
    sqlite3_close(reader);
    sqlite3_close(writer);
}

TEST_F(RegistryTest, ChildWritesSurviveTheParentClosingTheDatabase)
{
    // The parent has the database open when it forks, then lets go of it
    // while the child is still to write: the child must not write through
    // the parent's connection, whose locks it does not hold.
    create(RegistryRoot::CurrentUser, "Fork");
    // The pipe carries no data. The child's read ends with end of file when the parent closes the
    // write end, and the parent does so after it has let go of the database.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Kept open, the child's own copy of the write end would make its read wait forever.
        close(gate[1]);
        char byte;
        (void)!read(gate[0], &byte, 1);
        RegistryKey key;
        bool ok = Registry::openKey(RegistryRoot::CurrentUser, "Fork", kKeyAllAccess, key) == kRegSuccess
                  && Registry::setValue(key, "fromChild", kRegSz, "yes", 4) == kRegSuccess;
        _exit(ok ? 0 : 1);
    }
    close(gate[0]);
    std::string elsewhere = home.path() + "/elsewhere";
    // This changes the environment of the parent alone. The child was forked before and still
    // finds its registry in the home folder.
    setenv("QUILLMARK_HOME", elsewhere.c_str(), 1);
    create(RegistryRoot::CurrentUser, "Other"); // closes the first database
    // Opens the gate: from here on the child makes its first registry call, with the parent's
    // connection to that file closed.
    close(gate[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    setenv("QUILLMARK_HOME", home.path().c_str(), 1);
    RegistryKey key;
    ASSERT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "Fork", kKeyRead, key), kRegSuccess);
    EXPECT_EQ(readString(key, "fromChild"), "yes");
}

// ---- the file itself ----------------------------------------------------------------------

std::string fileText(const std::string& path)
{
    // Read as binary, because the registry file is compared byte for byte. A file that cannot be
    // opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A real registry file of some size, closed (so it stands alone without its log).
std::string wholeRegistryFile(const std::string& folder)
{
    // On return QUILLMARK_HOME names the "elsewhere" folder, so callers have to set it again
    // before they use the registry.
    setenv("QUILLMARK_HOME", folder.c_str(), 1);
    RegistryKey key;
    EXPECT_EQ(Registry::createKey(RegistryRoot::CurrentUser, "Software\\Kept", kKeyAllAccess, key), kRegSuccess);
    // With the terminator each value takes 3001 bytes, so twenty of them make the file larger than
    // 60000 bytes, enough to cut and overwrite parts of it.
    const std::string big(3000, 'x');
    for (int i = 0; i < 20; ++i)
        Registry::setValue(key, "v" + std::to_string(i), kRegSz, big.c_str(), std::uint32_t(big.size() + 1));
    setenv("QUILLMARK_HOME", (folder + "/../elsewhere").c_str(), 1);
    RegistryKey other;
    Registry::createKey(RegistryRoot::CurrentUser, "x", kKeyAllAccess, other); // closes the first file
    // When the last connection to a database in WAL mode closes, SQLite copies the log back into
    // the main file, so the bytes read here are complete.
    return fileText(folder + "/registry.db");
}

TEST_F(RegistryTest, ADamagedFileIsMovedAsideKeptAndANewOneStarted)
{
    const std::string whole = wholeRegistryFile(home.path() + "/source");
    ASSERT_GT(whole.size(), 16384u);
    std::string overwritten = whole;
    // The first 4096 bytes, and with them the header, stay as they were. The damage cannot be seen
    // from the header alone.
    for (size_t i = 4096; i < 8192; ++i)
        overwritten[i] = char(i * 7);
    std::string noise(5000, 0);
    // Computed and not random, so each run has the same bytes and a failure can be repeated.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char(i * 2654435761u >> 13);
    // The last case is shorter than the 100 bytes of an SQLite header; the second has a whole
    // header but only a third of the content that belongs to it.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"random bytes", noise},
        {"cut short", whole.substr(0, whole.size() / 3)},
        {"pages overwritten", overwritten},
        {"cut inside its header", whole.substr(0, 60)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case, as the change of folder is what makes the registry
        // open the file. "case0" has the noise, and the part after the loop comes back to it.
        const std::string folder = home.path() + "/case" + std::to_string(n++);
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/registry.db";
        // In place before the next registry call, which opens the file as it finds it.
        writeFile(file, c.bytes);
        setenv("QUILLMARK_HOME", folder.c_str(), 1);
        testing::internal::CaptureStderr();
        RegistryKey key = create(RegistryRoot::CurrentUser, "Software\\New");
        setString(key, "after", "written");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(readString(key, "after"), "written");
        // One line for both calls: the opening tells of the damage, and the write after it says
        // nothing more.
        EXPECT_EQ(countOf(said, "\n"), 1u) << said;
        EXPECT_NE(said.find("\"" + file + "\""), std::string::npos) << said;
        EXPECT_NE(said.find("damaged"), std::string::npos) << said;
        // Compared with the exact bytes, so an attempt to open or repair the file that changed it
        // would be noticed.
        EXPECT_EQ(fileText(file + ".damaged"), c.bytes) << "the damaged file is kept as it was";
    }
    // A second damaged file does not replace the first one kept.
    const std::string file = home.path() + "/case0/registry.db";
    setenv("QUILLMARK_HOME", home.path().c_str(), 1);
    create(RegistryRoot::CurrentUser, "x");
    // This overwrites the good registry that the loop started in "case0", where ".damaged" is
    // already taken. The longer content tells the two kept files apart, and the second one gets
    // the ending "-2".
    writeFile(file, noise + "again");
    setenv("QUILLMARK_HOME", (home.path() + "/case0").c_str(), 1);
    testing::internal::CaptureStderr();
    create(RegistryRoot::CurrentUser, "Software");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fileText(file + ".damaged"), noise);
    EXPECT_EQ(fileText(file + ".damaged-2"), noise + "again");
}

TEST_F(RegistryTest, AFolderInPlaceOfTheFileIsToldOnceAndLeftAlone)
{
    const std::string file = home.path() + "/registry.db";
    std::filesystem::create_directory(file);
    testing::internal::CaptureStderr();
    RegistryKey key;
    EXPECT_EQ(Registry::createKey(RegistryRoot::CurrentUser, "Software", kKeyAllAccess, key), kRegIoFailed);
    // A second call, because both must fail while the message comes once. With a single call a
    // message for each failure would go unnoticed.
    EXPECT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "Software", kKeyRead, key), kRegIoFailed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(said, "\n"), 1u) << said;
    EXPECT_NE(said.find("\"" + file + "\""), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// Runs `body` in a child process without the rights of root (root may read
// and write any file), its standard error in `log`; true when it answered true.
template <class Body>
bool runUnprivileged(const std::string& log, Body&& body)
{
    const pid_t pid = fork();
    // The body answers with a bool, since gtest checks made in the child would not reach the
    // parent.
    if (pid == 0) {
        // Opened before the rights are given up, as the other user may not be able to create a
        // file in that folder.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        // The group goes first: after setuid the process would no longer have the right to change
        // it. If either fails the body does not run, so it is never tested with the rights of
        // root.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal counts as false, and so does one that could not give up its
    // rights.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder of its own that the unprivileged child may enter.
std::string childFolder(const std::string& home, const char* name)
{
    // Another user needs the search right on the home folder to reach the folder inside it.
    chmod(home.c_str(), 0755);
    const std::string folder = home + "/" + name;
    std::filesystem::create_directories(folder);
    // Called for the file it leaves behind, closed and with "Software\Kept" in it; the bytes it
    // returns are not needed.
    wholeRegistryFile(folder);
    // As root the files are given to the user the child will become. Otherwise the child stays the
    // same user and owns them already. The iterator does not yield the folder itself, which
    // therefore gets its own chown below.
    if (geteuid() == 0)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            (void)!chown(entry.path().c_str(), 65534, 65534);
    (void)!chown(folder.c_str(), geteuid() == 0 ? 65534 : geteuid(), geteuid() == 0 ? 65534 : getegid());
    return folder;
}

TEST_F(RegistryTest, AReadOnlyHomeIsReadAndSaysOnceThatNothingIsSaved)
{
    const std::string folder = childFolder(home.path(), "readonly");
    // Entries can be read but none added, so SQLite cannot create the log and shared memory files
    // that WAL mode keeps beside the database.
    chmod(folder.c_str(), 0555);
    const std::string log = home.path() + "/readonly.log";
    const bool ok = runUnprivileged(log, [&] {
        setenv("QUILLMARK_HOME", folder.c_str(), 1);
        RegistryKey key;
        // Asking for all rights succeeds even here; the refusal comes later, with the write
        // itself.
        if (Registry::openKey(RegistryRoot::CurrentUser, "Software\\Kept", kKeyAllAccess, key) != kRegSuccess)
            return false;
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
        // 3000 characters and the terminator: the value comes back whole.
        if (Registry::queryValue(key, "v3", type, data) != kRegSuccess || data.size() != 3001)
            return false;
        // Writing is refused, and reading goes on.
        if (Registry::setValue(key, "new", kRegDword, "\1\0\0\0", 4) == kRegSuccess)
            return false;
        return Registry::queryValue(key, "v4", type, data) == kRegSuccess;
    });
    // Gives the write right back, without which a user other than root could not delete what is in
    // the folder.
    chmod(folder.c_str(), 0755);
    const std::string said = fileText(log);
    EXPECT_TRUE(ok) << said;
    // One line, although the child opened a key, read twice and was refused a write in between.
    EXPECT_EQ(countOf(said, "\n"), 1u) << said;
    EXPECT_NE(said.find("\"" + folder + "/registry.db\""), std::string::npos) << said;
    EXPECT_NE(said.find("will not be saved"), std::string::npos) << said;
}

TEST_F(RegistryTest, AnUnreadableFileIsToldOnceAndKept)
{
    const std::string folder = childFolder(home.path(), "unreadable");
    const std::string file = folder + "/registry.db";
    // Read before the mode goes to 0, as a process without the rights of root could not read it
    // afterwards.
    const std::string before = fileText(file);
    chmod(file.c_str(), 0);
    const std::string log = home.path() + "/unreadable.log";
    const bool ok = runUnprivileged(log, [&] {
        setenv("QUILLMARK_HOME", folder.c_str(), 1);
        RegistryKey key;
        // Creating must fail like opening. A file that cannot be read is not taken for a damaged
        // one, and no new registry is started in its place.
        return Registry::openKey(RegistryRoot::CurrentUser, "Software\\Kept", kKeyRead, key) == kRegIoFailed &&
               Registry::createKey(RegistryRoot::CurrentUser, "Software\\Kept", kKeyRead, key) == kRegIoFailed;
    });
    // Readable again before the comparison below, which would otherwise see an empty text when the
    // test does not run as root.
    chmod(file.c_str(), 0644);
    const std::string said = fileText(log);
    EXPECT_TRUE(ok) << said;
    EXPECT_EQ(countOf(said, "\n"), 1u) << said;
    EXPECT_NE(said.find("\"" + file + "\""), std::string::npos) << said;
    EXPECT_EQ(fileText(file), before);
}

} // namespace
