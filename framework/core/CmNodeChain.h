#pragma once
// Searches shared by the object lists that chain their elements in nodes
// with `element` and `next` members.

#include "framework/core/CmObject.h"

#include <cstdint>

// How many elements equal the object.
template <class Node>
int32_t cmChainCountEqual(const Node* first, const CmObject* object)
{
    if (!object)
        return 0;
    int32_t equal = 0;
    for (const Node* node = first; node; node = node->next)
        if (node->element->isEqual(object))
            ++equal;
    return equal;
}

// Index of the first element equal to the object, or -1.
template <class Node>
int32_t cmChainIndexOfEqual(const Node* first, const CmObject* object)
{
    if (!object)
        return -1;
    int32_t index = 0;
    for (const Node* node = first; node; node = node->next, ++index)
        if (node->element->isEqual(object))
            return index;
    return -1;
}

// Index of the element itself (by identity), or -1.
template <class Node>
int32_t cmChainIndexOf(const Node* first, const CmObject* element)
{
    if (!element)
        return -1;
    int32_t index = 0;
    for (const Node* node = first; node; node = node->next, ++index)
        if (node->element == element)
            return index;
    return -1;
}
