// The editor toolkit: conversions, its events in parent coordinates, the
// frame's idle repaint, drops, contexts and bitmaps, and the mouse loops' step.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/editor/EditorToolkit.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace {

TEST(EditorToolkitConversions, NormalizedToIntAndBack)
{
    struct Case
    {
        float x;
        int32_t min, max, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.0f, 0, 100, 0},   {0.05f, 0, 100, 5},  {0.051f, 0, 100, 6}, {1.0f, 0, 100, 100},
        {7.5f, 0, 100, 100}, {-0.5f, 0, 10, -5},  {nan, 0, 100, 0},    {nan, -64, 63, -64},
        {0.5f, -64, 64, 0},  {-1e30f, 0, 10, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizedToInt(c.x, c.min, c.max), c.expected) << c.x << " over " << c.min << ".." << c.max;

    EXPECT_EQ(intToNormalized(-3, 0, 10), 0.0f);
    EXPECT_EQ(intToNormalized(10, 0, 10), 1.0f);
    EXPECT_EQ(intToNormalized(5, 0, 10), 0.5f);
    EXPECT_EQ(intToNormalized(4, 4, 4), 1.0f);
    EXPECT_EQ(intToNormalized(9, 4, 4), 1.0f);
}

// Writes down what reaches the toolkit's operations.
class RecordingView : public CView
{
public:
    using CView::CView;
    using CView::draw;
    void draw(CDrawContext* context) override
    {
        ++draws;
        CView::draw(context);
    }
    void mouse(CDrawContext*, UPoint& p) override { pressed.push_back(p); }
    int32_t onKeyCode(VstKeyCode& key) override
    {
        keys.push_back(key);
        return keyAnswer;
    }
    bool onDropFiles(char** paths, int32_t count, int32_t kind, const UPoint& p) override
    {
        for (int32_t i = 0; i < count; ++i)
            dropped.emplace_back(paths[i]);
        dropKind = kind;
        dropPoint = p;
        return true;
    }
    bool onWheel(CDrawContext*, const UPoint& p, float distance) override
    {
        wheels.push_back(distance);
        wheelPoint = p;
        return true;
    }
    int draws = 0;
    std::vector<UPoint> pressed;
    std::vector<VstKeyCode> keys;
    int32_t keyAnswer = 1;
    std::vector<std::string> dropped;
    int32_t dropKind = -1;
    UPoint dropPoint, wheelPoint;
    std::vector<float> wheels;
};

class EditorToolkit : public controllertest::PlainSchemeFixture
{
protected:
    // A window with a frame at (10, 20) and two views in it.
    void open()
    {
        window = new UWindow(URect(0, 0, 300, 200), 0, FString("toolkit"));
        frame = new CFrame(CRect(10, 20, 290, 190));
        first = new RecordingView(CRect(100, 50, 140, 80));
        second = new RecordingView(CRect(0, 0, 20, 20));
        frame->addView(first);
        frame->addView(second);
        window->addView(frame);
        ASSERT_TRUE(window->show());
        pump();
        first->draws = second->draws = 0;
    }
    void TearDown() override
    {
        if (window)
            window->close();
        pump();
        controllertest::PlainSchemeFixture::TearDown();
    }
    void idle()
    {
        FMessage m("Idle");
        frame->notify(m);
        pump();
    }
    UWindow* window = nullptr;
    CFrame* frame = nullptr;
    RecordingView* first = nullptr;
    RecordingView* second = nullptr;
};

TEST_F(EditorToolkit, EventsArriveInParentCoordinates)
{
    open();
    // The frame's client origin is at (10, 20) of the window; the view at (100, 50) in it.
    platform::IPoint screen = platform::clientToScreen(window->getHandle(), {110, 70});
    platform::injectButton(1, true, screen);
    platform::injectButton(1, false, screen);
    pump();
    ASSERT_EQ(first->pressed.size(), 1u);
    EXPECT_EQ(first->pressed[0], UPoint(100, 50));
    EXPECT_TRUE(first->isHit(UPoint(100, 50), -1));
    EXPECT_FALSE(first->isHit(UPoint(140, 50), -1));

    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", -2);
    EXPECT_EQ(first->notify(wheel), 1);
    EXPECT_EQ(first->wheels, std::vector<float>{-2.0f});
    FMessage other("Other");
    EXPECT_EQ(first->notify(other), 0);
}

TEST_F(EditorToolkit, KeyModifiersBecomeTheKeyRecordsBits)
{
    open();
    struct Case
    {
        uint8_t modifiers, expected;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 8}, {4 | 1, 9}, {8, 4}, {1 | 2 | 4 | 8, 15}};
    for (const Case& c : cases) {
        first->keys.clear();
        first->onKeyDown(UKeyCode('a', 0, c.modifiers));
        ASSERT_EQ(first->keys.size(), 1u);
        EXPECT_EQ(first->keys[0].modifier, c.expected) << int(c.modifiers);
        EXPECT_EQ(first->keys[0].character, 'a');
    }
    // A character above 127 arrives sign-extended, as the key record has it.
    first->keys.clear();
    first->onKeyDown(UKeyCode(0xE4, 0, 0));
    EXPECT_EQ(first->keys[0].character, -28);
}

TEST_F(EditorToolkit, DirtyViewsRepaintOncePerIdleAndADirtyFrameRepaintsWhole)
{
    open();
    EXPECT_TRUE(frame->isRegistered(first));
    EXPECT_TRUE(frame->isRegistered(second));
    first->setDirty(true);
    idle();
    EXPECT_EQ(first->draws, 1);
    EXPECT_EQ(second->draws, 0);
    EXPECT_FALSE(first->isDirty());
    idle();
    EXPECT_EQ(first->draws, 1);

    // The frame's own flag: the frame is invalidated whole, the views are not looked at.
    frame->setDirty(true);
    second->setDirty(true);
    idle();
    EXPECT_EQ(first->draws, 1 + 1);
    EXPECT_EQ(second->draws, 1);

    // After passes that found nothing dirty, a view marked is repainted in
    // the next pass all the same; a hidden one that was marked, once shown,
    // without being marked again; one registered dirty, at once.
    idle();
    idle();
    second->setDirty(true);
    idle();
    EXPECT_EQ(second->draws, 2);
    second->hide();
    second->setDirty(true);
    idle();
    idle();
    EXPECT_EQ(second->draws, 2);
    second->show();
    idle();
    EXPECT_EQ(second->draws, 3);
    auto* third = new RecordingView(CRect(40, 0, 60, 20));
    frame->addView(third);
    pump();
    third->draws = 0;
    frame->unregisterView(third);
    third->setDirty(true);
    idle(); // the frame's own views are all clean as of this mark
    EXPECT_EQ(third->draws, 0);
    frame->registerView(third);
    idle();
    EXPECT_EQ(third->draws, 1);

    // Removed from the tree: no longer in the frame's list.
    frame->removeView(first); // the caller owns it now
    EXPECT_FALSE(frame->isRegistered(first));
    first->release();
}

TEST_F(EditorToolkit, AViewDestroyedWhileRegisteredLeavesTheFrame)
{
    open();
    auto* loose = new RecordingView(CRect(0, 0, 5, 5));
    frame->registerView(loose);
    loose->setDirty(true);
    loose->release();
    EXPECT_FALSE(frame->isRegistered(loose));
    idle(); // would touch the dead view
    // And a frame that goes first leaves its views nothing to call.
    auto* lone = new CFrame(CRect(0, 0, 10, 10));
    auto* orphan = new RecordingView(CRect(0, 0, 5, 5));
    lone->registerView(orphan);
    lone->release();
    orphan->release();
}

TEST_F(EditorToolkit, DropsHandOverWholePathsOnly)
{
    open();
    const std::string longName = "/tmp/" + std::string(2000, 'x') + ".wav";
    auto* pack = new UDragPack;
    pack->add(new FNPath(longName.c_str(), kPathFile));
    pack->add(new CmString("not a path"));
    pack->add(new FNPath("/tmp/b.wav", kPathFile));
    for (int32_t i = 0; i < pack->count(); ++i)
        pack->get(i, nullptr)->release(); // the package holds its own references
    EXPECT_EQ(first->onDrop(UPoint(3, 4), pack), 2);
    ASSERT_EQ(first->dropped.size(), 2u);
    EXPECT_EQ(first->dropped[0], longName);
    EXPECT_EQ(first->dropped[1], "/tmp/b.wav");
    EXPECT_EQ(first->dropKind, 0);
    EXPECT_EQ(first->dropPoint, UPoint(103, 54));
    pack->release();

    auto* texts = new UDragPack;
    auto* text = new CmString("only text");
    texts->add(text);
    text->release();
    first->dropped.clear();
    EXPECT_EQ(first->onDrop(UPoint(0, 0), texts), 0);
    EXPECT_TRUE(first->dropped.empty());
    texts->release();
}

// A mouse loop as the toolkit's controls run it; at its third step it lets the
// button go or leaves the window, as the case asks.
class LoopingView : public CView
{
public:
    enum Ending { kRelease, kLeave };
    LoopingView(const CRect& r, Ending e) : CView(r), ending(e) {}
    void mouse(CDrawContext* context, UPoint&) override
    {
        while (trackStep(context)) {
            ticks.push_back(context->getTicks());
            if (ticks.size() == 3) {
                if (ending == kRelease)
                    platform::injectKeyState(platform::VK_LBUTTON, false);
                else
                    getParent()->removeView(this);
            }
            if (ticks.size() > 100)
                break; // the fault: the loop would never end
        }
    }
    Ending ending;
    std::vector<uint32_t> ticks;
};

TEST_F(EditorToolkit, MouseLoopsWaitBetweenStepsAndEndWhenReleasedOrGone)
{
    for (LoopingView::Ending ending : {LoopingView::kRelease, LoopingView::kLeave}) {
        open();
        auto* view = new LoopingView(CRect(200, 100, 240, 140), ending);
        view->addRef();
        frame->addView(view);
        pump();
        const platform::IPoint screen = platform::clientToScreen(window->getHandle(), {215, 125});
        platform::injectButton(1, true, screen);
        pump();
        ASSERT_EQ(view->ticks.size(), 3u) << ending;
        for (size_t i = 1; i < view->ticks.size(); ++i)
            EXPECT_GT(view->ticks[i], view->ticks[i - 1]) << ending; // each step waits: no busy loop
        platform::injectButton(1, false, screen);
        pump();
        view->release();
        window->close();
        pump();
        window = nullptr;
        if (ending == LoopingView::kLeave)
            view->release();
    }
}

// Draws at its own size rectangle: a frame with its corners swapped, a 6 x 6
// bitmap and a 6 x 6 offscreen each into a 20 x 20 area (only their own
// pixels may show), and its offscreen remade when resized.
class DrawingView : public CView
{
public:
    DrawingView(const CRect& r, UBitmap* picture) : CView(r), bitmap(picture) {}
    ~DrawingView() override { delete offscreen; }
    using CView::draw;
    void draw(CDrawContext* c) override
    {
        const CRect& r = CRect(getSize());
        c->setFillColor(kWhiteCColor);
        c->fillRect(r);
        c->setFrameColor(kBlueCColor);
        c->drawRect(CRect(r.left + 10, r.top + 10, r.left, r.top));
        bitmap.draw(c, CRect(r.left + 20, r.top, r.left + 40, r.top + 20));
        if (!offscreen) {
            offscreen = new COffscreenContext(nullptr, 6, 6, kGreenCColor);
            offscreen->setFrameColor(kRedCColor);
            offscreen->drawPoint(UPoint(0, 0), kRedCColor);
        }
        offscreen->copyTo(c, CRect(r.left + 50, r.top, r.left + 70, r.top + 20));
        setDirty(false);
    }
    CBitmap bitmap;
    COffscreenContext* offscreen = nullptr;
};

TEST_F(EditorToolkit, DrawsInParentCoordinatesAndCopiesOnlyWhatTheSourceHas)
{
    auto* picture = new UBitmap(6, 6);
    ASSERT_TRUE(picture->createNative());
    picture->fill(UColor(0, 0, 0));
    window = new UWindow(URect(0, 0, 200, 100), 0, FString("drawing"));
    frame = new CFrame(CRect(0, 0, 200, 100));
    auto* view = new DrawingView(CRect(30, 40, 110, 70), picture);
    picture->release();
    frame->addView(view);
    window->addView(frame);
    ASSERT_TRUE(window->show());
    pump();
    const platform::Bitmap shown = platform::readPixels(window->getHandle());
    auto at = [&](int32_t x, int32_t y) { return shown.at(30 + x, 40 + y) & 0xFFFFFF; };
    // The frame (0, 0, 10, 10): its edges blue, right and bottom excluded.
    EXPECT_EQ(at(0, 0), 0x0000FFu);
    EXPECT_EQ(at(9, 9), 0x0000FFu);
    EXPECT_EQ(at(10, 10), 0xFFFFFFu);
    EXPECT_EQ(at(5, 5), 0xFFFFFFu);
    // The offscreen: green with its red corner, the rest of the area untouched.
    EXPECT_EQ(at(50, 0), 0xFF0000u);
    EXPECT_EQ(at(55, 5), 0x00FF00u);
    EXPECT_EQ(at(56, 5), 0xFFFFFFu);
    EXPECT_EQ(at(50, 6), 0xFFFFFFu);
    // The bitmap's pixels end at its own size too.
    EXPECT_EQ(at(25, 5), 0x000000u);
    EXPECT_EQ(at(26, 3), 0xFFFFFFu);
    EXPECT_EQ(at(20, 6), 0xFFFFFFu);
}

TEST_F(EditorToolkit, FontsFromTheTable)
{
    COffscreenContext context(nullptr, 4, 4, kWhiteCColor);
    struct Case
    {
        int32_t id, size, style;
        const char* face;
        int32_t expectedSize, expectedStyle;
    };
    const Case cases[] = {
        {9, 0, 0, "Arial", 12, 0}, {12, 0, 1, "Arial", 9, 1}, {5, 0, 0, "Symbol", 13, 0},
        {3, 0, 0, "Symbol", 13, 0}, // unknown id, no size: family and size stay
        {3, 16, 2, "Symbol", 16, 2},
    };
    for (const Case& c : cases) {
        context.setFont(c.id, c.size, c.style);
        UFont& font = context.getPort()->getFont();
        EXPECT_STREQ(font.getFaceName(), c.face) << c.id;
        EXPECT_EQ(font.getSize(), c.expectedSize) << c.id;
        EXPECT_EQ(font.getStyle(), c.expectedStyle) << c.id;
        EXPECT_EQ(context.getFontId(), c.id);
    }
    context.setLineStyle(1);
    EXPECT_EQ(context.getLineStyle(), 1);
    context.setLineStyle(2);
    EXPECT_EQ(context.getLineStyle(), 0);
    context.setFrameColor(CColor{10, 20, 30, 51});
    EXPECT_EQ(context.getFrameColor().blue, 30);
    EXPECT_EQ(context.getFrameColor().alpha, 255);
    EXPECT_FLOAT_EQ(context.getPort()->getPen().alpha, 0.2f);
}

} // namespace
