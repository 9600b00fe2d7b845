#include "sampler/plugin/AudioEffect.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/GuiLock.h"
#include "platform/IdlePath.h"
#include "sampler/plugin/IVsEditor.h"

namespace {

// Both pointers are shared by all instances in the process, so setting one replaces it for
// everybody. Null means nobody is told.
AudioEffectX::KnobModeHandler knobModeHandler = nullptr;
AudioEffect::ClosedHook closedHook = nullptr;

constexpr int32_t kIdentify = 0x4E764566; // "NvEf"

// What hosts call from the audio thread and what touches nothing the GUI reads.
bool needsGuiLock(int32_t opcode)
{
    // The opcodes listed here run without the lock and skip the deferred host calls, so their
    // handlers must not touch what the GUI reads. An opcode not listed is locked by default, the
    // cautious choice for a new one: a missing lock would race, while a needless one just waits.
    switch (opcode) {
    case vst::effProcessEvents:
    case vst::effStartProcess:
    case vst::effStopProcess:
    case vst::effGetTailSize:
    case vst::effSetBypass: return false;
    default: return true;
    }
}

// The GUI lock unless on the audio thread.
class GuiUnlessAudio
{
public:
    // The answer is kept in taken, so that the destructor unlocks exactly when the constructor
    // locked, without asking again. On the audio thread no lock is taken, since waiting for the
    // GUI there could make the sound drop out.
    explicit GuiUnlessAudio(const AudioEffect* object) : taken(!object->isAudioThread())
    {
        if (taken)
            platform::lockGui();
    }
    ~GuiUnlessAudio()
    {
        if (taken)
            platform::unlockGui();
    }
    // A copy would unlock a second time for a single lock.
    GuiUnlessAudio(const GuiUnlessAudio&) = delete;
    GuiUnlessAudio& operator=(const GuiUnlessAudio&) = delete;

private:
    bool taken;
};

// Entry for the host's opcodes. Without an object behind the record it answers 0. The unlocked
// opcodes go straight through; the others wait for the GUI lock, then send what was deferred, then
// run.
TESSEL_IDLE_PATH intptr_t dispatchTrampoline(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    AudioEffect* object = AudioEffect::fromRecord(effect);
    if (!object)
        return 0;
    if (!needsGuiLock(opcode))
        return object->dispatcher(opcode, index, value, ptr, opt);
    // Host calls and our own idle timer's passes never meet.
    platform::GuiHold gui;
    if (opcode == vst::effEditClose || opcode == vst::effClose) {
        // A pass of our own idle thread waiting in a loop (a dialog, a walk)
        // ends and unwinds before what it works in goes.
        platform::awaitGuiStandIns();
    }
    if (opcode == vst::effClose) {
        // The host's close ends the instance; nothing that follows may touch
        // it. Its editor closes first, so that no pass starts for it, and a
        // pass begun meanwhile is over before the object goes.
        if (AEffEditor* editor = object->getEditor())
            editor->close();
        // The virtual close() runs here while the derived object is still whole; in the destructor
        // of the base class its overrides would no longer be reached.
        object->dispatcher(opcode, index, value, ptr, opt);
        platform::awaitGuiStandIns();
        // The record handed to the host is a member of the object and goes with it. The hook is
        // therefore called without an instance, and the answer is a constant.
        delete object;
        if (closedHook)
            closedHook();
        return 1;
    }
    // Sent before the opcode is handled, so that the host knows a new window size before it goes
    // on. The close path leaves these calls out.
    object->sendDeferredHostCalls();
    return object->dispatcher(opcode, index, value, ptr, opt);
}

void processTrampoline(vst::AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    // The accumulating process is obsolete: nothing is added.
}

void processReplacingTrampoline(vst::AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    // No lock here: this is the audio path. Without an object the outputs stay as the host passed
    // them.
    if (AudioEffect* object = AudioEffect::fromRecord(effect))
        object->processReplacing(inputs, outputs, frames);
}

void processDoubleTrampoline(vst::AEffect* effect, double** inputs, double** outputs, int32_t frames)
{
    if (AudioEffect* object = AudioEffect::fromRecord(effect))
        object->processDoubleReplacing(inputs, outputs, frames);
}

void setParameterTrampoline(vst::AEffect* effect, int32_t index, float value)
{
    if (AudioEffect* object = AudioEffect::fromRecord(effect)) {
        // Parameters may be set from the audio thread or from another one; just the latter takes
        // the lock.
        GuiUnlessAudio gui(object);
        object->setParameter(index, value);
    }
}

float getParameterTrampoline(vst::AEffect* effect, int32_t index)
{
    AudioEffect* object = AudioEffect::fromRecord(effect);
    if (!object)
        return 0.0f;
    GuiUnlessAudio gui(object);
    return object->getParameter(index);
}

void terminate(char* text, int32_t maxLength)
{
    // Writes one past maxLength characters, so a caller's buffer needs maxLength + 1. It is needed
    // because strncpy adds no terminator when the text fills the whole length.
    text[maxLength] = 0;
}

} // namespace

// Fills the record the host will call through. It is zeroed first, so that fields not set here
// read as 0. A derived class changes the defaults, such as one input and two outputs, afterwards.
// The host keeps the record's address, so the object must stay where it was built.
AudioEffect::AudioEffect(vst::HostCallback host, int32_t programs, int32_t params)
    : audioMaster(host), numPrograms(programs), numParams(params)
{
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = vst::kEffectMagic;
    cEffect.dispatcher = dispatchTrampoline;
    cEffect.process = processTrampoline;
    cEffect.setParameter = setParameterTrampoline;
    cEffect.getParameter = getParameterTrampoline;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = vst::effFlagsCanReplacing;
    cEffect.ioRatio = 1.0f;
    // The way back from the bare record to the object, for the trampolines.
    cEffect.object = this;
    cEffect.uniqueID = vst::fourCC("NoEf");
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingTrampoline;
    cEffect.processDoubleReplacing = processDoubleTrampoline;
}

AudioEffect::~AudioEffect()
{
    delete editor;
}

// The object takes ownership: the destructor deletes the editor set last. Whoever replaces an
// editor must dispose of the former one. The flag follows the pointer, so passing null also
// withdraws the editor from the host.
void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    setFlag(vst::effFlagsHasEditor, newEditor != nullptr);
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (!audioMaster)
        return 0;
    // From our own idle timer's pass, the host's idle, windows and dialogs
    // wait: they belong to its own thread, which is free meanwhile (and may
    // be waiting for the GUI lock this thread holds). The opcode first: the
    // audio thread never reaches the thread's own state.
    switch (opcode) {
    case vst::audioMasterIdle:
    case vst::audioMasterOpenFileSelector:
    case vst::audioMasterCloseFileSelector:
    case vst::audioMasterEditFile:
        if (platform::isGuiStandIn())
            return 0;
        break;
    case vst::audioMasterSizeWindow:
        // Width goes into the upper 32 bits and height into the lower, so that one atomic exchange
        // takes both. A later size replaces one still waiting; -1 stands for none.
        if (platform::isGuiStandIn()) {
            // Our root takes the size at once; the host's window follows at its next call.
            deferredSize = int64_t(uint64_t(uint32_t(index)) << 32 | uint32_t(value));
            return 0;
        }
        break;
    case vst::audioMasterUpdateDisplay:
        if (platform::isGuiStandIn()) {
            // A flag is enough: several updates asked for in one pass become a single call. The
            // caller is told 1, as if the host had taken it.
            deferredDisplay = true;
            return 1;
        }
        break;
    default: break;
    }
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

TESSEL_IDLE_PATH void AudioEffect::sendDeferredHostCalls()
{
    if (platform::isGuiStandIn())
        return;
    // Emptied before the host is called. The host may call the dispatcher again from inside the
    // resize, and that inner call must not find the same size and send it twice.
    const int64_t size = deferredSize.exchange(-1);
    if (size >= 0)
        callHost(vst::audioMasterSizeWindow, int32_t(uint64_t(size) >> 32), intptr_t(int32_t(uint32_t(size))));
    if (deferredDisplay.exchange(false))
        callHost(vst::audioMasterUpdateDisplay);
}

// Handles the basic opcodes. Names and labels are skipped when the host passes no buffer, and
// editor opcodes answer 0 without an editor. An unknown opcode gives 0, which hosts read as not
// supported.
TESSEL_IDLE_PATH intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode) {
    case vst::effOpen: open(); return 0;
    case vst::effClose: close(); return 0;
    case vst::effSetProgram:
        // A program number at or beyond numPrograms is ignored, and the current program stays.
        if (value < numPrograms)
            setProgram(int32_t(value));
        return 0;
    case vst::effGetProgram: return getProgram();
    case vst::effSetProgramName: if (ptr) setProgramName(static_cast<char*>(ptr)); return 0;
    case vst::effGetProgramName: if (ptr) getProgramName(static_cast<char*>(ptr)); return 0;
    case vst::effGetParamLabel: if (ptr) getParameterLabel(index, static_cast<char*>(ptr)); return 0;
    case vst::effGetParamDisplay: if (ptr) getParameterDisplay(index, static_cast<char*>(ptr)); return 0;
    case vst::effGetParamName: if (ptr) getParameterName(index, static_cast<char*>(ptr)); return 0;
    case vst::effSetSampleRate: setSampleRate(opt); return 0;
    case vst::effSetBlockSize: setBlockSize(int32_t(value)); return 0;
    // Zero switches the plug-in off and any other value on, so resume() can come again without a
    // suspend() between.
    case vst::effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case vst::effEditGetRect: return editor && editor->getRect(static_cast<vst::ERect**>(ptr)) ? 1 : 0;
    case vst::effEditOpen: return editor && editor->open(ptr) ? 1 : 0;
    case vst::effEditClose: if (editor) editor->close(); return 0;
    case vst::effEditIdle: if (editor) editor->idle(); return 0;
    case vst::effIdentify: return kIdentify;
    // A non-zero index asks for the current program alone, zero for the whole bank. The result is
    // the chunk's size in bytes, so 0 means there is none.
    case vst::effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case vst::effSetChunk: return setChunk(ptr, int32_t(value), index != 0);
    default: return 0;
    }
}

// For changes made on the plug-in's side: the value is applied first and then reported, so that
// the host can record it. Changes coming from the host enter by setParameter and are not reported
// back.
void AudioEffect::setParameterAutomated(int32_t index, float value)
{
    setParameter(index, value);
    callHost(vst::audioMasterAutomate, index, 0, nullptr, value);
}

int32_t AudioEffect::getMasterVersion()
{
    const intptr_t version = callHost(vst::audioMasterVersion);
    // An answer of 0, also given when there is no host, counts as the oldest version.
    return version == 0 ? 1 : int32_t(version);
}

int32_t AudioEffect::getCurrentUniqueId() { return int32_t(callHost(vst::audioMasterCurrentId)); }
void AudioEffect::masterIdle() { callHost(vst::audioMasterIdle); }
// The host answers 0 for a connected pin, hence the inverted test; the value picks input (0) or
// output (1). Without a host every pin counts as connected.
bool AudioEffect::isInputConnected(int32_t index) { return callHost(vst::audioMasterPinConnected, index, 0) == 0; }
bool AudioEffect::isOutputConnected(int32_t index) { return callHost(vst::audioMasterPinConnected, index, 1) == 0; }

// Fits a number into about eight characters, cutting digits off instead of rounding. -12.25 prints
// "-12." first, which uses four, and the four left give "-12.2500". A number whose digits and
// point already fill eight places gets no fraction.
void AudioEffect::float2string(float value, char* text, int32_t maxLength)
{
    char buffer[32];
    // In double: the float nearest 99999999 is 100000000 itself.
    if (double(value) > 99999999.0 || double(value) < -9999999.0) {
        std::snprintf(buffer, sizeof buffer, "Huge!");
    } else {
        // Eight characters: sign, integer digits, point, truncated fraction.
        const bool negative = value < 0;
        const double magnitude = std::fabs(double(value));
        const long long integer = (long long)magnitude;
        char digits[24];
        int used = std::snprintf(digits, sizeof digits, "%s%lld.", negative ? "-" : "", integer);
        int room = 8 - used;
        double fraction = magnitude - double(integer);
        int pos = used;
        std::memcpy(buffer, digits, size_t(used));
        for (; room > 0; --room) {
            fraction *= 10.0;
            int digit = int(fraction);
            // Multiplying by ten can round up to exactly 10, which would print the character after
            // '9'.
            if (digit > 9)
                digit = 9;
            buffer[pos++] = char('0' + digit);
            fraction -= digit;
        }
        buffer[pos] = 0;
    }
    std::strncpy(text, buffer, size_t(maxLength));
    terminate(text, maxLength);
}

void AudioEffect::int2string(int32_t value, char* text, int32_t maxLength)
{
    char buffer[32];
    // Nine digits or more give way to the word. Negative numbers print in full and are cut at
    // maxLength.
    if (value >= 100000000)
        std::snprintf(buffer, sizeof buffer, "Huge!");
    else
        std::snprintf(buffer, sizeof buffer, "%d", value);
    std::strncpy(text, buffer, size_t(maxLength));
    terminate(text, maxLength);
}

void AudioEffect::dB2string(float value, char* text, int32_t maxLength)
{
    // Zero and below have no logarithm and show as minus infinity. A gain of 10 gives 20 dB,
    // printed as "20.00000".
    if (value <= 0) {
        std::strncpy(text, "-oo", size_t(maxLength));
        terminate(text, maxLength);
        return;
    }
    float2string(float(20.0 * std::log10(double(value))), text, maxLength);
}

// Takes a period in samples: 100 samples at 44100 Hz show as 441. A period of zero shows 0 instead
// of dividing by it.
void AudioEffect::Hz2string(float samples, char* text, int32_t maxLength)
{
    float2string(samples == 0 ? 0.0f : sampleRate / samples, text, maxLength);
}

// Takes a length in samples: 441 at 44100 Hz show as 10 ms. The sample rate must not be zero.
void AudioEffect::ms2string(float samples, char* text, int32_t maxLength)
{
    float2string(samples * 1000.0f / sampleRate, text, maxLength);
}

// ---------------------------------------------------------------------------

TESSEL_IDLE_PATH intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // The same pointer read as text. Opcodes that fill in a name check it for null before the
    // method is called; string2parameter and the MIDI name methods get it unchecked and must
    // handle null themselves.
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case vst::effProcessEvents: return ptr ? processEvents(static_cast<vst::VstEvents*>(ptr)) : 0;
    case vst::effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    case vst::effString2Parameter: return string2parameter(index, text) ? 1 : 0;
    case vst::effGetProgramNameIndexed: return text && getProgramNameIndexed(int32_t(value), index, text) ? 1 : 0;
    case vst::effGetInputProperties:
        return ptr && getInputProperties(index, static_cast<vst::VstPinProperties*>(ptr)) ? 1 : 0;
    case vst::effGetOutputProperties:
        return ptr && getOutputProperties(index, static_cast<vst::VstPinProperties*>(ptr)) ? 1 : 0;
    case vst::effGetPlugCategory: return getPlugCategory();
    case vst::effOfflineNotify: return offlineNotify(ptr, int32_t(value), index != 0) ? 1 : 0;
    case vst::effOfflinePrepare: return offlinePrepare(ptr, int32_t(value)) ? 1 : 0;
    case vst::effOfflineRun: return offlineRun(ptr, int32_t(value)) ? 1 : 0;
    case vst::effProcessVarIo: return processVariableIo(ptr) ? 1 : 0;
    case vst::effSetSpeakerArrangement:
        // Two pointers arrive here: the input arrangement travels in value, the output arrangement
        // in ptr.
        return setSpeakerArrangement(reinterpret_cast<vst::VstSpeakerArrangement*>(value),
                                     static_cast<vst::VstSpeakerArrangement*>(ptr)) ? 1 : 0;
    case vst::effSetBypass: return setBypass(value != 0) ? 1 : 0;
    case vst::effGetEffectName: return text && getEffectName(text) ? 1 : 0;
    case vst::effGetVendorString: return text && getVendorString(text) ? 1 : 0;
    case vst::effGetProductString: return text && getProductString(text) ? 1 : 0;
    case vst::effGetVendorVersion: return getVendorVersion();
    case vst::effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    case vst::effCanDo: return text ? canDo(text) : 0;
    case vst::effGetTailSize: return getGetTailSize();
    case vst::effGetParameterProperties: return getParameterProperties(index, ptr) ? 1 : 0;
    case vst::effGetVstVersion: return getVstVersion();
    case vst::effEditKeyDown:
    case vst::effEditKeyUp: {
        if (!editor)
            return 0;
        // One key press is spread over three arguments: the character in index, the virtual key in
        // value and the modifiers in opt. The last two are cut to eight bits.
        VstKeyCode key{index, uint8_t(value), uint8_t(int32_t(opt))};
        return (opcode == vst::effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case vst::effSetEditKnobMode: {
        // A mode too wide for 32 bits must not wrap into a valid one.
        const int32_t mode = value >= INT32_MIN && value <= INT32_MAX ? int32_t(value) : -1;
        // Told even when there is no editor, since the mode holds for the whole process and not
        // for this instance.
        if (knobModeHandler)
            knobModeHandler(mode);
        return editor && editor->setKnobMode(mode) ? 1 : 0;
    }
    case vst::effGetMidiProgramName: return getMidiProgramName(index, static_cast<vst::MidiProgramName*>(ptr));
    case vst::effGetCurrentMidiProgram: return getCurrentMidiProgram(index, static_cast<vst::MidiProgramName*>(ptr));
    case vst::effGetMidiProgramCategory:
        return getMidiProgramCategory(index, static_cast<vst::MidiProgramCategory*>(ptr));
    case vst::effHasMidiProgramsChanged: return hasMidiProgramsChanged(index) ? 1 : 0;
    case vst::effGetMidiKeyName: return getMidiKeyName(index, static_cast<vst::MidiKeyName*>(ptr)) ? 1 : 0;
    case vst::effBeginSetProgram: return beginSetProgram() ? 1 : 0;
    case vst::effEndSetProgram: return endSetProgram() ? 1 : 0;
    case vst::effGetSpeakerArrangement:
        return getSpeakerArrangement(reinterpret_cast<vst::VstSpeakerArrangement**>(value),
                                     static_cast<vst::VstSpeakerArrangement**>(ptr)) ? 1 : 0;
    case vst::effShellGetNextPlugin: return text ? getNextShellPlugin(text) : 0;
    case vst::effStartProcess: return startProcess();
    case vst::effStopProcess: return stopProcess();
    case vst::effSetTotalSampleToProcess: return setTotalSampleToProcess(int32_t(value));
    case vst::effSetPanLaw: return setPanLaw(int32_t(value), opt) ? 1 : 0;
    case vst::effBeginLoadBank: return beginLoadBank(static_cast<vst::VstPatchChunkInfo*>(ptr));
    case vst::effBeginLoadProgram: return beginLoadProgram(static_cast<vst::VstPatchChunkInfo*>(ptr));
    case vst::effSetProcessPrecision: return setProcessPrecision(int32_t(value)) ? 1 : 0;
    case vst::effGetNumMidiInputChannels: return getNumMidiInputChannels();
    case vst::effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

void AudioEffectX::setKnobModeHandler(KnobModeHandler handler) { knobModeHandler = handler; }

void AudioEffect::setClosedHook(ClosedHook hook) { closedHook = hook; }

void AudioEffectX::resume()
{
    // A synth asks for MIDI events outright; another plug-in does so just when its canDo answers
    // exactly 1. The base dispatcher comes here when the host switches on, so an override of
    // resume() that leaves this one out receives no request for events.
    if (!(cEffect.flags & vst::effFlagsIsSynth)) {
        char text[] = "receiveVstMidiEvent";
        if (canDo(text) != 1)
            return;
    }
    wantEvents(1);
}

// beginEdit and endEdit frame one gesture on a control. The host takes the setParameterAutomated
// calls between them as a single edit, so each begin needs its end with the same index.
bool AudioEffectX::beginEdit(int32_t index) { return callHost(vst::audioMasterBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(int32_t index) { return callHost(vst::audioMasterEndEdit, index) != 0; }
bool AudioEffectX::ioChanged() { return callHost(vst::audioMasterIOChanged) != 0; }

double AudioEffectX::updateSampleRate()
{
    const intptr_t rate = callHost(vst::audioMasterGetSampleRate);
    // No host, or one that does not know, answers 0; the rate set before then stays.
    if (rate > 0)
        sampleRate = float(rate);
    return sampleRate;
}

int32_t AudioEffectX::updateBlockSize()
{
    const intptr_t size = callHost(vst::audioMasterGetBlockSize);
    // As with the rate, an answer of zero or less keeps the former size.
    if (size > 0)
        blockSize = int32_t(size);
    return blockSize;
}

int32_t AudioEffectX::getInputLatency() { return int32_t(callHost(vst::audioMasterGetInputLatency)); }
int32_t AudioEffectX::getOutputLatency() { return int32_t(callHost(vst::audioMasterGetOutputLatency)); }

bool AudioEffectX::getSpeakerArrangement(vst::VstSpeakerArrangement** input, vst::VstSpeakerArrangement** output)
{
    // Both pointers are cleared even though the answer is false, so that a host that ignores the
    // answer does not follow stale ones.
    if (input)
        *input = nullptr;
    if (output)
        *output = nullptr;
    return false;
}

// The structure belongs to the host and is null when it has nothing to offer or there is no host,
// so check before reading. The filter names the fields wanted; the host's flags tell which ones it
// filled.
vst::VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter)
{
    return reinterpret_cast<vst::VstTimeInfo*>(callHost(vst::audioMasterGetTime, 0, filter));
}

int32_t AudioEffectX::getCurrentProcessLevel() { return int32_t(callHost(vst::audioMasterGetCurrentProcessLevel)); }
int32_t AudioEffectX::getAutomationState() { return int32_t(callHost(vst::audioMasterGetAutomationState)); }
bool AudioEffectX::getHostVendorString(char* text) { return callHost(vst::audioMasterGetVendorString, 0, 0, text) != 0; }
bool AudioEffectX::getHostProductString(char* text) { return callHost(vst::audioMasterGetProductString, 0, 0, text) != 0; }
int32_t AudioEffectX::getHostVendorVersion() { return int32_t(callHost(vst::audioMasterGetVendorVersion)); }

intptr_t AudioEffectX::hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    return callHost(vst::audioMasterVendorSpecific, index, value, ptr, opt);
}

int32_t AudioEffectX::canHostDo(char* text) { return callHost(vst::audioMasterCanDo, 0, 0, text) != 0 ? 1 : 0; }
int32_t AudioEffectX::getHostLanguage() { return int32_t(callHost(vst::audioMasterGetLanguage)); }
void* AudioEffectX::getDirectory() { return reinterpret_cast<void*>(callHost(vst::audioMasterGetDirectory)); }

int32_t AudioEffectX::getPlugCategory()
{
    return (cEffect.flags & vst::effFlagsIsSynth) ? vst::kPlugCategSynth : vst::kPlugCategUnknown;
}

bool AudioEffectX::updateDisplay() { return callHost(vst::audioMasterUpdateDisplay) != 0; }
bool AudioEffectX::sizeWindow(int32_t width, int32_t height) { return callHost(vst::audioMasterSizeWindow, width, height) != 0; }
int32_t AudioEffectX::wantEvents(int32_t filter) { return int32_t(callHost(vst::audioMasterWantMidi, 0, filter)); }
bool AudioEffectX::needIdle() { return callHost(vst::audioMasterNeedIdle) != 0; }

bool AudioEffectX::openFileSelector(vst::VstFileSelect* select)
{
    return select && callHost(vst::audioMasterOpenFileSelector, 0, 0, select) != 0;
}

bool AudioEffectX::closeFileSelector(vst::VstFileSelect* select)
{
    return select && callHost(vst::audioMasterCloseFileSelector, 0, 0, select) != 0;
}

bool AudioEffectX::hostEditFile(char* path)
{
    if (!audioMaster)
        return false;
    // The host's answer is not passed on. True means just that there was a host to ask.
    callHost(vst::audioMasterEditFile, 0, 0, path);
    return true;
}

bool AudioEffectX::getChunkFile(void* path)
{
    return path && callHost(vst::audioMasterGetChunkFile, 0, 0, path) != 0;
}

bool AudioEffectX::offlineRead(vst::VstOfflineTask* offline, int32_t option, bool readSource)
{
    // The flag travels as the index and the option as the value, in the reverse of this method's
    // own order.
    return callHost(vst::audioMasterOfflineRead, readSource ? 1 : 0, option, offline) != 0;
}

bool AudioEffectX::offlineWrite(vst::VstOfflineTask* offline, int32_t option)
{
    return callHost(vst::audioMasterOfflineWrite, 0, option, offline) != 0;
}

bool AudioEffectX::offlineStart(vst::VstAudioFile* files, int32_t count, int32_t newCount)
{
    // newCount goes in the index and count in the value; swapping them would still compile.
    return callHost(vst::audioMasterOfflineStart, newCount, count, files) != 0;
}

bool AudioEffectX::offlineGetCurrentPass() { return callHost(vst::audioMasterOfflineGetCurrentPass) != 0; }
bool AudioEffectX::offlineGetCurrentMetaPass() { return callHost(vst::audioMasterOfflineGetCurrentMetaPass) != 0; }
int32_t AudioEffectX::tempoAt(int32_t position) { return int32_t(callHost(vst::audioMasterTempoAt, 0, position)); }

int32_t AudioEffectX::getNumAutomatableParameters()
{
    return int32_t(callHost(vst::audioMasterGetNumAutomatableParameters));
}

int32_t AudioEffectX::getParameterQuantization() { return int32_t(callHost(vst::audioMasterGetParameterQuantization)); }

vst::AEffect* AudioEffectX::getPreviousPlug()
{
    return reinterpret_cast<vst::AEffect*>(callHost(vst::audioMasterGetPreviousPlug));
}

vst::AEffect* AudioEffectX::getNextPlug() { return reinterpret_cast<vst::AEffect*>(callHost(vst::audioMasterGetNextPlug)); }
int32_t AudioEffectX::willProcessReplacing() { return int32_t(callHost(vst::audioMasterWillReplaceOrAccumulate)); }

bool AudioEffectX::setOutputSamplerate(float rate)
{
    return callHost(vst::audioMasterSetOutputSampleRate, 0, 0, nullptr, rate) != 0;
}

vst::VstSpeakerArrangement* AudioEffectX::getInputSpeakerArrangement()
{
    // This arrangement and the output one below come from the host and not from
    // allocateArrangement, so they must not go to deallocateArrangement, which calls free.
    return reinterpret_cast<vst::VstSpeakerArrangement*>(callHost(vst::audioMasterGetInputSpeakerArrangement));
}

vst::VstSpeakerArrangement* AudioEffectX::getOutputSpeakerArrangement()
{
    return reinterpret_cast<vst::VstSpeakerArrangement*>(callHost(vst::audioMasterGetOutputSpeakerArrangement));
}

void* AudioEffectX::openWindow(vst::VstWindow* window)
{
    return reinterpret_cast<void*>(callHost(vst::audioMasterOpenWindow, 0, 0, window));
}

bool AudioEffectX::closeWindow(vst::VstWindow* window) { return callHost(vst::audioMasterCloseWindow, 0, 0, window) != 0; }

namespace {

// The type and count ahead of the speaker records.
constexpr size_t kArrangementHead = offsetof(vst::VstSpeakerArrangement, speakers);
// Hosts read this record by its binary layout. Padding ahead of the speakers would shift all of
// them, so a changed layout stops the build.
static_assert(kArrangementHead == 8);

} // namespace

// The former arrangement is released first, so *place must be null or come from an earlier call.
// On a failure after that it is left null. Zero channels are allowed and give a head with no
// speakers.
bool AudioEffectX::allocateArrangement(vst::VstSpeakerArrangement** place, int32_t channels)
{
    if (!place)
        return false;
    deallocateArrangement(place);
    // A count no arrangement can hold is refused rather than wrapped.
    if (channels < 0 || size_t(channels) > (SIZE_MAX - kArrangementHead) / sizeof(vst::VstSpeakerProperties))
        return false;
    // Sized for the real count, whatever the array in the declaration says. calloc zeroes the type
    // and the speakers, so unfilled ones read as zero.
    void* block = std::calloc(1, kArrangementHead + size_t(channels) * sizeof(vst::VstSpeakerProperties));
    if (!block)
        return false;
    *place = static_cast<vst::VstSpeakerArrangement*>(block);
    (*place)->numChannels = channels;
    return true;
}

bool AudioEffectX::deallocateArrangement(vst::VstSpeakerArrangement** place)
{
    if (!place)
        return false;
    // free accepts null, and the pointer is nulled afterwards, so a repeated call does nothing
    // more and still returns true.
    std::free(*place);
    *place = nullptr;
    return true;
}

bool AudioEffectX::copySpeaker(vst::VstSpeakerProperties* to, const vst::VstSpeakerProperties* from)
{
    if (!to || !from)
        return false;
    // A name that fills its field is cut by one character to leave room for the terminator.
    std::strncpy(to->name, from->name, sizeof to->name - 1);
    to->name[sizeof to->name - 1] = 0;
    to->type = from->type;
    to->azimuth = from->azimuth;
    to->elevation = from->elevation;
    to->radius = from->radius;
    to->reserved = from->reserved;
    std::memcpy(to->future, from->future, sizeof to->future);
    return true;
}

// Makes *to a deep copy of from. The old *to is freed before from is read through, so the two must
// not be the same arrangement. A null from leaves *to as it was.
bool AudioEffectX::matchArrangement(vst::VstSpeakerArrangement** to, const vst::VstSpeakerArrangement* from)
{
    if (!from || !allocateArrangement(to, from->numChannels))
        return false;
    (*to)->type = from->type;
    for (int32_t i = 0; i < from->numChannels; ++i)
        if (!copySpeaker(&(*to)->speakers[i], &from->speakers[i]))
            return false;
    return true;
}
