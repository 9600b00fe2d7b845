/*
 * Drives one progress dialog at a time for callers that hold only the interface. A successful open
 * makes the dialog and takes a reference; the range, text and show calls then act on it until
 * close or the destructor gives it up, and return kUnexpected while there is none. A flag
 * remembers whether the dialog is the multi-step kind and picks the value and text line the calls
 * reach. Static initialisation registers the service and hands the controller its maker of busy
 * dialogs.
 */
#include "framework/gui/controls/UProgressDialogService.h"

#include "framework/core/FHostClassEntry.h"
#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"

#include <utility>

namespace {

constexpr tresult kServiceFailed = static_cast<tresult>(0x80004005);

FUnknown* createProgressDialogService()
{
    // The cast settles which of the two bases the registry receives as FUnknown.
    auto* service = new UProgressDialogService();
    return static_cast<IProgressDialogService*>(service);
}

// The controller's progress window (IGuiServices::beginProgress): a busy bar
// with an abort button, held for the controller apart from the window's own
// reference.
UWindow* makeProgressDialog(const char* title, uint8_t* cancelFlag)
{
    auto* dialog = new UProgressDialog(title, cancelFlag, UProgressDialog::kBusy);
    dialog->addReference();
    return dialog;
}

void registerProgressDialogService()
{
    registerHostClass(IProgressDialogService::kIID, &createProgressDialogService);
    UController::setProgressDialogMaker(&makeProgressDialog);
}

[[maybe_unused]] const char* const progressServiceInit =
    registerInitFunction("UProgressDialogService", &registerProgressDialogService);

} // namespace

UProgressDialogService::~UProgressDialogService()
{
    // The member is emptied before the window closes, so a call that comes back in during closing
    // finds no dialog. The release then gives back open's reference, which kept the object alive
    // through closeWindow.
    if (UProgressDialog* d = std::exchange(dialog, nullptr)) {
        d->closeWindow();
        d->release();
    }
}

tresult UProgressDialogService::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IProgressDialogService::kIID) {
        addReference();
        *object = static_cast<IProgressDialogService*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

UValue* UProgressDialogService::mainValue()
{
    // In a multi-step dialog the main range is the steps; the inner bar is reached through
    // setSubMaximum and advance instead. Callers check the dialog first, as it is used here
    // without a test.
    return dialog->getValues().getValue(multiStep ? "progressstepbar" : "progress");
}

tresult UProgressDialogService::open(int32_t kind, const char* title, uint8_t* cancelFlag)
{
    UController* c = UController::getInstance();
    // A second open without a close between them fails and leaves the current dialog as it is. An
    // unknown kind returns kResultFalse, with still no dialog held.
    if ((c && c->isQuitting()) || dialog)
        return kServiceFailed;
    switch (kind) {
    case kTimeEstimate:
        dialog = new UProgressDialog(title, cancelFlag, UProgressDialog::kShowTime);
        break;
    case kBusy:
        dialog = new UProgressDialog(title, cancelFlag, UProgressDialog::kBusy);
        break;
    case kMultiStep:
        dialog = new UMultiStepProgressDialog(title, cancelFlag, 0);
        break;
    default:
        return kResultFalse;
    }
    // Held apart from the window's own reference, which closing gives up.
    dialog->addReference();
    multiStep = kind == kMultiStep ? 1 : 0;
    return kResultOk;
}

tresult UProgressDialogService::setMinimum(int32_t value)
{
    if (!dialog)
        return kUnexpected;
    if (UValue* v = mainValue())
        v->setMin(value);
    return kResultOk;
}

tresult UProgressDialogService::setMaximum(int32_t value)
{
    if (!dialog)
        return kUnexpected;
    if (UValue* v = mainValue())
        v->setMax(value);
    return kResultOk;
}

tresult UProgressDialogService::setValue(int32_t value)
{
    if (!dialog)
        return kUnexpected;
    if (UValue* v = mainValue())
        v->setValue(value);
    dialog->updateTimeEstimate();
    return kResultOk;
}

tresult UProgressDialogService::setText(const char* text)
{
    if (!dialog)
        return kUnexpected;
    // The flag is 1 only when open made the multi-step class, which is what makes this downcast
    // valid.
    if (multiStep)
        static_cast<UMultiStepProgressDialog*>(dialog)->setStepTextAndYield(text);
    else
        dialog->setTextAndYield(text);
    return kResultOk;
}

tresult UProgressDialogService::setSubMaximum(int32_t value)
{
    if (!dialog)
        return kUnexpected;
    if (!multiStep)
        return kResultFalse;
    if (UValue* v = dialog->getValues().getValue("progress"))
        v->setMax(value);
    return kResultOk;
}

tresult UProgressDialogService::advance(int32_t n)
{
    if (!dialog)
        return kUnexpected;
    // The step is relative to what the bar shows: at 40, advance(5) sets 45. It moves "progress"
    // for every kind, so in a multi-step dialog the step count is left to setValue.
    const int32_t now = dialog->getProgressBar() ? dialog->getProgressBar()->getIntValue() : 0;
    if (UValue* v = dialog->getValues().getValue("progress"))
        v->setValue(n + now);
    dialog->updateTimeEstimate();
    return kResultOk;
}

tresult UProgressDialogService::setSubText(const char* text)
{
    if (!dialog)
        return kUnexpected;
    if (!multiStep)
        return kResultFalse;
    dialog->setTextAndYield(text);
    return kResultOk;
}

tresult UProgressDialogService::show()
{
    if (!dialog)
        return kUnexpected;
    dialog->show();
    return kResultOk;
}

tresult UProgressDialogService::close()
{
    UProgressDialog* d = std::exchange(dialog, nullptr);
    if (!d)
        return kUnexpected;
    d->closeWindow();
    d->release();
    return kResultOk;
}
