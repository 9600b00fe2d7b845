#pragma once
// The macro panel of the built-in key-command editor: the list of macros,
// the commands of the selected macro and the buttons that make and delete
// macros and add or remove their commands. Macros change in the command
// manager at once; a renamed macro keeps its keys.

#include <cstdint>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/window/UView.h"

class GCommand;
class GCommandCategory;
class GCommandEditorView;
class GMacroCommand;

// "This command is not allowed to be used in a macro!" for a command that a
// macro must not run, or one that would make the macro run itself; true
// when the command may be added.
bool mayAddToMacro(GMacroCommand* macro, GCommand* command);

class GMacroCommandListDef : public UMatrixDef
{
    CM_DECLARE_CLASS(GMacroCommandListDef, UMatrixDef)

public:
    static constexpr int32_t kEditTag = 1000;

    explicit GMacroCommandListDef(GCommandEditorView* editorView = nullptr);
    GMacroCommandListDef(const GMacroCommandListDef& other);
    ~GMacroCommandListDef() override;

    bool attached() override;
    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    // In place, on a double click only.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool doubleClick) override;
    // The global manager (the macros changed) and the in-place edit.
    void update(CmObject* sender, int32_t code) override;

    // Only one macro without commands exists at a time.
    void newMacro();
    void deleteMacro();
    // The macro of the first selected row, or null.
    GMacroCommand* getSelectedMacro();
    GMacroCommand* getMacroAt(int32_t row) const;
    int32_t countMacros() const;
    // The row count after the manager's macros.
    void recount();

private:
    GCommandEditorView* editorView = nullptr; // not owned
    GCommandCategory* category = nullptr;     // the manager's "Macro", or null
};

// The commands of the macro selected in a macro list.
class MacroContentListDef : public UMatrixDef
{
public:
    explicit MacroContentListDef(GMacroCommandListDef* macros);
    MacroContentListDef(const MacroContentListDef&) = delete;
    ~MacroContentListDef() override;

    bool attached() override;
    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    // The macro list's selection changed.
    void update(CmObject* sender, int32_t code) override;

    // After the first selected row, or at the end.
    void addCommand(GCommand* command);
    void removeCommand();
    void recount();

private:
    GMacroCommandListDef* macros;   // lives as long as its view
    UMatrixView* macroList = nullptr; // a reference of its own
};

class GMacroCommandView : public UView
{
    CM_DECLARE_CLASS(GMacroCommandView, UView)

public:
    static constexpr int32_t kNewMacroTag = 5000, kDeleteMacroTag = 5001, kAddCommandTag = 5002,
                             kRemoveCommandTag = 5003;
    static constexpr uint64_t kListStyle = 0x38001A;

    GMacroCommandView();
    // The height is the panel's own: room for the four buttons.
    GMacroCommandView(const URect& rect, GCommandEditorView* editorView);
    GMacroCommandView(const GMacroCommandView& other);
    ~GMacroCommandView() override;

    void update(CmObject* sender, int32_t code) override;

    UMatrixView* getMacroList() const { return macroList; }
    UMatrixView* getContentList() const { return contentList; }
    GMacroCommandListDef* getMacroListDef() const { return macroDef; }
    MacroContentListDef* getContentListDef() const { return contentDef; }

private:
    GCommandEditorView* editorView = nullptr; // not owned
    UMatrixView* macroList = nullptr;         // the view tree's
    UMatrixView* contentList = nullptr;       // the view tree's
    GMacroCommandListDef* macroDef = nullptr; // the macro list's
    MacroContentListDef* contentDef = nullptr; // the content list's
};
