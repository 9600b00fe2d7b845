#include "framework/foundation/FLanguage.h"

#include "framework/core/FString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets (or, for null, removes) the locale variables for one test and puts the
// old values back afterwards.
class LocaleEnvironment
{
public:
    LocaleEnvironment(const char* all, const char* messages, const char* lang)
    {
        set("LC_ALL", all);
        set("LC_MESSAGES", messages);
        set("LC_MEASUREMENT", nullptr);
        set("LANG", lang);
    }
    ~LocaleEnvironment()
    {
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(FLanguageTable, RowsAndSearches)
{
    EXPECT_EQ(findLanguageCode("de"), 1);
    EXPECT_EQ(findLanguageCode("DE"), 0); // exact match only; not found answers English
    EXPECT_EQ(findLanguageCode("bp"), 49);
    EXPECT_EQ(findLanguageName("Brazilian Portuguese"), 49);
    EXPECT_EQ(findLanguageName("german"), 0);
    EXPECT_EQ(findLanguageIndexById(0x16), 21); // Portuguese, never Brazilian Portuguese
    EXPECT_EQ(findLanguageIndexById(0x1A), 24); // Croatian, never Serbian
    EXPECT_EQ(findLanguageIndexById(0x3C), 0);
    EXPECT_STREQ(getLanguageCode(3), "jp");
    EXPECT_STREQ(getLanguageName(48), "Malay");
    EXPECT_EQ(getLanguageId(49), 0x16);
    EXPECT_EQ(getLanguageId(39), 0x29);
    for (int32_t i = 0; i < kLanguageCount; ++i)
        EXPECT_EQ(isDoubleByteLanguage(i), i == 3 || i == 9 || i == 17) << i;
}

TEST(FLanguageTable, LeadBytesOnlyInDoubleByteLanguages)
{
    EXPECT_TRUE(isLeadByte(3, 0xE6));
    EXPECT_TRUE(isLeadByte(17, 0xC3));
    EXPECT_FALSE(isLeadByte(9, 0x80)); // a continuation byte starts nothing
    EXPECT_FALSE(isLeadByte(9, 'a'));
    EXPECT_FALSE(isLeadByte(1, 0xE6));
}

struct SystemLanguageCase
{
    const char* all;
    const char* messages;
    const char* lang;
    int32_t index;
};

class FLanguageSystem : public testing::TestWithParam<SystemLanguageCase>
{
};

TEST_P(FLanguageSystem, FromTheUserLocale)
{
    const SystemLanguageCase& c = GetParam();
    LocaleEnvironment environment(c.all, c.messages, c.lang);
    FLanguage state;
    EXPECT_EQ(getSystemLanguageIndex(), c.index);
    EXPECT_EQ(getUILanguageIndex(), c.index);
}

INSTANTIATE_TEST_SUITE_P(Locales, FLanguageSystem,
                         testing::Values(SystemLanguageCase{nullptr, nullptr, "de_DE.UTF-8", 1},
                                         SystemLanguageCase{"fr_FR.UTF-8", "ja_JP.UTF-8", "de_DE", 2},
                                         SystemLanguageCase{"", "ja_JP.UTF-8", "de_DE", 3},
                                         SystemLanguageCase{nullptr, nullptr, "pt_BR.UTF-8", 21},
                                         SystemLanguageCase{nullptr, nullptr, "sr_RS@latin", 24},
                                         SystemLanguageCase{nullptr, nullptr, "nb_NO.UTF-8", 19},
                                         SystemLanguageCase{nullptr, nullptr, "ru", 23},
                                         SystemLanguageCase{nullptr, nullptr, "ga_IE.UTF-8", 0},
                                         SystemLanguageCase{nullptr, nullptr, "C.UTF-8", 0},
                                         SystemLanguageCase{nullptr, nullptr, nullptr, 0}));

TEST(FLanguageState, CachedOnceAndOffWithoutAnActiveState)
{
    {
        LocaleEnvironment environment(nullptr, nullptr, "ko_KR.UTF-8");
        FLanguage state;
        EXPECT_EQ(getSystemLanguageIndex(), 17);
        setenv("LANG", "de_DE.UTF-8", 1);
        EXPECT_EQ(getSystemLanguageIndex(), 17);
        setUILanguageIndex(23);
        EXPECT_EQ(getUILanguageIndex(), 23);
        EXPECT_EQ(getSystemLanguageIndex(), 17);
    }
    // The state above is gone: language support is off again.
    LocaleEnvironment environment(nullptr, nullptr, "ko_KR.UTF-8");
    EXPECT_EQ(FLanguage::getActive(), nullptr);
    setUILanguageIndex(5);
    EXPECT_EQ(getUILanguageIndex(), 0);
    EXPECT_EQ(getSystemLanguageIndex(), 0);
}

TEST(FLanguageState, MeasurementSystem)
{
    {
        LocaleEnvironment environment("de_DE.UTF-8", nullptr, nullptr);
        EXPECT_EQ(getMeasurementSystem(), 1);
    }
    {
        LocaleEnvironment environment(nullptr, nullptr, "en_US.UTF-8");
        EXPECT_EQ(getMeasurementSystem(), 0);
    }
}

// Two three-byte characters and an ASCII letter.
const char* const kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC" "a";

TEST(FLanguageCharacters, CountsCharactersNotBytes)
{
    EXPECT_EQ(countCharacters(3, kJapanese), 3);
    EXPECT_EQ(countCharacters(0, kJapanese), 3);
    EXPECT_EQ(countCharacters(0, ""), 0);
    EXPECT_EQ(countCharacters(0, nullptr), 0);
    // A lead byte right before the terminator is a character of its own.
    EXPECT_EQ(countCharacters(3, "a\xE6"), 2);
    EXPECT_EQ(countCharactersSystem("\xC3\xA4x"), 2);
}

TEST(FLanguageCharacters, CopyCharacters)
{
    struct Case
    {
        int32_t start;
        int32_t count;
        bool result;
        const char* text;
    };
    const Case cases[] = {
        {0, -1, true, kJapanese},
        {1, -1, true, "\xE6\x9C\xAC" "a"},
        {1, 1, true, "\xE6\x9C\xAC"},
        {0, 2, true, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {2, 5, true, "a"},
        {3, -1, false, ""},
        {7, 1, false, ""},
        {0, 0, false, ""},
        {0, -2, false, ""},
    };
    for (const Case& c : cases) {
        FString out("stale");
        EXPECT_EQ(copyCharacters(3, kJapanese, c.start, c.count, out), c.result) << c.start << "," << c.count;
        EXPECT_STREQ(out.text(), c.text) << c.start << "," << c.count;
    }
}

TEST(FLanguageCharacters, OnlySingleByteCharactersMatch)
{
    // 0xA4 is the second byte of "ä" and, alone, a legacy Windows-1252 byte.
    char text[] = "\xC3\xA4/\xA4/";
    EXPECT_EQ(findChar(0, text, '\xA4'), text + 3);
    EXPECT_EQ(findLastChar(0, text, '/'), text + 4);
    EXPECT_EQ(countChar(0, text, '\xA4'), 1);
    EXPECT_EQ(findCharSystem(text, 'x'), nullptr);
    EXPECT_TRUE(replaceChar(0, text, '\xA4', '_'));
    EXPECT_STREQ(text, "\xC3\xA4/_/");
    EXPECT_FALSE(replaceCharSystem(text, '\\', '/'));
}

TEST(FLanguageCharacters, CharacterAtAnIndex)
{
    char text[] = "\xE6\x97\xA5" "ab";
    char out[kCharBufferSize];
    EXPECT_TRUE(getCharAt(3, text, 0, out));
    EXPECT_EQ(std::string(out), "\xE6\x97\xA5");
    EXPECT_TRUE(getCharAtSystem(text, 2, out));
    EXPECT_STREQ(out, "b");
    EXPECT_FALSE(getCharAt(3, text, 3, out));
    EXPECT_STREQ(out, "");

    EXPECT_FALSE(isCharAt(3, text, 0, '\xE6'));
    EXPECT_TRUE(isCharAtSystem(text, 1, 'a'));
    EXPECT_FALSE(isCharAt(3, text, 5, 'a'));
    EXPECT_FALSE(setCharAt(3, text, 0, 'x'));
    EXPECT_TRUE(setCharAtSystem(text, 2, 'x'));
    EXPECT_FALSE(setCharAtSystem(text, 3, 'x'));
    EXPECT_STREQ(text, "\xE6\x97\xA5" "ax");
}

TEST(FLanguageCharacters, CaseChangesKeepMultiByteCharacters)
{
    char text[] = "Ab\xC3\x84\xE6\x97\xA5Z";
    EXPECT_TRUE(toLowerSystem(text));
    EXPECT_STREQ(text, "ab\xC3\x84\xE6\x97\xA5z");
    EXPECT_TRUE(toUpperSystem(text));
    EXPECT_STREQ(text, "AB\xC3\x84\xE6\x97\xA5Z");
    EXPECT_FALSE(toLowerSystem(nullptr));
}

} // namespace
