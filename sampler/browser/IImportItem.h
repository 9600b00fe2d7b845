#pragma once
// The interfaces that browser nodes and dragged objects answer through
// queryInterface. An interface pointer holds the object's own FUnknown count,
// never its CmObject count.

#include <cstdint>

#include "framework/core/CmObject.h"

class CmContainer;
class ImportOptions;
class VstSampler;

inline constexpr FUID kIImportItemIID(0x04568C65, 0x73A34222, 0x978B22CB, 0x83A4B19F);
inline constexpr FUID kICategoryNodeIID(0xE3D38394, 0x6C2F4853, 0x99CBF885, 0x446F2AA3);
inline constexpr FUID kIProgramItemIID(0x543E03A4, 0x9D024DE6, 0xBB53BF7B, 0xF14B3D68);
inline constexpr FUID kISampleNodeIID(0x78521FBE, 0x726B4C4A, 0xA492A51E, 0x6F09E4B6);

// Something that imports itself into the sampler.
class IImportItem : public FUnknown
{
public:
    // Imports every element of `remaining` of its own kind (the whole batch)
    // and appends the others, in order and without references, to `next`.
    // Both lists hold no references: an implementation releases nothing it
    // finds there.
    virtual bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) = 0;
    // The number of zones or files the item stands for.
    virtual int32_t getItemCount() { return 1; }

protected:
    ~IImportItem() = default;
};

// Marks a node that stands for a program or a set of programs.
class IProgramItem : public FUnknown
{
protected:
    ~IProgramItem() = default;
};

// Program nodes whose category can be read and written.
class ICategoryNode : public FUnknown
{
public:
    virtual bool getCategory(int16_t& category, int16_t& subCategory) = 0;
    virtual bool setCategory(int16_t category, int16_t subCategory) = 0;

protected:
    ~ICategoryNode() = default;
};

// What the import page shows of one sample. The caller sets its defaults
// first; an answer of false, and the fields not written, leave them.
struct SampleInfo
{
    uint8_t channels = 1;
    uint8_t bitsPerSample = 16;
    float sampleRate = 44100.0f;
    int32_t sampleStart = 0;
    int32_t sampleEnd = 0;
    int32_t loopOn = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    // 0 all channels, 1 the left only, 2 the right only.
    uint8_t channelSelector = 0;
    uint8_t rootKey = 36;
    // False for a file that names no root key: a drop roots it on the key it lands on.
    bool hasRootKey = true;
    int8_t fineTune = 0;
};

// A node that stands for one sample: its information and its audition.
class ISampleNode : public FUnknown
{
public:
    virtual bool getSampleInfo(SampleInfo& info) = 0;
    // position: the start as a fraction of the sample's length.
    virtual bool playPreview(VstSampler* sampler, float position, float volume, bool loop) = 0;
    virtual void releaseSample(VstSampler* sampler) {}

protected:
    ~ISampleNode() = default;
};

// The FUnknown of a node class that carries interfaces: one overrider for
// the interface parts and the node, all on the node's own count.
#define BROWSER_NODE_UNKNOWN(Base)                                                 \
public:                                                                            \
    tresult queryInterface(const FUID& iid, void** object) override;              \
    uint32_t addRef() override { return Base::addRef(); }                          \
    uint32_t release() override { return Base::release(); }                        \
                                                                                   \
private:

// Answers an interface id with the part of the node that implements it.
template <class Interface, class Node>
bool answerInterface(Node* node, const FUID& iid, const FUID& wanted, void** object)
{
    if (iid != wanted)
        return false;
    node->addRef();
    *object = static_cast<Interface*>(node);
    return true;
}
