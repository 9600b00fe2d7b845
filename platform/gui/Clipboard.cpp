// The clipboard: the process's own content, and the X CLIPBOARD selection
// served and read by a thread with a connection and a hidden window of its own.
#include "platform/gui/Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Text.h"
#include "platform/gui/SelectionReassembly.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Compared without regard to case in isRichText, so a program may register this name in another
// spelling and still get the text/rtf mapping.
const char* const kRichTextName = "Rich Text Format";
// A requestor that stops taking our chunks is dropped after this long.
constexpr auto kOutgoingIdle = std::chrono::seconds(10);
// An owner that let an answer time out is not asked again for this long.
constexpr auto kDeadOwnerPause = std::chrono::seconds(10);

// ---- formats ---------------------------------------------------------------------------

std::mutex formatLock;
// Names are appended and never removed, so an index, and the format number built from it, stays
// valid while the process runs. formatLock guards the list.
std::vector<std::string> registeredNames; // index + kFirstRegisteredClipboardFormat

// Takes formatLock through getClipboardFormatName, so a caller must not already hold that lock.
// The range test comes first and spares the built-in formats the lookup.
bool isRichText(uint32_t format)
{
    return format >= kFirstRegisteredClipboardFormat && equalsNoCase(getClipboardFormatName(format), kRichTextName);
}

// Formats whose data is text ending at its first zero byte.
bool isTextFormat(uint32_t format) { return format == CF_TEXT || isRichText(format); }

// Cuts at the first zero byte and adds exactly one back: the five bytes "ab\0cd" become "ab\0",
// and "ab" without a zero becomes "ab\0" as well. Empty input gives a single zero.
std::vector<uint8_t> textWithZero(const uint8_t* data, std::size_t size)
{
    const std::size_t length = std::find(data, data + size, uint8_t(0)) - data;
    std::vector<uint8_t> out(data, data + length);
    out.push_back(0);
    return out;
}

std::string latin1ToUtf8(const std::vector<uint8_t>& bytes)
{
    // A Latin-1 byte has the same value as its code point, so each byte can be appended as a
    // character: 0xE9 becomes the two bytes C3 A9. The reserve is therefore a lower bound, not the
    // final size.
    std::string out;
    out.reserve(bytes.size());
    for (uint8_t b : bytes)
        appendUtf8(out, char32_t(b));
    return out;
}

// A device-independent bitmap as a BMP file: the 14-byte file header in front.
std::vector<uint8_t> bmpFileOf(const std::vector<uint8_t>& dib)
{
    // Reads a little-endian 32-bit field and answers 0 when it would pass the end of the data, so
    // a truncated header is never read out of bounds.
    auto le32 = [&](std::size_t at) {
        return at + 4 <= dib.size() ? uint32_t(dib[at]) | uint32_t(dib[at + 1]) << 8 | uint32_t(dib[at + 2]) << 16 |
                                          uint32_t(dib[at + 3]) << 24
                                    : 0u;
    };
    // The offsets below are those of BITMAPINFOHEADER: header size at 0, bits per pixel at 14,
    // compression at 16, colours used at 32.
    const uint32_t headerSize = le32(0);
    const uint32_t bitCount = dib.size() >= 16 ? uint32_t(dib[14]) | uint32_t(dib[15]) << 8 : 0;
    const uint32_t compression = le32(16);
    // A header shorter than 40 bytes has no colours-used field. A count of 0 stands for the full
    // palette when there are at most 8 bits per pixel, so 8 bits give 256 entries and 24 bits give
    // none.
    uint32_t colours = headerSize >= 40 ? le32(32) : 0;
    if (colours == 0 && bitCount > 0 && bitCount <= 8)
        colours = 1u << bitCount;
    // File header, info header and palette of four bytes per entry come before the pixels. An
    // 8-bit image with a 40-byte header and a full palette has them at 14 + 40 + 1024 = 1078, a
    // 24-bit one at 54. The sum is 64-bit so that a wild header size or colour count cannot wrap
    // it.
    uint64_t bitsAt = 14 + uint64_t(headerSize) + uint64_t(colours) * 4;
    if (headerSize == 40 && compression == 3) // BI_BITFIELDS: three masks follow the header
        bitsAt += 12;
    const uint64_t fileSize = 14 + dib.size();
    // A header that claims more than the data holds would point past the file; the offset is held
    // to the file's end instead.
    bitsAt = std::min(bitsAt, fileSize);
    std::vector<uint8_t> out = {'B', 'M'};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    put32(uint32_t(std::min<uint64_t>(fileSize, 0xFFFFFFFFu)));
    // The two reserved 16-bit fields of the file header, written as one zero.
    put32(0);
    put32(uint32_t(bitsAt));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// ---- the process's own content -------------------------------------------------------------

std::mutex storeLock;
// Keyed by format and guarded by storeLock, because the service thread reads it to answer
// requestors while program threads change it. A CF_DIB entry is kept without the BMP file header;
// bmpFileOf adds that on the way out.
std::map<uint32_t, std::vector<uint8_t>> store;

// Lists the stored formats in ascending order. A stored CF_DIB makes CF_BITMAP count as present
// too, appended at the end although the map has no entry of its own for it.
std::vector<uint32_t> storeFormats()
{
    std::lock_guard<std::mutex> hold(storeLock);
    std::vector<uint32_t> out;
    for (const auto& entry : store)
        out.push_back(entry.first);
    if (store.count(CF_DIB) && !store.count(CF_BITMAP))
        out.push_back(CF_BITMAP);
    return out;
}

// ---- mapping between formats and X targets -------------------------------------------------------

// The targets under which a format is offered, best first.
std::vector<std::string> targetsOfFormat(uint32_t format)
{
    // Both names stand for the same UTF-8 bytes. STRING is Latin-1 and is accepted when reading
    // but not offered, since dataForTarget sends stored text without converting it.
    if (format == CF_TEXT)
        return {"UTF8_STRING", "text/plain;charset=utf-8"};
    if (format == CF_DIB)
        return {"image/bmp"};
    if (isRichText(format))
        return {"text/rtf"};
    // Other registered formats use their own name as the target, so two programs that register the
    // same name can exchange the data unchanged.
    if (format >= kFirstRegisteredClipboardFormat) {
        std::string name = getClipboardFormatName(format);
        if (!name.empty())
            return {name};
    }
    // A format with no target is kept in the store but is not announced to other programs.
    return {};
}

// The targets a format is read from, best first.
std::vector<std::string> readableTargetsOf(uint32_t format)
{
    if (format == CF_TEXT)
        return {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"};
    if (isRichText(format))
        return {"text/rtf", "application/rtf"};
    return targetsOfFormat(format);
}

bool offers(const std::vector<std::string>& targets, const std::string& target)
{
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

bool formatIn(uint32_t format, const std::vector<std::string>& targets)
{
    // CF_BITMAP counts as present for any image type, whereas CF_DIB needs image/bmp, the one type
    // convertReceived can unpack. An owner offering just image/png thus yields CF_BITMAP without
    // CF_DIB.
    if (format == CF_BITMAP)
        return std::any_of(targets.begin(), targets.end(), [](const std::string& t) { return t.rfind("image/", 0) == 0; });
    for (const std::string& t : readableTargetsOf(format))
        if (offers(targets, t))
            return true;
    return false;
}

std::vector<uint32_t> formatsOfTargets(const std::vector<std::string>& targets)
{
    std::vector<uint32_t> out;
    for (uint32_t f : {CF_TEXT, CF_BITMAP, CF_DIB})
        if (formatIn(f, targets))
            out.push_back(f);
    // The count is copied and formatLock released before the loop, because formatIn takes the same
    // non-recursive mutex through getClipboardFormatName. Names are never removed, so the copied
    // count cannot become too large.
    std::size_t count;
    {
        std::lock_guard<std::mutex> hold(formatLock);
        count = registeredNames.size();
    }
    for (std::size_t i = 0; i < count; ++i)
        if (formatIn(kFirstRegisteredClipboardFormat + uint32_t(i), targets))
            out.push_back(kFirstRegisteredClipboardFormat + uint32_t(i));
    return out;
}

// What one of our formats becomes when a requestor asks for a target; false when we hold nothing for it.
bool dataForTarget(const std::string& target, std::vector<uint8_t>& out)
{
    // Runs on the service thread and takes formatLock while holding storeLock. Code that needs
    // both must keep that order, or the two threads could block each other.
    std::lock_guard<std::mutex> hold(storeLock);
    // The map is walked in ascending format order and the first format offering the target wins.
    // Text goes out without its ending zero, which X text targets do not carry; a bitmap goes out
    // with its file header.
    for (const auto& [format, data] : store) {
        if (format == CF_BITMAP)
            continue;
        const std::vector<std::string> targets = targetsOfFormat(format);
        if (!offers(targets, target))
            continue;
        if (format == CF_DIB)
            out = bmpFileOf(data);
        else if (isTextFormat(format))
            out.assign(data.begin(), std::find(data.begin(), data.end(), uint8_t(0)));
        else
            out = data;
        return true;
    }
    return false;
}

// What a target's data becomes in one of our formats.
bool convertReceived(uint32_t format, const std::string& target, std::vector<uint8_t>& data)
{
    // The stored form of text is UTF-8 with one ending zero, whatever the owner sent. STRING is
    // recoded from Latin-1, the other targets pass through repairUtf8, and anything after an
    // embedded zero is dropped.
    if (format == CF_TEXT) {
        std::string text = target == "STRING" ? latin1ToUtf8(data)
                                              : repairUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        data = textWithZero(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return true;
    }
    if (isRichText(format)) {
        data = textWithZero(data.data(), data.size());
        return true;
    }
    if (format == CF_DIB) {
        // The inverse of bmpFileOf: the 14-byte file header is checked for its "BM" mark and cut
        // off, which leaves the bare bitmap that CF_DIB stands for.
        if (data.size() < 14 || data[0] != 'B' || data[1] != 'M')
            return false;
        data.erase(data.begin(), data.begin() + 14);
        return true;
    }
    // Registered formats take the bytes as they came; a built-in format not handled above is
    // refused.
    return format >= kFirstRegisteredClipboardFormat;
}

// ---- the X side ---------------------------------------------------------------------------

Display* serviceDisplay = nullptr;
XErrorHandler previousServiceErrorHandler = nullptr;

// A requestor may vanish while we answer it: errors on our own connection are
// expected and not worth the process. Others go to whoever handled them before.
int onServiceError(Display* display, XErrorEvent* error)
{
    // Xlib error handlers are shared by the whole process, so the display tells our errors from
    // those of other connections.
    if (display == serviceDisplay)
        return 0;
    return previousServiceErrorHandler ? previousServiceErrorHandler(display, error) : 0;
}

// Owns an X connection, a hidden window and the thread that uses them. Public methods hand their X
// work to that thread through call, so the connection, the atom caches and the transfer state need
// no lock of their own; lock covers the job queue, stopping and the outcome of a transfer. None of
// the public methods may run on the service thread itself: call would wait for a job that this
// very thread has yet to run.
class XService
{
public:
    enum class Owner { Nobody, Us, Other };

    // Null without a display.
    static XService* instance();
    ~XService();

    Owner owner();
    bool own();
    // The targets the current owner offers; false when it did not answer.
    bool targets(std::vector<std::string>& out);
    bool fetch(const std::string& target, std::vector<uint8_t>& data);

private:
    // One read from another owner, shared between the thread that waits in fetch and the service
    // thread that fills it. Until done is set the service thread alone touches the assembly;
    // afterwards it belongs to the waiter.
    struct Incoming
    {
        Atom target = None;
        Window owner = None;
        bool incremental = false;
        SelectionReassembly assembly{kClipboardTransferLimit};
        Clock::time_point deadline;
        bool done = false, ok = false;
    };
    // One large answer being sent in chunks to a requestor. serve fills this aggregate by
    // position, so a change in the order of the fields must be made there too.
    struct Outgoing
    {
        Window requestor;
        Atom property, type;
        std::vector<uint8_t> bytes;
        std::size_t offset = 0;
        Clock::time_point deadline;
    };

    bool start();
    void run();
    // Runs a job on the service thread and returns once it has finished, which is why jobs may
    // capture the caller's locals by reference.
    void call(const std::function<void()>& job);
    bool runJobs();
    Atom atom(const std::string& name);
    std::string nameOf(Atom a);
    void handle(XEvent& e);
    void serve(const XSelectionRequestEvent& request);
    void sendChunk(Outgoing& transfer);
    void stopWatching(Window requestor);
    bool readProperty(Atom property, Atom& type, int& format, std::vector<uint8_t>& out);
    void received(bool incrementalChunk);
    void finish(bool ok);
    void expire();
    int nextTimeoutMs() const;
    Time timestamp();
    void noteOwnerChanges();
    bool ownerLooksDead(Window o) const;

    Display* d = nullptr;
    Window win = None;
    // An eventfd written after a job is queued or a stop is asked for, so that a thread sleeping
    // in poll wakes for it.
    int wake = -1;
    std::thread thread;
    std::mutex lock; // jobs, stopping, incoming results
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;

    // The thread's own.
    Atom clipboard = None, targetsAtom = None, timestampAtom = None, incr = None, property = None, stamp = None,
         atomAtom = XA_ATOM, integer = XA_INTEGER;
    std::map<std::string, Atom> atoms;
    std::map<Atom, std::string> names;
    // Our latest knowledge of whether we hold the selection: refreshed by the ownership queries
    // and cleared by SelectionClear. serve refuses requests while it is false.
    bool owning = false;
    // The server time at which we took the selection. CurrentTime here means the time is unknown,
    // and the comparisons in handle and serve then let events and requests through.
    Time ownedAt = CurrentTime;
    std::size_t chunkSize = 65536;
    // At most one read is under way; fetch ends an older one before it starts another.
    std::shared_ptr<Incoming> incoming;
    std::vector<Outgoing> outgoing;
    // An owner that let an answer time out, and the ownership it had then: taking
    // the selection anew (the same window included) ends the pause.
    Window deadOwner = None;
    Clock::time_point deadSince;
    // Stays at -1 when the XFixes extension is absent. ownerChanges then never moves, and a pause
    // ends by time or when a different window owns the selection.
    int fixesEventBase = -1;
    unsigned long ownerChanges = 0, deadAtChange = 0;
};

// The service, made on first use and again after a release.
struct ServiceSlot
{
    // Guards the two fields below, so that threads asking for the service at the same moment
    // create one between them.
    std::mutex lock;
    std::unique_ptr<XService> service;
    bool tried = false;
};

ServiceSlot& serviceSlot()
{
    // Created on the first call, so its use does not depend on the order in which static objects
    // are set up.
    static ServiceSlot slot;
    return slot;
}

XService* XService::instance()
{
    ServiceSlot& slot = serviceSlot();
    std::lock_guard<std::mutex> hold(slot.lock);
    if (!slot.tried) {
        // Set before the attempt and kept if it fails, so a process without a display does not try
        // again at each clipboard call. It then works from its own store until
        // releaseClipboardService clears the flag.
        slot.tried = true;
        auto made = std::make_unique<XService>();
        if (made->start())
            slot.service = std::move(made);
    }
    return slot.service.get();
}

bool XService::start()
{
    if (!getenv("DISPLAY"))
        return false;
    XInitThreads();
    d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    // Non-blocking, so that reading it without a pending count returns at once instead of stalling
    // the service thread.
    wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        XCloseDisplay(d);
        d = nullptr;
        return false;
    }
    // Set before the handler is installed, so that onServiceError recognises this connection from
    // its first request on.
    serviceDisplay = d;
    previousServiceErrorHandler = XSetErrorHandler(onServiceError);
    XSetWindowAttributes attributes{};
    // Property changes on our own window drive two things: the server time in timestamp and the
    // arrival of chunks in an incremental read.
    attributes.event_mask = PropertyChangeMask;
    win = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                        CWEventMask, &attributes);
    XStoreName(d, win, "Tessel clipboard");
    clipboard = atom("CLIPBOARD");
    targetsAtom = atom("TARGETS");
    timestampAtom = atom("TIMESTAMP");
    incr = atom("INCR");
    property = atom("TESSEL_CLIPBOARD_DATA");
    stamp = atom("TESSEL_CLIPBOARD_TIME");
    // Data longer than one plain request goes in chunks of that size.
    chunkSize = std::max<std::size_t>(4096, std::size_t(XMaxRequestSize(d)) * 4 - 256);
    // Told of every new owner, so a pause for a silent one ends when it or another takes over.
    int fixesErrorBase = 0;
    if (XFixesQueryExtension(d, &fixesEventBase, &fixesErrorBase))
        XFixesSelectSelectionInput(d, win, clipboard, XFixesSetSelectionOwnerNotifyMask);
    else
        fixesEventBase = -1;
    XFlush(d);
    // From here until the join in the destructor the connection belongs to the new thread, so the
    // setup above must be finished by now.
    thread = std::thread([this] { run(); });
    return true;
}

XService::~XService()
{
    // start leaves d null when it fails, and then there is nothing to release.
    if (!d)
        return;
    if (thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        const uint64_t one = 1;
        (void)!write(wake, &one, sizeof one);
        // The thread must be gone before the window and connection it uses are closed.
        thread.join();
    }
    XDestroyWindow(d, win);
    XCloseDisplay(d);
    // Put the previous handler back unless someone came after us (then theirs stays).
    XErrorHandler current = XSetErrorHandler(previousServiceErrorHandler);
    if (current != onServiceError)
        XSetErrorHandler(current);
    serviceDisplay = nullptr;
    close(wake);
}

// The job is queued first and the eventfd written after, so the thread finds the job whether it
// was awake or asleep. A write that comes after the job has already run costs one extra turn of
// the loop.
void XService::call(const std::function<void()>& job)
{
    bool done = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        jobs.push_back([&] {
            job();
            // Setting done under the lock keeps the wake-up from falling between the waiter's test
            // and its sleep. The job itself has run without the lock, because finish takes the
            // same mutex.
            std::lock_guard<std::mutex> finished(lock);
            done = true;
            cv.notify_all();
        });
    }
    const uint64_t one = 1;
    (void)!write(wake, &one, sizeof one);
    std::unique_lock<std::mutex> hold(lock);
    cv.wait(hold, [&] { return done; });
}

bool XService::runJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> hold(lock);
            // Stopping is tested before each job, so a stop takes effect without emptying the
            // queue first.
            if (stopping)
                return false;
            if (jobs.empty())
                return true;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
}

void XService::run()
{
    // Two sources can end the sleep: the X socket and the eventfd.
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        if (!runJobs())
            return;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            handle(e);
        }
        expire();
        XFlush(d);
        // Round trips since the loop above may have queued events that no longer
        // wait on the socket: poll would sleep past them.
        if (XEventsQueued(d, QueuedAlready) > 0)
            continue;
        {
            // Looks once more for work that arrived while events were handled. A job queued after
            // this test still ends the poll, since call writes to the eventfd after queueing it.
            std::lock_guard<std::mutex> hold(lock);
            if (!jobs.empty() || stopping)
                continue;
        }
        poll(fds, 2, nextTimeoutMs());
        if (fds[1].revents & POLLIN) {
            // One read resets the counter to zero, however many writes came before it; runJobs
            // then takes all the jobs queued so far.
            uint64_t count;
            (void)!read(wake, &count, sizeof count);
        }
    }
}

Atom XService::atom(const std::string& name)
{
    auto it = atoms.find(name);
    if (it != atoms.end())
        return it->second;
    // False asks the server to create the atom if it does not exist yet. The answer is kept in
    // both maps, so each name costs one round trip.
    Atom a = XInternAtom(d, name.c_str(), False);
    atoms[name] = a;
    names[a] = name;
    return a;
}

std::string XService::nameOf(Atom a)
{
    auto it = names.find(a);
    if (it != names.end())
        return it->second;
    std::string name;
    // None is not a valid atom and asking for its name would be an X error. An empty result is
    // cached as well, so an atom without a name is not asked for again.
    if (char* text = a != None ? XGetAtomName(d, a) : nullptr) {
        name = text;
        XFree(text);
    }
    names[a] = name;
    if (!name.empty())
        atoms[name] = a;
    return name;
}

Time XService::timestamp()
{
    // A zero-length append changes nothing but tells us the server's time.
    static const unsigned char nothing = 0;
    // The append raises a PropertyNotify on our window that carries the server's time. XSync waits
    // until the server has handled it, so the event is already queued when it is looked for below.
    XChangeProperty(d, win, stamp, integer, 8, PropModeAppend, &nothing, 0);
    XSync(d, False);
    XEvent e;
    struct Match
    {
        Window w;
        Atom a;
    } match{win, stamp};
    // Takes just the event for our stamp property out of the queue; the others stay in place for
    // run to handle in their order.
    auto predicate = [](Display*, XEvent* ev, XPointer arg) -> Bool {
        const Match* m = reinterpret_cast<const Match*>(arg);
        return ev->type == PropertyNotify && ev->xproperty.window == m->w && ev->xproperty.atom == m->a;
    };
    if (XCheckIfEvent(d, &e, predicate, reinterpret_cast<XPointer>(&match)))
        return e.xproperty.time;
    // Reached when no such event was found; own then records the time as unknown.
    return CurrentTime;
}

XService::Owner XService::owner()
{
    Owner result = Owner::Nobody;
    call([&] {
        const Window o = XGetSelectionOwner(d, clipboard);
        owning = o == win;
        result = o == None ? Owner::Nobody : o == win ? Owner::Us : Owner::Other;
    });
    return result;
}

bool XService::own()
{
    bool result = false;
    call([&] {
        // The selection is taken with a real server time, so that later requests and clears can be
        // compared with it.
        const Time t = timestamp();
        XSetSelectionOwner(d, clipboard, win, t);
        // Setting an owner reports no failure, for example when another client took the selection
        // with a later time, so the owner is read back. ownedAt changes only on success.
        owning = XGetSelectionOwner(d, clipboard) == win;
        if (owning)
            ownedAt = t;
        result = owning;
    });
    return result;
}

void XService::noteOwnerChanges()
{
    if (fixesEventBase < 0)
        return;
    // Ownership taken before our last request is already queued; count it before judging the owner.
    XEvent e;
    while (XCheckTypedEvent(d, fixesEventBase + XFixesSelectionNotify, &e))
        handle(e);
}

bool XService::ownerLooksDead(Window o) const
{
    // After a time-out the same window is skipped for ten seconds: asked again after 4 s it counts
    // as dead, after 10 s it does not. A change of ownership in between moves ownerChanges past
    // deadAtChange and ends the pause early.
    return o != None && o == deadOwner && ownerChanges == deadAtChange && Clock::now() - deadSince < kDeadOwnerPause;
}

bool XService::fetch(const std::string& target, std::vector<uint8_t>& data)
{
    std::shared_ptr<Incoming> transfer;
    call([&] {
        // This round trip also brings in ownership events sent before its answer, so
        // noteOwnerChanges must follow it and precede the test for a silent owner.
        const Window o = XGetSelectionOwner(d, clipboard);
        owning = o == win;
        noteOwnerChanges();
        // With no owner, ourselves as owner or a silent one, transfer stays null and the caller
        // gets false at once. Our own data is read from the store, not through X.
        if (o == None || o == win || ownerLooksDead(o))
            return;
        // Wakes whoever waits for the older transfer with a failure; replacing it without this
        // would leave that caller waiting.
        if (incoming)
            finish(false);
        transfer = std::make_shared<Incoming>();
        transfer->target = atom(target);
        transfer->owner = o;
        transfer->deadline = Clock::now() + std::chrono::milliseconds(kClipboardAnswerTimeoutMs);
        // Removes what a late or abandoned answer may have left, so that it cannot be read as part
        // of this one.
        XDeleteProperty(d, win, property);
        XConvertSelection(d, clipboard, transfer->target, property, win, CurrentTime);
        XFlush(d);
        // Setting this after the request loses nothing, as the answer is handled on this same
        // thread once the job has ended.
        incoming = transfer;
    });
    if (!transfer)
        return false;
    // The thread ends every transfer: with its data, a refusal, or a time-out.
    std::unique_lock<std::mutex> hold(lock);
    cv.wait(hold, [&] { return transfer->done; });
    if (!transfer->ok)
        return false;
    data = transfer->assembly.take();
    return true;
}

bool XService::targets(std::vector<std::string>& out)
{
    out.clear();
    std::vector<uint8_t> data;
    if (!fetch("TARGETS", data))
        return false;
    std::vector<Atom> list;
    // readProperty packs each 32-bit item into four bytes, so the list is cut into fours and an
    // incomplete rest is ignored.
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        uint32_t a;
        std::memcpy(&a, &data[i], 4);
        list.push_back(Atom(a));
    }
    // Names are looked up in a second job because the connection and the atom caches belong to the
    // service thread. Atoms without a name are left out.
    call([&] {
        for (Atom a : list)
            if (std::string name = nameOf(a); !name.empty())
                out.push_back(name);
    });
    return true;
}

void XService::finish(bool ok)
{
    // Clears incoming before the waiter is told, so late events no longer find this transfer. The
    // local pointer keeps it alive until the flags are set.
    std::shared_ptr<Incoming> transfer = std::move(incoming);
    incoming.reset();
    if (!transfer)
        return;
    std::lock_guard<std::mutex> hold(lock);
    transfer->ok = ok;
    transfer->done = true;
    cv.notify_all();
}

// Collects a whole property in pieces of up to 4 MiB. The server deletes it once the last piece
// has been read, and in an incremental transfer that deletion is what asks the owner for the next
// chunk.
bool XService::readProperty(Atom name, Atom& type, int& format, std::vector<uint8_t>& out)
{
    constexpr long kLongsPerRead = 1 << 20;
    out.clear();
    type = None;
    format = 0;
    long offset = 0;
    for (;;) {
        Atom t = None;
        int f = 0;
        unsigned long items = 0, after = 0;
        unsigned char* p = nullptr;
        if (XGetWindowProperty(d, win, name, offset, kLongsPerRead, True, AnyPropertyType, &t, &f, &items, &after,
                               &p) != Success)
            return false;
        // The property does not exist. For received this means a refusal or a chunk event that has
        // already been dealt with.
        if (t == None) {
            if (p)
                XFree(p);
            return false;
        }
        // A property with a type but no data is a success with empty output; the empty chunk that
        // ends an incremental transfer arrives this way.
        type = t;
        format = f;
        std::size_t bytes = 0;
        if (f == 32) {
            // Xlib hands 32-bit items over as longs.
            const long* values = reinterpret_cast<const long*>(p);
            for (unsigned long i = 0; i < items; ++i) {
                const uint32_t v = uint32_t(values[i]);
                out.insert(out.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 4);
            }
            bytes = items * 4;
        } else if (f == 16) {
            const short* values = reinterpret_cast<const short*>(p);
            for (unsigned long i = 0; i < items; ++i) {
                const uint16_t v = uint16_t(values[i]);
                out.insert(out.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 2);
            }
            bytes = items * 2;
        } else if (p) {
            out.insert(out.end(), p, p + items);
            bytes = items;
        }
        if (p)
            XFree(p);
        if (after == 0)
            return true;
        // The server has not deleted a property that still has unread data, so it is removed here
        // by hand. Stopping on zero bytes keeps a piece without progress from looping forever.
        if (out.size() > kClipboardTransferLimit || bytes == 0) {
            XDeleteProperty(d, win, name);
            return false;
        }
        // Offsets count 32-bit units whatever the item format is. A 5 MiB property is read as 4
        // MiB at offset 0 and then 1 MiB at offset 1048576.
        offset += long(bytes / 4);
    }
}

void XService::received(bool incrementalChunk)
{
    Atom type;
    int format;
    std::vector<uint8_t> bytes;
    if (!readProperty(property, type, format, bytes)) {
        // A chunk event for a property already gone means nothing; a missing answer is a refusal.
        if (!incrementalChunk)
            finish(false);
        return;
    }
    SelectionReassembly::Result result;
    if (!incrementalChunk) {
        // The type of the first answer decides: INCR announces chunks, any other type is the data
        // itself. From then on handle reads further values as property changes.
        incoming->incremental = type == incr;
        result = incoming->assembly.start(uint32_t(type), format, bytes.data(), bytes.size(), incoming->incremental);
    } else {
        result = incoming->assembly.append(uint32_t(type), format, bytes.data(), bytes.size());
    }
    if (result == SelectionReassembly::Result::More) {
        // Each accepted piece renews the deadline, so the limit applies to the owner's silence and
        // not to the length of the whole transfer.
        incoming->deadline = Clock::now() + std::chrono::milliseconds(kClipboardAnswerTimeoutMs);
        return;
    }
    finish(result == SelectionReassembly::Result::Done);
}

void XService::handle(XEvent& e)
{
    if (fixesEventBase >= 0 && e.type == fixesEventBase + XFixesSelectionNotify) {
        if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(e).selection == clipboard)
            ++ownerChanges;
        return;
    }
    switch (e.type) {
    case SelectionRequest:
        serve(e.xselectionrequest);
        break;
    case SelectionClear:
        // A clear older than our latest ownership belongs to an earlier one.
        if (e.xselectionclear.selection == clipboard && e.xselectionclear.window == win &&
            (ownedAt == CurrentTime || e.xselectionclear.time == CurrentTime || e.xselectionclear.time >= ownedAt))
            owning = false;
        break;
    case SelectionNotify:
        // The target must match, so an answer to an earlier question that timed out is ignored
        // when it was for another target. Once chunks are expected, a further SelectionNotify is
        // ignored too.
        if (incoming && e.xselection.requestor == win && e.xselection.selection == clipboard &&
            e.xselection.target == incoming->target && !incoming->incremental) {
            if (e.xselection.property == None)
                finish(false);
            else
                received(false);
        }
        break;
    case PropertyNotify:
        if (e.xproperty.window == win) {
            // Our own deletions raise events here as well, so a new value is required before
            // reading. The change that brings the INCR announcement comes before its
            // SelectionNotify, while incremental is still false, and is passed over.
            if (incoming && incoming->incremental && e.xproperty.atom == property &&
                e.xproperty.state == PropertyNewValue)
                received(true);
            break;
        }
        if (e.xproperty.state != PropertyDelete)
            break;
        for (std::size_t i = 0; i < outgoing.size(); ++i) {
            if (outgoing[i].requestor != e.xproperty.window || outgoing[i].property != e.xproperty.atom)
                continue;
            // Tested before sending, because a transfer ends with an empty chunk after the data.
            // With chunks of 261884 bytes, 600000 bytes go out as 261884, 261884, 76232 and 0, one
            // for each deletion by the requestor.
            const bool last = outgoing[i].offset >= outgoing[i].bytes.size();
            sendChunk(outgoing[i]);
            if (last) {
                const Window requestor = outgoing[i].requestor;
                outgoing.erase(outgoing.begin() + long(i));
                stopWatching(requestor);
            }
            // serve keeps at most one transfer for a requestor and property, so the search can end
            // here; the erase above has also shifted the indices.
            break;
        }
        break;
    default:
        break;
    }
}

void XService::sendChunk(Outgoing& transfer)
{
    // Gives 0 once all bytes are sent, and that empty write is the end mark of the protocol.
    const std::size_t size = std::min(chunkSize, transfer.bytes.size() - transfer.offset);
    XChangeProperty(d, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    transfer.bytes.data() + transfer.offset, int(size));
    transfer.offset += size;
    transfer.deadline = Clock::now() + kOutgoingIdle;
}

// Call this after the finished transfer has been erased, or it would count as one still in need of
// events. A requestor may be taking several properties at once, so its events stay selected until
// the last of them is done.
void XService::stopWatching(Window requestor)
{
    for (const Outgoing& other : outgoing)
        if (other.requestor == requestor)
            return;
    XSelectInput(d, requestor, NoEventMask);
}

void XService::serve(const XSelectionRequestEvent& request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None is the refusal, and it stays so unless one of the branches below has written an answer.
    reply.property = None;
    // Obsolete requestors name no property: the target's name serves.
    const Atom into = request.property != None ? request.property : request.target;
    // A request older than our ownership is refused: taken at 5000, a request stamped 4900 is
    // turned down and one stamped 5000 is served. An unknown time on either side skips the
    // comparison.
    const bool ours = request.selection == clipboard && request.owner == win && owning &&
                      (request.time == CurrentTime || ownedAt == CurrentTime || request.time >= ownedAt);
    if (ours) {
        if (request.target == targetsAtom) {
            // Xlib takes 32-bit property items as longs, so the atoms are widened. TARGETS and
            // TIMESTAMP are listed even when the store is empty.
            std::vector<long> list = {long(targetsAtom), long(timestampAtom)};
            for (uint32_t format : storeFormats())
                for (const std::string& t : targetsOfFormat(format))
                    list.push_back(long(atom(t)));
            XChangeProperty(d, request.requestor, into, atomAtom, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
            reply.property = into;
        } else if (request.target == timestampAtom) {
            const long t = long(ownedAt);
            XChangeProperty(d, request.requestor, into, integer, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&t), 1);
            reply.property = into;
        } else if (std::vector<uint8_t> data; dataForTarget(nameOf(request.target), data)) {
            if (data.size() > chunkSize) {
                // Too large for one request: the requestor takes it chunk by chunk,
                // each time it deletes the property.
                XSelectInput(d, request.requestor, PropertyChangeMask);
                // The requestor's property events were selected before this announcement, so its
                // first deletion cannot be missed. The announcement carries the total size, not
                // data; the first chunk follows that deletion.
                const long size = long(data.size());
                XChangeProperty(d, request.requestor, into, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                // A repeated request for the same property starts over, so the older transfer is
                // dropped and a deletion matches one entry.
                outgoing.erase(std::remove_if(outgoing.begin(), outgoing.end(),
                                              [&](const Outgoing& o) {
                                                  return o.requestor == request.requestor && o.property == into;
                                              }),
                               outgoing.end());
                outgoing.push_back({request.requestor, into, request.target, std::move(data), 0,
                                    Clock::now() + kOutgoingIdle});
            } else {
                XChangeProperty(d, request.requestor, into, request.target, 8, PropModeReplace, data.data(),
                                int(data.size()));
            }
            reply.property = into;
        }
    }
    // Sent after the property has been written, since the requestor reads it as soon as this event
    // arrives. Refusals are sent too, so the requestor need not wait for a time-out.
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
}

void XService::expire()
{
    const Clock::time_point now = Clock::now();
    if (incoming && now >= incoming->deadline) {
        // A silent owner is remembered together with the current ownership count, which
        // ownerLooksDead compares. An explicit refusal does not come here and starts no pause.
        deadOwner = incoming->owner;
        deadSince = now;
        deadAtChange = ownerChanges;
        finish(false);
    }
    for (std::size_t i = 0; i < outgoing.size();) {
        // An erase moves the next entry to this index, so the index advances only when nothing was
        // removed.
        if (now >= outgoing[i].deadline) {
            const Window requestor = outgoing[i].requestor;
            outgoing.erase(outgoing.begin() + long(i));
            stopWatching(requestor);
        } else {
            ++i;
        }
    }
}

int XService::nextTimeoutMs() const
{
    Clock::time_point next = Clock::time_point::max();
    if (incoming)
        next = incoming->deadline;
    for (const Outgoing& o : outgoing)
        next = std::min(next, o.deadline);
    // With no deadline pending, -1 makes poll sleep until an event or a job arrives.
    if (next == Clock::time_point::max())
        return -1;
    // The cast drops fractions of a millisecond, so one is added: with 2.7 ms left the wait is 3,
    // not 2, and the loop does not spin just before a deadline. A deadline already past gives 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    return int(std::clamp<long long>(left + 1, 0, 60000));
}

// ---- opening -------------------------------------------------------------------------------

std::mutex openLock;
// isOpen and openedBy are guarded by openLock. Opening is tied to the thread, not to a window.
bool isOpen = false;
std::thread::id openedBy;
// One operation at a time: the X side answers one question at a time.
std::recursive_mutex operationLock;

bool openHere()
{
    std::lock_guard<std::mutex> hold(openLock);
    return isOpen && openedBy == std::this_thread::get_id();
}

// What the clipboard holds now: ours, or what the X owner offers.
std::vector<uint32_t> availableFormats()
{
    // Without a service the process's own store is the whole clipboard. With one, the owner is
    // asked anew each time, which can wait for the answer time-out when another program owns the
    // selection.
    if (XService* x = XService::instance()) {
        const XService::Owner owner = x->owner();
        if (owner == XService::Owner::Nobody)
            return {};
        if (owner == XService::Owner::Other) {
            std::vector<std::string> targets;
            if (!x->targets(targets))
                return {};
            return formatsOfTargets(targets);
        }
    }
    return storeFormats();
}

bool fetchFormat(XService& x, uint32_t format, const std::vector<std::string>& offered, std::vector<uint8_t>& data)
{
    // Takes the first readable target that the owner offers and stands by its result: a failed
    // transfer or conversion ends the search and is not followed by a less suitable target.
    for (const std::string& target : readableTargetsOf(format)) {
        if (!offers(offered, target))
            continue;
        if (x.fetch(target, data) && convertReceived(format, target, data))
            return true;
        return false;
    }
    return false;
}

} // namespace

uint32_t registerClipboardFormat(const std::string& name)
{
    if (name.empty())
        return 0;
    std::lock_guard<std::mutex> hold(formatLock);
    // An existing name is looked for first, so it still gets its number when the list is full. The
    // first spelling registered is the one kept.
    for (std::size_t i = 0; i < registeredNames.size(); ++i)
        if (equalsNoCase(registeredNames[i], name))
            return kFirstRegisteredClipboardFormat + uint32_t(i);
    // Registration stops at 16383 names, and 0 tells the caller that it failed.
    if (registeredNames.size() >= 0x3FFF)
        return 0;
    registeredNames.push_back(name);
    return kFirstRegisteredClipboardFormat + uint32_t(registeredNames.size() - 1);
}

std::string getClipboardFormatName(uint32_t format)
{
    std::lock_guard<std::mutex> hold(formatLock);
    if (format < kFirstRegisteredClipboardFormat || format - kFirstRegisteredClipboardFormat >= registeredNames.size())
        return {};
    return registeredNames[format - kFirstRegisteredClipboardFormat];
}

bool openClipboard(WindowHandle)
{
    std::lock_guard<std::mutex> hold(openLock);
    // The thread that has the clipboard open may open it again. Openings are not counted, so one
    // closeClipboard ends them all.
    if (isOpen && openedBy != std::this_thread::get_id())
        return false;
    isOpen = true;
    openedBy = std::this_thread::get_id();
    return true;
}

bool closeClipboard()
{
    std::lock_guard<std::mutex> hold(openLock);
    if (!isOpen || openedBy != std::this_thread::get_id())
        return false;
    isOpen = false;
    return true;
}

bool emptyClipboard()
{
    if (!openHere())
        return false;
    std::lock_guard<std::recursive_mutex> operation(operationLock);
    {
        std::lock_guard<std::mutex> hold(storeLock);
        store.clear();
    }
    // Owning it with nothing is what empties it for everyone.
    XService* x = XService::instance();
    // The store is cleared before ownership is taken, so requestors who turn to us find no old
    // data. Without a service clearing it is enough.
    return !x || x->own();
}

bool setClipboardData(uint32_t format, const void* data, std::size_t size)
{
    // Null data is accepted with size 0 and stores an empty entry for the format.
    if (!openHere() || format == 0 || (size && !data))
        return false;
    std::lock_guard<std::recursive_mutex> operation(operationLock);
    XService* x = XService::instance();
    if (x) {
        const XService::Owner owner = x->owner();
        // While we were not the owner the store may hold content from an earlier ownership. It is
        // replaced by what the other program offers, or by nothing, so that old entries do not
        // reappear.
        if (owner != XService::Owner::Us) {
            // What another program put there stays beside the new format: take it over.
            std::map<uint32_t, std::vector<uint8_t>> taken;
            std::vector<std::string> offered;
            if (owner == XService::Owner::Other && x->targets(offered))
                for (uint32_t f : formatsOfTargets(offered)) {
                    std::vector<uint8_t> bytes;
                    // CF_BITMAP is skipped because storeFormats derives it from CF_DIB, and the
                    // format being set because it is overwritten below. A format that cannot be
                    // fetched is left out without failing the call.
                    if (f != CF_BITMAP && f != format && fetchFormat(*x, f, offered, bytes))
                        taken[f] = std::move(bytes);
                }
            // Taken after the fetches are finished. They wait for the service thread, which needs
            // storeLock itself to answer requestors, so holding it earlier could block both.
            std::lock_guard<std::mutex> hold(storeLock);
            store = std::move(taken);
        }
    }
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        std::lock_guard<std::mutex> hold(storeLock);
        store[format].assign(bytes, bytes + size);
    }
    // Ownership is taken again for each format, after the data is in place, which renews ownedAt.
    // If this fails the call answers false, though the data stays in the store.
    if (x && !x->own())
        return false;
    return true;
}

bool getClipboardData(uint32_t format, std::vector<uint8_t>& data)
{
    // Cleared before the checks, so a call refused for want of an open clipboard leaves no earlier
    // content in the caller's buffer.
    data.clear();
    if (!openHere())
        return false;
    std::lock_guard<std::recursive_mutex> operation(operationLock);
    if (XService* x = XService::instance()) {
        const XService::Owner owner = x->owner();
        if (owner == XService::Owner::Nobody)
            return false;
        if (owner == XService::Owner::Other) {
            std::vector<std::string> offered;
            if (format == CF_BITMAP || !x->targets(offered))
                return false;
            return fetchFormat(*x, format, offered, data);
        }
    }
    std::lock_guard<std::mutex> hold(storeLock);
    auto it = store.find(format);
    if (it == store.end())
        return false;
    data = it->second;
    return true;
}

bool isClipboardFormatAvailable(uint32_t format)
{
    // This query does not need the clipboard to be open. It takes operationLock so that it does
    // not cut into a transfer another thread has under way.
    std::lock_guard<std::recursive_mutex> operation(operationLock);
    const std::vector<uint32_t> formats = availableFormats();
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

int32_t getPriorityClipboardFormat(const uint32_t* formats, int32_t count)
{
    std::lock_guard<std::recursive_mutex> operation(operationLock);
    const std::vector<uint32_t> available = availableFormats();
    // An empty clipboard gives 0, and -1 means that it holds something but none of the listed
    // formats. The caller's order decides: with just text available, a list of CF_DIB, CF_TEXT
    // gives CF_TEXT.
    if (available.empty())
        return 0;
    for (int32_t i = 0; formats && i < count; ++i)
        if (std::find(available.begin(), available.end(), formats[i]) != available.end())
            return int32_t(formats[i]);
    return -1;
}

void releaseClipboardService()
{
    std::lock_guard<std::recursive_mutex> operation(operationLock);
    // Declared before the store's lock below, so it is destroyed after that lock is released. Its
    // destructor joins the service thread, which may need storeLock for a last answer and would
    // otherwise never end.
    std::unique_ptr<XService> going;
    {
        ServiceSlot& slot = serviceSlot();
        std::lock_guard<std::mutex> hold(slot.lock);
        going = std::move(slot.service);
        // Lets the next use build a new service, and also allows another attempt after a failed
        // start.
        slot.tried = false;
    }
    // What we owned is offered no more.
    std::lock_guard<std::mutex> hold(storeLock);
    store.clear();
}

} // namespace platform
