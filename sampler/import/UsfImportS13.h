#pragma once
// Akai S1000 and S3000 disks and disk images: a chain of partitions of 8192
// byte blocks, each with up to 100 volumes, each volume with its programs
// and sample files. Files are chains of blocks through the partition's block
// map. A program becomes a program node with one child per keygroup and one
// layer per velocity zone.

#include <cstdint>
#include <string>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfList1.h"

class UsfFolder;
class UsfProg;

class UsfImportS13 : public UsfImportAdv
{
public:
    static constexpr int32_t kBlockBytes = 8192;
    static constexpr int32_t kMaxPartitions = 26;
    static constexpr int32_t kBlockMapEntries = 7680;
    static constexpr int32_t kDirectoryEntries = 512;
    static constexpr int32_t kMaxPrograms = 512;

    struct t_volm
    {
        int64_t offset;
        int32_t type;
        int32_t partition;
    };
    struct t_prog
    {
        int64_t offset;
        int32_t firstBlock;
    };
    struct t_smpl
    {
        int64_t offset;
        int32_t firstBlock;
        int32_t channel; // 0 mono, 1 left, 2 right
        int32_t partner;
        bool read;
        uint32_t length, start, end;
        uint32_t loopStart, loopEnd;
        int32_t loopMode;
        int32_t loopCount;
        int32_t rootKey;
        int32_t tune;
        int32_t rate;
        int32_t rateOffset;
        int32_t loopFade;
    };
    struct t_voice
    {
        int32_t sample;
        int32_t partner;
    };

    explicit UsfImportS13(UsfData* data);
    ~UsfImportS13() override;

    bool isDiskImport() override;
    int32_t describePath(const char* folder, UsfList* items, UsfList* folders) override;
    int32_t getFormatCount() override { return 1; }
    const char* getFormatName(int32_t position) override { return position == 0 ? "Akai" : nullptr; }
    int32_t openFolder(const char* folder) override;
    int32_t getFolderCount() override;
    const char* getFolderName(int32_t position) override;
    int32_t getFolderProgramCount() override;
    const char* getFolderProgramName(int32_t position) override;
    int32_t openFile(const char* path) override;
    int32_t getProgramCount() override { return programs.getCount(); }
    const char* getProgramName(int32_t position) override { return programs.getName(position); }
    int32_t loadProgram(int32_t position, UsfBank* bank) override;
    int32_t getSampleCount() override { return voices.getCount(); }
    const char* getSampleName(int32_t position) override { return voices.getName(position); }
    UsfVoice* getSample(int32_t position) override;
    int32_t getInstrumentCount() override { return samples.getCount(); }
    const char* getInstrumentName(int32_t position) override { return samples.getName(position); }
    UsfSamp* locatePath(const char* path) override;
    UsfSamp* newSample(int32_t position) override;
    UsfStream* newSampleStream(UsfSamp* sample) override;
    bool fillSampleInfo(int32_t position, UsfSamp* sample) override;
    int32_t readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count) override;

    int32_t getPartitionCount() const { return partitionCount; }
    int32_t getLayoutSize() const { return layout; }
    // Decodes 12 bytes of the Akai character set; false when a byte is not of it.
    bool decodeName(const uint8_t* bytes, char* text) const;
    // Cents of a tuning word in 1/256 semitones.
    static int32_t tuningCents(int16_t word);

private:
    struct Partition
    {
        int64_t start;
        int64_t size;
        char name[16];
        int32_t firstVolume;
        int32_t lastVolume;
    };

    void scanPartitions();
    void forgetVolume();
    // -1 when the text names no partition.
    int32_t partitionOfName(const char* text) const;
    bool selectPartition(int32_t index);
    // The next block of a file's chain, or -1 at its end.
    int32_t nextBlock(int32_t block) const;
    // Reads n bytes at offset in the file that starts at firstBlock of the current partition.
    bool readFileBytes(int32_t firstBlock, int64_t offset, uint8_t* buffer, int32_t n);
    // Frames a sample file's chain holds.
    int64_t chainFrames(int32_t firstBlock) const;
    bool readSampleHeader(t_smpl& sample);
    void addSampleOf(UsfFolder* folder, UsfVoice* voice, int32_t file);

    Partition partitions[kMaxPartitions] = {};
    int32_t partitionCount = 0;
    int32_t currentPartition = -1;
    int32_t currentVolume = -1;
    int32_t mapPartition = -1;
    uint16_t blockMap[kBlockMapEntries] = {};
    int32_t layout = 150;
    uint8_t directory[kDirectoryEntries * 24] = {};
    UsfList1<t_volm> volumes;
    UsfList1<t_prog> programs;
    UsfList1<t_smpl> samples;
    UsfList1<t_voice> voices;
};
