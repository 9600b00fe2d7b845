#include "framework/gui/controls/UDialogController.h"

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"

#include <algorithm>

namespace {

} // namespace

void UDialogController::closeDialog()
{
    if (dialog)
        dialog->closeWindow();
}

UView* UDialogController::createView()
{
    if (!dialogName)
        return nullptr;
    IViewTemplateBuilder* wizard = IViewTemplateBuilder::getCurrent();
    return wizard ? wizard->createViewFromTemplate(dialogName, this, nullptr) : nullptr;
}

bool UDialogController::findTemplate(UDialogTemplate& out)
{
    return dialogName && UDialogTemplate::find(IViewTemplateBuilder::getCurrent(), dialogName, out);
}

UControl* UDialogController::findControlByTag(UView* view, int32_t tag)
{
    UControl* found = UModalDialog::findControlByTag(view, tag);
    return found && found->getTag() == tag ? found : nullptr;
}

void UDialogController::runDialog(int32_t style, const char* title)
{
    if (!dialogName) {
        dialog = nullptr;
        return;
    }
    UScheme* saved = UScheme::getCurrent();
    UScheme::setCurrent(UScheme::getDialog());
    UView* view = createView();
    // The controller's scheme belongs to the built base view; without one the
    // view draws with the dialog's.
    if (view && view->isTypeOf("UBaseView"))
        static_cast<UBaseView*>(view)->setScheme(scheme);

    const char* shownTitle = title ? title : translateText(dialogName);
    auto* made = new UModalDialog(URect(), style, shownTitle);
    dialog = made;
    made->setIdentifier(FString(dialogName));
    made->setController(this);

    const int32_t m = UScheme::getDialogMetric("margin");
    if (view) {
        URect placed = view->getSize();
        placed.offset(m - placed.left, m - placed.top);
        view->setSize(placed, false);
        made->addView(view);
        made->sizeAroundViews(m, m);
        view->setAttachment(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom);
        if (made->getStyle() & UWindow::kSizable) {
            URect limits;
            made->getSizeLimits(limits);
            limits.left = view->getSize().getWidth();
            limits.top = view->getSize().getHeight();
            made->setSizeLimits(limits);
        }
    }

    UDialogTemplate element;
    bool rowAdded = false;
    if (findTemplate(element)) {
        const bool help = !element.helpTopic.isEmpty();
        const int32_t n = (element.hasOk ? 1 : 0) + (element.hasCancel ? 1 : 0) + (help ? 1 : 0);
        if (n > 0) {
            const int32_t w = UScheme::getDialogMetric("buttonwidth"), h = UScheme::getDialogMetric("buttonheight");
            UPoint client(made->getWidth(), made->getHeight() + h + 2 * m);
            client.x = std::max(client.x, m * (n + 1) + w * n);
            made->setClientSizeKeepingViews(client);
        }
        if (element.hasOk) {
            made->addButtons(1, element.hasCancel ? -1 : -2);
            rowAdded = true;
        }
        if (help)
            made->addHelpButton(element.helpTopic.text());
    }
    const int32_t focusTag = getInitialFocusTag();
    if (!(rowAdded && focusTag == 1) && focusTag >= 0 && view)
        if (UControl* control = findControlByTag(view, focusTag))
            made->setFocusControl(control);

    made->runModal();
    made->setController(nullptr);
    dialog = nullptr;
    made->release();
    UScheme::setCurrent(saved);
}
