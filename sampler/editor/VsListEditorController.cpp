/*
 * Makes the program list's view and keeps it and a navigation at the same scroll position and row
 * zoom. A change of the navigation arrives in update and is set on the view; a change made in the
 * view arrives in valueChanged and is set on the navigation. Editor notices redraw the list, and
 * the view is watched until its kDestroyed clears the pointer.
 */
#include "sampler/editor/VsListEditorController.h"

#include <new>

#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIViewElement.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsListView.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

VsListEditorController::VsListEditorController(TesselEditor* owner)
    : VsEditorController(owner), navigation(new VsNavigation)
{
    navigation->setViewArea(VsNavigation::ViewArea{0.0, 0.0, 1.0, 0.5}, true);
    navigation->setListener(this);
    // From the starting zoom of 0.5, steps of 0.25 meet each row height of the list once: 0, 0.25,
    // 0.5, 0.75 and 1 give 10, 11, 12, 13 and 16 pixels.
    navigation->setZoomStepY(0.25);
}

VsListEditorController::VsListEditorController(const VsListEditorController& other)
    : VsEditorController(other), navigation(other.navigation), view(other.view)
{
    navigation->addReference();
}

VsListEditorController::~VsListEditorController()
{
    navigation->releaseFrom(this, view);
    view = nullptr;
}

IController* VsListEditorController::getController(const char* name)
{
    return name && FString(name).equals("navigation") ? navigation : nullptr;
}

UView* VsListEditorController::createView(UIViewElement* element, UIDescription*)
{
    if (!element || !element->isTag(UITag::kView) || !editor || view)
        return nullptr;
    if (!element->getName().equals("listView"))
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    view = new (std::nothrow) VsListView(CRect(r.left, r.top, r.right, r.bottom), this, 0, editor->getSampler());
    if (!view)
        return nullptr;
    view->setEditor(editor);
    view->addDependent(this);
    VsNavigation::ViewArea area;
    navigation->getViewArea(area);
    view->setViewArea(area.x, area.y, area.zoomX, area.zoomY);
    // The fraction depends on the row height, so it is asked for after the zoom is set.
    navigation->setVisibleY(view->getVisibleFraction());
    return view;
}

void VsListEditorController::valueChanged(CControl* control)
{
    if (!view || control != view)
        return;
    // The view also reports opened and closed rows, which change the list's length and so the
    // fraction, even when the position stays. The horizontal values are 0 because the list ignores
    // them.
    navigation->setVisibleY(view->getVisibleFraction());
    navigation->setViewArea(VsNavigation::ViewArea{0.0, view->getScrollPosition(), 0.0, view->getZoom()}, false);
}

void VsListEditorController::update(CmObject* sender, int32_t code)
{
    if (sender == navigation) {
        VsNavigation::ViewArea area;
        navigation->getViewArea(area);
        if (view) {
            view->setViewArea(area.x, area.y, area.zoomX, area.zoomY);
            navigation->setVisibleY(view->getVisibleFraction());
        }
        return;
    }
    if (view && sender == view) {
        if (code == kDestroyed) {
            view->removeDependent(this);
            view = nullptr;
        }
        return;
    }
    if (view && sender == editor &&
        (code == kVsEditZoneChanged || code == kVsProgramChanged || code == kVsSelectionChanged)) {
        VstSampler* sampler = editor->getSampler();
        VstSamplerPatch* edited = sampler ? sampler->getEditPatch() : nullptr;
        // Scrolling does nothing when the program is already in view; otherwise the view reports
        // its new position through valueChanged.
        if (code == kVsProgramChanged && edited && edited->isProgram())
            view->scrollToProgram(edited);
        view->invalidate();
        view->setDirty(true);
        return;
    }
    VsEditorController::update(sender, code);
}
