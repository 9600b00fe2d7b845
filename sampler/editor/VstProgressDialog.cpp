/*
 * Keeps a progress dialog on screen from construction to destruction and passes progress calls on
 * to it. Step calls reach the dialog only when it was built as the multi-step kind; with the plain
 * one, only setStep has an effect, storing its number. The UIWizard current at construction is
 * remembered and made current again on destruction, before the window closes.
 */
#include "sampler/editor/VstProgressDialog.h"

#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UController.h"
#include "platform/gui/CommonDialogs.h"

VstProgressDialog::VstProgressDialog(const char* title, const char* info, int32_t flags, bool multiStep)
    : savedWizard(UIWizard::getCurrent())
{
    uint8_t* cancel = platform::commonDialogsInteractive() ? &cancelByte : nullptr;
    if (multiStep)
        dialog = new UMultiStepProgressDialog(title, cancel, flags == 1 ? UProgressDialog::kShowTime : 0);
    else
        dialog = new UProgressDialog(title, cancel, flags);
    // Held apart from the window's own reference, which closing gives up.
    dialog->addReference();
    dialog->show();
    dialog->setTextAndYield(info);
}

VstProgressDialog::~VstProgressDialog()
{
    if (savedWizard)
        UIWizard::setCurrent(savedWizard);
    if (!dialog)
        return;
    dialog->closeWindow();
    if (UController* controller = UController::getInstance())
        controller->dispatchPaintMessages();
    // Gives up the constructor's own reference, which kept the pointer usable through closeWindow
    // and the repaint.
    dialog->release();
    dialog = nullptr;
}

UMultiStepProgressDialog* VstProgressDialog::multiStepDialog() const
{
    // Null for the plain dialog, which is how the step setters tell the two kinds apart.
    return cmCast<UMultiStepProgressDialog>(dialog);
}

void VstProgressDialog::setMinimum(int32_t value)
{
    if (dialog)
        dialog->setProgressMin(value);
}

void VstProgressDialog::setMaximum(int32_t value)
{
    if (dialog)
        dialog->setProgressMax(value);
}

void VstProgressDialog::setProgress(int32_t value)
{
    if (dialog)
        dialog->setProgress(value);
}

void VstProgressDialog::setText(const char* text)
{
    if (dialog)
        dialog->setTextAndYield(text);
}

void VstProgressDialog::setStepMinimum(int32_t value)
{
    if (UMultiStepProgressDialog* multi = multiStepDialog())
        multi->setStepMin(value);
}

void VstProgressDialog::setStepMaximum(int32_t value)
{
    if (UMultiStepProgressDialog* multi = multiStepDialog())
        multi->setStepMax(value);
}

void VstProgressDialog::setStep(int32_t value)
{
    if (UMultiStepProgressDialog* multi = multiStepDialog())
        multi->setStep(value);
    // Stored for either kind of dialog, so getStep answers even where there is no step bar.
    step = value;
}

void VstProgressDialog::setStepText(const char* text)
{
    if (UMultiStepProgressDialog* multi = multiStepDialog())
        multi->setStepTextAndYield(text);
}

// Without a dialog the operation counts as canceled.
bool VstProgressDialog::isCanceled() { return !dialog || dialog->isCanceled(); }
