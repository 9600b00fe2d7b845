#pragma once
// A program node of an imported source. The node an importer adds to a bank
// is the program; its descendants are layers, groups and zones, and the
// leaves are the zones. A parameter set on an inner node applies to every
// zone below it unless a nearer node sets it; the getters resolve that.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sampler/import/UsfBloc.h"
#include "sampler/import/UsfEnv.h"
#include "sampler/import/UsfNode.h"

class UsfVoice;

// Bits of UsfProg::presentMask and the codes of hasParameter (24 to 27 are queries).
enum UsfParam : int32_t
{
    kUsfKeyRange = 0,
    kUsfVelocityRange = 1,
    kUsfKeyFade = 2,
    kUsfVelocityFade = 3,
    kUsfControlFade = 4,
    kUsfMonoMode = 5,
    kUsfBendRange = 6,
    kUsfTune = 7,
    kUsfTranspose = 8,
    kUsfKeyFollow = 10,
    kUsfGlideTime = 11,
    kUsfAuxEnvelope = 12,
    kUsfPan = 13,
    kUsfVolume = 14,
    kUsfVelocitySensitivity = 15,
    kUsfAmpEnvelopeDepth = 16,
    kUsfAmpKeyScaling = 17,
    kUsfAmpEnvelope = 18,
    kUsfFilter = 19,
    kUsfFilterVelocity = 20,
    kUsfFilterEnvelopeDepth = 21,
    kUsfFilterKeyFollow = 22,
    kUsfFilterEnvelope = 23,
    kUsfHasDimensions = 24,
    kUsfHasLfos = 25,
    kUsfHasModulations = 26,
    kUsfHasVoice = 27,
    kUsfGroup = 28,
    kUsfPitchEnvelopeDepth = 29,
};

struct UsfFilter
{
    int32_t type = 0;
    int32_t slope = 0;
    float cutoff = 20000.0f;
    float resonance = 0.0f;
    bool on = false;
};

class UsfProg : public UsfNode
{
public:
    explicit UsfProg(const char* name = nullptr) : UsfNode(name) {}
    ~UsfProg() override;

    UsfProg* getParentProg() const { return static_cast<UsfProg*>(getParent()); }
    UsfProg* newChild(const char* name);
    UsfProg* nextLeaf(UsfProg* current) const { return static_cast<UsfProg*>(UsfNode::nextLeaf(current)); }
    UsfVoice* getVoice() const { return voice; }
    UsfVoice* getOrCreateVoice();

    // Blocks.
    UsfEnv* newEnvelope(int32_t format, int32_t role);
    UsfLfo* newLfo() { return lfos.append(new UsfLfo()); }
    UsfMod* newModulation(int32_t source, int32_t destination) { return modulations.append(new UsfMod(source, destination)); }
    UsfGroup* newGroup() { return groups.append(new UsfGroup()); }
    // The node's own group of that id, else a new one with that polyphony.
    UsfGroup* groupWithId(int32_t id, int32_t voices);
    int32_t getGroupCount() const { return groups.getCount(); }
    UsfGroup* getGroupAt(int32_t position) const { return groups.getAt(position); }
    UsfDim* newDimension() { return dimensions.append(new UsfDim()); }
    void appendDimension(UsfDim* dimension) { dimensions.append(dimension); }
    UsfDim* addDimension(int32_t source, int32_t low, int32_t high) { return dimensions.append(new UsfDim(source, low, high)); }
    UsfDim* addKeySwitch(int32_t low, int32_t high) { return addDimension(kUsfSourceKeySwitch, low, high); }
    UsfDim* addReleaseDimension(int32_t value) { return addDimension(kUsfSourceNoteOff, value, value); }
    // Over the node and its ancestors, the node's own first.
    UsfDim* getDimension(int32_t position) const;
    int32_t getDimensionCount() const;
    UsfMod* getModulation(int32_t position) const;
    int32_t getModulationCount() const;
    // The node's own LFOs only.
    UsfLfo* getLfo(int32_t position) const { return lfos.getAt(position); }
    int32_t getLfoCount() const { return lfos.getCount(); }
    UsfEnv* getAmpEnvelope() const { return findEnvelope(0); }
    UsfEnv* getFilterEnvelope() const { return findEnvelope(1); }
    bool hasParameter(int32_t code) const;
    bool hasDimensionsBelow() const;
    bool hasControlFadeBelow() const;

    // Parameters; every setter sets its bit.
    void setKeyRange(int32_t low, int32_t high);
    void getKeyRange(int32_t& low, int32_t& high) const;
    void setVelocityRange(int32_t low, int32_t high);
    void getVelocityRange(int32_t& low, int32_t& high) const;
    void setKeyFade(int32_t in, int32_t out);
    bool getKeyFade(int32_t& in, int32_t& out) const;
    void setVelocityFade(int32_t in, int32_t out);
    bool getVelocityFade(int32_t& in, int32_t& out) const;
    void setControlFade(int32_t inStart, int32_t inEnd, int32_t outStart, int32_t outEnd, int32_t source);
    bool getControlFade(int32_t fade[4], int32_t& source) const;
    void setMonoMode(int32_t flag);
    void setBendRange(int32_t up, int32_t down);
    void setTune(int32_t cents);
    void addTune(int32_t cents) { tuneCents += cents; }
    int32_t getTotalTune() const;
    void setTranspose(int32_t semitones);
    int32_t getTranspose() const;
    void setKeyFollow(float factor);
    float getKeyFollow() const;
    void setGlideTime(int32_t ms);
    int32_t getGlideTime() const;
    void setPan(float value);
    float getPan() const { return pan; }
    void setVolume(float gain);
    float getVolume() const { return volume; }
    float getTotalVolume() const;
    void setVelocitySensitivity(float share);
    float getVelocitySensitivity() const;
    // The power of the velocity that the share follows: 2, the square, but
    // for a DLS connection of its own depth. The zone's own, not inherited.
    void setVelocityPower(float power) { velocityPower = power; }
    float getVelocityPower() const { return velocityPower; }
    void setVolumeRange(float gainAtLowest, float gainAtHighest);
    void setAmpEnvelopeDepth(float depth);
    float getAmpEnvelopeDepth() const;
    void setAmpKeyScaling(int32_t centerKey, float amount);
    void setFilter(int32_t type, int32_t slope, float cutoff, float resonance, bool on);
    UsfFilter getFilter() const;
    void setFilterVelocity(float amount);
    float getFilterVelocity() const;
    void setFilterEnvelopeDepth(float depth);
    float getFilterEnvelopeDepth() const;
    // How far the filter envelope moves the pitch at its peak, in cents.
    void setPitchEnvelopeDepth(int32_t cents);
    int32_t getPitchEnvelopeDepth() const;
    void setFilterKeyFollow(int32_t centerKey, float amount);
    void setReleaseTrigger(int32_t flag) { releaseTrigger = flag; }
    int32_t getReleaseTrigger() const;
    void setRoundRobinClass(int32_t value) { roundRobinClass = value; }
    void setSourceGroup(int32_t number) { sourceGroup = number; }
    int32_t getSourceGroup() const { return sourceGroup; }
    void setGroup(UsfGroup* value);
    UsfGroup* getGroup() const;
    uint32_t getPresentMask() const { return presentMask; }

    // Tree operations.
    void fillKeyRange();
    void computeKeyFades(int32_t maxIn, int32_t maxOut);
    void computeVelocityFades(int32_t maxIn, int32_t maxOut);
    void copyFrom(const UsfProg& other);
    void mergeParameters(const UsfProg& ancestor);
    void flatten();
    void splitStereoVoices();
    void pruneEmpty();
    void groupByDimensions();
    static void describeDimension(int32_t source, int32_t low, int32_t high, char* text, int32_t size);

    uint8_t keyLow = 0, keyHigh = 127;
    uint8_t velocityLow = 0, velocityHigh = 127;
    uint8_t keyFadeIn = 0, keyFadeOut = 0;
    uint8_t velocityFadeIn = 0, velocityFadeOut = 0;
    uint8_t controlFade[4] = {0, 0, 0, 0};
    int32_t controlFadeSource = -1;
    int32_t monoMode = 0;
    int32_t tuneCents = 0;
    int32_t transpose = 0;
    float keyFollow = 1.0f;
    int32_t bendUp = 0, bendDown = 0;
    int32_t glideTime = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    float velocitySensitivity = 0.0f;
    float velocityPower = 2.0f;
    float ampEnvelopeDepth = 1.0f;
    int32_t ampKeyCenter = 60;
    float ampKeyAmount = 0.0f;
    int32_t filterOn = 0;
    int32_t filterType = 0;
    int32_t filterSlope = 0;
    float filterCutoff = 20000.0f;
    float filterResonance = 0.0f;
    float filterVelocity = 0.0f;
    float filterEnvelopeDepth = 0.0f;
    int32_t pitchEnvelopeDepth = 0;
    int32_t filterKeyCenter = 60;
    float filterKeyAmount = 0.0f;
    int32_t releaseTrigger = 0;
    int32_t roundRobinClass = -1;
    int32_t sourceGroup = 0;
    // Samples the loader left out of the program, each with the reason, for
    // the import to tell the user.
    std::vector<std::string> leftOutSamples;
    // Adds a reason to leftOutSamples, once: many zones may share one.
    void leaveOut(std::string why)
    {
        if (std::find(leftOutSamples.begin(), leftOutSamples.end(), why) == leftOutSamples.end())
            leftOutSamples.push_back(std::move(why));
    }
    // Samples whose loop the loader dropped because it starts after its end.
    std::vector<std::string> droppedLoops;

private:
    bool sets(int32_t bit) const { return (presentMask >> bit) & 1u; }
    void mark(int32_t bit) { presentMask |= 1u << bit; }
    // The node itself or the nearest ancestor that sets the bit, or null.
    const UsfProg* nearest(int32_t bit) const;
    UsfEnv* findEnvelope(int32_t role) const;
    // Over the node's own list, then its ancestors'.
    template <class T>
    T* chainAt(UsfBlocList<T> UsfProg::*list, int32_t position) const;
    template <class T>
    int32_t chainCount(UsfBlocList<T> UsfProg::*list) const;
    void computeFades(bool keys, int32_t maxIn, int32_t maxOut);

    UsfVoice* voice = nullptr;
    UsfBlocList<UsfEnv> envelopes;
    UsfBlocList<UsfLfo> lfos;
    UsfBlocList<UsfMod> modulations;
    UsfBlocList<UsfGroup> groups;
    UsfGroup* group = nullptr;
    UsfBlocList<UsfDim> dimensions;
    uint32_t presentMask = 0;
};
