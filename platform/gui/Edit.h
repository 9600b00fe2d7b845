#pragma once
// The edit classes. "Edit" is the standard text field: one line, or several
// with ES_MULTILINE, where a line break is a carriage return and line feed
// pair (two characters) and a lone CR or LF given to it becomes one. Its undo
// keeps one step, which an undo turns into its own reverse. "RichEdit20A" is
// the plain-text rich edit: line breaks are single line feeds (a CR LF pair or
// a lone CR given to it becomes one), undo and redo keep up to the undo limit
// (100 steps until EM_SETUNDOLIMIT), it finds text, and it takes background
// and text colours of its own.
//
// Texts are UTF-8; every position and length counts characters, not bytes
// (invalid bytes given to a field are taken as Windows-1252). The text is the
// window text too: setWindowText replaces it (WM_SETTEXT) and getWindowText
// answers it.
//
// Both tell their parent through WM_COMMAND (the notification in the high word
// of wParam, the control id of setControlId in the low word, the field in
// lParam): EN_SETFOCUS, EN_KILLFOCUS; EN_CHANGE after the user or a message
// changed the text (the rich edit only with ENM_CHANGE in its event mask);
// EN_MAXTEXT when typing or pasting met the limit; EN_HSCROLL, EN_VSCROLL when
// a scroll bar moved the text. Before painting, the standard field asks its
// parent for colours: WM_CTLCOLOREDIT with the device context in wParam (the
// parent may set its text and background colour) and the field in lParam; the
// answer is a const Brush* for the background, or 0 for the window colour.
//
// WS_VSCROLL and WS_HSCROLL give a multi-line field scroll bars of the
// "Scrollbar" class inside its client area; a multi-line field wraps its lines
// at the right edge unless it scrolls horizontally (ES_AUTOHSCROLL or
// WS_HSCROLL). The selection stays drawn without the focus with ES_NOHIDESEL.
// WS_EX_CLIENTEDGE draws a sunken edge inside the client area.
//
// Keys: arrows, Home, End, Page Up and Down (Shift extends the selection, Ctrl
// moves by words or to the ends), Backspace, Delete, Ctrl+Z undo, Ctrl+Y redo
// (rich edit), Ctrl+X, Ctrl+C, Ctrl+V, Shift+Delete, Ctrl+Insert, Shift+Insert
// with the clipboard (CF_TEXT), Ctrl+A selects all. The mouse places the caret,
// drags a selection (scrolling when it leaves the text) and a double click
// selects a word.

#include <cstdint>
#include <string>

#include "platform/gui/Button.h"
#include "platform/gui/Window.h"

namespace platform {

inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kRichEditClass = "RichEdit20A";

// The rich edit is built in: loading its library always succeeds.
bool loadRichEditLibrary();

// Styles.
inline constexpr uint32_t ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8,
                          ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
                          ES_NOHIDESEL = 0x100, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x200;

// Messages of both classes.
inline constexpr uint32_t EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_SCROLL = 0x00B5, EM_LINESCROLL = 0x00B6,
                          EM_SCROLLCARET = 0x00B7, EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9,
                          EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1,
                          EM_REPLACESEL = 0x00C2, EM_GETLINE = 0x00C4, EM_LIMITTEXT = 0x00C5, EM_SETLIMITTEXT = 0x00C5,
                          EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7, EM_LINEFROMCHAR = 0x00C9,
                          EM_SETPASSWORDCHAR = 0x00CC, EM_EMPTYUNDOBUFFER = 0x00CD, EM_GETFIRSTVISIBLELINE = 0x00CE,
                          EM_SETREADONLY = 0x00CF, EM_GETPASSWORDCHAR = 0x00D2, EM_SETMARGINS = 0x00D3,
                          EM_GETMARGINS = 0x00D4, EM_GETLIMITTEXT = 0x00D5, EM_POSFROMCHAR = 0x00D6,
                          EM_CHARFROMPOS = 0x00D7;
inline constexpr uint32_t WM_GETDLGCODE = 0x0087, WM_CTLCOLOREDIT = 0x0133, WM_CUT = 0x0300, WM_COPY = 0x0301,
                          WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304;
// Messages the rich edit adds (the standard field answers them too).
inline constexpr uint32_t EM_EXGETSEL = WM_USER + 52, EM_EXLIMITTEXT = WM_USER + 53, EM_EXSETSEL = WM_USER + 55,
                          EM_FINDTEXT = WM_USER + 56, EM_HIDESELECTION = WM_USER + 63,
                          EM_SETBKGNDCOLOR = WM_USER + 67, EM_SETCHARFORMAT = WM_USER + 68,
                          EM_SETEVENTMASK = WM_USER + 69, EM_GETEVENTMASK = WM_USER + 59,
                          EM_GETTEXTRANGE = WM_USER + 75, EM_FINDTEXTEX = WM_USER + 79, EM_SETUNDOLIMIT = WM_USER + 82,
                          EM_REDO = WM_USER + 84, EM_CANREDO = WM_USER + 85, EM_SETTEXTMODE = WM_USER + 89,
                          EM_GETTEXTLENGTHEX = WM_USER + 95;

// Notifications (high word of WM_COMMAND's wParam).
inline constexpr uint32_t EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
                          EN_MAXTEXT = 0x0501, EN_HSCROLL = 0x0601, EN_VSCROLL = 0x0602;
// Rich edit event mask bits (EM_SETEVENTMASK).
inline constexpr uint32_t ENM_CHANGE = 0x1, ENM_UPDATE = 0x2, ENM_SCROLL = 0x4;
// WM_GETDLGCODE answers.
inline constexpr uint32_t DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_HASSETSEL = 0x8,
                          DLGC_WANTCHARS = 0x80;
// EM_SETMARGINS: which margins wParam sets (lParam: left in the low word, right in the high word).
inline constexpr uint32_t EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2, EC_USEFONTINFO = 0xFFFF;
// Find flags (EM_FINDTEXT, EM_FINDTEXTEX wParam).
inline constexpr uint32_t FR_DOWN = 0x1, FR_WHOLEWORD = 0x2, FR_MATCHCASE = 0x4;
// EM_SETCHARFORMAT: wParam (the whole text is always formatted alike), mask and effect bits.
inline constexpr uint32_t SCF_DEFAULT = 0x0, SCF_SELECTION = 0x1, SCF_ALL = 0x4;
inline constexpr uint32_t CFM_COLOR = 0x40000000, CFE_AUTOCOLOR = 0x40000000;
// EM_SETTEXTMODE.
inline constexpr uint32_t TM_PLAINTEXT = 0x1, TM_MULTILEVELUNDO = 0x8;

// A range of characters; max -1 means the end of the text (min -1: no selection).
struct CharRange
{
    int32_t min = 0, max = 0;
};
// EM_FINDTEXT: searches `range` (downwards with FR_DOWN from range.min to
// range.max, else upwards from range.min to range.max) and answers the
// position of the first match or -1.
struct FindText
{
    CharRange range;
    const char* text = nullptr;
};
// EM_FINDTEXTEX: as EM_FINDTEXT, and the match's range in `found`.
struct FindTextEx
{
    CharRange range;
    const char* text = nullptr;
    CharRange found;
};
// EM_GETTEXTRANGE: the characters of `range` into `buffer` (zero-terminated,
// cut at a character to fit `capacity` bytes); answers the bytes written.
struct TextRange
{
    CharRange range;
    char* buffer = nullptr;
    int32_t capacity = 0;
};
// EM_GETTEXTLENGTHEX: wParam a const GetTextLengthEx*; null counts characters.
inline constexpr uint32_t GTL_DEFAULT = 0x0, GTL_NUMCHARS = 0x8, GTL_NUMBYTES = 0x10;
struct GetTextLengthEx
{
    uint32_t flags = GTL_DEFAULT; // GTL_NUMBYTES: bytes, else characters
};
// EM_SETCHARFORMAT: only the colour of the whole text is taken.
struct CharFormat
{
    uint32_t mask = 0;    // CFM_COLOR
    uint32_t effects = 0; // CFE_AUTOCOLOR: the window text colour
    ColorRef color = 0;
};

// The longest text a field takes unless limited (characters).
inline constexpr int32_t kEditDefaultLimit = 30000, kRichEditDefaultLimit = 32767;
// The most undo steps a rich edit keeps by default.
inline constexpr int32_t kRichEditDefaultUndoLimit = 100;

// The font a field draws with when none was set.
FontSpec editSystemFont();

namespace detail {
// Registers the edit classes when the name is one of theirs (compared without
// regard to case); answers the registered name in `registered`.
bool registerEditClass(const std::string& name, std::string& registered);
// The control id of an edit field (false for other windows).
bool setEditControlId(WindowHandle window, uint32_t id);
bool editControlId(WindowHandle window, uint32_t& id);
} // namespace detail

} // namespace platform
