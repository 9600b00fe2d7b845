#pragma once
// Walks the entries of a tree depth-first in display order, forwards and
// backwards; the flags choose which entries are visited and which subtrees
// it enters. A plain value: it holds no references, so entries must stay in
// the tree while it walks them (the current entry's children may be built or
// discarded before it steps on).

#include <cstdint>

#include "framework/core/CmLinkedList.h"

class GTree;
class GTreeEntry;

// Iteration flags.
inline constexpr int32_t kIterAll = 0x01;
inline constexpr int32_t kIterFolders = 0x02;
inline constexpr int32_t kIterObjects = 0x04;
inline constexpr int32_t kIterRecursive = 0x08;
inline constexpr int32_t kIterExpandedOnly = 0x10;
inline constexpr int32_t kIterFiltered = 0x20;

class GTreeIterator
{
public:
    // From the root, root included.
    GTreeIterator(const GTree* tree, int32_t flags);
    // The start entry's subtree, the start entry excluded.
    GTreeIterator(const GTree* tree, GTreeEntry* start, int32_t flags);
    ~GTreeIterator();
    GTreeIterator(const GTreeIterator&) = delete;
    GTreeIterator& operator=(const GTreeIterator&) = delete;

    bool isDone() const { return current == nullptr; }
    GTreeEntry* getCurrent() const { return current; }
    int32_t getDepth() const { return parents.count(); }
    GTreeEntry* next();
    GTreeEntry* previous();
    void first();
    void last();
    bool accepts(GTreeEntry* entry) const;

private:
    // One step without looking at whether the entry reached is visited.
    void stepForward();
    void stepBackward();
    void push(GTreeEntry* entry);
    GTreeEntry* pop();
    bool entersChildren(GTreeEntry* entry) const;

    GTreeEntry* current = nullptr;
    const GTree* tree;
    int32_t flags;
    bool startBelow;
    CmStack parents;
    GTreeEntry* start;
};
