// The compiled-skin cache: its bytes for a small description, a skin built
// from the cache showing what the same skin shows from its XML, the caches
// that are stale or damaged and so not used, and the cache file written
// whole or not at all.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/skin/FXmlTreeParser.h"
#include "framework/gui/skin/UICompiledSkin.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FResourceArchive.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace uicompiledskintest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Gives up the one reference a Description holds. The parse and load functions used here hand back
// a raw pointer that the caller must release, so wrapping it at once keeps an ASSERT that leaves a
// test early from leaking it.
struct Released
{
    void operator()(UIDescription* d) const
    {
        if (d)
            d->release();
    }
};
using Description = std::unique_ptr<UIDescription, Released>;

// Appends the low byte first, so the version 0x100B becomes 0B 10 00 00.
void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Builds a text record: a length that counts the closing zero, the characters, then the zero. "G"
// becomes 02 00 00 00 'G' 00.
void putText(Bytes& b, const std::string& text)
{
    // An empty text is the length 0 alone, without a closing zero, not a length of 1 followed by
    // one.
    if (text.empty())
        return put32(b, 0);
    put32(b, uint32_t(text.size() + 1));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

// Builds what every node record begins with: tag, kind, name and a second text that is empty in
// these tests. With an empty name that is four fields of 4 bytes, so the child count of the header
// node lies 16 bytes after its start. The damage table relies on this.
void putNodeStart(Bytes& b, int32_t kind, const std::string& name)
{
    b.insert(b.end(), {'N', 'O', 'D', 'E'});
    put32(b, uint32_t(kind));
    putText(b, name);
    putText(b, "");
}

// Copies the bytes out, so they stay valid after the stream is gone.
Bytes bytesOf(const FMemoryStream& stream)
{
    return Bytes(stream.getData(), stream.getData() + stream.getSize());
}

// Runs the reader over a private copy of the bytes and returns null when they are refused. The
// copy and the stream end with this call, so whatever the tests look at afterwards, such as bitmap
// pixels, has to be held by the description itself.
Description readBytes(Bytes bytes, bool headerOnly = false)
{
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    UICompiledSkinReader reader(stream);
    return Description(readCompiledSkin(reader, headerOnly));
}

// The tree can only be detached after parsing. A parse error is recorded as a test failure with
// the parser's text, but does not stop the caller.
Description parse(const std::string& text)
{
    FXmlTreeParser parser(text.data(), int32_t(text.size()));
    EXPECT_TRUE(parser.parse()) << parser.getErrorText();
    return Description(parser.detachTree(true));
}

// A skin with an info, a 2 x 2 bitmap (its pixels given, as a loaded file
// would give them) and a colour.
Description smallDescription()
{
    Description d = parse("<skin><header><info name='Skin-Name' value='G'/></header>"
                          "<resources><bitmap name='b' path='b.bmp'/></resources>"
                          "<scheme><color name='c' value='#102030'/></scheme></skin>");
    auto* element = dynamic_cast<UIBitmapElement*>(d->findBitmapResource("b"));
    EXPECT_TRUE(element);
    auto* bitmap = new UDIBitmap(UPoint(2, 2), 32, nullptr);
    // 2 x 2 pixels of 4 bytes make 16 bytes. They run from 1 to 16, all different, so a swapped or
    // shifted byte shows in the comparison.
    for (int32_t i = 0; i < 16; ++i)
        bitmap->getPixels()[i] = uint8_t(i + 1);
    element->setBitmap(bitmap);
    // Drops the reference from new. The element must hold its own by now, because the pixels are
    // written out later.
    bitmap->removeReference();
    return d;
}

// Resources, scheme entries and a template of several kinds, with a row and
// a variant: the cache's records of the views and their structure.
Description viewsDescription()
{
    // The template has five direct children: row, variant, switch, text and decor. The image and
    // the label belong to the row and the knob to the variant. The round trip test counts on these
    // numbers.
    return parse(
        "<skin><header><info name='Skin-Name' value='V'/><include file='a.xml'/></header>"
        "<resources><filmstrip name='f' path='f.bmp' framecount='2'/><collection name='c'>"
        "<bitmap name='in' path='in.bmp'/></collection><animation name='a' bitmap='f' mode='repeat'/>"
        "<shape name='s'><area bitmap='f' offset='1,2' attach='all'/></shape></resources>"
        "<scheme><color name='c' value='#102030'/><size name='margin' value='3'/>"
        "<font name='f' face='Sans' size='10' style='bold'/></scheme>"
        "<template name='t' size='0,0,120,80'><row margin='2'><image bitmap='f' size='0,0,4,3'/>"
        "<label title='L' size='0,0,40,16'/></row><variant condition='x'><knob name='k' size='0,0,20,20'/>"
        "</variant><switch name='s' bitmap='f' size='0,0,10,10'/><text name='t' size='0,0,30,12'/>"
        "<decor style='solidrect' bgcolor='#FF0000' size='0,0,5,5'/></template></skin>");
}

// Writes to memory with the same function that fills the cache file, but without the record of the
// skin file that saving adds at the end.
Bytes compiled(UIDescription& description)
{
    FMemoryStream stream;
    EXPECT_TRUE(writeCompiledSkin(stream, description));
    return bytesOf(stream);
}

// Where the header section's first node starts: after the signature, the
// version, the language and the section tag.
size_t headerNodeOffset()
{
    // 12 is 4 bytes each for the signature, the version and the language's length. Then come the
    // language with its closing zero and the 4 byte section tag: a two letter language gives 12 +
    // 2 + 1 + 4 = 19. The language must not be empty, as an empty text has no closing zero.
    return 12 + std::strlen(UTranslationTable::instance().getLanguage()) + 1 + 4;
}

// Gives each test its own home and skin folders. The temporary folders are members, so they exist
// before SetUp registers the standard folders and are removed only after TearDown has unregistered
// them.
class CompiledSkin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FResourceArchive::registerFileType();
        // The process id in the name keeps test processes that run at the same time apart.
        ASSERT_TRUE(registerStandardFolders(("CompiledSkinTest" + std::to_string(getpid())).c_str()));
        FString folder;
        ASSERT_TRUE(getStandardFolderText(kFolderUserData, folder));
        userFolder = folder.text();
    }
    void TearDown() override { unregisterStandardFolders(); }

    // Returns the full path of the cache for a skin file, which need not exist, since the name is
    // made from the path alone. The path object is released here; without one the result is an
    // empty text and a recorded failure.
    std::string cacheFileOf(const std::string& skin)
    {
        FNPath* path = getCompiledSkinPath(FNPath(skin.c_str(), kPathFile));
        EXPECT_TRUE(path);
        FString text;
        if (path) {
            path->getFullPath(text);
            path->release();
        }
        return text.text();
    }
    // A folder skin whose description includes a second file.
    std::string writeSkin()
    {
        // Each file brings one template, Main or Part, so a test can tell whether the include was
        // merged in.
        const std::string folder = dir.path() + "/skin";
        fs::create_directories(folder);
        testsupport::writeFile(folder + "/skin.xml",
                               "<skin><header><info name='Skin-Name' value='Folder'/><include file='parts.xml'/>"
                               "</header><template name='Main' size='0,0,10,10'/></skin>");
        testsupport::writeFile(folder + "/parts.xml", "<skin><template name='Part' size='0,0,10,10'/></skin>");
        return folder + "/skin.xml";
    }
    // Negative seconds lie in the past. Setting times outright spares the tests from sleeping and
    // from depending on how finely the file system records time.
    static void setTime(const std::string& path, int secondsFromNow)
    {
        fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    std::string userFolder;
};

TEST_F(CompiledSkin, CacheNamesHashTheSkinsFolder)
{
    // With 'C' as 67 and ':' as 58, this is (67 + 5000) * 4 + 58 + 5000 = 20268 + 5058 = 25326. A
    // change to the hash would give every existing cache another name.
    EXPECT_EQ(hashCompiledSkinFolder("C:"), 25326u);
    EXPECT_EQ(hashCompiledSkinFolder(""), 0u);
    // Bytes above 127 count as negative.
    EXPECT_EQ(hashCompiledSkinFolder("\xE9"), uint32_t(-23 + 5000));

    FNPath skin("/opt/skins/Blue/skin.xml", kPathFile);
    char expected[64];
    // The name is the folder's hash as eight hex digits, then the skin's file name, so two skin
    // files in one folder get separate caches.
    std::snprintf(expected, sizeof expected, "%08X_skin.xml.compiled",
                  hashCompiledSkinFolder(skin.getFolderString().text()));
    const std::string cache = cacheFileOf("/opt/skins/Blue/skin.xml");
    EXPECT_EQ(cache, userFolder + "/Compiled Skins/" + expected);
    // Same name, another folder: another cache.
    EXPECT_NE(cacheFileOf("/opt/skins/Red/skin.xml"), cache);
}

TEST_F(CompiledSkin, GoldenBytesOfASmallDescription)
{
    // The expected bytes are put together by hand with the helpers above, not with the writer's
    // own functions, so a change of the format cannot pass unnoticed by changing both sides.
    Description d = smallDescription();
    Bytes expected = {'U', 'I', 'D', 'C', 0x0B, 0x10, 0, 0};
    putText(expected, UTranslationTable::instance().getLanguage());
    expected.insert(expected.end(), {'S', 'H', 'D', 'R'});
    putNodeStart(expected, UITag::kHeader, "");
    // The header's child count, for the one info that follows.
    put32(expected, 1);
    putNodeStart(expected, UITag::kInfo, "Skin-Name");
    putText(expected, "G");
    put32(expected, 0);
    expected.insert(expected.end(), {'R', 'S', 'R', 'C'});
    // The resources section has no node of its own: its tag is followed directly by the number of
    // resources, while the header and the scheme each start with a node.
    put32(expected, 1);
    putNodeStart(expected, UITag::kBitmap, "b");
    putText(expected, "b.bmp");
    put32(expected, 0);                                          // no mask
    expected.insert(expected.end(), {0xFF, 0xFF});               // no alpha
    expected.insert(expected.end(), {'R', 'B', 'M', 'P'});       // the image follows
    // The length 20 is the 16 pixel bytes plus 4. It is not the distance to the child count, which
    // is 21: the byte for raw, 16 pixel bytes and four zeros.
    for (uint32_t v : {2u, 2u, 32u, 16u + 4u})                   // width, height, depth, block length
        put32(expected, v);
    expected.push_back(0);                                       // raw
    for (int i = 1; i <= 16; ++i)
        expected.push_back(uint8_t(i));
    put32(expected, 0);                                          // the four bytes after the block
    put32(expected, 0);                                          // the bitmap's child count
    expected.insert(expected.end(), {'S', 'C', 'H', 'M'});
    putNodeStart(expected, UITag::kScheme, "");
    put32(expected, 1);
    putNodeStart(expected, UITag::kColor, "c");
    // #102030 takes six bytes, a zero before each channel's value. The low byte first order of the
    // integers does not hold here.
    expected.insert(expected.end(), {0, 0x10, 0, 0x20, 0, 0x30});
    put32(expected, 0);
    put32(expected, 0);                                          // no templates

    const Bytes bytes = compiled(*d);
    EXPECT_EQ(bytes, expected);

    // Read back, the description writes the same bytes: the bitmap came
    // with its pixels.
    Description back = readBytes(bytes);
    ASSERT_TRUE(back);
    auto* element = dynamic_cast<UIBitmapElement*>(back->findBitmapResource("b"));
    ASSERT_TRUE(element);
    auto* bitmap = dynamic_cast<UDIBitmap*>(element->getBitmap());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->getPixels()[15], 16);
    FString name;
    EXPECT_TRUE(back->getHeaderInfo("Skin-Name", name));
    EXPECT_STREQ(name.text(), "G");
    // Writing the read description again also compares the fields that are not asked for one by
    // one.
    EXPECT_EQ(compiled(*back), bytes);

    // Only the header, when that is all that is asked for.
    Description header = readBytes(bytes, true);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->getHeaderInfo("Skin-Name", name));
    // The bitmap is in these bytes, so not finding it shows that reading ended with the header.
    EXPECT_EQ(header->findBitmapResource("b"), nullptr);
}

TEST_F(CompiledSkin, TemplatesAndResourcesComeBackAsTheyWereWritten)
{
    Description d = viewsDescription();
    const Bytes bytes = compiled(*d);
    Description back = readBytes(bytes);
    ASSERT_TRUE(back);
    // Equal bytes cover each field the writer stores. The checks below add that the nodes were
    // rebuilt as the right kinds and in their order, not just carried through.
    EXPECT_EQ(compiled(*back), bytes);
    UIElement* t = back->findTemplate("t");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->countChildren(), 5);
    EXPECT_EQ(t->getChild(0)->getTag(), UITag::kRow);
    EXPECT_EQ(t->getChild(0)->countChildren(), 2);
    EXPECT_EQ(t->getChild(1)->getTag(), UITag::kVariant);
    EXPECT_TRUE(back->findBitmapResource("f"));
    UColor colour;
    EXPECT_TRUE(back->findColor("c", colour));
}

TEST_F(CompiledSkin, DamagedCachesAreRefused)
{
    Description d = smallDescription();
    const Bytes good = compiled(*d);
    // The undamaged bytes must be accepted first, otherwise the refusals below would prove
    // nothing.
    ASSERT_TRUE(readBytes(good));
    const size_t node = headerNodeOffset();
    // Each entry overwrites four bytes at one offset. In the header node the tag is at 0, the kind
    // at 4, the two empty texts at 8 and 12, and the child count at 16. The first value,
    // 0x43444956, turns "UIDC" into "VIDC". For the missing child the count says 2, so the reader
    // meets the tag of the resources where the second node should start.
    struct Damage
    {
        const char* what;
        size_t at;
        uint32_t value;
    } damages[] = {
        {"another signature", 0, 0x43444956},
        {"the first version of the records", 4, 0x100A},
        {"another language", 12, uint32_t(good[12] ^ 0x01) | uint32_t(good[13]) << 8 | uint32_t(good[14]) << 16
                                     | uint32_t(good[15]) << 24},
        {"no node tag", node, 0x45444F4F},
        {"a kind beyond the table", node + 4, 93},
        {"a kind without element", node + 4, uint32_t(UITag::kFontResource)},
        {"an info in the header's place", node + 4, uint32_t(UITag::kInfo)},
        {"a child count beyond the bytes", node + 16, 1000000},
        {"a negative child count", node + 16, 0xFFFFFFFFu},
        {"a missing child", node + 16, 2},
    };
    for (const Damage& damage : damages) {
        Bytes bytes = good;
        // Low byte first, as the cache stores its integers.
        for (int i = 0; i < 4; ++i)
            bytes[damage.at + i] = uint8_t(damage.value >> (8 * i));
        EXPECT_FALSE(readBytes(bytes)) << damage.what;
    }
    // The resources count beyond the bytes.
    Bytes counted = good;
    const size_t resources = std::search(counted.begin(), counted.end(), std::begin("RSRC"), std::end("RSRC") - 1)
                             - counted.begin();
    // The count follows the 4 byte tag. Setting its two low bytes turns 1 into 0xFFFF, 65535
    // resources, far more than the remaining bytes could hold.
    counted[resources + 4] = 0xFF;
    counted[resources + 5] = 0xFF;
    EXPECT_FALSE(readBytes(counted));
    // Cut anywhere, the cache is refused.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(readBytes(Bytes(good.begin(), good.begin() + long(cut)))) << "cut at " << cut;
}

TEST_F(CompiledSkin, NodesNestAsDeepAsTheXmlReaderLetsElementsNestAndNeverHoldARoot)
{
    // Writes a cache with a single resource: a chain of collections, depth nodes long, that ends
    // in a node of the given kind.
    auto nested = [](int32_t depth, int32_t innermost = UITag::kCollection) {
        FMemoryStream stream;
        stream.writeInt32(kCompiledSkinSignature);
        stream.writeInt32(kCompiledSkinVersion);
        writeElementString(stream, FString(UTranslationTable::instance().getLanguage()));
        // A zero in the place of a section's tag leaves that section out, here the header. The
        // first of the two zeros at the end does the same for the scheme, and the second says
        // there are no templates.
        stream.writeInt32(0);
        stream.writeInt32(kCompiledSkinResourcesTag);
        stream.writeInt32(1);
        for (int32_t i = 0; i < depth; ++i) {
            stream.writeInt32(kCompiledSkinNodeTag);
            stream.writeInt32(i + 1 < depth ? UITag::kCollection : innermost);
            stream.writeInt32(0);
            stream.writeInt32(0);
            // Each node announces one child except the innermost, so the chain is complete and
            // only its depth or its last kind can be the reason for a refusal.
            stream.writeInt32(i + 1 < depth ? 1 : 0);
        }
        stream.writeInt32(0);
        stream.writeInt32(0);
        return bytesOf(stream);
    };
    EXPECT_TRUE(readBytes(nested(kMaxCompiledSkinDepth)));
    // One level past the limit is refused, which pins the limit exactly.
    EXPECT_FALSE(readBytes(nested(kMaxCompiledSkinDepth + 1)));
    // At 20 bytes a level this is only about 2 MB, so the size of a cache says little about how
    // deep it nests. A reader that went down level by level without a limit could run out of
    // stack.
    EXPECT_FALSE(readBytes(nested(100000)));
    // A document root inside the tree would leave its elements without a description.
    EXPECT_TRUE(readBytes(nested(3, UITag::kShape)));
    // The same chain was just accepted with a shape at its end, so it is the kind that is refused
    // here.
    EXPECT_FALSE(readBytes(nested(3, UITag::kSkin)));
}

TEST_F(CompiledSkin, StaleCachesAreRebuilt)
{
    const std::string skin = writeSkin();
    const FNPath skinPath(skin.c_str(), kPathFile);
    UIWizard wizard;
    ASSERT_TRUE(wizard.loadSkinFromPath(skinPath));
    // Both source files get their times before the cache is saved, because the cache records the
    // skin file as it is at that moment. Changing the time afterwards would make the cache stale
    // from the start.
    setTime(skin, -100);
    setTime(dir.path() + "/skin/parts.xml", -100);
    ASSERT_TRUE(saveCompiledSkin(*wizard.getDescription(), skinPath));
    const std::string cache = cacheFileOf(skin);
    // Later than both sources at -100, but earlier than the time 0 the cases below use for a
    // change.
    setTime(cache, -50);

    Description fresh(loadCompiledSkin(skinPath, false));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->findTemplate("Main"));
    EXPECT_TRUE(fresh->findTemplate("Part"));
    // Bound to the skin's files, as a description read from them.
    EXPECT_TRUE(fresh->getArchive());

    // With the cache at -50, a file at 0 is newer than it. A skin file at -200 is older than the
    // cache and would pass a test for newer files, so it is caught only by comparing with the
    // recorded time.
    struct Case
    {
        const char* what;
        std::string file;
        int secondsFromNow;
    } cases[] = {
        {"the skin file changed after the cache", skin, 0},
        {"the skin file came back with an older time", skin, -200},
        {"an include changed after the cache", dir.path() + "/skin/parts.xml", 0},
    };
    for (const Case& c : cases) {
        const auto kept = fs::last_write_time(c.file);
        setTime(c.file, c.secondsFromNow);
        EXPECT_FALSE(Description(loadCompiledSkin(skinPath, false))) << c.what;
        // Asking for less must not skip the check: a header from a stale cache is refused as well.
        EXPECT_FALSE(Description(loadCompiledSkin(skinPath, true))) << c.what;
        fs::last_write_time(c.file, kept);
        // With the old time back, the same cache is used again. So the time alone caused the
        // refusal, and refusing a cache does not delete it.
        EXPECT_TRUE(Description(loadCompiledSkin(skinPath, false))) << c.what;
    }
    // Another size at the same time: another file.
    {
        const auto kept = fs::last_write_time(skin);
        const std::string text = testsupport::readFile(skin);
        // One more space changes the size and leaves the XML's meaning alone. With the time put
        // back, only the size can give the change away.
        testsupport::writeFile(skin, text + " ");
        fs::last_write_time(skin, kept);
        EXPECT_FALSE(Description(loadCompiledSkin(skinPath, false)));
        testsupport::writeFile(skin, text);
        fs::last_write_time(skin, kept);
        EXPECT_TRUE(Description(loadCompiledSkin(skinPath, false)));
    }

    // Made under another language: not used.
    std::string bytes = testsupport::readFile(cache);
    // Byte 12 is the first letter of the language, after signature, version and length. Flipping
    // one bit keeps the length, so everything behind it still lines up.
    bytes[12] = char(bytes[12] ^ 0x01);
    testsupport::writeFile(cache, bytes);
    // Writing the file gave it a new time; this restores the one under which it was accepted
    // before.
    setTime(cache, -50);
    EXPECT_FALSE(Description(loadCompiledSkin(skinPath, false)));

    // No cache, or no skin file: nothing.
    fs::remove(cache);
    EXPECT_FALSE(Description(loadCompiledSkin(skinPath, false)));
    EXPECT_FALSE(Description(loadCompiledSkin(FNPath((dir.path() + "/none/skin.xml").c_str(), kPathFile), false)));
}

// A skin read from its cache, as every start after the first reads it, puts
// its named colours into the scheme as the skin file itself does.
TEST_F(CompiledSkin, TheCacheKeepsTheSkinsNamedColoursInTheScheme)
{
    const std::string folder = dir.path() + "/coloured";
    fs::create_directories(folder);
    const std::string skin = folder + "/skin.xml";
    testsupport::writeFile(skin, "<skin><scheme><color name='panelText' value='#C3C9D1'/></scheme>"
                                 "<template name='Main' size='0,0,10,10'/></skin>");
    // Puts the skin file well before the cache that the first pass is about to write.
    setTime(skin, -100);
    auto* scheme = new UScheme;
    UScheme* previous = UScheme::getDefault();
    // Keeps the old default scheme alive while another takes its place, so that it can be put back
    // at the end.
    if (previous)
        previous->addRef();
    UScheme::setDefault(scheme);
    // The default now holds the scheme, so the reference from new can go.
    scheme->release();
    // The order matters: the first pass finds no cache, reads the XML and leaves a cache behind,
    // which the second pass then loads.
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "from the cache" : "from the skin file");
        UIWizard wizard;
        ASSERT_TRUE(wizard.loadSkinFromPathCached(FNPath(skin.c_str(), kPathFile)));
        EXPECT_EQ(wizard.wasLoadedFromCache(), cached);
        UColor color, expected;
        ASSERT_TRUE(UScheme::getDefault()->findNamedColor("panelText", color));
        ASSERT_TRUE(UColor::parse("#C3C9D1", expected));
        EXPECT_TRUE(color == expected);
    }
    UScheme::setDefault(previous);
    if (previous)
        previous->release();
}

TEST_F(CompiledSkin, SkinsWhoseFoldersShareACacheNameKeepTheirOwnDescriptions)
{
    // 4 x 'e' + 16 x 'a' equals 4 x 'a' + 16 x 'b': one hash, one cache file.
    const std::string a = dir.path() + "/ae", b = dir.path() + "/ba";
    // In numbers, 404 + 1552 and 388 + 1568 both make 1956. The rest of the two paths is the same,
    // including the closing slash.
    ASSERT_EQ(hashCompiledSkinFolder((a + "/").c_str()), hashCompiledSkinFolder((b + "/").c_str()));
    for (const auto& [folder, name] : {std::pair{a, "Left"}, std::pair{b, "Right"}}) {
        fs::create_directories(folder);
        testsupport::writeFile(folder + "/skin.xml",
                               std::string("<skin><template name='") + name + "' size='0,0,10,10'/></skin>");
    }
    const FNPath left((a + "/skin.xml").c_str(), kPathFile), right((b + "/skin.xml").c_str(), kPathFile);
    ASSERT_EQ(cacheFileOf(a + "/skin.xml"), cacheFileOf(b + "/skin.xml"));
    UIWizard wizard;
    ASSERT_TRUE(wizard.loadSkinFromPath(left));
    ASSERT_TRUE(saveCompiledSkin(*wizard.getDescription(), left));
    // A cache file does exist under the name the right skin would use, but it was made from the
    // left one. Accepting it would show the templates of another skin.
    EXPECT_FALSE(Description(loadCompiledSkin(right, false)));
    // Refusing it for the right skin has left it usable for its owner.
    Description own(loadCompiledSkin(left, false));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->findTemplate("Left"));
}

TEST_F(CompiledSkin, AFailedWriteLeavesNoFile)
{
    const std::string skin = writeSkin();
    const FNPath skinPath(skin.c_str(), kPathFile);
    Description d = smallDescription();

    // A stream that takes fewer bytes than the cache needs.
    Bytes small(40);
    FMemoryStream full(small.data(), int32_t(small.size()));
    // Running out of room must be reported, so that a cache cut short is never taken for a
    // finished one.
    EXPECT_FALSE(writeCompiledSkin(full, *d));

    // The cache folder cannot be made: false, and no file anywhere.
    testsupport::writeFile(userFolder + "/Compiled Skins", "in the way");
    EXPECT_FALSE(saveCompiledSkin(*d, skinPath));
    fs::remove(userFolder + "/Compiled Skins");

    // The description here was not read from this skin file. The path only decides the cache's
    // name and which file is recorded as its source.
    ASSERT_TRUE(saveCompiledSkin(*d, skinPath));
    const std::string cache = cacheFileOf(skin);
    const std::string first = testsupport::readFile(cache);
    // The description, then the record of the skin file it was made from.
    const Bytes written = compiled(*d);
    ASSERT_GT(first.size(), written.size());
    // The record comes after the description, so the front of the file is byte for byte what the
    // writer gives in memory.
    EXPECT_EQ(Bytes(first.begin(), first.begin() + long(written.size())), written);
    EXPECT_EQ(first.substr(first.size() - 4), "SRCE");
    // The file is replaced whole, and nothing else is left in the folder.
    ASSERT_TRUE(saveCompiledSkin(*d, skinPath));
    // A temporary file left over from either save would raise the count to 2.
    int32_t files = 0;
    for (const auto& entry : fs::directory_iterator(userFolder + "/Compiled Skins"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

// Not a test: writes the seeds of the cache reader's fuzz target. Each is a
// zero byte and a cache after its language, or a one byte and a whole file.
TEST_F(CompiledSkin, DISABLED_WriteFuzzSeeds)
{
    const std::string folder = testsupport::sourcePath("fuzz/corpus/CompiledSkin");
    fs::create_directories(folder);
    // The offset just behind the language, where the header's section tag starts.
    const size_t body = headerNodeOffset() - 4;
    // Form 0 drops everything up to and including the language, so such a seed does not depend on
    // the language it was made under. Form 1 keeps the bytes whole.
    auto seed = [&](const char* name, uint8_t form, const Bytes& bytes) {
        std::string text(1, char(form));
        text.append(bytes.begin() + long(form == 0 ? body : 0), bytes.end());
        testsupport::writeFile(folder + "/" + name, text);
    };
    Description small = smallDescription();
    const Bytes smallBytes = compiled(*small);
    seed("small", 0, smallBytes);
    seed("whole-file", 1, smallBytes);
    Bytes old = smallBytes;
    // The low byte of the version, which turns 0x100B into 0x100A.
    old[4] = 0x0A;
    seed("first-version", 1, old);
    Description views = viewsDescription();
    seed("views", 0, compiled(*views));
    // The front part is kept although seed cuts it off again, so that the same cut fits every seed
    // of form 0.
    Bytes deep(smallBytes.begin(), smallBytes.begin() + long(body));
    put32(deep, 0);
    deep.insert(deep.end(), {'R', 'S', 'R', 'C'});
    put32(deep, 1);
    // Each of the 300 collections announces a child, also the last one, after which the bytes end.
    for (int i = 0; i < 300; ++i) {
        putNodeStart(deep, UITag::kCollection, "");
        put32(deep, 1);
    }
    seed("deep", 0, deep);
}

// Built from the cache, a skin shows what it shows from its XML, also
// without the bitmap file the cache holds the pixels of.
class CompiledSkinScreen : public testskin::WizardFixture
{
protected:
    // The base fixture is set up first and taken down last, so the folders are registered only
    // while it is in place.
    void SetUp() override
    {
        WizardFixture::SetUp();
        FResourceArchive::registerFileType();
        ASSERT_TRUE(registerStandardFolders(("CompiledSkinScreen" + std::to_string(getpid())).c_str()));
    }
    void TearDown() override
    {
        unregisterStandardFolders();
        WizardFixture::TearDown();
    }
    platform::Bitmap shownTemplate(UIWizard& from)
    {
        // Both wizards are alive at the same time, so the one that is to build the view has to be
        // made current before each picture.
        UIWizard::setCurrent(&from);
        UView* content = from.createViewFromTemplate("t", nullptr, nullptr);
        EXPECT_TRUE(content);
        return shownInWindow(content);
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
};

TEST_F(CompiledSkinScreen, TheCacheShowsWhatTheXmlShows)
{
    const std::string folder = dir.path() + "/skin";
    fs::create_directories(folder);
    const std::string tile = testsupport::sourcePath("tests/fixtures/bitmaps/tile.bmp");
    fs::copy_file(tile, folder + "/tile.bmp");
    // Both bitmaps have the same picture, but only the tile's file is removed later. The strip's
    // stays in the folder.
    fs::copy_file(tile, folder + "/strip.bmp");
    testsupport::writeFile(folder + "/skin.xml",
                           "<skin><header><include file='parts.xml'/></header>"
                           "<resources><bitmap name='tile' path='tile.bmp'/>"
                           "<filmstrip name='strip' path='strip.bmp' framecount='1'/></resources>"
                           "<scheme><color name='paper' value='#336699'/></scheme></skin>");
    testsupport::writeFile(folder + "/parts.xml",
                           "<skin><template name='t' size='0,0,120,80'>"
                           "<image bitmap='tile' size='10,10,4,3'/><image bitmap='strip' size='20,10,4,3'/>"
                           "<decor style='solidrect' bgcolor='paper' size='60,10,20,10'/>"
                           "<label title='Cached' size='10,30,80,16'/></template></skin>");
    const FNPath skinPath((folder + "/skin.xml").c_str(), kPathFile);

    UIWizard fromXml;
    ASSERT_TRUE(fromXml.loadSkinFromPath(skinPath)) << fromXml.getErrorText().text();
    // The reference picture has to be taken while the tile's file is still there.
    const platform::Bitmap expected = shownTemplate(fromXml);
    ASSERT_TRUE(saveCompiledSkin(*fromXml.getDescription(), skinPath));
    // The tile's pixels now come from the cache alone.
    fs::remove(folder + "/tile.bmp");

    UIDescription* cached = loadCompiledSkin(skinPath, false);
    ASSERT_TRUE(cached);
    UIWizard fromCache;
    fromCache.setDescription(cached);
    // The wizard holds the description from here on, so the reference from loading is given up.
    cached->release();
    const platform::Bitmap image = shownTemplate(fromCache);

    EXPECT_EQ(differingPixels(image, expected), 0);
    // Both bitmaps, the colour and the text are there to compare.
    EXPECT_NE(expected.at(11, 11), expected.at(0, 0));
    // This point lies in the strip image, which covers 4 x 3 pixels from (20, 10), while (0, 0) is
    // bare background.
    EXPECT_NE(expected.at(21, 11), expected.at(0, 0));
    // Inside the decor, which spans 60 to 80 across and 10 to 20 down. Its colour is named in one
    // file and used in the other, so this also shows that the include finds the scheme. The mask
    // leaves out the top byte.
    EXPECT_EQ(expected.at(65, 15) & 0xFFFFFF, 0x336699u);
    // One bitmap covers 4 x 3 = 12 pixels and the decor 20 x 10 = 200, so more than these two must
    // have been drawn.
    EXPECT_GT(inkedPixels(expected, expected.at(0, 0)), 12 + 200);
}

} // namespace uicompiledskintest
