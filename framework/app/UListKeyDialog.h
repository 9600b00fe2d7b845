#pragma once
// The dialog that lists key commands (key, category, command) with an OK
// button. The user's column widths and order outlive it in the settings
// group "ListKeyDialog" under "Columns"; the command search shows its results
// in the same columns.

#include "framework/gui/controls/UModalDialog.h"

class CmContainer;
class GCommandManager;
class UColumnList;
class UMatrixKeyView;

class UListKeyDialog : public UModalDialog
{
    CM_DECLARE_CLASS(UListKeyDialog, UModalDialog)

public:
    static constexpr const char* kSettingsGroup = "ListKeyDialog";
    static constexpr const char* kColumnsKey = "Columns";
    static constexpr uint64_t kListStyle = 0x808001A;

    // The list (of GKeyCommand) stays the caller's and must outlive the dialog.
    UListKeyDialog(const URect& size, int32_t style, const char* title, CmContainer* keyCommands);
    UListKeyDialog(const UListKeyDialog& other);
    // Keeps a copy of the columns as they are now.
    ~UListKeyDialog() override;

    // The OK button (tag 0) closes the dialog.
    void update(CmObject* sender, int32_t code) override;

    UMatrixKeyView* getListView() const { return listView; }

    // A copy of the stored columns, else "Keys", "Categories" and "Commands";
    // a new list for the caller.
    static UColumnList* createColumnList();
    // The list view over the records with the stored columns, rows as high as
    // the scheme's list rows; a new view for the caller.
    static UMatrixKeyView* createListView(const URect& r, CmContainer* keyCommands);

private:
    UMatrixKeyView* listView = nullptr; // a reference of its own
};

// Every key bound to a command of the manager, in the manager's category and
// command order, listed in the dialog until the user closes it.
void showKeyCommandList(GCommandManager* manager);
