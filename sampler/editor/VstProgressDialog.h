#pragma once
// The editor's progress display of a long sampler operation: a progress
// dialog (one bar, or a bar and a step bar) that shows while the object
// lives. Where nobody can answer it (no display, or a non-interactive run)
// the dialog still shows but offers no cancel, so the operation runs to its end.

#include <cstdint>

#include "sampler/engine/IProgressVST.h"

class UIWizard;
class UProgressDialog;
class UMultiStepProgressDialog;

class VstProgressDialog : public IProgressVST
{
public:
    // flags: the bar's mode; with the step bar, 1 shows the remaining time.
    VstProgressDialog(const char* title, const char* info, int32_t flags, bool multiStep);
    VstProgressDialog(const VstProgressDialog&) = delete;
    VstProgressDialog& operator=(const VstProgressDialog&) = delete;
    // Closes the dialog and repaints what it covered.
    ~VstProgressDialog() override;

    void setMinimum(int32_t value) override;
    void setMaximum(int32_t value) override;
    void setProgress(int32_t value) override;
    int32_t getStep() override { return step; }
    void setText(const char* text) override;
    void setStepMinimum(int32_t value) override;
    void setStepMaximum(int32_t value) override;
    void setStep(int32_t value) override;
    void setStepText(const char* text) override;
    bool isCanceled() override;

    UProgressDialog* getDialog() const { return dialog; }

private:
    UMultiStepProgressDialog* multiStepDialog() const;

    UProgressDialog* dialog = nullptr;
    int32_t step = 0;
    UIWizard* savedWizard = nullptr;
    uint8_t cancelByte = 0;
};
