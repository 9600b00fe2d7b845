// Rubber band tracking, line batches merging segments, menu-backed values,
// and cursor views handing their cursor to the controller.

#include <gtest/gtest.h>

#include <vector>

#include "ControllerTestSupport.h"

#include "framework/core/FHostClassEntry.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/window/UCursorView.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/ULineBatch.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/gui/window/URubberBand.h"
#include "framework/gui/window/UWindow.h"
#include "tests/support/TempHome.h"

namespace bandtest {

// A port that records what the batch hands it.
class RecordingPort : public UDrawPort
{
public:
    RecordingPort() : UDrawPort(nullptr) {}
    // The count is in integers, not segments: four for each line. The pen is stored with the call,
    // so a test can tell which pen was set at the moment of drawing.
    void drawLines(int32_t* c, int32_t count) override
    {
        calls.emplace_back(c, c + count);
        pens.push_back(current);
    }
    void setPen(const UPen& p) override { current = p; }
    UPen& getPen() override { return current; }
    std::vector<std::vector<int32_t>> calls;
    std::vector<UPen> pens;
    UPen current;
};

// A segment joins the last one when both lie on the same row or column and one of its ends falls
// within it: 5 to 20 followed by 15 to 30 gives 5 to 30. Starting at 31 after an end at 30 is
// already a gap. A segment reaching from 0 to 100 around 20 to 30 has neither end inside and is
// appended.
TEST(LineBatches, SegmentsContinuingTheLastOneMerge)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<int32_t>> added;
        std::vector<int32_t> pending;
    } cases[] = {
        {"overlapping verticals", {{10, 5, 10, 20}, {10, 15, 10, 30}}, {10, 5, 10, 30}},
        {"a gap of one", {{10, 5, 10, 30}, {10, 31, 10, 40}}, {10, 5, 10, 30, 10, 31, 10, 40}},
        {"touching ends merge", {{10, 5, 10, 30}, {10, 30, 10, 40}}, {10, 5, 10, 40}},
        {"reversed horizontal", {{30, 7, 10, 7}}, {10, 7, 30, 7}},
        {"reversed vertical", {{3, 9, 3, 1}}, {3, 1, 3, 9}},
        {"horizontal continued leftwards", {{10, 7, 30, 7}, {2, 7, 10, 7}}, {2, 7, 30, 7}},
        {"containing the last one is appended", {{10, 20, 10, 30}, {10, 0, 10, 100}},
         {10, 20, 10, 30, 10, 0, 10, 100}},
        {"another column", {{10, 5, 10, 20}, {11, 5, 11, 20}}, {10, 5, 10, 20, 11, 5, 11, 20}},
        {"only the last one is a candidate", {{10, 0, 10, 10}, {20, 0, 20, 10}, {10, 5, 10, 15}},
         {10, 0, 10, 10, 20, 0, 20, 10, 10, 5, 10, 15}},
        {"diagonals never merge", {{0, 0, 5, 5}, {0, 0, 5, 5}}, {0, 0, 5, 5, 0, 0, 5, 5}},
        {"a point counts as vertical", {{4, 4, 4, 4}, {4, 4, 4, 9}}, {4, 4, 4, 9}},
    };
    for (const Case& c : cases) {
        RecordingPort port;
        {
            // Room for 8 segments is more than any case adds, so nothing is drawn early and the
            // pending list can be read before the destructor runs.
            ULineBatch batch(&port, 8);
            for (const auto& s : c.added)
                batch.addLine(s[0], s[1], s[2], s[3]);
            // getCount() counts integers as well, so it can be used directly as the end of the
            // array.
            EXPECT_EQ(std::vector<int32_t>(batch.getItems(), batch.getItems() + batch.getCount()), c.pending)
                << c.what;
            EXPECT_TRUE(port.calls.empty()) << c.what;
        }
        ASSERT_EQ(port.calls.size(), 1u) << c.what; // the destructor draws what is left
        EXPECT_EQ(port.calls[0], c.pending) << c.what;
    }
}

TEST(LineBatches, AFullBatchFlushesWithTheBatchPen)
{
    RecordingPort port;
    // A width unlike the batch pen's, so that the port's pen and the batch's pen are two different
    // things when the flush comes.
    port.current.width = 3;
    {
        ULineBatch batch(&port, 512);
        // Columns 0, 2, 4 up to 1020 never continue one another, so each call uses up one of the
        // 512 places and the last one stays free.
        for (int32_t i = 0; i < 511; ++i)
            batch.addLine(i * 2, 0, i * 2, 10);
        EXPECT_TRUE(port.calls.empty());
        UPen red(UColor::standard(12));
        red.width = 1;
        batch.setPen(red);
        batch.addLine(5000, 0, 5000, 10); // the 512th unmerged segment
        ASSERT_EQ(port.calls.size(), 1u);
        EXPECT_EQ(port.calls[0].size(), 512u * 4);
        EXPECT_EQ(port.pens[0].color, UColor::standard(12));
        EXPECT_TRUE(port.pens[0].antialias);
        EXPECT_EQ(batch.getCount(), 0);
        // Left over after the flush; the destructor draws it and makes the second call counted
        // below.
        batch.addLine(1, 1, 2, 2);
    }
    EXPECT_EQ(port.calls.size(), 2u);
    // A batch for no segments writes nothing into its (absent) array: each segment is drawn alone.
    RecordingPort alone;
    {
        ULineBatch empty(&alone, 0);
        EXPECT_EQ(empty.getCapacity(), 0);
        empty.addLine(1, 2, 3, 4);
        // The same segment again would merge if anything were pending. With no capacity nothing
        // is, so two calls reach the port.
        empty.addLine(1, 2, 3, 4);
        EXPECT_EQ(empty.getCount(), 0);
    }
    EXPECT_EQ(alone.calls.size(), 2u);
}

class Bands : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        controllertest::ControllerFixture::SetUp();
        window = new UWindow(URect(0, 0, 400, 300), UWindow::kTitle, FString("bands"));
        view = new UView(URect(0, 0, 400, 300), FString("area"));
        window->addView(view);
        window->show();
    }
    void TearDown() override
    {
        // Closed first, while the controller that the base fixture removes is still there.
        window->close();
        controllertest::ControllerFixture::TearDown();
    }
    platform::Bitmap pixels() { return platform::readPixels(window->getHandle()); }
    UWindow* window = nullptr;
    UView* view = nullptr;
    testsupport::TempHome home;
};

TEST_F(Bands, TrackingMovesTheEdgesTheFlagsName)
{
    struct Step
    {
        UPoint to;
        URect rect;
        int16_t flags;
    };
    struct Case
    {
        const char* what;
        URect start;
        UPoint grab;
        // Names the edges that follow the pointer. The first two cases differ only in the 0x8000
        // bit: with it, dragging past the fixed corner swaps the edges and 0x8028 becomes 0x8014;
        // without it, the edges stop at 100.
        int16_t flags;
        URect limits;
        // Steps share one band, so each starts from the state the last one left. In the moving
        // case the distance counts from the grab point: y 100 is 80 below the grab at 20, so top
        // 10 becomes 90. Counting from the previous, clipped place would give 95.
        std::vector<Step> steps;
    } cases[] = {
        {"a selection frame crossing its corner", URect(100, 100, 100, 100), UPoint(100, 100), int16_t(0x8028),
         URect(-2147483647, -2147483647, 2147483647, 2147483647),
         {{UPoint(50, 80), URect(50, 80, 100, 100), int16_t(0x8014)},
          {UPoint(120, 130), URect(100, 100, 120, 130), int16_t(0x8028)}}},
        {"edges that may not cross stop", URect(100, 100, 100, 100), UPoint(100, 100), int16_t(0x0028),
         URect(-2147483647, -2147483647, 2147483647, 2147483647),
         {{UPoint(50, 80), URect(100, 100, 100, 100), int16_t(0x0028)}}},
        {"moving within limits", URect(10, 10, 60, 40), UPoint(20, 20), URubberBand::kMove, URect(0, 0, 200, 200),
         {{UPoint(300, 5), URect(150, 0, 200, 30), URubberBand::kMove},
          {UPoint(-50, 100), URect(0, 90, 50, 120), URubberBand::kMove}}},
        {"a line follows its moving end", URect(10, 10, 10, 10), UPoint(10, 10), URubberBand::kLine,
         URect(0, 0, 5, 5), {{UPoint(300, 250), URect(10, 10, 300, 250), URubberBand::kLine}}},
        {"edges are clipped to the limits", URect(20, 20, 20, 20), UPoint(20, 20), int16_t(0x8028),
         URect(0, 0, 100, 100), {{UPoint(150, 60), URect(20, 20, 100, 60), int16_t(0x8028)}}},
    };
    for (const Case& c : cases) {
        URubberBand band(view, c.start, c.grab, c.flags);
        // Set before the first track() because the limits shape its result: a move to x 300 would
        // put the left edge at 290, but a width of 50 within 200 allows only 150. Lines ignore
        // them, as the line case shows.
        band.setLimits(c.limits);
        for (const Step& s : c.steps) {
            band.track(s.to);
            URect r;
            band.getRect(r);
            EXPECT_EQ(r, s.rect) << c.what;
            EXPECT_EQ(band.getFlags(), s.flags) << c.what;
        }
        // Takes the shape off the view, which the next case uses too.
        band.hide();
    }
}

TEST_F(Bands, ShowingAndHidingDrawTheSameShapeTwice)
{
    const platform::Bitmap before = pixels();
    URubberBand band(view, URect(10, 10, 10, 10), UPoint(10, 10), int16_t(0x8028));
    band.show(); // empty and hidden: nothing
    EXPECT_FALSE(band.isShown());
    EXPECT_EQ(pixels(), before);
    band.track(UPoint(60, 40));
    const platform::Bitmap shown = pixels();
    EXPECT_NE(shown, before);
    // Drawing the shape a second time is what removes it, so a repeated point must not draw again
    // or the band would vanish.
    band.track(UPoint(60, 40)); // the same point: nothing new
    EXPECT_EQ(pixels(), shown);
    band.hide();
    EXPECT_EQ(pixels(), before);
    band.track(UPoint(60, 40)); // the same point while hidden: shown again
    EXPECT_TRUE(band.isShown());
    EXPECT_EQ(pixels(), shown);
    band.setRect(URect(30, 30, 30, 30), UPoint(30, 30), true); // hides, becomes empty, stays hidden
    EXPECT_EQ(pixels(), before);
    URubberBand copy(band);
    EXPECT_FALSE(copy.isShown());
}

// Positions run from 0 and separators take one too: A is 0, the separator 1, B is 2. Stepping
// jumps over the separator, so increment() goes from 0 to 2 and decrement() back to 0. At either
// end a step changes nothing.
TEST(MenuValues, PositionsCountLeafItemsAndSkipSeparators)
{
    auto* empty = new UMenuValue(nullptr, false);
    EXPECT_EQ(empty->getMin(), 0);
    // An empty menu gives a maximum below the minimum, so no position is valid and the text falls
    // back to the dash.
    EXPECT_EQ(empty->getMax(), -1);
    FString text;
    empty->toString(text);
    EXPECT_STREQ(text.text(), " - ");
    EXPECT_TRUE(empty->getMenu()->getFlags() & UMenuItem::kNoMnemonics);
    empty->release();

    auto* menu = new UMenu();
    menu->addItem("A");
    menu->addItem(UMenuItem::kSeparatorTitle);
    menu->addItem("B");
    auto* value = new UMenuValue(menu, false);
    EXPECT_EQ(value->getMax(), 2);
    const char* shown[] = {"A", " - ", "B"};
    for (int32_t i = 0; i < 3; ++i) {
        value->setValue(i);
        value->toString(text);
        EXPECT_STREQ(text.text(), shown[i]) << i;
    }
    value->setValue(0);
    value->increment();
    EXPECT_EQ(value->getValue(), 2);
    value->increment(); // past the end: nothing
    EXPECT_EQ(value->getValue(), 2);
    value->decrement();
    EXPECT_EQ(value->getValue(), 0);
    value->decrement();
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_EQ(value->bound(9), 2);

    // A copy shares the menu: a change of its items shows in both.
    auto* copy = static_cast<UMenuValue*>(value->clone());
    EXPECT_EQ(copy->getMenu(), menu);
    menu->getItem(0)->setTitle("Alpha");
    copy->setValue(0);
    copy->toString(text);
    EXPECT_STREQ(text.text(), "Alpha");
    value->toString(text);
    EXPECT_STREQ(text.text(), "Alpha");
    // Value, copy and test each let go of their own hold on the menu, so the test releases all
    // three objects.
    copy->release();
    value->release();
    menu->release();
}

TEST(MenuValues, SubmenuItemsCountInPlaceOfTheirMenu)
{
    auto* menu = new UMenu();
    menu->addItem("A");
    menu->addItem("B");
    auto* sub = new UMenu("More");
    sub->addItem("C");
    sub->addItem("D");
    menu->addItemObject(sub);
    auto* value = new UMenuValue(menu, false);
    // A and B are 0 and 1, C and D follow as 2 and 3. The submenu itself takes no position,
    // otherwise C would be 3.
    EXPECT_EQ(value->getMax(), 3);
    value->setValue(2);
    FString text;
    value->toString(text);
    EXPECT_STREQ(text.text(), "C");
    value->release();
    menu->release();
}

TEST(MenuValues, TagModeUsesTheItemsTags)
{
    auto* menu = new UMenu();
    menu->addItem("Ten", 10);
    menu->addItem("Twenty", 20);
    menu->addItem(UMenuItem::kSeparatorTitle, 0);
    auto* value = new UMenuValue(menu, true);
    EXPECT_EQ(value->getMin(), 0); // the separator's tag takes part
    EXPECT_EQ(value->getMax(), 20);
    // With tags the value is not forced into the range; with positions bound(9) gave 2.
    EXPECT_EQ(value->bound(99), 99);
    value->setValue(10);
    value->increment();
    EXPECT_EQ(value->getValue(), 20);
    // Lies between the two tags but belongs to no item, so the text is the dash and stepping has
    // no place to start from.
    value->setValue(15);
    FString text;
    value->toString(text);
    EXPECT_STREQ(text.text(), " - ");
    value->increment(); // no item with that tag: no step
    EXPECT_EQ(value->getValue(), 15);

    IOptionMenu* options = nullptr;
    // A successful query hands out a reference of its own, which is why options is released
    // separately from value.
    ASSERT_EQ(value->queryInterface(IOptionMenu::kIID, reinterpret_cast<void**>(&options)), kResultOk);
    EXPECT_TRUE(options->getUseTags());
    options->setUseTags(false);
    options->updateRange();
    // Back to positions: three entries, separator included, give 0 to 2. The range is read only
    // after updateRange().
    EXPECT_EQ(value->getMax(), 2);
    EXPECT_EQ(options->getMenu(), menu);
    options->release();
    value->release();
    menu->release();
}

TEST(MenuValues, TheHostClassMakesOneOverAnEmptyMenu)
{
    runInitFunctions();
    FUnknown* made = createHostClassInstance(UMenuValue::kClassId);
    ASSERT_NE(made, nullptr);
    IOptionMenu* options = nullptr;
    ASSERT_EQ(made->queryInterface(IOptionMenu::kIID, reinterpret_cast<void**>(&options)), kResultOk);
    EXPECT_FALSE(options->getUseTags());
    EXPECT_EQ(options->getMenu()->countEntries(), 0);
    options->release();
    made->release();
}

class CursorViews : public controllertest::ControllerFixture
{
protected:
    testsupport::TempHome home;
};

TEST_F(CursorViews, EnteringAViewShowsItsCursorAndCopiesReleaseOnce)
{
    UCursor* cursor = UCursor::get(11);
    ASSERT_NE(cursor->getHandle(), nullptr);
    // addRef() returns the new count, so one less is the count before the call. The release after
    // it undoes the probe.
    const uint32_t baseline = cursor->addRef() - 1;
    cursor->release();
    {
        auto* view = new UCursorView(URect(0, 0, 10, 10), cursor, "pencil");
        auto* copy = static_cast<UCursorView*>(view->clone());
        // One reference each for the view and its clone, and one for this probe itself, which
        // makes 3 above the baseline.
        EXPECT_EQ(cursor->addRef(), baseline + 3);
        cursor->release();
        EXPECT_TRUE(copy->onMouseEnter(UPoint(1, 1)));
        EXPECT_EQ(platform::getCursor(), cursor->getHandle());
        EXPECT_EQ(controller->getCursorObject(), cursor);
        copy->release();
        view->release();
        // Entering the copy made the controller hold the cursor, so the count returns to the
        // baseline only once this is cleared as well.
        controller->setCursor(int32_t(0)); // the controller lets go of its reference
    }
    EXPECT_EQ(cursor->addRef(), baseline + 1);
    cursor->release();
    // The release before this one undoes the last probe; this one gives up the reference held
    // since UCursor::get().
    cursor->release();

    // Without a cursor there is nothing to hand over, and onMouseEnter() reports the event as not
    // handled.
    UCursorView none(URect(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_FALSE(none.onMouseEnter(UPoint(1, 1)));

    // A cursor without a handle leaves the screen's cursor as it is.
    platform::setCursorShape(3);
    UCursor* empty = UCursor::getFromModule(9999, nullptr);
    controller->setCursor(empty, nullptr);
    EXPECT_EQ(platform::getCursorShape(), 3);
    EXPECT_EQ(platform::getCursor(), platform::loadSystemCursor(platform::IDC_CROSS));
    controller->setCursor(int32_t(0));
    UCursor::releaseAll(); // what the application's end does
}

} // namespace bandtest
