#pragma once
// The small modal dialog in which the user names a layout or workspace that
// is being made or captured again: one text field with the current name, OK
// and Cancel. OK writes the typed name into the layout.

#include "framework/gui/controls/UModalDialog.h"

class UTextEdit;
class UWindowLayout;

class UNewLayoutDialog : public UModalDialog
{
    CM_DECLARE_REGISTERED_CLASS(UNewLayoutDialog, UModalDialog)

public:
    // The layout is not owned: the caller keeps it alive while the dialog runs.
    UNewLayoutDialog(UWindowLayout* layout, const char* title);
    UNewLayoutDialog(const UNewLayoutDialog& other) = default;
    ~UNewLayoutDialog() override = default;

    bool isAccepted() const { return accepted; }
    UTextEdit* getNameField() const { return nameField; }
    void update(CmObject* sender, int32_t code) override;

private:
    bool accepted = false;
    UWindowLayout* layout = nullptr;
    UTextEdit* nameField = nullptr; // owned by the view tree
};
