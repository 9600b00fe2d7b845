// The edit history: with 3 done and 2 undone actions, the keys and a drag of
// the line undo and redo until it stands where they put it; "Edit" "History"
// closes the dialog; the processor opens it only with a history; and what X
// shows of the rows and the line.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/framework/app/UndoTestSupport.h"
#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/TimerSteps.h"

#include "framework/app/GActionStackDialog.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UScale.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"

using namespace undotest;

namespace edithistorytest {

struct HistorySteps;
using Steps = testsupport::TimerSteps<HistorySteps>;

class EditHistory : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        controller->addIdleHandler(&script);
        processor = new GActionProcessor;
        processor->setMenuUpdates(false, false);
        for (const char* tag : {"a", "b", "c", "d", "e"})
        {
            platform::advanceClock(1000); // apart enough not to be united
            GAction* action = editOf(new RecordingExecutor(trace, tag, nullptr), tag);
            processor->execute(action);
            action->removeReference();
        }
        processor->undo();
        processor->undo();
        trace.clear();
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        if (dialog) {
            dialog->closeWindow();
            dialog->release();
        }
        pump();
        processor->release();
        PlainSchemeFixture::TearDown();
    }
    void show()
    {
        dialog = new GActionStackDialog(processor, &processor->getUndoStack(), &processor->getRedoStack());
        dialog->show();
        pump();
        list = dialog->getStackView()->getStackView();
        def = dialog->getStackView()->getDefinition();
        controller->setFocusView(list);
    }
    int32_t done() { return processor->getUndoStack().getSize(); }
    int32_t undone() { return processor->getRedoStack().getSize(); }
    // A point of the row in screen coordinates; `fraction` of the way down the row.
    UPoint rowPoint(int32_t row, double fraction)
    {
        int32_t top = 0, bottom = 0;
        list->getRowScale()->getPosition(row, top);
        list->getRowScale()->getPosition(row + 1, bottom);
        UPoint p(20, top + int32_t((bottom - top) * fraction));
        list->getClient()->getScreenPosition(p);
        return p;
    }
    // Presses at the first point, moves through the others and lets go.
    void drag(std::vector<UPoint> points)
    {
        const uint32_t now = platform::tickCount();
        platform::setCursorPos({points.front().x, points.front().y});
        platform::injectKeyState(platform::VK_LBUTTON, true);
        uint32_t at = now;
        for (size_t i = 1; i < points.size(); ++i) {
            const UPoint p = points[i];
            script.steps.emplace_back(at += 20, [p] { platform::setCursorPos({p.x, p.y}); });
        }
        script.steps.emplace_back(at + 20, [] { platform::injectKeyState(platform::VK_LBUTTON, false); });
        UPoint local = points.front();
        list->screenToLocal(local);
        list->onMouseDown(local);
        script.steps.clear();
    }

    std::string trace;
    GActionProcessor* processor = nullptr;
    GActionStackDialog* dialog = nullptr;
    UStackView* list = nullptr;
    ActionStackDef* def = nullptr;
    controllertest::IdleScript script;
};

TEST_F(EditHistory, RowsShowTheRedoStackAboveTheUndoStack)
{
    show();
    ASSERT_EQ(list->getRowCount(), 5);
    EXPECT_EQ(def->getPosition(), 1) << "the line below the second row";
    const char* expected[] = {"e", "d", "c", "b", "a"};
    for (int32_t row = 0; row < 5; ++row)
        EXPECT_STREQ(def->actionAt(row)->getDescription().text(), expected[row]) << row;
    EXPECT_EQ(def->actionAt(5), nullptr);
    EXPECT_EQ(def->actionAt(-1), nullptr);
}

TEST_F(EditHistory, KeysMoveTheLineAndUndoOrRedo)
{
    show();
    struct Case
    {
        int32_t key;
        int32_t position, done, undone;
        const char* trace;
    };
    const Case cases[] = {
        {platform::VK_HOME, -1, 5, 0, "d:r e:r "},
        {platform::VK_END, 4, 0, 5, "e:u d:u c:u b:u a:u "},
        {platform::VK_UP, 3, 1, 4, "a:r "},
        {platform::VK_PRIOR, -1, 5, 0, "b:r c:r d:r e:r "},
        {platform::VK_DOWN, 0, 4, 1, "e:u "},
        {platform::VK_NEXT, 4, 0, 5, "d:u c:u b:u a:u "}, // 4 rows below the line: to the last row
        {platform::VK_NEXT, 4, 0, 5, ""},
    };
    for (const Case& c : cases) {
        trace.clear();
        key(c.key);
        pump();
        EXPECT_EQ(def->getPosition(), c.position) << c.key;
        EXPECT_EQ(done(), c.done) << c.key;
        EXPECT_EQ(undone(), c.undone) << c.key;
        EXPECT_EQ(trace, c.trace) << c.key;
    }
}

TEST_F(EditHistory, DraggingTheLineUndoesAndRedoesOnTheWay)
{
    show();
    // The lower half of the last row: all three done actions undone.
    drag({rowPoint(4, 0.75)});
    EXPECT_EQ(def->getPosition(), 4);
    EXPECT_EQ(done(), 0);
    EXPECT_EQ(undone(), 5);

    // Up through the rows and above the first one: everything redone.
    trace.clear();
    drag({rowPoint(3, 0.25), rowPoint(2, 0.75), rowPoint(0, 0.75), rowPoint(0, 0.25), rowPoint(0, -1.0)});
    EXPECT_EQ(def->getPosition(), -1);
    EXPECT_EQ(done(), 5);
    EXPECT_EQ(undone(), 0);
    EXPECT_EQ(trace, "a:r b:r c:r d:r e:r ");

    // Down to the upper half of the third row: the line above it.
    drag({rowPoint(0, 0.75), rowPoint(2, 0.25)});
    EXPECT_EQ(def->getPosition(), 1);
    EXPECT_EQ(done(), 3);
    EXPECT_EQ(undone(), 2);
}

TEST_F(EditHistory, TheHistoryCommandClosesTheDialog)
{
    bool closed = false;
    Steps::steps = {[&] {
                        FMessage other("Interpret");
                        GAction undo("Edit", "Undo");
                        other.setObjectAttribute("Action", &undo, false);
                        dialog->notify(other);
                        FMessage history("Interpret");
                        GAction action("Edit", "History");
                        history.setObjectAttribute("Action", &action, false);
                        closed = dialog->notify(history) == 1;
                    }};
    Steps::steps.resize(30, [] {});
    Steps::steps.push_back([&] { dialog->closeWindow(); });
    Steps::next = 0;
    dialog = new GActionStackDialog(processor, &processor->getUndoStack(), &processor->getRedoStack());
    EXPECT_TRUE(UWindow::hasCloseOverride()) << "windows may close while the history runs";
    const uintptr_t timer = platform::setTimer(nullptr, 0, 10, &Steps::run);
    dialog->runModal();
    platform::killTimer(nullptr, timer);
    EXPECT_TRUE(closed);
    EXPECT_LT(Steps::next, Steps::steps.size()) << "the command ended the loop";
    Steps::steps.clear();
    dialog->release();
    dialog = nullptr;
    EXPECT_FALSE(UWindow::hasCloseOverride());
}

TEST_F(EditHistory, TheProcessorRunsTheDialogOnlyWithAHistory)
{
    GActionProcessor empty;
    empty.setMenuUpdates(false, false);
    empty.showHistory(); // returns at once: no loop runs
    EXPECT_EQ(controller->getDesktop()->getModalWindow(), nullptr);

    bool shown = false;
    Steps::steps = {[&] {
        auto* w = cmCast<GActionStackDialog>(controller->getDesktop()->getModalWindow());
        shown = w != nullptr;
        if (w)
            w->closeWindow();
    }};
    Steps::steps.resize(30, [] {});
    Steps::next = 0;
    const uintptr_t timer = platform::setTimer(nullptr, 0, 10, &Steps::run);
    processor->showHistory();
    platform::killTimer(nullptr, timer);
    Steps::steps.clear();
    EXPECT_TRUE(shown);
}

TEST_F(EditHistory, XShowsTheUndoneAndDoneRowsAndTheLine)
{
    show();
    platform::WindowHandle h = dialog->getHandle();
    const platform::Bitmap picture = xscreenshot::shown(h, [this] { pump(); });
    // Client coordinates of the list's rows in the dialog.
    auto clientPoint = [&](int32_t row, double fraction) {
        UPoint p = rowPoint(row, fraction);
        const platform::IPoint c = platform::screenToClient(h, {p.x, p.y});
        return c;
    };
    // The line between the second and third rows, in standard colour 18.
    const uint32_t line = uint32_t(UColor::standard(18).getRGB()) & 0xFFFFFF;
    const platform::IPoint between = clientPoint(2, 0.0);
    EXPECT_EQ(picture.at(between.x + 30, between.y) & 0xFFFFFF, line);
    EXPECT_EQ(picture.at(between.x + 30, between.y - 1) & 0xFFFFFF, line);
    // The texts (antialiased): the darkest pixel of an undone row is of standard colour 7, of a done row of 4.
    auto darkest = [&](int32_t row) {
        const platform::IPoint top = clientPoint(row, 0.0), bottom = clientPoint(row, 1.0);
        int32_t least = 255;
        for (int32_t y = top.y + 3; y < bottom.y - 3; ++y)
            for (int32_t x = top.x - 20; x < top.x + 60; ++x)
                least = std::min(least, int32_t(picture.at(x, y) & 0xFF));
        return least;
    };
    const int32_t undoneGrey = UColor::standard(7).getRGB() & 0xFF;
    const int32_t doneGrey = UColor::standard(4).getRGB() & 0xFF;
    ASSERT_GT(doneGrey - undoneGrey, 40) << "the two colours tell the rows apart";
    for (int32_t row : {0, 1})
        EXPECT_NEAR(darkest(row), undoneGrey, 12) << row;
    for (int32_t row : {2, 3, 4})
        EXPECT_NEAR(darkest(row), doneGrey, 12) << row;

    // After End the line stands below the last row.
    key(platform::VK_END);
    pump();
    const platform::Bitmap after = xscreenshot::shown(h, [this] { pump(); });
    const platform::IPoint last = clientPoint(4, 1.0);
    EXPECT_EQ(after.at(last.x + 30, last.y - 1) & 0xFFFFFF, line);
    EXPECT_NE(after.at(between.x + 30, between.y) & 0xFFFFFF, line);
}

} // namespace edithistorytest
