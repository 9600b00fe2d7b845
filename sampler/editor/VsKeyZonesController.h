#pragma once
// The key-zone page: its navigation (scroll bars and zoom buttons bound to
// "keyzones.navigation"), the view area it keeps in the current program, the
// zone views it makes ("keyzones", the macro page's "macroKeyzones") and the
// editor's key-zone requests, which reach the page's view when there is one.

#include <cstdint>

#include "framework/gui/draw/URect.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsNavigation.h"

class KeyZonesView;
class VstSample;
class VstSamplerPatch;

class VsKeyZonesController : public VsEditorController
{
    CM_DECLARE_CLASS(VsKeyZonesController, VsEditorController)
public:
    // What a new program keeps: the first keys, every velocity, the closest zoom.
    static constexpr VsNavigation::ViewArea kNewProgramArea{0.0, 1.0, 0.005, 1.0};

    explicit VsKeyZonesController(TesselEditor* editor);
    // Shares the navigation.
    VsKeyZonesController(const VsKeyZonesController& other);
    ~VsKeyZonesController() override;

    UValue* getParameter(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t code) override;

    VsNavigation* getNavigation() const { return navigation; }
    // The current program's stored area, made safe: it comes from files.
    void applyStoredViewArea();
    // The editor's requests: the area the host or a command sets, the lock
    // and the pattern fill (kept for the view).
    void setViewArea(const VsNavigation::ViewArea& area);
    void setLocked(bool on);
    void setPatternFill(bool on);
    bool isLocked() const { return locked; }
    bool hasPatternFill() const { return patternFill; }
    // The page's view, null while the page shows none.
    KeyZonesView* getView() const { return view; }
    void refreshView();
    void showZones(VstSamplerPatch* program, VstSample* zone);
    void showKeys(int32_t low, int32_t high);
    void moveSelectedZones(VstSamplerPatch* program, int32_t keyDelta, int32_t velocityDelta, bool rootFollows);
    void resizeSelectedZones(VstSamplerPatch* program, int32_t keyLowDelta, int32_t keyHighDelta,
                             int32_t velocityLowDelta, int32_t velocityHighDelta);
    // The wheel over the keyboard or the page: false without a view.
    bool scrollView(const UPoint& where, float distance);

    // A stored area with each component limited to 0..1; one that is no
    // number takes the new program's.
    static VsNavigation::ViewArea sanitized(const double stored[4]);
    // The program's stored area (four doubles).
    static double* storedArea(VstSamplerPatch* program);

private:
    void navigationChanged();
    VstSamplerPatch* currentProgram() const;

    VsNavigation* navigation = nullptr;
    KeyZonesView* view = nullptr; // watched
    bool locked = false;
    bool patternFill = true;
    bool restoring = false;
};
