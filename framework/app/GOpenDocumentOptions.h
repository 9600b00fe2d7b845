#pragma once
// The dialog in which the user starts working: a recent document, another one
// chosen in the open dialog, or a new one. The choice reaches the application
// as a posted "StartupAction" message, and so does the dialog's closing.

#include "framework/gui/controls/UModalDialog.h"

class UStringList;
class UTextButton;

class GOpenDocumentOptions : public UModalDialog
{
    CM_DECLARE_CLASS(GOpenDocumentOptions, UModalDialog)
public:
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 200;
    // Button values.
    static constexpr int32_t kOpenSelectionTag = 1;
    static constexpr int32_t kNewProjectTag = 100;
    static constexpr int32_t kOpenOtherTag = 101;
    static constexpr int32_t kCloseTag = -1;

    GOpenDocumentOptions();
    GOpenDocumentOptions(const GOpenDocumentOptions&) = delete;
    GOpenDocumentOptions& operator=(const GOpenDocumentOptions&) = delete;
    // Posts "StartupAction" with "Type" 2.
    ~GOpenDocumentOptions() override;

    static bool isOpen();

    bool show() override;
    bool onKeyDown(const UKeyCode& key) override;
    void update(CmObject* sender, int32_t code) override;

    UStringList* getList() const { return list; }
    bool showsFullPaths() const { return fullPaths; }

private:
    // Posts "StartupAction" to the application (the controller's main object).
    static void postStartupAction(int32_t type, CmObject* path);

    UStringList* list = nullptr; // owned by the view tree
    bool fullPaths = false;
};
