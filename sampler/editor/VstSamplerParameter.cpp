#include "sampler/editor/VstSamplerParameter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Text.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr int32_t kBlock = VstSampler::kZoneParametersPerChannel;
constexpr int32_t kNoteLow = 204, kNoteHigh = 205, kVelocityLow = 202, kVelocityHigh = 203, kRootKey = 147;

const char* const kLfoWaves[] = {"Sine",    "Triangle", "Pulse",       "Sawtooth", "SawPulse", "Pulse15",
                                 "Pulse30", "SineComplex", "Log Pos", "Log Neg",  nullptr};
const char* const kReleaseModes[] = {"No Mode",           "NoteOff Env. at current Pos.", "NoteOn Env. at Sustain",
                                     "NoteOff Velocity", "Current Amplitude",            "Decay",
                                     nullptr};

struct Steps
{
    int32_t first, last, steps, defaultStep;
    bool stepped;
};

// -1: keep the base's; -2: the default is the number of steps.
const Steps kSteps[] = {
    {129, 129, 128, 64, false},    {130, 130, 100, 100, false},   {135, 135, 100, 100, false},
    {359, 359, 100, 100, false},   {131, 131, 100, 50, false},    {138, 138, 100, 50, false},
    {132, 132, 100, 0, false},     {136, 136, 100, 0, false},     {142, 142, 100, 0, false},
    {137, 137, 200, 100, true},    {145, 145, 200, 100, true},    {143, 143, 10, 5, false},
    {144, 144, 22, 11, false},     {146, 146, 300, 0, true},      {147, 147, 127, 36, false},
    {204, 205, 127, 36, false},    {148, 148, 16, 1, false},      {149, 149, 127, 15, false},
    {152, 152, 3000, 750, false},  {153, 153, 600, 300, false},   {157, 157, 600, 300, false},
    {156, 156, 1000, 250, false},  {160, 171, 20000, 10000, false}, {172, 183, 100, 0, false},
    {184, 195, 100, 100, false},   {202, 202, 127, 0, false},     {203, 203, 127, 127, false},
    {267, 267, 1000, 666, false},  {283, 283, 1000, 666, false},  {356, 356, 1000, 0, false},
};

} // namespace

VstSamplerParameter::VstSamplerParameter(VstSampler* owner, int32_t index)
    : VSTParameterProxy(owner, index), sampler(owner)
{
    // Controls that step a value in bursts (a value box's drag or held
    // arrows) then frame the whole burst as one edit: the host records one
    // gesture and Undo takes the state before it.
    setNotifyOnEdit(true);
    for (const Steps& s : kSteps)
        if (index >= s.first && index <= s.last) {
            setMax(s.steps);
            setDefault(s.defaultStep);
            if (s.stepped)
                setStepped(true);
            return;
        }
    switch (index) {
    case 2:
    case 266:
    case 282:
    case 368:
    case 370:
        setDefault(0);
        break;
    case 128:
        setStepped(true);
        break;
    case 155:
    case 159:
        addValueNames(kLfoWaves);
        break;
    case 360:
        addValueNames(kReleaseModes);
        break;
    case 367:
    case 369:
        setDefault(getMax());
        break;
    default: // index 0 and the rest: the middle step
        break;
    }
}

int32_t VstSamplerParameter::hostIndex() const
{
    if (!isZoneParameter())
        return tag;
    if (zoneParameter() >= kBlock || !sampler)
        return -1;
    return VstSampler::kFirstZoneParameter + kBlock * sampler->getEditChannel() + zoneParameter();
}

float VstSamplerParameter::getNormalized() const
{
    if (!sampler)
        return 0.0f;
    return isZoneParameter() ? sampler->getZoneParameter(zoneParameter()) : sampler->getParameter(tag);
}

void VstSamplerParameter::takeUndoCopy()
{
    // The root key is a header box beside the ranges: without its own copy,
    // Undo after it would bring back the program as an older edit left it.
    if ((tag != kRootKey && (tag < kVelocityLow || tag > kNoteHigh)) || !sampler)
        return;
    // Inside an edit (a drag) only its first write copies, so Undo goes back
    // to before the whole edit.
    if (isEditing() && undoTaken)
        return;
    undoTaken = isEditing();
    VstSamplerPatch* program = sampler->getEditPatch() ? sampler->getEditPatch()->getProgramPatch() : nullptr;
    if (program)
        if (VstSamplerClipboard* clipboard = sampler->getClipboard())
            clipboard->takeUndoSnapshot(program);
}

void VstSamplerParameter::tellEditor(float value)
{
    if (IVsEditor* editor = sampler ? sampler->getEditorController() : nullptr)
        editor->onSpecialParameter(tag, value);
}

void VstSamplerParameter::setPluginParameter(float value)
{
    if (!sampler)
        return;
    if (!isZoneParameter()) {
        sampler->setParameterAutomated(tag, value);
        sampler->setParameter(tag, value);
        return;
    }
    if (zoneParameter() > kBlock)
        return;
    takeUndoCopy();
    // Tells the host under the edited channel's index (none past its block).
    sampler->setZoneParameter(zoneParameter(), value, false);
    tellEditor(value);
}

void VstSamplerParameter::setText(const char* text)
{
    if (!sampler || !text)
        return;
    if (isZoneParameter())
        takeUndoCopy();
    const int32_t index = hostIndex();
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    if (index >= 0 && sampler->string2parameter(index, copy.data())) {
        cachedValueRefresh();
        changed(kChanged);
    }
    tellEditor(getNormalized());
}

// A step on its own is an edit; inside a control's burst it is part of that one.
void VstSamplerParameter::increment()
{
    const bool alone = !isEditing();
    if (alone)
        beginEdit();
    VSTParameterProxy::increment();
    if (alone)
        endEdit();
}

void VstSamplerParameter::decrement()
{
    const bool alone = !isEditing();
    if (alone)
        beginEdit();
    VSTParameterProxy::decrement();
    if (alone)
        endEdit();
}

void VstSamplerParameter::beginEdit()
{
    undoTaken = false;
    UValue::beginEdit();
    if (!sampler)
        return;
    const int32_t index = hostIndex();
    if (index >= 0)
        sampler->beginEdit(index);
    else
        sampler->beginZoneGesture();
}

void VstSamplerParameter::endEdit()
{
    UValue::endEdit();
    undoTaken = false;
    if (!sampler)
        return;
    const int32_t index = hostIndex();
    if (index >= 0)
        sampler->endEdit(index);
    else
        sampler->endZoneGesture();
}

// ---- VstAmountParameter -------------------------------------------------------------------

void VstAmountParameter::toString(FString& out) const
{
    if (!semitones) {
        VstSamplerParameter::toString(out);
        return;
    }
    out = platform::formatText("%.1f", double(getNormalized()) * 24.0 - 12.0).c_str();
}

void VstAmountParameter::setText(const char* text)
{
    if (!semitones) {
        VstSamplerParameter::setText(text);
        return;
    }
    double number = 0.0;
    if (!readFiniteNumber(text, number) || !getSampler())
        return;
    number = std::clamp(number, -12.0, 12.0);
    getSampler()->setZoneParameter(zoneParameter(), float((number + 12.0) / 24.0));
    cachedValueRefresh();
    changed(kChanged);
}
