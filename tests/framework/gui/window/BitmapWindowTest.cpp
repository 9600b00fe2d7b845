/*
 * Draws a bitmap resource through a real window and reads the pixels back, once with style 0 and
 * once with kNoOffscreen. Each view takes its own bitmap reference and returns it when destroyed,
 * so the final count shows whether both closed windows let go of their views. The fixture makes
 * the shared offscreen bitmap before the test body runs.
 */
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"

#include "framework/gui/draw/UBitmapResource.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace {

// Draws its bitmap through its port at (2, 3), once plainly and once disabled beside it.
class PictureView : public UView
{
public:
    UBitmap* bitmap;
    PictureView(const URect& r, UBitmap* b) : UView(r, FString("picture")), bitmap(b) { bitmap->addRef(); }
    ~PictureView() override { bitmap->release(); }
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(0x808080)));
        // The fill goes first: it is the ground the disabled copy blends with and what shows
        // beside the bitmap.
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        port.drawBitmap(bitmap, URect(0, 0, 4, 3), URect(2, 3, 6, 6), UBitmap::kModePlainCopy);
        port.drawBitmap(bitmap, URect(0, 0, 4, 3), URect(10, 3, 14, 6), UBitmap::kModeDisabled);
        return UView::draw(update);
    }
};

class BitmapWindow : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(1024, 768));
    }
};

TEST_F(BitmapWindow, AResourceBitmapDrawsPixelExactInAWindowBufferedOrNot)
{
    const uint32_t tile[3][4] = {
        {0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF},
        {0xFFFFFF, 0x000000, 0x808080, 0x102030},
        {0x102030, 0x405060, 0x00FFFF, 0xFFFF00}, // the half-transparent pixel, premultiplied
    };
    auto* bitmap = new UBitmapResource(7);
    for (int32_t style : {0, int32_t(UWindow::kNoOffscreen)}) {
        SCOPED_TRACE(style);
        auto* window = new UWindow(URect(0, 0, 120, 80), style, FString("pictures"));
        window->addView(new PictureView(URect(20, 10, 60, 30), bitmap));
        ASSERT_TRUE(window->show());
        pump();
        platform::Bitmap shown = platform::readPixels(window->getHandle());
        ASSERT_EQ(shown.width(), 120);
        // The view starts at (20, 10) and draws the bitmap at (2, 3) inside itself, so bitmap
        // pixel (0, 0) lands on window pixel (22, 13). The mask drops the top byte and compares
        // colour only.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(shown.at(22 + x, 13 + y) & 0xFFFFFF, tile[y][x]) << x << "," << y;
        // x 21 is one pixel left of the bitmap, where only the fill was drawn.
        EXPECT_EQ(shown.at(21, 13) & 0xFFFFFF, 0x808080u);
        // Disabled, 32 bits without key: red sums to 255, grey 255 / 11 = 23 at
        // alpha 255 / 4 = 63, over 128 (which keeps 128 * 192 / 255 = 96).
        EXPECT_EQ(shown.at(30, 13) & 0xFFFFFF, 0x777777u);
        window->close(); // closing gives up the window's own reference
    }
    // The one left is the test's own reference from new.
    EXPECT_EQ(bitmap->getRefCount(), 1);
    bitmap->release();
}

} // namespace
