#include "framework/gui/controls/UColorSetPopup.h"

#include <algorithm>
#include <new>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/UPolygon.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UColorSet.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

namespace colorsetpopup_detail {

constexpr int32_t kBackBrush = 32, kFramePen = 33, kNameFont = 5;
constexpr int32_t kRowOrigin = 2, kNameGap = 4, kNameExtraWidth = 16, kNameExtraHeight = 4, kGrow = 4;
constexpr int32_t kPopupWindowStyle = 0x10000000;
constexpr int32_t kDarkLightness = 110;
constexpr const char* kDefaultName = "Default Color";
constexpr const char* kNoChangeName = "No Change";

UFont nameFont()
{
    UScheme* scheme = UScheme::getDefault();
    return scheme ? scheme->getFont(kNameFont) : UFont();
}

} // namespace colorsetpopup_detail

// ---- UColorSetPopupList ----

UColorSetPopupList::UColorSetPopupList(int32_t swatchWidth, int32_t height, UColorSet* s, const UColor& d,
                                       bool withNames)
    : UView(URect(), FString()), UPopupClient(this), set(s), defaultColor(d)
{
    using namespace colorsetpopup_detail;
    if (set)
        set->addRef();
    const int32_t entries = getEntryCount();
    swatchRow = URect(kRowOrigin, kRowOrigin, kRowOrigin + swatchWidth * entries, kRowOrigin + height);
    URect whole = swatchRow;
    if (withNames) {
        const UFont font = nameFont();
        int32_t width = 0, textHeight = 0;
        auto measure = [&](const char* text) {
            URect box;
            UOffscreen::measureStringBounds(font, text, box);
            width = std::max(width, box.getWidth());
            textHeight = std::max(textHeight, box.getHeight());
        };
        measure(translateText(kDefaultName));
        measure(translateText(kNoChangeName));
        for (int32_t i = 0; set && i < set->getColorCount(); ++i)
            measure(set->getColorNameAt(i).text());
        const int32_t top = swatchRow.bottom + kNameGap;
        nameRect = URect(swatchRow.left, top, swatchRow.left + width + kNameExtraWidth,
                         top + textHeight + kNameExtraHeight);
        whole.left = std::min(whole.left, nameRect.left);
        whole.right = std::max(whole.right, nameRect.right);
        whole.bottom = std::max(whole.bottom, nameRect.bottom);
    }
    setSize(URect(0, 0, whole.right + kGrow, whole.bottom + kGrow), false);
}

UColorSetPopupList::UColorSetPopupList(const UColorSetPopupList& other)
    : UView(other), UPopupClient(this), set(other.set), defaultColor(other.defaultColor),
      highlighted(other.highlighted), swatchRow(other.swatchRow), nameRect(other.nameRect)
{
    if (set)
        set->addRef();
}

UColorSetPopupList::~UColorSetPopupList()
{
    if (set)
        set->release();
    if (shape)
        shape->release();
}

int32_t UColorSetPopupList::getEntryCount() const { return (set ? set->getColorCount() : 0) + 1; }

UColor UColorSetPopupList::getEntryColor(int32_t entry) const
{
    if (entry == 0 || !set)
        return defaultColor;
    return set->getColorAt(entry - 1);
}

FString UColorSetPopupList::getHighlightedName() const
{
    using namespace colorsetpopup_detail;
    if (highlighted < 0 || highlighted >= getEntryCount())
        return translateText(kNoChangeName);
    if (highlighted == 0)
        return translateText(kDefaultName);
    return set->getColorNameAt(highlighted - 1);
}

bool UColorSetPopupList::draw(const URect&)
{
    using namespace colorsetpopup_detail;
    UDrawPort port(this);
    UScheme* scheme = getScheme();
    const UBrush back = scheme ? scheme->getBrush(kBackBrush) : UBrush();
    const UPen framePen = scheme ? scheme->getPen(kFramePen) : UPen(0);
    port.setBrush(back);
    port.fillRect(URect(0, 0, getWidth(), getHeight()));
    port.setPen(framePen);
    port.frameRect(swatchRow);
    const int32_t entries = getEntryCount(), step = swatchRow.getWidth() / entries;
    for (int32_t e = 0; e < entries; ++e) {
        URect swatch(swatchRow.left + e * step, swatchRow.top, swatchRow.left + (e + 1) * step, swatchRow.bottom);
        if (e == highlighted) {
            port.setBrushColor(0);
            port.fillRect(swatch);
            swatch.inset(2);
        }
        port.setBrush(UBrush(getEntryColor(e)));
        port.fillRect(swatch);
    }
    if (!nameRect.isEmpty()) {
        port.setBrush(back);
        port.fillRect(nameRect);
        port.setPen(framePen);
        port.frameRect(nameRect);
        port.setFont(nameFont());
        port.drawStringAligned(getHighlightedName().text(), nameRect, 1, 2);
    }
    return true;
}

bool UColorSetPopupList::findItemAt(const UPoint& p, int32_t& item, int32_t& subItem)
{
    if (!swatchRow.contains(p))
        return false;
    const int32_t step = swatchRow.getWidth() / getEntryCount();
    if (step <= 0)
        return false;
    item = -1;
    subItem = (p.x - swatchRow.left) / step;
    return true;
}

bool UColorSetPopupList::setItemHighlighted(int32_t, int32_t subItem, bool on)
{
    if (!on)
        return true;
    highlighted = subItem;
    invalidate();
    return true;
}

bool UColorSetPopupList::getSelectedItem(int32_t& item, int32_t& subItem)
{
    item = -1;
    subItem = highlighted;
    return true;
}

FUnknown* UColorSetPopupList::getOwnerObject()
{
    if (!shape) {
        URect row = swatchRow;
        row.inset(-1);
        shape = new (std::nothrow) URegionShape(row);
        if (shape && !nameRect.isEmpty()) {
            auto* names = new (std::nothrow) URegionShape(nameRect);
            if (names) {
                shape->combine(*names, URegionShape::kUnion);
                names->release();
            }
        }
    }
    return shape;
}

int32_t UColorSetPopupList::choose(UColorSet* set, const UColor& defaultColor, const URect& anchor, int32_t entry,
                                   int32_t swatchWidth, int32_t height)
{
    auto* list = new (std::nothrow) UColorSetPopupList(swatchWidth, height, set, defaultColor, true);
    if (!list)
        return -1;
    list->highlighted = entry;
    int32_t item = -1, subItem = entry;
    const bool chosen = list->runPopup(anchor, item, subItem, colorsetpopup_detail::kPopupWindowStyle);
    list->release();
    return chosen ? subItem : -1;
}

// ---- UColorSetPopup ----

UColorSetPopup::UColorSetPopup(UColorSet* s, const URect& size, int32_t style, UValue* v)
    : UOptionPopup(size, style | kStyleBits, v, FString(), 0), set(s), explicitDefault(UColor::standard(kDefaultColorIndex))
{
    if (set)
        set->addRef();
}

UColorSetPopup::UColorSetPopup(const UColorSetPopup& other)
    : UOptionPopup(other), set(other.set), defaultIndex(other.defaultIndex), explicitDefault(other.explicitDefault)
{
    if (set)
        set->addRef();
}

UColorSetPopup::~UColorSetPopup()
{
    if (set)
        set->release();
}

void UColorSetPopup::setDefaultIndex(int32_t index)
{
    defaultIndex = index;
    explicitDefault = UColor::standard(kDefaultColorIndex);
}

void UColorSetPopup::setDefaultColor(const UColor& color)
{
    defaultIndex = -1;
    explicitDefault = color;
}

UColor UColorSetPopup::getDefaultColor() const
{
    if (defaultIndex == -1 || !set)
        return explicitDefault;
    return set->getColorAt(defaultIndex);
}

int32_t UColorSetPopup::notify(FMessage& message)
{
    if ((style & kNoWheel) && message.isNamed("Wheel"))
        return 0;
    return UOptionPopup::notify(message);
}

bool UColorSetPopup::getShownColor(UColor& color)
{
    const int32_t index = value ? value->getValue() : -1;
    if (index == -1) {
        if (style & kNoDefaultColor)
            return false;
        color = explicitDefault;
        return true;
    }
    color = set ? set->getColorAt(index) : UColor::standard(1);
    return true;
}

bool UColorSetPopup::draw(const URect&)
{
    using namespace colorsetpopup_detail;
    // The option menu's own test: hidden at the value's minimum.
    if ((style & kDrawTest) && value && value->getValue() == value->getMin())
        return true;
    UColor color;
    if (!getShownColor(color))
        return true;
    UDrawPort port(this);
    const URect r(0, 0, getWidth(), getHeight());
    port.setBrush(UBrush(color));
    port.fillRect(r);
    if (style & kTriangle) {
        const int32_t lightness = (std::max({color.getRed(), color.getGreen(), color.getBlue()}) +
                                   std::min({color.getRed(), color.getGreen(), color.getBlue()})) / 2 >> 8;
        const int32_t mark = lightness < kDarkLightness ? 1 : 0;
        const int32_t x = (r.getWidth() - 4) / 2, y = (r.getHeight() - 8) / 2;
        UPolygon triangle;
        triangle.addPoint(UPoint(x, y));
        triangle.addPoint(UPoint(x + 4, y + 4));
        triangle.addPoint(UPoint(x, y + 8));
        port.setPenColor(mark);
        port.setBrushColor(mark);
        port.fillPolygon(triangle);
    }
    return true;
}

bool UColorSetPopup::popup()
{
    if (style & kNoPopup)
        return false;
    UPoint topLeft(0, 0);
    getScreenPosition(topLeft);
    const URect anchor(topLeft.x, topLeft.y + getHeight(), topLeft.x + getWidth(), topLeft.y + 2 * getHeight());
    const int32_t current = value ? value->getValue() : -1;
    const int32_t entry = UColorSetPopupList::choose(set, getDefaultColor(), anchor, current + 1,
                                                     UColorSetPopupList::kSwatchWidth, getHeight());
    if (entry >= 0 && value)
        value->getIValue2()->setValue(entry - 1);
    return true;
}

bool UColorSetPopup::chooseFromSet(UColorSet* set, int32_t& index, const UPoint& position, const UColor& color,
                                   int32_t swatchWidth, int32_t height)
{
    const URect anchor(position.x, position.y, position.x + 1, position.y + 1);
    const int32_t entry = UColorSetPopupList::choose(set, color, anchor, index + 1, swatchWidth, height);
    if (entry < 0)
        return false;
    index = entry - 1;
    return true;
}

int32_t UColorSetPopup::chooseFromSetIndex(UColorSet* set, const UColor& color, const UPoint& position, int32_t index,
                                           int32_t swatchWidth, int32_t height)
{
    int32_t chosen = index;
    return chooseFromSet(set, chosen, position, color, swatchWidth, height) ? chosen : index;
}
