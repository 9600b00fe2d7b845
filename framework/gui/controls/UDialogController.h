#pragma once
// The controller of one dialog built from its skin template: it builds the
// dialog around the template's view with the buttons the template asks for,
// answers the views' questions, and is the base of the program's dialogs.

#include "framework/core/FString.h"
#include "framework/gui/value/IController.h"

class UControl;
class UModalDialog;
class UScheme;
class UView;
struct UDialogTemplate;

class UDialogController : public FController
{
    CM_DECLARE_CLASS(UDialogController, FController)

public:
    // The template's name is not copied: it names a template for as long as the controller lives.
    explicit UDialogController(const char* dialogName = nullptr, UScheme* scheme = nullptr)
        : dialogName(dialogName), scheme(scheme)
    {
    }
    UDialogController(const UDialogController& other)
        : FController(other), dialogName(other.dialogName), scheme(other.scheme)
    {
    }

    // The base has no values.
    UValue* getParameter(const char*) override { return nullptr; }
    // Ends the running dialog; nothing when none runs.
    virtual void closeDialog();
    // The tag of the control that starts with the focus (1: the OK button).
    virtual int32_t getInitialFocusTag() { return 1; }

    // Builds and runs the dialog (an empty one when the template builds nothing).
    void runDialog(int32_t style, const char* title = nullptr);
    // The template's view, built with this controller; null without one.
    UView* createView();
    // The template element of the dialog's name; false when the skin has none.
    bool findTemplate(UDialogTemplate& out);
    // The first control with the tag below the view, at any depth.
    static UControl* findControlByTag(UView* view, int32_t tag);

    UModalDialog* getDialog() const { return dialog; }
    const char* getDialogName() const { return dialogName; }

protected:
    const char* dialogName = nullptr;
    UModalDialog* dialog = nullptr;
    UScheme* scheme = nullptr;
};
