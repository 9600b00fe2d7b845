#include "framework/gui/skin/UIViewElement.h"

#include "framework/gui/controls/IViewTemplateBuilder.h"

#include <algorithm>

#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIConditions.h"

namespace uiviewelement {

bool isEmptyRect(const FTypes::Rect& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

UIViewElement* findDepthFirst(UIElement* parent, const char* name)
{
    for (int32_t i = 0; i < parent->countChildren(); ++i) {
        UIElement* child = parent->getChild(i);
        if (child->isTag(UITag::kView) && elementNamesEqual(child->getName().text(), name))
            return static_cast<UIViewElement*>(child);
        if (UIViewElement* found = findDepthFirst(child, name))
            return found;
    }
    return nullptr;
}

UIViewElement* findInTemplate(UIElement* parent, const char* name)
{
    for (int32_t i = 0; i < parent->countChildren(); ++i) {
        UIElement* child = parent->getChild(i);
        if (child->isTag(UITag::kView) && elementNamesEqual(child->getName().text(), name))
            return static_cast<UIViewElement*>(child);
        if (child->countChildren() == 0)
            continue;
        // Without a wizard no condition is known to be false.
        if (child->getTag() == UITag::kVariant)
            if (UIConditions* conditions = UIConditions::getCurrent())
                if (!conditions->testCondition(child->getName().text()))
                    continue;
        if (UIViewElement* found = findInTemplate(child, name))
            return found;
    }
    return nullptr;
}

bool collect(UIElement* parent, UIElementList& target)
{
    bool any = false;
    for (int32_t i = 0; i < parent->countChildren(); ++i) {
        UIElement* child = parent->getChild(i);
        if (child->isTag(UITag::kView)) {
            target.add(child);
            any = true;
        } else if (collect(child, target)) {
            any = true;
        }
    }
    return any;
}

} // namespace uiviewelement

void UIViewElement::resolve()
{
    resolvePosition(0);
    UIElement::resolve();
}

bool UIViewElement::resolvePosition(int32_t depth)
{
    return resolveElementPosition(*this, depth);
}

bool UIViewElement::getAlignment(int32_t& out) const
{
    const char* text = getAttribute("just");
    if (!*text)
        return false;
    out = parseAlignment(text, 0);
    return true;
}

bool UIViewElement::getStyleFlags(int32_t& out) const
{
    const char* text = getAttribute("style");
    out = 0;
    if (!*text)
        return false;
    out = parseTextStyle(text);
    return true;
}

UIElement* UIViewElement::getTemplate()
{
    if (getTag() == UITag::kTemplate)
        return this;
    for (UIElement* e = parent; e; e = e->getParent())
        if (e->getTag() == UITag::kTemplate)
            return e;
    return nullptr;
}

void UIViewElement::getRect(FTypes::Rect& r) const
{
    r = FTypes::Rect(position.x, position.y, skinSaturatedAdd(position.x, width), skinSaturatedAdd(position.y, height));
}

void UIViewElement::setRect(const FTypes::Rect& r)
{
    position = FTypes::Point(r.left, r.top);
    width = skinSaturatedSub(r.right, r.left);
    height = skinSaturatedSub(r.bottom, r.top);
}

FTypes::Rect UIViewElement::getBounds()
{
    FTypes::Rect bounds;
    getRect(bounds);
    if (!uiviewelement::isEmptyRect(bounds))
        return bounds;
    UIElementList found;
    if (!collectViewElements(found))
        return bounds;
    bool first = true;
    for (int32_t i = 0; i < found.count(); ++i) {
        const FTypes::Rect r = static_cast<UIViewElement*>(*found.at(i))->getBounds();
        if (first) {
            bounds = r;
            first = false;
        } else {
            bounds.left = std::min(bounds.left, r.left);
            bounds.top = std::min(bounds.top, r.top);
            bounds.right = std::max(bounds.right, r.right);
            bounds.bottom = std::max(bounds.bottom, r.bottom);
        }
    }
    return bounds;
}

bool UIViewElement::collectViewElements(UIElementList& target)
{
    return uiviewelement::collect(this, target);
}

UIViewElement* UIViewElement::findViewElement(const char* sought, bool inTemplate)
{
    if (inTemplate)
        return findViewElementInTemplate(sought);
    return uiviewelement::findDepthFirst(this, sought);
}

UIViewElement* UIViewElement::findViewElementInTemplate(const char* sought)
{
    return uiviewelement::findInTemplate(this, sought);
}

UIElement* UIViewElement::previousViewSibling()
{
    if (!parent)
        return nullptr;
    const UIElementArray& siblings = parent->getChildren();
    for (int32_t i = siblings.indexOf(this) - 1; i >= 0; --i)
        if (siblings.get(i)->getTag() > UITag::kMutable)
            return siblings.get(i);
    return nullptr;
}

// Controllers in the layers below read the element they are asked to make a view for.
namespace uiviewelement {
bool readViewElement(UIViewElement* element, FString& name, URect& rect)
{
    FTypes::Rect r;
    element->getRect(r);
    name = element->getName();
    rect = URect(r);
    return true;
}
[[maybe_unused]] const bool elementReaderInstalled =
    (IViewTemplateBuilder::setElementReader(&readViewElement), true);
} // namespace uiviewelement
