/*
 * Loads the built test skin into a wizard that is current for the length of one test, then
 * compares what the resources produce with known sizes and colours. The fixture only records
 * whether loading worked, so each test asserts that first and prints the wizard's error text.
 * Pixels go through one helper that turns keyed and unreadable ones into negative numbers, so a
 * plain comparison with a colour covers them too. Whole images are checked by counting the pixels
 * that differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UCompositeShape.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UIResourceObjects.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/skin/UIWizard.h"
#include "tests/support/SourcePath.h"

// The test skin as the build puts it together: every resource kind builds
// its drawing object from the pictures its script drew.
namespace testskintest {

// Colours without alpha, the form in which pixelAt answers, so the two compare directly.
constexpr uint32_t kWhite = 0xFFFFFF, kKnob = 0x404048;
constexpr uint32_t kLight = 0xE0E0E8, kThumb = 0x5070C0, kDark = 0x404050;

constexpr uint32_t kKey = 0xFF00FF;

// The pixel as 0xRRGGBB; -1 for a keyed pixel (the key colour, or made
// see-through by it), -2 for none.
int64_t pixelAt(UBitmap* bitmap, int32_t x, int32_t y)
{
    // A null bitmap and one that is not a UDIBitmap both become null here and lead to -2, so the
    // caller sees a mismatch and not a crash.
    auto* dib = dynamic_cast<UDIBitmap*>(bitmap);
    int32_t value = 0;
    if (!dib || !dib->getPixel(UPoint(x, y), value))
        return -2;
    // The cast comes before the shift because an opaque pixel such as 0xFFFF4040 is negative as
    // int32_t, and its sign would be shifted in. Alpha 0 counts as keyed whatever the colour.
    if (uint32_t(value) >> 24 == 0 || (uint32_t(value) & 0xFFFFFF) == kKey)
        return -1;
    return uint32_t(value) & 0xFFFFFF;
}

// Frame 15 of the knob points straight up: a disc of radius 14 around
// (16, 16), keyed outside, with a pointer in columns 15 and 16, rows 4 to 15.
int64_t knobMiddleFrame(int32_t x, int32_t y)
{
    // Distances are taken from pixel centres. At column 16, row 2 gives 0.25 + 182.25 = 182.5,
    // inside 196, while row 1 gives 0.25 + 210.25 = 210.5 and is keyed.
    const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
    if (dx * dx + dy * dy > 14 * 14)
        return -1;
    return (x == 15 || x == 16) && y >= 4 && y <= 15 ? kWhite : kKnob;
}

class TestSkin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Made current before loading, so code that asks for the current wizard during the load
        // gets this one.
        UIWizard::setCurrent(&wizard);
        const std::string path = testsupport::buildPath("tests/fixtures/test-skin/skin.xml");
        loaded = wizard.loadSkinFromPath(FNPath(path.c_str(), kPathFile));
    }
    // Runs before the members are destroyed, and also after a failed assertion, so the current
    // wizard never points at the destroyed one.
    void TearDown() override { UIWizard::setCurrent(previous); }

    // Declared above the wizard, hence read before that is constructed and before SetUp replaces
    // the current one.
    UIWizard* const previous = UIWizard::getCurrent();
    UIWizard wizard;
    bool loaded = false;
};

TEST_F(TestSkin, LoadsWithItsIncludeAndKeepsItsTemplateBlocks)
{
    ASSERT_TRUE(loaded) << wizard.getErrorText().text();
    UIDescription* description = wizard.getDescription();
    FString name;
    EXPECT_TRUE(description->getHeaderInfo("Skin-Name", name));
    EXPECT_STREQ(name.text(), "Test Skin");
    EXPECT_TRUE(description->findTemplate("TestDialog"));
    EXPECT_TRUE(description->findTemplate("TestShaped"));
    UIElement* main = description->findTemplate("TestMain");
    ASSERT_TRUE(main);
    // Collected into a vector so that one comparison covers number and order of the children. The
    // variant, for and separated blocks must still be there as elements after loading.
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < main->countChildren(); ++i)
        tags.push_back(main->getChild(i)->getTag());
    EXPECT_EQ(tags, (std::vector<int32_t>{UITag::kVariant, UITag::kVariant, UITag::kFor, UITag::kSeparated}));
}

TEST_F(TestSkin, EveryResourceBuildsItsDrawingObject)
{
    ASSERT_TRUE(loaded) << wizard.getErrorText().text();
    UIResourceObjects objects(*wizard.getDescription());

    // A film strip reports the size of one frame: KnobStrip is 31 * 32 = 992 high, but Knob, which
    // draws from it, is 32.
    const struct {
        const char* name;
        int32_t width, height;
    } bitmaps[] = {{"Panel", 32, 32},       {"KnobStrip", 32, 992},   {"Knob", 32, 32},
                   {"KnobMiddle", 32, 32},  {"SwitchOnOff", 24, 64},  {"SwitchMulti", 24, 128},
                   {"SwitchOn", 24, 16},    {"SliderBack", 16, 100},  {"SliderHandle", 16, 8},
                   {"SliderRibbon", 8, 100}, {"DigitsStrip", 56, 20}, {"OutlineMask", 64, 48}};
    for (const auto& b : bitmaps) {
        SCOPED_TRACE(b.name);
        UBitmap* bitmap = objects.getBitmap(b.name, true);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->getWidth(), b.width);
        EXPECT_EQ(bitmap->getHeight(), b.height);
    }
    EXPECT_TRUE(dynamic_cast<UDelegatedBitmap*>(objects.getBitmap("Panel", true)));
    auto* knob = dynamic_cast<UFilmStrip*>(objects.getBitmap("Knob", true));
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->getFrameCount(), 31);
    // Frames count from 0 to 30, so 15 is the middle one.
    EXPECT_EQ(knob->getFrame(), 15);
    auto* ribbon = dynamic_cast<UFilmStrip*>(objects.getBitmap("SliderRibbon", true));
    ASSERT_TRUE(ribbon);
    EXPECT_EQ(ribbon->getFrameCount(), 16);
    // The "on" section starts at the second frame: its LED is lit red.
    EXPECT_EQ(pixelAt(objects.getBitmap("SwitchOn", true), 8, 5), 0xFF4040);

    UBitmapFont* digits = objects.getBitmapFont("Digits");
    ASSERT_TRUE(digits);
    EXPECT_EQ(digits->getCellWidth(), 8);
    EXPECT_EQ(digits->getCellHeight(), 10);
    EXPECT_EQ(digits->getGlyphIndex('0'), 0);
    // DigitsStrip is 56 by 20, which makes 7 columns and 2 rows of 8 by 10 cells; the blank is the
    // last of these 14, index 13.
    EXPECT_EQ(digits->getGlyphIndex(' '), 13);
    EXPECT_EQ(digits->getGlyphWidth('0'), 8);
    // Glyph widths may be smaller than the cell, so text is not spaced evenly by 8.
    EXPECT_EQ(digits->getGlyphWidth('1'), 6);
    EXPECT_EQ(digits->getGlyphWidth('.'), 4);
    EXPECT_EQ(digits->getGlyphWidth('-'), 6);
    // The glyphs are keyed: the font draws its white strokes only.
    EXPECT_EQ(pixelAt(digits->getBitmap(), 0, 0), -1);
    EXPECT_EQ(pixelAt(digits->getBitmap(), 1, 0), kWhite);

    auto* outline = dynamic_cast<UCompositeShape*>(objects.getShape("Outline"));
    ASSERT_TRUE(outline);
    const platform::Region region = outline->outlineFor(64, 48);
    EXPECT_TRUE(region.contains(32, 24));
    // The middle of the left edge is inside while two opposite corners are not, which a plain 64
    // by 48 rectangle would fail.
    EXPECT_TRUE(region.contains(1, 24));
    EXPECT_FALSE(region.contains(0, 0));
    EXPECT_FALSE(region.contains(63, 47));

    UCursor* cross = objects.getCursor("Cross");
    ASSERT_TRUE(cross);
    EXPECT_TRUE(cross->getHandle());
}

TEST_F(TestSkin, AFilmStripFrameReadsBackAsDrawn)
{
    ASSERT_TRUE(loaded) << wizard.getErrorText().text();
    UIResourceObjects objects(*wizard.getDescription());
    auto* knob = dynamic_cast<UFilmStrip*>(objects.getBitmap("Knob", true));
    ASSERT_TRUE(knob);
    URect frame;
    // Frames are stacked downwards, so frame 15 starts at row 15 * 32 = 480.
    knob->getFrameRect(frame, 15);
    EXPECT_EQ(frame.top, 480);
    EXPECT_EQ(frame.getHeight(), 32);
    // The section refers to the same frame of the strip.
    UBitmap* section = objects.getBitmap("KnobMiddle", true);
    ASSERT_TRUE(section);
    // The part comes with a reference that this test has to give back; it does so below as soon as
    // the pixels are compared.
    UBitmap* part = section->createPart(URect(0, 0, 32, 32));
    ASSERT_TRUE(part);
    // Counting gives one failure message where a check per pixel could give 2048, two for each of
    // the 1024 positions.
    int32_t wrong = 0;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const int64_t expected = knobMiddleFrame(x, y);
            wrong += pixelAt(knob->getStrip(), frame.left + x, frame.top + y) != expected;
            wrong += pixelAt(part, x, y) != expected;
        }
    part->removeReference();
    EXPECT_EQ(wrong, 0);
    // Its neighbours point elsewhere.
    EXPECT_EQ(pixelAt(knob->getStrip(), 16, 14 * 32 + 4), kKnob);
    EXPECT_EQ(pixelAt(knob->getStrip(), 16, 16 * 32 + 4), kKnob);
}

TEST_F(TestSkin, TheScrollBarCollectionHoldsItsSixteenPartsInOrder)
{
    ASSERT_TRUE(loaded) << wizard.getErrorText().text();
    UBitmapCollection* bar = wizard.getBitmapCollection("ScrollBar");
    ASSERT_TRUE(bar);
    // Asserted, since the loop below indexes all sixteen entries.
    ASSERT_EQ(bar->count(), 16);
    // Arrows hold two states along the bar; the rest is 14 across.
    const int32_t sizes[16][2] = {{14, 28}, {14, 28}, {14, 16}, {14, 8}, {14, 4}, {14, 4}, {28, 14}, {28, 14},
                                  {16, 14}, {8, 14},  {4, 14},  {4, 14}, {14, 3}, {14, 3}, {3, 14},  {3, 14}};
    for (int32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(bar->at(i));
        EXPECT_EQ(bar->at(i)->getWidth(), sizes[i][0]);
        EXPECT_EQ(bar->at(i)->getHeight(), sizes[i][1]);
    }
    // The vertical thumb middle: raised, light top and left edges, dark bottom and right.
    UBitmap* thumb = bar->at(3);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 14; ++x) {
            // Light is tested first and so wins the shared corners: (13, 0) and (0, 7) are light,
            // not dark.
            const uint32_t expected = x == 0 || y == 0 ? kLight : x == 13 || y == 7 ? kDark : kThumb;
            wrong += pixelAt(thumb, x, y) != int64_t(expected);
        }
    EXPECT_EQ(wrong, 0);
    // The up arrow's pressed half is sunk: dark where the normal half is light.
    EXPECT_EQ(pixelAt(bar->at(0), 0, 0), kLight);
    // The arrow is 28 high, so its second state begins at row 14.
    EXPECT_EQ(pixelAt(bar->at(0), 0, 14), kDark);
}

} // namespace testskintest
