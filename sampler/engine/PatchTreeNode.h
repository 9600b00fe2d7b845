#pragma once
// What zones and the samples pool need of the program tree, which the plug-in
// shell builds above this layer: the tree walk, the program of a node, the
// voice-group limits of a program and the owning sampler's output count.
// The walk keeps its place in the nodes themselves (an ordinal and a zone
// cursor per node), so only one walk over a tree runs at a time.

#include <cstdint>

class VstSample;

class PatchTreeNode
{
public:
    virtual ~PatchTreeNode() = default;

    virtual int32_t getChildCount() const = 0;
    // Null out of range.
    virtual PatchTreeNode* getChild(int32_t index) const = 0;
    virtual int32_t getSampleCount() const = 0;
    virtual VstSample* getSample(int32_t index) const = 0;
    virtual PatchTreeNode* getParent() const = 0;
    // The topmost node below the root that holds this one; itself without a parent.
    virtual PatchTreeNode* getProgram();

    // The limit of voice group `group` (0..15) of this program; false when
    // the program has no such group.
    virtual bool getVoiceLimit(int32_t group, int32_t& limit) const;
    virtual bool setVoiceLimit(int32_t group, int32_t limit);

    // The owning sampler's total output channel count; 0 without a sampler.
    virtual uint32_t getOutputChannelCount() const { return 0; }
    virtual bool hasSampler() const { return false; }
    // Lets the sampler's editor refresh during long searches.
    virtual void notifyEditorActivity() {}

    int32_t iteratorOrdinal = 0;
    int32_t iteratorCursor = 0;
};

// Visits every zone below a root once: each node's child nodes (in index
// order, depth first) before its own zones, the root's zones last.
class VstSampleIterator
{
public:
    explicit VstSampleIterator(PatchTreeNode* root);
    VstSample* next();

    int32_t getOrdinal() const { return current ? current->iteratorOrdinal : 0; }
    int32_t getCursor() const { return current ? current->iteratorCursor : 0; }

private:
    static void prepare(PatchTreeNode* node, int32_t depth);
    VstSample* takeOwnZone(PatchTreeNode* node);
    PatchTreeNode* nextSibling(PatchTreeNode* node, PatchTreeNode* parentNode) const;

    PatchTreeNode* root;
    PatchTreeNode* current;
    PatchTreeNode* parent = nullptr;
};
