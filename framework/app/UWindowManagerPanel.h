#pragma once
// The organizer: a floating panel in which the user manages workspaces and
// layouts in two lists (number, name, lock and id columns), with buttons that
// make, remove, activate, restore and copy entries and switches for the
// window manager's options. Its look is the skin's "WindowManagerPanel"
// template; the panel answers the template's values and list views.

#include <cstdint>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UPanel.h"
#include "framework/gui/value/UValueContainer.h"

class ULabel;
class UWindowManagerPanel;

// One of the organizer's lists: the workspaces, or the current layout list.
class UWindowLayoutListDef : public UMatrixDef
{
    CM_DECLARE_CLASS(UWindowLayoutListDef, UMatrixDef)

public:
    enum Column : int32_t
    {
        kNumber = 0,
        kName = 1,
        kLock = 2,
        kId = 3,
    };
    static constexpr int32_t kRenameTag = 1000;

    UWindowLayoutListDef(UValue* keepOpen, bool workspaces);
    UWindowLayoutListDef(const UWindowLayoutListDef& other) = default;

    bool showsWorkspaces() const { return workspaces; }
    const char* getCellText(int32_t row) override;
    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool direct) override;
    bool onKeyDown(const UKeyCode& key) override;
    void update(CmObject* sender, int32_t code) override;
    void activateRow(int32_t row);
    void editName(const URect& cell, int32_t row);
    // The id menu of a row at a screen point: answers the chosen id, or
    // false when the menu closed without a choice.
    bool chooseId(int32_t row, const UPoint& where, int32_t& id);

private:
    UValue* keepOpen = nullptr; // the panel's, not counted
    bool workspaces = false;
    FString cellText;
};

class UWindowManagerPanel : public UPanel
{
    CM_DECLARE_CLASS(UWindowManagerPanel, UPanel)

public:
    enum Tag : int32_t
    {
        kNewWorkspace = 0,
        kRemoveWorkspace = 1,
        kActivateWorkspace = 2,
        kNewLayout = 3,
        kRemoveLayout = 4,
        kRestoreLayout = 5,
        kUseIds = 6,
        kKeepOpen = 7,
        kProjectLayouts = 8,
        kOk = 9,
        kLayoutToWorkspace = 10,
        kWorkspaceToLayout = 11,
        kAutoInstantiate = 12,
    };

    UWindowManagerPanel();
    UWindowManagerPanel(const UWindowManagerPanel&) = delete;
    ~UWindowManagerPanel() override;

    // Brings the open organizer to the front, or makes, shows and activates a new one.
    static void open();
    static UWindowManagerPanel* findOpen();

    UValueContainer& getValues() { return controller; }
    UMatrixView* getWorkspaceList() const { return workspaceList; }
    UMatrixView* getLayoutList() const { return layoutList; }
    ULabel* getTitleLabel() const { return titleLabel; }

    void update(CmObject* sender, int32_t code) override;
    bool destroy() override;

private:
    // The template's questions: the two lists, the title label and the values.
    class Controller : public UValueContainer
    {
    public:
        explicit Controller(UWindowManagerPanel& panel) : panel(panel) {}
        UView* createView(UIViewElement* element, UIDescription* description) override;
        UView* verifyView(UView* view, UIViewElement* element) override;
        UWindowManagerPanel& panel;
    };

    UMatrixView* makeList(UIViewElement* element, bool workspaces);
    void refresh(UMatrixView* list, int32_t rows);
    void refreshAll();
    void valueChanged(UValue* value);
    void newEntry(bool workspace);
    void removeSelected(bool workspace);
    void setTitleText(bool project);
    void leaveManager();

    Controller controller{*this};
    UMatrixView* workspaceList = nullptr; // owned by the view tree
    UMatrixView* layoutList = nullptr;
    ULabel* titleLabel = nullptr;
    bool dependent = false;
};
