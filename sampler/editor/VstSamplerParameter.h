#pragma once
// The editor's values of host parameters: the global parameters by their
// index, and the edited zone's parameter n as index 128 + n. Writes of zone
// parameters go to the edited zone and reach the host under the edited
// channel's own index (128 + 237 * channel + n); the parameters past the
// host's block (n >= 237) are the editor's alone.

#include <cstdint>

#include "sampler/editor/VSTParameterProxy.h"

class VstSampler;

class VstSamplerParameter : public VSTParameterProxy
{
    CM_DECLARE_CLASS(VstSamplerParameter, VSTParameterProxy)
public:
    // Steps, default and choices by index.
    VstSamplerParameter(VstSampler* sampler, int32_t index);
    VstSamplerParameter(const VstSamplerParameter& other) = default;

    float getNormalized() const override;
    void setPluginParameter(float value) override;
    void setText(const char* text) override;
    void increment() override;
    void decrement() override;
    // The host hears the edit under the index it automates.
    void beginEdit() override;
    void endEdit() override;

    VstSampler* getSampler() const { return sampler; }
    // The host's index of this value for the edited channel; -1 when the host has none.
    int32_t hostIndex() const;

protected:
    bool isZoneParameter() const { return tag >= 128; }
    int32_t zoneParameter() const { return tag - 128; }
    // The key and velocity range and the root key: one undo copy of the program per edit.
    void takeUndoCopy();
    void tellEditor(float value);

private:
    VstSampler* sampler;
    bool undoTaken = false;
};

// A modulation amount that can show semitones (-12.0 to +12.0).
class VstAmountParameter : public VstSamplerParameter
{
public:
    VstAmountParameter(VstSampler* sampler, int32_t index) : VstSamplerParameter(sampler, index) {}
    // Answers as a VstSamplerParameter.
    CmObject* clone() const override { return new VstAmountParameter(*this); }

    void toString(FString& out) const override;
    void setText(const char* text) override;

    bool showsSemitones() const { return semitones; }
    void setShowsSemitones(bool state) { semitones = state; }

private:
    bool semitones = false;
};
