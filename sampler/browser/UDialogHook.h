#pragma once
// The progress reporter of long operations started on the GUI thread
// ("Expanding ...", scans, merges): a progress dialog with a title, an
// information line, a bar and, once a cancel flag is given, a cancel control.
// Each setText yields, so the GUI stays alive while the caller works.
//
// Without a display (or in a non-interactive run) no dialog is made: the
// operation's steps go to a log stream as lines, so headless hosts and CI
// still see what runs and nothing waits for a window.
//
// The yield runs other messages re-entrantly, and one of them may close the
// editor that started the operation. cancelRunning() cancels every running
// hook and closes its dialog, so the operation stops at its next poll; the
// request is an atomic flag, safe to read from a worker the caller polls for.
//
// The dialog belongs to the thread that made the hook (the GUI thread). A
// worker may report texts and progress too: they are handed over and reach
// the dialog in the GUI thread's next idle step, and a worker's isCanceled
// reads only the atomic request, which that idle step also sets from the
// dialog's own cancel. begin, end and setBusy stay on the GUI thread.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/core/FString.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/UProgressHook.h"

class UProgressDialog;
class UProgressValueLink;

class UDialogHook : public UProgressHook, private IIdleHandler
{
public:
    // The bar animates for work of unknown length.
    static constexpr int32_t kAnimated = 4;
    // The dialog also shows the remaining time.
    static constexpr int32_t kShowTime = 0x10;

    // The dialog is made at once (hidden); a non-null text fills its information line.
    UDialogHook(const char* title, const char* text, int32_t style);
    ~UDialogHook() override;

    void begin() override;
    void end() override;
    void setText(const char* value) override;
    void setCancelFlag(bool* flag) override;
    void setMinimum(int32_t value) override;
    void setMaximum(int32_t value) override;
    void setProgress(int32_t value) override;
    int32_t getProgress() const override;
    void advance(int32_t count) override;
    void setBusy(bool state) override;
    bool isCanceled() const override;
    // Any thread: asks for a cancel; the caller sees it at its next isCanceled.
    void setCanceled(bool value) override;

    // A dialog with the title and style, its bar bound to the hook's progress.
    virtual UProgressDialog* createDialog();
    UProgressDialog* getDialog() const { return dialog; }

    // Cancels every hook between its first begin and last end and closes
    // their dialogs; answers how many. GUI thread.
    static int32_t cancelRunning();
    static int32_t countRunning();

    // Where the headless lines go; null restores stderr.
    void setOutput(FILE* stream) { output = stream ? stream : stderr; }
    bool isLogging() const { return logging; }
    const FString& getTitle() const { return title; }

    // The GUI thread applies what other threads reported (its idle step does this on its own).
    void deliverPending();

    // The thread that made the hook, whose the dialog is.
    bool onGuiThread() const { return std::this_thread::get_id() == guiThread; }
    int32_t getStyle() const { return style; }

protected:
    struct NoDialog
    {
    };
    // For kinds that make their own dialog: none is made here.
    UDialogHook(const char* title, int32_t style, NoDialog);
    // The hook keeps the dialog (one reference of its own) and binds the named value as its progress.
    void adoptDialog(UProgressDialog* made, const char* progressValue);

    // What a report off the GUI thread leaves for the dialog: the main and the step line.
    enum Line { kMainLine = 0, kStepLine = 1 };
    void handOverText(Line line, const char* text);
    // Headless: the line is logged; off the GUI thread: handed over.
    void handOverOrLog(Line line, const char* text);
    void handOverRange(Line line, const int32_t* minimum, const int32_t* maximum, const int32_t* value);
    // The dialog shows a handed-over report (GUI thread); the multi-step kind adds its step line.
    virtual void applyText(Line line, const char* text);
    virtual void applyRange(Line line, const int32_t* minimum, const int32_t* maximum, const int32_t* value);
    // The hook's own minimum, maximum and position (the bar its progress value is bound to follows).
    void takeRange(Line line, const int32_t* minimum, const int32_t* maximum, const int32_t* value);
    // The dialog's cancel becomes the atomic request (GUI thread).
    void noteDialogCancel();
    void closeDialog();
    // What the workers last reported of the line's position.
    std::atomic<int32_t> reported[2] = {0, 0};

private:
    void onIdle() override { deliverPending(); }
    void writeLine(const char* text);
    void setRunning(bool state);

    struct Pending
    {
        bool hasText = false, hasMinimum = false, hasMaximum = false, hasValue = false;
        FString text;
        int32_t minimum = 0, maximum = 0, value = 0;
    };
    std::mutex pendingLock;
    Pending pending[2];
    const std::thread::id guiThread = std::this_thread::get_id();
    bool idleRegistered = false;

    UProgressDialog* dialog = nullptr;
    std::unique_ptr<UProgressValueLink> link;
    FString title;
    int32_t style = 0;
    bool logging = false;
    bool running = false;
    FILE* output = stderr;
    std::atomic<bool> cancelRequest{false};
};
