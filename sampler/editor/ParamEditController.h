#pragma once
// The edit dialog of one quick control: which patch of the program it acts
// on (the whole program or one folder), whether a zone-parameter target is
// driven absolutely or relatively, and its curve, drawn in a crossfade
// editor and kept in presets of curves. Every change goes at once into the
// program's user parameter set.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/gui/value/UStringValue.h"
#include "sampler/editor/CPresetController.h"
#include "sampler/editor/VsEditorController.h"

class UMenu;
class VsUserParamSet;
class VstSamplerPatch;
class XFadeEditor;

// The mode of a quick control: "Absolute" (0) or "Relative" (1).
class VsParamModeValue : public UStringListValue
{
public:
    VsParamModeValue();
};

class ParamEditController : public VsEditorController, public IPresetCallback
{
    CM_DECLARE_CLASS(ParamEditController, VsEditorController)
public:
    enum Tag : int32_t
    {
        kPatchUrlTag = 100,
        kPatchSelectTag = 101,
        kParamModeTag = 102,
    };
    static constexpr int32_t kFirstPatchId = 1000;
    static constexpr int32_t kCurveStyle = 2;

    ParamEditController(TesselEditor* editor, VsUserParamSet* set, int32_t index);
    // A copy lists the URLs anew and holds its own reference on the presets.
    ParamEditController(const ParamEditController& other);
    ~ParamEditController() override;

    // IController
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;

    void update(CmObject* sender, int32_t code) override;

    // IPresetCallback: a preset holds a copy of the curve.
    bool onPresetAction(int32_t action, PresetEntry* entry, int32_t userValue) override;

    const std::vector<std::string>& getPatchUrls() const { return urls; }
    UMenu* getPatchMenu() const { return patchMenu; }
    CPresetController* getPresetController() const { return presets; }
    XFadeEditor* getCurveView() const { return curveView; }
    void selectPatch(int32_t id);
    void refresh();

    // A patch's URL: the folder names from the program down to it, the program's own name first.
    static std::string patchUrl(VstSamplerPatch* patch);

protected:
    void onWatchedGone(CmObject* object) override;

private:
    void makeValues();
    void fillPatchMenu(UMenu* menu, VstSamplerPatch* patch);
    VstSamplerPatch* program() const;

    VsUserParamSet* set;
    int32_t index;
    XFadeEditor* curveView = nullptr;
    CPresetController* presets = nullptr;
    std::vector<std::string> urls;
    UMenu* patchMenu = nullptr;
};
