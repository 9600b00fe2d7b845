#include "framework/foundation/FRegistry.h"

#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace fregistrytest {

using platform::Registry;
using platform::RegistryKey;
using platform::RegistryRoot;

namespace {

constexpr int32_t kUser = 1;

class FRegistryTest : public testing::Test
{
protected:
    testsupport::TempHome home;

    // Values straight through the platform, to see what the paths named.
    static void setRaw(const char* key, const char* name, uint32_t type, const void* data, uint32_t size)
    {
        RegistryKey handle;
        ASSERT_EQ(Registry::createKey(RegistryRoot::CurrentUser, key, platform::kKeyAllAccess, handle),
                  platform::kRegSuccess);
        ASSERT_EQ(Registry::setValue(handle, name, type, data, size), platform::kRegSuccess);
    }

    static bool keyExists(const char* key)
    {
        RegistryKey handle;
        return Registry::openKey(RegistryRoot::CurrentUser, key, platform::kKeyRead, handle) == platform::kRegSuccess;
    }

    static std::string rawString(const char* key, const char* name)
    {
        RegistryKey handle;
        if (Registry::openKey(RegistryRoot::CurrentUser, key, platform::kKeyRead, handle) != platform::kRegSuccess)
            return "<no key>";
        uint32_t type = 0;
        std::vector<uint8_t> data;
        if (Registry::queryValue(handle, name, type, data) != platform::kRegSuccess)
            return "<no value>";
        return std::string(data.begin(), data.end());
    }
};

TEST(FRegistrySplit, KeyAndValueOfAPath)
{
    struct Case
    {
        const char* label;
        FPath path;
        bool result;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"folder path", FNPath("Software\\Quillmark\\Tessel", 1), true, "Software\\Quillmark\\Tessel", ""},
        {"value path", FNPath("Software/Quillmark/Level", 0), true, "Software\\Quillmark", "Level"},
        {"backslash folder text", FPath("Level", "Software\\Quillmark\\", 0), true, "Software\\Quillmark", "Level"},
        {"one-character folder", FPath("Level", "/", 0), true, "\\", "Level"},
        {"no folder", FPath("Level", "", 0), false, "", "Level"},
        {"no name", FPath(nullptr, "Software/", 0), true, "Software", ""},
        {"empty folder path", FPath(nullptr, nullptr, 1), false, "", ""},
    };
    for (const Case& c : cases) {
        FString key("stale"), value("stale");
        EXPECT_EQ(FRegistry::splitRegistryPath(&c.path, key, value), c.result) << c.label;
        EXPECT_STREQ(key.text(), c.key) << c.label;
        EXPECT_STREQ(value.text(), c.value) << c.label;
    }
    FString key, value;
    EXPECT_FALSE(FRegistry::splitRegistryPath(nullptr, key, value));
}

TEST_F(FRegistryTest, ValuesRoundTripThroughPaths)
{
    FNPath level("Software\\Quillmark\\Tessel\\Level", 0);
    EXPECT_TRUE(FRegistry::writeRegistryInt(kUser, &level, -12));
    int32_t number = 0;
    EXPECT_TRUE(FRegistry::readRegistryInt(kUser, &level, number));
    EXPECT_EQ(number, -12);

    FNPath name("Software\\Quillmark\\Tessel\\Name", 0);
    EXPECT_TRUE(FRegistry::instance.writeRegistryString(kUser, &name, "Grand Piano \xC3\xA9"));
    FString text;
    EXPECT_TRUE(FRegistry::readRegistryString(kUser, &name, text));
    EXPECT_STREQ(text.text(), "Grand Piano \xC3\xA9");
    EXPECT_EQ(rawString("Software\\Quillmark\\Tessel", "Name"), std::string("Grand Piano \xC3\xA9", 14) + '\0');

    const uint8_t blob[] = {1, 2, 0, 3};
    FNPath data("Software/Quillmark/Tessel/Blob", 0);
    EXPECT_EQ(FRegistry::writeRegistryBinary(kUser, &data, blob, sizeof(blob)), sizeof(blob));
    uint8_t back[8] = {};
    EXPECT_EQ(FRegistry::readRegistryBinary(kUser, &data, back, sizeof(back)), sizeof(blob));
    EXPECT_EQ(std::memcmp(back, blob, sizeof(blob)), 0);
    // A buffer too small reads nothing.
    EXPECT_EQ(FRegistry::readRegistryBinary(kUser, &data, back, 2), 0u);

    // The stored type must match unless any type is asked for.
    EXPECT_EQ(FRegistry::readRegistryValue(kUser, &name, back, sizeof(back), kRegistryDword), 0u);
    char any[64];
    EXPECT_EQ(FRegistry::readRegistryValue(kUser, &name, any, sizeof(any), kRegistryAnyType), 15u);
    EXPECT_FALSE(FRegistry::readRegistryInt(kUser, &name, number));
    EXPECT_EQ(number, -12);

    // Descending from a key path names values just like a text does.
    FNPath key("Software\\Quillmark\\Tessel", 1);
    FPath viaDescend(key);
    viaDescend.descend("Level", 0);
    EXPECT_TRUE(FRegistry::readRegistryInt(kUser, &viaDescend, number));
}

TEST_F(FRegistryTest, AFolderPathNamesTheDefaultValue)
{
    FNPath key("Software\\Quillmark\\Default", 1);
    EXPECT_TRUE(FRegistry::writeRegistryString(kUser, &key, "standard"));
    EXPECT_EQ(rawString("Software\\Quillmark\\Default", ""), std::string("standard") + '\0');
    FNPath trailing("Software/Quillmark/Default/", 1);
    FString text;
    EXPECT_TRUE(FRegistry::readRegistryString(kUser, &trailing, text));
    EXPECT_STREQ(text.text(), "standard");

    EXPECT_TRUE(FRegistry::deleteRegistryValue(kUser, &key));
    EXPECT_TRUE(keyExists("Software\\Quillmark\\Default"));
    EXPECT_EQ(rawString("Software\\Quillmark\\Default", ""), "<no value>");
    EXPECT_FALSE(FRegistry::deleteRegistryValue(kUser, &key));
}

TEST_F(FRegistryTest, TextValues)
{
    FNPath empty("Software\\Q\\Empty", 0);
    EXPECT_TRUE(FRegistry::writeRegistryString(kUser, &empty, nullptr));
    EXPECT_EQ(rawString("Software\\Q", "Empty"), std::string(1, '\0'));
    FString text("stale");
    EXPECT_TRUE(FRegistry::readRegistryString(kUser, &empty, text));
    EXPECT_STREQ(text.text(), "");

    FNPath count("Software\\Q\\Count", 0);
    EXPECT_TRUE(FRegistry::writeRegistryIntText(kUser, &count, -2147483647 - 1));
    EXPECT_EQ(rawString("Software\\Q", "Count"), std::string("-2147483648") + '\0');
    int32_t number = 5;
    EXPECT_TRUE(FRegistry::readRegistryIntText(kUser, &count, number));
    EXPECT_EQ(number, -2147483647 - 1);

    FNPath words("Software\\Q\\Words", 0);
    FRegistry::writeRegistryString(kUser, &words, "no number here");
    number = 5;
    EXPECT_TRUE(FRegistry::readRegistryIntText(kUser, &words, number));
    EXPECT_EQ(number, 5);
    double real = 9.0;
    EXPECT_TRUE(FRegistry::readRegistryFloatText(kUser, &words, real));
    EXPECT_EQ(real, 0.0);

    FNPath gain("Software\\Q\\Gain", 0);
    EXPECT_TRUE(FRegistry::writeRegistryFloatText(kUser, &gain, 1.5));
    EXPECT_EQ(rawString("Software\\Q", "Gain"), std::string("1.500000") + '\0');
    EXPECT_TRUE(FRegistry::readRegistryFloatText(kUser, &gain, real));
    EXPECT_EQ(real, 1.5);
    // Far more digits than a small format buffer holds.
    EXPECT_TRUE(FRegistry::writeRegistryFloatText(kUser, &gain, 1e300));
    EXPECT_TRUE(FRegistry::readRegistryFloatText(kUser, &gain, real));
    EXPECT_EQ(real, 1e300);

    FNPath missing("Software\\Q\\Missing", 0);
    EXPECT_FALSE(FRegistry::readRegistryString(kUser, &missing, text));
    EXPECT_FALSE(FRegistry::readRegistryIntText(kUser, &missing, number));
}

TEST_F(FRegistryTest, ATextWithoutTerminatorEndsWithItsBytes)
{
    setRaw("Software\\Raw", "Bare", platform::kRegSz, "abc", 3);
    setRaw("Software\\Raw", "Digits", platform::kRegSz, "42", 2);
    FNPath bare("Software\\Raw\\Bare", 0);
    FString text;
    EXPECT_TRUE(FRegistry::readRegistryString(kUser, &bare, text));
    EXPECT_STREQ(text.text(), "abc");
    int32_t number = 0;
    FNPath digits("Software\\Raw\\Digits", 0);
    EXPECT_TRUE(FRegistry::readRegistryIntText(kUser, &digits, number));
    EXPECT_EQ(number, 42);
    // An empty stored text of no bytes at all is no text.
    setRaw("Software\\Raw2", "Nothing", platform::kRegSz, "", 0);
    FNPath nothing("Software\\Raw2\\Nothing", 0);
    EXPECT_FALSE(FRegistry::readRegistryString(kUser, &nothing, text));
}

TEST_F(FRegistryTest, MaxValueSizeCoversTheWholeKey)
{
    std::string large(300, 'L');
    FNPath big("Software\\Sizes\\Big", 0);
    FNPath small("Software\\Sizes\\Small", 0);
    FRegistry::writeRegistryString(kUser, &big, large.c_str());
    FRegistry::writeRegistryString(kUser, &small, "s");
    EXPECT_EQ(FRegistry::getRegistryMaxValueSize(kUser, &small), 301u);
    FString text;
    EXPECT_TRUE(FRegistry::readRegistryString(kUser, &small, text));
    EXPECT_STREQ(text.text(), "s");
    FNPath nowhere("Software\\Nowhere\\x", 0);
    EXPECT_EQ(FRegistry::getRegistryMaxValueSize(kUser, &nowhere), 0u);
}

TEST_F(FRegistryTest, RootsOutsideTheTableAndMissingPathsFail)
{
    FNPath value("Software\\Roots\\V", 0);
    int32_t number = 3;
    FString text;
    uint8_t buffer[4];
    for (int32_t root : {3, -1, 100}) {
        EXPECT_EQ(FRegistry::writeRegistryValue(root, &value, "x", 2, kRegistryString), 0u) << root;
        EXPECT_FALSE(FRegistry::writeRegistryInt(root, &value, 1)) << root;
        EXPECT_FALSE(FRegistry::writeRegistryString(root, &value, "x")) << root;
        EXPECT_EQ(FRegistry::readRegistryValue(root, &value, buffer, 4, kRegistryAnyType), 0u) << root;
        EXPECT_FALSE(FRegistry::readRegistryInt(root, &value, number)) << root;
        EXPECT_FALSE(FRegistry::readRegistryString(root, &value, text)) << root;
        EXPECT_EQ(FRegistry::getRegistryMaxValueSize(root, &value), 0u) << root;
        EXPECT_FALSE(FRegistry::deleteRegistryValue(root, &value)) << root;
        EXPECT_EQ(FRegistry::countRegistryEntries(root, &value, true), 0u) << root;
        EXPECT_FALSE(FRegistry::deleteRegistryKeyTree(root, &value)) << root;
    }
    EXPECT_EQ(number, 3);
    EXPECT_FALSE(keyExists("Software\\Roots"));

    EXPECT_EQ(FRegistry::writeRegistryValue(kUser, nullptr, "x", 2, kRegistryString), 0u);
    FPath noKey("V", "", 0);
    EXPECT_FALSE(FRegistry::writeRegistryInt(kUser, &noKey, 1));
    EXPECT_FALSE(FRegistry::readRegistryInt(kUser, nullptr, number));

    // The three roots are separate trees.
    EXPECT_TRUE(FRegistry::writeRegistryInt(0, &value, 10));
    EXPECT_TRUE(FRegistry::writeRegistryInt(2, &value, 12));
    EXPECT_FALSE(FRegistry::readRegistryInt(kUser, &value, number));
    EXPECT_TRUE(FRegistry::readRegistryInt(2, &value, number));
    EXPECT_EQ(number, 12);
}

TEST_F(FRegistryTest, EmptinessAndCounts)
{
    FNPath onlyDefault("Software\\E\\OnlyDefault", 1);
    FRegistry::writeRegistryString(kUser, &onlyDefault, "d");
    FNPath twoA("Software\\E\\Two\\A", 0);
    FRegistry::writeRegistryInt(kUser, &twoA, 1);
    FNPath twoB("Software\\E\\Two\\B", 0);
    FRegistry::writeRegistryInt(kUser, &twoB, 2);
    FNPath withChild("Software\\E\\Parent\\Child", 1);
    FRegistry::writeRegistryString(kUser, &withChild, "c");

    struct Case
    {
        const char* key;
        bool empty;
        uint32_t values;
        uint32_t subKeys;
    };
    const Case cases[] = {
        {"Software\\E\\OnlyDefault", true, 1, 0},
        {"Software\\E\\Two", false, 2, 0},
        {"Software\\E\\Parent", false, 0, 1},
        {"Software\\E\\Missing", true, 0, 0},
        {"Software\\E", false, 0, 3},
    };
    for (const Case& c : cases) {
        FNPath key(c.key, 1);
        EXPECT_EQ(FRegistry::isRegistryKeyEmpty(kUser, &key), c.empty) << c.key;
        EXPECT_EQ(FRegistry::countRegistryEntries(kUser, &key, true), c.values) << c.key;
        EXPECT_EQ(FRegistry::countRegistryEntries(kUser, &key, false), c.subKeys) << c.key;
    }
}

TEST_F(FRegistryTest, EnumerationNamesEntriesOneLevelDown)
{
    for (const char* name : {"Beta", "alpha", "Gamma"}) {
        FNPath key((std::string("Software\\Enum\\") + name).c_str(), 1);
        FRegistry::writeRegistryString(kUser, &key, name);
    }
    FNPath value("Software\\Enum\\Count", 0);
    FRegistry::writeRegistryInt(kUser, &value, 3);

    FNPath parent("Software\\Enum", 1);
    std::vector<std::string> keys;
    FNPath entry;
    for (uint32_t i = 0; FRegistry::enumRegistryKey(entry, kUser, &parent, i, false); ++i) {
        EXPECT_TRUE(entry.isKindNone());
        keys.push_back(entry.getFullPathText().text());
        // Switched to a folder, the entry names the sub-key.
        entry.setKind(kPathFolder);
        FString text;
        EXPECT_TRUE(FRegistry::readRegistryString(kUser, &entry, text));
        EXPECT_STREQ(text.text(), entry.getName().text());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Software/Enum/alpha", "Software/Enum/Beta", "Software/Enum/Gamma"}));

    FNPath valueEntry;
    ASSERT_TRUE(FRegistry::enumRegistryKey(valueEntry, kUser, &parent, 0, true));
    int32_t number = 0;
    EXPECT_TRUE(FRegistry::readRegistryInt(kUser, &valueEntry, number));
    EXPECT_EQ(number, 3);

    FNPath unchanged("/kept/path", 0);
    EXPECT_FALSE(FRegistry::enumRegistryKey(unchanged, kUser, &parent, 3, false));
    EXPECT_FALSE(FRegistry::enumRegistryKey(unchanged, kUser, &parent, 1, true));
    EXPECT_EQ(std::string(unchanged.getFullPathText().text()), "/kept/path");
}

TEST_F(FRegistryTest, DeleteKeyTree)
{
    for (const char* key : {"Software\\Tree\\A\\B\\C", "Software\\Tree\\A\\B2", "Software\\Tree\\D"}) {
        FNPath path(key, 1);
        FRegistry::writeRegistryString(kUser, &path, "v");
    }
    FNPath keep("Software\\Other\\Keep", 0);
    FRegistry::writeRegistryInt(kUser, &keep, 1);

    // A file path deletes only its value.
    FNPath child("Software\\Tree\\D\\Leaf", 0);
    FRegistry::writeRegistryInt(kUser, &child, 5);
    EXPECT_TRUE(FRegistry::deleteRegistryKeyTree(kUser, &child));
    EXPECT_TRUE(keyExists("Software\\Tree\\D"));
    EXPECT_EQ(rawString("Software\\Tree\\D", "Leaf"), "<no value>");

    FNPath tree("Software\\Tree", 1);
    EXPECT_TRUE(FRegistry::deleteRegistryKeyTree(kUser, &tree));
    EXPECT_FALSE(keyExists("Software\\Tree"));
    EXPECT_TRUE(keyExists("Software\\Other"));
    EXPECT_FALSE(FRegistry::deleteRegistryKeyTree(kUser, &tree));

    FPath root(nullptr, nullptr, 1);
    EXPECT_FALSE(FRegistry::deleteRegistryKeyTree(kUser, &root));
    EXPECT_TRUE(keyExists("Software\\Other"));
}

} // namespace

} // namespace fregistrytest
