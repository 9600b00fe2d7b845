#include "framework/gui/skin/UIFrameElement.h"

#include "framework/core/FStream.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/window/UScheme.h"

namespace uiframeelement {

const char kFrameStyleAttribute[] = "style";

int32_t schemeMargin()
{
    UScheme* scheme = UScheme::getDefault();
    const int32_t index = UScheme::findMetricIndex(kAttrMargin);
    return scheme && index >= 0 ? scheme->getMetric(index) : 0;
}

} // namespace uiframeelement

using namespace uiframeelement;

void UIFrameElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    getIntAttributeValue(attributes, kAttrWidth, width);
    getIntAttributeValue(attributes, kAttrHeight, height);
    if (!getAttributeValue(attributes, kAttrMargin))
        margin = schemeMargin();
    else
        getIntAttributeValue(attributes, kAttrMargin, margin);
    if (!getAttributeValue(attributes, kAttrSpacing))
        spacing = schemeMargin();
    else
        getIntAttributeValue(attributes, kAttrSpacing, spacing);
    attach = parseAttachment(getAttributeValue(attributes, kAttrAttach));
    style = parseFlagWords(getAttributeValue(attributes, kFrameStyleAttribute), getSkinWordTable(kWordsLayout)) &
            ~kDirectionBits;
    const char* text = getAttributeValue(attributes, kAttrTitle);
    title.assign(translateSkinText(text ? text : ""));
}

void UIFrameElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setIntAttributeValue(attributes, kAttrWidth, width);
    setIntAttributeValue(attributes, kAttrHeight, height);
    setIntAttributeValue(attributes, kAttrMargin, margin);
    setIntAttributeValue(attributes, kAttrSpacing, spacing);
    FString text;
    writeAttachment(text, attach);
    setAttributeValue(attributes, kAttrAttach, text.text());
    style &= ~kDirectionBits;
    writeFlagWords(text, style, getSkinWordTable(kWordsLayout));
    setAttributeValue(attributes, kFrameStyleAttribute, text.text());
    setAttributeValue(attributes, kAttrTitle, title.text());
}

bool UIFrameElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementInt32(stream, width) && readElementInt32(stream, height) &&
           readElementInt32(stream, margin) && readElementInt32(stream, spacing) && readElementInt32(stream, style) &&
           readElementInt32(stream, attach) && readElementString(stream, title);
}

bool UIFrameElement::save(FStream& stream)
{
    return UIElement::save(stream) && stream.writeInt32(width) && stream.writeInt32(height) &&
           stream.writeInt32(margin) && stream.writeInt32(spacing) && stream.writeInt32(style) &&
           stream.writeInt32(attach) && writeElementString(stream, title);
}
