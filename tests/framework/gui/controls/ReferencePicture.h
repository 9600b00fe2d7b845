#pragma once
// A screenshot compared with a reference picture under tests/fixtures/controls,
// within a tolerance for text: few pixels may differ a little, fewer a lot,
// counted against the pixels that are not the background.
// TESSEL_WRITE_REFERENCES=1 writes the picture again instead; check it by eye.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Window.h"
#include "tests/support/SourcePath.h"

namespace controlstest {

inline void expectReferencePicture(const platform::Bitmap& px, const char* fileName, uint32_t background)
{
    const std::string path = testsupport::sourcePath("tests/fixtures/controls") + "/" + fileName;
    if (std::getenv("TESSEL_WRITE_REFERENCES")) {
        ASSERT_TRUE(platform::writePngFile(path, px, false));
        return;
    }
    platform::Bitmap expected;
    ASSERT_TRUE(platform::readImageFile(path, expected)) << path;
    ASSERT_EQ(expected.width(), px.width());
    ASSERT_EQ(expected.height(), px.height());
    int32_t differing = 0, far = 0, ink = 0;
    for (int32_t y = 0; y < px.height(); ++y)
        for (int32_t x = 0; x < px.width(); ++x) {
            const uint32_t a = px.at(x, y), e = expected.at(x, y);
            ink += (e & 0xFFFFFF) != background;
            int32_t worst = 0;
            for (int32_t s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int32_t(a >> s & 0xFF) - int32_t(e >> s & 0xFF)));
            differing += worst > 8;
            far += worst > 96;
        }
    EXPECT_LE(differing, ink / 20) << fileName;
    EXPECT_LE(far, ink / 100) << fileName;
}

} // namespace controlstest
