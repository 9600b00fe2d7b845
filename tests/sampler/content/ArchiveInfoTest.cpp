/*
 * Checks how an archive description survives each form it can take: XML text, the "archive.xml"
 * entry of a resource archive, an FAttributes object and a clone. Several tests fill an
 * ArchiveInfo through setAttribute, send it through one of these forms and compare what comes
 * back. The fixture's roundTrip goes through a real archive file on disk, while parseText hands
 * XML straight to the parser, so that malformed input can be tried as well. The test framework
 * builds a new fixture for each test, so every test starts with its own folder objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FResourceArchive.h"
#include "sampler/content/ArchiveInfo.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "tests/support/TempHome.h"

using namespace contenttest;

namespace {

// Runs the parser on a text in memory, with no archive around it. The length is passed along, so
// the empty case reaches the parser as a stream of size 0. Refused input gives null; otherwise the
// caller must release the result, which the tests leave to Held.
ArchiveInfo* parseText(const std::string& xml)
{
    FMemoryStream stream(const_cast<char*>(xml.data()), int32_t(xml.size()));
    return parseArchiveDescription(stream);
}

class ArchiveInfoTest : public ::testing::Test
{
protected:
    // The members home and dir are constructed before SetUp and destroyed after TearDown, so the
    // standard folders are registered and unregistered while both still exist.
    void SetUp() override { ASSERT_TRUE(registerStandardFolders("Tessel")); }
    void TearDown() override { unregisterStandardFolders(); }

    // Writes the description into a new archive file and reads it back from it.
    ArchiveInfo* roundTrip(ArchiveInfo& info, bool* written = nullptr)
    {
        const std::string file = dir.path() + "/out.kvb";
        {
            // This block ends the writing archive before the same file is opened again for
            // reading.
            FNPath path(file.c_str(), kPathFile);
            Held<FResourceArchive> archive(new FResourceArchive(&path));
            // The order is create, write the description, rebuild. If create fails, *written keeps
            // the value the caller gave it, so callers preset it to the value that would fail
            // their check.
            if (!archive->create(0, nullptr))
                return nullptr;
            // A failed write is only recorded here: the rebuild and the reading still follow, and
            // the caller judges the two results separately.
            const bool ok = info.writeToArchive(*archive.get());
            if (written)
                *written = ok;
            if (!archive->rebuild(0, nullptr, nullptr))
                return nullptr;
        }
        Held<FResourceArchive> archive(openArchive(file));
        return archive ? readArchiveDescription(*archive.get()) : nullptr;
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
};

TEST_F(ArchiveInfoTest, HostileTextsAreWrittenEscapedAndReadBackUnchanged)
{
    // Each value holds something that could break a quoted XML attribute or a printf-style writer:
    // quotes, markup, ready-made entities, percent directives, multi-byte characters, outer
    // blanks. Tabs and line breaks matter because XML parsers turn them into spaces when they
    // stand unescaped in an attribute.
    const char* const hostile[] = {
        "quote \" inside",
        "<ArchiveInfo><info name=\"GUID\" value=\"{00000000-0000-0000-0000-000000000001}\"/>",
        "amp & &amp; &#65; &bogus;",
        "'single' and \"double\"",
        "100% %s %n",
        "Ünïcødé ✓ 音",
        "tab\tand\r\nline breaks",
        "  padded  ",
        "]]> --> <!--",
    };
    for (const char* value : hostile) {
        ArchiveInfo info;
        info.setAttribute("GUID", kGuidA);
        info.setAttribute("FriendlyName", value);
        info.setAttribute("ShortName", value);
        info.setAttribute("Manufacturer", value);
        info.setAttribute("Comment", value);
        info.setAttribute("Website", value);
        info.setAttribute("VstUniqueID", value);
        // Preset to false, so that a create that failed cannot pass for a successful write.
        bool written = false;
        Held<ArchiveInfo> back(roundTrip(info, &written));
        EXPECT_TRUE(written) << value;
        ASSERT_TRUE(back) << value;
        for (const char* key : {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website", "VstUniqueID"})
            EXPECT_EQ(text(*back.get(), key), value) << key;
        // The GUID is checked last to show that no hostile text spilled over into the entry
        // written next to it.
        EXPECT_EQ(text(*back.get(), "GUID"), kGuidA) << value;
    }
}

// Compares the raw bytes of the entry, so order, tabs and CRLF line ends are all fixed by this
// test. The GUID is set first but written last, the unset texts have no line at all, and the & in
// the address becomes &amp;.
TEST_F(ArchiveInfoTest, WrittenFileListsNonEmptyTextsInOrder)
{
    ArchiveInfo info;
    info.setAttribute("GUID", kGuidA);
    info.setAttribute("FriendlyName", "Grand");
    info.setAttribute("ShortName", "GP");
    info.setAttribute("Website", "https://example.org/?a=1&b=2");
    const std::string file = dir.path() + "/desc.kvb";
    {
        FNPath path(file.c_str(), kPathFile);
        Held<FResourceArchive> archive(new FResourceArchive(&path));
        ASSERT_TRUE(archive->create(0, nullptr));
        ASSERT_TRUE(info.writeToArchive(*archive.get()));
        ASSERT_TRUE(archive->rebuild(0, nullptr, nullptr));
    }
    Held<FResourceArchive> archive(openArchive(file));
    ASSERT_TRUE(archive);
    FPath xmlPath("/archive.xml", kPathFile);
    FStream* stream = archive->openStream(&xmlPath, kOpenReadShared, nullptr);
    ASSERT_TRUE(stream);
    const std::string xml = archivetest::readAll(*stream);
    // The stream goes back to the archive that opened it before the description is read from that
    // same archive.
    archive->closeStream(stream);
    EXPECT_EQ(xml, std::string("<ArchiveInfo>\r\n"
                               "\t<info name=\"FriendlyName\" value=\"Grand\"/>\r\n"
                               "\t<info name=\"ShortName\" value=\"GP\"/>\r\n"
                               "\t<info name=\"Website\" value=\"https://example.org/?a=1&amp;b=2\"/>\r\n"
                               "\t<info name=\"GUID\" value=\"") +
                       kGuidA + "\"/>\r\n</ArchiveInfo>\r\n");
    Held<ArchiveInfo> back(readArchiveDescription(*archive.get()));
    ASSERT_TRUE(back);
    // A text that was left out of the file reads back as empty, so omitting it loses nothing.
    EXPECT_EQ(text(*back.get(), "Comment"), "");
}

TEST_F(ArchiveInfoTest, TooLongTextFailsTheWriteInsteadOfVanishing)
{
    ArchiveInfo info;
    info.setAttribute("GUID", kGuidA);
    info.setAttribute("FriendlyName", "Long");
    info.setAttribute("ShortName", "L");
    // Escaped as &amp;, each of the 3000 characters takes five bytes, which makes 15000 bytes for
    // this one value.
    info.setAttribute("Comment", std::string(3000, '&').c_str());
    // Preset to true, so only a write that reports failure can satisfy the check; a failed create
    // would leave it true.
    bool written = true;
    Held<ArchiveInfo> back(roundTrip(info, &written));
    EXPECT_FALSE(written);
}

TEST_F(ArchiveInfoTest, ParsingAcceptsOnlyValidDescriptionsInsideTheRoot)
{
    struct Case
    {
        const char* label;
        std::string xml;
        bool valid;
    };
    // This valid text is the base for several cases: taken whole, cut in half, and placed behind
    // thousands of open elements.
    const std::string good = descriptionXml(kGuidA, "Friendly", "Short");
    // A description counts only if FriendlyName, ShortName and a braced GUID all stand inside an
    // open ArchiveInfo element. The second and third cases hold all three entries, but before the
    // root opens or after it closes. The last case shows that foreign elements, and children of an
    // info element, do no harm.
    const Case cases[] = {
        {"plain", good, true},
        {"info outside the root",
         std::string("<info name=\"FriendlyName\" value=\"F\"/><info name=\"ShortName\" value=\"S\"/>"
                     "<info name=\"GUID\" value=\"") + kGuidA + "\"/><ArchiveInfo></ArchiveInfo>",
         false},
        {"after the root closed",
         std::string("<Doc><ArchiveInfo/><info name=\"FriendlyName\" value=\"F\"/><info name=\"ShortName\" "
                     "value=\"S\"/><info name=\"GUID\" value=\"") + kGuidA + "\"/></Doc>",
         false},
        {"no guid", descriptionXml("", "Friendly", "Short"), false},
        {"unbraced guid", descriptionXml(kTokenA, "Friendly", "Short"), false},
        {"empty short name", descriptionXml(kGuidA, "Friendly", ""), false},
        {"truncated", good.substr(0, good.size() / 2), false},
        {"not xml", "\x01\x02garbage<<<>>>", false},
        {"empty", "", false},
        {"deep nesting", std::string(50000, '<'), false},
        {"other elements around",
         std::string("<ArchiveInfo><Extra>text</Extra><info name=\"FriendlyName\" value=\"F\"><x/></info>"
                     "<info name=\"ShortName\" value=\"S\"/><info name=\"GUID\" value=\"") + kGuidA +
             "\"/></ArchiveInfo>",
         true},
    };
    for (const Case& c : cases) {
        Held<ArchiveInfo> info(parseText(c.xml));
        EXPECT_EQ(bool(info), c.valid) << c.label;
    }
    // Deeply nested elements are refused without growing the stack.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // The complete description sits behind 5000 unclosed elements, 15000 characters of tags, so
    // the refusal cannot come from a missing entry.
    Held<ArchiveInfo> refused(parseText("<ArchiveInfo>" + deep + good));
    EXPECT_FALSE(refused);
}

TEST_F(ArchiveInfoTest, LaterEntriesWinAndUnknownOrEmptyOnesAreIgnored)
{
    // Traced through: "Second" replaces "First", the empty ShortName leaves "S" in place, and
    // "junk" does not replace the valid GUID. The entry without a name and the one with an unknown
    // name do not make the description invalid.
    const std::string xml = std::string("<ArchiveInfo><info name=\"FriendlyName\" value=\"First\"/>"
                                        "<info name=\"FriendlyName\" value=\"Second\"/>"
                                        "<info name=\"ShortName\" value=\"S\"/><info name=\"ShortName\" value=\"\"/>"
                                        "<info name=\"Colour\" value=\"red\"/><info value=\"orphan\"/>"
                                        "<info name=\"GUID\" value=\"") +
                            kGuidA + "\"/><info name=\"GUID\" value=\"junk\"/></ArchiveInfo>";
    Held<ArchiveInfo> info(parseText(xml));
    ASSERT_TRUE(info);
    EXPECT_EQ(text(*info.get(), "FriendlyName"), "Second");
    EXPECT_EQ(text(*info.get(), "ShortName"), "S");
    EXPECT_EQ(text(*info.get(), "GUID"), kGuidA);
    // Asking for an unknown key gives an empty text, not an error.
    EXPECT_EQ(text(*info.get(), "Colour"), "");
}

TEST_F(ArchiveInfoTest, NullIdGivesZerosAndIsInvalid)
{
    ArchiveInfo info;
    // A new object already has a GUID text, made of zeros. Both names are set before isValid is
    // asked, so the zero id alone must be what makes it invalid.
    EXPECT_EQ(text(info, "GUID"), "{00000000-0000-0000-0000-000000000000}");
    info.setAttribute("FriendlyName", "F");
    info.setAttribute("ShortName", "S");
    EXPECT_FALSE(info.isValid());
    info.setAttribute("GUID", kGuidA);
    EXPECT_TRUE(info.isValid());
    FString token;
    // With false as second argument the id comes without braces and dashes, the form used as the
    // token in archive URLs.
    info.getGuidText(token, false);
    EXPECT_STREQ(token.text(), kTokenA);
}

TEST_F(ArchiveInfoTest, PicturesAreKeptAsTheirStoredBytes)
{
    const std::string file = dir.path() + "/pics.kvb";
    using namespace std::string_literals;
    // The s suffix makes a std::string of the full length; as a plain literal the text would end
    // at the embedded zero byte.
    const std::string png = "\x89PNG\r\n\x1a\n not decoded \0 bytes"s;
    ASSERT_TRUE(packArchive(file, dir.path() + "/src",
                            {{"archive.xml", descriptionXml(kGuidA, "Pics", "P")}, {"archive-icon.png", png}}));
    Held<FResourceArchive> archive(openArchive(file));
    ASSERT_TRUE(archive);
    Held<ArchiveInfo> info(readArchiveDescription(*archive.get()));
    ASSERT_TRUE(info);
    // The key is the entry name without its extension: "archive-icon.png" is found as
    // "archive-icon". A picture the archive does not have gives null.
    EXPECT_EQ(info->findResourceData("archive-image"), nullptr);
    FMemoryStream* icon = info->findResourceData("archive-icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon->getData()), size_t(icon->getSize())), png);
    EXPECT_NE(info->getModifiedTime().getSeconds(), 0);

    // Written into a new archive, the icon is the same file again.
    Held<ArchiveInfo> back(roundTrip(*info.get()));
    ASSERT_TRUE(back);
    FMemoryStream* again = back->findResourceData("archive-icon");
    ASSERT_TRUE(again);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again->getData()), size_t(again->getSize())), png);
}

TEST_F(ArchiveInfoTest, AttributesKeepEveryFieldAndSignedCategories)
{
    FNPath path("/content/lib.kvb", kPathFile);
    ArchiveInfo info(&path);
    info.setAttribute("GUID", kGuidA);
    info.setAttribute("FriendlyName", "Friendly");
    info.setAttribute("ShortName", "Short");
    info.setAttribute("Comment", "a <comment>");
    info.setModifiedTime(CmTime(123456789));
    info.addCategory({2, 1});
    info.addCategory({-1, -1});
    // Repeats the first category; the list below must still count two items.
    info.addCategory({2, 1});
    const char bytes[] = "icon";
    auto* data = new FMemoryStream();
    // Four bytes, without the literal's terminating zero, so the restored data compares equal to
    // "icon".
    data->write(bytes, 4);
    info.setResource(new ArchiveResource("archive-icon", data), true);
    // Drops the test's own reference. The data has to live on through the resource, because
    // storeAttributes still needs it.
    data->removeReference();

    Held<FAttributes> attributes(new FAttributes());
    ASSERT_TRUE(info.storeAttributes(*attributes.get()));
    EXPECT_EQ(attributes->countListItems("categories"), 2);
    int64_t first = 0, second = 0;
    attributes->resetListCursor("categories");
    ASSERT_TRUE(attributes->nextInt("categories", first));
    ASSERT_TRUE(attributes->nextInt("categories", second));
    // A category is stored as one number, the first part times 65536 plus the second: 2 * 65536 +
    // 1 = 131073, and -1 * 65536 - 1 = -65537. Negative parts must survive this, as the restored
    // list below shows.
    EXPECT_EQ(first, 131073);
    EXPECT_EQ(second, -65537);
    // The reads above moved the list's cursor, so it is rewound before restoreAttributes reads the
    // same object.
    attributes->resetAllCursors();

    ArchiveInfo back;
    ASSERT_TRUE(back.restoreAttributes(*attributes.get()));
    for (const char* key : {"FriendlyName", "ShortName", "Comment", "GUID", "Path"})
        EXPECT_EQ(text(back, key), text(info, key)) << key;
    EXPECT_EQ(back.getModifiedTime().getSeconds(), 123456789);
    ASSERT_TRUE(back.getCategories());
    EXPECT_EQ(*back.getCategories(), (std::vector<VsPatchCategory>{{2, 1}, {-1, -1}}));
    FMemoryStream* icon = back.findResourceData("archive-icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon->getData()), size_t(icon->getSize())), "icon");
}

TEST_F(ArchiveInfoTest, CategoryQueryWithBit15MatchesAnySubCategory)
{
    ArchiveInfo info;
    info.addCategory({3, 7});
    // Only bit 15 is set in the second part, which makes it a wildcard: it matches the stored 7,
    // while a plain 5 does not. The first part must still be equal, so 4 fails even with the
    // wildcard.
    EXPECT_TRUE(info.hasCategory({3, int16_t(0x8000)}));
    EXPECT_TRUE(info.hasCategory({3, 7}));
    EXPECT_FALSE(info.hasCategory({3, 5}));
    EXPECT_FALSE(info.hasCategory({4, int16_t(0x8000)}));
}

TEST_F(ArchiveInfoTest, CloneOwnsItsOwnCategoriesAndResources)
{
    FNPath path("/content/lib.kvb", kPathFile);
    Held<ArchiveInfo> info(new ArchiveInfo(&path));
    info->addCategory({5, 2});
    // A resource may carry no data; it is still counted and cloned.
    info->setResource(new ArchiveResource("archive-image", nullptr), true);
    {
        Held<ArchiveInfo> copy(static_cast<ArchiveInfo*>(info->clone()));
        ASSERT_TRUE(copy);
        // Changes only the copy. The original must keep its single category, both now and after
        // the copy is destroyed at the end of the block.
        copy->addCategory({6, 0});
        EXPECT_EQ(info->getCategories()->size(), 1u);
        EXPECT_EQ(copy->getResources().count(), 1);
    }
    EXPECT_TRUE(info->hasCategory({5, 2}));
    EXPECT_EQ(text(*info.get(), "Path"), "/content/lib.kvb");
}

TEST_F(ArchiveInfoTest, ExportDescriptionTakesNameAndTemplate)
{
    FNPath path("/out/My Library.kvb", kPathFile);
    ArchiveInfo templateInfo;
    templateInfo.setAttribute("ShortName", "Pre-");
    templateInfo.setAttribute("Manufacturer", "Maker & Co");
    ArchiveInfo info(&path);
    // The friendly name is the file name without folder and extension. The template's short name
    // acts as a prefix, "Pre-" + "My Library", and its manufacturer is taken over as it is.
    info.initForExport(&templateInfo);
    EXPECT_EQ(text(info, "FriendlyName"), "My Library");
    EXPECT_EQ(text(info, "ShortName"), "Pre-My Library");
    EXPECT_EQ(text(info, "Manufacturer"), "Maker & Co");
    // No GUID was set here, and a zero id would be invalid, so initForExport must have supplied
    // one.
    EXPECT_TRUE(info.isValid());

    ArchiveInfo unnamed;
    // Without a path there is no file name to use, and a null template is allowed; both names fall
    // back to "Noname".
    unnamed.initForExport(nullptr);
    EXPECT_EQ(text(unnamed, "FriendlyName"), "Noname");
    EXPECT_EQ(text(unnamed, "ShortName"), "Noname");
}

} // namespace
