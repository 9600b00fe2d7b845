/*
 * Base behaviour of a view that shows a model: it keeps a selection, borrows its tool and edit
 * unit from surrounding views, and turns mouse, key and drag events into manipulations and edit
 * actions. A press goes to the current tool, whose manipulator runs the gesture and hands the
 * result to a handler, the target viewer or the tool. Dragged selections are traced back through
 * their owner to the source viewer, which supplies the objects. Changes go out as GAction objects
 * inside an "Interpret" message to notify. Model, selection, tool and cross hair are reference
 * counted and given back in the destructor; the edit unit is a plain pointer.
 */
#include "framework/app/GViewer.h"

#include <new>

#include "framework/app/GAction.h"
#include "framework/app/GEditController.h"
#include "framework/app/GEditFrame.h"
#include "framework/app/GManipulator.h"
#include "framework/app/GSelection.h"
#include "framework/app/GTool.h"
#include "framework/app/UCrossHairCursor.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UClipboard.h"
#include "framework/gui/controls/UConverter.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"

namespace {

bool same(const FString& a, const char* b) { return a.equals(b); }

// The scroll value of one axis set to a pixel position.
void setScrollPosition(UView* scrollView, bool vertical, int32_t position)
{
    auto* scroll = dynamic_cast<UScrollView*>(scrollView);
    // The cast also gives null for a null view, so both a missing scroll view and a view of
    // another type are ignored.
    if (!scroll)
        return;
    if (vertical)
        scroll->setScrollY(position);
    else
        scroll->setScrollX(position);
}

// The selection and informer hooks of the selections, answered by the viewers.
GSelection* selectionOf(CmObject* object)
{
    auto* viewer = cmCast<GViewer>(object);
    return viewer ? viewer->getSelection() : nullptr;
}

// The constant exists for its initializer, which runs during static initialization and installs
// the hook without any explicit setup call.
const bool hooksInstalled = [] {
    GSelection::selectionOfViewer = selectionOf;
    return true;
}();

} // namespace

GViewer::GViewer() = default;

// The viewer takes its own reference and registers as a dependent; the destructor undoes both. A
// null object gives a viewer without a model.
GViewer::GViewer(const URect& size, CmObject* object) : UView(size, FString())
{
    if (object) {
        model = cmHold(object);
        model->addDependent(this);
    }
}

// The model is shared, with a reference and registration of its own, while the selection is
// cloned. Tool, cross hair and edit unit are not taken over; the copy can find a unit when it is
// attached.
GViewer::GViewer(const GViewer& other) : UView(other), IDragFeedbackViewer(other), viewerFlags(other.viewerFlags)
{
    if (other.model) {
        model = cmHold(other.model);
        model->addDependent(this);
    }
    if (other.selection) {
        // The clone must name this viewer as owner, because the drop code reaches the source
        // viewer through the selection's owner.
        selection = static_cast<GSelection*>(other.selection->clone());
        if (selection)
            selection->setOwner(this);
    }
}

GViewer::~GViewer()
{
    if (crossHair) {
        crossHair->release();
        crossHair = nullptr;
    }
    if (tool) {
        // Others may still hold the tool after this release, so its pointer back to this viewer is
        // cleared first.
        tool->setViewer(nullptr);
        tool->release();
        tool = nullptr;
    }
    if (selection) {
        // Notification is switched off first so that letting go of the selection announces nothing
        // while the viewer is being destroyed.
        selection->setNotifying(false);
        selection->release();
        selection = nullptr;
    }
    if (model) {
        model->removeDependent(this);
        model->release();
        model = nullptr;
    }
}

void GViewer::setModel(CmObject* object)
{
    // The early return matters: below, the old model is released before the new one is held, which
    // could destroy the object if both were the same.
    if (object == model)
        return;
    if (model) {
        model->removeDependent(this);
        model->release();
    }
    model = cmHold(object);
    if (model)
        model->addDependent(this);
}

// Stores the unit without a reference and passes it down. The walk descends through direct
// sub-views that are viewers, each of which repeats it for its own.
void GViewer::setEditUnit(GEditUnitController* unit)
{
    editUnit = unit;
    for (UView* sub : getSubViews())
        if (sub->isTypeOf("GViewer"))
            static_cast<GViewer*>(sub)->setEditUnit(unit);
}

// Takes over the caller's reference: the value is stored without a hold and released later. After
// null, the next getSelection creates a new selection.
void GViewer::setSelection(GSelection* value)
{
    if (value == selection)
        return;
    if (selection)
        selection->release();
    selection = value;
}

// The selection is made on first use, so createSelection runs on the finished object and a derived
// override takes effect; a call from the constructor would miss it. The viewer owns the result.
GSelection* GViewer::getSelection()
{
    if (!selection)
        selection = createSelection();
    return selection;
}

GSelection* GViewer::createSelection() { return new GSelectionList(this); }

GViewer* GViewer::findEnclosingViewer() const
{
    for (UView* v = getParent(); v; v = v->getParent())
        if (v->isTypeOf("GViewer"))
            return static_cast<GViewer*>(v);
    return nullptr;
}

void GViewer::showCrossHair(const UPoint& p, CmObject* object, bool verticalOnly, bool quiet)
{
    // A viewer inside another viewer shows no cross hair; just the outermost one does.
    if (findEnclosingViewer())
        return;
    if (!crossHair) {
        // verticalOnly counts at creation only. While a cross hair exists, further calls move and
        // show it but keep its form.
        crossHair = new (std::nothrow) UCrossHairCursor(this, verticalOnly);
        if (!crossHair)
            return;
        crossHair->readSettings();
    }
    // moveCrossHair works on a copy and may change it. The cursor and the edit unit both get the
    // resulting point, so they agree. With quiet set, the unit is not told.
    UPoint q = p;
    moveCrossHair(q, object);
    crossHair->moveTo(q);
    crossHair->show();
    if (!quiet && editUnit)
        editUnit->crossHairShown(q, object, this);
}

void GViewer::updateCrossHair(const UPoint& p, CmObject* object, bool quiet)
{
    if (!crossHair)
        return;
    UPoint q = p;
    moveCrossHair(q, object);
    crossHair->moveTo(q);
    if (!quiet && editUnit)
        editUnit->crossHairMoved(q, object, this);
}

void GViewer::dropCrossHair(bool quiet)
{
    // Without a cross hair this does nothing, not even a message to the unit, so callers may drop
    // it unconditionally.
    if (!crossHair)
        return;
    crossHair->hide();
    crossHair->release();
    crossHair = nullptr;
    if (!quiet && editUnit)
        editUnit->crossHairRemoved(this);
}

bool GViewer::isCrossHairEnabled() { return isCrossHairCursorEnabled(); }

bool GViewer::getCrossHairPosition(UPoint& p) const
{
    if (!crossHair)
        return false;
    p = crossHair->getPosition();
    return true;
}

bool GViewer::draw(const URect& update)
{
    // The content is drawn first so that the cross hair lies on top of it.
    UView::draw(update);
    if (crossHair)
        crossHair->draw(update);
    return true;
}

UView* GViewer::findScrollView() const
{
    for (UView* v = getParent(); v; v = v->getParent())
        if (v->isTypeOf("UScrollView"))
            return v;
    return nullptr;
}

bool GViewer::attached(UView* parent)
{
    // An inner viewer works in the edit unit of the viewer around it; the
    // outermost one joins the unit of its frame.
    if (!editUnit)
        for (UView* v = parent; v; v = v->getParent()) {
            // The nearest viewer or frame ends the walk, even if it has no unit to give. It starts
            // at the parameter instead of getParent, so it does not depend on the parent link
            // being set already.
            if (v->isTypeOf("GViewer")) {
                editUnit = static_cast<GViewer*>(v)->getEditUnit();
                break;
            }
            if (v->isTypeOf("GEditFrame")) {
                if (GEditUnitController* unit = static_cast<GEditFrame*>(v)->getEditUnit())
                    unit->addViewer(this);
                break;
            }
        }
    return UView::attached(parent);
}

bool GViewer::removed(UView* parent)
{
    if (editUnit)
        editUnit->removeViewer(this);
    return UView::removed(parent);
}

void GViewer::focusIn()
{
    if (!editUnit)
        return;
    editUnit->activate();
    editUnit->bringViewerToFront(this);
}

// An own tool wins; otherwise the question climbs from viewer to viewer, so a tool set on the
// outermost one also serves the viewers nested in it. The result is not held for the caller.
GTool* GViewer::getTool() const
{
    if (tool)
        return tool;
    GViewer* outer = findEnclosingViewer();
    return outer ? outer->getTool() : nullptr;
}

void GViewer::setTool(GTool* value)
{
    bool replace = false;
    if (selection && value && !(viewerFlags & kKeepSelection)) {
        const int32_t kinds = value->getSelectionKind();
        // The tool's kinds form a mask, and 0 accepts any selection. With kinds 6 a selection of
        // kind 2 stays (6 & 2 = 2); with kinds 1 it is emptied here and replaced below (1 & 2 =
        // 0).
        if (kinds != 0 && !(kinds & selection->getKind())) {
            // The announcements come before removeAll, while the selected objects can still be
            // read from the selection.
            selection->aboutToClear();
            selectionWillChange(selection);
            selection->removeAll();
            replace = true;
        }
    }
    // Held while it is swapped in, so setting the same tool again keeps it.
    releaseObjectPointer hold(cmHold(static_cast<CmObject*>(value)));
    // This checks the outgoing tool, so it must run before the pointer is replaced. The new tool's
    // cross hair appears with the next mouse enter.
    if (tool && (tool->getFlags() & GTool::kCrossHair))
        dropCrossHair();
    if (tool) {
        tool->setViewer(nullptr);
        tool->release();
    }
    tool = cmHold(value);
    setFocusable(true);
    if (tool)
        tool->setViewer(this);
    if (replace) {
        // The replacement is created only now, so createSelection already sees the new tool in
        // place.
        selection->release();
        selection = createSelection();
    }
}

// ---- Tools and manipulation -----------------------------------------------------------------

namespace {

// The shallowest viewer among the visible sub-views under the point (view coordinates), or null.
void findNestedViewer(UView* view, const UPoint& p, int32_t depth, GViewer*& best, int32_t& bestDepth)
{
    for (UView* sub : view->getSubViews()) {
        if (!sub->isVisible())
            continue;
        UPoint local = p;
        sub->parentToLocal(local);
        // The right and bottom edges are exclusive: in a sub-view 100 wide, x = 99 is inside and x
        // = 100 is not. A miss also skips everything nested in that sub-view.
        if (local.x < 0 || local.y < 0 || local.x >= sub->getWidth() || local.y >= sub->getHeight())
            continue;
        // The comparison is strict, so the first viewer found at a given depth is kept. If one
        // lies at depth 2 in the first branch and another at depth 1 in a later branch, the second
        // replaces it.
        if (sub->isTypeOf("GViewer") && (!best || depth < bestDepth)) {
            best = static_cast<GViewer*>(sub);
            bestDepth = depth;
        }
        findNestedViewer(sub, local, depth + 1, best, bestDepth);
    }
}

int32_t controllerModifiers()
{
    UController* controller = UController::getInstance();
    return controller ? controller->getModifiers() : 0;
}

} // namespace

// Asks the nested viewer under the point, which by default asks its own nested viewer in turn. The
// base version creates nothing itself, so the chain ends in null unless an override supplies a
// manipulator.
GManipulator* GViewer::findManipulator(GTool* forTool, const UPoint& p)
{
    GViewer* nested = nullptr;
    int32_t depth = 0;
    findNestedViewer(this, p, 0, nested, depth);
    if (!nested)
        return nullptr;
    // The nested viewer may sit several levels down, so the point goes through window coordinates
    // instead of being converted level by level.
    UPoint there = p;
    localToWindow(there);
    nested->windowToLocal(there);
    return nested->findManipulator(forTool, there);
}

// Nested viewers get the first chance, then the tool. False means that there was no tool or no
// manipulator. A gesture that does not succeed still returns true, since the press was used.
bool GViewer::onMouseDown(const UPoint& p)
{
    GTool* current = getTool();
    if (!current)
        return false;
    GManipulator* manipulator = findManipulator(current, p);
    if (!manipulator)
        manipulator = current->createManipulator(this, p);
    if (!manipulator)
        return false;
    // The tool may go while the gesture runs (a command that switches tools).
    releaseObjectPointer holdTool(cmHold(static_cast<CmObject*>(current)));
    // Decided once before the gesture, so that the two setManipulating calls stay paired.
    const bool announce = manipulator->isAnnounced() && getEditController();
    if (announce)
        setManipulating(true);
    const bool succeeded = manipulator->manipulate();
    if (announce)
        setManipulating(false);
    // Read before the manipulator is released, because the target is still needed for the final
    // message.
    GViewer* target = manipulator->getView() ? manipulator->getView() : this;
    bool result = true;
    if (succeeded) {
        // A handler replaces the normal route completely. Otherwise the target viewer is asked
        // first, and the tool performs the manipulation only if the viewer declines.
        if (GManipulatorHandler* handler = manipulator->getHandler())
            result = handler->handleManipulator(manipulator);
        else
            result = target->finishManipulation(manipulator) || current->perform(manipulator);
    }
    manipulator->release();
    // Sent after success and failure alike, so a receiver cannot conclude from it that anything
    // changed.
    FMessage finished("ManipulatorFinished");
    target->notify(finished);
    return result;
}

bool GViewer::onMouseEnter(const UPoint& p)
{
    GTool* current = getTool();
    if (!current)
        return false;
    current->setModifiers(controllerModifiers());
    if (UController* controller = UController::getInstance())
        controller->setCursor(current->getCursor(p), this);
    // Entering with a tool that has no cross hair removes one left from before.
    if ((current->getFlags() & GTool::kCrossHair) && isCrossHairEnabled())
        showCrossHair(p, nullptr, false);
    else
        dropCrossHair();
    return true;
}

bool GViewer::onMouseMove(const UPoint& p)
{
    GTool* current = getTool();
    if (!current)
        return false;
    current->trackMouse(p, true);
    if ((current->getFlags() & GTool::kCrossHair) && crossHair)
        updateCrossHair(p, nullptr);
    return true;
}

bool GViewer::onMouseExit()
{
    if (GTool* current = getTool()) {
        // The tool forgets its modifiers outside the view and is told with false that tracking has
        // ended.
        current->setModifiers(0);
        UPoint p;
        getMousePosition(p);
        current->trackMouse(p, false);
    }
    dropCrossHair();
    return true;
}

namespace {

// The modifier bit of a Shift (54), Control (55) or Alt (56) key event without character.
int32_t modifierBitOf(const UKeyCode& key)
{
    if (key.character)
        return 0;
    switch (key.code) {
    case 54:
        return 1;
    case 55:
        return 4;
    case 56:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void GViewer::followModifiers(int32_t modifiers)
{
    // Callers make sure that tool is set. A held key that repeats gives the same modifiers and
    // stops here, without another mouse move.
    if (modifiers == tool->getModifiers())
        return;
    tool->setModifiers(modifiers);
    UPoint p;
    getMousePosition(p);
    URect visible;
    // Replays a mouse move at the current position, so the tool reacts to the modifier although
    // the pointer is still. Outside the visible part nothing is replayed.
    if (getVisibleRect(visible) && visible.contains(p))
        onMouseMove(p);
}

bool GViewer::onKeyDown(const UKeyCode& key)
{
    if (const int32_t bit = modifierBitOf(key); bit && tool) {
        UController* controller = UController::getInstance();
        UPoint screen;
        if (controller)
            controller->getMousePosition(screen);
        UDesktop* desktop = UDesktop::getInstance();
        // A modifier press counts only while the pointer is over this viewer's window. With Shift
        // held (1), pressing Control gives 1 | 4 = 5.
        if (desktop && getWindow() && desktop->findWindowAtPoint(screen) == getWindow())
            followModifiers(tool->getModifiers() | bit);
    }
    return UView::onKeyDown(key);
}

bool GViewer::onKeyUp(const UKeyCode& key)
{
    // The release has no window test, so the bit is also cleared when the pointer has meanwhile
    // moved to another window: 5 & ~4 = 1.
    if (const int32_t bit = modifierBitOf(key); bit && tool)
        followModifiers(tool->getModifiers() & ~bit);
    return UView::onKeyUp(key);
}

GEditController* GViewer::getEditController() const { return editUnit ? editUnit->getEditController() : nullptr; }

void GViewer::setManipulating(bool state)
{
    if (GEditController* controller = getEditController())
        controller->setManipulating(state);
}

// Answers whether an Edit command is possible: 1 for yes, 0 for no or not handled here, -1 when
// the message carries no action. An "Interpret" message also gets 0, so performing commands is
// left to overrides.
int32_t GViewer::notify(FMessage& message)
{
    if (!message.isNamed("CanInterpret"))
        return 0;
    auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
    if (!action)
        return -1;
    if (!same(action->getCategory(), "Edit"))
        return 0;
    const FString& name = action->getName();
    // This goes through getSelection and may create the selection; the commands below read the
    // field directly, so a viewer that never had one simply answers 0.
    if (same(name, "Select All"))
        return getSelection() ? 1 : 0;
    if (same(name, "Delete") || same(name, "Cut") || same(name, "Copy") || same(name, "Select None"))
        return selection && selection->count() > 0 ? 1 : 0;
    if (same(name, "Paste"))
        return getClipboardPackage().count() > 0 ? 1 : 0;
    return 0;
}

UDataPackage& GViewer::getClipboardPackage()
{
    // Lives as long as the process: pasting may happen until the end.
    static UClipboard* package = new UClipboard;
    return *package;
}

bool GViewer::scrollObjectIntoView(CmObject* object, bool horizontal, bool vertical)
{
    URect r;
    // False means that the object has no rectangle here. Every later exit returns true, even when
    // there is no scroll view to move.
    if (!getObjectRect(object, r))
        return false;
    URect visible;
    getVisibleRect(visible);
    const UPoint corner(r.left, r.top);
    // Only the top left corner decides; an object whose corner is visible is not scrolled even if
    // the rest is cut off.
    if (visible.contains(corner))
        return true;
    UView* scrollView = findScrollView();
    if (!scrollView)
        return true;
    // Leaves 20 pixels before the object: with 0 to 250 visible and the corner at x = 300, the
    // view scrolls to 280.
    if (horizontal && (corner.x < visible.left || corner.x > visible.right))
        setScrollPosition(scrollView, false, corner.x - 20);
    if (vertical && (corner.y < visible.top || corner.y > visible.bottom))
        setScrollPosition(scrollView, true, corner.y - 20);
    return true;
}

GSelection* GViewer::findPackageSelection(UDragPack* pack)
{
    const int32_t n = pack ? pack->count() : 0;
    for (int32_t i = 0; i < n; ++i)
        if (CmObject* object = pack->get(i, nullptr); object && object->isTypeOf("GSelection"))
            return static_cast<GSelection*>(object);
    return nullptr;
}

// Fills out from the viewer that owns the selection, trying in order a single object standing for
// the selection, the objects in the rectangle of a kind 2 selection, and the selected objects one
// by one. False means that the owner is no viewer; true may still come with nothing added.
bool GViewer::collectDraggedObjects(GSelection* dragged, CmContainer& out, bool convertToModels)
{
    auto* owner = cmCast<GViewer>(dragged->getOwner());
    if (!owner)
        return false;
    if (CmObject* object = owner->getSelectionObject(dragged)) {
        out.add(object);
        return true;
    }
    if (dragged->getKind() == 2) {
        URect r;
        if (owner->getSelectionRect(dragged, r))
            owner->getObjectsInRect(r, out);
        return true;
    }
    CmIterator* it = dragged->newIterator();
    if (!it)
        return true;
    for (it->first(); !it->done();) {
        CmObject* object = it->next();
        if (!object)
            continue;
        if (convertToModels && !object->isTypeOf("GModel")) {
            if (CmObject* converted = UConverter::instance()->convertWithObjectFilters(object, "GModel")) {
                out.add(converted);
                // This gives up the reference from the conversion, so the container has to keep
                // one of its own. An object that cannot be converted is added as it is.
                converted->release();
                continue;
            }
        }
        out.add(object);
    }
    delete it;
    return true;
}

// Replaces a foreign selection in the package by its objects, converted to models where possible.
// It returns false and leaves the package alone for drags from this viewer, for an absent or empty
// selection, and when the owner is no viewer.
bool GViewer::resolveDraggedSelection(UDragPack* pack)
{
    if (!pack || pack->isSourceView(this))
        return false;
    GSelection* dragged = findPackageSelection(pack);
    if (!dragged || dragged->count() == 0)
        return false;
    CmLinkedList objects;
    objects.setOwnership(CmContainer::kShared);
    // The selection must outlive the emptying of the package.
    releaseObjectPointer hold(cmHold(static_cast<CmObject*>(dragged)));
    if (!collectDraggedObjects(dragged, objects, true))
        return false;
    pack->removeAll();
    for (int32_t i = 0, n = objects.count(); i < n; ++i)
        pack->add(objects.at(i));
    return true;
}

// Drags from this viewer and empty packages are accepted outright. Otherwise one object that can
// be dropped is enough to accept the whole package.
bool GViewer::canAcceptDrop(const UPoint& p, UDragPack* pack)
{
    if (!pack)
        return false;
    if (pack->isSourceView(this))
        return true;
    GSelection* dragged = findPackageSelection(pack);
    if (!dragged) {
        const int32_t n = pack->count();
        if (n == 0)
            return true;
        for (int32_t i = n - 1; i >= 0; --i)
            if (canDropObject(p, pack->get(i, nullptr)))
                return true;
        return false;
    }
    auto* owner = cmCast<GViewer>(dragged->getOwner());
    if (!owner)
        return false;
    if (CmObject* object = owner->getSelectionObject(dragged)) {
        releaseObjectPointer hold(cmHold(object));
        releaseObjectPointer holdSelection(cmHold(static_cast<CmObject*>(dragged)));
        // The question changes the package here: the selection gives way to its single object, so
        // later calls take the branch without a selection. Both are held because emptying the
        // package may drop the last reference.
        pack->removeAll();
        pack->add(object);
        return canDropObject(p, object);
    }
    CmLinkedList objects;
    objects.setOwnership(CmContainer::kShared);
    if (dragged->getKind() == 2) {
        URect r;
        if (owner->getSelectionRect(dragged, r))
            owner->getObjectsInRect(r, objects);
        for (int32_t i = 0, n = objects.count(); i < n; ++i)
            if (canDropObject(p, objects.at(i)))
                return true;
        return false;
    }
    CmIterator* it = dragged->newIterator();
    if (!it)
        return false;
    bool accepted = false;
    for (it->first(); !it->done() && !accepted;) {
        CmObject* object = it->next();
        if (!object)
            continue;
        // A conversion is only looked up, not carried out, since this question is repeated during
        // the drag; resolveDraggedSelection does the converting.
        accepted = canDropObject(p, object) ||
                   (!object->isTypeOf("GModel") && UConverter::instance()->findObjectFilter(object, "GModel"));
    }
    delete it;
    return accepted;
}

bool GViewer::getForeignDragRect(UDragPack* pack, URect& out)
{
    UPoint p;
    if (pack)
        pack->getPosition(p);
    return getDragFeedbackRect(p, pack, out);
}

bool GViewer::onDragEnter(const UPoint& p, UDragPack* pack)
{
    if (!pack)
        return false;
    URect r;
    if (pack->isSourceView(this) || getDragFeedbackRect(p, pack, r) || getObjectRect(pack, r)) {
        // Paired with the false in onDragLeave. A package that gets no feedback object does not
        // start this state and is merely tested for acceptance.
        setManipulating(true);
        auto* feedback = new GViewerDragFeedback(this, pack);
        if (isCopyDrag())
            feedback->setFlags(feedback->getFlags() | 0x2);
        pack->setFeedback(feedback);
        return true;
    }
    return canAcceptDrop(p, pack);
}

bool GViewer::onDragLeave(const UPoint&, UDragPack*)
{
    setManipulating(false);
    return true;
}

bool GViewer::onDragOver(const UPoint& p, UDragPack* pack) { return canAcceptDrop(p, pack); }

// Handles drags that began in this viewer and returns 0 for others. The result is 1 for a move, 2
// for a copy and 0 when notify did not perform the action.
int32_t GViewer::onDrop(const UPoint& p, UDragPack* pack)
{
    if (!pack || !pack->isSourceView(this))
        return 0;
    const UPoint grab = GViewerDragFeedback(this, pack).getGrabOffset();
    UController* controller = UController::getInstance();
    // The constraint modifier is masked out because the copy tests compare for equality.
    // Constraint plus copy is still a copy, while any other extra modifier makes it a move.
    const int32_t modifiers = (controller ? controller->getModifiers() : 0) & ~getConstraintModifier();
    const int32_t sharedCopy = getSharedCopyModifier();
    const bool copy = modifiers == getCopyModifier() || modifiers == sharedCopy;
    auto* action = new GAction("Edit", copy ? "Duplicate" : "Move");
    if (copy && modifiers == sharedCopy)
        action->setInt("LightCopy", 1);

    const bool vertical = (viewerFlags & kDragVertical) != 0;
    UPoint origin = pack->getStartInSource();
    UPoint destination = p;
    // Turns pointer positions into object positions. With a start of (100, 50), a drop at (160,
    // 80) and a grab offset of (10, 5), the origin is (90, 50) and the destination (150, 80); with
    // kDragVertical they are (90, 45) and (150, 75).
    origin.x -= grab.x;
    destination.x -= grab.x;
    if (vertical) {
        origin.y -= grab.y;
        destination.y -= grab.y;
        // A drop at y = 3 with a grab offset of 5 would give -2 and becomes 0.
        if (destination.y < 0)
            destination.y = 0;
    }
    // The locks come last and override the clamping, so a locked axis shows no movement at all.
    if (pack->isYLocked())
        destination.y = origin.y;
    if (pack->isXLocked())
        destination.x = origin.x;
    action->setObject("Origin", new UPoint(origin), true);
    action->setObject("Destination", new UPoint(destination), true);
    action->setObject("Pack Size", new URect(pack->getDragRect()), true);
    action->setObject("RefObject", pack->getReferenceObject(), false);

    FMessage interpret("Interpret");
    interpret.setObjectAttribute("Action", action, false);
    const int32_t answer = notify(interpret);
    // The drag data is valid only during notify; a receiver that keeps the action finds these four
    // attributes gone and must copy what it needs.
    for (const char* name : {"Origin", "Destination", "Pack Size", "RefObject"})
        action->removeAttribute(name);
    action->release();
    return answer > 0 ? (copy ? 2 : 1) : 0;
}
