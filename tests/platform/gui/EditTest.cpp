// The edit classes driven by injected input in test mode: text forms, caret
// and selection by UTF-8 characters, undo and redo, find, the clipboard,
// wrapping and colours as X shows them, scroll bars and notifications.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Clipboard.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/SizeGrip.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

using namespace platform;

namespace {

std::vector<uint32_t> editNotifications; // high words of WM_COMMAND from edits
const Brush* editParentBrush = nullptr;  // WM_CTLCOLOREDIT's answer
bool editDestroyOnChange = false;        // the parent destroys a field that tells it of a change

LResult editParentProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    if (msg == WM_COMMAND && lp) {
        editNotifications.push_back(uint32_t(wp >> 16));
        if (editDestroyOnChange && uint32_t(wp >> 16) == EN_CHANGE)
            destroyWindow(reinterpret_cast<WindowHandle>(lp));
    }
    if (msg == WM_CTLCOLOREDIT)
        return LResult(editParentBrush);
    return defWindowProc(w, msg, wp, lp);
}

int32_t xOf(WindowHandle e, int32_t ch);

void editPump()
{
    Message m;
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        translateMessage(m);
        dispatchMessage(m);
    }
}

void tap(int32_t vk)
{
    injectKey(vk, true);
    injectKey(vk, false);
    editPump();
}

void chord(int32_t modifier, int32_t vk)
{
    injectKey(modifier, true);
    tap(vk);
    injectKey(modifier, false);
    editPump();
}

class Edit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::kFontsPinned);
        setTestMode(true);
        editNotifications.clear();
        editParentBrush = nullptr;
        editDestroyOnChange = false;
        registerClass({"EditParent", editParentProc, 0, makeColorRef(255, 255, 255)});
        top = createWindow("EditParent", "edits", WS_VISIBLE | WS_CAPTION, 0, {100, 100, 500, 400}, nullptr);
        editPump();
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
    }
    WindowHandle make(const char* className, uint32_t style, const IRect& r = {10, 10, 210, 110},
                      const char* text = "", uint32_t exStyle = 0)
    {
        WindowHandle e = createWindow(className, text, WS_CHILD | WS_VISIBLE | style, exStyle, r, top);
        if (e)
            setControlId(e, 42);
        editPump();
        return e;
    }
    static std::string range(WindowHandle e, int32_t from, int32_t to)
    {
        char buffer[256] = {};
        TextRange r{{from, to}, buffer, int32_t(sizeof buffer)};
        sendMessage(e, EM_GETTEXTRANGE, 0, LParam(&r));
        return buffer;
    }
    static CharRange selection(WindowHandle e)
    {
        CharRange r;
        sendMessage(e, EM_EXGETSEL, 0, LParam(&r));
        return r;
    }
    static void select(WindowHandle e, int32_t from, int32_t to) { sendMessage(e, EM_SETSEL, WParam(from), LParam(to)); }
    static void replace(WindowHandle e, const char* text, bool canUndo = true)
    {
        sendMessage(e, EM_REPLACESEL, canUndo, LParam(text));
    }
    void click(WindowHandle e, IPoint client, bool down = true, bool up = true)
    {
        const IPoint at = clientToScreen(e, client);
        injectMouseMove(at);
        if (down)
            injectButton(1, true, at);
        if (up)
            injectButton(1, false, at);
        editPump();
    }
    size_t count(uint32_t code) const
    {
        size_t n = 0;
        for (uint32_t c : editNotifications)
            n += c == code;
        return n;
    }
    WindowHandle top = nullptr;
};

TEST_F(Edit, ClassesAreFoundInAnyCaseAndKeepTheirLineBreakForms)
{
    struct Case
    {
        const char* className;
        uint32_t style;
        const char* given;
        const char* kept;
        int32_t lines;
    };
    const Case cases[] = {
        {"EDIT", ES_MULTILINE, "a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd", 4},
        {"edit", 0, "a\nb", "a\nb", 1}, // one line keeps the break and shows a space
        {"richedit20a", ES_MULTILINE, "a\r\nb\rc\nd", "a\nb\nc\nd", 4},
        {"RichEdit20A", ES_MULTILINE, "", "", 1},
    };
    for (const Case& c : cases) {
        WindowHandle e = make(c.className, c.style | ES_AUTOHSCROLL);
        ASSERT_TRUE(e) << c.className;
        EXPECT_TRUE(getClassName(e) == kEditClass || getClassName(e) == kRichEditClass);
        setWindowText(e, c.given);
        EXPECT_EQ(getWindowText(e), c.kept) << c.className << " " << c.given;
        EXPECT_EQ(sendMessage(e, EM_GETLINECOUNT, 0, 0), c.lines) << c.className << " " << c.given;
        destroyWindow(e);
    }
    // The window text given at creation is the first text.
    WindowHandle e = make("Edit", ES_MULTILINE, {10, 10, 210, 110}, "one\ntwo");
    EXPECT_EQ(getWindowText(e), "one\r\ntwo");
    EXPECT_TRUE(loadRichEditLibrary());
}

// Every position counts characters: one for each UTF-8 sequence, two for a CR LF pair.
TEST_F(Edit, CaretAndSelectionCountUtf8Characters)
{
    WindowHandle e = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL);
    setWindowText(e, "a\xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E" "b"); // a ñ € 𝄞 b
    setFocus(e);
    select(e, 2, 4);
    EXPECT_EQ(range(e, 2, 4), "\xE2\x82\xAC\xF0\x9D\x84\x9E");
    // End, two characters left, a typed character.
    tap(VK_END);
    EXPECT_EQ(selection(e).min, 5);
    tap(VK_LEFT);
    tap(VK_LEFT);
    EXPECT_EQ(selection(e).min, 3);
    sendMessage(e, WM_CHAR, 0x00E9, 0); // é
    EXPECT_EQ(getWindowText(e), "a\xC3\xB1\xE2\x82\xAC\xC3\xA9\xF0\x9D\x84\x9E" "b");
    EXPECT_EQ(selection(e).min, 4);
    // Delete takes the four-byte character whole, Backspace the two-byte one.
    tap(VK_DELETE);
    tap(VK_BACK);
    EXPECT_EQ(getWindowText(e), "a\xC3\xB1\xE2\x82\xAC" "b");
    // Shift with arrows selects by characters.
    tap(VK_HOME);
    injectKey(VK_SHIFT, true);
    tap(VK_RIGHT);
    tap(VK_RIGHT);
    injectKey(VK_SHIFT, false);
    editPump();
    EXPECT_EQ(selection(e).min, 0);
    EXPECT_EQ(selection(e).max, 2);

    // In the standard field a line break is two characters and the caret never stops between them.
    WindowHandle plain = make(kEditClass, ES_MULTILINE | ES_AUTOHSCROLL, {10, 120, 210, 200});
    setWindowText(plain, "x\ny");
    setFocus(plain);
    tap(VK_RIGHT);
    tap(VK_RIGHT);
    EXPECT_EQ(selection(plain).min, 3);
    EXPECT_EQ(sendMessage(plain, EM_LINEINDEX, 1, 0), 3);
    select(plain, 2, 2);
    EXPECT_EQ(selection(plain).min, 1);
    // Invalid bytes are taken as Windows-1252.
    setWindowText(plain, "caf\xE9");
    EXPECT_EQ(getWindowText(plain), "caf\xC3\xA9");
}

TEST_F(Edit, RichEditKeepsFiveHundredUndoStepsAndRedoesThem)
{
    WindowHandle e = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL);
    EXPECT_EQ(sendMessage(e, EM_SETUNDOLIMIT, 500, 0), 500);
    std::string expected;
    for (int i = 0; i < 501; ++i) {
        const std::string piece = std::to_string(i % 10);
        replace(e, piece.c_str());
        expected += piece;
    }
    ASSERT_EQ(getWindowText(e), expected);
    int undone = 0;
    while (sendMessage(e, EM_CANUNDO, 0, 0) && sendMessage(e, EM_UNDO, 0, 0))
        ++undone;
    EXPECT_EQ(undone, 500);
    // The first step fell out: its digit stays.
    EXPECT_EQ(getWindowText(e), "0");
    EXPECT_EQ(sendMessage(e, EM_UNDO, 0, 0), 0);
    int redone = 0;
    while (sendMessage(e, EM_CANREDO, 0, 0) && sendMessage(e, EM_REDO, 0, 0))
        ++redone;
    EXPECT_EQ(redone, 500);
    EXPECT_EQ(getWindowText(e), expected);

    // A new change drops what could be redone.
    sendMessage(e, EM_UNDO, 0, 0);
    EXPECT_TRUE(sendMessage(e, EM_CANREDO, 0, 0));
    replace(e, "z");
    EXPECT_FALSE(sendMessage(e, EM_CANREDO, 0, 0));

    // Typing in a row is one step; a caret move starts the next; Ctrl+Z and Ctrl+Y reach them.
    setWindowText(e, "");
    setFocus(e);
    tap('A');
    tap('B');
    tap(VK_LEFT);
    tap(VK_RIGHT);
    tap('C');
    EXPECT_EQ(getWindowText(e), "abc");
    chord(VK_CONTROL, 'Z');
    EXPECT_EQ(getWindowText(e), "ab");
    chord(VK_CONTROL, 'Z');
    EXPECT_EQ(getWindowText(e), "");
    chord(VK_CONTROL, 'Y');
    EXPECT_EQ(getWindowText(e), "ab");
    // What was put back is selected. A step not meant for undo is not undone;
    // setting the text empties the history.
    EXPECT_EQ(range(e, selection(e).min, selection(e).max), "ab");
    select(e, 2, 2);
    replace(e, "!", false);
    EXPECT_EQ(getWindowText(e), "ab!");
    setWindowText(e, "new");
    EXPECT_FALSE(sendMessage(e, EM_CANUNDO, 0, 0));
}

TEST_F(Edit, StandardFieldUndoesOneStepAndUndoesTheUndo)
{
    WindowHandle e = make(kEditClass, ES_AUTOHSCROLL);
    replace(e, "one");
    replace(e, " two");
    EXPECT_TRUE(sendMessage(e, EM_UNDO, 0, 0));
    EXPECT_EQ(getWindowText(e), "one");
    EXPECT_TRUE(sendMessage(e, EM_UNDO, 0, 0));
    EXPECT_EQ(getWindowText(e), "one two");
    EXPECT_FALSE(sendMessage(e, EM_CANREDO, 0, 0));
}

TEST_F(Edit, FindsByCaseWholeWordAndDirection)
{
    WindowHandle e = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL);
    setWindowText(e, "Word words\nsword word W\xC3\x96RD w\xC3\xB6rd");
    struct Case
    {
        const char* what;
        uint32_t flags;
        CharRange range;
        int32_t found;
    };
    const Case cases[] = {
        {"word", FR_DOWN, {0, -1}, 0},
        {"word", FR_DOWN | FR_MATCHCASE, {0, -1}, 5},
        {"word", FR_DOWN | FR_WHOLEWORD, {1, -1}, 17},
        {"word", FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE, {0, -1}, 17},
        {"w\xC3\xB6rd", FR_DOWN, {0, -1}, 22}, // Latin-1 letters fold too
        {"w\xC3\xB6rd", FR_DOWN | FR_MATCHCASE, {0, -1}, 27},
        {"word", 0, {16, 0}, 12},                      // upwards from 16: "sword"'s end
        {"word", FR_WHOLEWORD, {16, 0}, 0},            // upwards, whole words only
        {"words\nsword", FR_DOWN, {0, -1}, 5},         // across a line break
        {"missing", FR_DOWN, {0, -1}, -1},
        {"word", FR_DOWN, {18, 20}, -1},               // the range is the limit
    };
    for (const Case& c : cases) {
        FindTextEx f{c.range, c.what, {}};
        EXPECT_EQ(sendMessage(e, EM_FINDTEXTEX, c.flags, LParam(&f)), c.found) << c.what << " " << c.flags;
        if (c.found >= 0) {
            const std::string what = c.what;
            const int32_t chars = int32_t(what.size()) - (what.find('\xC3') != std::string::npos);
            EXPECT_EQ(f.found.max - f.found.min, chars) << c.what;
        }
    }
}

TEST_F(Edit, ClipboardRoundTrips)
{
    WindowHandle from = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL);
    WindowHandle to = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL, {10, 120, 210, 220});
    const char* text = "\xC3\xA4rger\nzwei \xE2\x82\xAC";
    setWindowText(from, text);
    // Ctrl+A, Ctrl+C in one field, Ctrl+V in the other.
    setFocus(from);
    chord(VK_CONTROL, 'A');
    chord(VK_CONTROL, 'C');
    setFocus(to);
    chord(VK_CONTROL, 'V');
    EXPECT_EQ(getWindowText(to), text);
    // Cut leaves the field without the selection and the clipboard with it.
    select(to, 0, 5);
    sendMessage(to, WM_CUT, 0, 0);
    EXPECT_EQ(getWindowText(to), "\nzwei \xE2\x82\xAC");
    std::vector<uint8_t> data;
    ASSERT_TRUE(openClipboard(nullptr));
    ASSERT_TRUE(getClipboardData(CF_TEXT, data));
    closeClipboard();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data())), "\xC3\xA4rger");
    // The standard field pastes line feeds as CR LF pairs; a single line stops at the first break.
    select(from, 0, -1);
    sendMessage(from, WM_COPY, 0, 0);
    WindowHandle multi = make(kEditClass, ES_MULTILINE | ES_AUTOHSCROLL, {220, 10, 390, 110});
    sendMessage(multi, WM_PASTE, 0, 0);
    EXPECT_EQ(getWindowText(multi), "\xC3\xA4rger\r\nzwei \xE2\x82\xAC");
    WindowHandle single = make(kEditClass, ES_AUTOHSCROLL, {220, 120, 390, 140});
    sendMessage(single, WM_PASTE, 0, 0);
    EXPECT_EQ(getWindowText(single), "\xC3\xA4rger");
    // The limit cuts a paste (at a character) and says so.
    WindowHandle small = make(kEditClass, ES_AUTOHSCROLL, {220, 150, 390, 170});
    sendMessage(small, EM_SETLIMITTEXT, 2, 0);
    editNotifications.clear();
    sendMessage(small, WM_PASTE, 0, 0);
    EXPECT_EQ(getWindowText(small), "\xC3\xA4r");
    EXPECT_EQ(count(EN_MAXTEXT), 1u);
    // Undo of a paste takes it back.
    sendMessage(single, EM_UNDO, 0, 0);
    EXPECT_EQ(getWindowText(single), "");
}

// Ink of dark text in a band of rows of the field, as X shows it.
int32_t darkPixels(const Bitmap& shot, int32_t top, int32_t bottom, int32_t left, int32_t right)
{
    int32_t n = 0;
    for (int32_t y = std::max(0, top); y < std::min(bottom, shot.height()); ++y)
        for (int32_t x = std::max(0, left); x < std::min(right, shot.width()); ++x) {
            const uint32_t p = shot.at(x, y) & 0xFFFFFF;
            n += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 96;
        }
    return n;
}

TEST_F(Edit, LongLinesWrapAtTheRightEdgeUnlessTheFieldScrollsSideways)
{
    const char* text = "alpha beta gamma delta epsilon zeta eta theta";
    WindowHandle wrapped = make(kRichEditClass, ES_MULTILINE, {10, 10, 130, 110}, text);
    WindowHandle scrolled = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL, {140, 10, 260, 110}, text);
    const int32_t wrappedLines = int32_t(sendMessage(wrapped, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(wrappedLines, 2);
    EXPECT_EQ(sendMessage(scrolled, EM_GETLINECOUNT, 0, 0), 1);
    // Each wrapped line starts with a word.
    for (int32_t l = 1; l < wrappedLines; ++l) {
        const int32_t at = int32_t(sendMessage(wrapped, EM_LINEINDEX, WParam(l), 0));
        EXPECT_EQ(range(wrapped, at - 1, at), " ") << "line " << l;
    }
    updateWindow(top);
    const Bitmap shot = xscreenshot::shown(top, editPump);
    const int32_t second = hiWord(sendMessage(wrapped, EM_POSFROMCHAR,
                                              WParam(sendMessage(wrapped, EM_LINEINDEX, 1, 0)), 0));
    ASSERT_GT(second, 0);
    // The wrapped field shows ink on its second line; the scrolled one shows none there.
    EXPECT_GT(darkPixels(shot, 10 + second, 10 + 2 * second, 10, 130), 10);
    EXPECT_EQ(darkPixels(shot, 10 + second, 10 + 2 * second, 140, 260), 0);
    EXPECT_GT(darkPixels(shot, 10, 10 + second, 140, 260), 10);
    // Narrowing the field wraps it anew.
    moveWindow(wrapped, {10, 10, 70, 200});
    EXPECT_GT(sendMessage(wrapped, EM_GETLINECOUNT, 0, 0), wrappedLines);
}

// Edits lay out only the paragraphs they touch; the lines must come out as
// those of the same text laid out whole.
TEST_F(Edit, EditedTextLaysOutAsTheSameTextSetAnew)
{
    struct Edit
    {
        int32_t from, to;
        const char* with;
    };
    const Edit edits[] = {
        {0, 0, "alpha beta gamma delta epsilon zeta eta theta iota kappa\n"},
        {5, 5, " inserted words that make the first paragraph wrap again"},
        {10, 10, "\n"},                  // splits a paragraph
        {0, -1, "one\ntwo\nthree\nfour lambda mu nu xi omicron pi rho sigma tau"},
        {3, 4, ""},                      // joins "one" and "two"
        {7, 15, "\n\n"},
        {-1, -1, "\nlast words at the end of the text that wrap as well"},
    };
    for (const char* className : {kRichEditClass, kEditClass}) {
        WindowHandle edited = make(className, ES_MULTILINE | WS_VSCROLL, {10, 10, 130, 200});
        WindowHandle whole = make(className, ES_MULTILINE | WS_VSCROLL, {140, 10, 260, 200});
        for (const Edit& e : edits) {
            const int32_t n = int32_t(sendMessage(edited, EM_GETTEXTLENGTHEX, 0, 0));
            select(edited, e.from < 0 ? n : e.from, e.to < 0 ? n : e.to);
            replace(edited, e.with);
            setWindowText(whole, getWindowText(edited));
            const LResult lines = sendMessage(whole, EM_GETLINECOUNT, 0, 0);
            ASSERT_EQ(sendMessage(edited, EM_GETLINECOUNT, 0, 0), lines) << className << " " << e.with;
            for (LResult l = 0; l < lines; ++l) {
                const LResult start = sendMessage(whole, EM_LINEINDEX, WParam(l), 0);
                EXPECT_EQ(sendMessage(edited, EM_LINEINDEX, WParam(l), 0), start) << className << " line " << l;
                EXPECT_EQ(sendMessage(edited, EM_LINELENGTH, WParam(start), 0),
                          sendMessage(whole, EM_LINELENGTH, WParam(start), 0))
                    << className << " line " << l;
            }
            // Positions map to the same bytes: the last character read back.
            const int32_t end = int32_t(sendMessage(edited, EM_GETTEXTLENGTHEX, 0, 0));
            EXPECT_EQ(range(edited, end - 3, end), range(whole, end - 3, end)) << className;
        }
    }
}

TEST_F(Edit, SelectionStaysShownWithoutFocusOnlyWhenAsked)
{
    WindowHandle kept = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL | ES_NOHIDESEL, {10, 10, 130, 60}, "select me");
    WindowHandle hidden = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL, {140, 10, 260, 60}, "select me");
    select(kept, 0, -1);
    select(hidden, 0, -1);
    setFocus(top);
    updateWindow(top);
    const uint32_t highlight = getSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF;
    const auto highlighted = [&](const Bitmap& shot, int32_t left, int32_t right) {
        int32_t n = 0;
        for (int32_t y = 10; y < 30; ++y)
            for (int32_t x = left; x < right; ++x) {
                const uint32_t p = shot.at(x, y);
                n += ((p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF)) == highlight || p == highlight;
            }
        return n;
    };
    Bitmap shot = xscreenshot::shown(top, editPump);
    EXPECT_GT(highlighted(shot, 10, 130), 20);
    EXPECT_EQ(highlighted(shot, 140, 260), 0);
    setFocus(hidden);
    updateWindow(top);
    shot = xscreenshot::shown(top, editPump);
    EXPECT_GT(highlighted(shot, 140, 260), 20);
}

TEST_F(Edit, ColoursAndFontAreTheFieldsOwn)
{
    WindowHandle e = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL, {10, 10, 210, 60}, "MMMM");
    sendMessage(e, EM_SETBKGNDCOLOR, 0, LParam(makeColorRef(0, 0, 160)));
    CharFormat f{CFM_COLOR, 0, makeColorRef(255, 255, 0)};
    EXPECT_EQ(sendMessage(e, EM_SETCHARFORMAT, SCF_ALL, LParam(&f)), 1);
    FontSpec big;
    big.face = "Arial";
    big.height = -30;
    big.antialias = false;
    sendMessage(e, WM_SETFONT, WParam(&big), 1);
    updateWindow(top);
    const Bitmap shot = xscreenshot::shown(top, editPump);
    int32_t yellow = 0, blue = 0;
    for (int32_t y = 10; y < 60; ++y)
        for (int32_t x = 10; x < 210; ++x) {
            const uint32_t p = shot.at(x, y) & 0xFFFFFF;
            yellow += p == 0xFFFF00;
            blue += p == 0x0000A0;
        }
    EXPECT_GT(yellow, 100) << "thick letters of the big font";
    EXPECT_GT(blue, 1000);
    // The standard field asks its parent.
    const Brush green{BrushStyle::Solid, makeColorRef(0, 160, 0)};
    editParentBrush = &green;
    ASSERT_TRUE(make(kEditClass, ES_AUTOHSCROLL, {10, 70, 210, 90}, "x"));
    updateWindow(top);
    EXPECT_EQ(xscreenshot::pixel(top, 200, 80, editPump), 0x00A000u);
}

TEST_F(Edit, ScrollBarsMoveTheTextAndFollowIt)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\n";
    WindowHandle e = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL, {10, 10, 210, 110}, text.c_str());
    sendMessage(e, EM_SETEVENTMASK, 0, ENM_SCROLL | ENM_CHANGE);
    WindowHandle bar = nullptr;
    for (WindowHandle c : getChildren(e))
        if (getClassName(c) == kScrollBarClass)
            bar = c;
    ASSERT_TRUE(bar);
    const IRect barRect = getClientRect(bar);
    EXPECT_EQ(barRect.right, getSystemMetrics(SM_CXVSCROLL));
    // A click on the lower arrow scrolls one line and tells the parent.
    click(bar, {barRect.right / 2, barRect.bottom - 3});
    EXPECT_EQ(sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    EXPECT_EQ(count(EN_VSCROLL), 1u);
    // Held, the arrow repeats on the bar's timer.
    click(bar, {barRect.right / 2, barRect.bottom - 3}, true, false);
    advanceClock(kScrollRepeatFirstMs);
    editPump();
    advanceClock(kScrollRepeatMs);
    editPump();
    click(bar, {barRect.right / 2, barRect.bottom - 3}, false, true);
    EXPECT_EQ(sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    // The bar follows the caret.
    ScrollInfo info;
    info.mask = SIF_ALL;
    sendMessage(bar, SBM_GETSCROLLINFO, 0, LParam(&info));
    EXPECT_EQ(info.pos, 4);
    EXPECT_EQ(info.max, 40);
    select(e, 0, 0);
    sendMessage(e, EM_SCROLLCARET, 0, 0);
    sendMessage(bar, SBM_GETSCROLLINFO, 0, LParam(&info));
    EXPECT_EQ(info.pos, 0);
    // Dragging the thumb to the bottom shows the last lines.
    const int32_t thumbY = getSystemMetrics(SM_CXVSCROLL) + 2;
    click(bar, {barRect.right / 2, thumbY}, true, false);
    click(bar, {barRect.right / 2, barRect.bottom + 50}, false, true);
    EXPECT_EQ(sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 41 - int32_t(info.page));
}

TEST_F(Edit, LineQueriesCountCharactersOfTheClassesLineBreaks)
{
    struct Case
    {
        const char* className;
        int32_t breakChars;
    };
    for (const Case& c : {Case{kEditClass, 2}, Case{kRichEditClass, 1}}) {
        WindowHandle e = make(c.className, ES_MULTILINE | ES_AUTOHSCROLL, {10, 10, 210, 110},
                              "first\n\xC3\xBC\xC3\xA4\n\nlast");
        const int32_t b = c.breakChars;
        EXPECT_EQ(sendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
        const int32_t starts[] = {0, 5 + b, 7 + 2 * b, 7 + 3 * b};
        const int32_t lengths[] = {5, 2, 0, 4};
        for (int32_t l = 0; l < 4; ++l) {
            EXPECT_EQ(sendMessage(e, EM_LINEINDEX, WParam(l), 0), starts[l]) << c.className << " " << l;
            EXPECT_EQ(sendMessage(e, EM_LINELENGTH, WParam(starts[l]), 0), lengths[l]) << c.className << " " << l;
            EXPECT_EQ(sendMessage(e, EM_LINEFROMCHAR, WParam(starts[l]), 0), l) << c.className;
            // A point where a character is drawn gives the character back.
            const LParam at = sendMessage(e, EM_POSFROMCHAR, WParam(starts[l]), 0);
            EXPECT_EQ(sendMessage(e, EM_CHARFROMPOS, 0, makeLParam(loWord(at) + 1, hiWord(at) + 2)),
                      LResult(starts[l] | l << 16))
                << c.className;
        }
        EXPECT_EQ(sendMessage(e, EM_LINEINDEX, 9, 0), -1);
        // EM_GETLINE: the buffer's first two bytes give its size; no terminator.
        char buffer[8] = {};
        const uint16_t size = 3;
        std::memcpy(buffer, &size, sizeof size);
        EXPECT_EQ(sendMessage(e, EM_GETLINE, 1, LParam(buffer)), 2); // "ü" and half of "ä" do not fit
        EXPECT_EQ(std::string(buffer, 2), "\xC3\xBC");
        // The caret's line and the first visible line.
        select(e, starts[3] + 2, starts[3] + 2);
        EXPECT_EQ(sendMessage(e, EM_LINEFROMCHAR, WParam(-1), 0), 3);
        EXPECT_EQ(sendMessage(e, EM_LINEINDEX, WParam(-1), 0), starts[3]);
        EXPECT_EQ(sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        destroyWindow(e);
    }
}

TEST_F(Edit, HorizontalScrollBarMovesLongLines)
{
    WindowHandle e = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL, {10, 10, 130, 110},
                          "a line much longer than the field is wide, on and on and on");
    sendMessage(e, EM_SETEVENTMASK, 0, ENM_SCROLL);
    WindowHandle bar = nullptr;
    for (WindowHandle c : getChildren(e))
        if (getClassName(c) == kScrollBarClass && !(getStyle(c) & SBS_VERT))
            bar = c;
    ASSERT_TRUE(bar);
    const IRect r = getClientRect(bar);
    const int32_t before = xOf(e, 0);
    // A page to the right: a press on the track right of the thumb.
    click(bar, {r.right - getSystemMetrics(SM_CXHSCROLL) - 2, r.bottom / 2});
    EXPECT_LT(xOf(e, 0), before - 50);
    EXPECT_EQ(count(EN_HSCROLL), 1u);
    // Home scrolls back with the caret.
    setFocus(e);
    tap(VK_END);
    tap(VK_HOME);
    EXPECT_EQ(xOf(e, 0), before);
}

TEST_F(Edit, ScrollBarTellsItsOwnerAndKeepsItsRange)
{
    std::vector<std::pair<int32_t, int32_t>> heard; // request, position
    static std::vector<std::pair<int32_t, int32_t>>* sink;
    sink = &heard;
    registerClass({"BarOwner", [](WindowHandle w, uint32_t m, WParam wp, LParam lp) -> LResult {
                       if (m == WM_VSCROLL)
                           sink->emplace_back(loWord(LParam(wp)), int32_t(uint32_t(wp) >> 16));
                       return defWindowProc(w, m, wp, lp);
                   },
                   0, makeColorRef(255, 255, 255)});
    WindowHandle owner = createWindow("BarOwner", "", WS_CHILD | WS_VISIBLE, 0, {0, 0, 300, 300}, top);
    WindowHandle bar = createWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, {10, 10, 27, 210}, owner);
    ASSERT_TRUE(bar);
    ScrollInfo set;
    set.mask = SIF_ALL;
    set.min = 0;
    set.max = 99;
    set.page = 10;
    set.pos = 200; // kept within min .. max - page + 1
    EXPECT_EQ(sendMessage(bar, SBM_SETSCROLLINFO, 1, LParam(&set)), 90);
    sendMessage(bar, SBM_SETPOS, 0, 1);
    editPump();
    const int32_t arrow = 17;
    const IRect r = getClientRect(bar);
    // Arrows and the track below the thumb, each request ending with SB_ENDSCROLL.
    click(bar, {8, 2});
    click(bar, {8, r.bottom - 2});
    click(bar, {8, r.bottom - arrow - 5});
    const std::vector<std::pair<int32_t, int32_t>> presses{
        {SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}};
    EXPECT_EQ(heard, presses);
    // The thumb dragged to the middle tracks, then tells its final position.
    heard.clear();
    click(bar, {8, arrow + 3}, true, false);
    click(bar, {8, r.bottom / 2 + 3}, false, false);
    click(bar, {8, r.bottom / 2 + 3}, false, true);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0].first, SB_THUMBTRACK);
    EXPECT_EQ(heard[heard.size() - 2].first, SB_THUMBPOSITION);
    // Thumb start 83 of the 150 pixels it can move, of positions 0 to 90.
    EXPECT_EQ(heard[heard.size() - 2].second, 50);
    EXPECT_EQ(heard.back().first, SB_ENDSCROLL);
    // The bar moves the thumb only when its owner sets the position.
    EXPECT_EQ(sendMessage(bar, SBM_GETPOS, 0, 0), 0);
}

// The keys of a focused bar ask for every request, each ended by
// SB_ENDSCROLL; a bar with nothing to scroll disables its arrows instead of
// hiding, and a disabled bar asks for nothing.
TEST_F(Edit, ScrollBarKeysAndDisabledArrows)
{
    static std::vector<std::pair<int32_t, int32_t>>* sink;
    std::vector<std::pair<int32_t, int32_t>> heard; // request, bar (0 vertical, 1 horizontal)
    sink = &heard;
    registerClass({"RecordingBarOwner", [](WindowHandle w, uint32_t m, WParam wp, LParam lp) -> LResult {
                       if (m == WM_VSCROLL || m == WM_HSCROLL)
                           sink->emplace_back(loWord(LParam(wp)), m == WM_HSCROLL ? 1 : 0);
                       return defWindowProc(w, m, wp, lp);
                   },
                   0, makeColorRef(255, 255, 255)});
    WindowHandle owner = createWindow("RecordingBarOwner", "", WS_CHILD | WS_VISIBLE, 0, {0, 0, 300, 300}, top);
    WindowHandle bar = createWindow(kScrollBarClass, "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, {10, 10, 210, 27}, owner);
    ScrollInfo set;
    set.mask = SIF_ALL | SIF_DISABLENOSCROLL;
    set.max = 99;
    set.page = 10;
    sendMessage(bar, SBM_SETSCROLLINFO, 1, LParam(&set));
    setFocus(bar);
    for (int32_t vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END})
        tap(vk);
    const std::vector<std::pair<int32_t, int32_t>> keys{
        {SB_LINEUP, 1},   {SB_ENDSCROLL, 1}, {SB_LINEDOWN, 1}, {SB_ENDSCROLL, 1}, {SB_LINEUP, 1},   {SB_ENDSCROLL, 1},
        {SB_LINEDOWN, 1}, {SB_ENDSCROLL, 1}, {SB_PAGEUP, 1},   {SB_ENDSCROLL, 1}, {SB_PAGEDOWN, 1}, {SB_ENDSCROLL, 1},
        {SB_TOP, 1},      {SB_ENDSCROLL, 1}, {SB_BOTTOM, 1},   {SB_ENDSCROLL, 1}};
    EXPECT_EQ(heard, keys);

    // A page as large as the range: the arrows go grey and ask for nothing.
    heard.clear();
    const IRect r = getClientRect(bar);
    const auto greyAt = [&](int32_t x) {
        editPump();
        const uint32_t colour = readPixels(bar).at(x, r.bottom / 2) & 0xFFFFFF;
        return colour;
    };
    const uint32_t enabledArrow = greyAt(r.right - 9);
    set.mask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    set.max = 9;
    set.page = 10;
    sendMessage(bar, SBM_SETSCROLLINFO, 1, LParam(&set));
    EXPECT_TRUE(isVisible(bar));
    click(bar, {r.right - 3, 8});
    click(bar, {3, 8});
    tap(VK_RIGHT);
    EXPECT_TRUE(heard.empty());
    EXPECT_NE(greyAt(r.right - 9), enabledArrow);
    // A range again: enabled again.
    set.max = 99;
    sendMessage(bar, SBM_SETSCROLLINFO, 1, LParam(&set));
    click(bar, {r.right - 3, 8});
    EXPECT_EQ(heard, (std::vector<std::pair<int32_t, int32_t>>{{SB_LINEDOWN, 1}, {SB_ENDSCROLL, 1}}));
    // Disabled by message, enabled by message; a second disable changes nothing.
    EXPECT_EQ(sendMessage(bar, SBM_ENABLE_ARROWS, ESB_DISABLE_BOTH, 0), 1);
    EXPECT_EQ(sendMessage(bar, SBM_ENABLE_ARROWS, ESB_DISABLE_BOTH, 0), 0);
    heard.clear();
    click(bar, {r.right - 3, 8});
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(sendMessage(bar, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0), 1);
    click(bar, {3, 8});
    EXPECT_EQ(heard, (std::vector<std::pair<int32_t, int32_t>>{{SB_LINEUP, 1}, {SB_ENDSCROLL, 1}}));
}

// A parent may destroy the field when it hears of a change: nothing of the
// field is used after the notification.
TEST_F(Edit, ParentMayDestroyTheFieldWhenToldOfAChange)
{
    const std::vector<std::function<void(WindowHandle)>> changes{
        [](WindowHandle) { tap('A'); },
        [](WindowHandle) { tap(VK_BACK); },
        [](WindowHandle) { tap(VK_DELETE); },
        [](WindowHandle) { chord(VK_CONTROL, 'Z'); },
        [](WindowHandle) { chord(VK_CONTROL, 'Y'); },
        [](WindowHandle) { chord(VK_CONTROL, 'V'); },
        [](WindowHandle) { chord(VK_CONTROL, 'X'); },
        [](WindowHandle e) { sendMessage(e, EM_REDO, 0, 0); },
        [](WindowHandle e) { setWindowText(e, "gone"); },
    };
    ASSERT_TRUE(openClipboard(nullptr));
    emptyClipboard();
    setClipboardData(CF_TEXT, "clip", 5);
    closeClipboard();
    for (const char* className : {kEditClass, kRichEditClass})
        for (size_t i = 0; i < changes.size(); ++i) {
            editDestroyOnChange = false;
            WindowHandle e = make(className, ES_MULTILINE | ES_AUTOHSCROLL, {10, 10, 210, 110}, "some text");
            sendMessage(e, EM_SETEVENTMASK, 0, ENM_CHANGE);
            select(e, 2, 4);
            replace(e, "xy");
            replace(e, "zw");
            sendMessage(e, EM_UNDO, 0, 0); // something to undo and to redo
            select(e, 2, 4);
            setFocus(e);
            editDestroyOnChange = true;
            changes[i](e);
            const bool rich = std::string(className) == kRichEditClass;
            // The standard field has no redo; the rich edit tells no change of a set text.
            const bool noChange = rich ? i == 8 : (i == 4 || i == 7);
            EXPECT_EQ(isWindow(e), noChange) << className << " change " << i;
            if (isWindow(e))
                destroyWindow(e);
        }
}

// An owner may destroy the bar when it hears of a move, in the middle of a press or a drag.
TEST_F(Edit, ScrollBarOwnerMayDestroyTheBar)
{
    static int32_t destroyOn;
    registerClass({"DestroyingBarOwner", [](WindowHandle w, uint32_t m, WParam wp, LParam lp) -> LResult {
                       if (m == WM_VSCROLL && loWord(LParam(wp)) == destroyOn)
                           destroyWindow(reinterpret_cast<WindowHandle>(lp));
                       return defWindowProc(w, m, wp, lp);
                   },
                   0, makeColorRef(255, 255, 255)});
    WindowHandle owner = createWindow("DestroyingBarOwner", "", WS_CHILD | WS_VISIBLE, 0, {0, 0, 300, 300}, top);
    for (int32_t request : {SB_LINEDOWN, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}) {
        destroyOn = request;
        WindowHandle bar = createWindow(kScrollBarClass, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, {10, 10, 27, 210}, owner);
        ScrollInfo set;
        set.mask = SIF_ALL;
        set.max = 99;
        set.page = 10;
        sendMessage(bar, SBM_SETSCROLLINFO, 1, LParam(&set));
        const bool onArrow = request == SB_LINEDOWN || request == SB_ENDSCROLL;
        click(bar, {8, onArrow ? 195 : 20}, true, false);
        click(bar, {8, 120}, false, false);
        click(bar, {8, 120}, false, true);
        advanceClock(kScrollRepeatFirstMs);
        editPump();
        EXPECT_FALSE(isWindow(bar)) << request;
        EXPECT_EQ(getCapture(), nullptr) << request;
    }
}

TEST_F(Edit, DraggingPastTheBottomScrollsAndSelectsOn)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "row " + std::to_string(i) + "\n";
    WindowHandle e = make(kRichEditClass, ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL, {10, 10, 210, 110}, text.c_str());
    click(e, {2, 2}, true, false);
    // Below the field, the button held: each tick of the drag timer scrolls a line.
    const IPoint below = clientToScreen(e, {20, 150});
    injectMouseMove(below);
    editPump();
    const LResult first = sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GE(first, 1);
    for (int i = 0; i < 5; ++i) {
        advanceClock(100);
        editPump();
    }
    const LResult later = sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_EQ(later, first + 5);
    injectButton(1, false, below);
    editPump();
    // The selection runs from the press to where the mouse is, below the first line shown.
    EXPECT_EQ(selection(e).min, 0);
    EXPECT_GT(sendMessage(e, EM_LINEFROMCHAR, WParam(selection(e).max), 0), later);
    // Released, the timer scrolls no more.
    advanceClock(500);
    editPump();
    EXPECT_EQ(sendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), later);
}

TEST_F(Edit, MouseSetsTheCaretAndSelects)
{
    WindowHandle e = make(kEditClass, ES_MULTILINE | ES_AUTOHSCROLL, {10, 10, 210, 110}, "first word\nsecond line");
    const IPoint second = {loWord(sendMessage(e, EM_POSFROMCHAR, 14, 0)), hiWord(sendMessage(e, EM_POSFROMCHAR, 14, 0))};
    click(e, {second.x + 1, second.y + 2});
    EXPECT_EQ(getFocus(), e);
    EXPECT_EQ(selection(e).min, 14);
    EXPECT_EQ(count(EN_SETFOCUS), 1u);
    // Press at the start, drag to the position of character 5, release.
    click(e, {2, 2}, true, false);
    const LParam at5 = sendMessage(e, EM_POSFROMCHAR, 5, 0);
    click(e, {loWord(at5), hiWord(at5) + 2}, false, true);
    EXPECT_EQ(selection(e).min, 0);
    EXPECT_EQ(selection(e).max, 5);
    // A double click takes a word with the space after it.
    const LParam at2 = sendMessage(e, EM_POSFROMCHAR, 2, 0);
    click(e, {loWord(at2), hiWord(at2) + 2});
    click(e, {loWord(at2), hiWord(at2) + 2});
    EXPECT_EQ(range(e, selection(e).min, selection(e).max), "first ");
    // Typing tells the parent of each change.
    editNotifications.clear();
    tap('X');
    EXPECT_EQ(count(EN_CHANGE), 1u);
    EXPECT_EQ(getWindowText(e), "xword\r\nsecond line");
    setFocus(top);
    EXPECT_EQ(count(EN_KILLFOCUS), 1u);
}

// ---- the single-line field ------------------------------------------------------

int32_t xOf(WindowHandle e, int32_t ch) { return loWord(sendMessage(e, EM_POSFROMCHAR, WParam(ch), 0)); }

TEST_F(Edit, PasswordFieldShowsStarsAndKeepsItsText)
{
    WindowHandle e = make(kEditClass, ES_AUTOHSCROLL | ES_PASSWORD, {10, 10, 210, 30});
    EXPECT_EQ(sendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
    setFocus(e);
    tap('S');
    tap('E');
    sendMessage(e, WM_CHAR, 0x00DF, 0); // ß
    EXPECT_EQ(getWindowText(e), "se\xC3\x9F");
    // Every character is drawn as the same star: equal steps.
    EXPECT_EQ(xOf(e, 1) - xOf(e, 0), xOf(e, 3) - xOf(e, 2));
    // A password is neither copied nor cut.
    ASSERT_TRUE(openClipboard(nullptr));
    emptyClipboard();
    closeClipboard();
    select(e, 0, -1);
    chord(VK_CONTROL, 'C');
    sendMessage(e, WM_CUT, 0, 0);
    EXPECT_FALSE(isClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(getWindowText(e), "se\xC3\x9F");
    // Without the password character the text shows as it is.
    sendMessage(e, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_FALSE(getStyle(e) & ES_PASSWORD);
    EXPECT_NE(xOf(e, 1) - xOf(e, 0), xOf(e, 3) - xOf(e, 2));
}

TEST_F(Edit, AlignmentAndMarginsPlaceTheText)
{
    struct Case
    {
        uint32_t style;
        int32_t left, right; // margins
    };
    const Case cases[] = {{ES_LEFT, 1, 1}, {ES_CENTER, 1, 1}, {ES_RIGHT, 1, 1}, {ES_LEFT, 10, 0}, {ES_RIGHT, 0, 20}};
    for (const Case& c : cases) {
        WindowHandle e = make(kEditClass, ES_AUTOHSCROLL | c.style, {10, 10, 210, 30}, "abc");
        sendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, makeLParam(c.left, c.right));
        EXPECT_EQ(sendMessage(e, EM_GETMARGINS, 0, 0), makeLParam(c.left, c.right));
        const int32_t width = xOf(e, 3) - xOf(e, 0);
        ASSERT_GT(width, 0);
        const int32_t expected = c.style == ES_RIGHT    ? 200 - c.right - width
                                 : c.style == ES_CENTER ? c.left + (200 - c.left - c.right - width) / 2
                                                        : c.left;
        EXPECT_EQ(xOf(e, 0), expected) << c.style << " " << c.left << " " << c.right;
        // A click where the text is drawn finds its characters.
        click(e, {xOf(e, 2) + 1, 5});
        EXPECT_EQ(selection(e).min, 2) << c.style;
        destroyWindow(e);
    }
    // As X shows it: the right-aligned text's ink lies at the right end.
    WindowHandle right = make(kEditClass, ES_AUTOHSCROLL | ES_RIGHT, {10, 10, 210, 30}, "MMM");
    updateWindow(top);
    const Bitmap shot = xscreenshot::shown(top, editPump);
    EXPECT_EQ(darkPixels(shot, 10, 30, 10, 150), 0);
    EXPECT_GT(darkPixels(shot, 10, 30, 150, 210), 10);
    (void)right;
}

TEST_F(Edit, CaretShowsAtItsCharacterOnlyWithTheFocus)
{
    // Spaces around the caret's places, so no letter's ink is in their columns.
    WindowHandle e = make(kEditClass, ES_AUTOHSCROLL, {10, 10, 210, 30}, "\xC3\xA9t\xC3\xA9      fin");
    select(e, 5, 5);
    const auto caretPixels = [&](int32_t ch) {
        updateWindow(top);
        const int32_t x = 10 + xOf(e, ch);
        return darkPixels(xscreenshot::shown(top, editPump), 10, 30, x, x + 1);
    };
    EXPECT_EQ(caretPixels(5), 0);
    setFocus(e);
    EXPECT_GT(caretPixels(5), 10);
    tap(VK_RIGHT);
    EXPECT_EQ(caretPixels(5), 0);
    EXPECT_GT(caretPixels(6), 10);
    setFocus(top);
    EXPECT_EQ(caretPixels(6), 0);
}

TEST_F(Edit, TypingPastTheRightEdgeScrollsTheText)
{
    WindowHandle e = make(kEditClass, ES_AUTOHSCROLL, {10, 10, 70, 30});
    setFocus(e);
    for (int i = 0; i < 20; ++i)
        tap('W');
    EXPECT_EQ(getWindowText(e), std::string(20, 'w'));
    // The caret stays in view; the start went out at the left.
    EXPECT_LT(xOf(e, 0), 0);
    EXPECT_LE(xOf(e, 20), 60);
    EXPECT_GE(xOf(e, 20), 0);
    // Without auto-scroll the text stays where it starts, running past the right edge.
    WindowHandle fixed = make(kEditClass, 0, {10, 40, 70, 60});
    setFocus(fixed);
    for (int i = 0; i < 20; ++i)
        tap('W');
    EXPECT_GE(xOf(fixed, 0), 1);
    EXPECT_GT(xOf(fixed, 20), 60);
    // Home brings the start back.
    setFocus(e);
    tap(VK_HOME);
    EXPECT_EQ(xOf(e, 0), xOf(fixed, 0));
}

TEST_F(Edit, LimitNumbersReadOnlyAndNotifications)
{
    WindowHandle e = make(kEditClass, ES_AUTOHSCROLL, {10, 10, 210, 30});
    sendMessage(e, EM_SETLIMITTEXT, 3, 0);
    EXPECT_EQ(sendMessage(e, EM_GETLIMITTEXT, 0, 0), 3);
    setFocus(e);
    EXPECT_EQ(count(EN_SETFOCUS), 1u);
    editNotifications.clear();
    for (int32_t key : {'A', 'B', 'C', 'D'})
        tap(key);
    EXPECT_EQ(getWindowText(e), "abc");
    EXPECT_EQ(count(EN_CHANGE), 3u);
    EXPECT_EQ(count(EN_MAXTEXT), 1u);
    // Replacing the selection stays within the limit.
    select(e, 1, 2);
    tap('X');
    EXPECT_EQ(getWindowText(e), "axc");
    // Return and Tab type nothing in one line; the modified flag follows the user.
    tap(VK_RETURN);
    tap(VK_TAB);
    EXPECT_EQ(getWindowText(e), "axc");
    EXPECT_TRUE(sendMessage(e, EM_GETMODIFY, 0, 0));
    setWindowText(e, "new");
    EXPECT_FALSE(sendMessage(e, EM_GETMODIFY, 0, 0));

    WindowHandle digits = make(kEditClass, ES_AUTOHSCROLL | ES_NUMBER, {10, 40, 210, 60});
    setFocus(digits);
    EXPECT_EQ(count(EN_KILLFOCUS), 1u);
    for (int32_t key : {'1', 'A', '2'})
        tap(key);
    EXPECT_EQ(getWindowText(digits), "12");

    WindowHandle readOnly = make(kEditClass, ES_AUTOHSCROLL | ES_READONLY, {10, 70, 210, 90}, "fixed");
    setFocus(readOnly);
    tap('Z');
    tap(VK_BACK);
    sendMessage(readOnly, WM_PASTE, 0, 0);
    EXPECT_EQ(getWindowText(readOnly), "fixed");
    // It still selects and copies.
    select(readOnly, 0, 2);
    sendMessage(readOnly, WM_COPY, 0, 0);
    sendMessage(digits, EM_SETSEL, 0, -1);
    sendMessage(e, EM_SETSEL, 0, -1);
    sendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(getWindowText(e), "fi");
    EXPECT_EQ(sendMessage(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
    EXPECT_EQ(getControlId(e), 42u);
}

} // namespace
