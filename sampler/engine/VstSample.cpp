/*
 * Holds the settings of one sample zone and turns edits into the compact derived values that
 * starting notes and playing voices read. Setters store the raw fields; updateActiveRoutings then
 * packs the complete modulation rows, and updateModulationState derives the usage bits, filter
 * switches and render mode. Related fields change under an EditScope on modEdits or paramEdits,
 * and readers such as routesNow and noteSettingsNow copy them through readGroup on the same
 * object, so a note does not mix two edits. Copying and duplicating a zone go through its own
 * write and read.
 */
#include "sampler/engine/VstSample.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "sampler/engine/SharedFields.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/XFadeEnvelope.h"

namespace {

constexpr int32_t kShaperHalf = 2048;

// The two halves of the waveshaper's curve, built once per process.
struct ShaperCurves
{
    float a[kShaperHalf];
    float b[kShaperHalf];

    // g works out as 10 * base^3.3, so a[k] is 1 - (1 - k/2048)^3.3 and b[k] is the average of
    // that and the straight line. Both start at 0; at k = 1024, a is about 0.899 and b about
    // 0.699.
    ShaperCurves()
    {
        for (int32_t k = 0; k < kShaperHalf; ++k) {
            const double base = double(kShaperHalf - k) / kShaperHalf;
            // Below 0.001, which is the last two entries, the term counts as 0 and a[k] ends at
            // exactly 1.
            const double g = base < 0.001 ? 0.0 : base * std::pow(10.0, std::log(base) + 1.0);
            const double curveA = 1.0 - 0.1 * g;
            a[k] = float(curveA);
            b[k] = float((double(k) / kShaperHalf + double(a[k])) / 2.0);
        }
    }
};

const ShaperCurves& shaperCurves()
{
    // The first call builds the tables, and the language keeps two threads from doing so at once.
    static const ShaperCurves curves;
    return curves;
}

} // namespace

// ---- VstSampleParameters ----

VstSampleParameters::VstSampleParameters()
{
    for (VstSampleLoop& loop : loops)
        loop.clear();
    flags = 0;
    name[0] = 0;
    modValue[0] = 0.5833333f;
    for (int32_t i = 1; i < 12; ++i)
        modValue[i] = 0.5f;
    for (int32_t i = 0; i < 12; ++i) {
        modValueLow[i] = 0.0f;
        modValueHigh[i] = 1.0f;
        // A 0 in any of the three makes updateActiveRoutings skip the row.
        routeSource[i] = routeAmount[i] = routeTarget[i] = 0;
    }
    static const uint8_t shapes[9] = {0, 1, 0, 1, 0, 0, 1, 0, 1};
    for (int32_t i = 0; i < 9; ++i) {
        directMod[i].offset = 0.5f;
        directMod[i].range = 1.0f;
        directModShape[i] = shapes[i];
    }
    static const uint8_t controllers[4] = {7, 10, 74, 71};
    for (int32_t i = 0; i < 4; ++i) {
        controllerModOffset[i] = 0.5f;
        controllerModRange[i] = 1.0f;
        controllerModShape[i] = 0;
        controllerNumber[i] = controllers[i];
    }
    static const uint8_t triggerControllers[3] = {1, 2, 11};
    for (int32_t i = 0; i < 3; ++i) {
        triggerLow[i] = 0.0f;
        triggerHigh[i] = 1.0f;
        triggerController[i] = triggerControllers[i];
        triggerBoolean[i] = 0;
    }
    triggerCondition[0] = 1;
    triggerCondition[1] = triggerCondition[2] = triggerCondition[3] = 0;
}

VstSampleParameters::~VstSampleParameters()
{
    // Each of the 13 curves owns an XFadeEnvelope and a table buffer rendered from it; either may
    // be null.
    for (int32_t i = 0; i < 13; ++i) {
        dropModTable(i);
        delete modCurve[i];
        modCurve[i] = nullptr;
    }
}

// Unpublishes the table and frees its buffer at once, where setModulationCurveTable only
// unpublishes. Call it when no note can still be reading the table.
void VstSampleParameters::dropModTable(int32_t index)
{
    if (index < 0 || index > 12)
        return;
    storeShared(modTable[index], nullptr);
    if (modTableBuffer[index])
        SampleMemory::instance().freeByteBuffer(modTableBuffer[index]);
    modTableBuffer[index] = nullptr;
}

// Recomputes the outputGain that noteSettingsNow hands to notes, so it has to run after a change
// of dcaAmount, volume or boost36. A boost of 0.5 multiplies the gain by 33 and a boost of 1 by
// 65, about 36 dB; 0 or less leaves it alone.
void VstSampleParameters::gainUpdate()
{
    float gain = float(loadShared(dcaAmount) * loadShared(volume));
    if (const float boost = loadShared(boost36); boost > 0.0f)
        gain *= 64.0f * boost + 1.0f;
    storeShared(outputGain, gain);
}

// ---- VstSample ----

VstSample::VstSample(VstSamplesPool* ownerPool, double rate, int32_t size) : engineRate(rate), blockSize(size)
{
    state = 0;
    pool = ownerPool;
    // The result is not needed here: the call makes sure the shared curves exist before setFatness
    // uses them.
    shaperCurves();
    audioFile = nullptr;
    // These allocations give null when memory is short, so the code below tests the pointers
    // before use.
    filterEnvelope = new (std::nothrow) MultiPointEnvelope(MultiPointEnvelope::kMaxPoints);
    ampEnvelope = new (std::nothrow) MultiPointEnvelope(MultiPointEnvelope::kMaxPoints);
    stepEnvelope = new (std::nothrow) StepEnvelope(16, StepEnvelope::kModeAbsolute | StepEnvelope::kModeSync);
    editEnvelope = nullptr;
    editEnvelopeIsAmp = 1;
    sendLevels = new (std::nothrow) float[4]{0.0f, 0.0f, 0.0f, 0.0f};
    flags = kControllerInRelease;
    // Rows 0 and 1 get a source and an amount but keep target 0, so neither is active until a
    // target is chosen. Amount 22 takes its level from modValue[0].
    routeSource[0] = 4;
    updateActiveRoutings();
    updateModulationState();
    routeAmount[0] = 22;
    updateActiveRoutings();
    updateModulationState();
    routeSource[1] = 5;
    updateActiveRoutings();
    updateModulationState();
    routeAmount[1] = 1;
    updateActiveRoutings();
    updateModulationState();
    directMod[7].range = 0.05f;
    setSampleRate(rate);
    // Before any note read them, the groups the voices fall back on are the new zone's.
    routesNow();
    for (int32_t curve = 0; curve < 13; ++curve)
        shapingNow(curve);
    for (int32_t slot = 0; slot < 12; ++slot)
        amountNow(slot);
    noteSettingsNow();
}

VstSample::~VstSample()
{
    giveFileBack();
    delete filterEnvelope;
    delete ampEnvelope;
    delete editEnvelope;
    delete stepEnvelope;
    filterEnvelope = ampEnvelope = editEnvelope = nullptr;
    stepEnvelope = nullptr;
    delete[] sendLevels;
    sendLevels = nullptr;
    if (shaperTable)
        SampleMemory::instance().freeSampleBuffer(shaperTable);
    shaperTable = nullptr;
    // The path goes back through the pool when there is one; otherwise the zone drops its
    // reference itself.
    if (path) {
        if (pool)
            pool->releasePath(path);
        else
            path->removeReference();
        path = nullptr;
    }
}

// Null leaves the name alone, and longer text is cut to 63 bytes. strncpy writes no terminator
// when it cuts, hence the explicit one.
void VstSample::setName(const char* text)
{
    if (!text)
        return;
    std::strncpy(name, text, 63);
    name[63] = 0;
}

// The buffer must take the name and its terminator, up to 64 bytes after setName.
void VstSample::getName(char* buffer) const
{
    if (buffer)
        std::memcpy(buffer, name, std::strlen(name) + 1);
}

// A high bound below its low bound is raised to it, so 60..50 becomes 60..60. Bounds are stored
// without a 0..127 check, so callers pass them in range.
void VstSample::setRanges(const Ranges& ranges, int32_t root)
{
    // Notes starting meanwhile read the root key with the tuning.
    EditScope edit(paramEdits);
    // -1 leaves the root key: the layout tools change ranges, not tuning.
    if (root >= 0 && rootKey >= 0)
        storeShared(rootKey, root);
    // The old keys are kept for comparison, so rangeNotice runs only when the key range really
    // changed, with the new keys already stored. A change of velocities alone does not call it.
    const int32_t oldLow = keyLow, oldHigh = keyHigh;
    storeShared(keyLow, ranges.keyLow);
    storeShared(keyHigh, ranges.keyHigh > ranges.keyLow ? ranges.keyHigh : ranges.keyLow);
    if (oldLow != keyLow || oldHigh != keyHigh)
        rangeNotice();
    storeShared(velocityLow, ranges.velocityLow);
    storeShared(velocityHigh, ranges.velocityHigh > ranges.velocityLow ? ranges.velocityHigh : ranges.velocityLow);
}

// Shifts the key range without changing its width. At the top it stops at 127: moving 40..52 to
// 120 gives 115..127. A negative low is ignored.
void VstSample::moveKeyRange(int32_t low)
{
    if (low < 0)
        return;
    const int32_t width = keyHigh - keyLow;
    if (low + width >= 128)
        low = 127 - width;
    storeShared(keyLow, low);
    storeShared(keyHigh, low + width);
}

// A fade counts when its low is strictly below its high, so 0/0 means none. The key fade is also
// left out while triggerCondition[0] is 3, so this has to run again when that condition changes.
void VstSample::updateCrossfadeState()
{
    const bool keyFade = keyFadeLow < keyFadeHigh && triggerCondition[0] != 3;
    const bool velocityFade = velocityFadeLow < velocityFadeHigh;
    setStateBit(kStateCrossfade, keyFade || velocityFade);
}

// Clips the fade to the zone's keys: in a zone of 40..60, a fade of 30..50 becomes 40..50. A
// request beyond the zone, such as 70..80, is stored as 70..60, which updateCrossfadeState reads
// as no fade. The clip uses the key range of this moment, so set that range first.
void VstSample::setKeyCrossfadeRange(int32_t low, int32_t high)
{
    if (low >= high) {
        keyFadeLow = keyFadeHigh = 0;
    } else {
        const int32_t lo = low > keyLow ? low : keyLow;
        const int32_t hi = high < keyHigh ? high : keyHigh;
        keyFadeLow = uint8_t(lo < 0 ? 0 : lo > 255 ? 255 : lo);
        keyFadeHigh = uint8_t(hi < 0 ? 0 : hi > 255 ? 255 : hi);
    }
    updateCrossfadeState();
}

// Clips like the key fade but against the velocity range; low >= high clears the fade to 0/0.
void VstSample::setVelocityCrossfadeRange(int32_t low, int32_t high)
{
    if (low >= high) {
        velocityFadeLow = velocityFadeHigh = 0;
    } else {
        const int32_t lo = low > velocityLow ? low : velocityLow;
        const int32_t hi = high < velocityHigh ? high : velocityHigh;
        velocityFadeLow = uint8_t(lo < 0 ? 0 : lo > 255 ? 255 : lo);
        velocityFadeHigh = uint8_t(hi < 0 ? 0 : hi > 255 ? 255 : hi);
    }
    updateCrossfadeState();
}

// Bounds are inclusive and both dimensions must meet: keys 40..60 and 60..72 overlap at 60,
// provided the velocity ranges share a value too.
bool VstSample::overlaps(const VstSample* other) const
{
    if (!other)
        return false;
    const int32_t lowKey = keyLow > other->keyLow ? keyLow : other->keyLow;
    const int32_t highKey = keyHigh < other->keyHigh ? keyHigh : other->keyHigh;
    const int32_t lowVelocity = velocityLow > other->velocityLow ? velocityLow : other->velocityLow;
    const int32_t highVelocity = velocityHigh < other->velocityHigh ? velocityHigh : other->velocityHigh;
    return lowKey <= highKey && lowVelocity <= highVelocity;
}

// True when the selection changed, not when it is on.
bool VstSample::setSelected(bool on)
{
    const bool was = (flags & kSelected) != 0;
    setFlag(kSelected, on);
    return was != on;
}

void VstSample::setFlag(uint32_t bit, bool on)
{
    storeFlag(bit, on);
}

// This reads and then writes `state` in separate steps, so two threads must not change it at the
// same time.
void VstSample::setStateBit(uint32_t bit, bool on)
{
    state = on ? state | bit : state & ~bit;
}

// A level above 0 raises usage bit 0x800, so the derived state is recomputed afterwards.
void VstSample::setSendLevel(int32_t index, float level)
{
    if (index >= 0 && index < 4 && sendLevels)
        sendLevels[index] = level;
    updateModulationState();
}

// Switching on clears usage bits 0x1 and 0x2 directly. Switching off cannot know which of them
// were set, so updateModulationState derives them from the routes again; it tests kStateLfoBypass,
// so that bit must be cleared before the call.
void VstSample::setLfoBypass(bool on)
{
    if (on) {
        state |= kStateLfoBypass;
        storeShared(lfoBypass, 1);
        usage &= ~0x3u;
        storeShared(usageCopy, usage);
    } else {
        state &= ~kStateLfoBypass;
        storeShared(lfoBypass, 0);
        updateModulationState();
    }
}

void VstSample::setFatness(float amount)
{
    if (double(amount) > 0.001) {
        // Playing voices read the table while a change rewrites it: each
        // entry is stored whole, and a new table is published only once filled.
        float* table = shaperTable;
        if (!table) {
            table = SampleMemory::instance().allocSampleBuffer(2 * kShaperHalf);
            // Without memory the previous fatness and usage bits stay in force.
            if (!table)
                return;
        }
        const auto put = [table](int32_t at, double value) {
            std::atomic_ref<float>(table[at]).store(float(value), std::memory_order_relaxed);
        };
        const ShaperCurves& curves = shaperCurves();
        // Entry 2048 + k holds the positive half and 2047 - k the negative half, each a blend of
        // its curve and the straight line. With amount 1 and k = 1024, entry 3072 is about 0.699
        // and entry 1023 about -0.899.
        for (int32_t k = 0; k < kShaperHalf; ++k) {
            const double linear = double(k) / kShaperHalf;
            put(kShaperHalf + k, amount * curves.b[k] + (1.0 - amount) * linear);
            put(kShaperHalf - 1 - k, -(amount * curves.a[k] + (1.0 - amount) * linear));
        }
        if (!shaperTable)
            storeShared(shaperTable, table);
        usage |= 0x10;
    } else {
        // Only the usage bit goes. The table stays allocated, since a playing voice may still be
        // reading it, and the next higher amount refills it.
        usage &= ~0x10u;
    }
    storeShared(fatness, amount);
    storeShared(usageCopy, usage);
}

// The choice, the packed routes and the usage bits are updated inside one scope.
// updateActiveRoutings opens another EditScope on the same object, so these scopes must be able to
// nest.
void VstSample::setModSource(int32_t row, int32_t n)
{
    if (row < 0 || row > 11 || n < 0 || n >= kSourceCount)
        return;
    EditScope edit(modEdits);
    storeShared(routeSource[row], uint8_t(n));
    updateActiveRoutings();
    updateModulationState();
}

void VstSample::setModAmount(int32_t row, int32_t n)
{
    if (row < 0 || row > 11 || n < 0 || n >= kSourceCount)
        return;
    EditScope edit(modEdits);
    storeShared(routeAmount[row], uint8_t(n));
    updateActiveRoutings();
    updateModulationState();
}

void VstSample::setModTarget(int32_t row, int32_t n)
{
    if (row < 0 || row > 11 || n < 0 || n >= kTargetCount)
        return;
    EditScope edit(modEdits);
    storeShared(routeTarget[row], uint8_t(n));
    updateActiveRoutings();
    updateModulationState();
}

void VstSample::setRouting(int32_t row, int32_t source, float sourceValue, int32_t amount, float amountValue,
                           int32_t target)
{
    if (row < 0 || row > 11)
        return;
    // A starting note takes the row before or after, never half of it.
    EditScope edit(modEdits);
    // The order matters: setSourceValue and setAmountValue find their slot through the row's
    // current source and amount, so each number has to be stored before its value.
    setModSource(row, source);
    setSourceValue(row, sourceValue);
    setModAmount(row, amount);
    setAmountValue(row, amountValue);
    setModTarget(row, target);
}

// Sources 22..33 name the 12 modValue slots, so source 25 reads modValue[3]. Other sources have no
// stored value and give 0.
float VstSample::getSourceValue(int32_t row) const
{
    if (row < 0 || row > 11 || routeSource[row] < 22 || routeSource[row] > 33)
        return 0.0f;
    return modValue[routeSource[row] - 22];
}

float VstSample::getAmountValue(int32_t row) const
{
    if (row < 0 || row > 11 || routeAmount[row] < 22 || routeAmount[row] > 33)
        return 0.0f;
    return modValue[routeAmount[row] - 22];
}

// Writes the slot, not the row: another row that names the same number, as source or as amount,
// changes with it. Nothing is stored when the row's source is outside 22..33.
void VstSample::setSourceValue(int32_t row, float value)
{
    if (row >= 0 && row <= 11 && routeSource[row] >= 22 && routeSource[row] <= 33) {
        EditScope edit(modEdits);
        storeShared(modValue[routeSource[row] - 22], value);
    }
}

void VstSample::setAmountValue(int32_t row, float value)
{
    if (row >= 0 && row <= 11 && routeAmount[row] >= 22 && routeAmount[row] <= 33) {
        EditScope edit(modEdits);
        storeShared(modValue[routeAmount[row] - 22], value);
    }
}

// The zone keeps ownership of the curve. Null means a bad index, a curve not made yet when
// `create` is false, or no memory.
XFadeEnvelope* VstSample::getModulationCurve(int32_t index, bool create)
{
    if (index < 0 || index > 12)
        return nullptr;
    if (!modCurve[index] && create)
        modCurve[index] = new (std::nothrow) XFadeEnvelope(4);
    return modCurve[index];
}

// The table is a snapshot of the curve, so enable it again after editing the curve. False means a
// bad index, no curve or no memory.
bool VstSample::setModulationCurveTable(int32_t index, bool enable)
{
    if (index < 0 || index > 12 || !modCurve[index])
        return false;
    // The table goes with the source's shaping (a function chosen in its place).
    EditScope edit(modEdits);
    if (!enable) {
        // Only unpublished: a note starting now may still read the buffer.
        storeShared(modTable[index], nullptr);
        return true;
    }
    // The buffer outlives a disabled table and is reused here.
    uint16_t*& buffer = modTableBuffer[index];
    if (!buffer) {
        buffer = static_cast<uint16_t*>(SampleMemory::instance().allocByteBuffer(kModTableEntries * 2));
        if (!buffer)
            return false;
        for (int32_t i = 0; i < kModTableEntries; ++i)
            storeShared(buffer[i], 0);
    }
    // Rendered aside and then copied entry by entry, because a note may be reading the buffer
    // while it is refilled.
    uint16_t rendered[kModTableEntries] = {};
    modCurve[index]->renderTable16(rendered);
    for (int32_t i = 0; i < kModTableEntries; ++i)
        storeShared(buffer[i], rendered[i]);
    storeShared(modTable[index], buffer);
    return true;
}

bool VstSample::getVoiceGroupLimit(int32_t& limit) const
{
    limit = 0;
    if (!owner)
        return false;
    PatchTreeNode* program = owner->getProgram();
    return program && program->getVoiceLimit(loadShared(voiceGroup), limit);
}

// 0 stands both for no limit and for a limit of 0; getVoiceGroupLimit tells them apart by its
// return value.
int32_t VstSample::getVoiceLimit() const
{
    int32_t limit = 0;
    return getVoiceGroupLimit(limit) ? limit : 0;
}

MultiPointEnvelope* VstSample::getEditEnvelope()
{
    if (!editEnvelope)
        editEnvelope = new (std::nothrow) MultiPointEnvelope(MultiPointEnvelope::kMaxPoints);
    return editEnvelope;
}

// Overwrites the edit envelope with the chosen one, so edits still held only in it are lost.
void VstSample::setEditEnvelopeSource(bool amp)
{
    MultiPointEnvelope* target = getEditEnvelope();
    const MultiPointEnvelope* source = amp ? ampEnvelope : filterEnvelope;
    if (target && source)
        *target = *source;
    editEnvelopeIsAmp = amp ? 1 : 0;
}

void VstSample::setSampleRate(double rate)
{
    engineRate = rate;
    // A 44100 Hz file in a 48000 Hz engine gives 0.91875. If either rate is not positive the ratio
    // is 1.
    const double fileRate = openFileSampleRate();
    // Playing voices read the ratio every block.
    const double ratio = fileRate > 0.0 && rate > 0.0 ? fileRate / rate : 1.0;
    if (ratio != rateRatio)
        storeShared(rateRatio, ratio);
}

// Packs the rows that have a source, an amount and a target to the front of the active tables, in
// row order, so a voice need not skip unused rows. If only rows 0 and 3 are complete, they become
// routes 0 and 1 and the count is 2.
void VstSample::updateActiveRoutings()
{
    EditScope edit(modEdits);
    int32_t routes = 0, amounts = 0;
    for (int32_t row = 0; row < 12; ++row) {
        const uint8_t source = routeSource[row], amount = routeAmount[row], target = routeTarget[row];
        if (!source || !amount || !target)
            continue;
        storeShared(activeSource[routes], source);
        storeShared(activeAmount[routes], amount);
        storeShared(activeTarget[routes], target);
        ++routes;
        // A row can add two entries, one for its source and one for its amount, so 12 rows need up
        // to 24. A slot used twice is listed twice.
        if (source >= 22 && source <= 33)
            storeShared(activeAmountIndex[amounts++], uint8_t(source - 22));
        if (amount >= 22 && amount <= 33)
            storeShared(activeAmountIndex[amounts++], uint8_t(amount - 22));
    }
    storeShared(activeRouteCount, routes);
    storeShared(activeAmountCount, amounts);
}

// Copies the tables whole. Entries past `count` and `amountCount` may be left over from earlier
// routes and must not be used.
ZoneRoutes VstSample::routesNow() const
{
    return readGroup(modEdits, routesTaken, [this] {
        ZoneRoutes r;
        // Counts and indexes as stored; the voice keeps them inside its tables.
        r.count = loadShared(activeRouteCount);
        r.amountCount = loadShared(activeAmountCount);
        for (int32_t i = 0; i < 12; ++i) {
            r.source[i] = loadShared(activeSource[i]);
            r.amount[i] = loadShared(activeAmount[i]);
            r.target[i] = loadShared(activeTarget[i]);
        }
        for (int32_t i = 0; i < 24; ++i)
            r.amountIndex[i] = loadShared(activeAmountIndex[i]);
        return r;
    });
}

ModShaping VstSampleParameters::shapingNow(int32_t curve) const
{
    if (curve < 0 || curve > 12)
        return {};
    return readGroup(modEdits, shapingTaken[curve], [this, curve] {
        // The table goes by curve index, even where the other fields go by a reordered row.
        const uint16_t* table = loadShared(modTable[curve]);
        if (curve >= kCurveNote) {
            // The direct rows list the note-off velocity fifth; its curve is the last.
            static constexpr int32_t kDirectRow[9] = {0, 1, 2, 3, 5, 6, 7, 8, 4};
            // For example, kCurveNote + 4 takes row 5, and kCurveNote + 8 takes row 4.
            const int32_t d = kDirectRow[curve - kCurveNote];
            return ModShaping{loadShared(directMod[d].offset), loadShared(directMod[d].range),
                              loadShared(directModShape[d]), 0, table};
        }
        const int32_t k = curve - kCurveController1;
        return ModShaping{loadShared(controllerModOffset[k]), loadShared(controllerModRange[k]),
                          loadShared(controllerModShape[k]), loadShared(controllerNumber[k]), table};
    });
}

// Reads field by field; the readGroup in noteSettingsNow is what makes the values belong together.
ZonePitchSettings ZonePitchSettings::of(const VstSampleParameters& zone)
{
    ZonePitchSettings settings;
    settings.noTranspose = (zone.flagsNow() & VstSampleParameters::kNoTranspose) != 0;
    settings.rootKey = loadShared(zone.rootKey);
    // Fine tuning of 0..1 becomes -1..1 and is added to the coarse steps, then divided by 12 into
    // octaves: fine 0.75 and coarse 7 give 7.5 / 12 = 0.625. An octave setting of 5 means no
    // shift.
    settings.fineAndCoarse = ((double(loadShared(zone.tuneFine)) - 0.5) * 2.0 + loadShared(zone.tuneCoarse)) / 12.0;
    settings.octaveShift = loadShared(zone.octave) - 5;
    return settings;
}

ZoneFilterSettings ZoneFilterSettings::of(const VstSampleParameters& zone)
{
    ZoneFilterSettings settings;
    settings.cutoff = loadShared(zone.cutoff);
    settings.resonance = loadShared(zone.resonance);
    settings.dcfVelocity = loadShared(zone.dcfVelocity);
    settings.filterType = loadShared(zone.filterType);
    return settings;
}

// Read under paramEdits, while routes, shaping and amounts are read under modEdits, so each group
// is consistent in itself but not with the other.
ZoneNoteSettings VstSampleParameters::noteSettingsNow() const
{
    return readGroup(paramEdits, noteTaken, [this] {
        ZoneNoteSettings n;
        n.pitch = ZonePitchSettings::of(*this);
        n.filter = ZoneFilterSettings::of(*this);
        n.pan = loadShared(pan);
        n.spread = loadShared(spread);
        n.velocityAmount = loadShared(velocityAmount);
        n.outputGain = loadShared(outputGain);
        n.glide = loadShared(glide);
        n.filterSlope = loadShared(filterSlope);
        n.lfo1Delay = loadShared(lfo1Delay);
        n.lfo2Delay = loadShared(lfo2Delay);
        n.filterVendor = loadShared(filterVendor);
        n.lfo1Waveform = loadShared(lfo1Waveform);
        n.lfo2Waveform = loadShared(lfo2Waveform);
        return n;
    });
}

// The slot is a route's source or amount number less 22, as activeAmountIndex lists it.
ModAmount VstSampleParameters::amountNow(int32_t slot) const
{
    if (slot < 0 || slot > 11)
        return {};
    return readGroup(modEdits, amountTaken[slot], [this, slot] {
        return ModAmount{loadShared(modValue[slot]), loadShared(modValueLow[slot]), loadShared(modValueHigh[slot])};
    });
}

// Derives everything from the current fields, so it has to run again after a change of the flags,
// routes, glide, fatness, dcfAmount, send levels, filter type settings or loaded file. For routes,
// call updateActiveRoutings as well, since this method does not pack them.
void VstSample::updateModulationState()
{
    // A note may start meanwhile: each switch is stored once, in its final state.
    uint8_t modulated = 0;
    storeShared(ampEnvelopeOn, (flags & kAmpEnvelopeBypass) ? 0 : 1);
    uint32_t u = 0;
    // A row counts here as soon as it has a target, even with source or amount 0, unlike in
    // updateActiveRoutings.
    for (int32_t row = 0; row < 12; ++row) {
        const uint8_t target = routeTarget[row];
        if (!target)
            continue;
        if (target == 5)
            u |= 0x8;
        else if (target == 19)
            u |= 0x100;
        else if (target == 20)
            u |= 0x200;
        else if (target == 21)
            u |= 0x400;
        for (const uint8_t source : {routeSource[row], routeAmount[row]}) {
            if (source == 12)
                modulated = 1;
            else if (source == 1)
                u |= 0x1;
            else if (source == 2)
                u |= 0x2;
            else if (source == 17)
                u |= 0x4;
            else if (source == 34)
                u |= 0x80;
        }
    }
    // 0x48 is 0x40 together with the 0x8 that target 5 also sets.
    if (glide >= 1e-5f)
        u |= 0x48;
    if (double(fatness) > 0.001)
        u |= 0x10;
    // The envelope bypass overrides any route from 12. Otherwise, with the filter on, a dcfAmount
    // more than 0.005 away from the centre 0.5 is enough: 0.6 gives 1, and 0.5 gives 0.
    if (flags & kFilterEnvelopeBypass)
        modulated = 0;
    else if (!modulated && !(flags & kFilterBypass))
        modulated = (dcfAmount < 0.495f || dcfAmount > 0.505f) ? 1 : 0;
    storeShared(filterModulated, modulated);
    // Stored before the tests of filterOn below, which need the new value.
    storeShared(filterOn, (flags & kFilterBypass) ? 0 : 1);
    if (filterOn)
        u |= 0x20;
    if (sendLevels) {
        for (int32_t i = 0; i < 4; ++i)
            if (sendLevels[i] > 0.0f)
                u |= 0x800;
    }
    // This has to follow the loop, where sources 1 and 2 may have set these bits again.
    if (state & kStateLfoBypass)
        u &= ~0x3u;
    usage = u;
    storeShared(usageCopy, u);

    // With no file loaded the mode is 0, the same as for a mono file with the filter off.
    const int32_t channels = loaded ? openFileChannelCount() : 0;
    if (channels <= 0) {
        storeShared(renderMode, 0);
        return;
    }
    const bool ladder = filterVendor == 0 && filterSlope >= 0.5f;
    const bool object = filterVendor == 1;
    const int32_t column = !filterOn ? 0 : ladder ? 2 : object ? 3 : 1;
    // Rows are mono, stereo and more channels; columns are filter off, plain, ladder and object. A
    // stereo file with the filter on, vendor 0 and slope 0.7 gets mode 5. The last column is
    // numbered 11, 10, 9, so the mode cannot be computed from row and column by a simple step.
    static const int32_t modes[3][4] = {{0, 1, 2, 11}, {3, 4, 5, 10}, {6, 7, 8, 9}};
    const int32_t rowIndex = channels == 1 ? 0 : channels == 2 ? 1 : 2;
    storeShared(renderMode, modes[rowIndex][column]);
}

// Goes through the stream, so what is copied is what write stores and read accepts under
// `settingsOnly`. The stream must be rewound between the two.
void VstSample::copySettingsFrom(VstSample* source, bool settingsOnly)
{
    if (!source)
        return;
    VstMemoryStream stream;
    source->write(stream);
    stream.rewind();
    read(stream, settingsOnly);
}

// The copy is made by the pool, so a zone without one cannot be duplicated and gives null. The
// full contents are read back, not just the settings.
VstSample* VstSample::duplicate()
{
    if (!pool)
        return nullptr;
    VstSample* copy = pool->newSample(nullptr);
    if (!copy)
        return nullptr;
    VstMemoryStream stream;
    write(stream);
    stream.rewind();
    copy->read(stream, false);
    return copy;
}
