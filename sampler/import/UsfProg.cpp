#include "sampler/import/UsfProg.h"

#include "sampler/import/UsfVoice.h"

UsfProg::~UsfProg()
{
    // Children first: their group pointers may name this node's groups.
    while (getFirstChild())
        delete getFirstChild();
    delete voice;
}

UsfProg* UsfProg::newChild(const char* name)
{
    auto* child = new UsfProg(name);
    appendChild(child);
    return child;
}

UsfVoice* UsfProg::getOrCreateVoice()
{
    if (!voice)
        voice = new UsfVoice();
    return voice;
}

UsfEnv* UsfProg::newEnvelope(int32_t format, int32_t role)
{
    UsfEnv* env = envelopes.append(new UsfEnv(format, role));
    mark(role == 0 ? kUsfAmpEnvelope : role == 1 ? kUsfFilterEnvelope : kUsfAuxEnvelope);
    return env;
}

template <class T>
T* UsfProg::chainAt(UsfBlocList<T> UsfProg::*list, int32_t position) const
{
    for (const UsfProg* p = this; p && position >= 0; p = p->getParentProg()) {
        const int32_t own = (p->*list).getCount();
        if (position < own)
            return (p->*list).getAt(position);
        position -= own;
    }
    return nullptr;
}

template <class T>
int32_t UsfProg::chainCount(UsfBlocList<T> UsfProg::*list) const
{
    int32_t n = 0;
    for (const UsfProg* p = this; p; p = p->getParentProg())
        n += (p->*list).getCount();
    return n;
}

UsfDim* UsfProg::getDimension(int32_t position) const
{
    return chainAt(&UsfProg::dimensions, position);
}

int32_t UsfProg::getDimensionCount() const
{
    return chainCount(&UsfProg::dimensions);
}

UsfMod* UsfProg::getModulation(int32_t position) const
{
    return chainAt(&UsfProg::modulations, position);
}

int32_t UsfProg::getModulationCount() const
{
    return chainCount(&UsfProg::modulations);
}

UsfEnv* UsfProg::findEnvelope(int32_t role) const
{
    for (const UsfProg* p = this; p; p = p->getParentProg())
        for (UsfEnv* e = p->envelopes.getFirst(); e; e = UsfBlocList<UsfEnv>::nextOf(e))
            if (e->getRole() == role)
                return e;
    return nullptr;
}

bool UsfProg::hasParameter(int32_t code) const
{
    switch (code) {
    case kUsfHasDimensions: return !dimensions.isEmpty();
    case kUsfHasLfos: return !lfos.isEmpty();
    case kUsfHasModulations: return !modulations.isEmpty();
    case kUsfHasVoice: return voice != nullptr;
    default: return code >= 0 && code < 32 && sets(code);
    }
}

bool UsfProg::hasDimensionsBelow() const
{
    if (!dimensions.isEmpty())
        return true;
    for (UsfNode* c = getFirstChild(); c; c = c->getNext())
        if (static_cast<UsfProg*>(c)->hasDimensionsBelow())
            return true;
    return false;
}

bool UsfProg::hasControlFadeBelow() const
{
    if (sets(kUsfControlFade))
        return true;
    for (UsfNode* c = getFirstChild(); c; c = c->getNext())
        if (static_cast<UsfProg*>(c)->hasControlFadeBelow())
            return true;
    return false;
}

const UsfProg* UsfProg::nearest(int32_t bit) const
{
    for (const UsfProg* p = this; p; p = p->getParentProg())
        if (p->sets(bit))
            return p;
    return nullptr;
}

void UsfProg::setKeyRange(int32_t low, int32_t high)
{
    keyLow = uint8_t(low), keyHigh = uint8_t(high);
    mark(kUsfKeyRange);
}

void UsfProg::getKeyRange(int32_t& low, int32_t& high) const
{
    low = 0, high = 127;
    for (const UsfProg* p = this; p; p = p->getParentProg()) {
        low = p->keyLow > low ? p->keyLow : low;
        high = p->keyHigh < high ? p->keyHigh : high;
    }
}

void UsfProg::setVelocityRange(int32_t low, int32_t high)
{
    velocityLow = uint8_t(low), velocityHigh = uint8_t(high);
    mark(kUsfVelocityRange);
}

void UsfProg::getVelocityRange(int32_t& low, int32_t& high) const
{
    low = 0, high = 127;
    for (const UsfProg* p = this; p; p = p->getParentProg()) {
        low = p->velocityLow > low ? p->velocityLow : low;
        high = p->velocityHigh < high ? p->velocityHigh : high;
    }
}

void UsfProg::setKeyFade(int32_t in, int32_t out)
{
    keyFadeIn = uint8_t(in), keyFadeOut = uint8_t(out);
    mark(kUsfKeyFade);
}

bool UsfProg::getKeyFade(int32_t& in, int32_t& out) const
{
    const UsfProg* p = nearest(kUsfKeyFade);
    if (!p)
        return false;
    in = p->keyFadeIn, out = p->keyFadeOut;
    return true;
}

void UsfProg::setVelocityFade(int32_t in, int32_t out)
{
    velocityFadeIn = uint8_t(in), velocityFadeOut = uint8_t(out);
    mark(kUsfVelocityFade);
}

bool UsfProg::getVelocityFade(int32_t& in, int32_t& out) const
{
    const UsfProg* p = nearest(kUsfVelocityFade);
    if (!p)
        return false;
    in = p->velocityFadeIn, out = p->velocityFadeOut;
    return true;
}

void UsfProg::setControlFade(int32_t inStart, int32_t inEnd, int32_t outStart, int32_t outEnd, int32_t source)
{
    controlFade[0] = uint8_t(inStart);
    controlFade[1] = uint8_t(inEnd);
    controlFade[2] = uint8_t(outStart);
    controlFade[3] = uint8_t(outEnd);
    controlFadeSource = source;
    mark(kUsfControlFade);
}

bool UsfProg::getControlFade(int32_t fade[4], int32_t& source) const
{
    const UsfProg* p = nearest(kUsfControlFade);
    if (!p)
        return false;
    for (int i = 0; i < 4; ++i)
        fade[i] = p->controlFade[i];
    source = p->controlFadeSource;
    return true;
}

void UsfProg::setMonoMode(int32_t flag)
{
    monoMode = flag;
    mark(kUsfMonoMode);
}

void UsfProg::setBendRange(int32_t up, int32_t down)
{
    bendUp = up;
    bendDown = down != 0 ? down : up;
    mark(kUsfBendRange);
}

void UsfProg::setTune(int32_t cents)
{
    tuneCents = cents;
    mark(kUsfTune);
}

int32_t UsfProg::getTotalTune() const
{
    int32_t total = 0;
    for (const UsfProg* p = this; p; p = p->getParentProg())
        total += p->tuneCents;
    return total;
}

void UsfProg::setTranspose(int32_t semitones)
{
    transpose = semitones;
    mark(kUsfTranspose);
}

int32_t UsfProg::getTranspose() const
{
    const UsfProg* p = nearest(kUsfTranspose);
    return p ? p->transpose : 0;
}

void UsfProg::setKeyFollow(float factor)
{
    keyFollow = factor;
    mark(kUsfKeyFollow);
}

float UsfProg::getKeyFollow() const
{
    if (const UsfProg* p = nearest(kUsfKeyFollow))
        return p->keyFollow;
    const UsfProg* top = this;
    while (top->getParentProg())
        top = top->getParentProg();
    return top->keyFollow;
}

void UsfProg::setGlideTime(int32_t ms)
{
    glideTime = ms;
    mark(kUsfGlideTime);
}

int32_t UsfProg::getGlideTime() const
{
    const UsfProg* p = nearest(kUsfGlideTime);
    return p ? p->glideTime : 0;
}

void UsfProg::setPan(float value)
{
    pan = value;
    mark(kUsfPan);
}

void UsfProg::setVolume(float gain)
{
    volume = gain;
    mark(kUsfVolume);
}

float UsfProg::getTotalVolume() const
{
    float total = volume;
    if (const UsfProg* parent = getParentProg())
        total *= parent->getTotalVolume();
    return total < 0 ? 0.0f : total;
}

void UsfProg::setVelocitySensitivity(float share)
{
    velocitySensitivity = share;
    mark(kUsfVelocitySensitivity);
}

float UsfProg::getVelocitySensitivity() const
{
    const UsfProg* p = nearest(kUsfVelocitySensitivity);
    return p ? p->velocitySensitivity : 0.0f;
}

void UsfProg::setVolumeRange(float gainAtLowest, float gainAtHighest)
{
    volume = gainAtHighest;
    velocitySensitivity = gainAtLowest < gainAtHighest ? (gainAtHighest - gainAtLowest) / gainAtHighest : 0.0f;
    mark(kUsfVolume);
    mark(kUsfVelocitySensitivity);
}

void UsfProg::setAmpEnvelopeDepth(float depth)
{
    ampEnvelopeDepth = depth;
    mark(kUsfAmpEnvelopeDepth);
}

float UsfProg::getAmpEnvelopeDepth() const
{
    const UsfProg* p = nearest(kUsfAmpEnvelopeDepth);
    return p ? p->ampEnvelopeDepth : 1.0f;
}

void UsfProg::setAmpKeyScaling(int32_t centerKey, float amount)
{
    ampKeyCenter = centerKey, ampKeyAmount = amount;
    mark(kUsfAmpKeyScaling);
}

UsfGroup* UsfProg::groupWithId(int32_t id, int32_t voices)
{
    for (int32_t i = 0; i < getGroupCount(); ++i)
        if (getGroupAt(i)->getId() == id)
            return getGroupAt(i);
    UsfGroup* group = newGroup();
    group->setId(id);
    group->setVoices(voices);
    return group;
}

void UsfProg::setFilter(int32_t type, int32_t slope, float cutoff, float resonance, bool on)
{
    filterType = type, filterSlope = slope, filterCutoff = cutoff, filterResonance = resonance;
    filterOn = on ? 1 : 0;
    mark(kUsfFilter);
}

UsfFilter UsfProg::getFilter() const
{
    UsfFilter f;
    if (const UsfProg* p = nearest(kUsfFilter)) {
        f.type = p->filterType;
        f.slope = p->filterSlope;
        f.cutoff = p->filterCutoff;
        f.resonance = p->filterResonance;
        f.on = p->filterOn != 0;
    }
    return f;
}

void UsfProg::setFilterVelocity(float amount)
{
    filterVelocity = amount;
    mark(kUsfFilterVelocity);
}

float UsfProg::getFilterVelocity() const
{
    const UsfProg* p = nearest(kUsfFilterVelocity);
    return p ? p->filterVelocity : 0.0f;
}

void UsfProg::setFilterEnvelopeDepth(float depth)
{
    filterEnvelopeDepth = depth;
    mark(kUsfFilterEnvelopeDepth);
}

float UsfProg::getFilterEnvelopeDepth() const
{
    const UsfProg* p = nearest(kUsfFilterEnvelopeDepth);
    return p ? p->filterEnvelopeDepth : 0.0f;
}

void UsfProg::setPitchEnvelopeDepth(int32_t cents)
{
    pitchEnvelopeDepth = cents;
    mark(kUsfPitchEnvelopeDepth);
}

int32_t UsfProg::getPitchEnvelopeDepth() const
{
    const UsfProg* p = nearest(kUsfPitchEnvelopeDepth);
    return p ? p->pitchEnvelopeDepth : 0;
}

void UsfProg::setFilterKeyFollow(int32_t centerKey, float amount)
{
    filterKeyCenter = centerKey, filterKeyAmount = amount;
    mark(kUsfFilterKeyFollow);
}

int32_t UsfProg::getReleaseTrigger() const
{
    for (const UsfProg* p = this; p; p = p->getParentProg())
        if (p->releaseTrigger >= 0)
            return p->releaseTrigger;
    return 0;
}

void UsfProg::setGroup(UsfGroup* value)
{
    group = value;
    mark(kUsfGroup);
}

UsfGroup* UsfProg::getGroup() const
{
    const UsfProg* p = nearest(kUsfGroup);
    return p ? p->group : nullptr;
}
