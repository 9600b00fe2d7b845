#pragma once
// Kurzweil K2000/K2500/K2600 object files (".krz", ".k25", ".k26"): in file
// mode one file of the host's file system, in disk mode a file of a FAT
// formatted Kurzweil disk. Programs become a program node with one child per
// layer and one grandchild per key and velocity run of the layer's keymap.

#include <cstdint>
#include <string>

#include "sampler/import/UsfImportDos.h"
#include "sampler/import/UsfList.h"
#include "sampler/import/UsfList1.h"

class UsfFolder;
class UsfProg;

class UsfImportKrz : public UsfImportDos
{
public:
    static constexpr int32_t kMaxObjects = 1024;
    static constexpr int32_t kMaxVisible = 500;
    static constexpr int32_t kMaxLayers = 32;
    // Sound indices are 16-bit in the object table.
    static constexpr int32_t kMaxSounds = 32767;

    enum SoundKind : int16_t
    {
        kMono = 0,
        kSplitLeft = 1,
        kSplitRight = 2,
        kStereo = 3,
        kNoData = 4,
    };

    struct krz_sound
    {
        int16_t kind;
        int16_t link;
        int16_t objectId;
        int16_t headerIndex;
        int32_t sampleRate;
        int32_t tuneCents;
        int32_t rootKey;
        int32_t start;
        int32_t end;
        int32_t loopStart;
        int32_t loopEnd;
        int32_t base;
        int32_t base2;
        int64_t objectPosition;
    };

    explicit UsfImportKrz(UsfData* data);
    ~UsfImportKrz() override;

    bool isDiskImport() override;
    int32_t getFormatCount() override;
    const char* getFormatName(int32_t position) override;
    int32_t openFolder(const char* folder) override;
    int32_t getFolderCount() override;
    const char* getFolderName(int32_t position) override;
    int32_t getFolderProgramCount() override;
    const char* getFolderProgramName(int32_t position) override;
    int32_t openFile(const char* path) override;
    int32_t getProgramCount() override { return programs.getCount(); }
    const char* getProgramName(int32_t position) override;
    int32_t loadProgram(int32_t position, UsfBank* bank) override;
    int32_t getSampleCount() override { return visibleCount; }
    const char* getSampleName(int32_t position) override;
    UsfVoice* getSample(int32_t position) override;
    int32_t getInstrumentCount() override { return channelEntries; }
    const char* getInstrumentName(int32_t position) override;
    UsfSamp* locatePath(const char* path) override;
    UsfSamp* newSample(int32_t position) override;
    UsfStream* newSampleStream(UsfSamp* sample) override;
    int32_t readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count) override;

    bool isFileMode() const { return fileMode; }
    int32_t getObjectCount() const { return objectCount; }
    int32_t getSoundCount() const { return sounds.getCount(); }
    const krz_sound* getSound(int32_t i) { return sounds.getRecord(i); }

private:
    struct Object
    {
        int16_t type;
        int16_t id;
        int16_t firstSound;
        int64_t position; // just behind type and id, where the object size stands
        int64_t end;      // the end of the object's block
    };
    struct Layer
    {
        int16_t keymap[2];
        float pan;
        float keyFollow;
        uint8_t lowKey, highKey;
        uint8_t lowVelocity, highVelocity;
        int8_t transpose;
        int16_t tuning;
        uint8_t levels[7];
        uint8_t times[7];
        bool enabled;
        bool defaultEnvelope;
    };

    void clearFile();
    // Reads the sample headers of a sample object block; false ends the object list.
    bool readSampleObject(int64_t blockEnd, int64_t bodyStart, int32_t objectIndex, const char* name);
    void readHeaders(krz_sound& sound);
    // Reads an object's size and name at its position; false when it leads out of the file.
    bool readObjectName(const Object& object, char* name, int64_t& bodyStart);
    bool fillSound(int32_t soundIndex, int32_t channel, UsfSamp* sample);
    std::string channelName(int32_t soundIndex, int32_t channel);
    void readKeymap(int32_t layerIndex, UsfProg* program, UsfFolder* folder);
    void addChannel(UsfFolder* folder, UsfVoice* voice, int32_t soundIndex, int32_t channel);
    int32_t findObject(int32_t type, int32_t id) const;
    // The frames the file holds from a channel base on.
    int64_t framesInFile(int64_t base) const;

    bool fileMode = false;
    UsfList programs;
    Object objects[kMaxObjects] = {};
    int32_t objectCount = 0;
    UsfList1<krz_sound> sounds;
    int16_t visible[kMaxVisible] = {};
    int32_t visibleCount = 0;
    int32_t channelEntries = 0;
    int32_t sampleDataOffset = 0;
    int64_t fileLength = 0;
    Layer layers[kMaxLayers] = {};
    int32_t layerCount = 0;
    std::string nameBuffer;
};
