/*
 * Turns presses in a viewer into selection changes, drags and manipulators, and supplies the
 * cursors and icons that go with each tool. The base class keeps the options and reports the
 * current one to its viewer through a ToolConfigure message. The select tool reads the held keys,
 * adjusts the viewer's selection and then either starts a drag, opens the object or returns a
 * manipulator. Selection changes made in bulk are bracketed by setNotifying and by the viewer's
 * selectionWillChange and selectionChanged. Modifier sets live in named groups of a shared pool,
 * which the functions at the end fill and read.
 */
#include "framework/app/GTool.h"

#include <cstring>

#include "framework/app/GAction.h"
#include "framework/app/GCommand.h"
#include "framework/app/GEditModifiers.h"
#include "framework/app/GManipulationHooks.h"
#include "framework/app/GManipulator.h"
#include "framework/app/GSelectManipulator.h"
#include "framework/app/GSelection.h"
#include "framework/app/GViewer.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

namespace {

// Single bits, so a set of keys is their sum: shift with alt is 3.
constexpr int32_t kShiftKey = 1, kAltKey = 2, kCtrlKey = 4;

int32_t heldModifiers()
{
    // Without a controller no key counts as held.
    UController* controller = UController::getInstance();
    return controller ? controller->getModifiers() : 0;
}

// A bitmap of the current skin; null without one.
CmObject* skinBitmap(const char* name)
{
    UIWizard* wizard = UIWizard::getCurrent();
    if (!wizard || !wizard->hasDescription())
        return nullptr;
    return wizard->getBitmap(name, 0);
}

GEditModifiers* findGroup(const char* name) { return gEditModifierPool.find(name); }

int32_t dragDropEntry(const char* entry, int32_t fallback)
{
    GEditModifiers* group = findGroup("Drag & Drop");
    // The fallback applies only when the whole group is missing; a registered group answers for
    // itself.
    return group ? group->getModifiers(entry) : fallback;
}

} // namespace

// ---- GTool -----------------------------------------------------------------------------------

GTool::GTool(const GTool& other)
    : CmObject(other), flags(other.flags), currentOption(other.currentOption), cursorMode(other.cursorMode)
{
    // This list owns its options, so each one is cloned; sharing them with the source would have
    // both lists delete the same objects. The viewer stays null, so nothing is sent until
    // setViewer.
    options.setOwnership(CmContainer::kOwned);
    for (int32_t i = 0, n = other.options.count(); i < n; ++i)
        options.add(other.options.at(i)->clone());
}

bool GTool::perform(GManipulator* manipulator) { return manipulator && manipulator->perform(); }

void GTool::setViewer(GViewer* value)
{
    viewer = value;
    // The current option starts at 0, so a tool without options also sends its configuration; only
    // -1 suppresses it.
    if (viewer && currentOption != -1)
        sendConfigure();
}

void GTool::setOption(int32_t tag)
{
    // The tag is stored before anyone is told, so listeners that ask for the current option get
    // the new one. It is not checked against the list.
    currentOption = tag;
    changed(1);
    if (viewer)
        sendConfigure();
}

void GTool::sendConfigure()
{
    // Callers must have checked that viewer is not null.
    FMessage message("ToolConfigure");
    message.setIntAttribute("OptionTag", currentOption);
    message.setObjectAttribute("Tool", this, false);
    viewer->notify(message);
}

UCursor* GTool::getCursor(const UPoint&)
{
    // A fixed cursor mode takes precedence over the cursor of the current option. The normal mode
    // falls through to the option, and then to cursor 0.
    switch (cursorMode) {
    case kCursorHorizontal:
        return UCursor::get(6);
    case kCursorVertical:
        return UCursor::get(7);
    case kCursorDiagonalUp:
        return UCursor::createStandard(8);
    case kCursorDiagonalDown:
        return UCursor::createStandard(7);
    case kCursorPencil:
        return UCursor::get(11);
    default:
        break;
    }
    if (GToolOption* option = getOption(getOptionIndex()); option && option->getCursor()) {
        // The option's own pointer is not counted, but the caller receives a reference to release,
        // so one is added here.
        option->getCursor()->addRef();
        return option->getCursor();
    }
    return UCursor::get(0);
}

CmObject* GTool::getIcon()
{
    GToolOption* option = getOption(getOptionIndex());
    return option ? option->getIcon() : nullptr;
}

void GTool::addOption(const char* name, int32_t tag, CmObject* icon, UCursor* cursor)
{
    // Set directly rather than through setOption, so the first option becomes current without a
    // notice or a message.
    if (options.count() == 0)
        currentOption = tag;
    options.add(new GToolOption(name, tag, icon, cursor));
}

GToolOption* GTool::getOption(int32_t index) const
{
    return index >= 0 && index < options.count() ? static_cast<GToolOption*>(options.at(index)) : nullptr;
}

int32_t GTool::getOptionIndex() const
{
    // Negative tags mean no option. Otherwise the first option with the tag wins, so tags should
    // be unique within a tool.
    if (currentOption < 0)
        return -1;
    for (int32_t i = 0, n = options.count(); i < n; ++i)
        if (getOption(i)->getTag() == currentOption)
            return i;
    return -1;
}

void GTool::selectOptionByIndex(int32_t index)
{
    if (GToolOption* option = getOption(index))
        setOption(option->getTag());
}

bool GTool::hasOption(const char* name, int32_t tag) const
{
    // A null name is compared as an empty one, matching how GToolOption stores it.
    for (int32_t i = 0, n = options.count(); i < n; ++i)
        if (GToolOption* option = getOption(i); option->getTag() == tag && std::strcmp(option->getName().text(), name ? name : "") == 0)
            return true;
    return false;
}

bool GTool::setCursorMode(int32_t mode)
{
    if (mode == cursorMode)
        return false;
    cursorMode = mode;
    return true;
}

// ---- GSelectTool -----------------------------------------------------------------------------

namespace {
UTranslatedString selectTitle("Object Selection");
UTranslatedString sizeTitle("Size Objects");
UTranslatedString drawTitle("Draw");
UTranslatedString lineTitle("Line");
} // namespace

CmObject* GSelectTool::getIcon() { return skinBitmap("bmArrowIcon"); }
const char* GSelectTool::getTitle() { return selectTitle.getText(); }

void GSelectTool::trackMouse(const UPoint&, bool inside)
{
    // Acts only when the pointer leaves: the arrow is put back unless it is showing already, in
    // which case the reference just obtained is released.
    if (inside)
        return;
    UCursor* arrow = UCursor::get(0);
    UController* controller = UController::getInstance();
    if (controller && viewer && arrow != controller->getCursorObject())
        controller->setCursor(arrow, viewer);
    else if (arrow)
        arrow->release();
}

void GSelectTool::selectObject(CmObject* object, bool exclusive)
{
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    if (!selection)
        return;
    const bool selected = selection->contains(object);
    // Nothing to do if the object is selected and either the others may stay or there are no
    // others.
    if (selected && (!exclusive || selection->count() <= 1))
        return;
    selection->setNotifying(false);
    // The object is taken out quietly before the viewer hears of the change. With A, B and C
    // selected and B chosen exclusively, selectionWillChange sees A and C; then the list is
    // emptied and B is added again.
    if (selected)
        selection->remove(object);
    viewer->selectionWillChange(selection);
    selection->removeAll();
    selection->add(object);
    // Sends the single notice for the whole exchange, and must come before selectionChanged so
    // that the selection is notifying again by then.
    selection->setNotifying(true);
    viewer->selectionChanged(selection);
}

void GSelectTool::toggleObject(CmObject* object)
{
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    if (!selection)
        return;
    // Removal is bracketed by the quiet phase and selectionWillChange; adding relies on the notice
    // that add itself queues. Both paths end in selectionChanged.
    if (selection->contains(object)) {
        selection->setNotifying(false);
        viewer->selectionWillChange(selection);
        selection->remove(object);
        selection->setNotifying(true);
    } else {
        selection->add(object);
    }
    viewer->selectionChanged(selection);
}

void GSelectTool::dragSelection(CmObject* object)
{
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    if (!selection)
        return;
    GEditModifiers* group = findGroup("Drag & Drop");
    const int32_t held = heldModifiers();
    uint32_t dragOptions = UDragPack::kConstrainFlag | UDragPack::kConstrainFlag2 | UDragPack::kCopyAllowedFlag;
    // If a constraint key is held already when the drag starts, the drag begins constrained.
    if (group && held != 0 && (held & group->getModifiers("Constraint Direction")))
        dragOptions |= UDragPack::kForceConstraintFlag;
    auto* pack = new UDragPack(selection, viewer, dragOptions);
    // The filter copies the three sets now, so later changes to the group do not affect a drag in
    // progress. Without a group no filter is installed.
    if (group)
        pack->setModifierPolicy(new DragModifierFilter(group->getModifiers("Copy"), group->getModifiers("Shared Copy"),
                                                       group->getModifiers("Constraint Direction")));
    URect rect;
    if (viewer->getSelectionRect(selection, rect))
        pack->setDragRect(rect);
    pack->setReferenceObject(object);
    pack->doDragDrop();
    // Gives up the reference from creation once doDragDrop has returned.
    pack->release();
}

GManipulator* GSelectTool::createManipulator(GViewer* view, const UPoint& p)
{
    // Read once at the press, so keys pressed or let go while waiting for a drag do not change
    // which branch is taken.
    const int32_t held = heldModifiers();
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection)
        return nullptr;
    CmObject* object = view->findObjectAt(p);
    view->setFocusObject(object, true);
    UController* controller = UController::getInstance();
    // Without a controller both questions answer no, and the press is handled as a single click.
    auto detectDrag = [controller] { return controller && controller->waitForDrag(); };
    auto doubleClick = [controller] { return controller && controller->isDoubleClick(); };

    const bool shift = held & kShiftKey, ctrl = held & kCtrlKey, alt = held & kAltKey;
    if (!object) {
        // A press on empty space starts a rectangle. Shift or ctrl keeps the present selection for
        // it; otherwise, including with alt alone, the selection is cleared first.
        if (!shift && !ctrl) {
            view->selectionWillChange(selection);
            selection->removeAll();
        }
        return new GSelectManipulator(view, p, selection);
    }
    // Shift alone: a drag starts a rectangle even on top of an object, and a click toggles the
    // object.
    if (shift && !ctrl && !alt) {
        if (detectDrag())
            return new GSelectManipulator(view, p, selection);
        toggleObject(object);
        if (doubleClick()) {
            // The toggle may have gone either way, so the object is made the only selected one
            // before the command runs.
            selectObject(object, true);
            GCommand("Edit", "Select Equal Vertical", nullptr).fire(0);
        }
        return new GNullManipulator(true);
    }
    if (ctrl && !shift && !alt) {
        if (detectDrag()) {
            // Not exclusive, so dragging an object that belongs to a larger selection takes the
            // whole selection along.
            selectObject(object, false);
            dragSelection(object);
        } else {
            toggleObject(object);
        }
        return new GNullManipulator(true);
    }
    // Covers every remaining combination with alt, plus shift with ctrl. Here a click selects
    // exclusively instead of toggling.
    if (alt || (shift && ctrl)) {
        if (detectDrag()) {
            selectObject(object, false);
            dragSelection(object);
        } else {
            selectObject(object, true);
        }
        return new GNullManipulator(true);
    }
    // Remembered before the selection changes, because the last branch depends on it. With A and B
    // selected, dragging A moves both, while clicking A without a drag leaves only A. Pressing an
    // unselected C selects it alone at once.
    const bool wasSelected = selection->containsIdentical(object);
    if (!wasSelected)
        selectObject(object, true);
    if (doubleClick()) {
        auto* action = new GAction("Edit", "Open");
        // The action names the object only when it is the sole selection.
        if (selection->count() == 1)
            action->setObject("Object", object, false, kActionAttributeNotCopied);
        FMessage interpret("Interpret");
        interpret.setObjectAttribute("Action", action, false);
        UWindow* window = view->getWindow();
        // The window gets the message if there is one, otherwise the view. A positive answer is
        // passed on to the null manipulator as true.
        const int32_t answer = window ? window->notify(interpret) : view->notify(interpret);
        // The object was attached without being copied, so it is detached before the action is
        // released; anyone still holding the action is not left with that pointer.
        action->removeAttribute("Object");
        action->release();
        return new GNullManipulator(answer > 0);
    }
    if (detectDrag())
        dragSelection(object);
    else if (wasSelected)
        selectObject(object, true);
    return new GNullManipulator(true);
}

// ---- GSizeTool -------------------------------------------------------------------------------

CmObject* GSizeTool::getIcon() { return skinBitmap("bmTrimIcon"); }
const char* GSizeTool::getTitle() { return sizeTitle.getText(); }

UCursor* GSizeTool::getCursor(const UPoint& p)
{
    CmObject* object = viewer ? viewer->findObjectAt(p) : nullptr;
    URect r;
    if (!object || !viewer->getObjectRect(object, r))
        return UCursor::get(0);
    int32_t edge = 0;
    // A tool with one edge uses it wherever the pointer is.
    if (edges == 0x1 || edges == 0x2 || edges == 0x4 || edges == 0x8) {
        edge = edges;
    } else {
        // With both left and right available, the half of the object under the pointer decides.
        // For a rectangle from 0 to 100, x = 30 gives left (0x1) and x = 50 gives right (0x4).
        if ((edges & 0x5) == 0x5)
            edge = p.x < r.left + (r.right - r.left) / 2 ? 0x1 : 0x4;
        else
            edge = edges & 0x5;
        // The same choice for top and bottom, combined with the horizontal result. With all four
        // edges, a point in the upper left quarter gives 0x1 | 0x2 = 0x3.
        if ((edges & 0xA) == 0xA)
            edge |= p.y < r.top + (r.bottom - r.top) / 2 ? 0x2 : 0x8;
        else
            edge |= edges & 0xA;
    }
    // Only a single edge gets the sizing cursor; a corner such as 0x3, or no edge at all, gets
    // cursor 0.
    const bool single = edge == 0x1 || edge == 0x2 || edge == 0x4 || edge == 0x8;
    return UCursor::get(single ? 7 : 0);
}

GManipulator* GSizeTool::createManipulator(GViewer* view, const UPoint& p)
{
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection)
        return nullptr;
    CmObject* object = view->findObjectAt(p);
    if (!object)
        return nullptr;
    // An object outside the selection replaces it before sizing starts; one already inside leaves
    // the selection untouched, even if others are selected too.
    if (!selection->contains(object)) {
        selection->setNotifying(false);
        view->selectionWillChange(selection);
        selection->removeAll();
        selection->add(object);
        selection->setNotifying(true);
        view->selectionChanged(selection);
    }
    URect rect, bounds;
    // Returning null here does not undo the selection change above.
    if (!view->getObjectRect(object, rect))
        return nullptr;
    view->getBounds(bounds);
    // The full edge mask is passed on, not the single edge or corner that getCursor works out.
    return new GSizeManipulator(view, p, edges, rect, bounds, object);
}

// ---- GDrawTool, GLineTool --------------------------------------------------------------------

CmObject* GDrawTool::getIcon() { return skinBitmap("bmDrawIcon"); }
const char* GDrawTool::getTitle() { return drawTitle.getText(); }
UCursor* GDrawTool::getCursor(const UPoint&) { return UCursor::get(11); }

GManipulator* GDrawTool::createManipulator(GViewer* view, const UPoint& p)
{
    auto* manipulator = new GDirectManipulator(view, p, 0, nullptr);
    // The cross hair is an extra hook on the manipulator, added only if the view has it enabled.
    if (view && view->isCrossHairEnabled())
        manipulator->addHook(new GCrossHairCursorManipHook);
    return manipulator;
}

CmObject* GLineTool::getIcon() { return skinBitmap("bmLineIcon"); }
const char* GLineTool::getTitle() { return lineTitle.getText(); }
UCursor* GLineTool::getCursor(const UPoint&) { return UCursor::get(1); }
GManipulator* GLineTool::createManipulator(GViewer* view, const UPoint& p) { return new GLineManipulator(view, p); }

// ---- Modifier sets ---------------------------------------------------------------------------

void registerDragDropModifiers(int32_t copy, int32_t sharedCopy, int32_t constraint)
{
    auto* group = new GEditModifiers("Drag & Drop");
    group->addModifier("Copy", copy);
    group->addModifier("Shared Copy", sharedCopy);
    group->addModifier("Constraint Direction", constraint);
    gEditModifierPool.add(group);
}

int32_t getSharedCopyModifier() { return dragDropEntry("Shared Copy", kShiftKey | kAltKey); }
int32_t getCopyModifier() { return dragDropEntry("Copy", kAltKey); }
int32_t getConstraintModifier() { return dragDropEntry("Constraint Direction", kCtrlKey); }

void setSelectToolModifier(const char* entry, int32_t modifiers)
{
    GEditModifiers* group = findGroup("Select Tool");
    // The group is created on first use; later calls add their entries to the same one.
    if (!group) {
        group = new GEditModifiers("Select Tool");
        gEditModifierPool.add(group);
    }
    group->addModifier(entry, modifiers);
}

bool isSelectToolModifierHeld(const char* entry)
{
    GEditModifiers* group = findGroup("Select Tool");
    if (!group)
        return false;
    const int32_t set = group->getModifiers(entry);
    // Compares the whole mask: a set of 1 does not match when shift and alt (3) are held. An empty
    // set never matches, not even with no key held.
    return set != 0 && set == heldModifiers();
}
