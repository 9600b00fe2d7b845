#pragma once
// The conditional-trigger page: the rules under which the edited zone plays.
// Three conditions (a MIDI controller, the keyboard range, a key switch or a
// second strike, each with a lower and an upper bound), four play-if terms,
// three operators and one of five groupings, all zone parameters of the
// edited zone; the page shows the rule as a formula text and keeps whole
// rule sets as presets.

#include <cstdint>

#include "framework/core/FString.h"
#include "sampler/editor/CPresetController.h"
#include "sampler/editor/VsEditorController.h"

class IMidiControllerReceiver;
class UMenu;
class VstSampler;

class VsCondTrigController : public VsEditorController, public IPresetCallback
{
    CM_DECLARE_CLASS(VsCondTrigController, VsEditorController)
public:
    enum Tag : int32_t
    {
        kCondition1 = 0,
        kMinCond1 = 3,
        kMaxCond1 = 6,
        kPlayIf1 = 9,
        kPlayIf2 = 10,
        kBool1 = 13,
        kFormula = 16,
        kLogic = 17,
    };
    // Condition items besides the controllers 0..120.
    static constexpr int32_t kLastController = 120;
    static constexpr int32_t kKeyboardRange = 121;
    static constexpr int32_t kKeySwitch = 122;
    static constexpr int32_t kSecondStrike = 123;
    // The five groupings' items.
    static constexpr int32_t kFirstLayout = 124;
    static constexpr int32_t kLayouts = 5;
    // The preset table's section of rule sets.
    static constexpr int32_t kPresetSection = 3;

    explicit VsCondTrigController(TesselEditor* editor);
    // Shares the values, the menus and the presets.
    VsCondTrigController(const VsCondTrigController& other);
    ~VsCondTrigController() override;

    IController* getController(const char* name) override;
    int32_t notify(FMessage& message) override;
    void update(CmObject* sender, int32_t code) override;
    // Apply (0) the entry's rule set to the edited zone, store (1) the zone's into it.
    bool onPresetAction(int32_t action, PresetEntry* entry, int32_t userValue) override;

    // Every value from the edited zone (0 without one), then the formula.
    void refresh();

    // The rule as text: the terms a..d (b, c, d left out when null) joined
    // by the operators under grouping `layout` (124..128).
    static FString buildFormula(int32_t layout, const char* a, const char* b, const char* c, const char* d,
                                const char* op1, const char* op2, const char* op3);
    // "7. MainVolume", or "7. MainVolume (Volume)" when the controller drives a parameter.
    static FString conditionTitle(int32_t controller, int32_t target, IMidiControllerReceiver* names);

    UMenu* getConditionMenu() const { return conditionMenu; }
    CPresetController* getPresets() const { return presets; }

private:
    VstSampler* sampler() const;
    // The condition menu's controller items name the parameter each controller drives now.
    void retitleConditions();
    bool hasZone() const;
    int32_t read(int32_t parameter, int32_t maximum) const;
    void write(int32_t parameter, int32_t n, int32_t maximum);
    int32_t valueOf(int32_t tag);
    void set(int32_t tag, int32_t v);
    void onValue(UValue* value);
    void orderBounds(int32_t row, bool lowerMoved, int32_t v);
    void showBoundsAs(int32_t row, int32_t condition);
    void keysChanged();
    void rebuildFormula();
    // The zone parameter behind a value's tag; -1 for none.
    static int32_t parameterOf(int32_t tag);

    CPresetController* presets = nullptr;
    UMenu* conditionMenu = nullptr;
};
