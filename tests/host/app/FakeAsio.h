/*
 * Gives tests an in-memory ASIO driver and VST effect whose answers come from public fields, so a
 * test sets fields first, runs host code and then reads back what arrived. The driver owns the
 * sample buffers that createBuffers hands out, and floats looks into them by channel number and
 * half. The effect's static callbacks find their FakeEffect through the object pointer of the
 * AEffect, and all program, parameter, chunk and key state lives there. makeInstance joins such an
 * effect to a PluginInstance without loading a module, and the effect has to outlive that
 * instance.
 */
#pragma once
// A driver and a plug-in made in the test, so the engine, the audio client
// and the files run without loading modules. The test plays the driver's
// thread by calling the engine's buffer switch itself.

#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/app/AsioDrivers.h"
#include "host/app/AsioEngine.h"
#include "host/app/PluginInstance.h"
#include "platform/asio/Asio.h"

namespace hosttest {

using namespace asio;

// The reference count is not kept: addRef and release answer 1 and release deletes nothing, so the
// test owns the driver and may put it on the stack.
class FakeDriver final : public IASIO
{
public:
    platform::HResult queryInterface(const platform::Guid&, void**) override { return platform::kENoInterface; }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    ASIOBool init(void* handle) override
    {
        sysHandle = handle;
        return ASIOTrue;
    }
    void getDriverName(char* name) override { std::strcpy(name, "Fake"); }
    int32_t getDriverVersion() override { return 1; }
    void getErrorMessage(char* text) override { text[0] = 0; }
    ASIOError start() override { started = true; return ASE_OK; }
    ASIOError stop() override { started = false; return ASE_OK; }
    ASIOError getChannels(int32_t* in, int32_t* out) override
    {
        *in = 0;
        *out = outputs;
        return ASE_OK;
    }
    ASIOError getLatencies(int32_t*, int32_t*) override { return ASE_OK; }
    // Minimum, maximum and preferred size are all the same and the granularity is 0, so the host
    // is offered exactly one block size. A test picks it by setting frames before the driver is
    // opened.
    ASIOError getBufferSize(int32_t* a, int32_t* b, int32_t* c, int32_t* d) override
    {
        *a = *b = *c = frames;
        *d = 0;
        return ASE_OK;
    }
    ASIOError canSampleRate(ASIOSampleRate) override { return ASE_OK; }
    ASIOError getSampleRate(ASIOSampleRate* r) override
    {
        *r = rate;
        return ASE_OK;
    }
    ASIOError setSampleRate(ASIOSampleRate r) override
    {
        // Counts refused attempts too. With acceptRate false the call still answers ASE_OK but
        // rate stays as it was, so a caller notices the refusal only by reading getSampleRate
        // back.
        ++rateSets;
        if (acceptRate)
            rate = r;
        return ASE_OK;
    }
    ASIOError getClockSources(ASIOClockSource*, int32_t*) override { return ASE_OK; }
    ASIOError setClockSource(int32_t) override { return ASE_OK; }
    ASIOError getSamplePosition(ASIOSamples* s, ASIOTimeStamp* t) override
    {
        // Only the low word follows position, which is atomic so that a test may move it while
        // another thread asks. The fixed time stamp words differ from each other, so swapping them
        // would show.
        s->hi = 0;
        s->lo = position.load();
        t->hi = 1;
        t->lo = 2;
        return ASE_OK;
    }
    ASIOError getChannelInfo(ASIOChannelInfo* info) override
    {
        info->type = type;
        std::snprintf(info->name, sizeof info->name, "Out %d", info->channel);
        return ASE_OK;
    }
    ASIOError createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t size, ASIOCallbacks*) override
    {
        // Two buffers per channel, with room for 8 bytes a sample. For 2 channels of 8 frames that
        // is four buffers of 64 bytes. The 0xAB fill keeps untouched memory distinct from silence.
        // All buffers are made before the loop takes their addresses, since a later change of the
        // outer vector could invalidate them.
        buffers.assign(size_t(count) * 2, std::vector<uint8_t>(size_t(size) * 8, 0xAB));
        channels.clear();
        for (int32_t i = 0; i < count; ++i) {
            infos[i].buffers[0] = buffers[size_t(i) * 2].data();
            infos[i].buffers[1] = buffers[size_t(i) * 2 + 1].data();
            // Remembers the order of the request, because buffers is indexed by position in that
            // request and not by channel number.
            channels.push_back(infos[i].channelNum);
        }
        return ASE_OK;
    }
    ASIOError disposeBuffers() override
    {
        // Frees the memory itself, so pointers given out by createBuffers or floats must not be
        // used after this.
        buffers.clear();
        channels.clear();
        return ASE_OK;
    }
    ASIOError controlPanel() override { return ASE_OK; }
    ASIOError future(int32_t, void*) override { return ASE_OK; }
    // Tells the host that this driver has no use for the optional ready notification.
    ASIOError outputReady() override { return ASE_NotPresent; }

    // The float32 samples of a channel's half.
    const float* floats(int32_t channel, int32_t half) const
    {
        // If channels 2 and 3 were requested, channel 3 is entry 1, and its half 1 is buffers[3].
        // A channel that was not requested, or any channel after disposeBuffers, gives null. The
        // cast makes sense only while type is a 32-bit float format.
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i] == channel)
                return reinterpret_cast<const float*>(buffers[i * 2 + size_t(half)].data());
        return nullptr;
    }

    int32_t outputs = 4;
    void* sysHandle = nullptr; // what init was given
    int32_t frames = 8;
    double rate = 44100.0;
    bool acceptRate = true;
    int rateSets = 0;
    ASIOSampleType type = ASIOSTFloat32LSB;
    bool started = false;
    std::atomic<uint32_t> position{0};
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<int32_t> channels;
};

// A plug-in whose output n plays the value (n + 1) * 0.125 in every sample.
struct FakeEffect
{
    static intptr_t dispatcher(vst::AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    static void processReplacing(vst::AEffect* e, float** in, float** out, int32_t frames)
    {
        auto* self = static_cast<FakeEffect*>(e->object);
        // Spins for as long as hold is set, so a test that sets it must clear it again or the
        // rendering thread never gets out of this call.
        while (self->hold.load())
            std::this_thread::yield();
        // Counted before the samples are written, so a higher count means that a block has begun,
        // not that its output is complete.
        self->blocks.fetch_add(1);
        // Output 0 gets 0.125 and output 1 gets 0.25. Multiples of one eighth are exact in a
        // float, so tests can compare them without a tolerance.
        for (int32_t n = 0; n < e->numOutputs; ++n)
            for (int32_t f = 0; f < frames; ++f)
                out[n][f] = self->nanOut ? NAN : float(n + 1) * 0.125f;
    }
    static float getParameter(vst::AEffect* e, int32_t index)
    {
        // Parameters are reached only through the current program, as with a real effect: reading
        // another program's values takes an effSetProgram first.
        auto* self = static_cast<FakeEffect*>(e->object);
        return self->params[size_t(self->program)][size_t(index)];
    }
    static void setParameter(vst::AEffect* e, int32_t index, float value)
    {
        auto* self = static_cast<FakeEffect*>(e->object);
        self->params[size_t(self->program)][size_t(index)] = value;
    }

    FakeEffect(int32_t outputs, bool stereo, int32_t programs = 3, int32_t numParams = 2)
    {
        effect.magic = vst::kEffectMagic;
        effect.dispatcher = &dispatcher;
        effect.processReplacing = &processReplacing;
        effect.getParameter = &getParameter;
        effect.setParameter = &setParameter;
        effect.numOutputs = outputs;
        effect.numPrograms = programs;
        effect.numParams = numParams;
        effect.flags = vst::effFlagsCanReplacing;
        effect.uniqueID = 0x46616B65;
        effect.version = 3;
        // The callbacks come back to this address, so the object must stay where it was built.
        effect.object = this;
        stereoPins = stereo;
        // At least one row exists even with no programs, so the parameter callbacks still have
        // program 0 to work on.
        params.assign(size_t(std::max(programs, 1)), std::vector<float>(size_t(numParams), 0.0f));
        names.assign(size_t(std::max(programs, 1)), std::string());
        for (int32_t p = 0; p < programs; ++p)
            names[size_t(p)] = "Program " + std::to_string(p);
    }

    vst::AEffect effect{};
    bool stereoPins = false;
    // Pin flags per output, -1 for a pin the plug-in does not answer for (beyond: stereoPins).
    std::vector<int32_t> pins;
    bool nanOut = false;
    int32_t program = 0;
    std::vector<std::vector<float>> params;
    std::vector<std::string> names;
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> chunkSet;
    // -1 stands for no chunk received. A program chunk arrives with index 1 and a bank chunk with
    // index 0.
    int32_t chunkSetIndex = -1;
    intptr_t chunkAnswer = 1; // effSetChunk's answer, when it does not throw
    bool chunkThrows = false;
    std::string vendor; // effGetVendorString answers it when not empty
    // The answer to both begin-load calls: 0 leaves the id check to the host, 1 accepts the record
    // and -1 refuses it.
    intptr_t loadAnswer = 0;
    std::vector<int32_t> opcodes;
    std::atomic<int64_t> blocks{0};
    // The MIDI events handed in, with the block they came before.
    struct Midi
    {
        int64_t block;
        int32_t frame;
        uint8_t bytes[3];
    };
    std::vector<Midi> midi;
    // While set, a block waits: the next buffer switch finds the worker busy.
    std::atomic<bool> hold{false};
    // The balance of on and off calls: 0 once each on has had its off.
    int mainsOn = 0;
    // The editor.
    bool hasRect = true;
    vst::ERect editorRect{0, 0, 200, 300};
    uintptr_t openedOn = 0;
    struct Key
    {
        int32_t index, value;
        float opt;
    };
    std::vector<Key> keys;
    bool takesKeys = true; // else the host's key commands get them
    int editorIdles = 0;
    // Vendor calls (index qmCA): the values asked, and those answered 1.
    std::vector<int32_t> vendorCalls;
    std::set<int32_t> vendorYes;
};

inline intptr_t FakeEffect::dispatcher(vst::AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                       float opt)
{
    auto* self = static_cast<FakeEffect*>(e->object);
    // Event lists are left out here because their contents go to midi instead.
    if (opcode != vst::effProcessEvents)
        self->opcodes.push_back(opcode);
    switch (opcode) {
    case vst::effProcessEvents: {
        auto* list = static_cast<vst::VstEvents*>(ptr);
        for (int32_t i = 0; i < list->numEvents; ++i) {
            auto* e = reinterpret_cast<vst::VstMidiEvent*>(list->at(i));
            // Events come before the block they belong to, so the count read here is that block's
            // index from zero: an event ahead of the first block is stored with 0.
            self->midi.push_back({self->blocks.load(), e->deltaFrames,
                                  {uint8_t(e->midiData[0]), uint8_t(e->midiData[1]), uint8_t(e->midiData[2])}});
        }
        return 1;
    }
    case vst::effSetProgram:
        self->program = int32_t(value);
        return 0;
    case vst::effGetProgram:
        return self->program;
    case vst::effSetProgramName:
        self->names[size_t(self->program)] = static_cast<const char*>(ptr);
        return 0;
    case vst::effGetProgramName:
        // strncpy pads a short name with zeros up to 127 bytes, so the caller's buffer must be at
        // least that large.
        std::strncpy(static_cast<char*>(ptr), self->names[size_t(self->program)].c_str(), 127);
        return 0;
    case vst::effGetOutputProperties: {
        auto* p = static_cast<vst::VstPinProperties*>(ptr);
        // With pins {1, -1}, output 0 answers flags 1, output 1 gives no answer, and output 2
        // onwards falls through to stereoPins.
        if (size_t(index) < self->pins.size()) {
            if (self->pins[size_t(index)] < 0)
                return 0;
            p->flags = self->pins[size_t(index)];
            return 1;
        }
        if (self->stereoPins)
            p->flags = vst::kVstPinIsStereo;
        return 1;
    }
    case vst::effGetChunk:
        *static_cast<void**>(ptr) = self->chunk.data();
        // The caller gets a pointer into chunk, not a copy, so it holds only until the test next
        // changes chunk.
        return intptr_t(self->chunk.size());
    case vst::effSetChunk:
        self->chunkSetIndex = index;
        // The bytes are kept before the throw and the answer, so a test can see what was delivered
        // even when the effect then refuses it.
        self->chunkSet.assign(static_cast<uint8_t*>(ptr), static_cast<uint8_t*>(ptr) + value);
        if (self->chunkThrows)
            throw std::runtime_error("chunk");
        return self->chunkAnswer;
    case vst::effBeginLoadBank:
    case vst::effBeginLoadProgram:
        return self->loadAnswer;
    case vst::effEditGetRect:
        *static_cast<vst::ERect**>(ptr) = self->hasRect ? &self->editorRect : nullptr;
        return self->hasRect ? 1 : 0;
    case vst::effEditOpen:
        self->openedOn = reinterpret_cast<uintptr_t>(ptr);
        return 1;
    case vst::effEditKeyDown:
        self->keys.push_back({index, int32_t(value), opt});
        return self->takesKeys ? 1 : 0;
    case vst::effEditIdle:
        ++self->editorIdles;
        return 0;
    case vst::effGetVendorString:
        if (self->vendor.empty())
            return 0;
        std::strcpy(static_cast<char*>(ptr), self->vendor.c_str());
        return 1;
    case vst::effGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Fake Product");
        return 1;
    case vst::effVendorSpecific:
        if (index != PluginInstance::kVendorIndex)
            return 0;
        // Only calls with the expected index are recorded, and they are recorded even when the
        // answer is 0.
        self->vendorCalls.push_back(int32_t(value));
        return self->vendorYes.count(int32_t(value)) ? 1 : 0;
    case vst::effMainsChanged:
        self->mainsOn += value ? 1 : -1;
        return 0;
    default:
        return 0;
    }
}

// The caller owns the result. The instance points at the effect inside fake.
inline PluginInstance* makeInstance(FakeEffect& fake, const char* name = "Fake")
{
    auto* instance = new PluginInstance;
    instance->effect = &fake.effect;
    instance->name = name;
    return instance;
}

} // namespace hosttest
