#pragma once
#include "framework/core/CmTContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reaches the nodes of a tree to check the B-tree invariants after each change.
struct CmTBTreeTestAccess
{
    template <class T, class Traits>
    static int32_t rootCount(const CmTBTree<T, Traits>& tree)
    {
        return tree.root ? tree.root->count : 0;
    }

    // Structure of each level as text, e.g. "[2] / [1] [3]".
    template <class T, class Traits>
    static std::string levels(const CmTBTree<T, Traits>& tree)
    {
        using Node = typename CmTBTree<T, Traits>::Node;
        std::string out;
        std::vector<Node*> level;
        if (tree.root)
            level.push_back(tree.root);
        while (!level.empty()) {
            std::vector<Node*> below;
            if (!out.empty())
                out += " / ";
            for (size_t n = 0; n < level.size(); ++n) {
                out += n ? " [" : "[";
                for (int32_t i = 0; i < level[n]->count; ++i)
                    out += (i ? "," : "") + std::to_string(level[n]->keys[i]);
                out += "]";
                for (int32_t i = 0; i <= level[n]->count; ++i)
                    if (level[n]->children[i])
                        below.push_back(level[n]->children[i]);
            }
            level.swap(below);
        }
        return out;
    }

    // Key counts, one leaf level, parent links, key order and the element count.
    template <class T, class Traits>
    static ::testing::AssertionResult valid(const CmTBTree<T, Traits>& tree)
    {
        using Node = typename CmTBTree<T, Traits>::Node;
        if (!tree.root)
            return tree.size == 0 ? ::testing::AssertionSuccess()
                                  : ::testing::AssertionFailure() << "no root but size " << tree.size;
        if (tree.root->parent)
            return ::testing::AssertionFailure() << "root has a parent";
        int32_t minimum = tree.minimumKeys();
        int32_t leafDepth = -1;
        int32_t keys = 0;
        std::string problem;
        auto walk = [&](auto& self, Node* node, int32_t depth) -> void {
            if (!problem.empty())
                return;
            keys += node->count;
            int32_t low = node == tree.root ? 1 : minimum;
            if (node->count < low || node->count > tree.order - 1)
                problem = "node with " + std::to_string(node->count) + " keys";
            for (int32_t i = 1; i < node->count; ++i)
                if (Traits::compare(node->keys[i - 1], node->keys[i]) > 0)
                    problem = "keys out of order in a node";
            bool leaf = node->children[0] == nullptr;
            if (leaf) {
                if (leafDepth < 0)
                    leafDepth = depth;
                else if (leafDepth != depth)
                    problem = "leaves on different levels";
                for (int32_t i = 0; i <= node->count; ++i)
                    if (node->children[i])
                        problem = "leaf with a child";
                return;
            }
            for (int32_t i = 0; i <= node->count; ++i) {
                Node* child = node->children[i];
                if (!child) {
                    problem = "inner node missing a child";
                    return;
                }
                if (child->parent != node)
                    problem = "wrong parent link";
                if (i > 0 && Traits::compare(child->keys[0], node->keys[i - 1]) < 0)
                    problem = "child key below its separator";
                if (i < node->count && Traits::compare(child->keys[child->count - 1], node->keys[i]) > 0)
                    problem = "child key above its separator";
                self(self, child, depth + 1);
            }
        };
        walk(walk, tree.root, 0);
        if (problem.empty() && keys != tree.size)
            problem = "size " + std::to_string(tree.size) + " but " + std::to_string(keys) + " keys";
        if (!problem.empty())
            return ::testing::AssertionFailure() << problem;
        return ::testing::AssertionSuccess();
    }
};
