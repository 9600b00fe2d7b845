#include "framework/gui/controls/UTextEditorWindow.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UTextEditorBuffer.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/draw/UColor.h"

namespace {

constexpr int32_t kWhiteColor = 1;

void addEditor(UWindow& window, UTextEditorBuffer* buffer, int32_t editorStyle, const UFont* font)
{
    auto* editor = new UTextEditorView(URect(0, 0, window.getWidth(), window.getHeight()), buffer, editorStyle);
    if (font)
        editor->setFont(*font);
    editor->setAttachment(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom);
    window.addView(editor);
    window.setFocusView(editor);
}

UTextEditorView* editorOf(UWindow& window)
{
    const auto& views = window.getSubViews();
    return views.empty() ? nullptr : cmCast<UTextEditorView>(views.front());
}

// 1 when the message asks about the buffer the editor shows, else 0 (also
// when the editor's value holds no buffer).
int32_t compareModel(UWindow& window, FMessage& message)
{
    UTextEditorView* editor = editorOf(window);
    auto* value = editor ? cmCast<UTextEditorValue>(editor->getValue()) : nullptr;
    return value && message.getObjectAttribute("Model") == value->getBuffer() ? 1 : 0;
}

} // namespace

UTextEditorWindow::UTextEditorWindow(const URect& r, const FString& title, UTextEditorBuffer* buffer,
                                     int32_t editorStyle, const UFont* font)
    : UDocWindow(r, kWindowStyle, title)
{
    addEditor(*this, buffer, editorStyle, font);
}

int32_t UTextEditorWindow::notify(FMessage& message)
{
    if (message.isNamed("ModelCompare"))
        return compareModel(*this, message);
    return UWindow::notify(message);
}

void UTextEditorWindow::setFont(const UFont& font)
{
    if (UTextEditorView* editor = editorOf(*this))
        editor->setFont(font);
}

UTextEditorPanel::UTextEditorPanel(const URect& r, const FString& title, UTextEditorBuffer* buffer,
                                   int32_t editorStyle, const UFont* font)
    : UPanel(r, UTextEditorWindow::kWindowStyle, title)
{
    setBackgroundColor(UBrush(UColor::standard(kWhiteColor)));
    addEditor(*this, buffer, editorStyle, font);
}

int32_t UTextEditorPanel::notify(FMessage& message)
{
    if (message.isNamed("ModelCompare"))
        return compareModel(*this, message);
    return UWindow::notify(message);
}

void UTextEditorPanel::setFont(const UFont& font)
{
    if (UTextEditorView* editor = editorOf(*this))
        editor->setFont(font);
}
