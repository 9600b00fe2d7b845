#pragma once
// One sample of an imported source: where its frames lie and how they play.
// The model holds no frames; a UsfStream reads them from the source.

#include <cstdint>

#include "sampler/import/UsfNode.h"

class CmObject;

// Origin of a sample (UsfSamp::kind). Kinds above 25 are external files
// that the conversion uses in place.
enum UsfSampleKind : int32_t
{
    kUsfKindNone = 0,
    kUsfKindAkaiDisk = 1,
    kUsfKindRolandDisk = 2,
    kUsfKindEmu = 3,
    kUsfKindKurzweil = 4,
    kUsfKindGiga = 12,
    kUsfKindAkaiFile = 25,
    kUsfKindWave = 26,
    kUsfKindAiff = 27,
    kUsfKindSoundDesigner = 28,
};

class UsfSamp : public UsfNode
{
public:
    explicit UsfSamp(const char* name = nullptr) : UsfNode(name) {}
    // Lets go of the converted file's path, which the sample owns.
    ~UsfSamp() override;

    // Every field back to its default; name and links stay.
    void reset();
    void setNameAndExtension(const char* name, const char* extension);
    // Bytes written with the terminator; -1 when they do not fit.
    int32_t getFolderPath(char* buffer, int32_t size) const;
    int32_t getFullPath(char* buffer, int32_t size) const;
    // sampleEnd is end, or length - 1 when end is 0.
    void setRange(uint32_t frames, uint32_t start, uint32_t end);
    void setLoop(uint32_t start, uint32_t end) { loopStart = start, loopEnd = end; }
    void setLoopMode(int32_t mode) { loopMode = mode; }
    void setRootKey(int32_t key) { rootKey = key; }
    void setTune(int32_t fine, int32_t offset) { fineTune = int16_t(fine), tuneOffset = int16_t(offset); }
    void setKind(int32_t code) { kind = code; }
    int32_t getKind() const { return kind; }
    void setIndex(int32_t number) { index = number; }
    void setFileOffset(uint32_t bytes) { fileOffset = bytes; }
    int32_t getChannels() const { return channels; }
    bool isExternalFile() const { return kind > 25; }
    void setConverted(bool flag) { converted = flag; }
    bool isConverted() const { return converted; }
    // Takes over the path; one held before is let go.
    void setConvertedFile(CmObject* file);
    CmObject* getConvertedFile() const { return convertedFile; }

    uint16_t bitsPerSample = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    int16_t fineTune = 0;
    int16_t tuneOffset = 0;
    uint32_t sourceId = 0;
    uint32_t sourceAux = 0;
    uint32_t sourceOffset = 0;
    int32_t kind = 0;
    int32_t index = -1;
    int32_t rootKey = 60;
    uint32_t sampleStart = 0;
    uint32_t sampleEnd = 0;
    uint32_t length = 0;
    int32_t loopMode = -1;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t loopFade = 0;
    uint32_t fileOffset = 0;
    char extension[4] = {};
    bool converted = false;
    CmObject* convertedFile = nullptr;
    // Voices holding this sample; one without a folder is destroyed by the
    // last voice that lets it go, so voices copied from each other share it.
    int32_t voiceRefs = 0;
};
