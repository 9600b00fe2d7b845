#pragma once
// The built-in key-command editor, used when the skin brings no layout of
// its own: lists of categories and their enabled commands, the keys of the
// selected command, a key input and the buttons that bind, remove and reset
// keys. It edits the manager's key commands at once; "OK" also writes the
// key-command file. Both key-command editors share the last-command record,
// so either opens on the command selected last.

#include <cstdint>

#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UView.h"

class FString;
class GCommand;
class GCommandManager;
class UFrame;
class UKeyCodeEdit;
class UStringList;
class UStringListWithTranslation;
class UTextDisplay;

class GCommandEditorView : public UView
{
    CM_DECLARE_CLASS(GCommandEditorView, UView)

public:
    static constexpr int32_t kCommandListTag = 1000, kCategoryListTag = 1001, kKeyListTag = 1002;
    static constexpr int32_t kAssignTag = 1003, kRemoveTag = 1004, kResetTag = 1005;
    static constexpr int32_t kImportTag = 1006, kExportTag = 1007, kShowListTag = 1008;

    GCommandEditorView();
    GCommandEditorView(const URect& rect, GCommandManager* manager);
    // Shares the manager; a copy of a view has no subviews, so no lists either.
    GCommandEditorView(const GCommandEditorView& other);
    ~GCommandEditorView() override;

    // The manager (its commands changed), the key input, the selected
    // category, the lists and the buttons.
    void update(CmObject* sender, int32_t code) override;
    // "SelectCommand" with "Category" and "Title" as the lists show them.
    int32_t notify(FMessage& message) override;

    GCommandManager* getManager() const { return manager; }
    GCommand* getSelectedCommand() const { return command; }
    // The name of the category of the selected category row; null when none.
    const char* getSelectedCategoryName() const;
    // Selects the rows showing these texts, as "SelectCommand" does.
    void selectCommand(const char* categoryText, const char* titleText);
    // Every binding back to the commands' default keys (the dialog's "Reset All").
    void resetAllKeyCommands();
    // A command about to leave the manager is no longer the selected one.
    void forgetCommand(const GCommand* going);

    UStringListWithTranslation* getCategoryList() const { return categoryList; }
    UStringListWithTranslation* getCommandList() const { return commandList; }
    UStringList* getKeyList() const { return keyList; }
    UKeyCodeEdit* getKeyInput() const { return keyInput; }
    UTextDisplay* getConflictLabel() const { return conflictLabel; }

    // The text a key shows in the lists: translated, the character upper-cased.
    static void keyText(const UKeyCode& key, FString& out);

private:
    void build();
    void fillCategories();
    void refillCommands();
    void refillKeys();
    void managerChanged();
    void categorySelected();
    void showConflict();
    // The key input's text, as its key event; false when empty.
    bool inputKey(FString& text, UKeyCode& key) const;
    // Drops the binding of the key; a command that held it shows its first remaining key.
    void takeKeyAway(const UKeyCode& key);
    // The reassign question for a key another command holds; true to go on.
    bool mayTakeKey(const UKeyCode& key, const char* text) const;
    void assign();
    void remove();
    void reset();
    void clearKeyDisplay();

    GCommandManager* manager = nullptr; // not owned
    int32_t categoryRow = 0;
    int32_t commandRow = -1;
    GCommand* command = nullptr; // the manager's
    // The subviews belong to the view tree.
    UStringListWithTranslation* categoryList = nullptr;
    UStringListWithTranslation* commandList = nullptr;
    UStringList* keyList = nullptr;
    int32_t keyRow = -1;
    UKeyCodeEdit* keyInput = nullptr;
    UTextDisplay* conflictLabel = nullptr;
    bool changingCategory = false;
};

class GCommandEditor : public UModalDialog
{
    CM_DECLARE_CLASS(GCommandEditor, UModalDialog)

public:
    static constexpr int32_t kOkTag = 1, kResetAllTag = 10000, kShowMacrosTag = 10001, kSearchTag = 10002;

    explicit GCommandEditor(GCommandManager* manager);
    GCommandEditor(const GCommandEditor& other);
    ~GCommandEditor() override;

    // "OK", "Reset All", "Show Macros" and "Search".
    void update(CmObject* sender, int32_t code) override;
    // The final close keeps the selected command for the next editor and
    // hides the macro panel, so the remembered size is the editor's own.
    bool closeWindow() override;

    GCommandEditorView* getContentView() const { return contentView; }
    // The frame of the macro panel while it shows, else null.
    UFrame* getMacroFrame() const;
    bool areMacrosShown() const;
    void showMacros(bool state);
    // What "Search" does with the search dialog's result.
    void selectSearchResult(const char* categoryText, const char* titleText);

private:
    void setButtonTitle(int32_t tag, const char* title);
    void search();

    GCommandEditorView* contentView = nullptr; // in the content frame
    UFrame* contentFrame = nullptr;            // the window's
    UFrame* macroFrame = nullptr;              // a reference of its own once made
    int32_t macroExtent = 0;                   // what showing the panel added to the height
};

// What "Key Commands" opens without a skin layout: the built-in editor over
// the manager, run modally and released.
void runBuiltInKeyCommandEditor(GCommandManager* manager);
