#pragma once
// The GUI value of one parameter of the plug-in object: controls show the
// normalised value the plug-in reports and change it through the plug-in, so
// that the host records automation and hears the begin and end of edits.

#include <cstdint>
#include <vector>

#include "framework/core/FString.h"
#include "framework/gui/value/UValue.h"

class AudioEffectX;

class VSTParameterProxy : public UValue
{
    CM_DECLARE_CLASS(VSTParameterProxy, UValue)

public:
    static constexpr int32_t kDefaultSteps = 32768;

    VSTParameterProxy(AudioEffectX* plugin, int32_t parameter);
    VSTParameterProxy(const VSTParameterProxy& other) = default;

    void setValue(int32_t value) override;
    int32_t getValue() const override;
    int32_t getMax() const override { return steps; }
    // Also makes the default the middle step.
    void setMax(int32_t value) override;
    bool getDefault(int32_t* value) const override;
    bool setDefault(int32_t value) override;
    void setNormalized(float x) override;
    void increment() override;
    void decrement() override;
    void beginEdit() override;
    void endEdit() override;
    void toString(FString& out) const override;
    // What the plug-in reports.
    float getNormalized() const override;
    // Through the plug-in's text parser; nothing changes when it refuses.
    void setText(const char* text) override;
    virtual void setPluginParameter(float value);

    // Names shown instead of the plug-in's text, one per step.
    void addValueName(const char* text);
    void addValueNames(const char* const* texts);
    int32_t countValueNames() const { return int32_t(valueNames.size()); }

    AudioEffectX* getPlugin() const { return plugin; }
    float getCachedValue() const { return cachedValue; }
    // The next read asks the plug-in again.
    void forgetCachedValue() { cachedValue = -1.0f; }

protected:
    void cachedValueRefresh() { cachedValue = getNormalized(); }

private:
    AudioEffectX* plugin;
    int32_t steps = kDefaultSteps;
    mutable float cachedValue = -1.0f;
    int32_t defaultValue = kDefaultSteps / 2;
    std::vector<FString> valueNames;
    bool busy = false;
};
