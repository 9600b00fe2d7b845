/*
 * Translates between a control's whole steps and the plug-in's normalised 0 to 1 value. Writes
 * pass through setNormalized, which sends them to the plug-in, reads back what it accepted and
 * then reports the change; text entry goes through the plug-in's parser instead. While
 * notification is off, a write stays in the cached value and the plug-in hears nothing.
 */
#include "sampler/editor/VSTParameterProxy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sampler/plugin/AudioEffect.h"

namespace vstparameterproxy {

// About 1 % of the default range.
constexpr int32_t kCoarseStep = 327;

int32_t toStep(float normalized, int32_t steps)
{
    // Rounds to the nearest step: 0.6 with 4 steps gives 2.4, plus 0.5 is 2.9, so step 2.
    return int32_t(std::floor(double(normalized) * steps + 0.5));
}

} // namespace vstparameterproxy

VSTParameterProxy::VSTParameterProxy(AudioEffectX* plugin, int32_t parameter) : plugin(plugin)
{
    flags = kEnabled | uint32_t(kKindNumber);
    tag = parameter;
}

void VSTParameterProxy::setValue(int32_t value)
{
    value = std::clamp(value, 0, steps);
    setNormalized(steps > 0 ? float(double(value) / steps) : 0.0f);
}

int32_t VSTParameterProxy::getValue() const
{
    // With notification off the plug-in does not have the latest value, so the cache answers.
    const float n = (flags & kNotifyOff) ? cachedValue : getNormalized();
    return vstparameterproxy::toStep(n, steps);
}

void VSTParameterProxy::setMax(int32_t value)
{
    steps = value;
    // Overwrites an earlier default, so setDefault must come after setMax and after the last added
    // name.
    defaultValue = value / 2;
}

bool VSTParameterProxy::getDefault(int32_t* value) const
{
    if (value)
        *value = defaultValue;
    return true;
}

bool VSTParameterProxy::setDefault(int32_t value)
{
    defaultValue = value;
    return true;
}

void VSTParameterProxy::setNormalized(float x)
{
    // A change report that comes back while the plug-in takes the value.
    if (busy)
        return;
    // Held through changed() too: a listener that sets this value from its change report is
    // ignored.
    busy = true;
    // The negated test also catches NaN, which becomes 0.
    if (!(x >= 0.0f))
        x = 0.0f;
    x = std::min(x, 1.0f);
    // The -1 left by forgetCachedValue lies outside the range, so the next write always goes
    // through.
    if (x != cachedValue || std::isnan(cachedValue)) {
        cachedValue = x;
        if (!(flags & kNotifyOff)) {
            setPluginParameter(x);
            // The plug-in may round to its own steps.
            cachedValue = getNormalized();
            changed(kChanged);
        }
    }
    busy = false;
}

void VSTParameterProxy::increment()
{
    if (steps != kDefaultSteps) {
        UValue::increment();
        return;
    }
    const int32_t value = getValue();
    if (value < getMax())
        setValue(value + vstparameterproxy::kCoarseStep);
}

void VSTParameterProxy::decrement()
{
    if (steps != kDefaultSteps) {
        UValue::decrement();
        return;
    }
    const int32_t value = getValue();
    if (value > getMin())
        setValue(value - vstparameterproxy::kCoarseStep);
}

void VSTParameterProxy::beginEdit()
{
    UValue::beginEdit();
    if (plugin)
        plugin->beginEdit(tag);
}

void VSTParameterProxy::endEdit()
{
    UValue::endEdit();
    if (plugin)
        plugin->endEdit(tag);
}

void VSTParameterProxy::toString(FString& out) const
{
    if (valueNames.empty()) {
        char text[100] = {};
        if (plugin)
            plugin->getParameterDisplay(tag, text);
        text[sizeof text - 1] = 0;
        out = FString(text);
        return;
    }
    if (!(flags & kNotifyOff))
        cachedValue = getNormalized();
    // Three names make 2 steps, so 0.5 gives index 1, the second name.
    const int32_t index = vstparameterproxy::toStep(cachedValue, steps);
    // An index without a name leaves the caller's text as it was.
    if (index >= 0 && size_t(index) < valueNames.size())
        out = valueNames[size_t(index)];
}

float VSTParameterProxy::getNormalized() const { return plugin ? plugin->getParameter(tag) : 0.0f; }

void VSTParameterProxy::setText(const char* text)
{
    if (!plugin || !text)
        return;
    // The plug-in's parser takes a writable text.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    if (!plugin->string2parameter(tag, copy.data()))
        return;
    cachedValue = getNormalized();
    changed(kChanged);
}

void VSTParameterProxy::setPluginParameter(float value)
{
    if (plugin)
        plugin->setParameterAutomated(tag, value);
}

void VSTParameterProxy::addValueName(const char* text)
{
    valueNames.emplace_back(text ? text : "");
    // The highest step is the last name's index, so a single name leaves only step 0.
    setMax(int32_t(valueNames.size()) - 1);
    changed(kChanged);
}

void VSTParameterProxy::addValueNames(const char* const* texts)
{
    // The list must end with a null pointer; a null list adds nothing.
    for (; texts && *texts; ++texts)
        addValueName(*texts);
}
