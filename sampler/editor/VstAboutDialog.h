#pragma once
// The about box: the skin's "about" template (the version and a scrolling
// credits line), or without it a picture with the version text below. A
// click anywhere that no control takes closes it, as do Escape and the
// close button of its title bar.

#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValueContainer.h"
#include "sampler/editor/VstDialogController.h"

class UBitmap;

class VstAboutDialog : public UModalDialog, public IController
{
    VST_CLASS_UNDER_BASE_NAME(VstAboutDialog, UModalDialog)

public:
    static constexpr const char* kTemplateName = "about";
    static constexpr const char* kBitmapName = "bmAbout";
    static constexpr int32_t kWidth = 500, kHeight = 300;
    // A dialog with a title bar and its close button: a window the window
    // manager stacks with its owner's (the host's questions go above it) and
    // gives the keyboard to, so that Escape reaches it.
    static constexpr int32_t kStyle = UWindow::kTitle | UWindow::kMenu;
    static constexpr const char* kTitle = "About Tessel";
    // The version label of the picture box: 10 high, its bottom 18 above the box's.
    static constexpr int32_t kLabelHeight = 10, kLabelBottomGap = 18;

    // The texts are copied; a null picture takes the skin's "bmAbout".
    // Without an owner the box stands free; with one (the editor's window) it
    // is owned by its top-level window and opens centred on it, on the screen.
    VstAboutDialog(const char* versionText, const char* secondText, UBitmap* picture = nullptr);
    void placeOver(UWindow* owner);
    VstAboutDialog(const VstAboutDialog&) = delete;
    VstAboutDialog& operator=(const VstAboutDialog&) = delete;

    bool onMouseDown(const UPoint& p) override;
    bool usesTemplate() const { return fromTemplate; }

    // Ends the loop and hands back the references that the template's views
    // and the window hold on the dialog as their controller: kept, they held
    // it (and its window on the screen) alive after the caller's release.
    bool closeWindow() override;

    // IController: the template's questions; its counting is the window's.
    uint32_t addRef() override { return UModalDialog::addRef(); }
    uint32_t release() override { return UModalDialog::release(); }
    UValue* getParameter(const char* name) override { return values.getValue(name); }
    CmObject* getObject() override { return this; }
    UValueContainer& getValues() { return values; }

private:
    UValueContainer values;
    bool fromTemplate = false;
    UView* templateView = nullptr; // held as a subview
};
