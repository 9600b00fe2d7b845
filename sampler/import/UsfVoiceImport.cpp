#include "sampler/import/UsfVoiceImport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "framework/persistence/UProgressHook.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/XFadeEnvelope.h"
#include "sampler/import/UsfBloc.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfEnv.h"
#include "sampler/import/UsfImportContext.h"
#include "sampler/import/UsfProg.h"
#include "sampler/import/UsfSamp.h"
#include "sampler/import/UsfSampleFiles.h"
#include "sampler/import/UsfVoice.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Host parameter numbers of the zone.
enum : int32_t
{
    kVolume = 0,
    kPan = 1,
    kDcaAmount = 2,
    kVelocityAmount = 3,
    kCutoff = 7,
    kResonance = 8,
    kDcfAmount = 9,
    kDcfVelocity = 10,
    kFilterType = 11,
    kFilterDb = 12,
    kDcfBypass = 13,
    kFatness = 14,
    kOctave = 15,
    kTuneCoarse = 16,
    kTuneFine = 17,
    kGlide = 18,
    kVoiceGroup = 20,
    kVoices = 21,
    kNoTranspose = 22,
    kLfo1Frequency = 24,
    kController1 = 68,
    kVelocityLow = 74,
    kVelocityHigh = 75,
    kFilterVendor = 211,
    kTrigCond1 = 221,
    kKeyOffDecay = 228,
    kReleaseAmount = 231,
    kReleaseMode = 232,
    kModValueLow1 = 44,
    kModValueHigh1 = 56,
};

constexpr int32_t kRows = 12;
// The model's low-pass filter type.
constexpr int32_t kLowPassModel = 1;
constexpr int32_t kModValueCode = 22;
// Modulation codes: sources and the pitch target.
constexpr int32_t kModEnvelopeSource = 12;
constexpr int32_t kNoteSource = 14;
constexpr int32_t kPitchTarget = 5;

double scaleTime(double seconds)
{
    const double t = seconds / 10.0;
    return t > 1.0 ? 1.0 : t < 0.0 ? 0.0 : t;
}

// Writes point i; a point beyond the end is added first.
void setPoint(MultiPointEnvelope& env, int32_t i, double scaled, double level, double curve)
{
    if (i >= env.getCount())
        env.insertPoint(i);
    if (i < 0 || i >= env.getCount())
        return;
    MpPoint& p = env.getPoint(i);
    p.set(scaled, level, curve);
    env.computeDeltas();
}

// Adds a point at i (and one more when i still lies beyond the end), then writes it.
void insertPoint(MultiPointEnvelope& env, int32_t i, double scaled, double level, double curve)
{
    env.insertPoint(i);
    if (i >= env.getCount())
        env.insertPoint(i);
    setPoint(env, i, scaled, level, curve);
}

void walkStages(MultiPointEnvelope& env, UsfEnv& source, bool straight, double sweep = 1.0);

// A SoundFont envelope moves the cutoff in cents, so the frequency by a
// constant ratio per step of the envelope; the sampler's envelope adds to
// the cutoff's control, whose cube is the frequency. The ratio the control
// takes from the envelope's foot to its top, when the envelope moves only
// the filter (1: the levels stay as they are). Where the top is held at
// the control's end, the envelope is taken to reach it there.
double cutoffSweep(VstSample& zone, const UsfProg& node)
{
    const double control = zone.getParameter(kCutoff);
    const double depth = node.getFilterEnvelopeDepth();
    if (node.getPitchEnvelopeDepth() != 0 || depth == 0.0 || control <= 0.0)
        return 1.0;
    const double top = std::clamp(control + depth, 0.001, 1.0);
    return top >= 0.9999 ? 1.0 / control : top / control;
}

void filterEnvelope(VstSample& zone, UsfEnv& source, const UsfProg& node)
{
    if (!zone.filterEnvelope)
        return;
    MultiPointEnvelope& env = *zone.filterEnvelope;
    source.setReadUnit(0);
    if (source.getFormat() == kUsfEnvSoundFont) {
        // Attack, hold, decay to a sustain, release: the stages as they are,
        // each a straight line as SoundFont's modulation envelope runs.
        env.removePoint(1);
        walkStages(env, source, true, cutoffSweep(zone, node));
        return;
    }
    float levels[4] = {}, times[4] = {};
    source.readNamedStages("ADHR", levels, times);
    for (float& t : times)
        t = std::min(t, 10.0f);
    setPoint(env, 0, scaleTime(times[0]), levels[0], 0.0);
    setPoint(env, 1, scaleTime(times[1]), levels[1], -1.0);
    int32_t k = 2;
    if (times[2] > 0.001f) {
        insertPoint(env, 2, scaleTime(times[2]), levels[2], 0.0);
        k = 3;
    }
    setPoint(env, k, scaleTime(times[3]), levels[3], -1.0);
}

void releaseTriggerEnvelope(VstSample& zone, MultiPointEnvelope& env, UsfEnv& source)
{
    float levels[3] = {}, times[3] = {};
    source.readNamedStages("ADR", levels, times);
    for (float& t : times)
        t = std::min(t, 10.0f);
    float a = times[0];
    const float d = times[1], r = times[2];
    setPoint(env, 0, scaleTime(a), 0.0, 0.0);
    setPoint(env, 1, 0.1, 1.0, -1.0);
    env.setSustainIndex(2);
    if (a <= 0.0f)
        a = 0.005f;
    setPoint(env, 2, scaleTime(a), 0.0, 0.0);
    int32_t k = 3;
    if (d > 0.001f) {
        insertPoint(env, 3, scaleTime(d), levels[1], -1.0);
        k = 4;
    }
    insertPoint(env, k, scaleTime(r), levels[2], r < 0.02f ? (r - 0.005) / -0.015 : -1.0);
    setPoint(env, k + 1, 0.0, 0.0, env.getPoint(std::min(k + 1, env.getCount() - 1)).bend);
    zone.setParameter(kReleaseMode, intToNormalized(5, 0, 5));
    zone.setParameter(kReleaseAmount, 1.0f);
    zone.setParameter(kKeyOffDecay, std::min((d + r) / 10.0f, 1.0f));
}

void ampEnvelope(VstSample& zone, UsfEnv& source, bool releaseTrigger)
{
    if (!zone.ampEnvelope)
        return;
    MultiPointEnvelope& env = *zone.ampEnvelope;
    source.setReadUnit(0);
    env.removePoint(1);
    if (releaseTrigger) {
        releaseTriggerEnvelope(zone, env, source);
        return;
    }
    walkStages(env, source, false);
}

// A SoundFont volume decay falls along a straight line in dB. Straight
// pieces of at most this fall stay within half a dB of it.
constexpr double kDecayPieceDecibels = 6.0;
constexpr int32_t kMostDecayPieces = 16;

// A SoundFont modulation envelope's attack rises convex: at the share x of
// its time it stands at 1 + 5/12 log10(x) of its height, 0 up to x = 10^-2.4.
// That curve is a logarithm, so each of eight pieces whose ends lie at
// 10^0.3 times the last one's (about double) rises an eighth of the height
// along one and the same shape; a fast-start bend of 0.166 keeps each within
// 0.2 % of the height of the curve.
constexpr int32_t kAttackPieces = 8;
constexpr double kAttackSilent = -2.4; // log10 of the share of the time before the rise
constexpr double kAttackBend = -0.166;

// The attack from `level` to `top` over `time` seconds as those pieces,
// from point k on, the last one written over the point the stage had, each
// level through `outline`; a piece longer than 10 s becomes straight 10-s
// pieces along its curve. Answers the next point.
template <class Shape>
int32_t convexAttack(MultiPointEnvelope& env, int32_t k, double time, double level, double top, const Shape& outline)
{
    const float* const fast = MultiPointEnvelope::bendCurveTable(kAttackBend);
    const double b = std::fabs(kAttackBend);
    for (int32_t p = -1; p < kAttackPieces; ++p) {
        auto share = [](int32_t piece) { return std::pow(10.0, kAttackSilent * (1.0 - double(piece) / kAttackPieces)); };
        const double at = p < 0 ? 0.0 : share(p);
        const double end = share(p + 1);
        const double from = level + (top - level) * std::max(p, 0) / kAttackPieces;
        const double to = level + (top - level) * (p + 1) / kAttackPieces;
        const double bend = p < 0 ? 0.0 : kAttackBend;
        const double seconds = time * (end - at);
        const int32_t parts = std::clamp(int32_t(std::ceil(seconds / 10.0 - 1e-9)), 1, 8);
        for (int32_t q = 0; q < parts && k < MultiPointEnvelope::kMaxPoints; ++q) {
            const double u = double(q) / parts;
            const auto index = int32_t(std::min(u * MultiPointEnvelope::kBendTableSize, MultiPointEnvelope::kBendTableSize - 1.0));
            const double along = q == 0 ? 0.0 : bend == 0.0 ? u : b * fast[index] + (1.0 - b) * u;
            const double start = outline(from + (to - from) * along);
            if (p + 1 == kAttackPieces && q + 1 == parts)
                setPoint(env, k, scaleTime(seconds / parts), start, parts == 1 ? bend : 0.0);
            else
                insertPoint(env, k, scaleTime(seconds / parts), start, parts == 1 ? bend : 0.0);
            ++k;
        }
    }
    return k;
}

// The envelope's stages one by one, the sustain at its release; straight
// lines, or decays and releases that fall fast first. A straight envelope
// is a SoundFont modulation envelope, whose attack rises convex. With a
// sweep other than 1 every level e becomes (sweep^e - 1) / (sweep - 1), and
// a decay goes in pieces, so that the control sweeps by a constant ratio.
void walkStages(MultiPointEnvelope& env, UsfEnv& source, bool straight, double sweep)
{
    const bool swept = sweep != 1.0 && sweep > 0.0 && std::isfinite(sweep);
    auto shape = [&](double e) { return swept ? (std::pow(sweep, e) - 1.0) / (sweep - 1.0) : e; };
    const int32_t n = source.getStageCount();
    const int32_t s = source.getSustainStage();
    const bool decibelDecay = !straight && source.getFormat() == kUsfEnvSoundFont;
    int32_t k = 0;
    int32_t sustain = -1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t kind = source.getStageKind(i);
        double level = source.getStageLevel(i);
        double time = source.getStageTime(i);
        const bool hasNext = i + 1 < n;
        if (kind < 0 || kind > 4)
            continue;
        const double end = hasNext ? source.getStageLevel(i + 1) : 0.0;
        if (kind == kUsfStageDecay && decibelDecay && i != s && end > 0.0 && end < level && time > 0.0) {
            // Pieces of a few dB each, none over 10 s; a fall of whole pieces
            // that the stored levels round up by a trace takes no piece more.
            const double fall = 20.0 * std::log10(level / end);
            const double needed = std::max(fall / kDecayPieceDecibels - 0.001, time / 10.0);
            const int32_t pieces = std::clamp(int32_t(std::ceil(needed)), 1, kMostDecayPieces);
            for (int32_t p = 0; p < pieces; ++p)
                insertPoint(env, k++, scaleTime(time / pieces), level * std::pow(end / level, double(p) / pieces), 0.0);
            continue;
        }
        if (kind == kUsfStageAttack && straight && time > 0.0 && hasNext) {
            k = convexAttack(env, k, time, level, end, shape);
            continue;
        }
        if (kind == kUsfStageDecay && swept && i != s && hasNext && time > 0.0 && end != level) {
            const int32_t pieces = std::clamp(int32_t(std::ceil(std::max(4.0, time / 10.0))), 1, kMostDecayPieces);
            for (int32_t p = 0; p < pieces; ++p)
                insertPoint(env, k++, scaleTime(time / pieces), shape(level + (end - level) * p / pieces), 0.0);
            continue;
        }
        if (kind <= 3) {
            double curve = kind <= 1 || straight ? 0.0 : -0.9;
            if (time > 10.0 && hasNext) {
                // Longer stages become pieces of 10 s along the same line.
                curve = 0.0;
                const double step = (source.getStageLevel(i + 1) - level) / time;
                double t = 0.0;
                for (; time > 10.0 && k < MultiPointEnvelope::kMaxPoints; time -= 10.0, t += 10.0)
                    insertPoint(env, k++, 1.0, shape(level + t * step), 0.0);
                level += t * step;
            }
            if (kind <= 1) {
                setPoint(env, k, scaleTime(time), shape(level), 0.0);
            } else {
                insertPoint(env, k, scaleTime(time), shape(level), curve);
                if (i == s)
                    sustain = k;
            }
            ++k;
            continue;
        }
        // Release.
        if (time > 10.0) {
            const double next = hasNext ? source.getStageLevel(i + 1) : 0.0;
            const double step = (next - level) / std::sqrt(time);
            double t = 0.0;
            for (; time > 10.0 && k < MultiPointEnvelope::kMaxPoints; time -= 10.0, t += 10.0) {
                insertPoint(env, k, 1.0, shape(level + std::sqrt(t) * step), 0.0);
                if (sustain < 0)
                    sustain = k;
                ++k;
            }
            level += std::sqrt(t) * step;
        }
        setPoint(env, k, scaleTime(time), shape(level), straight ? 0.0 : -1.0);
        if (sustain < 0)
            sustain = k;
        ++k;
        if (!hasNext || k < env.getCount()) {
            if (k >= env.getCount())
                env.insertPoint(k);
            if (k < env.getCount()) {
                MpPoint& p = env.getPoint(k);
                p.duration = 0.0;
                p.level = 0.0;
                env.computeDeltas();
            }
        }
        // A SoundFont modulation envelope keeps its short decay to nothing:
        // it sweeps the pitch or the cutoff back in cents for as long as the file says.
        if (!straight && sustain > 0 && sustain < env.getCount() && env.getPoint(sustain).level <= 0.00000001 &&
            env.getPoint(sustain - 1).duration < 0.005)
            env.getPoint(sustain - 1).duration = 0.0005;
    }
    if (sustain >= 0)
        env.setSustainIndex(sustain);
    env.update();
}

void controlCrossfade(VstSample& zone, const UsfProg& node, int32_t& rows, int32_t& slots)
{
    int32_t p[4] = {0, 0, 0, 0};
    int32_t source = -1;
    if (!node.hasControlFadeBelow() || !node.getControlFade(p, source))
        return;
    if (p[3] < p[2])
        p[3] = p[2] + (p[1] - p[0]);
    if (p[3] == 0)
        return;
    struct Route
    {
        int32_t code, range, offset, curve;
    };
    Route route;
    if (source == kUsfSourceModWheel)
        route = {5, 189, 188, kCurveMod};
    else if (source == kUsfSourceVelocity)
        route = {3, 177, 176, kCurveVelocity};
    else if (source == kUsfSourcePitchBend)
        route = {4, 183, 182, kCurvePitch};
    else if (source == 0 || (source >= 2 && source <= 127))
        route = {7, 244, 243, kCurveController1};
    else
        return;
    if (route.code == 7)
        zone.setParameter(kController1, intToNormalized(source, 0, 127));
    for (int32_t& v : p)
        v = std::clamp(v, 0, 127);
    XFadeEnvelope* curve = zone.getModulationCurve(route.curve, true);
    if (curve) {
        const bool fromZero = p[0] == 0 && p[1] == 0;
        curve->x[0] = uint8_t(fromZero ? 0 : p[0]);
        curve->y[0] = fromZero ? 0xFFFF : 0;
        curve->x[1] = uint8_t(p[1]);
        curve->y[1] = 0xFFFF;
        curve->x[2] = uint8_t(p[2]);
        curve->y[2] = 0xFFFF;
        const bool toTop = p[2] == 127 && p[3] == 127;
        curve->x[3] = uint8_t(toTop ? 127 : p[3]);
        curve->y[3] = toTop ? 0xFFFF : 0;
    }
    zone.setRouting(0, route.code, 0.0f, kModValueCode, 1.0f, 18);
    zone.setParameter(route.range, 1.0f);
    zone.setParameter(route.offset, 0.0f);
    zone.setParameter(kModValueLow1, 0.0f);
    zone.setParameter(kModValueHigh1, 1.0f);
    if (curve)
        zone.setModulationCurveTable(route.curve, true);
    rows = 1;
    slots = 1;
}

// The velocity row's curve as the gain x^power of the velocity x (0 to
// 1), and the worst error in dB it makes over velocities 1 to 127. A
// power from 1 up is one fade-in; a smaller one, which no fade's shape
// follows, is two, meeting at the knee that fits it best.
double drawVelocityPower(XFadeEnvelope& curve, double power)
{
    auto worst = [power](const XFadeEnvelope& c, int32_t from, int32_t to) {
        uint16_t table[128];
        c.renderTable16(table);
        double error = 0.0;
        for (int32_t v = from; v <= to; ++v) {
            // The velocity cell holds v / 127 (64 as one half): the table is read at that times 127.
            const double x = v == 64 ? 0.5 : double(v) / 127.0;
            const double got = std::max<double>(table[int32_t(x * 127.0) & 127], 0.5) / 65535.0;
            error = std::max(error, std::fabs(20.0 * std::log10(got / std::pow(double(v) / 127.0, power))));
        }
        return error;
    };
    curve.x[0] = 0, curve.y[0] = 0;
    curve.x[1] = curve.x[2] = curve.x[3] = 127;
    curve.y[1] = curve.y[2] = curve.y[3] = 0xFFFF;
    curve.curveOut = 0.0f;
    if (power >= 1.0) {
        curve.curveIn = float((power - 1.0) / 4.0);
        return worst(curve, 1, 127);
    }
    // The zones of one instrument share their power: the search is made once.
    thread_local double lastPower = -1.0;
    thread_local XFadeEnvelope lastCurve(4);
    if (power == lastPower) {
        curve.assign(lastCurve);
        return worst(curve, 1, 127);
    }
    // Each fade's shape is searched on its own: the other's velocities do
    // not see it. The first fade starts at velocity 1 (0 plays no note).
    const auto level = [power](int32_t v) {
        return uint16_t(std::lround(65535.0 * std::pow(double(v) / 127.0, power)));
    };
    curve.x[0] = 1, curve.y[0] = level(1);
    XFadeEnvelope best = curve;
    double bestError = 1e9;
    for (int32_t knee = 4; knee <= 124; knee += 2) {
        XFadeEnvelope c = curve;
        c.x[1] = c.x[2] = uint8_t(knee);
        c.y[1] = c.y[2] = level(knee);
        double errorIn = 1e9, errorOut = 1e9;
        float in = 0.0f, out = 0.0f;
        for (int32_t k = 0; k <= 240; ++k) {
            const float shape = -4.0f + 0.025f * float(k);
            c.curveIn = shape;
            if (const double e = worst(c, 1, knee - 1); e < errorIn)
                errorIn = e, in = shape;
            c.curveOut = shape;
            if (const double e = worst(c, knee, 127); e < errorOut)
                errorOut = e, out = shape;
        }
        c.curveIn = in, c.curveOut = out;
        if (const double e = std::max(errorIn, errorOut); e < bestError)
            bestError = e, best = c;
    }
    curve.assign(best);
    lastPower = power;
    lastCurve.assign(best);
    return worst(curve, 1, 127);
}

// A velocity response of its own power: the velocity row's curve, routed
// to the volume with the share's depth, gives 1 - s + s x^power. False
// when no row is free or the row's curve is taken.
bool velocityPowerRow(VstSample& zone, const UsfProg& node, int32_t& rows, int32_t& slots)
{
    constexpr int32_t kVelocitySource = 3, kVelocityCurve = kCurveVelocity, kVolumeTarget = 3;
    constexpr int32_t kVelocityOffset = 176, kVelocityRange = 177;
    if (rows >= kRows || slots >= kRows || zone.getModulationCurve(kVelocityCurve, false))
        return false;
    XFadeEnvelope* curve = zone.getModulationCurve(kVelocityCurve, true);
    if (!curve)
        return false;
    drawVelocityPower(*curve, node.getVelocityPower());
    const float share = std::clamp(node.getVelocitySensitivity(), 0.0f, 1.0f);
    // The row adds (2a - 1)(T - 1) to the gain's 1, a the slot's value.
    zone.setRouting(rows, kVelocitySource, 0.0f, kModValueCode + slots, (1.0f + share) / 2.0f, kVolumeTarget);
    zone.setParameter(kVelocityRange, 1.0f);
    zone.setParameter(kVelocityOffset, 0.0f);
    zone.setParameter(kModValueLow1 + slots, 0.0f);
    zone.setParameter(kModValueHigh1 + slots, 1.0f);
    zone.setModulationCurveTable(kVelocityCurve, true);
    ++rows;
    ++slots;
    return true;
}

// Whether the zone plays only on the release of its key.
bool triggerConditions(VstSample& zone, const UsfProg& node)
{
    bool rt = node.getReleaseTrigger() > 0;
    if (node.getDimensionCount() <= 0)
        return rt;
    zone.setParameter(kTrigCond1, intToNormalized(rt ? 2 : 1, 0, 7));
    int32_t j = 5;
    for (int32_t position = 0; j < 8; ++position) {
        const UsfDim* d = node.getDimension(position);
        if (!d)
            break;
        int32_t source = d->source;
        const int32_t low = std::min(d->low, d->high), high = std::max(d->low, d->high);
        if (source == kUsfSourceKeySwitch) {
            source = 122;
        } else if (source == kUsfSourceNoteOff) {
            rt = d->low > 0;
            zone.setParameter(kTrigCond1, intToNormalized(rt ? 2 : 1, 0, 7));
            continue;
        } else if (source < 0 || source > 120) {
            zone.setFlag(VstSampleParameters::kSelected, true);
            continue;
        }
        if (int64_t(high) - low >= 127)
            continue;
        zone.setParameter(j + 213, intToNormalized(source, 0, 123));
        zone.setParameter(j + 217, intToNormalized(j, 0, 7));
        zone.setParameter(j + 207, intToNormalized(low, 0, 127));
        zone.setParameter(j + 210, intToNormalized(high, 0, 127));
        ++j;
    }
    return rt;
}

void lfos(VstSample& zone, const UsfProg& node)
{
    static const double kNoteValues[] = {0.125, 1.0 / 6, 0.25, 1.0 / 3, 0.375, 0.5, 2.0 / 3,
                                         0.75,  1.0,     4.0 / 3, 1.5, 2.0, 3.0, 4.0};
    const int32_t count = node.getLfoCount();
    const UsfLfo* first = node.getLfo(0);
    if (first && first->getRate() == 0.0f && count > 2)
        first = node.getLfo(2);
    const UsfLfo* second = count >= 2 ? node.getLfo(1) : nullptr;
    const UsfLfo* list[2] = {first, second};
    for (int32_t n = 0; n < 2; ++n) {
        const UsfLfo* lfo = list[n];
        if (!lfo)
            continue;
        const int32_t base = kLfo1Frequency + 4 * n;
        zone.setParameter(base + 2, lfo->isTempoSync() ? 1.0f : 0.0f);
        float frequency;
        if (lfo->isTempoSync()) {
            frequency = 9.0f / 14.0f;
            for (int32_t i = 0; i < 14; ++i)
                if (std::fabs(double(lfo->getRate()) - kNoteValues[i]) <= 0.01) {
                    frequency = float(i) / 14.0f;
                    break;
                }
        } else if (n == 0) {
            frequency = std::clamp(lfo->getRate() / 30.0f, 0.0f, 1.0f);
        } else {
            const float rate = std::clamp(lfo->getRate(), -1.0f, 1000.0f);
            frequency = intToNormalized(int32_t(rate), 0, 10);
        }
        if (!(frequency == frequency))
            frequency = 0.0f;
        zone.setParameter(base, frequency);
        const float delay = std::clamp(lfo->getDelay() * 1000.0f, -1e6f, 1e6f);
        zone.setParameter(base + 1, intToNormalized(delay == delay ? int32_t(delay) : 0, -3, 3));
        zone.setParameter(base + 3, intToNormalized(usfLfoWaveform(lfo->getWaveform()), 0, 9));
    }
}

void modulations(VstSample& zone, const UsfProg& node, int32_t rows, int32_t slots)
{
    const int32_t count = node.getModulationCount();
    for (int32_t i = 0; i < count; ++i) {
        const UsfMod* m = node.getModulation(i);
        if (!m)
            break;
        int32_t source = -1, destination = -1;
        switch (m->getSource()) {
        case 1:
        case 3: source = 1; break;
        case 2: source = 2; break;
        case 4: source = 13; break;
        case 5: source = 12; break;
        default: break;
        }
        switch (m->getDestination()) {
        case 1: destination = 3; break;
        case 2: destination = 5; break;
        case 3: destination = 1; break;
        case 4: destination = 2; break;
        case 5: destination = 4; break;
        default: break;
        }
        if (source < 0 || destination < 0)
            continue;
        if (m->getAmount() != 0.0f && slots < kRows && rows < kRows) {
            zone.setRouting(rows, kModValueCode + slots, (m->getAmount() + 1.0f) / 2.0f, source, 0.5f, destination);
            ++rows;
            ++slots;
        }
        int32_t via = -1, range = -1;
        switch (m->getViaSource()) {
        case kUsfSourceModWheel: via = 5, range = 189; break;
        case kUsfSourceVelocity: via = 3, range = 177; break;
        case kUsfSourcePitchBend: via = 4, range = 183; break;
        case kUsfSourceKey: via = 14, range = 171; break;
        case kUsfSourceReleaseVelocity: via = 15, range = 236; break;
        default: break;
        }
        if (via >= 0 && rows < kRows) {
            zone.setRouting(rows, via, 0.5f, source, 0.5f, destination);
            zone.setParameter(range, (m->getViaAmount() + 1.0f) / 2.0f);
            ++rows;
        }
    }
}

// Rows that add amount times the source to the pitch, in octaves: a row
// carries at most one octave, so a larger amount is shared out over as
// many rows as it needs, when they are free.
void pitchRows(VstSample& zone, int32_t source, double octaves, int32_t& rows, int32_t& slots)
{
    const int32_t n = int32_t(std::ceil(std::fabs(octaves) - 1e-9));
    if (n <= 0 || rows + n > kRows || slots + n > kRows)
        return;
    const float share = float(octaves / n);
    for (int32_t i = 0; i < n; ++i) {
        zone.setRouting(rows, source, 0.5f, kModValueCode + slots, (share + 1.0f) / 2.0f, kPitchTarget);
        ++rows;
        ++slots;
    }
}

// The zone's "Pan" (0 left, 1 right) for the model's pan. The sampler pans
// along a straight line; a SoundFont player by a quarter sine each side
// (gains sin((500 -+ c) pi / 2002) for c of -500..500): the position whose
// two gains stand in that ratio, the level made up below.
float zonePan(const UsfImportContext& context, const UsfProg& node)
{
    const float p = std::clamp((node.getPan() + 1.0f) * 0.5f, 0.0f, 1.0f);
    if (context.typeCode != kUsfFileSoundFont)
        return p;
    const double c = 1000.0 * p - 500.0;
    const double left = std::sin((500.0 - c) * M_PI / 2002.0), right = std::sin((500.0 + c) * M_PI / 2002.0);
    return float(right / (left + right));
}

// What the zone's level makes up for, so that it sounds at the source's:
// the Vintage low-pass model passes 0.72 of the signal below its cutoff
// (1.44 with its second stage), and the sampler pans along a straight line
// where a SoundFont keeps the power of a panned zone (a hard-panned zone of
// a stereo pair sounded 3 dB above a centred one). A stereo zone made of a
// SoundFont's pair plays each half where the pair's hard-panned zones did.
// A SoundFont zone's volume envelope takes nothing off its level, where
// the amplitude envelope's depth does.
float levelMakeup(const UsfImportContext& context, const UsfProg& node, const UsfFilter& filter, int32_t vendor,
                  bool stereo)
{
    double makeup = 1.0;
    if (filter.on && filter.type == kLowPassModel && vendor == 1)
        makeup /= filter.slope >= 24 ? 1.44 : 0.72;
    if (context.typeCode == kUsfFileSoundFont) {
        const double p = zonePan(context, node);
        makeup *= std::sqrt((stereo ? 1.0 : 0.5) / ((1.0 - p) * (1.0 - p) + p * p));
        const double depth = node.getAmpEnvelopeDepth();
        if (node.getAmpEnvelope() && depth > 0.0 && depth < 1.0)
            makeup /= depth;
    }
    return float(makeup);
}

} // namespace

int32_t usfLfoWaveform(int32_t model)
{
    switch (model) {
    case 1: return 1;
    case 2:
    case 3: return 3;
    case 4:
    case 5: return 2; // square forms stay square: "Pulse"
    case 6: return 7;
    default: return 0;
    }
}

int32_t usfFilterType(int32_t model)
{
    switch (model) {
    case 0:
    case 1: return 0;
    case 2: return 2; // band-pass
    case 3: return 1; // high-pass
    default: return -1;
    }
}

bool importUsfVoice(UsfImportContext& context, VstSamplerPatch* patch, const UsfVoiceItem& item, UProgressHook* hook)
{
    UsfProg* node = item.modelNode;
    UsfVoice* voice = node ? node->getVoice() : nullptr;
    UsfSamp* sample = voice ? voice->getSample(item.sampleIndex) : nullptr;
    if (!patch || !sample || !context.sampler)
        return false;
    if (!voice->isExternalFile() && !isUsfWritableRate(voice->getSampleRate())) {
        const std::string why = usfRateRefusal(sample->getName(), voice->getSampleRate());
        auto& notes = context.leftOutSamples;
        if (std::find(notes.begin(), notes.end(), why) == notes.end())
            notes.push_back(why);
        return false;
    }
    context.importer = item.importer;
    VstSamplesPool* pool = patch->getPool() ? patch->getPool() : context.sampler->getSamplesPool();
    VstSample* zone = pool ? pool->newSample(patch) : nullptr;
    if (!zone)
        return false;
    if (!patch->addSample(zone)) {
        pool->deleteSample(zone);
        return false;
    }
    const bool stereo = voice->isStereo() || voice->isPlayableStereo();

    context.sampler->setSampleName(zone, item.name.c_str());
    if (hook)
        hook->setText(item.name.c_str());

    // Range.
    const int32_t transpose = node->getTranspose();
    int32_t low = 0, high = 127;
    node->getKeyRange(low, high);
    zone->setKeyRange(std::clamp(low + transpose, 0, 127), std::clamp(high + transpose, 0, 127));
    node->getVelocityRange(low, high);
    zone->setParameter(kVelocityLow, intToNormalized(low, 0, 127));
    zone->setParameter(kVelocityHigh, intToNormalized(high, 0, 127));
    zone->setParameter(kFatness, 0.0f);
    zone->rootKey = std::clamp(voice->getRootKey() + transpose, 0, 127);

    // Tuning: cents into fine, semitones and octaves; octaves beyond the
    // sampler's five either way are held at the end.
    // A SoundFont's scale tuning, a key follow other than none or whole: the
    // root key stays in tune and each key away from it moves the pitch by
    // the factor (rows below). The other formats keep their whole follow.
    const float follow = node->getKeyFollow();
    const bool scaled =
        context.typeCode == kUsfFileSoundFont && follow != 0.0f && follow != 1.0f && std::isfinite(follow);
    int64_t cents = int64_t(voice->getTune()) + node->getTotalTune() -
                    (scaled ? int64_t(std::lround((follow - 1.0f) * 100.0 * zone->rootKey)) : 0);
    // Octaves past the five the zone's tuning holds: where the key moves
    // the pitch, a root key that many octaves away plays them (a high root
    // under a small scale tuning, a coarse tune of +72).
    if (follow != 0.0f) {
        int64_t excess = std::clamp<int64_t>(cents / 1200, -5, 5) - cents / 1200;
        excess = std::clamp<int64_t>(excess, -(zone->rootKey / 12), (127 - zone->rootKey) / 12);
        zone->rootKey += int32_t(12 * excess);
        cents += 1200 * excess;
    }
    const int64_t octaves = cents / 1200;
    const int64_t semitones = cents / 100;
    zone->setParameter(kTuneFine, intToNormalized(int32_t(cents - 100 * semitones), -100, 100));
    zone->setParameter(kTuneCoarse, intToNormalized(int32_t(semitones - 12 * octaves), -11, 11));
    zone->setParameter(kOctave, intToNormalized(int32_t(std::clamp<int64_t>(octaves, -5, 5)) + 5, 0, 10));

    zone->setParameter(kNoTranspose, node->getKeyFollow() == 0.0f ? 1.0f : 0.0f);
    zone->setParameter(kGlide, intToNormalized(node->getGlideTime(), 0, 3000));
    zone->setParameter(kPan, zonePan(context, *node));

    // Filter.
    const UsfFilter filter = node->getFilter();
    if (!filter.on) {
        zone->setParameter(kDcfBypass, 1.0f);
    } else {
        zone->setParameter(kDcfBypass, 0.0f);
        zone->setParameter(kFilterVendor, intToNormalized(1, 0, 2));
        zone->setParameter(kFilterDb, filter.slope >= 24 ? 1.0f : 0.0f);
        if (filter.type == 0)
            zone->setParameter(kDcfBypass, 1.0f);
        const int32_t type = usfFilterType(filter.type);
        if (type >= 0)
            zone->setParameter(kFilterType, intToNormalized(type, 0, 3));
    }
    const int32_t vendor = normalizedToInt(zone->getParameter(kFilterVendor), 0, 2);
    double cutoff = vendor == 1 ? std::pow(double(filter.cutoff) / 18000.0, double(0.33333334f))
                                : (std::log10(double(filter.cutoff)) - 1.7) / 2.6;
    if (!(cutoff == cutoff))
        cutoff = 0.0;
    zone->setParameter(kCutoff, float(std::clamp(cutoff, 0.0, 1.0)));
    zone->setParameter(kResonance, std::clamp(filter.resonance, 0.0f, 1.0f));
    zone->setParameter(kDcfVelocity, std::clamp(node->getFilterVelocity(), 0.0f, 1.0f));
    zone->setParameter(kDcfAmount, std::clamp(node->getFilterEnvelopeDepth() * 0.5f + 0.5f, 0.0f, 1.0f));
    if (UsfEnv* env = node->getFilterEnvelope()) {
        // A SoundFont envelope also moves the pitch, and its depth may fall.
        const bool soundFont = env->getFormat() == kUsfEnvSoundFont;
        if (node->getFilterEnvelopeDepth() > 0.0f ||
            (soundFont && (node->getFilterEnvelopeDepth() != 0.0f || node->getPitchEnvelopeDepth() != 0)))
            filterEnvelope(*zone, *env, *node);
    }

    // Crossfades.
    int32_t a = 0, b = 0;
    if (node->getKeyFade(a, b))
        zone->setKeyCrossfadeRange(a, b);
    if (node->getVelocityFade(a, b))
        zone->setVelocityCrossfadeRange(a, b);
    int32_t rows = 0, slots = 0;
    controlCrossfade(*zone, *node, rows, slots);

    // Groups: the source's ids become the sampler's voice groups in the
    // order they are met. Ids outside the map get no group.
    if (const UsfGroup* group = node->getGroup()) {
        const int32_t id = std::min(group->getId(), UsfImportContext::kGroupMapSize - 1);
        if (id >= 0) {
            if (context.groupMap[id] == -1)
                context.groupMap[id] = ++context.groupCount;
            zone->setParameter(kVoiceGroup, intToNormalized(context.groupMap[id], 0, 15));
            zone->setParameter(kVoices, intToNormalized(group->getVoices(), 1, 128));
        }
    }

    // A level past what "Volume" holds goes into "DCA Amount" while that has room.
    float volume = node->getTotalVolume() * 0.5f * levelMakeup(context, *node, filter, vendor, stereo);
    float amount = std::clamp(node->getAmpEnvelopeDepth(), 0.0f, 1.0f);
    if (volume > 1.0f && amount > 0.0f && amount < 1.0f) {
        const float shift = std::min(volume, 1.0f / amount);
        volume /= shift;
        amount *= shift;
    }
    zone->setParameter(kVolume, std::clamp(volume, 0.0f, 1.0f));
    zone->setParameter(kDcaAmount, std::min(amount, 1.0f));
    context.zoneLevels.emplace_back(zone, std::max(volume, 0.0f));
    if (node->getVelocityPower() != 2.0f && velocityPowerRow(*zone, *node, rows, slots))
        zone->setParameter(kVelocityAmount, 0.0f);
    else
        zone->setParameter(kVelocityAmount, std::clamp(node->getVelocitySensitivity(), 0.0f, 1.0f));

    const bool releaseTrigger = triggerConditions(*zone, *node);
    if (UsfEnv* env = node->getAmpEnvelope())
        ampEnvelope(*zone, *env, releaseTrigger);
    lfos(*zone, *node);
    modulations(*zone, *node, rows, slots);
    if (node->getPitchEnvelopeDepth() != 0 && node->getFilterEnvelope())
        pitchRows(*zone, kModEnvelopeSource, node->getPitchEnvelopeDepth() / 1200.0, rows, slots);
    // The note source is the key over 128.
    if (scaled)
        pitchRows(*zone, kNoteSource, (double(follow) - 1.0) * 128.0 / 12.0, rows, slots);

    // The sample file, then the range and loops.
    UsfVoiceRange range = readUsfVoiceRange(*voice, item.sampleIndex);
    if (voice->isLooped() && range.loopStart > range.loopEnd) {
        const std::string name = "\"" + std::string(sample->getName() ? sample->getName() : "") + "\"";
        auto& loops = context.droppedLoops;
        if (std::find(loops.begin(), loops.end(), name) == loops.end())
            loops.push_back(name);
    }
    if (!makeUsfSampleFile(context, zone, *voice, sample, stereo, range))
        return false;
    setUsfZoneRange(zone, *voice, sample, range);
    if (hook)
        hook->setText("");
    return true;
}

void takeUsfLevelsIntoProgram(UsfImportContext& context, VstSamplerPatch& program)
{
    float loudest = 1.0f;
    for (const auto& [zone, level] : context.zoneLevels)
        loudest = std::max(loudest, level);
    // A boost past what a zone's "Volume" holds (a DLS region's negative
    // attenuation) is taken up by the program's gain, the zones lowered to
    // match, so that every zone keeps its level against the others.
    const float gain = std::min(loudest, VstSamplerPatch::kMaxGain);
    if (gain > 1.0f) {
        for (const auto& [zone, level] : context.zoneLevels)
            zone->setParameter(kVolume, std::clamp(level / gain, 0.0f, 1.0f));
        std::atomic_ref<float>(program.gain).store(gain, std::memory_order_relaxed);
    }
    context.zoneLevels.clear();
}
