/*
 * Keeps a polygon as a flat array of x, y pairs with a bounding box that addPoint widens, and
 * stores it as a count followed by that many integers. count and capacity are in coordinates, two
 * to a point, and the array holds capacity entries. addPoint and load call grow when room runs
 * out, while setStart begins a new outline in the same storage. Running out of memory is caught
 * here and leaves a shorter or empty polygon.
 */
#include "framework/gui/draw/UPolygon.h"

#include <algorithm>
#include <new>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FStream.h"

CM_REGISTER_CLASS(UPolygon);

// initial counts coordinates: 10 makes room for five points, and a negative value for none.
UPolygon::UPolygon(int16_t initial)
{
    int32_t n = std::max<int32_t>(initial, 0);
    try {
        coordinates.assign(size_t(n), 0);
        capacity = n;
    } catch (const std::bad_alloc&) {
        capacity = 0;
    }
}

UPolygon::UPolygon(const UPolygon& other) : CmObject(), bounds(other.bounds)
{
    try {
        // Takes the full capacity, so the copy has as much spare room as the source.
        coordinates.assign(size_t(other.capacity), 0);
        std::copy(other.coordinates.begin(), other.coordinates.begin() + other.count, coordinates.begin());
        capacity = other.capacity;
        count = other.count;
    } catch (const std::bad_alloc&) {
        coordinates.clear();
        capacity = count = 0;
    }
}

bool UPolygon::grow()
{
    try {
        coordinates.resize(size_t(capacity) + kGrowStep, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Raised after the resize has worked, so it still matches the array when memory runs out.
    capacity += kGrowStep;
    return true;
}

void UPolygon::widenBounds(const FTypes::Point& p)
{
    if (p.x < bounds.left)
        bounds.left = p.x;
    if (p.x > bounds.right)
        bounds.right = p.x;
    if (p.y < bounds.top)
        bounds.top = p.y;
    if (p.y > bounds.bottom)
        bounds.bottom = p.y;
}

void UPolygon::setStart(const UPoint& p)
{
    count = 0;
    addPoint(p);
}

void UPolygon::addPoint(const UPoint& p)
{
    // Room for both halves is checked at once, so a point is added whole or not at all.
    if (count + 2 > capacity && !grow())
        return;
    coordinates[size_t(count)] = p.x;
    coordinates[size_t(count) + 1] = p.y;
    count += 2;
    widenBounds(p);
}

void UPolygon::setRect(const URect& r)
{
    setStart(UPoint(r.left, r.top));
    addPoint(UPoint(r.right, r.top));
    addPoint(UPoint(r.right, r.bottom));
    addPoint(UPoint(r.left, r.bottom));
    // Repeats the first corner to close the outline, which makes five points or ten coordinates.
    addPoint(UPoint(r.left, r.top));
}

void UPolygon::offset(int32_t dx, int32_t dy)
{
    // An odd last value, which load can leave, is not moved: with count 5 the last pair is at 2
    // and 3.
    for (int32_t i = 0; i + 1 < count; i += 2) {
        coordinates[size_t(i)] += dx;
        coordinates[size_t(i) + 1] += dy;
    }
}

bool UPolygon::load(FArchive& archive)
{
    FStream* stream = archive.stream;
    int32_t n = 0;
    if (!stream || !stream->readInt32(&n) || n < 0 || n > kMaxLoadCount) {
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    // More coordinates than room: the array grows as they arrive, so a count
    // that the data does not hold costs no more memory than the data itself.
    count = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t value = 0;
        if (!stream->readInt32(&value)) {
            archive.setStatus(FArchive::kReadError);
            return false;
        }
        if (count + 1 > capacity && !grow()) {
            archive.setStatus(FArchive::kReadError);
            return false;
        }
        // Counted one by one, so after a failure the values read so far remain.
        coordinates[size_t(count++)] = value;
    }
    return true;
}

bool UPolygon::save(FArchive& archive)
{
    FStream* stream = archive.stream;
    if (!stream)
        return false;
    // The number of coordinates, not of points, as load expects.
    stream->writeInt32(count);
    for (int32_t i = 0; i < count; ++i)
        stream->writeInt32(coordinates[size_t(i)]);
    return true;
}
