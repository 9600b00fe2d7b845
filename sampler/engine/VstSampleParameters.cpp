// The zone's settings as numbered parameters: values, names, labels,
// display texts and typed text.
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "platform/Text.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/PitchTable.h"

namespace {

// Texts go into caller buffers of at least this size.
constexpr std::size_t kTextBytes = 32;

void put(char* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put(char* text, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    platform::formatTextV(text, kTextBytes, format, args);
    va_end(args);
}

const char* const kWaveforms[10] = {"Sine",     "Triangle", "Pulse",       "Sawtooth", "SawPulse",
                                    "Pulse15",  "Pulse30",  "SineComplex", "Log Pos",  "Log Neg"};
const char* const kSyncValues[14] = {"1/32", "1/16 T", "1/16", "1/8 T", "1/16 *", "1/8", "1/4 T",
                                     "1/8 *", "1/4",   "1/2 T", "1/4 *", "1/2",    "3/4", "1"};
const char* const kShapes[10] = {"Linear", "Pos Log", "Neg Log",  "Sine",     "Triangle",
                                 "Pulse",  "Pulse 25", "Pulse 15", "Pulse 30", "Sine Complex"};
const char* const kBooleans[3] = {"AND", "OR ", "AND NOT"};
const char* const kDirectNames[9] = {"Note", "Note2", "Velo", "Velo2", "VelocityOff", "Pitch", "Pitch2", "Mod", "Mod2"};

// The direct modulation entries of the groups at 170..193, in index order.
constexpr int32_t kDirectGroupEntries[8] = {0, 1, 2, 3, 5, 6, 7, 8};

struct Row
{
    const char* name;
    const char* label;
};

// Names and labels of indexes 0..31 one by one.
const Row kFirstRows[32] = {
    {"Volume", "Amount"},       {"Pan", "Pan"},
    {"DCA Amount", "Amount"},   {"Velocity Amount", "Amount"},
    {"Spread", "Amount"},       {"Output", "Output"},
    {"DCA Bypass", "State"},    {"Cutoff", "Amount"},
    {"Resonance", "Amount"},    {"DCF Amount", "Amount"},
    {"DCF Velocity", "Amount"}, {"Filter Type", "Type"},
    {"Filter dB", "Range"},     {"DCF Bypass", "State"},
    {"Fatness", "Amount"},      {"Octave", "Octave"},
    {"Tune Coarse", "Semi"},    {"Tune Fine", "Cents"},
    {"Glide", "Amount"},        {"Root Key", "Midi"},
    {"Voice Group", "Group"},   {"Voices", "Voices"},
    {"No Transpose", "State"},  {"Raw Play", "State"},
    {"Lfo1 Frequency", "Hertz"}, {"Lfo1 Delay", "Amount"},
    {"Lfo1 Sync", "State"},     {"Lfo1 Waveform", "Index"},
    {"Lfo2 Frequency", "Hertz"}, {"Lfo2 Delay", "Amount"},
    {"Lfo2 Sync", "State"},     {"Lfo2 Waveform", "Index"},
};

// trunc of a value that may come from a file: NaN and huge values stay in range.
int32_t truncInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

bool isDuration(int32_t index)
{
    return (index >= 138 && index <= 145) || (index >= 154 && index <= 161) || index == 240 || index == 242;
}

bool isLevel(int32_t index)
{
    return (index >= 146 && index <= 153) || (index >= 162 && index <= 169) || index == 239 || index == 241;
}

bool hasNoParameter(int32_t index)
{
    return index < 0 || index >= VstSampleParameters::kParameterCount || index == 210 || index == 238;
}

float switchValue(uint32_t word, uint32_t bit)
{
    return (word & bit) ? 1.0f : 0.0f;
}

// An integer row's stored value, kept inside its table.
int32_t toRange(float x, int32_t lo, int32_t hi)
{
    const int32_t v = normalizedToInt(x, lo, hi);
    return v < lo ? lo : v > hi ? hi : v;
}

float clamp01(double v)
{
    if (!(v >= 0.0))
        return 0.0f;
    return v > 1.0 ? 1.0f : float(v);
}

bool parseInt(const char* text, int32_t& n)
{
    return platform::parseInt32(text, n).consumed > 0;
}

bool parseFloat(const char* text, double& d)
{
    return platform::parseDouble(text, d).consumed > 0;
}

void putDecibels(char* text, double amplitude, const char* format)
{
    if (amplitude < 1e-7)
        put(text, "-%sdB", "oo");
    else
        put(text, format, 20.0 * std::log10(amplitude));
}

// Which member of a modulation-shaping group an index is: 0 offset, 1 range, 2 function.
struct ShapingSlot
{
    float* offset;
    float* range;
    uint8_t* shape;
    int32_t member;
    const char* sourceName; // "Note" ... or null for controllers
    int32_t controller;     // 1..4 for controllers
};

} // namespace

float VstSampleParameters::parameterToValue(int32_t index, float value)
{
    if (isDuration(index)) {
        if (!(value > 0.0f))
            return 0.0f;
        const float octaves = float(std::log(16.0f * value) / 0.6931471805599453);
        return 0.1f * std::pow(10.0f, octaves - 3.0f);
    }
    if (isLevel(index))
        return value * value * value;
    return value;
}

float VstSampleParameters::valueToParameter(int32_t index, float value)
{
    if (isDuration(index)) {
        if (!(value > 0.0f))
            return value;
        return float(std::exp((std::log10(10.0 * value) + 3.0) * 0.6931471805599453) * 0.0625);
    }
    if (isLevel(index))
        return value >= 0.0f ? float(std::pow(double(value), 1.0 / 3.0)) : -float(std::pow(-double(value), 1.0 / 3.0));
    return value;
}

int32_t VstSampleParameters::resolveAlias(int32_t index) const
{
    const MultiPointEnvelope* envelope = index <= 240 ? ampEnvelope : filterEnvelope;
    if (!envelope)
        return -1;
    int32_t point = envelope->sustainIndex;
    int32_t base = 0;
    switch (index) {
    case 239:
        base = 162;
        break;
    case 240:
        base = 154;
        if (triggerCondition[0] == 2)
            ++point;
        break;
    case 241:
        base = 146;
        break;
    default:
        base = 138;
        break;
    }
    if (point < 0 || point >= 8)
        return -1;
    return base + point;
}

MultiPointEnvelope* VstSampleParameters::envelopePoint(int32_t index, int32_t& point, bool& level) const
{
    MultiPointEnvelope* envelope = index < 154 ? filterEnvelope : ampEnvelope;
    const int32_t j = index < 154 ? index - 138 : index - 154;
    level = j >= 8;
    point = level ? j - 8 : j;
    return envelope;
}

float* VstSampleParameters::routingValue(int32_t index)
{
    const int32_t row = index < 126 ? index - 114 : index - 126;
    const uint8_t source = loadShared(index < 126 ? routeSource[row] : routeAmount[row]);
    if (source < 22 || source > 33)
        return nullptr;
    return &modValue[source - 22];
}

namespace {

bool shapingSlot(VstSampleParameters& zone, int32_t index, ShapingSlot& slot)
{
    int32_t entry = -1;
    if (index >= 170 && index <= 193) {
        entry = kDirectGroupEntries[(index - 170) / 3];
        slot.member = (index - 170) % 3;
    } else if (index >= 235 && index <= 237) {
        entry = 4;
        slot.member = index - 235;
    } else if (index >= 243 && index <= 254) {
        const int32_t k = (index - 243) / 3;
        slot.member = (index - 243) % 3;
        slot.offset = &zone.controllerModOffset[k];
        slot.range = &zone.controllerModRange[k];
        slot.shape = &zone.controllerModShape[k];
        slot.sourceName = nullptr;
        slot.controller = k + 1;
        return true;
    } else {
        return false;
    }
    slot.offset = &zone.directMod[entry].offset;
    slot.range = &zone.directMod[entry].range;
    slot.shape = &zone.directModShape[entry];
    slot.sourceName = kDirectNames[entry];
    slot.controller = 0;
    return true;
}

} // namespace

// Read shared: the host may write the zone from its audio thread meanwhile.
float VstSampleParameters::getParameter(int32_t index)
{
    if (hasNoParameter(index))
        return 0.0f;
    if (index >= 239 && index <= 242) {
        index = resolveAlias(index);
        if (index < 0)
            return 0.0f;
    }
    if (index >= 32 && index <= 43)
        return loadShared(modValue[index - 32]);
    if (index >= 44 && index <= 55)
        return loadShared(modValueLow[index - 44]);
    if (index >= 56 && index <= 67)
        return loadShared(modValueHigh[index - 56]);
    if (index >= 68 && index <= 71)
        return intToNormalized(loadShared(controllerNumber[index - 68]), 0, 127);
    if (index >= 78 && index <= 89)
        return intToNormalized(loadShared(routeSource[index - 78]), 0, 34);
    if (index >= 90 && index <= 101)
        return intToNormalized(loadShared(routeAmount[index - 90]), 0, 34);
    if (index >= 102 && index <= 113)
        return intToNormalized(loadShared(routeTarget[index - 102]), 0, 21);
    if (index >= 114 && index <= 137) {
        const float* value = routingValue(index);
        return value ? loadShared(*value) : 0.0f;
    }
    if (index >= 138 && index <= 169) {
        int32_t point = 0;
        bool level = false;
        MultiPointEnvelope* envelope = envelopePoint(index, point, level);
        if (!envelope)
            return 0.0f;
        const MpPoint& p = envelope->getPoint(point);
        return valueToParameter(index, float(level ? loadShared(p.level) : loadShared(p.duration)));
    }
    ShapingSlot slot{};
    if (shapingSlot(*this, index, slot)) {
        if (slot.member == 0)
            return loadShared(*slot.offset);
        if (slot.member == 1)
            return loadShared(*slot.range);
        return intToNormalized(loadShared(*slot.shape), 0, 9);
    }
    if (index >= 194 && index <= 209) {
        MultiPointEnvelope* envelope = index < 202 ? filterEnvelope : ampEnvelope;
        const int32_t point = index < 202 ? index - 194 : index - 202;
        return envelope ? float(loadShared(envelope->points[point].bend)) : 0.0f;
    }
    if (index >= 212 && index <= 214)
        return loadShared(triggerLow[index - 212]);
    if (index >= 215 && index <= 217)
        return loadShared(triggerHigh[index - 215]);
    if (index >= 218 && index <= 220)
        return intToNormalized(loadShared(triggerController[index - 218]), 0, 123);
    if (index >= 221 && index <= 224)
        return intToNormalized(loadShared(triggerCondition[index - 221]), 0, 7);

    switch (index) {
    case 0:
        return float(loadShared(volume) * 0.5);
    case 1:
        return float(loadShared(pan));
    case 2:
        return loadShared(dcaAmount);
    case 3:
        return loadShared(velocityAmount);
    case 4:
        return loadShared(spread);
    case 5:
        if (pool)
            return intToNormalized(loadShared(output) + 9, 0, int32_t(pool->getOutputCount()) + 8);
        return intToNormalized(loadShared(output), 0, 17);
    case 6:
        return switchValue(flagsNow(), kAmpBypass);
    case 7:
        return loadShared(cutoff);
    case 8:
        return loadShared(resonance);
    case 9:
        return loadShared(dcfAmount);
    case 10:
        return loadShared(dcfVelocity);
    case 11:
        return intToNormalized(loadShared(filterType), 0, 3);
    case 12:
        // The same threshold that picks the 24 dB filter for the voice.
        return loadShared(filterSlope) >= 0.5f ? 1.0f : 0.0f;
    case 13:
        return switchValue(flagsNow(), kFilterBypass);
    case 14:
        return loadShared(fatness);
    case 15:
        return intToNormalized(loadShared(octave), 0, 10);
    case 16:
        return intToNormalized(loadShared(tuneCoarse), -11, 11);
    case 17:
        return loadShared(tuneFine);
    case 18:
        return loadShared(glide);
    case 19:
        return intToNormalized(loadShared(rootKey), 0, 127);
    case 20:
        return intToNormalized(loadShared(voiceGroup), 0, 15);
    case 21: {
        int32_t limit = 0;
        VstSample* zone = static_cast<VstSample*>(this);
        return zone->getVoiceGroupLimit(limit) ? intToNormalized(limit, 1, 128) : 0.0f;
    }
    case 22:
        return switchValue(flagsNow(), kNoTranspose);
    case 23:
        return switchValue(flagsNow(), kRawPlay);
    case 24:
        return loadShared(lfo1Frequency);
    case 25:
        return loadShared(lfo1Delay);
    case 26:
        return loadShared(lfo1Sync) != 0.0f ? 1.0f : 0.0f;
    case 27:
        return intToNormalized(loadShared(lfo1Waveform), 0, 9);
    case 28:
        return loadShared(lfo2Frequency);
    case 29:
        return loadShared(lfo2Delay);
    case 30:
        return loadShared(lfo2Sync) != 0.0f ? 1.0f : 0.0f;
    case 31:
        return intToNormalized(loadShared(lfo2Waveform), 0, 9);
    case 72:
        return switchValue(flagsNow(), kFilterEnvelopeBypass);
    case 73:
        return switchValue(flagsNow(), kAmpEnvelopeBypass);
    case 74:
        return intToNormalized(loadShared(velocityLow), 0, 127);
    case 75:
        return intToNormalized(loadShared(velocityHigh), 0, 127);
    case 76:
        return intToNormalized(loadShared(keyLow), 0, 127);
    case 77:
        return intToNormalized(loadShared(keyHigh), 0, 127);
    case 211:
        return intToNormalized(loadShared(filterVendor), 0, 2);
    case 225:
        return intToNormalized(loadShared(triggerBoolean[0]), 0, 2);
    case 226:
        return intToNormalized(loadShared(triggerBoolean[1]), 0, 2);
    case 230:
        return intToNormalized(loadShared(triggerBoolean[2]), 0, 2);
    case 227:
        return loadShared(boost36);
    case 228:
        return loadShared(keyOffDecay);
    case 229:
        return loadShared(voicePriority);
    case 231:
        return loadShared(releaseAmount);
    case 232:
        return intToNormalized(loadShared(releaseMode), 0, 5);
    case 233:
        return switchValue(flagsNow(), kControllerInRelease);
    case 234:
        return loadShared(lfoBypass) ? 1.0f : 0.0f;
    case 255:
        return intToNormalized(loadShared(triggerLogic), 0, 4);
    case 256:
        return (loadShared(mute) & 1) ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

bool VstSampleParameters::onlyStores(int32_t index)
{
    // Gains, pan, output, filter and tuning values, LFOs, modulation values,
    // routing values and source shaping, boost and release settings.
    if ((index >= 0 && index <= 5) || index == 7 || index == 8 || index == 10 || index == 11 || index == 17)
        return true;
    if ((index >= 24 && index <= 71) || (index >= 114 && index <= 137) || (index >= 170 && index <= 193))
        return true;
    return index == 227 || index == 228 || index == 229 || index == 231 || index == 232 || index == 235 || index == 236;
}

void VstSampleParameters::setParameter(int32_t index, float x)
{
    if (hasNoParameter(index))
        return;
    if (index >= 239 && index <= 242) {
        index = resolveAlias(index);
        if (index < 0)
            return;
    }
    auto setSwitch = [&](uint32_t bit) { storeFlag(bit, x >= 0.5f); };

    // The modulation fields: voices take them at note start and while they
    // play, so they are stored inside the zone's modulation edits.
    if ((index >= 32 && index <= 71) || (index >= 78 && index <= 137)) {
        EditScope edit(modEdits);
        if (index <= 43) {
            storeShared(modValue[index - 32], x);
        } else if (index <= 55) {
            storeShared(modValueLow[index - 44], x);
        } else if (index <= 67) {
            storeShared(modValueHigh[index - 56], x);
        } else if (index <= 71) {
            storeShared(controllerNumber[index - 68], uint8_t(toRange(x, 0, 127)));
        } else if (index <= 113) {
            if (index <= 89)
                storeShared(routeSource[index - 78], uint8_t(toRange(x, 0, 34)));
            else if (index <= 101)
                storeShared(routeAmount[index - 90], uint8_t(toRange(x, 0, 34)));
            else
                storeShared(routeTarget[index - 102], uint8_t(toRange(x, 0, 21)));
            routingRebuild();
            renderUpdate();
        } else if (float* value = routingValue(index)) {
            storeShared(*value, x);
        }
        return;
    }
    if (index >= 138 && index <= 169) {
        int32_t point = 0;
        bool level = false;
        MultiPointEnvelope* envelope = envelopePoint(index, point, level);
        if (!envelope)
            return;
        // Through the setter: voices may be copying the envelope.
        const int32_t at = point >= 0 && point < envelope->getCount() ? point : 0;
        MpPoint p = envelope->getPoint(at);
        if (level)
            p.level = parameterToValue(index, x);
        else
            p.duration = parameterToValue(index, x);
        envelope->setPoint(at, p);
        return;
    }
    ShapingSlot slot{};
    if (shapingSlot(*this, index, slot)) {
        EditScope edit(modEdits);
        if (slot.member == 0)
            storeShared(*slot.offset, x);
        else if (slot.member == 1)
            storeShared(*slot.range, x);
        else
            storeShared(*slot.shape, uint8_t(toRange(x, 0, 9)));
        return;
    }
    if (index >= 194 && index <= 209) {
        MultiPointEnvelope* envelope = index < 202 ? filterEnvelope : ampEnvelope;
        if (envelope)
            envelope->setBend(index < 202 ? index - 194 : index - 202, x);
        return;
    }
    // The plain settings: notes starting on the audio thread read them.
    EditScope edit(paramEdits);
    if (index >= 212 && index <= 214) {
        const int32_t i = index - 212;
        storeShared(triggerLow[i], x < triggerHigh[i] ? x : triggerHigh[i]);
        return;
    }
    if (index >= 215 && index <= 217) {
        const int32_t i = index - 215;
        storeShared(triggerHigh[i], x > triggerLow[i] ? x : triggerLow[i]);
        return;
    }
    if (index >= 218 && index <= 220) {
        storeShared(triggerController[index - 218], uint8_t(toRange(x, 0, 123)));
        return;
    }
    if (index >= 221 && index <= 224) {
        storeShared(triggerCondition[index - 221], uint8_t(toRange(x, 0, 7)));
        return;
    }

    switch (index) {
    case 0:
        storeShared(volume, 2.0 * double(x));
        gainUpdate();
        break;
    case 1:
        storeShared(pan, x);
        break;
    case 2:
        storeShared(dcaAmount, x);
        gainUpdate();
        break;
    case 3:
        storeShared(velocityAmount, x);
        break;
    case 4:
        storeShared(spread, x);
        break;
    case 5:
        // Notes starting on the audio thread read it.
        std::atomic_ref<int32_t>(output).store(pool ? toRange(x, 0, int32_t(pool->getOutputCount()) + 8) - 9 : 0,
                                               std::memory_order_relaxed);
        break;
    case 6:
        setSwitch(kAmpBypass);
        renderUpdate();
        break;
    case 7:
        storeShared(cutoff, x);
        break;
    case 8:
        storeShared(resonance, x);
        break;
    case 9: {
        auto neutral = [](float v) { return v >= 0.495f && v <= 0.505f; };
        const bool crossed = neutral(dcfAmount) != neutral(x);
        storeShared(dcfAmount, x);
        if (crossed)
            renderUpdate();
        break;
    }
    case 10:
        storeShared(dcfVelocity, x);
        break;
    case 11:
        storeShared(filterType, toRange(x, 0, 3));
        break;
    case 12:
        storeShared(filterSlope, x);
        renderUpdate();
        break;
    case 13:
        setSwitch(kFilterBypass);
        renderUpdate();
        break;
    case 14:
        applyFatness(x);
        break;
    case 15: {
        const int32_t old = octave;
        storeShared(octave, toRange(x, 0, 10));
        if (octave != old)
            rangeNotice();
        break;
    }
    case 16: {
        const int32_t old = tuneCoarse;
        storeShared(tuneCoarse, toRange(x, -11, 11));
        if (tuneCoarse != old)
            rangeNotice();
        break;
    }
    case 17:
        storeShared(tuneFine, x);
        break;
    case 18:
        storeShared(glide, x < 1e-7f ? 0.0f : x);
        renderUpdate();
        break;
    case 19: {
        const int32_t old = rootKey;
        storeShared(rootKey, toRange(x, 0, 127));
        if (rootKey != old)
            rangeNotice();
        break;
    }
    case 20:
        storeShared(voiceGroup, toRange(x, 0, 15));
        break;
    case 21: {
        VstSample* zone = static_cast<VstSample*>(this);
        int32_t limit = 0;
        if (zone->owner && zone->getVoiceGroupLimit(limit))
            zone->owner->getProgram()->setVoiceLimit(voiceGroup, toRange(x, 1, 128));
        break;
    }
    case 22:
        setSwitch(kNoTranspose);
        rangeNotice();
        break;
    case 23:
        setSwitch(kRawPlay);
        renderUpdate();
        break;
    case 24:
        storeShared(lfo1Frequency, x);
        break;
    case 25:
        storeShared(lfo1Delay, x);
        break;
    case 26:
        storeShared(lfo1Sync, x);
        break;
    case 27:
        storeShared(lfo1Waveform, toRange(x, 0, 9));
        break;
    case 28:
        storeShared(lfo2Frequency, x);
        break;
    case 29:
        storeShared(lfo2Delay, x);
        break;
    case 30:
        storeShared(lfo2Sync, x);
        break;
    case 31:
        storeShared(lfo2Waveform, toRange(x, 0, 9));
        break;
    case 72:
        setSwitch(kFilterEnvelopeBypass);
        renderUpdate();
        break;
    case 73:
        setSwitch(kAmpEnvelopeBypass);
        renderUpdate();
        break;
    case 74: {
        const int32_t v = toRange(x, 0, 127);
        storeShared(velocityLow, v < velocityHigh ? v : velocityHigh);
        break;
    }
    case 75: {
        const int32_t v = toRange(x, 0, 127);
        storeShared(velocityHigh, v > velocityLow ? v : velocityLow);
        break;
    }
    case 76: {
        const int32_t v = toRange(x, 0, 127);
        storeShared(keyLow, v < keyHigh ? v : keyHigh);
        break;
    }
    case 77: {
        const int32_t old = keyHigh;
        const int32_t v = toRange(x, 0, 127);
        storeShared(keyHigh, v > keyLow ? v : keyLow);
        if (keyHigh != old)
            rangeNotice();
        break;
    }
    case 211:
        storeShared(filterVendor, toRange(x, 0, 2));
        renderUpdate();
        break;
    case 225:
        storeShared(triggerBoolean[0], uint8_t(toRange(x, 0, 2)));
        break;
    case 226:
        storeShared(triggerBoolean[1], uint8_t(toRange(x, 0, 2)));
        break;
    case 230:
        storeShared(triggerBoolean[2], uint8_t(toRange(x, 0, 2)));
        break;
    case 227:
        storeShared(boost36, x);
        gainUpdate();
        break;
    case 228:
        storeShared(keyOffDecay, x);
        break;
    case 229:
        storeShared(voicePriority, x);
        break;
    case 231:
        storeShared(releaseAmount, x);
        break;
    case 232:
        storeShared(releaseMode, toRange(x, 0, 5));
        break;
    case 233:
        setSwitch(kControllerInRelease);
        break;
    case 234:
        applyLfoBypass(x >= 0.5f);
        break;
    case 255:
        storeShared(triggerLogic, uint8_t(toRange(x, 0, 4)));
        break;
    case 256:
        storeShared(mute, x > 0.5f ? (mute | 1) : (mute & ~1));
        break;
    default:
        break;
    }
}

void VstSampleParameters::getParameterName(int32_t index, char* text) const
{
    if (!text)
        return;
    if (hasNoParameter(index) || (index >= 126 && index <= 137)) {
        put(text, "not Used");
        return;
    }
    if (index < 32) {
        put(text, "%s", kFirstRows[index].name);
        return;
    }
    if (index <= 43)
        return put(text, "Mod Value%d", index - 31);
    if (index <= 55)
        return put(text, "Mod Value%d Lo (offset)", index - 43);
    if (index <= 67)
        return put(text, "Mod Value%d Hi (range)", index - 55);
    if (index <= 71)
        return put(text, "Controller %d", index - 67);
    static const char* const ranges[6] = {"Env1 Bypass", "Env2 Bypass", "Velocity Low",
                                          "Velocity High", "Note Low", "Note High"};
    if (index <= 77)
        return put(text, "%s", ranges[index - 72]);
    if (index <= 89)
        return put(text, "Source%d", index - 77);
    if (index <= 101)
        return put(text, "Amount%d", index - 89);
    if (index <= 113)
        return put(text, "Destination%d", index - 101);
    if (index <= 125)
        return put(text, "Source Value%d", index - 113);
    if (index <= 169) {
        const int32_t envelope = index < 154 ? 1 : 2;
        const int32_t j = index < 154 ? index - 138 : index - 154;
        const char* prefix = envelope == 1 ? "DCF" : "DCA";
        if (j == 0)
            return put(text, "%s Attack", prefix);
        if (j == 1)
            return put(text, "%s Decay", prefix);
        if (j < 8)
            return put(text, "Env%d Duration%d", envelope, j + 1);
        return put(text, "Env%d Level%d", envelope, j - 7);
    }
    ShapingSlot slot{};
    if (shapingSlot(const_cast<VstSampleParameters&>(*this), index, slot)) {
        static const char* const members[3] = {"Offs", "Range", "Func"};
        if (slot.sourceName)
            return put(text, "Mod %s %s", members[slot.member], slot.sourceName);
        return put(text, "Mod %s Ctrl%d", members[slot.member], slot.controller);
    }
    if (index <= 201)
        return put(text, "Env1 Curve%d", index - 193);
    if (index <= 209)
        return put(text, "Env2 Curve%d", index - 201);
    if (index == 211)
        return put(text, "Filter Vendor");
    if (index <= 214)
        return put(text, "Trig Lo %d", index - 211);
    if (index <= 217)
        return put(text, "Trig Hi %d", index - 214);
    if (index <= 220)
        return put(text, "Trig Cont%d", index - 217);
    if (index <= 224)
        return put(text, "Trig Cond%d", index - 220);
    switch (index) {
    case 225:
        return put(text, "Trig Bool A");
    case 226:
        return put(text, "Trig Bool B");
    case 230:
        return put(text, "Trig Bool C");
    case 227:
        return put(text, "+36db");
    case 228:
        return put(text, "Key Off Decay");
    case 229:
        return put(text, "Voice Priority");
    case 231:
        return put(text, "Release Amount");
    case 232:
        return put(text, "Release Mode");
    case 233:
        return put(text, "Ctrl in Release");
    case 234:
        return put(text, "LFO Bypass");
    case 239:
        return put(text, "DCA Sustain");
    case 240:
        return put(text, "DCA Release");
    case 241:
        return put(text, "DCF Sustain");
    case 242:
        return put(text, "DCF Release");
    case 255:
        return put(text, "Trig Logic");
    case 256:
        return put(text, "Mute");
    default:
        return put(text, "not Used");
    }
}

void VstSampleParameters::getParameterLabel(int32_t index, char* text) const
{
    if (!text)
        return;
    text[0] = 0;
    if (hasNoParameter(index) || (index >= 126 && index <= 137))
        return;
    const char* label = "";
    if (index < 32)
        label = kFirstRows[index].label;
    else if (index <= 43)
        label = "Amount";
    else if (index <= 55)
        label = "Range Lo";
    else if (index <= 67)
        label = "Range Hi";
    else if (index <= 71)
        label = "Midi";
    else if (index <= 73)
        label = "State";
    else if (index <= 77)
        label = "Midi";
    else if (index <= 89)
        label = "Source";
    else if (index <= 101)
        label = "Amount";
    else if (index <= 113)
        label = "Destination";
    else if (index <= 125)
        label = "Source Value";
    else if (index <= 145 || (index >= 154 && index <= 161))
        label = "Seconds";
    else if (index <= 169)
        label = "Level";
    else if (index <= 209)
        label = "Amount";
    else if (index <= 211)
        label = "";
    else if (index <= 214)
        label = "TrigCont Lo";
    else if (index <= 217)
        label = "TrigCont Hi";
    else if (index <= 220)
        label = "TrigCont Type";
    else if (index <= 224)
        label = "TrigCondition";
    else if (index == 225 || index == 226 || index == 230)
        label = "Bool";
    else if (index == 227)
        label = " db";
    else if (index == 228)
        label = " sec ";
    else if (index == 229 || index == 231)
        label = "Amount";
    else if (index == 233)
        label = "State";
    else if ((index >= 235 && index <= 237) || (index >= 243 && index <= 254))
        label = "Amount";
    put(text, "%s", label);
}

void VstSampleParameters::getParameterDisplay(int32_t index, char* text)
{
    if (!text)
        return;
    text[0] = 0;
    if (hasNoParameter(index))
        return;
    const float value = getParameter(index);
    auto onOff = [&](bool on) { put(text, "%s", on ? "ON" : "OFF"); };
    auto percent = [&](int32_t lo) { put(text, "%d%%", normalizedToInt(value, lo, 100)); };
    auto number = [&](int32_t lo, int32_t hi) { put(text, "%d", normalizedToInt(value, lo, hi)); };

    if (index >= 239 && index <= 242) {
        if (index == 239 || index == 241) {
            putDecibels(text, double(value) * value * value, "%.1fdB");
        } else {
            const int32_t target = resolveAlias(index);
            double duration = 0.0;
            if (target >= 0) {
                int32_t point = 0;
                bool level = false;
                if (const MultiPointEnvelope* envelope = envelopePoint(target, point, level))
                    duration = const_cast<MultiPointEnvelope*>(envelope)->getPoint(point).duration;
            }
            put(text, "%.2fs", duration * 10.0);
        }
        return;
    }
    if (index >= 32 && index <= 43)
        return put(text, "%.1f", double(value) * 200.0 - 100.0);
    if (index >= 44 && index <= 67)
        return number(0, 100);
    if (index >= 68 && index <= 71)
        return put(text, "%d", controllerNumber[index - 68]);
    if (index >= 78 && index <= 89)
        return put(text, "%d", routeSource[index - 78] + 1);
    if (index >= 90 && index <= 101)
        return put(text, "%d", routeAmount[index - 90] + 1);
    if (index >= 102 && index <= 113)
        return put(text, "%d", routeTarget[index - 102] + 1);
    if (index >= 114 && index <= 137) {
        float t;
        if (index >= 126 && routeTarget[index - 126] == 5)
            return put(text, "%2.1f", (double(value) - 0.5) * 24.0);
        if (index < 126)
            t = float(normalizedToInt(value, 0, 10000)) / 100.0f;
        else
            t = float(normalizedToInt(value, -10000, 10000)) / 100.0f;
        if (std::fabs(t - std::trunc(t)) < 0.05f)
            return put(text, "%d", int32_t(std::round(t)));
        return put(text, "%.1f", double(t));
    }
    if (index >= 138 && index <= 169) {
        int32_t point = 0;
        bool level = false;
        MultiPointEnvelope* envelope = envelopePoint(index, point, level);
        if (!envelope)
            return;
        const MpPoint& p = envelope->getPoint(point);
        if (level)
            return put(text, "%1.3f", p.level);
        return put(text, "%2.2fs", p.duration * 10.0);
    }
    ShapingSlot slot{};
    if (shapingSlot(*this, index, slot)) {
        if (slot.member == 0)
            return number(-100, 100);
        if (slot.member == 1)
            return number(0, 100);
        return put(text, "%s", kShapes[*slot.shape < 10 ? *slot.shape : 0]);
    }
    if (index >= 194 && index <= 209)
        return put(text, "%1.2f", double(value));
    if (index >= 212 && index <= 217)
        return number(0, 127);
    if (index >= 218 && index <= 220)
        return put(text, "%d", triggerController[index - 218]);
    if (index >= 221 && index <= 224)
        return put(text, "%d", triggerCondition[index - 221]);

    switch (index) {
    case 0:
        return putDecibels(text, volume, "%1.1fdB");
    case 1:
        if (pan >= 0.47999998927116394 && pan <= 0.5199999809265137)
            return put(text, "<C>");
        if (pan < 0.5)
            return put(text, "L %2d", truncInt((0.5 - pan) * 128.0 + 0.5));
        return put(text, "R %2d", truncInt((pan - 0.5) * 128.0 + 0.5));
    case 2:
    case 3:
    case 4:
    case 10:
        return percent(0);
    case 5:
        return put(text, "%d", output);
    case 6:
        return onOff(flags & kAmpBypass);
    case 7:
    case 8:
    case 14:
        return number(0, 100);
    case 9:
        return percent(-100);
    case 11:
        return put(text, "%d", filterType + 1);
    case 12:
        return put(text, "%s", filterSlope >= 0.5f ? "24 dB" : "12 dB");
    case 13:
        return onOff(flags & kFilterBypass);
    case 15:
        return put(text, "%d", octave - 5);
    case 16:
        return put(text, "%d", tuneCoarse);
    case 17:
        return number(-100, 100);
    case 18:
        return put(text, "%2.2fs", double(value) * 3.0);
    case 19:
        return getNoteName(rootKey, text);
    case 20:
        return put(text, "%d", voiceGroup + 1);
    case 21: {
        int32_t limit = 0;
        static_cast<VstSample*>(this)->getVoiceGroupLimit(limit);
        return put(text, "%d", limit);
    }
    case 22:
        return onOff(flags & kNoTranspose);
    case 23:
        return onOff(flags & kRawPlay);
    case 24:
    case 28: {
        const float sync = index == 24 ? lfo1Sync : lfo2Sync;
        if (sync == 0.0f)
            return put(text, "%2.2fHz", double(value) * (index == 24 ? 30.0 : 10.0));
        int32_t i = truncInt(double(value) * 14.0);
        i = i < 0 ? 0 : i > 13 ? 13 : i;
        return put(text, "%s", kSyncValues[i]);
    }
    case 25:
    case 29:
        return put(text, "%2.2fs", double(value) * 6.0 - 3.0);
    case 26:
        return onOff(lfo1Sync != 0.0f);
    case 30:
        return onOff(lfo2Sync != 0.0f);
    case 27:
        return put(text, "%s", kWaveforms[lfo1Waveform >= 0 && lfo1Waveform < 10 ? lfo1Waveform : 0]);
    case 31:
        return put(text, "%s", kWaveforms[lfo2Waveform >= 0 && lfo2Waveform < 10 ? lfo2Waveform : 0]);
    case 72:
        return onOff(flags & kFilterEnvelopeBypass);
    case 73:
        return onOff(flags & kAmpEnvelopeBypass);
    case 74:
        return put(text, "%d", velocityLow);
    case 75:
        return put(text, "%d", velocityHigh);
    case 76:
        return getNoteName(keyLow, text);
    case 77:
        return getNoteName(keyHigh, text);
    case 211:
        return put(text, "%s", filterVendor == 0 ? "Tessel" : filterVendor == 1 ? "Vintage" : "Off");
    case 225:
    case 226:
    case 230: {
        const uint8_t b = triggerBoolean[index == 225 ? 0 : index == 226 ? 1 : 2];
        return put(text, "%s", kBooleans[b < 3 ? b : 0]);
    }
    case 227:
        if (value < 1e-7f)
            return put(text, "-%sdB", "oo");
        return put(text, "%1.1fdB", 20.0 * std::log10(64.0 * double(value) + 1.0));
    case 228:
        return put(text, "%2.2fs", double(value) * 10.0);
    case 229:
        return number(0, 1000);
    case 231:
        return number(0, 100);
    case 232:
        return put(text, "%d", releaseMode);
    case 233:
        return onOff(flags & kControllerInRelease);
    case 234:
        return onOff(state & kStateLfoBypass);
    case 255:
        return put(text, "%d", triggerLogic);
    case 256:
        return put(text, "%s", (mute & 1) ? "Muted" : "Unmuted");
    default:
        return;
    }
}

bool VstSampleParameters::stringToParameter(int32_t index, const char* text, float& value)
{
    if (hasNoParameter(index))
        return false;
    // What each row reads: a percentage-like integer in [lo, hi], a float with a
    // conversion, a note name, or nothing.
    enum Kind
    {
        kNone,
        kInt,
        kFloat,
        kNote,
        kDuration,
        kLevel
    };
    Kind kind = kNone;
    int32_t lo = 0, hi = 100;
    double (*convert)(double) = nullptr;
    bool clamped = false;

    if (isDuration(index)) {
        kind = kDuration;
    } else if (isLevel(index)) {
        kind = kLevel;
    } else if (index >= 32 && index <= 43) {
        kind = kFloat;
        convert = [](double n) { return (n + 100.0) / 200.0; };
    } else if (index >= 44 && index <= 67) {
        kind = kInt;
    } else {
        switch (index) {
        case 0:
            kind = kFloat;
            clamped = true;
            convert = [](double d) { return 0.5 * std::pow(10.0, d * 0.05); };
            break;
        case 1:
            kind = kInt;
            lo = -64;
            hi = 64;
            break;
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
        case 10:
        case 14:
        case 231:
            kind = kInt;
            break;
        case 9:
        case 17:
            kind = kInt;
            lo = -100;
            break;
        case 15:
            kind = kInt;
            lo = -5;
            hi = 5;
            break;
        case 16:
            kind = kInt;
            lo = -11;
            hi = 11;
            break;
        case 18:
            kind = kFloat;
            clamped = true;
            convert = [](double s) { return s / 3.0; };
            break;
        case 19:
        case 76:
        case 77:
            kind = kNote;
            break;
        case 20:
            kind = kInt;
            lo = 1;
            hi = 16;
            break;
        case 21:
            kind = kInt;
            lo = 1;
            hi = 128;
            break;
        case 24:
            kind = kFloat;
            clamped = true;
            convert = [](double h) { return h / 30.0; };
            break;
        case 28:
            kind = kFloat;
            clamped = true;
            convert = [](double h) { return h / 10.0; };
            break;
        case 25:
        case 29:
            kind = kFloat;
            clamped = true;
            convert = [](double s) { return (s + 3.0) / 6.0; };
            break;
        case 74:
        case 75:
            kind = kInt;
            hi = 127;
            break;
        case 228:
            kind = kFloat;
            clamped = true;
            convert = [](double s) { return s * 0.1; };
            break;
        default:
            kind = kNone;
            break;
        }
    }
    if (kind == kNone)
        return false;
    if (!text)
        return true;

    if (kind == kNote) {
        const int32_t key = parseNoteName(text);
        if (key < 0 || key > 127)
            return false;
        value = intToNormalized(key, 0, 127);
        return true;
    }
    if (kind == kInt) {
        int32_t n = 0;
        if (!parseInt(text, n))
            return false;
        if (index == 1) {
            if (n == 0)
                value = 0.5f;
            else if (n > 0)
                value = 0.5f + 0.5f * intToNormalized(n, 0, 64);
            else
                value = 0.5f * intToNormalized(n, -64, 0);
        } else if (index == 20) {
            value = intToNormalized(n - 1, 0, 15);
        } else {
            value = intToNormalized(n, lo, hi);
        }
        return true;
    }
    double d = 0.0;
    if (!parseFloat(text, d))
        return false;
    if (kind == kDuration) {
        value = valueToParameter(index, float(d / 10.0));
        return true;
    }
    if (kind == kLevel) {
        value = float(std::pow(10.0, d / 20.0 / 3.0));
        return true;
    }
    const double v = convert(d);
    value = clamped ? clamp01(v) : float(v);
    return true;
}

void VstSampleParameters::setKeyRange(int32_t low, int32_t high)
{
    if (high < low)
        high = low;
    const bool changed = low != keyLow || high != keyHigh;
    storeShared(keyLow, low);
    storeShared(keyHigh, high);
    if (changed)
        rangeNotice();
}
