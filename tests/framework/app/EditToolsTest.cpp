// Tool selection of edit controllers, with test tools: the tool list of all
// units (one tool per class, hidden tools counted), the "Tool" commands and
// their answers, modes that step when a tool is chosen again and that every
// viewer's copy follows, the stored tool state, and the tools' context-menu
// entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GEditController.h"
#include "framework/app/GSelection.h"
#include "framework/app/GTool.h"
#include "framework/app/GViewer.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UMenu.h"

namespace edittoolstest {

// Two modes (tags 10 and 20).
class ModeTool : public GTool
{
    // The class name given here is what getClassName() returns and what the checks compare, for
    // example "ModeTool".
    CM_DECLARE_CLASS(ModeTool, GTool)
public:
    ModeTool()
    {
        // The order of these calls gives the option indices 0 and 1, while 10 and 20 are the tags.
        // getOptionIndex() and getToolMode() answer with the index, getCurrentOption() with the
        // tag.
        addOption("Fine", 10, nullptr, nullptr);
        addOption("Coarse", 20, nullptr, nullptr);
    }
    ModeTool(const ModeTool& other) = default;
    // The name serves as a "Tool" command and as the key of the stored mode; the title is what the
    // context menu shows.
    const char* getName() override { return "Select"; }
    const char* getTitle() override { return "Selection"; }
};

// Has no options, so its mode reads as -1. The selection kind can be set from outside for the last
// test.
class PlainTool : public GTool
{
    CM_DECLARE_CLASS(PlainTool, GTool)
public:
    PlainTool() = default;
    PlainTool(const PlainTool& other) = default;
    const char* getName() override { return "Draw"; }
    const char* getTitle() override { return "Drawing"; }
    int32_t getSelectionKind() override { return kind; }
    int32_t kind = 0;
};

class HiddenTool : public GTool
{
    CM_DECLARE_CLASS(HiddenTool, GTool)
public:
    // Hidden tools count when stepping through the list and can be selected by index or class, but
    // they get no menu entry and are not restored as the selected tool.
    HiddenTool() { setFlags(kHidden); }
    HiddenTool(const HiddenTool& other) = default;
    const char* getName() override { return "Secret"; }
};

// A unit with the three test tools, in that order.
GEditUnitController* toolUnit()
{
    auto* unit = new GEditUnitController;
    unit->addTool(new ModeTool);
    unit->addTool(new PlainTool);
    unit->addTool(new HiddenTool);
    return unit;
}

// Wraps a "Tool" command in a message and returns the controller's answer. The false leaves the
// reference to the action with this function, so it is released here, after notify() has used it.
int32_t send(GEditController& c, const char* message, const char* name)
{
    auto* action = new GAction("Tool", name);
    FMessage m(message);
    m.setObjectAttribute("Action", action, false);
    const int32_t answer = c.notify(m);
    action->release();
    return answer;
}

const char* currentClass(GEditController& c)
{
    GTool* tool = c.getUnit(0)->getTool();
    return tool ? tool->getClassName() : "-";
}

// The list has indices 0 to 2. "Next Tool" from 2 wraps to 0, and "Previous Tool" from 0 wraps to
// 2. Numbered commands count from one, so "Tool 5" means index 4 and is cut to 2, while "Tool 11"
// is refused. "CanInterpret" answers without changing the tool or its mode.
TEST(EditTools, ToolCommandsChooseByTheListWithHiddenTools)
{
    struct Case
    {
        int32_t start;
        const char* message;
        const char* command;
        int32_t answer;
        int32_t index;    // afterwards
        int32_t modeTool; // option index of the mode tool afterwards
    } cases[] = {
        {0, "Interpret", "Next Tool", 1, 1, 0},
        {2, "Interpret", "Next Tool", 1, 0, 0},     // the hidden last one counts
        {0, "Interpret", "Previous Tool", 1, 2, 0},
        {0, "Interpret", "Tool 2", 1, 1, 0},
        {0, "Interpret", "Tool 5", 1, 2, 0},        // clamped to the last
        {0, "Interpret", "Tool 11", 0, 0, 0},
        {1, "Interpret", "Select", 1, 0, 0},        // a tool's name
        {0, "Interpret", "Select", 1, 0, 1},        // chosen again: next mode
        {0, "Interpret", "Nothing", 0, 0, 0},
        {0, "CanInterpret", "Nothing", 0, 0, 0},
        {0, "CanInterpret", "Next Tool", 1, 0, 0},
        {0, "CanInterpret", "Tool 3", 1, 0, 0},
        {0, "CanInterpret", "Popup Tools", 1, 0, 0}, // offered, but nothing opens
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.message) + " " + k.command);
        // A new controller for each row, so that a mode stepped in one case does not carry over
        // into the next.
        GEditController c;
        c.setFlags(GEditController::kNoProcessor);
        c.addUnit(toolUnit());
        EXPECT_EQ(c.getToolIndexValue()->getMax(), 2);
        EXPECT_STREQ(currentClass(c), "ModeTool") << "adding a unit installs the first tool";
        // Setting the index that is already current does not step the mode, unlike a command that
        // chooses the tool again. Rows starting at 0 rely on this.
        c.setToolIndex(k.start);
        EXPECT_EQ(send(c, k.message, k.command), k.answer);
        EXPECT_EQ(c.getToolIndexValue()->getValue(), k.index);
        CmLinkedList tools;
        c.collectTools(tools);
        EXPECT_EQ(static_cast<GTool*>(tools.at(0))->getOptionIndex(), k.modeTool);
        // The unit uses the very object from the list; copies are made for viewers.
        EXPECT_EQ(c.getUnit(0)->getTool(), tools.at(k.index));
    }
}

TEST(EditTools, ModesWrapAndAToolWithoutOptionsKeepsItsMode)
{
    GEditController c;
    auto* unit = new GEditUnitController;
    unit->addTool(new PlainTool);
    c.addUnit(unit);
    // With a single tool the next one is the same tool, so the command succeeds but finds no mode
    // to step.
    EXPECT_EQ(send(c, "Interpret", "Next Tool"), 1) << "one tool: chosen again";
    EXPECT_EQ(c.getToolMode(), -1);

    GEditController m;
    m.addUnit(toolUnit());
    EXPECT_EQ(m.getToolMode(), 0);
    // "Tool 1" is already current, so the mode goes from 0 to 1. The second call passes the last
    // of the two modes and returns to 0.
    send(m, "Interpret", "Tool 1");
    EXPECT_EQ(m.getToolMode(), 1);
    send(m, "Interpret", "Tool 1");
    EXPECT_EQ(m.getToolMode(), 0);
    m.setToolMode(1);
    EXPECT_EQ(m.getToolMode(), 1);
}

TEST(EditTools, UnitsShareOneListAndViewersFollowTheirCopies)
{
    GEditController c;
    GEditUnitController* first = toolUnit();
    GEditUnitController* second = toolUnit();
    // The two units now hold 3 + 4 = 7 tools, but the shared list counts each class once and stays
    // at 3.
    second->addTool(new ModeTool); // a second of a class already listed
    auto* v1 = new GViewer(URect(0, 0, 10, 10), nullptr);
    auto* v2 = new GViewer(URect(0, 0, 10, 10), nullptr);
    auto* plain = new GViewer(URect(0, 0, 10, 10), nullptr);
    v1->setViewerFlags(GViewer::kTakesUnitTools);
    v2->setViewerFlags(GViewer::kTakesUnitTools);
    // This viewer is in its unit before the unit joins the controller, while v2 is added
    // afterwards. Both orders must end with a copy of the current tool.
    first->addViewer(v1);
    first->addViewer(plain);
    c.addUnit(first);
    c.addUnit(second);
    second->addViewer(v2); // joins later: gets a copy at once

    CmLinkedList tools;
    c.collectTools(tools);
    EXPECT_EQ(tools.count(), 3);
    EXPECT_FALSE(c.hasToolChoice() == false);
    ASSERT_NE(v1->getTool(), nullptr);
    EXPECT_NE(v1->getTool(), first->getTool()) << "a copy of its own";
    EXPECT_STREQ(v2->getTool()->getClassName(), "ModeTool");
    EXPECT_EQ(plain->getTool(), nullptr) << "it does not take the unit's tools";
    // Each copy is tied to the viewer that got it, which is why viewers cannot share the unit's
    // tool object.
    EXPECT_EQ(v1->getTool()->getViewer(), v1);

    send(c, "Interpret", "Select"); // chosen again: the mode steps everywhere
    // 20 is the tag of the second option, so the copies have moved from index 0 to index 1 along
    // with the unit's tool.
    EXPECT_EQ(v1->getTool()->getCurrentOption(), 20);
    EXPECT_EQ(v2->getTool()->getCurrentOption(), 20);

    FMessage select("Select Tool");
    // This index counts from zero, so 1 means the drawing tool, the same one that the command
    // "Tool 2" chooses.
    select.setIntAttribute("Index", 1);
    EXPECT_EQ(c.notify(select), 1);
    EXPECT_STREQ(v1->getTool()->getClassName(), "PlainTool");
    EXPECT_STREQ(v2->getTool()->getClassName(), "PlainTool");
    c.selectToolOfClass("HiddenTool");
    EXPECT_EQ(c.getToolIndexValue()->getValue(), 2);
    v1->release();
    v2->release();
    plain->release();
}

TEST(EditTools, StoredStateRestoresModesAndNeverAHiddenTool)
{
    GEditController c;
    c.addUnit(toolUnit());
    FAttributes none;
    EXPECT_FALSE(GEditController().storeToolState(none)) << "no tools";
    // The first tool is already current, so this steps its mode to 1. Moving to index 1 afterwards
    // shows that the mode of a tool no longer selected is stored too.
    send(c, "Interpret", "Tool 1"); // mode 1
    c.setToolIndex(1);
    FAttributes stored;
    EXPECT_TRUE(c.storeToolState(stored));
    EXPECT_EQ(stored.getInt64Value("SelectedToolIndex"), 1);
    // Each mode is stored under its tool's name; a tool without options stores -1.
    EXPECT_EQ(stored.getInt64Value("Select"), 1);
    EXPECT_EQ(stored.getInt64Value("Draw"), -1);

    struct
    {
        int64_t index;
        int32_t expected;
    } cases[] = {{1, 1}, {-1, 0}, {3, 0}, {2, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.index);
        GEditController r;
        r.addUnit(toolUnit());
        FAttributes a;
        // Without "SelectedToolIndex" the restore reports failure, so a caller can tell missing
        // state from a stored index that had to be replaced.
        EXPECT_FALSE(r.restoreToolState(a)) << "without a stored index";
        a.setInt("SelectedToolIndex", k.index);
        a.setInt("Select", 1);
        EXPECT_TRUE(r.restoreToolState(a));
        EXPECT_EQ(r.getToolIndexValue()->getValue(), k.expected);
        CmLinkedList tools;
        r.collectTools(tools);
        // The mode is restored even when the stored index was turned down.
        EXPECT_EQ(static_cast<GTool*>(tools.at(0))->getOptionIndex(), 1);
    }
}

TEST(EditTools, ContextMenuListsTheVisibleTools)
{
    GEditController c;
    c.addUnit(toolUnit());
    auto* menu = new UContextMenu("Popup Menu", nullptr);
    c.addToolCommands(menu);
    std::vector<std::string> titles;
    for (int32_t i = 0, n = menu->getMenu()->countEntries(); i < n; ++i)
        titles.push_back(menu->getMenu()->getItem(i)->getTitle());
    // The entries keep the order of the tool list and show titles, not names; the hidden tool has
    // none.
    EXPECT_EQ(titles, (std::vector<std::string>{"Selection", "Drawing"}));
    menu->release();

    GEditController single;
    auto* unit = new GEditUnitController;
    // Two modes do not make a choice of tools: what counts is the number of tools, which is one
    // here.
    unit->addTool(new ModeTool);
    single.addUnit(unit);
    auto* empty = new UContextMenu("Popup Menu", nullptr);
    single.addToolCommands(empty);
    EXPECT_EQ(empty->countItems(), 0) << "one tool gives no entries";
    EXPECT_FALSE(single.hasToolChoice());
    empty->release();
}

TEST(EditTools, AToolOfAnotherKindReplacesTheSelection)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        auto* viewer = new GViewer(URect(0, 0, 10, 10), nullptr);
        // With the flag set, the viewer keeps its selection object although the new tool works
        // with another kind; without it, the object is replaced.
        viewer->setViewerFlag(GViewer::kKeepSelection, keep);
        // Held, so that a new selection cannot take the old one's address.
        GSelection* before = viewer->getSelection();
        before->addRef();
        auto* tool = new PlainTool;
        tool->kind = 2; // shares no bit with the list selection's kind 1
        viewer->setTool(tool);
        EXPECT_EQ(viewer->getSelection() == before, keep);
        // Released only after the comparison, as the extra reference is what keeps the old address
        // from being used again.
        before->release();
        EXPECT_EQ(viewer->getTool(), tool);
        EXPECT_TRUE(viewer->isFocusable());
        tool->release();
        viewer->release();
    }
}

} // namespace edittoolstest
