#pragma once
// A context menu: collected from the view under the mouse and each of its
// parents in turn (the message "ContextMenu" goes up the view chain), shown
// as a popup, and the chosen action handed to the target as "Interpret".
// Windows make one titled "Popup Menu" on the secondary button and the menu
// key. GUI thread only.

#include "framework/core/CmLinkedList.h"
#include "framework/gui/window/UMenu.h"

class UView;

class UContextMenu : public CmObject
{
    CM_DECLARE_CLASS(UContextMenu, CmObject)

public:
    UContextMenu(const char* title, CmObject* target);
    // Shares the menu (a reference of its own), copies both lists.
    UContextMenu(const UContextMenu& other);
    ~UContextMenu() override;

    int32_t countItems() const;
    UMenu* getMenu() const { return menu; }
    CmLinkedList& getActions() { return actions; }
    CmLinkedList& getKeptObjects() { return keptObjects; }
    CmObject* getTarget() const { return target; }

    UMenuItem* addItem(const char* title, int32_t command, CmObject* target = nullptr, CmObject* icon = nullptr,
                       int32_t flags = 0);
    UMenuItem* addItemAt(int32_t position, const char* title, int32_t command, CmObject* target = nullptr,
                         CmObject* icon = nullptr, int32_t flags = 0);
    UMenuItem* addCommand(const char* category, const char* name, const char* title = nullptr, int32_t position = -1,
                          int32_t flags = 0, CmObject* icon = nullptr, int32_t extra = 0);
    // The action is retained; its item's command number is its position among the actions.
    UMenuItem* addAction(CmObject* action, const char* title, CmObject* icon = nullptr, int32_t flags = 0);
    // Both take over the caller's reference of the item.
    UMenuItem* appendItem(UMenuItem* item);
    UMenuItem* addMenuItem(UMenuItem* item) { return appendItem(item); }
    UMenuItem* insertItem(UMenuItem* item, int32_t position);
    UMenuItem* addSubMenu(UContextMenu* other);
    // Kept as long as the menu lives (takes over the caller's reference).
    void keepObject(CmObject* object) { keptObjects.add(object); }

    // Collects from the view and its parents, then shows the menu. True when
    // a menu was shown, or a view took the collection with 1.
    bool popup(UView* view, bool atMouse);

    int32_t notify(FMessage& message) override;

    // Installs the window's right-click and menu-key context menu.
    static void install();

private:
    UMenu* menu = nullptr;
    CmObject* target = nullptr;
    CmLinkedList actions;
    CmLinkedList keptObjects;
};
