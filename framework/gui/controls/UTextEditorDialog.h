#pragma once
// A modal dialog with a text editor above the OK and Cancel buttons, for
// editing one text. The creator runs it, reads isCancelled and getText (the
// native window outlives the loop), then releases it.

#include "framework/core/FString.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/draw/UFont.h"

class UTextEditorView;

class UTextEditorDialog : public UModalDialog
{
    CM_DECLARE_CLASS(UTextEditorDialog, UModalDialog)

public:
    static constexpr int32_t kWindowStyle = kSizable | kRememberSize;
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kCancelTag = -1;

    UTextEditorDialog(const URect& r, const char* title, int32_t editorStyle);
    // Takes the kept font and text; the editor is the copy's first editor subview.
    UTextEditorDialog(const UTextEditorDialog& other);
    ~UTextEditorDialog() override;

    void setText(const char* newText);
    void setFont(const UFont& newFont);
    // With the native window, the editor's text without carriage returns first.
    const FString& getText();
    bool isCancelled() const { return cancelled; }
    UTextEditorView* getEditor() const { return editor; }

    void update(CmObject* sender, int32_t code) override;
    bool removed(UView* parent) override { return UView::removed(parent); }
    bool attached(UView* parent) override;

private:
    UTextEditorView* editor = nullptr;
    UFont font;
    FString text;
    bool cancelled = true;
};
