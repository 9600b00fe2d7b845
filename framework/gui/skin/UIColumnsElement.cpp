#include "framework/gui/skin/UIColumnsElement.h"

#include "framework/core/FStream.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"

namespace uicolumnselement {

const char kColumnStyleAttribute[] = "style";
const char kColumnTipAttribute[] = "tip";
constexpr int32_t kColumnsWordTable = 41;
constexpr int32_t kColumnKindTable = 42;
constexpr int32_t kColumnEditingTable = 43;
constexpr int32_t kColumnDefaultAlignment = 1;

FString columnText(const CmArray& attributes, const char* attribute)
{
    const char* text = getAttributeValue(attributes, attribute);
    return FString(text ? text : "");
}

void setColumnFlags(CmArray& attributes, const char* attribute, int32_t value, int32_t table)
{
    FString text;
    writeFlagWords(text, value, getSkinWordTable(table));
    setAttributeValue(attributes, attribute, text.text());
}

} // namespace uicolumnselement

using namespace uicolumnselement;

// ---- "columns" ----

void UIColumnsElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    style = parseFlagWords(getAttributeValue(attributes, kColumnStyleAttribute), getSkinWordTable(kColumnsWordTable));
    autoSave = columnText(attributes, kAttrAutoSave);
}

void UIColumnsElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setColumnFlags(attributes, kColumnStyleAttribute, style, kColumnsWordTable);
    setAttributeValue(attributes, kAttrAutoSave, autoSave.text());
}

bool UIColumnsElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementInt32(stream, style) && readElementString(stream, autoSave);
}

bool UIColumnsElement::save(FStream& stream)
{
    return UIElement::save(stream) && stream.writeInt32(style) && writeElementString(stream, autoSave);
}

// ---- "column" ----

void UIColumnElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    title = columnText(attributes, kAttrTitle);
    alignment = parseAlignment(getAttributeValue(attributes, kAttrJust), kColumnDefaultAlignment);
    getIntAttributeValue(attributes, kAttrWidth, width);
    getIntAttributeValue(attributes, kAttrMinWidth, minWidth);
    tip = columnText(attributes, kColumnTipAttribute);
    const char* text = getAttributeValue(attributes, kColumnStyleAttribute);
    style = parseFirstFlagWord(text, getSkinWordTable(kColumnKindTable)) |
            parseFlagWords(text, getSkinWordTable(kColumnEditingTable));
    disable = parseFlagWords(getAttributeValue(attributes, kAttrDisable), getSkinWordTable(kColumnsWordTable));
    if (style & kCellBitmap)
        data = columnText(attributes, kAttrBitmap);
}

void UIColumnElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrTitle, title.text());
    FString text;
    writeAlignment(text, alignment, kColumnDefaultAlignment);
    setAttributeValue(attributes, kAttrJust, text.text());
    setIntAttributeValue(attributes, kAttrWidth, width);
    setIntAttributeValue(attributes, kAttrMinWidth, minWidth);
    setAttributeValue(attributes, kColumnTipAttribute, tip.text());
    writeFirstFlagWord(text, style & ~kCellOptions, getSkinWordTable(kColumnKindTable));
    setAttributeValue(attributes, kColumnStyleAttribute, text.text());
    writeFlagWords(text, style & kCellOptions, getSkinWordTable(kColumnEditingTable));
    appendAttributeValue(attributes, kColumnStyleAttribute, text.text(), '|');
    setAttributeValue(attributes, kAttrBitmap, data.text());
    setColumnFlags(attributes, kAttrDisable, disable, kColumnsWordTable);
}

bool UIColumnElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementString(stream, title) && readElementInt32(stream, width) &&
           readElementInt32(stream, minWidth) && readElementString(stream, tip) && readElementInt32(stream, style) &&
           readElementInt32(stream, alignment) && readElementInt32(stream, disable);
}

bool UIColumnElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeElementString(stream, title) && stream.writeInt32(width) &&
           stream.writeInt32(minWidth) && writeElementString(stream, tip) && stream.writeInt32(style) &&
           stream.writeInt32(alignment) && stream.writeInt32(disable);
}
