// The text view: it follows its value, redraws only on a real change or a new
// width, shortens with "..." and copies its text; what X shows of its lines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UClipboard.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/controls/UTextView.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace textviewtest {

// Counts its draws and keeps the text it drew last.
class CountingTextView : public UTextView
{
public:
    using UTextView::UTextView;
    // Counts the call first and then draws as usual, so the view looks no different on the screen.
    bool draw(const URect& update) override
    {
        ++draws;
        return UTextView::draw(update);
    }
    int32_t draws = 0;
};

class TextViews : public controllertest::ControllerFixture
{
protected:
    void TearDown() override
    {
        // The copy test opens no window, so the pointer can be null here.
        if (window)
            window->close();
        pump();
        ControllerFixture::TearDown();
    }
    // Opens a window with one counting view in it. A windowWidth of 0 makes the window 20 wider
    // than the view's right edge; a larger one leaves room for more views.
    CountingTextView* shownView(const URect& r, const char* text, int32_t style, UValue* value = nullptr,
                                int32_t windowWidth = 0)
    {
        const int32_t w = windowWidth ? windowWidth : r.right + 20;
        window = new UWindow(URect(20, 20, 20 + w, 20 + r.bottom + 20), UWindow::kTitle, FString("text"));
        auto* view = new CountingTextView(r, text, style, value);
        window->addView(view);
        window->show();
        pump();
        // Drawing for the first show is not counted, so a test starts from 0.
        view->draws = 0;
        return view;
    }
    UWindow* window = nullptr;
};

TEST_F(TextViews, FollowsItsValueAndRedrawsOnlyOnChange)
{
    auto* value = new UStringValue("first");
    // The checks below follow each change directly, without pump(), so the value has to notify at
    // once.
    value->setImmediateNotify(true);
    CountingTextView* view = shownView(URect(0, 0, 120, 40), "ignored", 1, value);
    // With a value given, its text wins over the text passed to the constructor.
    EXPECT_STREQ("first", view->getName().text());
    value->setString("second");
    EXPECT_STREQ("second", view->getName().text());
    EXPECT_EQ(1, view->draws);
    // The text is the same as before, so the count must stay at 1.
    view->setName(FString("second"));
    EXPECT_EQ(1, view->draws);

    auto* copy = static_cast<UTextView*>(view->clone());
    value->setString("third");
    // The clone is tied to the same value and follows it, though it was never put in a window.
    EXPECT_STREQ("third", copy->getName().text());
    copy->release();
    value->release(); // the view still holds it
    EXPECT_STREQ("third", view->getName().text());
}

TEST_F(TextViews, NarrowingRedrawsATextButNotAnEmptyView)
{
    CountingTextView* view = shownView(URect(0, 0, 120, 40), "some words to wrap", 1);
    // A new width can move the line breaks, so the text is drawn again. The next step changes only
    // the height and draws nothing.
    view->setSize(URect(0, 0, 60, 40), false);
    EXPECT_EQ(1, view->draws);
    view->setSize(URect(0, 0, 60, 80), false); // same width
    EXPECT_EQ(1, view->draws);
    view->setName(FString());
    // Reset after the text is emptied, so that only the effect of the next resize is counted.
    view->draws = 0;
    view->setSize(URect(0, 0, 40, 80), false);
    EXPECT_EQ(0, view->draws);
}

TEST_F(TextViews, AbbreviationJoinsBeginningAndEndWithDots)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    CountingTextView* view = shownView(URect(0, 0, 90, 20), text, UTextView::kAbbreviate | 1);
    UDrawPort port(view);
    port.setFont(view->getFont());
    FString shortened(text);
    // Called with the same rectangle size and alignment as the view, on a copy of its text that is
    // shortened in place.
    ASSERT_TRUE(abbreviateText(port, shortened, URect(0, 0, 90, 20), 1));
    const std::string s = shortened.text();
    const size_t dots = s.find("...");
    ASSERT_NE(std::string::npos, dots);
    // The part before the dots must be found at position 0, so it is the true beginning of the
    // text.
    EXPECT_EQ(0u, std::string(text).find(s.substr(0, dots)));
    const std::string tail = s.substr(dots + 3);
    EXPECT_FALSE(tail.empty());
    // The rest must be the true end. The text has 43 characters, so a tail of "dog" would have to
    // be found last at 40.
    EXPECT_EQ(std::string(text).size() - tail.size(), std::string(text).rfind(tail));
}

TEST_F(TextViews, CopyOnlyFromAnEditableView)
{
    // Neither view is in a window; the message is handed to them directly.
    UTextView plain(URect(0, 0, 50, 20), "plain", 1);
    UTextView editable(URect(0, 0, 50, 20), "to copy", UTextView::kEditable | 1);
    FMessage select("MenuSelect");
    select.setIntAttribute("Tag", 1);
    // Without the editable flag the same command is not handled at all.
    EXPECT_EQ(0, plain.notify(select));
    EXPECT_EQ(1, editable.notify(select));
    CmString* text = UClipboard::getText(UClipboard::kPlainText);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("to copy", text->text());
    // getText hands over a reference that the caller has to release.
    text->release();
    FMessage other("MenuSelect");
    // Another tag goes unanswered even by the editable view.
    other.setIntAttribute("Tag", 2);
    EXPECT_EQ(0, editable.notify(other));
}

// Rows of the view that hold dark text pixels, as runs: one run per line.
std::vector<std::pair<int32_t, int32_t>> inkRows(const platform::Bitmap& shot, int32_t w, int32_t h, int32_t& left,
                                                 int32_t& right)
{
    // Each pair holds the first and last row of a run. Ink on rows 3 to 10 and 17 to 24 gives {3,
    // 10} and {17, 24}. Rows without ink must lie between the lines, and none within a line.
    std::vector<std::pair<int32_t, int32_t>> runs;
    // Start values that any dark pixel replaces; without ink, left stays at w and right at -1.
    left = w;
    right = -1;
    bool inRun = false;
    for (int32_t y = 0; y < h; ++y) {
        bool ink = false;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = shot.at(x, y) & 0xFFFFFF;
            if (((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) {
                ink = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (ink && !inRun)
            runs.emplace_back(y, y);
        // Moves the end of the open run down to this row; the line before has made sure that there
        // is one.
        if (ink)
            runs.back().second = y;
        inRun = ink;
    }
    return runs;
}

TEST_F(TextViews, XShowsWrappedLinesAlignedAndStackedAsAsked)
{
    const int32_t W = 110, H = 90;
    // Left aligned from the top: three lines (a break, and a wrap at a space).
    CountingTextView* top = shownView(URect(0, 0, W, H), "alpha beta gamma epsilon\ndelta", 0x10 | 1, nullptr, 3 * W + 40);
    // Right aligned, stacked upwards from the bottom edge.
    auto* bottom = new UTextView(URect(W + 10, 0, 2 * W + 10, H), "alpha beta gamma epsilon\ndelta", 0x20 | 2);
    // Centred both ways (flags below 4).
    auto* centred = new UTextView(URect(2 * W + 20, 0, 3 * W + 20, H), "alpha", 0);
    window->addView(bottom);
    window->addView(centred);
    // Black text makes sure that the letters pass the darkness test of inkRows. The cast gives the
    // list one element type, as the first view has a derived class.
    for (UTextView* v : {static_cast<UTextView*>(top), bottom, centred}) {
        UFont font = v->getFont();
        font.setColor(UColor(0, 0, 0));
        v->setFont(font);
        v->drawNow();
    }
    {
        // Checks the assumption behind the row counts first: if the font broke the text
        // differently, the failure would be reported here and not as wrong drawing.
        UTextLayout layout("alpha beta gamma epsilon\ndelta", URect(0, 0, W, H), top->getFont());
        ASSERT_EQ(3, layout.countLines()) << "the test's text must wrap once in the view";
    }
    // The views start at 0, 120 and 240 and are 110 wide, so the picture is 350 wide and holds all
    // three.
    const platform::Bitmap shot =
        xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, 3 * W + 20, H}, [&] { pump(); });
    // Cuts one view out of the picture, so that columns are counted from its own left edge.
    auto part = [&](int32_t x0) {
        platform::Bitmap p(W, H);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                p.at(x, y) = shot.at(x0 + x, y);
        return p;
    };
    int32_t left = 0, right = 0;
    auto rows = inkRows(part(0), W, H, left, right);
    ASSERT_EQ(3u, rows.size());
    // The first line must begin within the top 6 rows, and some line within the leftmost 4
    // columns.
    EXPECT_LT(rows[0].first, 6);
    EXPECT_LT(left, 4);

    rows = inkRows(part(W + 10), W, H, left, right);
    ASSERT_EQ(3u, rows.size());
    // Stacked from the bottom, the last line ends within the lowest 7 rows of the 90.
    EXPECT_GT(rows[2].second, H - 8);
    EXPECT_GT(right, W - 6);

    rows = inkRows(part(2 * W + 20), W, H, left, right);
    ASSERT_EQ(1u, rows.size());
    // The middle of the ink may lie at most 5 rows from row 45, and below at most 3 columns from
    // column 55. The letters need not fill their line evenly, so an exact match can't be asked.
    EXPECT_NEAR((rows[0].first + rows[0].second) / 2, H / 2, 5);
    EXPECT_NEAR((left + right) / 2, W / 2, 3);
}

} // namespace textviewtest
