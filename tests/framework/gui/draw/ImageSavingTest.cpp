// Bitmaps saved to files through the handlers: the handler of the path's
// type writes, the old file survives a failed save, and a name no handler
// claims is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/ImageFile.h"
#include "framework/gui/draw/UBitmapFileHandler.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UGraphicFileHandler.h"
#include "framework/gui/draw/UImageFileSelection.h"

namespace imagesaving {

namespace fs = std::filesystem;

// Reads in binary mode so the sizes and offsets checked below match the bytes on disk. A file that
// cannot be opened gives an empty string, not an error.
std::string contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh folder and two bitmaps: one of 3 by 2 pixels that can be saved, and one
// built without a size that the tests use to make a save fail.
class ImageSaving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart. Removing the folder
        // first clears what an aborted run with the same id left, which would upset the file
        // counts.
        folder = fs::temp_directory_path() / ("imagesaving-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        bitmap = new UDIBitmap(UPoint(3, 2), 32, nullptr);
        empty = new UDIBitmap();
    }
    void TearDown() override
    {
        bitmap->release();
        empty->release();
        fs::remove_all(folder);
    }
    // Returns a new object that the calling test must release.
    FNPath* path(const char* name) { return new FNPath((folder / name).string().c_str(), kPathFile); }
    fs::path folder;
    UDIBitmap* bitmap = nullptr;
    UDIBitmap* empty = nullptr;
};

TEST_F(ImageSaving, SavesAThirtyTwoBitBitmapAsTwentyFourBitBmpOverALongerFile)
{
    // The temporary stream closes at the end of the statement, so the old bytes are on disk before
    // the save. At 5000 bytes they outlast the 78 of the new file, so a missing truncation would
    // show in the size.
    std::ofstream(folder / "a.bmp") << std::string(5000, 'o');
    FNPath* target = path("a.bmp");
    ASSERT_TRUE(UDIBitmap::saveToFile(bitmap, target, false, nullptr));
    const std::string bytes = contents(folder / "a.bmp");
    // 54 header bytes and two rows of 3 pixels, 9 bytes padded to 12.
    ASSERT_EQ(bytes.size(), 54u + 24u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Byte 28 is the low byte of the bit count in a BMP header: 24, though the bitmap was made
    // with 32.
    EXPECT_EQ(uint8_t(bytes[28]), 24);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    target->release();
}

TEST_F(ImageSaving, FailedSaveKeepsTheOldFile)
{
    std::ofstream(folder / "keep.bmp") << "old picture";
    FNPath* target = path("keep.bmp");
    EXPECT_FALSE(UDIBitmap::saveToFile(empty, target, false, nullptr));
    EXPECT_EQ(contents(folder / "keep.bmp"), "old picture");
    // A count of one shows that the failed save left no partial file beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    target->release();
}

TEST_F(ImageSaving, NameWithoutHandlerIsRefused)
{
    FNPath* target = path("picture.xyz");
    EXPECT_FALSE(UDIBitmap::saveToFile(bitmap, target, false, nullptr));
    EXPECT_FALSE(fs::exists(folder / "picture.xyz"));
    target->release();
}

TEST_F(ImageSaving, StreamWithoutTypeGetsBmp)
{
    FMemoryStream stream;
    ASSERT_TRUE(UDIBitmap::saveToStream(bitmap, &stream, false, nullptr));
    // Asserted first, so that reading two bytes below stays inside the stream's data.
    ASSERT_GE(stream.getSize(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.getData()), 2), "BM");
}

// Takes one ImageFile through refusal without a bitmap, creation of the file, and a failed
// replacement.
TEST_F(ImageSaving, ImageFileSaveCreatesReplacesAndKeeps)
{
    FNPath* target = path("new.bmp");
    ImageFile file(target, 0);
    EXPECT_FALSE(file.save(0)); // no bitmap yet
    file.setBitmap(bitmap);
    ASSERT_TRUE(file.save(0));
    EXPECT_EQ(contents(folder / "new.bmp").size(), 78u);

    // 300 bytes of filler differ from the 78 just saved in both length and content, so any write
    // by the failing save would be noticed.
    std::ofstream(folder / "new.bmp") << std::string(300, 'x');
    file.setBitmap(empty);
    EXPECT_FALSE(file.save(0));
    EXPECT_EQ(contents(folder / "new.bmp"), std::string(300, 'x'));

    ImageFile unknown(path("x.xyz"), 0);
    unknown.setBitmap(bitmap);
    EXPECT_FALSE(unknown.save(0));
    EXPECT_FALSE(fs::exists(folder / "x.xyz"));
    unknown.getPath()->release();
    target->release();
}

TEST_F(ImageSaving, TypeListsLeaveOutTheGenericTypeAndKeepOnlyWritersForSaving)
{
    CmLinkedList all, savable;
    UGraphicFileHandler::collectFileTypes(all, false);
    UGraphicFileHandler::collectFileTypes(savable, true);
    EXPECT_EQ(all.getOwnership(), CmContainer::kNotOwned);
    // Equal counts are allowed, since every listed type may have a handler that can save.
    EXPECT_LE(savable.count(), all.count());
    bool bmp = false;
    for (int32_t i = 0; i < all.count(); ++i) {
        auto* t = static_cast<FFileType*>(all.at(i));
        EXPECT_FALSE(t->matches(UGraphicFileHandler::getGenericImageType()));
        bmp = bmp || t->isEqual(&UBitmapFileHandler::getFileType());
    }
    EXPECT_TRUE(bmp);
    for (int32_t i = 0; i < savable.count(); ++i)
        EXPECT_TRUE(UGraphicFileHandler::findHandler(static_cast<FFileType*>(savable.at(i)))->canSave());
}

} // namespace imagesaving
