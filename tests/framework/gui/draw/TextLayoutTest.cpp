// Text layout: line breaks by word and (double-byte interface languages) by
// character, line ends, tabs, widths of 0 and less, the line positions of
// each alignment, and the measures with a real font.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/FLanguage.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UTextLayout.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace textlayouttest {

// Every character 10 pixels wide and 12 high; remembers the lines it draws.
class GridLayout : public UTextLayout
{
public:
    // The base gets no text because virtual calls made in its constructor would not reach the
    // overrides. By the time setText() runs in this body, they and the drawn list are ready.
    GridLayout(const char* text, const URect& r) : UTextLayout(nullptr, r, UFont())
    {
        setText(text); // measured by the overrides below
    }
    int32_t measureWidth(const char* text) override
    {
        int32_t n = 0;
        // Counts the bytes that do not continue a UTF-8 character: C3 A4 counts once, since A4 has
        // the form 10xxxxxx, and so measures 10 pixels.
        for (const char* p = text; *p; ++p)
            n += (uint8_t(*p) & 0xC0) != 0x80;
        return 10 * n;
    }
    // The height is 12 even for an empty text, so any zero line height in the tests comes from the
    // layout and not from here.
    void measureBounds(const char* text, URect& bounds) override { bounds = URect(0, 0, measureWidth(text), 12); }
    void drawLine(UDrawDevice&, const char* text, const URect& r, int32_t alignment, int32_t margin) override
    {
        // Records the call instead of painting, which lets the draw test compare rectangles
        // exactly.
        drawn.push_back({text, r, alignment, margin});
    }
    std::vector<std::string> all() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < countLines(); ++i)
            out.emplace_back(getLine(i));
        return out;
    }
    struct Drawn
    {
        std::string text;
        URect r;
        int32_t alignment, margin;
    };
    std::vector<Drawn> drawn;
};

using Lines = std::vector<std::string>;

// Widths are in pixels at 10 a character: a width of 70 just holds the seven characters of "one
// two".
struct BreakCase
{
    const char* what;
    const char* text;
    int32_t width;
    Lines lines;
};

TEST(TextLayout, BreaksWordsAtSpacesAndLineEnds)
{
    const BreakCase cases[] = {
        {"fits whole", "one two three", 200, {"one two three"}},
        {"the space at the break goes with the line end", "one two three", 70, {"one two", "three"}},
        {"a word wider than the line stands alone, uncut", "abcdefghij xy", 50, {"abcdefghij", "xy"}},
        {"CR LF ends one line", "a\r\nb", 200, {"a", "b"}},
        {"LF CR ends one line", "a\n\rb", 200, {"a", "b"}},
        {"two LFs leave an empty line", "a\n\nb", 200, {"a", "", "b"}},
        {"two CR LFs leave an empty line", "a\r\n\r\nb", 200, {"a", "", "b"}},
        {"two CRs leave an empty line", "a\r\rb", 200, {"a", "", "b"}},
        {"a leading tab becomes five spaces", "\tx", 200, {"     x"}},
        {"inner tabs stay", "a\tb", 200, {"a\tb"}},
        {"a line end at the end leaves an empty last line", "a\n", 200, {"a", ""}},
        {"the empty text is one empty line", "", 200, {""}},
        {"width 0: one word a line", "one two", 0, {"one", "two"}},
        {"width 0: a leading tab goes with its word", "\tab cd", 0, {"     ab", "cd"}},
        {"width below 0 ends too", "\t\tx\n", -5, {"     ", "     ", "x"}},
        {"multi-byte characters are one character", "\xC3\xA4\xC3\xB6 \xC3\xBC", 20, {"\xC3\xA4\xC3\xB6", "\xC3\xBC"}},
    };
    for (const BreakCase& c : cases) {
        // A new layout for each case, since the constructor does the breaking for the given width.
        GridLayout layout(c.text, URect(0, 0, c.width, 100));
        EXPECT_EQ(layout.all(), c.lines) << c.what;
    }
    // A null text has no lines at all, whereas the empty text above has one empty line.
    GridLayout none(nullptr, URect(0, 0, 100, 100));
    EXPECT_EQ(none.countLines(), 0);
    EXPECT_EQ(none.getTextHeight(), 0);
}

TEST(TextLayout, BreaksCharactersInDoubleByteLanguages)
{
    FLanguage language;
    // Must come before the layouts are made, because the language decides between breaking by word
    // and by character.
    language.setUILanguageIndex(3); // Japanese
    ASSERT_TRUE(isDoubleByteLanguage(getUILanguageIndex()));
    const BreakCase cases[] = {
        {"the character that does not fit starts the next line", "abcde", 20, {"ab", "cd", "e"}},
        {"spaces are characters like the others", "ab cd", 30, {"ab ", "cd"}},
        {"escaped line ends end lines", "ab\\ncd\\r\\nef", 200, {"ab", "cd", "ef"}},
        {"real line ends too, with empty lines", "a\n\nb", 200, {"a", "", "b"}},
        {"width 0: one character a line", "abc", 0, {"a", "b", "c"}},
        {"width 0 never cuts a character", "\xC3\xA4\xE2\x82\xAC", 0, {"\xC3\xA4", "\xE2\x82\xAC"}},
    };
    for (const BreakCase& c : cases) {
        GridLayout layout(c.text, URect(0, 0, c.width, 100));
        EXPECT_EQ(layout.all(), c.lines) << c.what;
    }
    GridLayout measured("ab", URect(0, 0, 100, 100));
    // Double-byte languages add 2 pixels to the measured height, where the others add 1.
    EXPECT_EQ(measured.getLineHeight(), 12 + 2);
}

TEST(TextLayout, LineHeightComesFromTheFirstLineWithText)
{
    // Gives the lines "", "", "ab" and "cdef". The height of 12 + 1 is measured on "ab" and counts
    // for the empty lines as well, so the text is 4 * 13 = 52 high.
    GridLayout layout("\n\nab\ncdef", URect(0, 0, 200, 100));
    EXPECT_EQ(layout.countLines(), 4);
    EXPECT_EQ(layout.getLineHeight(), 12 + 1);
    EXPECT_EQ(layout.getTextHeight(), 4 * 13);
    EXPECT_EQ(layout.getMaxLineWidth(), 40);
    GridLayout empty("\n", URect(0, 0, 200, 100));
    EXPECT_EQ(empty.getTextHeight(), 0) << "no line with text, no height";
}

TEST(TextLayout, DrawsLinesByAlignmentSkippingEmptyOnes)
{
    // The low bits choose left (1) or right (2), and neither or both mean centred. The high bits
    // choose top (0x10) or bottom (0x20), and without them the block is centred vertically: 10 +
    // 61 / 2 = 40 in whole pixels.
    struct Case
    {
        const char* what;
        int32_t alignment;
        int32_t firstTop;
        int32_t horizontal;
    } cases[] = {
        // Three lines of 13 in a rectangle 100 high from y 10: 39 high.
        {"centred vertically without high bits", 0, 10 + (100 - 39) / 2, 0},
        {"left, centred vertically", 1, 10 + (100 - 39) / 2, 1},
        {"right", 2, 10 + (100 - 39) / 2, 2},
        {"both low bits centre", 3, 10 + (100 - 39) / 2, 0},
        {"top", 0x11, 10, 1},
        {"bottom stacks upwards", 0x22, 110 - 39, 2},
    };
    for (const Case& c : cases) {
        GridLayout layout("ab\n\ncd", URect(5, 10, 205, 110));
        ASSERT_EQ(layout.countLines(), 3);
        // The lines go to our drawLine: the port only takes the font.
        UOffscreen offscreen;
        // drawn is only ever appended to, so each case draws a fresh layout once.
        layout.draw(offscreen, c.alignment);
        ASSERT_EQ(layout.drawn.size(), 2u) << c.what << ": the empty line draws nothing";
        EXPECT_EQ(layout.drawn[0].text, "ab");
        EXPECT_EQ(layout.drawn[0].r, URect(5, c.firstTop, 205, c.firstTop + 13)) << c.what;
        // The undrawn empty line keeps its place: "cd" is the third line and starts 2 * 13 = 26
        // below the first.
        EXPECT_EQ(layout.drawn[1].r, URect(5, c.firstTop + 26, 205, c.firstTop + 39)) << c.what;
        EXPECT_EQ(layout.drawn[0].alignment, c.horizontal) << c.what;
        EXPECT_EQ(layout.drawn[0].margin, 1);
    }
}

TEST(TextLayout, MeasuresWithARealFont)
{
    UFont font(0, 12);
    // The expected sizes are measured with the same font rather than written as numbers, so the
    // checks follow whatever the font gives.
    const int32_t ab = UOffscreen::measureStringWidth(font, "ab");
    const int32_t cdef = UOffscreen::measureStringWidth(font, "cdef");
    URect bounds;
    UOffscreen::measureStringBounds(font, "ab", bounds);
    const int32_t lineHeight = bounds.getHeight() + 1;
    UPoint size;
    EXPECT_TRUE(UTextLayout::measureTextSize("ab\ncdef", font, size));
    EXPECT_EQ(size.x, std::max(ab, cdef));
    EXPECT_EQ(size.y, 2 * lineHeight);
    // An empty text reports failure, although a layout counts it as one line.
    EXPECT_FALSE(UTextLayout::measureTextSize("", font, size));
    // Two pixels more than "ab" needs is too narrow for the whole text, so it breaks at the space
    // into two lines. A width of 0 also gives two, one word to a line.
    EXPECT_EQ(UTextLayout::measureTextHeight("ab cdef", ab + 2, font), 2 * lineHeight);
    EXPECT_EQ(UTextLayout::measureTextHeight("ab cdef", 100000, font), lineHeight);
    EXPECT_EQ(UTextLayout::measureTextHeight("ab cdef", 0, font), 2 * lineHeight);
}

} // namespace textlayouttest
