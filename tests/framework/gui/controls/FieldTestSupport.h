#pragma once
// The colours, scheme and reference-picture check shared by the tests of the
// data field controls (text displays, value boxes, rational boxes).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UScheme.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace fieldtest {

constexpr uint32_t kBack = 0x405060, kFace = 0xC0C0C0, kFieldBack = 0xF0F0E0, kLedBack = 0x102010,
                   kFieldFore = 0x800000, kLabel = 0x000080, kBarBack = 0x203040, kBar = 0x30C030,
                   kBarHandle = 0xFFFF00;

inline UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// The data field's own colours on the system metrics.
class DataFieldScheme : public UScheme
{
public:
    DataFieldScheme()
    {
        loadSystemMetrics();
        setEntryColor(UTextDisplay::kBrushDataField, rgb(kFieldBack));
        setEntryColor(UTextDisplay::kBrushDataFieldLed, rgb(kLedBack));
        setEntryColor(UTextDisplay::kColorDataFore, rgb(kFieldFore));
        setEntryColor(UTextDisplay::kColorLabel, rgb(kLabel));
    }
};

// With the face, the bevels' light and shadow lines and the value bar.
class BoxScheme : public DataFieldScheme
{
public:
    BoxScheme()
    {
        setEntryColor(0, rgb(kFace));
        for (int32_t entry : {2, 4, 7})
            setEntryColor(entry, rgb(0xFFFFFF));
        for (int32_t entry : {3, 8})
            setEntryColor(entry, rgb(0x808080));
        for (int32_t entry : {5, 6})
            setEntryColor(entry, rgb(0x404040));
        setNamedColor("valuebarback", rgb(kBarBack));
        setNamedColor("valuebar", rgb(kBar));
        setNamedColor("valuebarhandle", rgb(kBarHandle));
    }
};

// Compares what X shows with the reference picture of that name in a fixture
// folder (the controls' by default), within a tolerance for glyph edges: most pixels that are
// not background equal, a few near, hardly any far off. With
// TESSEL_WRITE_REFERENCES set it writes the picture instead (check it by eye).
// How a picture differs from its reference: pixels off at all, far off, and
// the reference's pixels that are not background.
struct PictureDifference
{
    int32_t differing = 0, far = 0, ink = 0;
    bool withinTolerance() const { return differing <= ink / 20 && far <= ink / 100; }
};

inline PictureDifference comparePictures(const platform::Bitmap& px, const platform::Bitmap& expected,
                                         uint32_t background)
{
    PictureDifference d;
    for (int32_t y = 0; y < px.height(); ++y)
        for (int32_t x = 0; x < px.width(); ++x) {
            const uint32_t a = px.at(x, y), e = expected.at(x, y);
            d.ink += (e & 0xFFFFFF) != background;
            int32_t worst = 0;
            for (int32_t s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int32_t(a >> s & 0xFF) - int32_t(e >> s & 0xFF)));
            d.differing += worst > 8;
            d.far += worst > 96;
        }
    return d;
}

inline std::string referencePicturePath(const char* folder, const char* name)
{
    return testsupport::sourcePath(folder) + "/" + name;
}

// The picture is the reference of that name, within the tolerance below (no assertion).
inline bool looksLikeReference(const platform::Bitmap& px, const char* name, uint32_t background = kBack,
                               const char* folder = "tests/fixtures/controls")
{
    platform::Bitmap expected;
    return platform::readImageFile(referencePicturePath(folder, name), expected) &&
           expected.width() == px.width() && expected.height() == px.height() &&
           comparePictures(px, expected, background).withinTolerance();
}

inline void matchReferencePicture(const platform::Bitmap& px, const char* name, uint32_t background = kBack,
                                  const char* folder = "tests/fixtures/controls")
{
    const std::string path = referencePicturePath(folder, name);
    if (std::getenv("TESSEL_WRITE_REFERENCES")) {
        ASSERT_TRUE(platform::writePngFile(path, px, false));
        return;
    }
    platform::Bitmap expected;
    ASSERT_TRUE(platform::readImageFile(path, expected));
    ASSERT_EQ(expected.width(), px.width());
    ASSERT_EQ(expected.height(), px.height());
    const PictureDifference d = comparePictures(px, expected, background);
    EXPECT_LE(d.differing, d.ink / 20) << name;
    EXPECT_LE(d.far, d.ink / 100) << name;
}

} // namespace fieldtest
