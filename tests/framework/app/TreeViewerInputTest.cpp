// What the user does with a tree viewer, injected in test mode: clicks with
// Shift and Control, arrows, Page, Home and End, typed selection, expand
// marks, in-place renames (committed, cancelled, emptied, and a late reset
// of an earlier editor), Delete, and drops of the viewer's own entries and
// of another viewer's.

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/support/TimerSteps.h"

namespace treeviewerinputtest {

// An empty type that gives these tests their own instantiation of TimerSteps, so its static steps
// and next are not shared with users of another tag.
struct BandTag
{
};
using BandSteps = testsupport::TimerSteps<BandTag>;

// Titles of string data objects, drops taken as they come.
class InputInformer : public GTreeInformer
{
public:
    explicit InputInformer(GTree* tree, int32_t flags = 0) : GTreeInformer(tree, flags) {}
    const char* getTitle(CmObject* object) override
    {
        auto* s = cmCast<CmString>(object);
        return s ? s->text() : nullptr;
    }
    // Passes on the dropped objects themselves, not copies, so an inserted entry refers to the
    // same object as the tree it came from.
    bool takeDroppedObjects(CmContainer& dropped, CmContainer& out) override
    {
        for (int32_t i = 0, n = dropped.count(); i < n; ++i)
            out.add(dropped.at(i));
        return true;
    }
};

// Root > Alpha (a1, a2, a3), Beta (b1), Gamma, Delta.
struct InputTree
{
    // With Alpha expanded and Beta closed, the rows are Root 0, Alpha 1, a1 2, a2 3, a3 4, Beta 5,
    // Gamma 6 and Delta 7. The row numbers in the tests rest on this, so a new entry or another
    // expanded state shifts them.
    InputTree()
    {
        tree = new GTree("Root", nullptr, 0);
        GTreeEntry* root = tree->getRoot();
        alpha = tree->addEntry(root, "Alpha");
        a1 = tree->addEntry(alpha, "a1");
        a2 = tree->addEntry(alpha, "a2");
        a3 = tree->addEntry(alpha, "a3");
        beta = tree->addEntry(root, "Beta");
        b1 = tree->addEntry(beta, "b1");
        gamma = tree->addEntry(root, "Gamma");
        delta = tree->addEntry(root, "Delta");
        // The tests count on these being leaves, for instance when a drop on a2 has to go to Alpha
        // instead.
        for (GTreeEntry* leaf : {a1, a2, a3, b1, gamma, delta})
            leaf->setMayHaveChildren(false);
        tree->setExpanded(alpha, true);
    }
    ~InputTree() { tree->release(); }
    GTree* tree;
    GTreeEntry *alpha, *a1, *a2, *a3, *beta, *b1, *gamma, *delta;
};

// Shows a window with a multi-select viewer on the sample tree and offers helpers that inject
// input and report the selection as text. Input helpers pump events before they return, so a test
// can check the result right after a call.
class TreeInput : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        processor = new GActionProcessor;
        // The default processor is shared by the whole process. The test swaps in its own, so that
        // undo and redo see just this test's commands, and TearDown puts the former one back.
        formerProcessor = GActionProcessor::defaultProcessor;
        GActionProcessor::defaultProcessor = processor;
        window = new UWindow(URect(30, 30, 330, 230), 0, FString("input"));
        informer = new InputInformer(sample.tree);
        box = new UView(URect(0, 0, 150, 200), FString("box"));
        window->addView(box);
        viewer = new GTreeViewer(URect(0, 0, 150, 200), informer,
                                 GTreeViewerBase::kMultiSelect | GTreeViewerBase::kKeySelection |
                                     GTreeViewerBase::kRubberSelect);
        box->addView(viewer);
        // If this fails, gtest skips the test body but still runs TearDown.
        ASSERT_TRUE(window->show());
        pump();
        // Keys sent by press are meant for the viewer, so it needs the focus first.
        controller->setFocusView(viewer);
    }
    void TearDown() override
    {
        // Lifted whatever state the test ended in: a key left down would turn clicks of a later
        // test into range or toggle clicks.
        platform::injectKeyState(platform::VK_SHIFT, false);
        platform::injectKeyState(platform::VK_CONTROL, false);
        // The window goes before the informer, because the viewer inside it works through that
        // informer.
        window->close();
        pump();
        informer->release();
        // Restored before the release, so the default never points at a destroyed processor. The
        // processor in turn goes before piano and the sample tree, which its recorded commands may
        // still refer to.
        GActionProcessor::defaultProcessor = formerProcessor;
        processor->release();
        if (piano)
            piano->release();
        PlainSchemeFixture::TearDown();
    }
    // Pumps window events, hands out the messages waiting in the messenger, then pumps again for
    // whatever those set off. Tests need it where closing an editor merely posts its reset; pump
    // alone is not enough there.
    void deliver()
    {
        pump();
        if (FMessenger* m = FMessenger::getInstance())
            m->deliverMessages();
        pump();
    }
    // Turns a point in the viewer's coordinates into the screen coordinates that injected mouse
    // input takes.
    platform::IPoint screen(GTreeViewer* v, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        v->getScreenPosition(p);
        return platform::IPoint{p.x, p.y};
    }
    // A click on the title of a row, with the keys held.
    void clickRow(int32_t row, int32_t keys = 0, int32_t dx = 0)
    {
        GTreeRow r(row);
        URect label;
        // A row that does not exist fails here, but the assertion leaves this helper alone: the
        // test goes on without the click.
        ASSERT_TRUE(viewer->getRowRectOf(r, label));
        // Aims 3 left of the label's right edge and 8 below its top, which is on the title and
        // away from the expand mark. dx moves the point sideways.
        const platform::IPoint at = screen(viewer, label.right - 3 + dx, label.top + 8);
        // keys is a bit mask in which 1 is Shift and 4 is Control. The key state and the
        // controller's modifiers are set together so that they agree, and they are reset after the
        // pump, so the keys are still held while the click is handled.
        platform::injectKeyState(platform::VK_SHIFT, keys & 1);
        platform::injectKeyState(platform::VK_CONTROL, keys & 4);
        controller->setModifiers(keys);
        platform::advanceClock(1000); // never a double click
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
        pump();
        platform::injectKeyState(platform::VK_SHIFT, false);
        platform::injectKeyState(platform::VK_CONTROL, false);
        controller->setModifiers(0);
    }
    void press(int32_t vk, bool shift = false)
    {
        platform::injectKeyState(platform::VK_SHIFT, shift);
        key(vk);
        pump();
        platform::injectKeyState(platform::VK_SHIFT, false);
    }
    // Lists titles in the order the selection holds them, not in row order: taking a2 out and
    // adding it again gives "a1 a3 a2".
    std::string selected()
    {
        std::string out;
        auto* s = static_cast<GTreeSelection*>(viewer->getSelection());
        for (int32_t i = 0, n = s->getEntries().count(); i < n; ++i) {
            if (!out.empty())
                out += " ";
            out += sample.tree->getEntryTitle(static_cast<GTreeEntry*>(s->getEntries().at(i)));
        }
        return out;
    }
    std::string current()
    {
        GTreeEntry* e = viewer->getCurrentEntry();
        return e ? sample.tree->getEntryTitle(e) : "-";
    }
    // Asks whether the viewer would run an Edit command, without running it. The tests expect 1
    // for yes, 0 for not at present, and -1 for Copy and Paste when the informer does not serve
    // the clipboard.
    int32_t ask(GTreeViewerBase* v, const char* name)
    {
        GAction action("Edit", name);
        FMessage message("CanInterpret");
        message.setObjectAttribute("Action", &action, false);
        return v->notify(message);
    }
    // Runs the command for real and returns the viewer's answer; the action is released after
    // notify, so it exists for the whole call.
    int32_t interpret(const char* name)
    {
        auto* action = new GAction("Edit", name);
        FMessage message("Interpret");
        message.setObjectAttribute("Action", action, false);
        const int32_t answer = viewer->notify(message);
        action->release();
        return answer;
    }

    // Being a member, the tree exists before SetUp builds the informer on it and is released after
    // TearDown has let the informer go.
    InputTree sample;
    GActionProcessor* processor = nullptr;
    GActionProcessorBase* formerProcessor = nullptr;
    UWindow* window = nullptr;
    InputInformer* informer = nullptr;
    UView* box = nullptr;
    GTreeViewer* viewer = nullptr;
    // Stays null except in the test that drops from another viewer; TearDown releases it if set.
    CmString* piano = nullptr;
};

TEST_F(TreeInput, ShiftAndControlClicksBuildTheSelection)
{
    clickRow(2);
    EXPECT_EQ(selected(), "a1");
    EXPECT_EQ(current(), "a1");
    clickRow(4, 1);
    EXPECT_EQ(selected(), "a1 a2 a3") << "the range from the first selected entry";
    clickRow(3, 4);
    EXPECT_EQ(selected(), "a1 a3") << "Control takes one row out";
    EXPECT_EQ(current(), "a1") << "and leaves the current entry";
    clickRow(3, 4);
    EXPECT_EQ(selected(), "a1 a3 a2");
    // Range selection stays at the clicked row's depth.
    clickRow(2);
    // Rows 2 to 6 are a1, a2, a3, Beta and Gamma. The first three lie one level deeper than the
    // clicked Gamma and drop out, among them a1, where the range began.
    clickRow(6, 1);
    EXPECT_EQ(selected(), "Beta Gamma") << "only the rows at Gamma's depth";
    // Below the last row: nothing selected, not handled.
    platform::injectButton(1, true, screen(viewer, 20, 150));
    platform::injectButton(1, false, screen(viewer, 20, 150));
    pump();
    EXPECT_EQ(selected(), "");
    EXPECT_EQ(current(), "-");
}

TEST_F(TreeInput, KeysMoveTheCurrentRow)
{
    struct Step
    {
        int32_t vk;
        bool shift;
        const char* current;
        const char* selection;
    } steps[] = {
        {platform::VK_DOWN, false, "Root", "Root"},      // no current entry: the first row
        {platform::VK_DOWN, false, "Alpha", "Alpha"},
        {platform::VK_END, false, "Delta", "Delta"},
        {platform::VK_DOWN, false, "Delta", "Delta"},    // nothing after the last row
        {platform::VK_HOME, false, "Root", "Root"},
        {platform::VK_UP, false, "Root", "Root"},
        {platform::VK_NEXT, false, "Delta", "Delta"},    // a page is 12 rows: stops at the last row
        {platform::VK_PRIOR, false, "Root", "Root"},     // and at the first
        {platform::VK_DOWN, false, "Alpha", "Alpha"},
        {platform::VK_DOWN, false, "a1", "a1"},
        {platform::VK_DOWN, false, "a2", "a2"},
        {platform::VK_DOWN, false, "a3", "a3"},
        {platform::VK_UP, true, "a3", "a3 a2"},          // Shift adds the row above
        {platform::VK_DOWN, true, "a3", "a3"},           // and takes it out again
        {platform::VK_LEFT, false, "Alpha", "Alpha"},    // a leaf: its parent
        {platform::VK_LEFT, false, "Alpha", "Alpha"},    // collapses Alpha
        {platform::VK_DOWN, false, "Beta", "Beta"},
        {platform::VK_RIGHT, false, "Beta", "Beta"},     // expands Beta
        {platform::VK_RIGHT, false, "b1", "b1"},         // expanded: moves down
    };
    // The steps form one chain: each starts from the state the previous one left, so adding or
    // moving a step changes what the later ones must expect.
    for (const Step& s : steps) {
        press(s.vk, s.shift);
        EXPECT_EQ(current(), s.current) << s.vk;
        EXPECT_EQ(selected(), s.selection) << s.vk;
    }
    // Left on Alpha closed it, which is why the next Down went straight to Beta.
    EXPECT_FALSE(sample.alpha->isExpanded());
    EXPECT_TRUE(sample.beta->isExpanded());
}

TEST_F(TreeInput, TypedTextSelectsTheRowItBegins)
{
    press('G');
    EXPECT_EQ(current(), "Gamma");
    // The pause and the idle call belong together. Without them the A would extend the typed text
    // to "GA", which begins no title.
    platform::advanceClock(2000);
    controller->onIdle(false); // the typed letters are forgotten
    // The search starts at Delta, after Gamma, and wraps past Root. Alpha comes before a1, which
    // begins with the same letter.
    press('A');
    EXPECT_EQ(current(), "Alpha") << "from the row after the current one, wrapping";
    // No pause this time, so the letter joins the A before it, and the match ignores case.
    press('2');
    EXPECT_EQ(current(), "a2") << "the letters typed so far: \"a2\"";
}

// The moves, the recordings and the release must happen while the press is still being tracked.
// They are therefore queued as timer steps before the button goes down, and the last step lets the
// button up to end the gesture.
TEST_F(TreeInput, ARubberBandSelectsTheRowsItCrosses)
{
    // Right of the labels: no drag, the press tracks the selection.
    auto at = [this](int32_t row) { return screen(viewer, 140, viewer->rowToY(row) + 8); };
    // Builds a step that holds its point by value, since it runs later from the timer. It sets the
    // cursor position as well as sending the move, so both tell the same place.
    auto moveTo = [](platform::IPoint p) {
        return [p] {
            platform::setCursorPos(p);
            platform::injectMouseMove(p);
        };
    };
    std::vector<std::string> seen;
    auto record = [this, &seen] { seen.push_back(selected()); };
    // Each move is followed by two recordings, which leaves the tracking a further timer step to
    // catch up. The checks use the second of each pair: seen[1] after the move to row 4 and
    // seen[3] after the move to row 3.
    BandSteps::steps = {moveTo(at(4)), record, record, moveTo(at(3)), record, record,
                        [at] { platform::injectButton(1, false, at(3)); }};
    BandSteps::next = 0;
    platform::setCursorPos(at(2));
    platform::setTimer(nullptr, 0, 10, &BandSteps::run);
    platform::advanceClock(1000);
    platform::injectButton(1, true, at(2));
    pump();
    // The list is static, while its lambdas refer to this fixture and to the local seen, so it is
    // emptied before they go out of scope.
    BandSteps::steps.clear();
    // Guards the indexing below, which reaches seen[3].
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[1], "a1 a2 a3") << "down to a3";
    EXPECT_EQ(seen[3], "a1 a2") << "back up to a2";
    EXPECT_EQ(selected(), "a1 a2");
    EXPECT_EQ(current(), "a1");
}

TEST_F(TreeInput, SelectingEntriesByList)
{
    CmLinkedList two;
    two.add(sample.a3);
    two.add(sample.a1);
    // The selection keeps the order of the list, not of the rows, and the first entry in the list
    // becomes the current one.
    EXPECT_TRUE(viewer->selectEntries(two, true));
    EXPECT_EQ(selected(), "a3 a1");
    EXPECT_EQ(current(), "a3");
    CmLinkedList one;
    // Beta is still closed here, so b1 has no visible row until the call opens its parent.
    one.add(sample.b1);
    EXPECT_TRUE(viewer->selectEntries(one, true));
    EXPECT_EQ(selected(), "b1");
    EXPECT_TRUE(sample.beta->isExpanded()) << "its ancestors open";
    EXPECT_TRUE(viewer->showEntry(sample.beta, true));
    CmLinkedList none;
    EXPECT_FALSE(viewer->selectEntries(none, true));
}

TEST_F(TreeInput, ExpandMarksToggleTheirEntry)
{
    // Puts the current entry inside the branch about to close; when its row disappears, Alpha has
    // to take over as current and selected.
    viewer->setCurrentEntry(sample.a2, false, false);
    // Alpha's mark: row 1, entry x 31, box 12..21 grown by 2.
    const int32_t y = viewer->rowToY(1) + 8;
    EXPECT_FALSE(viewer->hitExpandMarkAt(UPoint(40, y))) << "beside the mark";
    // Grown by 2, the box spans about 10 to 23, so 16 hits and 40 misses. The injected click
    // further down uses x 11, which is left of the box itself and counts just because of the
    // growth.
    EXPECT_TRUE(viewer->hitExpandMarkAt(UPoint(16, y)));
    EXPECT_FALSE(sample.alpha->isExpanded());
    EXPECT_EQ(current(), "Alpha") << "collapsing the branch of the current entry";
    EXPECT_EQ(selected(), "Alpha");
    // An injected click on the mark expands it again.
    const platform::IPoint mark = screen(viewer, 11, y);
    platform::advanceClock(1000);
    platform::injectButton(1, true, mark);
    platform::injectButton(1, false, mark);
    pump();
    EXPECT_TRUE(sample.alpha->isExpanded());
    EXPECT_FALSE(viewer->hitExpandMarkAt(UPoint(16, viewer->rowToY(0) + 8))) << "the root has no mark";
}

TEST_F(TreeInput, RenamesCommitCancelAndIgnoreEmptyTexts)
{
    // The cases share one entry and run in order: the first leaves the title "Gamma 2", and the
    // cancelled and the empty rename must both keep it.
    struct Case
    {
        const char* typed;
        bool cancel;
        const char* title;
    } cases[] = {{"Gamma 2", false, "Gamma 2"}, {"Never", true, "Gamma 2"}, {"", false, "Gamma 2"}};
    for (const Case& c : cases) {
        // Selecting Delta first makes sure that Gamma is not selected, so the next click merely
        // selects Gamma and the one after it starts the rename.
        clickRow(7);
        clickRow(6);
        clickRow(6); // a selected row's title starts the rename
        EXPECT_EQ(viewer->getEditControl(), nullptr) << "before the double-click time has passed";
        // One past the double-click time, so the waiting rename may now open its editor during the
        // pump.
        platform::advanceClock(platform::doubleClickTime() + 1);
        pump();
        auto* edit = cmCast<UTextEdit>(viewer->getEditControl());
        ASSERT_NE(edit, nullptr) << c.typed;
        EXPECT_EQ(viewer->getEditMode(), GTreeViewerBase::kRenameEdit);
        // A cancel is expressed by disabling the editor's value; the text is then not taken.
        if (c.cancel)
            edit->getValue()->setEnabled(false);
        else
            edit->getValue()->setText(c.typed);
        edit->changed(1); // the editor closes
        // Closing the editor posts a reset message, and the viewer drops the editor when that
        // message arrives.
        deliver();
        EXPECT_EQ(viewer->getEditControl(), nullptr) << c.typed;
        EXPECT_STREQ(sample.tree->getEntryTitle(sample.gamma), c.title) << c.typed;
    }
}

// Editors are told apart by their tag. A reset that carries the first editor's tag must leave the
// second one open, yet it is still answered with 1 as handled; a reset with the current tag closes
// the editor, and Canceled keeps the title "Delta".
TEST_F(TreeInput, ALateResetOfAnEarlierEditorIsIgnored)
{
    ASSERT_TRUE(viewer->startRenameOf(sample.gamma));
    const int32_t first = viewer->getEditTag();
    ASSERT_TRUE(viewer->startRenameOf(sample.delta));
    EXPECT_NE(viewer->getEditTag(), first);
    FMessage late("ResetEditControl");
    late.setIntAttribute("Tag", first);
    EXPECT_EQ(viewer->notify(late), 1);
    EXPECT_NE(viewer->getEditControl(), nullptr) << "the second editor stays";
    FMessage current("ResetEditControl");
    current.setIntAttribute("Tag", viewer->getEditTag());
    current.setIntAttribute("Canceled", 1);
    EXPECT_EQ(viewer->notify(current), 1);
    EXPECT_EQ(viewer->getEditControl(), nullptr);
    EXPECT_STREQ(sample.tree->getEntryTitle(sample.delta), "Delta");
}

TEST_F(TreeInput, AViewerGoneBeforeItsResetArrivesGetsNone)
{
    auto* gone = new GTreeViewer(URect(0, 0, 100, 100), informer, 0);
    auto* holder = new UView(URect(160, 0, 300, 100), FString("holder"));
    window->addView(holder);
    holder->addView(gone);
    ASSERT_TRUE(gone->startRenameOf(sample.gamma));
    gone->getEditControl()->changed(1); // posts the reset
    // The viewer is taken out and released while its reset is still waiting, so the delivery that
    // follows must not reach it.
    holder->removeView(gone);
    gone->release();
    deliver(); // under ASan: nothing reaches the destroyed viewer
    // The one left is the fixture's own viewer, which shows that the released one signed off from
    // the informer.
    EXPECT_EQ(informer->countViewers(), 1);
}

TEST_F(TreeInput, EditCommandsFollowTheSelectionOptionsAndInformer)
{
    // Expected answers in three situations: none is the fixture's viewer with nothing selected,
    // selected is the same viewer with Gamma current, and plainViewer is a viewer created without
    // options and without a selection.
    struct Case
    {
        const char* name;
        int32_t none, selected, plainViewer;
    } cases[] = {
        {"Delete", 0, 1, 0},   {"Select All", 1, 1, 0}, {"Select None", 0, 1, 0},
        {"Copy", -1, -1, -1},  {"Paste", -1, -1, -1},   {"Open", 0, 1, 0},
        {"Rename", 0, 0, 0},
    };
    auto* plain = new GTreeViewer(URect(0, 0, 100, 100), informer, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(ask(viewer, c.name), c.none) << c.name;
        EXPECT_EQ(ask(plain, c.name), c.plainViewer) << c.name << " without multiSelect";
    }
    viewer->setCurrentEntry(sample.gamma, false, false);
    for (const Case& c : cases)
        EXPECT_EQ(ask(viewer, c.name), c.selected) << c.name;
    plain->release();

    // With the clipboard served: Copy fills it, Paste needs a target that takes the objects.
    auto* serving = new InputInformer(sample.tree, GTreeInformer::kClipboard);
    auto* clip = new GTreeViewer(URect(0, 0, 100, 100), serving, GTreeViewerBase::kMultiSelect);
    clip->setCurrentEntry(sample.a1, false, false);
    EXPECT_EQ(ask(clip, "Copy"), 1);
    GAction copy("Edit", "Copy");
    FMessage run("Interpret");
    run.setObjectAttribute("Action", &copy, false);
    EXPECT_EQ(clip->notify(run), 1);
    EXPECT_EQ(GViewer::getClipboardPackage().count(), 1);
    EXPECT_EQ(ask(clip, "Paste"), 1) << "a1 may be dropped into itself by the default informer";
    // The package is reached through a static function and outlives these viewers. Emptying it
    // makes Paste unavailable for the next check and leaves nothing behind for other tests.
    GViewer::getClipboardPackage().removeAll();
    EXPECT_EQ(ask(clip, "Paste"), 0);
    clip->release();
    serving->release();
}

TEST_F(TreeInput, DeleteSelectsTheRowThatTakesItsPlaceAndUndoes)
{
    clickRow(3);
    clickRow(4, 1);
    EXPECT_EQ(selected(), "a2 a3");
    EXPECT_EQ(interpret("Delete"), 1);
    EXPECT_EQ(sample.alpha->countChildren(false), 1);
    EXPECT_EQ(selected(), "Beta") << "the row below the deleted ones";
    EXPECT_EQ(current(), "Beta");
    // Both entries went in one command, so a single undo brings the count from 1 back to 3.
    processor->undo();
    EXPECT_EQ(sample.alpha->countChildren(false), 3);
    // Delta is the last row, so no row below can take its place and the selection falls back to
    // the one above.
    viewer->setCurrentEntry(sample.delta, false, false);
    EXPECT_EQ(interpret("Delete"), 1);
    EXPECT_EQ(current(), "Gamma") << "the new last row";
}

TEST_F(TreeInput, DroppingTheOwnSelectionMovesEntriesUndoably)
{
    clickRow(2);
    pump();
    // Stands in for the press that would have begun the drag: a point on a1's row, in screen
    // coordinates.
    UController::setLastClickPosition(UPoint(screen(viewer, 60, viewer->rowToY(2) + 8).x,
                                             screen(viewer, 60, viewer->rowToY(2) + 8).y));
    auto* pack = new UDragPack(viewer->getSelection(), viewer, 0);
    const UPoint onBeta(40, viewer->rowToY(5) + 8);
    // Asking also notes the target in the informer, which the next line reads; onDrop clears it
    // again.
    EXPECT_TRUE(viewer->canAcceptDrop(onBeta, pack));
    EXPECT_EQ(informer->getDropTarget(), sample.beta);
    // Entries moved within their own viewer give 1, whereas the insertion from another viewer in
    // the next test gives 2.
    EXPECT_EQ(viewer->onDrop(onBeta, pack), 1);
    EXPECT_EQ(informer->getDropTarget(), nullptr);
    EXPECT_EQ(sample.a1->getParentEntry(), sample.beta);
    processor->undo();
    EXPECT_EQ(sample.a1->getParentEntry(), sample.alpha);
    processor->redo();
    EXPECT_EQ(sample.a1->getParentEntry(), sample.beta);
    pack->release();
}

TEST_F(TreeInput, ADropFromAnotherViewerInserts)
{
    auto* otherTree = new GTree("Other", nullptr, 0);
    // Neither tree holds its data objects: the fixture keeps it.
    piano = new CmString("Piano");
    otherTree->addObjectEntry(otherTree->getRoot(), piano);
    auto* otherInformer = new InputInformer(otherTree);
    auto* otherBox = new UView(URect(160, 0, 300, 60), FString("other"));
    window->addView(otherBox);
    auto* other = new GTreeViewer(URect(0, 0, 140, 60), otherInformer, 0);
    otherBox->addView(other);
    // Row 1 is Piano, beneath the root in row 0; the pack made next takes this selection.
    other->selectRow(GTreeRow(1), false);

    auto* pack = new UDragPack(other->getSelection(), other, 0);
    const UPoint onA2(70, viewer->rowToY(3) + 8);
    EXPECT_TRUE(viewer->canAcceptDrop(onA2, pack));
    EXPECT_EQ(informer->getDropTarget(), sample.alpha) << "a leaf row: the folder above it";
    EXPECT_EQ(viewer->onDrop(onA2, pack), 2);
    // Fatal, because the next line reads the title of Alpha's last child, which must be the
    // inserted entry.
    ASSERT_EQ(sample.alpha->countChildren(false), 4);
    EXPECT_STREQ(sample.tree->getEntryTitle(sample.alpha->getLastChild()), "Piano");
    processor->undo();
    EXPECT_EQ(sample.alpha->countChildren(false), 3) << "the insertion is one undo step";
    // Below the last row the root is the target, but the movement is refused.
    EXPECT_FALSE(viewer->canAcceptDrop(UPoint(40, 190), pack));
    pack->release();
    otherInformer->release();
    otherTree->release();
}

} // namespace treeviewerinputtest
