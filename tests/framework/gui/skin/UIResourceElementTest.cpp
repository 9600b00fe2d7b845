/*
 * Checks the resource kinds of the skin: bitmaps and their variants, sections, animations, areas,
 * sizes, colours and fonts. The table test carries most of the cases: an attribute text is read
 * into an element, written back as text, and sent through the binary form. The bitmap tests then
 * look at the stored bytes and at the pixels after loading. Cases that look up a metric or a
 * colour by name run in the ResourceScheme fixture, which installs a default scheme for them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FString.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UIFontElement.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/window/UScheme.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"

namespace uiresourceelementtest {

namespace {

using namespace elementtest;

// Supplies the two names the cases look up: a "margin" of 9 and the colour "skinMask".
class ResourceScheme : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scheme = new UScheme();
        scheme->setMetric(UScheme::findMetricIndex("margin"), 9);
        // Channels have 16 bits with the visible value in the high byte, so this colour is written
        // back as #112233.
        scheme->setNamedColor("skinMask", UColor(0x1100, 0x2200, 0x3300));
        UScheme::setDefault(scheme);
        // The scheme stays in use as the default after this release, so the default holds its own
        // reference. The member is a plain pointer and good only until TearDown clears the
        // default.
        scheme->release();
    }
    // Clearing the default keeps these values from reaching tests outside the fixture.
    void TearDown() override { UScheme::setDefault(nullptr); }
    UScheme* scheme = nullptr;
};

// Per tag: what is read, whether it is valid, what it writes back; then the
// binary form gives an element that writes the same, and every shortened
// form is refused.
TEST_F(ResourceScheme, ReadWriteAndBinaryRoundTripTable)
{
    struct Row
    {
        int32_t tag;
        // Some values are resolved while reading. A size without a value takes the scheme's
        // metric, so "margin" gives 9, while an explicit 3 wins over it. "#10" for columns is
        // hexadecimal and becomes 16. A section's "size" is left, top, width, height, so 1,2,3,4
        // turns into the rectangle 1,2,4,6. Keywords match as whole words: "horizontal-x" counts
        // as horizontal, "horizontalx" does not.
        const char* read;
        // Kinds that depend on a path are invalid without one, a font without a name, an area
        // without a bitmap, and a section whose rectangle is empty, as 5,5,5,9 is with its width
        // of 0. Invalid elements still go through the whole round trip.
        bool valid;
        // The text is normalized and not an echo of the input. Defaults are written out, such as
        // size=12 for a font or interval=100 for a filmstrip given 0 or -4. An alpha of 128
        // becomes #80, #FF00FF becomes "magenta", "italic bold" becomes "bold|italic", and four
        // attached sides become "all". For "center=4,5,*,*" the written sizes are 2147483647 less
        // 4 and less 5.
        const char* writes;
    } rows[] = {
        {UITag::kResources, "name=r", true, "name=r;data="},
        {UITag::kRes, "name=a;path=img/a.png", true, "name=a;data=;path=img/a.png"},
        {UITag::kRes, "name=a", false, "name=a;data=;path="},
        {UITag::kBitmap, "name=b;data=temporary;path=b.png;mask=#FF00FF;alpha=128", true,
         "name=b;data=temporary;path=b.png;mask=magenta;alpha=#80"},
        {UITag::kBitmap, "name=b;path=b.png;mask=skinMask;alpha=#80", true,
         "name=b;data=;path=b.png;mask=#112233;alpha=#80"},
        {UITag::kBitmap, "name=b;path=b.png;mask=nocolour;alpha=x", true, "name=b;data=;path=b.png;mask=;alpha="},
        {UITag::kBitmap, "name=b;mask=#000000", false, "name=b;data=;path=;mask=black;alpha="},
        {UITag::kFilmstrip, "name=f;path=f.png;framecount=4;defaultframe=1;framealign=horizontal-x;interval=0", true,
         "name=f;data=;path=f.png;mask=;alpha=;framecount=4;defaultframe=1;framealign=horizontal;interval=100"},
        {UITag::kFilmstrip, "name=f;path=f.png;framecount=3;framealign=horizontalx vertical;interval=-4", true,
         "name=f;data=;path=f.png;mask=;alpha=;framecount=3;defaultframe=0;framealign=vertical;interval=100"},
        {UITag::kFilmstrip, "name=f;path=f.png;framecount=none", false,
         "name=f;data=;path=f.png;mask=;alpha=;framecount=0;defaultframe=0;framealign=vertical;interval=100"},
        {UITag::kDBitmap, "name=d;path=d.png;style=hrepeat|vrepeat;center=4,5,*,*", true,
         // "*" reaches as far as 32 bits go: the right and bottom edges stop at the largest number.
         "name=d;data=;path=d.png;mask=;alpha=;style=hrepeat|vrepeat;center=4,5,2147483643,2147483642"},
        {UITag::kThemeBitmap, "name=t;path=t.png;group=accent", true,
         "name=t;data=;path=t.png;mask=;alpha=;group=accent"},
        {UITag::kSection, "name=s;data=reference;path=b;rect=1,2,5,6", true,
         "name=s;data=reference;path=b;mask=;alpha=;rect=1,2,5,6"},
        {UITag::kSection, "name=s;path=b;size=1,2,3,4", true, "name=s;data=;path=b;mask=;alpha=;rect=1,2,4,6"},
        {UITag::kSection, "name=s;path=b;rect=5,5,5,9", false, "name=s;data=;path=b;mask=;alpha=;rect=5,5,5,9"},
        {UITag::kCollection, "name=c", true, "name=c;data="},
        {UITag::kCursor, "name=hand;path=hand.cur", true, "name=hand;data=;path=hand.cur"},
        {UITag::kAnimation, "name=an;bitmap=strip;class=filmstrip;custom=7;mode=repeat|backward", true,
         "name=an;data=;bitmap=strip;class=filmstrip;custom=7;mode=repeat|backward"},
        {UITag::kAnimation, "name=an", true, "name=an;data=;bitmap=;mode="},
        {UITag::kBitmapFont, "name=bf;bitmap=glyphs;chars=0123;charwidth=1=0.5,;columns=#10;givenwidth=7;"
                             "fallback=face:Sans|size:11",
         true, "name=bf;data=;bitmap=glyphs;chars=0123;charwidth=1=0.5,;columns=16;givenwidth=7;"
               "fallback=face:Sans|size:11"},
        {UITag::kShape, "name=sh", true, "name=sh;data="},
        {UITag::kArea, "name=ar;bitmap=m;offset=3,4;attach=left|top|right|bottom", true,
         "name=ar;data=;bitmap=m;offset=3,4;attach=all"},
        {UITag::kArea, "name=ar;bitmap=m;offset=3;attach=top|bottom", true,
         "name=ar;data=;bitmap=m;offset=0,0;attach=top|bottom"},
        {UITag::kArea, "name=ar", false, "name=ar;data=;bitmap=;offset=0,0;attach="},
        {UITag::kPreset, "name=p;data=Mixer;path=p.xml;flags=temporary", true,
         "name=p;data=Mixer;path=p.xml;flags=temporary"},
        {UITag::kColor, "name=hilite;value=#0A0B0C", true, "name=hilite;data=;value=#0A0B0C"},
        {UITag::kSize, "name=margin", true, "name=margin;data=;value=9"},
        {UITag::kSize, "name=margin;value=3", true, "name=margin;data=;value=3"},
        {UITag::kSize, "name=other;value=x", true, "name=other;data=;value=0"},
        {UITag::kFont, "name=f;face=Nope, Sans;size=14;style=italic bold;mode=opaque;color=#102030", true,
         "name=f;data=;face=Nope, Sans;size=14;style=bold|italic;mode=opaque;color=#102030"},
        {UITag::kFont, "name=f;mode=opaque2", true, "name=f;data=;face=;size=12;style=;mode=;color=black"},
        {UITag::kFont, "data=x", false, "name=;data=x;face=;size=12;style=;mode=;color=black"},
    };
    for (const Row& row : rows) {
        // The checks fail inside a shared helper, so the trace is what names the row in the
        // message.
        SCOPED_TRACE(row.read);
        expectRoundTrip(row.tag, row.read, row.valid, row.writes);
    }
}

TEST(UIResourceElement, KindsAnswerTheirBases)
{
    std::unique_ptr<UIElement> section(createElementForTag(UITag::kSection));
    // A section is a bitmap, a bitmap is a resource, and tag 0 takes in everything. A filmstrip is
    // another kind of bitmap, so it does not match.
    EXPECT_TRUE(section->isTag(UITag::kBitmap));
    EXPECT_TRUE(section->isTag(UITag::kRes));
    EXPECT_TRUE(section->isTag(0));
    EXPECT_FALSE(section->isTag(UITag::kFilmstrip));
    // The class has to follow the tag relation, so that code which sees a bitmap tag can treat the
    // element as a UIBitmapElement.
    EXPECT_TRUE(dynamic_cast<UIBitmapElement*>(section.get()));
    std::unique_ptr<UIElement> cursor(createElementForTag(UITag::kCursor));
    EXPECT_TRUE(cursor->isTag(UITag::kRes));
    EXPECT_FALSE(cursor->isTag(UITag::kBitmap));
}

// A bitmap element holding a 2 x 1 bitmap of 32 bits: the base fields, the
// mask, the alpha, then "RBMP" and the raw record with four zero bytes after
// its block.
TEST(UIResourceElement, BitmapElementGoldenBytes)
{
    UIBitmapElement e;
    ListHolder in;
    fill(*in.list, "name=b;path=p;mask=#010203;alpha=#7F");
    e.readAttributes(*in.list);
    auto* dib = new UDIBitmap(UPoint(2, 1), 32, nullptr);
    ASSERT_TRUE(dib->hasPixels());
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Writing straight into the pixel memory leaves the bytes as given: the mask and alpha have
    // not been applied to this bitmap, which matters for the comparison after loading.
    std::memcpy(dib->getPixels(), pixels, 8);
    e.setBitmap(dib);
    // The element keeps its own reference, so the one from `new` can be dropped before saving.
    dib->removeReference();
    // The mask is a 32-bit flag and then three 16-bit channels, low byte first, so a red of 0x01
    // is stored as 0, 1. The block length of 12 covers the 8 pixel bytes and the 4 zero bytes
    // behind them.
    const std::vector<uint8_t> expected = {
        2, 0, 0, 0, 'b', 0,                         // name
        0, 0, 0, 0,                                 // data
        2, 0, 0, 0, 'p', 0,                         // path
        1, 0, 0, 0, 0, 1, 0, 2, 0, 3,               // mask flag, red, green, blue
        0x7F, 0,                                    // alpha
        'R', 'B', 'M', 'P',                         // marker
        2, 0, 0, 0, 1, 0, 0, 0, 32, 0, 0, 0,        // width, height, depth
        12, 0, 0, 0, 0,                             // block length (8 + 4), raw
        1, 2, 3, 4, 5, 6, 7, 8,                     // pixels
        0, 0, 0, 0,                                 // after the block
    };
    const std::vector<uint8_t> bytes = saved(e);
    EXPECT_EQ(bytes, expected);

    UIBitmapElement back;
    // The stream works on writable bytes, and `bytes` is needed unchanged for the comparison
    // further down.
    std::vector<uint8_t> copy = bytes;
    FMemoryStream stream(copy.data(), int32_t(copy.size()));
    ASSERT_TRUE(back.load(stream));
    auto* loaded = dynamic_cast<UDIBitmap*>(back.getBitmap());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getWidth(), 2);
    EXPECT_EQ(loaded->getBlendAlpha(), 0x7F);
    EXPECT_TRUE(loaded->hasTransparentColor());
    // The loaded bitmap takes the alpha and mask, which key its pixels; the
    // fields before the pixels stay as they were.
    const std::vector<uint8_t> again = saved(back);
    // Must hold before the next line, which reads as many bytes from `again` as it does from
    // `bytes`.
    ASSERT_EQ(again.size(), bytes.size());
    // 49 is where the pixels begin: 6 for the name, 4 for the data, 6 for the path, 10 for the
    // mask, 2 for the alpha, 4 for the marker, 12 for the dimensions and 5 for the block length
    // and flag. A change to one of these fields moves the number.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 49, again.begin()));

    // Without alpha and mask the pixels come back as they were written.
    UIBitmapElement plain;
    // No mask or alpha is set, so nothing alters the pixels on loading, and here they can be
    // compared byte for byte.
    plain.setPath("p");
    auto* raw = new UDIBitmap(UPoint(2, 1), 32, nullptr);
    std::memcpy(raw->getPixels(), pixels, 8);
    plain.setBitmap(raw);
    raw->removeReference();
    std::vector<uint8_t> plainBytes = saved(plain);
    FMemoryStream plainStream(plainBytes.data(), int32_t(plainBytes.size()));
    UIBitmapElement plainBack;
    ASSERT_TRUE(plainBack.load(plainStream));
    auto* plainLoaded = dynamic_cast<UDIBitmap*>(plainBack.getBitmap());
    ASSERT_TRUE(plainLoaded);
    EXPECT_EQ(std::memcmp(plainLoaded->getPixels(), pixels, 8), 0);
    EXPECT_EQ(saved(plainBack), plainBytes);
}

// A bitmap keyed by its mask as the file loader keys it comes back from its
// binary form with the same pixels: the transparent ones stay transparent.
TEST(UIResourceElement, KeyedBitmapsSurviveTheirBinaryForm)
{
    UIBitmapElement e;
    ListHolder in;
    fill(*in.list, "name=b;path=p;mask=#FF00FF;alpha=#80");
    e.readAttributes(*in.list);
    auto* dib = new UDIBitmap(UPoint(2, 1), 32, nullptr);
    // The first pixel has exactly the mask colour and the second does not, so one must turn
    // transparent and the other must stay. The casts are there because these values are too large
    // for a signed literal.
    dib->setPixel(UPoint(0, 0), int32_t(0xFFFF00FFu));
    dib->setPixel(UPoint(1, 0), int32_t(0xFF00FF00u));
    // Alpha and mask come from the element itself, so the bitmap and the saved fields agree. The
    // mask pointer can be followed because the attribute above holds a readable colour.
    dib->setBlendAlpha(e.getAlpha());
    dib->setTransparentColor(*e.getMask());
    e.setBitmap(dib);
    dib->removeReference();
    const std::vector<uint8_t> bytes = saved(e);
    std::vector<uint8_t> copy = bytes;
    FMemoryStream stream(copy.data(), int32_t(copy.size()));
    UIBitmapElement back;
    ASSERT_TRUE(back.load(stream));
    auto* loaded = dynamic_cast<UDIBitmap*>(back.getBitmap());
    ASSERT_TRUE(loaded);
    // With -1 the top byte starts as 0xFF, so a pixel that was never filled in could not pass for
    // a transparent one.
    int32_t v = -1;
    ASSERT_TRUE(loaded->getPixel(UPoint(0, 0), v));
    EXPECT_EQ(uint32_t(v) >> 24, 0u);
    ASSERT_TRUE(loaded->getPixel(UPoint(1, 0), v));
    // The top byte is still 0xFF: the blend alpha of 0x80 is kept beside the pixels and not
    // multiplied into them.
    EXPECT_EQ(uint32_t(v), 0xFF00FF00u);
    // Keying pixels that are already keyed changes nothing, so here the complete bytes match and
    // not just the fields before the pixels.
    EXPECT_EQ(saved(back), bytes);
}

TEST(UIResourceElement, DamagedBitmapRecordsAreRefused)
{
    // A sound record of 1 x 1 at depth 32 has length 8: 4 pixel bytes and 4 behind them. The rows
    // depart from that: 2 x 1 needs 12 but states 8, and 1 x 1 with 12 states too much. 60000 x
    // 60000 would take 14400000000 bytes, and the INT32_MAX rows go past what a signed 64-bit
    // product holds, so the size check must not wrap to a small number.
    struct Row
    {
        const char* what;
        int32_t width, height, depth, length;
        // 0 marks a raw block. A record marked 1 is refused even though its sizes are right.
        uint8_t flag;
        // How many bytes really follow, set apart from the stated length so that a length of 1000
        // can be paired with 8 bytes.
        int32_t bytesAfter;
    } rows[] = {
        {"zero width", 0, 1, 32, 8, 0, 8},
        {"negative height", 1, -1, 32, 8, 0, 8},
        {"depth without layout", 1, 1, 13, 8, 0, 8},
        {"palette depth", 1, 1, 8, 8, 0, 8},
        {"block shorter than the pixels", 2, 1, 32, 8, 0, 16},
        {"raw block longer than the pixels", 1, 1, 32, 12, 0, 16},
        {"length beyond the stream", 1, 1, 32, 1000, 0, 8},
        {"huge size, few bytes", 60000, 60000, 32, 8, 0, 8},
        {"size past 64 bits", INT32_MAX, INT32_MAX, 32, 8, 0, 8},
        {"size past 64 bits in a wide depth", INT32_MAX, INT32_MAX, INT32_MAX, 8, 0, 8},
        {"compressed", 1, 1, 32, 8, 1, 8},
    };
    for (const Row& row : rows) {
        FMemoryStream stream;
        stream.writeInt32(row.width);
        stream.writeInt32(row.height);
        stream.writeInt32(row.depth);
        stream.writeInt32(row.length);
        stream.writeUChar8(row.flag);
        for (int32_t i = 0; i < row.bytesAfter; ++i)
            stream.writeUChar8(0);
        stream.seek(0, FStreamer::kSeekSet);
        UDIBitmap* bitmap = readBitmapRecord(stream);
        EXPECT_EQ(bitmap, nullptr) << row.what;
        // Reached only when a record was wrongly accepted; the reader then hands over a reference
        // that has to be dropped.
        if (bitmap)
            bitmap->removeReference();
    }
}

TEST_F(ResourceScheme, SizeTakesTheApplicationSchemeWhileADialogSchemeIsCurrent)
{
    UScheme* dialog = new UScheme();
    // Both schemes define the metric, 2 here and 9 in the fixture, so the value shows which of
    // them was asked.
    dialog->setMetric(UScheme::findMetricIndex("margin"), 2);
    UScheme::setDialog(dialog);
    std::unique_ptr<UIElement> e = readElement(UITag::kSize, "name=margin");
    // Cleared before the release and before the check, so the dialog scheme does not stay current
    // for later tests.
    UScheme::setDialog(nullptr);
    dialog->release();
    EXPECT_EQ(static_cast<UISizeElement*>(e.get())->getValue(), 9);
}

TEST(UIResourceElement, AnimationNamesFromTheKeptList)
{
    UIAnimationElement bare;
    FString s;
    EXPECT_FALSE(bare.getAnimationBitmapName(s));
    // With no list kept at all the class name falls back to "filmstrip" and counts as found, while
    // the bitmap name has no fallback.
    EXPECT_TRUE(bare.getAnimationClassName(s));
    EXPECT_STREQ(s.text(), "filmstrip");
    std::unique_ptr<UIElement> e = readElement(UITag::kAnimation, "name=a;bitmap=strip;mode=forward");
    auto* an = static_cast<UIAnimationElement*>(e.get());
    EXPECT_TRUE(an->getAnimationBitmapName(s));
    EXPECT_STREQ(s.text(), "strip");
    EXPECT_TRUE(an->getAnimationClassName(s));
    // A kept list without a class gives "" and not "filmstrip": the fallback belongs to the case
    // of no list. The string still held "strip" from the call before, so the empty text was really
    // written.
    EXPECT_STREQ(s.text(), "");
    EXPECT_EQ(an->getMode(), 0x10);
}

// A "face" list names faces by preference: the first one installed serves.
TEST(UIResourceElement, FontFacesAreTriedInTheirOrder)
{
    // Names are divided by commas, blanks around them are dropped, and empty entries are passed
    // over, so ", ,Liberation Mono" comes down to one name. The cases expect the machine to offer
    // both Arial and Liberation Mono.
    struct Case
    {
        const char* attributes;
        const char* face;
    } cases[] = {
        {"name=f;face=No Such Face , Liberation Mono ;size=14;style=bold", "Liberation Mono"},
        {"name=f;face=Arial,Liberation Mono;size=14;style=bold", "Arial"},
        {"name=f;face=, ,Liberation Mono;size=14;style=bold", "Liberation Mono"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::unique_ptr<UIElement> e = readElement(UITag::kFont, c.attributes);
        // A fresh font for each case, so a face set by the previous one cannot make this one pass.
        UFont font;
        ASSERT_TRUE(static_cast<UIFontElement*>(e.get())->getFont(font));
        EXPECT_STREQ(font.getFaceName(), c.face);
        EXPECT_EQ(font.getSize(), 14);
        EXPECT_EQ(font.getStyle(), UFont::kBold);
    }
    std::unique_ptr<UIElement> none = readElement(UITag::kFont, "name=nothing;face=No Such Face");
    UFont font;
    // When none of the listed faces is installed the call reports false and does not settle for
    // some other face.
    EXPECT_FALSE(static_cast<UIFontElement*>(none.get())->getFont(font));
}

} // namespace

} // namespace uiresourceelementtest
