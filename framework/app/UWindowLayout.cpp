/*
 * Captures the open top-level windows as a list of states plus a stacking order, puts such an
 * arrangement back on screen, and reads and writes it as attributes or as a versioned binary form.
 * Capture asks the window manager for the factory of each window in the panel and document planes
 * and lets that factory fill the state; restore goes the other way, from factory id to factory to
 * window. Both address states by position, so the z-order list holds indexes, not windows. A
 * restore runs with the manager's restoring mark set, and a second one asked meanwhile is refused.
 * Only a layout with the captured flag can be restored as a whole.
 */
#include "framework/app/UWindowLayout.h"


#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "framework/app/UWindowManager.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"

CM_REGISTER_CLASS(UWindowState);
CM_REGISTER_CLASS(UWindowLayout);

namespace {

// A text of a layout is a name: longer ones are damage.
constexpr int32_t kMaxStringSize = 0x10000;

// Null without a desktop, so callers work during startup and teardown by testing the result.
UWindowPlane* plane(int32_t index)
{
    UDesktop* desktop = UDesktop::getInstance();
    return desktop ? desktop->getPlane(index) : nullptr;
}

bool planeContains(int32_t index, UWindow* window)
{
    UWindowPlane* p = plane(index);
    if (!p)
        return false;
    const std::vector<UView*>& views = p->getSubViews();
    return std::find(views.begin(), views.end(), window) != views.end();
}

bool inLayoutPlanes(UWindow* window)
{
    return planeContains(UDesktop::kPanelPlane, window) || planeContains(UDesktop::kDocPlane, window);
}

// The windows of the panel plane, then of the document plane, each front to back.
std::vector<UWindow*> layoutPlaneWindows()
{
    // The windows are gathered into a list of their own, so a caller may close or open windows
    // while walking it. The pointers carry no reference; restore adds its own where a window has
    // to outlive a step.
    std::vector<UWindow*> out;
    for (int32_t index : {int32_t(UDesktop::kPanelPlane), int32_t(UDesktop::kDocPlane)})
        if (UWindowPlane* p = plane(index))
            for (UView* v : p->getSubViews())
                out.push_back(static_cast<UWindow*>(v));
    return out;
}

// A null parent counts as the desktop: in both cases no captured window has to exist first.
bool isDesktopWindow(UWindow* window) { return !window || window->isDesktop(); }

} // namespace

// ---- strings and lists of the binary forms ----

bool writeLayoutString(FStream& stream, const FString& text)
{
    // The terminator is written and counted, so "Main" becomes the size 5 followed by five bytes,
    // and an empty text the size 1 and one zero byte.
    const int32_t length = int32_t(text.length());
    return stream.writeInt32(length + 1) && stream.write(text.text(), length + 1) == length + 1;
}

bool readLayoutString(FStream& stream, FString& out)
{
    int32_t size = 0;
    // The size is checked before the buffer is made, so a damaged value cannot ask for a huge
    // allocation. Size 0 is accepted and gives an empty text.
    if (!stream.readInt32(&size) || size < 0 || size > kMaxStringSize)
        return false;
    std::string bytes(size_t(size), '\0');
    if (size > 0 && stream.read(bytes.data(), size) != size)
        return false;
    // Cuts the text at its first zero byte. The string keeps a terminator of its own behind the
    // stored bytes, so the scan ends even when the stored text has none.
    bytes.resize(std::strlen(bytes.c_str()));
    out.assign(bytes.c_str());
    return true;
}

bool writeLayoutList(FArchive& archive, const CmLinkedList& list)
{
    FStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(0) || !stream->writeInt32(list.count()))
        return false;
    for (int32_t i = 0; i < list.count(); ++i)
        if (!static_cast<UWindowLayout*>(list.at(i))->save(archive))
            return false;
    return true;
}

bool readLayoutList(FArchive& archive, CmLinkedList& list)
{
    FStream* stream = archive.getStream();
    int32_t marker = 0, count = 0;
    if (!stream || !stream->readInt32(&marker))
        return false;
    // With the marker -1 nothing more belongs to the list, not even a count; the list stays as the
    // caller passed it and the read counts as a success.
    if (marker == -1)
        return true;
    if (!stream->readInt32(&count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        auto* layout = new (std::nothrow) UWindowLayout();
        if (!layout)
            return false;
        // A layout that cannot be read ends the loop but not the function: the layouts before it
        // stay in the list and the result is still true. Only a missing stream, an unreadable
        // header or a failed allocation gives false.
        if (!layout->load(archive)) {
            layout->release();
            break;
        }
        if (!list.append(layout))
            layout->release();
    }
    return true;
}

// ---- UWindowState ----

UWindowState::UWindowState(const char* id, FAttributes* a) : factoryId(id ? id : ""), attributes(a) {}

// The copy gets an attribute object of its own instead of a second reference to the same one. If
// that allocation fails the copy has no attributes and openWindow returns null for it.
UWindowState::UWindowState(const UWindowState& other)
    : CmObject(other), factoryId(other.factoryId),
      attributes(other.attributes ? new (std::nothrow) FAttributes(*other.attributes) : nullptr)
{
}

UWindowState::~UWindowState()
{
    if (attributes)
        attributes->release();
}

bool UWindowState::getRect(URect& out, FString& idOut) const
{
    // The id is handed out before any test, so the caller gets it even when the result is false.
    idOut = factoryId;
    if (!attributes)
        return false;
    uint32_t minimized = 0;
    if (attributes->getUInt32("Minimized", minimized) && minimized != 0)
        return false;
    auto* position = static_cast<UPoint*>(attributes->getObject("Position", "UPoint"));
    if (!position)
        return false;
    auto* size = static_cast<UPoint*>(attributes->getObject("Size", "UPoint"));
    // A state without "Size" still yields a rectangle, 10 by 10 at its position, which is enough
    // for callers that only move the window.
    const int32_t width = size ? size->x : 10, height = size ? size->y : 10;
    // Stored geometry is outside input: an edge past the coordinate range
    // stops at its end, and the position (all a restore moves by) stays.
    const auto edge = [](int32_t start, int32_t extent) {
        // The sum is formed in 64 bits, then clamped: a left edge of 2147483600 with a width of
        // 100 gives a right edge of 2147483647 instead of overflowing.
        return int32_t(std::clamp<int64_t>(int64_t(start) + extent, INT32_MIN, INT32_MAX));
    };
    out = URect(position->x, position->y, edge(position->x, width), edge(position->y, height));
    position->release();
    if (size)
        size->release();
    return true;
}

// Reads the factory id and a block of raw bytes, not attributes. A fresh state filled this way
// therefore has no rectangle for getRect and nothing for openWindow to work from.
bool UWindowState::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    int32_t length = 0;
    if (!stream || !readLayoutString(*stream, factoryId) || !stream->readInt32(&length) || length < 0 ||
        length > kMaxRawSize)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (length > 0 && stream->read(bytes.data(), length) != length)
        return false;
    rawData.setSize(0);
    if (length > 0 && rawData.write(bytes.data(), length) != length)
        return false;
    // Writing left the position at the end; rewinding lets the next reader start at the first
    // byte.
    rawData.seek(0, FStreamer::kSeekSet);
    return true;
}

bool UWindowState::storeAttributes(FAttributes& a)
{
    a.setFString("Factory ID", factoryId);
    // The state is stored as a copy, so later changes to the stored set do not reach this object's
    // own attribute object. A state without attributes simply has no "State" entry.
    if (attributes)
        if (auto* copy = new (std::nothrow) FAttributes(*attributes))
            a.setObject("State", copy, true);
    return true;
}

bool UWindowState::restoreAttributes(FAttributes& a)
{
    FString id;
    if (a.getFString("Factory ID", id))
        factoryId = id;
    FAttributes* state = a.getAttributes("State");
    // The new set is referenced before the old one is released, which keeps it alive even if both
    // are the same object. Without a "State" entry the old attributes are dropped and none remain,
    // while a missing factory id leaves the present one.
    if (state)
        state->addRef();
    if (attributes)
        attributes->release();
    attributes = state;
    return true;
}

UWindow* UWindowState::openWindow(CmObject* context)
{
    UWindowManager* manager = UWindowManager::instance();
    UWindowFactory* factory = manager ? manager->findFactory(factoryId.text()) : nullptr;
    if (!factory || !attributes)
        return nullptr;
    // Reading attributes moves their list cursors. Rewinding them first lets the same state be
    // opened again on every later restore.
    attributes->resetAllCursors();
    return factory->restoreWindow(*attributes, context);
}

// ---- UWindowLayout ----

UWindowLayout::UWindowLayout() { states.setOwnership(CmContainer::kOwned); }

UWindowLayout::UWindowLayout(const FString& n, int16_t f) : name(n), flags(f)
{
    states.setOwnership(CmContainer::kOwned);
}

// The flags are masked, so any bit besides the three named ones is not carried over. The states
// are cloned, which lets the copy be changed or recaptured without touching the source.
UWindowLayout::UWindowLayout(const UWindowLayout& other)
    : CmObject(other), id(other.id), name(other.name), zOrder(other.zOrder),
      flags(int16_t(other.flags & (kCaptured | kWorkspace | kLocked))), screenWidth(other.screenWidth),
      screenHeight(other.screenHeight)
{
    states.setOwnership(CmContainer::kOwned);
    for (int32_t i = 0; i < other.states.count(); ++i)
        if (CmObject* copy = other.states.at(i)->clone())
            if (!states.append(copy))
                copy->release();
}

UWindowLayout::~UWindowLayout() = default;

// Any index may be passed; one outside the list gives null.
UWindowState* UWindowLayout::getState(int32_t index) const
{
    return index >= 0 && index < states.count() ? static_cast<UWindowState*>(states.at(index)) : nullptr;
}

// The caller's reference is used up in either case: the list has it on success, and it is released
// on failure. Callers must not release the state after a false result.
bool UWindowLayout::addState(UWindowState* state)
{
    if (state && states.append(state))
        return true;
    if (state)
        state->release();
    return false;
}

bool UWindowLayout::getStateRect(int32_t index, URect& out, FString& idOut) const
{
    // For an index without a state idOut stays untouched; for a state without a usable rectangle
    // it is still filled.
    UWindowState* state = getState(index);
    return state && state->getRect(out, idOut);
}

// ---- capture and restore ----

bool UWindowLayout::capture(CmObject* context)
{
    UWindowManager* manager = UWindowManager::instance();
    // The screen size is recorded only while the manager's switch is on. Otherwise the earlier
    // values stay, and a new layout keeps 0 by 0, which makes restore skip all scaling.
    if (manager->isRecordingScreenSize())
        if (UDesktop* desktop = UDesktop::getInstance()) {
            const URect& screen = desktop->getScreenRect();
            screenWidth = screen.getWidth();
            screenHeight = screen.getHeight();
        }
    states.removeAll();
    // Set even if no window ends up stored: an empty arrangement is still one that restore
    // accepts.
    flags |= kCaptured;

    struct Pair
    {
        UWindow* window;
        UWindowFactory* factory;
    };
    // Two orders are needed. The first list keeps the windows front to back for the z-order, while
    // the pairs are rearranged below into the order in which the windows must be made again.
    std::vector<UWindow*> windows;
    std::vector<Pair> pairs;
    for (UWindow* window : layoutPlaneWindows())
        if (UWindowFactory* factory = manager->findFactoryOfWindow(window)) {
            windows.push_back(window);
            pairs.push_back({window, factory});
        }
    // Parents first: a window whose parent was captured too comes after it.
    // Each move puts a child behind its parent, so the scan ends; a ring of
    // parents (which the window tree never makes) is cut after one round per pair.
    for (size_t rounds = 0; rounds <= pairs.size() * pairs.size(); ++rounds) {
        bool moved = false;
        // The scan starts over after each move because erasing shifts the indexes. With child, A,
        // parent the child is moved to the end, giving A, parent, child; the next round moves
        // nothing and stops.
        for (size_t i = 0; i < pairs.size() && !moved; ++i) {
            UWindow* parent = pairs[i].window->getParentWindow();
            if (isDesktopWindow(parent))
                continue;
            for (size_t j = i + 1; j < pairs.size(); ++j)
                if (pairs[j].window == parent) {
                    Pair p = pairs[i];
                    pairs.erase(pairs.begin() + ptrdiff_t(i));
                    pairs.push_back(p);
                    moved = true;
                    break;
                }
        }
        if (!moved)
            break;
    }

    // Grows in step with the states, so a window's index here is also the index of its state.
    std::vector<UWindow*> stored;
    for (const Pair& p : pairs) {
        const char* factoryId = p.factory->getFactoryId();
        if (!factoryId)
            continue;
        auto* attributes = new (std::nothrow) FAttributes();
        if (!attributes)
            continue;
        auto* state = new (std::nothrow) UWindowState(factoryId, attributes);
        if (!state) {
            // No state exists to take over the attributes, so their reference is dropped here.
            attributes->release();
            continue;
        }
        // A factory that declines to save drops its window from the layout. Releasing the state
        // also frees the attributes it took over.
        if (!p.factory->saveWindowState(p.window, *attributes, context))
            state->release();
        else if (addState(state))
            stored.push_back(p.window);
    }

    // Translates the stacking order into state indexes. With B in front of A on screen but A
    // stored first, the list becomes 1, 0. Windows that were not stored leave no entry.
    zOrder.clear();
    for (UWindow* window : windows) {
        auto it = std::find(stored.begin(), stored.end(), window);
        if (it != stored.end())
            zOrder.push_back(int32_t(it - stored.begin()));
    }
    return true;
}

void UWindowLayout::scaleWindow(UWindow* window, UWindowState* state, double scaleX, double scaleY)
{
    if (!window || !state)
        return;
    URect r;
    FString id;
    // The position comes from the stored state, but the size below from the window as it now
    // stands. A stored left edge of 1000 at a factor of 0.5 becomes 500; fractions are cut off.
    // Without a stored rectangle the window is not moved.
    if (state->getRect(r, id))
        window->setFrame(UPoint(int32_t(r.left * scaleX), int32_t(r.top * scaleY)));
    if (window->getStyle() & UWindow::kSizable)
        window->setWindowSize(UPoint(int32_t(window->getWidth() * scaleX), int32_t(window->getHeight() * scaleY)));
}

bool UWindowLayout::restore(CmObject* context)
{
    if (!(flags & kCaptured))
        return false;
    UWindowManager* manager = UWindowManager::instance();
    // The manager's notes belong to one restore: one asked from inside a
    // factory while windows open would apply a layout half way through another.
    if (manager->isRestoring())
        return false;

    double scaleX = 0, scaleY = 0;
    bool scaling = false;
    if (screenWidth > 0 && screenHeight > 0)
        if (UDesktop* desktop = UDesktop::getInstance()) {
            const URect& screen = desktop->getScreenRect();
            // Scaling starts as soon as the screen is smaller in one direction, and then applies
            // to both. A layout taken at 2000 by 1000 and restored at 1000 by 1500 gets the
            // factors 0.5 and 1.5. On a screen at least as large in both directions stored
            // coordinates are used unchanged.
            if (screen.getWidth() < screenWidth || screen.getHeight() < screenHeight) {
                scaling = true;
                scaleX = double(screen.getWidth()) / double(screenWidth);
                scaleY = double(screen.getHeight()) / double(screenHeight);
            }
        }

    // The window noted for reuse is no candidate, so it is neither taken out of its maximized
    // state here nor closed below.
    UWindow* reused = manager->getReusedWindow();
    std::vector<UWindow*> candidates;
    for (UWindow* window : layoutPlaneWindows()) {
        if (window == reused)
            continue;
        UWindowFactory* factory = manager->findFactoryOfWindow(window);
        // Windows without a factory, or which their factory does not count as part of the layout,
        // are left alone by the whole restore.
        if (factory && factory->isLayoutWindow(window, context)) {
            window->addRef(); // until the restore is done: a factory may close it meanwhile
            candidates.push_back(window);
            if (window->isMaximized())
                window->setMaximized(false);
        }
    }

    // So do the opened windows.
    std::vector<UWindow*> opened;
    UWindow* maximized = nullptr;
    // From here until the mark is cleared, restore and restoreWindow refuse to start, so every
    // path between must reach the clearing call.
    manager->setRestoring(true);
    for (int32_t i = 0; i < states.count(); ++i) {
        auto* state = static_cast<UWindowState*>(states.at(i));
        UWindow* window = manager->takeReusedWindow(state);
        if (!window)
            window = state->openWindow(context);
        else
            window->release(); // the note's reference; the window is still in its plane
        if (!window)
            continue;
        if (scaling)
            scaleWindow(window, state, scaleX, scaleY);
        // If several windows come back maximized, the last one in state order is the one maximized
        // at the end.
        if (window->isMaximized())
            maximized = window;
        window->addRef();
        opened.push_back(window);
        // A factory may answer with a window that was already open. It then leaves the candidates,
        // so it is not closed, and the candidate's reference goes while the one for the opened
        // list stays.
        auto kept = std::find(candidates.begin(), candidates.end(), window);
        if (kept != candidates.end()) {
            candidates.erase(kept);
            window->release();
        }
    }
    // What remains was open before but came back for no state. The plane test skips windows that
    // have been closed in the meantime; the reference is dropped either way.
    for (UWindow* window : candidates) {
        if (inLayoutPlanes(window))
            window->close();
        window->release();
    }

    std::vector<UWindow*> docs, panels;
    // Minimized windows take no part in stacking or activation. Panels and other windows are
    // sorted apart because they live in different planes.
    auto sort = [&](UWindow* window) {
        if (window->isMinimized())
            return;
        (window->isTypeOf("UPanel") ? panels : docs).push_back(window);
    };
    // Without a stored z-order the windows are taken in state order. Otherwise positions outside
    // the opened windows are ignored, since they may come from a file.
    if (zOrder.empty())
        for (UWindow* window : opened)
            sort(window);
    else
        for (int32_t position : zOrder)
            if (position >= 0 && position < int32_t(opened.size()))
                sort(opened[size_t(position)]);

    if (!maximized) {
        // Going backwards makes the first entry end up in front: for A, B, C the calls go to C, B,
        // A. The plane test leaves out windows that are no longer there.
        for (auto it = docs.rbegin(); it != docs.rend(); ++it)
            if (planeContains(UDesktop::kDocPlane, *it))
                (*it)->toFront();
        for (auto it = panels.rbegin(); it != panels.rend(); ++it)
            if (planeContains(UDesktop::kPanelPlane, *it))
                (*it)->toFront();
    }
    manager->setRestoring(false);

    // Activation and maximizing come after the restoring mark is cleared. Without a maximized
    // window just the first document window becomes active; with one, that window is brought
    // forward and maximized instead.
    if (!maximized) {
        for (size_t i = 0; i < docs.size(); ++i)
            docs[i]->setActiveState(i == 0);
    } else {
        if (planeContains(UDesktop::kDocPlane, maximized))
            plane(UDesktop::kDocPlane)->bringViewToFront(maximized);
        maximized->setMaximized(true);
    }
    for (UWindow* window : opened)
        window->release();
    return true;
}

bool UWindowLayout::restoreWindow(CmObject* context, UWindow* window)
{
    UWindowManager* manager = UWindowManager::instance();
    UWindowFactory* factory = manager->findFactoryOfWindow(window);
    if (!factory || manager->isRestoring())
        return false;
    const char* factoryId = factory->getFactoryId();
    UWindowState* found = nullptr;
    for (int32_t i = 0; factoryId && i < states.count() && !found; ++i) {
        auto* state = static_cast<UWindowState*>(states.at(i));
        // The first state with the factory's id wins, so several windows of one factory all get
        // the same placement from here.
        if (state->getFactoryId().compare(factoryId) == 0)
            found = state;
    }
    if (!found)
        return false;
    // The note ties the window to this state before the factory runs. Success means that the
    // factory handed back this very window, not merely that some window was opened.
    manager->setReused(window, found);
    manager->setRestoring(true);
    UWindow* back = found->openWindow(context);
    if (back && !back->isMinimized())
        back->toFront();
    manager->setRestoring(false);
    return back && back == window;
}

// ---- stored forms ----

bool UWindowLayout::storeAttributes(FAttributes& a)
{
    a.setFString("Name", name);
    for (int32_t i = 0; i < states.count(); ++i)
        a.storeToSubList("Window States", states.at(i));
    for (int32_t position : zOrder)
        a.appendInt("Z-Order", position);
    // Sizes of 0 and a cleared lock are left out; restoreAttributes reads a missing entry as
    // exactly these values.
    if (screenWidth > 0)
        a.setInt("ScreenWidth", screenWidth);
    if (screenHeight > 0)
        a.setInt("ScreenHeight", screenHeight);
    if (flags & kLocked)
        a.setInt("Locked", 1);
    a.setInt("ID", id);
    return true;
}

bool UWindowLayout::restoreAttributes(FAttributes& a)
{
    // This form has no entry for the captured flag, so every layout read from attributes counts as
    // restorable.
    flags |= kCaptured;
    FString text;
    if (a.getFString("Name", text))
        name = text;
    a.resetListCursor("Window States");
    while (FAttributes* set = a.nextFromSubList("Window States")) {
        auto* state = new (std::nothrow) UWindowState();
        if (state) {
            state->restoreAttributes(*set);
            addState(state);
        }
        // Each set from the list comes with a reference that is released here, also when no state
        // could be made for it.
        set->release();
        if (!state)
            break;
    }
    a.resetListCursor("Z-Order");
    int32_t position = 0;
    while (a.nextInt("Z-Order", position))
        zOrder.push_back(position);
    if (!a.getInt32("ScreenWidth", screenWidth))
        screenWidth = 0;
    if (!a.getInt32("ScreenHeight", screenHeight))
        screenHeight = 0;
    int32_t locked = 0;
    // A missing "Locked" entry clears the flag rather than keeping it, whereas a missing "ID"
    // below leaves the id unchanged.
    setFlag(kLocked, a.getInt32("Locked", locked) && locked > 0);
    a.getInt32("ID", id);
    return true;
}

// The order of the writes is the format: version, name, states, z-order, flags, screen size. Load
// reads in the same order, so a new field needs a new version and a matching branch there. The id
// is not part of this form.
bool UWindowLayout::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(kVersion) || !writeLayoutString(*stream, name) ||
        !stream->writeInt32(states.count()))
        return false;
    for (int32_t i = 0; i < states.count(); ++i) {
        FAttributes set;
        states.at(i)->storeAttributes(set);
        if (!set.save(archive))
            return false;
    }
    if (!stream->writeInt32(int32_t(zOrder.size())))
        return false;
    for (int32_t position : zOrder)
        if (!stream->writeInt32(position))
            return false;
    return stream->writeInt16(flags) && stream->writeInt32(screenWidth) && stream->writeInt32(screenHeight);
}

bool UWindowLayout::load(FArchive& archive)
{
    // Older versions end earlier: 0 after the states, 1 after the z-order, 2 to 4 after the flags,
    // while 5 adds the screen size. On failure the states read so far remain in the layout.
    states.removeAll();
    FStream* stream = archive.getStream();
    int32_t version = 0;
    if (!stream || !stream->readInt32(&version))
        return false;
    int16_t byteOrder = 0;
    // Only version 3 carries a byte order; for the other raw versions it stays 0.
    if (version == 3 && !stream->readInt16(&byteOrder))
        return false;
    int32_t count = 0;
    if (!readLayoutString(*stream, name) || !stream->readInt32(&count) || count < 0 || count >= kMaxStates)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        auto* state = new (std::nothrow) UWindowState();
        if (!state)
            return false;
        bool read = false;
        // Before version 4 a state is a block of raw bytes; from 4 on it is an attribute set, read
        // by the same code as the settings form.
        if (version < 4) {
            read = state->load(archive);
            state->setRawByteOrder(byteOrder);
        } else {
            FAttributes set;
            read = set.load(archive) && state->restoreAttributes(set);
        }
        if (!read) {
            state->release();
            return false;
        }
        addState(state);
    }
    if (version == 0)
        return true;
    int32_t entries = 0;
    // The z-order can have at most one entry per state, so three states allow up to three entries.
    // The positions themselves are not checked here but when restore uses them.
    if (!stream->readInt32(&entries) || entries < 0 || entries > count)
        return false;
    zOrder.clear();
    for (int32_t i = 0; i < entries; ++i) {
        int32_t position = 0;
        if (!stream->readInt32(&position))
            return false;
        zOrder.push_back(position);
    }
    if (version == 1) {
        // Version 1 stores no flags, so the captured flag is set by hand to make the layout
        // restorable.
        flags |= kCaptured;
        return true;
    }
    if (!stream->readInt16(&flags))
        return false;
    if (version >= 5)
        return stream->readInt32(&screenWidth) && stream->readInt32(&screenHeight);
    return true;
}
