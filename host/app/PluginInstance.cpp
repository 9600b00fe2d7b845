/*
 * Wraps the AEffect of one plug-in in plain C++ calls: settings and queries go through dispatch,
 * audio goes straight to the effect's own function pointers. PluginManager::loadPlugin fills in
 * module and effect. Until effect is set, the wrappers do nothing or answer with zero, false or a
 * fallback. The output queries share one pin request, and suspended remembers which on/off state
 * the plug-in was last told.
 */
#include "host/app/PluginInstance.h"

#include <cstring>

#include "host/app/PluginManager.h"

PluginInstance::PluginInstance() = default;

// The dispatcher's code lives in the module, so effClose must be sent before the instance is
// deleted, as PluginManager::unloadPlugin does.
PluginInstance::~PluginInstance()
{
    // effClose is the manager's job; the module goes with the instance.
    module.reset();
}

// Exceptions from the plug-in pass through here; callers that must go on after one, such as
// setProgram and passChunk, catch it themselves. Without an effect the answer is 0.
intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return effect ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

void PluginInstance::onIdle()
{
    if (needsIdle)
        dispatch(vst::effIdle);
}

int32_t PluginInstance::getNumInputs() const
{
    return effect ? effect->numInputs : 0;
}

int32_t PluginInstance::getNumOutputs() const
{
    return effect ? effect->numOutputs : 0;
}

int32_t PluginInstance::getNumPrograms() const
{
    return effect ? effect->numPrograms : 0;
}

bool PluginInstance::canProcessReplacing() const
{
    return effect && (effect->flags & vst::effFlagsCanReplacing);
}

bool PluginInstance::usesChunks() const
{
    return effect && (effect->flags & vst::effFlagsProgramChunks);
}

void PluginInstance::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (effect && effect->processReplacing)
        effect->processReplacing(effect, inputs, outputs, frames);
}

void PluginInstance::process(float** inputs, float** outputs, int32_t frames)
{
    if (effect && effect->process)
        effect->process(effect, inputs, outputs, frames);
}

// 1 means that n was in range and the call did not throw; the plug-in's own answer is not looked
// at. With 8 programs, 0 to 7 are passed on.
int32_t PluginInstance::setProgram(int32_t n)
{
    if (n < 0 || n >= getNumPrograms())
        return 0;
    try {
        dispatch(vst::effSetProgram, 0, n);
        return 1;
    } catch (...) {
        return 0;
    }
}

void PluginInstance::setProgramName(int32_t index, const char* text)
{
    dispatch(vst::effSetProgramName, index, 0, const_cast<char*>(text));
}

// Reads the current program's name without surrounding white space and returns its length. "  Lead
// " gives "Lead" and 4, a blank name gives 0, and a negative answer gives -1 with text untouched.
int32_t PluginInstance::getProgramName(std::string& text)
{
    char buffer[128] = {};
    if (dispatch(vst::effGetProgramName, 0, 0, buffer) < 0)
        return -1;
    // Ends the string even if the plug-in filled the buffer without a terminator.
    buffer[127] = 0;
    std::string value = buffer;
    const char* space = " \t\r\n\f\v";
    const size_t first = value.find_first_not_of(space);
    value = first == std::string::npos ? std::string() : value.substr(first, value.find_last_not_of(space) - first + 1);
    text = value;
    return int32_t(text.size());
}

void PluginInstance::setSampleRate(float rate)
{
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
}

void PluginInstance::setBlockSize(int32_t frames)
{
    dispatch(vst::effSetBlockSize, 0, frames);
}

// suspended starts true, so the first resume reaches the plug-in and repeated calls do not. The
// flag changes after the dispatch, so a throw leaves the old state.
void PluginInstance::resume()
{
    if (!suspended)
        return;
    dispatch(vst::effMainsChanged, 0, 1);
    suspended = false;
}

void PluginInstance::suspend()
{
    if (suspended)
        return;
    dispatch(vst::effMainsChanged, 0, 0);
    suspended = true;
}

// Only an answer of exactly 1 counts as yes.
bool PluginInstance::canDo(const char* text)
{
    return dispatch(vst::effCanDo, 0, 0, const_cast<char*>(text)) == 1;
}

bool PluginInstance::isOwnMakers()
{
    char vendor[vst::kMaxVendorStrLen + 1] = {};
    dispatch(vst::effGetVendorString, 0, 0, vendor);
    // The length leaves out the terminator. The character after the match must be the end or a
    // space, so a longer word that merely starts with kVendor does not match.
    const size_t length = sizeof PluginManager::kVendor - 1;
    return std::strncmp(vendor, PluginManager::kVendor, length) == 0 && (vendor[length] == 0 || vendor[length] == ' ');
}

intptr_t PluginInstance::vendorCall(int32_t value, float opt)
{
    return dispatch(vst::effVendorSpecific, kVendorIndex, value, nullptr, opt);
}

// An output the plug-in does not describe comes back all zero, even if the plug-in wrote into the
// struct before answering 0. It then counts as mono.
vst::VstPinProperties PluginInstance::outputProperties(int32_t n)
{
    vst::VstPinProperties properties{};
    if (dispatch(vst::effGetOutputProperties, n, 0, &properties) == 0)
        properties = vst::VstPinProperties{};
    properties.label[sizeof properties.label - 1] = 0;
    return properties;
}

// Falls back to a zero-based name such as "Out 3" when the pin is not described or has no label.
bool PluginInstance::getOutputName(std::string& text, int32_t n)
{
    vst::VstPinProperties properties{};
    const intptr_t answer = dispatch(vst::effGetOutputProperties, n, 0, &properties);
    properties.label[sizeof properties.label - 1] = 0;
    if (answer != 0 && properties.label[0])
        text = properties.label;
    else
        text = "Out " + std::to_string(n);
    return true;
}

bool PluginInstance::describesOutput(int32_t n)
{
    vst::VstPinProperties properties{};
    return dispatch(vst::effGetOutputProperties, n, 0, &properties) != 0;
}

bool PluginInstance::isOutputStereo(int32_t n)
{
    return (outputProperties(n).flags & vst::kVstPinIsStereo) != 0;
}

// The arrangement type counts only when the pin sets kVstPinUseSpeaker; otherwise the stereo flag
// decides between 2 and 1. Type 12 gives 5, and types outside 1 to 15 give 1.
int32_t PluginInstance::getOutputChannelCount(int32_t n)
{
    const vst::VstPinProperties p = outputProperties(n);
    if (!(p.flags & vst::kVstPinUseSpeaker))
        return (p.flags & vst::kVstPinIsStereo) ? 2 : 1;
    const int32_t type = p.arrangementType;
    if (type >= 1 && type <= 5)
        return 2;
    if (type == 6 || type == 7)
        return 3;
    if (type >= 8 && type <= 11)
        return 4;
    if (type >= 12 && type <= 14)
        return 5;
    if (type == 15)
        return 6;
    return 1;
}

void PluginInstance::getSpeakerName(std::string& text, int32_t n, int32_t channel)
{
    // One row for each arrangement type. Short layouts repeat their last name up to six columns,
    // so type 6 with channel 4 gives "C".
    static const char* const table[16][6] = {
        {"M", "M", "M", "M", "M", "M"},        {"L", "R", "R", "R", "R", "R"},
        {"Ls", "Rs", "Rs", "Rs", "Rs", "Rs"},  {"Lc", "Rc", "Rc", "Rc", "Rc", "Rc"},
        {"Sl", "Sr", "Sr", "Sr", "Sr", "Sr"},  {"C", "Lfe", "Lfe", "Lfe", "Lfe", "Lfe"},
        {"L", "R", "C", "C", "C", "C"},        {"L", "R", "S", "S", "S", "S"},
        {"L", "R", "C", "Lfe", "Lfe", "Lfe"},  {"L", "R", "Lfe", "S", "S", "S"},
        {"L", "R", "C", "S", "S", "S"},        {"L", "R", "Ls", "Rs", "Rs", "Rs"},
        {"L", "R", "C", "Lfe", "S", "S"},      {"L", "R", "Lfe", "Ls", "Rs", "Rs"},
        {"L", "R", "C", "Ls", "Rs", "Rs"},     {"L", "R", "C", "Lfe", "Ls", "Rs"},
    };
    const vst::VstPinProperties p = outputProperties(n);
    if (!(p.flags & vst::kVstPinUseSpeaker)) {
        text = (p.flags & vst::kVstPinIsStereo) ? (channel == 0 ? "L" : "R") : "M";
        return;
    }
    // An unknown type leaves text as the caller passed it.
    if (p.arrangementType < 0 || p.arrangementType > 15)
        return;
    text = table[p.arrangementType][channel < 0 ? 0 : (channel > 5 ? 5 : channel)];
}
