#include "framework/gui/controls/UHostPolygon.h"

#include <new>

#include "framework/core/FHostClassEntry.h"

namespace {

[[maybe_unused]] const bool kHostPolygonClass = registerHostClass(IHostPolygon::kIID, &UHostPolygon::create);

} // namespace

FUnknown* UHostPolygon::create()
{
    auto* polygon = new (std::nothrow) UHostPolygon;
    return polygon ? static_cast<IHostPolygon*>(polygon) : nullptr;
}

tresult UHostPolygon::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IHostPolygon::kIID) {
        addRef();
        *object = static_cast<IHostPolygon*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

tresult UHostPolygon::addPoint(const FTypes::Point* point)
{
    if (!point)
        return kInvalidArgument;
    polygon.addPoint(point->x, point->y);
    return kResultOk;
}

tresult UHostPolygon::clear()
{
    polygon.clear();
    return kResultOk;
}
