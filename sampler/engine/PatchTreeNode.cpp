#include "sampler/engine/PatchTreeNode.h"

PatchTreeNode* PatchTreeNode::getProgram()
{
    // Each parent is read once: a voice starts on the audio thread while the
    // GUI thread swaps a program out and clears its parent, and a second read
    // could find none where the first found the root.
    PatchTreeNode* node = this;
    for (PatchTreeNode* parent = node->getParent(); parent;) {
        PatchTreeNode* grandparent = parent->getParent();
        if (!grandparent)
            break;
        node = parent;
        parent = grandparent;
    }
    return node;
}

bool PatchTreeNode::getVoiceLimit(int32_t, int32_t& limit) const
{
    limit = 0;
    return false;
}

bool PatchTreeNode::setVoiceLimit(int32_t, int32_t)
{
    return false;
}

// ---- VstSampleIterator ----

VstSampleIterator::VstSampleIterator(PatchTreeNode* rootNode) : root(rootNode), current(rootNode)
{
    if (root) {
        root->iteratorOrdinal = 0;
        root->iteratorCursor = 0;
        prepare(root, 0);
    }
}

void VstSampleIterator::prepare(PatchTreeNode* node, int32_t depth)
{
    // Trees are shallow; the bound only keeps a cyclic tree from running away.
    if (depth > 256)
        return;
    const int32_t children = node->getChildCount();
    for (int32_t i = 0; i < children; ++i) {
        if (PatchTreeNode* child = node->getChild(i)) {
            child->iteratorCursor = 0;
            child->iteratorOrdinal = i + 1;
            prepare(child, depth + 1);
        }
    }
}

VstSample* VstSampleIterator::takeOwnZone(PatchTreeNode* node)
{
    while (node->iteratorCursor < node->getSampleCount()) {
        if (VstSample* zone = node->getSample(node->iteratorCursor++))
            return zone;
    }
    return nullptr;
}

VstSample* VstSampleIterator::next()
{
    if (!current)
        return nullptr;
    for (;;) {
        // Down to the first child of every node not yet entered.
        while (current->iteratorCursor == 0 && current->getChildCount() > 0) {
            PatchTreeNode* child = current->getChild(0);
            if (!child) {
                current = nullptr;
                return nullptr;
            }
            parent = current;
            current = child;
        }
        if (VstSample* zone = takeOwnZone(current))
            return zone;
        if (!parent || current == root)
            return nullptr;
        PatchTreeNode* sibling = parent->getChild(current->iteratorOrdinal);
        if (sibling == current)
            return nullptr;
        if (sibling) {
            current = sibling;
            continue;
        }
        // Up: the parent's own zones follow its children.
        bool descend = false;
        while (!descend) {
            current = parent;
            parent = current == root ? nullptr : current->getParent();
            if (VstSample* zone = takeOwnZone(current))
                return zone;
            if (current == root || !parent)
                return nullptr;
            sibling = parent->getChild(current->iteratorOrdinal);
            if (sibling == current)
                return nullptr;
            if (sibling) {
                current = sibling;
                descend = true;
            }
        }
    }
}
