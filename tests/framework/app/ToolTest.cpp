// The editing tools: options, "ToolConfigure", cursors, names and icons, the
// modifier sets of drags, and the selection tool's press, drag and double
// click with each modifier combination, through injected input.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/app/ToolTestSupport.h"
#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/support/SourcePath.h"
#include "tests/support/DoubleClick.h"

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GEditModifiers.h"
#include "framework/app/GManipulator.h"
#include "framework/app/GSelectManipulator.h"
#include "framework/app/GTool.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"

namespace tooltest {

using toolsupport::ObjectViewer;
using Trace = std::vector<std::string>;

// Records the "ToolConfigure" messages it is told.
class ConfigViewer : public ObjectViewer
{
public:
    ConfigViewer() : ObjectViewer(URect(0, 0, 100, 100)) {}
    int32_t notify(FMessage& message) override
    {
        // Each message becomes one entry such as "GSelectTool 20", the tool's class and the option
        // tag, or "?" for the class if no tool came with it. Returning 1 reports it as handled;
        // other messages go on to the base viewer.
        if (message.isNamed("ToolConfigure")) {
            auto* tool = cmCast<GTool>(message.getObjectAttribute("Tool"));
            configured.push_back(std::string(tool ? tool->getClassName() : "?") + " " +
                                 std::to_string(message.getIntAttribute("OptionTag")));
            return 1;
        }
        return ObjectViewer::notify(message);
    }
    Trace configured;
};

TEST(Tools, OptionsAndTheConfigureMessage)
{
    ConfigViewer viewer;
    auto* plain = new GTool;
    EXPECT_EQ(plain->getCurrentOption(), 0);
    plain->setViewer(&viewer); // no options: the tag 0 still goes
    EXPECT_EQ(plain->getIcon(), nullptr);
    // UCursor::get() returns a counted reference, as does getCursor(), so each call in these tests
    // is paired with a release.
    UCursor* arrow = UCursor::get(0);
    UCursor* cursor = plain->getCursor(UPoint(1, 1));
    EXPECT_EQ(cursor, arrow);
    cursor->release();

    auto* tool = new GSelectTool(nullptr, false);
    tool->addOption("Fine", 10, nullptr, nullptr);
    tool->addOption("Coarse", 20, nullptr, arrow);
    EXPECT_EQ(tool->getCurrentOption(), 10); // the first added stays current
    // Name and tag must both fit, and the name is compared with regard to case.
    EXPECT_TRUE(tool->hasOption("Coarse", 20));
    EXPECT_FALSE(tool->hasOption("coarse", 20));
    EXPECT_FALSE(tool->hasOption("Coarse", 10));
    tool->setViewer(&viewer);
    // Goes by position, not by tag: index 1 is "Coarse", so the tag 20 is sent.
    tool->selectOptionByIndex(1);
    tool->selectOptionByIndex(5); // nothing there: nothing happens
    EXPECT_EQ(tool->getOptionIndex(), 1);
    // No option has the tag 30, yet it becomes the current tag and is sent; only the index shows,
    // with -1, that nothing matches.
    tool->setOption(30);
    EXPECT_EQ(tool->getOptionIndex(), -1);
    // The tag -1 stands for no option. The change to it is still sent, but attaching a viewer
    // afterwards sends nothing.
    tool->setOption(-1);
    tool->setViewer(nullptr);
    tool->setViewer(&viewer); // no option: nothing sent
    // One entry for each viewer attached with a tag other than -1 and for each change of the tag,
    // in order. The choice of index 5 and the last setViewer() left none.
    EXPECT_EQ(viewer.configured, (Trace{"GTool 0", "GSelectTool 10", "GSelectTool 20", "GSelectTool 30",
                                        "GSelectTool -1"}));

    // The result tells whether the mode changed, so setting the same mode again gives false.
    EXPECT_TRUE(tool->setCursorMode(2));
    EXPECT_FALSE(tool->setCursorMode(2));
    tool->setOption(20);
    cursor = tool->getCursor(UPoint());
    // The cursor got here for comparison is the same object as the tool's, so both references are
    // given back through the one pointer below.
    EXPECT_EQ(cursor, UCursor::get(7)) << "a fixed cursor mode comes before the option's cursor";
    cursor->release();
    cursor->release();
    // Mode 0 fixes no cursor, and that of the current option, "Coarse", shows through again.
    tool->setCursorMode(0);
    cursor = tool->getCursor(UPoint());
    EXPECT_EQ(cursor, arrow);
    cursor->release();

    // A copy has the options and the mode but no viewer.
    tool->setViewer(&viewer);
    // The viewer is attached to the original at this point, so a copy that took it over would be
    // noticed.
    auto* copy = static_cast<GSelectTool*>(tool->clone());
    EXPECT_EQ(copy->getViewer(), nullptr);
    EXPECT_EQ(copy->countOptions(), 2);
    EXPECT_EQ(copy->getCurrentOption(), 20);
    copy->release();
    // The viewer is a local and the tools are counted objects, so they are parted before the
    // release.
    tool->setViewer(nullptr);
    tool->release();
    plain->setViewer(nullptr);
    plain->release();
    arrow->release();
}

TEST(Tools, NamesTitlesKindsAndIcons)
{
    struct Case
    {
        GTool* tool;
        const char* name;
        const char* title;
        int32_t kind;
        int32_t flags;
        bool drawing;
    };
    // The tools are made in the list and each case holds the only reference, which the loop
    // releases at its end.
    for (const Case& c : std::vector<Case>{{new GSelectTool(nullptr, true), "Select Tool", "Object Selection", 1, 0x8, false},
                                           {new GSelectTool(nullptr, false), "Select Tool", "Object Selection", 1, 0, false},
                                           {new GSizeTool(nullptr, 0x4), nullptr, "Size Objects", 0, 0, false},
                                           {new GDrawTool, "Draw Tool", "Draw", 1, 0x8, true},
                                           {new GLineTool, "Curve Tool", "Line", 0, 0, false}}) {
        SCOPED_TRACE(c.tool->getClassName());
        // Null compares equal to null here, which is how the size tool's missing name is checked.
        EXPECT_STREQ(c.tool->getName(), c.name);
        EXPECT_STREQ(c.tool->getTitle(), c.title);
        EXPECT_EQ(c.tool->getSelectionKind(), c.kind);
        EXPECT_EQ(c.tool->getFlags(), c.flags);
        EXPECT_EQ(c.tool->isDrawingTool(), c.drawing);
        EXPECT_TRUE(c.tool->isTypeOf("GTool") && c.tool->isTypeOf("CmObject"));
        EXPECT_EQ(c.tool->getIcon(), nullptr); // no skin description loaded
        c.tool->release();
    }
    struct CursorCase
    {
        GTool* tool;
        int32_t number;
    };
    // The cursor is compared by address: asking twice for the same number gives the same object.
    for (const CursorCase& c : std::vector<CursorCase>{{new GDrawTool, 11}, {new GLineTool, 1}}) {
        UCursor* expected = UCursor::get(c.number);
        UCursor* cursor = c.tool->getCursor(UPoint());
        EXPECT_EQ(cursor, expected) << c.number;
        cursor->release();
        expected->release();
        c.tool->release();
    }
}

TEST(Tools, IconsComeFromTheSkin)
{
    // The wizard below is a local, so the one that was current has to be back in place before the
    // test returns.
    UIWizard* previous = UIWizard::getCurrent();
    UIWizard wizard;
    UIWizard::setCurrent(&wizard);
    const std::string path = testsupport::buildPath("tests/fixtures/test-skin/skin.xml");
    ASSERT_TRUE(wizard.loadSkinFromPath(FNPath(path.c_str(), kPathFile))) << wizard.getErrorText().text();
    struct Case
    {
        GTool* tool;
        const char* bitmap;
    };
    for (const Case& c : std::vector<Case>{{new GSelectTool, "bmArrowIcon"},
                                           {new GSizeTool(nullptr, 1), "bmTrimIcon"},
                                           {new GDrawTool, "bmDrawIcon"},
                                           {new GLineTool, "bmLineIcon"}}) {
        auto* icon = dynamic_cast<UBitmap*>(c.tool->getIcon());
        ASSERT_NE(icon, nullptr) << c.bitmap;
        // The same bitmap object that the skin gives out under this name, not just an equal
        // picture.
        EXPECT_EQ(icon, wizard.getBitmap(c.bitmap, 0));
        EXPECT_EQ(icon->getWidth(), 20);
        EXPECT_EQ(icon->getHeight(), 16);
        c.tool->release();
    }
    // An option's icon stands for the base tool.
    GTool plain;
    // A plain GTool has no icon of its own, so the one found here can only be that of its first
    // option, which is current without being chosen.
    plain.addOption("One", 1, wizard.getBitmap("bmLineIcon", 0), nullptr);
    EXPECT_EQ(plain.getIcon(), wizard.getBitmap("bmLineIcon", 0));
    UIWizard::setCurrent(previous);
}

TEST(Tools, SizeToolCursorsByEdges)
{
    ObjectViewer viewer(URect(0, 0, 200, 200));
    viewer.add("box", URect(20, 20, 60, 60));
    UCursor* arrow = UCursor::get(0);
    UCursor* vertical = UCursor::get(7);
    struct Case
    {
        int32_t edges;
        UPoint p;
        UCursor* expected;
    };
    // The points (21, 21) and (58, 58) lie just inside two opposite corners of the box, which
    // covers 20 to 60. With 0x1 or 0x5 the tool shows cursor 7 there or at the sides, with 0xF the
    // arrow. At (100, 100) there is no object, and the arrow shows whatever the edges are.
    for (const Case& c : std::vector<Case>{{0x1, UPoint(21, 21), vertical},
                                           {0x1, UPoint(58, 58), vertical},
                                           {0x5, UPoint(21, 40), vertical},
                                           {0x5, UPoint(58, 40), vertical},
                                           {0xF, UPoint(21, 21), arrow},
                                           {0xF, UPoint(58, 58), arrow},
                                           {0x1, UPoint(100, 100), arrow}}) {
        GSizeTool tool(&viewer, c.edges);
        UCursor* cursor = tool.getCursor(c.p);
        EXPECT_EQ(cursor, c.expected) << c.edges << " at " << c.p.x << "," << c.p.y;
        cursor->release();
    }
    arrow->release();
    vertical->release();
}

// A viewer that finds its objects but cannot give their rectangles.
class RectlessViewer : public ObjectViewer
{
public:
    using ObjectViewer::ObjectViewer;
    // Finding an object by point still works through the base class. Only the rectangle is
    // refused, so a tool gets past the search and fails at the next step.
    bool getObjectRect(CmObject*, URect&) override { return false; }
};

TEST(Tools, ASizeToolPressSizesThePressedObjectAlone)
{
    ObjectViewer viewer(URect(0, 0, 200, 150));
    CmObject* box = viewer.add("box", URect(20, 20, 60, 60));
    CmObject* other = viewer.add("other", URect(80, 20, 120, 60));
    GSizeTool tool(&viewer, 0x4);
    GSelection* selection = viewer.getSelection();

    struct Case
    {
        const char* what;
        // The selection before the press; the press itself is always on "box".
        std::vector<CmObject*> before;
        size_t after; // objects selected afterwards, the pressed one among them
    };
    for (const Case& c : std::vector<Case>{{"an unselected object replaces the selection", {other}, 1},
                                           {"a selected object keeps the others", {box, other}, 2}}) {
        SCOPED_TRACE(c.what);
        selection->removeAll();
        for (CmObject* o : c.before)
            selection->add(o);
        // Making the manipulator already changes the selection, before any drag has run. The
        // caller gets a reference and releases it below.
        GManipulator* m = tool.createManipulator(&viewer, UPoint(58, 40));
        ASSERT_NE(m, nullptr);
        // Checked before the static cast, which would not notice another kind of manipulator.
        ASSERT_TRUE(m->isTypeOf("GSizeManipulator"));
        auto* size = static_cast<GSizeManipulator*>(m);
        EXPECT_EQ(size->getObject(), box);
        EXPECT_EQ(size->getSizeOptions(), 0x4);
        // The rectangle the object had when the press began, which is still its present one.
        URect old;
        size->getOldRect(old);
        EXPECT_EQ(old, URect(20, 20, 60, 60));
        EXPECT_EQ(selection->count(), int32_t(c.after));
        EXPECT_TRUE(selection->contains(box));
        m->release();
    }
    // Nothing under the point, or an object without a rectangle: the press is not handled.
    EXPECT_EQ(tool.createManipulator(&viewer, UPoint(150, 120)), nullptr);
    RectlessViewer rectless(URect(0, 0, 200, 150));
    rectless.add("box", URect(20, 20, 60, 60));
    GSizeTool blind(&rectless, 0x4);
    EXPECT_EQ(blind.createManipulator(&rectless, UPoint(58, 40)), nullptr);
    selection->removeAll();
}

TEST(Tools, DragModifierSets)
{
    // Nothing registered: the defaults.
    toolsupport::dropToolModifierGroups();
    // These defaults answer only while no modifier groups are registered, and the pool is shared
    // by the whole process, so whatever earlier tests left in it is dropped first.
    EXPECT_EQ(getCopyModifier(), 2);
    EXPECT_EQ(getSharedCopyModifier(), 3);
    EXPECT_EQ(getConstraintModifier(), 4);
    EXPECT_FALSE(isSelectToolModifierHeld("Anything"));

    DragModifierFilter filter(0, 3, 4);
    // All eight combinations of three modifier bits. The copy test wants exactly 3, so holding one
    // more key, as in 7, is no longer a copy.
    for (int32_t held = 0; held < 8; ++held)
        EXPECT_EQ(filter.isCopy(held), held == 3) << held;
    // The constraint is tested as a bit instead: 5 contains 4 and counts, while 1 doesn't.
    EXPECT_TRUE(filter.isConstrained(4));
    EXPECT_TRUE(filter.isConstrained(5));
    EXPECT_FALSE(filter.isConstrained(1));
    // A constraint of 0 means there is none. It must not count as held, even with every key down.
    EXPECT_FALSE(DragModifierFilter(0, 0, 0).isConstrained(7));

    // The arguments are the copy, the shared copy and the constraint modifiers, in this order.
    registerDragDropModifiers(4, 5, 1);
    EXPECT_EQ(getCopyModifier(), 4);
    EXPECT_EQ(getSharedCopyModifier(), 5);
    EXPECT_EQ(getConstraintModifier(), 1);
    // Setting a single modifier is enough to bring the "Select Tool" group into the pool.
    setSelectToolModifier("Toggle", 4);
    ASSERT_NE(gEditModifierPool.find("Select Tool"), nullptr);
    EXPECT_EQ(gEditModifierPool.find("Select Tool")->getModifiers("Toggle"), 4);
    // Leaves the pool as the other tests expect it; the check after it shows that the defaults
    // answer again.
    toolsupport::dropToolModifierGroups();
    EXPECT_EQ(getCopyModifier(), 2);
}

// The "Open" action reaches the window the viewer is in.
class RecordingWindow : public UWindow
{
public:
    RecordingWindow() : UWindow(URect(40, 40, 340, 280), 0, FString("tools")) {}
    int32_t notify(FMessage& message) override
    {
        // The action is written to the viewer's list, so a test finds everything that was sent in
        // one place. Without a recorder, or without an action in the message, the window handles
        // it as usual.
        if (message.isNamed("Interpret") && recorder)
            if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action"))) {
                recorder->sent.push_back(recorder->describe(action));
                return 1;
            }
        return UWindow::notify(message);
    }
    // Borrowed, and null until the fixture sets it.
    ObjectViewer* recorder = nullptr;
};

class SelectTool : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // The script's steps run when the controller is idle, which lets input arrive while a
        // press is still being tracked.
        controller->addIdleHandler(&script);
        window = new RecordingWindow;
        viewer = new ObjectViewer(URect(20, 20, 220, 170));
        window->recorder = viewer;
        window->addView(viewer);
        // The objects are in viewer coordinates with a gap of 10 pixels between them: (25, 25)
        // hits only a, and (45, 15) hits neither.
        a = viewer->add("a", URect(20, 20, 40, 40));
        b = viewer->add("b", URect(50, 20, 70, 40));
        tool = new GSelectTool(nullptr, false);
        // The fixture keeps its own reference to the tool and gives it back in TearDown, after the
        // viewer has let go of it.
        viewer->setTool(tool);
        ASSERT_TRUE(window->show());
        pump();
    }
    void TearDown() override
    {
        // The handler is a member of the fixture, so the controller has to forget it before the
        // fixture is destroyed.
        controller->removeIdleHandler(&script);
        // Key states outlive the test. This covers a test that stopped early and the last one,
        // which leaves Shift down.
        for (int vk : {platform::VK_LBUTTON, platform::VK_CONTROL, platform::VK_SHIFT, platform::VK_MENU})
            platform::injectKeyState(vk, false);
        viewer->setTool(nullptr);
        tool->release();
        window->close();
        pump();
        ControllerFixture::TearDown();
    }
    UPoint screen(int32_t x, int32_t y)
    {
        UPoint p(x, y);
        viewer->getScreenPosition(p);
        return p;
    }
    // Presses at the viewer point with the keys held: a click, a drag of 10
    // pixels, or a double click.
    void press(int32_t x, int32_t y, const std::vector<int>& keys, const char* gesture)
    {
        for (int vk : keys)
            platform::injectKeyState(vk, true);
        // Both points are worked out before the press, so the scripted steps need only their
        // copies and not the viewer.
        const UPoint s = screen(x, y), moved = screen(x + 10, y + 10);
        platform::setCursorPos({s.x, s.y});
        // The steps are timed from here: a click is released after 20 ms; a drag moves after 20 ms
        // and is released after 60 ms.
        const uint32_t now = platform::tickCount();
        const std::string g = gesture;
        // The steps have to be queued before the button goes down: the press runs its own
        // tracking, and only the idle script can move or release the mouse meanwhile. Any gesture
        // other than "drag" and "double" is a click.
        if (g == "drag") {
            script.steps.emplace_back(now + 20, [moved] { platform::injectMouseMove({moved.x, moved.y}); });
            script.steps.emplace_back(now + 60, [moved] { platform::injectButton(1, false, {moved.x, moved.y}); });
        } else if (g != "double") {
            script.steps.emplace_back(now + 20, [s] { platform::injectButton(1, false, {s.x, s.y}); });
        }
        // The helper injects the whole double click, so no release was queued for it above.
        if (g == "double")
            testsupport::injectDoubleClick({s.x, s.y});
        else
            platform::injectButton(1, true, {s.x, s.y});
        pump();
        // Moves the clock well past this gesture, so that the next press at the same point starts
        // afresh and isn't taken for the second half of a double click.
        platform::advanceClock(1000);
        pump();
        // Steps that didn't come due must not run in the middle of the next press.
        script.steps.clear();
        for (int vk : keys)
            platform::injectKeyState(vk, false);
        // Tells the controller that the keys are up again; otherwise the next press could start
        // with the old modifiers.
        controller->updateModifiers();
    }
    std::string selected()
    {
        std::string out;
        // The order is fixed, so the result is "ab" whichever object was selected first.
        for (CmObject* o : {a, b})
            if (viewer->getSelection()->contains(o))
                out += viewer->nameOf(o);
        return out;
    }
    void select(const std::string& names)
    {
        // Starts from nothing, so an empty string clears the selection.
        viewer->getSelection()->removeAll();
        if (names.find('a') != std::string::npos)
            viewer->getSelection()->add(a);
        if (names.find('b') != std::string::npos)
            viewer->getSelection()->add(b);
    }

    controllertest::IdleScript script;
    RecordingWindow* window = nullptr;
    ObjectViewer* viewer = nullptr;
    GSelectTool* tool = nullptr;
    CmObject* a = nullptr;
    CmObject* b = nullptr;
};

TEST_F(SelectTool, GesturesByModifier)
{
    using platform::VK_CONTROL, platform::VK_MENU, platform::VK_SHIFT;
    struct Case
    {
        const char* what;
        std::vector<int> keys;
        const char* gesture;
        int32_t x, y;
        const char* before;
        const char* after;
        const char* sent;
    };
    // The point (25, 25) is on a, and (150, 120) is on empty space. The band of the last case runs
    // from (45, 15) to (55, 25) and covers only a corner of b, which is expected to stay
    // unselected. The last column holds the actions sent, and is empty where none is expected.
    for (const Case& c : std::vector<Case>{
             {"click reduces to the object", {}, "click", 25, 25, "ab", "a", ""},
             {"drag keeps the selection", {}, "drag", 25, 25, "ab", "ab", ""},
             {"click selects an unselected object", {}, "click", 25, 25, "b", "a", ""},
             {"double click opens the only object", {}, "double", 25, 25, "a", "a", "Open Object=a!"},
             // Its first click reduces the selection, as a click does.
             {"double click of one of two", {}, "double", 25, 25, "ab", "a", "Open Object=a!"},
             {"Shift toggles on", {VK_SHIFT}, "click", 25, 25, "b", "ab", ""},
             {"Shift toggles off", {VK_SHIFT}, "click", 25, 25, "ab", "b", ""},
             {"Ctrl toggles off", {VK_CONTROL}, "click", 25, 25, "ab", "b", ""},
             {"Alt selects alone", {VK_MENU}, "click", 25, 25, "ab", "a", ""},
             {"Shift+Ctrl selects alone", {VK_SHIFT, VK_CONTROL}, "click", 25, 25, "ab", "a", ""},
             {"empty space clears", {}, "click", 150, 120, "ab", "", ""},
             {"empty space with Shift keeps", {VK_SHIFT}, "click", 150, 120, "ab", "ab", ""},
             {"a band with Shift adds what it catches", {VK_SHIFT}, "drag", 45, 15, "a", "a", ""},
         }) {
        SCOPED_TRACE(c.what);
        // Every case sets its own starting selection, so the cases don't depend on their order.
        select(c.before);
        viewer->sent.clear();
        press(c.x, c.y, c.keys, c.gesture);
        EXPECT_EQ(selected(), c.after);
        std::string sent;
        // Joined without a separator, so an action sent twice gives a longer string and fails the
        // comparison.
        for (const std::string& s : viewer->sent)
            sent += s;
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(SelectTool, AShiftDoubleClickSelectsTheObjectAloneAndAsksForItsVerticalEquals)
{
    // The last command is process-wide: the test puts back what it found.
    GCommand saved("", "", nullptr);
    saved.assign(GCommand::getLastCommand());
    // A marker: any command that runs afterwards replaces it, and finding it again means that none
    // ran.
    GCommand::getLastCommand().assign(GCommand("Edit", "Nothing", nullptr));
    select("ab");
    // The first click alone would toggle a off and leave "b", as the single click below shows. The
    // double click has to end with a alone.
    press(25, 25, {platform::VK_SHIFT}, "double");
    EXPECT_EQ(selected(), "a");
    EXPECT_STREQ(GCommand::getLastCommand().getCategory().text(), "Edit");
    EXPECT_STREQ(GCommand::getLastCommand().getName().text(), "Select Equal Vertical");
    // A single Shift click only toggles.
    GCommand::getLastCommand().assign(GCommand("Edit", "Nothing", nullptr));
    select("ab");
    press(25, 25, {platform::VK_SHIFT}, "click");
    EXPECT_EQ(selected(), "b");
    EXPECT_STREQ(GCommand::getLastCommand().getName().text(), "Nothing");
    // Comes last, after the final look at the marker.
    GCommand::getLastCommand().assign(saved);
}

TEST_F(SelectTool, APressMakesTheObjectTheFocusAndABandOverEmptySpace)
{
    // Drops what SetUp and the first showing may have recorded.
    viewer->trace.clear();
    press(25, 25, {}, "click");
    ASSERT_FALSE(viewer->trace.empty());
    EXPECT_EQ(viewer->trace.front(), "focus a 1");
    viewer->trace.clear();
    press(150, 120, {}, "click");
    // The focus call, then the selection band's phases (a move at every step
    // while the button is held), then the viewer is asked to finish it and told it finished.
    ASSERT_GE(viewer->trace.size(), 5u);
    EXPECT_EQ(viewer->trace.back(), "finished");
    // The known entries are taken off the end one by one, so that the band's last phase becomes
    // the back of the trace.
    viewer->trace.pop_back();
    EXPECT_EQ(viewer->trace.back(), "finish");
    viewer->trace.pop_back();
    EXPECT_EQ(viewer->trace[0], "focus ? 1");
    EXPECT_EQ(viewer->trace[1], "1 150,120");
    EXPECT_EQ(viewer->trace.back(), "3 150,120");
    // How many moves there are depends on timing, so only their content is checked, and none at
    // all is accepted. Writing i + 1 on the left avoids subtracting from an unsigned size.
    for (size_t i = 2; i + 1 < viewer->trace.size(); ++i)
        EXPECT_EQ(viewer->trace[i], "2 150,120");
}

// A manipulator that records its run and its perform; cancelled or not as set.
class ScriptedManipulator : public GManipulator
{
public:
    // The trace is borrowed and must outlive the manipulator, whose destructor still writes to it.
    ScriptedManipulator(GViewer* view, const UPoint& p, std::vector<std::string>* trace, bool succeeds)
        : GManipulator(view, p, nullptr), trace(trace), succeeds(succeeds)
    {
    }
    // Shows in the trace at which moment the viewer drops its last reference.
    ~ScriptedManipulator() override { trace->push_back("deleted"); }
    bool manipulate() override
    {
        // Returns at once without tracking the mouse, so these tests need no injected input.
        trace->push_back("manipulate");
        return succeeds;
    }
    bool perform() override
    {
        trace->push_back("perform");
        return true;
    }
    std::vector<std::string>* trace;
    bool succeeds;
};

class ScriptedTool : public GTool
{
public:
    GManipulator* createManipulator(GViewer* view, const UPoint& p) override
    {
        // Without a manipulator the viewer has nothing to run, and the press counts as not
        // handled.
        if (!makes)
            return nullptr;
        // The cast isn't checked: this tool may only be used on an ObjectViewer, whose trace the
        // manipulator then shares.
        auto* m = new ScriptedManipulator(view, p, &static_cast<ObjectViewer*>(view)->trace, succeeds);
        // May be null, in which case the viewer and the manipulator finish the gesture themselves.
        m->setHandler(handler);
        return m;
    }
    bool makes = true;
    bool succeeds = true;
    GManipulatorHandler* handler = nullptr;
};

struct RecordingHandler : GManipulatorHandler
{
    bool handleManipulator(GManipulator*) override
    {
        ++calls;
        // The viewer passes this answer on as the result of the press, which is why the handler
        // case expects false.
        return false;
    }
    int32_t calls = 0;
};

TEST(ViewerPress, RunsTheToolsManipulatorAndFinishesIt)
{
    ObjectViewer viewer(URect(0, 0, 100, 100));
    EXPECT_FALSE(viewer.onMouseDown(UPoint(5, 5))); // no tool
    auto* tool = new ScriptedTool;
    viewer.setTool(tool);
    RecordingHandler handler;
    struct Case
    {
        const char* what;
        // What the tool, the manipulator and the viewer do in this case, in the order in which the
        // press asks them.
        bool makes, succeeds, viewerFinishes, withHandler;
        bool result;
        Trace trace;
    };
    // After a successful run the viewer is asked to finish; if it declines, the manipulator
    // performs. A handler takes the place of both. A cancelled run skips them, but the press still
    // counts as handled. In each case with a manipulator it is deleted before "finished" is
    // recorded.
    for (const Case& c : std::vector<Case>{
             {"the tool performs", true, true, false, false, true,
              {"manipulate", "finish", "perform", "deleted", "finished"}},
             {"the viewer finishes", true, true, true, false, true, {"manipulate", "finish", "deleted", "finished"}},
             {"a handler answers", true, true, false, true, false, {"manipulate", "deleted", "finished"}},
             {"a cancelled gesture", true, false, false, false, true, {"manipulate", "deleted", "finished"}},
             {"no manipulator", false, true, false, false, false, {}},
         }) {
        SCOPED_TRACE(c.what);
        viewer.trace.clear();
        tool->makes = c.makes;
        tool->succeeds = c.succeeds;
        tool->handler = c.withHandler ? &handler : nullptr;
        viewer.finishes = c.viewerFinishes;
        EXPECT_EQ(viewer.onMouseDown(UPoint(5, 5)), c.result);
        EXPECT_EQ(viewer.trace, c.trace);
    }
    // One handler serves all cases, so the count also shows that the cases without it didn't call
    // it.
    EXPECT_EQ(handler.calls, 1);
    // The viewer is a local and the tool has a reference of the test's own, so the two are parted
    // before the release.
    viewer.setTool(nullptr);
    tool->release();
}

TEST(ViewerPress, ANestedViewerUnderThePointMayNotSupplyOne)
{
    // The default of a nested viewer supplies none, so the outer viewer's tool makes it.
    ObjectViewer outer(URect(0, 0, 100, 100));
    auto* inner = new ObjectViewer(URect(10, 10, 50, 50));
    outer.addView(inner);
    auto* tool = new ScriptedTool;
    outer.setTool(tool);
    // The point lies in the inner viewer, which is asked and gives nothing. Null here tells the
    // outer viewer to turn to the tool.
    EXPECT_EQ(outer.findManipulator(tool, UPoint(20, 20)), nullptr);
    EXPECT_TRUE(outer.onMouseDown(UPoint(20, 20)));
    // Found in the outer viewer's trace, so the manipulator was made for the outer viewer and not
    // for the nested one.
    EXPECT_EQ(outer.trace.front(), "manipulate");
    outer.setTool(nullptr);
    tool->release();
}

TEST_F(SelectTool, TheToolFollowsTheModifierKeysWhileThePointerIsOver)
{
    // Shift is down before the pointer arrives, so entering has to read the present modifiers and
    // not wait for a key event. It stays down to the end; TearDown lets it go.
    platform::injectKeyState(platform::VK_SHIFT, true);
    controller->updateModifiers();
    const UPoint s = screen(30, 30);
    platform::setCursorPos({s.x, s.y});
    viewer->onMouseEnter(UPoint(30, 30));
    EXPECT_EQ(tool->getModifiers(), 1);
    UKeyCode control;
    control.code = 55;
    viewer->onKeyDown(control);
    // The Shift bit 1 together with the bit 4 that this key adds; letting the key go takes only
    // the 4 away again.
    EXPECT_EQ(tool->getModifiers(), 5);
    viewer->onKeyUp(control);
    EXPECT_EQ(tool->getModifiers(), 1);
    viewer->onMouseExit();
    // Leaving resets the tool to no modifiers although Shift is still held.
    EXPECT_EQ(tool->getModifiers(), 0);
}

} // namespace tooltest
