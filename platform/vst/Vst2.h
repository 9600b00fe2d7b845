/*
 * Describes the record and the calls by which a host and a plug-in built apart talk to each other.
 * The host calls the module's entry with its callback and gets an AEffect; from then on it calls
 * the function pointers in that record, and the plug-in calls back through the HostCallback. On
 * both paths an opcode settles what index, value, ptr and opt mean, so the compiler can't check
 * that ptr carries the right record. Field order, widths and enumerator values are part of the
 * contract: a change that still compiles here can break a module compiled elsewhere.
 */
#pragma once
// The VST 2.4 binary interface between a host and a plug-in module on x86-64:
// the effect record, its function types, the dispatcher and host-callback
// opcodes and the records passed through them. Everything little-endian with
// natural alignment; the sizes are checked below because hosts rely on them.

#include <cstddef>
#include <cstdint>

namespace vst {

// Four characters as one 32-bit value, the first character most significant.
constexpr int32_t fourCC(const char (&c)[5])
{
    // Each character passes through uint8_t first, since a plain char may be signed and one above
    // 0x7F would then fill the upper bits with ones. "VstP" gives 0x56, 0x73, 0x74, 0x50 and so
    // 0x56737450, the value of kEffectMagic. The array type admits four characters and a
    // terminator, which isn't read.
    return int32_t((uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
                   (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3])));
}

struct AEffect;

using HostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using DispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t frames);
using SetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32_t index);
using PluginEntry = AEffect* (*)(HostCallback host);

constexpr int32_t kEffectMagic = 0x56737450; // "VstP"

// The plug-in fills this in and the host reads it at fixed offsets. Four bytes of padding follow
// magic, so dispatcher starts at 8, and four more follow flags. The reserved tail runs from 136 to
// 192; a new field would have to come out of it.
struct AEffect
{
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process; // accumulating, obsolete
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    // Overwrites the outputs, where process adds to them. A host looks for effFlagsCanReplacing
    // before using it, and for effFlagsCanDoubleReplacing before using the double form below.
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// Bits for AEffect::flags, combined with or; bits 6 and 7 have no name here. An instrument with an
// editor that replaces its outputs carries 256 + 16 + 1 = 273.
enum EffectFlags : int32_t
{
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,
    effFlagsExtHasBuffer = 1 << 11,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Dispatcher opcodes (plug-in side).
enum EffectOpcode : int32_t
{
    effOpen = 0, effClose, effSetProgram, effGetProgram, effSetProgramName, effGetProgramName,
    effGetParamLabel, effGetParamDisplay, effGetParamName, effGetVu, effSetSampleRate, effSetBlockSize,
    effMainsChanged, effEditGetRect, effEditOpen, effEditClose, effEditDraw, effEditMouse, effEditKey,
    effEditIdle, effEditTop, effEditSleep, effIdentify, effGetChunk, effSetChunk,
    // The explicit 25 is what counting on from effSetChunk would give anyway; it holds the opcodes
    // from here on in place if the ones above change in number.
    effProcessEvents = 25, effCanBeAutomated, effString2Parameter, effGetNumProgramCategories,
    effGetProgramNameIndexed, effCopyProgram, effConnectInput, effConnectOutput, effGetInputProperties,
    effGetOutputProperties, effGetPlugCategory, effGetCurrentPosition, effGetDestinationBuffer,
    effOfflineNotify, effOfflinePrepare, effOfflineRun, effProcessVarIo, effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate, effSetBypass, effGetEffectName, effGetErrorText, effGetVendorString,
    effGetProductString, effGetVendorVersion, effVendorSpecific, effCanDo, effGetTailSize, effIdle,
    effGetIcon, effSetViewPosition, effGetParameterProperties, effKeysRequired, effGetVstVersion,
    effEditKeyDown, effEditKeyUp, effSetEditKnobMode, effGetMidiProgramName, effGetCurrentMidiProgram,
    effGetMidiProgramCategory, effHasMidiProgramsChanged, effGetMidiKeyName, effBeginSetProgram,
    effEndSetProgram, effGetSpeakerArrangement, effShellGetNextPlugin, effStartProcess, effStopProcess,
    effSetTotalSampleToProcess, effSetPanLaw, effBeginLoadBank, effBeginLoadProgram,
    effSetProcessPrecision, effGetNumMidiInputChannels, effGetNumMidiOutputChannels,
};
// An enumerator added or dropped in the middle shifts those after it without an error, and the
// other side would then run the wrong operation. These values catch such a shift: with one lost
// after effIdle, the last would be 78.
static_assert(effGetNumMidiOutputChannels == 79 && effVendorSpecific == 50 && effIdle == 53);

// Host-callback opcodes (host side).
enum HostOpcode : int32_t
{
    audioMasterAutomate = 0, audioMasterVersion, audioMasterCurrentId, audioMasterIdle,
    // The jump from 4 to 6 leaves 5 unused; without it audioMasterGetTime would be 6 instead of 7
    // and the later opcodes one too low as well.
    audioMasterPinConnected, audioMasterWantMidi = 6, audioMasterGetTime, audioMasterProcessEvents,
    audioMasterSetTime, audioMasterTempoAt, audioMasterGetNumAutomatableParameters,
    audioMasterGetParameterQuantization, audioMasterIOChanged, audioMasterNeedIdle, audioMasterSizeWindow,
    audioMasterGetSampleRate, audioMasterGetBlockSize, audioMasterGetInputLatency,
    audioMasterGetOutputLatency, audioMasterGetPreviousPlug, audioMasterGetNextPlug,
    audioMasterWillReplaceOrAccumulate, audioMasterGetCurrentProcessLevel, audioMasterGetAutomationState,
    audioMasterOfflineStart, audioMasterOfflineRead, audioMasterOfflineWrite,
    audioMasterOfflineGetCurrentPass, audioMasterOfflineGetCurrentMetaPass, audioMasterSetOutputSampleRate,
    audioMasterGetOutputSpeakerArrangement, audioMasterGetVendorString, audioMasterGetProductString,
    audioMasterGetVendorVersion, audioMasterVendorSpecific, audioMasterSetIcon, audioMasterCanDo,
    audioMasterGetLanguage, audioMasterOpenWindow, audioMasterCloseWindow, audioMasterGetDirectory,
    audioMasterUpdateDisplay, audioMasterBeginEdit, audioMasterEndEdit, audioMasterOpenFileSelector,
    audioMasterCloseFileSelector, audioMasterEditFile, audioMasterGetChunkFile,
    audioMasterGetInputSpeakerArrangement,
};
static_assert(audioMasterBeginEdit == 43 && audioMasterGetInputSpeakerArrangement == 49);

// Text sizes of the host's buffers, terminator included.
constexpr int kMaxProgNameLen = 24;
constexpr int kMaxParamStrLen = 8;
constexpr int kMaxVendorStrLen = 64;
constexpr int kMaxProductStrLen = 64;
constexpr int kMaxEffectNameLen = 32;
constexpr int kMaxLabelLen = 64;
constexpr int kMaxShortLabelLen = 8;
constexpr int kMaxMidiNameLen = 64;
// The path buffer a host fills for audioMasterGetChunkFile: the whole buffer
// is copied, not only the text.
constexpr int kChunkFileBufferSize = 2048;

enum EventType : int32_t { kVstMidiType = 1, kVstSysExType = 6 };

// The common head of the event records: type tells which record the pointer really leads to, and
// deltaFrames counts sample frames from the start of the block. VstMidiEvent has the same size,
// and its fields after flags lie over data, with midiData at data[8].
struct VstEvent
{
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

struct VstMidiEvent
{
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags; // 1 real-time
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];
    int8_t detune;
    uint8_t noteOffVelocity;
    char reserved1;
    char reserved2;
};

// At 48 bytes this is larger than VstEvent, and sysexDump starts at 32, just past that record's
// end. Copying an event by sizeof(VstEvent) would lose the pointer, so a copy has to go by type.
// The dump itself lies outside the record and is dumpBytes long.
struct VstMidiSysexEvent
{
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t dumpBytes;
    int32_t padding;
    intptr_t resvd1;
    char* sysexDump;
    intptr_t resvd2;
};

// A head of 16 bytes followed by numEvents pointers. The two declared make sizeof 32, enough for
// two events; five need 16 + 5 * 8 = 56 bytes, so the block has to be sized from the count.
struct VstEvents
{
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2]; // numEvents in truth
    // The list reaches past the two it declares: index it through these.
    VstEvent*& at(int32_t i) { return (events + 0)[i]; }
    // Gives the pointer by value: a const list can't have its slots replaced, though the events
    // stay writable. Neither form checks i against numEvents.
    VstEvent* at(int32_t i) const { return (events + 0)[i]; }
};

enum TimeInfoFlags : int32_t
{
    kVstTransportChanged = 1, kVstTransportPlaying = 2, kVstTransportCycleActive = 4,
    kVstTransportRecording = 8, kVstAutomationWriting = 64, kVstAutomationReading = 128,
    kVstNanosValid = 256, kVstPpqPosValid = 512, kVstTempoValid = 1024, kVstBarsValid = 2048,
    kVstCyclePosValid = 4096, kVstTimeSigValid = 8192, kVstSmpteValid = 16384, kVstClockValid = 32768,
};

// Apart from samplePos and sampleRate, the positions, tempo, time signature, SMPTE, clock and
// nanosecond fields mean something only when flags has their valid bit. With just kVstTempoValid
// and kVstPpqPosValid set, flags is 1024 + 512 = 1536 and barStartPos must not be used.
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

enum PinFlags : int32_t { kVstPinIsActive = 1, kVstPinIsStereo = 2, kVstPinUseSpeaker = 4 };
enum SpeakerArrangementType : int32_t { kSpeakerArrMono = 0, kSpeakerArrStereo = 1, kSpeakerArr51 = 15 };

struct VstPinProperties
{
    char label[kMaxLabelLen];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[kMaxShortLabelLen];
};

struct ERect
{
    int16_t top, left, bottom, right;
};

struct VstPatchChunkInfo
{
    int32_t version;
    int32_t pluginUniqueID;
    int32_t pluginVersion;
    int32_t numElements;
    char future[48];
};

struct MidiProgramName
{
    int32_t thisProgramIndex;
    char name[kMaxMidiNameLen];
    int8_t midiProgram;
    int8_t midiBankMsb;
    int8_t midiBankLsb;
    int8_t reserved;
    int32_t parentCategoryIndex;
    int32_t flags;
};

struct MidiProgramCategory
{
    int32_t thisCategoryIndex;
    char name[kMaxMidiNameLen];
    int32_t parentCategoryIndex;
    int32_t flags;
};

struct MidiKeyName
{
    int32_t thisProgramIndex;
    int32_t thisKeyNumber;
    char keyName[kMaxMidiNameLen];
    int32_t reserved;
    int32_t flags;
};

struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    int32_t type;
    char future[28];
};

// Variable in length like VstEvents: the speakers start at 8 and take 112 bytes each, so two
// channels fill 232 bytes, and more than eight reach past the declared size of 904.
struct VstSpeakerArrangement
{
    int32_t type;
    int32_t numChannels;
    VstSpeakerProperties speakers[8]; // numChannels in truth
};

// Records of the offline interface and of host windows that the plug-in only
// passes through to the host.
struct VstOfflineTask;
struct VstAudioFile;
struct VstWindow;

// A file type offered in the host's file selector.
struct VstFileType
{
    char name[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
};

enum FileSelectCommand : int32_t { kVstFileLoad = 0, kVstFileSave = 1, kVstMultipleFilesLoad = 2, kVstDirectorySelect = 3 };
enum FileSelectType : int32_t { kVstFileType = 0 };

// What the plug-in asks of the host's file selector, and what the host
// answers into it (one path in returnPath, several in returnMultiplePaths).
struct VstFileSelect
{
    int32_t command;
    int32_t type;
    int32_t macCreator;
    int32_t nbFileTypes;
    VstFileType* fileTypes;
    char title[1024];
    char* initialPath;
    char* returnPath;
    int32_t sizeReturnPath;
    char** returnMultiplePaths;
    int32_t nbReturnPath;
    intptr_t reserved;
    char future[116];
};

enum PlugCategory : int32_t { kPlugCategUnknown = 0, kPlugCategEffect, kPlugCategSynth };
enum ProcessLevel : int32_t { kVstProcessLevelOffline = 4 };

static_assert(sizeof(AEffect) == 192 && offsetof(AEffect, flags) == 56 && offsetof(AEffect, object) == 96 &&
              offsetof(AEffect, uniqueID) == 112 && offsetof(AEffect, processReplacing) == 120);
static_assert(sizeof(VstEvent) == 32 && sizeof(VstMidiEvent) == 32 && sizeof(VstMidiSysexEvent) == 48);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(sizeof(VstPinProperties) == 80 && sizeof(ERect) == 8 && sizeof(VstPatchChunkInfo) == 64);
static_assert(sizeof(VstFileType) == 408);
// Among these are the two places where padding follows an int32_t before a field of pointer size:
// 1064 to 1072 and 1080 to 1088.
static_assert(offsetof(VstFileSelect, fileTypes) == 16 && offsetof(VstFileSelect, initialPath) == 1048 &&
              offsetof(VstFileSelect, returnPath) == 1056 && offsetof(VstFileSelect, sizeReturnPath) == 1064 &&
              offsetof(VstFileSelect, returnMultiplePaths) == 1072 && offsetof(VstFileSelect, nbReturnPath) == 1080 &&
              offsetof(VstFileSelect, reserved) == 1088 && offsetof(VstFileSelect, future) == 1096);
static_assert(sizeof(MidiProgramName) == 80 && sizeof(MidiKeyName) == 80 && sizeof(VstSpeakerProperties) == 112);

} // namespace vst
