/*
 * Builds pixel sets from rectangles, bitmaps, polygons or row spans, then combines, moves and
 * queries them. Polygons go through polygonSpans into rows of intervals, and fromSpans turns such
 * rows, or those read from a bitmap, into bands; combine does the same for two existing regions,
 * slab by slab. Both end in combineIntervals, which brings one x list into minimal form, and
 * appendBand, which merges vertically. Queries and equality rely on that form, so bands added any
 * other way must already have it.
 */
#include "platform/draw/Region.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {

int64_t regionCeilDiv(int64_t n, int64_t d) // d > 0
{
    // Division truncates toward zero, which already rounds a negative quotient up: -7 / 4 gives
    // -1, while 7 / 4 needs the added d - 1 to give 2.
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

// Combines two sorted interval lists.
void combineIntervals(const std::vector<int32_t>* a, const std::vector<int32_t>* b, Region::Op op,
                      std::vector<int32_t>& out)
{
    // A null list stands for a row the region does not cover and acts as an empty one.
    static const std::vector<int32_t> none;
    const std::vector<int32_t>& A = a ? *a : none;
    const std::vector<int32_t>& B = b ? *b : none;
    size_t i = 0, j = 0;
    bool inA = false, inB = false, inOut = false;
    // Sweeps the boundaries of both lists from left to right; each one toggles its list between
    // inside and outside. With Xor, {0,10} and {5,15} give {0,5,10,15}. Both lists must be sorted
    // and of even length, or the output would not close its last interval.
    while (i < A.size() || j < B.size()) {
        int32_t x = INT32_MAX;
        if (i < A.size())
            x = std::min(x, A[i]);
        if (j < B.size())
            x = std::min(x, B[j]);
        // All boundaries at x are taken before the result is judged. {0,5,5,9} thus toggles twice
        // at 5, no change shows, and the output is {0,9}.
        while (i < A.size() && A[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < B.size() && B[j] == x) {
            inB = !inB;
            ++j;
        }
        bool now = false;
        switch (op) {
        case Region::Op::And: now = inA && inB; break;
        case Region::Op::Or: now = inA || inB; break;
        case Region::Op::Xor: now = inA != inB; break;
        case Region::Op::Diff: now = inA && !inB; break;
        case Region::Op::Copy: now = inA; break;
        }
        if (now != inOut) {
            out.push_back(x);
            inOut = now;
        }
    }
}

} // namespace

Region::Region(const IRect& r)
{
    if (!r.empty())
        bands.push_back({r.top, r.bottom, {r.left, r.right}});
}

void Region::appendBand(int32_t top, int32_t bottom, std::vector<int32_t>&& xs)
{
    // Empty rows are not stored, so a gap between bands means no pixels, and a stored band has at
    // least one interval, which bounds() needs for front() and back().
    if (xs.empty() || top >= bottom)
        return;
    // Only the last band is compared, so calls must come in order from top to bottom.
    if (!bands.empty() && bands.back().bottom == top && bands.back().xs == xs) {
        bands.back().bottom = bottom;
        return;
    }
    bands.push_back({top, bottom, std::move(xs)});
}

const std::vector<int32_t>* Region::intervalsAt(int32_t y) const
{
    // Bands are sorted and do not overlap, so the first one ending below y is the only candidate;
    // y may still fall in the gap above it. The returned pointer lasts only while the bands stay
    // unchanged.
    auto it = std::upper_bound(bands.begin(), bands.end(), y, [](int32_t v, const Band& b) { return v < b.bottom; });
    if (it == bands.end() || y < it->top)
        return nullptr;
    return &it->xs;
}

Region Region::combine(const Region& a, const Region& b, Op op)
{
    std::vector<int32_t> ys;
    ys.reserve((a.bands.size() + b.bands.size()) * 2);
    for (const Band& band : a.bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    // Copy takes its shape from `a` alone, so cuts from `b` would only split bands that appendBand
    // joins again.
    if (op != Op::Copy)
        for (const Band& band : b.bands) {
            ys.push_back(band.top);
            ys.push_back(band.bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region result;
    size_t ia = 0, ib = 0;
    // Between two neighbouring cuts neither region changes, so one interval merge serves the whole
    // slab. Bands 0..10 and 5..15 give slabs 0..5, 5..10 and 10..15. Writing k + 1 keeps the test
    // right when there are no cuts at all.
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        int32_t y0 = ys[k], y1 = ys[k + 1];
        while (ia < a.bands.size() && a.bands[ia].bottom <= y0)
            ++ia;
        while (ib < b.bands.size() && b.bands[ib].bottom <= y0)
            ++ib;
        const std::vector<int32_t>* xa = ia < a.bands.size() && a.bands[ia].top <= y0 ? &a.bands[ia].xs : nullptr;
        const std::vector<int32_t>* xb = ib < b.bands.size() && b.bands[ib].top <= y0 ? &b.bands[ib].xs : nullptr;
        std::vector<int32_t> xs;
        combineIntervals(xa, xb, op, xs);
        result.appendBand(y0, y1, std::move(xs));
    }
    return result;
}

Region Region::fromSpans(int32_t top, const std::vector<std::vector<int32_t>>& rows)
{
    Region result;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<int32_t> xs;
        // Copy against nothing folds touching or empty intervals in the row, which appendBand
        // would otherwise compare and store as they came.
        combineIntervals(&rows[i], nullptr, Op::Copy, xs);
        result.appendBand(top + int32_t(i), top + int32_t(i) + 1, std::move(xs));
    }
    return result;
}

void polygonSpans(const IPoint* points, const int32_t* counts, int32_t polygonCount, FillMode mode, int32_t& top,
                  std::vector<std::vector<int32_t>>& rows)
{
    struct Edge
    {
        int64_t xa, ya, xb, yb;
        int dir;
    };
    std::vector<Edge> edges;
    int64_t minY = INT64_MAX, maxY = INT64_MIN;
    const IPoint* p = points;
    for (int32_t k = 0; k < polygonCount; ++k) {
        int32_t n = counts[k];
        for (int32_t i = 0; i < n; ++i) {
            // The modulo joins the last point to the first, so outlines are closed without
            // repeating a point.
            IPoint a = p[i], b = p[(i + 1) % n];
            // Horizontal edges never cross a line of pixel centres. The others are stored pointing
            // down, with `dir` keeping the original direction for the winding count.
            if (a.y == b.y)
                continue;
            Edge e = a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1};
            edges.push_back(e);
            minY = std::min(minY, e.ya);
            maxY = std::max(maxY, e.yb);
        }
        p += std::max(n, 0);
    }
    rows.clear();
    top = 0;
    if (edges.empty())
        return;
    top = int32_t(minY);
    rows.resize(size_t(maxY - minY));
    std::vector<std::pair<int64_t, int>> crossings;
    for (int64_t y = minY; y < maxY; ++y) {
        crossings.clear();
        for (const Edge& e : edges) {
            // The row's pixel centres lie at y + 0.5; edges are half-open in y.
            if (!(2 * e.ya <= 2 * y + 1 && 2 * y + 1 < 2 * e.yb))
                continue;
            int64_t d = 2 * (e.yb - e.ya);
            // n / d is the exact x of the crossing, kept as a fraction. For the edge (0,0)-(4,4)
            // in row 1, d = 8 and n = 3 * 4 = 12, so x = 1.5; the rounding below gives (24 - 8) /
            // 16 = 1, as the centre of pixel 1 lies right on the edge.
            int64_t n = e.xa * d + (2 * y + 1 - 2 * e.ya) * (e.xb - e.xa);
            // First pixel whose centre is at or right of the crossing.
            crossings.push_back({regionCeilDiv(2 * n - d, 2 * d), e.dir});
        }
        std::sort(crossings.begin(), crossings.end());
        std::vector<int32_t>& out = rows[size_t(y - minY)];
        int winding = 0;
        bool inside = false;
        int64_t start = 0;
        for (auto& [x, dir] : crossings) {
            winding += mode == FillMode::Winding ? dir : 1;
            bool now = mode == FillMode::Winding ? winding != 0 : (winding & 1) != 0;
            if (now && !inside)
                start = x;
            else if (!now && inside && x > start) {
                // Spans that meet are joined: alternate crossings at 2, 5, 5, 8 give {2,8}. A span
                // without width is dropped by the x > start test above.
                if (!out.empty() && out.back() == start)
                    out.back() = int32_t(x);
                else {
                    out.push_back(int32_t(start));
                    out.push_back(int32_t(x));
                }
            }
            inside = now;
        }
    }
}

Region Region::fromPolygons(const IPoint* points, const int32_t* counts, int32_t polygonCount, FillMode mode)
{
    int32_t top = 0;
    std::vector<std::vector<int32_t>> rows;
    polygonSpans(points, counts, polygonCount, mode, top, rows);
    return fromSpans(top, rows);
}

Region Region::fromBitmap(const Bitmap& bitmap, Pixel transparent)
{
    std::vector<std::vector<int32_t>> rows(size_t(std::max(bitmap.height(), 0)));
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        const Pixel* r = bitmap.row(y);
        int32_t x = 0;
        while (x < bitmap.width()) {
            // Masking off the top byte compares colour only. Each run of differing pixels becomes
            // one [s, x) pair.
            while (x < bitmap.width() && (r[x] & 0xFFFFFF) == (transparent & 0xFFFFFF))
                ++x;
            int32_t s = x;
            while (x < bitmap.width() && (r[x] & 0xFFFFFF) != (transparent & 0xFFFFFF))
                ++x;
            if (x > s) {
                rows[size_t(y)].push_back(s);
                rows[size_t(y)].push_back(x);
            }
        }
    }
    return fromSpans(0, rows);
}

void Region::offset(int32_t dx, int32_t dy)
{
    // Moving all coordinates by the same amount keeps order and merging intact, so nothing is
    // rebuilt; results must stay within int32_t.
    for (Band& b : bands) {
        b.top += dy;
        b.bottom += dy;
        for (int32_t& x : b.xs)
            x += dx;
    }
}

bool Region::contains(int32_t x, int32_t y) const
{
    const std::vector<int32_t>* xs = intervalsAt(y);
    if (!xs)
        return false;
    auto it = std::upper_bound(xs->begin(), xs->end(), x);
    // An odd number of boundaries at or left of x means inside: for {2,5}, x = 2 counts one and is
    // in, x = 5 counts two and is out.
    return ((it - xs->begin()) & 1) != 0;
}

bool Region::intersects(const IRect& r) const
{
    if (r.empty())
        return false;
    for (const Band& b : bands) {
        // The comparisons treat both sides as half-open, so a rectangle that merely touches an
        // edge does not intersect.
        if (b.bottom <= r.top || b.top >= r.bottom)
            continue;
        for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
            if (b.xs[i] < r.right && b.xs[i + 1] > r.left)
                return true;
    }
    return false;
}

IRect Region::bounds() const
{
    if (bands.empty())
        return {};
    IRect r{INT32_MAX, bands.front().top, INT32_MIN, bands.back().bottom};
    for (const Band& b : bands) {
        // Intervals are sorted within a band, so its first and last values are its extremes.
        r.left = std::min(r.left, b.xs.front());
        r.right = std::max(r.right, b.xs.back());
    }
    return r;
}

std::vector<IRect> Region::rects() const
{
    std::vector<IRect> out;
    for (const Band& b : bands)
        for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
            out.push_back({b.xs[i], b.top, b.xs[i + 1], b.bottom});
    return out;
}

bool Region::operator==(const Region& other) const
{
    return bands == other.bands;
}

} // namespace platform
