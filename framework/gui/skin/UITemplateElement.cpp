#include "framework/gui/skin/UITemplateElement.h"

#include "framework/core/FStream.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/window/IWindowShape.h"

namespace uitemplateelement {

const char kTemplateStyleAttribute[] = "style";
constexpr int32_t kSeparatedWordTable = 50;

FString templateText(const CmArray& attributes, const char* attribute)
{
    const char* text = getAttributeValue(attributes, attribute);
    return FString(text ? text : "");
}

void setFlagWordsAttribute(CmArray& attributes, const char* attribute, int32_t value, int32_t table)
{
    FString text;
    writeFlagWords(text, value, getSkinWordTable(table));
    setAttributeValue(attributes, attribute, text.text());
}

} // namespace uitemplateelement

using namespace uitemplateelement;

// ---- "template" ----

UITemplateElement::~UITemplateElement()
{
    setShape(nullptr);
}

void UITemplateElement::setShape(IWindowShape* newShape)
{
    if (newShape)
        newShape->addRef();
    if (shape)
        shape->release();
    shape = newShape;
}

void UITemplateElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    background = templateText(attributes, kAttrBackground);
    shapeName = templateText(attributes, kAttrShape);
    scheme = templateText(attributes, kAttrScheme);
    buttons = uint8_t(parseFlagWords(getAttributeValue(attributes, kAttrButtons),
                                     getSkinWordTable(kWordsTemplateButtons)));
    // One text, read twice: the first window kind it names, and the flags.
    const char* style = getAttributeValue(attributes, kTemplateStyleAttribute);
    windowKind = parseFirstFlagWord(style, getSkinWordTable(kWordsWindowStyle));
    windowStyle = parseFlagWords(style, getSkinWordTable(kWordsWindowOptions)) | windowKind;
    backgroundStyle = parseFlagWords(getAttributeValue(attributes, kAttrBackgroundStyle),
                                     getSkinWordTable(kWordsImageStyle));
    FTypes::Rect limits;
    if (getRectAttributeValue(attributes, kAttrSizeLimit, limits))
        sizeLimits = limits;
    help = templateText(attributes, kAttrHelp);
}

void UITemplateElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrBackground, background.text());
    setAttributeValue(attributes, kAttrShape, shapeName.text());
    setAttributeValue(attributes, kAttrScheme, scheme.text());
    setFlagWordsAttribute(attributes, kAttrButtons, buttons, kWordsTemplateButtons);
    FString text;
    writeFirstFlagWord(text, windowKind, getSkinWordTable(kWordsWindowStyle));
    setAttributeValue(attributes, kTemplateStyleAttribute, text.text());
    writeFlagWords(text, windowStyle, getSkinWordTable(kWordsWindowOptions));
    appendAttributeValue(attributes, kTemplateStyleAttribute, text.text(), '|');
    setFlagWordsAttribute(attributes, kAttrBackgroundStyle, backgroundStyle, kWordsImageStyle);
    setRectAttributeValue(attributes, kAttrSizeLimit, sizeLimits);
    setAttributeValue(attributes, kAttrHelp, help.text());
}

bool UITemplateElement::load(FStream& stream)
{
    uint8_t loadedButtons = 0;
    if (!loadViewFields(stream) || !readElementString(stream, background) || !readElementString(stream, shapeName) ||
        !readElementString(stream, scheme) || !stream.readUChar8(&loadedButtons) ||
        !readElementInt32(stream, windowStyle) || !readElementString(stream, help))
        return false;
    buttons = loadedButtons;
    return readElementInt32(stream, windowKind) && readElementInt32(stream, backgroundStyle) &&
           readElementInt32(stream, sizeLimits.left) && readElementInt32(stream, sizeLimits.top) &&
           readElementInt32(stream, sizeLimits.right) && readElementInt32(stream, sizeLimits.bottom) &&
           loadViewExtras(stream);
}

bool UITemplateElement::save(FStream& stream)
{
    return saveViewFields(stream) && writeElementString(stream, background) &&
           writeElementString(stream, shapeName) && writeElementString(stream, scheme) &&
           stream.writeUChar8(buttons) && stream.writeInt32(windowStyle) && writeElementString(stream, help) &&
           stream.writeInt32(windowKind) && stream.writeInt32(backgroundStyle) &&
           stream.writeInt32(sizeLimits.left) && stream.writeInt32(sizeLimits.top) &&
           stream.writeInt32(sizeLimits.right) && stream.writeInt32(sizeLimits.bottom) && saveViewExtras(stream);
}

// ---- "separated" ----

void UISeparatedElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    style = parseFlagWords(getAttributeValue(attributes, kTemplateStyleAttribute),
                           getSkinWordTable(kSeparatedWordTable));
    bitmap = templateText(attributes, kAttrBitmap);
    getIntAttributeValue(attributes, kAttrMinTopLeft, minTopLeft);
    getIntAttributeValue(attributes, kAttrMinBottomRight, minBottomRight);
}

void UISeparatedElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setFlagWordsAttribute(attributes, kTemplateStyleAttribute, style, kSeparatedWordTable);
    setAttributeValue(attributes, kAttrBitmap, bitmap.text());
    setIntAttributeValue(attributes, kAttrMinTopLeft, minTopLeft);
    setIntAttributeValue(attributes, kAttrMinBottomRight, minBottomRight);
}

bool UISeparatedElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementInt32(stream, minTopLeft) &&
           readElementInt32(stream, minBottomRight) && readElementString(stream, bitmap) && loadViewExtras(stream);
}

bool UISeparatedElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && stream.writeInt32(minTopLeft) &&
           stream.writeInt32(minBottomRight) && writeElementString(stream, bitmap) && saveViewExtras(stream);
}
