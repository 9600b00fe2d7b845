#pragma once
// Pixel regions: sets of pixels kept as horizontal bands of x intervals, in one
// canonical form (bands sorted, touching bands with equal intervals merged), so
// equal regions compare equal. Right and bottom edges are outside, as in GDI.

#include <vector>

#include "platform/draw/Bitmap.h"

namespace platform {

enum class FillMode { Alternate = 1, Winding = 2 };

class Region
{
public:
    enum class Op { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

    Region() = default;
    explicit Region(const IRect& rect);

    // Rows of polygons (points of each, counts per polygon) filled by the
    // mode; a pixel belongs when its centre lies inside.
    static Region fromPolygons(const IPoint* points, const int32_t* counts, int32_t polygonCount, FillMode mode);
    static Region fromPolygon(const IPoint* points, int32_t count, FillMode mode)
    {
        return fromPolygons(points, &count, 1, mode);
    }
    // The pixels of the bitmap that differ from the transparent colour (alpha ignored).
    static Region fromBitmap(const Bitmap& bitmap, Pixel transparent);
    // One band per row: the x intervals [x0, x1) of each row from top to top + rows.
    static Region fromSpans(int32_t top, const std::vector<std::vector<int32_t>>& rowIntervals);

    static Region combine(const Region& a, const Region& b, Op op);
    Region& unite(const Region& other) { return *this = combine(*this, other, Op::Or); }
    Region& intersect(const Region& other) { return *this = combine(*this, other, Op::And); }
    Region& subtract(const Region& other) { return *this = combine(*this, other, Op::Diff); }
    Region& exclusiveOr(const Region& other) { return *this = combine(*this, other, Op::Xor); }

    void offset(int32_t dx, int32_t dy);
    bool contains(int32_t x, int32_t y) const;
    bool intersects(const IRect& rect) const;
    bool empty() const { return bands.empty(); }
    IRect bounds() const;
    bool isRectangle() const { return bands.size() == 1 && bands[0].xs.size() == 2; }
    // The region as rectangles, band by band, left to right.
    std::vector<IRect> rects() const;
    bool operator==(const Region& other) const;

    struct Band
    {
        int32_t top, bottom;
        std::vector<int32_t> xs; // pairs of [x0, x1)
        bool operator==(const Band&) const = default;
    };
    const std::vector<Band>& getBands() const { return bands; }
    // The x intervals that cover row y, or null.
    const std::vector<int32_t>* intervalsAt(int32_t y) const;

private:
    void appendBand(int32_t top, int32_t bottom, std::vector<int32_t>&& xs);
    std::vector<Band> bands;
};

// Rasterising a polygon outline: for row y, the intervals [x0, x1) covered
// under the fill mode. Used by the region builder and by the device's fills.
void polygonSpans(const IPoint* points, const int32_t* counts, int32_t polygonCount, FillMode mode,
                  int32_t& top, std::vector<std::vector<int32_t>>& rows);

} // namespace platform
