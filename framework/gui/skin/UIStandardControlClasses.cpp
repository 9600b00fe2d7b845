// The control classes of the framework's own views that skins name by
// "class": the views live in lower layers, so their creators are registered
// here, where the skin language is.

#include <cstring>

#include "framework/gui/controls/UAlternateView.h"
#include "framework/gui/controls/UColorCell.h"
#include "framework/gui/controls/UComboBox.h"
#include "framework/gui/controls/UExpansionBox.h"
#include "framework/gui/controls/UStretchView.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIFontElement.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UViewClass.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/window/UOffsetView.h"
#include "framework/gui/window/UScheme.h"

namespace uistandardcontrolclasses {

constexpr UIFlagWord kOffsetStyles[] = {
    {"invert-xvalue", UOffsetView::kInvertX},
    {"invert-yvalue", UOffsetView::kInvertY},
    {nullptr, 0},
};

constexpr UIFlagWord kStretchStyles[] = {
    {"invert-xvalue", UStretchView::kInvertX},   {"invert-yvalue", UStretchView::kInvertY},
    {"stretch-left", UStretchView::kStretchLeft}, {"stretch-top", UStretchView::kStretchTop},
    {"stretch-right", UStretchView::kStretchRight}, {"stretch-bottom", UStretchView::kStretchBottom},
    {"stretch-all", UStretchView::kStretchAll},   {nullptr, 0},
};

constexpr UIFlagWord kColorCellStyles[] = {
    {"offscreen", UColorCell::kOffscreen},       {"border", UColorCell::kBorder},
    {"outline", UColorCell::kOutline},           {"selection", UColorCell::kSelection},
    {"click", UColorCell::kClick},               {"dblclick", UColorCell::kDoubleClick},
    {"clickthrough", UColorCell::kClickThrough}, {nullptr, 0},
};

// Scheme metric indexes of a data field's default size.
constexpr int32_t kDataFieldHeight = 3;
constexpr int32_t kDataFieldWidth = 4;

UScheme* currentScheme()
{
    UIWizard* wizard = UIWizard::getCurrent();
    return wizard ? wizard->getCurrentScheme() : UScheme::getCurrent();
}

URect rectOf(UIElement* element)
{
    FTypes::Rect r;
    if (element->isTag(UITag::kView))
        static_cast<UIViewElement*>(element)->getRect(r);
    return URect(r.left, r.top, r.right, r.bottom);
}

// A value the controller knows by the name the attribute gives.
UValue* namedValue(UIElement* element, const char* attribute, IController* controller)
{
    const char* name = element->getAttribute(attribute);
    return controller && *name ? controller->getParameter(name) : nullptr;
}

UValue* elementValue(UIElement* element, IController* controller)
{
    return controller && !element->getName().isEmpty() ? controller->getParameter(element->getName().text())
                                                        : nullptr;
}

float percentAttribute(UIElement* element, const char* attribute)
{
    int32_t percent = 0;
    element->getIntAttribute(attribute, percent);
    return float(percent) / 100.0f;
}

UControl* createOffsetView(UIElement* element, IController* controller)
{
    return new (std::nothrow)
        UOffsetView(rectOf(element), namedValue(element, "xvalue", controller),
                    namedValue(element, "yvalue", controller),
                    int32_t(parseFlagWords(element->getAttribute("style"), kOffsetStyles)));
}

UControl* createStretchView(UIElement* element, IController* controller)
{
    return new (std::nothrow)
        UStretchView(rectOf(element), namedValue(element, "xvalue", controller),
                     namedValue(element, "yvalue", controller),
                     int32_t(parseFlagWords(element->getAttribute("style"), kStretchStyles)),
                     percentAttribute(element, "xminpercent"), percentAttribute(element, "yminpercent"));
}

UControl* createExpansionBox(UIElement* element, IController* controller)
{
    const char* words = element->getAttribute("boxStyle");
    const bool transparent = containsWholeWord(words, "transparent");
    const bool plus = containsWholeWord(words, "plus");
    const bool minus = containsWholeWord(words, "minus");
    int32_t boxStyle = transparent ? UExpansionBox::kTransparent : UExpansionBox::kOpaque;
    if (plus)
        boxStyle |= UExpansionBox::kPlus;
    else if (minus)
        boxStyle |= UExpansionBox::kMinus;
    // Without a fixed sign each click flips the value.
    int32_t switchStyle = USwitchBase::kImmediate;
    if (!plus && !minus)
        switchStyle |= USwitchBase::kOnOff;
    auto* box = new (std::nothrow)
        UExpansionBox(rectOf(element), elementValue(element, controller), boxStyle, switchStyle);
    const CmArray* attributes = element->getKeptAttributes();
    if (box && !transparent && attributes) {
        UColor colour;
        if (getColorAttributeValue(*attributes, "backCol", colour))
            box->setBackgroundColor(colour);
        if (getColorAttributeValue(*attributes, "penCol", colour))
            box->setPenColor(colour);
    }
    return box;
}

UControl* createAlternateView(UIElement* element, IController* controller)
{
    const char* style = element->getAttribute("style");
    int32_t options = 0;
    if (std::strstr(style, "resizeToChild"))
        options |= UAlternateView::kResizeToChild;
    if (std::strstr(style, "resizeToParents"))
        options |= UAlternateView::kResizeParents;
    return new (std::nothrow) UAlternateView(rectOf(element), elementValue(element, controller), options);
}

UControl* createComboBox(UIElement* element, IController* controller)
{
    if (!element->isTag(UITag::kView))
        return nullptr;
    auto* viewElement = static_cast<UIViewElement*>(element);
    URect r = rectOf(element);
    UScheme* scheme = currentScheme();
    if (r.getWidth() == 0)
        r.right = r.left + (scheme ? scheme->getMetric(kDataFieldWidth) : 0);
    if (r.getHeight() == 0)
        r.bottom = r.top + (scheme ? scheme->getMetric(kDataFieldHeight) : 0);
    int32_t editStyle = 0;
    viewElement->getStyleFlags(editStyle);
    auto* box = new (std::nothrow) UComboBox(r, editStyle, elementValue(element, controller),
                                              namedValue(element, "menu", controller), nullptr, 0);
    if (!box)
        return nullptr;
    int32_t alignment = 0;
    viewElement->getAlignment(alignment);
    box->setTextAlignment(alignment);
    UFont font;
    if (getEnclosingFont(*viewElement, font))
        box->setFont(font);
    if (std::strstr(element->getAttribute("style"), "noTargetUpdateOnSelect"))
        box->setUpdateTargetOnSelect(false);
    return box;
}

UControl* createColorCell(UIElement* element, IController* controller)
{
    const char* style = element->getAttribute("style");
    const int32_t flags = int32_t(parseFlagWords(style, kColorCellStyles));
    int32_t radius = 0;
    element->getIntAttribute("radius", radius);
    if (std::strstr(style, "schemelookup")) {
        UScheme* scheme = currentScheme();
        UColor colour;
        if (!scheme || !scheme->findNamedColor(element->getName().text(), colour))
            return nullptr;
        return new (std::nothrow) UColorCell(rectOf(element), colour, flags, radius);
    }
    auto* value = cmCast<UColorValue>(elementValue(element, controller));
    return value ? new (std::nothrow) UColorCell(rectOf(element), value, flags, radius) : nullptr;
}

// The colour cells' selection background is a colour of the skin.
bool findSkinColor(const char* name, UColor& colour)
{
    UIWizard* wizard = UIWizard::getCurrent();
    return wizard && wizard->hasDescription() && wizard->getDescription()->findColor(name, colour);
}

bool registerAll()
{
    UControlClass::registerClass("uoffsetview", &createOffsetView);
    UControlClass::registerClass("ustretchview", &createStretchView);
    UControlClass::registerClass("ExpansionBox", &createExpansionBox);
    UControlClass::registerClass("alternative", &createAlternateView);
    UControlClass::registerClass("combobox", &createComboBox);
    UControlClass::registerClass("colorcell", &createColorCell);
    UColor::setSkinColorLookup(&findSkinColor);
    return true;
}

[[maybe_unused]] const bool registered = registerAll();

} // namespace uistandardcontrolclasses

// Binaries name this to keep the registrations when they link the skin
// library as an archive.
extern "C" __attribute__((used)) const char* const tesselStandardControlClasses = "UControlClass";
