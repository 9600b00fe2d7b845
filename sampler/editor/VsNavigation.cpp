/*
 * Keeps the scroll and zoom values of a view and converts them to normalised positions and back. A
 * changed value arrives in update: scrolls and zooms are reported to the listener and then to the
 * dependents, while a pressed zoom button becomes one step of the zoom value of its axis.
 * getViewArea maps scroll values to positions through scale and offset, and setViewArea applies
 * the inverse, so the two must be changed together.
 */
#include "sampler/editor/VsNavigation.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/value/UFloatValue.h"

namespace {

// A NaN counts as fully visible. std::clamp would let it through, and converting it to an integer
// afterwards is undefined.
double unit(double v) { return std::isnan(v) ? 1.0 : std::clamp(v, 0.0, 1.0); }

} // namespace

VsNavigation::VsNavigation()
{
    addExistingValue(this, kScrollXTag, "nX", new UScrollValue);
    addExistingValue(this, kScrollYTag, "nY", new UScrollValue);
    for (const auto& [tag, name, start] : {std::tuple{kZoomXTag, "xZ", 50.0f}, std::tuple{kZoomYTag, "yZ", 100.0f}}) {
        auto* zoom = new UFloatDefValue(0.0f, 100.0f, start);
        zoom->setPrecision(0); // whole per cent
        addExistingValue(this, tag, name, zoom)->setNormalized(start / 100.0f);
    }
    addValue(this, kZoomInXTag, "zoomInX");
    addValue(this, kZoomOutXTag, "zoomOutX");
    addValue(this, kZoomInYTag, "zoomInY");
    addValue(this, kZoomOutYTag, "zoomOutY");
    // The visible fractions are set last because setVisible does nothing until the scroll values
    // exist.
    setVisibleX(0.5);
    setVisibleY(0.5);
}

VsNavigation::VsNavigation(const VsNavigation& other)
    : CmObject(other), UValueContainer(), scaleX(other.scaleX), scaleY(other.scaleY), offsetX(other.offsetX),
      offsetY(other.offsetY), stepX(other.stepX), stepY(other.stepY), listener(other.listener), range(other.range)
{
    for (int32_t i = 0; i < other.countValues(); ++i)
        if (CmObject* value = other.getValueAt(i)) {
            value->addReference();
            addObject(value, other.getNameAt(i));
        }
}

VsNavigation::~VsNavigation() { removeAll(); }

void VsNavigation::releaseFrom(CmObject* owner, CmObject* watchedView)
{
    if (listener == owner) {
        if (watchedView)
            watchedView->removeDependent(owner);
        listener = nullptr;
    }
    // Must stay the last statement: giving up the last reference can destroy this object.
    release();
}

UScrollValue* VsNavigation::scrollValue(int32_t tag) { return UScrollValue::cast(getValueByTag(tag)); }

void VsNavigation::setVisible(int32_t tag, double visible)
{
    UScrollValue* axis = scrollValue(tag);
    if (!axis)
        return;
    // A fraction outside 0..1 would give a negative maximum.
    const double v = unit(visible);
    // With a range of 500 and half the axis visible, the maximum is 250, the visible size 250, the
    // line step 25 and the page step 250 / 2 = 125. At a fraction of 0 both steps would be 0, so
    // they are held at 1 or more.
    axis->setMax(int32_t((1.0 - v) * range));
    axis->setVisibleSize(int32_t(range * v));
    axis->setLineStep(std::max(1, int32_t(v * 0.1 * range)));
    axis->setPageStep(std::max(1, int32_t(v * 0.5 * range)));
}

void VsNavigation::setVisibleX(double visible) { setVisible(kScrollXTag, visible); }

void VsNavigation::setVisibleY(double visible) { setVisible(kScrollYTag, visible); }

void VsNavigation::setRange(int32_t newRange)
{
    if (newRange == range || newRange <= 0)
        return;
    UScrollValue* x = scrollValue(kScrollXTag);
    UScrollValue* y = scrollValue(kScrollYTag);
    // The fractions have to be read before the range is replaced, since the visible sizes are
    // still in units of the old one.
    const double visibleX = x ? double(x->getVisibleSize()) / range : 0.5;
    const double visibleY = y ? double(y->getVisibleSize()) / range : 0.5;
    range = newRange;
    setVisibleX(visibleX);
    setVisibleY(visibleY);
}

void VsNavigation::getViewArea(ViewArea& area)
{
    area.x = std::clamp(getNormalizedOf(kScrollXTag) * scaleX + offsetX, 0.0, 1.0);
    area.y = std::clamp(getNormalizedOf(kScrollYTag) * scaleY + offsetY, 0.0, 1.0);
    area.zoomX = getNormalizedOf(kZoomXTag);
    area.zoomY = getNormalizedOf(kZoomYTag);
}

void VsNavigation::setViewArea(const ViewArea& area, bool tell)
{
    auto set = [this](int32_t tag, double normalised) {
        if (!std::isnan(normalised))
            if (UValue* value = getValueByTag(tag))
                value->setNormalized(float(std::clamp(normalised, 0.0, 1.0)));
    };
    // A scale of 0 puts every scroll position at the offset, so there is no inverse and the scroll
    // value stays as it is.
    if (scaleX != 0.0)
        set(kScrollXTag, (area.x - offsetX) / scaleX);
    if (scaleY != 0.0)
        set(kScrollYTag, (area.y - offsetY) / scaleY);
    set(kZoomXTag, area.zoomX);
    set(kZoomYTag, area.zoomY);
    if (tell && listener)
        listener->update(this, kChanged);
    changed(kChanged);
}

// Adding 0.5 rounds to the nearest step: with a step of 0.5, a zoom of 0.5 is level 1 and a full
// zoom level 2.
int32_t VsNavigation::zoomLevelX() { return int32_t(getNormalizedOf(kZoomXTag) / stepX + 0.5); }

int32_t VsNavigation::zoomLevelY() { return int32_t(getNormalizedOf(kZoomYTag) / stepY + 0.5); }

void VsNavigation::positionsChanged()
{
    if (listener)
        listener->update(this, kChanged);
    changed(kChanged);
}

void VsNavigation::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value || indexOfValue(value) < 0) {
        CmObject::update(sender, code);
        return;
    }
    const int32_t tag = value->getTag();
    if (tag >= kScrollXTag && tag <= kZoomYTag) {
        positionsChanged();
        return;
    }
    // Only a value above 0 counts as a press, so a button going back to 0 does not zoom a second
    // time.
    if (tag < kZoomInXTag || tag > kZoomOutYTag || value->getValue() <= 0)
        return;
    const bool horizontal = tag <= kZoomOutXTag;
    const double step = horizontal ? stepX : stepY;
    const double direction = tag == kZoomInXTag || tag == kZoomInYTag ? 1.0 : -1.0;
    UValue* zoom = getValueByTag(horizontal ? kZoomXTag : kZoomYTag);
    if (!zoom)
        return;
    // Zooming in from 0.5 by a step of 0.5 gives 1.0, written as 100 on a zoom that ends at 100; a
    // further press stays there.
    const double result = std::clamp(double(zoom->getNormalized()) + direction * step, 0.0, 1.0);
    zoom->setValueFloat(float(zoom->getMaxFloat() * result), true);
}
