#pragma once
// A breakpoint envelope of up to 32 points with a sustain point, an optional
// loop and tempo sync, and its per-voice runner, which renders it block by
// block into per-sample values 0..1. A point's duration is in units of 10
// seconds (at 120 BPM when synced).

#include <cstdint>

#include "sampler/engine/SharedFields.h"
#include "sampler/files/CPresetObject.h"

class VstFileStream;

struct MpPoint
{
    double duration = 0.0;
    double level = 0.0;
    double delta = 0.0; // next level minus this one; derived
    double bend = 0.0;  // -1..1: 0 straight, positive slow start, negative fast start

    void clear() { duration = level = delta = bend = 0.0; }
    void set(double newDuration, double newLevel, double newBend)
    {
        duration = newDuration;
        level = newLevel;
        bend = newBend;
    }
};

class MultiPointEnvelope : public CPresetObject
{
public:
    static constexpr int32_t kMaxPoints = 32;
    static constexpr int32_t kBendTableSize = 4096;

    static constexpr int32_t kFlagSync = 0x1;
    static constexpr int32_t kFlagTriplet = 0x2;
    static constexpr int32_t kFlagLoop = 0x4;

    explicit MultiPointEnvelope(int32_t capacity = kMaxPoints);
    // Copies every field as it is, without update.
    MultiPointEnvelope(const MultiPointEnvelope& other) = default;
    MultiPointEnvelope& operator=(const MultiPointEnvelope& other) = default;
    ~MultiPointEnvelope() override = default;

    const char* getClassName() const override { return "MultiPointEnvelope"; }
    bool restore(IPresetRestoreCallback& element) override;
    bool store(IPresetStoreCallback& writer) override;

    // A cleared point at index (append when outside 0..count); its index, 0 when full.
    virtual int32_t insertPoint(int32_t index);
    // Never the last point.
    virtual void removePoint(int32_t index);
    virtual void setPoint(int32_t index, const MpPoint& point);
    // Point 0 for an index out of range. An envelope that voices may be
    // copying is changed through setPoint and the other setters, not through
    // this reference.
    virtual MpPoint& getPoint(int32_t index);
    virtual double getTotalDuration() const { return sumDurations(0, count - 1); }
    virtual double sumDurations(int32_t from, int32_t to) const;
    virtual int32_t getConstant() const { return 160; }
    // Last level to 0, the final segment at least 5 ms, deltas.
    virtual void update();
    virtual bool writeBinary(VstFileStream& stream);
    // False for damaged data (the envelope keeps a usable shape) and for the old form.
    virtual bool readBinary(VstFileStream& stream);
    virtual bool writeBinaryV1(VstFileStream& stream);
    virtual bool readBinaryV1(VstFileStream& stream);
    virtual void copyFrom(const MultiPointEnvelope& other);
    // As copyFrom, from an envelope the editor may be changing on its thread
    // (a voice's copy at note start); never waits.
    void copyWhileEdited(const MultiPointEnvelope& other);
    virtual void copyBends(const MultiPointEnvelope& other);
    // Kept inside the point table.
    virtual void setSustainIndex(int32_t index);
    virtual void setLoopStart(int32_t value);
    virtual void setLoopEnd(int32_t value);
    virtual void setBend(int32_t index, double value);
    virtual void computeDeltas();

    void setDefaultShape();
    // The "Envelopes" preset section's factory: a new 32-point envelope.
    static CPresetObject* createPreset(const char* elementName);

    int32_t getCount() const { return count; }
    int32_t getCapacity() const { return capacity; }
    int32_t getSustainIndex() const { return sustainIndex; }
    int16_t getLoopStart() const { return loopStart; }
    int16_t getLoopEnd() const { return loopEnd; }
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value)
    {
        EditScope edit(edits);
        storeShared(flags, value);
    }
    const MpPoint& pointAt(int32_t index) const { return points[index]; }

    // The curve for a bend: U[i] = (i / 4096)^5 for bend >= 0, else D[k] = 1 - U[4095 - k].
    static const float* bendCurveTable(double bend);

    MpPoint points[kMaxPoints];
    int32_t sustainIndex = 0;
    int32_t capacity = kMaxPoints;
    int32_t count = 0;
    int16_t loopStart = 1;
    int16_t loopEnd = 0;
    int32_t flags = 0;
    bool lastLevelIsZero = true;
    bool spareFlag = false;
    // Brackets the setters' stores, so a voice copying meanwhile takes a whole shape.
    EditSequence edits;

private:
    int16_t clampPointIndex(int32_t value) const;
    void storePoint(int32_t index, const MpPoint& point);
    void takeFields(const MultiPointEnvelope& other);
};

// Runs one envelope for a voice on the audio thread; allocates nothing.
class MPEProcessor
{
public:
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kSustaining = 2;
    static constexpr int32_t kReleased = 3;

    explicit MPEProcessor(double sampleRate = 44100.0);
    virtual ~MPEProcessor() = default;

    void setEnvelope(const MultiPointEnvelope& definition);
    // Takes over a sounding voice's envelope; the next start leaves it alone.
    void copyState(const MPEProcessor& other);
    void setSampleRate(double rate) { sampleRate = rate; }
    void setTempo(double bpm) { tempo = bpm; }
    void setAttackTimeScale(float x);
    void setReleaseTimeScale(float x);
    // Seconds the rest of the envelope takes from the current segment on; 0.001 when nothing is left.
    double getRemainingTime() const;
    int32_t getState() const { return state; }

    virtual void start(double offset);
    // Places the envelope at offset samples and answers its value there; 0 on an empty envelope.
    virtual double restart(double offset);
    virtual void release(bool fast);
    // n values into out; false when the envelope was finished or a segment overran.
    virtual bool render(float* out, int32_t n);
    virtual bool isIdle() const { return state == kIdle; }

    double getValue() const { return value; }
    int32_t getSegment() const { return segment; }
    const MultiPointEnvelope& getEnvelope() const { return envelope; }

private:
    double samplesPerUnit() const;
    // The value of the segment record at e samples into a segment of len samples.
    static double curveAt(const MpPoint& record, double e, double len);

    double value = 0.0;
    double sampleRate;
    double timeRange = 10.0;
    double tempo = 0.0;
    double position = 0.0;
    double segmentStart = 0.0;
    float attackScale = 1.0f;
    float releaseScale = 1.0f;
    MpPoint releaseSegment;
    MultiPointEnvelope envelope;
    int32_t segment = -1;
    int32_t state = kIdle;
    bool releasing = false;
    bool looped = false;
    bool frozen = false;
};
