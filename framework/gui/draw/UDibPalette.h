#pragma once
// Colour tables of 1-, 4- and 8-bit pictures. UAbstractPalette is what every
// palette of the GUI offers; UDibPalette is the plain table of a
// device-independent bitmap: 0xRRGGBB entries, no native palette, no use counts.

#include <cstdint>

#include "framework/core/CmObject.h"

class UColor;

using NativePalette = void*;

class UAbstractPalette : public CmObject
{
    CM_DECLARE_CLASS(UAbstractPalette, CmObject)
public:
    virtual void realize() = 0;
    virtual NativePalette getNativePalette() = 0;
    virtual int32_t getCount() = 0;
    virtual int32_t getUsedCount() = 0;
    // False for a bad index.
    virtual bool getColor(int32_t index, UColor& color) = 0;
    // 0 for a bad index.
    virtual int32_t getEntry(uint32_t index) = 0;
    // The first equal entry, -1 when none.
    virtual int32_t findEntry(int32_t rgb) = 0;
    virtual int32_t allocateColor(int32_t rgb) = 0;
    virtual int32_t releaseColor(int32_t rgb) = 0;
    virtual void setEntryAndUse(int32_t rgb, uint32_t index) = 0;
    virtual void setEntryWithUseCount(int32_t rgb, uint32_t index, int32_t count) = 0;
    virtual int32_t getUseCount(uint32_t index) = 0;
    virtual int32_t addUse(uint32_t index) = 0;
    virtual int32_t releaseUse(uint32_t index) = 0;
};

class UDibPalette : public UAbstractPalette
{
    CM_DECLARE_CLASS(UDibPalette, UAbstractPalette)
public:
    // All entries 0; none for a count of 0 or less.
    explicit UDibPalette(int32_t count);
    UDibPalette(const UDibPalette& other);
    ~UDibPalette() override;
    UDibPalette& operator=(const UDibPalette&) = delete;

    // Ignored for an index at or beyond the count.
    void setEntry(uint32_t index, int32_t rgb);
    const int32_t* getEntries() const { return entries; }

    void realize() override {}
    NativePalette getNativePalette() override { return nullptr; }
    int32_t getCount() override { return count; }
    int32_t getUsedCount() override { return count; }
    bool getColor(int32_t index, UColor& color) override;
    int32_t getEntry(uint32_t index) override { return index < uint32_t(count) ? entries[index] : 0; }
    int32_t findEntry(int32_t rgb) override;
    int32_t allocateColor(int32_t) override { return -1; }
    int32_t releaseColor(int32_t) override { return -1; }
    void setEntryAndUse(int32_t, uint32_t) override {}
    void setEntryWithUseCount(int32_t, uint32_t, int32_t) override {}
    int32_t getUseCount(uint32_t) override { return 0; }
    int32_t addUse(uint32_t) override { return 0; }
    int32_t releaseUse(uint32_t) override { return 0; }

private:
    int32_t* entries = nullptr;
    int32_t count = 0;
};
