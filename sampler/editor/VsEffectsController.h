#pragma once
// An effect panel: the four slots of one effect row (the current program's
// insert effects, its program effects with their send levels and output, or
// the sampler's send effects with an output each). A slot gets an effect or
// one of its stored presets from the shared chooser, is switched on and off,
// and one slot at a time shows its parameter panel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sampler/editor/VsEditorController.h"

class UMenu;
class UView;
class VsEffect;
class VsEffectParamController;
class VsEffectSlots;
class VstSampler;

// The effect chooser and the preset menus of every effect panel in the
// process. Each panel, clones included, holds a reference; the last one
// that lets go deletes them.
class VsEffectMenus : public CmObject
{
    CM_DECLARE_CLASS(VsEffectMenus, CmObject)
public:
    static constexpr int32_t kNoEffect = 30000;
    static constexpr int32_t kPresetShift = 65536;

    // The shared menus with a reference for the caller; made when missing.
    static VsEffectMenus* acquire();
    // The shared menus while a panel holds them, else null.
    static VsEffectMenus* current();

    VsEffectMenus(const VsEffectMenus&) = delete;
    ~VsEffectMenus() override;

    UMenu* getChooser() const { return chooser; }
    // The preset menu of an effect name, made and filled on first use.
    UMenu* getPresetMenu(const char* effectName);
    // After presets were stored or removed: the chooser and that name's menu anew.
    void rebuild(const char* effectName);

    static void fillChooser(UMenu* menu);
    static void fillPresetMenu(UMenu* menu, const char* effectName);

private:
    VsEffectMenus();

    UMenu* chooser;
    std::vector<std::pair<std::string, UMenu*>> presetMenus;
};

class VsEffectsController : public VsEditorController
{
    CM_DECLARE_CLASS(VsEffectsController, VsEditorController)
public:
    enum Kind : int32_t
    {
        kInsertEffects = 0,
        kProgramEffects = 1,
        kSendEffects = 2,
    };
    enum Tag : int32_t
    {
        kSelectTag = 100,
        kActiveTag = 104,
        kNameTag = 108,
        kMenuTag = 112,
        kPresetTag = 116,
        kOutputTag = 120,
        kSendLevelTag = 124,
        kParamTag = 128,
        kRoutingTag = 200,
    };
    static constexpr int32_t kSlots = 4;
    static constexpr int32_t kParamsPerSlot = 12;
    static constexpr const char* kNoEffectName = "No Effect";
    static constexpr const char* kPanelTemplate = "effectParameterView";
    static constexpr const char* kRouteSetting = "Route automatically to Prog-FX";

    VsEffectsController(TesselEditor* editor, int32_t kind);
    VsEffectsController(const VsEffectsController& other);
    ~VsEffectsController() override;

    int32_t getKind() const { return kind; }
    VsEffectSlots* getRow() const { return row; }
    VsEffectParamController* getParamController(int32_t slot) const;
    UView* getParameterView() const { return parameterView; }
    // The slot whose parameters the panel shows, -1 for none.
    int32_t getShownSlot() const { return shownSlot; }

    // IController
    int32_t notify(FMessage& message) override;
    bool checkCondition(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;

    void update(CmObject* sender, int32_t code) override;

    // For the quick controls and the editor's menus.
    void refreshActiveStates();
    UValue* getParamValue(int32_t slot, int32_t parameter) { return getValueByTag(kParamTag + kParamsPerSlot * slot + parameter); }
    UValue* getSendLevelValue(int32_t i) { return getValueByTag(kSendLevelTag + i); }
    UValue* getActiveValue(int32_t i) { return getValueByTag(kActiveTag + i); }
    void clearAllSlots();

    void refreshAll();
    void refreshSlot(int32_t j);
    // The insert row's word on a slot that plays but that no zone feeds.
    void refreshRouting();
    void showSlot(int32_t j);

protected:
    void onWatchedGone(CmObject* object) override;

private:
    // The panels that share these values: a clone and its original.
    struct Family
    {
        std::vector<VsEffectsController*> members;
    };

    VstSampler* sampler() const;
    VsEffect* slotEffect(int32_t j) const;
    void onValue(UValue* value, int32_t tag);
    void chooseEffect(int32_t j, int32_t choice);
    void routeZonesToProgramEffects();
    void effectsChanged();
    void tellQuickControls();
    void emptyParameterView();
    void setParamController(int32_t j, VsEffectParamController* controller);
    // The values and parameter panels bound to this panel go to the next
    // member of the family (or to nobody) before it goes.
    void handOver(VsEffectsController* heir);

    int32_t kind;
    VsEffectSlots* row = nullptr;
    VsEffectParamController* paramControllers[kSlots] = {};
    UView* parameterView = nullptr;
    // The controller whose panel stands in the parameter view (a reference).
    VsEffectParamController* shownController = nullptr;
    int32_t shownSlot = -1;
    VsEffectMenus* menus = nullptr;
    std::shared_ptr<Family> family;
};
