// String lists and list boxes: the height cut to whole rows, the value that
// follows the selection, renaming in place by double click, the column that
// grows for wide texts, separators as X shows them, and a list box over an
// integer range.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/DoubleClick.h"

#include "framework/core/FDependencies.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace stringlisttest {

// Drives string lists, a list box and the string list window through clicks, keys and direct
// calls, and checks rows, selection, value and texts afterwards. The fixture installs a scheme
// with a known row height and a white list background before it opens a window, and make() puts a
// filled list into that window. Tests that follow notifications attach a recording target to the
// list's value and detach it before releasing it. Input and painting take effect through pump(),
// while flush() delivers deferred changes.
constexpr int32_t kRowHeightMetric = 7;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// A scheme whose row height the test chooses. The system metrics are loaded first, since loading
// them afterwards could replace the chosen height.
class RowScheme : public UScheme
{
public:
    explicit RowScheme(int32_t rowHeight)
    {
        loadSystemMetrics();
        setMetric(kRowHeightMetric, rowHeight);
        // The separator test compares pixels with this white.
        setEntryColor(findColorIndex("listback"), rgb(0xFFFFFF));
    }
};

// Records what the list's value tells its target.
class Target : public CmObject
{
public:
    std::vector<int32_t> told;
    // Stores the value as it is at the time of the call and ignores the message, so each
    // notification from a value adds one entry, even when the number is unchanged.
    void update(CmObject* sender, int32_t) override
    {
        if (auto* v = cmCast<UValue>(sender))
            told.push_back(v->getValue());
    }
};

class StringLists : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        // Must come before any list is built: a list takes its row height from the scheme current
        // at its construction.
        useRowHeight(16);
        controller->addIdleHandler(&script);
        window = new UWindow(URect(40, 40, 340, 280), 0, FString("strings"));
        window->show();
        pump();
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        // A test that ends with the button down would otherwise leave that state to the next one.
        platform::injectKeyState(platform::VK_LBUTTON, false);
        window->close();
        pump();
        // The default scheme is global, so the test's own must not outlive the fixture.
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    static void useRowHeight(int32_t height)
    {
        auto* scheme = new RowScheme(height);
        UScheme::setDefault(scheme);
        // setDefault keeps a reference of its own; this gives up the one from new.
        scheme->release();
    }
    // Adds a vertical bar to the given style. The bounds are 160 high, exactly ten rows of 16, so
    // the cut to whole rows takes nothing away and row n starts at y = 16 * n.
    UStringList* make(uint64_t style, int32_t flags, std::initializer_list<const char*> texts)
    {
        auto* list = new UStringList(URect(10, 10, 210, 170), style | UMatrixView::kVScroll, flags);
        for (const char* t : texts)
            list->addString(t);
        window->addView(list);
        pump();
        return list;
    }
    static void flush()
    {
        if (FDependencies* d = FDependencies::getInstance())
            d->flushDeferred();
    }

    controllertest::IdleScript script;
    UWindow* window = nullptr;
};

TEST_F(StringLists, TheHeightIsCutToWholeRowsAndARowBelowOnePixelCountsAsOne)
{
    struct Case
    {
        int32_t rowHeight, height, cut;
    };
    // 107 / 16 leaves 6 whole rows, so 96; 59 / 20 leaves 2, so 40. Heights 0 and -3 count as 1,
    // which makes every pixel a row and cuts nothing.
    for (const Case& c : {Case{16, 107, 96}, Case{16, 96, 96}, Case{20, 59, 40}, Case{0, 107, 107}, Case{-3, 50, 50}}) {
        useRowHeight(c.rowHeight);
        auto* list = new UStringList(URect(0, 0, 100, c.height), 0, 0);
        EXPECT_EQ(c.cut, list->getHeight()) << c.rowHeight << " " << c.height;
        EXPECT_EQ(std::max(c.rowHeight, 1), list->getRowHeight());
        EXPECT_EQ(std::max(c.rowHeight, 1), list->getScrollUnit(true));
        list->release();
    }
}

TEST_F(StringLists, TheValueFollowsTheSelectionAndClearsWhenTheSelectedItemGoes)
{
    UStringList* list = make(UMatrixView::kSelect | UMatrixView::kExclusive, 0, {"one", "two", "three"});
    auto* target = new Target;
    list->getValue()->setTarget(target, 1, false);
    EXPECT_EQ(-1, list->getSelectedIndex());
    // The value runs over the row indices, so three items give a maximum of 2.
    EXPECT_EQ(2, list->getValue()->getMax());

    // A click on the second row selects it; the target hears the index.
    UPoint p(20, 24);
    // y = 24 lies in the second row, which covers 16 to 31.
    list->getMatrixClient()->onMouseDown(p);
    EXPECT_EQ(1, list->getSelectedIndex());
    EXPECT_TRUE(list->isRowSelected(1));
    ASSERT_FALSE(target->told.empty());
    EXPECT_EQ(1, target->told.back());

    // Removing another item keeps the value; removing the selected one clears it.
    EXPECT_TRUE(list->removeStringAt(2));
    EXPECT_EQ(1, list->getSelectedIndex());
    EXPECT_EQ(1, list->getValue()->getMax());
    EXPECT_TRUE(list->removeStringAt(1));
    EXPECT_EQ(-1, list->getSelectedIndex());
    EXPECT_EQ(-1, target->told.back());
    // An index past the end yields an empty string, not a null pointer.
    EXPECT_STREQ("", list->getStringAt(5));

    list->setSelectedIndex(0);
    EXPECT_TRUE(list->removeAllStrings());
    EXPECT_EQ(-1, list->getSelectedIndex());
    // An empty list has no valid index, so the range shrinks to -1..-1, the same number that
    // stands for no selection.
    EXPECT_EQ(-1, list->getValue()->getMin());
    EXPECT_EQ(-1, list->getValue()->getMax());
    EXPECT_EQ(0, list->getRowCount());
    // The target is detached before its release so that the value keeps no pointer to it.
    list->getValue()->setTarget(nullptr, 0, false);
    target->release();
}

TEST_F(StringLists, ADoubleClickRenamesTheItemAndASingleClickDoesNot)
{
    UStringList* list = make(UMatrixView::kSelect | UMatrixView::kExclusive, UStringList::kRenameOnDoubleClick,
                             {"alpha", "beta"});
    UMatrixClient* client = list->getMatrixClient();
    UPoint s(20, 24);
    // Injected mouse events take screen coordinates, while the point was chosen inside the list's
    // client.
    client->getScreenPosition(s);
    platform::setCursorPos({s.x, s.y});

    // One click, then nothing: the row is selected, no edit field.
    UController::resetDoubleClick();
    const uint32_t t0 = platform::tickCount();
    // The release is scheduled 10 ticks after the press and runs from the idle handler, while
    // pump() is still handling the press.
    script.steps = {{t0 + 10, [s] { platform::injectButton(1, false, {s.x, s.y}); }}};
    platform::injectButton(1, true, {s.x, s.y});
    pump();
    script.steps.clear();
    EXPECT_EQ(1, list->getSelectedIndex());
    EXPECT_EQ(nullptr, list->getEditControl());

    // A double click puts an edit field over the cell with the item's text.
    UController::resetDoubleClick();
    testsupport::injectDoubleClick({s.x, s.y});
    pump();
    auto* edit = cmCast<UTextEdit>(list->getEditControl());
    ASSERT_NE(nullptr, edit);
    // The field covers the second row, y 16 to 32, over the whole client width.
    EXPECT_EQ(URect(0, 16, list->getMatrixClient()->getWidth(), 32), edit->getSize());
    FString text;
    edit->getDisplayText(text);
    EXPECT_STREQ("beta", text.text());

    // The accepted text goes into the selected item.
    auto* target = new Target;
    // Attached only now, after the clicks that selected the row, so told holds nothing but what
    // the rename causes: one notification with the unchanged index 1.
    list->getValue()->setTarget(target, 1, false);
    auto* typed = cmCast<UStringValue>(edit->getValue());
    ASSERT_NE(nullptr, typed);
    typed->setStringAndNotify("gamma");
    EXPECT_STREQ("gamma", list->getStringAt(1));
    EXPECT_EQ(std::vector<int32_t>{1}, target->told);
    list->getValue()->setTarget(nullptr, 0, false);
    target->release();
    pump();
}

TEST_F(StringLists, AWideTextWidensTheColumnOnlyWithAHorizontalBar)
{
    UStringList* plain = make(0, 0, {});
    UStringList* wide = make(UMatrixView::kHScroll, 0, {});
    const char* text = "a rather long text that is wider than the column";
    UFont font = UScheme::getCurrent()->getFont(9);
    UPoint size;
    UTextLayout::measureTextSize(text, font, size);
    // The text must exceed the default column width of 100, or the wide list would have no reason
    // to grow and the test would prove nothing.
    ASSERT_GT(size.x, 100);
    plain->addString(text);
    wide->addString(text);
    EXPECT_EQ(100, plain->getColumnList()->getColumn(0)->getWidth());
    // The column takes the measured width plus 6: a text 280 wide would give 286.
    EXPECT_EQ(size.x + 6, wide->getColumnList()->getColumn(0)->getWidth());
}

TEST_F(StringLists, ASeparatorItemIsALineThroughTheMiddleOfItsCell)
{
    UStringList* list = make(0, 0, {"above", "~-~", "below"});
    UMatrixClient* client = list->getMatrixClient();
    // Row 1 starts at y = 16. Its middle is 24, where the line runs; 19 is in the same cell but
    // off the line.
    UPoint middle(60, 16 + 8), offLine(60, 16 + 3);
    client->localToWindow(middle);
    client->localToWindow(offLine);
    const uint32_t back = xscreenshot::pixel(window->getHandle(), offLine.x, offLine.y, [this] { pump(); });
    const uint32_t line = xscreenshot::pixel(window->getHandle(), middle.x, middle.y, [this] { pump(); });
    EXPECT_EQ(0xFFFFFFu, back);
    EXPECT_NE(back, line);
}

TEST_F(StringLists, AListBoxShowsTheRangeOfItsValueAndSetsItFromARow)
{
    auto* value = new UIntValue(3, 7);
    value->setValue(5);
    auto* box = new UListBox(URect(10, 10, 160, 170), UMatrixView::kSelect | UMatrixView::kExclusive, "Pick", value);
    window->addView(box);
    value->release(); // the box holds its own
    pump();
    UMatrixView* view = box->getMatrixView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(5, view->getRowCount());
    // Rows count from the range's minimum: value 5 in 3..7 is row 5 - 3 = 2, and row 4 below sets
    // 3 + 4 = 7.
    EXPECT_EQ(2, view->getFirstSelectedRow());
    EXPECT_STREQ("3", view->getDefinition()->getCellText(0));

    view->selectRow(4);
    EXPECT_EQ(7, value->getValue());
    value->setValue(4);
    // setValue alone is not enough here: the change is announced by hand, and flush() then
    // delivers it if it was deferred.
    value->changed(kChanged);
    flush();
    EXPECT_EQ(1, view->getFirstSelectedRow());
}

TEST_F(StringLists, TheStringListWindowOpensOnceAndAnswersUnexpectedBefore)
{
    // The class must be registered before an instance can be created by its identifier.
    runInitFunctions();
    FUnknown* made = createHostClassInstance(IStringListWindow::kIID);
    ASSERT_NE(nullptr, made);
    void* answer = nullptr;
    ASSERT_EQ(kResultOk, made->queryInterface(IStringListWindow::kIID, &answer));
    auto* strings = static_cast<IStringListWindow*>(answer);
    // queryInterface added a reference for strings, so the first one can go.
    made->release();
    EXPECT_EQ(kUnexpected, strings->addString("early"));
    EXPECT_EQ(kUnexpected, strings->show(true));
    EXPECT_EQ(0, strings->getStringCount());

    const size_t before = UController::getInstance()->getDesktop()->getPlane(UDesktop::kDocPlane)->getSubViews().size();
    EXPECT_EQ(kResultOk, strings->open("Texts"));
    // A second open answers 1 instead of kResultOk and adds no further window, as the sub-view
    // count shows.
    EXPECT_EQ(1, strings->open("Again"));
    EXPECT_EQ(before + 1,
              UController::getInstance()->getDesktop()->getPlane(UDesktop::kDocPlane)->getSubViews().size());
    EXPECT_EQ(kResultOk, strings->addString("one"));
    EXPECT_EQ(kResultOk, strings->addString("two"));
    EXPECT_EQ(2, strings->getStringCount());
    EXPECT_EQ(kResultOk, strings->removeAllStrings());
    EXPECT_EQ(0, strings->getStringCount());
    // Hidden, the window goes with the component.
    EXPECT_EQ(kResultOk, strings->show(false));
    strings->release();
    pump();
    EXPECT_EQ(before, UController::getInstance()->getDesktop()->getPlane(UDesktop::kDocPlane)->getSubViews().size());
}

// "b-key" shows as "alpha", "a-key" as "zulu".
const char* testTranslation(const char* text)
{
    // Constructing a std::string from a null pointer is undefined, hence the empty text in its
    // place.
    const std::string t(text ? text : "");
    return t == "b-key" ? "alpha" : t == "a-key" ? "zulu" : text;
}

TEST_F(StringLists, SortedItemsFollowTheirTranslationsWhileTheListKeepsTheGivenTexts)
{
    setTranslateFunction(&testTranslation);
    UStringList* list = make(0, UStringList::kTranslateItems, {});
    // Shown as "zulu", "alpha" and "m-key", the items sort to alpha, m-key, zulu, that is b-key,
    // m-key, a-key. Sorting by the keys would put a-key first.
    list->addStringSorted("a-key");
    list->addStringSorted("b-key");
    list->addStringSorted("m-key");
    // The hook is global. The order was fixed while adding, so the checks below hold without it.
    setTranslateFunction(nullptr);
    EXPECT_STREQ("b-key", list->getStringAt(0));
    EXPECT_STREQ("m-key", list->getStringAt(1));
    EXPECT_STREQ("a-key", list->getStringAt(2));
    EXPECT_EQ(3, list->getRowCount());
    EXPECT_EQ(2, list->getValue()->getMax());

    // A copy keeps items of its own and shows them through a definition of its own.
    auto* copy = cmCast<UStringList>(list->clone());
    ASSERT_NE(nullptr, copy);
    // Emptying the original shows whether the copy shares its items or its definition: the copy
    // must still answer "m-key" while the original has no cell text left.
    list->removeAllStrings();
    EXPECT_EQ(3, copy->getStringCount());
    EXPECT_STREQ("m-key", copy->getDefinition()->getCellText(1));
    EXPECT_EQ(nullptr, list->getDefinition()->getCellText(1));
    EXPECT_EQ(list, list->getDefinition()->getView());
    copy->release();
}

TEST_F(StringLists, ReturnOnTheCurrentCellRenamesWithTheCellCursor)
{
    UStringList* list = make(UMatrixView::kCellCursor, UStringList::kRenameOnDoubleClick, {"alpha", "beta"});
    // The list has no kSelect style, so the cell to rename comes from the current row, not from a
    // selection.
    list->setCurrentRow(1);
    EXPECT_TRUE(list->getMatrixClient()->onKeyDown(UKeyCode(0, 4, 0)));
    auto* edit = cmCast<UTextEdit>(list->getEditControl());
    ASSERT_NE(nullptr, edit);
    FString text;
    edit->getDisplayText(text);
    EXPECT_STREQ("beta", text.text());
    pump();
}

} // namespace stringlisttest
