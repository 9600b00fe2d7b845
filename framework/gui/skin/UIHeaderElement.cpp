#include "framework/gui/skin/UIHeaderElement.h"

#include "framework/core/CmObject.h"
#include "framework/core/FStream.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"

namespace uiheaderelement {

FString headerText(const CmArray& attributes, const char* attribute)
{
    const char* text = getAttributeValue(attributes, attribute);
    return FString(text ? text : "");
}

} // namespace uiheaderelement

using namespace uiheaderelement;

// ---- "comment" ----

void UICommentElement::readAttributes(const CmArray& attributes)
{
    name = headerText(attributes, kAttrComment);
}

void UICommentElement::writeAttributes(CmArray& attributes)
{
    setAttributeValue(attributes, kAttrComment, name.text());
}

// ---- "info" ----

void UIInfoElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    value = headerText(attributes, kAttrValue);
}

void UIInfoElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrValue, value.text());
}

bool UIInfoElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementString(stream, value);
}

bool UIInfoElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeElementString(stream, value);
}

// ---- "include" and "translations" ----

void UIIncludeElement::readAttributes(const CmArray& attributes)
{
    name = headerText(attributes, kAttrFile);
    condition = headerText(attributes, kAttrCondition);
}

void UIIncludeElement::writeAttributes(CmArray& attributes)
{
    setAttributeValue(attributes, kAttrFile, name.text());
    setAttributeValue(attributes, kAttrCondition, condition.text());
}

bool UIIncludeElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementString(stream, condition);
}

bool UIIncludeElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeElementString(stream, condition);
}

// ---- "script" ----

UIScriptElement::~UIScriptElement()
{
    setCompiledScript(nullptr);
}

void UIScriptElement::setCompiledScript(CmObject* script)
{
    if (script)
        script->addReference();
    if (compiled)
        compiled->removeReference();
    compiled = script;
}

void UIScriptElement::readAttributes(const CmArray& attributes)
{
    setCompiledScript(nullptr);
    UIElement::readAttributes(attributes);
}

void UIScriptElement::setText(const char* source)
{
    setCompiledScript(nullptr);
    text.assign(source ? source : "");
}

bool UIScriptElement::load(FStream& stream)
{
    setCompiledScript(nullptr);
    return UIElement::load(stream) && readElementString(stream, text);
}

bool UIScriptElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeElementString(stream, text);
}

// ---- "define" ----

void UIDefineElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    value = getIntOrHexAttributeValue(attributes, kAttrValue, 0);
}

void UIDefineElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setIntAttributeValue(attributes, kAttrValue, value);
}

bool UIDefineElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementInt32(stream, value);
}

bool UIDefineElement::save(FStream& stream)
{
    return UIElement::save(stream) && stream.writeInt32(value);
}
