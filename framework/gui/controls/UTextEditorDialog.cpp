#include "framework/gui/controls/UTextEditorDialog.h"

#include "framework/core/FByteBuffer.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"

namespace {

constexpr int32_t kSunkenEdge = 0x1;
constexpr int32_t kMinWidth = 200, kMinHeight = 150;

UTextEditorView* findEditor(UView* view)
{
    for (UView* v : view->getSubViews())
        if (auto* editor = cmCast<UTextEditorView>(v))
            return editor;
    return nullptr;
}

} // namespace

UTextEditorDialog::UTextEditorDialog(const URect& r, const char* title, int32_t editorStyle)
    : UModalDialog(r, kWindowStyle, title)
{
    const int32_t margin = UScheme::getDialogMetric("margin"), buttonHeight = UScheme::getDialogMetric("buttonheight");
    const URect area(margin, margin, getWidth() - margin, getHeight() - margin);
    editor = new UTextEditorView(area, editorStyle | kSunkenEdge);
    editor->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    addView(editor);
    sizeAroundViews(margin, buttonHeight + 2 * margin);
    addButtons(kOkTag, kCancelTag);
    setSizeLimits(URect(kMinWidth, kMinHeight, 0x7FFFFFFF, 0x7FFFFFFF));
}

UTextEditorDialog::UTextEditorDialog(const UTextEditorDialog& other)
    : UModalDialog(other), font(other.font), text(other.text), cancelled(other.cancelled)
{
    editor = findEditor(this);
}

UTextEditorDialog::~UTextEditorDialog()
{
    // The native field reports its focus loss to our window as it goes: let it
    // go while the dialog can still hear it.
    if (editor && editor->getControl())
        editor->removed(this);
}

void UTextEditorDialog::setText(const char* newText)
{
    text = newText ? newText : "";
    if (getHandle() && editor)
        editor->setText(text.text());
}

void UTextEditorDialog::setFont(const UFont& newFont)
{
    font = newFont;
    if (getHandle() && editor)
        editor->setFont(font);
}

const FString& UTextEditorDialog::getText()
{
    if (getHandle() && editor && editor->getControl()) {
        FByteBuffer bytes;
        editor->getText(bytes, true);
        text = bytes.getData() ? reinterpret_cast<const char*>(bytes.getData()) : "";
    }
    return text;
}

void UTextEditorDialog::update(CmObject* sender, int32_t)
{
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return;
    const int32_t tag = value->getTag();
    if (tag != kOkTag && tag != kCancelTag)
        return;
    if (editor)
        editor->focusOut();
    if (tag == kOkTag)
        cancelled = false;
    closeWindow();
}

bool UTextEditorDialog::attached(UView* parent)
{
    UView::attached(parent);
    if (editor) {
        editor->setFont(font);
        editor->setText(text.text());
        if (UController* c = UController::getInstance())
            c->setFocusView(editor);
    }
    return true;
}
