#pragma once
// The dialog in which the user orders the columns of a column list, shows
// and hides them and sets the width of one. Its template is held here as
// description text; the controller owns the dialog's values and builds the
// one custom view, a list of every column with a check box and its title.
//
// With edit in place every change is live and Cancel puts the list back as
// it was when the chooser was made; otherwise a copy is edited and the
// owner's list changes only on OK.

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/value/UValueContainer.h"

class UColumnChooser;
class UColumnList;

// Row i is the column at position i of the edited list, hidden ones included.
class UColumnChooserDef : public UMatrixDef
{
    CM_DECLARE_CLASS(UColumnChooserDef, UMatrixDef)

public:
    explicit UColumnChooserDef(UColumnChooser* chooser = nullptr) : chooser(chooser) {}
    UColumnChooserDef(const UColumnChooserDef& other) = default;

    // Column 0 is the check box, column 1 the displayed title.
    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    // A press on the box toggles the column; on the title only a double click does.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    bool selectRow(int32_t row) override;

private:
    UColumnChooser* chooser; // not counted: the chooser outlives its list view
};

class UColumnChooser : public CmValueContainer
{
    CM_DECLARE_CLASS(UColumnChooser, CmValueContainer)

public:
    static constexpr const char* kTemplateName = "chooseColumnsDlg";
    // Tags of the dialog's values.
    static constexpr int32_t kOk = 1, kCancel = -1, kUp = 100, kDown = 101, kShow = 102, kHide = 103, kWidth = 104;

    // Takes a reference to the list.
    UColumnChooser(UColumnList* list, bool editInPlace);
    UColumnChooser(const UColumnChooser&) = delete;
    ~UColumnChooser() override;

    // Runs the dialog; returns when it is closed. The template joins the
    // current skin description when the description lacks it.
    void run();
    // The description text that holds the template.
    static const char* getTemplateText();

    // "columns", once; null for anything else.
    UView* createView(UIViewElement* element, UIDescription* description) override;
    UView* createView(const FString& name, const URect& rect);
    void update(CmObject* sender, int32_t code) override;

    UColumnList* getEditedList() const { return edited; }
    UMatrixView* getMatrixView() const { return matrix; }
    bool isEditInPlace() const { return editInPlace; }

    // For the list's definition.
    void toggleRow(int32_t row);
    void refreshButtons(int32_t row);

private:
    bool editInPlace;
    UColumnList* edited = nullptr;
    UColumnList* other = nullptr; // the backup with edit in place, else the owner's list
    // A reference of our own: the list's later changes must not reach a view
    // that went with its dialog.
    UMatrixView* matrix = nullptr;
};
