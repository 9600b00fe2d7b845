#pragma once
// The modulation page: the twelve modulation rows of the edited zone, each
// routing a source through an amount source to a destination, the
// adjustment panel of one source at a time, and presets that recall the
// whole setup or merge it into the free amount slots of a zone.

#include <cstdint>
#include <vector>

#include "sampler/editor/CPresetController.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsModAdjustController.h"

class UMenu;
class UValueProxy;
class UView;
class VsModulationPreset;
class VstSample;
class VstSampler;

class VsModulationController : public VsEditorController, public IPresetCallback
{
    CM_DECLARE_CLASS(VsModulationController, VsEditorController)
public:
    static constexpr int32_t kRows = 12;
    static constexpr int32_t kSourceCount = 35;
    static constexpr int32_t kDestinationCount = 22;
    static constexpr int32_t kPresetSection = 1;
    enum Tag : int32_t
    {
        kIndex = 0,
        kSource1 = 100,
        kEditSource1 = 112,
        kAmount1 = 124,
        kEditAmount1 = 136,
        kDestination1 = 148,
        kSourceValue1 = 160,
        kAmountValue1 = 172,
        kAdjustTitle = 184,
        // 1 while the row's source (amount source) has a panel: the skin
        // shows the edit button only then.
        kShowEditSource1 = 185,
        kShowEditAmount1 = 197,
        kModWheelUsed = 219,
        kPitchWheelUsed = 220,
    };

    explicit VsModulationController(TesselEditor* editor);
    VsModulationController(const VsModulationController& other);
    ~VsModulationController() override;

    // IController
    UValue* getParameter(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;

    void update(CmObject* sender, int32_t code) override;
    // Apply (0, merged with Shift held) or store (1) the modulation setup.
    bool onPresetAction(int32_t action, PresetEntry* entry, int32_t userValue) override;

    void refresh();
    void selectAdjustSource(int32_t source, bool force);
    int32_t getAdjustedSource() const { return adjustedSource; }
    VsModAdjustController* getAdjust() const { return adjust; }
    CPresetController* getPresets() const { return presets; }
    // The first of each: the sound page's frame and the floating panel each hold their own.
    UView* getRowsView() const { return rowsViews.empty() ? nullptr : rowsViews.front(); }
    UView* getAdjustView() const { return adjustViews.empty() ? nullptr : adjustViews.front(); }
    UView* getFullView() const { return fullView; }

    // The adjustment record of a source; false for a source without a panel
    // of that kind (amount slots and the sources without settings).
    static bool adjustRecordOf(int32_t source, VsModAdjustController::Source& record);

protected:
    void onWatchedGone(CmObject* object) override;

private:
    VstSampler* sampler() const;
    VstSample* editedZone() const;
    UView* makeRowsColumn();
    void updateRow(int32_t row);
    void enableRowMenus(int32_t row);
    void updateWheelFlags();
    void onValue(UValue* value);
    bool applyPreset(const VsModulationPreset& preset, bool merge);
    void storePreset(PresetEntry* entry);
    void sourceText(int32_t source, FString& out);

    CPresetController* presets = nullptr;
    VsModAdjustController* adjust = nullptr;
    std::vector<UView*> rowsViews;
    std::vector<UView*> adjustViews;
    UView* fullView = nullptr;
    UValueProxy* sourceValues[kRows] = {};
    UValueProxy* amountValues[kRows] = {};
    UMenu* sourceMenu = nullptr;
    UMenu* destinationMenu = nullptr;
    int32_t adjustedSource = -1;
    int32_t templateNumber = 0;
};
