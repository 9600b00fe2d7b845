#pragma once
// The global page: one row per sampler channel (program, MIDI channel,
// output, volume, pan, key or velocity range, transpose, velocity curve,
// select and solo), the buttons that clear programs and reset whole columns
// (with Ctrl), and the program facts it writes into the editor's tip display.
// The skin builds the 16 rows from one template; while a row is built the
// controller answers its names with the row's number in place of "%d".

#include <cstdint>

#include "sampler/editor/VsEditorController.h"
#include "sampler/plugin/VstSamplerPatch.h"

class UMenu;
class UView;
class VstSampler;
class VstSamplerPatch;

class VsGlobalEditorController : public VsEditorController
{
    CM_DECLARE_CLASS(VsGlobalEditorController, VsEditorController)
public:
    enum Tag : int32_t
    {
        kClearAllTag = 0,
        kClearSelectTag = 1,
        kRangeModeTag = 2,
        kResetProgramTag = 3,
        kResetMidiChannelTag = 4,
        kVolumeModeTag = 5,
        kResetPanTag = 6,
        kResetTransposeTag = 7,
        kResetCurveTag = 8,
        kSelectTag = 100,
        kMidiChannelTag = 116,
        kNameTag = 132,
        kProgramTag = 148,
        kOutputTag = 164,
        kVolumeTag = 180,
        kPanTag = 196,
        kLowRangeTag = 212,
        kHighRangeTag = 228,
        kTransposeTag = 244,
        kSoloTag = 260,
        kCurveTag = 276,
    };
    static constexpr int32_t kRows = 16;
    static constexpr float kMaxGain = VstSamplerPatch::kMaxGain;
    static constexpr const char* kRowTemplate = "global:programRow";
    static constexpr const char* kMacroRowTemplate = "global:macroProgramRow";

    explicit VsGlobalEditorController(TesselEditor* editor);
    VsGlobalEditorController(const VsGlobalEditorController& other);
    ~VsGlobalEditorController() override;

    UValue* getParameter(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t code) override;

    void refreshRow(int32_t i);
    void refreshAll();
    void refreshProgramList();
    void refreshTipDisplay();

    UMenu* getProgramList() const { return programList; }
    int32_t getRowNumber() const { return rowNumber; }
    // The row whose template is being built (1 to 16), 0 outside a build.
    void setRowNumber(int32_t number) { rowNumber = number; }
    // The program slot's entry in the program list: "07. name", "100. name", "?" when empty.
    static FString programListText(int32_t slot, VstSamplerPatch* program);
    // What the tip display shows of a program (empty without facts).
    static FString programFacts(VstSamplerPatch* program);

private:
    VstSampler* sampler() const;
    UValue* rowValue(int32_t base, int32_t i) { return getValueByTag(base + i); }
    void onRowValue(UValue* value, int32_t tag, int32_t modifiers);
    void onSolo(int32_t i, bool on, int32_t modifiers);
    void onButton(UValue* value, int32_t tag, int32_t modifiers);
    // The range of the kind "rangeMode" shows.
    void channelRange(int32_t i, int32_t& low, int32_t& high);
    void setChannelRange(int32_t i, int32_t low, int32_t high);
    UView* buildRow(const char* templateName, int32_t number, UView* container, int32_t x, int32_t y);

    int32_t rowNumber = 0;
    UMenu* programList = nullptr;
    // A put-back of a value without Ctrl (its own update) is not a user's edit.
    bool puttingBack = false;
};
