/*
 * Shows the progress of several programs in one dialog with two text lines and two bars. On the
 * GUI thread a setter changes the dialog directly; on another thread it hands the report over, and
 * applyText and applyRange put handed-over values into the same dialog. Step reports end in
 * showStepRange, while UStepProgressHook sends its own through setMainText and setMainRange. The
 * constructor makes no dialog while logging, so the result of getStepDialog is checked for null
 * before use.
 */
#include "sampler/import/UMultiStepDialogHook.h"

#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"

UMultiStepDialogHook::UMultiStepDialogHook(const char* title, const char* firstText, int32_t style)
    : UDialogHook(title, style, NoDialog())
{
    // A virtual call made inside the base constructor would not reach this class's createDialog,
    // so the dialog is made here.
    if (!isLogging())
        createDialog();
    if (firstText && *firstText)
        setText(firstText);
}

UMultiStepDialogHook::~UMultiStepDialogHook() { closeDialog(); }

UProgressDialog* UMultiStepDialogHook::createDialog()
{
    // An earlier dialog is closed first, so a second call replaces it instead of leaving two.
    closeDialog();
    auto* made = new UMultiStepProgressDialog(getTitle().text(), nullptr, getStyle());
    // Held apart from the window's own reference, which closing gives up.
    made->addReference();
    adoptDialog(made, "progressstepbar");
    return made;
}

UMultiStepProgressDialog* UMultiStepDialogHook::getStepDialog() const
{
    return static_cast<UMultiStepProgressDialog*>(getDialog());
}

void UMultiStepDialogHook::setText(const char* value)
{
    if (!onGuiThread() || isLogging())
        return handOverOrLog(kStepLine, value);
    UProgressHook::setText(value);
    if (UMultiStepProgressDialog* d = getStepDialog())
        d->setStepTextAndYield(value);
}

void UMultiStepDialogHook::setMinimum(int32_t value)
{
    if (!onGuiThread())
        return handOverRange(kStepLine, &value, nullptr, nullptr);
    showStepRange(&value, nullptr, nullptr);
}

void UMultiStepDialogHook::setMaximum(int32_t value)
{
    if (!onGuiThread())
        return handOverRange(kStepLine, nullptr, &value, nullptr);
    showStepRange(nullptr, &value, nullptr);
}

void UMultiStepDialogHook::setProgress(int32_t value)
{
    if (!onGuiThread())
        return handOverRange(kStepLine, nullptr, nullptr, &value);
    showStepRange(nullptr, nullptr, &value);
}

int32_t UMultiStepDialogHook::getProgress() const
{
    // Off the GUI thread the dialog is not touched; the answer is the atomic value that advance
    // also counts on.
    if (!onGuiThread())
        return reported[kStepLine].load(std::memory_order_relaxed);
    UMultiStepProgressDialog* d = getStepDialog();
    return d ? d->getStep() : UProgressHook::getProgress();
}

void UMultiStepDialogHook::advance(int32_t count)
{
    if (!onGuiThread()) {
        // fetch_add returns the value before the addition, so count is added once more to get the
        // new position: with 3 reported and a count of 2 it stores 5 and hands over 3 + 2 = 5. The
        // unsigned sum wraps where a signed one would be undefined on overflow.
        const int32_t value =
            int32_t(uint32_t(reported[kStepLine].fetch_add(count, std::memory_order_relaxed)) + uint32_t(count));
        return handOverRange(kStepLine, nullptr, nullptr, &value);
    }
    const int32_t value = int32_t(uint32_t(getProgress()) + uint32_t(count));
    showStepRange(nullptr, nullptr, &value);
}

void UMultiStepDialogHook::setMainText(const char* value)
{
    if (!onGuiThread() || isLogging())
        return handOverOrLog(kMainLine, value);
    if (UMultiStepProgressDialog* d = getStepDialog())
        d->setTextAndYield(value);
}

void UMultiStepDialogHook::setMainRange(const int32_t* minimum, const int32_t* maximum, const int32_t* value)
{
    if (!onGuiThread())
        return handOverRange(kMainLine, minimum, maximum, value);
    applyRange(kMainLine, minimum, maximum, value);
    if (UMultiStepProgressDialog* d = getStepDialog())
        d->redrawInvalid(false);
}

void UMultiStepDialogHook::applyText(Line line, const char* text)
{
    if (line == kMainLine)
        return UDialogHook::applyText(line, text);
    // The step line is set through the dialog's "step" value, without the setStepTextAndYield call
    // that setText makes. A null text clears the line.
    UProgressHook::setText(text);
    if (UMultiStepProgressDialog* d = getStepDialog())
        if (UValue* step = d->getValues().getValue("step"))
            step->getIValue2()->setText(text ? text : "");
}

void UMultiStepDialogHook::applyRange(Line line, const int32_t* minimum, const int32_t* maximum,
                                      const int32_t* value)
{
    if (line == kStepLine)
        return showStepRange(minimum, maximum, value);
    UMultiStepProgressDialog* d = getStepDialog();
    if (!d)
        return;
    // The limits go in before the position, so a report of 0, 20 and 15 has widened the bar by the
    // time 15 arrives. No redraw follows here; setMainRange does its own.
    if (minimum)
        d->setProgressMin(*minimum);
    if (maximum)
        d->setProgressMax(*maximum);
    if (value)
        d->setProgress(*value);
}

void UMultiStepDialogHook::showStepRange(const int32_t* minimum, const int32_t* maximum, const int32_t* value)
{
    // This runs before the dialog is looked up, so the range is taken even when there is no dialog
    // to show it.
    takeRange(kStepLine, minimum, maximum, value);
    UMultiStepProgressDialog* d = getStepDialog();
    if (!d)
        return;
    if (minimum)
        d->setStepMin(*minimum);
    if (maximum)
        d->setStepMax(*maximum);
    if (value)
        d->setStep(*value);
    d->redrawInvalid(false);
}

// The flag pointer is fetched once, here, and the reference is kept, so the multi-step hook must
// outlive this one.
UStepProgressHook::UStepProgressHook(UMultiStepDialogHook& s) : steps(s) { setCancelFlag(s.getCancelFlag()); }

void UStepProgressHook::setText(const char* value) { steps.setMainText(value); }

void UStepProgressHook::setMinimum(int32_t value)
{
    UProgressHook::setMinimum(value);
    steps.setMainRange(&value, nullptr, nullptr);
}

void UStepProgressHook::setMaximum(int32_t value)
{
    UProgressHook::setMaximum(value);
    steps.setMainRange(nullptr, &value, nullptr);
}

void UStepProgressHook::setProgress(int32_t value)
{
    UProgressHook::setProgress(value);
    steps.setMainRange(nullptr, nullptr, &value);
    // The flag is the GUI thread's (the dialog writes it there); a worker polls isCanceled.
    if (bool* flag = getCancelFlag(); flag && steps.onGuiThread() && steps.isCanceled())
        *flag = true;
}
