#include "platform/gui/CommonDialogs.h"

#include <algorithm>
#include <utility>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "platform/Text.h"
#include "platform/gui/Button.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/SizeGrip.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/WindowSystem.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDialogClass = "CommonDialog";
constexpr const char* kTextClass = "CommonDialogText";
constexpr const char* kFieldClass = "CommonDialogField";
constexpr const char* kListClass = "CommonDialogList";
constexpr const char* kChoiceClass = "CommonDialogChoice";
constexpr const char* kHookClass = "CommonDialogHook";
constexpr const char* kIconClass = "CommonDialogIcon";
constexpr const char* kSwatchClass = "CommonDialogSwatches";
constexpr int32_t kRowHeight = 16;

enum class Kind { Open, Save, Folder, Prompt, Message, Color };

struct Row
{
    std::string name;
    bool folder = false;
};

struct Dialog
{
    Kind kind = Kind::Message;
    WindowHandle window = nullptr;
    WindowHandle owner = nullptr;
    bool done = false;
    int32_t result = IDCANCEL;
    int32_t defaultCommand = IDOK;
    // File dialogs and the folder browser.
    FileDialogSpec* spec = nullptr;
    BrowseSpec* browse = nullptr;
    WindowHandle hook = nullptr, list = nullptr, field = nullptr, choice = nullptr, folderText = nullptr;
    WindowHandle listBar = nullptr; // the list's vertical scroll bar, along its right edge
    std::map<uint32_t, WindowHandle> controls;
    std::string folder;
    std::vector<Row> rows;
    std::vector<bool> selected;
    int32_t anchor = -1, top = 0;
    std::string selectionText; // the item or names the selection stands for
    bool selectionIsFolder = false;
    int32_t filter = 0; // from 0
    std::string browseSelected;
    // Text prompt.
    std::string* answer = nullptr;
    std::string* leftInField = nullptr;
    // Colour chooser.
    ColorChooserSpec* color = nullptr;
    ColorRef current = 0;
    ColorRef* custom = nullptr;
    int32_t customSlot = 0;
    bool filling = false; // the fields are being set from the colour
    int32_t baseHeight = 0;
};

std::vector<Dialog*>& openDialogs()
{
    static std::vector<Dialog*> list;
    return list;
}

Dialog* dialogOf(WindowHandle w)
{
    for (WindowHandle t = w; t; t = getParent(t))
        for (Dialog* d : openDialogs())
            if (d->window == t)
                return d;
    return nullptr;
}

void colorFieldEdited(Dialog& d, WindowHandle field);
LResult swatchProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam);

struct FieldState
{
    bool password = false;
    bool focused = false;
    // Ctrl+A selected the whole text: what is typed next replaces it.
    bool allSelected = false;
};
std::map<WindowHandle, FieldState>& fields()
{
    static std::map<WindowHandle, FieldState> map;
    return map;
}

FontSpec dialogFont() { return buttonSystemFont(); }

void fill(DeviceContext& dc, const IRect& r, ColorRef c) { dc.fillRect(r, Brush{BrushStyle::Solid, c}); }

// A sunken frame: shadow above and left, highlight below and right.
void sunken(DeviceContext& dc, const IRect& r)
{
    fill(dc, {r.left, r.top, r.right, r.top + 1}, getSysColor(COLOR_BTNSHADOW));
    fill(dc, {r.left, r.top, r.left + 1, r.bottom}, getSysColor(COLOR_BTNSHADOW));
    fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, getSysColor(COLOR_BTNHIGHLIGHT));
    fill(dc, {r.right - 1, r.top, r.right, r.bottom}, getSysColor(COLOR_BTNHIGHLIGHT));
}

void text(DeviceContext& dc, int32_t x, int32_t y, const std::string& s, ColorRef colour)
{
    dc.setFont(dialogFont());
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextAlign(kTextAlignLeft | kTextAlignTop);
    dc.setTextColor(colour);
    dc.textOut(x, y, s.c_str(), int32_t(s.size()));
}

bool isFolderPath(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool existsPath(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string parentOf(const std::string& path)
{
    if (path.size() <= 1)
        return "/";
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : p.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// '*' and '?' over characters, letters without regard to case; "*.*" takes every name.
bool globMatch(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || toLowerChar(char32_t(uint8_t(pattern[p]))) ==
                                             toLowerChar(char32_t(uint8_t(name[n]))))) {
            ++p, ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool matchesFilter(const std::string& patterns, const std::string& name)
{
    if (patterns.empty())
        return true;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        if (end > start && globMatch(std::string_view(patterns).substr(start, end - start), name))
            return true;
        start = end + 1;
    }
    return false;
}

LResult notifyHook(Dialog& d, int32_t code)
{
    if (!d.hook || !d.spec || !d.spec->hook)
        return 0;
    FileDialogNotify n{d.window, code, d.spec};
    return sendMessage(d.hook, WM_NOTIFY, 0, LParam(&n));
}

// ---- list ------------------------------------------------------------------

// Whether the list's scroll bar is to show: its own flag, set also while the
// dialog is still hidden (the folder it lists first may change before it shows).
bool listBarShown(const Dialog& d) { return d.listBar && (getStyle(d.listBar) & WS_VISIBLE); }

// The list's width left of its scroll bar.
int32_t listRowsRight(Dialog& d)
{
    const IRect c = getClientRect(d.list);
    return listBarShown(d) ? c.right - 1 - getSystemMetrics(SM_CXVSCROLL) : c.right;
}

// The bar shows the rows in view among all of them; set wherever they change.
void syncListBar(Dialog& d);

int32_t visibleRows(Dialog& d)
{
    const IRect c = getClientRect(d.list);
    return std::max(1, (c.bottom - 2) / kRowHeight);
}

void ensureVisible(Dialog& d, int32_t row)
{
    const int32_t n = visibleRows(d);
    if (row < d.top)
        d.top = row;
    else if (row >= d.top + n)
        d.top = row - n + 1;
    d.top = std::max(0, std::min(d.top, std::max(0, int32_t(d.rows.size()) - n)));
    syncListBar(d);
}

// The list's first row in view becomes `top` (kept inside the rows).
void scrollListTo(Dialog& d, int32_t top)
{
    d.top = std::max(0, std::min(top, std::max(0, int32_t(d.rows.size()) - visibleRows(d))));
    syncListBar(d);
    invalidateRect(d.list, nullptr, true);
}

void syncListBar(Dialog& d)
{
    if (!d.listBar || !isWindow(d.listBar))
        return;
    ScrollInfo i;
    i.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    i.min = 0;
    i.max = std::max(0, int32_t(d.rows.size()) - 1);
    i.page = uint32_t(visibleRows(d));
    i.pos = d.top;
    sendMessage(d.listBar, SBM_SETSCROLLINFO, 1, LParam(&i));
    const bool needed = int32_t(d.rows.size()) > visibleRows(d);
    if (needed != listBarShown(d)) {
        showWindow(d.listBar, needed ? SW_SHOW : SW_HIDE);
        invalidateRect(d.list, nullptr, true);
    }
}

void placeListBar(Dialog& d)
{
    if (!d.listBar || !isWindow(d.listBar))
        return;
    const IRect c = getClientRect(d.list);
    moveWindow(d.listBar, {c.right - 1 - getSystemMetrics(SM_CXVSCROLL), 1, c.right - 1, c.bottom - 1});
    syncListBar(d);
}

void fillRows(Dialog& d)
{
    d.rows.clear();
    std::vector<Row> folders, files;
    std::error_code ec;
    for (fs::directory_iterator it(d.folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue; // hidden
        std::error_code e2;
        const bool folder = it->is_directory(e2);
        if (folder)
            folders.push_back({name, true});
        else if (d.kind != Kind::Folder) {
            const std::string pattern =
                d.spec && d.filter >= 0 && d.filter < int32_t(d.spec->filters.size()) ? d.spec->filters[d.filter].pattern
                                                                                     : std::string();
            if (matchesFilter(pattern, name))
                files.push_back({name, false});
        }
    }
    auto byName = [](const Row& a, const Row& b) { return compareNoCase(a.name, b.name) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    if (d.folder != "/")
        d.rows.push_back({"..", true});
    d.rows.insert(d.rows.end(), folders.begin(), folders.end());
    d.rows.insert(d.rows.end(), files.begin(), files.end());
    d.selected.assign(d.rows.size(), false);
    d.anchor = -1;
    d.top = 0;
    syncListBar(d);
    if (d.list)
        invalidateRect(d.list, nullptr, true);
}

void setFieldText(WindowHandle field, const std::string& s)
{
    if (field) {
        setWindowText(field, s);
        invalidateRect(field, nullptr, true);
    }
}

void showFolder(Dialog& d)
{
    if (d.folderText)
        setFieldText(d.folderText, d.folder);
}

void browseSelect(Dialog& d, const std::string& path)
{
    d.browseSelected = path;
    if (d.browse && d.browse->callback)
        d.browse->callback(d.window, BFFM_SELCHANGED, LParam(path.c_str()), d.browse->data);
}

void changeFolder(Dialog& d, const std::string& folder)
{
    d.folder = folder;
    fillRows(d);
    showFolder(d);
    d.selectionText.clear();
    d.selectionIsFolder = false;
    if (d.kind == Kind::Folder)
        browseSelect(d, folder);
    else
        notifyHook(d, CDN_FOLDERCHANGE);
}

void selectionChanged(Dialog& d)
{
    std::vector<int32_t> chosen;
    for (size_t i = 0; i < d.selected.size(); ++i)
        if (d.selected[i])
            chosen.push_back(int32_t(i));
    if (chosen.empty())
        return;
    if (d.kind == Kind::Folder) {
        const Row& r = d.rows[chosen.front()];
        browseSelect(d, r.name == ".." ? parentOf(d.folder) : joinPath(d.folder, r.name));
        return;
    }
    std::vector<std::string> files;
    for (int32_t i : chosen)
        if (!d.rows[i].folder)
            files.push_back(d.rows[i].name);
    if (files.empty()) {
        const Row& r = d.rows[chosen.front()];
        d.selectionText = r.name == ".." ? parentOf(d.folder) : r.name;
        d.selectionIsFolder = true;
    } else {
        d.selectionIsFolder = false;
        if (files.size() == 1) {
            d.selectionText = files.front();
        } else {
            d.selectionText.clear();
            for (const std::string& f : files)
                d.selectionText += (d.selectionText.empty() ? "\"" : " \"") + f + "\"";
        }
        setFieldText(d.field, d.selectionText);
    }
    notifyHook(d, CDN_SELCHANGE);
}

void command(Dialog& d, int32_t id);

void activateRow(Dialog& d, int32_t row)
{
    const Row r = d.rows[row];
    if (r.folder)
        changeFolder(d, r.name == ".." ? parentOf(d.folder) : joinPath(d.folder, r.name));
    else
        command(d, IDOK);
}

void listClick(Dialog& d, int32_t row, bool ctrl, bool shift)
{
    if (row < 0 || row >= int32_t(d.rows.size()))
        return;
    const bool multi = d.spec && (d.spec->flags & OFN_ALLOWMULTISELECT);
    if (multi && ctrl) {
        d.selected[row] = !d.selected[row];
        d.anchor = row;
    } else if (multi && shift && d.anchor >= 0) {
        std::fill(d.selected.begin(), d.selected.end(), false);
        for (int32_t i = std::min(d.anchor, row); i <= std::max(d.anchor, row); ++i)
            d.selected[i] = true;
    } else {
        std::fill(d.selected.begin(), d.selected.end(), false);
        d.selected[row] = true;
        d.anchor = row;
    }
    ensureVisible(d, row);
    invalidateRect(d.list, nullptr, true);
    selectionChanged(d);
}

void paintList(WindowHandle w, Dialog& d)
{
    PaintStruct ps;
    DeviceContext* dc = beginPaint(w, ps);
    if (!dc)
        return;
    const IRect c = getClientRect(w);
    fill(*dc, c, getSysColor(COLOR_WINDOW));
    sunken(*dc, c);
    const bool focused = getFocus() == w;
    const int32_t right = listRowsRight(d);
    for (int32_t i = d.top, y = 1; i < int32_t(d.rows.size()) && y < c.bottom - 1; ++i, y += kRowHeight) {
        const Row& r = d.rows[i];
        const bool sel = i < int32_t(d.selected.size()) && d.selected[i];
        if (sel)
            fill(*dc, {2, y, right - 2, y + kRowHeight}, getSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        // A folder shows a yellow tab, a file a white page.
        if (r.folder) {
            fill(*dc, {5, y + 4, 17, y + 13}, makeColorRef(0xE0, 0xC0, 0x40));
            fill(*dc, {5, y + 3, 10, y + 4}, makeColorRef(0xE0, 0xC0, 0x40));
        } else {
            fill(*dc, {7, y + 2, 15, y + 14}, makeColorRef(0x80, 0x80, 0x80));
            fill(*dc, {8, y + 3, 14, y + 13}, makeColorRef(0xFF, 0xFF, 0xFF));
        }
        text(*dc, 22, y + 1, r.name, getSysColor(sel && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    }
    endPaint(w, ps);
}

int32_t rowAt(Dialog& d, int32_t y)
{
    if (y < 1)
        return -1;
    const int32_t row = d.top + (y - 1) / kRowHeight;
    return row < int32_t(d.rows.size()) ? row : -1;
}

LResult listProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    Dialog* d = dialogOf(w);
    if (!d)
        return defWindowProc(w, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        paintList(w, *d);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        setFocus(w);
        listClick(*d, rowAt(*d, hiWord(lParam)), wParam & MK_CONTROL, wParam & MK_SHIFT);
        return 0;
    case WM_LBUTTONDBLCLK: {
        const int32_t row = rowAt(*d, hiWord(lParam));
        if (row >= 0)
            activateRow(*d, row);
        return 0;
    }
    case WM_MOUSEWHEEL:
        scrollListTo(*d, d->top - 3 * (int16_t(wParam >> 16) / 120));
        return 0;
    case WM_VSCROLL:
        switch (int32_t(wParam & 0xFFFF)) {
        case SB_LINEUP: scrollListTo(*d, d->top - 1); break;
        case SB_LINEDOWN: scrollListTo(*d, d->top + 1); break;
        case SB_PAGEUP: scrollListTo(*d, d->top - visibleRows(*d)); break;
        case SB_PAGEDOWN: scrollListTo(*d, d->top + visibleRows(*d)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: scrollListTo(*d, int32_t(int16_t(wParam >> 16))); break;
        case SB_TOP: scrollListTo(*d, 0); break;
        case SB_BOTTOM: scrollListTo(*d, int32_t(d->rows.size())); break;
        default: break;
        }
        return 0;
    case WM_SIZE:
        placeListBar(*d);
        return 0;
    case WM_KEYDOWN: {
        int32_t current = d->anchor;
        if (wParam == VK_DOWN || wParam == VK_UP) {
            current = std::max(0, std::min(int32_t(d->rows.size()) - 1, current + (wParam == VK_DOWN ? 1 : -1)));
            listClick(*d, current, false, getKeyState(VK_SHIFT) < 0);
            return 0;
        }
        if (wParam == VK_BACK && d->folder != "/") {
            changeFolder(*d, parentOf(d->folder));
            return 0;
        }
        break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        invalidateRect(w, nullptr, true);
        return 0;
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

// ---- field -------------------------------------------------------------------

LResult fieldProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_PAINT: {
        PaintStruct ps;
        DeviceContext* dc = beginPaint(w, ps);
        if (!dc)
            return 0;
        const IRect c = getClientRect(w);
        const bool readOnly = getStyle(w) & WS_DISABLED;
        fill(*dc, c, getSysColor(readOnly ? COLOR_BTNFACE : COLOR_WINDOW));
        sunken(*dc, c);
        std::string shown = getWindowText(w);
        if (fields()[w].password) {
            size_t count = 0;
            for (size_t i = 0; i < shown.size(); i = nextCharBoundary(shown, i))
                ++count;
            shown.assign(count, '*');
        }
        dc->setFont(dialogFont());
        int32_t tw = 0, th = 0;
        dc->measureText(shown.c_str(), int32_t(shown.size()), tw, th);
        // The end of a long text stays in view.
        const int32_t room = c.right - 8;
        const int32_t x = tw > room ? 4 + room - tw : 4;
        const bool selected = fields()[w].allSelected && fields()[w].focused && !shown.empty();
        if (selected)
            fill(*dc, {std::max(x, 2), 3, std::min(x + tw, c.right - 2), c.bottom - 3}, getSysColor(COLOR_HIGHLIGHT));
        text(*dc, x, (c.bottom - th) / 2, shown, getSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        if (fields()[w].focused && !selected)
            fill(*dc, {x + tw, 3, x + tw + 1, c.bottom - 3}, getSysColor(COLOR_WINDOWTEXT));
        endPaint(w, ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        fields()[w].allSelected = false;
        invalidateRect(w, nullptr, true);
        setFocus(w);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        fields()[w].focused = message == WM_SETFOCUS;
        if (message == WM_KILLFOCUS)
            fields()[w].allSelected = false;
        invalidateRect(w, nullptr, true);
        return 0;
    case WM_KEYDOWN:
        if (wParam == 'A' && getKeyState(VK_CONTROL) < 0 && getKeyState(VK_MENU) >= 0) {
            fields()[w].allSelected = true;
            invalidateRect(w, nullptr, true);
            return 0;
        }
        // A move of the caret (which stays at the end) leaves the selection.
        if ((wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME || wParam == VK_END) &&
            std::exchange(fields()[w].allSelected, false))
            invalidateRect(w, nullptr, true);
        break;
    case WM_CHAR: {
        // Control characters (Ctrl+A's among them) type nothing and keep the selection.
        if (wParam != 8 && (wParam < 32 || wParam == 127))
            return 0;
        std::string s = getWindowText(w);
        if (std::exchange(fields()[w].allSelected, false))
            s.clear();
        else if (wParam == 8 && !s.empty())
            s.erase(previousCharBoundary(s, s.size()));
        if (wParam != 8)
            appendUtf8(s, char32_t(wParam));
        setFieldText(w, s);
        if (Dialog* d = dialogOf(w); d && d->kind == Kind::Color) {
            colorFieldEdited(*d, w);
        } else if (d && d->field == w) {
            d->selectionText = s;
            d->selectionIsFolder = false;
        }
        return 0;
    }
    case WM_NCDESTROY:
        fields().erase(w);
        break;
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

// ---- static text ----------------------------------------------------------------

LResult textProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_PAINT: {
        PaintStruct ps;
        DeviceContext* dc = beginPaint(w, ps);
        if (!dc)
            return 0;
        fill(*dc, getClientRect(w), getSysColor(COLOR_BTNFACE));
        const std::string s = getWindowText(w);
        int32_t y = 0;
        size_t start = 0;
        while (start <= s.size()) {
            size_t end = s.find('\n', start);
            if (end == std::string::npos)
                end = s.size();
            text(*dc, 0, y, s.substr(start, end - start), getSysColor(COLOR_BTNTEXT));
            y += 14;
            start = end + 1;
        }
        endPaint(w, ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT: {
        const LResult r = defWindowProc(w, message, wParam, lParam);
        invalidateRect(w, nullptr, true);
        return r;
    }
    default:
        return defWindowProc(w, message, wParam, lParam);
    }
}

// ---- message icon -------------------------------------------------------------------

// The window text names the kind: "warning", "error" or "information".
LResult iconProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == WM_ERASEBKGND)
        return 1;
    if (message != WM_PAINT)
        return defWindowProc(w, message, wParam, lParam);
    PaintStruct ps;
    DeviceContext* dc = beginPaint(w, ps);
    if (!dc)
        return 0;
    fill(*dc, getClientRect(w), getSysColor(COLOR_BTNFACE));
    const std::string kind = getWindowText(w);
    const char* sign = "i";
    ColorRef body = makeColorRef(0x20, 0x50, 0xC0), ink = makeColorRef(0xFF, 0xFF, 0xFF);
    dc->setPen(Pen{PenStyle::Solid, 1, makeColorRef(0, 0, 0)});
    if (kind == "warning") {
        body = makeColorRef(0xF0, 0xC8, 0x10), ink = makeColorRef(0, 0, 0), sign = "!";
        dc->setBrush(Brush{BrushStyle::Solid, body});
        const IPoint triangle[3] = {{16, 1}, {31, 30}, {1, 30}};
        dc->polygon(triangle, 3);
    } else {
        if (kind == "error")
            body = makeColorRef(0xD0, 0x20, 0x20), sign = "X";
        dc->setBrush(Brush{BrushStyle::Solid, body});
        dc->ellipse(1, 1, 31, 31);
    }
    FontSpec font = dialogFont();
    font.height = -16;
    font.weight = 700;
    dc->setFont(font);
    int32_t tw = 0, th = 0;
    dc->measureText(sign, 1, tw, th);
    dc->setBackgroundMode(BackgroundMode::Transparent);
    dc->setTextAlign(kTextAlignLeft | kTextAlignTop);
    dc->setTextColor(ink);
    dc->textOut((32 - tw) / 2, kind == "warning" ? 11 : (32 - th) / 2, sign, 1);
    endPaint(w, ps);
    return 0;
}

// ---- type choice ------------------------------------------------------------------

void chooseFilter(Dialog& d, int32_t index)
{
    if (!d.spec || index < 0 || index >= int32_t(d.spec->filters.size()) || index == d.filter)
        return;
    d.filter = index;
    d.spec->filterIndex = index + 1;
    setFieldText(d.choice, d.spec->filters[index].description);
    fillRows(d);
    notifyHook(d, CDN_TYPECHANGE);
}

LResult choiceProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    Dialog* d = dialogOf(w);
    switch (message) {
    case WM_PAINT: {
        PaintStruct ps;
        DeviceContext* dc = beginPaint(w, ps);
        if (!dc)
            return 0;
        const IRect c = getClientRect(w);
        fill(*dc, c, getSysColor(COLOR_WINDOW));
        sunken(*dc, c);
        // The drop-down arrow.
        fill(*dc, {c.right - 18, 2, c.right - 2, c.bottom - 2}, getSysColor(COLOR_BTNFACE));
        for (int32_t i = 0; i < 4; ++i)
            fill(*dc, {c.right - 14 + i, c.bottom / 2 - 2 + i, c.right - 6 - i, c.bottom / 2 - 1 + i},
                 getSysColor(COLOR_BTNTEXT));
        text(*dc, 4, 3, getWindowText(w), getSysColor(COLOR_WINDOWTEXT));
        endPaint(w, ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        if (!d || !d->spec || d->spec->filters.empty())
            return 0;
        setFocus(w);
        MenuHandle menu = createPopupMenu();
        for (size_t i = 0; i < d->spec->filters.size(); ++i)
            appendMenuItem(menu, uint32_t(i + 1), menuItemText(d->spec->filters[i].description.c_str()),
                           int32_t(i) == d->filter ? MFS_CHECKED : 0);
        const IRect r = getWindowRect(w);
        const uint32_t chosen = trackPopupMenu(menu, TPM_RETURNCMD, {r.left, r.bottom}, w);
        destroyMenu(menu);
        if (chosen && (d = dialogOf(w)) != nullptr)
            chooseFilter(*d, int32_t(chosen) - 1);
        return 0;
    }
    case WM_KEYDOWN:
        if (d && (wParam == VK_DOWN || wParam == VK_UP)) {
            chooseFilter(*d, d->filter + (wParam == VK_DOWN ? 1 : -1));
            return 0;
        }
        break;
    case WM_SETTEXT: {
        const LResult r = defWindowProc(w, message, wParam, lParam);
        invalidateRect(w, nullptr, true);
        return r;
    }
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

// ---- hook child -----------------------------------------------------------------

LResult hookProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    Dialog* d = dialogOf(w);
    if (d && d->spec && d->spec->hook) {
        if (const LResult r = d->spec->hook(w, message, wParam, lParam))
            return r;
    }
    if (message == WM_ERASEBKGND) {
        if (auto* dc = reinterpret_cast<DeviceContext*>(wParam))
            fill(*dc, getClientRect(w), getSysColor(COLOR_BTNFACE));
        return 1;
    }
    return defWindowProc(w, message, wParam, lParam);
}

// ---- the dialog window -------------------------------------------------------------

bool interactive()
{
    if (isTestMode())
        return true;
    const char* e = std::getenv("QUILLMARK_NONINTERACTIVE");
    if (e && *e && std::strcmp(e, "0") != 0)
        return false;
    return hasDisplay();
}

void finish(Dialog& d, int32_t result)
{
    d.result = result;
    d.done = true;
}

bool acceptFile(Dialog& d);

void addCustomColor(Dialog& d);

void command(Dialog& d, int32_t id)
{
    if (d.done)
        return;
    if (d.kind == Kind::Prompt && d.leftInField && (id == IDOK || id == IDCANCEL))
        *d.leftInField = getWindowText(d.field);
    if (d.kind == Kind::Color && id == int32_t(kAddCustomColor)) {
        addCustomColor(d);
        return;
    }
    if (id == IDCANCEL || id == IDNO || id == IDYES || (id == IDOK && (d.kind == Kind::Message))) {
        finish(d, id);
        return;
    }
    if (id != IDOK)
        return;
    switch (d.kind) {
    case Kind::Open:
    case Kind::Save:
        if (acceptFile(d))
            finish(d, IDOK);
        break;
    case Kind::Folder:
        if (!d.browseSelected.empty() && isFolderPath(d.browseSelected)) {
            d.browse->path = d.browseSelected;
            finish(d, IDOK);
        }
        break;
    case Kind::Prompt:
        if (d.answer)
            *d.answer = getWindowText(d.field);
        finish(d, IDOK);
        break;
    case Kind::Message:
        finish(d, IDOK);
        break;
    case Kind::Color:
        d.color->color = d.current;
        finish(d, IDOK);
        break;
    }
}

std::vector<std::string> quotedNames(const std::string& s)
{
    std::vector<std::string> names;
    size_t pos = 0;
    while ((pos = s.find('"', pos)) != std::string::npos) {
        const size_t end = s.find('"', pos + 1);
        if (end == std::string::npos)
            break;
        if (end > pos + 1)
            names.push_back(s.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return names;
}

bool acceptFile(Dialog& d)
{
    FileDialogSpec& spec = *d.spec;
    if (d.selectionIsFolder && !d.selectionText.empty()) {
        changeFolder(d, d.selectionText[0] == '/' ? d.selectionText : joinPath(d.folder, d.selectionText));
        return false;
    }
    const std::string typed = getWindowText(d.field);
    if (typed.empty())
        return false;
    std::vector<std::string> names = (spec.flags & OFN_ALLOWMULTISELECT) && typed.find('"') != std::string::npos
                                         ? quotedNames(typed)
                                         : std::vector<std::string>{typed};
    if (names.empty())
        return false;
    if (names.size() == 1) {
        const std::string path = joinPath(d.folder, names.front());
        if (isFolderPath(path)) {
            setFieldText(d.field, "");
            changeFolder(d, path);
            return false;
        }
    }
    for (const std::string& name : names) {
        const std::string path = joinPath(d.folder, name);
        if ((spec.flags & OFN_FILEMUSTEXIST) && !existsPath(path)) {
            messageBox(d.window, path + "\nFile not found.\nCheck the file name and try again.", spec.title,
                       MB_OK | MB_ICONWARNING);
            return false;
        }
        if ((spec.flags & OFN_PATHMUSTEXIST) && !isFolderPath(parentOf(path))) {
            messageBox(d.window, path + "\nPath does not exist.\nCheck the path and try again.", spec.title,
                       MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    spec.filterIndex = d.filter + 1;
    spec.names.clear();
    spec.folder.clear();
    spec.fileName = joinPath(d.folder, names.front());
    if (names.size() > 1) {
        spec.folder = d.folder;
        spec.names = names;
    }
    return true;
}

LResult dialogProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    Dialog* d = dialogOf(w);
    switch (message) {
    case WM_COMMAND:
        if (d)
            command(*d, int32_t(wParam & 0xFFFF));
        return 0;
    case WM_CLOSE:
        if (d)
            command(*d, IDCANCEL);
        return 0;
    case WM_SIZE:
        if (d && (d->kind == Kind::Open || d->kind == Kind::Save)) {
            // The list takes what the dialog gains; the rows below it move down.
            const IRect c = getClientRect(w);
            const int32_t hookHeight = d->hook ? getWindowRect(d->hook).bottom - getWindowRect(d->hook).top : 0;
            const int32_t bottom = c.bottom - hookHeight;
            const int32_t shift = bottom - d->baseHeight;
            if (d->list)
                moveWindow(d->list, {8, 34, std::max(60, c.right - 8), std::max(60, 220 + shift)});
            struct Place { uint32_t id; IRect r; bool right; };
            const Place places[] = {{kFileNameLabel, {8, 232, 96, 248}, false},
                                    {kFileNameField, {100, 228, 400, 250}, true},
                                    {kFileTypeLabel, {8, 258, 96, 274}, false},
                                    {kFileTypeChoice, {100, 254, 400, 276}, true},
                                    {IDOK, {410, 228, 492, 250}, false},
                                    {IDCANCEL, {410, 254, 492, 276}, false}};
            const int32_t grow = c.right - 500;
            for (const Place& p : places) {
                auto it = d->controls.find(p.id);
                if (it == d->controls.end())
                    continue;
                IRect r = p.r;
                r.top += shift, r.bottom += shift;
                if (p.id == IDOK || p.id == IDCANCEL)
                    r.left += grow, r.right += grow;
                else if (p.right)
                    r.right += grow;
                moveWindow(it->second, r);
            }
            if (d->folderText)
                moveWindow(d->folderText, {100, 8, std::max(120, c.right - 8), 28});
            if (d->hook) {
                const IRect hr = getWindowRect(d->hook);
                const IPoint o = screenToClient(w, {hr.left, hr.top});
                moveWindow(d->hook, {o.x, bottom, o.x + c.right, bottom + hookHeight});
            }
        }
        return 0;
    case WM_ERASEBKGND:
        if (auto* dc = reinterpret_cast<DeviceContext*>(wParam)) {
            fill(*dc, getClientRect(w), getSysColor(COLOR_BTNFACE));
            return 1;
        }
        break;
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

void registerClasses()
{
    if (isClassRegistered(kDialogClass))
        return;
    registerClass({kDialogClass, dialogProc, 0, getSysColor(COLOR_BTNFACE)});
    registerClass({kTextClass, textProc, 0, 0xFFFFFFFF});
    registerClass({kFieldClass, fieldProc, 0, 0xFFFFFFFF});
    registerClass({kListClass, listProc, CS_DBLCLKS, 0xFFFFFFFF});
    registerClass({kChoiceClass, choiceProc, 0, 0xFFFFFFFF});
    registerClass({kHookClass, hookProc, 0, getSysColor(COLOR_BTNFACE)});
    registerClass({kIconClass, iconProc, 0, 0xFFFFFFFF});
    registerClass({kSwatchClass, swatchProc, 0, 0xFFFFFFFF});
}

WindowHandle makeChild(Dialog& d, const char* className, const std::string& title, const IRect& r, uint32_t id,
                       uint32_t style = 0)
{
    WindowHandle c = createWindow(className, title, WS_CHILD | WS_VISIBLE | style, 0, r, d.window);
    if (c) {
        if (equalsNoCase(className, kButtonClass))
            setControlId(c, id);
        d.controls[id] = c;
    }
    return c;
}

// A folder longer than the list scrolls by its bar as by the wheel.
void makeListBar(Dialog& d)
{
    if (!d.list)
        return;
    // Shown only while some rows are out of view.
    d.listBar = createWindow(kScrollBarClass, "", WS_CHILD | SBS_VERT, 0, {0, 0, 1, 1}, d.list);
    placeListBar(d);
}

bool makeDialog(Dialog& d, const std::string& title, int32_t width, int32_t height, bool sizable)
{
    registerClasses();
    // Children paint themselves: the dialog's own erase must not cover them.
    const uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | (sizable ? WS_THICKFRAME : 0);
    d.window = createWindow(kDialogClass, title, style, 0, detail::centredDialogRect(d.owner, width, height, style), d.owner);
    if (!d.window)
        return false;
    openDialogs().push_back(&d);
    return true;
}

void endDialog(Dialog& d)
{
    auto& list = openDialogs();
    if (isWindow(d.window))
        destroyWindow(d.window);
    list.erase(std::remove(list.begin(), list.end(), &d), list.end());
}

// Runs the dialog's loop until it ends; the owner's top-level window is
// disabled meanwhile and active again afterwards.
int32_t runModal(Dialog& d, WindowHandle focus)
{
    WindowHandle ownerTop = d.owner && isWindow(d.owner) ? getTopLevel(d.owner) : nullptr;
    const bool disabled = ownerTop && isEnabled(ownerTop);
    if (disabled)
        enableWindow(ownerTop, false);
    keepAboveOurTopmost(d.window);
    showWindow(d.window, SW_SHOW);
    setActiveWindow(d.window);
    if (focus)
        setFocus(focus);
    updateWindow(d.window);
    const bool ended = detail::runDialogLoop(
        d.window, d.done,
        [&](const Message& m) {
            if (m.message != WM_KEYDOWN || !m.window || getTopLevel(m.window) != d.window)
                return false;
            if (m.wParam == VK_ESCAPE) {
                command(d, IDCANCEL);
                return true;
            }
            if (m.wParam == VK_RETURN && !equalsNoCase(getClassName(m.window), kButtonClass)) {
                command(d, d.defaultCommand);
                return true;
            }
            return false;
        },
        nullptr);
    if (!ended)
        finish(d, IDCANCEL);
    if (disabled && isWindow(ownerTop))
        enableWindow(ownerTop, true);
    const int32_t result = d.result;
    if (d.kind == Kind::Color && d.color->hook && (d.color->flags & CC_ENABLEHOOK) && isWindow(d.window))
        d.color->hook(d.window, WM_DESTROY, 0, 0);
    if (d.hook && isWindow(d.hook)) {
        destroyWindow(d.hook); // the hook saves what it needs while the dialog still stands
        d.hook = nullptr;
    }
    endDialog(d);
    if (ownerTop && isWindow(ownerTop))
        setActiveWindow(ownerTop);
    return result;
}

bool runFileDialog(FileDialogSpec& spec, Kind kind)
{
    spec.names.clear();
    spec.folder.clear();
    if (!interactive())
        return false;
    Dialog d;
    d.kind = kind;
    d.spec = &spec;
    d.owner = spec.owner;
    const std::string title = !spec.title.empty() ? spec.title : kind == Kind::Save ? "Save As" : "Open";
    if (!makeDialog(d, title, 500, 284, spec.flags & OFN_ENABLESIZING))
        return false;
    d.baseHeight = 284;
    d.folder = isFolderPath(spec.initialFolder) ? spec.initialFolder : std::string();
    if (d.folder.empty()) {
        std::error_code ec;
        d.folder = fs::current_path(ec).string();
        if (ec || d.folder.empty())
            d.folder = "/";
    }
    d.filter = spec.filters.empty() ? -1
                                    : std::max(0, std::min(int32_t(spec.filters.size()) - 1, spec.filterIndex - 1));
    makeChild(d, kTextClass, kind == Kind::Save ? "Save in:" : "Look in:", {8, 10, 96, 26}, kLookInLabel);
    d.folderText = makeChild(d, kFieldClass, d.folder, {100, 8, 492, 28}, kFolderText, WS_DISABLED);
    d.list = makeChild(d, kListClass, "", {8, 34, 492, 220}, kFileList, WS_CLIPCHILDREN);
    makeListBar(d);
    makeChild(d, kTextClass, "File name:", {8, 232, 96, 248}, kFileNameLabel);
    d.field = makeChild(d, kFieldClass, spec.fileName, {100, 228, 400, 250}, kFileNameField);
    makeChild(d, kTextClass, "Files of type:", {8, 258, 96, 274}, kFileTypeLabel);
    d.choice = makeChild(d, kChoiceClass, d.filter >= 0 ? spec.filters[d.filter].description : std::string(),
                         {100, 254, 400, 276}, kFileTypeChoice);
    makeChild(d, kButtonClass, kind == Kind::Save ? "Save" : "Open", {410, 228, 492, 250}, IDOK, BS_DEFPUSHBUTTON);
    makeChild(d, kButtonClass, "Cancel", {410, 254, 492, 276}, IDCANCEL);
    d.selectionText = spec.fileName;
    fillRows(d);
    if (spec.hook) {
        // The hook child starts empty below the controls; what the hook puts in it widens the dialog.
        d.hook = createWindow(kHookClass, "", WS_CHILD | WS_VISIBLE, 0, {0, 284, 500, 284}, d.window);
        sendMessage(d.hook, WM_INITDIALOG, 0, LParam(&spec));
        if (d.hook && isWindow(d.hook)) {
            const IRect hr = getWindowRect(d.hook);
            const int32_t height = hr.bottom - hr.top;
            if (height > 0) {
                IRect outer = getWindowRect(d.window);
                outer.bottom += height;
                moveWindow(d.window, outer);
            }
        }
        notifyHook(d, CDN_INITDONE);
        notifyHook(d, CDN_FOLDERCHANGE);
    }
    const bool chosen = runModal(d, d.field) == IDOK;
    return chosen;
}

// ---- colour chooser ----

// Six rows of eight: greys, then reds to magentas in falling lightness.
constexpr uint32_t kBasicColors[kBasicColorCount] = {
    0xFFFFFF, 0xE0E0E0, 0xC0C0C0, 0xA0A0A0, 0x808080, 0x606060, 0x404040, 0x000000,
    0xFF8080, 0xFFC080, 0xFFFF80, 0x80FF80, 0x80FFFF, 0x8080FF, 0xC080FF, 0xFF80FF,
    0xFF0000, 0xFF8000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0x8000FF, 0xFF00FF,
    0xC00000, 0xC06000, 0xC0C000, 0x00C000, 0x00C0C0, 0x0000C0, 0x6000C0, 0xC000C0,
    0x800000, 0x804000, 0x808000, 0x008000, 0x008080, 0x000080, 0x400080, 0x800080,
    0x400000, 0x402000, 0x404000, 0x004000, 0x004040, 0x000040, 0x200040, 0x400040,
};
constexpr int32_t kCellWidth = 22, kCellHeight = 18, kGridColumns = 8;

ColorRef fromRgb(uint32_t rgb) { return makeColorRef(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

std::string hexOf(ColorRef c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(c & 0xFF), unsigned(c >> 8 & 0xFF),
                  unsigned(c >> 16 & 0xFF));
    return text;
}

// A decimal channel 0..255 (more digits clamp); false when the text holds none.
bool parseChannel(const std::string& s, int32_t& out)
{
    if (s.empty() || s.size() > 3)
        return false;
    int32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = std::min(v, 255);
    return true;
}

bool parseHex(std::string s, ColorRef& out)
{
    if (!s.empty() && s[0] == '#')
        s.erase(0, 1);
    if (s.size() != 6)
        return false;
    uint32_t v = 0;
    for (char c : s) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                   ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                   ? c - 'A' + 10
                                                                     : -1;
        if (digit < 0)
            return false;
        v = v << 4 | uint32_t(digit);
    }
    out = fromRgb(v);
    return true;
}

void showColor(Dialog& d, WindowHandle except)
{
    d.filling = true;
    const uint32_t ids[] = {kColorRedField, kColorGreenField, kColorBlueField};
    for (int32_t i = 0; i < 3; ++i) {
        WindowHandle f = d.controls[ids[i]];
        if (f && f != except)
            setFieldText(f, std::to_string(d.current >> (8 * i) & 0xFF));
    }
    if (WindowHandle hex = d.controls[kColorHexField]; hex && hex != except)
        setFieldText(hex, hexOf(d.current));
    d.filling = false;
    for (uint32_t id : {kColorPreview, kColorBasicGrid, kColorCustomGrid})
        if (WindowHandle w = d.controls[id])
            invalidateRect(w, nullptr, true);
}

void colorFieldEdited(Dialog& d, WindowHandle field)
{
    if (d.filling)
        return;
    const std::string text = getWindowText(field);
    if (field == d.controls[kColorHexField]) {
        ColorRef c = 0;
        if (!parseHex(text, c))
            return;
        d.current = c;
    } else {
        const uint32_t ids[] = {kColorRedField, kColorGreenField, kColorBlueField};
        for (int32_t i = 0; i < 3; ++i) {
            if (field != d.controls[ids[i]])
                continue;
            int32_t v = 0;
            if (!parseChannel(text, v))
                return;
            d.current = (d.current & ~(ColorRef(0xFF) << (8 * i))) | ColorRef(v) << (8 * i);
        }
    }
    showColor(d, field);
}

void addCustomColor(Dialog& d)
{
    d.custom[d.customSlot] = d.current;
    d.customSlot = (d.customSlot + 1) % kCustomColorCount;
    if (WindowHandle w = d.controls[kColorCustomGrid])
        invalidateRect(w, nullptr, true);
}

int32_t gridCellAt(IPoint p)
{
    if (p.x < 1 || p.y < 1)
        return -1;
    const int32_t col = (p.x - 1) / kCellWidth, row = (p.y - 1) / kCellHeight;
    return col < kGridColumns ? row * kGridColumns + col : -1;
}

LResult swatchProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    Dialog* d = dialogOf(w);
    const uint32_t id = getControlId(w);
    switch (message) {
    case WM_PAINT: {
        PaintStruct ps;
        DeviceContext* dc = beginPaint(w, ps);
        if (!dc || !d)
            return 0;
        const IRect c = getClientRect(w);
        if (id == kColorPreview) {
            fill(*dc, c, d->current);
            sunken(*dc, c);
        } else {
            fill(*dc, c, getSysColor(COLOR_BTNFACE));
            const bool basic = id == kColorBasicGrid;
            const int32_t count = basic ? kBasicColorCount : kCustomColorCount;
            for (int32_t i = 0; i < count; ++i) {
                const IRect r = colorGridCellRect(i);
                const ColorRef colour = basic ? fromRgb(kBasicColors[i]) : d->custom[i];
                // The chosen colour's cell, and the custom slot that Add fills, are outlined.
                const bool marked = basic ? colour == d->current : i == d->customSlot;
                if (marked)
                    fill(*dc, {r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}, getSysColor(COLOR_WINDOWTEXT));
                sunken(*dc, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
                fill(*dc, r, colour);
            }
        }
        endPaint(w, ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        if (!d || id == kColorPreview)
            return 0;
        const int32_t cell = gridCellAt({int32_t(int16_t(lParam & 0xFFFF)), int32_t(int16_t(lParam >> 16 & 0xFFFF))});
        if (id == kColorBasicGrid && cell >= 0 && cell < kBasicColorCount) {
            d->current = fromRgb(kBasicColors[cell]);
        } else if (id == kColorCustomGrid && cell >= 0 && cell < kCustomColorCount) {
            d->current = d->custom[cell];
            d->customSlot = cell;
        } else {
            return 0;
        }
        showColor(*d, nullptr);
        return 0;
    }
    default:
        return defWindowProc(w, message, wParam, lParam);
    }
}

} // namespace

ColorRef basicColor(int32_t index)
{
    return index >= 0 && index < kBasicColorCount ? fromRgb(kBasicColors[index]) : 0;
}

ColorRef* processCustomColors()
{
    static ColorRef colours[kCustomColorCount] = {};
    return colours;
}

IRect colorGridCellRect(int32_t index)
{
    const int32_t col = index % kGridColumns, row = index / kGridColumns;
    const int32_t x = 1 + col * kCellWidth + 3, y = 1 + row * kCellHeight + 3;
    return {x, y, x + kCellWidth - 6, y + kCellHeight - 6};
}

bool chooseColor(ColorChooserSpec& spec)
{
    if (!interactive())
        return false;
    Dialog d;
    d.kind = Kind::Color;
    d.owner = spec.owner;
    d.color = &spec;
    d.current = (spec.flags & CC_RGBINIT) ? spec.color & 0xFFFFFF : 0;
    d.custom = spec.customColors ? spec.customColors : processCustomColors();
    const int32_t width = 330, height = 296;
    if (!makeDialog(d, "Color", width, height, false))
        return false;
    makeChild(d, kTextClass, "Basic colors:", {10, 8, 188, 22}, 0xFFFF);
    makeChild(d, kSwatchClass, "", {10, 24, 10 + 8 * kCellWidth + 2, 24 + 6 * kCellHeight + 2}, kColorBasicGrid);
    makeChild(d, kTextClass, "Custom colors:", {10, 140, 188, 154}, 0xFFFF);
    makeChild(d, kSwatchClass, "", {10, 156, 10 + 8 * kCellWidth + 2, 156 + 2 * kCellHeight + 2}, kColorCustomGrid);
    makeChild(d, kSwatchClass, "", {200, 24, 320, 84}, kColorPreview);
    const char* labels[] = {"Red:", "Green:", "Blue:", "Hex:"};
    const uint32_t ids[] = {kColorRedField, kColorGreenField, kColorBlueField, kColorHexField};
    WindowHandle first = nullptr;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t y = 94 + 26 * i;
        makeChild(d, kTextClass, labels[i], {200, y + 2, 248, y + 16}, 0xFFFF);
        WindowHandle f = makeChild(d, kFieldClass, "", {250, y - 2, 320, y + 20}, ids[i]);
        first = first ? first : f;
    }
    makeChild(d, kButtonClass, "Add to Custom Colors", {10, 206, 188, 230}, kAddCustomColor);
    makeChild(d, kButtonClass, "OK", {width - 166, height - 34, width - 90, height - 10}, IDOK, BS_DEFPUSHBUTTON);
    makeChild(d, kButtonClass, "Cancel", {width - 84, height - 34, width - 10, height - 10}, IDCANCEL);
    // The children of a swatch class have no control id of their own: keep it on the window.
    for (uint32_t id : {kColorBasicGrid, kColorCustomGrid, kColorPreview})
        setControlId(d.controls[id], id);
    showColor(d, nullptr);
    if (spec.hook && (spec.flags & CC_ENABLEHOOK))
        spec.hook(d.window, WM_INITDIALOG, 0, LParam(&spec));
    return runModal(d, first) == IDOK;
}

bool commonDialogsInteractive() { return interactive(); }

namespace detail {

IRect centredDialogRect(WindowHandle owner, int32_t width, int32_t height, uint32_t style)
{
    IRect area{0, 0, 1024, 768};
    for (const Monitor& m : getMonitors())
        if (m.primary)
            area = m.workArea;
    if (owner && isWindow(owner)) {
        // Where the user sees the owner: a hosted root counts from the host's
        // window, so its place comes from the screen, not its own rectangle.
        const WindowHandle top = getTopLevel(owner);
        const IPoint origin = clientToScreen(top, {0, 0});
        const IRect client = getClientRect(top);
        area = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    }
    const IRect outer = adjustWindowRect({0, 0, width, height}, style, false);
    const int32_t w = outer.right - outer.left, h = outer.bottom - outer.top;
    // Centred on the owner, slid onto its screen where that would leave it.
    const int32_t x = (area.left + area.right - w) / 2, y = (area.top + area.bottom - h) / 2;
    return slideOntoWorkArea({x, y, x + w, y + h});
}

bool runDialogLoop(WindowHandle dialog, const bool& done, const std::function<bool(const Message&)>& take,
                   const std::function<void()>& idle)
{
    while (!done) {
        Message m;
        if (!peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
            if (isTestMode() && nothingPending())
                return false;
            if (idle) {
                idle();
                waitMessage(20);
                continue;
            }
            if (!getMessage(m, nullptr, 0, 0)) {
                postQuitMessage(int32_t(m.wParam));
                return false;
            }
        } else if (m.message == WM_QUIT) {
            postQuitMessage(int32_t(m.wParam));
            return false;
        }
        if (!isWindow(dialog))
            return false;
        if (take && take(m))
            continue;
        translateMessage(m);
        dispatchMessage(m);
    }
    return true;
}

} // namespace detail

bool getOpenFileName(FileDialogSpec& spec) { return runFileDialog(spec, Kind::Open); }
bool getSaveFileName(FileDialogSpec& spec) { return runFileDialog(spec, Kind::Save); }

bool fileDialogSetControlText(WindowHandle dialog, uint32_t id, const std::string& s)
{
    Dialog* d = dialogOf(dialog);
    if (!d)
        return false;
    auto it = d->controls.find(id);
    if (it == d->controls.end())
        return false;
    setWindowText(it->second, s);
    invalidateRect(it->second, nullptr, true);
    return true;
}

bool fileDialogGetFilePath(WindowHandle dialog, std::string& out)
{
    Dialog* d = dialogOf(dialog);
    if (!d || d->kind == Kind::Folder)
        return false;
    // Nothing chosen yet: the folder itself.
    out = d->selectionText.empty() ? d->folder : joinPath(d->folder, d->selectionText);
    return true;
}

bool fileDialogGetFolderPath(WindowHandle dialog, std::string& out)
{
    Dialog* d = dialogOf(dialog);
    if (!d)
        return false;
    out = d->folder;
    return true;
}

WindowHandle fileDialogControl(WindowHandle dialog, uint32_t id)
{
    Dialog* d = dialogOf(dialog);
    if (!d)
        return nullptr;
    auto it = d->controls.find(id);
    return it == d->controls.end() ? nullptr : it->second;
}

WindowHandle fileDialogHookWindow(WindowHandle dialog)
{
    Dialog* d = dialogOf(dialog);
    return d ? d->hook : nullptr;
}

std::vector<FileFilter> fileDialogFilters(WindowHandle dialog, int32_t* chosen)
{
    Dialog* d = dialogOf(dialog);
    if (chosen)
        *chosen = d ? d->filter + 1 : 0;
    return d && d->spec ? d->spec->filters : std::vector<FileFilter>();
}

WindowHandle currentCommonDialog() { return openDialogs().empty() ? nullptr : openDialogs().back()->window; }

std::vector<std::string> commonDialogListRows(WindowHandle dialog)
{
    std::vector<std::string> out;
    if (Dialog* d = dialogOf(dialog))
        for (const Row& r : d->rows)
            out.push_back(r.name);
    return out;
}

IRect commonDialogListRowRect(WindowHandle dialog, int32_t row)
{
    Dialog* d = dialogOf(dialog);
    if (!d || !d->list || row < 0 || row >= int32_t(d->rows.size()))
        return {};
    ensureVisible(*d, row);
    invalidateRect(d->list, nullptr, true);
    const int32_t y = 1 + (row - d->top) * kRowHeight;
    return {2, y, listRowsRight(*d) - 2, y + kRowHeight};
}

// ---- folder browser ----

bool browseForFolder(BrowseSpec& spec)
{
    if (!interactive())
        return false;
    Dialog d;
    d.kind = Kind::Folder;
    d.browse = &spec;
    d.owner = spec.owner;
    if (!makeDialog(d, "Browse for Folder", 320, 388, false))
        return false;
    std::error_code ec;
    d.folder = fs::current_path(ec).string();
    if (ec || d.folder.empty())
        d.folder = "/";
    makeChild(d, kTextClass, spec.title, {10, 8, 310, 40}, 0x3742);
    // The folder the list shows, so the user knows where the chosen one lies.
    makeChild(d, kTextClass, "Look in:", {10, 46, 64, 62}, kLookInLabel);
    d.folderText = makeChild(d, kFieldClass, d.folder, {66, 44, 310, 64}, kFolderText, WS_DISABLED);
    d.list = makeChild(d, kListClass, "", {10, 72, 310, 338}, kFileList, WS_CLIPCHILDREN);
    makeListBar(d);
    makeChild(d, kButtonClass, "OK", {150, 350, 226, 374}, IDOK, BS_DEFPUSHBUTTON);
    makeChild(d, kButtonClass, "Cancel", {234, 350, 310, 374}, IDCANCEL);
    fillRows(d);
    d.browseSelected = d.folder;
    if (spec.callback)
        spec.callback(d.window, BFFM_INITIALIZED, 0, spec.data);
    return runModal(d, d.list) == IDOK;
}

bool browseSetSelection(WindowHandle browser, const std::string& path)
{
    Dialog* d = dialogOf(browser);
    if (!d || d->kind != Kind::Folder || !isFolderPath(path))
        return false;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    d->folder = p == "/" ? p : parentOf(p);
    fillRows(*d);
    showFolder(*d);
    if (p != "/") {
        const std::string name = nameOf(p);
        for (size_t i = 0; i < d->rows.size(); ++i)
            if (d->rows[i].name == name && d->rows[i].folder) {
                d->selected[i] = true;
                d->anchor = int32_t(i);
                ensureVisible(*d, int32_t(i));
            }
    }
    browseSelect(*d, p);
    return true;
}

std::string browseCurrentFolder(WindowHandle browser)
{
    Dialog* d = dialogOf(browser);
    return d ? d->folder : std::string();
}

std::string browseSelection(WindowHandle browser)
{
    Dialog* d = dialogOf(browser);
    return d ? d->browseSelected : std::string();
}

// ---- message box and prompt ----

int32_t messageBox(WindowHandle owner, const std::string& message, const std::string& caption, uint32_t type)
{
    const bool yesNo = (type & 0xF) == MB_YESNO;
    const bool okCancel = (type & 0xF) == MB_OKCANCEL;
    const int32_t first = yesNo ? IDYES : IDOK;
    if (!interactive()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
        return first;
    }
    Dialog d;
    d.kind = Kind::Message;
    d.owner = owner;
    d.defaultCommand = first;
    // The text's size decides the box's.
    int32_t lines = 1, widest = 0;
    {
        DeviceContext dc;
        dc.setFont(dialogFont());
        size_t start = 0;
        while (start <= message.size()) {
            size_t end = message.find('\n', start);
            if (end == std::string::npos)
                end = message.size();
            int32_t tw = 0, th = 0;
            dc.measureText(message.c_str() + start, int32_t(end - start), tw, th);
            widest = std::max(widest, tw);
            if (end < message.size())
                ++lines;
            start = end + 1;
        }
    }
    const int32_t width = std::max(220, std::min(900, widest + 76));
    const int32_t textHeight = std::max(32, lines * 14);
    const int32_t height = textHeight + 62;
    if (!makeDialog(d, caption, width, height, false))
        return first;
    const bool icon = (type & 0xF0) != 0;
    if (icon)
        makeChild(d, kIconClass,
                  (type & 0xF0) == MB_ICONERROR     ? "error"
                  : (type & 0xF0) == MB_ICONWARNING ? "warning"
                                                    : "information",
                  {14, 14, 46, 46}, 0x14);
    makeChild(d, kTextClass, message, {icon ? 56 : 14, 14, width - 10, 14 + textHeight}, 0xFFFF);
    WindowHandle focus = nullptr;
    const int32_t y = height - 36;
    if (yesNo || okCancel) {
        focus = makeChild(d, kButtonClass, yesNo ? "Yes" : "OK", {width / 2 - 84, y, width / 2 - 4, y + 24},
                          uint32_t(first), BS_DEFPUSHBUTTON);
        makeChild(d, kButtonClass, yesNo ? "No" : "Cancel", {width / 2 + 4, y, width / 2 + 84, y + 24},
                  yesNo ? IDNO : IDCANCEL);
    } else {
        focus = makeChild(d, kButtonClass, "OK", {width / 2 - 40, y, width / 2 + 40, y + 24}, IDOK, BS_DEFPUSHBUTTON);
    }
    const int32_t result = runModal(d, focus);
    // Closing the box answers its cancelling button: No for a question.
    return result == IDCANCEL && yesNo ? IDNO : result == IDCANCEL && !okCancel ? IDOK : result;
}

bool textPrompt(WindowHandle owner, const std::string& caption, const std::string& prompt, std::string& answer,
                bool password, std::string* leftInField)
{
    if (leftInField)
        *leftInField = answer;
    if (!interactive())
        return false;
    Dialog d;
    d.kind = Kind::Prompt;
    d.owner = owner;
    d.answer = &answer;
    d.leftInField = leftInField;
    const int32_t lines = 1 + int32_t(std::count(prompt.begin(), prompt.end(), '\n'));
    const int32_t promptHeight = lines * 14;
    const int32_t width = 340, height = promptHeight + 86;
    if (!makeDialog(d, caption, width, height, false))
        return false;
    if (owner && isWindow(owner)) {
        // Just below and right of the owner's corner, near what the user clicked.
        const IRect o = getWindowRect(owner);
        const IRect r = getWindowRect(d.window);
        moveWindow(d.window, {o.left + 20, o.top + 40, o.left + 20 + r.right - r.left, o.top + 40 + r.bottom - r.top});
    }
    makeChild(d, kTextClass, prompt, {10, 10, width - 10, 10 + promptHeight}, 0xFFFF);
    d.field = makeChild(d, kFieldClass, answer, {10, promptHeight + 18, width - 10, promptHeight + 40}, kFileNameField);
    fields()[d.field].password = password;
    makeChild(d, kButtonClass, "OK", {width - 172, height - 34, width - 92, height - 10}, IDOK, BS_DEFPUSHBUTTON);
    makeChild(d, kButtonClass, "Cancel", {width - 86, height - 34, width - 10, height - 10}, IDCANCEL);
    return runModal(d, d.field) == IDOK;
}

} // namespace platform
