#include "framework/gui/controls/UMainThreadReceiver.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Window.h"

// The calls whose threads wait now. Registering (with the test that a GUI
// loop delivers) and answering happen under one lock, so a call is either
// taken by a running loop or answered by the stop that ends it.
struct UHandOvers
{
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<UMainThreadReceiver*>& waiting()
    {
        static std::vector<UMainThreadReceiver*> list;
        return list;
    }
    // Under the lock.
    static bool isWaiting(UMainThreadReceiver* r)
    {
        auto& list = waiting();
        return std::find(list.begin(), list.end(), r) != list.end();
    }
    static void release(UMainThreadReceiver* r)
    {
        auto& list = waiting();
        list.erase(std::remove(list.begin(), list.end(), r), list.end());
        r->done.signal();
    }
    // The GUI's last loop ended: what it has not begun to show is answered 0.
    static void stop()
    {
        std::lock_guard<std::mutex> hold(lock());
        for (UMainThreadReceiver* r : std::vector<UMainThreadReceiver*>(waiting()))
            if (!r->shown) {
                r->result = 0;
                release(r);
            }
    }
};

namespace {

constexpr const char* kAlertMessage = "alert";
constexpr const char* kRunModalMessage = "runModal";

const bool stopHookInstalled = (UController::setDeliveryStopHook(&UHandOvers::stop), true);

std::string copyOf(const char* text, bool& given)
{
    given = text != nullptr;
    return text ? text : "";
}

int32_t postAlertOfKind(int32_t kind, const char* message, const char* button1, const char* button2,
                        const char* button3, bool* dontAskFlag)
{
    auto* params = new UAlertParams;
    params->kind = kind;
    params->message = message;
    params->button1 = button1;
    params->button2 = button2;
    params->button3 = button3;
    params->dontAskFlag = dontAskFlag;
    UMainThreadReceiver receiver;
    return receiver.postAlert(params);
}

} // namespace

bool UMainThreadReceiver::handOver(FMessage* message)
{
    FMessenger* messenger = FMessenger::getInstance();
    {
        std::lock_guard<std::mutex> hold(UHandOvers::lock());
        if (!messenger || !UController::isDelivering()) {
            message->release();
            return false;
        }
        result = 0;
        UHandOvers::waiting().push_back(this);
    }
    messenger->postMessage(this, message);
    // A thread message wakes the GUI loop, which delivers after every message.
    platform::postMessage(nullptr, platform::WM_NULL, 0, 0);
    done.wait();
    bool taken = false;
    {
        std::lock_guard<std::mutex> hold(UHandOvers::lock());
        taken = delivered;
    }
    // Answered by the stop, the message may still be queued: it must not
    // reach this receiver once it is gone. (Delivered, it is gone already,
    // and the batch it came in may go on for a while.)
    if (!taken)
        messenger->cancelMessages(this);
    return true;
}

int32_t UMainThreadReceiver::postAlert(UAlertParams* params)
{
    auto* message = new FMessage(kAlertMessage);
    message->setObjectAttribute("params", params, true);
    const char* text = params->message;
    const char* b1 = params->button1;
    const char* b2 = params->button2;
    const char* b3 = params->button3;
    bool* flag = params->dontAskFlag;
    if (handOver(message))
        return result;
    // Nothing shows alerts now: answered here, as a headless run answers.
    return answerAlertHeadless(text, b1, b2, b3, flag);
}

void UMainThreadReceiver::postRunModal(UModalDialog* dialog)
{
    auto* message = new FMessage(kRunModalMessage);
    message->setObjectAttribute("dlg", dialog, false);
    handOver(message);
}

int32_t UMainThreadReceiver::notify(FMessage& message)
{
    const bool alert = message.isNamed(kAlertMessage);
    if (!alert && !message.isNamed(kRunModalMessage))
        return 0;
    std::string text, b1, b2, b3;
    bool has1 = false, has2 = false, has3 = false, hasFlag = false;
    int32_t kind = -1;
    UModalDialog* dialog = nullptr;
    {
        std::lock_guard<std::mutex> hold(UHandOvers::lock());
        if (!UHandOvers::isWaiting(this))
            return 1; // answered at a stop; the caller is gone or going
        if (alert) {
            if (auto* params = static_cast<UAlertParams*>(message.getObjectAttribute("params"))) {
                kind = params->kind;
                bool given = false;
                text = copyOf(params->message, given);
                b1 = copyOf(params->button1, has1);
                b2 = copyOf(params->button2, has2);
                b3 = copyOf(params->button3, has3);
                hasFlag = params->dontAskFlag != nullptr;
            }
        } else {
            dialog = cmCast<UModalDialog>(message.getObjectAttribute("dlg"));
        }
        shown = true;
    }
    int32_t answer = result;
    bool flag = false;
    if (kind == 0 || kind == 1) {
        const char* t1 = has1 ? b1.c_str() : nullptr;
        const char* t2 = has2 ? b2.c_str() : nullptr;
        const char* t3 = has3 ? b3.c_str() : nullptr;
        answer = kind == 0 ? showQuestionAlert(text.c_str(), t1, t2, t3, hasFlag ? &flag : nullptr)
                           : showAlert(text.c_str(), t1, t2, t3, hasFlag ? &flag : nullptr);
    } else if (dialog) {
        dialog->runModal();
    }
    std::lock_guard<std::mutex> hold(UHandOvers::lock());
    shown = false;
    if (!UHandOvers::isWaiting(this))
        return 1;
    if (kind == 0 || kind == 1) {
        auto* params = static_cast<UAlertParams*>(message.getObjectAttribute("params"));
        if (params && params->dontAskFlag)
            *params->dontAskFlag = flag;
        result = answer;
    }
    // The caller may destroy this receiver as soon as it is released.
    delivered = true;
    UHandOvers::release(this);
    return 1;
}

int32_t postQuestionAlertToMainThread(const char* message, const char* button1, const char* button2,
                                      const char* button3, bool* dontAskFlag)
{
    return postAlertOfKind(0, message, button1, button2, button3, dontAskFlag);
}

int32_t postAlertToMainThread(const char* message, const char* button1, const char* button2, const char* button3,
                              bool* dontAskFlag)
{
    return postAlertOfKind(1, message, button1, button2, button3, dontAskFlag);
}

void runModalOnMainThread(UModalDialog* dialog)
{
    if (!dialog)
        return;
    UMainThreadReceiver receiver;
    receiver.postRunModal(dialog);
}
