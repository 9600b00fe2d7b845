/*
 * Makes mouse cursor objects and decides which handles are live. Standard shapes are built on
 * first request and shared, while cursors made from masks or images are entered in a set that
 * destroyCursor and isCursor consult. Native forms are not created here, only reset to zero.
 */
#include "platform/draw/Cursor.h"

#include <map>
#include <memory>
#include <unordered_set>

namespace platform {

namespace {

constexpr int32_t kSystemIds[] = {IDC_ARROW,   IDC_IBEAM,   IDC_WAIT,    IDC_CROSS, IDC_UPARROW,
                                  IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                                  IDC_NO,      IDC_HAND,    IDC_APPSTARTING, IDC_HELP};

// Never destroyed: cursors may be destroyed by static destructors of other modules.
std::unordered_set<CursorObject*>& made()
{
    static auto* set = new std::unordered_set<CursorObject*>();
    return *set;
}

void (*destroyHook)(CursorHandle) = nullptr;

} // namespace

CursorHandle loadSystemCursor(int32_t id)
{
    static std::map<int32_t, std::unique_ptr<CursorObject>> shared;
    for (int32_t known : kSystemIds)
        if (known == id) {
            std::unique_ptr<CursorObject>& c = shared[id];
            if (!c) {
                c = std::make_unique<CursorObject>();
                c->systemId = id;
            }
            return c.get();
        }
    return nullptr;
}

CursorHandle createCursor(int32_t hotX, int32_t hotY, int32_t width, int32_t height, const uint8_t* andMask,
                          const uint8_t* xorMask)
{
    if (width < 1 || height < 1 || width > 256 || height > 256 || !andMask || !xorMask)
        return nullptr;
    // Rows are padded to 16 bits, so a width of 17 gives (17 + 15) / 16 * 2 = 4 bytes.
    const int32_t rowBytes = (width + 15) / 16 * 2;
    auto* c = new CursorObject();
    c->image.create(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const size_t byte = size_t(y) * size_t(rowBytes) + size_t(x / 8);
            // The high bit is the leftmost pixel: x = 10 reads byte 1 of the row at bit 5.
            const int bit = 7 - x % 8;
            const bool a = andMask[byte] >> bit & 1, xr = xorMask[byte] >> bit & 1;
            Pixel p;
            if (a && !xr)
                p = 0x00000000; // the screen shows through
            else if (!a && xr)
                p = 0xFFFFFFFF;
            else
                p = 0xFF000000; // black, and black where the screen would be inverted
            c->image.at(x, y) = p;
        }
    c->hotSpot = {hotX, hotY};
    made().insert(c);
    return c;
}

CursorHandle createColorCursor(const Bitmap& image, int32_t hotX, int32_t hotY)
{
    if (image.empty() || image.isMonochrome())
        return nullptr;
    auto* c = new CursorObject();
    c->image = image;
    c->hotSpot = {hotX, hotY};
    made().insert(c);
    return c;
}

bool isCursor(CursorHandle cursor)
{
    if (!cursor)
        return false;
    // Compares the pointer without reading through it, so a handle already destroyed can be asked
    // about.
    if (made().count(cursor))
        return true;
    for (int32_t id : kSystemIds)
        if (loadSystemCursor(id) == cursor)
            return true;
    return false;
}

bool destroyCursor(CursorHandle cursor)
{
    if (!cursor || !made().erase(cursor))
        return false;
    // The handle has left the set but the object still exists, so the hook can read its fields,
    // while isCursor already denies it.
    if (destroyHook)
        destroyHook(cursor);
    delete cursor;
    return true;
}

void setCursorDestroyHook(void (*hook)(CursorHandle)) { destroyHook = hook; }

void forgetNativeCursors()
{
    // Ids come from the table, so the result is not null; a shape not yet requested is created
    // here.
    for (int32_t id : kSystemIds)
        loadSystemCursor(id)->native = 0;
    for (CursorObject* c : made())
        c->native = 0;
}

} // namespace platform
