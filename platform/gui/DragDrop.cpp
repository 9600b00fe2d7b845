// Drag and drop: global memory, drop target registrations, the drag loop, file lists and URI lists.
#include "platform/gui/DragDrop.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>

#include "platform/Text.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/XDnd.h"

namespace platform {
using namespace detail;

// ---- global memory -------------------------------------------------------------

struct GlobalBlock
{
    std::vector<uint8_t> bytes;
    int32_t locks = 0;
};

GlobalHandle globalAlloc(uint32_t flags, size_t size)
{
    auto* block = new (std::nothrow) GlobalBlock;
    if (!block)
        return nullptr;
    try {
        block->bytes.assign(size, 0);
    } catch (...) {
        delete block;
        return nullptr;
    }
    (void)flags; // the memory always starts zeroed
    return block;
}

void* globalLock(GlobalHandle block)
{
    if (!block)
        return nullptr;
    ++block->locks;
    // A lock of an empty block still answers a valid address.
    static uint8_t empty = 0;
    return block->bytes.empty() ? &empty : block->bytes.data();
}

bool globalUnlock(GlobalHandle block)
{
    if (!block || block->locks <= 0)
        return false;
    return --block->locks > 0;
}

size_t globalSize(GlobalHandle block) { return block ? block->bytes.size() : 0; }

GlobalHandle globalFree(GlobalHandle block)
{
    delete block;
    return nullptr;
}

GlobalHandle globalFromBytes(const void* bytes, size_t size)
{
    GlobalHandle h = globalAlloc(GMEM_MOVEABLE, size);
    if (h && size)
        std::memcpy(h->bytes.data(), bytes, size);
    return h;
}

void releaseStgMedium(StgMedium* medium)
{
    if (!medium)
        return;
    if (medium->releaseUnknown)
        medium->releaseUnknown->release();
    else if (medium->tymed == TYMED_HGLOBAL && medium->global)
        globalFree(medium->global);
    *medium = StgMedium{};
}

// ---- drop target registrations -----------------------------------------------------

namespace {

std::map<WindowObject*, IDropTarget*>& registrations()
{
    static std::map<WindowObject*, IDropTarget*> map;
    return map;
}

struct DragRun
{
    IDataObject* data = nullptr;
    IDropSource* source = nullptr;
    uint32_t allowed = 0;
    WindowObject* targetWindow = nullptr; // the window whose target has the drag
    IDropTarget* target = nullptr;        // referenced while it has the drag
    bool foreign = false;                 // over another program's window (XDND)
    uint32_t effect = DROPEFFECT_NONE;
};

DragRun* running = nullptr;

} // namespace

void detail::dropTargetGone(WindowObject* w)
{
    auto& map = registrations();
    auto it = map.find(w);
    if (it == map.end())
        return;
    IDropTarget* target = it->second;
    map.erase(it);
    // A drag over the window leaves it before its target goes.
    if (running && running->targetWindow == w) {
        running->targetWindow = nullptr;
        if (IDropTarget* had = running->target) {
            running->target = nullptr;
            had->dragLeave();
            had->release();
        }
    }
    target->release();
}

HResult registerDragDrop(WindowHandle w, IDropTarget* target)
{
    if (!alive(w))
        return kDragDropEInvalidHwnd;
    if (!target)
        return kEInvalidArg;
    auto& map = registrations();
    if (map.count(w))
        return kDragDropEAlreadyRegistered;
    target->addRef();
    map[w] = target;
    xb::setDropAware(topOf(w), true);
    return kSOk;
}

HResult revokeDragDrop(WindowHandle w)
{
    if (!alive(w))
        return kDragDropEInvalidHwnd;
    if (!registrations().count(w))
        return kDragDropENotRegistered;
    if (!w->parent)
        xb::setDropAware(w, false);
    dropTargetGone(w);
    return kSOk;
}

namespace {

// The window itself or its nearest ancestor with a drop target.
WindowObject* registeredAt(WindowObject* w)
{
    auto& map = registrations();
    for (; w; w = w->parent)
        if (map.count(w))
            return w;
    return nullptr;
}

} // namespace

IDropTarget* getDropTarget(WindowHandle w)
{
    if (!alive(w))
        return nullptr;
    WindowObject* r = registeredAt(w);
    return r ? registrations()[r] : nullptr;
}

// ---- the drag loop ---------------------------------------------------------------------

bool isDragRunning() { return running != nullptr; }

namespace {

uint32_t dragKeyStateOf(const uint8_t* table)
{
    return keyFlagsOf(table) | ((table[VK_MENU] & 0x80) ? MK_ALT : 0);
}

// The state as of the last input taken from the queue (GetKeyState's).
uint32_t queuedKeyState() { return dragKeyStateOf(sys().keyState); }

} // namespace

uint32_t dragKeyState() { return dragKeyStateOf(sys().asyncKeyState); }

namespace {

// How often the loop looks at the key state while nothing else happens.
constexpr uint32_t kPollStepMs = 50;

void leaveTarget(DragRun& run)
{
    if (IDropTarget* t = run.target) {
        run.target = nullptr;
        run.targetWindow = nullptr;
        t->dragLeave();
        t->release();
    }
    run.targetWindow = nullptr;
}

// Passes the drag on to whatever lies under the point: one of our windows with
// a drop target, another program's XDND window, or nothing.
void track(DragRun& run, IPoint point, uint32_t keyState, bool changed)
{
    WindowObject* under = windowFromPoint(point);
    WindowObject* registered = under ? registeredAt(under) : nullptr;
    // The window whose target has the drag, or the top-level window of ours without one.
    WindowObject* top = registered ? registered : under ? topOf(under) : nullptr;
    IDropTarget* target = registered ? registrations()[registered] : nullptr;
    if (top != run.targetWindow || target != run.target) {
        leaveTarget(run);
        if (run.foreign && top) {
            xdnd::sourceLeave();
            run.foreign = false;
        }
        run.effect = DROPEFFECT_NONE;
        if (target) {
            run.targetWindow = top;
            run.target = target;
            target->addRef();
            uint32_t effect = run.allowed;
            if (target->dragEnter(run.data, keyState, point, &effect) == kSOk)
                run.effect = effect & run.allowed;
            return;
        }
        if (top) {
            run.targetWindow = top; // ours, but it takes no drops
            return;
        }
    } else if (target) {
        if (!changed)
            return;
        uint32_t effect = run.allowed;
        if (target->dragOver(keyState, point, &effect) == kSOk)
            run.effect = effect & run.allowed;
        else
            run.effect = DROPEFFECT_NONE;
        return;
    } else if (top) {
        return;
    }
    // Outside our windows: another program may take it.
    if (changed || !run.foreign) {
        run.foreign = true;
        run.effect = xdnd::sourceMove(run.data, point, keyState, run.allowed) & run.allowed;
    }
}

} // namespace

HResult doDragDrop(IDataObject* data, IDropSource* source, uint32_t allowedEffects, uint32_t* effect)
{
    if (effect)
        *effect = DROPEFFECT_NONE;
    if (!data || !source || !effect)
        return kEInvalidArg;
    if (running)
        return kEUnexpected; // one drag at a time
    DragRun run;
    run.data = data;
    run.source = source;
    run.allowed = allowedEffects;
    data->addRef();
    source->addRef();
    running = &run;
    CursorHandle cursorBefore = getCursor();
    // The drag has the mouse wherever it goes, over other programs' windows too.
    WindowObject* holder = nullptr;
    bool grabbed = false;
    if (!getCapture()) {
        if (WindowObject* under = windowFromPoint(getCursorPos()))
            holder = topOf(under);
        else if (WindowObject* active = getActiveWindow())
            holder = active;
        if (holder) {
            setCapture(holder);
            grabbed = grabPointer(holder);
        }
    }
    // Escape pressed before the drag began does not cancel it.
    (void)getAsyncKeyState(VK_ESCAPE);
    IPoint last = getCursorPos();
    uint32_t lastKeys = dragKeyState();
    HResult result = kDragDropSCancel;
    bool first = true;
    // Input queued when the drag begins (a busy thread may find the whole
    // gesture there) is replayed with the state it was made with: a release
    // queued before a Shift went up drops with Shift. The state of now is
    // read only while nothing is queued.
    auto inputQueued = [] { return !sys().input.empty(); };
    bool replaying = inputQueued();
    bool takeFirst = false; // input is queued: take it before reading any state
    IPoint point = last;
    uint32_t keys = lastKeys;
    for (;;) {
        if (!takeFirst) {
            keys = replaying ? queuedKeyState() : dragKeyState();
            point = replaying ? sys().messagePos : getCursorPos();
            const bool escape = (getAsyncKeyState(VK_ESCAPE) & 0x8001) != 0;
            HResult go = source->queryContinueDrag(escape ? 1 : 0, keys);
            if (go == kDragDropSDrop || go == kDragDropSCancel) {
                result = go;
                break;
            }
            if (first || point != last || keys != lastKeys) {
                track(run, point, keys, true);
                last = point;
                lastKeys = keys;
            }
            first = false;
            if (source->giveFeedback(run.effect) == kDragDropSUseDefaultCursors)
                setCursor(loadSystemCursor(run.effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
        }
        takeFirst = false;
        // The next turn comes with input or after the poll step, never at once.
        Message m;
        if (peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                postQuitMessage(int32_t(m.wParam));
                result = kDragDropSCancel;
                break;
            }
            // The drag has the mouse and the keyboard: their messages are not dispatched.
            if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)) {
                replaying = true;
                continue;
            }
            dispatchMessage(m);
            takeFirst = inputQueued();
            continue;
        }
        if (isTestMode() && nothingPending()) {
            result = kDragDropSCancel; // nothing can come any more
            break;
        }
        waitMessage(kPollStepMs);
        // What came meanwhile is taken before the state of now is read, which may be past it.
        (void)peekMessage(m, nullptr, 0, 0, PM_NOREMOVE);
        takeFirst = inputQueued();
        if (!takeFirst)
            replaying = false;
    }
    // The drop is where, and with the keys, the turn that ended the drag saw.
    if (result == kDragDropSDrop) {
        if (point != last)
            track(run, point, keys, true);
        if (run.target) {
            IDropTarget* t = run.target;
            run.target = nullptr;
            run.targetWindow = nullptr;
            uint32_t dropEffect = run.effect;
            if (run.effect == DROPEFFECT_NONE) {
                t->dragLeave();
            } else if (t->drop(run.data, keys, point, &dropEffect) == kSOk) {
                run.effect = dropEffect & run.allowed;
            } else {
                run.effect = DROPEFFECT_NONE;
            }
            t->release();
        } else if (run.foreign) {
            run.effect = run.effect == DROPEFFECT_NONE ? (xdnd::sourceLeave(), DROPEFFECT_NONE)
                                                       : xdnd::sourceDrop(run.data) & run.allowed;
            run.foreign = false;
        } else {
            run.effect = DROPEFFECT_NONE;
        }
        *effect = run.effect;
    } else {
        leaveTarget(run);
        if (run.foreign)
            xdnd::sourceLeave();
        run.foreign = false;
    }
    xdnd::sourceEnd();
    if (grabbed)
        releasePointerGrab();
    if (holder && getCapture() == holder)
        releaseCapture();
    setCursor(cursorBefore);
    running = nullptr;
    source->release();
    data->release();
    return result;
}

// ---- file lists ---------------------------------------------------------------------------

std::vector<uint8_t> makeDropFiles(const std::vector<std::string>& paths)
{
    std::vector<uint8_t> out(sizeof(DropFilesHeader), 0);
    DropFilesHeader header;
    std::memcpy(out.data(), &header, sizeof header);
    for (const std::string& p : paths) {
        out.insert(out.end(), p.begin(), p.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

std::vector<std::string> readDropFiles(const uint8_t* bytes, size_t size)
{
    std::vector<std::string> names;
    if (!bytes || size < sizeof(DropFilesHeader))
        return names;
    DropFilesHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (header.offset > size)
        return names;
    size_t pos = header.offset;
    if (header.wide) {
        // Two-byte names, as other sources may write them.
        while (pos + 1 < size) {
            std::u16string name;
            while (pos + 1 < size) {
                char16_t c = char16_t(bytes[pos] | bytes[pos + 1] << 8);
                pos += 2;
                if (!c)
                    break;
                name.push_back(c);
            }
            if (name.empty())
                break;
            names.push_back(utf16ToUtf8(name));
        }
        return names;
    }
    while (pos < size) {
        const void* zero = std::memchr(bytes + pos, 0, size - pos);
        const size_t end = zero ? size_t(static_cast<const uint8_t*>(zero) - bytes) : size;
        if (end == pos)
            break; // the closing zero
        std::string_view name(reinterpret_cast<const char*>(bytes + pos), end - pos);
        names.push_back(isValidUtf8(name) ? std::string(name) : repairUtf8(name));
        pos = end + 1;
    }
    return names;
}

uint32_t dragQueryFile(GlobalHandle drop, uint32_t index, std::string* name)
{
    const size_t size = globalSize(drop);
    auto* bytes = static_cast<const uint8_t*>(globalLock(drop));
    if (!bytes)
        return 0;
    std::vector<std::string> names = readDropFiles(bytes, size);
    globalUnlock(drop);
    if (index == 0xFFFFFFFFu)
        return uint32_t(names.size());
    if (index >= names.size())
        return 0;
    if (name)
        *name = names[index];
    return uint32_t(std::min<size_t>(names[index].size(), UINT32_MAX));
}

// ---- URI lists and text -------------------------------------------------------------------

namespace {

std::string hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

} // namespace

std::vector<std::string> parseUriList(std::string_view text)
{
    std::vector<std::string> paths;
    std::string host;
    bool hostKnown = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.size() < 5 || !equalsNoCase(line.substr(0, 5), "file:"))
            continue;
        std::string_view rest = line.substr(5);
        if (rest.substr(0, 2) == "//") {
            rest.remove_prefix(2);
            size_t slash = rest.find('/');
            if (slash == std::string_view::npos)
                continue;
            std::string_view authority = rest.substr(0, slash);
            if (!authority.empty() && !equalsNoCase(authority, "localhost")) {
                if (!hostKnown) {
                    host = hostName();
                    hostKnown = true;
                }
                if (host.empty() || !equalsNoCase(authority, host))
                    continue; // another machine's file
            }
            rest.remove_prefix(slash);
        }
        if (rest.empty() || rest.front() != '/')
            continue;
        // A query or fragment is no part of a file name.
        size_t cut = rest.find_first_of("?#");
        if (cut != std::string_view::npos)
            rest = rest.substr(0, cut);
        std::string path;
        path.reserve(rest.size());
        bool bad = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            char c = rest[i];
            if (c == '%' && i + 2 < rest.size()) {
                int hi = hexDigitValue(rest[i + 1]), lo = hexDigitValue(rest[i + 2]);
                if (hi >= 0 && lo >= 0) {
                    c = char(hi * 16 + lo);
                    i += 2;
                }
            }
            if (c == 0) {
                bad = true; // no file name holds a zero byte
                break;
            }
            path.push_back(c);
        }
        if (bad)
            continue;
        paths.push_back(isValidUtf8(path) ? path : repairUtf8(path));
    }
    return paths;
}

std::string makeUriList(const std::vector<std::string>& paths)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const std::string& p : paths) {
        out += "file://";
        for (unsigned char c : p) {
            if (unreserved(c))
                out.push_back(char(c));
            else {
                out.push_back('%');
                out.push_back(digits[c >> 4]);
                out.push_back(digits[c & 15]);
            }
        }
        out += "\r\n";
    }
    return out;
}

std::string droppedText(const uint8_t* bytes, size_t size)
{
    if (!bytes)
        return {};
    std::string_view text(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size));
    return isValidUtf8(text) ? std::string(text) : repairUtf8(text);
}

} // namespace platform
