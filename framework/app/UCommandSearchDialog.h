#pragma once
// The search of the built-in key-command editor: the user types part of a
// command's title or of a category's name and sees every command that
// matches, with its category and first key. The editor selects the command of
// the row chosen when the dialog closes.

#include "framework/core/CmLinkedList.h"
#include "framework/gui/controls/UModalDialog.h"

class FString;
class UMatrixKeyView;
class UStringValue;

class UCommandSearchDialog : public UModalDialog
{
    CM_DECLARE_CLASS(UCommandSearchDialog, UModalDialog)

public:
    static constexpr int32_t kOkTag = 1;

    UCommandSearchDialog();
    UCommandSearchDialog(const UCommandSearchDialog& other);
    ~UCommandSearchDialog() override;

    // A change of the search text searches again; OK closes.
    void update(CmObject* sender, int32_t code) override;

    // The category and command texts of the first selected result; false
    // when no result is selected.
    bool getSelectedResult(FString& category, FString& title) const;

    UStringValue* getSearchText() const { return searchText; }
    UMatrixKeyView* getResultView() const { return resultView; }
    // Of GKeyCommand: translated category, command title, first key or none.
    const CmLinkedList& getResults() const { return results; }

    // The search pattern of a typed text: "*" before and after unless it has them.
    static void makePattern(const char* text, FString& out);

private:
    void search();

    UStringValue* searchText = nullptr;  // owned
    UMatrixKeyView* resultView = nullptr; // a reference of its own
    CmLinkedList results;                 // owns its records
};
