// Labels: sizing to the text by alignment, invalidation rules, clones, blinking.

#include <gtest/gtest.h>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Window.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace labeltest {

// Counts the invalidations a label makes of itself.
class CountingLabel : public ULabel
{
public:
    using ULabel::ULabel;
    bool invalidateRect(const URect& r) override
    {
        ++invalidations;
        return ULabel::invalidateRect(r);
    }
    // Tests set this to 0 after building the label. Calls made by ULabel's constructor do not
    // reach the override, since the derived part does not exist yet.
    int32_t invalidations = 0;
};

class LabelScheme : public UScheme
{
public:
    LabelScheme()
    {
        UColor c;
        c.setRGB(0x123456);
        // Entry 20 is the one the labels are expected to take their text colour from.
        setEntryColor(20, c);
    }
};

// The rectangle a label sized to this text should have: the measured bounds moved to (0, 0), two
// pixels wider and no higher.
URect textSize(const UFont& font, const char* text)
{
    URect b;
    UOffscreen::measureStringBounds(font, text, b);
    return URect(0, 0, b.right - b.left + 2, b.bottom - b.top);
}

TEST(Label, TakesTheSchemesLabelFontAndColour)
{
    auto* scheme = new LabelScheme();
    UScheme::setCurrent(scheme);
    ULabel label(URect(0, 0, 50, 20), FString("x"), 0, 0);
    EXPECT_EQ(label.getFont().getColor().getRGB(), 0x123456);
    EXPECT_EQ(label.getFont().getSize(), scheme->getFont(1).getSize());
    EXPECT_STREQ(label.getFont().getFaceName(), scheme->getFont(1).getFaceName());
    // Taken out of use before our reference goes, so that no released scheme stays current.
    UScheme::setCurrent(nullptr);
    scheme->release();
    EXPECT_STREQ(label.getClassName(), "ULabel");
    EXPECT_TRUE(label.isTypeOf("UView"));
}

TEST(Label, SizingToTheTextKeepsTheEdgeOfItsAlignment)
{
    // The low hex digit places the text across: 1 left, 2 right, 0 centred. The high digit does
    // the same for top, bottom and centre.
    struct Case
    {
        int32_t alignment;
        const char* what;
    } cases[] = {{0x11, "top left"}, {0x22, "bottom right"}, {0x00, "centred"}, {0x12, "top right"}, {0x21, "bottom left"}};
    for (const Case& c : cases) {
        const URect start(100, 50, 300, 150);
        ULabel label(start, FString("Level"), c.alignment, ULabel::kSizeToText);
        const URect t = textSize(label.getFont(), "Level");
        const URect& s = label.getSize();
        SCOPED_TRACE(c.what);
        // The edges checked below are worked out from this width and height, so a wrong size ends
        // the test here.
        ASSERT_EQ(s.getWidth(), t.getWidth());
        ASSERT_EQ(s.getHeight(), t.getHeight());
        // For a text 30 wide the centred left edge is 100 + (200 - 30) / 2 = 185; aligned right,
        // the right edge stays at 300.
        switch (c.alignment & 0xF) {
        case 1: EXPECT_EQ(s.left, start.left); break;
        case 2: EXPECT_EQ(s.right, start.right); break;
        default: EXPECT_EQ(s.left, start.left + (start.getWidth() - t.getWidth()) / 2);
        }
        switch (c.alignment & 0xF0) {
        case 0x10: EXPECT_EQ(s.top, start.top); break;
        case 0x20: EXPECT_EQ(s.bottom, start.bottom); break;
        default: EXPECT_EQ(s.top, (start.top + start.bottom - t.getHeight()) / 2);
        }
    }
}

TEST(Label, RightAlignedLabelGrowsAndShrinksToTheLeft)
{
    ULabel label(URect(10, 10, 200, 30), FString("ab"), 2, ULabel::kSizeToText);
    const int32_t right = label.getSize().right;
    const int32_t narrow = label.getSize().getWidth();
    label.setName(FString("a much longer text"));
    EXPECT_EQ(label.getSize().right, right);
    EXPECT_GT(label.getSize().getWidth(), narrow);
    // Going back to the first text has to give the first width again: sizing follows the text and
    // not the width it had before.
    label.setName(FString("ab"));
    EXPECT_EQ(label.getSize().right, right);
    EXPECT_EQ(label.getSize().getWidth(), narrow);
}

TEST(Label, SameTextNeitherResizesNorInvalidates)
{
    CountingLabel label(URect(0, 0, 80, 20), FString("Gain"), 1, 0);
    label.invalidations = 0;
    label.setName(FString("Gain"));
    EXPECT_EQ(label.invalidations, 0);
    label.setName(FString("Pan"));
    EXPECT_EQ(label.invalidations, 1);
}

TEST(Label, EmptyTextKeepsItsRectangle)
{
    // The label sizes to its text, but the text is empty: the rectangle then stays as given, at
    // construction and on an explicit autoSize().
    ULabel label(URect(5, 6, 70, 26), FString(), 1, ULabel::kSizeToText);
    EXPECT_EQ(label.getSize(), URect(5, 6, 70, 26));
    label.autoSize(0, 0);
    EXPECT_EQ(label.getSize(), URect(5, 6, 70, 26));
}

TEST(Label, ResizeInvalidatesByAlignment)
{
    struct Case
    {
        int32_t alignment;
        URect to; // from (0, 0, 100, 20)
        bool invalidated;
    } cases[] = {
        {0x00, URect(0, 0, 100, 20), true},  // centred: always, even unchanged
        {0x11, URect(0, 0, 150, 40), false}, // top left: never
        {0x02, URect(0, 0, 150, 20), true},  // right: width counts
        {0x10, URect(0, 0, 150, 20), true},  // centred across, top
        {0x12, URect(0, 0, 100, 40), false}, // top right: height does not count
        {0x20, URect(0, 0, 100, 40), true},  // bottom: height counts
        {0x01, URect(0, 0, 100, 40), true},  // left, centred vertically
        {0x01, URect(0, 0, 150, 20), false}, // left: width does not count
        {0x21, URect(0, 0, 150, 20), false},
    };
    for (const Case& c : cases) {
        CountingLabel label(URect(0, 0, 100, 20), FString("t"), c.alignment, 0);
        label.invalidations = 0;
        // The unchanged row calls resizeSubViews() directly, with the size the label already has;
        // a centred label has to invalidate even then.
        if (c.to == label.getSize())
            label.resizeSubViews(label.getSize());
        else
            label.setSize(c.to, false);
        EXPECT_EQ(label.invalidations > 0, c.invalidated) << "alignment " << c.alignment;
    }
}

TEST(Label, CloneOfABlinkingLabelIsAPlainLabel)
{
    UBlinkingLabel blinking(URect(0, 0, 60, 20), FString("Rec"), 0x12, 0);
    // A blinking label names no class of its own, and its clone drops the blinking; text,
    // alignment and rectangle carry over.
    EXPECT_STREQ(blinking.getClassName(), "ULabel");
    CmObject* copy = blinking.clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(dynamic_cast<UBlinkingLabel*>(copy), nullptr);
    auto* label = dynamic_cast<ULabel*>(copy);
    ASSERT_TRUE(label);
    EXPECT_STREQ(label->getName().text(), "Rec");
    EXPECT_EQ(label->getAlignment(), 0x12);
    EXPECT_EQ(label->getSize(), URect(0, 0, 60, 20));
    copy->release();
}

TEST(Label, BlinksWithTheClockAndShowsWhenStopped)
{
    platform::setTestMode(true);
    {
        // The controller lives in an inner block so that it is gone before test mode ends and the
        // window system is reset.
        UController controller(1);
        auto* label = new UBlinkingLabel(URect(0, 0, 60, 20), FString("Rec"), 0, 0);
        FMessage idle("Idle");
        FMessage other("Other");
        EXPECT_EQ(label->notify(other), 0);
        // Hidden for the first 251 ms of each period, shown for the rest.
        struct Step
        {
            uint32_t advance;
            bool shown;
        } steps[] = {{0, false}, {250, false}, {1, true}, {248, true}, {1, false}, {751, true}};
        // Brings the clock to a multiple of 500, where a period begins: at 1230 it advances 270,
        // to 1500. The outer remainder makes it 0 instead of 500 when the clock is there already.
        platform::advanceClock((500 - platform::tickCount() % 500) % 500);
        // Summed up, the steps stand at 0, 250, 251, 499, 500 and 1251; the last is 251 into its
        // period, since 1251 - 1000 = 251.
        for (const Step& s : steps) {
            platform::advanceClock(s.advance);
            EXPECT_EQ(label->notify(idle), 1);
            EXPECT_EQ(bool(label->getFlags() & UView::kVisible), s.shown) << "at " << platform::tickCount();
        }
        platform::advanceClock(250);
        label->notify(idle);
        ASSERT_FALSE(bool(label->getFlags() & UView::kVisible));
        // The clock is 1 ms into a period here, in the hidden part, so it is the stopping that
        // makes the label visible.
        label->setBlinking(true);
        EXPECT_TRUE(label->isBlinking());
        label->setBlinking(false);
        EXPECT_TRUE(bool(label->getFlags() & UView::kVisible));
        label->setBlinking(true);
        label->release(); // leaves the idle receivers while blinking
    }
    platform::setTestMode(false);
    platform::resetWindowSystem();
}

} // namespace labeltest
