/*
 * Presents a Roland disk through the general importer interface as folders, files, programs and
 * samples. The entry vectors hold what was found on the disk, while the current indexes,
 * performanceList, patchList and pairs hold what is open. Program and sample counts come straight
 * from those lists, so they are zero until the lists are filled, and a position means something
 * only for the current state.
 */
#pragma once
// Roland S-7xx disks and disk images: five directories at fixed places
// (volumes, performances, patches, partials, samples), a sample block
// directory and a block map. Volumes are folders, performances the items a
// user opens; the patches of an open performance are its programs.

#include <cstdint>
#include <string>
#include <vector>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfList.h"

class UsfFolder;

class UsfImportRd7 : public UsfImportAdv
{
public:
    static constexpr int32_t kMaxVolumes = 128;
    static constexpr int32_t kMaxPerformances = 512;
    static constexpr int32_t kMaxPatches = 1024;
    static constexpr int32_t kMaxPartials = 4096;
    static constexpr int32_t kMaxSamples = 8192;
    static constexpr int64_t kBlockMap = 0x80800;
    static constexpr int64_t kSampleBlocks = 0xCD800;
    // The next directory starts 0x8000 bytes later, which leaves at most 256 bytes for each of the
    // 128 volumes. Raising a count without room before its neighbour would make two directories
    // overlap.
    static constexpr int64_t kVolumes = 0x10D800;
    static constexpr int64_t kPerformances = 0x115800;
    static constexpr int64_t kPatches = 0x155800;
    static constexpr int64_t kPartials = 0x1D5800;
    static constexpr int64_t kSamples = 0x255800;
    static constexpr int64_t kData = 0x2B1000;
    // At this size 10000 frames need three blocks, since two hold only 9216.
    static constexpr int32_t kBlockFrames = 4608;

    explicit UsfImportRd7(UsfData* data);
    ~UsfImportRd7() override;

    bool isDiskImport() override;
    int32_t describePath(const char* folder, UsfList* items, UsfList* folders) override;
    int32_t getFormatCount() override { return 1; }
    // Position 0 is the one valid position, matching the count of 1; others give null, which
    // callers must expect.
    const char* getFormatName(int32_t position) override { return position == 0 ? "Roland" : nullptr; }
    int32_t openFolder(const char* folder) override;
    int32_t getFolderCount() override;
    const char* getFolderName(int32_t position) override;
    int32_t getFolderProgramCount() override;
    const char* getFolderProgramName(int32_t position) override;
    int32_t openFile(const char* path) override;
    int32_t getProgramCount() override { return int32_t(patchList.size()); }
    const char* getProgramName(int32_t position) override;
    int32_t loadProgram(int32_t position, UsfBank* bank) override;
    // A stereo pair counts once here, so two pairs holding three samples give 2.
    int32_t getSampleCount() override { return int32_t(pairs.size()); }
    const char* getSampleName(int32_t position) override;
    UsfVoice* getSample(int32_t position) override;
    int32_t getInstrumentCount() override { return pairSamples; }
    const char* getInstrumentName(int32_t position) override;
    UsfSamp* locatePath(const char* path) override;
    UsfSamp* newSample(int32_t position) override;
    UsfStream* newSampleStream(UsfSamp* sample) override;
    bool fillSampleInfo(int32_t position, UsfSamp* sample) override;
    int32_t readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count) override;

    bool isVolumeMode() const { return volumeMode; }
    bool isParticularDisk() const { return particularDisk; }
    int32_t getTotalSampleCount() const { return int32_t(samples.size()); }
    const char* getTotalSampleName(int32_t i) const;

private:
    struct Entry
    {
        // Sixteen characters and a closing zero.
        char name[17];
        int64_t offset;
    };
    struct Volume : Entry
    {
        int16_t performances[64];
    };
    struct Performance : Entry
    {
        int16_t patches[32];
        bool included;
    };
    struct Sample : Entry
    {
        // Sixteen characters do not fit in 32 bits, so equal hashes alone do not prove equal
        // names.
        uint32_t hash;
        int32_t firstBlock;
        int32_t partner;
        int32_t rate;
        int32_t rootKey;
        int64_t dataOffset;
        uint32_t playStart, lastFrame, loopStart, loopEnd;
        int32_t loopMode;
    };
    struct Pair
    {
        // -1 marks an absent side, because 0 is a valid index. With pairs {4, 7} and {9, -1},
        // pairSample gives 4, 7 and 9 for positions 0, 1 and 2.
        int32_t left = -1, right = -1;
    };

    void scanDisk();
    void makeUnique(Sample& sample, int32_t index);
    static uint32_t nameHash(const char* name16);
    static int32_t resolve(const std::vector<int32_t>& map, int32_t slot);
    // Takes base pointers so that one search serves each entry type. Pointers into the entry
    // vectors go stale when a vector reallocates, so build the list after filling them.
    int32_t findByPrefix(const std::vector<Entry*>& list, const char* text) const;
    void selectVolume(int32_t index);
    void openPerformance(int32_t index);
    void addPairSample(int32_t g);
    // The sample of a pair position counted left before right; -1 when none.
    int32_t pairSample(int32_t position) const;
    void fillSample(int32_t index, UsfSamp* sample);
    void addToVoice(UsfFolder* folder, UsfVoice* voice, int32_t index);

    std::vector<Volume> volumes;
    std::vector<Performance> performances;
    std::vector<Entry> patches;
    std::vector<Entry> partials;
    std::vector<Sample> samples;
    std::vector<int32_t> performanceMap, patchMap, partialMap, sampleMap;
    // Unsigned, so entries from 32768 up stay positive when widened to int32_t.
    std::vector<uint16_t> blockMap;
    bool volumeMode = true;
    std::string rootText;
    // -1 means no volume is selected; 0 would name the first.
    int32_t currentVolume = -1;
    int32_t currentPerformance = -1;
    std::vector<int32_t> performanceList;
    std::vector<int32_t> patchList;
    std::vector<Pair> pairs;
    int32_t pairSamples = 0;
    bool particularDisk = false;
    // A pointer taken from this string's c_str() lasts only until the string is next changed.
    std::string nameBuffer;
};
