/*
 * Converts a sampler's raw envelope values to seconds and 0..1 levels as stages are appended, then
 * answers them by index or by letter. A stage's record holds its start level, and its end level is
 * the start level in the next record, so appending writes one record ahead of the count. The
 * format code selects the curves and stays fixed through a reset. For one format the curve also
 * depends on how many stages exist, so stages must be added in playing order.
 */
#include "sampler/import/UsfEnv.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN passes through both comparisons unchanged, which is why the callers replace it with 0 first.
float clampTo(double value, double low, double high)
{
    return float(std::min(std::max(value, low), high));
}

// Kurzweil rates: seconds at the raw values 0, 20, ..., 240 and 255.
constexpr double kKurzweilFirst[14] = {0, 0.34, 0.74, 1.14, 1.54, 1.94, 2.68, 3.48, 4.28, 5.2, 7.2, 9.2, 17, 60};
// Same raw positions, for stages that follow the first one.
constexpr double kKurzweilLater[14] = {0, 0.3, 0.37, 0.42, 0.55, 0.75, 1, 1.3, 1.5, 1.9, 2.6, 3.4, 7, 21};

// Interpolates linearly between table entries. With the first table, raw 50 lies halfway between
// entries 2 and 3: 0.74 + 0.4 * 10 / 20 = 0.94 seconds.
double kurzweilSeconds(double raw, const double* table)
{
    if (raw <= 0)
        return 0;
    raw = std::min(raw, 255.0);
    // The last span is 15 wide instead of 20, so it needs its own slope to reach the final entry
    // at 255.
    if (raw >= 240)
        return table[12] + (table[13] - table[12]) * (raw - 240) / 15;
    const int i = int(raw / 20);
    return table[i] + (table[i + 1] - table[i]) * (raw - 20 * i) / 20;
}

} // namespace

UsfBloc* UsfEnv::cloneBloc() const
{
    auto* copy = new UsfEnv(format, role);
    copy->copyFrom(*this);
    return copy;
}

float UsfEnv::convertTime(float rawValue, int32_t kind) const
{
    const double raw = rawValue;
    double t = raw;
    switch (format) {
    case kUsfEnvAkai:
        if (kind == kUsfStageAttack)
            t = (std::pow(10.0, raw * 0.0468) * 0.23 - 0.23) / 1000;
        else if (kind == kUsfStageDecay || kind == kUsfStageRelease)
            t = (std::pow(10.0, raw * 0.045) * 1.5 - 1.5) / 1000;
        else
            t = raw / 1000;
        break;
    // Raw 0 gives 0 for an attack, but 0.003 seconds for a decay and 0.01 for a release.
    case kUsfEnvRoland:
        if (kind == kUsfStageAttack)
            t = std::pow(10.0, raw * 0.0163) * 0.222 - 0.222;
        else if (kind == kUsfStageDecay)
            t = std::pow(10.0, raw * 0.0158) * 0.197 - 0.194;
        else if (kind == kUsfStageRelease)
            t = std::pow(10.0, raw * 0.0181) * 0.034 - 0.024;
        break;
    case kUsfEnvKurzweil:
        // The stage count picks the table and the kind plays no part, so the same raw value
        // converts differently once a stage has been appended.
        t = kurzweilSeconds(raw, stageCount == 0 ? kKurzweilFirst : kKurzweilLater);
        break;
    case kUsfEnvEmu3:
        if (kind == kUsfStageAttack)
            t = (std::pow(8.0, raw / 30) - 1) / 58;
        else if (kind == kUsfStageHold)
            t = (std::pow(8.0, raw / 50) - 1) / 8.5;
        else if (kind == kUsfStageDecay)
            t = (std::pow(8.0, raw / 30) - 1) / 120;
        else if (kind == kUsfStageRelease)
            t = (std::pow(8.0, raw / 30) - 1) / 106;
        break;
    case kUsfEnvEmu2:
        if (kind == kUsfStageAttack)
            t = (std::pow(8.0, raw / 35) - 1) / 17;
        else if (kind == kUsfStageDecay || kind == kUsfStageRelease)
            t = (std::pow(8.0, raw / 35) - 1) / 30;
        break;
    case kUsfEnvSoundFont:
    case kUsfEnvKontakt:
        t = raw / 1000;
        break;
    default:
        break;
    }
    if (std::isnan(t))
        t = 0;
    return clampTo(t, 0, 60);
}

// Formats without a case, SoundFont and Kontakt among them, must hand over levels already in 0..1,
// although the times of those two are scaled.
float UsfEnv::convertLevel(float rawValue) const
{
    const double raw = rawValue;
    double v = raw;
    switch (format) {
    case kUsfEnvAkai:
        // Raw 0 gives 0.00112 rather than silence; raw 99 gives about 1.045 and is cut to 1.
        v = std::pow(10.0, raw * 0.03) * 0.00112;
        break;
    case kUsfEnvRoland:
        v = std::pow(10.0, raw * 0.0025) * 1.2 - 1.2;
        break;
    case kUsfEnvKurzweil:
        v = raw / 100;
        break;
    case kUsfEnvEmu3:
        v = raw < 90 ? (std::pow(8.0, raw / 38) - 1) / 340 : std::pow(8.0, raw / 127) * 0.125;
        break;
    case kUsfEnvEmu2:
        v = (std::pow(10.0, raw / 30) - 1) / 17112;
        break;
    default:
        break;
    }
    if (std::isnan(v))
        v = 0;
    return clampTo(v, 0, 1);
}

// Fills the record behind the last stage without counting it, so the caller must first check that
// there is room. The level is left alone because addStageTo may already have stored the previous
// end level there.
UsfEnv::Stage& UsfEnv::beginStage(int32_t kind, float rawTime)
{
    Stage& s = stages[stageCount];
    s.kind = kind;
    s.time = convertTime(rawTime, kind);
    // Attacks under 10 ms become immediate: Akai raw 30 converts to about 5.6 ms and is stored as
    // 0.
    if (kind == kUsfStageAttack && s.time < 0.01f)
        s.time = 0;
    return s;
}

int32_t UsfEnv::addStage(int32_t kind, float startLevel, float rawTime)
{
    if (stageCount >= kMaxStages)
        return stageCount;
    Stage& s = beginStage(kind, rawTime);
    s.level = convertLevel(startLevel);
    if (stageCount > 0) {
        const Stage& before = stages[stageCount - 1];
        if (before.kind == kind && before.level == s.level && before.time < 0.001f)
            return stageCount;
    }
    return ++stageCount;
}

// The start level is whatever the record already holds: 0 in a fresh envelope, else the end level
// of the stage before. In Kurzweil values, an attack to 100 and then a decay to 50 leave the
// levels 0, 1 and 0.5 with a count of 2.
int32_t UsfEnv::addStageTo(int32_t kind, float rawTime, float endLevel, float)
{
    if (stageCount >= kMaxStages)
        return stageCount;
    const Stage& s = beginStage(kind, rawTime);
    const float end = convertLevel(endLevel);
    // A stage that repeats the kind before it, keeps the level and lasts under 1 ms adds nothing
    // and is not counted. The first stage is kept however short it is.
    if (stageCount > 0) {
        const Stage& before = stages[stageCount - 1];
        if (before.kind == kind && s.level == end && s.time < 0.001f)
            return stageCount;
    }
    // The seventh stage has no record behind it to hold its end level.
    if (stageCount + 1 < kMaxStages)
        stages[stageCount + 1].level = end;
    return ++stageCount;
}

void UsfEnv::addMod(int32_t source, int32_t stage, float amount)
{
    // A source whose low 16 bits are all set counts as none. The negated comparison refuses a NaN
    // amount along with zero and negative ones.
    if (modCount >= kMaxMods || (source & 0xFFFF) == 0xFFFF || !(amount > 0))
        return;
    mods[modCount].source = uint8_t(source);
    mods[modCount].stage = uint8_t(stage);
    mods[modCount].amount = amount;
    ++modCount;
}

int32_t UsfEnv::getStageKind(int32_t i) const
{
    return i >= 0 && i < stageCount ? stages[i].kind : 0;
}

float UsfEnv::getStageTime(int32_t i) const
{
    return i >= 0 && i < stageCount ? stages[i].time : 0.0f;
}

float UsfEnv::getStageLevel(int32_t i) const
{
    // The index may equal the count to reach the end level, but a full envelope answers 0 there
    // because the array stops at seven records.
    return i >= 0 && i <= stageCount && i < kMaxStages ? stages[i].level : 0.0f;
}

int32_t UsfEnv::getSustainStage() const
{
    // The first release stage, or the last stage when there is none; an empty envelope answers -1.
    for (int32_t i = 0; i < stageCount; ++i)
        if (stages[i].kind == kUsfStageRelease)
            return i;
    return stageCount - 1;
}

int32_t UsfEnv::readNamedStages(const char* letters, float* levels, float* times) const
{
    int32_t written = 0;
    if (!letters)
        return 0;
    float lastLevel = stages[0].level;
    // W counts only as the first letter; further on it is skipped like an unknown one and writes
    // no entry. Both arrays need room for one entry per letter.
    if (*letters == 'W') {
        levels[written] = stages[0].level;
        times[written] = stageCount > 0 && stages[0].kind == kUsfStageDelay ? stages[0].time : 0.0f;
        ++written;
        ++letters;
    }
    int32_t current = 0;
    for (; *letters; ++letters) {
        int32_t kind;
        switch (*letters) {
        case 'A': kind = kUsfStageAttack; break;
        case 'H': kind = kUsfStageHold; break;
        case 'D': kind = kUsfStageDecay; break;
        case 'R': kind = kUsfStageRelease; break;
        default: continue;
        }
        // Relies on the kind codes rising in playing order. The index never moves back, so the
        // letters have to follow that order too.
        while (current < stageCount && stages[current].kind < kind)
            ++current;
        if (current < stageCount && stages[current].kind == kind) {
            lastLevel = stages[current].level;
            float time = stages[current].time;
            // Two adjacent stages of one kind are reported as one: decays of 0.3 and 0.5 seconds
            // give 0.8, with the level of the first.
            if (current + 1 < stageCount && stages[current + 1].kind == kind)
                time += stages[current + 1].time;
            levels[written] = lastLevel;
            times[written] = time;
        } else {
            levels[written] = lastLevel;
            times[written] = 0.0f;
        }
        ++written;
        if (current < stageCount)
            ++current;
    }
    return written;
}

// Copies this class's own fields only, nothing of the UsfBloc base. A new field has to be added
// here, or clones will lose it.
void UsfEnv::copyFrom(const UsfEnv& other)
{
    format = other.format;
    readUnit = other.readUnit;
    role = other.role;
    for (int32_t i = 0; i < kMaxStages; ++i)
        stages[i] = other.stages[i];
    stageCount = other.stageCount;
    for (int32_t i = 0; i < kMaxMods; ++i)
        mods[i] = other.mods[i];
    modCount = other.modCount;
}

void UsfEnv::reset()
{
    readUnit = 0;
    // The levels must be cleared as well as the count, since addStageTo takes the first stage's
    // start level from the first record.
    for (Stage& s : stages)
        s = Stage();
    stageCount = 0;
    for (Mod& m : mods)
        m = Mod();
    modCount = 0;
}
