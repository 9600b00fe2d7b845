/*
 * Skin text is parsed into a tree, detached into an owning handle, then queried, changed, merged
 * or written back through UIDescription. The first tests need only the text itself; the later ones
 * give the parser a file system too, in memory or over a folder, from which translations, cursors
 * and the preview bitmap are loaded. Some state belongs to the whole process: the current
 * conditions, the translation table and the default scheme. Tests that set the conditions or the
 * scheme clear them again before the object behind them goes away.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "framework/core/CmArray.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/skin/FXmlTreeParser.h"
#include "framework/gui/skin/UIConditions.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UITagTable.h"
#include "tests/support/TempHome.h"

namespace uidescriptiontest {

// Lets a unique_ptr hold a description by giving back its reference instead of deleting it. Plain
// delete would ignore other holders of the same object.
struct Released
{
    void operator()(UIDescription* d) const
    {
        // unique_ptr does not call its deleter for null; the test covers direct calls.
        if (d)
            d->release();
    }
};
using Description = std::unique_ptr<UIDescription, Released>;

// Parses text that is expected to be well formed. The parser is local, so the tree must be
// detached before it goes out of scope. A parse error is only recorded, as ASSERT can't be used in
// a function that returns a value, and the message includes the text.
Description read(const std::string& text)
{
    FXmlTreeParser parser(text.data(), int32_t(text.size()));
    EXPECT_TRUE(parser.parse()) << parser.getErrorText() << " " << text;
    return Description(parser.detachTree(true));
}

// Sums up one level of the tree as "tag:name" pairs split by commas, so order and count are
// checked in one comparison. Grandchildren are not visited. Sections have no name, which gives
// texts such as "resources:,header:".
std::string names(const UIElement* e)
{
    std::string out;
    for (int32_t i = 0; i < e->countChildren(); ++i)
        out += std::string(i ? "," : "") + getTagName(e->getChild(i)->getTag()) + ":" + e->getChild(i)->getName().text();
    return out;
}

// Answers yes to exactly one condition and no to the rest. It stores the pointer, not a copy, so
// the text must live as long as the object; the literal used below does.
class OnlyConditions : public UIConditions
{
public:
    explicit OnlyConditions(const char* yes) : yes(yes) {}
    bool testCondition(const char* condition) override { return std::strcmp(condition, yes) == 0; }
    void addCondition(const char*) override {}
    const char* yes;
};

TEST(UIDescription, SectionsAreFoundOnceAndCreatedAtTheEnd)
{
    Description d = read("<skin><resources><bitmap name='b' path='p'/></resources></skin>");
    FString value;
    // Asking for a value must not create the missing header. The list of sections two lines down
    // would show one.
    EXPECT_FALSE(d->getHeaderInfo("Skin-Name", value));
    EXPECT_EQ(d->findHeaderInfo("Skin-Name"), nullptr);
    EXPECT_EQ(names(d->getRoot()), "resources:");
    // In contrast to the lookups, the section getter creates what is missing and appends it behind
    // the existing sections.
    UIElement* header = d->getHeader();
    EXPECT_EQ(names(d->getRoot()), "resources:,header:");
    EXPECT_EQ(d->getHeader(), header);
    // Another pure query: no "scheme" section may appear in the list that follows.
    EXPECT_FALSE(d->hasSchemeEntries());
    EXPECT_EQ(names(d->getRoot()), "resources:,header:");

    // A second "resources" put there by hand is never consulted.
    UIElement* extra = createElementForTag(UITag::kResources);
    // The bitmap has a name the first section lacks, so finding it would prove that the second
    // section was searched.
    UIElement* hidden = createElementForTag(UITag::kBitmap);
    hidden->setName("hidden");
    extra->addChild(hidden);
    d->getRoot()->addChild(extra);
    EXPECT_EQ(d->findBitmapResource("hidden"), nullptr);
    EXPECT_NE(d->findBitmapResource("b"), nullptr);

    // setHeader replaces the cached header.
    UIElement* newHeader = createElementForTag(UITag::kHeader);
    // The order shows what happens: the root held resources, header, resources; the old header is
    // taken out and the new one appended, giving resources, resources, header.
    d->setHeader(newHeader);
    EXPECT_EQ(d->getHeader(), newHeader);
    EXPECT_EQ(names(d->getRoot()), "resources:,resources:,header:");
}

// Lookups match the tag as well as the name. The shape and the bitmap both called "s" are there to
// prove it, and the cursor "hand" must not turn up as a bitmap.
TEST(UIDescription, LookupsByNameAndTag)
{
    Description d = read(
        "<skin><header><info name='Skin-Name' value='Sample'/><bitmap name='Preview-Bitmap' path='pre.png'/>"
        "</header><resources><cursor name='hand' path='h.cur'/><bitmap name='a' path='a.png'/>"
        "<filmstrip name='f' path='f.png' framecount='2'/><shape name='s'/><bitmap name='s' path='s.png'/>"
        "</resources><scheme><color name='back' value='#102030'/></scheme>"
        "<scripts><script name='onLoad'/></scripts><definitions><define name='w' value='120'/>"
        "<define name='odd' value='x'/></definitions>"
        "<template name='main'/></skin>");
    EXPECT_NE(d->findTemplate("main"), nullptr);
    EXPECT_EQ(d->findTemplate("other"), nullptr);
    // A filmstrip counts as a bitmap resource.
    EXPECT_EQ(d->findBitmapResource("f")->getTag(), UITag::kFilmstrip);
    EXPECT_EQ(d->findBitmapResource("hand"), nullptr); // a cursor is no bitmap
    EXPECT_EQ(d->findShapeResource("s")->getTag(), UITag::kShape);
    EXPECT_EQ(d->findBitmapResource("s")->getTag(), UITag::kBitmap);
    EXPECT_NE(d->findScriptElement("onLoad"), nullptr);
    EXPECT_EQ(d->findScriptElement("onUnload"), nullptr);

    FString value;
    EXPECT_TRUE(d->getHeaderInfo("Skin-Name", value));
    EXPECT_STREQ(value.text(), "Sample");
    // This name belongs to a bitmap element, not an info element, and the value returned is the
    // bitmap's path.
    EXPECT_TRUE(d->getHeaderInfo("Preview-Bitmap", value));
    EXPECT_STREQ(value.text(), "pre.png");
    EXPECT_FALSE(d->getHeaderInfo("Author", value));

    UColor c;
    ASSERT_TRUE(d->findColor("back", c));
    FString text;
    c.toString(text);
    EXPECT_STREQ(text.text(), "#102030");
    // A failed lookup must leave the output as it was, so callers can put a default there first
    // and ignore the result.
    UColor untouched;
    const UColor before = untouched;
    EXPECT_FALSE(d->findColor("front", untouched));
    EXPECT_TRUE(untouched == before);
    int32_t n = -1;
    EXPECT_TRUE(d->findDefine("w", n));
    EXPECT_EQ(n, 120);
    // A define that exists but holds no number is still found, with the value 0. Only a missing
    // name returns false, and then n keeps its old value, the 7 below.
    EXPECT_TRUE(d->findDefine("odd", n));
    EXPECT_EQ(n, 0);
    n = 7;
    EXPECT_FALSE(d->findDefine("none", n));
    EXPECT_EQ(n, 7);

    // A child of "templates" that is no template does not count.
    UIElement* notTemplate = createElementForTag(UITag::kView);
    notTemplate->setName("main2");
    d->getTemplates()->insertChild(notTemplate);
    EXPECT_EQ(d->findTemplate("main2"), nullptr);
}

TEST(UIDescription, Setters)
{
    Description d(new UIDescription);
    // The last argument says whether a missing entry may be created. With false an unknown key is
    // refused; with true it is added. Once the entry exists, false is enough to change it.
    EXPECT_FALSE(d->setHeaderInfo("Author", "me", false));
    EXPECT_TRUE(d->setHeaderInfo("Author", "me", true));
    EXPECT_TRUE(d->setHeaderInfo("Author", "you", false));
    FString value;
    EXPECT_TRUE(d->getHeaderInfo("Author", value));
    EXPECT_STREQ(value.text(), "you");
    // Changing "me" to "you" reused the entry instead of adding a second one.
    EXPECT_EQ(d->getHeader()->countChildren(), 1);

    UColor red;
    ASSERT_TRUE(UColor::parse("#FF0000", red));
    d->setColor("accent", red);
    UColor blue;
    ASSERT_TRUE(UColor::parse("#0000FF", blue));
    // Setting the same name again replaces the colour, so the scheme still has one child and the
    // lookup gives blue.
    d->setColor("accent", blue);
    EXPECT_TRUE(d->hasSchemeEntries());
    EXPECT_EQ(d->getScheme()->countChildren(), 1);
    UColor found;
    ASSERT_TRUE(d->findColor("accent", found));
    EXPECT_TRUE(found == blue);
}

TEST(UIDescription, IncludesFollowConditionsAndStayInsideTheSkin)
{
    // Three of the eight includes can't be used: the empty one, the absolute one and the one
    // climbing above the skin's folder. The others are normalised, so "sub\in.xml" becomes
    // "sub/in.xml" and "sub/../b.xml" becomes "b.xml".
    Description d = read("<skin><header><include file='a.xml'/><include file='big.xml' condition='big'/>"
                         "<include file='small.xml' condition='small'/><include file=''/>"
                         "<include file='/etc/passwd'/><include file='../../out.xml'/>"
                         "<include file='sub\\in.xml'/><include file='sub/../b.xml'/>"
                         "<translations file='lang/de.xml'/><translations file='../x.xml'/></header></skin>");
    // Joins the collected paths in list order. The cast relies on the list holding nothing but
    // FPath objects.
    auto paths = [](CmContainer& list) {
        std::string out;
        for (int32_t i = 0; i < list.count(); ++i)
            out += std::string(i ? "," : "") + static_cast<FPath*>(list.at(i))->getFullPathText().text();
        return out;
    };
    {
        CmArray list;
        // The list owns the paths put into it, so it has to be set to owned before it is filled
        // for them to go away with it.
        list.setOwnership(CmContainer::kOwned);
        // With no current conditions object, conditional includes are all taken, which is why both
        // "big" and "small" appear.
        EXPECT_EQ(d->getIncludes(list), 5);
        EXPECT_EQ(paths(list), "a.xml,big.xml,small.xml,sub/in.xml,b.xml");
    }
    {
        OnlyConditions big("big");
        // The current conditions are a process-wide pointer to this local object, so they are
        // cleared at the end of the block, before the object is destroyed.
        UIConditions::setCurrent(&big);
        CmArray list;
        list.setOwnership(CmContainer::kOwned);
        // Now "small" drops out. Includes without a condition still count, although this object
        // would answer no to anything but "big".
        EXPECT_EQ(d->getIncludes(list), 4);
        EXPECT_EQ(paths(list), "a.xml,big.xml,sub/in.xml,b.xml");
        UIConditions::setCurrent(nullptr);
    }
    CmArray translations;
    translations.setOwnership(CmContainer::kOwned);
    // Translations are gathered separately from includes but follow the same path rule, so the one
    // starting with "../" is left out.
    EXPECT_EQ(d->getTranslations(translations), 1);
    EXPECT_EQ(paths(translations), "lang/de.xml");

    Description none = read("<skin/>");
    CmArray empty;
    empty.setOwnership(CmContainer::kOwned);
    EXPECT_EQ(none->getIncludes(empty), 0);
}

TEST(UIDescription, SkinPaths)
{
    struct Case
    {
        const char* text;
        const char* expected; // null: refused
    };
    // Dots are resolved step by step, and the path may never rise above its start. "a/../b.png"
    // goes down, back up and ends as "b.png", while "a/../../b.png" takes one step up too many and
    // is refused. A path that resolves to nothing, such as "a/..", is refused as well, as are
    // absolute paths, server paths and drive letters.
    const Case cases[] = {
        {"a.png", "a.png"},          {"images/a.png", "images/a.png"}, {"images\\a.png", "images/a.png"},
        {"./a/./b.png", "a/b.png"},  {"a/../b.png", "b.png"},          {"a//b.png", "a/b.png"},
        {"../a.png", nullptr},       {"a/../../b.png", nullptr},        {"/etc/passwd", nullptr},
        {"\\\\server\\x", nullptr}, {"C:\\skin\\a.png", nullptr},      {"", nullptr},
        {"..", nullptr},             {"a/..", nullptr},
    };
    for (const Case& c : cases) {
        FPath* path = UIDescription::makeSkinPath(c.text);
        if (!c.expected) {
            EXPECT_EQ(path, nullptr) << c.text;
        } else {
            ASSERT_NE(path, nullptr) << c.text;
            EXPECT_STREQ(path->getFullPathText().text(), c.expected) << c.text;
        }
        // The path comes with a reference that the caller has to give back. Refused cases return
        // null, hence the test.
        if (path)
            path->removeReference();
    }
    UIDescription d;
    EXPECT_EQ(d.openSkinFile("a.png", 1), nullptr); // no file system
}

TEST(UIDescription, MergeMovesSectionsButNotScripts)
{
    // The names are chosen so that appending and sorting give different results: merging a and z
    // into m must give a, m, z, and templates c and a must fall around b and d.
    Description d = read("<skin><header><info name='a' value='1'/></header><resources><bitmap name='m' path='p'/>"
                         "</resources><template name='b'/><template name='d'/></skin>");
    // The handle gives up its pointer here because the source is passed on to merge, and the test
    // neither uses nor releases it afterwards.
    UIDescription* other = read("<skin><header><info name='b' value='2'/></header><resources>"
                                "<bitmap name='a' path='p'/><bitmap name='z' path='p'/></resources>"
                                "<scheme><color name='c' value='#000000'/></scheme><scripts><script name='s'/>"
                                "</scripts><definitions><define name='x' value='3'/></definitions>"
                                "<template name='c'/><template name='a'/></skin>")
                                .release();
    d->merge(other);
    EXPECT_EQ(names(d->getHeader()), "info:a,info:b");
    EXPECT_EQ(names(d->getResources()), "bitmap:a,bitmap:m,bitmap:z");
    EXPECT_EQ(names(d->getTemplates()), "template:a,template:b,template:c,template:d");
    // The target had no scheme and no definitions; merging creates the sections it needs.
    EXPECT_EQ(names(d->getScheme()), "color:c");
    EXPECT_EQ(names(d->getDefinitions()), "define:x");
    // Scripts are the exception: the source's script must not arrive in the target.
    EXPECT_EQ(d->findScriptElement("s"), nullptr);
    // A moved element has to point to its new parent and its new description. Links left on the
    // source would lead to the wrong tree.
    EXPECT_EQ(d->getResources()->getChild(0)->getParent(), d->getResources());
    EXPECT_EQ(d->findTemplate("c")->getDescription(), d.get());
    // A null source is accepted and the call simply returns.
    d->merge(nullptr);
}

TEST(UIDescription, SaveToFileReplacesTheFileOrReportsFailure)
{
    const testsupport::TempDir folder;
    const std::string target = folder.path() + "/skin.xml";
    {
        // The inner block closes the stream, so the old content is on disk before the save
        // replaces it.
        std::ofstream old(target);
        old << "old content";
    }
    Description d = read("<skin><header><info name='a' value='1'/></header><template name='t'/></skin>");
    ASSERT_TRUE(d->saveToFile(FPath(target.c_str(), kPathFile)));
    std::stringstream content;
    content << std::ifstream(target).rdbuf();
    FMemoryStream expected;
    // The expected text is written by the same description into memory, so the test compares the
    // file byte for byte without fixing the XML layout here.
    ASSERT_TRUE(d->writeXml(expected));
    EXPECT_EQ(content.str(), std::string(reinterpret_cast<const char*>(expected.getData()), size_t(expected.getSize())));
    // Read back, it describes the same tree.
    Description again = read(content.str());
    // The source text had its template directly under the root; the written file keeps it in a
    // "templates" section.
    EXPECT_EQ(names(again->getRoot()), "header:,templates:");

    const std::string missing = folder.path() + "/no/such/folder/skin.xml";
    // The folder does not exist and is not created by saving, so the failure has to come back as
    // false.
    EXPECT_FALSE(d->saveToFile(FPath(missing.c_str(), kPathFile)));
}

} // namespace uidescriptiontest

#include <map>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/window/UScheme.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FVFileSystem.h"
#include "tests/support/SourcePath.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/foundation/FRegistry.h"
#include "framework/gui/skin/UICustomSettingsElement.h"
#include "framework/gui/skin/UIFrameElement.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"
#include "framework/persistence/FFileSystem.h"

namespace uidescriptiontest {

// A skin's files in memory.
class MemoryFiles : public FFileSystem
{
public:
    // Keyed by the normalised path text. A skin that names "lang\skin.xml" must therefore reach
    // the entry "lang/skin.xml".
    std::map<std::string, std::string> files;
    // Counts successful opens only. Tests use it to tell a file that was read from one that was
    // refused or missing.
    int32_t opened = 0;

    // A missing file sets the error to 1 and returns null, so callers have to pass a valid error
    // pointer. The open mode is ignored. The stream is a new object with its own copy of the
    // content, which the caller returns through closeStream.
    FStream* openStream(FPath* path, int32_t, int32_t* error) override
    {
        const auto it = files.find(path->getFullPathText().text());
        if (it == files.end()) {
            *error = 1;
            return nullptr;
        }
        ++opened;
        auto* stream = new FMemoryStream;
        stream->write(it->second.data(), int64_t(it->second.size()));
        // Writing leaves the position at the end; without the rewind the reader would get no data.
        stream->rewind();
        return stream;
    }
    bool closeStream(FStream* stream) override
    {
        stream->release();
        return true;
    }
    // Returns -1 for an unknown path and 0 for an empty file, so the two can be told apart without
    // opening anything.
    int64_t getFileSize(FPath* path) override
    {
        const auto it = files.find(path->getFullPathText().text());
        return it == files.end() ? -1 : int64_t(it->second.size());
    }
};

TEST(UIDescription, HeaderTranslationsReachTheTranslationTable)
{
    auto* files = new MemoryFiles;
    files->files["lang/skin.xml"] = "<StringTable><String Key=\"SkinOnlyKey\"><us>Skin text</us></String></StringTable>";
    files->files["empty.xml"] = "";
    files->files["secret.xml"] = "<StringTable><String Key=\"Secret\"><us>leaked</us></String></StringTable>";
    // Four entries, one usable: an empty file, a missing one, one outside the skin's folder and
    // one written with a backslash that has to be normalised. The unusable ones stand first, so
    // they must not stop the loading.
    const std::string text = "<skin><header><translations file='empty.xml'/><translations file='missing.xml'/>"
                             "<translations file='../secret.xml'/><translations file='lang\\skin.xml'/></header></skin>";
    FMemoryStream* input = new FMemoryStream;
    input->write(text.data(), int64_t(text.size()));
    input->rewind();
    {
        FXmlTreeParser parser(input, files);
        // The test gives up its own reference here, while the parser goes on reading the stream in
        // parse().
        input->release();
        ASSERT_TRUE(parser.parse());
        EXPECT_EQ(parser.getDescription()->getArchive(), files);
    }
    // The one open is "lang/skin.xml". The empty file exists in the map, so opening it would have
    // raised the count to 2.
    EXPECT_EQ(files->opened, 1);
    // The parser and its tree are gone by now; the text comes from the shared table, where it was
    // merged. A key without an entry is returned unchanged, which is how the next line shows that
    // "Secret" was never loaded.
    EXPECT_STREQ(UTranslationTable::instance().translate("SkinOnlyKey"), "Skin text");
    EXPECT_STREQ(UTranslationTable::instance().translate("Secret"), "Secret");
    // Without a file system nothing is read.
    UIDescription plain;
    // Creates a header first, so that loading gets as far as needing a file system and must cope
    // with having none.
    plain.setHeaderInfo("x", "y", true);
    plain.loadTranslations();
    files->release();
}

// Every element that keeps a translated text writes its key back, so a skin
// saved under another language keeps its keys. The module's table is loaded
// in German for this; texts merged later for "us" still translate.
TEST(UIDescription, SavedSkinKeepsTheKeysOfTranslatedTexts)
{
    testsupport::TempHome home;
    testsupport::TempDir dir;
    const char* settings = "Software\\Quillmark\\SkinSaveTest";
    FPath setting("Language", settings, kPathFile);
    // The language must be stored before the table is loaded, because load gets the same settings
    // path and is expected to select "de" from it.
    ASSERT_TRUE(FRegistry::writeRegistryString(1, &setting, "de"));
    // One key for each place that keeps a translated text in the skin below. A new element with
    // such a text needs a key here and an element there.
    const char* keys[] = {"SavedViewTitle", "SavedViewTip", "SavedRowTitle", "SavedColTitle", "SavedItemTitle"};
    std::string table = "<LanguageTable><language key=\"de\">Deutsch</language></LanguageTable><StringTable>";
    for (const char* key : keys)
        table += std::string("<String Key=\"") + key + "\"><de>" + key + " auf Deutsch</de></String>";
    table += "</StringTable>";
    const std::string path = dir.path() + "/translation.xml";
    testsupport::writeFile(path, table);
    UTranslationTable& translations = UTranslationTable::instance();
    ASSERT_TRUE(translations.load(settings, path.c_str(), nullptr));
    ASSERT_STREQ(translations.getLanguage(), "de");

    const std::string skin = "<skin><resources><customsettings name='c'><customitem title='SavedItemTitle'/>"
                             "</customsettings></resources><template name='t'><row title='SavedRowTitle'>"
                             "<view title='SavedViewTitle' tip='SavedViewTip'/><col title='SavedColTitle'/>"
                             "</row></template></skin>";
    Description d = read(skin);
    UIElement* row = d->findTemplate("t")->getChild(0);
    ASSERT_EQ(row->getTag(), UITag::kRow);
    // Proves that the text really was translated on reading. Otherwise finding the keys in the
    // saved file would mean nothing.
    EXPECT_STREQ(static_cast<UIFrameElement*>(row)->getTitle().text(), "SavedRowTitle auf Deutsch");
    UIElement* item = d->getResources()->getChild(0)->getChild(0);
    ASSERT_EQ(item->getTag(), UITag::kCustomItem);
    EXPECT_STREQ(static_cast<UICustomItemElement*>(item)->getTitle().text(), "SavedItemTitle auf Deutsch");
    FMemoryStream stream;
    ASSERT_TRUE(d->writeXml(stream));
    const std::string saved(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    // The quotes around the key make sure it is a whole attribute value and not the start of the
    // translated text, which also begins with the key.
    for (const char* key : keys)
        EXPECT_NE(saved.find(std::string("\"") + key + "\""), std::string::npos) << key << " in " << saved;
    // Each translated text contains this word, so a single search covers all five.
    EXPECT_EQ(saved.find("Deutsch"), std::string::npos) << saved;
    // Read back and saved again, the file stays the same.
    Description again = read(saved);
    FMemoryStream second;
    ASSERT_TRUE(again->writeXml(second));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.getData()), size_t(second.getSize())), saved);
}

TEST(UIDescription, SchemeCursorsComeFromTheSkinsFiles)
{
    auto* files = new MemoryFiles;
    // The length is passed because the data contains zero bytes; built from the literal alone, the
    // string would end at the first one.
    files->files["hand.cur"] = std::string("\0\0\2\0\0\0", 6);
    const std::string text = "<skin><scheme><cursor name='hand' path='hand.cur'/><cursor name='gone' path='gone.cur'/>"
                             "<cursor name='out' path='../hand.cur'/><color name='c' value='#000000'/></scheme>"
                             "<resources><cursor name='res' path='hand.cur'/></resources></skin>";
    FMemoryStream* input = new FMemoryStream;
    input->write(text.data(), int64_t(text.size()));
    input->rewind();
    FXmlTreeParser parser(input, files);
    input->release();
    ASSERT_TRUE(parser.parse());
    UIDescription* d = parser.getDescription();
    // Loading scheme cursors is a separate step after parsing. It fills in the cursors of the
    // scheme section and no others.
    d->loadSchemeCursors();
    UIElement* scheme = d->getScheme();
    EXPECT_NE(static_cast<UICursorElement*>(scheme->getChild(0))->getCursor(), nullptr);
    EXPECT_EQ(static_cast<UICursorElement*>(scheme->getChild(1))->getCursor(), nullptr);
    EXPECT_EQ(static_cast<UICursorElement*>(scheme->getChild(2))->getCursor(), nullptr);
    // This cursor names the same file that loaded above, so it is empty because of its section and
    // not because of its path.
    EXPECT_EQ(static_cast<UICursorElement*>(d->getResources()->getChild(0))->getCursor(), nullptr);
    // One open for four cursor elements: "gone.cur" is not in the map, the path leading outside is
    // refused, and the cursor in the resources is not loaded.
    EXPECT_EQ(files->opened, 1);
    files->release();
}

TEST(UIDescription, PreviewBitmapComesFromTheHeader)
{
    // A bitmap with the right name in the resources is no preview. Asking for it must not create a
    // header either, as the list of sections shows.
    Description none = read("<skin><resources><bitmap name='Preview-Bitmap' path='strip.png'/></resources></skin>");
    EXPECT_EQ(none->getPreviewBitmap(), nullptr);
    EXPECT_EQ(names(none->getRoot()), "resources:");

    // An info element with the same name stands first, so the lookup has to pick the bitmap by its
    // tag and not take the first match by name.
    const std::string text = "<skin><header><info name='Preview-Bitmap' value='x'/>"
                             "<bitmap name='Preview-Bitmap' path='strip.png'/></header></skin>";
    const std::string folder = testsupport::sourcePath("tests/fixtures/skin-resources");
    FNPath root(folder.c_str(), kPathFolder);
    auto* files = new FVFileSystem(&root, true);
    FMemoryStream* input = new FMemoryStream;
    input->write(text.data(), int64_t(text.size()));
    input->rewind();
    FXmlTreeParser parser(input, files);
    input->release();
    // Released before parsing, though the bitmap is loaded from it later: the parser and its
    // description have to hold the file system themselves.
    files->release();
    ASSERT_TRUE(parser.parse());
    UBitmap* preview = parser.getDescription()->getPreviewBitmap();
    ASSERT_NE(preview, nullptr);
    EXPECT_GT(preview->getWidth(), 0);
    EXPECT_EQ(parser.getDescription()->getPreviewBitmap(), preview); // kept by the element
}

// The default scheme of a test, given back afterwards.
class DefaultScheme : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh scheme, so colours changed by one test do not reach the next.
        scheme = new UScheme();
        UScheme::setDefault(scheme);
    }
    void TearDown() override
    {
        // The default is cleared before the reference is given up, so it never points to a scheme
        // that is gone. TearDown also runs after a failed ASSERT.
        UScheme::setDefault(nullptr);
        scheme->release();
    }
    UScheme* scheme = nullptr;
};

TEST_F(DefaultScheme, StoreSchemeWritesEveryColourMetricAndFont)
{
    // The colour and the size called "old" must disappear when the scheme is stored. The cursor
    // has to stay, as storing covers colours, metrics and fonts only.
    Description d = read("<skin><scheme><color name='old' value='#000000'/><size name='old' value='1'/>"
                         "<cursor name='k' path='k.cur'/></scheme></skin>");
    // Null stands for the default scheme, as the comparison with the fixture's first colour at the
    // end confirms.
    d->storeScheme(nullptr);
    UIElement* section = d->getScheme();
    int32_t colors = 0, sizes = 0, fonts = 0, cursors = 0;
    for (int32_t i = 0; i < section->countChildren(); ++i) {
        const int32_t tag = section->getChild(i)->getTag();
        // A comparison adds 1 when it is true and 0 otherwise, so each child raises the counter of
        // its own kind.
        colors += tag == UITag::kColor;
        sizes += tag == UITag::kSize;
        fonts += tag == UITag::kFont;
        cursors += tag == UITag::kCursor;
    }
    // Exact counts show two things at once: every entry was written, and the old ones were
    // replaced rather than kept beside them.
    EXPECT_EQ(colors, UScheme::kColorCount);
    EXPECT_EQ(sizes, UScheme::kMetricCount);
    EXPECT_EQ(fonts, UScheme::kFontCount);
    EXPECT_EQ(cursors, 1);
    UColor scratch;
    EXPECT_FALSE(d->findColor("old", scratch));
    UColor first;
    ASSERT_TRUE(d->findColor(UScheme::getColorName(0), first));
    EXPECT_TRUE(first == scheme->getColor(0));
}

TEST_F(DefaultScheme, ReadingASchemeAppliesItsEntries)
{
    // The name is taken from the scheme by index, so the test does not depend on how the colour is
    // called. The same index 3 is used to look it up at the end.
    const std::string name = UScheme::getColorName(3);
    const std::string text = "<skin><scheme><color name='" + name + "' value='#123456'/></scheme></skin>";
    // Reading alone is enough to change the default scheme; no further call applies the colours.
    // Parsing a skin therefore affects whatever uses that scheme, which is why this test needs the
    // fixture.
    Description d = read(text);
    UColor expected;
    ASSERT_TRUE(UColor::parse("#123456", expected));
    EXPECT_TRUE(scheme->getColor(3) == expected);
}

} // namespace uidescriptiontest
