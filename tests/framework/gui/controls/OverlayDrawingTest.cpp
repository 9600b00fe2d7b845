// Marks drawn over a view and erased again, as X shows them: inverted marks
// vanish when drawn a second time or erased, the transparent window gets the
// erasing in its overlay hook at the view's place, and the transparent window
// follows its owner's size and answers its messages.

#include <gtest/gtest.h>

#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UOverlayDrawing.h"
#include "framework/gui/controls/UTransparentWindow.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

namespace overlaydrawingtest {

constexpr uint32_t kBack = 0x203040, kStripeA = 0x10C050, kStripeB = 0xE08020, kPaint = 0xC02030;
constexpr int32_t W = 200, H = 140;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// Vertical stripes 4 pixels wide: an erasing that misses a pixel shows.
class StripedView : public UView
{
public:
    explicit StripedView(const URect& r) : UView(r, FString("striped")) {}
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        for (int32_t x = 0; x < getWidth(); x += 4) {
            port.setBrush(UBrush(rgb((x / 4) % 2 ? kStripeB : kStripeA)));
            port.fillRect(URect(x, 0, x + 4, getHeight()));
        }
        return UView::draw(update);
    }
};

// Records what the overlay hands it to erase.
class RecordingWindow : public UTransparentWindow
{
public:
    using UTransparentWindow::UTransparentWindow;
    void drawOverlay(UDrawPort* port, const URect& update) override
    {
        erased.push_back(update);
        ports.push_back(port != nullptr);
    }
    bool resizeSubViews(const URect& oldClient) override
    {
        ++resizes;
        return UTransparentWindow::resizeSubViews(oldClient);
    }
    std::vector<URect> erased;
    std::vector<bool> ports;
    int32_t resizes = 0;
};

class OverlayDrawing : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        window = new UWindow(URect(40, 40, 40 + W, 40 + H), 0, FString("overlay"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
        view = new StripedView(URect(20, 30, 180, 130));
        window->addView(view);
        ASSERT_TRUE(window->show());
        pump();
    }
    void TearDown() override
    {
        window->close();
        pump();
        ControllerFixture::TearDown();
    }
    platform::Bitmap shown() { return xscreenshot::shown(window->getHandle(), {0, 0, W, H}, [this] { pump(); }); }
    static int32_t differences(const platform::Bitmap& a, const platform::Bitmap& b)
    {
        int32_t n = 0;
        for (int32_t y = 0; y < a.height(); ++y)
            for (int32_t x = 0; x < a.width(); ++x)
                n += (a.at(x, y) & 0xFFFFFF) != (b.at(x, y) & 0xFFFFFF);
        return n;
    }
    void drawMark(UOverlayDrawing& overlay, const URect& r)
    {
        UDrawPort* port = overlay.createPort(view);
        ASSERT_NE(port, nullptr);
        overlay.drawRect(port, r);
        port->release();
    }

    UWindow* window = nullptr;
    StripedView* view = nullptr;
};

TEST_F(OverlayDrawing, InvertedMarksVanishWhenDrawnTwiceOrErased)
{
    const platform::Bitmap before = shown();
    UOverlayDrawing overlay;
    overlay.setMode(UOverlayDrawing::kModeInvert);
    const URect mark(10, 10, 50, 40);
    drawMark(overlay, mark);
    const platform::Bitmap marked = shown();
    // Every pixel of the mark (at the view's place in the window) and no other changed.
    EXPECT_EQ(differences(before, marked), mark.getWidth() * mark.getHeight());
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{10, 10}, {49, 39}, {13, 20}, {14, 20}})
        EXPECT_EQ(marked.at(20 + x, 30 + y) & 0xFFFFFF, ~before.at(20 + x, 30 + y) & 0xFFFFFF) << x << "," << y;
    EXPECT_EQ(overlay.getDirtyArea(), mark);

    drawMark(overlay, mark);
    EXPECT_EQ(differences(before, shown()), 0) << "drawn twice";

    // Erasing inverts the area again: a mark drawn once goes.
    overlay.end(view, true); // both marks lie in the area: inverting it once more leaves it inverted
    EXPECT_EQ(differences(marked, shown()), 0);
    EXPECT_TRUE(overlay.getDirtyArea().isEmpty());
    overlay.end(view, true); // nothing drawn since: nothing erased
    EXPECT_EQ(differences(marked, shown()), 0);
    drawMark(overlay, URect(60, 5, 90, 25));
    overlay.flush(mark, view, true);
    overlay.end(view, true);
    EXPECT_EQ(differences(before, shown()), 0);
}

TEST_F(OverlayDrawing, TheTransparentWindowErasesAtTheViewsPlaceInViewCoordinates)
{
    auto* target = new RecordingWindow(window, 0);
    UOverlayDrawing overlay;
    overlay.setMode(UOverlayDrawing::kModeWindow);
    overlay.end(view, true);
    overlay.flush(URect(1, 1, 2, 2), view, true); // no target yet: nothing
    overlay.setTarget(target);
    EXPECT_EQ(target->getRefCount(), 2);
    target->release();
    overlay.end(view, true);
    EXPECT_TRUE(target->erased.empty()) << "nothing drawn";

    UDrawPort* port = overlay.createPort(view);
    overlay.drawRect(port, URect(5, 5, 15, 15));
    // In the port's device coordinates: the view lies at (20, 30) of the window.
    EXPECT_EQ(overlay.getDirtyArea(), URect(25, 35, 35, 45));
    overlay.drawBar(port, URect(40, 0, 42, 50));
    EXPECT_EQ(overlay.getDirtyArea(), URect(25, 30, 63, 80)) << "the bar counts one pixel wider on each side";
    port->release();
    overlay.end(view, true);
    ASSERT_EQ(target->erased.size(), 1u);
    EXPECT_EQ(target->erased[0], URect(5, 0, 43, 50));
    EXPECT_TRUE(target->ports[0]);

    // A target being destroyed is forgotten.
    target->changed(kDestroyed);
    EXPECT_EQ(overlay.getTarget(), nullptr);
    target->release();
}

TEST_F(OverlayDrawing, TheLabelBoxLiesRightOfAndBelowThePoint)
{
    UOverlayDrawing overlay;
    overlay.setMode(UOverlayDrawing::kModeInvert);
    UDrawPort* port = overlay.createPort(view);
    overlay.drawLabel(port, "Move", UPoint(30, 10));
    port->release();
    const URect box = overlay.getDirtyArea();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(box.left, 45);
    EXPECT_EQ(box.top, 10 + box.getHeight() + 2);
    const platform::Bitmap px = shown();
    EXPECT_EQ(px.at(20 + box.left, 30 + box.top) & 0xFFFFFF, 0u) << "the black frame";
    EXPECT_EQ(px.at(20 + box.left + 1, 30 + box.top + 1) & 0xFFFFFF, 0xFFFFFFu) << "the white box";
    EXPECT_EQ(overlay.createPort(nullptr), nullptr);
}

TEST_F(OverlayDrawing, TheTransparentWindowFollowsItsOwnerAndAnswersItsMessages)
{
    auto* transparent = new RecordingWindow(view, 0);
    UPoint corner;
    view->getScreenPosition(corner);
    EXPECT_EQ(transparent->getSize(), URect(corner.x, corner.y, corner.x + 160, corner.y + 100));
    EXPECT_FALSE(transparent->createNativeWindow());

    FMessage idle("Idle"), check(UTransparentWindow::kSizeCheckMessage), other("Other");
    EXPECT_EQ(transparent->notify(idle), 1);
    EXPECT_EQ(transparent->notify(check), 1);
    EXPECT_EQ(transparent->notify(other), 0);
    EXPECT_EQ(transparent->resizes, 0) << "the owner has not moved";

    view->setSize(URect(10, 20, 110, 90), true); // the owner's resize notice reaches the window
    view->getScreenPosition(corner = UPoint());
    EXPECT_EQ(transparent->getSize(), URect(corner.x, corner.y, corner.x + 100, corner.y + 70));
    EXPECT_EQ(transparent->getWidth(), 100);
    EXPECT_EQ(transparent->resizes, 1);
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_NE(messenger, nullptr);
    EXPECT_TRUE(messenger->hasPostedMessages(transparent));
    transparent->update(view, UView::kSizeChanged);
    EXPECT_EQ(transparent->resizes, 1);

    // Views in it draw at the owner's place in the owner's window.
    auto* inside = new UView(URect(5, 5, 25, 15), FString("inside"));
    transparent->addView(inside);
    shown(); // the owner's new place painted first
    {
        UDrawPort port(inside);
        port.setBrush(UBrush(rgb(kPaint)));
        port.fillRect(URect(0, 0, 20, 10));
    }
    const platform::Bitmap px = shown();
    EXPECT_EQ(px.at(10 + 5, 20 + 5) & 0xFFFFFF, kPaint);
    EXPECT_EQ(px.at(10 + 24, 20 + 14) & 0xFFFFFF, kPaint);
    EXPECT_NE(px.at(10 + 25, 20 + 15) & 0xFFFFFF, kPaint);
    EXPECT_TRUE(transparent->drawFrame(URect(0, 0, 8, 8)));
    ASSERT_EQ(transparent->erased.size(), 1u);
    EXPECT_EQ(transparent->erased[0], URect(0, 0, 8, 8));

    transparent->release();
    EXPECT_FALSE(messenger->hasPostedMessages(transparent)) << "the posted size check is cancelled";

    // An owner that goes is forgotten.
    auto* owner = new UView(URect(0, 0, 50, 50), FString("owner"));
    window->addView(owner);
    auto* follower = new RecordingWindow(owner, 0);
    window->removeView(owner);
    owner->release();
    EXPECT_EQ(follower->getOwner(), nullptr);
    follower->checkSize(false);
    EXPECT_EQ(follower->resizes, 0);
    follower->release();

    // The owner's last announcement ends the relation: what an object later
    // made in its place announces reaches no window.
    auto* kept = new UView(URect(0, 0, 50, 50), FString("kept"));
    window->addView(kept);
    auto* left = new RecordingWindow(kept, 0);
    left->update(kept, kDestroyed);
    kept->setSize(URect(0, 0, 60, 60), true);
    EXPECT_FALSE(messenger->hasPostedMessages(left));
    left->release();
}

} // namespace overlaydrawingtest
