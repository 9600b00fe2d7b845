#pragma once
// Lists of key commands as the key-command dialogs show them: one row per
// key command with its key, category and command, and a view that jumps to
// the first row bound to a pressed key.

#include "framework/gui/controls/UMatrixView.h"

class CmContainer;
class CmIterator;
class GKeyCommand;

// Over a list of GKeyCommand records it does not own.
class KeyCommandListDef : public UMatrixDef
{
public:
    static constexpr int32_t kKeyColumn = 0, kCategoryColumn = 1, kNameColumn = 2;

    explicit KeyCommandListDef(CmContainer* source = nullptr) : source(source) {}
    // The same list, no row pass.
    KeyCommandListDef(const KeyCommandListDef& other) : UMatrixDef(other), source(other.source) {}
    ~KeyCommandListDef() override;
    ::CmObject* clone() const override { return new KeyCommandListDef(*this); }

    // Column 0 the key's text in the user's language, 1 the category, 2 the name.
    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    // The name of the row's key command.
    const char* getCellText(int32_t row) override;
    void beginRows() override;
    void nextRow() override;
    void endRows() override;
    // Handed to the view, which looks for a row bound to the key.
    bool onKeyDown(const UKeyCode& key) override;

    void setSource(CmContainer* list) { source = list; }
    CmContainer* getSource() const { return source; }

private:
    // From the running row pass, else by index.
    GKeyCommand* keyCommandOf(int32_t row) const;

    CmContainer* source = nullptr;
    CmIterator* rows = nullptr;
};

class UMatrixKeyView : public UMatrixView
{
    CM_DECLARE_CLASS(UMatrixKeyView, UMatrixView)

public:
    // The column header bar.
    static constexpr int32_t kBarWidth = 16;

    UMatrixKeyView() = default;
    // Takes over the caller's references to the definition and the column list.
    UMatrixKeyView(const URect& r, uint64_t style, UMatrixDef* definition, UColumnList* columns);
    UMatrixKeyView(const UMatrixKeyView& other) = default;

    // A key bound in the list selects its first row and shows it; any other
    // key gets the plain view handling (the page keys scroll).
    bool onKeyDown(const UKeyCode& key) override;

    // Not owned; the owner keeps it alive while the view shows it.
    void setKeyCommands(CmContainer* list) { keyCommands = list; }
    CmContainer* getKeyCommands() const { return keyCommands; }
    // The first row whose key command has the key, or -1.
    int32_t findRowOfKey(const UKeyCode& key) const;

private:
    CmContainer* keyCommands = nullptr;
};
