#pragma once
// The framework's multi-line text editor: a control that lays a native edit
// field (the plain-text rich edit, else the standard multi-line "Edit") over
// its rectangle and moves text between that field and its value. The
// application's key commands (Find, Find Next, Save and those registered with
// addKeyCommand) come before typing; the edit commands (undo, redo, cut, copy,
// paste, select all, select none) act on the field.

#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UKeyCode.h"
#include "platform/gui/Window.h"

#include <memory>

class UTextEditorBuffer;

// The command manager lives in the application layer above; it installs these
// at start-up. Without them no key is a command key.
struct UKeyCommandHooks
{
    // Appends the keys bound to the command of that category and name.
    void (*findKeys)(const char* category, const char* name, std::vector<UKeyCode>& keys) = nullptr;
    // Runs the command bound to the key; true when one ran.
    bool (*executeKey)(const UKeyCode& key) = nullptr;
};
void setKeyCommandHooks(const UKeyCommandHooks& hooks);
const UKeyCommandHooks& getKeyCommandHooks();

class UTextEditorView : public UControl
{
    CM_DECLARE_CLASS(UTextEditorView, UControl)

public:
    // Style bits.
    static constexpr int32_t kClientEdge = 0x1;
    static constexpr int32_t kWordWrap = 0x2;
    static constexpr int32_t kCommitOnRemove = 0x4;
    static constexpr int32_t kCommitOnFocusOut = 0x8;
    static constexpr int32_t kReportTyping = 0x40;
    // Find flags.
    static constexpr int32_t kMatchCase = 0x1;
    static constexpr int32_t kWholeWord = 0x2;

    // A new editor value over the buffer (a new buffer when none is given).
    UTextEditorView(const URect& r, UTextEditorBuffer* buffer, int32_t style);
    // The given value (a new editor value with a new buffer when none is given).
    UTextEditorView(const URect& r, UValue* value, int32_t style);
    UTextEditorView(const URect& r, int32_t style);
    // No native field until the copy is attached.
    UTextEditorView(const UTextEditorView& other);
    ~UTextEditorView() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool onMouseMove(const UPoint&) override { return true; }
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override { return true; }
    bool onKeyDown(const UKeyCode& key) override;
    void focusIn() override;
    void focusOut() override;
    bool positionChanged() override;
    bool resizeSubViews(const URect& oldClient) override;
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;
    bool isValueEditor() override { return false; }

    void setText(const char* text);
    // The field's text with its terminator (empty field: empty buffer).
    void getText(FByteBuffer& out, bool dropCarriageReturns);
    int32_t getTextLength();
    void setSelection(int32_t start, int32_t end);
    bool getSelection(int32_t& start, int32_t& end);
    bool getSelectedText(FByteBuffer& out);
    void selectLine();
    void setCaret(int32_t position);
    void setFont(const UFont& newFont);
    const UFont& getFont() const { return font; }
    void setBackgroundColor(const UColor& color);
    void loadFromValue();
    void commitText();
    bool setBuffer(UTextEditorBuffer* buffer, bool commitFirst);
    bool findNext();
    bool find(const char* text, int32_t flags);

    int32_t getStyle() const { return style; }
    const FString& getFindText() const { return findText; }
    int32_t getFindFlags() const { return findFlags; }
    platform::WindowHandle getControl() const { return control; }
    bool isRichEdit() const { return richEdit; }

    // Commands whose keys go to the command manager before the field sees them.
    static void addKeyCommand(const char* category, const char* name);

private:
    void bindBuffer();
    bool createControl();
    void destroyControl();
    void placeControl(bool paintedUpdate);
    UTextEditorBuffer* editorBuffer() const;
    bool performEditCommand(const char* name);
    static platform::LResult controlProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                         platform::LParam lParam);

    int32_t style;
    FString findText;
    int32_t findFlags = 0;
    UFont font;
    UColor backgroundColor;
    platform::WindowHandle control = nullptr;
    // What the field was last given as its font; a new one replaces (frees) it.
    std::unique_ptr<platform::FontSpec> fontHandle;
    bool richEdit = false;
};
