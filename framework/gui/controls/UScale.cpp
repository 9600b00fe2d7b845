#include "framework/gui/controls/UScale.h"

#include <algorithm>
#include <cmath>

#include "framework/foundation/FMessage.h"

namespace scale_detail {

// sqrt((z - min) / (max - min)); 0 for a range with equal ends.
double curvePosition(double z, double minimum, double maximum)
{
    if (!(maximum > minimum))
        return 0.0;
    return std::sqrt(std::max(0.0, (z - minimum) / (maximum - minimum)));
}

} // namespace scale_detail

// ---- UScale ----

UScale::UScale(double z, double minimum, double maximum)
    : minZoom(minimum), maxZoom(maximum), zoomValue(new UIntValue(0, 10000))
{
    items.reserve(10);
    zoom = std::clamp(z, std::min(minZoom, maxZoom), std::max(minZoom, maxZoom));
    zoomValue->setNormalized(float(scale_detail::curvePosition(zoom, minZoom, maxZoom)));
    notifyOn = true;
}

UScale::UScale(const UScale& other)
    : CmObject(other), items(other.items), notifyOn(other.notifyOn), userData1(other.userData1),
      userData2(other.userData2), unitSize(other.unitSize), zoom(other.zoom), minZoom(other.minZoom),
      maxZoom(other.maxZoom), zoomValue(other.zoomValue), messageTarget(other.messageTarget), flags(other.flags)
{
    items.reserve(std::max<size_t>(other.items.capacity(), 10));
    zoomValue->addRef();
}

UScale::~UScale()
{
    // A shared value must not call a scale that is gone.
    if (zoomValue->getTarget() == this)
        zoomValue->setTarget(nullptr, 0, false);
    zoomValue->release();
}

bool UScale::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("UScale"))
        return false;
    const auto* o = static_cast<const UScale*>(other);
    if (o->minZoom != minZoom || o->maxZoom != maxZoom || o->zoom != zoom || o->unitSize != unitSize ||
        o->items.size() != items.size())
        return false;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].index != o->items[i].index || items[i].size != o->items[i].size)
            return false;
    return true;
}

void UScale::announce()
{
    if (notifyOn)
        changed(kChanged);
}

void UScale::onChanged() { flags &= ~kZoomChanged; }

void UScale::setZoom(double z)
{
    zoom = std::clamp(z, std::min(minZoom, maxZoom), std::max(minZoom, maxZoom));
    zoomValue->setNormalized(float(scale_detail::curvePosition(zoom, minZoom, maxZoom)));
    if (notifyOn) {
        flags |= kZoomChanged;
        changed(kChanged);
    }
}

UIntValue* UScale::getZoomValue()
{
    zoomValue->setTarget(this, 0, false);
    return zoomValue;
}

void UScale::setZoomRange(double minimum, double maximum)
{
    if (minimum >= maximum || (minimum == minZoom && maximum == maxZoom))
        return;
    minZoom = minimum;
    maxZoom = maximum;
    setZoom(zoom);
}

void UScale::update(CmObject* sender, int32_t)
{
    if (sender != zoomValue)
        return;
    const double n = zoomValue->getNormalized();
    const double z = minZoom + (maxZoom - minZoom) * n * n;
    if (z != zoom)
        setZoom(z);
}

int32_t UScale::notify(FMessage& message)
{
    if (!(message.isNamed("BeginEdit") || message.isNamed("EndEdit")) || !messageTarget ||
        message.getObjectAttribute("Value") != zoomValue)
        return 0;
    message.setObjectAttribute("Scale", this, false);
    messageTarget->notify(message);
    return 1;
}

void UScale::setZoomEditMessages(bool state) { zoomValue->setFlag(UValue::kEditMessages, state); }
bool UScale::hasZoomEditMessages() const { return zoomValue->getFlags() & UValue::kEditMessages; }

void UScale::setUnitSize(int32_t size)
{
    unitSize = size;
    announce();
}

int32_t UScale::getUnitSize()
{
    // A skin metric of 0 or less would make every position divide by nothing.
    const int32_t unit = rawUnit();
    return (flags & kZoomApplied) ? std::max(1, zoomDouble(unit)) : unit;
}

void UScale::setItemSize(int32_t index, int32_t size)
{
    auto it = std::lower_bound(items.begin(), items.end(), index,
                               [](const Entry& e, int32_t i) { return e.index < i; });
    if (it != items.end() && it->index == index) {
        if (it->size != size) {
            it->size = size;
            announce();
        }
        return;
    }
    // Behind entries of equal index; those behind it move down by one.
    it = std::upper_bound(items.begin(), items.end(), index, [](int32_t i, const Entry& e) { return i < e.index; });
    it = items.insert(it, Entry{index, size});
    for (Entry& e : items)
        if (e.index > index)
            ++e.index;
    announce();
}

void UScale::removeItem(int32_t index)
{
    for (Entry& e : items)
        if (e.index > index)
            --e.index;
    auto it = std::find_if(items.begin(), items.end(), [index](const Entry& e) { return e.index == index; });
    if (it != items.end())
        items.erase(it);
}

void UScale::removeAllSizes()
{
    items.clear();
    announce();
}

int32_t UScale::getSizeAt(int32_t entry)
{
    if (entry < 0 || entry >= int32_t(items.size()))
        return getUnitSize();
    const int32_t s = items[size_t(entry)].size;
    return (flags & kZoomApplied) ? zoomDouble(s) : s;
}

bool UScale::getPosition(int32_t index, int32_t& position)
{
    const int64_t unit = rawUnit();
    int64_t p = 0;
    if (items.empty()) {
        p = int64_t(index) * unit;
    } else {
        int64_t previous = 0;
        for (const Entry& e : items) {
            if (e.index > index)
                break;
            if (e.index - previous - 1 > 0)
                p += (e.index - previous - 1) * unit;
            p += e.size;
            previous = e.index;
        }
        if (previous < index)
            p += (index - previous) * unit;
    }
    if (flags & kZoomApplied)
        p = int64_t(double(p) * zoom);
    position = int32_t(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
    return true;
}

bool UScale::getIndexAt(int32_t position, int32_t& index)
{
    const int64_t unit = rawUnit();
    int64_t pos = position;
    if (flags & kZoomApplied)
        pos = unzoomInt(position);
    if (items.empty()) {
        index = int32_t(pos / unit);
        return false;
    }
    int64_t i = 0, covered = 0, previous = 0;
    for (const Entry& e : items) {
        const int64_t gap = e.index - previous - 1;
        if (gap > 0 && pos < covered + gap * unit) {
            index = int32_t(i + (pos - covered) / unit);
            return true;
        }
        if (gap > 0) {
            i += gap;
            covered += gap * unit;
        }
        covered += e.size;
        if (pos < covered) {
            index = int32_t(i);
            return true;
        }
        ++i;
        previous = e.index;
    }
    index = int32_t(i + (pos - covered) / unit);
    return false;
}

int32_t UScale::unzoomDouble(double x) { return zoom == 0.0 ? int32_t(x) : int32_t(x / zoom); }
int32_t UScale::unzoomInt(int32_t x) { return zoom == 0.0 ? x : int32_t(double(x) / zoom); }
int32_t UScale::zoomDouble(double x) { return int32_t(x * zoom); }
int32_t UScale::zoomInt(int32_t x) { return int32_t(double(x) * zoom); }

// ---- UZoomValue ----

UZoomValue::UZoomValue(double minimum, double maximum) : UIntValue(0, 10000), minZoom(minimum), maxZoom(maximum)
{
    zoom = std::clamp(1.0, std::min(minZoom, maxZoom), std::max(minZoom, maxZoom));
    positionFromZoom();
}

void UZoomValue::positionFromZoom()
{
    value = minimum + int32_t(float(maximum - minimum) * float(scale_detail::curvePosition(zoom, minZoom, maxZoom)));
}

void UZoomValue::setValue(int32_t p)
{
    p = std::clamp(p, minimum, std::max(minimum, maximum));
    if (p == value)
        return;
    value = p;
    const double x = maximum > minimum ? double(p - minimum) / double(maximum - minimum) : 0.0;
    zoom = minZoom + (maxZoom - minZoom) * x * x;
    changed(kChanged);
}

void UZoomValue::setZoom(double z)
{
    z = std::clamp(z, std::min(minZoom, maxZoom), std::max(minZoom, maxZoom));
    if (z == zoom)
        return;
    zoom = z;
    positionFromZoom();
    changed(kChanged);
}

void UZoomValue::setZoomRange(double minimum, double maximum)
{
    if (minimum >= maximum)
        return;
    minZoom = minimum;
    maxZoom = maximum;
    zoom = std::clamp(zoom, minZoom, maxZoom);
    positionFromZoom();
    changed(kChanged);
}
