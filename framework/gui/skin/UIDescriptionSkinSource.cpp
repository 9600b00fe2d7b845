#include "framework/gui/skin/UIDescriptionSkinSource.h"

#include "framework/gui/draw/UCursor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UIFontElement.h"
#include "framework/gui/skin/UIResourceElement.h"

UBitmap* UIDescriptionSkinSource::getBitmap(const char* name, int32_t variant)
{
    return objects.getBitmap(name, variant != 0);
}

UBitmapCollection* UIDescriptionSkinSource::getBitmapCollection(const char* name)
{
    return objects.getBitmapCollection(name);
}

UISchemeElementAdapter::UISchemeElementAdapter(UIElement& element, UIDescription& description)
    : element(element), description(description)
{
}

UISchemeElementAdapter::~UISchemeElementAdapter() = default;

int32_t UISchemeElementAdapter::getTag() const { return element.getTag(); }

const char* UISchemeElementAdapter::getName() const { return element.getName().text(); }

int32_t UISchemeElementAdapter::countChildren() const { return element.countChildren(); }

USkinSchemeElement* UISchemeElementAdapter::getChild(int32_t index)
{
    UIElement* child = element.getChild(index);
    if (!child)
        return nullptr;
    std::unique_ptr<UISchemeElementAdapter>& adapter = children[child];
    if (!adapter)
        adapter = std::make_unique<UISchemeElementAdapter>(*child, description);
    return adapter.get();
}

bool UISchemeElementAdapter::getColor(UColor& out) const
{
    const auto* colour = dynamic_cast<const UIColorElement*>(&element);
    if (!colour)
        return false;
    out = colour->getColor();
    return true;
}

bool UISchemeElementAdapter::getSize(int32_t& out) const
{
    const auto* size = dynamic_cast<const UISizeElement*>(&element);
    if (!size)
        return false;
    out = size->getValue();
    return true;
}

bool UISchemeElementAdapter::readFont(UFont& out)
{
    const auto* font = dynamic_cast<const UIFontElement*>(&element);
    return font && font->getFont(out);
}

bool UISchemeElementAdapter::readFontAlternative(UFont&)
{
    return false;
}

UCursor* UISchemeElementAdapter::getCursor()
{
    UIResourceObjects objects(description);
    return element.getTag() == UITag::kCursor ? objects.loadCursorFile(&element) : nullptr;
}

int32_t UISchemeElementAdapter::removeChildrenOfTag(int32_t tag)
{
    // The adapters of the children about to go go first.
    for (int32_t i = 0; i < element.countChildren(); ++i)
        if (element.getChild(i)->getTag() == tag)
            children.erase(element.getChild(i));
    return element.removeChildrenOfTag(tag);
}

void UISchemeElementAdapter::addColorChild(const char* name, const UColor& color)
{
    auto* child = new UIColorElement;
    child->setName(name);
    child->setColor(color);
    if (!element.addChild(child))
        delete child;
}

void UISchemeElementAdapter::addSizeChild(const char* name, int32_t value)
{
    auto* child = new UISizeElement;
    child->setName(name);
    child->setValue(value);
    if (!element.addChild(child))
        delete child;
}

void UISchemeElementAdapter::addFontChild(const char* name, const UFont& font)
{
    auto* child = new UIFontElement;
    child->setName(name);
    child->setFont(font);
    if (!element.addChild(child))
        delete child;
}
