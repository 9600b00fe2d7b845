#include "platform/gui/DialogBox.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/gui/Button.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/WindowSystem.h"

namespace platform {
namespace {

constexpr const char* kDialogClass = "TemplateDialog";
constexpr const char* kStaticClass = "TemplateStatic";
constexpr const char* kCheckClass = "TemplateCheck";
constexpr const char* kListClass = "TemplateList";
// Longest template text and most items a template may hold.
constexpr size_t kMaxTemplateSize = 1u << 20;
constexpr size_t kMaxItems = 1024;

struct Control
{
    DialogItemKind kind = DialogItemKind::LeftText;
    uint32_t id = 0;
    WindowHandle window = nullptr;
    bool checked = false;
    bool tabStop = false;
    // List boxes.
    std::vector<std::string> rows;
    int32_t selection = -1, top = 0, rowHeight = 16;
};

struct Dialog
{
    WindowHandle window = nullptr;
    DialogProc proc = nullptr;
    FontSpec font;
    std::vector<Control> controls; // template order
    bool done = false;
    intptr_t result = IDCANCEL;
    uint32_t defaultId = IDOK;
};

std::vector<Dialog*>& openDialogs()
{
    static std::vector<Dialog*> list;
    return list;
}

Dialog* dialogOf(WindowHandle w)
{
    for (Dialog* d : openDialogs())
        if (d->window == w)
            return d;
    return nullptr;
}

Control* controlOf(WindowHandle w)
{
    WindowHandle parent = getParent(w);
    if (Dialog* d = parent ? dialogOf(parent) : nullptr)
        for (Control& c : d->controls)
            if (c.window == w)
                return &c;
    return nullptr;
}

FontSpec fontOf(const DialogTemplate& t)
{
    FontSpec f;
    f.face = t.fontFace;
    // Points at 96 pixels per inch.
    f.height = -std::max(1, (t.fontPoints * 96 + 36) / 72);
    f.antialias = false;
    return f;
}

void notifyParent(WindowHandle control, uint32_t code)
{
    if (Control* c = controlOf(control))
        sendMessage(getParent(control), WM_COMMAND, WParam(c->id | code << 16), LParam(control));
}

// Lines break at '\n' and, where a line is wider than the rectangle, after the last space that fits.
void drawText(DeviceContext& dc, WindowHandle w, const IRect& r, const std::string& text, bool centred,
              const FontSpec& font)
{
    dc.setFont(font);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(getSysColor(isEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const int32_t room = r.right - r.left;
    auto widthOf = [&](size_t from, size_t to) {
        int32_t width = 0, height = 0;
        dc.measureText(text.data() + from, int32_t(to - from), width, height);
        return width;
    };
    int32_t lineHeight = 0, ignored = 0;
    dc.measureText("Ag", 2, ignored, lineHeight);
    lineHeight = lineHeight > 0 ? lineHeight : 13;
    int32_t y = r.top;
    size_t start = 0;
    while (start <= text.size() && y < r.bottom) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t cut = end;
        if (widthOf(start, end) > room) {
            size_t space = start;
            for (size_t i = start; i < end; ++i)
                if (text[i] == ' ' && widthOf(start, i) <= room)
                    space = i;
            if (space > start)
                cut = space;
        }
        const int32_t x = centred ? r.left + (room - widthOf(start, cut)) / 2 : r.left;
        dc.textOut(x, y, text.data() + start, int32_t(cut - start));
        y += lineHeight;
        start = cut == end ? end + 1 : cut + 1;
    }
}

const FontSpec& dialogFontOf(WindowHandle control)
{
    static const FontSpec fallback = buttonSystemFont();
    WindowHandle parent = getParent(control);
    Dialog* d = parent ? dialogOf(parent) : nullptr;
    return d ? d->font : fallback;
}

LResult staticProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_PAINT: {
        PaintStruct ps;
        if (DeviceContext* dc = beginPaint(w, ps)) {
            const IRect r = getClientRect(w);
            dc->fillRect(r, Brush{BrushStyle::Solid, getSysColor(COLOR_BTNFACE)});
            Control* c = controlOf(w);
            drawText(*dc, w, r, getWindowText(w), c && c->kind == DialogItemKind::CentredText, dialogFontOf(w));
            endPaint(w, ps);
        }
        return 0;
    }
    case WM_SETTEXT:
    case WM_ENABLE: {
        const LResult r = defWindowProc(w, message, wParam, lParam);
        invalidateRect(w, nullptr, true);
        return r;
    }
    default:
        return defWindowProc(w, message, wParam, lParam);
    }
}

bool isRadio(DialogItemKind k) { return k == DialogItemKind::Radio || k == DialogItemKind::AutoRadio; }

void paintCheck(WindowHandle w, DeviceContext& dc, const Control& c)
{
    const IRect r = getClientRect(w);
    const FontSpec& font = dialogFontOf(w);
    const std::string text = getWindowText(w);
    // A group box clips its siblings: the controls it frames stand in front of it.
    dc.fillRect(r, Brush{BrushStyle::Solid, getSysColor(COLOR_BTNFACE)});
    if (c.kind == DialogItemKind::GroupBox) {
        dc.setFont(font);
        int32_t tw = 0, th = 0;
        dc.measureText(text.data(), int32_t(text.size()), tw, th);
        const int32_t mid = th / 2;
        const IRect frame{r.left, r.top + mid, r.right, r.bottom};
        dc.setPen(Pen{PenStyle::Solid, 1, getSysColor(COLOR_BTNSHADOW)});
        dc.setBrush(Brush{BrushStyle::Null, 0});
        dc.rectangle(frame.left, frame.top, frame.right - 1, frame.bottom - 1);
        dc.setPen(Pen{PenStyle::Solid, 1, getSysColor(COLOR_BTNHIGHLIGHT)});
        dc.rectangle(frame.left + 1, frame.top + 1, frame.right, frame.bottom);
        if (!text.empty()) {
            dc.fillRect({r.left + 6, r.top, r.left + 10 + tw, r.top + th}, Brush{BrushStyle::Solid, getSysColor(COLOR_BTNFACE)});
            drawText(dc, w, {r.left + 8, r.top, r.right, r.top + th}, text, false, font);
        }
        return;
    }
    const int32_t box = 13;
    const int32_t top = (r.bottom - r.top - box) / 2;
    const IRect b{r.left, top, r.left + box, top + box};
    const ColorRef ink = getSysColor(isEnabled(w) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    dc.setPen(Pen{PenStyle::Solid, 1, getSysColor(COLOR_BTNSHADOW)});
    dc.setBrush(Brush{BrushStyle::Solid, getSysColor(isEnabled(w) ? COLOR_WINDOW : COLOR_BTNFACE)});
    if (isRadio(c.kind)) {
        dc.ellipse(b.left, b.top, b.right, b.bottom);
        if (c.checked)
            dc.fillRect({b.left + 4, b.top + 4, b.right - 4, b.bottom - 4}, Brush{BrushStyle::Solid, ink});
    } else {
        dc.rectangle(b.left, b.top, b.right, b.bottom);
        if (c.checked) {
            dc.setPen(Pen{PenStyle::Solid, 1, ink});
            for (int32_t i = 0; i < 2; ++i) {
                dc.moveTo(b.left + 3, b.top + 5 + i);
                dc.lineTo(b.left + 5, b.top + 7 + i);
                dc.lineTo(b.left + 10, b.top + 2 + i);
            }
        }
    }
    drawText(dc, w, {b.right + 4, top - 1, r.right, r.bottom}, text, false, font);
    if (getFocus() == w)
        drawFocusRect(dc, {b.right + 2, top - 1, r.right, top + box + 1});
}

void setCheck(WindowHandle w, Control& c, bool on)
{
    if (c.checked == on)
        return;
    c.checked = on;
    invalidateRect(w, nullptr, true);
}

void clickCheck(WindowHandle w, Control& c)
{
    if (c.kind == DialogItemKind::AutoCheckBox)
        setCheck(w, c, !c.checked);
    else if (c.kind == DialogItemKind::AutoRadio)
        checkDialogButton(getParent(w), c.id, true);
    notifyParent(w, BN_CLICKED);
}

LResult checkProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    Control* c = controlOf(w);
    if (!c)
        return defWindowProc(w, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PaintStruct ps;
        if (DeviceContext* dc = beginPaint(w, ps)) {
            paintCheck(w, *dc, *c);
            endPaint(w, ps);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (c->kind != DialogItemKind::GroupBox) {
            setFocus(w);
            setCapture(w);
        }
        return 0;
    case WM_LBUTTONUP:
        if (getCapture() == w) {
            releaseCapture();
            if (inside(getClientRect(w), {loWord(lParam), hiWord(lParam)}))
                clickCheck(w, *c);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == WParam(VK_SPACE) && c->kind != DialogItemKind::GroupBox)
            clickCheck(w, *c);
        return 0;
    case BM_GETCHECK:
        return c->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        setCheck(w, *c, wParam == BST_CHECKED);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT: {
        const LResult r = defWindowProc(w, message, wParam, lParam);
        invalidateRect(w, nullptr, true);
        return r;
    }
    default:
        return defWindowProc(w, message, wParam, lParam);
    }
}

// ---- the owner-drawn list box ----

IRect rowRect(WindowHandle w, const Control& c, int32_t row)
{
    const IRect client = getClientRect(w);
    const int32_t y = (row - c.top) * c.rowHeight;
    return {client.left, y, client.right, y + c.rowHeight};
}

int32_t visibleRows(WindowHandle w, const Control& c)
{
    return std::max(1, (getClientRect(w).bottom) / std::max(1, c.rowHeight));
}

void ensureVisible(WindowHandle w, Control& c, int32_t row)
{
    const int32_t rows = visibleRows(w, c);
    const int32_t top = row < c.top ? row : (row >= c.top + rows ? row - rows + 1 : c.top);
    if (top != c.top) {
        c.top = std::max(0, top);
        invalidateRect(w, nullptr, true);
    }
}

void selectRow(WindowHandle w, Control& c, int32_t row)
{
    if (row < -1 || row >= int32_t(c.rows.size()))
        row = -1;
    if (row == c.selection)
        return;
    if (c.selection >= 0) {
        const IRect old = rowRect(w, c, c.selection);
        invalidateRect(w, &old, false);
    }
    c.selection = row;
    if (row >= 0) {
        const IRect now = rowRect(w, c, row);
        invalidateRect(w, &now, false);
        ensureVisible(w, c, row);
    }
}

void paintList(WindowHandle w, DeviceContext& dc, const Control& c)
{
    const IRect client = getClientRect(w);
    dc.fillRect(client, Brush{BrushStyle::Solid, getSysColor(COLOR_WINDOW)});
    WindowHandle dialog = getParent(w);
    const bool focused = getFocus() == w;
    for (int32_t row = c.top; row < int32_t(c.rows.size()); ++row) {
        const IRect r = rowRect(w, c, row);
        if (r.top >= client.bottom)
            break;
        ListDrawItem item;
        item.controlId = c.id;
        item.item = row;
        item.action = ODA_DRAWENTIRE;
        item.state = (row == c.selection ? ODS_SELECTED : 0) | (isEnabled(w) ? 0 : ODS_DISABLED) |
                     (focused && row == c.selection ? ODS_FOCUS : 0);
        item.list = w;
        item.dc = &dc;
        item.rect = r;
        sendMessage(dialog, WM_DRAWITEM, WParam(c.id), LParam(&item));
    }
}

LResult listProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    Control* c = controlOf(w);
    if (!c)
        return defWindowProc(w, message, wParam, lParam);
    const int32_t count = int32_t(c->rows.size());
    switch (message) {
    case WM_PAINT: {
        PaintStruct ps;
        if (DeviceContext* dc = beginPaint(w, ps)) {
            paintList(w, *dc, *c);
            endPaint(w, ps);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (getFocus() != w)
            setFocus(w);
        const int32_t y = hiWord(lParam);
        const int32_t row = y < 0 ? -1 : c->top + y / std::max(1, c->rowHeight);
        if (row >= 0 && row < count) {
            selectRow(w, *c, row);
            notifyParent(w, message == WM_LBUTTONDBLCLK ? LBN_DBLCLK : LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const int32_t notches = hiWord(LParam(wParam)) / 120;
        const int32_t top = std::clamp(c->top - notches * 3, 0, std::max(0, count - visibleRows(w, *c)));
        if (top != c->top) {
            c->top = top;
            invalidateRect(w, nullptr, true);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        int32_t row = c->selection;
        if (wParam == WParam(VK_UP))
            row = std::max(0, row - 1);
        else if (wParam == WParam(VK_DOWN))
            row = std::min(count - 1, row + 1);
        else if (wParam == WParam(VK_HOME))
            row = 0;
        else if (wParam == WParam(VK_END))
            row = count - 1;
        else
            return 0;
        if (row != c->selection && row >= 0) {
            selectRow(w, *c, row);
            notifyParent(w, LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (c->selection >= 0) {
            const IRect r = rowRect(w, *c, c->selection);
            invalidateRect(w, &r, false);
        }
        notifyParent(w, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        invalidateRect(w, nullptr, true);
        return 0;
    case LB_ADDSTRING:
        c->rows.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        invalidateRect(w, nullptr, true);
        return count;
    case LB_RESETCONTENT:
        c->rows.clear();
        c->selection = -1;
        c->top = 0;
        invalidateRect(w, nullptr, true);
        return 0;
    case LB_SETCURSEL:
        selectRow(w, *c, int32_t(intptr_t(wParam)));
        return c->selection < 0 && intptr_t(wParam) != -1 ? LB_ERR : c->selection;
    case LB_GETCURSEL:
        return c->selection;
    case LB_GETCOUNT:
        return count;
    case LB_GETTOPINDEX:
        return c->top;
    case LB_GETTEXT: {
        // lParam: a std::string* (no fixed buffer to overrun).
        const int32_t row = int32_t(intptr_t(wParam));
        if (row < 0 || row >= count || !lParam)
            return LB_ERR;
        *reinterpret_cast<std::string*>(lParam) = c->rows[size_t(row)];
        return LResult(c->rows[size_t(row)].size());
    }
    case LB_GETITEMRECT: {
        const int32_t row = int32_t(intptr_t(wParam));
        if (row < 0 || row >= count || !lParam)
            return LB_ERR;
        *reinterpret_cast<IRect*>(lParam) = rowRect(w, *c, row);
        return 1;
    }
    case LB_SETITEMHEIGHT:
        c->rowHeight = std::clamp(int32_t(lParam & 0xFFFF), 1, 255);
        invalidateRect(w, nullptr, true);
        return 0;
    case LB_GETITEMHEIGHT:
        return c->rowHeight;
    default:
        return defWindowProc(w, message, wParam, lParam);
    }
}

// ---- the dialog window ----

void finish(Dialog& d, intptr_t result)
{
    if (!d.done) {
        d.result = result;
        d.done = true;
    }
}

LResult dialogWindowProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    Dialog* d = dialogOf(w);
    if (d && d->proc && message != WM_INITDIALOG) {
        const intptr_t handled = d->proc(w, message, wParam, lParam);
        if (handled)
            return handled;
    }
    switch (message) {
    case WM_CLOSE:
        sendMessage(w, WM_COMMAND, WParam(IDCANCEL), 0);
        return 0;
    case WM_ERASEBKGND:
        if (auto* dc = reinterpret_cast<DeviceContext*>(wParam)) {
            dc->fillRect(getClientRect(w), Brush{BrushStyle::Solid, getSysColor(COLOR_BTNFACE)});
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
    registerClass({kDialogClass, dialogWindowProc, 0, getSysColor(COLOR_BTNFACE)});
    registerClass({kStaticClass, staticProc, 0, 0xFFFFFFFF});
    registerClass({kCheckClass, checkProc, 0, 0xFFFFFFFF});
    registerClass({kListClass, listProc, CS_DBLCLKS, 0xFFFFFFFF});
}

const char* classOf(DialogItemKind kind)
{
    switch (kind) {
    case DialogItemKind::LeftText:
    case DialogItemKind::CentredText:
        return kStaticClass;
    case DialogItemKind::PushButton:
    case DialogItemKind::DefPushButton:
        return kButtonClass;
    case DialogItemKind::Edit:
        return kEditClass;
    case DialogItemKind::ListBox:
        return kListClass;
    default:
        return kCheckClass;
    }
}

bool makeControls(Dialog& d, const DialogTemplate& t)
{
    d.controls.reserve(t.items.size());
    for (const DialogItem& item : t.items) {
        uint32_t style = WS_CHILD | (item.hidden ? 0 : WS_VISIBLE) | (item.disabled ? WS_DISABLED : 0);
        uint32_t exStyle = 0;
        if (item.kind == DialogItemKind::DefPushButton)
            style |= BS_DEFPUSHBUTTON;
        if (item.kind == DialogItemKind::Edit) {
            style |= (item.number ? ES_NUMBER : 0) | (item.autoHScroll ? ES_AUTOHSCROLL : 0);
            exStyle |= item.border ? WS_EX_CLIENTEDGE : 0;
        }
        if (item.kind == DialogItemKind::GroupBox)
            style |= WS_CLIPSIBLINGS;
        if (item.kind == DialogItemKind::ListBox && item.border)
            style |= WS_BORDER;
        // Registered before the window, so its messages during creation find it.
        Control made;
        made.kind = item.kind;
        made.id = item.id;
        d.controls.push_back(made);
        const IRect r = dialogUnitsToPixels(t, item.x, item.y, item.cx, item.cy);
        const bool ownText = item.kind != DialogItemKind::ListBox;
        WindowHandle c = createWindow(classOf(item.kind), ownText ? item.text : std::string(), style, exStyle, r,
                                      d.window);
        if (!c)
            return false;
        Control& control = d.controls.back();
        control.window = c;
        control.tabStop = item.tabStop;
        if (item.kind == DialogItemKind::PushButton || item.kind == DialogItemKind::DefPushButton ||
            item.kind == DialogItemKind::Edit)
            setControlId(c, item.id);
        if (item.kind == DialogItemKind::PushButton || item.kind == DialogItemKind::DefPushButton ||
            item.kind == DialogItemKind::Edit)
            sendMessage(c, WM_SETFONT, WParam(&d.font), 0);
        if (item.kind == DialogItemKind::DefPushButton)
            d.defaultId = item.id;
        if (item.kind == DialogItemKind::ListBox)
            control.rowHeight = std::max(1, dialogBaseUnits(t).y + 3);
    }
    // Group boxes stand behind the controls they frame: those draw and take clicks over them.
    for (const Control& c : d.controls)
        if (c.kind != DialogItemKind::GroupBox)
            bringToTop(c.window);
    return true;
}

bool tabbable(const Control& c)
{
    return c.tabStop && c.window && isVisible(c.window) && isEnabled(c.window);
}

void moveFocus(Dialog& d, bool backwards)
{
    const int32_t n = int32_t(d.controls.size());
    if (n == 0)
        return;
    int32_t at = -1;
    WindowHandle focus = getFocus();
    for (int32_t i = 0; i < n; ++i)
        if (d.controls[size_t(i)].window == focus)
            at = i;
    for (int32_t step = 1; step <= n; ++step) {
        const int32_t i = ((at < 0 ? (backwards ? 0 : -1) : at) + (backwards ? -step : step) % n + 2 * n) % n;
        if (tabbable(d.controls[size_t(i)])) {
            setFocus(d.controls[size_t(i)].window);
            if (d.controls[size_t(i)].kind == DialogItemKind::Edit)
                sendMessage(d.controls[size_t(i)].window, EM_SETSEL, 0, -1);
            return;
        }
    }
}

// Keys the dialog takes before its controls: answers true when it took one.
bool dialogKey(Dialog& d, const Message& m)
{
    if (m.message != WM_KEYDOWN)
        return false;
    switch (m.wParam) {
    case WParam(VK_TAB):
        moveFocus(d, getKeyState(VK_SHIFT) < 0);
        return true;
    case WParam(VK_ESCAPE):
        sendMessage(d.window, WM_COMMAND, WParam(IDCANCEL), 0);
        return true;
    case WParam(VK_RETURN): {
        uint32_t id = d.defaultId;
        for (const Control& c : d.controls)
            if (c.window == m.window &&
                (c.kind == DialogItemKind::PushButton || c.kind == DialogItemKind::DefPushButton))
                id = c.id;
        WindowHandle button = getDialogItem(d.window, id);
        sendMessage(d.window, WM_COMMAND, WParam(id), LParam(button));
        return true;
    }
    case WParam(VK_F1):
        sendMessage(d.window, WM_HELP, 0, 0);
        return true;
    default:
        return false;
    }
}

void writeHeadless(const DialogTemplate& t)
{
    std::string text = t.caption;
    for (const DialogItem& item : t.items)
        if ((item.kind == DialogItemKind::LeftText || item.kind == DialogItemKind::CentredText) && !item.text.empty())
            text += "\n" + item.text;
    std::fprintf(stderr, "%s\n", text.c_str());
}

IRect placement(const DialogTemplate& t, const DialogRun& run, uint32_t style)
{
    const IRect client = dialogUnitsToPixels(t, 0, 0, t.cx, t.cy);
    return detail::centredDialogRect(run.owner, client.right, client.bottom, style);
}

// Kept by the window: the hint is written again whenever it is mapped.
void markTransient(WindowHandle dialog, uintptr_t foreign)
{
    if (!foreign || !isWindow(dialog))
        return;
    dialog->foreignOwner = foreign;
    detail::xb::updateTransient(dialog);
}

// Template parsing.

struct Reader
{
    const char* p;
    const char* end;
    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r'))
            ++p;
    }
    bool atLineEnd()
    {
        skipSpace();
        return p >= end || *p == '\n' || *p == '#';
    }
    bool word(std::string& out)
    {
        skipSpace();
        out.clear();
        while (p < end && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != '"')
            out += *p++;
        return !out.empty();
    }
    bool number(int32_t& out)
    {
        std::string w;
        if (!word(w) || w.size() > 10)
            return false;
        char* stop = nullptr;
        const long v = std::strtol(w.c_str(), &stop, 10);
        if (*stop || v < -32768 || v > 65535)
            return false;
        out = int32_t(v);
        return true;
    }
    bool quoted(std::string& out)
    {
        skipSpace();
        out.clear();
        if (p >= end || *p != '"')
            return false;
        ++p;
        while (p < end && *p != '"' && *p != '\n') {
            if (*p == '\\' && p + 1 < end && (p[1] == '"' || p[1] == '\\' || p[1] == 'n')) {
                out += p[1] == 'n' ? '\n' : p[1];
                p += 2;
            } else
                out += *p++;
        }
        if (p >= end || *p != '"')
            return false;
        ++p;
        return true;
    }
    void nextLine()
    {
        while (p < end && *p != '\n')
            ++p;
        if (p < end)
            ++p;
    }
};

bool kindOf(const std::string& name, DialogItemKind& kind)
{
    static const std::pair<const char*, DialogItemKind> kinds[] = {
        {"LTEXT", DialogItemKind::LeftText},         {"CTEXT", DialogItemKind::CentredText},
        {"GROUPBOX", DialogItemKind::GroupBox},      {"CHECKBOX", DialogItemKind::CheckBox},
        {"AUTOCHECKBOX", DialogItemKind::AutoCheckBox}, {"RADIOBUTTON", DialogItemKind::Radio},
        {"AUTORADIOBUTTON", DialogItemKind::AutoRadio}, {"PUSHBUTTON", DialogItemKind::PushButton},
        {"DEFPUSHBUTTON", DialogItemKind::DefPushButton}, {"EDITTEXT", DialogItemKind::Edit},
        {"LISTBOX", DialogItemKind::ListBox}};
    for (const auto& k : kinds)
        if (name == k.first) {
            kind = k.second;
            return true;
        }
    return false;
}

bool applyFlag(const std::string& flag, DialogItem& item)
{
    static const std::pair<const char*, bool DialogItem::*> flags[] = {
        {"DISABLED", &DialogItem::disabled}, {"HIDDEN", &DialogItem::hidden},   {"TABSTOP", &DialogItem::tabStop},
        {"GROUP", &DialogItem::group},       {"NUMBER", &DialogItem::number},   {"AUTOHSCROLL", &DialogItem::autoHScroll},
        {"BORDER", &DialogItem::border}};
    for (const auto& f : flags)
        if (flag == f.first) {
            item.*(f.second) = true;
            return true;
        }
    return false;
}

} // namespace

bool parseDialogTemplate(const char* text, size_t size, DialogTemplate& out, std::string* error)
{
    out = DialogTemplate{};
    if (!text || size > kMaxTemplateSize) {
        if (error)
            *error = "no template";
        return false;
    }
    Reader r{text, text + size};
    bool haveDialog = false;
    for (int32_t line = 1; r.p < r.end; ++line, r.nextLine()) {
        auto fail = [&](const char* what) {
            if (error)
                *error = "line " + std::to_string(line) + ": " + what;
            return false;
        };
        if (r.atLineEnd())
            continue;
        std::string keyword;
        if (!r.word(keyword))
            return fail("a keyword is missing");
        if (keyword == "DIALOG") {
            if (!r.number(out.x) || !r.number(out.y) || !r.number(out.cx) || !r.number(out.cy) ||
                !r.quoted(out.caption))
                return fail("DIALOG needs x, y, width, height and a caption");
            std::string flag;
            if (!r.atLineEnd()) {
                if (!r.word(flag) || flag != "NOCAPTION")
                    return fail("unknown flag");
                out.titleBar = false;
            }
            haveDialog = true;
        } else if (keyword == "FONT") {
            if (!r.number(out.fontPoints) || out.fontPoints <= 0 || out.fontPoints > 72 || !r.quoted(out.fontFace))
                return fail("FONT needs a size and a face");
        } else {
            DialogItem item;
            if (!kindOf(keyword, item.kind))
                return fail("unknown kind");
            int32_t id = 0;
            if (!r.number(id) || id < 0 || !r.number(item.x) || !r.number(item.y) || !r.number(item.cx) ||
                !r.number(item.cy) || !r.quoted(item.text))
                return fail("a control needs id, x, y, width, height and a text");
            item.id = uint32_t(id);
            while (!r.atLineEnd()) {
                std::string flag;
                if (!r.word(flag) || !applyFlag(flag, item))
                    return fail("unknown flag");
            }
            if (out.items.size() >= kMaxItems)
                return fail("too many controls");
            out.items.push_back(std::move(item));
        }
        if (!r.atLineEnd())
            return fail("unexpected text at the end");
    }
    if (!haveDialog) {
        if (error)
            *error = "no DIALOG line";
        return false;
    }
    return true;
}

bool loadDialogTemplate(ModuleHandle module, uint32_t id, uint16_t language, DialogTemplate& out)
{
    for (uint16_t lang : {language, kDialogDefaultLanguage}) {
        const std::string name = std::to_string(id) + "." + std::to_string(lang);
        std::vector<uint8_t> bytes;
        if (readResource(module, ResourceName("DIALOG"), ResourceName(name.c_str()), bytes))
            return parseDialogTemplate(reinterpret_cast<const char*>(bytes.data()), bytes.size(), out);
        if (lang == kDialogDefaultLanguage)
            break;
    }
    return false;
}

IPoint dialogBaseUnits(const DialogTemplate& dialog)
{
    Bitmap scratch(1, 1);
    DeviceContext dc(&scratch);
    dc.setFont(fontOf(dialog));
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int32_t width = 0, height = 0;
    if (!dc.measureText(kLetters, 52, width, height) || width <= 0)
        return {6, 13};
    TextMetrics tm;
    if (dc.getTextMetrics(tm) && tm.height > 0)
        height = tm.height;
    return {(width / 26 + 1) / 2, std::max(1, height)};
}

IRect dialogUnitsToPixels(const DialogTemplate& dialog, int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    const IPoint base = dialogBaseUnits(dialog);
    const int32_t left = x * base.x / 4, top = y * base.y / 8;
    return {left, top, left + cx * base.x / 4, top + cy * base.y / 8};
}

bool templateDialogsInteractive() { return commonDialogsInteractive(); }

bool templateDialogOpen() { return !openDialogs().empty(); }

intptr_t runDialog(const DialogTemplate& t, DialogProc proc, const DialogRun& run)
{
    if (!templateDialogsInteractive()) {
        writeHeadless(t);
        return IDCANCEL;
    }
    registerClasses();
    Dialog d;
    d.proc = proc;
    d.font = fontOf(t);
    // A dialog without a caption is an in-place editor: a bare pop-up that no
    // window manager frames or places (its edit control draws the border).
    const uint32_t style = WS_POPUP | WS_CLIPCHILDREN | (t.titleBar ? WS_CAPTION | WS_SYSMENU : 0);
    WindowHandle owner = run.owner && isWindow(run.owner) ? getTopLevel(run.owner) : nullptr;
    d.window = createWindow(kDialogClass, t.caption, style, 0, placement(t, run, style), owner);
    if (!d.window)
        return -1;
    openDialogs().push_back(&d);
    auto close = [&] {
        auto& list = openDialogs();
        if (isWindow(d.window))
            destroyWindow(d.window);
        list.erase(std::remove(list.begin(), list.end(), &d), list.end());
    };
    if (!makeControls(d, t)) {
        close();
        return -1;
    }
    markTransient(d.window, run.foreignOwner);
    const bool disabled = owner && isEnabled(owner) && !run.pressOutsideCommand;
    if (disabled)
        enableWindow(owner, false);
    const intptr_t focusDefault = proc ? proc(d.window, WM_INITDIALOG, 0, run.initParam) : 1;
    if (!d.done) {
        keepAboveOurTopmost(d.window);
        showWindow(d.window, SW_SHOW);
        setActiveWindow(d.window);
        if (focusDefault)
            moveFocus(d, false);
        updateWindow(d.window);
    }
    const bool ended = detail::runDialogLoop(
        d.window, d.done,
        [&](const Message& m) {
            if (m.window && getTopLevel(m.window) == d.window && dialogKey(d, m))
                return true;
            if (run.pressOutsideCommand && m.window && getTopLevel(m.window) != d.window &&
                (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
                 m.message == WM_NCLBUTTONDOWN)) {
                sendMessage(d.window, WM_COMMAND, WParam(run.pressOutsideCommand), 0);
                return true;
            }
            return false;
        },
        run.idle);
    if (!ended)
        finish(d, IDCANCEL);
    if (disabled && isWindow(owner))
        enableWindow(owner, true);
    const intptr_t result = d.result;
    // The host drops what the user did to its windows while we show; it is
    // told before the window goes, so whatever comes once the user sees it
    // gone is the host's again. The round trip makes that hold for what
    // follows the return too.
    detail::xb::tellModalEnded(run.foreignOwner);
    close();
    if (run.foreignOwner)
        detail::xb::sync();
    if (owner && isWindow(owner))
        setActiveWindow(owner);
    return result;
}

bool endDialog(WindowHandle dialog, intptr_t result)
{
    Dialog* d = dialogOf(dialog);
    if (!d)
        return false;
    finish(*d, result);
    return true;
}

WindowHandle getDialogItem(WindowHandle dialog, uint32_t id)
{
    if (Dialog* d = dialogOf(dialog))
        for (const Control& c : d->controls)
            if (c.id == id && c.window)
                return c.window;
    return nullptr;
}

uint32_t getDialogItemId(WindowHandle control)
{
    const Control* c = controlOf(control);
    return c ? c->id : 0;
}

bool setDialogItemText(WindowHandle dialog, uint32_t id, const std::string& text)
{
    WindowHandle c = getDialogItem(dialog, id);
    if (!c)
        return false;
    setWindowText(c, text);
    return true;
}

std::string getDialogItemText(WindowHandle dialog, uint32_t id)
{
    WindowHandle c = getDialogItem(dialog, id);
    return c ? getWindowText(c) : std::string();
}

bool enableDialogItem(WindowHandle dialog, uint32_t id, bool enable)
{
    WindowHandle c = getDialogItem(dialog, id);
    if (!c)
        return false;
    enableWindow(c, enable);
    return true;
}

bool checkDialogButton(WindowHandle dialog, uint32_t id, bool checked)
{
    Dialog* d = dialogOf(dialog);
    if (!d)
        return false;
    for (size_t i = 0; i < d->controls.size(); ++i) {
        Control& c = d->controls[i];
        if (c.id != id || !c.window)
            continue;
        setCheck(c.window, c, checked);
        // An automatic radio button clears the others of its run of radio buttons.
        if (checked && c.kind == DialogItemKind::AutoRadio)
            for (size_t j = 0; j < d->controls.size(); ++j) {
                Control& o = d->controls[j];
                const size_t lo = std::min(i, j), hi = std::max(i, j);
                bool sameRun = j != i;
                for (size_t k = lo; k <= hi && sameRun; ++k)
                    sameRun = isRadio(d->controls[k].kind);
                if (sameRun)
                    setCheck(o.window, o, false);
            }
        return true;
    }
    return false;
}

bool isDialogButtonChecked(WindowHandle dialog, uint32_t id)
{
    WindowHandle c = getDialogItem(dialog, id);
    return c && sendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool checkRadioButton(WindowHandle dialog, uint32_t first, uint32_t last, uint32_t id)
{
    if (!dialogOf(dialog))
        return false;
    for (uint32_t i = first; i <= last; ++i)
        if (WindowHandle c = getDialogItem(dialog, i))
            sendMessage(c, BM_SETCHECK, i == id ? BST_CHECKED : BST_UNCHECKED, 0);
    return true;
}

void closeDisplayConnection()
{
    detail::xb::disconnect();
    // Nothing of the window system is left once its connection went.
    if (!detail::xb::connected())
        detail::closeWakeDescriptor();
}

void releaseDisplayErrorHandler() { detail::xb::releaseErrorHandler(); }

} // namespace platform
