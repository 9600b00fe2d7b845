/*
 * Carries progress reports from the GUI thread and from workers to one dialog, or to an output
 * stream when no dialog may be shown. What a worker reports is merged under a mutex into one slot
 * per line, and the GUI thread's idle step takes the slots and applies them. Calls of begin and
 * end nest: the outermost begin lists the hook as running and shows the dialog, the outermost end
 * delivers what is left, takes the hook off the list and closes the dialog. The cancel request is
 * an atomic of the hook itself, so it still holds once the dialog is gone.
 */
#include "sampler/browser/UDialogHook.h"

#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UProgressValueLink.h"
#include "platform/GuiLock.h"
#include "platform/gui/Window.h"

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// GUI thread only, as the hooks themselves.
std::vector<UDialogHook*>& runningHooks()
{
    // Built on first use, so it is ready even for a call made during another file's static
    // initialization.
    static std::vector<UDialogHook*> hooks;
    return hooks;
}

// Work a stand-in for the GUI thread runs stops when what it works on is
// about to go (an editor's or an instance's end waits for it).
void cancelAllRunning() { UDialogHook::cancelRunning(); }
// The constant exists only for its initializer: the comma expression registers the callback at
// static initialization and then yields true.
[[maybe_unused]] const bool cancelInstalled = (platform::addGuiLoopsEnder(&cancelAllRunning), true);

// As the common dialogs decide: test mode shows them (the tests drive them),
// else a non-interactive run or one without a display does not.
bool showsDialogs()
{
    if (platform::isTestMode())
        return true;
    const char* e = std::getenv("QUILLMARK_NONINTERACTIVE");
    // Unset, empty and exactly "0" count as interactive; another value, even "false" or "00",
    // turns the dialogs off.
    if (e && *e && std::strcmp(e, "0") != 0)
        return false;
    return platform::hasDisplay();
}

} // namespace

// Whether the hook logs is settled here for its whole life. createDialog runs as this class's own
// version, because a virtual call in a constructor does not reach an override; kinds with another
// dialog use the NoDialog constructor.
UDialogHook::UDialogHook(const char* t, const char* text, int32_t s) : title(t ? t : ""), style(s)
{
    logging = !showsDialogs();
    if (logging)
        return;
    createDialog();
    if (dialog && text)
        if (UValue* info = dialog->getValues().getValue("info"))
            info->getIValue2()->setText(text);
}

UDialogHook::UDialogHook(const char* t, int32_t s, NoDialog) : title(t ? t : ""), style(s)
{
    logging = !showsDialogs();
}

// Takes over a reference the caller already holds, which closeDialog releases. An earlier dialog
// must be closed first, since the pointer is simply overwritten. Without a value of that name link
// stays empty, and advance then leaves the counting to the base class.
void UDialogHook::adoptDialog(UProgressDialog* made, const char* progressValue)
{
    dialog = made;
    if (UValue* value = made->getValues().getValue(progressValue))
        link = std::make_unique<UProgressValueLink>(value);
    setProgressValue(link.get());
}

void UDialogHook::handOverOrLog(Line line, const char* text)
{
    if (!logging)
        return handOverText(line, text);
    if (onGuiThread())
        UProgressHook::setText(text);
    if (text && *text)
        writeLine(text);
}

UDialogHook::~UDialogHook()
{
    // Leaves the running list and the idle handlers first, so neither cancelRunning nor an idle
    // step reaches a hook that is being destroyed.
    setRunning(false);
    closeDialog();
}

void UDialogHook::handOverText(Line line, const char* text)
{
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        // Only the latest text is kept: two reports before one idle step show the second alone. A
        // null text is passed on as an empty one and so clears the line.
        pending[line].hasText = true;
        pending[line].text = text ? text : "";
    }
    platform::wakeUp();
}

// A null pointer leaves that field as it was, so reports merge: maximum 100, then values 5 and 6
// before an idle step, arrive as maximum 100 and value 6.
void UDialogHook::handOverRange(Line line, const int32_t* minimum, const int32_t* maximum, const int32_t* value)
{
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        Pending& p = pending[line];
        if (minimum) {
            p.hasMinimum = true;
            p.minimum = *minimum;
        }
        if (maximum) {
            p.hasMaximum = true;
            p.maximum = *maximum;
        }
        if (value) {
            p.hasValue = true;
            p.value = *value;
        }
    }
    // Stored at once, so a worker's getProgress answers its own report before the GUI thread has
    // applied it.
    if (value)
        reported[line].store(*value, std::memory_order_relaxed);
    platform::wakeUp();
}

void UDialogHook::deliverPending()
{
    if (!onGuiThread())
        return;
    Pending taken[2];
    {
        // The slots are emptied under the lock but applied after it, so workers do not wait for
        // drawing, and a delivery nested inside applying does not lock the same mutex twice.
        std::lock_guard<std::mutex> lock(pendingLock);
        for (int32_t i = 0; i < 2; ++i)
            taken[i] = std::exchange(pending[i], Pending());
    }
    bool shown = false;
    for (int32_t i = 0; i < 2; ++i) {
        const Pending& p = taken[i];
        if (p.hasText)
            applyText(Line(i), p.text.text());
        if (p.hasMinimum || p.hasMaximum || p.hasValue)
            applyRange(Line(i), p.hasMinimum ? &p.minimum : nullptr, p.hasMaximum ? &p.maximum : nullptr,
                       p.hasValue ? &p.value : nullptr);
        shown = shown || p.hasText || p.hasMinimum || p.hasMaximum || p.hasValue;
    }
    if (shown && dialog)
        dialog->redrawInvalid(false);
    // Done even when nothing was pending, since this is how a worker learns of a cancel in the
    // dialog.
    noteDialogCancel();
}

void UDialogHook::applyText(Line line, const char* text)
{
    if (line != kMainLine)
        return;
    UProgressHook::setText(text);
    if (logging) {
        if (text && *text)
            writeLine(text);
        return;
    }
    // Sets the value directly instead of calling setTextAndYield, so delivering a report does not
    // itself yield.
    if (dialog)
        if (UValue* info = dialog->getValues().getValue("info"))
            info->getIValue2()->setText(text ? text : "");
}

void UDialogHook::takeRange(Line line, const int32_t* minimum, const int32_t* maximum, const int32_t* value)
{
    // Limits go in before the position: with maximum 200 and value 150, an old maximum of 100 is
    // replaced before 150 is set.
    if (minimum)
        UProgressHook::setMinimum(*minimum);
    if (maximum)
        UProgressHook::setMaximum(*maximum);
    if (value) {
        UProgressHook::setProgress(*value);
        reported[line].store(*value, std::memory_order_relaxed);
    }
}

void UDialogHook::applyRange(Line line, const int32_t* minimum, const int32_t* maximum, const int32_t* value)
{
    if (line != kMainLine)
        return;
    takeRange(line, minimum, maximum, value);
    if (value && dialog)
        dialog->setProgress(*value);
}

void UDialogHook::noteDialogCancel()
{
    // Only ever raises the request; a dialog not cancelled does not withdraw one made through
    // setCanceled.
    if (dialog && dialog->isCanceled())
        cancelRequest.store(true, std::memory_order_release);
}

UProgressDialog* UDialogHook::createDialog()
{
    closeDialog();
    auto* made = new UProgressDialog(title.text(), nullptr, style);
    // Held apart from the window's own reference, which closing gives up.
    made->addReference();
    if (made->getProgressBar())
        adoptDialog(made, "progress");
    else
        dialog = made;
    return dialog;
}

void UDialogHook::closeDialog()
{
    // The dialog's cancel outlives it.
    noteDialogCancel();
    // The progress value is detached before its link is destroyed, and the link goes before the
    // dialog whose value it was made from.
    setProgressValue(nullptr);
    link.reset();
    // The member is null before the window closes, so messages run by the closing find no dialog
    // and a nested closeDialog does nothing.
    if (UProgressDialog* d = std::exchange(dialog, nullptr)) {
        d->closeWindow();
        d->release();
    }
}

void UDialogHook::writeLine(const char* text)
{
    if (output)
        std::fprintf(output, "%s %s\n", title.text(), text ? text : "");
}

void UDialogHook::setRunning(bool state)
{
    // Makes a repeated call harmless, such as the destructor's after end.
    if (running == state)
        return;
    running = state;
    auto& hooks = runningHooks();
    if (state)
        hooks.push_back(this);
    else
        hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
    // While it runs, the GUI thread's idle steps bring the workers' reports to the dialog.
    UController* controller = UController::getInstance();
    // Registration is remembered apart from running because there may be no controller at the
    // start; only a handler that was added is removed.
    if (state && controller && !idleRegistered) {
        controller->addIdleHandler(this);
        idleRegistered = true;
    } else if (!state && idleRegistered) {
        if (controller)
            controller->removeIdleHandler(this);
        idleRegistered = false;
    }
}

void UDialogHook::begin()
{
    if (!onGuiThread())
        return; // the dialog is the GUI thread's to open
    UProgressHook::begin();
    if (getNesting() != 1)
        return;
    setRunning(true);
    if (logging) {
        writeLine("started");
        return;
    }
    // The last end closed the dialog, so a hook used again needs a new one.
    if (!dialog) {
        createDialog();
        // A dialog made again keeps the cancel control the caller asked for.
        if (bool* flag = getCancelFlag())
            dialog->setCancelFlag(reinterpret_cast<uint8_t*>(flag));
    }
    dialog->show();
    deliverPending();
}

void UDialogHook::end()
{
    if (!onGuiThread())
        return;
    // Runs while the dialog is still open, so the workers' last reports reach it.
    deliverPending();
    UProgressHook::end();
    if (getNesting() != 0)
        return;
    setRunning(false);
    if (logging)
        writeLine(isCanceled() ? "cancelled" : "done");
    closeDialog();
}

void UDialogHook::setText(const char* value)
{
    if (!onGuiThread())
        return handOverOrLog(kMainLine, value);
    if (logging) {
        UProgressHook::setText(value);
        if (value && *value)
            writeLine(value);
        return;
    }
    // The yield can run cancelRunning, which closes this dialog during the call, so nothing after
    // it uses the member.
    if (dialog)
        dialog->setTextAndYield(value);
}

void UDialogHook::setCancelFlag(bool* flag)
{
    // The dialog writes the flag as a byte; a bool's true is the byte 1.
    if (dialog)
        dialog->setCancelFlag(reinterpret_cast<uint8_t*>(flag));
    UProgressHook::setCancelFlag(flag);
}

void UDialogHook::setMinimum(int32_t value)
{
    if (!onGuiThread())
        return handOverRange(kMainLine, &value, nullptr, nullptr);
    UProgressHook::setMinimum(value);
}

void UDialogHook::setMaximum(int32_t value)
{
    if (!onGuiThread())
        return handOverRange(kMainLine, nullptr, &value, nullptr);
    UProgressHook::setMaximum(value);
}

void UDialogHook::setProgress(int32_t value)
{
    if (!onGuiThread())
        return handOverRange(kMainLine, nullptr, nullptr, &value);
    // Keeps the workers' counter level with the GUI thread's position, so a worker's advance
    // continues from here.
    reported[kMainLine].store(value, std::memory_order_relaxed);
    UProgressHook::setProgress(value);
    if (dialog) {
        dialog->setProgress(value);
        dialog->redrawInvalid(false);
    }
}

int32_t UDialogHook::getProgress() const
{
    return onGuiThread() ? UProgressHook::getProgress() : reported[kMainLine].load(std::memory_order_relaxed);
}

void UDialogHook::advance(int32_t count)
{
    if (!onGuiThread()) {
        // fetch_add answers the old value, so the count is added again: 10 advanced by 5 hands
        // over 15. The unsigned sum wraps where a signed one would be undefined.
        const int32_t value =
            int32_t(uint32_t(reported[kMainLine].fetch_add(count, std::memory_order_relaxed)) + uint32_t(count));
        return handOverRange(kMainLine, nullptr, nullptr, &value);
    }
    if (!dialog || !link) {
        UProgressHook::advance(count);
        return;
    }
    // Going through setProgress moves the workers' counter, the hook and the dialog together.
    setProgress(int32_t(uint32_t(getProgress()) + uint32_t(count)));
}

void UDialogHook::setBusy(bool state)
{
    if (!onGuiThread())
        return;
    UProgressHook::setBusy(state);
    if (UProgressBar* bar = dialog ? dialog->getProgressBar() : nullptr) {
        if (state)
            bar->addModeBits(kAnimated);
        else
            bar->clearModeBits(kAnimated);
    }
}

bool UDialogHook::isCanceled() const
{
    // Acquire pairs with the release store in setCanceled, so a thread that sees the cancel also
    // sees what was written before it.
    if (cancelRequest.load(std::memory_order_acquire))
        return true;
    // The caller's flag and the dialog are the GUI thread's: a worker has the request alone.
    return onGuiThread() && (UProgressHook::isCanceled() || (dialog && dialog->isCanceled()));
}

void UDialogHook::setCanceled(bool value) { cancelRequest.store(value, std::memory_order_release); }

int32_t UDialogHook::cancelRunning()
{
    // Closing a dialog may run messages; work on a copy of the list.
    const std::vector<UDialogHook*> hooks = runningHooks();
    for (UDialogHook* hook : hooks) {
        // The request is set before the dialog goes. The hook stays listed until its own end or
        // destructor, so a second call before that counts it again.
        hook->setCanceled(true);
        hook->closeDialog();
    }
    return int32_t(hooks.size());
}

int32_t UDialogHook::countRunning() { return int32_t(runningHooks().size()); }
