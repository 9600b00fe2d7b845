#include "framework/gui/skin/UICustomSettingsElement.h"

#include <cstring>

#include "framework/core/CmContainer.h"
#include "framework/core/FStream.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIResourceElement.h"

namespace uicustomsettingselement {

const char kSettingsStyleAttribute[] = "style";
constexpr int32_t kSettingsWordTable = 37;
constexpr int32_t kItemWordTable = 38;
constexpr int32_t kGroupWordTable = 39;

FString settingsText(const CmArray& attributes, const char* attribute)
{
    const char* text = getAttributeValue(attributes, attribute);
    return FString(text ? text : "");
}

void setSettingsFlags(CmArray& attributes, int32_t value, int32_t table)
{
    FString text;
    writeFlagWords(text, value, getSkinWordTable(table));
    setAttributeValue(attributes, kSettingsStyleAttribute, text.text());
}

} // namespace uicustomsettingselement

using namespace uicustomsettingselement;

// ---- "customsettings" ----

void UICustomSettingsElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    title = settingsText(attributes, kAttrTitle);
    style = parseFlagWords(getAttributeValue(attributes, kSettingsStyleAttribute), getSkinWordTable(kSettingsWordTable));
    category = settingsText(attributes, kAttrCategory);
}

void UICustomSettingsElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrTitle, title.text());
    setSettingsFlags(attributes, style, kSettingsWordTable);
    setAttributeValue(attributes, kAttrCategory, category.text());
}

bool UICustomSettingsElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementInt32(stream, style) && readElementString(stream, title) &&
           readElementString(stream, category);
}

bool UICustomSettingsElement::save(FStream& stream)
{
    return UIElement::save(stream) && stream.writeInt32(style) && writeElementString(stream, title) &&
           writeElementString(stream, category);
}

// ---- "customitem" ----

void UICustomItemElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    title = translateSkinText(settingsText(attributes, kAttrTitle).text());
    style = parseFlagWords(getAttributeValue(attributes, kSettingsStyleAttribute), getSkinWordTable(kItemWordTable));
    group = settingsText(attributes, kAttrGroup);
    condition = settingsText(attributes, kAttrCondition);
    command = settingsText(attributes, kAttrCommand);
    alternative = settingsText(attributes, kAttrAlternative);
    shortcut = UKeyCode();
    shortcut.fromString(settingsText(attributes, kAttrShortcut).text());
}

void UICustomItemElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrTitle, title.text());
    setSettingsFlags(attributes, style, kItemWordTable);
    setAttributeValue(attributes, kAttrGroup, group.text());
    setAttributeValue(attributes, kAttrCondition, condition.text());
    setAttributeValue(attributes, kAttrCommand, command.text());
    setAttributeValue(attributes, kAttrAlternative, alternative.text());
    FString text;
    shortcut.toString(text);
    setAttributeValue(attributes, kAttrShortcut, text.text());
}

bool UICustomItemElement::load(FStream& stream)
{
    int32_t key = 0;
    if (!UIElement::load(stream) || !readElementInt32(stream, style) || !readElementString(stream, title) ||
        !readElementString(stream, group) || !readElementString(stream, condition) ||
        !readElementString(stream, command) || !readElementString(stream, alternative) ||
        !readElementInt32(stream, key))
        return false;
    shortcut.fromInt(key);
    return true;
}

bool UICustomItemElement::save(FStream& stream)
{
    return UIElement::save(stream) && stream.writeInt32(style) && writeElementString(stream, title) &&
           writeElementString(stream, group) && writeElementString(stream, condition) &&
           writeElementString(stream, command) && writeElementString(stream, alternative) &&
           stream.writeInt32(shortcut.toInt());
}

// ---- "customgroup" ----

void UICustomGroupElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    parentName = settingsText(attributes, kAttrParent);
    style = parseFlagWords(getAttributeValue(attributes, kSettingsStyleAttribute), getSkinWordTable(kGroupWordTable));
    attach = parseAttachment(getAttributeValue(attributes, kAttrAttach));
}

void UICustomGroupElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrParent, parentName.text());
    setSettingsFlags(attributes, style, kGroupWordTable);
    FString text;
    writeAttachment(text, attach);
    setAttributeValue(attributes, kAttrAttach, text.text());
}

bool UICustomGroupElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementInt32(stream, style) && readElementString(stream, parentName) &&
           readElementInt32(stream, attach);
}

bool UICustomGroupElement::save(FStream& stream)
{
    return UIElement::save(stream) && stream.writeInt32(style) && writeElementString(stream, parentName) &&
           stream.writeInt32(attach);
}

// ---- Layout items ----

int32_t collectCustomLayoutItems(UIDescription& description, const char* prefix, CmContainer& items)
{
    UIElement* resources = description.getResources();
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    int32_t added = 0;
    for (int32_t i = 0; resources && i < resources->countChildren(); ++i) {
        UIElement* e = resources->getChild(i);
        if (e->getTag() != UITag::kCustomSettings || std::strncmp(e->getName().text(), prefix ? prefix : "", prefixLength) != 0)
            continue;
        auto* settings = static_cast<UICustomSettingsElement*>(e);
        auto* item = new UCustomLayoutItem(settings->getName().text(),
                                           translateSkinText(settings->getTitle().text()));
        if (settings->getStyle() & UICustomSettingsElement::kDefault)
            item->setFlags(UCustomLayoutItem::kDefaultLayout);
        if (!items.add(item)) {
            item->release();
            continue;
        }
        ++added;
    }
    return added;
}
