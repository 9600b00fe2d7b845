#include "framework/gui/skin/UITextElement.h"

#include "framework/core/FStream.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIFontElement.h"

namespace uitextelement {
const char kTextStyleAttribute[] = "style";
const char kTextUnitsAttribute[] = "units";
} // namespace uitextelement

using namespace uitextelement;

UITextElement::~UITextElement()
{
    setBackground(nullptr);
}

void UITextElement::setBackground(UBrush* brush)
{
    if (background)
        background->release();
    background = brush;
}

void UITextElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    style = parseTextStyle(getAttributeValue(attributes, kTextStyleAttribute));
    alignment = parseAlignment(getAttributeValue(attributes, kAttrJust), getDefaultAlignment());
    setBackground(nullptr);
    UColor colour;
    if (parseSkinColor(getAttributeValue(attributes, kAttrBgColor), colour))
        setBackground(new UBrush(colour));
    if (const char* text = getAttributeValue(attributes, kAttrDisplayWidth))
        scanSkinInt(text, displayWidth);
    const char* text = getAttributeValue(attributes, kTextUnitsAttribute);
    units.assign(text ? text : "");
}

void UITextElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    FString text;
    writeFlagWords(text, style, getSkinWordTable(kWordsTextStyle));
    setAttributeValue(attributes, kTextStyleAttribute, text.text());
    writeAlignment(text, alignment, getDefaultAlignment());
    setAttributeValue(attributes, kAttrJust, text.text());
    if (background)
        setColorAttributeValue(attributes, kAttrBgColor, background->getColor());
    else
        setAttributeValue(attributes, kAttrBgColor, "");
    setIntAttributeValue(attributes, kAttrDisplayWidth, displayWidth);
    setAttributeValue(attributes, kTextUnitsAttribute, units.text());
}

bool UITextElement::loadTextFields(FStream& stream)
{
    int32_t hasBackground = 0;
    if (!readElementInt32(stream, style) || !readElementInt32(stream, alignment) ||
        !readElementInt32(stream, hasBackground))
        return false;
    setBackground(nullptr);
    if (hasBackground) {
        UColor colour;
        if (!readColorChannels(stream, colour))
            return false;
        setBackground(new UBrush(colour));
    }
    return readElementInt32(stream, displayWidth) && readElementString(stream, units);
}

bool UITextElement::saveTextFields(FStream& stream)
{
    if (!stream.writeInt32(style) || !stream.writeInt32(alignment) || !stream.writeInt32(background ? 1 : 0))
        return false;
    if (background && !writeColorChannels(stream, background->getColor()))
        return false;
    return stream.writeInt32(displayWidth) && writeElementString(stream, units);
}

bool UITextElement::load(FStream& stream)
{
    return loadViewFields(stream) && loadTextFields(stream) && loadViewExtras(stream);
}

bool UITextElement::save(FStream& stream)
{
    return saveViewFields(stream) && saveTextFields(stream) && saveViewExtras(stream);
}
