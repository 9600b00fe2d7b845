#pragma once
// The about box: the skin's "about" template (the version and a scrolling
// credits line), or without it a picture with the version text below. A
// click anywhere that no control takes closes it.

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
    static constexpr int32_t kStyle = 0x10000000;
    // The version label of the picture box: 10 high, its bottom 18 above the box's.
    static constexpr int32_t kLabelHeight = 10, kLabelBottomGap = 18;

    // The texts are copied; a null picture takes the skin's "bmAbout".
    VstAboutDialog(const char* versionText, const char* secondText, UBitmap* picture = nullptr);
    VstAboutDialog(const VstAboutDialog&) = delete;
    VstAboutDialog& operator=(const VstAboutDialog&) = delete;

    bool onMouseDown(const UPoint& p) override;
    bool usesTemplate() const { return fromTemplate; }

    // IController: the template's questions; its counting is the window's.
    uint32_t addRef() override { return UModalDialog::addRef(); }
    uint32_t release() override { return UModalDialog::release(); }
    UValue* getParameter(const char* name) override { return values.getValue(name); }
    CmObject* getObject() override { return this; }
    UValueContainer& getValues() { return values; }

private:
    UValueContainer values;
    bool fromTemplate = false;
};
