#pragma once
// The samples pool of one sampler instance: makes and counts the zones of its
// program tree, shares one path object among the zones that name the same
// file, opens and releases the zones' audio files through the process-wide
// streaming manager, keeps the rate, block size and preload time every zone
// needs, and finds the files of zones whose samples are missing.

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "sampler/engine/IProgressVST.h"
#include "sampler/files/VstPlugObject.h"

class AudioEpoch;
class AudioFile;
class SampleAudioFile;
class FPath;
class FString;
class PatchTreeNode;
class VstPath;
class VstSample;

// The media database's lookup of a missing file by its name, which the
// browser installs; without it the media search finds nothing.
struct VstMediaSearchHook
{
    // Called once before a search (rescans the auto-browse folders).
    void (*prepare)(void* context) = nullptr;
    // A location (the caller releases it) for the file name, or null. The
    // former location is the zone path's text behind its scheme and host.
    FPath* (*chooseLocation)(void* context, const char* fileName, const VstPath& formerLocation) = nullptr;
    // Called once after the search.
    void (*finish)(void* context) = nullptr;
    void* context = nullptr;
};

class VstSamplesPool : public VstPlugObject
{
    CM_DECLARE_CLASS(VstSamplesPool, VstPlugObject)

public:
    explicit VstSamplesPool(PatchTreeNode* rootPatch);
    VstSamplesPool(const VstSamplesPool&) = delete;
    VstSamplesPool& operator=(const VstSamplesPool&) = delete;
    ~VstSamplesPool() override;

    void setPatch(PatchTreeNode* patch) { currentPatch = patch; }
    PatchTreeNode* getWalkRoot() const { return currentPatch ? currentPatch : rootPatch; }
    void setBlockSize(int32_t size);
    VstSample* newSample(PatchTreeNode* patch);
    int32_t deleteSample(VstSample* zone);
    VstPath* acquirePath(const VstPath* path, bool create);
    void releasePath(VstPath* path);
    bool anyMissingSamples(bool checkFiles);
    uint32_t countMissingSamples(bool checkFiles);
    bool anyMissingSamplesOfProgram(PatchTreeNode* program);
    uint32_t countMissingSamplesOfProgram(PatchTreeNode* program);
    // Modes: 1 swaps ".wav" and ".aif", 2 drops the extension, 3 and 4 put
    // ".aif" or ".wav" in its place. The name buffer holds VstPath::kTextSize bytes.
    static void applyExtensionMode(char* fileName, int32_t mode);
    uint32_t getOutputCount() const;
    bool searchFolder(const VstPath* folder, const uint8_t* stop, int32_t mode, bool includeAll, IProgressVST* progress);
    bool searchRelativePart(const VstPath* folder, const VstPath* oldPath, const VstPath* newPath, const uint8_t* stop,
                            int32_t mode, bool includeAll, IProgressVST* progress);
    bool searchMediaDatabase(int32_t mode, bool includeAll, IProgressVST* progress);
    bool searchOneFolder(const VstPath* folder, int32_t mode, bool includeAll, IProgressVST* progress);
    bool searchSubFolders(const VstPath* folder, const uint8_t* stop, int32_t mode, bool includeAll,
                          IProgressVST* progress);

    static void setMediaSearchHook(const VstMediaSearchHook& hook);

    // ---- The pool's own operations ----
    virtual void onResume() = 0;
    virtual SampleAudioFile* openAudioFile(FPath* location, VstSample* zone) = 0;
    // Gives the file back and clears the pointer.
    virtual void releaseAudioFile(SampleAudioFile*& file) = 0;
    // The block bracket of the audio thread that starts notes on this pool's
    // zones; null when none does. Clearing it gives back every retired file.
    void setAudioEpoch(AudioEpoch* epoch);
    // A zone's file that a note start may still have read from the zone:
    // given back to the manager at once, the object itself freed once the
    // audio thread has left the blocks that may have seen it.
    void retireAudioFile(SampleAudioFile*& file);
    // Frees the retired files the audio thread has moved past; with `wait`,
    // all of them, after one wait for the running block.
    void releaseRetiredFiles(bool wait);
    int32_t retiredFileCount();
    virtual uint32_t getCacheSizeMb() { return 0; }
    virtual uint32_t getTotalMemoryMb() { return 0; }
    virtual void setMemoryLimits(uint32_t totalMb, uint32_t cacheMb) {}
    virtual int64_t reservedQueryA() = 0;
    virtual void setSampleRate(double rate) = 0;
    virtual bool takeDiskActivity() = 0;
    virtual bool takeStreamUnderrun() = 0;
    virtual int64_t reservedQueryB() = 0;
    virtual double setPreloadTime(double seconds, bool force) = 0;
    virtual void setAudioLock(bool locked) = 0;
    virtual void setStreamCount(int32_t count, bool flag) = 0;
    virtual void waitForStreaming(int32_t milliseconds) = 0;
    virtual void onSuspend() = 0;
    virtual void afterSuspend() = 0;
    virtual void onStart() = 0;
    virtual bool getStatusText(FString& text) = 0;

    double sampleRate = 44100.0;
    double preloadSeconds = 0.7;
    PatchTreeNode* rootPatch;
    PatchTreeNode* currentPatch = nullptr;
    int32_t zoneCount = 0;
    int32_t pathCount = 0;
    int32_t blockSize = 1024;
    int32_t streamCount = 160;
    bool missingSamplesNoticed = false;

protected:
    bool isMissing(const VstSample* zone, bool includeAll) const;

private:
    struct TextLess
    {
        bool operator()(const char* a, const char* b) const;
    };
    // Keyed by the path's own text buffer; the map holds no reference.
    std::map<const char*, VstPath*, TextLess> paths;

    struct RetiredFile
    {
        SampleAudioFile* file;
        uint64_t mark;
    };
    // Loads, edits and idle work may give files back from different threads.
    std::mutex retiredLock;
    std::vector<RetiredFile> retiredFiles;
    AudioEpoch* audioEpoch = nullptr;
};

// The pool the sampler uses: audio through the disk-streaming manager.
class VstSamplesPoolMock : public VstSamplesPool
{
    CM_DECLARE_CLASS(VstSamplesPoolMock, VstSamplesPool)

public:
    static VstSamplesPoolMock* create(PatchTreeNode* rootPatch);
    static void destroyPool(VstSamplesPool*& pool);
    static void shutdownStreaming();

    void onResume() override {}
    SampleAudioFile* openAudioFile(FPath* location, VstSample* zone) override;
    void releaseAudioFile(SampleAudioFile*& file) override;
    uint32_t getCacheSizeMb() override;
    uint32_t getTotalMemoryMb() override;
    void setMemoryLimits(uint32_t totalMb, uint32_t cacheMb) override;
    int64_t reservedQueryA() override { return 0; }
    void setSampleRate(double rate) override;
    bool takeDiskActivity() override;
    bool takeStreamUnderrun() override;
    int64_t reservedQueryB() override { return 0; }
    double setPreloadTime(double seconds, bool force) override;
    void setAudioLock(bool) override {}
    void setStreamCount(int32_t, bool) override {}
    void waitForStreaming(int32_t milliseconds) override;
    void onSuspend() override {}
    void afterSuspend() override {}
    void onStart() override {}
    bool getStatusText(FString& text) override;

private:
    explicit VstSamplesPoolMock(PatchTreeNode* root) : VstSamplesPool(root) {}
};
