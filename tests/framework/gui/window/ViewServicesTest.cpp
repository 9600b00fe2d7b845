/*
 * Builds small view trees without a window and checks what a view does for its relatives:
 * searching and collecting, stepping the focus, laying out rows, keeping marked state and
 * scrolling a rectangle into sight. The helpers plain and add hang views under a parent, while
 * nameOf and names turn results into text, so an expected order reads as a list of names. Several
 * tests run a table of cases, and where a case changes the tree it builds a new one. Directions
 * are plain numbers: 0 left, 1 up, 2 right, 3 down.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/foundation/CmDLinkedList.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UView.h"

namespace {

// The top of a tree: visible on its own, no window behind it.
class Root : public UView
{
public:
    explicit Root(const URect& r = URect(0, 0, 200, 200)) : UView(r, FString("root")) {}
    // Answers from its own flag alone, so a root counts as in sight although it has no parent to
    // ask.
    bool isVisible() override { return flags & kVisible; }
};

// A view of its own class that keeps one number as its state.
class Knob : public UView
{
    CM_DECLARE_CLASS(Knob, UView)
public:
    int64_t number = 0;
    // Stays -1 until a restore happens, and also if the view has no parent then, so a width of 0
    // or more proves that the restore ran inside a parent.
    int32_t parentWidthAtRestore = -1;
    Knob(const URect& r, const char* name, uint32_t extraFlags = 0) : UView(r, FString(name)) { flags |= extraFlags; }
    bool storeAttributes(FAttributes& a) override { return a.setInt("Number", number); }
    bool restoreAttributes(FAttributes& a) override
    {
        // Taken at the moment the tree calls in, so a test can tell which size the parent had
        // during the restore and not just afterwards.
        parentWidthAtRestore = parent ? parent->getWidth() : -1;
        return a.getInt64("Number", number);
    }
};

UView* add(UView* parent, UView* view)
{
    parent->addView(view);
    return view;
}

UView* plain(UView* parent, const URect& r, const char* name, uint32_t extraFlags = 0)
{
    auto* v = new UView(r, FString(name));
    // Flags go on before the view joins its parent, so attachments and marks are in place when
    // addView runs. With extraFlags 0 no bit changes.
    v->setFlag(extraFlags, true);
    return add(parent, v);
}

// A missing view becomes the text null, so a search that finds nothing fits in the same table as
// one that succeeds. Comparing by name works only while the names in a tree differ.
std::string nameOf(UView* v) { return v ? std::string(v->getName().text()) : std::string("null"); }

std::vector<std::string> names(CmContainer& list)
{
    std::vector<std::string> out;
    // The entries are cast without a check, so pass only lists that were filled with views.
    for (int32_t i = 0; i < list.count(); ++i)
        out.push_back(nameOf(static_cast<UView*>(list.at(i))));
    return out;
}

TEST(ViewServices, FocusTraversalVisitsDescendantsFirstAndSkipsViewsThatCannotTakeIt)
{
    Root root;
    constexpr uint32_t F = UView::kFocusable;
    plain(&root, URect(0, 0, 20, 20), "A", F);
    UView* b = plain(&root, URect(30, 0, 90, 40), "B", F);
    plain(b, URect(0, 0, 10, 10), "b1", F);
    plain(b, URect(10, 0, 20, 10), "b2", F | UView::kDisabled);
    UView* hidden = plain(&root, URect(100, 0, 120, 20), "H", F);
    hidden->setFlag(UView::kVisible, false);
    plain(&root, URect(130, 0, 150, 20), "C", F);
    plain(&root, URect(300, 0, 320, 20), "O", F); // beyond the root: never in sight

    EXPECT_EQ(nameOf(root.getFirstFocusable()), "A");
    EXPECT_EQ(nameOf(root.getLastFocusable()), "C");
    struct Step
    {
        const char* from;
        const char* forward;
        const char* backward;
    };
    // Both walks take children before their parent, so backward is not forward reversed. Forward,
    // A leads to b1, then B, then C; b2 is disabled, H is hidden and O starts at x 300 in a root
    // 200 wide, so they are passed over. Backward from C enters B's sub-tree at b1, then gives B,
    // then A.
    const Step steps[] = {
        {"A", "b1", "null"}, {"b1", "B", "B"}, {"B", "C", "A"}, {"C", "null", "b1"},
    };
    // The name travels through the search's untyped data pointer, because the inner callback
    // captures nothing. The const_cast only fits the parameter type; the text is just read.
    auto byName = [&](const char* n) {
        return UView::findView(&root, [](UView* v, void* d) { return std::string(v->getName().text()) == static_cast<const char*>(d); },
                               const_cast<char*>(n), nullptr, true);
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from);
        EXPECT_EQ(nameOf(root.findNextDescendant(UView::canFocusNow, nullptr, byName(s.from))), s.forward);
        EXPECT_EQ(nameOf(root.findPreviousDescendant(UView::canFocusNow, nullptr, byName(s.from))), s.backward);
    }
    Root other;
    // A start view from another tree gives null, not the first match.
    EXPECT_EQ(root.findNextDescendant(UView::canFocusNow, nullptr, &other), nullptr);
}

TEST(ViewServices, SearchesAndCollections)
{
    Root root;
    UView* a = plain(&root, URect(0, 0, 100, 100), "a");
    UView* a1 = add(a, new Knob(URect(10, 10, 60, 60), "a1"));
    UView* a1x = add(a1, new Knob(URect(5, 5, 20, 20), "a1x"));
    UView* b = add(&root, new Knob(URect(50, 50, 150, 150), "b"));
    UView* c = plain(&root, URect(0, 150, 20, 170), "c");
    auto knob = const_cast<char*>("Knob");

    struct Case
    {
        const char* what;
        UView* found;
        UView* expected;
    };
    // Two orders are at work. findSubView goes parent first, so its deep search meets a1 before
    // a1x; findFirstDescendant goes children first and answers a1x. Steps to a next or previous
    // sub-view start from a direct child: a1 lies below a, so as a starting point in root it gives
    // null.
    const Case cases[] = {
        {"sub-view, shallow", root.findSubView(UView::isOfClass, knob, false), b},
        {"sub-view, deep: a's sub-tree first", root.findSubView(UView::isOfClass, knob, true), a1},
        {"first sub-view", root.findFirstSubView(UView::isOfClass, knob), b},
        {"last sub-view", root.findLastSubView(UView::isSameView, a), a},
        {"next sub-view after a", root.findNextSubView(UView::isSameView, c, a), c},
        {"next sub-view after c", root.findNextSubView(UView::isSameView, c, c), nullptr},
        {"previous sub-view before c", root.findPreviousSubView(UView::isOfClass, knob, c), b},
        {"previous of a stranger", root.findPreviousSubView(UView::isOfClass, knob, a1), nullptr},
        {"next of b", root.getNextSubView(b), c},
        {"next of c", root.getNextSubView(c), nullptr},
        {"previous of a", root.getPreviousSubView(a), nullptr},
        {"first descendant", root.findFirstDescendant(UView::isOfClass, knob), a1x},
        {"last descendant", root.findLastDescendant(UView::isOfClass, knob), b},
        {"view itself", UView::findView(b, UView::isSameView, b, nullptr, false), b},
    };
    for (const Case& t : cases)
        EXPECT_EQ(nameOf(t.found), nameOf(t.expected)) << t.what;

    CmDLinkedList all;
    // With a list given, findView puts each match into it and goes on instead of stopping, so it
    // returns null even though three views match.
    EXPECT_EQ(UView::findView(&root, UView::isOfClass, knob, &all, true), nullptr);
    EXPECT_EQ(names(all), (std::vector<std::string>{"a1", "a1x", "b"}));
    CmDLinkedList deep, shallow;
    root.collectViewsOfClass("Knob", &deep, true);
    root.collectViewsOfClass("Knob", &shallow, false);
    EXPECT_EQ(names(deep), (std::vector<std::string>{"a1", "a1x", "b"}));
    EXPECT_EQ(names(shallow), (std::vector<std::string>{"b"}));
    root.collectViewsOfClass("Knob", nullptr, true); // nothing to collect into

    struct At
    {
        UPoint p;
        bool deep;
        std::vector<std::string> expected;
    };
    // Corners add up down the tree: a1x starts at 5,5 in a1, which starts at 10,10 in a, so it
    // covers 15 to 30 in root and holds 16,16 but not 55,55. That second point lies in a1, which
    // ends at 60, and in b, which starts at 50.
    const At points[] = {
        {UPoint(55, 55), true, {"root", "a", "a1", "b"}},     // parents first, back to front
        {UPoint(16, 16), true, {"root", "a", "a1", "a1x"}},   // the deepest view last
        {UPoint(55, 55), false, {"root", "a", "b"}},
        {UPoint(190, 20), true, {"root"}},                     // under no sub-view
    };
    for (const At& at : points) {
        CmDLinkedList hits;
        root.collectViewsAt(at.p, &hits, at.deep);
        EXPECT_EQ(names(hits), at.expected) << at.p.x << "," << at.p.y;
    }
}

TEST(ViewServices, RowsMakeRoomAndCloseTheGap)
{
    constexpr uint32_t kTopBottom = UView::kAttachTop | UView::kAttachBottom;
    struct Case
    {
        const char* what;
        int32_t direction;
        std::vector<URect> before;  // the present views
        uint32_t attachSecond;      // attachment of the second view
        URect added;
        std::vector<URect> after;   // the present views once the new one is in
    };
    // The push is the new view's extent plus the spacing: 20 + 5 = 25, so toward the left 60
    // becomes 35. In the second case the attached view's top goes from 25 to 50 while its bottom
    // stays at 100; it absorbs the push, and the view at 105 keeps its place. A view that ends
    // before the new one begins, seen in the given direction, is not touched.
    const Case cases[] = {
        {"three stacked views move down by height plus spacing", 3,
         {URect(0, 0, 50, 20), URect(0, 25, 50, 45), URect(0, 50, 50, 70)}, 0, URect(0, 0, 50, 20),
         {URect(0, 25, 50, 45), URect(0, 50, 50, 70), URect(0, 75, 50, 95)}},
        {"a view attached top and bottom shrinks and shields the next", 3,
         {URect(0, 0, 50, 20), URect(0, 25, 50, 100), URect(0, 105, 50, 125)}, kTopBottom, URect(0, 0, 50, 20),
         {URect(0, 25, 50, 45), URect(0, 50, 50, 100), URect(0, 105, 50, 125)}},
        {"a row toward the left", 0, {URect(60, 0, 80, 10), URect(30, 0, 50, 10)}, 0, URect(60, 0, 80, 10),
         {URect(35, 0, 55, 10), URect(5, 0, 25, 10)}},
        {"views on the other side stay", 3, {URect(0, 40, 50, 60), URect(0, 0, 50, 20)}, 0, URect(0, 40, 50, 60),
         {URect(0, 65, 50, 85), URect(0, 0, 50, 20)}},
        {"nothing in the way: nothing moves", 3, {URect(0, 0, 50, 20)}, 0, URect(0, 30, 50, 50),
         {URect(0, 0, 50, 20)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Root root;
        std::vector<UView*> views;
        for (size_t i = 0; i < c.before.size(); ++i)
            views.push_back(plain(&root, c.before[i], "v", i == 1 ? c.attachSecond : 0));
        auto* added = new UView(c.added, FString("new"));
        EXPECT_TRUE(root.addViewLaidOut(added, 5, c.direction));
        // The new view joins at the end of the list, so it is drawn in front of the others
        // although it takes the first place in the row.
        EXPECT_EQ(root.getSubViews().back(), added);
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i]->getSize(), c.after[i]) << i;
        // Taking it out again closes the gap: back where they were, except
        // that a shrunk view grows back.
        EXPECT_TRUE(root.removeViewLaidOut(added, 5, c.direction));
        // Removal hands the view back without a parent and still alive, so the test has to give up
        // the reference itself.
        EXPECT_EQ(added->getParent(), nullptr);
        added->release();
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i]->getSize(), c.before[i]) << "after removal " << i;
    }
}

TEST(ViewServices, NeighboursNearestFirst)
{
    Root root;
    UView* v = plain(&root, URect(0, 50, 50, 60), "v");
    plain(&root, URect(0, 90, 50, 100), "far");
    plain(&root, URect(10, 60, 40, 70), "touching");
    plain(&root, URect(60, 70, 80, 80), "aside");
    plain(&root, URect(0, 60, 50, 65), "same top");
    plain(&root, URect(0, 0, 50, 10), "above");
    CmDLinkedList below, above;
    EXPECT_TRUE(root.collectNeighbours(v, below, 3));
    // Sorted by distance, not by insertion: far was added first, but its top is at 90. The two
    // views starting at 60 keep the order they were added in. The view named aside begins at x 60,
    // past v's right edge at 50, so it is no neighbour.
    EXPECT_EQ(names(below), (std::vector<std::string>{"touching", "same top", "far"}));
    root.collectNeighbours(v, above, 1);
    EXPECT_EQ(names(above), (std::vector<std::string>{"above"}));
    CmDLinkedList none;
    UView* lone = plain(&root, URect(150, 150, 160, 160), "lone");
    EXPECT_FALSE(root.collectNeighbours(lone, none, 3));
}

TEST(ViewServices, StateOfMarkedViews)
{
    constexpr uint32_t M = UView::kKeepState;
    // root > panel (attached right) > k2; root > k1; all marked views are knobs.
    auto build = [](Root& root, bool extraMarked) {
        // The panel is added before k1, so a depth-first walk would store k2 first. The order of
        // the stored entries therefore shows which walk was used.
        auto* panel = plain(&root, URect(0, 0, 100, 50), "panel", UView::kAttachLeft | UView::kAttachRight);
        auto* k2 = static_cast<Knob*>(add(panel, new Knob(URect(0, 0, 100, 10), "k2", M | UView::kAttachRight)));
        auto* k1 = static_cast<Knob*>(add(&root, new Knob(URect(0, 60, 10, 70), "k1", M)));
        if (extraMarked)
            add(panel, new Knob(URect(0, 20, 10, 30), "k3", M));
        return std::make_pair(k1, k2);
    };
    Root source(URect(0, 0, 100, 100));
    auto [s1, s2] = build(source, false);
    s1->number = 11;
    s2->number = 22;
    FAttributes state;
    EXPECT_TRUE(source.storeViewState(state));
    EXPECT_EQ(state.countListItems("SubViews"), 2);
    // Breadth-first: k1 (depth 1) before k2 (depth 2).
    FAttributes* first = state.nextFromSubList("SubViews");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getInt64Value("Number"), 11);
    EXPECT_EQ(first->getInt64Value("View Depth"), 1);
    first->release();
    // Reading the first entry moved the cursor on; the restores below have to begin at that entry
    // again.
    state.resetListCursor("SubViews");

    struct Case
    {
        const char* what;
        bool extraMarked;
        bool withFrame;
        int64_t expected1, expected2;
        bool answer;
    };
    // The number of marked views has to agree before anything is written: three views against two
    // entries leave both numbers at 0, yet the answer is true. A state without FrameRect gives
    // false.
    const Case cases[] = {
        {"restored", false, true, 11, 22, true},
        {"one marked view more: nothing restored", true, true, 0, 0, true},
        {"without FrameRect", false, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Root target(URect(0, 0, 200, 100)); // wider than when stored
        auto [t1, t2] = build(target, c.extraMarked);
        target.resizeChild(target.getSubViews()[0], URect(0, 0, 200, 50), false);
        // Each case works on a copy, since one case removes an attribute and the state is needed
        // again further down.
        FAttributes copy(state);
        if (!c.withFrame)
            copy.remove("FrameRect");
        EXPECT_EQ(target.restoreViewState(copy), c.answer);
        EXPECT_EQ(t1->number, c.expected1);
        EXPECT_EQ(t2->number, c.expected2);
        EXPECT_EQ(target.getSize(), URect(0, 0, 200, 100)); // the present size is kept
        if (c.expected2) {
            // The panel is attached left and right, so taking the target from 200 to the stored
            // 100 takes the panel from 200 to 100 too. k2 sees that width while it reads its
            // number, and the panel is back at 200 once the call returns.
            EXPECT_EQ(t2->parentWidthAtRestore, 100); // restored at the size it was stored at
        }
        EXPECT_EQ(target.getSubViews()[0]->getWidth(), 200);
    }

    // A depth that no longer matches ends the restore at that entry.
    Root moved(URect(0, 0, 100, 100));
    auto* m1 = static_cast<Knob*>(add(&moved, new Knob(URect(0, 0, 10, 10), "m1", M)));
    auto* m2 = static_cast<Knob*>(add(&moved, new Knob(URect(0, 20, 10, 30), "m2", M)));
    FAttributes copy(state); // k2 was stored at depth 2; m2 has depth 1
    EXPECT_TRUE(moved.restoreViewState(copy));
    EXPECT_EQ(m1->number, 11);
    EXPECT_EQ(m2->number, 0);

    Root empty;
    EXPECT_TRUE(empty.restoreViewState(state)); // nothing to restore into
}

// A scroll view whose document lies at minus the scroll position.
class FakeScrollView : public UView, public IScrollViewAccess
{
public:
    // Both values are created with the view and released in its destructor, so a pointer from
    // getScrollValue is good only as long as the view lives.
    UIntValue* vertical = new UIntValue(0, 1000);
    UIntValue* horizontal = new UIntValue(0, 1000);
    // Pixels for one count of the scroll value; with 0 the value counts pixels, which place
    // handles as a factor of 1.
    int32_t unit = 0;
    bool refuse = false;
    // Replaces the requested position. A negative number leaves the request as it is, so that 0
    // remains a usable position.
    int32_t forcedPosition = -1;
    int32_t lastDirection = 0;

    FakeScrollView() : UView(URect(0, 0, 100, 50), FString("scroller")) {}
    ~FakeScrollView() override
    {
        vertical->release();
        horizontal->release();
    }
    bool isTypeOf(const char* name) const override
    {
        // Answers to the scroll view's class name besides its own, so code that looks for a scroll
        // view by name takes this one.
        return cmNameEquals(name, "UScrollView") || UView::isTypeOf(name);
    }
    UValue* getScrollValue(bool v) override { return v ? vertical : horizontal; }
    int32_t getScrollUnit(bool) override { return unit; }
    // The position comes by reference, so this callback can put another in its place. Answering
    // false stops the scroll, as the refused case shows by staying at 0.
    bool stepScrollValue(bool, float, int32_t direction, int32_t& position) override
    {
        lastDirection = direction;
        if (forcedPosition >= 0)
            position = forcedPosition;
        return !refuse;
    }
    // Puts the document where the present values say it lies: value 3 at unit 10 gives a top of
    // -30. Call it after setting the values and adding the document, because the visible part
    // follows from the document's place.
    void place(UView* document)
    {
        int32_t u = unit > 0 ? unit : 1;
        resizeChild(document, URect(-horizontal->getValue() * u, -vertical->getValue() * u, 400, 500), false);
    }
};

TEST(ViewServices, MakeRectVisibleScrollsTheNearestScrollView)
{
    struct Case
    {
        const char* what;
        int32_t start;
        int32_t unit;
        URect r;
        bool refuse;
        int32_t forced;
        bool answer;
        int32_t expected;
    };
    // The view is 50 high. A rectangle ending at 80 needs 80 - 50 = 30 pixels, or 3 in units of
    // 10. One starting at 10 while 40 is the first visible line sets the value to 10. A rectangle
    // 140 high cannot fit, so its top at 60 wins; one reaching from -10 to 80 already fills the
    // view, so nothing moves.
    const Case cases[] = {
        {"inside: no scroll", 0, 0, URect(0, 10, 10, 20), false, -1, false, 0},
        {"below: its bottom comes to the bottom", 0, 0, URect(0, 60, 10, 80), false, -1, true, 30},
        {"above: its top comes to the top", 40, 0, URect(0, 10, 10, 20), false, -1, true, 10},
        {"a point on the bottom edge does not scroll", 0, 0, URect(0, 50, 0, 50), false, -1, false, 0},
        {"taller than the view: its top is shown", 0, 0, URect(0, 60, 10, 200), false, -1, true, 60},
        {"covering the view: no scroll", 0, 0, URect(0, -10, 10, 80), false, -1, false, 0},
        {"in units of 10 pixels", 0, 10, URect(0, 60, 10, 80), false, -1, true, 3},
        {"the rate limit refuses", 0, 0, URect(0, 60, 10, 80), true, -1, false, 0},
        {"the step callback moves elsewhere", 0, 0, URect(0, 60, 10, 80), false, 7, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Root root;
        auto* scroller = new FakeScrollView;
        root.addView(scroller);
        scroller->unit = c.unit;
        scroller->refuse = c.refuse;
        scroller->forcedPosition = c.forced;
        scroller->vertical->setValue(c.start);
        UView* document = plain(scroller, URect(0, 0, 400, 500), "document");
        scroller->place(document);
        EXPECT_EQ(document->makeRectVisible(c.r, true), c.answer);
        EXPECT_EQ(scroller->vertical->getValue(), c.expected);
        EXPECT_EQ(scroller->horizontal->getValue(), 0);
    }

    // Deeper down the rectangle travels up to the view whose grandparent scrolls;
    // the horizontal axis scrolls the same way.
    Root root;
    auto* scroller = new FakeScrollView;
    root.addView(scroller);
    UView* document = plain(scroller, URect(0, 0, 400, 500), "document");
    UView* group = plain(document, URect(100, 200, 300, 400), "group");
    UView* item = plain(group, URect(10, 20, 50, 60), "item");
    EXPECT_TRUE(item->makeRectVisible(URect(0, 0, 40, 40), true));
    EXPECT_EQ(scroller->vertical->getValue(), 260 - 50);   // bottom 200 + 20 + 40 at the bottom edge
    EXPECT_EQ(scroller->horizontal->getValue(), 150 - 100); // right 100 + 10 + 40 at the right edge
    // One call scrolls both axes. Direction 2 is to the right, so the horizontal axis was stepped
    // last.
    EXPECT_EQ(scroller->lastDirection, 2);

    Root alone;
    UView* lonely = plain(&alone, URect(0, 0, 10, 10), "lonely");
    // No view above is a scroll view, so there is nothing to move and the answer is false.
    EXPECT_FALSE(lonely->makePointVisible(UPoint(500, 500), true));
}

TEST(ViewServices, SubViewRecord)
{
    Root root;
    USubView record(&root, URect(1, 2, 3, 4));
    auto* copy = static_cast<USubView*>(record.clone());
    // The clone points to the same view; only the record is doubled, and the caller releases it.
    EXPECT_EQ(copy->getView(), &root);
    EXPECT_EQ(copy->getRect(), URect(1, 2, 3, 4));
    EXPECT_TRUE(copy->isTypeOf("USubView"));
    copy->release();
    EXPECT_EQ(USubView().getRect(), URect());
}

} // namespace
