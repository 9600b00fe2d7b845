#pragma once
// Preset objects of the conditional-trigger and modulation pages, kept in the
// presets file's "CondTrig" and "Modulation" sections. What the numbers mean
// is the pages' business; these classes only keep and store them.

#include <cstdint>

#include "sampler/files/CPresetObject.h"

class XFadeEnvelope;

class VsCondTrigPreset : public CPresetObject
{
public:
    struct Condition
    {
        int32_t cond = 0, min = 0, max = 127;
    };

    const char* getClassName() const override { return "VsCondTrigPreset"; }
    bool restore(IPresetRestoreCallback& element) override;
    bool store(IPresetStoreCallback& writer) override;
    // The "CondTrig" section's factory.
    static CPresetObject* createPreset(const char* elementName);

    Condition conditions[3];
    int32_t playIf[4] = {1, 0, 0, 0};
    int32_t booleans[3] = {};
    int32_t logic = 0;
};

class VsModulationPreset : public CPresetObject
{
public:
    static constexpr int32_t kEntries = 12;
    static constexpr int32_t kEnvelopes = 13;

    struct Entry
    {
        int32_t src = 0;
        float srcVal = 0.0f;
        int32_t mod = 0;
        float modVal = 0.0f;
        int32_t dst = 0;
        float rangeLo = 0.0f;
        float rangeHi = 1.0f;
    };
    struct Triple
    {
        float range = 1.0f, offset = 0.5f;
        int32_t func = 0;
    };

    VsModulationPreset() = default;
    ~VsModulationPreset() override;
    VsModulationPreset(const VsModulationPreset&) = delete;
    VsModulationPreset& operator=(const VsModulationPreset&) = delete;

    const char* getClassName() const override { return "VsModulationPreset"; }
    bool restore(IPresetRestoreCallback& element) override;
    bool store(IPresetStoreCallback& writer) override;
    // The "Modulation" section's factory.
    static CPresetObject* createPreset(const char* elementName);

    // The entries in use (dst not 0), in order; their number.
    int32_t getActiveEntries(Entry* out) const;
    // Marks the amount slots that the entries in use read (sources 22..33)
    // or write (destinations 6..17); the number marked.
    int32_t countAmountSlots(bool flags[12]) const;
    static int32_t countAmountSlots(const Entry (&rows)[kEntries], bool flags[12]);
    static void resetEntry(Entry& entry) { entry = Entry(); }
    XFadeEnvelope* getEnvelope(int32_t index) const { return index >= 0 && index < kEnvelopes ? envelopes[index] : nullptr; }
    // The preset owns the curve from now on (null removes it); false and the
    // curve freed for a number outside 0..12.
    bool takeEnvelope(int32_t index, XFadeEnvelope* curve);

    Entry entries[kEntries];
    int32_t controllers[4] = {};
    Triple controllerTriples[4];
    Triple triples[8];

private:
    XFadeEnvelope* envelopes[kEnvelopes] = {};
};
