/*
 * Keeps a copy of an element's whole attribute list beside the parsed view fields, so reading,
 * caching and writing back also carry parameters meant for the control class. The element owns one
 * reference to that list and releases it before taking another.
 */
#include "framework/gui/skin/UIControlElement.h"

#include "framework/core/CmArray.h"
#include "framework/core/FStream.h"
#include "framework/gui/skin/UIAttributeNames.h"

UIControlElement::~UIControlElement()
{
    if (kept)
        kept->release();
}

void UIControlElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    if (kept)
        kept->release();
    kept = copyAttributeList(attributes);
}

void UIControlElement::writeAttributes(CmArray& attributes)
{
    if (kept)
        mergeAttributes(attributes, *kept);
    UIViewElement::writeAttributes(attributes);
    if (!getAttributeValue(attributes, kAttrClass))
        setAttributeValue(attributes, kAttrClass, "");
}

bool UIControlElement::isValid()
{
    return kept && getAttributeValue(*kept, kAttrClass) != nullptr;
}

bool UIControlElement::load(FStream& stream)
{
    if (!loadViewFields(stream))
        return false;
    // The new list is filled before the old one is released, so a failed read leaves the kept
    // attributes as they were.
    CmArray* list = newAttributeList();
    if (!list)
        return false;
    if (!readAttributeList(stream, *list)) {
        list->release();
        return false;
    }
    if (kept)
        kept->release();
    kept = list;
    return loadViewExtras(stream);
}

bool UIControlElement::save(FStream& stream)
{
    // An element that has read nothing saves an empty list, because load expects one at this
    // place.
    static const CmArray none;
    return saveViewFields(stream) && writeAttributeList(stream, kept ? *kept : none) && saveViewExtras(stream);
}
