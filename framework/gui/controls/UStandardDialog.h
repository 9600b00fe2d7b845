#pragma once
// Dialogs around one content view, run modally with the standard button row:
// the content built by the caller (runStandardDialog) or from a skin template
// (runSkinDialog); the dialog's answer is whether it was accepted.

#include "framework/gui/controls/UModalDialog.h"

class IController;
class IViewTemplateBuilder;

// What the skin description says of a dialog's template. The skin layer
// installs how it is found; until then no template is found.
struct UDialogTemplate
{
    int32_t style = 0;
    FString title;
    FString helpTopic;
    bool hasOk = false;
    bool hasCancel = false;
    URect sizeLimits;

    using Finder = bool (*)(IViewTemplateBuilder* wizard, const char* name, UDialogTemplate& out);
    static void setFinder(Finder finder);
    // False without a finder or without a template of the name.
    static bool find(IViewTemplateBuilder* wizard, const char* name, UDialogTemplate& out);
};

class UStandardDialog : public UModalDialog
{
    CM_DECLARE_CLASS(UStandardDialog, UModalDialog)

public:
    // A null title takes the content's name; the help topic adds a help button.
    UStandardDialog(UView* content, int32_t style, bool hasCancel, const char* title, const char* helpTopic = nullptr,
                    IController* controller = nullptr);
    UStandardDialog(const UStandardDialog& other) = default;

    // OK asks the controller ("modal apply"; -1 refuses) and closes accepted; Cancel closes.
    void update(CmObject* sender, int32_t code) override;
    // "modal ok" and "modal cancel" mark the dialog accepted and keep it open.
    int32_t notify(FMessage& message) override;
    bool attached(UView* parent) override;

    bool isCancelled() const { return cancelled; }

protected:
    bool cancelled = true;
};

// True when accepted, or always without a Cancel button.
bool runStandardDialog(UView* content, int32_t style, bool hasCancel, const char* title);
// False when the template builds nothing or the dialog was cancelled; a null
// wizard is the current template builder.
bool runSkinDialog(const char* templateName, IController* controller, int32_t style = 0, const char* title = nullptr,
                   IViewTemplateBuilder* wizard = nullptr, const char* identifier = nullptr,
                   UScheme* scheme = nullptr);
