#pragma once
// Pop-up menus and tooltips. X has neither, so both are our own override-redirect
// top-level windows drawn with our drawing layer.
//
// A pop-up menu is tracked in a modal loop of its own: the mouse and the keys
// move through the entries and their submenus; the loop ends with the chosen
// entry's command, or 0 when the menu is dismissed (Escape, a click outside, a
// quit message). Each window may have a system menu (restore, minimize,
// maximize, close and whatever the program adds); Alt+Space opens it and the
// chosen command comes back to the window as WM_SYSCOMMAND.
//
// A tooltip control belongs to a top-level window and holds tools: areas of the
// window's client with a text. The window hands it its mouse messages; after the
// mouse rests on a tool for the initial delay the tip shows beside the cursor,
// and it goes when the mouse leaves the tool or a button is pressed.

#include <cstdint>
#include <string>

#include "platform/gui/Window.h"

namespace platform {

struct MenuObject;
using MenuHandle = MenuObject*;

inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t SC_KEYMENU = 0xF100;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;

// Entry states.
inline constexpr uint32_t MFS_GRAYED = 0x3, MFS_CHECKED = 0x8, MFS_DEFAULT = 0x1000;
// Tracking flags.
inline constexpr uint32_t TPM_RIGHTBUTTON = 0x2, TPM_RETURNCMD = 0x100;

// Owner-drawn entries: the menu asks its owner window for their size
// (WM_MEASUREITEM, lParam a MeasureItem) and lets it draw them (WM_DRAWITEM,
// lParam a DrawItem); an owner that answers 0 leaves them to the menu.
inline constexpr uint32_t WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C;
inline constexpr uint32_t ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8,
                          ODS_DEFAULT = 0x20;

struct MeasureItem
{
    uint32_t id = 0;
    uintptr_t data = 0;
    int32_t width = 0, height = 0; // filled by the owner
};

struct DrawItem
{
    uint32_t id = 0;
    uintptr_t data = 0;
    uint32_t state = 0; // ODS_*
    DeviceContext* dc = nullptr;
    IRect rect;         // in the menu window's client coordinates
};

struct MenuItemInfo
{
    uint32_t id = 0;
    std::string text;        // "&" marks the mnemonic ("&&" is a plain "&"); a tab starts the key text
    uint32_t state = 0;      // MFS_*
    bool separator = false;
    bool columnBreak = false; // starts a new column
    MenuHandle subMenu = nullptr; // owned by the entry once inserted
    uintptr_t data = 0;
    bool ownerDraw = false;
};

MenuHandle createPopupMenu();
// Frees the menu and every submenu its entries hold.
bool destroyMenu(MenuHandle menu);
bool isMenu(MenuHandle menu);
// position -1 (or past the end) appends.
bool insertMenuItem(MenuHandle menu, int32_t position, const MenuItemInfo& item);
bool appendMenuItem(MenuHandle menu, uint32_t id, const std::string& text, uint32_t state = 0);
bool appendMenuSeparator(MenuHandle menu);
// Takes the entry with the command out; a submenu it held is given back, not freed.
bool removeMenuItem(MenuHandle menu, uint32_t id);
int32_t getMenuItemCount(MenuHandle menu);
bool getMenuItemInfo(MenuHandle menu, int32_t position, MenuItemInfo& out);
// By command, searching submenus too: the text and the state (the submenu stays).
bool setMenuItemText(MenuHandle menu, uint32_t id, const std::string& text);
bool setMenuItemState(MenuHandle menu, uint32_t id, uint32_t state);
bool setMenuDefaultItem(MenuHandle menu, int32_t position);

// Shows the menu with its top left corner at the screen point (moved to stay on
// the screen) and tracks it. With TPM_RETURNCMD the chosen command is answered;
// otherwise it is posted to the owner as WM_COMMAND and the answer is non-zero
// when one was chosen. The secondary button chooses too with TPM_RIGHTBUTTON.
uint32_t trackPopupMenu(MenuHandle menu, uint32_t flags, IPoint screen, WindowHandle owner);
// While the menu shows: an entry's rectangle on the screen.
bool getMenuItemRect(MenuHandle menu, int32_t position, IRect& screen);
// The pop-up window of the innermost menu being tracked (null when none): tests, tooltips.
WindowHandle trackedMenuWindow();
bool isTrackingMenu();

// The window's system menu, made on first use; revert true puts back the standard one.
MenuHandle getSystemMenu(WindowHandle window, bool revert = false);
// Opens the window's system menu below its client's top left corner; the choice
// goes to the window as WM_SYSCOMMAND. Answers the command, 0 when none.
uint32_t trackSystemMenu(WindowHandle window);

// ---- tooltips -----------------------------------------------------------------

struct ToolTipObject;
using ToolTipHandle = ToolTipObject*;

// Delays of the tip in milliseconds: the rest before it shows, and how long it stays.
inline constexpr uint32_t kToolTipInitialDelay = 500, kToolTipAutoPop = 5000;

ToolTipHandle createToolTip(WindowHandle owner);
bool destroyToolTip(ToolTipHandle tip);
// tool: any key the caller chooses; rect in the owner's client coordinates.
bool addTool(ToolTipHandle tip, uintptr_t tool, const IRect& rect, const std::string& text);
bool removeTool(ToolTipHandle tip, uintptr_t tool);
bool hasTool(ToolTipHandle tip, uintptr_t tool);
void setToolTipColors(ToolTipHandle tip, ColorRef background, ColorRef text);
void activateToolTip(ToolTipHandle tip, bool active);
// A mouse message of the owner (or of one of its child windows).
void relayToolTipEvent(ToolTipHandle tip, const Message& message);
// The tip's window while it shows, else null.
WindowHandle toolTipWindow(ToolTipHandle tip);

namespace detail {
// The window system lets go of a window's system menu and tooltips when the window goes.
void windowGone(WindowHandle window);
} // namespace detail

} // namespace platform
