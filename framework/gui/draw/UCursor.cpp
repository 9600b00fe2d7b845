/*
 * Makes cursor objects from system shapes, module resources and cursor files, and shares them by
 * number through a process-wide cache. Names resolve to numbers, numbers to resources, and
 * resource data goes through the same reader as cursor files. Each cache entry holds one reference
 * and each successful lookup adds one for the caller, who must release it. Handles read from a
 * stream by a cursor are destroyed with its last copy, while system and resource handles are
 * shared and not destroyed here.
 */
#include "framework/gui/draw/UCursor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FNFileSystem.h"

namespace {

// The position is the cursor number, so reordering changes which resource a name loads: "wait" is
// number 10 and thus resource 1010.
const char* const kNames[UCursor::kNamedCount] = {
    "arrow",         "thin-cross",      "beam",   "cross",   "pointhand", "movehand",  "size-horizontal",
    "size-vertical", "split-horizontal", "split-vertical", "wait", "pencil", "erasor", "scissor",
    "brush",         "magnifier",       "paint",  "mute",    "speaker",
};

// Indexed by createStandard, so the order is part of its interface.
constexpr int32_t kStandardIds[UCursor::kStandardCount] = {
    platform::IDC_ARROW,    platform::IDC_CROSS,    platform::IDC_NO,      platform::IDC_HELP,
    platform::IDC_IBEAM,    platform::IDC_SIZEWE,   platform::IDC_SIZENS,  platform::IDC_SIZENWSE,
    platform::IDC_SIZENESW, platform::IDC_SIZEALL,  platform::IDC_WAIT,    platform::IDC_ARROW,
};

// ---- the cache: grows by 10 entries at a time --------------------------------------------------

struct Entry
{
    // A cursor number when the module is null, otherwise a resource id within that module.
    int32_t key;
    platform::ModuleHandle module;
    UCursor* cursor;
};

struct Cache
{
    Entry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    // Cursors still held when no application's shut-down gave them back stay
    // with the ending process: releasing them here could reach a display that
    // is already closed.
    ~Cache()
    {
        if (count == 0)
            delete[] entries;
    }
};

Cache& cache()
{
    static Cache c;
    return c;
}

constexpr int32_t kGrowth = 10;

// The pointer is valid only until append or replace moves the entries.
Entry* findEntry(int32_t key, platform::ModuleHandle module)
{
    Cache& c = cache();
    for (int32_t i = 0; i < c.count; ++i)
        if (c.entries[i].key == key && c.entries[i].module == module)
            return &c.entries[i];
    return nullptr;
}

// Keeps the creator's reference; false when the cache cannot grow.
bool append(int32_t key, platform::ModuleHandle module, UCursor* cursor)
{
    Cache& c = cache();
    if (c.count == c.capacity) {
        // The new array is allocated before the old one is touched, so on failure the cache stays
        // intact and the reference remains the caller's to release.
        auto* grown = new (std::nothrow) Entry[size_t(c.capacity + kGrowth)];
        if (!grown)
            return false;
        std::copy(c.entries, c.entries + c.count, grown);
        delete[] c.entries;
        c.entries = grown;
        c.capacity += kGrowth;
    }
    c.entries[c.count++] = {key, module, cursor};
    return true;
}

template <typename Make>
UCursor* cached(int32_t key, platform::ModuleHandle module, Make make)
{
    if (Entry* e = findEntry(key, module)) {
        e->cursor->addRef();
        return e->cursor;
    }
    UCursor* cursor = make();
    cursor->addRef(); // the caller's; the cache keeps the creator's
    // An uncached cursor has no use for the second reference; dropping it leaves the caller with
    // the single one it expects.
    if (!append(key, module, cursor))
        cursor->release();
    return cursor;
}

bool releaseCache()
{
    UCursor::releaseAll();
    return true;
}

// Its constructor does the registering and nothing refers to the object by name, hence the
// attribute.
[[maybe_unused]] FTerminator cursorTerminator(&releaseCache, "UCursor");

// Resource cursors are shared for the process, as the system shares loaded ones.
platform::CursorHandle loadResourceCursor(const UResourceRef& resource)
{
    const platform::EmbeddedResource* r = resource.loadCursor();
    if (!r)
        return nullptr;
    // Kept for the life of the process, like the system's shared cursors.
    static auto* loaded = new std::map<const platform::EmbeddedResource*, platform::CursorHandle>();
    // Keyed by the resource's address, so all cursors of one resource share a handle. A resource
    // that could not be read is remembered as null and not read again.
    auto it = loaded->find(r);
    if (it != loaded->end())
        return it->second;
    UResourceStream stream(r->data, int32_t(r->size));
    platform::CursorHandle made = nullptr;
    platform::CursorHandle handle = UCursor::readCursorFile(stream, &made);
    (*loaded)[r] = handle;
    return handle;
}

std::shared_ptr<platform::CursorObject> own(platform::CursorHandle handle)
{
    // Without this, a null handle would still get a control block and reach destroyCursor.
    if (!handle)
        return nullptr;
    return std::shared_ptr<platform::CursorObject>(handle, [](platform::CursorObject* c) {
        platform::destroyCursor(c);
    });
}

} // namespace

UCursor::UCursor() : resource(0, -1, nullptr) {}

UCursor::UCursor(int32_t resourceId, platform::ModuleHandle module) : resource(UResourceRef::kCursor, resourceId, module)
{
    handle = loadResourceCursor(resource);
}

UCursor::UCursor(int32_t number) : resource(0, -1, nullptr)
{
    if (number == 0) {
        handle = platform::loadSystemCursor(platform::IDC_ARROW);
        return;
    }
    resource = UResourceRef(UResourceRef::kCursor, number + kResourceBase, nullptr);
    handle = loadResourceCursor(resource);
}

UCursor::UCursor(FStream& stream) : resource(0, -1, nullptr)
{
    platform::CursorHandle made = nullptr;
    handle = readCursorFile(stream, &made);
    // readCursorFile leaves made null when it falls back to the system arrow, so the shared arrow
    // is used as the handle but never owned.
    owned = own(made);
}

UCursor::UCursor(const UCursor& other)
    : CmObject(), handle(other.handle), owned(other.owned), resource(other.resource)
{
}

UCursor::~UCursor() { resource.unload(); }

// An index out of range still gives an object, with a null handle; null itself means that the
// allocation failed.
UCursor* UCursor::createStandard(int32_t index)
{
    auto* c = new (std::nothrow) UCursor();
    if (c && index >= 0 && index < kStandardCount)
        c->handle = platform::loadSystemCursor(kStandardIds[index]);
    return c;
}

UCursor* UCursor::createFromStream(FStream& stream) { return new (std::nothrow) UCursor(stream); }

UCursor* UCursor::createFromFile(FPath* path)
{
    FNFileSystem* fs = FNFileSystem::instance();
    int32_t error = 0;
    FStream* stream = path ? fs->openStream(path, 5, &error) : nullptr;
    if (!stream)
        return nullptr;
    // The constructor reads all it needs, so the stream can be closed at once. A file that opens
    // but is no valid cursor gives an object with a null handle.
    UCursor* cursor = createFromStream(*stream);
    fs->closeStream(stream);
    return cursor;
}

// ---- cache ---------------------------------------------------------------------------------------

UCursor* UCursor::get(int32_t number)
{
    return cached(number, nullptr, [number] { return new UCursor(number); });
}

UCursor* UCursor::getFromModule(int32_t id, platform::ModuleHandle module)
{
    return cached(id, module, [id, module] { return new UCursor(id, module); });
}

int32_t UCursor::numberFromName(const char* name)
{
    for (int32_t i = 0; name && i < kNamedCount; ++i)
        if (std::strcmp(name, kNames[i]) == 0)
            return i;
    return -1;
}

const char* UCursor::nameFromNumber(int32_t number)
{
    return number >= 0 && number < kNamedCount ? kNames[number] : nullptr;
}

UCursor* UCursor::getNamed(const char* name)
{
    const int32_t number = numberFromName(name);
    return number < 0 ? nullptr : get(number);
}

// A null cursor only removes the entry, and the next get makes the default again. The old
// reference is released before the new one is taken, so a caller passing the cursor already cached
// must hold its own reference.
void UCursor::replace(int32_t number, UCursor* cursor)
{
    Cache& c = cache();
    if (Entry* e = findEntry(number, nullptr)) {
        UCursor* old = e->cursor;
        // Closes the gap by moving later entries down one place. Afterwards e no longer refers to
        // the removed entry, which is why its cursor was fetched first.
        std::copy(e + 1, c.entries + c.count, e);
        --c.count;
        if (old)
            old->release();
    }
    if (!cursor)
        return;
    cursor->addRef();
    if (!append(number, nullptr, cursor))
        cursor->release();
}

void UCursor::releaseAll()
{
    Cache& c = cache();
    for (int32_t i = 0; i < c.count; ++i)
        if (UCursor* cursor = c.entries[i].cursor) {
            // Cleared before the release, so the cache does not point to a cursor that may just
            // have been destroyed.
            c.entries[i].cursor = nullptr;
            cursor->release();
        }
    // The entries stay; with no cursor behind them they are dropped so a
    // later lookup makes a new one.
    c.count = 0;
}

int32_t UCursor::getCacheCapacity() { return cache().capacity; }
int32_t UCursor::getCacheCount() { return cache().count; }

// ---- cursor files --------------------------------------------------------------------------------

platform::CursorHandle UCursor::readCursorFile(FStream& stream, platform::CursorHandle* owned)
{
    if (owned)
        *owned = nullptr;
    stream.setByteOrder(0);
    // Sizes and offsets count from the current position, so the cursor data may start in the
    // middle of a stream.
    const int64_t start = stream.tell();
    const int64_t end = stream.seek(0, FStream::kSeekEnd);
    if (start < 0 || end < start || stream.seek(start, FStream::kSeekSet) != start)
        return nullptr;
    const int64_t fileSize = end - start;
    uint16_t reserved = 0, type = 0, count = 0;
    if (!stream.readUInt16(&reserved) || !stream.readUInt16(&type) || !stream.readUInt16(&count))
        return nullptr;
    // Type 2 marks a cursor file; icon files share the layout but use type 1.
    if (reserved != 0 || type != 2)
        return nullptr;
    // The directory must lie inside the file.
    if (6 + 16 * int64_t(count) > fileSize)
        return nullptr;
    bool found = false;
    uint16_t hotX = 0, hotY = 0;
    uint32_t offset = 0;
    // Stopping at the first match leaves the hot spot and offset of that entry in the variables.
    for (uint16_t i = 0; i < count && !found; ++i) {
        uint8_t width = 0, height = 0, colors = 0, pad = 0;
        uint32_t size = 0;
        if (!stream.readUChar8(&width) || !stream.readUChar8(&height) || !stream.readUChar8(&colors) ||
            !stream.readUChar8(&pad) || !stream.readUInt16(&hotX) || !stream.readUInt16(&hotY) ||
            !stream.readUInt32(&size) || !stream.readUInt32(&offset))
            return nullptr;
        found = width == 32 && height == 32;
    }
    if (!found)
        return platform::loadSystemCursor(platform::IDC_ARROW);
    // Header (40 bytes) and the two-colour palette are skipped; both masks must be there.
    constexpr int64_t kSkip = 48, kMask = 128;
    // Each mask has 32 x 32 bits, or 128 bytes. With one entry the image can start at offset 22,
    // so the file needs 22 + 48 + 256 = 326 bytes. The 64-bit sum keeps a huge offset from
    // wrapping past the check.
    if (int64_t(offset) + kSkip + 2 * kMask > fileSize)
        return nullptr;
    if (stream.seek(start + int64_t(offset) + kSkip, FStream::kSeekSet) < 0)
        return nullptr;
    uint8_t xorMask[kMask], andMask[kMask];
    if (stream.read(xorMask, kMask) != kMask || stream.read(andMask, kMask) != kMask)
        return nullptr;
    // Stored bottom row first.
    for (int32_t row = 0; row < 16; ++row) {
        // A row is 4 bytes, so row 0 trades places with bytes 124 to 127. Sixteen steps suffice;
        // going through all 32 rows would swap everything back.
        std::swap_ranges(xorMask + row * 4, xorMask + row * 4 + 4, xorMask + (31 - row) * 4);
        std::swap_ranges(andMask + row * 4, andMask + row * 4 + 4, andMask + (31 - row) * 4);
    }
    // The file holds the XOR mask first, but createCursor takes the AND mask first.
    platform::CursorHandle made = platform::createCursor(hotX, hotY, 32, 32, andMask, xorMask);
    if (owned)
        *owned = made;
    return made;
}
