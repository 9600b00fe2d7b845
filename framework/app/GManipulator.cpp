#include "framework/app/GManipulator.h"

#include <algorithm>
#include <cstdlib>

#include "framework/app/GViewer.h"
#include "framework/core/CmOrderedArray.h"
#include "framework/gui/window/UController.h"
#include "platform/gui/Window.h"

// ---- GManipulator ----------------------------------------------------------------------------

GManipulator::GManipulator() { overlay.setMode(UOverlayDrawing::kModeInvalidate); }

GManipulator::GManipulator(GViewer* view, const UPoint& start, CmContainer* context)
    : view(view), context(context), start(start), phase(kBegin), options(kAnnounce)
{
    hooks.setOwnership(CmContainer::kOwned);
    overlay.setMode(UOverlayDrawing::kModeInvalidate);
}

GManipulator::GManipulator(const GManipulator& other)
    : CmObject(other), view(other.view), handler(other.handler), context(other.context), start(other.start),
      hooks(other.hooks), phase(other.phase), options(other.options), overlay(other.overlay)
{
    if (other.parameters) {
        parameters = new CmOrderedArray;
        parameters->setOwnership(CmContainer::kOwned);
        for (int32_t i = 0, n = other.parameters->count(); i < n; ++i)
            if (CmObject* element = other.parameters->at(i))
                parameters->add(element->clone());
    }
}

GManipulator::~GManipulator()
{
    if (parameters)
        parameters->release();
}

bool GManipulator::perform() { return handler && handler->handleManipulator(this); }

void GManipulator::addHook(GManipulationHook* hook)
{
    if (hook && !hooks.add(hook) && hooks.getOwnership() == CmContainer::kOwned)
        hook->release();
}

GManipulationHook* GManipulator::getHook(int32_t index) const
{
    return static_cast<GManipulationHook*>(hooks.at(index));
}

void GManipulator::notifyPhase(const UPoint& p, int32_t value, bool tellViewer)
{
    phase = value;
    if (tellViewer && view)
        view->manipulatorChanged(this, p);
    for (int32_t i = 0; i < hooks.count(); ++i)
        if (GManipulationHook* hook = getHook(i))
            hook->onManipulate(this, p);
}

void GManipulator::refreshStringFeedback(bool show, const UPoint& p)
{
    const int32_t saved = phase;
    phase = show ? kMove : kEnd;
    // A hook may add or remove hooks: the count is read again each time.
    for (int32_t i = 0; i < hooks.count(); ++i)
        if (GManipulationHook* hook = getHook(i); hook && hook->isTypeOf("GStringFeedbackManipHook"))
            hook->onManipulate(this, p);
    phase = saved;
}

UDrawPort* GManipulator::getOverlayPort(UView* on) { return overlay.createPort(on ? on : view); }

void GManipulator::restoreOverlay(const URect& r, UView* on) { overlay.flush(r, on ? on : view, true); }

bool GManipulator::scrollTo(const URect& r, const UPoint& p)
{
    refreshStringFeedback(false, p);
    const bool scrolled = view && view->makeRectVisible(r, true);
    refreshStringFeedback(true, p);
    return scrolled;
}

void GManipulator::waitForTrackingInput()
{
    // Messages the loop leaves queued (coalesced moves, keys) would end every
    // wait at once: with one waiting, the pause is a plain 10 ms.
    platform::Message m;
    if (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
        platform::sleepMilliseconds(10);
    else
        platform::waitMessage(10);
}

bool GManipulator::trackingStep()
{
    UController* controller = UController::getInstance();
    if (!controller || controller->getMouseButtons() == 0)
        return false;
    waitForTrackingInput();
    return controller->yield();
}

int32_t GManipulator::heldModifiers()
{
    UController* controller = UController::getInstance();
    return controller ? controller->getModifiers() : 0;
}

// ---- GNullManipulator ------------------------------------------------------------------------

GNullManipulator::GNullManipulator(bool handled)
{
    answer.owner = this;
    handler = &answer;
    phase = handled ? kBegin : kIdle;
    options = handled ? kAnnounce : 0;
}

GNullManipulator::GNullManipulator(const GNullManipulator& other) : GManipulator(other)
{
    answer.owner = this;
    if (other.handler == &other.answer)
        handler = &answer;
}

// ---- GDirectManipulator ----------------------------------------------------------------------

GDirectManipulator::GDirectManipulator(GViewer* view, const UPoint& start, int16_t options, CmObject* target)
    : GManipulator(view, start, nullptr), target(target), directOptions(options)
{
}

void GDirectManipulator::snap(UPoint& p)
{
    if ((directOptions & kSnapping) && view)
        view->snapPoint(p, this);
}

void GDirectManipulator::report(const UPoint& p)
{
    for (int32_t i = 0; i < hooks.count(); ++i)
        if (GManipulationHook* hook = getHook(i))
            hook->onManipulate(this, p);
    if (view)
        view->trackDirectManipulation(this, p);
}

bool GDirectManipulator::manipulate()
{
    constexpr int32_t kCtrl = 4;
    const bool lockFromStart = (directOptions & kAxisLock) && (heldModifiers() & kCtrl);
    UPoint last(start.x + offset.x, start.y + offset.y);
    URect visible;
    if (view)
        view->getVisibleRect(visible);
    snap(last);
    phase = kBegin;
    report(last);

    int32_t lock = 0; // 1 horizontal, 2 vertical
    bool mayScroll = true;
    while (trackingStep()) {
        UPoint p;
        if (view)
            view->getMousePosition(p);
        p.x += offset.x;
        p.y += offset.y;
        snap(p);
        if (directOptions & kAxisLock) {
            const bool ctrl = heldModifiers() & kCtrl;
            auto axis = [&] { return std::abs(p.x - start.x) <= std::abs(p.y - start.y) ? 2 : 1; };
            if (lockFromStart)
                lock = axis();
            else if (!ctrl)
                lock = 0;
            else if (lock == 0)
                lock = axis();
            if (lock == 1)
                p.y = start.y;
            else if (lock == 2)
                p.x = start.x;
        }
        if ((directOptions & kAutoScroll) && mayScroll && !visible.contains(p) && view) {
            if (scrollTo(URect(p.x, p.y, p.x, p.y), p))
                view->getVisibleRect(visible);
            else
                mayScroll = false;
        }
        if (!(directOptions & kFreeHorizontal))
            p.x = std::clamp(p.x, visible.left, std::max(visible.left, visible.right));
        if (!(directOptions & kFreeVertical))
            p.y = std::clamp(p.y, visible.top, std::max(visible.top, visible.bottom));
        if (p != last) {
            phase = kMove;
            report(p);
            last = p;
            mayScroll = true;
        }
    }
    phase = kEnd;
    report(last);
    return true;
}
