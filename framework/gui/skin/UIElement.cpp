#include "framework/gui/skin/UIElement.h"

#include <climits>
#include <cstring>
#include <new>

#include "framework/core/FStream.h"
#include "framework/foundation/FXmlParser.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UITagTable.h"

std::atomic<int32_t> UISkinOptions::word{UISkinOptions::kDefault};

namespace uielement {

bool containsNoCase(const char* text, const char* word)
{
    FString copy(text);
    return copy.find(word, -1, kCompareNoCase) >= 0;
}

FXmlAttribute* attributeAt(const CmArray& list, int32_t index)
{
    return static_cast<FXmlAttribute*>(list.at(index));
}

FXmlAttribute* findAttribute(const CmArray& list, const char* name)
{
    const int32_t n = list.count();
    for (int32_t i = 0; i < n; ++i) {
        FXmlAttribute* attribute = attributeAt(list, i);
        if (attribute && elementNamesEqual(attribute->name.text(), name))
            return attribute;
    }
    return nullptr;
}

} // namespace uielement

int32_t compareElementNames(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    if (!*a || !*b)
        return *a ? 1 : (*b ? -1 : 0);
    return FString(a).compare(b, kCompareDefault);
}

// ---- UIElementArray ----

int32_t UIElementArray::indexOf(const UIElement* element) const
{
    for (int32_t i = 0; i < used; ++i)
        if (block[i] == element)
            return i;
    return -1;
}

bool UIElementArray::insertAt(int32_t index, UIElement* element)
{
    if (index < 0 || index > used || !makeRoom())
        return false;
    for (int32_t i = used; i > index; --i)
        block[i] = block[i - 1];
    block[index] = element;
    ++used;
    return true;
}

// ---- UIElement ----

UIElement::UIElement(const char* text)
{
    setName(text);
}

UIElement::~UIElement()
{
    const int32_t n = children.count();
    for (int32_t i = 0; i < n; ++i)
        delete children.get(i);
    children.removeAll();
}

void UIElement::readAttributes(const CmArray& attributes)
{
    setName(getAttributeValue(attributes, kAttrName));
    setData(getAttributeValue(attributes, kAttrData));
}

void UIElement::writeAttributes(CmArray& attributes)
{
    setAttributeValue(attributes, kAttrName, name.text());
    setAttributeValue(attributes, kAttrData, data.text());
}

void UIElement::resolve()
{
    for (int32_t i = 0; i < children.count(); ++i)
        children.get(i)->resolve();
}

UIDescription* UIElement::getDescription()
{
    return parent ? parent->getDescription() : nullptr;
}

bool UIElement::load(FStream& stream)
{
    return readElementString(stream, name) && readElementString(stream, data);
}

bool UIElement::save(FStream& stream)
{
    return writeElementString(stream, name) && writeElementString(stream, data);
}

bool UIElement::isTag(int32_t tag) const
{
    return isTagKindOf(getTag(), tag);
}

bool UIElement::addChild(UIElement* child)
{
    if (!child || !children.add(child))
        return false;
    child->parent = this;
    return true;
}

bool UIElement::insertChild(UIElement* child)
{
    if (!child)
        return false;
    if (!UISkinOptions::isSet(UISkinOptions::kSortedLists))
        return addChild(child);
    if (!children.insertAt(sortedPosition(children, child->name.text()), child))
        return false;
    child->parent = this;
    return true;
}

bool UIElement::insertAt(UIElement* child, int32_t index)
{
    if (!child)
        return false;
    const int32_t n = children.count();
    if (index < 0)
        index = 0;
    if (index > n)
        index = n;
    if (!children.insertAt(index, child))
        return false;
    child->parent = this;
    return true;
}

bool UIElement::removeChild(UIElement* child)
{
    const int32_t index = children.indexOf(child);
    if (index < 0)
        return false;
    children.removeAt(index);
    child->parent = nullptr;
    return true;
}

int32_t UIElement::sortedPosition(const UIElementArray& array, const char* newName)
{
    const int32_t n = array.count();
    if (n == 0)
        return 0;
    if (compareElementNames(array.get(0)->name.text(), newName) > 0)
        return 0;
    if (compareElementNames(newName, array.get(n - 1)->name.text()) >= 0)
        return n;
    int32_t low = 0, high = n - 1, middle = 0;
    while (low <= high) {
        middle = (low + high) / 2;
        const int32_t c = compareElementNames(array.get(middle)->name.text(), newName);
        if (c == 0)
            break;
        if (c < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // After every element of an equal name: the first that is greater.
    int32_t position = middle;
    while (position < n && compareElementNames(newName, array.get(position)->name.text()) >= 0)
        ++position;
    // The search may have stopped one right of the place.
    while (position > 0 && compareElementNames(newName, array.get(position - 1)->name.text()) < 0)
        --position;
    return position;
}

UIElement* UIElement::findSorted(const UIElementArray& array, const char* sought, int32_t tag)
{
    const int32_t n = array.count();
    if (n <= 2) {
        for (int32_t i = 0; i < n; ++i) {
            UIElement* e = array.get(i);
            if (elementNamesEqual(e->name.text(), sought) && e->isTag(tag))
                return e;
        }
        return nullptr;
    }
    int32_t low = 0, high = n - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        UIElement* e = array.get(middle);
        const int32_t c = compareElementNames(e->name.text(), sought);
        if (c < 0) {
            low = middle + 1;
        } else if (c > 0) {
            high = middle - 1;
        } else {
            if (e->isTag(tag))
                return e;
            for (int32_t i = middle - 1; i >= 0 && elementNamesEqual(array.get(i)->name.text(), sought); --i)
                if (array.get(i)->isTag(tag))
                    return array.get(i);
            for (int32_t i = middle + 1; i < n && elementNamesEqual(array.get(i)->name.text(), sought); ++i)
                if (array.get(i)->isTag(tag))
                    return array.get(i);
            return nullptr;
        }
    }
    return nullptr;
}

UIElement* UIElement::findChild(const char* sought, int32_t tag) const
{
    if (UISkinOptions::isSet(UISkinOptions::kSortedLists))
        return findSorted(children, sought, tag);
    for (int32_t i = 0; i < children.count(); ++i) {
        UIElement* e = children.get(i);
        if (elementNamesEqual(e->name.text(), sought) && e->isTag(tag))
            return e;
    }
    return nullptr;
}

UIElement* UIElement::findChildRecursive(const char* sought, int32_t tag, bool recursive) const
{
    for (int32_t i = 0; i < children.count(); ++i) {
        UIElement* e = children.get(i);
        if (elementNamesEqual(e->name.text(), sought) && (tag == 0 || e->isTag(tag)))
            return e;
        if (recursive)
            if (UIElement* found = e->findChildRecursive(sought, tag, true))
                return found;
    }
    return nullptr;
}

void UIElement::collectChildrenByPrefix(UIElementList& target, const char* prefix, int32_t tag) const
{
    const char* p = prefix ? prefix : "";
    const size_t length = std::strlen(p);
    for (int32_t i = 0; i < children.count(); ++i) {
        UIElement* e = children.get(i);
        if (tag == 0 || (e->isTag(tag) && std::strncmp(e->name.text(), p, length) == 0))
            target.add(e);
    }
}

UIElement* UIElement::findAncestor(int32_t tag) const
{
    for (UIElement* e = parent; e; e = e->parent)
        if (e->getTag() == tag)
            return e;
    return nullptr;
}

bool UIElement::isAncestorOf(const UIElement* element) const
{
    if (!element)
        return false;
    for (const UIElement* e = element->parent; e; e = e->parent)
        if (e == this)
            return true;
    return false;
}

UIElement* UIElement::getRoot()
{
    UIElement* e = this;
    while (e->parent)
        e = e->parent;
    return e;
}

int32_t UIElement::removeChildrenOfTag(int32_t tag)
{
    int32_t removed = 0;
    for (int32_t i = 0; i < children.count();) {
        UIElement* e = children.get(i);
        if (e->getTag() == tag) {
            children.removeAt(i);
            delete e;
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

bool UIElement::isDataReference() const
{
    return !data.isEmpty() && std::strstr(data.text(), kAttrReference) != nullptr;
}

bool UIElement::isDataTemporary() const
{
    return !data.isEmpty() && std::strstr(data.text(), kAttrTemporary) != nullptr;
}

int32_t UIElement::countProperties() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < children.count(); ++i)
        if (children.get(i)->getTag() == UITag::kProperty)
            ++n;
    return n;
}

const char* UIElement::getPropertyName(int32_t index) const
{
    for (int32_t i = 0; i < children.count(); ++i) {
        UIElement* e = children.get(i);
        if (e->getTag() == UITag::kProperty && index-- == 0)
            return e->name.text();
    }
    return nullptr;
}

const char* UIElement::getPropertyValue(int32_t index) const
{
    for (int32_t i = 0; i < children.count(); ++i) {
        UIElement* e = children.get(i);
        if (e->getTag() == UITag::kProperty && index-- == 0)
            return e->data.text();
    }
    return nullptr;
}

const char* UIElement::getProperty(const char* sought) const
{
    for (int32_t i = 0; i < children.count(); ++i) {
        UIElement* e = children.get(i);
        if (e->getTag() == UITag::kProperty && elementNamesEqual(e->name.text(), sought))
            return e->data.text();
    }
    return nullptr;
}

bool UIElement::getBoolProperty(const char* sought, bool defaultValue) const
{
    const char* value = getProperty(sought);
    if (!value)
        return defaultValue;
    return std::strchr(value, '1') || uielement::containsNoCase(value, "yes")
           || uielement::containsNoCase(value, "true");
}

int32_t UIElement::getIntProperty(const char* sought, int32_t defaultValue) const
{
    const char* value = getProperty(sought);
    if (!value)
        return defaultValue;
    if (!*value)
        return 0;
    int32_t result = defaultValue;
    scanSkinInt(value, result);
    return result;
}

bool UIElement::getAttributeString(const char* attributeName, FString& out) const
{
    const CmArray* list = getKeptAttributes();
    const char* value = list ? getAttributeValue(*list, attributeName) : nullptr;
    out.assign(value ? value : "");
    return !out.isEmpty();
}

const char* UIElement::getAttribute(const char* attributeName) const
{
    const CmArray* list = getKeptAttributes();
    const char* value = list ? getAttributeValue(*list, attributeName) : nullptr;
    return value ? value : "";
}

bool UIElement::getIntAttribute(const char* attributeName, int32_t& out) const
{
    const char* value = getAttribute(attributeName);
    if (!*value)
        return false;
    scanSkinInt(value, out);
    return true;
}

bool UIElement::getClassName(FString& out) const
{
    return getAttributeString(kAttrClass, out);
}

// ---- Attribute lists ----

const char* getAttributeValue(const CmArray& list, const char* name)
{
    FXmlAttribute* attribute = uielement::findAttribute(list, name);
    return attribute ? attribute->value.text() : nullptr;
}

bool setAttributeValue(CmArray& list, const char* name, const char* value)
{
    if (FXmlAttribute* attribute = uielement::findAttribute(list, name)) {
        attribute->value.assign(value ? value : "");
        return true;
    }
    auto* attribute = new (std::nothrow) FXmlAttribute(name ? name : "", value ? value : "");
    if (attribute && !list.add(attribute))
        attribute->release();
    return true;
}

bool appendAttributeValue(CmArray& list, const char* name, const char* text, char separator)
{
    const char* current = getAttributeValue(list, name);
    FString value(current ? current : "");
    const bool hasText = text && *text;
    if (!value.isEmpty() && hasText && separator != 0)
        value.appendChars(separator, 1);
    if (hasText)
        value.append(text);
    return setAttributeValue(list, name, value.text());
}

bool mergeAttributes(CmArray& target, const CmArray& source)
{
    const int32_t n = source.count();
    for (int32_t i = 0; i < n; ++i)
        if (FXmlAttribute* attribute = uielement::attributeAt(source, i))
            setAttributeValue(target, attribute->name.text(), attribute->value.text());
    return true;
}

const char* attributeNameAt(const CmArray& list, int32_t index)
{
    FXmlAttribute* attribute = uielement::attributeAt(list, index);
    return attribute ? attribute->name.text() : nullptr;
}

const char* attributeValueAt(const CmArray& list, int32_t index)
{
    FXmlAttribute* attribute = uielement::attributeAt(list, index);
    return attribute ? attribute->value.text() : nullptr;
}

int32_t attributeCount(const CmArray& list)
{
    return list.count();
}

CmArray* newAttributeList()
{
    auto* list = new (std::nothrow) CmArray(0, 10);
    if (list)
        list->setOwnership(CmContainer::kOwned);
    return list;
}

CmArray* copyAttributeList(const CmArray& list)
{
    CmArray* copy = newAttributeList();
    if (!copy)
        return nullptr;
    const int32_t n = list.count();
    for (int32_t i = 0; i < n; ++i) {
        FXmlAttribute* attribute = uielement::attributeAt(list, i);
        if (!attribute)
            continue;
        auto* clone = new (std::nothrow) FXmlAttribute(*attribute);
        if (clone && !copy->add(clone))
            clone->release();
    }
    return copy;
}

bool writeAttributeList(FStream& stream, const CmArray& list)
{
    const int32_t n = list.count();
    if (!stream.writeInt32(n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        FXmlAttribute* attribute = uielement::attributeAt(list, i);
        static const FString none;
        if (!writeElementString(stream, attribute ? attribute->name : none)
            || !writeElementString(stream, attribute ? attribute->value : none))
            return false;
    }
    return true;
}

bool readAttributeList(FStream& stream, CmArray& list)
{
    int32_t n = 0;
    // Two empty strings are the least an attribute takes.
    if (!readElementCount(stream, n, 8))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        FString attributeName, value;
        if (!readElementString(stream, attributeName) || !readElementString(stream, value))
            return false;
        setAttributeValue(list, attributeName.text(), value.text());
    }
    return true;
}

// ---- Binary form ----

int64_t streamBytesLeft(FStream& stream)
{
    const int64_t position = stream.tell();
    if (position < 0)
        return 0;
    const int64_t end = stream.seek(0, FStreamer::kSeekEnd);
    stream.seek(position, FStreamer::kSeekSet);
    return end > position ? end - position : 0;
}

bool writeElementString(FStream& stream, const FTypes::String& text)
{
    if (text.isEmpty())
        return stream.writeInt32(0);
    const int32_t length = text.length() + 1;
    return stream.writeInt32(length) && stream.write(text.text(), length) == length;
}

bool readElementString(FStream& stream, FString& out)
{
    int32_t length = 0;
    if (!stream.readInt32(&length) || length < 0 || length > FStream::kMaxLengthString
        || length > streamBytesLeft(stream))
        return false;
    if (length == 0) {
        out.assign("");
        return true;
    }
    // The length is checked: the string reader takes it from the start.
    const int64_t start = stream.tell();
    if (stream.seek(start - 4, FStreamer::kSeekSet) != start - 4 || !out.readFromStream(stream))
        return false;
    return stream.tell() == start + length;
}

bool readElementInt32(FStream& stream, int32_t& out)
{
    int32_t value = 0;
    if (!stream.readInt32(&value))
        return false;
    out = value;
    return true;
}

bool readElementCount(FStream& stream, int32_t& count, int32_t minItemBytes)
{
    int32_t value = 0;
    if (!stream.readInt32(&value) || value < 0)
        return false;
    if (minItemBytes > 0 && int64_t(value) * minItemBytes > streamBytesLeft(stream))
        return false;
    count = value;
    return true;
}

bool readElementTag(FStream& stream, int32_t& tag)
{
    int32_t value = 0;
    if (!stream.readInt32(&value) || !UITag::isValid(value))
        return false;
    tag = value;
    return true;
}

bool scanSkinInt(const char* text, int32_t& out)
{
    if (!text)
        return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    out = value > INT32_MAX ? INT32_MAX : int32_t(value);
    return true;
}
