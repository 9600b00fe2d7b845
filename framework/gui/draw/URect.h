#pragma once
// Object forms of the geometry records: views keep frames as URect, the event
// loop reports positions as UPoint, and both persist like any other object.
// Equality stays the root object's identity; geometry compares the records.

#include "framework/core/CmObject.h"
#include "framework/gui/draw/FTypesRect.h"

class FStream;

class UPoint : public CmObject, public FTypes::Point
{
    CM_DECLARE_REGISTERED_CLASS(UPoint, CmObject)
public:
    UPoint() = default;
    UPoint(int32_t x, int32_t y) : FTypes::Point(x, y) {}
    UPoint(const FTypes::Point& p) : FTypes::Point(p) {}
    UPoint(const UPoint& other) : CmObject(), FTypes::Point(other) {}
    UPoint& operator=(const UPoint& other)
    {
        x = other.x;
        y = other.y;
        return *this;
    }

    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;
    // The bare stream form: x, y.
    bool read(FStream& stream);
    bool write(FStream& stream) const;
};

class URect : public CmObject, public FTypes::Rect
{
    CM_DECLARE_REGISTERED_CLASS(URect, CmObject)
public:
    URect() = default;
    URect(const FTypes::Rect& r) : FTypes::Rect(r) {}
    URect(int32_t left, int32_t top, int32_t right, int32_t bottom) : FTypes::Rect(left, top, right, bottom) {}
    URect(int32_t width, int32_t height) : FTypes::Rect(width, height) {}
    URect(const FTypes::Point& a, const FTypes::Point& b) : FTypes::Rect(a, b) {}
    URect(const FTypes::Point& p, int32_t width, int32_t height) : FTypes::Rect(p, width, height) {}
    URect(const URect& other) : CmObject(), FTypes::Rect(other) {}
    URect& operator=(const URect& other)
    {
        FTypes::Rect::assign(other);
        return *this;
    }
    URect& operator=(const FTypes::Rect& other)
    {
        FTypes::Rect::assign(other);
        return *this;
    }

    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;
    // The bare stream form: top, left, bottom, right.
    bool read(FStream& stream);
    bool write(FStream& stream) const;
};
