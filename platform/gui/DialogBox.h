#pragma once
// Template dialogs for code that links no framework (the driver): a dialog
// is described by a template, embedded as a module resource of type "DIALOG"
// named "<id>.<language>" (found in the asked language, else in 2048, the
// system default), laid out in dialog units of its font and run modally by a
// dialog procedure.
//
// The procedure hears WM_INITDIALOG (lParam: the caller's value; answer 1 to
// let the first tab stop take the focus), WM_COMMAND from its controls and
// from the keys (Return: the focused push button, else the default one, else
// IDOK; Escape and the window's close: IDCANCEL), WM_DRAWITEM for owner-drawn
// list boxes (lParam: a ListDrawItem) and WM_HELP (F1). Answering 0 leaves a
// message to the default processing. Tab and Shift+Tab walk the WS_TABSTOP
// controls in template order. endDialog ends the loop with its result; the
// owner's top-level window is disabled meanwhile.
//
// Controls: static text (left or centred), group boxes, check boxes and
// radio buttons (BM_GETCHECK, BM_SETCHECK; the auto kinds toggle themselves),
// push buttons ("Button"), the edit field ("Edit", ES_NUMBER for digits
// only) and an owner-drawn list box with the LB_ messages below.
//
// Without a display, or with QUILLMARK_NONINTERACTIVE set, no window is made:
// the caption and texts go to stderr and the answer is IDCANCEL.
//
// Template text, one item a line ('#' starts a comment; texts in double
// quotes, \" and \\ inside them):
//   DIALOG <x> <y> <cx> <cy> "<caption>" [NOCAPTION]
//   FONT <points> "<face>"
//   <kind> <id> <x> <y> <cx> <cy> "<text>" [flag ...]
// kinds LTEXT CTEXT GROUPBOX CHECKBOX AUTOCHECKBOX RADIOBUTTON AUTORADIOBUTTON
// PUSHBUTTON DEFPUSHBUTTON EDITTEXT LISTBOX; flags DISABLED HIDDEN TABSTOP
// GROUP NUMBER AUTOHSCROLL BORDER.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Module.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Window.h"

namespace platform {

inline constexpr uint16_t kDialogDefaultLanguage = 2048;
inline constexpr uint32_t WM_HELP = 0x0053;

// Check boxes and radio buttons.
inline constexpr uint32_t BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1;
inline constexpr uint32_t BST_UNCHECKED = 0, BST_CHECKED = 1;

// List box messages and notifications (LBS_NOTIFY is implied).
inline constexpr uint32_t LB_ADDSTRING = 0x0180, LB_RESETCONTENT = 0x0184, LB_SETCURSEL = 0x0186,
                          LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETCOUNT = 0x018B,
                          LB_GETTOPINDEX = 0x018E, LB_GETITEMRECT = 0x0198, LB_SETITEMHEIGHT = 0x01A0,
                          LB_GETITEMHEIGHT = 0x01A1;
inline constexpr int32_t LB_ERR = -1;
inline constexpr uint32_t LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5;
inline constexpr uint32_t ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4;

// WM_DRAWITEM of an owner-drawn list box: one row (item -1: the empty list's focus).
struct ListDrawItem
{
    uint32_t controlId = 0;
    int32_t item = -1;
    uint32_t action = ODA_DRAWENTIRE;
    uint32_t state = 0; // ODS_SELECTED, ODS_FOCUS, ODS_DISABLED
    WindowHandle list = nullptr;
    DeviceContext* dc = nullptr;
    IRect rect; // in the list's client coordinates
};

enum class DialogItemKind {
    LeftText, CentredText, GroupBox, CheckBox, AutoCheckBox, Radio, AutoRadio, PushButton, DefPushButton, Edit,
    ListBox
};

struct DialogItem
{
    DialogItemKind kind = DialogItemKind::LeftText;
    uint32_t id = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::string text;
    bool disabled = false, hidden = false, tabStop = false, group = false;
    bool number = false, autoHScroll = false, border = false;
};

struct DialogTemplate
{
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    bool titleBar = true; // false: a bare pop-up (cell editors)
    std::string fontFace = "MS Sans Serif";
    int32_t fontPoints = 8;
    std::vector<DialogItem> items;
};

// False (with the line and what is wrong in `error`) for a text that is no template.
bool parseDialogTemplate(const char* text, size_t size, DialogTemplate& out, std::string* error = nullptr);
// The module's template of the id in the language, else in 2048.
bool loadDialogTemplate(ModuleHandle module, uint32_t id, uint16_t language, DialogTemplate& out);

// Pixels of a dialog's base units: the average character width and the
// height of its font. Dialog units are a quarter and an eighth of them.
IPoint dialogBaseUnits(const DialogTemplate& dialog);
IRect dialogUnitsToPixels(const DialogTemplate& dialog, int32_t x, int32_t y, int32_t cx, int32_t cy);

using DialogProc = intptr_t (*)(WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam);

struct DialogRun
{
    WindowHandle owner = nullptr;   // disabled while the dialog runs; null: none
    uintptr_t foreignOwner = 0;     // an X window of another client the dialog is transient for
    std::function<void()> idle;     // called while the loop waits (the host's repaint)
    LParam initParam = 0;
    // A pop-up over its owner (a cell editor): the owner stays enabled, and a
    // press anywhere outside the dialog is taken as this command (0: none).
    uint32_t pressOutsideCommand = 0;
};

// Shows the dialog modally. Answers endDialog's result, IDCANCEL when the
// window went or the loop was told to quit, -1 when the window could not be made.
intptr_t runDialog(const DialogTemplate& dialog, DialogProc proc, const DialogRun& run);
bool endDialog(WindowHandle dialog, intptr_t result);
// True while a template dialog of this window system runs.
bool templateDialogOpen();
// The dialogs may be shown at all (see above).
bool templateDialogsInteractive();

WindowHandle getDialogItem(WindowHandle dialog, uint32_t id);
uint32_t getDialogItemId(WindowHandle control);
bool setDialogItemText(WindowHandle dialog, uint32_t id, const std::string& text);
std::string getDialogItemText(WindowHandle dialog, uint32_t id);
bool enableDialogItem(WindowHandle dialog, uint32_t id, bool enable);
bool checkDialogButton(WindowHandle dialog, uint32_t id, bool checked);
bool isDialogButtonChecked(WindowHandle dialog, uint32_t id);
// Checks `id` and clears the other radio buttons from first to last.
bool checkRadioButton(WindowHandle dialog, uint32_t first, uint32_t last, uint32_t id);

// Closes this window system's X connection and its wake-up descriptor (a
// module about to be unloaded); the next window opens new ones.
void closeDisplayConnection();
// Gives Xlib's error handler back while the connection stays open (a module
// about to be unloaded whose host may still destroy its windows).
void releaseDisplayErrorHandler();

} // namespace platform
