#include "framework/app/GManipulationHooks.h"

#include "framework/app/GViewer.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

// ---- GStringFeedbackManipHook ----------------------------------------------------------------

GStringFeedbackManipHook::GStringFeedbackManipHook(const GStringFeedbackManipHook& other)
    : GManipulationHook(other), provider(other.ownsProvider ? nullptr : other.provider), ownsProvider(false),
      box(other.box)
{
}

GStringFeedbackManipHook::~GStringFeedbackManipHook()
{
    if (ownsProvider)
        delete provider;
}

void GStringFeedbackManipHook::onManipulate(GManipulator* manipulator, const UPoint& p)
{
    GViewer* view = manipulator ? manipulator->getView() : nullptr;
    if (!view)
        return;
    UWindow* window = view->getWindow();
    UView* target = window ? static_cast<UView*>(window) : view;
    const int32_t phase = manipulator->getPhase();
    if ((phase == GManipulator::kMove || phase == GManipulator::kEnd) && !box.isEmpty()) {
        manipulator->restoreOverlay(box, target);
        box = URect();
    }
    if (phase == GManipulator::kEnd)
        return;
    FString text;
    if (!provider || !provider->getFeedbackText(view, p, text)) {
        box = URect();
        return;
    }
    UPoint at = p;
    if (window)
        view->localToWindow(at);
    UDrawPort* port = manipulator->getOverlayPort(target);
    if (!port)
        return;
    manipulator->getOverlay().drawLabel(port, text.text(), at, view->getScheme(), &box);
    port->release();
}

// ---- GCrossHairCursorManipHook ---------------------------------------------------------------

void GCrossHairCursorManipHook::onManipulate(GManipulator* manipulator, const UPoint& p)
{
    GViewer* view = manipulator ? manipulator->getView() : nullptr;
    if (!view)
        return;
    UPoint q = p;
    // Only the outermost viewer shows a cross-hair: it takes the point in its own coordinates.
    if (GViewer* outer = view->findEnclosingViewer()) {
        view->localToWindow(q);
        outer->windowToLocal(q);
        view = outer;
    }
    switch (manipulator->getPhase()) {
    case GManipulator::kBegin:
        view->showCrossHair(q, manipulator, false);
        break;
    case GManipulator::kMove: {
        UPoint shown;
        if (view->getCrossHairPosition(shown))
            view->updateCrossHair(q, manipulator);
        else
            view->showCrossHair(q, manipulator, false);
        break;
    }
    case GManipulator::kEnd:
        view->dropCrossHair();
        break;
    default:
        break;
    }
}
