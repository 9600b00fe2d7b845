#pragma once
// Typing into a control: a native one-line edit field laid over the control
// only while it is edited. The cell owns that field: it opens it over its
// owner's text field with the owner's font, colours and alignment, routes its
// keys and, on closing, writes the typed text back into the owner's value
// (at every keystroke under live update). UTextEdit is the editable text
// field: a text display whose cell opens when it takes the keyboard focus and
// closes when it loses it.

#include <memory>

#include "framework/gui/controls/UTextDisplay.h"
#include "platform/draw/DeviceContext.h"
#include "platform/gui/Window.h"

class UTextEditCell : public CmObject
{
    CM_DECLARE_CLASS(UTextEditCell, CmObject)

public:
    // Cell flags.
    static constexpr int32_t kKeepFocus = 0x1;
    static constexpr int32_t kMasked = 0x2;
    static constexpr int32_t kClosing = 0x4;
    static constexpr int32_t kLiveUpdate = 0x8;
    static constexpr int32_t kReportUnchanged = 0x10;
    static constexpr int32_t kCloseWindow = 0x20;

    UTextEditCell();
    // Starts closed.
    UTextEditCell(const UTextEditCell& other);
    ~UTextEditCell() override;

    int32_t notify(FMessage& message) override;

    bool attach(UControl* owner, UValue* value);
    // Binds a new string value holding the text (the cell keeps that one reference).
    bool attachText(UControl* owner, const char* text);
    void setValue(UValue* value);
    void open(const UFont& font, const UBrush& brush, int32_t alignment);
    void close();
    // Open: replaces the field's text. Closed: sets the value from it (one
    // edit when the value reports edits) and keeps the value's text.
    void setText(const char* text);
    // Open: the value takes the text typed so far, the field stays open.
    void commitTyped();
    // Open: the field's text, whole. Closed: the text kept.
    void getText(FString& out);
    void setSelection(int32_t from, int32_t to);
    // Open: fills the rectangle of the owner with the cell's brush.
    bool drawBackground(const URect& r);
    // Takes the value's text again; true while open (the field shows it).
    bool refresh();
    // Under live update: the value takes the current text, outside any edit.
    void liveUpdate();
    // Characters count, not bytes: a limit never cuts a character apart.
    bool isAtMaxLength();
    void truncateToMaxLength();
    bool takeFocus();
    bool onKeyDown(const UKeyCode& key);
    bool onKeyUp(const UKeyCode& key);

    bool isOpen() const { return window != nullptr; }
    platform::WindowHandle getWindow() const { return window; }
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t bits) { flags = bits; }
    void setFlag(int32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    int32_t getMaxLength() const { return maxLength; }
    void setMaxLength(int32_t characters) { maxLength = characters; }
    UControl* getOwner() const { return owner; }
    UValue* getValue() const { return value; }
    const UBrush& getBrush() const { return brush; }
    const platform::Brush* getBrushHandle() const { return brushHandle.get(); }

    // True while an owner handles Return or Enter.
    static bool isClosingWithReturn();
    // True only while a closing cell hands a text the user typed to its value.
    static bool isCommitting();
    // The procedure of an open cell's edit field (its user data is the cell).
    static platform::LResult windowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                        platform::LParam lParam);

private:
    // The value takes the text (one edit when it reports edits), the cell keeps the value's text.
    void storeText(const char* text);
    void storeTyped(const FString& typed);
    void finishEdit();
    void currentText(FString& out);
    void releaseOwnValue();

    UControl* owner = nullptr;
    UValue* value = nullptr;
    UBrush brush;
    platform::WindowHandle window = nullptr;
    std::unique_ptr<platform::FontSpec> fontHandle;
    std::unique_ptr<platform::Brush> brushHandle;
    int32_t flags = 0;
    FString text;
    int32_t maxLength = -1;
    UValue* ownValue = nullptr; // from attachText
};

class UTextEdit : public UTextDisplay
{
    CM_DECLARE_REGISTERED_CLASS(UTextEdit, UTextDisplay)

public:
    UTextEdit();
    // Over a new string value holding the text (the control keeps the only reference).
    UTextEdit(const URect& size, int32_t style, const char* text, const FString& name, int32_t textWidth);
    UTextEdit(const URect& size, int32_t style, UValue* value, const FString& name, int32_t textWidth);
    UTextEdit(const UTextEdit& other);
    ~UTextEdit() override;

    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void focusIn() override;
    void focusOut() override;
    void onIdle(uint32_t) override {}
    bool positionChanged() override;
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;
    void setValue(UValue* value) override;
    bool isValueEditor() override { return true; }
    void setStyle(int32_t style) override;
    void getDisplayText(FString& out) override;
    bool setText(const char* text) override;

    UTextEditCell& getCell() { return cell; }

protected:
    UTextEditCell cell;

private:
    void init();
};
