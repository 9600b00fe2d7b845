#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FRegistry.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/skin/UIConditions.h"
#include "framework/gui/skin/UTranslationReader.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/value/UStringValue.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace UTranslationTableTest {

using testsupport::TempDir;
using testsupport::TempHome;

constexpr const char* kKey = "Software\\Quillmark\\TranslationTest";

// The system's language for one test.
class SystemLanguage
{
public:
    explicit SystemLanguage(const char* locale)
    {
        if (const char* old = std::getenv("LC_ALL"))
            previous = old, had = true;
        setenv("LC_ALL", locale, 1);
    }
    ~SystemLanguage()
    {
        if (had)
            setenv("LC_ALL", previous.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::string previous;
    bool had = false;
};

void setLanguageSetting(const char* code)
{
    FPath value("Language", kKey, kPathFile);
    ASSERT_TRUE(FRegistry::writeRegistryString(1, &value, code));
}

const char* const kFile = R"(<?xml version="1.0"?>
<!-- languages offered -->
<LanguageTable>
  <language key="de">Deutsch</language>
  <language key="fr">Fran\"cais</language>
  <language key="jp">Nihongo</language>
</LanguageTable>
<StringTable>
  <String Key="Open">
    <de>Oeffnen</de>
    <us>Open...</us>
  </String>
  <String Key="Close">
    <de>=</de>
    <us>Close</us>
  </String>
  <String Key="Open">
    <de>Zweite</de>
  </String>
  <String Key="Lines">
    <de>eins\nzwei\x \<a\> \\</de>
    <jp>a\nb\\</jp>
  </String>
  <String Key="Spaced">
    <de>  mit Leerzeichen </de>
  </String>
</StringTable>
)";

struct Loaded
{
    explicit Loaded(const char* locale = "en_US.UTF-8") : system(locale) {}

    TempHome home;
    TempDir dir;
    SystemLanguage system;
    UTranslationTable table;

    bool load(const char* setting, const std::string& text = kFile)
    {
        if (setting)
            setLanguageSetting(setting);
        const std::string path = dir.path() + "/translation.xml";
        testsupport::writeFile(path, text);
        return table.load(kKey, path.c_str(), nullptr);
    }
};

TEST(UTranslationTable, CurrentLanguageTextsWinOverUsCorrections)
{
    Loaded de;
    ASSERT_TRUE(de.load("de"));
    EXPECT_STREQ(de.table.getLanguage(), "de");
    EXPECT_STREQ(de.table.translate("Open"), "Oeffnen"); // the first translation of a key wins
    const char* close = de.table.translate("Close");
    EXPECT_STREQ(close, "Close");                       // "=" stands for the key
    EXPECT_STREQ(de.table.translate("Unknown"), "Unknown");
    EXPECT_EQ(de.table.translate(nullptr), nullptr);
    EXPECT_STREQ(de.table.translate("Spaced"), "  mit Leerzeichen ");
    EXPECT_STREQ(de.table.findOriginal("Oeffnen"), "Open");
    EXPECT_EQ(de.table.findOriginal("Zweite"), nullptr);

    Loaded fr;
    ASSERT_TRUE(fr.load("fr"));
    EXPECT_STREQ(fr.table.getLanguage(), "fr");
    EXPECT_STREQ(fr.table.translate("Open"), "Open...");
    EXPECT_STREQ(fr.table.translate("Close"), "Close");
    EXPECT_STREQ(fr.table.translate("Lines"), "Lines");
    // Only the index is searched while it exists.
    EXPECT_EQ(fr.table.findOriginal("Open..."), nullptr);
}

TEST(UTranslationTable, EscapesApplyExceptInJapaneseTexts)
{
    Loaded de;
    ASSERT_TRUE(de.load("de"));
    EXPECT_STREQ(de.table.translate("Lines"), "eins\nzwei\\x <a\\> \\"); // "\\>" is no escape
    EXPECT_STREQ(de.table.getLanguageName(1), "Fran\"cais");

    SystemLanguage japanese("ja_JP.UTF-8");
    TempHome home;
    TempDir dir;
    setLanguageSetting("jp");
    UTranslationTable table;
    const std::string path = dir.path() + "/translation.xml";
    testsupport::writeFile(path, kFile);
    ASSERT_TRUE(table.load(kKey, path.c_str(), nullptr));
    EXPECT_STREQ(table.getLanguage(), "jp");
    EXPECT_STREQ(table.translate("Lines"), "a\\nb\\\\");
    EXPECT_EQ(table.countLanguages(), 3);
}

TEST(UTranslationTable, UnlistedOrMalformedLanguagesFallBack)
{
    {
        // Three letters are no language setting: the system's language applies.
        Loaded l("de_DE.UTF-8");
        ASSERT_TRUE(l.load("deu"));
        EXPECT_STREQ(l.table.getLanguage(), "de");
        EXPECT_STREQ(l.table.translate("Open"), "Oeffnen");
    }
    {
        // A language no "LanguageTable" lists: the US-English corrections or the keys.
        Loaded l;
        ASSERT_TRUE(l.load("it"));
        EXPECT_STREQ(l.table.getLanguage(), "us");
        EXPECT_STREQ(l.table.translate("Open"), "Open...");
        EXPECT_STREQ(l.table.translate("Lines"), "Lines");
        EXPECT_STREQ(l.table.findOriginal("Open..."), "Open");
        // A Japanese entry is offered only on Japanese systems.
        ASSERT_EQ(l.table.countLanguages(), 2);
        EXPECT_STREQ(l.table.getLanguageCode(0), "de");
        EXPECT_STREQ(l.table.getLanguageCode(1), "fr");
        UStringListValue* names = l.table.createLanguageListValue();
        ASSERT_EQ(names->getCount(), 2);
        EXPECT_STREQ(names->getString(0), "Deutsch");
        names->release();
        // A later merge of the current language has no index to go to.
        EXPECT_EQ(l.table.mergeText("<StringTable><String Key=\"New\"><us>Neu</us><it>Nuovo</it></String></StringTable>",
                                    -1, nullptr),
                  kResultFalse);
    }
    {
        // No file and no resource: the keys themselves, and a built-in list entry.
        TempHome home;
        SystemLanguage system("en_US.UTF-8");
        UTranslationTable table;
        EXPECT_FALSE(table.load(kKey, "/nonexistent/translation.xml", nullptr));
        EXPECT_STREQ(table.translate("Open"), "Open");
        UStringListValue* names = table.createLanguageListValue();
        ASSERT_EQ(names->getCount(), 1);
        EXPECT_STREQ(names->getString(0), "American English (built-in)");
        names->release();
    }
}

// The conditions a wizard was given.
class RecordedConditions : public UIConditions
{
public:
    bool testCondition(const char*) override { return false; }
    void addCondition(const char* name) override { added += std::string(added.empty() ? "" : ",") + name; }
    std::string added;
};

TEST(UTranslationTable, DoubleByteLanguagesGiveSkinsTheirCondition)
{
    struct Case
    {
        const char* locale;
        const char* setting;
        const char* language;
        const char* added;
    } cases[] = {
        {"ja_JP.UTF-8", "jp", "jp", "Language:Asia"},
        {"ja_JP.UTF-8", "de", "de", ""},
        // Not offered on this system: "us", which is no double-byte language.
        {"en_US.UTF-8", "jp", "us", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + std::string(" ") + c.setting);
        RecordedConditions wizard;
        UIConditions::setCurrent(&wizard);
        Loaded l(c.locale);
        EXPECT_TRUE(l.load(c.setting));
        UIConditions::setCurrent(nullptr);
        EXPECT_STREQ(l.table.getLanguage(), c.language);
        EXPECT_EQ(wizard.added, c.added);
    }
    // Without a wizard there is nobody to tell.
    Loaded l("ja_JP.UTF-8");
    EXPECT_TRUE(l.load("jp"));
    EXPECT_STREQ(l.table.getLanguage(), "jp");
}

TEST(UTranslationTable, MergesAddOnlyAndKeepTheFirstTranslation)
{
    Loaded l;
    ASSERT_TRUE(l.load("de"));
    const std::string more = "<StringTable><String Key=\"Open\"><de>Anders</de></String>"
                             "<String Key=\"Save\"><de>Sichern</de><us>Save</us><us>Store</us></String></StringTable>"
                             "<LanguageTable><language key=\"it\">Italiano</language></LanguageTable>";
    int32_t result = 7;
    EXPECT_EQ(l.table.mergeText(more.data(), int32_t(more.size()), &result), kResultOk);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(l.table.translate("Open"), "Oeffnen");
    EXPECT_STREQ(l.table.translate("Save"), "Sichern");
    // Merges do not collect languages; the skin's texts do.
    EXPECT_EQ(l.table.countLanguages(), 2);
    EXPECT_TRUE(l.table.loadText(more.data(), int32_t(more.size()), true));
    EXPECT_EQ(l.table.countLanguages(), 3);

    char buffer[5];
    EXPECT_EQ(l.table.translateInto("Open", buffer, sizeof buffer), kResultOk);
    EXPECT_STREQ(buffer, "Oeff");
    EXPECT_EQ(l.table.translateInto(nullptr, buffer, 5), kInvalidArgument);
    EXPECT_EQ(l.table.translateInto("Open", buffer, 0), kInvalidArgument);
    char code[4] = "xx";
    EXPECT_EQ(l.table.copyLanguage(code), kResultOk);
    EXPECT_STREQ(code, "de");
    EXPECT_EQ(l.table.copyLanguage(nullptr), kResultOk);
    EXPECT_EQ(l.table.reserved(), kNotImplemented);
}

TEST(UTranslationTable, LoadResourceMergesARegisteredNameOnce)
{
    UTranslationTable table;
    // The test binary holds no such resource: a failure, and the name stays free.
    EXPECT_EQ(table.loadResource(nullptr, "missing.xml", "Once"), kResultFalse);
    EXPECT_EQ(table.loadResource(nullptr, "missing.xml", "Once"), kResultFalse);
}

TEST(UTranslationTable, AnswersItsInterfacesAndCountsNothing)
{
    UTranslationTable& table = UTranslationTable::instance();
    void* face = nullptr;
    for (const FUID& id : {kFUnknownIID, kTranslationTableIID, kTranslationServiceIID}) {
        EXPECT_EQ(table.queryInterface(id, &face), kResultOk);
        EXPECT_EQ(face, static_cast<ITranslationTable*>(&table));
    }
    EXPECT_EQ(table.queryInterface(FUID(1, 2, 3, 4), &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(table.addRef(), 1u);
    EXPECT_EQ(table.release(), 1u);
    runInitFunctions();
    EXPECT_EQ(createHostClassInstance(kTranslationTableIID), static_cast<FUnknown*>(&table));
    EXPECT_EQ(createHostClassInstance(kTranslationServiceIID), static_cast<FUnknown*>(&table));
    // The lower layers' texts reach the module's table.
    EXPECT_STREQ(translateText("Never Translated"), "Never Translated");
}

TEST(UTranslationTable, HashRunsOverThirtySignedBytes)
{
    EXPECT_EQ(UTranslationTable::hashKey(""), 0u);
    EXPECT_EQ(UTranslationTable::hashKey("A"), 65u);
    EXPECT_EQ(UTranslationTable::hashKey("AB"), (63u * 65u + 66u) % 2048u);
    // A byte of 0x80 and above counts as negative.
    EXPECT_EQ(UTranslationTable::hashKey("\xff"), uint32_t(-1) % 2048u);
    const std::string thirty(30, 'x');
    EXPECT_EQ(UTranslationTable::hashKey((thirty + "a").c_str()), UTranslationTable::hashKey((thirty + "b").c_str()));
}

TEST(UTranslatedString, TranslatesOnceAndLeavesEmptyTextsAlone)
{
    UTranslatedString empty("");
    EXPECT_STREQ(empty.getText(), "");
    EXPECT_FALSE(empty.isTranslated());
    UTranslatedString none;
    EXPECT_STREQ(none.getText(), "");
    UTranslatedString text("Some Key");
    EXPECT_STREQ(text.getText(), "Some Key");
    EXPECT_TRUE(text.isTranslated());
    EXPECT_EQ(text.getText(), text.getText());
}

TEST(UTranslationTable, SwitchingStoresTheLanguageForTheNextStart)
{
    Loaded l;
    ASSERT_TRUE(l.load("de"));
    testsupport::recordAlerts();
    UStringListValue* value = l.table.createLanguageListValue();
    value->setTag(UTranslationTable::kLanguageTag);
    value->setValue(1);
    l.table.languageValueChanged(value, 0); // asks for the current state
    EXPECT_EQ(value->getValue(), 0);
    l.table.languageValueChanged(value, 0);
    l.table.switchLanguage(0); // already current
    l.table.switchLanguage(9); // no entry
    EXPECT_TRUE(testsupport::recordedAlerts().empty());
    value->setValue(1);
    l.table.languageValueChanged(value, 1);
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    EXPECT_EQ(testsupport::recordedAlerts()[0],
              "You must restart the application for the language switch to take effect.");
    FString stored;
    FPath setting("Language", kKey, kPathFile);
    ASSERT_TRUE(FRegistry::readRegistryString(1, &setting, stored));
    EXPECT_STREQ(stored.text(), "fr");
    EXPECT_STREQ(l.table.getLanguage(), "de"); // until the next start
    value->setTag(5);
    value->setValue(0);
    l.table.languageValueChanged(value, 1); // another value: nothing
    EXPECT_EQ(testsupport::recordedAlerts().size(), 1u);
    value->release();
    setQuestionAlertFunction(nullptr);
}

// ---- The reader ----

struct ReadCase
{
    const char* text;
    const char* message; // null: the parse succeeds
};

TEST(UTranslationReader, RefusesWhatTheFormatDoesNotAllow)
{
    const std::string nine = "<StringTable a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\" h=\"8\" i=\"9\">";
    const std::string longName = "<" + std::string(40000, 'a') + ">";
    const std::string longComment = "<!--" + std::string(40000, 'c') + "-->";
    const std::string longText = std::string(40000, 't');
    const std::string longValue = "<LanguageTable><language key=\"" + std::string(40000, 'v') + "\">";
    const std::string longChild = "<StringTable><String Key=\"a\"><de>" + longText;
    const ReadCase cases[] = {
        {"", nullptr},
        {"  \r\n\t ", nullptr},
        {"<?xml version=\"1.0\"?><!-- c --><StringTable/><LanguageTable></LanguageTable>", nullptr},
        {"<LanguageTable><language key=\"de\" x=\"y\">D</language></LanguageTable>",
         "The language tag requires a single key/value pair!"},
        {"<LanguageTable><language Key=\"de\">D</language></LanguageTable>",
         "This tag doesnt support this attribute name!"},
        {"<LanguageTable><lang key=\"de\"/></LanguageTable>", "This tag is not supported in that context!"},
        {"<LanguageTable>Deutsch</LanguageTable>", "The language code is not set! Can't read a language name yet!"},
        {"<StringTable><String Key=\"a\"></StringTable></String></StringTable>", "Non expected end tag"},
        {"<StringTable><String Key=\"a\"></String x></StringTable>", "syntax error at end tag"},
        {"<StringTable><String Key=\"a\"><String Key=\"b\"/></String></StringTable>", "The string key is already set!"},
        {"<StringTable><String/></StringTable>", "The string tag requires a single 'key' attribute with value!"},
        {"<StringTable><String key=\"a\"/></StringTable>", "The string tag doesn't support this attribute name!"},
        {"<StringTable><de>x</de></StringTable>", "You must set the string key first!"},
        {"<StringTable><String Key=\"a\"><de a=\"b\">x</de></String></StringTable>",
         "Attribute/value pairs are not supported in that context!"},
        {"<StringTable><String Key=\"a\"><de><fr>x</fr></de></String></StringTable>",
         "You haven't finished the previous translation!"},
        {"<StringTable><String Key=\"a\">x</String></StringTable>", "The language is not set!"},
        {"<StringTable>x</StringTable>", "The key is not set!"},
        {"text", "The context is not valid for raw text yet!"},
        {"<StringTable x=\"1\"></StringTable>", "This tag doesn't support attributes (or unknown tag)!"},
        {"<Strings></Strings>", "This tag is not supported in that context!"},
        {"</StringTable>", "Non expected end tag"},
        {"<!DOCTYPE x>", "Non supported '<!' tag"},
        {"<!-- open", "Non closed comment"},
        {"<? open", "Non closed processing instruction ( '<? ... ?>')"},
        {longComment.c_str(), "Too long comment"},
        {nine.c_str(), "Too many attribute/value pairs"},
        {"<StringTable a>", "Attribute field not valid"},
        {"<StringTable a=b>", "Attribute value invalid (or too long)"},
        {"<StringTable a=\"open", "Name is not legal"},
        {"<-x>", "Name is not legal"},
        {longName.c_str(), "Name too long"},
        {longValue.c_str(), "Attribute value invalid (or too long)"},
        // A text filling the whole buffer ends the parse: quietly at the top level, as a failure inside.
        {longText.c_str(), nullptr},
        {longChild.c_str(), ""},
        {"<StringTable>", ""},
    };
    for (const ReadCase& c : cases) {
        UTranslationTable table;
        UTranslationReader reader(table, c.text, int32_t(std::strlen(c.text)), true);
        const bool ok = reader.parse();
        EXPECT_EQ(ok, c.message == nullptr) << std::string(c.text).substr(0, 80);
        if (c.message)
            EXPECT_STREQ(reader.getMessage(), c.message) << std::string(c.text).substr(0, 80);
    }
}

TEST(UTranslationReader, NestingWithoutEndIsRefused)
{
    std::string deep = "<LanguageTable>";
    for (int i = 0; i < 100000; ++i)
        deep += "<language key=\"de\">";
    UTranslationTable table;
    UTranslationReader reader(table, deep.data(), int32_t(deep.size()), true);
    EXPECT_FALSE(reader.parse());
}

TEST(UTranslationReader, ErrorBoxShowsMessageContextMarkerAndWhatFollows)
{
    const std::string head = "<LanguageTable>\n  <language key=\"fr\">F</language>\n";
    const std::string bad = "  <language key=\"de\" x=\"y\">";
    const std::string tail(300, 'z');
    const std::string text = head + bad + tail;
    UTranslationTable table;
    UTranslationReader reader(table, text.data(), int32_t(text.size()), true);
    ASSERT_FALSE(reader.parse());
    const int32_t at = reader.getFailurePosition();
    ASSERT_EQ(at, int32_t(head.size() + bad.size()));
    const FString box = UTranslationReader::formatError(reader.getMessage(), text.data(), int32_t(text.size()), at);
    // The failure's line and the line before it (the context then holds 30 bytes).
    const std::string expected = "An error occurred while parsing translation:\n"
                                 "The language tag requires a single key/value pair!\n\n"
                                 "  <language key=\"fr\">F</language>\n" +
                                 bad + "  <====== HERE ======  " + std::string(200, 'z');
    EXPECT_EQ(std::string(box.text()), expected);

    // Short lines: back line by line until 30 bytes, never past the text's start.
    const std::string lines = "a\nb\nc\r\nd\n\nxyz";
    const FString shortBox = UTranslationReader::formatError("m", lines.data(), int32_t(lines.size()), 11);
    EXPECT_EQ(std::string(shortBox.text()),
              "An error occurred while parsing translation:\nm\n\na\nb\nc\r\nd\n\nx  <====== HERE ======  yz");

    // A NUL byte before the failure (or after it) would end the box as text: the
    // context starts after it and what follows stops at it.
    const std::string nuls("ab\0cd\nef\0gh", 11);
    const FString nulBox = UTranslationReader::formatError("m", nuls.data(), int32_t(nuls.size()), 7);
    EXPECT_EQ(nulBox.length(), int32_t(std::strlen(nulBox.text())));
    EXPECT_EQ(std::string(nulBox.text()), "An error occurred while parsing translation:\nm\n\ncd\ne  <====== HERE ======  f");

    // The box as shown: a parse through the table (headless runs write it to stderr).
    testing::internal::CaptureStderr();
    UTranslationTable shown;
    EXPECT_FALSE(shown.loadText(text.data(), int32_t(text.size()), true));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Translation Error: " + expected), std::string::npos) << written;
    // What was read before the failure stays.
    EXPECT_EQ(shown.countLanguages(), 1);
}

} // namespace UTranslationTableTest
