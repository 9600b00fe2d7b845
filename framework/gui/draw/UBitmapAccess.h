#pragma once
// Lets other components read an image file into a device-independent bitmap
// and reach its pixels through an interface. Registered in the host-class
// registry under two class ids; nothing in the system makes one itself.

#include <cstdint>

#include "framework/core/CmObject.h"

class IPath;
class UDIBitmap;

// What getInfo writes: 40 bytes, little-endian.
struct BitmapAccessInfo
{
    int32_t width;
    int32_t height;
    int16_t depth;
    uint8_t notWritten1[6];
    uint64_t nativeBitmap;
    uint64_t pixels; // the bottom row first
    int32_t rowBytes;
    uint8_t notWritten2[4];
};
static_assert(sizeof(BitmapAccessInfo) == 40);

// Slot order is fixed and there is no virtual destructor, so the table
// matches across modules.
class IBitmapAccess : public FUnknown
{
public:
    static constexpr FUID kIID{0x09DBE9EC, 0x892B4721, 0x908E53D0, 0x941493DF};
    static constexpr FUID kClassId2{0x69D88FB6, 0xBF9E4275, 0xBDEDF5FC, 0x15555752};

    // 0 when a picture was loaded, 1 when not; kInvalidArgument without path.
    virtual tresult loadFile(IPath* path, int16_t depth) = 0;
    virtual tresult reserved() = 0;
    virtual tresult getInfo(BitmapAccessInfo* info) = 0;
    // Row `row` from the top; null without bitmap or outside it.
    virtual uint8_t* getRowAddress(int32_t row) = 0;
    // The bitmap with a reference added; 1 when there is none.
    virtual tresult getBitmap(UDIBitmap** bitmap) = 0;

protected:
    ~IBitmapAccess() = default;
};

class UBitmapAccess : public CmObject, public IBitmapAccess
{
public:
    // The longest path text taken.
    static constexpr size_t kMaxPathText = 1024;

    UBitmapAccess() = default;
    ~UBitmapAccess() override;
    UBitmapAccess(const UBitmapAccess&) = delete;
    UBitmapAccess& operator=(const UBitmapAccess&) = delete;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult loadFile(IPath* path, int16_t depth) override;
    tresult reserved() override { return kNotImplemented; }
    tresult getInfo(BitmapAccessInfo* info) override;
    uint8_t* getRowAddress(int32_t row) override;
    tresult getBitmap(UDIBitmap** bitmap) override;

    // A new object's interface, carrying the creation reference.
    static FUnknown* create();

private:
    UDIBitmap* bitmap = nullptr;
};
