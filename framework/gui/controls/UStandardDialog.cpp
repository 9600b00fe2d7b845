/*
 * Wraps a content view in a modal dialog with a button row and reports whether it was accepted.
 * The constructor places the content and sizes the dialog around it; button values then reach
 * update(), which closes the dialog. The cancelled flag carries the result to the run functions,
 * which read it after runModal() returns and before they release the dialog. runSkinDialog() first
 * builds the content from a template and fills in what the caller left open from the template's
 * description.
 */
#include "framework/gui/controls/UStandardDialog.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"

#include <vector>

namespace {

UDialogTemplate::Finder templateFinder = nullptr;

constexpr int32_t kSkinnedKinds = UWindow::kNoFrame | UWindow::kClientMovable | UWindow::kNoErase;

// Searches depth first, so a default button nested in an earlier subview wins over a later
// sibling. The type test has to precede the static_cast.
UControl* firstDefaultControl(UView* view)
{
    for (UView* v : view->getSubViews()) {
        if (v->isTypeOf("UControl") && static_cast<UControl*>(v)->isDefaultButton())
            return static_cast<UControl*>(v);
        if (UControl* found = firstDefaultControl(v))
            return found;
    }
    return nullptr;
}

// Restores the current scheme on every way out.
struct SchemeScope
{
    // Records the scheme when constructed, so the scope must be declared before the current scheme
    // is changed.
    UScheme* saved = UScheme::getCurrent();
    ~SchemeScope() { UScheme::setCurrent(saved); }
};

} // namespace

void UDialogTemplate::setFinder(Finder finder) { templateFinder = finder; }

bool UDialogTemplate::find(IViewTemplateBuilder* wizard, const char* name, UDialogTemplate& out)
{
    return templateFinder && name && templateFinder(wizard, name, out);
}

// The content must not be null: its size and name are read before the body runs.
UStandardDialog::UStandardDialog(UView* content, int32_t style, bool hasCancel, const char* title,
                                 const char* helpTopic, IController* controller)
    : UModalDialog(content->getSize(), style, title ? title : content->getName().text())
{
    if (controller)
        setController(controller);
    int32_t m = UScheme::getDialogMetric("margin"), h = UScheme::getDialogMetric("buttonheight");
    const int32_t w = UScheme::getDialogMetric("buttonwidth");
    // Skinned windows get no margin and no height for a button row. kTitleOnly is compared as a
    // whole value, so that style keeps both even if it shares a bit with the mask.
    if (style != kTitleOnly && (style & kSkinnedKinds))
        m = h = 0;
    URect placed = content->getSize();
    placed.offset(m - placed.left, m - placed.top);
    content->setSize(placed, false);
    addView(content);
    content->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    sizeAroundViews(m, h + 2 * m);

    const bool help = helpTopic && *helpTopic;
    const int32_t n = 1 + (hasCancel ? 1 : 0) + (help ? 1 : 0);
    // The narrowest width that holds the buttons with a margin around each: a margin of 10, a
    // width of 80 and three buttons need 10 * 4 + 80 * 3 = 280.
    const int32_t least = m * (n + 1) + w * n;
    if (size.getWidth() < least) {
        URect wider = size;
        wider.right = wider.left + least;
        setSize(wider, true);
    }
    // update() acts on tags 1 and -1 only; -2 is passed when there is no Cancel.
    addButtons(1, hasCancel ? -1 : -2);
    if (help)
        addHelpButton(helpTopic);
    setIdentifier(FString(content->getClassName()));
    // Limits hold the client's size: no smaller than now.
    setSizeLimits(URect(getWidth(), getHeight(), 2147483647, 2147483647));
}

void UStandardDialog::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    // A button's value falling back to zero also arrives here and must not close the dialog.
    if (!value || value->getValue() <= 0)
        return;
    if (value->getTag() == 1) {
        FMessage apply("modal apply");
        // Without a controller OK is always accepted. A refusal leaves the dialog open and
        // cancelled unchanged.
        if (!controller || controller->notify(apply) != -1) {
            cancelled = false;
            closeWindow();
        }
    } else if (value->getTag() == -1) {
        close();
    }
}

int32_t UStandardDialog::notify(FMessage& message)
{
    if (message.isNamed("modal ok") || message.isNamed("modal cancel")) {
        cancelled = false;
        return 1;
    }
    return UModalDialog::notify(message);
}

bool UStandardDialog::attached(UView* parent)
{
    const bool result = UModalDialog::attached(parent);
    if (focusControl && focusControl->getParent() && focusControl->getParent()->isTypeOf("URowColumn"))
        focusControl->getParent()->sendViewToBack(focusControl);
    return result;
}

bool runStandardDialog(UView* content, int32_t style, bool hasCancel, const char* title)
{
    if (!content)
        return false;
    auto* dialog = new UStandardDialog(content, style, hasCancel, title);
    dialog->runModal();
    // Read before release(), which may delete the dialog.
    const bool answer = !hasCancel || !dialog->isCancelled();
    dialog->release();
    return answer;
}

bool runSkinDialog(const char* templateName, IController* controller, int32_t style, const char* title,
                   IViewTemplateBuilder* wizard, const char* identifier, UScheme* scheme)
{
    SchemeScope restore;
    // Set before the template is built, so that the content and the dialog are both created under
    // this scheme.
    UScheme::setCurrent(scheme ? scheme : UScheme::getDialog());
    if (!wizard)
        wizard = IViewTemplateBuilder::getCurrent();
    UView* view = wizard && templateName ? wizard->createViewFromTemplate(templateName, controller, nullptr) : nullptr;
    if (!view)
        return false;
    UDialogTemplate element;
    FString helpTopic, titleText(title ? title : "");
    bool hasCancel = false;
    // Without a description there is no Cancel button, and the function then answers true however
    // the dialog closes.
    const bool found = UDialogTemplate::find(wizard, templateName, element);
    if (found) {
        if (!element.helpTopic.isEmpty())
            helpTopic = element.helpTopic;
        // An explicit title wins over the template's. An empty one also skips the template's title
        // and falls through to the view's name, then to the template name.
        if (!title)
            titleText = element.title;
        hasCancel = element.hasCancel;
        // Zero means the caller chose no style.
        if (style == 0)
            style = element.style;
    }
    if (titleText.isEmpty())
        titleText = view->getName().isEmpty() ? FString(templateName) : view->getName();

    auto* dialog = new UStandardDialog(view, style, hasCancel, titleText.text(),
                                       helpTopic.isEmpty() ? nullptr : helpTopic.text(), controller);
    // The dialog holds the builder's reference on the content now.
    dialog->setIdentifier(FString(identifier ? identifier : templateName));
    // A focus control already set during construction is kept; the content's first default button
    // is only the fallback.
    if (!dialog->getFocusControl())
        if (UControl* preferred = firstDefaultControl(view))
            dialog->setFocusControl(preferred);
    // Replaces the limits the constructor derived from the initial size.
    if (found && !element.sizeLimits.isEmpty())
        dialog->setSizeLimits(element.sizeLimits);
    if (dialog->getStyle() != UModalDialog::kTitleOnly && (dialog->getStyle() & kSkinnedKinds))
        dialog->setTransparentColorName("windowTransparency");
    dialog->runModal();
    const bool answer = !hasCancel || !dialog->isCancelled();
    // Has to come before release(), after which the dialog may no longer exist.
    dialog->setController(nullptr);
    dialog->release();
    return answer;
}
