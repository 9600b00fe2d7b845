// Matrix views over a small test definition: the selection with its deferred
// change notices, presses and drags that select rows, keyboard navigation, the
// cell cursor as X shows it, drags and drops per cell, in-place editing, and
// type-ahead.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/DoubleClick.h"

#include "framework/core/CmBitSet.h"
#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UColumnView.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UScale.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace matrixviewtest {

// Drives a matrix view in a shown window and checks what its definition is asked, what its
// listener hears and which pixels appear. The fixture sets up scheme, window and idle script; a
// test then calls make, or builds its own view when it needs unusual arguments. Most input goes
// straight to the client's handlers, while drags run as timed steps that the idle script performs
// during onMouseDown. Change notices are deferred, so make and selectOnly flush and clear them
// beforehand, and told flushes and collects them afterwards.
constexpr uint32_t kListBack = 0xF8F8F0, kSelectFill = 0x3050A0, kFocus = 0xE08020, kGrid = 0x808080;
// These go into the second argument of UKeyCode; a typed character travels separately in the
// first.
constexpr uint8_t kTabKey = 2, kReturnKey = 4, kLeftKey = 11, kUpKey = 12, kRightKey = 13, kDownKey = 14,
                  kPgDownKey = 16;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// Gives the entries known, distinct colours, so a pixel read from the window tells which entry
// painted it. The focus colour is a parameter because one cursor case makes it equal to the
// selection fill.
class ListScheme : public UScheme
{
public:
    explicit ListScheme(uint32_t focus = kFocus)
    {
        loadSystemMetrics();
        setEntryColor(findColorIndex("listback"), rgb(kListBack));
        setEntryColor(findColorIndex("listselect"), rgb(kSelectFill));
        setEntryColor(findColorIndex("focus"), rgb(focus));
        // The grid lines and the shaded odd rows are both expected in this colour.
        setEntryColor(findColorIndex("framebottom"), rgb(kGrid));
    }
};

// Records what the view asks; cells are editable and selectable as told.
class TestDef : public UMatrixDef
{
public:
    // One line for each question, in the order asked, such as "edit key 2,1". Tests compare the
    // whole list, so a missing, extra or reordered call fails, and they clear it between phases.
    std::vector<std::string> calls;
    std::vector<std::string> names;
    // By default no cell can be edited, so a press is recorded as an edit attempt but opens no
    // control.
    std::function<bool(int32_t, int32_t)> editable = [](int32_t, int32_t) { return false; };
    std::function<bool(int32_t, int32_t)> selectable = [](int32_t, int32_t) { return true; };
    bool acceptDrags = true;
    // Counts drawn cells. Reset it right before the drawing to be measured, since ordinary
    // repaints count as well.
    int32_t drawnCells = 0;

    static std::string at(const char* what, int32_t column, int32_t row)
    {
        return std::string(what) + " " + std::to_string(column) + "," + std::to_string(row);
    }
    bool markTextColour = false;
    // With markTextColour a 4-pixel square in the text colour the client chose.
    bool drawCell(UDrawPort& port, const URect& cell, int32_t, int32_t) override
    {
        ++drawnCells;
        if (markTextColour) {
            // The port's font carries the text colour the client chose for this cell, so the
            // square makes that choice readable as a pixel. It covers offsets 2 to 5 both ways,
            // and the colour test samples offset 3.
            port.setBrush(UBrush(port.getFont().getColor()));
            port.fillRect(URect(cell.left + 2, cell.top + 2, cell.left + 6, cell.top + 6));
        }
        return true;
    }
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override
    {
        calls.push_back(at(fromKeyboard ? "edit key" : "edit", column, row));
        // The attempt is recorded before it is refused, so tests also see edits that never opened.
        // A press off the rows arrives with row -1 and must not reach startTextEdit.
        if (row < 0 || !editable(column, row))
            return false;
        // The editing test looks for these very values: the text "old", this definition as the
        // target and 7 as the tag.
        getView()->startTextEdit(cell, "old", this, 7, 0);
        return true;
    }
    bool canSelectCell(int32_t column, int32_t row) override { return selectable(column, row); }
    // Here the row comes before the column, unlike in the other cell callbacks. The record still
    // reads column, row, because at takes the column first.
    bool onCellClicked(int32_t row, int32_t column, bool onCell) override
    {
        calls.push_back(at(onCell ? "click" : "click off", column, row));
        return true;
    }
    bool onDragEnterCell(UDragPack*, int32_t column, int32_t row) override
    {
        calls.push_back(at("enter", column, row));
        return acceptDrags;
    }
    bool onDropOnCell(UDragPack*, int32_t column, int32_t row) override
    {
        calls.push_back(at("drop", column, row));
        return true;
    }
    const char* getCellText(int32_t row) override
    {
        // The result points into names, so names must not change while a caller still uses it. A
        // row outside the list gives null.
        return row >= 0 && row < int32_t(names.size()) ? names[size_t(row)].c_str() : nullptr;
    }
};

// The selection as the view's listeners read it when they are told.
class Listener : public CmObject
{
public:
    std::vector<std::string> heard;
    // Reads the selection when the notice arrives, not when the change was made. If rows 2 and 5
    // are selected in turn in an exclusive view and one notice follows, heard gets just "5".
    void update(CmObject* sender, int32_t code) override
    {
        auto* view = cmCast<UMatrixView>(sender);
        if (!view || code != kChanged)
            return;
        std::string rows;
        for (int32_t i = 0; i < view->getRowCount(); ++i)
            if (view->isRowSelected(i))
                rows += (rows.empty() ? "" : " ") + std::to_string(i);
        heard.push_back(rows);
    }
};

// Lists the selected rows in ascending order, whatever order they were selected in: rows 5 and 2
// give "2 5", and no selection gives an empty string.
std::string selected(UMatrixView* view)
{
    std::string rows;
    for (int32_t i = 0; i < view->getRowCount(); ++i)
        if (view->isRowSelected(i))
            rows += (rows.empty() ? "" : " ") + std::to_string(i);
    return rows;
}

using Steps = std::vector<std::pair<uint32_t, std::function<void()>>>;

// Holds one view at a time with its definition and listener. Tests that build a view themselves
// store it in view, so that drop, called from TearDown, removes and releases it too.
class MatrixViews : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        useScheme(new ListScheme);
        controller->addIdleHandler(&script);
        window = new UWindow(URect(40, 40, 340, 280), 0, FString("matrix"));
        window->setBackgroundColor(UBrush(rgb(0x204020)));
        window->show();
        pump();
    }
    void TearDown() override
    {
        // The script goes first so that no leftover step can run during the pump below.
        controller->removeIdleHandler(&script);
        // Injected key state is not tied to a view. A test that stops at a failed assertion could
        // otherwise leave a key down for the next one.
        for (int32_t vk : {platform::VK_LBUTTON, platform::VK_SHIFT, platform::VK_CONTROL})
            platform::injectKeyState(vk, false);
        // drop takes the view out of the window, so it has to run while the window still exists.
        drop();
        window->close();
        pump();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    static void useScheme(UScheme* scheme)
    {
        // Takes over the caller's new scheme: the creation reference is given up on the next line,
        // and the scheme lives on as the default.
        UScheme::setDefault(scheme);
        scheme->release();
    }
    // A view of three columns 50 wide at (10, 10), 200 by 160 with a
    // vertical bar: ten rows of 16 pixels show.
    void make(uint64_t style, int32_t rows, int32_t options = 0)
    {
        // Dropping the previous view first lets a test call make again, even in a loop over cases.
        drop();
        def = new TestDef;
        def->addReference(); // kept by the test as well
        auto* list = new UColumnList(UColumnList::kMovable | UColumnList::kMouse | UColumnList::kHideable);
        for (const char* title : {"A", "B", "C"})
            list->addColumn(50, title);
        view = new UMatrixView(URect(10, 10, 210, 170), style | UMatrixView::kVScroll, def, list, -1, options);
        view->setRowCount(rows);
        window->addView(view);
        client = view->getMatrixClient();
        listener = new Listener;
        view->addDependent(listener);
        // Setting the row count can itself change the selection; with kSelectAlways row 0 becomes
        // selected. Flushing and then clearing keeps that notice out of what the test hears.
        flush();
        listener->heard.clear();
        pump();
    }
    // The view made last goes, with its listener and definition.
    void drop()
    {
        if (view) {
            // The listener is detached while the view still exists. Each pointer is nulled after
            // its release, so drop does nothing when called twice or before any view was made.
            if (listener)
                view->removeDependent(listener);
            window->removeView(view);
            view->release();
            view = nullptr;
        }
        if (listener) {
            listener->release();
            listener = nullptr;
        }
        if (def) {
            // This gives back the extra reference taken in make, which kept def usable even after
            // the view let go of it.
            def->release();
            def = nullptr;
        }
    }
    // What the controller takes for "no focus view".
    static UView* noFocus() { return reinterpret_cast<UView*>(intptr_t(-1)); }
    static void flush()
    {
        if (FDependencies* d = FDependencies::getInstance())
            d->flushDeferred();
    }
    // What the listener hears once the deferred notices go out.
    // Idle steps of a tracking loop deliver them on the way.
    std::vector<std::string> told(bool duringTracking = false)
    {
        // An empty list at this point proves that the change was deferred and not announced at
        // once. Presses with timed steps pass true, because their notices may already have gone
        // out.
        if (!duringTracking) {
            EXPECT_TRUE(listener->heard.empty()) << "told before the event ended";
        }
        flush();
        std::vector<std::string> out = std::move(listener->heard);
        // A moved-from vector has unspecified contents, so it is cleared before the next round.
        listener->heard.clear();
        return out;
    }
    // The order of the rows matters: they are selected one by one, and the first becomes the
    // anchor that Shift ranges start from.
    void selectOnly(std::initializer_list<int32_t> rows)
    {
        view->deselectAll();
        for (int32_t r : rows)
            view->selectRow(r);
        flush();
        listener->heard.clear();
    }
    // A client point inside the cell, for an unscrolled view with the default sizes: column 1, row
    // 5 gives (70, 88), within x 50 to 99 and y 80 to 95.
    UPoint cellPoint(int32_t column, int32_t row) { return UPoint(column * 50 + 20, row * 16 + 8); }
    UPoint toScreen(UPoint p)
    {
        // getScreenPosition changes the point in place; p is a copy, so the caller's point stays
        // as it was.
        client->getScreenPosition(p);
        return p;
    }
    std::function<void()> moveTo(UPoint p)
    {
        return [this, p] {
            // The screen position is worked out when the step runs, not when the list of steps is
            // built.
            const UPoint s = toScreen(p);
            platform::injectMouseMove({s.x, s.y});
            platform::setCursorPos({s.x, s.y});
        };
    }
    static std::function<void()> release()
    {
        // Ends a tracked press. Each list of steps passed to press has this as its last step;
        // without it nothing lifts the button while onMouseDown is still tracking.
        return [] { platform::injectKeyState(platform::VK_LBUTTON, false); };
    }
    // The button goes down at the point and the steps run at their times while the press lasts.
    bool press(UPoint at, Steps later = {})
    {
        const UPoint screen = toScreen(at);
        platform::setCursorPos({screen.x, screen.y});
        // onMouseDown is called directly below, so the click position that the controller keeps is
        // set by hand.
        UController::setLastClickPosition(screen);
        // Without steps the button already counts as up when the handler starts, which makes the
        // press a plain click. With steps it stays down until the release step runs.
        platform::injectKeyState(platform::VK_LBUTTON, !later.empty());
        const uint32_t start = platform::tickCount();
        // Step times count from the start of the press; adding the current tick turns 20 into the
        // absolute time the script waits for.
        for (auto& step : later)
            step.first += start;
        script.steps = std::move(later);
        const bool taken = client->onMouseDown(at);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        // Steps may hold references to locals of the calling test, so none may stay in the script
        // after the press.
        script.steps.clear();
        return taken;
    }
    // Goes straight to the client whichever view has the focus, so a Tab reaches it even while an
    // edit control is open.
    bool key(uint8_t code, uint8_t modifiers = 0, uint8_t character = 0)
    {
        return client->onKeyDown(UKeyCode(character, code, modifiers));
    }
    uint32_t shownAt(UPoint inClient)
    {
        UPoint p = inClient;
        client->localToWindow(p);
        // The callback lets the reader run the event loop, so that pending drawing can reach the
        // screen.
        return xscreenshot::pixel(window->getHandle(), p.x, p.y, [this] { pump(); });
    }

    controllertest::IdleScript script;
    UWindow* window = nullptr;
    TestDef* def = nullptr;
    UMatrixView* view = nullptr;
    // Belongs to the view, so it is not released here and must not be used after drop.
    UMatrixClient* client = nullptr;
    Listener* listener = nullptr;
};

// ---- Construction and rows ----

TEST_F(MatrixViews, AViewWithoutAColumnListShowsOneColumnReachingTheRightEdge)
{
    view = new UMatrixView(URect(0, 0, 300, 200), 0, nullptr, nullptr);
    window->addView(view);
    ASSERT_EQ(1, view->getColumnCount());
    EXPECT_EQ(100, view->getColumnList()->getColumn(0)->getWidth());
    EXPECT_TRUE(view->hasExtendedLastColumn());
    // No rows, 16-pixel rows, no header and no horizontal bar: the client is one row less than 200 high.
    EXPECT_EQ(16, view->getRowHeight());
    EXPECT_EQ(184, view->getMatrixClient()->getHeight());
    EXPECT_EQ(300, view->getMatrixClient()->getWidth());
    URect cell;
    view->setRowCount(2);
    ASSERT_TRUE(view->getCellRect(0, 1, cell));
    // The column itself stays 100 wide, yet its cell reaches x = 300, because the last column is
    // extended to the view's edge.
    EXPECT_EQ(URect(0, 16, 300, 32), cell);
}

TEST_F(MatrixViews, SelectionChangesAreToldAfterTheEvent)
{
    constexpr int32_t kAnyRow = -2; // the current row is clamped only when the client draws
    struct Case
    {
        const char* name;
        uint64_t style;
        std::function<void(UMatrixView*)> act;
        const char* selection;
        int32_t current;
        // One entry for each notice: {} means that none came, while {""} means that one came and
        // found nothing selected.
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"empty row count", UMatrixView::kSelect, [](UMatrixView* v) { v->setRowCount(0); }, "", -1, {}},
        {"exclusive", UMatrixView::kSelect | UMatrixView::kExclusive,
         [](UMatrixView* v) { v->setRowCount(10); v->selectRow(2); v->selectRow(5); }, "5", 5, {"5"}},
        {"exclusive select all", UMatrixView::kSelect | UMatrixView::kExclusive,
         [](UMatrixView* v) { v->setRowCount(10); v->selectAll(); }, "9", 9, {"9"}},
        {"select always appears", UMatrixView::kSelect | UMatrixView::kSelectAlways,
         [](UMatrixView* v) { v->setRowCount(3); }, "0", 0, {"0"}},
        {"select always shrinks", UMatrixView::kSelect | UMatrixView::kSelectAlways,
         [](UMatrixView* v) {
             v->setRowCount(10);
             v->deselectAll();
             v->selectRow(7);
             // Row 7 is gone and nothing else was selected, so the selection moves to the last row
             // left, 4 - 1 = 3.
             v->setRowCount(4);
         },
         "3", 3, {"3"}},
        {"shrinking keeps a lower row", UMatrixView::kSelect | UMatrixView::kSelectAlways,
         [](UMatrixView* v) {
             v->setRowCount(10);
             v->deselectAll();
             v->selectRow(2);
             v->selectRow(7);
             // Row 7 is cut off as before, but row 2 survives. It stays selected and becomes the
             // current row, and no replacement is chosen.
             v->setRowCount(4);
         },
         "2", 2, {"2"}},
        {"deselecting the current row", UMatrixView::kSelect,
         [](UMatrixView* v) { v->setRowCount(10); v->selectRow(4); v->selectRow(6); v->deselectRow(4); }, "6", -1,
         {"6"}},
        {"rows that come back are clear", UMatrixView::kSelect,
         [](UMatrixView* v) { v->setRowCount(40); v->selectRow(20); v->setRowCount(10); v->setRowCount(25); }, "",
         kAnyRow, {""}},
        {"out of range", UMatrixView::kSelect,
         [](UMatrixView* v) { v->setRowCount(3); v->selectRow(3); v->selectRow(-1); v->deselectRow(-2); }, "", -1,
         {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without rows and sets its own count, so the notices from filling the
        // view belong to the case.
        make(c.style, 0);
        c.act(view);
        EXPECT_EQ(c.selection, selected(view));
        if (c.current != kAnyRow) {
            EXPECT_EQ(c.current, view->getCurrentRow());
        }
        // The expected first row is read from the text: stoi stops at the first space. It throws
        // on an empty string, so that case is mapped to -1 beforehand.
        EXPECT_EQ(*c.selection ? std::stoi(c.selection) : -1, view->getFirstSelectedRow());
        // However many changes a case makes, it is told in one notice at most.
        EXPECT_EQ(c.heard, told());
    }
}

TEST_F(MatrixViews, DeselectingTheCurrentRowKeepsTheAnchor)
{
    make(UMatrixView::kSelect, 10);
    view->selectRow(3);
    view->selectRow(5);
    // Row 3 was both anchor and current row. Removing it leaves no current row, although row 5 is
    // still selected, but the anchor keeps its place.
    view->deselectRow(3);
    EXPECT_EQ(-1, view->getCurrentRow());
    EXPECT_EQ(3, client->getAnchorRow());
}

// Keeps the selection itself: the view's bits never change.
class OwnSelection : public TestDef
{
public:
    // Sized for the ten rows the test sets; a larger row count would need more bits.
    CmBitSet bits{10};
    // Returning true means that the definition has handled the change itself. The test then
    // expects the view's own bit set to stay empty.
    bool selectRow(int32_t row) override
    {
        bits.setBit(row);
        return true;
    }
    bool deselectRow(int32_t row) override
    {
        bits.clearBit(row);
        return true;
    }
    bool isRowSelected(int32_t row) override { return bits.getBit(row); }
};

TEST_F(MatrixViews, ADefinitionThatKeepsTheSelectionIsAskedRowByRow)
{
    auto* own = new OwnSelection;
    own->bits.setBit(6);
    view = new UMatrixView(URect(10, 10, 210, 170), UMatrixView::kSelect | UMatrixView::kDefSelection, own, nullptr);
    window->addView(view);
    view->setRowCount(10);
    EXPECT_EQ(6, view->getCurrentRow()); // the first selected row becomes the current one
    view->selectRow(2);
    EXPECT_EQ(2, view->getFirstSelectedRow());
    EXPECT_TRUE(view->getSelection()->isEmpty());
    // The definition's bits change only in its own selectRow and deselectRow, so an empty result
    // shows that the view asked it to clear the rows.
    view->deselectAll();
    EXPECT_EQ(-1, view->getFirstSelectedRow());
}

TEST_F(MatrixViews, ReplacingTheDefinitionDetachesTheOldOneFirst)
{
    make(UMatrixView::kSelect, 3);
    auto* next = new TestDef;
    view->setDefinition(next);
    // The old definition can still be questioned here because make took a reference of its own.
    EXPECT_EQ(nullptr, def->getView());
    EXPECT_EQ(view, next->getView());
    view->setDefinition(next); // the same one: nothing
    EXPECT_EQ(view, next->getView());
}

TEST_F(MatrixViews, TheDragImageHoldsAtMostTwentyRows)
{
    make(UMatrixView::kSelect, 30);
    // Rows 2 to 26 are 25 selected rows, five more than the image may hold.
    for (int32_t i = 2; i < 27; ++i)
        view->selectRow(i);
    pump();
    // Reset after the pump, so that the window's own repaint is not counted with the cells of the
    // image.
    def->drawnCells = 0;
    UBitmap* image = view->createDragImage();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(20, def->drawnCells);
    EXPECT_EQ(20 * 16, image->getHeight());
    EXPECT_EQ(200, image->getWidth());
    image->release();
    view->deselectAll();
    EXPECT_EQ(nullptr, view->createDragImage());
}

// ---- Presses ----

TEST_F(MatrixViews, APressBelowTheRowsIsNoCell)
{
    make(UMatrixView::kSelect | UMatrixView::kKeepSelection, 3);
    selectOnly({1});
    // y = 100 would be row 100 / 16 = 6, and the view has rows 0 to 2. The definition is still
    // told of the click and then asked to edit, both with -1, and the selection is cleared.
    EXPECT_FALSE(press(UPoint(20, 100)));
    EXPECT_EQ((std::vector<std::string>{"click off -1,-1", "edit -1,-1"}), def->calls);
    EXPECT_EQ("", selected(view));
    // Right of the columns the column is 0.
    def->calls.clear();
    view->selectRow(1);
    // With the last column cut to 10 the columns end at 50 + 50 + 10 = 110. The point (150, 8)
    // then lies right of them but still at the height of row 0.
    view->getColumnList()->setColumnWidth(2, 10);
    press(UPoint(150, 8));
    EXPECT_EQ((std::vector<std::string>{"click off -1,-1", "edit 0,-1"}), def->calls);
}

TEST_F(MatrixViews, SelectAlwaysKeepsTheSelectionOnAPressOutside)
{
    make(UMatrixView::kSelect | UMatrixView::kKeepSelection | UMatrixView::kSelectAlways, 3);
    selectOnly({1});
    // The same press clears the selection in a view without kSelectAlways.
    press(UPoint(20, 100));
    EXPECT_EQ("1", selected(view));
}

TEST_F(MatrixViews, ShiftRangesFollowTheMouseBackward)
{
    struct Case
    {
        std::initializer_list<int32_t> before;
        const char* afterPress;
        const char* afterDrag;
    };
    const Case cases[] = {
        {{2}, "2 3 4 5", "2 3"},
        {{2, 4}, "2 3 4 5", "2 3 4"}, // row 4 was selected before the press
    };
    make(UMatrixView::kSelect, 10);
    for (const Case& c : cases) {
        selectOnly(c.before);
        platform::injectKeyState(platform::VK_SHIFT, true);
        std::string duringPress;
        // The anchor is row 2, so the press on row 5 selects 2 to 5. Moving back to row 3 shortens
        // the range to 2 to 3 and gives rows 4 and 5 the state they had before the press, which is
        // why row 4 stays in the second case. The first step reads the selection before the mouse
        // moves.
        press(cellPoint(0, 5), {{20, [&] { duringPress = selected(view); }},
                                {40, moveTo(cellPoint(0, 3))},
                                {80, release()}});
        platform::injectKeyState(platform::VK_SHIFT, false);
        EXPECT_EQ(c.afterPress, duringPress);
        EXPECT_EQ(c.afterDrag, selected(view));
        EXPECT_FALSE(view->isTracking());
    }
    // The notices read the selection after the change; the last one the final selection.
    const std::vector<std::string> heard = told(true);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ("2 3 4", heard.back());
}

TEST_F(MatrixViews, APlainDragSelectsFromThePressedRow)
{
    make(UMatrixView::kSelect, 10);
    selectOnly({8});
    // The drag reaches row 4 and comes back to row 2, so rows 3 and 4 are released again. Row 8
    // was dropped by the press, since neither Shift nor Ctrl was down.
    press(cellPoint(1, 1), {{20, moveTo(cellPoint(1, 4))}, {40, moveTo(cellPoint(1, 2))}, {60, release()}});
    EXPECT_EQ("1 2", selected(view));
    // Exclusive: the row under the mouse alone.
    make(UMatrixView::kSelect | UMatrixView::kExclusive, 10);
    press(cellPoint(1, 1), {{20, moveTo(cellPoint(1, 4))}, {60, release()}});
    EXPECT_EQ("4", selected(view));
}

TEST_F(MatrixViews, DraggingBelowTheVisibleRowsScrollsOneStepPer100Ms)
{
    make(UMatrixView::kSelect, 100);
    std::vector<int32_t> positions{0};
    // y = 12 * 16 + 8 = 200 lies below the 160 visible pixels, so the mouse can rest there while
    // the view keeps scrolling.
    Steps steps{{20, moveTo(UPoint(20, 12 * 16 + 8))}};
    // Samples the scroll position every 10 ms and stores it only when it differs from the last
    // one, so the list holds one entry for each scroll step plus the starting 0.
    for (uint32_t t = 30; t < 350; t += 10)
        steps.push_back({t, [&] {
                             if (view->getScrollY() != positions.back())
                                 positions.push_back(view->getScrollY());
                         }});
    steps.push_back({350, release()});
    press(cellPoint(0, 8), std::move(steps));
    // Steps near 20, 120, 220 and 320 ms: four positions after the first.
    EXPECT_GE(positions.size(), 4u);
    EXPECT_LE(positions.size(), 5u);
    const std::string rows = selected(view);
    // "8 9 10 11 12" is exactly 12 characters long. What follows depends on how many steps the
    // timer allowed, so it is checked separately.
    EXPECT_EQ("8 9 10 11 12", rows.substr(0, 12));
    int32_t last = 0;
    // Reads the number after the last space. If there is no space, npos + 1 wraps to 0 and the
    // whole text is read; an empty text makes stoi throw, which fails the test.
    ASSERT_NO_THROW(last = std::stoi(rows.substr(rows.rfind(' ') + 1)));
    EXPECT_GT(last, 12);
    // Contiguous from the pressed row.
    EXPECT_EQ(last - 8 + 1, view->getSelection()->countSet());
}

TEST_F(MatrixViews, CtrlTogglesARow)
{
    make(UMatrixView::kSelect, 10);
    selectOnly({1, 2});
    platform::injectKeyState(platform::VK_CONTROL, true);
    // Row 5 was clear and joins the selection; row 1, pressed next, was selected and leaves it.
    // Row 2 is not touched by either press.
    press(cellPoint(0, 5));
    press(cellPoint(0, 1));
    platform::injectKeyState(platform::VK_CONTROL, false);
    EXPECT_EQ("2 5", selected(view));
}

TEST_F(MatrixViews, ClickSelectReducesASelectionOnlyWhenNoEditStarts)
{
    make(UMatrixView::kSelect | UMatrixView::kClickSelect | UMatrixView::kKeepSelection, 10);
    selectOnly({1, 2, 3});
    def->editable = [](int32_t, int32_t row) { return row == 2; };
    // Row 2 is already selected, so the reduction waits until it is known whether an edit opens.
    // One does, and all three rows stay selected.
    press(cellPoint(0, 2));
    EXPECT_EQ("1 2 3", selected(view)); // editing started
    ASSERT_NE(nullptr, view->getEditControl());
    def->editable = [](int32_t, int32_t) { return false; };
    // This press ends the open edit. Row 3 refuses a new one, so now the selection shrinks to the
    // pressed row.
    press(cellPoint(0, 3));
    EXPECT_EQ(nullptr, view->getEditControl());
    EXPECT_EQ("3", selected(view));
    press(cellPoint(0, 6)); // an unselected row at once
    EXPECT_EQ("6", selected(view));
}

TEST_F(MatrixViews, ARightButtonPressKeepsASelection)
{
    make(UMatrixView::kSelect, 10);
    selectOnly({1, 2, 3});
    // onMouseDown receives no button, so the client has to learn it from the controller. With 4
    // the three rows stay; with 1 the same press reduces them to row 2. Setting 1 again also
    // matters for later presses, which do not set the buttons themselves.
    UController::setLastMouseButtons(4);
    press(cellPoint(0, 2));
    UController::setLastMouseButtons(1);
    EXPECT_EQ("1 2 3", selected(view));
    press(cellPoint(0, 2));
    EXPECT_EQ("2", selected(view));
}

// ---- Keys ----

TEST_F(MatrixViews, PageDownSelectsTheRowAPageFurther)
{
    make(UMatrixView::kSelect, 100);
    selectOnly({20});
    // Puts row 20 at the top, 20 * 16 = 320. Ten rows fit into the view, so a page further is row
    // 30.
    view->makeCellVisible(-1, 20);
    ASSERT_EQ(320, view->getScrollY());
    EXPECT_TRUE(key(kPgDownKey));
    EXPECT_EQ("30", selected(view));
    EXPECT_EQ(30 * 16, view->getScrollY()); // it is the top row now
    EXPECT_EQ(std::vector<std::string>{"30"}, told());
}

TEST_F(MatrixViews, ShiftDownGrowsOrShrinksFromTheAnchor)
{
    struct Case
    {
        std::initializer_list<int32_t> order; // selected in this order: the first is the anchor
        uint8_t key;
        const char* after;
    };
    // The end opposite the anchor is the one that moves. With anchor 6 and rows 3 to 6 that end is
    // row 3: Down takes it to 4 and shrinks the range, Up takes it to 2 and extends it.
    const Case cases[] = {
        {{3, 4, 5, 6}, kDownKey, "3 4 5 6 7"},
        {{6, 3, 4, 5}, kDownKey, "4 5 6"},
        {{3, 4, 5, 6}, kUpKey, "3 4 5"},
        {{6, 3, 4, 5}, kUpKey, "2 3 4 5 6"},
    };
    make(UMatrixView::kSelect, 10);
    for (const Case& c : cases) {
        selectOnly(c.order);
        EXPECT_TRUE(key(c.key, kModifierShift));
        EXPECT_EQ(c.after, selected(view)) << "anchor " << *c.order.begin() << " key " << int(c.key);
    }
    selectOnly({3, 4});
    key(kDownKey);
    EXPECT_EQ("5", selected(view)); // without Shift a single row, after the range
}

TEST_F(MatrixViews, LeftAndRightMoveTheColumnButNeverTheSelection)
{
    make(UMatrixView::kSelect, 10);
    selectOnly({2, 3});
    view->setCurrentColumn(0);
    // Left from column 0 wraps round to column 2, and Right from there wraps back to 0.
    EXPECT_TRUE(key(kLeftKey));
    EXPECT_EQ(2, view->getCurrentColumn());
    EXPECT_TRUE(key(kRightKey));
    EXPECT_EQ(0, view->getCurrentColumn());
    EXPECT_EQ("2 3", selected(view));
}

TEST_F(MatrixViews, TheCellCursorSkipsCellsThatCannotBeSelected)
{
    make(UMatrixView::kCellCursor, 4);
    // The cell cursor starts on cell 0, 0 as soon as there are rows, without any call to place it.
    EXPECT_EQ(0, view->getCurrentColumn());
    EXPECT_EQ(0, view->getCurrentRow());
    def->selectable = [](int32_t column, int32_t) { return column != 1; };
    // Column 1 refuses the cursor, so a single key press goes from column 0 to column 2.
    key(kRightKey);
    EXPECT_EQ(2, view->getCurrentColumn());
    key(kRightKey); // wraps to the next row
    EXPECT_EQ(0, view->getCurrentColumn());
    EXPECT_EQ(1, view->getCurrentRow());
    // Nothing selectable below: the cursor stays.
    def->selectable = [](int32_t, int32_t row) { return row < 2; };
    key(kDownKey);
    EXPECT_EQ(1, view->getCurrentRow());
    EXPECT_EQ(0, view->getCurrentColumn());
    // Keys on a view without rows are swallowed.
    view->setRowCount(0);
    EXPECT_TRUE(key(kDownKey));
}

// ---- The cell cursor as X shows it ----

TEST_F(MatrixViews, TheCursorColourTellsTheFocus)
{
    // getRGB is signed; the mask leaves the 24 colour bits, so the value can be compared with a
    // pixel.
    const uint32_t green = uint32_t(UColor::standard(15).getRGB()) & 0xFFFFFF;
    const uint32_t red = uint32_t(UColor::standard(12).getRGB()) & 0xFFFFFF;
    struct Case
    {
        const char* name;
        uint32_t focusColour;
        uint64_t style;
        bool focused;
        int32_t hidden; // a column hidden, or -1
        uint32_t frame;
        // The defaults describe a frame with the list background inside it; the filled cursor is
        // the one case that names both.
        int32_t options = 0;
        uint32_t inside = kListBack;
    };
    // A focus colour equal to the selection fill would not stand out on a selected row, and there
    // the frame is expected in red. Without the focus the frame is green with kShowCursor and
    // absent without it.
    const Case cases[] = {
        {"focused", kFocus, 0, true, -1, kFocus},
        {"focus colour is the selection's", kSelectFill, 0, true, -1, red},
        {"no focus, show cursor", kFocus, UMatrixView::kShowCursor, false, -1, green},
        {"no focus", kFocus, 0, false, -1, kListBack},
        {"column 0 hidden", kFocus, 0, true, 0, kFocus},
        {"filled", kFocus, 0, true, -1, kFocus, UMatrixView::kFilledCursor, kFocus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useScheme(new ListScheme(c.focusColour));
        make(UMatrixView::kCellCursor | c.style, 4, c.options);
        if (c.hidden >= 0)
            view->getColumnList()->setColumnVisible(c.hidden, false);
        view->setCurrentColumn(1);
        view->setCurrentRow(2);
        controller->setFocusView(c.focused ? static_cast<UView*>(client) : noFocus());
        client->invalidate();
        pump();
        // Column 1 starts at 50, or at 0 with column 0 hidden; its frame is one pixel wider.
        const int32_t left = c.hidden == 0 ? 0 : 50;
        // y = 2 * 16 + 8 is halfway down row 2, so these pixels test the upright sides of the
        // frame and not its top or bottom line.
        EXPECT_EQ(c.frame, shownAt(UPoint(left, 2 * 16 + 8)));
        if (!c.options) {
            EXPECT_EQ(c.frame, shownAt(UPoint(left + 50, 2 * 16 + 8)));
        }
        EXPECT_EQ(c.inside, shownAt(UPoint(left + 20, 2 * 16 + 8)));
        // The row above, at the same x, must stay plain, which shows that the cursor is confined
        // to its own row.
        EXPECT_EQ(kListBack, shownAt(UPoint(left, 1 * 16 + 8)));
        // A row drawn alone looks as the whole redraw does.
        view->invalidateRow(2);
        EXPECT_EQ(c.frame, shownAt(UPoint(left, 2 * 16 + 8)));
        // The client may hold the focus here, and the next case's make drops its view, so the
        // focus is moved away first.
        controller->setFocusView(noFocus());
    }
}

TEST_F(MatrixViews, SelectedRowsAndGridLinesShow)
{
    make(UMatrixView::kSelect | UMatrixView::kHLines | UMatrixView::kVLines, 4);
    selectOnly({1});
    pump();
    // The sample stays off the row's last line, y = 31. That line shows the grid colour even on a
    // selected row, as the next check expects.
    EXPECT_EQ(kSelectFill, shownAt(UPoint(20, 16 + 7)));
    EXPECT_EQ(kGrid, shownAt(UPoint(20, 16 + 15))); // the bottom line of the row
    EXPECT_EQ(kGrid, shownAt(UPoint(49, 8)));        // the right border of column 0
    EXPECT_EQ(kListBack, shownAt(UPoint(20, 8)));
    EXPECT_EQ(kListBack, shownAt(UPoint(20, 5 * 16 + 8))); // below the rows no lines
}

TEST_F(MatrixViews, TheHeaderSitsAboveTheRowsOverTheSameColumns)
{
    view = new UMatrixView(URect(0, 0, 200, 160), UMatrixView::kTitle, nullptr, nullptr);
    window->addView(view);
    auto* header = cmCast<UColumnView>(view->getHeaderView());
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(view->getColumnList(), header->getColumnList());
    EXPECT_EQ(16, header->getHeight());
    EXPECT_EQ(16, view->getClipView()->getSize().top);
    // One 16 goes to the header; the other is the row by which the client of an empty view falls
    // short of the space it has. That leaves 128.
    EXPECT_EQ(160 - 16 - 16, view->getMatrixClient()->getHeight());
    // One column: the list's name is its title.
    view->setName(FString("Programs"));
    EXPECT_STREQ("Programs", view->getColumnList()->getColumn(0)->getDisplayedTitle().text());
}

// Answers context menus and mouse-over with what it is given.
class MenuDef : public TestDef
{
public:
    std::string seen;
    // Writes down what the request carried. A missing point or rectangle just leaves out its "at"
    // or "in" part, so the comparison shows what was absent.
    int32_t notify(FMessage& m) override
    {
        auto* point = cmCast<UPoint>(m.getObjectAttribute("CellPoint"));
        auto* rect = cmCast<URect>(m.getObjectAttribute("CellRect"));
        seen = std::to_string(m.getIntAttribute("Column")) + "," + std::to_string(m.getIntAttribute("Row")) +
               (point ? " at " + std::to_string(point->x) + "," + std::to_string(point->y) : "") +
               (rect ? " in " + std::to_string(rect->left) + "," + std::to_string(rect->top) : "");
        // A value that differs from the client's own answer of 0, so the test can tell that the
        // result came from the definition.
        return 5;
    }
    bool onMouseOverCell(int32_t column, int32_t row) override
    {
        seen = "over " + std::to_string(column) + "," + std::to_string(row);
        return true;
    }
};

TEST_F(MatrixViews, AContextMenuRequestIsCompletedWithTheCell)
{
    auto* menuDef = new MenuDef;
    view = new UMatrixView(URect(10, 10, 210, 170), UMatrixView::kSelect, menuDef, nullptr);
    view->setRowCount(3);
    window->addView(view);
    client = view->getMatrixClient();
    FMessage onCell("ContextMenu");
    // y = 37 lies in row 37 / 16 = 2, whose cell starts at y = 32. The point within the cell is
    // therefore (30, 5) and the rectangle starts at 0, 32.
    onCell.setObjectAttribute("Where", new UPoint(30, 37), true);
    EXPECT_EQ(5, client->notify(onCell));
    EXPECT_EQ("0,2 at 30,5 in 0,32", menuDef->seen);
    FMessage off("ContextMenu");
    off.setObjectAttribute("Where", new UPoint(30, 100), true);
    // y = 100 is below the three rows: the request is answered with 0 and does not reach the
    // definition.
    EXPECT_EQ(0, client->notify(off));
    EXPECT_TRUE(client->onMouseMove(UPoint(30, 20)));
    EXPECT_EQ("over 0,1", menuDef->seen);
    EXPECT_FALSE(client->onMouseMove(UPoint(30, 100)));
}

TEST_F(MatrixViews, TextColoursMarkTheSortColumnAndOddRowsAreShaded)
{
    constexpr uint32_t kOther = 0x102030, kSorted = 0x405060, kSelectedText = 0x708090;
    make(UMatrixView::kSelect, 4, UMatrixView::kMarkSortColumn | UMatrixView::kAlternateRows);
    def->markTextColour = true;
    // Each entry gets a colour of its own, so a sampled mark names the entry that was used. Cell
    // 1, 0 is both selected and in the sort column, and there the colour of selected text wins.
    def->setColor(1, rgb(kOther));
    def->setColor(4, rgb(kSorted));
    def->setColor(3, rgb(kSelectedText));
    UColumnList* list = view->getColumnList();
    list->setFlag(UColumnList::kSortable, true);
    list->setSortColumn(1);
    selectOnly({0});
    client->invalidate();
    pump();
    const auto mark = [&](int32_t column, int32_t row) { return shownAt(UPoint(column * 50 + 3, row * 16 + 3)); };
    EXPECT_EQ(kSelectedText, mark(1, 0));
    EXPECT_EQ(kOther, mark(0, 2));
    EXPECT_EQ(kSorted, mark(1, 2));
    EXPECT_EQ(kOther, mark(2, 2));
    EXPECT_EQ(kGrid, shownAt(UPoint(20, 3 * 16 + 8))); // odd rows take entry 8
    EXPECT_EQ(kListBack, shownAt(UPoint(20, 2 * 16 + 8)));
    // A list that does not sort marks nothing.
    list->setFlag(UColumnList::kSortable, false);
    client->invalidate();
    pump();
    // Column 0 goes from entry 1 to entry 4: entry 4 is the ordinary text colour, and entry 1
    // applies to the other columns while a sort column is marked.
    EXPECT_EQ(kSorted, mark(0, 2));
}

// ---- Row heights below 1 ----

TEST_F(MatrixViews, ARowHeightBelowOneCountsAsOne)
{
    make(UMatrixView::kSelect, 400);
    view->setRowHeight(0);
    EXPECT_EQ(1, view->getRowHeight());
    int32_t column = -1, row = -1;
    URect cell;
    // With rows one pixel high y = 7 is row 7 itself, and x = 60 falls in column 1, which spans 50
    // to 99.
    ASSERT_TRUE(client->hitTestCell(UPoint(60, 7), column, row, cell));
    EXPECT_EQ(1, column);
    EXPECT_EQ(7, row);
    EXPECT_EQ(URect(50, 7, 100, 8), cell);
    selectOnly({0});
    key(kPgDownKey); // 160 visible pixels are 160 rows
    EXPECT_EQ("160", selected(view));
    view->setRowHeight(-5);
    EXPECT_EQ(1, view->getRowHeight());
}

// ---- Colours of a definition ----

TEST_F(MatrixViews, ColourEntriesOutsideTheNineAreIgnored)
{
    make(UMatrixView::kSelect, 3);
    def->setColor(3, rgb(0x123456));
    EXPECT_EQ(0x123456, def->getColor(3).getRGB());
    def->setColor(9, rgb(0x654321));
    def->setColor(-1, rgb(0x654321));
    EXPECT_EQ(UColor(), def->getColor(9));
    EXPECT_EQ(UColor(), def->getColor(-1));
    // Looks through the valid entries as well, so that a write to 9 or -1 cannot have landed in a
    // neighbouring one unnoticed.
    for (int32_t i = 0; i < UMatrixClient::kColorCount; ++i)
        EXPECT_NE(0x654321, def->getColor(i).getRGB()) << i;
    view->getScheme()->setNamedColor("rowmark", rgb(0x0A0B0C));
    def->setColorByName(2, "rowmark");
    EXPECT_EQ(0x0A0B0C, def->getColor(2).getRGB());
    // An unknown name leaves the entry as it was; it is not reset to a default colour.
    def->setColorByName(2, "no such colour");
    EXPECT_EQ(0x0A0B0C, def->getColor(2).getRGB());
}

// ---- Drags ----

TEST_F(MatrixViews, ADragIsJudgedOnceWhenItEnters)
{
    make(UMatrixView::kSelect | UMatrixView::kDropOnCells, 5);
    EXPECT_TRUE(client->onDragEnter(cellPoint(2, 1), nullptr));
    // Neither this cell nor the next is put to the definition: the answer given on entry at 2, 1
    // holds for the whole drag, and only the drops are reported afterwards.
    EXPECT_TRUE(client->onDragOver(cellPoint(0, 3), nullptr));
    EXPECT_TRUE(client->onDragOver(cellPoint(1, 4), nullptr));
    EXPECT_EQ(2, client->onDrop(cellPoint(1, 4), nullptr));
    EXPECT_EQ(2, client->onDrop(UPoint(20, 150), nullptr)); // below the rows
    EXPECT_EQ((std::vector<std::string>{"enter 2,1", "drop 1,4", "drop -1,-1"}), def->calls);
    // Refused once: refused all the way.
    def->acceptDrags = false;
    def->calls.clear();
    // Entering below the rows still asks the definition, with -1, -1. Its refusal then also covers
    // cell 0, 0, which was never asked about.
    EXPECT_FALSE(client->onDragEnter(UPoint(20, 150), nullptr));
    EXPECT_FALSE(client->onDragOver(cellPoint(0, 0), nullptr));
    EXPECT_FALSE(client->onDragLeave(cellPoint(0, 0), nullptr));
    EXPECT_EQ(std::vector<std::string>{"enter -1,-1"}, def->calls);
}

TEST_F(MatrixViews, WithoutDropsOnCellsTheDefinitionIsNotAsked)
{
    make(UMatrixView::kSelect, 5);
    EXPECT_FALSE(client->onDragEnter(cellPoint(0, 0), nullptr));
    EXPECT_FALSE(client->onDragOver(cellPoint(0, 0), nullptr));
    // 0 stands for a drop that was not taken; an accepted one in the test before gives 2.
    EXPECT_EQ(0, client->onDrop(cellPoint(0, 0), nullptr));
    EXPECT_TRUE(def->calls.empty());
}

// ---- In-place editing ----

TEST_F(MatrixViews, AnEditOpensOnTheCellAndTabMovesItToTheNextEditableCell)
{
    make(UMatrixView::kCellCursor, 3);
    def->editable = [](int32_t column, int32_t) { return column != 1; };
    press(cellPoint(0, 1));
    auto* edit = cmCast<UTextEdit>(view->getEditControl());
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(URect(0, 16, 50, 32), edit->getSize());
    FString text;
    edit->getDisplayText(text);
    EXPECT_STREQ("old", text.text());
    EXPECT_EQ(def, edit->getValue()->getTarget());
    EXPECT_EQ(7, edit->getValue()->getTag());
    EXPECT_TRUE(client->isEditing());
    EXPECT_EQ(edit, controller->getFocusView());

    def->calls.clear();
    // The client tries each next cell in turn and records both attempts, so the refusal of column
    // 1 is visible in the calls.
    EXPECT_TRUE(key(kTabKey)); // column 1 cannot be edited: on to column 2
    EXPECT_EQ((std::vector<std::string>{"edit key 1,1", "edit key 2,1"}), def->calls);
    EXPECT_EQ(2, view->getCurrentColumn());
    ASSERT_NE(nullptr, view->getEditControl());
    EXPECT_EQ(URect(100, 16, 150, 32), view->getEditControl()->getSize());
    key(kTabKey); // wraps to the next row
    EXPECT_EQ(0, view->getCurrentColumn());
    EXPECT_EQ(2, view->getCurrentRow());
    // Shift+Tab goes the opposite way and wraps too: from column 0 of row 2 back to column 2 of
    // row 1.
    key(kTabKey, kModifierShift);
    EXPECT_EQ(2, view->getCurrentColumn());
    EXPECT_EQ(1, view->getCurrentRow());

    // A change the control reports removes it once the event is over.
    view->getEditControl()->changed(kChanged);
    EXPECT_NE(nullptr, view->getEditControl());
    pump();
    EXPECT_EQ(nullptr, view->getEditControl());
    EXPECT_FALSE(client->isEditing());
}

TEST_F(MatrixViews, ReturnEditsTheCurrentCellAndAPressElsewhereEndsTheEdit)
{
    make(UMatrixView::kCellCursor, 3);
    def->editable = [](int32_t, int32_t) { return true; };
    view->setCurrentColumn(2);
    view->setCurrentRow(1);
    EXPECT_TRUE(key(kReturnKey));
    ASSERT_NE(nullptr, view->getEditControl());
    EXPECT_EQ(URect(100, 16, 150, 32), view->getEditControl()->getSize());
    def->editable = [](int32_t, int32_t) { return false; };
    // y = 120 would be row 7 of a view with three, and editing is now refused as well, so the
    // press can close the open edit but not start another.
    press(UPoint(20, 120));
    EXPECT_EQ(nullptr, view->getEditControl());
}

// ---- Closing the enclosing window ----

// Keeps the tag and value of what it is told.
class RecordingDialog : public UModalDialog
{
public:
    using UModalDialog::UModalDialog;
    std::vector<std::pair<int32_t, int32_t>> told;
    // The code is ignored and senders that are not values are skipped, so told lists just the tag
    // and value of each control that reported.
    void update(CmObject* sender, int32_t) override
    {
        if (auto* value = cmCast<UValue>(sender))
            told.emplace_back(value->getTag(), value->getValue());
    }
};

TEST_F(MatrixViews, ReturnEndsAModalDialogAsOkAndEscCancelsIt)
{
    auto* dialog = new RecordingDialog(URect(100, 100, 400, 300), 0, "List");
    auto* list = new UMatrixView(URect(10, 10, 210, 170), UMatrixView::kSelect | UMatrixView::kClose, new TestDef,
                                 nullptr);
    list->setRowCount(3);
    dialog->addView(list);
    auto* inDialog = list->getMatrixClient();
    EXPECT_TRUE(inDialog->onKeyDown(UKeyCode(0, kReturnKey, 0)));
    EXPECT_TRUE(inDialog->onKeyDown(UKeyCode(0, 6, 0))); // Esc
    // Return reports tag 1 and Esc tag -1, each with value 1. The dialog receives both although it
    // was never shown.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {-1, 1}}), dialog->told);
    dialog->removeView(list);
    list->release();
    dialog->release();
    // Outside a dialog the key is taken all the same.
    make(UMatrixView::kSelect | UMatrixView::kClose, 3);
    EXPECT_TRUE(key(kReturnKey));
}

TEST_F(MatrixViews, ADoubleClickOnACellEndsAModalDialogAsOk)
{
    auto* dialog = new RecordingDialog(URect(100, 100, 400, 300), 0, "List");
    auto* list = new UMatrixView(URect(10, 10, 210, 170), UMatrixView::kSelect | UMatrixView::kClose, new TestDef,
                                 nullptr);
    list->setRowCount(3);
    dialog->addView(list);
    // The double click is injected as platform input and not passed to a handler, so the dialog
    // must be on the screen to receive it.
    dialog->show();
    pump();
    // y = 24 lies in row 1, and the first press of the double click selects that row.
    UPoint s(20, 24);
    list->getMatrixClient()->getScreenPosition(s);
    platform::setCursorPos({s.x, s.y});
    testsupport::injectDoubleClick({s.x, s.y});
    pump();
    EXPECT_EQ("1", selected(list));
    // The double click consists of two presses, but the dialog must hear OK just once.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{1, 1}}), dialog->told);
    dialog->close();
    pump();
    dialog->release();
}

// ---- Type-ahead ----

TEST_F(MatrixViews, TypedLettersSelectTheRowThatBeginsWithThem)
{
    make(UMatrixView::kSelect | UMatrixView::kTypeAhead, 4);
    def->names = {"alpha", "beta", "gamma", "bravo"};
    ASSERT_NE(nullptr, client->getKeySelector());
    EXPECT_TRUE(key('B' + UKeyCode::kCharacterCodeOffset, 0, 'b'));
    EXPECT_EQ("1", selected(view));
    // The letters add up: "b" finds beta, the first match from the top, and "br" no longer fits it
    // and moves on to bravo in row 3.
    EXPECT_TRUE(key('R' + UKeyCode::kCharacterCodeOffset, 0, 'r'));
    EXPECT_EQ("3", selected(view));
    // Both letters came before the first flush, so one notice covers them and reports the final
    // row.
    EXPECT_EQ(std::vector<std::string>{"3"}, told());
}

// ---- The context menu's selection entries ----

TEST_F(MatrixViews, SelectAllAndNoneComeFromTheMenu)
{
    make(UMatrixView::kSelect, 4);
    auto* entries = new USelectAllNoneView(view);
    FMessage all("MenuSelect");
    all.setIntAttribute("Tag", 0);
    // Tag 0 selects all rows and tag 1, sent below, selects none.
    EXPECT_EQ(1, entries->notify(all));
    EXPECT_EQ("0 1 2 3", selected(view));
    FMessage none("MenuSelect");
    none.setIntAttribute("Tag", 1);
    entries->notify(none);
    EXPECT_EQ("", selected(view));
    FMessage incomplete("ContextMenu");
    // A context menu request without a menu attached cannot be filled in, and the answer is -1.
    EXPECT_EQ(-1, entries->notify(incomplete));

    // After entries of others a separator; "Select None" only with a selection.
    auto* menu = new UContextMenu("Rows", nullptr);
    menu->addItem("Rename", 5);
    FMessage request("ContextMenu");
    // The false leaves the menu with the test, which releases it below. The point is passed with
    // true and is not released here.
    request.setObjectAttribute("ContextMenu", menu, false);
    request.setObjectAttribute("Where", new UPoint(5, 5), true);
    EXPECT_EQ(2, entries->notify(request));
    // The four items are Rename, the separator and the two selection entries. The selection was
    // emptied above, so Select None is expected to be disabled.
    ASSERT_EQ(4, menu->countItems());
    UMenu* items = menu->getMenu();
    EXPECT_TRUE(items->getItem(1)->isSeparator());
    EXPECT_STREQ("Select All", items->getItem(2)->getTitle());
    EXPECT_TRUE(items->getItem(2)->isEnabled());
    EXPECT_STREQ("Select None", items->getItem(3)->getTitle());
    EXPECT_FALSE(items->getItem(3)->isEnabled());
    menu->release();
    entries->release();
}

} // namespace matrixviewtest
