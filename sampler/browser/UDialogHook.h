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

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "framework/core/FString.h"
#include "framework/persistence/UProgressHook.h"

class UProgressDialog;
class UProgressValueLink;

class UDialogHook : public UProgressHook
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
    void setProgress(int32_t value) override;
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

private:
    void closeDialog();
    void writeLine(const char* text);
    void setRunning(bool state);

    UProgressDialog* dialog = nullptr;
    std::unique_ptr<UProgressValueLink> link;
    FString title;
    int32_t style = 0;
    bool logging = false;
    bool running = false;
    FILE* output = stderr;
    std::atomic<bool> cancelRequest{false};
};
