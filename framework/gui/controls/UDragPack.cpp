/*
 * Runs a drag from its start to the drop, for drags begun here and for those of other programs.
 * Process-wide slots hold the one current package and, for a local drag, its source and data
 * object; doDragDrop() hands these to the platform, whose loop calls the UDropTarget of the window
 * under the pointer. The target forwards to the current package, which finds a view, asks whether
 * it takes the drop, shows feedback and reports an effect. Entering a window takes a reference on
 * the package and leaving gives it back. A view may vanish while it is asked, so targetView is
 * tested again after such calls.
 */
#include "framework/gui/controls/UDragPack.h"

#include <cstdlib>

#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UDragDataObject.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

using namespace platform;

namespace {

// The process-wide slots of the drag in progress.
UDragPack* currentPack = nullptr;
// Made by the constructor that starts a local drag, so both slots are null during another
// program's drag.
UDragDropSource* dropSource = nullptr;
UDragDataObject* dataObjectSlot = nullptr;
bool convertDroppedPaths = false;

// Right and bottom lie outside, so a point on the common edge of two neighbouring views belongs to
// one of them: a view from 0 to 100 takes x from 0 to 99.
bool containsPoint(const URect& r, const UPoint& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Shift is 1, alt 2 and control 4, so shift with control gives 5. isCopy() and isConstrained()
// test these bits when no policy is set.
int32_t modifiersOf(uint32_t keyState)
{
    int32_t m = 0;
    if (keyState & MK_SHIFT)
        m |= 1;
    if (keyState & MK_ALT)
        m |= 2;
    if (keyState & MK_CONTROL)
        m |= 4;
    return m;
}

// Every framework window takes drops through one of these.
IDropTarget* makeDropTarget(UWindow* window) { return createDropTarget(window); }
// The constant exists for its initialiser, which installs the factory during static
// initialisation.
const bool factoryInstalled = (UWindow::setDropTargetFactory(&makeDropTarget), true);

// The desktop reads the paths of files dragged onto the application.
const bool readerInstalled = [] {
    UDesktop::DragPackReader reader;
    reader.count = [](UDragPack* pack) { return pack->count(); };
    reader.get = [](UDragPack* pack, int32_t index, const char* className) { return pack->get(index, className); };
    UDesktop::setDragPackReader(reader);
    return true;
}();

} // namespace

// ---- construction ---------------------------------------------------------------------

UDragPack::UDragPack() : dragRect(), scroller(20) {}

UDragPack::UDragPack(CmObject* firstObject, UView* source, uint32_t constructionFlags)
    : dragRect(0, 0, 20, 20), sourceView(source), scroller(20)
{
    // The caller's construction flags and the package's state flags are separate sets of bits, so
    // they are translated one by one.
    if (constructionFlags & kConstrainFlag)
        flags |= kConstrain;
    if (constructionFlags & kConstrainFlag2)
        flags |= kConstrain2;
    if (constructionFlags & kCopyAllowedFlag)
        flags |= kCopyAllowed;
    if (constructionFlags & kForceConstraintFlag)
        flags |= kConstraintForced;
    // A second drag while one runs gets no slots, so it never starts.
    becomeCurrent();
    // The drag counts from the last click, not from where the mouse is by now, so offsets refer to
    // the point that was pressed. startInSource is that point in the source view's coordinates, or
    // stays in screen coordinates without a source.
    startPosition = UController::getLastClickPosition();
    position = startPosition;
    startInSource = startPosition;
    if (sourceView)
        sourceView->screenToLocal(startInSource);
    if (current) {
        dropSource = new UDragDropSource;
        dataObjectSlot = new UDragDataObject(this);
    }
    if (firstObject)
        add(firstObject);
}

// A copy is neither current nor an owner, so its destructor leaves the slots, the feedback, the
// policy and the dropped files to the original, which must outlive any use of them through the
// copy. targetView starts null so that setTargetView() sees a change and registers the copy with
// the view.
UDragPack::UDragPack(const UDragPack& other)
    : UDataPackage(other), referenceObject(other.referenceObject), lastModifiers(other.lastModifiers),
      feedback(other.feedback), policy(other.policy), dragRect(other.dragRect), position(other.position),
      startPosition(other.startPosition), grabOffset(other.grabOffset), startInSource(other.startInSource),
      targetView(nullptr), sourceView(other.sourceView), targetWindow(other.targetWindow),
      dataObject(other.dataObject), scroller(other.scroller), flags(other.flags), result(other.result),
      droppedFiles(other.droppedFiles), mediumRelease(other.mediumRelease), current(false), ownsShared(false)
{
    // The copy watches the target view too, so it never keeps a view that went.
    setTargetView(other.targetView);
}

UDragPack::~UDragPack()
{
    if (targetView)
        targetView->removeDependent(this);
    targetView = nullptr;
    if (current) {
        if (dropSource)
            dropSource->release();
        if (dataObjectSlot)
            dataObjectSlot->release();
        dropSource = nullptr;
        dataObjectSlot = nullptr;
    }
    if (ownsShared) {
        // A release object, when present, is responsible for the memory; freeing the handle as
        // well would free it twice. Without one the memory is the package's own to free.
        if (mediumRelease)
            mediumRelease->release();
        else if (droppedFiles)
            globalFree(droppedFiles);
        delete policy;
        delete feedback;
    }
    mediumRelease = nullptr;
    droppedFiles = nullptr;
    policy = nullptr;
    feedback = nullptr;
    if (current && currentPack == this)
        currentPack = nullptr;
}

UDragPack* UDragPack::getCurrent() { return currentPack; }

void UDragPack::setConvertDroppedPaths(bool convert) { convertDroppedPaths = convert; }

bool UDragPack::isConvertingDroppedPaths() { return convertDroppedPaths; }

// The first package keeps the slot until it is destroyed, and a later one goes without. The
// current flag tells the destructor whether the slots are this package's to clear.
void UDragPack::becomeCurrent()
{
    if (currentPack)
        return;
    currentPack = this;
    current = true;
}

// Called when the watched view is destroyed. This is how targetView can turn null in the middle of
// a call such as onDragOver(), and why the callers test it again.
void UDragPack::update(CmObject* sender, int32_t code)
{
    if (code == kDestroyed && sender && sender == targetView)
        forgetTargetView();
}

void UDragPack::forgetTargetView()
{
    if (!targetView)
        return;
    // The view is being destroyed when update() comes here, so the link is removed through
    // FDependencies instead of through the view. For the same reason the feedback is not asked to
    // hide.
    if (FDependencies* d = FDependencies::getInstance())
        d->removeDependent(targetView, this);
    targetView = nullptr;
    // The view's feedback draws into the view: it goes with it.
    if (feedback && ownsShared)
        delete feedback;
    feedback = nullptr;
    // The permission to drop and the locked axis belonged to the lost view; the next target starts
    // afresh.
    flags &= ~(kFeedbackShown | kCanDrop | kXLocked | kYLocked);
}

int32_t UDragPack::notify(FMessage& message) { return message.isNamed("Idle") ? 1 : 0; }

bool UDragPack::add(CmObject* object)
{
    UDataPackage::add(object);
    return true;
}

// ---- the drag ---------------------------------------------------------------------------

int32_t UDragPack::doDragDrop()
{
    if (!current || !dropSource || !dataObjectSlot)
        return 0;
    uint32_t effect = DROPEFFECT_NONE;
    // Returns when the drag is over. Until then the platform calls back through the drop targets,
    // and drop() stores the view's answer in result.
    platform::doDragDrop(dataObjectSlot, dropSource, DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect);
    // What another program did is not ours to report.
    return result;
}

void UDragPack::enterDragWindow(IDataObject* data, UWindow* window)
{
    dataObject = data;
    targetWindow = window;
}

// The rectangle is in the same coordinates as startInSource. A start at 30, 40 in a rectangle at
// 10, 25 gives an offset of 20, 15, which drawFrameFeedback() subtracts from the pointer to keep
// the outline in place under it.
void UDragPack::setDragRect(const URect& r)
{
    dragRect = r;
    grabOffset = UPoint(startInSource.x - r.left, startInSource.y - r.top);
}

// Moves the dependency along with the pointer, so that update() hears when the new view is
// destroyed. Setting the same view again changes nothing, which avoids a second registration.
void UDragPack::setTargetView(UView* view)
{
    if (view == targetView)
        return;
    if (targetView)
        targetView->removeDependent(this);
    targetView = view;
    if (targetView)
        targetView->addDependent(this);
}

// An owning package takes the policy over: the former one is deleted here and the last one in the
// destructor.
void UDragPack::setModifierPolicy(IDragModifierPolicy* newPolicy)
{
    if (policy && ownsShared)
        delete policy;
    policy = newPolicy;
}

// kCopyAllowed is tested before any policy, so a policy cannot allow a copy that the drag's source
// ruled out. Without a policy, alt asks for a copy and, in isConstrained(), control asks for the
// constraint.
bool UDragPack::isCopy(int32_t modifiers)
{
    if (!(flags & kCopyAllowed))
        return false;
    return policy ? policy->isCopy(modifiers) : (modifiers & 2) != 0;
}

bool UDragPack::isConstrained(int32_t modifiers)
{
    return policy ? policy->isConstrained(modifiers) : (modifiers & 4) != 0;
}

// ---- feedback ---------------------------------------------------------------------------------

void UDragPack::setFeedback(IDragFeedback* newFeedback)
{
    // What is on the screen has to be removed by whatever drew it, the old feedback or the
    // outline, so hiding comes before the exchange and showing after it. A null newFeedback brings
    // the plain outline back.
    const bool wasShown = flags & kFeedbackShown;
    if (wasShown) {
        if (feedback)
            feedback->hide(this, targetView);
        else
            drawFrameFeedback(position);
        flags &= ~kFeedbackShown;
    }
    if (feedback != newFeedback)
        delete feedback;
    feedback = newFeedback;
    if (wasShown) {
        if (feedback)
            feedback->show(this, targetView);
        else
            drawFrameFeedback(position);
        flags |= kFeedbackShown;
    }
}

void UDragPack::clearFeedback()
{
    if (!feedback)
        return;
    const bool wasShown = flags & kFeedbackShown;
    if (wasShown) {
        feedback->hide(this, targetView);
        flags &= ~kFeedbackShown;
    }
    delete feedback;
    feedback = nullptr;
    // The outline takes the place of a feedback that was visible, so the shown flag ends up set
    // again.
    if (wasShown) {
        drawFrameFeedback(position);
        flags |= kFeedbackShown;
    }
}

// Without a feedback object this does nothing; the plain outline is drawn by
// showFeedbackOrFrame().
void UDragPack::showFeedback()
{
    if (feedback && !(flags & kFeedbackShown)) {
        feedback->show(this, targetView);
        flags |= kFeedbackShown;
    }
}

void UDragPack::hideFeedback()
{
    if (feedback && (flags & kFeedbackShown)) {
        feedback->hide(this, targetView);
        flags &= ~kFeedbackShown;
    }
}

// The flag guards against drawing twice. For the outline this is essential, since a second
// inversion would erase it.
void UDragPack::showFeedbackOrFrame()
{
    if (flags & kFeedbackShown)
        return;
    if (feedback)
        feedback->show(this, targetView);
    else
        drawFrameFeedback(position);
    flags |= kFeedbackShown;
}

// Without a feedback object the outline is removed by drawing it once more at position, which
// works only where it was drawn.
void UDragPack::hideFeedbackOrFrame()
{
    if (!(flags & kFeedbackShown))
        return;
    if (feedback)
        feedback->hide(this, targetView);
    else
        drawFrameFeedback(position);
    flags &= ~kFeedbackShown;
}

void UDragPack::drawFrameFeedback(const UPoint& screen)
{
    UDesktop* desktop = UDesktop::getInstance();
    if (!desktop)
        return;
    // With the pointer at 200, 150, an offset of 20, 15 and a rectangle of 20 by 20, the outline
    // runs from 180, 135 to 200, 155.
    const int32_t left = screen.x - grabOffset.x, top = screen.y - grabOffset.y;
    URect frame(left, top, left + dragRect.getWidth(), top + dragRect.getHeight());
    UDrawPort port(static_cast<UView*>(desktop));
    // Inverting: the same outline again puts the screen back.
    UPen pen(0);
    pen.mode = UPen::kModeNotXor;
    pen.dotted = 1;
    pen.width = 2;
    port.setPen(pen);
    port.frameRect(frame);
}

// ---- over a window ------------------------------------------------------------------------------

void UDragPack::updateDrag(const UPoint& screen)
{
    // The present target keeps the drag while the pointer is in its visible part and its window is
    // the one under the drag. Otherwise it is told of the leave, and a new target is searched from
    // the window downwards.
    if (!targetWindow)
        return;
    UController* controller = UController::getInstance();
    // These fresh modifiers serve the constraint test below; the views get dragModifiers instead.
    const int32_t modifiers = controller ? controller->updateModifiers() : 0;
    // The views asked read the drag's modifiers: those of the input the drag
    // loop took, which may be older than the keyboard of now.
    if (controller)
        controller->setModifiers(dragModifiers);
    if (targetView) {
        UPoint local = screen;
        targetView->screenToLocal(local);
        URect visible;
        targetView->getVisibleRect(visible);
        if (containsPoint(visible, local) && targetView->getWindow() == targetWindow) {
            UPoint point = screen;
            // The constraint is worked out only while the drag is over the view it started in.
            if (targetView == sourceView && (flags & (kConstrain | kConstrain2))) {
                bool constrained = true;
                // A forced constraint drops the lock each time, so the axis is chosen anew on each
                // move. Otherwise the first choice holds until the constraint is no longer asked
                // for.
                if (flags & kConstraintForced)
                    flags &= ~(kXLocked | kYLocked);
                else if (!isConstrained(modifiers)) {
                    flags &= ~(kXLocked | kYLocked);
                    constrained = false;
                }
                if (constrained && !(flags & (kXLocked | kYLocked))) {
                    UPoint m;
                    sourceView->getMousePosition(m);
                    // The axis with the longer way stays free: 12 across and 5 down locks y. A tie
                    // locks x.
                    const int32_t dx = std::abs(m.x - startInSource.x), dy = std::abs(m.y - startInSource.y);
                    flags |= dy < dx ? kYLocked : kXLocked;
                }
            }
            // The start is converted to screen coordinates again on each move, so the locked line
            // follows if the source view has scrolled.
            if (sourceView && (flags & (kXLocked | kYLocked))) {
                UPoint start = startInSource;
                sourceView->getScreenPosition(start);
                if (flags & kXLocked)
                    point.x = start.x;
                else
                    point.y = start.y;
            }
            UPoint over = point;
            targetView->screenToLocal(over);
            setFlag(kCanDrop, targetView->onDragOver(over, this));
            if (!targetView)
                return; // it went while it was asked
            if (flags & kCanDrop) {
                if (feedback) {
                    if (flags & kFeedbackShown) {
                        if (point != position)
                            feedback->move(this, targetView, point);
                    } else {
                        // show() is given no point, so position must be set first; move() gets the
                        // new point as an argument and position follows afterwards.
                        position = point;
                        feedback->show(this, targetView);
                        flags |= kFeedbackShown;
                    }
                }
            } else {
                hideFeedback();
            }
            position = point;
            if (targetView && !(targetView->getFlags() & kNoAutoScrollViewFlag))
                autoScroll(point);
            return;
        }
        targetView->onDragLeave(local, this);
        // If the view went during onDragLeave(), forgetTargetView() has already cleared this
        // state. Otherwise the feedback is hidden while it still has its view, and deleted after
        // that.
        if (targetView) {
            hideFeedbackOrFrame();
            delete feedback;
            feedback = nullptr;
            flags &= ~(kCanDrop | kXLocked | kYLocked);
            setTargetView(nullptr);
        }
    }
    if (!targetWindow)
        return;
    UPoint inWindow = screen;
    targetWindow->screenToLocal(inWindow);
    // A view found shows its feedback here.
    position = screen;
    findTarget(targetWindow, inWindow);
}

// Scrolls while the mouse rests near an edge with a button held. Each turn
// waits for input or the step time and reads the mouse afresh: the loop never
// spins while nothing happens.
void UDragPack::autoScroll(const UPoint& point)
{
    UController* controller = UController::getInstance();
    if (!controller)
        return;
    UPoint first;
    controller->getMousePosition(first);
    while (targetView && controller->getMouseButtonsNow() && scroller.checkScroll(targetView)) {
        // The feedback is taken off during the scroll step, as a picture drawn into the view would
        // be moved along with the content.
        const bool couldDrop = flags & kCanDrop;
        if (couldDrop)
            hideFeedback();
        scroller.scrollStep();
        if (!targetView)
            break;
        if (couldDrop)
            showFeedback();
        // The same screen point now lies over other content, so the view is asked again and its
        // answer may differ.
        UPoint over = point;
        targetView->screenToLocal(over);
        const bool can = targetView->onDragOver(over, this);
        if (!targetView)
            break;
        if (can != couldDrop) {
            setFlag(kCanDrop, can);
            if (can)
                showFeedback();
            else
                hideFeedback();
        }
        UPoint now;
        controller->getMousePosition(now);
        // Any movement since the loop began ends it, which returns control to the drag loop for
        // the new position.
        if (now != first)
            break;
        platform::waitMessage(kAutoScrollStepMs);
        controller->processPendingMessage();
        controller->getMousePosition(now);
        if (now != first || !controller->getMouseButtonsNow())
            break;
    }
}

// Searches depth first, with a view asked before its subviews, so a parent that accepts
// onDragEnter() hides its children from the drag. A disabled view shuts out its whole subtree.
// True means that a view became the target, even if it refuses a drop at this point.
bool UDragPack::findTarget(UView* view, const UPoint& p)
{
    if (!view || (view->getFlags() & UView::kDisabled))
        return false;
    URect visible;
    view->getVisibleRect(visible);
    if (containsPoint(visible, p)) {
        // Set before the view is asked, so that its destruction during onDragEnter() is noticed;
        // the comparison with targetView then fails.
        setTargetView(view);
        if (view->onDragEnter(p, this) && targetView == view) {
            setFlag(kCanDrop, view->onDragOver(p, this));
            if ((flags & kCanDrop) && feedback && !(flags & kFeedbackShown) && targetView) {
                feedback->show(this, targetView);
                flags |= kFeedbackShown;
            }
            return true;
        }
        setTargetView(nullptr);
    }
    // Front to back; the list may change under a view's answer.
    const std::vector<UView*> subViews = view->getSubViews();
    for (auto it = subViews.rbegin(); it != subViews.rend(); ++it) {
        // The walk uses a copy of the list, so a subview may have gone since. This is asked before
        // the pointer is followed.
        if (!view->containsView(*it))
            continue;
        UPoint q = p;
        (*it)->parentToLocal(q);
        if (findTarget(*it, q))
            return true;
    }
    return false;
}

// Ends the stay over one window and gives back the reference taken by UDropTarget::dragEnter().
// That may be the last one and delete the package, so nothing may touch a member after the final
// call.
void UDragPack::leaveDrag()
{
    if (targetView) {
        // A leave brings no pointer position, so the view gets the screen's origin in its own
        // coordinates.
        UPoint origin(0, 0);
        targetView->screenToLocal(origin);
        targetView->onDragLeave(origin, this);
        if (targetView) {
            hideFeedbackOrFrame();
            delete feedback;
            feedback = nullptr;
            setTargetView(nullptr);
        }
    }
    targetWindow = nullptr;
    scroller.reset();
    flags &= ~kCanDrop;
    removeReference();
}

// ---- the drop target's calls --------------------------------------------------------------------

HResult UDragPack::dragEnter(IDataObject* data, UWindow* window, uint32_t keyState, const UPoint& screen,
                             uint32_t* effect)
{
    // The window must be set before dragOver(), whose search for a view starts from it. The first
    // contact thus already yields an effect.
    enterDragWindow(data, window);
    return dragOver(keyState, screen, effect);
}

HResult UDragPack::dragOver(uint32_t keyState, const UPoint& screen, uint32_t* effect)
{
    addReference(); // a view may end the drag's last hold while it is asked
    dragModifiers = modifiersOf(keyState);
    updateDrag(screen);
    uint32_t answer;
    bool copying = false;
    const int32_t modifiers = modifiersOf(keyState);
    if (!(flags & kCanDrop)) {
        answer = DROPEFFECT_NONE;
        // The copying state is carried over while no drop is possible, so crossing such a spot
        // does not by itself cause a redraw below.
        copying = flags & kCopying;
    } else if (!targetView || (flags & kExternal)) {
        // For another program's drag the answer here is copy whatever the modifiers, so that
        // program keeps its data.
        answer = DROPEFFECT_COPY;
        copying = flags & kCopying;
    } else if ((flags & kCopyAllowed) && isCopy(modifiers)) {
        answer = DROPEFFECT_COPY;
        copying = true;
    } else {
        answer = DROPEFFECT_MOVE;
    }
    if (effect)
        *effect = answer;
    // A key may change while the pointer rests. Moving the feedback to its present position gives
    // it the chance to redraw for the new state.
    if (copying != bool(flags & kCopying) || modifiers != lastModifiers) {
        setFlag(kCopying, copying);
        lastModifiers = modifiers;
        if (feedback && targetView)
            feedback->move(this, targetView, position);
    }
    removeReference();
    return kSOk;
}

HResult UDragPack::drop(uint32_t keyState, const UPoint& screen, uint32_t* effect)
{
    // The view should read the keys as they were at the drop, so they are set before onDrop() is
    // called.
    if (UController* controller = UController::getInstance())
        controller->setModifiers(modifiersOf(keyState));
    if ((flags & kCanDrop) && targetView) {
        if (feedback && (flags & kFeedbackShown)) {
            feedback->hide(this, targetView);
            flags &= ~kFeedbackShown;
        }
        UPoint local = screen;
        targetView->screenToLocal(local);
        // onDrop() may close the view, and targetView can turn null meanwhile. The local pointer
        // with its own reference stays usable for the calls that follow.
        UView* view = targetView;
        view->addReference();
        result = view->onDrop(local, this);
        if (result != 0)
            if (UWindow* window = view->getWindow())
                window->toFront();
        view->removeReference();
        // A result other than these three leaves the caller's effect as it was.
        if (effect) {
            if (result == kNotTaken)
                *effect = DROPEFFECT_NONE;
            else if (result == kMoved)
                *effect = DROPEFFECT_MOVE;
            else if (result == kCopied)
                *effect = DROPEFFECT_COPY;
        }
    }
    return kSOk;
}

// ---- drop source ---------------------------------------------------------------------------------

HResult UDragDropSource::queryInterface(const Guid& iid, void** object)
{
    if (!object)
        return kEPointer;
    if (iid == kIIDIUnknown || iid == kIIDIDropSource) {
        *object = static_cast<IDropSource*>(this);
        addRef();
        return kSOk;
    }
    *object = nullptr;
    return kENoInterface;
}

uint32_t UDragDropSource::release()
{
    const int32_t left = --count;
    if (left == 0)
        delete this;
    return uint32_t(left);
}

// Escape wins over the buttons. The drop comes when neither the left nor the right button is down,
// so letting go of one while the other is held goes on dragging.
HResult UDragDropSource::queryContinueDrag(int32_t escapePressed, uint32_t keyState)
{
    if (escapePressed)
        return kDragDropSCancel;
    if (!(keyState & (MK_LBUTTON | MK_RBUTTON)))
        return kDragDropSDrop;
    return kSOk;
}

// The cursor is left to the system; the package's feedback draws the rest.
HResult UDragDropSource::giveFeedback(uint32_t) { return kDragDropSUseDefaultCursors; }

// ---- drop target ---------------------------------------------------------------------------------

UDropTarget* createDropTarget(UWindow* window) { return new UDropTarget(window); }

HResult UDropTarget::queryInterface(const Guid& iid, void** object)
{
    if (!object)
        return kEPointer;
    if (iid == kIIDIUnknown || iid == kIIDIDropTarget) {
        *object = static_cast<IDropTarget*>(this);
        addRef();
        return kSOk;
    }
    *object = nullptr;
    return kENoInterface;
}

uint32_t UDropTarget::release()
{
    const int32_t left = --count;
    if (left == 0)
        delete this;
    return uint32_t(left);
}

HResult UDropTarget::dragEnter(IDataObject* data, uint32_t keyState, IPoint screen, uint32_t* effect)
{
    // A package that is already current gets one more reference. Otherwise the data comes from
    // another program, and the new package's first reference plays the same part. Either way
    // leaveDrag() drops one.
    UDragPack* pack = UDragPack::getCurrent();
    if (pack)
        pack->addReference();
    else
        pack = new UDragPack(data); // current now, count 1
    return pack->dragEnter(data, window, keyState, UPoint(screen.x, screen.y), effect);
}

HResult UDropTarget::dragOver(uint32_t keyState, IPoint screen, uint32_t* effect)
{
    UDragPack* pack = UDragPack::getCurrent();
    if (!pack)
        return kEUnexpected;
    return pack->dragOver(keyState, UPoint(screen.x, screen.y), effect);
}

HResult UDropTarget::dragLeave()
{
    UDragPack* pack = UDragPack::getCurrent();
    if (!pack)
        return kEUnexpected;
    pack->leaveDrag();
    return kSOk;
}

HResult UDropTarget::drop(IDataObject*, uint32_t keyState, IPoint screen, uint32_t* effect)
{
    UDragPack* pack = UDragPack::getCurrent();
    if (!pack)
        return kSOk;
    // Keeps the package alive while the view takes the drop. The platform sends no leave after a
    // drop, so dragLeave() is called here to return the reference from dragEnter(); it looks the
    // current package up again and copes if there is none.
    pack->addReference();
    pack->drop(keyState, UPoint(screen.x, screen.y), effect);
    pack->removeReference();
    dragLeave();
    return kSOk;
}
