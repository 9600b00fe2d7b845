#pragma once
// Alerts and modal dialogs asked for on another thread: the call is posted to
// the GUI thread through the messenger and the calling thread waits for the
// answer. A hand-over never waits for ever: with no GUI loop delivering
// messages the alert is answered at once on the calling thread as a headless
// run answers it (a dialog is then not run), and a hand-over still waiting
// when the GUI's last loop ends is answered 0 and let go.
//
// The caller's texts and flag are read and written on the GUI thread only
// while the caller waits: the alert runs on copies of the texts and a flag of
// its own, which is written back before the caller resumes.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FThread.h"

class UModalDialog;

class UAlertParams : public CmObject
{
public:
    // 0 question alert, 1 alert.
    int32_t kind = 0;
    const char* message = nullptr;
    const char* button1 = nullptr;
    const char* button2 = nullptr;
    const char* button3 = nullptr;
    bool* dontAskFlag = nullptr;
};

// Lives on the calling thread's stack for one call.
class UMainThreadReceiver : public CmObject
{
public:
    UMainThreadReceiver() = default;
    UMainThreadReceiver(const UMainThreadReceiver&) = delete;
    UMainThreadReceiver& operator=(const UMainThreadReceiver&) = delete;
    ~UMainThreadReceiver() override = default;

    // "alert" (with "params") and "runModal" (with "dlg"), on the GUI thread.
    int32_t notify(FMessage& message) override;
    // Posts "alert" with the record (taking over the caller's reference),
    // waits and answers the result.
    int32_t postAlert(UAlertParams* params);
    // Posts "runModal" for the dialog and waits until it has run.
    void postRunModal(UModalDialog* dialog);

    int32_t getResult() const { return result; }

private:
    friend struct UHandOvers;
    // Registers the call and posts the message; false when no GUI loop takes it.
    bool handOver(FMessage* message);

    FEvent done;
    int32_t result = 0;
    bool shown = false;     // the GUI thread works on it now
    bool delivered = false; // answered by its own message
};

int32_t postQuestionAlertToMainThread(const char* message, const char* button1, const char* button2,
                                      const char* button3, bool* dontAskFlag);
int32_t postAlertToMainThread(const char* message, const char* button1, const char* button2, const char* button3,
                              bool* dontAskFlag);
// Runs the dialog's runModal on the GUI thread and returns when it has
// finished; nothing for a null dialog, or when no GUI loop runs.
void runModalOnMainThread(UModalDialog* dialog);
