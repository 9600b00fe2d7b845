/*
 * Runs an editor: a controller passes messages, tools and window set-up to its units, and a unit
 * passes them on to its viewers. notify() is the main path; it tries the window's own values,
 * menus, tool and history commands, and then the units, active one first. Answers above 0 mean
 * handled, -1 refused, 0 unknown, and 2 from a unit asks the controller to run the action through
 * its processor. The tool choice is a position in the list collectTools() builds; a change of that
 * value comes back through update(), which gives the tool to the units, and they give clones to
 * their viewers.
 */
#include "framework/app/GEditController.h"

#include <string>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GPreference.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/GTool.h"
#include "framework/app/GToolButton.h"
#include "framework/app/GViewer.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/URadioGroup.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UWindow.h"

namespace {

// The answers of a chain of units or viewers: an answer of 1 or -1 ends it
// until one answered 2; after that the rest are told but not heard.
class AnswerChain
{
public:
    // True when the chain ends with this answer.
    bool take(int32_t answer)
    {
        // Answers 0, 2, 1 give the result 2: the third party is still called, but its 1 neither
        // ends the chain nor replaces the stored answer.
        if (prepared)
            return false;
        // Before a 2 the latest answer wins, so a chain answering 0 throughout results in 0, as
        // does a chain with nobody in it.
        value = answer;
        prepared = answer == 2;
        return answer == 1 || answer == -1;
    }
    bool isPrepared() const { return prepared; }
    int32_t result() const { return value; }

private:
    int32_t value = 0;
    bool prepared = false;
};

GAction* actionOf(FMessage& message) { return cmCast<GAction>(message.getObjectAttribute("Action")); }

} // namespace

// ---- GEditUnitController ----

GEditUnitController::GEditUnitController()
{
    // Viewers are shared with whoever else holds them, while the tools added to the unit belong to
    // the list. The copy constructor sets the same two modes, since it starts with empty lists and
    // takes over no viewers or tools.
    viewers.setOwnership(CmContainer::kShared);
    tools.setOwnership(CmContainer::kOwned);
}

GEditUnitController::GEditUnitController(const GEditUnitController& other) : CmObject(other)
{
    viewers.setOwnership(CmContainer::kShared);
    tools.setOwnership(CmContainer::kOwned);
}

GEditUnitController::~GEditUnitController()
{
    // The unit's own hold on the current tool goes first. The viewers may outlive the unit, so
    // their back pointers are cleared before the list lets go of them.
    if (tool)
        tool->release();
    for (int32_t i = 0, n = viewers.count(); i < n; ++i)
        static_cast<GViewer*>(viewers.at(i))->setEditUnit(nullptr);
    viewers.removeAll();
    tools.removeAll();
}

void GEditUnitController::addTool(GTool* value)
{
    if (value)
        tools.add(value);
}

namespace {

// A copy of the tool of its own for a viewer.
void installCopy(GViewer* viewer, GTool* tool)
{
    // A clone per viewer lets several viewers work with the same kind of tool without sharing its
    // state. The clone's first reference is released right after setTool(), so the copy lives on
    // through the viewer. Without a tool the viewer is given null, which takes its present tool
    // away.
    auto* copy = tool ? static_cast<GTool*>(tool->clone()) : nullptr;
    viewer->setTool(copy);
    if (copy)
        copy->release();
}

} // namespace

// The unit keeps the tool it is given as the master and hands clones to the viewers that carry
// kTakesUnitTools; other viewers keep what they have. The copies are renewed even when the master
// stays the same.
void GEditUnitController::setTool(GTool* value)
{
    if (value != tool) {
        GTool* old = tool;
        // The new tool is held before the old one is released, so something reachable only through
        // the old tool cannot vanish in between.
        tool = cmHold(value);
        if (old)
            old->release();
    }
    for (int32_t i = 0, n = viewers.count(); i < n; ++i)
        if (auto* viewer = static_cast<GViewer*>(viewers.at(i)); viewer->getFlags() & GViewer::kTakesUnitTools)
            installCopy(viewer, tool);
}

// Sends the message along the unit's viewers, focus viewer first, and joins their answers with
// AnswerChain. "ContextMenu" and "Idle" are answered here and do not reach the viewers.
int32_t GEditUnitController::notify(FMessage& message)
{
    if (message.isNamed("ContextMenu"))
        return 0;
    if (message.isNamed("Idle"))
        return 1;
    // Held, so that a viewer leaving the unit while it answers stays valid.
    CmLinkedList chain;
    // The chain is a separate list, so viewers may be added, removed or reordered by an answer
    // without disturbing the loop below.
    chain.setOwnership(CmContainer::kShared);
    GViewer* focus = getFocusViewer();
    if (focus)
        chain.add(focus);
    // The focus viewer is already at the head of the chain, so it is left out here; otherwise it
    // would be told twice.
    for (int32_t i = 0, n = viewers.count(); i < n; ++i)
        if (viewers.at(i) != focus)
            chain.add(viewers.at(i));
    AnswerChain answers;
    for (int32_t i = 0, n = chain.count(); i < n; ++i)
        if (answers.take(static_cast<GViewer*>(chain.at(i))->notify(message)))
            break;
    return answers.result();
}

void GEditUnitController::update(CmObject* sender, int32_t code)
{
    for (int32_t i = 0, n = viewers.count(); i < n; ++i)
        viewers.at(i)->update(sender, code);
}

// The default state name is the class name, so units of the same class share the defaults that
// getStateDefaults() looks up.
bool GEditUnitController::getStateName(FString& name, int32_t& number)
{
    name.assign(getClassName());
    number = 0;
    return true;
}

// The flag is ignored: on gaining as well as on losing the active place, the unit writes its title
// to the controller's window, provided it has one to give.
void GEditUnitController::setActive(bool)
{
    if (!controller)
        return;
    UWindow* window = controller->findWindow();
    FString title;
    if (window && getWindowTitle(title))
        window->setTitle(title);
}

// False also when the unit is already the active one, since activateUnit() reports a change and
// not a state.
bool GEditUnitController::activate() { return controller && controller->activateUnit(this); }

bool GEditUnitController::isActive() const { return controller && controller->getActiveUnit() == this; }

// Position in the list decides who gets the focus, because getFocusViewer() takes the first viewer
// able to have it. An index of 0 needs no move, and -1 means that the viewer is not of this unit.
void GEditUnitController::bringViewerToFront(GViewer* viewer)
{
    const int32_t index = viewers.indexOf(viewer);
    if (index <= 0)
        return;
    // The list may hold the last reference, so the viewer is held here across its removal and
    // reinsertion.
    releaseObjectPointer hold(cmHold(static_cast<CmObject*>(viewer)));
    viewers.remove(viewer);
    viewers.insertAt(0, viewer);
}

// Null and a viewer already in the list are ignored, so a viewer is listed once and its back
// pointer matches the list.
void GEditUnitController::addViewer(GViewer* viewer)
{
    if (!viewer || viewers.indexOf(viewer) >= 0)
        return;
    viewers.add(viewer);
    viewer->setEditUnit(this);
    // Without a unit tool the viewer keeps the one it brought along, unlike in setTool(), where
    // null is passed on.
    if (tool && (viewer->getFlags() & GViewer::kTakesUnitTools))
        installCopy(viewer, tool);
}

void GEditUnitController::removeViewer(GViewer* viewer)
{
    if (!viewer || viewers.indexOf(viewer) < 0)
        return;
    // The viewer is still needed after the list has dropped its reference, for clearing the back
    // pointer.
    releaseObjectPointer hold(cmHold(static_cast<CmObject*>(viewer)));
    viewers.remove(viewer);
    viewer->setEditUnit(nullptr);
}

GViewer* GEditUnitController::getViewer(int32_t index) const
{
    return index >= 0 && index < viewers.count() ? static_cast<GViewer*>(viewers.at(index)) : nullptr;
}

// Takes the first viewer in list order that can have the focus, or null when none can. This is
// about ability and order; no viewer is asked whether it has the focus at the moment.
GViewer* GEditUnitController::getFocusViewer() const
{
    for (int32_t i = 0, n = viewers.count(); i < n; ++i)
        if (auto* viewer = static_cast<GViewer*>(viewers.at(i)); viewer->canTakeFocus())
            return viewer;
    return nullptr;
}

bool GEditUnitController::invalidateViewers()
{
    for (int32_t i = 0, n = viewers.count(); i < n; ++i)
        static_cast<GViewer*>(viewers.at(i))->invalidate();
    return true;
}

namespace {

// The point of one viewer at the same screen position in another.
UPoint pointInViewer(const UPoint& p, GViewer* from, GViewer* to)
{
    // Goes through screen coordinates: with origins (100, 50) and (300, 50), the point (220, 10)
    // of the first viewer lies at (320, 60) on the screen and is (20, 10) in the second.
    UPoint fromOrigin, toOrigin;
    from->getScreenPosition(fromOrigin);
    to->getScreenPosition(toOrigin);
    return UPoint(p.x + fromOrigin.x - toOrigin.x, p.y + fromOrigin.y - toOrigin.y);
}

} // namespace

// The three cross hair methods repeat one viewer's cross hair in its siblings. The viewer that
// reports it is skipped, as it has already dealt with its own.
void GEditUnitController::crossHairShown(const UPoint& p, CmObject* object, GViewer* viewer)
{
    for (int32_t i = 0, n = viewers.count(); i < n; ++i)
        if (auto* other = static_cast<GViewer*>(viewers.at(i)); other != viewer)
            other->showCrossHair(pointInViewer(p, viewer, other), object, true, true);
}

void GEditUnitController::crossHairMoved(const UPoint& p, CmObject* object, GViewer* viewer)
{
    for (int32_t i = 0, n = viewers.count(); i < n; ++i)
        if (auto* other = static_cast<GViewer*>(viewers.at(i)); other != viewer)
            other->updateCrossHair(pointInViewer(p, viewer, other), object, true);
}

void GEditUnitController::crossHairRemoved(GViewer* viewer)
{
    for (int32_t i = 0, n = viewers.count(); i < n; ++i)
        if (auto* other = static_cast<GViewer*>(viewers.at(i)); other != viewer)
            other->dropCrossHair(true);
}

// The unit's own view is asked first; while that is missing or not in a window, the focus viewer's
// window serves instead.
UWindow* GEditUnitController::getWindow() const
{
    if (view)
        if (UWindow* window = view->getWindow())
            return window;
    GViewer* focus = getFocusViewer();
    return focus ? focus->getWindow() : nullptr;
}

// Returns null when the unit gives no state name. The number that comes with the name plays no
// part in the lookup.
FDefaults* GEditUnitController::getStateDefaults()
{
    FString name;
    int32_t number = 0;
    if (!getStateName(name, number))
        return nullptr;
    return getDefaults(name.text());
}

// ---- GEditController ----

GEditController::GEditController() : toolIndex(new UIntValue(0, 0))
{
    // Makes the controller the target of its tool index, so a new value arrives in update()
    // whether a tool button, a command or a restored state set it.
    toolIndex->setTarget(this, kToolIndexTag, false);
    windowController.setOwner(&face);
    units.setOwnership(CmContainer::kOwned);
}

// The copy shares the processor and the flags, but gets a tool index of its own, so that choosing
// a tool in one editor leaves the other alone. The units are not copied; they have to be added to
// the copy.
GEditController::GEditController(const GEditController& other)
    : CmObject(other), processor(cmHold(other.processor)), toolIndex(new UIntValue(0, 0)), flags(other.flags)
{
    toolIndex->setTarget(this, kToolIndexTag, false);
    windowController.setOwner(&face);
    units.setOwnership(CmContainer::kOwned);
}

// Shared by all controllers. The preference made in registerPopupToolboxPreference() works on this
// variable through its address, and handleRightClick() reads it.
bool GEditController::popupToolbox = false;
// True while handleRightClick() tries to open a context menu; notify() then refuses "ContextMenu".
bool GEditController::rightClickMenu = false;

GEditController::~GEditController()
{
    // A posted "Select Tool" must not reach a controller that is gone.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    if (processor)
        processor->release();
    // Views such as the tool group are given the same value and may hold it longer than the
    // controller lives. Taking the target away first keeps a later change from calling into a
    // destroyed controller.
    toolIndex->setTarget(nullptr, 0, false);
    toolIndex->release();
    // The units go without being told.
    units.removeAll();
}

GEditUnitController* GEditController::getUnit(int32_t index) const
{
    return index >= 0 && index < units.count() ? static_cast<GEditUnitController*>(units.at(index)) : nullptr;
}

// The controller's own processor goes before the application's default one. Callers must expect
// null, which kNoProcessor brings about even if a processor has been set.
GActionProcessorBase* GEditController::getActionProcessor()
{
    if (flags & kNoProcessor)
        return nullptr;
    return processor ? processor : GActionProcessor::defaultProcessor;
}

void GEditController::setActionProcessor(GActionProcessorBase* value)
{
    if (value == processor)
        return;
    if (processor)
        processor->release();
    // Stored without a further hold, although the destructor releases it: the caller's reference
    // passes to the controller.
    processor = value;
}

// False for null and for a unit that is already in the list. An added unit belongs to the
// controller's list.
bool GEditController::addUnit(GEditUnitController* unit)
{
    if (!unit || units.indexOf(unit) >= 0)
        return false;
    units.add(unit);
    unit->setEditController(this);
    // The first unit becomes the active one directly, without a setActive() call; later units have
    // to go through activateUnit().
    if (units.count() == 1)
        activeUnit = unit;
    // The new unit may bring tools, which changes the numbering behind the index. Starting again
    // at 0 also hands the first tool to the units, the new one included.
    resetToolIndex();
    return true;
}

bool GEditController::removeUnit(GEditUnitController* unit)
{
    if (!unit || units.indexOf(unit) < 0)
        return false;
    // The unit is detached while the list still keeps it alive; after the removal below the
    // pointer may no longer be valid.
    unit->setEditController(nullptr);
    const bool wasActive = unit == activeUnit;
    if (wasActive)
        activeUnit = nullptr;
    units.remove(unit);
    // The first remaining unit takes over, without a setActive() call. When none is left,
    // getUnit(0) gives null and there is no active unit.
    if (wasActive)
        activeUnit = getUnit(0);
    return true;
}

// False means that nothing changed: no unit, the unit already active, or one this controller does
// not have.
bool GEditController::activateUnit(GEditUnitController* unit)
{
    if (!unit || unit == activeUnit || units.indexOf(unit) < 0)
        return false;
    if (activeUnit)
        activeUnit->setActive(false);
    // Set before the unit is told, so that isActive() is already true inside its setActive().
    activeUnit = unit;
    unit->setActive(true);
    return true;
}

void GEditController::resetToolIndex()
{
    CmLinkedList list;
    collectTools(list);
    // The index runs from 0 to count - 1: three tools give a maximum of 2. An empty list gets 0 as
    // well, and update() then finds no tool to select.
    toolIndex->setMax(list.count() > 0 ? list.count() - 1 : 0);
    // Told even when it was 0 already, so that the first tool is installed.
    toolIndex->updateValue(0);
}

// Builds the numbering that the tool index, the tool group, the tool commands and the stored state
// share. Tools of the same class count once, represented by the first found: units with the tools
// A, B and B, C give A, B, C, with B taken from the first unit. Adding or reordering tools
// therefore changes what an index stands for.
void GEditController::collectTools(CmContainer& out) const
{
    for (int32_t u = 0, nu = units.count(); u < nu; ++u) {
        const CmLinkedList& tools = getUnit(u)->getTools();
        for (int32_t t = 0, nt = tools.count(); t < nt; ++t) {
            CmObject* tool = tools.at(t);
            bool known = false;
            for (int32_t k = 0, nk = out.count(); k < nk && !known; ++k)
                known = cmNameEquals(out.at(k)->getClassName(), tool->getClassName());
            if (!known)
                out.add(tool);
        }
    }
}

// selectTool() gives the units the same tool, so the first unit that has one can speak for the
// others. This is the master tool and not a viewer's copy.
GTool* GEditController::getCurrentTool() const
{
    for (int32_t i = 0, n = units.count(); i < n; ++i)
        if (GTool* tool = getUnit(i)->getTool())
            return tool;
    return nullptr;
}

// Looks at units one by one, not at the combined list: two units with a single tool each offer no
// choice, even if the tools differ.
bool GEditController::hasToolChoice() const
{
    for (int32_t i = 0, n = units.count(); i < n; ++i)
        if (getUnit(i)->getTools().count() > 1)
            return true;
    return false;
}

void GEditController::selectTool(GTool* tool)
{
    for (int32_t i = 0, n = units.count(); i < n; ++i)
        getUnit(i)->setTool(tool);
    updateToolCursor();
}

// An unchanged index does nothing here. Code that needs the tool installed again calls
// updateValue() itself, as resetToolIndex() does.
void GEditController::setToolIndex(int32_t index)
{
    if (toolIndex->getValue() != index)
        toolIndex->updateValue(index);
}

// An unknown class leaves the present choice as it is.
void GEditController::selectToolOfClass(const char* className)
{
    CmLinkedList list;
    collectTools(list);
    for (int32_t i = 0, n = list.count(); i < n; ++i)
        if (cmNameEquals(list.at(i)->getClassName(), className)) {
            setToolIndex(i);
            return;
        }
}

int32_t GEditController::getToolMode()
{
    GTool* tool = getCurrentTool();
    return tool ? tool->getOptionIndex() : 0;
}

void GEditController::setToolMode(int32_t index)
{
    GTool* tool = getCurrentTool();
    if (!tool || tool->getOptionIndex() == index)
        return;
    // This changes the master tool; the update() call after it carries the mode to the viewers'
    // copies.
    tool->selectOptionByIndex(index);
    update(tool, 1);
}

// Answers both "can this tool command run" and "run it"; with checkOnly it returns before anything
// changes. False means that the command is not about tools known here, and notify() then offers it
// to the units.
bool GEditController::handleToolCommand(GAction* action, bool checkOnly)
{
    CmLinkedList list;
    collectTools(list);
    GTool* current = getCurrentTool();
    if (!action || list.count() == 0 || !current)
        return false;
    // The current tool's place is found by class name, because the list may hold another unit's
    // tool of the same class in its stead.
    int32_t position = -1;
    for (int32_t i = 0, n = list.count(); i < n && position < 0; ++i)
        if (cmNameEquals(list.at(i)->getClassName(), current->getClassName()))
            position = i;
    if (position < 0)
        return false;
    const FString& name = action->getName();
    const int32_t count = list.count();
    int32_t index = -1;
    if (name.equals("Next Tool") || name.equals("Previous Tool")) {
        if (checkOnly)
            return true;
        // Both ways wrap around. With three tools, next from 2 is 3 % 3 = 0, and previous from 0
        // is (0 + 3 - 1) % 3 = 2; adding count keeps the left side from becoming negative.
        index = name.equals("Next Tool") ? (position + 1) % count : (position + count - 1) % count;
    } else {
        // The numbered names count from 1 and the list from 0, so "Tool 1" means index 0. They are
        // tried before the tools' own names and win over a tool that is named alike.
        for (int32_t k = 1; k <= 10 && index < 0; ++k) {
            const std::string numbered = "Tool " + std::to_string(k);
            if (name.equals(numbered.c_str()))
                index = k - 1;
        }
        for (int32_t i = 0; i < count && index < 0; ++i) {
            const char* toolName = static_cast<GTool*>(list.at(i))->getName();
            if (toolName && name.equals(toolName))
                index = i;
        }
    }
    if (index < 0)
        return false;
    if (checkOnly)
        return true;
    // With a single tool "Next Tool" ends here as well, since (0 + 1) % 1 is 0 again, and so steps
    // through that tool's modes.
    if (index == position) {
        // Chosen again: the tool steps to its next mode.
        const int32_t options = current->countOptions();
        if (options > 0) {
            // After the last mode comes the first: of three modes, 2 leads to 3, which is out of
            // range and becomes 0.
            const int32_t next = current->getOptionIndex() + 1;
            current->selectOptionByIndex(next >= options ? 0 : next);
        }
        update(current, 1);
    } else {
        toolIndex->updateValue(index);
    }
    return true;
}

// Saves the mode of each named tool under the tool's name, hidden ones included, and the chosen
// index beside them. Tools without a name are passed over.
bool GEditController::storeToolState(FAttributes& attributes)
{
    CmLinkedList list;
    collectTools(list);
    if (list.count() == 0)
        return false;
    for (int32_t i = 0, n = list.count(); i < n; ++i) {
        auto* tool = static_cast<GTool*>(list.at(i));
        if (const char* name = tool->getName())
            attributes.setInt(name, tool->getOptionIndex());
    }
    attributes.setInt("SelectedToolIndex", toolIndex->getValue());
    return true;
}

// Without a stored index nothing is restored, not even modes. Otherwise the tool is selected
// first, which gives the viewers their copies, and a differing mode is then carried to them by
// update().
bool GEditController::restoreToolState(FAttributes& attributes)
{
    CmLinkedList list;
    collectTools(list);
    int64_t stored = 0;
    if (list.count() == 0 || !attributes.getInt64("SelectedToolIndex", stored))
        return false;
    // The tools may have changed since the state was saved, so an index out of range, or one that
    // now meets a hidden tool, falls back to 0. The range is tested first because the list is
    // asked for that position afterwards.
    if (stored < 0 || stored > toolIndex->getMax() || static_cast<GTool*>(list.at(int32_t(stored)))->isHidden())
        stored = 0;
    toolIndex->updateValue(int32_t(stored));
    for (int32_t i = 0, n = list.count(); i < n; ++i) {
        auto* tool = static_cast<GTool*>(list.at(i));
        int64_t mode = 0;
        const char* name = tool->getName();
        if (name && attributes.getInt64(name, mode) && mode != tool->getOptionIndex()) {
            tool->selectOptionByIndex(int32_t(mode));
            update(tool, 1);
        }
    }
    return true;
}

// Adds an entry per visible, named tool once there are at least two tools. The entries are
// commands of the category "Tool" with the tool's name, which handleToolCommand() recognises when
// they come back.
void GEditController::addToolCommands(UContextMenu* menu)
{
    CmLinkedList list;
    collectTools(list);
    if (!menu || list.count() < 2)
        return;
    for (int32_t i = 0, n = list.count(); i < n; ++i) {
        auto* tool = static_cast<GTool*>(list.at(i));
        if (!tool->isHidden() && tool->getName())
            menu->addCommand("Tool", tool->getName(), tool->getTitle(), -1, 0, tool->getIcon());
    }
}

// Makes a row of buttons that work on the shared tool index. A button is added for hidden tools
// too, as a button's position in the group has to match the tool's index in collectTools(). Null
// when there are no tools.
URadioGroup* GEditController::buildToolGroup(const URect& rect)
{
    CmLinkedList list;
    collectTools(list);
    if (list.count() == 0)
        return nullptr;
    UIWizard* wizard = UIWizard::getCurrent();
    auto* group = new URadioGroup(rect, FString(), toolIndex);
    int32_t placed = 0;
    for (int32_t i = 0, n = list.count(); i < n; ++i) {
        auto* tool = static_cast<GTool*>(list.at(i));
        // Tools with modes get a bitmap of their own. Without a wizard or its description the
        // bitmap is null, and getToolButtonRect() has to cope with that.
        const char* name = tool->countOptions() > 0 ? "bmOptionToolButton" : "bmToolButton";
        UBitmap* bitmap = wizard && wizard->hasDescription() ? wizard->getBitmap(name, 0) : nullptr;
        URect r;
        getToolButtonRect(bitmap, r);
        // A hidden tool keeps its place in the group's numbering but takes no room.
        if (tool->isHidden())
            r = URect();
        else
            r.offset(placed++ * r.getWidth(), 0);
        // The list belongs to the units, so a reference is added for the button.
        tool->addRef();
        auto* button = new GToolButton(r, bitmap, tool, 0, nullptr);
        if (tool->isHidden()) {
            // The switch takes its bitmap's size: a hidden tool's is taken back.
            button->setSize(URect(), false);
            button->hide();
        }
        group->addView(button);
    }
    group->autoSize(0, 0);
    return group;
}

void GEditController::openToolPopup(bool rightClick)
{
    // The popup holds itself until its window goes; one that found nothing to show goes at once.
    auto* popup = new GToolPopup(this, rightClick);
    if (!popup->isVisible())
        popup->destroy();
}

// Opens a menu or the tool popup on a right click, and returns 0 when the click is not meant for
// it, so that notify() passes it on.
int32_t GEditController::handleRightClick(FMessage& message)
{
    if (!hasToolChoice())
        return 0;
    UController* gui = UController::getInstance();
    const bool plain = !gui || gui->getModifiers() == 0;
    // With the preference on, a click without modifier keys opens the tools; with it off, a
    // modifier has to be held. Without a GUI controller the click counts as plain.
    if (plain != popupToolbox)
        return 0;
    // While this is set, notify() answers "ContextMenu" with -1 and adds no commands. The menu
    // then shows only if something else has filled it, and otherwise the tool popup takes its
    // place. It has to be reset afterwards, or ordinary context menus would be refused too.
    rightClickMenu = true;
    auto* menu = new UContextMenu("Popup Menu", cmCast<UWindow>(message.getObjectAttribute("Window")));
    const bool shown = menu->popup(cmCast<UView>(message.getObjectAttribute("MouseView")), false);
    menu->release();
    if (!shown)
        openToolPopup(true);
    rightClickMenu = false;
    return 1;
}

// Makes the choice available under Editing and Tools and stores it with the application's
// preferences. The path is a list of group names ended by null. False when no preference manager
// exists yet.
bool GEditController::registerPopupToolboxPreference()
{
    GPreferenceManager* manager = GPreferenceManager::getApplicationManager();
    if (!manager)
        return false;
    auto* preference = new GPrefBoolValue(translateText("Popup Toolbox on right Click"), &popupToolbox);
    preference->setStorage("GEditor", "Popup Toolbox");
    const char* path[] = {translateText("Editing"), translateText("Tools"), nullptr};
    return manager->addPreference(preference, path);
}

// Changes the cursor without waiting for the mouse to move, after a tool or its mode has changed.
// It searches for the first viewer with the mouse over its visible part and does nothing if there
// is none or it has no tool.
void GEditController::updateToolCursor()
{
    GViewer* found = nullptr;
    UPoint where;
    for (int32_t u = 0, nu = units.count(); u < nu && !found; ++u) {
        GEditUnitController* unit = getUnit(u);
        // Units without a view or a window have nothing on the screen to search.
        if (!unit->getView() || !unit->getWindow())
            continue;
        for (int32_t i = 0, n = unit->countViewers(); i < n && !found; ++i) {
            GViewer* viewer = unit->getViewer(i);
            URect visible;
            UPoint p;
            viewer->getMousePosition(p);
            if (viewer->getVisibleRect(visible) && visible.contains(p)) {
                found = viewer;
                where = p;
            }
        }
    }
    // The viewer's own copy is asked, not the unit's master tool, because the copy is the one that
    // handles the mouse there.
    GTool* tool = found ? found->getTool() : nullptr;
    if (!tool)
        return;
    if (UController* controller = UController::getInstance()) {
        // Takes over the tool's reference.
        controller->setCursor(tool->getCursor(where), found);
    }
    if (tool->isTypeOf("GSelectTool"))
        tool->setCursorMode(0);
    // A mouse move at the present place lets the viewer react as if the mouse had just arrived
    // with the new tool.
    found->onMouseMove(where);
}

bool GEditController::activate(bool state)
{
    for (int32_t i = 0, n = units.count(); i < n; ++i)
        getUnit(i)->windowActivated(state);
    return true;
}

// Creates the content first and then a window around it, sized by what the content turned out to
// be and not by the requested rectangle. Null when there is no content. The window is returned to
// the caller set up with controller, title, limits and settings name.
UWindow* GEditController::openWindow(const URect& rect, int32_t style)
{
    URect insets;
    UDocWindow::getFrameInsets(insets);
    const URect inner(rect.left + insets.left, rect.top + insets.top, rect.right - 2 * insets.right,
                      rect.bottom - 2 * insets.bottom);
    const UPoint position(rect.left + insets.left, rect.top + insets.top);
    UView* content = createContentView(URect(0, 0, inner.getWidth(), inner.getHeight()));
    if (!content)
        return nullptr;
    // Only a UBaseView has a style to contribute, and the cast is valid only after this type test.
    const int32_t contentStyle = content->isTypeOf("UBaseView") ? static_cast<UBaseView*>(content)->getStyle() : 0;
    FString title;
    if (!getWindowTitle(title))
        title = content->getName();
    auto* window =
        new UDocWindow(URect(position.x, position.y, position.x + content->getWidth(), position.y + content->getHeight()),
                       style | contentStyle, title);
    window->setController(&face);
    FString identifier;
    if (getWindowIdentifier(identifier))
        window->setIdentifier(identifier);
    content->setAttachment(UView::kAttachMask);
    window->addView(content);
    // getSizeLimits() reads the window's size from this rectangle and writes the limits back into
    // it, so it must be filled beforehand.
    URect limits = window->getSize();
    getSizeLimits(limits);
    window->setSizeLimits(limits);
    FString stateName;
    int32_t number = 0;
    if (getStateName(stateName, number))
        window->setSettingsName(stateName);
    return window;
}

// Builds the base view with the toolbar at the top and the frame view in the space below. Either
// part may be missing; without a toolbar the frame starts at 0.
UView* GEditController::createContentView(const URect& rect)
{
    FString title;
    getWindowTitle(title);
    auto* content = new UBaseView(rect, 0x31FF, title);
    content->setController(&face);
    int32_t top = 0;
    if (UView* toolbar = createToolbar()) {
        addToolbar(toolbar, content);
        // Read after addToolbar(), which may have changed the height: a toolbar that came without
        // one is 30 high by now.
        top = toolbar->getHeight();
    }
    if (UView* frame = createFrameView(URect(0, 0, rect.getWidth(), rect.getHeight()))) {
        URect r = frame->getSize();
        // Only the upper edge moves, so the frame gets lower instead of sliding down: in a content
        // view 400 high with a toolbar of 30 it covers 30 to 400.
        r.top = top;
        frame->setSize(r, false);
        frame->setAttachment(UView::kAttachMask);
        content->addView(frame);
    }
    return content;
}

// Finds the toolbar by the name addToolbar() gives it, among the direct children only. A toolbar
// nested deeper or renamed is not found.
UView* GEditController::findToolbar(UView* contentView)
{
    if (!contentView)
        return nullptr;
    for (UView* sub : contentView->getSubViews())
        if (sub->getName().equals("__Toolbar__"))
            return sub;
    return nullptr;
}

// Replaces the toolbar of a content view; null as the toolbar just removes the present one. False
// only when there is no content view.
bool GEditController::addToolbar(UView* toolbar, UView* contentView)
{
    if (!contentView)
        return false;
    // The old toolbar is released only once it has really left the view, as the view would
    // otherwise be left with a pointer to it.
    if (UView* old = findToolbar(contentView); old && contentView->removeViewLaidOut(old, 0, UView::kLayoutVertical | UView::kLayoutAfter))
        old->release();
    if (toolbar) {
        const int32_t height = toolbar->getHeight() > 0 ? toolbar->getHeight() : 30;
        toolbar->setSize(URect(0, 0, contentView->getWidth() - 1, height), false);
        toolbar->setAttachment(UView::kAttachLeft | UView::kAttachRight);
        toolbar->setName(FString("__Toolbar__"));
        contentView->addViewLaidOut(toolbar, 0, UView::kLayoutVertical | UView::kLayoutAfter);
    }
    return true;
}

// The default toolbar and frame come from the unit if there is exactly one. With several units
// there is no obvious choice, so both methods give null.
UView* GEditController::createToolbar() { return units.count() == 1 ? getUnit(0)->createToolbar() : nullptr; }

UView* GEditController::createFrameView(const URect& rect)
{
    if (units.count() != 1)
        return nullptr;
    GEditUnitController* unit = getUnit(0);
    UView* view = unit->createView(rect);
    if (view) {
        view->setAttachment(UView::kAttachMask);
        // The unit remembers its view, which getWindow() and updateToolCursor() depend on.
        unit->setView(view);
    }
    return view;
}

// Takes the window's size in and gives limits out in the same rectangle, whose four numbers are
// then minimum width, minimum height, maximum width and maximum height instead of edges.
bool GEditController::getSizeLimits(URect& rect)
{
    int32_t minimumWidth = 300;
    // A sound default whatever the window's place on the screen.
    int32_t minimumHeight = rect.getHeight() - 150;
    // A window 600 high gets a minimum of 450; one of 100 would get -50, which becomes 0.
    if (minimumHeight < 0)
        minimumHeight = 0;
    int32_t unitHeight = 0, unitWidth = 0;
    // The active unit's own minimum replaces both defaults. Note the order of the arguments:
    // height comes before width.
    if (activeUnit && activeUnit->getMinimumSize(unitHeight, unitWidth)) {
        minimumHeight = unitHeight;
        minimumWidth = unitWidth;
    }
    int32_t maximumWidth = 0, maximumHeight = 0;
    if (UDesktop* desktop = UDesktop::getInstance()) {
        const URect& screen = desktop->getScreenRect();
        // The limit is one and a half screens: 1920 by 1080 gives 2880 by 1620. Without a desktop
        // both maximums stay 0.
        maximumWidth = int32_t(screen.getWidth() * 1.5);
        maximumHeight = int32_t(screen.getHeight() * 1.5);
    }
    rect = URect(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    return true;
}

// Title, state name and identifier are those of the active unit; without one the answer is false
// and the text is left as it was.
bool GEditController::getWindowTitle(FString& title) { return activeUnit && activeUnit->getWindowTitle(title); }

bool GEditController::getStateName(FString& name, int32_t& number)
{
    return activeUnit && activeUnit->getStateName(name, number);
}

bool GEditController::getWindowIdentifier(FString& identifier)
{
    return activeUnit && activeUnit->getWindowIdentifier(identifier);
}

void GEditController::updateWindowTitle()
{
    FString title;
    if (!getWindowTitle(title))
        return;
    UWindow* window = findWindow();
    if (!window)
        return;
    // The window may belong to another controller in which this editor is only a part; its title
    // is then left alone.
    if (IController* owner = window->getController(); owner && owner->getObject() && owner->getObject() != this)
        return;
    // Setting the title is spared when the window already carries it.
    if (!window->getName().equals(title.text()))
        window->setTitle(title);
}

// A unit that is on the screen knows its window. Failing that, the desktop is searched for the
// window that has this controller's face.
UWindow* GEditController::findWindow()
{
    for (int32_t i = 0, n = units.count(); i < n; ++i)
        if (UWindow* window = getUnit(i)->getWindow())
            return window;
    UDesktop* desktop = UDesktop::getInstance();
    return desktop ? desktop->findInPlanes(&face) : nullptr;
}

FDefaults* GEditController::getStateDefaults()
{
    FString name;
    int32_t number = 0;
    if (!getStateName(name, number) && !(activeUnit && activeUnit->getStateName(name, number)))
        return nullptr;
    return getDefaults(name.text());
}

// Runs a command: the editor is asked first, then the handlers registered with the command
// manager. Those are also asked after an answer of -1, since only answers above 0 count as done.
bool GEditController::interpret(FMessage& message)
{
    if (notify(message) > 0)
        return true;
    GCommandManager* manager = GCommandManager::getGlobal();
    return manager && manager->askEditorHandlers(message);
}

// Turns the name of a direction into a key number and an add flag: "Right" gives 13 and false,
// "Add Right" gives 13 and true. "Top" and "Bottom" have no form with "Add". For an unknown name
// or null, add is false and key keeps its old value.
bool GEditController::parseDirection(const char* text, int32_t& key, bool& add)
{
    static constexpr struct
    {
        const char* name;
        int32_t key;
        bool add;
    } kDirections[] = {
        {"Left", 11, false},     {"Right", 13, false},     {"Up", 12, false},      {"Down", 14, false},
        {"Top", 10, false},      {"Bottom", 9, false},     {"Add Left", 11, true}, {"Add Right", 13, true},
        {"Add Up", 12, true},    {"Add Down", 14, true},
    };
    add = false;
    if (!text)
        return false;
    for (const auto& d : kDirections)
        if (FString(d.name).equals(text)) {
            key = d.key;
            add = d.add;
            return true;
        }
    return false;
}

// Receives two kinds of change. From the tool index it means another tool, which goes to the
// units; from a tool it means another mode, which goes to the viewers' copies. Other senders are
// ignored.
void GEditController::update(CmObject* sender, int32_t)
{
    if (sender == toolIndex) {
        CmLinkedList list;
        collectTools(list);
        // An empty list has no tool at the index, and the units then keep what they have.
        if (CmObject* tool = list.at(toolIndex->getValue()))
            selectTool(static_cast<GTool*>(tool));
        return;
    }
    auto* changed = cmCast<GTool>(sender);
    if (!changed)
        return;
    // Every viewer's copy of that tool follows its mode.
    for (int32_t u = 0, nu = units.count(); u < nu; ++u) {
        GEditUnitController* unit = getUnit(u);
        for (int32_t i = 0, n = unit->countViewers(); i < n; ++i) {
            GTool* own = unit->getViewer(i)->getTool();
            // Copies are matched by class name because a clone is a different object from its
            // master. Those already in the right mode are not touched.
            if (own && own != changed && cmNameEquals(own->getClassName(), changed->getClassName()) &&
                own->getCurrentOption() != changed->getCurrentOption())
                own->setOption(changed->getCurrentOption());
        }
    }
    updateToolCursor();
}

// The units are stored in list order and without names. Restoring matches them by that order
// alone, so the same units must have been added in the same sequence.
bool GEditController::storeAttributes(FAttributes& attributes)
{
    for (int32_t i = 0, n = units.count(); i < n; ++i)
        attributes.storeToSubList("Controller", getUnit(i));
    return true;
}

bool GEditController::restoreAttributes(FAttributes& attributes)
{
    for (int32_t i = 0, n = units.count(); i < n; ++i)
        attributes.restoreNextFromSubList("Controller", getUnit(i));
    // Reading moves a cursor through the sub lists; it is put back so that the next reader starts
    // at the first one again.
    attributes.resetListCursor("Controller");
    return true;
}

// Asks whether a command could run now, along the same path as interpret(): the editor first and
// then the manager's handlers. The question travels as "CanInterpret", which notify() treats as a
// query.
bool GEditController::canInterpret(const char* category, const char* name, UWindow* window)
{
    auto* action = new GAction(category, name);
    FMessage question("CanInterpret");
    // The action is made for this question and not released here, so it goes with the message; the
    // window belongs to others and is passed with false.
    question.setObjectAttribute("Action", action, true);
    if (window)
        question.setObjectAttribute("Window", window, false);
    if (notify(question) > 0)
        return true;
    GCommandManager* manager = GCommandManager::getGlobal();
    return manager && manager->askEditorHandlers(question);
}

// Copies the usable commands of one menu into a context menu and calls itself for the sub menus.
// separatorDue is shared by the whole run, so that a single separator is placed, and only if a
// command really follows it.
void GEditController::addMenuCommands(UMenu* source, UMenu* destination, bool isSubMenu, UWindow* window, UMenu* top,
                                      bool& separatorDue)
{
    std::vector<UMenuItem*> items;
    std::vector<UMenu*> subMenus;
    for (int32_t i = 0, n = source->countEntries(); i < n; ++i) {
        UMenuItem* item = source->getItem(i);
        if (!item)
            continue;
        if (UMenu* sub = item->getSubMenu()) {
            subMenus.push_back(sub);
            continue;
        }
        auto* command = cmCast<GCommand>(item->getTarget());
        // Entries that are not commands, hidden ones and those of the category "File" are left out
        // before the more costly question to the editor.
        if (!command || (item->getFlags() & UMenuItem::kHidden) || command->getCategory().equals("File"))
            continue;
        if (canInterpret(command->getCategory().text(), command->getName().text(), window))
            items.push_back(item);
    }
    UMenu* mirror = nullptr;
    if (!items.empty()) {
        if (separatorDue) {
            top->addItem(UMenuItem::kSeparatorTitle, 0);
            separatorDue = false;
        }
        // A lone command of a menu from the bar needs no sub menu and is titled with its origin,
        // such as "View - Zoom". Inside a sub menu, or with two or more commands, a menu of the
        // same title is made.
        if (items.size() == 1 && !isSubMenu) {
            UMenuItem* item = items[0];
            FString title(source->getTitle());
            title.append(" - ");
            title.append(item->getTitle());
            destination->addItem(title.text(), item->getTag(), item->getTarget(), item->getIcon(), item->getFlags());
        } else {
            mirror = new UMenu(source->getTitle());
            for (UMenuItem* item : items)
                mirror->addItem(item->getTitle(), item->getTag(), item->getTarget(), item->getIcon(), item->getFlags());
            destination->insertItem(mirror, -1);
        }
    }
    // Sub menus come after the menu's own entries. Those of a menu from the bar land beside its
    // copy in the destination; deeper ones go into the copy of their parent, or into the
    // destination if the parent had no usable commands and so no copy.
    for (UMenu* sub : subMenus)
        addMenuCommands(sub, isSubMenu && mirror ? mirror : destination, true, window, top, separatorDue);
}

// Fills a context menu with the commands the editor can carry out at the moment. If there is a
// menu bar, its menus give the order and grouping; otherwise the categories of the command manager
// do.
void GEditController::addContextCommands(FMessage& message)
{
    auto* menu = cmCast<UContextMenu>(message.getObjectAttribute("ContextMenu"));
    GCommandManager* manager = GCommandManager::getGlobal();
    if (!menu || !manager)
        return;
    auto* window = cmCast<UWindow>(message.getObjectAttribute("Window"));
    // A separator is needed only if others have put entries into the menu already.
    bool separatorDue = menu->countItems() > 0;
    UController* gui = UController::getInstance();
    // In window mode the bar belongs to the window, so without a window there is none; in other
    // modes the application has a common one.
    UMenuBar* bar = gui && gui->getMode() == UController::kWindowMode ? (window ? window->getMenu() : nullptr)
                                                                       : (gui ? gui->getMenuBar() : nullptr);
    if (bar && menu->getMenu()) {
        for (int32_t i = 0, n = bar->countMenus(); i < n; ++i)
            if (UMenu* source = bar->getMenu(i))
                addMenuCommands(source, menu->getMenu(), false, window, menu->getMenu(), separatorDue);
        return;
    }
    for (int32_t c = 0, nc = manager->getCategoryCount(); c < nc; ++c) {
        GCommandCategory* category = manager->getCategoryAt(c);
        if (!category || category->getName().equals("File"))
            continue;
        std::vector<GCommand*> found;
        for (GCommand* command : category->getCommands()) {
            auto* action = new GAction(category->getName().text(), command->getName().text());
            FMessage question("CanInterpret");
            question.setObjectAttribute("Action", action, true);
            if (window)
                question.setObjectAttribute("Window", window, false);
            // Only the editor and its units are asked on this path; the manager's handlers, which
            // canInterpret() would include, are not.
            if (notify(question) > 0)
                found.push_back(command);
        }
        if (found.empty())
            continue;
        if (separatorDue) {
            menu->addItem(UMenuItem::kSeparatorTitle, 0);
            separatorDue = false;
        }
        // As with the menu bar, a single command goes in directly with its category before the
        // title, and several share a sub menu.
        if (found.size() == 1) {
            FString title(category->getName());
            title.append(" - ");
            title.append(found[0]->getTitle().text());
            menu->addCommand(category->getName().text(), found[0]->getName().text(), title.text());
            continue;
        }
        auto* sub = new UContextMenu(category->getTitle().text(), menu->getTarget());
        for (GCommand* command : found)
            sub->addCommand(category->getName().text(), command->getName().text(), command->getTitle().text());
        menu->addSubMenu(sub);
        // The parent menu has the sub menu by now, so the reference from its creation is given up.
        sub->release();
    }
}

// Asks the units, active one first, and carries out an action that a unit has prepared. An answer
// of 1 or -1 ends the round; if there is none and no 2, the last answer is returned.
int32_t GEditController::notifyUnits(FMessage& message)
{
    AnswerChain answers;
    bool done = false;
    if (activeUnit) {
        const int32_t answer = activeUnit->notify(message);
        if (answer == 1 || answer == -1)
            return answer;
        // A 2 from the active unit makes the chain deaf: the other units still get the message,
        // but their answers no longer count.
        answers.take(answer);
    }
    for (int32_t i = 0, n = units.count(); i < n && !done; ++i)
        if (GEditUnitController* unit = getUnit(i); unit != activeUnit)
            done = answers.take(unit->notify(message));
    if (done)
        return answers.result();
    if (answers.result() != 2)
        return answers.result();
    // An answer of 2 leaves the execution to the processor, which can thus record the action for
    // undo. The message counts as handled even if it has no action or there is no processor.
    GAction* action = actionOf(message);
    GActionProcessorBase* target = getActionProcessor();
    if (action && target)
        target->execute(action);
    return 1;
}

// The order of the parts matters: whatever returns early is not seen by those below. The window's
// values come first, then menus, then commands, and the units get what is left.
int32_t GEditController::notify(FMessage& message)
{
    // 1. The window's own commands and values.
    if (message.isNamed("MsgWindowSizeStart") || message.isNamed("MsgWindowSizeEnd"))
        return 1;
    if (windowController.notify(message) > 0)
        return 1;

    // 2. Context menus.
    if (message.isNamed("ContextMenu")) {
        // A right click's menu: the tool popup opens when nobody else fills it.
        if (rightClickMenu)
            return -1;
        if (!(flags & kNoContextCommands))
            addContextCommands(message);
        // The active unit has the last word on the menu: with -1 it stops it even after commands
        // have been added.
        if (activeUnit && activeUnit->notify(message) == -1)
            return -1;
        return 1;
    }

    // 3. Commands of the processor.
    const bool asking = message.isNamed("CanInterpret");
    if (asking || message.isNamed("Interpret")) {
        GAction* action = actionOf(message);
        if (action && action->getCategory().equals("Tool") && action->getName().equals("Popup Tools")) {
            // Always available: only carrying it out opens the popup.
            if (!asking)
                openToolPopup(false);
            return 1;
        }
        // A "Tool" command that matches no tool falls through to the units, which may know it.
        if (action && action->getCategory().equals("Tool") && handleToolCommand(action, asking)) {
            return 1;
        }
        if (action && action->getCategory().equals("Edit")) {
            GActionProcessorBase* target = getActionProcessor();
            const FString& name = action->getName();
            const bool undo = name.equals("Undo");
            if (undo || name.equals("Redo")) {
                if (!target || target->isSuspended() || asking)
                    return -1;
                if (undo)
                    target->undo();
                else
                    target->redo();
                return 1;
            }
            if (name.equals("History")) {
                // showHistory() belongs to GActionProcessor, so this type test is what makes the
                // cast below valid. Other processors leave the command unanswered with 0.
                if (!target || !target->isTypeOf("GActionProcessor"))
                    return 0;
                if (target->isSuspended())
                    return -1;
                // A history is worth showing as soon as there is something to undo or to redo.
                if (asking)
                    return target->getTopUndo() || target->getTopRedo() ? 1 : 0;
                static_cast<GActionProcessor*>(target)->showHistory();
                return 1;
            }
        }
        return notifyUnits(message);
    }

    // 4. Messages of the controller itself.
    if (message.isNamed("RightMouseClick"))
        if (const int32_t answer = handleRightClick(message))
            return answer;
    if (message.isNamed("Select Tool")) {
        setToolIndex(int32_t(message.getIntAttribute("Index")));
        return 1;
    }
    const bool begin = message.isNamed("Begin Manipulation");
    if (begin || message.isNamed("End Manipulation")) {
        // The state is set before the units hear of it, so they already find the new one when they
        // ask. Their answers do not count, and none can keep the others from being told.
        setManipulating(begin);
        for (int32_t i = 0, n = units.count(); i < n; ++i)
            getUnit(i)->notify(message);
        return 1;
    }
    if (message.isNamed("Before Open")) {
        for (int32_t i = 0, n = units.count(); i < n; ++i)
            getUnit(i)->notify(message);
        return 1;
    }
    if (message.isNamed("MsgWindowOnActivate")) {
        activate(message.getIntAttribute("State") != 0);
        return 1;
    }
    // The first unit that cannot close refuses for the whole window, and the units after it are
    // not asked.
    if (message.isNamed("MsgCloseRequest")) {
        for (int32_t i = 0, n = units.count(); i < n; ++i)
            if (!getUnit(i)->canClose())
                return -1;
        return 1;
    }

    // 5. The units.
    return notifyUnits(message);
}

// Entry for messages that come from the window. A change of size is taken out here, turned into a
// windowSized() call and passed to the window controller; the rest goes to notify().
int32_t GEditController::notifyController(FMessage& message)
{
    if (!message.isNamed("MsgWindowSized"))
        return notify(message);
    auto* window = cmCast<UWindow>(message.getObjectAttribute("Window"));
    auto* oldSize = cmCast<URect>(message.getObjectAttribute("OldSize"));
    // The new size starts at (0, 0) and carries only width and height, not the window's place.
    if (window && oldSize)
        windowSized(*oldSize, URect(0, 0, window->getWidth(), window->getHeight()));
    windowController.notify(message);
    return 1;
}

// ---- The IController face ----

UValue* GEditController::Face::getParameter(const char* name)
{
    // The window controller's own values hide those of the same name in the units; among the units
    // the first match wins.
    if (UValue* value = owner->windowController.getParameter(name))
        return value;
    for (int32_t i = 0, n = owner->units.count(); i < n; ++i)
        if (UValue* value = owner->getUnit(i)->getIController()->getParameter(name))
            return value;
    return nullptr;
}

// One unit for which the condition holds is enough.
bool GEditController::Face::checkCondition(const char* name)
{
    for (int32_t i = 0, n = owner->units.count(); i < n; ++i)
        if (owner->getUnit(i)->getIController()->checkCondition(name))
            return true;
    return false;
}

IController* GEditController::Face::getController(const char* name)
{
    for (int32_t i = 0, n = owner->units.count(); i < n; ++i)
        if (IController* controller = owner->getUnit(i)->getIController()->getController(name))
            return controller;
    return nullptr;
}

// Lets the editor supply views for a template. The element "toolGroup" is made by the controller
// itself and not offered to the units, even if there are no tools and the result is null; for
// others the first unit that makes a view is taken.
UView* GEditController::Face::createView(UIViewElement* element, UIDescription* description)
{
    FString name;
    URect rect;
    if (IViewTemplateBuilder::readElement(element, name, rect) && name.equals("toolGroup"))
        return owner->buildToolGroup(rect);
    for (int32_t i = 0, n = owner->units.count(); i < n; ++i)
        if (UView* view = owner->getUnit(i)->getIController()->createView(element, description))
            return view;
    return nullptr;
}

// A unit shows that it has replaced the view by returning a different one. The first replacement
// ends the search, so later units do not see it.
UView* GEditController::Face::verifyView(UView* view, UIViewElement* element)
{
    for (int32_t i = 0, n = owner->units.count(); i < n; ++i)
        if (UView* other = owner->getUnit(i)->getIController()->verifyView(view, element); other != view)
            return other;
    return view;
}

// Unlike the lookups above, this is news and not a question, so it goes to all units.
void GEditController::Face::viewsCreated(UView* view, UIViewElement* element)
{
    for (int32_t i = 0, n = owner->units.count(); i < n; ++i)
        owner->getUnit(i)->getIController()->viewsCreated(view, element);
}

// Passes state on to the controller that owns this face, where the units are stored one after
// another.
bool GEditController::AttributeFace::storeState(FAttributes& attributes) { return owner->storeAttributes(attributes); }

bool GEditController::AttributeFace::restoreState(FAttributes& attributes)
{
    return owner->restoreAttributes(attributes);
}
