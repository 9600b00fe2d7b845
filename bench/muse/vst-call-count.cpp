// For bench/muse-idle-cost: stands in a host's plug-in folder for the VST 2.4
// module its own path names with ".target" added (a link beside it), passes
// every call through, and counts them per thread and opcode, written to its
// own path with ".calls" added each time a second of calls has passed and at
// effClose. What a host calls while idle is then read off, whatever the
// host. $VST_CALL_COUNT_PARAMS, when set, is the parameter count the host
// is shown (an experiment on what a host's own cost follows).
#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/vst/Vst2.h"

namespace {

struct Counts
{
    std::mutex lock;
    // (thread, what, opcode) -> calls
    std::map<std::tuple<long, std::string, int32_t>, uint64_t> calls;
    double lastWrite = 0.0;
};

Counts& counts()
{
    static Counts* c = new Counts;
    return *c;
}

vst::HostCallback realHost = nullptr;

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::string ownPath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownPath), &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

void write(Counts& c)
{
    const std::string path = ownPath() + ".calls";
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f)
        return;
    for (const auto& [key, n] : c.calls)
        std::fprintf(f, "%ld %s %d %llu\n", std::get<0>(key), std::get<1>(key).c_str(), std::get<2>(key),
                     static_cast<unsigned long long>(n));
    std::fclose(f);
    std::rename(temporary.c_str(), path.c_str());
}

void count(const char* what, int32_t opcode)
{
    Counts& c = counts();
    std::lock_guard<std::mutex> hold(c.lock);
    ++c.calls[{long(syscall(SYS_gettid)), what, opcode}];
    const double t = now();
    if (t - c.lastWrite >= 1.0) {
        c.lastWrite = t;
        write(c);
    }
}

// The host sees the proxy; the plug-in its own record. Each points at the other.
vst::AEffect* realOf(vst::AEffect* proxy) { return static_cast<vst::AEffect*>(proxy->object); }
vst::AEffect* proxyOf(vst::AEffect* real) { return static_cast<vst::AEffect*>(real->user); }

void follow(vst::AEffect* proxy)
{
    vst::AEffect* real = realOf(proxy);
    proxy->numPrograms = real->numPrograms;
    proxy->numParams = real->numParams;
    if (const char* shown = std::getenv("VST_CALL_COUNT_PARAMS"))
        proxy->numParams = std::min(proxy->numParams, std::atoi(shown));
    proxy->numInputs = real->numInputs;
    proxy->numOutputs = real->numOutputs;
    proxy->flags = real->flags;
    proxy->initialDelay = real->initialDelay;
    proxy->uniqueID = real->uniqueID;
    proxy->version = real->version;
}

intptr_t dispatcher(vst::AEffect* proxy, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    count("dispatcher", opcode);
    vst::AEffect* real = realOf(proxy);
    const intptr_t answer = real->dispatcher(real, opcode, index, value, ptr, opt);
    follow(proxy);
    if (opcode == vst::effClose) {
        Counts& c = counts();
        std::lock_guard<std::mutex> hold(c.lock);
        write(c);
    }
    return answer;
}

float getParameter(vst::AEffect* proxy, int32_t index)
{
    count("getParameter", 0);
    return realOf(proxy)->getParameter(realOf(proxy), index);
}

void setParameter(vst::AEffect* proxy, int32_t index, float value)
{
    count("setParameter", 0);
    realOf(proxy)->setParameter(realOf(proxy), index, value);
}

void processReplacing(vst::AEffect* proxy, float** in, float** out, int32_t frames)
{
    count("processReplacing", 0);
    realOf(proxy)->processReplacing(realOf(proxy), in, out, frames);
}

void process(vst::AEffect* proxy, float** in, float** out, int32_t frames)
{
    count("process", 0);
    realOf(proxy)->process(realOf(proxy), in, out, frames);
}

intptr_t host(vst::AEffect* real, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    count("audioMaster", opcode);
    return realHost(real && real->user ? proxyOf(real) : real, opcode, index, value, ptr, opt);
}

} // namespace

extern "C" __attribute__((visibility("default"))) vst::AEffect* VSTPluginMain(vst::HostCallback hostCallback)
{
    const std::string module = ownPath() + ".target";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<vst::PluginEntry>(dlsym(handle, "VSTPluginMain")) : nullptr;
    if (!entry)
        return nullptr;
    realHost = hostCallback;
    vst::AEffect* real = entry(host);
    if (!real)
        return nullptr;
    auto* proxy = new vst::AEffect(*real);
    proxy->object = real;
    follow(proxy);
    proxy->user = nullptr;
    real->user = proxy;
    proxy->dispatcher = dispatcher;
    proxy->getParameter = getParameter;
    proxy->setParameter = setParameter;
    proxy->processReplacing = processReplacing;
    proxy->process = process;
    proxy->processDoubleReplacing = nullptr;
    proxy->flags &= ~vst::effFlagsCanDoubleReplacing;
    return proxy;
}

extern "C" __attribute__((visibility("default"))) vst::AEffect* main_plugin(vst::HostCallback host)
    __asm__("main");
extern "C" vst::AEffect* main_plugin(vst::HostCallback host)
{
    return VSTPluginMain(host);
}
