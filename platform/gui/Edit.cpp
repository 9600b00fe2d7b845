/*
 * Runs a text field, single-line or multi-line, plain or rich, as one window procedure over a
 * state record kept per window. editProc makes the record at WM_NCCREATE and drops it at
 * WM_NCDESTROY; in between, messages find it by window handle. Edits by the user pass through
 * replaceSelection, which applies the limit, records undo and notifies the parent, while undo and
 * redo go through apply; both change the text in replaceRaw, which ends in textChanged. Positions
 * are counted in characters and turned into bytes where the UTF-8 string is touched. Code that
 * reads the lines needs layout to have run since the last change, and layout returns at once while
 * layoutValid is set.
 */
#include "platform/gui/Edit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"
#include "platform/draw/Cursor.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Keys.h"
#include "platform/gui/NonClient.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/SizeGrip.h"
#include "platform/gui/SystemMetrics.h"

namespace platform {
// Named, not anonymous: the folder's files are compiled in batches.
namespace edit_detail {

// One change of the text: at `pos`, `removed` gave way to `inserted`.
struct Step
{
    // Counted in characters, not bytes, in the text as it stood when the step was made.
    int32_t pos = 0;
    // Typing "ab" over a selected "x" at 5 ends as one step: pos 5, removed "x", inserted "ab".
    std::string removed, inserted;
    bool typing = false; // typed characters, which later typing right after joins
};

// One line as drawn: a paragraph, or a piece of one that wrapping made.
struct Line
{
    // Both count from the start of the whole text, line breaks included, so startChar rises from
    // line to line and lineOf can search by it.
    int32_t startChar = 0, startByte = 0;
    int32_t chars = 0, bytes = 0; // without the line break
    // Holds chars + 1 entries in pixels from the line's own start; the last entry is the line's
    // width.
    std::vector<int32_t> edges;   // leading edge of each character, then the end
};

// What one field keeps between messages. Code that changes the text, font, margins, password
// character or size must clear layoutValid, or painting and hit tests go on using the old lines.
struct EditState
{
    bool rich = false;
    std::string text; // in the class's own line-break form
    // The anchor is the end of the selection that stays put and the caret the end that moves, so
    // either may be the greater. Equal values mean no selection.
    int32_t anchor = 0, caret = 0;
    // In characters; a CR LF pair counts as two.
    int32_t limit = kEditDefaultLimit;
    // The newest step is at the back. The redo list is filled by undo in rich fields alone.
    std::vector<Step> undo, redo;
    // A plain field keeps a single step, which undo turns round so that a second undo brings the
    // change back.
    int32_t undoLimit = 1;
    bool typingOpen = false; // the last undo step may take more typing
    bool modified = false;
    uint32_t id = 0;
    bool hasFont = false;
    FontSpec font;
    bool autoTextColor = true;
    ColorRef textColor = 0;
    bool systemBackground = true;
    ColorRef background = 0;
    int32_t leftMargin = 1, rightMargin = 1;
    uint32_t passwordChar = 0;
    bool hideSelection = false;
    uint32_t eventMask = 0;
    int32_t firstLine = 0, xOffset = 0;
    // A client coordinate; -1 means the next vertical move takes it afresh from the caret.
    int32_t desiredX = -1; // the caret's x that Up and Down keep
    // After layout there is at least one line, even for empty text, so lineOf can be used as an
    // index without a check.
    std::vector<Line> lines;
    bool layoutValid = false;
    // Held at 1 or more because it is used as a divisor.
    int32_t lineHeight = 1;
    // Child windows made by makeBars, null when the style does not ask for them. Their presence
    // narrows the text area in areasOf.
    WindowHandle vbar = nullptr, hbar = nullptr;
    bool focused = false, selecting = false, wordSelecting = false;
    int32_t wordStart = 0, wordEnd = 0; // the word a double click chose, kept while dragging
    DeviceContext measure;
    // The font the cached edges were measured with; a different one empties the cache.
    FontSpec cacheFont;
    // Keyed by the text as shown, so equal lines share one measurement.
    std::unordered_map<std::string, std::vector<int32_t>> edgeCache;
};

// The map is built on first use. Each record sits behind its own pointer, so a reference to one
// stays good while other fields come and go.
std::unordered_map<WindowHandle, std::unique_ptr<EditState>>& states()
{
    static std::unordered_map<WindowHandle, std::unique_ptr<EditState>> map;
    return map;
}

// Looks up without inserting, so asking about a window that is not a field leaves the map as it
// was.
EditState* stateFor(WindowHandle w)
{
    auto it = states().find(w);
    return it == states().end() ? nullptr : it->second.get();
}

// Runs while a mouse selection is under way, to keep the text scrolling when the mouse rests
// outside it and sends no moves.
constexpr uintptr_t kDragScrollTimer = 0x5E01;

// ---- characters and bytes ------------------------------------------------------

int32_t charCount(std::string_view s)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é", stored as C3 A9,
    // counts once.
    int32_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The byte where character `ch` starts (the end for positions past it).
int32_t byteOf(std::string_view s, int32_t ch)
{
    if (ch <= 0)
        return 0;
    // n rises at each byte that starts a character. For "é!" and position 1, byte 0 starts
    // character 0, byte 1 is passed over, and byte 2 is returned.
    int32_t n = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == ch)
            return int32_t(i);
    return int32_t(s.size());
}

// Walks the whole text at each call, so loops take the result once.
int32_t textChars(const EditState& s) { return charCount(s.text); }

// Characters `from` to `to` of the text.
std::string slice(const EditState& s, int32_t from, int32_t to)
{
    // An empty or reversed range gives an empty string.
    const int32_t a = byteOf(s.text, from), b = byteOf(s.text, to);
    return b > a ? s.text.substr(size_t(a), size_t(b - a)) : std::string();
}

// Gives 0 at or past the end, which lets callers look one character ahead without a check. A
// negative position reads the first character, so callers looking back test for the start
// themselves.
char32_t charAt(const EditState& s, int32_t ch)
{
    size_t at = size_t(byteOf(s.text, ch));
    if (at >= s.text.size())
        return 0;
    return decodeUtf8(s.text, at);
}

bool multiLine(WindowHandle w) { return (getStyle(w) & ES_MULTILINE) != 0; }

// A break is two characters in a plain field and one in a rich one: with "ab", a break and "c",
// the c is at 4 or at 3.
const char* lineBreak(const EditState& s) { return s.rich ? "\n" : "\r\n"; }

// Text given to the field in its own form: valid UTF-8 and the class's line breaks.
std::string canonical(WindowHandle w, const EditState& s, std::string_view in)
{
    // Repaired before anything else, since the counting and cutting by character rest on
    // well-formed UTF-8.
    std::string text = isValidUtf8(in) ? std::string(in) : repairUtf8(in);
    if (!multiLine(w))
        return text; // a single line shows breaks as spaces and keeps them
    std::string out;
    // A sixteenth more leaves some room for LF growing into CR LF; a text with more breaks simply
    // grows the string again.
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // A CR LF pair is taken as one break, a lone CR or LF as one too: CR CR LF becomes two
            // breaks.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += lineBreak(s);
        } else {
            out += c;
        }
    }
    return out;
}

bool isWordChar(char32_t c)
{
    // Beyond ASCII everything but the no-break space belongs to a word, so accented letters do not
    // split one; typographic quotes and dashes count as word characters as well.
    if (c >= 0x80)
        return c != 0xA0;
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Line breaks are not spaces here, which makes word moves stop at them.
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

// ---- notifications ---------------------------------------------------------------

void command(WindowHandle w, uint32_t code)
{
    // Looked up by handle at each call: if the parent destroys the field while handling one
    // notification, the next one finds no state and is not sent.
    EditState* s = stateFor(w);
    if (!s)
        return;
    // A rich field sends these four codes when its event mask asks for them, and the mask starts
    // at 0. The focus and EN_MAXTEXT notifications pass regardless of the mask.
    if (s->rich && ((code == EN_CHANGE && !(s->eventMask & ENM_CHANGE)) ||
                    (code == EN_UPDATE && !(s->eventMask & ENM_UPDATE)) ||
                    ((code == EN_HSCROLL || code == EN_VSCROLL) && !(s->eventMask & ENM_SCROLL))))
        return;
    // The code goes in the high 16 bits and the control id in the low 16; the window itself is the
    // other parameter.
    if (WindowHandle parent = getParent(w))
        sendMessage(parent, WM_COMMAND, WParam(code << 16 | (s->id & 0xFFFF)), LParam(w));
}

// The window text follows the field's text, so getWindowText answers it.
void syncTitle(WindowHandle w, const EditState& s) { defWindowProc(w, WM_SETTEXT, 0, LParam(s.text.c_str())); }

// ---- layout -----------------------------------------------------------------------

FontSpec fontOf(const EditState& s) { return s.hasFont ? s.font : editSystemFont(); }

// The measuring context must already hold the field's font, and the cache must be of that font;
// layout sees to both before it calls. The returned reference lasts until the cache is cleared, as
// adding entries to the map does not move the existing ones.
const std::vector<int32_t>& edgesOf(EditState& s, const std::string& shown)
{
    auto it = s.edgeCache.find(shown);
    if (it != s.edgeCache.end())
        return it->second;
    std::vector<int32_t> edges;
    // If measuring fails or gives another number of edges than characters plus one, zeros of the
    // right number stand in. The text then has no width, but indexing by character stays in range.
    if (!s.measure.measureCharacterEdges(shown.data(), int32_t(shown.size()), edges) ||
        int32_t(edges.size()) != charCount(shown) + 1)
        edges.assign(size_t(charCount(shown)) + 1, 0);
    return s.edgeCache.emplace(shown, std::move(edges)).first->second;
}

// Client coordinates. Neither rectangle is ever inverted, as areasOf holds right and bottom at or
// beyond left and top.
struct Areas
{
    IRect text;   // inside the edge and the scroll bars
    IRect format; // the text area less the margins: where lines are drawn
};

// The sunken edge is drawn inside the client area by paint, so the layout has to leave two pixels
// for it on each side.
int32_t edgeWidth(WindowHandle w) { return (getExStyle(w) & WS_EX_CLIENTEDGE) ? 2 : 0; }

Areas areasOf(WindowHandle w, const EditState& s)
{
    const IRect c = getClientRect(w);
    const int32_t e = edgeWidth(w);
    Areas a;
    // With a client width of 100, an edge of 2, a 16-pixel vertical bar and margins of 1, the text
    // area runs from 2 to 82 and the format area from 3 to 81.
    a.text = {c.left + e, c.top + e, c.right - e, c.bottom - e};
    if (s.vbar)
        a.text.right -= getSystemMetrics(SM_CXVSCROLL);
    if (s.hbar)
        a.text.bottom -= getSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its edges and bars gets an empty area instead of a negative one.
    a.text.right = std::max(a.text.left, a.text.right);
    a.text.bottom = std::max(a.text.top, a.text.bottom);
    a.format = {a.text.left + s.leftMargin, a.text.top, a.text.right - s.rightMargin, a.text.bottom};
    a.format.right = std::max(a.format.left, a.format.right);
    return a;
}

// A multi-line field that can scroll sideways keeps its paragraphs whole; the others wrap to the
// width.
bool wraps(WindowHandle w) { return multiLine(w) && !(getStyle(w) & (ES_AUTOHSCROLL | WS_HSCROLL)); }

// What a stretch of text looks like on screen: the password character for
// each character, or line breaks of a single line as spaces.
std::string shownText(WindowHandle w, const EditState& s, std::string_view part)
{
    // One password character stands for each character of the text, so edges measured on the shown
    // text can be indexed by text position, although the byte lengths differ.
    if (s.passwordChar && !multiLine(w)) {
        std::string one;
        appendUtf8(one, char32_t(s.passwordChar));
        std::string out;
        for (int32_t i = charCount(part); i > 0; --i)
            out += one;
        return out;
    }
    // One byte replaces one byte here, so in a multi-line field byte offsets in the shown text
    // hold for the stored text too. The wrapping in layout depends on that for startByte and
    // bytes.
    std::string out(part);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
        else if (c == '\t' && !multiLine(w))
            c = ' ';
    return out;
}

void layout(WindowHandle w, EditState& s)
{
    // Makes frequent calls cheap, so functions that need the lines call layout first instead of
    // relying on their callers.
    if (s.layoutValid)
        return;
    const FontSpec font = fontOf(s);
    // Edges are good for one font only.
    if (!(font == s.cacheFont)) {
        s.edgeCache.clear();
        s.cacheFont = font;
    }
    s.measure.setFont(font);
    TextMetrics m;
    s.measure.getTextMetrics(m);
    s.lineHeight = std::max(1, m.height);
    // The cache keeps what one layout needs; a long-edited text would grow it without end.
    if (s.edgeCache.size() > 4 * (s.lines.size() + 16))
        s.edgeCache.clear();

    const Areas a = areasOf(w, s);
    const int32_t width = a.format.right - a.format.left;
    // Cleared after the cache check, which counts the lines of the previous layout: with 10 of
    // them, the cache is emptied once it holds more than 4 * (10 + 16) = 104 strings.
    s.lines.clear();
    const std::string_view text = s.text;
    // A single-line field is one line whatever it holds; line breaks in it count as characters of
    // that line.
    if (!multiLine(w)) {
        Line l;
        l.chars = charCount(text);
        l.bytes = int32_t(text.size());
        l.edges = edgesOf(s, shownText(w, s, text));
        s.lines.push_back(std::move(l));
        s.layoutValid = true;
        return;
    }
    const std::string_view br = lineBreak(s);
    // With no width left there is nothing to wrap to, and paragraphs stay whole.
    const bool wrap = wraps(w) && width > 0;
    size_t pos = 0;
    int32_t charPos = 0;
    for (;;) {
        // Text that ends in a break gives one more, empty line for the caret to stand on: "ab" and
        // CR LF make lines starting at 0 and 4.
        size_t end = text.find(br, pos);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        const std::string paragraph = shownText(w, s, text.substr(pos, end - pos));
        const std::vector<int32_t> edges = edgesOf(s, paragraph);
        const int32_t n = int32_t(edges.size()) - 1;
        if (!wrap || edges.back() <= width) {
            Line l;
            l.startChar = charPos;
            l.startByte = int32_t(pos);
            l.chars = n;
            l.bytes = int32_t(end - pos);
            l.edges = edges;
            s.lines.push_back(std::move(l));
        } else {
            // Characters of the paragraph and where each starts in it.
            std::vector<int32_t> byteAt;
            std::vector<char32_t> chars;
            for (size_t i = 0; i < paragraph.size();) {
                byteAt.push_back(int32_t(i));
                chars.push_back(decodeUtf8(paragraph, i));
            }
            // The end as an extra entry, so that a piece reaching the paragraph's end can look up
            // byteAt[n].
            byteAt.push_back(int32_t(paragraph.size()));
            int32_t start = 0;
            while (start < n || start == 0) {
                int32_t k = start;
                // Stops at the first character whose right edge, measured from the piece's start,
                // is past the width.
                while (k < n && edges[size_t(k) + 1] - edges[size_t(start)] <= width)
                    ++k;
                // With characters 10 pixels wide and a width of 50, "ab cde fg" gives k = 5 at
                // first, goes back to the space and cuts at 3, then at 7: the lines are "ab ",
                // "cde " and "fg".
                int32_t cut = n;
                if (k < n) {
                    // Break after the last space that fits; a word longer than the line is cut.
                    cut = -1;
                    for (int32_t j = k; j > start; --j)
                        if (isSpace(chars[size_t(j) - 1])) {
                            cut = j;
                            break;
                        }
                    // Takes at least one character, or a character wider than the line would keep
                    // the loop on the same spot for good.
                    if (cut < 0)
                        cut = std::max(k, start + 1);
                    // In "abcde fg" at the same widths the cut falls at 5 and moves on to 6, so
                    // the next line starts with the f and not with a space.
                    while (cut < n && isSpace(chars[size_t(cut)]))
                        ++cut; // spaces hang past the edge
                }
                Line l;
                l.startChar = charPos + start;
                l.startByte = int32_t(pos) + byteAt[size_t(start)];
                l.chars = cut - start;
                l.bytes = byteAt[size_t(cut)] - byteAt[size_t(start)];
                // Measured again as a string of its own, so that the edges start at 0 as those of
                // a whole paragraph do.
                l.edges = edgesOf(s, paragraph.substr(size_t(byteAt[size_t(start)]), size_t(l.bytes)));
                s.lines.push_back(std::move(l));
                start = cut;
                if (start >= n)
                    break;
            }
        }
        charPos += n;
        if (last)
            break;
        // The break belongs to no line but still takes up positions, so the next line's start must
        // count it.
        charPos += charCount(br);
        pos = end + br.size();
    }
    s.layoutValid = true;
}

int32_t lineOf(const EditState& s, int32_t ch)
{
    // The last line that starts at or before the character.
    auto it = std::upper_bound(s.lines.begin(), s.lines.end(), ch,
                               [](int32_t c, const Line& l) { return c < l.startChar; });
    return std::max(0, int32_t(it - s.lines.begin()) - 1);
}

int32_t visibleLines(WindowHandle w, const EditState& s)
{
    const Areas a = areasOf(w, s);
    // Whole lines only: 50 pixels at a line height of 16 make 3. It is at least 1, so that paging
    // always moves.
    return std::max(1, (a.format.bottom - a.format.top) / s.lineHeight);
}

int32_t maxFirstLine(WindowHandle w, const EditState& s)
{
    // The last page stays full: 10 lines with 3 visible allow 7 as the first line.
    return std::max(0, int32_t(s.lines.size()) - visibleLines(w, s));
}

int32_t widestLine(const EditState& s)
{
    // Reads the lines as they are, so the layout must be current.
    int32_t widest = 0;
    for (const Line& l : s.lines)
        widest = std::max(widest, l.edges.back());
    return widest;
}

// Where a line starts to the left of the format rectangle's left, before horizontal scrolling.
int32_t lineIndent(WindowHandle w, const EditState& s, const Line& l)
{
    const Areas a = areasOf(w, s);
    const int32_t room = a.format.right - a.format.left - l.edges.back();
    // A line as wide as the area or wider starts at the left whatever the alignment, and the
    // horizontal offset moves it from there.
    if (room <= 0)
        return 0;
    const uint32_t align = getStyle(w) & (ES_CENTER | ES_RIGHT);
    return align == ES_RIGHT ? room : align == ES_CENTER ? room / 2 : 0;
}

// The top left corner of a character in client coordinates. The point may lie outside the visible
// area, since nothing is scrolled or clipped here.
IPoint pointOf(WindowHandle w, EditState& s, int32_t ch)
{
    layout(w, s);
    const Areas a = areasOf(w, s);
    const int32_t li = lineOf(s, ch);
    const Line& l = s.lines[size_t(li)];
    // A position within a line break is held to the line's end, which puts the caret right after
    // the last character.
    const int32_t in = std::clamp(ch - l.startChar, 0, l.chars);
    return {a.format.left + lineIndent(w, s, l) + l.edges[size_t(in)] - s.xOffset,
            a.format.top + (li - s.firstLine) * s.lineHeight};
}

int32_t charInLine(WindowHandle w, const EditState& s, const Line& l, int32_t x)
{
    const Areas a = areasOf(w, s);
    const int32_t rel = x - (a.format.left + lineIndent(w, s, l) - s.xOffset);
    int32_t i = 0;
    // The middle of each character decides the side. Between edges 10 and 20 the limit is (10 + 20
    // + 1) / 2 = 15, so an offset of 14 gives the position before it and 15 the one after. The
    // result does not go past the line's last character into the break.
    while (i < l.chars && rel >= (l.edges[size_t(i)] + l.edges[size_t(i) + 1] + 1) / 2)
        ++i;
    return l.startChar + i;
}

int32_t charAtPoint(WindowHandle w, EditState& s, IPoint p)
{
    layout(w, s);
    const Areas a = areasOf(w, s);
    // A point above the text counts as the line before the first visible one, and a point below as
    // one further down; the clamp then keeps to lines that exist.
    int32_t li = s.firstLine + (p.y >= a.format.top ? (p.y - a.format.top) / s.lineHeight : -1);
    li = std::clamp(li, 0, int32_t(s.lines.size()) - 1);
    return charInLine(w, s, s.lines[size_t(li)], p.x);
}

// ---- scrolling ---------------------------------------------------------------------

void updateBars(WindowHandle w, EditState& s)
{
    if (!s.vbar && !s.hbar)
        return;
    layout(w, s);
    const Areas a = areasOf(w, s);
    if (s.vbar) {
        ScrollInfo i;
        i.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
        i.min = 0;
        // Range and page are in lines. By the usual scroll bar rule the thumb reaches max - page +
        // 1, which for 10 lines and 3 visible is 9 - 3 + 1 = 7, the same as maxFirstLine.
        i.max = std::max(0, int32_t(s.lines.size()) - 1);
        i.page = uint32_t(visibleLines(w, s));
        i.pos = s.firstLine;
        sendMessage(s.vbar, SBM_SETSCROLLINFO, 1, LParam(&i));
    }
    if (s.hbar) {
        ScrollInfo i;
        i.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
        i.min = 0;
        // One pixel beyond the widest line, as in setXOffset, leaves room for the one-pixel caret
        // after its last character.
        i.max = std::max(0, widestLine(s) + 1);
        i.page = uint32_t(std::max(1, a.format.right - a.format.left));
        i.pos = s.xOffset;
        sendMessage(s.hbar, SBM_SETSCROLLINFO, 1, LParam(&i));
    }
}

void placeBars(WindowHandle w, EditState& s)
{
    const IRect c = getClientRect(w);
    const int32_t e = edgeWidth(w);
    const int32_t vw = getSystemMetrics(SM_CXVSCROLL), hh = getSystemMetrics(SM_CYHSCROLL);
    // Edge and bar sizes must match those in areasOf, or the bars and the text would overlap. When
    // both bars exist each stops short of the corner, which paint fills.
    const int32_t right = c.right - e, bottom = c.bottom - e;
    if (s.vbar)
        moveWindow(s.vbar, {right - vw, c.top + e, right, bottom - (s.hbar ? hh : 0)}, true);
    if (s.hbar)
        moveWindow(s.hbar, {c.left + e, bottom - hh, right - (s.vbar ? vw : 0), bottom}, true);
}

// The background need not be erased, because paint covers the area itself.
void redraw(WindowHandle w) { invalidateRect(w, nullptr, false); }

// Tells whether the view really moved; callers use the answer to send EN_VSCROLL for real movement
// only.
bool setFirstLine(WindowHandle w, EditState& s, int32_t line)
{
    layout(w, s);
    line = std::clamp(line, 0, maxFirstLine(w, s));
    if (line == s.firstLine)
        return false;
    s.firstLine = line;
    redraw(w);
    updateBars(w, s);
    return true;
}

bool setXOffset(WindowHandle w, EditState& s, int32_t x)
{
    layout(w, s);
    const Areas a = areasOf(w, s);
    // A text narrower than the area leaves no range, so the offset becomes 0.
    x = std::clamp(x, 0, std::max(0, widestLine(s) + 1 - (a.format.right - a.format.left)));
    if (!multiLine(w))
        x = std::max(0, x);
    if (x == s.xOffset)
        return false;
    s.xOffset = x;
    redraw(w);
    updateBars(w, s);
    return true;
}

// Moves the view as little as needed vertically and by a quarter of the width horizontally. It
// changes no selection and sends no notification.
void scrollCaretIntoView(WindowHandle w, EditState& s)
{
    layout(w, s);
    const Areas a = areasOf(w, s);
    const int32_t li = lineOf(s, s.caret);
    if (multiLine(w)) {
        const int32_t visible = visibleLines(w, s);
        if (li < s.firstLine)
            setFirstLine(w, s, li);
        else if (li >= s.firstLine + visible)
            setFirstLine(w, s, li - visible + 1);
    }
    // Wrapped text needs no sideways scrolling. A single line without ES_AUTOHSCROLL stays put as
    // well, unless it has already been scrolled and may have to come back.
    if (wraps(w) || (!multiLine(w) && !(getStyle(w) & ES_AUTOHSCROLL) && s.xOffset == 0))
        return;
    const Line& l = s.lines[size_t(li)];
    const int32_t x = lineIndent(w, s, l) + l.edges[size_t(std::clamp(s.caret - l.startChar, 0, l.chars))];
    const int32_t width = a.format.right - a.format.left;
    if (width <= 0)
        return;
    // Jumping a quarter of the width keeps typing at the edge from scrolling at each character.
    // With width 100, offset 0 and the caret at 130, the offset becomes 55 and the caret shows at
    // 75.
    const int32_t jump = std::max(1, width / 4);
    if (x < s.xOffset) {
        s.xOffset = std::max(0, x - jump);
        redraw(w);
        updateBars(w, s);
    } else if (x >= s.xOffset + width) {
        s.xOffset = x - width + jump;
        redraw(w);
        updateBars(w, s);
    }
}

// After the text changed: the layout is made anew and the scroll state kept in range.
void textChanged(WindowHandle w, EditState& s)
{
    // Also used after changes of size, font, margins and password character, which alter the lines
    // in the same way.
    s.layoutValid = false;
    layout(w, s);
    // The new layout has to come first, since the number of lines sets how far the first line may
    // go.
    s.firstLine = std::clamp(s.firstLine, 0, maxFirstLine(w, s));
    const Areas a = areasOf(w, s);
    // Pulls the offset back when the text got narrower, so that the view is not left standing
    // beyond its end.
    if (s.xOffset > 0 && widestLine(s) + 1 - (a.format.right - a.format.left) < s.xOffset)
        s.xOffset = std::max(0, widestLine(s) + 1 - (a.format.right - a.format.left));
    redraw(w);
    updateBars(w, s);
    // Goes straight to the default procedure; a WM_SETTEXT sent to the window would come back to
    // editProc and reset selection and undo.
    syncTitle(w, s);
}

// ---- selection and editing -----------------------------------------------------------

int32_t selMin(const EditState& s) { return std::min(s.anchor, s.caret); }
int32_t selMax(const EditState& s) { return std::max(s.anchor, s.caret); }

// Never between the two characters of a CR LF pair.
int32_t snap(const EditState& s, int32_t ch)
{
    // Out of range positions are brought in first. In "a", CR LF, "b", position 2 lies inside the
    // pair and becomes 1.
    ch = std::clamp(ch, 0, textChars(s));
    if (!s.rich && ch > 0 && charAt(s, ch - 1) == '\r' && charAt(s, ch) == '\n')
        --ch;
    return ch;
}

void setSel(WindowHandle w, EditState& s, int32_t anchor, int32_t caret)
{
    anchor = snap(s, anchor);
    caret = snap(s, caret);
    // An unchanged selection returns before typingOpen is cleared, so it does not split a run of
    // typing.
    if (anchor == s.anchor && caret == s.caret)
        return;
    s.anchor = anchor;
    s.caret = caret;
    // Once the caret has been moved, further typing is an undo step of its own.
    s.typingOpen = false;
    redraw(w);
}

void pushUndo(EditState& s, Step step)
{
    // A new edit makes the undone steps meaningless, as their positions refer to another text. For
    // this reason undo and redo push onto the lists directly and do not come through here.
    s.redo.clear();
    if (s.undoLimit <= 0) {
        s.undo.clear();
        return;
    }
    // Joining needs an open run and a typed step that removed nothing and starts where the last
    // one ended: after "ab" at 5, a character typed at 7 joins.
    if (step.typing && s.typingOpen && !s.undo.empty() && s.undo.back().typing && step.removed.empty() &&
        s.undo.back().pos + charCount(s.undo.back().inserted) == step.pos) {
        s.undo.back().inserted += step.inserted;
        return;
    }
    s.undo.push_back(std::move(step));
    // Drops the oldest steps first; with a plain field's limit of 1 just the newest remains.
    while (int32_t(s.undo.size()) > s.undoLimit)
        s.undo.erase(s.undo.begin());
}

// Replaces characters `from` to `to` (no checks of limit or read-only).
void replaceRaw(WindowHandle w, EditState& s, int32_t from, int32_t to, const std::string& with)
{
    // Both offsets are taken from the old text, before it changes. `from` must not be past `to`,
    // because the difference is used as an unsigned length.
    const int32_t a = byteOf(s.text, from), b = byteOf(s.text, to);
    s.text.replace(size_t(a), size_t(b - a), with);
    // The selection collapses behind the new text; callers that want another one set it
    // afterwards.
    s.anchor = s.caret = from + charCount(with);
    s.modified = true;
    textChanged(w, s);
}

// The selection is replaced by the text as the user or EM_REPLACESEL does it:
// within the limit (EN_MAXTEXT when cut), recorded for undo when asked.
bool replaceSelection(WindowHandle w, EditState& s, std::string with, bool canUndo, bool typing)
{
    const int32_t from = selMin(s), to = selMax(s);
    // The selected characters make room for the new ones: with a limit of 10, 9 characters and 2
    // of them selected, 3 may come in.
    const int32_t room = s.limit - (textChars(s) - (to - from));
    bool cut = false;
    if (charCount(with) > room) {
        // Cut at a character's start. A text already over the limit gives a negative room, which
        // counts as 0: the selection is still removed and nothing put in its place.
        with = with.substr(0, size_t(byteOf(with, std::max(0, room))));
        // Half a line break is none.
        if (!s.rich && !with.empty() && with.back() == '\r')
            with.pop_back();
        cut = true;
    }
    // With nothing to insert and nothing selected, neither the undo list nor the modified flag is
    // touched, and no change is reported.
    if (with.empty() && from == to) {
        if (cut)
            command(w, EN_MAXTEXT);
        return false;
    }
    // Recorded before replaceRaw runs, as the removed characters are gone afterwards.
    Step step;
    step.pos = from;
    step.removed = slice(s, from, to);
    step.inserted = with;
    step.typing = typing;
    const bool joinTyping = typing && s.typingOpen;
    replaceRaw(w, s, from, to, with);
    if (canUndo) {
        // pushUndo reads typingOpen as leave to join the last step, so it gets the state from
        // before this edit; afterwards the flag tells whether the next typed character may join.
        s.typingOpen = joinTyping;
        pushUndo(s, std::move(step));
        s.typingOpen = typing;
    }
    s.desiredX = -1;
    scrollCaretIntoView(w, s);
    // Sent when text, selection, layout and scrolling agree again, because the parent may query or
    // change the field from its handler.
    command(w, EN_UPDATE);
    command(w, EN_CHANGE);
    if (cut)
        command(w, EN_MAXTEXT);
    return true;
}

// Reverses a step; the step that undoes the reversal is returned.
Step apply(WindowHandle w, EditState& s, const Step& step, bool reverse)
{
    // With `reverse` the inserted text goes out and the removed comes back; without it the step is
    // played again. Reversing pos 5, removed "x", inserted "ab" replaces 5 to 7 by "x" and selects
    // 5 to 6.
    const std::string& out = reverse ? step.inserted : step.removed;
    const std::string& in = reverse ? step.removed : step.inserted;
    Step back;
    back.pos = step.pos;
    back.removed = in;
    back.inserted = out;
    replaceRaw(w, s, step.pos, step.pos + charCount(out), in);
    // The text put back is selected.
    s.anchor = step.pos;
    s.caret = step.pos + charCount(in);
    s.typingOpen = false;
    s.desiredX = -1;
    scrollCaretIntoView(w, s);
    command(w, EN_UPDATE);
    command(w, EN_CHANGE);
    return back;
}

bool undo(WindowHandle w, EditState& s)
{
    if (s.undo.empty() || (getStyle(w) & ES_READONLY))
        return false;
    // Taken off the list before apply sends its notifications, during which the parent can reach
    // the field again.
    Step step = std::move(s.undo.back());
    s.undo.pop_back();
    if (s.rich) {
        apply(w, s, step, true);
        // The step keeps its direction: redo applies it forward and hands it back to the undo
        // list.
        s.redo.push_back(std::move(step));
    } else {
        // One step, which undoing turns into its own reverse.
        apply(w, s, step, true);
        // Removed and inserted change places, so undoing again restores what this undo took away.
        // The step is not marked as typing, and later typing cannot join it.
        s.undo.push_back(Step{step.pos, step.inserted, step.removed, false});
    }
    return true;
}

bool redo(WindowHandle w, EditState& s)
{
    // A plain field has an empty redo list and ends here.
    if (s.redo.empty() || (getStyle(w) & ES_READONLY))
        return false;
    Step step = std::move(s.redo.back());
    s.redo.pop_back();
    apply(w, s, step, false);
    // Pushed directly, since pushUndo would empty the redo steps that remain.
    s.undo.push_back(std::move(step));
    return true;
}

// Returns true only when the text has reached the clipboard; cut relies on this and leaves the
// selection alone otherwise.
bool copySelection(WindowHandle w, EditState& s)
{
    // A password is never copied.
    if (selMin(s) == selMax(s) || (s.passwordChar && !multiLine(w)))
        return false;
    std::string text = slice(s, selMin(s), selMax(s));
    if (!openClipboard(w))
        return false;
    emptyClipboard();
    // The size includes the closing zero byte, which CF_TEXT data carries.
    const bool ok = setClipboardData(CF_TEXT, text.c_str(), text.size() + 1);
    closeClipboard();
    return ok;
}

std::string clipboardText(WindowHandle w)
{
    std::vector<uint8_t> data;
    if (!openClipboard(w))
        return {};
    const bool got = getClipboardData(CF_TEXT, data);
    // Closed before the result is looked at, so that a failed read does not leave the clipboard
    // open.
    closeClipboard();
    if (!got)
        return {};
    std::string text(data.begin(), data.end());
    // The text ends at the first zero byte, even when the clipboard block is longer.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Text the user gives: one line for a single-line field, the case styles, digits only with ES_NUMBER.
std::string userText(WindowHandle w, const EditState& s, std::string text)
{
    const uint32_t style = getStyle(w);
    if (!multiLine(w)) {
        // "one", a break and "two" become "one" in a single-line field. canonical would keep the
        // break, so the cut has to come before it.
        const size_t br = text.find_first_of("\r\n");
        if (br != std::string::npos)
            text.resize(br);
    }
    text = canonical(w, s, text);
    // Applied to typed and pasted text; EM_REPLACESEL and WM_SETTEXT do not pass through here and
    // keep their case. Upper case wins when both styles are set.
    if (style & ES_UPPERCASE)
        text = toUpperText(text);
    else if (style & ES_LOWERCASE)
        text = toLowerText(text);
    return text;
}

void paste(WindowHandle w, EditState& s)
{
    if (getStyle(w) & ES_READONLY)
        return;
    std::string text = userText(w, s, clipboardText(w));
    // One character that is not a digit refuses the whole paste: "12a" inserts nothing and leaves
    // the selection as it was.
    if (getStyle(w) & ES_NUMBER)
        for (char c : text)
            if (c < '0' || c > '9')
                return;
    replaceSelection(w, s, text, true, false);
}

void cut(WindowHandle w, EditState& s)
{
    // Nothing is deleted unless the copy succeeded; a password field therefore cannot be cut from.
    if ((getStyle(w) & ES_READONLY) || !copySelection(w, s))
        return;
    replaceSelection(w, s, {}, true, false);
}

void clear(WindowHandle w, EditState& s)
{
    if (!(getStyle(w) & ES_READONLY))
        replaceSelection(w, s, {}, true, false);
}

// ---- moving ---------------------------------------------------------------------------

int32_t nextChar(const EditState& s, int32_t ch)
{
    if (ch >= textChars(s))
        return ch;
    // A CR LF pair is passed in one step: in "ab", CR LF, "c" the position after 2 is 4.
    if (!s.rich && charAt(s, ch) == '\r' && charAt(s, ch + 1) == '\n')
        return ch + 2;
    return ch + 1;
}

int32_t previousChar(const EditState& s, int32_t ch)
{
    if (ch <= 0)
        return 0;
    // The counterpart of nextChar, from behind the LF to before the CR.
    if (!s.rich && ch >= 2 && charAt(s, ch - 1) == '\n' && charAt(s, ch - 2) == '\r')
        return ch - 2;
    return ch - 1;
}

int32_t wordRight(const EditState& s, int32_t ch)
{
    const int32_t n = textChars(s);
    // In "foo, bar" position 3 moves to 4, just past the comma.
    if (ch < n && !isWordChar(charAt(s, ch)) && !isSpace(charAt(s, ch)))
        return nextChar(s, ch); // a mark or a line break is a word of its own
    // A word is passed together with the spaces after it: in "foo bar" position 0 moves to 4, the
    // start of the next word.
    while (ch < n && isWordChar(charAt(s, ch)))
        ++ch;
    while (ch < n && isSpace(charAt(s, ch)))
        ++ch;
    return ch;
}

int32_t wordLeft(const EditState& s, int32_t ch)
{
    // Spaces go first, then the word before them, so in "foo bar" position 7 moves to 4 and
    // position 4 to 0. A mark or a line break is passed alone.
    while (ch > 0 && isSpace(charAt(s, ch - 1)))
        --ch;
    if (ch > 0 && !isWordChar(charAt(s, ch - 1)))
        return previousChar(s, ch);
    while (ch > 0 && isWordChar(charAt(s, ch - 1)))
        --ch;
    return ch;
}

void wordAround(const EditState& s, int32_t ch, int32_t& from, int32_t& to)
{
    const int32_t n = textChars(s);
    // At the end of the text the range stays empty.
    from = to = ch;
    if (ch < n && isWordChar(charAt(s, ch))) {
        while (from > 0 && isWordChar(charAt(s, from - 1)))
            --from;
        while (to < n && isWordChar(charAt(s, to)))
            ++to;
        // The spaces behind a word belong to it: position 1 in "foo bar" gives 0 to 4. Spaces
        // before it do not.
        while (to < n && isSpace(charAt(s, to)))
            ++to;
    } else if (ch < n && isSpace(charAt(s, ch))) {
        while (from > 0 && isSpace(charAt(s, from - 1)))
            --from;
        while (to < n && isSpace(charAt(s, to)))
            ++to;
    } else if (ch < n) {
        to = nextChar(s, ch);
    }
}

int32_t lineEnd(const EditState& s, int32_t li)
{
    const Line& l = s.lines[size_t(li)];
    // The position before the line's break; in a wrapped paragraph it is also where the next line
    // starts.
    return l.startChar + l.chars;
}

void moveCaret(WindowHandle w, EditState& s, int32_t to, bool extend, bool keepX = false)
{
    // Extending leaves the anchor where it is; otherwise both ends go to the new place and the
    // selection is gone.
    const int32_t anchor = extend ? s.anchor : to;
    if (!keepX)
        s.desiredX = -1;
    setSel(w, s, anchor, to);
    scrollCaretIntoView(w, s);
}

void verticalMove(WindowHandle w, EditState& s, int32_t lines, bool extend)
{
    layout(w, s);
    const int32_t li = lineOf(s, s.caret);
    // Taken at the first of several vertical moves and then kept, so passing through a short line
    // does not pull the caret to the left for the longer lines after it.
    if (s.desiredX < 0)
        s.desiredX = pointOf(w, s, s.caret).x;
    const int32_t target = std::clamp(li + lines, 0, int32_t(s.lines.size()) - 1);
    // Already on the first or last line: the caret goes to the very start or end of the text, and
    // the kept x is dropped.
    if (target == li) {
        moveCaret(w, s, lines < 0 ? 0 : textChars(s), extend, false);
        return;
    }
    const int32_t to = charInLine(w, s, s.lines[size_t(target)], s.desiredX);
    moveCaret(w, s, to, extend, true);
}

// True means the key is used up; false lets editProc pass it to the default procedure. A negative
// key state means the key is held down.
bool keyDown(WindowHandle w, EditState& s, int32_t key)
{
    const bool shift = getKeyState(VK_SHIFT) < 0, ctrl = getKeyState(VK_CONTROL) < 0;
    layout(w, s);
    switch (key) {
    case VK_LEFT:
        // Without Shift, an arrow key first collapses a selection to its own side and goes no
        // further.
        if (!shift && selMin(s) != selMax(s))
            moveCaret(w, s, selMin(s), false);
        else
            moveCaret(w, s, ctrl ? wordLeft(s, s.caret) : previousChar(s, s.caret), shift);
        return true;
    case VK_RIGHT:
        if (!shift && selMin(s) != selMax(s))
            moveCaret(w, s, selMax(s), false);
        else
            moveCaret(w, s, ctrl ? wordRight(s, s.caret) : nextChar(s, s.caret), shift);
        return true;
    case VK_UP:
    case VK_DOWN:
        if (!multiLine(w)) {
            moveCaret(w, s, key == VK_UP ? previousChar(s, s.caret) : nextChar(s, s.caret), shift);
            return true;
        }
        verticalMove(w, s, key == VK_UP ? -1 : 1, shift);
        return true;
    case VK_PRIOR:
    case VK_NEXT:
        if (multiLine(w)) {
            const int32_t page = visibleLines(w, s);
            // The view and the caret move by the same number of lines, so the caret keeps its row
            // on the screen unless one of them meets an end.
            setFirstLine(w, s, s.firstLine + (key == VK_PRIOR ? -page : page));
            verticalMove(w, s, key == VK_PRIOR ? -page : page, shift);
        }
        return true;
    case VK_HOME:
        // Without Ctrl this is the start of the line as displayed, which in a wrapped paragraph
        // may be in its middle.
        moveCaret(w, s, ctrl ? 0 : s.lines[size_t(lineOf(s, s.caret))].startChar, shift);
        return true;
    case VK_END:
        moveCaret(w, s, ctrl ? textChars(s) : lineEnd(s, lineOf(s, s.caret)), shift);
        return true;
    case VK_DELETE:
        if (getStyle(w) & ES_READONLY)
            return true;
        if (shift) {
            cut(w, s);
            return true;
        }
        if (selMin(s) == selMax(s)) {
            const int32_t to = ctrl ? wordRight(s, s.caret) : nextChar(s, s.caret);
            if (to == s.caret)
                return true;
            // The character or word to delete is made the selection, and replaceSelection then
            // removes it. It is set directly, as a redraw follows with the change.
            s.anchor = to;
        }
        // Deleting ends a run of typing, so undo can bring back the deleted text by itself.
        s.typingOpen = false;
        replaceSelection(w, s, {}, true, false);
        return true;
    case VK_INSERT:
        if (ctrl)
            copySelection(w, s);
        else if (shift)
            paste(w, s);
        return true;
    default:
        return false;
    }
}

void typeChar(WindowHandle w, EditState& s, uint32_t c)
{
    const uint32_t style = getStyle(w);
    const bool ctrl = getKeyState(VK_CONTROL) < 0;
    // Ctrl with a letter arrives as 1 to 26 for A to Z. These cases come before the read-only test
    // because selecting and copying work in a read-only field; paste, cut and undo test the style
    // themselves.
    switch (c) {
    case 1: // Ctrl+A
        setSel(w, s, 0, textChars(s));
        return;
    case 3: // Ctrl+C
        copySelection(w, s);
        return;
    case 22: // Ctrl+V
        paste(w, s);
        return;
    case 24: // Ctrl+X
        cut(w, s);
        return;
    case 25: // Ctrl+Y
        if (s.rich)
            redo(w, s);
        return;
    case 26: // Ctrl+Z
        undo(w, s);
        return;
    default:
        break;
    }
    if (style & ES_READONLY)
        return;
    // Handled like Delete but towards the start. A CR LF pair goes as a whole, as previousChar
    // steps over both.
    if (c == 8) { // Backspace
        if (selMin(s) == selMax(s)) {
            const int32_t from = ctrl ? wordLeft(s, s.caret) : previousChar(s, s.caret);
            if (from == s.caret)
                return;
            s.anchor = from;
        }
        s.typingOpen = false;
        replaceSelection(w, s, {}, true, false);
        s.typingOpen = false;
        return;
    }
    std::string text;
    if (c == '\r' || c == '\n') {
        if (!multiLine(w))
            return;
        text = lineBreak(s);
    } else if (c == '\t') {
        if (!multiLine(w))
            return;
        text = "\t";
    } else if (c < 0x20 || c == 0x7F || c > 0x10FFFF) {
        // Remaining control characters, DEL and values beyond the Unicode range insert nothing.
        return;
    } else {
        if ((style & ES_NUMBER) && (c < '0' || c > '9'))
            return;
        appendUtf8(text, char32_t(c));
        // Applies the case styles to the single character.
        text = userText(w, s, text);
    }
    // Marked as typing, so consecutive characters are undone together.
    replaceSelection(w, s, text, true, true);
}

// ---- find -------------------------------------------------------------------------------

// Characters of the text with their byte offsets, for matching by characters.
bool matchAt(const std::vector<char32_t>& hay, size_t at, const std::vector<char32_t>& needle, bool matchCase)
{
    // The bound is tested first, as the loop reads as many characters as the needle has.
    if (at + needle.size() > hay.size())
        return false;
    for (size_t i = 0; i < needle.size(); ++i) {
        const char32_t a = hay[at + i], b = needle[i];
        // Case is folded character by character, and only where the two differ, so a match is as
        // long as the needle.
        if (a != b && (matchCase || toLowerChar(a) != toLowerChar(b)))
            return false;
    }
    return true;
}

// The index in the result is the character position that selections and ranges use. decodeUtf8
// moves i on to the next character.
std::vector<char32_t> decoded(std::string_view text)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();)
        out.push_back(decodeUtf8(text, i));
    return out;
}

int32_t findText(WindowHandle w, EditState& s, uint32_t flags, CharRange range, const char* what, CharRange* found)
{
    if (!what || !*what)
        return -1;
    const std::vector<char32_t> hay = decoded(s.text);
    // Put into the field's own form, so that a plain LF in the search text finds the CR LF of a
    // multi-line plain field.
    const std::vector<char32_t> needle = decoded(canonical(w, s, what));
    const int32_t n = int32_t(hay.size());
    const int32_t m = int32_t(needle.size());
    // A negative position stands for the end of the text.
    const auto clampPos = [n](int32_t p) { return p < 0 ? n : std::min(p, n); };
    const bool matchCase = flags & FR_MATCHCASE, whole = flags & FR_WHOLEWORD;
    const auto hit = [&](int32_t at) {
        if (!matchAt(hay, size_t(at), needle, matchCase))
            return false;
        if (!whole)
            return true;
        // A whole word has no word character on either side, and the ends of the text count as
        // borders: "cat" is not found in "concat".
        const bool leftOk = at == 0 || !isWordChar(hay[size_t(at) - 1]);
        const bool rightOk = at + m >= n || !isWordChar(hay[size_t(at + m)]);
        return leftOk && rightOk;
    };
    int32_t result = -1;
    if (flags & FR_DOWN) {
        const int32_t from = std::clamp(range.min, 0, n), to = clampPos(range.max);
        // The match has to lie wholly inside the range, its end included.
        for (int32_t at = from; at + m <= to; ++at)
            if (hit(at)) {
                result = at;
                break;
            }
    } else {
        // Upwards: from range.min back to range.max, the match ending at or before range.min.
        const int32_t from = clampPos(range.min), to = std::clamp(range.max, 0, n);
        // Searching "abcabc" for "abc" with the range {-1, 0} starts at 6 - 3 = 3, so the last
        // match is the one found.
        for (int32_t at = from - m; at >= to; --at)
            if (hit(at)) {
                result = at;
                break;
            }
    }
    // A failed search reports -1 at both ends. With an empty search text the function has already
    // returned and `found` is left untouched.
    if (found)
        *found = result < 0 ? CharRange{-1, -1} : CharRange{result, result + m};
    return result;
}

// ---- painting -------------------------------------------------------------------------------

void paint(WindowHandle w, EditState& s)
{
    PaintStruct ps;
    DeviceContext* dc = beginPaint(w, ps);
    if (!dc)
        return;
    layout(w, s);
    const IRect client = getClientRect(w);
    const Areas a = areasOf(w, s);
    const uint32_t style = getStyle(w);
    const bool enabled = isEnabled(w);

    // Set before the parent is asked, so these are the colours it finds in the context and may
    // replace.
    dc->setTextColor(getSysColor(COLOR_WINDOWTEXT));
    dc->setBackgroundColor(getSysColor(COLOR_WINDOW));
    Brush back{BrushStyle::Solid, getSysColor(COLOR_WINDOW)};
    if (s.rich) {
        if (!s.systemBackground)
            back.color = s.background;
        if (!s.autoTextColor)
            dc->setTextColor(s.textColor);
    } else if (WindowHandle parent = getParent(w)) {
        const LResult r = sendMessage(parent, WM_CTLCOLOREDIT, WParam(dc), LParam(w));
        // 0 and -1 mean the parent has no brush to offer. The one it returns is copied, so it need
        // not outlast the painting.
        if (r != 0 && r != -1)
            back = *reinterpret_cast<const Brush*>(r);
        // The parent may have destroyed the field in its handler. The state is gone then, and
        // painting must end before `s` is used again.
        if (!isWindow(w)) {
            endPaint(w, ps);
            return;
        }
    }
    // The disabled look comes after the parent's answer and overrides its colours.
    if (!enabled) {
        back.color = getSysColor(COLOR_BTNFACE);
        dc->setTextColor(getSysColor(COLOR_GRAYTEXT));
    } else if ((style & ES_READONLY) && !s.rich) {
        back.color = getSysColor(COLOR_BTNFACE);
    }
    // Read back from the context because several places may have set it; the line loop restores it
    // after highlighted text, and the caret is drawn in it.
    const ColorRef textColor = dc->getTextColor();
    // The face under the scroll bars' corner and the text area; the bars draw themselves.
    dc->fillRect(a.text, back);
    if (s.vbar && s.hbar)
        dc->fillRect({a.text.right, a.text.bottom, client.right - edgeWidth(w), client.bottom - edgeWidth(w)},
                     Brush{BrushStyle::Solid, getSysColor(COLOR_BTNFACE)});
    if (edgeWidth(w))
        drawEdge(*dc, client, EDGE_SUNKEN, BF_RECT);

    dc->setFont(fontOf(s));
    dc->setBackgroundMode(BackgroundMode::Transparent);
    dc->setTextAlign(kTextAlignLeft | kTextAlignTop);
    // The clip region is given with the origin added, while the drawing calls take client
    // coordinates.
    const IPoint o = dc->getOrigin();
    const auto clipTo = [&](const IRect& r) {
        Region region(IRect{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y});
        dc->setClip(&region);
    };
    // Without focus the selection shows only with ES_NOHIDESEL, and EM_HIDESELECTION hides it in
    // both cases.
    const bool showSelection =
        selMin(s) != selMax(s) && !s.hideSelection && (s.focused || (style & ES_NOHIDESEL));
    // One more than the whole lines, for the line partly visible at the bottom.
    const int32_t visible = visibleLines(w, s) + 1;
    for (int32_t li = s.firstLine; li < int32_t(s.lines.size()) && li < s.firstLine + visible; ++li) {
        const Line& l = s.lines[size_t(li)];
        const int32_t x = a.format.left + lineIndent(w, s, l) - s.xOffset;
        const int32_t y = a.format.top + (li - s.firstLine) * s.lineHeight;
        if (y >= a.format.bottom)
            break;
        const std::string shown = shownText(w, s, std::string_view(s.text).substr(size_t(l.startByte), size_t(l.bytes)));
        // Keeps a partly visible line off the horizontal bar and sideways scrolled text out of the
        // margins.
        const IRect lineClip{a.format.left, std::max(y, a.format.top), a.format.right,
                             std::min(y + s.lineHeight, a.format.bottom)};
        clipTo(lineClip);
        dc->setTextColor(textColor);
        dc->textOut(x, y, shown.c_str(), int32_t(shown.size()));
        if (showSelection) {
            // The selection in this line's own positions: 5 to 12 in a line that starts at 8 with
            // 10 characters gives 0 to 4. On a line the selection does not touch, `from` ends up
            // past `to` or equal to it.
            const int32_t from = std::max(selMin(s), l.startChar) - l.startChar;
            const int32_t to = std::min(selMax(s), l.startChar + l.chars) - l.startChar;
            // A selection through the line break shows a little of it.
            const bool throughBreak = selMax(s) > l.startChar + l.chars && selMin(s) <= l.startChar + l.chars &&
                                      li + 1 < int32_t(s.lines.size());
            if (from <= to && (from < to || throughBreak)) {
                IRect r{x + l.edges[size_t(from)], y, x + l.edges[size_t(to)] + (throughBreak ? 4 : 0),
                        y + s.lineHeight};
                r.left = std::max(r.left, lineClip.left);
                r.right = std::min(r.right, lineClip.right);
                r.top = lineClip.top;
                r.bottom = lineClip.bottom;
                if (r.right > r.left && r.bottom > r.top) {
                    clipTo(r);
                    dc->fillRect(r, Brush{BrushStyle::Solid, getSysColor(COLOR_HIGHLIGHT)});
                    dc->setTextColor(getSysColor(COLOR_HIGHLIGHTTEXT));
                    // The whole line is drawn again at the same place under a narrower clip, so
                    // the letters do not shift where the highlight begins or ends.
                    dc->textOut(x, y, shown.c_str(), int32_t(shown.size()));
                }
            }
        }
    }
    // The last line's clip must go, or it would cut off the caret.
    dc->setClip(nullptr);
    if (s.focused && enabled) {
        const IPoint p = pointOf(w, s, s.caret);
        const IRect caret{p.x, std::max(p.y, a.format.top), p.x + 1, std::min(p.y + s.lineHeight, a.format.bottom)};
        // Tested against the text area and not the format area, so the caret still shows when it
        // stands in a margin.
        if (caret.left >= a.text.left && caret.left < a.text.right && caret.bottom > caret.top)
            dc->fillRect(caret, Brush{BrushStyle::Solid, textColor});
    }
    endPaint(w, ps);
}

// ---- creation ---------------------------------------------------------------------------------

void makeBars(WindowHandle w, EditState& s)
{
    const uint32_t style = getStyle(w);
    if (!multiLine(w))
        return;
    // A bar that exists is kept. The one-pixel size is provisional until placeBars gives the real
    // place.
    if ((style & WS_VSCROLL) && !s.vbar)
        s.vbar = createWindow(kScrollBarClass, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, {0, 0, 1, 1}, w);
    if ((style & WS_HSCROLL) && !s.hbar)
        s.hbar = createWindow(kScrollBarClass, "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, {0, 0, 1, 1}, w);
    placeBars(w, s);
}

void scrollRequest(WindowHandle w, EditState& s, bool vertical, int32_t request, int32_t pos)
{
    layout(w, s);
    bool moved = false;
    if (vertical) {
        const int32_t page = visibleLines(w, s);
        switch (request) {
        case SB_LINEUP: moved = setFirstLine(w, s, s.firstLine - 1); break;
        case SB_LINEDOWN: moved = setFirstLine(w, s, s.firstLine + 1); break;
        case SB_PAGEUP: moved = setFirstLine(w, s, s.firstLine - page); break;
        case SB_PAGEDOWN: moved = setFirstLine(w, s, s.firstLine + page); break;
        case SB_THUMBTRACK:
        // The thumb position is a line number, as updateBars set it up.
        case SB_THUMBPOSITION: moved = setFirstLine(w, s, pos); break;
        case SB_TOP: moved = setFirstLine(w, s, 0); break;
        case SB_BOTTOM: moved = setFirstLine(w, s, maxFirstLine(w, s)); break;
        default: break;
        }
        // The parent hears of scrolling only when the view moved; a request at the end of the
        // range stays silent.
        if (moved)
            command(w, EN_VSCROLL);
    } else {
        const Areas a = areasOf(w, s);
        const int32_t width = std::max(1, a.format.right - a.format.left);
        const int32_t step = std::max(1, s.lineHeight / 2);
        switch (request) {
        case SB_LINEUP: moved = setXOffset(w, s, s.xOffset - step); break;
        case SB_LINEDOWN: moved = setXOffset(w, s, s.xOffset + step); break;
        case SB_PAGEUP: moved = setXOffset(w, s, s.xOffset - width); break;
        case SB_PAGEDOWN: moved = setXOffset(w, s, s.xOffset + width); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: moved = setXOffset(w, s, pos); break;
        case SB_TOP: moved = setXOffset(w, s, 0); break;
        // More than the view can go; setXOffset brings it back to the last position allowed.
        case SB_BOTTOM: moved = setXOffset(w, s, widestLine(s)); break;
        default: break;
        }
        if (moved)
            command(w, EN_HSCROLL);
    }
}

// While a drag selection is outside the text, the text scrolls towards the mouse.
void dragTo(WindowHandle w, EditState& s, IPoint p)
{
    layout(w, s);
    const Areas a = areasOf(w, s);
    // One line per call. Mouse moves and the timer both call this, so the text keeps rolling while
    // the mouse stays outside.
    if (multiLine(w)) {
        if (p.y < a.format.top)
            setFirstLine(w, s, s.firstLine - 1);
        else if (p.y >= a.format.top + visibleLines(w, s) * s.lineHeight)
            setFirstLine(w, s, s.firstLine + 1);
    }
    // Taken after the scrolling, so that the selection reaches into the line just uncovered.
    int32_t to = charAtPoint(w, s, p);
    int32_t anchor = s.anchor;
    if (s.wordSelecting) {
        int32_t from = 0, end = 0;
        wordAround(s, to, from, end);
        // The word first chosen stays selected whichever way the mouse goes. In "foo bar baz" a
        // double click on bar chooses 4 to 8; dragging back to 1 gives anchor 8 and caret 0,
        // dragging on to 9 gives anchor 4 and caret 11.
        if (to < s.wordStart) {
            anchor = s.wordEnd;
            to = from;
        } else {
            anchor = s.wordStart;
            to = std::max(end, s.wordEnd);
        }
    }
    setSel(w, s, anchor, to);
    scrollCaretIntoView(w, s);
}

LResult editProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (message == WM_NCCREATE) {
        auto state = std::make_unique<EditState>();
        // The class name alone decides between the two kinds, and with it the line-break form,
        // limit and undo behaviour.
        state->rich = equalsNoCase(getClassName(w), kRichEditClass);
        state->limit = state->rich ? kRichEditDefaultLimit : kEditDefaultLimit;
        state->undoLimit = state->rich ? kRichEditDefaultUndoLimit : 1;
        if (getStyle(w) & ES_PASSWORD)
            state->passwordChar = '*';
        // The record has to exist before WM_CREATE, which fills it.
        states()[w] = std::move(state);
        return defWindowProc(w, message, wParam, lParam);
    }
    EditState* sp = stateFor(w);
    if (!sp)
        return defWindowProc(w, message, wParam, lParam);
    EditState& s = *sp;
    switch (message) {
    case WM_CREATE: {
        // The window text given at creation is the first text.
        const std::string initial = getWindowText(w);
        s.text = canonical(w, s, initial);
        // The bars come before the layout, as they narrow the width that lines wrap to.
        makeBars(w, s);
        textChanged(w, s);
        return 0;
    }
    case WM_NCDESTROY:
        // `s` refers to nothing from here on, so the case returns without touching it.
        states().erase(w);
        return defWindowProc(w, message, wParam, lParam);
    case WM_DESTROY:
        if (s.selecting && getCapture() == w)
            releaseCapture();
        break;
    case WM_SIZE:
        placeBars(w, s);
        // A new size means a new wrapping width, and the line the caret was on may have moved.
        s.layoutValid = false;
        textChanged(w, s);
        scrollCaretIntoView(w, s);
        return 0;
    case WM_PAINT:
        paint(w, s);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erasing as done, since paint fills the background; erasing first would
        // flicker.
        return 1;
    case WM_SETCURSOR:
        setCursor(loadSystemCursor(IDC_IBEAM));
        return 1;
    case WM_GETDLGCODE:
        // A multi-line field asks for all keys, so that a dialog leaves it Enter and Tab.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multiLine(w) ? DLGC_WANTALLKEYS : 0);
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        s.text = canonical(w, s, text ? text : "");
        // A rich field cuts given text to its limit; a plain one applies the limit to later edits
        // only and keeps the whole text.
        if (s.rich && textChars(s) > s.limit)
            s.text.resize(size_t(byteOf(s.text, s.limit)));
        s.anchor = s.caret = 0;
        // The recorded steps hold positions in the old text and cannot be applied to the new one.
        s.undo.clear();
        s.redo.clear();
        s.typingOpen = false;
        s.modified = false;
        s.firstLine = 0;
        s.xOffset = 0;
        s.desiredX = -1;
        textChanged(w, s);
        // A plain field reports text set by the program like an edit; a rich one stays silent.
        if (!s.rich) {
            command(w, EN_UPDATE);
            command(w, EN_CHANGE);
        }
        return 1;
    }
    case WM_SETFONT: {
        const auto* font = reinterpret_cast<const FontSpec*>(wParam);
        s.hasFont = font != nullptr;
        // The font is copied, so the sender may let go of its own; null goes back to the system
        // font.
        s.font = font ? *font : FontSpec{};
        s.layoutValid = false;
        textChanged(w, s);
        if (lParam)
            redraw(w);
        return 0;
    }
    case WM_GETFONT:
        // Points into the field's state: good while the window lives, and showing the new font
        // after the next WM_SETFONT.
        return s.hasFont ? LResult(&s.font) : 0;
    case WM_SETFOCUS:
        s.focused = true;
        redraw(w);
        command(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        s.typingOpen = false;
        redraw(w);
        command(w, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        redraw(w);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (getFocus() != w)
            setFocus(w);
        // Changing the focus runs other handlers, and one of them may destroy this window; the
        // state must not be used then.
        if (!isWindow(w))
            return 0;
        const IPoint p{loWord(lParam), hiWord(lParam)};
        const int32_t at = charAtPoint(w, s, p);
        s.desiredX = -1;
        if (message == WM_LBUTTONDBLCLK) {
            // The word is remembered for dragTo, which extends the selection by whole words from
            // it.
            wordAround(s, at, s.wordStart, s.wordEnd);
            s.wordSelecting = true;
            setSel(w, s, s.wordStart, s.wordEnd);
        } else {
            s.wordSelecting = false;
            // Shift and click keep the anchor and move the caret to the mouse.
            setSel(w, s, (wParam & MK_SHIFT) ? s.anchor : at, at);
        }
        s.selecting = true;
        // With the capture, moves and the button's release arrive even when the mouse has left the
        // window.
        setCapture(w);
        setTimer(w, kDragScrollTimer, 100);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.selecting && getCapture() == w)
            dragTo(w, s, {loWord(lParam), hiWord(lParam)});
        return 0;
    case WM_TIMER:
        if (wParam == kDragScrollTimer) {
            if (!s.selecting) {
                killTimer(w, kDragScrollTimer);
                return 0;
            }
            // A mouse at rest sends no moves, so the timer asks for its position. Inside the
            // format area there is nothing to do, as WM_MOUSEMOVE covers it.
            const IPoint p = screenToClient(w, getCursorPos());
            const Areas a = areasOf(w, s);
            if (!inside(a.format, p))
                dragTo(w, s, p);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (s.selecting) {
            // Cleared before the capture is released, so that the WM_CAPTURECHANGED this causes
            // finds nothing left to end.
            s.selecting = false;
            killTimer(w, kDragScrollTimer);
            if (message == WM_LBUTTONUP && getCapture() == w)
                releaseCapture();
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (multiLine(w)) {
            // A notch is 120. A movement of 240 gives 2 notches and 6 lines up; less than one
            // notch rounds to 0 and does nothing.
            const int32_t notches = hiWord(LParam(wParam)) / 120;
            if (notches && setFirstLine(w, s, s.firstLine - 3 * notches))
                command(w, EN_VSCROLL);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (keyDown(w, s, int32_t(wParam)))
            return 0;
        break;
    case WM_CHAR:
        typeChar(w, s, uint32_t(wParam));
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        scrollRequest(w, s, message == WM_VSCROLL, loWord(LParam(wParam)), int32_t(uint32_t(wParam) >> 16));
        return 0;
    case WM_CUT:
        cut(w, s);
        return 0;
    case WM_COPY:
        copySelection(w, s);
        return 0;
    case WM_PASTE:
        paste(w, s);
        return 0;
    case WM_CLEAR:
        clear(w, s);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        return undo(w, s) ? 1 : 0;
    case EM_REDO:
        return s.rich && redo(w, s) ? 1 : 0;
    case EM_CANUNDO:
        return s.undo.empty() ? 0 : 1;
    case EM_CANREDO:
        return s.rich && !s.redo.empty() ? 1 : 0;
    case EM_EMPTYUNDOBUFFER:
        s.undo.clear();
        s.redo.clear();
        s.typingOpen = false;
        return 0;
    case EM_SETUNDOLIMIT:
        // A plain field keeps its single step whatever is asked.
        if (!s.rich)
            return 0;
        s.undoLimit = std::max(0, int32_t(wParam));
        while (int32_t(s.undo.size()) > s.undoLimit)
            s.undo.erase(s.undo.begin());
        if (s.undoLimit == 0)
            s.redo.clear();
        return s.undoLimit;
    case EM_SETTEXTMODE:
        return 0;
    case EM_GETSEL: {
        if (auto* start = reinterpret_cast<int32_t*>(wParam))
            *start = selMin(s);
        if (auto* end = reinterpret_cast<int32_t*>(lParam))
            *end = selMax(s);
        // Each half holds at most 65535, so positions in longer texts are exact only through the
        // two pointers.
        return LResult(uint32_t(std::min(selMin(s), 0xFFFF)) | uint32_t(std::min(selMax(s), 0xFFFF)) << 16);
    }
    case EM_SETSEL: {
        const int32_t start = int32_t(wParam), end = int32_t(lParam);
        // A start of -1 drops the selection and leaves the caret where it is.
        if (start == -1) {
            setSel(w, s, s.caret, s.caret);
            return 0;
        }
        const int32_t n = textChars(s);
        // A negative end means the end of the text, so 0 and -1 select everything. The caret goes
        // to the second position, and unlike EM_EXSETSEL the view does not follow it.
        setSel(w, s, start < 0 ? n : start, end < 0 ? n : end);
        return 0;
    }
    case EM_EXGETSEL:
        if (auto* r = reinterpret_cast<CharRange*>(lParam))
            *r = {selMin(s), selMax(s)};
        return 0;
    case EM_EXSETSEL: {
        const auto* r = reinterpret_cast<const CharRange*>(lParam);
        if (!r)
            return selMax(s);
        const int32_t n = textChars(s);
        if (r->min < 0)
            setSel(w, s, s.caret, s.caret);
        else if (r->min == 0 && r->max == -1)
            setSel(w, s, 0, n);
        else
            setSel(w, s, r->min, r->max < 0 ? n : r->max);
        scrollCaretIntoView(w, s);
        return selMax(s);
    }
    case EM_REPLACESEL: {
        if (getStyle(w) & ES_READONLY)
            return 0;
        const char* text = reinterpret_cast<const char*>(lParam);
        s.typingOpen = false;
        // Only the line-break form is adapted here; the case styles and ES_NUMBER bind the user
        // and not the program.
        replaceSelection(w, s, canonical(w, s, text ? text : ""), wParam != 0, false);
        return 0;
    }
    case EM_SCROLLCARET:
        scrollCaretIntoView(w, s);
        return 1;
    case EM_GETMODIFY:
        return s.modified ? 1 : 0;
    case EM_SETMODIFY:
        s.modified = wParam != 0;
        return 0;
    case EM_GETLINECOUNT:
        layout(w, s);
        return LResult(s.lines.size());
    case EM_LINEINDEX: {
        layout(w, s);
        // A negative line number asks for the caret's line; one past the last line gives -1.
        const int32_t li = int32_t(wParam) < 0 ? lineOf(s, s.caret) : int32_t(wParam);
        return li < int32_t(s.lines.size()) ? s.lines[size_t(li)].startChar : -1;
    }
    case EM_LINELENGTH: {
        layout(w, s);
        if (int32_t(wParam) < 0) {
            // The characters of the selected lines outside the selection.
            const Line& first = s.lines[size_t(lineOf(s, selMin(s)))];
            const int32_t last = lineOf(s, selMax(s));
            // With 3 to 6 selected in a line of 10 characters this is 3 + 4 = 7.
            return (selMin(s) - first.startChar) + (lineEnd(s, last) - selMax(s));
        }
        return s.lines[size_t(lineOf(s, int32_t(wParam)))].chars;
    }
    case EM_LINEFROMCHAR:
        layout(w, s);
        return lineOf(s, int32_t(wParam) < 0 ? s.caret : int32_t(wParam));
    case EM_GETLINE: {
        layout(w, s);
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || int32_t(wParam) < 0 || int32_t(wParam) >= int32_t(s.lines.size()))
            return 0;
        // The first two bytes of the buffer hold its size.
        uint16_t capacity = 0;
        // Read before the copy below overwrites these bytes.
        std::memcpy(&capacity, buffer, sizeof capacity);
        const Line& l = s.lines[size_t(wParam)];
        const std::string_view line = std::string_view(s.text).substr(size_t(l.startByte), size_t(l.bytes));
        const size_t n = truncatedUtf8Length(line, capacity);
        // No zero byte is added; the caller goes by the returned number of bytes.
        std::memcpy(buffer, line.data(), n);
        return LResult(n);
    }
    case EM_GETFIRSTVISIBLELINE:
        return multiLine(w) ? s.firstLine : 0;
    case EM_LINESCROLL:
        if (!multiLine(w))
            return 0;
        if (int32_t(lParam))
            setFirstLine(w, s, s.firstLine + int32_t(lParam));
        if (int32_t(wParam))
            setXOffset(w, s, s.xOffset + int32_t(wParam) * std::max(1, s.lineHeight / 2));
        return 1;
    case EM_SCROLL: {
        if (!multiLine(w))
            return 0;
        const int32_t before = s.firstLine;
        scrollRequest(w, s, true, int32_t(wParam), 0);
        // The low word holds the lines moved as a 16-bit number, negative when scrolling up; the 1
        // above it marks the request as handled.
        return LResult(1) << 16 | LResult(uint16_t(s.firstLine - before));
    }
    case EM_SETLIMITTEXT:
    case EM_EXLIMITTEXT: {
        const int64_t given = message == EM_EXLIMITTEXT ? int64_t(lParam) : int64_t(wParam);
        // Zero or less lifts the limit to the largest value used here. Text already longer is not
        // cut, but nothing more can be added to it.
        s.limit = given <= 0 ? 0x7FFFFFFE : int32_t(std::min<int64_t>(given, 0x7FFFFFFE));
        return 0;
    }
    case EM_GETLIMITTEXT:
        return s.limit;
    case EM_SETREADONLY:
        setStyle(w, wParam ? (getStyle(w) | ES_READONLY) : (getStyle(w) & ~ES_READONLY));
        redraw(w);
        return 1;
    case EM_SETPASSWORDCHAR:
        if (multiLine(w))
            return 0;
        s.passwordChar = uint32_t(wParam);
        setStyle(w, s.passwordChar ? (getStyle(w) | ES_PASSWORD) : (getStyle(w) & ~ES_PASSWORD));
        // The password character has other widths than the text, so the lines must be measured
        // again.
        s.layoutValid = false;
        textChanged(w, s);
        return 1;
    case EM_GETPASSWORDCHAR:
        return s.passwordChar;
    case EM_SETMARGINS: {
        // A margin taken from the font is a quarter of the line height: 4 pixels at a height of
        // 16.
        const int32_t dflt = std::max(1, s.lineHeight / 4);
        if (wParam & EC_LEFTMARGIN)
            s.leftMargin = loWord(lParam) == int16_t(EC_USEFONTINFO) ? dflt : std::max(0, loWord(lParam));
        if (wParam & EC_RIGHTMARGIN)
            s.rightMargin = hiWord(lParam) == int16_t(EC_USEFONTINFO) ? dflt : std::max(0, hiWord(lParam));
        s.layoutValid = false;
        textChanged(w, s);
        return 0;
    }
    case EM_GETMARGINS:
        return makeLParam(s.leftMargin, s.rightMargin);
    case EM_POSFROMCHAR: {
        const int32_t ch = int32_t(wParam);
        // The position after the last character is allowed, as the caret can stand there.
        if (ch < 0 || ch > textChars(s))
            return -1;
        const IPoint p = pointOf(w, s, ch);
        return makeLParam(p.x, p.y);
    }
    case EM_CHARFROMPOS: {
        layout(w, s);
        const IPoint p{loWord(lParam), hiWord(lParam)};
        const int32_t ch = charAtPoint(w, s, p);
        // Character in the low word and its line in the high word, each held to 65535.
        return LResult(uint32_t(std::min(ch, 0xFFFF)) | uint32_t(std::min(lineOf(s, ch), 0xFFFF)) << 16);
    }
    case EM_FINDTEXT: {
        const auto* f = reinterpret_cast<const FindText*>(lParam);
        return f ? findText(w, s, uint32_t(wParam), f->range, f->text, nullptr) : -1;
    }
    case EM_FINDTEXTEX: {
        auto* f = reinterpret_cast<FindTextEx*>(lParam);
        return f ? findText(w, s, uint32_t(wParam), f->range, f->text, &f->found) : -1;
    }
    case EM_GETTEXTRANGE: {
        auto* r = reinterpret_cast<TextRange*>(lParam);
        if (!r || !r->buffer || r->capacity <= 0)
            return 0;
        const int32_t n = textChars(s);
        const int32_t from = std::clamp(r->range.min, 0, n);
        const int32_t to = r->range.max < 0 ? n : std::clamp(r->range.max, from, n);
        const std::string part = slice(s, from, to);
        // One byte of the buffer is kept for the closing zero, which the returned length leaves
        // out.
        const size_t len = truncatedUtf8Length(part, size_t(r->capacity) - 1);
        std::memcpy(r->buffer, part.data(), len);
        r->buffer[len] = 0;
        return LResult(len);
    }
    case EM_HIDESELECTION:
        s.hideSelection = wParam != 0;
        redraw(w);
        return 0;
    case EM_SETBKGNDCOLOR: {
        // The old colour must be worked out before the fields change, as it is the message's
        // result.
        const ColorRef old = s.systemBackground ? getSysColor(COLOR_WINDOW) : s.background;
        s.systemBackground = wParam != 0;
        s.background = ColorRef(lParam);
        redraw(w);
        return LResult(old);
    }
    case EM_SETCHARFORMAT: {
        const auto* f = reinterpret_cast<const CharFormat*>(lParam);
        if (!f || !s.rich)
            return 0;
        if (f->mask & CFM_COLOR) {
            s.autoTextColor = (f->effects & CFE_AUTOCOLOR) != 0;
            s.textColor = f->color;
        }
        redraw(w);
        return 1;
    }
    case EM_SETEVENTMASK: {
        const uint32_t old = s.eventMask;
        s.eventMask = uint32_t(lParam);
        return old;
    }
    case EM_GETEVENTMASK:
        return s.eventMask;
    case EM_GETTEXTLENGTHEX: {
        const auto* how = reinterpret_cast<const GetTextLengthEx*>(wParam);
        // Bytes or characters as the flag says; without the structure, characters.
        return how && (how->flags & GTL_NUMBYTES) ? LResult(s.text.size()) : LResult(textChars(s));
    }
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

} // namespace edit_detail

// The id goes into the low word of the notifications the field sends. False means the window is no
// such field and nothing was stored.
bool detail::setEditControlId(WindowHandle w, uint32_t id)
{
    edit_detail::EditState* s = edit_detail::stateFor(w);
    if (s)
        s->id = id;
    return s != nullptr;
}

// `id` keeps its value when the window is not a field.
bool detail::editControlId(WindowHandle w, uint32_t& id)
{
    const edit_detail::EditState* s = edit_detail::stateFor(w);
    if (s)
        id = s->id;
    return s != nullptr;
}

bool loadRichEditLibrary()
{
    // The spelling reported back is of no use here.
    std::string registered;
    return detail::registerEditClass(kRichEditClass, registered);
}

// The font of a field that has not been given one by WM_SETFONT, or was given null.
FontSpec editSystemFont()
{
    FontSpec f;
    f.face = "Arial";
    f.height = -12;
    f.antialias = false;
    return f;
}

bool detail::registerEditClass(const std::string& name, std::string& registered)
{
    // Names match whatever their case, and `registered` gets the spelling the class is registered
    // under. For other names it is left as it was.
    if (equalsNoCase(name, kEditClass))
        registered = kEditClass;
    else if (equalsNoCase(name, kRichEditClass))
        registered = kRichEditClass;
    else
        return false;
    // Both classes share one procedure, and a second call finds the class in place. Without
    // CS_DBLCLKS no double click would arrive, and words could not be chosen by it.
    if (!isClassRegistered(registered))
        registerClass({registered, edit_detail::editProc, CS_DBLCLKS, 0xFFFFFFFF});
    return true;
}

} // namespace platform
