// The standalone host's reader of program (fxp) and bank (fxb) files, over a
// plug-in that checks what reaches it. The first byte picks the plug-in's
// kind (bit 0: programs as chunks) and the record read (bit 1: a bank); the
// rest is the file. No read may pass what the file holds, and nothing the
// plug-in gets may claim more bytes than were there.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/app/ByteStream.h"
#include "host/app/PluginInstance.h"
#include "platform/vst/Vst2.h"

namespace hostprogramfilefuzz {

namespace {

struct Plugin
{
    vst::AEffect effect{};
    float params[4][3] = {};
    int32_t program = 0;
    size_t fileSize = 0;
};

intptr_t dispatcher(vst::AEffect* e, int32_t opcode, int32_t, intptr_t value, void* ptr, float)
{
    auto* p = static_cast<Plugin*>(e->object);
    switch (opcode) {
    case vst::effSetProgram:
        if (value < 0 || value >= e->numPrograms)
            std::abort();
        p->program = int32_t(value);
        return 0;
    case vst::effGetProgram:
        return p->program;
    case vst::effSetProgramName:
        if (std::strlen(static_cast<const char*>(ptr)) > 27)
            std::abort();
        return 0;
    case vst::effSetChunk: {
        if (value < 0 || size_t(value) > p->fileSize)
            std::abort();
        // Touch every byte handed over.
        uint8_t sum = 0;
        for (intptr_t i = 0; i < value; ++i)
            sum = uint8_t(sum + static_cast<const uint8_t*>(ptr)[i]);
        asm volatile("" : : "r"(sum)); // keeps the reads
        return 1;
    }
    default:
        return 0;
    }
}

void setParameter(vst::AEffect* e, int32_t index, float value)
{
    auto* p = static_cast<Plugin*>(e->object);
    if (index < 0 || index >= e->numParams)
        std::abort();
    p->params[p->program][index] = value;
}

float getParameter(vst::AEffect* e, int32_t index)
{
    auto* p = static_cast<Plugin*>(e->object);
    return p->params[p->program][index];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Plugin plugin;
    plugin.effect.magic = vst::kEffectMagic;
    plugin.effect.dispatcher = &dispatcher;
    plugin.effect.setParameter = &setParameter;
    plugin.effect.getParameter = &getParameter;
    plugin.effect.numPrograms = 4;
    plugin.effect.numParams = 3;
    plugin.effect.uniqueID = 0x54657374; // "Test"
    plugin.effect.version = 1;
    plugin.effect.flags = (data[0] & 1) ? vst::effFlagsProgramChunks : 0;
    plugin.effect.object = &plugin;
    plugin.fileSize = size - 1;
    PluginInstance instance;
    instance.effect = &plugin.effect;
    // A copy of exactly the file's bytes, so a read past them is caught.
    std::vector<uint8_t> file(data + 1, data + size);
    ByteReader in(file.data(), file.size());
    if (data[0] & 2)
        instance.readBank(in);
    else
        instance.readProgram(in);
    if (in.position() > file.size())
        std::abort();
    instance.effect = nullptr;
    return 0;
}

} // namespace hostprogramfilefuzz
