// Extensions built from a template at each side of a base view, sharing its
// area or growing the view and its ancestors, and what is remembered of them.

#include <gtest/gtest.h>

#include "tests/framework/gui/controls/TemplateTestSupport.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/core/FAttributes.h"
#include "framework/gui/controls/UExtensibleView.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UWindow.h"

namespace extensibleview {

using templatetest::CountedView;
using E = UExtensibleView;

// A view whose window state is a number.
class Remembering : public UView
{
public:
    // kKeepState marks the view as one whose state is to be kept. Storing and restoring share the
    // key "Mark", and a new view starts at 0, which tells a fresh extension from a restored one.
    Remembering() : UView(URect(5, 5, 25, 25), FString("remembering")) { setFlag(kKeepState, true); }
    bool storeAttributes(FAttributes& a) override { return a.setInt("Mark", mark); }
    bool restoreAttributes(FAttributes& a) override { return a.getInt32("Mark", mark); }
    int32_t mark = 0;
};

class ExtensibleViews : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so that what this class adds lives
        // inside it.
        ControllerFixture::SetUp();
        // The counter is static and outlives a test. Resetting it keeps views left over by a
        // failed test from being counted in the next one.
        CountedView::alive = 0;
        // Wider than the 200 x 100 view but less high: sharing the area cuts the extension at the
        // left or right, while at the top or bottom its 50 pixels fit.
        builder.sizes["extension"] = UPoint(300, 50);
    }
    void TearDown() override
    {
        // Each test must have closed its windows by now; an extension still alive here was leaked.
        EXPECT_EQ(CountedView::alive, 0);
        recorder->release();
        ControllerFixture::TearDown();
    }
    // A window holding a middle view holding a 200 x 100 extensible view.
    E* open(int32_t style, UValue* value = nullptr)
    {
        window = new UWindow(URect(0, 0, 400, 300), 0, FString("extensible"));
        middle = new UView(URect(20, 20, 320, 220), FString("middle"));
        window->addView(middle);
        // The base starts with an empty rectangle and is sized by the extensible view, to 200 x
        // 100 while nothing is extended.
        base = new UView(URect(), FString("base"));
        auto* view = new E(URect(10, 10, 210, 110), value, style, base, recorder, FString("extension"));
        middle->addView(view);
        window->show();
        pump();
        return view;
    }
    // The pump lets the closing finish, so the views are gone before a test opens the next window
    // and overwrites these pointers.
    void close()
    {
        window->close();
        pump();
    }
    templatetest::FakeBuilder builder;
    templatetest::RecordingController* recorder = new templatetest::RecordingController;
    UWindow* window = nullptr;
    UView* middle = nullptr;
    UView* base = nullptr;
};

TEST_F(ExtensibleViews, TheExtensionTakesItsSideOrGrowsTheViewAndItsAncestors)
{
    struct Case
    {
        int32_t style;
        // Both rectangles are in the extensible view's own coordinates, not the window's.
        URect extension, baseRect;
        uint32_t extensionAttachment, baseAttachment;
        int32_t dx, dy; // growth of the view and its ancestors
    };
    // Sharing at the right, the wanted 300 pixels are cut to 200 - 10 = 190, so the extension
    // spans x 10 to 200. Growing at the left adds all 300, giving 500. Growing at the bottom adds
    // 50 to the height and widens the view from 200 to 300, so dx is 100.
    const Case cases[] = {
        // Sharing the area: at least 10 pixels of the base stay visible.
        {E::kLeft, URect(0, 0, 190, 100), URect(190, 0, 200, 100), 0xb00, 0xf00, 0, 0},
        {E::kRight, URect(10, 0, 200, 100), URect(0, 0, 10, 100), 0xe00, 0xf00, 0, 0},
        {E::kBottom, URect(0, 50, 200, 100), URect(0, 0, 200, 50), 0xd00, 0xf00, 0, 0},
        {E::kTop, URect(0, 0, 200, 50), URect(0, 50, 200, 100), 0x700, 0xf00, 0, 0},
        // The first side that is set counts: left, right, bottom, top.
        {E::kTop | E::kRight, URect(10, 0, 200, 100), URect(0, 0, 10, 100), 0xe00, 0xf00, 0, 0},
        // "inv" without a separator: the extension follows the view's edges.
        {E::kRight | E::kInverse, URect(10, 0, 200, 100), URect(0, 0, 10, 100), 0xf00, 0xb00, 0, 0},
        {E::kTop | E::kInverse, URect(0, 0, 200, 50), URect(0, 50, 200, 100), 0xf00, 0xd00, 0, 0},
        // Growing: by the extension's width at the sides, by its height (and
        // to its width) at the top and bottom.
        {E::kLeft | E::kResize, URect(0, 0, 300, 100), URect(300, 0, 500, 100), 0xb00, 0xf00, 300, 0},
        {E::kRight | E::kResize, URect(200, 0, 500, 100), URect(0, 0, 200, 100), 0xe00, 0xf00, 300, 0},
        {E::kBottom | E::kResize, URect(0, 100, 300, 150), URect(0, 0, 300, 100), 0xd00, 0xf00, 100, 50},
        {E::kTop | E::kResize, URect(0, 0, 300, 50), URect(0, 50, 300, 150), 0x700, 0xf00, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style);
        recorder->clear();
        E* view = open(c.style);
        // The growth is measured against what the window reports before extending, not against the
        // numbers it was created with.
        const int32_t windowWidth = window->getWidth(), windowHeight = window->getHeight();

        view->extend();
        UView* extension = view->findExtension();
        ASSERT_TRUE(extension);
        EXPECT_EQ(extension->getSize(), c.extension);
        EXPECT_EQ(base->getSize(), c.baseRect);
        EXPECT_EQ(extension->getAttachment(), c.extensionAttachment);
        EXPECT_EQ(base->getAttachment(), c.baseAttachment);
        EXPECT_EQ(view->getSize(), URect(10, 10, 210 + c.dx, 110 + c.dy));
        EXPECT_EQ(middle->getSize(), URect(20, 20, 320 + c.dx, 220 + c.dy));
        EXPECT_EQ(window->getWidth(), windowWidth + c.dx);
        EXPECT_EQ(window->getHeight(), windowHeight + c.dy);
        EXPECT_EQ(recorder->joined(), "View Added");
        int32_t defSize = 0;
        EXPECT_TRUE(view->getMemory().getInt32("defSize", defSize));
        // "defSize" is the extent across the border: the width for an extension at the left or
        // right, else the height. The case with both kTop and kRight expects the width, 190, in
        // line with the right side winning.
        EXPECT_EQ(defSize, (c.style & (E::kLeft | E::kRight)) ? c.extension.getWidth() : c.extension.getHeight());

        view->extend();
        EXPECT_EQ(builder.built["extension"], 1) << "extended already";

        // Drops the "View Added" note, so that only what collapse() reports is compared below.
        recorder->clear();
        view->collapse();
        EXPECT_EQ(view->findExtension(), nullptr);
        EXPECT_EQ(CountedView::alive, 0);
        EXPECT_EQ(recorder->joined(), "Reset State");
        ASSERT_EQ(recorder->parents.size(), 1u);
        // The extension is already destroyed, so its address may be compared but not dereferenced.
        EXPECT_EQ(recorder->parents[0], extension) << "the extension, before it went";
        EXPECT_EQ(view->getSize(), URect(10, 10, 210, 110));
        EXPECT_EQ(middle->getSize(), URect(20, 20, 320, 220));
        EXPECT_EQ(window->getWidth(), windowWidth);
        EXPECT_EQ(window->getHeight(), windowHeight);
        EXPECT_EQ(base->getSize(), URect(0, 0, 200, 100));
        // The inverse cases gave the base another attachment while extended; collapsing has to
        // bring back the one it started with.
        EXPECT_EQ(base->getAttachment(), 0xf00u);
        EXPECT_FALSE(view->getMemory().contains("defSize"));
        // The count would otherwise carry over, and the next case would find 2 where it expects 1.
        builder.built.clear();
        close();
    }
}

TEST_F(ExtensibleViews, TheValueExtendsAndCollapses)
{
    auto* value = new UIntValue(0, 2);
    E* view = open(E::kRight, value);
    EXPECT_EQ(view->findExtension(), nullptr);

    // Each step is a value and the total of extensions built so far. Going from 2 to 1 stays above
    // zero and builds nothing, 0 collapses, and the next 1 builds a second extension.
    const int32_t steps[][2] = {{2, 1}, {1, 1}, {0, 1}, {1, 2}};
    for (const auto& step : steps) {
        value->getIValue2()->setValue(step[0]);
        // The value does not notify immediately here, so the change reaches the view only when the
        // pending notifications are flushed.
        valuetest::flushChanges();
        EXPECT_EQ(view->findExtension() != nullptr, step[0] > 0) << step[0];
        EXPECT_EQ(builder.built["extension"], step[1]) << step[0];
    }
    close();

    // On from the start: extended at once.
    E* extended = open(E::kBottom, value);
    // The loop left the value at 1, and nothing changes it afterwards: the view has to read it
    // when it is set up instead of waiting for a notification.
    EXPECT_NE(extended->findExtension(), nullptr);
    close();
    value->release();
}

TEST_F(ExtensibleViews, NothingExtendsWithoutControllerBaseOrTemplate)
{
    auto* noController = new E(URect(0, 0, 200, 100), nullptr, E::kRight, new UView(URect(), FString()), nullptr,
                               FString("extension"));
    noController->extend();
    // The one subview left is the base.
    EXPECT_EQ(noController->getSubViews().size(), 1u);
    // These views are never added to a window, so the test has to release them itself.
    noController->release();

    auto* noBase = new E(URect(0, 0, 200, 100), nullptr, E::kRight, nullptr, recorder, FString("extension"));
    noBase->extend();
    EXPECT_TRUE(noBase->getSubViews().empty());
    noBase->release();

    auto* noTemplate = new E(URect(0, 0, 200, 100), nullptr, E::kRight, new UView(URect(), FString()), recorder,
                             FString("missing"));
    noTemplate->extend();
    EXPECT_EQ(noTemplate->getSubViews().size(), 1u);
    // The recorder was given to the last two views and is never cleared in between, so neither
    // attempt may have told it anything.
    EXPECT_TRUE(recorder->names.empty());
    noTemplate->release();
}

TEST_F(ExtensibleViews, TheWindowKeepsTheRectanglesAndTheRememberedExtent)
{
    // Kept with the window's state without a separator, or when remembering.
    struct Marks
    {
        int32_t style;
        bool kept;
    };
    for (Marks m : {Marks{E::kRight, true}, Marks{E::kRight | E::kSeparator, false},
                    Marks{E::kRight | E::kSeparator | E::kRememberExtension, true}}) {
        // Neither base nor controller is needed, as only the flags set by the constructor are
        // looked at.
        auto* v = new E(URect(0, 0, 200, 100), nullptr, m.style, nullptr, nullptr, FString());
        EXPECT_EQ((v->getFlags() & UView::kKeepState) != 0, m.kept) << m.style;
        v->release();
    }

    E* view = open(E::kRight | E::kRememberExtension);
    view->extend();
    UView* extension = view->findExtension();
    // The user moves the border.
    base->setSize(URect(0, 0, 60, 100), true);
    // The base now has 60 of the 200 pixels and the extension the other 140, the extent expected
    // after collapsing.
    extension->setSize(URect(60, 0, 200, 100), true);
    FAttributes stored;
    EXPECT_TRUE(view->storeAttributes(stored));
    // Moves the border back to 10, so that the rectangles checked below can only come from the
    // stored attributes.
    base->setSize(URect(0, 0, 10, 100), true);
    extension->setSize(URect(10, 0, 200, 100), true);
    EXPECT_TRUE(view->restoreAttributes(stored));
    EXPECT_EQ(base->getSize(), URect(0, 0, 60, 100));
    EXPECT_EQ(extension->getSize(), URect(60, 0, 200, 100));
    EXPECT_FALSE(stored.contains("lastExtendedSize")) << "extended: nothing remembered yet";

    // Collapsed, the extent it had is remembered and stored with the window.
    view->collapse();
    int32_t last = 0;
    EXPECT_TRUE(view->getMemory().getInt32("lastExtendedSize", last));
    EXPECT_EQ(last, 140);
    FAttributes collapsed;
    view->storeAttributes(collapsed);
    // Once collapsed there is no border to keep, so the stored state carries the extent instead of
    // the rectangles.
    EXPECT_FALSE(collapsed.contains("BaseViewRect"));
    EXPECT_TRUE(collapsed.getInt32("lastExtendedSize", last));
    EXPECT_EQ(last, 140);
    close();

    // Another view takes it back from the window's state; extending again forgets it.
    E* restored = open(E::kRight | E::kRememberExtension);
    restored->restoreAttributes(collapsed);
    EXPECT_TRUE(restored->getMemory().contains("lastExtendedSize"));
    restored->extend();
    // Extending uses the remembered extent up; the next collapse records a new one.
    EXPECT_FALSE(restored->getMemory().contains("lastExtendedSize"));
    close();
}

// With "separator" a separator joins the extension and the base; a
// remembered extension regains the size the user gave it on either side.
TEST_F(ExtensibleViews, ASeparatorJoinsTheExtensionWhichRegainsItsLastSize)
{
    using S = USeparatorView;
    struct Case
    {
        int32_t side;
        int32_t separatorStyle;
        // True when the extension lies before the base, at the left or top. It decides which way
        // the separator must move to make the extension smaller.
        bool extensionFirst;
    };
    for (const Case& c : {Case{E::kLeft, S::kSimple | S::kUpdate | S::kKeepBottomRight, true},
                          Case{E::kRight, S::kSimple | S::kUpdate | S::kKeepTopLeft, false},
                          Case{E::kTop, S::kSimple | S::kUpdate | S::kVertical | S::kKeepBottomRight, true},
                          Case{E::kBottom, S::kSimple | S::kUpdate | S::kVertical | S::kKeepTopLeft, false}}) {
        E* view = open(c.side | E::kSeparator | E::kRememberExtension);
        view->extend();
        // Searches anew on each call, because collapsing removes the separator and extending makes
        // another; a pointer kept across that would dangle.
        const auto separator = [view]() -> S* {
            for (UView* v : view->getSubViews())
                if (v->isTypeOf("USeparatorView"))
                    return static_cast<S*>(v);
            return nullptr;
        };
        ASSERT_NE(separator(), nullptr) << c.side;
        EXPECT_EQ(separator()->getStyle(), c.separatorStyle) << c.side;
        const bool wide = c.side == E::kLeft || c.side == E::kRight;
        const auto along = [wide](UView* v) { return wide ? v->getWidth() : v->getHeight(); };
        const int32_t first = along(view->findExtension());
        // Smaller by 10: both panes keep their minimum of 35.
        separator()->moveSplit(c.extensionFirst ? -10 : 10, true);
        // A move by -10 shrinks the pane before the separator, a move by 10 the one after it, so
        // the extension loses 10 pixels in all four cases.
        EXPECT_EQ(along(view->findExtension()), first - 10) << c.side;
        view->collapse();
        EXPECT_EQ(separator(), nullptr) << c.side;
        view->extend();
        // A newly built extension would have its first size again, so the 10 missing pixels show
        // that the remembered extent was applied.
        EXPECT_EQ(along(view->findExtension()), first - 10) << c.side;
        close();
    }
}

TEST_F(ExtensibleViews, TheExtensionsStateComesBackWithIt)
{
    // Replaces the plain extension of the fixture. The maker runs for each extension built, so
    // each one gets its own Remembering with a mark of 0.
    builder.makers["extension"] = [] {
        auto* extension = new CountedView(URect(0, 0, 80, 50));
        extension->addView(new Remembering);
        return extension;
    };
    // Returns a reference, so that one helper both sets and reads the mark. The cast relies on the
    // Remembering being the extension's first subview.
    auto mark = [](UView* extension) -> int32_t& {
        return static_cast<Remembering*>(extension->getSubViews().front())->mark;
    };
    E* view = open(E::kBottom | E::kRememberExtension);
    view->extend();
    mark(view->findExtension()) = 7;
    // The extension's state has to be gathered before it is destroyed, as nothing else holds the
    // 7.
    view->collapse();
    EXPECT_TRUE(view->getMemory().contains("extendedAttributes"));
    FAttributes windowState;
    view->storeAttributes(windowState);
    EXPECT_TRUE(windowState.getAttributes("extendedAttributes"));

    view->extend();
    // This is another object than the one that was marked, so the 7 can only have come through the
    // view's memory.
    EXPECT_EQ(mark(view->findExtension()), 7);
    EXPECT_FALSE(view->getMemory().contains("extendedAttributes"));
    close();

    // From the window's stored state into a view made afresh.
    E* again = open(E::kBottom | E::kRememberExtension);
    // Restoring has to come before extending: it fills the memory from which the new extension
    // takes its state.
    again->restoreAttributes(windowState);
    again->extend();
    EXPECT_EQ(mark(again->findExtension()), 7);
    close();

    // Without "remember-ext" a new extension starts afresh.
    E* plain = open(E::kBottom);
    plain->extend();
    mark(plain->findExtension()) = 7;
    plain->collapse();
    plain->extend();
    // The same steps as at the top of the test, but without the style the 7 is lost with the first
    // extension.
    EXPECT_EQ(mark(plain->findExtension()), 0);
    close();
}

} // namespace extensibleview
