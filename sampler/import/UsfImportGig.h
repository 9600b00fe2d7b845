#pragma once
// GigaStudio and DLS files: the named instruments are the programs, the
// waves of the wave pool the samples. A region's dimension regions become
// the zones below it, with their conditions, envelopes, LFOs and filter; a
// plain DLS region gives one zone of its wave (its articulation is not
// read). Frames are read
// through a Giga stream, which also decodes compressed waves.

#include <cstdint>
#include <string>
#include <vector>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfList1.h"

class UsfFolder;
class UsfProg;
class UsfVoice;

class UsfImportGig : public UsfImportAdv
{
public:
    // A GigaStudio 3 region holds at most 256 dimension regions in 8 dimensions.
    static constexpr int32_t kMaxDimensions = 8;
    static constexpr int32_t kMaxDimensionRegions = 256;
    static constexpr int32_t kNameLimit = 199;

    struct t_prog
    {
        // Position of the instrument among all instruments of the file.
        int32_t instrument;
    };
    struct t_smpl
    {
        int32_t dataPosition;
        int32_t sampleRate;
        int32_t bitsPerSample;
        int32_t channels;
        int32_t length;
        int32_t rootKey;
        int32_t fineTune;
        int32_t loopStart;
        int32_t loopEnd;
        int32_t framesPerBlock;
    };

    explicit UsfImportGig(UsfData* data);
    ~UsfImportGig() override;

    int32_t openFile(const char* path) override;
    int32_t getProgramCount() override { return programs.getCount(); }
    const char* getProgramName(int32_t position) override;
    int32_t loadProgram(int32_t position, UsfBank* bank) override;
    int32_t getSampleCount() override { return samples.getCount(); }
    const char* getSampleName(int32_t position) override { return samples.getName(position); }
    UsfVoice* getSample(int32_t position) override;
    UsfSamp* locatePath(const char* path) override;
    UsfSamp* newSample(int32_t position) override;
    UsfStream* newSampleStream(UsfSamp* sample) override;
    bool fillSampleInfo(int32_t position, UsfSamp* sample) override;

    int32_t getVersion() const { return version; }

private:
    struct Dimension
    {
        uint8_t type = 0, bits = 0, shift = 0, mask = 0;
        int32_t zones = 0;
    };
    struct Region;

    // Reads a name chunk of at most kNameLimit bytes, as the instrument and
    // wave lists show it.
    void readName(char* name);
    // Refuses a file whose wave pool was cut short, naming the waves lost.
    int32_t refuseCutPool(uint32_t claimed, int64_t held, const std::vector<std::string>& cut);
    void readWave(t_smpl& record, char* name);
    int32_t compressedLength(const t_smpl& record);
    // False when the region list holds no further chunk; seen counts the
    // regions found.
    bool readRegion(UsfProg* program, UsfFolder* folder, int32_t& seen);
    bool readLink(Region& region);
    void readDimensionRegion(Region& region, int32_t r, UsfProg* node, UsfFolder* folder);
    // A "wsmp" chunk: read, then set on a zone and its voice (root, tune,
    // attenuation, loop; GigaStudio's crossfade bytes); false when the
    // attenuation leaves the zone silent.
    static constexpr int32_t kSamplerBytes = 36;
    void readSampler(uint8_t bytes[kSamplerBytes]);
    bool applySampler(const uint8_t bytes[kSamplerBytes], UsfProg* zone, UsfVoice* voice, uint8_t crossfade[4]);
    // A new zone below the node playing wave w, or null (the reason noted)
    // when the wave cannot be played.
    UsfProg* newWaveZone(UsfProg* parent, UsfFolder* folder, int32_t w, const char* region);
    // Why wave w cannot be played, or empty.
    std::string waveProblem(int32_t w);
    // A region or zone left out of the program being loaded, with its reason,
    // for the import to tell the user.
    void leaveOut(std::string why);
    // A wave whose data chunk claims more than its list holds: its name and
    // format are looked for in the list's last bytes, where writers put them.
    void recoverWaveTail(int64_t from, int64_t end, t_smpl& record, char* name);
    // A region without GigaStudio's dimensions: one zone of its wave.
    void readPlainRegion(Region& region, int32_t velocityHigh, int32_t w, const uint8_t* sampler, UsfFolder* folder);
    // In a chunk of connection blocks (art1, art2): the attenuation in dB
    // that key velocity gives at its full scale, when a block gives it.
    bool readVelocityConnection(double& decibels);
    // The wave a pool-table index names, or -1; with a region's name, the
    // reason for -1 is noted.
    int32_t waveOfCue(int64_t index, const char* region = nullptr);
    // The offset that the pool table's cues count from, as most of them agree.
    void findCueBase();
    void applyKeySwitches(UsfProg* program, int32_t low, int32_t high);

    UsfList1<t_prog> programs;
    UsfList1<t_smpl> samples;
    // The pool table's offsets, and where each wave's list begins.
    std::vector<uint32_t> cues;
    std::vector<int64_t> wavePositions;
    int64_t cueBase = 0;
    // What is damaged in each wave, or empty.
    std::vector<std::string> waveDamage;
    UsfProg* loadingProgram = nullptr;
    // The zones of plain regions without a velocity connection of their own,
    // which take the instrument's or the standard's default.
    std::vector<UsfProg*> plainZones;
    // What the damaged instrument list of the open file left out.
    std::vector<std::string> listNotes;
    int32_t version = 1;
    int32_t openResult = kUsfErrCannotOpen;
};
