#pragma once
// The quick controls of the current program: eight named handles, each bound
// to one target inside the program (a zone parameter, a program effect's
// parameter, send level or switch, or a modulation controller), shown as a
// knob or a switch and stored in the program's user parameter set. The page
// keeps one editor value per quick control that stands for its target, the
// shared menu of assignable targets and the presets of whole sets.

#include <cstdint>

#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UStringValue.h"
#include "sampler/editor/CPresetController.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VstSamplerParameter.h"
#include "sampler/plugin/VsUserParamSet.h"
#include "sampler/files/VSTParamStructure.h"

class UAliasValue;
class UMenu;
class VsEffectsController;
class VsParamCurve;
class VstSample;
class VstSampler;
class VstSamplerPatch;

// Where a bound value acts: quick control `index` of a program of the sampler.
struct VsQuickControlPlace
{
    VstSampler* sampler = nullptr;
    VstSamplerPatch* program = nullptr;
    int32_t index = 0;

    // Null once the program is no longer one of the sampler's.
    VstSamplerPatch* liveProgram() const;
    VsUserParamSet* set() const;
    const VsUserParamSet::Entry* entry() const;
    // The quick control's resolved patch, else the program.
    VstSamplerPatch* patch() const;
    VstSample* zone() const;
    VsParamCurve* curve() const;
    bool isSwitch() const;
    // The plug-in's current MIDI channel.
    int32_t channel() const;
    // Hands the position of the quick control to the plug-in.
    void send(float position) const;
};

// The byte each bound value sets when it was changed through its quick control.
class VsParamChanged
{
public:
    explicit VsParamChanged(const VsQuickControlPlace& place) : place(place) {}
    int32_t getQuickIndex() const { return place.index; }
    bool wasChanged() const { return changedByte != 0; }
    void markChanged() { changedByte = 1; }
    void resetChanged() { changedByte = 0; }

protected:
    VsQuickControlPlace place;
    uint8_t changedByte = 0;
};

// A zone parameter (targets 0 to 256) of the quick control's patch.
class VsUserParamValue : public VstSamplerParameter, public VsParamChanged, public VsUserParamSet::Dependent
{
    CM_DECLARE_CLASS(VsUserParamValue, VstSamplerParameter)
public:
    VsUserParamValue(const VsQuickControlPlace& place, int32_t target);
    VsUserParamValue(const VsUserParamValue& other);
    ~VsUserParamValue() override;

    int32_t getTarget() const { return target; }
    // Enabled exactly when the quick control's patch has a zone.
    void updateEnabled();

    float getNormalized() const override;
    void setPluginParameter(float value) override;
    void toString(FString& out) const override;
    void setText(const char* text) override;
    void increment() override { UValue::increment(); }
    void decrement() override { UValue::decrement(); }
    void beginEdit() override;
    void endEdit() override;

    void bindingChanged(VsUserParamSet& set, int32_t index) override;
    void setDestroyed(VsUserParamSet& set) override;

private:
    void leaveSet();

    int32_t target;
    VsUserParamSet* joined = nullptr;
};

// A program effect's parameter, send level or switch (targets 355 to 411)
// through the effects page's value for it.
class VsCurveParamProxy : public VSTParameterProxy, public VsParamChanged
{
    CM_DECLARE_CLASS(VsCurveParamProxy, VSTParameterProxy)
public:
    VsCurveParamProxy(const VsQuickControlPlace& place, int32_t target, UValue* proxied);
    VsCurveParamProxy(const VsCurveParamProxy& other);
    ~VsCurveParamProxy() override;

    UValue* getProxied() const { return proxied; }

    float getNormalized() const override;
    void setPluginParameter(float value) override;
    void toString(FString& out) const override;
    void setText(const char* text) override;
    void beginEdit() override;
    void endEdit() override;
    void update(CmObject* sender, int32_t code) override;

private:
    void leave();

    UValue* proxied;
};

// One of the four modulation controllers (targets 413 to 416): follows the
// controller the zone assigns to it on the current channel.
class VsModControllerValue : public UFloatValue, public VsParamChanged
{
    CM_DECLARE_CLASS(VsModControllerValue, UFloatValue)
public:
    static constexpr float kMaximum = 32767.0f;

    VsModControllerValue(const VsQuickControlPlace& place, int32_t target);
    VsModControllerValue(const VsModControllerValue& other);
    ~VsModControllerValue() override;

    int32_t getLastController() const { return lastValue; }

    int32_t notify(FMessage& message) override;
    void setFloat(float x) override;
    void toString(FString& out) const override;
    void setText(const char* text) override;

private:
    void follow();

    int32_t target;
    int32_t lastValue = -1;
};

// The menu of assignable targets, built once per process from the plug-in's
// parameter structure and shared by every quick-controls page.
class VsParamInformer : public CmObject
{
    CM_DECLARE_CLASS(VsParamInformer, CmObject)
public:
    static constexpr int32_t kNotAssigned = 10000;
    static constexpr int32_t kStructureResource = 1000;

    // The informer with a reference for the caller; made when there is none.
    static VsParamInformer* acquire();
    // The informer while a page holds it, else null.
    static VsParamInformer* current();

    VsParamInformer(const VsParamInformer&) = delete;
    ~VsParamInformer() override;

    // Built on first request.
    UMenu* getMenu();

private:
    VsParamInformer() = default;

    UMenu* menu = nullptr;
};

// Fills a menu from the parameter structure: groups become submenus,
// parameters items with their numbers as tags.
class VsParamMenuBuilder : public IVSTParamBuilder
{
public:
    explicit VsParamMenuBuilder(UMenu* menu) : root(menu) {}
    void addItem(UMenu* menu, const char* title, int32_t id);
    UMenu* addSubMenu(UMenu* menu, const char* title);

    void addParameter(VSTXmlNodes::Param* parameter, int32_t number, VSTXmlNodes::ValueType* valueType,
                      void* parent) override;
    void* addGroup(VSTXmlNodes::Group* group, VSTXmlNodes::Template* templateNode, void* parent) override;
    void reportMessage(const char*) override {}

private:
    UMenu* root;
};

// An on/off value shown as one of two words.
class VsParamTypeValue : public UStringListValue
{
public:
    VsParamTypeValue();
};

class VsQuickControlsEditor : public VsEditorController, public IPresetCallback
{
    CM_DECLARE_CLASS(VsQuickControlsEditor, VsEditorController)
public:
    static constexpr int32_t kCount = VsUserParamSet::kCount;
    enum Tag : int32_t
    {
        kParamTag = 100,
        kTypeTag = 108,
        kSelectTag = 116,
        kTargetTag = 124,
        kEditTag = 132,
        kBypassTag = 141,
        kDefaultTag = 142,
    };

    explicit VsQuickControlsEditor(TesselEditor* editor);
    // A copy holds its own references on the preset controller, the informer
    // and the bound values, and has values of its own: page and copy go in
    // any order.
    VsQuickControlsEditor(const VsQuickControlsEditor& other);
    ~VsQuickControlsEditor() override;

    // IController
    IController* getController(const char* name) override;
    bool checkCondition(const char*) override { return false; }

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    void prepareMenu(UMenu* menu, int32_t tag) override;

    // IPresetCallback: a preset holds a copy of the whole set.
    bool onPresetAction(int32_t action, PresetEntry* entry, int32_t userValue) override;

    void rebuildQuickControls();
    void bindQuickControl(int32_t index);
    void retitleEffectTargets(UMenu* menu);
    // The effects page's value for an effect target, null for another target.
    UValue* findBoundValue(int32_t target);
    // A zone parameter changed: its bound values that are not being edited announce it.
    void markChanged(int32_t parameter);
    // The effect target's bound value takes the value unless it is disabled or being edited.
    void setEffectTargetValue(int32_t target, float value);

    // The shown name of a target: "unused" for 403, empty for a number without a target.
    FString targetName(int32_t target);
    UValue* getBoundValue(int32_t index) const { return index >= 0 && index < kCount ? bound[index] : nullptr; }
    CPresetController* getPresetController() const { return presets; }
    VsEffectsController* getEffectsController() const { return effects; }
    VsUserParamSet* currentSet() const;
    VstSamplerPatch* currentProgram() const;

private:
    void makeValues();
    void releaseBound(int32_t index);
    void onValue(UValue* value, int32_t tag);
    void editQuickControl(int32_t index);
    void refreshBypass();
    VstSampler* sampler() const;

    VsEffectsController* effects = nullptr;
    CPresetController* presets = nullptr;
    VsParamInformer* informer = nullptr;
    UValue* bound[kCount] = {};
};
