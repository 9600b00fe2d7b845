/*
 * Keeps menus as item lists, runs pop-ups and menu bars in their own message loops, and shows
 * tooltips. A menu handle is looked up in a live set before it is used. trackPopupMenu holds a
 * stack of open levels; its mouse and key handlers end the loop by setting a result and a done
 * flag in the shared tracking state. runBar walks the titles of a strip window above the frame's
 * client area, calls trackPopupMenu for an opened title and reads from the bar session where to go
 * next. Tooltips are driven by relayed mouse messages and one timer per tip. windowGone drops what
 * was kept for a destroyed window.
 */
#include "platform/gui/Menu.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/gui/Keys.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/WindowSystem.h"

namespace platform {

// The object behind a menu handle. Once a menu sits in another's items as a submenu, destroying
// the outer menu destroys it too.
struct MenuObject
{
    std::vector<MenuItemInfo> items;
};

namespace {

// Holds the menus made by createPopupMenu and not yet destroyed. Lookup compares pointer values
// without following them, so a stale handle can be tested. The static inside the function is built
// on first use, which makes it independent of the initialization order of other globals.
std::unordered_set<MenuObject*>& liveMenus()
{
    static std::unordered_set<MenuObject*> s;
    return s;
}

constexpr const char* kMenuClass = "#menu";
constexpr const char* kTipClass = "#tooltip";

// Menus follow the system colours; frame and separator keep their own greys.
constexpr ColorRef kMenuFrame = makeColorRef(150, 150, 150), kSeparator = makeColorRef(200, 200, 200);
// All in pixels. The check column lies left of the label, the arrow column right of the key text,
// and the key gap appears only when some entry has key text.
constexpr int32_t kCheckColumn = 20, kArrowColumn = 20, kKeyGap = 24, kSeparatorHeight = 9, kBorder = 2;

// Shared by the measuring context and the painting code. Both must use the same font, or the
// widths computed in layout would not fit the text drawn.
FontSpec menuFont()
{
    FontSpec f;
    f.face = "Arial";
    f.height = -12;
    return f;
}

// One measuring context for every menu: entries cost no new context.
DeviceContext& measuringContext()
{
    // Nothing is drawn on this bitmap; it merely gives the context a target. It is declared before
    // the context so that it is built first and, as statics are destroyed in reverse, outlives it.
    static Bitmap bitmap(1, 1);
    static DeviceContext dc(&bitmap);
    static bool ready = false;
    if (!ready) {
        dc.setFont(menuFont());
        ready = true;
    }
    return dc;
}

int32_t entryHeight()
{
    // Computed once and kept: line height plus leading plus 6 pixels of padding, at least 16. A
    // font 15 high without leading gives 21; one 8 high gives 14 and is raised to 16.
    static int32_t h = [] {
        TextMetrics tm;
        measuringContext().getTextMetrics(tm);
        return std::max<int32_t>(tm.height + tm.externalLeading + 6, 16);
    }();
    return h;
}

// The label without mnemonic marks, the key text after a tab, and the mnemonic character.
struct Label
{
    std::string text, keys;
    char mnemonic = 0;
    size_t mnemonicAt = std::string::npos; // its byte offset in text
};

// "&Close\tAlt+F4" gives text "Close", keys "Alt+F4", mnemonic 'c' at offset 0; "Mi&nimize" gives
// "Minimize" with 'n' at offset 2. A doubled mark yields one literal '&'. Layout, painting and key
// handling all parse the raw text again, so nothing has to be kept in step when an item's text
// changes.
Label parseLabel(const std::string& raw)
{
    Label l;
    std::string& out = l.text;
    size_t tab = raw.find('\t');
    // Without a tab the position is npos, and substr then takes the whole string.
    std::string head = raw.substr(0, tab);
    if (tab != std::string::npos)
        l.keys = raw.substr(tab + 1);
    for (size_t i = 0; i < head.size(); ++i) {
        // A mark at the very end has no character to mark, so it falls through and stays in the
        // text as a plain '&'.
        if (head[i] == '&' && i + 1 < head.size()) {
            ++i;
            // The first mark wins; later ones are dropped from the text without changing the
            // mnemonic.
            if (head[i] != '&' && !l.mnemonic) {
                // The cast matters because tolower is undefined for negative char values, which
                // bytes of a UTF-8 sequence can be. Such a byte may be stored here but matches no
                // key, since the lookups accept characters up to 0x7F.
                l.mnemonic = char(std::tolower(static_cast<unsigned char>(head[i])));
                l.mnemonicAt = out.size();
            }
        }
        out += head[i];
    }
    return l;
}

// Measures in the menu font, whatever context the text is later drawn on. Empty text is 0 wide,
// which layout relies on to leave out the key column.
int32_t textWidth(const std::string& s)
{
    if (s.empty())
        return 0;
    int32_t w = 0, h = 0;
    measuringContext().measureText(s.data(), int32_t(s.size()), w, h);
    return w;
}

bool selectable(const MenuItemInfo& item) { return !item.separator; }
bool enabled(const MenuItemInfo& item) { return (item.state & MFS_GRAYED) == 0; }

// The work area of the monitor containing the point, else that of the first monitor. With no
// monitors at all it is a square of 32768 pixels, so that placement still has bounds to work with.
IRect screenArea(IPoint p)
{
    std::vector<Monitor> monitors = getMonitors();
    for (const Monitor& m : monitors)
        if (inside(m.rect, p))
            return m.workArea;
    if (!monitors.empty())
        return monitors.front().workArea;
    return {0, 0, 1 << 15, 1 << 15};
}

// ---- tracking ---------------------------------------------------------------------

struct Level
{
    // Borrowed: closing a level destroys its window and leaves the menu alone.
    MenuObject* menu = nullptr;
    WindowHandle window = nullptr;
    // Null when the owner was no window at opening; owner-drawn entries are then measured and
    // drawn as text.
    WindowHandle owner = nullptr; // asked to measure and draw owner-drawn entries
    std::vector<IRect> rects; // per entry, client coordinates
    // Index into the menu's items, -1 for none. Separators are skipped, but grayed entries can be
    // selected.
    int32_t selected = -1;
    // The widest label of the menu, kept from layout so that painting starts all key texts at the
    // same distance from their column's left edge.
    int32_t labelWidth = 0;
};

// The state of one modal run, living on the stack of trackPopupMenu. The handlers reach it through
// the global pointer below.
struct Tracking
{
    // The first level is the pop-up asked for, the last the deepest open submenu. The levels sit
    // behind pointers, so a reference to one stays good while others are pushed.
    std::vector<std::unique_ptr<Level>> levels;
    uint32_t flags = 0;
    bool done = false;
    // The chosen entry's id. 0 stands for nothing chosen, so an entry with id 0 cannot be told
    // from a cancelled menu.
    uint32_t result = 0;
    bool armed = false; // the mouse moved or a button went down since the menu opened
};

// Null when no menu is open. It also serves as the guard that makes trackPopupMenu and runBar
// refuse to start a second menu.
Tracking* tracking = nullptr;
bool selectFirstOnOpen = false; // a pop-up opened from the bar by key starts on its first entry

// The bar a pop-up was opened from: the pop-up hands the arrows and the other titles back to it.
struct BarSession
{
    std::vector<IRect> titles; // on the screen
    // The title whose pop-up is open. Pointing at it again does not count as a jump.
    int32_t current = -1;
    int32_t jumpTo = -1;  // another title to open
    int32_t step = 0;     // the arrows moved along the bar
    bool escaped = false; // Escape closed the pop-up: its title stays selected
    bool leave = false;   // the bar is done
};
// Set while runBar runs, null otherwise. The handlers test it to tell a bar's pop-up from a
// free-standing one.
BarSession* barSession = nullptr;

// Answers -1 when no bar is being tracked, so a caller that got 0 or more may use barSession
// without testing it.
int32_t titleAt(IPoint screen)
{
    if (barSession)
        for (size_t i = 0; i < barSession->titles.size(); ++i)
            if (inside(barSession->titles[i], screen))
                return int32_t(i);
    return -1;
}

// The owner's size of an owner-drawn entry; false when it gives none.
bool measureOwnerDrawn(const Level& level, const MenuItemInfo& it, MeasureItem& size)
{
    if (!it.ownerDraw || !level.owner || it.separator)
        return false;
    size.id = it.id;
    size.data = it.data;
    // The owner fills in size through the pointer before sendMessage returns. Both a non-zero
    // answer and a positive height are needed; otherwise the entry gets the standard height.
    return sendMessage(level.owner, WM_MEASUREITEM, 0, LParam(&size)) != 0 && size.height > 0;
}

// Asks the owner for its sizes first, then measures the texts, then places the entries in columns
// of one common width. The rectangles end up parallel to the items, and extent receives the window
// size with its border.
void layout(Level& level, IPoint& extent)
{
    const std::vector<MenuItemInfo>& items = level.menu->items;
    int32_t labelWidth = 0, keyWidth = 0, ownerWidth = 0;
    // 0 marks an entry the owner gave no size for.
    std::vector<int32_t> ownerHeights(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        MeasureItem size;
        if (measureOwnerDrawn(level, items[i], size)) {
            ownerWidth = std::max(ownerWidth, size.width);
            ownerHeights[i] = size.height;
        }
    }
    // Owner-drawn entries are measured as text as well, because painting falls back to their text
    // when the owner does not draw them.
    for (const MenuItemInfo& it : items) {
        if (it.separator)
            continue;
        Label l = parseLabel(it.text);
        labelWidth = std::max(labelWidth, textWidth(l.text));
        keyWidth = std::max(keyWidth, textWidth(l.keys));
    }
    // For a label 80 wide and key text 40 wide this is 20 + 80 + 24 + 40 + 20 = 184; without key
    // texts it is 20 + 80 + 20 = 120. An owner width above that replaces it.
    int32_t columnWidth = std::max(kCheckColumn + labelWidth + (keyWidth ? kKeyGap + keyWidth : 0) + kArrowColumn,
                                   ownerWidth);
    level.labelWidth = labelWidth;
    const IRect work = screenArea({0, 0});
    const int32_t workHeight = work.bottom - work.top;
    int32_t x = kBorder, y = kBorder, bottom = kBorder;
    level.rects.clear();
    // A column that would outgrow the screen breaks into a new one. A break
    // asked for is where the owner estimated the screen's end; once a column
    // broke by its real height, later requests would only cut the next
    // column short (a full column, a few entries, a full column, ...), so
    // the real height alone breaks the rest.
    bool wrapped = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItemInfo& it = items[i];
        int32_t h = ownerHeights[i] ? ownerHeights[i] : it.separator ? kSeparatorHeight : entryHeight();
        // With a work height of 600 and entries of 21, the entry at y 569 ends at 592 including
        // the border and fits; the next, at 590, would end at 613 and starts a new column.
        const bool full = y + h + kBorder > workHeight;
        // The test for y keeps the first entry of a column in place even if it is taller than the
        // screen; breaking there would leave an empty column behind.
        if (y > kBorder && (full || (it.columnBreak && !wrapped))) {
            wrapped = wrapped || full;
            x += columnWidth;
            y = kBorder;
        }
        level.rects.push_back({x, y, x + columnWidth, y + h});
        y += h;
        // The deepest column sets the window height, since the last one is often shorter.
        bottom = std::max(bottom, y);
    }
    extent = {x + columnWidth + kBorder, bottom + kBorder};
    // A menu without entries still gets an inside 4 pixels high, so that its panel can be seen.
    if (items.empty())
        extent = {2 * kBorder + columnWidth, 2 * kBorder + 4};
}

// The framed panel that menus and tips draw their text on.
void paintPanel(DeviceContext& dc, const IRect& client, ColorRef background)
{
    // Besides painting, this leaves the context with the menu font and a transparent text
    // background, so text drawn afterwards lets a highlight fill show through.
    Brush back;
    back.color = background;
    dc.fillRect(client, back);
    Pen frame;
    frame.color = kMenuFrame;
    dc.setPen(frame);
    // With a null brush the rectangle below draws its outline alone and keeps the fill just made.
    Brush none;
    none.style = BrushStyle::Null;
    dc.setBrush(none);
    dc.rectangle(client.left, client.top, client.right, client.bottom);
    dc.setFont(menuFont());
    dc.setBackgroundMode(BackgroundMode::Transparent);
}

void paintLevel(Level& level, DeviceContext& dc, const IRect& client)
{
    paintPanel(dc, client, getSysColor(COLOR_MENU));
    TextMetrics tm;
    dc.getTextMetrics(tm);
    const std::vector<MenuItemInfo>& items = level.menu->items;
    // The rectangles date from the opening of the level while the items can change afterwards, so
    // the loop stops at the shorter of the two.
    for (size_t i = 0; i < items.size() && i < level.rects.size(); ++i) {
        const MenuItemInfo& it = items[i];
        const IRect& r = level.rects[i];
        if (it.ownerDraw && level.owner && !it.separator) {
            DrawItem draw;
            draw.id = it.id;
            draw.data = it.data;
            draw.dc = &dc;
            draw.rect = r;
            if (int32_t(i) == level.selected)
                draw.state |= ODS_SELECTED;
            if (!enabled(it))
                draw.state |= ODS_GRAYED | ODS_DISABLED;
            if (it.state & MFS_CHECKED)
                draw.state |= ODS_CHECKED;
            if (it.state & MFS_DEFAULT)
                draw.state |= ODS_DEFAULT;
            // A zero answer means the owner did not draw: the entry is then painted as ordinary
            // text below.
            if (sendMessage(level.owner, WM_DRAWITEM, 0, LParam(&draw)))
                continue;
        }
        if (it.separator) {
            Pen p;
            p.color = kSeparator;
            dc.setPen(p);
            int32_t y = (r.top + r.bottom) / 2;
            dc.moveTo(r.left + 4, y);
            dc.lineTo(r.right - 4, y);
            continue;
        }
        bool hot = int32_t(i) == level.selected;
        if (hot) {
            Brush h;
            h.color = getSysColor(COLOR_HIGHLIGHT);
            dc.fillRect(r, h);
        }
        // Gray is tested first, so a selected but disabled entry has the highlight behind it and
        // still shows gray text.
        ColorRef ink = !enabled(it) ? getSysColor(COLOR_GRAYTEXT) : hot ? getSysColor(COLOR_HIGHLIGHTTEXT) : getSysColor(COLOR_MENUTEXT);
        dc.setTextColor(ink);
        Label l = parseLabel(it.text);
        // Centres the line: in an entry from 2 to 23 with text 15 high, the text starts at 2 + (21
        // - 15) / 2 = 5.
        int32_t ty = r.top + (r.bottom - r.top - tm.height) / 2;
        int32_t tx = r.left + kCheckColumn;
        if (!l.text.empty())
            dc.textOut(tx, ty, l.text.data(), int32_t(l.text.size()));
        if (!l.keys.empty())
            dc.textOut(tx + level.labelWidth + kKeyGap, ty, l.keys.data(), int32_t(l.keys.size()));
        Pen mark;
        mark.color = ink;
        dc.setPen(mark);
        int32_t cy = (r.top + r.bottom) / 2;
        if (it.state & MFS_CHECKED) {
            // A tick: down to the lowest point, then up to the right.
            int32_t cx = r.left + 6;
            // Two strokes one pixel apart make the tick two pixels thick.
            for (int32_t d = 0; d < 2; ++d) {
                dc.moveTo(cx, cy - 1 + d);
                dc.lineTo(cx + 3, cy + 2 + d);
                dc.lineTo(cx + 9, cy - 4 + d);
            }
        }
        if (it.subMenu) {
            // A small triangle pointing right.
            int32_t ax = r.right - 12;
            // Four upright lines whose spans shrink by two: 7, 5, 3 and 1 pixels around the
            // middle.
            for (int32_t d = 0; d < 4; ++d) {
                dc.moveTo(ax + d, cy - 3 + d);
                dc.lineTo(ax + d, cy + 4 - d);
            }
        }
    }
}

// Null for a window that is not an open level. That includes one still being created or already
// being destroyed, because openLevel adds the level after creation and closeLevelsAbove removes it
// before destruction.
Level* levelOf(WindowHandle w)
{
    if (!tracking)
        return nullptr;
    for (auto& l : tracking->levels)
        if (l->window == w)
            return l.get();
    return nullptr;
}

// Menu and tip windows never take the activation from the window they serve.
LResult popupProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam,
                  void (*paint)(WindowHandle, DeviceContext&))
{
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_PAINT: {
        PaintStruct ps;
        // endPaint follows even when beginPaint gave no context, so the pair stays balanced.
        if (DeviceContext* dc = beginPaint(w, ps))
            paint(w, *dc);
        endPaint(w, ps);
        return 0;
    }
    default:
        return defWindowProc(w, message, wParam, lParam);
    }
}

LResult menuProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    return popupProc(w, message, wParam, lParam, [](WindowHandle w, DeviceContext& dc) {
        if (Level* l = levelOf(w))
            paintLevel(*l, dc, getClientRect(w));
    });
}

// Registers the class the first time it is needed; later calls find it and do nothing.
void ensureClass(const char* name, WindowProc proc)
{
    if (!isClassRegistered(name))
        registerClass({name, proc, 0, 0xFFFFFFFF});
}

// Opens a level at a screen point; a submenu opens beside its parent's entry (flipping left near the edge).
bool openLevel(MenuObject* menu, IPoint at, const IRect* besideEntry, WindowHandle owner)
{
    auto level = std::make_unique<Level>();
    level->menu = menu;
    level->owner = isWindow(owner) ? owner : nullptr;
    IPoint extent;
    // Layout comes before the window because it yields the size from which the window's rectangle
    // is placed.
    layout(*level, extent);
    IRect area = screenArea(at);
    IRect r{at.x, at.y, at.x + extent.x, at.y + extent.y};
    if (r.right > area.right) {
        // Beside an entry the level moves by its own width plus the entry's, so that it ends at
        // the entry's left edge. With an entry from 750 to 900, a submenu 120 wide and a screen
        // edge at 1000, 900..1020 moves by 270 to 630..750. A level without such an entry is just
        // pushed back inside.
        int32_t dx = besideEntry ? (r.right - r.left) + (besideEntry->right - besideEntry->left) : r.right - area.right;
        r.left -= dx;
        r.right -= dx;
    }
    if (r.bottom > area.bottom) {
        int32_t dy = r.bottom - area.bottom;
        r.top -= dy;
        r.bottom -= dy;
    }
    // Left and top are corrected last, so a menu too big for the area keeps its beginning visible
    // and is cut at the far side.
    if (r.left < area.left) {
        r.right += area.left - r.left;
        r.left = area.left;
    }
    if (r.top < area.top) {
        r.bottom += area.top - r.top;
        r.top = area.top;
    }
    ensureClass(kMenuClass, menuProc);
    WindowHandle w = createWindow(kMenuClass, "", WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, r, owner);
    if (!w)
        return false;
    level->window = w;
    // The level must be on the stack before the window is shown: updateWindow paints at once, and
    // painting finds the level by its window.
    tracking->levels.push_back(std::move(level));
    setTopmost(w, true);
    showWindow(w, SW_SHOWNA);
    updateWindow(w);
    return true;
}

// The argument is the number of levels to keep: k + 1 leaves level k open and closes its submenus,
// k closes that level too, 0 closes everything.
void closeLevelsAbove(size_t keep)
{
    while (tracking->levels.size() > keep) {
        WindowHandle w = tracking->levels.back()->window;
        // The level goes first, so messages sent while its window is destroyed no longer find it.
        tracking->levels.pop_back();
        if (w == getCapture())
            releaseCapture();
        destroyWindow(w);
    }
    // The first level must hold the mouse capture throughout, as trackPopupMenu cancels the menu
    // when it finds the capture elsewhere.
    if (!tracking->levels.empty() && getCapture() != tracking->levels.front()->window)
        setCapture(tracking->levels.front()->window);
}

// Selecting the same entry again does nothing, which spares a repaint and a WM_MENUSELECT for
// every mouse move within an entry.
void select(Level& level, int32_t index)
{
    if (level.selected == index)
        return;
    level.selected = index;
    invalidateRect(level.window, nullptr, false);
    updateWindow(level.window);
    // An index of -1 clears the highlight without telling the owner.
    if (index >= 0 && level.owner && size_t(index) < level.menu->items.size()) {
        const MenuItemInfo& it = level.menu->items[size_t(index)];
        uint32_t flags = MF_HILITE | (it.subMenu ? MF_POPUP : 0) | ((it.state & MFS_GRAYED) ? MF_GRAYED : 0) |
                         ((it.state & MFS_CHECKED) ? MF_CHECKED : 0) | (it.ownerDraw ? MF_OWNERDRAW : 0);
        // The low word names a submenu entry by its position and any other by its id, cut to 16
        // bits: id 0x12345 arrives as 0x2345. The flags fill the high word.
        uint32_t item = it.subMenu ? uint32_t(index) : it.id;
        sendMessage(level.owner, WM_MENUSELECT, WParam((item & 0xFFFF) | flags << 16), LParam(level.menu));
    }
}

// Searches in a circle from the given index, which may lie outside the list. With 5 entries, -1
// becomes 4 and 5 becomes 0, so stepping past either end wraps. Grayed entries are accepted; -1
// means the menu is empty or has separators alone.
int32_t firstSelectable(const MenuObject* menu, int32_t from, int32_t step)
{
    int32_t n = int32_t(menu->items.size());
    for (int32_t k = 0; k < n; ++k) {
        int32_t i = ((from + step * k) % n + n) % n;
        if (selectable(menu->items[size_t(i)]))
            return i;
    }
    return -1;
}

// Works on the level's current selection, so callers select the entry before calling. Without an
// enabled submenu there it does nothing.
void openSubmenuOf(size_t levelIndex, bool selectFirst, WindowHandle owner)
{
    Level& level = *tracking->levels[levelIndex];
    if (level.selected < 0)
        return;
    const MenuItemInfo& it = level.menu->items[size_t(level.selected)];
    if (!it.subMenu || !enabled(it))
        return;
    // The submenu is already open, as on each mouse move along its entry; it stays as it is, with
    // its selection, even if selectFirst is set.
    if (tracking->levels.size() > levelIndex + 1 && tracking->levels[levelIndex + 1]->menu == it.subMenu)
        return;
    closeLevelsAbove(levelIndex + 1);
    const IRect& er = level.rects[size_t(level.selected)];
    // Raised by the border because a level's first entry starts that far down; this way it lines
    // up with the parent entry.
    IPoint origin = clientToScreen(level.window, {er.right, er.top - kBorder});
    IRect entryOnScreen{origin.x - (er.right - er.left), origin.y, origin.x, origin.y + (er.bottom - er.top)};
    if (!openLevel(it.subMenu, origin, &entryOnScreen, owner))
        return;
    if (selectFirst)
        select(*tracking->levels.back(), firstSelectable(it.subMenu, 0, 1));
}

// A separator or disabled entry changes nothing, so the menu stays open after a click or Enter on
// it.
void choose(const MenuItemInfo& it)
{
    if (it.separator || !enabled(it))
        return;
    tracking->result = it.id;
    tracking->done = true;
}

// Marks the run as finished with nothing chosen. The windows are closed later, when the loop in
// trackPopupMenu sees the flag.
void cancel()
{
    tracking->result = 0;
    tracking->done = true;
}

// The level and entry under a screen point; false when the point is outside every level.
bool hit(IPoint screen, size_t& levelIndex, int32_t& entry)
{
    // Runs from the deepest level outwards, because a submenu can lie over its parent. A point on
    // the border or below a short column counts as inside, with entry -1.
    for (size_t k = tracking->levels.size(); k-- > 0;) {
        Level& l = *tracking->levels[k];
        if (!inside(getWindowRect(l.window), screen))
            continue;
        levelIndex = k;
        entry = -1;
        IPoint c = screenToClient(l.window, screen);
        for (size_t i = 0; i < l.rects.size(); ++i)
            if (inside(l.rects[i], c))
                entry = int32_t(i);
        return true;
    }
    return false;
}

void onMouse(const Message& m, WindowHandle owner)
{
    size_t li = 0;
    int32_t entry = -1;
    bool inside = hit(m.point, li, entry);
    switch (m.message) {
    case WM_MOUSEMOVE:
        if (!inside) {
            int32_t t = titleAt(m.point);
            // A non-negative title implies a bar session, so the pointer needs no test of its own
            // here.
            if (t >= 0 && t != barSession->current) {
                // Sliding onto another title ends this pop-up; runBar then reads jumpTo and opens
                // that title's menu.
                barSession->jumpTo = t;
                cancel();
            }
            return;
        }
        tracking->armed = true;
        // Over a separator the selection and any open submenu stay as they are.
        if (entry >= 0 && !selectable(tracking->levels[li]->menu->items[size_t(entry)]))
            entry = -1;
        if (entry < 0)
            return;
        // Must precede openSubmenuOf, which takes the entry from the level's selection.
        select(*tracking->levels[li], entry);
        if (tracking->levels[li]->menu->items[size_t(entry)].subMenu)
            openSubmenuOf(li, false, owner);
        else
            closeLevelsAbove(li + 1);
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        // A press on another title switches to it. A press on the open title, or anywhere else
        // outside, closes the menu and leaves the bar.
        if (!inside) {
            if (barSession) {
                int32_t t = titleAt(m.point);
                if (t >= 0 && t != barSession->current)
                    barSession->jumpTo = t;
                else
                    barSession->leave = true;
            }
            cancel();
        } else
            tracking->armed = true;
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        // The right button chooses entries only when the caller asked for it with TPM_RIGHTBUTTON.
        if (m.message == WM_RBUTTONUP && !(tracking->flags & TPM_RIGHTBUTTON))
            return;
        // The release of the press that opened the menu chooses nothing.
        if (!inside || entry < 0 || !tracking->armed)
            return;
        Level& l = *tracking->levels[li];
        const MenuItemInfo& it = l.menu->items[size_t(entry)];
        if (it.subMenu) {
            select(l, entry);
            openSubmenuOf(li, true, owner);
            return;
        }
        choose(it);
        return;
    }
    default:
        return;
    }
}

// Keys act on the deepest open level. The loop in trackPopupMenu has checked that the first level
// still exists, so the stack is not empty here.
void onKey(const Message& m, WindowHandle owner)
{
    size_t li = tracking->levels.size() - 1;
    Level& l = *tracking->levels[li];
    switch (int32_t(m.wParam)) {
    case VK_ESCAPE:
        // Each Escape closes one submenu; on the first level it ends the menu and tells the bar
        // why.
        if (li > 0)
            closeLevelsAbove(li);
        else {
            if (barSession)
                barSession->escaped = true;
            cancel();
        }
        return;
    case VK_MENU:
    case VK_F1 + 9: // F10
        if (barSession)
            barSession->leave = true;
        cancel();
        return;
    case VK_UP:
        // With nothing selected the search starts at -1, which wraps to the last entry; the same
        // happens when going up from entry 0.
        select(l, firstSelectable(l.menu, l.selected < 0 ? -1 : l.selected - 1, -1));
        return;
    case VK_DOWN:
        select(l, firstSelectable(l.menu, l.selected < 0 ? 0 : l.selected + 1, 1));
        return;
    case VK_RIGHT:
        // Where there is no enabled submenu to enter, the right arrow moves on to the bar's next
        // title. Without a bar, openSubmenuOf simply finds nothing to open.
        if (barSession && (l.selected < 0 || !l.menu->items[size_t(l.selected)].subMenu ||
                           !enabled(l.menu->items[size_t(l.selected)]))) {
            barSession->step = 1;
            cancel();
            return;
        }
        openSubmenuOf(li, true, owner);
        return;
    // Closes a submenu first; on the first level it steps to the bar's previous title, and without
    // a bar it does nothing.
    case VK_LEFT:
        if (li > 0)
            closeLevelsAbove(li);
        else if (barSession) {
            barSession->step = -1;
            cancel();
        }
        return;
    case VK_RETURN:
        if (l.selected < 0)
            return;
        if (l.menu->items[size_t(l.selected)].subMenu)
            openSubmenuOf(li, true, owner);
        else
            choose(l.menu->items[size_t(l.selected)]);
        return;
    default:
        break;
    }
    // Mnemonics are compared as single ASCII characters, in lower case on both sides. Keys without
    // a character are ignored.
    if (!m.character || m.character > 0x7F)
        return;
    char c = char(std::tolower(int(m.character)));
    for (size_t i = 0; i < l.menu->items.size(); ++i) {
        const MenuItemInfo& it = l.menu->items[i];
        if (it.separator || parseLabel(it.text).mnemonic != c)
            continue;
        // The first entry with the letter is selected even when it is disabled; choose then
        // refuses it and the menu stays open.
        select(l, int32_t(i));
        if (it.subMenu)
            openSubmenuOf(li, true, owner);
        else
            choose(it);
        return;
    }
}

// Goes depth first in item order, so a match inside an earlier submenu is found before a plain
// entry further down in the outer menu. Submenus whose handle is no longer live are skipped. On
// false, in and index keep the caller's values.
bool findById(MenuObject* menu, uint32_t id, MenuObject*& in, size_t& index)
{
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItemInfo& it = menu->items[i];
        if (!it.separator && !it.subMenu && it.id == id) {
            in = menu;
            index = i;
            return true;
        }
        if (it.subMenu && isMenu(it.subMenu) && findById(it.subMenu, id, in, index))
            return true;
    }
    // Submenu entries are found by their id only when no plain entry has it.
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].subMenu && menu->items[i].id == id) {
            in = menu;
            index = i;
            return true;
        }
    return false;
}

// One system menu per window, made on the first request and owned here until it is reverted or the
// window goes.
std::map<WindowHandle, MenuHandle>& systemMenus()
{
    static std::map<WindowHandle, MenuHandle> m;
    return m;
}

// The ids are system commands, which trackSystemMenu posts as WM_SYSCOMMAND rather than
// WM_COMMAND.
MenuHandle makeSystemMenu()
{
    MenuHandle m = createPopupMenu();
    appendMenuItem(m, SC_RESTORE, "&Restore");
    appendMenuItem(m, SC_MINIMIZE, "Mi&nimize");
    appendMenuItem(m, SC_MAXIMIZE, "Ma&ximize");
    appendMenuSeparator(m);
    appendMenuItem(m, SC_CLOSE, "&Close\tAlt+F4");
    return m;
}

} // namespace

// ---- menus ---------------------------------------------------------------------------

MenuHandle createPopupMenu()
{
    auto* m = new MenuObject;
    // The other menu functions test isMenu first, so an unregistered object would be refused by
    // all of them.
    liveMenus().insert(m);
    return m;
}

bool isMenu(MenuHandle menu) { return menu && liveMenus().count(menu); }

bool destroyMenu(MenuHandle menu)
{
    if (!isMenu(menu))
        return false;
    // Taken out of the live set before the submenus are visited: a menu reached a second time
    // through them fails isMenu and is not deleted twice.
    liveMenus().erase(menu);
    for (MenuItemInfo& it : menu->items)
        if (it.subMenu)
            destroyMenu(it.subMenu);
    delete menu;
    return true;
}

// Copies the item. A negative position or one past the end appends: with 3 items, position 7
// becomes 3. A dead submenu handle or the menu itself as its own submenu is refused.
bool insertMenuItem(MenuHandle menu, int32_t position, const MenuItemInfo& item)
{
    if (!isMenu(menu) || item.subMenu == menu || (item.subMenu && !isMenu(item.subMenu)))
        return false;
    size_t at = position < 0 ? menu->items.size() : std::min(size_t(position), menu->items.size());
    menu->items.insert(menu->items.begin() + std::ptrdiff_t(at), item);
    return true;
}

// Doubles each '&' so that a plain name survives parseLabel: "R&D" becomes "R&&D" and is shown as
// "R&D" with no mnemonic. A null name gives empty text.
std::string menuItemText(const char* name)
{
    std::string out;
    for (const char* c = name; c && *c; ++c) {
        out += *c;
        if (*c == '&')
            out += '&';
    }
    return out;
}

bool appendMenuItem(MenuHandle menu, uint32_t id, const std::string& text, uint32_t state)
{
    MenuItemInfo it;
    it.id = id;
    it.text = text;
    it.state = state;
    return insertMenuItem(menu, -1, it);
}

bool appendMenuSeparator(MenuHandle menu)
{
    MenuItemInfo it;
    it.separator = true;
    return insertMenuItem(menu, -1, it);
}

// Looks among the menu's own entries first and then in its submenus. The entry alone is erased; a
// submenu it carried is not destroyed and stays a live menu.
bool removeMenuItem(MenuHandle menu, uint32_t id)
{
    if (!isMenu(menu))
        return false;
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].id == id) {
            menu->items.erase(menu->items.begin() + std::ptrdiff_t(i));
            return true;
        }
    // An entry of a submenu (a bar's pop-ups) is found by its id too.
    MenuObject* in = nullptr;
    size_t index = 0;
    if (!findById(menu, id, in, index))
        return false;
    in->items.erase(in->items.begin() + std::ptrdiff_t(index));
    return true;
}

// -1 tells an invalid handle from an empty menu, which counts 0.
int32_t getMenuItemCount(MenuHandle menu) { return isMenu(menu) ? int32_t(menu->items.size()) : -1; }

bool getMenuItemInfo(MenuHandle menu, int32_t position, MenuItemInfo& out)
{
    if (!isMenu(menu) || position < 0 || size_t(position) >= menu->items.size())
        return false;
    out = menu->items[size_t(position)];
    return true;
}

// Changes the stored text alone. An open pop-up keeps its measured layout, and a bar needs
// drawMenuBar to fit its titles anew.
bool setMenuItemText(MenuHandle menu, uint32_t id, const std::string& text)
{
    MenuObject* in = nullptr;
    size_t index = 0;
    if (!isMenu(menu) || !findById(menu, id, in, index))
        return false;
    in->items[index].text = text;
    return true;
}

// Replaces the whole state: setting MFS_CHECKED on a grayed entry also enables it, unless
// MFS_GRAYED is passed along.
bool setMenuItemState(MenuHandle menu, uint32_t id, uint32_t state)
{
    MenuObject* in = nullptr;
    size_t index = 0;
    if (!isMenu(menu) || !findById(menu, id, in, index))
        return false;
    in->items[index].state = state;
    return true;
}

// Clears the mark on all other entries, so at most one has it. A position outside the menu, such
// as -1, leaves none.
bool setMenuDefaultItem(MenuHandle menu, int32_t position)
{
    if (!isMenu(menu))
        return false;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        uint32_t& s = menu->items[i].state;
        s = int32_t(i) == position ? (s | MFS_DEFAULT) : (s & ~MFS_DEFAULT);
    }
    return true;
}

// Runs the menu modally and returns when an entry is chosen or the menu is cancelled. Messages
// that are neither keys nor mouse input are still dispatched, so timers and painting go on, and
// their handlers can destroy the owner or the menu's window meanwhile.
uint32_t trackPopupMenu(MenuHandle menu, uint32_t flags, IPoint screen, WindowHandle owner)
{
    // One menu at a time, as on every window system with modal menus.
    if (!isMenu(menu) || tracking)
        return 0;
    Tracking t;
    t.flags = flags;
    tracking = &t;
    if (!openLevel(menu, screen, nullptr, owner)) {
        tracking = nullptr;
        return 0;
    }
    if (selectFirstOnOpen) {
        // Used up here, so that the request applies to this one menu.
        selectFirstOnOpen = false;
        select(*t.levels.front(), firstSelectable(menu, 0, 1));
    }
    // With the capture on the first level, presses outside all levels arrive here too and can
    // close the menu.
    setCapture(t.levels.front()->window);
    const bool grabbed = grabPointer(t.levels.front()->window);
    while (!t.done) {
        Message m;
        // Peeking first lets test mode notice an empty queue; otherwise getMessage waits for the
        // next message.
        if (!peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
            // In test mode nothing more can come once the queue and the timers are empty.
            if (isTestMode() && nothingPending()) {
                cancel();
                break;
            }
            if (!getMessage(m, nullptr, 0, 0)) {
                // The quit request was taken out of the queue here, so it is posted again for the
                // loop outside, which has to end as well.
                postQuitMessage(int32_t(m.wParam));
                cancel();
                break;
            }
        } else if (m.message == WM_QUIT) {
            postQuitMessage(int32_t(m.wParam));
            cancel();
            break;
        }
        // Checked before each message is handled, because the one dispatched before it may have
        // destroyed either window.
        if ((owner && !isWindow(owner)) || !isWindow(t.levels.front()->window)) {
            cancel();
            break;
        }
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL)
            onMouse(m, owner);
        else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
            onKey(m, owner);
        else if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) || m.message == WM_MOUSEWHEEL)
            continue; // the menu has the keyboard while it is open
        else
            dispatchMessage(m);
        // Someone else took the mouse: the menu goes.
        if (!t.done && getCapture() != t.levels.front()->window)
            cancel();
    }
    if (grabbed)
        releasePointerGrab();
    closeLevelsAbove(0); // lets go of the capture with the last level
    // Cleared after closing, as closeLevelsAbove works on the levels through this pointer. It must
    // not outlive t.
    tracking = nullptr;
    uint32_t result = t.result;
    // Without TPM_RETURNCMD the answer just says whether something was chosen, and the id travels
    // to the owner as a posted WM_COMMAND, handled once this function has let go of the menu.
    if (!(flags & TPM_RETURNCMD)) {
        if (result && owner)
            postMessage(owner, WM_COMMAND, result, 0);
        return result ? 1 : 0;
    }
    return result;
}

// Gives an answer only while the menu is open as one of the tracked levels, because the rectangles
// belong to the level and not to the menu.
bool getMenuItemRect(MenuHandle menu, int32_t position, IRect& screen)
{
    if (!tracking)
        return false;
    for (auto& l : tracking->levels)
        if (l->menu == menu && position >= 0 && size_t(position) < l->rects.size()) {
            const IRect& r = l->rects[size_t(position)];
            IPoint tl = clientToScreen(l->window, {r.left, r.top});
            screen = {tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)};
            return true;
        }
    return false;
}

WindowHandle trackedMenuWindow() { return tracking && !tracking->levels.empty() ? tracking->levels.back()->window : nullptr; }
MenuHandle trackedMenu() { return tracking && !tracking->levels.empty() ? tracking->levels.back()->menu : nullptr; }
bool isTrackingMenu() { return tracking != nullptr; }

// Sets flags alone, so it can be called from a handler running inside the loops; these wind down
// once control returns to them.
void endMenus()
{
    if (tracking)
        cancel();
    if (barSession)
        barSession->leave = true;
}

// With revert the present menu is destroyed and a standard one takes its place, so handles
// obtained earlier for this window are dead afterwards.
MenuHandle getSystemMenu(WindowHandle window, bool revert)
{
    if (!isWindow(window))
        return nullptr;
    auto& menus = systemMenus();
    auto it = menus.find(window);
    if (it != menus.end() && revert) {
        destroyMenu(it->second);
        menus.erase(it);
        it = menus.end();
    }
    if (it == menus.end())
        it = menus.emplace(window, makeSystemMenu()).first;
    return it->second;
}

uint32_t trackSystemMenu(WindowHandle window)
{
    MenuHandle menu = getSystemMenu(window);
    if (!menu)
        return 0;
    IPoint at = clientToScreen(window, {0, 0});
    uint32_t command = trackPopupMenu(menu, TPM_RETURNCMD, at, window);
    // Tracking dispatches messages, so the window may be gone by the time a command was chosen.
    if (command && isWindow(window))
        postMessage(window, WM_SYSCOMMAND, command, 0);
    return command;
}

// ---- menu bars ------------------------------------------------------------------------------

namespace {

constexpr const char* kBarClass = "#menubar";
constexpr int32_t kTitlePad = 6;

struct Bar
{
    // Destroyed together with the frame by windowGone; setMenu, when it replaces the bar, leaves
    // the old menu to the caller.
    MenuObject* menu = nullptr;
    WindowHandle strip = nullptr;
    std::vector<IRect> rects; // per title, the strip's client coordinates
    // The highlighted title, -1 for none.
    int32_t hot = -1;
};

// Keyed by the frame window. Map nodes do not move, so a Bar pointer survives changes for other
// frames but not the removal of its own entry.
std::map<WindowHandle, Bar>& bars()
{
    static std::map<WindowHandle, Bar> b;
    return b;
}

// Also null when the bar is there but its menu has been destroyed, so callers may use the menu of
// any bar they get.
Bar* barOf(WindowHandle frame)
{
    auto it = bars().find(frame);
    return it == bars().end() || !isMenu(it->second.menu) ? nullptr : &it->second;
}

WindowHandle frameOfStrip(WindowHandle strip)
{
    for (auto& [frame, bar] : bars())
        if (bar.strip == strip)
            return frame;
    return nullptr;
}

// Lies directly above the client area and is as wide. A client at (100, 200) and 640 wide gives
// 100..740, ending at y 200. At least one pixel of width is kept for an empty client.
IRect stripRect(WindowHandle frame)
{
    IPoint o = clientToScreen(frame, {0, 0});
    return {o.x, o.y - kMenuBarHeight, o.x + std::max(1, getClientRect(frame).right), o.y};
}

// Places the titles from left to right without gaps: text 30 wide makes a title of 42, a separator
// takes 8. An owner's width counts if it answers and the width is positive.
void layoutBar(WindowHandle frame, Bar& bar)
{
    bar.rects.clear();
    int32_t x = 0;
    for (const MenuItemInfo& it : bar.menu->items) {
        int32_t width = it.separator ? 8 : textWidth(parseLabel(it.text).text) + 2 * kTitlePad;
        if (it.ownerDraw && !it.separator) {
            MeasureItem size;
            size.id = it.id;
            size.data = it.data;
            if (sendMessage(frame, WM_MEASUREITEM, 0, LParam(&size)) && size.width > 0)
                width = size.width;
        }
        bar.rects.push_back({x, 0, x + width, kMenuBarHeight});
        x += width;
    }
}

void paintBar(WindowHandle strip, DeviceContext& dc)
{
    WindowHandle frame = frameOfStrip(strip);
    Bar* bar = barOf(frame);
    Brush back;
    back.color = getSysColor(COLOR_MENU);
    dc.fillRect(getClientRect(strip), back);
    // The background is filled before this, so a strip whose menu is gone still paints as an empty
    // bar.
    if (!bar)
        return;
    dc.setFont(menuFont());
    dc.setBackgroundMode(BackgroundMode::Transparent);
    TextMetrics tm;
    dc.getTextMetrics(tm);
    const std::vector<MenuItemInfo>& items = bar->menu->items;
    for (size_t i = 0; i < items.size() && i < bar->rects.size(); ++i) {
        const MenuItemInfo& it = items[i];
        const IRect& r = bar->rects[i];
        const bool hot = int32_t(i) == bar->hot;
        if (it.separator)
            continue;
        if (it.ownerDraw) {
            DrawItem draw;
            draw.id = it.id;
            draw.data = it.data;
            draw.dc = &dc;
            draw.rect = r;
            draw.state = (hot ? ODS_SELECTED : 0) | (enabled(it) ? 0 : ODS_GRAYED | ODS_DISABLED);
            if (sendMessage(frame, WM_DRAWITEM, 0, LParam(&draw)))
                continue;
        }
        if (hot) {
            Brush h;
            h.color = getSysColor(COLOR_HIGHLIGHT);
            dc.fillRect(r, h);
        }
        ColorRef ink = !enabled(it) ? getSysColor(COLOR_GRAYTEXT) : hot ? getSysColor(COLOR_HIGHLIGHTTEXT) : getSysColor(COLOR_MENUTEXT);
        dc.setTextColor(ink);
        Label l = parseLabel(it.text);
        int32_t tx = r.left + kTitlePad, ty = r.top + (r.bottom - r.top - tm.height) / 2;
        if (!l.text.empty())
            dc.textOut(tx, ty, l.text.data(), int32_t(l.text.size()));
        if (l.mnemonicAt != std::string::npos) {
            // The mnemonic is underlined: up to the end of its UTF-8 sequence.
            size_t end = l.mnemonicAt + 1;
            while (end < l.text.size() && (static_cast<unsigned char>(l.text[end]) & 0xC0) == 0x80)
                ++end;
            // The widths of the text before and through the letter give the line's ends: for
            // "E&xit" it runs from the width of "E" to that of "Ex".
            int32_t from = tx + textWidth(l.text.substr(0, l.mnemonicAt)), to = tx + textWidth(l.text.substr(0, end));
            Pen pen;
            pen.color = ink;
            dc.setPen(pen);
            dc.moveTo(from, ty + tm.ascent + 1);
            dc.lineTo(to, ty + tm.ascent + 1);
        }
    }
}

// Passing -1 takes the highlight off without a message; any other valid index sends WM_MENUSELECT
// packed as for pop-up entries. Repeating the current index does nothing.
void highlightTitle(WindowHandle frame, int32_t index)
{
    Bar* bar = barOf(frame);
    if (!bar || bar->hot == index)
        return;
    bar->hot = index;
    invalidateRect(bar->strip, nullptr, false);
    updateWindow(bar->strip);
    if (index < 0 || size_t(index) >= bar->menu->items.size())
        return;
    const MenuItemInfo& it = bar->menu->items[size_t(index)];
    uint32_t flags = MF_HILITE | (it.subMenu ? MF_POPUP : 0) | (enabled(it) ? 0 : MF_GRAYED) |
                     (it.ownerDraw ? MF_OWNERDRAW : 0);
    uint32_t item = it.subMenu ? uint32_t(index) : it.id;
    sendMessage(frame, WM_MENUSELECT, WParam((item & 0xFFFF) | flags << 16), LParam(bar->menu));
}

// Starts one step beyond from and wraps, coming back to from last. Starting at -1 with step 1 thus
// finds the first title; in a bar of 4, stepping right from 3 gives 0. Disabled titles are
// included.
int32_t nextTitle(const MenuObject* menu, int32_t from, int32_t step)
{
    int32_t n = int32_t(menu->items.size());
    for (int32_t k = 1; k <= n; ++k) {
        int32_t i = ((from + step * k) % n + n) % n;
        if (!menu->items[size_t(i)].separator)
            return i;
    }
    return from;
}

int32_t titleByMnemonic(const MenuObject* menu, uint32_t character)
{
    if (!character || character > 0x7F)
        return -1;
    char c = char(std::tolower(int(character)));
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (!menu->items[i].separator && parseLabel(menu->items[i].text).mnemonic == c)
            return int32_t(i);
    return -1;
}

// Tracks the bar from a title: opens pop-ups under the titles and moves between
// them until a command is chosen or the bar is left. The command goes to the
// window as WM_COMMAND with source 0.
// Keys held for another key: pressed alone they leave the bar as it is.
bool isModifierKey(int32_t key)
{
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_CAPITAL || key == VK_LWIN || key == VK_RWIN ||
           (key >= 0xA0 && key <= 0xA5); // the left and right Shift, Control and Alt
}

// Each pass of the loop either opens the current title's pop-up or, with nothing open, handles one
// message. Handlers called on the way may destroy the frame or exchange its menu, hence the
// repeated checks. It does nothing while another menu or bar is tracked or the frame is disabled.
void runBar(WindowHandle frame, int32_t index, bool open, bool byMouse)
{
    Bar* bar = barOf(frame);
    if (!bar || tracking || barSession || !isEnabled(frame) || index < 0 ||
        size_t(index) >= bar->menu->items.size())
        return;
    MenuHandle menu = bar->menu;
    BarSession session;
    barSession = &session;
    // Sent before anything is highlighted, so the application can update its menu first.
    sendMessage(frame, WM_INITMENU, WParam(menu), 0);
    uint32_t command = 0;
    bool captured = false;
    std::optional<Message> passOn;
    // Entered by F10 or Alt alone, Escape steps back from a menu to the bar's
    // titles; a menu opened by a click or by Alt and its letter closes whole,
    // so that the keys go on where they went before it.
    const bool enteredBar = !open;
    // Comparing with the menu the session began with also ends the loop when setMenu put another
    // one in.
    auto valid = [&] { return isWindow(frame) && barOf(frame) && barOf(frame)->menu == menu; };
    if (valid())
        highlightTitle(frame, index);
    while (valid() && !session.leave && size_t(index) < menu->items.size()) {
        // Fetched again in each pass, as a handler may have replaced the bar's entry in the
        // meantime.
        bar = barOf(frame);
        // A copy, because handlers may change the item list while the pop-up is prepared and open.
        const MenuItemInfo it = menu->items[size_t(index)];
        // A click on a disabled title ends the session; reached by key, the title stays selected
        // with nothing open.
        if (open && !enabled(it)) {
            if (byMouse)
                break;
            open = false;
        }
        // A title without a submenu acts as a command itself.
        if (open && !it.subMenu) {
            if (!it.separator)
                command = it.id;
            break;
        }
        if (open) {
            session.titles.clear();
            for (const IRect& r : bar->rects) {
                IPoint tl = clientToScreen(bar->strip, {r.left, r.top});
                session.titles.push_back({tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)});
            }
            session.current = index;
            // Cleared before each pop-up, since the handlers report through these fields how it
            // ended.
            session.jumpTo = -1;
            session.step = 0;
            session.escaped = false;
            // Lets the application fill or update the pop-up just before it is laid out.
            sendMessage(frame, WM_INITMENUPOPUP, WParam(it.subMenu), LParam(index));
            if (!valid() || size_t(index) >= session.titles.size())
                break;
            if (captured) {
                releaseCapture();
                captured = false;
            }
            const IRect& t = session.titles[size_t(index)];
            selectFirstOnOpen = !byMouse;
            uint32_t chosen = trackPopupMenu(it.subMenu, TPM_RETURNCMD, {t.left, t.bottom}, frame);
            // trackPopupMenu clears this itself only if its window opened; otherwise the request
            // would carry over to the next menu.
            selectFirstOnOpen = false;
            if (chosen) {
                command = chosen;
                break;
            }
            // Nothing was chosen, so the session tells what comes next: another title under the
            // mouse, an arrow step, or back to the bar after Escape. Anything else, such as a
            // press outside, ends the session.
            if (session.jumpTo >= 0)
                index = session.jumpTo;
            else if (session.step)
                index = nextTitle(menu, index, session.step);
            else if (session.escaped && enteredBar) {
                open = false;
                byMouse = false;
                continue;
            } else
                break;
            if (valid())
                highlightTitle(frame, index);
            continue;
        }
        // A title is selected with nothing open: the keys move along the bar.
        if (!captured && isWindow(bar->strip)) {
            setCapture(bar->strip);
            captured = true;
        }
        Message m;
        if (!peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
            if (isTestMode() && nothingPending())
                break;
            if (!getMessage(m, nullptr, 0, 0)) {
                postQuitMessage(int32_t(m.wParam));
                break;
            }
        } else if (m.message == WM_QUIT) {
            postQuitMessage(int32_t(m.wParam));
            break;
        }
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            switch (int32_t(m.wParam)) {
            case VK_LEFT:
            case VK_RIGHT:
                index = nextTitle(menu, index, m.wParam == VK_LEFT ? -1 : 1);
                highlightTitle(frame, index);
                break;
            case VK_DOWN:
            case VK_UP:
            case VK_RETURN:
                // The pop-up opens in the next pass, from the branch above.
                open = true;
                break;
            case VK_ESCAPE:
            case VK_MENU:
            case VK_F1 + 9: // F10
                session.leave = true;
                break;
            default:
                if (int32_t t = titleByMnemonic(menu, m.character); t >= 0) {
                    index = t;
                    highlightTitle(frame, index);
                    open = true;
                } else if (!isModifierKey(int32_t(m.wParam))) {
                    // No title answers: the bar lets go, and the key (an
                    // editor's F-key after Escape closed a menu) does what
                    // it does without the bar.
                    session.leave = true;
                    passOn = m;
                }
                break;
            }
        } else if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN) {
            bool hitTitle = false;
            for (size_t i = 0; i < bar->rects.size() && !hitTitle; ++i) {
                IPoint c = screenToClient(bar->strip, m.point);
                if (inside(bar->rects[i], c)) {
                    index = int32_t(i);
                    highlightTitle(frame, index);
                    open = byMouse = hitTitle = true;
                }
            }
            // The press that leaves the bar is used up here and not passed on to the window under
            // it.
            if (!hitTitle)
                session.leave = true;
        } else if (m.message == WM_MOUSEMOVE || (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
                   (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)) {
            continue; // the bar has the keyboard and the mouse meanwhile
        } else
            dispatchMessage(m);
    }
    // Cleared before the closing messages go out, so their handlers no longer find a session and
    // may start a menu.
    barSession = nullptr;
    selectFirstOnOpen = false;
    if (captured && isWindow(frame) && barOf(frame) && getCapture() == barOf(frame)->strip)
        releaseCapture();
    if (valid())
        highlightTitle(frame, -1);
    if (isWindow(frame)) {
        // A flag word of 0xFFFF with no menu tells the window that the menu has been closed.
        sendMessage(frame, WM_MENUSELECT, WParam(0xFFFFu << 16), 0);
        // Checked again because the message just sent may have destroyed the frame. The command is
        // cut to 16 bits, leaving the high word 0.
        if (command && isWindow(frame))
            postMessage(frame, WM_COMMAND, WParam(command & 0xFFFF), 0);
    }
    // Comes last, so the key's handler runs with the bar fully closed.
    if (passOn && isWindow(passOn->window))
        dispatchMessage(*passOn);
}

LResult barProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == WM_LBUTTONDOWN) {
        WindowHandle frame = frameOfStrip(w);
        if (Bar* bar = barOf(frame)) {
            IPoint c{loWord(lParam), hiWord(lParam)};
            for (size_t i = 0; i < bar->rects.size(); ++i)
                if (inside(bar->rects[i], c)) {
                    // The loop must end after this call: the session may have removed the bar
                    // whose rectangles are being walked.
                    runBar(frame, int32_t(i), true, true);
                    break;
                }
        }
        return 0;
    }
    return popupProc(w, message, wParam, lParam, paintBar);
}

} // namespace

// Accepts top-level windows alone. A null menu takes the bar away.
bool setMenu(WindowHandle window, MenuHandle menu)
{
    if (!isWindow(window) || window->parent || window->hosted || (menu && !isMenu(menu)))
        return false;
    auto& all = bars();
    if (auto it = all.find(window); it != all.end()) {
        WindowHandle strip = it->second.strip;
        // Removed from the map before the strip is destroyed, so its last messages find no bar.
        // The old menu is left alive.
        all.erase(it);
        if (isWindow(strip))
            destroyWindow(strip);
    }
    const bool had = window->menuBar;
    window->menuBar = menu != nullptr;
    // Exchanging one menu for another keeps the client area as it is; the resizing and WM_SIZE are
    // needed just when a bar appears or disappears.
    if (had != window->menuBar) {
        // The outer rectangle stays: the client gives up or takes back the strip.
        detail::computeInset(window);
        detail::resizeBacking(window);
        detail::xb::setGeometry(window, window->rect);
        detail::invalidateArea(window, Region(getClientRect(window)), true);
        sendMessage(window, WM_SIZE, window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    makeLParam(getClientRect(window).right, getClientRect(window).bottom));
    }
    // The WM_SIZE handler may have destroyed the window, so it is tested again here.
    if (!menu || !isWindow(window))
        return isWindow(window);
    ensureClass(kBarClass, barProc);
    WindowHandle strip = createWindow(kBarClass, "", WS_POPUP, WS_EX_TOOLWINDOW, stripRect(window), window);
    if (!strip)
        return false;
    detail::xb::placeInOwner(strip);
    // The entry is made after the strip exists, so a failed creation leaves no bar in the map.
    Bar& bar = all[window];
    bar.menu = menu;
    bar.strip = strip;
    layoutBar(window, bar);
    detail::menuBarFollow(window);
    return true;
}

MenuHandle getMenu(WindowHandle window)
{
    Bar* bar = isWindow(window) ? barOf(window) : nullptr;
    return bar ? bar->menu : nullptr;
}

// To be called after titles changed: it measures them again, drops a highlight that now lies past
// the end and repaints at once.
bool drawMenuBar(WindowHandle window)
{
    Bar* bar = isWindow(window) ? barOf(window) : nullptr;
    if (!bar)
        return false;
    layoutBar(window, *bar);
    if (bar->hot >= int32_t(bar->rects.size()))
        bar->hot = -1;
    invalidateRect(bar->strip, nullptr, true);
    updateWindow(bar->strip);
    return true;
}

WindowHandle menuBarWindow(WindowHandle window)
{
    Bar* bar = isWindow(window) ? barOf(window) : nullptr;
    return bar ? bar->strip : nullptr;
}

bool getMenuBarItemRect(WindowHandle window, int32_t position, IRect& screen)
{
    Bar* bar = isWindow(window) ? barOf(window) : nullptr;
    if (!bar || position < 0 || size_t(position) >= bar->rects.size())
        return false;
    const IRect& r = bar->rects[size_t(position)];
    IPoint tl = clientToScreen(bar->strip, {r.left, r.top});
    screen = {tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)};
    return true;
}

// The strip is a window of its own and has to be moved, shown and hidden to match the frame. It is
// moved and laid out again only if its place differs, and hidden while the frame is hidden or
// minimized.
void detail::menuBarFollow(WindowHandle window)
{
    auto it = bars().find(window);
    if (it == bars().end() || !isWindow(it->second.strip))
        return;
    WindowHandle strip = it->second.strip;
    IRect r = stripRect(window);
    if (getWindowRect(strip) != r) {
        moveWindow(strip, r, true);
        if (Bar* bar = barOf(window))
            layoutBar(window, *bar);
    }
    if (isVisible(window) && !isMinimized(window))
        showWindow(strip, SW_SHOWNA);
    else
        showWindow(strip, SW_HIDE);
}

// A character of 0 enters the bar at its first title with nothing open; any other opens the title
// with that mnemonic. False means that no title took the key and it is free for other use.
bool detail::keyMenuBar(WindowHandle window, uint32_t character)
{
    Bar* bar = isWindow(window) ? barOf(window) : nullptr;
    if (!bar || bar->menu->items.empty())
        return false;
    if (!character) {
        runBar(window, nextTitle(bar->menu, -1, 1), false, false);
        return true;
    }
    int32_t t = titleByMnemonic(bar->menu, character);
    if (t < 0)
        return false;
    runBar(window, t, true, false);
    return true;
}

// ---- tooltips -----------------------------------------------------------------------------

struct ToolTipObject
{
    struct Tool
    {
        // Never 0, which stands for no tool; addTool refuses it.
        uintptr_t id;
        // In client coordinates of the owner, the top-level window.
        IRect rect;
        std::string text;
    };
    WindowHandle owner = nullptr;
    std::vector<Tool> tools;
    // Taken from the system colours when the tip is created; setToolTipColors replaces them.
    ColorRef background = getSysColor(COLOR_INFOBK), ink = getSysColor(COLOR_INFOTEXT);
    bool active = true;
    uintptr_t hoverTool = 0; // the tool under the mouse, 0 for none
    IPoint lastPoint;        // screen
    // One timer serves both the wait before showing and the time on screen; 0 when none runs.
    uintptr_t timer = 0;
    // Tells the two uses of the timer apart: set, the tip is still to be shown; clear, it is to be
    // hidden.
    bool waitingToShow = false;
    WindowHandle window = nullptr;
    // A copy, so that painting does not depend on the tool, which may be changed or removed while
    // the tip is up.
    std::string shownText;
};

namespace {

std::vector<ToolTipObject*>& liveTips()
{
    static std::vector<ToolTipObject*> v;
    return v;
}

bool aliveTip(ToolTipObject* t) { return t && std::find(liveTips().begin(), liveTips().end(), t) != liveTips().end(); }

ToolTipObject* tipOfWindow(WindowHandle w)
{
    for (ToolTipObject* t : liveTips())
        if (t->window == w)
            return t;
    return nullptr;
}

LResult tipProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    return popupProc(w, message, wParam, lParam, [](WindowHandle w, DeviceContext& dc) {
        ToolTipObject* t = tipOfWindow(w);
        if (!t)
            return;
        paintPanel(dc, getClientRect(w), t->background);
        dc.setTextColor(t->ink);
        dc.textOut(4, 2, t->shownText.data(), int32_t(t->shownText.size()));
    });
}

const ToolTipObject::Tool* toolAt(ToolTipObject* t, IPoint client)
{
    // The last added tool wins where tools overlap (the deeper view is added later).
    for (auto it = t->tools.rbegin(); it != t->tools.rend(); ++it)
        if (inside(it->rect, client))
            return &*it;
    return nullptr;
}

void stopTimer(ToolTipObject* t)
{
    if (t->timer)
        killTimer(nullptr, t->timer);
    t->timer = 0;
}

// Ends a pending wait as well as a visible tip. hoverTool is left alone, so resting on the same
// tool does not bring the tip back.
void hideTip(ToolTipObject* t)
{
    stopTimer(t);
    t->waitingToShow = false;
    if (t->window) {
        WindowHandle w = t->window;
        // Cleared before the window is destroyed, so that anything called during destruction sees
        // the tip as having no window.
        t->window = nullptr;
        destroyWindow(w);
    }
}

// Declared ahead because startTimer needs the callback, while the callback reaches startTimer
// again through showTip.
void onTipTimer(WindowHandle, uint32_t, uintptr_t id, uint32_t);

// Replaces a running timer, so a tip has at most one. The timer belongs to no window and is
// recognized by its id.
void startTimer(ToolTipObject* t, uint32_t ms)
{
    stopTimer(t);
    t->timer = setTimer(nullptr, 0, ms, onTipTimer);
}

// Quietly does nothing if the hovered tool is gone, has no text, or the owner no longer exists.
void showTip(ToolTipObject* t)
{
    const ToolTipObject::Tool* tool = nullptr;
    for (const auto& x : t->tools)
        if (x.id == t->hoverTool)
            tool = &x;
    if (!tool || tool->text.empty() || !isWindow(t->owner))
        return;
    t->shownText = tool->text;
    TextMetrics tm;
    measuringContext().getTextMetrics(tm);
    // Padding matches the text position in tipProc, 4 from the left and 2 from the top: text 50 by
    // 15 makes a window of 58 by 19.
    int32_t w = textWidth(tool->text) + 8, h = tm.height + 4;
    // Below the cursor, clear of the pointer's tip; kept on the screen.
    IRect area = screenArea(t->lastPoint);
    IRect r{t->lastPoint.x, t->lastPoint.y + 20, t->lastPoint.x + w, t->lastPoint.y + 20 + h};
    if (r.right > area.right) {
        // The left edge must move first, as it is computed from the right edge before that is cut
        // back.
        r.left -= r.right - area.right;
        r.right = area.right;
    }
    if (r.bottom > area.bottom) {
        // Flips above the cursor rather than sliding up over it: at y 780 with height 19 and the
        // area ending at 800, the tip goes to 757..776.
        r.top = t->lastPoint.y - 4 - h;
        r.bottom = r.top + h;
    }
    ensureClass(kTipClass, tipProc);
    t->window = createWindow(kTipClass, "", WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, r, t->owner);
    if (!t->window)
        return;
    setTopmost(t->window, true);
    showWindow(t->window, SW_SHOWNA);
    updateWindow(t->window);
    // Second use of the timer: waitingToShow is clear by now, so its expiry hides the tip.
    startTimer(t, kToolTipAutoPop);
}

void onTipTimer(WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    for (ToolTipObject* t : liveTips()) {
        if (t->timer != id)
            continue;
        // Stopped at once, so each start of the timer counts for a single expiry.
        stopTimer(t);
        if (t->waitingToShow) {
            t->waitingToShow = false;
            // An open menu suppresses the tip, and the wait is not repeated for this tool.
            if (t->active && t->hoverTool && !isTrackingMenu())
                showTip(t);
        } else {
            hideTip(t); // shown long enough
        }
        return;
    }
}

} // namespace

// The tip attaches to the top-level window of the one given. It is not deleted when that window
// goes, so the creator still has to call destroyToolTip.
ToolTipHandle createToolTip(WindowHandle owner)
{
    if (!isWindow(owner))
        return nullptr;
    auto* t = new ToolTipObject;
    t->owner = getTopLevel(owner);
    liveTips().push_back(t);
    return t;
}

bool destroyToolTip(ToolTipHandle t)
{
    if (!aliveTip(t))
        return false;
    // Stops the timer and removes the window while the object still exists, since both refer to
    // it.
    hideTip(t);
    liveTips().erase(std::find(liveTips().begin(), liveTips().end(), t));
    delete t;
    return true;
}

// An id already known gets its rectangle and text replaced and keeps its place in the order. A tip
// on screen goes on showing its old text.
bool addTool(ToolTipHandle t, uintptr_t tool, const IRect& rect, const std::string& text)
{
    if (!aliveTip(t) || !tool)
        return false;
    for (auto& x : t->tools)
        if (x.id == tool) {
            x.rect = rect;
            x.text = text;
            return true;
        }
    t->tools.push_back({tool, rect, text});
    return true;
}

bool removeTool(ToolTipHandle t, uintptr_t tool)
{
    if (!aliveTip(t))
        return false;
    auto it = std::find_if(t->tools.begin(), t->tools.end(), [tool](const auto& x) { return x.id == tool; });
    if (it == t->tools.end())
        return false;
    t->tools.erase(it);
    if (t->hoverTool == tool) {
        hideTip(t);
        // Forgotten so that a tool added again under the same id counts as newly entered and gets
        // its wait.
        t->hoverTool = 0;
    }
    return true;
}

bool hasTool(ToolTipHandle t, uintptr_t tool)
{
    return aliveTip(t) &&
           std::any_of(t->tools.begin(), t->tools.end(), [tool](const auto& x) { return x.id == tool; });
}

void setToolTipColors(ToolTipHandle t, ColorRef background, ColorRef text)
{
    if (!aliveTip(t))
        return;
    t->background = background;
    t->ink = text;
}

// Switching on shows nothing by itself; the next tip comes when the mouse enters a different tool.
void activateToolTip(ToolTipHandle t, bool active)
{
    if (!aliveTip(t))
        return;
    t->active = active;
    if (!active)
        hideTip(t);
}

void relayToolTipEvent(ToolTipHandle t, const Message& m)
{
    if (!aliveTip(t) || !isWindow(t->owner) || !isWindow(m.window))
        return;
    if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST || m.message == WM_MOUSEWHEEL)
        return;
    // The message may come from a child window, so its point goes through screen coordinates to
    // reach the owner's, in which the tools are given.
    IPoint screen = clientToScreen(m.window, {loWord(m.lParam), hiWord(m.lParam)});
    t->lastPoint = screen;
    if (m.message != WM_MOUSEMOVE) {
        // A press or release ends the tip until the mouse moves on to another tool.
        hideTip(t);
        return;
    }
    const ToolTipObject::Tool* tool = toolAt(t, screenToClient(t->owner, screen));
    uintptr_t id = tool ? tool->id : 0;
    // Over no tool the tip is hidden with each move; on a new tool the old tip goes and the wait
    // begins.
    if (id != t->hoverTool || !id) {
        hideTip(t);
        t->hoverTool = id;
        if (id && t->active) {
            t->waitingToShow = true;
            startTimer(t, kToolTipInitialDelay);
        }
        return;
    }
    // Resting on the same tool: the wait starts again with each move until the tip shows.
    // A hidden tip (pressed, or shown long enough) waits for nothing until another tool.
    if (t->waitingToShow)
        startTimer(t, kToolTipInitialDelay);
}

WindowHandle toolTipWindow(ToolTipHandle t) { return aliveTip(t) && isWindow(t->window) ? t->window : nullptr; }

// Releases what is kept for a destroyed window in its different roles: frame of a bar, holder of a
// system menu, a tip's own window, or a tip's owner.
void detail::windowGone(WindowHandle window)
{
    if (auto it = bars().find(window); it != bars().end()) {
        // The bar's menu goes with its window.
        MenuHandle menu = it->second.menu;
        // The entry leaves the map before the menu dies, so no bar is found with a dead menu.
        bars().erase(it);
        destroyMenu(menu);
    }
    auto& menus = systemMenus();
    if (auto it = menus.find(window); it != menus.end()) {
        destroyMenu(it->second);
        menus.erase(it);
    }
    // Walks a copy, because hiding a tip destroys a window and the list could change during that.
    for (ToolTipObject* t : std::vector<ToolTipObject*>(liveTips())) {
        if (t->window == window) {
            stopTimer(t);
            // The window is already going, so the tip just forgets it instead of destroying it
            // again.
            t->window = nullptr;
        }
        if (t->owner == window) {
            hideTip(t);
            // The tip object lives on without an owner; relayed events and showTip then do
            // nothing.
            t->owner = nullptr;
        }
    }
}

} // namespace platform
