/*
 * Makes, copies and clears a tagged value that either borrows a text or interface or owns it, as
 * the kOwner bit of its type tells. The from functions store a pointer as it is, while copying
 * goes through assign, which duplicates the text or takes a reference and sets kOwner. The
 * destructor's clear gives back just what that bit marks, so a copy does not depend on its source
 * living on.
 */
#include "framework/core/AttributeVariant.h"

#include "framework/core/CmObject.h"

#include <cstdlib>
#include <cstring>

AttributeVariant::AttributeVariant(const AttributeVariant& other) : intValue(0)
{
    assign(other);
}

AttributeVariant& AttributeVariant::operator=(const AttributeVariant& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

AttributeVariant AttributeVariant::fromInteger(int64_t value)
{
    AttributeVariant v;
    v.type = kInteger;
    v.intValue = value;
    return v;
}

AttributeVariant AttributeVariant::fromFloat(double value)
{
    AttributeVariant v;
    v.type = kFloat;
    v.floatValue = value;
    return v;
}

AttributeVariant AttributeVariant::fromString(const char* text)
{
    AttributeVariant v;
    v.type = kString;
    v.string = text;
    return v;
}

AttributeVariant AttributeVariant::fromObject(FUnknown* unknown)
{
    AttributeVariant v;
    v.type = kObject;
    v.object = unknown;
    return v;
}

void AttributeVariant::clear()
{
    if (type & kOwner) {
        if ((type & kString) && string)
            std::free(const_cast<char*>(string));
        else if ((type & kObject) && object)
            object->release();
    }
    type = 0;
    intValue = 0;
}

void AttributeVariant::assign(const AttributeVariant& other)
{
    clear();
    type = other.type;
    intValue = other.intValue;
    if ((other.type & kString) && other.string) {
        size_t length = std::strlen(other.string) + 1;
        char* copy = static_cast<char*>(std::malloc(length));
        // Without memory for the text the record ends empty, with type 0, instead of keeping the
        // other's pointer.
        if (!copy) {
            type = 0;
            intValue = 0;
            return;
        }
        std::memcpy(copy, other.string, length);
        string = copy;
        type |= kOwner;
    } else if ((other.type & kObject) && other.object) {
        other.object->addRef();
        type |= kOwner;
    }
}
