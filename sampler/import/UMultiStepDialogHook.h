#pragma once
// The progress of an import of several programs while a GUI runs: one
// multi-step progress dialog, its step bar and step line the overall
// progress (program n of m), its main bar and line the current program's,
// which a UStepProgressHook made per program reports.
//
// As with every dialog hook, reports from a worker thread are handed over to
// the GUI thread and a worker's cancel check is the atomic request alone.

#include "sampler/browser/UDialogHook.h"

class UMultiStepProgressDialog;

class UMultiStepDialogHook : public UDialogHook
{
public:
    // The dialog is made at once; a non-empty first text shows as its step line.
    UMultiStepDialogHook(const char* title, const char* firstText, int32_t style);
    ~UMultiStepDialogHook() override;

    UProgressDialog* createDialog() override;
    UMultiStepProgressDialog* getStepDialog() const;

    // The step line and the step bar.
    void setText(const char* value) override;
    void setMinimum(int32_t value) override;
    void setMaximum(int32_t value) override;
    void setProgress(int32_t value) override;
    int32_t getProgress() const override;
    void advance(int32_t count) override;

    // For the step hooks: the dialog's main line and bar, from any thread.
    void setMainText(const char* value);
    // Each given part of the main bar (minimum, maximum, position).
    void setMainRange(const int32_t* minimum, const int32_t* maximum, const int32_t* value);

protected:
    void applyText(Line line, const char* text) override;
    void applyRange(Line line, const int32_t* minimum, const int32_t* maximum, const int32_t* value) override;

private:
    void showStepRange(const int32_t* minimum, const int32_t* maximum, const int32_t* value);
};

// One program's progress inside a multi-step import: begin and end only
// count (the dialog is the other hook's), the text and progress are the
// dialog's main line and bar, and the cancel is the other hook's.
class UStepProgressHook : public UProgressHook
{
public:
    explicit UStepProgressHook(UMultiStepDialogHook& steps);

    bool isCanceled() const override { return steps.isCanceled(); }
    void setText(const char* value) override;
    void setMinimum(int32_t value) override;
    void setMaximum(int32_t value) override;
    // The main bar, and on the GUI thread the dialog's cancel copied into the shared flag.
    void setProgress(int32_t value) override;

private:
    UMultiStepDialogHook& steps;
};
