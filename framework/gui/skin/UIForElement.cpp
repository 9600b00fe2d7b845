/*
 * Moves the attributes of the template control elements between text lists, fields and the binary
 * stream. The attribute methods here do not call the base class, so each element handles just the
 * attributes it names. The condition, property and loop elements keep their key text in the
 * inherited name. The loop and mutable elements add their own fields after the base form in the
 * stream, in the same order for load() and save().
 */
#include "framework/gui/skin/UIForElement.h"

#include "framework/core/FStream.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"

namespace uiforelement {

const char kForStyleAttribute[] = "style";
// Reading and writing the loop's flags must use the same table, or written words would not be
// found again.
constexpr int32_t kForWordTable = 44;

FString forText(const CmArray& attributes, const char* attribute)
{
    const char* text = getAttributeValue(attributes, attribute);
    // An absent attribute gives an empty text, so a second read leaves no old text behind.
    return FString(text ? text : "");
}

bool readForPoint(FStream& stream, FTypes::Point& point)
{
    // x comes before y, as writeForPoint() stores them.
    return readElementInt32(stream, point.x) && readElementInt32(stream, point.y);
}

bool writeForPoint(FStream& stream, const FTypes::Point& point)
{
    return stream.writeInt32(point.x) && stream.writeInt32(point.y);
}

} // namespace uiforelement

using namespace uiforelement;

// ---- "variant" and "set" ----

template <int32_t Tag>
void UIConditionElement<Tag>::readAttributes(const CmArray& attributes)
{
    name = forText(attributes, kAttrCondition);
}

template <int32_t Tag>
void UIConditionElement<Tag>::writeAttributes(CmArray& attributes)
{
    setAttributeValue(attributes, kAttrCondition, name.text());
}

// The member bodies are in this file, so the two tags are instantiated here for users of the
// header; another tag would need its own line.
template class UIConditionElement<UITag::kVariant>;
template class UIConditionElement<UITag::kSet>;

// ---- "property" ----

void UIPropertyElement::readAttributes(const CmArray& attributes)
{
    name = forText(attributes, kAttrName);
    data = forText(attributes, kAttrValue);
}

void UIPropertyElement::writeAttributes(CmArray& attributes)
{
    setAttributeValue(attributes, kAttrName, name.text());
    setAttributeValue(attributes, kAttrValue, data.text());
}

// ---- "for" ----

void UIForElement::readAttributes(const CmArray& attributes)
{
    name = forText(attributes, kAttrVariable);
    getPointAttributeValue(attributes, kAttrRange, range);
    getPointAttributeValue(attributes, kAttrOffset, offset);
    // The fallback of 1 equals the field's initial value.
    step = getIntOrHexAttributeValue(attributes, kAttrStep, 1);
    condition = forText(attributes, kAttrCondition);
    style = parseFlagWords(getAttributeValue(attributes, kForStyleAttribute), getSkinWordTable(kForWordTable));
}

void UIForElement::writeAttributes(CmArray& attributes)
{
    setAttributeValue(attributes, kAttrVariable, name.text());
    setPointAttributeValue(attributes, kAttrRange, range);
    setPointAttributeValue(attributes, kAttrOffset, offset);
    setIntAttributeValue(attributes, kAttrStep, step);
    setAttributeValue(attributes, kAttrCondition, condition.text());
    if (style) {
        FString text;
        writeFlagWords(text, style, getSkinWordTable(kForWordTable));
        setAttributeValue(attributes, kForStyleAttribute, text.text());
    }
}

bool UIForElement::load(FStream& stream)
{
    // The chain stops at the first failed read, and fields read before it keep their new values.
    return UIElement::load(stream) && readForPoint(stream, range) && readForPoint(stream, offset) &&
           readElementInt32(stream, step) && readElementString(stream, condition) && readElementInt32(stream, style);
}

bool UIForElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeForPoint(stream, range) && writeForPoint(stream, offset) &&
           stream.writeInt32(step) && writeElementString(stream, condition) && stream.writeInt32(style);
}

// ---- "mutable" ----

void UIMutableElement::readAttributes(const CmArray& attributes)
{
    // The variable has a field of its own here, and the inherited name is not touched, unlike in
    // the loop element.
    variable = forText(attributes, kAttrVariable);
    setting = forText(attributes, kAttrSetting);
}

void UIMutableElement::writeAttributes(CmArray& attributes)
{
    setAttributeValue(attributes, kAttrVariable, variable.text());
    setAttributeValue(attributes, kAttrSetting, setting.text());
}

bool UIMutableElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementString(stream, variable) && readElementString(stream, setting);
}

bool UIMutableElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeElementString(stream, variable) && writeElementString(stream, setting);
}
