// Alternate views show the page their value names; align views place their sub-views.

#include <gtest/gtest.h>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UAlignView.h"
#include "framework/gui/controls/UAlternateView.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace {

class Page : public UView
{
public:
    Page(const URect& r) : UView(r, FString("page")) { setFocusable(true); }
    int32_t messages = 0;
    int32_t focusLost = 0;
    int32_t notify(FMessage&) override
    {
        ++messages;
        return 1;
    }
    void focusOut() override { ++focusLost; }
};

class AlternateViews : public controllertest::ControllerFixture
{
protected:
    // An alternate view with three pages on a value of that range.
    UAlternateView* make(int32_t minimum, int32_t maximum, int32_t options, Page* pages[3])
    {
        value = new UIntValue(minimum, maximum);
        value->setImmediateNotify(true);
        auto* view = new UAlternateView(URect(10, 10, 110, 60), value, options);
        value->release(); // the view keeps its own reference
        for (int i = 0; i < 3; ++i)
            view->addView(pages[i] = new Page(URect(0, 0, 50 + 10 * i, 20 + 5 * i)));
        return view;
    }
    std::string shown(Page* pages[3])
    {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += (pages[i]->getFlags() & UView::kVisible) ? (pages[i]->getFlags() & UView::kDisabled ? 'd' : 'S') : '-';
        return s;
    }
    UIntValue* value = nullptr;
};

TEST_F(AlternateViews, TheValueChoosesThePage)
{
    struct Case
    {
        int32_t minimum, options, v;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, 0, "S--"}, {0, 0, 2, "--S"}, {0, 0, 5, "---"}, {0, UAlternateView::kLimitLast, 5, "--S"},
        {1, 0, 1, "S--"}, {1, 0, 3, "--S"},
    };
    for (const Case& c : cases) {
        Page* pages[3];
        UAlternateView* view = make(c.minimum, 10, c.options, pages);
        value->setValue(c.v);
        EXPECT_EQ(c.expected, shown(pages)) << c.minimum << " " << c.v;
        view->release();
    }
}

TEST_F(AlternateViews, MessagesGoByPositionAndTheTypeIsNoControl)
{
    Page* pages[3];
    UAlternateView* view = make(1, 3, 0, pages);
    value->setValue(1);
    FMessage message("Anything");
    EXPECT_EQ(1, view->notify(message));
    EXPECT_EQ(0, pages[0]->messages);
    EXPECT_EQ(1, pages[1]->messages); // position 1, although page 0 is shown
    FMessage wheel("Wheel");
    EXPECT_EQ(0, view->notify(wheel));
    EXPECT_FALSE(view->isTypeOf("UControl"));
    EXPECT_TRUE(view->isTypeOf("UView"));
    EXPECT_FALSE(view->isValueEditor());
    auto* copy = static_cast<UAlternateView*>(view->clone());
    EXPECT_EQ(view->getValue(), copy->getValue());
    copy->release();
    view->release();
}

TEST_F(AlternateViews, ASwitchClearsAFocusAnywhereInside)
{
    auto* window = new UWindow(URect(0, 0, 300, 200), 0, FString("w"));
    Page* pages[3];
    UAlternateView* view = make(0, 2, 0, pages);
    window->addView(view);
    window->show();
    pump(); // the first paint hands out the focus
    value->setValue(0);
    controller->setFocusView(pages[0]);
    ASSERT_EQ(pages[0], controller->getFocusView());
    value->setValue(1);
    value->setValue(0); // page 0 is shown again, but other pages were hidden
    EXPECT_EQ(nullptr, controller->getFocusView());
    EXPECT_EQ(nullptr, window->getFocusView());
    EXPECT_EQ(1, pages[0]->focusLost);
    window->close();
}

TEST_F(AlternateViews, ResizesToThePageAndItsAncestorsFollow)
{
    auto* outer = new UView(URect(0, 0, 400, 300), FString("outer"));
    auto* value = new UIntValue(0, 1);
    value->setImmediateNotify(true);
    auto* view = new UAlternateView(URect(10, 20, 60, 70), value,
                                    UAlternateView::kResizeToChild | UAlternateView::kResizeParents);
    value->release();
    outer->addView(view);
    view->addView(new UView(URect(0, 0, 200, 80), FString("a")));
    view->addView(new UView(URect(0, 0, 120, 40), FString("b")));
    EXPECT_EQ(URect(10, 20, 210, 100), view->getSize());
    EXPECT_EQ(URect(0, 0, 210, 100), outer->getSize());
    value->setValue(1);
    EXPECT_EQ(URect(10, 20, 130, 60), view->getSize());
    EXPECT_EQ(URect(0, 0, 130, 60), outer->getSize());
    outer->release();
}

TEST(AlignViews, PlaceTheirSubviews)
{
    struct Case
    {
        int32_t alignment;
        URect first, expectedFirst, expectedSecond;
    };
    const URect second(5, 5, 10, 10);
    const Case cases[] = {
        {UAlignView::kHCenter, URect(0, 7, 100, 27), URect(100, 7, 200, 27), second},
        {UAlignView::kRight, URect(0, 7, 100, 27), URect(200, 7, 300, 27), second},
        {UAlignView::kHCenter | UAlignView::kVCenter, URect(0, 0, 101, 20), URect(99, 40, 200, 60), second},
        {UAlignView::kBottom, URect(3, 0, 50, 30), URect(3, 70, 50, 100), second},
        {UAlignView::kHAdjust, URect(0, 0, 120, 30), URect(0, 0, 120, 30), URect(120, 0, 300, 100)},
        {UAlignView::kVAdjust, URect(0, 0, 120, 30), URect(0, 0, 120, 30), URect(0, 30, 300, 100)},
    };
    for (const Case& c : cases) {
        UAlignView view(URect(0, 0, 300, 100), c.alignment);
        auto* a = new UView(c.first, FString("a"));
        auto* b = new UView(second, FString("b"));
        view.addView(a);
        view.addView(b);
        EXPECT_EQ(c.expectedFirst, a->getSize()) << c.alignment;
        EXPECT_EQ(c.expectedSecond, b->getSize()) << c.alignment;
        view.removeAllViews();
    }
    // An adjust mode with other than two sub-views leaves them alone.
    UAlignView three(URect(0, 0, 300, 100), UAlignView::kHAdjust);
    UView* views[3];
    for (auto*& v : views)
        three.addView(v = new UView(URect(1, 1, 5, 5), FString("v")));
    EXPECT_EQ(URect(1, 1, 5, 5), views[2]->getSize());
    three.removeAllViews();
}

} // namespace
