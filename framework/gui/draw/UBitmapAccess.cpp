/*
 * Loads an image file into a device-independent bitmap and hands out its size, pixel addresses and
 * the bitmap itself across the interface. loadFile replaces the held bitmap only after a
 * successful read; the other calls work on whatever is held then. The object owns one reference to
 * that bitmap, so addresses it gave out are not kept valid by this object once a later load or its
 * destruction drops that reference.
 */
#include "framework/gui/draw/UBitmapAccess.h"

#include <cstring>
#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/draw/UDIBitmap.h"

UBitmapAccess::~UBitmapAccess()
{
    if (bitmap)
        bitmap->release();
}

tresult UBitmapAccess::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kIID) {
        addRef();
        *object = static_cast<IBitmapAccess*>(this);
        return kResultOk;
    }
    // The base identity is answered with the CmObject side, whose address differs from the
    // IBitmapAccess side, so that repeated queries for it compare equal.
    if (iid == kFUnknownIID) {
        addRef();
        *object = static_cast<CmObject*>(this);
        return kResultOk;
    }
    if (iid == kNullIID)
        return CmObject::queryInterface(iid, object);
    *object = nullptr;
    return kNoInterface;
}

tresult UBitmapAccess::loadFile(IPath* path, int16_t depth)
{
    if (!path)
        return kInvalidArgument;
    // The interface writes up to its own buffer size; a text that does not
    // fit ours is refused rather than cut.
    char text[IPath::kTextBufferSize] = {};
    // A failing getPath is still accepted when it left some text behind; only a failure with an
    // empty buffer ends here.
    if (path->getPath(text) != kResultOk && !text[0])
        return kResultFalse;
    text[sizeof text - 1] = 0;
    if (std::strlen(text) >= kMaxPathText)
        return kResultFalse;
    auto* native = new (std::nothrow) FNPath(text, kPathFile);
    if (!native)
        return kResultFalse;
    auto* read = new (std::nothrow) UDIBitmap(native, depth);
    bool loaded = read && read->hasPixels();
    if (loaded) {
        // The old bitmap goes only now, so a failed load leaves the previous picture in place. The
        // new one has its creation reference plus the one added here; the release below takes the
        // first back and leaves the member's.
        if (bitmap)
            bitmap->release();
        bitmap = read;
        bitmap->addRef();
    }
    if (read)
        read->release();
    native->release();
    return loaded ? kResultOk : kResultFalse;
}

tresult UBitmapAccess::getInfo(BitmapAccessInfo* info)
{
    if (!info)
        return kInvalidArgument;
    // No bitmap is not an error: the caller gets all zeros and kResultOk.
    if (!bitmap) {
        std::memset(info, 0, sizeof *info);
        return kResultOk;
    }
    info->width = bitmap->getWidth();
    info->height = bitmap->getHeight();
    info->depth = int16_t(bitmap->getDepth());
    info->nativeBitmap = uint64_t(reinterpret_cast<uintptr_t>(bitmap->getNativeBitmap()));
    // After the native bitmap: the memory, current again, is what the caller reads and writes.
    info->pixels = uint64_t(reinterpret_cast<uintptr_t>(bitmap->getPixels()));
    info->rowBytes = bitmap->getRowBytes();
    return kResultOk;
}

uint8_t* UBitmapAccess::getRowAddress(int32_t row)
{
    if (!bitmap || row < 0 || row >= bitmap->getHeight())
        return nullptr;
    // Memory starts with the bottom row, so the index is flipped: with height 10, row 0 from the
    // top is memory row 9.
    return bitmap->getMemoryRow(bitmap->getHeight() - row - 1);
}

tresult UBitmapAccess::getBitmap(UDIBitmap** out)
{
    if (!out)
        return kInvalidArgument;
    if (!bitmap)
        return kResultFalse;
    bitmap->addRef();
    *out = bitmap;
    return kResultOk;
}

FUnknown* UBitmapAccess::create()
{
    auto* made = new (std::nothrow) UBitmapAccess;
    return made ? static_cast<IBitmapAccess*>(made) : nullptr;
}

namespace {

void registerBitmapAccess() { registerHostClass(IBitmapAccess::kIID, &UBitmapAccess::create); }
void registerBitmapAccess2() { registerHostClass(IBitmapAccess::kClassId2, &UBitmapAccess::create); }

// One create function serves both class ids; each registration runs through its own init function.
[[maybe_unused]] const char* const bitmapAccessInit = registerInitFunction("UBitmapAccess", &registerBitmapAccess);
[[maybe_unused]] const char* const bitmapAccessInit2 =
    registerInitFunction("UBitmapAccess2", &registerBitmapAccess2);

} // namespace
