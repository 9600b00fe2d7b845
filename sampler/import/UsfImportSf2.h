#pragma once
// SoundFont 2 files: each preset becomes a program tree of the intermediate
// model (program, one child per preset zone with an instrument, one child per
// instrument zone). Modulators are not read. Compressed (version 3) files are
// refused: their sample data is not PCM.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfList1.h"

class UsfFolder;
class UsfProg;

class UsfImportSf2 : public UsfImportAdv
{
public:
    struct t_samp
    {
        int32_t index;
        int32_t link;
        uint32_t sampleRate;
        uint8_t originalPitch;
        int8_t pitchCorrection;
        uint32_t start, end, loopStart, loopEnd;
    };
    struct t_voice
    {
        int32_t first;
        int32_t second;
    };

    explicit UsfImportSf2(UsfData* data);
    ~UsfImportSf2() override;

    int32_t openFile(const char* path) override;
    int32_t getProgramCount() override { return presets.getCount(); }
    const char* getProgramName(int32_t position) override;
    int32_t loadProgram(int32_t position, UsfBank* bank) override;
    int32_t getSampleCount() override { return userSamples.getCount(); }
    const char* getSampleName(int32_t position) override { return userSamples.getName(position); }
    UsfVoice* getSample(int32_t position) override;
    int32_t getInstrumentCount() override { return headers.getCount(); }
    const char* getInstrumentName(int32_t position) override { return headers.getName(position); }
    UsfSamp* locatePath(const char* path) override;
    UsfSamp* newSample(int32_t position) override;
    UsfStream* newSampleStream(UsfSamp* sample) override;
    bool fillSampleInfo(int32_t position, UsfSamp* sample) override;
    int32_t readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count) override;

    int64_t getSampleDataPosition() const { return sampleDataPosition; }

private:
    // Generator numbers 0 to 60 of the standard.
    static constexpr int32_t kGeneratorCount = 61;
    struct Accumulator;
    struct InstrumentZone
    {
        uint32_t genFirst = 0, genEnd = 0;
    };
    struct PresetZone
    {
        uint32_t genFirst = 0, genEnd = 0;
        uint32_t instrument = 0xFFFF;
        uint32_t zoneFirst = 0, zoneEnd = 0;
        std::vector<InstrumentZone> zones;
        UsfProg* child = nullptr;
    };

    void readPresetHeaders(uint32_t size);
    // False when the file holds compressed samples.
    bool readSampleHeaders(uint32_t size);
    void applyGenerators(Accumulator& acc, uint32_t first, uint32_t end, uint32_t generatorCount,
                         UsfFolder* folder, UsfProg* parent, bool instrumentLevel, PresetZone* zone, bool& dropped);
    UsfSamp* sampleOfHeader(UsfFolder* folder, uint32_t n);
    // Makes zone of the program what the instrument zone's generators and
    // those its preset zone adds give.
    void applyZone(const Accumulator& acc, const Accumulator& preset, UsfProg* program, UsfProg* zone);
    static void sizeExclusiveClasses(UsfProg* program);
    // The largest magnitude of the sample's points (0 to 1), read once a file.
    float samplePeak(UsfSamp* sample);

    UsfList1<int32_t> presets;
    UsfList1<t_samp> headers;
    UsfList1<t_voice> userSamples;
    // While a program loads: the folder's sample of each header made so
    // far, and the names the folder's samples take.
    std::vector<UsfSamp*> folderSamples;
    std::unordered_set<std::string> folderNames;
    // Each header's peak as samplePeak found it, -1 before.
    std::vector<float> samplePeaks;
    // What applyGenerators discarded of the zone it read, and whether the
    // zone itself is left out for damage.
    std::vector<std::string> generatorNotes;
    bool zoneBroken = false;
    int64_t sampleDataPosition = 0;
    // The 16-bit points the sample data chunk holds: a header reaching past
    // them has no sound of its own.
    int64_t sampleDataFrames = 0;
    int32_t openResult = kUsfErrCannotOpen;
    // Refuses the open file as damaged, with the reason the user is shown.
    int32_t refuse(int32_t result, std::string why);
    // The headers whose records a list of indices holds: null bags for the
    // headers' own list.
    struct IndexOwners
    {
        const std::vector<uint16_t>* bags;
        const std::vector<std::string>* names;
        const char* kind;
    };
    // Why the indices of one list into the next are damaged (going back,
    // or past the `count` records of that list), or empty.
    static std::string indexDamage(const char* list, const std::vector<uint16_t>& indices, size_t count,
                                   const IndexOwners& owners);
};
