// Reshaping of imported program trees before they are shown or converted.
#include <cstdio>
#include <vector>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfProg.h"
#include "sampler/import/UsfVoice.h"

// Unites the ranges of the leaf zones and sets the result on this group: zones at 36-47 and 48-60
// give 36-60. A range that is already set stays, and so does that of a node without children.
void UsfProg::fillKeyRange()
{
    if (sets(kUsfKeyRange) || !getFirstChild())
        return;
    // Starting inverted lets the first zone replace both ends.
    int32_t low = 127, high = 0;
    for (UsfProg* zone = nextLeaf(nullptr); zone; zone = nextLeaf(zone)) {
        int32_t l, h;
        zone->getKeyRange(l, h);
        low = l < low ? l : low;
        high = h > high ? h : high;
    }
    // The full range limits nothing, so setKeyRange is not called for it.
    if (low == 0 && high == 127)
        return;
    setKeyRange(low, high);
}

// Finds direct children whose ranges partly overlap, then fades the upper one in and the lower one
// out over the overlap. Ranges are collected first and fades written last, so no pair is compared
// against a half-updated child.
void UsfProg::computeFades(bool keys, int32_t maxIn, int32_t maxOut)
{
    struct Child
    {
        UsfProg* node;
        int32_t low, high, in = 0, out = 0;
    };
    std::vector<Child> children;
    for (UsfNode* c = getFirstChild(); c; c = c->getNext()) {
        auto* p = static_cast<UsfProg*>(c);
        int32_t low, high;
        if (keys)
            p->getKeyRange(low, high);
        else
            p->getVelocityRange(low, high);
        children.push_back({p, low, high});
    }
    // With j at 0-64 and i at 60-127 the overlap is 64 - 60 = 4; limits of 10 in and 3 out give i
    // a fade-in of 4 and j a fade-out of 3. Nested ranges, equal starts and ranges that share a
    // single value get none. Where a child overlaps several others, the pair compared last
    // decides.
    for (Child& i : children)
        for (Child& j : children)
            if (j.low < i.low && i.low < j.high && j.high < i.high) {
                const int32_t overlap = j.high - i.low;
                i.in = overlap < maxIn ? overlap : maxIn;
                j.out = overlap < maxOut ? overlap : maxOut;
            }
    // A child with no computed fade keeps the fades it had. One with either value gets both
    // written, the other as 0.
    for (Child& c : children)
        if (c.in || c.out) {
            if (keys)
                c.node->setKeyFade(c.in, c.out);
            else
                c.node->setVelocityFade(c.in, c.out);
        }
}

void UsfProg::computeKeyFades(int32_t maxIn, int32_t maxOut)
{
    computeFades(true, maxIn, maxOut);
}

void UsfProg::computeVelocityFades(int32_t maxIn, int32_t maxOut)
{
    computeFades(false, maxIn, maxOut);
}

// Copies the name, parameters, lists and voice, but neither the children nor the place in the
// tree.
void UsfProg::copyFrom(const UsfProg& other)
{
    // Copying onto itself would clear the lists and delete the voice before they could be read.
    if (&other == this)
        return;
    setName(other.getName());
    keyLow = other.keyLow, keyHigh = other.keyHigh;
    velocityLow = other.velocityLow, velocityHigh = other.velocityHigh;
    keyFadeIn = other.keyFadeIn, keyFadeOut = other.keyFadeOut;
    velocityFadeIn = other.velocityFadeIn, velocityFadeOut = other.velocityFadeOut;
    for (int i = 0; i < 4; ++i)
        controlFade[i] = other.controlFade[i];
    controlFadeSource = other.controlFadeSource;
    monoMode = other.monoMode;
    tuneCents = other.tuneCents;
    transpose = other.transpose;
    keyFollow = other.keyFollow;
    bendUp = other.bendUp, bendDown = other.bendDown;
    glideTime = other.glideTime;
    volume = other.volume;
    pan = other.pan;
    velocitySensitivity = other.velocitySensitivity;
    velocityPower = other.velocityPower;
    ampEnvelopeDepth = other.ampEnvelopeDepth;
    ampKeyCenter = other.ampKeyCenter, ampKeyAmount = other.ampKeyAmount;
    filterOn = other.filterOn, filterType = other.filterType, filterSlope = other.filterSlope;
    filterCutoff = other.filterCutoff, filterResonance = other.filterResonance;
    filterVelocity = other.filterVelocity, filterEnvelopeDepth = other.filterEnvelopeDepth;
    filterKeyCenter = other.filterKeyCenter, filterKeyAmount = other.filterKeyAmount;
    pitchEnvelopeDepth = other.pitchEnvelopeDepth;
    releaseTrigger = other.releaseTrigger;
    roundRobinClass = other.roundRobinClass;
    sourceGroup = other.sourceGroup;
    presentMask = other.presentMask;
    group = other.group;

    dimensions.clear();
    dimensions.appendCopies(other.dimensions);
    envelopes.clear();
    envelopes.appendCopies(other.envelopes);
    lfos.clear();
    lfos.appendCopies(other.lfos);
    modulations.clear();
    modulations.appendCopies(other.modulations);
    // The pointer is cleared so that getOrCreateVoice makes a new voice. If other has none, this
    // node ends up without one too.
    delete voice;
    voice = nullptr;
    if (other.voice)
        getOrCreateVoice()->copyFrom(*other.voice);
}

// Folds one ancestor into this zone. flatten calls it from the parent upwards, so where a value
// replaces, the topmost ancestor that sets it wins over the zone and the groups between.
void UsfProg::mergeParameters(const UsfProg& ancestor)
{
    int32_t low, high;
    ancestor.getKeyRange(low, high);
    // The ranges intersect: a zone at 40-80 under a group at 60-127 becomes 60-80. The range is
    // marked as set only when it is narrower than 0-127.
    keyLow = uint8_t(low > keyLow ? low : keyLow);
    keyHigh = uint8_t(high < keyHigh ? high : keyHigh);
    if (keyLow != 0 || keyHigh != 127)
        mark(kUsfKeyRange);
    ancestor.getVelocityRange(low, high);
    velocityLow = uint8_t(low > velocityLow ? low : velocityLow);
    velocityHigh = uint8_t(high < velocityHigh ? high : velocityHigh);
    if (velocityLow != 0 || velocityHigh != 127)
        mark(kUsfVelocityRange);

    // These values are taken only where the ancestor sets them; otherwise its defaults would
    // overwrite what the zone has.
    if (ancestor.sets(kUsfBendRange))
        bendUp = ancestor.bendUp, bendDown = ancestor.bendDown;
    if (ancestor.sets(kUsfPan))
        pan = ancestor.pan;
    if (ancestor.sets(kUsfKeyFollow))
        keyFollow = ancestor.keyFollow;
    if (ancestor.sets(kUsfTranspose))
        transpose = ancestor.transpose;
    if (ancestor.sets(kUsfVelocitySensitivity))
        velocitySensitivity = ancestor.velocitySensitivity;
    if (ancestor.sets(kUsfAmpEnvelopeDepth))
        ampEnvelopeDepth = ancestor.ampEnvelopeDepth;
    if (ancestor.sets(kUsfFilterVelocity))
        filterVelocity = ancestor.filterVelocity;
    if (ancestor.sets(kUsfFilterEnvelopeDepth))
        filterEnvelopeDepth = ancestor.filterEnvelopeDepth;
    if (ancestor.sets(kUsfPitchEnvelopeDepth))
        pitchEnvelopeDepth = ancestor.pitchEnvelopeDepth;
    if (ancestor.sets(kUsfMonoMode))
        monoMode = ancestor.monoMode;
    // The filter moves as one block: its velocity and envelope depths come along even if the
    // ancestor does not set those two by themselves.
    if (ancestor.sets(kUsfFilter)) {
        filterOn = ancestor.filterOn, filterType = ancestor.filterType, filterSlope = ancestor.filterSlope;
        filterCutoff = ancestor.filterCutoff, filterResonance = ancestor.filterResonance;
        filterVelocity = ancestor.filterVelocity, filterEnvelopeDepth = ancestor.filterEnvelopeDepth;
        filterKeyCenter = ancestor.filterKeyCenter, filterKeyAmount = ancestor.filterKeyAmount;
    }
    // Only the ancestor's own tune: flatten merges every ancestor in turn,
    // so adding each one's total would count the upper ones again.
    tuneCents += ancestor.tuneCents;
    // Volumes are factors: 0.5 under a group at 0.5 ends as 0.25.
    if (ancestor.sets(kUsfVolume))
        volume *= ancestor.volume;
    if (ancestor.group)
        group = ancestor.group;
    if (ancestor.releaseTrigger > 0)
        releaseTrigger = ancestor.releaseTrigger;
    if (ancestor.roundRobinClass > 0)
        roundRobinClass = ancestor.roundRobinClass;
    // The zone's own conditions stay in front of the ancestor's. groupByDimensions turns that
    // order into nesting, with the first condition outermost.
    dimensions.appendCopies(ancestor.dimensions);
    envelopes.appendCopies(ancestor.envelopes);
    lfos.appendCopies(ancestor.lfos);
    modulations.appendCopies(ancestor.modulations);
    presentMask |= ancestor.presentMask;
}

// Turns the tree below into a flat list of zones in their old order, each with the parameters of
// its groups merged in. This node's own parameters are not merged.
void UsfProg::flatten()
{
    if (!getFirstChild())
        return;
    // The subtree moves under a temporary root, so zones appended back to this node do not turn up
    // again in the walk. The loop ends only because appendChild takes the child out of this node's
    // list.
    UsfProg holder;
    while (UsfNode* child = getFirstChild())
        holder.appendChild(child);
    UsfProg* zone = holder.nextLeaf(nullptr);
    while (zone) {
        // The next leaf and the parent are read while the zone is still linked, since unlink cuts
        // the path to both.
        UsfProg* next = holder.nextLeaf(zone);
        UsfProg* ancestor = zone->getParentProg();
        zone->unlink();
        // A zone two groups deep merges the inner group, then the outer one; a zone directly under
        // holder merges none.
        for (; ancestor && ancestor != &holder; ancestor = ancestor->getParentProg())
            zone->mergeParameters(*ancestor);
        appendChild(zone);
        zone = next;
    }
}

// Splits a zone whose two samples cannot play as stereo into two neighbouring zones, the first
// sample panned hard left and the second hard right.
void UsfProg::splitStereoVoices()
{
    UsfProg* zone = getFirstChild() ? nextLeaf(nullptr) : nullptr;
    while (zone) {
        // Found before the insertion, so the walk passes over the new zone.
        UsfProg* next = nextLeaf(zone);
        UsfVoice* v = zone->voice;
        if (v && v->getSampleCount() == 2 && !v->isPlayableStereo()) {
            auto* right = new UsfProg();
            zone->insertAfter(right);
            // Copied while the voice still has both samples. The right voice then already holds
            // sample 1 when the left one lets it go, so the sample is not destroyed with its last
            // voice.
            right->copyFrom(*zone);
            v->removeSample(1);
            zone->setPan(-1.0f);
            right->voice->removeSample(0);
            right->setPan(1.0f);
        }
        zone = next;
    }
}

// Deletes leaves that have no voice or a voice without samples. Only the second case also removes
// the parent it empties, and only one level up.
void UsfProg::pruneEmpty()
{
    UsfProg* zone = getFirstChild() ? nextLeaf(nullptr) : nullptr;
    while (zone) {
        // Taken before any delete. It stays valid when the parent goes too, because a parent
        // emptied by this zone has no other leaf below it.
        UsfProg* next = nextLeaf(zone);
        if (zone != this) {
            if (!zone->voice) {
                delete zone;
            } else if (zone->voice->getSampleCount() == 0) {
                UsfProg* parent = zone->getParentProg();
                delete zone;
                if (parent && parent != this && !parent->getFirstChild())
                    delete parent;
            }
        }
        zone = next;
    }
}

// Nests the direct children in groups, one level per condition: a zone with mod wheel 0-63 and
// damper on ends under Modwheel[0:63], then Damper PedOn. Zones with the same leading conditions
// share those groups, and a zone without conditions returns directly below this node.
void UsfProg::groupByDimensions()
{
    if (!getFirstChild() || !hasDimensionsBelow())
        return;
    UsfNode* former = getFirstChild();
    firstChild = nullptr;
    while (former) {
        auto* zone = static_cast<UsfProg*>(former);
        // Read before the links are cleared, or the rest of the old list would be lost.
        former = former->next;
        zone->next = zone->previous = nullptr;
        std::vector<UsfDim> conditions;
        for (int32_t i = 0, n = zone->getDimensionCount(); i < n; ++i)
            conditions.push_back(*zone->getDimension(i));
        UsfProg* node = this;
        for (const UsfDim& dim : conditions) {
            UsfProg* match = nullptr;
            for (UsfNode* c = node->getFirstChild(); c && !match; c = c->getNext()) {
                // A group made here carries one condition. Zones already placed have had theirs
                // cleared, so they are not mistaken for a group.
                const UsfDim* first = static_cast<UsfProg*>(c)->getDimension(0);
                if (first && first->equals(dim))
                    match = static_cast<UsfProg*>(c);
            }
            if (!match) {
                char name[64];
                describeDimension(dim.source, dim.low, dim.high, name, sizeof name);
                match = node->newChild(name);
                match->addDimension(dim.source, dim.low, dim.high);
            }
            node = match;
        }
        node->appendChild(zone);
        // The groups now carry the conditions; left on the zone as well, they would be doubled by
        // a later flatten.
        zone->dimensions.clear();
    }
}

void UsfProg::describeDimension(int32_t source, int32_t low, int32_t high, char* text, int32_t size)
{
    if (!text || size <= 0)
        return;
    char a[16], b[16];
    switch (source) {
    case kUsfSourceModWheel: std::snprintf(text, size_t(size), "Modwheel[%d:%d]", low, high); break;
    case kUsfSourceBreath: std::snprintf(text, size_t(size), "Breath[%d:%d]", low, high); break;
    case kUsfSourceFoot: std::snprintf(text, size_t(size), "Foot[%d:%d]", low, high); break;
    // For the damper and note-off sources only low counts: nonzero means on.
    case kUsfSourceDamper: std::snprintf(text, size_t(size), "%s", low ? "Damper PedOn" : "Damper PedOff"); break;
    case kUsfSourceNoteOff: std::snprintf(text, size_t(size), "%s", low ? "NoteOff" : "NoteOn"); break;
    case kUsfSourceKeySwitch:
        UsfImportAdv::getNoteName(low, a);
        // A single key gets one name. A range needs two buffers, as both names are read in the
        // same call.
        if (high != low)
            std::snprintf(text, size_t(size), "Keyswitch %s-%s", a, UsfImportAdv::getNoteName(high, b));
        else
            std::snprintf(text, size_t(size), "Keyswitch %s", a);
        break;
    default: std::snprintf(text, size_t(size), "%d[%d:%d]", source, low, high); break;
    }
}
