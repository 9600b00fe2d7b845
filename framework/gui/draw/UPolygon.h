#pragma once
// The point list that devices outline, fill or draw as an open line, with the
// rectangle that encloses the points added so far (its right and bottom are
// the largest coordinates themselves). The bounds only ever widen.

#include <vector>

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"

class UPolygon : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UPolygon, CmObject)
public:
    static constexpr int32_t kDefaultCapacity = 48;
    static constexpr int32_t kGrowStep = 512;
    // Most coordinates a loaded polygon may hold.
    static constexpr int32_t kMaxLoadCount = 1 << 24;

    explicit UPolygon(int16_t capacity = kDefaultCapacity);
    UPolygon(const UPolygon& other);
    UPolygon& operator=(const UPolygon&) = delete;

    void clear() { count = 0; }
    void setStart(const UPoint& p);
    void addPoint(const UPoint& p);
    void addPoint(int32_t x, int32_t y) { addPoint(UPoint(x, y)); }
    void setRect(const URect& r);
    void offset(int32_t dx, int32_t dy);
    void offset(const UPoint& p) { offset(p.x, p.y); }
    const URect& getBounds() const { return bounds; }
    void setBounds(const URect& r) { bounds = r; }
    void widenBounds(const FTypes::Point& p);
    // Raises the capacity by 512 coordinates; false when memory runs out.
    bool grow();

    int32_t getCount() const { return count; }
    int32_t getCapacity() const { return capacity; }
    int32_t countPoints() const { return count / 2; }
    const int32_t* getCoordinates() const { return coordinates.data(); }
    int32_t* getCoordinates() { return coordinates.data(); }

    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

private:
    std::vector<int32_t> coordinates; // its size is the capacity
    int32_t count = 0;
    int32_t capacity = 0;
    URect bounds{32000, 32000, -32000, -32000};
};
