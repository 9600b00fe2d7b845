#pragma once
// The key-zone page: its navigation (scroll bars and zoom buttons bound to
// "keyzones.navigation"), the view area it keeps in the current program, and
// the editor's key-zone requests. The zone view itself ("keyzones",
// "macroKeyzones") comes with the key-zone view class; until then the page
// shows its navigation alone and the requests find no view.

#include <cstdint>

#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsNavigation.h"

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
    void update(CmObject* sender, int32_t code) override;

    VsNavigation* getNavigation() const { return navigation; }
    // The current program's stored area, made safe: it comes from files.
    void applyStoredViewArea();
    // The editor's requests: the area the host or a command sets, the lock
    // and the pattern fill (kept for the view).
    void setViewArea(const VsNavigation::ViewArea& area);
    void setLocked(bool on) { locked = on; }
    void setPatternFill(bool on) { patternFill = on; }
    bool isLocked() const { return locked; }
    bool hasPatternFill() const { return patternFill; }

    // A stored area with each component limited to 0..1; one that is no
    // number takes the new program's.
    static VsNavigation::ViewArea sanitized(const double stored[4]);
    // The program's stored area (four doubles).
    static double* storedArea(VstSamplerPatch* program);

private:
    void navigationChanged();
    VstSamplerPatch* currentProgram() const;

    VsNavigation* navigation = nullptr;
    bool locked = false;
    bool patternFill = true;
    bool restoring = false;
};
