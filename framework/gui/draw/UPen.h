#pragma once
// Line and fill attributes: small reference-counted values that views hand to
// their port and that devices copy into their current state.

#include "framework/gui/draw/UColor.h"

class UBitmap;

class UPen : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UPen, CmObject)
public:
    // Raster modes as the GDI device applies them.
    static constexpr int16_t kModeCopy = 0;
    static constexpr int16_t kModeMerge = 1;
    static constexpr int16_t kModeNotXor = 2;

    UPen() = default;
    explicit UPen(int32_t standardIndex) : color(UColor::standard(standardIndex)) {}
    explicit UPen(const UColor& color) : color(color) {}
    UPen(const UPen& other);
    UPen& operator=(const UPen& other);

    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

    int16_t mode = 0;
    int16_t dotted = 0;
    int32_t width = 1;
    UColor color;
    float alpha = 1.0f;
    bool antialias = false;
};

class UBrush : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UBrush, CmObject)
public:
    UBrush() : color(UColor::standard(1)) {}
    explicit UBrush(int32_t standardIndex) : color(UColor::standard(standardIndex)) {}
    explicit UBrush(const UColor& color) : color(color) {}
    explicit UBrush(UBitmap* pattern);
    // A copy starts opaque and without antialiasing, whatever the source has.
    UBrush(const UBrush& other);
    UBrush& operator=(const UBrush& other);
    ~UBrush() override;

    bool operator==(const UBrush& other) const;
    bool operator!=(const UBrush& other) const { return !(*this == other); }
    UColor& getColor() { return color; }
    const UColor& getColor() const { return color; }
    void setPatternBitmap(UBitmap* bitmap);
    UBitmap* getPatternBitmap() const { return pattern; }

    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    int16_t mode = 0;
    int16_t patternNumber = 1;
    UColor color;
    float alpha = 1.0f;
    bool antialias = false;

private:
    UBitmap* pattern = nullptr;
};
