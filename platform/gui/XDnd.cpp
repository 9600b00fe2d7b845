// XDND: other programs' drags into our windows, and ours into theirs.
#include "platform/gui/XDnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gui/WindowSystem.h"

namespace platform {
using namespace detail;

namespace {

// Highest protocol version spoken here: setDropAware advertises it on our windows, and sourceMove
// uses it to cap the version sent to a target.
constexpr long kVersion = 5;
// waitFor reads this once as each wait begins, so a change applies from the next wait on.
std::atomic<uint32_t> transferTimeoutMs{2000};

// Interned names, valid for the one display they were made on; atoms() fills them in.
struct Atoms
{
    Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy, actionMove,
        actionLink, uriList, utf8, textUtf8, textPlain, string, targets, property;
};

Display* xdndDisplay() { return static_cast<Display*>(xb::nativeDisplay()); }

// Interning costs a server round trip per name, so the set is kept and remade only when the
// display pointer changes. Before a display has been opened both pointers are null, and the
// all-zero set comes back without a call into Xlib.
const Atoms& atoms()
{
    static Display* madeFor = nullptr;
    static Atoms a{};
    if (madeFor != xdndDisplay()) {
        madeFor = xdndDisplay();
        Display* d = madeFor;
        auto intern = [d](const char* name) { return XInternAtom(d, name, False); };
        a.aware = intern("XdndAware");
        a.enter = intern("XdndEnter");
        a.position = intern("XdndPosition");
        a.status = intern("XdndStatus");
        a.leave = intern("XdndLeave");
        a.drop = intern("XdndDrop");
        a.finished = intern("XdndFinished");
        a.selection = intern("XdndSelection");
        a.typeList = intern("XdndTypeList");
        a.actionCopy = intern("XdndActionCopy");
        a.actionMove = intern("XdndActionMove");
        a.actionLink = intern("XdndActionLink");
        a.uriList = intern("text/uri-list");
        a.utf8 = intern("UTF8_STRING");
        a.textUtf8 = intern("text/plain;charset=utf-8");
        a.textPlain = intern("text/plain");
        a.string = intern("STRING");
        a.targets = intern("TARGETS");
        a.property = intern("TESSEL_XDND");
    }
    return a;
}

// Turns a mask of effects into the single action a message can carry. With several bits set the
// order of the tests decides: copy|move gives copy, move|link gives move, and an empty mask gives
// None.
Atom actionOf(uint32_t effect)
{
    const Atoms& a = atoms();
    if (effect & DROPEFFECT_COPY)
        return a.actionCopy;
    if (effect & DROPEFFECT_MOVE)
        return a.actionMove;
    if (effect & DROPEFFECT_LINK)
        return a.actionLink;
    return None;
}

uint32_t effectOf(Atom action)
{
    const Atoms& a = atoms();
    if (action == a.actionMove)
        return DROPEFFECT_MOVE;
    if (action == a.actionLink)
        return DROPEFFECT_LINK;
    return DROPEFFECT_COPY; // copy, and what we do not know
}

// With an empty event mask the server delivers the event to the client that created the window.
// The flush matters because callers often go on to wait for the answer, which cannot come while
// the message sits in our output buffer.
void sendClient(Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = xdndDisplay();
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(xdndDisplay(), to, False, NoEventMask, &e);
    XFlush(xdndDisplay());
}

using Clock = std::chrono::steady_clock;

// Waits for an event the predicate takes, within the transfer time-out. The
// events of a transfer are taken out of the queue as they come; everything
// else stays for the pump.
bool waitFor(Bool (*predicate)(Display*, XEvent*, XPointer), XPointer arg, XEvent& out)
{
    Display* d = xdndDisplay();
    const auto deadline = Clock::now() + std::chrono::milliseconds(transferTimeoutMs.load());
    for (;;) {
        // The queue is searched before the clock is looked at, so an event that has already
        // arrived is found even with a time-out of 0.
        if (XCheckIfEvent(d, &out, predicate, arg))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        // Sleeps until the connection has input, but at most 50 ms at a time. With 120 ms left it
        // sleeps up to 50, then searches the queue and works out the remaining time again.
        poll(&fd, 1, int(std::min<long long>(left, 50)));
    }
}

// ---- our side of a transfer: serving the selection -------------------------------

Window sourceWindow = 0;   // ours, owning XdndSelection while our drag is out
// Holds one reference, taken in ensureSource and given back in sourceEnd or when another data
// object takes its place. While it is null, serveRequest refuses every request.
IDataObject* served = nullptr; // the data of our drag while it is out

// Asks the data object what it can give and lists that as X types. Files add one type and text
// adds three names for the same bytes, so the result has 0, 1, 3 or 4 entries. The enter message,
// the type list property and the TARGETS answer are all built from it, which keeps them in
// agreement.
std::vector<Atom> offeredTypes(IDataObject* data)
{
    const Atoms& a = atoms();
    std::vector<Atom> types;
    FormatEtc f;
    f.format = CF_HDROP;
    if (data && data->queryGetData(&f) == kSOk)
        types.push_back(a.uriList);
    f.format = CF_TEXT;
    if (data && data->queryGetData(&f) == kSOk) {
        types.push_back(a.utf8);
        types.push_back(a.textUtf8);
        types.push_back(a.textPlain);
    }
    return types;
}

// The bytes of a form we offer; false when the data object has none.
bool bytesFor(IDataObject* data, Atom target, std::string& out)
{
    const Atoms& a = atoms();
    FormatEtc f;
    f.format = target == a.uriList ? CF_HDROP : CF_TEXT;
    if (target != a.uriList && target != a.utf8 && target != a.textUtf8 && target != a.textPlain)
        return false;
    StgMedium m;
    if (!data || data->getData(&f, &m) != kSOk)
        return false;
    // The bytes are copied into out while the block is locked; releasing the medium ends our use
    // of it.
    const size_t size = globalSize(m.global);
    auto* bytes = static_cast<const uint8_t*>(globalLock(m.global));
    if (bytes) {
        if (f.format == CF_HDROP)
            out = makeUriList(readDropFiles(bytes, size));
        else
            out = droppedText(bytes, size);
        globalUnlock(m.global);
    }
    releaseStgMedium(&m);
    // The pointer serves here just as a flag that the lock worked, since the block is already
    // released. Data that converts to an empty string still counts as success.
    return bytes != nullptr;
}

// Answers one request for our selection. A reply goes out in every case, because the requestor is
// waiting for one; its property stays None, meaning refusal, unless data was really stored on the
// requestor's window first.
void serveRequest(const XSelectionRequestEvent& r)
{
    const Atoms& a = atoms();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = r.display;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    // Older requestors may leave the property unset; the convention is then to store the answer
    // under the target's own name.
    const Atom property = r.property != None ? r.property : r.target;
    if (r.selection == a.selection && served) {
        // TARGETS asks which forms can be had. The answer is a list of atoms, so it is stored with
        // format 32, for which Xlib expects an array of long-sized items, as Atom is.
        if (r.target == a.targets) {
            std::vector<Atom> types = offeredTypes(served);
            types.push_back(a.targets);
            XChangeProperty(xdndDisplay(), r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(types.data()), int(types.size()));
            reply.xselection.property = property;
        } else {
            std::string bytes;
            if (bytesFor(served, r.target, bytes)) {
                XChangeProperty(xdndDisplay(), r.requestor, property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
                reply.xselection.property = property;
            }
        }
    }
    XSendEvent(xdndDisplay(), r.requestor, False, NoEventMask, &reply);
    XFlush(xdndDisplay());
}

// ---- our drag over another program's window ---------------------------------------------

struct Outgoing
{
    Window target = 0;
    long version = 0;
    bool statusPending = false;
    uint32_t effect = DROPEFFECT_NONE;
} out;

// Accepts the awaited message type, which travels inside the pointer argument, and also data
// requests to our source window. A target may need the data before it can answer, so leaving its
// requests queued would have both sides waiting for each other.
Bool isSourceReply(Display*, XEvent* e, XPointer arg)
{
    const Atom wanted = Atom(reinterpret_cast<uintptr_t>(arg));
    if (e->type == SelectionRequest && e->xselectionrequest.owner == sourceWindow)
        return True;
    return e->type == ClientMessage && e->xclient.window == sourceWindow && e->xclient.message_type == wanted;
}

// Waits for the target's message of that type, serving its data requests meanwhile.
bool waitForReply(Atom type, XEvent& reply)
{
    for (;;) {
        // Each pass starts a fresh time-out. With 2000 ms set, a target that asks for data after
        // 1500 ms has another 2000 ms after being served, so the limit is on its silence and not
        // on the whole exchange.
        if (!waitFor(isSourceReply, XPointer(uintptr_t(type)), reply))
            return false;
        if (reply.type == SelectionRequest) {
            serveRequest(reply.xselectionrequest);
            continue;
        }
        return true;
    }
}

// Returns 0 for a window without a usable version property, which callers treat as not taking part
// in XDND.
long awareVersion(Window w)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty(xdndDisplay(), w, atoms().aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after, &data) ==
            Success &&
        data && items >= 1 && format == 32)
        version = long(reinterpret_cast<unsigned long*>(data)[0]);
    if (data)
        XFree(data);
    return version;
}

// Our source window counts as ours too, so a drag is never offered to the window it is sent from.
bool isOurs(Window w)
{
    for (WindowObject* t : sys().topLevels)
        if (t->xwin == w)
            return true;
    return w == sourceWindow;
}

// The XDND-aware window under the root point, descending through frames.
Window awareWindowAt(IPoint p, long& version)
{
    Display* d = xdndDisplay();
    Window root = DefaultRootWindow(d);
    Window from = root, child = 0;
    int x = 0, y = 0;
    // Translating from root to root leaves the point as it is; the call is made for child, the
    // top-level window that contains the point.
    if (!XTranslateCoordinates(d, root, root, p.x, p.y, &x, &y, &child))
        return 0;
    // A window manager's frame usually lacks the property while the client window inside it has
    // it, so the search goes down one child at a time. It stops at the first window with version 3
    // or later, at a window of ours, at a leaf, or after 16 levels.
    for (int depth = 0; child && depth < 16; ++depth) {
        if (isOurs(child))
            return 0;
        if ((version = awareVersion(child)) >= 3)
            return child;
        from = child;
        if (!XTranslateCoordinates(d, root, from, p.x, p.y, &x, &y, &child))
            return 0;
    }
    return 0;
}

// Makes sure the source window exists and that it serves this data object. Calling it again with
// the same object changes nothing, so both sourceMove and sourceDrop can call it. The window is
// kept when a drag ends and used again by the next one.
void ensureSource(IDataObject* data)
{
    Display* d = xdndDisplay();
    const Atoms& a = atoms();
    if (!sourceWindow) {
        XSetWindowAttributes attributes{};
        // Keeps the window manager from managing this helper window, which exists to own the
        // selection and receive messages.
        attributes.override_redirect = True;
        sourceWindow = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                     CWOverrideRedirect, &attributes);
    }
    if (served != data) {
        if (served)
            served->release();
        served = data;
        served->addRef();
        std::vector<Atom> types = offeredTypes(data);
        // The full list goes on the source window because an enter message has room for three
        // types; a target that is told there are more reads them here.
        XChangeProperty(d, sourceWindow, a.typeList, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(types.data()), int(types.size()));
        XSetSelectionOwner(d, a.selection, sourceWindow, CurrentTime);
    }
}

// ---- another program's drag over our windows ----------------------------------------------

class XdndData;

// State of the one foreign drag over our windows. It holds a reference on target and one on data,
// so it is to be reset through endIncoming and not by plain assignment. The entered flag is true
// exactly when target is set by onPosition.
struct Incoming
{
    Window source = 0;
    long version = 0;
    WindowObject* window = nullptr;
    IDropTarget* target = nullptr; // referenced while it has the drag
    XdndData* data = nullptr;
    bool entered = false;
    IPoint point;
    uint32_t effect = DROPEFFECT_NONE;
    Time time = CurrentTime;
} in;

Bool isSelectionNotify(Display*, XEvent* e, XPointer arg)
{
    return e->type == SelectionNotify && e->xselection.requestor == Window(reinterpret_cast<uintptr_t>(arg)) &&
           e->xselection.selection == atoms().selection;
}

// The data object of another program's drag: a file list from its URI list,
// text from its UTF-8 (or plain) text, fetched once each.
class XdndData final : public IDataObject
{
public:
    XdndData(std::vector<Atom> types, Window requestor) : types(std::move(types)), requestor(requestor) {}

    HResult queryInterface(const Guid& iid, void** object) override
    {
        if (!object)
            return kEPointer;
        if (iid == kIIDIUnknown || iid == kIIDIDataObject) {
            *object = static_cast<IDataObject*>(this);
            addRef();
            return kSOk;
        }
        *object = nullptr;
        return kENoInterface;
    }
    uint32_t addRef() override { return ++count; }
    uint32_t release() override
    {
        const uint32_t left = --count;
        if (!left)
            delete this;
        return left;
    }

    // Fetches the form from the source on first use, so this call can block for up to the transfer
    // time-out. The medium is cleared before anything can fail, which leaves the caller an empty
    // one on a refused format or a failed fetch.
    HResult getData(const FormatEtc* format, StgMedium* medium) override
    {
        if (!format || !medium)
            return kEInvalidArg;
        *medium = StgMedium{};
        if (!(format->tymed & TYMED_HGLOBAL))
            return kDvEFormatEtc;
        std::vector<uint8_t> bytes;
        if (format->format == CF_HDROP) {
            if (!fetch(atoms().uriList, uriList))
                return kDvEFormatEtc;
            bytes = makeDropFiles(parseUriList(uriList));
        } else if (format->format == CF_TEXT) {
            Atom form = textForm();
            if (!form || !fetch(form, text))
                return kDvEFormatEtc;
            std::string t = droppedText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
            bytes.assign(t.begin(), t.end());
            // CF_TEXT is zero-terminated, so the text "abc" becomes four bytes.
            bytes.push_back(0);
        } else {
            return kDvEFormatEtc;
        }
        medium->global = globalFromBytes(bytes.data(), bytes.size());
        if (!medium->global)
            return kEOutOfMemory;
        medium->tymed = TYMED_HGLOBAL;
        return kSOk;
    }
    HResult getDataHere(const FormatEtc*, StgMedium*) override { return kENotImpl; }
    // Answered from the type list alone, without asking the source for data, so a target can call
    // it on every move at no cost in round trips.
    HResult queryGetData(const FormatEtc* format) override
    {
        if (!format)
            return kEInvalidArg;
        if (format->format == CF_HDROP && offers(atoms().uriList))
            return kSOk;
        if (format->format == CF_TEXT && textForm())
            return kSOk;
        return kDvEFormatEtc;
    }
    HResult getCanonicalFormatEtc(const FormatEtc*, FormatEtc*) override { return kENotImpl; }
    HResult setData(const FormatEtc*, StgMedium*, int32_t) override { return kENotImpl; }
    HResult enumFormatEtc(uint32_t, IEnumFormatEtc**) override { return kENotImpl; }
    HResult dAdvise(const FormatEtc*, uint32_t, IUnknown*, uint32_t*) override { return kENotImpl; }
    HResult dUnadvise(uint32_t) override { return kENotImpl; }
    HResult enumDAdvise(IUnknown**) override { return kENotImpl; }

private:
    bool offers(Atom type) const { return std::find(types.begin(), types.end(), type) != types.end(); }
    // Picks the first text form the source offers, UTF-8 names before plain ones. The type list
    // does not change after construction, so the choice stays the same and one text buffer is
    // enough.
    Atom textForm() const
    {
        const Atoms& a = atoms();
        for (Atom t : {a.utf8, a.textUtf8, a.textPlain, a.string})
            if (offers(t))
                return t;
        return None;
    }

    // Asks the source for the form, waiting at most the transfer time-out:
    // a source that never answers fails the transfer, not the program.
    bool fetch(Atom type, std::string& into)
    {
        // Failures are remembered as well as successes. A target that asks again after a time-out
        // is refused at once instead of blocking for another full wait.
        auto done = fetched.find(type);
        if (done != fetched.end())
            return done->second;
        bool ok = false;
        Display* d = xdndDisplay();
        if (d && offers(type)) {
            // Clears what an earlier transfer may have left, so that the data read later belongs
            // to this request.
            XDeleteProperty(d, requestor, atoms().property);
            XConvertSelection(d, atoms().selection, type, atoms().property, requestor, in.time);
            XFlush(d);
            XEvent e;
            // A notify with property None is the source's refusal, and counts as a failure just
            // like silence.
            if (waitFor(isSelectionNotify, XPointer(uintptr_t(requestor)), e) && e.xselection.property != None)
                ok = readProperty(e.xselection.property, into);
        }
        fetched[type] = ok;
        return ok;
    }

    // The length is counted in 32-bit units, so 16 * 1024 * 1024 of them make 64 MiB. Format 8 is
    // required, which also turns away an answer in incremental pieces, since that is announced
    // with a format 32 property.
    bool readProperty(Atom property, std::string& into)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Up to 64 MiB in one piece; a drop with more left behind it is
        // refused rather than taken cut.
        const bool ok = XGetWindowProperty(xdndDisplay(), requestor, property, 0, 16 * 1024 * 1024, True, AnyPropertyType,
                                           &type, &format, &items, &after, &data) == Success &&
                        data && format == 8 && after == 0;
        // The read deletes the property only when nothing is left behind it, so a property that
        // was too long has to be removed by hand.
        if (after != 0)
            XDeleteProperty(xdndDisplay(), requestor, property);
        if (ok)
            into.assign(reinterpret_cast<const char*>(data), items);
        if (data)
            XFree(data);
        return ok;
    }

    std::vector<Atom> types;
    Window requestor;
    // Starts at 1 for the creator: onEnter stores the new object in the drag state without another
    // addRef, and endIncoming gives that reference back. A target that keeps the object longer
    // must add its own.
    uint32_t count = 1;
    std::map<Atom, bool> fetched;
    std::string uriList, text;
};

// Gives back both references and clears the state. It does not tell the target anything, so
// callers that owe it a dragLeave or a drop make that call first.
void endIncoming()
{
    if (in.target)
        in.target->release();
    if (in.data)
        in.data->release();
    in = Incoming{};
}

// XDND position and drop messages carry no modifier keys, so they are read from the server at the
// moment of the call.
uint32_t keyStateNow()
{
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(xdndDisplay(), DefaultRootWindow(xdndDisplay()), &root, &child, &rx, &ry, &wx, &wy, &mask);
    uint32_t keys = MK_LBUTTON; // the source's button carries the drag
    if (mask & ShiftMask)
        keys |= MK_SHIFT;
    if (mask & ControlMask)
        keys |= MK_CONTROL;
    if (mask & Mod1Mask)
        keys |= MK_ALT;
    return keys;
}

void onEnter(WindowObject* w, const XClientMessageEvent& e)
{
    // Drops whatever an earlier drag left, in case its leave or drop message never came.
    endIncoming();
    const Atoms& a = atoms();
    in.source = Window(e.data.l[0]);
    // The version sits in the top byte and bit 0 says that there are more than three types:
    // 0x05000001 is version 5 with the list to be read from the source window.
    in.version = (e.data.l[1] >> 24) & 0xFF;
    in.window = w;
    std::vector<Atom> types;
    if (e.data.l[1] & 1) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(xdndDisplay(), in.source, a.typeList, 0, 256, False, XA_ATOM, &type, &format, &items, &after,
                               &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < items; ++i)
                types.push_back(Atom(reinterpret_cast<unsigned long*>(data)[i]));
        if (data)
            XFree(data);
    } else {
        // Up to three types travel in the message itself, and unused places are zero.
        for (int i = 2; i < 5; ++i)
            if (e.data.l[i])
                types.push_back(Atom(e.data.l[i]));
    }
    // The drop window also becomes the requestor, so the source's answers are stored on it and
    // their notify events are sent to it.
    in.data = new XdndData(std::move(types), w->xwin);
}

void sendStatus()
{
    // Bit 0 accepts the drop and bit 1 asks for further position messages, so 3 is yes and 2 is
    // not here. The zero rectangle names no area in which the source could stop reporting moves.
    sendClient(in.source, atoms().status, long(in.window->xwin), in.effect != DROPEFFECT_NONE ? 3 : 2, 0, 0,
               in.effect != DROPEFFECT_NONE ? long(actionOf(in.effect)) : 0);
}

void onPosition(WindowObject* w, const XClientMessageEvent& e)
{
    if (!in.data || Window(e.data.l[0]) != in.source || in.window != w)
        return;
    // Root coordinates share one value, x in the high 16 bits and y in the low. The int16_t cast
    // restores the sign: 0xFFF6 is -10, as on a monitor left of or above the origin.
    in.point = {int32_t(int16_t((e.data.l[2] >> 16) & 0xFFFF)), int32_t(int16_t(e.data.l[2] & 0xFFFF))};
    // Stored before the target is called, because a fetch made inside dragEnter or dragOver sends
    // this time with its request.
    if (e.data.l[3])
        in.time = Time(e.data.l[3]);
    // All effects are on offer at first, and the target narrows them through the pointer. Several
    // bits may remain; actionOf then picks one for the status.
    uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const uint32_t keys = keyStateNow();
    // The window under the point may be a child with a target of its own.
    WindowObject* under = windowFromPoint(in.point);
    // A child counts only if it belongs to the top-level window the message was sent to; otherwise
    // that window's own target is used.
    IDropTarget* target = getDropTarget(under && topOf(under) == w ? under : w);
    // Moving to another target ends the visit to the old one before the new one begins, so
    // dragEnter and dragLeave stay paired. With no target entered stays false, and every position
    // message looks again.
    if (!in.entered || target != in.target) {
        if (in.target && in.entered)
            in.target->dragLeave();
        if (in.target)
            in.target->release();
        in.target = target;
        in.entered = target != nullptr;
        if (target) {
            target->addRef();
            if (target->dragEnter(in.data, keys, in.point, &effect) != kSOk)
                effect = DROPEFFECT_NONE;
        } else {
            effect = DROPEFFECT_NONE;
        }
    } else if (in.target->dragOver(keys, in.point, &effect) != kSOk) {
        effect = DROPEFFECT_NONE;
    }
    in.effect = effect;
    // The target's code may have destroyed the window, and sendStatus reads it.
    if (alive(w))
        sendStatus();
}

void onLeave(const XClientMessageEvent& e)
{
    if (Window(e.data.l[0]) != in.source)
        return;
    if (in.target && in.entered)
        in.target->dragLeave();
    endIncoming();
}

void onDrop(WindowObject* w, const XClientMessageEvent& e)
{
    if (Window(e.data.l[0]) != in.source || !in.data) {
        // Not a drag we know of: the source still hears that nothing was taken.
        sendClient(Window(e.data.l[0]), atoms().finished, long(w->xwin), 0, 0, 0, 0);
        return;
    }
    if (e.data.l[2])
        in.time = Time(e.data.l[2]);
    const Window source = in.source;
    uint32_t effect = in.effect;
    if (in.target && in.entered) {
        // A target that refused during the last move gets dragLeave instead of drop, which still
        // closes its visit.
        if (effect == DROPEFFECT_NONE) {
            in.target->dragLeave();
        } else if (in.target->drop(in.data, keyStateNow(), in.point, &effect) != kSOk) {
            effect = DROPEFFECT_NONE;
        }
    } else {
        effect = DROPEFFECT_NONE;
    }
    // The target may have closed the window during the drop; the finished message then carries 0
    // for it.
    const long window = alive(w) ? long(w->xwin) : 0;
    // Source and effect were copied beforehand because this clears the state. Finished goes out
    // last: after it the source is free to give up the selection, so the target has to fetch its
    // data within drop.
    endIncoming();
    sendClient(source, atoms().finished, window, effect != DROPEFFECT_NONE ? 1 : 0,
               effect != DROPEFFECT_NONE ? long(actionOf(effect)) : 0, 0, 0);
}

} // namespace

void setDragTransferTimeout(uint32_t ms) { transferTimeoutMs = ms; }

// The property is what lets other programs find the window as a drop target; removing it ends
// that. Without a display or a native window the call does nothing.
void xb::setDropAware(WindowObject* w, bool aware)
{
    Display* d = xdndDisplay();
    if (!d || !w || !w->xwin)
        return;
    if (aware) {
        Atom version = Atom(kVersion);
        XChangeProperty(d, w->xwin, atoms().aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&version), 1);
    } else {
        XDeleteProperty(d, w->xwin, atoms().aware);
    }
    XFlush(d);
}

// Returns true when the event was used up here and false when others should still see it.
bool xdnd::handleEvent(void* event)
{
    if (!xdndDisplay())
        return false;
    XEvent& e = *static_cast<XEvent*>(event);
    const Atoms& a = atoms();
    if (e.type == SelectionRequest) {
        // The test for zero keeps a request with no owner from matching while our source window
        // has not been created yet.
        if (e.xselectionrequest.owner != sourceWindow || !sourceWindow)
            return false;
        serveRequest(e.xselectionrequest);
        return true;
    }
    if (e.type != ClientMessage || e.xclient.format != 32)
        return false;
    const Atom type = e.xclient.message_type;
    if (type != a.enter && type != a.position && type != a.leave && type != a.drop)
        return false;
    WindowObject* w = nullptr;
    for (WindowObject* t : sys().topLevels)
        if (t->xwin == e.xclient.window)
            w = t;
    // An XDND message for a window we no longer have is swallowed, since nobody else could use it.
    if (!w)
        return true;
    if (type == a.enter)
        onEnter(w, e.xclient);
    else if (type == a.position)
        onPosition(w, e.xclient);
    else if (type == a.leave)
        onLeave(e.xclient);
    else
        onDrop(w, e.xclient);
    return true;
}

// Handles one step of our drag and returns the effect the target would take. It waits for the
// status of each position before returning, so no two positions are under way at once, and a slow
// target holds up the caller for as long as the time-out allows.
uint32_t xdnd::sourceMove(IDataObject* data, IPoint p, uint32_t keyState, uint32_t allowed)
{
    Display* d = xdndDisplay();
    if (!d)
        return DROPEFFECT_NONE;
    const Atoms& a = atoms();
    long version = 0;
    Window target = awareWindowAt(p, version);
    if (!target) {
        sourceLeave();
        return DROPEFFECT_NONE;
    }
    if (target != out.target) {
        // The old target hears leave before the new one hears enter. The selection must be ours
        // before enter goes out, since the target may ask for data at once.
        sourceLeave();
        ensureSource(data);
        out.target = target;
        out.version = std::min(version, kVersion);
        std::vector<Atom> types = offeredTypes(data);
        // With files and text together there are four types, so version 5 gives 0x05000001; with
        // text alone there are three, all fit, and the value is 0x05000000.
        sendClient(target, a.enter, long(sourceWindow), (out.version << 24) | (types.size() > 3 ? 1 : 0),
                   types.size() > 0 ? long(types[0]) : 0, types.size() > 1 ? long(types[1]) : 0,
                   types.size() > 2 ? long(types[2]) : 0);
    }
    // Copy unless Shift asks for a move the drag allows.
    uint32_t wanted = (keyState & MK_SHIFT) && (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : allowed;
    // Each coordinate is masked to 16 bits so that a negative y cannot spill into x: (300, 200)
    // becomes 0x012C00C8.
    sendClient(target, a.position, long(sourceWindow), 0, long((uint32_t(p.x) & 0xFFFF) << 16 | (uint32_t(p.y) & 0xFFFF)),
               CurrentTime, long(actionOf(wanted)));
    XEvent reply;
    if (!waitForReply(a.status, reply)) {
        out.effect = DROPEFFECT_NONE; // a silent target takes nothing
        return out.effect;
    }
    out.effect = (reply.xclient.data.l[1] & 1) ? effectOf(Atom(reply.xclient.data.l[4])) : DROPEFFECT_NONE;
    return out.effect;
}

// Tells the current target, if there is one, and forgets it. The data and the selection stay ours,
// so the drag can enter another window; sourceEnd gives them up.
void xdnd::sourceLeave()
{
    if (out.target && xdndDisplay())
        sendClient(out.target, atoms().leave, long(sourceWindow), 0, 0, 0, 0);
    out = Outgoing{};
}

uint32_t xdnd::sourceDrop(IDataObject* data)
{
    if (!out.target || !xdndDisplay())
        return DROPEFFECT_NONE;
    ensureSource(data);
    sendClient(out.target, atoms().drop, long(sourceWindow), 0, CurrentTime, 0, 0);
    uint32_t effect = out.effect;
    XEvent reply;
    if (!waitForReply(atoms().finished, reply))
        effect = DROPEFFECT_NONE;
    else if (out.version >= 5)
        effect = (reply.xclient.data.l[1] & 1) ? effectOf(Atom(reply.xclient.data.l[2])) : DROPEFFECT_NONE;
    out = Outgoing{};
    return effect;
}

// Last step of a drag, whether it was dropped or abandoned. Until then the data object stays
// referenced and requests for it are served.
void xdnd::sourceEnd()
{
    out = Outgoing{};
    if (served) {
        served->release();
        served = nullptr;
    }
    Display* d = xdndDisplay();
    // Ownership is checked first, so that a selection another program has claimed in the meantime
    // is not cleared.
    if (d && sourceWindow && XGetSelectionOwner(d, atoms().selection) == sourceWindow) {
        XSetSelectionOwner(d, atoms().selection, None, CurrentTime);
        XFlush(d);
    }
}

} // namespace platform
