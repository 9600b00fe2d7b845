#include "framework/app/GSelectManipulator.h"

#include <algorithm>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GEditModifiers.h"
#include "framework/app/GManipulationHooks.h"
#include "framework/app/GSelection.h"
#include "framework/app/GViewer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/URubberBand.h"
#include "framework/gui/window/UWindow.h"

namespace {

constexpr int32_t kCtrl = 4;

// "Interpret" with the action, sent to the viewer.
void sendAction(GViewer* view, GAction* action)
{
    FMessage interpret("Interpret");
    interpret.setObjectAttribute("Action", action, false);
    if (view)
        view->notify(interpret);
}

bool escapePressed()
{
    UController* controller = UController::getInstance();
    return controller && controller->isEscapePressed();
}

// The "Size Objects" entry is set and is exactly what is held.
bool sizeModifierHeld(const char* entry)
{
    GEditModifiers* group = gEditModifierPool.find("Size Objects");
    if (!group)
        return false;
    const int32_t set = group->getModifiers(entry);
    return set != 0 && set == GManipulator::heldModifiers();
}

} // namespace

// ---- GSelectManipulator ----------------------------------------------------------------------

GSelectManipulator::GSelectManipulator(GViewer* view, const UPoint& start, CmContainer* selection)
    : GManipulator(view, start, selection),
      band(new URubberBand(view, URect(start.x, start.y, start.x, start.y), start,
                           URubberBand::kRight | URubberBand::kBottom | URubberBand::kCrossing))
{
}

GSelectManipulator::GSelectManipulator(const GSelectManipulator& other) : GManipulator(other)
{
    // A band of its own with the source's rectangle, not shown: the source's is the one on the screen.
    if (other.band) {
        URect r;
        other.band->getRect(r);
        band = new URubberBand(view, r, start, other.band->getFlags());
    }
}

GSelectManipulator::~GSelectManipulator()
{
    if (band) {
        band->hide();
        band->release();
    }
}

void GSelectManipulator::getSelectionRect(URect& out)
{
    if (band)
        band->getRect(out);
}

bool GSelectManipulator::manipulate()
{
    if (!band || !view)
        return false;
    URect visible;
    view->getVisibleRect(visible);
    band->show();
    notifyPhase(start, kBegin, true);
    bool cancelled = false;
    UPoint p = start;
    while (trackingStep()) {
        if (escapePressed()) {
            cancelled = true;
            break;
        }
        view->getMousePosition(p);
        if (!visible.contains(p)) {
            band->hide();
            if (view->makePointVisible(p, true))
                view->getVisibleRect(visible);
            band->show();
        }
        band->track(p);
        notifyPhase(p, kMove, true);
    }
    band->hide();
    notifyPhase(p, kEnd, true);
    return !cancelled;
}

bool GSelectManipulator::perform()
{
    if (handler && handler->handleManipulator(this))
        return true;
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection || !band)
        return false;
    URect r;
    band->getRect(r);
    CmLinkedList found;
    found.setOwnership(CmContainer::kNotOwned);
    if (!view->getObjectsInRect(r, found))
        return false;
    if (heldModifiers() & kCtrl) {
        UWindow* window = view->getWindow();
        const bool wasOffscreen = window && window->isOffscreenDrawn();
        if (window)
            window->setOffscreenDrawn(true);
        view->selectionWillChange(selection);
        for (int32_t i = 0, n = found.count(); i < n; ++i) {
            CmObject* object = found.at(i);
            if (selection->contains(object))
                selection->remove(object);
            else
                selection->add(object);
        }
        view->selectionChanged(selection);
        if (window) {
            window->setOffscreenDrawn(wasOffscreen);
            if (!wasOffscreen)
                window->redraw(false);
        }
    } else {
        selection->addAllFrom(found);
        view->selectionChanged(selection);
    }
    if (found.count() == 1)
        view->setFocusObject(found.at(0), false);
    return true;
}

// ---- GSizeManipulator ------------------------------------------------------------------------

GSizeManipulator::GSizeManipulator(GViewer* view, const UPoint& start, int32_t options, const URect& objectRect,
                                   const URect& limit, CmObject* object)
    : GManipulator(view, start, nullptr), sizeOptions(options), anchor(start), oldRect(objectRect),
      newRect(0, 0, 0, 0), limit(limit), commonLimit(limit), object(object)
{
    if (view && view->isCrossHairEnabled())
        addHook(new GCrossHairCursorManipHook);
}

GSizeManipulator::GSizeManipulator(const GSizeManipulator& other)
    : GManipulator(other), sizeOptions(other.sizeOptions), offset(other.offset), anchor(other.anchor),
      oldRect(other.oldRect), newRect(other.newRect), limit(other.limit), commonLimit(other.commonLimit),
      object(other.object), additionalObjects(other.additionalObjects)
{
}

int32_t GSizeManipulator::getDeltaX() const
{
    if (sizeOptions & kLeft)
        return newRect.left - oldRect.left;
    if (sizeOptions & kRight)
        return newRect.right - oldRect.right;
    return 0;
}

int32_t GSizeManipulator::getDeltaY() const
{
    if (sizeOptions & kTop)
        return newRect.top - oldRect.top;
    if (sizeOptions & kBottom)
        return newRect.bottom - oldRect.bottom;
    return 0;
}

void GSizeManipulator::addAdditionalObject(CmObject* value)
{
    if (value)
        additionalObjects.add(value);
}

bool GSizeManipulator::isCommonPosition() { return sizeModifierHeld("Common Position"); }

bool GSizeManipulator::isSnapEnabled()
{
    if (sizeOptions & kNoSnapping)
        return false;
    return !sizeModifierHeld("Disable Snapping");
}

void GSizeManipulator::recordInto(const UPoint& p)
{
    if (sizeOptions & kLeft)
        newRect.left = p.x;
    else if (sizeOptions & kRight)
        newRect.right = p.x;
    if (sizeOptions & kTop)
        newRect.top = p.y;
    else if (sizeOptions & kBottom)
        newRect.bottom = p.y;
}

bool GSizeManipulator::manipulate()
{
    int16_t bandFlags = 0;
    if (sizeOptions & kLeft)
        bandFlags |= URubberBand::kLeft;
    else if (sizeOptions & kRight)
        bandFlags |= URubberBand::kRight;
    if (sizeOptions & kTop)
        bandFlags |= URubberBand::kTop;
    else if (sizeOptions & kBottom)
        bandFlags |= URubberBand::kBottom;
    const bool corner = movesHorizontalEdge() && movesVerticalEdge();
    anchor = UPoint(anchor.x + offset.x, anchor.y + offset.y);

    // Each band with the x offset of its object from the sized one.
    struct Band
    {
        URubberBand* band;
        int32_t dx;
    };
    std::vector<Band> bands;
    bands.reserve(5);
    if (!(sizeOptions & kSizeSelection)) {
        bands.push_back({new URubberBand(view, oldRect, anchor, bandFlags), 0});
    } else if (GSelection* selection = view ? view->peekSelection() : nullptr) {
        if (object)
            bands.push_back({new URubberBand(view, oldRect, anchor, bandFlags), 0});
        for (int32_t i = 0, n = selection->count(); i < n; ++i) {
            CmObject* other = selection->at(i);
            URect r;
            if (!other || other == object || !view->getObjectRect(other, r))
                continue;
            int32_t dx = 0;
            if (sizeOptions & kLeft)
                dx = r.left - oldRect.left;
            else if (sizeOptions & kRight)
                dx = r.right - oldRect.right;
            bands.push_back({new URubberBand(view, r, anchor, bandFlags), dx});
        }
    }
    if (!bands.empty())
        bands.front().band->getRect(newRect);

    UPoint p(start.x + offset.x, start.y + offset.y);
    URect visible;
    if (view)
        view->getVisibleRect(visible);
    for (Band& b : bands)
        b.band->show();
    UPoint last = p;
    notifyPhase(p, kBegin, true);

    bool mayScroll = true, common = false, cancelled = false;
    while (trackingStep()) {
        if (view)
            view->getMousePosition(p);
        p.x += offset.x;
        p.y += offset.y;
        const bool nowCommon = isCommonPosition();
        const bool commonChanged = nowCommon != common;
        common = nowCommon;
        if ((sizeOptions & kEscapeCancels) && escapePressed()) {
            cancelled = true;
            break;
        }
        if (!corner) {
            if (movesHorizontalEdge())
                p.y = start.y;
            else if (movesVerticalEdge())
                p.x = start.x;
        }
        const URect around(p.x - 10, p.y - 10, p.x + 10, p.y + 10);
        if (mayScroll && view && !visible.containsRect(around)) {
            refreshStringFeedback(false, p);
            for (Band& b : bands)
                b.band->hide();
            if (view->makeRectVisible(around, true))
                view->getVisibleRect(visible);
            else
                mayScroll = false;
            for (Band& b : bands)
                b.band->show();
            refreshStringFeedback(true, p);
        }
        if (!(sizeOptions & kSnappedRect))
            recordInto(p);
        UPoint snapped(p.x, movesVerticalEdge() ? p.y : 0);
        if (isSnapEnabled() && view)
            view->snapPoint(snapped, this);
        if (movesVerticalEdge())
            p.y = snapped.y;
        const URect& range = common ? commonLimit : limit;
        p.x = std::clamp(snapped.x, range.left, std::max(range.left, range.right));
        if (sizeOptions & kSnappedRect)
            recordInto(p);
        if (p != last || commonChanged) {
            mayScroll = true;
            for (Band& b : bands)
                b.band->hide();
            notifyPhase(p, kMove, true);
            for (Band& b : bands)
                b.band->track(common ? p : UPoint(p.x + b.dx, p.y));
            last = p;
        }
    }
    for (Band& b : bands) {
        b.band->hide();
        b.band->release();
    }
    notifyPhase(p, kEnd, true);
    return !cancelled;
}

bool GSizeManipulator::perform()
{
    if (handler && handler->handleManipulator(this))
        return true;
    auto* newSize = new URect;
    auto* oldSize = new URect;
    getNewRect(*newSize);
    getOldRect(*oldSize);
    if (*newSize == *oldSize) {
        newSize->release();
        oldSize->release();
        return true;
    }
    auto* action = new GAction("Edit", "Size");
    action->setObject("NewSize", newSize, true);
    action->setObject("OldSize", oldSize, true);
    if (sizeOptions & kAlternative)
        action->setInt("Alternative", 1);
    if (!isSnapEnabled())
        action->setInt("No Snapping", 1);
    const bool common = isCommonPosition();
    if (common)
        action->setInt("Common Position", 1);
    // Neither travels counted: a copy of the action never holds them.
    if (object)
        action->setObject("Object", object, false, kActionAttributeNotCopied);
    if (!additionalObjects.isEmpty())
        action->setObject("Additional Objects", &additionalObjects, false, kActionAttributeNotCopied);
    if (sizeOptions & kSizeSelection)
        action->setInt("SizeSelection", 1);
    const URect& range = common ? commonLimit : limit;
    if (!range.isEmpty())
        action->setObject("MaxSize", new URect(range), true);
    sendAction(view, action);
    action->removeAttribute("Additional Objects");
    action->release();
    return true;
}

// ---- GLineManipulator ------------------------------------------------------------------------

GLineManipulator::GLineManipulator(GViewer* view, const UPoint& start)
    : GManipulator(view, start, nullptr), current(start)
{
}

UPoint GLineManipulator::getStart() const { return current.x < start.x ? current : start; }
UPoint GLineManipulator::getEnd() const { return current.x < start.x ? start : current; }

bool GLineManipulator::manipulate()
{
    if (!view)
        return false;
    URect visible;
    view->getVisibleRect(visible);
    notifyPhase(start, kBegin, true);
    auto* band = new URubberBand(view, URect(current.x, current.y, current.x + 2, current.y + 2), UPoint(0, 0),
                                 URubberBand::kLine);
    band->show();
    do {
        view->getMousePosition(current);
        current.x += offset.x;
        current.y += offset.y;
        if (isVertical())
            current.x = start.x;
        if (!visible.contains(current)) {
            band->hide();
            if (view->makePointVisible(current, true))
                view->getVisibleRect(visible);
            band->track(current);
        }
        current.x = std::clamp(current.x, visible.left, std::max(visible.left, visible.right));
        current.y = std::clamp(current.y, visible.top, std::max(visible.top, visible.bottom));
        if (limit.getWidth() > 0 || limit.getHeight() > 0) {
            current.x = std::clamp(current.x, limit.left, std::max(limit.left, limit.right));
            current.y = std::clamp(current.y, limit.top, std::max(limit.top, limit.bottom));
        }
        band->track(current);
        notifyPhase(current, kMove, true);
    } while (trackingStep());
    band->hide();
    band->release();
    notifyPhase(current, kEnd, true);
    return true;
}

bool GLineManipulator::perform()
{
    if (handler && handler->handleManipulator(this))
        return true;
    UPoint from = getStart(), to = getEnd();
    if (from == to)
        return true;
    auto* action = new GAction("Edit", "LineManipulation");
    // The points live on this stack: they travel uncounted and never into a copy.
    action->setObject("Start", &from, false, kActionAttributeNotCopied);
    action->setObject("End", &to, false, kActionAttributeNotCopied);
    sendAction(view, action);
    action->removeAttribute("End");
    action->removeAttribute("Start");
    action->release();
    return true;
}
