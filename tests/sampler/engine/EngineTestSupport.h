#pragma once
// A small program tree and a samples pool without audio for the engine tests.

#include <cstdint>
#include <vector>

#include "framework/core/FString.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"

class TestNode : public PatchTreeNode
{
public:
    explicit TestNode(TestNode* parent = nullptr) : parent(parent)
    {
        // Registers the node with its parent, so children stand in the order of their
        // construction.
        if (parent)
            parent->children.push_back(this);
        for (int32_t& limit : limits)
            limit = 16;
    }

    int32_t getChildCount() const override { return int32_t(children.size()); }
    PatchTreeNode* getChild(int32_t i) const override
    {
        return i >= 0 && i < getChildCount() ? children[size_t(i)] : nullptr;
    }
    int32_t getSampleCount() const override { return int32_t(zones.size()); }
    VstSample* getSample(int32_t i) const override { return i >= 0 && i < getSampleCount() ? zones[size_t(i)] : nullptr; }
    PatchTreeNode* getParent() const override { return parent; }
    // limit is set to 0 before the checks, so a caller that ignores the false result reads 0 and
    // not an old value. Valid groups are 0 to 15; withGroups = false makes the node refuse them
    // all.
    bool getVoiceLimit(int32_t group, int32_t& limit) const override
    {
        limit = 0;
        if (!withGroups || group < 0 || group > 15)
            return false;
        limit = limits[group];
        return true;
    }
    bool setVoiceLimit(int32_t group, int32_t limit) override
    {
        if (!withGroups || group < 0 || group > 15)
            return false;
        limits[group] = limit;
        return true;
    }
    uint32_t getOutputChannelCount() const override { return outputs; }
    // Follows from outputs, so a node has no sampler until a test gives it output channels.
    bool hasSampler() const override { return outputs > 0; }

    TestNode* parent;
    std::vector<PatchTreeNode*> children;
    std::vector<VstSample*> zones;
    int32_t limits[16];
    bool withGroups = true;
    uint32_t outputs = 0;
};

// A pool whose zones never get audio.
class SilentPool : public VstSamplesPool
{
public:
    explicit SilentPool(PatchTreeNode* root = nullptr) : VstSamplesPool(root) {}
    void onResume() override {}
    SampleAudioFile* openAudioFile(FPath*, VstSample*) override { return nullptr; }
    // The pointer is taken by reference and cleared, so the caller is left without a file; nothing
    // is deleted, as openAudioFile never hands one out.
    void releaseAudioFile(SampleAudioFile*& file) override { file = nullptr; }
    int64_t reservedQueryA() override { return 0; }
    void setSampleRate(double rate) override { sampleRate = rate; }
    bool takeDiskActivity() override { return false; }
    bool takeStreamUnderrun() override { return false; }
    int64_t reservedQueryB() override { return 0; }
    // Takes the requested time unchanged, with no rounding or limit, and returns it as the time in
    // effect.
    double setPreloadTime(double seconds, bool) override { return preloadSeconds = seconds; }
    void setAudioLock(bool) override {}
    void setStreamCount(int32_t, bool) override {}
    void waitForStreaming(int32_t) override {}
    void onSuspend() override {}
    void afterSuspend() override {}
    void onStart() override {}
    bool getStatusText(FString&) override { return false; }
};
