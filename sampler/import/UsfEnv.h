#pragma once
// An imported envelope: up to seven stages of kind, start level (0..1) and
// duration (seconds). Importers hand over the source's raw values with the
// envelope's format code, and the stage is converted by that format's curve
// when it is appended.

#include <cstdint>

#include "sampler/import/UsfBloc.h"

enum UsfEnvFormat : int32_t
{
    kUsfEnvAkai = 1,
    kUsfEnvRoland = 4,
    kUsfEnvKurzweil = 5,
    kUsfEnvEmu3 = 6,
    kUsfEnvEmu2 = 7,
    kUsfEnvSoundFont = 9,
    kUsfEnvGiga = 10,
    kUsfEnvExs = 11,
    kUsfEnvKontakt = 14,
};

enum UsfEnvStage : int32_t
{
    kUsfStageDelay = 0,
    kUsfStageAttack = 1,
    kUsfStageHold = 2,
    kUsfStageDecay = 3,
    kUsfStageRelease = 4,
};

class UsfEnv : public UsfBloc
{
public:
    static constexpr int32_t kMaxStages = 7;
    static constexpr int32_t kMaxMods = 6;

    UsfEnv(int32_t format, int32_t role) : format(format), role(role) {}
    UsfBloc* cloneBloc() const override;

    // Both answer the stage count; an eighth stage is ignored.
    int32_t addStage(int32_t kind, float startLevel, float rawTime);
    int32_t addStageTo(int32_t kind, float rawTime, float endLevel, float extra);
    void addMod(int32_t source, int32_t stage, float amount);

    int32_t getStageCount() const { return stageCount; }
    int32_t getStageKind(int32_t i) const;
    float getStageTime(int32_t i) const;
    // With i equal to the count: the end level held behind the last stage.
    float getStageLevel(int32_t i) const;
    void setReadUnit(int32_t unit) { readUnit = unit; }
    int32_t getSustainStage() const;
    int32_t getRole() const { return role; }
    int32_t getFormat() const { return format; }
    int32_t getModCount() const { return modCount; }

    // One entry per letter (W, A, H, D, R) into levels and times; see the
    // letters' meaning in the conversion. Answers the entries written.
    int32_t readNamedStages(const char* letters, float* levels, float* times) const;
    void copyFrom(const UsfEnv& other);
    void reset();

    float convertTime(float raw, int32_t kind) const;
    float convertLevel(float raw) const;

private:
    struct Stage
    {
        float level = 0.0f;
        float time = 0.0f;
        int32_t kind = 0;
    };
    struct Mod
    {
        uint8_t source = 0;
        uint8_t stage = 0;
        float amount = 0.0f;
    };

    // The next stage's kind and converted time.
    Stage& beginStage(int32_t kind, float rawTime);

    int32_t format;
    int32_t readUnit = 0;
    int32_t role;
    // One record more than stages: the end level of the last stage.
    Stage stages[kMaxStages];
    int32_t stageCount = 0;
    Mod mods[kMaxMods];
    int32_t modCount = 0;
};
