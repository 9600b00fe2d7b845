#pragma once
// A zone: one sample mapped onto a rectangle of keys and velocities of a
// program, with everything needed to play it. VstSampleParameters holds the
// settings (and answers them as numbered parameters); VstSample adds the
// binding to the sample file, the envelopes and the state derived for the voices.

#include <atomic>
#include <cstdint>

#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/SharedFields.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/VstSampleLoop.h"
#include "sampler/files/SampleAudioFileNewDs.h"
#include "sampler/files/SampleAudioStream.h"
#include "sampler/files/VstPlugObject.h"

class AudioFile;
class SampleAudioFile;
class VstFileStream;
class VstPath;
class PatchTreeNode;
class VstSample;
class VstSampleParameters;
class VstSamplesPool;
class XFadeEnvelope;

// What a note start reads of a zone's play range and sustain loop, taken as
// one whole while the editor moves them: start <= end, both inside the file
// as the zone's setters keep them.
struct ZonePlayRange
{
    double start = 0.0;
    double end = 0.0;
    int32_t range = 0;
    int32_t sustainMode = 0;
    double sustainStart = 0.0;
    double sustainEnd = 0.0;
};

struct DirectModulation
{
    float offset;
    float range;
};

// The zone's thirteen shaped sources, numbered as its curves and tables are
// (and as records store them): the four controllers first, then the direct
// sources, whose offsets, ranges and shapes sit in another order.
enum ModCurve : int32_t
{
    kCurveController1 = 0,
    kCurveNote = 4,
    kCurveNote2,
    kCurveVelocity,
    kCurveVelocity2,
    kCurvePitch,
    kCurvePitch2,
    kCurveMod,
    kCurveMod2,
    kCurveNoteOffVelocity,
};

// What a voice reads of one modulation source's shaping (offset, range,
// function, the curve's table when it has one) and, for the four controller
// sources, the controller it follows.
struct ModShaping
{
    float offset = 0.5f;
    float range = 1.0f;
    uint8_t shape = 0;
    uint8_t controller = 0;
    const uint16_t* table = nullptr;
};

// One amount slot: the value and the low and high ends it moves between.
struct ModAmount
{
    float value = 0.5f;
    float low = 0.0f;
    float high = 1.0f;
};

// The zone's active modulation rows as a starting note takes them.
struct ZoneRoutes
{
    int32_t count = 0;
    int32_t amountCount = 0;
    uint8_t source[12] = {};
    uint8_t amount[12] = {};
    uint8_t target[12] = {};
    uint8_t amountIndex[24] = {};
};

// What a pitch or a filter recompute reads of a zone; `of` loads each field
// shared, so it may be taken on any thread.
struct ZonePitchSettings
{
    bool noTranspose = false;
    int32_t rootKey = 60;
    double fineAndCoarse = 0.0; // octaves
    int32_t octaveShift = 0;

    static ZonePitchSettings of(const VstSampleParameters& zone);
};

struct ZoneFilterSettings
{
    float cutoff = 1.0f;
    float resonance = 0.0f;
    float dcfVelocity = 0.0f;
    int32_t filterType = 0;

    static ZoneFilterSettings of(const VstSampleParameters& zone);
};

// The zone's plain settings a starting note reads, taken as one whole: the
// host, a controller or a pasted record may be changing them meanwhile.
struct ZoneNoteSettings
{
    ZonePitchSettings pitch;
    ZoneFilterSettings filter;
    double pan = 0.5;
    float spread = 0.0f;
    float velocityAmount = 0.5f;
    float outputGain = 1.0f;
    float glide = 0.0f;
    float filterSlope = 0.0f;
    float lfo1Delay = 0.5f;
    float lfo2Delay = 0.5f;
    int32_t filterVendor = 0;
    int32_t lfo1Waveform = 0;
    int32_t lfo2Waveform = 0;
};

class VstSampleParameters : public VstPlugObject, public ISampleAudioStreamSource
{
    CM_DECLARE_CLASS(VstSampleParameters, VstPlugObject)

public:
    // Zone parameter indexes 0..256; indexes 0..236 are the host's.
    static constexpr int32_t kParameterCount = 257;
    // Entries of a modulation curve's table, one per 7-bit input value.
    static constexpr int32_t kModTableEntries = 128;
    static constexpr int32_t kHostParameterCount = 237;

    // flags
    static constexpr uint32_t kSelected = 0x1;
    static constexpr uint32_t kNoTranspose = 0x2;
    static constexpr uint32_t kRawPlay = 0x4;
    static constexpr uint32_t kControllerInRelease = 0x8;
    static constexpr uint32_t kFilterEnvelopeBypass = 0x10;
    static constexpr uint32_t kAmpEnvelopeBypass = 0x20;
    static constexpr uint32_t kFilterBypass = 0x40;
    static constexpr uint32_t kAmpBypass = 0x80;

    // state
    static constexpr uint32_t kStateReverse = 0x100;
    static constexpr uint32_t kStateLfoBypass = 0x200;
    static constexpr uint32_t kStateLegatoTaken = 0x400;
    static constexpr uint32_t kStateReleased = 0x800;
    static constexpr uint32_t kStateReverseLoop = 0x1000;
    static constexpr uint32_t kStateWanted = 0x2000;
    static constexpr uint32_t kStateCrossfade = 0x4000;
    static constexpr uint32_t kStatePaired = 0x8000;
    static constexpr uint32_t kStatePreview = 0x10000;

    // Table sizes of the index fields.
    static constexpr int32_t kSourceCount = 35;
    static constexpr int32_t kTargetCount = 22;
    static constexpr int32_t kShapeCount = 10;
    static constexpr int32_t kWaveformCount = 10;
    static constexpr int32_t kFilterTypeCount = 4;
    static constexpr int32_t kFilterVendorCount = 3;
    static constexpr int32_t kReleaseModeCount = 6;
    static constexpr int32_t kConditionCount = 8;
    static constexpr int32_t kBooleanCount = 3;
    static constexpr int32_t kLogicCount = 5;
    static constexpr int32_t kVoiceGroupCount = 16;
    static constexpr int32_t kMaxStartRange = 32768;

    VstSampleParameters();
    VstSampleParameters(const VstSampleParameters&) = delete;
    VstSampleParameters& operator=(const VstSampleParameters&) = delete;
    ~VstSampleParameters() override;

    // The zone as its stream's source.
    SampleAudioFileNewDs* getAudioFile() override = 0;
    int32_t getChannelCount() override { return channelCount; }

    // ---- Parameters by index ----
    float getParameter(int32_t index);
    void setParameter(int32_t index, float value);
    // The parameters whose setter only stores shared fields (and the gain
    // made of them): the host's audio thread may set them on zones that
    // notes are playing, with no lock, allocation or rebuild behind them.
    static bool onlyStores(int32_t index);
    // Buffers hold at least 32 bytes.
    void getParameterName(int32_t index, char* text) const;
    void getParameterLabel(int32_t index, char* text) const;
    void getParameterDisplay(int32_t index, char* text);
    // Typed text to a normalised value; a null text asks whether the row takes text.
    bool stringToParameter(int32_t index, const char* text, float& value);
    void setKeyRange(int32_t low, int32_t high);

    // The point parameter (138..169) that sustain and release aliases 239..242
    // stand for now; other indexes are their own; -1 when the point has none.
    int32_t pointParameterOf(int32_t index) const { return index >= 239 && index <= 242 ? resolveAlias(index) : index; }

    static float parameterToValue(int32_t index, float value);
    static float valueToParameter(int32_t index, float value);

    // ---- Fields (stored forms and the voices read them by these names) ----
    VstSampleLoop loops[4];
    double volume = 1.0;
    double pan = 0.5;
    double sampleStart = 0.0;
    double sampleEnd = 0.0;
    float cutoff = 1.0f;
    float resonance = 0.0f;
    float dcfAmount = 0.5f;
    float fatness = 0.0f;
    float filterSlope = 0.0f;
    float dcfVelocity = 0.0f;
    float dcaAmount = 1.0f;
    float outputGain = 1.0f;
    float tuneFine = 0.5f;
    float spread = 0.0f;
    float velocityAmount = 0.5f;
    float glide = 0.0f;
    float lfo1Frequency = 0.22566667f;
    float lfo1Delay = 0.5f;
    float lfo1Sync = 0.0f;
    float lfo2Frequency = 0.25f;
    float lfo2Delay = 0.5f;
    float lfo2Sync = 0.0f;
    float boost36 = 0.0f;
    float keyOffDecay = 0.0f;
    float voicePriority = 0.0f;
    float modValue[12];
    float modValueLow[12];
    float modValueHigh[12];
    DirectModulation directMod[9]; // Note, Note2, Velo, Velo2, VelocityOff, Pitch, Pitch2, Mod, Mod2
    float controllerModOffset[4];
    float controllerModRange[4];
    float releaseAmount = 1.0f;
    // The table a voice reads (null: the curve's shape), published with
    // storeShared and read with loadShared: the editor renders it while notes
    // start. Its memory (modTableBuffer) stays until the zone goes, so a
    // voice never reads a freed table.
    uint16_t* modTable[13] = {};
    uint16_t* modTableBuffer[13] = {};
    XFadeEnvelope* modCurve[13] = {};
    float triggerLow[3];
    float triggerHigh[3];
    uint8_t triggerController[3];
    uint8_t triggerCondition[4];
    uint8_t triggerBoolean[3];
    uint8_t triggerLogic = 0;
    int32_t velocityLow = 1;
    int32_t velocityHigh = 127;
    int32_t keyLow = 1;
    int32_t keyHigh = 127;
    int32_t rootKey = 36;
    int32_t octave = 5;
    int32_t tuneCoarse = 0;
    int32_t voiceGroup = 0;
    int32_t channelCount = 0;
    int32_t output = 0;
    int32_t filterType = 0;
    float scratch = 0.0f;
    int32_t lfo1Waveform = 0;
    int32_t lfo2Waveform = 0;
    int32_t startRange = 0;
    int32_t releaseMode = 0;
    uint8_t controllerNumber[4];
    uint8_t routeSource[12];
    uint8_t routeAmount[12];
    uint8_t routeTarget[12];
    uint8_t directModShape[9];
    uint8_t controllerModShape[4];
    int32_t filterVendor = 0;
    int32_t loopSet = 0;
    uint32_t flags = 0;
    char name[64] = {};
    // The flag word is shared by the editor's selection and the play
    // switches that the audio thread reads at note start: both go through
    // these, so a selection change never races with a note.
    uint32_t flagsNow() const
    {
        return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(flags)).load(std::memory_order_relaxed);
    }
    void storeFlag(uint32_t bit, bool on)
    {
        std::atomic_ref<uint32_t> word(flags);
        if (on)
            word.fetch_or(bit, std::memory_order_relaxed);
        else
            word.fetch_and(~bit, std::memory_order_relaxed);
    }

    // The play range, the loop set and the loops are stored by the zone's
    // setters inside playEdits (storeShared); a note start reads them here.
    ZonePlayRange playRangeNow() const;
    EditSequence playEdits;

    // The modulation rows (sources, amount sources, destinations), the
    // amounts, the sources' shaping and the controller numbers are stored by
    // the zone's setters inside modEdits (storeShared); the voices read each
    // group whole through these.
    ModShaping shapingNow(int32_t curve) const;
    ModAmount amountNow(int32_t slot) const;
    EditSequence modEdits;

    // The plain settings (gains, tuning, filter, glide, LFOs, ...) are stored
    // by setParameter and by a record read into the zone inside paramEdits
    // (storeShared); a starting note takes them whole here. The voices' other
    // reads of them load each field shared.
    ZoneNoteSettings noteSettingsNow() const;
    EditSequence paramEdits;

    // ---- Derived and bound state (VstSample fills these) ----
    uint32_t usage = 0;
    uint32_t usageCopy = 0;
    int32_t mute = 0;
    uint32_t state = 0;
    // The state's LFO bypass bit as the host reads it, from any thread: the
    // rest of the word is the GUI thread's alone.
    uint8_t lfoBypass = 0;
    uint8_t filterOn = 0;
    uint8_t filterModulated = 0;
    uint8_t ampEnvelopeOn = 0;
    uint8_t loaded = 0;
    VstSamplesPool* pool = nullptr;
    PatchTreeNode* owner = nullptr;
    MultiPointEnvelope* filterEnvelope = nullptr;
    MultiPointEnvelope* ampEnvelope = nullptr;
    SampleAudioFile* audioFile = nullptr;

    // Frees a source-shaping table (none is fine).
    void dropModTable(int32_t index);

protected:
    // The last whole groups the voices took, touched by the audio thread only.
    mutable ModShaping shapingTaken[13];
    mutable ModAmount amountTaken[12];
    mutable ZoneNoteSettings noteTaken;

    // What the parameter rows trigger; the zone supplies them.
    virtual void rangeNotice() = 0;
    virtual void renderUpdate() = 0;
    virtual void routingRebuild() = 0;
    virtual void applyFatness(float amount) = 0;
    virtual void applyLfoBypass(bool on) = 0;
    void gainUpdate();

private:
    // Point parameters 138..169: the envelope and point, false without one.
    MultiPointEnvelope* envelopePoint(int32_t index, int32_t& point, bool& isLevel) const;
    // Aliases 239..242 to their point parameter; -1 when the point has none.
    int32_t resolveAlias(int32_t index) const;
    float* routingValue(int32_t index);
};

class VstSample : public VstSampleParameters, public IStreamingZone
{
    CM_DECLARE_CLASS(VstSample, VstSampleParameters)

public:
    static constexpr uint32_t kRecordTag = 0x5465536D; // "TeSm"
    static constexpr int32_t kRecordVersion = 4128;

    VstSample(VstSamplesPool* pool, double engineRate, int32_t blockSize);
    ~VstSample() override;

    SampleAudioFileNewDs* getAudioFile() override;

    // What the streaming audio file reads of its zone.
    double getSampleStart() override { return loadShared(sampleStart); }
    double getSampleEnd() override { return loadShared(sampleEnd); }
    int32_t getRangeValue() override { return loadShared(startRange); }
    int32_t getLowKey() override { return keyLow; }
    int32_t getHighKey() override { return keyHigh; }
    int32_t getRootKey() override { return rootKey; }
    int32_t getOctaveTune() override { return octave; }
    int32_t getCoarseTune() override { return tuneCoarse; }
    bool isFixedPitch() override { return (flags & kNoTranspose) != 0; }
    double getPreloadSeconds() override;

    void setName(const char* text);
    void getName(char* buffer) const;
    struct Ranges
    {
        int32_t keyLow, keyHigh, velocityLow, velocityHigh;
    };
    void setRanges(const Ranges& ranges, int32_t root);
    void moveKeyRange(int32_t low);
    void setKeyCrossfadeRange(int32_t low, int32_t high);
    void setVelocityCrossfadeRange(int32_t low, int32_t high);
    bool overlaps(const VstSample* other) const;
    bool setSelected(bool on);
    bool isSelected() const { return (flags & kSelected) != 0; }
    void setFlag(uint32_t bit, bool on);
    void setStateBit(uint32_t bit, bool on);
    void setSendLevel(int32_t index, float level);
    float getSendLevel(int32_t index) const { return index >= 0 && index < 4 ? sendLevels[index] : 0.0f; }
    void setLfoBypass(bool on);
    void setFatness(float amount);
    void setModSource(int32_t row, int32_t n);
    void setModAmount(int32_t row, int32_t n);
    void setModTarget(int32_t row, int32_t n);
    void setRouting(int32_t row, int32_t source, float sourceValue, int32_t amount, float amountValue, int32_t target);
    float getSourceValue(int32_t row) const;
    float getAmountValue(int32_t row) const;
    void setSourceValue(int32_t row, float value);
    void setAmountValue(int32_t row, float value);
    XFadeEnvelope* getModulationCurve(int32_t index, bool create);
    bool setModulationCurveTable(int32_t index, bool enable);
    bool isModulationTableSet(int32_t index) const { return index >= 0 && index <= 12 && modTable[index]; }
    // The voice group's limit: false (limit 0) without an owning program that has the group.
    bool getVoiceGroupLimit(int32_t& limit) const;
    int32_t getVoiceLimit() const;
    MultiPointEnvelope* getEditEnvelope();
    void setEditEnvelopeSource(bool amp);
    void setSampleRate(double rate);
    void setBlockSize(int32_t size) { blockSize = size; }
    void updateActiveRoutings();
    void updateModulationState();
    // The active rows as a starting note takes them (see modEdits).
    ZoneRoutes routesNow() const;
    void copySettingsFrom(VstSample* source, bool settingsOnly);
    VstSample* duplicate();

    // ---- Loops, sample range and audio ----
    VstSampleLoop& activeLoop(int32_t i) { return loops[2 * loopSet + i]; }
    void resetLoops();
    void setLoopStart(int32_t i, double frame);
    void setLoopEnd(int32_t i, double frame);
    void setLoopFade(int32_t i, int32_t frames);
    void setLoopTune(int32_t i, double tune);
    void setLoopMode(int32_t i, int32_t mode);
    void setOneShot(bool on);
    void setLoopSet(int32_t set);
    void copyLoopToReleaseLoop();
    void copyReleaseLoopToLoop();
    void setSampleRange(double start, double end, int32_t range);
    void setSampleStart(double frame) { setSampleRange(frame, sampleEnd, startRange); }
    void setSampleEnd(double frame) { setSampleRange(sampleStart, frame, startRange); }
    void setStartRange(int32_t frames) { setSampleRange(sampleStart, sampleEnd, frames < kMaxStartRange ? frames : kMaxStartRange); }
    void setReverse(bool on);
    bool loadSample(bool force);
    void reloadIfLoaded();
    void releaseAudio(bool keepReleased);
    void setPath(const VstPath* newPath);
    struct KeyRecord
    {
        int32_t rootKey, unused, velocityLow, velocityHigh;
    };
    bool setSampleFile(const VstPath* newPath, KeyRecord* keys, bool keepSettings, bool applyInfo);
    void applyFileInfo(bool applyRanges, bool applyRootAndTune, AudioFile* file);
    VstPath* getPath() const { return path; }

    // ---- Binary form ----
    bool write(VstFileStream& stream);
    bool read(VstFileStream& stream, bool settingsOnly);
    void readOldForm(VstFileStream& stream, bool settingsOnly);
    // As read, but true for a record of any form that was read whole, false
    // for one that was refused (the zone then keeps what it had).
    bool readWhole(VstFileStream& stream, bool settingsOnly);
    // As readWhole, for a zone just made that its caller deletes when the
    // record is refused: a record of the current form is read once, without
    // first trying it on a scratch zone.
    bool readIntoNewZone(VstFileStream& stream);

    double engineRate;
    double rateRatio = 1.0;
    int32_t reserved = 0;
    float* sendLevels = nullptr;
    VstPath* path = nullptr;
    StepEnvelope* stepEnvelope = nullptr;
    MultiPointEnvelope* editEnvelope = nullptr;
    float* shaperTable = nullptr;
    uint8_t activeSource[12] = {};
    uint8_t activeAmount[12] = {};
    uint8_t activeTarget[12] = {};
    uint8_t activeAmountIndex[24] = {};
    int32_t blockSize;
    uint8_t keyFadeLow = 0;
    uint8_t keyFadeHigh = 0;
    uint8_t velocityFadeLow = 0;
    uint8_t velocityFadeHigh = 0;
    std::atomic<int32_t> keyVoiceCount[128] = {};
    // Voice references the audio thread handed back while the voices' ring
    // of retired zones was full, and the link of the list that holds the
    // zone meanwhile: another thread drops them (VstSamplerVoices).
    std::atomic<int32_t> overflowReleases{0};
    VstSample* nextOverflow = nullptr;
    int32_t renderMode = 0;
    int32_t activeRouteCount = 0;
    int32_t activeAmountCount = 0;
    int32_t legato = 0;
    int32_t keyVoiceLimit = 0;
    int32_t reserved2 = 0;
    uint8_t editEnvelopeIsAmp = 1;

private:
    mutable ZoneRoutes routesTaken; // the audio thread's only

protected:
    void rangeNotice() override;
    void renderUpdate() override { updateModulationState(); }
    void routingRebuild() override { updateActiveRoutings(); }
    void applyFatness(float amount) override { setFatness(amount); }
    void applyLfoBypass(bool on) override { setLfoBypass(on); }

private:
    void updateCrossfadeState();
    // Loop toIndex of the active set becomes loop fromIndex (off unless continuous).
    void copyLoop(int32_t fromIndex, int32_t toIndex);
    // Where the audio file is consulted (all in the audio binding).
    int32_t openFileChannelCount() const;
    double openFileSampleRate() const;
    int64_t fileFrameCount() const;
    void tellFileLoop(int32_t i);
    void giveFileBack();
    void reloadAfterRange();
    bool loadFrom(bool force, bool keepOpen);
    void startRangeConversion();
    void checkStartRange();
    void adjustLoopsToRange();
    enum class RecordForm
    {
        refused,
        current,
        old,
    };
    RecordForm readRecord(VstFileStream& stream, bool settingsOnly, bool trial = true);
    bool readFields(VstFileStream& stream, int32_t version, bool settingsOnly);
    bool readOldRecord(VstFileStream& stream, bool settingsOnly);
    bool readOldFields(VstFileStream& stream, bool settingsOnly);
    bool readCurves(VstFileStream& stream, int32_t count);
    void readCrossfades(VstFileStream& stream);
    void readRanges(VstFileStream& stream, bool keep);
    void normaliseOutput();
    void takeReadPath(VstFileStream& stream, bool keep);
    void readName(VstFileStream& stream, bool keep);
    void finishRead();
    void clampStoredValues();
    void takePath(VstPath* newPath);
};
