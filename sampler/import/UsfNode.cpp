#include "sampler/import/UsfNode.h"

#include <cstring>

UsfNode::~UsfNode()
{
    unlink();
    while (firstChild)
        delete firstChild; // unlinks itself, which moves firstChild on
}

void UsfNode::setName(const char* text)
{
    name = text ? text : "";
}

bool UsfNode::hasName(const char* text) const
{
    return text && !name.empty() && name == text;
}

void UsfNode::appendChild(UsfNode* node)
{
    node->unlink();
    node->parent = this;
    node->next = nullptr;
    if (!firstChild) {
        firstChild = node;
        node->previous = nullptr;
        return;
    }
    UsfNode* last = firstChild;
    while (last->next)
        last = last->next;
    last->next = node;
    node->previous = last;
}

void UsfNode::insertAfter(UsfNode* node)
{
    node->unlink();
    node->parent = parent;
    node->previous = this;
    node->next = next;
    if (next)
        next->previous = node;
    next = node;
}

void UsfNode::insertFirstChild(UsfNode* node)
{
    node->unlink();
    node->parent = this;
    node->previous = nullptr;
    node->next = firstChild;
    if (firstChild)
        firstChild->previous = node;
    firstChild = node;
}

void UsfNode::unlink()
{
    if (previous)
        previous->next = next;
    else if (parent && parent->firstChild == this)
        parent->firstChild = next;
    if (next)
        next->previous = previous;
    next = previous = nullptr;
}

UsfNode* UsfNode::findChild(const char* text) const
{
    for (UsfNode* c = firstChild; c; c = c->next)
        if (c->hasName(text))
            return c;
    return nullptr;
}

UsfNode* UsfNode::getChild(int32_t position) const
{
    if (position < 0)
        return nullptr;
    UsfNode* c = firstChild;
    while (c && position-- > 0)
        c = c->next;
    return c;
}

int32_t UsfNode::getChildCount() const
{
    int32_t n = 0;
    for (UsfNode* c = firstChild; c; c = c->next)
        ++n;
    return n;
}

UsfNode* UsfNode::nextLeaf(UsfNode* current) const
{
    UsfNode* node = current;
    if (!node) {
        node = const_cast<UsfNode*>(this);
    } else {
        if (node == this)
            return nullptr;
        while (!node->next) {
            node = node->parent;
            if (!node || node == this)
                return nullptr;
        }
        node = node->next;
    }
    while (node->firstChild)
        node = node->firstChild;
    return node;
}

void UsfTree::append(UsfNode* node)
{
    node->unlink();
    UsfNode* last = &head;
    while (last->next)
        last = last->next;
    last->next = node;
    node->previous = last;
    node->parent = nullptr;
    node->next = nullptr;
}

UsfNode* UsfTree::getAt(int32_t position) const
{
    if (position < 0)
        return nullptr;
    UsfNode* n = head.next;
    while (n && position-- > 0)
        n = n->next;
    return n;
}

int32_t UsfTree::getCount() const
{
    int32_t n = 0;
    for (UsfNode* m = head.next; m; m = m->next)
        ++n;
    return n;
}

void UsfTree::clear()
{
    while (head.next)
        delete head.next;
}
