// File and place icons from a fixture icon theme and MIME glob list made in a
// temporary data folder: the desktop is asked once per file type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UIconBitmap.h"
#include "framework/gui/draw/UIconCache.h"
#include "platform/Paths.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ShellIcons.h"
#include "tests/support/TempHome.h"

namespace shellicons {

// Plain RGB without alpha. The themed icons differ in colour, so one pixel tells which file an
// icon came from.
constexpr uint32_t kRed = 0xE02020, kBlue = 0x2040E0, kYellow = 0xE0C040;

void writeText(const std::string& path, const char* text)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(path) << text;
}

void writeIcon(const std::string& path, int32_t size, uint32_t color)
{
    platform::Bitmap b(size, size);
    // The alpha byte is added here because the colour constants leave it 0, which would make the
    // icon fully transparent.
    b.fill(0xFF000000u | color);
    ASSERT_TRUE(platform::writePngFile(path, b));
}

// A data folder with a glob list and a small hicolor theme, in place of the
// system's for the length of a test.
class ShellIcons : public ::testing::Test
{
protected:
    // The order matters: the files are written first, then the old environment is saved and
    // replaced, and last the icon data is reset so that lookups read this folder.
    void SetUp() override
    {
        const std::string& d = data.path();
        // The folders must exist before the writes below, since opening an output stream does not
        // create them.
        ASSERT_TRUE(platform::makeFolders(d + "/mime") && platform::makeFolders(d + "/icons/hicolor/16x16/mimetypes") &&
                    platform::makeFolders(d + "/icons/hicolor/32x32/mimetypes") &&
                    platform::makeFolders(d + "/icons/hicolor/16x16/places"));
        // Each line is weight, type and glob, with an optional flag. The cs flag makes README
        // case-sensitive, while the other globs also match names in capitals.
        writeText(d + "/mime/globs2", "# weight:type:glob\n50:audio/x-wav:*.wav\n50:text/plain:*.txt\n"
                                      "50:audio/x-aiff:*.aif\n60:audio/x-aiff-c:*.aifc\n50:text/x-readme:README:cs\n");
        writeText(d + "/mime/generic-icons", "audio/x-aiff:audio-x-generic\n");
        writeText(d + "/icons/hicolor/index.theme",
                  "[Icon Theme]\nName=Hicolor\nDirectories=16x16/mimetypes,32x32/mimetypes,16x16/places\n\n"
                  "[16x16/mimetypes]\nSize=16\nType=Fixed\n\n[32x32/mimetypes]\nSize=32\nType=Fixed\n\n"
                  "[16x16/places]\nSize=16\nType=Fixed\n");
        // The wav icon exists at 16 pixels alone and the generic audio icon at 32 alone, so the
        // tests can tell scaling and nearest-size choice apart from an exact match.
        writeIcon(d + "/icons/hicolor/16x16/mimetypes/audio-x-wav.png", 16, kRed);
        writeIcon(d + "/icons/hicolor/32x32/mimetypes/audio-x-generic.png", 32, kBlue);
        writeIcon(d + "/icons/hicolor/16x16/places/folder.png", 16, kYellow);
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* value = std::getenv(name);
            // nullopt marks a variable that was not set, so that TearDown() can unset it again
            // instead of leaving it empty.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // Points to a folder that does not exist, which keeps the user's own icons and types out
        // of the results.
        setenv("XDG_DATA_HOME", (d + "/nothing").c_str(), 1);
        setenv("XDG_DATA_DIRS", d.c_str(), 1);
        platform::resetShellIconData();
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        // Drops what was read from the fixture, after the environment is back, so that later
        // lookups start from the real folders. The temporary folder still exists here, as members
        // are destroyed after TearDown().
        platform::resetShellIconData();
    }
    // Gives the middle pixel without its alpha, or 0xDEAD when there is no icon or no pixels. None
    // of the expected colours has that value, so a missing icon fails the comparison.
    static uint32_t centre(UBitmap* icon)
    {
        platform::Bitmap* pixels = icon ? icon->getNativeBitmap() : nullptr;
        return pixels ? pixels->at(pixels->width() / 2, pixels->height() / 2) & 0xFFFFFF : 0xDEAD;
    }

    testsupport::TempHome home;
    testsupport::TempDir data;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(ShellIcons, NamesGiveTypesAndTypesGiveThemedIcons)
{
    EXPECT_EQ(platform::mimeTypeOfName("take.WAV"), "audio/x-wav");
    // The glob has to cover the whole name: *.aif does not match loop.aifc, which gets its own
    // type.
    EXPECT_EQ(platform::mimeTypeOfName("loop.aifc"), "audio/x-aiff-c");
    EXPECT_EQ(platform::mimeTypeOfName("README"), "text/x-readme");
    EXPECT_EQ(platform::mimeTypeOfName("readme"), "");
    EXPECT_EQ(platform::mimeTypeOfName("noise.xyz"), "");
    // The type's own name comes first, with its slash turned into a dash, then the generic name
    // from the fixture's list.
    EXPECT_EQ(platform::iconNamesOfMimeType("audio/x-aiff"),
              (std::vector<std::string>{"audio-x-aiff", "audio-x-generic"}));
    // The exact size first, else the nearest.
    EXPECT_NE(platform::findThemedIcon("audio-x-generic", 32).find("32x32"), std::string::npos);
    EXPECT_NE(platform::findThemedIcon("audio-x-generic", 16).find("32x32"), std::string::npos);
    // The name is not followed as a relative path, even though the part after ../ is a known icon.
    EXPECT_EQ(platform::findThemedIcon("../audio-x-generic", 16), "");
    // A type may be known without having an icon: *.txt has a glob, but the theme holds no picture
    // for it.
    EXPECT_EQ(platform::findThemedIcon("text-plain", 16), "");
}

TEST_F(ShellIcons, EachFileTypeCostsTheDesktopOneQuestion)
{
    // Constructing the cache makes it the shared instance that the static getIcon() uses, and
    // deleting it clears that instance. It must come after SetUp(), since the folder icons are
    // made at the start.
    auto* cache = new UIconCache();
    ASSERT_EQ(UIconCache::getInstance(), cache);
    const std::string& d = data.path();
    // The rows share one cache and depend on their order. The first .wav at the small size costs a
    // question, the next two cost none whatever their case, and the large size costs one again
    // because sizes are kept apart.
    struct Case
    {
        const char* name;
        int16_t kind;
        int32_t sizeIndex;
        int64_t questions; // asked of the desktop by this call
        uint32_t color;    // at the icon's centre; 0 for no icon
    } cases[] = {
        {"one.wav", kPathFile, UIconCache::kSmall, 1, kRed},
        {"two.wav", kPathFile, UIconCache::kSmall, 0, kRed},
        {"THREE.WAV", kPathFile, UIconCache::kSmall, 0, kRed},
        {"one.wav", kPathFile, UIconCache::kLarge, 1, kRed},     // the small picture scaled up
        {"take.aif", kPathFile, UIconCache::kLarge, 1, kBlue},   // by the generic icon
        {"take.aif", kPathFile, UIconCache::kLarge, 0, kBlue},
        {"notes.txt", kPathFile, UIconCache::kSmall, 1, 0xFFFFFF}, // no themed icon: our page
        {"other.txt", kPathFile, UIconCache::kSmall, 0, 0xFFFFFF},
        {"link.lnk", kPathFile, UIconCache::kSmall, 1, 0xFFFFFF}, // none cached: asked each time
        {"link.lnk", kPathFile, UIconCache::kSmall, 1, 0xFFFFFF},
        {"samples", kPathFolder, UIconCache::kSmall, 0, kYellow},  // the folder icons made at the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " size " << c.sizeIndex);
        // These files are never created; the name and the kind decide the icon.
        FNPath path((d + "/" + c.name).c_str(), c.kind);
        // The counter runs on across calls, so the difference is what counts.
        int64_t before = platform::countShellIconQuestions();
        UBitmap* icon = UIconCache::getIcon(&path, c.sizeIndex);
        EXPECT_EQ(platform::countShellIconQuestions() - before, c.questions);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->getWidth(), c.sizeIndex == UIconCache::kSmall ? 16 : 32);
        EXPECT_EQ(centre(icon), c.color);
        // getIcon() hands the caller a reference, which has to be given back.
        icon->release();
    }
    // A cached icon keeps the cache's own reference.
    FNPath wav((d + "/one.wav").c_str(), kPathFile);
    // Unlike getIcon(), this call gives the caller no reference: the count stays 1, and releasing
    // the icon here would take it from the cache.
    UBitmap* icon = cache->getPathIcon(&wav, false, UIconCache::kSmall);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->getRefCount(), 1);
    // Shortcuts and programs get none from the cache unless one was stored.
    FNPath program((d + "/tool.exe").c_str(), kPathFile);
    EXPECT_EQ(cache->getPathIcon(&program, false, UIconCache::kSmall), nullptr);
    // The same icon is about to stand under a second type, so it needs another reference for that
    // entry.
    icon->addRef();
    cache->setTypeIcon(program.getFileType().hasTypeInfo() ? program.getFileType() : FFileType(nullptr, nullptr, "exe"),
                       icon, true, UIconCache::kSmall);
    EXPECT_EQ(cache->getPathIcon(&program, false, UIconCache::kSmall), icon);
    FNPath folder(d.c_str(), kPathFolder);
    // The second argument picks the open or closed folder. Comparing pointers shows that the
    // cache's shared icons are returned, not copies.
    EXPECT_EQ(cache->getPathIcon(&folder, true, UIconCache::kSmall), cache->getOpenFolderIcon());
    EXPECT_EQ(cache->getPathIcon(&folder, false, UIconCache::kSmall), cache->getClosedFolderIcon());
    delete cache;
    EXPECT_EQ(UIconCache::getInstance(), nullptr);
}

TEST_F(ShellIcons, PlacesDrivesAndRoots)
{
    auto* cache = new UIconCache();
    cache->loadStandardIcons();
    for (const char* name : {"Desktop", "My Computer", "Recycle Bin"}) {
        UBitmap* icon = cache->getNamedIcon(name, UIconCache::kSmall);
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(icon->getWidth(), 16);
    }
    // A RAM disk and unknown kinds take the hard disk's icon.
    platform::Icon disk;
    ASSERT_TRUE(platform::getShellPlaceIcon(platform::ShellPlace::FixedDrive, 16, disk));
    // The new bitmap is handed over to the cache; the test keeps no reference to release.
    cache->setNamedIcon("Harddisk", new UIconBitmap(&disk), true, UIconCache::kSmall);
    EXPECT_EQ(cache->getDriveIcon(UIconCache::kDriveRamDisk, UIconCache::kSmall),
              cache->getNamedIcon("Harddisk", UIconCache::kSmall));
    // A root asks for its own drive's icon every time.
    FNPath root("/", kPathFolder);
    // The second round shows that nothing was cached, since a kept icon would cost 0 questions.
    for (int i = 0; i < 2; ++i) {
        int64_t before = platform::countShellIconQuestions();
        UBitmap* icon = UIconCache::getIcon(&root, UIconCache::kSmall);
        EXPECT_EQ(platform::countShellIconQuestions() - before, 1);
        ASSERT_TRUE(icon);
        EXPECT_NE(icon, cache->getNamedIcon("Harddisk", UIconCache::kSmall));
        icon->release();
    }
    EXPECT_EQ(UIconCache::getIcon(nullptr, UIconCache::kSmall), nullptr);
    delete cache;
}

TEST_F(ShellIcons, AnIconBitmapShowsItsIconOverGreenAndCopiesIt)
{
    // Columns 0 and 1 are opaque blue, columns 2 and 3 fully transparent. Drawn over green, pixel
    // (0,0) stays blue and pixel (3,3) shows 0x00FF00.
    platform::Icon half;
    half.image.create(4, 4);
    half.image.fill(0x00000000);
    half.alpha = true;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 2; ++x)
            half.image.at(x, y) = 0xFF0000FFu;
    auto* bitmap = new UIconBitmap(&half);
    ASSERT_EQ(bitmap->getWidth(), 4);
    ASSERT_TRUE(bitmap->hasTransparentColor());
    platform::Bitmap* pixels = bitmap->getNativeBitmap();
    EXPECT_EQ(pixels->at(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pixels->at(3, 3) & 0xFFFFFF, 0x00FF00u);
    auto* copy = static_cast<UIconBitmap*>(bitmap->clone());
    // The clone has an icon of its own, so it can still build its pixels after the original is
    // released.
    EXPECT_NE(copy->getIcon(), bitmap->getIcon());
    bitmap->release();
    EXPECT_EQ(copy->getNativeBitmap()->at(3, 3) & 0xFFFFFF, 0x00FF00u);
    copy->release();
}

TEST_F(ShellIcons, IconBitmapsOfSystemIconsAndIconFiles)
{
    // A bitmap without an icon keeps the size it was given: id 3 at 16 by 16 stays 16 wide, while
    // -1 without a size is 0 wide. A system icon without a size comes out at 32.
    struct Case
    {
        UIconBitmap* bitmap;
        bool hasIcon;
        int32_t width;
    } cases[] = {
        {new UIconBitmap(UIconBitmap::kQuestionIcon), true, 32},
        {new UIconBitmap(UPoint(16, 16), UIconBitmap::kInformationIcon), true, 16},
        {new UIconBitmap(UPoint(16, 16), 3), false, 16},
        {new UIconBitmap(-1), false, 0},
        {new UIconBitmap(UPoint(24, 24), nullptr, 0), false, 24}, // the test program holds no icons
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(c.bitmap->getIcon() != nullptr, c.hasIcon);
        EXPECT_EQ(c.bitmap->getWidth(), c.width);
        EXPECT_EQ(c.bitmap->hasTransparentColor(), c.hasIcon);
        c.bitmap->release();
    }
    // An icon file's only icon, at the size asked for.
    platform::Bitmap square(8, 8);
    square.fill(0xFF00FF00u | 0x30);
    std::vector<uint8_t> png;
    ASSERT_TRUE(platform::encodePng(square, png));
    // The 14 bytes here are followed by the PNG's length and the number 22, four bytes each with
    // the low byte first. 14 + 8 = 22 is the offset at which the PNG starts.
    std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 8, 8, 0, 0, 1, 0, 32, 0};
    for (uint32_t v : {uint32_t(png.size()), 22u})
        for (int i = 0; i < 4; ++i)
            ico.push_back(uint8_t(v >> (8 * i)));
    ico.insert(ico.end(), png.begin(), png.end());
    std::string file = data.path() + "/one.ico";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(ico.data()), std::streamsize(ico.size()));
    FNPath path(file.c_str(), kPathFile);
    auto* fromFile = new UIconBitmap(&path, 0);
    EXPECT_EQ(fromFile->getWidth(), 8);
    EXPECT_EQ(centre(fromFile), 0x00FF30u);
    fromFile->release();
    // Index 1 is past the file's single icon: the object is still created and must be released,
    // but it holds no icon.
    auto* missing = new UIconBitmap(&path, 1);
    EXPECT_EQ(missing->getIcon(), nullptr);
    missing->release();
}

} // namespace shellicons
