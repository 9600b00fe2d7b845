#pragma once
// The multiple-document client: a child of an application's frame window that
// holds document windows as child frames. Their frames (border, caption,
// title, minimize, maximize and close buttons) are drawn by the window system
// like a top-level window's would be. One of them is active; activating
// another tells both (WM_NCACTIVATE, then WM_MDIACTIVATE with the deactivated
// window in wParam and the activated one in lParam, the deactivated one
// first) and gives the new one the focus. While the active one is maximized it
// fills the client area with its frame outside it, and any window activated
// then is maximized in its place. Ctrl+F4 closes the active document window,
// Ctrl+F6 (Shift: backwards) moves through them.
//
// A document window is made with WM_MDICREATE or with createWindow and the
// extended style WS_EX_MDICHILD, the client as parent. Its procedure passes
// what it leaves to defMdiChildProc; the frame window's procedure passes its
// own to defFrameProc.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/Window.h"

namespace platform {

inline constexpr const char* kMdiClientClass = "MDIClient";

inline constexpr uint32_t WS_EX_MDICHILD = 0x40;
inline constexpr uint32_t WM_MDICREATE = 0x0220, WM_MDIDESTROY = 0x0221, WM_MDIACTIVATE = 0x0222,
                          WM_MDIRESTORE = 0x0223, WM_MDINEXT = 0x0224, WM_MDIMAXIMIZE = 0x0225,
                          WM_MDITILE = 0x0226, WM_MDICASCADE = 0x0227, WM_MDIGETACTIVE = 0x0229;
// WM_MDITILE: side by side, or one above the other.
inline constexpr uint32_t MDITILE_VERTICAL = 0x0, MDITILE_HORIZONTAL = 0x1;
inline constexpr uint32_t SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050;
// Position and size left to the client (cascaded from the last window).
inline constexpr int32_t CW_USEDEFAULT = int32_t(0x80000000);

// The client's creation parameter.
struct ClientCreateStruct
{
    void* windowMenu = nullptr; // the frame's window menu, kept for whoever lists the windows
    uint32_t idFirstChild = 0;  // command id of the first document window; the others follow
};

// WM_MDICREATE's lParam; the answer is the new window (null when refused).
struct MdiCreateStruct
{
    const char* className = nullptr;
    const char* title = nullptr;
    int32_t x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    uint32_t style = 0;
    LParam param = 0; // reaches WM_CREATE as the creation parameter
};

LResult defMdiChildProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// client may be null (a frame without a client).
LResult defFrameProc(WindowHandle frame, WindowHandle client, uint32_t message, WParam wParam, LParam lParam);
// Ctrl+F4 and Ctrl+F6 of a key message to the active document window; true when it was one.
bool translateMdiSysAccel(WindowHandle client, const Message& message);

// The client's document windows in the order they were made (window menus list them so).
std::vector<WindowHandle> getMdiChildren(WindowHandle client);
// The client's command id of a document window's window-menu entry; 0 for none.
uint32_t getMdiChildId(WindowHandle client, WindowHandle child);
void* getMdiWindowMenu(WindowHandle client);
bool isMdiClient(WindowHandle window);

namespace detail {
bool registerMdiClass(const std::string& name, std::string& registered);
// The window system's calls when a window of the extended style WS_EX_MDICHILD is made and destroyed.
void mdiChildCreated(WindowHandle child);
void mdiChildDestroying(WindowHandle child);
// Maximize, minimize and restore of a document window by showWindow; false for other commands.
bool mdiChildShow(WindowHandle child, int32_t command);
} // namespace detail

} // namespace platform
