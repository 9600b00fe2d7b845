// Edit controllers: how messages travel through the units and their viewers
// (the answer 2 that lets the controller perform the prepared action),
// "Undo", "Redo" and "History" on the processor, units joining and leaving,
// size limits, context-menu entries, and viewers joining the unit of the
// frame they are shown in, activated by injected clicks and focus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GEditController.h"
#include "framework/app/GEditFrame.h"
#include "framework/app/GTool.h"
#include "framework/app/GViewer.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace editcontrollertest {

// A unit that answers a fixed value and writes its name to a trace.
class TraceUnit : public GEditUnitController
{
public:
    // The trace string is borrowed and has to outlive the unit. Units of one test share it, so the
    // order of the letters is the order in which they were told.
    TraceUnit(const char* name, int32_t answer, std::string* trace) : name(name), answer(answer), trace(trace) {}
    int32_t notify(FMessage& message) override
    {
        // Context menu requests have an answer of their own and leave no letter, so a test can
        // refuse a menu without changing the command answer.
        if (message.isNamed("ContextMenu"))
            return contextAnswer;
        *trace += name;
        return answer;
    }
    bool canClose() override { return closes; }
    // Height comes before width here. The two numbers differ, so mixing them up would show in the
    // resulting limits.
    bool getMinimumSize(int32_t& height, int32_t& width) override
    {
        if (!minimum)
            return false;
        height = 222;
        width = 111;
        return true;
    }
    std::string name;
    int32_t answer;
    std::string* trace;
    int32_t contextAnswer = 0;
    bool closes = true;
    bool minimum = false;
};

// Counts what reaches it; a top entry on request.
class CountingProcessor : public GActionProcessor
{
public:
    void execute(GAction* action) override
    {
        ++executed;
        // No reference is taken, so the pointer serves only to compare addresses.
        lastAction = action;
    }
    void undo() override { ++undone; }
    void redo() override { ++redone; }
    // Null stands for an empty history.
    GAction* getTopUndo() override { return top; }
    int32_t executed = 0, undone = 0, redone = 0;
    GAction* lastAction = nullptr;
    GAction* top = nullptr;
};

// Sends one action to the controller and returns its answer. The action's reference is released
// before returning, so the pointer handed out through sent may no longer be valid and is good only
// for comparing with lastAction.
int32_t send(GEditController& c, const char* message, const char* category, const char* name,
             GAction** sent = nullptr)
{
    auto* action = new GAction(category, name);
    FMessage m(message);
    m.setObjectAttribute("Action", action, false);
    const int32_t answer = c.notify(m);
    if (sent)
        *sent = action;
    action->release();
    return answer;
}

struct Routing
{
    const char* title;
    std::vector<int32_t> answers; // of units A, B, C; A is made active
    int32_t active;               // index of the active unit
    const char* trace;
    int32_t answer;
    int32_t executed;
};

// The active unit is told first, then the others in list order. 1 and -1 end the round, as long as
// no unit has answered 2. With {2, 1, -1} and A active, A's 2 settles the matter: B and C are
// still told, their answers are dropped, the action is executed once and the caller gets 1. With
// {0, 3, 0}, B's 3 ends nothing and C's 0 takes its place.
TEST(EditController, UnitsAnswerInOrderWithTheAnswerTwoRule)
{
    const Routing cases[] = {
        {"active first, its 1 ends", {0, 1, 0}, 1, "B", 1, 0},
        {"active -1 ends", {0, -1, 0}, 1, "B", -1, 0},
        {"then list order, 1 ends", {0, 0, 1}, 0, "ABC", 1, 0},
        {"the active unit is skipped later", {0, 0, 0}, 1, "BAC", 0, 0},
        {"no answer gives 0", {0, 0, 0}, 0, "ABC", 0, 0},
        {"2 lets all see it, runs once", {2, 1, -1}, 0, "ABC", 1, 1},
        {"2 later, rest ignored", {0, 2, -1}, 0, "ABC", 1, 1},
        {"a later answer replaces", {0, 3, 0}, 0, "ABC", 0, 0},
        {"active answering 2", {0, 0, 0, 2}, 2, "CAB", 1, 1},
    };
    for (const Routing& r : cases) {
        SCOPED_TRACE(r.title);
        std::string trace;
        GEditController c;
        auto* processor = new CountingProcessor;
        c.setActionProcessor(processor);
        std::vector<int32_t> answers = r.answers;
        if (answers.size() == 4) { // the active unit's own answer given last
            // For {0, 0, 0, 2} with unit 2 active the answers become {0, 0, 2}, so C is told first
            // and answers 2.
            answers[size_t(r.active)] = answers[3];
            answers.resize(3);
        }
        TraceUnit* units[3];
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            units[i] = new TraceUnit(names[i], answers[size_t(i)], &trace);
            ASSERT_TRUE(c.addUnit(units[i]));
        }
        // The first unit added is active by itself, so the cases with index 1 or 2 depend on this
        // call.
        c.activateUnit(units[r.active]);
        GAction* sent = nullptr;
        EXPECT_EQ(send(c, "Interpret", "Test", "Do", &sent), r.answer);
        EXPECT_EQ(trace, r.trace);
        EXPECT_EQ(processor->executed, r.executed);
        if (r.executed) {
            EXPECT_EQ(processor->lastAction, sent);
        }
    }
}

// The caller still gets 1 for a unit's 2 when there is no processor to execute the action.
TEST(EditController, AnswerTwoWithoutProcessorRunsNothing)
{
    std::string trace;
    GEditController c;
    c.setFlags(GEditController::kNoProcessor);
    c.addUnit(new TraceUnit("A", 2, &trace));
    EXPECT_EQ(send(c, "Interpret", "Test", "Do"), 1);
    EXPECT_EQ(trace, "A");
}

TEST(EditController, UndoRedoAndHistoryOnTheProcessor)
{
    // The default processor is shared by the whole program. It is saved and cleared here, since
    // the controller would otherwise fall back on it and the "no processor" part would test
    // nothing. The inner block destroys the controller before the former one is put back.
    GActionProcessorBase* former = GActionProcessor::defaultProcessor;
    GActionProcessor::defaultProcessor = nullptr;
    {
        std::string trace;
        GEditController c;
        c.addUnit(new TraceUnit("A", 0, &trace));
        // No processor at all.
        EXPECT_EQ(send(c, "CanInterpret", "Edit", "Undo"), -1);
        EXPECT_EQ(send(c, "Interpret", "Edit", "Redo"), -1);
        // Without a processor "History" gives 0, where "Undo" and "Redo" give -1. It does not
        // reach the unit either, as the trace is still empty further down.
        EXPECT_EQ(send(c, "CanInterpret", "Edit", "History"), 0);

        auto* processor = new CountingProcessor;
        c.setActionProcessor(processor);
        EXPECT_EQ(send(c, "CanInterpret", "Edit", "Undo"), -1);
        EXPECT_EQ(send(c, "CanInterpret", "Edit", "Redo"), -1);
        // Interpreting does not repeat the check made by asking: undo() is called and 1 returned
        // although "CanInterpret" has just said -1 for the empty history.
        EXPECT_EQ(send(c, "Interpret", "Edit", "Undo"), 1);
        EXPECT_EQ(send(c, "Interpret", "Edit", "Redo"), 1);
        EXPECT_EQ(send(c, "Interpret", "Edit", "Redo"), 1);
        EXPECT_EQ(processor->undone, 1);
        EXPECT_EQ(processor->redone, 2);
        EXPECT_EQ(trace, "") << "the units never hear of Undo and Redo";

        EXPECT_EQ(send(c, "CanInterpret", "Edit", "History"), 0) << "an empty history";
        GAction top("Edit", "Something");
        processor->top = &top;
        EXPECT_EQ(send(c, "CanInterpret", "Edit", "History"), 1);

        // A suspended processor refuses both: undo() is not called, so undone stays at 1, and
        // "History" turns from 1 to -1 even though there is a top entry.
        processor->suspend(true);
        EXPECT_EQ(send(c, "Interpret", "Edit", "Undo"), -1);
        EXPECT_EQ(send(c, "CanInterpret", "Edit", "History"), -1);
        processor->suspend(false);
        EXPECT_EQ(processor->undone, 1);

        // Flag 2: no processor, also not the default one.
        GActionProcessor::defaultProcessor = processor;
        // Setting the controller's processor to null gives up its reference. This extra one keeps
        // the object alive as the default processor until the release at the end of the block.
        processor->addRef();
        c.setActionProcessor(nullptr);
        EXPECT_EQ(c.getActionProcessor(), processor);
        c.setFlags(GEditController::kNoProcessor);
        EXPECT_EQ(c.getActionProcessor(), nullptr);
        EXPECT_EQ(send(c, "Interpret", "Edit", "Undo"), -1);
        // The top entry is still set, so this 0 comes from the flag and not from an empty history.
        EXPECT_EQ(send(c, "CanInterpret", "Edit", "History"), 0);
        processor->top = nullptr;
        GActionProcessor::defaultProcessor = nullptr;
        processor->release();
    }
    GActionProcessor::defaultProcessor = former;
}

// Adding a unit twice, activating the active one and removing one that has left all answer false.
// Once B is gone the list closes up to A, C, so index 1 is C and index 2, past the end, gives
// null.
TEST(EditController, UnitsJoinOnceAndTheFirstRemainingBecomesActive)
{
    std::string trace;
    GEditController c;
    auto* a = new TraceUnit("A", 0, &trace);
    auto* b = new TraceUnit("B", 0, &trace);
    EXPECT_TRUE(c.addUnit(a));
    EXPECT_FALSE(c.addUnit(a));
    EXPECT_TRUE(c.addUnit(b));
    EXPECT_EQ(c.countUnits(), 2);
    EXPECT_EQ(c.getActiveUnit(), a);
    EXPECT_EQ(b->getEditController(), &c);
    EXPECT_TRUE(b->activate());
    EXPECT_FALSE(c.activateUnit(b));
    EXPECT_TRUE(b->isActive());
    EXPECT_FALSE(a->isActive());

    auto* c2 = new TraceUnit("C", 0, &trace);
    c.addUnit(c2);
    // Keeps B alive after the controller lets go of it, so that its cleared controller link can
    // still be checked.
    b->addRef();
    EXPECT_TRUE(c.removeUnit(b));
    // B was active when it was removed, so the role falls to the first unit left in the list.
    EXPECT_EQ(c.getActiveUnit(), a);
    EXPECT_EQ(b->getEditController(), nullptr);
    EXPECT_FALSE(c.removeUnit(b));
    b->release();
    EXPECT_EQ(c.getUnit(1), c2);
    EXPECT_EQ(c.getUnit(2), nullptr);
}

TEST(EditController, CloseRequestsManipulationsAndSizeMessages)
{
    std::string trace;
    GEditController c;
    auto* a = new TraceUnit("A", 0, &trace);
    c.addUnit(a);
    c.addUnit(new TraceUnit("B", 0, &trace));
    FMessage close("MsgCloseRequest");
    EXPECT_EQ(c.notify(close), 1);
    // One refusing unit is enough for -1. Units are asked through canClose() and not through
    // notify(), which is why the trace holds a single "AB" after the next message.
    a->closes = false;
    EXPECT_EQ(c.notify(close), -1);

    FMessage begin("Begin Manipulation");
    // The controller answers 1 although both units returned 0.
    EXPECT_EQ(c.notify(begin), 1);
    EXPECT_EQ(trace, "AB") << "every unit is told";

    trace.clear();
    FMessage sized("MsgWindowSized");
    EXPECT_EQ(c.getIController()->notify(sized), 1) << "without a window it is still answered";
    FMessage sizeStart("MsgWindowSizeStart");
    EXPECT_EQ(c.notify(sizeStart), 1);
    EXPECT_EQ(trace, "");
}

using EditControllerScreen = controllertest::PlainSchemeFixture;

// getSizeLimits() reads the window's current rectangle and overwrites it with the limits: left is
// the least width, top the least height, right and bottom the greatest width and height. A window
// from 400 to 900 is 500 high and gets 500 - 150 = 350. One from 600 to 700 is 100 high and gets 0
// instead of -50.
TEST_F(EditControllerScreen, SizeLimitsHoldWhereverTheWindowIs)
{
    UDesktop* desktop = UDesktop::getInstance();
    ASSERT_NE(desktop, nullptr);
    const URect& screen = desktop->getScreenRect();
    // The upper limits are one and a half times the screen, cut down to whole numbers.
    const int32_t maxW = int32_t(screen.getWidth() * 1.5), maxH = int32_t(screen.getHeight() * 1.5);
    struct Case
    {
        URect window;
        int32_t minHeight;
    } cases[] = {
        {URect(0, 0, 400, 500), 350},
        {URect(100, 400, 500, 900), 350}, // low on the screen: still the height less 150
        {URect(0, 600, 400, 700), 0},     // shorter than 150
    };
    std::string trace;
    GEditController c;
    auto* unit = new TraceUnit("A", 0, &trace);
    c.addUnit(unit);
    for (const Case& k : cases) {
        URect r = k.window;
        EXPECT_TRUE(c.getSizeLimits(r));
        EXPECT_EQ(r, URect(300, k.minHeight, maxW, maxH));
    }
    // The unit's own minimum takes the place of both the 300 and the height rule, which would give
    // 350 for this window.
    unit->minimum = true;
    URect r(0, 400, 400, 900);
    c.getSizeLimits(r);
    EXPECT_EQ(r, URect(111, 222, maxW, maxH));
}

// Names are matched with their case, so "left" fails. "Add" works with "Left" and "Down" but not
// with "Top", although "Top" alone is a direction. A failed parse leaves key at -1 and add at
// false.
TEST(EditController, DirectionsName)
{
    struct
    {
        const char* text;
        bool ok;
        int32_t key;
        bool add;
    } cases[] = {{"Left", true, 11, false},    {"Right", true, 13, false}, {"Up", true, 12, false},
                 {"Down", true, 14, false},    {"Top", true, 10, false},   {"Bottom", true, 9, false},
                 {"Add Left", true, 11, true}, {"Add Down", true, 14, true}, {"Add Top", false, -1, false},
                 {"left", false, -1, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        int32_t key = -1;
        // Starts as true, so that the false expected for plain and failed names proves that the
        // function writes it.
        bool add = true;
        EXPECT_EQ(GEditController::parseDirection(k.text, key, add), k.ok);
        EXPECT_EQ(key, k.key);
        EXPECT_EQ(add, k.add);
    }
}

// A unit that can carry out the named commands of the test category.
class CommandUnit : public GEditUnitController
{
public:
    std::vector<std::string> commands;
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("CanInterpret"))
            return 0;
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        if (!action || !action->getCategory().equals("EditCtlTest"))
            return 0;
        for (const std::string& c : commands)
            if (action->getName().equals(c.c_str()))
                return 1;
        return 0;
    }
};

// Lists the menu's titles from top to bottom, each submenu's entries right after the item that
// opens it. Entries below the top level carry two spaces however deep they are, and a missing
// title becomes an empty string.
std::vector<std::string> titles(UMenu* menu, const char* indent = "")
{
    std::vector<std::string> out;
    for (int32_t i = 0, n = menu->countEntries(); i < n; ++i) {
        UMenuItem* item = menu->getItem(i);
        out.push_back(std::string(indent) + (item->getTitle() ? item->getTitle() : ""));
        if (UMenu* sub = item->getSubMenu())
            for (const std::string& t : titles(sub, "  "))
                out.push_back(t);
    }
    return out;
}

// A category with one usable command becomes a single "category - title" entry, one with several
// becomes a submenu, and one with none is left out. A separator, "~-~", comes first only if the
// menu already has entries and something is added.
TEST(EditController, ContextMenuOffersWhatItCanCarryOut)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    ASSERT_NE(manager, nullptr);
    manager->addCommand("EditCtlTest", "One", "First");
    manager->addCommand("EditCtlTest", "Two", "Second");
    manager->addCommand("EditCtlTest", "Three", "Third");

    struct Case
    {
        std::vector<std::string> commands;
        bool prefilled;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, false, {}},
        {{"Two"}, false, {"EditCtlTest - Second"}},
        {{"Two"}, true, {"Before", "~-~", "EditCtlTest - Second"}},
        {{"One", "Three"}, false, {"EditCtlTest", "  First", "  Third"}},
    };
    for (const Case& k : cases) {
        GEditController c;
        c.setFlags(GEditController::kNoProcessor);
        auto* unit = new CommandUnit;
        unit->commands = k.commands;
        c.addUnit(unit);
        auto* menu = new UContextMenu("Popup Menu", nullptr);
        if (k.prefilled)
            menu->addItem("Before", 1);
        FMessage message("ContextMenu");
        message.setObjectAttribute("ContextMenu", menu, false);
        EXPECT_EQ(c.notify(message), 1);
        std::vector<std::string> got;
        // Only this test's entries are compared, so that commands others have registered with the
        // global manager cannot upset the result. Submenu entries are known by their leading
        // space.
        for (const std::string& t : titles(menu->getMenu()))
            if (t == "Before" || t == "~-~" || t.find("EditCtlTest") != std::string::npos || t[0] == ' ')
                got.push_back(t);
        EXPECT_EQ(got, k.expected);

        // Flag 1: no command entries.
        auto* plain = new UContextMenu("Popup Menu", nullptr);
        FMessage again("ContextMenu");
        again.setObjectAttribute("ContextMenu", plain, false);
        c.setFlags(GEditController::kNoProcessor | GEditController::kNoContextCommands);
        EXPECT_EQ(c.notify(again), 1);
        EXPECT_EQ(plain->countItems(), 0);
        plain->release();
        menu->release();
    }
}

// With no unit to ask, the request still counts as handled and gives 1. A unit's -1 is passed back
// to the caller.
TEST(EditController, ContextMenuWithoutUnitsAndARefusingUnit)
{
    GEditController c;
    c.setFlags(GEditController::kNoProcessor);
    auto* menu = new UContextMenu("Popup Menu", nullptr);
    FMessage message("ContextMenu");
    message.setObjectAttribute("ContextMenu", menu, false);
    EXPECT_EQ(c.notify(message), 1);
    std::string trace;
    auto* unit = new TraceUnit("A", 0, &trace);
    unit->contextAnswer = -1;
    c.addUnit(unit);
    EXPECT_EQ(c.notify(message), -1);
    menu->release();
}

// A viewer that can take the focus and records what reaches it.
class TraceViewer : public GViewer
{
public:
    TraceViewer(const URect& r, const char* name, int32_t answer, std::string* trace)
        : GViewer(r, nullptr), name(name), answer(answer), trace(trace)
    {
        // Without this a click could not give the viewer the focus, which the activation tests
        // depend on.
        setFocusable(true);
    }
    int32_t notify(FMessage& message) override
    {
        // Everything except "Interpret" goes on to GViewer, so focus and the other messages work
        // as usual and leave no letter in the trace.
        if (!message.isNamed("Interpret"))
            return GViewer::notify(message);
        *trace += name;
        return answer;
    }
    std::string name;
    int32_t answer;
    std::string* trace;
};

// One window with two frames side by side, each tied to its own unit. The left frame holds viewer
// a above b, with inner nested in a, and the right one holds no viewer.
class EditFrameInput : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        window = new UWindow(URect(40, 40, 340, 240), 0, FString("edit"));
        first = new GEditUnitController;
        second = new GEditUnitController;
        edit.addUnit(first);
        edit.addUnit(second);
        leftFrame = new GEditFrame(URect(0, 0, 150, 200), first);
        rightFrame = new GEditFrame(URect(150, 0, 300, 200), second);
        window->addView(leftFrame);
        window->addView(rightFrame);
        a = new TraceViewer(URect(0, 0, 150, 100), "a", 0, &trace);
        b = new TraceViewer(URect(0, 100, 150, 200), "b", 0, &trace);
        inner = new TraceViewer(URect(10, 10, 50, 50), "i", 0, &trace);
        leftFrame->addView(a);
        leftFrame->addView(b);
        a->addView(inner);
        ASSERT_TRUE(window->show());
        pump();
    }
    void TearDown() override
    {
        // The edit controller is a member and is destroyed only after this, so the window is gone
        // before the units its frames refer to.
        window->close();
        pump();
        PlainSchemeFixture::TearDown();
    }
    // Takes a point in the view's own coordinates, which getScreenPosition() turns into screen
    // coordinates in place. The clock moves on before each press, so two clicks never carry the
    // same time.
    void click(UView* v, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        v->getScreenPosition(p);
        platform::advanceClock(1000);
        platform::injectButton(1, true, platform::IPoint{p.x, p.y});
        platform::injectButton(1, false, platform::IPoint{p.x, p.y});
        pump();
    }

    std::string trace;
    GEditController edit;
    GEditUnitController* first = nullptr;
    GEditUnitController* second = nullptr;
    UWindow* window = nullptr;
    GEditFrame* leftFrame = nullptr;
    GEditFrame* rightFrame = nullptr;
    TraceViewer* a = nullptr;
    TraceViewer* b = nullptr;
    TraceViewer* inner = nullptr;
};

// The count is 2 for a and b alone. The nested viewer finds the unit through its outer viewer, so
// getViewer(2) is null.
TEST_F(EditFrameInput, ViewersJoinTheirFramesUnitAndLeaveWhenRemoved)
{
    EXPECT_EQ(first->countViewers(), 2);
    EXPECT_EQ(a->getEditUnit(), first);
    EXPECT_EQ(b->getEditController(), &edit);
    EXPECT_EQ(inner->getEditUnit(), first) << "the inner viewer shares the outer one's unit";
    EXPECT_EQ(first->getViewer(2), nullptr) << "without joining the unit itself";
    EXPECT_EQ(leftFrame->getEditController(), &edit);
    EXPECT_EQ(first->getWindow(), window);

    leftFrame->removeView(b); // hands over the frame's reference
    EXPECT_EQ(first->countViewers(), 1);
    EXPECT_EQ(b->getEditUnit(), nullptr);
    b->release();
}

TEST_F(EditFrameInput, ClicksAndFocusActivateTheUnitAndOrderItsViewers)
{
    EXPECT_EQ(edit.getActiveUnit(), first);
    // The right frame has no viewer, so a click on the bare frame is enough to activate its unit.
    click(rightFrame, 20, 20);
    EXPECT_EQ(edit.getActiveUnit(), second);
    // Viewer b covers 100 to 200 from top to bottom, so y = 150 lands in it.
    click(leftFrame, 20, 150);
    EXPECT_EQ(edit.getActiveUnit(), first);

    // The click gave b the focus, which brought it to the front: the focus
    // viewer hears a command first.
    EXPECT_EQ(first->getViewer(0), b);
    EXPECT_EQ(send(edit, "Interpret", "Test", "Do"), 0);
    EXPECT_EQ(trace, "ba");

    edit.activateUnit(second);
    // Here controller is the fixture's window controller, not the edit controller. The focus
    // alone, without a click, activates the unit and moves a to the front.
    controller->setFocusView(a);
    pump();
    EXPECT_EQ(edit.getActiveUnit(), first);
    EXPECT_EQ(first->getViewer(0), a);
    trace.clear();
    a->answer = 2;
    b->answer = -1;
    auto* processor = new CountingProcessor;
    edit.setActionProcessor(processor);
    // The rule for the answer 2 holds among a unit's viewers too: b's -1 no longer counts, and the
    // action is executed once.
    EXPECT_EQ(send(edit, "Interpret", "Test", "Do"), 1);
    EXPECT_EQ(trace, "ab") << "after a's 2 b is told but not heard";
    EXPECT_EQ(processor->executed, 1);
}

// The context menu takes its groups from the menus of the bar. The unit can do "One" and "Three",
// so "Edit" keeps one entry and shrinks to "Edit - First", while "Tools" keeps two and becomes a
// submenu. "File" vanishes, because its "One" is in another category.
TEST_F(EditControllerScreen, ContextMenuMirrorsTheMenuBar)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    manager->addCommand("EditCtlTest", "One", "First");
    manager->addCommand("EditCtlTest", "Two", "Second");
    manager->addCommand("EditCtlTest", "Three", "Third");
    manager->addCommand("File", "One", "File One");
    auto* bar = new UMenuBar;
    auto* edit = new UMenu("Edit");
    edit->addCommandItem("EditCtlTest", "One", "First", -1, 7);
    edit->addCommandItem("EditCtlTest", "Two", "Second");
    auto* tools = new UMenu("Tools");
    tools->addCommandItem("EditCtlTest", "One", "First");
    tools->addCommandItem("EditCtlTest", "Three", "Third");
    auto* file = new UMenu("File");
    file->addCommandItem("File", "One", "File One");
    bar->addMenu(edit);
    bar->addMenu(tools);
    bar->addMenu(file);
    // Each window has its own bar in window mode, else the controller's bar serves.
    const bool windowMode = controller->getMode() == UController::kWindowMode;
    UMenuBar* former = controller->getMenuBar();
    auto* window = new UWindow(URect(10, 10, 110, 110), 0, FString("menus"));
    if (windowMode)
        window->setMenu(bar);
    else
        controller->setMenuBar(bar);

    GEditController c;
    c.setFlags(GEditController::kNoProcessor);
    auto* unit = new CommandUnit;
    unit->commands = {"One", "Three"};
    c.addUnit(unit);
    auto* menu = new UContextMenu("Popup Menu", nullptr);
    menu->addItem("Before", 1);
    FMessage message("ContextMenu");
    message.setObjectAttribute("ContextMenu", menu, false);
    // Names the window the menu is for, whose own bar is the one to mirror in window mode.
    message.setObjectAttribute("Window", window, false);
    EXPECT_EQ(c.notify(message), 1);
    EXPECT_EQ(titles(menu->getMenu()),
              (std::vector<std::string>{"Before", "~-~", "Edit - First", "Tools", "  First", "  Third"}));
    EXPECT_EQ(menu->getMenu()->getItem(2)->getTag(), 7) << "the item's command number";
    menu->release();

    // The former bar goes back before the test gives up its reference to this one.
    if (!windowMode)
        controller->setMenuBar(former);
    window->close();
    pump();
    bar->release();
}

class CursorTool : public GTool
{
    CM_DECLARE_CLASS(CursorTool, GTool)
public:
    CursorTool() = default;
    CursorTool(const CursorTool& other) = default;
};

// Mouse moves the viewer is given.
class MoveViewer : public TraceViewer
{
public:
    using TraceViewer::TraceViewer;
    // Records the point in the viewer's own coordinates and does not call the base class, so the
    // moves go no further.
    bool onMouseMove(const UPoint& p) override
    {
        moves.push_back(p);
        return true;
    }
    std::vector<UPoint> moves;
};

// Selecting a tool sends the viewer under the mouse a move at the current position, even when that
// tool is already installed. The viewer takes part only because its flag makes it use the unit's
// tools.
TEST_F(EditFrameInput, AToolChangeGivesTheViewerUnderTheMouseAMove)
{
    auto* unit = new GEditUnitController;
    auto* frame = new GEditFrame(URect(0, 0, 150, 200), unit);
    auto* other = new UWindow(URect(400, 40, 600, 240), 0, FString("tools"));
    other->addView(frame);
    auto* viewer = new MoveViewer(URect(10, 10, 110, 110), "m", 0, &trace);
    viewer->setViewerFlags(GViewer::kTakesUnitTools);
    frame->addView(viewer);
    ASSERT_TRUE(other->show());
    pump();
    unit->addTool(new CursorTool);
    GEditController tools;
    tools.addUnit(unit); // installs the first tool
    ASSERT_NE(viewer->getTool(), nullptr);

    UPoint at(30, 40);
    viewer->getScreenPosition(at);
    platform::injectMouseMove(platform::IPoint{at.x, at.y});
    pump();
    // Drops the moves caused by the injected one, so that the single move counted next can only
    // come from selectTool().
    viewer->moves.clear();
    tools.selectTool(static_cast<GTool*>(unit->getTools().at(0)));
    ASSERT_EQ(viewer->moves.size(), 1u);
    EXPECT_EQ(viewer->moves[0], UPoint(30, 40));

    // The viewer is 100 wide, so x = 30 + 100 = 130 lies outside it and the change of tool gives
    // it nothing.
    platform::injectMouseMove(platform::IPoint{at.x + 100, at.y});
    pump();
    viewer->moves.clear();
    tools.selectTool(static_cast<GTool*>(unit->getTools().at(0)));
    EXPECT_TRUE(viewer->moves.empty()) << "the mouse is elsewhere";
    other->close();
    pump();
}

// A unit with a frame, a toolbar without height and a title.
class WindowUnit : public GEditUnitController
{
public:
    UView* createView(const URect& r) override { return new GEditFrame(r, this); }
    // A height of 0 makes the controller choose one, which the test expects to be 30.
    UView* createToolbar() override { return new UView(URect(0, 0, 50, 0), FString("bar")); }
    bool getWindowTitle(FString& title) override
    {
        title.assign("Edit Test");
        return true;
    }
};

// The window has a single content view holding both the toolbar and the unit's frame. The toolbar
// takes the top 30 and the frame starts there, and the window's name is the unit's title.
TEST_F(EditControllerScreen, TheDocumentWindowHoldsToolbarAndFrame)
{
    GEditController c;
    auto* unit = new WindowUnit;
    c.addUnit(unit);
    UWindow* window = c.openWindow(URect(100, 100, 500, 400), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->getName().equals("Edit Test"));
    EXPECT_EQ(window->getController(), c.getIController());
    ASSERT_EQ(window->getSubViews().size(), 1u);
    UView* content = window->getSubViews()[0];
    UView* toolbar = GEditController::findToolbar(content);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->getSize(), URect(0, 0, content->getWidth() - 1, 30)) << "no height of its own: 30";
    ASSERT_NE(unit->getView(), nullptr);
    EXPECT_EQ(unit->getView()->getSize().top, 30) << "the frame starts below the toolbar";
    EXPECT_EQ(c.findWindow(), window);

    // A new toolbar replaces the old one.
    auto* other = new UView(URect(0, 0, 50, 12), FString("other"));
    EXPECT_TRUE(c.addToolbar(other, content));
    EXPECT_EQ(GEditController::findToolbar(content), other);
    EXPECT_EQ(other->getHeight(), 12);
    window->close();
    pump();
}

} // namespace editcontrollertest
