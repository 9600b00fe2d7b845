#pragma once
// The parameter panel of one effect: its parameters as values (shown with the
// effect's own texts), the conditions the skin asks per parameter, and a
// preset controller over the stored presets of the effect's type.

#include <cstdint>
#include <string>

#include "framework/core/CmObject.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UValueContainer.h"
#include "sampler/editor/CPresetController.h"
#include "sampler/effects/VsEffect.h"

class VsEffectsController;

// The stored presets of one effect name, in the effect row of the preset table.
class VsEffectPresetList : public IPresetList
{
public:
    explicit VsEffectPresetList(const char* effectName) : name(effectName ? effectName : "") {}

    int32_t getSection() const override;
    void setSection(int32_t) override {}
    int32_t getCount() const override;
    PresetEntry* getEntry(int32_t index) const override;
    int32_t findEntry(const char* name) const override;
    PresetEntry* addEntry(const char* name, CPresetObject* object) override;
    void removeEntry(int32_t index) override;
    void setModified() override;

private:
    std::string name;
};

// One parameter, 0 to 32767 over the effect's 0 to 1.
class VsEffectValue : public UFloatDefValue
{
public:
    static constexpr float kMaximum = 32767.0f;
    // The bytes an effect may write for a parameter's display.
    static constexpr int32_t kDisplayBytes = 100;

    VsEffectValue(VsEffect* effect, int32_t index);
    CmObject* clone() const override { return new VsEffectValue(*this); }

    void toString(FString& out) const override;
    // The effect's own text entry when it has one, else a percentage.
    void setText(const char* text) override;

    // The display text of an effect's parameter, whatever the effect writes:
    // terminated within the display size and never cut inside a character.
    static std::string displayText(VsEffect* effect, int32_t index);
    void forgetEffect() { effect = nullptr; }

private:
    VsEffect* effect;
    int32_t index;
};

class VsEffectParamController : public CmObject,
                                public UValueContainer,
                                public IVsEffectListener,
                                public IPresetCallback
{
    CM_DECLARE_CLASS(VsEffectParamController, CmObject)
public:
    static constexpr int32_t kValueTag = 100;
    static constexpr const char* kInnerTemplate = "effectParameterViewInner";

    // Takes a reference on the effect and listens to it.
    VsEffectParamController(VsEffect* effect, VsEffectsController* owner);
    VsEffectParamController(const VsEffectParamController&) = delete;
    ~VsEffectParamController() override;

    VsEffect* getEffect() const { return effect; }
    VsEffectsController* getOwner() const { return owner; }
    void setOwner(VsEffectsController* newOwner) { owner = newOwner; }
    CPresetController* getPresetController() const { return presets; }

    // IController
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }
    int32_t notify(FMessage& message) override { return CmObject::notify(message); }
    UValue* getParameter(const char* name) override { return UValueContainer::getParameter(name); }
    bool checkCondition(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;

    void update(CmObject* sender, int32_t code) override;

    // IVsEffectListener: a preset was applied to the effect.
    void effectChanged(VsEffect* changed, int32_t code) override;
    // IPresetCallback
    bool onPresetAction(int32_t action, PresetEntry* entry, int32_t userValue) override;

private:
    void postPresetChanged();

    VsEffect* effect;
    VsEffectsController* owner;
    CPresetController* presets = nullptr;
};
