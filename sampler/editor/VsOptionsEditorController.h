#pragma once
// The options page: the sampler's global preferences (editing, MIDI
// reception and learn, control modes, tool tips, quality, output buses for
// the next creation, tempo, voice stealing), the memory and voice read-outs,
// the MIDI controller matrix with its presets, and the disk-streaming panel.
// A change of a value goes to the sampler, the editor or a process-wide
// control mode, and the preferences that persist go to the settings.

#include <chrono>
#include <cstdint>

#include "sampler/editor/CPresetController.h"
#include "sampler/editor/DiskStreamingOptionsController.h"
#include "sampler/editor/VsEditorController.h"

class UMatrixView;
class UView;
class VstSampler;
class VstSamplerVoices;

class VsOptionsEditorController : public VsEditorController, public IPresetCallback, public IIdleTimerInstaller
{
    CM_DECLARE_CLASS(VsOptionsEditorController, VsEditorController)
public:
    enum Tag : int32_t
    {
        kKeyActivatesSample = 0,
        kPatternFill = 1,
        kMoveOnlyWithShift = 2,
        kReceiveMidiController = 3,
        kReceiveProgramChange = 4,
        kNoteOffVeloToNoteOn = 5,
        kResetAlertMsg = 6,
        kResetKeySwitchKey = 7,
        kShowSampleKeyboard = 8,
        kRouteToProgFx = 9,
        kMidiVolumeCurve = 10,
        kKnobMode = 11,
        kSliderMode = 12,
        kValueBoxMode = 13,
        kShowToolTips = 14,
        kQuality = 15,
        kFullQualityExport = 16,
        kResamplingQuality = 17,
        kSmoothVolume = 18,
        kTotalMemoryFree = 19,
        kPhysVirtMemory = 20,
        kMemoryMeter = 21,
        kVoicesAllocatedMax = 22,
        kVoicesAllocatedMaxReset = 23,
        kOutputsMono = 24,
        kOutputsStereo = 25,
        kOutputs51 = 26,
        kOutputsApply = 27,
        kOutputsReset = 28,
        kOutputsCancel = 29,
        kOpenKeyCommand = 30,
        kResetMidiControllers = 31,
        kMidiLearn = 32,
        kGlobalTempo = 33,
        kUseGlobalTempo = 34,
        kMixdown = 35,
        kStealKeySplit = 36,
        kStealKeyCount = 37,
        kValueCount = 38,
    };
    // The preset table's section of MIDI controller assignments.
    static constexpr int32_t kPresetSection = 5;

    explicit VsOptionsEditorController(TesselEditor* editor);
    // A copy holds its own references on the sub-controllers, watches the
    // matrix itself and has values of its own, so page and copy go in any order.
    VsOptionsEditorController(const VsOptionsEditorController& other);
    ~VsOptionsEditorController() override;

    // IController
    UValue* getParameter(const char* name) override;
    IController* getController(const char* name) override;
    bool checkCondition(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    int32_t notify(FMessage& message) override;

    void update(CmObject* sender, int32_t code) override;

    // IPresetCallback: the presets hold snapshots of the controller assignment.
    bool onPresetAction(int32_t action, PresetEntry* entry, int32_t userValue) override;

    // IIdleTimerInstaller: the page and its disk-streaming panel hear "Idle".
    void installIdleTimer() override;
    void removeIdleTimer() override;

    void refreshValues();
    void updateMemoryDisplay();
    void assignLearnedController(int32_t controller);
    void redrawControllerMatrix();

    UMatrixView* getControllerMatrix() const { return matrix; }
    CPresetController* getPresetController() const { return presets; }
    DiskStreamingOptionsController* getDiskStreamingController() const { return diskStreaming; }
    bool isIdleInstalled() const { return idleInstalled; }

    // The free memory's text: "1023 Bytes", "1 KB", "1.50 GB".
    static FString memoryText(uint64_t bytes);

private:
    void makeValues();
    void onValue(UValue* value);
    VstSampler* sampler() const;
    VstSamplerVoices* voices() const;
    void setInt(int32_t tag, int32_t v);
    int32_t intOf(int32_t tag);

    UMatrixView* matrix = nullptr;
    CPresetController* presets = nullptr;
    DiskStreamingOptionsController* diskStreaming = nullptr;
    bool displayVirtualMemory = false;
    bool idleInstalled = false;
    // When the idle passes last showed the memory figures, and the most
    // voices they showed.
    std::chrono::steady_clock::time_point memoryShownAt;
    bool memoryShown = false;
    int32_t shownPeak = -1;
};
