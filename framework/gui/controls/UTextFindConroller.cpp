#include "framework/gui/controls/UTextFindConroller.h"

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/controls/UTextEditorBuffer.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"

namespace {

constexpr int32_t kFindTextTag = 0;
constexpr int32_t kMatchCaseTag = 1;
constexpr int32_t kWholeWordTag = 2;
constexpr int32_t kFindNextTag = 3;
constexpr int32_t kCloseTag = 4;
constexpr int32_t kHistoryTag = 5;

constexpr const char* kFindTemplateName = "FindTextDialog";

// The dialog for skins that have none of their own.
constexpr const char* kBuiltInFindTemplate =
    "<skin><templates>"
    "<template name=\"FindTextDialog\" title=\"Find\" style=\"panelstyle|rememberpos\" size=\"50,50,320,90\">"
    "<font name=\"label\">"
    "<control class=\"combobox\" name=\"findText\" menu=\"history\" size=\"10,10,200,20\" "
    "style=\"border|always-notify|no-navigation\" just=\"left\"/>"
    "</font>"
    "<checkbox name=\"matchCase\" title=\"Match case\" size=\"10,40,10,20\" attach=\"left\"/>"
    "<checkbox name=\"matchWholeWord\" title=\"Match whole word\" size=\"10,60,10,20\" attach=\"left\"/>"
    "<button name=\"findNext\" title=\"Find Next\" size=\"230,10,80,scheme.buttonheight\" attach=\"left\"/>"
    "<button name=\"close\" title=\"Close\" size=\"230,findNext.bottom+5,80,scheme.buttonheight\" "
    "attach=\"left\"/>"
    "</template></templates></skin>";

struct BoundValue
{
    const UValue* value;
};

// A control that can take the focus now and is bound to the value.
bool isFocusableControlOf(UView* view, void* data)
{
    auto* control = cmCast<UControl>(view);
    return control && UView::canFocusNow(view, nullptr) && control->getValue() == static_cast<BoundValue*>(data)->value;
}

UView* focusableControlOf(UView* root, const UValue* value)
{
    BoundValue bound{value};
    return root && value ? root->findFirstDescendant(&isFocusableControlOf, &bound) : nullptr;
}

} // namespace

UTextFindConroller::UTextFindConroller(UTextEditorBuffer* givenModel, const char* name)
    : model(givenModel), settingsName(name ? name : "")
{
    if (model)
        model->addReference();
    FDefaults* group = getDefaults(settingsName.text(), 0, true);
    if (group)
        history = static_cast<CmLinkedList*>(group->getObject("FindHistory", "CmLinkedList"));
    if (!history) {
        history = new CmLinkedList;
        history->setOwnership(CmContainer::kOwned);
        if (group) {
            history->addReference();
            group->setObject("FindHistory", history); // takes one of our references
        }
    } else {
        // Ours as long as we use it, whatever the group does with its own.
        history->addReference();
    }

    values.addStringValue(this, kFindTextTag, "findText");
    UValue* matchCase = values.addValue(this, kMatchCaseTag, "matchCase");
    UValue* wholeWord = values.addValue(this, kWholeWordTag, "matchWholeWord");
    values.addValue(this, kFindNextTag, "findNext");
    values.addValue(this, kCloseTag, "close");
    values.addStringListValue(this, kHistoryTag, "history");
    if (group) {
        matchCase->setValue(group->getInt("Match Case") ? 1 : 0);
        wholeWord->setValue(group->getInt("Match Whole Word") ? 1 : 0);
    }

    UStringListValue* list = historyValue();
    for (int32_t i = 0; i < history->getSize() && i < kMaxHistoryShown; ++i)
        if (auto* text = cmCast<CmString>(history->at(i)))
            list->append(text->text());

    FByteBuffer selected;
    UTextEditorView* view = model ? model->getView() : nullptr;
    int32_t start = 0, end = 0;
    if (view && view->getControl() && view->getSelection(start, end) && end - start >= 1 &&
        end - start <= kMaxInitialSelection && view->getSelectedText(selected))
        findTextValue()->setString(reinterpret_cast<const char*>(selected.getData()));
    else if (list->getCount() > 0)
        findTextValue()->setString(list->getString(0));
}

UTextFindConroller::UTextFindConroller(const UTextFindConroller& other)
    : FController(other), model(other.model), settingsName(other.settingsName), history(other.history)
{
    for (int32_t i = 0; i < other.values.countValues(); ++i) {
        auto* value = static_cast<UValue*>(other.values.getValueAt(i)->clone());
        values.addExistingValue(this, value->getTag(), other.values.getNameAt(i), value);
    }
    if (model)
        model->addReference();
    if (history)
        history->addReference();
}

UTextFindConroller::~UTextFindConroller()
{
    if (history)
        history->removeReference();
    if (model)
        model->removeReference();
}

UStringValue* UTextFindConroller::findTextValue() const
{
    return static_cast<UStringValue*>(values.getValue("findText"));
}

UStringListValue* UTextFindConroller::historyValue() const
{
    return static_cast<UStringListValue*>(values.getValue("history"));
}

UWindow* UTextFindConroller::findWindow() const
{
    UDesktop* desktop = UDesktop::getInstance();
    return desktop ? desktop->findInPlanes(this) : nullptr;
}

UWindow* UTextFindConroller::openFindDialog(UWindow* parentWindow, const char* templateName)
{
    IViewTemplateBuilder* builder = IViewTemplateBuilder::getCurrent();
    if (!builder)
        return nullptr;
    const bool builtIn = !templateName || !*templateName;
    const char* name = builtIn ? kFindTemplateName : templateName;
    UDialogTemplate found;
    if (builtIn && !UDialogTemplate::find(builder, name, found))
        builder->addDescriptionText(kBuiltInFindTemplate);
    UView* root = builder->createViewFromTemplate(name, this, nullptr);
    if (!root)
        return nullptr;
    auto* panel = cmCast<UBaseView>(root);
    UWindow* window = nullptr;
    if (panel) {
        panel->setSettingsKey(settingsName);
        window = panel->setWindowMode(UBaseView::kPanelMode, true, true); // the window takes our reference
    }
    if (!window) {
        if (!root->getParent())
            root->release();
        return nullptr;
    }
    UWindow* parent = parentWindow ? parentWindow : UDesktop::getInstance();
    if (parent)
        parent->addChildWindow(window);
    return window;
}

int32_t UTextFindConroller::notify(FMessage& message)
{
    if (message.isNamed("ModelCompare"))
        return model && message.getObjectAttribute("Model") == model ? 1 : 0;
    if (message.isNamed("Windowized")) {
        if (auto* window = cmCast<UWindow>(message.getObjectAttribute("Window"))) {
            if (UView* field = focusableControlOf(window, findTextValue()))
                window->setFocusView(field);
            if (UController* controller = UController::getInstance())
                controller->activateWindow(window);
        }
        return 1;
    }
    return 0;
}

void UTextFindConroller::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return;
    switch (value->getTag()) {
    case kFindTextTag:
        search(kFindTextTag);
        break;
    case kFindNextTag:
        if (value->getValue() != 0)
            search(kFindNextTag);
        break;
    case kCloseTag:
        if (value->getValue() != 0)
            close();
        break;
    default:
        break;
    }
}

void UTextFindConroller::search(int32_t tag)
{
    UStringValue* text = findTextValue();
    UTextEditorView* view = model ? model->getView() : nullptr;
    if (text->getString().isEmpty() || !view)
        return;
    const FString wanted = text->getString();
    UStringListValue* list = historyValue();
    for (int32_t at = list->indexOf(wanted.text()); at >= 0; at = list->indexOf(wanted.text()))
        list->removeAt(at);
    list->prepend(wanted.text());

    int32_t flags = 0;
    if (values.getValue("matchCase")->getValue())
        flags |= UTextEditorView::kMatchCase;
    if (values.getValue("matchWholeWord")->getValue())
        flags |= UTextEditorView::kWholeWord;
    if (view->find(wanted.text(), flags) && tag == kFindTextTag)
        if (UView* button = focusableControlOf(findWindow(), values.getValue("findNext")))
            if (UController* controller = UController::getInstance())
                controller->setFocusView(button);
}

void UTextFindConroller::close()
{
    if (UWindow* window = findWindow())
        UWindow::postCloseMessage(window);
    history->removeAll();
    history->setOwnership(CmContainer::kOwned);
    UStringListValue* list = historyValue();
    for (int32_t i = 0; i < list->getCount(); ++i)
        history->add(new CmString(list->getString(i)));
    if (FDefaults* group = getDefaults(settingsName.text(), 0, true)) {
        group->setInt("Match Case", values.getValue("matchCase")->getValue());
        group->setInt("Match Whole Word", values.getValue("matchWholeWord")->getValue());
    }
}
