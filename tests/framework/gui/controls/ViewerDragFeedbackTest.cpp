// The feedback of drags over a viewer, with a small viewer of the test's own:
// where the outline and the label go for the viewer's own selection and for
// data from elsewhere, and what X shows while the feedback is shown, moved
// and hidden.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/TempHome.h"

#include "framework/gui/controls/GViewerDragFeedback.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

namespace viewerdragfeedbacktest {

// Neither colour is black or white, so the pixel checks can tell the outline and the label from
// the window and the viewer by exact value.
constexpr uint32_t kBack = 0x203040, kFace = 0x80C0E0;
// The viewer covers (10, 10) to (210, 150) of this window, which leaves a border of ten pixels all
// round. A viewer point (x, y) is therefore pixel (10 + x, 10 + y) in a picture of the window.
constexpr int32_t W = 220, H = 160;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// A viewer that fills itself and answers the feedback's questions as set.
class TestViewer : public UView, public IDragFeedbackViewer
{
public:
    explicit TestViewer(const URect& r) : UView(r, FString("viewer")) {}
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(rgb(kFace)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return UView::draw(update);
    }
    UView* getViewerView() override { return this; }
    uint32_t getViewerFlags() override { return viewerFlags; }
    // The rectangle is handed out even when it is empty; the result tells whether there is a
    // selection.
    bool getSelectionRect(URect& out) override
    {
        out = selection;
        return !selection.isEmpty();
    }
    void adjustDragPosition(UDragPack*, UPoint& p) override
    {
        // Cuts y back to a multiple of snapY, such as 70 to 64 with 16. Zero means no snapping and
        // must not reach the remainder.
        if (snapY)
            p.y -= p.y % snapY;
    }
    bool getForeignDragRect(UDragPack*, URect& out) override
    {
        out = foreign;
        return !foreign.isEmpty();
    }
    bool canDropAt(UDragPack*, const UPoint&, FString& text) override
    {
        // An empty label stands for a refused drop, and the text is then left as it came in.
        if (dropLabel.empty())
            return false;
        text = FString(dropLabel.c_str());
        return true;
    }
    bool marksDropTargets() override { return true; }
    // The three marking calls log their order and points as text, so one comparison at the end of
    // a test covers the whole sequence.
    void beginDropMarking(UDragPack*, const UPoint& p) override { marking.push_back("begin " + str(p)); }
    void trackDropMarking(UDragPack*, const UPoint& p) override { marking.push_back("track " + str(p)); }
    void endDropMarking() override { marking.push_back("end"); }
    static std::string str(const UPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

    uint32_t viewerFlags = 0;
    URect selection;
    URect foreign;
    int32_t snapY = 0;
    std::string dropLabel;
    std::vector<std::string> marking;
};

// Builds a fresh window with one TestViewer for each test. A test sets the viewer's answers and
// presses before it constructs the feedback, because the grab offset is already fixed right after
// construction and depends on both.
class ViewerDragFeedback : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        window = new UWindow(URect(40, 40, 40 + W, 40 + H), 0, FString("feedback"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
        viewer = new TestViewer(URect(10, 10, 210, 150));
        window->addView(viewer);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(window->show());
        pump();
    }
    void TearDown() override
    {
        // The pack was made with a pointer to the viewer, so it goes before the window that holds
        // the viewer. It is null in a test that made no drag of its own.
        if (pack)
            pack->release();
        window->close();
        pump();
        ControllerFixture::TearDown();
    }
    // A point of the viewer on the screen.
    UPoint screen(int32_t x, int32_t y)
    {
        UPoint p(x, y);
        viewer->getScreenPosition(p);
        return p;
    }
    // A drag of the viewer's own selection pressed at a viewer point.
    void pressOwnDrag(int32_t x, int32_t y)
    {
        // The feedback's constructor takes no point; the press reaches it through this recorded
        // click.
        UController::setLastClickPosition(screen(x, y));
        // An earlier pack is not released here, so a test that presses repeatedly has to do that
        // first.
        pack = new UDragPack(nullptr, viewer, 0);
    }
    URect outline(GViewerDragFeedback& feedback)
    {
        URect r;
        feedback.computeOutline(pack, r, false);
        return r;
    }
    platform::Bitmap shown() { return xscreenshot::shown(window->getHandle(), {0, 0, W, H}, [this] { pump(); }); }
    // Pixels of the window's row between two columns that are black.
    static int32_t blackInRow(const platform::Bitmap& px, int32_t y, int32_t from, int32_t to)
    {
        // Counts from the first column up to, but not including, the last; the mask leaves the top
        // byte out of the comparison.
        int32_t n = 0;
        for (int32_t x = from; x < to; ++x)
            n += (px.at(x, y) & 0xFFFFFF) == 0;
        return n;
    }

    testsupport::TempHome home;
    UWindow* window = nullptr;
    TestViewer* viewer = nullptr;
    UDragPack* pack = nullptr;
};

TEST_F(ViewerDragFeedback, AnOwnDragWithoutSelectionHasTheDraggedSizeAtTheMouse)
{
    pressOwnDrag(50, 40);
    pack->setDragRect(URect(0, 0, 25, 15));
    GViewerDragFeedback feedback(viewer, pack);
    // Without a selection there is no corner to measure the press from, so the offset is zero and
    // the position below is the mouse itself, not shifted by the press at (50, 40).
    EXPECT_EQ(feedback.getGrabOffset(), UPoint());
    EXPECT_EQ(feedback.getOriginAdjustment(), UPoint());
    UPoint p;
    EXPECT_TRUE(feedback.computePosition(pack, screen(70, 60), p));
    EXPECT_EQ(p, UPoint(70, 60));
}

TEST_F(ViewerDragFeedback, TheOutlineFollowsTheMouseByTheGrabOffset)
{
    struct Case
    {
        const char* what;
        uint32_t viewerFlags;
        int32_t snapY;
        bool yLocked;
        UPoint mouse;         // viewer coordinates
        UPoint grab;          // expected grab offset
        URect expected;       // expected outline after moving to the mouse
    };
    // The press is at (50, 40) and the selection's corner at (30, 30), a grab of (20, 10). The
    // mouse at (80, 70) thus puts the corner at (60, 60); with y fixed the top stays 30; at (60,
    // 2) the top would be -8 and is held at 0. With snapping, the rows go from 32 to 64, and 32
    // more than 30 gives the top 62.
    const Case cases[] = {
        {"vertical viewer", IDragFeedbackViewer::kDragVertical, 0, false, {80, 70}, {20, 10}, {60, 60, 100, 90}},
        {"vertical position fixed", IDragFeedbackViewer::kDragVertical, 0, true, {80, 70}, {20, 10}, {60, 30, 100, 60}},
        {"never above the top", IDragFeedbackViewer::kDragVertical, 0, false, {60, 2}, {20, 10}, {40, 0, 80, 30}},
        // Without vertical dragging the press is snapped: 40 to 32.
        {"snapped rows", 0, 16, false, {80, 70}, {20, 8}, {60, 62, 100, 92}},
    };
    for (const Case& c : cases) {
        if (pack)
            pack->release();
        viewer->viewerFlags = c.viewerFlags;
        viewer->snapY = c.snapY;
        viewer->selection = URect(30, 30, 70, 60);
        pressOwnDrag(50, 40);
        pack->setYLocked(c.yLocked);
        GViewerDragFeedback feedback(viewer, pack);
        EXPECT_EQ(feedback.getGrabOffset(), c.grab) << c.what;
        EXPECT_EQ(pack->getDragRect(), viewer->selection) << c.what;
        EXPECT_EQ(outline(feedback), URect(30, 30, 70, 60)) << c.what << ": at the press the outline covers the selection";
        UPoint p;
        feedback.computePosition(pack, screen(c.mouse.x, c.mouse.y), p);
        // The move is made on a copy, which has to carry the grab offset over from the original.
        GViewerDragFeedback moved(feedback);
        moved.move(pack, viewer, screen(c.mouse.x, c.mouse.y));
        EXPECT_EQ(moved.getPosition(), p) << c.what;
        EXPECT_EQ(outline(moved), c.expected) << c.what;
    }
}

TEST_F(ViewerDragFeedback, ForeignDataTakesTheViewersRectangleSize)
{
    viewer->foreign = URect(100, 100, 150, 120);
    UDragPack foreignPack;
    GViewerDragFeedback feedback(viewer, &foreignPack);
    // The adjustment is the rectangle's width and height, 150 - 100 and 120 - 100. Its place does
    // not count: the outline starts at the mouse.
    EXPECT_EQ(feedback.getOriginAdjustment(), UPoint(50, 20));
    feedback.move(&foreignPack, viewer, screen(40, 30));
    URect r;
    feedback.computeOutline(&foreignPack, r, false);
    EXPECT_EQ(r, URect(40, 30, 90, 50));
}

TEST_F(ViewerDragFeedback, ShownMovedAndHiddenAsXShowsIt)
{
    viewer->viewerFlags = IDragFeedbackViewer::kDragVertical;
    viewer->selection = URect(30, 30, 70, 60);
    viewer->dropLabel = "Copy";
    // show() is given no point, so the cursor itself has to stand at the press before it is
    // called.
    platform::setCursorPos({screen(50, 40).x, screen(50, 40).y});
    pressOwnDrag(50, 40);
    GViewerDragFeedback feedback(viewer, pack);
    feedback.setFlags(GViewerDragFeedback::kMarksTargets);
    // The reference for the comparison after hiding, so it must be taken before anything is shown.
    const platform::Bitmap before = shown();

    feedback.show(pack, viewer);
    EXPECT_STREQ(feedback.getLabel().text(), "Copy");
    URect box;
    ASSERT_TRUE(feedback.getLabelRect(box));
    // Right of the mouse and above it.
    EXPECT_EQ(box.left, 55);
    EXPECT_EQ(box.bottom, 37);
    platform::Bitmap px = shown();
    EXPECT_GT(blackInRow(px, 10 + 30, 10 + 30, 10 + 70), 5) << "the dotted top edge";
    EXPECT_LT(blackInRow(px, 10 + 30, 10 + 30, 10 + 70), 40) << "dotted, not solid";
    // The rectangle's bottom is exclusive, so the frame's lowest row is bottom - 1, and one pixel
    // further in lies the box's white.
    EXPECT_EQ(px.at(10 + box.left, 10 + box.bottom - 1) & 0xFFFFFF, 0u) << "the label's frame";
    EXPECT_EQ(px.at(10 + box.left + 1, 10 + box.bottom - 2) & 0xFFFFFF, 0xFFFFFFu) << "the label's box";
    EXPECT_EQ(px.at(10 + 50, 10 + 40) & 0xFFFFFF, kFace) << "the mouse point stays free";

    platform::setCursorPos({screen(90, 100).x, screen(90, 100).y});
    feedback.move(pack, viewer, screen(90, 100));
    px = shown();
    EXPECT_EQ(blackInRow(px, 10 + 30, 10 + 30, 10 + 70), 0) << "the old outline is gone";
    // The mouse at (90, 100) less the grab (20, 10) gives the corner (70, 90).
    EXPECT_GT(blackInRow(px, 10 + 90, 10 + 70, 10 + 110), 5) << "the outline at (70, 90)";
    ASSERT_TRUE(feedback.getLabelRect(box));
    EXPECT_EQ(box.bottom, 97);
    EXPECT_EQ(px.at(10 + box.left, 10 + box.bottom - 1) & 0xFFFFFF, 0u);

    feedback.hide(pack, viewer);
    EXPECT_TRUE(feedback.getDrawnArea().isEmpty());
    px = shown();
    int32_t changed = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            changed += (px.at(x, y) & 0xFFFFFF) != (before.at(x, y) & 0xFFFFFF);
    EXPECT_EQ(changed, 0) << "hiding erases everything drawn";
    // The marking gets the outline's corner, not the mouse: 30,30 for the press at (50, 40).
    EXPECT_EQ(viewer->marking, (std::vector<std::string>{"begin 30,30", "track 70,90", "end"}));
}

} // namespace viewerdragfeedbacktest
