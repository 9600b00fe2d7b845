#pragma once
// A polygon that a module fills and hands to the host's graphics face.

#include "framework/core/CmObject.h"
#include "framework/core/FUID.h"
#include "framework/gui/draw/FTypesRect.h"
#include "framework/gui/draw/UPolygon.h"

class IHostPolygon : public FUnknown
{
public:
    static constexpr FUID kIID{0x5C208435, 0xB7864DC6, 0xBD23ED67, 0x324F04E1};

    virtual tresult addPoint(const FTypes::Point* point) = 0;
    virtual tresult clear() = 0;

protected:
    ~IHostPolygon() = default;
};

class UHostPolygon : public CmObject, public IHostPolygon
{
    CM_DECLARE_CLASS(UHostPolygon, CmObject)
public:
    UHostPolygon() : polygon(48) {}
    UHostPolygon(const UHostPolygon& other) : CmObject(other), IHostPolygon(), polygon(other.polygon) {}
    UHostPolygon& operator=(const UHostPolygon&) = delete;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    tresult addPoint(const FTypes::Point* point) override;
    tresult clear() override;

    const UPolygon& getPolygon() const { return polygon; }
    // A new object's interface, carrying the creation reference.
    static FUnknown* create();

private:
    UPolygon polygon;
};
