#pragma once
// The "Setup..." dialog of a custom view: the shown and the hidden items in
// two lists, buttons that move the selected items between them and up and
// down, and the preset control of the settings' preset list. Every change
// reaches the custom view at once.

#include <cstdint>

#include "framework/gui/controls/UDialogController.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/value/UValueContainer.h"

class UCustomSettingsItem;
class UCustomViewSettings;
class UPresetController;

// The rows of one list: the settings' non-fixed items whose hidden bit is
// the list's kind (0 shown, 1 hidden), in item order.
class UCustomItemListDef : public UMatrixDef
{
    CM_DECLARE_CLASS(UCustomItemListDef, UMatrixDef)

public:
    static constexpr int32_t kShown = 0;
    static constexpr int32_t kHidden = 1;

    UCustomItemListDef(UCustomViewSettings* settings = nullptr, int32_t kind = kShown)
        : settings(settings), kind(kind)
    {
    }
    UCustomItemListDef(const UCustomItemListDef& other) = default;

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;

    int32_t countRows() const;
    UCustomSettingsItem* itemAtRow(int32_t row) const;
    // The row count follows the items; with `redraw` an unchanged count redraws.
    void refreshRows(bool redraw);

private:
    UCustomViewSettings* settings;
    int32_t kind;
};

class UCustomViewSetupController : public UDialogController, public IPresetListOwner
{
public:
    static constexpr int32_t kShowItems = 100;
    static constexpr int32_t kHideItems = 101;
    static constexpr int32_t kMoveUp = 102;
    static constexpr int32_t kMoveDown = 103;

    // Adds itself as a dependent of the settings.
    UCustomViewSetupController(const char* dialogName, UCustomViewSettings* settings);
    UCustomViewSetupController(const UCustomViewSetupController&) = delete;
    UCustomViewSetupController& operator=(const UCustomViewSetupController&) = delete;
    ~UCustomViewSetupController() override;

    UValue* getParameter(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t code) override;

    CmObject* createPresetData(CmObject* context) override;
    void applyPresetData(CmObject* context, CmObject* data) override;

    UCustomItemListDef* getVisibleList() const { return visibleList; }
    UCustomItemListDef* getHiddenList() const { return hiddenList; }

    // Runs the dialog of the template for the settings (style 0x2000, "Setup...").
    static void runSetup(UCustomViewSettings& settings);

private:
    void moveBetweenLists(UCustomItemListDef* source);
    void moveSelected(bool up);

    UValueContainer values;
    UCustomItemListDef* visibleList = nullptr; // the matrix view holds them
    UCustomItemListDef* hiddenList = nullptr;
    UCustomViewSettings* settings;
    UPresetController* presetController = nullptr;
};
