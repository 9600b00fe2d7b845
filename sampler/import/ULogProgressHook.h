#pragma once
// Progress of imports of several programs without a progress dialog: the
// overall steps (program n of m) and the current program's progress are
// written as lines to a log stream (stderr unless set), as the headless
// questions are. The dialogs that show the same come with the GUI; these
// hooks stand in for them until then and in headless hosts.
//
// Cancelling: any thread may ask for a cancel (the dialog's button, a host
// shutting down, a test); the import polls it on its own thread. The request
// is an atomic flag; the byte that the import installed as its cancel flag is
// written only by the import's own calls (setProgress), never across threads.

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "framework/core/FString.h"
#include "framework/persistence/UProgressHook.h"

class ULogProgressHook : public UProgressHook
{
public:
    explicit ULogProgressHook(const char* title, const char* firstText = nullptr);
    ~ULogProgressHook() override;

    void begin() override;
    void end() override;
    void setText(const char* value) override;
    void setProgress(int32_t value) override;
    bool isCanceled() const override;
    // Asks for a cancel; takes effect at the import's next poll.
    void setCanceled(bool value) override;
    void requestCancel() { setCanceled(true); }

    // The line of the running step (from a ULogStepProgressHook).
    void setDetail(const char* text);
    // Copies a requested cancel into the installed flag; call on the
    // import's thread only.
    void passCancelTo(bool* flag) const;

    // Null restores stderr; a null stream of its own silences the hook.
    void setOutput(FILE* stream) { output = stream ? stream : stderr; }
    const FString& getTitle() const { return title; }
    int32_t getLineCount() const { return lines; }

private:
    void writeLine(const char* text);

    FString title;
    FILE* output = stderr;
    std::atomic<bool> cancelRequest{false};
    int32_t lines = 0;
};

// The progress of one program inside a multi-program import: begin and end
// only count, the text is the step's detail line, and the cancel is the
// multi-program hook's, whose installed flag it shares.
class ULogStepProgressHook : public UProgressHook
{
public:
    explicit ULogStepProgressHook(ULogProgressHook& steps);

    bool isCanceled() const override { return steps.isCanceled(); }
    void setText(const char* value) override;
    void setProgress(int32_t value) override;

private:
    ULogProgressHook& steps;
};
