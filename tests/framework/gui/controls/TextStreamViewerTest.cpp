// The text stream viewer: its line index over every kind of line break, the
// size it asks for, keywords as X shows them, searching and the lookup key
// that never frees the caller's text.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/UTextStreamViewer.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace streamviewertest {

// The caller owns the stream and must release it. It is set back to the start, since writing
// leaves it at the end.
FMemoryStream* streamOf(const std::string& text)
{
    auto* stream = new FMemoryStream;
    stream->write(text.data(), int64_t(text.size()));
    stream->seek(0, FStream::kSeekSet);
    return stream;
}

std::vector<int64_t> startsOf(const std::string& text)
{
    FMemoryStream* stream = streamOf(text);
    std::vector<int64_t> starts;
    UTextStreamViewer::indexLines(*stream, starts);
    stream->release();
    return starts;
}

TEST(TextStreamViewer, LineStartsForEveryKindOfBreak)
{
    // CR LF and LF CR each count as one break, two equal characters as two. In "a\n\rb\r\nc" the
    // pairs at 1 and 4 give starts at 3 and 6. A break at the very end opens no further line, and
    // an empty text still has one line at 0.
    struct Case {
        const char* text;
        std::vector<int64_t> starts;
    };
    const Case cases[] = {
        {"a\r\n\r\nb", {0, 3, 5}},
        {"a\r\rb", {0, 2, 3}},
        {"a\n\nb", {0, 2, 3}},
        {"a\rb", {0, 2}},
        {"a\nb", {0, 2}},
        {"a\n\rb\r\nc", {0, 3, 6}},
        {"a\n\r\n\rb", {0, 3, 5}},
        {"a\nb\n", {0, 2}},
        {"a\r\n", {0}},
        {"\n", {0}},
        {"\n\n", {0, 1}},
        {"", {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.starts, startsOf(c.text)) << testing::PrintToString(std::string(c.text));

    // Breaks that straddle the reader's block edges count once.
    std::string big(10239, 'x');
    // The CR lands at offset 10239 and the LF at 10240, one on each side of the 10240 mark. The
    // second pair, at 10242 and 10243, puts "z" at 10244.
    big += "\r\ny\n\rz";
    EXPECT_EQ((std::vector<int64_t>{0, 10241, 10244}), startsOf(big));
}

TEST(TextStreamViewer, AsksForAHeightOfAllLinesAndAWidthOf2500)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\n";
    FMemoryStream* stream = streamOf(text);
    UTextStreamViewer viewer(URect(5, 7, 105, 57), stream);
    // The viewer holds the stream itself, so the test can give up its reference at once.
    stream->release();
    EXPECT_EQ(100, viewer.getLineCount());
    viewer.updateSize();
    // The right edge is 5 + 2500. The height is 1414: 100 lines of 14 pixels and 14 more. The top
    // left corner stays.
    EXPECT_EQ(URect(5, 7, 2505, 1421), viewer.getSize());

    // Setting the same stream again keeps the index; another one replaces it.
    viewer.setStream(viewer.getStream());
    EXPECT_EQ(100, viewer.getLineCount());
    FMemoryStream* other = streamOf("one\ntwo");
    viewer.setStream(other);
    other->release();
    EXPECT_EQ(2, viewer.getLineCount());
}

// An index of 200 million lines (one byte each) must not wrap the height.
TEST(TextStreamViewer, HeightOfAHugeIndexStaysInRange)
{
    // Each line feed makes a line, so there are 2,000,000 of them. At a font size of 20000 the
    // height comes to tens of billions of pixels, far past the 2,147,483,647 an int32_t can hold.
    std::string text(2000000, '\n');
    FMemoryStream* stream = streamOf(text);
    UTextStreamViewer viewer(URect(0, 10, 100, 100), stream);
    stream->release();
    UFont big(3, 20000);
    viewer.setFont(big);
    viewer.updateSize();
    EXPECT_EQ(10, viewer.getSize().top);
    // The bottom edge stops at the largest value; a wrapped one would lie above the top.
    EXPECT_EQ(INT32_MAX, viewer.getSize().bottom);
}

TEST(TextStreamViewer, KeywordListFindsWordsWithoutTakingTheirText)
{
    // The list has no count; the null pointer ends it.
    const char* words[] = {"while", "café", nullptr};
    auto* list = new UKeywordList(words);
    // An array on the stack, so any attempt to free it as a key would be an error.
    char probe[] = "while";
    EXPECT_TRUE(list->contains(probe));
    EXPECT_STREQ("while", probe);
    EXPECT_TRUE(list->contains("café"));
    // A mere beginning of a keyword does not match.
    EXPECT_FALSE(list->contains("whil"));
    EXPECT_EQ(UColor::standard(18).getColorRef(), list->getColor().getColorRef());
    auto* copy = static_cast<UKeywordList*>(list->clone());
    list->release();
    // Asked after the original is released, so the copy must not depend on it.
    EXPECT_TRUE(copy->contains("café"));
    copy->release();

    {
        CmTmpString key(probe);
        EXPECT_STREQ("while", key.text());
        // The key only borrows the text, but its clone gets a copy of its own, hence the different
        // address. The class name stays the same.
        auto* own = static_cast<CmString*>(key.clone());
        EXPECT_STREQ("CmTmpString", own->getClassName());
        EXPECT_NE(static_cast<const void*>(probe), static_cast<const void*>(own->text()));
        own->release();
    }
    EXPECT_STREQ("while", probe); // still the caller's, never freed
}

// A scroll view as far as the viewer needs one: two scroll values counting pixels.
class FakeScrollView : public UView, public IScrollViewAccess
{
public:
    explicit FakeScrollView(const URect& r) : UView(r, FString()) {}
    // Claims the class name "UScrollView", so code that looks for a scroll view by name accepts
    // this one.
    bool isTypeOf(const char* name) const override
    {
        return std::strcmp(name, "UScrollView") == 0 || UView::isTypeOf(name);
    }
    UValue* getScrollValue(bool vertical) override { return vertical ? &v : &h; }
    int32_t getScrollUnit(bool) override { return 0; }
    // The range is wide enough that none of the positions below is cut off.
    UIntValue h{0, 1000000}, v{0, 1000000};
};

TEST(TextStreamViewer, FindScrollsToTheFirstLineHoldingTheText)
{
    FMemoryStream* stream = streamOf("alpha\nbeta\r\ngamma beta\rdelta");
    auto* scroller = new FakeScrollView(URect(0, 0, 100, 100));
    auto* viewer = new UTextStreamViewer(URect(0, 0, 100, 100), stream);
    stream->release();
    scroller->addView(viewer);
    scroller->h.setValue(40);
    EXPECT_TRUE(viewer->find("beta", 0));
    EXPECT_EQ(14, scroller->v.getValue());
    EXPECT_EQ(0, scroller->h.getValue());
    EXPECT_TRUE(viewer->find("beta", 2));
    EXPECT_EQ(28, scroller->v.getValue());
    EXPECT_TRUE(viewer->find("delta", 0));
    EXPECT_EQ(42, scroller->v.getValue());
    EXPECT_FALSE(viewer->find("Beta", 0));
    EXPECT_FALSE(viewer->find("beta", 3));
    // A negative line is taken as the first.
    viewer->scrollToLine(-5);
    EXPECT_EQ(0, scroller->v.getValue());
    // Releases the viewer too, which was handed over with addView.
    scroller->release();
}

class TextStreamScreen : public controllertest::ControllerFixture
{
};

// Keywords show in the list's colour, other words and the tab in the text's.
TEST_F(TextStreamScreen, KeywordsAreDrawnInTheirColourWordByWord)
{
    const int32_t W = 300, H = 60;
    auto* window = new UWindow(URect(30, 30, 30 + W, 30 + H), UWindow::kTitle, FString("viewer"));
    FMemoryStream* stream = streamOf("abc() x\tcafé\r\nabcd");
    auto* viewer = new UTextStreamViewer(URect(0, 0, W, H), stream);
    stream->release();
    const char* words[] = {"abc", "café", nullptr};
    auto* keywords = new UKeywordList(words);
    viewer->setKeywords(keywords);
    keywords->release();
    window->addView(viewer);
    window->show();
    pump();

    // The widths are measured with the viewer's own font, so the columns checked below fit
    // whatever font is in use.
    int32_t space = 0, abc = 0, parens = 0, x = 0, cafe = 0;
    {
        UDrawPort port(viewer);
        port.setFont(viewer->getFont());
        space = port.getStringWidth(" ");
        abc = port.getStringWidth("abc");
        parens = port.getStringWidth("()");
        x = port.getStringWidth("x");
        cafe = port.getStringWidth("café");
    }
    ASSERT_GT(space, 0);
    const platform::Bitmap shot = xscreenshot::shown(window->getHandle(), [&] { pump(); });

    // Counts the pixels of a rectangle that are clearly blue or nearly black. Blended pixels at
    // the edges of letters fit neither test, so a word in one colour can be required to have none
    // of the other.
    auto count = [&](int32_t left, int32_t right, int32_t top, int32_t bottom, bool blue) {
        int32_t n = 0;
        for (int32_t py = top; py < bottom; ++py)
            for (int32_t px = left; px < right; ++px) {
                const uint32_t p = shot.at(px, py) & 0xFFFFFF;
                const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
                n += blue ? (b > 160 && r < 90 && g < 90) : (r < 0x30 && g < 0x30 && b < 0x30);
            }
        return n;
    };
    // Line 1: "abc" keyword, "()" plain, " x" plain, tab of four spaces, "café" keyword.
    int32_t at = space;
    EXPECT_GT(count(at, at + abc, 0, 16, true), 5);
    EXPECT_EQ(0, count(at, at + abc, 0, 16, false));
    at += abc;
    EXPECT_EQ(0, count(at, at + parens, 0, 16, true));
    EXPECT_GT(count(at, at + parens, 0, 16, false), 3);
    // Passes the brackets and the space in front of "x".
    at += parens + space;
    EXPECT_GT(count(at, at + x, 0, 16, false), 3);
    at += x;
    EXPECT_EQ(0, count(at, at + 4 * space, 0, 16, true) + count(at, at + 4 * space, 0, 16, false));
    at += 4 * space;
    EXPECT_GT(count(at, at + cafe, 0, 16, true), 10);
    EXPECT_EQ(0, count(at, at + cafe, 0, 16, false));
    // Line 2: "abcd" is not a keyword.
    EXPECT_EQ(0, count(0, W, 16, 30, true));
    // The second line begins with the keyword "abc" but is one longer word, so it must be dark
    // throughout.
    EXPECT_GT(count(0, W, 16, 30, false), 10);
    window->close();
    pump();
}

} // namespace streamviewertest
