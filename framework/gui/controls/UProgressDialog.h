#pragma once
// Modeless progress windows for long operations: a title, an info line, a bar,
// optionally the remaining time and an "Abort" button (the multi-step kind
// adds a step line and a bar for the steps). The operation runs on while the
// dialog shows; the dialog's progress value yields on every change, so the GUI
// stays alive. Built from the skin's "ProgressDialog" template when there is one.

#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValueContainer.h"

class UProgressBar;

class UProgressDialog : public UModalDialog, public IController
{
    CM_DECLARE_CLASS(UProgressDialog, UModalDialog)

public:
    static constexpr const char* kTemplateName = "ProgressDialog";
    enum Tags : int32_t
    {
        kTitleTag = 200,
        kInfoTag = 201,
        kTimeTag = 202,
        kProgressTag = 203,
        kStepBarTag = 204,
        kStepTag = 205,
        kAbortTag = 206,
    };
    enum Mode : int32_t
    {
        kBusy = 4,
        kShowTime = 16,
    };

    // A null title is the translated "Progress"; a given cancel byte is set to 0.
    UProgressDialog(const char* title, uint8_t* cancelFlag, int32_t mode);
    ~UProgressDialog() override;

    // The abort value's change cancels (with a cancel byte).
    void update(CmObject* sender, int32_t code) override;
    // Shows once and enters the controller's non-blocking modal state; no loop runs.
    bool show() override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseUp(const UPoint& p) override;
    // Every key is taken; Escape cancels (with a cancel byte).
    bool onKeyDown(const UKeyCode& key) override;
    bool isModal() const { return false; }
    // Ends the modal state and destroys the window.
    bool closeWindow() override;
    virtual void updateTimeEstimate();

    void setTextAndYield(const char* text);
    void setProgressMin(int32_t value);
    void setProgressMax(int32_t value);
    void setProgress(int32_t value);
    void setBarMode(int32_t mode);
    // A first cancel byte makes the dialog cancellable (its abort control shows).
    void setCancelFlag(uint8_t* flag);
    bool isCanceled() const { return canceled != 0; }

    UProgressBar* getProgressBar() const { return progressBar; }
    UControl* getCancelControl() const { return cancelControl; }
    UValueContainer& getValues() { return values; }

    // IController: the template's questions; its counting is the window's.
    uint32_t addRef() override { return UModalDialog::addRef(); }
    uint32_t release() override { return UModalDialog::release(); }
    UValue* getParameter(const char* name) override { return values.getValue(name); }
    bool checkCondition(const char* name) override;
    UView* verifyView(UView* view, UIViewElement* element) override;
    CmObject* getObject() override { return this; }

protected:
    struct MultiStep
    {
    };
    // The multi-step kind: its own size and values, always the built-in layout.
    UProgressDialog(const char* title, uint8_t* cancelFlag, int32_t mode, MultiStep);
    void cancel();
    void addCancelButton();
    // Shows the remaining time for the fraction of the work done.
    void showEstimateFor(float fraction);
    static int32_t templateStyle();

    UProgressBar* progressBar = nullptr;
    UControl* cancelControl = nullptr;
    int32_t startTick = 0;
    uint32_t lastShownRemaining = 0xFFFFFFFF;
    uint8_t* cancelFlag = nullptr;
    uint8_t canceled = 0;
    UValueContainer values;
    int32_t mode = 0;
};

class UMultiStepProgressDialog : public UProgressDialog
{
    CM_DECLARE_CLASS(UMultiStepProgressDialog, UProgressDialog)

public:
    UMultiStepProgressDialog(const char* title, uint8_t* cancelFlag, int32_t mode);

    void updateTimeEstimate() override;
    void setStepTextAndYield(const char* text);
    void setStepMin(int32_t value);
    void setStepMax(int32_t value);
    void setStep(int32_t value);
    int32_t getStep();

    UProgressBar* getStepBar() const { return stepBar; }

private:
    UProgressBar* stepBar = nullptr;
};
