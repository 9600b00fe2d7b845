#pragma once
// The non-modal dialog window: a document-class window drawn with the dialog
// scheme, living among the document windows; floating tool windows are made of it.

#include "framework/gui/window/UWindow.h"

class UDialog : public UWindow
{
    CM_DECLARE_CLASS(UDialog, UWindow)

public:
    static constexpr int32_t kAddedStyle = 0x40000;

    // The native window exists after construction; the dialog is the front document window.
    UDialog(const URect& size, int32_t style, const FString& name);
    UDialog(const UDialog& other) = default;
    ~UDialog() override;

    // What the window leaves goes to the view that holds it (not the desktop's), context menus excepted.
    int32_t notify(FMessage& message) override;
    UScheme* getScheme() override;
    bool activate() override;
    bool deactivate() override;
    bool createNativeWindow() override;
};
