#pragma once
// The floating panel in which the user edits the current colour theme: a
// list of the theme's items (swatch and name) with a last row that adds an
// item, and a Close button. A changed colour is applied at once. There is at
// most one panel; it closes when the skin is reloaded or another theme is
// selected, so it never shows a theme that is no longer current.

#include <cstdint>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UPanel.h"
#include "framework/gui/draw/UColorTheme.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/window/UView.h"

class UColorTheme;

// Rows: the theme's items in order, then the add row. Columns: 0 the colour
// swatch, 1 the name.
// It answers to the base's class name.
class UColorThemeMatrixDef : public UMatrixDef
{
public:
    static constexpr int32_t kSwatchColumn = 0, kNameColumn = 1;

    // Holds a reference on the theme.
    explicit UColorThemeMatrixDef(UColorTheme* theme);
    UColorThemeMatrixDef(const UColorThemeMatrixDef&) = delete;
    UColorThemeMatrixDef& operator=(const UColorThemeMatrixDef&) = delete;
    ~UColorThemeMatrixDef() override;

    // Bound to its theme and view: no copies.
    CmObject* clone() const override { return nullptr; }

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    // Name: rename (an empty name deletes the item); add row: a new item
    // named from the scheme colours or freely; swatch: the colour selector,
    // applied live while it runs.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    // The colour selector's changes while an item is edited.
    void update(CmObject* sender, int32_t code) override;

    UColorTheme* getTheme() const { return theme; }
    UColorThemeItem* getEditedItem() const { return editedItem; }

private:
    void updateRowCount();

    UColorTheme* theme;
    UColorThemeItem* editedItem = nullptr;
};

class UColorThemeView : public UView, public ColorThemeInterface
{
    CM_DECLARE_CLASS(UColorThemeView, UView)
public:
    // The matrix of the theme's items over all but the lowest 60 pixels; a
    // client of the installed manager for its whole life.
    UColorThemeView(const URect& size, UColorTheme* theme);
    UColorThemeView(const UColorThemeView&) = delete;
    UColorThemeView& operator=(const UColorThemeView&) = delete;
    ~UColorThemeView() override;

    // Rows follow the items; the edited item's row is redrawn by the editing
    // code, any other change redraws the list now.
    void applyColorTheme(UColorTheme* theme, UColorThemeItem* item) override;

    // Null when the first subview is no matrix view.
    UMatrixView* getMatrixView();
};

class UColorThemePanel : public UPanel, public UIWizardObserver
{
    CM_DECLARE_CLASS(UColorThemePanel, UPanel)
public:
    static constexpr int32_t kStyle = 0x30D3;
    static constexpr int32_t kWidth = 400, kHeight = 300;
    static constexpr int32_t kCloseTag = 0;

    // Null edits the installed manager's current theme.
    explicit UColorThemePanel(UColorTheme* theme = nullptr);
    UColorThemePanel(const UColorThemePanel&) = delete;
    UColorThemePanel& operator=(const UColorThemePanel&) = delete;
    ~UColorThemePanel() override = default;

    // A reloaded skin closes the panel once the current event is done.
    void descriptionLoaded() override;
    // The Close button.
    void update(CmObject* sender, int32_t code) override;

    UColorThemeView* getThemeView() const { return themeView; }
    UControl* getCloseButton() const { return closeButton; }

private:
    UColorThemeView* themeView = nullptr; // a subview
    UControl* closeButton = nullptr;      // a subview
};
