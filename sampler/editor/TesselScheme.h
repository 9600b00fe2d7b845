#pragma once
// The plug-in's scheme: the framework's scheme, except that scroll bars,
// progress bars and the folder and drive icons come from the loaded skin
// ("scrollbar", "progressBar", "folderIcon", "discDriveIcon") when it has them.
// It answers to the framework as a plain scheme.

#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/window/UScheme.h"

class UBitmap;

class TesselScheme : public UScheme, public UIWizardObserver
{
public:
    TesselScheme() = default;
    // A copy leaves the window system's colours to the original.
    TesselScheme(const TesselScheme& other) : UScheme(other), UIWizardObserver(other) {}
    // The window system's colours go back to what they were before the skin's.
    ~TesselScheme() override;

    // A scroll bar (type 4) is drawn from the skin's "scrollbar" parts
    // unless the skin asks for native bars or has too few parts.
    UControl* createControl(int32_t type, const URect& r, int32_t style, UValue* value, const char* title) override;
    // The skin's "progressBar": its lower half for the done part, its upper half for the rest.
    void drawProgressBar(UDrawPort& port, const URect& r, float fraction, const char* text) override;

    // A checked item's mark in the row's text colour: the system's black mark
    // would not show on the skin's dark menus.
    void drawMenuItem(UMenuItem& item, UDrawPort& port, const URect& r, int32_t state) override;

    // The skin's folder icon becomes both folder icons of the icon cache;
    // the window system's menus (option menus, pop-up menus) and common
    // dialogs (file dialogs, the folder chooser, message boxes) take the
    // scheme's colours the skin set, so they look like the editor.
    void descriptionLoaded() override;

    // The skin's drive icon, else the icon cache's "CD-ROM" icon; borrowed, or null.
    static UBitmap* getDiscDriveIcon();
    // Whether scroll views get the skin's bars.
    static bool usesSkinScrollBars();
    // The skin's control class "patterntext" (a text display over a pattern
    // of the controller's values); run by the initializer "TesselControls".
    static bool registerControlClasses();

    // How many of the window system's colours the skin sets.
    static constexpr int32_t kSkinSystemColors = 18;

private:
    void useSkinSystemColors();

    bool systemColorsSet = false;
    int32_t systemIndexes[kSkinSystemColors] = {};
    uint32_t previousSystemColors[kSkinSystemColors] = {};
};
