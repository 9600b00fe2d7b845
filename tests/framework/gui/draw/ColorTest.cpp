/*
 * Exercises UColor's conversions to and from text, colour references, HLS, HSV, binary archives
 * and attributes, then the palette mapping and theme keys that sit beside it. Channels are 16 bits
 * wide, but the integer constructor and getRGB work in 0xRRGGBB, which holds just the high bytes,
 * so expected values switch between the two scales. Most tests use local objects alone. The skin
 * colour lookup and the simulated display depth are process-wide, so the tests that set them must
 * put them back or run in a child process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UColorTheme.h"
#include "framework/gui/draw/UScreen.h"
#include "platform/draw/DeviceContext.h"

namespace {

// Copies the stream's contents into a vector, so one comparison checks both the length and every
// byte.
std::vector<uint8_t> bytesOf(FMemoryStream& s)
{
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getSize());
}

FString text(const UColor& c)
{
    FString s;
    c.toString(s);
    return s;
}

TEST(UColor, ParseAndTextFormTable)
{
    struct Row
    {
        const char* text;
        bool ok;
        // Full 16-bit channels, compared only when ok is true; a refused text is checked against
        // the starting colour instead.
        uint16_t r, g, b;
    };
    // Hex digits may be in either case, but names may not: "Black" is refused although "black" is
    // a key. A bad digit after a valid pair is no failure: "#12GG34" keeps red 0x12 and leaves
    // green and blue at 0.
    const Row rows[] = {
        {"#FF8000", true, 0xFF00, 0x8000, 0x0000}, {"#ff8000", true, 0xFF00, 0x8000, 0x0000},
        {"#12GG34", true, 0x1200, 0, 0},            {"gray50", true, 0xA000, 0xA000, 0xA000},
        {"#FF800", false, 0, 0, 0},                 {"Black", false, 0, 0, 0},
        {"", false, 0, 0, 0},                        {nullptr, false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        UColor c(0x010203);
        EXPECT_EQ(UColor::parse(r.text, c), r.ok) << (r.text ? r.text : "null");
        if (r.ok) {
            EXPECT_EQ(c.kind, UColor::kRGB);
            EXPECT_EQ(c.red, r.r);
            EXPECT_EQ(c.green, r.g);
            EXPECT_EQ(c.blue, r.b);
        } else {
            EXPECT_EQ(c.getRGB(), 0x010203); // untouched
        }
    }
    EXPECT_STREQ(text(UColor::standard(1)).text(), "white");
    EXPECT_STREQ(text(UColor(0x010203)).text(), "#010203");
    UColor off(0xFF10, 0xFF00, 0xFF00); // high bytes of white, low bytes not zero
    // The name is given only on a full 16-bit match, so this near-white gets the hex form, which
    // drops the low bytes. Parsing that text back would therefore not restore the same colour.
    EXPECT_STREQ(text(off).text(), "#FFFFFF");
    // Round trip through the text form for every standard colour.
    for (int32_t i = 0; i < UColor::kStandardCount; ++i) {
        UColor back;
        ASSERT_TRUE(UColor::parse(text(UColor::standard(i)).text(), back));
        EXPECT_TRUE(back == UColor::standard(i)) << i;
    }
}

TEST(UColor, ColorRefKindsAndEquality)
{
    UColor palette;
    // A top byte of 1 marks a palette index, and the index itself becomes the kind.
    palette.setColorRef(0x01000007);
    EXPECT_EQ(palette.kind, 7);
    EXPECT_EQ(palette.getColorRef(), 0x01000007u);
    UColor relative;
    relative.setColorRef(0x020000FF);
    EXPECT_EQ(relative.kind, UColor::kPaletteRelative);
    EXPECT_EQ(relative.getColorRef(), 0x020000FFu);
    UColor plain;
    plain.setColorRef(0x00336699);
    // A colour reference keeps red in its lowest byte, the reverse of getRGB: 0x00336699 has red
    // 0x99, green 0x66 and blue 0x33.
    EXPECT_EQ(plain.getRGB(), 0x996633);
    EXPECT_EQ(plain.getColorRef(), 0x00336699u);
    // Equal high bytes, different low bytes: not equal. Palette indexes compare by index.
    EXPECT_FALSE(UColor(0xFF00, 0, 0) == UColor(0xFF01, 0, 0));
    UColor p7a, p7b;
    p7a.setColorRef(0x01000007);
    p7b = p7a;
    // The channels of a palette colour take no part in equality, so this change must not matter.
    p7b.red = 0x1234;
    EXPECT_TRUE(p7a == p7b);
    // Both are full red; the differing kinds alone make them unequal.
    EXPECT_FALSE(UColor(0xFF0000) == relative);
    // Indexes outside the table fall back to colour 0.
    EXPECT_TRUE(UColor::standard(33) == UColor::standard(0));
    EXPECT_TRUE(UColor::standard(-1) == UColor::standard(0));
    EXPECT_STREQ(UColor::getStandardColorName(33), "Unknown Color");
    EXPECT_STREQ(UColor::getStandardColorName(-1), "Unknown Color");
    EXPECT_STREQ(UColor::getStandardColorName(13), "Light Red");
}

TEST(UColor, InvertBlendHlsHsv)
{
    UColor c(0x10E0FF);
    c.invert();
    // Each channel is complemented: 0x10 becomes 0xEF, 0xE0 becomes 0x1F and 0xFF becomes 0.
    EXPECT_EQ(c.getRGB(), 0xEF1F00);
    UColor r = UColor::blend(UColor(0x000000), UColor(0xFFFFFF), 0.25f);
    // The factor is the weight of the second colour and applies to the 16-bit channel: 0xFF00 *
    // 0.25 is 0x3FC0, so the low byte need not be zero after a blend.
    EXPECT_EQ(r.red, uint16_t(0xFF00 * 0.25f));
    // Hue travels as 0..255 and sectors of 256 / 6, so round trips come back
    // within a few steps of each channel.
    for (int32_t rgb : {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x808080, 0x000000, 0xFFFFFF}) {
        UColor x(rgb);
        int32_t h, l, s;
        x.toHLS(h, l, s);
        UColor y(0);
        y.setHLS(h, l, s);
        EXPECT_NEAR(y.red >> 8, rgb >> 16, 5) << std::hex << rgb;
        EXPECT_NEAR(y.green >> 8, rgb >> 8 & 0xFF, 5) << std::hex << rgb;
        EXPECT_NEAR(y.blue >> 8, rgb & 0xFF, 5) << std::hex << rgb;
        int32_t hv, sv, vv;
        x.toHSV(hv, sv, vv);
        UColor z(0);
        z.setHSV(hv, sv, vv);
        EXPECT_NEAR(z.red >> 8, rgb >> 16, 5) << std::hex << rgb;
        EXPECT_NEAR(z.green >> 8, rgb >> 8 & 0xFF, 5) << std::hex << rgb;
        EXPECT_NEAR(z.blue >> 8, rgb & 0xFF, 5) << std::hex << rgb;
    }
    // Pure blue: hue trunc(4 / 6 * 255) = 170, which lands in sector 3 with f = 0.984.
    int32_t bh, bs, bv;
    UColor(0x0000FF).toHSV(bh, bs, bv);
    EXPECT_EQ(bh, 170);
    EXPECT_EQ(bs, 255);
    EXPECT_EQ(bv, 255);
    UColor blue(0);
    blue.setHSV(170, 255, 255);
    // 170 / (256 / 6) is 3.984, so green still has 1 - 0.984 of full strength, about 3 of 255,
    // instead of 0.
    EXPECT_EQ(blue.getRGB(), 0x0003FF);
    UColor grey(0);
    // With saturation 0 the hue is ignored and lightness alone sets all channels: 77 is 0x4D. The
    // same holds for HSV below, where value 99 is 0x63.
    grey.setHLS(100, 77, 0);
    EXPECT_EQ(grey.getRGB(), 0x4D4D4D);
    grey.setHSV(100, 0, 99);
    EXPECT_EQ(grey.getRGB(), 0x636363);
    UColor black(0);
    black.scaleLightness(1.5f);
    int32_t h, l, s;
    black.toHLS(h, l, s);
    // Plain multiplication would leave black at 0; a factor of 1.5 lifts it to half of the range,
    // 127.
    EXPECT_EQ(l, 127);
    UColor light(0);
    light.setHLS(0, 200, 0);
    light.scaleLightness(1.5f);
    light.toHLS(h, l, s);
    // 200 * 1.5 is 300, beyond the range, so the result is held at 255.
    EXPECT_EQ(l, 255);
    // The setters of HLS and HSV keep the kind.
    UColor relative;
    relative.setColorRef(0x02000000);
    relative.setHLS(0, 128, 255);
    EXPECT_EQ(relative.kind, UColor::kPaletteRelative);
}

TEST(UColor, BinaryAndAttributeForms)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        UColor red(0xFF0000);
        EXPECT_TRUE(red.save(archive));
        UColor palette;
        palette.setColorRef(0x01000005);
        EXPECT_TRUE(palette.save(archive));
    }
    // Each colour takes six bytes, three little-endian 16-bit channels, so red 0xFF00 is stored as
    // 00 FF. The kind is not written: the palette colour leaves six zero bytes and its index is
    // lost.
    EXPECT_EQ(bytesOf(stream), (std::vector<uint8_t>{0x00, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    stream.rewind();
    {
        // Red, blue, green order on reading too.
        uint8_t data[] = {0x00, 0x11, 0x00, 0x33, 0x00, 0x22};
        FMemoryStream in(data, sizeof data);
        FBinaryArchive archive(&in, false);
        UColor c;
        // Starts from a palette kind to show that loading resets it to RGB.
        c.setColorRef(0x01000004);
        EXPECT_TRUE(c.load(archive));
        EXPECT_EQ(c.kind, UColor::kRGB);
        EXPECT_EQ(c.getRGB(), 0x112233);
    }
    {
        uint8_t data[] = {0x00, 0x11, 0x00};
        FMemoryStream in(data, sizeof data);
        FBinaryArchive archive(&in, false);
        UColor c(0xFFFFFF);
        EXPECT_FALSE(c.load(archive)); // short read: a failure
        // A failed load has already overwritten the colour: red is read whole and nothing is left
        // of the former white. A caller that needs the old value must keep a copy.
        EXPECT_EQ(c.red, 0x1100);
        EXPECT_EQ(c.blue, 0);
        EXPECT_EQ(c.green, 0);
    }
    FAttributes attributes;
    UColor c(0x123456);
    EXPECT_TRUE(c.storeAttributes(attributes));
    EXPECT_EQ(attributes.getInt64Value("Red"), 0x1200);
    FAttributes onlyGreen;
    onlyGreen.setInt("Green", 0xAB00);
    UColor d(0x010203);
    // Attributes that are absent leave their channels alone and are no failure, so red 0x01 and
    // blue 0x03 survive.
    EXPECT_TRUE(d.restoreAttributes(onlyGreen));
    EXPECT_EQ(d.getRGB(), 0x01AB03);
}

TEST(UColor, NamedColourFallsBackToTextThenStandard)
{
    EXPECT_EQ(UColor("#102030", 1).getRGB(), 0x102030);
    // The second argument is the standard colour index used when the name can't be resolved; 12 is
    // red.
    EXPECT_EQ(UColor("no such colour", 12).getRGB(), 0xFF0000);
    // Returning false passes the name on, which is why "red" still resolves while this lookup is
    // installed.
    UColor::setSkinColorLookup([](const char* name, UColor& color) {
        if (std::strcmp(name, "accent") != 0)
            return false;
        color = UColor(0x00AA55);
        return true;
    });
    EXPECT_EQ(UColor("accent", 0).getRGB(), 0x00AA55);
    EXPECT_EQ(UColor("red", 0).getRGB(), 0xFF0000);
    // The lookup is shared by the whole process, so it is removed before other tests run.
    UColor::setSkinColorLookup(nullptr);
}

// The child folds its checks into ok and reports them through the exit status. The depth must be
// simulated before the UColorSpace is created. The mapped DIB always has a full table: 40 header
// bytes, 256 entries of 4 bytes and 4 pixels. Pixels of index 3, a red entry, become 249, the
// system's red; the pixel 200 lies beyond the four-entry source table and becomes 0.
TEST(UColorSpace, PaletteDisplayMapsStandardColoursAndDibs)
{
    // The mapping rewrites process-wide tables: run it in a child process.
    EXPECT_EXIT(
        {
            platform::simulateDisplayDepth(8);
            UColorSpace* space = new UColorSpace();
            bool ok = space->getColorCount() == 256 && space->getPalette() != nullptr;
            UColor def;
            ok = ok && def.kind >= 0;                                   // a palette index now
            FString t;
            def.toString(t);
            ok = ok && std::strcmp(t.text(), "black") == 0;          // still found by key
            ok = ok && (def.getColorRef() & 0xFF000000u) == 0x01000000u;
            // The fixed entries are never handed out as free ones.
            UColor red = UColor::standard(12);
            ok = ok && red.kind == 249;                             // the system's own red
            UColor lightRed = UColor::standard(13);
            ok = ok && lightRed.kind >= 10 && lightRed.kind <= 245;
            // An 8-bit DIB whose pixels use index 3 only, and one pixel beyond the table.
            std::vector<uint8_t> dib(40 + 4 * 4 + 4, 0);
            dib[0] = 40;
            dib[4] = 4;
            dib[8] = 1;
            dib[12] = 1;
            dib[14] = 8;
            dib[32] = 4; // four colours used
            dib[40 + 3 * 4 + 2] = 255; // entry 3: red (blue, green, red bytes)
            dib[56] = 3;
            dib[57] = 3;
            dib[58] = 3;
            dib[59] = 200; // beyond the four-entry table: never indexes past the map
            size_t size = 0;
            uint8_t* mapped = space->mapDIBToPalette(dib.data(), dib.size(), &size);
            ok = ok && mapped && size == 40 + 256 * 4 + 4;
            ok = ok && mapped[40 + 256 * 4] == 249 && mapped[40 + 256 * 4 + 3] == 0;
            delete[] mapped;
            ok = ok && space->mapDIBToPalette(dib.data(), 30) == nullptr; // short input
            // A device on the palette display draws palette colours.
            platform::Bitmap pixels(4, 1);
            platform::DeviceContext context(&pixels);
            UScreen* screen = new UScreen(nullptr, &context);
            screen->setBrushColor(13);
            screen->fillRect(URect(0, 0, 1, 1));
            ok = ok && pixels.at(0, 0) == 0xFFFF7D7Du;              // light red through its entry
            UBrush odd(UColor(0x0A0B0C));                           // not in the palette: nearest entry
            screen->setBrush(odd);
            screen->fillRect(URect(1, 0, 2, 1));
            ok = ok && pixels.at(1, 0) == 0xFF000000u;
            screen->removeReference();
            space->removeReference();
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Back in the parent, a display without a palette: the count and nearest index are -1 and the
    // palette is null, so callers must test for these before indexing.
    platform::simulateDisplayDepth(0);
    UColorSpace space;
    EXPECT_EQ(space.getColorCount(), -1);
    EXPECT_EQ(space.getPalette(), nullptr);
    EXPECT_EQ(space.getNearestIndex(0x123456), -1);
}

TEST(UColorTheme, ChannelBytesAndClientKeys)
{
    struct Row
    {
        float channel;
        uint8_t byte;
    };
    // Values are clamped to 0..1 and then truncated, not rounded: 0.999 * 255 is 254.7 and gives
    // 254, 0.5 gives 127.
    const Row rows[] = {{1.0f, 255}, {0.999f, 254}, {-0.1f, 0}, {1.5f, 255}, {0.5f, 127}};
    for (const Row& r : rows)
        EXPECT_EQ(colorChannelToByte(r.channel), r.byte) << r.channel;
    struct Client : ColorThemeInterface
    {
        // Does nothing, since the clients serve only as distinct addresses for the keys.
        void applyColorTheme(UColorTheme*, UColorThemeItem*) override {}
    } a, b;
    // The two comparisons look at different parts of a key. isEqual matches the client and ignores
    // the number, so a key made from the client alone finds its entry; compare orders by number
    // and ignores the client, so ka and kb tie at 3. A compare result of 0 therefore doesn't mean
    // equal keys.
    ColorThemeClientKey ka(&a, 3), kb(&b, 3), lookup(&a);
    EXPECT_TRUE(lookup.isEqual(&ka));
    EXPECT_FALSE(lookup.isEqual(&kb));
    EXPECT_EQ(ka.compare(&kb), 0);
    EXPECT_EQ(lookup.compare(&ka), -1);
    EXPECT_EQ(ka.compare(&lookup), 1);
    UColorThemeItem item("Accent", 0.25f, 0.5f, 1.0f);
    FAttributes attributes;
    item.storeAttributes(attributes);
    UColorThemeItem back;
    back.restoreAttributes(attributes);
    EXPECT_FLOAT_EQ(back.getGreen(), 0.5f);
}

} // namespace
