#pragma once
// E-mu "EMU3" disks and disk images: folders of banks, each bank an E4 bank
// (a FORM of preset and sample chunks) or an E3 bank (fixed tables). Presets
// become program nodes; every channel of a bank's samples is one shared
// sample of the bank's folder.

#include <cstdint>
#include <string>
#include <vector>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfList1.h"

class UsfFolder;
class UsfProg;
class UsfVoice;

class UsfImportEmu : public UsfImportAdv
{
public:
    static constexpr int32_t kMaxFolders = 128;
    static constexpr int32_t kMaxBanksPerFolder = 128;
    // Presets and samples of one bank; the E3 layouts hold fewer.
    static constexpr int32_t kMaxPresets = 1000;
    static constexpr int32_t kMaxSamples = 1000;

    struct t_bank
    {
        int64_t offset;
    };
    struct emu_prog
    {
        int64_t offset;
    };
    struct emu_voice
    {
        int64_t headerOffset;
        int64_t size;
        int32_t sampleNumber;
        int32_t firstChannel;
        int32_t channels;
        int32_t rootKey;
        int32_t rate;
        int64_t lastFrame; // frame count minus one
        int64_t loopStart, loopEnd;
        bool looped;
        int64_t dataOffset[2];
    };

    explicit UsfImportEmu(UsfData* data);
    ~UsfImportEmu() override;

    bool isDiskImport() override;
    int32_t describePath(const char* folder, UsfList* items, UsfList* folders) override;
    int32_t getFormatCount() override { return 1; }
    const char* getFormatName(int32_t position) override { return position == 0 ? "Emu" : nullptr; }
    int32_t openFolder(const char* folder) override;
    int32_t getFolderCount() override;
    const char* getFolderName(int32_t position) override;
    int32_t getFolderProgramCount() override;
    const char* getFolderProgramName(int32_t position) override;
    int32_t openFile(const char* path) override;
    int32_t getProgramCount() override { return presets.getCount(); }
    const char* getProgramName(int32_t position) override { return presets.getName(position); }
    int32_t loadProgram(int32_t position, UsfBank* bank) override;
    int32_t getSampleCount() override { return voices.getCount(); }
    const char* getSampleName(int32_t position) override { return voices.getName(position); }
    UsfVoice* getSample(int32_t position) override;
    int32_t getInstrumentCount() override { return channelTotal; }
    const char* getInstrumentName(int32_t position) override;
    UsfSamp* locatePath(const char* path) override;
    UsfSamp* newSample(int32_t position) override;
    UsfStream* newSampleStream(UsfSamp* sample) override;
    bool fillSampleInfo(int32_t position, UsfSamp* sample) override;
    int32_t readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count) override;

    int32_t getFolderTotal() const { return folderCount; }
    int64_t getClusterSize() const { return clusterSize; }
    bool isE4Bank() const { return e4; }

private:
    struct Folder
    {
        int64_t offset;
        char name[17];
        int32_t firstBank;
        int32_t lastBank;
    };

    bool scanDisk();
    void forgetBank();
    int32_t findFolder(const char* name) const;
    int32_t findBank(int32_t folder, const char* name);
    void parseE4(int64_t start);
    void parseE3(int64_t start);
    // Appends a sample from its name position and 68-byte parameter block.
    void addVoice(const char* name, const uint8_t* block, int64_t nameOffset, int64_t size, int32_t number);
    // The voice and channel of a channel index of the bank; false when none.
    bool channelOf(int32_t position, int32_t& voice, int32_t& channel);
    void fillChannel(int32_t voice, int32_t channel, UsfSamp* sample);
    void addChannels(UsfFolder* folder, UsfVoice* target, int32_t voice);
    int32_t voiceOfNumber(int32_t number);
    int32_t loadE4Preset(int64_t offset, UsfProg* program, UsfFolder* folder);
    int32_t loadE3Preset(int64_t offset, UsfProg* program, UsfFolder* folder);

    Folder folders[kMaxFolders] = {};
    int32_t folderCount = 0;
    int64_t clusterSize = 524288;
    int64_t dataBlock = 0;
    int32_t currentFolder = -1;
    int32_t currentBank = -1;
    bool e4 = false;
    bool eIII = false;
    uint8_t bankHeader[14] = {};
    // E3 samples in table order, by their numbers from 1.
    std::vector<int32_t> e3Numbers;
    UsfList1<t_bank> banks;
    UsfList1<emu_prog> presets;
    UsfList1<emu_voice> voices;
    int32_t channelTotal = 0;
    std::string nameBuffer;
};
