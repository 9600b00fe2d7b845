#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ControllerTestSupport.h"

#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "tests/support/TempHome.h"

namespace imagewindowtest {

using Bytes = std::vector<uint8_t>;

// A BMP file with the 40-byte header; rows as given (padded), the palette's
// entries 0xRRGGBB.
Bytes bmpFile(int32_t w, int32_t h, int bits, const std::vector<uint32_t>& palette, const Bytes& rows)
{
    Bytes f(54, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put(10, uint32_t(54 + 4 * palette.size()));
    put(14, 40), put(18, uint32_t(w)), put(22, uint32_t(h));
    f[26] = 1, f[28] = uint8_t(bits);
    put(46, uint32_t(palette.size()));
    for (uint32_t e : palette)
        f.insert(f.end(), {uint8_t(e), uint8_t(e >> 8), uint8_t(e >> 16), 0});
    f.insert(f.end(), rows.begin(), rows.end());
    put(2, uint32_t(f.size()));
    return f;
}

class PicturesView : public UView
{
public:
    std::vector<UBitmap*> pictures;
    explicit PicturesView(const URect& r) : UView(r, FString("pictures")) {}
    ~PicturesView() override
    {
        for (UBitmap* b : pictures)
            b->release();
    }
    // Each picture at (10 * i, 0), 2 by 2.
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(0x808080)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        for (size_t i = 0; i < pictures.size(); ++i) {
            int32_t x = int32_t(10 * i);
            port.drawBitmap(pictures[i], URect(0, 0, 2, 2), URect(x, 0, x + 2, 2), UBitmap::kModePlainCopy);
        }
        return UView::draw(update);
    }
};

class ImageWindow : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(1024, 768));
    }
};

TEST_F(ImageWindow, FilesReadThroughTheHandlersShowAsStored)
{
    testsupport::TempDir dir;
    struct File
    {
        const char* name;
        Bytes bytes;
        uint32_t expected[2][2]; // as X shows them, rows from the top
    };
    const File files[] = {
        {"indexed.bmp", bmpFile(2, 2, 8, {0x102030, 0xF0E0D0, 0x00FF00}, {2, 0, 0, 0, 1, 0, 0, 0}),
         {{0xF0E0D0, 0x102030}, {0x00FF00, 0x102030}}},
        {"topdown.bmp", bmpFile(2, -2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
         {{0x030201, 0x060504}, {0x090807, 0x0C0B0A}}},
        // Red 200 at alpha 128, loaded premultiplied (100), drawn over grey 128:
        // 100 + 128 * 127 / 255; the alpha-0 pixel leaves the grey.
        {"alpha.bmp", bmpFile(2, 2, 32, {}, {0, 0, 200, 128, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 255}),
         {{0x00FF00, 0x00FF00}, {0xA44040, 0x808080}}},
    };
    auto* view = new PicturesView(URect(10, 10, 60, 20));
    for (const File& f : files) {
        std::string name = dir.path() + "/" + f.name;
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(f.bytes.data()),
                                                      std::streamsize(f.bytes.size()));
        FNPath path(name.c_str(), kPathFile);
        auto* picture = new UDIBitmap(&path, 0);
        // Read from a path, a picture draws like any bitmap; with a blend
        // alpha it blends by its own alpha.
        if (picture->getDepth() == 32)
            picture->setBlendAlpha(255);
        view->pictures.push_back(picture);
    }
    auto* window = new UWindow(URect(0, 0, 80, 40), 0, FString("images"));
    window->addView(view);
    ASSERT_TRUE(window->show());
    pump();
    platform::Bitmap shown = platform::readPixels(window->getHandle());
    for (size_t i = 0; i < std::size(files); ++i)
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x) {
                uint32_t got = shown.at(10 + int32_t(10 * i) + x, 10 + y) & 0xFFFFFF, want = files[i].expected[y][x];
                for (int shift = 0; shift < 24; shift += 8)
                    EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 1)
                        << files[i].name << " " << x << "," << y;
            }
    EXPECT_EQ(shown.at(12, 10) & 0xFFFFFF, 0x808080u);
    window->close();
}

} // namespace imagewindowtest
