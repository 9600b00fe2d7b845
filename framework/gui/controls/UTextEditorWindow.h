#pragma once
// A document window and a floating panel whose only content is a text editor
// over a given buffer. Both answer the desktop's "ModelCompare" question, so
// the window that already shows a buffer can be found.

#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/controls/UPanel.h"

class UFont;
class UTextEditorBuffer;

class UTextEditorWindow : public UDocWindow
{
    CM_DECLARE_CLASS(UTextEditorWindow, UDocWindow)

public:
    // The skin's window style without maximize, plus remembersize and rememberpos.
    static constexpr int32_t kWindowStyle = 0x30FB;

    // `font` may be null (the editor's own).
    UTextEditorWindow(const URect& r, const FString& title, UTextEditorBuffer* buffer, int32_t editorStyle,
                      const UFont* font);
    UTextEditorWindow(const UTextEditorWindow& other) = default;

    int32_t notify(FMessage& message) override;
    void setFont(const UFont& font);
};

class UTextEditorPanel : public UPanel
{
    CM_DECLARE_CLASS(UTextEditorPanel, UPanel)

public:
    UTextEditorPanel(const URect& r, const FString& title, UTextEditorBuffer* buffer, int32_t editorStyle,
                     const UFont* font);
    UTextEditorPanel(const UTextEditorPanel& other) = default;

    int32_t notify(FMessage& message) override;
    void setFont(const UFont& font);
};
