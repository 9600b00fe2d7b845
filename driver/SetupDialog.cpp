/*
 * Runs a modal setup dialog over device lists owned by the caller and changes their records in
 * place. openSetupDialog fills one file-wide state from its arguments, runs the dialog with
 * setupDialogProc, and on OK packs three flags back into the settings word. User actions change
 * records or flags first; syncReference and fillList then bring the reference mark and the list
 * boxes into line, and drawRow paints rows straight from the records. Cell editors are nested
 * dialogs that write into the live record as the user types. Help runs in a forked process that a
 * timer polls and that closing the dialog waits for.
 */
#include "driver/SetupDialog.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "driver/DriverUtilities.h"
#include "driver/LanguageModule.h"
#include "driver/RegistryStore.h"
#include "platform/FileManager.h"
#include "platform/Module.h"
#include "platform/Text.h"
#include "platform/gui/Button.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/SystemMetrics.h"

extern char** environ;

using namespace platform;

namespace {

// Controls.
constexpr std::uint32_t kPlaybackGroup = 1039, kPlaybackList = 1101, kPlaybackName = 1036, kCaptureGroup = 1038,
                        kCaptureList = 1100, kCaptureName = 1037, kMoveUp = 1023, kMoveDown = 1024,
                        kSyncGroup = 1074, kSyncInput = 1067, kSyncOutput = 1068, kCardOptions = 1071,
                        kFullDuplex = 1202, kStartInputFirst = 1014, kHelp = 1053, kAliasEdit = 1050,
                        kBufferSizeEdit = 1031, kOffsetEdit = 1065;
// Both header arrays follow the order of Column, because takeColumns stores header i as column i.
// The id 1031 is also kBufferSizeEdit; the two do not clash, since each is looked up in its own
// dialog.
constexpr std::uint32_t kPlaybackHeaders[7] = {1043, 1027, 1063, 1028, 1030, 1031, 1029};
constexpr std::uint32_t kCaptureHeaders[7] = {1044, 1042, 1064, 1041, 1032, 1033, 1040};
// Everything captureRule turns off when no capture device is active. kFullDuplexControls is the
// part of it that also depends on the full duplex box.
constexpr std::uint32_t kCardControls[] = {kCardOptions, kFullDuplex, kStartInputFirst, kSyncGroup, kSyncInput,
                                           kSyncOutput};
constexpr std::uint32_t kFullDuplexControls[] = {kStartInputFirst, kSyncGroup, kSyncInput, kSyncOutput};
constexpr std::size_t kTitleLength = 127;
constexpr const char* kHelpPage = "Ombrelsetup.html";

// The order carries meaning: the first three columns are the editable ones and index the tables in
// openEditor, so a new column must not be put among them without extending those tables.
enum Column { kNameColumn, kBufferColumn, kOffsetColumn, kChannelsColumn, kBitsColumn, kSyncColumn, kCheckColumn };

struct ColumnPlace
{
    // In pixels, with `left` counted from the left edge of the playback list box.
    int left = 0, width = 0;
    // False for the name column only: its text and its editor start at the left edge, the others
    // are centred.
    bool centred = false;
};

// Index 0 the playback list, 1 the capture list.
enum { kPlayback = 0, kCapture = 1 };
// Indexed by kPlayback or kCapture. Because these are 0 and 1, `1 - list` names the other list
// throughout.
constexpr std::uint32_t kListIds[2] = {kPlaybackList, kCaptureList};
constexpr std::uint32_t kNameIds[2] = {kPlaybackName, kCaptureName};

// Reset as a whole when the dialog opens and again when it closes. What must outlive it
// (rememberedRow, helpWatcher, watchedPage) is therefore kept outside.
struct SetupState
{
    bool open = false;
    const LanguageModule* module = nullptr;
    const char* versionText = "";
    WindowHandle dialog = nullptr;
    bool fullLayout = false;
    bool fullDuplex = false, startInputFirst = false, syncToInput = false;
    // The caller's lists, not owned here; either may be null, which hasRecords treats like an
    // empty list.
    PortRecordList* lists[2] = {};
    int current = kPlayback;
    // Pointers into the record vectors, so they mean a position rather than a device: after a swap
    // the same pointer sees the other record. Adding or removing records while the dialog runs
    // would leave them dangling.
    PortRecord* selected[2] = {};
    ColumnPlace columns[7];
    std::string helpPage;
    Bitmap on, off;
    bool haveBitmaps = false;
    int clickedColumn = -1;
};

SetupState state;
// Kept between openings: the row shown when a list has no selection.
int rememberedRow[2] = {0, 0};

// The guard for null and empty lists alike; the code here asks it before it indexes records.
bool hasRecords(int list) { return state.lists[list] && !state.lists[list]->empty(); }

int rowCount(int list) { return hasRecords(list) ? int(state.lists[list]->records.size()) : 0; }

WindowHandle listBox(int list) { return getDialogItem(state.dialog, kListIds[list]); }

// The index of the first record switched on, or -1. Since the order of records decides it, moving
// a record can change the answer.
int firstActive(const PortRecordList& list)
{
    for (std::size_t i = 0; i < list.records.size(); ++i)
        if (list.records[i].active)
            return int(i);
    return -1;
}

void enableAll(std::initializer_list<std::uint32_t> ids, bool on)
{
    for (std::uint32_t id : ids)
        enableDialogItem(state.dialog, id, on);
}

template <std::size_t N>
void enableAll(const std::uint32_t (&ids)[N], bool on)
{
    for (std::uint32_t id : ids)
        enableDialogItem(state.dialog, id, on);
}

// The list box shows one entry per record; with `select` the first active
// record (row 0 when none is) is selected and the other list loses its selection.
void fillList(int list, bool select)
{
    WindowHandle box = listBox(list);
    if (!box)
        return;
    sendMessage(box, LB_RESETCONTENT, 0, 0);
    // The box has already been cleared, so an empty list leaves an empty box and its saveWhole
    // flag untouched.
    if (!hasRecords(list))
        return;
    PortRecordList& records = *state.lists[list];
    records.saveWhole = 1;
    for (const PortRecord& r : records.records)
        sendMessage(box, LB_ADDSTRING, 0, LParam(r.deviceName));
    if (!select)
        return;
    // firstActive gives -1 when nothing is on, which max turns into row 0; the list is known not
    // to be empty here.
    const int row = std::max(0, firstActive(records));
    sendMessage(box, LB_SETCURSEL, WParam(row), 0);
    state.selected[list] = &records.records[std::size_t(row)];
    // Only one of the two lists shows a selection at a time; -1 clears the other.
    if (WindowHandle other = listBox(1 - list))
        sendMessage(other, LB_SETCURSEL, WParam(-1), 0);
}

std::string lowerCase(const char* text)
{
    std::string s = text;
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Brings the name field, state.selected and rememberedRow into line with the current list box. It
// runs after nearly every command, so a selection lost by refilling a box is put back here.
void showSelection()
{
    const int list = state.current;
    WindowHandle box = listBox(list);
    setDialogItemText(state.dialog, kNameIds[1 - list], "");
    if (!box || !hasRecords(list))
        return;
    int row = int(sendMessage(box, LB_GETCURSEL, 0, 0));
    if (row < 0) {
        // The remembered row may come from an earlier opening with a longer list: a remembered row
        // 5 in a list of 3 becomes row 2.
        row = std::clamp(rememberedRow[list], 0, rowCount(list) - 1);
        sendMessage(box, LB_SETCURSEL, WParam(row), 0);
    }
    PortRecord& record = state.lists[list]->records[std::size_t(row)];
    state.selected[list] = &record;
    rememberedRow[list] = row;
    std::string name = record.deviceName;
    // The suffix is left out when the device name already holds "emul" in any letter case, so that
    // the name does not say it twice.
    if (record.emulation == 1 && lowerCase(record.deviceName).find("emul") == std::string::npos)
        name += state.module->getString(7);
    if (record.isReference)
        name += std::string(" ") + state.module->getString(16);
    setDialogItemText(state.dialog, kNameIds[list], name);
}

// Clears every reference mark and then sets at most one, on the first active record of the chosen
// side. It has to run again after any change to the active flags, the order of records or
// syncToInput.
void syncReference()
{
    for (int list : {kPlayback, kCapture})
        if (hasRecords(list))
            for (PortRecord& r : state.lists[list]->records)
                r.isReference = 0;
    bool found = false;
    if (state.syncToInput && hasRecords(kCapture)) {
        const int row = firstActive(*state.lists[kCapture]);
        if (row >= 0) {
            state.lists[kCapture]->records[std::size_t(row)].isReference = 1;
            found = true;
        }
    }
    // Without an active capture record the choice falls back to the output side, and the flag is
    // changed too, so the settings word written on OK agrees with the marks. If no playback record
    // is active either, no record is marked.
    if (!found) {
        state.syncToInput = false;
        if (hasRecords(kPlayback)) {
            const int row = firstActive(*state.lists[kPlayback]);
            if (row >= 0)
                state.lists[kPlayback]->records[std::size_t(row)].isReference = 1;
        }
    }
    checkRadioButton(state.dialog, kSyncInput, kSyncOutput, state.syncToInput ? kSyncInput : kSyncOutput);
}

void fullDuplexRule() { enableAll(kFullDuplexControls, state.fullDuplex); }

// Full duplex, start order and sync make sense only with an active capture device. With one, the
// options and the full duplex box come on, and the rest follows the state of that box.
void captureRule()
{
    const bool anyActive = hasRecords(kCapture) && firstActive(*state.lists[kCapture]) >= 0;
    if (!anyActive) {
        enableAll(kCardControls, false);
        return;
    }
    enableAll({kCardOptions, kFullDuplex}, true);
    fullDuplexRule();
}

// Refills the current list after its records changed, keeping `row` selected.
void refresh(int row)
{
    // Comes before the refill, since drawRow reads isReference when it paints the rows.
    syncReference();
    fillList(kPlayback, false);
    fillList(kCapture, false);
    if (WindowHandle box = listBox(state.current)) {
        // Refilling reset both boxes, so the row is selected again before showSelection reads it.
        sendMessage(box, LB_SETCURSEL, WParam(row), 0);
        showSelection();
        setFocus(box);
    }
}

// The columns from the playback list's headers, relative to its list box.
void takeColumns()
{
    WindowHandle box = listBox(kPlayback);
    if (!box)
        return;
    const int listLeft = getWindowRect(box).left;
    IRect headers[7];
    for (int i = 0; i < 7; ++i) {
        WindowHandle h = getDialogItem(state.dialog, kPlaybackHeaders[i]);
        // A header that is missing from the dialog counts as an empty rectangle instead of
        // stopping the measurement.
        headers[i] = h ? getWindowRect(h) : IRect{};
    }
    // The name column reaches to the start of the next header rather than to the end of its own.
    // With the list at 100 and the headers at 110 and 260, it gets left 10 and width 150.
    state.columns[0] = {headers[0].left - listLeft, headers[1].left - headers[0].left, false};
    for (int i = 1; i < 7; ++i)
        state.columns[i] = {headers[i].left - listLeft, headers[i].right - headers[i].left, true};
}

// Finds the column under an x position given relative to the list box. A gap between headers, or a
// point beyond the last one, gives -1, which matches no action in onListCommand or openEditor.
int columnAt(int x)
{
    takeColumns();
    for (int i = 0; i < 7; ++i)
        if (x >= state.columns[i].left && x < state.columns[i].left + state.columns[i].width)
            return i;
    return -1;
}

void drawCentred(DeviceContext& dc, const ColumnPlace& column, const IRect& row, const std::string& text)
{
    int width = 0, height = 0;
    dc.measureText(text.data(), int(text.size()), width, height);
    // For a column at 200 that is 60 wide, a text of 20 pixels starts at 220. A text wider than
    // its column sticks out on both sides.
    dc.textOut(row.left + column.left + (column.width - width) / 2, row.top + 2, text.data(), int(text.size()));
}

void drawRow(const ListDrawItem& item)
{
    const int list = item.controlId == kCaptureList ? kCapture : kPlayback;
    DeviceContext& dc = *item.dc;
    dc.fillRect(item.rect, Brush{BrushStyle::Solid, getSysColor(COLOR_WINDOW)});
    // The background is painted before this test, so an item without a record is left as a blank
    // row.
    if (item.item < 0 || item.item >= rowCount(list))
        return;
    const PortRecord& r = state.lists[list]->records[std::size_t(item.item)];
    takeColumns();
    dc.setBackgroundMode(BackgroundMode::Opaque);
    dc.setBackgroundColor(getSysColor(COLOR_WINDOW));
    dc.setTextColor(0x000000);
    const ColumnPlace& check = state.columns[kCheckColumn];
    // Bitmaps are used only if both were loaded; otherwise the column shows the same pair of texts
    // as the sync column.
    if (state.haveBitmaps) {
        const Bitmap& b = r.active ? state.on : state.off;
        drawBitmap(dc, b, item.rect.left + check.left + (check.width - b.width()) / 2, item.rect.top + 3);
    } else {
        drawCentred(dc, check, item.rect, state.module->getString(r.active ? 4 : 5));
    }
    const ColumnPlace& name = state.columns[kNameColumn];
    // The emulation prefix is part of the measured text, so it counts towards the width. The 5
    // pixels taken off cover the 2 by which the text is moved in, and leave 3 before the next
    // column.
    const std::string shown = shortenedName(std::string(r.emulation == 1 ? state.module->getString(6) : "") + r.aliasName,
                                            name.width - 5, [&](const std::string& s) {
                                                int w = 0, h = 0;
                                                dc.measureText(s.data(), int(s.size()), w, h);
                                                return w;
                                            });
    dc.textOut(item.rect.left + name.left + 2, item.rect.top + 2, shown.data(), int(shown.size()));
    drawCentred(dc, state.columns[kBufferColumn], item.rect, formatInt(std::int64_t(r.bufferSize)));
    drawCentred(dc, state.columns[kOffsetColumn], item.rect, formatInt(r.latency));
    drawCentred(dc, state.columns[kChannelsColumn], item.rect, formatInt(r.channels));
    drawCentred(dc, state.columns[kBitsColumn], item.rect, formatInt(r.format.bits));
    drawCentred(dc, state.columns[kSyncColumn], item.rect, state.module->getString(r.isReference ? 4 : 5));
    // Inverts the finished row, so it has to be the last drawing step.
    if (item.state & ODS_SELECTED)
        dc.patBlt(item.rect, rop::kDstInvert);
}

// Switching a device on or off.
void toggleActive(int list, int row)
{
    PortRecordList& records = *state.lists[list];
    PortRecord& r = records.records[std::size_t(row)];
    int active = 0;
    for (const PortRecord& x : records.records)
        active += x.active ? 1 : 0;
    // With fewer than two active records in the list, the active reference cannot be switched off,
    // and a playback list with a single record never changes. A last active capture record that is
    // not the reference may go off; captureRule then greys the card options.
    if (active < 2 && ((r.active && r.isReference) || (list == kPlayback && records.records.size() < 2)))
        return;
    r.active = r.active ? 0 : 1;
    if (list == kCapture)
        captureRule();
}

// ---- cell editors ----

struct CellEditor
{
    std::uint32_t dialogId = 0, editId = 0;
    int list = kPlayback;
    // The live record: each change of the field goes straight into it, and `before` is the copy
    // that a cancel restores.
    PortRecord* record = nullptr;
    PortRecord before{};
    IPoint at;
    // Set just before endDialog, so that a late command, such as the field losing the focus while
    // the editor closes, no longer writes to the record.
    bool ended = false;
    // True while the code itself sets the field, so that the resulting EN_CHANGE is not handled as
    // typing.
    bool adjusting = false;
};

void showValue(WindowHandle edit, const std::string& text, CellEditor& e)
{
    e.adjusting = true;
    setWindowText(edit, text);
    const LParam end = LParam(text.size());
    // Setting the text would leave the caret out of place in the middle of typing; an empty
    // selection at the end puts it after the last digit.
    sendMessage(edit, EM_SETSEL, WParam(end), end);
    e.adjusting = false;
}

intptr_t cellEditorProc(WindowHandle dialog, std::uint32_t message, WParam wParam, LParam lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, which is why WM_COMMAND tests it first.
    auto* e = static_cast<CellEditor*>(getUserData(dialog));
    // Moves the text of the field into the record. `leaving` matters to the buffer size alone:
    // while typing, small numbers pass, and on leaving they are raised to the minimum.
    auto take = [&](bool leaving) {
        WindowHandle edit = getDialogItem(dialog, e->editId);
        const std::string text = getWindowText(edit);
        if (e->dialogId == kAliasEditor) {
            // The alias is cut in the record only; the field keeps the text as typed.
            copyAliasName(text, e->record->aliasName);
        } else if (e->dialogId == kBufferSizeEditor) {
            std::uint32_t value = 0;
            if (checkBufferSize(text, leaving, value))
                showValue(edit, formatInt(std::int64_t(value)), *e);
            e->record->bufferSize = value;
        } else {
            std::int32_t value = 0;
            // The limits come from the record's own buffer size, so the same text can be accepted
            // for one device and corrected for another.
            if (checkLatencyOffset(text, e->list == kCapture, e->record->bufferSize, value))
                showValue(edit, formatInt(value), *e);
            e->record->latency = value;
        }
    };
    switch (message) {
    case WM_INITDIALOG: {
        e = reinterpret_cast<CellEditor*>(lParam);
        setUserData(dialog, e);
        moveWindowTo(dialog, e->at.x, e->at.y);
        WindowHandle edit = getDialogItem(dialog, e->editId);
        std::string value;
        if (e->dialogId == kAliasEditor)
            value = e->record->aliasName;
        else if (e->dialogId == kBufferSizeEditor)
            value = formatInt(std::int64_t(e->record->bufferSize));
        else
            value = formatInt(e->record->latency);
        e->adjusting = true;
        setWindowText(edit, value);
        e->adjusting = false;
        setFocus(edit);
        sendMessage(edit, EM_SETSEL, 0, -1);
        // The focus was set by hand above; by the convention of WM_INITDIALOG, 0 leaves it there.
        return 0;
    }
    case WM_COMMAND: {
        if (!e || e->ended)
            return 1;
        const std::uint32_t id = std::uint32_t(wParam & 0xffff), code = std::uint32_t(wParam >> 16);
        if (id == e->editId && code == EN_CHANGE && !e->adjusting) {
            take(false);
        } else if (id == e->editId && code == EN_KILLFOCUS) {
            take(true);
        } else if (id == IDOK) {
            // OK can arrive while the field still has the focus, so the final check is made here
            // and not left to EN_KILLFOCUS.
            take(true);
            e->ended = true;
            // The result tells openEditor how far a buffer size spreads: 1 this record, 2 (Shift)
            // its whole list, 3 (Control) both lists. Shift wins when both keys are down.
            endDialog(dialog, getKeyState(VK_SHIFT) < 0 ? 2 : getKeyState(VK_CONTROL) < 0 ? 3 : 1);
        } else if (id == IDCANCEL) {
            e->ended = true;
            endDialog(dialog, 0);
        }
        return 1;
    }
    default:
        return 0;
    }
}

// Places a small editor over the cell, runs it and then keeps, spreads or undoes the change. The
// caller must pass a valid row; the column is checked here.
void openEditor(int list, int row, int column)
{
    static const std::uint32_t dialogs[3] = {kAliasEditor, kBufferSizeEditor, kOffsetEditor};
    static const std::uint32_t edits[3] = {kAliasEdit, kBufferSizeEdit, kOffsetEdit};
    if (column < kNameColumn || column > kOffsetColumn)
        return;
    WindowHandle box = listBox(list);
    CellEditor e;
    e.dialogId = dialogs[column];
    e.editId = edits[column];
    e.list = list;
    e.record = &state.lists[list]->records[std::size_t(row)];
    e.before = *e.record;
    IRect r;
    sendMessage(box, LB_GETITEMRECT, WParam(row), LParam(&r));
    takeColumns();
    const ColumnPlace& c = state.columns[column];
    int left = c.left;
    if (c.centred) {
        DialogTemplate t;
        // Centres the editor on the column: with the column at 200 and 60 wide, an editor of 40
        // pixels goes to 210. If the template cannot be loaded here, the editor stays at the
        // column's left edge.
        if (loadDialogTemplate(nullptr, e.dialogId, state.module->dialogLanguage(), t))
            left += (c.width - dialogUnitsToPixels(t, 0, 0, t.cx, t.cy).right) / 2;
    }
    e.at = clientToScreen(box, {r.left + left, r.top});
    DialogRun run = state.module->getDialogHost();
    const std::int32_t result = [&] {
        DialogTemplate t;
        // A template that cannot be loaded counts as a cancel, which leaves the record as it was.
        if (!loadDialogTemplate(nullptr, e.dialogId, state.module->dialogLanguage(), t))
            return std::int32_t(0);
        run.owner = state.dialog;
        run.initParam = LParam(&e);
        run.pressOutsideCommand = IDOK;
        return std::int32_t(runDialog(t, cellEditorProc, run));
    }();
    // Typing has already changed the record, so both a cancel and a failed dialog need the whole
    // copy back.
    if (result <= 0) {
        *e.record = e.before;
    } else if (e.dialogId == kBufferSizeEditor && (result == 2 || result == 3)) {
        for (int l : {kPlayback, kCapture})
            if ((l == list || result == 3) && hasRecords(l))
                for (PortRecord& x : state.lists[l]->records)
                    x.bufferSize = e.record->bufferSize;
    }
    // Both boxes are repainted because Control can change either list. No refill is needed, as
    // rows are drawn from the records.
    for (int l : {kPlayback, kCapture})
        if (WindowHandle b = listBox(l))
            invalidateRect(b, nullptr, true);
}

// The help page could not be shown: why, and where the page is, so that the
// user can open it by hand (it is the one place that tells the allowed values).
void tellHelpFailed(WindowHandle owner, const std::string& why, const std::string& page)
{
    const bool german = state.module && state.module->dialogLanguage() == 1031;
    const std::string text =
        why + (german ? "\nDie Hilfe liegt in \"" + page + "\": öffnen Sie sie in einem Webbrowser."
                      : "\nThe help page is \"" + page + "\": open it in a web browser.");
    std::fprintf(stderr, "ASIO Ombrel Setup: %s\n", text.c_str());
    messageBox(owner, text, german ? "Hilfe" : "Help", MB_OK | MB_ICONWARNING);
}

// The process that watches xdg-open for its first seconds; its exit tells
// whether xdg-open found a way to show the page.
pid_t helpWatcher = -1;
// A copy of its own, so the failure message names the page that the watcher was started for.
std::string watchedPage;
constexpr uintptr_t kHelpTimer = 0x4e1f;

std::string helpFailureText()
{
    const bool german = state.module && state.module->dialogLanguage() == 1031;
    return german ? "Kein Programm konnte die Hilfe zeigen (xdg-open fand keinen Webbrowser dafür)."
                  : "No program could show the help page (xdg-open found no web browser for it).";
}

// True once the watcher ended; `failed` when xdg-open did.
bool reapHelpWatcher(bool wait, bool& failed)
{
    failed = false;
    if (helpWatcher <= 0)
        return true;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(helpWatcher, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0)
        return false;
    // When waitpid itself fails, for instance because the host has already collected the child,
    // the outcome is unknown and is not reported as a failure.
    failed = done == helpWatcher && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Cleared so that openHelp may start a new watcher; it refuses while one is set.
    helpWatcher = -1;
    return true;
}

void lookAtHelpWatcher(WindowHandle window, std::uint32_t, uintptr_t id, std::uint32_t)
{
    bool failed = false;
    if (!reapHelpWatcher(false, failed))
        return;
    // Stopped before the message box, whose own message loop could otherwise deliver the timer
    // again.
    killTimer(window, id);
    if (failed)
        tellHelpFailed(window, helpFailureText(), watchedPage);
}

// xdg-open on the page, as a grandchild of ours: nothing of it waits on a
// thread of this module (which the host may unload), and no zombie is left.
// The child between watches it for three seconds: xdg-open that finds no
// program for the page ends within them with an error, one that shows it
// keeps running or ends well. Between fork and exec only async-signal-safe
// calls: the host has threads.
void openHelp()
{
    // One watcher at a time: a second request is ignored until the first has been collected.
    if (state.helpPage.empty() || helpWatcher > 0)
        return;
    std::string program;
    // The search is done by hand before the fork, since building the candidate paths allocates
    // memory. The first executable match in PATH order wins.
    if (const char* path = std::getenv("PATH")) {
        std::string_view dirs = path;
        while (program.empty() && !dirs.empty()) {
            const std::size_t colon = dirs.find(':');
            const std::string candidate = std::string(dirs.substr(0, colon)) + "/xdg-open";
            if (::access(candidate.c_str(), X_OK) == 0)
                program = candidate;
            dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        }
    }
    if (program.empty()) {
        const bool german = state.module && state.module->dialogLanguage() == 1031;
        tellHelpFailed(state.dialog,
                       german ? "xdg-open (aus xdg-utils), das die Hilfe im Webbrowser öffnet, ist nicht installiert."
                              : "xdg-open (of xdg-utils), which opens the help page in a web browser, is not installed.",
                       state.helpPage);
        return;
    }
    // The strings behind argv must exist before the fork and stay alive until it; the child uses
    // its own copy of them.
    std::string uri = fileUri(state.helpPage);
    char* argv[] = {program.data(), uri.data(), nullptr};
    const pid_t child = ::fork();
    // Both children leave through _exit or execve and never return into the host's code, so its
    // exit handlers and buffered output are not run a second time.
    if (child == 0) {
        const pid_t viewer = ::fork();
        if (viewer == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            // Hides what the viewer prints from the host's terminal; without /dev/null it simply
            // keeps the inherited output.
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execve(program.c_str(), argv, environ);
            ::_exit(127);
        }
        if (viewer < 0)
            ::_exit(1);
        for (int round = 0; round < 60; ++round) {
            int status = 0;
            // 60 rounds of 50 ms make the three seconds. A viewer that ended in that time passes
            // its success or failure on as 0 or 1; one still running after it counts as success.
            if (::waitpid(viewer, &status, WNOHANG) == viewer)
                ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
            ::poll(nullptr, 0, 50);
        }
        ::_exit(0);
    }
    if (child < 0)
        return;
    helpWatcher = child;
    watchedPage = state.helpPage;
    // The host's thread does not wait: it looks every 100 ms until lookAtHelpWatcher sees the end
    // and stops the timer.
    setTimer(state.dialog, kHelpTimer, 100, &lookAtHelpWatcher);
}

void onListCommand(int list, std::uint32_t code)
{
    WindowHandle box = listBox(list);
    // Moving the focus changes the current list; setupDialogProc then calls showSelection, which
    // selects the remembered row there.
    if (code == LBN_SETFOCUS) {
        state.current = list;
        if (WindowHandle other = listBox(1 - list))
            sendMessage(other, LB_SETCURSEL, WParam(-1), 0);
        return;
    }
    if (code != LBN_SELCHANGE && code != LBN_DBLCLK)
        return;
    const int row = int(sendMessage(box, LB_GETCURSEL, 0, 0));
    // This test is what lets toggleActive and openEditor index the records without checks of their
    // own.
    if (row < 0 || row >= rowCount(list))
        return;
    state.current = list;
    // The notification carries no position, so the column comes from the screen point of the
    // message being handled.
    const IPoint at = screenToClient(box, currentMessage().point);
    const int column = columnAt(at.x);
    // A single click acts only in the check column. A double click opens an editor if openEditor
    // accepts the column.
    if (code == LBN_SELCHANGE && column == kCheckColumn) {
        toggleActive(list, row);
        refresh(row);
    } else if (code == LBN_DBLCLK) {
        openEditor(list, row, column);
    }
}

void moveRecord(int step)
{
    const int list = state.current;
    if (!hasRecords(list) || !state.selected[list])
        return;
    auto& records = state.lists[list]->records;
    // The index is taken from the pointer, which is valid because both belong to the same vector.
    const int row = int(state.selected[list] - records.data());
    const int other = row + step;
    if (row < 0 || row >= int(records.size()) || other < 0 || other >= int(records.size()))
        return;
    // The contents change places, so the selection has to follow to `other`: from row 2, up leads
    // to row 1. The new order may also change which record is first active, and refresh recomputes
    // the reference for that.
    std::swap(records[std::size_t(row)], records[std::size_t(other)]);
    refresh(other);
}

std::string title()
{
    std::string text = std::string(state.module->getString(25)) + state.module->getString(8) + state.versionText;
    const FileVersion library = soundLibraryFileVersion();
    // The library part is added only when a version text was found.
    if (library.text[0])
        text += std::string(state.module->getString(9)) + library.text;
    // The limit is in bytes; the cut falls on a character boundary so that no broken UTF-8 reaches
    // the window title.
    if (text.size() > kTitleLength)
        text.resize(truncatedUtf8Length(text, kTitleLength));
    return text;
}

void initDialog(WindowHandle dialog)
{
    state.dialog = dialog;
    setWindowText(dialog, title());
    centreWindow(nullptr, dialog, 0);
    enableDialogItem(dialog, kHelp, !state.helpPage.empty());
    if (state.fullLayout) {
        checkDialogButton(dialog, kFullDuplex, state.fullDuplex);
        checkDialogButton(dialog, kStartInputFirst, state.startInputFirst);
        // Filled before the playback list, so when both have records the selection ends up in the
        // playback list: each selecting fill clears the other box.
        fillList(kCapture, true);
        if (!hasRecords(kCapture)) {
            enableAll({kCaptureGroup, kCaptureList}, false);
            enableAll(kCaptureHeaders, false);
            enableAll(kCardControls, false);
        }
    }
    fillList(kPlayback, state.fullLayout);
    if (!hasRecords(kPlayback)) {
        enableAll({kPlaybackGroup, kPlaybackList}, false);
        enableAll(kPlaybackHeaders, false);
    }
    // Playback is the starting list unless the capture list is the only one with records.
    state.current = hasRecords(kPlayback) || !hasRecords(kCapture) ? kPlayback : kCapture;
    syncReference();
    fillList(state.current, true);
    if (WindowHandle box = listBox(state.current))
        sendMessage(box, LB_SETCURSEL, 0, 0);
    if (!hasRecords(kPlayback) && !hasRecords(kCapture))
        enableAll({kCardOptions, kMoveUp, kMoveDown}, false);
    if (state.fullLayout) {
        fullDuplexRule();
        // Runs after fullDuplexRule, so that with capture records but none active, its disabling
        // has the last word.
        if (hasRecords(kCapture))
            captureRule();
    }
    showSelection();
}

intptr_t setupDialogProc(WindowHandle dialog, std::uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return 1;
    case WM_DRAWITEM:
        drawRow(*reinterpret_cast<const ListDrawItem*>(lParam));
        return 1;
    case WM_HELP:
        openHelp();
        return 1;
    case WM_COMMAND: {
        const std::uint32_t id = std::uint32_t(wParam & 0xffff), code = std::uint32_t(wParam >> 16);
        switch (id) {
        case IDOK:
        case IDCANCEL:
            endDialog(dialog, id == IDOK ? 1 : 0);
            return 1;
        case kFullDuplex:
            // The flag is the truth and the button is set from it, so the two cannot drift apart.
            state.fullDuplex = !state.fullDuplex;
            checkDialogButton(dialog, kFullDuplex, state.fullDuplex);
            fullDuplexRule();
            break;
        case kStartInputFirst:
            state.startInputFirst = !state.startInputFirst;
            checkDialogButton(dialog, kStartInputFirst, state.startInputFirst);
            break;
        case kSyncInput:
        case kSyncOutput:
            state.syncToInput = !state.syncToInput;
            // May turn the choice back to output when no capture record is active, and sets the
            // radio buttons to what really holds.
            syncReference();
            // Refilled to repaint the sync column. The selection this drops comes back through
            // showSelection below.
            fillList(kPlayback, false);
            fillList(kCapture, false);
            break;
        case kMoveUp:
        case kMoveDown:
            moveRecord(id == kMoveUp ? -1 : 1);
            break;
        case kHelp:
            openHelp();
            break;
        case kPlaybackList:
        case kCaptureList:
            onListCommand(id == kCaptureList ? kCapture : kPlayback, code);
            break;
        default:
            return 1;
        }
        // A cell editor or message box opened above runs its own message loop, in which this
        // dialog may have been closed; showSelection must not run on it then.
        if (!state.dialog || !isWindow(dialog))
            return 1;
        showSelection();
        return 1;
    }
    default:
        return 0;
    }
}

bool fileExists(const std::string& path)
{
    struct stat st;
    // A directory or other special file of that name does not count; a link to a regular file
    // does.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::int64_t saturatedDigits(std::string_view text)
{
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Limited at every step, not at the end, so that the product stays far inside 64 bits
        // however long the text is. A text without leading digits gives 0.
        value = std::min<std::int64_t>(INT32_MAX, value * 10 + (c - '0'));
    }
    return value;
}

bool checkBufferSize(std::string_view text, bool leaving, std::uint32_t& value)
{
    const std::int64_t number = saturatedDigits(text);
    // While typing, small numbers must pass, because 1 is the start of 1024; correcting it at once
    // would make that value impossible to type.
    const std::int64_t lowest = leaving ? kBufferSizeMinimum : 0;
    if (number >= lowest && number <= kBufferSizeMaximum) {
        value = std::uint32_t(number);
        return false;
    }
    // Only values out of range get here: 20000 becomes 16384 at once, while 300 stays as it is
    // during typing and becomes 512 on leaving.
    value = number >= kBufferSizeMinimum ? kBufferSizeMaximum : kBufferSizeMinimum;
    return true;
}

bool checkLatencyOffset(std::string_view text, bool capture, std::uint32_t bufferSize, std::int32_t& value)
{
    std::size_t start = 0;
    // Skips anything before the number, so "ab-12" reads as -12. A lone minus reads as 0 and is
    // not corrected, which lets the user type a negative number from its first character.
    while (start < text.size() && text[start] != '-' && (text[start] < '0' || text[start] > '9'))
        ++start;
    const bool negative = start < text.size() && text[start] == '-';
    const std::int64_t magnitude = saturatedDigits(text.substr(std::min(text.size(), start + (negative ? 1 : 0))));
    const std::int64_t number = negative ? -magnitude : magnitude;
    // Capped at half the 32-bit range so that twice the size still fits the result.
    const std::int64_t size = std::min<std::int64_t>(bufferSize, INT32_MAX / 2);
    // With a buffer of 512, "-600" is corrected to -512 for capture but stays for playback, where
    // the limit is -1024. The upper limit is 1024 for both.
    const std::int64_t bounded = std::clamp<std::int64_t>(number, capture ? -size : -2 * size, 2 * size);
    value = std::int32_t(bounded);
    return bounded != number;
}

void copyAliasName(std::string_view text, char (&alias)[64])
{
    // At most 63 bytes, which leaves room for the closing zero.
    const std::size_t length = truncatedUtf8Length(text, sizeof alias - 1);
    std::memcpy(alias, text.data(), length);
    // Clears the whole rest of the field, so nothing of a longer earlier name stays behind the new
    // one.
    std::memset(alias + length, 0, sizeof alias - length);
}

std::string shortenedName(const std::string& name, int maxWidth, const std::function<int(const std::string&)>& widthOf)
{
    if (widthOf(name) <= maxWidth)
        return name;
    std::string kept = name;
    while (!kept.empty()) {
        // Takes off at least one byte per round, and more where a character has several, so the
        // loop ends at the latest with an empty rest.
        kept.resize(truncatedUtf8Length(kept, kept.size() - 1));
        if (widthOf(kept + "...") <= maxWidth)
            break;
    }
    return kept + "...";
}

std::string setupHelpPage()
{
    const std::string module = ownModulePath();
    const std::size_t slash = module.rfind('/');
    // The folder of the module keeps its slash: "/opt/x/driver.so" gives
    // "/opt/x/Ombrelsetup.html". A module path without a slash leaves the bare name, looked up in
    // the working directory.
    const std::string path = slash == std::string::npos ? kHelpPage : module.substr(0, slash + 1) + kHelpPage;
    return fileExists(path) ? path : std::string();
}

bool setupDialogOpen() { return state.open; }

// Cancel leaves the settings word alone, but edits already made to the records stay in the lists;
// a caller that wants to drop them needs copies of its own. `module`, `versionText` and the lists
// must stay valid until the return.
std::int32_t openSetupDialog(const LanguageModule& module, const char* versionText, WindowHandle parent,
                             PortRecordList* lists[4], std::uint32_t& settings)
{
    // Has to come before the reset of state, which a running dialog is still using.
    if (state.open)
        return std::int32_t(0xfe520107u);
    state = SetupState{};
    state.open = true;
    state.module = &module;
    state.versionText = versionText ? versionText : "";
    state.helpPage = setupHelpPage();
    state.lists[kPlayback] = lists[2];
    state.lists[kCapture] = lists[3];
    // Decided by the presence of a capture list, not by its contents: an empty one still gives the
    // full layout, with its controls disabled.
    state.fullLayout = lists[3] != nullptr;
    state.fullDuplex = settings & kSettingFullDuplex;
    // The settings word stores the opposite, so the flag is inverted here and once more when it is
    // written back.
    state.startInputFirst = !(settings & kSettingOutputsFirst);
    state.syncToInput = settings & kSettingSyncToInputs;
    // The first two lists are not shown here and lose the flag, while fillList sets it for each
    // list it shows with records.
    if (lists[0])
        lists[0]->saveWhole = 0;
    if (lists[1])
        lists[1]->saveWhole = 0;
    state.haveBitmaps = module.loadBitmap(116, state.on) && module.loadBitmap(115, state.off);
    std::int32_t result = module.showDialog(state.fullLayout ? kSetupDialogFull : kSetupDialogPlayback,
                                                  setupDialogProc, 0, parent);
    // A help page still being opened as the dialog closed is told of too.
    if (bool failed = false; reapHelpWatcher(true, failed) && failed)
        tellHelpFailed(parent, helpFailureText(), watchedPage);
    // Without a display the dialog answers as cancelled.
    if (result == std::int32_t(IDCANCEL))
        result = 0;
    if (result == 1) {
        // Replaces just the three bits edited here and keeps all others of the word.
        settings = (settings & ~(kSettingFullDuplex | kSettingOutputsFirst | kSettingSyncToInputs)) |
                   (state.fullDuplex ? kSettingFullDuplex : 0) | (state.startInputFirst ? 0 : kSettingOutputsFirst) |
                   (state.syncToInput ? kSettingSyncToInputs : 0);
    }
    // Drops the pointers to the caller's data and allows the next opening. It comes after the help
    // message, which still reads the language from state.module.
    state = SetupState{};
    return result;
}
