/*
 * Keeps one view area in step between the navigation, the key-zone map, the editor's keyboard and
 * four doubles stored in the current program. A change of the navigation arrives in update, and
 * navigationChanged passes the new area on to the map, the keyboard and the program. A program
 * change runs the other way, from the stored doubles into the navigation, with restoring set so
 * that the program is not written to. The map is watched, not held: its kDestroyed notice clears
 * the pointer, and requests made while there is no map leave it at that.
 */
#include "sampler/editor/VsKeyZonesController.h"

#include <algorithm>
#include <cmath>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIViewElement.h"
#include "sampler/editor/KeyZonesView.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// The setting group that holds the key-zone page's view area.
constexpr int32_t kViewAreaGroup = 1;

} // namespace

VsKeyZonesController::VsKeyZonesController(TesselEditor* owner) : VsEditorController(owner), navigation(new VsNavigation)
{
    navigation->setListener(this);
    navigation->setScale(1.0, 0.9);
    navigation->setOffset(0.0, 0.1);
    // Without a defaults pool fill stays 1, so the pattern is on.
    int32_t fill = 1;
    if (FDefaultPool* pool = getDefaultPool())
        pool->findInt("keyzone", "PatternFill", fill);
    patternFill = fill > 0;
}

VsKeyZonesController::VsKeyZonesController(const VsKeyZonesController& other)
    : VsEditorController(other), navigation(other.navigation), locked(other.locked), patternFill(other.patternFill)
{
    // Each destructor hands the navigation back, so a copy needs a reference of its own. The view
    // is not copied: a copy starts without a map and can make one.
    navigation->addReference();
}

VsKeyZonesController::~VsKeyZonesController()
{
    navigation->releaseFrom(this, view);
    view = nullptr;
}

UValue* VsKeyZonesController::getParameter(const char* name)
{
    // A name the base class answers wins; the others are asked of the editor, so the page can also
    // bind to the editor's own values.
    if (UValue* own = VsEditorController::getParameter(name))
        return own;
    return editor ? editor->getParameter(name) : nullptr;
}

IController* VsKeyZonesController::getController(const char* name)
{
    return name && FString(name).equals("navigation") ? navigation : nullptr;
}

UView* VsKeyZonesController::createView(UIViewElement* element, UIDescription*)
{
    if (!element || !element->isTag(UITag::kView) || !editor)
        return nullptr;
    const FString& name = element->getName();
    FTypes::Rect r;
    element->getRect(r);
    const CRect size(r.left, r.top, r.right, r.bottom);
    if (name.equals("macroKeyzones")) {
        // The macro page's map is neither kept nor watched here. It gets a fixed area and no
        // mouse, so scrolling and zooming the page's own map leave it alone.
        auto* overview = new (std::nothrow) KeyZonesMacroView(size, editor);
        if (!overview)
            return nullptr;
        overview->setMouseEnabled(false);
        CViewArea area;
        area.x = 0.0;
        area.y = 0.0;
        area.zoomX = KeyZonesMacroView::kMacroZoomX;
        area.zoomY = 1.0;
        overview->setViewArea(area);
        return overview;
    }
    // One map at a time: while view is set, a second "keyzones" element gets null. Once the map's
    // kDestroyed has cleared the pointer, a new one can be made.
    if (!name.equals("keyzones") || view)
        return nullptr;
    view = new (std::nothrow) KeyZonesView(size, nullptr, editor->getSampler(), false);
    if (!view)
        return nullptr;
    view->setEditor(editor);
    view->setLocked(locked);
    // This registration brings the map's kDestroyed to update; without it view would be left
    // pointing at a deleted map.
    view->addDependent(this);
    int32_t fill = 1;
    if (FDefaultPool* pool = getDefaultPool())
        pool->findInt("keyzone", "PatternFill", fill);
    patternFill = fill > 0;
    view->setPatternFill(patternFill);
    // The map first takes the navigation's present area, which it keeps when there is no current
    // program. Otherwise the area stored in the program replaces it, and for that view must
    // already be set.
    VsNavigation::ViewArea area;
    navigation->getViewArea(area);
    view->setViewArea(CViewArea{area.x, area.y, area.zoomX, area.zoomY});
    applyStoredViewArea();
    return view;
}

void VsKeyZonesController::setLocked(bool on)
{
    locked = on;
    if (view)
        view->setLocked(on);
}

void VsKeyZonesController::setPatternFill(bool on)
{
    patternFill = on;
    if (view)
        view->setPatternFill(on);
}

void VsKeyZonesController::refreshView()
{
    if (view) {
        view->invalidate();
        view->setDirty(true);
    }
}

void VsKeyZonesController::showZones(VstSamplerPatch* program, VstSample* zone)
{
    if (view)
        view->centerOnSample(program, zone);
}

void VsKeyZonesController::showKeys(int32_t low, int32_t high)
{
    if (view)
        view->showKeys(low, high);
}

void VsKeyZonesController::moveSelectedZones(VstSamplerPatch* program, int32_t keyDelta, int32_t velocityDelta,
                                             bool rootFollows)
{
    if (view)
        view->moveSelectedSamples(program, keyDelta, velocityDelta, rootFollows);
}

void VsKeyZonesController::resizeSelectedZones(VstSamplerPatch* program, int32_t keyLowDelta, int32_t keyHighDelta,
                                               int32_t velocityLowDelta, int32_t velocityHighDelta)
{
    if (view)
        view->resizeSelectedSamples(program, keyLowDelta, keyHighDelta, velocityLowDelta, velocityHighDelta);
}

bool VsKeyZonesController::scrollView(const UPoint& where, float distance)
{
    return view && view->onWheel(nullptr, where, distance);
}

VstSamplerPatch* VsKeyZonesController::currentProgram() const
{
    VstSampler* sampler = editor ? editor->getSampler() : nullptr;
    VstSamplerPatch* edited = sampler ? sampler->getEditPatch() : nullptr;
    // The area belongs to a whole program, so the edited patch is first traced to its program.
    return edited ? edited->getProgramPatch() : nullptr;
}

double* VsKeyZonesController::storedArea(VstSamplerPatch* program)
{
    // Callers read and write through this pointer: a write changes the program's own settings.
    return program ? program->settingGroups[kViewAreaGroup] : nullptr;
}

VsNavigation::ViewArea VsKeyZonesController::sanitized(const double stored[4])
{
    const double defaults[4] = {kNewProgramArea.x, kNewProgramArea.y, kNewProgramArea.zoomX, kNewProgramArea.zoomY};
    double v[4];
    // NaN is tested before the clamp, which would let it through because its comparisons all fail.
    // For example {-0.5, NaN, 3.0, 0.4} becomes {0.0, 1.0, 1.0, 0.4}.
    for (int32_t i = 0; i < 4; ++i)
        v[i] = std::isnan(stored[i]) ? defaults[i] : std::clamp(stored[i], 0.0, 1.0);
    return {v[0], v[1], v[2], v[3]};
}

void VsKeyZonesController::applyStoredViewArea()
{
    // Showing the stored area writes nothing back: a program loaded and saved
    // again keeps its bytes.
    if (double* stored = storedArea(currentProgram())) {
        // The flag must span the call, because navigationChanged reads it. Only the limited copy
        // is shown: stored values outside the range stay in the program until the user moves the
        // map.
        restoring = true;
        navigation->setViewArea(sanitized(stored), true);
        restoring = false;
    }
}

void VsKeyZonesController::setViewArea(const VsNavigation::ViewArea& area)
{
    const double values[4] = {area.x, area.y, area.zoomX, area.zoomY};
    // Here restoring is not set, so an area asked for this way also ends up in the current
    // program.
    navigation->setViewArea(sanitized(values), true);
}

void VsKeyZonesController::navigationChanged()
{
    const int32_t level = navigation->zoomLevelX();
    // The scale grows with the zoom level and the visible part is what remains of 1: level 1 gives
    // 0.6 and 0.4, and from level 3 on they are 1.0 and 0.
    const double factor = level == 0 ? 0.16 : level == 1 ? 0.6 : level == 2 ? 0.8 : 1.0;
    navigation->setScale(factor, 0.9);
    navigation->setVisibleX(1.0 - factor);
    VsNavigation::ViewArea area;
    navigation->getViewArea(area);
    navigation->setVisibleY(area.zoomY);
    const CViewArea shown{area.x, area.y, area.zoomX, area.zoomY};
    if (view)
        view->setViewArea(shown);
    // The keyboard keeps in step with the map. With no map shown, the area a
    // program stored moves nothing the user sees: the keyboard keeps its
    // scale, and a drop lands on the key drawn where it was aimed.
    KeyboardViewBase* keyboard = editor ? editor->getKeyboardView() : nullptr;
    if (keyboard && (view || !restoring))
        keyboard->setViewArea(shown);
    if (double* stored = restoring ? nullptr : storedArea(currentProgram())) {
        stored[0] = area.x;
        stored[1] = area.y;
        stored[2] = area.zoomX;
        stored[3] = area.zoomY;
    }
}

void VsKeyZonesController::update(CmObject* sender, int32_t code)
{
    if (sender == navigation) {
        navigationChanged();
        return;
    }
    if (view && sender == view && code == kDestroyed) {
        // The map's last fill state is read before the pointer goes and is kept in the defaults,
        // where the next createView looks for it.
        patternFill = view->hasPatternFill();
        if (FDefaultPool* pool = getDefaultPool())
            pool->setInt("keyzone", "PatternFill", patternFill ? 1 : 0);
        view->removeDependent(this);
        view = nullptr;
        return;
    }
    // All three notices redraw the map, but a program change stops after its area is applied,
    // while the other two go on to the base class.
    if (sender == editor && (code == kVsEditZoneChanged || code == kVsSelectionChanged || code == kVsProgramChanged))
        refreshView();
    if (sender == editor && code == kVsProgramChanged) {
        applyStoredViewArea();
        return;
    }
    VsEditorController::update(sender, code);
}
