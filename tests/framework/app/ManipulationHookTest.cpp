// Manipulation hooks as X shows them: the text box beside the pointer drawn,
// moved, dropped while the provider has no text and erased at the end, 10
// pixels wide for an empty text; and the cross-hair cursor of the outermost
// viewer moved at the point converted into its coordinates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/app/ToolTestSupport.h"
#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/app/GManipulationHooks.h"
#include "framework/app/GManipulator.h"
#include "framework/app/UCrossHairCursor.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"

namespace manipulationhooktest {

using toolsupport::ObjectViewer;

constexpr uint32_t kBackdrop = 0x808080, kBlack = 0x000000, kWhite = 0xFFFFFF, kLine = 0x800020;

// A grey area, so every pixel under the feedback is known.
class Backdrop : public UView
{
public:
    explicit Backdrop(const URect& r) : UView(r, FString()) {}
    bool draw(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(int32_t(kBackdrop))));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
};

// Answers what the test sets and notes the points it is asked for.
class Provider : public GStringFeedbackProvider
{
public:
    Provider(std::string* text, bool* has, std::vector<UPoint>* asked) : text(text), has(has), asked(asked) {}
    bool getFeedbackText(UView*, const UPoint& p, FString& out) override
    {
        asked->push_back(p);
        out.assign(text->c_str());
        return *has;
    }
    std::string* text;
    bool* has;
    std::vector<UPoint>* asked;
};

class ManipulationHooks : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        window = new UWindow(URect(40, 40, 340, 280), 0, FString("hooks"));
        window->addView(new Backdrop(URect(0, 0, 300, 240)));
        viewer = new ObjectViewer(URect(20, 20, 220, 170));
        viewer->addView(new Backdrop(URect(0, 0, 200, 150)));
        window->addView(viewer);
        ASSERT_TRUE(window->show());
        pump();
    }
    void TearDown() override
    {
        window->close();
        pump();
        PlainSchemeFixture::TearDown();
    }
    platform::Bitmap shot() { return xscreenshot::shown(window->getHandle(), [this] { pump(); }); }
    // Pixels of the rectangle (window coordinates) other than the backdrop.
    static int32_t marked(const platform::Bitmap& b, const URect& r)
    {
        int32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += (b.at(x, y) & 0xFFFFFF) != kBackdrop;
        return n;
    }

    UWindow* window = nullptr;
    ObjectViewer* viewer = nullptr;
};

TEST_F(ManipulationHooks, TheTextBoxFollowsThePointerAndGoesAtTheEnd)
{
    std::string text = "123";
    bool has = true;
    std::vector<UPoint> asked;
    auto* m = new GManipulator(viewer, UPoint(30, 40), nullptr);
    auto* hook = new GStringFeedbackManipHook(new Provider(&text, &has, &asked), true);
    m->addHook(hook);

    // Phase 1: the viewer's (30, 40) is the window's (50, 60).
    m->notifyPhase(UPoint(30, 40), GManipulator::kBegin, false);
    URect first = hook->getBox();
    ASSERT_FALSE(first.isEmpty());
    const int32_t textHeight = first.getHeight();
    EXPECT_EQ(first.left, 50 + 15);
    EXPECT_EQ(first.top, 60 + 2 + textHeight);
    EXPECT_GT(first.getWidth(), 10);
    platform::Bitmap b = shot();
    EXPECT_EQ(b.at(first.left, first.top) & 0xFFFFFF, kBlack) << "framed";
    EXPECT_EQ(b.at(first.right - 1, first.bottom - 1) & 0xFFFFFF, kBlack);
    EXPECT_EQ(b.at(first.left + 2, first.top + 1) & 0xFFFFFF, kWhite) << "filled";
    EXPECT_EQ(marked(b, URect(first.left - 3, first.top - 3, first.left, first.bottom + 3)), 0);

    // A move erases the old box and draws the new one beside the pointer.
    m->notifyPhase(UPoint(120, 90), GManipulator::kMove, false);
    const URect moved = hook->getBox();
    EXPECT_EQ(moved.left, 140 + 15);
    EXPECT_EQ(moved.top, 110 + 2 + textHeight);
    b = shot();
    EXPECT_EQ(marked(b, first), 0) << "the old box is gone";
    EXPECT_EQ(b.at(moved.left, moved.top) & 0xFFFFFF, kBlack);

    // No text: the box goes and none is drawn; a text again draws it again.
    has = false;
    m->notifyPhase(UPoint(60, 50), GManipulator::kMove, false);
    EXPECT_TRUE(hook->getBox().isEmpty());
    EXPECT_EQ(marked(shot(), moved), 0);
    has = true;
    text.clear();
    m->notifyPhase(UPoint(60, 50), GManipulator::kMove, false);
    const URect empty = hook->getBox();
    EXPECT_EQ(empty.getWidth(), 10) << "an empty text keeps the two margins";
    EXPECT_EQ(empty.left, 80 + 15);
    b = shot();
    EXPECT_EQ(b.at(empty.left, empty.top) & 0xFFFFFF, kBlack);
    EXPECT_EQ(b.at(empty.right - 1, empty.top) & 0xFFFFFF, kBlack);

    // The end erases the box and asks for no text.
    const size_t questions = asked.size();
    m->notifyPhase(UPoint(60, 50), GManipulator::kEnd, false);
    EXPECT_TRUE(hook->getBox().isEmpty());
    EXPECT_EQ(asked.size(), questions);
    EXPECT_EQ(marked(shot(), URect(0, 0, 300, 240)), 0);
    EXPECT_EQ(asked.front(), UPoint(30, 40)) << "the provider gets the viewer's point";

    // A copy does not take over a provider the source owns.
    auto* copy = static_cast<GStringFeedbackManipHook*>(hook->clone());
    EXPECT_EQ(copy->getProvider(), nullptr);
    copy->release();
    m->release();
}

TEST_F(ManipulationHooks, ADirectGestureShowsTheTextBesideThePointerUntilTheRelease)
{
    std::string text = "x";
    bool has = true;
    std::vector<UPoint> asked;
    auto* m = new GDirectManipulator(viewer, UPoint(50, 50), 0, nullptr);
    auto* hook = new GStringFeedbackManipHook(new Provider(&text, &has, &asked), true);
    m->addHook(hook);
    controllertest::IdleScript script;
    controller->addIdleHandler(&script);
    auto pointTo = [this](int32_t x, int32_t y) {
        UPoint p(x, y);
        viewer->getScreenPosition(p);
        platform::setCursorPos({p.x, p.y});
    };
    URect during;
    pointTo(50, 50);
    platform::injectKeyState(platform::VK_LBUTTON, true);
    controller->updateModifiers();
    const uint32_t now = platform::tickCount();
    script.steps = {{now + 30, [&] { pointTo(90, 70); }},
                    {now + 60, [&] { during = hook->getBox(); }},
                    {now + 90, [] { platform::injectKeyState(platform::VK_LBUTTON, false); }}};
    EXPECT_TRUE(m->manipulate());
    controller->removeIdleHandler(&script);
    EXPECT_EQ(asked, (std::vector<UPoint>{UPoint(50, 50), UPoint(90, 70)}));
    // The viewer's (90, 70) is the window's (110, 90).
    EXPECT_EQ(during.left, 110 + 15);
    EXPECT_EQ(during.top, 90 + 2 + during.getHeight());
    EXPECT_TRUE(hook->getBox().isEmpty());
    EXPECT_EQ(marked(shot(), URect(0, 0, 300, 240)), 0) << "the release erased the box";
    m->release();
}

TEST_F(ManipulationHooks, TheCrossHairOfTheEnclosingViewerMovesAtTheConvertedPoint)
{
    const int32_t width = getCrossHairMaskWidth(), style = getCrossHairLineStyle(), color = getCrossHairLineColor();
    setCrossHairMaskWidth(1);
    setCrossHairLineStyle(0);
    setCrossHairLineColor(int32_t(kLine));
    auto* inner = new ObjectViewer(URect(30, 40, 130, 120));
    viewer->addView(inner);
    pump();
    auto* m = new GManipulator(inner, UPoint(5, 6), nullptr);
    m->addHook(new GCrossHairCursorManipHook);

    struct Case
    {
        int32_t phase;
        UPoint at;
        bool shown;
        UPoint outer; // in the outer viewer's coordinates
    };
    // The inner viewer lies at (30, 40) in the outer one. A move without a
    // cursor yet makes one.
    const Case cases[] = {
        {GManipulator::kMove, UPoint(2, 3), true, UPoint(32, 43)},
        {GManipulator::kBegin, UPoint(5, 6), true, UPoint(35, 46)},
        {GManipulator::kMove, UPoint(10, 12), true, UPoint(40, 52)},
        {GManipulator::kEnd, UPoint(10, 12), false, UPoint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        m->notifyPhase(c.at, c.phase, false);
        UPoint where;
        UPoint none;
        EXPECT_FALSE(inner->getCrossHairPosition(none)) << "only the outermost viewer has one";
        ASSERT_EQ(viewer->getCrossHairPosition(where), c.shown);
        const platform::Bitmap b = shot();
        if (c.shown) {
            EXPECT_EQ(where, c.outer);
            // The vertical line over the outer viewer's height, in the window.
            EXPECT_EQ(b.at(20 + c.outer.x, 20 + 140) & 0xFFFFFF, kLine);
            EXPECT_EQ(b.at(20 + 190, 20 + c.outer.y) & 0xFFFFFF, kLine);
        } else {
            EXPECT_EQ(marked(b, URect(20, 20, 220, 170)), 0) << "the cursor is gone";
        }
    }
    m->release();
    setCrossHairMaskWidth(width);
    setCrossHairLineStyle(style);
    setCrossHairLineColor(color);
}

} // namespace manipulationhooktest
