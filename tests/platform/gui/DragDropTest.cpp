/*
 * Drives drag and drop inside the program through injected input, and across programs through a
 * second X client that speaks XDND. doDragDrop blocks until the drag ends, so the input comes from
 * a timer that takes one entry of dragSteps per tick, or is queued beforehand. RecordingTarget
 * objects write their calls to the shared dropTrace, whose order across windows is what the tests
 * compare. The first tests need no window: they check how URI lists, file lists and text are read
 * from raw bytes.
 */
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/DragDrop.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/support/XDndPeer.h"

namespace dragdroptest {

using namespace platform;

namespace {

// Shared by the targets of a test, so that a leave of one window and the enter of the next can be
// checked in order. SetUp empties it.
std::vector<std::string> dropTrace;

std::string where(IPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Reads the file list and the text a data object offers.
std::vector<std::string> filesOf(IDataObject* data)
{
    FormatEtc f;
    f.format = CF_HDROP;
    StgMedium m;
    // No data object, or one that refuses the format, gives an empty list.
    if (!data || data->getData(&f, &m) != kSOk)
        return {};
    std::vector<std::string> names;
    // The index 0xFFFFFFFF asks for the number of names instead of one name.
    const uint32_t n = dragQueryFile(m.global, 0xFFFFFFFFu, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        std::string name;
        dragQueryFile(m.global, i, &name);
        names.push_back(name);
    }
    // The names are copies by now; the handle in m must not be used after this.
    releaseStgMedium(&m);
    return names;
}

std::string textOf(IDataObject* data)
{
    FormatEtc f;
    f.format = CF_TEXT;
    StgMedium m;
    // "(none)" tells a refused format from a text that is empty.
    if (!data || data->getData(&f, &m) != kSOk)
        return "(none)";
    // The block size goes along because the text need not end with a zero; reading stops at the
    // first zero or at the end of the block.
    std::string t = droppedText(static_cast<const uint8_t*>(globalLock(m.global)), globalSize(m.global));
    globalUnlock(m.global);
    releaseStgMedium(&m);
    return t;
}

// A drop target that records its calls and answers a fixed effect.
class RecordingTarget final : public IDropTarget
{
public:
    explicit RecordingTarget(const char* name) : name(name) {}
    HResult queryInterface(const Guid&, void** o) override
    {
        *o = nullptr;
        return kENoInterface;
    }
    // Counts without ever deleting, since the tests keep these objects on the stack. The count
    // starts at 0 and so equals the references others hold: 1 while registered, 0 after revoking.
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override { return uint32_t(--count); }
    HResult dragEnter(IDataObject* data, uint32_t, IPoint p, uint32_t* effect) override
    {
        dropTrace.push_back(name + " enter " + where(p));
        // Fetches the data while the drag is still under way. With a foreign source this makes the
        // transfer happen inside dragEnter, before the first status goes back.
        if (readOnEnter) {
            files = filesOf(data);
            text = textOf(data);
        }
        *effect = answer;
        return kSOk;
    }
    HResult dragOver(uint32_t keys, IPoint p, uint32_t* effect) override
    {
        // Held Alt and Shift become part of the entry, as in "left over 70,60 shift", so a change
        // of keys without a move shows in the trace. dragEnter notes no keys.
        dropTrace.push_back(name + " over " + where(p) + ((keys & MK_ALT) ? " alt" : "") +
                            ((keys & MK_SHIFT) ? " shift" : ""));
        *effect = answer;
        return kSOk;
    }
    HResult dragLeave() override
    {
        dropTrace.push_back(name + " leave");
        return kSOk;
    }
    HResult drop(IDataObject*, uint32_t keys, IPoint p, uint32_t* effect) override
    {
        dropTrace.push_back(name + " drop " + where(p) + ((keys & MK_SHIFT) ? " shift" : ""));
        *effect = answer;
        return kSOk;
    }
    std::string name;
    uint32_t answer = DROPEFFECT_COPY;
    bool readOnEnter = false;
    std::vector<std::string> files;
    std::string text;
    int32_t count = 0;
};

// Our own data object: a file list and a text.
class OwnData final : public IDataObject
{
public:
    // An empty list, or an empty text below, means that the format is not offered at all.
    std::vector<std::string> paths;
    std::string text;
    // Starts with the test's own reference, so a count of 1 after a drag means that nothing still
    // holds the object.
    int32_t count = 1;
    HResult queryInterface(const Guid&, void** o) override
    {
        *o = nullptr;
        return kENoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override { return uint32_t(--count); }
    HResult getData(const FormatEtc* f, StgMedium* m) override
    {
        std::vector<uint8_t> bytes;
        // The file list is packed with its header, while the text goes out with its terminating
        // zero: "words" makes a block of 6 bytes.
        if (f->format == CF_HDROP && !paths.empty())
            bytes = makeDropFiles(paths);
        else if (f->format == CF_TEXT && !text.empty())
            bytes.assign(text.c_str(), text.c_str() + text.size() + 1);
        else
            return kDvEFormatEtc;
        m->tymed = TYMED_HGLOBAL;
        // A new block for each call, which the receiver gives back with releaseStgMedium.
        m->global = globalFromBytes(bytes.data(), bytes.size());
        return kSOk;
    }
    HResult getDataHere(const FormatEtc*, StgMedium*) override { return kENotImpl; }
    HResult queryGetData(const FormatEtc* f) override
    {
        // Has to offer exactly what getData delivers; change the two conditions together.
        return (f->format == CF_HDROP && !paths.empty()) || (f->format == CF_TEXT && !text.empty()) ? kSOk
                                                                                                 : kDvEFormatEtc;
    }
    HResult getCanonicalFormatEtc(const FormatEtc*, FormatEtc*) override { return kENotImpl; }
    HResult setData(const FormatEtc*, StgMedium*, int32_t) override { return kENotImpl; }
    HResult enumFormatEtc(uint32_t, IEnumFormatEtc**) override { return kENotImpl; }
    HResult dAdvise(const FormatEtc*, uint32_t, IUnknown*, uint32_t*) override { return kENotImpl; }
    HResult dUnadvise(uint32_t) override { return kENotImpl; }
    HResult enumDAdvise(IUnknown**) override { return kENotImpl; }
};

class Source final : public IDropSource
{
public:
    int32_t count = 1;
    // Counts the turns of the drag loop, so a test can tell waiting from spinning.
    int32_t asked = 0;
    HResult queryInterface(const Guid&, void** o) override
    {
        *o = nullptr;
        return kENoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override { return uint32_t(--count); }
    HResult queryContinueDrag(int32_t escape, uint32_t keys) override
    {
        ++asked;
        // Escape is looked at first, so it cancels even if the button went up in the same turn.
        // Otherwise the drag goes on while the left button is held and drops once it is not.
        if (escape)
            return kDragDropSCancel;
        return (keys & MK_LBUTTON) ? kSOk : kDragDropSDrop;
    }
    HResult giveFeedback(uint32_t) override { return kDragDropSUseDefaultCursors; }
};

std::vector<std::function<void()>> dragSteps;
size_t nextDragStep = 0;

// Timer callback that runs one step per tick from within the drag's own loop. The tick after the
// last step stops the timer.
void runDragStep(WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    if (nextDragStep >= dragSteps.size()) {
        killTimer(nullptr, id);
        return;
    }
    // The index moves on before the step runs, so a step that pumps messages itself cannot be
    // started twice.
    dragSteps[nextDragStep++]();
}

// Empties the queue and returns; it does not wait for further messages.
void pumpDrops()
{
    Message m;
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        translateMessage(m);
        dispatchMessage(m);
    }
}

class DragDrop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        dropTrace.clear();
        dragSteps.clear();
        nextDragStep = 0;
        registerClass({"Drops", defWindowProc, 0, makeColorRef(255, 255, 255)});
        // On the screen left spans x 50 to 250 and right 260 to 360, both down to y 250. The
        // child's rectangle is relative to left, so it covers 150 to 200 in both directions.
        left = createWindow("Drops", "left", WS_VISIBLE | WS_POPUP, 0, {50, 50, 250, 250}, nullptr);
        right = createWindow("Drops", "right", WS_VISIBLE | WS_POPUP, 0, {260, 50, 360, 250}, nullptr);
        child = createWindow("Drops", "", WS_VISIBLE | WS_CHILD, 0, {100, 100, 150, 150}, left);
        // Clears away what creating the windows has queued, so the drag begins with an empty
        // queue.
        pumpDrops();
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
        // Some tests shorten or lengthen this time-out, and the setting is not tied to a window,
        // so it is put back here.
        setDragTransferTimeout(2000);
    }
    HResult drag(OwnData& data, Source& source, uint32_t* effect)
    {
        // The timer must be set before doDragDrop, which does not return until the drag is over.
        setTimer(nullptr, 0, 10, &runDragStep);
        return doDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, effect);
    }
    WindowHandle left = nullptr, right = nullptr, child = nullptr;
};

} // namespace

TEST(DroppedData, UriListsGiveLocalPathsOnly)
{
    char host[256] = {};
    // One byte less than the zeroed buffer, so the name stays terminated even if it is cut.
    gethostname(host, sizeof host - 1);
    const std::string longName = "/tmp/" + std::string(400, 'x');
    struct Case
    {
        std::string list;
        std::vector<std::string> paths;
    };
    // Only files of this machine count: an empty host, localhost or its own name pass, while
    // another host or scheme is dropped. Escapes are decoded, as %20 to a space, but malformed
    // ones such as %zz stay as written. A query or fragment is cut off.
    const Case cases[] = {
        {"file:///tmp/a%20b.wav\r\nfile:///tmp/c\r\n", {"/tmp/a b.wav", "/tmp/c"}},
        {"# a comment\r\nfile://localhost/home/x\nhttp://example.invalid/y\r\n", {"/home/x"}},
        {"file://" + std::string(host) + "/srv/z\r\nfile://elsewhere.invalid/srv/z\r\n", {"/srv/z"}},
        {"file:/single/slash\r\n", {"/single/slash"}},
        {"file:///caf%E9\r\n", {"/caf\xC3\xA9"}},           // not UTF-8: Windows-1252
        {"file:///na%C3%AFve\r\n", {"/na\xC3\xAFve"}},      // UTF-8 stays
        {"file:///zero%00byte\r\nfile:///ok\r\n", {"/ok"}}, // no name holds a zero
        {"file:///bad%zzescape%4", {"/bad%zzescape%4"}},
        {"file://" + longName + "\r\n", {longName}},
        {"FILE:///upper?query#frag", {"/upper"}},
        {"file://", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseUriList(c.list), c.paths) << c.list;
    // What we write reads back the same.
    const std::vector<std::string> paths = {"/tmp/with space", "/tmp/per%cent", "/tmp/\xC3\xA9t\xC3\xA9", longName};
    // The path with "%cent" needs its percent sign escaped: written plainly, "%ce" would read back
    // as the single byte CE.
    EXPECT_EQ(parseUriList(makeUriList(paths)), paths);
    EXPECT_EQ(makeUriList({"/a b"}), "file:///a%20b\r\n");
}

TEST(DroppedData, FileListsAndTextAreReadWithinTheirSize)
{
    std::vector<uint8_t> list = makeDropFiles({"/one", "/two"});
    // A header of 20 bytes, two names of 4 characters with a zero each, and one more zero that
    // ends the list: 31 bytes.
    EXPECT_EQ(list.size(), 20u + 5 + 5 + 1);
    EXPECT_EQ(readDropFiles(list.data(), list.size()), (std::vector<std::string>{"/one", "/two"}));
    // Cut short: the last name ends with the block, nothing is read past it.
    EXPECT_EQ(readDropFiles(list.data(), 20 + 5 + 3), (std::vector<std::string>{"/one", "/tw"}));
    // An offset past the end, or a block shorter than its header, gives nothing.
    std::vector<uint8_t> bad = list;
    // The first header field is the offset of the names; 200 lies beyond the 31 bytes of the
    // block.
    bad[0] = 200;
    EXPECT_TRUE(readDropFiles(bad.data(), bad.size()).empty());
    EXPECT_TRUE(readDropFiles(list.data(), 19).empty());
    // Two-byte names.
    std::vector<uint8_t> wide(20, 0);
    wide[0] = 20;
    // Byte 16 begins the flag for two-byte characters, and byte 0 above gives the offset 20, right
    // behind the header.
    wide[16] = 1;
    for (char c : std::string("/w")) {
        wide.push_back(uint8_t(c));
        wide.push_back(0);
    }
    // Two bytes end the name and two more end the list.
    wide.insert(wide.end(), {0, 0, 0, 0});
    EXPECT_EQ(readDropFiles(wide.data(), wide.size()), (std::vector<std::string>{"/w"}));

    GlobalHandle h = globalFromBytes(list.data(), list.size());
    std::string name;
    EXPECT_EQ(dragQueryFile(h, 0xFFFFFFFFu, nullptr), 2u);
    // The returned length leaves out the terminating zero: "/two" gives 4. An index past the last
    // name, as 2 below, gives 0.
    EXPECT_EQ(dragQueryFile(h, 1, &name), 4u);
    EXPECT_EQ(name, "/two");
    EXPECT_EQ(dragQueryFile(h, 2, &name), 0u);
    globalFree(h);

    const uint8_t unterminated[] = {'a', 'b', 'c'};
    EXPECT_EQ(droppedText(unterminated, 3), "abc");
    EXPECT_EQ(droppedText(unterminated, 2), "ab");
    // The mask keeps the value in the range of uint8_t where char is signed. A lone B5 is not
    // valid UTF-8 and is read as Windows-1252, giving C2 B5; the zero ends the text before the x.
    const uint8_t latin[] = {'\xB5' & 0xFF, 0, 'x'};
    EXPECT_EQ(droppedText(latin, 3), "\xC2\xB5");
}

TEST_F(DragDrop, TheLoopPassesTheDragBetweenWindowsAndDropsOnRelease)
{
    RecordingTarget l("left"), c("child"), r("right");
    ASSERT_EQ(registerDragDrop(left, &l), kSOk);
    EXPECT_EQ(registerDragDrop(left, &l), kDragDropEAlreadyRegistered);
    ASSERT_EQ(registerDragDrop(child, &c), kSOk);
    ASSERT_EQ(registerDragDrop(right, &r), kSOk);
    // The refused second registration has taken no reference.
    EXPECT_EQ(l.count, 1);
    OwnData data;
    Source source;
    // The drag starts from the cursor's position and the live button state, hence the first entry
    // "left enter 60,60".
    setCursorPos({60, 60});
    injectKeyState(VK_LBUTTON, true);
    dragSteps = {
        [] { injectMouseMove({70, 60}); },
        [] { injectMouseMove({160, 160}); }, // the child has a target of its own
        [] { injectKeyState(VK_MENU, true); },
        [] { injectMouseMove({300, 100}); },
        [] { injectMouseMove({300, 260}); }, // below every window
        [] { injectMouseMove({310, 110}); },
        [] { injectButton(1, false, {310, 110}); },
    };
    uint32_t effect = 0;
    EXPECT_EQ(drag(data, source, &effect), kDragDropSDrop);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // A window left is told before the next is entered, and the enter stands for the first
    // position there. An "over" follows when the point or the keys change, so pressing Alt at rest
    // gives "child over 160,160 alt". At 300,260 there is no target, so right gets a leave and
    // later a new enter. The release at an unchanged 310,110 brings the drop alone.
    const std::vector<std::string> expected = {
        "left enter 60,60",   "left over 70,60",       "left leave",         "child enter 160,160",
        "child over 160,160 alt", "child leave",       "right enter 300,100", "right leave",
        "right enter 310,110", "right drop 310,110",
    };
    EXPECT_EQ(dropTrace, expected);
    EXPECT_FALSE(isDragRunning());
    // The drag has given back whatever references it took.
    EXPECT_EQ(data.count, 1);
    EXPECT_EQ(source.count, 1);
    injectKeyState(VK_MENU, false);
    // A window that goes takes its registration with it.
    destroyWindow(right);
    // Destroying the window released the target without a call to revokeDragDrop.
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(revokeDragDrop(left), kSOk);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(revokeDragDrop(left), kDragDropENotRegistered);
    EXPECT_EQ(revokeDragDrop(child), kSOk);
}

// A busy thread may begin the drag when the whole gesture is queued, the
// button and Shift up by now: the drag replays it with each input's own
// state and drops where the release was, with the Shift held then.
TEST_F(DragDrop, AGestureQueuedBeforeTheDragBeganIsReplayedWithItsOwnState)
{
    RecordingTarget l("left"), r("right");
    ASSERT_EQ(registerDragDrop(left, &l), kSOk);
    ASSERT_EQ(registerDragDrop(right, &r), kSOk);
    // The press, handed out.
    injectButton(1, true, {60, 60});
    // Takes the press out of the queue, as a program does before it begins a drag; the events
    // injected below stay queued.
    pumpDrops();
    injectMouseMove({70, 60});
    injectKey(VK_SHIFT, true);
    injectMouseMove({300, 100});
    injectButton(1, false, {310, 110});
    injectKey(VK_SHIFT, false);
    injectMouseMove({120, 200}); // after the release: no part of the drag
    // Makes sure of the case: the live state already says the button is up, so only the state kept
    // with each queued event can carry the drag.
    ASSERT_FALSE(getAsyncKeyState(VK_LBUTTON) & 0x8000);
    OwnData data;
    Source source;
    uint32_t effect = 0;
    // Called without the step timer, because the whole gesture is waiting in the queue.
    EXPECT_EQ(doDragDrop(&data, &source, DROPEFFECT_COPY, &effect), kDragDropSDrop);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // Shift going down at 70,60 gives a second "over" there, and it still counts at the drop
    // although it was released later. The move to 120,200 would have shown as another "left
    // enter".
    EXPECT_EQ(dropTrace, (std::vector<std::string>{"left enter 60,60", "left over 70,60", "left over 70,60 shift",
                                                   "left leave", "right enter 300,100", "right over 310,110 shift",
                                                   "right drop 310,110 shift"}));
    // The targets live on this test's stack and TearDown runs after they are gone, so the
    // registrations end here.
    revokeDragDrop(left);
    revokeDragDrop(right);
}

TEST_F(DragDrop, EscapeCancelsAndAWaitingDragNeverSpins)
{
    RecordingTarget l("left");
    registerDragDrop(left, &l);
    OwnData data;
    Source source;
    setCursorPos({60, 60});
    injectKeyState(VK_LBUTTON, true);
    // Nothing happens for a second of the clock, then Escape.
    setTimer(nullptr, 0, 1000, [](WindowHandle, uint32_t, uintptr_t id, uint32_t) {
        // Stops itself at the first tick, so Escape is pressed once.
        killTimer(nullptr, id);
        injectKey(VK_ESCAPE, true);
    });
    const uint32_t before = tickCount();
    // A value that is no result of this drag, so DROPEFFECT_NONE must have been written by the
    // call.
    uint32_t effect = 7;
    EXPECT_EQ(doDragDrop(&data, &source, DROPEFFECT_COPY, &effect), kDragDropSCancel);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(dropTrace, (std::vector<std::string>{"left enter 60,60", "left leave"}));
    // The unsigned difference stays right even if the tick count wraps in between.
    EXPECT_GE(tickCount() - before, 1000u);
    // The key state is polled at its step: about 20 turns for the second, not thousands.
    EXPECT_LE(source.asked, 30);
    // The lower bound shows that the loop did keep asking the source while no input came.
    EXPECT_GE(source.asked, 15);
    injectKeyState(VK_LBUTTON, false);
    revokeDragDrop(left);
}

TEST_F(DragDrop, ASecondDragWhileOneRunsIsRefused)
{
    OwnData data;
    Source source;
    static HResult inner = 0;
    static uint32_t innerEffect = 9;
    static OwnData* innerData = &data;
    static Source* innerSource = &source;
    setCursorPos({60, 60});
    injectKeyState(VK_LBUTTON, true);
    // The first step runs inside the outer drag's loop, so its own doDragDrop meets a drag in
    // progress. It is refused with its effect cleared, and the outer drag goes on to its release.
    dragSteps = {
        [] { inner = doDragDrop(innerData, innerSource, DROPEFFECT_COPY, &innerEffect); },
        [] { injectKeyState(VK_LBUTTON, false); },
    };
    uint32_t effect = 0;
    EXPECT_EQ(drag(data, source, &effect), kDragDropSDrop);
    EXPECT_EQ(inner, kEUnexpected);
    EXPECT_EQ(innerEffect, DROPEFFECT_NONE);
    EXPECT_EQ(effect, DROPEFFECT_NONE); // no target took it
    // The outer drag is over here, so this refusal is for the missing data object.
    EXPECT_EQ(doDragDrop(nullptr, &source, DROPEFFECT_COPY, &effect), kEInvalidArg);
}

// ---- XDND with a second X client ----------------------------------------------------------------

namespace {

using Peer = testsupport::XDndPeer;

// Runs our event loop until the condition holds (at most half a minute).
bool pumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        pumpPending();
        // Asked after pumping, so the effect of a message just handled counts at once.
        if (done())
            return true;
        // Gives the other client time to answer instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace

TEST_F(DragDrop, AnotherProgramsFilesAndTextDropIntoOurWindow)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs X";
    RecordingTarget l("left");
    l.readOnEnter = true;
    registerDragDrop(left, &l);
    Peer peer(400, 300, 100, 100);
    ASSERT_TRUE(peer.d);
    const Window ours = Window(nativeWindow(left));
    // The peer must own the selection before the enter is sent, because our window asks for the
    // data as soon as it is entered. XSync waits until the server has handled the request.
    XSetSelectionOwner(peer.d, peer.selection, peer.window, CurrentTime);
    XSync(peer.d, False);
    std::atomic<int> statusSeen{0};
    std::atomic<long> accepted{-1}, action{0};
    std::atomic<bool> finishedSeen{false};
    // An escaped space, a comment line to be skipped and a name of 300 characters.
    const std::string uris = "file:///tmp/dropped%20one\r\n# note\r\nfile:///tmp/" + std::string(300, 'L') + "\r\n";
    peer.start([&](XEvent& e) {
        if (e.type == SelectionRequest)
            peer.serve(e.xselectionrequest, uris, "caf\xE9 text");
        else if (e.type == ClientMessage && Atom(e.xclient.message_type) == peer.status) {
            // In a status, bit 0 of the second value says whether the drop is accepted and the
            // fifth holds the action. The finished message below has its action in the third.
            accepted = e.xclient.data.l[1] & 1;
            action = e.xclient.data.l[4];
            // Raised last: once the test sees the count, accepted and action already belong to
            // this status.
            ++statusSeen;
        } else if (e.type == ClientMessage && Atom(e.xclient.message_type) == peer.finished) {
            accepted = e.xclient.data.l[1] & 1;
            action = e.xclient.data.l[2];
            finishedSeen = true;
        }
    });
    // The top byte carries protocol version 5. With bit 0 clear, the types offered are the ones
    // listed in the message itself, here the URI list and the UTF-8 text.
    peer.send(ours, peer.enter, long(peer.window), 5L << 24, long(peer.uriList), long(peer.utf8), 0);
    // Root coordinates packed into one value, x in the high 16 bits and y in the low: this is
    // 100,120.
    peer.send(ours, peer.position, long(peer.window), 0, (100L << 16) | 120, CurrentTime, long(peer.copy));
    // The source waits for each status before it sends the next position, as the protocol asks.
    ASSERT_TRUE(pumpUntil([&] { return statusSeen >= 1; }));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(Atom(action.load()), peer.copy);
    EXPECT_EQ(l.files, (std::vector<std::string>{"/tmp/dropped one", "/tmp/" + std::string(300, 'L')}));
    EXPECT_EQ(l.text, "caf\xC3\xA9 text");
    peer.send(ours, peer.position, long(peer.window), 0, (110L << 16) | 120, CurrentTime, long(peer.copy));
    ASSERT_TRUE(pumpUntil([&] { return statusSeen >= 2; }));
    peer.send(ours, peer.drop, long(peer.window), 0, CurrentTime, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return finishedSeen.load(); }));
    // The finished message has overwritten both values, so this checks the drop and not the last
    // status.
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(Atom(action.load()), peer.copy);
    peer.stop();
    EXPECT_EQ(dropTrace,
              (std::vector<std::string>{"left enter 100,120", "left over 110,120", "left drop 110,120"}));
    revokeDragDrop(left);
}

TEST_F(DragDrop, ASourceThatNeverAnswersFailsTheTransferNotTheProgram)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs X";
    // The limit is for one transfer. Files and text are both asked for and both time out, which
    // still stays far below the 3 seconds allowed.
    setDragTransferTimeout(200);
    RecordingTarget l("left");
    l.readOnEnter = true;
    registerDragDrop(left, &l);
    Peer peer(400, 300, 100, 100);
    ASSERT_TRUE(peer.d);
    XSetSelectionOwner(peer.d, peer.selection, peer.window, CurrentTime);
    XSync(peer.d, False);
    std::atomic<int> statusSeen{0};
    peer.start([&](XEvent& e) {
        if (e.type == ClientMessage && Atom(e.xclient.message_type) == peer.status)
            ++statusSeen; // and its data requests go unanswered
    });
    const Window ours = Window(nativeWindow(left));
    peer.send(ours, peer.enter, long(peer.window), 5L << 24, long(peer.uriList), long(peer.utf8), 0);
    const auto began = std::chrono::steady_clock::now();
    peer.send(ours, peer.position, long(peer.window), 0, (100L << 16) | 120, CurrentTime, long(peer.copy));
    // The status has to arrive although the data did not: a failed transfer must not hold up the
    // answer.
    ASSERT_TRUE(pumpUntil([&] { return statusSeen >= 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
    EXPECT_TRUE(l.files.empty());
    EXPECT_EQ(l.text, "(none)");
    peer.send(ours, peer.leave, long(peer.window), 0, 0, 0, 0);
    // Exactly the enter and the leave; the failed transfers have added no call.
    ASSERT_TRUE(pumpUntil([&] { return dropTrace.size() == 2; }));
    EXPECT_EQ(dropTrace.back(), "left leave");
    revokeDragDrop(left);
}

TEST_F(DragDrop, OurDragDropsFilesIntoAnotherProgram)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs X";
    // The protocol, not the time-out (tested below): a loaded machine may be slow to answer.
    setDragTransferTimeout(20000);
    Peer peer(400, 300, 100, 100);
    ASSERT_TRUE(peer.d);
    // Guards got, received and source, which the peer's callback fills.
    std::mutex lock;
    std::vector<std::string> got; // what the peer heard, in order
    std::string received;
    std::atomic<bool> dropped{false};
    Window source = 0;
    peer.start([&](XEvent& e) {
        std::lock_guard<std::mutex> hold(lock);
        if (e.type == ClientMessage) {
            const Atom t = Atom(e.xclient.message_type);
            // The first value of these messages is the window of the dragging program, where the
            // answers go.
            source = Window(e.xclient.data.l[0]);
            if (t == peer.enter) {
                got.push_back("enter " + std::to_string((e.xclient.data.l[1] >> 24) & 0xFF));
                char* first = XGetAtomName(peer.d, Atom(e.xclient.data.l[2]));
                got.push_back(first ? first : "?");
                XFree(first);
            } else if (t == peer.position) {
                got.push_back("position " + std::to_string(e.xclient.data.l[2] >> 16) + "," +
                              std::to_string(e.xclient.data.l[2] & 0xFFFF));
                // Accepts with a copy. The empty rectangle asks for a position on further moves
                // too.
                peer.send(source, peer.status, long(peer.window), 1, 0, 0, long(peer.copy));
            } else if (t == peer.leave) {
                got.push_back("leave");
            } else if (t == peer.drop) {
                got.push_back("drop");
                // The data is asked for only at the drop and arrives later as a SelectionNotify.
                XConvertSelection(peer.d, peer.selection, peer.uriList, peer.property, peer.window, CurrentTime);
                XFlush(peer.d);
            }
        } else if (e.type == SelectionNotify && e.xselection.property != None) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            // The True deletes the property once read, so the second conversion can use the same
            // one.
            XGetWindowProperty(peer.d, peer.window, peer.property, 0, 65536, True, AnyPropertyType, &type, &format,
                               &items, &after, &data);
            if (data) {
                received += std::string(reinterpret_cast<char*>(data), items) + "|";
                XFree(data);
            }
            // The two transfers run one after the other: the URI list's arrival asks for the text,
            // and the text's arrival ends the drop.
            if (e.xselection.target == peer.uriList) {
                // The text next, then the drop is done.
                XConvertSelection(peer.d, peer.selection, peer.utf8, peer.property, peer.window, CurrentTime);
                XFlush(peer.d);
                return;
            }
            // Before the answer: the drag may end as soon as it arrives.
            dropped = true;
            peer.send(source, peer.finished, long(peer.window), 1, long(peer.copy), 0, 0);
        }
    });
    OwnData data;
    data.paths = {"/tmp/one", "/tmp/two x"};
    data.text = "words";
    Source src;
    setCursorPos({60, 60});
    injectKeyState(VK_LBUTTON, true);
    // The points lie in the peer's window, which begins at 400,300, outside both of our own.
    dragSteps = {
        [] { injectMouseMove({420, 320}); },
        [] { injectMouseMove({430, 330}); },
        [] { injectButton(1, false, {430, 330}); },
    };
    uint32_t effect = 0;
    EXPECT_EQ(drag(data, src, &effect), kDragDropSDrop);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_TRUE(dropped);
    // The strings are read below without the lock, so the peer has to be stopped first.
    peer.stop();
    // Each transfer ends with the bar added above. The text arrives without the zero that OwnData
    // puts behind it.
    EXPECT_EQ(received, "file:///tmp/one\r\nfile:///tmp/two%20x\r\n|words|");
    EXPECT_EQ(got, (std::vector<std::string>{"enter 5", "text/uri-list", "position 420,320", "position 430,330",
                                             "drop"}));
}

TEST_F(DragDrop, ATargetThatNeverAnswersTakesNothingAndTheDragEnds)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs X";
    setDragTransferTimeout(150);
    // The peer is never started here, so nothing reads or answers what its window is sent.
    Peer peer(400, 300, 100, 100);
    ASSERT_TRUE(peer.d);
    OwnData data;
    data.text = "words";
    Source src;
    setCursorPos({60, 60});
    injectKeyState(VK_LBUTTON, true);
    dragSteps = {
        [] { injectMouseMove({420, 320}); },
        [] { injectButton(1, false, {420, 320}); },
    };
    uint32_t effect = 9;
    const auto began = std::chrono::steady_clock::now();
    // The release still counts as a drop for the source; that nobody took the data shows in the
    // effect, which changes from 9 to DROPEFFECT_NONE.
    EXPECT_EQ(drag(data, src, &effect), kDragDropSDrop);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
}

} // namespace dragdroptest
