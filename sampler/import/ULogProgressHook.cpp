/*
 * Writes import progress as text lines and carries a cancel request to the import. The overall
 * hook prints titled lines, and the step hook passes its text to it as detail lines. A request
 * waits in an atomic until a setProgress call on either hook copies it into the installed flag.
 */
#include "sampler/import/ULogProgressHook.h"

ULogProgressHook::ULogProgressHook(const char* title, const char* firstText) : title(title ? title : "")
{
    if (firstText && *firstText)
        setText(firstText);
}

ULogProgressHook::~ULogProgressHook() = default;

void ULogProgressHook::writeLine(const char* text)
{
    ++lines;
    if (output)
        std::fprintf(output, "%s %s\n", title.text(), text ? text : "");
}

void ULogProgressHook::begin()
{
    UProgressHook::begin();
    // Only the outermost begin writes a line; the base call has already raised the nesting.
    if (getNesting() == 1)
        writeLine("started");
}

void ULogProgressHook::end()
{
    UProgressHook::end();
    // The base call comes first, so 0 means the outermost end.
    if (getNesting() == 0)
        writeLine(isCanceled() ? "cancelled" : "done");
}

void ULogProgressHook::setText(const char* value)
{
    UProgressHook::setText(value);
    if (value && *value)
        writeLine(value);
}

void ULogProgressHook::setDetail(const char* text)
{
    if (!text || !*text)
        return;
    FString line;
    line.printf("(%d/%d) %s", int(getProgress()), int(getMaximum()), text);
    writeLine(line.text());
}

void ULogProgressHook::setProgress(int32_t value)
{
    UProgressHook::setProgress(value);
    passCancelTo(getCancelFlag());
}

bool ULogProgressHook::isCanceled() const
{
    return cancelRequest.load(std::memory_order_acquire) || UProgressHook::isCanceled();
}

void ULogProgressHook::setCanceled(bool value)
{
    cancelRequest.store(value, std::memory_order_release);
}

void ULogProgressHook::passCancelTo(bool* flag) const
{
    // Only ever sets the flag; withdrawing a request does not clear it.
    if (flag && cancelRequest.load(std::memory_order_acquire))
        *flag = true;
}

ULogStepProgressHook::ULogStepProgressHook(ULogProgressHook& steps) : steps(steps)
{
    // Takes the flag installed at this moment, so the overall hook needs its flag before the step
    // hook is built.
    setCancelFlag(steps.getCancelFlag());
}

void ULogStepProgressHook::setText(const char* value)
{
    UProgressHook::setText(value);
    steps.setDetail(value);
}

void ULogStepProgressHook::setProgress(int32_t value)
{
    UProgressHook::setProgress(value);
    steps.passCancelTo(getCancelFlag());
}
