#pragma once
// The view of a "customview" element: its settings fill it with the views
// of the shown items (or of the current variant), and its "Customize View"
// menu shows and hides items, picks a variant, goes back to the skin's own
// arrangement, applies a stored preset or opens the setup dialog.

#include <cstdint>

#include "framework/gui/controls/URowColumnLayout.h"
#include "framework/gui/window/UView.h"

class IController;
class UCustomViewSettings;
class UMenu;
class UMenuItem;

class UCustomView : public UView
{
    CM_DECLARE_CLASS(UCustomView, UView)

public:
    // A view flag: the view opens its own menu on a secondary click.
    static constexpr uint32_t kOwnContextMenu = 0x8;
    // Own flags.
    static constexpr uint16_t kBuildPending = 0x1;

    // Command ids of the "Customize View" menu.
    static constexpr int32_t kCustomizeMenu = 1024;
    static constexpr int32_t kLastItem = 1000;
    static constexpr int32_t kShowAll = 1001;
    static constexpr int32_t kFirstVariant = 1002;
    static constexpr int32_t kDefault = 2001;
    static constexpr int32_t kFirstPreset = 2002;
    static constexpr int32_t kLastPreset = 2022;
    static constexpr int32_t kSetup = 2023;
    static constexpr const char* kSetupTemplate = "CustomViewSetup";

    // Takes over the caller's reference on the settings (null allowed) and
    // attaches them with the controller.
    UCustomView(const URect& rect, UCustomViewSettings* settings, IController* controller);
    UCustomView(const UCustomView& other);
    UCustomView& operator=(const UCustomView&) = delete;
    ~UCustomView() override;

    int32_t notify(FMessage& message) override;
    bool onMouseDown(const UPoint& p) override;
    bool resizeChild(UView* child, const URect& r, bool invalidate) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    URowColumnLayout& getLayout() { return layout; }
    UCustomViewSettings* getSettings() const { return settings; }
    // Takes over the caller's reference; the old settings are released
    // without being told (the caller detached them).
    void setSettings(UCustomViewSettings* newSettings);
    uint16_t getCustomFlags() const { return customFlags; }
    void setBuildPending(bool state);
    // Sets or clears the own-menu view flag by the settings' kind.
    void updateMenuFlag();

    // The "Customize View" item with its entries, with the caller's reference.
    static UMenu* buildContextMenu(UCustomViewSettings& settings);
    static bool popupContextMenu(UCustomViewSettings& settings, const UPoint& screenPoint);
    static void handleMenuCommand(UCustomViewSettings& settings, UMenuItem* item);

private:
    URowColumnLayout layout;
    UCustomViewSettings* settings = nullptr;
    uint16_t customFlags = 0;
};
