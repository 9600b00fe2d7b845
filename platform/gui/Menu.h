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
// A name as a menu item's text: a menu takes "&" for the mark of its key
// letter, so the name's own ampersands are doubled to stay ampersands (null: "").
std::string menuItemText(const char* name);
bool appendMenuSeparator(MenuHandle menu);
// Takes the entry with the command out, searching submenus too; a submenu it held
// is given back, not freed.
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
// The innermost menu being tracked (null when none): tests.
MenuHandle trackedMenu();
bool isTrackingMenu();
// Closes an open menu and lets go of a menu bar, as if Escape was pressed
// in each: for a program that must quit while a menu holds its loop.
void endMenus();

// The window's system menu, made on first use; revert true puts back the standard one.
MenuHandle getSystemMenu(WindowHandle window, bool revert = false);
// Opens the window's system menu below its client's top left corner; the choice
// goes to the window as WM_SYSCOMMAND. Answers the command, 0 when none.
uint32_t trackSystemMenu(WindowHandle window);

// ---- menu bars ----------------------------------------------------------------------

// A menu bar is a strip above a top-level window's client (adjustWindowRect counts
// it) showing a menu's entries as titles. A title with a submenu opens it below
// itself; a click, F10 or Alt alone and Alt with a title's mnemonic enter the bar,
// the arrow keys move along it. The window hears WM_INITMENU, WM_INITMENUPOPUP
// and WM_MENUSELECT while the bar is tracked (lParam 0 and flags 0xFFFF when it
// closes), then the chosen command as WM_COMMAND with source 0. Grayed titles
// show grey and do not open; a disabled window's bar does not react.
inline constexpr uint32_t WM_INITMENU = 0x0116, WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F;
inline constexpr uint32_t MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_HILITE = 0x80,
                          MF_OWNERDRAW = 0x100, MF_MOUSESELECT = 0x8000;
inline constexpr int32_t kMenuBarHeight = 19;

// Gives the window a bar (null takes it away); the window's outer rectangle stays,
// its client shrinks or grows. The previous menu is the caller's again; the one
// held when the window goes is destroyed with it.
bool setMenu(WindowHandle window, MenuHandle menu);
MenuHandle getMenu(WindowHandle window);
// Lays out and repaints the bar after its entries changed.
bool drawMenuBar(WindowHandle window);
// The strip's own window (tests read its pixels), null without a bar.
WindowHandle menuBarWindow(WindowHandle window);
// A title's rectangle on the screen.
bool getMenuBarItemRect(WindowHandle window, int32_t position, IRect& screen);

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
// A top-level window moved, was shown, hidden or sized: its bar follows.
void menuBarFollow(WindowHandle window);
// Keyboard entry into the bar (SC_KEYMENU): 0 for Alt alone or F10, else the mnemonic.
bool keyMenuBar(WindowHandle window, uint32_t character);
} // namespace detail

} // namespace platform
