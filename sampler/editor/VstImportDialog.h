#pragma once
// The import options dialog: where imported programs go (the target slot and
// the mode: merge into it, insert at it, or use empty slots) and how samples
// and folders are handled. The options are remembered in the settings group
// "VstImportDialog" when a run ends other than cancelled.

#include <cstdint>

#include "sampler/editor/VstDialogController.h"

class VstSampler;
class VstSamplerPatch;

class VstImportDialog : public VstDialogController
{
    VST_CLASS_UNDER_BASE_NAME(VstImportDialog, VstDialogController)

public:
    enum Tag : int32_t
    {
        kOk = 0,
        kCancel = 1,
        kTarget = 2,
        kMerge = 3,
        kInsertAtTarget = 4,
        kUseEmpty = 5,
        kCreateFolders = 6,
        kCreateDirectories = 7,
        kShareSamples = 8,
        kCreateFxp = 9,
    };
    static constexpr const char* kSettingsGroup = "VstImportDialog";
    static constexpr int32_t kSlotCount = 128;

    // The template is "simpleImportDialog" or "simpleImportDialog2"; its name must outlive the dialog.
    VstImportDialog(VstSampler* sampler, const char* dialogName);
    VstImportDialog(const VstImportDialog&) = delete;
    VstImportDialog& operator=(const VstImportDialog&) = delete;
    // Stores the options unless the run was cancelled.
    ~VstImportDialog() override;

    void update(CmObject* sender, int32_t code) override;

    // The slot that holds the program; nothing when no slot holds it.
    void selectTarget(VstSamplerPatch* program);
    void setTargetIndex(int32_t slot) { values.setIntValueOf(kTarget, slot); }
    int32_t getTargetIndex() { return values.getIntValueOf(kTarget); }
    void setInsertAtTarget() { setMode(kInsertAtTarget); }
    void setUseEmpty() { setMode(kUseEmpty); }
    // 1 merge, 2 insert at the target, 3 use empty slots, 0 none chosen.
    int32_t getImportMode();
    bool getOption(int32_t tag) { return values.getIntValueOf(tag) != 0; }

private:
    // The mode's value on, the other two off.
    void setMode(int32_t tag);

    VstSampler* sampler;
};
