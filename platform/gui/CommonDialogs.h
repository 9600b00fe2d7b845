#pragma once
// The common dialogs, as our own modal windows: the open and save dialogs
// (a folder list, a name field, a type choice, OK and Cancel, and a hook
// child that the caller may fill with a view of its own), the folder browser
// (with a callback that may add controls), a one-line text prompt and the
// message box. Each runs its own modal loop; the owner is disabled meanwhile.
//
// With no display, or with QUILLMARK_NONINTERACTIVE set, nothing is shown:
// the dialogs answer as cancelled and the message box writes its text to
// stderr and answers its default button. In test mode they run and take the
// injected input; once nothing more can come (no input, message or timer) a
// dialog ends as cancelled instead of waiting for ever.
//
// Texts and paths have no length limit anywhere here.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/Window.h"

namespace platform {

// Dialog commands and control ids.
inline constexpr uint32_t IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
// The file dialog's controls: the labels of the type choice, the name field
// and the folder ("Look in:"), the type choice, the name field and the list.
inline constexpr uint32_t kFileTypeLabel = 1089, kFileNameLabel = 1090, kLookInLabel = 1091, kFileTypeChoice = 1136,
                          kFileNameField = 1152, kFileList = 1120, kFolderText = 1137;
inline constexpr uint32_t WM_NOTIFY = 0x004E, WM_INITDIALOG = 0x0110;

// Notification codes of the file dialogs (WM_NOTIFY to the hook).
inline constexpr int32_t CDN_INITDONE = -601, CDN_SELCHANGE = -602, CDN_FOLDERCHANGE = -603,
                         CDN_TYPECHANGE = -607;

// Flags of the file dialogs.
inline constexpr uint32_t OFN_HIDEREADONLY = 0x4, OFN_ENABLEHOOK = 0x20, OFN_ALLOWMULTISELECT = 0x200,
                          OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000, OFN_EXPLORER = 0x80000,
                          OFN_ENABLESIZING = 0x800000;

struct FileFilter
{
    std::string description;
    std::string pattern; // "*.wav;*.aif"
};

struct FileDialogSpec;
// The hook gets the messages of the hook child: WM_INITDIALOG (lParam: the
// spec), WM_NOTIFY (lParam: a FileDialogNotify), WM_SIZE and WM_DESTROY. A
// non-zero answer means handled.
using FileDialogHook = LResult (*)(WindowHandle hook, uint32_t message, WParam wParam, LParam lParam);

struct FileDialogSpec
{
    WindowHandle owner = nullptr;
    std::string title;
    std::vector<FileFilter> filters;
    int32_t filterIndex = 1; // preselected entry (from 1); afterwards the chosen one
    std::string initialFolder;
    std::string fileName; // preset name; afterwards the chosen path
    uint32_t flags = 0;
    FileDialogHook hook = nullptr;
    void* data = nullptr; // the caller's, for the hook
    // Afterwards, when several files were chosen: their folder and names
    // (fileName then holds the first path); empty for one file.
    std::string folder;
    std::vector<std::string> names;
};

struct FileDialogNotify
{
    WindowHandle dialog = nullptr;
    int32_t code = 0;
    FileDialogSpec* spec = nullptr;
};

// True when the user chose; false when cancelled (or not shown at all).
bool getOpenFileName(FileDialogSpec& spec);
bool getSaveFileName(FileDialogSpec& spec);

// For hooks; `dialog` is the hook's parent.
bool fileDialogSetControlText(WindowHandle dialog, uint32_t id, const std::string& text);
// The selected item or the typed name as a full path (several quoted names
// follow the folder as typed); the folder while nothing is chosen.
bool fileDialogGetFilePath(WindowHandle dialog, std::string& out);
bool fileDialogGetFolderPath(WindowHandle dialog, std::string& out);
WindowHandle fileDialogControl(WindowHandle dialog, uint32_t id);
WindowHandle fileDialogHookWindow(WindowHandle dialog);
// The entries of the type choice and the one chosen now (from 1).
std::vector<FileFilter> fileDialogFilters(WindowHandle dialog, int32_t* chosen = nullptr);

// ---- folder browser ----
inline constexpr uint32_t BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2;
inline constexpr uint32_t BIF_RETURNONLYFSDIRS = 0x1;
// BFFM_SELCHANGED: lParam a const char* with the selected folder.
using BrowseCallback = int32_t (*)(WindowHandle browser, uint32_t message, LParam lParam, void* data);

struct BrowseSpec
{
    WindowHandle owner = nullptr;
    std::string title;
    uint32_t flags = 0;
    BrowseCallback callback = nullptr;
    void* data = nullptr;
    std::string path; // afterwards the chosen folder
};

bool browseForFolder(BrowseSpec& spec);
// Selects the folder (the list shows its parent); false when it is no folder.
bool browseSetSelection(WindowHandle browser, const std::string& path);
// The folder the browser's list shows, and the selected one.
std::string browseCurrentFolder(WindowHandle browser);
std::string browseSelection(WindowHandle browser);

// ---- message box and text prompt ----
inline constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNO = 0x4, MB_ICONERROR = 0x10,
                          MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
// IDOK, IDCANCEL, IDYES or IDNO.
int32_t messageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type);
// A caption, a prompt (lines split at '\n') and a field that starts with the
// answer; true with the typed text when confirmed. With an owner it stands
// 20 pixels right of and 40 below the owner's top-left corner. With
// `leftInField`, that receives what the field held when the prompt closed,
// confirmed or not.
bool textPrompt(WindowHandle owner, const std::string& caption, const std::string& prompt, std::string& answer,
                bool password = false, std::string* leftInField = nullptr);

// ---- colour chooser ----
// A modal window with the 48 basic colours, 16 custom colours, a preview and
// fields for red, green and blue (0 to 255) and for the hex form "#RRGGBB".
// "Add to Custom Colors" puts the colour into the selected custom slot (or
// the next one). Without an array of the caller's, the custom colours are
// the chooser's own, kept for the process.
inline constexpr uint32_t CC_RGBINIT = 0x1, CC_ENABLEHOOK = 0x10, CC_ANYCOLOR = 0x100;
inline constexpr uint32_t kColorRedField = 706, kColorGreenField = 707, kColorBlueField = 708, kColorHexField = 709,
                          kColorBasicGrid = 720, kColorCustomGrid = 721, kColorPreview = 722, kAddCustomColor = 712;
inline constexpr int32_t kCustomColorCount = 16, kBasicColorCount = 48;
// The hook hears WM_INITDIALOG (lParam: the ColorChooserSpec) before the window shows,
// and WM_DESTROY while the window still stands (to keep its position).
using ColorChooserHook = LResult (*)(WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam);

struct ColorChooserSpec
{
    WindowHandle owner = nullptr;
    ColorRef color = 0; // with CC_RGBINIT the start; afterwards the chosen one
    ColorRef* customColors = nullptr; // 16 entries, or null for the process's own
    uint32_t flags = 0;
    ColorChooserHook hook = nullptr; // with CC_ENABLEHOOK
    void* data = nullptr;
};

// True when the user chose (OK); false when cancelled (or not shown at all).
bool chooseColor(ColorChooserSpec& spec);
ColorRef basicColor(int32_t index);
// The chooser's own custom colours (when the caller gives none).
ColorRef* processCustomColors();
// The cell's rectangle in the client coordinates of a colour grid.
IRect colorGridCellRect(int32_t index);

// The innermost common dialog open now (null when none).
WindowHandle currentCommonDialog();
// The list rows (names as shown: folders first) and a row's rectangle in
// the list's client coordinates; for tests and for hooks.
std::vector<std::string> commonDialogListRows(WindowHandle dialog);
IRect commonDialogListRowRect(WindowHandle dialog, int32_t row);
// Whether the dialogs may be shown at all (see above).
bool commonDialogsInteractive();

} // namespace platform
