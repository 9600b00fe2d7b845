/*
 * Runs template dialogs from loading to result, and checks what the template parser accepts and
 * refuses. The fixture tests queue steps with dialogtest::drive and then call runDialog, which
 * returns when the dialog ends; the steps act on the open dialog meanwhile. recordingProc answers
 * the dialog's messages and notes them in the global dialogLog, which the test compares after the
 * return. SetUp replaces that log, so a test must set dialogLog.owner between SetUp and runDialog.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/Button.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "tests/support/DialogDriver.h"

using namespace platform;

namespace {

// Control ids of template 200. The expected event strings spell them out, so kAuto clicked is
// "12:0"; a changed id needs both places changed.
constexpr uint32_t kAuto = 12, kPlain = 13, kOne = 14, kTwo = 15, kField = 16, kList = 17;

// The dialog procedure is a plain function and can capture nothing, so what it hears reaches the
// test through this one global.
struct Log
{
    std::vector<std::string> events;
    std::vector<int32_t> drawnRows;
    LParam init = 0;
    // Starts true, so the owner test fails if WM_INITDIALOG never looked at the owner.
    bool ownerEnabledInside = true;
    WindowHandle owner = nullptr;
};
Log dialogLog;

intptr_t recordingProc(WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        dialogLog.init = lParam;
        // Looked up here because the owner is enabled again by the time runDialog returns; tests
        // without an owner skip it.
        if (dialogLog.owner)
            dialogLog.ownerEnabledInside = isEnabled(dialogLog.owner);
        for (const char* row : {"first", "second", "third"})
            sendMessage(getDialogItem(dialog, kList), LB_ADDSTRING, 0, LParam(row));
        return 1;
    case WM_COMMAND: {
        // The low 16 bits hold the control id and the high 16 the notification code. Return on the
        // default button therefore gives id 1, code 0, noted as "1:0".
        const uint32_t id = uint32_t(wParam & 0xFFFF), code = uint32_t(wParam >> 16);
        dialogLog.events.push_back(std::to_string(id) + ":" + std::to_string(code));
        // The value given to endDialog comes back from runDialog. 7 is unlike IDOK (1), so a test
        // can tell that the result came from here.
        if (id == IDOK || id == IDCANCEL)
            endDialog(dialog, id == IDOK ? 7 : 0);
        return 1;
    }
    case WM_DRAWITEM:
        // Notes just the row index; rows may repeat when the list is painted again.
        dialogLog.drawnRows.push_back(reinterpret_cast<const ListDrawItem*>(lParam)->item);
        return 1;
    case WM_HELP:
        dialogLog.events.push_back("help");
        return 1;
    default:
        return 0;
    }
}

class DialogBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        // The log outlives a test, so events of the previous one would otherwise be compared too.
        dialogLog = Log{};
        ASSERT_TRUE(loadDialogTemplate(nullptr, 200, kDialogDefaultLanguage, dialog));
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
    }
    // Steps run before runDialog has returned and hold no handle, so the dialog is found by its
    // caption. Gives null when no such window is open, as after the end of the dialog.
    static WindowHandle current()
    {
        for (WindowHandle w : getTopLevelWindows())
            if (getWindowText(w) == "Facility")
                return w;
        return nullptr;
    }
    static WindowHandle item(uint32_t id) { return getDialogItem(current(), id); }
    DialogTemplate dialog;
};

TEST(DialogTemplate, FoundInTheLanguageElseInTheDefault)
{
    DialogTemplate t;
    ASSERT_TRUE(loadDialogTemplate(nullptr, 200, 1031, t));
    EXPECT_EQ(t.caption, "Deutsch");
    // Template 200 has no text for 1036, so the default language's is taken; 1031 above has its
    // own.
    ASSERT_TRUE(loadDialogTemplate(nullptr, 200, 1036, t));
    EXPECT_EQ(t.caption, "Facility");
    ASSERT_EQ(t.items.size(), 10u);
    EXPECT_EQ(t.items[6].kind, DialogItemKind::Edit);
    EXPECT_TRUE(t.items[6].number);
    // Neither the asked language nor the default has 201, so the fallback ends in false.
    EXPECT_FALSE(loadDialogTemplate(nullptr, 201, 2048, t));
}

TEST(DialogTemplate, DamagedTextsAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"LTEXT 1 0 0 10 10 \"x\"\n", "no DIALOG line"},
        {"DIALOG 0 0 10 10 \"open\n", "line 1: DIALOG needs x, y, width, height and a caption"},
        {"DIALOG 0 0 10 10 \"a\"\nSLIDER 1 0 0 1 1 \"\"\n", "line 2: unknown kind"},
        {"DIALOG 0 0 10 10 \"a\"\nLTEXT 1 0 0 1 \"\"\n", "line 2: a control needs id, x, y, width, height and a text"},
        {"DIALOG 0 0 10 10 \"a\"\nLTEXT 1 0 0 1 1 \"\" SHINY\n", "line 2: unknown flag"},
        {"DIALOG 0 0 99999999999 10 \"a\"\n", "line 1: DIALOG needs x, y, width, height and a caption"},
        {"DIALOG 0 0 10 10 \"a\" extra\n", "line 1: unknown flag"},
        {"DIALOG 0 0 10 10 \"a\" NOCAPTION \"b\"\n", "line 1: unexpected text at the end"},
        {"FONT 0 \"x\"\nDIALOG 0 0 10 10 \"a\"\n", "line 1: FONT needs a size and a face"},
    };
    for (const Case& c : cases) {
        DialogTemplate t;
        std::string error;
        EXPECT_FALSE(parseDialogTemplate(c.text, std::strlen(c.text), t, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    DialogTemplate t;
    // Covers what a correct text may hold: escaped quotes, a comment after the caption, an empty
    // line and an escaped line break. The length passed leaves out the terminating zero.
    const char ok[] = "DIALOG 1 2 30 40 \"Say \\\"hi\\\"\" # comment\n\nCTEXT 5 0 0 10 8 \"a\\nb\" DISABLED\n";
    ASSERT_TRUE(parseDialogTemplate(ok, sizeof ok - 1, t));
    EXPECT_EQ(t.caption, "Say \"hi\"");
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].text, "a\nb");
    EXPECT_TRUE(t.items[0].disabled);
}

TEST(DialogTemplate, DialogUnitsScaleWithTheFont)
{
    DialogTemplate small, large;
    large.fontPoints = 16;
    const IPoint a = dialogBaseUnits(small), b = dialogBaseUnits(large);
    EXPECT_GT(a.x, 0);
    EXPECT_GT(b.x, a.x);
    EXPECT_GT(b.y, a.y);
    // Four horizontal units make one base width and eight vertical units one base height. So x 4
    // and y 8 give a.x and a.y, width 40 gives 10 * a.x, and height 16 gives 2 * a.y.
    const IRect r = dialogUnitsToPixels(small, 4, 8, 40, 16);
    EXPECT_EQ(r.left, a.x);
    EXPECT_EQ(r.top, a.y);
    EXPECT_EQ(r.right - r.left, 10 * a.x);
    EXPECT_EQ(r.bottom - r.top, 2 * a.y);
}

TEST_F(DialogBox, KeysWalkTheTabOrderAndEndWithTheDefaultButton)
{
    std::vector<uint32_t> focused;
    // Called between the keys, it notes which control has the focus at that moment of the run.
    auto note = [&] { focused.push_back(getDialogItemId(getFocus())); };
    dialogtest::drive({note, [] { dialogtest::key(VK_TAB); }, note, [] { dialogtest::key(VK_TAB); }, note,
                       [] {
                           // Shift is held as a key of its own around the Tab, which then walks
                           // backwards from kOne to kPlain. It is let go before F1 and Return.
                           injectKey(VK_SHIFT, true);
                           dialogtest::key(VK_TAB);
                           injectKey(VK_SHIFT, false);
                       },
                       note, [] { dialogtest::key(VK_F1); }, [] { dialogtest::key(VK_RETURN); }});
    DialogRun run;
    run.initParam = 42;
    EXPECT_EQ(runDialog(dialog, recordingProc, run), 7);
    EXPECT_EQ(dialogLog.init, 42);
    // The second radio button has no tab stop.
    EXPECT_EQ(focused, (std::vector<uint32_t>{kAuto, kPlain, kOne, kPlain}));
    // Return ends the dialog as OK although the focus is on kPlain, and moving the focus has sent
    // no command.
    EXPECT_EQ(dialogLog.events, (std::vector<std::string>{"help", "1:0"}));
    EXPECT_FALSE(templateDialogOpen());
}

TEST_F(DialogBox, EscapeCancelsAndTheOwnerIsDisabledMeanwhile)
{
    registerClass({"DialogBoxOwner", defWindowProc, 0, 0xFFFFFF});
    WindowHandle owner = createWindow("DialogBoxOwner", "owner", WS_POPUP | WS_VISIBLE, 0, {0, 0, 300, 200}, nullptr);
    // Must be set before runDialog, since WM_INITDIALOG reads it.
    dialogLog.owner = owner;
    dialogtest::drive({[] { dialogtest::key(VK_ESCAPE); }});
    DialogRun run;
    run.owner = owner;
    EXPECT_EQ(runDialog(dialog, recordingProc, run), 0);
    EXPECT_FALSE(dialogLog.ownerEnabledInside);
    EXPECT_TRUE(isEnabled(owner));
    EXPECT_EQ(dialogLog.events, (std::vector<std::string>{"2:0"}));
}

TEST_F(DialogBox, CheckBoxesRadioButtonsAndTheDigitsField)
{
    // Each starts as the opposite of what is expected, so a last step that never ran makes the
    // test fail.
    bool autoAfter = false, plainAfter = true, oneAfter = true, twoAfter = false;
    std::string field;
    dialogtest::drive({[] { dialogtest::clickWindow(item(kAuto)); }, [] { dialogtest::clickWindow(item(kPlain)); },
                       [] { checkDialogButton(current(), kOne, true); },
                       [] { dialogtest::clickWindow(item(kTwo)); },
                       [] {
                           setFocus(item(kField));
                           dialogtest::type("4a2");
                       },
                       [&] {
                           // Read before Return is pressed: afterwards the dialog is gone and
                           // current() finds nothing.
                           autoAfter = isDialogButtonChecked(current(), kAuto);
                           plainAfter = isDialogButtonChecked(current(), kPlain);
                           oneAfter = isDialogButtonChecked(current(), kOne);
                           twoAfter = isDialogButtonChecked(current(), kTwo);
                           field = getDialogItemText(current(), kField);
                           dialogtest::key(VK_RETURN);
                       }});
    EXPECT_EQ(runDialog(dialog, recordingProc, DialogRun{}), 7);
    EXPECT_TRUE(autoAfter);
    EXPECT_FALSE(plainAfter); // a plain box only tells
    EXPECT_FALSE(oneAfter);   // the automatic radio button took the check from its neighbour
    EXPECT_TRUE(twoAfter);
    EXPECT_EQ(field, "42");
    const std::vector<std::string>& e = dialogLog.events;
    ASSERT_GE(e.size(), 4u);
    EXPECT_EQ(e[0], "12:0");
    EXPECT_EQ(e[1], "13:0");
    // Checking kOne from the program sent no command, so the third event is already the click on
    // kTwo.
    EXPECT_EQ(e[2], "15:0");
    // Searched for, not indexed, because the number of change messages typing brings is left open.
    EXPECT_NE(std::find(e.begin(), e.end(), "16:" + std::to_string(EN_CHANGE)), e.end());
    EXPECT_NE(std::find(e.begin(), e.end(), "1:0"), e.end());
}

TEST_F(DialogBox, TheListDrawsItsRowsAndTellsSelectionAndDoubleClicks)
{
    // -2 is neither a row nor the -1 of an empty selection, so a step that never ran shows.
    int32_t selected = -2, count = 0, height = 0;
    IRect second;
    dialogtest::drive({[&] {
                           WindowHandle list = item(kList);
                           height = int32_t(sendMessage(list, LB_GETITEMHEIGHT, 0, 0));
                           count = int32_t(sendMessage(list, LB_GETCOUNT, 0, 0));
                           // The rectangle is in the list's client coordinates, hence
                           // clientToScreen before the click. The next step clicks the same place
                           // again.
                           sendMessage(list, LB_GETITEMRECT, 1, LParam(&second));
                           dialogtest::clickAt(clientToScreen(list, dialogtest::centre(second)));
                       },
                       [&] {
                           selected = int32_t(sendMessage(item(kList), LB_GETCURSEL, 0, 0));
                           dialogtest::clickAt(clientToScreen(item(kList), dialogtest::centre(second)), false, true);
                       },
                       [] { dialogtest::key(VK_ESCAPE); }});
    EXPECT_EQ(runDialog(dialog, recordingProc, DialogRun{}), 0);
    EXPECT_EQ(count, 3);
    // Row 1 begins one row height down, as the list is not scrolled.
    EXPECT_EQ(second.top, height);
    EXPECT_EQ(selected, 1);
    const std::vector<std::string>& e = dialogLog.events;
    const std::string setFocus = "17:" + std::to_string(LBN_SETFOCUS), change = "17:" + std::to_string(LBN_SELCHANGE),
                      twice = "17:" + std::to_string(LBN_DBLCLK);
    ASSERT_GE(e.size(), 4u);
    // The click moves the focus first and changes the selection after that.
    EXPECT_EQ(e[0], setFocus);
    EXPECT_EQ(e[1], change);
    EXPECT_EQ(std::count(e.begin(), e.end(), twice), 1) << ::testing::PrintToString(e);
    for (int32_t row : {0, 1, 2})
        EXPECT_NE(std::find(dialogLog.drawnRows.begin(), dialogLog.drawnRows.end(), row), dialogLog.drawnRows.end());
}

TEST(DialogBoxHeadless, WritesItsTextsAndAnswersCancel)
{
    ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    DialogTemplate t;
    ASSERT_TRUE(loadDialogTemplate(nullptr, 200, kDialogDefaultLanguage, t));
    testing::internal::CaptureStderr();
    const intptr_t result = runDialog(t, recordingProc, DialogRun{});
    const std::string out = testing::internal::GetCapturedStderr();
    ::unsetenv("QUILLMARK_NONINTERACTIVE");
    // recordingProc would have ended a cancelled dialog with 0, so IDCANCEL shows that the answer
    // came from runDialog itself.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(out, "Facility\nLeft text\n");
    EXPECT_TRUE(getTopLevelWindows().empty());
}

} // namespace
