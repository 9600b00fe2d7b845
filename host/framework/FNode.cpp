#include "host/framework/FNode.h"

#include <cstdio>

#include "framework/core/CmArray.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"

CM_REGISTER_CLASS(FNode);
CM_REGISTER_CLASS(FTree);

const char* (*FNode::findOriginalText)(const char*) = nullptr;

namespace {

constexpr const char* kIDString = "IDString";
constexpr const char* kChildren = "Children";
constexpr int32_t kLastNumber = 99999998;
constexpr int32_t kMaxCandidate = 1023;

} // namespace

FNode::FNode() = default;

FNode::FNode(const char* text, FNode* parentNode) : parent(parentNode)
{
    setName(text);
}

FNode::FNode(const FNode& other) : CmObject(other), name(other.name), parent(other.parent)
{
}

FNode::~FNode()
{
    if (children) {
        removeAllChildren();
        delete children;
    }
}

bool FNode::makeList()
{
    if (!children)
        children = new CmArray(5, 5);
    return children != nullptr;
}

bool FNode::hasSameName(const FNode* other) const
{
    return other && name.compareString(other->getName()) == 0;
}

const FString& FNode::getName() const
{
    return name;
}

void FNode::setName(const char* text)
{
    if (!text) {
        name = "";
        return;
    }
    if (!parent) {
        if (*text)
            name = text;
        return;
    }
    auto bearer = [this](const char* candidate) -> FNode* {
        const int32_t count = parent->countChildren();
        for (int32_t i = 0; i < count; ++i)
            if (FNode* child = parent->getChild(i); child && child->getName().compare(candidate) == 0)
                return child;
        return nullptr;
    };
    FNode* first = bearer(text);
    if (!first || first == this) {
        name = text;
        return;
    }
    char candidate[kMaxCandidate + 1];
    for (int32_t n = 2; n <= kLastNumber; ++n) {
        std::snprintf(candidate, sizeof candidate, "%s %d", text, n);
        FNode* other = bearer(candidate);
        if (!other) {
            name = candidate;
            return;
        }
        if (other == this)
            return;
    }
}

bool FNode::getPath(FString& out, const FNode* ancestor) const
{
    if (!parent || this == ancestor) {
        out = "";
        return true;
    }
    parent->getPath(out, ancestor);
    if (out.isEmpty())
        out = name.text();
    else
        out.append("\\").appendString(name);
    return true;
}

FNode* FNode::findChildUntranslated(const char* text) const
{
    const int32_t count = countChildren();
    for (int32_t i = 0; i < count; ++i)
        if (FNode* child = getChild(i); child && child->getName().compare(text) == 0)
            return child;
    return nullptr;
}

FNode* FNode::findChild(const char* text) const
{
    if (FNode* child = findChildUntranslated(text))
        return child;
    if (findOriginalText)
        if (const char* original = findOriginalText(text))
            return findChildUntranslated(original);
    return nullptr;
}

FNode* FNode::lookupPath(const char* path, bool selfWhenEmpty)
{
    if (!path || !*path)
        return selfWhenEmpty ? this : nullptr;
    const char* separator = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '\\') {
            separator = p;
            break;
        }
    if (!separator)
        return findChild(path);
    const FString first(path, int32_t(separator - path));
    FNode* child = findChild(first.text());
    return child ? child->lookupPath(separator + 1, false) : nullptr;
}

FNode* FNode::getParent() const
{
    return parent;
}

int32_t FNode::countChildren() const
{
    return children ? children->count() : 0;
}

FNode* FNode::getChild(int32_t index) const
{
    if (!children || index < 0 || index >= children->count())
        return nullptr;
    return static_cast<FNode*>(children->at(index));
}

bool FNode::addChild(FNode* node)
{
    if (!node || !makeList())
        return false;
    if (getChildIndex(node) >= 0)
        return true;
    node->setParent(this);
    return children->add(node);
}

bool FNode::insertChild(FNode* node, int32_t index)
{
    if (!makeList())
        return false;
    if (node)
        node->setParent(this);
    if (index < 0 || index > children->count())
        index = children->count();
    return children->insertAt(index, node);
}

bool FNode::removeChild(FNode* node)
{
    if (!node || !children)
        return false;
    const int32_t index = getChildIndex(node);
    if (index < 0)
        return false;
    node->parent = nullptr;
    return children->removeAt(index);
}

int32_t FNode::getChildIndex(const FNode* node) const
{
    if (!children || !node)
        return -1;
    for (int32_t i = 0; i < children->count(); ++i)
        if (children->at(i) == node)
            return i;
    return -1;
}

void FNode::removeAllChildren()
{
    while (children && children->count() > 0) {
        CmObject* last = children->at(children->count() - 1);
        children->removeAt(children->count() - 1);
        if (last)
            last->release();
    }
}

int32_t FNode::getIndex() const
{
    return parent ? parent->getChildIndex(this) : -1;
}

void FNode::setParent(FNode* node)
{
    parent = node;
    if (!node)
        return;
    const int32_t count = node->countChildren();
    for (int32_t i = 0; i < count; ++i)
        if (FNode* child = node->getChild(i); child && child != this && hasSameName(child)) {
            const FString same(name);
            setName(same.text());
            return;
        }
}

bool FNode::isAncestorOf(const FNode* node) const
{
    for (const FNode* up = node ? node->getParent() : nullptr; up; up = up->getParent())
        if (up == this)
            return true;
    return false;
}

bool FNode::makeChildNamesUnique()
{
    bool unique = true;
    const int32_t count = countChildren();
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            FNode* a = getChild(i);
            FNode* b = getChild(j);
            if (a && b && a->hasSameName(b)) {
                FString trimmed(b->getName());
                trimmed.trimToAlnum(true);
                b->setName(trimmed.text());
                unique = false;
            }
        }
    return unique;
}

int32_t FNode::countLeaves() const
{
    const int32_t count = countChildren();
    if (count == 0)
        return 1;
    int32_t leaves = 0;
    for (int32_t i = 0; i < count; ++i)
        if (FNode* child = getChild(i); child && child->isTypeOf("FNode"))
            leaves += child->countLeaves();
    return leaves;
}

void FNode::collectNodes(CmContainer& container, bool recursive, bool includeSelf)
{
    if (includeSelf)
        container.add(this);
    const int32_t count = countChildren();
    for (int32_t i = 0; i < count; ++i) {
        FNode* child = getChild(i);
        if (!child)
            continue;
        if (recursive)
            child->collectNodes(container, true, false);
        container.add(child);
    }
}

bool FNode::storeAttributes(FAttributes& attributes)
{
    attributes.setString(kIDString, name.text());
    const int32_t count = countChildren();
    for (int32_t i = 0; i < count; ++i)
        if (FNode* child = getChild(i))
            attributes.addToObjectList(kChildren, child, false);
    return true;
}

bool FNode::restoreAttributes(FAttributes& attributes)
{
    while (CmObject* object = attributes.nextFromObjectList(kChildren, "FNode")) {
        auto* node = static_cast<FNode*>(object);
        if (!addChild(node))
            node->release();
    }
    if (const char* text = attributes.getCString(kIDString))
        name = text;
    return true;
}
