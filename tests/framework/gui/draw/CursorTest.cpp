// Cursors: the shared cache by number, module and name, standard cursors,
// the module's cursor resources, and cursor files, damaged ones refused.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UCursor.h"
#include "tests/support/TempHome.h"

namespace cursortest {

void put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

struct Image
{
    int width, height;
    uint16_t hotX, hotY;
};

// A cursor file of the images; 32 x 32 images have the top row's first four
// pixels black, white, inverting and transparent, everything else transparent.
std::vector<uint8_t> cursorFile(const std::vector<Image>& images)
{
    std::vector<uint8_t> b;
    put16(b, 0);
    put16(b, 2);
    put16(b, uint16_t(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    const uint32_t imageSize = 40 + 8 + 256;
    for (const Image& i : images) {
        b.push_back(uint8_t(i.width));
        b.push_back(uint8_t(i.height));
        b.push_back(0);
        b.push_back(0);
        put16(b, i.hotX);
        put16(b, i.hotY);
        put32(b, imageSize);
        put32(b, offset);
        offset += imageSize;
    }
    for (size_t n = 0; n < images.size(); ++n) {
        b.resize(b.size() + 48, 0); // header and palette, not read
        std::vector<uint8_t> xorMask(128, 0), andMask(128, 0xFF);
        // The top row is stored last.
        const size_t top = 31 * 4;
        // pixel 0 black: AND 0 XOR 0; 1 white: AND 0 XOR 1; 2 inverting: AND 1 XOR 1; 3 transparent.
        andMask[top] = 0x3F; // bits of pixels 0 and 1 cleared
        xorMask[top] = 0x60; // pixels 1 and 2
        b.insert(b.end(), xorMask.begin(), xorMask.end());
        b.insert(b.end(), andMask.begin(), andMask.end());
    }
    return b;
}

UCursor* fromBytes(std::vector<uint8_t>& bytes)
{
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    return UCursor::createFromStream(stream);
}

// The cache gives its cursors back after each test, as the application's end does.
class Cursors : public ::testing::Test
{
protected:
    void TearDown() override { UCursor::releaseAll(); }
};

TEST_F(Cursors, TheCacheSharesOneObjectPerNumber)
{
    UCursor* a = UCursor::get(0);
    UCursor* b = UCursor::get(0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getHandle(), platform::loadSystemCursor(platform::IDC_ARROW));
    EXPECT_EQ(a->addRef(), 4u); // the cache's, two callers', this one
    a->release();
    a->release();
    b->release();

    UCursor* moving = UCursor::get(5);
    ASSERT_NE(moving->getHandle(), nullptr) << "resource 1005 is missing";
    EXPECT_EQ(moving->getResource().id, 1005);
    EXPECT_EQ(moving->getHandle()->image.width(), 32);
    EXPECT_FALSE(moving->ownsHandle());
    UCursor* viaModule = UCursor::getFromModule(5, nullptr); // the same key space
    EXPECT_EQ(viaModule, moving);
    viaModule->release();

    const int32_t cached = UCursor::getCacheCount();
    UCursor* standard = UCursor::createStandard(5);
    EXPECT_EQ(standard->getHandle(), platform::loadSystemCursor(platform::IDC_SIZEWE));
    EXPECT_EQ(UCursor::getCacheCount(), cached);
    standard->release();
    moving->release();

    EXPECT_EQ(UCursor::getNamed("Arrow"), nullptr);
    UCursor* speaker = UCursor::getNamed("speaker");
    UCursor* eighteen = UCursor::get(18);
    EXPECT_EQ(speaker, eighteen);
    EXPECT_EQ(speaker->getResource().id, 1018);
    speaker->release();
    eighteen->release();
    EXPECT_EQ(UCursor::numberFromName("split-vertical"), 9);
    EXPECT_STREQ(UCursor::nameFromNumber(12), "erasor");
}

TEST_F(Cursors, EveryModuleCursorLoads)
{
    for (int32_t number = 1; number <= 22; ++number) {
        UCursor* c = UCursor::get(number);
        ASSERT_NE(c->getHandle(), nullptr) << number;
        const platform::Bitmap& image = c->getHandle()->image;
        int32_t opaque = 0;
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x)
                opaque += (image.at(x, y) >> 24) != 0;
        EXPECT_GT(opaque, 20) << number; // a picture, not an empty square
        c->release();
    }
}

TEST_F(Cursors, ReplacingANumberGivesTheCachesReferenceBack)
{
    UCursor* former = UCursor::get(8);
    UCursor* mine = UCursor::createStandard(1);
    UCursor::replace(8, mine);
    UCursor* now = UCursor::get(8);
    EXPECT_EQ(now, mine);
    now->release();
    EXPECT_EQ(former->addRef(), 2u); // only ours and this one: the cache let go
    former->release();
    former->release();
    UCursor::replace(8, nullptr);
    mine->release();
}

TEST_F(Cursors, TheEleventhDistinctCursorGrowsTheCacheByTen)
{
    UCursor::releaseAll();
    const int32_t capacity = UCursor::getCacheCapacity();
    std::vector<UCursor*> held;
    for (int32_t n = 0; UCursor::getCacheCount() < capacity; ++n)
        held.push_back(UCursor::getFromModule(5000 + n, nullptr));
    EXPECT_EQ(UCursor::getCacheCapacity(), capacity);
    held.push_back(UCursor::getFromModule(4000, nullptr));
    EXPECT_EQ(UCursor::getCacheCapacity(), capacity + 10);
    for (UCursor* c : held) {
        EXPECT_EQ(c->getHandle(), nullptr); // no such resource: kept without a handle
        c->release();
    }
    UCursor::releaseAll();
}

TEST_F(Cursors, ACursorFileGivesItsFirst32By32Image)
{
    std::vector<uint8_t> bytes = cursorFile({{16, 16, 1, 1}, {32, 32, 7, 9}});
    UCursor* c = fromBytes(bytes);
    ASSERT_NE(c->getHandle(), nullptr);
    EXPECT_TRUE(c->ownsHandle());
    EXPECT_EQ(c->getHandle()->hotSpot, (platform::IPoint{7, 9}));
    const platform::Bitmap& image = c->getHandle()->image;
    EXPECT_EQ(image.at(0, 0), 0xFF000000u); // black
    EXPECT_EQ(image.at(1, 0), 0xFFFFFFFFu); // white
    EXPECT_EQ(image.at(2, 0), 0xFF000000u); // inverting shows black
    EXPECT_EQ(image.at(3, 0) >> 24, 0u);    // transparent
    EXPECT_EQ(image.at(0, 31) >> 24, 0u);

    // A copy shares the cursor; it is destroyed once, with the last holder.
    // The destruction is counted as it happens: once freed, the address may
    // belong to the next cursor made.
    static platform::CursorHandle watched = nullptr;
    static int destroyed = 0;
    watched = c->getHandle();
    destroyed = 0;
    platform::setCursorDestroyHook([](platform::CursorHandle gone) { destroyed += gone == watched; });
    auto* copy = static_cast<UCursor*>(c->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ownsHandle());
    c->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(platform::isCursor(watched));
    EXPECT_EQ(copy->getHandle(), watched);
    copy->release();
    EXPECT_EQ(destroyed, 1);
    platform::setCursorDestroyHook(nullptr);
}

TEST_F(Cursors, DamagedCursorFilesAreRefused)
{
    const std::vector<uint8_t> good = cursorFile({{32, 32, 0, 0}});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto damaged = [&](const char* what, size_t at, uint8_t value) {
        Case c{what, good};
        c.bytes[at] = value;
        cases.push_back(c);
    };
    damaged("reserved not 0", 0, 1);
    damaged("an icon file", 2, 1);
    damaged("more entries than the file holds", 4, 200);
    damaged("image offset past the end", 6 + 14, 0x7F);
    cases.push_back({"truncated masks", std::vector<uint8_t>(good.begin(), good.end() - 10)});
    cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 3)});
    cases.push_back({"directory cut", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
    for (Case& c : cases) {
        UCursor* cursor = fromBytes(c.bytes);
        ASSERT_NE(cursor, nullptr) << c.what;
        EXPECT_EQ(cursor->getHandle(), nullptr) << c.what;
        EXPECT_FALSE(cursor->ownsHandle()) << c.what;
        cursor->release();
    }
    // Without a 32 x 32 image: the shared arrow, nothing owned.
    std::vector<uint8_t> small = cursorFile({{16, 16, 0, 0}, {48, 48, 0, 0}});
    UCursor* arrow = fromBytes(small);
    EXPECT_EQ(arrow->getHandle(), platform::loadSystemCursor(platform::IDC_ARROW));
    EXPECT_FALSE(arrow->ownsHandle());
    arrow->release();
}

TEST_F(Cursors, ACursorFileIsReadThroughTheFileSystem)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/hand.cur";
    std::vector<uint8_t> bytes = cursorFile({{32, 32, 3, 4}});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    FNPath file(path.c_str(), kPathFile);
    UCursor* c = UCursor::createFromFile(&file);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getHandle(), nullptr);
    EXPECT_EQ(c->getHandle()->hotSpot, (platform::IPoint{3, 4}));
    c->release();
    FNPath missing((dir.path() + "/none.cur").c_str(), kPathFile);
    EXPECT_EQ(UCursor::createFromFile(&missing), nullptr);
}

} // namespace cursortest
