#pragma once
// The adjustment panel of one modulation source: for the four assignable MIDI
// controllers the controller number, and for these and the standard sources
// the offset and range of the source's value, its response function and, for
// "User Defined", an editable crossfade curve with twelve built-in shapes.
// The modulation page owns one and reaches it as its sub-controller "adjust".

#include <cstdint>
#include <vector>

#include "sampler/editor/VsEditorController.h"
#include "sampler/files/XFadeEnvelope.h"

class UValueProxy;
class VstSample;
class VstSampler;
class XFadeEditor;

class VsModAdjustController : public VsEditorController
{
    CM_DECLARE_CLASS(VsModAdjustController, VsEditorController)
public:
    enum Tag : int32_t
    {
        kMidiCC = 100,
        kAmountOffset = 101,
        kAmountRange = 102,
        kFunction = 103,
        kXfadeEdit = 104,
        kXfadeEnabled = 105,
        kCurveEditor = 106,
        kXfadePreset1 = 107,
    };
    static constexpr int32_t kUserDefined = 10;
    static constexpr int32_t kCurveCount = 13;

    // What the panel edits: the zone parameters of the source and its curve
    // number among the zone's thirteen (controller parameter 0: none).
    struct Source
    {
        int32_t code = 0;
        int32_t controllerParameter = 0;
        int32_t offsetParameter = 0;
        int32_t rangeParameter = 0;
        int32_t functionParameter = 0;
        int32_t curve = 0;
    };

    explicit VsModAdjustController(TesselEditor* editor);
    VsModAdjustController(const VsModAdjustController& other);
    ~VsModAdjustController() override;

    // IController
    bool checkCondition(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;

    void setSource(const Source& source);
    const Source& getSource() const { return source; }
    void valueChanged(CControl* control) override;
    void update(CmObject* sender, int32_t code) override;

    XFadeEditor* getCurveEditor() const { return curveEditor; }
    // The first: the sound page and the modulation panel each show one.
    XFadeEditor* getPreview() const { return previews.empty() ? nullptr : previews.front(); }
    const XFadeEnvelope& getShape(int32_t index) const { return shapes[index < 0 || index >= kShapes ? 0 : index]; }

    // The name a controller's list entry shows for an assigned parameter:
    // only the sampler's zone parameters and the quick controls have one.
    static const char* assignedParameterName(VstSampler& sampler, int32_t parameter, std::string& buffer);

protected:
    void onWatchedGone(CmObject* object) override;
    // The curve editor and every preview.
    void redrawViews();

private:
    static constexpr int32_t kShapes = XFadeEnvelope::kPresetCount;

    VstSampler* sampler() const;
    VstSample* editedZone() const;
    // The zone's curve of the source, made when missing; null without a zone.
    XFadeEnvelope* zoneCurve() const;
    // Points both curve views at the edited zone's curve, or at none.
    void pointViewsAtZone();
    void passCurveOn();
    void fillControllerList(UValue* value);
    void showUserDefined(bool on);
    void onValue(UValue* value);

    Source source;
    UValueProxy* controllerAlias = nullptr;
    XFadeEnvelope shapes[kShapes];
    XFadeEditor* curveEditor = nullptr;
    std::vector<XFadeEditor*> previews;
};
