#pragma once
// A list shown in a small pop-up window next to a rectangle: the caller waits
// in runPopup (a nested loop) until the user picked an item or the window
// went. A popup client adapts any list view so that the window can find,
// highlight and read items. Only one popup list runs at a time.

#include <cstdint>

#include "framework/gui/controls/UPopupWindow.h"

class UMatrixView;
class UScrollView;

class UPopupClient
{
public:
    explicit UPopupClient(UView* listView) : listView(listView) {}
    virtual ~UPopupClient() = default;
    UPopupClient(const UPopupClient&) = delete;
    UPopupClient& operator=(const UPopupClient&) = delete;

    // Points in the list view's coordinates.
    virtual bool findItemAt(const UPoint& p, int32_t& item, int32_t& subItem) = 0;
    virtual bool setItemHighlighted(int32_t item, int32_t subItem, bool on) = 0;
    virtual bool getSelectedItem(int32_t& item, int32_t& subItem) = 0;
    // True when the client handled the press itself.
    virtual bool onPress(const UPoint&) { return false; }
    // What the pop-up window keeps as its owner; null for none. A window
    // shape (IWindowShape) becomes the window's outline. The client keeps it.
    virtual FUnknown* getOwnerObject() { return nullptr; }

    // The anchor in screen coordinates; true when an item was chosen. False
    // at once while another popup list runs. The list view must not sit in
    // another view; it comes back out of the window when the popup ends.
    bool runPopup(const URect& anchor, int32_t& item, int32_t& subItem, int32_t windowStyle);

    UView* getListView() const { return listView; }

private:
    UView* listView; // the caller keeps it alive
};

// Rows of a matrix view: the item is the row, the sub-item the column number.
class UMatrixPopupClient : public UPopupClient
{
public:
    explicit UMatrixPopupClient(UMatrixView* view);

    bool findItemAt(const UPoint& p, int32_t& item, int32_t& subItem) override;
    bool setItemHighlighted(int32_t item, int32_t subItem, bool on) override;
    bool getSelectedItem(int32_t& item, int32_t& subItem) override;

private:
    UMatrixView* matrix;
};

// Declares no class names of its own: it answers "UPopupWindow" like its base.
class UPopupListWindow : public UPopupWindow
{
public:
    UPopupListWindow(UPopupClient* client, int32_t style, UView* content, const URect& rect, int32_t* item,
                     int32_t* subItem, bool* result);
    UPopupListWindow(const UPopupListWindow& other) = delete;
    ~UPopupListWindow() override;

    bool onMouseDown(const UPoint& p) override;
    bool onMouseUp(const UPoint&) override { return true; }
    bool onMouseMove(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override
    {
        onMouseMove(p);
        return true;
    }
    bool onMouseExit() override { return true; }
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode&) override { return true; }
    bool deactivate() override;

    void finish(bool chosen);

    // The popup list that runs; null when none.
    static UPopupListWindow* getCurrent();

private:
    // From the window's coordinates into the content's; true inside it.
    bool toContent(UPoint& p);
    void trackPress();
    // Depth first through the content until a view takes the key.
    static bool offerKey(UView* view, const UKeyCode& key);

    UScrollView* scroller = nullptr;
    UPopupClient* client;
    UView* content;
    int32_t* item;
    int32_t* subItem;
    bool* result;
};
