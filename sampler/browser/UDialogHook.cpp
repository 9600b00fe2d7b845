#include "sampler/browser/UDialogHook.h"

#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UProgressValueLink.h"
#include "platform/gui/Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// GUI thread only, as the hooks themselves.
std::vector<UDialogHook*>& runningHooks()
{
    static std::vector<UDialogHook*> hooks;
    return hooks;
}

// As the common dialogs decide: test mode shows them (the tests drive them),
// else a non-interactive run or one without a display does not.
bool showsDialogs()
{
    if (platform::isTestMode())
        return true;
    const char* e = std::getenv("QUILLMARK_NONINTERACTIVE");
    if (e && *e && std::strcmp(e, "0") != 0)
        return false;
    return platform::hasDisplay();
}

} // namespace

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

UDialogHook::~UDialogHook()
{
    setRunning(false);
    closeDialog();
}

UProgressDialog* UDialogHook::createDialog()
{
    closeDialog();
    dialog = new UProgressDialog(title.text(), nullptr, style);
    // Held apart from the window's own reference, which closing gives up.
    dialog->addReference();
    if (dialog->getProgressBar())
        link = std::make_unique<UProgressValueLink>(dialog->getValues().getValue("progress"));
    setProgressValue(link.get());
    return dialog;
}

void UDialogHook::closeDialog()
{
    setProgressValue(nullptr);
    link.reset();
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
    if (running == state)
        return;
    running = state;
    auto& hooks = runningHooks();
    if (state)
        hooks.push_back(this);
    else
        hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
}

void UDialogHook::begin()
{
    UProgressHook::begin();
    if (getNesting() != 1)
        return;
    setRunning(true);
    if (logging) {
        writeLine("started");
        return;
    }
    if (!dialog) {
        createDialog();
        // A dialog made again keeps the cancel control the caller asked for.
        if (bool* flag = getCancelFlag())
            dialog->setCancelFlag(reinterpret_cast<uint8_t*>(flag));
    }
    dialog->show();
}

void UDialogHook::end()
{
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
    if (logging) {
        UProgressHook::setText(value);
        if (value && *value)
            writeLine(value);
        return;
    }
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

void UDialogHook::setProgress(int32_t value)
{
    UProgressHook::setProgress(value);
    if (dialog) {
        dialog->setProgress(value);
        dialog->redrawInvalid(false);
    }
}

void UDialogHook::advance(int32_t count)
{
    if (!dialog || !link) {
        UProgressHook::advance(count);
        return;
    }
    setProgress(int32_t(uint32_t(getProgress()) + uint32_t(count)));
}

void UDialogHook::setBusy(bool state)
{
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
    return cancelRequest.load(std::memory_order_acquire) || UProgressHook::isCanceled();
}

void UDialogHook::setCanceled(bool value) { cancelRequest.store(value, std::memory_order_release); }

int32_t UDialogHook::cancelRunning()
{
    // Closing a dialog may run messages; work on a copy of the list.
    const std::vector<UDialogHook*> hooks = runningHooks();
    for (UDialogHook* hook : hooks) {
        hook->setCanceled(true);
        hook->closeDialog();
    }
    return int32_t(hooks.size());
}

int32_t UDialogHook::countRunning() { return int32_t(runningHooks().size()); }
