#pragma once
// The push-button class ("Button"): a child window that the user presses with
// the left mouse button (released over it), with Space (released) or with
// Return, and that then tells its parent with WM_COMMAND (BN_CLICKED in the
// high word of wParam, the button's id in the low word, the button in lParam).
// It draws itself in the classic look from the system colours, or leaves the
// drawing to its parent (BS_OWNERDRAW, through WM_DRAWITEM). Its procedure
// may be replaced; the replacement passes what it does not take to the
// procedure it replaced. An owner-drawn button's WM_DRAWITEM carries its id,
// the button itself in `data`, its state (ODS_SELECTED while pressed,
// ODS_DISABLED, ODS_FOCUS, ODS_DEFAULT) and its client rectangle.
//
// Built-in classes are registered on first use, so a window made with the
// class name (in any case) works without a prior registerClass.

#include <cstdint>
#include <string>

#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"

namespace platform {

inline constexpr const char* kButtonClass = "Button";

// Button styles (the low four bits of the window style).
inline constexpr uint32_t BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF;
// Button messages. BM_SETSTYLE: wParam the new type bits, lParam non-zero to redraw.
// BM_SETSTATE: wParam non-zero shows the button pressed. BM_CLICK: as a click.
inline constexpr uint32_t BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3, BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5;
// State bits that BM_GETSTATE answers.
inline constexpr uint32_t BST_PUSHED = 0x4, BST_FOCUS = 0x8;
// Notification codes.
inline constexpr uint32_t BN_CLICKED = 0;
// WM_SETFONT: wParam a const FontSpec* (copied; null for the system font),
// lParam non-zero to redraw. WM_GETFONT answers a FontSpec* or 0.
inline constexpr uint32_t WM_SETFONT = 0x0030, WM_GETFONT = 0x0031;
// Owner-drawn state: the control has the keyboard focus.
inline constexpr uint32_t ODS_FOCUS = 0x10;

// The id the button reports in WM_COMMAND and WM_DRAWITEM (0 until set).
void setControlId(WindowHandle control, uint32_t id);
uint32_t getControlId(WindowHandle control);

// The font a button draws with when none was set (not antialiased).
FontSpec buttonSystemFont();
// The focus rectangle of a control: every other pixel of its outline, in the button text's colour.
void drawFocusRect(DeviceContext& dc, IRect r);

namespace detail {
// Registers the button class when the name is its name (compared without
// regard to case); answers the registered name in `registered`.
bool registerButtonClass(const std::string& name, std::string& registered);
} // namespace detail

} // namespace platform
