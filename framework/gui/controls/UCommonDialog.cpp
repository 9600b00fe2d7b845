#include "framework/gui/controls/UCommonDialog.h"

#include <cstring>
#include <string>

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UComboBox.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UPasswordDisplay.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UValueBox.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "platform/Text.h"
#include "platform/gui/CommonDialogs.h"

namespace {

constexpr const char* kTemplateName = "CommonDialog";
constexpr int32_t kOwnStyle = int32_t(0x800420f2);
constexpr int32_t kLabelWidth = 150;
constexpr int32_t kFieldStyle = 0x11;

struct Metrics
{
    int32_t margin = UScheme::getDialogMetric("margin");
    int32_t field = UScheme::getDialogMetric("datafieldheight");
    int32_t button = UScheme::getDialogMetric("buttonheight");
};

bool findCommonTemplate(UDialogTemplate& out)
{
    return UDialogTemplate::find(IViewTemplateBuilder::getCurrent(), kTemplateName, out);
}

FString textOf(UValue* value)
{
    FString text;
    if (value)
        value->toString(text);
    return text;
}

} // namespace

// The dialog's named values; as the template's controller it spots the view
// of the user's input.
class UCommonDialog::Values : public CmValueContainer
{
public:
    explicit Values(UCommonDialog& owner) : owner(owner) {}
    UView* verifyView(UView* view, UIViewElement*) override
    {
        if (!view)
            return view;
        UValue* proxy = getValue("userinput");
        const bool bound = view->isTypeOf("UControl") && proxy && static_cast<UControl*>(view)->getValue() == proxy;
        if (bound || view->getName().compareString("userinput", kCompareExact) == 0)
            owner.userInputView = view;
        return view;
    }
    UCommonDialog& owner;
};

int32_t UCommonDialog::getStyle(int32_t style)
{
    UDialogTemplate found;
    if (findCommonTemplate(found))
        return found.style | int32_t(0x80000000);
    return style | kOwnStyle;
}

UCommonDialog::UCommonDialog(const URect& size, const char* title, int32_t style, int32_t type, const char* prompt)
    : UModalDialog(size, getStyle(style), title)
{
    values = new Values(*this);
    if (UValue* v = values->addStringValue(nullptr, kTitleTag, "title"))
        v->setText(title ? title : "");
    if (UValue* v = values->addIntValue(nullptr, kTypeTag, "type", 0, 6))
        v->setValue(type);
    if (UValue* v = values->addStringValue(nullptr, kPromptTag, "prompt"))
        v->setText(prompt ? prompt : "");
    values->addValueProxy(nullptr, kUserInputTag, "userinput");
    if (UView* view = IViewTemplateBuilder::build(kTemplateName, values, nullptr)) {
        if (view->isTypeOf("UWindow") && (static_cast<UWindow*>(view)->getStyle() & (kNoFrame | 0x8000 | 0x200)))
            setTransparentColorName("windowTransparency");
        flags |= kNoAutoLayout;
        addView(view);
        flags &= ~kNoAutoLayout;
        sizeAroundViews(0, 0);
        moveOnScreen();
        templateContent = true;
    }
    setController(values);
}

UCommonDialog::UCommonDialog(const UCommonDialog& other)
    : UModalDialog(other), accepted(other.accepted), templateContent(other.templateContent)
{
    values = new Values(*this);
    for (int32_t i = 0; i < other.values->countValues(); ++i) {
        CmObject* object = other.values->getValueAt(i);
        auto* value = cmCast<UValue>(object);
        if (!value)
            continue;
        if (auto* copy = cmCast<UValue>(value->clone()))
            values->addExistingValue(nullptr, value->getTag(), other.values->getNameAt(i), copy);
    }
    setController(values);
}

UCommonDialog::~UCommonDialog()
{
    setController(nullptr);
    if (values)
        values->release();
}

UValueContainer& UCommonDialog::getValues() { return *values; }

void UCommonDialog::setUserInputValue(UValue* value)
{
    if (auto* proxy = cmCast<UValueProxy>(values->getValue("userinput")))
        proxy->setProxiedValue(value);
    if (userInputView)
        setFocusView(userInputView);
}

void UCommonDialog::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return;
    if (value->getTag() == 1) {
        accepted = true;
        closeWindow();
    } else if (value->getTag() == -1) {
        closeWindow();
    }
}

UView* UCommonDialog::addInputFrame()
{
    const Metrics k;
    URect r(0, 0, getWidth(), getHeight() - k.button - k.margin);
    r.inset(k.margin);
    auto* frame = new UFrame(r, UFrame::kGroupFrame, FString(""));
    frame->setAttachment(kAttachMask);
    addView(frame);
    return frame;
}

bool UCommonDialog::askText(const char* title, const char* prompt, const char* initial, FString& result,
                            bool password)
{
    UCommonDialog dialog(URect(0, 0, 350, 90), title, 0, password ? kTypePassword : kTypeText, prompt);
    dialog.setSizeLimits(URect(300, dialog.getHeight(), 1000, dialog.getHeight()));
    dialog.setAttachment(kAttachMask);
    if (dialog.templateContent) {
        auto* text = new UStringValue(result.text());
        dialog.setUserInputValue(text);
        dialog.addButtons(1, -1);
        dialog.runModal();
        if (dialog.accepted)
            result = text->getString();
        dialog.setUserInputValue(nullptr);
        text->release();
        return dialog.accepted;
    }
    const Metrics k;
    UView* frame = dialog.addInputFrame();
    const URect client = frame->getClientRect();
    const int32_t top = (client.getHeight() - k.field) / 2;
    const URect fieldRect(k.margin, top, client.getWidth() - k.margin, top + k.field);
    UTextEdit* field = password
                           ? new UPasswordDisplay(fieldRect, kFieldStyle, "", FString(prompt ? prompt : ""), kLabelWidth)
                           : new UTextEdit(fieldRect, kFieldStyle, "", FString(prompt ? prompt : ""), kLabelWidth);
    field->setAttachment(kAttachMask);
    if (initial)
        field->setText(initial);
    frame->addView(field);
    dialog.addButtons(1, -1);
    dialog.setFocusView(field);
    dialog.runModal();
    if (dialog.accepted)
        result = textOf(field->getValue());
    return dialog.accepted;
}

bool UCommonDialog::askPassword(const char* title, const char* prompt, const char* initial, FString& result)
{
    return askText(title, prompt, initial, result, true);
}

namespace {

// The value box of askInt and askFloat in its frame; the dialog answers whether it was accepted.
bool runNumberDialog(UCommonDialog* dialog, UView* frame, UValue* value, const char* label, int32_t labelWidth)
{
    const Metrics k;
    const URect client = frame->getClientRect();
    const int32_t top = (client.getHeight() - k.field) / 2;
    auto* box = new UValueBox(URect(k.margin, top, client.getWidth() - k.margin, top + k.field), 1, value,
                              FString(label ? label : ""), labelWidth);
    frame->addView(box);
    dialog->addButtons(1, -1);
    dialog->setFocusView(box);
    dialog->runModal();
    return dialog->isAccepted();
}

} // namespace

int32_t UCommonDialog::askInt(const char* title, const char* label, int32_t initial, int32_t minimum,
                              int32_t maximum)
{
    auto* dialog = new UCommonDialog(URect(150, 150, 400, 250), title, 0, kTypeOther, nullptr);
    UView* frame = dialog->addInputFrame();
    auto* value = new UIntValue(minimum, maximum);
    value->setValue(initial);
    const bool ok = runNumberDialog(dialog, frame, value, label, 45);
    const int32_t answer = ok ? value->getValue() : 0;
    value->release();
    dialog->release();
    return answer;
}

bool UCommonDialog::askChoice(const char* title, const char* label, const char* initial, FString& result,
                              const char* const* texts)
{
    auto* dialog = new UCommonDialog(URect(150, 150, 500, 240), title, 0, kTypeOther, nullptr);
    auto* text = new UStringValue(initial ? initial : "");
    auto* choices = new UStringListValue(texts);
    const Metrics k;
    const int32_t top = (90 - k.button - k.field - k.margin) / 2;
    auto* combo = new UComboBox(URect(k.margin, top, 350 - k.margin, top + k.field), 1, text, choices, label,
                                kLabelWidth);
    choices->release(); // the combo box holds its own reference
    combo->setTextAlignment(1);
    dialog->addView(combo);
    dialog->addButtons(1, -1);
    dialog->setFocusView(combo);
    dialog->runModal();
    const bool ok = dialog->isAccepted();
    if (ok)
        result = text->getString();
    dialog->release();
    text->release();
    return ok;
}

float UCommonDialog::askFloat(const char* title, const char* label, float initial, float minimum, float maximum)
{
    auto* dialog = new UCommonDialog(URect(150, 150, 400, 250), title, 0, kTypeOther, nullptr);
    UView* frame = dialog->addInputFrame();
    auto* value = new UFloatValue(minimum, maximum);
    value->setPrecision(3);
    value->setValueFloat(initial, false);
    const bool ok = runNumberDialog(dialog, frame, value, label, 60);
    const float answer = ok ? value->getValueFloat() : 0.0f;
    value->release();
    dialog->release();
    return answer;
}

bool UCommonDialog::askLogin(const char* title, const char* message, const char* initialName,
                             const char* initialPassword, FString& name, FString& password)
{
    auto* dialog = new UCommonDialog(URect(150, 150, 500, 330), title, 0, kTypeOther, nullptr);
    const Metrics k;
    dialog->setClientSizeKeepingViews(UPoint(350, 7 * k.margin + k.button + 3 * k.field));
    UView* frame = dialog->addInputFrame();
    const int32_t width = frame->getClientRect().getWidth();
    int32_t top = 0;
    auto row = [&] {
        const URect r(k.margin, top, width - 2 * k.margin, top + k.field);
        top += k.field + k.margin;
        return r;
    };
    const URect messageRow = row();
    if (message && *message)
        frame->addView(new ULabel(messageRow, FString(message), 1, 1));
    auto* nameField = new UTextEdit(row(), kFieldStyle, "", FString(translateText("Name")), kLabelWidth);
    auto* passwordField =
        new UPasswordDisplay(row(), kFieldStyle, "", FString(translateText("Password")), kLabelWidth);
    if (initialName)
        nameField->setText(initialName);
    if (initialPassword)
        passwordField->setText(initialPassword);
    frame->addView(nameField);
    frame->addView(passwordField);
    dialog->addButtons(1, -1);
    dialog->setFocusView(nameField);
    dialog->runModal();
    const bool ok = dialog->isAccepted();
    if (ok) {
        name = textOf(nameField->getValue());
        password = textOf(passwordField->getValue());
    }
    dialog->release();
    return ok;
}

bool showNativeTextPrompt(platform::WindowHandle owner, const char* title, const char* prompt, char* buffer,
                          size_t size)
{
    if (!buffer || size == 0)
        return false;
    std::string answer(buffer, strnlen(buffer, size));
    std::string left;
    const bool ok = platform::textPrompt(owner, translateText(title ? title : ""), prompt ? prompt : "", answer,
                                         false, &left);
    // Confirmed or not, the buffer takes what the field held.
    platform::copyUtf8Field(buffer, size, left);
    return ok;
}

bool showLoginDialog(const char* title, const char* message, const char* initialUser, const char* initialPassword,
                     FString& user, FString& password)
{
    return UCommonDialog::askLogin(title, message, initialUser, initialPassword, user, password);
}
