#include "framework/gui/controls/UImageOptionsDialog.h"

#include "framework/core/FInitializer.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/draw/UImageFileSelection.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UScheme.h"

namespace {

bool installImageOptions()
{
    setImageOptionsFunction(&UImageOptionsDialog::run);
    return true;
}

// The drawing layer asks through its hook; the dialog lives up here.
[[maybe_unused]] const bool imageOptionsInstalled = installImageOptions();

} // namespace

UImageOptionsDialog::UImageOptionsDialog(UView* optionsView)
    : UModalDialog(optionsView ? optionsView->getSize() : URect(0, 0, 100, 50), 0, translateText("Image Options"))
{
    const int32_t margin = UScheme::getDialogMetric("margin"), buttonHeight = UScheme::getDialogMetric("buttonheight");
    if (optionsView) {
        URect r = optionsView->getSize();
        r.offset(margin, margin);
        optionsView->setSize(r, true);
        addView(optionsView);
    }
    sizeAroundViews(margin, buttonHeight + 2 * margin);
    addButtons(kOkTag, -2); // an OK button and no Cancel button
}

void UImageOptionsDialog::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return;
    const int32_t tag = value->getTag();
    if (tag != kOkTag && tag != kCancelTag)
        return;
    result = tag == kOkTag;
    close();
}

bool UImageOptionsDialog::run(UView* optionsView)
{
    // The view stays the handler's: the dialog lets go of the reference taken here.
    if (optionsView)
        optionsView->addReference();
    auto* dialog = new UImageOptionsDialog(optionsView);
    dialog->runModal();
    const bool confirmed = dialog->getResult();
    dialog->release();
    return confirmed;
}
